// The expenses, clients, catalogue and suppliers tabs on a company base, and
// the list table and period bar they share.

#include "app/commun/montant_texte.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/widgets_dates.h"
#include "app/onglets/onglet_catalogue.h"
#include "app/onglets/onglet_clients.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_fournisseurs.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/stockage/machine.h"

#include "support/demandes_scriptees.h"
#include "support/base_societe.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

namespace bd = moteur::bd;
namespace onglets = app::onglets;
using onglets::ROLE_ID;

// Shared fixture: s() seeds records, c() is the connection handed to the tabs, and the helpers
// below read a list table back as plain values, so a test can compare whole columns or the order
// of the records in one expectation.
class Fiches : public test::BaseSociete {
protected:
    // Finds a button by its whole visible label. Qt keeps the mnemonic marker in text(), so '&' is
    // stripped before comparing; the label passed in must be written without it but with any
    // symbol, as in "Modifier ✏". A label that matches nothing records a failure and gives
    // nullptr.
    static QPushButton* bouton(QWidget* page, const QString& texte) {
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            if (QString(b->text()).remove(QLatin1Char('&')) == texte) return b;
        }
        ADD_FAILURE() << "pas de bouton " << texte.toStdString();
        return nullptr;
    }
    // Texts of one column in display order, so comparing the list checks the sort as well as the
    // content. It needs an item in each cell of that column: QTableWidget::item gives null for a
    // cell that was never filled, so blank cells must hold an empty item.
    static QStringList colonne(const QTableWidget* t, int col) {
        QStringList l;
        for (int r = 0; r < t->rowCount(); ++r) l << t->item(r, col)->text();
        return l;
    }
    // The record id sits under ROLE_ID on the item of column 0, whatever that cell displays.
    // Comparing ids tells which records are listed, and in which order, without depending on their
    // wording.
    static std::vector<qint64> ids(const QTableWidget* t) {
        std::vector<qint64> l;
        for (int r = 0; r < t->rowCount(); ++r) l.push_back(t->item(r, 0)->data(ROLE_ID).toLongLong());
        return l;
    }

};

// ------------------------------------------------------------ shared table and bar

