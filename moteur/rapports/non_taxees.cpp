// Why part of a registered company's sales bore no tax, read from what each
// document froze at its issue: its regime, its tax rows, what it printed of
// its client's exemption and what each line's article was exempt of.

#include "moteur/rapports/rapport.h"

#include "moteur/commun/texte.h"
#include "moteur/documents/provinces.h"

#include <algorithm>
#include <set>

namespace moteur::rapport {

namespace {
bool taxable(const LigneNature& l) { return l.nature && *l.nature == "taxable"; }
}  // namespace

Decimal montant_taxable(const std::vector<LigneNature>& lignes) {
    Decimal total;
    for (const LigneNature& l : lignes) {
        if (taxable(l)) total += l.montant;
    }
    return total;
}

std::string famille_motif(const std::string& motif) {
    const auto p = motif.find(SEPARATEUR_MOTIF);
    return p == std::string::npos ? motif : motif.substr(0, p);
}

namespace {

// "Client exonéré de la TPS et de la TVQ seulement".
std::string libelle_en_partie(const std::string& famille, const std::vector<std::string>& codes) {
    return famille + " de la " + texte::enumeration(codes, "de la ") + " seulement";
}

// "Article peut-être exonéré de la TVQ — à vérifier".
std::string libelle_peut_etre(const std::vector<std::string>& codes) {
    return std::string("Article peut-être exonéré de la ") + texte::enumeration(codes, "de la ") + SEPARATEUR_MOTIF +
           "à vérifier";
}

// A family of the workbook's summary, not a count: one word whatever the
// number of lines, so that every document of that kind adds up under it.
std::string libelle_lignes(const std::vector<LigneNature>& lignes) {
    std::set<std::string> sortes;
    for (const LigneNature& l : lignes) {
        if (!taxable(l)) sortes.insert(l.nature && *l.nature == "detaxee" ? "détaxées" : "exonérées");
    }
    return "Lignes " + texte::enumeration({sortes.begin(), sortes.end()});
}

// What a taxable line bore of its document's taxes.
enum class Portees {
    certaines,   // one at least
    aucune,      // none: its article was exempt of each of them
    a_verifier,  // none, perhaps: what the document froze cannot tell
};

// Its article exempt of each of the document's taxes, or, on a document
// that bore none, of any tax.
Portees portees(const LigneNature& l, const std::map<std::string, Decimal>& taxes) {
    if (taxes.empty()) {
        if (!l.exemptions.empty()) return Portees::aucune;
        return l.a_verifier.empty() ? Portees::certaines : Portees::a_verifier;
    }
    bool incertaine = false;
    for (const auto& [code, montant] : taxes) {
        if (l.exemptions.count(code)) continue;
        if (!l.a_verifier.count(code)) return Portees::certaines;
        incertaine = true;
    }
    return incertaine ? Portees::a_verifier : Portees::aucune;
}

// "Article exonéré — TPS et TVQ": the taxes its articles were exempt of
// (or, for `motif` MOTIF_ARTICLE_A_VERIFIER, may have been).
std::string libelle_article(const std::set<std::string>& codes, const char* motif = MOTIF_ARTICLE_EXONERE) {
    std::string libelle = motif;
    libelle.append(SEPARATEUR_MOTIF);
    libelle.append(texte::enumeration({codes.begin(), codes.end()}));
    return libelle;
}

PartNonTaxee assembler(std::vector<std::pair<std::string, Decimal>> parts) {
    PartNonTaxee p;
    std::erase_if(parts, [](const auto& e) { return e.second.est_zero(); });
    for (const auto& [libelle, montant] : parts) {
        p.montant += montant;
        p.motif += (p.motif.empty() ? "" : SEPARATEUR_MOTIFS) + libelle;
    }
    p.parts = std::move(parts);
    return p;
}

}  // namespace

taxes::LieuFige DocumentPeriode::lieu() const {
    taxes::LieuFige l{province_figee, non_applicables, {}, harmonisees};
    for (const auto& [code, montant] : taxes) l.portees.insert(code);
    return l;
}

std::optional<taxes::Exoneration> DocumentPeriode::exoneration_client() const {
    std::optional<taxes::Exoneration> e;
    if (exoneration_figee) e = exoneration_lue;
    else if (client_exonere) e = taxes::Exoneration{{}, true, motif_client};
    if (!e) return e;
    return taxes::exoneration_ou_il_etait(*e, lieu());
}

std::string DocumentPeriode::motif_sans_taxe() const {
    // Nothing the company charged applied where the client is: no tax was
    // owed, which is no tax forgotten. Outside Canada none of them applies.
    if (province_figee == provinces::HORS_CANADA) return MOTIF_HORS_CANADA;
    if (non_applicables.empty()) return MOTIF_SANS_TAXE;
    const std::string ou = province_figee ? provinces::motif(*province_figee) : std::string();
    return ou.empty() ? std::string(MOTIF_NON_APPLICABLES) : MOTIF_NON_APPLICABLES + std::string(SEPARATEUR_MOTIF) + ou;
}

PartNonTaxee DocumentPeriode::part_non_taxee() const {
    if (regime_fige == "petit_fournisseur") return assembler({{MOTIF_PETIT_FOURNISSEUR, sous_total}});
    if (!lignes) return {};
    const Decimal taxable_total = montant_taxable(*lignes);

    // Taxable lines that carried no tax while the client was exempt: the
    // whole document, as its page said.
    if (taxes.empty() && taxable_total > Decimal(0)) {
        if (const std::optional<taxes::Exoneration> client = exoneration_client()) {
            std::string libelle = MOTIF_CLIENT_EXONERE;
            if (!client->motif.empty()) libelle += SEPARATEUR_MOTIF + client->motif;
            return assembler({{libelle, sous_total}});
        }
    }

    Decimal non_taxable, exonerees, incertaines;
    std::set<std::string> codes, incertains;
    for (const LigneNature& l : *lignes) {
        if (!taxable(l)) {
            non_taxable += l.montant;
            continue;
        }
        switch (portees(l, taxes)) {
        case Portees::aucune:
            exonerees += l.montant;
            codes.insert(l.exemptions.begin(), l.exemptions.end());
            break;
        case Portees::a_verifier:
            incertaines += l.montant;
            incertains.insert(l.a_verifier.begin(), l.a_verifier.end());
            break;
        case Portees::certaines:
            break;
        }
    }
    std::vector<std::pair<std::string, Decimal>> parts;
    if (!non_taxable.est_zero()) parts.emplace_back(libelle_lignes(*lignes), non_taxable);
    const std::string article = libelle_article(codes);
    const std::string a_verifier = libelle_article(incertains, MOTIF_ARTICLE_A_VERIFIER);
    if (taxes.empty() && taxable_total > Decimal(0)) {
        // Without any tax, what the exempt articles leave is what should have
        // borne them: nothing (a discount) when it comes to zero or less.
        const Decimal reste = taxable_total - exonerees - incertaines;
        if (!exonerees.est_zero() && reste <= Decimal()) exonerees += reste;
        if (!exonerees.est_zero()) parts.emplace_back(article, exonerees);
        if (!incertaines.est_zero()) parts.emplace_back(a_verifier, incertaines);
        if (reste > Decimal()) parts.emplace_back(motif_sans_taxe(), reste);
    } else if (!taxes.empty()) {
        if (!exonerees.est_zero()) parts.emplace_back(article, exonerees);
        if (!incertaines.est_zero()) parts.emplace_back(a_verifier, incertaines);
    }
    return assembler(std::move(parts));
}

VentesNonTaxees ventes_non_taxees(const std::vector<DocumentPeriode>& docs) {
    VentesNonTaxees v;
    for (const DocumentPeriode& d : docs) {
        for (const auto& [motif, part] : d.part_non_taxee().parts) {
            const Decimal montant = d.signe() < 0 ? -part : part;
            const std::string famille = famille_motif(motif);
            auto it = std::find_if(v.par_motif.begin(), v.par_motif.end(),
                                   [&](const auto& e) { return e.first == famille; });
            if (it == v.par_motif.end()) it = v.par_motif.insert(v.par_motif.end(), {famille, Decimal()});
            it->second += montant;
            v.total += montant;
        }
    }
    return v;
}

VentesNonTaxees _ventes_non_taxees(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    return ventes_non_taxees(documents_comptes(conn, debut, fin));
}

std::vector<std::pair<std::string, Decimal>> exonerees_en_partie(bd::Connexion& conn,
                                                                 const std::vector<DocumentPeriode>& docs) {
    std::set<std::string> codes;
    for (const DocumentPeriode& d : docs) {
        for (const auto& [code, montant] : d.taxes) codes.insert(code);
    }
    const std::vector<std::string> ordre = taxes::codes_en_ordre(conn, codes);
    const std::set<std::string> harmonisees = taxes::Harmonisees(conn).parmi(codes);
    const auto en_ordre = [&](const std::set<std::string>& manquants) {
        std::vector<std::pair<std::size_t, std::string>> r;
        for (const std::string& code : manquants) r.emplace_back(taxes::rang_code(ordre, code), code);
        std::sort(r.begin(), r.end());
        return r;
    };
    // Clients first, then articles, then what is to be verified; each
    // heading in the order of taxes.
    std::map<std::pair<int, std::vector<std::pair<std::size_t, std::string>>>, Decimal> par_titre;
    for (const DocumentPeriode& d : docs) {
        // Those without any tax row are already among the untaxed sales.
        if (d.taxes.empty() || !d.lignes || d.regime_fige == "petit_fournisseur") continue;
        const Decimal signe(d.signe());
        // The taxes the client's exemption took off, as the page said them.
        taxes::LieuFige lieu = d.lieu();
        lieu.harmonisees.insert(harmonisees.begin(), harmonisees.end());
        const auto hors_de_sa_province = [&](const std::string& code) { return !taxes::s_appliquait(lieu, code); };
        std::set<std::string> du_client;
        if (const std::optional<taxes::Exoneration> e = d.exoneration_client()) {
            for (const std::string& code : codes) {
                const bool nomme = std::find(e->codes.begin(), e->codes.end(), code) != e->codes.end();
                if (!d.taxes.count(code) && (e->de_toutes || nomme) && !hors_de_sa_province(code)) du_client.insert(code);
            }
        }
        // A line that bore none of the document's taxes, or may have, is
        // among the untaxed sales already.
        for (const LigneNature& l : *d.lignes) {
            if (!taxable(l) || portees(l, d.taxes) != Portees::certaines) continue;
            if (!du_client.empty()) par_titre[{0, en_ordre(du_client)}] += signe * l.montant;
            const auto de_l_article = [&](const std::set<std::string>& exemptions) {
                std::set<std::string> r;
                for (const std::string& code : exemptions) {
                    if (codes.count(code) && !du_client.count(code) && !hors_de_sa_province(code)) r.insert(code);
                }
                return r;
            };
            std::set<std::string> exempte = de_l_article(l.exemptions);
            const std::set<std::string> incertain = de_l_article(l.a_verifier);
            exempte.insert(incertain.begin(), incertain.end());
            if (!exempte.empty()) par_titre[{incertain.empty() ? 1 : 2, en_ordre(exempte)}] += signe * l.montant;
        }
    }
    std::vector<std::pair<std::string, Decimal>> liste;
    for (const auto& [titre, montant] : par_titre) {
        if (montant.est_zero()) continue;
        std::vector<std::string> noms;
        for (const auto& [rang, code] : titre.second) noms.push_back(code);
        if (titre.first == 2) liste.emplace_back(libelle_peut_etre(noms), montant);
        else liste.emplace_back(libelle_en_partie(titre.first == 0 ? MOTIF_CLIENT_EXONERE : MOTIF_ARTICLE_EXONERE, noms),
                                montant);
    }
    return liste;
}

}  // namespace moteur::rapport
