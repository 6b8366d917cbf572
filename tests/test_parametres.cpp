// The settings dialog on a real company base: each page shows what is
// stored and stores what it shows, the guard keeps typed changes from being
// dropped, and the regime change writes all of it or nothing.

#include "app/parametres/dialogue_parametres.h"

#include "support/demandes_scriptees.h"
#include "support/theme.h"
#include "support/base_active.h"

#include "app/commun/ecran.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/machine.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTest>

#include <memory>

using namespace moteur;
using app::parametres::DialogueParametres;
using test::DemandesScriptees;

namespace {

// Fixture for the settings dialog. A test writes rows through conn(), ouvrir() commits them and
// builds the dialog on *source_, the test types into its widgets and calls its save methods, and
// the result is read back from the database with lu() or reglage(). One dialog at a time is held
// in dlg_, so a widget pointer taken earlier dies when the dialog is replaced.
class Parametres : public test::BaseActive {
protected:
    // The dialog was built on *source_, so it has to go before BaseActive takes its own state
    // down. Left to the unique_ptr's destructor, it would be destroyed with the fixture, after
    // that teardown.
    void TearDown() override {
        dlg_.reset();
        BaseActive::TearDown();
    }

    // Commits what the test inserted, builds a fresh dialog on the tab asked for, then builds
    // every page. Calling it again is how a test checks that stored values are read back. The
    // returned reference is good until the next ouvrir() or dlg_.reset(). A test about pages built
    // on demand must create its own dialog instead, since here they all exist.
    DialogueParametres& ouvrir(const QString& onglet = {}) {
        conn().commit();
        // The new dialog is fully built before the assignment destroys the old one, so for a
        // moment both exist. A test that wants the old one gone first resets dlg_ itself.
        dlg_ = std::make_unique<DialogueParametres>(*source_, nullptr, onglet);
        // The tests reach every page's fields directly.
        dlg_->construire_pages();
        return *dlg_;
    }
    // Dereferences without a check: ouvrir() must have run, and dlg_ must not have been reset
    // since.
    DialogueParametres& d() { return *dlg_; }
    // Reads one configuration key through a second connection opened on the base's file, so a
    // value counts as stored once it is committed, not while it sits in the dialog's open
    // transaction. A key that was not written comes back as a null Json, which the logo test
    // relies on.
    Json reglage(const std::string& cle) {
        bd::Connexion autre = bd::connexion(chemin("donnees.db"));
        return config::lire(autre, cle);
    }
    // Adds an issuer row and commits it. With "inscrit" the tax numbers are 111 and 222; with
    // another regime they are stored as SQL nulls, not empty text. It inserts and does not
    // replace, so changing regime within a test means deleting the row first. Phone and email are
    // left out, which lets a test see "nothing written" as a null.
    void emetteur(const std::string& regime = "inscrit") {
        const bool inscrit = regime == "inscrit";
        conn().executer(
            "INSERT INTO emetteur (nom_legal, nom_commercial, regime, no_tps, no_tvq, adresse, conditions_paiement) "
            "VALUES ('9123 Québec inc.', 'Salon Lune', ?, ?, ?, '1 rue A', 'Net 30')",
            {regime, inscrit ? bd::Valeur("111") : bd::Valeur(), inscrit ? bd::Valeur("222") : bd::Valeur()});
        conn().commit();
    }
    // Searches the current dialog by object name and returns the widget as a T. The name is looked
    // up at each call, so the result belongs to the dialog that dlg_ holds at that moment.
    template <class T = QWidget>
    T* w(const QString& nom) {
        return test::trouver<T>(*dlg_, nom);
    }

    // Owns the dialog under test; null until ouvrir() runs. Because the fixture owns it, a dialog
    // that was closed or accepted can still be inspected and typed into.
    std::unique_ptr<DialogueParametres> dlg_;
};

}  // namespace

// ---------------------------------------------------------------- frame

TEST_F(Parametres, OngletDemandeParSonNom) {
    // The cases fix how a name becomes an index: case is ignored, accented capitals included
    // ("SÉCURITÉ" gives 4), and a word from the middle of a title is enough ("désinstallation"
    // finds "Déménagement et désinstallation", 7). An empty name or one found nowhere gives the
    // first page, 0.
    const struct {
        const char* nom;
        int index;
    } cas[] = {{"", 0},          {"Sauvegarde", 3}, {"sauvegarde", 3}, {"SÉCURITÉ", 4}, {"année", 6},
               {"listes", 5},    {"taxes", 1},      {"e", 0},          {"xyz", 0},      {"désinstallation", 7}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(app::parametres::index_onglet(QString::fromUtf8(c.nom)), c.index);
    }
    // The same lookup through the constructor: "Impression" must leave tab 2 current, and it must
    // stay current after ouvrir() has built all the other pages.
    ouvrir(QStringLiteral("Impression"));
    EXPECT_EQ(d().windowTitle(), QStringLiteral("Paramètres"));
    ASSERT_EQ(d().onglets->count(), 8);
    EXPECT_EQ(d().onglets->currentIndex(), 2);
    EXPECT_EQ(d().onglets->tabText(4), QStringLiteral("🔐 Sécurité"));
    EXPECT_EQ(d().onglets->tabText(7), QStringLiteral("Déménagement et désinstallation"));
}

TEST_F(Parametres, ChaqueTitreDOngletEntierMemeDemandeEtroit) {
    // With the program's own look: a dialog asked narrower than its tabs
    // keeps every title whole, whichever tab is shown (a bold title is
    // wider), and stays inside its screen. Where the screen has room for the
    // row of tabs, they all show; on a narrower one (this test's default
    // screen) they scroll behind their arrows, the chosen one in view. The
    // wide screen's run is its own (CMakeLists.txt).
    const test::Theme theme;
    ouvrir();
    d().show();
    // The first opening shows it maximised; the user then makes it a window of its own.
    QApplication::processEvents();
    // The pending events are processed first so that the maximised opening has taken effect; going
    // back to a normal window then gives resize() a size it can change.
    d().showNormal();
    QTabBar* barre = d().onglets->tabBar();
    const QRect place = app::ecran::place(d());
    // The dialog's own minimum width tells which case applies: if it is below the width available
    // on the screen, the whole row of tabs is expected to show, and the stricter check in the
    // inner loop is switched on.
    const bool rangee_entiere = d().minimumWidth() < place.width();
    for (int courant = 0; courant < d().onglets->count(); ++courant) {
        d().onglets->setCurrentIndex(courant);
        // Asked again for each tab, since the bold title moves with the selection and can change
        // the width needed. The events are processed before measuring so that the tab bar has been
        // laid out for the new current tab.
        d().resize(600, 640);
        QApplication::processEvents();
        EXPECT_LE(d().width(), place.width());
        EXPECT_TRUE(barre->rect().contains(barre->tabRect(courant))) << "onglet montré " << courant;
        for (int i = 0; i < barre->count(); ++i) {
            // TextShowMnemonic keeps the "&" that marks an Alt letter from being counted as a
            // drawn character. The tab must be strictly wider than its title, as it also needs
            // room around the text.
            const int titre = barre->fontMetrics().size(Qt::TextShowMnemonic, barre->tabText(i)).width();
            EXPECT_GT(barre->tabRect(i).width(), titre) << "onglet montré " << courant << ", titre " << i;
            if (rangee_entiere) {
                EXPECT_TRUE(barre->rect().contains(barre->tabRect(i))) << "onglet montré " << courant << ", titre " << i;
            }
        }
    }
    // Each run walks the case its screen gives.
    EXPECT_EQ(rangee_entiere, place.width() >= 1000) << place.width();
}

