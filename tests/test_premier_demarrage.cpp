/*
 * Exercises the first steps of a company's life against a real database: accepting the licence
 * text, applying the starting configuration, then saving and rereading the issuer's page, with a
 * separate check of year-end days. A database test opens a new base, calls
 * moteur::premier_demarrage, then looks at what the tables or a reread give back. Acceptance and
 * configuration finish with no transaction open, while the issuer tests commit a save themselves
 * when they need it kept. A refusal must leave no row behind, and its message is compared word for
 * word, so rewording a message in the engine breaks tests here.
 */
#include "support/environnement.h"

#include "moteur/demarrage/premier_demarrage.h"

using namespace moteur;
namespace pd = moteur::premier_demarrage;

namespace {

// The table name is joined into the SQL because a name cannot be bound as a parameter, so pass
// literals only. The count runs on the connection under test and therefore includes its
// uncommitted rows, which is how a refusal that left something pending would show.
std::int64_t compter(bd::Connexion& c, const std::string& table) {
    return c.valeur("SELECT COUNT(*) FROM " + table).entier();
}

}  // namespace

class Acceptation : public test::EnvironnementTest {};

TEST_F(Acceptation, NomVideRefuseSansRienEcrire) {
    auto c = nouvelle_base();
    // U+3000 is a wide space of three bytes in UTF-8: a trim that knew only the ASCII blanks would
    // take it for a name and record the acceptance.
    for (const std::string nom : {"", "   ", "\t\n ", "\u3000"}) {
        // Written as try and catch rather than EXPECT_THROW because the message is checked too;
        // ADD_FAILURE is reached only if the call returns, and the loop then goes on to the next
        // name.
        try {
            pd::enregistrer_acceptation(c, pd::VERSION_CLUF, "texte", nom);
            ADD_FAILURE() << "accepté : «" << nom << "»";
        } catch (const ErreurValidation& e) {
            EXPECT_STREQ(e.what(), "Le nom est requis pour accepter.");
        }
    }
    EXPECT_EQ(compter(c, "cluf"), 0);
    EXPECT_EQ(compter(c, "acceptation_cluf"), 0);
    // Zero counts alone would not reveal a transaction begun before the refusal and never ended;
    // this does, for the four attempts together since they share one connection.
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_FALSE(pd::cluf_accepte(c));
}

// Accepts the same version twice with different texts. The text is stored once per version and the
// first one stays, while each call adds its own acceptance row: one row in cluf, two in
// acceptation_cluf.
TEST_F(Acceptation, PremierTexteGardeEtUneLigneParAcceptation) {
    auto c = nouvelle_base();
    EXPECT_FALSE(pd::cluf_accepte(c));
    pd::enregistrer_acceptation(c, pd::VERSION_CLUF, "premier texte", "  Marie  Tremblay \n");
    EXPECT_TRUE(pd::cluf_accepte(c));
    EXPECT_FALSE(c.transaction_ouverte());
    pd::enregistrer_acceptation(c, pd::VERSION_CLUF, "autre texte", "Luc");

    EXPECT_EQ(c.valeur("SELECT texte FROM cluf WHERE version = ?", {pd::VERSION_CLUF}).texte(), "premier texte");
    EXPECT_EQ(compter(c, "cluf"), 1);
    const auto lignes = c.executer("SELECT version_cluf, nom_saisi, accepte_le FROM acceptation_cluf ORDER BY id");
    ASSERT_EQ(lignes.taille(), 2U);
    // Only the ends are trimmed: the two spaces between the words stay as typed.
    EXPECT_EQ(lignes.lignes[0]["nom_saisi"].texte(), "Marie  Tremblay");
    EXPECT_EQ(lignes.lignes[1]["nom_saisi"].texte(), "Luc");
    // Spelled out instead of using VERSION_CLUF, so that changing the constant fails here. Such a
    // change has a wide effect: acceptances of other versions do not count, so cluf_accepte turns
    // false for companies that had accepted.
    EXPECT_EQ(lignes.lignes[0]["version_cluf"].texte(), "0.4-provisoire");
    // Nineteen characters is the length of a date and time to the second, such as 2025-06-02
    // 09:30:00 (10 + 1 + 8). Only the length is checked, as this test fixes no clock.
    EXPECT_EQ(lignes.lignes[0]["accepte_le"].texte().size(), 19U);

    // Committed: another connection sees both acceptances.
    auto autre = bd::connexion(chemin("donnees.db"), true);
    EXPECT_EQ(compter(autre, "acceptation_cluf"), 2);
}

