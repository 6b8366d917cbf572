// The invoice and quote editor on a company base, built without being shown:
// its opening defaults, the client row, the catalogue look-up, the live
// totals against the engine's computation, the natures, the delivery zone,
// the loading of a stored draft and the close guard.

#include "app/editeur/editeur_facture.h"
#include "app/editeur/meta_ligne.h"
#include "app/editeur/totaux.h"
#include "app/fiches/fiche_client.h"
#include "app/commun/style.h"
#include "app/commun/montant_texte.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/nombres_qc.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"

#include "support/base_societe.h"
#include "support/demandes_scriptees.h"
#include "support/province_choisie.h"
#include "support/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

namespace bd = moteur::bd;
using app::editeur::EditeurFacture;
using app::editeur::ROLE_META;
using moteur::Decimal;

// Amounts are written as text and parsed into a Decimal, so an expected value such as "0.0125" is
// exact and has not passed through a binary floating-point literal.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

// The fixture owns one editor at a time, in ed_. The helpers t(), taper(), meta(), code() and
// entree_client() act on that editor and dereference ed_ without a check, so a test must call
// ouvrir() or ouvrir_pour() before it uses them.
class Editeur : public test::BaseSociete {
protected:
    // The base fixture comes first because c() is used right after it. occ_ keeps the id of the
    // client row marked systeme=1, the walk-in client, which several tests select or expect back
    // from contenu().
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        occ_ = c().valeur("SELECT id FROM client WHERE systeme=1").entier();
    }
    // The editor was built on the connection c(), so it is destroyed before the base fixture takes
    // its own things down. The reverse order would leave a live editor on a base already torn
    // down.
    void TearDown() override {
        ed_.reset();
        BaseSociete::TearDown();
    }

    // Writes the client straight into the table, without the client card and its checks. The
    // stored nom puts the first name first: client("Roy", "Anne") gives nom "Anne Roy", while the
    // editor's list shows "Roy, Anne". The province is not set here, which the test on clients
    // without a province relies on.
    std::int64_t client(const std::string& famille, const std::string& prenom, bool po = false,
                        const std::string& adresse = "", const std::string& note = "") {
        const std::int64_t id =
            c().executer("INSERT INTO client (nom, nom_famille, prenom, po_obligatoire, adresse, note_facture) "
                         "VALUES (?,?,?,?,?,?)",
                         {prenom + " " + famille, famille, prenom, po, adresse, note})
                .dernier_id;
        // The commit keeps the client when a test later rolls back, as the comparison with the
        // engine does after each of its cases.
        c().commit();
        return id;
    }
    // The long description is the short label followed by " (catalogue)". A test that finds "Pain
    // (catalogue)" in a row thus knows the text came from the description column and not from
    // libelle_court.
    std::int64_t article(const char* code, const char* libelle, const char* prix, const char* nature = "taxable",
                         const char* type = "service") {
        const std::int64_t id =
            c().executer("INSERT INTO article (code, libelle_court, description, type_art, prix_unitaire, nature) "
                         "VALUES (?,?,?,?,?,?)",
                         {code, libelle, std::string(libelle) + " (catalogue)", type, D(prix), nature})
                .dernier_id;
        c().commit();
        return id;
    }
    // Replaces the current editor by a new one and returns a reference to it. A reference obtained
    // from an earlier call dangles from then on, so a test that opens twice must go on with the
    // second reference.
    EditeurFacture& ouvrir(std::optional<std::int64_t> id = std::nullopt, const std::string& type = "facture") {
        // Tests often change the base with a bare executer() just before opening. This commit
        // settles those changes, so the editor starts with no transaction left open by the test.
        c().commit();
        // Without this reset, make_unique would build the new editor while the former one was
        // still alive, as the assignment destroys the old object last.
        ed_.reset();
        ed_ = std::make_unique<EditeurFacture>(c(), id, type);
        return *ed_;
    }
    // A new invoice for that client.
    EditeurFacture& ouvrir_pour(std::int64_t client_id) {
        // The client is chosen after construction, through the combo's index, so the editor reacts
        // as it does when the user picks a client: rules, default note and taxes follow. An id
        // missing from the list would give index -1, which clears the choice instead of failing.
        EditeurFacture& e = ouvrir();
        e.combo_client->setCurrentIndex(entree_client(client_id));
        return e;
    }
    QTableWidget* t() { return ed_->table; }
    // Setting the text of an item makes the table signal a change, so the editor's formatting and
    // totals run as after a typed entry, with no window or keyboard needed. The columns are 1
    // description, 2 quantity, 3 price and 4 amount; column 0 holds the code box.
    void taper(int r, int col, const QString& texte) { t()->item(r, col)->setText(texte); }
    // What a row carries beside its visible cells sits on the description item as a list of
    // strings: 0 is the article id, 1 the line type, 2 the tax nature. QStringList::value() gives
    // an empty string for a missing position, so a row without this data does not crash the test.
    std::string meta(int r, int i) { return t()->item(r, 1)->data(ROLE_META).toStringList().value(i).toStdString(); }
    // The code box is a widget laid over column 0, not an item, hence cellWidget(). The result is
    // null when the row does not exist or holds another kind of widget.
    QComboBox* code(int r) { return qobject_cast<QComboBox*>(t()->cellWidget(r, 0)); }
    // The list stores its ids as qlonglong, and the search value is given the same type so that
    // the two variants compare equal whatever std::int64_t is on the platform. The result is -1
    // when the client is not listed.
    int entree_client(std::int64_t id) { return ed_->combo_client->findData(QVariant::fromValue<qlonglong>(id)); }

    std::unique_ptr<EditeurFacture> ed_;
    std::int64_t occ_ = 0;
};

// ---------------------------------------------------------------- opening

TEST_F(Editeur, UneFactureEtUneSoumissionNeuvesOuvrentAvecLeursDefauts) {
    c().executer("UPDATE emetteur SET conditions_paiement='Net 15'");
    EditeurFacture& f = ouvrir();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Facture (brouillon)"));
    EXPECT_EQ(t()->rowCount(), 20);
    // Empty rows look empty: no quantity, price nor amount until one is typed.
    for (int r = 0; r < t()->rowCount(); ++r) {
        // The check starts at column 1 because column 0 holds a combo box and not a text item.
        for (int colonne = 1; colonne <= 4; ++colonne) EXPECT_EQ(t()->item(r, colonne)->text(), QString()) << r << colonne;
    }
    EXPECT_TRUE(f._lignes_saisies().empty());
    EXPECT_EQ(f.totaux().sous_total, D("0.00"));
    EXPECT_EQ(f.combo_client->currentText(), QString());
    EXPECT_FALSE(f._client_id());
    // The issuer's usual condition, and the due date that follows it.
    EXPECT_EQ(f.condition->currentText(), QStringLiteral("Net 15"));
    EXPECT_EQ(f.date_em->date(), QDate(2025, 6, 30));
    // Net 15 from 30 June gives 15 July. The date follows both of its sources: moving the issue to
    // 1 July gives 16 July, and then choosing Net 30 gives 31 July.
    EXPECT_EQ(f.date_ech->date(), QDate(2025, 7, 15));
    f.date_em->setDate(QDate(2025, 7, 1));
    EXPECT_EQ(f.date_ech->date(), QDate(2025, 7, 16));
    f.condition->setCurrentIndex(f.condition->findText(QStringLiteral("Net 30")));
    EXPECT_EQ(f.date_ech->date(), QDate(2025, 7, 31));
    // The tests ask isHidden() and not isVisible(): the editor is not shown here, so isVisible()
    // would be false for each of its children, while isHidden() still tells which ones the editor
    // hid itself.
    EXPECT_FALSE(f.po->isHidden());
    EXPECT_FALSE(f.rec->isHidden());
    EXPECT_FALSE(f.b_finaliser->isHidden());
    EXPECT_EQ(f.b_finaliser->text(), QStringLiteral("&Finaliser…"));
    EXPECT_EQ(f.lbl_statut->text(), QString());
    EXPECT_EQ(f.mode_liv->currentText(), QStringLiteral("Ramassage"));
    EXPECT_TRUE(f.zone_livraison->isHidden());
    EXPECT_TRUE(f.zone_notes->isHidden());
    EXPECT_TRUE(f.lbl_note->text().isEmpty());

    // An unknown usual condition takes the first listed one.
    c().executer("UPDATE emetteur SET conditions_paiement='net 15'");
    // The lower-case 'net 15' differs from the listed "Net 15" by its capital alone and still
    // counts as unknown: the match is case-sensitive. The condition taken instead is payable on
    // receipt, so the due date equals the issue date. The editor held in f is gone after this
    // call.
    EditeurFacture& s = ouvrir(std::nullopt, "soumission");
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Soumission (brouillon)"));
    EXPECT_EQ(s.condition->currentText(), QStringLiteral("Payable à la réception"));
    EXPECT_EQ(s.date_ech->date(), QDate(2025, 6, 30));
    EXPECT_TRUE(s.po->isHidden());
    EXPECT_TRUE(s.rec->isHidden());
    // On a quote this pointer is null, not merely a hidden label, so code that touches
    // lbl_rec_raison has to test it first.
    EXPECT_FALSE(s.lbl_rec_raison);
    EXPECT_TRUE(s.note_client->placeholderText().contains(QStringLiteral("sur la soumission")));
}

// The buttons stay in sight under the scrolling document, and the one
// primary, "Finaliser…", keeps its colour there.
TEST_F(Editeur, LesBoutonsDuBasRestentEnVueEtGardentLeurCouleur) {
    // Created before the editor, so that the buttons are built and painted with the colours
    // checked below.
    const test::Theme theme;
    EditeurFacture& e = ouvrir();
    const QScrollArea* defilement = e.findChild<QScrollArea*>();
    ASSERT_NE(defilement, nullptr);
    for (QPushButton* b : {e.b_enregistrer, e.b_finaliser}) {
        // A button inside the scroll area would move out of sight with the document. Not being a
        // descendant of it is what keeps the button in place.
        EXPECT_FALSE(defilement->isAncestorOf(b)) << b->text().toStdString();
        const QImage image = b->grab().toImage();
        const QColor attendue(b == e.b_finaliser ? QStringLiteral("#2563EB") : QStringLiteral("#FFFFFF"));
        // The sample is taken four pixels from the left edge at mid height: past the border and
        // clear of the centred caption, so it reads the button's own fill.
        EXPECT_EQ(image.pixelColor(4, image.height() / 2), attendue) << b->text().toStdString();
    }
}

