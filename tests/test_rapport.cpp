/*
 * Checks the period figures and the CSV pack built on them, by filling a fresh test database and
 * comparing results with hand-worked amounts. Most tests follow one path: open a database, insert
 * a company's documents and expenses through the test helpers, call a function of the rapport
 * namespace with two ISO dates, then compare exact decimals or file contents. The year of Atelier
 * Lune serves several tests, so a change to that data shifts figures in all of them. Some
 * functions are also run against renamed or replaced tables, where an empty result is expected
 * instead of an error.
 */
#include "support/environnement.h"
#include "support/societe_exemple.h"
#include "support/lecture_rapports.h"
#include "support/tableur_virgules.h"

#include "moteur/fiches/depenses.h"
#include "moteur/rapports/rapport.h"

#include <filesystem>

using namespace moteur;
using test::Depense;
using test::Document;

namespace fs = std::filesystem;

namespace {

// Expected amounts are built from text, so a value such as 714.93 never passes through a binary
// floating-point number before being compared.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

}  // namespace

// ---------------------------------------------------------------------------
// Period figures

class ChiffresPeriode : public test::EnvironnementTest {};

TEST_F(ChiffresPeriode, AnneeDeLAtelierLune) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // Both bounds cover the whole year, so this single call must split the figures between the
    // unregistered first quarter and the registered rest.
    const rapport::Totaux t = rapport::_totaux(c, "2025-01-01", "2025-12-31");

    // Invoices minus the credit note; the cancelled invoice, the draft and the quote stay out.
    EXPECT_EQ(t.ventes, D("2550"));
    // The five expenses as paid, taxes included: 114.98 + 229.95 + 50 + 300 + 20 = 714.93. The
    // split purchase counts once, at its full 300, whatever its lines add up to.
    EXPECT_EQ(t.dep_total, D("714.93"));
    // Registered from 2025-04-01: the return counts what is dated from then
    // on; the invoice of February and the expenses of January and March
    // (taxes 5.00 + 9.98 and 10.00 + 19.95) stay out of it.
    EXPECT_EQ(t.regimes.parties, (std::vector<taxes::PartieRegime>{
                                     {"2025-01-01", "2025-03-31", taxes::Regime::petit_fournisseur},
                                     {"2025-04-01", "2025-12-31", taxes::Regime::inscrit}}));
    // From April on: 1200 + 800 + 150 − 100 for the credit note = 2050. With the 500 of February,
    // kept apart below, this gives back the 2550 of the year.
    EXPECT_EQ(t.declaration.ventes, D("2050"));
    EXPECT_EQ(t.declaration.percues, (std::map<std::string, Decimal>{{"TPS", D("50")}, {"TVQ", D("99.75")}}));
    // Of the 25 of TPS paid in the year, 10 falls in the registered part and 15 outside it. The
    // TVQ divides the same way, 49.93 into 20 and 29.93.
    EXPECT_EQ(t.declaration.dep_tps, D("10"));
    EXPECT_EQ(t.declaration.dep_tvq, D("20"));
    EXPECT_EQ(t.hors_declaration.ventes, D("500"));
    // The February invoice was issued without taxes, so the map holds no code at all here, which
    // differs from holding codes at zero.
    EXPECT_TRUE(t.hors_declaration.percues.empty());
    // The expenses of January and March, taxes included: 114.98 + 229.95 = 344.93.
    EXPECT_EQ(t.hors_declaration.dep_total, D("344.93"));
    EXPECT_EQ(t.hors_declaration.dep_tps, D("15"));
    EXPECT_EQ(t.hors_declaration.dep_tvq, D("29.93"));
    // The taxes paid while not registered stay in the cost: 714.93 − 10 − 20.
    EXPECT_EQ(t.dep_avant_taxes, D("684.93"));

    // Cost of goods first, then by account number with the missing ones first.
    ASSERT_EQ(t.par_categorie.size(), 6u);
    // One expected row of the category breakdown. The account is optional because a missing
    // account number must stay distinct from an empty one, and it also decides the row's place in
    // the order.
    struct Attendu {
        const char* groupe;
        const char* categorie;
        std::optional<std::string> compte;
        const char* montant;
    };
    // Bought while not registered: the goods and the office supplies cost
    // what was paid, taxes included. The split purchase at Costco is filed
    // by its lines, typed before taxes: the 30 $ they leave unplaced are its
    // taxes, recovered.
    const std::vector<Attendu> attendus{{"cmv", "Achats de marchandises", "5000", "229.95"},
                                        {"frais_generaux", "(Sans catégorie)", std::nullopt, "50"},
                                        {"frais_generaux", "Catégorie inconnue", std::nullopt, "20"},
                                        {"frais_generaux", "Frais de bureau", "5400", "114.98"},
                                        {"frais_generaux", "Fournitures", "5410", "150"},
                                        {"frais_generaux", "Repas et représentation", "5710", "120"}};
    // Rows are compared by position, so the sort order is tested along with the amounts. The size
    // check above stops the test before a short result could be indexed out of range. The six
    // amounts add up to the 684.93 before taxes checked earlier: 229.95 + 50 + 20 + 114.98 + 150 +
    // 120.
    for (std::size_t i = 0; i < attendus.size(); ++i) {
        SCOPED_TRACE(attendus[i].categorie);
        EXPECT_EQ(t.par_categorie[i].groupe, attendus[i].groupe);
        EXPECT_EQ(t.par_categorie[i].categorie, attendus[i].categorie);
        EXPECT_EQ(t.par_categorie[i].no_compte, attendus[i].compte);
        EXPECT_EQ(t.par_categorie[i].avant_taxes, D(attendus[i].montant));
    }
}