TEST_F(Parametres, FermerSansChangementNeDemandeRienEtRetientLaTaille) {
    emetteur();
    ouvrir();
    // Plays the user in front of the dialog's questions: answers are queued in the order they will
    // be needed, and what was asked is kept for checking. boite_no() counts from the creation of
    // this object, so a new scope with a new object starts again at 0.
    DemandesScriptees q;
    d().showNormal();
    d().resize(700, 600);
    EXPECT_TRUE(d().close());
    EXPECT_TRUE(q.posees().empty());
    // Nothing was saved by hand, so the value can come from the close alone. It is stored as text.
    EXPECT_TRUE(reglage("geometrie_parametres").is_string());
}

// One dialog goes through three attempts to close with the same phone number still typed:
// cancelled, refused, then saved. Each attempt must leave the typed text in place for the next
// one, and the database is read after each to see whether anything got through.
TEST_F(Parametres, LaGardeDemandeAvantDePerdreUneSaisie) {
    emetteur();
    ouvrir();
    w<QLineEdit>("telephone")->setText("450 555-0000");
    EXPECT_TRUE(d()._a_change());
    {
        // Cancel keeps the dialog open and writes nothing.
        DemandesScriptees q;
        q.cliquer(QStringLiteral("Annuler"));
        EXPECT_FALSE(d().close());
        EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Modifications non enregistrées"));
        EXPECT_TRUE(lu("SELECT telephone FROM emetteur").est_nul());
    }
    {
        // A refused save keeps it open too.
        w<QLineEdit>("nom_legal")->clear();
        DemandesScriptees q;
        // Two answers for two boxes: the first picks "Enregistrer" in the guard's question, the
        // second closes the warning raised by the empty legal name. The warning is therefore box
        // 1.
        q.cliquer(QStringLiteral("Enregistrer")).cliquer(QMessageBox::Ok);
        EXPECT_FALSE(d().close());
        EXPECT_EQ(q.boite_no(1).texte, QStringLiteral("Le nom légal est requis."));
        EXPECT_TRUE(lu("SELECT telephone FROM emetteur").est_nul());
    }
    {
        // Saving through the question stores every changed group, then closes.
        w<QLineEdit>("nom_legal")->setText("9123 Québec inc.");
        // This field belongs to the taxes page while the phone belongs to the company page, so a
        // single "Enregistrer" has to save across pages. The amount is typed with a space and
        // stored as the text "27000".
        w<QLineEdit>("alerte_montant")->setText("27 000");
        DemandesScriptees q;
        q.cliquer(QStringLiteral("Enregistrer"));
        EXPECT_TRUE(d().close());
        EXPECT_EQ(lu("SELECT telephone FROM emetteur").texte(), "450 555-0000");
        EXPECT_EQ(reglage("seuil_alerte_perso"), (Json{{"montant", "27000"}}));
    }
}

TEST_F(Parametres, SortirApresUneSauvegardeNeDemandeRien) {
    emetteur();
    ouvrir();
    w<QLineEdit>("courriel")->setText("a@b.ca");
    EXPECT_TRUE(d()._sauver_entreprise());
    // A save has to move the reference that typed values are compared with. If it did not, the
    // close button below would ask about an email that is already stored.
    EXPECT_FALSE(d()._a_change());
    DemandesScriptees q;
    w<QPushButton>("b_fermer")->click();
    EXPECT_EQ(d().result(), QDialog::Accepted);
    EXPECT_TRUE(q.posees().empty());
    // The dialog was accepted just above but still exists, so it can be changed and left a second
    // time. This time the change is discarded, and the stored address must still be the one saved
    // earlier.
    w<QLineEdit>("courriel")->setText("autre@b.ca");
    q.cliquer(QStringLiteral("Ne pas enregistrer"));
    w<QPushButton>("b_fermer")->click();
    EXPECT_EQ(lu("SELECT courriel FROM emetteur").texte(), "a@b.ca");
}

// Uses its own dialog because ouvrir() builds every page. A page's public pointers stay null until
// the page is built, so they serve here as the sign of whether it exists. Absence by name is
// checked with findChildren, which looks at the existing children and returns an empty list when
// there are none.
TEST_F(Parametres, ChaquePageSeConstruitQuandOnLAtteint) {
    emetteur();
    // As the menu opens it on one page: only that page is built.
    DialogueParametres dlg(*source_, nullptr, QStringLiteral("Sauvegarde"));
    EXPECT_EQ(dlg.onglets->currentIndex(), 3);
    EXPECT_NE(dlg.dossier, nullptr);
    EXPECT_EQ(dlg.cond, nullptr);
    EXPECT_EQ(dlg.defaut_livraison, nullptr);
    EXPECT_EQ(dlg.d_donnees, nullptr);
    EXPECT_TRUE(dlg.findChildren<QLineEdit*>(QStringLiteral("nom_legal")).isEmpty());

    // A tab reached is built with what is stored, which is no change.
    dlg.onglets->setCurrentIndex(0);
    ASSERT_NE(dlg.cond, nullptr);
    EXPECT_EQ(dlg.cond->currentText(), QStringLiteral("Net 30"));
    EXPECT_EQ(dlg.findChildren<QLineEdit*>(QStringLiteral("nom_commercial")).size(), 1);
    EXPECT_FALSE(dlg._a_change());

    // A page asked for by code is built once, whatever reaches it next.
    dlg.construire_page(6);
    // Kept to compare after the page has been reached twice more, once by its tab and once by
    // code. The same pointer shows that the field was not rebuilt, and the count of one shows that
    // no second copy was left among the dialog's children.
    QComboBox* const fin_mois = dlg.fin_mois;
    ASSERT_NE(fin_mois, nullptr);
    dlg.onglets->setCurrentIndex(6);
    dlg.construire_page(6);
    EXPECT_EQ(dlg.fin_mois, fin_mois);
    EXPECT_EQ(dlg.findChildren<QComboBox*>(QStringLiteral("fin_mois")).size(), 1);
    EXPECT_EQ(dlg.d_donnees, nullptr);

    // A change on a page built late is guarded and saved like any other.
    dlg.construire_page(1);
    test::trouver<QLineEdit>(dlg, QStringLiteral("alerte_montant"))->setText(QStringLiteral("27 000"));
    EXPECT_TRUE(dlg._a_change());
    {
        // Saved without a box to click: the page's status line says so.
        DemandesScriptees q;
        EXPECT_TRUE(dlg._sauver_tout());
    }
    EXPECT_EQ(reglage("seuil_alerte_perso"), (Json{{"montant", "27000"}}));
    EXPECT_FALSE(dlg._a_change());

    // Looked up by name, every page is there, each in its own tab.
    ASSERT_NE(test::trouver<QCheckBox>(dlg, QStringLiteral("d_donnees")), nullptr);
    // Every tab is a scroll area from the start, built or not; its inner widget is what tells a
    // built page from an empty one.
    for (int i = 0; i < dlg.onglets->count(); ++i) {
        const auto* zone = qobject_cast<QScrollArea*>(dlg.onglets->widget(i));
        ASSERT_NE(zone, nullptr);
        EXPECT_NE(zone->widget(), nullptr) << i;
    }
    // Three steps up from the check box: the page's content, the scroll area's viewport, then the
    // scroll area itself, which is the tab's widget. This catches a page built into the wrong tab,
    // which the loop above would not notice.
    EXPECT_EQ(dlg.d_donnees->parentWidget()->parentWidget()->parentWidget(), dlg.onglets->widget(7));
}