// An issued quote is put together by SQL on a draft, without running the issue. It checks that the
// editor keeps it open to changes, while the button that would issue it is hidden.
TEST_F(Editeur, UneSoumissionEmiseResteModifiableSansFinaliser) {
    const std::int64_t roy = client("Roy", "Anne");
    const std::int64_t id = moteur::factures::creer_brouillon(c(), roy, "soumission");
    c().executer("UPDATE facture SET statut='emise', numero='S-2025-004' WHERE id=?", {id});
    // The list passes no kind: the stored one wins.
    EditeurFacture& e = ouvrir(id, "facture");
    EXPECT_EQ(e.type_doc, "soumission");
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Soumission S-2025-004 (émise — modifiable)"));
    EXPECT_TRUE(e.b_finaliser->isHidden());
    EXPECT_EQ(e.lbl_statut->text(), QStringLiteral("Émise — encore modifiable (une soumission n'est pas une facture)"));
    // The blank rows belong to a new document. A stored one opens with its own lines alone, and
    // this draft has none.
    EXPECT_EQ(t()->rowCount(), 0);
}

// ---------------------------------------------------------------- client row

TEST_F(Editeur, LeClientOccasionnelMontreSonNomEtRefuseLaRecurrence) {
    // A real client is chosen and the recurrence ticked first, so the switch to the walk-in client
    // has something to undo: the tick, the frequency box and the caption of the main button.
    const std::int64_t roy = client("Roy", "Anne");
    EditeurFacture& e = ouvrir();
    EXPECT_EQ(e.combo_client->itemText(0), QStringLiteral("🚶 Client occasionnel (sans fiche)"));
    e.combo_client->setCurrentIndex(entree_client(roy));
    e.rec->setChecked(true);
    // The same button issues an ordinary invoice and saves the model of a recurring one. Its
    // caption follows the tick box, and reverts when the walk-in client forces the box off.
    EXPECT_EQ(e.b_finaliser->text(), QStringLiteral("Enregistrer le &modèle"));
    EXPECT_TRUE(e.rec_freq->isEnabled());

    e.combo_client->setCurrentIndex(entree_client(occ_));
    EXPECT_TRUE(e._est_occasionnel());
    EXPECT_FALSE(e.nom_occ->isHidden());
    EXPECT_FALSE(e.rec->isChecked());
    EXPECT_FALSE(e.rec->isEnabled());
    EXPECT_TRUE(e.rec->toolTip().startsWith(QStringLiteral("Impossible avec un client occasionnel")));
    EXPECT_FALSE(e.lbl_rec_raison->isHidden());
    EXPECT_FALSE(e.rec_freq->isEnabled());
    EXPECT_EQ(e.b_finaliser->text(), QStringLiteral("&Finaliser…"));
    e.nom_occ->setText(QStringLiteral("  Passant  "));
    // The spaces around the typed name are dropped when the content is read, while the field
    // itself is left alone.
    EXPECT_EQ(e.contenu().nom_occasionnel, "Passant");
    EXPECT_EQ(e.contenu().client_id, occ_);

    // Back to a real client: the box comes back unticked, the name is not kept.
    e.combo_client->setEditText(QStringLiteral("Roy, Anne"));
    // Writing the exact label into the editable combo is enough to designate the client; no list
    // index was chosen by the test.
    EXPECT_EQ(e._client_id(), roy);
    EXPECT_TRUE(e.nom_occ->isHidden());
    EXPECT_TRUE(e.rec->isEnabled());
    EXPECT_FALSE(e.rec->isChecked());
    EXPECT_TRUE(e.lbl_rec_raison->isHidden());
    EXPECT_FALSE(e.contenu().nom_occasionnel);
}

// Two cards bear the same name, so the list must give them different labels. The id read back then
// has to be the one of the chosen label, since the name alone cannot tell them apart.
TEST_F(Editeur, DeuxHomonymesSeDistinguentEtLeChoixEstCeluiEnregistre) {
    const std::int64_t premier = client("Roy", "Anne", false, "", "Note de la première");
    const std::int64_t second = client("Roy", "Anne", true, "", "Note de la seconde");
    EditeurFacture& e = ouvrir();
    const QString t1 = e.combo_client->itemText(entree_client(premier));
    const QString t2 = e.combo_client->itemText(entree_client(second));
    EXPECT_NE(t1, t2);
    EXPECT_TRUE(t2.startsWith(QStringLiteral("Roy, Anne")));
    e.combo_client->setCurrentIndex(entree_client(second));
    EXPECT_EQ(e._client_id(), second);
    EXPECT_EQ(e.contenu().client_id, second);
    // The client's own rule and default note.
    EXPECT_TRUE(e._po_obligatoire);
    // The client requires a purchase order and the field is still empty, hence the red border.
    EXPECT_EQ(e.po->styleSheet(), QStringLiteral("border:2px solid #B42318"));
    EXPECT_EQ(e.note_client->toPlainText(), QStringLiteral("Note de la seconde"));
    // Typing the other label designates the other card.
    e.combo_client->setEditText(t1);
    EXPECT_EQ(e._client_id(), premier);
    EXPECT_FALSE(e._po_obligatoire);
    EXPECT_EQ(e.po->placeholderText(), QStringLiteral("facultatif"));
    // The first client has a note of its own, yet the field keeps the second one's: a default note
    // fills an empty field and does not replace text already there. The purchase order rule, by
    // contrast, follows the new client at once.
    EXPECT_EQ(e.note_client->toPlainText(), QStringLiteral("Note de la seconde"));
    // A partial or differently cased text names nobody.
    e.combo_client->setEditText(QStringLiteral("roy, anne"));
    EXPECT_FALSE(e._client_id());
}

// The client is archived after the draft was made. The draft must still show and save that client,
// so the list takes in this archived card with a mark in its label, and the id stays the original
// one.
TEST_F(Editeur, UnDocumentDontLeClientFutArchiveLeGarde) {
    const std::int64_t roy = client("Roy", "Anne");
    const std::int64_t id = moteur::factures::creer_brouillon(c(), roy, "facture");
    c().executer("UPDATE client SET actif=0, archive_le='2025-06-01' WHERE id=?", {roy});
    EditeurFacture& e = ouvrir(id);
    EXPECT_EQ(e._client_id(), roy);
    EXPECT_EQ(e.combo_client->currentText(), QStringLiteral("Roy, Anne (archivé)"));
    // An archived client must not be mistaken for the walk-in one, which would bring up the free
    // name field and change the client that is saved.
    EXPECT_FALSE(e._est_occasionnel());
    EXPECT_EQ(e.contenu().client_id, roy);
}

TEST_F(Editeur, NouveauClientOuvreLaFicheEtChoisitLeClientEnregistre) {
    const std::int64_t roy = client("Roy", "Anne");
    EditeurFacture& f = ouvrir();
    // Starting from the walk-in client makes both outcomes visible: the name field must stay after
    // a cancelled card and disappear after a saved one.
    f.combo_client->setCurrentIndex(entree_client(occ_));
    ASSERT_FALSE(f.nom_occ->isHidden());
    // The button is reached by its object name, so renaming it in the editor breaks these tests.
    auto* nouveau = f.findChild<QPushButton*>(QStringLiteral("b_nouveau_client"));
    ASSERT_TRUE(nouveau);
    {
        // The card closed without a save leaves the client row as it was.
        test::DemandesScriptees d;
        // The answer is queued before the click because the click runs the whole exchange: the
        // card opens, the function plays the user, and control comes back once the card has
        // closed. The check on posees() then proves that exactly one dialog was opened.
        d.executer_avec([&](QDialog& dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Client"));
            EXPECT_EQ(dlg.parentWidget(), &f);
            return QDialog::Rejected;
        });
        QTest::mouseClick(nouveau, Qt::LeftButton);
        ASSERT_EQ(d.posees().size(), 1u);
        EXPECT_EQ(f._client_id(), occ_);
        EXPECT_FALSE(f.nom_occ->isHidden());
    }
    const std::int64_t avant = c().valeur("SELECT COUNT(*) FROM client").entier();
    test::DemandesScriptees d;
    d.executer_avec([](QDialog& dlg) {
        // The cast to a reference throws if the editor opened some other dialog, so a wrong dialog
        // cannot go unnoticed.
        auto& fiche = dynamic_cast<app::fiches::DialogueClient&>(dlg);
        fiche.prenom->setText(QStringLiteral("Luc"));
        fiche.nom_famille->setText(QStringLiteral("Gagnon"));
        fiche.po->setChecked(true);
        fiche.note_facture->setText(QStringLiteral("Merci Luc!"));
        // No address is given to this card, and a card whose address tells nothing refuses to save
        // until the province is chosen. Without this line _sauver() would return false.
        test::choisir_province(fiche);
        EXPECT_TRUE(fiche._sauver());
        return QDialog::Accepted;
    });
    QTest::mouseClick(nouveau, Qt::LeftButton);
    // Written and committed by the card; the editor reloads and selects it.
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM client").entier(), avant + 1);
    const std::optional<std::int64_t> gagnon =
        c().valeur("SELECT id FROM client WHERE nom_famille='Gagnon' AND prenom='Luc' AND actif=1").entier_opt();
    // The test stops here when the client is not found, because the optional is dereferenced a few
    // lines below.
    ASSERT_TRUE(gagnon);
    EXPECT_FALSE(c().transaction_ouverte());
    EXPECT_EQ(f._client_id(), *gagnon);
    EXPECT_EQ(f.combo_client->currentText(), QStringLiteral("Gagnon, Luc"));
    // The list was reloaded to take in the new client; the clients already there must still be in
    // it.
    EXPECT_GE(entree_client(roy), 0);
    // The walk-in name hides; the new client's rules and printed note apply.
    EXPECT_TRUE(f.nom_occ->isHidden());
    EXPECT_TRUE(f._po_obligatoire);
    EXPECT_EQ(f.po->placeholderText(), QStringLiteral("obligatoire — exigé par ce client"));
    EXPECT_EQ(f.note_client->toPlainText(), QStringLiteral("Merci Luc!"));
}

