#include "moteur/documents/taxes.h"
#include "moteur/documents/provinces.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/stockage/config.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <set>

namespace moteur::taxes {

namespace {

const std::string SOUS_TOTAL = BASE_SOUS_TOTAL;
const std::string COMPOSE = BASE_COMPOSEE;

std::string date_ou_aujourdhui(const std::optional<std::string>& date) {
    return date && !date->empty() ? *date : horloge::aujourdhui_iso();
}

// The amount of the setting `cle`, written as text or as a JSON number; any
// other value is that setting's damage, said by its name.
Decimal decimal_json(const Json& valeur, const char* cle) {
    try {
        return Decimal::depuis_texte(valeur.is_string() ? valeur.get<std::string>() : valeur.dump());
    } catch (const ErreurDecimal&) {
        throw Erreur("Le réglage « " + std::string(cle) + " » est illisible : son montant (« " +
                     texte::citation(valeur.is_string() ? valeur.get<std::string>() : valeur.dump()) +
                     " ») n'est pas un nombre.");
    }
}

// A member of a settings map; absent or null reads as the default.
Json membre_ou(const Json& reglage, const char* cle, const Json& defaut) {
    const auto it = reglage.find(cle);
    return it == reglage.end() || it->is_null() ? defaut : *it;
}

// A settings map; absent, null or empty reads as an empty map.
Json carte_reglage(bd::Connexion& conn, const std::string& cle) {
    Json valeur = config::lire(conn, cle);
    return valeur.is_object() ? valeur : Json::object();
}

// Rates in order of application; equal orders keep their order.
std::vector<TauxApplicable> par_ordre(std::vector<TauxApplicable> taux) {
    std::stable_sort(taux.begin(), taux.end(),
                     [](const TauxApplicable& a, const TauxApplicable& b) { return a.ordre < b.ordre; });
    return taux;
}

}  // namespace

// ------------------------------------------------------------ rates and computation

const Decimal DEUX_DEC = Decimal::depuis_texte("0.01");

const std::vector<TaxeSuggeree> TAXES_QC = {
    {"TPS", "TPS", Decimal(5), 1, SOUS_TOTAL, "2008-01-01"},
    {"TVQ", "TVQ", Decimal::depuis_texte("9.975"), 2, SOUS_TOTAL, "2013-01-01"},
};

std::optional<std::string> debut_taux_connu(const std::string& code, const Decimal& taux) {
    for (const TaxeSuggeree& t : TAXES_QC) {
        if (t.code == code && t.taux == taux) return t.depuis;
    }
    return std::nullopt;
}

Decimal arrondir(const Decimal& montant) { return montant.quantize(DEUX_DEC.exposant(), Arrondi::DemiEloigne); }

std::vector<TauxApplicable> taux_en_vigueur(bd::Connexion& conn, const std::string& date_iso) {
    // A base not yet upgraded keeps no province on its rates.
    const char* province = bd::colonnes_de(conn, "taux_taxe").count("province") ? "r.province" : "NULL";
    std::vector<TauxApplicable> taux;
    conn.pour_chaque(std::string("SELECT t.code, r.taux, r.base, t.ordre, ") + province +
                         " AS province FROM taux_taxe r JOIN taxe t ON t.id = r.taxe_id "
                         "WHERE r.date_debut <= ? AND (r.date_fin IS NULL OR r.date_fin >= ?) "
                         "ORDER BY t.ordre, t.id, r.date_debut",
                     {date_iso, date_iso}, [&](const bd::Ligne& l) {
                         taux.push_back({l["code"].texte(), l["taux"].decimal(), l["base"].texte(), l["ordre"].entier(),
                                         l["province"].texte()});
                     });
    return taux;
}

TauxDuClient taux_du_client(const std::vector<TauxApplicable>& taux, const std::optional<std::string>& province) {
    // By code, the provinces that have a rate of it in force.
    std::map<std::string, std::vector<std::string>> par_code;
    for (const TauxApplicable& t : taux) {
        if (!t.province.empty()) par_code[t.code].push_back(t.province);
    }
    const bool tvh_chez_lui = province && provinces::province_harmonisee(*province);
    const auto retenu = [&](const TauxApplicable& t) {
        if (t.province.empty()) return true;
        const std::vector<std::string>& en_vigueur = par_code[t.code];
        const bool la_sienne = std::find(en_vigueur.begin(), en_vigueur.end(), province.value_or("")) != en_vigueur.end();
        if (la_sienne || tvh_chez_lui) return province == t.province;
        // Charged elsewhere by the card's own choice: the one rate there is.
        return en_vigueur.size() == 1;
    };
    TauxDuClient choix;
    for (const TauxApplicable& t : taux) {
        if (retenu(t)) choix.taux.push_back(t);
    }
    for (const auto& [code, en_vigueur] : par_code) {
        const bool choisi = std::any_of(choix.taux.begin(), choix.taux.end(),
                                        [&](const TauxApplicable& t) { return t.code == code; });
        if (choisi) continue;
        choix.a_preciser.push_back(code);
        std::vector<std::string>& dites = choix.provinces_en_vigueur[code];
        for (const std::string& p : provinces::harmonisees()) {
            if (std::find(en_vigueur.begin(), en_vigueur.end(), p) != en_vigueur.end()) dites.push_back(p);
        }
    }
    return choix;
}

std::vector<TaxeCalculee> calculer(const Decimal& base_taxable, const std::vector<TauxApplicable>& taux) {
    std::vector<TaxeCalculee> resultat;
    Decimal taxes_avant;
    for (const TauxApplicable& t : par_ordre(taux)) {
        const Decimal avant = t.base == COMPOSE ? taxes_avant : Decimal();
        const Decimal base = base_taxable + avant;
        const Decimal montant = arrondir(base * t.taux / Decimal(100));
        taxes_avant += montant;
        resultat.push_back({t.code, t.taux, t.base, base, montant, avant});
    }
    return resultat;
}

Decimal total_taxes(const std::vector<TaxeCalculee>& taxes) {
    Decimal total;
    for (const TaxeCalculee& t : taxes) total += t.montant;
    return total;
}

std::optional<Decimal> taux_qc_suggere(const std::optional<std::string>& code) {
    const std::string cle = QString::fromStdString(code.value_or("")).trimmed().toUpper().toStdString();
    for (const TaxeSuggeree& t : TAXES_QC) {
        if (t.code == cle) return t.taux;
    }
    return std::nullopt;
}

// ------------------------------------------------------------ exemptions

namespace {

// A row's kind; a base from before kinds holds exemptions only.
std::string genre_de(const bd::Ligne& l) {
    const std::string genre = l.contient("genre") ? l["genre"].texte() : std::string();
    return genre.empty() ? GENRE_EXONERATION : genre;
}

// The target's rows: its kind, its code and its reason each; none when they
// cannot be read (an older base without the table).
std::vector<std::pair<std::string, std::pair<std::string, std::string>>> rangees_de(
    bd::Connexion& conn, const std::string& portee, std::optional<std::int64_t> cible_id) {
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> rangees;
    if (!cible_id || *cible_id == 0) return rangees;
    try {
        conn.pour_chaque("SELECT * FROM exemption_taxe WHERE portee=? AND cible_id=? ORDER BY id", {portee, *cible_id},
                         [&](const bd::Ligne& l) {
                             rangees.push_back({genre_de(l), {l["code_taxe"].texte(), l["motif"].texte()}});
                         });
    } catch (const std::exception&) {
        return {};
    }
    return rangees;
}

}  // namespace

CarteExemptions exemptions(bd::Connexion& conn, const std::string& portee, std::optional<std::int64_t> cible_id,
                           const std::optional<std::string>& genre) {
    CarteExemptions carte;
    for (const auto& [g, rangee] : rangees_de(conn, portee, cible_id)) {
        if (!genre || g == *genre) carte[rangee.first] = rangee.second;
    }
    return carte;
}

namespace {

// Writes the rows of one kind, each code with its reason, after the rows of
// that kind and every row of those codes are gone.
void remplacer_rangees(bd::Connexion& conn, const std::string& portee, std::int64_t cible_id, const std::string& genre,
                       const std::vector<std::pair<std::string, std::optional<std::string>>>& rangees) {
    bd::PointSauvegarde sp(conn, "exemptions");
    conn.executer("DELETE FROM exemption_taxe WHERE portee=? AND cible_id=? AND COALESCE(NULLIF(genre, ''), ?)=?",
                  {portee, cible_id, std::string(GENRE_EXONERATION), genre});
    std::vector<bd::Parametres> suppressions, lignes;
    for (const auto& [code, motif] : rangees) {
        suppressions.push_back({portee, cible_id, code});
        lignes.push_back({portee, cible_id, code, motif, genre});
    }
    conn.executer_plusieurs("DELETE FROM exemption_taxe WHERE portee=? AND cible_id=? AND code_taxe=?", suppressions);
    conn.executer_plusieurs(
        "INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif, genre) VALUES (?,?,?,?,?)", lignes);
    sp.valider();
}

}  // namespace

void poser_exemptions(bd::Connexion& conn, const std::string& portee, std::int64_t cible_id,
                      const std::vector<std::string>& codes, const std::optional<std::string>& motif,
                      const std::string& genre) {
    std::vector<std::pair<std::string, std::optional<std::string>>> rangees;
    for (const std::string& code : codes) rangees.emplace_back(code, motif);
    remplacer_rangees(conn, portee, cible_id, genre, rangees);
}

void poser_non_applicables(bd::Connexion& conn, std::int64_t client_id, const std::vector<std::string>& codes,
                           const CarteExemptions& motifs) {
    const CarteExemptions avant = exemptions(conn, "client", client_id, std::string(GENRE_NON_APPLICABLE));
    std::vector<std::pair<std::string, std::optional<std::string>>> rangees;
    for (const std::string& code : codes) {
        const auto it = avant.find(code);
        const auto nouveau = motifs.find(code);
        const std::string raison = texte::rogner(it != avant.end()        ? it->second
                                                 : nouveau != motifs.end() ? nouveau->second
                                                                           : std::string());
        rangees.emplace_back(code, raison.empty() ? std::nullopt : std::optional<std::string>(raison));
    }
    remplacer_rangees(conn, "client", client_id, GENRE_NON_APPLICABLE, rangees);
}

Decimal sous_total(const std::vector<LigneTaxable>& lignes) {
    Decimal somme;
    for (const LigneTaxable& l : lignes) somme += l.montant;
    return somme;
}

std::vector<LigneTaxable> lignes_taxables(const std::vector<bd::Ligne>& lignes) {
    std::vector<LigneTaxable> resultat;
    resultat.reserve(lignes.size());
    for (const bd::Ligne& l : lignes) {
        std::optional<std::int64_t> article;
        if (l.contient("article_id")) article = l["article_id"].entier_opt();
        // A line stored without a nature is taxable, as the editor and the
        // printed estimate read it.
        std::optional<CodesExemptes> figees;
        if (l.contient("exemptions_figees") && !l["exemptions_figees"].est_nul())
            figees = lire_codes(l["exemptions_figees"].texte());
        CodesExemptes a_verifier;
        if (l.contient("exemptions_a_verifier") && !l["exemptions_a_verifier"].est_nul())
            a_verifier = lire_codes(l["exemptions_a_verifier"].texte());
        const std::string nature = l["nature"].texte();
        const std::optional<std::int64_t> id = l.contient("id") ? l["id"].entier_opt() : std::nullopt;
        resultat.push_back({nature.empty() ? "taxable" : nature, l["montant"].decimal(), article, std::move(figees),
                            std::move(a_verifier), id});
    }
    return resultat;
}

SituationTaxe ExemptionsClient::situation(const std::string& code) const {
    if (non_applicables.count(code) != 0) return SituationTaxe::non_applicable;
    if (!de_toutes && exonerations.count(code) == 0) return SituationTaxe::due;
    const bool ailleurs = province ? provinces::s_applique(code, *province) == false
                                   : provinces::exclue_par_ce_qu_il_paie(code, payees);
    return ailleurs ? SituationTaxe::non_applicable : SituationTaxe::exoneree;
}

ExemptionsClient exemptions_client(bd::Connexion& conn, std::optional<std::int64_t> client_id) {
    ExemptionsClient e;
    for (const auto& [genre, rangee] : rangees_de(conn, "client", client_id)) {
        (genre == GENRE_NON_APPLICABLE ? e.non_applicables : e.exonerations)[rangee.first] = rangee.second;
    }
    if (!client_id) return e;
    try {
        const auto client = conn.premiere("SELECT * FROM client WHERE id=?", {*client_id});
        if (!client) return e;
        e.de_toutes = e.exonerations.empty() && client->contient("exonere") && (*client)["exonere"].vrai();
        if (client->contient("motif_exoneration")) e.motif = texte::rogner((*client)["motif_exoneration"].texte());
        if (client->contient("province") && provinces::trouver((*client)["province"].texte()))
            e.province = (*client)["province"].texte();
    } catch (const std::exception&) {
        // A client table without the flag: the per-tax rows alone govern.
    }
    // The card writes its reason on every exempt tax as well; a tax that
    // does not apply gives none: nothing is printed of it.
    for (const auto& [code, motif] : e.exonerations) {
        if (e.motif.empty()) e.motif = texte::rogner(motif);
    }
    if (!e.province && !e.de_toutes) {
        for (const TaxeDefinie& t : definies(conn)) {
            if (!e.non_applicables.count(t.code) && !e.exonerations.count(t.code)) e.payees.push_back(t.code);
        }
    }
    return e;
}

namespace {

// What a document's lines give each tax as its base: the taxable lines whose
// article is not exempt of it, each article's exemptions read once; no tax at
// all that the client does not owe.
class Assiettes {
public:
    Assiettes(const std::vector<LigneTaxable>& lignes, const ExemptionsArticles& articles, ExemptionsClient client)
        : lignes_(lignes), articles_(articles), client_(std::move(client)) {}

