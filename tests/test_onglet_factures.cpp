// The invoices-and-quotes tab on a company base: rows, colours, filters,
// footer, the opening of a row and the actions on the chosen document.

#include "app/onglets/onglet_factures.h"
#include "app/commun/montant_texte.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/demo.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/fiches/archivage.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/machine.h"

#include "support/demandes_scriptees.h"
#include "support/base_societe.h"
#include "support/clavier.h"
#include "support/refus_tapes.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <map>
#include <set>

namespace {

namespace bd = moteur::bd;
using app::onglets::OngletFactures;
using app::onglets::ROLE_ID;
using app::onglets::ROLE_STATUT;
using app::onglets::ROLE_TYPE;
using moteur::Decimal;
using test::Document;

// Fixture for the tests on a small company base. A test inserts its rows first, then calls
// onglet(), which commits them and builds the tab; the helpers that read the table or the buttons
// dereference onglet_ and therefore need that call before them. Rows move at each reload, so a
// document is kept by its id and its row looked up again.
class OngletFacturesTest : public test::BaseSociete {
protected:
    // The base must be set up first, since the client Roy is inserted into it. His id serves as
    // the default customer of the documents.
    void SetUp() override {
        BaseSociete::SetUp();
        roy_ = s().client("Roy");
    }
    // The tab works on the connection c(), so it is destroyed before the base class tears its own
    // state down.
    void TearDown() override {
        onglet_.reset();
        BaseSociete::TearDown();
    }

