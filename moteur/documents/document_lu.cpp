/*
 * Turns stored rows into plain structures and assembles them into one document. Small accessors
 * absorb missing columns and NULLs, the `_de` builders use them to map one row to one structure,
 * and the `lire_` functions run the queries and call the builders. lire starts with the header,
 * because the client is found through it, then gathers the other pieces. Amounts are taken as
 * stored; nothing here recomputes a line or a tax.
 */
#include "moteur/documents/document_lu.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/texte.h"

namespace moteur::document_lu {

namespace {

// A column an older database may lack reads as absent, like a NULL.
const bd::Valeur* colonne(const bd::Ligne& l, const char* nom) {
    // The pointer borrows from the row, so it must not outlive `l`; the accessors below use it at
    // once and return their own value.
    return l.contient(nom) ? &l[nom] : nullptr;
}

Texte texte(const bd::Ligne& l, const char* nom) {
    const bd::Valeur* v = colonne(l, nom);
    return v ? v->texte_opt() : std::nullopt;
}

// Takes the default for an empty text as well as for an absent one, unlike value_or, which would
// keep the empty text. Nothing is trimmed, so a single space is kept.
std::string texte_ou(const bd::Ligne& l, const char* nom, const std::string& defaut) {
    const Texte t = texte(l, nom);
    return t && !t->empty() ? *t : defaut;
}

// Absent stays distinct from 0, so each builder decides whether a missing number matters.
std::optional<std::int64_t> entier(const bd::Ligne& l, const char* nom) {
    const bd::Valeur* v = colonne(l, nom);
    return v ? v->entier_opt() : std::nullopt;
}

std::optional<Decimal> montant(const bd::Ligne& l, const char* nom) {
    const bd::Valeur* v = colonne(l, nom);
    return v ? v->decimal_opt() : std::nullopt;
}

// The default serves only a missing column or a NULL; a stored value decides by itself, even
// against a default of true.
bool vrai(const bd::Ligne& l, const char* nom, bool defaut = false) {
    const bd::Valeur* v = colonne(l, nom);
    return v && !v->est_nul() ? v->vrai() : defaut;
}

// White space counts as content here: " " is filled, "" is not.
bool rempli(const Texte& t) { return t && !t->empty(); }

Entete entete_de(const bd::Ligne& l) {
    Entete e;
    // The ids are read without the tolerant accessors: a row must have them, since the other reads
    // are keyed on them.
    e.id = l["id"].entier();
    e.client_id = l["client_id"].entier();
    // Kind and status never come out empty, so comparisons such as est_brouillon need no case for
    // an unset value.
    e.type_doc = texte_ou(l, "type_doc", "facture");
    e.statut = texte_ou(l, "statut", "brouillon");
    e.numero = texte(l, "numero");
    e.sequence = entier(l, "sequence");
    e.serie = texte(l, "serie");
    e.date_emission = texte(l, "date_emission");
    e.emis_le = texte(l, "emis_le");
    e.cree_le = texte(l, "cree_le");
    e.date_echeance = texte(l, "date_echeance");
    e.condition_paiement = texte(l, "condition_paiement");
    e.bon_commande = texte(l, "bon_commande");
    e.nom_occasionnel = texte(l, "nom_occasionnel");
    e.livre_a_nom = texte(l, "livre_a_nom");
    e.livre_a_adresse = texte(l, "livre_a_adresse");
    e.mode_livraison = texte(l, "mode_livraison");
    e.livre_note = texte(l, "livre_note");
    e.note_client = texte(l, "note_client");
    e.note_interne = texte(l, "note_interne");
    e.est_recurrente = vrai(l, "est_recurrente");
    e.frequence = texte(l, "frequence");
    e.prochaine_echeance = texte(l, "prochaine_echeance");
    e.facture_liee_id = entier(l, "facture_liee_id");
    e.regime_fige = texte(l, "regime_fige");
    e.no_tps_fige = texte(l, "no_tps_fige");
    e.no_tvq_fige = texte(l, "no_tvq_fige");
    e.langue_figee = texte(l, "langue_figee");
    e.texte_pied_fige = texte(l, "texte_pied_fige");
    // Has to keep "" apart from absent, since the two mean different things for this field;
    // texte_ou would merge them.
    e.exoneration_figee = texte(l, "exoneration_figee");
    e.logo_id_fige = entier(l, "logo_id_fige");
    // The totals stay optional, so a document that has none stored is not mistaken for one that
    // comes to 0.
    e.sous_total = montant(l, "sous_total");
    e.total_taxes = montant(l, "total_taxes");
    e.total = montant(l, "total");
    return e;
}

Client client_de(const bd::Ligne& l) {
    Client c;
    // courriel_principal is not filled here: it comes from another table, and lire_client adds it
    // afterwards.
    c.id = l["id"].entier();
    c.nom = texte(l, "nom").value_or(std::string());
    c.prenom = texte(l, "prenom");
    c.nom_famille = texte(l, "nom_famille");
    c.compagnie = texte(l, "compagnie");
    c.adresse = texte(l, "adresse");
    c.telephone = texte(l, "telephone");
    c.langue = texte(l, "langue");
    c.note_facture = texte(l, "note_facture");
    c.motif_exoneration = texte(l, "motif_exoneration");
    c.po_obligatoire = vrai(l, "po_obligatoire");
    c.exonere = vrai(l, "exonere");
    c.systeme = vrai(l, "systeme");
    // The one flag that defaults to true: without the column, or with a NULL in it, a client reads
    // as active rather than withdrawn.
    c.actif = vrai(l, "actif", true);
    return c;
}

Emetteur emetteur_de(const bd::Ligne& l) {
    Emetteur e;
    e.nom_legal = texte(l, "nom_legal");
    e.nom_commercial = texte(l, "nom_commercial");
    e.neq = texte(l, "neq");
    e.rbq = texte(l, "rbq");
    e.adresse = texte(l, "adresse");
    e.telephone = texte(l, "telephone");
    e.cellulaire = texte(l, "cellulaire");
    e.courriel = texte(l, "courriel");
    e.site_web = texte(l, "site_web");
    // An unset regime becomes "", which makes est_inscrit false.
    e.regime = texte(l, "regime").value_or(std::string());
    e.no_tps = texte(l, "no_tps");
    e.no_tvq = texte(l, "no_tvq");
    e.conditions_paiement = texte(l, "conditions_paiement");
    e.instructions_paiement = texte(l, "instructions_paiement");
    e.texte_pied = texte(l, "texte_pied");
    e.langue_defaut = texte(l, "langue_defaut");
    return e;
}

Ligne ligne_de(const bd::Ligne& l) {
    Ligne g;
    g.id = l["id"].entier();
    g.position = entier(l, "position").value_or(0);
    g.article_id = entier(l, "article_id");
    g.code_fige = texte(l, "code_fige");
    // Stored under another name than the field's. An unset kind becomes a service, so it is not
    // taken for a text line.
    g.type_ligne = texte_ou(l, "type_fige", "service");
    g.description = texte(l, "description").value_or(std::string());
    // Missing figures become 0 so that sums can run without tests. The line's amount is read from
    // its own column, not derived from quantity and price.
    g.quantite = montant(l, "quantite").value_or(Decimal(0));
    g.unite_figee = texte(l, "unite_figee");
    g.prix_unitaire = montant(l, "prix_unitaire").value_or(Decimal(0));
    g.nature = texte_ou(l, "nature", "taxable");
    g.montant = montant(l, "montant").value_or(Decimal(0));
    return g;
}

}  // namespace

bool Entete::a_livraison() const {
    return rempli(livre_a_nom) || rempli(livre_a_adresse) || rempli(mode_livraison) || rempli(livre_note);
}

std::string Emetteur::nom_affiche() const {
    // An empty trade name falls through to the legal name, which value_or alone would not do.
    return rempli(nom_commercial) ? *nom_commercial : nom_legal.value_or(std::string());
}

std::string marque_nature(const std::string& nature) {
    if (nature == "detaxee") return " (détaxée)";
    if (nature == "exoneree") return " (exonérée)";
    // An unknown nature gets no mark, just like a taxable one.
    return {};
}

std::string avec_marque_nature(const std::string& description, const std::string& nature) {
    const std::string marque = marque_nature(nature);
    // "Pommes (détaxée)" with nature detaxee comes back unchanged. Only the mark of the given
    // nature is looked for: the same text with exoneree becomes "Pommes (détaxée) (exonérée)".
    if (marque.empty() || description.ends_with(marque)) return description;
    return description + marque;
}

std::string Ligne::description_imprimee() const {
    // A text line is never marked, whatever nature its row holds.
    return est_texte() ? description : avec_marque_nature(description, nature);
}

Decimal Document::total_paye() const {
    // Sums the payments already loaded, without a query; with none loaded the result is 0.
    Decimal somme(0);
    for (const Paiement& p : paiements) somme += p.montant;
    return somme;
}

std::optional<Entete> lire_entete(bd::Connexion& conn, std::int64_t id) {
    const std::optional<bd::Ligne> l = conn.premiere("SELECT * FROM facture WHERE id=?", {id});
    if (!l) return std::nullopt;
    return entete_de(*l);
}

std::optional<Client> lire_client(bd::Connexion& conn, std::int64_t client_id) {
    const std::optional<bd::Ligne> l = conn.premiere("SELECT * FROM client WHERE id=?", {client_id});
    if (!l) return std::nullopt;
    Client c = client_de(*l);
    // If several active addresses are marked main, the lowest id wins, so repeated reads agree.
    c.courriel_principal =
        conn.valeur("SELECT courriel FROM client_courriel WHERE client_id=? AND principal=1 AND actif=1 "
                    "ORDER BY id LIMIT 1",
                    {client_id})
            .texte_opt();
    return c;
}

std::optional<Emetteur> lire_emetteur(bd::Connexion& conn) {
    const std::optional<bd::Ligne> l = conn.premiere("SELECT * FROM emetteur LIMIT 1");
    if (!l) return std::nullopt;
    return emetteur_de(*l);
}

std::vector<Ligne> lire_lignes(bd::Connexion& conn, std::int64_t facture_id) {
    std::vector<Ligne> lignes;
    // Lines that share a position come out in id order, which keeps the sequence stable from one
    // read to the next.
    conn.pour_chaque("SELECT * FROM ligne_facture WHERE facture_id=? ORDER BY position, id", {facture_id},
                     [&](const bd::Ligne& l) { lignes.push_back(ligne_de(l)); });
    return lignes;
}

std::vector<Taxe> lire_taxes(bd::Connexion& conn, std::int64_t facture_id) {
    std::vector<Taxe> taxes;
    conn.pour_chaque("SELECT * FROM facture_taxe WHERE facture_id=? ORDER BY id", {facture_id},
                     [&](const bd::Ligne& l) {
                         // The values follow the declaration order of Taxe. The two amounts at the
                         // end have the same type, so swapping them would still compile.
                         taxes.push_back({texte(l, "code_fige").value_or(std::string()),
                                          montant(l, "taux_fige").value_or(Decimal(0)),
                                          texte(l, "base_figee").value_or(std::string()),
                                          montant(l, "montant_base").value_or(Decimal(0)),
                                          montant(l, "montant").value_or(Decimal(0))});
                     });
    return taxes;
}

std::vector<Paiement> lire_paiements(bd::Connexion& conn, std::int64_t facture_id) {
    std::vector<Paiement> paiements;
    // SQLite sorts NULL first, so payments without a date come before the dated ones; id settles
    // payments of the same day.
    conn.pour_chaque("SELECT * FROM paiement WHERE facture_id=? ORDER BY date_paiement, id", {facture_id},
                     [&](const bd::Ligne& l) {
                         paiements.push_back({l["id"].entier(), texte(l, "date_paiement"),
                                              montant(l, "montant").value_or(Decimal(0)), texte(l, "methode"),
                                              texte(l, "reference")});
                     });
    return paiements;
}

MontantsNuls montants_nuls(bd::Connexion& conn, std::int64_t facture_id) {
    MontantsNuls m;
    Decimal total(0);
    for (const Ligne& l : lire_lignes(conn, facture_id)) {
        total += l.montant;
        // A line without a description is not counted, even at 0. `texte::` still names the
        // namespace despite the function texte above, because a lookup before `::` considers only
        // namespaces and types.
        if (l.montant.est_zero() && !texte::rogner(l.description).empty()) ++m.lignes;
    }
    // Compares the sum, not each line: 50, -50 and a described line at 0 give lignes 1 and
    // total_nul true. A document with no lines also has a nil total.
    m.total_nul = total.est_zero();
    return m;
}

Document lire(bd::Connexion& conn, std::int64_t id) {
    std::optional<Entete> entete = lire_entete(conn, id);
    if (!entete) throw ErreurValidation("Document inconnu");
    Document d;
    d.entete = std::move(*entete);
    if (std::optional<Client> c = lire_client(conn, d.entete.client_id)) {
        d.client = std::move(*c);
    } else {
        // Keeps the id so that a document whose client row is gone can still be read and still
        // tells which client it named.
        d.client.id = d.entete.client_id;
    }
    d.emetteur = lire_emetteur(conn);
    d.lignes = lire_lignes(conn, id);
    d.taxes = lire_taxes(conn, id);
    d.paiements = lire_paiements(conn, id);
    return d;
}

}  // namespace moteur::document_lu
