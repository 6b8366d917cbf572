/*
 * Checks the demonstration companies: what demo::creer_complete writes in the ready-made database,
 * and what preparing, resetting and failing do to the files on disk. The Demo fixture freezes the
 * clock and sets the data folder to "reel" in the test environment, so dates and paths can be
 * predicted. DemoComplete adds to it by building the full company and opening one connection,
 * which its tests read through c() and lignes(). Those tests often pick rows by position after
 * sorting by id, so they depend on the order in which the company is filled. The tests on Demo
 * itself call preparer, reinitialiser and creer_complete directly, then look at which files exist
 * and what they hold.
 */
#include "support/environnement.h"

#include "app/onglets/onglet_clients.h"
#include "app/rapports/document_pdf.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/lieux.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/demo.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/a_faire.h"
#include "moteur/documents/envoi.h"
#include "moteur/documents/factures.h"
#include "moteur/fiches/clients.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QTableWidget>

#include <map>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

// The day the fixture's clock is fixed to. Some literals below depend on it: 190 days earlier is
// 2024-12-07 and 100 days earlier is 2025-03-07, which is why the expected invoice numbers pass
// from 2024-002 to 2025-001. Another day could break them.
const QDate JOUR(2025, 6, 15);

// Counts back from JOUR, so a negative value gives a later day: avant(-10) is 2025-06-25. ISO
// dates sort as text in calendar order, which lets the overdue check compare these strings with <.
std::string avant(int jours) { return JOUR.addDays(-jours).toString(Qt::ISODate).toStdString(); }

// Bare names of the direct entries, folders and links included, without going down into
// subfolders. The error code keeps a folder that cannot be opened from throwing: the set is then
// empty.
std::set<std::string> noms(const fs::path& dossier) {
    std::set<std::string> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dossier, ec)) r.insert(e.path().filename().string());
    return r;
}

}  // namespace

// Common ground of all the tests here: a fixed time and a data folder of their own. It builds no
// company, so each test on it starts with nothing in the demo folder and sets up the state it
// needs.
class Demo : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        // The clock is fixed before anything is built, because the company's dates are counted
        // from it and the issue time is stored to the second: the documents are expected to carry
        // 2025-06-15 10:30:00.
        horloge::fixer(QDateTime(JOUR, QTime(10, 30, 0)));
        chemins::definir_dossier_donnees(chemin("reel"));
    }
    // Must name the same file as chemins::chemin_bd() once the "complete" mode is on; the test on
    // preparing twice asserts it. creer_complete refuses paths outside this place.
    fs::path complete() const { return chemin("reel/demo/complete/donnees.db"); }
};

// ------------------------------------------------------------ the complete company

class DemoComplete : public Demo {
protected:
    // Builds the company afresh for each test, then connects. The connection comes second because
    // it must open the finished file, not one still to be put in place.
    void SetUp() override {
        Demo::SetUp();
        demo::creer_complete(complete());
        conn_.emplace(bd::connexion(complete()));
    }
    void TearDown() override {
        // Closes the database before the base fixture takes the environment down around it.
        conn_.reset();
        Demo::TearDown();
    }
    // Valid only while conn_ holds a connection. A test that resets conn_ must not call this, or
    // lignes(), afterwards.
    bd::Connexion& c() { return *conn_; }
    std::vector<bd::Ligne> lignes(const std::string& sql, const bd::Parametres& p = {}) {
        return c().executer(sql, p).lignes;
    }
    // Optional so that it can be opened after the build and closed early, by TearDown or by a test
    // that needs the file released.
    std::optional<bd::Connexion> conn_;
};

TEST_F(DemoComplete, FichierCompletSeulementEtMarqueDeLaVersionQuiLaConstruit) {
    // The build goes through a file with this suffix; finding it here would mean that the finished
    // company was not moved into place or that the work file was left behind.
    EXPECT_EQ(noms(complete().parent_path()).count("donnees.db.construction"), 0U);
    EXPECT_TRUE(premier_demarrage::cluf_accepte(c()));
    EXPECT_EQ(c().valeur("SELECT texte FROM cluf").texte(), "(texte du CLUF — accepté d'office dans la démonstration)");
    EXPECT_EQ(c().valeur("SELECT nom_saisi FROM acceptation_cluf").texte(), "Compagnie de démonstration");
    // Beside the record of the numbers issued, only the version that built
    // it: a new company is no update, its first start goes straight on.
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM config WHERE cle NOT IN ('numeros_emis', 'version_app')").entier(), 0);
    EXPECT_EQ(config::lire(c(), demarrage::CLE_VERSION_APP), chemins::VERSION);
    // The connection is closed before the start-up analysis looks at the file by its path, as a
    // real first start would. From here on the test reads only the analysis result.
    conn_.reset();
    const demarrage::Analyse a = demarrage::analyser(complete(), chemins::VERSION);
    EXPECT_EQ(a.situation, "normale");
    // What an update dialog would count there, each kind by its name: nine
    // invoices, the issued quote, the practice draft and the recurring model;
    // the walk-in client left out of the seven.
    EXPECT_EQ(a.nb_factures, 12);
    EXPECT_EQ(a.documents.factures, 9);
    EXPECT_EQ(a.documents.notes_credit, 0);
    EXPECT_EQ(a.documents.soumissions, 1);
    EXPECT_EQ(a.documents.brouillons, 2);
    EXPECT_EQ(a.nb_clients, 7);
}

