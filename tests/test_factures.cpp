/*
 * Exercises the engine's invoices, quotes and credit notes against a real database: lines,
 * numbering, taxes frozen at issue, payments, copies, recurring templates, dashboard and the
 * small-supplier threshold. Tests either build a draft and pass it through finaliser, or write a
 * finished row directly when only its date, status and total matter, then read the tables back
 * with SQL. The fixture owns one connection and fixes the clock at 2026-05-10, so every expected
 * "today" rests on that day unless a test moves it. Much of the checking concerns transactions: a
 * refused operation must leave no number, row or open transaction behind, and must keep the
 * caller's own pending writes.
 */
#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/config.h"

#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace moteur;
using namespace moteur::factures;

namespace {

// Amounts are given as text so that a value such as 9.975 reaches the engine exactly, without
// passing through a binary floating-point literal.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

// Compared character by character with the refusal raised by finaliser, so a change of wording in
// the engine must be repeated here.
const char* const MESSAGE_NUMEROS =
    "Vous chargez des taxes (vous êtes inscrit), mais vos numéros de TPS et de TVQ ne sont pas encore entrés. Ils "
    "doivent apparaître sur chaque facture — sans eux, votre client ne peut pas réclamer ses crédits de taxes. "
    "Entrez-les pour émettre cette facture.";

// Turns a refusal into a string that can be compared. Only ErreurValidation is caught: a database
// error goes through and fails the test rather than passing for a refusal. When nothing is thrown,
// the text in parentheses comes back, so a missing refusal shows up as a plain mismatch of
// messages.
template <typename Action>
std::string message_de(Action&& action) {
    try {
        action();
    } catch (const ErreurValidation& e) {
        return e.what();
    }
    return "(aucune erreur)";
}

// One new database and a fixed clock per test. The helpers differ in one way that matters:
// entreprise_inscrite and brouillon commit, while emetteur, taxes_quebec, client, article and
// document leave their writes to the caller. Tests that look at transaction_ouverte depend on this
// difference.
class Factures : public test::EnvironnementTest {
protected:
    // The environment comes first because nouvelle_base belongs to it. The fixed second is later
    // read back in emis_le, and the fixed day serves as issue date, payment date and reference day
    // wherever a test passes none.
    void SetUp() override {
        EnvironnementTest::SetUp();
        base_.emplace(nouvelle_base());
        horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(14, 30, 5)));
    }
    // The connection is destroyed before the environment's own teardown; base_ is an optional so
    // that this can happen here instead of in the fixture's destructor, which would run later.
    void TearDown() override {
        base_.reset();
        EnvironnementTest::TearDown();
    }
    // Valid only between SetUp and TearDown, while base_ holds a connection.
    bd::Connexion& conn() { return *base_; }

    // A number given as nullopt is stored as NULL, which is how tests obtain an issuer whose
    // registration is incomplete. The footer 'Merci!' and the default language 'fr' are read back
    // by the test of frozen values.
    void emetteur(const char* regime = "inscrit", std::optional<std::string> tps = "123456789 RT0001",
                  std::optional<std::string> tvq = "1234567890 TQ0001") {
        conn().executer(
            "INSERT INTO emetteur (nom_legal, nom_commercial, regime, no_tps, no_tvq, texte_pied, langue_defaut) "
            "VALUES ('Atelier Tremblay inc.', 'Atelier Tremblay', ?, ?, ?, 'Merci!', 'fr')",
            {regime, tps, tvq});
    }

    // Both rates apply to the subtotal, so TVQ is not charged on top of TPS. On 100.00 this gives
    // 5.00 and 9.975, rounded to 9.98, hence the 14.98 of taxes and the 114.98 total met
    // throughout these tests.
    void taxes_quebec() {
        taxes::creer_taxe(conn(), "TPS", "TPS", 1, "test");
        taxes::creer_taxe(conn(), "TVQ", "TVQ", 2, "test");
        taxes::saisir_taux(conn(), "TPS", D("5"), "sous_total", "2020-01-01", std::nullopt, "test");
        taxes::saisir_taux(conn(), "TVQ", D("9.975"), "sous_total", "2020-01-01", std::nullopt, "test");
    }

    // An issuer with both numbers, the Quebec taxes and one client.
    void entreprise_inscrite() {
        // The final commit matters: with nothing pending, a later finaliser has its own
        // transaction to close, and a failed one can be checked for leaving none open.
        emetteur();
        taxes_quebec();
        client_ = client();
        conn().commit();
    }

    // A missing language is stored as NULL and an empty one as an empty string; the
    // frozen-language test needs both forms. Returns the new row's id.
    std::int64_t client(std::optional<std::string> langue = std::nullopt, bool exonere = false) {
        return conn()
            .executer("INSERT INTO client (nom, langue, exonere) VALUES ('Client', ?, ?)", {langue, exonere})
            .dernier_id;
    }

    // The code is bound twice, once for itself and once inside the description, so article CONS is
    // described as "Description CONS". A price of nullopt is stored as NULL.
    std::int64_t article(const char* code, std::optional<Decimal> prix, const char* nature = "taxable",
                         const char* type = "service") {
        return conn()
            .executer("INSERT INTO article (code, description, type_art, unite, prix_unitaire, nature) "
                      "VALUES (?, 'Description ' || ?, ?, 'h', ?, ?)",
                      {code, code, type, prix, nature})
            .dernier_id;
    }

    // A committed draft with one free line per amount.
    std::int64_t brouillon(const char* type = "facture", std::vector<const char*> montants = {"100.00"}) {
        // Uses client_ as it stands at the time of the call. An empty list of amounts gives a
        // draft without lines, which can be issued too. The commit leaves no transaction open for
        // the operation under test.
        const std::int64_t id = creer_brouillon(conn(), client_, type);
        for (const char* m : montants) ajouter_ligne(conn(), id, "Travaux", D("1"), D(m));
        conn().commit();
        return id;
    }

    // A document written directly, as if issued earlier.
    std::int64_t document(const char* type, const char* statut, const char* date, const char* total,
                          std::optional<std::string> echeance = std::nullopt) {
        // The status is set by a second statement, after the row exists with its total and dates.
        // Such a document has no number, lines or tax rows, so it suits tests of balances,
        // statuses and dashboard figures, but not those that read its details.
        const std::int64_t id =
            conn()
                .executer("INSERT INTO facture (client_id, type_doc, date_emission, total, date_echeance) "
                          "VALUES (?,?,?,?,?)",
                          {client_, type, date, D(total), echeance})
                .dernier_id;
        conn().executer("UPDATE facture SET statut=? WHERE id=?", {statut, id});
        return id;
    }

    // The query must match a row, because the result is dereferenced without a check. Use compter
    // when the absence of a row is what is being tested.
    bd::Ligne ligne(const std::string& sql, const bd::Parametres& p = {}) { return *conn().premiere(sql, p); }
    // Reads the first column of the first row as an integer, so it serves for a position or a
    // price of zero as well as for a COUNT.
    std::int64_t compter(const std::string& sql, const bd::Parametres& p = {}) {
        return conn().valeur(sql, p).entier();
    }

    // Client that brouillon and document write on their rows. It stays 1 until
    // entreprise_inscrite, or a test itself, replaces it with the id of a client it has just
    // inserted.
    std::int64_t client_ = 1;

private:
    std::optional<bd::Connexion> base_;
};

}  // namespace

// ------------------------------------------------------------ drafts and lines

TEST_F(Factures, BrouillonNeuf) {
    const auto id = creer_brouillon(conn(), 1);
    const auto f = ligne("SELECT * FROM facture WHERE id=?", {id});
    EXPECT_EQ(f["type_doc"].texte(), "facture");
    EXPECT_EQ(f["statut"].texte(), "brouillon");
    EXPECT_EQ(f["est_recurrente"].entier(), 0);
    // Number, sequence and total are NULL on a new draft, not zero or empty: the first two come
    // with the issue, and the total with the issue or with recalculer_totaux.
    EXPECT_TRUE(f["numero"].est_nul());
    EXPECT_TRUE(f["sequence"].est_nul());
    EXPECT_TRUE(f["total"].est_nul());
}

TEST_F(Factures, LignesLibresArrondiesAuCent) {
    const auto id = creer_brouillon(conn(), 1);
    struct Cas {
        const char* quantite;
        const char* prix;
        const char* type;
        const char* montant;
        const char* quantite_stockee;
    };
    // The first three products fall exactly on half a cent: 1.5 × 39.99 = 59.985, -0.5 × 0.25 =
    // -0.125 and 2.5 × 0.01 = 0.025. They must round away from zero, to 59.99, -0.13 and 0.03;
    // rounding to even would give 59.98, -0.12 and 0.02. A text line loses its quantity and amount
    // whatever was passed.
    const Cas cas[] = {
        {"1.5", "39.99", "service", "59.99", "1.5"}, {"-0.5", "0.25", "service", "-0.13", "-0.5"},
        {"2.5", "0.01", "bien", "0.03", "2.5"},     {"5", "10", "texte", "0", "0"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.montant);
        const auto l = ajouter_ligne(conn(), id, "Ligne", D(c.quantite), D(c.prix), "taxable", std::nullopt, c.type);
        const auto r = ligne("SELECT * FROM ligne_facture WHERE id=?", {l});
        EXPECT_EQ(r["montant"].decimal(), D(c.montant));
        EXPECT_EQ(r["quantite"].decimal(), D(c.quantite_stockee));
        EXPECT_EQ(r["type_fige"].texte(), c.type);
        // Without an article there is no code or unit to freeze, and the columns say so with NULL.
        EXPECT_TRUE(r["code_fige"].est_nul());
        EXPECT_TRUE(r["unite_figee"].est_nul());
    }
    // The text line was given a price of 10; that is dropped as well, not only its quantity and
    // amount.
    EXPECT_EQ(compter("SELECT prix_unitaire FROM ligne_facture WHERE type_fige='texte'"), 0);
    // Positions follow the highest one, gaps included.
    conn().executer("UPDATE ligne_facture SET position=7 WHERE position=4");
    const auto suivante = ajouter_ligne(conn(), id, "Après");
    EXPECT_EQ(compter("SELECT position FROM ligne_facture WHERE id=?", {suivante}), 8);
    // Joins the positions 1, 2, 3, 7 and 8 without a separator and reads them as the single number
    // 12378, which checks in one go that the gap was kept and not closed up.
    EXPECT_EQ(compter("SELECT group_concat(position, '') FROM ligne_facture WHERE facture_id=?", {id}), 12378);
}