TEST_F(ChiffresPeriode, PeriodeVideEtBornesIncluses) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // The database is filled but nothing in it is dated 2030, so the zeros come from the date
    // filter and not from empty tables.
    const rapport::Totaux vide = rapport::_totaux(c, "2030-01-01", "2030-12-31");
    for (const Decimal& v : {vide.ventes, vide.dep_total, vide.declaration.dep_tps, vide.declaration.dep_tvq,
                             vide.dep_avant_taxes, vide.hors_declaration.ventes, vide.hors_declaration.dep_total})
        EXPECT_TRUE(v.est_zero());
    EXPECT_TRUE(vide.declaration.percues.empty());
    EXPECT_TRUE(vide.par_categorie.empty());
    // Asking for a code that was never collected yields zero, so callers need not test for its
    // presence first.
    EXPECT_TRUE(vide.declaration.percue("TPS").est_zero());

    // A document or an expense on either bound counts.
    const rapport::Totaux jour = rapport::_totaux(c, "2025-02-10", "2025-02-10");
    // A one-day period, lower and upper bound on the invoice's own date, still finds the 500.
    EXPECT_EQ(jour.ventes, D("500"));
    EXPECT_EQ(rapport::_totaux(c, "2025-12-31", "2025-12-31").dep_total, D("20"));
    // The first expense is dated on the lower bound and the second on the upper one. Losing either
    // would give 229.95 or 114.98 in place of 344.93.
    EXPECT_EQ(rapport::_totaux(c, "2025-01-15", "2025-03-10").dep_total, D("344.93"));
}

TEST_F(ChiffresPeriode, NoteDeCreditNegativeEtCodeAnnuleGarde) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.emetteur("Atelier", "Atelier inc.");
    // The credit note is stored with positive amounts. The totals apply the minus sign, to the
    // taxes as well as to the subtotal, which is why −40, −2 and −4 are expected below.
    s.document(Document("note_credit", "NC-1", 1, "2025-03-01").montants("40", "46").taxe("TPS", "2").taxe("TVQ", "4"));
    rapport::Totaux t = rapport::_totaux(c, "2025-01-01", "2025-12-31");
    EXPECT_EQ(t.ventes, D("-40"));
    EXPECT_EQ(t.declaration.percues, (std::map<std::string, Decimal>{{"TPS", D("-2")}, {"TVQ", D("-4")}}));

    // An invoice of the same taxes leaves the codes present, at zero.
    s.document(Document("facture", "F-1", 1, "2025-03-02").montants("40", "46").taxe("TPS", "2").taxe("TVQ", "4"));
    // The totals are computed again from the database; the earlier result is a plain snapshot that
    // knows nothing of the new invoice. Now 2 − 2 and 4 − 4 give zero.
    t = rapport::_totaux(c, "2025-01-01", "2025-12-31");
    // The size is checked first because percue also answers zero for a missing code, so the two
    // lines after it could not tell a kept code from a lost one.
    ASSERT_EQ(t.declaration.percues.size(), 2u);
    EXPECT_TRUE(t.declaration.percue("TPS").est_zero());
    EXPECT_TRUE(t.declaration.percue("TVQ").est_zero());
}

TEST_F(ChiffresPeriode, SommesExactesSurDesMilliersDeCents) {
    // Ten thousand amounts of 0.10 stored as floating-point values in SQLite add
    // up to exactly 1000.00, not to a neighbour of it.
    auto c = nouvelle_base();
    test::Societe s(c);
    s.emetteur("Atelier", "Atelier inc.");
    // 0.1 has no exact binary form, so adding these values as doubles would drift. Each expense
    // leaves 0.10 − 0.01 − 0.02 = 0.07 before taxes, hence 10000 × 0.07 = 700 below.
    for (int i = 0; i < 10000; ++i) s.depense(Depense("2025-05-01", "0.1").taxes("0.01", "0.02"));
    const rapport::Totaux t = rapport::_totaux(c, "2025-01-01", "2025-12-31");
    EXPECT_TRUE(t.dep_total.identique(D("1000.0"))) << t.dep_total.texte();
    EXPECT_EQ(t.dep_avant_taxes, D("700"));
}

// ---------------------------------------------------------------------------
// Untaxed part

class PartNonTaxee : public test::EnvironnementTest {};

