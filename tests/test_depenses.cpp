/*
 * Exercises the expense functions against a real database: creating, splitting into lines, reading
 * back, deleting, then summing by category and by tax. Two helpers of the fixture turn literals
 * into stored rows and count split lines; each test then checks what a query or another function
 * of the module reads back. The last part needs no database: it holds the rule on taxes larger
 * than the total against a second statement of that rule in whole cents, first on a table of
 * edges, then on seeded random amounts.
 */
#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/fiches/depenses.h"

#include "support/graines.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>

using namespace moteur;
using depenses::LigneVentilee;

namespace {

// Amounts are given as text so that 0.10 or 33.33 is exact; a double would bring in the rounding
// errors the cent checks are there to catch.
Decimal d(const char* texte) { return Decimal::depuis_texte(texte); }

// Holds one connection and the shortcuts the tests share. GoogleTest builds a new fixture for each
// TEST_F, so rows from one test never reach the next, and counts over a whole table can be exact.
class Depenses : public test::EnvironnementTest {
protected:
    // Always passes a date and an amount, so the test for missing ones has to call creer_depense
    // directly. Returns the new row's id, which the split, read and delete tests work from.
    std::int64_t depense(const char* date, const char* montant, depenses::Details details = {}) {
        return depenses::creer_depense(conn, std::string(date), d(montant), details);
    }
    std::int64_t lignes_de(std::int64_t id) {
        return conn.valeur("SELECT COUNT(*) FROM depense_ligne WHERE depense_id=?", {id}).entier();
    }

    bd::Connexion conn = nouvelle_base();
};

}  // namespace

TEST_F(Depenses, DateEtMontantRequis) {
    // An absent date, an empty date and an absent amount: the three ways a required field can be
    // missing. The empty string counts as missing, unlike an empty category further down, which is
    // kept.
    const std::vector<std::pair<std::optional<std::string>, std::optional<Decimal>>> refus = {
        {std::nullopt, d("10")}, {std::string(""), d("10")}, {std::string("2025-01-01"), std::nullopt}};
    for (const auto& [date, montant] : refus) {
        // The message itself is checked, which EXPECT_THROW cannot do; ADD_FAILURE covers the case
        // where nothing is thrown.
        try {
            depenses::creer_depense(conn, date, montant);
            ADD_FAILURE() << "accepté";
        } catch (const ErreurValidation& e) {
            EXPECT_STREQ(e.what(), "date et montant requis");
        }
    }
    // The refusals must come before any write. Zero and negative amounts, by contrast, are
    // accepted: a refund is stored as a negative total.
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM depense").entier(), 0);
    EXPECT_GT(depense("2025-01-01", "0"), 0);
    EXPECT_GT(depense("2025-01-01", "-12.50"), 0);
}

TEST_F(Depenses, ToutEstCopieTelQuel) {
    const auto id = depense("2025-02-10", "114.98",
                            {.fournisseur_texte = "Quincaillerie du coin",
                             .no_facture = "F-88",
                             .description = " Vis et clous ",
                             .categorie = "Fournitures",
                             .tps_payee = d("5.00"),
                             .tvq_payee = d("9.98"),
                             .methode = "Débit",
                             .reference = "ref"});
    // The spaces around the description must survive, so creation does not trim. The supplier was
    // given as free text only, hence a null fournisseur_id at the end.
    const auto r = conn.premiere("SELECT * FROM depense WHERE id=?", {id});
    EXPECT_EQ((*r)["description"].texte(), " Vis et clous ");
    EXPECT_EQ((*r)["montant_total"].decimal(), d("114.98"));
    EXPECT_EQ((*r)["tps_payee"].decimal(), d("5"));
    EXPECT_EQ((*r)["methode"].texte(), "Débit");
    EXPECT_TRUE((*r)["fournisseur_id"].est_nul());
}

