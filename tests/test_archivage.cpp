/*
 * Tests the archiving rules for clients and articles against a database: text and digit folding,
 * labels, archiving and reactivation, usage counts and the search for similar clients. The folding
 * tests run on plain tables of cases, while the others insert rows through the fixture's
 * connection, call the engine, then read the rows or the returned matches back. The duplicate
 * tests fill a probe with designated fields and compare the matches in order, since their ranking
 * is part of what is expected.
 */
#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/fiches/archivage.h"

#include <QDateTime>

using namespace moteur;

namespace {

// An empty optional stands for a missing value, as opposed to an empty string; failure messages
// show it as "(nul)".
struct CasTexte {
    std::optional<std::string> entree;
    std::string attendu;
};

// Flattens each match to one string, so that a single comparison covers ids, archived state,
// reasons and both orders. Client 7, archived, with one reason gives "7A:même nom|".
std::vector<std::string> raisons(const std::vector<archivage::Semblable>& s) {
    std::vector<std::string> r;
    for (const auto& m : s) {
        std::string ligne = std::to_string(m.id) + (m.archive ? "A" : "") + ":";
        for (const auto& x : m.raisons) ligne += x + "|";
        r.push_back(ligne);
    }
    return r;
}

class Archivage : public test::EnvironnementTest {
protected:
    // Inserts a client and returns its id. The nom column receives the surname, or the company
    // when the surname is empty. The e-mail comes before the mobile number in the parameters, so a
    // test that wants only a mobile must pass an empty e-mail.
    std::int64_t client(const std::string& nom_famille, const std::string& prenom = "",
                        const std::string& compagnie = "", const std::string& telephone = "",
                        const std::string& courriel = "", const std::string& cellulaire = "") {
        // Empty arguments are stored as NULL, so an omitted field is absent from the row instead
        // of being an empty text.
        auto vide_nul = [](const std::string& s) { return s.empty() ? bd::Valeur() : bd::Valeur(s); };
        return conn
            .executer("INSERT INTO client (nom, nom_famille, prenom, compagnie, telephone, courriel_affiche, "
                      "cellulaire) VALUES (?,?,?,?,?,?,?)",
                      {nom_famille.empty() ? compagnie : nom_famille, vide_nul(nom_famille), vide_nul(prenom),
                       vide_nul(compagnie), vide_nul(telephone), vide_nul(courriel), vide_nul(cellulaire)})
            .dernier_id;
    }

    bd::Connexion conn = nouvelle_base();
};

}  // namespace

TEST(ArchivagePlat, Tableau) {
    // Accents are dropped, letters lowered, and each run of other characters becomes one space,
    // with none left at the ends. Letters such as œ and ß, which have no base letter plus accent,
    // act as separators: "Bœuf" gives "b uf".
    const std::vector<CasTexte> cas = {
        {std::nullopt, ""},
        {"  Dépanneur Éclair inc.  ", "depanneur eclair inc"},
        {"DEPANNEUR   eclair---INC", "depanneur eclair inc"},
        {"Bœuf Plus", "b uf plus"},
        {"Straße", "stra e"},
        {"Émile.Roy@Exemple.ca", "emile roy exemple ca"},
        {"emile_roy-exemple.ca", "emile roy exemple ca"},
        {"Ça  coûte ١٢ $", "ca coute"},  // non-ASCII digits separate
    };
    for (const auto& c : cas) EXPECT_EQ(archivage::_plat(c.entree), c.attendu) << c.entree.value_or("(nul)");
    // Two addresses differing only by a separator missing between two groups differ.
    EXPECT_NE(archivage::_plat("jean.roy@x.ca"), archivage::_plat("jeanroy@x.ca"));
}

TEST(ArchivageChiffres, Tableau) {
    const std::vector<CasTexte> cas = {
        {std::nullopt, ""},
        {"450 555-1234", "4505551234"},
        {"(450) 555 1234", "4505551234"},
        {"4505551234", "4505551234"},
        {"poste ٣", "٣"},  // a decimal digit of another script is kept as is
        {"aucun", ""},
    };
    for (const auto& c : cas) EXPECT_EQ(archivage::_chiffres(c.entree), c.attendu) << c.entree.value_or("(nul)");
}