TEST_F(PartNonTaxee, CausesEtPriorites) {
    // One document and the untaxed part expected from it. An absent motif means a client who is
    // not exempt, while an empty one means exempt with no reason given; the two lead to different
    // labels.
    struct Cas {
        const char* nom;
        std::optional<std::string> regime;
        std::vector<test::LigneDoc> lignes;
        bool avec_taxes;
        std::optional<std::string> motif;  // the client's exemption reason
        const char* montant;
        const char* libelle;
    };
    // The cases fix the priorities. A small supplier's document is untaxed as a whole, whatever
    // its lines. Otherwise, a document without taxes but with a positive taxable line goes wholly
    // to the client's exemption, or to the label asking for a check. In the remaining cases the
    // zero-rated and exempt lines are added up, a line with no nature counting as exempt: 60
    // taxable and 40 without nature give 40. When that sum is zero the label is empty too.
    const std::vector<Cas> cas{
        {"petit fournisseur, même avec une ligne détaxée", "petit_fournisseur",
         {{"taxable", "70"}, {"detaxee", "30"}}, false, std::nullopt, "100", "Petit fournisseur (sans taxes)"},
        {"petit fournisseur sans ligne", "petit_fournisseur", {}, false, std::nullopt, "100",
         "Petit fournisseur (sans taxes)"},
        {"client exonéré avec motif", "inscrit", {{"taxable", "100"}}, false, "Bande indienne", "100",
         "Client exonéré — Bande indienne"},
        // Taxes missing for a client exempt of nothing: a gap to look at.
        {"client non exonéré sans taxes", "inscrit", {{"taxable", "100"}}, false, std::nullopt, "100",
         "Aucune taxe perçue — à vérifier"},
        {"client exonéré au motif vide", "inscrit", {{"taxable", "100"}}, false, "", "100", "Client exonéré"},
        {"une ligne détaxée", "inscrit", {{"taxable", "0"}, {"detaxee", "100"}}, true, std::nullopt, "100",
         "Lignes détaxées"},
        {"les deux sortes", "inscrit", {{"detaxee", "30"}, {"exoneree", "70"}}, true, std::nullopt, "100",
         "Lignes détaxées et exonérées"},
        {"toutes détaxées et sans taxe : pas une exonération", "inscrit", {{"detaxee", "60"}, {"detaxee", "40"}},
         false, "Motif", "100", "Lignes détaxées"},
        {"taxes et lignes taxables seulement", "inscrit", {{"taxable", "100"}}, true, std::nullopt, "0", ""},
        {"ligne détaxée nulle à côté d'une exonérée", "inscrit", {{"detaxee", "0"}, {"exoneree", "100"}}, true,
         std::nullopt, "100", "Lignes détaxées et exonérées"},
        {"exonérée seule à zéro", "inscrit", {{"taxable", "100"}, {"exoneree", "0"}}, true, std::nullopt, "0", ""},
        {"ligne sans nature", "inscrit", {{"taxable", "60"}, {std::nullopt, "40"}}, true, std::nullopt, "40",
         "Lignes exonérées"},
        {"sans taxe, lignes taxables négatives", std::nullopt, {{"taxable", "-10"}, {"exoneree", "110"}}, false,
         "Motif", "110", "Lignes exonérées"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // Each case gets its own database file, named after its index, so documents do not pile up
        // from one case to the next. The index comes from subtracting addresses, which holds only
        // because k is a reference into the vector; with a copy the subtraction would be
        // meaningless.
        auto c = nouvelle_base(std::string("cas_") + std::to_string(&k - cas.data()) + ".db");
        test::Societe s(c);
        const std::int64_t client = s.client("Client", k.motif);
        Document d("facture", "F-1", 1, "2025-01-10");
        d.de(client).sous(k.regime).montants("100", "100");
        for (const auto& l : k.lignes) d.ligne(l.nature, l.montant);
        // The single tax row tells a taxed document from an untaxed one. Its amount does not enter
        // the expected untaxed part, and the stored total stays at 100.
        if (k.avec_taxes) d.taxe("TPS", "5");
        const std::int64_t id = s.document(d);

        // Only three columns are read, so the function has to fetch the lines, the taxes and the
        // client's exemption itself through the connection.
        const auto ligne = c.premiere("SELECT id, sous_total, regime_fige FROM facture WHERE id=?", {id});
        const rapport::PartNonTaxee part = rapport::_part_non_taxee(c, *ligne);
        EXPECT_EQ(part.montant, D(k.montant));
        EXPECT_EQ(part.motif, k.libelle);

        // The sheets read every document of the period at once: same answer.
        const auto docs = rapport::documents_periode(c, "2025-01-01", "2025-12-31", false);
        ASSERT_EQ(docs.size(), 1u);
        // This second route works from the data loaded with the period and takes no connection.
        // Both routes must be changed together, or the sheets and the single-document answer would
        // disagree.
        const rapport::PartNonTaxee lot = docs[0].part_non_taxee();
        EXPECT_EQ(lot.montant, D(k.montant));
        EXPECT_EQ(lot.motif, k.libelle);
    }
}

TEST_F(PartNonTaxee, NoteDeCreditPositiveEtLignesIlisibles) {
    auto c = nouvelle_base();
    test::Societe s(c);
    const std::int64_t nc = s.document(Document("note_credit", "NC-1", 1, "2025-01-10").montants("80", "80")
                                           .ligne("exoneree", "80").taxe("TPS", "0"));
    const std::int64_t pf = s.document(Document("facture", "F-1", 1, "2025-01-11").sous("petit_fournisseur")
                                           .montants("55", "55").ligne("taxable", "55"));
    // The row is read again at each call, so the same lambda serves before and after the table of
    // lines is renamed.
    const auto lire = [&](std::int64_t id) {
        return rapport::_part_non_taxee(c, *c.premiere("SELECT * FROM facture WHERE id=?", {id}));
    };
    EXPECT_EQ(lire(nc).montant, D("80"));  // the sign is the caller's business
    EXPECT_EQ(lire(nc).motif, "Lignes exonérées");

    // Lines that cannot be read: nothing untaxed, except a small supplier's
    // document, which needs no line.
    c.commit();
    // Renaming the table makes any query on ligne_facture fail while the documents themselves stay
    // readable, which separates the two kinds of failure.
    c.script("ALTER TABLE ligne_facture RENAME TO ligne_facture_ancienne");
    EXPECT_TRUE(lire(nc).montant.est_zero());
    EXPECT_EQ(lire(nc).motif, "");
    EXPECT_EQ(lire(pf).montant, D("55"));
    const auto docs = rapport::documents_periode(c, "2025-01-01", "2025-12-31", false);
    // Both documents are still listed although their lines are out of reach. The credit note,
    // dated one day earlier, is expected first here, whereas factures.csv puts credit notes after
    // the invoices.
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].part_non_taxee().motif, "");
    EXPECT_EQ(docs[1].part_non_taxee().motif, "Petit fournisseur (sans taxes)");
}

