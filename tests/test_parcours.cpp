// Whole journeys as a user lives them: the real windows run in-process from
// an empty data folder, every question answered through the seam, and the
// base and the files checked at each step.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/assistant/assistant.h"
#include "app/coffre/dialogue_deverrouillage.h"
#include "app/demarrage/cluf.h"
#include "app/principale/lancement.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_client.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/table_liste.h"
#include "app/principale/fenetre_principale.h"
#include "app/rapports/dialogue_rapport.h"

#include "support/classeur_lu.h"
#include "support/demandes_scriptees.h"
#include "support/environnement.h"
#include "support/province_choisie.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/demarrage/poste.h"
#include "moteur/documents/factures.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBrowser>

#include <functional>
#include <map>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

using Jouer = std::function<int(QDialog&)>;

// Runs the pdftotext program, "-" sending the text to standard output. If it cannot start, takes
// over a minute or exits with an error, a marker text comes back instead, so the search for the
// expected words fails and prints the reason.
std::string pdftotext(const fs::path& fichier) {
    QProcess p;
    p.start("pdftotext", {QString::fromStdString(fichier.string()), "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "<pdftotext a échoué>";
    return p.readAllStandardOutput().toStdString();
}

// The editor's "Finaliser…", as its button would run it.
int emettre(app::editeur::EditeurFacture& e) {
    // A dialog that was never closed keeps the result 0, the same as Rejected, so a finalising
    // that stops halfway reads as a cancel to the code that opened the editor.
    e._finaliser();
    return e.result();
}

// Fixture for journeys through the whole application. A test queues what the user will do in a
// DemandesScriptees, then calls lancer(), whose function acts on the main window in place of the
// event loop. Dialogs run inside the calls that open them, so each step has to be queued before
// the call that needs it, in the order the dialogs appear.
class Parcours : public test::EnvironnementTest {
protected:
    // The base class goes first because racine() is used right after it. The clock is set to
    // 2026-03-14, which the dashboard's yearly figure depends on, and the unlock dialog's wait is
    // replaced by one that notes the seconds instead of spending them.
    void SetUp() override {
        EnvironnementTest::SetUp();
        horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        fs::create_directories(racine() / "home" / "Bureau");
        attente_ = app::coffre::DialogueDeverrouillage::attente();
        app::coffre::DialogueDeverrouillage::attente() = [this](app::coffre::DialogueDeverrouillage&, int s) {
            attentes.push_back(s);
        };
    }
    // What is reset here belongs to the process, not to the test, and would leak into the next
    // one. The launcher gets an empty function because a test may have installed one that refers
    // to its own local variable, gone by now.
    void TearDown() override {
        app::FenetrePrincipale::lanceur() = [](const QString&, const QStringList&) {};
        app::coffre::DialogueDeverrouillage::attente() = attente_;
        bd::CLE_SESSION.effacer();
        coffre::detail::reinitialiser();
        // In Qt, setting a dynamic property to an invalid QVariant removes it, so the next test
        // finds the application as if it had never been read-only.
        qApp->setProperty("lecture_seule", QVariant());
        qApp->setProperty("_minuteur_verrou", QVariant());
        EnvironnementTest::TearDown();
    }

    fs::path dossier() const { return chemin("societe"); }
    // The method shares its name with the namespace bd. Before "::" the compiler looks only for
    // namespaces and types, so bd::Connexion still means the namespace inside the class, while
    // bd() is this path.
    fs::path bd() const { return dossier() / "donnees.db"; }

    // Starts the application on this test's folder. The value the function returns comes back as
    // the exit code, so a test returns a number of its own and checks it to know that the window
    // opened and the function ran to its end.
    int lancer(const app::Boucle& boucle) {
        const QStringList arguments{QStringLiteral("--donnees"), QString::fromStdString(dossier().string())};
        return app::lancer(arguments, boucle);
    }

    // What the committed base holds, read by a connection of our own.
    bd::Valeur lu(const std::string& sql, const bd::Parametres& p = {}) const {
        // Opened for each query and dropped on return, so each call sees the latest commit and
        // nothing is kept open between the steps of the journey.
        bd::Connexion c = bd::connexion(bd(), true);
        return c.valeur(sql, p);
    }

    // Plays a dialog by clicking one button, found by its object name. The result returned is the
    // one the button's own handling set, not one the script decides.
    static Jouer cliquer(const char* bouton) {
        return [bouton](QDialog& d) {
            test::trouver<QPushButton>(d, QString::fromLatin1(bouton))->click();
            return d.result();
        };
    }
    static Jouer accepter_cluf(const QString& nom) {
        return [nom](QDialog& d) {
            // A dynamic_cast to a reference throws when the dialog is of another type, so a script
            // that has got out of step stops here instead of filling the wrong window. The other
            // steps do the same.
            auto& c = dynamic_cast<app::demarrage::DialogueCLUF&>(d);
            // Done in the order a reader would: text scrolled to its end, box ticked, name typed,
            // then accepted. click() does nothing on a disabled button, so a condition not met
            // would show in the result.
            QScrollBar* barre = c.texte->verticalScrollBar();
            barre->setValue(barre->maximum());
            c.case_->setChecked(true);
            c.nom->setText(nom);
            c.b_accepter->click();
            return c.result();
        };
    }
    // The assistant filled for a company registered for both taxes.
    static Jouer assistant_tps_tvq() {
        return [](QDialog& d) {
            auto& a = dynamic_cast<app::assistant::AssistantConfiguration&>(d);
            a.nom_legal->setText("Bouleau inc.");
            a.nom_commercial->setText("Bouleau");
            a.r_tpstvq->setChecked(true);
            a.no_tps->setText("123456789 RT0001");
            a.no_tvq->setText("1234567890 TQ0001");
            // Both shortcut boxes are unticked, so the journey does not ask for any. The vault
            // fields are not touched: a caller may fill them first and then run this step on the
            // same dialog.
            a.cb_raccourci->setChecked(false);
            a.cb_racc_dossier->setChecked(false);
            a.accept();
            return a.result();
        };
    }
    static Jouer fiche_client(const QString& prenom, const QString& famille) {
        return [=](QDialog& d) {
            auto& f = dynamic_cast<app::fiches::DialogueClient&>(d);
            f.prenom->setText(prenom);
            f.nom_famille->setText(famille);
            f.courriel->setText(QStringLiteral("marie@exemple.ca"));
            // No address: the card asks where the client is.
            test::choisir_province(f);
            // The card is saved directly, without its button, so the step itself has to return
            // Accepted. A refused save is recorded as a failure here, but the journey goes on.
            EXPECT_TRUE(f._sauver());
            return int(QDialog::Accepted);
        };
    }
    static Jouer fiche_article(const QString& code, const QString& libelle, const QString& prix) {
        return [=](QDialog& d) {
            auto& f = dynamic_cast<app::fiches::DialogueArticle&>(d);
            test::trouver<QLineEdit>(f, QStringLiteral("code"))->setText(code);
            test::trouver<QLineEdit>(f, QStringLiteral("libelle"))->setText(libelle);
            test::trouver<QLineEdit>(f, QStringLiteral("prix"))->setText(prix);
            EXPECT_TRUE(f._sauver());
            return int(QDialog::Accepted);
        };
    }
    // Fills the editor with `client_nom` and the lines; then `fin` acts on it.
    struct Ligne {
        QString code, description, qte, prix;
    };
    // An empty text in a line means "leave the cell as it is", which lets a catalogue code bring
    // its own description and price. With no lines at all the editor keeps what it opened with, as
    // for a converted quote.
    static Jouer editeur(const QString& client_nom, std::vector<Ligne> lignes,
                         std::function<int(app::editeur::EditeurFacture&)> fin) {
        return [=](QDialog& d) {
            auto& e = dynamic_cast<app::editeur::EditeurFacture&>(d);
            // The list shows more than the family name, hence the search for a part of the text.
            // findText gives -1 when nothing matches, and setting that index would leave no client
            // chosen, so it is reported first.
            const int index = e.combo_client->findText(client_nom, Qt::MatchContains);
            EXPECT_GE(index, 0) << client_nom.toStdString();
            e.combo_client->setCurrentIndex(index);
            for (int r = 0; r < int(lignes.size()); ++r) {
                const Ligne& l = lignes[r];
                if (!l.code.isEmpty()) {
                    auto* code = qobject_cast<QComboBox*>(e.table->cellWidget(r, 0));
                    code->setEditText(l.code);
                    // Setting the text from code does not emit editingFinished, which Qt sends
                    // only when a user leaves the field or presses Enter. It is emitted by hand so
                    // that the editor looks the code up. This comes before the other cells, so
                    // that typed values are not overwritten by the catalogue's.
                    emit code->lineEdit()->editingFinished();
                }
                if (!l.description.isEmpty()) e.table->item(r, 1)->setText(l.description);
                if (!l.qte.isEmpty()) e.table->item(r, 2)->setText(l.qte);
                if (!l.prix.isEmpty()) e.table->item(r, 3)->setText(l.prix);
            }
            return fin(e);
        };
    }
    static Jouer confirmer() {
        return [](QDialog& d) {
            auto& boite = dynamic_cast<QMessageBox&>(d);
            EXPECT_EQ(boite.windowTitle(), "Finaliser");
            // The box does not always carry a checkbox, so the pointer is tested before it is
            // used; when there is one, it is unticked.
            if (boite.checkBox() != nullptr) boite.checkBox()->setChecked(false);
            return test::cliquer_bouton(boite, QStringLiteral("Finaliser"));
        };
    }
    static Jouer paiement(const QString& montant, const QString& prerempli) {
        return [=](QDialog& d) {
            auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
            // The amount proposed is checked before it is replaced: it must be what is still owed,
            // so a second payment is proposed less than the first.
            EXPECT_EQ(p.montant->text(), prerempli);
            p.montant->setText(montant);
            return int(QDialog::Accepted);
        };
    }
    static Jouer rejeter() {
        return [](QDialog&) { return int(QDialog::Rejected); };
    }
    // Welcome, agreement and assistant of a first start, queued in `d`.
    static void premier_depart(test::DemandesScriptees& d) {
        // The order is that of a first start: the welcome's button, the agreement, then the
        // assistant. Nothing runs yet; the steps wait for lancer().
        d.executer_avec(cliquer("b_nouvelle")).executer_avec(accepter_cluf("Marie Tremblay")).executer_avec(assistant_tps_tvq());
    }
    // A client and one invoice issued through the windows.
    static void client_et_facture(test::DemandesScriptees& d, app::FenetrePrincipale& f) {
        d.executer_avec(fiche_client("Marie", "Gagnon"));
        f.nouveau_client();
        // Three steps for one invoice: the editor issues it, the confirmation opens from inside
        // the editor, and the preview shown afterwards is closed. Two at 500 make 1000.00, plus
        // 50.00 of TPS and 99.75 of TVQ, so 1149.75.
        d.executer_avec(editeur("Gagnon", {{"", "Plans", "2", "500"}}, emettre))
            .executer_avec(confirmer())
            .executer_avec(rejeter());
        f.nouvelle_facture();
    }
    // The invoices tab of the window, once the areas rebuilt are gone.
    static app::onglets::OngletFactures* onglet_factures(app::FenetrePrincipale& f) {
        // Widgets given to deleteLater() wait for an event loop, and none runs between the steps
        // here. Without this line a replaced tab could still be found among the children, and a
        // test might act on the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto onglets = f.findChildren<app::onglets::OngletFactures*>();
        EXPECT_EQ(onglets.size(), 1);
        return onglets.isEmpty() ? nullptr : onglets.back();
    }
    static bool choisir_rangee(app::onglets::OngletFactures& o, std::int64_t id) {
        for (int r = 0; r < o.tbl()->rowCount(); ++r) {
            // Rows are recognised by the id stored in their first cell, not by position or text.
            // An empty cell gives a null item, so that is tested first.
            if (o.tbl()->item(r, 0) && o.tbl()->item(r, 0)->data(app::onglets::ROLE_ID).toLongLong() == id) {
                o.tbl()->setCurrentCell(r, 0);
                return true;
            }
        }
        // ADD_FAILURE records the failure without leaving the function, so the caller also gets
        // false and can stop before acting on the wrong row.
        ADD_FAILURE() << "pas de rangée " << id;
        return false;
    }
    // Another computer's lock, refreshed a minute ago.
    void verrou_d_autrui() const {
        // Counted from the test's clock, not the computer's: at 10:00 on 2026-03-14 the lock says
        // it was last seen at 09:59:00. A lock dated by the real clock would not look recent to
        // the application.
        const QDateTime vu = horloge::maintenant().addSecs(-60);
        const Json v{{"poste", "AUTRE-PC"},
                     {"session", "quelquun"},
                     {"systeme", "Windows 11"},
                     {"depuis", vu.toString("yyyy-MM-dd HH:mm").toStdString()},
                     {"vu", vu.toString("yyyy-MM-ddTHH:mm:ss").toStdString()}};
        test::ecrire_fichier(dossier() / poste::NOM_VERROU, v.dump());
    }
    // Every file of the company folder with its bytes.
    std::map<std::string, std::string> contenu_dossier() const {
        // Only the files directly in the folder, keyed by name. Comparing two of these maps shows
        // a file added, removed or changed by even one byte.
        std::map<std::string, std::string> r;
        for (const auto& e : fs::directory_iterator(dossier())) {
            if (e.is_regular_file()) r[e.path().filename().string()] = test::lire_fichier(e.path());
        }
        return r;
    }
    // The unlock dialog: each pair (password, recovery key) tried in turn.
    static Jouer deverrouiller(std::vector<std::pair<QString, QString>> essais) {
        return [essais](QDialog& d) {
            auto& dlg = dynamic_cast<app::coffre::DialogueDeverrouillage&>(d);
            // Both fields are set on each try, so a text from the try before never stays in the
            // other one. The loop does not stop at a success, so a pair that opens the base
            // belongs at the end of the list.
            for (const auto& [mdp, secours] : essais) {
                dlg.mdp->setText(mdp);
                dlg.secours->setText(secours);
                dlg.b_ouvrir->click();
            }
            return dlg.result();
        };
    }

    // The seconds the unlock dialog asked to wait, in order. It stays empty when the first try
    // succeeds.
    std::vector<int> attentes;
    app::coffre::DialogueDeverrouillage::Attente attente_;

    static std::vector<fs::path> copies(const fs::path& dossier) {
        std::vector<fs::path> r;
        // A recursive iterator throws on a folder that does not exist, whereas "no backup yet" is
        // an ordinary answer: an empty list.
        if (!fs::exists(dossier)) return r;
        for (const auto& e : fs::recursive_directory_iterator(dossier)) {
            if (e.path().extension() == ".db") r.push_back(e.path());
        }
        return r;
    }
};

// First start to restart: one invoice issued, printed, paid in two times.
TEST_F(Parcours, PremierDemarrageJusquAuRedemarrage) {
    const fs::path pdf = chemin("Facture.pdf");
    QString stats;
    // Stays 0 until the editor has saved the invoice; it is then used after the window has closed,
    // to find the same invoice in the backup.
    std::int64_t fid = 0;
    {
        test::DemandesScriptees d;
        d.executer_avec(cliquer("b_nouvelle")).executer_avec(accepter_cluf("Marie Tremblay")).executer_avec(assistant_tps_tvq());
        const int code = lancer([&](app::FenetrePrincipale& f) {
            EXPECT_FALSE(f.conn().consultation());
            EXPECT_EQ(lu("SELECT regime FROM emetteur").texte(), "inscrit");
            EXPECT_EQ(lu("SELECT no_tvq FROM emetteur").texte(), "1234567890 TQ0001");

            d.executer_avec(fiche_client("Marie", "Gagnon"));
            f.nouveau_client();
            EXPECT_EQ(lu("SELECT COUNT(*) FROM client WHERE COALESCE(systeme,0)=0 AND nom_famille='Gagnon'").entier(), 1);

            d.executer_avec(fiche_article("CONS", "Consultation", "100"));
            f.nouvel_article();
            EXPECT_EQ(lu("SELECT prix_unitaire FROM article WHERE code='CONS'").decimal(), Decimal::depuis_texte("100"));

            // The invoice: a catalogue line and two typed ones, issued; the
            // preview writes the PDF and takes both payments.
            d.executer_avec(editeur("Gagnon",
                                    {{"CONS", "", "2", ""}, {"", "Déplacement", "1", "50"}, {"", "Fournitures", "3", "10"}},
                                    [&](app::editeur::EditeurFacture& e) {
                                        e._finaliser();
                                        // The editor only has an id once the invoice is saved. If
                                        // finalising failed, fid keeps its 0 and the check after
                                        // nouvelle_facture() says so.
                                        if (e.facture_id) fid = *e.facture_id;
                                        return e.result();
                                    }))
                .executer_avec(confirmer())
                .executer_avec([&](QDialog& d2) {
                    auto& a = dynamic_cast<app::apercu::ApercuFacture&>(d2);
                    // The script is added to while one of its own steps runs: these answers are
                    // for dialogs opened from inside the preview. That is also why the parameter
                    // is d2, d being the script.
                    d.choisir(QString::fromStdString(pdf.string())).cliquer(QMessageBox::Ok);
                    a._pdf();
                    // 321.93 is owed and 100 is paid, so the invoice stays "emise" and the next
                    // payment is proposed at 221.93. That one is typed with a decimal comma, which
                    // has to be read as the same amount to bring the invoice to "payee".
                    d.executer_avec(paiement("100", "321.93")).cliquer(QMessageBox::Ok);
                    a._marquer_payee();
                    EXPECT_EQ(lu("SELECT statut FROM facture WHERE id=?", {a.fid}).texte(), "emise");
                    d.executer_avec(paiement("221,93", "221.93")).cliquer(QMessageBox::Ok);
                    a._marquer_payee();
                    return int(QDialog::Rejected);
                });
            f.nouvelle_facture();
            EXPECT_NE(fid, 0);
            EXPECT_EQ(lu("SELECT statut FROM facture WHERE id=?", {fid}).texte(), "payee");
            EXPECT_EQ(lu("SELECT numero FROM facture WHERE id=?", {fid}).est_nul(), false);
            EXPECT_EQ(lu("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=?", {fid}).entier(), 3);
            // 2 × 100 from the catalogue, 50 and 3 × 10 make 280.00. TPS at 5 % adds 14.00 and TVQ
            // at 9.975 % adds 27.93, both on the subtotal, which gives 321.93.
            EXPECT_EQ(lu("SELECT total FROM facture WHERE id=?", {fid}).decimal(), Decimal::depuis_texte("321.93"));
            EXPECT_EQ(lu("SELECT SUM(montant) FROM paiement WHERE facture_id=?", {fid}).decimal(),
                      Decimal::depuis_texte("321.93"));

            // Read with its runs of blanks as one space: the header may wrap a long line.
            const std::string texte =
                QString::fromStdString(pdftotext(pdf)).simplified().toStdString();
            // The number is given when the invoice is issued, so it is read from the base and then
            // looked for in the PDF, not written here in advance.
            const std::string numero = lu("SELECT numero FROM facture WHERE id=?", {fid}).texte();
            for (const std::string& attendu : {numero, std::string("Bouleau"), std::string("Gagnon"), std::string("Consultation"),
                                               std::string("Déplacement"), std::string("Fournitures"), std::string("321.93"),
                                               std::string("123456789 RT0001"), std::string("1234567890 TQ0001")}) {
                EXPECT_NE(texte.find(attendu), std::string::npos) << attendu << "\n" << texte;
            }

            // The dashboard: billed this year, nothing left to receive.
            f.rafraichir();
            EXPECT_TRUE(f._lbl_stats());
            // Kept to compare with the dashboard after the restart. The pointer is tested again
            // because EXPECT_TRUE does not stop the function. The amounts carry a no-break space
            // before the dollar sign, so an ordinary space would not match.
            stats = f._lbl_stats() ? f._lbl_stats()->text() : QString();
            EXPECT_TRUE(stats.contains(QStringLiteral("À recevoir : <b>0.00\u00a0$</b>"))) << stats.toStdString();
            EXPECT_TRUE(stats.contains(QStringLiteral("Facturé 2026 : <b>321.93\u00a0$</b>"))) << stats.toStdString();

            // Closing asks for the backup (the assistant's setting) and makes it.
            d.cliquer(QMessageBox::Yes);
            EXPECT_TRUE(f.close());
            return 7;
        });
        EXPECT_EQ(code, 7);
    }
    // The inner block has ended, and the first script with it. Exactly one .db file is expected:
    // closing once must make one backup, and it must already contain both payments.
    const auto sauvegardes = copies(chemins::destination_sauvegarde_defaut());
    ASSERT_EQ(sauvegardes.size(), 1u);
    {
        bd::Connexion copie = bd::connexion(sauvegardes.front(), true);
        EXPECT_EQ(copie.valeur("SELECT statut FROM facture WHERE id=?", {fid}).texte(), "payee");
    }
    // The first session gives its lock back when it closes; left behind, it would make the restart
    // look like a company held elsewhere.
    EXPECT_FALSE(fs::exists(dossier() / poste::NOM_VERROU));

    // The restart goes straight to the same company and the same figures.
    test::DemandesScriptees d;
    // Set inside the function, because lancer() can also return without ever opening the window;
    // only this tells the two apart for certain. The script of the restart is empty: no welcome,
    // no agreement, no assistant and no question on closing.
    bool ouverte = false;
    const int code = lancer([&](app::FenetrePrincipale& f) {
        ouverte = true;
        EXPECT_EQ(f.conn().valeur("SELECT nom_legal FROM emetteur").texte(), "Bouleau inc.");
        EXPECT_TRUE(f._lbl_stats());
        if (f._lbl_stats()) {
            EXPECT_EQ(f._lbl_stats()->text(), stats);
        }
        EXPECT_TRUE(f.close());
        return 8;
    });
    EXPECT_EQ(code, 8);
    EXPECT_TRUE(ouverte);
    EXPECT_TRUE(d.boites().empty());
}

// The main window names the company the assistant created, and its new
// name once the company page of the settings saved it.
TEST_F(Parcours, LeTitreNommeLaCompagnieEtSuitSonNom) {
    test::DemandesScriptees d;
    premier_depart(d);
    const int code = lancer([&](app::FenetrePrincipale& f) {
        // The title uses the commercial name, "Bouleau", and not the legal one, "Bouleau inc.".
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Zelo 1.0.0-da64 — Bouleau"));
        d.executer_avec([](QDialog& parametres) {
            // The outer blanks are dropped on saving. The "&" must come out as typed in the title
            // and in the base, although Qt treats that sign as a shortcut mark in labels and
            // buttons.
            test::trouver<QLineEdit>(parametres, QStringLiteral("nom_commercial"))->setText(QStringLiteral("  Bouleau & fils "));
            test::trouver<QPushButton>(parametres, QStringLiteral("b_sauver_entreprise"))->click();
            test::trouver<QPushButton>(parametres, QStringLiteral("b_fermer"))->click();
            return parametres.result();
        });
        f._parametres();
        // Same window, never reopened: the title has to follow once the settings dialog is closed.
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Zelo 1.0.0-da64 — Bouleau & fils"));
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lu("SELECT nom_commercial FROM emetteur").texte(), "Bouleau & fils");
}

// A quote turned into an invoice, a credit note: the invoices tab's footer and
// the accountant's workbook give the same sales and taxes.
TEST_F(Parcours, SoumissionConvertieNoteDeCreditEtClasseurConcordent) {
    const fs::path sortie = chemin("rapports");
    fs::create_directories(sortie);
    test::DemandesScriptees d;
    premier_depart(d);
    const int code = lancer([&](app::FenetrePrincipale& f) {
        d.executer_avec(fiche_client("Marie", "Gagnon"));
        f.nouveau_client();

        d.executer_avec(editeur("Gagnon", {{"", "Plans", "2", "500"}}, emettre))
            .executer_avec(confirmer())
            .executer_avec(rejeter());
        f.nouvelle_soumission();
        // valeur() gives a single value, which is enough since this company has just one quote at
        // this point.
        const std::int64_t soumission = lu("SELECT id FROM facture WHERE type_doc='soumission'").entier();
        EXPECT_EQ(lu("SELECT statut FROM facture WHERE id=?", {soumission}).texte(), "emise");

        // Converted from the invoices tab; the editor it opens issues the invoice.
        app::onglets::OngletFactures* onglet = onglet_factures(f);
        // An ASSERT returns nothing and so does not compile in a function that returns an int.
        // Returning 1 instead of the expected 3 stops the journey and makes the check on the exit
        // code fail.
        if (!onglet || !choisir_rangee(*onglet, soumission)) return 1;
        // The editor opens already filled from the quote, so the script passes no lines. The total
        // of 1149.75 below shows that the quote's line came across, and the last count that the
        // quote was kept.
        d.cliquer(QStringLiteral("Convertir et garder la soumission"))
            .executer_avec(editeur("Gagnon", {}, emettre))
            .executer_avec(confirmer())
            .executer_avec(rejeter());
        onglet->choisir_conversion();
        EXPECT_EQ(lu("SELECT COUNT(*) FROM facture WHERE type_doc='facture' AND statut='emise' AND total=1149.75").entier(), 1);
        EXPECT_EQ(lu("SELECT COUNT(*) FROM facture WHERE id=?", {soumission}).entier(), 1);

        // The credit note for part of it, its price typed as the note prints it.
        d.executer_avec(editeur("Gagnon", {{"", "Crédit — plans révisés", "1", "-100"}}, emettre))
            .executer_avec(confirmer())
            .executer_avec(rejeter());
        f._ouvrir<app::editeur::EditeurFacture>(std::optional<std::int64_t>(), std::string("note_credit"));
        // The price is typed as -100 but the note's total is stored as a positive amount: 100.00 +
        // 5.00 + 9.98, the TVQ of 9.975 being rounded up to the cent.
        EXPECT_EQ(lu("SELECT COUNT(*) FROM facture WHERE type_doc='note_credit' AND statut='emise' AND total=114.98").entier(), 1);

        // The tab is looked up again because the window may have rebuilt it since the conversion,
        // and the earlier pointer would then refer to a deleted widget.
        onglet = onglet_factures(f);
        if (!onglet) return 1;
        onglet->recharger();
        const QString pied = onglet->lbl_tot_f()->text();
        // The quote is not counted and the credit note is taken off: 1000.00 − 100.00 = 900.00,
        // 50.00 − 5.00 = 45.00, 99.75 − 9.98 = 89.77 and 1149.75 − 114.98 = 1034.77.
        EXPECT_EQ(pied, QStringLiteral("2 émises — Sous-total 900.00\u00a0$ · TPS 45.00\u00a0$ · TVQ 89.77\u00a0$ · Total 1034.77\u00a0$"));

        d.executer_avec([](QDialog& dlg) {
             EXPECT_NE(dynamic_cast<app::rapports::DialogueRapport*>(&dlg), nullptr);
             return int(QDialog::Accepted);
         })
            .choisir(QString::fromStdString(sortie.string()))
            .cliquer(QMessageBox::Ok);
        f.rapport_comptable();
        std::vector<fs::path> classeurs;
        for (const auto& e : fs::directory_iterator(sortie)) classeurs.push_back(e.path());
        EXPECT_EQ(classeurs.size(), 1u);
        // Tested again because the EXPECT above does not stop the function, and front() on an
        // empty vector is undefined.
        if (classeurs.size() == 1) {
            const test::ClasseurLu classeur(classeurs.front());
            const test::FeuilleLue& sommaire = classeur.feuille("Sommaire");
            // The summary sheet as label to figure: column A names the line, column B holds the
            // number, and rows without a number are skipped. Looking up a label that is not there
            // gives 0, which differs from all three figures of the footer.
            std::map<std::string, double> chiffres;
            for (int r = 1; r <= sommaire.derniere_ligne(); ++r) {
                const std::string l = std::to_string(r);
                if (!sommaire.vide("B" + l)) chiffres[sommaire.texte("A" + l)] = sommaire.nombre("B" + l);
            }
            // The footer's figures, read back from its text.
            const QRegularExpression motif(QStringLiteral("Sous-total ([0-9.]+)\u00a0\\$ · TPS ([0-9.]+)\u00a0\\$ · TVQ ([0-9.]+)\u00a0\\$"));
            // The figures come from the footer's own text, so the two outputs are compared with
            // each other and not each with a constant. No purchase was entered in this journey, so
            // the net taxes equal those collected.
            const QRegularExpressionMatch m = motif.match(pied);
            EXPECT_TRUE(m.hasMatch()) << pied.toStdString();
            EXPECT_DOUBLE_EQ(chiffres["Ventes (avant taxes)"], m.captured(1).toDouble());
            EXPECT_DOUBLE_EQ(chiffres["TPS nette (perçue − payée)"], m.captured(2).toDouble());
            EXPECT_DOUBLE_EQ(chiffres["TVQ nette (perçue − payée)"], m.captured(3).toDouble());
        }
        // Declines the backup asked on closing.
        d.cliquer(QMessageBox::No);
        EXPECT_TRUE(f.close());
        return 3;
    });
    EXPECT_EQ(code, 3);
}

// Another computer holds the company: the consultation shows its data and
// leaves every byte of the folder as it was.
TEST_F(Parcours, UnAutrePosteTientLaSocieteLaConsultationNeChangeRien) {
    {
        test::DemandesScriptees d;
        premier_depart(d);
        lancer([&](app::FenetrePrincipale& f) {
            client_et_facture(d, f);
            d.cliquer(QMessageBox::No);
            EXPECT_TRUE(f.close());
            return 0;
        });
    }
    // Written after the first session has closed, since that session removes its own lock, and
    // before the folder is read, so the other computer's lock is among the files that must not
    // change.
    verrou_d_autrui();
    const auto avant = contenu_dossier();
    ASSERT_EQ(avant.count("donnees.db"), 1u);

    test::DemandesScriptees d;
    // The only answer given: the consultation opens on this choice, and closing it must ask for
    // nothing, not even a backup.
    d.cliquer(QStringLiteral("👁 Ouvrir en consultation"));
    bool vue = false;
    const int code = lancer([&](app::FenetrePrincipale& f) {
        vue = true;
        EXPECT_TRUE(f.conn().consultation());
        // Read-only mode is held in two places: by the connection and by a property of the
        // application. Both must agree.
        EXPECT_TRUE(qApp->property("lecture_seule").toBool());
        // The data is there: the figures, the client, the invoice.
        EXPECT_TRUE(f._lbl_stats() && f._lbl_stats()->text().contains(QStringLiteral("1149.75"))) << (f._lbl_stats() ? f._lbl_stats()->text().toStdString() : "");
        bool client_vu = false;
        // The tables are searched whichever tab they belong to: what matters is that the client
        // can be seen, not where.
        for (QTableWidget* t : f.findChildren<QTableWidget*>()) {
            for (int r = 0; r < t->rowCount(); ++r) {
                for (int c = 0; c < t->columnCount(); ++c) {
                    if (t->item(r, c) && t->item(r, c)->text().contains(QStringLiteral("Gagnon"))) client_vu = true;
                }
            }
        }
        EXPECT_TRUE(client_vu);
        if (app::onglets::OngletFactures* o = onglet_factures(f)) {
            EXPECT_TRUE(o->lbl_tot_f()->text().startsWith(QStringLiteral("1 émise — Sous-total 1000.00\u00a0$"))) << o->lbl_tot_f()->text().toStdString();
        }
        EXPECT_TRUE(f.close());
        return 5;
    });
    EXPECT_EQ(code, 5);
    EXPECT_TRUE(vue);
    const auto apres = contenu_dossier();
    // The same number of files, then each earlier file found again with the same bytes: together
    // they rule out a file added, removed or rewritten. count() comes before at(), which throws on
    // a name that is gone.
    EXPECT_EQ(apres.size(), avant.size());
    for (const auto& [nom, octets] : avant) {
        EXPECT_TRUE(apres.count(nom) && apres.at(nom) == octets) << nom;
    }
}

// The vault chosen in the assistant: each restart asks for the password;
// the recovery key opens as well; three wrong passwords back off each time longer.
TEST_F(Parcours, CoffreChoisiAuPremierDemarrage) {
    const QString mdp = QStringLiteral("Bouleau-2026!");
    QString secours;
    {
        test::DemandesScriptees d;
        d.executer_avec(cliquer("b_nouvelle"))
            .executer_avec(accepter_cluf("Marie Tremblay"))
            .executer_avec([&](QDialog& dlg) {
                // The vault is filled first, then the usual answers are played on the same dialog,
                // which accept it. The dialog that follows shows the recovery key.
                auto& a = dynamic_cast<app::assistant::AssistantConfiguration&>(dlg);
                a.cb_coffre->setChecked(true);
                a.coffre_m1->setText(mdp);
                a.coffre_m2->setText(mdp);
                return assistant_tps_tvq()(dlg);
            })
            .executer_avec([&](QDialog& feuille) {
                const QString texte = test::trouver<QTextBrowser>(feuille, QStringLiteral("vue"))->toPlainText();
                // Eight groups of four characters, A to Z and 2 to 7, joined by hyphens: 8 × 4 + 7
                // = 39 characters, the length asserted after closing. If the sheet shows no such
                // key, the capture is empty and that assertion stops the test.
                secours = QRegularExpression(QStringLiteral("[A-Z2-7]{4}(?:-[A-Z2-7]{4}){7}")).match(texte).captured(0);
                test::trouver<QCheckBox>(feuille, QStringLiteral("case"))->setChecked(true);
                test::trouver<QPushButton>(feuille, QStringLiteral("b_termine"))->click();
                return feuille.result();
            });
        const int code = lancer([&](app::FenetrePrincipale& f) {
            EXPECT_TRUE(f.conn().est_chiffree());
            d.executer_avec(fiche_client("Marie", "Gagnon"));
            f.nouveau_client();
            d.cliquer(QMessageBox::No);
            EXPECT_TRUE(f.close());
            return 2;
        });
        EXPECT_EQ(code, 2);
    }
    ASSERT_EQ(secours.size(), 39);
    EXPECT_TRUE(bd::est_chiffree(bd()));
    // Searches the raw bytes of the file for the name just entered. In a plain SQLite file the
    // text would be found as it is.
    EXPECT_EQ(test::lire_fichier(bd()).find("Gagnon"), std::string::npos) << "the client's name is readable in the file";

    // A new process knows no key: the password, then the recovery key, open it.
    for (const auto& essai : {std::make_pair(mdp, QString()), std::make_pair(QString(), secours)}) {
        // All the launches share one process, so the key of the previous session is still in
        // memory. Left there, the base could open without the dialog under test.
        bd::CLE_SESSION.effacer();
        attentes.clear();
        test::DemandesScriptees d;
        d.executer_avec(deverrouiller({essai}));
        // Opened by the recovery key: a new password is offered, declined.
        if (!essai.second.isEmpty()) d.cliquer(QMessageBox::No);
        bool ouverte = false;
        const int code = lancer([&](app::FenetrePrincipale& f) {
            ouverte = true;
            EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client WHERE nom_famille='Gagnon'").entier(), 1);
            EXPECT_TRUE(f.close());
            return 4;
        });
        EXPECT_EQ(code, 4);
        EXPECT_TRUE(ouverte);
        // A right answer on the first try costs no wait, by the password or by the recovery key.
        EXPECT_TRUE(attentes.empty());
    }

    // Three wrong passwords: the waits grow, and leaving opens nothing.
    bd::CLE_SESSION.effacer();
    attentes.clear();
    const std::string avant = test::lire_fichier(bd());
    test::DemandesScriptees d;
    // Three tries in one opening of the dialog, because the growing wait is counted from one
    // failure to the next. The empty second text leaves the recovery key out.
    d.executer_avec(deverrouiller({{QStringLiteral("faux 1"), {}}, {QStringLiteral("faux 2"), {}}, {QStringLiteral("faux 3"), {}}}));
    bool ouverte = false;
    // The window must never be built. The launch then returns 0 by itself, which cannot be
    // confused with the 9 of the function.
    EXPECT_EQ(lancer([&](app::FenetrePrincipale&) {
                  ouverte = true;
                  return 9;
              }),
              0);
    EXPECT_FALSE(ouverte);
    // Each wait is double the one before: 2, 4, then 8 seconds, noted by the replaced wait and not
    // spent.
    EXPECT_EQ(attentes, (std::vector<int>{2, 4, 8}));
    EXPECT_FALSE(bd::CLE_SESSION.presente());
    EXPECT_EQ(test::lire_fichier(bd()), avant);
}

// The complete demonstration: entered from the company, worked in, reset,
// then left; the company file is as it was and opens as before.
TEST_F(Parcours, DemonstrationCompleteLaisseLaSocieteIntacte) {
    QStringList relance;
    // Entering, resetting and leaving the demonstration all start the program again. The launcher
    // is replaced to keep the arguments it receives instead of starting a process, and the test
    // then plays the new process itself with lancer().
    app::FenetrePrincipale::lanceur() = [&relance](const QString&, const QStringList& arguments) { relance = arguments; };
    const QStringList reelle{QStringLiteral("--donnees"), QString::fromStdString(dossier().string())};
    {
        test::DemandesScriptees d;
        premier_depart(d);
        lancer([&](app::FenetrePrincipale& f) {
            d.executer_avec(fiche_client("Marie", "Gagnon"));
            f.nouveau_client();
            // Two answers for the switch, queued in the order the boxes appear.
            d.cliquer(QMessageBox::Ok).cliquer(QMessageBox::No);
            f._basculer_demo(QStringLiteral("complete"));
            return 0;
        });
    }
    EXPECT_TRUE(relance.contains(QStringLiteral("--demo")));
    // Taken after the switch was asked for, so anything the switch itself wrote in the company's
    // base is included; from here on the file must not change.
    const std::string avant = test::lire_fichier(bd());

    // A new process in the demonstration: its own company, worked in, then reset.
    // A demonstration built afresh is new, not updated: no update dialog
    // (the script would fail on a question it has no answer for).
    chemins::detail::reinitialiser();
    {
        test::DemandesScriptees d;
        relance.clear();
        const int code = app::lancer(
            app::FenetrePrincipale::_args_relance(QStringLiteral("complete"), reelle), [&](app::FenetrePrincipale& f) {
                EXPECT_TRUE(chemins::est_demo());
                // The client of the real company is not there, which shows that the demonstration
                // works in a base of its own. The client added next exists only in that one.
                EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client WHERE nom_famille='Gagnon'").entier(), 0);
                d.executer_avec(fiche_client("Essai", "Pratique"));
                f.nouveau_client();
                EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client WHERE nom_famille='Pratique'").entier(), 1);
                d.cliquer(QMessageBox::Ok).cliquer(QMessageBox::No);
                f._reinitialiser_demo();
                return 0;
            });
        EXPECT_EQ(code, 0);
        // After a reset the program starts in the demonstration again, not in the company.
        EXPECT_TRUE(relance.contains(QStringLiteral("complete")));
    }
    EXPECT_EQ(test::lire_fichier(bd()), avant);

    // After the reset, the demonstration is new again; leaving goes back.
    chemins::detail::reinitialiser();
    {
        test::DemandesScriptees d;
        relance.clear();
        app::lancer(
            app::FenetrePrincipale::_args_relance(QStringLiteral("complete"), reelle), [&](app::FenetrePrincipale& f) {
                // The practice client is gone: the reset gave a new base and did not merely reopen
                // the old one.
                EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client WHERE nom_famille='Pratique'").entier(), 0);
                d.cliquer(QMessageBox::Ok);
                // No demonstration named means leaving it; the arguments kept by the launcher must
                // then lack "--demo".
                f._basculer_demo(std::nullopt);
                return 0;
            });
        EXPECT_FALSE(relance.contains(QStringLiteral("--demo")));
    }
    EXPECT_EQ(test::lire_fichier(bd()), avant);

    // Last launch, with the ordinary arguments: the company has its own client and nothing from
    // the demonstration. With an empty script, it also has to open and close without a question.
    chemins::detail::reinitialiser();
    test::DemandesScriptees d;
    const int code = lancer([&](app::FenetrePrincipale& f) {
        EXPECT_FALSE(chemins::est_demo());
        EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client WHERE nom_famille='Gagnon'").entier(), 1);
        EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client WHERE nom_famille='Pratique'").entier(), 0);
        EXPECT_TRUE(f.close());
        return 6;
    });
    EXPECT_EQ(code, 6);
}

}  // namespace