TEST_F(Factures, LigneDuCatalogueFigeeSurLArticle) {
    const auto id = creer_brouillon(conn(), 1);
    // The price has three decimals on purpose: the line must keep 85.005 as its unit price and
    // round only the amount, to 85.01.
    const auto conseil = article("CONS", D("85.005"));
    const auto note = article("NOTE", std::nullopt, "taxable", "texte");
    struct Cas {
        const char* nom;
        std::optional<std::string> description;
        const char* prix;
        const char* nature_donnee;
        std::int64_t article;
        const char* description_stockee;
        const char* prix_stocke;
        const char* montant;
        const char* type;
    };
    // A zero price and a missing or empty description both mean "take the article's"; a value
    // given by the caller wins over the catalogue. The nature works the other way: whatever the
    // caller gives, the article's "taxable" is stored. For a text article even the price of 10 is
    // set to zero.
    const Cas cas[] = {
        {"tout du catalogue", std::nullopt, "0", "taxable", conseil, "Description CONS", "85.005", "85.01", "service"},
        {"prix 0.00 aussi", std::string(""), "0.00", "detaxee", conseil, "Description CONS", "85.005", "85.01",
         "service"},
        {"prix et texte donnés", std::string("Conseil spécial"), "12.50", "exoneree", conseil, "Conseil spécial",
         "12.50", "12.50", "service"},
        {"article de commentaire", std::string("Note"), "10", "taxable", note, "Note", "0", "0", "texte"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The type "bien" passed here belongs to neither article, so finding "service" or "texte"
        // on the line proves that the type was read from the catalogue.
        const auto l = ajouter_ligne(conn(), id, c.description, D("1"), D(c.prix), c.nature_donnee, c.article, "bien");
        const auto r = ligne("SELECT * FROM ligne_facture WHERE id=?", {l});
        EXPECT_EQ(r["description"].texte(), c.description_stockee);
        EXPECT_EQ(r["prix_unitaire"].decimal(), D(c.prix_stocke));
        EXPECT_EQ(r["montant"].decimal(), D(c.montant));
        EXPECT_EQ(r["type_fige"].texte(), c.type);
        EXPECT_EQ(r["nature"].texte(), "taxable");
        EXPECT_EQ(r["code_fige"].texte(), c.article == conseil ? "CONS" : "NOTE");
        EXPECT_EQ(r["article_id"].entier(), c.article);
    }
    EXPECT_EQ(message_de([&] { ajouter_ligne(conn(), id, "x", D("1"), D("1"), "taxable", 999); }),
              "Article inconnu");
    // Four lines for four cases: the refused article added none.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=?", {id}), 4);
}

// ------------------------------------------------------------ issue: numbers

TEST_F(Factures, NumerosSansTrouParTypeEtParAnnee) {
    entreprise_inscrite();
    struct Cas {
        const char* type;
        const char* date;
        const char* numero;
        std::int64_t sequence;
    };
    // The series depends on the document's type and on the year of its issue date, not on the
    // order of issue. After 2027-001 has been given, an invoice dated 2026-12-30 still continues
    // its own year with 2026-003, and the quotes and credit notes in between take nothing from the
    // invoices' count.
    const Cas cas[] = {
        {"facture", "2026-03-15", "2026-001", 1},     {"facture", "2026-04-02", "2026-002", 2},
        {"soumission", "2026-03-20", "S-2026-001", 1}, {"facture", "2027-01-05", "2027-001", 1},
        {"facture", "2026-12-30", "2026-003", 3},     {"note_credit", "2026-05-01", "NC-2026-001", 1},
        {"soumission", "2027-02-01", "S-2027-001", 1}, {"facture", "2027-01-06", "2027-002", 2},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.numero);
        const auto id = brouillon(c.type);
        const Emission e = finaliser(conn(), id, std::string(c.date));
        EXPECT_EQ(e.numero, c.numero);
        EXPECT_EQ(e.sequence, c.sequence);
        const auto f = ligne("SELECT numero, serie, date_emission, statut FROM facture WHERE id=?", {id});
        EXPECT_EQ(f["numero"].texte(), c.numero);
        // The series is the year taken from the issue date, not from the clock, which stays in
        // 2026 even for the documents dated 2027.
        EXPECT_EQ(f["serie"].texte(), std::string(c.date).substr(0, 4));
        EXPECT_EQ(f["date_emission"].texte(), c.date);
        EXPECT_EQ(f["statut"].texte(), "emise");
    }
}

TEST_F(Factures, BlocDeNumerotationDepartChiffresEtPrefixe) {
    entreprise_inscrite();
    // Without the year in the number there is one series per type across all years, stored with an
    // empty serie: the invoice of 2027 follows with 1001 instead of starting again. Only the
    // invoice prefix is configured, so the quote keeps its "S-", and its own count also begins at
    // 1000, padded to six digits.
    config::ecrire_numerotation(
        conn(), Json{{"prefixes", {{"facture", "L-"}}}, {"inclure_annee", false}, {"depart", 1000}, {"chiffres", 6}});
    EXPECT_EQ(finaliser(conn(), brouillon(), std::string("2026-03-15")).numero, "L-001000");
    EXPECT_EQ(finaliser(conn(), brouillon(), std::string("2027-01-02")).numero, "L-001001");
    EXPECT_EQ(finaliser(conn(), brouillon("soumission"), std::string("2027-01-02")).numero, "S-001000");
    EXPECT_EQ(ligne("SELECT serie FROM facture WHERE numero='L-001001'")["serie"].texte(), "");
}

TEST_F(Factures, DepartSeulementPourLePremierDocumentDuType) {
    entreprise_inscrite();
    // The starting number applies once per type, not once per year. Invoices start at 1000 in 2026
    // but at 001 in 2027, because that type already has documents; the first credit note starts at
    // 1000 even though it is dated 2027.
    config::ecrire_numerotation(conn(), Json{{"depart", 1000}});
    EXPECT_EQ(finaliser(conn(), brouillon(), std::string("2026-03-15")).numero, "2026-1000");
    EXPECT_EQ(finaliser(conn(), brouillon(), std::string("2026-03-16")).numero, "2026-1001");
    EXPECT_EQ(finaliser(conn(), brouillon(), std::string("2027-01-01")).numero, "2027-001");
    EXPECT_EQ(finaliser(conn(), brouillon("note_credit"), std::string("2027-01-01")).numero, "NC-2027-1000");
}

// A quote's number, once issued, names that quote for good: deleted, or
// converted with deletion, it is never given to another one, while the
// quotes stay deletable and each year starts its own series.
TEST_F(Factures, NumeroDeSoumissionSupprimeeJamaisRedonne) {
    entreprise_inscrite();
    // Issues a new quote on the given day and returns its id with its number, so the caller can
    // delete or convert that very quote afterwards.
    const auto emettre = [&](const char* date) {
        const auto id = brouillon("soumission");
        return std::pair{id, finaliser(conn(), id, std::string(date)).numero};
    };
    EXPECT_EQ(emettre("2026-03-01").second, "S-2026-001");
    auto [deuxieme, numero] = emettre("2026-03-02");
    EXPECT_EQ(numero, "S-2026-002");
    supprimer_document(conn(), deuxieme);
    auto [troisieme, numero3] = emettre("2026-03-03");
    EXPECT_EQ(numero3, "S-2026-003");
    // The last argument asks for the quote to be deleted once the invoice is made, which removes
    // S-2026-003 from the table.
    convertir_soumission(conn(), troisieme, true);
    auto [quatrieme, numero4] = emettre("2026-03-04");
    EXPECT_EQ(numero4, "S-2026-004");
    EXPECT_EQ(emettre("2027-01-04").second, "S-2027-001");
    // The year's newest quote deleted: the series still goes on after it.
    supprimer_document(conn(), quatrieme);
    // Of the quotes of 2026, only S-2026-001 is still in the table at this point, yet the next
    // number is 005. The count therefore cannot be derived from the highest sequence among the
    // remaining rows; it has to remember the numbers already given.
    EXPECT_EQ(emettre("2026-05-01").second, "S-2026-005");
    // A draft deleted was never numbered: it takes nothing.
    supprimer_document(conn(), brouillon("soumission"));
    EXPECT_EQ(emettre("2027-02-01").second, "S-2027-002");
}

TEST(FormatNumero, SequencePlusLargeQueLesChiffres) {
    // The configured digits are a minimum width: 1000 is written whole with a width of 3, while 7
    // becomes 007. An empty series drops its dash as well, giving "S-007", and a type without a
    // configured prefix is written without one.
    const Json cfg = {{"prefixes", {{"facture", ""}, {"soumission", "S-"}}}, {"chiffres", 3}};
    EXPECT_EQ(_format_numero(cfg, "facture", "2026", 1000), "2026-1000");
    EXPECT_EQ(_format_numero(cfg, "soumission", "", 7), "S-007");
    EXPECT_EQ(_format_numero(cfg, "note_credit", "2026", 12), "2026-012");
}

// ------------------------------------------------------------ issue: refusals

TEST_F(Factures, RefusDansLeurOrdreSansRienEcrire) {
    // Drafted before any issuer exists, then reused through the whole test: refused for want of an
    // issuer, refused for want of numbers, and finally issued.
    const auto brouillon_sans_emetteur = brouillon();
    const auto deja = document("facture", "payee", "2026-01-01", "10");
    conn().commit();
    EXPECT_EQ(message_de([&] { finaliser(conn(), 999); }), "Facture inconnue");
    // No issuer is configured yet, but the paid invoice is refused for its status: the checks go
    // from the document's existence to its status and only then to the issuer.
    EXPECT_EQ(message_de([&] { finaliser(conn(), deja); }), "Déjà finalisée");
    EXPECT_EQ(message_de([&] { finaliser(conn(), brouillon_sans_emetteur); }), "Émetteur non configuré");
    EXPECT_FALSE(conn().transaction_ouverte());

    // One missing number out of two is enough to refuse the issue; here TPS is entered and TVQ is
    // not.
    emetteur("inscrit", "123456789 RT0001", std::nullopt);
    taxes_quebec();
    conn().commit();
    const auto avoir = brouillon("note_credit");
    // A credit note needs the registration numbers just as an invoice does.
    for (const auto id : {brouillon_sans_emetteur, avoir}) {
        // Catches the specific type instead of using message_de, because callers can tell this
        // refusal apart from the others by it. Any other exception escapes and fails the test.
        try {
            finaliser(conn(), id);
            ADD_FAILURE() << "émise sans numéros";
        } catch (const NumerosTaxesManquants& e) {
            EXPECT_STREQ(e.what(), MESSAGE_NUMEROS);
        }
    }
    EXPECT_FALSE(conn().transaction_ouverte());
    // Both refused documents are still drafts without a number, and no tax row was kept.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE statut='brouillon' AND numero IS NULL"), 2);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe"), 0);

    // A quote needs no numbers and freezes them as they are.
    const auto soumission = brouillon("soumission");
    const Emission e = finaliser(conn(), soumission);
    // The quote is taxed in full, 100 + 5.00 + 9.98, although the TVQ number is missing; the
    // absent number is then frozen as NULL.
    EXPECT_EQ(e.total.texte(), "114.98");
    const auto f = ligne("SELECT no_tps_fige, no_tvq_fige FROM facture WHERE id=?", {soumission});
    EXPECT_EQ(f["no_tps_fige"].texte(), "123456789 RT0001");
    EXPECT_TRUE(f["no_tvq_fige"].est_nul());

    // Numbers entered, the same call succeeds.
    taxes::enregistrer_numeros_taxes(conn(), std::string("123456789 RT0001"), std::string("1234567890 TQ0001"));
    conn().commit();
    // Each series starts at 001, which shows that the earlier refusals used up no number.
    EXPECT_EQ(finaliser(conn(), brouillon_sans_emetteur).numero, "2026-001");
    EXPECT_EQ(finaliser(conn(), avoir).numero, "NC-2026-001");
    EXPECT_EQ(message_de([&] { finaliser(conn(), avoir); }), "Déjà finalisée");
}

