// The main window's closing and its backup, the demonstration switch, the
// banners and year-end bands, and the About box's backup report.

#include "support/fenetre_test.h"

#include "app/commun/chemin_affiche.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/principale/a_propos.h"

#include "moteur/demarrage/desinstallation.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/config.h"

#include <QScreen>
#include <QApplication>
#include <QTest>
#include <QTextBrowser>

using namespace moteur;
namespace fs = std::filesystem;
namespace sv = moteur::sauvegarde;

namespace {

class FermetureFenetre : public test::FenetreTest {
protected:
    void TearDown() override {
        // An invalid QVariant removes a dynamic property. Without this the mark set to true by
        // DesinstallationFermeSansRien would stay on qApp and silence the closing backup of later
        // tests in the same process.
        qApp->setProperty("desinstallation", QVariant());
        // The switch tests install lambdas that hold a reference to a local vector. That vector is
        // gone once the test body returns, so an empty lambda takes their place.
        app::FenetrePrincipale::lanceur() = [](const QString&, const QStringList&) {};
        test::FenetreTest::TearDown();
    }
    // Opens the window and writes one row after it, so that closing has
    // something to save.
    void ouvrir_et_changer(const sv::Reglages& r) {
        // The settings go in before the window opens, as in RienDeChangeFermeSansQuestion, where
        // they do not count as a change. Only the row written after opening gives the closing
        // something to save.
        sv::ecrire_reglages(base(), r);
        ouvrir();
        changer_apres_ouverture();
    }
    // The search is recursive, so a copy placed in a subfolder counts too, and only the exact
    // extension .db is kept. A destination that was never created gives an empty list; the
    // iterator would throw on a missing folder.
    std::vector<fs::path> copies(const fs::path& dossier) const {
        std::vector<fs::path> r;
        if (!fs::exists(dossier)) return r;
        for (const auto& e : fs::recursive_directory_iterator(dossier)) {
            if (e.path().extension() == ".db") r.push_back(e.path());
        }
        return r;
    }
    // A vault file: the access journal is written while it exists.
    void coffre_factice() const { test::ecrire_fichier(coffre::chemin_coffre(), "{}"); }
    // Counts the entries by searching for the word right after a tab, restarting one character
    // past each hit: two such lines give 2. The journal is not emptied between the cases of one
    // test, so a loop has to compare counts before and after.
    int fermetures_journalisees() const {
        const std::string j = test::lire_fichier(coffre::chemin_journal());
        int n = 0;
        for (std::size_t p = j.find("\tfermeture"); p != std::string::npos; p = j.find("\tfermeture", p + 1)) ++n;
        return n;
    }
};

}  // namespace

// The mode is automatic here, so the lack of a copy can only come from the lack of a change. The
// closing is still written to the journal, backup or not.
TEST_F(FermetureFenetre, RienDeChangeFermeSansQuestion) {
    sv::ecrire_reglages(base(), {"auto", chemin("S").string(), ""});
    ouvrir();
    coffre_factice();
    test::DemandesScriptees d;
    EXPECT_TRUE(fen->close());
    EXPECT_TRUE(d.posees().empty());
    EXPECT_TRUE(copies(chemin("S")).empty());
    EXPECT_EQ(fermetures_journalisees(), 1);
    // The geometry is remembered (empty while maximised).
    EXPECT_EQ(base().valeur("SELECT COUNT(*) FROM config WHERE cle='geometrie_principale'").entier(), 1);
}