TEST_F(DemoComplete, EmetteurEtTaxes) {
    const auto e = c().premiere("SELECT * FROM emetteur");
    // The row above is read without any ORDER BY; it is the issuer for certain only because the
    // table holds exactly one.
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM emetteur").entier(), 1);
    EXPECT_EQ((*e)["nom_legal"].texte(), "Plomberie Exemple inc.");
    EXPECT_EQ((*e)["nom_commercial"].texte(), "Plomberie Exemple inc. (DÉMO)");
    EXPECT_EQ((*e)["neq"].texte(), "1234567890");
    EXPECT_EQ((*e)["rbq"].texte(), "5678-1234-01");
    EXPECT_EQ((*e)["adresse"].texte(), "123 rue Principale, Longueuil QC J4H 1A1");
    EXPECT_EQ((*e)["telephone"].texte(), "450 555-0147");
    EXPECT_EQ((*e)["regime"].texte(), "inscrit");
    EXPECT_EQ((*e)["no_tps"].texte(), "123456789RT0001");
    EXPECT_EQ((*e)["no_tvq"].texte(), "1234567890TQ0001");
    EXPECT_EQ((*e)["conditions_paiement"].texte(), "Net 30");
    // rfind with position 0 can match only at the start of the text, so a result of 0 means
    // "begins with". What follows the prefix is left open. The same test for a prefix is used on
    // the notes below.
    EXPECT_EQ((*e)["instructions_paiement"].texte().rfind("Virement Interac : ", 0), 0U);
    EXPECT_EQ((*e)["texte_pied"].texte(), "Merci de votre confiance!");
    EXPECT_NE((*e)["courriel"].texte().find('@'), std::string::npos);
    EXPECT_TRUE((*e)["langue_defaut"].est_nul());

    const auto r = lignes("SELECT date_effet, regime, no_tps, no_tvq, note FROM regime_historique");
    ASSERT_EQ(r.size(), 1U);
    EXPECT_EQ(r[0]["date_effet"].texte(), "2020-01-01");
    EXPECT_EQ(r[0]["note"].texte(), "Démo");
    EXPECT_EQ(r[0]["no_tvq"].texte(), "1234567890TQ0001");

    // The join gives one row per rate, not per tax. Three rows, with the three different codes
    // checked in the loop, show that each tax has a single rate and no older or later period.
    const auto t = lignes(
        "SELECT t.code, t.nom, t.ordre, r.taux, r.base, r.date_debut, r.date_fin FROM taxe t "
        "JOIN taux_taxe r ON r.taxe_id = t.id ORDER BY t.ordre");
    ASSERT_EQ(t.size(), 3U);
    const std::vector<std::tuple<std::string, std::string, std::string>> attendu{
        {"TPS", "Taxe sur les produits et services", "5"},
        {"TVQ", "Taxe de vente du Québec", "9.975"},
        {"TVH", "Taxe de vente harmonisée", "13"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t[i]["code"].texte(), std::get<0>(attendu[i]));
        EXPECT_EQ(t[i]["nom"].texte(), std::get<1>(attendu[i]));
        EXPECT_EQ(t[i]["ordre"].entier(), static_cast<std::int64_t>(i + 1));
        // Compared as Decimal built from text, so 9.975 is matched exactly, with no binary
        // rounding.
        EXPECT_EQ(t[i]["taux"].decimal(), Decimal::depuis_texte(std::get<2>(attendu[i])));
        EXPECT_EQ(t[i]["base"].texte(), "sous_total");
        EXPECT_EQ(t[i]["date_debut"].texte(), "2020-01-01");
        EXPECT_TRUE(t[i]["date_fin"].est_nul());
    }
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM audit_taux WHERE utilisateur = 'démo'").entier(), 6);
    // The same count without the filter: together the two lines show that no rate change was
    // logged under another user.
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM audit_taux").entier(), 6);
}

