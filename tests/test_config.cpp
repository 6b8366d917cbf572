/*
 * Checks how settings are stored as JSON in the config table and how the numbering block among
 * them is merged, validated, locked, previewed and summarised. The tests write through the config
 * functions, or by plain SQL when they need a value that those functions would refuse or could not
 * produce, then read back through the same module. Two readings of the numbering block are kept
 * apart: lire_numerotation fills gaps from the defaults, while format_numerotation takes a
 * non-empty block as it is stored. Each test opens its own base, so no setting passes from one to
 * another.
 */
#include "support/environnement.h"

#include "moteur/documents/factures.h"
#include "moteur/stockage/config.h"

using namespace moteur;

class Reglages : public test::EnvironnementTest {};

TEST_F(Reglages, LectureAvecDefautEtValeursNues) {
    auto c = nouvelle_base();
    // The default comes back only when the key has no row; without a default, a missing key reads
    // as null.
    EXPECT_EQ(config::lire(c, "absente", "12-31"), Json("12-31"));
    EXPECT_TRUE(config::lire(c, "absente").is_null());
    // One key takes a boolean, a string, a number, a null and a mixed list in turn, so each write
    // must replace both the value and the type before it.
    for (const Json& v : {Json(true), Json("12-31"), Json(30), Json(nullptr), Json::array({1, "deux"})}) {
        config::ecrire(c, "cle", v);
        EXPECT_EQ(config::lire(c, "cle", "défaut"), v) << v.dump();
    }
    // A stored null is no value, not the default.
    config::ecrire(c, "nul", nullptr);
    EXPECT_TRUE(config::lire(c, "nul", 5).is_null());
    // The five writes to this key leave one row: a write replaces, it does not add.
    EXPECT_EQ(c.valeur("SELECT count(*) FROM config WHERE cle = 'cle'").entier(), 1);
}

TEST_F(Reglages, ObjetsOrdonnesEtTexteFrancais) {
    auto c = nouvelle_base();
    Json v = Json::object();
    // The keys are deliberately out of alphabetical order: a JSON type that sorts its keys would
    // give back a, m, z and fail below.
    v["z"] = 1;
    v["a"] = "Électricité";
    v["m"] = Json{{"montant", "26000"}};
    config::ecrire(c, "bloc", v);
    const Json relu = config::lire(c, "bloc");
    std::vector<std::string> cles;
    for (auto it = relu.begin(); it != relu.end(); ++it) cles.push_back(it.key());
    EXPECT_EQ(cles, (std::vector<std::string>{"z", "a", "m"}));
    const std::string brut = c.valeur("SELECT valeur FROM config WHERE cle = 'bloc'").texte();
    EXPECT_NE(brut.find("Électricité"), std::string::npos) << brut;
    EXPECT_EQ(relu["m"]["montant"], "26000");
}

TEST_F(Reglages, EcritureSansCommitAnnulable) {
    auto c = nouvelle_base();
    config::ecrire(c, "mode_allege", false);
    c.commit();
    // ecrire leaves the commit to its caller, so the rollback brings back the committed false.
    config::ecrire(c, "mode_allege", true);
    c.rollback();
    EXPECT_EQ(config::lire(c, "mode_allege"), Json(false));
    // Plain SQL, because ecrire serialises a JSON value and could not store broken text.
    c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('casse', '{pas du json')");
    try {
        // A default is passed, yet damaged text must raise an error: the default stands for a
        // missing row, not for an unreadable one.
        config::lire(c, "casse", 1);
        FAIL() << "JSON cassé accepté";
    } catch (const ErreurValidation&) {
        FAIL() << "un réglage abîmé n'est pas un refus de saisie";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Le réglage « casse » est illisible : sa valeur enregistrée n'est pas du JSON valide.");
    }
}

class Numerotation : public test::EnvironnementTest {
protected:
    // Inserts a bare row with the wanted type and status, without going through the issuing code,
    // so the lock is tested on those two columns alone.
    static void emettre(bd::Connexion& c, const char* type_doc, const char* statut) {
        c.executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (1, ?, ?)", {type_doc, statut});
    }
};

