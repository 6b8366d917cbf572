// The start-up sequence on prepared data folders, one row per situation of
// the data file: which questions are asked, the exit code, what was written
// and what was not. A consultation leaves the company file's bytes as they
// were, and a lock lost at a refresh turns the window to consultation.

#include "app/assistant/assistant.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/demarrage/verrou_ouverture.h"

#include "support/sequence.h"

#include "moteur/securite/restauration.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iterator>

using namespace moteur;
using app::coffre::DialogueDeverrouillage;
namespace fs = std::filesystem;
namespace pd = moteur::premier_demarrage;

namespace {

const QString TITRE_VERROU = QStringLiteral("Zelo — quelqu'un d'autre est dedans");

class Sequence : public test::SequenceDemarrage {};

// ------------------------------------------------------------ plain data

TEST_F(Sequence, NouvelleInstallationAccordPuisAssistantAbandonne) {
    test::DemandesScriptees d;
    d.executer_avec(cliquer("b_nouvelle"))
        .executer_avec(accepter_cluf("  Marie Tremblay "))
        .executer_avec([](QDialog& a) {
            EXPECT_NE(dynamic_cast<app::assistant::AssistantConfiguration*>(&a), nullptr);
            return int(QDialog::Rejected);
        });
    EXPECT_EQ(lancer(), 0);
    EXPECT_FALSE(vu.fenetre);
    // Created and migrated, the acceptance kept; no issuer; the lock given back.
    bd::Connexion c = bd::connexion(bd(), true);
    EXPECT_EQ(migrations_moteur::version_schema(c), migrations_moteur::version_max());
    EXPECT_EQ(c.valeur("SELECT nom_saisi FROM acceptation_cluf").texte(), "Marie Tremblay");
    EXPECT_FALSE(pd::emetteur_configure(c));
    EXPECT_FALSE(fs::exists(verrou()));
}

TEST_F(Sequence, BienvenueQuitteeNeCreeRien) {
    test::DemandesScriptees d;
    d.executer_avec(cliquer("b_quitter"));
    EXPECT_EQ(lancer(), 0);
    EXPECT_FALSE(fs::exists(bd()));
    EXPECT_FALSE(fs::exists(verrou()));
    EXPECT_FALSE(fs::exists(chemin("home/Zelo")));
}

// A data file that holds nothing, emptied or cut short of its first page,
// is no company: the welcome comes, with its way to restore a copy, and no
// update is offered; the file a copy replaces is kept as it was.
TEST_F(Sequence, FichierQuiNeContientRienAccueille) {
    for (const std::string& contenu : {std::string(), std::string("x")}) {
        SCOPED_TRACE(std::to_string(contenu.size()) + " octet(s)");
        fs::remove_all(chemin("usb"));
        fs::remove_all(dossier());
        compagnie_facturee(false);
        const fs::path copie = chemin("usb/Bouleau/Donnees/donnees_2026-03-01_100000.db");
        fs::create_directories(copie.parent_path());
        fs::copy_file(bd(), copie);
        test::ecrire_fichier(bd(), contenu);

        {
            // Set up from nothing, as a first start: the agreement, then the assistant.
            test::DemandesScriptees d;
            d.executer_avec(cliquer("b_nouvelle")).executer_avec(accepter_cluf("Marie")).executer_avec([](QDialog& a) {
                EXPECT_NE(dynamic_cast<app::assistant::AssistantConfiguration*>(&a), nullptr);
                return int(QDialog::Rejected);
            });
            EXPECT_EQ(lancer(), 0);
            bd::Connexion c = bd::connexion(bd(), true);
            EXPECT_EQ(migrations_moteur::version_schema(c), migrations_moteur::version_max());
        }
        test::ecrire_fichier(bd(), contenu);

        test::DemandesScriptees d;
        d.executer_avec(cliquer("b_restaurer"))
            .choisir(QString::fromStdString(chemin("usb").string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-03-01 à 10 h 00"))
            .cliquer(QMessageBox::Ok);
        EXPECT_EQ(lancer(), 42);
        EXPECT_EQ(documents(std::nullopt), 1);
        const auto boites = d.boites();
        ASSERT_FALSE(boites.empty());
        EXPECT_EQ(boites.back().titre, "Restauré ✅");
        EXPECT_TRUE(boites.back().texte.contains("rien n'a été effacé"));
        bool gardee = false;
        for (const auto& f : fs::recursive_directory_iterator(dossier() / chemins::NOM_SAUVEGARDES_INTERNES)) {
            if (f.path().filename() == "donnees.db" && test::lire_fichier(f.path()) == contenu) gardee = true;
        }
        EXPECT_TRUE(gardee);
    }
}

TEST_F(Sequence, NormaleOuvreLaFenetreAvecLeVerrouPuisLeRend) {
    preparer_normale();
    test::DemandesScriptees d;
    EXPECT_EQ(lancer(), 42);
    EXPECT_TRUE(d.posees().empty());
    EXPECT_TRUE(vu.fenetre);
    EXPECT_FALSE(vu.lecture_seule);
    EXPECT_FALSE(vu.consultation);
    EXPECT_FALSE(vu.cle);
    ASSERT_TRUE(vu.verrou);
    EXPECT_NE(vu.verrou->find(poste::identite().poste), std::string::npos);
    EXPECT_FALSE(fs::exists(verrou()));
}

TEST_F(Sequence, MiseAJourAccepteeOuRefusee) {
    struct Cas {
        const char* bouton;
        int code;
        bool version_marquee;
    };
    for (const Cas& cas : {Cas{"b_quitter", 0, false}, Cas{"b_maj", 42, true}}) {
        SCOPED_TRACE(cas.bouton);
        preparer_normale();
        ecrire_config(demarrage::CLE_VERSION_APP, "0.9.0");
        const std::string avant = octets();
        {
            test::DemandesScriptees d;
            d.executer_avec(cliquer(cas.bouton));
            EXPECT_EQ(lancer(), cas.code);
            EXPECT_EQ(d.posees().front().titre, "Mise à jour de Zelo");
        }
        EXPECT_EQ(lire_config(demarrage::CLE_VERSION_APP), cas.version_marquee ? Json(chemins::VERSION) : Json("0.9.0"));
        if (!cas.version_marquee) {
            EXPECT_EQ(octets(), avant);
        }
        EXPECT_FALSE(fs::exists(verrou()));
        fs::remove_all(dossier());
    }
}

TEST_F(Sequence, AbimeeOuRetrogradeArreteAvecLeCodeUn) {
    struct Cas {
        const char* quoi;
        std::function<void(const fs::path&)> gater;
        std::optional<QString> bouton;  // none: Escape
        bool dossier_ouvert;
    };
    // The first page's tree overwritten: the file still reads as SQLite.
    const auto abimer = [](const fs::path& p) {
        std::string o = test::lire_fichier(p);
        for (std::size_t i = 100; i < 4096 && i < o.size(); ++i) o[i] = static_cast<char>(0xA5);
        test::ecrire_fichier(p, o);
    };
    const std::vector<Cas> cas{
        {"abîmée, dossier ouvert",
         abimer,
         QStringLiteral("📂 Ouvrir mes sauvegardes"), true},
        {"abîmée, Échap",
         abimer,
         std::nullopt, false},
        {"rétrograde",
         [](const fs::path& p) {
             bd::Connexion c = bd::connexion(p);
             c.executer("PRAGMA user_version = " + std::to_string(migrations_moteur::version_max() + 3));
         },
         QStringLiteral("Fermer"), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        preparer_normale();
        c.gater(bd());
        const std::string avant = octets();
        test::DemandesScriptees d;
        if (c.bouton) d.cliquer(*c.bouton);
        else d.echapper();
        EXPECT_EQ(lancer(), 1);
        EXPECT_EQ(octets(), avant);
        EXPECT_FALSE(fs::exists(verrou()));
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).icone, QMessageBox::Critical);
        if (std::string(c.quoi) == "rétrograde") {
            EXPECT_TRUE(d.boite_no(0).texte.contains(
                QStringLiteral("(données : v%1 — cette copie du logiciel : v%2)")
                    .arg(migrations_moteur::version_max() + 3)
                    .arg(migrations_moteur::version_max())));
        }
        EXPECT_EQ(d.urls().size(), c.dossier_ouvert ? 1u : 0u);
        fs::remove_all(dossier());
    }
}

// ------------------------------------------------------------ encrypted data

TEST_F(Sequence, ChiffreeSelonCeQueLUtilisateurDonne) {
    struct Cas {
        const char* quoi;
        bool par_secours;
        bool d_abord_faux;
        bool quitter;
    };
    // Quitting first: no earlier row has prepared the visible folder yet.
    for (const Cas& c : {Cas{"quitter", false, false, true}, Cas{"bon mot de passe", false, false, false},
                         Cas{"faux puis bon", false, true, false}, Cas{"clé de secours", true, false, false}}) {
        SCOPED_TRACE(c.quoi);
        preparer_normale();
        const std::string secours = chiffrer();
        const std::string avant = octets();
        attentes.clear();
        vu = {};
        std::vector<std::pair<QString, QString>> essais;
        if (c.d_abord_faux) essais.emplace_back("pas le bon", "");
        if (!c.quitter) {
            essais.emplace_back(c.par_secours ? QString() : QString(MDP),
                                c.par_secours ? QString::fromStdString(secours).toLower().replace('-', ' ') : QString());
        }
        test::DemandesScriptees d;
        d.executer_avec(deverrouiller(essais));
        // Opened by the recovery key: a new password is offered (declined here).
        if (c.par_secours) d.cliquer(QMessageBox::No);
        const int code = lancer();
        if (c.quitter) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(octets(), avant);
            EXPECT_FALSE(bd::CLE_SESSION.presente());
            EXPECT_FALSE(fs::exists(chemin("home/Zelo")));
        } else {
            EXPECT_EQ(code, 42);
            ASSERT_TRUE(vu.cle);
            EXPECT_EQ(vu.cle, bd::CLE_SESSION.valeur());
            EXPECT_EQ(attentes, c.d_abord_faux ? std::vector<int>{2} : std::vector<int>{});
        }
        EXPECT_TRUE(bd::est_chiffree(bd()));
        bd::CLE_SESSION.effacer();
        fs::remove_all(dossier());
    }
}

// ------------------------------------------------------------ what a stop left to the vault

namespace {

bool porte(const fs::path& dossier, const char* membre) {
    return json_lire(test::lire_fichier(dossier / coffre::NOM_COFFRE)).contains(membre);
}

}  // namespace

// The first sheet of a new vault never confirmed (the program stopped while
// it was open): right after the unlock, before anything else, the start
// says why and shows a new sheet; once it is confirmed, its key opens and
// the unconfirmed one no longer does. Closed without confirming, it comes
// back at the next start, and the password opens all along.
TEST_F(Sequence, PremiereFeuilleJamaisConfirmeeRefaiteAvantTout) {
    preparer_normale();
    const std::string premiere = chiffrer(false);
    ASSERT_TRUE(porte(dossier(), "feuille_a_confirmer"));
    std::string montree;
    {
        test::DemandesScriptees d;
        d.executer_avec(deverrouiller({{MDP, ""}}))
            .cliquer(QMessageBox::Ok)
            .executer_avec([&](QDialog& feuille) {
                confirmer_feuille(montree)(feuille);
                return int(QDialog::Rejected);
            })
            .cliquer(QMessageBox::Ok);
        EXPECT_EQ(lancer(), 42);
        ASSERT_EQ(d.posees().size(), 4u);
        EXPECT_TRUE(d.boite_no(0).texte.startsWith("Votre feuille de secours n'a jamais été confirmée"));
        EXPECT_EQ(d.posees()[2].titre, "Votre feuille de secours — à imprimer maintenant");
        EXPECT_TRUE(d.boite_no(1).texte.startsWith("Feuille de secours non confirmée"));
    }
    bd::CLE_SESSION.effacer();
    // Not confirmed: dropped, and asked again.
    EXPECT_FALSE(porte(dossier(), "env_secours_en_attente"));
    EXPECT_FALSE(coffre::deverrouiller(std::nullopt, montree));
    std::string nouvelle;
    {
        test::DemandesScriptees d;
        d.executer_avec(deverrouiller({{MDP, ""}})).cliquer(QMessageBox::Ok).executer_avec(confirmer_feuille(nouvelle));
        EXPECT_EQ(lancer(), 42);
        EXPECT_EQ(d.posees().size(), 3u);
    }
    ASSERT_TRUE(vu.cle);
    EXPECT_FALSE(porte(dossier(), "feuille_a_confirmer"));
    EXPECT_FALSE(porte(dossier(), "env_secours_en_attente"));
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, nouvelle), vu.cle);
    EXPECT_FALSE(coffre::deverrouiller(std::nullopt, premiere));
    EXPECT_EQ(coffre::deverrouiller(std::string(MDP)), vu.cle);
    bd::CLE_SESSION.effacer();
    // The next start asks nothing more than the password.
    test::DemandesScriptees d;
    d.executer_avec(deverrouiller({{MDP, ""}}));
    EXPECT_EQ(lancer(), 42);
    EXPECT_EQ(d.posees().size(), 1u);
}

