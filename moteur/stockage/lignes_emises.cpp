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

namespace {

// The columns a line is read from, in this order, after those before them.
constexpr char COLONNES_LIGNE[] = "article_id, nature, montant, exemptions_figees, exemptions_a_verifier";

LigneEmise ligne_lue(const bd::Ligne& l, std::size_t d) {
    LigneEmise ligne{l[d].entier_opt(), l[d + 1].texte(), l[d + 2].est_nul() ? Decimal() : l[d + 2].decimal(), {}, {}};
    if (!l[d + 3].est_nul()) ligne.exemptes = lire_codes(l[d + 3].texte());
    if (!l[d + 4].est_nul()) ligne.a_verifier = lire_codes(l[d + 4].texte());
    return ligne;
}

// A compound rate's base holds the taxes before it as well: what its lines
// gave it is that base less them. A row frozen before bases held them holds
// none; the upgrade reads these before they have the column.
std::string colonnes_taxe(bd::Connexion& conn) {
    return bd::colonnes_de(conn, "facture_taxe").contains("taxes_avant") ? "code_fige, montant_base, taxes_avant"
                                                                          : "code_fige, montant_base, NULL";
}

TaxeEmise taxe_lue(const bd::Ligne& l, std::size_t d) {
    std::optional<Decimal> base = l[d + 1].decimal_opt();
    if (base) *base -= l[d + 2].decimal_opt().value_or(Decimal());
    return {l[d].texte(), base};
}

// The taxes an issued invoice bore, for its credit note.
constexpr char TAXES_FACTURE_CREDITEE[] =
    "FROM facture n JOIN facture f ON f.id = n.facture_liee_id JOIN facture_taxe t ON t.facture_id = f.id "
    "WHERE n.type_doc='note_credit' AND f.type_doc='facture' AND f.statut <> 'brouillon'";

void ajouter_taxe_facture(DocumentEmis& d, const std::string& code) {
    if (std::find(d.taxes_facture.begin(), d.taxes_facture.end(), code) == d.taxes_facture.end())
        d.taxes_facture.push_back(code);
}

// What a line not decided yet (or to be told) is given: its article's
// decision; a line off the catalogue bore every tax of its document.
struct Ecrit {
    std::string exemptes;
    std::optional<std::string> a_verifier;
    bool operator==(const Ecrit&) const = default;
    bd::Parametres valeurs() const { return {exemptes, a_verifier}; }
};

Ecrit ecriture(const std::optional<std::int64_t>& article, const std::map<std::int64_t, Exemptions>& decision) {
    const auto it = article ? decision.find(*article) : decision.end();
    if (it == decision.end()) return {};
    const Codes& a_verifier = it->second.a_verifier;
    return {texte_codes(it->second.exemptes),
            a_verifier.empty() ? std::nullopt : std::optional<std::string>(texte_codes(a_verifier))};
}

constexpr char ECRIRE_LIGNE[] = "UPDATE ligne_facture SET exemptions_figees=?, exemptions_a_verifier=? WHERE id=?";

}  // namespace

DocumentEmis lire_document(bd::Connexion& conn, std::int64_t document_id) {
    DocumentEmis d;
    conn.pour_chaque(std::string("SELECT ") + COLONNES_LIGNE + " FROM ligne_facture WHERE facture_id=? ORDER BY id",
                     {document_id}, [&](const bd::Ligne& l) { d.lignes.push_back(ligne_lue(l, 0)); });
    conn.pour_chaque("SELECT " + colonnes_taxe(conn) + " FROM facture_taxe WHERE facture_id=? ORDER BY id",
                     {document_id}, [&](const bd::Ligne& l) { d.taxes.push_back(taxe_lue(l, 0)); });
    conn.pour_chaque(std::string("SELECT t.code_fige ") + TAXES_FACTURE_CREDITEE + " AND n.id=? ORDER BY t.id",
                     {document_id}, [&](const bd::Ligne& l) { ajouter_taxe_facture(d, l[0].texte()); });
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
                     {document_id},
                     [&](const bd::Ligne& l) {
                         ecritures.push_back(ecriture(l[1].entier_opt(), decision).valeurs());
                         ecritures.back().push_back(l[0]);
                     });
    conn.executer_plusieurs(ECRIRE_LIGNE, ecritures);
}

namespace {

// The issued invoices and credit notes, ascending.
constexpr char EMIS[] =
    "SELECT id FROM facture WHERE type_doc IN ('facture','note_credit') AND statut <> 'brouillon' ORDER BY id";

// The first and last ids of a document's rows in one table.
struct Etendue {
    std::int64_t premiere = 0, derniere = 0;
    void etendre(std::int64_t id) {
        premiere = std::min(premiere, id);
        derniere = std::max(derniere, id);
    }
};

// The issued documents with a line that froze nothing, and where the rows
// of each lie: an older base holds tens of thousands of them, whose rows a
// read by document would reach one by one through an index, while they
// mostly follow one another.
struct ADecider {
    std::vector<std::int64_t> ids;  // ascending
    std::vector<std::optional<Etendue>> lignes, taxes;
};

std::optional<std::size_t> position(const std::vector<std::int64_t>& ids, std::int64_t id) {
    const auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) return std::nullopt;
    return static_cast<std::size_t>(it - ids.begin());
}