TEST_F(Parametres, EntreeDansUnChampNePresseAucunBouton) {
    emetteur();
    ouvrir();
    d().show();
    // In a QDialog, Qt makes push buttons auto-default unless told otherwise, and Enter in a text
    // field then presses one of them. Every button must therefore have it turned off, including
    // those on pages that are not in view.
    for (const QPushButton* b : d().findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
        EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    }
    const struct {
        const char* champ;
        int onglet;
    } cas[] = {{"telephone", 0}, {"nom_commercial", 0}, {"seuil_montant", 1}, {"dossier", 3}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.champ);
        // The field's tab has to be the current one, otherwise the field is hidden and cannot take
        // the focus before the key is sent.
        d().onglets->setCurrentIndex(c.onglet);
        QLineEdit* champ = w<QLineEdit>(QString::fromLatin1(c.champ));
        champ->setFocus();
        DemandesScriptees q;
        QTest::keyClick(champ, Qt::Key_Return);
        EXPECT_TRUE(q.posees().empty());
        EXPECT_TRUE(d().isVisible());
    }
}

// ---------------------------------------------------------------- company page

TEST_F(Parametres, EntreeDansUnChampNAppuieSurAucunBouton) {
    emetteur();
    ouvrir();
    d().show();
    // No answer is queued and one object watches both fields, so a box raised by either key press
    // would show in posees().
    DemandesScriptees q;
    for (const char* nom : {"telephone", "nom_commercial"}) {
        QTest::keyClick(w<QLineEdit>(QString::fromLatin1(nom)), Qt::Key_Return);
    }
    // Neither "+ Ajouter…" nor a page's save: nothing asked, nothing written.
    EXPECT_TRUE(q.posees().empty());
    EXPECT_TRUE(d().isVisible());
    for (const QPushButton* b : d().findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->text().toStdString();
    }
}

TEST_F(Parametres, EntrepriseEnregistreCeQuElleMontre) {
    emetteur();
    ouvrir();
    EXPECT_EQ(w<QLineEdit>("nom_commercial")->text(), QStringLiteral("Salon Lune"));
    EXPECT_EQ(w<QLineEdit>("no_tps")->text(), QStringLiteral("111"));
    EXPECT_EQ(w<QLineEdit>("neq")->placeholderText(), QStringLiteral("ex. 1234567890"));
    EXPECT_EQ(d().cond->currentText(), QStringLiteral("Net 30"));

    // Typed with blanks around it to show that the save trims: "  Salon Soleil  " is stored as
    // "Salon Soleil". In the address, the outer blanks and line breaks go and the inner line break
    // stays, giving "2 rue B\nVille".
    w<QLineEdit>("nom_commercial")->setText("  Salon Soleil  ");
    w<QTextEdit>("adresse")->setPlainText("\n 2 rue B\nVille  \n");
    w<QTextEdit>("texte_pied")->setPlainText("Merci!");
    // A cleared number must be stored as null, not as empty text; the check below uses est_nul().
    w<QLineEdit>("no_tps")->clear();
    d().cond->setEditText(QStringLiteral(" Comptant "));
    DemandesScriptees q;
    EXPECT_TRUE(d()._sauver_entreprise());
    EXPECT_TRUE(q.posees().empty());
    EXPECT_EQ(lu("SELECT nom_commercial FROM emetteur").texte(), "Salon Soleil");
    EXPECT_EQ(lu("SELECT adresse FROM emetteur").texte(), "2 rue B\nVille");
    EXPECT_EQ(lu("SELECT texte_pied FROM emetteur").texte(), "Merci!");
    EXPECT_TRUE(lu("SELECT no_tps FROM emetteur").est_nul());
    EXPECT_EQ(lu("SELECT conditions_paiement FROM emetteur").texte(), "Comptant");
    EXPECT_TRUE(d()._lbl_e->text().startsWith(QStringLiteral("Sauvegardé ✓ ")));

    // Refusals: nothing written, in this order.
    w<QLineEdit>("nom_legal")->setText("   ");
    // Both names are now unusable, yet one answer is queued: the legal name's refusal must come
    // alone and stop the whole save, leaving the stored legal name as it was.
    w<QLineEdit>("nom_commercial")->clear();
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(d()._sauver_entreprise());
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Entreprise"));
    EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Le nom légal est requis."));
    EXPECT_EQ(lu("SELECT nom_legal FROM emetteur").texte(), "9123 Québec inc.");
    // The trade name is optional, as in the assistant: left empty, the legal
    // name is printed.
    w<QLineEdit>("nom_legal")->setText("X");
    EXPECT_TRUE(d()._sauver_entreprise());
    // Still the one box from the refusal above, so the second save raised none. The legal name is
    // copied into the trade name's own column, which is why the database holds "X" there and not a
    // null.
    EXPECT_EQ(q.boites().size(), 1U);
    EXPECT_EQ(lu("SELECT nom_commercial FROM emetteur").texte(), "X");
}

// The company page saves with one button at its foot and is left with the
// dialog's own, which asks while something typed is not saved.
TEST_F(Parametres, LaPageEntrepriseSEnregistreDUnSeulBoutonEtDemandeEnSortant) {
    emetteur();
    ouvrir();
    QStringList textes;
    // As read, the Alt letters' marks aside.
    for (QPushButton* b : d().onglets->widget(0)->findChildren<QPushButton*>()) textes << QString(b->text()).remove(QLatin1Char('&'));
    // The save button is not inside the tab but in the stacked widget of page feet, whose page 0
    // goes with tab 0. The buttons of both places are added together before counting, so a second
    // "Enregistrer" in either would make the count 2.
    for (QPushButton* b : w<QStackedWidget>("pieds")->widget(0)->findChildren<QPushButton*>())
        textes << QString(b->text()).remove(QLatin1Char('&'));
    EXPECT_EQ(textes.count(QStringLiteral("Enregistrer")), 1) << textes.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(textes.contains(QStringLiteral("Fermer")));
    EXPECT_FALSE(textes.contains(QStringLiteral("Enregistrer le logo")));
    EXPECT_EQ(w<QLabel>("lbl_logo_taille")->text(), QStringLiteral("25 mm"));

    w<QLineEdit>("telephone")->setText("450 555-0000");
    d().logo_taille->setValue(30);
    EXPECT_EQ(w<QLabel>("lbl_logo_taille")->text(), QStringLiteral("30 mm"));
    d().sig_client->setChecked(false);
    {
        DemandesScriptees q;
        // One answer is enough although three groups changed: the company's fields, the logo and
        // the signature. Only the logo asks for confirmation, and the count of 1 below holds the
        // other two to silence.
        q.cliquer(QMessageBox::Yes);  // the logo's "On garde ces réglages?"
        w<QPushButton>("b_sauver_entreprise")->click();
        EXPECT_EQ(q.posees().size(), 1U);
    }
    EXPECT_EQ(lu("SELECT telephone FROM emetteur").texte(), "450 555-0000");
    EXPECT_EQ(reglage("logo")["hauteur_mm"], 30);
    EXPECT_EQ(reglage("signature_client"), (Json{{"active", false}}));
    EXPECT_FALSE(d()._a_change());

    // Leaving with a change: the question, and Cancel keeps the dialog and
    // writes nothing.
    d().logo_pos->setCurrentIndex(2);
    {
        DemandesScriptees q;
        q.cliquer(QStringLiteral("Annuler"));
        w<QPushButton>("b_fermer")->click();
        EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Modifications non enregistrées"));
        // Cancelling leaves the result at what it was, so the test checks that it is not Accepted
        // instead of expecting a particular value.
        EXPECT_NE(d().result(), QDialog::Accepted);
    }
    // "gauche" was stored by the save above. The list now shows another position, so this tells
    // the stored value apart from the displayed one.
    EXPECT_EQ(reglage("logo")["position"], "gauche");
    {
        DemandesScriptees q;
        q.cliquer(QStringLiteral("Ne pas enregistrer"));
        w<QPushButton>("b_fermer")->click();
        EXPECT_EQ(d().result(), QDialog::Accepted);
    }
    EXPECT_EQ(reglage("logo")["position"], "gauche");
}