// A new recovery key shown but never confirmed (a stop while its sheet was
// open) is dropped at the next start: the old sheet alone opens, not both.
TEST_F(Sequence, NouvelleCleJamaisConfirmeeAbandonneeAuDemarrage) {
    preparer_normale();
    const std::string ancienne = chiffrer();
    const auto nouvelle = coffre::nouvelle_cle_secours(MDP);
    ASSERT_TRUE(nouvelle);
    ASSERT_TRUE(coffre::deverrouiller(std::nullopt, *nouvelle));
    test::DemandesScriptees d;
    d.executer_avec(deverrouiller({{MDP, ""}}));
    EXPECT_EQ(lancer(), 42);
    EXPECT_EQ(d.posees().size(), 1u);
    EXPECT_FALSE(porte(dossier(), "env_secours_en_attente"));
    EXPECT_FALSE(coffre::deverrouiller(std::nullopt, *nouvelle));
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, ancienne), vu.cle);
}

// A vault file beside a plain base says what stopped: an activation (whose
// sheet was never shown, so no old sheet to keep) or a deactivation that
// already decrypted the base.
TEST_F(Sequence, CoffreIncompletDitCeQuiSEstArrete) {
    struct Cas {
        const char* nom;
        bool desactivation;
        const char* debut;
    };
    for (const Cas& k : {Cas{"activation", false, "L'activation de votre coffre ne s'est pas terminée"},
                         Cas{"désactivation", true, "La désactivation de votre coffre ne s'est pas terminée"}}) {
        SCOPED_TRACE(k.nom);
        preparer_normale();
        if (k.desactivation) {
            chiffrer();
            // As a deactivation stopped once the base was plain leaves it:
            // the vault file says it began, the base is decrypted.
            Json v = json_lire(test::lire_fichier(dossier() / coffre::NOM_COFFRE));
            v["desactivation_en_cours"] = true;
            test::ecrire_fichier(dossier() / coffre::NOM_COFFRE, json_texte(v, FormeJson{1, true}));
            coffre::dechiffrer_base(bd(), *coffre::deverrouiller(std::string(MDP)));
        } else {
            coffre::creer(MDP);
        }
        ASSERT_TRUE(coffre::actif());
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        EXPECT_EQ(lancer(), 42);
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, "Zelo — coffre incomplet");
        EXPECT_TRUE(d.boite_no(0).texte.startsWith(k.debut)) << d.boite_no(0).texte.toStdString();
        EXPECT_FALSE(d.boite_no(0).texte.contains("ancienne feuille"));
        EXPECT_FALSE(vu.cle);
        fs::remove_all(dossier());
    }
}