// Each row gives a mode, the scripted answer, and whether the window closes and a copy appears. An
// unknown mode behaves like the automatic one, and an empty mode asks like "demander". Cancel and
// Escape both keep the window open and write nothing.
TEST_F(FermetureFenetre, ModesDeSauvegarde) {
    const struct {
        const char* mode;
        const char* reponse;  // the answer to the question; nullptr when none is asked
        bool ferme;
        bool copie;
    } cas[] = {
        {"jamais", nullptr, true, false},
        {"auto", nullptr, true, true},
        {"n'importe", nullptr, true, true},
        {"demander", "oui", true, true},
        {"demander", "non", true, false},
        {"demander", "annuler", false, false},
        {"demander", "echap", false, false},
        {"", "oui", true, true},
    };
    int n = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.mode) + " " + (k.reponse ? k.reponse : "-"));
        // After a cancelled close the previous window is still open with its change pending, so it
        // is dropped before the next settings are written.
        fen.reset();
        // A folder per case, S1 to S8, keeps a copy made by one row from being counted for the
        // next.
        const fs::path dossier = chemin("S" + std::to_string(++n));
        ouvrir_et_changer({k.mode, dossier.string(), ""});
        coffre_factice();
        // Earlier rows have already left lines in the journal, so the check below is on the
        // difference: one more line for a real closing, none for a refused one.
        const int journal_avant = fermetures_journalisees();
        test::DemandesScriptees d;
        // With no expected question nothing is queued, and the last branch checks that no box was
        // raised.
        if (k.reponse) {
            const std::string r = k.reponse;
            if (r == "oui") d.cliquer(QMessageBox::Yes);
            if (r == "non") d.cliquer(QMessageBox::No);
            if (r == "annuler") d.cliquer(QMessageBox::Cancel);
            if (r == "echap") d.echapper();
        }
        EXPECT_EQ(fen->close(), k.ferme);
        EXPECT_EQ(!copies(dossier).empty(), k.copie);
        EXPECT_EQ(fermetures_journalisees() - journal_avant, k.ferme ? 1 : 0);
        if (k.reponse) {
            ASSERT_FALSE(d.boites().empty());
            EXPECT_EQ(d.boite_no(0).texte,
                      QStringLiteral("Sauvegarder vos données avant de quitter?\n(%1)").arg(app::chemin_affiche(dossier)));
        } else {
            EXPECT_TRUE(d.boites().empty());
        }
    }
}

// No settings are written at all: the closing then asks, and names the default destination. The
// answer No keeps the test from copying into that folder.
TEST_F(FermetureFenetre, SansReglageLaQuestionNommeLeDossierParDefaut) {
    ouvrir();
    changer_apres_ouverture();
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::No);
    EXPECT_TRUE(fen->close());
    EXPECT_TRUE(d.boite_no(0).texte.endsWith(
        QStringLiteral("(%1)").arg(app::chemin_affiche(chemins::destination_sauvegarde_defaut()))));
}

// The question names each place the backup will write to; a removable
// medium that is away is said to wait for the next copy.
TEST_F(FermetureFenetre, LaQuestionNommeChaqueEndroitEcrit) {
    const fs::path absente = "/media/zelo-essai-absente/CLE/Sauvegardes";
    // The second row needs a path taken for a removable medium that is away. If this machine had
    // such a mount, the row would test something else, so the test stops here.
    ASSERT_TRUE(plateforme::support_amovible_absent(absente));
    const struct {
        fs::path second;
        const char* modele;
        bool copie_au_second;
    } cas[] = {
        {chemin("S2"), "Sauvegarder vos données avant de quitter?\n(1er endroit : %1\n2e endroit : %2)", true},
        {absente,
         "Sauvegarder vos données avant de quitter?\n(1er endroit : %1)\n\nLe 2e endroit (%2) n'est pas branché : il "
         "recevra la prochaine copie.",
         false},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.second.string());
        fen.reset();
        // The first folder takes its name from the second, S1-S2 then S1-Sauvegardes, so the two
        // rows never share copies.
        const fs::path premier = chemin("S1-" + k.second.filename().string());
        ouvrir_et_changer({"demander", premier.string(), k.second.string()});
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Yes);
        if (!k.copie_au_second) d.cliquer(QMessageBox::Ok);  // then told it was not reachable
        EXPECT_TRUE(fen->close());
        // The two-argument arg() replaces %1 and %2 in one pass, so a percent sign followed by a
        // digit inside the first path would not be replaced by the second.
        EXPECT_EQ(d.boite_no(0).texte,
                  QString::fromUtf8(k.modele).arg(app::chemin_affiche(premier), app::chemin_affiche(k.second)));
        EXPECT_FALSE(copies(premier).empty());
        // For the absent medium the folder does not exist, and copies() answers with an empty
        // list.
        EXPECT_EQ(!copies(k.second).empty(), k.copie_au_second);
    }
}