TEST_F(Numerotation, LectureFusionneeAvecLesDefauts) {
    auto c = nouvelle_base();
    Json bloc = config::lire_numerotation(c);
    EXPECT_EQ(bloc, config::NUMEROTATION_DEFAUT);
    bloc["prefixes"]["facture"] = "Z";  // the caller's copy, not the defaults
    EXPECT_EQ(config::NUMEROTATION_DEFAUT["prefixes"]["facture"], "");

    // A partial block: prefixes are merged key by key, so F- style gaps such as the quote prefix
    // come from the defaults, and a key the defaults do not know is kept.
    config::ecrire(c, "numerotation", Json{{"prefixes", Json{{"facture", "F"}}}, {"chiffres", 5}, {"autre", 1}});
    bloc = config::lire_numerotation(c);
    EXPECT_EQ(bloc["prefixes"], (Json{{"facture", "F"}, {"soumission", "S-"}, {"note_credit", "NC-"}}));
    EXPECT_EQ(bloc["inclure_annee"], true);
    EXPECT_EQ(bloc["depart"], 1);
    EXPECT_EQ(bloc["chiffres"], 5);
    EXPECT_EQ(bloc["autre"], 1);

    // A null counts as absent at both levels: null prefixes give back the default prefixes, and a
    // null block the whole default block.
    config::ecrire(c, "numerotation", Json{{"prefixes", nullptr}});
    EXPECT_EQ(config::lire_numerotation(c)["prefixes"], config::NUMEROTATION_DEFAUT["prefixes"]);
    config::ecrire(c, "numerotation", nullptr);
    EXPECT_EQ(config::lire_numerotation(c), config::NUMEROTATION_DEFAUT);
}

TEST_F(Numerotation, Validation) {
    struct Cas {
        Json bloc;
        const char* message;  // nullptr: valid
    };
    auto avec_prefixe = [](const std::string& p) { return Json{{"prefixes", Json{{"facture", p}}}}; };
    // The first fault found is the one reported: in "A:B/" the colon comes before the slash, the
    // invoice prefix comes before the quote prefix, and prefixes come before the starting number.
    // Accented letters count as letters, and the digit count is tried on both sides of its limits,
    // 0 and 1, 8 and 9.
    const std::vector<Cas> cas = {
        {avec_prefixe("F-2026"), nullptr},
        {avec_prefixe("É."), nullptr},
        {avec_prefixe("A_B"), nullptr},
        {avec_prefixe(""), nullptr},
        {avec_prefixe("F/"),
         "Préfixe « F/ » : caractère « / » non permis (lettres, chiffres, tiret, point, soulignement)."},
        {avec_prefixe("F 1"),
         "Préfixe « F 1 » : caractère «   » non permis (lettres, chiffres, tiret, point, soulignement)."},
        {Json{{"prefixes", Json{{"facture", "A:B/"}, {"soumission", "?"}}}},
         "Préfixe « A:B/ » : caractère « : » non permis (lettres, chiffres, tiret, point, soulignement)."},
        {Json{{"prefixes", Json{{"facture", "F/"}}}, {"depart", 0}},
         "Préfixe « F/ » : caractère « / » non permis (lettres, chiffres, tiret, point, soulignement)."},
        {Json{{"depart", 0}}, "Le numéro de départ doit être 1 ou plus."},
        {Json{{"chiffres", 0}}, "Nombre de chiffres : entre 1 et 8."},
        {Json{{"chiffres", 9}}, "Nombre de chiffres : entre 1 et 8."},
        {Json{{"chiffres", 1}}, nullptr},
        {Json{{"chiffres", 8}}, nullptr},
        {Json::object(), nullptr},
    };
    for (const auto& k : cas) {
        if (k.message == nullptr) {
            EXPECT_NO_THROW(config::valider_numerotation(k.bloc)) << k.bloc.dump();
            continue;
        }
        // The whole message is compared, and an exception of another type is not caught here, so
        // it fails the test.
        try {
            config::valider_numerotation(k.bloc);
            ADD_FAILURE() << "accepté : " << k.bloc.dump();
        } catch (const ErreurValidation& e) {
            EXPECT_EQ(std::string(e.what()), k.message);
        }
    }
}