TEST_F(DemoComplete, ClientsNotesEtExemptions) {
    // Rows with systeme set are left out, which is how the walk-in client "Client occasionnel"
    // stays out of the seven. The indexes used on cl below are positions in this order of ids.
    const auto cl = lignes(
        "SELECT id, nom, type_cli, langue, exonere, motif_exoneration, note_interne FROM client "
        "WHERE COALESCE(systeme, 0) = 0 ORDER BY id");
    ASSERT_EQ(cl.size(), 7U);
    const std::vector<std::string> noms_clients{"Luc Exemple",      "Dépanneur Exemple",       "Conseil de bande Exemple",
                                                "Garderie Exemple (OBNL)", "Constructions Exemple Ltd", "Épicerie Exemple",
                                                "Example Consulting"};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(cl[i]["nom"].texte(), noms_clients[i]);
        // Every client explains the case it shows.
        EXPECT_EQ(cl[i]["note_interne"].texte().rfind("Cas de démo — ", 0), 0U) << noms_clients[i];
    }
    EXPECT_EQ(cl[0]["type_cli"].texte(), "particulier");
    EXPECT_EQ(cl[4]["langue"].texte(), "en");
    EXPECT_EQ(cl[6]["langue"].texte(), "en");
    EXPECT_EQ(cl[2]["exonere"].entier(), 1);
    EXPECT_EQ(cl[2]["motif_exoneration"].texte(), "Exonéré — statut autochtone, certificat R-458-2024 au dossier");
    EXPECT_EQ(cl[3]["motif_exoneration"].texte(), "Exonéré — organisme à but non lucratif (entente au dossier)");
    EXPECT_EQ(cl[0]["exonere"].entier(), 0);
    EXPECT_TRUE(cl[0]["motif_exoneration"].est_nul());
    EXPECT_EQ(cl[1]["note_interne"].texte(),
              "Cas de démo — client d'affaires régulier (taxable) avec une facture récurrente mensuelle. Regardez "
              "l'écran À faire : elle est due.");

    const auto courriel = lignes("SELECT client_id, courriel, principal FROM client_courriel");
    ASSERT_EQ(courriel.size(), 1U);
    EXPECT_EQ(courriel[0]["client_id"].entier(), cl[0]["id"].entier());
    EXPECT_EQ(courriel[0]["principal"].entier(), 1);
    // The clients list shows the address that documents are sent to.
    app::onglets::OngletClients onglet(c());
    QTableWidget* t = onglet.tbl_cli();
    // Without this flag a table that lacked the client's row would pass, since the loop would then
    // check nothing.
    bool vu = false;
    for (int r = 0; r < t->rowCount(); ++r) {
        // The name is expected in column 1 and the address in column 5 of the tab's table, so a
        // change in its column order must be carried over here.
        if (t->item(r, 1)->text() != QStringLiteral("Luc Exemple")) continue;
        EXPECT_EQ(t->item(r, 5)->text().toStdString(), courriel[0]["courriel"].texte());
        vu = true;
    }
    EXPECT_TRUE(vu);

    // Another province's tax does not apply to a client (nothing printed);
    // the two bodies are exempt of the taxes that do (their reason printed).
    std::map<std::string, std::string> exemptions;
    // The inner ORDER BY feeds the rows to group_concat by id, so the joined text can be compared
    // as a whole. The filter on portee matters because cible_id is joined to a client here, which
    // makes sense only for rows of that scope. System clients are not filtered out this time,
    // hence "Client occasionnel" among the expected names.
    for (const auto& l : lignes(
             "SELECT c.nom, group_concat(e.code_taxe || ' ' || e.genre || ' : ' || e.motif, ' | ') AS rangees "
             "FROM (SELECT * FROM exemption_taxe ORDER BY id) e JOIN client c ON c.id = e.cible_id "
             "WHERE e.portee = 'client' GROUP BY c.id")) {
        exemptions[l["nom"].texte()] = l["rangees"].texte();
    }
    const std::string quebec = "TVH non_applicable : Client au Québec — la TVH ne s'applique pas";
    // Whole maps are compared, so a client with a rule missing, a rule too many or the rules in
    // another order fails. The Ontario client is the mirror of the others: TPS and TVQ are set
    // aside and nothing is written for TVH, which leaves it to apply.
    EXPECT_EQ(exemptions,
              (std::map<std::string, std::string>{
                  {"Luc Exemple", quebec},
                  {"Dépanneur Exemple", quebec},
                  {"Conseil de bande Exemple",
                   "TPS exoneration : Exonéré — statut autochtone, certificat R-458-2024 | "
                   "TVQ exoneration : Exonéré — statut autochtone, certificat R-458-2024 | " +
                       quebec},
                  {"Garderie Exemple (OBNL)", "TPS exoneration : Exonéré — OBNL (entente au dossier) | "
                                              "TVQ exoneration : Exonéré — OBNL (entente au dossier) | " +
                                                  quebec},
                  {"Constructions Exemple Ltd", "TPS non_applicable : Client en Ontario — la TVH remplace TPS/TVQ | "
                                                "TVQ non_applicable : Client en Ontario — la TVH remplace TPS/TVQ"},
                  {"Épicerie Exemple", quebec},
                  {"Example Consulting", quebec},
                  {"Client occasionnel", quebec},
              }));
}

// Every client of the demonstration is where its address says, as its card
// reads it: none is left to choose, none is shown a contradiction.
TEST_F(DemoComplete, ChaqueClientEstOuSonAdresseLeDit) {
    const std::map<std::string, std::string> attendues{
        {"Luc Exemple", "QC"},      {"Dépanneur Exemple", "QC"},         {"Conseil de bande Exemple", "QC"},
        {"Garderie Exemple (OBNL)", "QC"}, {"Constructions Exemple Ltd", "ON"}, {"Épicerie Exemple", "QC"},
        {"Example Consulting", "QC"}};
    std::map<std::string, std::string> stockees;
    // For each client the address alone must lead to a place, and the stored province must not
    // contradict it; nullopt is the answer for no contradiction. The map kept on the side then
    // pins the province itself, since an agreement alone would not say which one was stored.
    for (const auto& l : lignes("SELECT nom, adresse, province FROM client WHERE COALESCE(systeme, 0) = 0")) {
        const std::string nom = l["nom"].texte(), adresse = l["adresse"].texte();
        stockees[nom] = l["province"].texte();
        EXPECT_TRUE(lieux::de_adresse(adresse)) << nom << " : " << adresse;
        EXPECT_EQ(clients::province_contredite(adresse, l["province"].texte()), std::nullopt) << nom;
    }
    EXPECT_EQ(stockees, attendues);
}