TEST_F(Fiches, TableEtBarreDePeriode) {
    // The stretch index counts the titles passed in, while the table puts an untitled column of
    // its own in front. Title 1 therefore stretches column 2 and title 0 stretches column 1, and
    // three titles give four columns.
    for (const auto& [etirer, colonne] : {std::pair{1, 2}, std::pair{0, 1}}) {
        std::unique_ptr<QTableWidget> t(onglets::table_liste({"A", "B", "C"}, etirer));
        EXPECT_EQ(t->columnCount(), 4);
        EXPECT_EQ(t->horizontalHeaderItem(0)->text(), "");
        EXPECT_EQ(t->columnWidth(0), 34);
        EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(colonne), QHeaderView::Stretch);
        EXPECT_NE(t->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_TRUE(t->alternatingRowColors());
        EXPECT_FALSE(t->verticalHeader()->isVisible());
    }
    // Built on 1 January, both fields show the same day.
    moteur::horloge::fixer(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    QWidget page;
    int rechargements = 0;
    // The callback only counts its calls, which lets the test tell a mere change of date from a
    // request to reload.
    const onglets::BarrePeriode b = onglets::barre_periode_factures(&page, [&] { ++rechargements; });
    EXPECT_EQ(b.du->date(), QDate(2026, 1, 1));
    EXPECT_EQ(b.au->date(), QDate(2026, 1, 1));
    EXPECT_EQ(b.du->displayFormat(), "yyyy-MM-dd");
    // The bar's first group: the label, "Du" and its field stay on one line.
    auto* tete = qobject_cast<QLabel*>(b.disposition->itemAt(0)->layout()->itemAt(0)->widget());
    ASSERT_NE(tete, nullptr);
    EXPECT_EQ(tete->text(), "🔎 Retrouver");
    EXPECT_EQ(tete->styleSheet(), "color:#64748B");
    // The end moves first so that the start never stands after it: 1 January to 31 May, then 1 May
    // to 31 May. Neither change may reload the list; that waits for the button.
    b.au->setDate(QDate(2026, 5, 31));
    b.du->setDate(QDate(2026, 5, 1));
    EXPECT_EQ(rechargements, 0);
    b.appliquer->click();
    EXPECT_EQ(rechargements, 1);
    // Deleting a Qt layout does not delete the widgets it arranged; it only removes the
    // arrangement before a second bar is built on the same page.
    delete b.disposition;

    // Without a label the bar begins with "Du"; a start after the end is
    // refused in words and never read: the list keeps the period it showed.
    const onglets::BarrePeriode simple = onglets::barre_periode(&page, [&] { ++rechargements; });
    auto* du = qobject_cast<QLabel*>(simple.disposition->itemAt(0)->layout()->itemAt(0)->widget());
    ASSERT_NE(du, nullptr);
    EXPECT_EQ(du->text(), "Du");
    EXPECT_EQ(onglets::periode(simple.du, simple.au).du, "2026-01-01");
    // The end field still holds 1 January 2026, so moving the start to 31 December turns the
    // period upside down.
    simple.du->setDate(QDate(2026, 12, 31));
    {
        test::DemandesScriptees q;
        // The answer is queued before the click, because the box opens while the click is being
        // handled and must find its answer ready.
        q.cliquer(QMessageBox::Ok);
        simple.appliquer->click();
        ASSERT_EQ(q.boites().size(), 1u);
        EXPECT_EQ(q.boite_no(0).titre, "Période");
        EXPECT_TRUE(q.boite_no(0).texte.startsWith(
            "Au : le 1er janvier 2026 vient avant le 31 décembre 2026 du champ « Du »"))
            << q.boite_no(0).texte.toStdString();
    }
    // Still 1, from the click on the first bar: a refused period does not reach the callback,
    // although both bars share this counter.
    EXPECT_EQ(rechargements, 1);
    // From here the fields and the period differ: the start field shows 31 December while
    // periode() still gives 1 January for both bounds. Code that needs the period in force must
    // ask periode(), not read the fields.
    const moteur::vues_listes::Periode p = onglets::periode(simple.du, simple.au);
    EXPECT_EQ(p.du, "2026-01-01");
    EXPECT_EQ(p.au, "2026-01-01");
    EXPECT_EQ(simple.du->date(), QDate(2026, 12, 31)) << "le champ garde ce qui est choisi";
    delete simple.disposition;
}

// ------------------------------------------------------------ expenses

// The cents come back by padding, never by rounding a finer price.
TEST(MontantTexte, CentsRetrouvesSansArrondir) {
    // One or no decimal is padded to two, so "12.5" gives "12.50" and "50" gives "50.00". Two
    // decimals stay as they are, and a third one is kept: "0.125" must not become "0.13".
    const std::pair<const char*, const char*> cas[] = {
        {"12.5", "12.50"}, {"50", "50.00"}, {"0", "0.00"}, {"-3.1", "-3.10"}, {"0.125", "0.125"}, {"7.25", "7.25"}};
    for (const auto& [stocke, montre] : cas)
        EXPECT_EQ(app::montant_texte(moteur::Decimal::depuis_texte(stocke)), QString(montre)) << stocke;
}


// The 999 expense falls on the last day of 2024, just outside the period shown, so it must be
// missing from the rows and from the total. What remains is 114.98 + 50 = 164.98, and taking off
// taxes of 5.00 and 9.98 leaves 150.00.
TEST_F(Fiches, DepensesListeEtTotauxDuMoteur) {
    const auto fo = s().fournisseur("Quincaillerie");
    s().depense(test::Depense("2025-01-01", "114.98").chez(fo).dans("Outils").taxes("5", "9.98"));
    s().depense(test::Depense("2025-03-01", "50").chez("Marché Jean"));
    s().depense(test::Depense("2024-12-31", "999"));
    c().commit();
    onglets::OngletDepenses onglet(c());
    QTableWidget* t = onglet.tbl_dep();
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(colonne(t, 1), (QStringList{"2025-03-01", "2025-01-01"}));
    // The supplier column is filled both ways: by the name of a linked record (Quincaillerie) and
    // by a name given directly on the expense (Marché Jean).
    EXPECT_EQ(colonne(t, 2), (QStringList{"Marché Jean", "Quincaillerie"}));
    // Amounts keep their cents even though the column drops trailing zeros.
    EXPECT_EQ(colonne(t, 4), (QStringList{"50.00\u00a0$", "114.98\u00a0$"}));
    // An expense without tax leaves its tax cells blank rather than showing 0.00; the totals line,
    // by contrast, writes zero taxes out.
    EXPECT_EQ(colonne(t, 5), (QStringList{"", "5.00\u00a0$"}));
    EXPECT_EQ(colonne(t, 6), (QStringList{"", "9.98\u00a0$"}));
    EXPECT_EQ(t->item(0, 0)->toolTip(), "Modifier");
    // The label is checked twice: against the engine's own totals, so the tab cannot drift from
    // them, then against fixed text, so an error shared by both sides still shows. The dates given
    // here must cover the same expenses as the tab's default period.
    const moteur::vues_listes::TotauxDepenses tot = moteur::vues_listes::totaux_depenses(c(), {"2025-01-01", "2025-06-30"});
    EXPECT_EQ(onglet.lbl_tot_d()->text(),
              QString("Total %1\u00a0$ · TPS %2\u00a0$ · TVQ %3\u00a0$ · Avant taxes %4\u00a0$")
                  .arg(app::deux_decimales(tot.total), app::deux_decimales(tot.tps),
                       app::deux_decimales(tot.tvq), app::deux_decimales(tot.avant_taxes)));
    EXPECT_EQ(onglet.lbl_tot_d()->text(), "Total 164.98\u00a0$ · TPS 5.00\u00a0$ · TVQ 9.98\u00a0$ · Avant taxes 150.00\u00a0$");
}

// The default period runs from 1 January of the current year to today and is worked out again on
// reload. Crossing from 31 December 2025 to 2 January 2026 therefore drops the expense of 10 and
// leaves only the one of 25.
TEST_F(Fiches, LesDepensesSuiventLeCalendrierTantQueLaPeriodeNEstPasChoisie) {
    // The clock is set before the tab is built, since the tab's first period comes from it.
    moteur::horloge::fixer(QDateTime(QDate(2025, 12, 31), QTime(17, 0)));
    s().depense(test::Depense("2025-12-31", "10"));
    c().commit();
    onglets::OngletDepenses onglet(c());
    ASSERT_EQ(onglet.tbl_dep()->rowCount(), 1);
    moteur::horloge::fixer(QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    s().depense(test::Depense("2026-01-02", "25"));
    c().commit();
    onglet.recharger();
    EXPECT_EQ(onglet.d_du()->date(), QDate(2026, 1, 1));
    EXPECT_EQ(onglet.d_au()->date(), QDate(2026, 1, 2));
    EXPECT_EQ(colonne(onglet.tbl_dep(), 1), (QStringList{"2026-01-02"}));
    EXPECT_EQ(onglet.lbl_tot_d()->text(), "Total 25.00\u00a0$ · TPS 0.00\u00a0$ · TVQ 0.00\u00a0$ · Avant taxes 25.00\u00a0$");
    // A period the user set stays, even the next day.
    onglet.d_du()->setDate(QDate(2025, 12, 1));
    // Setting the fields from code counts as a choice by the user. The clock then moves on a day,
    // and the reload must leave both dates alone, so the 2025 expense comes back and the 2026 one
    // goes.
    onglet.d_au()->setDate(QDate(2025, 12, 31));
    moteur::horloge::fixer(QDateTime(QDate(2026, 1, 3), QTime(9, 0)));
    onglet.recharger();
    EXPECT_EQ(onglet.d_du()->date(), QDate(2025, 12, 1));
    EXPECT_EQ(onglet.d_au()->date(), QDate(2025, 12, 31));
    EXPECT_EQ(colonne(onglet.tbl_dep(), 1), (QStringList{"2025-12-31"}));
}

// The light mode caps the rows, not the sum: 130 expenses of 1 give 120 rows but a total of
// 130.00. The total must come from the whole period, never from adding up the rows on display.
TEST_F(Fiches, ModeAllegeBorneLesDepensesPasLeurTotal) {
    for (int i = 0; i < 130; ++i) s().depense(test::Depense("2025-02-01", "1"));
    moteur::machine::appliquer(c(), true);
    onglets::OngletDepenses onglet(c());
    EXPECT_EQ(onglet.tbl_dep()->rowCount(), 120);
    EXPECT_TRUE(onglet.lbl_tot_d()->text().startsWith("Total 130.00\u00a0$"));
}

TEST_F(Fiches, SuppressionDUneDepense) {
    const auto garder = s().depense(test::Depense("2025-02-01", "10"));
    // The later date puts this expense on row 0, as the list runs from newest to oldest; that is
    // the row chosen below.
    const auto jeter = s().depense(test::Depense("2025-03-01", "20"));
    c().commit();
    onglets::OngletDepenses onglet(c());
    {
        // No current row: said as every list says it.
        test::DemandesScriptees rien;
        rien.cliquer(QMessageBox::Ok);
        onglet.supprimer_depense_sel();
        EXPECT_EQ(rien.boite_no(0).titre, "Choisir");
        EXPECT_EQ(rien.boite_no(0).texte, "Choisissez d'abord une dépense dans la liste.");
        EXPECT_EQ(compter("SELECT COUNT(*) FROM depense"), 2);
    }
    test::DemandesScriptees d;
    // The answers are used in order: the first attempt is declined, the second accepted. The row
    // is not chosen again in between, so declining must leave the current row in place.
    d.cliquer(QMessageBox::No).cliquer(QMessageBox::Yes);
    onglet.tbl_dep()->setCurrentCell(0, 2);
    onglet.supprimer_depense_sel();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM depense"), 2);
    onglet.supprimer_depense_sel();
    EXPECT_EQ(d.boite_no(0).titre, "Supprimer la dépense");
    EXPECT_TRUE(d.boite_no(0).texte.startsWith("Supprimer cette dépense?\n\nRappel ami : gardez le reçu papier 6 ans"));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM depense WHERE id=?", {jeter}), 0);
    // Both the rows and the total must follow the deletion without an explicit reload: only the
    // expense of 10 is left.
    EXPECT_EQ(ids(onglet.tbl_dep()), std::vector<qint64>{garder});
    EXPECT_TRUE(onglet.lbl_tot_d()->text().startsWith("Total 10.00\u00a0$"));
}

// The expense of 1 February 2025 lies inside a closed year, so the deletion fails after the user
// has confirmed it. The detail line is there to show that a refusal leaves the whole record
// intact, not just its header.
TEST_F(Fiches, SuppressionRefuseeNeLaisseRienEnSuspens) {
    const auto depense = s().depense(test::Depense("2025-02-01", "10"));
    c().executer("INSERT INTO depense_ligne (depense_id, position, montant) VALUES (?,1,'10')", {depense});
    c().executer("INSERT INTO exercice (date_debut, date_fin, ferme_le) VALUES ('2025-01-01','2025-03-31','2025-04-10')");
    c().commit();
    onglets::OngletDepenses onglet(c());
    test::DemandesScriptees d;
    // Two boxes are expected: the confirmation, then the warning that explains the refusal.
    d.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    onglet.tbl_dep()->setCurrentCell(0, 0);
    onglet.supprimer_depense_sel();
    ASSERT_EQ(d.boites().size(), 2U);
    EXPECT_EQ(d.boite_no(1).titre, "Supprimer");
    EXPECT_EQ(d.boite_no(1).icone, QMessageBox::Warning);
    EXPECT_EQ(d.boite_no(1).texte, "Cette dépense appartient à une année fermée : elle ne peut pas être supprimée. "
                                   "Au besoin, rouvrez l'année dans « Années fermées… ».");
    // The connection is shared, so a transaction left open by the refused deletion would carry
    // over into whatever is written next. The two counts that follow check that nothing was half
    // removed.
    EXPECT_FALSE(c().transaction_ouverte());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM depense"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM depense_ligne"), 1);
    EXPECT_EQ(onglet.tbl_dep()->rowCount(), 1);
}