TEST_F(Numerotation, VerrouApresLaPremiereFactureFiscale) {
    auto c = nouvelle_base();
    const Json bloc{{"prefixes", Json{{"facture", "L-"}}}, {"depart", 1000}};
    // Neither an issued quote nor a draft invoice locks the numbering.
    emettre(c, "soumission", "emise");
    emettre(c, "facture", "brouillon");
    EXPECT_FALSE(config::numerotation_verrouillee(c));
    config::ecrire_numerotation(c, bloc);
    EXPECT_EQ(config::lire(c, "numerotation"), bloc);  // written as given, not merged
    // A refused block must leave the stored one untouched, as the next line checks.
    EXPECT_THROW(config::ecrire_numerotation(c, Json{{"depart", 0}}), ErreurValidation);
    EXPECT_EQ(config::lire(c, "numerotation"), bloc);

    for (const char* type_doc : {"note_credit", "facture"}) {
        // A fresh base for each type: in a shared one, the row that locked the first pass would
        // hide a type that does not lock.
        auto autre = nouvelle_base(std::string(type_doc) + ".db");
        // The invoice is already paid, to show that the lock does not depend on the status still
        // being "emise". The std::string makes this a comparison of text, not of pointers.
        emettre(autre, type_doc, type_doc == std::string("facture") ? "payee" : "emise");
        EXPECT_TRUE(config::numerotation_verrouillee(autre)) << type_doc;
        try {
            // An empty block passes validation, so the refusal can only come from the lock.
            config::ecrire_numerotation(autre, Json::object());
            ADD_FAILURE();
        } catch (const ErreurValidation& e) {
            EXPECT_EQ(std::string(e.what()), "Numérotation verrouillée : une facture a déjà été émise.");
        }
        EXPECT_TRUE(config::lire(autre, "numerotation").is_null());
    }
}

TEST_F(Numerotation, Apercus) {
    Json defaut = config::NUMEROTATION_DEFAUT;
    EXPECT_EQ(config::apercu_numero(defaut), "2026-001");
    EXPECT_EQ(config::apercu_numero(defaut, "soumission"), "S-2026-001");
    EXPECT_EQ(config::apercu_numero(defaut, "note_credit", 2027), "NC-2027-001");
    // An unknown document type gets no prefix and raises no error.
    EXPECT_EQ(config::apercu_numero(defaut, "inconnu"), "2026-001");
    Json sans_annee = defaut;
    // The year goes together with its dash: NC-042, not NC--042.
    sans_annee["inclure_annee"] = false;
    sans_annee["depart"] = 42;
    EXPECT_EQ(config::apercu_numero(sans_annee, "note_credit"), "NC-042");
    sans_annee["depart"] = 1000;
    sans_annee["chiffres"] = 6;
    sans_annee["prefixes"]["facture"] = "L-";
    EXPECT_EQ(config::apercu_numero(sans_annee), "L-001000");
    Json longue = defaut;
    // The digit count is a minimum width: 1000 with three digits is written in full, never cut.
    longue["depart"] = 1000;
    EXPECT_EQ(config::apercu_numero(longue), "2026-1000");
    // The preview does not fill gaps itself; it needs a complete block such as lire_numerotation
    // returns.
    EXPECT_ANY_THROW(config::apercu_numero(Json{{"prefixes", Json::object()}}));
}

// A damaged stored digit count never makes a number of millions of
// characters, in the preview nor at issue.
TEST_F(Numerotation, ChiffresEndommagesBornes) {
    auto c = nouvelle_base();
    // Counts above 8 are brought down to 8, so 7 becomes 00000007, and negative ones give no
    // padding. The largest unsigned 64-bit value becomes -1 when converted to signed, hence the
    // same result as -1. A count of 4 is within the limits and stays as it is.
    const struct {
        Json chiffres;
        const char* attendu;
    } cas[] = {
        {3000000000LL, "2026-00000007"}, {Json(9223372036854775807LL), "2026-00000007"}, {1e300, "2026-00000007"},
        {-1, "2026-7"},                  {Json(18446744073709551615ULL), "2026-7"},     {4, "2026-0007"},
    };
    for (const auto& [chiffres, attendu] : cas) {
        Json bloc = config::NUMEROTATION_DEFAUT;
        bloc["chiffres"] = chiffres;
        bloc["depart"] = 7;
        // Plain SQL goes around valider_numerotation, which refuses counts outside 1 to 8.
        c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('numerotation', ?)", {json_texte(bloc)});
        const Json lu = config::lire_numerotation(c);
        EXPECT_EQ(config::apercu_numero(lu), attendu) << chiffres.dump();
        // The preview and the number given at issue must agree, or the user would be shown a
        // number other than the one printed.
        EXPECT_EQ(factures::_format_numero(lu, "facture", "2026", 7), attendu) << chiffres.dump();
    }
}

// --- Numbering summary ---

