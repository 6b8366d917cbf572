#include "moteur/stockage/provinces_anciennes.h"

#include "moteur/commun/decimal.h"
#include "moteur/commun/json.h"
#include "moteur/commun/lieux.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/config.h"

#include <QString>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace moteur::provinces_anciennes {

namespace {

// The clients whose rows a step changed.
using Clients = std::set<std::int64_t>;

// ------------------------------------------------------------ the clients' rows

void provinces_des_adresses(bd::Connexion& conn) {
    std::vector<bd::Parametres> lues;
    conn.pour_chaque("SELECT id, adresse FROM client WHERE COALESCE(province, '') = '' AND COALESCE(adresse, '') <> ''",
                     {}, [&](const bd::Ligne& l) {
                         if (const auto p = lieux::de_adresse(l[1].texte())) lues.push_back({*p, l[0].entier()});
                     });
    conn.executer_plusieurs("UPDATE client SET province = ? WHERE id = ?", lues);
}

// The old card wrote an exemption row for every tax a client was not
// charged, another province's too: such a row says the tax does not apply
// where the client is (or, where that is not known, where what it is
// charged puts it), which its documents never print.
void exemptions_hors_de_la_province(bd::Connexion& conn, Clients& touches) {
    // Where a client without a province is, the taxes its rows leave it
    // charged say (its flag without rows charges it none).
    std::map<std::int64_t, std::set<std::string>> sans_rangee;
    conn.pour_chaque(
        "SELECT c.id, t.code FROM client c JOIN taxe t WHERE COALESCE(c.province, '') = '' "
        "AND NOT (COALESCE(c.exonere, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM exemption_taxe e "
        "WHERE e.portee = 'client' AND e.cible_id = c.id AND e.genre = 'exoneration')) "
        "AND NOT EXISTS (SELECT 1 FROM exemption_taxe e WHERE e.portee = 'client' AND e.cible_id = c.id "
        "AND e.code_taxe = t.code)",
        {}, [&](const bd::Ligne& l) { sans_rangee[l[0].entier()].insert(l[1].texte()); });
    const auto ailleurs = [&](const std::string& code, const std::string& province, std::int64_t client) {
        if (!province.empty()) return lieux::s_applique(code, province) == false;
        const std::set<std::string>& payees = sans_rangee[client];
        return lieux::exclue_par_ce_qu_il_paie(code, {payees.begin(), payees.end()});
    };
    std::vector<bd::Parametres> rangees;
    conn.pour_chaque(
        "SELECT e.id, e.code_taxe, COALESCE(c.province, ''), c.id FROM exemption_taxe e "
        "JOIN client c ON c.id = e.cible_id WHERE e.portee = 'client' AND e.genre = 'exoneration'",
        {}, [&](const bd::Ligne& l) {
            if (!ailleurs(l[1].texte(), l[2].texte(), l[3].entier())) return;
            rangees.push_back({l[0].entier()});
            touches.insert(l[3].entier());
        });
    conn.executer_plusieurs("UPDATE exemption_taxe SET genre = 'non_applicable' WHERE id = ?", rangees);
}

// The old card ticked a client's flag whenever it had rows: a client left
// without an exemption row is no exempt client, and its flag would exempt
// it of every tax that applies.
void drapeaux_sans_exemption(bd::Connexion& conn, const Clients& touches) {
    std::vector<bd::Parametres> ids;
    for (const std::int64_t id : touches) ids.push_back({id});
    conn.executer_plusieurs(
        "UPDATE client SET exonere = 0, motif_exoneration = NULL WHERE id = ? "
        "AND COALESCE(exonere, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM exemption_taxe e "
        "WHERE e.portee = 'client' AND e.cible_id = client.id AND e.genre = 'exoneration')",
        ids);
}

void journaliser(bd::Connexion& conn, const std::string& code, const Json& detail) {
    conn.executer("INSERT INTO audit_taux (utilisateur, action, taxe_code, detail) VALUES (?,?,?,?)",
                  {std::string("Mise à niveau"), std::string("mise_a_niveau"), code, json_texte(detail)});
}

// ------------------------------------------------------------ the harmonised rates' provinces

struct TauxHarmonise {
    std::int64_t id = 0;
    std::int64_t taxe_id = 0;
    std::string code;
    std::string nom;
    Decimal taux;
    std::string debut;
    std::optional<std::string> fin;
    std::string province;
};

std::vector<TauxHarmonise> taux_harmonises(bd::Connexion& conn) {
    std::vector<TauxHarmonise> r;
    conn.pour_chaque(
        "SELECT r.id, t.id, t.code, COALESCE(t.nom, ''), r.taux, r.date_debut, r.date_fin, "
        "COALESCE(r.province, '') FROM taux_taxe r JOIN taxe t ON t.id = r.taxe_id "
        "WHERE upper(trim(t.code)) IN ('TVH', 'HST') ORDER BY r.id",
        {}, [&](const bd::Ligne& l) {
            r.push_back({l[0].entier(), l[1].entier(), l[2].texte(), l[3].texte(), l[4].decimal(), l[5].texte(),
                         l[6].texte_opt(), l[7].texte()});
        });
    return r;
}

// Whether the upgrade that gave the rates their province took it from the
// tax's name or from the law's rate of its first day, as its script reads
// them: not a guess, left as it is.
bool province_de_son_nom_ou_de_la_loi(const TauxHarmonise& t) {
    const QString nom = QString::fromStdString(t.nom).toLower();
    for (const char* mot : {"ontario", "brunswick", "cosse", "scotia", "prince", "terre-neuve", "terre neuve",
                            "newfoundland", "labrador"}) {
        if (nom.contains(QLatin1String(mot))) return true;
    }
    if (t.taux == Decimal(14)) return t.debut >= "2025-04-01" || (t.debut >= "2013-04-01" && t.debut < "2016-10-01");
    if (t.taux == Decimal(15)) return t.debut >= "2010-07-01" && t.debut < "2016-07-01";
    return false;
}

// Where the clients of the documents charged at the rate, in its period,
// were: where each document froze it, else where its client is now ("" for
// a client whose province is not known). A client that moved since says
// nothing of where the sale was.
std::set<std::string> provinces_facturees(bd::Connexion& conn, const TauxHarmonise& t) {
    std::set<std::string> r;
    conn.pour_chaque(
        "SELECT DISTINCT COALESCE(NULLIF(f.province_figee, ''), c.province, '') FROM facture_taxe ft "
        "JOIN facture f ON f.id = ft.facture_id JOIN taux_taxe r ON r.id = ? "
        "LEFT JOIN client c ON c.id = f.client_id "
        "WHERE ft.code_fige = ? AND ft.taux_fige = r.taux AND f.statut <> 'brouillon' "
        "AND f.type_doc <> 'soumission' AND f.date_emission >= r.date_debut "
        "AND (r.date_fin IS NULL OR f.date_emission <= r.date_fin)",
        {t.id, t.code}, [&](const bd::Ligne& l) { r.insert(l[0].texte()); });
    return r;
}

// Whether the tax has another rate of `province` in force on a day of the
// period from `debut` to `fin` (none: still open).
bool autre_taux_en_meme_temps(bd::Connexion& conn, std::int64_t taxe_id, const std::string& province,
                              const std::string& debut, const std::optional<std::string>& fin,
                              std::optional<std::int64_t> sauf = std::nullopt) {
    return conn
        .premiere(
            "SELECT 1 FROM taux_taxe WHERE taxe_id = ? AND province = ? AND id <> ? "
            "AND date_debut <= COALESCE(?, '9999-12-31') AND COALESCE(date_fin, '9999-12-31') >= ? LIMIT 1",
            {taxe_id, province, sauf.value_or(0), fin, debut})
        .has_value();
}

// A rate given a province by a guess that its documents belie: charged only
// to clients of one other harmonised province, whose rate by law it was on
// its first day (or whose law the program does not know then), and which
// has no other rate of the tax at those dates.
void corriger_taux_devines(bd::Connexion& conn) {
    for (const TauxHarmonise& t : taux_harmonises(conn)) {
        if (t.province.empty() || province_de_son_nom_ou_de_la_loi(t)) continue;
        const std::set<std::string> ou = provinces_facturees(conn, t);
        if (ou.size() != 1) continue;
        const std::string& la = *ou.begin();
        if (la == t.province || !lieux::province_harmonisee(la)) continue;
        const std::optional<Decimal> legal = lieux::taux_harmonise_legal(la, t.debut);
        if (legal && *legal != t.taux) continue;
        if (autre_taux_en_meme_temps(conn, t.taxe_id, la, t.debut, t.fin, t.id)) continue;
        conn.executer("UPDATE taux_taxe SET province = ? WHERE id = ?", {la, t.id});
        journaliser(conn, t.code,
                    Json{{"taux", t.taux.texte()},
                         {"date_debut", t.debut},
                         {"province", la},
                         {"avant", t.province},
                         {"raison", "facturé seulement à des clients de cette province"}});
    }
}

// ------------------------------------------------------------ a second harmonised tax

struct Taxe {
    std::int64_t id = 0;
    std::string code;
    std::string nom;
    std::int64_t ordre = 0;
};

std::vector<Taxe> taxes_definies(bd::Connexion& conn) {
    std::vector<Taxe> r;
    conn.pour_chaque("SELECT id, code, COALESCE(nom, ''), COALESCE(ordre, 0) FROM taxe ORDER BY COALESCE(ordre, 0), id",
                     {}, [&](const bd::Ligne& l) {
                         r.push_back({l[0].entier(), l[1].texte(), l[2].texte(), l[3].entier()});
                     });
    return r;
}

// The TVH itself (or the HST), created where the company has none: the
// second tax's rates become its rates.
Taxe la_tvh(bd::Connexion& conn, const std::vector<Taxe>& taxes, const Taxe& jointe, bool& creee) {
    for (const char* code : {"TVH", "HST"}) {
        for (const Taxe& t : taxes) {
            if (QString::fromStdString(t.code).trimmed().toUpper() == QLatin1String(code)) return t;
        }
    }
    creee = true;
    const std::string nom = "Taxe de vente harmonisée";
    const std::int64_t id =
        conn.executer("INSERT INTO taxe (code, nom, ordre) VALUES ('TVH', ?, ?)", {nom, jointe.ordre}).dernier_id;
    return {id, "TVH", nom, jointe.ordre};
}

// Whether the second tax has a rate in force while the TVH has one of its
// province: joined, the two would be in force together there.
bool chevauche(bd::Connexion& conn, const Taxe& jointe, const Taxe& tvh, const std::string& province) {
    std::vector<std::pair<std::string, std::optional<std::string>>> periodes;
    conn.pour_chaque("SELECT date_debut, date_fin FROM taux_taxe WHERE taxe_id = ?", {jointe.id},
                     [&](const bd::Ligne& l) { periodes.emplace_back(l[0].texte(), l[1].texte_opt()); });
    return std::any_of(periodes.begin(), periodes.end(), [&](const auto& p) {
        return autre_taux_en_meme_temps(conn, tvh.id, province, p.first, p.second);
    });
}

struct Rangee {
    std::string genre;
    bd::Valeur motif;
};

// A client's row of the tax `code`, by client.
std::map<std::int64_t, Rangee> rangees_clients(bd::Connexion& conn, const std::string& code) {
    std::map<std::int64_t, Rangee> r;
    conn.pour_chaque(
        "SELECT cible_id, genre, motif FROM exemption_taxe WHERE portee = 'client' AND code_taxe = ? "
        "ORDER BY id",
        {code}, [&](const bd::Ligne& l) {
            r[l[0].entier()] = {l[1].texte(), l[2]};
        });
    return r;
}

// What a client owed of the two taxes decides what it owes of the one: its
// own province's old tax decides it (the second tax in its province, the
// TVH in a province the TVH's rates were of); elsewhere, or where it is not
// known, it owes the TVH when it owed either. A TVH made for the occasion
// is the second tax under another code.
std::optional<Rangee> rangee_jointe(const std::optional<Rangee>& de_la_tvh, const std::optional<Rangee>& de_l_autre,
                                    const std::string& province, const std::string& province_de_l_autre,
                                    const std::set<std::string>& provinces_de_la_tvh, bool tvh_creee) {
    if (tvh_creee || province == province_de_l_autre) return de_l_autre;
    if (provinces_de_la_tvh.count(province)) return de_la_tvh;
    return de_la_tvh && de_l_autre ? de_la_tvh : std::nullopt;
}

void joindre_rangees_clients(bd::Connexion& conn, const Taxe& jointe, const Taxe& tvh, const std::string& province,
                             bool tvh_creee, Clients& touches) {
    std::set<std::string> provinces_de_la_tvh;
    conn.pour_chaque("SELECT DISTINCT province FROM taux_taxe WHERE taxe_id = ? AND province IS NOT NULL", {tvh.id},
                     [&](const bd::Ligne& l) { provinces_de_la_tvh.insert(l[0].texte()); });
    const std::map<std::int64_t, Rangee> de_la_tvh = rangees_clients(conn, tvh.code);
    const std::map<std::int64_t, Rangee> de_l_autre = rangees_clients(conn, jointe.code);
    std::map<std::int64_t, std::string> ou;
    conn.pour_chaque("SELECT id, COALESCE(province, '') FROM client", {},
                     [&](const bd::Ligne& l) { ou[l[0].entier()] = l[1].texte(); });
    const auto trouver = [](const std::map<std::int64_t, Rangee>& rangees, std::int64_t id) {
        const auto it = rangees.find(id);
        return it == rangees.end() ? std::optional<Rangee>() : std::optional<Rangee>(it->second);
    };
    std::set<std::int64_t> concernes;
    for (const auto& [id, r] : de_l_autre) concernes.insert(id);
    for (const auto& [id, r] : de_la_tvh) concernes.insert(id);
    for (const std::int64_t id : concernes) {
        const std::optional<Rangee> avant = trouver(de_la_tvh, id);
        const std::optional<Rangee> apres =
            rangee_jointe(avant, trouver(de_l_autre, id), ou[id], province, provinces_de_la_tvh, tvh_creee);
        touches.insert(id);
        const bool meme = avant.has_value() == apres.has_value() &&
                          (!avant || (avant->genre == apres->genre && avant->motif == apres->motif));
        if (meme) continue;
        conn.executer("DELETE FROM exemption_taxe WHERE portee = 'client' AND cible_id = ? AND code_taxe = ?",
                      {id, tvh.code});
        if (apres) {
            conn.executer(
                "INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif, genre) "
                "VALUES ('client', ?, ?, ?, ?)",
                {id, tvh.code, apres->motif, apres->genre});
        }
    }
    conn.executer("DELETE FROM exemption_taxe WHERE portee = 'client' AND code_taxe = ?", {jointe.code});
}

// An article (or any other target) exempt of the second tax is exempt of
// the TVH: its rows follow the code.
void joindre_autres_rangees(bd::Connexion& conn, const Taxe& jointe, const Taxe& tvh) {
    conn.executer(
        "INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif, genre) "
        "SELECT x.portee, x.cible_id, ?, x.motif, x.genre FROM exemption_taxe x "
        "WHERE x.portee <> 'client' AND x.code_taxe = ? AND NOT EXISTS (SELECT 1 FROM exemption_taxe t "
        "WHERE t.portee = x.portee AND t.cible_id = x.cible_id AND t.code_taxe = ?) "
        "GROUP BY x.portee, x.cible_id",
        {tvh.code, jointe.code, tvh.code});
    conn.executer("DELETE FROM exemption_taxe WHERE portee <> 'client' AND code_taxe = ?", {jointe.code});
}

// Each tax whose code or name says it is the harmonised tax of one province
// (the TVH itself aside) becomes the TVH's rates of that province; the
// documents keep what they froze under its code, which the setting keeps.
void joindre_les_taxes_harmonisees(bd::Connexion& conn, Clients& touches) {
    Json jointes = config::lire(conn, CLE_TAXES_JOINTES, Json::object());
    if (!jointes.is_object()) jointes = Json::object();
    const std::vector<Taxe> taxes = taxes_definies(conn);
    std::optional<Taxe> tvh;
    bool tvh_creee = false;
    for (const Taxe& autre : taxes) {
        const std::optional<std::string> province = lieux::province_de_la_taxe(autre.code, autre.nom);
        if (!province) continue;
        if (!tvh) tvh = la_tvh(conn, taxes, autre, tvh_creee);
        if (chevauche(conn, autre, *tvh, *province)) continue;
        joindre_rangees_clients(conn, autre, *tvh, *province, tvh_creee, touches);
        joindre_autres_rangees(conn, autre, *tvh);
        conn.executer("UPDATE taux_taxe SET taxe_id = ?, province = ? WHERE taxe_id = ?",
                      {tvh->id, *province, autre.id});
        conn.executer("DELETE FROM taxe WHERE id = ?", {autre.id});
        journaliser(conn, tvh->code, Json{{"jointe", autre.code}, {"nom", autre.nom}, {"province", *province}});
        jointes[autre.code] = *province;
        tvh_creee = false;
    }
    if (!jointes.empty()) config::ecrire(conn, CLE_TAXES_JOINTES, jointes);
}

}  // namespace

void lire_les_adresses(bd::Connexion& conn) {
    provinces_des_adresses(conn);
    Clients touches;
    exemptions_hors_de_la_province(conn, touches);
    drapeaux_sans_exemption(conn, touches);
}

void corriger(bd::Connexion& conn) {
    provinces_des_adresses(conn);
    corriger_taux_devines(conn);
    Clients touches;
    joindre_les_taxes_harmonisees(conn, touches);
    exemptions_hors_de_la_province(conn, touches);
    drapeaux_sans_exemption(conn, touches);
}

}  // namespace moteur::provinces_anciennes