// "0.4" is the beginning of "0.4-provisoire", so this also shows that versions are compared whole:
// a comparison by prefix would wrongly find the current text accepted.
TEST_F(Acceptation, AutresVersionsSeulementNeSuffisentPas) {
    auto c = nouvelle_base();
    pd::enregistrer_acceptation(c, "0.3", "ancien", "Marie");
    pd::enregistrer_acceptation(c, "0.4", "ancien", "Marie");
    EXPECT_FALSE(pd::cluf_accepte(c));
    EXPECT_EQ(c.valeur("SELECT version FROM cluf ORDER BY id LIMIT 1").texte(), "0.3");
}

// The row holds nothing but a legal name: its presence is what makes the company configured, not
// how complete it is.
TEST_F(Acceptation, EmetteurConfigureCompteLaLigne) {
    auto c = nouvelle_base();
    EXPECT_FALSE(pd::emetteur_configure(c));
    c.executer("INSERT INTO emetteur (nom_legal) VALUES ('X')");
    EXPECT_TRUE(pd::emetteur_configure(c));
}

// ------------------------------------------------------------ first-run configuration

#include "moteur/commun/horloge.h"
#include "moteur/stockage/config.h"
#include "moteur/documents/taxes.h"

namespace {

// The legal name carries spaces at both ends on purpose, so a configuration built from it also
// goes through the trimming.
Json entreprise() { return Json{{"nom_legal", "  Plomberie Tremblay inc. "}, {"nom_commercial", "Plomberie Tremblay"}}; }

// Rows every configuration may write, table by table.
std::vector<std::int64_t> empreinte(bd::Connexion& c) {
    // The order of the counts is the order of the expected vectors: the five tables, then the
    // numbering setting. {1, 1, 0, 0, 0, 0} thus reads as one issuer, one regime entry, no taxes
    // and no numbering. In config only the 'numerotation' key is counted, because a successful
    // set-up writes other keys there and a test may add its own. Adding a table here lengthens the
    // vector and changes every expectation that uses it.
    std::vector<std::int64_t> n;
    for (const char* t : {"emetteur", "regime_historique", "taxe", "taux_taxe", "audit_taux"}) n.push_back(compter(c, t));
    n.push_back(c.valeur("SELECT COUNT(*) FROM config WHERE cle = 'numerotation'").entier());
    return n;
}

}  // namespace

// Fixes the application's clock, from which the configuration takes its set-up day; the
// "2025-06-02" expected in the tests below comes from here.
class Configuration : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        horloge::fixer(QDateTime(QDate(2025, 6, 2), QTime(9, 30)));
    }
};

TEST_F(Configuration, SansTaxesParDefaut) {
    auto c = nouvelle_base();
    // No regime is given, which selects petit_fournisseur. The two tax numbers are sent all the
    // same, to show that they are dropped under this regime and stored as NULL, in the issuer as
    // in the history.
    pd::appliquer_configuration(c, {{"entreprise", entreprise()}, {"no_tps", "123"}, {"no_tvq", "456"}});
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_TRUE(pd::emetteur_configure(c));
    const auto e = c.premiere("SELECT * FROM emetteur");
    EXPECT_EQ((*e)["nom_legal"].texte(), "Plomberie Tremblay inc.");
    EXPECT_EQ((*e)["nom_commercial"].texte(), "Plomberie Tremblay");
    EXPECT_EQ((*e)["regime"].texte(), "petit_fournisseur");
    EXPECT_TRUE((*e)["no_tps"].est_nul());
    EXPECT_TRUE((*e)["no_tvq"].est_nul());
    EXPECT_EQ((*e)["langue_defaut"].texte(), "fr");
    for (const char* col : {"neq", "rbq", "cellulaire", "site_web", "conditions_paiement", "instructions_paiement",
                            "texte_pied"}) {
        EXPECT_TRUE((*e)[col].est_nul()) << col;
    }
    const auto r = c.premiere("SELECT * FROM regime_historique");
    EXPECT_EQ((*r)["date_effet"].texte(), "2025-06-02");
    EXPECT_EQ((*r)["regime"].texte(), "petit_fournisseur");
    EXPECT_TRUE((*r)["no_tps"].est_nul());
    EXPECT_EQ((*r)["note"].texte(), "Configuration du départ");
    // The extra parentheses around the vector are needed: without them the preprocessor would
    // split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(empreinte(c), (std::vector<std::int64_t>{1, 1, 0, 0, 0, 0}));
}