namespace {

struct CasNumerotation {
    const char* stocke;  // JSON text stored under `numerotation`, or nullptr for no row
    const char* attendu;
};

// A case is named by what is stored, so its name stays the same from one build to the next.
void PrintTo(const CasNumerotation& cas, std::ostream* os) { *os << (cas.stocke ? cas.stocke : "(aucun)"); }

class FormatNumerotation : public test::EnvironnementTest, public ::testing::WithParamInterface<CasNumerotation> {};

TEST_P(FormatNumerotation, Motif) {
    moteur::bd::Connexion conn = nouvelle_base();
    const CasNumerotation cas = GetParam();
    if (cas.stocke != nullptr) {
        // With a null pointer no row is written, which is a different case from a stored JSON
        // null.
        conn.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('numerotation', ?)", {cas.stocke});
    }
    EXPECT_EQ(config::format_numerotation(conn), std::string(cas.attendu)) << (cas.stocke ? cas.stocke : "(aucun)");
}

// The summary shows invoice, quote and credit note in that order, AAAA for the year and one # per
// digit. An empty object or list, null and false count as no setting and give the defaults. Any
// other object is read unmerged: {"chiffres": 5} has no prefixes and no year, so only #####
// remains, and a block without a digit count shows three. Counts are bounded as in the numbers,
// 500000000 giving eight # and -2 none. What cannot be read as a numbering block gives a dash.
INSTANTIATE_TEST_SUITE_P(
    Cas, FormatNumerotation,
    ::testing::Values(
        CasNumerotation{nullptr, "AAAA-### · S-AAAA-### · NC-AAAA-###"},
        CasNumerotation{"{}", "AAAA-### · S-AAAA-### · NC-AAAA-###"},
        CasNumerotation{"null", "AAAA-### · S-AAAA-### · NC-AAAA-###"},
        CasNumerotation{"[]", "AAAA-### · S-AAAA-### · NC-AAAA-###"},
        CasNumerotation{"false", "AAAA-### · S-AAAA-### · NC-AAAA-###"},
        CasNumerotation{"\"\"", "AAAA-### · S-AAAA-### · NC-AAAA-###"},
        CasNumerotation{R"({"prefixes": {"facture": "F-", "soumission": "S-", "note_credit": "NC-"}, "inclure_annee": true, "chiffres": 3})",
                        "F-AAAA-### · S-AAAA-### · NC-AAAA-###"},
        CasNumerotation{R"({"prefixes": {"facture": "F-", "soumission": "S-", "note_credit": "NC-"}, "inclure_annee": false, "chiffres": 4})",
                        "F-#### · S-#### · NC-####"},
        CasNumerotation{R"({"chiffres": 5})", "##### · ##### · #####"},
        CasNumerotation{R"({"prefixes": {"facture": "F-", "soumission": "S-"}, "inclure_annee": true})",
                        "F-AAAA-### · S-AAAA-### · AAAA-###"},
        CasNumerotation{R"({"prefixes": {"facture": "", "soumission": "S-", "note_credit": "NC-"}, "inclure_annee": true, "chiffres": 0})",
                        "AAAA- · S-AAAA- · NC-AAAA-"},
        CasNumerotation{R"({"prefixes": {"facture": null}, "inclure_annee": 0, "chiffres": -2})", " ·  · "},
        CasNumerotation{R"({"chiffres": 500000000})", "######## · ######## · ########"},
        CasNumerotation{R"({"chiffres": "3"})", "—"},
        // The digit count follows the rule of the numbers themselves, which
        // cut a fraction and refuse a count that is no number.
        CasNumerotation{R"({"chiffres": 2.5})", "## · ## · ##"},
        CasNumerotation{R"({"chiffres": true})", "—"},
        CasNumerotation{R"({"chiffres": null})", "—"},
        CasNumerotation{R"({"prefixes": ["F-"]})", "—"},
        CasNumerotation{R"({"prefixes": null})", "—"},
        CasNumerotation{"[1]", "—"},
        CasNumerotation{"3", "—"},
        CasNumerotation{"\"AAAA\"", "—"},
        CasNumerotation{"{pas du json", "—"}));

// The summary does not let the database error through: a closed connection gives the same dash as
// an unreadable block.
TEST_F(Reglages, NumerotationSurUneConnexionFermee) {
    moteur::bd::Connexion conn = nouvelle_base();
    conn.fermer();
    EXPECT_EQ(config::format_numerotation(conn), std::string("—"));
}

}  // namespace