    // A bare draft written by direct SQL: no number, no issue date, no amounts and no lines. It
    // returns the id of the new row and does not commit; onglet() does that afterwards.
    std::int64_t brouillon(const std::string& type = "facture") {
        return c()
            .executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (?,?,'brouillon')", {roy_, type})
            .dernier_id;
    }
    // An issued invoice and a quote of Roy, each with one line, in a built tab.
    std::pair<std::int64_t, std::int64_t> emise_et_soumission() {
        // The total is the 80.00 line with both taxes on it: 5 % is 4.00, 9.975 % is 7.98, hence
        // 91.98.
        const auto emise = s().document(
            Document("facture", "2025-001", 1, "2025-02-05").de(roy_).ligne("taxable", "80").montants("80", "91.98"));
        const auto soumission =
            s().document(Document("soumission", "S-2025-001", 1, "2025-02-06").de(roy_).ligne("taxable", "50"));
        onglet();
        return {emise, soumission};
    }
    // The tab, built once the rows above are committed.
    OngletFactures& onglet() {
        // A second call builds a new tab before the assignment destroys the former one, so a
        // table, filter or button pointer taken earlier must not be used after it. Tests call it
        // again to have a changed setting read afresh.
        c().commit();
        onglet_ = std::make_unique<OngletFactures>(c());
        return *onglet_;
    }
    // Searches the rows by the id stored in column 0, not by the displayed number, which drafts do
    // not have. The result is -1 when the document is deleted or hidden by a filter, and some
    // tests check for exactly that.
    int rangee_de(std::int64_t id) {
        for (int r = 0; r < onglet_->tbl()->rowCount(); ++r) {
            if (onglet_->tbl()->item(r, 0)->data(ROLE_ID).toLongLong() == id) return r;
        }
        return -1;
    }
    // Compares the label without the & that marks a keyboard shortcut; the rest must match
    // exactly, down to the ellipsis of "Note de crédit…". A label not found records a failure and
    // gives null.
    QPushButton* bouton(const QString& texte) {
        for (QPushButton* b : onglet_->findChildren<QPushButton*>()) {
            if (QString(b->text()).remove(QLatin1Char('&')) == texte) return b;
        }
        ADD_FAILURE() << "pas de bouton " << texte.toStdString();
        return nullptr;
    }
    // Makes the row current without emitting cellClicked, so nothing opens. Column 1 keeps clear
    // of the icon cell in column 0. An id that is not listed gives row -1, which leaves no current
    // cell.
    void choisir(std::int64_t id) { onglet_->tbl()->setCurrentCell(rangee_de(id), 1); }
    // Null until onglet() has run.
    std::unique_ptr<OngletFactures> onglet_;
    std::int64_t roy_ = 0;
};

// One document per status, read back cell by cell. The documents are inserted in another order
// than the one expected, so the sorting is checked along with the display.
TEST_F(OngletFacturesTest, CouleursLettresEtIconesParStatut) {
    const auto payee = s().document(Document("facture", "2025-001", 1, "2025-02-01").de(roy_).en("payee").montants("10", "12.50"));
    // The status cell of the paid invoice must show this payment date, 2025-02-11, and not the
    // issue date of 2025-02-01.
    s().paiement(payee, "2025-02-11", "12.50", "Interac");
    const auto retard = s().document(Document("facture", "2025-002", 2, "2025-02-02").de(roy_).montants("5", "5"));
    // The day before the clock's 30 June 2025, which is also the end an untouched period shows:
    // one day past due is enough to be late.
    c().executer("UPDATE facture SET date_echeance='2025-06-29' WHERE id=?", {retard});
    // A credit note past its due date is still no debt: negative, never late.
    const auto credit =
        s().document(Document("note_credit", "NC-2025-001", 1, "2025-02-03").de(roy_).montants("10", "11.50"));
    c().executer("UPDATE facture SET date_echeance='2025-03-05' WHERE id=?", {credit});
    // Issued on the same day as the credit note but inserted after it; the expected table lists it
    // first. With no due date set, it is owed without being late.
    const auto recevoir = s().document(Document("facture", "2025-004", 4, "2025-02-03").de(roy_).montants("7", "8"));
    const auto soumission = s().document(Document("soumission", "S-2025-001", 1, "2025-02-04").de(roy_));
    const auto annulee = s().document(Document("facture", "2025-003", 3, "2025-02-05").de(roy_).en("annulee"));
    const auto b = brouillon("soumission");
    onglet();

    // The expected rows from top to bottom: the undated draft first, then the issue dates from the
    // latest to the earliest. An empty colour stands for a cell without a brush of its own. The
    // credit note is stored as 11.50 and shown as -11.50, and the draft shows no total at all.
    const struct {
        std::int64_t id;
        const char *icone, *numero, *lettre, *total, *statut, *couleur, *code;
    } cas[] = {
        {b, "✏", "(brouillon)", "S", "", "✏️ Brouillon", "#64748b", "brouillon"},
        {annulee, "👁", "2025-003", "F", "0.00\u00a0$", "⛔ Annulée", "#94a3b8", "annulee"},
        {soumission, "👁", "S-2025-001", "S", "0.00\u00a0$", "📄 Émise", "", "soumission"},
        {recevoir, "👁", "2025-004", "F", "8.00\u00a0$", "🟠 À recevoir", "#ea580c", "a_recevoir"},
        {credit, "👁", "NC-2025-001", "NC", "-11.50\u00a0$", "↩️ Note de crédit émise", "#475569", "note_credit"},
        {retard, "👁", "2025-002", "F", "5.00\u00a0$", "🛑 En retard", "#b42318", "en_retard"},
        {payee, "👁", "2025-001", "F", "12.50\u00a0$", "✅ Payée · 2025-02-11", "#067647", "payee"},
    };
    QTableWidget* t = onglet_->tbl();
    // Stops the test on a wrong count, because the loop uses the row number as an index into the
    // expected table.
    ASSERT_EQ(t->rowCount(), static_cast<int>(std::size(cas)));
    for (int r = 0; r < t->rowCount(); ++r) {
        const auto& k = cas[r];
        EXPECT_EQ(t->item(r, 0)->data(ROLE_ID).toLongLong(), k.id);
        EXPECT_EQ(t->item(r, 0)->data(ROLE_STATUT).toString(), k.code);
        EXPECT_EQ(t->item(r, 0)->text(), k.icone);
        EXPECT_EQ(t->item(r, 1)->text(), k.numero);
        EXPECT_EQ(t->item(r, 2)->text(), k.lettre);
        EXPECT_EQ(t->item(r, 5)->text(), k.total);
        EXPECT_EQ(t->item(r, 6)->text(), k.statut);
        // The icon cell keeps the default brush in every row, even where the rest of the row is
        // coloured.
        EXPECT_FALSE(t->item(r, 0)->foreground().style() != Qt::NoBrush) << r;
        for (int col = 1; col <= 6; ++col) {
            const QBrush pinceau = t->item(r, col)->foreground();
            // A brush without a style still reports a colour, black by default, so it is turned
            // into an empty text before the comparison.
            EXPECT_EQ(pinceau.style() == Qt::NoBrush ? QString() : pinceau.color().name(), k.couleur) << r << col;
        }
    }
    EXPECT_EQ(t->item(1, 0)->data(ROLE_TYPE).toString(), "facture");
    EXPECT_EQ(t->item(0, 0)->toolTip(), "Modifier le brouillon");
    EXPECT_EQ(t->item(1, 0)->toolTip(), "Consulter / imprimer");
}

TEST_F(OngletFacturesTest, PiedAvecNotesDeCreditNegativesQuelsQueSoientLesFiltres) {
    s().document(Document("facture", "2025-001", 1, "2025-01-10").de(roy_).montants("1000", "1149.75")
                     .taxe("TPS", "50").taxe("TVQ", "99.75"));
    s().document(Document("note_credit", "NC-2025-001", 1, "2025-02-10").de(roy_).montants("100", "114.98")
                     .taxe("TPS", "5").taxe("TVQ", "9.98"));
    brouillon();
    onglet();
    // Credit notes are subtracted: 1000 - 100 = 900.00, 50 - 5 = 45.00, 99.75 - 9.98 = 89.77 and
    // 1149.75 - 114.98 = 1034.77. The draft is not counted, hence 2 issued for three rows.
    const QString attendu = "2 émises — Sous-total 900.00\u00a0$ · TPS 45.00\u00a0$ · TVQ 89.77\u00a0$ · Total 1034.77\u00a0$";
    EXPECT_EQ(onglet_->lbl_tot_f()->text(), attendu);
    EXPECT_EQ(onglet_->lbl_tot_f()->styleSheet(), "");

    // "✅ Payées" hides the three rows read, and says so; the totals stay.
    onglet_->filtre_statut()->setCurrentIndex(onglet_->filtre_statut()->findData(QStringLiteral("payee")));
    EXPECT_EQ(onglet_->tbl()->rowCount(), 0);
    EXPECT_EQ(onglet_->lbl_tot_f()->text(),
              attendu + "   |   🔍 3 masquées par le filtre — choisissez « Tous les statuts » pour tout voir");
    // "✏️ Brouillons" hides two.
    onglet_->filtre_statut()->setCurrentIndex(onglet_->filtre_statut()->findData(QStringLiteral("brouillon")));
    EXPECT_EQ(onglet_->tbl()->rowCount(), 1);
    EXPECT_TRUE(onglet_->lbl_tot_f()->text().contains("🔍 2 masquées par le filtre"));
    // Entry 0 is the one for all statuses; with nothing hidden, the note about masked rows
    // disappears from the footer.
    onglet_->filtre_statut()->setCurrentIndex(0);
    EXPECT_EQ(onglet_->lbl_tot_f()->text(), attendu);

    // A period without anything issued.
    onglet_->f_du()->setDate(QDate(2025, 6, 1));
    EXPECT_EQ(onglet_->tbl()->rowCount(), 3) << "a date alone reloads nothing";
    bouton("Appliquer")->click();
    // The row left is the draft: having no issue date, it stays listed whatever the period.
    EXPECT_EQ(onglet_->tbl()->rowCount(), 1);
    // With no tax to itemise, one "Taxes" amount replaces the amounts by code, and zero takes the
    // singular "émise".
    EXPECT_EQ(onglet_->lbl_tot_f()->text(), "0 émise — Sous-total 0.00\u00a0$ · Taxes 0.00\u00a0$ · Total 0.00\u00a0$");
}

// The sales stay at 24000 while the threshold is lowered, which moves the footer from a plain
// share to a warning and then to no share at all.
TEST_F(OngletFacturesTest, SeuilDuPetitFournisseur) {
    // The threshold part of the footer is tested under this tax regime; the other tests leave the
    // regime alone and expect footers without it.
    s().emetteur("Atelier", "Atelier inc.", "petit_fournisseur");
    s().document(Document("facture", "2025-001", 1, "2025-05-01").de(roy_).montants("24000", "24000").ligne("taxable", "24000"));
    onglet();
    EXPECT_TRUE(onglet_->lbl_tot_f()->text().endsWith(
        "   |   Seuil 30000.00\u00a0$ (12 mois, info au 2026-07-31 — modifiable ⚙) : 24000.00\u00a0$ (80 %)"));
    // 24000 / 30000 gives 80 %, still under the threshold but already coloured as a caution.
    EXPECT_EQ(onglet_->lbl_tot_f()->styleSheet(), "color:#B45309;font-weight:600");

    moteur::config::ecrire(c(), "seuil_petit_fournisseur", moteur::Json{{"montant", "20000"}, {"en_date_du", "2026-01-01"}});
    // The tab is built again, which also commits the setting just written. Now 24000 / 20000 gives
    // 120 %, so the footer adds the advice about registering and changes colour.
    onglet();
    EXPECT_TRUE(onglet_->lbl_tot_f()->text().endsWith(
        "(120 %) — vérifiez votre obligation d'inscription (Revenu Québec; ⚙ Taxes)"));
    EXPECT_EQ(onglet_->lbl_tot_f()->styleSheet(), "color:#B42318;font-weight:600");

    // A threshold of 0 never divides: the part stops at the sales.
    moteur::config::ecrire(c(), "seuil_petit_fournisseur", moteur::Json{{"montant", "0"}, {"en_date_du", "2026-01-01"}});
    onglet();
    EXPECT_TRUE(onglet_->lbl_tot_f()->text().endsWith(
        "   |   Seuil 0.00\u00a0$ (12 mois, info au 2026-01-01 — modifiable ⚙) : 24000.00\u00a0$"));
    // With no share to judge, the footer goes back to its plain style.
    EXPECT_EQ(onglet_->lbl_tot_f()->styleSheet(), "");
}

// The archived client leaves the filter, but not the list. The three invoices belong to three
// different clients, so choosing one client must leave a single row.
TEST_F(OngletFacturesTest, FiltreClientSansArchivesEtFiltrage) {
    const auto tremblay = s().client("Tremblay");
    const auto archive = s().client("Archivé");
    c().executer("UPDATE client SET actif=0, archive_le='2025-01-01' WHERE id=?", {archive});
    s().document(Document("facture", "2025-001", 1, "2025-01-10").de(roy_));
    const auto t1 = s().document(Document("facture", "2025-002", 2, "2025-01-11").de(tremblay));
    s().document(Document("facture", "2025-003", 3, "2025-01-12").de(archive));
    onglet();
    QComboBox* f = onglet_->filtre_client();
    // Four entries: all clients, the walk-in client, Roy and Tremblay. The archived client would
    // be a fifth.
    ASSERT_EQ(f->count(), 4);
    EXPECT_EQ(f->itemText(0), "Tous les clients");
    // A null value, not an id such as 0, marks the entry that filters on no client.
    EXPECT_TRUE(f->itemData(0).isNull());
    EXPECT_EQ(f->itemData(1).toLongLong(), 1);  // the walk-in client first
    EXPECT_EQ(f->itemText(2), "Roy");
    EXPECT_EQ(f->itemText(3), "Tremblay");
    EXPECT_EQ(onglet_->tbl()->rowCount(), 3) << "the archived client's documents stay listed";

    // Choosing an entry reloads the list at once, unlike a date, which waits for "Appliquer".
    f->setCurrentIndex(3);
    ASSERT_EQ(onglet_->tbl()->rowCount(), 1);
    EXPECT_EQ(onglet_->tbl()->item(0, 0)->data(ROLE_ID).toLongLong(), t1);
}

// Each end of the period is followed separately: as long as the user has not set it, a reload
// moves it with the clock; once set, it stays.
TEST_F(OngletFacturesTest, UnePeriodeLaisseeTelleSuitLeCalendrier) {
    // The clock is set before the tab is built, because the tab takes its starting period from it.
    moteur::horloge::fixer(QDateTime(QDate(2025, 12, 31), QTime(17, 0)));
    s().document(Document("facture", "2025-001", 1, "2025-12-31").de(roy_).montants("100", "100"));
    onglet();
    ASSERT_EQ(onglet_->tbl()->rowCount(), 1);
    // Left open overnight, at a new year: the list and its totals take the new day in.
    moteur::horloge::fixer(QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    const auto neuve = s().document(Document("facture", "2026-001", 1, "2026-01-02").de(roy_).montants("80", "80"));
    c().commit();
    // Neither date has been touched, so the start goes to the first day of the new year and the
    // end to the current day. The invoice of 31 December falls out of the period and the one of 2
    // January comes in.
    onglet_->recharger();
    EXPECT_EQ(onglet_->f_du()->date(), QDate(2026, 1, 1));
    EXPECT_EQ(onglet_->f_au()->date(), QDate(2026, 1, 2));
    ASSERT_EQ(onglet_->tbl()->rowCount(), 1);
    EXPECT_EQ(onglet_->tbl()->item(0, 0)->data(ROLE_ID).toLongLong(), neuve);
    EXPECT_TRUE(onglet_->lbl_tot_f()->text().startsWith("1 émise — Sous-total 80.00\u00a0$")) << onglet_->lbl_tot_f()->text().toStdString();
    // A start the user set stays; the end left alone goes on following the calendar.
    onglet_->f_du()->setDate(QDate(2025, 12, 1));
    moteur::horloge::fixer(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    onglet_->recharger();
    EXPECT_EQ(onglet_->f_du()->date(), QDate(2025, 12, 1));
    EXPECT_EQ(onglet_->f_au()->date(), QDate(2026, 1, 5));
    // From 1 December to 5 January the period holds both invoices: 100 + 80 = 180.00.
    EXPECT_EQ(onglet_->tbl()->rowCount(), 2);
    EXPECT_TRUE(onglet_->lbl_tot_f()->text().startsWith("2 émises — Sous-total 180.00\u00a0$"));
    // So does an end the user set.
    onglet_->f_au()->setDate(QDate(2025, 12, 31));
    moteur::horloge::fixer(QDateTime(QDate(2026, 1, 6), QTime(9, 0)));
    onglet_->recharger();
    EXPECT_EQ(onglet_->f_au()->date(), QDate(2025, 12, 31));
    // The period now stops on 31 December, so the invoice of 2 January is out again.
    EXPECT_EQ(onglet_->tbl()->rowCount(), 1);
}

// A period refused as it is typed (a day that does not exist, an end before
// its start) is never listed: « Appliquer », and a filter chosen by the keys,
// say which field and why and which period the list keeps; the list stays
// on it and the bar keeps what was typed, until the period is mended.
TEST_F(OngletFacturesTest, UnePeriodeRefuseeNeFiltreJamaisEnSilence) {
    s().document(Document("facture", "2025-001", 1, "2025-02-05").de(roy_).montants("80", "80"));
    s().document(Document("facture", "2025-002", 2, "2025-05-06").de(roy_).montants("50", "50"));
    onglet();
    // Setting the start and applying it fixes the period that the refusals below must quote. The
    // end is left to the clock, hence the 30 June in the expected sentence.
    onglet_->f_du()->setDate(QDate(2025, 1, 1));
    bouton(QStringLiteral("Appliquer"))->click();
    ASSERT_EQ(onglet_->tbl()->rowCount(), 2);
    // Typing and key presses reach the widget that has the focus, and Qt gives the focus only
    // inside an active window.
    test::clavier::activer(*onglet_);
    const QString garde = QStringLiteral("La liste garde la période du 1er janvier 2025 au 30 juin 2025 : corrigez la "
                                         "date, puis cliquez « Appliquer ».");
    // Three kinds of refusal: a day missing from its month, a month beyond 12, and a date that
    // exists but puts the end before the start. Only the last depends on the other field.
    const struct {
        const char* champ;
        const char* tape;
        const char* phrase;
    } refusees[] = {
        {"f_au", "2025-02-30", "Au : le 30 février 2025 n'existe pas (février 2025 compte 28 jours)."},
        {"f_du", "2025-13-01", "Du : le mois 13 n'existe pas (les mois vont de 01 à 12)."},
        {"f_au", "2024-12-31",
         "Au : le 31 décembre 2024 vient avant le 1er janvier 2025 du champ « Du » — la période est à l'envers et "
         "ne compterait aucun jour."},
    };
    for (const auto& r : refusees) {
        SCOPED_TRACE(r.tape);
        auto* champ = test::trouver<app::widgets_dates::ChampDate>(*onglet_, QString::fromLatin1(r.champ));
        // The last valid date of this field, put back at the end of the turn so that each case
        // starts from a single refused field.
        const QDate avant = champ->date();
        ASSERT_TRUE(test::refus_tapes::taper(*onglet_, QString::fromLatin1(r.champ), QString::fromLatin1(r.tape)));
        test::DemandesScriptees q;
        // Two answers for two boxes: one for the click on "Appliquer", one for the status chosen
        // by the keys.
        q.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
        QTest::mouseClick(bouton(QStringLiteral("Appliquer")), Qt::LeftButton);
        // A status chosen with the keys: the list follows it, on the period it keeps.
        onglet_->filtre_statut()->setFocus(Qt::TabFocusReason);
        test::clavier::touche(Qt::Key_Down);
        ASSERT_EQ(q.boites().size(), 2u);
        // Both ways of reloading must give the same title, reason and kept period.
        for (const test::Demande& d : q.posees()) {
            EXPECT_EQ(d.boite.titre, QStringLiteral("Période"));
            EXPECT_EQ(d.boite.texte, QString::fromUtf8(r.phrase) + QStringLiteral("\n\n") + garde);
        }
        EXPECT_EQ(champ->text(), QString::fromLatin1(r.tape));
        EXPECT_EQ(onglet_->filtre_statut()->currentData().toString(), QStringLiteral("en_retard"));
        // The totals ignore the status filter, so 80 + 50 = 130.00 shows that the kept period
        // still covers both invoices.
        EXPECT_TRUE(onglet_->lbl_tot_f()->text().startsWith("2 émises — Sous-total 130.00\u00a0$"))
            << onglet_->lbl_tot_f()->text().toStdString();
        onglet_->filtre_statut()->setCurrentIndex(0);
        EXPECT_EQ(onglet_->tbl()->rowCount(), 2) << "la liste a suivi une période refusée";
        // Without this, the refused text would still be in the bar when the next case types into
        // another field.
        champ->setDate(avant);
    }
    // Mended, the period is listed.
    test::DemandesScriptees q;
    // An end on 31 March leaves the invoice of 5 February and drops the one of 6 May. No answer is
    // scripted, since no box is expected.
    ASSERT_TRUE(test::refus_tapes::taper(*onglet_, QStringLiteral("f_au"), QStringLiteral("2025-03-31")));
    QTest::mouseClick(bouton(QStringLiteral("Appliquer")), Qt::LeftButton);
    EXPECT_TRUE(q.boites().empty());
    EXPECT_EQ(onglet_->tbl()->rowCount(), 1);
    EXPECT_TRUE(onglet_->lbl_tot_f()->text().startsWith("1 émise — Sous-total 80.00\u00a0$"));
}

TEST_F(OngletFacturesTest, LeFiltreQuiRetombeSurTousLesClientsRechargeLaListe) {
    const auto tremblay = s().client("Tremblay");
    s().document(Document("facture", "2025-001", 1, "2025-02-05").de(roy_));
    s().document(Document("facture", "2025-002", 2, "2025-02-06").de(tremblay));
    onglet();
    QComboBox* filtre = onglet_->filtre_client();
    // The id is wrapped as qlonglong so that the search uses one fixed integer type, whatever
    // std::int64_t is on the platform.
    filtre->setCurrentIndex(filtre->findData(QVariant::fromValue<qlonglong>(roy_)));
    ASSERT_EQ(onglet_->tbl()->rowCount(), 1);
    // The archiving goes through the engine, without a word to the tab: until the filter gets the
    // focus, Roy is still its chosen entry and the list still shows his one invoice.
    moteur::archivage::archiver(c(), "client", roy_);
    c().commit();
    // The user comes back to the filter: Roy is no longer offered, and the
    // list shows every client as the filter says.
    QFocusEvent entree(QEvent::FocusIn, Qt::TabFocusReason);
    // Sending the event directly does not depend on the window being active, as a real change of
    // focus would.
    QApplication::sendEvent(filtre, &entree);
    EXPECT_EQ(filtre->currentText(), "Tous les clients");
    EXPECT_EQ(filtre->findData(QVariant::fromValue<qlonglong>(roy_)), -1);
    // Both invoices must be back already. Choosing entry 0 afterwards would not bring them: the
    // filter is on it, and a combo box signals no change when its index stays the same.
    EXPECT_EQ(onglet_->tbl()->rowCount(), 2);
    filtre->setCurrentIndex(0);
    EXPECT_EQ(onglet_->tbl()->rowCount(), 2);
    // A client still offered stays chosen, and the list with it.
    filtre->setCurrentIndex(filtre->findData(QVariant::fromValue<qlonglong>(tremblay)));
    QApplication::sendEvent(filtre, &entree);
    // The choice is kept by client id; Tremblay's position in the filter has changed since Roy
    // left it.
    EXPECT_EQ(filtre->currentData().toLongLong(), tremblay);
    EXPECT_EQ(onglet_->tbl()->rowCount(), 1);
}

// Drafts and quotes go to the editor, an issued invoice to the preview. The tab only emits
// signals, which the spies collect in place of a window.
TEST_F(OngletFacturesTest, OuvertureDUneRangee) {
    const auto b = brouillon();
    const auto soumission = s().document(Document("soumission", "S-2025-001", 1, "2025-02-04").de(roy_));
    const auto emise = s().document(Document("facture", "2025-001", 1, "2025-02-05").de(roy_));
    onglet();
    {
        // The tab asks the window that holds it; alone, it shows no box of its own.
        test::DemandesScriptees d;
        onglet_->ligne_facture(rangee_de(b));
        EXPECT_TRUE(d.posees().empty());
    }
    // The spies are set after the first opening, so that one is not in the counts below.
    QSignalSpy editeur(onglet_.get(), &OngletFactures::ouvrir_editeur);
    QSignalSpy apercu(onglet_.get(), &OngletFactures::ouvrir_apercu);
    // The draft is known by its status, whatever its number cell shows.
    onglet_->tbl()->item(rangee_de(b), 1)->setText("(draft)");
    emit onglet_->tbl()->cellClicked(rangee_de(b), 1);
    EXPECT_EQ(editeur.size(), 0) << "a click outside the icon only selects";
    // A click in column 0 opens the row; the direct calls that follow take the same decision
    // without a click.
    emit onglet_->tbl()->cellClicked(rangee_de(b), 0);
    onglet_->ligne_facture(rangee_de(soumission));
    onglet_->ligne_facture(rangee_de(emise));
    ASSERT_EQ(editeur.size(), 2);
    EXPECT_EQ(editeur[0][0].toLongLong(), b);
    EXPECT_EQ(editeur[1][0].toLongLong(), soumission);
    ASSERT_EQ(apercu.size(), 1);
    EXPECT_EQ(apercu[0][0].toLongLong(), emise);

    // "Ouvrir" without a current row opens nothing and says so.
    onglet_->tbl()->setCurrentCell(-1, -1);
    test::DemandesScriptees rien;
    rien.cliquer(QMessageBox::Ok);
    bouton("Ouvrir")->click();
    EXPECT_EQ(rien.boite_no(0).texte, "Choisissez d'abord un document dans la liste.");
    // Two editor openings and one preview from before: the refused "Ouvrir" has added nothing.
    EXPECT_EQ(editeur.size() + apercu.size(), 3);
}

TEST_F(OngletFacturesTest, SansRangeeChoisieChaqueActionLeDit) {
    // The base has no document, so the table has no row that could be current.
    onglet();
    test::DemandesScriptees d;
    // One answer for each of the four actions, in the order of the calls; the boxes are then read
    // back by the same index.
    d.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
    onglet_->visualiser_sel();
    onglet_->copier_sel();
    onglet_->supprimer_sel();
    onglet_->relancer_sel();
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.boite_no(i).titre, "Choisir");
        EXPECT_EQ(d.boite_no(i).texte, "Choisissez d'abord un document dans la liste.");
    }
}

// Copies the invoice, then tries the conversion four ways: on an invoice, cancelled, keeping the
// quote, and deleting it. Each success adds one editor opening, so the running count of 1, 2 and 3
// shows which attempts produced a document.
TEST_F(OngletFacturesTest, CopieEtConversion) {
    const auto [emise, soumission] = emise_et_soumission();
    QSignalSpy editeur(onglet_.get(), &OngletFactures::ouvrir_editeur);

    choisir(emise);
    onglet_->copier_sel();
    ASSERT_EQ(editeur.size(), 1);
    const qint64 copie = editeur[0][0].toLongLong();
    // The copy is a draft for the same client and has no number, since the original's number must
    // stay unique to it.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id=? AND statut='brouillon' AND client_id=? AND numero IS NULL",
                      {copie, roy_}), 1);
    EXPECT_EQ(rangee_de(copie), 0) << "the list shows the new draft";

    {
        test::DemandesScriptees d;
        // The question about keeping the quote comes first even for an invoice; the refusal is the
        // second box, number 1.
        d.cliquer("Convertir et garder la soumission").cliquer(QMessageBox::Ok);
        choisir(emise);
        onglet_->choisir_conversion();
        EXPECT_EQ(d.boite_no(1).texte, "Seules les soumissions se convertissent en facture.");
    }
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Cancel);
        choisir(soumission);
        onglet_->choisir_conversion();
        EXPECT_EQ(d.boite_no(0).titre, "Convertir en facture");
    }
    // Neither the refused conversion nor the cancelled one has opened an editor.
    EXPECT_EQ(editeur.size(), 1);
    {
        test::DemandesScriptees d;
        d.cliquer("Convertir et garder la soumission");
        choisir(soumission);
        onglet_->choisir_conversion();
    }
    ASSERT_EQ(editeur.size(), 2);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id=? AND type_doc='facture' AND statut='brouillon'",
                      {editeur[1][0].toLongLong()}), 1);
    // The quote is kept, which also lets the next block convert it a second time.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id=?", {soumission}), 1);
    {
        test::DemandesScriptees d;
        d.cliquer("Convertir et supprimer la soumission");
        choisir(soumission);
        onglet_->choisir_conversion();
    }
    ASSERT_EQ(editeur.size(), 3);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id=?", {soumission}), 0);
    // The lines must go with the quote, or they would refer to a document that no longer exists.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=?", {soumission}), 0);
    EXPECT_EQ(rangee_de(soumission), -1);
    EXPECT_FALSE(c().transaction_ouverte());
}

