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
// "2026-05-10T17:40:03" as "2026-05-10 à 17 h 40".
std::string date_lisible(const std::string& iso);

Json lire_coffre(const std::filesystem::path& chemin);

// Members the vault file may hold beside its envelopes. A new recovery key
// waits under this one until the user confirms its sheet; both keys open
// the vault meanwhile.
inline constexpr char MEMBRE_SECOURS_EN_ATTENTE[] = "env_secours_en_attente";
// The recovery key in place was never confirmed by the user (the first
// sheet of a new vault was not closed with "Terminé").
inline constexpr char MEMBRE_FEUILLE_A_CONFIRMER[] = "feuille_a_confirmer";
// That first sheet was closed by the user without confirming it, not lost
// in a stop while it was open.
inline constexpr char MEMBRE_FEUILLE_FERMEE[] = "feuille_fermee";
// A deactivation was under way: the base may already be plain while the
// vault file is still there.
inline constexpr char MEMBRE_DESACTIVATION[] = "desactivation_en_cours";
// The name the company goes by, for the unlock box.
inline constexpr char MEMBRE_ENTREPRISE[] = "entreprise";

// The flag `membre` is set in the vault file.
bool porte(const Json& coffre, const char* membre);

inline constexpr char MESSAGE_COFFRE_ENDOMMAGE[] =
    "Le fichier du coffre (coffre.json) est endommagé et ne peut pas être lu. Remettez-le en place depuis une "
    "sauvegarde.";
// The vault file as the unlock reads it: nothing when there is none; a file
// that is empty, cut short, not a JSON object, nested past what we write,
// without any envelope or with a flag that is no boolean is damaged, which
// raises ErreurValidation saying so and is never taken for a refused secret.
std::optional<Json> coffre_a_ouvrir(const std::filesystem::path& chemin);
// The vault file's bytes, bounded like every read of it.
std::string lire_texte_coffre(const std::filesystem::path& chemin);
// The vault file's text: one-space indent, no final newline. A text past
// what the unlock reads raises ErreurValidation saying the file is damaged.
std::string texte_coffre(const Json& contenu);
void reecrire_coffre(const std::filesystem::path& chemin, const Json& contenu);

}  // namespace moteur::coffre::interne