// Without a trade name the company is set up under its legal name.
TEST_F(Configuration, SansNomCommercialLeNomLegal) {
    auto c = nouvelle_base();
    pd::appliquer_configuration(c, {{"entreprise", {{"nom_legal", " Nord inc. "}, {"nom_commercial", " "}}}});
    EXPECT_EQ(c.valeur("SELECT nom_commercial FROM emetteur").texte(), "Nord inc.");
}

// The regime asked for is not the one stored: "tps_tvq" creates the two taxes and is kept as
// "inscrit", as "personnalise" is in the next test. An empty tax number becomes NULL rather than
// an empty text.
TEST_F(Configuration, TpsTvq) {
    auto c = nouvelle_base();
    pd::appliquer_configuration(
        c, {{"entreprise", {{"nom_legal", "X inc."}, {"nom_commercial", "X"}, {"neq", "1144"}, {"courriel", "a@b.c"}}},
            {"regime", "tps_tvq"},
            {"no_tps", "  123456789RT0001 "},
            {"no_tvq", ""},
            {"taux_tps", "5"},
            {"taux_tvq", "9,975"},
            {"numerotation", {{"prefixes", {{"facture", "F-"}}}, {"inclure_annee", false}, {"depart", 100}, {"chiffres", 4}}},
            {"textes", {{"langue_defaut", "en"}, {"conditions_paiement", "Net 30"}, {"texte_pied", "Merci!"}}}});
    const auto e = c.premiere("SELECT * FROM emetteur");
    EXPECT_EQ((*e)["regime"].texte(), "inscrit");
    EXPECT_EQ((*e)["no_tps"].texte(), "123456789RT0001");
    EXPECT_TRUE((*e)["no_tvq"].est_nul());
    EXPECT_EQ((*e)["neq"].texte(), "1144");
    EXPECT_EQ((*e)["courriel"].texte(), "a@b.c");
    EXPECT_EQ((*e)["langue_defaut"].texte(), "en");
    EXPECT_EQ((*e)["conditions_paiement"].texte(), "Net 30");
    EXPECT_TRUE((*e)["instructions_paiement"].est_nul());
    EXPECT_EQ((*e)["texte_pied"].texte(), "Merci!");
    const auto r = c.premiere("SELECT * FROM regime_historique");
    EXPECT_EQ((*r)["regime"].texte(), "inscrit");
    EXPECT_EQ((*r)["no_tps"].texte(), "123456789RT0001");
    EXPECT_TRUE((*r)["no_tvq"].est_nul());

    // The join also checks that each tax has exactly one rate: a tax without a rate would vanish
    // from the result, and one with two rates would appear twice.
    const auto taxes = c.executer(
        "SELECT t.code, t.nom, t.ordre, r.taux, r.base, r.date_debut, r.date_fin FROM taxe t "
        "JOIN taux_taxe r ON r.taxe_id = t.id ORDER BY t.ordre");
    ASSERT_EQ(taxes.taille(), 2U);
    EXPECT_EQ(taxes.lignes[0]["code"].texte(), "TPS");
    EXPECT_EQ(taxes.lignes[0]["nom"].texte(), "Taxe sur les produits et services");
    EXPECT_EQ(taxes.lignes[0]["taux"].decimal(), Decimal(5));
    EXPECT_EQ(taxes.lignes[1]["code"].texte(), "TVQ");
    EXPECT_EQ(taxes.lignes[1]["nom"].texte(), "Taxe de vente du Québec");
    EXPECT_EQ(taxes.lignes[1]["ordre"].entier(), 2);
    // "9,975" was typed with a decimal comma and must be read as 9.975. The expected value is
    // built from text because 9.975 has no exact binary form.
    EXPECT_EQ(taxes.lignes[1]["taux"].decimal(), Decimal::depuis_texte("9.975"));
    // Each rate from the day it really took effect, not from the set-up day:
    // an invoice dated earlier still finds it. The registration's history
    // starts on the set-up day, the registration date not given: before it
    // the regime is unknown, never guessed from the rates.
    EXPECT_EQ(taxes.lignes[0]["date_debut"].texte(), "2008-01-01");
    EXPECT_EQ(taxes.lignes[1]["date_debut"].texte(), "2013-01-01");
    EXPECT_EQ(c.valeur("SELECT date_effet FROM regime_historique").texte(), "2025-06-02");
    EXPECT_EQ(config::lire(c, taxes::CLE_REGIME_INCONNU_AVANT), "2025-06-02");
    for (const auto& l : taxes) {
        EXPECT_EQ(l["base"].texte(), "sous_total");
        EXPECT_TRUE(l["date_fin"].est_nul());
    }
    // The order by id pins the sequence of writes: both taxes are created before the first rate is
    // entered. Each tax leaves two audit lines, one for its creation and one for its rate.
    const auto audit = c.executer("SELECT action, taxe_code FROM audit_taux ORDER BY id");
    std::vector<std::string> actions;
    for (const auto& l : audit) actions.push_back(l["action"].texte() + " " + l["taxe_code"].texte());
    EXPECT_EQ(actions, (std::vector<std::string>{"creation_taxe TPS", "creation_taxe TVQ", "saisie_taux TPS",
                                                 "saisie_taux TVQ"}));
    EXPECT_EQ(config::lire(c, "numerotation")["depart"], 100);
}

