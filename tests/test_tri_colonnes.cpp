// A click on a column's title sorts the list by that column's values, a
// second click reverses the order, and the current row stays the same
// record: on random companies (fixed seeds) whose rows reach the edges —
// amounts equal, negative, missing, finer than the cent; numbers past their
// zeros (2026-999, 2026-1000) and of three kinds in two years; names that
// only accents or case set apart; dates missing — in every list of the main
// window, the recurring invoices and the closed years. ZELO_TRI_AU_HASARD
// gives more seeds ("N" or "A-B").

#include "support/clavier.h"
#include "support/fenetre_test.h"
#include "support/graines.h"
#include "support/listes_parcourues.h"
#include "support/societe_exemple.h"
#include "support/theme.h"

#include "app/annee/registre.h"
#include "app/commun/widgets_dates.h"
#include "app/onglets/onglet_catalogue.h"
#include "app/onglets/onglet_clients.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/onglet_fournisseurs.h"
#include "app/parametres/fenetre_recurrences.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <set>

namespace {

using test::clavier::activer;

// Names that a plain byte comparison would order badly: accented and lowercase initials, a
// ligature, pairs that differ only by accent or case (cote, côte, Côté; Roy, roy), and an empty
// name for a blank cell.
const char* const NOMS[] = {"Zèbre",  "Luc",  "Grossiste", "Épicerie fine", "abeille", "Électricité Roy", "côte",
                            "Côté",   "cote", "Roy",       "roy",           "Œuvre",   "Aubin",           ""};

// Fills a random company from the seed given as the test's parameter. The helpers draw from the
// one generator, so adding, removing or moving a draw changes what the later ones produce for the
// same seed.
class TriColonnes : public test::FenetreTest, public ::testing::WithParamInterface<unsigned> {
protected:
    // Seeds after the base fixture is up, so each seed starts its draws from the same point
    // whatever ran before.
    void SetUp() override {
        FenetreTest::SetUp();
        hasard.seed(GetParam());
    }

    // Both ends are included: bounded(n) stops at n - 1, hence the + 1. entre(0, 9) calls
    // bounded(10) and gives 0 to 9. haut must not be below bas.
    int entre(int bas, int haut) { return bas + int(hasard.bounded(haut - bas + 1)); }
    bool une_fois_sur(int n) { return hasard.bounded(n) == 0; }
    std::string nom() { return NOMS[hasard.bounded(int(std::size(NOMS)))]; }
    // At most 164 days after January 1, so in 2025 and 2026 the dates run from January 1 to June
    // 14 and stay inside the year asked for.
    std::string date(int annee) { return QDate(annee, 1, 1).addDays(entre(0, 164)).toString(Qt::ISODate).toStdString(); }
    // Equal amounts often, negative ones and finer than the cent sometimes.
    std::string montant() {
        static const char* const communs[] = {"95.00", "330.00", "1250.00", "0.00"};
        // One amount in three comes from four fixed values, which makes ties frequent even in a
        // short list.
        if (une_fois_sur(3)) return communs[hasard.bounded(4)];
        // Drawn in whole cents, from -500.00 to 5000.00, then written with two decimals.
        const std::int64_t centimes = entre(-50000, 500000);
        const QString texte = QString::number(double(centimes) / 100.0, 'f', 2);
        // The extra digit is appended as text: 12.34 becomes 12.345, and two amounts can then
        // differ by less than a cent.
        return (une_fois_sur(8) ? texte + QStringLiteral("5") : texte).toStdString();
    }
    // Drops the value one time in four. The argument is built before that choice, so its own draws
    // are consumed even when the result is null.
    std::optional<std::string> peut_etre(const std::string& v) { return une_fois_sur(4) ? std::nullopt : std::optional(v); }

    // The index appended to nom keeps the clients distinct though NOMS repeats. The ids are
    // returned because documents and recurring invoices must point at existing clients.
    std::vector<std::int64_t> clients() {
        std::vector<std::int64_t> ids;
        for (int i = 0, n = entre(4, 10); i < n; ++i) {
            ids.push_back(base()
                              .executer("INSERT INTO client (nom, prenom, nom_famille, compagnie, telephone, cellulaire, "
                                        "courriel_affiche, po_obligatoire, actif) VALUES (?,?,?,?,?,?,?,?,1)",
                                        {nom() + " " + std::to_string(i), nom(), nom(), nom(),
                                         std::to_string(entre(100, 999)), std::to_string(entre(0, 9)),
                                         nom() + "@exemple.ca", int(une_fois_sur(3))})
                              .dernier_id);
        }
        return ids;
    }