// ------------------------------------------------------------ issue: amounts and frozen values

TEST_F(Factures, TotauxEtTaxesFiges) {
    entreprise_inscrite();
    const auto id = creer_brouillon(conn(), client_);
    // The subtotal takes in all the amounts, 100 + 50 + 20 = 170, but the taxes apply only to the
    // taxable 100: 5.00 + 9.98 = 14.98, for a total of 184.98. The text line counts for nothing.
    ajouter_ligne(conn(), id, "Taxable", D("1"), D("100.00"));
    ajouter_ligne(conn(), id, "Détaxée", D("1"), D("50.00"), "detaxee");
    ajouter_ligne(conn(), id, "Exonérée", D("1"), D("20.00"), "exoneree");
    ajouter_ligne(conn(), id, "Commentaire", D("1"), D("0"), "taxable", std::nullopt, "texte");
    conn().commit();

    const Emission e = finaliser(conn(), id, std::string("2026-05-01"));
    EXPECT_EQ(e.numero, "2026-001");
    EXPECT_EQ(e.sous_total, D("170.00"));
    // Comparing the text and not the value also fixes the number of decimals.
    EXPECT_EQ(e.total_taxes.texte(), "14.98");
    EXPECT_EQ(e.total.texte(), "184.98");
    EXPECT_FALSE(conn().transaction_ouverte());

    // Read by id, the tax rows come in the order of the taxes, TPS and then TVQ; the assertions
    // below rely on that order.
    const auto taxes = conn().executer("SELECT * FROM facture_taxe WHERE facture_id=? ORDER BY id", {id}).lignes;
    ASSERT_EQ(taxes.size(), 2u);
    EXPECT_EQ(taxes[0]["code_fige"].texte(), "TPS");
    EXPECT_EQ(taxes[0]["montant_base"].decimal(), D("100"));
    EXPECT_EQ(taxes[0]["montant"].decimal(), D("5"));
    EXPECT_EQ(taxes[1]["taux_fige"].decimal().texte(), "9.975");
    EXPECT_EQ(taxes[1]["base_figee"].texte(), "sous_total");
    EXPECT_EQ(taxes[1]["montant"].decimal(), D("9.98"));
    const auto f = ligne("SELECT * FROM facture WHERE id=?", {id});
    EXPECT_EQ(f["total"].decimal(), D("184.98"));
    // The moment of issue comes from the clock and is separate from the issue date passed by the
    // caller, here 2026-05-01.
    EXPECT_EQ(f["emis_le"].texte(), "2026-05-10 14:30:05");
}

TEST_F(Factures, TaxesAvecExemptionsALEmission) {
    entreprise_inscrite();
    const auto art = article("ART7", D("200.00"));
    // An exemption reduces the base of the tax it names and no other. TPS applies to 200 + 100 and
    // gives 15.00; TVQ applies to the free line of 100 alone and gives 9.98, so 24.98 together.
    // The zero-rated 50 enters the subtotal of 350 only.
    taxes::poser_exemptions(conn(), "article", art, {"TVQ"});
    const auto id = creer_brouillon(conn(), client_);
    ajouter_ligne(conn(), id, std::nullopt, D("1"), D("0"), "taxable", art);
    ajouter_ligne(conn(), id, "Libre", D("1"), D("100.00"));
    ajouter_ligne(conn(), id, "Détaxée", D("1"), D("50.00"), "detaxee");
    conn().commit();
    const Emission e = finaliser(conn(), id);
    EXPECT_EQ(e.sous_total, D("350.00"));
    EXPECT_EQ(e.total_taxes.texte(), "24.98");

    const auto exempt = client();
    taxes::poser_exemptions(conn(), "client", exempt, {"TPS"});
    const auto id2 = creer_brouillon(conn(), exempt);
    ajouter_ligne(conn(), id2, "Libre", D("1"), D("100.00"));
    conn().commit();
    EXPECT_EQ(finaliser(conn(), id2).total_taxes.texte(), "9.98");
    // A tax the client is exempt of gets no row at all, rather than a row at zero.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {id2}), 1);
}

TEST_F(Factures, ValeursFigeesQueRienNeChangeEnsuite) {
    entreprise_inscrite();
    const auto anglais = client(std::string("en"));
    const auto sans_langue = client(std::string(""));
    struct Cas {
        std::int64_t client;
        std::optional<std::string> langue_document;
        const char* langue;
    };
    std::vector<std::pair<std::int64_t, const char*>> emis;
    // The language is looked for on the document, then on the client, then in the issuer's
    // default. An empty string counts as no language, and so does a client that does not exist, id
    // 999, which also falls back to "fr".
    for (const Cas& c : {Cas{anglais, std::nullopt, "en"}, Cas{sans_langue, std::nullopt, "fr"},
                         Cas{anglais, std::string("fr"), "fr"}, Cas{999, std::nullopt, "fr"}}) {
        conn().executer("PRAGMA foreign_keys = OFF");
        const auto id = creer_brouillon(conn(), c.client);
        ajouter_ligne(conn(), id, "Travaux", D("1"), D("100.00"));
        conn().executer("UPDATE facture SET langue_figee=? WHERE id=?", {c.langue_document, id});
        conn().commit();
        conn().executer("PRAGMA foreign_keys = ON");
        finaliser(conn(), id);
        // The expected language is kept with the id because the checks run only after the issuer
        // has changed.
        emis.emplace_back(id, c.langue);
    }
    // A later change of the issuer leaves every issued document as it was.
    conn().executer("UPDATE emetteur SET regime='petit_fournisseur', no_tps=NULL, no_tvq='X', texte_pied='Autre', "
                    "langue_defaut='en'");
    conn().commit();
    for (const auto& [id, langue] : emis) {
        SCOPED_TRACE(id);
        const auto f = ligne("SELECT * FROM facture WHERE id=?", {id});
        EXPECT_EQ(f["langue_figee"].texte(), langue);
        EXPECT_EQ(f["regime_fige"].texte(), "inscrit");
        EXPECT_EQ(f["no_tps_fige"].texte(), "123456789 RT0001");
        EXPECT_EQ(f["no_tvq_fige"].texte(), "1234567890 TQ0001");
        EXPECT_EQ(f["texte_pied_fige"].texte(), "Merci!");
        EXPECT_EQ(f["total"].decimal(), D("114.98"));
    }
    // The document without a client row is taxed on its lines alone.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {emis.back().first}), 2);
    // This refusal comes from the database itself, since the statement goes straight to SQL
    // without passing through the engine's functions.
    EXPECT_THROW(conn().executer("UPDATE facture SET total=1 WHERE id=?", {emis.front().first}), ErreurBD);
}

TEST_F(Factures, PetitFournisseurEtBrouillonVide) {
    emetteur("petit_fournisseur", std::nullopt, std::nullopt);
    taxes_quebec();
    conn().commit();
    // An issuer with this regime charges no tax on taxable lines and needs no registration
    // numbers, so the total is simply 100.00 + 20.50.
    const Emission e = finaliser(conn(), brouillon("facture", {"100.00", "20.50"}));
    EXPECT_EQ(e.numero, "2026-001");
    EXPECT_EQ(e.total_taxes, D("0"));
    EXPECT_EQ(e.total, D("120.50"));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe"), 0);
    EXPECT_EQ(ligne("SELECT regime_fige FROM facture")["regime_fige"].texte(), "petit_fournisseur");

    // Two edge cases in one call: a document without lines can be issued and takes the next
    // number, and an empty date means today, not a date that is missing.
    const Emission vide = finaliser(conn(), brouillon("facture", {}), std::string(""));
    EXPECT_EQ(vide.numero, "2026-002");
    EXPECT_EQ(vide.total, D("0"));
    EXPECT_EQ(ligne("SELECT date_emission FROM facture WHERE numero='2026-002'")["date_emission"].texte(),
              "2026-05-10");
}