// For each of `ids`, the ids its rows span in `table`, from the table's
// index on its document alone.
std::vector<std::optional<Etendue>> etendues(bd::Connexion& conn, const std::string& table,
                                             const std::vector<std::int64_t>& ids) {
    std::vector<std::optional<Etendue>> r(ids.size());
    conn.pour_chaque("SELECT facture_id, MIN(id), MAX(id) FROM " + table +
                         " WHERE facture_id IS NOT NULL GROUP BY facture_id ORDER BY facture_id",
                     {}, [&](const bd::Ligne& l) {
                         if (const auto i = position(ids, l[0].entier())) r[*i] = Etendue{l[1].entier(), l[2].entier()};
                     });
    return r;
}

// One pass over the lines, in the order of their rows, tells which issued
// documents have one that froze nothing and where each one's lines lie.
ADecider lire_a_decider(bd::Connexion& conn) {
    std::vector<std::int64_t> emis;
    conn.pour_chaque(EMIS, {}, [&](const bd::Ligne& l) { emis.push_back(l[0].entier()); });
    std::vector<std::optional<Etendue>> lignes(emis.size());
    std::vector<bool> a_decider(emis.size(), false);
    conn.pour_chaque("SELECT facture_id, id, exemptions_figees IS NULL FROM ligne_facture WHERE facture_id IS NOT NULL",
                     {}, [&](const bd::Ligne& l) {
                         const std::optional<std::size_t> i = position(emis, l[0].entier());
                         if (!i) return;
                         const std::int64_t id = l[1].entier();
                         if (lignes[*i]) lignes[*i]->etendre(id);
                         else lignes[*i] = Etendue{id, id};
                         if (l[2].entier() != 0) a_decider[*i] = true;
                     });
    ADecider a;
    for (std::size_t i = 0; i < emis.size(); ++i) {
        if (!a_decider[i]) continue;
        a.ids.push_back(emis[i]);
        a.lignes.push_back(lignes[i]);
    }
    if (!a.ids.empty()) a.taxes = etendues(conn, "facture_taxe", a.ids);
    return a;
}

// The ids all the rows of the documents from `debut` to `fin` lie between.
std::optional<Etendue> reunion(const std::vector<std::optional<Etendue>>& etendues, std::size_t debut, std::size_t fin) {
    std::optional<Etendue> r;
    for (std::size_t i = debut; i < fin; ++i) {
        if (!etendues[i]) continue;
        if (!r) r = etendues[i];
        r->etendre(etendues[i]->premiere);
        r->etendre(etendues[i]->derniere);
    }
    return r;
}

// A line of a document to decide: its id, and its place among all the
// lines of its slice's span, in the order of their ids.
struct LigneLue {
    std::int64_t id = 0;
    std::size_t rang = 0;
};

// A slice of the documents to decide, each table read over the span of
// the slice's rows in the order of their ids, only the slice's rows kept.
struct Tranche {
    std::vector<std::int64_t> ids;  // ascending
    std::vector<DocumentEmis> documents;
    std::vector<std::vector<LigneLue>> lignes;  // by document, in the order of `documents[i].lignes`

    // Its position among `ids`, or none for a document not to decide.
    std::optional<std::size_t> position(std::int64_t id) const { return lignes_emises::position(ids, id); }
};

Tranche lire_tranche(bd::Connexion& conn, const ADecider& a, std::size_t debut, std::size_t fin,
                     const std::string& colonnes_taxe) {
    const auto de = a.ids.begin() + static_cast<std::ptrdiff_t>(debut);
    Tranche r{{de, de + static_cast<std::ptrdiff_t>(fin - debut)}, {}, {}};
    r.documents.resize(r.ids.size());
    r.lignes.resize(r.ids.size());
    // Each document's lines and taxes in their own order, by id.
    if (const std::optional<Etendue> lignes = reunion(a.lignes, debut, fin)) {
        std::size_t rang = 0;
        conn.pour_chaque(std::string("SELECT facture_id, id, ") + COLONNES_LIGNE +
                             " FROM ligne_facture WHERE id BETWEEN ? AND ? ORDER BY id",
                         {lignes->premiere, lignes->derniere}, [&](const bd::Ligne& l) {
                             if (const std::optional<std::size_t> i = r.position(l[0].entier())) {
                                 r.documents[*i].lignes.push_back(ligne_lue(l, 2));
                                 r.lignes[*i].push_back({l[1].entier(), rang});
                             }
                             ++rang;
                         });
    }
    if (const std::optional<Etendue> taxes = reunion(a.taxes, debut, fin)) {
        conn.pour_chaque("SELECT facture_id, " + colonnes_taxe + " FROM facture_taxe WHERE id BETWEEN ? AND ? ORDER BY id",
                         {taxes->premiere, taxes->derniere}, [&](const bd::Ligne& l) {
                             if (const auto i = r.position(l[0].entier())) r.documents[*i].taxes.push_back(taxe_lue(l, 1));
                         });
    }
    conn.pour_chaque(std::string("SELECT n.id, t.code_fige ") + TAXES_FACTURE_CREDITEE +
                         " AND n.id BETWEEN ? AND ? ORDER BY n.id, t.id",
                     {r.ids.front(), r.ids.back()}, [&](const bd::Ligne& l) {
                         if (const auto i = r.position(l[0].entier())) ajouter_taxe_facture(r.documents[*i], l[1].texte());
                     });
    return r;
}

