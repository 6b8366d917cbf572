/*
 * Exercises the named lists that feed menus and cards: how names fold to comparison keys, how
 * adding reuses or revives a look-alike, and how archiving, ordering and the default delivery mode
 * behave. The database tests share a fixture that gives each test its own connection and a fixed
 * clock. They reach a state through the listes calls, or through direct SQL when they need a flag,
 * rank or date set by hand, then read the rows back with small helpers. Those reads bypass listes,
 * so a wrong write cannot be hidden by the function that made it.
 */
#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/fiches/listes.h"
#include "moteur/stockage/config.h"

#include <QDateTime>

#include <algorithm>

using namespace moteur;
using listes::Semblable;

namespace {

// One folding case. The optional keeps a null name apart from an empty one, although both must
// give the empty key.
struct CasCle {
    std::optional<std::string> texte;
    std::string cle;
};

class Listes : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        // Archive dates come from this clock, so the tests can expect exactly "2025-03-14". A test
        // that needs a later day calls fixer again.
        horloge::fixer(QDateTime(QDate(2025, 3, 14), QTime(9, 30)));
    }

    // The table name is joined into the SQL because a placeholder can stand only for a value,
    // whereas the entry's name is bound. Tests expecting no archive date query the column
    // themselves and use est_nul().
    std::string archive_le(const char* table, const std::string& nom) {
        return conn.valeur(std::string("SELECT archive_le FROM ") + table + " WHERE nom=?", {nom}).texte();
    }
    std::int64_t actif(const char* table, const std::string& nom) {
        return conn.valeur(std::string("SELECT actif FROM ") + table + " WHERE nom=?", {nom}).entier();
    }
    // Counts the exact spelling, not the folded key: 0 for "COMPTANT" while "Comptant" exists
    // shows that the typed variant was not inserted.
    std::int64_t nombre(const char* table, const std::string& nom) {
        return conn.valeur(std::string("SELECT COUNT(*) FROM ") + table + " WHERE nom=?", {nom}).entier();
    }

    // Initialised when gtest constructs the fixture, hence before SetUp fixes the clock. Each test
    // has its own fixture object, so each one calls nouvelle_base() for itself.
    bd::Connexion conn = nouvelle_base();
};

}  // namespace

TEST(ListesCle, PlieAccentsCassePonctuationLigaturesExposants) {
    const std::vector<CasCle> cas = {
        {std::nullopt, ""},
        {"", ""},
        {"---", ""},
        {"Chèque", "cheque"},
        {"CHEQUE", "cheque"},
        {" chèque. ", "cheque"},
        {"Net 30", "net30"},
        {"net-30", "net30"},
        {"\uFB01n", "fin"},            // ligature fi
        {"m\u00B2", "m2"},             // superscript two
        {"\uFF21\uFF22\uFF23", "abc"}, // full-width letters
        {"\u0152uvre", "\u0153uvre"},  // œ has no decomposition: stays a letter
        {"Stra\u00DFe", "stra\u00DFe"},
        {"\u00BD kg", "12kg"},         // vulgar fraction: NFKD 1⁄2, the slash goes
        {"Caf\u00E9 \u00AB Br\u00FBl\u00E9 \u00BB !", "cafebrule"},
    };
    // Accents, case, spaces and punctuation all drop out: " chèque. " and "CHEQUE" both give
    // "cheque". Null, "" and "---" share the empty key, which the test on nameless entries depends
    // on.
    for (const auto& c : cas) {
        EXPECT_EQ(listes::_normaliser(c.texte), c.cle) << (c.texte ? *c.texte : "(nul)");
    }
    // Folding does not spell œ out as "oe", so these two names keep different keys and do not
    // count as look-alikes.
    EXPECT_NE(listes::_normaliser("\u0152uvre"), listes::_normaliser("Oeuvre"));
}

TEST(ListesTable, CinqListesDansLeurOrdre) {
    std::vector<std::string> cles, etiquettes;
    for (const auto& [cle, l] : listes::LISTES()) {
        cles.push_back(cle);
        etiquettes.push_back(l.etiquette);
    }
    // The order is part of the expectation: the keys and labels are compared in the sequence the
    // table yields them.
    EXPECT_EQ(cles, (std::vector<std::string>{"mode_livraison", "methode_paiement", "condition_paiement", "fournisseur",
                                              "categorie_fournisseur"}));
    EXPECT_EQ(etiquettes, (std::vector<std::string>{"modes de livraison", "modes de paiement", "conditions de paiement",
                                                    "fournisseurs", "catégories de fournisseurs"}));
    EXPECT_EQ(listes::_colnom("fournisseur"), (std::pair<std::string, std::string>{"fournisseur", "nom"}));
    // The lookup takes only known keys, so text carrying SQL is refused rather than returned as a
    // table name.
    EXPECT_THROW(listes::_colnom("client; DROP TABLE client"), std::out_of_range);
}

