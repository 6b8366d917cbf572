#include "moteur/stockage/lignes_emises.h"

#include "moteur/commun/sous_sommes.h"
#include "moteur/commun/texte.h"
#include "moteur/stockage/bd.h"

#include <algorithm>

namespace moteur::lignes_emises {

std::string texte_codes(const Codes& codes) {
    std::string texte;
    for (const std::string& code : codes) texte += (texte.empty() ? "" : ",") + code;
    return texte;
}

Codes lire_codes(const std::string& stocke) {
    Codes codes;
    std::size_t debut = 0;
    while (debut <= stocke.size()) {
        const std::size_t virgule = std::min(stocke.find(',', debut), stocke.size());
        const std::string code = texte::rogner(stocke.substr(debut, virgule - debut));
        if (!code.empty()) codes.insert(code);
        debut = virgule + 1;
    }
    return codes;
}

namespace {

bool du_catalogue(const LigneEmise& l) { return l.article_id && *l.article_id != 0; }
bool taxable(const LigneEmise& l) { return l.nature.empty() || l.nature == "taxable"; }

// One tax the document's figures say something of: the sum its lines gave
// it lies between the bounds (none: unbounded).
struct Contrainte {
    std::string code;
    std::optional<Decimal> minimum, maximum;
    bool connue = true;  // false: a row frozen without its base tells nothing
};

std::vector<Contrainte> contraintes(const DocumentEmis& d) {
    std::vector<Contrainte> r;
    for (const TaxeEmise& t : d.taxes) {
        if (std::any_of(r.begin(), r.end(), [&](const Contrainte& c) { return c.code == t.code; })) continue;
        r.push_back({t.code, t.base, t.base, t.base.has_value()});
    }
    // A credit note gives back of each of its invoice's taxes what its lines
    // bear of it: none when they bear nothing above zero.
    for (const std::string& code : d.taxes_facture) {
        if (std::none_of(r.begin(), r.end(), [&](const Contrainte& c) { return c.code == code; }))
            r.push_back({code, std::nullopt, Decimal(), true});
    }
    return r;
}

// An article of the document, its taxable lines added up.
struct Article {
    Decimal montant;
    std::optional<Codes> connu;  // stored once and for all, or told
    bool taxable = false;        // some line of it could bear a tax
};

}  // namespace

std::map<std::int64_t, Exemptions> decider(const DocumentEmis& d, const std::map<std::int64_t, Codes>& connues) {
    std::map<std::int64_t, Article> articles;
    Decimal hors_catalogue;
    for (const LigneEmise& l : d.lignes) {
        if (!du_catalogue(l)) {
            if (taxable(l)) hors_catalogue += l.montant;
            continue;
        }
        Article& a = articles[*l.article_id];
        if (taxable(l)) {
            a.montant += l.montant;
            a.taxable = true;
        }
        if (l.exemptes && !l.a_verifier) a.connu = *l.exemptes;
    }
    for (auto& [id, a] : articles) {
        if (a.connu) continue;
        if (const auto it = connues.find(id); it != connues.end()) a.connu = it->second;
        // Bearing nothing whatever it was exempt of, it has nothing to tell.
        else if (!a.taxable) a.connu = Codes{};
    }

    std::map<std::int64_t, Exemptions> r;
    std::vector<std::int64_t> inconnus;
    std::vector<Decimal> montants;
    for (const auto& [id, a] : articles) {
        if (a.connu) {
            r[id].exemptes = *a.connu;
        } else {
            r[id];
            inconnus.push_back(id);
            montants.push_back(a.montant);
        }
    }
    if (inconnus.empty()) return r;

    for (const Contrainte& c : contraintes(d)) {
        Decimal connu = hors_catalogue;
        for (const auto& [id, a] : articles) {
            if (a.connu && a.connu->count(c.code) == 0) connu += a.montant;
        }
        using sous_sommes::Decomposition;
        Decomposition dec;
        if (c.connue) {
            const auto moins = [&](const std::optional<Decimal>& borne) {
                return borne ? std::optional<Decimal>(*borne - connu) : std::nullopt;
            };
            dec = sous_sommes::decomposer(montants, moins(c.minimum), moins(c.maximum));
        } else {
            dec.issue = Decomposition::Issue::trop_grande;
        }
        for (std::size_t i = 0; i < inconnus.size(); ++i) {
            Exemptions& e = r[inconnus[i]];
            // Figures that no choice of lines gives, or too large to search,
            // tell nothing either.
            const sous_sommes::Part part =
                dec.issue == Decomposition::Issue::decidee ? dec.parts[i] : sous_sommes::Part::selon_le_choix;
            if (part == sous_sommes::Part::jamais) e.exemptes.insert(c.code);
            else if (part == sous_sommes::Part::selon_le_choix) e.a_verifier.insert(c.code);
        }
    }
    return r;
}

DocumentEmis lire_document(bd::Connexion& conn, std::int64_t document_id) {
    DocumentEmis d;
    conn.pour_chaque(
        "SELECT article_id, nature, montant, exemptions_figees, exemptions_a_verifier FROM ligne_facture "
        "WHERE facture_id=? ORDER BY id",
        {document_id}, [&](const bd::Ligne& l) {
            LigneEmise ligne{l[0].entier_opt(), l[1].texte(), l[2].est_nul() ? Decimal() : l[2].decimal(), {}, {}};
            if (!l[3].est_nul()) ligne.exemptes = lire_codes(l[3].texte());
            if (!l[4].est_nul()) ligne.a_verifier = lire_codes(l[4].texte());
            d.lignes.push_back(std::move(ligne));
        });
    // A compound rate's base holds the taxes before it as well: what its
    // lines gave it is that base less them. A row frozen before bases held
    // them holds none; the upgrade reads these before they have the column.
    conn.pour_chaque("SELECT * FROM facture_taxe WHERE facture_id=? ORDER BY id", {document_id}, [&](const bd::Ligne& l) {
        std::optional<Decimal> base = l["montant_base"].decimal_opt();
        if (base && l.contient("taxes_avant")) *base -= l["taxes_avant"].decimal_opt().value_or(Decimal());
        d.taxes.push_back({l["code_fige"].texte(), base});
    });
    conn.pour_chaque(
        "SELECT DISTINCT t.code_fige FROM facture n JOIN facture f ON f.id = n.facture_liee_id "
        "JOIN facture_taxe t ON t.facture_id = f.id "
        "WHERE n.id=? AND n.type_doc='note_credit' AND f.type_doc='facture' AND f.statut <> 'brouillon' ORDER BY t.id",
        {document_id}, [&](const bd::Ligne& l) { d.taxes_facture.push_back(l[0].texte()); });
    return d;
}

std::map<std::int64_t, Exemptions> exemptions_articles(bd::Connexion& conn, std::int64_t document_id,
                                                      const std::map<std::int64_t, Codes>& connues) {
    return decider(lire_document(conn, document_id), connues);
}

void ecrire(bd::Connexion& conn, std::int64_t document_id, const std::map<std::int64_t, Exemptions>& decision) {
    std::vector<bd::Parametres> ecritures;
    conn.pour_chaque("SELECT id, article_id FROM ligne_facture WHERE facture_id=? "
                     "AND (exemptions_figees IS NULL OR exemptions_a_verifier IS NOT NULL) ORDER BY id",
                     {document_id}, [&](const bd::Ligne& l) {
                         const std::optional<std::int64_t> article = l[1].entier_opt();
                         const auto it = article ? decision.find(*article) : decision.end();
                         if (it == decision.end()) {
                             ecritures.push_back({std::string(), std::nullopt, l[0]});
                             return;
                         }
                         const Codes& a_verifier = it->second.a_verifier;
                         ecritures.push_back({texte_codes(it->second.exemptes),
                                              a_verifier.empty() ? bd::Valeur() : bd::Valeur(texte_codes(a_verifier)),
                                              l[0]});
                     });
    conn.executer_plusieurs("UPDATE ligne_facture SET exemptions_figees=?, exemptions_a_verifier=? WHERE id=?",
                            ecritures);
}

void decider_lignes_anciennes(bd::Connexion& conn) {
    std::vector<std::int64_t> documents;
    conn.pour_chaque("SELECT DISTINCT l.facture_id FROM ligne_facture l JOIN facture f ON f.id = l.facture_id "
                     "WHERE l.exemptions_figees IS NULL AND f.type_doc IN ('facture','note_credit') "
                     "AND f.statut <> 'brouillon' ORDER BY l.facture_id",
                     {}, [&](const bd::Ligne& l) { documents.push_back(l[0].entier()); });
    for (const std::int64_t id : documents) ecrire(conn, id, exemptions_articles(conn, id));
}

}  // namespace moteur::lignes_emises