TEST_F(Depenses, CategorieParDefautDuFournisseur) {
    // The supplier is archived on purpose: its default category must still apply to an expense
    // that names it.
    const auto f = conn.executer("INSERT INTO fournisseur (nom, categorie_defaut, archive_le) "
                                 "VALUES ('Hydro', 'Électricité', '2024-01-01')")
                       .dernier_id;
    const auto sans = depense("2025-01-05", "80", {.fournisseur_id = f});
    // An empty category is a choice, not an omission: it is stored as "" and the supplier's
    // default does not replace it. Only an absent category takes the default.
    const auto vide = depense("2025-01-05", "80", {.fournisseur_id = f, .categorie = ""});
    const auto donnee = depense("2025-01-05", "80", {.fournisseur_id = f, .categorie = "Loyer"});
    const auto divers = conn.valeur("SELECT id FROM fournisseur WHERE nom='Divers'").entier();
    const auto sans_defaut = depense("2025-01-05", "80", {.fournisseur_id = divers});
    // Reads through texte_opt so that a null category (nullopt) stays distinct from an empty one;
    // the expectations below depend on that difference.
    auto categorie = [&](std::int64_t id) {
        return conn.valeur("SELECT categorie FROM depense WHERE id=?", {id}).texte_opt();
    };
    EXPECT_EQ(categorie(sans), "Électricité");
    EXPECT_EQ(categorie(vide), "");
    EXPECT_EQ(categorie(donnee), "Loyer");
    EXPECT_EQ(categorie(sans_defaut), std::nullopt);
    // A supplier id that names nobody: the reference is refused by the database,
    // and nothing is left behind.
    EXPECT_THROW(depense("2025-01-05", "80", {.fournisseur_id = 999}), ErreurBD);
}

TEST_F(Depenses, VentilerRemplaceToutEtNumeroteDepuisUn) {
    const auto id = depense("2025-03-01", "100");
    depenses::ventiler(conn, id, {{"a", "Loyer", d("60")}, {"b", "Assurances", d("30")}, {"c", "Loyer", d("5")}});
    // The second split is shorter than the first, so a leftover third line or numbering that
    // carried on from 4 would show. Its 70 + 30 fills the 100, so the gap is 0; the first split's
    // 95 would have left 5.
    depenses::ventiler(conn, id, {{"x", "Fournitures", d("70")}, {"y", "Loyer", d("30")}});
    std::vector<std::string> vues;
    conn.pour_chaque("SELECT position, description FROM depense_ligne WHERE depense_id=? ORDER BY position", {id},
                     [&](const bd::Ligne& l) { vues.push_back(std::to_string(l[0].entier()) + l[1].texte()); });
    EXPECT_EQ(vues, (std::vector<std::string>{"1x", "2y"}));
    EXPECT_EQ(depenses::ecart_ventilation(conn, id), Decimal(0));

    // An empty list removes the split. The gap is then nullopt, not 100: "not split" and "split
    // with everything left over" are different answers.
    depenses::ventiler(conn, id, {});
    EXPECT_EQ(lignes_de(id), 0);
    EXPECT_EQ(depenses::ecart_ventilation(conn, id), std::nullopt);
}

TEST_F(Depenses, UneVentilationQuiEchoueNeLaisseRienEnSuspens) {
    const auto id = depense("2025-03-01", "100");
    depenses::ventiler(conn, id, {{"ancienne", "Loyer", d("100")}});
    // Settles the old split first, so that whatever the later commit writes can only come from the
    // failed calls.
    conn.commit();
    // No such expense: the first insert is refused by the reference, after
    // the delete already ran; the old split must survive a later commit.
    EXPECT_THROW(depenses::ventiler(conn, 999, {{"a", "Loyer", d("1")}}), ErreurBD);
    // Lets the line at position 1 in and refuses the one at position 2, so the failure falls after
    // the delete and one successful insert. It relies on ventiler numbering lines from 1. Being
    // TEMP, the trigger lasts only as long as this connection.
    conn.executer("CREATE TEMP TRIGGER refuse_deuxieme BEFORE INSERT ON depense_ligne WHEN NEW.position = 2 "
                  "BEGIN SELECT RAISE(ABORT, 'refus'); END");
    EXPECT_THROW(depenses::ventiler(conn, id, {{"n1", "X", d("1")}, {"n2", "Y", d("2")}}), ErreurBD);
    // The commit is the real check: if ventiler had left its delete or its first insert pending,
    // this would make it permanent. Finding "ancienne" alone shows that the old line came back and
    // that n1 went.
    conn.commit();
    EXPECT_EQ(conn.valeur("SELECT group_concat(description) FROM depense_ligne WHERE depense_id=?", {id}).texte(),
              "ancienne");
}

