#include "moteur/documents/decision.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/provinces.h"
#include "moteur/documents/vraisemblance.h"
#include "moteur/documents/vues_listes.h"

#include <algorithm>

namespace moteur::decision {

namespace {

Client client_de(bd::Connexion& conn, std::optional<std::int64_t> id) {
    Client c;
    c.exemptions = taxes::exemptions_client(conn, id);
    if (!id) return c;
    const std::optional<bd::Ligne> ligne = conn.premiere("SELECT * FROM client WHERE id=?", {*id});
    if (!ligne) return c;
    c.id = id;
    c.nom = vues_listes::affichage_client(*ligne);
    c.occasionnel = ligne->contient("systeme") && (*ligne)["systeme"].vrai();
    return c;
}

// Only a code beside the TPS or the TVQ can be a harmonised tax charged
// with them: a company of those two alone reads nothing more.
std::set<std::string> harmonisees_en_vigueur(bd::Connexion& conn, const taxes::FaitsFiscaux& fiscaux) {
    std::set<std::string> autres;
    bool tps_tvq = false;
    for (const auto* taux : {&fiscaux.en_vigueur, &fiscaux.en_vigueur_aujourdhui}) {
        for (const taxes::TauxApplicable& t : *taux) {
            if (provinces::remplacee_par_la_tvh(t.code)) tps_tvq = true;
            else autres.insert(t.code);
        }
    }
    if (!tps_tvq || autres.empty()) return {};
    return taxes::Harmonisees(conn).parmi(autres);
}

// The company's facts for the document's own taxes (not a credit note's of
// an issued invoice, which repeats that invoice's).
void lire_fiscaux(bd::Connexion& conn, Faits& f) {
    f.fiscaux = taxes::faits_fiscaux(conn, f.lignes, f.date);
    f.harmonisees = harmonisees_en_vigueur(conn, f.fiscaux);
}

taxes::TaxesDocument refuse(std::string refus) {
    taxes::TaxesDocument r;
    r.refus = std::move(refus);
    return r;
}

// ------------------------------------------------------------ the harmonised tax with the TPS or the TVQ

// What a document charges of the harmonised tax, and of the taxes it
// replaces where it applies.
struct Melange {
    std::vector<std::string> harmonisees;
    std::vector<std::string> tps_tvq;
};

std::optional<Melange> melange(const Faits& f, const taxes::TaxesDocument& calcul) {
    Melange m;
    for (const taxes::TaxeCalculee& t : calcul.taxes) {
        if (f.harmonisees.count(t.code)) m.harmonisees.push_back(t.code);
        else if (provinces::remplacee_par_la_tvh(t.code)) m.tps_tvq.push_back(t.code);
    }
    if (m.harmonisees.empty() || m.tps_tvq.empty()) return std::nullopt;
    return m;
}

// "la TVH en plus de la TPS et de la TVQ"
std::string ce_qui_est_facture(const Melange& m) {
    return "la " + texte::enumeration(m.harmonisees, "la ") + " en plus de la " + texte::enumeration(m.tps_tvq, "de la ");
}

// Without a province, the card cannot tell which of them is the client's.
std::string phrase_sans_province(const Client& c, const Melange& m) {
    const std::string remplace = ", que la taxe harmonisée remplace là où elle s'applique";
    if (c.sur_la_fiche) {
        return "Ce client paierait " + ce_qui_est_facture(m) + remplace +
               " : choisissez sa province (« Hors du Canada » pour un client à l'étranger).";
    }
    const std::string qui = c.nom.empty() ? std::string("Le client de ce document") : "La fiche du client « " + c.nom + " »";
    return qui + " ne dit pas sa province : ce document lui facturerait " + ce_qui_est_facture(m) + remplace +
           ". Choisissez sa province sur sa fiche (« Hors du Canada » pour un client à l'étranger), puis émettez le "
           "document.";
}

// Where the card names a province, its « Ne s'applique pas à ce client »
// boxes left unticked for the taxes that do not apply there.
std::string phrase_cases(const Client& c, const provinces::Province& p, const Melange& m) {
    std::vector<std::string> a_cocher;
    for (const auto* codes : {&m.harmonisees, &m.tps_tvq}) {
        for (const std::string& code : *codes)
            if (provinces::s_applique(code, p.code) == false) a_cocher.push_back(code);
    }
    const std::string regle = " : une vente porte la TPS et la TVQ, la TVH ou la TPS seule, jamais la TVH avec l'une "
                              "d'elles.";
    const std::string cocher = a_cocher.empty()
                                   ? std::string("corrigez ses cases « Ne s'applique pas à ce client »")
                                   : "cochez « Ne s'applique pas à ce client » pour la " +
                                         texte::enumeration(a_cocher, "la ");
    if (c.sur_la_fiche) {
        std::string phrase = cocher;
        phrase[0] = 'C';
        return "Ainsi coché, ce client paierait " + ce_qui_est_facture(m) + regle + " " + phrase + ".";
    }
    return "La fiche du client « " + c.nom + " » le met " + p.dans + ", mais ce document lui facturerait " +
           ce_qui_est_facture(m) + regle + " Sur sa fiche, " + cocher + ", puis émettez le document.";
}

void refuser_melange(const Faits& f, taxes::TaxesDocument& calcul) {
    if (calcul.refus) return;
    const std::optional<Melange> m = melange(f, calcul);
    if (!m) return;
    const provinces::Province* p = f.client.exemptions.province ? provinces::trouver(*f.client.exemptions.province) : nullptr;
    calcul.refus = p ? phrase_cases(f.client, *p, *m) : phrase_sans_province(f.client, *m);
    calcul.refus_de_la_fiche = true;
}

}  // namespace

Document du_document(bd::Connexion& conn, std::int64_t id, const std::optional<std::string>& date) {
    const std::optional<bd::Ligne> doc =
        conn.premiere("SELECT type_doc, client_id, date_emission FROM facture WHERE id=?", {id});
    if (!doc) throw ErreurValidation("Document inconnu");
    Document d;
    d.type_doc = (*doc)["type_doc"].texte();
    d.id = id;
    d.client_id = conn.valeur("SELECT id FROM client WHERE id=?", {(*doc)["client_id"]}).entier_opt();
    const std::string propre = (*doc)["date_emission"].texte();
    d.date = date && !date->empty() ? *date : !propre.empty() ? propre : horloge::aujourdhui_iso();
    // The answers a credit note's lines carry (`notes_credit::repondre_taxes`)
    // are read with them.
    d.lignes = taxes::lignes_taxables(
        conn.executer("SELECT id, nature, montant, article_id, exemptions_figees FROM ligne_facture WHERE "
                      "facture_id=? ORDER BY position, id",
                      {id})
            .lignes);
    return d;
}

Faits lire(bd::Connexion& conn, const Document& document) {
    Faits f;
    f.type_doc = document.type_doc;
    f.date = document.date;
    f.lignes = document.lignes;
    if (f.type_doc == "note_credit") f.credit = notes_credit::faits_credit(conn, document.id, f.lignes);
    if (f.credit) {
        // It repeats its invoice: of its client, only whose it is.
        f.client.id = document.client_id;
        return f;
    }
    f.client = client_de(conn, document.client_id);
    lire_fiscaux(conn, f);
    return f;
}

Faits lire_fiche(bd::Connexion& conn, const taxes::ExemptionsClient& exemptions, const std::string& nom) {
    Faits f;
    f.date = horloge::aujourdhui_iso();
    f.lignes = {{"taxable", Decimal(100), std::nullopt}};
    f.client.nom = nom;
    f.client.exemptions = exemptions;
    f.client.sur_la_fiche = true;
    lire_fiscaux(conn, f);
    return f;
}

taxes::TaxesDocument decider(const Faits& f) {
    if (f.type_doc == "note_credit") {
        if (auto refus = notes_credit::refus_sans_credit(f.lignes)) return refuse(std::move(*refus));
    }
    taxes::TaxesDocument r;
    if (f.credit) {
        // It gives back what its invoice bore, as that invoice bore it.
        if (auto refus = notes_credit::refus_credit(*f.credit, f.date, f.client.id)) return refuse(std::move(*refus));
        r = notes_credit::taxes_rendues(*f.credit);
    } else {
        r = taxes::taxes_document(f.fiscaux, f.lignes, f.client.exemptions);
        refuser_melange(f, r);
    }
    if (!r.refus) r.refus = vraisemblance::refus_total(f.type_doc, taxes::sous_total(f.lignes) + r.total);
    // Refused, it freezes nothing and shows no total.
    if (r.refus) {
        r.taxes.clear();
        r.total = Decimal();
    }
    return r;
}

taxes::TaxesDocument decider(bd::Connexion& conn, const Document& document) {
    return decider(lire(conn, document));
}

std::vector<std::pair<std::int64_t, taxes::CodesExemptes>> exemptions_des_lignes(const Faits& f) {
    const std::vector<taxes::LigneTaxable>& lignes = f.credit ? f.credit->credites : f.lignes;
    const taxes::ExemptionsArticles& articles = f.credit ? f.credit->articles : f.fiscaux.articles;
    std::vector<std::pair<std::int64_t, taxes::CodesExemptes>> r;
    for (const taxes::LigneTaxable& l : lignes) {
        if (!l.id) continue;
        taxes::CodesExemptes codes;
        if (l.exemptions_figees) {
            codes = *l.exemptions_figees;
        } else if (l.article_id) {
            if (const auto a = articles.find(*l.article_id); a != articles.end())
                for (const auto& [code, motif] : a->second) codes.insert(code);
        }
        r.emplace_back(*l.id, std::move(codes));
    }
    return r;
}

}  // namespace moteur::decision
