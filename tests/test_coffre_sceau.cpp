// What the vault keeps against a stop at any moment and against an attacker
// who can rewrite its files but not the encrypted base: a new recovery key
// never leaves the vault without a key the user holds, and the journal's
// seal, kept in the vault file and inside the base, is never put back over a
// cut journal.

#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDateTime>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

const std::string MDP = "quatre mots collés 2026!";
constexpr int FINI = 3;

class Sceau : public test::EnvironnementTest {
protected:
    void TearDown() override {
        coffre::detail::reinitialiser();
        plateforme::detail::point_de_coupure = nullptr;
        test::EnvironnementTest::TearDown();
    }

    fs::path dossier() const { return chemin("coffre"); }
    fs::path base() const { return dossier() / "donnees.db"; }
    fs::path fichier_coffre() const { return dossier() / coffre::NOM_COFFRE; }
    fs::path fichier_journal() const { return dossier() / coffre::NOM_JOURNAL; }

    // A vault and the company's base encrypted under its master key.
    std::string preparer() {
        coffre::creer(MDP, dossier());
        const std::string maitre = *coffre::deverrouiller(MDP, std::nullopt, dossier());
        auto c = bd::connexion_chiffree(base(), maitre);
        migrations_moteur::appliquer_migrations(c);
        c.commit();
        return maitre;
    }
    bd::Connexion ouvrir(const std::string& maitre) const { return bd::connexion_chiffree(base(), maitre); }

    // An unlock then the opening of the company by its holder.
    void ouverture(const std::string& maitre) {
        ASSERT_EQ(coffre::deverrouiller(MDP, std::nullopt, dossier()), maitre);
        auto c = ouvrir(maitre);
        coffre::sceller_journal(c, dossier());
    }

    std::vector<std::string> lignes() const {
        std::vector<std::string> r;
        std::istringstream f(test::lire_fichier(fichier_journal()));
        for (std::string l; std::getline(f, l);) {
            if (!l.empty()) r.push_back(l);
        }
        return r;
    }
    void garder_lignes(std::size_t n) const {
        const auto l = lignes();
        std::string t;
        for (std::size_t i = 0; i < n && i < l.size(); ++i) t += l[i] + "\n";
        test::ecrire_fichier(fichier_journal(), t);
    }
    Json coffre_lu() const { return json_lire(test::lire_fichier(fichier_coffre())); }
};

}  // namespace

// ---------------------------------------------------------------- a new recovery key

// A new recovery key is asked for, shown, then confirmed, the process killed
// at every step of the way in turn (each step of the vault file's rewrite and
// of the journal's appends included): the vault always opens with a key the
// user holds, the old sheet or the new one once shown; once confirmed, only
// the new one.
TEST_F(Sceau, NouvelleCleDeSecoursArreteeAChaqueEtape) {
    const std::string ancienne = coffre::creer(MDP, dossier());
    const std::string maitre = *coffre::deverrouiller(MDP, std::nullopt, dossier());
    const fs::path modele = chemin("modele");
    fs::copy(dossier(), modele);
    const fs::path montree = chemin("feuille_montree.txt");

    bool finie = false;
    int arrets = 0;
    for (int arret = 1; !finie && arret < 100; ++arret) {
        SCOPED_TRACE("arrêt " + std::to_string(arret));
        fs::remove_all(dossier());
        fs::copy(modele, dossier());
        fs::remove(montree);
        const pid_t enfant = fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            int n = 0;
            const auto etape = [&] {
                if (++n == arret) _exit(0);
            };
            coffre::detail::point_de_coupure = [&](std::string_view) { etape(); };
            plateforme::detail::point_de_coupure = [&](std::string_view, const fs::path&) { etape(); };
            const auto nouvelle = coffre::nouvelle_cle_secours(MDP, dossier());
            if (!nouvelle) _exit(2);
            etape();
            // The sheet on screen: the user has the key in hand from here on.
            {
                std::ofstream f(montree);
                f << *nouvelle;
            }
            etape();
            if (!coffre::confirmer_cle_secours(*nouvelle, dossier())) _exit(2);
            _exit(FINI);
        }
        int statut = 0;
        ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
        ASSERT_TRUE(WIFEXITED(statut));
        ASSERT_NE(WEXITSTATUS(statut), 2);
        finie = WEXITSTATUS(statut) == FINI;
        ++arrets;

        std::optional<std::string> nouvelle;
        if (fs::exists(montree)) nouvelle = test::lire_fichier(montree);
        const bool nouvelle_ouvre = nouvelle && coffre::deverrouiller(std::nullopt, *nouvelle, dossier()) == maitre;
        if (nouvelle) {
            EXPECT_TRUE(nouvelle_ouvre) << "la feuille montrée n'ouvre pas le coffre";
        }
        if (!nouvelle_ouvre) {
            EXPECT_EQ(coffre::deverrouiller(std::nullopt, ancienne, dossier()), maitre)
                << "aucune clé de secours en main n'ouvre le coffre";
        }
        if (finie) {
            EXPECT_EQ(coffre::deverrouiller(std::nullopt, ancienne, dossier()), std::nullopt);
        }
    }
    EXPECT_TRUE(finie);
    EXPECT_GT(arrets, 8);
}