TEST_F(Parametres, PetitFournisseurGardeSesNumerosEtSansEmetteurRienNeSEcrit) {
    emetteur("petit_fournisseur");
    // A small supplier's page has no field for this number, so the save must leave the column out.
    // Writing a null for the missing field would lose "ancien", which the company may need if it
    // registers again.
    conn().executer("UPDATE emetteur SET no_tps='ancien'");
    conn().commit();
    ouvrir();
    EXPECT_TRUE(d().findChildren<QLineEdit*>(QStringLiteral("no_tps")).isEmpty());
    EXPECT_TRUE(d()._sauver_entreprise());
    EXPECT_EQ(lu("SELECT no_tps FROM emetteur").texte(), "ancien");

    dlg_.reset();
    conn().executer("DELETE FROM emetteur");
    ouvrir();
    EXPECT_TRUE(d().findChildren<QLineEdit*>(QStringLiteral("nom_legal")).isEmpty());
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    // With no issuer row the page has no legal name field either. The save must treat that as an
    // empty name, show the usual refusal and return false, without creating a row; the count below
    // stays at 0.
    EXPECT_FALSE(d()._sauver_entreprise());
    EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Le nom légal est requis."));
    EXPECT_EQ(lu("SELECT COUNT(*) FROM emetteur").entier(), 0);
}

TEST_F(Parametres, InterrupteurDeSignature) {
    emetteur();
    ouvrir();
    // Nothing is stored yet, so this is the default: the signature line is on. The second opening
    // at the end shows that the stored "false" then wins over that default.
    EXPECT_TRUE(d().sig_client->isChecked());
    d().sig_client->setChecked(false);
    DemandesScriptees q;
    EXPECT_TRUE(d()._sauver_signature());
    EXPECT_TRUE(q.posees().empty());
    EXPECT_TRUE(d()._lbl_e->text().startsWith(QStringLiteral("Sauvegardé ✓ ")));
    EXPECT_EQ(reglage("signature_client"), (Json{{"active", false}}));
    ouvrir();
    EXPECT_FALSE(d().sig_client->isChecked());
}

TEST_F(Parametres, ConditionsAvecLeurDelaiEtLeDefaut) {
    emetteur();
    conn().executer("DELETE FROM condition_paiement");
    // Each row has a purpose. "ordre" is out of step with insertion, so the list must sort by it:
    // Comptant (2), Sur réception (3), Net 30 (7). The delays cover three cases: 30 days, 0 days,
    // which means the invoice's own date, and null, which means that no due date is mentioned.
    conn().executer("INSERT INTO condition_paiement (nom, jours, ordre) VALUES ('Net 30', 30, 7), ('Comptant', 0, 2), "
                    "('Sur réception', NULL, 3)");
    ouvrir();
    ASSERT_EQ(d().cond->count(), 3);
    EXPECT_EQ(d().cond->itemText(0), QStringLiteral("Comptant"));
    // The issuer's stored condition decides the selection, not the first place in the list, which
    // belongs to "Comptant".
    EXPECT_EQ(d().cond->currentText(), QStringLiteral("Net 30"));
    EXPECT_TRUE(d().lbl_cond->text().contains(QStringLiteral("date de la facture + 30 jours.")));
    // No delay: the due date is the invoice's own, not "+ 0 jour".
    d().cond->setCurrentIndex(0);
    EXPECT_TRUE(d().lbl_cond->text().endsWith(QStringLiteral("« payer avant le » sera la date de la facture elle-même.\n"
                                                             "Vous pourrez toujours la changer facture par facture.")))
        << d().lbl_cond->text().toStdString();
    d().cond->setCurrentIndex(1);
    EXPECT_TRUE(d().lbl_cond->text().contains(QStringLiteral("« Conditions : Sur réception »")));
    EXPECT_FALSE(d().lbl_cond->text().contains(QStringLiteral("échéance")));
    d().cond->setEditText(QString());
    EXPECT_EQ(d().lbl_cond->text(), QStringLiteral("🖨️ Aucune condition : rien ne s'imprimera à cette ligne sur vos factures."));

    DemandesScriptees q;
    // Makes a function that stands in for the user inside the small "add a condition" dialog: it
    // fills the two fields and returns Accepted, as its OK button would. Name and delay are
    // captured by value because the function runs later, when _ajouter_condition() opens that
    // dialog.
    const auto remplir = [](const QString& nom, int jours) {
        return [nom, jours](QDialog& dlg) {
            test::trouver<QLineEdit>(dlg, QStringLiteral("nom"))->setText(nom);
            test::trouver<QSpinBox>(dlg, QStringLiteral("jours"))->setValue(jours);
            return int(QDialog::Accepted);
        };
    };
    q.executer_avec(remplir(QStringLiteral("  Net 45 "), 45));
    d()._ajouter_condition();
    EXPECT_EQ(lu("SELECT jours FROM condition_paiement WHERE nom='Net 45'").entier(), 45);
    // A new condition goes to the end of the list: the highest "ordre" in the table is 7, so it
    // gets 8. Its name was typed with blanks around it and is found here without them.
    EXPECT_EQ(lu("SELECT ordre FROM condition_paiement WHERE nom='Net 45'").entier(), 8);
    EXPECT_EQ(lu("SELECT actif FROM condition_paiement WHERE nom='Net 45'").entier(), 1);
    EXPECT_EQ(d().cond->currentText(), QStringLiteral("Net 45"));
    EXPECT_TRUE(d().lbl_cond->text().contains(QStringLiteral("+ 45 jours.")));

    // The same name again: the warning, the row and the menu as they were.
    q.executer_avec(remplir(QStringLiteral("Net 45"), 10)).cliquer(QMessageBox::Ok);
    d()._ajouter_condition();
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Conditions"));
    EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Cette condition existe déjà."));
    EXPECT_EQ(lu("SELECT jours FROM condition_paiement WHERE nom='Net 45'").entier(), 45);
    // The refused duplicate must not leave its transaction open, or the next save on this
    // connection would start inside it.
    EXPECT_FALSE(conn().transaction_ouverte());

    // The default changes only with the company page's save.
    EXPECT_EQ(lu("SELECT conditions_paiement FROM emetteur").texte(), "Net 30");
    // Adding "Net 45" selected it in the menu but left the issuer's default alone. This save is
    // what moves the default from "Net 30" to "Net 45".
    EXPECT_TRUE(d()._sauver_entreprise());
    EXPECT_EQ(lu("SELECT conditions_paiement FROM emetteur").texte(), "Net 45");
}

