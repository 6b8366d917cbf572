#include "moteur/rapports/rapport.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/ordre_francais.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/echange/csv.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace fs = std::filesystem;

namespace moteur::rapport {

namespace {

// Issued and paid invoices and credit notes of the period, alias f. The
// unary + keeps the status off the planner's choice: searched by kind and
// status, the documents of every year would be read to keep one.
constexpr char DOCUMENTS_COMPTES[] =
    "+f.statut IN ('emise','payee') AND f.type_doc IN ('facture','note_credit') "
    "AND f.date_emission BETWEEN ? AND ?";
constexpr char DOCUMENTS_LISTES[] =
    "+f.statut IN ('emise','payee','annulee') AND f.type_doc IN ('facture','note_credit') "
    "AND f.date_emission BETWEEN ? AND ?";

Decimal signe_de(const std::string& type_doc, const Decimal& montant) {
    return type_doc == "facture" ? montant : -montant;
}

}  // namespace

// ---------------------------------------------------------------------------
// The period cut by regime

namespace {

bool declaree(const taxes::PartieRegime& p) { return p.regime != taxes::Regime::petit_fournisseur; }

}  // namespace

bool RegimesPeriode::declare_le(const std::string& date_iso) const {
    // The last stretch starting on or before the date; a date before the
    // period follows its first stretch.
    const auto apres = std::upper_bound(parties.begin(), parties.end(), date_iso,
                                        [](const std::string& d, const taxes::PartieRegime& p) { return d < p.debut; });
    if (parties.empty()) return true;
    return declaree(apres == parties.begin() ? *apres : *(apres - 1));
}

bool RegimesPeriode::partielle() const { return std::any_of(parties.begin(), parties.end(), std::not_fn(declaree)); }

bool RegimesPeriode::aucune_declaree() const { return std::none_of(parties.begin(), parties.end(), declaree); }

std::string RegimesPeriode::regime_le(const std::string& date_iso) const {
    return declare_le(date_iso) ? "Inscrit" : "Petit fournisseur";
}

std::string RegimesPeriode::dates(bool declarees) const {
    std::string texte;
    for (const taxes::PartieRegime& p : parties) {
        if (declaree(p) != declarees) continue;
        texte += (texte.empty() ? "" : " · ") + std::string("du ") + p.debut + " au " + p.fin;
    }
    return texte;
}

RegimesPeriode regimes_periode(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    return {taxes::parties_regime(conn, debut, fin)};
}

RegimesPeriode regimes_fournitures(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    // Only a credit note's supply can be dated outside the period: by its
    // invoice's date. Reading those few spares every document's.
    const std::optional<bd::Ligne> bornes = conn.premiere(
        "SELECT MIN(fi.date_emission), MAX(fi.date_emission) FROM facture f JOIN facture fi ON " +
            notes_credit::facture_de_la_fourniture("f", "fi") + " WHERE f.type_doc = 'note_credit' AND " +
            DOCUMENTS_COMPTES,
        {debut, fin});
    const std::string premiere = bornes ? (*bornes)[0].texte() : std::string();
    const std::string derniere = bornes ? (*bornes)[1].texte() : std::string();
    return regimes_periode(conn, !premiere.empty() && premiere < debut ? premiere : debut,
                           derniere > fin ? derniere : fin);
}

// ---------------------------------------------------------------------------
// Period figures

namespace {

// The amount collected of one tax; zero when none was.
Decimal percue_de(const std::map<std::string, Decimal>& percues, const std::string& code) {
    const auto it = percues.find(code);
    return it == percues.end() ? Decimal() : it->second;
}

}  // namespace

Decimal PartiePeriode::percue(const std::string& code) const { return percue_de(percues, code); }

namespace {

// What a document adds to, by its supply's date: the return's figures, or
// those shown apart.
PartiePeriode& partie_document(Totaux& t, const std::string& date_fourniture) {
    return t.declare(date_fourniture) ? t.declaration : t.hors_declaration;
}

// A counted document's subtotal, signed as a sale.
void compter_document(Totaux& t, const std::string& date_fourniture, const std::string& type_doc,
                      const Decimal& sous_total) {
    const Decimal vente = signe_de(type_doc, sous_total);
    PartiePeriode& p = partie_document(t, date_fourniture);
    t.ventes += vente;
    p.ventes += vente;
    ++p.nb_documents;
}

void compter_taxe(Totaux& t, const std::string& date_fourniture, const std::string& type_doc,
                  const std::string& code, const Decimal& montant) {
    partie_document(t, date_fourniture).percues[code] += signe_de(type_doc, montant);
}

// An expense, on the side of its date; returns its cost: only a registrant
// recovers the taxes it paid.
Decimal compter_depense(Totaux& t, const std::string& date, const Decimal& total, const Decimal& tps,
                        const Decimal& tvq) {
    PartiePeriode& p = t.regimes.declare_le(date) ? t.declaration : t.hors_declaration;
    p.dep_total += total;
    p.dep_tps += tps;
    p.dep_tvq += tvq;
    ++p.nb_depenses;
    t.dep_total += total;
    return &p == &t.declaration ? total - tps - tvq : total;
}

// Every tax row of the period's counted documents, with its supply's date.
std::string taxes_comptees() {
    return "SELECT ft.code_fige, f.type_doc, ft.montant, " + notes_credit::date_de_fourniture("f") +
           " FROM facture_taxe ft JOIN facture f ON f.id = ft.facture_id WHERE " + DOCUMENTS_COMPTES;
}

// The period's regimes, of its days and of its documents' supplies.
Totaux totaux_vides(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    Totaux t;
    t.regimes = regimes_periode(conn, debut, fin);
    t.fournitures = regimes_fournitures(conn, debut, fin);
    return t;
}

// What shows in place of dates where every day of the period is registered
// (or none is) and credit notes still sit on the other side.
constexpr char NOTES_HORS_DECLARATION[] = "notes de crédit de factures datées d'une partie non inscrite";
constexpr char NOTES_EN_DECLARATION[] = "notes de crédit de factures datées d'une partie inscrite";

}  // namespace

bool Totaux::taxes_non_recuperables() const {
    return !hors_declaration.dep_tps.est_zero() || !hors_declaration.dep_tvq.est_zero();
}

bool Totaux::declare(const std::string& date_fourniture) const { return fournitures.declare_le(date_fourniture); }

bool Totaux::hors_declaration_montree() const { return regimes.partielle() || hors_declaration.nb_documents > 0; }

std::string Totaux::dates_hors_declaration() const {
    const std::string dates = regimes.dates(false);
    return dates.empty() ? NOTES_HORS_DECLARATION : dates;
}

bool Totaux::rien_a_declarer() const { return regimes.aucune_declaree() && declaration.nb_documents == 0; }

Totaux _totaux(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    Totaux t = totaux_vides(conn, debut, fin);
    const bd::Parametres periode{debut, fin};

    conn.pour_chaque("SELECT f.type_doc, f.sous_total, " + notes_credit::date_de_fourniture("f") +
                         " FROM facture f WHERE " + DOCUMENTS_COMPTES,
                     periode, [&](const bd::Ligne& l) {
                         compter_document(t, l[2].texte(), l[0].texte(), l[1].decimal());
                     });
    conn.pour_chaque(taxes_comptees(), periode, [&](const bd::Ligne& l) {
        compter_taxe(t, l[3].texte(), l[1].texte(), l[0].texte(), l[2].decimal());
    });

    // Each expense by its split, as every report of expenses by category
    // reads it, at its cost. Categories are matched by name (unique), an
    // expense keeping its category as text. Rows by group, account number,
    // then category name in French order.
    using Cle = std::tuple<std::string, std::optional<std::string>, std::string>;
    const auto avant = [](const Cle& a, const Cle& b) {
        if (std::tie(std::get<0>(a), std::get<1>(a)) != std::tie(std::get<0>(b), std::get<1>(b)))
            return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
        return ordre_francais::avant(std::get<2>(a), std::get<2>(b));
    };
    std::map<std::string, std::pair<std::string, std::optional<std::string>>> plan;
    conn.pour_chaque("SELECT nom, COALESCE(groupe, 'frais_generaux'), no_compte FROM categorie_depense", {},
                     [&](const bd::Ligne& l) { plan[l[0].texte()] = {l[1].texte(), l[2].texte_opt()}; });
    const auto cle_de = [&](const std::optional<std::string>& categorie) {
        const auto compte = depenses::sans_categorie(categorie) ? plan.end() : plan.find(*categorie);
        if (compte == plan.end()) return Cle{"frais_generaux", std::nullopt, depenses::libelle_categorie(categorie)};
        return Cle{compte->second.first, compte->second.second, *categorie};
    };
    std::map<Cle, Decimal, decltype(avant)> par_categorie(avant);
    for (const depenses::DepenseVentilee& d : depenses::depenses_ventilees(conn, debut, fin)) {
        const Decimal cout = compter_depense(t, d.date_depense, d.montant_total, d.tps_payee, d.tvq_payee);
        for (const depenses::PartCategorie& p : depenses::au_cout(d, cout)) par_categorie[cle_de(p.categorie)] += p.montant;
    }
    t.dep_avant_taxes = t.dep_total - t.declaration.dep_tps - t.declaration.dep_tvq;
    for (const auto& [cle, montant] : par_categorie)
        t.par_categorie.push_back({std::get<0>(cle), std::get<2>(cle), std::get<1>(cle), montant});
    return t;
}

std::vector<std::pair<std::string, Decimal>> en_ordre(bd::Connexion& conn, const std::map<std::string, Decimal>& montants) {
    std::vector<std::pair<std::string, Decimal>> liste(montants.begin(), montants.end());
    std::set<std::string> codes;
    for (const auto& [code, montant] : montants) codes.insert(code);
    const std::vector<std::string> ordre = taxes::codes_en_ordre(conn, codes);
    std::stable_sort(liste.begin(), liste.end(), [&](const auto& a, const auto& b) {
        return taxes::rang_code(ordre, a.first) < taxes::rang_code(ordre, b.first);
    });
    return liste;
}

// ---------------------------------------------------------------------------
// Documents of a period

namespace {

// Where each document's client was and what did not apply there; nothing
// in a base not yet upgraded.
std::string lieu_fige(bd::Connexion& conn) {
    return bd::colonnes_de(conn, "facture").count("province_figee") ? ", f.province_figee, f.non_applicables_figees"
                                                                    : ", NULL, NULL";
}

std::vector<DocumentPeriode> lire_documents(bd::Connexion& conn, const std::string& conditions,
                                            const bd::Parametres& periode) {
    std::vector<DocumentPeriode> docs;
    conn.pour_chaque(
        "SELECT f.id, f.type_doc, f.numero, f.date_emission, f.statut, f.regime_fige, "
        "COALESCE(f.nom_occasionnel, c.nom), c.motif_exoneration, "
        "(SELECT MAX(p.date_paiement) FROM paiement p WHERE p.facture_id = f.id), "
        "(SELECT GROUP_CONCAT(DISTINCT p.methode) FROM paiement p WHERE p.facture_id = f.id), "
        "f.sous_total, f.total, c.id, f.exoneration_figee, "
        "(SELECT GROUP_CONCAT(n.numero, ', ') FROM facture n WHERE f.type_doc = 'facture' AND " +
            notes_credit::condition_credits("f.id") + "), " + notes_credit::date_de_fourniture("f") +
            lieu_fige(conn) +
            " FROM facture f LEFT JOIN client c ON c.id = f.client_id WHERE " +
            conditions + " ORDER BY f.date_emission, f.sequence",
        periode, [&](const bd::Ligne& l) {
            DocumentPeriode d;
            d.id = l[0].entier();
            d.type_doc = l[1].texte();
            d.numero = l[2].texte();
            d.date_emission = l[3].texte();
            d.statut = l[4].texte();
            d.regime_fige = l[5].texte();
            d.client = l[6].texte();
            d.motif_client = l[7].texte();
            // A date of payment says the document is paid: a partial
            // payment leaves it empty.
            if (d.statut == "payee") d.payee_le = l[8].texte();
            d.methodes = l[9].texte();
            d.sous_total = l[10].decimal();
            d.total = l[11].decimal();
            d.client_id = l[12].entier_opt();
            d.exoneration_figee = l[13].texte_opt();
            d.credits = l[14].texte();
            d.date_fourniture = l[15].texte();
            d.province_figee = l[16].texte_opt();
            if (!l[17].est_nul()) d.non_applicables = taxes::lire_codes(l[17].texte());
            docs.push_back(std::move(d));
        });
    return docs;
}

// The lines of every document at once, each with what its article was
// exempt of at issue.
void joindre_lignes(bd::Connexion& conn, std::vector<DocumentPeriode>& docs, const std::string& conditions,
                    const bd::Parametres& periode) {
    std::unordered_map<std::int64_t, std::vector<LigneNature>> lignes;
    // Documents with a catalogue line that froze nothing (a base not yet
    // upgraded), and those lines' articles.
    std::map<std::int64_t, std::map<std::size_t, std::int64_t>> anciennes;
    conn.pour_chaque("SELECT l.facture_id, l.nature, l.montant, l.article_id, l.exemptions_figees, "
                     "l.exemptions_a_verifier FROM ligne_facture l JOIN facture f ON f.id = l.facture_id WHERE " +
                         conditions + " ORDER BY l.id",
                     periode, [&](const bd::Ligne& l) {
                         std::vector<LigneNature>& du_document = lignes[l[0].entier()];
                         LigneNature ligne{l[1].texte_opt(), l[2].decimal()};
                         const std::int64_t article = l[3].entier_opt().value_or(0);
                         if (!l[4].est_nul()) ligne.exemptions = taxes::lire_codes(l[4].texte());
                         else if (article != 0) anciennes[l[0].entier()][du_document.size()] = article;
                         if (!l[5].est_nul()) ligne.a_verifier = taxes::lire_codes(l[5].texte());
                         du_document.push_back(std::move(ligne));
                     });
    for (const auto& [id, articles] : anciennes) {
        // Decided from what the document froze, as the upgrade decides it:
        // the catalogue of today would move a past period.
        const std::map<std::int64_t, lignes_emises::Exemptions> facturees = notes_credit::exemptions_facturees(conn, id);
        for (const auto& [rang, article] : articles) {
            if (const auto it = facturees.find(article); it != facturees.end()) {
                lignes[id][rang].exemptions = it->second.exemptes;
                lignes[id][rang].a_verifier = it->second.a_verifier;
            }
        }
    }
    for (DocumentPeriode& d : docs) {
        auto it = lignes.find(d.id);
        d.lignes = it == lignes.end() ? std::vector<LigneNature>{} : std::move(it->second);
    }
}

// What each document's frozen exemption sentence says, each distinct
// sentence read once: a period's documents print a handful of them.
void lire_exonerations(std::vector<DocumentPeriode>& docs) {
    std::map<std::string, std::optional<taxes::Exoneration>> lues;
    for (DocumentPeriode& d : docs) {
        if (!d.exoneration_figee) continue;
        auto [it, nouvelle] = lues.try_emplace(*d.exoneration_figee);
        if (nouvelle) it->second = taxes::lire_phrase_exoneration(it->first);
        d.exoneration_lue = it->second;
    }
}

// The codes a document bore, froze as not applying or named as exempt.
std::set<std::string> codes_en_question(const DocumentPeriode& d) {
    std::set<std::string> codes = d.non_applicables;
    for (const auto& [code, montant] : d.taxes) codes.insert(code);
    if (d.exoneration_lue) codes.insert(d.exoneration_lue->codes.begin(), d.exoneration_lue->codes.end());
    return codes;
}

// Taxes and lines of every document at once, instead of two queries each.
void joindre_details(bd::Connexion& conn, std::vector<DocumentPeriode>& docs, const std::string& conditions,
                     const bd::Parametres& periode) {
    std::unordered_map<std::int64_t, DocumentPeriode*> par_id;
    for (DocumentPeriode& d : docs) par_id[d.id] = &d;
    const auto doc = [&](const bd::Valeur& id) -> DocumentPeriode* {
        const auto it = par_id.find(id.entier());
        return it == par_id.end() ? nullptr : it->second;
    };

    conn.pour_chaque("SELECT ft.facture_id, ft.code_fige, ft.montant FROM facture_taxe ft "
                     "JOIN facture f ON f.id = ft.facture_id WHERE " +
                         conditions + " ORDER BY ft.id",
                     periode, [&](const bd::Ligne& l) {
                         if (DocumentPeriode* d = doc(l[0])) d->taxes[l[1].texte()] = l[2].decimal();
                     });

    try {
        joindre_lignes(conn, docs, conditions, periode);
    } catch (const ErreurBD&) {
        // Unreadable lines leave every document without an untaxed part.
    }
    lire_exonerations(docs);
    // Which of the codes each bore or named are harmonised tax: asked once
    // for all the period's codes, each a test of its name.
    std::vector<std::set<std::string>> codes;
    std::set<std::string> tous;
    for (const DocumentPeriode& d : docs) {
        codes.push_back(codes_en_question(d));
        tous.insert(codes.back().begin(), codes.back().end());
    }
    const std::set<std::string> harmonisees = taxes::Harmonisees(conn).parmi(tous);
    for (std::size_t i = 0; i < docs.size(); ++i) {
        for (const std::string& code : codes[i])
            if (harmonisees.count(code)) docs[i].harmonisees.insert(code);
    }
    // Only a document that froze nothing of its client's exemption, and
    // whose taxable lines bore no tax, asks its client's card: once for a
    // client and a day.
    std::map<std::pair<std::optional<std::int64_t>, std::string>, bool> exoneres;
    for (DocumentPeriode& d : docs) {
        if (d.exoneration_figee || !d.taxes.empty() || !d.lignes || d.regime_fige == "petit_fournisseur") continue;
        if (montant_taxable(*d.lignes) <= Decimal(0)) continue;
        auto [it, nouveau] = exoneres.try_emplace({d.client_id, d.date_emission});
        if (nouveau) it->second = taxes::client_exonere_au(conn, d.client_id, d.date_emission);
        d.client_exonere = it->second;
    }
}

}  // namespace

std::vector<DocumentPeriode> documents_periode(bd::Connexion& conn, const std::string& debut,
                                               const std::string& fin, bool avec_annulees) {
    const std::string conditions = avec_annulees ? DOCUMENTS_LISTES : DOCUMENTS_COMPTES;
    const bd::Parametres periode{debut, fin};
    std::vector<DocumentPeriode> docs = lire_documents(conn, conditions, periode);
    joindre_details(conn, docs, conditions, periode);
    return docs;
}

std::vector<DocumentPeriode> documents_comptes(bd::Connexion& conn, const std::string& debut,
                                               const std::string& fin) {
    const bd::Parametres periode{debut, fin};
    std::vector<DocumentPeriode> docs;
    try {
        docs = lire_documents(conn, DOCUMENTS_COMPTES, periode);
    } catch (const ErreurBD&) {
        return {};
    }
    joindre_details(conn, docs, DOCUMENTS_COMPTES, periode);
    return docs;
}

PartNonTaxee _part_non_taxee(bd::Connexion& conn, const bd::Ligne& f) {
    const bd::Parametres document{f["id"]};
    std::vector<DocumentPeriode> docs = lire_documents(conn, "f.id = ?", document);
    joindre_details(conn, docs, "f.id = ?", document);
    return docs.empty() ? PartNonTaxee{} : docs.front().part_non_taxee();
}

// ---------------------------------------------------------------------------
// What to remit

ARemettre a_remettre(bd::Connexion& conn, const std::map<std::string, Decimal>& percues, const Decimal& tps_payee,
                     const Decimal& tvq_payee) {
    const auto percu = [&](const std::string& code) { return percue_de(percues, code); };
    ARemettre r;
    const taxes::Harmonisees harmonisees(conn);
    for (const auto& [code, montant] : en_ordre(conn, percues)) {
        if (harmonisees.contient(code)) r.harmonisees.push_back(code);
    }
    r.avec_tvh = !r.harmonisees.empty();
    r.federal_percu = percu("TPS");
    for (const std::string& code : r.harmonisees) r.federal_percu += percu(code);
    r.federal = r.federal_percu - tps_payee;
    r.tvq = percu("TVQ") - tvq_payee;
    r.total = r.federal + r.tvq;
    return r;
}

// ---------------------------------------------------------------------------
// CSV pack

namespace {

constexpr char BOM[] = "\xEF\xBB\xBF";

std::string fmt_decimal(const Decimal& m) {
    std::string t = m.quantize(-2, Arrondi::DemiPair).texte_fixe();
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

// Amount format, empty when no amount was entered.
std::string fmt_ou_vide(const bd::Valeur& v) { return v.est_nul() ? std::string() : _fmt(v); }

using Rangee = std::vector<std::string>;
using Rangees = std::vector<Rangee>;

Rangees lire_rangees(bd::Connexion& conn, const std::string& sql, const bd::Parametres& parametres,
                     const std::function<Rangee(const bd::Ligne&)>& rangee) {
    Rangees rangees;
    conn.pour_chaque(sql, parametres, [&](const bd::Ligne& l) { rangees.push_back(rangee(l)); });
    return rangees;
}

constexpr char FOURNISSEUR_DEPENSE[] = "COALESCE(fo.nom, d.fournisseur_texte, '')";

}  // namespace

std::string _fmt(const bd::Valeur& m) { return fmt_decimal(m.decimal()); }

fs::path _ecrire(const fs::path& chemin, const std::vector<std::string>& entetes,
                 const std::vector<std::vector<std::string>>& lignes) {
    std::string contenu = BOM + csv::enregistrement(entetes);
    for (const auto& l : lignes) contenu += csv::enregistrement(l);
    // Written aside then renamed: a full disk or a crash never leaves a
    // truncated file under the final name.
    try {
        plateforme::ecrire_fichier_atomique(chemin, contenu);
    } catch (const fs::filesystem_error& e) {
        const std::string raison = plateforme::raison_en_francais(e.code());
        throw ErreurFichier("Impossible d'écrire « " + chemin.string() + " » : " + raison + ".", chemin, raison,
                            plateforme::panne_disque(e.code()));
    }
    return chemin;
}

namespace {

// The summary's rows of the return, and of what stays out of it.
void resumer_declaration(Rangees& resume, bd::Connexion& conn, const Totaux& t, const ResumePaquet& r) {
    if (t.hors_declaration_montree()) {
        const std::string dates = t.regimes.dates(true);
        resume.push_back({"Partie inscrite aux taxes (déclaration)",
                          !dates.empty() ? dates : t.rien_a_declarer() ? "aucune" : NOTES_EN_DECLARATION});
    }
    resume.push_back({"Chiffre d'affaires (fournitures)", fmt_decimal(t.declaration.ventes)});
    for (const auto& [code, montant] : en_ordre(conn, r.taxes_percues)) {
        resume.push_back({code + " perçue", fmt_decimal(montant)});
    }
    resume.push_back({"TPS payée (selon vos saisies)", fmt_decimal(r.taxes_payees.tps)});
    resume.push_back({"TVQ payée (selon vos saisies)", fmt_decimal(r.taxes_payees.tvq)});
    // The return's figures, as the workbook's Taxes sheet gives them.
    const ARemettre remise = a_remettre(conn, r.taxes_percues, r.taxes_payees.tps, r.taxes_payees.tvq);
    resume.push_back({remise.avec_tvh ? "TPS et TVH — à remettre (négatif = remboursement)"
                                      : "TPS — à remettre (négatif = remboursement)",
                      fmt_decimal(remise.federal)});
    resume.push_back({"TVQ — à remettre (négatif = remboursement)", fmt_decimal(remise.tvq)});
    resume.push_back({"TOTAL à payer (négatif = à recevoir)", fmt_decimal(remise.total)});
    if (!t.hors_declaration_montree()) return;

    const PartiePeriode& hors = t.hors_declaration;
    resume.push_back({"Partie non inscrite (hors déclaration)", t.dates_hors_declaration()});
    resume.push_back({"Ventes de la partie non inscrite (sans taxes)", fmt_decimal(hors.ventes)});
    for (const auto& [code, montant] : en_ordre(conn, hors.percues)) {
        if (montant.est_zero()) continue;
        resume.push_back({code + " facturée sans inscription — à vérifier", fmt_decimal(montant)});
    }
    resume.push_back({"Dépenses de la partie non inscrite (total)", fmt_decimal(hors.dep_total)});
    resume.push_back({"TPS payée non récupérable (partie non inscrite)", fmt_decimal(hors.dep_tps)});
    resume.push_back({"TVQ payée non récupérable (partie non inscrite)", fmt_decimal(hors.dep_tvq)});
}

}  // namespace

ResumePaquet generer(bd::Connexion& conn, const std::string& debut, const std::string& fin,
                     const fs::path& dossier) {
    ResumePaquet r;
    r.dossier = dossier / ("Rapport " + debut + " au " + fin);
    plateforme::creer_dossier_prive(r.dossier);
    const bd::Parametres periode{debut, fin};
    // The return's figures, added up from the rows the files are made of.
    Totaux t = totaux_vides(conn, debut, fin);
    const RegimesPeriode& regimes = t.regimes;

    // 1. Issued invoices by their number within the series, then the credit
    // notes, negative, as the workbook counts them; each with the regime of
    // its supply, which says whether it is in the return: a credit note's
    // invoice's.
    Rangees factures;
    conn.pour_chaque(
        "SELECT f.numero, f.date_emission, c.nom, " + notes_credit::statut_montre() +
            ", f.sous_total, f.total_taxes, f.total, f.type_doc, " + notes_credit::date_de_fourniture("f") +
            " FROM facture f LEFT JOIN client c ON c.id = f.client_id WHERE " + DOCUMENTS_COMPTES +
            " ORDER BY f.type_doc, f.sequence, f.id",
        periode, [&](const bd::Ligne& l) {
            const std::string type_doc = l[7].texte();
            const std::string fourniture = l[8].texte();
            const auto signe = [&](const bd::Valeur& v) { return fmt_decimal(signe_de(type_doc, v.decimal())); };
            factures.push_back({l[0].texte(), l[1].texte(), l[2].texte(), l[3].texte(), signe(l[4]), signe(l[5]),
                                signe(l[6]), t.fournitures.regime_le(fourniture)});
            compter_document(t, fourniture, type_doc, l[4].decimal());
            r.total_facture += signe_de(type_doc, l[6].decimal());
            if (type_doc == "facture") ++r.nb_factures;
        });
    r.fichiers.push_back(_ecrire(r.dossier / "factures.csv",
                                 {"Numéro", "Date", "Client", "Statut", "Sous-total", "Taxes", "Total",
                                  "Régime à la date"},
                                 factures));

    conn.pour_chaque(taxes_comptees(), periode, [&](const bd::Ligne& l) {
        compter_taxe(t, l[3].texte(), l[1].texte(), l[0].texte(), l[2].decimal());
    });

    // 2. Expenses.
    const Rangees depenses = lire_rangees(
        conn,
        std::string("SELECT d.id, d.date_depense, ") + FOURNISSEUR_DEPENSE +
            ", d.no_facture, d.description, d.categorie, d.montant_total, d.tps_payee, d.tvq_payee, d.methode "
            "FROM depense d LEFT JOIN fournisseur fo ON fo.id = d.fournisseur_id "
            "WHERE d.date_depense BETWEEN ? AND ? ORDER BY d.date_depense, d.id",
        periode, [&](const bd::Ligne& l) -> Rangee {
            compter_depense(t, l[1].texte(), l[6].decimal(), l[7].decimal(), l[8].decimal());
            return {l[0].texte(),      l[1].texte(),      l[2].texte(), l[3].texte(),
                    l[4].texte(),      l[5].texte(),      _fmt(l[6]),   fmt_ou_vide(l[7]),
                    fmt_ou_vide(l[8]), l[9].texte(),      regimes.regime_le(l[1].texte())};
        });
    // Only what the return counts: a registrant's taxes.
    r.taxes_percues = t.declaration.percues;
    r.taxes_payees = {t.declaration.dep_tps, t.declaration.dep_tvq};
    r.hors_declaration = t.hors_declaration;
    r.fichiers.push_back(_ecrire(r.dossier / "depenses.csv",
                                 {"No", "Date", "Fournisseur", "No facture", "Description", "Catégorie",
                                  "Montant total", "TPS payée", "TVQ payée", "Méthode", "Régime à la date"},
                                 depenses));

    // 3. Split lines.
    const Rangees ventilation = lire_rangees(
        conn,
        std::string("SELECT dl.depense_id, d.date_depense, ") + FOURNISSEUR_DEPENSE +
            ", dl.description, dl.categorie, dl.montant FROM depense_ligne dl "
            "JOIN depense d ON d.id = dl.depense_id LEFT JOIN fournisseur fo ON fo.id = d.fournisseur_id "
            "WHERE d.date_depense BETWEEN ? AND ? ORDER BY d.date_depense, d.id, dl.position",
        periode, [](const bd::Ligne& l) -> Rangee {
            return {l[0].texte(),        l[1].texte(), l[2].texte(),
                    l[3].texte(), l[4].texte(), _fmt(l[5])};
        });
    r.fichiers.push_back(_ecrire(r.dossier / "depenses_ventilation.csv",
                                 {"No dépense", "Date", "Fournisseur", "Description", "Catégorie", "Montant"},
                                 ventilation));

    // 4. Totals by category, in French order.
    std::vector<std::pair<std::string, Decimal>> categories = depenses::totaux_par_categorie(conn, debut, fin);
    std::sort(categories.begin(), categories.end(),
              [](const auto& a, const auto& b) { return ordre_francais::avant(a.first, b.first); });
    Rangees lignes_categories;
    for (const auto& [categorie, montant] : categories) {
        lignes_categories.push_back({categorie, fmt_decimal(montant)});
        r.total_depenses += montant;
    }
    r.fichiers.push_back(
        _ecrire(r.dossier / "depenses_totaux_categories.csv", {"Catégorie", "Montant"}, lignes_categories));

    // 5. Summary.
    Rangees resume{
        {"Période", debut + " au " + fin},
        {"Factures émises", std::to_string(r.nb_factures)},
        {"Total facturé", fmt_decimal(r.total_facture)},
        {"Dépenses (total)", fmt_decimal(r.total_depenses)},
    };
    resumer_declaration(resume, conn, t, r);
    resume.push_back({"Note", "Quoi réclamer reste la décision du client et de son comptable."});
    r.fichiers.push_back(_ecrire(r.dossier / "resume.csv", {"Élément", "Valeur"}, resume));
    return r;
}

}  // namespace moteur::rapport