TEST_F(PartNonTaxee, FamilleDuMotif) {
    // The family is what precedes the first em dash, without the blank before it, so a reason that
    // contains a dash itself does not matter. A plain hyphen does not cut, as the third case
    // shows.
    EXPECT_EQ(rapport::famille_motif("Client exonéré — OBNL — reçu 12"), "Client exonéré");
    EXPECT_EQ(rapport::famille_motif("Lignes détaxées"), "Lignes détaxées");
    EXPECT_EQ(rapport::famille_motif("Client exonéré-OBNL"), "Client exonéré-OBNL");
    EXPECT_EQ(rapport::famille_motif(""), "");
}

TEST_F(PartNonTaxee, VentesNonTaxeesParFamille) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    test::Societe s(c);
    // A second exempt client with another reason joins the same family.
    const std::int64_t ecole = s.client("École Vermillon", std::string("Établissement d'enseignement"));
    // The line is taxable and no tax is charged, so the whole 25 falls to the client's exemption.
    // Added to the 800 invoiced to Musée du Fjord, it makes the 825 expected for the family.
    s.document(Document("facture", "2025-006", 6, "2025-09-01").de(ecole).montants("25", "25").ligne("taxable", "25"));

    const rapport::VentesNonTaxees v = rapport::_ventes_non_taxees(c, "2025-01-01", "2025-12-31");
    // The sum of the four families: 500 + 200 + 825 + 50 = 1575.
    EXPECT_EQ(v.total, D("1575"));
    const std::vector<std::pair<std::string, Decimal>> attendu{{"Petit fournisseur (sans taxes)", D("500")},
                                                               {"Lignes détaxées", D("200")},
                                                               {"Client exonéré", D("825")},
                                                               {"Lignes exonérées", D("50")}};
    // The families are held in a vector, so their order is compared as well as their amounts.
    EXPECT_EQ(v.par_motif, attendu);
}

TEST_F(PartNonTaxee, NoteDeCreditQuiAnnuleEtTableIlisible) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.document(Document("facture", "F-1", 1, "2025-01-10").montants("80", "80").ligne("exoneree", "80").taxe("TPS", "0"));
    s.document(Document("note_credit", "NC-1", 1, "2025-01-11").montants("80", "80").ligne("exoneree", "80").taxe("TPS", "0"));
    // Here the sign is applied by the caller of the untaxed part: 80 for the invoice and −80 for
    // the credit note. The family remains in the list at zero instead of disappearing.
    const rapport::VentesNonTaxees v = rapport::_ventes_non_taxees(c, "2025-01-01", "2025-12-31");
    EXPECT_TRUE(v.total.est_zero());
    ASSERT_EQ(v.par_motif.size(), 1u);
    EXPECT_TRUE(v.par_motif[0].second.est_zero());

    // A document table the query cannot read gives nothing rather than an error.
    c.commit();
    // The replacement table exists but has only an id column, so the failure comes from the
    // missing columns and not from a missing table.
    c.script("ALTER TABLE facture RENAME TO facture_neuve; CREATE TABLE facture (id INTEGER PRIMARY KEY)");
    const rapport::VentesNonTaxees rien = rapport::_ventes_non_taxees(c, "2025-01-01", "2025-12-31");
    EXPECT_TRUE(rien.total.est_zero());
    EXPECT_TRUE(rien.par_motif.empty());
}

// ---------------------------------------------------------------------------
// Documents of a period

class DocumentsPeriode : public test::EnvironnementTest {};