TEST_F(Parametres, LogoTailleEtPosition) {
    emetteur();
    ouvrir();
    EXPECT_EQ(d().logo_taille->value(), 25);
    EXPECT_EQ(d().logo_pos->currentText(), QStringLiteral("À gauche"));
    EXPECT_TRUE(d().logo_nom->isChecked());
    EXPECT_EQ(d().logo_apercu->text(), QStringLiteral("(aucun logo)"));

    d().logo_taille->setValue(40);
    d().logo_pos->setCurrentIndex(1);
    d().logo_nom->setChecked(false);
    DemandesScriptees q;
    // Answering No must make the save return false and write nothing at all, so the key is still
    // missing afterwards and not stored with default values.
    q.cliquer(QMessageBox::No);
    EXPECT_FALSE(d()._sauver_logo());
    EXPECT_TRUE(reglage("logo").is_null());
    q.cliquer(QMessageBox::Yes);
    EXPECT_TRUE(d()._sauver_logo());
    // The question repeats the values on screen in words: index 1 reads "Centré" and the slider
    // gives 40 mm. It is box 1, since box 0 was the question answered No.
    EXPECT_TRUE(q.boite_no(1).texte.contains(QStringLiteral("ce logo, Centré, 40 mm de haut.")));
    // The page's status line says it is saved; no box to close.
    EXPECT_EQ(q.boites().size(), 2U);
    EXPECT_TRUE(d()._lbl_e->text().startsWith(QStringLiteral("Sauvegardé ✓ ")));
    // Compared as a whole, so an extra key would show: no logo_id is stored before an image has
    // been chosen.
    EXPECT_EQ(reglage("logo"), (Json{{"hauteur_mm", 40}, {"position", "centre"}, {"afficher_nom", false}}));

    // An image becomes the current logo at once; removing it keeps the settings.
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    const QString fichier = QString::fromStdString(chemin("logo.png").string());
    ASSERT_TRUE(image.save(fichier));
    // Two answers again: the file to pick, then the box that follows the choice.
    q.choisir(fichier).cliquer(QMessageBox::Ok);
    d()._choisir_logo();
    EXPECT_FALSE(d().logo_apercu->pixmap().isNull());
    EXPECT_EQ(reglage("logo")["hauteur_mm"], 40);
    EXPECT_TRUE(reglage("logo")["logo_id"].is_number());
    // Removing the image clears logo_id but keeps the height and position, so an image chosen
    // later appears with the same layout.
    d()._retirer_logo();
    EXPECT_EQ(d().logo_apercu->text(), QStringLiteral("(aucun logo)"));
    EXPECT_TRUE(reglage("logo")["logo_id"].is_null());
    EXPECT_EQ(reglage("logo")["position"], "centre");

    // A file that is no image.
    test::ecrire_fichier(chemin("faux.png"), "pas une image");
    // The file has an image's extension but holds plain text, so the refusal has to come from
    // trying to read it, not from its name.
    q.choisir(QString::fromStdString(chemin("faux.png").string())).cliquer(QMessageBox::Ok);
    d()._choisir_logo();
    EXPECT_EQ(q.boites().back().texte, QStringLiteral("Image illisible."));
}

// ---------------------------------------------------------------- printing page

TEST_F(Parametres, ImpressionEtModeAllege) {
    conn().executer("INSERT INTO config (cle, valeur) VALUES ('impression', ?)",
                    {std::string(R"({"imprimante": "Disparue", "copies": 9, "marges_mm": 6})")});
    ouvrir();
    EXPECT_EQ(d().imp_nom->currentIndex(), 0);
    EXPECT_EQ(d().imp_nom->currentText(), QStringLiteral("Celle du système (défaut)"));
    // Stored values that no longer fit are brought back to something usable: a printer that is not
    // in the list becomes the system's one at index 0, and 9 copies become 5. The 6 mm margin is
    // one of the choices and selects its label.
    EXPECT_EQ(d().imp_copies->value(), 5);
    EXPECT_EQ(d().imp_marges->currentText(), QStringLiteral("Étroites (plus de largeur)"));

    d().imp_copies->setValue(2);
    d().imp_marges->setCurrentIndex(0);
    DemandesScriptees q;
    EXPECT_TRUE(d()._sauver_impression());
    // Compared as text, so the order of the keys and the kinds of value count too. The system
    // printer is stored as null, and margin choice 0 as the number 15.
    EXPECT_EQ(reglage("impression").dump(), R"({"imprimante":null,"copies":2,"marges_mm":15})");
    // Said as every page says it, in its foot, without a box.
    auto* statut = d().findChild<QLabel*>(QStringLiteral("lbl_statut_impression"));
    ASSERT_NE(statut, nullptr);
    EXPECT_TRUE(statut->text().startsWith(QStringLiteral("Sauvegardé ✓"))) << statut->text().toStdString();
    EXPECT_TRUE(q.boites().empty());

    EXPECT_FALSE(d().cb_allege->isChecked());
    q.cliquer(QMessageBox::Ok);
    // Ticking the box is enough: the setting is stored at once, without the page's save button,
    // and a box says so. The answer therefore has to be queued before the tick.
    d().cb_allege->setChecked(true);
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Affichage"));
    EXPECT_TRUE(reglage("mode_allege").get<bool>());
    ouvrir();
    EXPECT_TRUE(d().cb_allege->isChecked());
    EXPECT_EQ(d().imp_copies->value(), 2);
}

// Every ⓘ of every page follows, in its own row, what it explains: never
// first in its row, never beside another ⓘ only; the regime's beside the
// regime, the threshold's beside the threshold, the printer's beside the printer.
TEST_F(Parametres, ChaqueInfoSuitCeQuElleExplique) {
    for (const char* regime : {"inscrit", "petit_fournisseur"}) {
        SCOPED_TRACE(regime);
        // emetteur() only inserts, so the row of the previous regime is deleted first; the dialog
        // built on it goes before the row does.
        dlg_.reset();
        conn().executer("DELETE FROM emetteur");
        emetteur(regime);
        ouvrir();
        // Recognises an info button by its text, leaving out the one named "place_info".
        // qobject_cast gives null for a null pointer, so a spacing item in a layout, which has no
        // widget, is simply not an info button.
        const auto est_info = [](const QWidget* w) {
            const auto* b = qobject_cast<const QToolButton*>(w);
            return b != nullptr && b->text() == QStringLiteral("ⓘ") && b->objectName() != QStringLiteral("place_info");
        };
        // The row of a widget: the box layout that holds it.
        const auto rangee = [this](QWidget* w) -> QBoxLayout* {
            // indexOf() sees the items a layout holds directly and not those of nested layouts, so
            // this finds the widget's own row and not an outer box around it.
            for (QBoxLayout* l : d().findChildren<QBoxLayout*>()) {
                if (l->indexOf(w) >= 0) return l;
            }
            return nullptr;
        };
        int infos = 0;
        for (QToolButton* b : d().findChildren<QToolButton*>()) {
            if (!est_info(b)) continue;
            ++infos;
            QBoxLayout* l = rangee(b);
            ASSERT_NE(l, nullptr);
            bool apres_un_autre = false;
            // Looks at what stands before the button in its row. In a row of label, ⓘ, ⓘ, the
            // second ⓘ passes thanks to the label at 0; in a row that starts with a stretch and
            // then ⓘ, the stretch has no widget and the check fails.
            for (int i = 0; i < l->indexOf(b); ++i) {
                const QWidget* avant = l->itemAt(i)->widget();
                apres_un_autre = apres_un_autre || (avant != nullptr && !est_info(avant));
            }
            EXPECT_TRUE(apres_un_autre) << "un ⓘ en tête de sa rangée, avant « "
                                        << (l->count() > 1 && l->itemAt(1)->widget()
                                                ? l->itemAt(1)->widget()->objectName().toStdString()
                                                : std::string()) << " »";
        }
        // Keeps the loop from passing for the wrong reason: if est_info() recognised no button,
        // nothing above would have been checked.
        EXPECT_GE(infos, 7);
        for (QWidget* explique : {static_cast<QWidget*>(w<QLabel>("lbl_regime")), static_cast<QWidget*>(d().seuil_montant),
                                  static_cast<QWidget*>(d().imp_nom)}) {
            QBoxLayout* l = rangee(explique);
            ASSERT_NE(l, nullptr) << explique->objectName().toStdString();
            bool avec_info = false;
            for (int i = 0; i < l->count(); ++i) avec_info = avec_info || est_info(l->itemAt(i)->widget());
            EXPECT_TRUE(avec_info) << explique->objectName().toStdString();
        }
    }
}