    bool client_doit(const std::string& code) const { return client_.facturee(code); }

    Decimal base(const std::string& code) const {
        Decimal base;
        for (const LigneTaxable& l : lignes_) {
            if (porte(l, code)) base += l.montant;
        }
        return base;
    }

    // The taxes in force that the client's exemption takes off; none when
    // it takes off none of them. A tax that does not apply to the client is
    // neither taken off nor left to pay: "de toutes" reads the others.
    std::optional<Exoneration> exoneration(const std::vector<TauxApplicable>& taux) const {
        Exoneration e{{}, true, client_.motif};
        for (const TauxApplicable& t : par_ordre(taux)) {
            const SituationTaxe s = client_.situation(t.code);
            if (s == SituationTaxe::due) e.de_toutes = false;
            if (s == SituationTaxe::exoneree && std::find(e.codes.begin(), e.codes.end(), t.code) == e.codes.end())
                e.codes.push_back(t.code);
        }
        if (e.codes.empty()) return std::nullopt;
        return e;
    }

    // Each rate that the client owes, by `ordre` (stable), on its own base
    // (a compound one with the taxes charged before it); a base of zero or
    // less gives no entry.
    std::vector<TaxeCalculee> calculer(const std::vector<TauxApplicable>& taux) const {
        std::vector<TaxeCalculee> resultat;
        std::vector<TauxApplicable> appliques;
        const Parmi toutes(lignes_.size(), true);
        for (const TauxApplicable& t : par_ordre(taux)) {
            if (!client_doit(t.code)) continue;
            const Decimal des_lignes = base(t.code);
            appliques.push_back(t);
            const Decimal assiette = base_sur(appliques, appliques.size() - 1, toutes);
            if (des_lignes <= Decimal() || assiette <= Decimal()) {
                appliques.pop_back();
                continue;
            }
            resultat.push_back({t.code, t.taux, t.base, assiette, taxe_de(t, assiette), assiette - des_lignes});
        }
        return resultat;
    }

private:
    // Which of the lines count.
    using Parmi = std::vector<bool>;