TEST_F(DocumentsPeriode, PaiementsClientsEtAnnulees) {
    auto c = nouvelle_base();
    const auto ids = test::remplir_atelier_lune(c);
    const auto sans = rapport::documents_periode(c, "2025-01-01", "2025-12-31", false);
    const auto avec = rapport::documents_periode(c, "2025-01-01", "2025-12-31", true);
    ASSERT_EQ(sans.size(), 5u);
    // The flag adds the cancelled invoice and nothing else; the draft and the quote stay out
    // either way. That invoice is listed for display, but compte() keeps it out of the sums.
    ASSERT_EQ(avec.size(), 6u);
    EXPECT_EQ(avec.back().statut, "annulee");
    EXPECT_FALSE(avec.back().compte());

    const rapport::DocumentPeriode& d2 = avec[1];
    EXPECT_EQ(d2.id, ids[1]);
    // Three payments, 900 of 1349.75: partly paid, so no "paid on" date.
    EXPECT_EQ(d2.payee_le, "");
    // This is the date of payment, not that of the invoice, which is 2025-02-10.
    EXPECT_EQ(avec[0].payee_le, "2025-03-01");  // paid in full
    // Three payments were made by two methods, so each method is named once. Either order is
    // accepted, because the test does not rely on the one in which they are joined.
    EXPECT_TRUE(d2.methodes == "Chèque,Interac" || d2.methodes == "Interac,Chèque") << d2.methodes;
    EXPECT_EQ(d2.taxes, (std::map<std::string, Decimal>{{"TPS", D("50")}, {"TVQ", D("99.75")}}));
    EXPECT_EQ(avec[2].payee_le, "");
    EXPECT_EQ(avec[2].methodes, "");
    // The sign is carried apart from the amounts: whoever adds up documents must multiply by it.
    EXPECT_EQ(avec[3].signe(), -1);
    EXPECT_EQ(avec[4].client, "Jean Passant");  // the walk-in name typed on the document
    EXPECT_EQ(avec[0].client, "Boulangerie Soleil");
}

// ---------------------------------------------------------------------------
// CSV pack

class PaquetCsv : public test::EnvironnementTest {
protected:
    // Builds the exact expected content: a UTF-8 byte order mark, then each row ended by CR LF,
    // the last one included. Rows are given already quoted and joined, so the quoting is part of
    // what the tests compare.
    static std::string fichier(const std::vector<std::string>& rangees) {
        std::string t = "\xEF\xBB\xBF";
        for (const std::string& r : rangees) t += r + "\r\n";
        return t;
    }
};

TEST_F(PaquetCsv, CinqFichiersOctetParOctet) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    const rapport::ResumePaquet r = rapport::generer(c, "2025-01-01", "2025-12-31", chemin("sorties/comptable"));

    // The folder is named after the two bounds and sits inside the target given to generer, so
    // packs for different periods do not overwrite each other.
    const fs::path dossier = chemin("sorties/comptable/Rapport 2025-01-01 au 2025-12-31");
    EXPECT_EQ(r.dossier, dossier);
    // The order of this list matters to the other tests, which pick files by index: 0 for the
    // invoices, 1 for the expenses, 3 for the category totals and 4 for the summary.
    EXPECT_EQ(r.fichiers, (std::vector<fs::path>{dossier / "factures.csv", dossier / "depenses.csv",
                                                 dossier / "depenses_ventilation.csv",
                                                 dossier / "depenses_totaux_categories.csv", dossier / "resume.csv"}));

    // Invoices by sequence, then the credit notes, negative; the walk-in
    // invoice shows the walk-in record's name.
    EXPECT_EQ(test::lire_fichier(dossier / "factures.csv"),
              fichier({"Numéro;Date;Client;Statut;Sous-total;Taxes;Total;Régime à la date",
                       "2025-001;2025-02-10;Boulangerie Soleil;payee;\"500,00\";\"0,00\";\"500,00\";Petit fournisseur",
                       "2025-002;2025-04-15;Boulangerie Soleil;emise;\"1200,00\";\"149,75\";\"1349,75\";Inscrit",
                       "2025-003;2025-05-02;Musée du Fjord;emise;\"800,00\";\"0,00\";\"800,00\";Inscrit",
                       "2025-004;2025-06-15;Client occasionnel;payee;\"150,00\";\"14,98\";\"164,98\";Inscrit",
                       "NC-2025-001;2025-06-01;Boulangerie Soleil;emise;\"-100,00\";\"-14,98\";\"-114,98\";Inscrit"}));
    // No GST entered: an empty field; a GST of zero: 0,00.
    EXPECT_EQ(test::lire_fichier(dossier / "depenses.csv"),
              fichier({"No;Date;Fournisseur;No facture;Description;Catégorie;Montant total;TPS payée;TVQ payée;Méthode;"
                       "Régime à la date",
                       "1;2025-01-15;Bureau en Gros;A-1;Papier;Frais de bureau;\"114,98\";\"5,00\";\"9,98\";Visa;"
                       "Petit fournisseur",
                       "2;2025-03-10;Quincaillerie Lapointe;;;Achats de marchandises;\"229,95\";\"10,00\";\"19,95\";;"
                       "Petit fournisseur",
                       "3;2025-05-05;;;;;\"50,00\";;;;Inscrit",
                       "4;2025-06-20;Costco;;\"Achats; divers\";;\"300,00\";\"10,00\";\"20,00\";;Inscrit",
                       "5;2025-12-31;Kiosque;;;Catégorie inconnue;\"20,00\";\"0,00\";\"0,00\";;Inscrit"}));
    // Only expense 4 has a split, so it alone appears here, one row per line. The rows add up to
    // 270 of the 300 paid; the missing 30 is found in the next file.
    EXPECT_EQ(test::lire_fichier(dossier / "depenses_ventilation.csv"),
              fichier({"No dépense;Date;Fournisseur;Description;Catégorie;Montant",
                       "4;2025-06-20;Costco;Cartouches;Fournitures;\"150,00\"",
                       "4;2025-06-20;Costco;\"Dîner \"\"client\"\"\";Repas et représentation;\"120,00\""}));
    // The split expense counts by its lines; the 30.00 they leave unplaced
    // (its taxes) under its own category, here none: the totals add up to
    // what was paid.
    EXPECT_EQ(test::lire_fichier(dossier / "depenses_totaux_categories.csv"),
              fichier({"Catégorie;Montant", "(sans catégorie);\"80,00\"", "Achats de marchandises;\"229,95\"",
                       "Catégorie inconnue;\"20,00\"", "Fournitures;\"150,00\"", "Frais de bureau;\"114,98\"",
                       "Repas et représentation;\"120,00\""}));
    // The total invoiced includes taxes and deducts the credit note: 500 + 1349.75 + 800 + 164.98
    // − 114.98 = 2699.75. What is owed is collected less paid, for the registered part alone: 50 −
    // 10 = 40 and 99.75 − 20 = 79.75, together 119.75.
    EXPECT_EQ(test::lire_fichier(dossier / "resume.csv"),
              // Registered from 2025-04-01: the return's rows count from then on
              // (sales 2550 − 500, taxes paid 10 and 20 of 25 and 49.93), the
              // rest is shown apart.
              fichier({"Élément;Valeur", "Période;2025-01-01 au 2025-12-31", "Factures émises;4",
                       "Total facturé;\"2699,75\"", "Dépenses (total);\"714,93\"",
                       "Partie inscrite aux taxes (déclaration);du 2025-04-01 au 2025-12-31",
                       "Chiffre d'affaires (fournitures);\"2050,00\"", "TPS perçue;\"50,00\"", "TVQ perçue;\"99,75\"",
                       "TPS payée (selon vos saisies);\"10,00\"", "TVQ payée (selon vos saisies);\"20,00\"",
                       "TPS — à remettre (négatif = remboursement);\"40,00\"",
                       "TVQ — à remettre (négatif = remboursement);\"79,75\"",
                       "TOTAL à payer (négatif = à recevoir);\"119,75\"",
                       "Partie non inscrite (hors déclaration);du 2025-01-01 au 2025-03-31",
                       "Ventes de la partie non inscrite (sans taxes);\"500,00\"",
                       "Dépenses de la partie non inscrite (total);\"344,93\"",
                       "TPS payée non récupérable (partie non inscrite);\"15,00\"",
                       "TVQ payée non récupérable (partie non inscrite);\"29,93\"",
                       "Note;Quoi réclamer reste la décision du client et de son comptable."}));

    // The credit note lowers the total invoiced but is not counted as an invoice, so five rows in
    // factures.csv give four here.
    EXPECT_EQ(r.nb_factures, 4);
    EXPECT_EQ(r.total_facture, D("2699.75"));
    EXPECT_EQ(r.total_depenses, D("714.93"));
    EXPECT_EQ(r.taxes_percues, (std::map<std::string, Decimal>{{"TPS", D("50")}, {"TVQ", D("99.75")}}));
    EXPECT_EQ(r.taxes_payees.tps, D("10"));
    EXPECT_EQ(r.taxes_payees.tvq, D("20"));
    EXPECT_EQ(r.hors_declaration.dep_tps, D("15"));
    EXPECT_EQ(r.hors_declaration.dep_tvq, D("29.93"));
}

