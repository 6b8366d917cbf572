// The taxes as the company defined them and the regime it declares now: what
// the settings, the cards and the about box read.
#include "moteur/documents/taxes.h"
#include "moteur/documents/provinces.h"

#include <algorithm>

namespace moteur::taxes {

// Reads the stored taxes, their dated rates and the issuer's declared regime, and writes nothing.
// The lists follow the taxes' ordre column, and a tax with no rate yet still gets a row, since its
// rates are joined from the left. The regime readers take one emetteur row and accept that there
// may be none.
std::vector<TaxeDefinie> definies(bd::Connexion& conn) {
    std::vector<TaxeDefinie> taxes;
    conn.pour_chaque("SELECT id, code, nom FROM taxe ORDER BY ordre, id", {}, [&](const bd::Ligne& l) {
        taxes.push_back({l["id"].entier(), l["code"].texte(), l["nom"].texte()});
    });
    return taxes;
}

bool code_existe(bd::Connexion& conn, const std::string& code) {
    return conn.valeur("SELECT EXISTS (SELECT 1 FROM taxe WHERE code=?)", {code}).vrai();
}

std::vector<TauxSaisi> taux_saisis(bd::Connexion& conn) {
    std::vector<TauxSaisi> saisis;
    conn.pour_chaque(
        "SELECT taxe.id, taxe.code, taxe.nom, taux_taxe.taux, taux_taxe.base, taux_taxe.date_debut, "
        "taux_taxe.date_fin, taux_taxe.province "
        "FROM taxe LEFT JOIN taux_taxe ON taux_taxe.taxe_id = taxe.id "
        "ORDER BY taxe.ordre, taux_taxe.date_debut DESC, taxe.id",
        {}, [&](const bd::Ligne& l) {
            saisis.push_back({l["code"].texte(), l["nom"].texte(), l["taux"].decimal_opt(), l["base"].texte(),
                              l["date_debut"].texte(), l["date_fin"].texte(), l["province"].texte()});
        });
    // The harmonised tax's rates province by province, each latest first.
    const auto& ordre = provinces::harmonisees();
    // Rank 0 is a rate with no province, the second province of the list gets 2, and one missing
    // from the list comes after them all.
    const auto rang = [&](const TauxSaisi& t) {
        return t.province.empty() ? std::size_t{0}
                                  : 1 + static_cast<std::size_t>(std::find(ordre.begin(), ordre.end(), t.province) -
                                                                 ordre.begin());
    };
    for (auto debut = saisis.begin(); debut != saisis.end();) {
        const auto fin = std::find_if(debut, saisis.end(), [&](const TauxSaisi& t) { return t.code != debut->code; });
        // The sort must be stable: rates of equal rank keep the latest-first order that the query
        // gave them.
        std::stable_sort(debut, fin, [&](const TauxSaisi& a, const TauxSaisi& b) { return rang(a) < rang(b); });
        debut = fin;
    }
    return saisis;
}

std::optional<std::string> regime_declare(bd::Connexion& conn) {
    return conn.valeur("SELECT regime FROM emetteur LIMIT 1").texte_opt();
}

// With no regime stored the optional is empty, which never equals the text, so the answer is
// false.
bool inscrit_declare(bd::Connexion& conn) { return regime_declare(conn) == "inscrit"; }

// The journal's row count is part of the text, so a new journal row changes it even when the
// emetteur row stays the same. With no emetteur and an empty journal it is "|0".
std::string empreinte_regime(bd::Connexion& conn) {
    const auto e = conn.premiere("SELECT regime, no_tps, no_tvq FROM emetteur LIMIT 1");
    const std::string emetteur =
        e ? (*e)["regime"].texte() + '|' + (*e)["no_tps"].texte() + '|' + (*e)["no_tvq"].texte() : std::string();
    return emetteur + '|' + std::to_string(conn.valeur("SELECT COUNT(*) FROM regime_historique").entier());
}

}  // namespace moteur::taxes
