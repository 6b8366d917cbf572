// What the vault keeps against a stop at any moment and against an attacker
// who can rewrite its files but not the encrypted base: a new recovery key
// never leaves the vault without a key the user holds, the journal's seal,
// kept in the vault file and inside the base, is never put back over a cut
// journal, and a base put back in place of a later one is seen.

#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDateTime>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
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
    void arreter_a_chaque_etape(const std::string& maitre, const std::function<void(bd::Connexion&)>& etape);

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

    // Runs `travail` in a child stopped at the `arret`-th step counted by
    // the vault's and the file writes' hooks (and by each call of the
    // `etape` it is given); the child's status.
    static int arreter_a(int arret, const std::function<void(const std::function<void()>& etape)>& travail) {
        const pid_t enfant = fork();
        if (enfant == 0) {
            int n = 0;
            const std::function<void()> etape = [&] {
                if (++n == arret) _exit(0);
            };
            coffre::detail::point_de_coupure = [&](std::string_view) { etape(); };
            plateforme::detail::point_de_coupure = [&](std::string_view, const fs::path&) { etape(); };
            travail(etape);
            _exit(FINI);
        }
        int statut = -1;
        EXPECT_EQ(waitpid(enfant, &statut, 0), enfant);
        return statut;
    }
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
        const int statut = arreter_a(arret, [&](const std::function<void()>& etape) {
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
        });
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

// ---------------------------------------------------------------- a base put back

namespace {
const std::string REMISE =
    "Données remises en arrière : le fichier de données (donnees.db) est une copie de leur état du 2026-05-03 à 09 h "
    "12, alors que Zelo les avait laissées dans leur état du 2026-05-10 à 17 h 40. Ce qui a été fait entre les deux "
    "(factures, paiements, dépenses…) n'y est plus. Si vous n'avez pas remis vous-même une copie en place, quelqu'un "
    "a remplacé le fichier de données.";
}  // namespace

// A copy of the base kept aside, five wrong unlocks sealed by a normal
// opening, then the copy put back: the opening with the password seals
// nothing over it, and the check names the data put back at that start and
// the next, with the dates of both states.
TEST_F(Sceau, BaseRemiseEnArriereVueAChaqueDemarrage) {
    const std::string maitre = preparer();
    horloge::fixer(QDateTime(QDate(2026, 5, 3), QTime(9, 12)));
    ouverture(maitre);
    const std::string copie = test::lire_fichier(base());
    horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(17, 40)));
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(coffre::deverrouiller("pas le bon mot " + std::to_string(i) + "!", std::nullopt, dossier()));
    ouverture(maitre);
    test::ecrire_fichier(base(), copie);

    for (int demarrage = 1; demarrage <= 2; ++demarrage) {
        SCOPED_TRACE("démarrage " + std::to_string(demarrage));
        horloge::fixer(QDateTime(QDate(2026, 5, 11), QTime(8, demarrage)));
        ouverture(maitre);
        auto c = ouvrir(maitre);
        const coffre::VerdictJournal v = coffre::verifier_journal(c, dossier());
        EXPECT_FALSE(v.intact);
        EXPECT_EQ(v.atteinte, coffre::AtteinteJournal::base_remise);
        EXPECT_EQ(coffre::constat(v), REMISE);
    }
}