TEST_F(PaquetCsv, PeriodeVideInverseeEtReecriture) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // With a single regime over the period, the headings and rows of the two parts are left out.
    // The rows for taxes collected are missing too, since no code was collected, while those for
    // taxes paid and owed remain at zero.
    const std::string resume_vide = fichier(
        {"Élément;Valeur", "Période;2030-01-01 au 2030-12-31", "Factures émises;0", "Total facturé;\"0,00\"",
         "Dépenses (total);\"0,00\"", "Chiffre d'affaires (fournitures);\"0,00\"",
         "TPS payée (selon vos saisies);\"0,00\"", "TVQ payée (selon vos saisies);\"0,00\"",
         "TPS — à remettre (négatif = remboursement);\"0,00\"", "TVQ — à remettre (négatif = remboursement);\"0,00\"",
         "TOTAL à payer (négatif = à recevoir);\"0,00\"",
         "Note;Quoi réclamer reste la décision du client et de son comptable."});
    const rapport::ResumePaquet r = rapport::generer(c, "2030-01-01", "2030-12-31", racine());
    // A file with no data still gets its heading row, so the pack has the same five files whatever
    // the period contains.
    EXPECT_EQ(test::lire_fichier(r.fichiers[0]),
              fichier({"Numéro;Date;Client;Statut;Sous-total;Taxes;Total;Régime à la date"}));
    EXPECT_EQ(test::lire_fichier(r.fichiers[3]), fichier({"Catégorie;Montant"}));
    EXPECT_EQ(test::lire_fichier(r.fichiers[4]), resume_vide);
    EXPECT_EQ(r.nb_factures, 0);
    EXPECT_TRUE(r.taxes_percues.empty());

    // A second run replaces the same files.
    test::ecrire_fichier(r.fichiers[4], "vieux contenu plus long que le nouveau, beaucoup plus long encore");
    // The old content is longer than the new one, so a writer that overwrote without truncating
    // would leave a visible tail.
    rapport::generer(c, "2030-01-01", "2030-12-31", racine());
    EXPECT_EQ(test::lire_fichier(r.fichiers[4]), resume_vide);

    // Reversed bounds are written as given, with nothing in them.
    const rapport::ResumePaquet inverse = rapport::generer(c, "2025-12-31", "2025-01-01", racine());
    // The bounds are neither swapped nor refused: the name keeps them in the order given, and no
    // date can satisfy both.
    EXPECT_EQ(inverse.dossier.filename(), "Rapport 2025-12-31 au 2025-01-01");
    EXPECT_EQ(test::lire_fichier(inverse.fichiers[1]),
              fichier({"No;Date;Fournisseur;No facture;Description;Catégorie;Montant total;TPS payée;TVQ payée;Méthode;"
                       "Régime à la date"}));
    EXPECT_TRUE(inverse.total_depenses.est_zero());
}