TEST_F(DemoComplete, Catalogue) {
    const auto a = lignes("SELECT code, unite, prix_unitaire, nature, type_art FROM article ORDER BY id");
    ASSERT_EQ(a.size(), 6U);
    std::vector<std::string> vus;
    for (const auto& l : a) {
        // Each article becomes one line: code, type, unit, price, nature. A null price is written
        // "-", which keeps it apart from a price of 0.00. The last article is a text with no
        // price, and its unit and nature read as empty, which explains the two spaces and the
        // trailing one in "GAR texte  - ".
        vus.push_back(l["code"].texte() + " " + l["type_art"].texte() + " " + l["unite"].texte() + " " +
                      (l["prix_unitaire"].est_nul() ? "-" : l["prix_unitaire"].decimal().quantize(-2).texte()) +
                      " " + l["nature"].texte());
    }
    EXPECT_EQ(vus, (std::vector<std::string>{"SRV-HR service heure 95.00 taxable", "DEPL-Z1 service forfait 45.00 taxable",
                                             "PIECE-STD bien unité 35.00 taxable", "ALIM-BASE bien unité 20.00 detaxee",
                                             "SANTE-EXO service forfait 60.00 exoneree", "GAR texte  - "}));
}

TEST_F(DemoComplete, DocumentsEmisAvecLeursTotauxFiges) {
    // One issued document as it must be stored. Dates are texts relative to JOUR, an empty
    // echeance means no due date (the quote), and taxes lists the stored tax rows in order, empty
    // when there must be none.
    struct Attendu {
        std::string type_doc, client, numero, emission, echeance, statut, total, taxes;
        bool paye;
    };
    // The amounts follow from the rates checked above. On 330.00, TPS is 16.50 and TVQ is 32.9175,
    // rounded to 32.92, for a total of 379.42; in Ontario the same 330.00 bears 13 % instead,
    // 42.90. Due dates fall 30 days after issue: issued 20 days ago gives avant(-10), ten days
    // from now.
    const std::vector<Attendu> attendus{
        {"facture", "Luc Exemple", "2024-001", avant(220), avant(190), "payee", "379.42", "TPS 16.50, TVQ 32.92", true},
        {"facture", "Dépanneur Exemple", "2024-002", avant(190), avant(160), "payee", "379.42", "TPS 16.50, TVQ 32.92", true},
        {"facture", "Dépanneur Exemple", "2025-001", avant(100), avant(70), "payee", "379.42", "TPS 16.50, TVQ 32.92", true},
        {"facture", "Luc Exemple", "2025-002", avant(75), avant(45), "emise", "379.42", "TPS 16.50, TVQ 32.92", false},
        {"facture", "Conseil de bande Exemple", "2025-003", avant(60), avant(30), "emise", "330.00", "", false},
        {"facture", "Garderie Exemple (OBNL)", "2025-004", avant(45), avant(15), "payee", "190.00", "", true},
        {"facture", "Constructions Exemple Ltd", "2025-005", avant(30), avant(0), "emise", "372.90", "TVH 42.90", false},
        {"facture", "Épicerie Exemple", "2025-006", avant(20), avant(-10), "emise", "478.45", "TPS 9.50, TVQ 18.95", false},
        {"facture", "Example Consulting", "2025-007", avant(15), avant(-15), "payee", "379.42", "TPS 16.50, TVQ 32.92", true},
        {"soumission", "Dépanneur Exemple", "S-2025-001", avant(6), "", "emise", "1667.14", "TPS 72.50, TVQ 144.64", false},
    };
    const auto docs = lignes(
        "SELECT f.*, c.nom AS client, c.langue AS langue_client FROM facture f JOIN client c ON c.id = f.client_id "
        "ORDER BY f.id");
    // The ten documents of the table plus the draft and the recurring model, which come last by id
    // and are checked in the next test. It is an ASSERT because the loop and the lines after it
    // index into docs.
    ASSERT_EQ(docs.size(), 12U);
    for (std::size_t i = 0; i < attendus.size(); ++i) {
        const auto& d = docs[i];
        const auto& a = attendus[i];
        const std::int64_t id = d["id"].entier();
        SCOPED_TRACE("document " + std::to_string(i + 1));
        EXPECT_EQ(d["type_doc"].texte(), a.type_doc);
        EXPECT_EQ(d["client"].texte(), a.client);
        EXPECT_EQ(d["numero"].texte(), a.numero);
        EXPECT_EQ(d["date_emission"].texte(), a.emission);
        EXPECT_EQ(d["date_echeance"].texte(), a.echeance);
        EXPECT_EQ(d["statut"].texte(), a.statut);
        EXPECT_EQ(d["total"].decimal(), Decimal::depuis_texte(a.total));
        EXPECT_EQ(d["regime_fige"].texte(), "inscrit");
        EXPECT_EQ(d["no_tps_fige"].texte(), "123456789RT0001");
        // The language is copied into the document when it is issued. It is compared with the
        // client's present language, which is right here because no client has changed since the
        // build.
        EXPECT_EQ(d["langue_figee"].texte(), d["langue_client"].texte());
        EXPECT_EQ(d["texte_pied_fige"].texte(), "Merci de votre confiance!");
        EXPECT_EQ(d["emis_le"].texte(), "2025-06-15 10:30:00");
        std::string taxes;
        // Rebuilds the text of the taxes from the stored rows. An exempt client must have no row
        // at all: a row at zero would give "TPS 0.00" and not the empty text expected.
        for (const auto& t : lignes("SELECT code_fige, montant FROM facture_taxe WHERE facture_id = ? ORDER BY id", {id})) {
            if (!taxes.empty()) taxes += ", ";
            taxes += t["code_fige"].texte() + " " + t["montant"].decimal().quantize(-2).texte();
        }
        EXPECT_EQ(taxes, a.taxes);
        const auto paiements = lignes("SELECT date_paiement, montant, methode, reference FROM paiement WHERE facture_id = ?", {id});
        if (a.paye) {
            ASSERT_EQ(paiements.size(), 1U);
            // A payment is dated 12 days after the issue: invoice 2024-001, issued on 2024-11-07,
            // is paid on 2024-11-19. The latest paid one, issued 15 days before JOUR, is thus paid
            // 3 days before it and not in the future.
            EXPECT_EQ(paiements[0]["date_paiement"].texte(),
                      QDate::fromString(QString::fromStdString(a.emission), Qt::ISODate).addDays(12).toString(Qt::ISODate).toStdString());
            EXPECT_EQ(paiements[0]["montant"].decimal(), Decimal::depuis_texte(a.total));
            EXPECT_EQ(paiements[0]["methode"].texte(), "Interac");
            EXPECT_TRUE(paiements[0]["reference"].est_nul());
            EXPECT_EQ(factures::solde(c(), id), Decimal(0));
        } else {
            EXPECT_TRUE(paiements.empty());
            // This also covers the quote: with no payment, its balance is its full total of
            // 1667.14.
            EXPECT_EQ(factures::solde(c(), id), Decimal::depuis_texte(a.total));
        }
    }
    EXPECT_EQ(docs[3]["note_interne"].texte().rfind("Cas de démo — cette facture est en retard", 0), 0U);
    EXPECT_EQ(docs[7]["note_interne"].texte(),
              "Cas de démo — une ligne détaxée et une ligne exonérée : les taxes ne portent que sur la main-d'œuvre "
              "(190\u00a0$).");
    EXPECT_TRUE(docs[0]["note_interne"].est_nul());
    // Of the 450.00, only 190.00 is taxed, at 9.50 and 18.95 (18.9525 rounded); the other 260.00
    // is zero-rated or exempt. That gives the total of 478.45 in the table above.
    EXPECT_EQ(docs[7]["sous_total"].decimal(), Decimal(450));
    // Lines are typed, not taken from the catalogue.
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM ligne_facture WHERE article_id IS NOT NULL").entier(), 0);
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM ligne_facture WHERE facture_id = ?", {docs[7]["id"]}).entier(), 3);
}

