/*
 * Works out which province the company and its clients belong to, and records in `exemption_taxe`
 * the taxes that do not apply to a client because of it. Rows are written from two sides: a new
 * tax is checked against the clients already stored, and a new client against the taxes already
 * defined. Both share one insert statement and one row builder, and write only where a tax is
 * known not to apply.
 */
#include "moteur/documents/provinces.h"

#include "moteur/commun/erreurs.h"
#include "moteur/documents/taxes.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace moteur::provinces {

std::string de_l_entreprise(bd::Connexion& conn) {
    const auto emetteur = conn.premiere("SELECT adresse FROM emetteur LIMIT 1");
    const std::optional<std::string> province = emetteur ? de_adresse((*emetteur)["adresse"].texte()) : std::nullopt;
    // No issuer row, an address that yields no province and one outside Canada all fall back to
    // Quebec, so callers get a province in each case.
    return province && *province != HORS_CANADA ? *province : std::string(QUEBEC);
}

std::string harmonisee_des_clients(bd::Connexion& conn) {
    std::map<std::string, std::int64_t> nombres;
    try {
        conn.pour_chaque("SELECT province, COUNT(*) FROM client WHERE actif=1 AND province IS NOT NULL GROUP BY province",
                         {}, [&](const bd::Ligne& l) { nombres[l[0].texte()] = l[1].entier(); });
    } catch (const ErreurBD&) {
        // An older base keeps no province.
    }
    std::optional<std::string> choisie;
    for (const std::string& p : harmonisees()) {
        // The strict comparison gives a tie to the province listed first: counts of 4, 7 and 7
        // choose the second.
        if (nombres[p] > 0 && (!choisie || nombres[p] > nombres[*choisie])) choisie = p;
    }
    if (choisie) return *choisie;
    const std::string entreprise = de_l_entreprise(conn);
    // `front()` needs `harmonisees()` to hold at least one province.
    return province_harmonisee(entreprise) ? entreprise : harmonisees().front();
}

std::optional<std::string> du_client(bd::Connexion& conn, std::int64_t client_id) {
    try {
        const std::string p = conn.valeur("SELECT province FROM client WHERE id=?", {client_id}).texte();
        if (trouver(p)) return p;
    } catch (const ErreurBD&) {
        // An older base keeps no province.
    }
    return std::nullopt;
}

namespace {

constexpr char INSERER_RANGEE[] =
    "INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif, genre) VALUES (?,?,?,?,?)";

// The company's taxes known not to apply in `province`, in order of
// application.
std::vector<std::string> hors_parmi(const std::vector<taxes::TaxeDefinie>& definies, const std::string& province) {
    std::vector<std::string> codes;
    for (const taxes::TaxeDefinie& t : definies) {
        // `s_applique` may have no answer, and an empty optional is not equal to false: an
        // undecided tax is left out here, where `!` on the optional would take it in.
        if (s_applique(t.code, province) == false) codes.push_back(t.code);
    }
    return codes;
}

// The row saying that `code` does not apply to the client, with its reason.
bd::Parametres rangee_hors(std::int64_t client_id, const std::string& code, const std::string& motif) {
    // The order must match the columns of `INSERER_RANGEE`, which binds by position.
    return {std::string("client"), client_id, code, motif, std::string(taxes::GENRE_NON_APPLICABLE)};
}

// The clients with a province and no row of `code` yet: id and province.
std::vector<std::pair<std::int64_t, std::string>> situes_sans_rangee(bd::Connexion& conn, const std::string& code,
                                                                     bool actifs_seulement) {
    std::vector<std::pair<std::int64_t, std::string>> clients;
    try {
        // A client row for this tax excludes the client whatever its reason or kind, so an
        // existing exemption is neither doubled nor replaced.
        conn.pour_chaque(std::string("SELECT id, province FROM client c WHERE COALESCE(province, '')<>''") +
                             (actifs_seulement ? " AND actif=1" : "") +
                             " AND NOT EXISTS (SELECT 1 FROM exemption_taxe e WHERE e.portee='client'"
                             " AND e.cible_id=c.id AND e.code_taxe=?) ORDER BY id",
                         {code}, [&](const bd::Ligne& l) { clients.emplace_back(l[0].entier(), l[1].texte()); });
    } catch (const ErreurBD&) {
        return {};
    }
    return clients;
}

}  // namespace

Repartition selon_province(bd::Connexion& conn, const std::string& code) {
    Repartition r;
    for (const auto& [id, province] : situes_sans_rangee(conn, code, true)) {
        const std::optional<bool> applique = s_applique(code, province);
        // Clients whose answer is unknown go in neither list, so the two may add up to fewer than
        // the clients read.
        if (applique) (*applique ? r.assujettis : r.hors).push_back(id);
    }
    return r;
}

void poser_pour_nouvelle_taxe(bd::Connexion& conn, const std::string& code) {
    std::vector<bd::Parametres> lignes;
    // Inactive clients are included, so one made active again already has its row.
    for (const auto& [id, province] : situes_sans_rangee(conn, code, false)) {
        if (s_applique(code, province) == false) lignes.push_back(rangee_hors(id, code, motif(province)));
    }
    conn.executer_plusieurs(INSERER_RANGEE, lignes);
}

NouveauxClients::NouveauxClients(bd::Connexion& conn) : inserer_(conn, INSERER_RANGEE) {
    const std::vector<taxes::TaxeDefinie> definies = taxes::definies(conn);
    // Codes and reasons are worked out once per province; a tax defined after construction is not
    // seen by `poser`.
    for (const Province& p : toutes()) hors_[p.code] = {hors_parmi(definies, p.code), motif(p.code)};
}

void NouveauxClients::poser(std::int64_t client_id, const std::string& province) {
    const auto it = hors_.find(province);
    if (it == hors_.end()) return;
    // A client just made has no rows yet: clients are never deleted, so no
    // row of another can carry its id.
    for (const std::string& code : it->second.codes) inserer_.executer(rangee_hors(client_id, code, it->second.motif));
}

}  // namespace moteur::provinces