// An expense, or a line of its split, with no category or an empty one: the
// income statement and the accountant's CSV pack file it by one rule, split
// or not, with what a split leaves unplaced under the expense's own; each
// under the name it has always written.
TEST_F(PaquetCsv, SansCategorieLeMemeNomDansLesDeuxRapports) {
    // The shared data is dated 2025 and the cases 2027, so the period queried below sees these
    // five expenses alone.
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    struct Cas {
        std::optional<std::string> categorie;
        const char* total;
        std::vector<depenses::LigneVentilee> lignes;
    };
    // The amounts that end up filed are distinct powers of two, so a wrong sum tells which piece
    // went astray. Without a category: 1 + 2, then 4 + 8 from the split rent, then 96 − 32 = 64
    // left unplaced, then 128 with its remaining 256, or 463 in all. The rent split is complete, 4
    // + 8 + 16 = 28, and leaves nothing over.
    const std::vector<Cas> cas{
        {std::nullopt, "1", {}},
        {"", "2", {}},
        {"Loyer", "28", {{.categorie = std::nullopt, .montant = D("4")}, {.categorie = "", .montant = D("8")},
                         {.categorie = "Loyer", .montant = D("16")}}},
        {std::nullopt, "96", {{.categorie = "Fournitures", .montant = D("32")}}},
        {"", "384", {{.categorie = "", .montant = D("128")}}},
    };
    for (const Cas& k : cas) {
        // Taxes are set to zero so that the amount before taxes equals the amount paid. The income
        // statement uses the former and the CSV totals the latter, and only then can both be held
        // to the same figures.
        const std::int64_t id = depenses::creer_depense(c, std::string("2027-03-01"), D(k.total),
                                                        {.categorie = k.categorie, .tps_payee = D("0"),
                                                         .tvq_payee = D("0")});
        if (!k.lignes.empty()) depenses::ventiler(c, id, k.lignes);
    }
    c.commit();
    const std::map<std::string, Decimal> attendu{
        {"(Sans catégorie)", D("463")}, {"Fournitures", D("32")}, {"Loyer", D("16")}};

    std::map<std::string, Decimal> etat;
    for (const rapport::CategorieDepense& d : rapport::_totaux(c, "2027-01-01", "2027-12-31").par_categorie) {
        // Checked before adding: if one category came out as two rows, the sum would still be
        // right and the duplicate would go unnoticed.
        EXPECT_FALSE(etat.contains(d.categorie)) << d.categorie;
        etat[d.categorie] += d.avant_taxes;
        if (d.categorie == "(Sans catégorie)") {
            EXPECT_EQ(d.groupe, "frais_generaux");
            EXPECT_EQ(d.no_compte, std::nullopt);
        }
    }
    EXPECT_EQ(etat, attendu);

    const rapport::ResumePaquet r = rapport::generer(c, "2027-01-01", "2027-12-31", racine());
    std::map<std::string, Decimal> paquet;
    const std::vector<csv::Enregistrement> rangees = test::lire_csv(r.fichiers[3]);
    // Starts at 1 to skip the heading row.
    for (std::size_t i = 1; i < rangees.size(); ++i) {
        ASSERT_EQ(rangees[i].size(), 2u);
        EXPECT_FALSE(paquet.contains(rangees[i][0])) << rangees[i][0];
        // The two reports write this name with a different capital. It is aligned here for the
        // comparison only, and the check after the loop confirms the spelling the file really
        // uses.
        const std::string categorie = rangees[i][0] == "(sans catégorie)" ? "(Sans catégorie)" : rangees[i][0];
        paquet[categorie] = test::montant_csv(rangees[i][1]).value();
    }
    EXPECT_EQ(paquet, attendu);
    EXPECT_EQ(rangees.at(1).at(0), "(sans catégorie)");
}

TEST_F(PaquetCsv, SeriesAnnuellesEntrelacees) {
    auto c = nouvelle_base();
    test::Societe s(c);
    // Entered out of order on purpose: neither the order of insertion nor that of the dates gives
    // the expected result. Rows go by sequence number first, so both numbers 1 come before both
    // numbers 2.
    s.document(Document("facture", "2024-002", 2, "2024-12-20").montants("2", "2"));
    s.document(Document("facture", "2024-001", 1, "2024-12-01").montants("1", "1"));
    s.document(Document("facture", "2025-001", 1, "2025-01-05").montants("3", "3"));
    s.document(Document("facture", "2025-002", 2, "2025-01-06").montants("4", "4"));
    const rapport::ResumePaquet r = rapport::generer(c, "2024-01-01", "2025-12-31", racine());
    const std::string texte = test::lire_fichier(r.fichiers[0]);
    // The number is searched with the line end before it and the separator after it, so it can
    // match only as the first field of a row.
    const auto position = [&](const char* numero) { return texte.find(std::string("\r\n") + numero + ";"); };
    EXPECT_LT(position("2024-001"), position("2025-001"));
    EXPECT_LT(position("2025-001"), position("2024-002"));
    EXPECT_LT(position("2024-002"), position("2025-002"));
}