// ---------------------------------------------------------------- taxes page

TEST_F(Parametres, PageTaxesSelonLeRegime) {
    ouvrir(QStringLiteral("taxes"));
    // There is no issuer row at this point, and the page reads that as a small supplier: the tax
    // buttons are disabled, and the threshold and alarm show their default amounts.
    EXPECT_EQ(w<QLabel>("lbl_regime")->text(), QStringLiteral("Régime actuel : petit fournisseur (sans taxes)"));
    EXPECT_FALSE(w<QPushButton>("b_nouveau_taux")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("b_nouvelle_taxe")->isEnabled());
    EXPECT_TRUE(d().seuil_montant->isEnabled());
    EXPECT_EQ(d().seuil_montant->text(), QStringLiteral("30000.00"));
    EXPECT_EQ(d().seuil_date->date(), QDate(2026, 7, 31));
    EXPECT_EQ(d().alerte_montant->text(), QStringLiteral("26000.00"));
    // isHidden() is used because this dialog is never shown: isVisible() would be false for every
    // widget, while isHidden() tells whether the label itself was hidden.
    EXPECT_TRUE(d().lbl_seuil_inutile->isHidden());

    dlg_.reset();
    emetteur();
    taxes::creer_taxe(conn(), "TPS", "Taxe sur les produits et services", 1);
    taxes::creer_taxe(conn(), "TVH", "Autre", 3);
    taxes::saisir_taux(conn(), "TPS", Decimal(7), "sous_total", "2000-01-01");
    // A new rate closes the one before it on the previous day: starting on 2020-01-01, it ends the
    // 7 % rate on 2019-12-31. Its base, which includes the earlier taxes, is shown as "cascade".
    taxes::saisir_taux(conn(), "TPS", Decimal(5), "sous_total_plus_taxes_avant", "2020-01-01");
    config::ecrire(conn(), "seuil_petit_fournisseur", Json{{"montant", "30001.5"}});
    config::ecrire(conn(), "seuil_alerte_perso", Json{{"montant", "25000.50"}});
    ouvrir();
    EXPECT_TRUE(w<QPushButton>("b_nouveau_taux")->isEnabled());
    EXPECT_FALSE(d().seuil_montant->isEnabled());
    EXPECT_FALSE(d().lbl_seuil_inutile->isHidden());
    EXPECT_EQ(d().seuil_montant->text(), QStringLiteral("30001.50"));
    EXPECT_EQ(d().alerte_montant->text(), QStringLiteral("25000.50"));
    QTableWidget* t = d()._tbl_taxes;
    // Two taxes make three rows: TPS has one row for each of its rates, the latest first, and TVH
    // has no rate yet but still gets a row that says what to do about it.
    ASSERT_EQ(t->rowCount(), 3);
    const QStringList ligne0{"TPS — Taxe sur les produits et services", "5", "cascade", "2020-01-01", "(en vigueur)"};
    const QStringList ligne1{"TPS — Taxe sur les produits et services", "7", "sous-total", "2000-01-01", "2019-12-31"};
    // The row names the button as it reads: « Saisir un nouveau taux ».
    const QStringList ligne2{"TVH — Autre", "aucun taux", "", "", "— cliquez « Saisir un nouveau taux »"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(t->item(0, c)->text(), ligne0[c]);
        EXPECT_EQ(t->item(1, c)->text(), ligne1[c]);
        EXPECT_EQ(t->item(2, c)->text(), ligne2[c]);
    }
    EXPECT_EQ(t->item(0, 0)->foreground().color(), QColor("#067647"));
    EXPECT_EQ(t->item(2, 3)->foreground().color(), QColor("#B45309"));
}

TEST_F(Parametres, UnSeulEnregistrerPourLeSeuilEtLAlarme) {
    // A small supplier: the page's one "Enregistrer" stores both amounts, or
    // neither when one of them does not read as a number.
    emetteur("petit_fournisseur");
    ouvrir(QStringLiteral("taxes"));
    EXPECT_EQ(test::trouver<QPushButton>(d(), QStringLiteral("b_sauver_taxes"))->text(), QStringLiteral("&Enregistrer"));
    for (const char* ancien : {"b_sauver_seuil", "b_sauver_alerte"}) {
        EXPECT_EQ(d().findChild<QPushButton*>(QString::fromLatin1(ancien)), nullptr) << ancien;
    }
    DemandesScriptees q;
    // The accepted cases come first so that a known pair is stored when the refusals are tried.
    // They also show how amounts are read: "26 000,50" becomes "26000.50", and a negative
    // threshold is accepted.
    const struct {
        const char* seuil;
        const char* alerte;
        const char* seuil_stocke;   // nullptr: nothing written
        const char* alerte_stockee;
        const char* refus;          // title of the warning, or nullptr
    } cas[] = {
        {"30 000", "26 000", "30000", "26000", nullptr},
        {"26 000,50", "29 000", "26000.50", "29000", nullptr},
        {"-5", "0", "-5", "0", nullptr},
        {"", "27000", nullptr, nullptr, "Seuil"},
        {"31000", "abc", nullptr, nullptr, "Alarme"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.seuil) + " / " + c.alerte);
        d().seuil_montant->setText(QString::fromUtf8(c.seuil));
        d().seuil_date->setDate(QDate(2026, 7, 31));
        d().alerte_montant->setText(QString::fromUtf8(c.alerte));
        // Read just before the click, to be compared after a refusal. In the last case "31000" is
        // a good threshold but "abc" is not a number: the stored "-5" must remain, which proves
        // that both amounts are checked before either is written.
        const Json seuil_avant = reglage("seuil_petit_fournisseur");
        const Json alerte_avant = reglage("seuil_alerte_perso");
        const std::size_t boites = q.boites().size();
        if (c.refus) q.cliquer(QMessageBox::Ok);
        QTest::mouseClick(test::trouver<QPushButton>(d(), QStringLiteral("b_sauver_taxes")), Qt::LeftButton);
        if (c.refus) {
            ASSERT_EQ(q.boites().size(), boites + 1);
            EXPECT_EQ(q.boites().back().titre, QString::fromUtf8(c.refus));
            // The warning quotes the text exactly as typed, so the expected sentence is built from
            // the field that was refused.
            const QString tape = QString::fromUtf8(QByteArray(c.refus) == "Seuil" ? c.seuil : c.alerte);
            EXPECT_EQ(q.boites().back().texte, QStringLiteral("Nombre invalide : « %1 »").arg(tape));
            EXPECT_EQ(reglage("seuil_petit_fournisseur"), seuil_avant);
            EXPECT_EQ(reglage("seuil_alerte_perso"), alerte_avant);
            EXPECT_TRUE(d()._a_change()) << "what was typed still waits to be saved";
        } else {
            EXPECT_EQ(q.boites().size(), boites) << "a save says so in the page, no box to click";
            EXPECT_EQ(reglage("seuil_petit_fournisseur"),
                      (Json{{"montant", c.seuil_stocke}, {"en_date_du", "2026-07-31"}}));
            EXPECT_EQ(reglage("seuil_alerte_perso"), (Json{{"montant", c.alerte_stockee}}));
            EXPECT_TRUE(w<QLabel>("lbl_statut_taxes")->text().startsWith(QStringLiteral("Sauvegardé ✓ ")));
            EXPECT_FALSE(d()._a_change());
        }
    }

    // The engine's threshold state reads both values.
    d().seuil_montant->setText(QStringLiteral("-5"));
    d().alerte_montant->setText(QStringLiteral("29 000"));
    EXPECT_TRUE(d()._sauver_taxes());
    const auto etat = taxes::etat_seuil(conn());
    EXPECT_EQ(etat.alerte, Decimal(29000));
    EXPECT_EQ(etat.legal, Decimal(-5));
}

