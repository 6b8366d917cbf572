/*
 * Checks taxes from plain arithmetic up to the database: rounding and computing, dated rates,
 * exemptions of clients and articles, the history of tax regimes, the small-supplier threshold and
 * taxes backed out of a total. Tests that need storage share a fixture that opens a new base for
 * each test, and they build their own taxes, clients and documents in it. Order matters in many of
 * them: a tax must exist before its rate, rates are entered by rising date, and a commit before or
 * after a refused write shows what was really kept. Amounts are often compared as text, so the
 * number of decimals is checked along with the value.
 */
#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/documents/taxes.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/config.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace moteur;
using namespace moteur::taxes;

namespace {

// Builds the number from text, so 9.975 is exact; going through a double would shift the half-cent
// cases tested below.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

// The arguments are not in the order of the struct: the base comes last here so that it can
// default to the plain subtotal, but third in TauxApplicable.
TauxApplicable taux(const char* code, const char* pct, std::int64_t ordre, const char* base = "sous_total") {
    return {code, D(pct), base, ordre};
}

class Taxes : public test::EnvironnementTest {
protected:
    // Each test starts from a base of its own, opened once the environment is ready, so row counts
    // and ids start afresh.
    void SetUp() override {
        EnvironnementTest::SetUp();
        base_.emplace(nouvelle_base());
    }
    void TearDown() override {
        // The connection is closed before the environment it lives in is taken down.
        base_.reset();
        EnvironnementTest::TearDown();
    }
    // Valid between SetUp and TearDown only; outside them the optional is empty.
    bd::Connexion& conn() { return *base_; }

    // TPS 5 % and TVQ 9.975 % from 2020-01-01, the TVQ on `base_tvq`.
    void taxes_quebec(const char* base_tvq = "sous_total") {
        // The orders 1 and 2 matter when base_tvq makes the TVQ compound: it is then charged on
        // the subtotal plus the TPS, which comes before it.
        creer_taxe(conn(), "TPS", "TPS", 1, "test");
        creer_taxe(conn(), "TVQ", "TVQ", 2, "test");
        saisir_taux(conn(), "TPS", D("5"), "sous_total", "2020-01-01", std::nullopt, "test");
        saisir_taux(conn(), "TVQ", D("9.975"), base_tvq, "2020-01-01", std::nullopt, "test");
    }

    std::int64_t compter(const char* table) {
        // A table name cannot be a bound parameter in SQL, so it is joined to the text; callers
        // pass literals.
        return conn().valeur(std::string("SELECT COUNT(*) FROM ") + table).entier();
    }

    std::int64_t client(bool exonere = false, const char* motif = nullptr) {
        // A missing reason is stored as NULL. The id returned is the one the exemption rules and
        // documents refer to.
        return conn()
            .executer("INSERT INTO client (nom, exonere, motif_exoneration) VALUES ('Client', ?, ?)",
                      {exonere, motif ? bd::Valeur(motif) : bd::Valeur()})
            .dernier_id;
    }

    void emetteur(const char* regime) {
        // The threshold tests depend on this row: etat_seuil applies to an issuer whose regime is
        // petit_fournisseur.
        conn().executer("INSERT INTO emetteur (nom_legal, regime) VALUES ('Atelier', ?)", {regime});
    }

private:
    std::optional<bd::Connexion> base_;
};

}  // namespace

// ------------------------------------------------------------ rounding and computation

TEST(Arrondi, DemiEloigneDeZeroToujoursDeuxDecimales) {
    // Halves go away from zero on both sides: 2.345 gives 2.35 and -2.345 gives -2.35. Rounding is
    // done in one step: 2.344999 gives 2.34, whereas passing through three decimals would make it
    // 2.345 and then 2.35.
    const std::pair<const char*, const char*> cas[] = {
        {"5", "5.00"},       {"0", "0.00"},         {"2.345", "2.35"}, {"-2.345", "-2.35"}, {"0.125", "0.13"},
        {"9.975", "9.98"},   {"10.47375", "10.47"}, {"0.005", "0.01"}, {"-0.005", "-0.01"}, {"2.344999", "2.34"},
        {"59.985", "59.99"}, {"12.5", "12.50"},
    };
    for (const auto& [entree, attendu] : cas) {
        SCOPED_TRACE(entree);
        // Compared as text, because 5 and 5.00 are equal as numbers and the two decimals would go
        // unchecked.
        EXPECT_EQ(arrondir(D(entree)).texte(), attendu);
    }
}