TEST_F(Factures, EchecSousLePointDeSauvegardeNeConsommeAucunNumero) {
    entreprise_inscrite();
    const auto premier = brouillon();
    // Refusing the TVQ row makes the issue fail partway, after the TPS row has been written, so
    // there is something to undo.
    conn().script(
        "CREATE TRIGGER refus BEFORE INSERT ON facture_taxe WHEN NEW.code_fige = 'TVQ' "
        "BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    // The caller's own pending write survives the failed issue.
    conn().executer("UPDATE client SET nom='Renommé' WHERE id=?", {client_});
    EXPECT_THROW(finaliser(conn(), premier), ErreurBD);
    // Only the issue's own writes are undone. The renaming of the client, made before the call, is
    // still pending in an open transaction, and the caller remains the one who commits it.
    EXPECT_TRUE(conn().transaction_ouverte());
    EXPECT_EQ(ligne("SELECT nom FROM client WHERE id=?", {client_})["nom"].texte(), "Renommé");
    conn().commit();
    // Read after the commit: anything the failed issue had left pending would have become
    // permanent by now.
    const auto f = ligne("SELECT statut, numero FROM facture WHERE id=?", {premier});
    EXPECT_EQ(f["statut"].texte(), "brouillon");
    EXPECT_TRUE(f["numero"].est_nul());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe"), 0);

    // Without a pending write, the failed issue leaves no transaction open.
    EXPECT_THROW(finaliser(conn(), premier), ErreurBD);
    EXPECT_FALSE(conn().transaction_ouverte());

    conn().script("DROP TRIGGER refus");
    // The first number is still free after two failed attempts.
    EXPECT_EQ(finaliser(conn(), brouillon()).numero, "2026-001");
}

TEST_F(Factures, RefusDuSchemaALEmissionRendLeBrouillonIntact) {
    entreprise_inscrite();
    // A closed fiscal year covering 2025. The issue dated within it is refused, and the refusal
    // must come out as ErreurValidation, the type that carries a message for the user.
    conn().executer("INSERT INTO exercice (date_debut, date_fin, ferme_le) "
                    "VALUES ('2025-01-01', '2025-12-31', '2026-01-15 10:00:00')");
    conn().commit();
    const auto id = brouillon();
    EXPECT_THROW(finaliser(conn(), id, std::string("2025-06-01")), ErreurValidation);
    EXPECT_FALSE(conn().transaction_ouverte());
    EXPECT_EQ(ligne("SELECT statut FROM facture WHERE id=?", {id})[0].texte(), "brouillon");
    // The same draft is accepted once its date falls outside the closed year, and gets the first
    // number.
    EXPECT_EQ(finaliser(conn(), id, std::string("2026-01-20")).numero, "2026-001");
}

TEST_F(Factures, EmissionsSimultaneesJamaisLeMemeNumero) {
    entreprise_inscrite();
    constexpr int PAR_POSTE = 12;
    // The drafts are made and committed before the threads start, so each thread finds its own
    // through its own connection and the fixture's connection is not shared between threads.
    std::vector<std::int64_t> a, b;
    for (int i = 0; i < PAR_POSTE; ++i) {
        a.push_back(brouillon());
        b.push_back(brouillon());
    }
    std::vector<std::string> erreurs;
    std::mutex verrou;
    auto poste = [&](const std::vector<std::int64_t>& ids) {
        // An exception leaving a thread's function would end the whole program, so each is turned
        // into text and reported by the main thread. The mutex is needed because both threads may
        // add to erreurs.
        try {
            // A second connection to the same file for each thread, as two workstations would
            // have; sharing one would not test the locking between connections.
            bd::Connexion c = bd::connexion(chemin("donnees.db"));
            for (const auto id : ids) finaliser(c, id, std::string("2026-05-10"));
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> garde(verrou);
            erreurs.push_back(e.what());
        }
    };
    std::thread premier(poste, a);
    std::thread second(poste, b);
    // Both joins have to come before the checks and before the end of the test, since the threads
    // use erreurs and verrou by reference.
    premier.join();
    second.join();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(erreurs.empty()) << erreurs.front();

    // 24 distinct values with 1 as the lowest and 24 as the highest can only be 1 to 24: neither a
    // duplicate nor a gap.
    std::set<std::int64_t> sequences;
    conn().pour_chaque("SELECT sequence FROM facture WHERE statut='emise'", {},
                       [&](const bd::Ligne& l) { sequences.insert(l[0].entier()); });
    EXPECT_EQ(sequences.size(), 2u * PAR_POSTE);
    EXPECT_EQ(*sequences.begin(), 1);
    EXPECT_EQ(*sequences.rbegin(), 2 * PAR_POSTE);
}

TEST_F(Factures, LogoFigeALEmission) {
    entreprise_inscrite();
    const auto sans_logo = brouillon();
    finaliser(conn(), sans_logo);
    // Freezing the logo is a step of its own, done after finaliser on a document already issued.
    // With no logo configured it leaves NULL.
    figer_logo(conn(), sans_logo);
    EXPECT_TRUE(ligne("SELECT logo_id_fige FROM facture WHERE id=?", {sans_logo})[0].est_nul());

    const auto logo = conn().executer("INSERT INTO logo_archive (mime) VALUES ('image/png')").dernier_id;
    // A second archived logo, so that the later change of configuration points to a row that
    // exists.
    conn().executer("INSERT INTO logo_archive (mime) VALUES ('image/png')");
    config::ecrire(conn(), "logo", Json{{"logo_id", logo}});
    const auto avec_logo = brouillon();
    finaliser(conn(), avec_logo);
    figer_logo(conn(), avec_logo);
    conn().commit();
    // The configuration now names the other logo; the issued invoice must still give the first
    // one.
    config::ecrire(conn(), "logo", Json{{"logo_id", logo + 1}});
    EXPECT_EQ(ligne("SELECT logo_id_fige FROM facture WHERE id=?", {avec_logo})[0].entier(), logo);
}

// ------------------------------------------------------------ payments and status

TEST_F(Factures, PaiementsPartielsExactsEtEnTrop) {
    entreprise_inscrite();
    const auto id = document("facture", "emise", "2026-04-01", "100.00", std::string("2026-05-01"));
    EXPECT_EQ(solde(conn(), id), D("100.00"));

    struct Cas {
        std::optional<Decimal> montant;
        const char* reste;
        const char* statut;
    };
    // The cases build on each other. 40 leaves 60; no amount means the whole remaining balance, so
    // 60 is paid and the invoice becomes paid; a further 10 is still accepted on a paid invoice
    // and takes the balance to -10.
    const Cas cas[] = {
        {D("40.00"), "60.00", "emise"},
        {std::nullopt, "0.00", "payee"},
        {D("10.00"), "-10.00", "payee"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.reste);
        const ResultatPaiement r = marquer_payee(conn(), id, std::nullopt, std::string("Interac"), c.montant);
        EXPECT_EQ(r.reste, D(c.reste));
        EXPECT_EQ(r.statut, c.statut);
        // Without a date, the payment is dated by the clock.
        EXPECT_EQ(r.date, "2026-05-10");
        EXPECT_EQ(ligne("SELECT statut FROM facture WHERE id=?", {id})[0].texte(), c.statut);
    }
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE facture_id=?", {id}), 3);
    // The second payment was requested without an amount; its row must hold the 60 actually taken,
    // not NULL.
    EXPECT_EQ(ligne("SELECT montant FROM paiement ORDER BY id LIMIT 1 OFFSET 1")[0].decimal(), D("60"));

    const auto trop = document("facture", "emise", "2026-04-01", "100.00");
    const ResultatPaiement r = marquer_payee(conn(), trop, std::string("2026-04-15"), std::nullopt, D("150.00"));
    // A single payment above the total is recorded in full, and the excess shows as a negative
    // balance.
    EXPECT_EQ(r.reste, D("-50.00"));
    EXPECT_EQ(r.statut, "payee");
    EXPECT_EQ(r.date, "2026-04-15");
}

TEST_F(Factures, SoldePayeEnEntierVautZeroExactement) {
    entreprise_inscrite();
    const auto id = document("facture", "emise", "2026-04-01", "30.30", std::string("2026-04-30"));
    // 10.10 + 20.20 must equal 30.30 exactly. The due date is already past on the fixed day, so
    // the smallest remainder would leave the invoice open and count it as late on the dashboard.
    marquer_payee(conn(), id, std::string("2026-04-10"), std::nullopt, D("10.10"));
    const ResultatPaiement r = marquer_payee(conn(), id, std::string("2026-04-20"), std::nullopt, D("20.20"));
    EXPECT_TRUE(r.reste.est_zero());
    EXPECT_EQ(r.statut, "payee");
    EXPECT_TRUE(solde(conn(), id).est_zero());
    EXPECT_EQ(statut_document(ligne("SELECT * FROM facture WHERE id=?", {id})).code, "payee");
    const TableauBord tb = tableau_bord(conn());
    EXPECT_TRUE(tb.a_recevoir.est_zero());
    EXPECT_EQ(tb.nb_retard, 0);
}

TEST_F(Factures, PaiementsRefuses) {
    entreprise_inscrite();
    const auto payee = document("facture", "payee", "2026-04-01", "100.00");
    // The document was written as paid but without any payment row. This call records its full
    // 100, so that the last case below starts from a balance of zero.
    marquer_payee(conn(), payee);
    const auto refus_document = "Seule une facture émise peut recevoir un paiement.";
    const auto refus_montant = "Montant de paiement invalide.";
    struct Cas {
        std::int64_t id;
        std::optional<Decimal> montant;
        const char* message;
    };
    // An unknown id gets the same refusal as a draft, a quote, a credit note or a cancelled
    // invoice. On an issued invoice, zero and negative amounts are refused. In the last case, no
    // amount means the balance, and a balance of zero is itself an invalid amount.
    const Cas cas[] = {
        {999, D("1"), refus_document},
        {brouillon(), D("1"), refus_document},
        {document("soumission", "emise", "2026-04-01", "10"), D("1"), refus_document},
        {document("note_credit", "emise", "2026-04-01", "10"), D("1"), refus_document},
        {document("facture", "annulee", "2026-04-01", "10"), D("1"), refus_document},
        {document("facture", "emise", "2026-04-01", "10"), D("0"), refus_montant},
        {document("facture", "emise", "2026-04-01", "10"), D("-5"), refus_montant},
        {payee, std::nullopt, refus_montant},
    };
    // Counted after the table of cases is built, so the payment made above is included.
    const auto paiements = compter("SELECT COUNT(*) FROM paiement");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(message_de([&] { marquer_payee(conn(), c.id, std::nullopt, std::nullopt, c.montant); }), c.message);
    }
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement"), paiements);
}

TEST_F(Factures, PaiementToutOuRien) {
    entreprise_inscrite();
    const auto id = document("facture", "emise", "2026-04-01", "100.00");
    conn().commit();
    // Paying in full writes a payment and then changes the status; the trigger blocks the second
    // write. The commit that follows would keep a payment left behind, so a count of zero proves
    // that it was undone.
    conn().script("CREATE TRIGGER refus BEFORE UPDATE OF statut ON facture BEGIN SELECT RAISE(ABORT, 'non'); END;");
    EXPECT_THROW(marquer_payee(conn(), id), ErreurBD);
    conn().commit();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement"), 0);
}

TEST_F(Factures, DateDuDernierPaiement) {
    entreprise_inscrite();
    const auto id = document("facture", "emise", "2026-01-01", "100.00");
    EXPECT_EQ(date_payee(conn(), id), std::nullopt);
    // The later date is entered first, which tells the latest payment date apart from the date of
    // the last payment entered.
    marquer_payee(conn(), id, std::string("2026-03-01"), std::nullopt, D("10"));
    marquer_payee(conn(), id, std::string("2026-02-15"), std::nullopt, D("10"));
    EXPECT_EQ(date_payee(conn(), id), "2026-03-01");
}