TEST_F(DemoComplete, BrouillonEtModeleRecurrent) {
    const auto docs = lignes("SELECT * FROM facture ORDER BY id");
    // Positions 10 and 11 follow the ten issued documents in id order. A draft has no number yet:
    // it must be null, not an empty or reserved one.
    const auto& brouillon = docs[10];
    EXPECT_EQ(brouillon["statut"].texte(), "brouillon");
    EXPECT_TRUE(brouillon["numero"].est_nul());
    EXPECT_EQ(brouillon["note_interne"].texte(),
              "Cas de démo — un brouillon : ouvrez-le, ajoutez une ligne, émettez-le. C'est ici qu'on s'exerce sans "
              "risque!");
    EXPECT_EQ(brouillon["est_recurrente"].entier(), 0);

    const auto& modele = docs[11];
    EXPECT_EQ(modele["statut"].texte(), "brouillon");
    EXPECT_EQ(modele["est_recurrente"].entier(), 1);
    EXPECT_EQ(modele["frequence"].texte(), "mensuelle");
    EXPECT_EQ(modele["prochaine_echeance"].texte(), avant(5));
    EXPECT_EQ(c().valeur("SELECT description FROM ligne_facture WHERE facture_id = ?", {modele["id"]}).texte(),
              "Entretien mensuel — plomberie");
    // Due from the build day.
    const auto dues = a_faire::recurrentes_dues(c(), avant(0));
    // The model's next date is 5 days in the past, so it is already due. The practice draft, which
    // is not recurring, must not be listed with it.
    ASSERT_EQ(dues.size(), 1U);
    EXPECT_EQ(dues[0]["id"].entier(), modele["id"].entier());
    // Overdue: 4 and 5 on the build day; 7 from the next day; 8 from D+11.
    const auto retard = [&](int jours_apres) {
        std::vector<std::string> r;
        for (const auto& l : a_faire::factures_en_retard(c(), 0, avant(-jours_apres))) {
            if (l["date_echeance"].texte() < avant(-jours_apres)) r.push_back(l["numero"].texte());
        }
        return r;
    };
    EXPECT_EQ(retard(0), (std::vector<std::string>{"2025-002", "2025-003"}));
    EXPECT_EQ(retard(1), (std::vector<std::string>{"2025-002", "2025-003", "2025-005"}));
    EXPECT_EQ(retard(11).size(), 4U);
}

