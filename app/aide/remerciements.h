#pragma once
// The page that thanks the first testers. Nobody is named without having
// asked to be; the others are thanked by their number.

#include <string>
#include <vector>

namespace app::remerciements {

// Name, business, town; the last two may be empty.
struct Testeur {
    std::string nom;
    std::string entreprise;
    std::string ville;
};

// Adding a tester means adding one record here, nothing else.
inline const std::vector<Testeur> TESTEURS{};
// Testers thanked without their names.
inline constexpr int TESTEURS_DISCRETS = 0;

// The page as simple HTML, from the two values above.
std::string texte_html();
// The same page for a given list and count.
std::string texte_html(const std::vector<Testeur>& testeurs, int discrets);

}  // namespace app::remerciements
