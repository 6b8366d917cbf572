#include "moteur/stockage/reel_stocke.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace moteur::reel_stocke {

namespace {

// SQLite's text of a REAL holds this many significant digits.
constexpr int CHIFFRES_SQLITE = 15;

// Between these SQLite writes no exponent.
constexpr double PLUS_PETIT_SANS_EXPOSANT = 1e-4;
constexpr double PLUS_GRAND_SANS_EXPOSANT = 1e15;  // excluded

int chiffres_significatifs(std::string_view texte) {
    const auto premier = texte.find_first_of("123456789");
    if (premier == std::string_view::npos) return 0;
    int n = 0;
    for (const char c : texte.substr(premier)) n += c >= '0' && c <= '9' ? 1 : 0;
    return n;
}

}  // namespace

std::optional<Decimal> decimal_de(double reel) {
    const double grandeur = std::fabs(reel);
    if (!(grandeur >= PLUS_PETIT_SANS_EXPOSANT && grandeur < PLUS_GRAND_SANS_EXPOSANT)) return std::nullopt;
    // The shortest text that reads back as `reel`, without exponent; room
    // for 15 integral digits, the sign, the point and 20 decimals.
    char texte[48];
    const auto [fin, erreur] = std::to_chars(texte, texte + sizeof texte - 2, reel, std::chars_format::fixed);
    if (erreur != std::errc()) return std::nullopt;
    std::string_view lu(texte, static_cast<std::size_t>(fin - texte));
    if (chiffres_significatifs(lu) > CHIFFRES_SQLITE) return std::nullopt;
    // SQLite writes a whole number with one decimal: "25.0".
    if (lu.find('.') == std::string_view::npos) {
        fin[0] = '.';
        fin[1] = '0';
        lu = std::string_view(texte, lu.size() + 2);
    }
    return Decimal::lire_stocke(lu);
}

}  // namespace moteur::reel_stocke
