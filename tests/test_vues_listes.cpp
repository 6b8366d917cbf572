// What the list tabs show, as the engine reads it: documents of a period
// with their footer, expenses with their totals, clients, articles and
// suppliers with their living and archived entries.

#include "moteur/commun/horloge.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/machine.h"

#include "support/base_societe.h"

#include <algorithm>

namespace {

namespace bd = moteur::bd;
namespace vues = moteur::vues_listes;
using moteur::Decimal;
using test::Document;

// Expected amounts are built from text, so the comparisons are between decimals and no binary
// rounding of a literal such as 1264.72 gets in.
Decimal D(const char* t) { return Decimal::depuis_texte(t); }

// Both ends belong to the period: the tests below expect documents dated 2025-01-01 and 2025-12-31
// in the list, and those of the day before and the day after out of it.
const vues::Periode ANNEE{"2025-01-01", "2025-12-31"};
// A fixed day handed to the views, so that what counts as late does not change with the machine's
// clock. Due dates in the tests are chosen around it.
const std::string AUJOURDHUI = "2025-06-30";

// The fixture adds to the base what the seeding helper s() is not used for here: drafts and due
// dates, written by plain SQL through the connection c(). The helpers hand back row ids, and most
// tests compare lists of ids.
class VuesListes : public test::BaseSociete {
protected:

