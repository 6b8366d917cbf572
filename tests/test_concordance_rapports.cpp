// The workbook, the accountant's CSV pack and the client list tell the same
// story about a period: credit notes count negative in all three.

#include "support/classeur_lu.h"
#include "support/environnement.h"
#include "support/societe_exemple.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/factures.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

class ConcordanceRapports : public test::EnvironnementTest {
protected:
    // The clock stands in January 2027, after the last day of the period, so all of 2026 is past
    // when the reports are built.
    void SetUp() override {
        EnvironnementTest::SetUp();
        base_.emplace(nouvelle_base());
        horloge::fixer(QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
        test::entreprise_inscrite_quebec(conn());
    }
    // The connection is closed first, while the environment it was opened in still stands.
    void TearDown() override {
        base_.reset();
        EnvironnementTest::TearDown();
    }
    bd::Connexion& conn() { return *base_; }

    std::int64_t client(const char* nom) {
        return conn().executer("INSERT INTO client (nom) VALUES (?)", {std::string(nom)}).dernier_id;
    }
    // Issues a document of one line with quantity 1, so montant is its amount before tax. The
    // draft is committed before finaliser receives the date.
    std::int64_t emettre(std::int64_t client_id, const char* type, const char* date, const char* montant,
                         const char* nature = "taxable") {
        const auto id = factures::creer_brouillon(conn(), client_id, type);
        factures::ajouter_ligne(conn(), id, "Travaux", D("1"), D(montant), nature);
        conn().commit();
        factures::finaliser(conn(), id, std::string(date));
        return id;
    }

private:
    // Empty until SetUp opens the base and again after TearDown, so conn() may be dereferenced
    // only between the two.
    std::optional<bd::Connexion> base_;
};

// The number in the TOTAL row of the invoices sheet, under the given heading.
double total_factures(const test::FeuilleLue& f, const std::string& titre) {
    int ligne_total = 0, colonne = 0;
    // Row and column are found in one full pass, as neither is known until its own text is met.
    // The match is case-sensitive: "TOTAL" marks the row, "Total" is a heading.
    for (const std::string& ref : f.references()) {
        const auto [ligne, col] = test::position_cellule(ref);
        if (f.texte(ref) == "TOTAL") ligne_total = ligne;
        // The first match wins, so the same text met again later does not move the column.
        if (f.texte(ref) == titre && colonne == 0) colonne = col;
    }
    for (const std::string& ref : f.references()) {
        if (test::position_cellule(ref) == std::pair{ligne_total, colonne}) return f.nombre(ref);
    }
    // ADD_FAILURE records the failure and goes on, which a function returning a value needs;
    // FAIL() would not compile here.
    ADD_FAILURE() << "pas de total pour " << titre;
    return 0;
}

}  // namespace

TEST_F(ConcordanceRapports, ClasseurPaquetEtListeDesClientsConcordent) {
    const auto a = client("Alpha");
    const auto b = client("Beta");
    const auto fa = emettre(a, "facture", "2026-02-01", "100.00");
    // Zero-rated: it adds 200.00 to the invoiced total and nothing to either tax.
    emettre(a, "facture", "2026-03-01", "200.00", "detaxee");
    const auto fb = emettre(b, "facture", "2026-04-01", "50.00");
    emettre(a, "note_credit", "2026-05-01", "40.00");
    // A part payment: 50.00 of 114.98 leaves 64.98 owing on this invoice.
    factures::marquer_payee(conn(), fa, std::string("2026-02-15"), std::string("Interac"), D("50.00"));
    // No amount is given; the sums below count this invoice as paid in full, 57.49.
    factures::marquer_payee(conn(), fb, std::string("2026-04-15"), std::string("Chèque"));
    conn().commit();

    const std::string debut = "2026-01-01", fin = "2026-12-31";
    const rapport::ResumePaquet paquet = rapport::generer(conn(), debut, fin, chemin("paquet"));
    // 114.98 + 200.00 + 57.49 − 45.99
    EXPECT_EQ(paquet.total_facture, D("326.48"));
    // GST at 5%: 5.00 + 2.50 − 2.00.
    EXPECT_EQ(paquet.taxes_percues.at("TPS"), D("5.50"));
    // QST at 9.975%, rounded on each document: 9.98 + 4.99 − 3.99.
    EXPECT_EQ(paquet.taxes_percues.at("TVQ"), D("10.98"));

    const test::ClasseurLu classeur(rapport_xlsx::generer(conn(), debut, fin, chemin("classeur"), {"factures"}));
    const test::FeuilleLue& feuille = classeur.feuille("Factures");
    // The sheet yields doubles, so the exact decimals are converted and compared within
    // floating-point tolerance.
    EXPECT_DOUBLE_EQ(total_factures(feuille, "Total"), paquet.total_facture.en_double());
    EXPECT_DOUBLE_EQ(total_factures(feuille, "TPS"), paquet.taxes_percues.at("TPS").en_double());
    EXPECT_DOUBLE_EQ(total_factures(feuille, "TVQ"), paquet.taxes_percues.at("TVQ").en_double());

    // Every document and payment falls in the period: what the clients still
    // owe, less what is owed back to them, plus what they paid is what was
    // invoiced, credit notes deducted.
    Decimal soldes;
    for (const auto& ligne : rapport_listes::_lignes_clients(conn(), true)) {
        soldes += std::get<Decimal>(ligne.at("solde")) - std::get<Decimal>(ligne.at("a_rembourser"));
    }
    const Decimal paye = D("50.00") + D("57.49");
    // Alpha owes 264.98 and is owed 45.99, Beta owes nothing: 218.99 + 107.49 = 326.48.
    EXPECT_EQ(soldes + paye, paquet.total_facture);
    // Alpha's credit note credits no invoice: owed back, never netted.
    const auto alpha = rapport_listes::_lignes_clients(conn(), true).front();
    EXPECT_EQ(std::get<Decimal>(alpha.at("solde")), D("114.98") + D("200.00") - D("50.00"));
    EXPECT_EQ(std::get<Decimal>(alpha.at("a_rembourser")), D("45.99"));
}