// ---------------------------------------------------------------- the journal's seal

// A seal erased from the vault file is never put back over a cut journal:
// the unlock seals nothing, the holder's opening sees the base's seal and
// keeps the evidence, and every check says so.
TEST_F(Sceau, SceauRetireJamaisRemisSurUnJournalCoupe) {
    const std::string maitre = preparer();
    ouverture(maitre);
    coffre::journal("sauvegarde", "D", dossier());
    coffre::journal("fermeture", {}, dossier());
    {
        auto c = ouvrir(maitre);
        coffre::sceller_journal(c, dossier());
        EXPECT_EQ(coffre::verifier_journal(c, dossier()), (coffre::VerdictJournal{true, 5}));
    }

    Json v = coffre_lu();
    v.erase("ancre_journal");
    test::ecrire_fichier(fichier_coffre(), json_texte(v, FormeJson{1, true}));
    garder_lignes(2);
    horloge::fixer(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    ouverture(maitre);
    EXPECT_FALSE(coffre_lu().contains("ancre_journal"));
    auto c = ouvrir(maitre);
    const coffre::VerdictJournal verdict = coffre::verifier_journal(c, dossier());
    EXPECT_FALSE(verdict.intact);
    EXPECT_EQ(verdict.atteinte, coffre::AtteinteJournal::ancre_invalide);
    EXPECT_EQ(coffre::verifier_journal(dossier(), maitre).atteinte, coffre::AtteinteJournal::ancre_invalide);
}

// An older vault file put back (every backup holds one) with the journal
// cut to the count it sealed: the vault file alone finds nothing, the seal
// kept inside the base does.
TEST_F(Sceau, CoffrePlusAncienRemisEtJournalRecoupe) {
    const std::string maitre = preparer();
    ouverture(maitre);
    const std::string coffre_ancien = test::lire_fichier(fichier_coffre());
    const std::size_t lignes_anciennes = lignes().size();
    // Failed unlocks since, then an opening that seals them.
    EXPECT_FALSE(coffre::deverrouiller("pas le bon mot 1!", std::nullopt, dossier()));
    EXPECT_FALSE(coffre::deverrouiller("pas le bon mot 2!", std::nullopt, dossier()));
    ouverture(maitre);

    test::ecrire_fichier(fichier_coffre(), coffre_ancien);
    garder_lignes(lignes_anciennes);
    EXPECT_TRUE(coffre::verifier_journal(dossier(), maitre).intact);
    auto c = ouvrir(maitre);
    EXPECT_EQ(coffre::verifier_journal(c, dossier()),
              (coffre::VerdictJournal{false, static_cast<std::int64_t>(lignes_anciennes),
                                      coffre::AtteinteJournal::raccourci,
                                      static_cast<std::int64_t>(lignes_anciennes)}));
    // The holder's next opening keeps that evidence.
    coffre::sceller_journal(c, dossier());
    EXPECT_EQ(test::lire_fichier(fichier_coffre()), coffre_ancien);
    EXPECT_FALSE(coffre::verifier_journal(c, dossier()).intact);
}

// A consultation's unlock appends its line but never rewrites the vault
// file, nor does its closing.
TEST_F(Sceau, ConsultationNeReecritJamaisLeCoffre) {
    const std::string maitre = preparer();
    ouverture(maitre);
    const std::string coffre_avant = test::lire_fichier(fichier_coffre());
    const std::size_t lignes_avant = lignes().size();

    ASSERT_EQ(coffre::deverrouiller(MDP, std::nullopt, dossier()), maitre);
    auto c = bd::connexion_consultation(base(), maitre);
    coffre::sceller_journal(c, dossier());
    coffre::journal("fermeture", {}, dossier());
    coffre::sceller_journal(c, dossier());
    EXPECT_EQ(test::lire_fichier(fichier_coffre()), coffre_avant);
    EXPECT_EQ(lignes().size(), lignes_avant + 2);
    EXPECT_TRUE(coffre::verifier_journal(c, dossier()).intact);
}

// A vault of an earlier version, sealed nowhere, is sealed once by the
// holder's opening; a base's seal made under an earlier vault says nothing.
TEST_F(Sceau, CoffreSansAucunSceauScelleUneFois) {
    const std::string maitre = preparer();
    {
        auto c = ouvrir(maitre);
        config::ecrire(c, "ancre_journal", Json{{"lignes", 99}, {"empreinte", "x"}, {"sceau", "autre coffre"}});
        c.commit();
    }
    Json v = coffre_lu();
    v.erase("ancre_journal");
    test::ecrire_fichier(fichier_coffre(), json_texte(v, FormeJson{1, true}));
    ouverture(maitre);
    EXPECT_EQ(coffre_lu()["ancre_journal"]["lignes"], static_cast<std::int64_t>(lignes().size()));
    auto c = ouvrir(maitre);
    EXPECT_TRUE(coffre::verifier_journal(c, dossier()).intact);
    garder_lignes(1);
    EXPECT_EQ(coffre::verifier_journal(c, dossier()).atteinte, coffre::AtteinteJournal::raccourci);
}
