#include "modele_fiscal.h"

#include <QDate>

#include <algorithm>
#include <stdexcept>

namespace test::modele {

Decimal au_cent(const Decimal& montant) { return montant.quantize(-2, moteur::Arrondi::DemiEloigne); }

bool s_applique(const std::string& code, const std::string& province) {
    static const std::set<std::string> harmonisees{"ON", "NB", "NS", "PE", "NL"};
    const bool harmonisee = harmonisees.count(province) > 0;
    if (code == "TPS") return !harmonisee;
    if (code == "TVQ") return province == "QC";
    if (code == "TVH") return harmonisee;
    return true;
}

Decimal Chiffres::percue(const std::string& code) const {
    const auto it = percues.find(code);
    return it == percues.end() ? Decimal() : it->second;
}

void Monde::taux_depuis(const std::string& code, const std::string& debut, const Decimal& taux) {
    taux_[code].push_back({debut, taux});
}

std::optional<Decimal> Monde::taux_le(const std::string& code, const std::string& date) const {
    const auto it = taux_.find(code);
    if (it == taux_.end()) return std::nullopt;
    std::optional<Decimal> r;
    for (const Taux& t : it->second)
        if (t.debut <= date) r = t.taux;
    return r;
}

void Monde::regime_depuis(const std::string& effet, bool inscrit) { regimes_.emplace_back(effet, inscrit); }

bool Monde::inscrit_le(const std::string& date) const {
    // Among the changes in effect on the date, the one recorded last; none
    // yet: not registered.
    bool inscrit = false;
    for (const auto& [effet, i] : regimes_)
        if (effet <= date) inscrit = i;
    return inscrit;
}

std::vector<std::string> Monde::effets() const {
    std::vector<std::string> r;
    for (const auto& [effet, inscrit] : regimes_) r.push_back(effet);
    return r;
}

std::string Monde::dernier_effet() const { return regimes_.empty() ? std::string() : regimes_.back().first; }

namespace {

Decimal sous_total_de(const std::vector<Ligne>& lignes) {
    Decimal s;
    for (const Ligne& l : lignes) s += l.montant;
    return s;
}

// What a line gives a tax as its base.
bool porte(const Ligne& l, const std::string& code) { return l.taxable && !l.exemptions.count(code); }

Decimal base_de(const std::vector<Ligne>& lignes, const std::string& code) {
    Decimal b;
    for (const Ligne& l : lignes)
        if (porte(l, code)) b += l.montant;
    return b;
}

void totaliser(Document& d) {
    d.sous_total = sous_total_de(d.lignes);
    d.total = d.sous_total;
    for (const auto& [code, t] : d.taxes) d.total += t.montant;
}

}  // namespace

Document Monde::emettre(std::int64_t id, bool note, const std::string& date, std::vector<Ligne> lignes,
                        const std::set<std::string>& exonere, const std::set<std::string>& non_applicables) {
    Document d;
    d.id = id;
    d.note = note;
    d.date = date;
    d.lignes = std::move(lignes);
    d.inscrit = inscrit_le(date);
    d.exonere = exonere;
    d.non_applicables = non_applicables;
    if (d.inscrit) {
        for (const std::string& code : CODES) {
            const std::optional<Decimal> taux = taux_le(code, date);
            if (!taux || exonere.count(code) || non_applicables.count(code)) continue;
            const Decimal base = base_de(d.lignes, code);
            if (base <= Decimal()) continue;
            d.taxes[code] = {*taux, base, au_cent(base * *taux / Decimal(100))};
        }
    }
    totaliser(d);
    return d;
}

Document Monde::crediter(std::int64_t id, std::int64_t facture, const std::string& date, std::vector<Ligne> lignes) {
    const Document& f = document(facture);
    Document d;
    d.id = id;
    d.note = true;
    d.date = date;
    d.facture = facture;
    d.inscrit = f.inscrit;
    d.exonere = f.exonere;
    d.non_applicables = f.non_applicables;
    // Each credited line bears what its invoice line bore.
    for (Ligne& l : lignes) {
        const Ligne& source = f.lignes.at(static_cast<std::size_t>(l.origine));
        l.taxable = source.taxable;
        l.detaxee = source.detaxee;
        l.exemptions = source.exemptions;
    }
    d.lignes = std::move(lignes);
    for (const auto& [code, t] : f.taxes) {
        Decimal base_rendue, rendu;
        for (const Document& n : documents_) {
            if (!n.note || n.facture != facture) continue;
            const auto it = n.taxes.find(code);
            if (it == n.taxes.end()) continue;
            base_rendue += it->second.base;
            rendu += it->second.montant;
        }
        const Decimal base = base_de(d.lignes, code);
        if (base <= Decimal()) continue;
        const Decimal reste = std::max(Decimal(), t.montant - rendu);
        const Decimal calcule = au_cent(base * t.taux / Decimal(100));
        // The credit note that credits the rest of the base gives back the
        // rest of the tax; none gives back more than is left.
        const Decimal montant = base >= t.base - base_rendue ? reste : std::min(calcule, reste);
        d.taxes[code] = {t.taux, base, montant};
    }
    totaliser(d);
    return d;
}

Document& Monde::document(std::int64_t id) {
    for (Document& d : documents_)
        if (d.id == id) return d;
    throw std::out_of_range("document inconnu du modèle");
}

Decimal Monde::reste_ligne(std::int64_t facture, int ligne) const {
    Decimal reste;
    for (const Document& d : documents_) {
        if (d.id == facture) reste += d.lignes.at(static_cast<std::size_t>(ligne)).montant;
        if (!d.note || d.facture != facture) continue;
        for (const Ligne& l : d.lignes)
            if (l.origine == ligne) reste -= l.montant;
    }
    return reste;
}

Decimal Monde::solde(std::int64_t facture) const {
    Decimal s;
    for (const Document& d : documents_) {
        if (d.id == facture) s += d.total - d.paye;
        if (d.note && d.facture == facture) s -= d.total;
    }
    return s;
}

bool Monde::declare(const Document& d) const {
    if (d.facture) {
        for (const Document& f : documents_)
            if (f.id == *d.facture) return inscrit_le(f.date);
    }
    return inscrit_le(d.date);
}

Chiffres Monde::chiffres(const std::string& debut, const std::string& fin) const {
    Chiffres c;
    for (QDate j = QDate::fromString(QString::fromStdString(debut), Qt::ISODate),
               f = QDate::fromString(QString::fromStdString(fin), Qt::ISODate);
         j <= f; j = j.addDays(1))
        if (!inscrit_le(j.toString(Qt::ISODate).toStdString())) c.partielle = true;
    for (const Document& d : documents_) {
        if (d.date < debut || d.date > fin) continue;
        const Decimal signe(d.signe());
        c.ventes += signe * d.sous_total;
        c.total_facture += signe * d.total;
        const bool declaree = declare(d);
        (declaree ? c.declarees : c.ventes_hors) += signe * d.sous_total;
        for (const auto& [code, t] : d.taxes) {
            c.taxes[code] += signe * t.montant;
            (declaree ? c.percues : c.percues_hors)[code] += signe * t.montant;
        }
    }
    c.sous_total_factures = c.ventes;
    for (const Depense& d : depenses_) {
        if (d.date < debut || d.date > fin) continue;
        c.depenses += d.total;
        c.depenses_tps += d.tps;
        c.depenses_tvq += d.tvq;
        // Taxes paid while not registered are not recovered: they stay in the cost.
        const bool recuperees = inscrit_le(d.date);
        if (recuperees) {
            c.tps_payee += d.tps;
            c.tvq_payee += d.tvq;
        } else {
            c.dep_hors += d.total;
            c.dep_hors_tps += d.tps;
            c.dep_hors_tvq += d.tvq;
        }
        const Decimal cout = recuperees ? d.total - d.tps - d.tvq : d.total;
        c.cout += cout;
        c.cout_par_categorie[d.categorie] += cout;
    }
    c.benefice = c.ventes - c.cout;
    c.sans_taxes = sans_taxes(debut, fin);
    c.non_taxable = non_taxable(debut, fin);
    return c;
}

namespace {

// A taxable line bore none of its document's taxes: its article was exempt
// of each of them (of some tax, on a document that bore none).
bool sans_aucune_taxe(const Ligne& l, const Document& d) {
    if (!l.taxable || l.exemptions.empty()) return false;
    for (const auto& [code, t] : d.taxes)
        if (!l.exemptions.count(code)) return false;
    return true;
}

// Why a document's sales bore no tax: each reason's family with its amount
// as issued (a credit note's not negated).
std::map<std::string, Decimal> parts(const Document& d) {
    std::map<std::string, Decimal> r;
    if (!d.inscrit) return {{"Petit fournisseur (sans taxes)", d.sous_total}};
    Decimal taxable, exonerees;
    bool detaxees = false, exonerees_nature = false;
    for (const Ligne& l : d.lignes) {
        if (l.taxable) taxable += l.montant;
        if (sans_aucune_taxe(l, d)) exonerees += l.montant;
    }
    const bool sans_taxe = d.taxes.empty() && taxable > Decimal();
    if (sans_taxe && !d.exonere.empty()) return {{"Client exonéré", d.sous_total}};
    Decimal non_taxable;
    for (const Ligne& l : d.lignes) {
        if (l.taxable) continue;
        non_taxable += l.montant;
        (l.detaxee ? detaxees : exonerees_nature) = true;
    }
    const std::string lignes = std::string("Lignes ") + (detaxees ? "détaxées" : "") +
                               (detaxees && exonerees_nature ? " et " : "") + (exonerees_nature ? "exonérées" : "");
    r[lignes] = non_taxable;
    if (sans_taxe) {
        // What the exempt articles leave bore nothing either: a discount.
        const Decimal reste = taxable - exonerees;
        r["Article exonéré"] = !exonerees.est_zero() && reste <= Decimal() ? taxable : exonerees;
        if (reste > Decimal()) r["Aucune taxe perçue"] = reste;
    } else if (!d.taxes.empty()) {
        r["Article exonéré"] = exonerees;
    }
    std::erase_if(r, [](const auto& e) { return e.second.est_zero(); });
    return r;
}

// "de la TPS et de la TVQ", in the order of CODES.
std::string nommer(const std::string& famille, const std::set<std::string>& codes) {
    std::vector<std::string> ordre;
    for (const std::string& c : CODES)
        if (codes.count(c)) ordre.push_back(c);
    std::string t = famille + " de ";
    for (std::size_t i = 0; i < ordre.size(); ++i)
        t += (i == 0 ? "" : i + 1 == ordre.size() ? " et de " : ", de ") + ("la " + ordre[i]);
    return t + " seulement";
}

std::string rangee(const std::string& libelle, const Decimal& montant) {
    return libelle + " = " + au_cent(montant).texte_fixe();
}

}  // namespace

std::vector<std::string> Monde::sans_taxes(const std::string& debut, const std::string& fin) const {
    std::vector<const Document*> docs;
    std::set<std::string> codes;
    for (const Document& d : documents_) {
        if (d.date < debut || d.date > fin || !declare(d)) continue;
        docs.push_back(&d);
        for (const auto& [code, t] : d.taxes) codes.insert(code);
    }
    std::map<std::string, Decimal> familles, en_partie;
    Decimal total;
    for (const Document* d : docs) {
        const Decimal signe(d->signe());
        for (const auto& [famille, montant] : parts(*d)) {
            familles[famille] += signe * montant;
            total += signe * montant;
        }
        if (d->taxes.empty()) continue;
        std::set<std::string> du_client;
        for (const std::string& code : d->exonere)
            if (codes.count(code) && !d->taxes.count(code)) du_client.insert(code);
        for (const Ligne& l : d->lignes) {
            if (!l.taxable || sans_aucune_taxe(l, *d)) continue;
            if (!du_client.empty()) en_partie[nommer("Client exonéré", du_client)] += signe * l.montant;
            std::set<std::string> de_l_article;
            for (const std::string& code : l.exemptions)
                if (codes.count(code) && !du_client.count(code) && !d->non_applicables.count(code))
                    de_l_article.insert(code);
            if (!de_l_article.empty()) en_partie[nommer("Article exonéré", de_l_article)] += signe * l.montant;
        }
    }
    std::erase_if(en_partie, [](const auto& e) { return e.second.est_zero(); });
    std::vector<std::string> r;
    if (total.est_zero() && en_partie.empty()) return r;
    for (const auto& [famille, montant] : familles) r.push_back(rangee(famille, montant));
    r.push_back(rangee("Total non taxé", total));
    for (const auto& [titre, montant] : en_partie) r.push_back(rangee(titre, montant));
    std::sort(r.begin(), r.end());
    return r;
}

Decimal Monde::non_taxable(const std::string& debut, const std::string& fin) const {
    Decimal total;
    for (const Document& d : documents_) {
        if (d.date < debut || d.date > fin) continue;
        for (const auto& [famille, montant] : parts(d)) total += Decimal(d.signe()) * montant;
    }
    return total;
}

void Monde::retirer_depense(std::int64_t id) {
    std::erase_if(depenses_, [&](const Depense& d) { return d.id == id; });
}

Decimal Monde::facture_annee(const std::string& annee) const {
    Decimal t;
    for (const Document& d : documents_)
        if (d.date.rfind(annee, 0) == 0) t += Decimal(d.signe()) * d.total;
    return t;
}

Decimal Monde::depenses_annee(const std::string& annee) const {
    Decimal t;
    for (const Depense& d : depenses_)
        if (d.date.rfind(annee, 0) == 0) t += d.total;
    return t;
}

Decimal Monde::a_recevoir() const {
    Decimal t;
    for (const Document& d : documents_)
        if (!d.note) t += std::max(Decimal(), solde(d.id));
    return t;
}

Decimal Monde::en_retard(const std::string& jour, std::int64_t& nombre) const {
    Decimal t;
    nombre = 0;
    for (const Document& d : documents_) {
        if (d.note || d.echeance.empty() || d.echeance >= jour) continue;
        const Decimal du = solde(d.id);
        if (du <= Decimal()) continue;
        t += du;
        ++nombre;
    }
    return t;
}

}  // namespace test::modele
