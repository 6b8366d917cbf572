// The start-up sequence against someone who can copy, put back and edit the
// company's files but not open them: a base put back in place of a later
// one is said at every start, before the main window, and a restore the
// program made itself never is; a vault file whose seal was edited byte by
// byte keeps its key usable; a backup that cannot come back is refused for
// what is really wrong with it.

#include "support/sequence.h"

#include "moteur/securite/sauvegarde.h"

using namespace moteur;
namespace fs = std::filesystem;

namespace {

constexpr char TITRE_REMISE[] = "Zelo — données remises en arrière";
constexpr char TITRE_SCEAU[] = "Zelo — fichier du coffre modifié";
constexpr char TITRE_COFFRE[] = "Zelo — fichier du coffre remis en arrière";
constexpr char GARDER[] = "Ce sont bien mes données — ne plus le signaler";
constexpr char CONTINUER[] = "Continuer";

class SequenceCoffre : public test::SequenceDemarrage {
protected:
    fs::path fichier_coffre() const { return dossier() / coffre::NOM_COFFRE; }
    fs::path fichier_journal() const { return dossier() / coffre::NOM_JOURNAL; }

    // One start unlocked by the password, the boxes answered by `reponses`,
    // then the main window closed; the boxes asked, and how many of them
    // came before the main window.
    struct Demarrage {
        int code = 0;
        std::vector<app::Boite> boites;
        std::size_t avant_la_fenetre = 0;
    };
    // `dans_la_fenetre` runs in the main window before it closes, answered
    // by what `script` adds after the boxes' answers.
    Demarrage demarrer(const std::vector<QString>& reponses = {},
                       const std::function<void(app::FenetrePrincipale&)>& dans_la_fenetre = {},
                       const std::function<void(test::DemandesScriptees&)>& script = {}) {
        test::DemandesScriptees d;
        d.executer_avec(deverrouiller({{MDP, ""}}));
        for (const QString& r : reponses) d.cliquer(r);
        if (script) script(d);
        Demarrage r;
        r.code = lancer([&](app::FenetrePrincipale& f) {
            r.avant_la_fenetre = d.boites().size();
            vu.cle = f._cle_coffre;
            if (dans_la_fenetre) dans_la_fenetre(f);
            // Then quit, as the user does: the closing seals too.
            f.close();
            return 42;
        });
        r.boites = d.boites();
        bd::CLE_SESSION.effacer();
        return r;
    }

    coffre::VerdictJournal verdict() {
        const std::string maitre = *coffre::deverrouiller(std::string(MDP));
        bd::Connexion c = bd::connexion_chiffree(bd(), maitre, true);
        return coffre::verifier_journal(c);
    }

    // A company under its vault, opened once by its holder.
    void compagnie_ouverte() {
        preparer_normale();
        chiffrer();
        ASSERT_EQ(demarrer().code, 42);
    }

    // The starts of two days say what was put back, in a box titled `titre`
    // whose text begins with `debut`, before the main window and without
    // sealing over it (`chaque_jour` checks more after each); then the
    // user's "ne plus le signaler" is journaled with `choix`, and the starts
    // after it are silent, the check intact.
    void dit_jusqu_a_confirmation(const char* titre, const QString& debut, const std::string& choix,
                                  const std::function<void()>& chaque_jour = {}) {
        for (int jour = 16; jour <= 17; ++jour) {
            SCOPED_TRACE(jour);
            horloge::fixer(QDateTime(QDate(2026, 3, jour), QTime(8, 0)));
            const Demarrage r = demarrer({CONTINUER});
            EXPECT_EQ(r.code, 42);
            ASSERT_EQ(r.boites.size(), 1U);
            EXPECT_EQ(r.avant_la_fenetre, 1U);
            EXPECT_EQ(r.boites[0].titre, QString::fromUtf8(titre));
            EXPECT_EQ(r.boites[0].icone, QMessageBox::Warning);
            EXPECT_TRUE(r.boites[0].texte.startsWith(debut)) << r.boites[0].texte.toStdString();
            // Nothing sealed over the evidence.
            EXPECT_FALSE(verdict().intact);
            if (chaque_jour) chaque_jour();
        }
        EXPECT_EQ(demarrer({GARDER}).boites.size(), 1U);
        EXPECT_NE(test::lire_fichier(fichier_journal()).find("\tsceau_refait\t" + choix), std::string::npos);
        for (int i = 0; i < 2; ++i) {
            const Demarrage r = demarrer();
            EXPECT_EQ(r.code, 42);
            EXPECT_TRUE(r.boites.empty()) << r.boites.front().texte.toStdString();
        }
        const coffre::VerdictJournal v = verdict();
        EXPECT_TRUE(v.intact) << coffre::constat(v);
    }