TEST_F(Listes, CleInconnueRefuseeAvantToutSql) {
    EXPECT_THROW(listes::actives(conn, "facture"), std::out_of_range);
    // A table that SQLite really has is refused too: what counts is being one of the listed keys,
    // not existing in the database.
    EXPECT_THROW(listes::ajouter(conn, "sqlite_master", std::string("x")), std::out_of_range);
    EXPECT_THROW(listes::archiver(conn, "mode_livraison WHERE 1=1 --", "x"), std::out_of_range);
    EXPECT_FALSE(conn.transaction_ouverte());
}

TEST_F(Listes, AjouterReutiliseUnSemblableVivant) {
    // "comptant." and the stored "Comptant" both fold to "comptant", so the stored spelling comes
    // back and no row is added.
    EXPECT_EQ(listes::ajouter(conn, "methode_paiement", std::string("comptant.")), "Comptant");
    EXPECT_EQ(nombre("methode_paiement", "comptant."), 0);
    // The outer spaces are trimmed but the double space inside is kept. The key "virementinterac"
    // is compared whole, so the existing "Interac" is not a match, while the capitals with a
    // single space below are.
    EXPECT_EQ(listes::ajouter(conn, "methode_paiement", std::string(" Virement  interac ")), "Virement  interac");
    EXPECT_EQ(nombre("methode_paiement", "Virement  interac"), 1);
    EXPECT_EQ(listes::ajouter(conn, "methode_paiement", std::string("VIREMENT INTERAC")), "Virement  interac");
    EXPECT_EQ(conn.valeur("SELECT actif FROM methode_paiement WHERE nom='Virement  interac'").entier(), 1);
}

TEST_F(Listes, AjouterReactiveUnSemblableArchive) {
    listes::archiver(conn, "methode_paiement", "Comptant");
    EXPECT_EQ(archive_le("methode_paiement", "Comptant"), "2025-03-14");
    EXPECT_EQ(actif("methode_paiement", "Comptant"), 0);
    // The second member of Semblable tells whether the entry found is archived.
    EXPECT_EQ(listes::chercher_semblable(conn, "methode_paiement", std::string(" COMPTANT ")),
              (Semblable{"Comptant", true}));

    // Reviving must undo both marks left by archiving: the date becomes null and the flag returns
    // to 1, under the stored spelling.
    EXPECT_EQ(listes::ajouter(conn, "methode_paiement", std::string(" COMPTANT ")), "Comptant");
    EXPECT_TRUE(conn.valeur("SELECT archive_le FROM methode_paiement WHERE nom='Comptant'").est_nul());
    EXPECT_EQ(actif("methode_paiement", "Comptant"), 1);
    EXPECT_EQ(nombre("methode_paiement", "COMPTANT"), 0);
}

TEST_F(Listes, LeSemblableArchiveGagneEtToutRevient) {
    conn.executer("INSERT INTO categorie_fournisseur (nom, ordre) VALUES ('Papier', 1)");
    conn.executer("INSERT INTO categorie_fournisseur (nom, ordre, archive_le) VALUES ('papier.', 2, '2024-01-01')");
    // Both rows fold to "papier". The archived one is returned first, even against a live row
    // spelled exactly as typed, so the add below revives "papier." instead of settling for
    // "Papier".
    EXPECT_EQ(listes::chercher_semblable(conn, "categorie_fournisseur", std::string("PAPIER")),
              (Semblable{"papier.", true}));
    EXPECT_EQ(listes::ajouter(conn, "categorie_fournisseur", std::string("Papier")), "papier.");
    EXPECT_EQ(listes::actives(conn, "categorie_fournisseur"), (std::vector<std::string>{"Papier", "papier."}));
    // With both rows live again, the search returns "Papier", flagged as not archived.
    EXPECT_EQ(listes::chercher_semblable(conn, "categorie_fournisseur", std::string("papier")),
              (Semblable{"Papier", false}));
}