TEST_F(Factures, StatutsAutourDeLEcheance) {
    struct Cas {
        const char* statut;
        const char* type;
        std::optional<std::string> echeance;
        const char* code;
        const char* libelle;
    };
    // An invoice is late from the day after its due date: due on the 9th it is late on the 10th,
    // due on the 10th it is not. An empty or missing due date cannot make it late. Draft and
    // cancelled come before the type, so a quote shows them too; otherwise a quote reads as
    // issued, even with a past date or a paid status.
    const Cas cas[] = {
        {"emise", "facture", std::string("2026-05-09"), "en_retard", "🛑 En retard"},
        {"emise", "facture", std::string("2026-05-10"), "a_recevoir", "🟠 À recevoir"},
        {"emise", "facture", std::string(""), "a_recevoir", "🟠 À recevoir"},
        {"emise", "facture", std::nullopt, "a_recevoir", "🟠 À recevoir"},
        // A credit note owes nothing: never to receive, never late.
        {"emise", "note_credit", std::string("2026-05-01"), "note_credit", "↩️ Note de crédit émise"},
        {"emise", "note_credit", std::nullopt, "note_credit", "↩️ Note de crédit émise"},
        {"payee", "facture", std::string("2026-01-01"), "payee", "✅ Payée"},
        {"emise", "soumission", std::string("2026-01-01"), "soumission", "📄 Émise"},
        {"payee", "soumission", std::nullopt, "soumission", "📄 Émise"},
        {"brouillon", "soumission", std::string("2026-01-01"), "brouillon", "✏️ Brouillon"},
        {"annulee", "soumission", std::nullopt, "annulee", "⛔ Annulée"},
        {"annulee", "facture", std::string("2026-01-01"), "annulee", "⛔ Annulée"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.statut) + " " + c.type);
        // The row is made of bare values with no table behind it: statut_document looks only at
        // the named columns.
        const auto row = ligne("SELECT ? AS statut, ? AS type_doc, ? AS date_echeance", {c.statut, c.type, c.echeance});
        EXPECT_EQ(statut_document(row, std::string("2026-05-10")), (StatutDocument{c.code, c.libelle}));
        // Without a reference day, the clock's day is used, here the same 2026-05-10.
        EXPECT_EQ(statut_document(row), (StatutDocument{c.code, c.libelle}));
    }
    // A query that does not select date_echeance at all is treated like one where it is NULL.
    const auto sans_colonne = ligne("SELECT 'emise' AS statut, 'facture' AS type_doc");
    EXPECT_EQ(statut_document(sans_colonne, std::string("2026-05-10")).code, "a_recevoir");
    EXPECT_EQ(statut_document(ligne("SELECT 'emise' AS statut, 'facture' AS type_doc, '2026-05-09' AS date_echeance"),
                              std::string("2026-05-09"))
                  .code,
              "a_recevoir");
}

// ------------------------------------------------------------ re-totalling

TEST_F(Factures, RecalculDesBrouillonsEtSoumissions) {
    entreprise_inscrite();
    // One line of each kind, for a subtotal of 170 of which 100 is taxed. The text line is given a
    // price of 1 to show that it still adds nothing. Nothing is committed here.
    auto lignes_mixtes = [&](const char* type) {
        const auto id = creer_brouillon(conn(), client_, type);
        ajouter_ligne(conn(), id, "Taxable", D("1"), D("100.00"));
        ajouter_ligne(conn(), id, "Détaxée", D("1"), D("50.00"), "detaxee");
        ajouter_ligne(conn(), id, "Exonérée", D("1"), D("20.00"), "exoneree");
        ajouter_ligne(conn(), id, "Note", D("1"), D("1"), "taxable", std::nullopt, "texte");
        return id;
    };
    const auto id = lignes_mixtes("facture");
    Totaux t = recalculer_totaux(conn(), id);
    EXPECT_EQ(t.sous_total, D("170.00"));
    EXPECT_EQ(t.total_taxes.texte(), "14.98");
    EXPECT_EQ(t.total.texte(), "184.98");
    // A second calculation replaces the tax rows of the first: there are still two of them, not
    // four.
    t = recalculer_totaux(conn(), id);
    EXPECT_EQ(t.total.texte(), "184.98");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {id}), 2);
    EXPECT_EQ(ligne("SELECT total FROM facture WHERE id=?", {id})[0].decimal(), D("184.98"));

    // The client's exemptions apply as at the issue: per tax, else its flag.
    taxes::poser_exemptions(conn(), "client", client_, {"TPS"});
    EXPECT_EQ(recalculer_totaux(conn(), id).total_taxes.texte(), "9.98");
    // An empty list removes the exemption from TPS, so the next result depends only on the
    // client's general flag. That flag removes both taxes and their rows, leaving the bare 170.
    taxes::poser_exemptions(conn(), "client", client_, {});
    conn().executer("UPDATE client SET exonere=1 WHERE id=?", {client_});
    EXPECT_EQ(recalculer_totaux(conn(), id).total, D("170.00"));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {id}), 0);
    conn().executer("UPDATE client SET exonere=0 WHERE id=?", {client_});

    // An issued quote keeps the rates of its issue date.
    const auto soumission = lignes_mixtes("soumission");
    conn().commit();
    finaliser(conn(), soumission, std::string("2026-03-01"));
    // The new TPS rate starts between the quote's issue date and today. The quote dated March 1
    // keeps 5 %, giving 114.98 on its remaining line of 100, while a draft without a date takes 6
    // %: 6.00 + 9.98 = 15.98.
    taxes::saisir_taux(conn(), "TPS", D("6"), "sous_total", "2026-04-01");
    // An issued quote may still lose lines and be totalled again, unlike an issued invoice.
    conn().executer("DELETE FROM ligne_facture WHERE facture_id=? AND nature<>'taxable'", {soumission});
    t = recalculer_totaux(conn(), soumission);
    EXPECT_EQ(t.sous_total, D("100.00"));
    EXPECT_EQ(t.total.texte(), "114.98");
    // A draft without a date takes today's rates; without lines, no tax is
    // owed and none gets a row, as at the issue.
    const auto vide = creer_brouillon(conn(), client_, "note_credit");
    t = recalculer_totaux(conn(), vide);
    EXPECT_EQ(t.total, D("0"));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {vide}), 0);
    const auto aujourdhui = lignes_mixtes("facture");
    EXPECT_EQ(recalculer_totaux(conn(), aujourdhui).total_taxes.texte(), "15.98");
}

TEST_F(Factures, RecalculSansTaxesEtRefus) {
    emetteur("petit_fournisseur", std::nullopt, std::nullopt);
    taxes_quebec();
    const auto id = brouillon("facture", {"100.00", "70.00"});
    EXPECT_EQ(recalculer_totaux(conn(), id).total, D("170.00"));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe"), 0);

    conn().executer("DELETE FROM emetteur");
    // With no issuer, the calculation goes on without taxes, where finaliser refuses the document.
    EXPECT_EQ(recalculer_totaux(conn(), id).total_taxes, D("0"));

    EXPECT_EQ(message_de([&] { recalculer_totaux(conn(), 999); }), "Document inconnu");
    for (const auto& [type, statut] : {std::pair{"facture", "emise"}, {"facture", "payee"}, {"note_credit", "emise"}}) {
        const auto doc = document(type, statut, "2026-01-01", "10");
        EXPECT_EQ(message_de([&] { recalculer_totaux(conn(), doc); }), "Recalcul réservé aux brouillons et soumissions");
        // The refusal leaves the stored total as it was.
        EXPECT_EQ(ligne("SELECT total FROM facture WHERE id=?", {doc})[0].decimal(), D("10"));
    }
}

// ------------------------------------------------------------ duplication, conversion, deletion

TEST_F(Factures, CopieAuxPrixDeLaSource) {
    entreprise_inscrite();
    const auto art = article("CONS", D("80.00"));
    const auto source = creer_brouillon(conn(), client_);
    ajouter_ligne(conn(), source, std::nullopt, D("2"), D("0"), "taxable", art);
    ajouter_ligne(conn(), source, "Libre", D("1"), D("10.00"));
    ajouter_ligne(conn(), source, "Note", D("1"), D("0"), "taxable", std::nullopt, "texte");
    // Leaves a gap in the positions; the copy must keep 7 and not renumber its lines.
    conn().executer("UPDATE ligne_facture SET position=7 WHERE facture_id=? AND position=3", {source});
    // Of all these fields the copy takes only the note to the client. The purchase order belongs
    // to the original sale, and copying the recurrence would create a second template.
    conn().executer("UPDATE facture SET note_client='Merci de votre confiance', bon_commande='PO-1', "
                    "est_recurrente=1, frequence='mensuelle', prochaine_echeance='2026-06-01' WHERE id=?",
                    {source});
    conn().commit();
    finaliser(conn(), source);
    marquer_payee(conn(), source);
    // The catalogue changes after the sale. The copied line must still come to 2 × 80 = 160;
    // prices read again from the article would give 190.
    conn().executer("UPDATE article SET prix_unitaire=95 WHERE id=?", {art});

    const auto copie = dupliquer(conn(), source);
    const auto f = ligne("SELECT * FROM facture WHERE id=?", {copie});
    EXPECT_EQ(f["type_doc"].texte(), "facture");
    EXPECT_EQ(f["statut"].texte(), "brouillon");
    EXPECT_EQ(f["client_id"].entier(), client_);
    EXPECT_EQ(f["note_client"].texte(), "Merci de votre confiance");
    EXPECT_TRUE(f["numero"].est_nul());
    EXPECT_TRUE(f["bon_commande"].est_nul());
    EXPECT_EQ(f["est_recurrente"].entier(), 0);
    const auto lignes = conn().executer("SELECT * FROM ligne_facture WHERE facture_id=? ORDER BY position", {copie}).lignes;
    ASSERT_EQ(lignes.size(), 3u);
    EXPECT_EQ(lignes[0]["montant"].decimal(), D("160"));
    EXPECT_EQ(lignes[0]["code_fige"].texte(), "CONS");
    EXPECT_EQ(lignes[2]["position"].entier(), 7);
    // The source was issued and paid, so it has tax rows and a payment; neither follows the copy,
    // which is taxed at its own issue.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {copie}), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE facture_id=?", {copie}), 0);
    EXPECT_EQ(ligne("SELECT statut FROM facture WHERE id=?", {source})[0].texte(), "payee");

    // A copy keeps the type of its source unless another is given, as in the next check, where a
    // quote becomes an invoice.
    EXPECT_EQ(ligne("SELECT type_doc FROM facture WHERE id=?", {dupliquer(conn(), brouillon("note_credit"))})[0].texte(),
              "note_credit");
    EXPECT_EQ(ligne("SELECT type_doc FROM facture WHERE id=?",
                    {dupliquer(conn(), brouillon("soumission"), std::string("facture"))})[0]
                  .texte(),
              "facture");
    EXPECT_EQ(message_de([&] { dupliquer(conn(), 999); }), "Facture inconnue");
}