// The destination lies beneath a regular file, so its folder cannot be created whatever the rights
// of the account running the test. The failure is told in one box and does not hold the window
// open.
TEST_F(FermetureFenetre, UneSauvegardeQuiEchoueFermeQuandMeme) {
    test::ecrire_fichier(chemin("un_fichier"), "x");
    ouvrir_et_changer({"auto", chemin("un_fichier/S").string(), ""});
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    EXPECT_TRUE(fen->close());
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Sauvegarde"));
    // Only the two ends of the message are compared; the reason between the brackets is left free.
    EXPECT_TRUE(d.boite_no(0).texte.startsWith(QStringLiteral("La sauvegarde a échoué (")));
    EXPECT_TRUE(d.boite_no(0).texte.endsWith(QStringLiteral(") — fermeture quand même. Vérifiez le dossier dans Paramètres.")));
}

// The second place cannot be reached, for the same cause as in the previous test, yet the first
// copy is made. The tone is therefore information, and the stored outcome for that place is
// "absente" rather than "echouee".
TEST_F(FermetureFenetre, DeuxiemeEndroitAbsentLeDitDiscretement) {
    test::ecrire_fichier(chemin("un_fichier"), "x");
    ouvrir_et_changer({"auto", chemin("S").string(), chemin("un_fichier/cle").string()});
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    EXPECT_TRUE(fen->close());
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).icone, QMessageBox::Information);
    EXPECT_FALSE(copies(chemin("S")).empty());
    EXPECT_EQ(sv::dernier_resultat(base(), sv::Endroit::second)->issue, sv::Issue::absente);
}

// Automatic mode and a pending change would normally produce a copy, as in ModesDeSauvegarde. The
// mark on qApp is the only difference, and it suppresses both the copy and the questions.
TEST_F(FermetureFenetre, DesinstallationFermeSansRien) {
    ouvrir_et_changer({"auto", chemin("S").string(), ""});
    qApp->setProperty("desinstallation", true);
    test::DemandesScriptees d;
    EXPECT_TRUE(fen->close());
    EXPECT_TRUE(d.posees().empty());
    EXPECT_TRUE(copies(chemin("S")).empty());
}

TEST_F(FermetureFenetre, UnEffacementQuiNeDemarrePasGardeLaSauvegardeDeFermeture) {
    ouvrir_et_changer({"auto", chemin("S").string(), ""});
    std::vector<std::string> arguments;
    // Replaces the start of the erasing process: it keeps the arguments, which hold the script's
    // path, and returns false as if the process could not start.
    moteur::desinstallation::detail::lanceur = [&](const std::string&, const std::vector<std::string>& a) {
        arguments = a;
        return false;
    };
    {
        app::parametres::DialogueParametres parametres(fen->source(), fen.get());
        parametres.construire_pages();
        test::DemandesScriptees d;
        // The answers follow the order of the prompts: the confirmation, the word to type, then
        // two boxes to acknowledge, the last being the one that reports the failed start.
        d.cliquer(QMessageBox::Yes).saisir(QStringLiteral("SUPPRIMER")).cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
        parametres._desinstaller();
        ASSERT_EQ(arguments.size(), 1u);
        EXPECT_EQ(d.boites().back().titre, QStringLiteral("Désinstallation"));
        EXPECT_EQ(d.boites().back().texte,
                  QStringLiteral("L'effacement n'a pas pu démarrer : rien n'a été effacé. Le logiciel reste ouvert."));
    }
    // No mark, no script left behind, nothing erased.
    EXPECT_FALSE(qApp->property("desinstallation").toBool());
    // The script sat in a folder of its own, and both must be gone after the failed start.
    EXPECT_FALSE(fs::exists(arguments[0]));
    EXPECT_FALSE(fs::exists(fs::path(arguments[0]).parent_path()));
    EXPECT_TRUE(fs::exists(moteur::chemins::chemin_bd()));
    // The next closing makes its backup as before.
    test::DemandesScriptees d;
    EXPECT_TRUE(fen->close());
    // Exactly one copy shows that the mark was really withdrawn: had it stayed, the closing would
    // have skipped the backup as in DesinstallationFermeSansRien.
    EXPECT_EQ(copies(chemin("S")).size(), 1u);
}

TEST_F(FermetureFenetre, UneConnexionRemplaceeCompteCommeUnChangement) {
    sv::ecrire_reglages(base(), {"demander", chemin("S").string(), ""});
    ouvrir();
    EXPECT_TRUE(fen->_rien_a_sauvegarder());
    source->remplacer(bd::connexion(chemins::chemin_bd()));
    // Asked twice on purpose. The check must not take the new connection as its reference the
    // first time it sees it, or the second call would answer that nothing changed.
    EXPECT_FALSE(fen->_rien_a_sauvegarder());
    EXPECT_FALSE(fen->_rien_a_sauvegarder());
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Yes);
    EXPECT_TRUE(fen->close());
    EXPECT_FALSE(copies(chemin("S")).empty());
}