// The position in the list gives the order of the taxes, starting at 1. The first entry shows the
// fallbacks: its code is trimmed, an empty name takes the code, and an empty base becomes
// sous_total. The third has no name at all and a rate of zero, and is accepted.
TEST_F(Configuration, Personnalise) {
    auto c = nouvelle_base();
    pd::appliquer_configuration(c, {{"entreprise", entreprise()},
                                    {"regime", "personnalise"},
                                    {"taxes_perso",
                                     {{{"code", "  TVH "}, {"nom", ""}, {"taux", "13"}, {"base", ""}},
                                      {{"code", "Éco"}, {"nom", " Écofrais "}, {"taux", "1,5"},
                                       {"base", "sous_total_plus_taxes_avant"}},
                                      {{"code", "x"}, {"taux", "0"}}}}});
    const auto taxes = c.executer(
        "SELECT t.code, t.nom, t.ordre, r.taux, r.base FROM taxe t JOIN taux_taxe r ON r.taxe_id = t.id ORDER BY t.ordre");
    ASSERT_EQ(taxes.taille(), 3U);
    EXPECT_EQ(taxes.lignes[0]["code"].texte(), "TVH");
    EXPECT_EQ(taxes.lignes[0]["nom"].texte(), "TVH");
    EXPECT_EQ(taxes.lignes[0]["ordre"].entier(), 1);
    EXPECT_EQ(taxes.lignes[0]["taux"].decimal(), Decimal(13));
    EXPECT_EQ(taxes.lignes[0]["base"].texte(), "sous_total");
    // A name that is not empty is kept exactly as typed, spaces included, unlike the code.
    EXPECT_EQ(taxes.lignes[1]["nom"].texte(), " Écofrais ");
    EXPECT_EQ(taxes.lignes[1]["taux"].decimal(), Decimal::depuis_texte("1.5"));
    EXPECT_EQ(taxes.lignes[1]["base"].texte(), "sous_total_plus_taxes_avant");
    EXPECT_EQ(taxes.lignes[2]["nom"].texte(), "x");
    EXPECT_EQ(c.valeur("SELECT regime FROM emetteur").texte(), "inscrit");
    // Three taxes with two audit lines each, creation and rate.
    EXPECT_EQ(compter(c, "audit_taux"), 6);
    // The only settings: the set-up day, before which the regime of a
    // company registered without its date is unknown.
    EXPECT_EQ(c.valeur("SELECT group_concat(cle || '=' || valeur, ' ') FROM (SELECT * FROM config ORDER BY cle)").texte(),
              "configuree_le=\"2025-06-02\" regime_inconnu_avant=\"2025-06-02\"");
}