// A credit note is raised only against an issued or paid invoice: a linked
// draft with its lines; any other document is refused and nothing is written.
TEST_F(Factures, NoteDeCreditContreUneFactureEmise) {
    entreprise_inscrite();
    const auto emise = brouillon("facture", {"10.00", "20.00"});
    finaliser(conn(), emise);
    const auto payee = brouillon("facture", {"5.00"});
    finaliser(conn(), payee);
    moteur::factures::marquer_payee(conn(), payee, std::string("2026-01-02"), std::string("Interac"));
    conn().commit();
    // Written without a frozen subtotal (as an older base may hold one): its
    // credit note is not refused for lack of a figure to compare with.
    const auto sans_sous_total = document("facture", "payee", "2026-01-01", "5");
    for (const auto source : {emise, payee, sans_sous_total}) {
        const auto note = moteur::notes_credit::creer(conn(), source);
        const auto n = ligne("SELECT * FROM facture WHERE id=?", {note});
        EXPECT_EQ(n["type_doc"].texte(), "note_credit");
        EXPECT_EQ(n["statut"].texte(), "brouillon");
        EXPECT_EQ(n["facture_liee_id"].entier(), source);
        EXPECT_EQ(n["client_id"].entier(), client_);
        const char* lignes = "SELECT COUNT(*) FROM ligne_facture WHERE facture_id=?";
        // The document written directly has no lines, and neither has its credit note: the two
        // counts are equal at zero.
        EXPECT_EQ(compter(lignes, {note}), compter(lignes, {source}));
    }

    // Counted before the four refused sources are created, hence the "+ 4" at the end: those
    // documents and no credit note.
    const auto documents = compter("SELECT COUNT(*) FROM facture");
    const std::int64_t refusees[] = {brouillon("facture"), document("facture", "annulee", "2026-01-01", "5"),
                                     document("soumission", "emise", "2026-01-01", "5"),
                                     document("note_credit", "emise", "2026-01-01", "5")};
    for (const auto id : refusees)
        EXPECT_EQ(message_de([&] { moteur::notes_credit::creer(conn(), id); }),
                  "Une note de crédit se fait contre une facture émise.") << id;
    EXPECT_EQ(message_de([&] { moteur::notes_credit::creer(conn(), 999); }), "Facture inconnue");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), documents + 4);
}

// Issued, a credit note takes its amount off its invoice's balance: the rest
// is what a payment then takes in full; credited to nothing, the invoice is
// settled without a payment. The due date and condition its draft held are
// not frozen with it.
TEST_F(Factures, NoteDeCreditEmiseRegleSaFacture) {
    entreprise_inscrite();
    // Taxed on its subtotal of 200: TPS 10.00 and TVQ 19.95, for a total of 229.95.
    const auto facture = brouillon("facture", {"100.00", "100.00"});
    finaliser(conn(), facture);
    const auto partielle = moteur::notes_credit::creer(conn(), facture);
    // One line of 100 remains on the credit note, worth 100 + 5.00 + 9.98 = 114.98. The invoice
    // then has 229.95 - 114.98 = 114.97 left: the odd cent comes from rounding TVQ on 100 instead
    // of on 200.
    conn().executer("DELETE FROM ligne_facture WHERE facture_id=? AND position=2", {partielle});
    conn().executer("UPDATE facture SET date_echeance='2026-06-10', condition_paiement='Net 30' WHERE id=?",
                    {partielle});
    conn().commit();
    finaliser(conn(), partielle);
    // A partial credit leaves the invoice open.
    EXPECT_EQ(ligne("SELECT statut FROM facture WHERE id=?", {facture})[0].texte(), "emise");
    EXPECT_EQ(solde(conn(), facture), D("114.97"));
    Decimal credite;
    for (const auto& c : moteur::notes_credit::credits(conn(), facture)) credite += c.total;
    EXPECT_EQ(credite, D("114.98"));
    const auto note = ligne("SELECT date_echeance, condition_paiement FROM facture WHERE id=?", {partielle});
    EXPECT_TRUE(note[0].est_nul());
    EXPECT_TRUE(note[1].est_nul());

    const ResultatPaiement r = marquer_payee(conn(), facture);
    EXPECT_EQ(r.reste, D("0"));
    EXPECT_EQ(r.statut, "payee");
    EXPECT_EQ(ligne("SELECT montant FROM paiement WHERE facture_id=?", {facture})[0].decimal(), D("114.97"));

    // The whole of another invoice: settled, no payment written.
    const auto autre = brouillon("facture", {"50.00"});
    finaliser(conn(), autre);
    // The credit note is issued as it was created, with all the lines of the invoice, so the
    // amounts cancel out. The invoice becomes paid with no payment row, and so has no payment
    // date.
    finaliser(conn(), moteur::notes_credit::creer(conn(), autre));
    EXPECT_EQ(ligne("SELECT statut FROM facture WHERE id=?", {autre})[0].texte(), "payee");
    EXPECT_EQ(solde(conn(), autre), D("0"));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE facture_id=?", {autre}), 0);
    EXPECT_FALSE(date_payee(conn(), autre).has_value());
}

TEST_F(Factures, ConversionEtSuppression) {
    entreprise_inscrite();
    const auto gardee = brouillon("soumission", {"10.00", "20.00"});
    finaliser(conn(), gardee);
    const auto facture = convertir_soumission(conn(), gardee);
    EXPECT_EQ(ligne("SELECT type_doc FROM facture WHERE id=?", {facture})[0].texte(), "facture");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=?", {facture}), 2);
    // Without the deletion argument, the quote stays in place and keeps its status.
    EXPECT_EQ(ligne("SELECT statut FROM facture WHERE id=?", {gardee})[0].texte(), "emise");

    const auto supprimee = brouillon("soumission");
    finaliser(conn(), supprimee);
    convertir_soumission(conn(), supprimee, true);
    // The deleted quote must take its lines and its tax rows with it, not only its own row.
    for (const char* table : {"facture WHERE id=?", "ligne_facture WHERE facture_id=?", "facture_taxe WHERE facture_id=?"}) {
        EXPECT_EQ(compter(std::string("SELECT COUNT(*) FROM ") + table, {supprimee}), 0) << table;
    }

    const auto documents = compter("SELECT COUNT(*) FROM facture");
    for (const auto id : {brouillon("facture"), document("note_credit", "emise", "2026-01-01", "5"), std::int64_t(999)}) {
        EXPECT_EQ(message_de([&] { convertir_soumission(conn(), id); }), "Seule une soumission se convertit");
    }
    // The two added documents are the ones written for the loop; no refused conversion created a
    // third.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), documents + 2);

    // Deletion: drafts of any kind, quotes in any status, never an issued invoice.
    for (const auto id : {brouillon("facture"), brouillon("note_credit")}) supprimer_document(conn(), id);
    // Each refusal names only what exists: a credit note corrects an invoice.
    const char* refus = "Une facture émise ne se supprime pas — faites une note de crédit";
    const auto emise = brouillon();
    finaliser(conn(), emise);
    // The message depends on both type and status. Only an issued or paid invoice is pointed to a
    // credit note; a cancelled invoice and an issued credit note are said to stay on file.
    const std::pair<std::int64_t, const char*> refuses[] = {
        {emise, refus},
        {document("facture", "payee", "2026-01-01", "5"), refus},
        {document("facture", "annulee", "2026-01-01", "5"), "Une facture annulée ne se supprime pas : elle reste au dossier"},
        {document("note_credit", "emise", "2026-01-01", "5"),
         "Une note de crédit émise ne se supprime pas : elle reste au dossier"},
    };
    for (const auto& [id, phrase] : refuses) {
        EXPECT_EQ(message_de([&] { supprimer_document(conn(), id); }), phrase);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id=?", {id}), 1);
    }
    // The refused deletion did not remove the invoice's line before giving up.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=?", {emise}), 1);
    EXPECT_EQ(message_de([&] { supprimer_document(conn(), 999); }), "Document inconnu");
}

TEST_F(Factures, CopieConversionSuppressionRateesNeLaissentRien) {
    entreprise_inscrite();
    const auto soumission = brouillon("soumission", {"10.00", "20.00"});
    // The trigger below fires on a write to note_client, so the source needs a note for the copy
    // to reach that step.
    conn().executer("UPDATE facture SET note_client='Note' WHERE id=?", {soumission});
    conn().commit();
    const auto documents = compter("SELECT COUNT(*) FROM facture");
    const auto lignes = compter("SELECT COUNT(*) FROM ligne_facture");

    // The last step of each operation is refused.
    conn().script(
        "CREATE TRIGGER refus_note BEFORE UPDATE OF note_client ON facture BEGIN SELECT RAISE(ABORT, 'non'); END;");
    // By the time the note is refused, the new document and its lines have been written, so this
    // fails unless the whole copy is undone.
    EXPECT_THROW(dupliquer(conn(), soumission), ErreurBD);
    EXPECT_THROW(convertir_soumission(conn(), soumission), ErreurBD);
    // The second trigger stops the deletion of the document itself. For a conversion with deletion
    // this comes after the invoice has been created, and that invoice must disappear too.
    conn().script("DROP TRIGGER refus_note;"
                  "CREATE TRIGGER refus_suppression BEFORE DELETE ON facture BEGIN SELECT RAISE(ABORT, 'non'); END;");
    EXPECT_THROW(supprimer_document(conn(), soumission), ErreurBD);
    EXPECT_THROW(convertir_soumission(conn(), soumission, true), ErreurBD);
    // Commits whatever might be left over, so that the counts below would show it as permanent.
    conn().commit();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), documents);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture"), lignes);
}

// ------------------------------------------------------------ recurring templates

TEST(Recurrence, DatesSuivantes) {
    struct Cas {
        const char* date;
        const char* frequence;
        const char* suivante;
    };
    const Cas cas[] = {
        {"2026-01-31", "mensuelle", "2026-02-28"},     {"2028-01-31", "mensuelle", "2028-02-29"},
        {"2026-02-28", "mensuelle", "2026-03-28"},     {"2026-12-15", "mensuelle", "2027-01-15"},
        {"2026-11-30", "trimestrielle", "2027-02-28"}, {"2026-10-31", "trimestrielle", "2027-01-31"},
        {"2028-02-29", "annuelle", "2029-02-28"},      {"2027-02-28", "annuelle", "2028-02-28"},
        {"2026-12-25", "quinzaine", "2027-01-08"},     {"2028-02-20", "quinzaine", "2028-03-05"},
        {"2026-03-02", "hebdomadaire", "2026-03-09"},  {"2026-12-29", "hebdomadaire", "2027-01-05"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.date) + " " + c.frequence);
        EXPECT_EQ(_avancer(c.date, std::string(c.frequence)), c.suivante);
    }
    // An unknown frequency, a missing one and a malformed or impossible date are each refused,
    // rather than returning the date unchanged.
    EXPECT_THROW(_avancer("2026-01-31", std::string("bimensuelle")), ErreurValidation);
    EXPECT_THROW(_avancer("2026-01-31", std::nullopt), ErreurValidation);
    EXPECT_THROW(_avancer("2026-01", std::string("mensuelle")), ErreurValidation);
    // Only the full ISO form is a date: "2026-1-31" is refused, not read as January.
    EXPECT_THROW(_avancer("2026-1-31", std::string("mensuelle")), ErreurValidation);
    EXPECT_THROW(_avancer("2026-02-30", std::string("hebdomadaire")), ErreurValidation);
    EXPECT_THROW(_avancer("pas une date", std::string("hebdomadaire")), ErreurValidation);
}