    // Numbers of each kind in each year, past their zeros at times.
    void documents(const std::vector<std::int64_t>& clients) {
        test::Societe s(base());
        const std::pair<const char*, const char*> sortes[] = {{"facture", ""}, {"note_credit", "NC-"}, {"soumission", "S-"}};
        // Values on both sides of each change in digit count: 9 and 10, 99 and 100, 999 and 1000.
        // Compared as text, 2026-1000 would come before 2026-999.
        const std::int64_t sequences[] = {1, 2, 9, 10, 11, 99, 100, 101, 999, 1000, 1001};
        // Kind, year and sequence already used. A repeated draw is skipped rather than drawn
        // again, so n is a ceiling on the documents created, not their exact count.
        std::set<std::tuple<std::string, int, std::int64_t>> pris;
        for (int i = 0, n = entre(15, 40); i < n; ++i) {
            // Half the draws are limited to the first entry and the other half choose among the
            // three, so about two documents in three are invoices and one in six is of each other
            // kind.
            const auto& [type, prefixe] = sortes[hasard.bounded(une_fois_sur(2) ? 1 : 3)];
            const int annee = entre(2025, 2026);
            const std::int64_t client = clients[hasard.bounded(int(clients.size()))];
            // About one document in six is a draft, and half of the drafts are given an empty
            // date, so the list has rows without a number and rows without a date.
            if (une_fois_sur(6)) {
                const std::int64_t id = s.document(test::Document(type, "", 0, une_fois_sur(2) ? "" : date(annee)).de(client).en("brouillon"));
                // The builder was given an empty number and a zero sequence; both are replaced by
                // NULL here, and the draft gets a random total.
                base().executer("UPDATE facture SET numero=NULL, sequence=NULL, total=? WHERE id=?", {montant(), id});
                continue;
            }
            const std::int64_t sequence = sequences[hasard.bounded(int(std::size(sequences)))];
            if (!pris.insert({type, annee, sequence}).second) continue;
            char chiffres[8];
            // %03lld pads to three digits but never cuts: 9 gives 009 and 1000 stays 1000. The
            // longest value has four digits, which fits the buffer with its terminator.
            std::snprintf(chiffres, sizeof chiffres, "%03lld", static_cast<long long>(sequence));
            const std::string numero = std::string(prefixe) + std::to_string(annee) + "-" + chiffres;
            const std::string total = montant();
            const std::int64_t id = s.document(test::Document(type, numero, sequence, date(annee))
                                                   .de(client)
                                                   .en(une_fois_sur(3) ? "payee" : "emise")
                                                   .montants(total, total));
            // The due date is drawn separately from the document's date, so sorting by one does
            // not give the order of the other by accident.
            base().executer("UPDATE facture SET date_echeance=? WHERE id=?", {date(annee), id});
        }
    }

    void depenses() {
        test::Societe s(base());
        for (int i = 0, n = entre(5, 25); i < n; ++i) {
            test::Depense d(date(2026), montant());
            // Category and both taxes are each missing one time in four, independently, so a row
            // can lack one and still have the others.
            d.chez(nom()).dans(peut_etre(nom())).taxes(peut_etre(montant()), peut_etre(montant()));
            s.depense(d);
        }
    }