// The ways the program itself puts another base in place, or changes the
// vault, are never taken for a base put back: after each, two openings and
// the check says intact.
TEST_F(Sceau, RemplacementsVoulusSansFausseAlerte) {
    struct Cas {
        const char* nom;
        // Changes the company; gives the master key it opens with afterwards.
        std::function<std::string(const std::string& maitre)> faire;
    };
    const fs::path usb = chemin("usb");
    // A backup of the company, then two more openings sealed after it.
    const auto sauvegarder_puis_ouvrir = [&](const std::string& maitre) {
        chemins::definir_dossier_donnees(dossier());
        bd::CLE_SESSION.definir(maitre);
        fs::path copie;
        {
            auto c = ouvrir(maitre);
            copie = sauvegarde::sauvegarder_tout(c, usb).donnees;
        }
        ouverture(maitre);
        ouverture(maitre);
        return copie;
    };
    const std::vector<Cas> cas{
        {"mot de passe changé", [&](const std::string& maitre) {
             EXPECT_TRUE(coffre::changer_mot_de_passe(MDP, std::nullopt, MDP, dossier()));
             return maitre;
         }},
        {"nouvelle feuille confirmée", [&](const std::string& maitre) {
             const auto k = coffre::nouvelle_cle_secours(MDP, dossier());
             EXPECT_TRUE(k && coffre::confirmer_cle_secours(*k, dossier()));
             return maitre;
         }},
        {"coffre désactivé puis réactivé", [&](const std::string&) {
             EXPECT_TRUE(coffre::desactiver(MDP, std::nullopt, base(), dossier()));
             coffre::creer(MDP, dossier());
             const std::string neuf = *coffre::deverrouiller(MDP, std::nullopt, dossier());
             coffre::chiffrer_base(base(), neuf);
             return neuf;
         }},
        {"sauvegarde plus ancienne restaurée", [&](const std::string& maitre) {
             demarrage::restaurer(sauvegarder_puis_ouvrir(maitre), base(), true);
             bd::CLE_SESSION.effacer();
             return maitre;
         }},
        {"sauvegarde restaurée sur un poste neuf", [&](const std::string& maitre) {
             const fs::path copie = sauvegarder_puis_ouvrir(maitre);
             bd::CLE_SESSION.effacer();
             fs::remove_all(dossier());
             chemins::definir_dossier_donnees(dossier());
             const auto trouve = demarrage::ouvrir_copie(copie, MDP, std::nullopt);
             EXPECT_TRUE(trouve);
             demarrage::restaurer(copie, base(), false, trouve);
             return maitre;
         }},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(dossier());
        fs::remove_all(usb);
        const std::string maitre = preparer();
        ouverture(maitre);
        ouverture(maitre);
        const std::string apres = k.faire(maitre);
        for (int i = 0; i < 2; ++i) {
            ouverture(apres);
            auto c = ouvrir(apres);
            const coffre::VerdictJournal v = coffre::verifier_journal(c, dossier());
            EXPECT_TRUE(v.intact) << coffre::constat(v);
        }
    }
}

// `etape` on the vault as it stood after an opening, stopped at each of its
// steps in turn (each write of the vault file and of the base): after each
// stop the next openings seal again, the check never takes the vault file or
// the base for one put back, and the last run is let to its end.
void Sceau::arreter_a_chaque_etape(const std::string& maitre, const std::function<void(bd::Connexion&)>& etape) {
    const fs::path modele = chemin("modele");
    fs::copy(dossier(), modele);
    bool finie = false;
    for (int arret = 1; !finie && arret < 100; ++arret) {
        SCOPED_TRACE("arrêt " + std::to_string(arret));
        fs::remove_all(dossier());
        fs::copy(modele, dossier());
        ASSERT_EQ(coffre::deverrouiller(MDP, std::nullopt, dossier()), maitre);
        const int statut = arreter_a(arret, [&](const std::function<void()>&) {
            auto c = ouvrir(maitre);
            etape(c);
        });
        finie = WIFEXITED(statut) && WEXITSTATUS(statut) == FINI;
        for (int i = 0; i < 2; ++i) {
            ouverture(maitre);
            auto c = ouvrir(maitre);
            const coffre::VerdictJournal v = coffre::verifier_journal(c, dossier());
            EXPECT_TRUE(v.intact) << coffre::constat(v);
            EXPECT_FALSE(coffre::donnees_en_arriere(c, dossier()));
        }
    }
    EXPECT_TRUE(finie);
}

// The seal of an opening stopped at each of its steps.
TEST_F(Sceau, ScellementArreteAChaqueEtapeSansFausseAlerte) {
    const std::string maitre = preparer();
    ouverture(maitre);
    arreter_a_chaque_etape(maitre, [&](bd::Connexion& c) { coffre::sceller_journal(c, dossier()); });
}