// ------------------------------------------------------------ clients

TEST_F(Fiches, ClientsRechercheArchivesEtColonnes) {
    const auto roy = c().executer("INSERT INTO client (nom, prenom, nom_famille, compagnie, telephone, cellulaire, "
                                  "courriel_affiche, po_obligatoire) VALUES ('Anne Roy','Anne','Roy','Atelier Bleu',"
                                  "'418','581','a@b.ca',1)").dernier_id;
    const auto cote = s().client("Côté");
    const auto archive = s().client("Vieux");
    c().executer("UPDATE client SET actif=0, archive_le='2024-01-01' WHERE id=?", {archive});
    c().commit();
    onglets::OngletClients onglet(c());
    QTableWidget* t = onglet.tbl_cli();
    // Client 1 is the counter record, present without being seeded here, and it comes first. The
    // others go by name, not by creation: Côté precedes Roy although Roy was inserted earlier. The
    // archived client is left out by default.
    EXPECT_EQ(ids(t), (std::vector<qint64>{1, cote, roy}));
    EXPECT_EQ(t->item(0, 1)->text(), "🚶 Client occasionnel (ventes sans fiche)");
    EXPECT_EQ(t->item(0, 0)->toolTip(), "Fiche du comptoir — ses notes se modifient comme les autres");
    const int r = 2;
    // The display name is built from the family name, first name and company, not from the stored
    // nom, which reads "Anne Roy".
    EXPECT_EQ(t->item(r, 1)->text(), "Roy, Anne — Atelier Bleu");
    EXPECT_EQ(colonne(t, 6), (QStringList{"", "", "obligatoire"}));
    EXPECT_EQ(t->item(r, 3)->text(), "418");
    EXPECT_EQ(t->item(r, 5)->text(), "a@b.ca");

    // "bl" is found in the company "Atelier Bleu", so the search ignores case and looks beyond the
    // person's name. The counter record is filtered like the others.
    QTest::keyClicks(onglet.cli_filtre(), "bl");
    EXPECT_EQ(ids(t), std::vector<qint64>{roy}) << "each keystroke reloads";
    onglet.cli_filtre()->clear();
    onglet.cli_archives()->setChecked(true);
    // Ticking the box adds the archived client at the end, after the active ones.
    EXPECT_EQ(ids(t), (std::vector<qint64>{1, cote, roy, archive}));
}

