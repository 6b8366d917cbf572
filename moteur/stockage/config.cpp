/*
 * Stores settings as JSON text, one row of the config table per key, and builds document numbering
 * on top of them. A numbering block is validated, then written as given by ecrire_numerotation;
 * lire_numerotation fills its gaps from the defaults when reading, and format_numero turns a block
 * and a sequence into a number. Once an invoice or credit note has left draft, ecrire_numerotation
 * refuses changes, but the generic ecrire doesn't check that lock.
 */
#include "moteur/stockage/config.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>

namespace moteur::config {

// A missing row gives `defaut`, but a row holding SQL NULL gives JSON null, so callers must be
// ready for null even when they pass a default.
Json lire(bd::Connexion& conn, const std::string& cle, const Json& defaut) {
    const auto ligne = conn.premiere("SELECT valeur FROM config WHERE cle = ?", {cle});
    if (!ligne) return defaut;
    const bd::Valeur& v = (*ligne)[0];
    if (v.est_nul()) return nullptr;
    try {
        return json_lire(v.texte());
    } catch (const Json::exception&) {
        throw Erreur("Le réglage « " + cle + " » est illisible : sa valeur enregistrée n'est pas du JSON valide.");
    }
}

// REPLACE relies on `cle` being unique in the table; the former value is dropped whole, not
// merged.
void ecrire(bd::Connexion& conn, const std::string& cle, const Json& valeur) {
    const std::string texte = json_texte(valeur);
    conn.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES (?, ?)", {cle, texte});
}

const Json NUMEROTATION_DEFAUT = Json{
    {"prefixes", Json{{"facture", ""}, {"soumission", "S-"}, {"note_credit", "NC-"}}},
    {"inclure_annee", true},
    {"depart", 1},
    {"chiffres", 3},
};

// Merges on two levels. A stored {"prefixes": {"soumission": "D-"}, "chiffres": 4} keeps "NC-" for
// credit notes and a start of 1; with the first loop alone, the stored prefixes would replace the
// whole default map.
Json lire_numerotation(bd::Connexion& conn) {
    Json bloc = NUMEROTATION_DEFAUT;
    Json stocke = lire(conn, "numerotation", Json::object());
    if (stocke.is_object()) {
        for (auto it = stocke.begin(); it != stocke.end(); ++it) bloc[it.key()] = it.value();
    }
    Json prefixes = NUMEROTATION_DEFAUT["prefixes"];
    // Refers into `bloc`, so the merge goes to a separate copy, assigned back only after the loop.
    const Json& lus = bloc["prefixes"];
    if (lus.is_object()) {
        for (auto it = lus.begin(); it != lus.end(); ++it) prefixes[it.key()] = it.value();
    }
    bloc["prefixes"] = prefixes;
    return bloc;
}

std::size_t chiffres_numero(const Json& cfg) {
    const Json& chiffres = cfg.at("chiffres");
    if (chiffres.is_number_float()) {
        // Clamped while still a double, because converting an out-of-range double to an integer is
        // undefined. 2.7 gives 2.
        return static_cast<std::size_t>(std::clamp(chiffres.get<double>(), 0.0, static_cast<double>(CHIFFRES_MAX)));
    }
    return static_cast<std::size_t>(std::clamp<std::int64_t>(chiffres.get<std::int64_t>(), 0, CHIFFRES_MAX));
}

// Drafts and quotes (soumission) never lock the numbering, whatever the quote's status.
bool numerotation_verrouillee(bd::Connexion& conn) {
    return conn
               .valeur("SELECT EXISTS (SELECT 1 FROM facture WHERE statut <> 'brouillon' AND type_doc <> 'soumission')")
               .entier() == 1;
}

namespace {

bool caractere_permis(char32_t c) {
    if (c == U'-' || c == U'.' || c == U'_') return true;
    return QChar::isLetterOrNumber(c);
}

// Absent and null both give `defaut`; text raises the JSON library's type error.
std::int64_t entier_ou(const Json& cfg, const char* cle, std::int64_t defaut) {
    if (!cfg.contains(cle) || cfg[cle].is_null()) return defaut;
    return cfg[cle].get<std::int64_t>();
}

}  // namespace

namespace {
void _valider_numerotation(const Json& cfg) {
    if (cfg.contains("prefixes") && cfg["prefixes"].is_object()) {
        for (auto it = cfg["prefixes"].begin(); it != cfg["prefixes"].end(); ++it) {
            // Values that are not text are skipped, as format_numero ignores them too.
            if (!it.value().is_string()) continue;
            const std::string& prefixe = it.value().get_ref<const std::string&>();
            // Walks whole code points, so a character outside the 16-bit range is tested and
            // quoted in the message as one.
            for (const char32_t c : QString::fromStdString(prefixe).toUcs4()) {
                if (!caractere_permis(c)) {
                    const std::string car = QString::fromUcs4(&c, 1).toStdString();
                    throw ErreurValidation("Préfixe « " + prefixe + " » : caractère « " + car +
                                           " » non permis (lettres, chiffres, tiret, point, soulignement).");
                }
            }
        }
    }
    if (entier_ou(cfg, "depart", 1) < 1) throw ErreurValidation("Le numéro de départ doit être 1 ou plus.");
    const auto chiffres = entier_ou(cfg, "chiffres", 3);
    // The message spells out the upper bound, so it must change along with CHIFFRES_MAX.
    if (chiffres < 1 || chiffres > CHIFFRES_MAX) throw ErreurValidation("Nombre de chiffres : entre 1 et 8.");
}
}  // namespace

void valider_numerotation(const Json& cfg) { _valider_numerotation(cfg); }

void ecrire_numerotation(bd::Connexion& conn, const Json& cfg) {
    if (numerotation_verrouillee(conn)) {
        throw ErreurValidation("Numérotation verrouillée : une facture a déjà été émise.");
    }
    valider_numerotation(cfg);
    ecrire(conn, "numerotation", cfg);
}

// Prefix "S-", series "2025", sequence 7 and 3 digits give "S-2025-007". The width is a minimum:
// 1234 stays "1234".
std::string format_numero(const Json& cfg, const std::string& type_doc, const std::string& serie, std::int64_t sequence) {
    std::string prefixe;
    const Json& prefixes = cfg.at("prefixes");
    if (prefixes.is_object() && prefixes.contains(type_doc) && prefixes[type_doc].is_string()) {
        prefixe = prefixes[type_doc].get<std::string>();
    }
    const std::string annee = serie.empty() ? "" : serie + "-";
    std::string chiffres = std::to_string(sequence);
    const std::size_t largeur = chiffres_numero(cfg);
    if (chiffres.size() < largeur) chiffres.insert(0, largeur - chiffres.size(), '0');
    return prefixe + annee + chiffres;
}

namespace {

std::string texte_prefixe(const Json& v) {
    if (!json_vrai(v)) return {};
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return "True";
    return v.dump();
}

// Nothing when the prefixes are no map; a digit count that is no number
// raises the JSON library's type error.
std::optional<std::string> motifs_numerotation(const Json& cfg) {
    const std::string annee = cfg.contains("inclure_annee") && json_vrai(cfg["inclure_annee"]) ? "AAAA-" : "";
    const std::size_t chiffres = chiffres_numero(cfg.contains("chiffres") ? cfg : NUMEROTATION_DEFAUT);
    const Json prefixes = cfg.contains("prefixes") ? cfg["prefixes"] : Json::object();
    if (!prefixes.is_object()) return std::nullopt;
    std::string motifs;
    const std::array<const char*, 3> types = {"facture", "soumission", "note_credit"};
    for (const char* type : types) {
        // Compares pointers, not text: enough to spot the first element, since `type` is copied
        // from the array.
        if (type != types.front()) motifs += " · ";
        motifs += (prefixes.contains(type) ? texte_prefixe(prefixes[type]) : std::string()) + annee +
                  std::string(chiffres, '#');
    }
    return motifs;
}

}  // namespace

std::string format_numerotation(bd::Connexion& conn) {
    try {
        // Reads the stored block without lire_numerotation's merge; the defaults serve only when
        // json_vrai rejects the whole block. Failures end as a dash, so a display never breaks on
        // a bad setting.
        Json cfg = lire(conn, "numerotation");
        if (!json_vrai(cfg)) cfg = NUMEROTATION_DEFAUT;
        const std::optional<std::string> motifs = cfg.is_object() ? motifs_numerotation(cfg) : std::nullopt;
        return motifs.value_or("—");
    } catch (const std::exception&) {
        return "—";
    }
}

std::string apercu_numero(const Json& cfg, const std::string& type_doc, int annee) {
    // Called for its exception alone: a block without prefixes fails here, before the other keys
    // are read.
    cfg.at("prefixes");
    const std::string serie = cfg.at("inclure_annee").get<bool>() ? std::to_string(annee) : "";
    return format_numero(cfg, type_doc, serie, cfg.at("depart").get<std::int64_t>());
}

}  // namespace moteur::config