// The row is typed before the client exists and carries taxes with no client chosen. Creating an
// exempt client must then recompute the totals by itself, with no cell touched again.
TEST_F(Editeur, UnNouveauClientExonereRetireLesTaxesAffichees) {
    EditeurFacture& f = ouvrir();
    taper(0, 1, QStringLiteral("Travaux"));
    taper(0, 3, QStringLiteral("100"));
    ASSERT_EQ(f.totaux().sous_total, D("100"));
    ASSERT_FALSE(f.totaux().taxes.empty());
    test::DemandesScriptees d;
    d.executer_avec([](QDialog& dlg) {
        auto& fiche = dynamic_cast<app::fiches::DialogueClient&>(dlg);
        fiche.nom_famille->setText(QStringLiteral("Conseil de bande"));
        fiche.exonere->setChecked(true);
        fiche.motif_exo->setText(QStringLiteral("Certificat 1234"));
        test::choisir_province(fiche);
        EXPECT_TRUE(fiche._sauver());
        return QDialog::Accepted;
    });
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("b_nouveau_client")), Qt::LeftButton);
    // With no first name, the label is the family name alone, without a comma.
    ASSERT_EQ(f.combo_client->currentText(), QStringLiteral("Conseil de bande"));
    // The figures shown are the ones the issue would charge: none.
    EXPECT_TRUE(f.totaux().taxes.empty());
    EXPECT_EQ(f.totaux().total, D("100"));
    // The amount and the dollar sign are joined by a non-breaking space, U+00A0. A plain space in
    // the expected text would not match.
    EXPECT_TRUE(f.lbl_totaux->text().contains(QStringLiteral("Total : 100.00\u00a0$"))) << f.lbl_totaux->text().toStdString();
}

// A client made from the editor is where its address says, as on any card:
// in Boston it pays no tax of here; an address that tells nothing has the
// card ask for the province, and nothing is written until it is chosen.
TEST_F(Editeur, UnNouveauClientDuneAutreAdresseNEstPasMisIci) {
    EditeurFacture& f = ouvrir();
    taper(0, 1, QStringLiteral("Travaux"));
    taper(0, 3, QStringLiteral("100"));
    ASSERT_FALSE(f.totaux().taxes.empty());
    auto* nouveau = f.findChild<QPushButton*>(QStringLiteral("b_nouveau_client"));
    const std::int64_t avant = c().valeur("SELECT COUNT(*) FROM client").entier();
    {
        // Two answers are queued, for two windows that open one inside the other: the card, and
        // the message box that its refused save puts up. The block ends this script before the
        // second card gets its own.
        test::DemandesScriptees d;
        d.executer_avec([](QDialog& dlg) {
            auto& fiche = dynamic_cast<app::fiches::DialogueClient&>(dlg);
            fiche.nom_famille->setText(QStringLiteral("Roy"));
            fiche.adresse->setText(QStringLiteral("5 rang Nord"));
            // The address names neither a city nor a province, so the save is refused and the
            // count checked below stays at its former value.
            EXPECT_FALSE(fiche._sauver());
            return QDialog::Rejected;
        });
        d.cliquer(QMessageBox::Ok);
        QTest::mouseClick(nouveau, Qt::LeftButton);
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).texte.toStdString(), moteur::clients::PROVINCE_A_CHOISIR);
        EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM client").entier(), avant);
    }
    test::DemandesScriptees d;
    d.executer_avec([](QDialog& dlg) {
        auto& fiche = dynamic_cast<app::fiches::DialogueClient&>(dlg);
        fiche.nom_famille->setText(QStringLiteral("Doe"));
        fiche.adresse->setText(QStringLiteral("1 Main Street, Boston MA 02108"));
        EXPECT_TRUE(fiche._sauver());
        return QDialog::Accepted;
    });
    QTest::mouseClick(nouveau, Qt::LeftButton);
    ASSERT_EQ(f.combo_client->currentText(), QStringLiteral("Doe"));
    // The address alone settles the province: the test does not call choisir_province() here, and
    // the card saves at once. The stored code then removes the taxes from the open document,
    // leaving the total at the bare 100.
    EXPECT_EQ(c().valeur("SELECT province FROM client WHERE nom_famille='Doe'").texte(), "HC");
    EXPECT_TRUE(f.totaux().taxes.empty());
    EXPECT_EQ(f.totaux().total, D("100"));
}

// A draft whose client's card names no province (an import whose file did
// not say it) says so under the client; a client whose province is known,
// the walk-in client and an issued document say nothing.
TEST_F(Editeur, UnClientSansProvinceLeDitSurLeBrouillon) {
    const std::int64_t roy = client("Roy", "Anne");
    const std::int64_t smith = client("Smith", "Ann");
    // The second client differs from the first by its province alone, so the label's absence can
    // be put down to that.
    c().executer("UPDATE client SET province='ON' WHERE id=?", {smith});
    EditeurFacture& f = ouvrir_pour(roy);
    EXPECT_FALSE(f.lbl_province_client->isHidden());
    EXPECT_EQ(f.lbl_province_client->text().toStdString(),
              "La fiche de ce client ne dit pas sa province : les taxes de ses documents en dépendent. Choisissez-la "
              "sur sa fiche avant d'émettre.");
    for (const std::int64_t autre : {smith, occ_}) {
        f.combo_client->setCurrentIndex(entree_client(autre));
        EXPECT_TRUE(f.lbl_province_client->isHidden()) << autre;
    }
    const std::int64_t emise = moteur::factures::creer_brouillon(c(), roy, "facture");
    moteur::factures::ajouter_ligne(c(), emise, "Inspection", Decimal(1), Decimal(100));
    moteur::factures::finaliser(c(), emise);
    // The client's card still lacks a province at this point. What silences the label is that the
    // document is issued.
    EXPECT_TRUE(ouvrir(emise).lbl_province_client->isHidden());
}

// ---------------------------------------------------------------- catalogue

TEST_F(Editeur, UnCodeTapeRemplitLaRangeeEtLaCompletionCherchePartout) {
    // The codes overlap on purpose: "12" is found inside CER-12, cer-120 and A12, and CER-12 is
    // itself the beginning of cer-120, which puts the exact look-up further down to the test.
    article("CER-12", "Céréales", "4.50", "detaxee", "bien");
    article("cer-120", "Céréales bio", "6");
    article("A12", "Avoine", "2.5");
    const std::int64_t note = article("NOTE", "Mention", "0", "taxable", "texte");
    EditeurFacture& e = ouvrir();
    QCompleter* completion = code(0)->completer();
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->completionMode(), QCompleter::PopupCompletion);
    // The completion looks anywhere in the code or the label and ignores case: "12" sits inside
    // three codes, "AVOINE" finds the label "Avoine", and "bio" finds the end of another label.
    const struct {
        const char* tape;
        int trouves;
    } recherches[] = {{"12", 3}, {"cer", 2}, {"AVOINE", 1}, {"bio", 1}, {"zzz", 0}};
    for (const auto& r : recherches) {
        completion->setCompletionPrefix(QString::fromUtf8(r.tape));
        EXPECT_EQ(completion->completionCount(), r.trouves) << r.tape;
    }

    // A quantity typed first stays; the price and the record come from the catalogue.
    taper(0, 2, QStringLiteral("3"));
    // Typed in lower case, the code must pick CER-12 and not cer-120, which merely starts the same
    // way: the look-up takes the whole code without regard to case. The box then shows the code as
    // the catalogue writes it.
    code(0)->setEditText(QStringLiteral("cer-12"));
    // Setting the text from code does not make the line edit announce the end of the entry, so the
    // signal is emitted by hand; it is what starts the look-up.
    emit code(0)->lineEdit()->editingFinished();
    EXPECT_EQ(code(0)->currentText(), QStringLiteral("CER-12"));
    EXPECT_EQ(t()->item(0, 1)->text(), QStringLiteral("Céréales (catalogue)"));
    EXPECT_EQ(t()->item(0, 2)->text(), QStringLiteral("3"));
    EXPECT_EQ(t()->item(0, 3)->text(), QStringLiteral("4.50"));  // with the cents the base drops
    EXPECT_EQ(meta(0, 1), "bien");
    EXPECT_EQ(meta(0, 2), "detaxee");
    // The amount uses the quantity typed before the code was chosen: 3 × 4.50 = 13.50. Had the
    // choice reset the quantity to 1, it would read 4.50.
    EXPECT_EQ(t()->item(0, 4)->text(), QStringLiteral("13.50"));
    // Zero-rated: in the sub-total, no tax.
    EXPECT_EQ(e.totaux().sous_total, D("13.50"));
    EXPECT_EQ(e.totaux().total, D("13.50"));

    // A comment article empties its figures; an unknown code changes nothing.
    code(1)->setCurrentIndex(code(1)->findData(QVariant::fromValue<qlonglong>(note)));
    EXPECT_EQ(t()->item(1, 2)->text(), QString());
    // A dash, not 0.00, marks a line that carries no amount.
    EXPECT_EQ(t()->item(1, 4)->text(), QStringLiteral("—"));
    code(2)->setEditText(QStringLiteral("INCONNU"));
    emit code(2)->lineEdit()->editingFinished();
    EXPECT_EQ(t()->item(2, 1)->text(), QString());
    // The list holds the blank entry and the four articles; "INCONNU" would have made six.
    EXPECT_EQ(code(2)->count(), 5);  // a typed code never joins the list
}

// ---------------------------------------------------------------- live totals

struct RangeeCas {
    // Quantity and price are kept as the user would type them, comma and thousands space included,
    // so that the grid's own reading is part of what is compared. An empty quantity stands for one
    // left blank.
    const char* description;
    const char* qte;
    const char* prix;
    const char* nature;
    const char* type;
};