TEST_F(DemoComplete, Depenses) {
    // Exactly one: the category used by the first expense must exist, and must not be there twice.
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM categorie_depense WHERE nom = 'Électricité'").entier(), 1);
    const auto f = lignes("SELECT nom, categorie_defaut, telephone, adresse, ville FROM fournisseur "
                          "WHERE COALESCE(systeme, 0) = 0 ORDER BY id");
    ASSERT_EQ(f.size(), 2U);
    EXPECT_EQ(f[0]["telephone"].texte(), "1 888 555-0163");
    EXPECT_TRUE(f[0]["adresse"].est_nul());
    EXPECT_EQ(f[1]["ville"].texte(), "Longueuil");

    // A LEFT JOIN, because the third expense has no supplier record, only a name typed in
    // fournisseur_texte; an inner join would drop it and the count of three would fail.
    const auto d = lignes(
        "SELECT d.id, d.date_depense, f.nom AS fournisseur, d.fournisseur_texte, d.montant_total, d.tps_payee, "
        "d.tvq_payee, d.methode, d.no_facture, d.description, d.categorie FROM depense d "
        "LEFT JOIN fournisseur f ON f.id = d.fournisseur_id ORDER BY d.id");
    ASSERT_EQ(d.size(), 3U);
    EXPECT_EQ(d[0]["date_depense"].texte(), avant(10));
    EXPECT_EQ(d[0]["fournisseur"].texte(), "Électricité Exemple");
    EXPECT_EQ(d[0]["categorie"].texte(), "Électricité");
    EXPECT_EQ(d[0]["montant_total"].decimal(), Decimal::depuis_texte("142.50"));
    // The total includes the taxes: 142.50 / 1.14975 is about 123.94, and 9.975 % of that is
    // 12.36.
    EXPECT_EQ(d[0]["tvq_payee"].decimal(), Decimal::depuis_texte("12.36"));
    EXPECT_EQ(d[0]["methode"].texte(), "Virement");
    EXPECT_EQ(d[1]["date_depense"].texte(), avant(18));
    EXPECT_EQ(d[1]["categorie"].texte(), "Matériel");
    EXPECT_EQ(d[1]["no_facture"].texte(), "GPM-88231");
    EXPECT_EQ(d[2]["date_depense"].texte(), avant(3));
    EXPECT_TRUE(d[2]["fournisseur"].est_nul());
    EXPECT_EQ(d[2]["fournisseur_texte"].texte(), "Magasin Exemple");
    // This expense is split: its category is null because each of its lines carries its own.
    EXPECT_TRUE(d[2]["categorie"].est_nul());
    EXPECT_TRUE(d[2]["description"].est_nul());

    const auto v = lignes("SELECT position, description, categorie, montant FROM depense_ligne WHERE depense_id = ? "
                          "ORDER BY position",
                          {d[2]["id"]});
    ASSERT_EQ(v.size(), 2U);
    EXPECT_EQ(v[0]["description"].texte(), "Lave-vitre");
    EXPECT_EQ(v[0]["categorie"].texte(), "Véhicule");
    EXPECT_EQ(v[1]["position"].entier(), 2);
    // The lines of a split expense must add up to its total, or reports by category would not
    // agree with the expense.
    EXPECT_EQ(v[0]["montant"].decimal() + v[1]["montant"].decimal(), d[2]["montant_total"].decimal());
}

// ------------------------------------------------------------ preparing and starting over

TEST_F(Demo, PreparerConstruitUneFoisEtGardeLesChangements) {
    chemins::activer_mode_demo("complete");
    // An ASSERT, since the rest is meaningless if the program's own database is not the file that
    // this test opens.
    ASSERT_EQ(chemins::chemin_bd(), complete());
    demo::preparer("complete");
    {
        // The block closes this connection before preparer runs again on the same file. The added
        // client is the mark that a rebuild would wipe out.
        auto c = bd::connexion(complete());
        c.executer("INSERT INTO client (nom) VALUES ('Ajouté par moi')");
        c.commit();
    }
    // Forty days later, so that a rebuild would show in the dates as well: the oldest invoice
    // would move from 2024-11-07 to 2024-12-17.
    horloge::fixer(QDateTime(JOUR.addDays(40), QTime(8, 0)));
    demo::preparer("complete");
    auto c = bd::connexion(complete());
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE nom = 'Ajouté par moi'").entier(), 1);
    EXPECT_EQ(c.valeur("SELECT MIN(date_emission) FROM facture").texte(), avant(220));
}

TEST_F(Demo, PreparerViergeNeCreeRien) {
    chemins::activer_mode_demo("vierge");
    demo::preparer("vierge");
    // The empty demonstration gets no database from preparer, and the other company must not be
    // built in its stead.
    EXPECT_FALSE(fs::exists(chemin("reel/demo/vierge/donnees.db")));
    EXPECT_FALSE(fs::exists(complete()));
}