TEST_F(Listes, NomsVidesEtSansCle) {
    for (const std::optional<std::string>& vide : {std::optional<std::string>(), std::optional<std::string>(""),
                                                   std::optional<std::string>("   "),
                                                   std::optional<std::string>("\t\n")}) {
        try {
            listes::ajouter(conn, "mode_livraison", vide);
            // Non-fatal, so the remaining empty forms are still tried after one is wrongly
            // accepted.
            ADD_FAILURE() << "accepté";
        } catch (const ErreurValidation& e) {
            EXPECT_STREQ(e.what(), "Nom : le champ est vide.");
        }
    }
    // Four refusals in a row must leave no transaction open on the connection.
    EXPECT_FALSE(conn.transaction_ouverte());
    // A name without any letter or digit has no look-alike: it is added each time.
    EXPECT_EQ(listes::chercher_semblable(conn, "mode_livraison", std::string("---")), std::nullopt);
    listes::ajouter(conn, "mode_livraison", std::string("---"));
    listes::ajouter(conn, "mode_livraison", std::string("---"));
    EXPECT_EQ(nombre("mode_livraison", "---"), 2);
}

TEST_F(Listes, DiversNePeutPasEtreArchive) {
    try {
        listes::archiver(conn, "fournisseur", "Divers");
        FAIL() << "archivé";
    } catch (const ErreurValidation& e) {
        EXPECT_STREQ(e.what(), "« Divers » fait partie du logiciel et ne peut pas être archivé.");
    }
    // The refusal must come without a trace: no date written and no transaction left open.
    EXPECT_TRUE(conn.valeur("SELECT archive_le FROM fournisseur WHERE nom='Divers'").est_nul());
    EXPECT_FALSE(conn.transaction_ouverte());
    // The check matches the exact name: another spelling is an ordinary (absent) row.
    EXPECT_NO_THROW(listes::archiver(conn, "fournisseur", "divers"));
}

TEST_F(Listes, ArchiverGardeLaPremiereDateEtIgnoreLesInconnus) {
    listes::archiver(conn, "mode_livraison", "Livraison");
    // Moving the clock to June makes a second archiving visible: if it rewrote the date, the row
    // would read 2025-06-01 instead of 2025-03-14.
    horloge::fixer(QDateTime(QDate(2025, 6, 1), QTime(8, 0)));
    listes::archiver(conn, "mode_livraison", "Livraison");
    EXPECT_EQ(archive_le("mode_livraison", "Livraison"), "2025-03-14");
    // The connection's change counter shows that an unknown name touches no row at all, which
    // checking a single entry could not prove.
    const auto avant = conn.compteur_changements();
    EXPECT_NO_THROW(listes::archiver(conn, "mode_livraison", "Téléportation"));
    EXPECT_EQ(conn.compteur_changements(), avant);
}

TEST_F(Listes, LeDrapeauActifSuitLArchiveSeulementOuIlLeDoit) {
    listes::archiver(conn, "methode_paiement", "Visa");
    EXPECT_EQ(actif("methode_paiement", "Visa"), 0);
    listes::reactiver(conn, "methode_paiement", "Visa");
    EXPECT_EQ(actif("methode_paiement", "Visa"), 1);

    // For suppliers the flag has its own meaning. This one starts at 0 and must still be 0 after
    // being archived and reactivated, whereas the payment method above goes from 0 back to 1.
    conn.executer("INSERT INTO fournisseur (nom, actif) VALUES ('Bureau en Gros', 0)");
    listes::archiver(conn, "fournisseur", "Bureau en Gros");
    EXPECT_EQ(archive_le("fournisseur", "Bureau en Gros"), "2025-03-14");
    listes::reactiver(conn, "fournisseur", "Bureau en Gros");
    EXPECT_EQ(actif("fournisseur", "Bureau en Gros"), 0);
    EXPECT_TRUE(conn.valeur("SELECT archive_le FROM fournisseur WHERE nom='Bureau en Gros'").est_nul());

    conn.executer("INSERT INTO categorie_fournisseur (nom, ordre) VALUES ('Outils', 1)");
    listes::archiver(conn, "categorie_fournisseur", "Outils");
    EXPECT_EQ(listes::archivees(conn, "categorie_fournisseur"), (std::vector<std::string>{"Outils"}));
}

TEST_F(Listes, OrdreDesMenus) {
    // Clears the rows already present so that the expected lists hold only the entries added here.
    conn.executer("DELETE FROM mode_livraison");
    conn.executer("INSERT INTO mode_livraison (nom, ordre) VALUES ('Zèbre', 1), ('Autobus', 2), ('Camion', 2)");
    listes::ajouter(conn, "mode_livraison", std::string("Vélo"));  // no order: nulls first
    // Rank decides first, then the name: "Vélo" has none, "Zèbre" has 1, and "Autobus" and
    // "Camion" tie at 2 and fall in alphabetical order.
    EXPECT_EQ(listes::actives(conn, "mode_livraison"),
              (std::vector<std::string>{"Vélo", "Zèbre", "Autobus", "Camion"}));
    listes::archiver(conn, "mode_livraison", "Zèbre");
    listes::archiver(conn, "mode_livraison", "Camion");
    // Archived entries go by name, not by rank or time of archiving: "Zèbre" has the lower rank
    // and was archived first, yet comes second.
    EXPECT_EQ(listes::archivees(conn, "mode_livraison"), (std::vector<std::string>{"Camion", "Zèbre"}));

    conn.executer("INSERT INTO fournisseur (nom) VALUES ('Rona'), ('Canac'), ('Home')");
    EXPECT_EQ(listes::actives(conn, "fournisseur"), (std::vector<std::string>{"Canac", "Divers", "Home", "Rona"}));
}