// The button of the action row makes the credit note of the chosen issued
// invoice and hands it to the editor; a quote is refused with the engine's word.
TEST_F(OngletFacturesTest, NoteDeCreditDepuisLaFactureChoisie) {
    const auto [emise, soumission] = emise_et_soumission();
    QSignalSpy editeur(onglet_.get(), &OngletFactures::ouvrir_editeur);

    choisir(emise);
    bouton("Note de crédit…")->click();
    ASSERT_EQ(editeur.size(), 1);
    const qint64 note = editeur[0][0].toLongLong();
    // The credit note is a new draft for the same client, tied to the invoice through
    // facture_liee_id.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id=? AND type_doc='note_credit' AND statut='brouillon' "
                      "AND client_id=? AND facture_liee_id=?",
                      {note, roy_, emise}),
              1);
    // The invoice has one line, and the credit note takes it over.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=?", {note}), 1);
    EXPECT_EQ(rangee_de(note), 0) << "the list shows the new draft";
    EXPECT_FALSE(c().transaction_ouverte());

    // Counted after the credit note is made, so the comparison at the end concerns the refused
    // quote alone.
    const auto documents = compter("SELECT COUNT(*) FROM facture");
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    choisir(soumission);
    onglet_->note_credit_sel();
    EXPECT_EQ(d.boite_no(0).titre, "Note de crédit");
    EXPECT_EQ(d.boite_no(0).texte, "Une note de crédit se fait contre une facture émise.");
    EXPECT_EQ(editeur.size(), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), documents);
}