// ---------------------------------------------------------------- demonstration switch

TEST_F(FermetureFenetre, ArgumentsDeRelance) {
    // An empty optional leaves the demonstration, a kind enters it. The old switch is removed with
    // its value and the new one goes at the end, so "--demo vierge" with "complete" gives "--demo
    // complete". In "--demo --donnees D" the next word is an option, not a value, and survives. A
    // null string adds nothing.
    const struct {
        QStringList arguments;
        std::optional<QString> sorte;
        QStringList attendu;
    } cas[] = {
        {{"--donnees", "D"}, QStringLiteral("complete"), {"--donnees", "D", "--demo", "complete"}},
        {{"--donnees", "D", "--demo", "complete"}, std::nullopt, {"--donnees", "D"}},
        {{"--demo", "vierge"}, QStringLiteral("complete"), {"--demo", "complete"}},
        {{"--demo"}, std::nullopt, {}},
        {{"--demo", "--donnees", "D"}, std::nullopt, {"--donnees", "D"}},
        {{"--autre", "x"}, QString(), {"--autre", "x"}},
    };
    for (const auto& k : cas) {
        EXPECT_EQ(app::FenetrePrincipale::_args_relance(k.sorte, k.arguments), k.attendu) << k.arguments.join(' ').toStdString();
    }
}

TEST_F(FermetureFenetre, BasculerVersLaDemo) {
    std::vector<QStringList> lances;
    // Records the argument lists instead of starting a second process.
    app::FenetrePrincipale::lanceur() = [&](const QString&, const QStringList& a) { lances.push_back(a); };
    ouvrir_et_changer({"demander", chemin("S").string(), ""});
    {
        // Cancel the confirmation: nothing at all.
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Cancel);
        fen->_basculer_demo(QStringLiteral("complete"));
        EXPECT_EQ(d.boites().size(), 1u);
    }
    {
        // Ok, then cancel the backup question: no second instance.
        test::DemandesScriptees d;
        // The switch asks two questions in turn, its own confirmation and then the closing's
        // backup question. Cancelling the second keeps the window open, which is why the same
        // window can be used again below.
        d.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Cancel);
        fen->_basculer_demo(QStringLiteral("vierge"));
        EXPECT_EQ(d.boite_no(1).titre, QStringLiteral("Sauvegarde"));
    }
    EXPECT_TRUE(lances.empty());
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok).cliquer(QMessageBox::No);
    fen->_basculer_demo(QStringLiteral("vierge"));
    ASSERT_EQ(lances.size(), 1u);
    // Only the tail is compared, since the switch is appended after whatever arguments were kept.
    EXPECT_EQ(lances.front().mid(lances.front().size() - 2), (QStringList{"--demo", "vierge"}));
}

