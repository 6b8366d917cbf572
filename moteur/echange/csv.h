#pragma once
// Delimited text as spreadsheets exchange it (RFC 4180): reading with a
// guessed separator, writing with quotes only where a field needs them.

#include "moteur/commun/avancement.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::csv {

using Enregistrement = std::vector<std::string>;

// A file whose bytes are no text this program reads: `ligne` is the first
// line at fault; `melange` tells a file that mixes UTF-8 with another
// encoding from one that neither UTF-8 nor Windows-1252 reads.
class EncodageIllisible : public std::runtime_error {
public:
    EncodageIllisible(std::size_t ligne, bool melange)
        : std::runtime_error("encodage illisible"), ligne_(ligne), melange_(melange) {}
    std::size_t ligne() const { return ligne_; }
    bool melange() const { return melange_; }

private:
    std::size_t ligne_;
    bool melange_;
};

// Bytes of a file from anywhere to UTF-8 text, the byte-order mark dropped:
// UTF-8 (with or without its mark), UTF-16 with its mark (either order), else
// Windows-1252, what spreadsheets on Windows write, when every byte is one of
// its characters. A file that is UTF-8 in part only, that is a mark or a
// character beyond ASCII in UTF-8 with a line that is not, or one with bytes
// Windows-1252 leaves undefined (or NUL), raises EncodageIllisible: guessing
// would import mangled names.
std::string decoder_texte(std::string octets);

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
// when empty, so outside text is read under a bound. `suivi` hears of the
// bytes read at each record.
std::vector<Enregistrement> lire(std::string_view texte, char separateur,
                                 std::size_t champs_max = std::numeric_limits<std::size_t>::max(),
                                 const Suivi& suivi = {});

// The same records, each with the row a spreadsheet opening the text shows
// it on, from 1: a line with nothing on it is a row of its own there though
// no record here, and a quoted field's line breaks stay within its row.
struct Numerotes {
    std::vector<Enregistrement> enregistrements;
    std::vector<std::size_t> rangs;
};
Numerotes lire_numerotes(std::string_view texte, char separateur,
                         std::size_t champs_max = std::numeric_limits<std::size_t>::max(), const Suivi& suivi = {});

// A text a spreadsheet would run as a formula (it starts with =, +, -, @,
// a tab or CR and is no number), or one that begins with apostrophes before
// such a text, is given a leading apostrophe; numbers and other texts stay.
bool a_proteger(std::string_view champ);
// The field with that apostrophe, and one before each such text, or text
// opening with a quote, that follows a comma or a tab inside it ("x,=1+1"
// gives "x,'=1+1"): a spreadsheet that splits there would see it as a cell of
// its own.
std::string proteger_formule(const std::string& champ);
// The reverse, on import: what `proteger_formule` gave comes back unchanged.
std::string retirer_protection(const std::string& champ);

// One record ending with CR LF, every field protected from being run as a
// formula; a field is quoted only when it holds a separator a spreadsheet may
// read (ours, a comma or a tab), a quote, CR or LF, and its quotes are
// doubled.
std::string enregistrement(const Enregistrement& champs, char separateur = ';');

}  // namespace moteur::csv
