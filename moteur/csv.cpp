/*
 * Turns delimited text into records and records back into delimited text. Reading walks one cursor
 * through the text, field by field within record by record, under a limit on the total number of
 * fields. Writing first puts an apostrophe before a field that a spreadsheet would run as a
 * formula, then adds quotes where needed. Reading leaves that apostrophe in place;
 * `retirer_protection` takes it off.
 */
#include "csv.h"

#include <QString>

#include <algorithm>
#include <array>

namespace moteur::csv {

std::string decoder_utf8(const QByteArray& octets) {
    const QByteArray bom("\xEF\xBB\xBF", 3);
    const QByteArray corps = octets.startsWith(bom) ? octets.mid(3) : octets;
    return QString::fromUtf8(corps).toStdString();
}

char deviner_separateur(std::string_view texte) {
    // Without a line feed, find gives npos and the whole text counts as the first line. Separators
    // inside quotes are counted too.
    const std::string_view premiere = texte.substr(0, texte.find('\n'));
    const std::array<char, 3> candidats = {';', ',', '\t'};
    char choisi = candidats[0];
    long meilleur = -1;
    for (const char c : candidats) {
        const long n = std::count(premiere.begin(), premiere.end(), c);
        // The strict comparison keeps the earlier candidate on a tie, and starting from -1 lets
        // ';' win when all counts are zero.
        if (n > meilleur) {
            meilleur = n;
            choisi = c;
        }
    }
    return choisi;
}

namespace {

// A small state machine over the text; each record is handed over whole.
class Lecteur {
public:
    // Keeps a view of the text, which must outlive the reader. `champs_max` is one allowance for
    // all records together, not for each.
    Lecteur(std::string_view texte, char separateur, std::size_t champs_max)
        : texte_(texte), sep_(separateur), reste_(champs_max) {}

    std::vector<Enregistrement> tout() {
        while (i_ < texte_.size()) lire_enregistrement();
        return std::move(enregistrements_);
    }

private:
    void lire_enregistrement() {
        Enregistrement champs;
        for (;;) {
            // Stops an overlong line while it is being read. One field beyond the allowance is let
            // through, since it may prove to be a blank line, which costs nothing; the check after
            // the loop settles it.
            if (champs.size() > reste_) throw TropDeChamps();
            champs.push_back(lire_champ());
            if (i_ >= texte_.size()) break;
            const char c = texte_[i_++];
            // A separator always announces another field, so "a;" gives "a" and an empty field
            // even at the end of the text.
            if (c == sep_) continue;
            if (c == '\r' && i_ < texte_.size() && texte_[i_] == '\n') ++i_;
            break;  // end of line
        }
        // A line with nothing at all on it is no record.
        if (champs.size() == 1 && champs[0].empty() && !dernier_champ_cite_) return;
        if (champs.size() > reste_) throw TropDeChamps();
        // Cannot wrap below zero, thanks to the check just before.
        reste_ -= champs.size();
        enregistrements_.push_back(std::move(champs));
    }

    // Reads up to (not including) the next separator or line end outside quotes.
    std::string lire_champ() {
        std::string champ;
        dernier_champ_cite_ = false;
        // A quote opens a quoted field only as its very first character.
        if (i_ < texte_.size() && texte_[i_] == '"') {
            dernier_champ_cite_ = true;
            ++i_;
            for (;;) {
                if (i_ >= texte_.size()) return champ;  // unterminated: up to the end
                const char c = texte_[i_++];
                if (c != '"') {
                    champ.push_back(c);
                } else if (i_ < texte_.size() && texte_[i_] == '"') {
                    champ.push_back('"');
                    ++i_;
                } else {
                    break;
                }
            }
        }
        // Unquoted text, or what follows a closing quote, is taken as it stands.
        while (i_ < texte_.size()) {
            const char c = texte_[i_];
            if (c == sep_ || c == '\n' || c == '\r') break;
            champ.push_back(c);
            ++i_;
        }
        return champ;
    }

    std::string_view texte_;
    char sep_;
    std::size_t reste_;
    std::size_t i_ = 0;
    bool dernier_champ_cite_ = false;
    std::vector<Enregistrement> enregistrements_;
};

// A number as the program writes one ("-12,50", "3.5", "1e-05"): a
// spreadsheet reads it as a number, never as a formula.
bool est_nombre(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t chiffres = 0;
    const auto lire_chiffres = [&] {
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
            ++chiffres;
        }
    };
    lire_chiffres();
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        lire_chiffres();
    }
    // Digits on either side of the decimal mark will do: ".5" and "5." pass, a lone "-" does not.
    if (chiffres == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t avant = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == avant) return false;
    }
    // Anything left over refuses the number: "-12,50" is read to its end, "-1+2" stops at the
    // second sign.
    return i == t.size();
}

bool debut_de_formule(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

bool doit_etre_cite(std::string_view champ, char separateur) {
    return champ.find_first_of(std::string{separateur, '"', '\r', '\n'}) != std::string_view::npos;
}

}  // namespace

std::vector<Enregistrement> lire(std::string_view texte, char separateur, std::size_t champs_max) {
    return Lecteur(texte, separateur, champs_max).tout();
}

bool a_proteger(std::string_view champ) {
    if (champ.empty()) return false;
    // Leading apostrophes are looked through, so that "'=A1" is itself protected as "''=A1".
    // Otherwise removal could not tell an apostrophe that belonged to the field from an added one.
    if (champ[0] == '\'') return a_proteger(champ.substr(1));
    return debut_de_formule(champ[0]) && !est_nombre(champ);
}

std::string proteger_formule(const std::string& champ) { return a_proteger(champ) ? "'" + champ : champ; }

std::string retirer_protection(const std::string& champ) {
    // Exact inverse of `proteger_formule`: one apostrophe goes, and only where it would have been
    // added. "'=A1" becomes "=A1", while "'abc" stays.
    if (!champ.empty() && champ[0] == '\'' && a_proteger(std::string_view(champ).substr(1))) return champ.substr(1);
    return champ;
}

std::string enregistrement(const Enregistrement& champs, char separateur) {
    std::string ligne;
    for (std::size_t i = 0; i < champs.size(); ++i) {
        if (i > 0) ligne.push_back(separateur);
        // Protected before the quoting test, so that the apostrophe falls inside the quotes:
        // `=A;B` is written as `"'=A;B"`.
        const std::string champ = proteger_formule(champs[i]);
        if (!doit_etre_cite(champ, separateur)) {
            ligne += champ;
            continue;
        }
        ligne.push_back('"');
        for (const char c : champ) {
            if (c == '"') ligne.push_back('"');
            ligne.push_back(c);
        }
        ligne.push_back('"');
    }
    return ligne + "\r\n";
}

}  // namespace moteur::csv