class Recurrentes : public Factures {
protected:
    // A recurring template is an ordinary draft with the recurring flag, a frequency and a next
    // date. These are written directly in SQL, which lets a test store a frequency or a date that
    // the engine will refuse later.
    std::int64_t modele(const char* frequence, const char* prochaine) {
        const auto id = creer_brouillon(conn(), client_);
        ajouter_ligne(conn(), id, "Entretien mensuel", D("1"), D("100.00"));
        conn().executer("UPDATE facture SET est_recurrente=1, frequence=?, prochaine_echeance=?, "
                        "note_client='Merci' WHERE id=?",
                        {frequence, prochaine, id});
        conn().commit();
        return id;
    }
    std::string prochaine(std::int64_t id) {
        return ligne("SELECT prochaine_echeance FROM facture WHERE id=?", {id})[0].texte();
    }
};

TEST_F(Recurrentes, UneSeuleCopieQuelQueSoitLeRetard) {
    entreprise_inscrite();
    struct Cas {
        const char* frequence;
        const char* echeance;
        QDate aujourdhui;
        const char* suivante;
    };
    // The next date moves by whole periods, at least once, until it is after today. From January
    // 31 it goes through February 28 and March 28 to April 28. A date equal to today is not
    // enough: from January 15, seen on April 15, it goes on to May 15. Run ahead of time, on
    // January 10, it still moves once, to February 15.
    const Cas cas[] = {
        {"mensuelle", "2026-01-31", QDate(2026, 4, 10), "2026-04-28"},
        {"mensuelle", "2026-01-15", QDate(2026, 4, 20), "2026-05-15"},
        {"mensuelle", "2026-01-15", QDate(2026, 4, 15), "2026-05-15"},
        {"mensuelle", "2026-01-15", QDate(2026, 1, 10), "2026-02-15"},
        {"hebdomadaire", "2026-05-10", QDate(2026, 5, 10), "2026-05-17"},
        {"trimestrielle", "2025-11-30", QDate(2026, 5, 10), "2026-05-28"},
        {"quinzaine", "2026-04-01", QDate(2026, 5, 10), "2026-05-13"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.frequence) + " " + c.echeance);
        // Each case has its own today, so the clock has to be moved before the template is run.
        horloge::fixer(QDateTime(c.aujourdhui, QTime(9, 0)));
        const auto id = modele(c.frequence, c.echeance);
        const auto avant = compter("SELECT COUNT(*) FROM facture");
        const auto copie = executer_recurrente(conn(), id);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), avant + 1);
        EXPECT_EQ(prochaine(id), c.suivante);
        const auto f = ligne("SELECT * FROM facture WHERE id=?", {copie});
        // The copy points back to its template but is not recurring itself, while the template
        // stays a draft.
        EXPECT_EQ(f["facture_liee_id"].entier(), id);
        EXPECT_EQ(f["est_recurrente"].entier(), 0);
        EXPECT_EQ(f["statut"].texte(), "brouillon");
        EXPECT_EQ(f["note_client"].texte(), "Merci");
        EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=?", {copie}), 1);
        EXPECT_EQ(ligne("SELECT statut FROM facture WHERE id=?", {id})[0].texte(), "brouillon");
    }
}

TEST_F(Recurrentes, SauterUnePeriode) {
    entreprise_inscrite();
    const auto id = modele("mensuelle", "2026-01-15");
    const auto documents = compter("SELECT COUNT(*) FROM facture");
    // Skipping moves by exactly one period and does not catch up with today: on May 10, the next
    // date is still in March after two skips.
    EXPECT_EQ(sauter_recurrente(conn(), id), "2026-02-15");
    EXPECT_EQ(sauter_recurrente(conn(), id), "2026-03-15");
    EXPECT_EQ(prochaine(id), "2026-03-15");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), documents);
}

TEST_F(Recurrentes, DocumentNonRecurrentOuModeleInvalide) {
    entreprise_inscrite();
    const auto ordinaire = brouillon();
    for (const auto id : {ordinaire, std::int64_t(999)}) {
        EXPECT_EQ(message_de([&] { executer_recurrente(conn(), id); }), "Facture non récurrente");
        EXPECT_EQ(message_de([&] { executer_recurrente_emettre(conn(), id); }), "Facture non récurrente");
        EXPECT_EQ(message_de([&] { sauter_recurrente(conn(), id); }), "Facture non récurrente");
    }
    const auto documents = compter("SELECT COUNT(*) FROM facture");
    // The frequency or date is found to be invalid only when the template is run. The two
    // documents counted afterwards are the templates themselves, so no copy was left behind.
    EXPECT_THROW(executer_recurrente(conn(), modele("bimensuelle", "2026-01-15")), ErreurValidation);
    EXPECT_THROW(executer_recurrente(conn(), modele("mensuelle", "")), ErreurValidation);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), documents + 2);
}

TEST_F(Recurrentes, CreerEtEmettre) {
    entreprise_inscrite();
    const auto logo = conn().executer("INSERT INTO logo_archive (mime) VALUES ('image/png')").dernier_id;
    config::ecrire(conn(), "logo", Json{{"logo_id", logo}});
    const auto id = modele("mensuelle", "2026-05-01");
    // Does the whole chain in one call: copies the template, issues the copy dated today, freezes
    // the logo and moves the template on from May 1 to June 1.
    const Emission e = executer_recurrente_emettre(conn(), id);
    EXPECT_EQ(e.numero, "2026-001");
    EXPECT_EQ(e.total.texte(), "114.98");
    conn().commit();
    const auto f = ligne("SELECT * FROM facture WHERE numero='2026-001'");
    EXPECT_EQ(f["statut"].texte(), "emise");
    EXPECT_EQ(f["facture_liee_id"].entier(), id);
    EXPECT_EQ(f["logo_id_fige"].entier(), logo);
    EXPECT_EQ(f["date_emission"].texte(), "2026-05-10");
    EXPECT_EQ(prochaine(id), "2026-06-01");
}

TEST_F(Recurrentes, EmissionRefuseeNeLaisseRienDerriere) {
    // Registered but without numbers, so the copy can be made and its issue is what gets refused.
    emetteur("inscrit", std::nullopt, std::nullopt);
    taxes_quebec();
    client_ = client();
    conn().commit();
    const auto id = modele("mensuelle", "2026-05-01");
    const auto documents = compter("SELECT COUNT(*) FROM facture");
    EXPECT_THROW(executer_recurrente_emettre(conn(), id), NumerosTaxesManquants);
    EXPECT_FALSE(conn().transaction_ouverte());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), documents);
    // The next date must stay put, or the period would be lost without an invoice.
    EXPECT_EQ(prochaine(id), "2026-05-01");

    // Pending writes of the caller stay pending.
    conn().executer("UPDATE client SET nom='Renommé' WHERE id=?", {client_});
    EXPECT_THROW(executer_recurrente_emettre(conn(), id), NumerosTaxesManquants);
    // The failed call undoes only its own work: the renaming made before it is still pending, and
    // the caller's commit keeps it.
    EXPECT_TRUE(conn().transaction_ouverte());
    conn().commit();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), documents);
    EXPECT_EQ(prochaine(id), "2026-05-01");
    EXPECT_EQ(ligne("SELECT nom FROM client WHERE id=?", {client_})[0].texte(), "Renommé");

    taxes::enregistrer_numeros_taxes(conn(), std::string("1"), std::string("2"));
    // The period is still due and no number was used, so the same call now gives the first one.
    EXPECT_EQ(executer_recurrente_emettre(conn(), id).numero, "2026-001");
}

// ------------------------------------------------------------ dashboard and reminder

TEST_F(Factures, TableauDeBordVide) {
    // Works on a base with neither issuer nor documents: the sums are zero, not NULL, and the year
    // is the clock's.
    const TableauBord tb = tableau_bord(conn());
    EXPECT_EQ(tb.annee, "2026");
    for (const Decimal& d : {tb.facture_annee, tb.a_recevoir, tb.en_retard, tb.depenses_annee}) EXPECT_TRUE(d.est_zero());
    EXPECT_EQ(tb.nb_retard, 0);
}

TEST_F(Factures, TableauDeBordChiffres) {
    entreprise_inscrite();
    document("facture", "emise", "2026-02-01", "1000.00");
    const auto payee = document("facture", "payee", "2026-03-01", "500.00");
    // Payments and expenses are inserted as integers in some rows and as text in others; the
    // totals must accept both.
    conn().executer("INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2026-03-05', 500)", {payee});
    // Linked to no invoice, so it lowers the year's invoiced figure but not the amount to receive.
    document("note_credit", "emise", "2026-04-01", "200.00");
    document("facture", "emise", "2025-12-20", "80.00");
    document("soumission", "emise", "2026-04-01", "999.00");
    document("facture", "brouillon", "2026-04-01", "999.00");
    document("facture", "annulee", "2026-04-01", "999.00", std::string("2026-01-01"));
    const auto partielle = document("facture", "emise", "2026-04-10", "1000.00", std::string("2026-05-09"));
    conn().executer("INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2026-04-20', '400.00')",
                    {partielle});
    document("facture", "emise", "2026-04-11", "300.00", std::string("2026-05-10"));
    document("facture", "emise", "2026-04-12", "0", std::string("2026-05-01"));
    conn().executer("INSERT INTO depense (date_depense, montant_total) VALUES ('2026-01-03', '113.00'), "
                    "('2025-12-31', 50), ('2026-05-10', '0.10')");

    TableauBord tb = tableau_bord(conn(), std::string("2026-05-10"));
    EXPECT_EQ(tb.annee, "2026");
    EXPECT_EQ(tb.facture_annee, D("2600.00"));  // 1000 + 500 - 200 + 1000 + 300 + 0
    EXPECT_EQ(tb.a_recevoir, D("1980.00"));     // 1000 + 80 + 600 + 300 + 0
    // Only the invoice due on May 9 counts, for the 600 left after its payment of 400. The one due
    // on the reference day itself is not late yet.
    EXPECT_EQ(tb.en_retard, D("600.00"));
    EXPECT_EQ(tb.nb_retard, 1) << "the invoice of 0 $ owes nothing: never late";
    EXPECT_EQ(tb.depenses_annee, D("113.10"));

    // The reference day chooses the year, and the whole of that year counts: the invoice of
    // December 20 and the expense of December 31 are included although they come after July 1. No
    // due date is past on that day, so nothing is late.
    tb = tableau_bord(conn(), std::string("2025-07-01"));
    EXPECT_EQ(tb.annee, "2025");
    EXPECT_EQ(tb.facture_annee, D("80"));
    EXPECT_EQ(tb.en_retard, D("0"));
    EXPECT_EQ(tb.depenses_annee, D("50"));
}