// Opened by the recovery key: a new password is offered at once, sealed
// with the key in hand; the journal has the change and no refused unlock,
// the sheet stays the same. Declined, nothing changes.
TEST_F(Sequence, ClefDeSecoursProposeUnNouveauMotDePasse) {
    constexpr char NOUVEAU[] = "Érable-rouge-2027!";
    for (const bool accepte : {false, true}) {
        SCOPED_TRACE(accepte ? "accepté" : "décliné");
        preparer_normale();
        const std::string secours = chiffrer();
        const std::string coffre_avant = test::lire_fichier(dossier() / coffre::NOM_COFFRE);
        test::DemandesScriptees d;
        d.executer_avec(deverrouiller({{"", QString::fromStdString(secours)}}));
        if (accepte) {
            d.cliquer(QMessageBox::Yes).saisir(QString::fromUtf8(NOUVEAU)).saisir(QString::fromUtf8(NOUVEAU));
            d.cliquer(QMessageBox::Ok);
        } else {
            d.cliquer(QMessageBox::No);
        }
        EXPECT_EQ(lancer(), 42);
        ASSERT_TRUE(vu.cle);
        EXPECT_TRUE(d.boite_no(0).texte.startsWith("Vous avez ouvert vos données avec votre clé de secours."));
        EXPECT_EQ(coffre::deverrouiller(std::string(accepte ? NOUVEAU : MDP)), vu.cle);
        EXPECT_EQ(coffre::deverrouiller(std::nullopt, secours), vu.cle);
        const std::string journal = test::lire_fichier(dossier() / coffre::NOM_JOURNAL);
        EXPECT_EQ(journal.find("echec_deverrouillage"), std::string::npos);
        EXPECT_EQ(journal.find("\tchangement_mot_de_passe\t") != std::string::npos, accepte);
        if (!accepte) {
            EXPECT_EQ(json_lire(test::lire_fichier(dossier() / coffre::NOM_COFFRE)).at("env_mdp"),
                      json_lire(coffre_avant).at("env_mdp"));
        }
        bd::CLE_SESSION.effacer();
        fs::remove_all(dossier());
    }
}