// The holder's closing (a seal, its line saying how far, a seal again)
// stopped at each of its steps.
TEST_F(Sceau, FermetureArreteeAChaqueEtapeSansFausseAlerte) {
    const std::string maitre = preparer();
    ouverture(maitre);
    arreter_a_chaque_etape(maitre, [&](bd::Connexion& c) { coffre::journaliser_fermeture(c, dossier()); });
    // Whole, its line says what it sealed just before.
    EXPECT_NE(test::lire_fichier(fichier_journal()).find("\tfermeture\tjournal scellé à "), std::string::npos);
}

// A vault file from an earlier opening put back, the journal left whole: the
// base's longer seal says it, and so does a closing's line when the base went
// back with it; no opening seals over either.
TEST_F(Sceau, CoffreRemisSeulOuAvecSaBaseVu) {
    for (const bool avec_la_base : {false, true}) {
        SCOPED_TRACE(avec_la_base ? "avec la base" : "seul");
        fs::remove_all(dossier());
        const std::string maitre = preparer();
        ouverture(maitre);
        const std::string coffre_ancien = test::lire_fichier(fichier_coffre());
        const std::string base_ancienne = test::lire_fichier(base());
        ouverture(maitre);
        {
            auto c = ouvrir(maitre);
            coffre::journaliser_fermeture(c, dossier());
        }
        test::ecrire_fichier(fichier_coffre(), coffre_ancien);
        if (avec_la_base) test::ecrire_fichier(base(), base_ancienne);
        for (int i = 0; i < 2; ++i) {
            ouverture(maitre);
            auto c = ouvrir(maitre);
            const std::optional<coffre::VerdictJournal> v = coffre::donnees_en_arriere(c, dossier());
            ASSERT_TRUE(v);
            EXPECT_EQ(v->atteinte, coffre::AtteinteJournal::coffre_remis);
            EXPECT_EQ(v->base_avec_coffre, avec_la_base);
            EXPECT_EQ(coffre::verifier_journal(c, dossier()).atteinte, coffre::AtteinteJournal::coffre_remis);
            EXPECT_EQ(test::lire_fichier(fichier_coffre()), coffre_ancien);
        }
    }
}

// ---------------------------------------------------------------- a seal edited by hand

// The journal's seal edited in the vault file proves nothing about a key:
// the key the company's base opens with is this vault's, and a new password
// or a first sheet is sealed with it; another vault's key is refused in
// words, and the vault file stays as it was.
TEST_F(Sceau, SceauRetoucheLaBaseDitSiLaCleEstCelleDuCoffre) {
    const std::string maitre = preparer();
    ouverture(maitre);
    Json v = coffre_lu();
    v["feuille_a_confirmer"] = true;
    std::string sceau = v["ancre_journal"]["sceau"].get<std::string>();
    sceau[5] = sceau[5] == 'a' ? 'b' : 'a';
    v["ancre_journal"]["sceau"] = sceau;
    test::ecrire_fichier(fichier_coffre(), json_texte(v, FormeJson{1, true}));
    const std::string retouche = test::lire_fichier(fichier_coffre());

    const fs::path ailleurs = chemin("ailleurs");
    coffre::creer(MDP, ailleurs);
    const std::string etrangere = *coffre::deverrouiller(MDP, std::nullopt, ailleurs);
    constexpr char REFUS[] = "Cette clé n'est pas celle de ce coffre : elle n'ouvre pas vos données, et le sceau du "
                             "fichier du coffre ne la reconnaît pas. Rien n'a été changé.";
    EXPECT_EQ(test::refus([&] { coffre::changer_mot_de_passe_par_cle(etrangere, "Érable-rouge-2027!", dossier()); }),
              REFUS);
    EXPECT_EQ(test::refus([&] { coffre::reprendre_feuille(etrangere, dossier()); }), REFUS);
    EXPECT_EQ(test::lire_fichier(fichier_coffre()), retouche);

    const auto feuille = coffre::reprendre_feuille(maitre, dossier());
    ASSERT_TRUE(feuille);
    EXPECT_TRUE(coffre::confirmer_cle_secours(*feuille, dossier()));
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, *feuille, dossier()), maitre);
    EXPECT_TRUE(coffre::changer_mot_de_passe_par_cle(maitre, "Érable-rouge-2027!", dossier()));
    EXPECT_EQ(coffre::deverrouiller("Érable-rouge-2027!", std::nullopt, dossier()), maitre);
}