// Lines given the same values that follow one another among all the lines
// (no other line between them) are written by one statement: the lines of
// an older base's documents mostly bore every tax.
constexpr char ECRIRE_SUITE[] =
    "UPDATE ligne_facture SET exemptions_figees=?, exemptions_a_verifier=? WHERE id BETWEEN ? AND ?";

// What the decision writes on the slice's lines: each run of lines, its
// values then its first and last ids.
std::vector<bd::Parametres> ecritures_de(const Tranche& t) {
    struct Ecriture {
        LigneLue ligne;
        Ecrit valeurs;
    };
    std::vector<Ecriture> lignes;
    for (std::size_t i = 0; i < t.documents.size(); ++i) {
        const DocumentEmis& d = t.documents[i];
        const std::map<std::int64_t, Exemptions> decision = decider(d);
        for (std::size_t k = 0; k < d.lignes.size(); ++k) {
            const LigneEmise& l = d.lignes[k];
            if (!l.exemptes || l.a_verifier) lignes.push_back({t.lignes[i][k], ecriture(l.article_id, decision)});
        }
    }
    std::sort(lignes.begin(), lignes.end(), [](const Ecriture& x, const Ecriture& y) { return x.ligne.rang < y.ligne.rang; });
    struct Suite {
        Ecrit valeurs;
        std::int64_t premiere = 0, derniere = 0;
        std::size_t rang = 0;  // of its last line
    };
    std::vector<Suite> suites;
    for (const Ecriture& e : lignes) {
        if (!suites.empty() && suites.back().rang + 1 == e.ligne.rang && suites.back().valeurs == e.valeurs) {
            suites.back().derniere = e.ligne.id;
            suites.back().rang = e.ligne.rang;
        } else {
            suites.push_back({e.valeurs, e.ligne.id, e.ligne.id, e.ligne.rang});
        }
    }
    std::vector<bd::Parametres> r;
    r.reserve(suites.size());
    for (const Suite& suite : suites) {
        r.push_back({suite.valeurs.exemptes, bd::Valeur(suite.valeurs.a_verifier), suite.premiere, suite.derniere});
    }
    return r;
}

// The guard of issued lines set aside while the decisions are written, and
// put back as it stood, in one savepoint (rolled back, guard included, on
// any failure): what is written is what it lets through (what a line bore,
// where it was not decided or was to be told), and its check of every row
// would cost more than the writes themselves.
class GardeLevee {
public:
    explicit GardeLevee(bd::Connexion& conn)
        : conn_(conn), point_(conn, "lignes_anciennes", bd::PointSauvegarde::Debut::Immediat),
          garde_(conn.valeur("SELECT sql FROM sqlite_master WHERE type='trigger' AND name='verrou_ligne_modification'")
                     .texte_opt()) {
        if (garde_) conn_.script_dans_transaction("DROP TRIGGER verrou_ligne_modification");
    }
    void remettre() {
        if (garde_) conn_.script_dans_transaction(*garde_);
        point_.valider();
    }

private:
    bd::Connexion& conn_;
    bd::PointSauvegarde point_;
    std::optional<std::string> garde_;
};

}  // namespace

void decider_lignes_anciennes(bd::Connexion& conn) { decider_lignes_anciennes(conn, DOCUMENTS_A_LA_FOIS); }

void decider_lignes_anciennes(bd::Connexion& conn, std::size_t a_la_fois) {
    const ADecider a = lire_a_decider(conn);
    if (a.ids.empty()) return;
    const std::string taxes = colonnes_taxe(conn);
    GardeLevee garde(conn);
    for (std::size_t debut = 0; debut < a.ids.size(); debut += a_la_fois) {
        const Tranche t = lire_tranche(conn, a, debut, std::min(a.ids.size(), debut + a_la_fois), taxes);
        conn.executer_plusieurs(ECRIRE_SUITE, ecritures_de(t));
    }
    garde.remettre();
}

}  // namespace moteur::lignes_emises