TEST_F(Sequence, CoffreSansSonFichierFinitSansDialogue) {
    preparer_normale();
    chiffrer();
    fs::remove(dossier() / coffre::NOM_COFFRE);
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    EXPECT_EQ(lancer(), 0);
    ASSERT_EQ(d.posees().size(), 1u);
    EXPECT_TRUE(d.boite_no(0).texte.startsWith("La base est chiffrée mais le fichier coffre.json est introuvable."));
}

TEST_F(Sequence, RestaurationChiffreeDepuisLaBienvenueDeverrouillePuisOuvre) {
    // An encrypted company elsewhere, backed up with its vault.
    sauvegarde_chiffree_sur_une_cle();

    // The copy's own vault is asked for before anything is written; the
    // start does not ask again, and the message says what opens it now.
    test::DemandesScriptees d;
    choisir_la_copie_de_la_cle(d);
    d.executer_avec([&](QDialog& dlg) {
        EXPECT_FALSE(fs::exists(bd()));
        EXPECT_EQ(dlg.windowTitle(), "Restaurer — sauvegarde chiffrée");
        return deverrouiller({{"pas le bon", ""}, {MDP, ""}})(dlg);
    })
        .cliquer(QMessageBox::Ok);
    EXPECT_EQ(lancer(), 42);
    ASSERT_TRUE(vu.cle);
    const auto boites = d.boites();
    ASSERT_EQ(boites.size(), 1u);
    EXPECT_EQ(boites[0].titre, "Restauré ✅");
    EXPECT_TRUE(boites[0].texte.contains("Elles s'ouvrent avec le mot de passe que vous venez de taper (celui de votre "
                                         "coffre à votre dernière sauvegarde"));
    EXPECT_TRUE(bd::est_chiffree(bd()));
    // The wrong password tried on the backups' vault left no line anywhere.
    EXPECT_EQ(test::lire_fichier(dossier() / coffre::NOM_JOURNAL).find("echec_deverrouillage"), std::string::npos);
}