TEST_F(Demo, ReinitialiserNeToucheQueSonDossier) {
    // The contents are plain words, not databases: they are only read back to show that the files
    // outside the reset folder kept them.
    test::ecrire_fichier(chemin("reel/donnees.db"), "réel");
    test::ecrire_fichier(chemin("reel/demo/vierge/donnees.db"), "vierge");
    test::ecrire_fichier(chemin("reel/demo/complete/donnees.db"), "complete");
    test::ecrire_fichier(chemin("reel/demo/complete/Documents de la démo/Factures/DÉMO — Facture 2025-001.pdf"), "pdf");
    demo::reinitialiser("complete");
    EXPECT_FALSE(fs::exists(chemin("reel/demo/complete")));
    EXPECT_EQ(test::lire_fichier(chemin("reel/demo/vierge/donnees.db")), "vierge");
    EXPECT_EQ(test::lire_fichier(chemin("reel/donnees.db")), "réel");
    // The folder is already gone at this point; resetting again must be a quiet no-op.
    EXPECT_NO_THROW(demo::reinitialiser("complete"));
    // From inside a demonstration, the other one is still found at its place.
    chemins::activer_mode_demo("vierge");
    demo::reinitialiser("vierge");
    EXPECT_FALSE(fs::exists(chemin("reel/demo/vierge")));
    EXPECT_EQ(test::lire_fichier(chemin("reel/donnees.db")), "réel");
}

// A demonstration folder reached through a link is another folder: the
// reset refuses it and deletes nothing there.
TEST_F(Demo, ReinitialiserRefuseUnLien) {
    test::ecrire_fichier(chemin("reel/donnees.db"), "réel");
    test::ecrire_fichier(chemin("home/Projets/complete/plan.txt"), "à moi");
    // First case: the link is the parent folder "demo", so "complete" itself is a true folder, but
    // one that lies in the user's projects.
    fs::create_directory_symlink(chemin("home/Projets"), chemin("reel/demo"));
    EXPECT_THROW(demo::reinitialiser("complete"), ErreurValidation);
    EXPECT_EQ(test::lire_fichier(chemin("home/Projets/complete/plan.txt")), "à moi");

    // fs::remove takes away the link and not its target. "demo" then becomes a real folder, for
    // the second case, where "complete" itself is the link.
    fs::remove(chemin("reel/demo"));
    fs::create_directories(chemin("reel/demo"));
    fs::create_directory_symlink(chemin("home/Projets/complete"), chemin("reel/demo/complete"));
    EXPECT_THROW(demo::reinitialiser("complete"), ErreurValidation);
    EXPECT_EQ(test::lire_fichier(chemin("home/Projets/complete/plan.txt")), "à moi");
}

// With the data folder set to the home folder, the demonstration's folder
// may already hold the user's own files: the reset removes only the
// demonstration's, and leaves the folder when anything else is left.
TEST_F(Demo, ReinitialiserNeRetireQueLesFichiersDeLaDemo) {
    const fs::path d = chemin("reel/demo/complete");
    test::ecrire_fichier(d / "mon_projet/plan.txt", "à moi");
    test::ecrire_fichier(d / "notes.txt", "à moi aussi");
    test::ecrire_fichier(chemin("ailleurs/cible.txt"), "pas touché");
    // A link is not one of the program's files: it must stay in place, and the file it points to
    // must not be reached through it.
    fs::create_symlink(chemin("ailleurs/cible.txt"), d / "lien");
    // A sample of what the program may leave: the database and its journal, logs, lock, internal
    // copies, a document and a temporary file with a random-looking ending. The reset must know
    // them all by name or pattern, since the user's files lie beside them.
    for (const char* nom : {"donnees.db", "donnees.db-journal", "coffre.json", "journal_acces.log", "poste_actif.lock",
                            "erreurs.log", "rappel.json", "sauvegardes_internes/avant_migration_v003_20250615_103000.db",
                            "Documents de la démo/Factures/DÉMO — Facture 2025-001.pdf", ".coffre.json.Ab12Cd"}) {
        test::ecrire_fichier(d / nom, "démo");
    }
    demo::reinitialiser("complete");
    // The two subfolders that held only the program's files must be gone too, once emptied.
    EXPECT_EQ(noms(d), (std::set<std::string>{"mon_projet", "notes.txt", "lien"}));
    EXPECT_EQ(test::lire_fichier(d / "mon_projet/plan.txt"), "à moi");
    EXPECT_EQ(test::lire_fichier(chemin("ailleurs/cible.txt")), "pas touché");
}

