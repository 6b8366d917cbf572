/*
 * Writes JSON values as text in a fixed layout, reads text back under a depth limit, and gives
 * lenient access to values already read. Writing recurses through `ecrire`, which appends to one
 * string and hands keys and strings to `echapper_chaine`. Reading measures the nesting on the raw
 * text first, and only then lets the library build a value. The accessors turn an absent member or
 * a wrong container into null instead of throwing.
 */
#include "moteur/commun/json.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace moteur {

namespace {

// Appends `s` in quotes. Each `continue` in the switch moves the outer loop on, so only bytes
// without a short escape reach the tests below it.
void echapper_chaine(const std::string& s, bool ascii, std::string& out) {
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        auto hex = [&out](unsigned v) {
            std::array<char, 16> b{};
            std::snprintf(b.data(), b.size(), "\\u%04x", v);
            out += b.data();
        };
        switch (c) {
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        case '\b': out += "\\b"; ++i; continue;
        case '\f': out += "\\f"; ++i; continue;
        default: break;
        }
        if (c < 0x20) {
            hex(c);
            ++i;
            continue;
        }
        // Without `ascii`, the bytes of a multi-byte character are copied one by one and come out
        // unchanged.
        if (c < 0x80 || !ascii) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence and write it as \u escapes.
        unsigned cp = 0;
        int n = 0;
        if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 3; }
        else { hex(0xFFFD); ++i; continue; }
        if (i + static_cast<std::size_t>(n) >= s.size()) {
            hex(0xFFFD);
            break;
        }
        for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(n) + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            hex(0xD800 + (cp >> 10));
            hex(0xDC00 + (cp & 0x3FF));
        } else {
            hex(cp);
        }
    }
    out += '"';
}

// `niveau` is the depth of `v` itself: members go one level deeper and the closing bracket returns
// to `niveau`. With an indentation of 4, an element at level 2 starts after 8 spaces.
void ecrire(const Json& v, const FormeJson& forme, int niveau, std::string& out) {
    // An indentation of zero still puts each member on its own line, without leading spaces.
    const bool indente = forme.indentation >= 0;
    auto saut = [&](int n) {
        out += '\n';
        out.append(static_cast<std::size_t>(n * forme.indentation), ' ');
    };
    switch (v.type()) {
    case Json::value_t::object: {
        if (v.empty()) { out += "{}"; return; }
        out += '{';
        bool premier = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            // No space after the comma when indenting, since a line break follows and the space
            // would trail.
            if (!premier) out += indente ? "," : ", ";
            premier = false;
            if (indente) saut(niveau + 1);
            echapper_chaine(it.key(), forme.ascii, out);
            out += ": ";
            ecrire(it.value(), forme, niveau + 1, out);
        }
        if (indente) saut(niveau);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (v.empty()) { out += "[]"; return; }
        out += '[';
        bool premier = true;
        for (const auto& e : v) {
            if (!premier) out += indente ? "," : ", ";
            premier = false;
            if (indente) saut(niveau + 1);
            ecrire(e, forme, niveau + 1, out);
        }
        if (indente) saut(niveau);
        out += ']';
        return;
    }
    case Json::value_t::string:
        echapper_chaine(v.get_ref<const std::string&>(), forme.ascii, out);
        return;
    default:
        // Numbers, booleans and null have no layout of their own, so the library's form serves.
        out += v.dump();
        return;
    }
}

}  // namespace

std::string json_texte(const Json& valeur, FormeJson forme) {
    std::string out;
    ecrire(valeur, forme, 0, out);
    return out;
}

std::size_t profondeur_json(std::string_view texte) {
    std::size_t profondeur = 0;
    std::size_t plus_profonde = 0;
    bool dans_chaine = false;
    // The loop ends as soon as the limit is passed, so a hostile length of brackets costs no more
    // than its first 33 levels.
    for (std::size_t i = 0; i < texte.size() && plus_profonde <= PROFONDEUR_MAX_JSON; ++i) {
        const char c = texte[i];
        if (dans_chaine) {
            if (c == '\\') ++i;
            else if (c == '"') dans_chaine = false;
            continue;
        }
        switch (c) {
        case '"': dans_chaine = true; break;
        case '[':
        case '{': plus_profonde = std::max(plus_profonde, ++profondeur); break;
        case ']':
        case '}':
            // A stray closing bracket must not take the unsigned count below zero, where it would
            // wrap to a huge depth.
            if (profondeur > 0) --profondeur;
            break;
        default: break;
        }
    }
    return plus_profonde;
}

Json json_lire(const std::string& texte) {
    if (profondeur_json(texte) > PROFONDEUR_MAX_JSON) {
        // Raised as the library's own error type, so one handler covers both text too deep and
        // text malformed.
        throw Json::parse_error::create(
            101, 0, "imbrication de plus de " + std::to_string(PROFONDEUR_MAX_JSON) + " niveaux", nullptr);
    }
    return Json::parse(texte);
}

bool json_vrai(const Json& valeur) {
    switch (valeur.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return valeur.get<bool>();
    case Json::value_t::number_integer: return valeur.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned: return valeur.get<std::uint64_t>() != 0;
    case Json::value_t::number_float: return valeur.get<double>() != 0.0;
    // Only the length counts: the texts "0" and "false" are true.
    case Json::value_t::string: return !valeur.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !valeur.empty();
    default: return false;
    }
}

Json json_membre(const Json& objet, const char* cle) {
    if (!objet.is_object()) return nullptr;
    const auto it = objet.find(cle);
    // A missing member and a member holding null look the same to the caller.
    return it == objet.end() ? Json(nullptr) : *it;
}

std::optional<std::string> json_membre_texte(const Json& objet, const char* cle) {
    const Json v = json_membre(objet, cle);
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return v.get<std::string>();
    // The library's compact form, without the spaces `json_texte` puts in: a list gives "[1,2]",
    // the number 12 gives "12".
    return v.dump();
}

}  // namespace moteur