namespace {

// A company restored on a new computer: its backup places name the old
// computer's folders. The start names them as places this computer does
// not have and the user chooses again; a chooser cancelled leaves that place
// as it was, and no copy goes there.
class Voyage : public Sequence {
protected:
    void restaurer_venant_de(const std::string& ancien_premier, const std::string& ancienne_cle) {
        const std::string compte = std::getenv("USERNAME") ? std::getenv("USERNAME") : "";
        // On the old computer (another account): the company and its places.
        setenv("USERNAME", "ancien-compte", 1);
        chemins::definir_dossier_donnees(chemin("ailleurs"));
        {
            bd::Connexion c = nouvelle_base("ailleurs/donnees.db");
            pd::appliquer_configuration(c, {{"entreprise", {{"nom_legal", "Bouleau inc."}, {"nom_commercial", "Bouleau"}}}});
            pd::enregistrer_acceptation(c, pd::VERSION_CLUF, app::demarrage::CLUF_TEXTE, "Marie");
            demarrage::marquer_version(c, chemins::VERSION);
            config::ecrire(c, "allegement_propose", true);
            config::ecrire(c, "sauvegarde", Json{{"mode", "auto"}, {"dossier", ancien_premier}, {"dossier2", ancienne_cle}});
            c.commit();
            poste::verifier_et_marquer(c);
        }
        fs::create_directories(chemin("usb/Bouleau/Donnees"));
        fs::copy_file(chemin("ailleurs/donnees.db"), chemin("usb/Bouleau/Donnees/donnees_2026-03-01_100000.db"));
        chemins::detail::reinitialiser();

        // On this computer.
        setenv("USERNAME", "nouveau-compte", 1);
        const fs::path ici = chemin("home/Zelo/Mes sauvegardes");
        test::DemandesScriptees d;
        d.executer_avec(cliquer("b_restaurer"))
            .choisir(QString::fromStdString(chemin("usb").string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-03-01 à 10 h 00"))
            .cliquer(QMessageBox::Ok)
            .cliquer(QMessageBox::Ok)
            .cliquer(QStringLiteral("Choisir maintenant…"))
            .choisir(QString::fromStdString(ici.string()))
            .choisir(QString());
        EXPECT_EQ(lancer(), 42);
        if (compte.empty()) unsetenv("USERNAME");
        else setenv("USERNAME", compte.c_str(), 1);

        const auto boites = d.boites();
        ASSERT_EQ(boites.size(), 3u);
        EXPECT_EQ(boites[1].titre, QStringLiteral("Zelo — vos données ont voyagé"));
        EXPECT_EQ(boites[2].titre, QStringLiteral("Zelo — vos sauvegardes"));
        EXPECT_EQ(boites[2].icone, QMessageBox::Warning);
        EXPECT_TRUE(boites[2].texte.startsWith(
            QStringLiteral("Vos données viennent d'un autre ordinateur : ces endroits de sauvegarde n'existent pas sur "
                           "celui-ci.\n• 1er endroit : ") + QString::fromStdString(ancien_premier) +
            QStringLiteral("\n• 2e endroit : ") + QString::fromStdString(ancienne_cle) +
            QStringLiteral("\n\nAucune copie n'y sera écrite.")))
            << boites[2].texte.toStdString();
        const Json reglage = lire_config("sauvegarde");
        EXPECT_EQ(reglage["dossier"], ici.string());
        EXPECT_EQ(reglage["dossier2"], ancienne_cle);
        EXPECT_TRUE(fs::is_directory(ici));
    }
};

}  // namespace

TEST_F(Voyage, RestaurationSurUnAutreOrdinateurFaitChoisirLesEndroits) {
    const fs::path ancien_premier =
        fs::path("/home") / ("zelo-ancien-" + std::to_string(::getpid())) / "Zelo" / "Sauvegardes";
    restaurer_venant_de(ancien_premier.string(), "/media/ancien/CLE USB " + std::to_string(::getpid()) + "/Zelo");
    EXPECT_FALSE(fs::exists(ancien_premier.parent_path().parent_path()));
}

// The same company coming from a Windows computer: its places name drives
// and a network share, none of which this system has.
TEST_F(Voyage, RestaurationVenantDeWindowsFaitChoisirLesEndroits) {
    const fs::path courant = fs::current_path();
    const auto avant = std::distance(fs::directory_iterator(courant), fs::directory_iterator());
    restaurer_venant_de("C:\\Users\\Bob\\Documents\\Zelo\\Sauvegardes", "\\\\NAS\\Sauvegardes\\Zelo");
    EXPECT_EQ(std::distance(fs::directory_iterator(courant), fs::directory_iterator()), avant);
}

// ------------------------------------------------------------ a restore cut short

namespace {

constexpr int RESTAURATION_FINIE = 3;

// A folder's files, by name and content.
std::map<std::string, std::string> contenus(const fs::path& dossier) {
    std::map<std::string, std::string> r;
    for (const auto& e : fs::directory_iterator(dossier)) {
        if (e.is_regular_file()) r[e.path().filename().string()] = test::lire_fichier(e.path());
    }
    return r;
}

}  // namespace

// A restore of an encrypted copy is stopped at every step in turn, over an
// encrypted company, over a plain one and on a new computer. Whatever the
// stop left, the next start finishes or undoes it before it looks at the
// vault or the base: it asks what the company in place needs (the unlock of
// the copy's vault, or of the company's own, or the welcome of an empty
// folder) and reaches the main window, or the welcome dialog, every time.
TEST_F(Sequence, RestaurationInterrompueFinieAvantToutAuDemarrage) {
    // The copy: an encrypted company elsewhere, with its vault.
    const fs::path ailleurs = compagnie_chiffree_ailleurs("Copie inc.", "Copie");
    const fs::path copie = chemin("usb/Copie/Donnees/donnees_2026-03-01_100000.db");
    fs::create_directories(copie.parent_path());
    fs::create_directories(chemin("usb/Copie/Configuration"));
    fs::copy_file(ailleurs / "donnees.db", copie);
    for (const char* nom : {coffre::NOM_COFFRE, coffre::NOM_JOURNAL}) {
        fs::copy_file(ailleurs / nom, chemin("usb/Copie/Configuration") / nom);
    }
    chemins::detail::reinitialiser();
    chemins::definir_dossier_donnees(chemin("vide"));
    const auto coffre_de_copie = demarrage::ouvrir_copie(copie, MDP, std::nullopt);
    ASSERT_TRUE(coffre_de_copie);

    enum class Avant { chiffree, simple, rien };
    struct Cas {
        const char* nom;
        Avant avant;
    };
    for (const Cas& k : {Cas{"compagnie chiffrée", Avant::chiffree}, Cas{"compagnie en clair", Avant::simple},
                         Cas{"ordinateur neuf", Avant::rien}}) {
        bool finie = false;
        int nouvelles = 0;
        for (int arret = 1; !finie && arret < 60; ++arret) {
            SCOPED_TRACE(std::string(k.nom) + ", arrêt " + std::to_string(arret));
            fs::remove_all(dossier());
            chemins::detail::reinitialiser();
            if (k.avant != Avant::rien) {
                preparer_normale();
                if (k.avant == Avant::chiffree) chiffrer();
            }
            fs::create_directories(dossier());
            chemins::definir_dossier_donnees(dossier());
            const pid_t enfant = fork();
            ASSERT_GE(enfant, 0);
            if (enfant == 0) {
                int n = 0;
                restauration::detail::point_de_coupure = [&](std::string_view) {
                    if (++n == arret) _exit(0);
                };
                try {
                    demarrage::restaurer(copie, bd(), true, coffre_de_copie);
                } catch (...) {
                }
                _exit(RESTAURATION_FINIE);
            }
            int statut = 0;
            ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
            finie = WIFEXITED(statut) && WEXITSTATUS(statut) == RESTAURATION_FINIE;
            chemins::detail::reinitialiser();

            // What the folder holds once the stopped swap is taken up, seen
            // on a scratch copy: the copy's vault, the company's own, or none.
            const fs::path temoin = chemin("temoin");
            fs::remove_all(temoin);
            fs::copy(dossier(), temoin);
            restauration::reprendre(temoin / "donnees.db");
            const bool copie_en_place = fs::exists(temoin / "donnees.db") &&
                                        test::lire_fichier(temoin / "donnees.db") == test::lire_fichier(copie);
            nouvelles += copie_en_place ? 1 : 0;
            const bool vide = !fs::exists(temoin / "donnees.db");

            test::DemandesScriptees d;
            if (vide) {
                d.executer_avec(cliquer("b_quitter"));
            } else if (copie_en_place || k.avant == Avant::chiffree) {
                d.executer_avec(deverrouiller({{MDP, ""}}));
            }
            vu = {};
            const int code = lancer();
            EXPECT_EQ(code, vide ? 0 : 42);
            EXPECT_EQ(vu.fenetre, !vide);
            EXPECT_FALSE(fs::exists(restauration::chemin_marque(bd())));
            if (!vide) {
                EXPECT_EQ(vu.cle.has_value(), copie_en_place || k.avant == Avant::chiffree);
                bd::Connexion c = bd::connexion(bd(), true, vu.cle);
                EXPECT_EQ(c.valeur("SELECT nom_legal FROM emetteur").texte(),
                          copie_en_place ? "Copie inc." : "Bouleau inc.");
            }
            for (const auto& [nom, contenu] : contenus(dossier())) {
                EXPECT_EQ(nom.find(".restauration"), std::string::npos) << nom;
                EXPECT_EQ(nom.find(".avant_restauration"), std::string::npos) << nom;
            }
            bd::CLE_SESSION.effacer();
        }
        EXPECT_TRUE(finie) << k.nom;
        EXPECT_GT(nouvelles, 0) << k.nom;
    }
}

// ------------------------------------------------------------ the opening lock

TEST_F(Sequence, VerrouVivantDAutrui) {
    struct Cas {
        const char* choix;
        int code;
        bool consultation;
        bool verrou_pris;
    };
    for (const Cas& c : {Cas{"👁 Ouvrir en consultation", 42, true, false},
                         Cas{"Quand même (je suis certain)", 42, false, true}, Cas{"Fermer", 0, false, false}}) {
        SCOPED_TRACE(c.choix);
        preparer_normale();
        // Another version was recorded: a consultation writes no version mark.
        ecrire_config(demarrage::CLE_VERSION_APP, "0.9.0");
        verrou_d_autrui(14);
        const std::string bd_avant = octets();
        const std::string verrou_avant = test::lire_fichier(verrou());
        vu = {};
        test::DemandesScriptees d;
        d.cliquer(QString::fromUtf8(c.choix));
        if (c.verrou_pris) d.executer_avec(cliquer("b_maj"));
        const int code = lancer([&](app::FenetrePrincipale& f) {
            vu.fenetre = true;
            vu.lecture_seule = qApp->property("lecture_seule").toBool();
            vu.consultation = f.conn().consultation();
            if (c.consultation) {
                // Every write meets the one sentence, whatever its form.
                for (const char* sql : {"UPDATE emetteur SET nom_legal='X'", "CREATE TABLE t (x)",
                                        "INSERT OR REPLACE INTO config (cle, valeur) VALUES ('a','1')"}) {
                    try {
                        f.conn().executer(sql);
                        ADD_FAILURE() << sql;
                    } catch (const ErreurValidation& e) {
                        // It names who holds the company.
                        EXPECT_STREQ(e.what(), "Consultation seulement : l'ordinateur « AUTRE-PC » a cette "
                                               "compagnie ouverte.")
                            << sql;
                    }
                    EXPECT_FALSE(f.conn().transaction_ouverte());
                }
                EXPECT_THROW(config::ecrire(f.conn(), "x", 1), ErreurValidation);
                EXPECT_EQ(f.conn().valeur("SELECT nom_legal FROM emetteur").texte(), "Bouleau inc.");
            }
            f.close();
            return 42;
        });
        EXPECT_EQ(code, c.code);
        ASSERT_GE(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, TITRE_VERROU);
        EXPECT_TRUE(d.boite_no(0).texte.contains("AUTRE-PC"));
        EXPECT_EQ(vu.lecture_seule, c.consultation);
        EXPECT_EQ(vu.consultation, c.consultation);
        if (c.verrou_pris) {
            EXPECT_TRUE(vu.fenetre);
            EXPECT_EQ(lire_config(demarrage::CLE_VERSION_APP), Json(chemins::VERSION));
        } else {
            // Not one byte of the company file, nor the other computer's lock.
            EXPECT_EQ(octets(), bd_avant);
            EXPECT_EQ(test::lire_fichier(verrou()), verrou_avant);
        }
        qApp->setProperty("lecture_seule", QVariant());
        fs::remove_all(dossier());
    }
}

TEST_F(Sequence, ConsultationImpossibleQuandUneMigrationAttend) {
    ASSERT_GT(preparer_avant(test::dernier_script()), 0);
    verrou_d_autrui(1);
    const std::string avant = octets();
    test::DemandesScriptees d;
    d.cliquer(QStringLiteral("👁 Ouvrir en consultation")).cliquer(QStringLiteral("Fermer"));
    EXPECT_EQ(lancer(), 0);
    ASSERT_EQ(d.boites().size(), 2u);
    EXPECT_TRUE(d.boite_no(1).texte.startsWith("Consultation impossible"));
    EXPECT_EQ(octets(), avant);
    EXPECT_FALSE(vu.fenetre);
}

TEST_F(Sequence, VerrouPerimeAnnoncePuisPris) {
    preparer_normale();
    verrou_d_autrui(16);
    // This computer saw that lock 16 minutes ago, and it has not changed since.
    horloge::fixer(horloge::maintenant().addSecs(-16 * 60));
    (void)poste::etat_verrou(bd());
    horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    EXPECT_EQ(lancer(), 42);
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).titre, "Zelo — vos données");
    ASSERT_TRUE(vu.verrou);
    EXPECT_EQ(vu.verrou->find("AUTRE-PC"), std::string::npos);
}

