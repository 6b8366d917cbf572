#pragma once
// Handing a message to the user's mail program. Nothing is ever sent from
// here: the mail program opens the message and the user sends it. No desktop
// mail automation exists on this system, so the first way (automation of a
// desktop mail client) reports "not available"; Thunderbird is looked up on
// the search path and started with an argument list, never through a shell;
// otherwise a mailto: link, where every field is percent-encoded.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::plateforme {

struct Message {
    std::string destinataire;  // empty when unknown
    std::string sujet;
    std::string corps;  // lines separated by a single line feed
    // The attachment, only when it was written and checked.
    std::optional<std::filesystem::path> piece_jointe;
};

// The longest mailto: link handed to the system: some mail programs and
// shells refuse longer ones, so the body is shortened to fit.
inline constexpr std::size_t LONGUEUR_MAX_MAILTO = 2000;

// The UTF-8 bytes of `texte`, each one other than an ASCII letter or digit,
// "-", ".", "_", "~", "/" or one of `garder` written as "%" and two
// upper-case hexadecimal digits.
std::string pourcent(std::string_view texte, std::string_view garder = {});

// "mailto:" recipient "?subject=" subject "&body=" body, each field encoded
// (the recipient keeps its "@"), so a "?", "&" or "#" typed in a field can
// never start another one. A body too long for LONGUEUR_MAX_MAILTO is cut on
// a character boundary and ends with "…".
std::string lien_mailto(const Message& message);
// Whether lien_mailto carries the whole body, uncut.
bool corps_entier_dans_le_lien(const Message& message);

// The file: URI of an absolute path, every byte outside the safe set encoded.
std::string uri_fichier(const std::filesystem::path& chemin);

// Desktop mail automation: not available on this system.
bool automation_courriel_disponible();

// Thunderbird's compose text: to='…',subject='…',body='…'[,attachment='…'].
// Thunderbird reads a quoted field up to an apostrophe followed by a comma,
// and takes the first of two fields of one name: each value is kept as typed
// (its straight apostrophes too) except that an apostrophe before a comma
// becomes a right single quotation mark and the control characters U+0000
// and U+0001 are dropped, so no field ends early and none can bring in
// another field. The attachment is a file: URI, where neither can appear.
std::string texte_compose(const Message& message);
// The arguments Thunderbird is started with (without the program itself):
// "-compose" and the compose text as one argument.
std::vector<std::string> arguments_thunderbird(const Message& message);

// Where Thunderbird may be, in the order to try: the executables named
// "thunderbird" on the search path. Empty when there is none.
std::vector<std::filesystem::path> candidats_thunderbird();

// Whether Thunderbird has a mail account set up: read from the profiles of
// its usual folders under `personnel` (the user's home), their prefs.js
// naming the accounts. Without an account it opens its set-up wizard, not
// the message. Empty when no profile is found: it may keep them elsewhere.
std::optional<bool> thunderbird_a_un_compte(const std::filesystem::path& personnel);

}  // namespace moteur::plateforme