// Runs each refusal on the same base, so a row left by one case would also show in those after it.
// Most of the tax cases start from a valid request and spoil one thing, which ties the expected
// message to that fault.
TEST_F(Configuration, RefusSansRienEcrire) {
    struct Cas {
        Json d;
        std::string message;
    };
    const Json tps_tvq{{"entreprise", entreprise()}, {"regime", "tps_tvq"}, {"taux_tps", "5"}, {"taux_tvq", "9,975"}};
    // Takes the request by value and returns the changed copy, so tps_tvq stays valid for the
    // other cases.
    auto avec = [](Json d, const char* cle, Json v) {
        d[cle] = std::move(v);
        return d;
    };
    auto perso = [&](Json liste) { return avec(avec(tps_tvq, "regime", "personnalise"), "taxes_perso", std::move(liste)); };
    // The name cases fix the order of the checks. A legal name made of a single tab is reported as
    // missing, not as holding an invisible character, so blankness is judged first. "Nord\n" is
    // refused although trimming would have cured it, so invisible characters are looked for in the
    // text as typed. The length 8 (4 + 1 + 3) is given because a string built from the bare
    // literal would stop at the zero byte. In the last case " tvh" collides with "TVH": codes are
    // compared trimmed and without regard to case.
    const std::vector<Cas> cas{
        {Json::object(), "Le nom légal de l'entreprise est requis."},
        {{{"entreprise", {{"nom_legal", " "}, {"nom_commercial", " "}}}}, "Le nom légal de l'entreprise est requis."},
        {{{"entreprise", {{"nom_commercial", "X"}, {"nom_legal", "\t"}}}}, "Le nom légal de l'entreprise est requis."},
        {{{"entreprise", {{"nom_commercial", std::string("Nord\0Sud", 8)}, {"nom_legal", "X"}}}},
         "Le nom commercial ne peut pas contenir de saut de ligne, de tabulation ni d'autre caractère invisible."},
        {{{"entreprise", {{"nom_commercial", "Nord\n"}, {"nom_legal", "X"}}}},
         "Le nom commercial ne peut pas contenir de saut de ligne, de tabulation ni d'autre caractère invisible."},
        {{{"entreprise", {{"nom_commercial", "Nord"}, {"nom_legal", "Nord\tinc."}}}},
         "Le nom légal ne peut pas contenir de saut de ligne, de tabulation ni d'autre caractère invisible."},
        {avec(tps_tvq, "regime", "TPS_TVQ"), "Régime inconnu."},
        {avec(tps_tvq, "taux_tps", "cinq"), "Nombre invalide : « cinq »"},
        {avec(tps_tvq, "taux_tvq", "9.975 %"), "Nombre invalide : « 9.975 % »"},
        {avec(tps_tvq, "taux_tvq", nullptr), "Nombre invalide : «  »"},
        {avec(tps_tvq, "regime", "personnalise"),
         "Mode personnalisé : au moins une taxe, ou choisissez « Sans taxes »."},
        {perso(Json::array()), "Mode personnalisé : au moins une taxe, ou choisissez « Sans taxes »."},
        {avec(tps_tvq, "numerotation", {{"prefixes", {{"facture", "F#"}}}}),
         "Préfixe « F# » : caractère « # » non permis (lettres, chiffres, tiret, point, soulignement)."},
        {perso({{{"code", "A"}, {"taux", "1"}}, {{"code", "  "}, {"taux", "2"}}}), "Chaque taxe personnalisée a un code."},
        {perso({{{"code", "A"}, {"taux", "1"}}, {{"taux", "2"}}}), "Chaque taxe personnalisée a un code."},
        {perso({{{"code", "A"}, {"taux", "1"}}, {{"code", "B"}, {"taux", "deux"}}}), "Nombre invalide : « deux »"},
        {perso({{{"code", "TVH"}, {"taux", "13"}}, {{"code", " tvh"}, {"taux", "2"}}}),
         "Deux taxes personnalisées portent le code « tvh »."},
    };
    auto c = nouvelle_base();
    // The caller's own pending write survives every refusal.
    c.executer("INSERT INTO config (cle, valeur) VALUES ('a_moi', 'true')");
    for (const auto& k : cas) {
        try {
            pd::appliquer_configuration(c, k.d);
            ADD_FAILURE() << "accepté : " << k.d.dump();
        } catch (const ErreurValidation& e) {
            // EXPECT_EQ compares the contents here because message is a std::string; between two
            // plain char pointers it would compare addresses, hence EXPECT_STREQ where the
            // expected text is a literal.
            EXPECT_EQ(e.what(), k.message) << k.d.dump();
        }
        EXPECT_EQ(empreinte(c), (std::vector<std::int64_t>(6, 0))) << k.d.dump();
    }
    c.commit();
    // One row, the caller's own. Zero would mean that a refusal had rolled back the caller's
    // pending work, and more than one that a refusal had left a setting behind, which empreinte
    // does not see for keys other than the numbering.
    EXPECT_EQ(compter(c, "config"), 1);
}