TEST_F(OngletFacturesTest, SuppressionDesBrouillonsEtSoumissionsSeulement) {
    const auto b = brouillon("note_credit");
    const auto soumission = s().document(Document("soumission", "S-2025-001", 1, "2025-02-06").de(roy_));
    const auto emise = s().document(Document("facture", "2025-001", 1, "2025-02-05").de(roy_));
    const auto annulee = s().document(Document("soumission", "S-2025-002", 2, "2025-02-07").de(roy_).en("annulee"));
    onglet();
    test::DemandesScriptees d;
    // The answers in the order of the calls: the issued invoice and the cancelled quote are
    // refused and acknowledged, the draft is first kept with No and then deleted with Yes, and the
    // quote is deleted with Yes.
    d.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok).cliquer(QMessageBox::No).cliquer(QMessageBox::Yes)
        .cliquer(QMessageBox::Yes);
    choisir(emise);
    onglet_->supprimer_sel();
    choisir(annulee);
    onglet_->supprimer_sel();
    choisir(b);
    onglet_->supprimer_sel();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id=?", {b}), 1) << "No keeps it";
    // The row is not chosen again: after No, the draft must still be the current one.
    onglet_->supprimer_sel();
    choisir(soumission);
    onglet_->supprimer_sel();

    // Each refusal names what the program offers instead: a credit note,
    // never a cancellation it does not have.
    EXPECT_EQ(d.boite_no(0).titre, "Supprimer");
    EXPECT_EQ(d.boite_no(0).texte, "Une facture émise ne se supprime pas — faites une note de crédit "
                                   "(le 🗑 vit pour les brouillons et les soumissions).");
    EXPECT_EQ(d.boite_no(1).texte, "Une soumission annulée ne se supprime pas : elle reste au dossier "
                                   "(le 🗑 vit pour les brouillons et les soumissions).");
    EXPECT_EQ(d.boite_no(2).texte, "Supprimer ce brouillon? Ce geste est définitif.");
    EXPECT_EQ(d.boite_no(4).texte, "Supprimer cette soumission? Ce geste est définitif.");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id IN (?,?)", {b, soumission}), 0);
    // The two refused documents are still stored, and they are the two rows left in the list.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id IN (?,?)", {emise, annulee}), 2);
    EXPECT_EQ(onglet_->tbl()->rowCount(), 2);
}