// The gap is the total minus the sum of the lines: 100 - 99.99 = 0.01, and 50 - 60 = -10, negative
// when the lines pass the total. The 0.1 cases fail under binary floating point, where three times
// 0.1 is not exactly 0.3.
TEST_F(Depenses, EcartExactAuCent) {
    struct Cas {
        const char* total;
        std::vector<const char*> lignes;
        const char* ecart;
    };
    const std::vector<Cas> cas = {
        {"0.30", {"0.10", "0.20"}, "0.00"},
        {"100", {"33.33", "33.33", "33.33"}, "0.01"},
        {"50", {"60"}, "-10"},
        {"0.1", {"0.1", "0.1", "0.1"}, "-0.2"},
    };
    for (const auto& c : cas) {
        const auto id = depense("2025-03-01", c.total);
        std::vector<LigneVentilee> lignes;
        for (const char* m : c.lignes) lignes.push_back({"l", "Divers", d(m)});
        depenses::ventiler(conn, id, lignes);
        const auto ecart = depenses::ecart_ventilation(conn, id);
        // Stops here if there is no gap, since the next check dereferences it.
        ASSERT_TRUE(ecart);
        EXPECT_EQ(*ecart, d(c.ecart)) << c.total << " -> " << ecart->texte();
    }
}

TEST_F(Depenses, TotauxParCategorie) {
    // The split covers only 1.30 of the 999, in three lines: one with a category, one with none
    // and one with an empty one. The last two must fall under the same "(sans catégorie)" heading.
    const auto ventilee = depense("2025-01-01", "999", {.categorie = "Ignorée"});
    depenses::ventiler(conn, ventilee, {{"a", "Loyer", d("0.10")}, {"b", std::nullopt, d("0.20")}, {"c", "", d("1")}});
    // This expense and the split one sit on the two bounds of the period, which are both included;
    // the two of 1000 lie one day outside on either side.
    depense("2025-01-31", "0.20", {.categorie = "Loyer"});
    depense("2025-01-15", "5.05");
    depense("2025-01-15", "2", {.categorie = "Publicité"});
    depense("2024-12-31", "1000", {.categorie = "Loyer"});
    depense("2025-02-01", "1000", {.categorie = "Loyer"});

    const auto t = depenses::totaux_par_categorie(conn, "2025-01-01", "2025-01-31");
    std::vector<std::string> ordre;
    // Trailing zeros are dropped so that the text depends on the value alone. Loyer is 0.10 + 0.20
    // = 0.3, across a split line and an unsplit expense; no category is 0.20 + 1 + 5.05 = 6.25.
    for (const auto& [cle, montant] : t) ordre.push_back(cle + "=" + montant.normaliser().texte());
    // The 997.70 the split's lines leave unplaced stay under its own category.
    EXPECT_EQ(ordre, (std::vector<std::string>{"Loyer=0.3", "(sans catégorie)=6.25", "Publicité=2", "Ignorée=997.7"}));
    EXPECT_TRUE(depenses::totaux_par_categorie(conn, "2023-01-01", "2023-12-31").empty());
}