// A demonstration used for real (its documents, a report, a backup, a
// year-end package, a safety copy), with the user's own files put among
// them: the reset removes everything the program made and nothing else.
TEST_F(Demo, ReinitialiserGardeCeQueLUtilisateurAMisDansLaDemo) {
    chemins::activer_mode_demo("complete");
    demo::preparer("complete");
    const fs::path d = chemin("reel/demo/complete");
    const fs::path documents = chemins::preparer_dossier_visible();
    ASSERT_EQ(documents, d / "Documents de la démo");
    {
        // Each call adds files of a different kind, and the connection is closed before the reset
        // deletes the database.
        bd::Connexion c = bd::connexion(chemins::chemin_bd());
        const auto facture = c.premiere("SELECT id, numero FROM facture WHERE type_doc='facture' AND numero IS NOT NULL");
        ASSERT_TRUE(facture);
        app::rapports::ecrire_pdf_document(c, (*facture)[0].entier(), envoi::chemin_pdf("Facture", (*facture)[1].texte()));
        rapport_xlsx::generer(c, "2025-01-01", "2025-12-31", chemins::dossier_rapports());
        sauvegarde::sauvegarder_destinations(c, sauvegarde::lire_reglages(c).premier_endroit());
        paquet_comptable::preparer(c, "2025-01-01", "2025-12-31", app::rapports::ecrire_pdf_document);
        c.fermer();
    }
    test::ecrire_fichier(d / "sauvegardes_internes/avant_migration_v003_20250615_103000.db", "copie");
    // Files of the user placed where the program writes, some with names close to its own:
    // "Facture 2025-010.pdf" lacks only the "DÉMO — " prefix, and "donnees_perso.db" sits in the
    // backup folder. A rule based on the folder or the extension alone would delete them.
    const std::map<std::string, std::string> a_l_utilisateur{
        {"Documents de la démo/mes notes.txt", "à moi"},
        {"Documents de la démo/Factures/Facture 2025-010.pdf", "ma vraie facture"},
        {"Documents de la démo/Rapports/budget.xlsx", "mon budget"},
        {"Documents de la démo/Sauvegardes/photo.jpg", "ma photo"},
        {"Documents de la démo/Sauvegardes/Plomberie Exemple inc. (DÉMO)/Donnees/donnees_perso.db", "à moi"},
        {"sauvegardes_internes/ma copie.db", "ma copie"},
    };
    for (const auto& [nom, contenu] : a_l_utilisateur) test::ecrire_fichier(d / nom, contenu);
    std::size_t fichiers_avant = 0;
    for (const auto& e : fs::recursive_directory_iterator(d)) fichiers_avant += e.is_regular_file() ? 1 : 0;
    // Guards the test itself: with six files of the user there must be at least 17 in all, so more
    // than ten were made by the program. Otherwise the reset would have little to remove and the
    // comparison below would prove little.
    ASSERT_GT(fichiers_avant, a_l_utilisateur.size() + 10);

    demo::reinitialiser("complete");
    std::map<std::string, std::string> restes;
    for (const auto& e : fs::recursive_directory_iterator(d)) {
        if (e.is_regular_file()) restes[fs::relative(e.path(), d).string()] = test::lire_fichier(e.path());
    }
    // Equality works both ways: a file of the user lost or altered fails, and so does a file of
    // the program left behind.
    EXPECT_EQ(restes, a_l_utilisateur);
    // The map above holds regular files only, so an empty folder left behind would not show in it;
    // this one is checked by itself.
    EXPECT_FALSE(fs::exists(d / "Documents de la démo/Fermetures d'année"));
}

TEST_F(Demo, SortesEtCheminsRefuses) {
    test::ecrire_fichier(chemin("reel/donnees.db"), "réel");
    // Only the exact kinds are accepted: "Complete" fails on its capital letter, and the empty,
    // parent and root forms must never be joined to a path and deleted. The try block is there to
    // check the message too, and an exception of another type would escape and fail the test.
    for (const std::string sorte : {"", "..", "../..", "Complete", "reel", "/"}) {
        try {
            demo::reinitialiser(sorte);
            ADD_FAILURE() << "accepté : " << sorte;
        } catch (const ErreurValidation& e) {
            EXPECT_EQ(e.what(), "Démo inconnue : " + sorte);
        }
    }
    // The third path starts inside the demo folder but resolves to reel/donnees.db, the real data,
    // so comparing only its beginning would let it through. The last one is relative and has no
    // folder at all.
    for (const fs::path& p : {chemin("reel/donnees.db"), chemin("reel/demo/donnees.db"),
                              chemin("reel/demo/complete/../../donnees.db"), chemin("ailleurs/donnees.db"),
                              fs::path("donnees.db")}) {
        EXPECT_THROW(demo::creer_complete(p), ErreurValidation) << p;
    }
    EXPECT_EQ(test::lire_fichier(chemin("reel/donnees.db")), "réel");
    // A refusal must come before any folder is created for the target.
    EXPECT_FALSE(fs::exists(chemin("ailleurs")));
}

TEST_F(Demo, EchecEnCoursNeLaissePasDeDemiCompagnie) {
    // The build's journal cannot be created: the first write fails.
    fs::create_directories(chemin("reel/demo/complete/donnees.db.construction-journal/bloque"));
    EXPECT_ANY_THROW(demo::creer_complete(complete()));
    // Only the obstacle placed by the test is left: neither the work file nor a donnees.db may
    // remain.
    EXPECT_EQ(noms(complete().parent_path()), (std::set<std::string>{"donnees.db.construction-journal"}));
    fs::remove_all(complete().parent_path());

    // The company cannot be put in place at the end: nothing half-made stays.
    fs::create_directories(complete() / "bloque");
    EXPECT_ANY_THROW(demo::creer_complete(complete()));
    EXPECT_EQ(noms(complete().parent_path()).count("donnees.db.construction"), 0U);
    EXPECT_TRUE(fs::is_directory(complete() / "bloque"));
}

TEST_F(Demo, ReconstruireRemplaceLAncienFichier) {
    // The old file is not even a database, so the rebuild cannot rely on opening it; the twelve
    // documents show that it was replaced as a whole.
    test::ecrire_fichier(complete(), "ancienne démo");
    demo::creer_complete(complete());
    auto c = bd::connexion(complete());
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM facture").entier(), 12);
}