    void articles() {
        const char* const types[] = {"service", "bien", "texte"};
        const char* const natures[] = {"taxable", "detaxee", "exoneree"};
        for (int i = 0, n = entre(4, 15); i < n; ++i) {
            // The code's number is not padded (A7-0, A12-1), and its suffix i keeps codes unique.
            // A price is null one time in four; otherwise it is 0.0125, well below a cent, one
            // time in three. Active and archived are drawn independently.
            base().executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, nature, actif, archive_le) "
                            "VALUES (?,?,?,?,?,?,?)",
                            {"A" + std::to_string(entre(1, 120)) + "-" + std::to_string(i), nom(),
                             types[hasard.bounded(3)], peut_etre(une_fois_sur(3) ? "0.0125" : montant()),
                             natures[hasard.bounded(3)], int(!une_fois_sur(4)),
                             une_fois_sur(5) ? std::optional<std::string>("2025-01-01") : std::nullopt});
        }
    }

    void fournisseurs() {
        for (int i = 0, n = entre(3, 10); i < n; ++i) {
            base().executer("INSERT INTO fournisseur (nom, telephone, courriel, categorie_defaut, actif) VALUES (?,?,?,?,?)",
                            {nom() + " " + std::to_string(i), std::to_string(entre(100, 999)), nom() + "@f.ca",
                             peut_etre(nom()), int(!une_fois_sur(4))});
        }
    }

    void recurrentes(const std::vector<std::int64_t>& clients) {
        const char* const frequences[] = {"hebdomadaire", "quinzaine", "mensuelle", "trimestrielle", "annuelle"};
        // At least two models, since the test requires two rows in the recurring invoices' table.
        for (int i = 0, n = entre(2, 7); i < n; ++i) {
            const std::int64_t id =
                test::modele_recurrent(base(), clients[hasard.bounded(int(clients.size()))], date(2026));
            // The model is a row of facture; only its frequency is overwritten, so the five
            // frequencies appear whatever the helper chose.
            base().executer("UPDATE facture SET frequence=? WHERE id=?", {frequences[hasard.bounded(5)], id});
        }
    }

    // Closed years, some reopened up to a dozen times.
    void annees() {
        for (int annee = 2014; annee <= 2024; ++annee) {
            // Each year is left out one time in two, so the register has gaps and its number of
            // rows varies with the seed.
            if (une_fois_sur(2)) continue;
            const std::int64_t id = base()
                                        .executer("INSERT INTO exercice (date_debut, date_fin, ferme_le) VALUES (?,?,?)",
                                                  {std::to_string(annee) + "-01-01", std::to_string(annee) + "-12-31",
                                                   une_fois_sur(3) ? std::nullopt : std::optional<std::string>("2025-03-01 10:00:00")})
                                        .dernier_id;
            // Counts from 0 to 12 pass from one digit to two: as text, 10 would sort before 9.
            for (int i = 0, n = entre(0, 12); i < n; ++i) {
                base().executer("INSERT INTO exercice_evenement (exercice_id, evenement) VALUES (?, 'reouverture')", {id});
            }
        }
    }

    // Hands over a function that fetches the connection when called, not the connection itself.
    test::listes::Numeros numeros() {
        return test::listes::numeros_de([this]() -> moteur::bd::Connexion& { return base(); });
    }

    // Reseeded in SetUp, and also passed to the sort checks, so their random choices follow from
    // the seed too.
    QRandomGenerator hasard;
};

TEST_P(TriColonnes, ChaqueTitreTrieSaListeParSesValeurs) {
    // The program's own look: its titles' arrows.
    const test::Theme theme;
    // The data is written before the window opens. The order of these helpers matters as well:
    // they share the generator, and the clients' ids are needed by the documents and the recurring
    // invoices.
    test::entreprise_inscrite_quebec(base());
    const std::vector<std::int64_t> ids = clients();
    documents(ids);
    depenses();
    articles();
    fournisseurs();
    recurrentes(ids);
    annees();
    app::FenetrePrincipale& principale = ouvrir();
    principale.resize(1280, 800);
    activer(principale);
    // Faults are gathered from the lists and reported together at the end, so one badly sorted
    // list does not hide the next.
    QStringList fautes;
    // Both years of documents in the invoices list.
    auto* factures = principale.onglets()->findChild<app::onglets::OngletFactures*>();
    ASSERT_TRUE(factures);
    factures->f_du()->setDate(QDate(2025, 1, 1));
    factures->recharger();
    // Pairs a tab's index with the way to reach its table. The lookup runs only once the tab has
    // been made current.
    const std::pair<int, QTableWidget* (*)(QTabWidget&)> listes[] = {
        {0, [](QTabWidget& o) { return o.findChild<app::onglets::OngletFactures*>()->tbl(); }},
        {1, [](QTabWidget& o) { return o.findChild<app::onglets::OngletDepenses*>()->tbl_dep(); }},
        {2, [](QTabWidget& o) { return o.findChild<app::onglets::OngletClients*>()->tbl_cli(); }},
        {3, [](QTabWidget& o) { return o.findChild<app::onglets::OngletCatalogue*>()->tbl_art(); }},
        {4, [](QTabWidget& o) { return o.findChild<app::onglets::OngletFournisseurs*>()->tbl_fo(); }},
    };
    for (const auto& [onglet, table] : listes) {
        principale.onglets()->setCurrentIndex(onglet);
        QTableWidget* t = table(*principale.onglets());
        // With fewer than two rows any order counts as sorted, and the check would prove nothing.
        ASSERT_GE(t->rowCount(), 2) << principale.onglets()->tabText(onglet).toStdString();
        fautes << test::listes::tris_fautifs(*t, principale.onglets()->tabText(onglet), numeros(), hasard);
    }

    app::parametres::FenetreRecurrences recurrences(*source, {});
    activer(recurrences);
    ASSERT_GE(recurrences.table->rowCount(), 2);
    fautes << test::listes::tris_fautifs(recurrences, QStringLiteral("récurrences"), numeros(), hasard);
    // No minimum of rows is required here, because annees() may leave out any of its years.
    app::annee::RegistreAnnees registre([this]() -> moteur::bd::Connexion& { return base(); }, [] {});
    activer(registre);
    fautes << test::listes::tris_fautifs(registre, QStringLiteral("années fermées"), numeros(), hasard);
    // The message carries the seed, which can be given back through the environment variable to
    // replay the same company.
    EXPECT_TRUE(fautes.isEmpty()) << "graine " << GetParam() << '\n' << fautes.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Graines, TriColonnes,
                         ::testing::ValuesIn(test::graines_demandees("ZELO_TRI_AU_HASARD", {1, 2, 3})));