// What an expense cost by category, before the taxes it recovered: a split
// by its lines, whether they were typed before taxes or taxes included.
TEST_F(Depenses, LeCoutParCategorieSuitLaVentilation) {
    struct Cas {
        const char* quoi;
        const char* total;
        const char* taxes;  // recovered: the TPS entered, the TVQ left at 0
        std::vector<LigneVentilee> lignes;
        // Compared as text, so the number of decimals counts too: a line left as typed reads "60",
        // while one that was prorated reads "60.00".
        std::vector<std::string> attendu;  // category=cost, in the parts' order
    };
    // What the lines leave of the total absorbs the taxes first. With lines of 90 out of 114.98,
    // 24.98 is left; less 14.98 of taxes, 10.00 stays under Divers and the lines do not move.
    // Lines that fill the total share the cost in proportion: 15.00 / 45.00 of 39.14 gives 13.05.
    // With 120 of lines, the -5.02 stays under Divers and the lines share 105.02: 70 / 120 of it
    // is 61.26. In the last-cent case, rounding gives 9.67 + 9.68 + 9.66 = 29.01 for a cost of
    // 29.00, so B, the largest, gives up a cent.
    const Cas cas[] = {
        {"non ventilée", "114.98", "14.98", {}, {"Divers=100.00"}},
        {"lignes avant taxes : le reste, ce sont les taxes", "114.98", "14.98",
         {{"a", "Bureau", d("60")}, {"b", "Logiciels", d("40")}}, {"Bureau=60", "Logiciels=40"}},
        {"lignes taxes comprises : en proportion", "114.98", "14.98",
         {{"a", "Bureau", d("68.99")}, {"b", "Logiciels", d("45.99")}}, {"Bureau=60.00", "Logiciels=40.00"}},
        {"celle de la démonstration", "45.00", "5.86",
         {{"a", "Véhicule", d("15.00")}, {"b", "Bureau", d("30.00")}}, {"Véhicule=13.05", "Bureau=26.09"}},
        {"le dernier cent à la plus grande ligne", "30.00", "1.00",
         {{"a", "A", d("10.00")}, {"b", "B", d("10.01")}, {"c", "C", d("9.99")}},
         {"A=9.67", "B=9.67", "C=9.66"}},
        {"un reste plus grand que les taxes reste à sa catégorie", "114.98", "14.98",
         {{"a", "Bureau", d("50")}, {"b", "Logiciels", d("40")}}, {"Divers=10.00", "Bureau=50", "Logiciels=40"}},
        {"des lignes au-delà du total", "114.98", "14.98",
         {{"a", "Bureau", d("70")}, {"b", "Logiciels", d("50")}}, {"Divers=-5.02", "Bureau=61.26", "Logiciels=43.76"}},
        {"des lignes qui s'annulent", "0", "1.00",
         {{"a", "Bureau", d("10")}, {"b", "Logiciels", d("-10")}}, {"Divers=-1.00", "Bureau=10", "Logiciels=-10"}},
        {"un remboursement", "-114.98", "-14.98",
         {{"a", "Bureau", d("-60")}, {"b", "Logiciels", d("-40")}}, {"Bureau=-60", "Logiciels=-40"}},
    };
    // Incremented before use, so the first case falls on the 11th. Starting past 9 keeps the day
    // at two digits without padding, as the date text needs.
    int jour = 10;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Each on a day of its own.
        const std::string date = "2025-03-" + std::to_string(++jour);
        const std::int64_t id = depense(date.c_str(), c.total, {.categorie = "Divers", .tps_payee = d(c.taxes)});
        if (!c.lignes.empty()) depenses::ventiler(conn, id, c.lignes);
        // All cases share one database; a period of a single day brings back this case's expense
        // alone.
        const std::vector<depenses::DepenseVentilee> lues = depenses::depenses_ventilees(conn, date, date);
        ASSERT_EQ(lues.size(), 1u);
        std::vector<std::string> cout;
        Decimal somme;
        // The second argument is the cost to spread, here the total less the recovered taxes. The
        // parts must add up to it exactly, whatever the rounding of each.
        for (const depenses::PartCategorie& p : depenses::au_cout(lues[0], d(c.total) - d(c.taxes))) {
            cout.push_back(p.categorie.value_or("?") + "=" + p.montant.texte());
            somme += p.montant;
        }
        EXPECT_EQ(cout, c.attendu);
        EXPECT_EQ(somme, d(c.total) - d(c.taxes));
        // Nothing recovered: the parts as paid.
        Decimal paye;
        // With the full total as the cost there are no taxes to take out, so the parts must add up
        // to what was paid, and none may be dropped or added.
        for (const depenses::PartCategorie& p : depenses::au_cout(lues[0], d(c.total))) paye += p.montant;
        EXPECT_EQ(paye, d(c.total));
        EXPECT_EQ(depenses::au_cout(lues[0], d(c.total)).size(), lues[0].parts.size());
    }
}

