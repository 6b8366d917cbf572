/*
 * Fills test databases in two ways. The `Societe` methods insert rows directly with the figures
 * the test gives, which allows states the engine would not produce, while the free functions build
 * companies through the engine's own calls. The `Societe` methods do not commit, so their caller
 * has to; the free functions commit their work before they return. Within a company the order
 * matters: taxes come before their rates, and each regime change before the documents issued under
 * it.
 */
#include "societe_exemple.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/depenses.h"

namespace test {

void Societe::emetteur(const std::string& commercial, const std::string& legal, const std::string& regime) {
    conn_.executer("INSERT INTO emetteur (nom_commercial, nom_legal, regime) VALUES (?,?,?)",
                   {commercial, legal, regime});
}

// The code serves as the tax's name too.
void Societe::taxe(const std::string& code, int ordre) {
    conn_.executer("INSERT INTO taxe (code, nom, ordre) VALUES (?,?,?)", {code, code, ordre});
}

// Adds to the dated history only; the regime held in `emetteur` stays as it was.
void Societe::regime(const std::string& date_effet, const std::string& regime) {
    conn_.executer("INSERT INTO regime_historique (date_effet, regime) VALUES (?,?)", {date_effet, regime});
}

// Giving a reason is what makes the client exempt, even an empty one; without it the flag is false
// and the reason null.
std::int64_t Societe::client(const std::string& nom, const std::optional<std::string>& motif) {
    return conn_
        .executer("INSERT INTO client (nom, exonere, motif_exoneration) VALUES (?,?,?)",
                  {nom, motif.has_value(), motif})
        .dernier_id;
}

// The document is inserted as a draft, given its lines, and only then moved to its final status,
// because the schema accepts some statuses, such as 'annulee', only from a draft.
std::int64_t Societe::document(const Document& d) {
    const std::int64_t id = conn_
                                .executer("INSERT INTO facture (client_id, type_doc, statut, nom_occasionnel) "
                                          "VALUES (?,?,'brouillon',?)",
                                          {d.client_id, d.type_doc, d.nom_occasionnel})
                                .dernier_id;
    int position = 0;
    for (const LigneDoc& l : d.lignes)
        conn_.executer("INSERT INTO ligne_facture (facture_id, position, description, nature, montant) "
                       "VALUES (?,?,?,?,?)",
                       {id, ++position, "ligne", l.nature, l.montant});
    // Only the tax total is computed here. The subtotal and total are stored as given, so the
    // caller must make them agree: 300 with taxes of 15.00 and 29.93 needs a total of 344.93.
    moteur::Decimal taxes;
    for (const auto& t : d.taxes) taxes += moteur::Decimal::depuis_texte(t.second);
    // The series is the year of the issue date, "2025" for 2025-07-01.
    conn_.executer("UPDATE facture SET statut=?, numero=?, sequence=?, serie=?, date_emission=?, regime_fige=?, "
                   "sous_total=?, total_taxes=?, total=? WHERE id=?",
                   {d.statut, d.numero, d.sequence, d.date.substr(0, 4), d.date, d.regime, d.sous_total,
                    taxes, d.total, id});
    for (const auto& [code, montant] : d.taxes)
        conn_.executer("INSERT INTO facture_taxe (facture_id, code_fige, montant) VALUES (?,?,?)", {id, code, montant});
    return id;
}

// Adds the payment row alone; the invoice's status is not touched, so a test that wants it paid
// must say so in the document.
void Societe::paiement(std::int64_t facture_id, const std::string& date, const std::string& montant,
                       const std::string& methode) {
    conn_.executer("INSERT INTO paiement (facture_id, date_paiement, montant, methode) VALUES (?,?,?,?)",
                   {facture_id, date, montant, methode});
}

std::int64_t Societe::fournisseur(const std::string& nom) {
    return conn_.executer("INSERT INTO fournisseur (nom) VALUES (?)", {nom}).dernier_id;
}

std::int64_t Societe::depense(const Depense& d) {
    return conn_
        .executer("INSERT INTO depense (date_depense, fournisseur_id, fournisseur_texte, no_facture, description, "
                  "categorie, montant_total, tps_payee, tvq_payee, methode) VALUES (?,?,?,?,?,?,?,?,?,?)",
                  {d.date, d.fournisseur_id, d.fournisseur_texte, d.no_facture, d.description, d.categorie,
                   d.montant_total, d.tps, d.tvq, d.methode})
        .dernier_id;
}

namespace {

using moteur::Decimal;
namespace depenses = moteur::depenses;
namespace factures = moteur::factures;
namespace taxes = moteur::taxes;

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

// A draft of the given lines (nature, amount), issued on `date` by the engine.
std::int64_t emettre(moteur::bd::Connexion& c, std::int64_t client_id, const std::string& type_doc,
                     const std::string& date, const std::vector<std::pair<std::string, std::string>>& lignes) {
    const std::int64_t id = factures::creer_brouillon(c, client_id, type_doc);
    // The quantity is 1, so the amount given is both the unit price and the line's total.
    for (const auto& [nature, montant] : lignes) factures::ajouter_ligne(c, id, "Travaux", Decimal(1), D(montant.c_str()), nature);
    c.commit();
    factures::finaliser(c, id, date);
    return id;
}

// The regime is kept in two places, the company's current one and the dated history, and both must
// move together. The update has no WHERE and expects a single company row.
void changer_regime(moteur::bd::Connexion& c, const std::string& regime, const std::string& date_effet) {
    c.executer("UPDATE emetteur SET regime=?", {regime});
    taxes::enregistrer_changement_regime(c, regime, date_effet, std::string("123456789RT0001"),
                                         std::string("1234567890TQ0001"));
    c.commit();
}

}  // namespace

void entreprise_inscrite_quebec(moteur::bd::Connexion& conn) {
    conn.executer("INSERT INTO emetteur (nom_legal, regime, no_tps, no_tvq) "
                  "VALUES ('Atelier', 'inscrit', '123456789 RT0001', '1234567890 TQ0001')");
    taxes::creer_taxe(conn, "TPS", "TPS", 1);
    taxes::creer_taxe(conn, "TVQ", "TVQ", 2);
    // Both rates apply to the subtotal, so the second tax is not charged on the first: 1000 gives
    // 50 and 99.75.
    taxes::saisir_taux(conn, "TPS", D("5"), "sous_total", "2020-01-01");
    taxes::saisir_taux(conn, "TVQ", D("9.975"), "sous_total", "2020-01-01");
    conn.commit();
}

// Sets up a similar company through the first-start configuration instead of direct calls. The
// rates are passed as text, the second with a decimal comma.
void atelier_par_l_assistant(moteur::bd::Connexion& conn, const std::string& date_inscription) {
    moteur::Json d = moteur::Json::object();
    d["entreprise"] = moteur::Json{{"nom_legal", "Atelier inc."}, {"nom_commercial", "Atelier"}};
    d["regime"] = "tps_tvq";
    d["taux_tps"] = "5";
    d["taux_tvq"] = "9,975";
    d["no_tps"] = "123456789 RT0001";
    d["no_tvq"] = "1234567890 TQ0001";
    d["date_inscription"] = date_inscription;
    moteur::premier_demarrage::appliquer_configuration(conn, d);
    conn.commit();
}

// Returns six ids in this order: the invoices of February, April and May, the credit note, the
// walk-in invoice and the cancelled one. The 2024 invoice, the draft and the quote are not among
// them. Callers may rely on positions, so a new document belongs at the end.
std::vector<std::int64_t> remplir_atelier_lune(moteur::bd::Connexion& conn) {
    // The engine commits each issue; a test base need not wait for the disk.
    conn.script("PRAGMA synchronous = OFF");
    Societe s(conn);
    conn.executer("INSERT INTO emetteur (nom_commercial, nom_legal, regime, no_tps, no_tvq) "
                  "VALUES ('Atelier Lune', 'Atelier Lune inc.', 'inscrit', '123456789RT0001', '1234567890TQ0001')");
    taxes::creer_taxe(conn, "TPS", "Taxe sur les produits et services", 1);
    taxes::saisir_taux(conn, "TPS", D("5"), "sous_total", "2020-01-01");
    taxes::creer_taxe(conn, "TVQ", "Taxe de vente du Québec", 2);
    taxes::saisir_taux(conn, "TVQ", D("9.975"), "sous_total", "2020-01-01");
    // A tax of 2024 only: its column stays, empty for the year after.
    taxes::creer_taxe(conn, "ECO", "Écofrais", 3);
    taxes::saisir_taux(conn, "ECO", D("1"), "sous_total", "2024-01-01", std::string("2024-12-31"));
    taxes::enregistrer_changement_regime(conn, "inscrit", "2024-01-01", std::string("123456789RT0001"),
                                         std::string("1234567890TQ0001"));
    const std::int64_t boulangerie = s.client("Boulangerie Soleil");
    const std::int64_t musee = s.client("Musée du Fjord", std::string("Organisme public"));
    conn.commit();

    // Dated the last day of the ECO rate and the eve of the regime change, so it sits on both
    // boundaries.
    emettre(conn, boulangerie, "facture", "2024-12-31", {{"taxable", "100"}});

    // Small supplier at the start of the year, registered from April on.
    changer_regime(conn, "petit_fournisseur", "2025-01-01");
    std::vector<std::int64_t> ids;
    ids.push_back(emettre(conn, boulangerie, "facture", "2025-02-10", {{"taxable", "500"}}));
    factures::marquer_payee(conn, ids.back(), std::string("2025-03-01"), std::string("Interac"));
    changer_regime(conn, "inscrit", "2025-04-01");

    ids.push_back(emettre(conn, boulangerie, "facture", "2025-04-15", {{"taxable", "1000"}, {"detaxee", "200"}}));
    // Three partial payments, entered out of date order: the latest, 05-20, is not the last one
    // entered. They add up to 900, less than the 1200 of the lines before tax, so a balance
    // remains.
    factures::marquer_payee(conn, ids.back(), std::string("2025-05-01"), std::string("Chèque"), D("500"));
    factures::marquer_payee(conn, ids.back(), std::string("2025-05-20"), std::string("Interac"), D("300"));
    factures::marquer_payee(conn, ids.back(), std::string("2025-05-10"), std::string("Chèque"), D("100"));

    ids.push_back(emettre(conn, musee, "facture", "2025-05-02", {{"taxable", "800"}}));
    // The credit note's amount is given as a positive number, and it is not tied to an invoice
    // here.
    ids.push_back(emettre(conn, boulangerie, "note_credit", "2025-06-01", {{"taxable", "100"}}));

    // A walk-in customer whose name is typed on the document.
    const std::int64_t passant = factures::creer_brouillon(conn, 1);
    conn.executer("UPDATE facture SET nom_occasionnel='Jean Passant' WHERE id=?", {passant});
    factures::ajouter_ligne(conn, passant, "Travaux", Decimal(1), D("100"), "taxable");
    factures::ajouter_ligne(conn, passant, "Frais", Decimal(1), D("50"), "exoneree");
    conn.commit();
    factures::finaliser(conn, passant, std::string("2025-06-15"));
    factures::marquer_payee(conn, passant, std::string("2025-06-15"), std::string("Comptant"));
    ids.push_back(passant);

    // A document cancelled by an earlier version of the program: the engine
    // has no cancel, and the schema only lets a draft take that status.
    ids.push_back(s.document(Document("facture", "2025-005", 5, "2025-07-01").de(boulangerie).en("annulee")
                                 .montants("300", "344.93").ligne("taxable", "300")
                                 .taxe("TPS", "15.00").taxe("TVQ", "29.93")));

    // Neither a draft nor a quote counts.
    const std::int64_t brouillon = factures::creer_brouillon(conn, boulangerie);
    factures::ajouter_ligne(conn, brouillon, "Brouillon", Decimal(1), D("999"));
    emettre(conn, boulangerie, "soumission", "2025-08-01", {{"taxable", "777"}});

    const std::int64_t bureau = s.fournisseur("Bureau en Gros");
    const auto depense = [&](const char* date, const char* montant, depenses::Details d) {
        return depenses::creer_depense(conn, std::string(date), D(montant), d);
    };
    // The amount includes the taxes: 100 + 5.00 + 9.98 = 114.98. The typed supplier name differs
    // from the linked supplier's, so a reader can tell which one is shown.
    depense("2025-01-15", "114.98",
            {.fournisseur_id = bureau, .fournisseur_texte = "BEG", .no_facture = "A-1", .description = "Papier",
             .categorie = "Frais de bureau", .tps_payee = D("5.00"), .tvq_payee = D("9.98"), .methode = "Visa"});
    depense("2025-03-10", "229.95",
            {.fournisseur_texte = "Quincaillerie Lapointe", .categorie = "Achats de marchandises",
             .tps_payee = D("10.00"), .tvq_payee = D("19.95")});
    // An expense with no details at all: no supplier, category or taxes.
    depense("2025-05-05", "50", {});
    const std::int64_t ventilee =
        depense("2025-06-20", "300",
                {.fournisseur_texte = "Costco", .description = "Achats; divers", .tps_payee = D("10"),
                 .tvq_payee = D("20")});
    // The split covers the amount before tax: 150 + 120 = 270, and the taxes of 10 and 20 make up
    // the 300. The semicolon and quotes in the descriptions are characters that delimited text has
    // to quote.
    depenses::ventiler(conn, ventilee,
                       {{.description = "Cartouches", .categorie = "Fournitures", .montant = D("150")},
                        {.description = "Dîner \"client\"", .categorie = "Repas et représentation", .montant = D("120")}});
    // Taxes of zero are stated here, unlike the expense of 50, which leaves them out. This one
    // falls on the last day of 2025 and the next on the first day of 2026, either side of the
    // year's edge.
    depense("2025-12-31", "20",
            {.fournisseur_texte = "Kiosque", .categorie = "Catégorie inconnue", .tps_payee = D("0"),
             .tvq_payee = D("0")});
    depense("2026-01-01", "1000", {.categorie = "Loyer"});
    conn.commit();
    return ids;
}

std::int64_t modele_recurrent(moteur::bd::Connexion& conn, std::int64_t client_id,
                              const std::optional<std::string>& prochaine, const std::string& type_doc) {
    // The recurring model stays a draft, since it is not issued here; the update below is what
    // makes it recurring. Without a `prochaine` the next due date is stored as null.
    const std::int64_t id = moteur::factures::creer_brouillon(conn, client_id, type_doc);
    moteur::factures::ajouter_ligne(conn, id, std::string("Entretien"), moteur::Decimal(1), moteur::Decimal(100));
    conn.executer("UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance=? WHERE id=?",
                  {prochaine, id});
    conn.commit();
    return id;
}

}  // namespace test