    // The vault file's text with one character of its seal's member
    // `membre` changed, as an editor would.
    void alterer_sceau(const std::string& membre) const {
        std::string texte = test::lire_fichier(fichier_coffre());
        const std::size_t ancre = texte.find("\"ancre_journal\"");
        ASSERT_NE(ancre, std::string::npos);
        const std::size_t cle = texte.find("\"" + membre + "\": ", ancre);
        ASSERT_NE(cle, std::string::npos);
        std::size_t i = cle + membre.size() + 4;
        if (texte[i] == '"') ++i;
        texte[i] = texte[i] == '1' ? '2' : '1';
        test::ecrire_fichier(fichier_coffre(), texte);
    }
};

// ------------------------------------------------------------ a base put back

// The base copied aside, a start, the copy put back: that start and every
// later one say so before the main window, whatever else the attacker
// edited to hide it (the journal gone, the vault file's seal removed or
// edited), until the user says these data are theirs; from then on the
// start is silent again, the journal keeps the choice and its check holds.
TEST_F(SequenceCoffre, BaseRemiseEnArriereDiteAChaqueDemarrage) {
    struct Cas {
        const char* nom;
        std::function<void()> cacher;
        const char* titre;
        QString debut;
    };
    const QString remise = QStringLiteral(
        "Données remises en arrière : le fichier de données (donnees.db) est une copie de leur état du 2026-03-14 à "
        "10 h 00, alors que Zelo les avait laissées dans leur état du 2026-03-15 à 09 h 00.");
    const QString sceau = QStringLiteral("Le sceau du journal dans le fichier du coffre est absent ou altéré");
    const std::vector<Cas> cas{
        {"la copie seule", [] {}, TITRE_REMISE, remise},
        {"le journal supprimé", [this] { fs::remove(fichier_journal()); }, TITRE_REMISE,
         QStringLiteral("Données remises en arrière : le fichier de données (donnees.db) est une copie d'un état plus "
                        "ancien, alors que Zelo les avait laissées dans leur état du 2026-03-15 à 09 h 00.")},
        {"le sceau retiré du coffre", [this] {
             Json v = json_lire(test::lire_fichier(fichier_coffre()));
             v.erase("ancre_journal");
             test::ecrire_fichier(fichier_coffre(), json_texte(v, FormeJson{1, true}));
         }, TITRE_SCEAU, sceau},
        {"le sceau du coffre retouché", [this] { alterer_sceau("sceau"); }, TITRE_SCEAU, sceau},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(dossier());
        horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        compagnie_ouverte();
        const std::string copie = octets();
        horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
        ASSERT_EQ(demarrer().code, 42);
        test::ecrire_fichier(bd(), copie);
        k.cacher();
        dit_jusqu_a_confirmation(k.titre, k.debut, "");
    }
}

// ------------------------------------------------------------ a vault file put back

// The vault file copied aside, a start, the copy put back: alone, with the
// base, or from before a password change made in the main window (the old
// password then opens, the new one is refused). That start and every later
// one say so before the main window, until the user says these data are
// theirs; from then on the start is silent, and the check holds.
TEST_F(SequenceCoffre, CoffreRemisEnArriereDitAChaqueDemarrage) {
    constexpr char NOUVEAU[] = "Érable-rouge-2027!";
    struct Cas {
        const char* nom;
        bool avec_la_base;
        bool mot_de_passe_change;
        QString texte;
    };
    const QString fin = QStringLiteral(
        " Si vous n'avez pas remis vous-même ce fichier en place, quelqu'un a remplacé le fichier du coffre.");
    const QString seul = QStringLiteral(
        "Fichier du coffre remis en arrière : le fichier du coffre (coffre.json) est une copie de son état du 2026-03-14 "
        "à 10 h 00, alors que Zelo l'avait laissé dans son état du 2026-03-15 à 09 h 00.");
    const std::vector<Cas> cas{
        {"le coffre seul", false, false, seul + fin},
        {"le coffre et la base", true, false,
         QStringLiteral("Fichier du coffre remis en arrière : le fichier du coffre (coffre.json) et le fichier de "
                        "données (donnees.db) sont des copies de leur état du 2026-03-14 à 10 h 00, alors que Zelo les "
                        "avait laissés dans leur état du 2026-03-15 à 09 h 00.") +
             fin},
        {"le coffre d'avant un changement de mot de passe", false, true,
         seul +
             QStringLiteral(" Le mot de passe changé le 2026-03-15 à 09 h 00 n'y est plus : c'est l'ancien mot de passe "
                            "qui ouvre vos données, et le nouveau est refusé.") +
             fin},
    };
    const auto changer = [&](test::DemandesScriptees& d) {
        d.saisir(QString::fromUtf8(MDP)).saisir(QString::fromUtf8(NOUVEAU)).saisir(QString::fromUtf8(NOUVEAU));
        // Then quit without the backup offered at closing.
        d.cliquer(QMessageBox::Ok).cliquer(QMessageBox::No);
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(dossier());
        horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        compagnie_ouverte();
        const std::string coffre_copie = test::lire_fichier(fichier_coffre());
        const std::string base_copie = octets();
        horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
        if (k.mot_de_passe_change) {
            const Demarrage r = demarrer({}, [](app::FenetrePrincipale& f) { f._coffre_changer_mdp(); }, changer);
            ASSERT_EQ(r.code, 42);
            ASSERT_EQ(r.boites.size(), 2U);
            EXPECT_EQ(r.boites[0].texte, "Mot de passe changé ✅ — la feuille de secours, elle, reste la même.");
            ASSERT_FALSE(coffre::deverrouiller(std::string(MDP)));
        } else {
            ASSERT_EQ(demarrer().code, 42);
        }
        test::ecrire_fichier(fichier_coffre(), coffre_copie);
        if (k.avec_la_base) test::ecrire_fichier(bd(), base_copie);
        if (k.mot_de_passe_change) {
            // The new password refused says what the journal knows, before the old one opens.
            QString refus;
            test::DemandesScriptees d;
            d.executer_avec([&](QDialog& dlg) {
                auto& u = dynamic_cast<DialogueDeverrouillage&>(dlg);
                u.mdp->setText(QString::fromUtf8(NOUVEAU));
                u.b_ouvrir->click();
                refus = u.lbl_etat->text();
                u.mdp->setText(QString::fromUtf8(MDP));
                u.b_ouvrir->click();
                return u.result();
            });
            d.cliquer(QString::fromUtf8(CONTINUER));
            EXPECT_EQ(lancer(), 42);
            bd::CLE_SESSION.effacer();
            EXPECT_TRUE(refus.endsWith(QStringLiteral(
                "\nLe journal note un changement de mot de passe le 2026-03-15 à 09 h 00 que le fichier du coffre ne "
                "connaît pas : ce fichier a peut-être été remis en arrière. Essayez votre ancien mot de passe, ou votre "
                "clé de secours.")))
                << refus.toStdString();
        }
        dit_jusqu_a_confirmation(TITRE_COFFRE, k.texte + QStringLiteral("\n\n"), "fichier du coffre remis en arrière\t",
                                 [&] {
                                     // The password chosen since stays refused; the old one opened.
                                     if (k.mot_de_passe_change) {
                                         EXPECT_FALSE(coffre::deverrouiller(std::string(NOUVEAU)));
                                     }
                                 });
    }
}

// The vault file and the base put back together after one or two starts
// that ended without a closing (the program killed, the computer switched
// off): each of those starts wrote its seal down as soon as it sealed, so
// the next starts say so until the user confirms, as for a copy put back
// after a closing.
TEST_F(SequenceCoffre, CoffreEtBaseRemisApresDesDemarragesSansFermeture) {
    for (const int demarrages : {1, 2}) {
        SCOPED_TRACE(demarrages);
        fs::remove_all(dossier());
        horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        compagnie_ouverte();
        const std::string coffre_copie = test::lire_fichier(fichier_coffre());
        const std::string base_copie = octets();
        for (int i = 0; i < demarrages; ++i) {
            horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9 + i, 0)));
            test::DemandesScriptees d;
            d.executer_avec(deverrouiller({{MDP, ""}}));
            // The main window never closed: no closing sealed anything.
            ASSERT_EQ(lancer(), 42);
            bd::CLE_SESSION.effacer();
        }
        EXPECT_EQ(test::lire_fichier(fichier_journal()).find("\tfermeture\t", test::lire_fichier(fichier_journal()).find(
                      "2026-03-15")),
                  std::string::npos);
        test::ecrire_fichier(fichier_coffre(), coffre_copie);
        test::ecrire_fichier(bd(), base_copie);
        const QString texte =
            QStringLiteral("Fichier du coffre remis en arrière : le fichier du coffre (coffre.json) et le fichier de "
                           "données (donnees.db) sont des copies de leur état du 2026-03-14 à 10 h 00, alors que Zelo "
                           "les avait laissés dans leur état du 2026-03-15 à %1 h 00.")
                .arg(8 + demarrages, 2, 10, QLatin1Char('0'));
        dit_jusqu_a_confirmation(TITRE_COFFRE, texte, "fichier du coffre remis en arrière\t");
    }
}