TEST_F(Depenses, TaxesPayees) {
    // Amounts on both bounds are counted, and a tax left out counts as zero: TPS is 0.10 + 0.20,
    // TVQ 0.20 alone. The 100s of February would stand out if the end bound slipped.
    depense("2025-01-01", "114.98", {.tps_payee = d("0.10"), .tvq_payee = d("0.20")});
    depense("2025-01-31", "10", {.tps_payee = d("0.20")});
    depense("2025-01-10", "10");
    depense("2025-02-01", "10", {.tps_payee = d("100"), .tvq_payee = d("100")});
    const auto t = depenses::taxes_payees(conn, "2025-01-01", "2025-01-31");
    EXPECT_EQ(t.tps, d("0.30"));
    EXPECT_EQ(t.tvq, d("0.20"));
    // A period without expenses gives two zeros, not a null sum.
    const auto rien = depenses::taxes_payees(conn, "2020-01-01", "2020-12-31");
    EXPECT_EQ(rien.tps, Decimal(0));
    EXPECT_EQ(rien.tvq, Decimal(0));
}

TEST_F(Depenses, SupprimerEmporteLesLignes) {
    const auto id = depense("2025-03-01", "10");
    depenses::ventiler(conn, id, {{"a", "X", d("4")}, {"b", "Y", d("6")}});
    depenses::supprimer_depense(conn, id);
    // This was the only expense in a new database, so counting whole tables also catches lines
    // left without their parent. Deleting an id that does not exist is no error.
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM depense").entier(), 0);
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM depense_ligne").entier(), 0);
    EXPECT_NO_THROW(depenses::supprimer_depense(conn, 12345));
}

TEST_F(Depenses, LePlanComptableOffreLesCategoriesVivantesDansSonOrdre) {
    // One added category has an account and one has none, to test both sort keys. Loyer and
    // Assurances are then withdrawn in the two possible ways, actif=0 and an archive date; either
    // one alone must be enough.
    conn.executer("INSERT INTO categorie_depense (nom, groupe, no_compte) VALUES ('Autre achat', 'cmv', '5000')");
    conn.executer("INSERT INTO categorie_depense (nom, groupe) VALUES ('Abonnements', 'frais_generaux')");
    conn.executer("UPDATE categorie_depense SET actif=0 WHERE nom='Loyer'");
    conn.executer("UPDATE categorie_depense SET archive_le='2025-01-01' WHERE nom='Assurances'");
    const std::vector<depenses::Categorie> plan = depenses::plan_comptable(conn);
    std::vector<std::string> tete;
    for (std::size_t i = 0; i < 4; ++i) tete.push_back(plan[i].nom);
    // Cost of goods sold first, then by account (one without any first), then by name.
    EXPECT_EQ(tete, (std::vector<std::string>{"Achats de marchandises", "Autre achat",
                                              "Matériaux et fournitures de production", "Sous-traitance"}));
    // The first four places belong to cost of goods sold, so this one opens the next group: a
    // category without an account comes before the numbered ones, and its missing account reads as
    // an empty string.
    EXPECT_EQ(plan[4].nom, "Abonnements");
    EXPECT_EQ(plan[4].no_compte, "");
    const auto nomme = [&](const std::string& nom) {
        return std::count_if(plan.begin(), plan.end(), [&](const depenses::Categorie& c) { return c.nom == nom; });
    };
    EXPECT_EQ(nomme("Loyer"), 0);
    EXPECT_EQ(nomme("Assurances"), 0);

    // The supplier card's menu: the same categories, by name.
    const std::vector<std::string> noms = depenses::noms_categories(conn);
    EXPECT_EQ(noms.front(), "Abonnements");
    std::vector<std::string> du_plan;
    for (const depenses::Categorie& c : plan) du_plan.push_back(c.nom);
    // The two lists are sorted differently, so only their contents are compared. Both must apply
    // the same filter on withdrawn categories.
    EXPECT_TRUE(std::is_permutation(noms.begin(), noms.end(), du_plan.begin(), du_plan.end()));
    EXPECT_EQ(noms.size(), du_plan.size());
}