// One document: the issuer's tax regime and the rows typed under it. The name labels the failure
// messages.
struct CasTotaux {
    const char* nom;
    const char* regime;
    std::vector<RangeeCas> rangees;
};

// Each case is entered twice, once in the grid and once as lines of a draft given to the engine,
// and the two sets of totals must agree. No expected figure is written down, so a change of
// rounding or of rates made in the engine has to show in the editor too.
TEST_F(Editeur, LesTotauxEnDirectEgalentLeCalculDuMoteur) {
    const std::int64_t roy = client("Roy", "Anne");
    // Each case strains one rule. 0,335 × 3 is 1.005, exactly half a cent. The zero-rated and
    // exempt rows add up to 40 + 15 in a subtotal of 105, of which 50 is taxable. The comment's 9
    // × 99 counts for nothing beside the 80. The discount gives -15.25 + 100 = 84.75.
    const std::vector<CasTotaux> cas = {
        {"taxable en forme québécoise", "inscrit", {{"Travaux", "2", "1 234,50", "taxable", "service"}}},
        {"arrondi au demi-cent", "inscrit", {{"Vis", "0,335", "3", "taxable", "bien"}}},
        {"détaxée et exonérée hors base", "inscrit",
         {{"Pain", "1", "40", "detaxee", "bien"},
          {"Frais", "1,5", "10", "exoneree", "service"},
          {"Conception", "2", "25", "taxable", "service"}}},
        {"commentaire chiffré ignoré", "inscrit",
         {{"Note", "9", "99", "taxable", "texte"}, {"Conseil", "", "80", "taxable", "service"}}},
        {"négatif", "inscrit", {{"Remise", "-1", "15,25", "taxable", "service"}, {"Pose", "1", "100", "taxable", "service"}}},
        {"petit fournisseur", "petit_fournisseur",
         {{"Travaux", "2", "1 234,50", "taxable", "service"}, {"Pain", "1", "40", "detaxee", "bien"}}},
    };
    for (const CasTotaux& k : cas) {
        SCOPED_TRACE(k.nom);
        // The regime is set before opening, and ouvrir() commits it. It therefore survives the
        // rollback at the end of the case, and the next case overwrites it.
        c().executer("UPDATE emetteur SET regime=?", {k.regime});
        EditeurFacture& e = ouvrir();
        e.combo_client->setCurrentIndex(entree_client(roy));
        const std::int64_t id = moteur::factures::creer_brouillon(c(), roy, "facture");
        for (std::size_t i = 0; i < k.rangees.size(); ++i) {
            const RangeeCas& r = k.rangees[i];
            const int rangee = static_cast<int>(i);
            // The type and nature go in before the texts, because each text already triggers a
            // computation. Set afterwards, the first computations would treat a comment or an
            // exempt row as an ordinary taxable one.
            t()->item(rangee, 1)->setData(ROLE_META, QStringList{QString(), QString::fromUtf8(r.type), QString::fromUtf8(r.nature)});
            taper(rangee, 1, QString::fromUtf8(r.description));
            taper(rangee, 2, QString::fromUtf8(r.qte));
            taper(rangee, 3, QString::fromUtf8(r.prix));
            // The grid counts a described row with a blank quantity as 1, whereas the engine has
            // to be given a number. The row "Conseil" at 80 checks that both reach the same
            // amount.
            const std::string qte = *r.qte ? r.qte : "1";
            moteur::factures::ajouter_ligne(c(), id, r.description, moteur::nombres_qc::decimal_qc(qte),
                                            moteur::nombres_qc::decimal_qc(std::string(r.prix)), r.nature,
                                            std::nullopt, r.type);
        }
        const moteur::factures::Totaux moteur_ = moteur::factures::recalculer_totaux(c(), id);
        // Drops the draft the engine computed on, once its totals are copied into moteur_. The
        // editor's totals come from its grid and can still be read afterwards.
        c().rollback();
        EXPECT_EQ(e.totaux().sous_total, moteur_.sous_total);
        EXPECT_EQ(e.totaux().total, moteur_.total);
        // The editor keeps one amount per tax and the engine gives their sum, so the amounts are
        // added up before comparing.
        Decimal taxes(0);
        for (const auto& [code_, montant] : e.totaux().taxes) taxes += montant;
        EXPECT_EQ(taxes, moteur_.total_taxes);
        // The note under the totals is empty for a registered issuer and filled for a small
        // supplier, whose totals carry no taxes.
        EXPECT_EQ(e.lbl_note->text().isEmpty(), std::string(k.regime) == "inscrit");
        EXPECT_TRUE(e.lbl_totaux->text().contains(
            QStringLiteral("Total : %1\u00a0$").arg(app::deux_decimales(moteur_.total))));
    }
}

// A row starts empty, takes a quantity of 1 as soon as it has a description, and goes back to
// counting for nothing once emptied. The price stays blank meanwhile, with an amount of 0.00.
TEST_F(Editeur, UneLigneVideSeRemplitQuandOnLaCommence) {
    EditeurFacture& e = ouvrir();
    // A description shows the quantity it counts with and its amount.
    taper(0, 1, QStringLiteral("Pose"));
    EXPECT_EQ(t()->item(0, 2)->text(), QStringLiteral("1"));
    EXPECT_EQ(t()->item(0, 3)->text(), QString());
    EXPECT_EQ(t()->item(0, 4)->text(), QStringLiteral("0.00"));
    taper(0, 3, QStringLiteral("25"));
    EXPECT_EQ(t()->item(0, 4)->text(), QStringLiteral("25.00"));
    // A quantity typed first stays as typed.
    taper(1, 2, QStringLiteral("3"));
    taper(1, 3, QStringLiteral("2"));
    EXPECT_EQ(t()->item(1, 4)->text(), QStringLiteral("6.00"));
    // The automatic 1 fills a blank quantity alone; the 3 typed before the description is not
    // overwritten.
    taper(1, 1, QStringLiteral("Vis"));
    EXPECT_EQ(t()->item(1, 2)->text(), QStringLiteral("3"));
    // Emptied again, a row shows no amount and counts for nothing.
    for (int colonne : {1, 2, 3}) taper(1, colonne, QString());
    EXPECT_EQ(t()->item(1, 4)->text(), QString());
    // Two rows were started but the second was emptied again, so one line comes out: the reading
    // skips blank rows.
    const std::vector<app::editeur::LigneSaisie> lignes = e._lignes_saisies();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].quantite, D("1"));
    EXPECT_EQ(lignes[0].prix_unitaire, D("25"));
    EXPECT_EQ(e.totaux().sous_total, D("25.00"));
}