// One action does both jobs: it archives an active client and reactivates an archived one. The
// quote and the draft invoice seeded here are the "2 documents" of the question, so drafts count
// too.
TEST_F(Fiches, ArchiverEtReactiverUnClient) {
    const auto roy = s().client("Roy");
    s().document(test::Document("soumission", "S-1", 1, "2025-01-01").de(roy));
    c().executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (?, 'facture', 'brouillon')", {roy});
    c().commit();
    onglets::OngletClients onglet(c());
    QTableWidget* t = onglet.tbl_cli();
    test::DemandesScriptees d;
    // One answer for each box, in order: Ok to the refusal for the counter record, No then Yes to
    // archiving, Yes to reactivating.
    d.cliquer(QMessageBox::Ok).cliquer(QMessageBox::No).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes);

    t->setCurrentCell(0, 1);
    onglet.archiver_client_sel();
    EXPECT_EQ(d.boite_no(0).texte, "Le client occasionnel fait partie du logiciel — il ne s'archive pas.");
    t->setCurrentCell(1, 1);
    onglet.archiver_client_sel();
    EXPECT_EQ(d.boite_no(1).texte,
              "Archiver ce client?\n\nIl disparaît de vos listes, mais rien n'est effacé :\nses 2 documents "
              "restent intacts, et vous pourrez le réactiver en tout temps (case « Voir les archivés »).");
    // After the No, the client is still listed and still current, which is why the next call needs
    // no new choice.
    EXPECT_EQ(t->rowCount(), 2);
    onglet.archiver_client_sel();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE id=? AND actif=0 AND archive_le IS NOT NULL", {roy}), 1);
    EXPECT_EQ(t->rowCount(), 1);
    // Archiving only marks the client; both documents stay attached to it.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE client_id=?", {roy}), 2);

    onglet.cli_archives()->setChecked(true);
    // With archived clients shown, Roy is back on row 1, below the counter record, and the same
    // call now offers to reactivate.
    t->setCurrentCell(1, 1);
    onglet.archiver_client_sel();
    EXPECT_EQ(d.boite_no(3).titre, "Réactiver");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE id=? AND actif=1 AND archive_le IS NULL", {roy}), 1);

    // Nothing chosen: said, nothing asked.
    t->setCurrentCell(-1, -1);
    // A fifth answer is added because the first four are used up; back() then reads the newest
    // box.
    d.cliquer(QMessageBox::Ok);
    onglet.archiver_client_sel();
    EXPECT_EQ(d.boites().back().titre, "Choisir");
    EXPECT_EQ(d.boites().back().texte, "Choisissez d'abord un client dans la liste.");
}