TEST_F(Depenses, UneCategorieSeLitParSonNomMemeRetireeEtUneDepenseParSonId) {
    // Leaving the plan does not make a category unreadable: an expense already filed under it can
    // still look it up. The lookup is exact, so "loyer" in lower case finds nothing.
    conn.executer("UPDATE categorie_depense SET archive_le='2025-01-01' WHERE nom='Loyer'");
    const std::optional<depenses::Categorie> loyer = depenses::categorie(conn, "Loyer");
    ASSERT_TRUE(loyer);
    EXPECT_EQ(loyer->groupe, "frais_generaux");
    EXPECT_EQ(loyer->no_compte, "5600");
    EXPECT_FALSE(loyer->info.empty());
    EXPECT_FALSE(depenses::categorie(conn, "loyer"));
    EXPECT_FALSE(depenses::categorie(conn, "Inconnue"));

    const auto id = depense("2025-02-10", "114.98", {.description = "Vis", .tps_payee = d("5.00")});
    const std::optional<bd::Ligne> lue = depenses::lire(conn, id);
    ASSERT_TRUE(lue);
    EXPECT_EQ((*lue)["description"].texte(), "Vis");
    EXPECT_EQ((*lue)["montant_total"].decimal(), d("114.98"));
    // This is the only expense in the database, so the id after it names no row; lire answers with
    // an empty optional instead of throwing.
    EXPECT_FALSE(depenses::lire(conn, id + 1));
}

// ------------------------------------------------------------ taxes past the total
// The question a slip of a figure gets: taxes that leave an amount before
// taxes of the other sign than the total. An expense and a refund (a
// negative total, its taxes negative too) alike, to the cent.

namespace {

// Whether the card asks, by a rule of its own on cents: taxes of the
// total's sign that pass it in absolute value; beside a total of zero, any
// taxes at all.
bool demande(std::int64_t total, std::int64_t taxes) {
    if (total == 0) return taxes != 0;
    const bool meme_signe = (total > 0) == (taxes > 0) && taxes != 0;
    return meme_signe && std::llabs(taxes) > std::llabs(total);
}

Decimal cents(std::int64_t c) {
    // The sign is written apart because the division would lose it below one dollar: -5 / 100 is
    // 0. Here -5 gives "-", "0", ".", "05", that is -0.05.
    const std::int64_t a = std::llabs(c);
    return Decimal::depuis_texte((c < 0 ? "-" : "") + std::to_string(a / 100) + "." + (a % 100 < 10 ? "0" : "") +
                                 std::to_string(a % 100));
}

// The rule's answer, checked against the model and the figures it gives.
void verifier(std::int64_t total, std::optional<std::int64_t> tps, std::optional<std::int64_t> tvq) {
    // This local hides the helper d(), so amounts go through cents() here. A tax passed as nullopt
    // stays unset, which checks that an absent tax is judged like a zero one.
    depenses::Details d;
    if (tps) d.tps_payee = cents(*tps);
    if (tvq) d.tvq_payee = cents(*tvq);
    const std::int64_t taxes = tps.value_or(0) + tvq.value_or(0);
    const auto trop = depenses::taxes_au_dela_du_total(cents(total), d);
    // Fatal, because the figures below can only be compared once both sides agree on whether to
    // ask. It ends this function only; a caller that must stop as well has to check for it.
    ASSERT_EQ(trop.has_value(), demande(total, taxes)) << total << " ¢, taxes " << taxes << " ¢";
    if (!trop) return;
    EXPECT_EQ(trop->taxes, cents(taxes));
    EXPECT_EQ(trop->avant_taxes, cents(total - taxes));
}

}  // namespace