// One unreadable price is seen by two readers. The live totals count it as zero so the screen
// stays usable while typing; _lignes_saisies(), which gives the lines to be saved, throws instead,
// so the mistake cannot be stored as a price of zero.
TEST_F(Editeur, UneCelluleIllisibleCompteZeroEtLaLectureLaRefuse) {
    EditeurFacture& e = ouvrir();
    taper(0, 1, QStringLiteral("Travaux"));
    taper(0, 2, QStringLiteral("1,5"));
    taper(0, 3, QStringLiteral("10"));
    taper(1, 1, QStringLiteral("Erreur"));
    taper(1, 3, QStringLiteral("abc"));
    EXPECT_EQ(t()->item(0, 4)->text(), QStringLiteral("15.00"));
    EXPECT_EQ(t()->item(1, 4)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(e.totaux().sous_total, D("15.00"));
    // TPS 0.75 and TVQ 1.50 (1.49625 rounded).
    EXPECT_EQ(e.totaux().total, D("17.25"));
    EXPECT_TRUE(e.lbl_totaux->text().contains(QStringLiteral("TPS : 0.75\u00a0$   ·   TVQ : 1.50\u00a0$")));
    // The exception is caught by hand because the test looks inside it: the sentence, the line and
    // the field. ADD_FAILURE covers the case where nothing is thrown.
    try {
        (void)e._lignes_saisies();
        ADD_FAILURE() << "lecture acceptée";
    } catch (const moteur::factures::RefusLigne& err) {
        EXPECT_EQ(std::string(err.what()), "Prix : « abc » n'est pas un nombre.");
        // The line number in the exception counts from zero: the bad price is in the second row.
        // The messages shown to the user count from one.
        EXPECT_EQ(err.ligne(), 1u);
        EXPECT_EQ(err.champ(), moteur::factures::ChampLigne::prix);
    }
}

// The taxes the editor shows are the ones the issue freezes: the client's
// exemptions, each line's nature, the rates of the document's own date.
TEST_F(Editeur, LesTotauxEnDirectSontCeuxQueLEmissionFige) {
    moteur::taxes::creer_taxe(c(), "TVH", "TVH", 3);
    // The added tax is 13 % from 2020 on. The clients below then differ by which taxes are waived
    // for them: the first is exempt altogether, the second is spared the TVH, the third the TPS
    // and TVQ.
    moteur::taxes::saisir_taux(c(), {"TVH", D("13"), "sous_total", "2020-01-01", std::nullopt, std::nullopt, "ON"});
    const std::int64_t bande = client("Conseil de bande", "");
    c().executer("UPDATE client SET exonere=1, motif_exoneration='Statut autochtone' WHERE id=?", {bande});
    const std::int64_t quebec = client("Québec", "Luc");
    moteur::taxes::poser_exemptions(c(), "client", quebec, {"TVH"}, std::string("Client au Québec"),
                                    moteur::taxes::GENRE_NON_APPLICABLE);
    const std::int64_t ontario = client("Ontario", "Ann");
    moteur::taxes::poser_exemptions(c(), "client", ontario, {"TPS", "TVQ"}, std::string("Client en Ontario"),
                                    moteur::taxes::GENRE_NON_APPLICABLE);
    c().commit();
    // The rows make 1409.50 taxable and 40 zero-rated, so 1449.50 before tax. In Québec, 5 % gives
    // 70.475, shown 70.48, and 9.975 % gives 140.597625, shown 140.60, for 1660.58. In Ontario, 13
    // % gives 183.235, shown 183.24, for 1632.74. The separators at both ends of the expected
    // texts prove that no other tax stands beside them.
    const struct {
        std::int64_t client;
        const char* totaux;  // the taxes shown
        const char* total;
    } cas[] = {
        {bande, "", "1449.50"},
        {quebec, "   ·   TPS : 70.48\u00a0$   ·   TVQ : 140.60\u00a0$   ·   ", "1660.58"},
        {ontario, "   ·   TVH : 183.24\u00a0$   ·   ", "1632.74"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.total);
        EditeurFacture& e = ouvrir_pour(k.client);
        taper(0, 1, QStringLiteral("Travaux"));
        taper(0, 3, QStringLiteral("1 409,50"));
        t()->item(1, 1)->setData(ROLE_META, QStringList{QString(), QStringLiteral("bien"), QStringLiteral("detaxee")});
        taper(1, 1, QStringLiteral("Pain"));
        taper(1, 3, QStringLiteral("40"));
        const QString texte = e.lbl_totaux->text();
        EXPECT_TRUE(texte.contains(QString::fromUtf8(k.totaux))) << texte.toStdString();
        // No line for a tax the document does not owe, not even at 0.00.
        for (const char* code : {"TPS", "TVQ", "TVH"}) {
            if (!QString::fromUtf8(k.totaux).contains(QString::fromUtf8(code))) {
                EXPECT_FALSE(texte.contains(QString::fromUtf8(code))) << code;
            }
        }
        EXPECT_EQ(e.totaux().total, D(k.total));
        // The totals are copied before the issue, since the editor may change its own afterwards
        // and the copy is what the stored figures are held against.
        const app::editeur::TotauxAffiches avant = e.totaux();

        test::DemandesScriptees q;
        // The issue opens two windows in turn, and the answers are queued in that order: the
        // confirmation, where the button is found by its caption, then the preview, which is
        // closed.
        q.executer_avec([](QDialog& d) { return test::cliquer_bouton(dynamic_cast<QMessageBox&>(d), QStringLiteral("Finaliser")); });
        q.executer_avec([](QDialog&) { return int(QDialog::Rejected); });  // its preview
        e._finaliser();
        ASSERT_TRUE(e.facture_id);
        EXPECT_EQ(c().valeur("SELECT total FROM facture WHERE id=?", {*e.facture_id}).decimal(), avant.total);
        std::vector<std::pair<std::string, Decimal>> figees;
        c().pour_chaque("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY id", {*e.facture_id},
                        [&](const bd::Ligne& l) { figees.emplace_back(l[0].texte(), l[1].decimal()); });
        // Codes, amounts and order must all match: the stored taxes are read by id, so the issue
        // has to write them in the order in which the editor showed them.
        EXPECT_EQ(figees, avant.taxes);
    }
}

TEST_F(Editeur, LaDateDuDocumentChoisitSesTauxEtUnTauxManquantSAnnonce) {
    const std::int64_t roy = client("Roy", "Anne");
    EditeurFacture& e = ouvrir_pour(roy);
    taper(0, 1, QStringLiteral("Travaux"));
    taper(0, 3, QStringLiteral("100"));
    EXPECT_EQ(e.totaux().total, D("114.98"));
    const std::string phrase =
        "Aucun taux de TPS ni de TVQ n'est en vigueur le 2019-06-01, date d'émission de ce document : il ne peut pas "
        "être émis sans ces taxes. Entrez le taux de cette date (Paramètres → Taxes) ou corrigez la date d'émission.";
    e.date_em->setDate(QDate(2019, 6, 1));
    // The totals say why, in place of a total the issue would refuse.
    EXPECT_EQ(e.totaux().refus, phrase);
    EXPECT_FALSE(e.lbl_totaux->text().contains(QStringLiteral("TPS : ")));
    EXPECT_FALSE(e.lbl_totaux->text().contains(QStringLiteral("Total :")));
    EXPECT_TRUE(e.lbl_totaux->text().contains(QStringLiteral("Sous-total : 100.00\u00a0$")));
    // The label shows rich text, so the sentence is looked for in its escaped form.
    EXPECT_TRUE(e.lbl_totaux->text().contains(QString::fromStdString(phrase).toHtmlEscaped()));
    EXPECT_TRUE(e.lbl_note->text().isEmpty());

    // The issue says the same, before it asks anything, and writes nothing:
    // the draft keeps no number.
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    e._finaliser();
    EXPECT_EQ(q.boite_no(0).titre, "Finaliser");
    EXPECT_EQ(q.boite_no(0).texte.toStdString(), phrase);
    // The document was saved before the issue was refused, which is why it has an id. It remains a
    // draft without a number, and no tax is frozen for it.
    ASSERT_TRUE(e.facture_id);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE statut='brouillon' AND numero IS NULL AND id=?",
                      {*e.facture_id}),
              1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe"), 0);
    e.date_em->setDate(QDate(2025, 6, 30));
    // Going back to a date that has rates clears the refusal; it is worked out again with each
    // computation and does not stick to the document.
    EXPECT_FALSE(e.totaux().refus);
    EXPECT_TRUE(e.lbl_totaux->text().contains(QStringLiteral("Total : 114.98\u00a0$")));
}

// A figure that cannot be kept is refused as soon as it is entered. The cell shows it as typed, a
// sentence appears under the grid, and the amount and totals stay at the last accepted values
// until it is corrected.
TEST_F(Editeur, UnPrixOuUneQuantiteTropFinEstRefuseSousLaGrille) {
    const std::int64_t roy = client("Roy", "Anne");
    EditeurFacture& e = ouvrir_pour(roy);
    taper(0, 1, QStringLiteral("Essence"));
    taper(0, 2, QStringLiteral("42,125"));
    taper(0, 3, QStringLiteral("1,6795"));
    // Kept, a figure reads like the ones the grid computes.
    EXPECT_EQ(t()->item(0, 2)->text(), QStringLiteral("42.125"));
    EXPECT_EQ(t()->item(0, 3)->text(), QStringLiteral("1.6795"));
    EXPECT_EQ(t()->item(0, 4)->text(), QStringLiteral("70.75"));  // 70.7489375
    EXPECT_TRUE(e.lbl_saisie->isHidden());
    // The limits are four decimals and 999 999 999 999,99. The third entry has seventeen decimals
    // but would read as 9.975 once turned into a double, so it shows that the check is made on the
    // exact figure.
    const struct {
        int colonne;
        const char* tape;
        const char* phrase;
    } cas[] = {
        {3, "19,99555", "Prix invalide : « 19,99555 » (au plus quatre décimales)."},
        {2, "1,00001", "Quantité invalide : « 1,00001 » (au plus quatre décimales)."},
        {3, "9,97500000000000001", "Prix invalide : « 9,97500000000000001 » (au plus quatre décimales)."},
        {3, "1234567890123,45", "Prix hors limites : « 1234567890123,45 » (au plus 999 999 999 999,99 en valeur "
                                "absolue)."},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.tape);
        taper(0, k.colonne, QString::fromUtf8(k.tape));
        EXPECT_EQ(e.lbl_saisie->text().toStdString(), std::string("Ligne 1 : ") + k.phrase);
        EXPECT_FALSE(e.lbl_saisie->isHidden());
        // The cell keeps what was typed, shown refused; the totals never saw the value.
        EXPECT_EQ(t()->item(0, k.colonne)->text(), QString::fromUtf8(k.tape));
        EXPECT_TRUE(t()->item(0, k.colonne)->data(app::editeur::ROLE_REFUSEE).toBool());
        EXPECT_EQ(t()->item(0, 4)->text(), QStringLiteral("70.75"));
        EXPECT_EQ(e.totaux().sous_total, D("70.75"));
        // Saved as it stands, the line is refused by its number.
        {
            // A refusal shown in the grid does not block the save button by itself; the save has
            // to catch it again. It returns false after one box that names the line.
            test::DemandesScriptees q;
            q.cliquer(QMessageBox::Ok);
            EXPECT_FALSE(e._enregistrer());
            ASSERT_EQ(q.boites().size(), 1u);
            EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Ligne 1 : "))) << q.boite_no(0).texte.toStdString();
        }
        // Puts the good figure back, so that each case starts from 42.125 × 1.6795 and the amount
        // of 70.75 expected above holds for the next one.
        taper(0, k.colonne, k.colonne == 2 ? QStringLiteral("42,125") : QStringLiteral("1,6795"));
    }
    taper(0, 3, QStringLiteral("1,68"));
    EXPECT_TRUE(e.lbl_saisie->isHidden());
    // An accepted figure must also remove the refusal mark from the cell, not just hide the
    // sentence.
    EXPECT_FALSE(t()->item(0, 3)->data(app::editeur::ROLE_REFUSEE).toBool());
    taper(0, 3, QStringLiteral("1,6795"));

    // The save takes the four decimals as they are, with no box at all.
    test::DemandesScriptees q;
    ASSERT_TRUE(e._enregistrer());
    // The quantity and price reach the base with their decimals intact, while the amount is stored
    // rounded to the cent.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture WHERE quantite=42.125 AND prix_unitaire=1.6795 AND "
                      "montant=70.75"),
              1);
}

// The document's own texts are held to the rule of the other texts: one
// character too many and the save says which field, in a sentence, and
// writes nothing; at the limit it is saved whole.
TEST_F(Editeur, LesTextesDuDocumentSontBornes) {
    EditeurFacture& e = ouvrir_pour(client("Roy", "Luc"));
    taper(0, 1, QStringLiteral("Pose"));
    taper(0, 3, QStringLiteral("100"));
    // The letter é takes two bytes in UTF-8. With 5000 of them accepted and 5001 refused, the
    // limit is shown to count characters: a count of bytes would already refuse about half as
    // many.
    e.note_client->setPlainText(QString(5001, QChar(u'é')));
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(e._enregistrer());
    ASSERT_EQ(q.boites().size(), 1u);
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Enregistrer"));
    EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("La note au client : 5 000 caractères au plus."));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE type_doc='facture'"), 0);
    // A refused save must not leave a transaction open behind its message.
    EXPECT_FALSE(c().transaction_ouverte());

    e.note_client->setPlainText(QString(5000, QChar(u'é')));
    // Saved through the same editor after the refusal, so the first attempt left nothing that
    // blocks the second. The length is measured on a QString because the stored UTF-8 text is
    // twice as long in bytes.
    ASSERT_TRUE(e._enregistrer());
    EXPECT_EQ(QString::fromStdString(c().valeur("SELECT note_client FROM facture WHERE type_doc='facture'").texte()).size(),
              5000);
}