    static Decimal taxe_de(const TauxApplicable& t, const Decimal& base) { return arrondir(base * t.taux / Decimal(100)); }

    // The base of rate `rang` of `appliques` on those of the lines `parmi`
    // that bear it: their amounts, and for a compound rate what each rate
    // before it comes to on them (on those of them that bear that one too).
    // On every line, that is each earlier tax as charged.
    Decimal base_sur(const std::vector<TauxApplicable>& appliques, std::size_t rang, const Parmi& parmi) const {
        const TauxApplicable& t = appliques[rang];
        Parmi siennes(lignes_.size(), false);
        Decimal base;
        for (std::size_t i = 0; i < lignes_.size(); ++i) {
            if (!parmi[i] || !porte(lignes_[i], t.code)) continue;
            siennes[i] = true;
            base += lignes_[i].montant;
        }
        if (t.base != COMPOSE) return base;
        for (std::size_t avant = 0; avant < rang; ++avant)
            base += taxe_de(appliques[avant], base_sur(appliques, avant, siennes));
        return base;
    }

    bool porte(const LigneTaxable& l, const std::string& code) const { return l.nature == "taxable" && !exempte(l, code); }

    // A frozen line keeps what its article was exempt of at issue.
    bool exempte(const LigneTaxable& l, const std::string& code) const {
        if (l.exemptions_figees) return l.exemptions_figees->count(code) > 0;
        return l.article_id && *l.article_id != 0 && article_exempte(*l.article_id, code);
    }

