// The opening lock as this run judges what stands at its name: another run
// of this computer by its process, this run's own before every write, and
// anything that is no plain file as held by someone unknown.

#include "support/verrou_poste.h"

#include "moteur/plateforme/processus.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

using namespace moteur;
namespace fs = std::filesystem;
using test::hote;

namespace {

class Verrou : public test::VerrouPoste {};

}  // namespace

namespace {

// A child process held alive until `liberer`, then reaped (or left to be
// reaped, an ended process waiting for its parent).
class Enfant {
public:
    Enfant() {
        EXPECT_EQ(pipe(tube_), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(tube_[1]);
            char rien = 0;
            while (read(tube_[0], &rien, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        close(tube_[0]);
        lancement_ = plateforme::lancement_processus(pid_);
    }
    ~Enfant() { recolter(); }
    void liberer() {
        if (tube_[1] >= 0) close(tube_[1]);
        tube_[1] = -1;
    }
    // Waits until it has ended, without reaping it.
    void attendre_sa_fin() {
        liberer();
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }
    void recolter() {
        liberer();
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::int64_t pid() const { return pid_; }
    const std::string& lancement() const { return lancement_; }

private:
    int tube_[2] = {-1, -1};
    pid_t pid_ = -1;
    std::string lancement_;
};

}  // namespace

// A lock written by another run of this computer is judged by what the
// system says of its byte on the company's folder (held whatever process
// table it sees: a sandbox's process 1 lives; let go, it has ended, whatever
// runs under its number), or, for a lock of the previous version, of its
// byte in the life file. A lock that names no byte is judged by its process
// only in the process table it was written from: alive while it runs
// (stopped or asleep included), ended once it is gone, replaced by another
// program under its number, or the computer restarted since; from another
// table, it lives until it has stayed unchanged for 15 minutes. Only this
// computer's machine, known on both sides, with its name and account makes
// an earlier boot: a clone, or a run that could not read the machine, is
// another computer, and so is another computer of the same name and
// account. And whatever the lock names, a byte held beside the data by a
// run it does not name keeps the company held.
TEST_F(Verrou, UneAutreExecutionDeCetOrdinateurJugeeParSonProcessus) {
    const poste::Execution moi = poste::execution();
    Enfant vivant;
    Enfant fini;
    fini.recolter();
    Enfant en_attente;
    en_attente.attendre_sa_fin();
    // Another run's byte, held for the case that needs it; and one let go.
    const std::string tenu = plateforme::jeton_aleatoire();
    const std::string lache = plateforme::jeton_aleatoire();
    enum class Octet { aucun, vie_tenu, vie_lache, dossier_tenu, dossier_lache, autre_tenu };
    struct Cas {
        const char* quoi;
        poste::Execution x;
        std::string session = "marie";
        bool libre, moi, perime, ici;
        std::string poste = hote();
        Octet octet = Octet::aucun;
        bool anonyme = false;
        bool sans_tenue = false;
    };
    const auto exec = [&](std::string machine, std::string amorce, std::int64_t pid, std::string lancement,
                          std::string jeton = {}, std::string espace = {}) {
        return poste::Execution{std::move(machine), std::move(amorce), pid, std::move(lancement), std::move(jeton),
                                espace.empty() ? moi.espace : espace};
    };
    const std::string AUTRE_ESPACE = "pid:[4026532999]";
    const std::vector<Cas> cas{
        {"cette exécution", moi, "marie", true, true, false, false},
        {"une autre fenêtre qui tourne", exec(moi.machine, moi.amorce, vivant.pid(), vivant.lancement()), "marie", false,
         false, false, true},
        {"un autre compte de cet ordinateur", exec(moi.machine, moi.amorce, vivant.pid(), vivant.lancement()), "luc",
         false, false, false, true},
        {"une fenêtre fermée", exec(moi.machine, moi.amorce, fini.pid(), fini.lancement()), "marie", true, false, true,
         true},
        {"une fenêtre finie pas encore récoltée", exec(moi.machine, moi.amorce, en_attente.pid(), en_attente.lancement()),
         "marie", true, false, true, true},
        {"son numéro repris par un autre programme", exec(moi.machine, moi.amorce, vivant.pid(), "1"), "marie", true,
         false, true, true},
        {"un numéro qui n'existe pas", exec(moi.machine, moi.amorce, 4194305, "1"), "marie", true, false, true, true},
        {"avant le dernier démarrage de l'ordinateur", exec(moi.machine, "autre-amorce", vivant.pid(), vivant.lancement()),
         "marie", true, false, true, true},
        {"un autre ordinateur du même nom", exec("autre-machine", "autre-amorce", vivant.pid(), vivant.lancement()),
         "marie", false, false, false, false},
        {"dans un bac à sable, son octet tenu sur le dossier", exec(moi.machine, moi.amorce, 1, "1", tenu), "marie",
         false, false, false, true, hote(), Octet::dossier_tenu},
        {"son octet lâché sur le dossier, même si son numéro tourne",
         exec(moi.machine, moi.amorce, vivant.pid(), vivant.lancement(), lache), "marie", true, false, true, true, hote(),
         Octet::dossier_lache},
        {"sans octet, dans une autre table de processus qu'on ne voit pas",
         exec(moi.machine, moi.amorce, 1, "1", lache, AUTRE_ESPACE), "marie", false, false, false, true, hote(),
         Octet::aucun, false, true},
        {"sans octet, dans une autre table, son processus 1 fini",
         exec(moi.machine, moi.amorce, fini.pid(), fini.lancement(), lache, AUTRE_ESPACE), "marie", false, false, false,
         true, hote(), Octet::aucun, false, true},
        {"la version précédente : dans un bac à sable, son octet tenu dans le fichier de vie",
         exec(moi.machine, moi.amorce, 1, "1", tenu), "marie", false, false, false, true, hote(), Octet::vie_tenu},
        {"la version précédente : son octet lâché", exec(moi.machine, moi.amorce, 1, "1", lache), "marie", true, false,
         true, true, hote(), Octet::vie_lache},
        {"la version précédente : son octet lâché mais son processus tourne",
         exec(moi.machine, moi.amorce, vivant.pid(), vivant.lancement(), lache), "marie", false, false, false, true,
         hote(), Octet::vie_lache},
        {"un clone : notre machine, un autre démarrage, un autre nom et un autre compte",
         exec(moi.machine, "autre-amorce", 1, "1"), "luc", false, false, false, false, "CLONE-PC"},
        {"un clone du même nom et du même compte dont l'octet est tenu", exec(moi.machine, "autre-amorce", 1, "1", tenu),
         "marie", false, false, false, false, hote(), Octet::dossier_tenu},
        {"une machine qu'il ne connaissait pas", exec("", moi.amorce, vivant.pid(), vivant.lancement()), "marie", false,
         false, false, false},
        {"une machine qu'il ne connaissait pas, son processus fini", exec("", "", 4194305, "1"), "marie", false, false,
         false, false},
        {"une fenêtre fermée, mais une autre fenêtre de cet ordinateur tient son octet sur le dossier",
         exec(moi.machine, moi.amorce, fini.pid(), fini.lancement(), lache), "marie", false, false, false, true, hote(),
         Octet::autre_tenu, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        Json v{{"poste", c.poste}, {"session", c.session}, {"systeme", "Linux"}, {"depuis", "2025-03-14 11:50"},
               {"vu", il_y_a(60)}};
        v["execution"] = c.x.en_json();
        if (c.octet == Octet::vie_tenu || c.octet == Octet::vie_lache) v["vie"] = true;
        if (c.octet == Octet::dossier_tenu || c.octet == Octet::dossier_lache) v["dossier"] = true;
        std::optional<plateforme::TenueDeVie> tenue;
        if (c.octet == Octet::vie_tenu) tenue = plateforme::TenueDeVie::prendre(bd_.parent_path() / poste::NOM_VIE, tenu);
        if (c.octet == Octet::dossier_tenu || c.octet == Octet::autre_tenu) {
            tenue = plateforme::TenueDeVie::prendre_dossier(bd_.parent_path(), tenu,
                                                            poste::quartier_du_dossier(c.x.machine));
        }
        if (c.octet == Octet::vie_tenu || c.octet == Octet::dossier_tenu || c.octet == Octet::autre_tenu) {
            ASSERT_TRUE(tenue);
        }
        std::error_code ec;
        fs::remove(fichier(), ec);
        ecrire(v);
        const poste::EtatVerrou e = poste::etat_verrou(bd_);
        EXPECT_EQ(e.libre, c.libre);
        EXPECT_EQ(e.moi, c.moi);
        EXPECT_EQ(e.perime, c.perime);
        EXPECT_EQ(e.ici, c.ici);
        EXPECT_EQ(e.anonyme, c.anonyme);
        EXPECT_EQ(e.sans_tenue, c.sans_tenue);
        EXPECT_FALSE(e.inconnu);
        const std::string texte = poste::message_verrou(e);
        if (c.ici && !c.perime) {
            EXPECT_TRUE(texte.starts_with("⚠ Zelo a déjà ces données ouvertes sur cet ordinateur")) << texte;
            EXPECT_EQ(poste::motif_consultation(e), "Consultation seulement : Zelo a déjà cette compagnie ouverte sur "
                                                    "cet ordinateur.");
        }
        if (c.ici && c.perime) {
            EXPECT_TRUE(texte.starts_with("Zelo avait ouvert ces données sur cet ordinateur depuis ")) << texte;
        }
        // Words that say why it cannot be judged, or why it is not named.
        EXPECT_EQ(texte.find("ne garde pas les petits verrous") != std::string::npos, c.sans_tenue) << texte;
        EXPECT_EQ(texte.find("a été effacé, abîmé ou remplacé") != std::string::npos, c.anonyme) << texte;
        // Taken when free; another live run's stays as it was.
        EXPECT_EQ(poste::prendre_verrou(bd_), c.libre ? poste::Prise::prise : poste::Prise::occupe);
        if (c.libre) {
            EXPECT_TRUE(poste::etat_verrou(bd_).moi);
        } else {
            EXPECT_EQ(test::lire_fichier(fichier()), json_texte(v));
        }
    }
}

// A run knows its own lock by what it wrote at its start: renamed since,
// the computer still holds its company; a lock like ours in all but the
// jeton (another sandbox's process of the same number, started in the same
// tick) is not ours.
TEST_F(Verrou, NotreVerrouSeReconnaitAuJeton) {
    ASSERT_EQ(poste::prendre_verrou(bd_), poste::Prise::prise);
    Json v = json_lire(test::lire_fichier(fichier()));
    v["poste"] = "NOUVEAU-NOM";
    v["session"] = "autre";
    ecrire(v);
    EXPECT_TRUE(poste::verrou_encore_a_nous(bd_));
    EXPECT_TRUE(poste::etat_verrou(bd_).moi);
    EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::garde);
    // Written where the system keeps no byte, by a run of this process table
    // whose process runs.
    v = json_lire(test::lire_fichier(fichier()));
    v["execution"]["jeton"] = plateforme::jeton_aleatoire();
    v.erase("dossier");
    ecrire(v);
    EXPECT_FALSE(poste::verrou_encore_a_nous(bd_));
    const poste::EtatVerrou e = poste::etat_verrou(bd_);
    EXPECT_FALSE(e.moi);
    EXPECT_TRUE(e.ici);
    EXPECT_FALSE(e.libre);
}

TEST_F(Verrou, EncoreANousAvantChaqueEcriture) {
    ASSERT_EQ(poste::prendre_verrou(bd_), poste::Prise::prise);
    EXPECT_TRUE(poste::verrou_encore_a_nous(bd_));
    const std::string notre = test::lire_fichier(fichier());
    // Another computer took it over; a window of this computer started
    // since (another process); something else put in its place.
    Json autre_fenetre = json_lire(notre);
    autre_fenetre["execution"]["processus"] = poste::execution().processus + 1;
    for (const std::string& autre :
         {json_texte(Json{{"poste", "AILLEURS"}, {"session", "luc"}, {"vu", il_y_a(0)}}), json_texte(autre_fenetre),
          std::string("illisible{")}) {
        ecrire(autre);
        EXPECT_FALSE(poste::verrou_encore_a_nous(bd_)) << autre;
        EXPECT_EQ(test::lire_fichier(fichier()), autre);
    }
    // Gone: another run held it meanwhile and gave it back. Not taken again.
    fs::remove(fichier());
    EXPECT_FALSE(poste::verrou_encore_a_nous(bd_));
    EXPECT_FALSE(fs::exists(fichier()));
    fs::create_directory(fichier());
    EXPECT_FALSE(poste::verrou_encore_a_nous(bd_));
}

// ------------------------------------------------------------ what is no lock file

// A folder, a link (to a folder, to a file elsewhere, to nothing), a pipe or
// a socket at the lock's name: held by someone unknown. Nothing is ever
// opened there (a pipe would block), written over or removed, and the user
// is told in words what stands there.
TEST_F(Verrou, CeQuiNEstPasUnFichierEstTenuParUnInconnu) {
    ASSERT_TRUE(poste::poser_verrou(bd_));
    const std::string notre = test::lire_fichier(fichier());
    fs::remove(fichier());
    const fs::path ailleurs = chemin("ailleurs");
    fs::create_directories(ailleurs / "dossier");
    test::ecrire_fichier(ailleurs / "verrou", notre);
    struct Cas {
        const char* quoi;
        std::function<void()> poser;
    };
    const std::vector<Cas> cas{
        {"dossier", [&] { fs::create_directory(fichier()); }},
        {"lien vers un dossier", [&] { fs::create_directory_symlink(ailleurs / "dossier", fichier()); }},
        {"lien mort", [&] { fs::create_symlink(ailleurs / "absent", fichier()); }},
        {"lien vers un fichier ailleurs, même le nôtre", [&] { fs::create_symlink(ailleurs / "verrou", fichier()); }},
        {"tube", [&] { ASSERT_EQ(mkfifo(fichier().c_str(), 0600), 0); }},
        {"prise", [&] {
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un adresse{};
             adresse.sun_family = AF_UNIX;
             const std::string nom = fichier().string();
             ASSERT_LT(nom.size(), sizeof(adresse.sun_path));
             std::copy(nom.begin(), nom.end(), adresse.sun_path);
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
             close(s);
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        std::error_code ec;
        fs::remove(fichier(), ec);
        c.poser();
        const fs::file_type type = fs::symlink_status(fichier()).type();
        const poste::EtatVerrou e = poste::etat_verrou(bd_);
        EXPECT_TRUE(e.inconnu);
        EXPECT_FALSE(e.libre);
        EXPECT_FALSE(e.moi);
        EXPECT_FALSE(poste::lire_verrou(bd_));
        EXPECT_EQ(poste::prendre_verrou(bd_), poste::Prise::echec);
        EXPECT_FALSE(poste::poser_verrou(bd_));
        EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::echec);
        EXPECT_FALSE(poste::verrou_encore_a_nous(bd_));
        poste::retirer_verrou(bd_);
        EXPECT_EQ(fs::symlink_status(fichier()).type(), type);
        const std::string texte = poste::message_verrou(e);
        EXPECT_TRUE(texte.starts_with("⚠ « poste_actif.lock », dans le dossier de vos données, n'est pas le petit "
                                      "fichier que Zelo y écrit"))
            << texte;
        EXPECT_NE(texte.find("ouvrir en consultation"), std::string::npos) << texte;
        EXPECT_EQ(poste::motif_consultation(e), "Consultation seulement : « poste_actif.lock », dans le dossier de vos "
                                                "données, n'est pas le fichier de Zelo; tant qu'il est là, rien n'est "
                                                "enregistré.");
    }
    // Nothing was written where the links lead.
    EXPECT_EQ(test::lire_fichier(ailleurs / "verrou"), notre);
    EXPECT_TRUE(fs::is_empty(ailleurs / "dossier"));
    EXPECT_FALSE(fs::exists(ailleurs / "absent"));
}
