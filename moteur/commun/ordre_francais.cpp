#include "moteur/commun/ordre_francais.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace moteur::ordre_francais {

namespace {

// What one character weighs: up to two letters for the first comparison
// (none for a combining accent), its accents, its case.
struct Poids {
    std::array<char32_t, 2> lettres{};
    std::uint8_t nombre = 1;
    std::uint32_t accent = 0;
    bool majuscule = false;
};

constexpr char32_t REMPLACEMENT = 0xFFFD;
// œ, æ and ß follow the same two letters written apart.
constexpr std::uint32_t LIGATURE = 0xFE;

// The accents French words carry, in a dictionary's order; any other mark
// after them.
std::uint32_t rang_accent(char32_t marque) {
    switch (marque) {
    case 0x301: return 1;  // aigu
    case 0x300: return 2;  // grave
    case 0x302: return 3;  // circonflexe
    case 0x308: return 4;  // tréma
    case 0x327: return 5;  // cédille
    default: break;
    }
    return marque >= 0x300 && marque < 0x370 ? 16 + static_cast<std::uint32_t>(marque - 0x300) : 0xFD;
}

bool est_marque(char32_t c) {
    const QChar::Category categorie = QChar::category(c);
    return categorie == QChar::Mark_NonSpacing || categorie == QChar::Mark_SpacingCombining;
}

Poids calculer(char32_t c) {
    Poids p;
    p.majuscule = QChar::isUpper(c);
    const auto lettre = [&](char32_t base, char32_t seconde, std::uint32_t accent) {
        p.lettres = {base, seconde};
        p.nombre = seconde != 0 ? 2 : 1;
        p.accent = accent;
        return p;
    };
    switch (c) {
    case 0xA0: return lettre(U' ', 0, 0);  // a no-break space sorts as a space
    case 0xC6: case 0xE6: return lettre(U'a', U'e', LIGATURE);
    case 0x152: case 0x153: return lettre(U'o', U'e', LIGATURE);
    case 0xDF: return lettre(U's', U's', LIGATURE);
    case 0xD8: case 0xF8: return lettre(U'o', 0, rang_accent(0x338));
    case 0x110: case 0x111: return lettre(U'd', 0, rang_accent(0x335));
    case 0x141: case 0x142: return lettre(U'l', 0, rang_accent(0x337));
    default: break;
    }
    if (est_marque(c)) {
        p.nombre = 0;
        p.accent = rang_accent(c);
        return p;
    }
    const QList<uint> points = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D).toUcs4();
    char32_t base = points.isEmpty() ? c : points.front();
    std::uint32_t accent = 0;
    for (qsizetype i = 1; i < points.size() && i <= 4; ++i) accent = (accent << 8) | rang_accent(points[i]);
    return lettre(QChar::toCaseFolded(base), 0, accent);
}

// The weights of every character up to the Latin extensions, computed once.
const Poids& poids_latin(char32_t c) {
    static const std::array<Poids, 0x250> table = [] {
        std::array<Poids, 0x250> t{};
        for (char32_t i = 0; i < t.size(); ++i) t[i] = calculer(i);
        return t;
    }();
    return table[c];
}

Poids poids(char32_t c) {
    if (c < 0x80) {
        const bool majuscule = c >= U'A' && c <= U'Z';
        Poids p;
        p.lettres = {majuscule ? c + 32 : c, 0};
        p.majuscule = majuscule;
        return p;
    }
    if (c < 0x250) return poids_latin(c);
    return calculer(c);
}

// One code point of UTF-8; a byte that does not start a valid sequence
// reads as the replacement character and is passed alone.
char32_t lire(std::string_view s, std::size_t& i) {
    const unsigned char premier = static_cast<unsigned char>(s[i]);
    if (premier < 0x80) {
        ++i;
        return premier;
    }
    const std::size_t suite = premier >= 0xF8 ? 0 : premier >= 0xF0 ? 3 : premier >= 0xE0 ? 2 : premier >= 0xC2 ? 1 : 0;
    if (suite == 0 || i + suite >= s.size()) {
        ++i;
        return REMPLACEMENT;
    }
    char32_t c = premier & (0x3F >> suite);
    for (std::size_t k = 1; k <= suite; ++k) {
        const unsigned char octet = static_cast<unsigned char>(s[i + k]);
        if ((octet & 0xC0) != 0x80) {
            ++i;
            return REMPLACEMENT;
        }
        c = (c << 6) | (octet & 0x3F);
    }
    i += suite + 1;
    return c;
}