TEST_F(FermetureFenetre, RecommencerLaDemo) {
    std::vector<QStringList> lances;
    app::FenetrePrincipale::lanceur() = [&](const QString&, const QStringList& a) { lances.push_back(a); };
    ouvrir();
    {
        test::DemandesScriptees d;
        fen->_reinitialiser_demo();  // outside the demonstration: nothing, not even a question
        EXPECT_TRUE(d.posees().empty());
    }
    // The window goes before the source it works on, and the demonstration mode is switched on
    // while neither exists, so that the next opening uses the demonstration's data.
    fen.reset();
    source.reset();
    chemins::activer_mode_demo("vierge");
    ouvrir();
    const fs::path dossier = chemins::dossier_donnees();
    // Proves the file exists before the refusals below, which are judged by its still being there.
    ASSERT_TRUE(fs::exists(dossier / "donnees.db"));
    {
        // Another window took the demonstration while the question was
        // open: nothing is wiped, and the refusal is said.
        int verifications = 0;
        // The guard lets the first check through and throws on the second, so the refusal falls
        // after the question was answered and before anything is wiped.
        source->garder([&](bd::Connexion&) {
            if (++verifications > 1) throw ErreurValidation("Rien n'a été enregistré : une autre fenêtre l'a prise.");
        });
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
        fen->_reinitialiser_demo();
        ASSERT_EQ(d.boites().size(), 2u);
        EXPECT_EQ(d.boite_no(1).texte, QStringLiteral("Rien n'a été enregistré : une autre fenêtre l'a prise."));
        EXPECT_TRUE(fs::exists(dossier / "donnees.db"));
        EXPECT_TRUE(lances.empty());
        // The guard above refers to a local counter, so it is replaced before that counter goes
        // out of scope.
        source->garder([](bd::Connexion&) {});
    }
    {
        // A consultation of it wipes nothing, and asks nothing first.
        const std::string motif = "Consultation seulement : une autre fenêtre a cette compagnie ouverte.";
        bd::Connexion& conn = source->courante();
        conn.passer_en_consultation(motif);
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        fen->_reinitialiser_demo();
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).texte.toStdString(), motif);
        EXPECT_TRUE(fs::exists(dossier / "donnees.db"));
        EXPECT_TRUE(lances.empty());
    }
    // Drops the connection turned to consultation; the reopened one may write, which the real
    // restart below needs.
    fen.reset();
    source.reset();
    ouvrir();
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    fen->_reinitialiser_demo();
    // The whole folder goes, and the connection has to be closed by then. The relaunch is counted
    // after the extra close(), so it also shows that closing again launches nothing more.
    EXPECT_FALSE(fs::exists(dossier));
    EXPECT_FALSE(source->courante().est_ouverte());
    // A later close request (the application quitting) finds nothing to do.
    EXPECT_TRUE(fen->close());
    ASSERT_EQ(lances.size(), 1u);
    EXPECT_EQ(lances.front().mid(lances.front().size() - 2), (QStringList{"--demo", "vierge"}));
}

// ---------------------------------------------------------------- About box

TEST_F(FermetureFenetre, BilanDesSauvegardes) {
    ouvrir();
    const std::string cle = chemin("cle").string();
    const QString ok = QStringLiteral("✅ Deux copies, à deux endroits.");
    // The last row has a success noted for another folder than the configured one, and must read
    // as if no copy existed.
    const struct {
        std::optional<sv::ResultatEndroit> second;
        const char* attendu;
    } cas[] = {
        {std::nullopt, "Aucune copie encore au 2e endroit"},
        {sv::ResultatEndroit{sv::Issue::reussie, "2026-06-14_080000", cle, "", {}}, "✅ Deux copies, à deux endroits."},
        {sv::ResultatEndroit{sv::Issue::echouee, "2026-06-14_080000", cle, "disque plein", {}}, "la dernière copie a échoué"},
        {sv::ResultatEndroit{sv::Issue::absente, "2026-06-14_080000", cle, "", {}}, "2e endroit absent"},
        // A success recorded for another folder says nothing of this one.
        {sv::ResultatEndroit{sv::Issue::reussie, "2026-06-14_080000", "/ailleurs", "", {}}, "Aucune copie encore au 2e endroit"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.attendu);
        // Removes the outcome noted by the previous row; the first case needs none at all.
        base().executer("DELETE FROM config WHERE cle=?", {sv::CLE_RESULTAT_SECOND});
        base().commit();
        if (k.second) sv::noter_resultat(base(), sv::Endroit::second, *k.second);
        const QString bilan = fen->_bilan_sauvegarde("2026-06-14_080000", {"auto", "/s", cle});
        EXPECT_TRUE(bilan.contains(QString::fromUtf8(k.attendu)));
        // Every moment as the program writes one, never the files' stamp.
        EXPECT_FALSE(bilan.contains(QStringLiteral("080000"))) << bilan.toStdString();
        // The moment of the second copy is expected only for a failure or an absence noted for
        // this very folder: 2026-06-14_080000 must read 2026-06-14 à 08 h 00.
        if (k.second && k.second->issue != sv::Issue::reussie && k.second->dossier == cle) {
            EXPECT_TRUE(bilan.contains(QStringLiteral("(2026-06-14 à 08 h 00)"))) << bilan.toStdString();
        }
        // Works both ways: the reassuring line must be there for the one full success and nowhere
        // else.
        EXPECT_EQ(bilan.contains(ok), QString::fromUtf8(k.attendu) == ok);
        EXPECT_TRUE(bilan.endsWith(QStringLiteral("À la fermeture : sauvegarde automatique")));
    }
}

