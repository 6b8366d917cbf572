#pragma once
// Helpers of the vault module shared by its two source files (the vault and
// its access journal). Not for use outside the module.

#include "coffre.h"
#include "texte.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace moteur::coffre::interne {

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
void reecrire_coffre(const std::filesystem::path& chemin, const Json& contenu);

// Seals the journal's present line count and last hash into the vault file
// under a key only the master key gives, unless the journal no longer
// extends the lines sealed before (that evidence is kept). Never fails.
void ancrer_journal(const OctetsSecrets& maitre, const std::filesystem::path& dossier) noexcept;

}  // namespace moteur::coffre::interne