TEST_F(Archivage, Etiquettes) {
    struct Cas {
        const char* nom;
        const char* nom_famille;
        const char* prenom;
        const char* compagnie;
        std::string attendu;
    };
    // Surname and given name are trimmed and joined by a comma; nom serves only when both are
    // blank. A non-empty company is appended untrimmed, even after an empty name, hence " —   "
    // for two spaces. When nothing is left, the label falls back to the id.
    const std::vector<Cas> cas = {
        {"Roy", "Roy", "Émile", nullptr, "Roy, Émile"},
        {"x", "  Roy ", " ", nullptr, "Roy"},
        {"x", nullptr, "Émile", nullptr, "Émile"},
        {"Affichage", nullptr, nullptr, nullptr, "Affichage"},
        {"Affichage", "Roy", "Émile", "Roy inc.", "Roy, Émile — Roy inc."},
        {"", nullptr, nullptr, "Acme", " — Acme"},
        {"", nullptr, nullptr, "  ", " —   "},
        {"", nullptr, nullptr, "", "Client #"},
    };
    for (const auto& c : cas) {
        // Keeps nullptr (NULL) distinct from "", which the last two kinds of company case rely on.
        auto n = [](const char* s) { return s ? bd::Valeur(s) : bd::Valeur(); };
        const auto id = conn.executer("INSERT INTO client (nom, nom_famille, prenom, compagnie) VALUES (?,?,?,?)",
                                      {c.nom, n(c.nom_famille), n(c.prenom), n(c.compagnie)})
                            .dernier_id;
        const auto ligne = conn.premiere("SELECT * FROM client WHERE id=?", {id});
        // The id is known only after the insertion, so the table holds the bare prefix and the
        // number is added here.
        const std::string attendu = c.attendu == "Client #" ? "Client #" + std::to_string(id) : c.attendu;
        EXPECT_EQ(archivage::_etiquette(*ligne), attendu);
    }
}

TEST_F(Archivage, ArchiverEtReactiver) {
    // The clock must be fixed before archiving, because the stored timestamp is compared to the
    // second.
    horloge::fixer(QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6)));
    const auto id = client("Roy");
    conn.executer("INSERT INTO article (code) VALUES ('A1')");
    const auto article = conn.dernier_id();

    archivage::archiver(conn, "client", id);
    archivage::archiver(conn, "article", article);
    for (const char* table : {"client", "article"}) {
        // A table name cannot be a bound parameter, so it is concatenated, from the fixed list
        // above.
        const auto r = conn.premiere(std::string("SELECT actif, archive_le FROM ") + table + " WHERE id=?",
                                     {table == std::string("client") ? id : article});
        EXPECT_EQ((*r)["actif"].entier(), 0);
        EXPECT_EQ((*r)["archive_le"].texte(), "2025-02-03 14:05:06");
    }
    archivage::reactiver(conn, "client", id);
    const auto r = conn.premiere("SELECT actif, archive_le FROM client WHERE id=?", {id});
    EXPECT_EQ((*r)["actif"].entier(), 1);
    EXPECT_TRUE((*r)["archive_le"].est_nul());
    // An id that matches no row is accepted silently.
    EXPECT_NO_THROW(archivage::archiver(conn, "client", 9999));
}

TEST_F(Archivage, AutreTableRefuseeSansRienEcrire) {
    // Closes whatever the fixture's setup left open, so the final check on the transaction
    // concerns only the refused calls.
    conn.commit();
    const auto avant = conn.compteur_changements();
    // The name must match exactly: "CLIENT" is refused although SQL ignores case in unquoted
    // names.
    for (const char* table : {"fournisseur", "client WHERE 1=1; --", "CLIENT", ""}) {
        EXPECT_THROW(archivage::archiver(conn, table, 1), std::invalid_argument) << table;
        EXPECT_THROW(archivage::reactiver(conn, table, 1), std::invalid_argument) << table;
    }
    EXPECT_EQ(conn.compteur_changements(), avant);
    EXPECT_FALSE(conn.transaction_ouverte());
}

TEST_F(Archivage, Utilisation) {
    const auto id = client("Roy");
    conn.executer("INSERT INTO article (code) VALUES ('A1')");
    const auto article = conn.dernier_id();
    conn.executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (?, 'facture', 'brouillon')", {id});
    const auto f1 = conn.dernier_id();
    conn.executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (?, 'soumission', 'brouillon')", {id});
    const auto f2 = conn.dernier_id();
    for (int i = 0; i < 3; ++i)
        conn.executer("INSERT INTO ligne_facture (facture_id, article_id) VALUES (?,?)", {f1, article});
    conn.executer("INSERT INTO ligne_facture (facture_id, article_id) VALUES (?,?)", {f2, article});

    EXPECT_EQ(archivage::utilisation(conn, "client", id).documents, 2);
    // Articles are counted by line, not by distinct document: three lines on the first plus one on
    // the second make 4. Any table name other than "client" seen here is counted the same way.
    EXPECT_EQ(archivage::utilisation(conn, "article", article).documents, 4);
    EXPECT_EQ(archivage::utilisation(conn, "n_importe_quoi", article).documents, 4);
    EXPECT_EQ(archivage::utilisation(conn, "client", 777).documents, 0);
}