// ---------------------------------------------------------------- natures

// The mark shows after the description, as it prints, but the text stays
// the user's own.
TEST_F(Editeur, LesNaturesChangentParLeMenuEtLaMarqueSuit) {
    EditeurFacture& e = ouvrir();
    taper(0, 1, QStringLiteral("Pain"));
    taper(0, 3, QStringLiteral("100"));
    // The menu handler takes a point of the table's viewport and finds the row under it; this is
    // the middle of the first description.
    const QPoint sur_pain = t()->visualItemRect(t()->item(0, 1)).center();
    QString choix;
    QStringList cochees;
    // Takes the place of showing the menu, which would wait for a user. It walks through the
    // submenus too, notes the ticked entries and returns the action whose caption equals choix, or
    // null when there is none, as a menu closed without a choice does. It captures local variables
    // by reference, so it is valid within this test alone.
    e._executer_menu = [&](QMenu& menu, const QPoint&) -> QAction* {
        cochees.clear();
        QAction* trouve = nullptr;
        const std::function<void(QMenu&)> parcourir = [&](QMenu& m) {
            for (QAction* a : m.actions()) {
                if (a->menu()) parcourir(*a->menu());
                if (a->isChecked()) cochees << a->text();
                if (a->text() == choix) trouve = a;
            }
        };
        parcourir(menu);
        return trouve;
    };
    // The steps build on each other: coche_avant is the nature left by the step before. The third
    // step chooses the nature already set and must change nothing, and the last goes back to
    // taxable, so the total returns from 100.00 to 114.98.
    const struct {
        const char* choix;
        const char* coche_avant;
        const char* affichee;
        const char* infobulle;
        const char* total;
    } etapes[] = {
        {"Détaxée (0 % — ex. aliments de base, export)", "Taxable (normal)", "Pain (détaxée)", "Détaxée : 0 % de taxes", "100.00"},
        {"Exonérée (aucune taxe — ex. services financiers)", "Détaxée (0 % — ex. aliments de base, export)",
         "Pain (exonérée)", "Exonérée : aucune taxe", "100.00"},
        {"Exonérée (aucune taxe — ex. services financiers)", "Exonérée (aucune taxe — ex. services financiers)",
         "Pain (exonérée)", "Exonérée : aucune taxe", "100.00"},
        {"Taxable (normal)", "Exonérée (aucune taxe — ex. services financiers)", "Pain", "Taxes normales", "114.98"},
    };
    // The mark is drawn by the column's delegate and is not part of the cell's text, so without a
    // delegate there would be nothing to show it.
    ASSERT_TRUE(t()->itemDelegateForColumn(1));
    for (const auto& etape : etapes) {
        SCOPED_TRACE(etape.choix);
        choix = QString::fromUtf8(etape.choix);
        e._menu_lignes(sur_pain);
        EXPECT_EQ(cochees, QStringList{QString::fromUtf8(etape.coche_avant)});
        EXPECT_EQ(t()->item(0, 1)->text(), QStringLiteral("Pain"));
        EXPECT_EQ(app::editeur::description_affichee(t()->model()->index(0, 1)), QString::fromUtf8(etape.affichee));
        EXPECT_EQ(e._lignes_saisies().front().description, "Pain");
        EXPECT_EQ(t()->item(0, 1)->toolTip(), QString::fromUtf8(etape.infobulle));
        EXPECT_EQ(t()->item(0, 4)->text(), QStringLiteral("100.00"));
        EXPECT_EQ(e.totaux().total, D(etape.total));
    }
    // Below the last row: the menu acts on the last row.
    choix = QStringLiteral("🗑 Supprimer la ligne");
    // The point lies well under the rows. Deleting from there removes the last, blank row, leaving
    // 19, and does not touch the first.
    e._menu_lignes(QPoint(5, t()->viewport()->height() + 400));
    EXPECT_EQ(t()->rowCount(), 19);
    choix = QStringLiteral("Insérer une ligne au-dessus");
    e._menu_lignes(sur_pain);
    EXPECT_EQ(t()->rowCount(), 20);
    EXPECT_EQ(t()->item(1, 1)->text(), QStringLiteral("Pain"));
    // The blank row now above "Pain" is skipped by the reading, so the first line read is still
    // "Pain", with the nature of the last step.
    EXPECT_EQ(e._lignes_saisies().front().nature, "taxable");
}

// ---------------------------------------------------------------- delivery

TEST_F(Editeur, LaLivraisonSeRemplitDeLaFicheEtDuCarnet) {
    const std::int64_t roy = client("Roy", "Anne", false, "1 rue Principale\nQuébec");
    // "Entrepôt Est" is inserted before "Chantier", so with the newest first they end up at
    // positions 3 and 2 of the book.
    for (const char* nom : {"Entrepôt Est", "Chantier"}) {
        c().executer("INSERT INTO adresse_livraison (client_id, nom, adresse, mode) VALUES (?, ?, '9 rue B\nLévis', 'Purolator')",
                     {roy, nom});
    }
    c().executer("INSERT INTO adresse_livraison (client_id, nom, adresse, actif) VALUES (?, 'Fermé', 'x', 0)", {roy});
    EditeurFacture& e = ouvrir();
    e.combo_client->setCurrentIndex(entree_client(roy));
    test::DemandesScriptees d;
    e.cb_livraison->setChecked(true);
    EXPECT_FALSE(e.zone_livraison->isHidden());
    EXPECT_EQ(e.livre_nom->text(), QStringLiteral("Anne Roy"));
    EXPECT_EQ(e.livre_adresse->toPlainText(), QStringLiteral("1 rue Principale\nQuébec"));
    // The four entries are the one at position 0, the address of the client's card, and the two
    // active book addresses. The inactive "Fermé" is left out.
    ASSERT_EQ(e.carnet->count(), 4);
    EXPECT_EQ(e.carnet->itemText(1), QStringLiteral("📍 Adresse de la fiche client"));
    EXPECT_EQ(e.carnet->itemText(2), QStringLiteral("Chantier — 9 rue B"));  // newest first

    // A book entry with its carrier: the billed-delivery question comes once.
    d.cliquer(QMessageBox::Yes);
    e.carnet->setCurrentIndex(3);
    EXPECT_EQ(e.livre_nom->text(), QStringLiteral("Entrepôt Est"));
    EXPECT_EQ(e.livre_adresse->toPlainText(), QStringLiteral("9 rue B\nLévis"));
    EXPECT_EQ(e.mode_liv->currentText(), QStringLiteral("Purolator"));
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Livraison"));
    // The accepted delivery line takes the first blank row of the grid, with a quantity of 1.
    EXPECT_EQ(t()->item(0, 1)->text(), QStringLiteral("Livraison — Purolator"));
    EXPECT_EQ(t()->item(0, 2)->text(), QStringLiteral("1"));
    e.mode_liv->setCurrentText(QStringLiteral("Postes Canada"));
    // Changing the carrier rewrites the description of the line already added. Neither a second
    // line nor a second question comes of it, which the unchanged count of boxes confirms.
    EXPECT_EQ(t()->item(0, 1)->text(), QStringLiteral("Livraison — Postes Canada"));
    EXPECT_EQ(d.boites().size(), 1u);
    const app::editeur::ContenuEditeur contenu = e.contenu();
    EXPECT_EQ(contenu.livre_a_nom, "Entrepôt Est");
    EXPECT_EQ(contenu.mode_livraison, "Postes Canada");

    // The walk-in client has no book.
    e.combo_client->setCurrentIndex(entree_client(occ_));
    EXPECT_EQ(e.carnet->count(), 1);
    e.cb_livraison->setChecked(false);
    // Once the delivery box is unticked, the content to save names no recipient.
    EXPECT_FALSE(e.contenu().livre_a_nom);
}

// ---------------------------------------------------------------- loading