// The program's own ways of putting another base in place never raise it:
// an older backup restored over a base that was lost (the vault still
// there), and a backup restored on a new computer. The starts after each
// are silent.
TEST_F(SequenceCoffre, RestaurationVoulueJamaisSignalee) {
    for (const bool ordinateur_neuf : {false, true}) {
        SCOPED_TRACE(ordinateur_neuf ? "ordinateur neuf" : "base perdue");
        fs::remove_all(dossier());
        fs::remove_all(chemin("usb"));
        compagnie_ouverte();
        fs::path copie;
        {
            const std::string maitre = *coffre::deverrouiller(std::string(MDP));
            bd::CLE_SESSION.definir(maitre);
            bd::Connexion c = bd::connexion_chiffree(bd(), maitre);
            copie = sauvegarde::sauvegarder_tout(c, chemin("usb")).donnees;
            bd::CLE_SESSION.effacer();
        }
        // The base goes on after the backup.
        horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
        ASSERT_EQ(demarrer().code, 42);
        ASSERT_EQ(demarrer().code, 42);
        if (ordinateur_neuf) fs::remove_all(dossier());
        else fs::remove(bd());

        const QString libelle = QString::fromStdString(copie.parent_path().parent_path().filename().string()) +
                                QStringLiteral(" — sauvegarde du ") +
                                QString::fromStdString(horloge::moment_lisible(copie.stem().string().substr(8)));
        test::DemandesScriptees d;
        if (!ordinateur_neuf) d.executer_avec(deverrouiller({{MDP, ""}}));
        d.executer_avec(cliquer("b_restaurer")).choisir(QString::fromStdString(chemin("usb").string())).selectionner(libelle);
        if (ordinateur_neuf) d.executer_avec(deverrouiller({{MDP, ""}}));
        d.cliquer(QMessageBox::Ok);
        EXPECT_EQ(lancer(), 42);
        ASSERT_EQ(d.boites().size(), 1U);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Restauré ✅"));
        bd::CLE_SESSION.effacer();

        for (int i = 0; i < 2; ++i) {
            const Demarrage r = demarrer();
            EXPECT_EQ(r.code, 42);
            EXPECT_TRUE(r.boites.empty()) << r.boites.front().texte.toStdString();
        }
        EXPECT_TRUE(verdict().intact) << coffre::constat(verdict());
    }
}