// ------------------------------------------------------------ catalogue and suppliers

TEST_F(Fiches, CatalogueEtFournisseurs) {
    // Article A keeps actif=1 and has only archive_le set, so its "non" further down comes from
    // the archive date. It is also listed last although its code sorts first: archived articles
    // follow the active ones.
    c().executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, nature, actif, archive_le) VALUES "
                 "('B', 'Bois', 'bien', '12.50', 'taxable', 1, NULL), "
                 "('A', 'Archivé', 'service', '75', 'taxable', 1, '2025-01-01'), "
                 "('C', 'Note', 'texte', '9', 'exoneree', 1, NULL), "
                 "('V', 'Vis', 'bien', '0.0125', 'taxable', 1, NULL)");
    const auto zinc = s().fournisseur("Zinc");
    c().executer("UPDATE fournisseur SET telephone='418', categorie_defaut='Outils' WHERE id=?", {zinc});
    const auto acier = s().fournisseur("Acier");
    c().executer("UPDATE fournisseur SET archive_le='2025-01-01' WHERE id=?", {acier});
    c().commit();

    onglets::OngletCatalogue catalogue(c());
    QTableWidget* a = catalogue.tbl_art();
    EXPECT_EQ(colonne(a, 1), (QStringList{"B", "C", "V", "A"}));
    // Prices as amounts, a price finer than a cent with its digits.
    EXPECT_EQ(colonne(a, 4), (QStringList{"12.50\u00a0$", "—", "0.0125\u00a0$", "75.00\u00a0$"}));
    EXPECT_EQ(colonne(a, 3), (QStringList{"Bien", "Texte", "Bien", "Service"}));
    EXPECT_EQ(colonne(a, 5), (QStringList{"Taxable", "Exonérée", "Taxable", "Taxable"}));
    EXPECT_EQ(colonne(a, 6), (QStringList{"oui", "oui", "oui", "non"}));
    EXPECT_EQ(a->horizontalHeader()->sectionResizeMode(2), QHeaderView::Stretch);

    onglets::OngletFournisseurs fournisseurs(c());
    QTableWidget* f = fournisseurs.tbl_fo();
    // "Divers" is present without being seeded here. Acier would come first by name but is
    // archived, so it goes after the active suppliers.
    EXPECT_EQ(colonne(f, 1), (QStringList{"Divers", "Zinc", "Acier"}));
    EXPECT_EQ(colonne(f, 2), (QStringList{"", "418", ""}));
    EXPECT_EQ(colonne(f, 4), (QStringList{"", "Outils", ""}));
    EXPECT_EQ(colonne(f, 5), (QStringList{"oui", "oui", "non"}));
    EXPECT_EQ(f->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
}