TEST_F(Configuration, EchecEnCoursDEcritureToutDefait) {
    auto c = nouvelle_base();
    // An issued invoice locks the numbering: the last write of the call fails.
    c.executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (1, 'facture', 'emise')");
    // Committed so that the call starts with nothing pending, the opposite of the previous test,
    // where the caller had a write under way.
    c.commit();
    // Even the default numbering is refused once an invoice is issued: the lock is what stops the
    // call, not the content of the settings.
    const Json d{{"entreprise", entreprise()}, {"regime", "tps_tvq"}, {"taux_tps", "5"}, {"taux_tvq", "9,975"},
                 {"numerotation", config::NUMEROTATION_DEFAUT}};
    try {
        pd::appliquer_configuration(c, d);
        ADD_FAILURE() << "accepté";
    } catch (const ErreurValidation& e) {
        EXPECT_STREQ(e.what(), "Numérotation verrouillée : une facture a déjà été émise.");
    }
    // The commit would make permanent anything the failed call had left pending, so six zeros
    // after it mean that its earlier writes were really undone.
    c.commit();
    EXPECT_EQ(empreinte(c), (std::vector<std::int64_t>(6, 0)));
}

// The second request is valid in itself and would add two taxes; the counts stay those of the
// first one, so it neither replaces nor completes the existing set-up.
TEST_F(Configuration, DejaConfigureeRefusee) {
    auto c = nouvelle_base();
    pd::appliquer_configuration(c, {{"entreprise", entreprise()}});
    try {
        pd::appliquer_configuration(c, {{"entreprise", entreprise()}, {"regime", "tps_tvq"}, {"taux_tps", "5"},
                                        {"taux_tvq", "9,975"}});
        ADD_FAILURE() << "accepté";
    } catch (const ErreurValidation& e) {
        EXPECT_STREQ(e.what(),
                     "Cette entreprise est déjà configurée : la configuration de départ ne s'applique qu'une fois.");
    }
    EXPECT_EQ(empreinte(c), (std::vector<std::int64_t>{1, 1, 0, 0, 0, 0}));
}

// ------------------------------------------------------------ issuer changes

class Entreprise : public test::EnvironnementTest {};

TEST_F(Entreprise, EnregistreLesChampsRognesEtRefuseLesNomsIllisibles) {
    auto c = nouvelle_base();
    pd::appliquer_configuration(c, {{"entreprise", entreprise()}});
    // Queries again at each call, so every check sees the current row; the indexes 0 to 3 follow
    // the order of the columns in the SELECT.
    const auto ligne = [&] { return c.premiere("SELECT nom_legal, nom_commercial, adresse, site_web FROM emetteur"); };
    pd::enregistrer_entreprise(c, {{"nom_legal", "  Nord inc. "}, {"nom_commercial", "Nord"},
                                   {"adresse", " 1 rue A\n  Québec "}, {"site_web", "  "}});
    // Ends the transaction of the successful save, so that the later checks for an open
    // transaction speak of the refused calls alone.
    c.commit();
    EXPECT_EQ((*ligne())[0].texte(), "Nord inc.");
    EXPECT_EQ((*ligne())[1].texte(), "Nord");
    // An address may hold line breaks, unlike the names, and is trimmed only at its two ends: the
    // indentation of the second line survives.
    EXPECT_EQ((*ligne())[2].texte(), "1 rue A\n  Québec");
    EXPECT_TRUE((*ligne())[3].est_nul());

    struct Cas {
        pd::ChampsEmetteur champs;
        std::string message;
    };
    const std::string invisible = " ne peut pas contenir de saut de ligne, de tabulation ni d'autre caractère invisible.";
    // A legal name left out of the fields is refused like a blank one, not taken as unchanged. The
    // character \x7f lies outside the control range 0 to 31, so a test for small codes alone would
    // let it through.
    const std::vector<Cas> cas{
        {{{"nom_commercial", "X"}}, "Le nom légal est requis."},
        {{{"nom_legal", " "}, {"nom_commercial", " "}}, "Le nom légal est requis."},
        {{{"nom_legal", std::string("Sud\0inc", 8)}, {"nom_commercial", "Sud"}}, "Le nom légal" + invisible},
        {{{"nom_legal", "Sud"}, {"nom_commercial", "Sud\r\nEst"}}, "Le nom commercial" + invisible},
        {{{"nom_legal", "Sud"}, {"nom_commercial", "Sud\x7f"}}, "Le nom commercial" + invisible},
    };
    for (const auto& k : cas) {
        try {
            pd::enregistrer_entreprise(c, k.champs);
            ADD_FAILURE() << "accepté : " << k.message;
        } catch (const ErreurValidation& e) {
            EXPECT_EQ(e.what(), k.message);
        }
        EXPECT_FALSE(c.transaction_ouverte());
    }
    // regime is a real column of emetteur but not one this page may write. Naming it raises
    // std::invalid_argument, which marks a mistake in the calling code, where ErreurValidation
    // carries a message about what was typed.
    EXPECT_THROW(pd::enregistrer_entreprise(c, {{"nom_legal", "A"}, {"nom_commercial", "B"}, {"regime", "x"}}),
                 std::invalid_argument);
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_EQ((*ligne())[1].texte(), "Nord");

    // The trade name is optional, here as in the assistant: left empty, it
    // is the legal name.
    for (const std::optional<std::string>& vide : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
        // The fallback copies the legal name after trimming: " Sud inc. " gives "Sud inc." in both
        // columns, whether the trade name has no value or is only blanks.
        pd::enregistrer_entreprise(c, {{"nom_legal", " Sud inc. "}, {"nom_commercial", vide}});
        EXPECT_EQ((*ligne())[0].texte(), "Sud inc.");
        EXPECT_EQ((*ligne())[1].texte(), "Sud inc.");
    }
}