// A spreadsheet that reads commas sees no formula in the accountant's files
// and keeps a client's name with a comma in one piece.
TEST_F(PaquetCsv, LuParUnTableurAVirgules) {
    auto c = nouvelle_base();
    test::Societe s(c);
    const auto dupont = s.client("Dupont, Marie");
    // Split at the comma, this name would yield a cell starting with an equals sign, which a
    // spreadsheet would run as a formula.
    const auto piege = s.client("x,=1+1");
    s.document(Document("facture", "2025-001", 1, "2025-01-05").de(dupont).montants("10", "10"));
    s.document(Document("facture", "2025-002", 2, "2025-01-06").de(piege).montants("20", "20"));
    const rapport::ResumePaquet r = rapport::generer(c, "2025-01-01", "2025-12-31", racine());
    for (const fs::path& f : r.fichiers) {
        // Comparing with an empty list, instead of testing for emptiness, makes a failure print
        // the offending cells.
        EXPECT_EQ(test::formules_a_la_virgule(test::lire_fichier(f)), std::vector<std::string>{}) << f;
    }
    // The first three bytes are the byte order mark; they are dropped before the text reaches the
    // parser.
    const auto factures = moteur::csv::lire(test::lire_fichier(r.fichiers[0]).substr(3), ';');
    ASSERT_EQ(factures.size(), 3u);
    EXPECT_EQ(factures[1][2], "Dupont, Marie");
    // The guard added to the cell can be taken off again, giving back the name exactly as entered.
    EXPECT_EQ(moteur::csv::retirer_protection(factures[2][2]), "x,=1+1");
    EXPECT_EQ(factures[1][4], "10,00");
}

TEST_F(PaquetCsv, FormatDesMontants) {
    // Halves round to the even cent: 10.125 gives 10,12 and 10.135 gives 10,14. A small negative
    // keeps its sign as -0,00, a null is written as zero, and thousands are not separated.
    // Floating-point and text values from the database take the same path as decimals.
    const std::vector<std::pair<bd::Valeur, const char*>> cas{
        {D("9998.5"), "9998,50"},   {9998.5, "9998,50"},          {D("1234567.891"), "1234567,89"},
        {D("-12.5"), "-12,50"},     {D("10.125"), "10,12"},       {D("10.135"), "10,14"},
        {D("-0.005"), "-0,00"},     {bd::Valeur(0), "0,00"},      {bd::Valeur(), "0,00"},
        {bd::Valeur("12.3"), "12,30"}};
    for (const auto& [valeur, attendu] : cas) EXPECT_EQ(rapport::_fmt(valeur), attendu) << attendu;
}

TEST_F(PaquetCsv, GuillemetsSeulementAuBesoin) {
    // A field is quoted when it holds a separator, a quote or either line-break character, with
    // inner quotes doubled. Accented and empty fields are written bare.
    const fs::path p = rapport::_ecrire(chemin("x.csv"), {"a", "b;c"},
                                        {{"simple", "avec \"guillemets\""}, {"ligne\nbrisée", "retour\r"}, {"", "é"}});
    EXPECT_EQ(test::lire_fichier(p), "\xEF\xBB\xBF" "a;\"b;c\"\r\n"
                                     "simple;\"avec \"\"guillemets\"\"\"\r\n"
                                     "\"ligne\nbrisée\";\"retour\r\"\r\n"
                                     ";é\r\n");
    // The writer does not create the missing folder; it reports the failure by an exception, so a
    // caller must have made the folder beforehand.
    EXPECT_THROW(rapport::_ecrire(chemin("absent/x.csv"), {"a"}, {}), ErreurFichier);
}

// The accountant's CSV files guard formula-like texts for the spreadsheet;
// amounts, negative ones included, stay numbers.
TEST_F(PaquetCsv, FormulesNeutraliseesNombresIntacts) {
    // The local variable hides the fixture's method of the same name, hence the explicit this.
    const fs::path chemin = this->chemin("ventes.csv");
    // The first column holds texts starting with a formula character, the second an amount
    // starting with a minus sign. The texts must gain a leading apostrophe, while the amount must
    // not, or the spreadsheet would no longer read it as a number.
    rapport::_ecrire(chemin, {"Client", "Montant"}, {{"=HYPERLINK(\"x\")", "-12,50"}, {"@Roy", "1250,00"}});
    const std::string texte = test::lire_fichier(chemin);
    // The search begins at the apostrophe, which stands inside the opening quote: the guard
    // belongs to the field's content and is added before quoting.
    EXPECT_NE(texte.find("'=HYPERLINK(\"\"x\"\")\";\"-12,50\"\r\n"), std::string::npos) << texte;
    EXPECT_NE(texte.find("'@Roy;\"1250,00\"\r\n"), std::string::npos) << texte;
}
