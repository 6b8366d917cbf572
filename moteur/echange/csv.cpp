#include "moteur/echange/csv.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace moteur::csv {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves undefined are marked 0.
constexpr char16_t CP1252_80_9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The character of one Windows-1252 byte; none for the undefined ones and
// for NUL, which no text holds.
std::optional<char32_t> depuis_cp1252(unsigned char octet) {
    if (octet == 0) return std::nullopt;
    if (octet < 0x80 || octet > 0x9F) return octet;
    const char16_t c = CP1252_80_9F[octet - 0x80];
    if (c == 0) return std::nullopt;
    return c;
}

void ajouter_utf8(std::string& texte, char32_t c) {
    if (c < 0x80) {
        texte.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        texte.push_back(static_cast<char>(0xC0 | (c >> 6)));
        texte.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        texte.push_back(static_cast<char>(0xE0 | (c >> 12)));
        texte.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        texte.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The length of the well-formed UTF-8 sequence at `i` (no overlong form, no
// surrogate, nothing past U+10FFFF), or 0 when there is none.
std::size_t sequence_utf8(std::string_view t, std::size_t i) {
    const auto premier = static_cast<unsigned char>(t[i]);
    if (premier < 0x80) return 1;
    std::size_t n = 0;
    char32_t c = 0, minimum = 0;
    if ((premier & 0xE0) == 0xC0) {
        n = 2, c = premier & 0x1F, minimum = 0x80;
    } else if ((premier & 0xF0) == 0xE0) {
        n = 3, c = premier & 0x0F, minimum = 0x800;
    } else if ((premier & 0xF8) == 0xF0) {
        n = 4, c = premier & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + n > t.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto suite = static_cast<unsigned char>(t[i + k]);
        if ((suite & 0xC0) != 0x80) return 0;
        c = (c << 6) | (suite & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

// Where the text stops being UTF-8, and whether it holds UTF-8 beyond ASCII
// before or after that place.
struct LectureUtf8 {
    std::optional<std::size_t> premier_invalide;
    bool au_dela_de_l_ascii = false;
};

LectureUtf8 lire_utf8(std::string_view t) {
    LectureUtf8 l;
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t n = sequence_utf8(t, i);
        if (n == 0 && !l.premier_invalide) l.premier_invalide = i;
        if (n > 1) l.au_dela_de_l_ascii = true;
        if (l.premier_invalide && l.au_dela_de_l_ascii) break;
        i += std::max<std::size_t>(n, 1);
    }
    return l;
}

// The number of the line that holds byte `position`, as a text editor counts
// them (LF, CR LF or a lone CR end a line).
std::size_t ligne_de(std::string_view t, std::size_t position) {
    std::size_t ligne = 1;
    for (std::size_t i = 0; i < position && i < t.size(); ++i) {
        if (t[i] == '\n' || (t[i] == '\r' && (i + 1 >= t.size() || t[i + 1] != '\n'))) ++ligne;
    }
    return ligne;
}

std::string utf16_en_utf8(std::string_view octets, QStringConverter::Encoding codage) {
    QStringDecoder decodeur(codage, QStringConverter::Flag::Stateless);
    return QString(decodeur(QByteArrayView(octets.data(), static_cast<qsizetype>(octets.size())))).toStdString();
}

std::string cp1252_en_utf8(std::string_view octets) {
    std::string texte;
    texte.reserve(octets.size() + octets.size() / 8);
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const auto c = depuis_cp1252(static_cast<unsigned char>(octets[i]));
        if (!c) throw EncodageIllisible(ligne_de(octets, i), false);
        ajouter_utf8(texte, *c);
    }
    return texte;
}

}  // namespace

std::string decoder_texte(std::string octets) {
    const std::string_view v(octets);
    if (v.substr(0, 3) == "\xEF\xBB\xBF") {
        // The mark says UTF-8: a line that is not is another encoding mixed in.
        if (const auto invalide = lire_utf8(v.substr(3)).premier_invalide) {
            throw EncodageIllisible(ligne_de(v, *invalide + 3), true);
        }
        octets.erase(0, 3);
        return octets;
    }
    if (v.substr(0, 2) == "\xFF\xFE") return utf16_en_utf8(v.substr(2), QStringConverter::Utf16LE);
    if (v.substr(0, 2) == "\xFE\xFF") return utf16_en_utf8(v.substr(2), QStringConverter::Utf16BE);
    const LectureUtf8 lecture = lire_utf8(v);
    if (!lecture.premier_invalide) return octets;
    // A NUL byte is binary data (an older workbook, say), whatever else is there.
    if (const auto nul = v.find('\0'); nul != std::string_view::npos) throw EncodageIllisible(ligne_de(v, nul), false);
    if (lecture.au_dela_de_l_ascii) throw EncodageIllisible(ligne_de(v, *lecture.premier_invalide), true);
    return cp1252_en_utf8(v);
}

char deviner_separateur(std::string_view texte) {
    const std::string_view premiere = texte.substr(0, texte.find('\n'));
    const std::array<char, 3> candidats = {';', ',', '\t'};
    char choisi = candidats[0];
    long meilleur = -1;
    for (const char c : candidats) {
        const long n = std::count(premiere.begin(), premiere.end(), c);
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
    Lecteur(std::string_view texte, char separateur, std::size_t champs_max, const Suivi& suivi)
        : texte_(texte), sep_(separateur), reste_(champs_max), suivi_(suivi) {}

    Numerotes tout() {
        while (i_ < texte_.size()) {
            avancer(suivi_, i_, texte_.size());
            lire_enregistrement();
        }
        avancer(suivi_, texte_.size(), texte_.size());
        return std::move(lus_);
    }

private:
    void lire_enregistrement() {
        Enregistrement champs;
        // Records are mostly of one width: room for it at once (within
        // reason: one wide record must not make every later one wide).
        champs.reserve(std::min<std::size_t>(largeur_, 256));
        for (;;) {
            if (champs.size() > reste_) throw TropDeChamps();
            champs.push_back(lire_champ());
            if (i_ >= texte_.size()) break;
            const char c = texte_[i_++];
            if (c == sep_) continue;
            if (c == '\r' && i_ < texte_.size() && texte_[i_] == '\n') ++i_;
            break;  // end of line
        }
        ++rang_;
        // A line with nothing at all on it is no record.
        if (champs.size() == 1 && champs[0].empty() && !dernier_champ_cite_) return;
        if (champs.size() > reste_) throw TropDeChamps();
        reste_ -= champs.size();
        largeur_ = champs.size();
        lus_.enregistrements.push_back(std::move(champs));
        lus_.rangs.push_back(rang_);
    }

    // Reads up to (not including) the next separator or line end outside quotes.
    std::string lire_champ() {
        std::string champ;
        dernier_champ_cite_ = false;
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
    std::size_t largeur_ = 0;
    const Suivi& suivi_;
    std::size_t i_ = 0;
    std::size_t rang_ = 0;
    bool dernier_champ_cite_ = false;
    Numerotes lus_;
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
    if (chiffres == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t avant = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == avant) return false;
    }
    return i == t.size();
}

bool debut_de_formule(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// The separators a spreadsheet may read instead of ours: a field holding one
// is quoted, and each text that follows one is guarded like a field's start,
// since a reader that splits there only sees the quotes of the first field.
bool autre_separateur(char c) { return c == ',' || c == '\t'; }

bool doit_etre_cite(std::string_view champ, char separateur) {
    const char a_citer[] = {separateur, '"', '\r', '\n', ',', '\t'};
    return champ.find_first_of(std::string_view(a_citer, sizeof a_citer)) != std::string_view::npos;
}

bool coupe_ailleurs(std::string_view champ) { return std::any_of(champ.begin(), champ.end(), autre_separateur); }

// The field with `suite` applied to every text after another reader's
// separator, the separators kept between them.
template <class F>
std::string par_segments(std::string_view champ, F suite) {
    if (!coupe_ailleurs(champ)) return std::string(champ);
    std::string resultat;
    std::size_t debut_segment = 0;
    bool premier = true;
    for (std::size_t i = 0; i <= champ.size(); ++i) {
        if (i < champ.size() && !autre_separateur(champ[i])) continue;
        const std::string_view segment = champ.substr(debut_segment, i - debut_segment);
        resultat += premier ? std::string(segment) : suite(segment);
        if (i < champ.size()) resultat.push_back(champ[i]);
        premier = false;
        debut_segment = i + 1;
    }
    return resultat;
}

// A text after another reader's separator is a cell's start for that reader:
// guarded like a field's start, and also when it opens with a quote, which
// such a reader takes as the start of a quoted cell whose end it would place
// elsewhere.
bool segment_a_proteger(std::string_view segment) {
    if (segment.empty()) return false;
    if (segment[0] == '\'') return segment_a_proteger(segment.substr(1));
    return segment[0] == '"' || a_proteger(segment);
}
std::string proteger_segment(std::string_view segment) {
    return segment_a_proteger(segment) ? "'" + std::string(segment) : std::string(segment);
}
std::string retirer_segment(std::string_view segment) {
    if (!segment.empty() && segment[0] == '\'' && segment_a_proteger(segment.substr(1)))
        return std::string(segment.substr(1));
    return std::string(segment);
}

}  // namespace

std::vector<Enregistrement> lire(std::string_view texte, char separateur, std::size_t champs_max,
                                 const Suivi& suivi) {
    return Lecteur(texte, separateur, champs_max, suivi).tout().enregistrements;
}

Numerotes lire_numerotes(std::string_view texte, char separateur, std::size_t champs_max, const Suivi& suivi) {
    return Lecteur(texte, separateur, champs_max, suivi).tout();
}

bool a_proteger(std::string_view champ) {
    if (champ.empty()) return false;
    if (champ[0] == '\'') return a_proteger(champ.substr(1));
    return debut_de_formule(champ[0]) && !est_nombre(champ);
}

std::string proteger_formule(const std::string& champ) {
    // What a comma-reading spreadsheet would take as cells of their own, then
    // the whole field, as a reader of our separator sees it.
    const std::string suites = par_segments(champ, proteger_segment);
    return a_proteger(suites) ? "'" + suites : suites;
}

std::string retirer_protection(const std::string& champ) {
    const std::string_view v(champ);
    const std::string sans_debut =
        !v.empty() && v[0] == '\'' && a_proteger(v.substr(1)) ? std::string(v.substr(1)) : champ;
    return par_segments(sans_debut, retirer_segment);
}

std::string enregistrement(const Enregistrement& champs, char separateur) {
    std::string ligne;
    for (std::size_t i = 0; i < champs.size(); ++i) {
        if (i > 0) ligne.push_back(separateur);
        const std::string champ = proteger_formule(champs[i]);
        if (!doit_etre_cite(champ, separateur)) {
            ligne += champ;
            continue;
        }
        ligne.push_back('"');
        for (std::size_t debut = 0;;) {
            const std::size_t guillemet = champ.find('"', debut);
            if (guillemet == std::string::npos) {
                ligne.append(champ, debut);
                break;
            }
            ligne.append(champ, debut, guillemet - debut + 1).push_back('"');
            debut = guillemet + 1;
        }
        ligne.push_back('"');
    }
    return ligne + "\r\n";
}

}  // namespace moteur::csv
