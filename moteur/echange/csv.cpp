#include "moteur/echange/csv.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace moteur::csv {

std::string decoder_utf8(const QByteArray& octets) {
    const QByteArray bom("\xEF\xBB\xBF", 3);
    const QByteArray corps = octets.startsWith(bom) ? octets.mid(3) : octets;
    return QString::fromUtf8(corps).toStdString();
}

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves undefined keep their
// Latin-1 code point, as Windows itself does.
constexpr char16_t CP1252_80_9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString depuis_cp1252(const QByteArray& octets) {
    QString texte;
    texte.reserve(octets.size());
    for (const char c : octets) {
        const auto octet = static_cast<unsigned char>(c);
        texte.append(QChar(octet >= 0x80 && octet <= 0x9F ? CP1252_80_9F[octet - 0x80] : char16_t(octet)));
    }
    return texte;
}

std::optional<QString> depuis_utf8_strict(const QByteArray& octets) {
    QStringDecoder decodeur(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString texte = decodeur(octets);
    if (decodeur.hasError()) return std::nullopt;
    return texte;
}

}  // namespace

std::string decoder_texte(const QByteArray& octets) {
    const auto commence = [&](const char* marque, qsizetype n) { return octets.startsWith(QByteArray(marque, n)); };
    if (commence("\xEF\xBB\xBF", 3)) return decoder_utf8(octets);
    for (const auto& [marque, codage] : {std::pair{"\xFF\xFE", QStringConverter::Utf16LE},
                                         std::pair{"\xFE\xFF", QStringConverter::Utf16BE}}) {
        if (commence(marque, 2)) {
            QStringDecoder decodeur(codage, QStringConverter::Flag::Stateless);
            return QString(decodeur(octets.mid(2))).toStdString();
        }
    }
    if (const auto texte = depuis_utf8_strict(octets)) return texte->toStdString();
    return depuis_cp1252(octets).toStdString();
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
            if (champs.size() > reste_) throw TropDeChamps();
            champs.push_back(lire_champ());
            if (i_ >= texte_.size()) break;
            const char c = texte_[i_++];
            if (c == sep_) continue;
            if (c == '\r' && i_ < texte_.size() && texte_[i_] == '\n') ++i_;
            break;  // end of line
        }
        // A line with nothing at all on it is no record.
        if (champs.size() == 1 && champs[0].empty() && !dernier_champ_cite_) return;
        if (champs.size() > reste_) throw TropDeChamps();
        reste_ -= champs.size();
        enregistrements_.push_back(std::move(champs));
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

bool doit_etre_cite(std::string_view champ, char separateur) {
    return champ.find_first_of(std::string{separateur, '"', '\r', '\n'}) != std::string_view::npos;
}

}  // namespace

std::vector<Enregistrement> lire(std::string_view texte, char separateur, std::size_t champs_max) {
    return Lecteur(texte, separateur, champs_max).tout();
}

bool a_proteger(std::string_view champ) {
    if (champ.empty()) return false;
    if (champ[0] == '\'') return a_proteger(champ.substr(1));
    return debut_de_formule(champ[0]) && !est_nombre(champ);
}

std::string proteger_formule(const std::string& champ) { return a_proteger(champ) ? "'" + champ : champ; }

std::string retirer_protection(const std::string& champ) {
    if (!champ.empty() && champ[0] == '\'' && a_proteger(std::string_view(champ).substr(1))) return champ.substr(1);
    return champ;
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
        for (const char c : champ) {
            if (c == '"') ligne.push_back('"');
            ligne.push_back(c);
        }
        ligne.push_back('"');
    }
    return ligne + "\r\n";
}

}  // namespace moteur::csv