TEST_F(Sequence, VerrouReprisParUnAutrePostePasseLaFenetreEnConsultation) {
    preparer_normale();
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    std::string pendant;
    EXPECT_EQ(lancer([&](app::FenetrePrincipale& f) {
                  EXPECT_TRUE(verrou_a_nous());
                  auto* minuteur = qobject_cast<QTimer*>(qApp->property("_minuteur_verrou").value<QObject*>());
                  EXPECT_NE(minuteur, nullptr);
                  if (minuteur == nullptr) return -1;
                  EXPECT_EQ(minuteur->interval(), app::demarrage::VerrouOuverture::RAFRAICHIR_MS);
                  // Another computer takes the company over; the next refresh learns it.
                  verrou_d_autrui(0);
                  pendant = test::lire_fichier(verrou());
                  static_cast<app::demarrage::VerrouOuverture*>(minuteur->parent())->rafraichir();
                  EXPECT_TRUE(f.conn().consultation());
                  EXPECT_TRUE(qApp->property("lecture_seule").toBool());
                  EXPECT_FALSE(minuteur->isActive());
                  EXPECT_THROW(f.conn().executer("DELETE FROM client"), ErreurValidation);
                  return 42;
              }),
              42);
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).titre, TITRE_VERROU);
    // The other computer's lock stays where it is.
    EXPECT_EQ(test::lire_fichier(verrou()), pendant);
}

}  // namespace