TEST_F(Parametres, InscritLeSeuilGriseNEstPasReecrit) {
    // Registered: the threshold is shown greyed, rounded; saving the alarm
    // leaves the stored threshold exactly as it was.
    emetteur();
    config::ecrire(conn(), "seuil_petit_fournisseur", Json{{"montant", "30001.5"}, {"en_date_du", "2025-01-01"}});
    ouvrir(QStringLiteral("taxes"));
    EXPECT_FALSE(d().seuil_montant->isEnabled());
    d().alerte_montant->setText(QStringLiteral("25 000"));
    DemandesScriptees q;
    QTest::mouseClick(test::trouver<QPushButton>(d(), QStringLiteral("b_sauver_taxes")), Qt::LeftButton);
    EXPECT_EQ(reglage("seuil_alerte_perso"), (Json{{"montant", "25000"}}));
    // The date is compared as well as the amount. Saving the greyed field would have written its
    // displayed form and the date shown beside it over the stored pair.
    EXPECT_EQ(reglage("seuil_petit_fournisseur"), (Json{{"montant", "30001.5"}, {"en_date_du", "2025-01-01"}}));
}

// ---------------------------------------------------------------- regime change

namespace {

// Fills the regime dialog and confirms it.
std::function<int(QDialog&)> regime(bool inscrit, const QString& tps, const QString& tvq, const QString& t_tps = {},
                                    const QString& t_tvq = {}) {
    // Everything is captured by value, as the function runs later, when _changer_regime() opens
    // its dialog and the arguments given here are gone. It ends with Accepted, as the dialog's
    // confirm button would.
    return [=](QDialog& dlg) {
        test::trouver<QRadioButton>(dlg, inscrit ? QStringLiteral("r_inscrit") : QStringLiteral("r_petit"))->setChecked(true);
        test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(QDate(2026, 7, 1));
        test::trouver<QLineEdit>(dlg, QStringLiteral("tps"))->setText(tps);
        test::trouver<QLineEdit>(dlg, QStringLiteral("tvq"))->setText(tvq);
        // A null string means "leave the proposed rate alone", while an empty or blank one is
        // typed into the field. That difference lets a test send "  " as a rate and see it
        // refused.
        if (!t_tps.isNull()) test::trouver<QLineEdit>(dlg, QStringLiteral("t_tps"))->setText(t_tps);
        if (!t_tvq.isNull()) test::trouver<QLineEdit>(dlg, QStringLiteral("t_tvq"))->setText(t_tvq);
        return int(QDialog::Accepted);
    };
}

}  // namespace

TEST_F(Parametres, DePetitFournisseurAInscritEtRetour) {
    emetteur("petit_fournisseur");
    ouvrir(QStringLiteral("taxes"));
    DemandesScriptees q;
    q.executer_avec([](QDialog& dlg) {
        // Opening state of a small supplier.
        EXPECT_TRUE(test::trouver<QRadioButton>(dlg, QStringLiteral("r_petit"))->isChecked());
        EXPECT_FALSE(test::trouver<QLineEdit>(dlg, QStringLiteral("tps"))->isEnabled());
        EXPECT_EQ(test::trouver<QLineEdit>(dlg, QStringLiteral("t_tvq"))->text(), QStringLiteral("9.975"));
        // After checking the opening state, hands over to regime(), which fills the dialog and
        // confirms it. The first number is given with blanks around it and must be stored as "123
        // RT".
        return regime(true, QStringLiteral(" 123 RT "), QStringLiteral("456 TQ"))(dlg);
    });
    q.cliquer(QMessageBox::Ok);
    d()._changer_regime();
    EXPECT_EQ(d().result(), QDialog::Accepted);
    EXPECT_EQ(q.boite_no(0).texte,
              QStringLiteral("Vous êtes maintenant inscrit.\nTaux en vigueur au 2026-07-01 : TPS 5 % · TVQ 9.975 %\n"
                             "(modifiables dans Paramètres → Taxes)."));
    EXPECT_EQ(lu("SELECT regime FROM emetteur").texte(), "inscrit");
    EXPECT_EQ(lu("SELECT no_tps FROM emetteur").texte(), "123 RT");
    EXPECT_EQ(lu("SELECT nom FROM taxe WHERE code='TVQ'").texte(), "Taxe de vente du Québec");
    EXPECT_EQ(lu("SELECT ordre FROM taxe WHERE code='TVQ'").entier(), 2);
    // The known Quebec rates start on the days they took effect.
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe WHERE date_debut IN ('2008-01-01','2013-01-01') "
                  "AND base='sous_total'").entier(),
              2);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM audit_taux WHERE utilisateur='⚙ Changement de régime'").entier(), 2);
    // In SQL, joining with || gives null as soon as one part is null, so this single comparison
    // also proves that the three columns are filled.
    EXPECT_EQ(lu("SELECT regime || '|' || no_tvq || '|' || note FROM regime_historique").texte(),
              "inscrit|456 TQ|Changement via ⚙ Paramètres");

    // Back: the numbers go, the rates stay, the journal gains an entry.
    ouvrir(QStringLiteral("taxes"));
    q.executer_avec(regime(false, {}, {})).cliquer(QMessageBox::Ok);
    d()._changer_regime();
    EXPECT_EQ(q.boite_no(1).texte, QStringLiteral("Régime « petit fournisseur ».\nLes nouvelles factures partent sans "
                                                  "taxes; les factures émises gardent leurs taxes et numéros gelés."));
    EXPECT_EQ(lu("SELECT regime FROM emetteur").texte(), "petit_fournisseur");
    EXPECT_TRUE(lu("SELECT no_tps FROM emetteur").est_nul());
    // Leaving registration does not close the rates: both still have no end date, so a return to
    // registration finds them in force.
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe WHERE date_fin IS NULL").entier(), 2);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM regime_historique").entier(), 2);
    EXPECT_EQ(lu("SELECT regime FROM regime_historique ORDER BY id DESC").texte(), "petit_fournisseur");

    // Registered again on the same date: rates in force are kept, the message says so.
    ouvrir(QStringLiteral("taxes"));
    // A TPS rate of 6 is typed on purpose. As rates are already in force, it must be ignored: the
    // message speaks of the rates already entered, and the count stays at 2 instead of going to 3.
    q.executer_avec(regime(true, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("6"))).cliquer(QMessageBox::Ok);
    d()._changer_regime();
    EXPECT_EQ(q.boite_no(2).texte, QStringLiteral("Vous êtes maintenant inscrit.\nVos taux déjà saisis s'appliquent "
                                                  "(Paramètres → Taxes pour les voir)."));
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe").entier(), 2);
}

