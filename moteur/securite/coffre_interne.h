#pragma once
// Helpers shared by the vault and its access journal. Not for use outside
// the vault's files.

#include "moteur/commun/json.h"
#include "moteur/commun/texte.h"
#include "moteur/securite/coffre_fichier.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace moteur::coffre::interne {

// Runs the test hook `detail::point_de_coupure` at a named step.
void couper(std::string_view etape);

std::optional<std::u32string> utf8_strict(std::string_view s);
// A sequence that does not decode becomes U+FFFD.
std::u32string utf8_tolerant(std::string_view s);
std::string en_utf8(std::u32string_view s);
// The characters that end a line when a text is split into lines.
using texte::fin_de_ligne;
// White space trimmed from both ends of a journal's text.
bool blanc(char32_t c);
std::u32string_view rogner(std::u32string_view s);

std::string en_hex(const unsigned char* p, std::size_t n);
// The bytes of a master key hex; a text that is not one raises.
OctetsSecrets depuis_hex(const std::string& hex);
std::string sha256_hex(std::string_view texte);
std::string horodatage_iso();

Json lire_coffre(const std::filesystem::path& chemin);
// The vault file's bytes, bounded like every read of it.
std::string lire_texte_coffre(const std::filesystem::path& chemin);
// The vault file's text: one-space indent, no final newline.
std::string texte_coffre(const Json& contenu);
void reecrire_coffre(const std::filesystem::path& chemin, const Json& contenu);

}  // namespace moteur::coffre::interne