TEST_F(FermetureFenetre, AgeDeLaDerniereSauvegarde) {
    ouvrir();
    // The test's today is 2026-06-15. Up to 7 days there is no note, from 8 to 30 a plain one,
    // from 31 a bold one; 16 May gives 30 and 15 May gives 31. A later date gets no note, and a
    // text that is no date is shown as it stands.
    const struct {
        const char* date;
        const char* lu;  // as the program writes a moment
        const char* note;
    } cas[] = {
        {"2026-06-08_120000", "2026-06-08 à 12 h 00", ""},  // 7 days
        {"2026-06-07_120000", "2026-06-07 à 12 h 00", " (il y a 8 jours)"},
        {"2026-05-16_120000", "2026-05-16 à 12 h 00", " (il y a 30 jours)"},
        {"2026-05-15_183933", "2026-05-15 à 18 h 39", " — <b>il y a 31 jours</b>"},
        {"2026-06-20_120000", "2026-06-20 à 12 h 00", ""},
        {"pas-une-date", "pas-une-date", ""},
    };
    for (const auto& k : cas) {
        const QString bilan = fen->_bilan_sauvegarde(k.date, {});
        // The line break belongs to the pattern, so a row with an empty note also proves that
        // nothing follows the moment.
        EXPECT_TRUE(bilan.contains(QStringLiteral("Dernière réussie : %1%2<br>").arg(QString::fromUtf8(k.lu), QString::fromUtf8(k.note))))
            << k.date << "\n" << bilan.toStdString();
    }
    // Folders made of blanks count as not set, and with an empty mode the line about the closing
    // is left out.
    const QString jamais = fen->_bilan_sauvegarde("", {"", "  ", " "});
    EXPECT_EQ(jamais, QStringLiteral("<b>Mes sauvegardes</b><br>⚠ <b>Aucune sauvegarde réussie</b> — jamais.<br>1er endroit : aucun<br>"
                                     "⚠ <b>2e endroit : aucun</b> — vos données n'ont qu'une seule copie, et elle est sur "
                                     "cet ordinateur. ⚙ Paramètres → Sauvegarde.<br>Sauvegarde infonuagique indépendante : "
                                     "<b>non renseignée</b><br>(⚙ Paramètres → Sauvegarde)"));
}

TEST_F(FermetureFenetre, PageAProposDUneCompagnieVide) {
    ouvrir();
    const QString page = fen->_page_a_propos();
    for (const char* attendu :
         {"Entreprise : <b>(à venir)</b><br>",
          "Numérotation : AAAA-### · S-AAAA-### · NC-AAAA-### (fixée au départ — renseignement, pas un réglage)",
          "Régime : petit fournisseur", "Seuil légal : 30000.00\u00a0$ (info au 2026-07-31) · Mon alarme : 26000.00\u00a0$",
          "Sauvegarde : le logiciel demande", "Aucune sauvegarde réussie"}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(attendu))) << attendu;
    }
    // One numbering line, in words: no stored settings written out.
    EXPECT_EQ(page.count(QStringLiteral("Numérotation :")), 1);
    EXPECT_FALSE(page.contains(QStringLiteral("(défaut)")));
    EXPECT_FALSE(page.contains(QStringLiteral("Version d'essai")));
    EXPECT_FALSE(page.contains(QStringLiteral("À la fermeture")));

    // The page is built anew at each call, so the company's name shows without reopening the
    // window.
    base().executer("INSERT INTO emetteur (id, nom_legal, nom_commercial, regime) VALUES (1, 'Acme inc.', 'Acme', 'inscrit')");
    base().commit();
    EXPECT_TRUE(fen->_page_a_propos().contains(QStringLiteral("Entreprise : <b>Acme</b> (nom légal : Acme inc.)")));
    EXPECT_TRUE(fen->_page_a_propos().contains(QStringLiteral("Régime : inscrit TPS/TVQ")));

    test::DemandesScriptees d;
    d.executer_avec([](QDialog& dlg) {
        // Its size at 10 points, within nine tenths of its screen.
        EXPECT_EQ(dlg.size(), QSize(820, 640).boundedTo(dlg.screen()->availableGeometry().size() * 9 / 10));
        return QDialog::Accepted;
    });
    fen->_a_propos();
    // The box is still reachable after its modal run returned, which lets its text be read here.
    ASSERT_TRUE(fen->_fen_apropos());
    EXPECT_TRUE(fen->_fen_apropos()->nav->toPlainText().contains(QStringLiteral("Mes sauvegardes")));
}