TEST_F(Entreprise, LaPageSeRelitTelleQuEnregistreeEtRienAvantLaConfiguration) {
    auto c = nouvelle_base();
    // Before the configuration there is no issuer row, and the reading says so with nullopt rather
    // than with empty fields.
    EXPECT_EQ(pd::lire_entreprise(c), std::nullopt);
    pd::appliquer_configuration(c, {{"entreprise", entreprise()}});
    pd::enregistrer_entreprise(c, {{"nom_legal", "  Nord inc. "}, {"nom_commercial", "Nord"},
                                   {"adresse", " 1 rue A\n  Québec "}, {"site_web", "  "}});
    const auto lue = pd::lire_entreprise(c);
    ASSERT_TRUE(lue);
    EXPECT_EQ(lue->at("nom_legal"), "Nord inc.");
    EXPECT_EQ(lue->at("adresse"), "1 rue A\n  Québec");
    // The blank site was stored as NULL and is read back as an empty text, so a caller has no null
    // to handle.
    EXPECT_EQ(lue->at("site_web"), "");
    // Every column the page may write is read back, and nothing else.
    pd::ChampsEmetteur tout;
    // Sends everything read straight back to the save, which throws on a column it does not
    // accept: a column that is readable but not writable would fail here. The size of 14 below
    // guards the count, so adding a field to the page means changing it.
    for (const auto& [colonne, valeur] : *lue) tout.emplace_back(colonne, valeur);
    EXPECT_NO_THROW(pd::enregistrer_entreprise(c, tout));
    EXPECT_EQ(lue->count("regime"), 0u);
    EXPECT_EQ(lue->size(), 14u);
}

// Turns a month and a day into a zero-padded text, so 1 and 5 give "01-05". No year is involved,
// so 29 February is accepted while 30 February is refused, as are 31 April, month 13 and day 0.
TEST(FinAnnee, UnJourQueLeMoisNaPasEstRefuse) {
    struct Cas {
        int mois, jour;
        const char* attendu;  // nullptr: refused
    };
    const Cas cas[] = {{12, 31, "12-31"}, {2, 29, "02-29"}, {4, 30, "04-30"}, {1, 5, "01-05"},
                       {4, 31, nullptr},  {2, 30, nullptr},  {13, 1, nullptr}, {6, 0, nullptr}};
    for (const Cas& c : cas) {
        if (c.attendu) {
            EXPECT_EQ(moteur::premier_demarrage::fin_annee_mmjj(c.mois, c.jour), c.attendu);
        } else {
            EXPECT_THROW(moteur::premier_demarrage::fin_annee_mmjj(c.mois, c.jour), moteur::ErreurValidation)
                << c.mois << "-" << c.jour;
        }
    }
}