    // Inserts a draft without naming the numero column, which is why the view is expected to give
    // no number for it. With no date passed, the draft has none, and it must still be listed. The
    // id returned is the one of the row just inserted.
    std::int64_t brouillon(std::int64_t client, const std::string& type = "facture",
                           const std::optional<std::string>& date = std::nullopt) {
        return c()
            .executer("INSERT INTO facture (client_id, type_doc, statut, date_emission) VALUES (?,?,'brouillon',?)",
                      {client, type, date})
            .dernier_id;
    }
    // Sets the due date on a document already inserted. Call it before reading the list, since the
    // late state is worked out from this date and the day given in the filter.
    void echeance(std::int64_t id, const std::string& date) {
        c().executer("UPDATE facture SET date_echeance=? WHERE id=?", {date, id});
    }
    // The filter's fields go by position: period, client, status, today, limit. No client and an
    // empty status mean no filtering on them, and 400 is the limit the normal mode gives, checked
    // further down.
    vues::ListeDocuments documents(const vues::FiltreDocuments& f = {ANNEE, {}, "", AUJOURDHUI, 400}) {
        return vues::documents(c(), f);
    }
    // Keeps the order of the lines, so comparing with an expected vector checks the sort as well
    // as the content.
    static std::vector<std::int64_t> ids(const vues::ListeDocuments& l) {
        std::vector<std::int64_t> r;
        for (const auto& d : l.lignes) r.push_back(d.id);
        return r;
    }

};

// ------------------------------------------------------------ documents

TEST_F(VuesListes, LEntrepriseEstVideSansClientASoiNiDocument) {
    // The walk-in client alone is no client of the user's.
    EXPECT_TRUE(vues::entreprise_vide(c()));
    // This client is in the base without the test creating it; it is found by its systeme mark.
    const std::int64_t occasionnel = c().valeur("SELECT id FROM client WHERE systeme=1").entier();
    // One draft is enough for the company to count as begun, even when it is made out to the
    // walk-in client.
    const std::int64_t doc = brouillon(occasionnel, "soumission");
    EXPECT_FALSE(vues::entreprise_vide(c()));
    // With the draft gone the answer must go back to empty: it depends on the rows present now,
    // not on what once existed.
    c().executer("DELETE FROM facture WHERE id=?", {doc});
    EXPECT_TRUE(vues::entreprise_vide(c()));
    // An archived client of the user's is one.
    const std::int64_t client = s().client("Roy");
    c().executer("UPDATE client SET actif=0, archive_le='2025-01-01' WHERE id=?", {client});
    EXPECT_FALSE(vues::entreprise_vide(c()));
}

// The ids rise in the order of insertion, so the drafts are mixed in among the issued invoices on
// purpose, to tell the expected order from a plain sort by id.
TEST_F(VuesListes, DocumentsBrouillonsDAbordPuisLaPeriodeParIdDecroissant) {
    const auto roy = s().client("Roy");
    const auto avant = s().document(Document("facture", "2024-001", 1, "2024-12-31").de(roy));
    const auto f1 = s().document(Document("facture", "2025-001", 1, "2025-01-01").de(roy));
    // A draft dated 2019, far outside the period: the period does not apply to drafts.
    const auto vieux_brouillon = brouillon(roy, "soumission", "2019-03-03");
    const auto f2 = s().document(Document("facture", "2025-002", 2, "2025-12-31").de(roy));
    const auto brouillon_recent = brouillon(roy);
    const auto apres = s().document(Document("facture", "2026-001", 1, "2026-01-01").de(roy));

    const vues::ListeDocuments l = documents();
    // By id alone f2 would come before vieux_brouillon, which was inserted earlier. Drafts go
    // first as a group, then the issued documents, each group from the highest id down.
    EXPECT_EQ(ids(l), (std::vector<std::int64_t>{brouillon_recent, vieux_brouillon, f2, f1}));
    // The two invoices outside the period do not count as hidden; this number is about documents
    // the status filter leaves out, as the test of the filters shows.
    EXPECT_EQ(l.masquees, 0);
    EXPECT_TRUE(l.lignes[0].est_brouillon());
    EXPECT_FALSE(l.lignes[0].numero.has_value());
    EXPECT_EQ(l.lignes[1].type_doc, "soumission");
    EXPECT_EQ(l.lignes[1].etat.code, "brouillon");
    (void)avant;
    (void)apres;

    // A period whose start is after its end lists the drafts only.
    const vues::ListeDocuments inverse = documents({{"2025-12-31", "2025-01-01"}, {}, "", AUJOURDHUI, 400});
    EXPECT_EQ(ids(inverse), (std::vector<std::int64_t>{brouillon_recent, vieux_brouillon}));
}

TEST_F(VuesListes, DocumentsBornesParLaLimiteBrouillonsCompris) {
    const auto roy = s().client("Roy");
    std::vector<std::int64_t> emis;
    // The eight invoices share one date, so only their ids can decide which ones the limit keeps.
    for (int i = 1; i <= 8; ++i) {
        emis.push_back(s().document(Document("facture", "2025-" + std::to_string(i), i, "2025-03-01").de(roy)));
    }
    const auto b1 = brouillon(roy);
    const auto b2 = brouillon(roy);
    const vues::ListeDocuments l = documents({ANNEE, {}, "", AUJOURDHUI, 5});
    // The limit of 5 is shared: the 2 drafts take their places first, which leaves 3 for the
    // issued invoices, the ones with the highest ids.
    EXPECT_EQ(ids(l), (std::vector<std::int64_t>{b2, b1, emis[7], emis[6], emis[5]}));
    // Drafts are not exempt from the limit: with 1, the newest draft is kept and the other is cut.
    EXPECT_EQ(ids(documents({ANNEE, {}, "", AUJOURDHUI, 1})), (std::vector<std::int64_t>{b2}));
}

TEST_F(VuesListes, StatutsEtFiltresParStatutEtParClient) {
    const auto roy = s().client("Roy");
    const auto tremblay = s().client("Tremblay");
    const auto payee = s().document(Document("facture", "2025-001", 1, "2025-02-01").de(roy).en("payee"));
    // Two payments on one invoice, so that the payment date shown can be checked to be the later
    // one.
    s().paiement(payee, "2025-02-10", "10", "Interac");
    s().paiement(payee, "2025-03-05", "5", "Interac");
    // Invoices that still owe something: one of 0 $ owes nothing, never late.
    const auto retard = s().document(Document("facture", "2025-002", 2, "2025-03-01").de(roy).montants("10", "11.50"));
    // Due the day before today and still owing: the smallest delay that makes an invoice late.
    echeance(retard, "2025-06-29");
    const auto jour_meme =
        s().document(Document("facture", "2025-003", 3, "2025-03-02").de(tremblay).montants("10", "11.50"));
    // Due today is not late yet; the invoice stays to be received until the day is over.
    echeance(jour_meme, AUJOURDHUI);
    const auto soumission = s().document(Document("soumission", "S-2025-001", 1, "2025-03-03").de(tremblay));
    // A quote whose date has passed keeps its own state: the late state is not given to it.
    echeance(soumission, "2025-01-01");
    const auto annulee = s().document(Document("soumission", "S-2025-002", 2, "2025-03-04").de(roy).en("annulee"));
    const auto note = s().document(Document("note_credit", "NC-2025-001", 1, "2025-03-05").de(roy));
    // A draft credit note shows as a draft: being a draft comes before the type of the document,
    // just as being cancelled does for the quote above.
    const auto b = brouillon(tremblay, "note_credit");

    // The rows are in the order the list must give, the draft first and then ids going down,
    // because the loop below compares the two by index.
    const struct {
        std::int64_t id;
        const char* code;
        const char* libelle;
    } attendus[] = {
        {b, "brouillon", "✏️ Brouillon"},          {note, "note_credit", "↩️ Note de crédit émise"},
        {annulee, "annulee", "⛔ Annulée"},         {soumission, "soumission", "📄 Émise"},
        {jour_meme, "a_recevoir", "🟠 À recevoir"}, {retard, "en_retard", "🛑 En retard"},
        {payee, "payee", "✅ Payée"},
    };
    const vues::ListeDocuments tous = documents();
    // Stops the test if the sizes differ, since the loop indexes attendus with the positions of
    // the list.
    ASSERT_EQ(tous.lignes.size(), std::size(attendus));
    for (std::size_t i = 0; i < tous.lignes.size(); ++i) {
        EXPECT_EQ(tous.lignes[i].id, attendus[i].id);
        EXPECT_EQ(tous.lignes[i].etat.code, attendus[i].code) << i;
        EXPECT_EQ(tous.lignes[i].etat.libelle, attendus[i].libelle) << i;
    }
    // The last line is the paid invoice, which has the lowest id; its payment date is the later of
    // the two.
    EXPECT_EQ(tous.lignes.back().date_paiement, std::optional<std::string>("2025-03-05"));

    const vues::ListeDocuments a_recevoir = documents({ANNEE, {}, "a_recevoir", AUJOURDHUI, 400});
    // The status filter goes by the computed state: the late invoice also owes money, but it is
    // not listed under a_recevoir.
    EXPECT_EQ(ids(a_recevoir), (std::vector<std::int64_t>{jour_meme}));
    // Seven documents in the list without a filter, one of them kept: 7 - 1 = 6 hidden.
    EXPECT_EQ(a_recevoir.masquees, 6);
    EXPECT_EQ(ids(documents({ANNEE, {}, "note_credit", AUJOURDHUI, 400})), (std::vector<std::int64_t>{note}));

    const vues::ListeDocuments de_tremblay = documents({ANNEE, tremblay, "", AUJOURDHUI, 400});
    EXPECT_EQ(ids(de_tremblay), (std::vector<std::int64_t>{b, soumission, jour_meme}));
    // The id 0 is no client: every client.
    EXPECT_EQ(documents({ANNEE, 0, "", AUJOURDHUI, 400}).lignes.size(), std::size(attendus));
}

TEST_F(VuesListes, NomDuClientOuDeLaVenteAuComptoir) {
    const auto roy = s().client("Roy");
    s().document(Document("facture", "2025-001", 1, "2025-02-01").de(roy));
    // Client 1 is the walk-in client. The name given on the sale is shown in place of the client's
    // own.
    s().document(Document("facture", "2025-002", 2, "2025-02-02").de(1).occasionnel("Jean Passant"));
    const vues::ListeDocuments l = documents();
    EXPECT_EQ(l.lignes[0].nom, "Jean Passant");
    EXPECT_EQ(l.lignes[1].nom, "Roy");
}

TEST_F(VuesListes, PiedSoustraitLesNotesDeCreditEtIgnoreCeQuiNEstPasEmis) {
    const auto roy = s().client("Roy");
    s().document(Document("facture", "2025-001", 1, "2025-01-01").de(roy).montants("1000", "1149.75")
                     .taxe("TPS", "50").taxe("TVQ", "99.75"));
    s().document(Document("facture", "2025-002", 2, "2025-06-30").de(roy).en("payee").montants("200", "229.95")
                     .taxe("TPS", "10").taxe("TVQ", "19.95"));
    s().document(Document("note_credit", "NC-2025-001", 1, "2025-03-01").de(roy).montants("100", "114.98")
                     .taxe("TPS", "5").taxe("TVQ", "9.98"));
    // Not counted: a quote, a cancelled invoice, a draft, and outside the period.
    s().document(Document("soumission", "S-2025-001", 1, "2025-03-01").de(roy).montants("70", "80").taxe("TPS", "10"));
    s().document(Document("facture", "2025-003", 3, "2025-03-01").de(roy).en("annulee").montants("70", "80")
                     .taxe("TPS", "10"));
    s().document(Document("facture", "2024-009", 9, "2024-12-31").de(roy).montants("70", "80").taxe("TPS", "10"));
    // Dated inside the period, so only its draft status can keep it out of the footer.
    brouillon(roy, "facture", "2025-04-01");

    const vues::PiedDocuments p = vues::pied_documents(c(), ANNEE, AUJOURDHUI);
    // The credit note counts as an issued document, although its amounts are subtracted: two
    // invoices and one note make 3.
    EXPECT_EQ(p.emises, 3);
    EXPECT_EQ(p.sous_total, D("1100"));
    // 1149.75 + 229.95 - 114.98 = 1264.72. The paid invoice counts like the unpaid one.
    EXPECT_EQ(p.total, D("1264.72"));
    // Each tax is netted on its own: 50 + 10 - 5 = 55 for TPS, and 99.75 + 19.95 - 9.98 = 109.72
    // for TVQ.
    EXPECT_EQ(p.taxes, (std::vector<vues::TaxePeriode>{{"TPS", D("55")}, {"TVQ", D("109.72")}}));
    EXPECT_FALSE(p.seuil.has_value());

    // A period that ends before it starts gives zeros and no taxes, not an error.
    const vues::PiedDocuments vide = vues::pied_documents(c(), {"2025-12-31", "2025-01-01"}, AUJOURDHUI);
    EXPECT_EQ(vide.emises, 0);
    EXPECT_TRUE(vide.sous_total.est_zero());
    EXPECT_TRUE(vide.taxes.empty());
}

TEST_F(VuesListes, SeuilDuPetitFournisseurSansDivisionParZero) {
    // The tax regime given here is what makes the footer carry a threshold; the test before,
    // without it, expects none.
    s().emetteur("Atelier", "Atelier inc.", "petit_fournisseur");
    const auto roy = s().client("Roy");
    s().document(Document("facture", "2025-001", 1, "2025-05-01").de(roy).montants("24000", "24000").ligne("taxable", "24000"));
    s().document(Document("note_credit", "NC-2025-001", 1, "2025-05-02").de(roy).montants("500", "500").ligne("taxable", "500"));

    vues::PiedDocuments p = vues::pied_documents(c(), ANNEE, AUJOURDHUI);
    ASSERT_TRUE(p.seuil.has_value());
    EXPECT_EQ(p.seuil->montant, D("30000"));
    EXPECT_EQ(p.seuil->en_date_du, "2026-07-31");
    // Net of the credit note, as the footer's own total.
    EXPECT_EQ(p.seuil->douze_mois, D("23500"));
    EXPECT_EQ(p.total, D("23500"));
    ASSERT_TRUE(p.seuil->pourcentage.has_value());
    // 23500 × 100 / 30000, about 78.33: a percentage, not a fraction of 1.
    EXPECT_DOUBLE_EQ(*p.seuil->pourcentage, 23500.0 * 100 / 30000);

    // A threshold of zero cannot be divided by: the footer still reports the threshold itself but
    // leaves the percentage without a value, so a reader must test it before use.
    moteur::config::ecrire(c(), "seuil_petit_fournisseur", moteur::Json{{"montant", "0"}, {"en_date_du", "2026-01-01"}});
    p = vues::pied_documents(c(), ANNEE, AUJOURDHUI);
    ASSERT_TRUE(p.seuil.has_value());
    EXPECT_TRUE(p.seuil->montant.est_zero());
    EXPECT_FALSE(p.seuil->pourcentage.has_value());
}

TEST_F(VuesListes, LaLimiteSuitLeModeAllege) {
    EXPECT_EQ(vues::limite(c()), 400);
    moteur::machine::appliquer(c(), true);
    EXPECT_EQ(vues::limite(c()), 120);
}

// ------------------------------------------------------------ expenses

TEST_F(VuesListes, DepensesDeLaPeriodeEtTotauxAuDelaDeLaLimite) {
    const auto fo = s().fournisseur("Quincaillerie");
    s().depense(test::Depense("2024-12-31", "999").chez(fo));
    s().depense(test::Depense("2025-01-01", "114.98").chez(fo).dans("Outils").taxes("5", "9.98"));
    s().depense(test::Depense("2025-03-01", "50").chez("Marché Jean").taxes(std::nullopt, "2.50"));
    s().depense(test::Depense("2025-12-31", "20.5"));
    // Renamed and archived after its expenses were entered: the list is expected to show the
    // supplier's present name, and archiving must not hide past expenses.
    c().executer("UPDATE fournisseur SET nom='Quincaillerie Roy', archive_le='2025-01-01', actif=0 WHERE id=?", {fo});

    const auto l = vues::depenses(c(), ANNEE);
    ASSERT_EQ(l.size(), 3U);
    EXPECT_EQ(l[0].date, "2025-12-31");
    // An expense with no supplier gives an empty name, while a tax not entered stays without a
    // value instead of becoming zero.
    EXPECT_EQ(l[0].fournisseur, "");
    EXPECT_FALSE(l[0].tps.has_value());
    EXPECT_EQ(l[1].fournisseur, "Marché Jean");
    EXPECT_EQ(l[1].tvq, D("2.50"));
    EXPECT_EQ(l[2].fournisseur, "Quincaillerie Roy");
    EXPECT_EQ(l[2].categorie, "Outils");
    EXPECT_EQ(l[2].montant_total.texte(), "114.98");

    EXPECT_EQ(vues::depenses(c(), ANNEE, 2).size(), 2U);
    const vues::TotauxDepenses t = vues::totaux_depenses(c(), ANNEE);
    // 114.98 + 50 + 20.5 = 185.48; the expense of 2024-12-31 is out. The totals are asked for
    // without a limit, so they can cover more than the lines shown.
    EXPECT_EQ(t.total, D("185.48"));
    EXPECT_EQ(t.tps, D("5"));
    EXPECT_EQ(t.tvq, D("12.48"));
    // The total less both taxes: 185.48 - 5 - 12.48 = 168.00. A missing tax takes nothing away.
    EXPECT_EQ(t.avant_taxes, D("168.00"));
}

// ------------------------------------------------------------ clients

TEST_F(VuesListes, AffichageDUnClient) {
    // The stored name is "x" wherever another part has text, so an x in the result would show that
    // the fallback was used wrongly. When the fallback does apply, the stored name comes out as it
    // is, its leading space included.
    const struct {
        const char *nom, *prenom, *famille, *compagnie, *attendu;
    } cas[] = {
        {"x", "Anne", "Roy", "Atelier Bleu", "Roy, Anne — Atelier Bleu"},
        {"x", nullptr, nullptr, " Atelier Bleu ", "Atelier Bleu"},
        {"x", "Anne", "", nullptr, "Anne"},
        {"x", " ", "Roy", "", "Roy"},
        {" Nom stocké", nullptr, nullptr, nullptr, " Nom stocké"},
        // Spaces of every kind around a part go, letters beyond ASCII stay.
        {"x", "\u00A0Anne\u00A0", "Roy\t", nullptr, "Roy, Anne"},
        {"x", nullptr, "\nCôté", "Éco ", "Côté — Éco"},
        {"x", "Zoé", "Élie", "\u2003", "Élie, Zoé"},
        {"x", "Jean Paul", "\u202FSaint Pierre", nullptr, "Saint Pierre, Jean Paul"},
    };
    for (const auto& k : cas) {
        // A null pointer becomes an SQL NULL, which lets the table tell a missing part from an
        // empty one; both must be left out of the display, with their comma or dash.
        auto v = [](const char* t) { return t ? bd::Valeur(t) : bd::Valeur(); };
        // The row is made by a SELECT without a table: the display needs only these four column
        // names.
        const auto l = c().premiere("SELECT ? AS nom, ? AS prenom, ? AS nom_famille, ? AS compagnie",
                                    {v(k.nom), v(k.prenom), v(k.famille), v(k.compagnie)});
        EXPECT_EQ(vues::affichage_client(*l), k.attendu);
    }
}

TEST_F(VuesListes, ClientsRechercheSurQuatreChampsEtArchives) {
    auto client = [&](const char* nom, const char* prenom, const char* famille, const char* compagnie) {
        auto v = [](const char* t) { return t ? bd::Valeur(t) : bd::Valeur(); };
        return c()
            .executer("INSERT INTO client (nom, prenom, nom_famille, compagnie, telephone, po_obligatoire) "
                      "VALUES (?,?,?,?,?,?)",
                      {nom, v(prenom), v(famille), v(compagnie), "418-555-0000", 1})
            .dernier_id;
    };
    const auto roy = client("Anne Roy", "Anne", "Roy", "");
    const auto bleu = client("Atelier", nullptr, "", "Atelier Bleu");
    const auto cote = client("Zoé", "Zoé", "Côté", nullptr);
    const auto archive = client("Anne Archive", "Anne", "Archive", nullptr);
    const auto archive_seul = client("Marc", "Marc", "Ancien", nullptr);
    c().executer("UPDATE client SET actif=0, archive_le='2025-01-01' WHERE id=?", {archive});
    // Archived through the lists' mark alone: not living either.
    c().executer("UPDATE client SET archive_le='2025-01-01' WHERE id=?", {archive_seul});

    auto trouves = [&](const std::string& recherche, bool archives) {
        std::vector<std::int64_t> r;
        for (const auto& l : vues::clients(c(), recherche, archives)) r.push_back(l.id);
        return r;
    };
    // The walk-in client comes first, then the order follows the displayed names: Atelier Bleu,
    // Côté, Roy. By stored name, Anne Roy would have come before Atelier.
    EXPECT_EQ(trouves("", false), (std::vector<std::int64_t>{1, bleu, cote, roy}));
    // Archived clients are added after the living ones, sorted the same way among themselves:
    // Ancien, then Archive.
    EXPECT_EQ(trouves("", true), (std::vector<std::int64_t>{1, bleu, cote, roy, archive_seul, archive}));
    const struct {
        const char* recherche;
        std::vector<std::int64_t> attendus;
    } cas[] = {
        {"  anne ", {roy}},         // first name and stored name, trimmed, any ASCII case
        {"BLEU", {bleu}},           // company
        {"côté", {cote}},           // family name, accents as typed
        {"CÔTÉ", {}},               // no case folding beyond ASCII
        {"occasionnel", {1}},       // the walk-in client by its stored name
        {"a_e", {bleu}},            // the underscore is any one letter
        {"%ie%", {1, bleu}},
        {"418", {}},                // phones are not searched
    };
    // The search runs without the archives, which is why "anne" finds Roy but not the archived
    // Anne Archive.
    for (const auto& k : cas) EXPECT_EQ(trouves(k.recherche, false), k.attendus) << k.recherche;

    const auto lignes = vues::clients(c(), "", true);
    EXPECT_TRUE(lignes[0].systeme);
    EXPECT_FALSE(lignes[0].po_obligatoire);
    EXPECT_EQ(lignes[1].affichage, "Atelier Bleu");
    // This first name was stored as NULL; the view gives it as empty text.
    EXPECT_EQ(lignes[1].prenom, "");
    EXPECT_EQ(lignes[1].telephone, "418-555-0000");
    EXPECT_TRUE(lignes[1].po_obligatoire);
    EXPECT_FALSE(lignes[3].archive);
    // The client with only an archive date set counts as archived, like the one also marked
    // inactive.
    EXPECT_TRUE(lignes[4].archive);
    EXPECT_TRUE(lignes[5].archive);
    EXPECT_EQ(vues::clients(c(), "", true, 2).size(), 2U);

    std::vector<std::int64_t> filtre;
    for (const auto& f : vues::clients_filtre(c())) filtre.push_back(f.id);
    // The choices of the client filter leave the archived clients out and keep the order of the
    // list.
    EXPECT_EQ(filtre, (std::vector<std::int64_t>{1, bleu, cote, roy}));
}

// ------------------------------------------------------------ articles and suppliers

TEST_F(VuesListes, ArticlesEtFournisseursVivantsDAbord) {
    // Either mark alone takes an article out of the living ones: A has an archive date but is
    // still active, 0 is inactive with no date. The expected order is B, C, then 0, A.
    c().executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, nature, actif, archive_le) VALUES "
                 "('B', 'Bois', 'bien', '12.50', 'taxable', 1, NULL), "
                 "('A', 'Archivé', 'service', '75', 'taxable', 1, '2025-01-01'), "
                 "('C', 'Note', 'texte', '9', 'exoneree', 1, NULL), "
                 "('0', 'Inactif', 'service', '1', 'detaxee', 0, NULL)");
    const auto a = vues::articles(c());
    ASSERT_EQ(a.size(), 4U);
    EXPECT_EQ(a[0].code, "B");
    // The text of a decimal drops the trailing zero: 12.50 reads 12.5.
    EXPECT_EQ(a[0].prix->texte(), "12.5");
    EXPECT_TRUE(a[0].actif);
    EXPECT_EQ(a[1].code, "C");
    // A price of 9 is stored for this article, but its type is texte, and the view gives it no
    // price.
    EXPECT_FALSE(a[1].prix.has_value());
    EXPECT_EQ(a[2].code, "0");
    EXPECT_FALSE(a[2].actif);
    EXPECT_EQ(a[3].code, "A");
    EXPECT_FALSE(a[3].actif);

    s().fournisseur("Zinc");
    const auto archive = s().fournisseur("Acier");
    c().executer("UPDATE fournisseur SET archive_le='2025-01-01' WHERE id=?", {archive});
    const auto f = vues::fournisseurs(c());
    ASSERT_EQ(f.size(), 3U);
    // Divers is not created by this test; it is already in the base, hence 3 suppliers for the 2
    // added.
    EXPECT_EQ(f[0].nom, "Divers");
    EXPECT_EQ(f[1].nom, "Zinc");
    // Acier would be first by name; its archive date alone puts it after the living suppliers.
    EXPECT_EQ(f[2].nom, "Acier");
    EXPECT_FALSE(f[2].actif);
}

}  // namespace