TEST_F(OngletFacturesTest, RelanceDUneFactureEnRetard) {
    s().emetteur("", "Atelier Lune inc.");
    const auto retard = s().document(Document("facture", "2025-002", 2, "2025-02-02").de(roy_).montants("100", "114.98"));
    c().executer("UPDATE facture SET date_echeance='2025-03-04' WHERE id=?", {retard});
    // A partial payment: the reminder must ask for the balance, 114.98 - 14.48 = 100.50, and not
    // for the total.
    s().paiement(retard, "2025-03-01", "14.48", "Interac");
    // Issued but without a due date in the past, so a reminder on it must be refused.
    const auto recevoir = s().document(Document("facture", "2025-003", 3, "2025-02-03").de(roy_));
    onglet();

    QSignalSpy relance(onglet_.get(), &OngletFactures::courriel_relance);
    choisir(retard);
    onglet_->relancer_sel();
    ASSERT_EQ(relance.size(), 1);
    EXPECT_EQ(relance[0][0].toLongLong(), retard);
    EXPECT_EQ(relance[0][1].toString(), "Rappel amical — facture 2025-002");
    EXPECT_EQ(relance[0][2].toString(),
              "Bonjour,\n\nPetit rappel amical concernant la facture 2025-002, échue le 2025-03-04, dont le solde "
              "est de 100.50 $.\n\nSi le paiement a déjà été fait, merci — vous pouvez ignorer ce message. Sinon, "
              "n'hésitez pas à nous écrire pour toute question.\n\nMerci beaucoup,\nAtelier Lune inc.");

    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    choisir(recevoir);
    onglet_->relancer_sel();
    EXPECT_EQ(d.boite_no(0).texte, "La relance sert aux factures 🛑 en retard — celle-ci n'en est pas une.");
    EXPECT_EQ(relance.size(), 1);
}