TEST_F(Listes, LesMenusLaissentDeCoteLesEntreesInactives) {
    // A supplier made inactive on its card is not archived, yet no menu offers it.
    conn.executer("INSERT INTO fournisseur (nom, actif) VALUES ('Rona', 1), ('Canac', 0), ('Home', 1)");
    conn.executer("INSERT INTO fournisseur (nom, actif, archive_le) VALUES ('Ancien', 1, '2024-01-01')");
    // "Canac", inactive but not archived, appears in neither list. "Ancien" has its flag at 1, but
    // its date alone puts it among the archived.
    EXPECT_EQ(listes::actives(conn, "fournisseur"), (std::vector<std::string>{"Divers", "Home", "Rona"}));
    EXPECT_EQ(listes::archivees(conn, "fournisseur"), (std::vector<std::string>{"Ancien"}));
    // The same holds for a list whose flag follows the archive mark.
    conn.executer("UPDATE methode_paiement SET actif=0 WHERE nom='Visa'");
    const auto modes = listes::actives(conn, "methode_paiement");
    EXPECT_EQ(std::count(modes.begin(), modes.end(), "Visa"), 0);
    // Without this, an empty menu would also satisfy the zero count above.
    EXPECT_FALSE(modes.empty());
}

TEST_F(Listes, ModeDeLivraisonParDefaut) {
    // With nothing chosen yet, the default falls back to "Ramassage".
    EXPECT_EQ(listes::defaut_livraison(conn), "Ramassage");
    listes::choisir_defaut_livraison(conn, "Messagerie");
    EXPECT_EQ(config::lire(conn, "defaut_livraison"), Json("Messagerie"));
    EXPECT_EQ(listes::defaut_livraison(conn), "Messagerie");

    listes::choisir_defaut_livraison(conn, "messagerie");  // exact spelling only
    EXPECT_EQ(listes::defaut_livraison(conn), "Ramassage");

    // Clearing the choice and archiving "Ramassage" removes the first two answers, so the next
    // live mode, "Livraison", is returned.
    listes::choisir_defaut_livraison(conn, "");
    listes::archiver(conn, "mode_livraison", "Ramassage");
    EXPECT_EQ(listes::defaut_livraison(conn), "Livraison");

    config::ecrire(conn, "defaut_livraison", nullptr);
    // With every mode archived there is nothing to fall back on, and the result is an empty string
    // rather than an exception.
    conn.executer("UPDATE mode_livraison SET archive_le='2025-01-01'");
    EXPECT_EQ(listes::defaut_livraison(conn), "");
}

TEST_F(Listes, LesCartesOffrentLesVivantsParNomLesMenusDansLeurOrdre) {
    conn.executer("UPDATE methode_paiement SET actif=0 WHERE nom='Visa'");
    listes::archiver(conn, "methode_paiement", "PayPal");
    // Two entries are missing for different reasons: "Visa" is inactive, "PayPal" is archived.
    const std::vector<std::string> par_nom = listes::actives_par_nom(conn, "methode_paiement");
    EXPECT_EQ(par_nom, (std::vector<std::string>{"American Express", "Autre", "Carte de crédit", "Chèque", "Comptant",
                                                 "Débit", "Interac", "MasterCard", "Prélèvement automatique",
                                                 "Virement bancaire"}));
    // The same entries as the menus, only in another order.
    std::vector<std::string> menus = listes::actives(conn, "methode_paiement");
    // "Interac" leads the menu while "American Express" leads by name, which proves the two orders
    // differ. Both lists are then sorted the same way to compare contents alone.
    EXPECT_EQ(menus.front(), "Interac");
    std::sort(menus.begin(), menus.end());
    std::vector<std::string> tries = par_nom;
    std::sort(tries.begin(), tries.end());
    EXPECT_EQ(menus, tries);
    // This key is not among the five lists, so the by-name variant must refuse it just as the
    // other calls do.
    EXPECT_THROW(listes::actives_par_nom(conn, "categorie_depense"), std::out_of_range);
}