TEST(Calcul, TableDesCas) {
    struct Cas {
        const char* nom;
        const char* base;
        std::vector<TauxApplicable> taux;
        std::vector<std::pair<const char*, const char*>> attendu;  // montant_base, montant
    };
    // A compound rate is charged on the subtotal plus the taxes before it, already rounded: 100.00
    // + 5.00 gives 105.00, and 9.975 % of it is 10.47375, so 10.47. In the three-rate case the
    // base is 100.00 + 5.00 + 9.98 = 114.98, not 114.975. A compound rate that comes first has no
    // tax before it and uses 100.00. A zero amount still gives one row per rate.
    const Cas cas[] = {
        {"deux taxes sur le sous-total", "100.00", {taux("TPS", "5", 1), taux("TVQ", "9.975", 2)},
         {{"100.00", "5.00"}, {"100.00", "9.98"}}},
        {"TVQ composée", "100.00",
         {taux("TPS", "5", 1), taux("TVQ", "9.975", 2, "sous_total_plus_taxes_avant")},
         {{"100.00", "5.00"}, {"105.00", "10.47"}}},
        {"donnés dans le désordre", "100.00", {taux("TVQ", "9.975", 2), taux("TPS", "5", 1)},
         {{"100.00", "5.00"}, {"100.00", "9.98"}}},
        {"composée en premier", "100.00",
         {taux("TVQ", "9.975", 1, "sous_total_plus_taxes_avant"), taux("TPS", "5", 2)},
         {{"100.00", "9.98"}, {"100.00", "5.00"}}},
        {"trois taux, le troisième composé", "100.00",
         {taux("A", "5", 1), taux("B", "9.975", 2), taux("C", "1", 3, "sous_total_plus_taxes_avant")},
         {{"100.00", "5.00"}, {"100.00", "9.98"}, {"114.98", "1.15"}}},
        {"montant négatif", "-100.00", {taux("TVQ", "9.975", 2)}, {{"-100.00", "-9.98"}}},
        {"montant nul", "0", {taux("TPS", "5", 1), taux("TVQ", "9.975", 2)}, {{"0", "0.00"}, {"0", "0.00"}}},
        {"taux de 0 %", "100.00", {taux("ZERO", "0", 1)}, {{"100.00", "0.00"}}},
        {"aucun taux", "100.00", {}, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto resultat = calculer(D(c.base), c.taux);
        // Stops the test if the sizes differ, since the loop indexes both lists together.
        ASSERT_EQ(resultat.size(), c.attendu.size());
        for (std::size_t i = 0; i < resultat.size(); ++i) {
            EXPECT_EQ(resultat[i].montant_base.texte(), c.attendu[i].first);
            EXPECT_EQ(resultat[i].montant.texte(), c.attendu[i].second);
        }
    }
}

TEST(Calcul, GardeCodeTauxEtBaseDuTauxEtLaisseLaListeIntacte) {
    // Given in reverse order on purpose: the result must come out sorted by ordre, while the
    // caller's list keeps its own order.
    const std::vector<TauxApplicable> donnes = {taux("TVQ", "9.975", 2, "sous_total_plus_taxes_avant"),
                                                taux("TPS", "5", 1)};
    const auto resultat = calculer(D("100.00"), donnes);
    ASSERT_EQ(resultat.size(), 2u);
    // The whole row is compared, so the rate and the kind of base are shown to be copied along
    // with the two amounts.
    EXPECT_EQ(resultat[0], (TaxeCalculee{"TPS", D("5"), "sous_total", D("100.00"), D("5.00")}));
    EXPECT_EQ(resultat[1].code, "TVQ");
    EXPECT_EQ(resultat[1].base, "sous_total_plus_taxes_avant");
    EXPECT_EQ(donnes[0].code, "TVQ");
    // The total adds the rounded amounts: 5.00 + 10.47 = 15.47.
    EXPECT_EQ(total_taxes(resultat).texte(), "15.47");
}

TEST(TauxSuggere, CodesDuQuebecSeulement) {
    EXPECT_EQ(taux_qc_suggere("TPS"), D("5"));
    // Surrounding spaces and letter case do not matter when a code is looked up.
    EXPECT_EQ(taux_qc_suggere("  tvq "), D("9.975"));
    // A code outside the Quebec pair gives no suggestion instead of a guess or an error.
    EXPECT_EQ(taux_qc_suggere("TVH"), std::nullopt);
    EXPECT_EQ(taux_qc_suggere(""), std::nullopt);
    EXPECT_EQ(taux_qc_suggere(std::nullopt), std::nullopt);
    ASSERT_EQ(TAXES_QC.size(), 2u);
    EXPECT_EQ(TAXES_QC[0].code, "TPS");
    EXPECT_EQ(TAXES_QC[1].base, "sous_total");
}

// ------------------------------------------------------------ rates in force and their entry

TEST_F(Taxes, TauxEnVigueurBornesIncluses) {
    creer_taxe(conn(), "TPS", "TPS", 1);
    saisir_taux(conn(), "TPS", D("7"), "sous_total", "2020-01-01");
    // Entering this second rate also closes the first one, which had no end, on the day before:
    // 2024-12-31.
    saisir_taux(conn(), "TPS", D("5"), "sous_total", "2025-01-01");

    // Both ends of a period belong to it: 7 % still applies on 2024-12-31 and 5 % from 2025-01-01,
    // with no day that has two rates or none. A null stands for a date before the first rate.
    const std::pair<const char*, const char*> cas[] = {
        {"2019-12-31", nullptr}, {"2020-01-01", "7"}, {"2024-12-31", "7"}, {"2025-01-01", "5"}, {"2099-06-30", "5"},
    };
    for (const auto& [date, attendu] : cas) {
        SCOPED_TRACE(date);
        const auto en_vigueur = taux_en_vigueur(conn(), date);
        if (attendu == nullptr) {
            EXPECT_TRUE(en_vigueur.empty());
        } else {
            ASSERT_EQ(en_vigueur.size(), 1u);
            EXPECT_EQ(en_vigueur[0], (TauxApplicable{"TPS", D(attendu), "sous_total", 1}));
        }
    }
    // The end date is written into the older row, not worked out on reading.
    EXPECT_EQ(conn().valeur("SELECT date_fin FROM taux_taxe WHERE taux = 7").texte(), "2024-12-31");
}

TEST_F(Taxes, TauxEnVigueurParOrdreEtDecimalExact) {
    taxes_quebec();
    const auto en_vigueur = taux_en_vigueur(conn(), "2026-05-10");
    ASSERT_EQ(en_vigueur.size(), 2u);
    EXPECT_EQ(en_vigueur[0].code, "TPS");
    EXPECT_EQ(en_vigueur[1].code, "TVQ");
    // Read back as text to show that the rate passes through the base without binary rounding.
    EXPECT_EQ(en_vigueur[1].taux.texte(), "9.975");
}

TEST_F(Taxes, DeuxTauxDeLaMemeTaxeStockesSontTousDeuxRendus) {
    // Only a base written by hand can hold two open rates of one tax; the
    // computation then charges the tax twice, which is why entry refuses it.
    creer_taxe(conn(), "TPS", "TPS", 1);
    // The SELECT gives one row because a single tax exists here. The insert goes around
    // saisir_taux, which would have closed the first rate.
    conn().executer("INSERT INTO taux_taxe (taxe_id, taux, base, date_debut) SELECT id, 5, 'sous_total', "
                    "'2020-01-01' FROM taxe");
    conn().executer("INSERT INTO taux_taxe (taxe_id, taux, base, date_debut) SELECT id, 6, 'sous_total', "
                    "'2021-01-01' FROM taxe");
    const auto en_vigueur = taux_en_vigueur(conn(), "2022-01-01");
    ASSERT_EQ(en_vigueur.size(), 2u);
    // Both rates are charged: 5 % and 6 % of 100 give 11.00.
    EXPECT_EQ(total_taxes(calculer(D("100"), en_vigueur)).texte(), "11.00");
}

TEST_F(Taxes, SaisieFermeLeTauxOuvertLaVeilleMemeEnAnneeBissextile) {
    creer_taxe(conn(), "TVQ", "TVQ", 2);
    saisir_taux(conn(), "TVQ", D("9.5"), "sous_total", "2020-01-01");
    // The day before 2024-03-01 is 2024-02-29, so the closing date has to follow the calendar. The
    // end given for the new rate is stored as it is.
    saisir_taux(conn(), "TVQ", D("9.975"), "sous_total", "2024-03-01", std::string("2024-12-31"));
    const auto rangs =
        conn().executer("SELECT taux, date_debut, date_fin FROM taux_taxe ORDER BY date_debut").lignes;
    ASSERT_EQ(rangs.size(), 2u);
    EXPECT_EQ(rangs[0]["date_fin"].texte(), "2024-02-29");
    EXPECT_EQ(rangs[1]["date_fin"].texte(), "2024-12-31");
    EXPECT_EQ(rangs[1]["taux"].decimal().texte(), "9.975");
}

TEST_F(Taxes, SaisieRefuseUnDebutQuiNeSuitPasLesPeriodesDejaSaisies) {
    creer_taxe(conn(), "TPS", "TPS", 1);
    saisir_taux(conn(), "TPS", D("7"), "sous_total", "2020-01-01");
    // This leaves two closed periods, 2020-01-01 to 2022-12-31 and 2023-01-01 to 2023-12-31. A new
    // rate may then start from 2024-01-01.
    saisir_taux(conn(), "TPS", D("6"), "sous_total", "2023-01-01", std::string("2023-12-31"));
    // Committed so that no transaction is open before the refusals; one found open after them
    // would come from the refused call itself.
    conn().commit();
    const auto avant = conn().executer("SELECT * FROM taux_taxe ORDER BY id").lignes;
    const auto journal = compter("audit_taux");

    struct Cas {
        const char* debut;
        const char* message;
    };
    // Two rules with two messages. A start on or before the latest start is refused for that start
    // date; a start inside the latest period is refused for its end, the last day included. A date
    // with month 13 is refused as unreadable.
    const Cas cas[] = {
        {"2023-01-01", "Un taux de TPS commence déjà le 2023-01-01 : le nouveau taux doit commencer après cette date."},
        {"2021-06-01", "Un taux de TPS commence déjà le 2023-01-01 : le nouveau taux doit commencer après cette date."},
        {"2023-06-01",
         "Un taux de TPS est déjà en vigueur jusqu'au 2023-12-31 : le nouveau taux doit commencer après cette date."},
        {"2023-12-31",
         "Un taux de TPS est déjà en vigueur jusqu'au 2023-12-31 : le nouveau taux doit commencer après cette date."},
        {"2024-13-01", "Date de début invalide : « 2024-13-01 » (AAAA-MM-JJ attendu)."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.debut);
        try {
            saisir_taux(conn(), "TPS", D("5"), "sous_total", c.debut);
            ADD_FAILURE() << "taux accepté";
        } catch (const ErreurValidation& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // A refusal must leave no transaction open, no new rate and no journal row.
        EXPECT_FALSE(conn().transaction_ouverte());
        EXPECT_EQ(conn().executer("SELECT * FROM taux_taxe ORDER BY id").lignes.size(), avant.size());
        EXPECT_EQ(compter("audit_taux"), journal);
    }
    // One rate on both days: the refused entries did not overlap the existing periods.
    for (const char* jour : {"2023-06-01", "2021-06-01"}) EXPECT_EQ(taux_en_vigueur(conn(), jour).size(), 1u);
    // After every period: accepted.
    saisir_taux(conn(), "TPS", D("5"), "sous_total", "2024-01-01");
    EXPECT_EQ(taux_en_vigueur(conn(), "2024-01-01").size(), 1u);
}

TEST_F(Taxes, SaisieTaxeInconnue) {
    try {
        // This form takes the fields together and ends with the region "ON", which the short form
        // used elsewhere does not give.
        saisir_taux(conn(), {"TVH", D("13"), "sous_total", "2025-01-01", std::nullopt, std::nullopt, "ON"});
        FAIL();
    } catch (const ErreurValidation& e) {
        EXPECT_STREQ(e.what(), "Taxe inconnue : TVH");
    }
    // The unknown tax is found before anything is written, so neither table has a row.
    EXPECT_EQ(compter("taux_taxe"), 0);
    EXPECT_EQ(compter("audit_taux"), 0);
}

TEST_F(Taxes, SaisieQuiEchoueEnCoursNeLaisseRienEnSuspens) {
    creer_taxe(conn(), "TPS", "TPS", 1);
    saisir_taux(conn(), "TPS", D("7"), "sous_total", "2020-01-01");
    conn().commit();
    // The journal row, written last, is refused.
    conn().script("CREATE TRIGGER refus BEFORE INSERT ON audit_taux BEGIN SELECT RAISE(ABORT, 'journal plein'); END;");
    // By the time the journal refuses, the old rate has been closed and the new one inserted; both
    // have to be undone. The error stays an ErreurBD, since the user's input is not at fault.
    EXPECT_THROW(saisir_taux(conn(), "TPS", D("5"), "sous_total", "2025-01-01"), ErreurBD);
    EXPECT_THROW(creer_taxe(conn(), "TVQ", "TVQ", 2), ErreurBD);
    // Commits after the failures on purpose: a half-done write still pending would become
    // permanent here and show in the checks below.
    conn().commit();
    // Still open: the closing of the 7 % rate was undone with the rest.
    EXPECT_TRUE(conn().valeur("SELECT date_fin FROM taux_taxe").est_nul());
    EXPECT_EQ(compter("taux_taxe"), 1);
    EXPECT_EQ(compter("taxe"), 1);
}

TEST_F(Taxes, JournalDesCreationsEtDesSaisies) {
    // No user is named in this call, so the journal records the platform's user name.
    creer_taxe(conn(), "TVQ", "Taxe de vente du Québec", 2);
    saisir_taux(conn(), "TVQ", D("9.975"), "sous_total", "2025-01-01", std::nullopt, "");
    saisir_taux(conn(), "TVQ", D("10.5"), "sous_total_plus_taxes_avant", "2026-01-01", std::string("2026-12-31"),
                "⚙ Changement de régime");
    const auto journal = conn().executer("SELECT utilisateur, action, taxe_code, detail FROM audit_taux ORDER BY id").lignes;
    // One row for the creation and one for each entry. The second entry also closes the 2025 rate,
    // but that change gets no row of its own.
    ASSERT_EQ(journal.size(), 3u);
    const std::string moi = plateforme::nom_utilisateur();
    EXPECT_EQ(journal[0]["utilisateur"].texte(), moi);
    EXPECT_EQ(journal[0]["action"].texte(), "creation_taxe");
    // The detail is compared to the letter: key order, the spaces after the separators and
    // unescaped accents all belong to the stored format.
    EXPECT_EQ(journal[0]["detail"].texte(), "{\"nom\": \"Taxe de vente du Québec\", \"ordre\": 2}");
    EXPECT_EQ(journal[1]["utilisateur"].texte(), moi);
    EXPECT_EQ(journal[1]["action"].texte(), "saisie_taux");
    // The rate is written as text, which keeps its decimals, and an open end is written as null.
    EXPECT_EQ(journal[1]["detail"].texte(),
              "{\"taux\": \"9.975\", \"base\": \"sous_total\", \"debut\": \"2025-01-01\", \"fin\": null}");
    EXPECT_EQ(journal[2]["utilisateur"].texte(), "⚙ Changement de régime");
    EXPECT_EQ(journal[2]["detail"].texte(),
              "{\"taux\": \"10.5\", \"base\": \"sous_total_plus_taxes_avant\", \"debut\": \"2026-01-01\", "
              "\"fin\": \"2026-12-31\"}");
}

TEST_F(Taxes, CodeEnDoubleRefuseSansJournal) {
    creer_taxe(conn(), "TPS", "TPS", 1);
    // The store's UNIQUE refusal becomes the sentence the user reads.
    try {
        creer_taxe(conn(), "TPS", "Autre", 3);
        ADD_FAILURE() << "code en double accepté";
    } catch (const ErreurValidation& e) {
        EXPECT_STREQ(e.what(), "Ce code existe déjà.");
    }
    // The journal holds the first creation only; the refused one left no trace.
    EXPECT_EQ(compter("audit_taux"), 1);
}

TEST_F(Taxes, AssurerTauxNEmpileJamais) {
    taxes_quebec();
    const auto journal = compter("audit_taux");
    // A rate is already in force on that date, so the call returns false and writes nothing, not
    // even to the journal.
    EXPECT_FALSE(assurer_taux(conn(), "TPS", D("5"), "2026-07-01"));
    EXPECT_EQ(compter("audit_taux"), journal);
    EXPECT_EQ(compter("taux_taxe"), 2);

    creer_taxe(conn(), "ECO", "Écofrais", 3);
    // The tax exists but has no rate, so the call enters one, returns true and logs it under the
    // name given.
    EXPECT_TRUE(assurer_taux(conn(), "ECO", D("1"), "2026-07-01", "sous_total", "⚙ Changement de régime"));
    EXPECT_EQ(taux_en_vigueur(conn(), "2026-07-01").size(), 3u);
    // Sorted from the newest row down: the value read is that of the first row, hence the last
    // entry made.
    EXPECT_EQ(conn().valeur("SELECT utilisateur FROM audit_taux ORDER BY id DESC").texte(), "⚙ Changement de régime");
}

TEST_F(Taxes, AssurerTauxRefuseSousUnTauxQuiCommencePlusTard) {
    creer_taxe(conn(), "TPS", "TPS", 1);
    saisir_taux(conn(), "TPS", D("5"), "sous_total", "2027-01-01");
    // No rate is in force on 2026-07-01, so an entry is attempted, but it would start before the
    // 2027 rate and the rule on start dates refuses it. The caller gets the exception and not a
    // false.
    EXPECT_THROW(assurer_taux(conn(), "TPS", D("5"), "2026-07-01"), ErreurValidation);
    EXPECT_EQ(compter("taux_taxe"), 1);
}

// ------------------------------------------------------------ exemptions

TEST_F(Taxes, ExemptionsRemplaceesEnEntier) {
    const auto id = client();
    // An id of 0 or no id at all stands for no client and gives an empty map rather than an error.
    EXPECT_TRUE(exemptions(conn(), "client", 0).empty());
    EXPECT_TRUE(exemptions(conn(), "client", std::nullopt).empty());

    // The single reason given is stored with each of the codes.
    poser_exemptions(conn(), "client", id, {"TPS", "TVQ"}, std::string("Conseil de bande"));
    EXPECT_EQ(exemptions(conn(), "client", id),
              (CarteExemptions{{"TPS", "Conseil de bande"}, {"TVQ", "Conseil de bande"}}));
    // The list replaces the earlier one whole: TPS disappears, and TVQ loses its old reason
    // because none is given now. Writing the same list twice changes nothing more.
    poser_exemptions(conn(), "client", id, {"TVQ"});
    poser_exemptions(conn(), "client", id, {"TVQ"});
    EXPECT_EQ(exemptions(conn(), "client", id), (CarteExemptions{{"TVQ", ""}}));
    // Rules are kept by scope as well as by id, so an article with the client's number does not
    // inherit its exemptions.
    EXPECT_TRUE(exemptions(conn(), "article", id).empty());
    poser_exemptions(conn(), "client", id, {});
    EXPECT_TRUE(exemptions(conn(), "client", id).empty());
}

TEST_F(Taxes, ExemptionsIllisiblesValentAucune) {
    // With the table gone, reading gives no exemption instead of an error, so taxes would be
    // charged as for an ordinary client.
    conn().script("DROP TABLE exemption_taxe");
    EXPECT_TRUE(exemptions(conn(), "client", 1).empty());
}

TEST_F(Taxes, CalculAvecExemptionsExempleDuClientEtDeLArticle) {
    taxes_quebec();
    conn().executer("INSERT INTO exemption_taxe (portee, cible_id, code_taxe) VALUES ('article', 7, 'TVQ')");
    // The zero-rated 50.00 enters no base. The TPS is charged on 200.00 + 100.00 = 300.00, giving
    // 15.00. Article 7 is exempt from the TVQ, whose base falls to 100.00, giving 9.98.
    const std::vector<LigneTaxable> lignes = {
        {"taxable", D("200.00"), 7}, {"taxable", D("100.00"), std::nullopt}, {"detaxee", D("50.00"), std::nullopt}};

    struct Cas {
        const char* nom;
        std::optional<std::int64_t> client;
        std::vector<std::tuple<const char*, const char*, const char*>> attendu;  // code, base, montant
    };
    const auto ordinaire = client();
    // This client has the general flag and one rule. The rule decides: the TPS is left off but the
    // TVQ is still charged.
    const auto exempt_tps = client(true);
    poser_exemptions(conn(), "client", exempt_tps, {"TPS"});
    // With the flag and no rule, the client is exempt from both taxes.
    const auto exonere = client(true, "Hors Québec");
    // The flag is set, but the one rule names a tax with no rate in force. Having a rule is enough
    // to set the flag aside, so this client pays like an ordinary one.
    const auto regles_hors_vigueur = client(true);
    poser_exemptions(conn(), "client", regles_hors_vigueur, {"TVH"});
    const Cas cas[] = {
        {"client ordinaire", ordinaire, {{"TPS", "300.00", "15.00"}, {"TVQ", "100.00", "9.98"}}},
        {"sans client", std::nullopt, {{"TPS", "300.00", "15.00"}, {"TVQ", "100.00", "9.98"}}},
        {"client exempt de TPS malgré son drapeau", exempt_tps, {{"TVQ", "100.00", "9.98"}}},
        {"client exonéré sans règle", exonere, {}},
        {"règles sur des taxes hors vigueur", regles_hors_vigueur,
         {{"TPS", "300.00", "15.00"}, {"TVQ", "100.00", "9.98"}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto resultat = calculer_avec_exemptions(conn(), lignes, "2026-05-10", c.client);
        // The sizes must agree before the loop; for the exempt client both lists are empty and the
        // loop checks nothing further.
        ASSERT_EQ(resultat.size(), c.attendu.size());
        for (std::size_t i = 0; i < resultat.size(); ++i) {
            EXPECT_EQ(resultat[i].code, std::get<0>(c.attendu[i]));
            EXPECT_EQ(resultat[i].montant_base.texte(), std::get<1>(c.attendu[i]));
            EXPECT_EQ(resultat[i].montant.texte(), std::get<2>(c.attendu[i]));
        }
    }
}

// A tax that does not apply to a client (another province's) is not charged
// and is no exemption: nothing is printed of it, and a client to whom only
// such taxes are left off is not an exempt client. Its general flag exempts
// it of the taxes that apply to it.
TEST_F(Taxes, UneTaxeQuiNeSAppliquePasNEstPasUneExoneration) {
    taxes_quebec();
    emetteur("inscrit");
    creer_taxe(conn(), "TVH", "TVH", 3, "test");
    // A rate for the region "ON", in force from 2026-01-01 only; the case dated 2025-06-01 relies
    // on that start.
    saisir_taux(conn(), {"TVH", D("13"), "sous_total", "2026-01-01", std::nullopt, "test", "ON"});
    // Returns the id it was given, so it can wrap the creation of a client in one expression.
    const auto non_applicables = [&](std::int64_t id, const std::vector<std::string>& codes) {
        poser_exemptions(conn(), "client", id, codes, std::string("Autre province"), GENRE_NON_APPLICABLE);
        return id;
    };
    const std::int64_t quebec = non_applicables(client(), {"TVH"});
    const std::int64_t ontario = non_applicables(client(), {"TPS", "TVQ"});
    const std::int64_t drapeau = non_applicables(client(true, "Bande 12"), {"TVH"});
    // This client gets two writes of different kinds, an exemption from the TVQ and then a TVH
    // that does not apply. The second must leave the first in place.
    std::int64_t tvq = client(true, "Certificat TVQ");
    poser_exemptions(conn(), "client", tvq, {"TVQ"}, std::string("Certificat TVQ"));
    non_applicables(tvq, {"TVH"});
    const std::int64_t deux = client(true);
    poser_exemptions(conn(), "client", deux, {"TPS", "TVQ"}, std::string("OBNL"));
    non_applicables(deux, {"TVH"});

    using S = SituationTaxe;
    // The situation of a tax depends on the client, whereas the taxes charged also depend on the
    // date. The last field is true only when no tax is charged and an exemption is the cause: a
    // client exempt from the TVQ who still pays the TPS is not an exempt sale.
    const struct {
        const char* nom;
        std::int64_t client;
        const char* date;
        std::vector<S> situations;  // TPS, TVQ, TVH
        const char* taxes;
        const char* phrase;  // "" for none
        bool exonere;        // a sale without tax for its exemption
    } cas[] = {
        {"Québec", quebec, "2026-05-10", {S::due, S::due, S::non_applicable}, "TPS TVQ", "", false},
        {"Ontario", ontario, "2026-05-10", {S::non_applicable, S::non_applicable, S::due}, "TVH", "", false},
        // Before the TVH has a rate, nothing is charged: a tax missing, not
        // an exemption.
        {"Ontario avant la TVH", ontario, "2025-06-01", {S::non_applicable, S::non_applicable, S::due}, "", "", false},
        {"drapeau seul", drapeau, "2026-05-10", {S::exoneree, S::exoneree, S::non_applicable}, "",
         "Client exonéré de taxes — Bande 12", true},
        {"exonéré de la TVQ", tvq, "2026-05-10", {S::due, S::exoneree, S::non_applicable}, "TPS",
         "Client exonéré de la TVQ — Certificat TVQ", false},
        {"exonéré des deux", deux, "2026-05-10", {S::exoneree, S::exoneree, S::non_applicable}, "",
         "Client exonéré de taxes — OBNL", true},
    };
    // One taxable line without an article, so that differences between the cases come from the
    // client and the date alone.
    const std::vector<LigneTaxable> lignes{{"taxable", D("100.00"), std::nullopt}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        const ExemptionsClient e = exemptions_client(conn(), k.client);
        // Asked tax by tax in the order TPS, TVQ, TVH, the order of the expected list.
        EXPECT_EQ((std::vector<S>{e.situation("TPS"), e.situation("TVQ"), e.situation("TVH")}), k.situations);
        const TaxesDocument d = taxes_document(conn(), lignes, k.date, k.client);
        std::string codes;
        // Joins the codes with a space in the order the taxes come out, so the order is checked
        // too, and no tax gives an empty text.
        for (const TaxeCalculee& t : d.taxes) codes += (codes.empty() ? "" : " ") + t.code;
        EXPECT_EQ(codes, k.taxes);
        // A document without an exoneration has nothing to print; phrase_exoneration is called
        // only when there is one.
        EXPECT_EQ(d.exoneration ? phrase_exoneration(*d.exoneration) : std::string(), k.phrase);
        EXPECT_EQ(client_exonere_au(conn(), k.client, k.date), k.exonere);
    }
    // The walk-in client and the clients without rows owe the TVH; those it
    // does not apply to and the exempt ones do not.
    const std::vector<std::int64_t> assujettis = clients_assujettis(conn(), "TVH");
    for (const std::int64_t id : {quebec, drapeau, tvq, deux})
        EXPECT_EQ(std::count(assujettis.begin(), assujettis.end(), id), 0) << id;
    // Exactly once: the client is listed, and not repeated.
    EXPECT_EQ(std::count(assujettis.begin(), assujettis.end(), ontario), 1);
}

// One kind per tax; the taxes that do not apply keep their note when the
// card writes them back, and an exemption written later takes the tax over.
TEST_F(Taxes, NonApplicablesGardentLeurNote) {
    // No tax is created in this test: the rules are kept by code alone.
    const std::int64_t id = client();
    poser_exemptions(conn(), "client", id, {"TVH"}, std::string("Client au Québec"), GENRE_NON_APPLICABLE);
    // This call takes codes without a note. TVH was already there and keeps its note; ECO is new
    // and has none.
    poser_non_applicables(conn(), id, {"TVH", "ECO"});
    EXPECT_EQ(exemptions(conn(), "client", id, std::string(GENRE_NON_APPLICABLE)),
              (CarteExemptions{{"ECO", ""}, {"TVH", "Client au Québec"}}));
    // ECO changes kind: it becomes an exemption with its own reason and leaves the taxes that do
    // not apply, as the two reads below show.
    poser_exemptions(conn(), "client", id, {"ECO"}, std::string("Certificat"));
    EXPECT_EQ(exemptions(conn(), "client", id, std::string(GENRE_EXONERATION)), (CarteExemptions{{"ECO", "Certificat"}}));
    EXPECT_EQ(exemptions(conn(), "client", id, std::string(GENRE_NON_APPLICABLE)),
              (CarteExemptions{{"TVH", "Client au Québec"}}));
    // Replacing the exemptions leaves what does not apply.
    poser_exemptions(conn(), "client", id, {});
    // Without a kind, the read covers both; what remains is the TVH that does not apply.
    EXPECT_EQ(exemptions(conn(), "client", id), (CarteExemptions{{"TVH", "Client au Québec"}}));
    poser_non_applicables(conn(), id, {});
    EXPECT_TRUE(exemptions(conn(), "client", id).empty());
}

TEST_F(Taxes, CalculAvecExemptionsLignesEtBases) {
    // The TVQ is compound in this whole test, so its base includes the TPS charged on the same
    // lines.
    taxes_quebec("sous_total_plus_taxes_avant");
    struct Cas {
        const char* nom;
        std::vector<LigneTaxable> lignes;
        std::vector<const char*> montants;
    };
    // The discount lowers the base before taxes: 100.00 - 40.00 = 60.00, so the TPS is 3.00 and
    // the TVQ is 9.975 % of 63.00, or 6.28425, rounded to 6.28. A base brought to zero gives no
    // row here, whereas calculer returns zero amounts. The nature is matched to the letter, so
    // "Taxable" is not taxed.
    const Cas cas[] = {
        // The compound TVQ on its lines and the TPS they bore, as `calculer`.
        {"composée sur sa base et la TPS", {{"taxable", D("100.00"), std::nullopt}}, {"5.00", "10.47"}},
        {"détaxée et exonérée", {{"detaxee", D("10"), std::nullopt}, {"exoneree", D("10"), std::nullopt}}, {}},
        {"nature en majuscule", {{"Taxable", D("100.00"), std::nullopt}}, {}},
        {"escompte qui abaisse la base", {{"taxable", D("100.00"), std::nullopt}, {"taxable", D("-40.00"), 0}},
         {"3.00", "6.28"}},
        {"escompte qui annule la base", {{"taxable", D("40.00"), std::nullopt}, {"taxable", D("-40.00"), std::nullopt}},
         {}},
        {"article sans exemption", {{"taxable", D("100.00"), 99}}, {"5.00", "10.47"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto resultat = calculer_avec_exemptions(conn(), c.lignes, "2026-05-10");
        ASSERT_EQ(resultat.size(), c.montants.size());
        for (std::size_t i = 0; i < resultat.size(); ++i) EXPECT_EQ(resultat[i].montant.texte(), c.montants[i]);
    }
    // Before the first rate there is nothing to charge, even on a taxable line.
    EXPECT_TRUE(calculer_avec_exemptions(conn(), {{"taxable", D("100"), std::nullopt}}, "2019-12-31").empty());
}

TEST_F(Taxes, LignesLuesAvecOuSansArticle) {
    // A DECIMAL column has numeric affinity in SQLite, so '12.50' is stored as a number and reads
    // back as 12.5.
    conn().executer("CREATE TEMP TABLE l (nature TEXT, montant DECIMAL, article_id INTEGER)");
    conn().executer("INSERT INTO l VALUES ('taxable', '12.50', 3), ('texte', 0, NULL)");
    const auto avec = lignes_taxables(conn().executer("SELECT * FROM l").lignes);
    ASSERT_EQ(avec.size(), 2u);
    EXPECT_EQ(avec[0].montant.texte(), "12.5");
    EXPECT_EQ(avec[0].article_id, 3);
    EXPECT_EQ(avec[1].article_id, std::nullopt);
    // The rows here have no article_id column at all; that must read like a NULL article and not
    // fail.
    const auto sans = lignes_taxables(conn().executer("SELECT nature, montant FROM l").lignes);
    EXPECT_EQ(sans[0].article_id, std::nullopt);
}

// ------------------------------------------------------------ regime history

TEST_F(Taxes, ChangementDeRegimeSeulementQuandIlChange) {
    // The function returns a value when it writes a row. This first row has no tax numbers and is
    // the one the first case below is compared with.
    const auto premier = enregistrer_changement_regime(conn(), "inscrit", "2025-01-01", std::nullopt, std::nullopt,
                                                       std::string("Configuration du départ"));
    ASSERT_TRUE(premier.has_value());
    struct Cas {
        const char* nom;
        const char* regime;
        std::optional<std::string> tps, tvq;
        bool ecrit;
    };
    // The cases run in order, each compared with the last row written. An empty number equals no
    // number, but "123 " differs from "123": nothing is trimmed at this level.
    const Cas cas[] = {
        {"même régime, vide pour aucun", "inscrit", std::string(""), std::nullopt, false},
        {"un numéro ajouté", "inscrit", std::string("123"), std::nullopt, true},
        {"le même encore", "inscrit", std::string("123"), std::string(""), false},
        {"espace final", "inscrit", std::string("123 "), std::nullopt, true},
        {"petit fournisseur", "petit_fournisseur", std::nullopt, std::nullopt, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(enregistrer_changement_regime(conn(), c.regime, "2026-02-01", c.tps, c.tvq, std::string("note"))
                      .has_value(),
                  c.ecrit);
    }
    // The first row plus the three cases that wrote one.
    EXPECT_EQ(compter("regime_historique"), 4);
    // Later changes add rows and leave the first as it was, its number still NULL.
    EXPECT_TRUE(conn().valeur("SELECT no_tps FROM regime_historique WHERE id=?", {*premier}).est_nul());
}

TEST_F(Taxes, NumerosDeTaxesEnregistres) {
    // The clock is fixed because the change is dated from the current day; the check on date_effet
    // below expects 2026-03-04.
    horloge::fixer(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    conn().executer("INSERT INTO emetteur (nom_legal, regime) VALUES ('Atelier', 'inscrit')");
    enregistrer_changement_regime(conn(), "inscrit", "2026-01-01");

    // A number made of spaces counts as missing, and one number without the other is refused in
    // either order.
    for (const auto& [tps, tvq] : {std::pair<const char*, const char*>{"123", "  "}, {"", "456"}}) {
        try {
            enregistrer_numeros_taxes(conn(), std::string(tps), std::string(tvq));
            FAIL();
        } catch (const ErreurValidation& e) {
            EXPECT_STREQ(e.what(), "Les deux numéros (TPS et TVQ) sont requis.");
        }
    }
    // The refused calls wrote nothing, not even the number that was valid.
    EXPECT_TRUE(conn().valeur("SELECT no_tps FROM emetteur").est_nul());

    // Spaces at both ends are removed, those inside the number are kept.
    enregistrer_numeros_taxes(conn(), std::string(" 123456789 RT0001 "), std::string("1234567890 TQ0001"));
    const auto e = conn().premiere("SELECT no_tps, no_tvq FROM emetteur");
    EXPECT_EQ((*e)["no_tps"].texte(), "123456789 RT0001");
    EXPECT_EQ((*e)["no_tvq"].texte(), "1234567890 TQ0001");
    // Asked at the end of the year, the history gives the row with the latest effect, hence the
    // one just written and not that of January.
    const auto dernier = regime_au(conn(), "2026-12-31");
    ASSERT_TRUE(dernier.has_value());
    EXPECT_EQ((*dernier)["date_effet"].texte(), "2026-03-04");
    EXPECT_EQ((*dernier)["note"].texte(), "Numéros entrés à la première facture");
    EXPECT_EQ((*dernier)["no_tps"].texte(), "123456789 RT0001");

    // The same numbers again: the regime is unchanged, so the history stays at two rows.
    enregistrer_numeros_taxes(conn(), std::string("123456789 RT0001"), std::string("1234567890 TQ0001"));
    EXPECT_EQ(compter("regime_historique"), 2);
}

TEST_F(Taxes, NumerosDeTaxesToutOuRien) {
    conn().executer("INSERT INTO emetteur (nom_legal, regime) VALUES ('Atelier', 'inscrit')");
    conn().commit();
    // Makes the history row fail, so the numbers written to the issuer must be undone with it.
    conn().script("CREATE TRIGGER refus BEFORE INSERT ON regime_historique BEGIN SELECT RAISE(ABORT, 'non'); END;");
    EXPECT_THROW(enregistrer_numeros_taxes(conn(), std::string("1"), std::string("2")), ErreurBD);
    // Would make permanent a number left pending; the next line shows that there is none.
    conn().commit();
    EXPECT_TRUE(conn().valeur("SELECT no_tps FROM emetteur").est_nul());
}

TEST_F(Taxes, RegimeAuEtChangementsDUnePeriode) {
    // Three changes with ids 1 to 3, the last two on the same day, which is what tells the date
    // rule from the id rule.
    enregistrer_changement_regime(conn(), "petit_fournisseur", "2025-01-01");
    enregistrer_changement_regime(conn(), "inscrit", "2026-04-01");
    enregistrer_changement_regime(conn(), "petit_fournisseur", "2026-04-01");

    EXPECT_FALSE(regime_au(conn(), "2024-12-31").has_value());
    EXPECT_EQ((*regime_au(conn(), "2025-01-01"))["regime"].texte(), "petit_fournisseur");
    EXPECT_EQ((*regime_au(conn(), "2026-03-31"))["regime"].texte(), "petit_fournisseur");
    // Between two changes on one day, the one entered last wins.
    EXPECT_EQ((*regime_au(conn(), "2026-04-01"))["id"].entier(), 3);

    // The first day is left out and the last day is included. Changes of 2026-04-01 are therefore
    // missing from a period that starts that day and present in one that ends on it, in the order
    // of their entry.
    EXPECT_TRUE(changements_regime(conn(), "2026-04-01", "2026-12-31").empty());
    const auto coupe = changements_regime(conn(), "2026-01-01", "2026-04-01");
    ASSERT_EQ(coupe.size(), 2u);
    EXPECT_EQ(coupe[0]["regime"].texte(), "inscrit");
    EXPECT_EQ(coupe[1]["regime"].texte(), "petit_fournisseur");
}

// ------------------------------------------------------------ small-supplier threshold

TEST_F(Taxes, SeuilLuAvecSesDefautsCleParCle) {
    EXPECT_EQ(seuil_petit_fournisseur(conn()).montant, D("30000"));
    EXPECT_EQ(seuil_petit_fournisseur(conn()).en_date_du, "2026-07-31");
    // The stored object has one key of two: the missing amount falls back to 30000 while the given
    // date is used.
    config::ecrire(conn(), "seuil_petit_fournisseur", Json{{"en_date_du", "2027-01-01"}});
    EXPECT_EQ(seuil_petit_fournisseur(conn()).montant, D("30000"));
    EXPECT_EQ(seuil_petit_fournisseur(conn()).en_date_du, "2027-01-01");
    // Writing replaces the whole object, so the date set just before is lost and its default comes
    // back.
    config::ecrire(conn(), "seuil_petit_fournisseur", Json{{"montant", "35000.50"}});
    EXPECT_EQ(seuil_petit_fournisseur(conn()).montant.texte(), "35000.50");
    EXPECT_EQ(seuil_petit_fournisseur(conn()).en_date_du, "2026-07-31");
}

TEST_F(Taxes, EtatSeuilNonApplicable) {
    // With no issuer in the base there is no regime to judge, and the threshold does not apply.
    EXPECT_FALSE(etat_seuil(conn()).applicable);
    emetteur("inscrit");
    EXPECT_FALSE(etat_seuil(conn()).applicable);
}

namespace {

// A document as issued, with its lines by nature; its total bears no taxes
// (a small supplier's), which the threshold never reads anyway.
void document(bd::Connexion& conn, std::int64_t client_id, const char* date,
              std::vector<std::pair<const char*, const char*>> lignes, const char* type = "facture",
              const char* statut = "emise") {
    // The total is summed from the lines, so a caller gives the amounts once and the document
    // agrees with them.
    Decimal total;
    for (const auto& [nature, montant] : lignes) total += D(montant);
    // Lines go on a draft: an issued document's are locked.
    const std::int64_t id =
        conn.executer("INSERT INTO facture (client_id, type_doc, date_emission, sous_total, total) VALUES (?,?,?,?,?)",
                      {client_id, type, date, total, total})
            .dernier_id;
    for (const auto& [nature, montant] : lignes) {
        // A null nature is stored as SQL NULL, which the threshold tests use for a line whose
        // nature was not recorded.
        conn.executer("INSERT INTO ligne_facture (facture_id, nature, montant) VALUES (?,?,?)",
                      {id, nature ? bd::Valeur(nature) : bd::Valeur(), D(montant)});
    }
    // The status is set last, once the lines are in.
    conn.executer("UPDATE facture SET statut=? WHERE id=?", {statut, id});
}

}  // namespace

TEST_F(Taxes, EtatSeuilNiveauxEtFenetreDe365Jours) {
    emetteur("petit_fournisseur");
    const auto id = client();
    // A document with one taxable line; the defaults make it an issued invoice.
    const auto facture = [&](const char* date, const char* montant, const char* type = "facture",
                             const char* statut = "emise") { document(conn(), id, date, {{"taxable", montant}}, type, statut); };
    facture("2025-08-15", "50000");  // 365 days before: outside
    facture("2025-08-16", "10000.10");
    facture("2026-08-15", "15999.89");
    facture("2026-08-16", "50000");  // after the reference date
    facture("2026-01-10", "50000", "soumission");
    facture("2026-01-10", "0.02", "note_credit");  // takes its amount off the supplies
    facture("2025-08-15", "50000", "note_credit");  // outside
    facture("2026-01-10", "50000", "facture", "brouillon");
    facture("2026-01-10", "50000", "facture", "annulee");

    // The window is the 365 days from 2025-08-16 to 2026-08-15, both included. The two invoices
    // inside it give 10000.10 + 15999.89 = 25999.99, and the credit note takes off 0.02: 25999.97,
    // three cents under the alarm. The quote, the draft and the cancelled invoice do not count.
    const EtatSeuil etat = etat_seuil(conn(), std::string("2026-08-15"));
    ASSERT_TRUE(etat.applicable);
    EXPECT_EQ(etat.douze_mois.texte(), "25999.97");
    EXPECT_EQ(etat.niveau, "ok");
    EXPECT_EQ(etat.alerte, D("26000"));
    EXPECT_EQ(etat.legal, D("30000"));
    EXPECT_EQ(etat.legal_date, "2026-07-31");

    // A paid invoice counts like an issued one. It brings the sum to exactly 26000.00, which shows
    // that the alarm goes off on reaching its amount.
    facture("2026-03-01", "0.03", "facture", "payee");
    EXPECT_EQ(etat_seuil(conn(), std::string("2026-08-15")).niveau, "orange");

    // An alarm above the legal threshold never gives orange.
    config::ecrire(conn(), "seuil_alerte_perso", Json{{"montant", "40000"}});
    EXPECT_EQ(etat_seuil(conn(), std::string("2026-08-15")).niveau, "ok");
    // 26000.00 + 4000.00 reaches the legal 30000 exactly. That gives red even though the personal
    // alarm of 40000 is far off.
    facture("2026-03-02", "4000.00");
    const EtatSeuil rouge = etat_seuil(conn(), std::string("2026-08-15"));
    EXPECT_EQ(rouge.douze_mois.texte(), "30000.00");
    EXPECT_EQ(rouge.niveau, "rouge");
    EXPECT_EQ(rouge.alerte, D("40000"));
}

// The consideration for taxable supplies, zero-rated ones included, before
// taxes: exempt lines never count, on an invoice or on a credit note.
TEST_F(Taxes, EtatSeuilCompteLesLignesTaxablesEtDetaxeesAvantTaxes) {
    emetteur("petit_fournisseur");
    const auto id = client();
    struct Cas {
        const char* quoi;
        std::vector<std::vector<std::pair<const char*, const char*>>> factures;
        std::vector<std::pair<const char*, const char*>> note;  // a credit note, when any
        const char* attendu;
    };
    // Taxable and zero-rated lines add up, exempt ones are left out, and a credit note follows the
    // same rule: a taxable 200 brings 1000 down to 800, an exempt 500 changes nothing. A line
    // without a nature counts as taxable: 120.50 + 0.50 = 121.00.
    const Cas cas[] = {
        {"exonérées, taxables et détaxées sur trois factures",
         {{{"exoneree", "20000"}}, {{"taxable", "9000"}}, {{"detaxee", "1000"}}}, {}, "10000"},
        {"les trois sur une facture", {{{"exoneree", "20000"}, {"taxable", "9000"}, {"detaxee", "1000"}}}, {}, "10000"},
        {"taxables et détaxées", {{{"taxable", "20000"}, {"detaxee", "10000"}}}, {}, "30000"},
        {"une ligne sans nature est taxable", {{{nullptr, "120.50"}, {"", "0.50"}}}, {}, "121.00"},
        {"une note de crédit d'une ligne taxable la retire", {{{"taxable", "1000"}, {"exoneree", "500"}}},
         {{"taxable", "200"}}, "800"},
        {"une note de crédit d'une ligne exonérée ne retire rien", {{{"taxable", "1000"}, {"exoneree", "500"}}},
         {{"exoneree", "500"}}, "1000"},
        {"une note de crédit d'une ligne détaxée la retire", {{{"detaxee", "1000"}}}, {{"detaxee", "0.01"}}, "999.99"},
    };
    // Each case in a year of its own, two years apart: issued documents stay.
    int annee = 2000;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // The step comes first, so the cases run from 2002. Two years between them keep the
        // documents of one case out of the 365-day window of the next.
        annee += 2;
        const auto jour = [&](const char* mois_jour) { return std::to_string(annee) + "-" + mois_jour; };
        // The text made by jour lives until the end of the full call, so its c_str() stays valid
        // while document runs.
        for (const auto& lignes : c.factures) document(conn(), id, jour("03-01").c_str(), lignes);
        if (!c.note.empty()) document(conn(), id, jour("04-01").c_str(), c.note, "note_credit");
        EXPECT_EQ(etat_seuil(conn(), jour("08-15")).douze_mois, D(c.attendu));
        // The period starts on the day of the invoices and ends on the day of the credit note:
        // both limits are included.
        EXPECT_EQ(fournitures_taxables(conn(), jour("03-01"), jour("04-01")), D(c.attendu));
    }
}

TEST_F(Taxes, MontantsNulsStockesLusCommeLeDefaut) {
    emetteur("petit_fournisseur");
    struct Cas {
        const char* cle;
        Json valeur;
        const char* legal;
        const char* date;
        const char* alerte;
    };
    // A key holding JSON null reads like a missing key, one by one: an amount of 31000 beside a
    // null date keeps its 31000 and takes the default date.
    const Cas cas[] = {
        {"seuil_petit_fournisseur", Json{{"montant", nullptr}}, "30000", "2026-07-31", "26000"},
        {"seuil_petit_fournisseur", Json{{"montant", nullptr}, {"en_date_du", nullptr}}, "30000", "2026-07-31",
         "26000"},
        {"seuil_petit_fournisseur", Json{{"montant", "31000"}, {"en_date_du", nullptr}}, "31000", "2026-07-31",
         "26000"},
        {"seuil_alerte_perso", Json{{"montant", nullptr}}, "30000", "2026-07-31", "26000"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.valeur.dump());
        // Both settings are removed first, so that a value from an earlier case cannot pass for
        // the default.
        conn().executer("DELETE FROM config WHERE cle IN ('seuil_petit_fournisseur', 'seuil_alerte_perso')");
        config::ecrire(conn(), c.cle, c.valeur);
        const EtatSeuil etat = etat_seuil(conn(), std::string("2026-08-15"));
        EXPECT_EQ(etat.legal, D(c.legal));
        EXPECT_EQ(etat.legal_date, c.date);
        EXPECT_EQ(etat.alerte, D(c.alerte));
    }
}

TEST_F(Taxes, EtatSeuilDateVideVautAujourdhui) {
    emetteur("petit_fournisseur");
    // A call without a date takes the day from this clock, and the invoice below is dated that
    // same day to fall inside the window.
    horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
    document(conn(), client(), "2026-05-10", {{"taxable", "26000"}});
    EXPECT_EQ(etat_seuil(conn(), std::string("")).niveau, "orange");
    // An impossible date is refused; it does not fall back to today.
    EXPECT_THROW(etat_seuil(conn(), std::string("2026-13-01")), ErreurValidation);
    EXPECT_EQ(etat_seuil(conn()).douze_mois.texte(), "26000");
}

// ------------------------------------------------------------ taxes included

TEST_F(Taxes, SuggestionTaxesIncluses) {
    taxes_quebec();
    struct Cas {
        const char* total;
        const char* tps;
        const char* tvq;
    };
    // The total is divided by 1.14975, then each tax is computed and rounded on the result. For
    // 100.00 the pre-tax amount is about 86.975, giving 4.35 and 8.68. For 114.97 it is about
    // 99.9957, giving 5.00 and 9.97.
    for (const Cas& c : {Cas{"114.98", "5.00", "9.98"}, Cas{"114.97", "5.00", "9.97"}, Cas{"100.00", "4.35", "8.68"}}) {
        SCOPED_TRACE(c.total);
        const auto s = suggerer_taxes_incluses(conn(), "2026-05-10", D(c.total));
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].first, "TPS");
        EXPECT_EQ(s[0].second.texte(), c.tps);
        EXPECT_EQ(s[1].first, "TVQ");
        EXPECT_EQ(s[1].second.texte(), c.tvq);
    }
    // Nothing is suggested when no rate was in force on the date, nor for a total that is zero or
    // negative.
    EXPECT_TRUE(suggerer_taxes_incluses(conn(), "2019-12-31", D("114.98")).empty());
    EXPECT_TRUE(suggerer_taxes_incluses(conn(), "2026-05-10", D("0")).empty());
    EXPECT_TRUE(suggerer_taxes_incluses(conn(), "2026-05-10", D("-114.98")).empty());
}

TEST_F(Taxes, SuggestionTaxesInclusesComposeeEtAnciensTaux) {
    creer_taxe(conn(), "TPS", "TPS", 1);
    creer_taxe(conn(), "TVQ", "TVQ", 2);
    saisir_taux(conn(), "TPS", D("7"), "sous_total", "2000-01-01");
    // Closes the 7 % rate on 2019-12-31, so a receipt of 2010 is split with the old rate and
    // without a TVQ.
    saisir_taux(conn(), "TPS", D("5"), "sous_total", "2020-01-01");
    saisir_taux(conn(), "TVQ", D("9.975"), "sous_total_plus_taxes_avant", "2020-01-01");

    // With a compound TVQ the divisor is 1.05 x 1.09975 = 1.1547375 and not 1.14975. The pre-tax
    // amount is about 99.997, which gives 5.00 and 10.47, and these add back to the 15.47 of tax.
    const auto s = suggerer_taxes_incluses(conn(), "2026-05-10", D("115.47"));
    EXPECT_EQ(s, (MontantsParCode{{"TPS", D("5.00")}, {"TVQ", D("10.47")}}));
    // One tax in force in 2010: 107.00 / 1.07 = 100, so 7.00.
    EXPECT_EQ(suggerer_taxes_incluses(conn(), "2010-01-01", D("107.00")), (MontantsParCode{{"TPS", D("7.00")}}));

    // A harmonised tax of another province never enters a Quebec receipt.
    creer_taxe(conn(), "TVH", "TVH", 3);
    // In force on the date asked, but entered for the region "ON". Were it counted, the divisor
    // would grow and the amounts would no longer equal s.
    saisir_taux(conn(), {"TVH", D("13"), "sous_total", "2020-01-01", std::nullopt, std::nullopt, "ON"});
    EXPECT_EQ(suggerer_taxes_incluses(conn(), "2026-05-10", D("115.47")), s);
}

TEST(SuggestionTaxesIncluses, AvantTaxesGardeVingtHuitChiffres) {
    // The pre-tax amount of 114.98 at 1.14975, as the suggestion divides it.
    EXPECT_EQ((D("114.98") / D("1.14975")).texte(), "100.0043487714720591432920200");
    // The limit is on significant digits and not on decimals: 28 digits leave 26 decimals here,
    // where the result is below 100, and 25 in the quotient before it. Trailing zeros within the
    // 28 are kept.
    EXPECT_EQ((D("115.47") / D("1.1547375")).texte(), "99.99675250868703926216997370");
}
