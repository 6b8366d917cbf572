#include "societe_exemple.h"

namespace test {

void Societe::emetteur(const std::string& commercial, const std::string& legal, const std::string& regime) {
    conn_.executer("INSERT INTO emetteur (nom_commercial, nom_legal, regime) VALUES (?,?,?)",
                   {commercial, legal, regime});
}

void Societe::taxe(const std::string& code, int ordre) {
    conn_.executer("INSERT INTO taxe (code, nom, ordre) VALUES (?,?,?)", {code, code, ordre});
}

void Societe::regime(const std::string& date_effet, const std::string& regime) {
    conn_.executer("INSERT INTO regime_historique (date_effet, regime) VALUES (?,?)", {date_effet, regime});
}

std::int64_t Societe::client(const std::string& nom, const std::optional<std::string>& motif) {
    return conn_
        .executer("INSERT INTO client (nom, exonere, motif_exoneration) VALUES (?,?,?)",
                  {nom, motif.has_value(), motif})
        .dernier_id;
}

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
    moteur::Decimal taxes;
    for (const auto& t : d.taxes) taxes += moteur::Decimal::depuis_texte(t.second);
    conn_.executer("UPDATE facture SET statut=?, numero=?, sequence=?, serie=?, date_emission=?, regime_fige=?, "
                   "sous_total=?, total_taxes=?, total=? WHERE id=?",
                   {d.statut, d.numero, d.sequence, d.date.substr(0, 4), d.date, d.regime, d.sous_total,
                    taxes, d.total, id});
    for (const auto& [code, montant] : d.taxes)
        conn_.executer("INSERT INTO facture_taxe (facture_id, code_fige, montant) VALUES (?,?,?)", {id, code, montant});
    return id;
}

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

void Societe::ligne_depense(std::int64_t depense_id, int position, const std::string& description,
                            const std::optional<std::string>& categorie, const std::string& montant) {
    conn_.executer("INSERT INTO depense_ligne (depense_id, position, description, categorie, montant) "
                   "VALUES (?,?,?,?,?)",
                   {depense_id, position, description, categorie, montant});
}

std::vector<std::int64_t> remplir_atelier_lune(moteur::bd::Connexion& conn) {
    Societe s(conn);
    s.emetteur("Atelier Lune", "Atelier Lune inc.");
    s.taxe("TPS", 1);
    s.taxe("TVQ", 2);
    // Small supplier at the start of the year, registered from April on.
    s.regime("2025-01-01", "petit_fournisseur");
    s.regime("2025-04-01", "inscrit");

    const std::int64_t boulangerie = s.client("Boulangerie Soleil");
    const std::int64_t musee = s.client("Musée du Fjord", std::string("Organisme public"));

    // A frozen tax code that no longer exists, on a document of the year before.
    s.document(Document("facture", "2024-010", 10, "2024-12-31").de(boulangerie).montants("100", "101")
                   .ligne("taxable", "100").taxe("ECO", "1"));

    std::vector<std::int64_t> ids;
    ids.push_back(s.document(Document("facture", "2025-001", 1, "2025-02-10").de(boulangerie).en("payee")
                                 .sous("petit_fournisseur").montants("500", "500").ligne("taxable", "500")));
    s.paiement(ids.back(), "2025-03-01", "500", "Interac");

    ids.push_back(s.document(Document("facture", "2025-002", 2, "2025-04-15").de(boulangerie)
                                 .montants("1200", "1349.75").ligne("taxable", "1000").ligne("detaxee", "200")
                                 .taxe("TPS", "50.00").taxe("TVQ", "99.75")));
    s.paiement(ids.back(), "2025-05-01", "500", "Chèque");
    s.paiement(ids.back(), "2025-05-20", "300", "Interac");
    s.paiement(ids.back(), "2025-05-10", "100", "Chèque");

    ids.push_back(s.document(Document("facture", "2025-003", 3, "2025-05-02").de(musee).montants("800", "800")
                                 .ligne("taxable", "800")));

    ids.push_back(s.document(Document("note_credit", "NC-2025-001", 1, "2025-06-01").de(boulangerie)
                                 .montants("100", "114.98").ligne("taxable", "100")
                                 .taxe("TPS", "5.00").taxe("TVQ", "9.98")));

    ids.push_back(s.document(Document("facture", "2025-004", 4, "2025-06-15").en("payee").occasionnel("Jean Passant")
                                 .montants("150", "164.98").ligne("taxable", "100").ligne("exoneree", "50")
                                 .taxe("TPS", "5.00").taxe("TVQ", "9.98")));
    s.paiement(ids.back(), "2025-06-15", "164.98", "Comptant");

    ids.push_back(s.document(Document("facture", "2025-005", 5, "2025-07-01").de(boulangerie).en("annulee")
                                 .montants("300", "344.93").ligne("taxable", "300")
                                 .taxe("TPS", "15.00").taxe("TVQ", "29.93")));

    // Neither a draft nor a quote counts.
    s.document(Document("facture", "", 0, "2025-07-05").de(boulangerie).en("brouillon").montants("999", "999")
                   .ligne("taxable", "999"));
    s.document(Document("soumission", "S-2025-001", 1, "2025-08-01").de(boulangerie).montants("777", "777")
                   .ligne("taxable", "777"));

    const std::int64_t bureau = s.fournisseur("Bureau en Gros");
    s.depense(Depense("2025-01-15", "114.98").chez(bureau).chez("BEG").dans("Frais de bureau").taxes("5.00", "9.98")
                  .piece("A-1").pour("Papier").par("Visa"));
    s.depense(Depense("2025-03-10", "229.95").chez("Quincaillerie Lapointe").dans("Achats de marchandises")
                  .taxes("10.00", "19.95"));
    s.depense(Depense("2025-05-05", "50"));
    const std::int64_t ventilee =
        s.depense(Depense("2025-06-20", "300").chez("Costco").taxes("10", "20").pour("Achats; divers"));
    s.ligne_depense(ventilee, 1, "Cartouches", "Fournitures", "150");
    s.ligne_depense(ventilee, 2, "Dîner \"client\"", "Repas et représentation", "120");
    s.depense(Depense("2025-12-31", "20").chez("Kiosque").dans("Catégorie inconnue").taxes("0", "0"));
    s.depense(Depense("2026-01-01", "1000").dans("Loyer"));
    conn.commit();
    return ids;
}

}  // namespace test
