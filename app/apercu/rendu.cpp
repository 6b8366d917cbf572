#include "rendu.h"

#include "app/commun/logo_outils.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/json.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/decision.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QObject>

namespace app::apercu {

namespace dl = moteur::document_lu;
using moteur::Decimal;
using moteur::Json;

namespace {

std::string ou_vide(const dl::Texte& t) { return t.value_or(std::string()); }
bool rempli(const dl::Texte& t) { return t && !t->empty(); }

// A phone number cut at the end of a line is misread: its spaces do not break.
dl::Texte insecable(const dl::Texte& t) {
    if (!t) return t;
    std::string r;
    for (const char c : *t) r += c == ' ' ? std::string("\u00A0") : std::string(1, c);
    return r;
}

// The presentation of the logo: the current setting, whatever the status.
struct ReglageLogo {
    std::optional<std::int64_t> logo_id;
    int hauteur_mm = 25;
    std::string position = "gauche";
    bool afficher_nom = true;
};

ReglageLogo reglage_logo(moteur::bd::Connexion& conn) {
    const Json cfg = moteur::config::lire(conn, "logo", Json::object());
    ReglageLogo r;
    if (!cfg.is_object()) return r;
    const Json id = moteur::json_membre(cfg, "logo_id");
    if (id.is_number_integer()) r.logo_id = id.get<std::int64_t>();
    if (id.is_string()) {
        bool ok = false;
        const qlonglong n = QString::fromStdString(id.get<std::string>()).toLongLong(&ok);
        if (ok) r.logo_id = n;
    }
    const Json hauteur = moteur::json_membre(cfg, "hauteur_mm");
    if (hauteur.is_number()) r.hauteur_mm = static_cast<int>(hauteur.get<double>());
    if (const auto position = moteur::json_membre_texte(cfg, "position")) r.position = *position;
    if (cfg.contains("afficher_nom")) r.afficher_nom = moteur::json_vrai(cfg["afficher_nom"]);
    return r;
}

// An issued document keeps the logo frozen on it, or none; a draft shows the
// current one until it is issued.
std::optional<std::int64_t> logo_du_document(const dl::Entete& f, const ReglageLogo& reglage) {
    if (f.logo_id_fige) return f.logo_id_fige;
    if (f.est_brouillon()) return reglage.logo_id;
    return std::nullopt;
}

// The issuer's address, then its telephone and e-mail on a line of their
// own. The separator holds to the piece after it: a line that wraps never
// ends on a lone "·".
std::string coordonnees(const dl::Emetteur& e) {
    std::string contact;
    for (const dl::Texte& morceau : {insecable(e.telephone), e.courriel}) {
        if (!rempli(morceau)) continue;
        if (!contact.empty()) contact += " \u00B7\u00A0";
        contact += *morceau;
    }
    std::string coord = ou_vide(e.adresse);
    if (!coord.empty() && !contact.empty()) coord += "\n";
    return coord + contact;
}

void remplir_tete(moteur::bd::Connexion& conn, const dl::Document& doc, PageDocument& p) {
    const dl::Entete& f = doc.entete;
    const dl::Emetteur& e = *doc.emetteur;
    const ReglageLogo reglage = reglage_logo(conn);
    if (const auto logo_id = logo_du_document(f, reglage)) {
        p.logo = logo_outils::html_img(conn, *logo_id, reglage.hauteur_mm, reglage.position == "banniere");
        p.position_logo = reglage.position;
        p.nom_emetteur_visible = reglage.afficher_nom;
    }
    p.nom_emetteur = e.nom_affiche();
    if (f.statut == "payee") p.payee = moteur::factures::date_payee(conn, f.id);

    p.coordonnees = coordonnees(e);
    if (rempli(f.no_tps_fige)) {
        p.no_tps = f.no_tps_fige;
        p.no_tvq = ou_vide(f.no_tvq_fige);
    }
    p.type_doc = f.type_doc;
    p.brouillon = f.est_brouillon();
    p.numero = rempli(f.numero) ? *f.numero
               : f.est_brouillon() ? "— à venir —"
                                   : "— sans numéro —";
    p.date_document = rempli(f.date_emission) ? *f.date_emission : ou_vide(f.cree_le).substr(0, 10);
    p.echeance = ou_vide(f.date_echeance);
    p.bon_commande = ou_vide(f.bon_commande);
    p.nom_client = rempli(f.nom_occasionnel) ? *f.nom_occasionnel : doc.client.nom;
    p.adresse_client = ou_vide(doc.client.adresse);
    if (rempli(f.livre_a_nom) || rempli(f.livre_a_adresse) || rempli(f.mode_livraison))
        p.livraison = Livraison{ou_vide(f.livre_a_nom), ou_vide(f.livre_a_adresse), ou_vide(f.mode_livraison),
                                ou_vide(f.livre_note)};
}

// The exemption reason, from the client row itself (an older base may lack
// the column); a document whose client is gone cannot be printed.
std::string motif_exoneration(moteur::bd::Connexion& conn, std::int64_t client_id) {
    const std::optional<dl::Client> c = dl::lire_client(conn, client_id);
    if (!c) throw moteur::ErreurValidation("Client inconnu");
    return c->motif_exoneration.value_or(std::string());
}

// A draft's taxes as its issue would freeze them on its date (today when it
// has none), or why its issue would be refused: the one decision.
moteur::taxes::TaxesDocument estimation(moteur::bd::Connexion& conn, const dl::Document& doc) {
    return moteur::decision::decider(conn, moteur::decision::du_document(conn, doc.entete.id));
}

// What the page says of the client's exemption: a draft, what its issue
// would freeze; an issued document, the sentence frozen at its issue, or,
// issued before that was frozen, the client's exemption of every tax when
// the document bore none.
std::optional<std::string> exemption(moteur::bd::Connexion& conn, const dl::Document& doc,
                                     const std::optional<moteur::taxes::TaxesDocument>& estimee) {
    const std::string motif = motif_exoneration(conn, doc.client.id);
    if (estimee) {
        const std::string phrase = moteur::taxes::exoneration_imprimee(*estimee);
        if (phrase.empty()) return std::nullopt;
        return phrase;
    }
    const dl::Texte& figee = doc.entete.exoneration_figee;
    if (figee) return figee->empty() ? std::nullopt : figee;
    if (!doc.taxes.empty() || !doc.client.exonere || !doc.emetteur->est_inscrit()) return std::nullopt;
    return moteur::taxes::phrase_exoneration({{}, true, moteur::texte::rogner(motif)});
}

void remplir_lignes_et_totaux(moteur::bd::Connexion& conn, const dl::Document& doc, PageDocument& p) {
    const dl::Entete& f = doc.entete;
    Decimal somme_lignes;
    for (const dl::Ligne& l : doc.lignes) {
        p.lignes.push_back(
            {l.est_texte(), l.description_imprimee(), l.quantite.texte_fixe(), l.prix_unitaire, l.montant});
        if (!l.est_texte()) somme_lignes = somme_lignes + l.montant;
    }
    for (const dl::Taxe& t : doc.taxes) p.taxes.push_back({t.code, t.taux.texte_fixe(), t.montant, false});
    std::optional<moteur::taxes::TaxesDocument> estimee;
    if (f.est_brouillon()) estimee = estimation(conn, doc);
    // A draft shows the taxes its issue would charge, whatever a re-total
    // left stored, and no line for a tax it would not.
    if (estimee) {
        p.taxes.clear();
        for (const moteur::taxes::TaxeCalculee& t : estimee->taxes)
            p.taxes.push_back({t.code, t.taux.texte_fixe(), t.montant, true});
        p.refus = estimee->refus;
    }
    p.exemption = exemption(conn, doc, estimee);

    if (!f.est_brouillon()) {
        p.sous_total = f.sous_total.value_or(Decimal());
        p.total = f.total.value_or(Decimal());
        return;
    }
    Decimal taxes;
    for (const TaxeImprimee& t : p.taxes) taxes = taxes + t.montant;
    p.sous_total = somme_lignes;
    p.total = somme_lignes + taxes;
}

DocumentNomme nomme(const moteur::notes_credit::Reference& r) { return {r.numero, r.date_emission, r.total}; }

// What ties the document to another: the invoice a credit note credits; the
// credit notes of an issued invoice with what they leave on it, and what an
// invoice paid beyond its total owes back. An invoice settled by its credit
// notes alone is stamped so, never as paid.
void remplir_credits(moteur::bd::Connexion& conn, const dl::Document& doc, PageDocument& p) {
    const dl::Entete& f = doc.entete;
    if (f.type_doc == "note_credit") {
        if (const auto facture = moteur::notes_credit::facture_creditee(conn, f.id)) p.facture_creditee = nomme(*facture);
        return;
    }
    if (f.type_doc != "facture" || f.est_brouillon()) return;
    for (const moteur::notes_credit::Reference& c : moteur::notes_credit::credits(conn, f.id)) p.credits.push_back(nomme(c));
    // An older base may hold an issued invoice without a total: no balance then.
    if (!f.total) return;
    p.paye = doc.total_paye();
    p.solde = moteur::factures::solde(conn, f.id);
    if (p.credits.empty()) return;
    if (f.statut == "payee" && doc.paiements.empty()) {
        p.payee.reset();
        p.creditee = true;
    }
}

// A credit note gives money back: its figures print negative, as the lists,
// the editor and the workbook show them.
void en_negatif(PageDocument& p) {
    const auto oppose = [](moteur::Decimal& m) { m = moteur::notes_credit::montant_montre("note_credit", m); };
    for (LigneImprimee& l : p.lignes) {
        oppose(l.prix);
        oppose(l.montant);
    }
    for (TaxeImprimee& t : p.taxes) oppose(t.montant);
    oppose(p.sous_total);
    oppose(p.total);
}

void remplir_pied(moteur::bd::Connexion& conn, const dl::Document& doc, PageDocument& p) {
    const dl::Entete& f = doc.entete;
    const dl::Emetteur& e = *doc.emetteur;
    p.note_client = ou_vide(f.note_client);
    p.texte_pied = ou_vide(f.texte_pied_fige);
    if (f.type_doc == "note_credit") {
        // Nothing to pay nor to sign for: no conditions, no payment
        // instructions, no signature line.
        p.signature = false;
        return;
    }
    const Json signature = moteur::config::lire(conn, "signature_client", Json::object());
    p.signature = !signature.is_object() || !signature.contains("active") || moteur::json_vrai(signature["active"]);
    p.conditions = rempli(f.condition_paiement) ? *f.condition_paiement : ou_vide(e.conditions_paiement);
    p.instructions = ou_vide(e.instructions_paiement);
}

}  // namespace

PageDocument page_de(moteur::bd::Connexion& conn, const dl::Document& doc) {
    if (!doc.emetteur) throw moteur::ErreurValidation("Émetteur non configuré");
    PageDocument p;
    p.demo = moteur::chemins::est_demo();
    remplir_tete(conn, doc, p);
    remplir_lignes_et_totaux(conn, doc, p);
    if (doc.entete.type_doc == "note_credit") en_negatif(p);
    remplir_credits(conn, doc, p);
    remplir_pied(conn, doc, p);
    return p;
}

QString construire_html(moteur::bd::Connexion& conn, std::int64_t facture_id) {
    return assembler(page_de(conn, dl::lire(conn, facture_id)));
}

moteur::pdf::MiseEnPage mise_en_page(moteur::bd::Connexion& conn, std::int64_t facture_id) {
    const std::optional<dl::Entete> tete = dl::lire_entete(conn, facture_id);
    if (!tete) throw moteur::ErreurValidation("Document inconnu");
    const std::string& type_doc = tete->type_doc;
    const std::string numero = tete->numero.value_or(std::string());
    const bool brouillon = tete->est_brouillon();
    moteur::pdf::MiseEnPage m{static_cast<double>(moteur::pdf::lire_reglages(conn).marges_mm)};
    const QString nom = nom_type(type_doc);
    const QString titre = titre_document(type_doc);
    if (!numero.empty()) {
        m.titre = nom + QStringLiteral(" ") + QString::fromStdString(numero);
        m.entete_suite = titre + QStringLiteral(" ") + QString::fromStdString(numero);
    } else if (brouillon) {
        m.titre = nom + QObject::tr(" — brouillon");
        m.entete_suite = titre + QObject::tr(" — BROUILLON");
    } else {
        m.titre = nom + QObject::tr(" (sans numéro)");
        m.entete_suite = titre + QObject::tr(" — sans numéro");
    }
    m.entete_suite += QObject::tr(" (suite)");
    return m;
}

}  // namespace app::apercu