TEST_F(Editeur, UnBrouillonEnregistreSeRouvreTelQuel) {
    const std::int64_t roy = client("Roy", "Anne", true);
    const std::int64_t pain = article("PAIN", "Pain", "4.25", "detaxee", "bien");
    const std::int64_t id = moteur::factures::creer_brouillon(c(), roy, "facture");
    // The line is stored as taxable but refers to a zero-rated article, a mismatch made on purpose
    // for the check on the nature at the end.
    moteur::factures::ajouter_ligne(c(), id, "Pain tranché", D("2"), D("4.25"), "taxable", pain);
    moteur::factures::ajouter_ligne(c(), id, "Conception (exonérée)", D("1.5"), D("80"), "exoneree");
    moteur::factures::ajouter_ligne(c(), id, "Merci!", D("1"), D("0"), "taxable", std::nullopt, "texte");
    // The fields are written directly so that each holds something the editor would not put there
    // by itself: a due date that does not follow from the condition, a missing recipient beside a
    // filled address, a note made of spaces. Any default applied over them on loading would show.
    c().executer("UPDATE facture SET bon_commande='PO-9', condition_paiement='Selon entente', date_emission='2025-06-02', "
                 "date_echeance='2025-06-20', livre_a_nom=NULL, livre_a_adresse='2 rue C', mode_livraison='Purolator', "
                 "livre_note='Suivi 42', note_client='  ', note_interne='Appeler', est_recurrente=1, "
                 "frequence='trimestrielle', prochaine_echeance='2025-09-02' WHERE id=?",
                 {id});
    // The article is deactivated after the line was stored, so the line points to an article the
    // code list no longer offers.
    c().executer("UPDATE article SET actif=0 WHERE id=?", {pain});
    test::DemandesScriptees d;  // nothing may be asked while loading
    EditeurFacture& e = ouvrir(id);
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Facture (brouillon)"));
    // Three lines give three rows; the blank ones of a new document are not added.
    ASSERT_EQ(t()->rowCount(), 3);
    EXPECT_EQ(t()->item(0, 1)->text(), QStringLiteral("Pain tranché"));
    EXPECT_EQ(code(0)->currentText(), QString());  // archived: no code, the id stays
    EXPECT_EQ(meta(0, 0), std::to_string(pain));
    EXPECT_EQ(t()->item(1, 2)->text(), QStringLiteral("1.5"));
    EXPECT_EQ(t()->item(1, 4)->text(), QStringLiteral("120.00"));
    // A mark saved in the text by an older version shows once.
    EXPECT_EQ(app::editeur::description_affichee(t()->model()->index(1, 1)), QStringLiteral("Conception (exonérée)"));
    // The stored quantity of the comment is 1, but a comment shows no figures.
    EXPECT_EQ(t()->item(2, 2)->text(), QString());
    EXPECT_EQ(t()->item(2, 4)->text(), QStringLiteral("—"));
    EXPECT_EQ(e.combo_client->currentText(), QStringLiteral("Roy, Anne"));
    EXPECT_TRUE(e._po_obligatoire);
    EXPECT_EQ(e.condition->currentText(), QStringLiteral("Selon entente"));
    EXPECT_EQ(e.date_em->date(), QDate(2025, 6, 2));
    // Eighteen days after the issue, this date was set by hand. Loading the issue date or the
    // condition must not recompute it.
    EXPECT_EQ(e.date_ech->date(), QDate(2025, 6, 20));
    EXPECT_TRUE(e.cb_livraison->isChecked());
    EXPECT_EQ(e.livre_nom->text(), QString());  // not pre-filled over the stored empty name
    EXPECT_EQ(e.mode_liv->currentText(), QStringLiteral("Purolator"));
    EXPECT_FALSE(e.zone_notes->isHidden());
    EXPECT_TRUE(e.rec->isChecked());
    EXPECT_EQ(e.rec_freq->currentData().toString(), QStringLiteral("trimestrielle"));
    EXPECT_EQ(e.b_finaliser->text(), QStringLiteral("Enregistrer le &modèle"));
    EXPECT_TRUE(d.posees().empty());

    // What the editor would save is what was stored.
    const app::editeur::ContenuEditeur k = e.contenu();
    EXPECT_EQ(k.client_id, roy);
    EXPECT_EQ(k.bon_commande, "PO-9");
    EXPECT_EQ(k.condition_paiement, "Selon entente");
    EXPECT_EQ(k.date_emission, "2025-06-02");
    EXPECT_EQ(k.date_echeance, "2025-06-20");
    EXPECT_FALSE(k.livre_a_nom);
    EXPECT_EQ(k.livre_a_adresse, "2 rue C");
    EXPECT_EQ(k.livre_note, "Suivi 42");
    // A note made of spaces counts as no note at all, both here and in what would be saved.
    EXPECT_FALSE(k.note_client);
    EXPECT_EQ(k.note_interne, "Appeler");
    EXPECT_EQ(k.frequence, "trimestrielle");
    EXPECT_EQ(k.prochaine_echeance, "2025-09-02");
    ASSERT_EQ(k.lignes.size(), 3u);
    EXPECT_EQ(k.lignes[0].article_id, pain);
    EXPECT_EQ(k.lignes[0].nature, "detaxee");  // the article's, copied when stored
    EXPECT_EQ(k.lignes[0].quantite, D("2"));
    EXPECT_EQ(k.lignes[1].description, "Conception (exonérée)");
    EXPECT_EQ(k.lignes[1].prix_unitaire, D("80"));
    EXPECT_EQ(k.lignes[2].type_ligne, "texte");
}

// ---------------------------------------------------------------- closing

TEST_F(Editeur, LaGardeDeFermetureDemandeQuandLaGrilleAChange) {
    const std::int64_t roy = client("Roy", "Anne");
    // Clicks the button "Fermer", found by its caption without the '&' of its shortcut, and tells
    // whether the editor closed. The result is first set to Rejected; closing by this button turns
    // it into Accepted, so a result still at Rejected means the editor stayed open.
    const auto sortir = [this] {
        ed_->setResult(QDialog::Rejected);
        for (QPushButton* b : ed_->findChildren<QPushButton*>()) {
            if (QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("Fermer")) b->click();
        }
        return ed_->result() == QDialog::Accepted;
    };
    {
        ouvrir();
        test::DemandesScriptees d;
        EXPECT_TRUE(sortir());  // nothing typed: no question
        EXPECT_TRUE(d.posees().empty());
    }
    const struct {
        const char* reponse;
        bool ferme;
        std::size_t boites;
    } cas[] = {{"Annuler", false, 1}, {"Ne pas enregistrer", true, 1}, {"Enregistrer", true, 1}};
    // One draft serves the three answers. It gives the editor an existing record to save into when
    // the answer is "Enregistrer".
    const std::int64_t brouillon = moteur::factures::creer_brouillon(c(), roy);
    for (const auto& k : cas) {
        SCOPED_TRACE(k.reponse);
        EditeurFacture& e = ouvrir();
        e.combo_client->setCurrentIndex(entree_client(roy));
        // Takes the present state as the saved one. The price typed next is then the single
        // difference the guard can find.
        e.marquer_enregistre(brouillon);
        taper(3, 3, QStringLiteral("12,50"));
        test::DemandesScriptees d;
        d.cliquer(QString::fromUtf8(k.reponse));
        EXPECT_EQ(sortir(), k.ferme);
        ASSERT_EQ(d.boites().size(), k.boites);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Modifications non enregistrées"));
        // The editor object outlives its closing because the fixture owns it, so the grid can
        // still be read: the entry is there whatever the answer was.
        EXPECT_EQ(t()->item(3, 3)->text(), QStringLiteral("12.50"));
    }
    // Once saved, only later changes count.
    EditeurFacture& e = ouvrir();
    taper(0, 1, QStringLiteral("Travaux"));
    // No save runs here: marking the document is enough to make the row typed before it count as
    // saved, so closing raises no question.
    e.marquer_enregistre(7);
    EXPECT_TRUE(e.lbl_statut->text().startsWith(QStringLiteral("Sauvegardé ✓ ")));
    test::DemandesScriptees d;
    EXPECT_TRUE(sortir());
}

}  // namespace

namespace {

// Two ways out are compared. The "Fermer" button leaves the stored size alone, while close(),
// which is what the title bar triggers, writes it to the configuration.
TEST_F(Editeur, LaBarreDeTitreRetientLaTailleEtSortirNon) {
    const auto geometrie = [this] {
        return c().valeur("SELECT valeur FROM config WHERE cle='geometrie_editeur'").texte_opt();
    };
    {
        EditeurFacture& e = ouvrir();
        for (QPushButton* b : e.findChildren<QPushButton*>()) {
            if (QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("Fermer")) b->click();
        }
        EXPECT_FALSE(geometrie());
    }
    EditeurFacture& e = ouvrir();
    e.resize(900, 700);
    EXPECT_TRUE(e.close());
    ASSERT_TRUE(geometrie());
    // The value is stored with its quotes, so an empty one would read as two quote characters. The
    // test wants a real geometry.
    EXPECT_NE(*geometrie(), "\"\"");
}

// The rows are lettered so that each insertion or deletion can be followed by its neighbours. The
// argument of _inserer_visible() is the offset from the current row: 0 inserts above it, 1 below.
TEST_F(Editeur, LesBoutonsDeLignesAjoutentInserentEtSupprimentOuIlFaut) {
    EditeurFacture& e = ouvrir();
    t()->setRowCount(0);
    for (const char* d : {"A", "B", "C", "D", "E"}) e._ajouter_rangee(QString::fromUtf8(d));
    // No current row: both insertions append, deleting does nothing.
    t()->setCurrentCell(-1, -1);
    e._inserer_visible(0);
    e._supprimer_rangee();
    EXPECT_EQ(t()->rowCount(), 6);
    EXPECT_EQ(t()->item(5, 1)->text(), QString());
    t()->setCurrentCell(1, 1);
    e._inserer_visible(0);
    EXPECT_EQ(t()->item(1, 1)->text(), QString());
    EXPECT_EQ(t()->item(2, 1)->text(), QStringLiteral("B"));
    // The current row is still B, pushed from 1 to 2 by the insertion, so the next actions apply
    // to the line the user had chosen. The grid now reads A, blank, B, C, D, E, blank.
    EXPECT_EQ(t()->currentRow(), 2);
    e._inserer_visible(1);
    EXPECT_EQ(t()->item(3, 1)->text(), QString());
    EXPECT_EQ(t()->item(4, 1)->text(), QStringLiteral("C"));
    // Removes B from row 2. Eight rows become seven, and the blank one that was inserted below it
    // moves up into its place.
    e._supprimer_rangee();
    EXPECT_EQ(t()->rowCount(), 7);
    EXPECT_EQ(t()->item(2, 1)->text(), QString());
    // A code box answers for the row it stands in now, not the one it was made for.
    article("PAIN", "Pain", "4");
    e._ajouter_rangee({}, QStringLiteral("1"), QStringLiteral("0"), std::nullopt, "taxable", "service", 0);
    // This box is made at row 0, and the next insertion at 0 pushes it down to row 1. Choosing an
    // article in it must then fill row 1; a row number remembered when it was created would fill
    // row 0.
    QComboBox* boite = code(0);
    EXPECT_EQ(code(1)->count(), 1);  // made before the article existed
    e._ajouter_rangee({}, QStringLiteral("1"), QStringLiteral("0"), std::nullopt, "taxable", "service", 0);
    boite->setCurrentIndex(1);
    EXPECT_EQ(t()->item(1, 1)->text(), QStringLiteral("Pain (catalogue)"));
    EXPECT_EQ(t()->item(0, 1)->text(), QString());
}

}  // namespace