TEST_F(OngletFacturesTest, UneNoteDeCreditEchueNEstNiEnRetardNiRelancee) {
    const auto credit =
        s().document(Document("note_credit", "NC-2025-001", 1, "2025-02-02").de(roy_).montants("100", "114.98"));
    // A past due date would make an unpaid invoice late; on a credit note it must change nothing
    // in the list, the reminder or the dashboard.
    c().executer("UPDATE facture SET date_echeance='2025-03-04' WHERE id=?", {credit});
    onglet();
    // Not among the late ones, found under its own filter entry.
    onglet_->filtre_statut()->setCurrentIndex(onglet_->filtre_statut()->findData(QStringLiteral("en_retard")));
    EXPECT_EQ(onglet_->tbl()->rowCount(), 0);
    onglet_->filtre_statut()->setCurrentIndex(onglet_->filtre_statut()->findData(QStringLiteral("note_credit")));
    ASSERT_EQ(onglet_->tbl()->rowCount(), 1);
    EXPECT_EQ(onglet_->tbl()->item(0, 5)->text(), "-114.98\u00a0$");
    EXPECT_EQ(onglet_->tbl()->item(0, 6)->text(), "↩️ Note de crédit émise");

    QSignalSpy relance(onglet_.get(), &OngletFactures::courriel_relance);
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    choisir(credit);
    onglet_->relancer_sel();
    EXPECT_EQ(d.boite_no(0).texte, "La relance sert aux factures 🛑 en retard — celle-ci n'en est pas une.");
    EXPECT_EQ(relance.size(), 0);
    // Nor does the dashboard count it as owed.
    const moteur::factures::TableauBord tb = moteur::factures::tableau_bord(c());
    EXPECT_EQ(tb.nb_retard, 0);
    EXPECT_EQ(tb.a_recevoir, Decimal(0));
}