// The letters of a text one by one, accents and case set aside.
class Lettres {
public:
    Lettres(std::string_view texte, std::size_t debut) : texte_(texte), i_(debut) {}

    bool suivante(char32_t& lettre) {
        if (en_attente_ != 0) {
            lettre = std::exchange(en_attente_, 0);
            return true;
        }
        while (i_ < texte_.size()) {
            const Poids p = poids(lire(texte_, i_));
            if (p.nombre == 0) continue;
            lettre = p.lettres[0];
            if (p.nombre == 2) en_attente_ = p.lettres[1];
            return true;
        }
        return false;
    }

private:
    std::string_view texte_;
    std::size_t i_ = 0;
    char32_t en_attente_ = 0;
};

char32_t minuscule_ascii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int comparer_lettres(std::string_view a, std::string_view b) {
    // Most names are plain ASCII: compared byte by byte, case folded, up to
    // the first other character; each ASCII byte is one letter of its own,
    // so the general reading resumes there on both sides alike.
    std::size_t i = 0;
    const std::size_t n = std::min(a.size(), b.size());
    for (; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80) break;
        const char32_t la = minuscule_ascii(ca);
        const char32_t lb = minuscule_ascii(cb);
        if (la != lb) return la < lb ? -1 : 1;
    }
    Lettres la(a, i);
    Lettres lb(b, i);
    char32_t ca = 0;
    char32_t cb = 0;
    for (;;) {
        const bool reste_a = la.suivante(ca);
        const bool reste_b = lb.suivante(cb);
        if (!reste_a || !reste_b) return static_cast<int>(reste_a) - static_cast<int>(reste_b);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
}

// The accents and the case of each letter, in the order of the letters; a
// combining accent joins the letter before it.
struct Nuances {
    std::vector<std::uint32_t> accents;
    std::vector<bool> majuscules;
};

Nuances nuances(std::string_view texte) {
    Nuances n;
    for (std::size_t i = 0; i < texte.size();) {
        const Poids p = poids(lire(texte, i));
        if (p.nombre == 0) {
            if (!n.accents.empty()) n.accents.back() = (n.accents.back() << 8) | p.accent;
            continue;
        }
        for (std::uint8_t k = 0; k < p.nombre; ++k) {
            n.accents.push_back(k == 0 ? p.accent : 0);
            n.majuscules.push_back(p.majuscule);
        }
    }
    return n;
}

// Same letters: the accents decide, read from the end; then the case, lower
// case first.
int comparer_nuances(std::string_view a, std::string_view b) {
    const Nuances na = nuances(a);
    const Nuances nb = nuances(b);
    const std::size_t n = std::min(na.accents.size(), nb.accents.size());
    for (std::size_t k = n; k-- > 0;)
        if (na.accents[k] != nb.accents[k]) return na.accents[k] < nb.accents[k] ? -1 : 1;
    for (std::size_t k = 0; k < n; ++k)
        if (na.majuscules[k] != nb.majuscules[k]) return na.majuscules[k] ? 1 : -1;
    return 0;
}

}  // namespace

int comparer(std::string_view a, std::string_view b) {
    if (a == b) return 0;
    if (const int lettres = comparer_lettres(a, b); lettres != 0) return lettres;
    if (const int autres = comparer_nuances(a, b); autres != 0) return autres;
    const int octets = a.compare(b);
    return octets < 0 ? -1 : octets > 0 ? 1 : 0;
}

int comparer_q(const QString& a, const QString& b) {
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return comparer(std::string_view(ua.constData(), static_cast<std::size_t>(ua.size())),
                    std::string_view(ub.constData(), static_cast<std::size_t>(ub.size())));
}

void trier(std::vector<std::string>& textes) {
    std::sort(textes.begin(), textes.end(), [](const std::string& a, const std::string& b) { return avant(a, b); });
}

}  // namespace moteur::ordre_francais
