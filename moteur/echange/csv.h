#pragma once
// Delimited text as spreadsheets exchange it (RFC 4180): reading with a
// guessed separator, writing with quotes only where a field needs them.

#include <QByteArray>

#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::csv {

using Enregistrement = std::vector<std::string>;

// Bytes to UTF-8 text: a byte-order mark at the very start is dropped and
// every invalid sequence becomes U+FFFD.
std::string decoder_utf8(const QByteArray& octets);

// Bytes of a file from anywhere to UTF-8 text: UTF-8 (with or without its
// mark), UTF-16 with its mark (either order), else Windows-1252, what
// spreadsheets on Windows write. The mark is dropped.
std::string decoder_texte(const QByteArray& octets);

// The separator of a file, from its first line only (everything before the
// first line feed): the most frequent of ';', ',' and tab, ties going in
// that order (so ';' when none appears).
char deviner_separateur(std::string_view texte);

// Raised by `lire` when the text holds more fields than it may keep.
class TropDeChamps : public std::runtime_error {
public:
    TropDeChamps() : std::runtime_error("trop de champs") {}
};

// Every record of the text. A quoted field may hold separators, quotes
// (doubled) and line breaks; a quote inside an unquoted field is an ordinary
// character; records end with LF, CR LF or a lone CR. Spaces stay. More than
// `champs_max` fields kept raises TropDeChamps: each field costs memory even
// when empty, so outside text is read under a bound.
std::vector<Enregistrement> lire(std::string_view texte, char separateur,
                                 std::size_t champs_max = std::numeric_limits<std::size_t>::max());

// A text a spreadsheet would run as a formula (it starts with =, +, -, @,
// a tab or CR and is no number), or one that begins with apostrophes before
// such a text, is given a leading apostrophe; numbers and other texts stay.
bool a_proteger(std::string_view champ);
std::string proteger_formule(const std::string& champ);
// The reverse, on import: what `proteger_formule` gave comes back unchanged.
std::string retirer_protection(const std::string& champ);

// One record ending with CR LF, every field protected from being run as a
// formula; a field is quoted only when it holds the separator, a quote, CR
// or LF, and its quotes are doubled.
std::string enregistrement(const Enregistrement& champs, char separateur = ';');

}  // namespace moteur::csv