TEST(TaxesAuDelaDuTotal, UneDepenseEtUnRemboursementSontJugesPareil) {
    const struct {
        std::int64_t total;
        std::optional<std::int64_t> tps, tvq;
    } cas[] = {
        {11498, 500, 998},       {10000, 5000, 5000},     {10000, 5000, 5001},     {2000, 5000, 0},
        {2000, 5000, std::nullopt}, {10000, -15000, 0},   {10000, std::nullopt, std::nullopt},
        // Refunds: the same edges on the other side.
        {-11498, -500, -998},    {-10000, -5000, -5000},  {-10000, -5000, -5001},  {-2000, -5000, 0},
        {-10000, 1300, 0},       {-10000, 15000, 0},      {-4000, -6000, 1000},    {-4000, -6000, 2000},
        // A total of zero.
        {0, 0, 0},               {0, 1, std::nullopt},    {0, -1, 0},              {0, std::nullopt, std::nullopt},
    };
    for (const auto& k : cas) verifier(k.total, k.tps, k.tvq);
}

// Random totals of both signs with taxes on the edge: equal to the total,
// a cent on either side, nothing, the total's opposite, or anything; split
// between the two taxes at random.
TEST(TaxesAuDelaDuTotal, AuHasardPresDuBordDesDeuxCotes) {
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_TAXES_DEPENSE", {1, 2, 3, 4, 5, 6, 7, 8})) {
        // Names the seed in any failure so that the run can be repeated. The standard does not fix
        // how the distributions draw, so the same seed may give other amounts with another
        // standard library.
        SCOPED_TRACE(graine);
        std::mt19937 hasard(graine);
        std::uniform_int_distribution<std::int64_t> montant(-200000, 200000);
        std::uniform_int_distribution<int> sorte(0, 7);
        int demandes = 0, remboursements_demandes = 0, remboursements_laisses = 0;
        for (int i = 0; i < 400; ++i) {
            // Zero is forced about one time in eight; drawn from 400001 values, it would almost
            // never come up, and it has a rule of its own.
            const std::int64_t total = sorte(hasard) == 0 ? 0 : montant(hasard);
            std::int64_t taxes = 0;
            switch (sorte(hasard)) {
            case 0: taxes = total; break;
            case 1: taxes = total + 1; break;
            case 2: taxes = total - 1; break;
            case 3: taxes = 0; break;
            case 4: taxes = -total; break;
            // One cent further from zero than the total, on its own side: -500 gives -501, which
            // must be asked about. The plain +1 and -1 above swap roles with the sign: for -500,
            // +1 falls short of the total and -1 passes it.
            case 5: taxes = total + (total < 0 ? -1 : 1); break;
            default: taxes = montant(hasard); break;
            }
            // The TPS may take either sign and the TVQ makes up the rest: taxes of 500 can split
            // into -300 and 800. With no taxes the range is just 0, which the distribution
            // accepts.
            std::uniform_int_distribution<std::int64_t> part(-std::llabs(taxes), std::llabs(taxes));
            const std::int64_t tps = part(hasard);
            // The TVQ can be left out only when its share is zero, otherwise the sum would change.
            // It is then absent one time in eight and an explicit zero the rest of the time.
            const bool sans_tvq = tps == taxes && sorte(hasard) == 0;
            // Without this wrapper a fatal failure inside verifier would only return from it, and
            // the loop would run on through the remaining draws.
            ASSERT_NO_FATAL_FAILURE(
                verifier(total, tps, sans_tvq ? std::nullopt : std::optional<std::int64_t>(taxes - tps)));
            if (demande(total, taxes)) {
                ++demandes;
                if (total < 0) ++remboursements_demandes;
            } else if (total < 0 && taxes != 0) {
                ++remboursements_laisses;
            }
        }
        // Both sides were reached: refunds asked and not asked.
        EXPECT_GT(remboursements_demandes, 0);
        EXPECT_GT(remboursements_laisses, 0);
        // Strictly greater, so at least one question came from a total that was not negative;
        // otherwise the run would have tested refunds alone.
        EXPECT_GT(demandes, remboursements_demandes);
    }
}