// ------------------------------------------------------------ the company named before the key

// The unlock box names the company it opens before any key can read the
// base: a vault of an earlier version names none and learns the name at
// that opening; a name changed in the settings is the one the next start
// says; a name edited by hand into the vault file is shown as text, or not
// at all when it holds what no name kept by the program could. A
// consultation never writes the vault file.
TEST_F(SequenceCoffre, DeverrouillageNommeLEntreprise) {
    struct Vu {
        QString titre;
        QString ligne;  // empty when the line is hidden
    };
    // One start unlocked by the password, what the unlock box said; `script`
    // answers what comes after it, `dans_la_fenetre` runs before closing.
    const auto demarrer_vu = [&](const std::function<void(test::DemandesScriptees&)>& script = {},
                                 const std::function<void(app::FenetrePrincipale&)>& dans_la_fenetre = {}) {
        Vu vu_boite;
        test::DemandesScriptees d;
        d.executer_avec([&](QDialog& dlg) {
            auto& u = dynamic_cast<DialogueDeverrouillage&>(dlg);
            vu_boite.titre = u.windowTitle();
            if (!u.lbl_entreprise->isHidden()) vu_boite.ligne = u.lbl_entreprise->text();
            return deverrouiller({{MDP, ""}})(dlg);
        });
        if (script) script(d);
        EXPECT_EQ(lancer([&](app::FenetrePrincipale& f) {
                      if (dans_la_fenetre) dans_la_fenetre(f);
                      f.close();
                      return 42;
                  }),
                  42);
        bd::CLE_SESSION.effacer();
        return vu_boite;
    };
    const auto membre_ecrit = [&](const std::optional<Json>& valeur) {
        Json v = json_lire(test::lire_fichier(fichier_coffre()));
        if (valeur) v["entreprise"] = *valeur;
        else v.erase("entreprise");
        test::ecrire_fichier(fichier_coffre(), json_texte(v, FormeJson{1, true}));
    };
    const QString sans_nom = QStringLiteral("Zelo — coffre verrouillé");

    preparer_normale();
    chiffrer();
    // Turning the vault on names the company at once.
    EXPECT_EQ(coffre::entreprise_du_coffre(), std::optional<std::string>("Bouleau"));

    // A vault file of an earlier version: no name, then the opening writes it.
    membre_ecrit(std::nullopt);
    Vu v = demarrer_vu();
    EXPECT_EQ(v.titre, sans_nom);
    EXPECT_TRUE(v.ligne.isEmpty());
    // The trade name changed in the settings, as the user does; the backup
    // offered at closing declined.
    v = demarrer_vu(
        [](test::DemandesScriptees& d) {
            d.executer_avec([](QDialog& parametres) {
                 test::trouver<QLineEdit>(parametres, QStringLiteral("nom_commercial"))
                     ->setText(QStringLiteral("Bouleau & fils"));
                 test::trouver<QPushButton>(parametres, QStringLiteral("b_sauver_entreprise"))->click();
                 test::trouver<QPushButton>(parametres, QStringLiteral("b_fermer"))->click();
                 return parametres.result();
             }).cliquer(QMessageBox::No);
        },
        [](app::FenetrePrincipale& f) { f._parametres(); });
    EXPECT_EQ(v.titre, QStringLiteral("Zelo — Bouleau — coffre verrouillé"));
    EXPECT_EQ(v.ligne, QStringLiteral("Entreprise : Bouleau"));
    v = demarrer_vu();
    EXPECT_EQ(v.titre, QStringLiteral("Zelo — Bouleau & fils — coffre verrouillé"));
    EXPECT_EQ(v.ligne, QStringLiteral("Entreprise : Bouleau & fils"));
    EXPECT_TRUE(verdict().intact) << coffre::constat(verdict());

    // Names edited by hand: markup stays text; what the program never keeps
    // (a direction control, a line break, a non-text, an endless name)
    // names nothing.
    struct Cas {
        const char* nom;
        Json valeur;
        QString ligne;
    };
    const std::vector<Cas> cas{
        {"balises", "<b>Autre</b> & cie", QStringLiteral("Entreprise : <b>Autre</b> & cie")},
        {"contrôle de direction", "Bouleau \u202Eenif", {}},
        {"saut de ligne", "Bouleau\nAutre", {}},
        {"espace sans largeur", "Bou\u200Bleau", {}},
        {"nombre", 42, {}},
        {"vide", "", {}},
        {"trop long", std::string(201, 'x'), {}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        membre_ecrit(k.valeur);
        DialogueDeverrouillage boite;
        EXPECT_EQ(boite.lbl_entreprise->isHidden() ? QString() : boite.lbl_entreprise->text(), k.ligne);
        EXPECT_EQ(boite.lbl_entreprise->textFormat(), Qt::PlainText);
        if (k.ligne.isEmpty()) {
            EXPECT_EQ(boite.windowTitle(), sans_nom);
        }
    }

    // A consultation reads the vault file and never writes it, name included.
    membre_ecrit(std::nullopt);
    verrou_d_autrui(14);
    const std::string coffre_avant = test::lire_fichier(fichier_coffre());
    v = demarrer_vu([](test::DemandesScriptees& d) { d.cliquer(QStringLiteral("👁 Ouvrir en consultation")); });
    EXPECT_TRUE(v.ligne.isEmpty());
    EXPECT_EQ(test::lire_fichier(fichier_coffre()), coffre_avant);
}

// ------------------------------------------------------------ a seal edited by hand

// The journal's seal in the vault file edited byte by byte, the vault
// itself intact: its key still opens the company, so a company opened by the
// recovery key takes a new password, and a first sheet never confirmed is
// shown again to confirm. The start says the vault file was edited.
TEST_F(SequenceCoffre, SceauRetoucheLaisseLaCleServir) {
    constexpr char NOUVEAU[] = "Érable-rouge-2027!";
    for (const char* membre : {"sceau", "lignes", "empreinte"}) {
        for (const bool premiere_feuille : {false, true}) {
            SCOPED_TRACE(std::string(membre) + (premiere_feuille ? ", première feuille" : ", clé de secours"));
            fs::remove_all(dossier());
            preparer_normale();
            const std::string secours = chiffrer(!premiere_feuille);
            alterer_sceau(membre);
            std::string montree;
            test::DemandesScriptees d;
            if (premiere_feuille) {
                d.executer_avec(deverrouiller({{MDP, ""}})).cliquer(QMessageBox::Ok).executer_avec(confirmer_feuille(montree));
            } else {
                d.executer_avec(deverrouiller({{"", QString::fromStdString(secours)}}))
                    .cliquer(QMessageBox::Yes)
                    .saisir(QString::fromUtf8(NOUVEAU))
                    .saisir(QString::fromUtf8(NOUVEAU))
                    .cliquer(QMessageBox::Ok);
            }
            d.cliquer(QString::fromUtf8(CONTINUER));
            EXPECT_EQ(lancer(), 42);
            ASSERT_TRUE(vu.cle);
            const std::vector<app::Boite> boites = d.boites();
            ASSERT_EQ(boites.size(), premiere_feuille ? 2U : 3U);
            if (premiere_feuille) {
                EXPECT_TRUE(boites[0].texte.startsWith("Votre feuille de secours n'a jamais été confirmée"));
                EXPECT_EQ(d.posees()[2].titre, "Votre feuille de secours — à imprimer maintenant");
                EXPECT_EQ(coffre::deverrouiller(std::nullopt, montree), vu.cle);
                EXPECT_EQ(coffre::deverrouiller(std::nullopt, secours), std::nullopt);
            } else {
                EXPECT_EQ(boites[1].texte, "Mot de passe changé ✅ — la feuille de secours, elle, reste la même.");
                EXPECT_EQ(coffre::deverrouiller(std::string(NOUVEAU)), vu.cle);
                EXPECT_EQ(coffre::deverrouiller(std::nullopt, secours), vu.cle);
            }
            EXPECT_EQ(boites.back().titre, QString::fromUtf8(TITRE_SCEAU));
            bd::CLE_SESSION.effacer();
        }
    }
}

// ------------------------------------------------------------ backups that cannot come back

// On a new computer, a backup that cannot come back is refused, from the
// welcome dialog, for what is wrong with it: a copy cut short whose vault
// lies beside it or in its Configuration folder is damaged (its vault opens
// its first page, or it ends within a page and no secret is asked), so is a
// plain copy cut short, and a text named like a backup is no database at all
// (no secret is asked for it). Nothing is written.
TEST_F(SequenceCoffre, SauvegardeIrrecuperableRefuseePourSaVraieRaison) {
    const QString abimee = QStringLiteral(
        "Cette sauvegarde est abîmée (fichier coupé ou endommagé) : son contenu ne se lit plus en entier. Elle n'est pas "
        "restaurée, et rien n'a été touché : prenez une sauvegarde plus ancienne.");
    const QString pas_une_base = QStringLiteral(
        "Ce fichier n'est pas une sauvegarde de Zelo : il ne contient aucune base de données, ni en clair ni chiffrée. "
        "Il n'est pas restauré, et rien n'a été touché.");
    preparer_normale();
    const std::string claire = octets();
    fs::remove_all(dossier());
    const fs::path ailleurs = compagnie_chiffree_ailleurs("Bouleau inc.", "Bouleau");
    const std::string base = test::lire_fichier(ailleurs / "donnees.db");
    ASSERT_GT(base.size(), 3 * 4096U);
    std::string texte;
    while (texte.size() < 8192) texte += "Facture 2026-001, Bouleau inc. : 1 234,56 $ payée le 3 mars.\n";
    texte.resize(8192);
    chemins::detail::reinitialiser();

    struct Cas {
        const char* nom;
        std::string contenu;
        const char* coffre_dans;  // the folder of the copy's vault, beside its Donnees folder
        bool secret_demande;
        QString refus;
    };
    const std::vector<Cas> cas{
        {"coupée de moitié", base.substr(0, base.size() / 2), "Configuration", true, abimee},
        {"coupée d'une page, son coffre à côté", base.substr(0, base.size() - 4096), "Donnees", true, abimee},
        {"coupée au milieu d'une page", base.substr(0, 4096 + 100), "Configuration", false, abimee},
        {"coupée dans sa première page", base.substr(0, 4000), "Configuration", false, abimee},
        {"en clair, coupée de moitié", claire.substr(0, claire.size() / 2), nullptr, false, abimee},
        {"en clair, coupée dans sa première page", claire.substr(0, 300), nullptr, false, abimee},
        {"8 Ko de texte", texte, nullptr, false, pas_une_base},
        {"8 Ko de texte et un coffre", texte, "Configuration", false, pas_une_base},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(chemin("usb"));
        fs::remove_all(dossier());
        const fs::path copie = chemin("usb/Bouleau/Donnees/donnees_2026-03-01_100000.db");
        test::ecrire_fichier(copie, k.contenu);
        if (k.coffre_dans) {
            const fs::path d = chemin("usb/Bouleau") / k.coffre_dans;
            fs::create_directories(d);
            fs::copy_file(ailleurs / coffre::NOM_COFFRE, d / coffre::NOM_COFFRE);
            fs::copy_file(ailleurs / coffre::NOM_JOURNAL, d / coffre::NOM_JOURNAL);
        }
        test::DemandesScriptees d;
        d.executer_avec(cliquer("b_restaurer"))
            .choisir(QString::fromStdString(chemin("usb").string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-03-01 à 10 h 00"));
        if (k.secret_demande) d.executer_avec(deverrouiller({{MDP, ""}}));
        d.cliquer(QMessageBox::Ok);
        // The welcome dialog stays open; the user then leaves it.
        EXPECT_EQ(lancer(), 0);
        ASSERT_EQ(d.boites().size(), 1U);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Restaurer"));
        EXPECT_EQ(d.boite_no(0).texte.toStdString(), k.refus.toStdString());
        EXPECT_FALSE(fs::exists(bd()));
        EXPECT_FALSE(fs::exists(fichier_coffre()));
        EXPECT_FALSE(fs::exists(fichier_journal()));
        EXPECT_EQ(test::lire_fichier(copie), k.contenu);
    }
}

// ------------------------------------------------------------ a data file cut short

// The company's own data file cut short, under the vault or in the clear:
// the start says the file is damaged and where the backups are, ends with
// code 1 and touches nothing, rather than failing on an unexpected error.
TEST_F(SequenceCoffre, DonneesCoupeesDitesAbimees) {
    struct Coupe {
        const char* nom;
        std::function<std::size_t(std::size_t)> taille;
    };
    const std::vector<Coupe> coupes{
        {"de moitié", [](std::size_t n) { return n / 2; }},
        {"d'une page", [](std::size_t n) { return n - 4096; }},
        {"au milieu de la deuxième page", [](std::size_t) { return std::size_t{4096 + 100}; }},
    };
    for (const bool sous_coffre : {true, false}) {
        for (const Coupe& k : coupes) {
            SCOPED_TRACE(std::string(sous_coffre ? "chiffrée, coupée " : "en clair, coupée ") + k.nom);
            fs::remove_all(dossier());
            preparer_normale();
            if (sous_coffre) chiffrer();
            std::string o = octets();
            o.resize(k.taille(o.size()));
            test::ecrire_fichier(bd(), o);
            test::DemandesScriptees d;
            if (sous_coffre) d.executer_avec(deverrouiller({{MDP, ""}}));
            d.cliquer(QStringLiteral("Fermer"));
            EXPECT_EQ(lancer(), 1);
            EXPECT_FALSE(vu.fenetre);
            ASSERT_EQ(d.boites().size(), 1U);
            EXPECT_EQ(d.boite_no(0).icone, QMessageBox::Critical);
            EXPECT_TRUE(d.boite_no(0).texte.startsWith(
                QStringLiteral("Le fichier de données de Zelo est abîmé et ne peut pas être ouvert.")))
                << d.boite_no(0).texte.toStdString();
            EXPECT_EQ(octets(), o);
            EXPECT_FALSE(fs::exists(verrou()));
            bd::CLE_SESSION.effacer();
        }
    }
}

}  // namespace