// A tab reloaded in place after the records changed (renamed, repriced,
// archived, added, removed) shows exactly what a tab made afresh shows; the
// record chosen stays chosen where it now stands, and one gone leaves no row
// chosen (never another record).
TEST_F(Fiches, UnOngletRechargeMontreCeQuUnOngletNeufMontre) {
    c().executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, nature) VALUES "
                 "('B', 'Bois', 'bien', '12.50', 'taxable'), ('C', 'Note', 'texte', NULL, 'exoneree')");
    const auto zinc = s().fournisseur("Zinc");
    const auto acier = s().fournisseur("Acier");
    s().depense(test::Depense("2025-02-01", "10").chez(zinc));
    c().commit();
    // Flattens a table into comparable rows: the id, the tooltip, then the text of each column.
    // The two leading entries shift the columns, so column k is found at index k + 2.
    const auto contenu = [](const QTableWidget* t) {
        std::vector<QStringList> rangees;
        for (int r = 0; r < t->rowCount(); ++r) {
            QStringList rangee{t->item(r, 0)->data(ROLE_ID).toString(), t->item(r, 0)->toolTip()};
            for (int k = 0; k < t->columnCount(); ++k) rangee << t->item(r, k)->text();
            rangees.push_back(rangee);
        }
        return rangees;
    };
    // Each case pairs a way to build a tab with a way to reach its table. The static_cast holds
    // only because a table function is given tabs built by the same entry; mixing entries would be
    // undefined behaviour.
    const struct {
        std::function<std::unique_ptr<onglets::OngletListe>()> fabriquer;
        std::function<QTableWidget*(onglets::OngletListe&)> table;
    } cas[] = {
        {[this] { return std::make_unique<onglets::OngletCatalogue>(c()); },
         [](onglets::OngletListe& o) { return static_cast<onglets::OngletCatalogue&>(o).tbl_art(); }},
        {[this] { return std::make_unique<onglets::OngletFournisseurs>(c()); },
         [](onglets::OngletListe& o) { return static_cast<onglets::OngletFournisseurs&>(o).tbl_fo(); }},
        {[this] { return std::make_unique<onglets::OngletDepenses>(c()); },
         [](onglets::OngletListe& o) { return static_cast<onglets::OngletDepenses&>(o).tbl_dep(); }},
    };
    // The row of `id` in `t`; -1 when it is not listed.
    const auto rangee_de = [](const QTableWidget* t, qlonglong id) {
        for (int r = 0; r < t->rowCount(); ++r) {
            if (t->item(r, 0)->data(ROLE_ID).toLongLong() == id) return r;
        }
        return -1;
    };
    std::vector<std::unique_ptr<onglets::OngletListe>> anciens;
    std::vector<qlonglong> choisis;
    for (const auto& k : cas) {
        anciens.push_back(k.fabriquer());
        QTableWidget* t = k.table(*anciens.back());
        // The supplier chosen is the one removed.
        const int rangee = anciens.size() == 2 ? rangee_de(t, acier) : 0;
        ASSERT_GE(rangee, 0);
        t->setCurrentCell(rangee, 2);
        // The id is noted rather than the row, because the changes below move records to other
        // rows.
        choisis.push_back(t->item(rangee, 0)->data(ROLE_ID).toLongLong());
    }

    // These changes move the chosen rows: the new article A goes above B, which passes from row 0
    // to row 1, and the newer expense likewise pushes the chosen one down. A tab that merely
    // restored the row number would end up on another record.
    c().executer("UPDATE article SET libelle_court='Planche', prix_unitaire='13' WHERE code='B'");
    c().executer("UPDATE article SET archive_le='2025-02-01' WHERE code='C'");
    c().executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, nature) "
                 "VALUES ('A', 'Atelier', 'service', '75', 'taxable')");
    c().executer("DELETE FROM fournisseur WHERE id=?", {acier});
    c().executer("UPDATE fournisseur SET nom='Zinc et fils', telephone='418' WHERE id=?", {zinc});
    s().depense(test::Depense("2025-03-01", "20"));
    c().commit();

    for (std::size_t i = 0; i < std::size(cas); ++i) {
        QTableWidget* recharge = cas[i].table(*anciens[i]);
        anciens[i]->recharger();
        const std::unique_ptr<onglets::OngletListe> neuf = cas[i].fabriquer();
        EXPECT_EQ(contenu(recharge), contenu(cas[i].table(*neuf))) << i;
        // Both sides use -1 for nothing: rangee_de when the id is not listed, currentRow() when no
        // cell is current. One comparison thus covers the record that moved and the one that was
        // removed.
        const int la = rangee_de(recharge, choisis[i]);
        EXPECT_EQ(recharge->currentRow(), la) << i;
        // Qt tracks the current cell and the selection separately, so both are checked: a
        // highlight left on another row would mislead even with the right current row.
        for (const QTableWidgetItem* item : recharge->selectedItems()) EXPECT_EQ(item->row(), la) << i;
        EXPECT_EQ(recharge->selectedItems().isEmpty(), la < 0) << i;
    }
    // The supplier removed is no longer listed; the others stay chosen.
    EXPECT_EQ(cas[1].table(*anciens[1])->currentRow(), -1);
    EXPECT_GE(cas[0].table(*anciens[0])->currentRow(), 0);
    EXPECT_GE(cas[2].table(*anciens[2])->currentRow(), 0);
    // Index 4 is column 2, the label, after the id and tooltip entries. The added article stands
    // first.
    EXPECT_EQ(contenu(cas[0].table(*anciens[0])).front()[4], "Atelier");
}