// The order chosen stays when the list is filled again, after a record was
// added behind it: the period applied again, or the window refreshed after
// a dialog (the record that was current is then still so).
class OrdreGarde : public test::FenetreTest {
protected:
    // Finds the column by its title, so moving a column does not break the click. An unknown title
    // records a failure but does not stop the calling test.
    static void cliquer_titre(QTableWidget& table, const QString& titre) {
        QHeaderView* entete = table.horizontalHeader();
        for (int c = 0; c < table.columnCount(); ++c) {
            if (table.horizontalHeaderItem(c)->text() != titre) continue;
            // Aims at the middle of the title, away from the edges where a press would resize the
            // column. The position is relative to the viewport, so the click is sent there: a
            // section at 200 that is 100 wide is clicked at 250.
            const QPoint ici(entete->sectionViewportPosition(c) + entete->sectionSize(c) / 2, entete->height() / 2);
            QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, ici);
            return;
        }
        ADD_FAILURE() << "pas de colonne « " << titre.toStdString() << " »";
    }
    // Reads the amounts in row order as numbers, after removing the no-break space and dollar
    // sign. Compared as text, 1250.00 would come before 330.00. Every row needs an item in that
    // column.
    static std::vector<moteur::Decimal> montants(const QTableWidget& table, int colonne) {
        std::vector<moteur::Decimal> m;
        for (int r = 0; r < table.rowCount(); ++r) {
            m.push_back(moteur::Decimal::depuis_texte(table.item(r, colonne)->text().remove(QStringLiteral("\u00a0$")).toStdString()));
        }
        return m;
    }
};

TEST_F(OrdreGarde, LOrdreChoisiResteQuandLaListeSeRemplitDeNouveau) {
    client();
    test::Societe s(base());
    // Inserted in an order that is neither rising nor falling, so the list cannot look sorted
    // without the click.
    for (const char* m : {"95.00", "1250.00", "330.00"}) s.depense(test::Depense("2026-03-01", m));
    ouvrir();
    fen->resize(1280, 800);
    activer(*fen);
    fen->onglets()->setCurrentIndex(1);
    auto* onglet = fen->onglets()->findChild<app::onglets::OngletDepenses*>();
    QTableWidget* t = onglet->tbl_dep();
    cliquer_titre(*t, QStringLiteral("Montant"));
    // Reads the table again at each call. The column is given by its index, 4, while the click
    // finds it by title: both must keep meaning the same column.
    const auto croissant = [&] {
        const std::vector<moteur::Decimal> m = montants(*t, 4);
        return std::is_sorted(m.begin(), m.end());
    };
    EXPECT_TRUE(croissant());
    // The smallest amount, added last: in rising order it must come first, giving 12, 95, 330,
    // 1250.
    s.depense(test::Depense("2026-04-01", "12.00"));
    base().commit();
    // The button is found by its label, mnemonic included. If the label changes, nothing is
    // clicked and the row count below fails.
    for (QPushButton* b : onglet->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Appl&iquer")) b->click();
    }
    ASSERT_EQ(t->rowCount(), 4);
    EXPECT_TRUE(croissant()) << "Appliquer a défait l'ordre";
    // The second click on the same title reverses the order: 1250, 330, 95, 12. Row 1, made
    // current next, is then the 330.00 expense.
    cliquer_titre(*t, QStringLiteral("Montant"));
    t->setCurrentCell(1, 2);
    // The amounts are all different, so the cell's text is enough to recognise the record later.
    const QString courante = t->item(1, 4)->text();
    // 500.00 lands between 1250 and 330 and pushes the current record from row 1 to row 2. Keeping
    // the row number instead of the record would therefore be caught.
    s.depense(test::Depense("2026-05-01", "500.00"));
    base().commit();
    fen->rafraichir();
    ASSERT_EQ(t->rowCount(), 5);
    const std::vector<moteur::Decimal> m = montants(*t, 4);
    // Sorted when read from the end means falling order from the top.
    EXPECT_TRUE(std::is_sorted(m.rbegin(), m.rend())) << "la fenêtre refaite a défait l'ordre";
    // Without a current row the index is -1 and item() returns null, so the test must stop before
    // reading the cell.
    ASSERT_GE(t->currentRow(), 0);
    EXPECT_EQ(t->item(t->currentRow(), 4)->text(), courante);
}

}  // namespace