TEST_F(Archivage, RaisonsDansLOrdreEtUneSeuleFois) {
    // Telephone and mobile hold the same number, so both match the probe, yet the reason must
    // appear once.
    const auto tout = client("Tremblay", "Marie", "Boulangerie Marie", "450 555-1234", "marie@pain.ca", "450 555-1234");
    const auto s = archivage::doublons_client(conn, {.nom_famille = "TREMBLAY",
                                                    .prenom = "marie",
                                                    .compagnie = "boulangerie marie",
                                                    .telephone = "(450) 555 1234",
                                                    .courriel = "MARIE@PAIN.CA"});
    // Stops the test here if the count is wrong, since s[0] is read next.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].id, tout);
    EXPECT_EQ(s[0].raisons,
              (std::vector<std::string>{"même téléphone", "même courriel", "même compagnie", "même nom et prénom"}));
    EXPECT_FALSE(s[0].archive);
    EXPECT_EQ(s[0].etiquette, "Tremblay, Marie — Boulangerie Marie");
}

TEST_F(Archivage, ChaqueEpreuveSeule) {
    const auto a = client("Gagnon", "Luc", "", "", "", "819-555-0000");
    const auto b = client("Gagnon", "Paul");
    struct Cas {
        archivage::Sonde sonde;
        std::vector<std::string> attendu;
    };
    // A telephone is also compared with the mobile, but a leading 1 is not removed. A differing
    // given name weakens the reason to "même nom", and a given name alone matches nobody.
    // Excluding id 0 excludes no one.
    const std::vector<Cas> cas = {
        {{.telephone = "8195550000"}, {std::to_string(a) + ":même téléphone|"}},
        {{.telephone = "1 819 555-0000"}, {}},
        {{.nom_famille = "gagnon", .prenom = "Luc"},
         {std::to_string(a) + ":même nom et prénom|", std::to_string(b) + ":même nom|"}},
        {{.nom_famille = "Gagnon", .prenom = "Marc"},
         {std::to_string(a) + ":même nom|", std::to_string(b) + ":même nom|"}},
        {{.nom_famille = "Roy", .prenom = "Luc"}, {}},
        {{.prenom = "Luc"}, {}},
        {{.nom_famille = "Gagnon", .exclure_id = a}, {std::to_string(b) + ":même nom|"}},
        {{.nom_famille = "Gagnon", .exclure_id = 0},
         {std::to_string(a) + ":même nom|", std::to_string(b) + ":même nom|"}},
    };
    for (const auto& c : cas) EXPECT_EQ(raisons(archivage::doublons_client(conn, c.sonde)), c.attendu);
}

TEST_F(Archivage, ArchivesDAbordPuisLePlusDeRaisons) {
    const auto actif3 = client("Roy", "", "Roy inc.", "555-1111");
    const auto actif1 = client("Roy");
    const auto actif2a = client("Roy", "", "Roy inc.");
    const auto archive1 = client("Roy");
    const auto actif2b = client("Roy", "", "Roy inc.");
    archivage::archiver(conn, "client", archive1);
    // A NULL systeme must count as an ordinary client, so this row has to stay among the
    // candidates.
    conn.executer("UPDATE client SET systeme=NULL WHERE id=?", {actif1});

    const auto s = archivage::doublons_client(conn, {.nom_famille = "roy", .compagnie = "ROY INC", .telephone = "5551111"});
    std::vector<std::int64_t> ids;
    for (const auto& m : s) ids.push_back(m.id);
    // The archived client leads with a single reason; the active ones follow with 3, 2, 2 and 1
    // reasons, the tie keeping the lower id first.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{archive1, actif3, actif2a, actif2b, actif1}));
    EXPECT_TRUE(s[0].archive);

    const auto sans_archives =
        archivage::doublons_client(conn, {.nom_famille = "roy", .inclure_archives = false});
    for (const auto& m : sans_archives) EXPECT_NE(m.id, archive1);
    EXPECT_EQ(sans_archives.size(), 4u);
}

TEST_F(Archivage, LeClientDeComptoirNEstJamaisCandidat) {
    EXPECT_TRUE(archivage::doublons_client(conn, {.nom_famille = "Client occasionnel"}).empty());
    EXPECT_TRUE(archivage::doublons_client(conn, {.compagnie = "Client occasionnel"}).empty());
    // Puts the probed surname on the system row itself, so that only its systeme flag can keep it
    // out of the matches.
    conn.executer("UPDATE client SET nom_famille='Client occasionnel' WHERE systeme=1");
    EXPECT_TRUE(archivage::doublons_client(conn, {.nom_famille = "client occasionnel"}).empty());
}
