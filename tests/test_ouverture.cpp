// The program's checked opening: whatever stands at a file's name that is no
// plain file — a folder, a named pipe, a device, a socket, a link — is
// refused in words that name it, never read as the file nor written into,
// and left exactly as it was; the opening never waits on it. A link the
// user picked may lead to a plain file, never to anything else.

#include "support/environnement.h"
#include "support/non_fichiers.h"

#include "moteur/plateforme/ouverture.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/bd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

class Ouverture : public test::EnvironnementTest {};

struct Chose {
    const char* quoi;
    std::function<bool(const fs::path& nom, const fs::path& ailleurs)> poser;  // false: cannot be made here
    std::string mots;                                                            // what the refusal calls it
    bool suivi_refuse = true;  // refused too when links are followed
};

bool peripherique(const fs::path& nom, unsigned mineur) {
    return ::mknod(nom.c_str(), S_IFCHR | 0600, ::makedev(1, mineur)) == 0;
}

bool prise(const fs::path& nom) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    const std::string texte = nom.string();
    if (texte.size() >= sizeof(adresse.sun_path)) return false;
    std::copy(texte.begin(), texte.end(), adresse.sun_path);
    const bool fait = ::bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0;
    ::close(s);
    return fait;
}

const std::vector<Chose>& choses() {
    static const std::vector<Chose> c{
        {"dossier", [](const fs::path& n, const fs::path&) { return fs::create_directory(n); }, "un dossier"},
        {"tube", [](const fs::path& n, const fs::path&) { return ::mkfifo(n.c_str(), 0600) == 0; }, "un tube nommé"},
        {"périphérique vide (comme /dev/null)", [](const fs::path& n, const fs::path&) { return peripherique(n, 3); },
         "un périphérique"},
        {"périphérique sans fin (comme /dev/zero)", [](const fs::path& n, const fs::path&) { return peripherique(n, 5); },
         "un périphérique"},
        {"prise", [](const fs::path& n, const fs::path&) { return prise(n); }, "un élément qui n'est pas un fichier"},
        {"lien vers un dossier",
         [](const fs::path& n, const fs::path& a) {
             fs::create_directory_symlink(a, n);
             return true;
         },
         "un lien vers un dossier"},
        {"lien mort",
         [](const fs::path& n, const fs::path& a) {
             fs::create_symlink(a / "absent", n);
             return true;
         },
         "un lien qui ne mène nulle part"},
        {"lien vers un tube",
         [](const fs::path& n, const fs::path& a) {
             if (::mkfifo((a / "tube").c_str(), 0600) != 0) return false;
             fs::create_symlink(a / "tube", n);
             return true;
         },
         "un lien"},
        {"lien vers un fichier",
         [](const fs::path& n, const fs::path& a) {
             test::ecrire_fichier(a / "fichier", "contenu d'ailleurs");
             fs::create_symlink(a / "fichier", n);
             return true;
         },
         "un lien", false},
    };
    return c;
}

// The kind of what stands at the name, and which node it is.
std::pair<mode_t, ino_t> empreinte(const fs::path& nom) {
    struct stat st {};
    ::lstat(nom.c_str(), &st);
    return {st.st_mode & S_IFMT, st.st_ino};
}

}  // namespace