// An issued credit note takes its amount off the invoice it credits in the
// open and overdue figures, with amounts to the cent and beyond; a draft one
// takes nothing.
TEST_F(Factures, TableauDeBordCompteLesNotesDeCredit) {
    entreprise_inscrite();
    // The credit note is written first as an unlinked draft, then given its invoice and its final
    // status in one statement.
    const auto credit = [&](std::int64_t facture, const char* statut, const char* total) {
        const auto id = document("note_credit", "brouillon", "2026-04-01", total);
        conn().executer("UPDATE facture SET facture_liee_id=?, statut=? WHERE id=?", {facture, statut, id});
    };
    const auto retard = document("facture", "emise", "2026-02-01", "1000.00", std::string("2026-05-01"));
    credit(retard, "emise", "250.00");
    credit(retard, "brouillon", "100.00");
    document("facture", "emise", "2026-02-02", "300.00");
    TableauBord tb = tableau_bord(conn(), std::string("2026-05-10"));
    // 1000 - 250 = 750 for the first invoice, plus the 300 of the second. The draft credit of 100
    // changes nothing.
    EXPECT_EQ(tb.a_recevoir, D("1050.00"));
    EXPECT_EQ(tb.en_retard, D("750.00"));
    EXPECT_EQ(tb.nb_retard, 1);

    const auto fine = document("facture", "emise", "2026-02-03", "0.105", std::string("2026-05-01"));
    credit(fine, "emise", "0.001");
    tb = tableau_bord(conn(), std::string("2026-05-10"));
    // 0.105 - 0.001 adds 0.104 to both figures: the dashboard does not round the balances to the
    // cent.
    EXPECT_EQ(tb.a_recevoir, D("1050.104"));
    EXPECT_EQ(tb.en_retard, D("750.104"));
    EXPECT_EQ(tb.nb_retard, 2);
}

// Sums of many amounts that binary floating point cannot hold, then amounts
// beyond the cent: both stay exact.
TEST_F(Factures, TableauDeBordSommesExactes) {
    entreprise_inscrite();
    for (int i = 0; i < 30; ++i) {
        // Fifteen invoices of 0.20 and fifteen of 0.10 make exactly 4.50; the thirty expenses of
        // 0.10 make 3.00.
        document("facture", "emise", "2026-02-01", i % 2 ? "0.10" : "0.20", std::string("2026-03-01"));
        conn().executer("INSERT INTO depense (date_depense, montant_total) VALUES ('2026-01-03', '0.10')");
    }
    TableauBord tb = tableau_bord(conn(), std::string("2026-05-10"));
    EXPECT_EQ(tb.facture_annee, D("4.50"));
    EXPECT_EQ(tb.a_recevoir, D("4.50"));
    EXPECT_EQ(tb.en_retard, D("4.50"));
    EXPECT_EQ(tb.nb_retard, 30);
    EXPECT_EQ(tb.depenses_annee, D("3.00"));

    const auto fine = document("facture", "emise", "2026-04-01", "0.105", std::string("2026-05-01"));
    conn().executer("INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2026-04-05', '0.0333')",
                    {fine});
    document("note_credit", "emise", "2026-04-02", "0.001");
    conn().executer("INSERT INTO depense (date_depense, montant_total) VALUES ('2026-04-03', '0.005')");
    tb = tableau_bord(conn(), std::string("2026-05-10"));
    // 4.50 + 0.105 - 0.001 for the year. The amount to receive is 4.50 + 0.105 - 0.0333 = 4.5717,
    // where the payment counts but the credit note, linked to no invoice, does not.
    EXPECT_EQ(tb.facture_annee, D("4.604"));
    EXPECT_EQ(tb.a_recevoir, D("4.5717"));
    EXPECT_EQ(tb.en_retard, D("4.5717"));
    EXPECT_EQ(tb.nb_retard, 31);
    EXPECT_EQ(tb.depenses_annee, D("3.005"));
}

TEST(Relance, SujetEtCorpsExacts) {
    const Relance r = corps_relance("2026-014", "600.00 $", std::string("2026-03-15"), "Atelier Tremblay");
    EXPECT_EQ(r.sujet, "Rappel amical — facture 2026-014");
    EXPECT_EQ(r.corps,
              "Bonjour,\n\nPetit rappel amical concernant la facture 2026-014, échue le 2026-03-15, dont le solde est "
              "de 600.00 $.\n\nSi le paiement a déjà été fait, merci — vous pouvez ignorer ce message. Sinon, "
              "n'hésitez pas à nous écrire pour toute question.\n\nMerci beaucoup,\nAtelier Tremblay");
    // Without a due date, or with an empty one, the words about the due date disappear together
    // with their comma, and the sentence still reads correctly.
    for (const auto& echeance : {std::optional<std::string>(), std::optional<std::string>("")}) {
        EXPECT_NE(corps_relance("7", "1.00 $", echeance, "").corps.find("la facture 7, dont le solde est de 1.00 $."),
                  std::string::npos);
    }
}

// ------------------------------------------------------------ quarter-based threshold

TEST(Trimestre, PremierJour) {
    // Covers a day inside a quarter, the first day of one, which is its own start, and the last
    // day of the year.
    EXPECT_EQ(_debut_trimestre(QDate(2026, 2, 10)), QDate(2026, 1, 1));
    EXPECT_EQ(_debut_trimestre(QDate(2026, 8, 15)), QDate(2026, 7, 1));
    EXPECT_EQ(_debut_trimestre(QDate(2026, 10, 1)), QDate(2026, 10, 1));
    EXPECT_EQ(_debut_trimestre(QDate(2026, 12, 31)), QDate(2026, 10, 1));
}

TEST_F(Factures, CumulDesQuatreTrimestresEtAlerte) {
    entreprise_inscrite();
    // Sets status and date directly instead of issuing, so invoices can be placed in past quarters
    // without going through numbering or taxes.
    auto facture_emise = [&](const char* date, std::vector<std::pair<const char*, const char*>> lignes,
                             const char* type = "facture", const char* statut = "emise") {
        const auto id = creer_brouillon(conn(), client_, type);
        for (const auto& [nature, montant] : lignes) ajouter_ligne(conn(), id, "x", D("1"), D(montant), nature);
        conn().executer("UPDATE facture SET statut=?, date_emission=? WHERE id=?", {statut, date, id});
    };
    // The last day of a quarter, followed below by the first day of the next: the pair shows
    // exactly where the window opens.
    facture_emise("2025-03-31", {{"taxable", "5000"}});
    facture_emise("2025-04-01", {{"taxable", "10000.05"}, {"detaxee", "2000"}, {"exoneree", "7000"}});
    facture_emise("2026-02-10", {{"taxable", "0.10"}}, "facture", "payee");
    facture_emise("2026-02-11", {{"taxable", "9000"}});
    facture_emise("2026-01-05", {{"taxable", "9000"}}, "soumission");
    facture_emise("2026-01-05", {{"taxable", "9000"}}, "facture", "brouillon");
    // A credit of a taxable line takes it off; of an exempt one, nothing.
    facture_emise("2026-03-01", {{"taxable", "1000"}, {"exoneree", "500"}}, "note_credit");

    struct Cas {
        QDate reference;
        const char* cumul;
    };
    // The window is the quarter of the reference day, up to that day, and the three quarters
    // before it. On 2026-02-10 it opens on 2025-04-01: 10000.05 + 2000 + 0.10 = 12000.15, with
    // zero-rated sales included and exempt ones left out. On March 31 it adds 9000 and takes off
    // the credited 1000. On April 1 it opens on 2025-07-01, so only 0.10 + 9000 - 1000 remains.
    for (const Cas& c : {Cas{QDate(2026, 2, 10), "12000.15"}, Cas{QDate(2026, 3, 31), "20000.15"},
                         Cas{QDate(2026, 4, 1), "8000.10"}, Cas{QDate(2025, 3, 31), "5000"}}) {
        SCOPED_TRACE(c.reference.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(cumul_fournitures_taxables(conn(), c.reference), D(c.cumul));
    }
    horloge::fixer(QDateTime(QDate(2026, 3, 31), QTime(9, 0)));
    EXPECT_EQ(cumul_fournitures_taxables(conn()), D("20000.15"));

    const AlerteSeuil a = alerte_seuil(conn(), QDate(2026, 2, 10));
    EXPECT_EQ(a.seuil, D("30000"));
    // The law's amount, as the settings hold it until the user changes it.
    EXPECT_EQ(a.seuil, taxes::seuil_petit_fournisseur(conn()).montant);
    // A new amount with an effective date in 2027 must not change the threshold for a reference
    // day in 2026.
    config::ecrire(conn(), "seuil_petit_fournisseur", Json{{"montant", "45000"}, {"en_date_du", "2027-01-01"}});
    EXPECT_EQ(alerte_seuil(conn(), QDate(2026, 2, 10)).seuil, D("30000"));
    // 12000.15 out of 30000 is 40.0005 %, shown with one decimal.
    EXPECT_EQ(a.pct.texte(), "40.0");
    EXPECT_EQ(a.niveau, "ok");
    const AlerteSeuil vide = alerte_seuil(conn(), QDate(2020, 1, 1));
    EXPECT_EQ(vide.pct.texte(), "0.0");
    EXPECT_EQ(vide.niveau, "ok");
}

TEST_F(Factures, AlerteSeuilNiveauxEtPourcentage) {
    entreprise_inscrite();
    struct Cas {
        const char* cumul;
        const char* pct;
        const char* niveau;
    };
    // The percentage is rounded to one decimal with ties to even: 24015 is 80.05 % and shows 80.0,
    // 12345 is 41.15 % and shows 41.2. The level is decided on the unrounded amount: 23999.99
    // shows 80.0 but is still "ok", and 29999.99 shows 100.0 without having passed the threshold,
    // which is reached at exactly 30000.
    const Cas cas[] = {
        {"24015", "80.0", "approche_80"}, {"12345", "41.2", "ok"},           {"24000", "80.0", "approche_80"},
        {"23999.99", "80.0", "ok"},       {"30000", "100.0", "seuil_depasse"}, {"29999.99", "100.0", "approche_80"},
    };
    // One invoice per case, each alone in its own four quarters.
    int annee = 2000;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cumul);
        // Seen on May 10, the four quarters go back to July 1 of the year before, so invoices two
        // years apart cannot fall in the same window.
        annee += 2;
        const auto id = creer_brouillon(conn(), client_);
        ajouter_ligne(conn(), id, "x", D("1"), D(c.cumul));
        conn().executer("UPDATE facture SET statut='emise', date_emission=? WHERE id=?",
                        {std::to_string(annee) + "-05-01", id});
        const AlerteSeuil a = alerte_seuil(conn(), QDate(annee, 5, 10));
        EXPECT_EQ(a.cumul, D(c.cumul));
        EXPECT_EQ(a.pct.texte(), c.pct);
        EXPECT_EQ(a.niveau, c.niveau);
    }
}