namespace {

TEST_F(Editeur, EntreeDescendDUneLigneEtOuvreUneLigneAuBas) {
    EditeurFacture& e = ouvrir();
    e.show();
    // Keyboard focus needs an active window, so this test, unlike most of the others, shows the
    // editor and activates it.
    QApplication::setActiveWindow(&e);
    t()->setFocus();
    t()->setCurrentCell(3, 0);
    QTest::keyClick(t(), Qt::Key_Return);
    EXPECT_EQ(t()->currentRow(), 4);
    EXPECT_EQ(t()->currentColumn(), 1);  // from the code box, into the description
    // Row 19 is the last of the twenty. Enter opens a row below it and stays in the price column,
    // while from the code column it had moved to the description.
    t()->setCurrentCell(19, 3);
    QTest::keyClick(t(), Qt::Key_Enter);
    EXPECT_EQ(t()->rowCount(), 21);
    EXPECT_EQ(t()->currentRow(), 20);
    EXPECT_EQ(t()->currentColumn(), 3);
    // The focus elsewhere: the grid does not move.
    e.po->setFocus();
    // The handler is called directly while the purchase order field has the focus. It must find
    // that the grid is not being used and leave both the current row and the row count alone.
    e._entree_ligne();
    EXPECT_EQ(t()->currentRow(), 20);
    EXPECT_EQ(t()->rowCount(), 21);
}

// Typed figures, once in the grid, read like the computed ones beside them:
// a point, no space between thousands, money with its cents.
TEST_F(Editeur, UnChiffreTapeSEcritCommeCeuxQueLaGrilleCalcule) {
    const std::int64_t roy = client("Roy", "Anne");
    ouvrir_pour(roy);
    taper(0, 1, QStringLiteral("Pose"));
    // A price keeps at least two decimals and loses the zeros beyond them: 12 becomes 12.00 and
    // 12,3400 becomes 12.34, but 0,0125 stays whole. A quantity loses its trailing zeros
    // altogether, so 1,50 becomes 1.5.
    const struct {
        int colonne;
        const char* tape;
        const char* ecrit;
    } cas[] = {
        {3, "1 234,50", "1234.50"}, {3, "0,335", "0.335"},   {3, "12", "12.00"},  {3, "0,0125", "0.0125"},
        {3, "12,3400", "12.34"},    {2, "1 000", "1000"},     {2, "1,50", "1.5"},  {2, " 2 ", "2"},
        {3, "abc", "abc"},  // no number: left for the reading to name
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.tape);
        taper(0, k.colonne, QString::fromUtf8(k.tape));
        EXPECT_EQ(t()->item(0, k.colonne)->text(), QString::fromUtf8(k.ecrit));
    }
    taper(0, 3, QStringLiteral("0,0125"));
    taper(0, 2, QStringLiteral("1 000"));
    // The amount uses the full price: 1000 × 0.0125 = 12.50. A price rounded to the cent first
    // would have given 10.00.
    EXPECT_EQ(t()->item(0, 4)->text(), QStringLiteral("12.50"));
}

// The keys as the system hands them out: to the completion list while it is
// open, else to the window, where the focus takes them.
void frapper(QWidget& fenetre, Qt::Key touche) {
    // windowHandle() exists once the window has been created on the platform, so the editor must
    // be shown before this helper is used.
    QWidget* liste = QApplication::activePopupWidget();
    QTest::keyClick((liste != nullptr ? liste : &fenetre)->windowHandle(), touche);
}
void taper_au_clavier(QWidget& fenetre, const char* texte) {
    for (const char* c = texte; *c != 0; ++c) {
        // The list is looked up again for each character, because the first ones typed may open it
        // and the following ones must then go to it. The text is sent byte by byte, so it has to
        // be plain ASCII.
        QWidget* liste = QApplication::activePopupWidget();
        QTest::keyClick((liste != nullptr ? liste : &fenetre)->windowHandle(), *c);
    }
}

// An article chosen from the code box with the keyboard fills its row as a
// click in the completion list does, and saving stores the catalogue's line
// without asking to create any article.
TEST_F(Editeur, UnCodeChoisiAuClavierRemplitLaRangeeCommeUnClic) {
    const std::int64_t hr = article("SRV-HR", "Main-d'œuvre", "85");
    const std::int64_t km = article("SRV-KM", "Kilométrage", "0.61");
    const std::int64_t vis = article("VIS-INOX", "Vis inox", "0.0125", "taxable", "bien");
    // The three articles get different units, so the unit stored on each saved line tells which
    // article it was taken from.
    c().executer("UPDATE article SET unite='heure' WHERE id=?", {hr});
    c().executer("UPDATE article SET unite='km' WHERE id=?", {km});
    c().executer("UPDATE article SET unite='unité' WHERE id=?", {vis});
    c().commit();
    const std::int64_t roy = client("Roy", "Anne");
    EditeurFacture& e = ouvrir_pour(roy);
    e.show();
    QApplication::setActiveWindow(&e);

    // Three ways of choosing: arrow down then Enter in the list, the whole code then Enter, and a
    // click on the first entry of the list.
    enum class Geste { bas_entree, code_entree, clic };
    const struct {
        const char* tape;
        Geste geste;
        std::int64_t article;
        const char* code;
        const char* description;
        const char* prix;
        const char* montant;
    } cas[] = {
        {"SRV", Geste::bas_entree, hr, "SRV-HR", "Main-d'œuvre (catalogue)", "85.00", "85.00"},
        {"SRV", Geste::clic, hr, "SRV-HR", "Main-d'œuvre (catalogue)", "85.00", "85.00"},
        {"VIS-INOX", Geste::code_entree, vis, "VIS-INOX", "Vis inox (catalogue)", "0.0125", "0.01"},
        {"srv-km", Geste::code_entree, km, "SRV-KM", "Kilométrage (catalogue)", "0.61", "0.61"},
    };
    for (int r = 0; r < 4; ++r) {
        const auto& k = cas[r];
        SCOPED_TRACE(k.code);
        t()->setCurrentCell(r, 0);
        code(r)->lineEdit()->setFocus();
        taper_au_clavier(e, k.tape);
        QAbstractItemView* liste = code(r)->completer()->popup();
        // Typing must have opened the list; otherwise the keys below would go to the grid and test
        // something else.
        ASSERT_TRUE(liste->isVisible());
        if (k.geste == Geste::bas_entree) {
            frapper(e, Qt::Key_Down);
            EXPECT_EQ(code(r)->currentText(), QStringLiteral("SRV-HR"));  // the code, never "code — label"
            frapper(e, Qt::Key_Return);
        } else if (k.geste == Geste::code_entree) {
            frapper(e, Qt::Key_Return);
        } else {
            const QModelIndex premiere = liste->model()->index(0, 0);
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(premiere).center());
        }
        EXPECT_FALSE(liste->isVisible());
        EXPECT_EQ(code(r)->currentText(), QString::fromUtf8(k.code));
        EXPECT_EQ(t()->item(r, 1)->text(), QString::fromUtf8(k.description));
        EXPECT_EQ(t()->item(r, 2)->text(), QStringLiteral("1"));
        EXPECT_EQ(t()->item(r, 3)->text(), QString::fromUtf8(k.prix));
        EXPECT_EQ(t()->item(r, 4)->text(), QString::fromUtf8(k.montant));
        EXPECT_EQ(meta(r, 0), std::to_string(k.article));
        // Choosing took the key: the grid did not move on with it.
        EXPECT_EQ(t()->currentRow(), r);
    }
    // With the list closed, Enter is the grid's again.
    frapper(e, Qt::Key_Return);
    EXPECT_EQ(t()->currentRow(), 4);

    // Saved, the lines are the catalogue's; no article is offered.
    test::DemandesScriptees q;
    // No answer is scripted, so the save has to succeed without asking anything.
    ASSERT_TRUE(e._enregistrer());
    EXPECT_TRUE(q.boites().empty());
    const std::int64_t fid = c().valeur("SELECT MAX(id) FROM facture").entier();
    // Lines are read in the order of their position, which is the order of the grid rows, so line
    // r can be compared with case r.
    const auto lignes = c().executer("SELECT article_id, description, prix_unitaire, unite_figee, montant FROM "
                                     "ligne_facture WHERE facture_id=? ORDER BY position",
                                     {fid})
                            .lignes;
    ASSERT_EQ(lignes.size(), 4u);
    const char* unites[] = {"heure", "heure", "unité", "km"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(cas[r].code);
        EXPECT_EQ(lignes[r][0].entier(), cas[r].article);
        EXPECT_EQ(lignes[r][1].texte(), cas[r].description);
        EXPECT_EQ(lignes[r][2].decimal(), D(cas[r].prix));
        EXPECT_EQ(lignes[r][3].texte(), unites[r]);
        EXPECT_EQ(lignes[r][4].decimal(), D(cas[r].montant));
    }
    // The catalogue still has the three articles of the start: saving lines chosen by code created
    // none.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM article"), 3);
}

// A code typed whole, then Enter with the list closed: the code is chosen
// before the grid moves down, so the row is filled, not left at 0 $.
TEST_F(Editeur, UnCodeEntierPuisEntreeListeFermeeRemplitAvantDeDescendre) {
    article("SRV-HR", "Main-d'œuvre", "85");
    EditeurFacture& e = ouvrir_pour(client("Roy", "Anne"));
    e.show();
    QApplication::setActiveWindow(&e);
    t()->setCurrentCell(0, 0);
    code(0)->lineEdit()->setFocus();
    code(0)->setEditText(QStringLiteral("SRV-HR"));  // pasted: no completion list
    // Makes sure that no list is open, since frapper() would otherwise send Enter to the list and
    // not to the window.
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    frapper(e, Qt::Key_Return);
    EXPECT_EQ(t()->item(0, 1)->text(), QString::fromUtf8("Main-d'œuvre (catalogue)"));
    EXPECT_EQ(t()->item(0, 4)->text(), QStringLiteral("85.00"));
    // One press of Enter does both things in order: the row is filled, then the grid moves down by
    // one.
    EXPECT_EQ(t()->currentRow(), 1);
}

}  // namespace
