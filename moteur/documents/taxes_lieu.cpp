// Where an issued document's client was, and what that says of the
// exemption it printed: which codes are harmonised tax, which taxes applied.

#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/provinces_anciennes.h"

#include <algorithm>

namespace moteur::taxes {

// Decides which taxes concerned a client where an issued document placed him, then trims the
// printed exemption to those. Harmonisees loads the tax names and the joined codes once, and
// answers from memory afterwards. The frozen place is then put to s_appliquait code by code;
// exoneration_ou_il_etait drops the codes it rejects, and phrase_ou_il_etait turns the result back
// into text.
Harmonisees::Harmonisees(bd::Connexion& conn) {
    conn.pour_chaque("SELECT code, COALESCE(nom, '') FROM taxe", {},
                     [&](const bd::Ligne& l) { noms_[l[0].texte()] = l[1].texte(); });
    const Json jointes = config::lire(conn, provinces_anciennes::CLE_TAXES_JOINTES, Json::object());
    if (jointes.is_object())
        for (const auto& [code, province] : jointes.items()) jointes_.insert(code);
}

// A joined code is enough by itself; otherwise the code and its name decide, with an empty name
// for a code absent from the table.
bool Harmonisees::contient(const std::string& code) const {
    const auto nom = noms_.find(code);
    return jointes_.count(code) || provinces::remise_avec_la_tps(code, nom == noms_.end() ? std::string() : nom->second);
}

std::set<std::string> Harmonisees::parmi(const std::set<std::string>& codes) const {
    std::set<std::string> r;
    for (const std::string& code : codes)
        if (contient(code)) r.insert(code);
    return r;
}

// The tests go from the surest to the weakest: a recorded non-application, then the taxes the
// document carried, then the province, then a default.
bool s_appliquait(const LieuFige& lieu, const std::string& code) {
    if (lieu.non_applicables.count(code)) return false;
    const bool harmonisee = lieu.harmonisees.count(code) > 0;
    const bool en_portait_une = std::any_of(lieu.portees.begin(), lieu.portees.end(),
                                            [&](const std::string& c) { return lieu.harmonisees.count(c) > 0; });
    // The harmonised tax charged is the province's own, in place of the
    // TPS and the TVQ.
    if (en_portait_une && !lieu.portees.count(code) && (harmonisee || provinces::remplacee_par_la_tvh(code)))
        return false;
    if (lieu.province) {
        if (const std::optional<bool> la = provinces::s_applique(code, *lieu.province)) return *la;
    }
    // Reached when the province is unknown or gives no answer: an ordinary tax is taken to have
    // applied, a harmonised one only if the document carried it.
    return !harmonisee || en_portait_une;
}

// Works on its own copy; nullopt means that nothing of the exemption is left.
std::optional<Exoneration> exoneration_ou_il_etait(Exoneration exoneration, const LieuFige& lieu) {
    std::erase_if(exoneration.codes, [&](const std::string& code) { return !s_appliquait(lieu, code); });
    if (lieu.province == provinces::HORS_CANADA) exoneration.de_toutes = false;
    if (!exoneration.de_toutes && exoneration.codes.empty()) return std::nullopt;
    return exoneration;
}

std::string phrase_ou_il_etait(const std::string& phrase, const LieuFige& lieu) {
    const std::optional<Exoneration> lue = lire_phrase_exoneration(phrase);
    if (!lue) return phrase;
    const std::optional<Exoneration> reste = exoneration_ou_il_etait(*lue, lieu);
    if (!reste) return std::string();
    // An unchanged exemption keeps its printed wording to the letter; it is composed anew only
    // when something was dropped.
    return reste->codes == lue->codes && reste->de_toutes == lue->de_toutes ? phrase : phrase_exoneration(*reste);
}

}  // namespace moteur::taxes