// Every record tab opens a row the three ways, and only those.
TEST_F(Fiches, OuvertureDesFiches) {
    s().fournisseur("Zinc");
    s().depense(test::Depense("2025-02-01", "10"));
    c().executer("INSERT INTO article (code, libelle_court, type_art) VALUES ('B', 'Bois', 'bien')");
    c().commit();
    onglets::OngletClients clients(c());
    onglets::OngletCatalogue catalogue(c());
    onglets::OngletFournisseurs fournisseurs(c());
    onglets::OngletDepenses depenses(c());
    // QSignalSpy cannot be copied, so each one is built directly in its array element. The spies
    // exist before any click, since they record only what is emitted after they are created.
    const struct {
        QWidget* page;
        QTableWidget* table;
        QSignalSpy espion;
        const char* sans_choix;
    } cas[] = {
        {&clients, clients.tbl_cli(), QSignalSpy(&clients, &onglets::OngletClients::ouvrir_client),
         "Choisissez d'abord un client dans la liste."},
        {&catalogue, catalogue.tbl_art(), QSignalSpy(&catalogue, &onglets::OngletCatalogue::ouvrir_article),
         "Choisissez d'abord un article dans la liste."},
        {&fournisseurs, fournisseurs.tbl_fo(), QSignalSpy(&fournisseurs, &onglets::OngletFournisseurs::ouvrir_fournisseur),
         "Choisissez d'abord un fournisseur dans la liste."},
        {&depenses, depenses.tbl_dep(), QSignalSpy(&depenses, &onglets::OngletDepenses::ouvrir_depense),
         "Choisissez d'abord une dépense dans la liste."},
    };
    for (const auto& k : cas) {
        const qint64 id = k.table->item(0, 0)->data(ROLE_ID).toLongLong();
        test::DemandesScriptees d;
        // No current row: the button says so.
        d.cliquer(QMessageBox::Ok);
        bouton(k.page, "Modifier ✏")->click();
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, "Choisir");
        EXPECT_EQ(d.boite_no(0).texte, k.sans_choix);
        // The signals are emitted by hand, which leaves the current row untouched. A single click
        // opens the record only in column 0; in column 1 it must do nothing.
        emit k.table->cellClicked(0, 1);
        EXPECT_EQ(k.espion.size(), 0);
        emit k.table->cellClicked(0, 0);
        emit k.table->doubleClicked(k.table->model()->index(0, 3));
        // The button acts on the current row, which the two emitted signals did not set, so a cell
        // has to be chosen first.
        k.table->setCurrentCell(0, 2);
        bouton(k.page, "Modifier ✏")->click();
        // One opening each from the click in column 0, the double click and the button, and each
        // must carry the id of row 0.
        ASSERT_EQ(k.espion.size(), 3);
        for (const auto& appel : k.espion) EXPECT_EQ(appel[0].toLongLong(), id);
    }
}

TEST_F(Fiches, LaCreationEstUneDemandeALaFenetre) {
    // The tab asks the window that holds it; alone, it shows no box of its own.
    onglets::OngletCatalogue catalogue(c());
    // No answer is scripted, because no box is expected: the click must end in the signal alone.
    test::DemandesScriptees d;
    QSignalSpy nouveau(&catalogue, &onglets::OngletCatalogue::nouvel_article);
    bouton(&catalogue, "Nouvel article")->click();
    EXPECT_TRUE(d.posees().empty());
    EXPECT_EQ(nouveau.size(), 1);
}

}  // namespace