    bool article_exempte(std::int64_t article_id, const std::string& code) const {
        const auto it = articles_.find(article_id);
        return it != articles_.end() && it->second.count(code) > 0;
    }

    const std::vector<LigneTaxable>& lignes_;
    const ExemptionsArticles& articles_;
    const ExemptionsClient client_;
};

}  // namespace

ExemptionsArticles exemptions_articles(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes) {
    ExemptionsArticles articles;
    for (const LigneTaxable& l : lignes) {
        if (!l.exemptions_figees && l.article_id && *l.article_id != 0) articles[*l.article_id];
    }
    std::vector<std::int64_t> ids;
    for (const auto& [id, rien] : articles) ids.push_back(id);
    // A few statements for a whole document, each within SQLite's bound on
    // parameters, rather than one per article.
    constexpr std::size_t PAR_REQUETE = 500;
    try {
        for (std::size_t debut = 0; debut < ids.size(); debut += PAR_REQUETE) {
            const std::size_t fin = std::min(ids.size(), debut + PAR_REQUETE);
            std::string marques;
            bd::Parametres p;
            for (std::size_t i = debut; i < fin; ++i) {
                marques += i == debut ? "?" : ",?";
                p.emplace_back(ids[i]);
            }
            conn.pour_chaque("SELECT cible_id, code_taxe, motif FROM exemption_taxe WHERE portee='article' AND "
                             "cible_id IN (" + marques + ") ORDER BY id",
                             p, [&](const bd::Ligne& l) { articles[l[0].entier()][l[1].texte()] = l[2].texte(); });
        }
    } catch (const ErreurBD&) {
        // An older base without the table: its articles are exempt of nothing.
        for (auto& [id, codes] : articles) codes.clear();
    }
    return articles;
}

std::vector<TaxeCalculee> calculer_avec_exemptions(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes,
                                                   const std::string& date_iso,
                                                   std::optional<std::int64_t> client_id) {
    ExemptionsClient client = exemptions_client(conn, client_id);
    const TauxDuClient choix = taux_du_client(taux_en_vigueur(conn, date_iso), client.province);
    const ExemptionsArticles articles = exemptions_articles(conn, lignes);
    return Assiettes(lignes, articles, std::move(client)).calculer(choix.taux);
}

std::vector<TaxeCalculee> calculer_sur_lignes(const std::vector<LigneTaxable>& lignes, const ExemptionsArticles& articles,
                                              const std::vector<TauxApplicable>& taux) {
    return Assiettes(lignes, articles, ExemptionsClient{}).calculer(taux);
}

std::vector<TaxeCalculee> calculer_sur_lignes(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes,
                                              const std::vector<TauxApplicable>& taux) {
    return calculer_sur_lignes(lignes, exemptions_articles(conn, lignes), taux);
}

bool client_exonere_au(bd::Connexion& conn, std::optional<std::int64_t> client_id, const std::string& date_iso) {
    std::vector<std::string> codes;
    for (const TauxApplicable& t : taux_en_vigueur(conn, date_iso)) codes.push_back(t.code);
    // No rate on that date: the taxes the company has, else its flag alone.
    if (codes.empty()) {
        conn.pour_chaque("SELECT code FROM taxe", {}, [&](const bd::Ligne& l) { codes.push_back(l[0].texte()); });
    }
    const ExemptionsClient client = exemptions_client(conn, client_id);
    if (codes.empty()) return client.de_toutes;
    bool une = false;
    for (const std::string& code : codes) {
        const SituationTaxe s = client.situation(code);
        if (s == SituationTaxe::due) return false;
        une = une || s == SituationTaxe::exoneree;
    }
    return une;
}

std::vector<std::int64_t> clients_assujettis(bd::Connexion& conn, const std::string& code) {
    std::vector<std::int64_t> actifs;
    conn.pour_chaque("SELECT id FROM client WHERE actif=1 ORDER BY id", {},
                     [&](const bd::Ligne& l) { actifs.push_back(l[0].entier()); });
    // Where they are decides for the clients whose province is known.
    const provinces::Repartition situes = provinces::selon_province(conn, code);
    const auto situe = [&](std::int64_t id) {
        for (const auto* liste : {&situes.assujettis, &situes.hors}) {
            if (std::find(liste->begin(), liste->end(), id) != liste->end()) return true;
        }
        return false;
    };
    std::erase_if(actifs, [&](std::int64_t id) { return situe(id) || !exemptions_client(conn, id).facturee(code); });
    return actifs;
}

// ------------------------------------------------------------ the regime of a date

std::optional<std::string> regime_inconnu_avant(bd::Connexion& conn) {
    const Json avant = config::lire(conn, CLE_REGIME_INCONNU_AVANT);
    if (!avant.is_string() || avant.get<std::string>().empty()) return std::nullopt;
    return avant.get<std::string>();
}

Regime regime_a_la_date(bd::Connexion& conn, const std::string& date_iso) {
    const auto emetteur = conn.premiere("SELECT regime FROM emetteur LIMIT 1");
    if (!emetteur) return Regime::petit_fournisseur;
    const auto entree = regime_au(conn, date_iso);
    const auto inscrit = [](const bd::Valeur& regime) {
        return regime.texte() == "inscrit" ? Regime::inscrit : Regime::petit_fournisseur;
    };
    if (entree) return inscrit((*entree)["regime"]);
    if (conn.valeur("SELECT COUNT(*) FROM regime_historique").entier() == 0) return inscrit((*emetteur)["regime"]);
    // Before the journal: no registration yet, unless the set-up never said
    // since when the company is registered.
    const auto avant = regime_inconnu_avant(conn);
    return avant && date_iso < *avant ? Regime::inconnu : Regime::petit_fournisseur;
}

namespace {

// The journal as the regime of a date reads it: each date of effect starts
// the regime in force that day; following stretches of one regime are one.
std::vector<PeriodeRegime> periodes_regime(bd::Connexion& conn) {
    std::vector<std::string> dates;
    conn.pour_chaque("SELECT DISTINCT date_effet FROM regime_historique ORDER BY date_effet", {},
                     [&](const bd::Ligne& l) { dates.push_back(l[0].texte()); });
    std::vector<PeriodeRegime> periodes;
    for (const std::string& d : dates) {
        const bool inscrit = (*regime_au(conn, d))["regime"].texte() == "inscrit";
        if (periodes.empty() || periodes.back().inscrit != inscrit) periodes.push_back({d, inscrit});
    }
    return periodes;
}

}  // namespace

std::string phrase_sans_taxes(bd::Connexion& conn, const std::string& date_iso) {
    const std::vector<PeriodeRegime> periodes = periodes_regime(conn);
    // The first stretch after the date, and the one holding it.
    const auto suivante = std::upper_bound(periodes.begin(), periodes.end(), date_iso,
                                           [](const std::string& d, const PeriodeRegime& p) { return d < p.debut; });
    const auto inscription = std::find_if(suivante, periodes.end(), [](const PeriodeRegime& p) { return p.inscrit; });
    const bool sortie = suivante - periodes.begin() >= 2 && !(suivante - 1)->inscrit;
    const std::optional<std::string> depuis = sortie ? std::optional<std::string>((suivante - 1)->debut) : std::nullopt;
    const std::optional<std::string> jusqu =
        inscription != periodes.end() ? std::optional<std::string>(inscription->debut) : std::nullopt;
    if (depuis && jusqu) {
        return "Aucune taxe : le " + date_iso + ", l'entreprise n'était pas inscrite aux taxes (sortie le " + *depuis +
               ", inscrite de nouveau à partir du " + *jusqu + ").";
    }
    if (depuis) return "Aucune taxe : l'entreprise n'est plus inscrite aux taxes depuis le " + *depuis + ".";
    if (jusqu) {
        return "Aucune taxe : le " + date_iso +
               ", l'entreprise n'était pas encore inscrite aux taxes (inscrite à partir du " + *jusqu + ").";
    }
    return "Aucune taxe (petit fournisseur).";
}

std::optional<PeriodeRegime> regime_en_cours(bd::Connexion& conn) {
    const std::vector<PeriodeRegime> periodes = periodes_regime(conn);
    if (periodes.empty()) return std::nullopt;
    return periodes.back();
}

std::vector<PartieRegime> parties_regime(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    if (fin < debut) return {};
    // The regime of a date only changes on a journal date of effect, or on
    // the day before which it is unknown.
    std::set<std::string> jours{debut};
    for (const PeriodeRegime& p : periodes_regime(conn)) {
        if (p.debut > debut && p.debut <= fin) jours.insert(p.debut);
    }
    const std::optional<std::string> inconnu_avant = regime_inconnu_avant(conn);
    if (inconnu_avant && *inconnu_avant > debut && *inconnu_avant <= fin) jours.insert(*inconnu_avant);

    std::vector<PartieRegime> parties;
    for (const std::string& jour : jours) {
        const Regime regime = regime_a_la_date(conn, jour);
        if (!parties.empty() && parties.back().regime == regime) continue;
        if (!parties.empty()) {
            parties.back().fin =
                QDate::fromString(QString::fromStdString(jour), Qt::ISODate).addDays(-1).toString(Qt::ISODate).toStdString();
        }
        parties.push_back({jour, fin, regime});
    }
    return parties;
}

std::string phrase_regime_inconnu(const std::string& date_iso, const std::string& avant) {
    return "Ce document est daté du " + date_iso + ", avant le " + avant +
           ", jour où vous avez configuré Zelo comme inscrit aux taxes sans dire depuis quand vous l'êtes : il ne "
           "peut être ni taxé ni laissé sans taxes. Donnez votre date d'inscription dans Paramètres → Taxes → "
           "« Changer de régime… » (Inscrit aux taxes, date d'effet = votre date d'inscription), ou corrigez la "
           "date d'émission.";
}

// ------------------------------------------------------------ a document's taxes

FaitsFiscaux faits_fiscaux(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes, const std::string& date_iso) {
    FaitsFiscaux f;
    f.date = date_iso;
    f.aujourdhui = horloge::aujourdhui_iso();
    // What an issue freezes of its lines, taxed or not.
    f.articles = exemptions_articles(conn, lignes);
    f.regime = regime_a_la_date(conn, date_iso);
    if (f.regime == Regime::inconnu) {
        f.regime_inconnu_avant = regime_inconnu_avant(conn);
        return f;
    }
    if (f.regime != Regime::inscrit) return f;
    f.en_vigueur = taux_en_vigueur(conn, date_iso);
    if (date_iso != f.aujourdhui) f.en_vigueur_aujourdhui = taux_en_vigueur(conn, f.aujourdhui);
    return f;
}

TaxesDocument taxes_document(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes,
                             const std::string& date_iso, std::optional<std::int64_t> client_id) {
    return taxes_document(conn, lignes, date_iso, exemptions_client(conn, client_id));
}

TaxesDocument taxes_document(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes,
                             const std::string& date_iso, const ExemptionsClient& client) {
    return taxes_document(faits_fiscaux(conn, lignes, date_iso), lignes, client);
}

TaxesDocument taxes_document(const FaitsFiscaux& faits, const std::vector<LigneTaxable>& lignes,
                             const ExemptionsClient& client) {
    TaxesDocument r;
    if (faits.regime == Regime::inconnu) {
        r.refus = phrase_regime_inconnu(faits.date, faits.regime_inconnu_avant.value_or(faits.date));
        return r;
    }
    r.inscrit = faits.regime == Regime::inscrit;
    r.province = client.province;
    if (!r.inscrit) return r;
    const std::vector<TauxApplicable>& en_vigueur = faits.en_vigueur;
    const TauxDuClient choix = taux_du_client(en_vigueur, client.province);
    Assiettes assiettes(lignes, faits.articles, client);
    r.taxes = assiettes.calculer(choix.taux);
    r.total = total_taxes(r.taxes);
    // Exempt of a tax in force, even where no rate of it is the client's own.
    r.exoneration = assiettes.exoneration(en_vigueur);
    for (const TauxApplicable& t : en_vigueur) {
        const bool deja = std::find(r.non_applicables.begin(), r.non_applicables.end(), t.code) != r.non_applicables.end();
        if (!deja && client.situation(t.code) == SituationTaxe::non_applicable) r.non_applicables.push_back(t.code);
    }

    // The harmonised tax the client owes, at no rate that can be its own:
    // charging another province's would be as wrong as charging none.
    for (const std::string& code : choix.a_preciser) {
        if (!assiettes.client_doit(code) || assiettes.base(code) <= Decimal()) continue;
        r.refus = phrase_taux_province(code, client.province, choix.provinces_en_vigueur.at(code), faits.date);
        return r;
    }

    // A tax charged today but without a rate on the document's date (a date
    // before its rates start) would silently vanish from the document.
    if (faits.date == faits.aujourdhui) return r;
    std::set<std::string> connus;
    for (const TauxApplicable& t : en_vigueur) connus.insert(t.code);
    for (const TauxApplicable& t : taux_du_client(faits.en_vigueur_aujourdhui, client.province).taux) {
        if (!connus.insert(t.code).second || !assiettes.client_doit(t.code)) continue;
        if (assiettes.base(t.code) > Decimal()) r.sans_taux.push_back(t.code);
    }
    if (!r.sans_taux.empty()) r.refus = phrase_sans_taux(r.sans_taux, faits.date);
    return r;
}

namespace {

// The defined taxes' codes in their order, then those of `figes` none of them carries.
std::vector<std::string> definis_puis(bd::Connexion& conn, const std::set<std::string>& figes) {
    std::vector<std::string> codes;
    for (const TaxeDefinie& t : definies(conn)) codes.push_back(t.code);
    for (const std::string& code : figes)
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    return codes;
}

}  // namespace

std::vector<std::string> codes_en_ordre(bd::Connexion& conn) {
    std::set<std::string> figes;
    conn.pour_chaque("SELECT DISTINCT code_fige FROM facture_taxe WHERE code_fige IS NOT NULL", {},
                     [&](const bd::Ligne& l) { figes.insert(l[0].texte()); });
    return definis_puis(conn, figes);
}

std::vector<std::string> codes_en_ordre(bd::Connexion& conn, const std::set<std::string>& codes) {
    // A tax row without a code (never frozen) keeps its place after all.
    std::set<std::string> figes = codes;
    figes.erase(std::string());
    return definis_puis(conn, figes);
}

std::size_t rang_code(const std::vector<std::string>& ordre, const std::string& code) {
    return static_cast<std::size_t>(std::find(ordre.begin(), ordre.end(), code) - ordre.begin());
}

namespace {

// The exemption's reason without a leading "Exonéré —": the sentence already
// says it ("Client exonéré de taxes — Exonéré — …" would read it twice).
std::string motif_sans_redite(const std::string& motif) {
    static const QRegularExpression redite(QStringLiteral("^\\s*exon[ée]r[ée]e?s?\\s*(?:[—–:,-]\\s*|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return QString::fromStdString(motif).remove(redite).trimmed().toStdString();
}

}  // namespace

namespace {
// The start of every exemption sentence, as printed and as read back.
constexpr std::string_view DEBUT_EXONERATION = "Client exonéré de ";
}  // namespace

std::string phrase_exoneration(const Exoneration& exoneration) {
    std::string phrase(DEBUT_EXONERATION);
    if (exoneration.de_toutes) {
        phrase += "taxes";
    } else if (!exoneration.codes.empty()) {
        phrase += "la " + texte::enumeration(exoneration.codes, "de la ");
    }
    const std::string motif = motif_sans_redite(exoneration.motif);
    if (!motif.empty()) phrase += " — " + motif;
    return phrase;
}

namespace {
constexpr std::string_view LIENS_DE_CODES[] = {", de ", " et de "};
}  // namespace

std::optional<Exoneration> lire_phrase_exoneration(const std::string& phrase) {
    static const std::string separateur = " — ";
    if (!phrase.starts_with(DEBUT_EXONERATION)) return std::nullopt;
    Exoneration e;
    const std::size_t fin_codes = std::min(phrase.find(separateur), phrase.size());
    if (fin_codes < phrase.size()) e.motif = phrase.substr(fin_codes + separateur.size());
    const std::string_view liste = std::string_view(phrase).substr(DEBUT_EXONERATION.size(), fin_codes - DEBUT_EXONERATION.size());
    if (liste == "taxes") {
        e.de_toutes = true;
        return e;
    }
    // "la TPS, de la TVH et de la TVQ": every code after its "la ", its
    // links read as commas.
    std::string codes;
    for (std::size_t i = 0; i < liste.size();) {
        const auto lien = std::find_if(std::begin(LIENS_DE_CODES), std::end(LIENS_DE_CODES),
                                       [&](std::string_view l) { return liste.substr(i, l.size()) == l; });
        if (lien == std::end(LIENS_DE_CODES)) {
            codes += liste[i++];
        } else {
            codes += ',';
            i += lien->size();
        }
    }
    for (std::string code : lire_codes(codes)) {
        if (code.rfind("la ", 0) == 0) code.erase(0, 3);
        e.codes.push_back(code);
    }
    return e;
}

std::string exoneration_imprimee(const TaxesDocument& taxes) {
    if (taxes.exoneration_figee) return *taxes.exoneration_figee;
    return taxes.exoneration ? phrase_exoneration(*taxes.exoneration) : std::string();
}

std::string phrase_sans_taux(const std::vector<std::string>& codes, const std::string& date_iso) {
    std::string taxes;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        taxes += i == 0 ? "de " : i + 1 == codes.size() ? " ni de " : ", de ";
        taxes += codes[i];
    }
    const bool plusieurs = codes.size() > 1;
    return "Aucun taux " + taxes + " n'est en vigueur le " + date_iso +
           ", date d'émission de ce document : il ne peut pas être émis sans " +
           (plusieurs ? "ces taxes" : "cette taxe") +
           ". Entrez le taux de cette date (Paramètres → Taxes) ou corrigez la date d'émission.";
}

std::string phrase_taux_province(const std::string& code, const std::optional<std::string>& province,
                                 const std::vector<std::string>& provinces_en_vigueur, const std::string& date_iso) {
    const provinces::Province* p = province ? provinces::trouver(*province) : nullptr;
    if (p && provinces::province_harmonisee(p->code)) {
        return "Aucun taux de " + code + " n'est en vigueur " + p->dans + " le " + date_iso + " : ce client y est, et la " +
               code + " se facture au taux de la province du client. Entrez ce taux (Paramètres → Taxes → « Saisir un "
               "nouveau taux », province : " + p->nom + ") ou corrigez la province du client sur sa fiche.";
    }
    std::vector<std::string> noms;
    for (const std::string& en_vigueur : provinces_en_vigueur) {
        if (const provinces::Province* q = provinces::trouver(en_vigueur)) noms.push_back(q->nom);
    }
    const std::string ou = p ? "ce client est " + p->dans : std::string("la fiche de ce client ne dit pas sa province");
    return "La " + code + " se facture au taux de la province du client, et vous en avez plusieurs le " + date_iso +
           " (" + texte::enumeration(noms) + ") alors que " + ou + " : choisissez sa province sur sa fiche, ou "
           "cochez-y « Ne s'applique pas à ce client » pour la " + code + ".";
}

// ------------------------------------------------------------ small-supplier threshold

const Json SEUIL_DEFAUT = Json{{"montant", MONTANT_SEUIL_LEGAL}, {"en_date_du", "2026-07-31"}};
const std::string ALERTE_DEFAUT = "26000";

Seuil seuil_petit_fournisseur(bd::Connexion& conn) {
    const Json reglage = carte_reglage(conn, "seuil_petit_fournisseur");
    const Json montant = membre_ou(reglage, "montant", SEUIL_DEFAUT["montant"]);
    const Json date = membre_ou(reglage, "en_date_du", SEUIL_DEFAUT["en_date_du"]);
    return {decimal_json(montant, "seuil_petit_fournisseur"), date.is_string() ? date.get<std::string>() : date.dump()};
}

Decimal fournitures_taxables(bd::Connexion& conn, const std::string& du, const std::string& au) {
    // Added exactly here: a floating sum could put the level one cent off.
    // The unary + keeps the planner on the date index. A line stored without
    // a nature is taxable, as its taxes read it.
    Decimal somme;
    conn.pour_chaque(
        "SELECT f.type_doc, l.montant FROM facture f JOIN ligne_facture l ON l.facture_id = f.id "
        "WHERE +f.statut IN ('emise','payee') AND +f.type_doc IN ('facture','note_credit') "
        "AND f.date_emission >= ? AND f.date_emission <= ? "
        "AND COALESCE(l.nature, '') IN ('', 'taxable', 'detaxee')",
        {du, au}, [&](const bd::Ligne& l) {
            somme += l[0].texte() == "note_credit" ? -l[1].decimal() : l[1].decimal();
        });
    return somme;
}

EtatSeuil etat_seuil(bd::Connexion& conn, const std::optional<std::string>& aujourd_hui) {
    if (regime_declare(conn) != "petit_fournisseur") return {};

    // The 365 days ending on the reference day: the day 365 days before is
    // out. Net of the credit notes, as every other sales figure: an invoice
    // credited in full was no supply.
    const std::string reference = date_ou_aujourdhui(aujourd_hui);
    const QDate jour = QDate::fromString(QString::fromStdString(reference), Qt::ISODate);
    if (!jour.isValid()) throw ErreurValidation("Date de référence invalide : « " + reference + " ».");
    const Decimal douze_mois =
        fournitures_taxables(conn, jour.addDays(-364).toString(Qt::ISODate).toStdString(), reference);

    const Seuil legal = seuil_petit_fournisseur(conn);
    const Json alerte_reglage = carte_reglage(conn, "seuil_alerte_perso");
    const Decimal alerte = decimal_json(membre_ou(alerte_reglage, "montant", ALERTE_DEFAUT), "seuil_alerte_perso");
    const std::string niveau = douze_mois >= legal.montant ? "rouge" : douze_mois >= alerte ? "orange" : "ok";
    return {true, douze_mois, niveau, alerte, legal.montant, legal.en_date_du};
}

// ------------------------------------------------------------ taxes included

MontantsParCode suggerer_taxes_incluses(bd::Connexion& conn, const std::string& date_iso, const Decimal& total) {
    std::vector<TauxApplicable> taux = par_ordre(taux_en_vigueur(conn, date_iso));
    std::erase_if(taux, [](const TauxApplicable& t) {
        return std::none_of(TAXES_QC.begin(), TAXES_QC.end(), [&](const TaxeSuggeree& q) { return q.code == t.code; });
    });
    if (taux.empty() || total <= Decimal()) return {};

    const Decimal un(1);
    const Decimal cent(100);
    Decimal somme;
    for (const TauxApplicable& t : taux) {
        somme += t.base == COMPOSE ? (un + somme) * t.taux / cent : t.taux / cent;
    }
    const Decimal avant_taxes = total / (un + somme);

    MontantsParCode resultat;
    for (const TaxeCalculee& t : calculer(avant_taxes, taux)) {
        auto meme = std::find_if(resultat.begin(), resultat.end(), [&](const auto& p) { return p.first == t.code; });
        if (meme != resultat.end()) meme->second = t.montant;
        else resultat.emplace_back(t.code, t.montant);
    }
    return resultat;
}

}  // namespace moteur::taxes
