#pragma once
// JSON values keep their member order; stored files that have a literal form
// are written by the small writers below, byte for byte.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace moteur {

using Json = nlohmann::ordered_json;

struct FormeJson {
    // Indentation in spaces; negative means one line with ", " and ": ".
    int indentation = -1;
    // Non-ASCII characters as \uXXXX escapes instead of themselves.
    bool ascii = false;
};

// Writes a value the way the classic Python json module does with the same
// settings: "{\"a\": 1, \"b\": [true, null]}" on one line, or one member per
// line with the given indentation; no final newline.
std::string json_texte(const Json& valeur, FormeJson forme = {});

// The deepest nesting of arrays and objects a text may hold. The program's
// own files nest a few levels; the library's copies and comparisons recurse
// once per level, so a value nested thousands deep would overflow the stack.
inline constexpr std::size_t PROFONDEUR_MAX_JSON = 32;

// How deep the text's arrays and objects nest, read outside strings; the
// count stops one past PROFONDEUR_MAX_JSON. Text that is no JSON gets the
// depth of what it opens.
std::size_t profondeur_json(std::string_view texte);

// The one reader of JSON text in the program. Raises nlohmann's parse_error
// on malformed text, and on text nested deeper than PROFONDEUR_MAX_JSON,
// which is refused before the library sees it.
Json json_lire(const std::string& texte);

// The truth of a stored value as the program has always judged it: null,
// false, zero, empty text, an empty list and an empty object are false.
bool json_vrai(const Json& valeur);

// A member of an object; null when `objet` is not an object or lacks it.
Json json_membre(const Json& objet, const char* cle);
// That member as text: text as it is, other values in their JSON form;
// absent when it is null or missing.
std::optional<std::string> json_membre_texte(const Json& objet, const char* cle);

}  // namespace moteur