// A company that left registration keeps its rates for the documents of its
// registered days, but the page no longer shows them in force: greyed, their
// Au saying since when they are not charged. The closed rate reads as before.
TEST_F(Parametres, LesTauxDUneEntrepriseSortieDesTaxesNeSontPlusEnVigueur) {
    // Today falls after both changes of regime.
    moteur::horloge::fixer(QDateTime(QDate(2026, 10, 15), QTime(10, 0)));
    emetteur("petit_fournisseur");
    ouvrir(QStringLiteral("taxes"));
    DemandesScriptees q;
    q.executer_avec(regime(true, QStringLiteral("123 RT"), QStringLiteral("456 TQ"))).cliquer(QMessageBox::Ok);
    d()._changer_regime();
    // Gives TPS a closed rate beside an open one: 6 % from 2026-08-01 ends the 5 % on 2026-07-31.
    // The table then has two open rows and one closed row to compare.
    taxes::saisir_taux(conn(), "TPS", Decimal(6), "sous_total", "2026-08-01");
    conn().commit();
    // regime() sets the effective date to 2026-07-01, so the date of leaving has to be set after
    // it; the other way round it would be overwritten.
    const auto quitter = [](QDialog& dlg) {
        const int r = regime(false, {}, {})(dlg);
        test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(QDate(2026, 9, 1));
        return r;
    };
    const QColor vert("#067647");
    const QColor gris("#94A3B8");
    const QString sortie = QStringLiteral("Aucune taxe : l'entreprise n'est plus inscrite aux taxes depuis le 2026-09-01.");
    // The cases are run in order on the same base: the second one leaves registration first and
    // depends on the state of the first, so they cannot be swapped.
    const struct {
        const char* etat;
        bool quitte;
        QStringList au;                // TPS 6 %, TPS 5 %, TVQ, by row
        std::optional<QColor> couleur;  // of the rates still open; the closed one keeps the table's own
        QString infobulle;
    } cas[] = {
        {"inscrite", false, {"(en vigueur)", "2026-07-31", "(en vigueur)"}, vert, {}},
        {"sortie", true, {"non perçue depuis le 2026-09-01", "2026-07-31", "non perçue depuis le 2026-09-01"}, gris,
         sortie},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.etat);
        if (k.quitte) {
            q.executer_avec(quitter).cliquer(QMessageBox::Ok);
            d()._changer_regime();
            ASSERT_EQ(lu("SELECT regime FROM emetteur").texte(), "petit_fournisseur");
        }
        ouvrir(QStringLiteral("taxes"));
        QTableWidget* t = d()._tbl_taxes;
        ASSERT_EQ(t->rowCount(), 3);
        const QStringList taux{"6", "5", "9.975"};
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(t->item(r, 1)->text(), taux[r]);
            EXPECT_EQ(t->item(r, 4)->text(), k.au[r]);
            // Row 1 is the 5 % rate, the one with an end date. Its cells must have no colour of
            // their own, hence the check on NoBrush, while the rows of the open rates take the
            // colour and tooltip of the case.
            const bool ouvert = r != 1;
            for (int c = 0; c < 5; ++c) {
                if (ouvert) {
                    EXPECT_EQ(t->item(r, c)->foreground().color(), *k.couleur) << c;
                    EXPECT_EQ(t->item(r, c)->toolTip(), k.infobulle) << c;
                } else {
                    EXPECT_EQ(t->item(r, c)->foreground().style(), Qt::NoBrush) << c;
                }
            }
        }
    }
    // The stored rates are untouched: still open, as they were.
    EXPECT_EQ(lu("SELECT group_concat(taux || '@' || date_debut, ' ') FROM (SELECT taux, date_debut FROM taux_taxe "
                 "WHERE date_fin IS NULL ORDER BY date_debut)").texte(),
              "9.975@2013-01-01 6@2026-08-01");
}

TEST_F(Parametres, ChangementDeRegimeRefuseNEcritRien) {
    ouvrir(QStringLiteral("taxes"));
    DemandesScriptees q;
    // Without an issuer row: a sentence, no announcement.
    q.executer_avec(regime(true, QStringLiteral("1"), QStringLiteral("2"))).cliquer(QMessageBox::Ok);
    d()._changer_regime();
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Régime"));
    EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Aucune entreprise n'est configurée")));
    // A refused change must not close the settings either. After a change that worked, the dialog
    // is accepted, so the result tells the two apart.
    EXPECT_NE(d().result(), QDialog::Accepted);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taxe").entier(), 0);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM regime_historique").entier(), 0);

    // The attempts that follow share one dialog and one q, so the box numbers run on from the
    // first refusal: 1, 2, then 3.
    dlg_.reset();
    emetteur("petit_fournisseur");
    ouvrir(QStringLiteral("taxes"));
    // Missing numbers, answered No; a rate that does not parse; Cancel.
    q.executer_avec(regime(true, QString(), QStringLiteral("2"))).cliquer(QMessageBox::No);
    d()._changer_regime();
    EXPECT_EQ(q.boite_no(1).titre, QStringLiteral("Régime"));
    q.executer_avec(regime(true, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("  "))).cliquer(QMessageBox::Ok);
    d()._changer_regime();
    EXPECT_EQ(q.boite_no(2).titre, QStringLiteral("Taux"));
    // The warning repeats what was typed, so the two blanks stand between the quotation marks' own
    // spaces, which makes four in a row.
    EXPECT_EQ(q.boite_no(2).texte, QStringLiteral("Taux TPS (%) — Nombre invalide : «    »"));
    // A rate whose decimal mark went astray: refused in words once the TPS
    // tax and rate are written, which go with the rest.
    q.executer_avec(regime(true, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("9975")))
        .cliquer(QMessageBox::Ok);
    d()._changer_regime();
    EXPECT_EQ(q.boite_no(3).titre, QStringLiteral("Régime"));
    EXPECT_EQ(q.boite_no(3).texte, QStringLiteral("Taux de TVQ invalide : « 9975 % » (un taux de taxe va de 0 à 100 %)."));
    // Cancelling the regime dialog must end the matter without a box, so no answer is queued for
    // one.
    q.executer_avec([](QDialog&) { return int(QDialog::Rejected); });
    d()._changer_regime();
    // Checked once for all the attempts above: a single one that left something behind would show
    // here as another regime, a tax, a rate or a history entry. The open transaction is checked
    // too, since a refusal in the middle of writing has to be rolled back, not just abandoned.
    EXPECT_EQ(lu("SELECT regime FROM emetteur").texte(), "petit_fournisseur");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe").entier(), 0);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taxe").entier(), 0);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM regime_historique").entier(), 0);
    EXPECT_FALSE(conn().transaction_ouverte());
    EXPECT_NE(d().result(), QDialog::Accepted);
}