TEST_F(OngletFacturesTest, ModeAllegeBorneLaListe) {
    for (int i = 1; i <= 130; ++i) s().document(Document("facture", "2025-" + std::to_string(i), i, "2025-03-01").de(roy_));
    // The light mode is switched on before the tab is built, so that the first load is already
    // bounded.
    moteur::machine::appliquer(c(), true);
    onglet();
    EXPECT_EQ(onglet_->tbl()->rowCount(), 120);
    // The bound of 120 applies to the rows shown; the footer still counts the 130 invoices of the
    // period.
    EXPECT_TRUE(onglet_->lbl_tot_f()->text().startsWith("130 émises"));
}

// ------------------------------------------------------------ the complete demonstration company

class OngletFacturesDemo : public test::EnvironnementTest {};

TEST_F(OngletFacturesDemo, ListeEtPiedEgauxAuxRangeesMontrees) {
    // The clock is fixed before anything is created: the end of the tab's period and the date
    // bound of the count below both come from it.
    moteur::horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    moteur::chemins::definir_dossier_donnees(chemin("reel"));
    const auto base = chemin("reel/demo/complete/donnees.db");
    moteur::demo::creer_complete(base);
    bd::Connexion c = bd::connexion(base);
    OngletFactures onglet(c);
    // A start far in the past takes in documents from earlier years, which the default start on 1
    // January would leave out.
    onglet.f_du()->setDate(QDate(2000, 1, 1));
    onglet.recharger();
    QTableWidget* t = onglet.tbl();

    const std::int64_t brouillons = c.valeur("SELECT COUNT(*) FROM facture WHERE statut='brouillon'").entier();
    const std::int64_t periode =
        c.valeur("SELECT COUNT(*) FROM facture WHERE statut<>'brouillon' AND date_emission BETWEEN '2000-01-01' AND ?",
                 {moteur::horloge::aujourdhui_iso()}).entier();
    ASSERT_GT(brouillons, 0);
    // Outside the light mode the list stops at 400 rows. Drafts count in full, since the period
    // does not apply to them.
    EXPECT_EQ(t->rowCount(), std::min<std::int64_t>(400, brouillons + periode));
    std::set<QString> statuts;
    for (int r = 0; r < t->rowCount(); ++r) {
        statuts.insert(t->item(r, 0)->data(ROLE_STATUT).toString());
        // Drafts fill the first rows: a row is a draft exactly when its number is below the count
        // of drafts.
        EXPECT_EQ(t->item(r, 0)->data(ROLE_STATUT).toString() == "brouillon", r < brouillons) << r;
    }
    EXPECT_GE(statuts.size(), 4U);

    // The footer, from the rows shown: issued or paid invoices and credit notes,
    // the credit notes negative.
    Decimal sous_total, total;
    std::map<std::string, Decimal> taxes;
    std::int64_t emises = 0;
    for (int r = 0; r < t->rowCount(); ++r) {
        const auto doc = c.premiere("SELECT type_doc, statut, sous_total, total FROM facture WHERE id=?",
                                    {t->item(r, 0)->data(ROLE_ID).toLongLong()});
        const std::string type = (*doc)[0].texte(), statut = (*doc)[1].texte();
        // Quotes, drafts and cancelled documents stay out of the totals.
        if ((type != "facture" && type != "note_credit") || (statut != "emise" && statut != "payee")) continue;
        const Decimal signe(type == "note_credit" ? -1 : 1);
        ++emises;
        sous_total += signe * (*doc)[2].decimal();
        total += signe * (*doc)[3].decimal();
        // The taxes are added up under the code frozen on each document, with the same sign as its
        // amounts.
        for (const auto& l : c.executer("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=?",
                                        {t->item(r, 0)->data(ROLE_ID).toLongLong()})) {
            taxes[l[0].texte()] += signe * l[1].decimal();
        }
    }
    ASSERT_GT(emises, 0);
    // The taxes in their own order (TPS, TVQ, TVH), as the documents print them.
    QStringList pieces;
    for (const auto& l : c.executer("SELECT code FROM taxe ORDER BY ordre")) {
        const auto m = taxes.find(l[0].texte());
        if (m != taxes.end()) pieces << QString::fromStdString(m->first + " " + app::deux_decimales(m->second).toStdString() + "\u00a0$");
    }
    // A frozen code missing from the tax table would be dropped from the expected text without
    // notice; equal counts rule that out.
    EXPECT_EQ(pieces.size(), static_cast<qsizetype>(taxes.size()));
    const QString attendu = QString("%1 émises — Sous-total %2\u00a0$ · %3 · Total %4\u00a0$")
                                .arg(QString::number(emises), app::deux_decimales(sous_total),
                                     pieces.join(" · "), app::deux_decimales(total));
    // Only the beginning is compared, since the footer may go on with other parts, such as the
    // threshold.
    EXPECT_TRUE(onglet.lbl_tot_f()->text().startsWith(attendu)) << onglet.lbl_tot_f()->text().toStdString();
}

}  // namespace
