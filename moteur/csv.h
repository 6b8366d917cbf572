#pragma once
// Delimited text as spreadsheets exchange it (RFC 4180): reading with a
// guessed separator, writing with quotes only where a field needs them.

#include <QByteArray>

#include <string>
#include <string_view>
#include <vector>

namespace moteur::csv {

using Enregistrement = std::vector<std::string>;

// Bytes to UTF-8 text: a byte-order mark at the very start is dropped and
// every invalid sequence becomes U+FFFD.
std::string decoder_utf8(const QByteArray& octets);

// The separator of a file, from its first line only (everything before the
// first line feed): the most frequent of ';', ',' and tab, ties going in
// that order (so ';' when none appears).
char deviner_separateur(std::string_view texte);

// Every record of the text. A quoted field may hold separators, quotes
// (doubled) and line breaks; a quote inside an unquoted field is an ordinary
// character; records end with LF, CR LF or a lone CR. Spaces stay.
std::vector<Enregistrement> lire(std::string_view texte, char separateur);

// One record ending with CR LF; a field is quoted only when it holds the
// separator, a quote, CR or LF, and its quotes are doubled.
std::string enregistrement(const Enregistrement& champs, char separateur = ';');

}  // namespace moteur::csv