TEST_F(Ouverture, CeQuiNEstPasUnFichierEstRefuseEnMotsEtLaisseTelQuel) {
    const test::GardeAttente garde("l'ouverture vérifiée", 60);
    for (const Chose& c : choses()) {
        SCOPED_TRACE(c.quoi);
        const fs::path dossier = chemin(std::string("cas_") + std::to_string(&c - choses().data()));
        const fs::path ailleurs = dossier / "ailleurs";
        fs::create_directories(ailleurs);
        const fs::path nom = dossier / "donnees.db";
        if (!c.poser(nom, ailleurs)) {
            std::cout << "[ ouverture ] " << c.quoi << " : impossible à créer ici, cas passé\n";
            continue;
        }
        const auto avant = empreinte(nom);
        const std::string refus = "« donnees.db » ne peut être ni lu ni écrit : à sa place se trouve " + c.mots +
                                  ". Zelo n'y a pas touché ; déplacez ou renommez cet élément, puis recommencez.";
        const auto refuse = [&](const std::function<void()>& faire, const char* geste) {
            try {
                faire();
                ADD_FAILURE() << geste << " : accepté comme un fichier";
            } catch (const plateforme::FichierNonOrdinaire& e) {
                EXPECT_EQ(e.what(), refus) << geste;
            } catch (const std::exception& e) {
                ADD_FAILURE() << geste << " : " << e.what();
            }
        };
        EXPECT_EQ(plateforme::autre_chose_que_fichier(nom), c.mots);
        EXPECT_FALSE(plateforme::fichier_ordinaire(nom));
        refuse([&] { plateforme::exiger_ordinaire_ou_absent(nom); }, "exiger");
        refuse([&] { (void)plateforme::Fichier::lire(nom); }, "lire");
        refuse([&] { (void)plateforme::Fichier::lire_si_present(nom); }, "lire si présent");
        refuse([&] { (void)plateforme::Fichier::ecrire(nom, O_WRONLY | O_TRUNC); }, "écrire");
        refuse([&] { (void)plateforme::Fichier::ecrire(nom, O_RDWR | O_CREAT); }, "créer");
        refuse([&] { (void)plateforme::lire_fichier_borne(nom, 1024); }, "lire borné");
        refuse([&] { plateforme::copier_contenu(nom, dossier / "copie"); }, "copier");
        EXPECT_FALSE(fs::exists(fs::symlink_status(dossier / "copie")));
        plateforme::FluxLu flux(nom);
        EXPECT_TRUE(flux.fail());
        EXPECT_TRUE(flux.non_ordinaire());
        // Followed as a link the user picked: only one to a plain file goes.
        if (c.suivi_refuse) {
            EXPECT_FALSE(plateforme::autre_chose_que_fichier(nom, plateforme::Liens::suivis).empty());
            // Refused, or missing for a link that leads nowhere: never read.
            EXPECT_ANY_THROW((void)plateforme::Fichier::lire(nom, plateforme::Liens::suivis));
        } else {
            EXPECT_EQ(plateforme::autre_chose_que_fichier(nom, plateforme::Liens::suivis), "");
            EXPECT_EQ(plateforme::lire_fichier_borne(nom, 1024, plateforme::Liens::suivis), "contenu d'ailleurs");
        }
        EXPECT_EQ(empreinte(nom), avant);
    }
}

// A base that bears another name on the disk is never opened to write —
// not even to play back a journal left beside one of its names, which would
// undo what was written through the other; it still opens to be read.
TEST_F(Ouverture, UneBaseSousUnAutreNomNEstJamaisOuverteEnEcriture) {
    fs::create_directories(chemin("a"));
    fs::create_directories(chemin("b"));
    {
        bd::Connexion c = bd::Connexion::ouvrir(chemin("a/donnees.db"), false);
        c.executer("CREATE TABLE t (x)");
        c.executer("INSERT INTO t VALUES (1)");
        c.commit();
    }
    fs::create_hard_link(chemin("a/donnees.db"), chemin("b/donnees.db"));
    const std::string avant = test::lire_fichier(chemin("a/donnees.db"));
    for (const char* nom : {"a/donnees.db", "b/donnees.db"}) {
        SCOPED_TRACE(nom);
        try {
            (void)bd::Connexion::ouvrir(chemin(nom), false);
            ADD_FAILURE() << "ouverte en écriture";
        } catch (const plateforme::FichierAutreNom& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("« donnees.db » est aussi accessible sous un autre nom, ailleurs sur ce disque"))
                << e.what();
        }
        bd::Connexion lue = bd::Connexion::ouvrir(chemin(nom), true);
        EXPECT_EQ(lue.valeur("SELECT COUNT(*) FROM t").entier(), 1);
    }
    EXPECT_EQ(test::lire_fichier(chemin("a/donnees.db")), avant);
}
