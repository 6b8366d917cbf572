/*
 * Each call to suivante() draws one address as text together with the answer a reader of addresses
 * is expected to give for it. The draw picks a country's maker, which glues number, street, town
 * and code with random separators, passes the whole through casse() and returns it with its
 * answer. The answer comes from the choices made while building, not from parsing the finished
 * text. The makers all draw from one generator, so a seed fixes the whole sequence of addresses,
 * and one more draw anywhere shifts those that follow.
 */
#pragma once
// Addresses made at random whose place the maker knows, for the tests of
// what reads where a client is.

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test {

// Addresses put together from parts whose place is known: Canadian ones,
// with or without what tells their province, and foreign ones as each
// country writes them, with or without the country.
class AdressesAuHasard {
public:
    explicit AdressesAuHasard(unsigned graine) : hasard_(graine) {}

    // The province is a two-letter code for a Canadian address, "HC" for a foreign one, and empty
    // when the text holds neither a province after the town nor a postal code.
    struct Adresse {
        std::string texte;
        std::optional<std::string> province;
    };

    Adresse suivante() {
        // Draws 5 and 6 both fall to the default, so Canadian addresses come up about twice as
        // often as those of any other maker.
        switch (entier(7)) {
            case 0:
                return francaise();
            case 1:
                return belge_ou_suisse();
            case 2:
                return allemande();
            case 3:
                return britannique();
            case 4:
                return americaine();
            default:
                return canadienne();
        }
    }

private:
    // Gives 0 to n - 1; n must not be zero, so the lists handed to parmi() must not be empty.
    unsigned entier(unsigned n) { return static_cast<unsigned>(hasard_() % n); }
    // The pointer stays good after a braced list is gone, because it points to a string literal
    // and not into the vector.
    const char* parmi(const std::vector<const char*>& choix) {
        return choix[entier(static_cast<unsigned>(choix.size()))];
    }
    // The first digit is 1 to 9, so a number or a foreign postal code made here has no leading
    // zero. Even n = 0 gives one digit.
    std::string chiffres(unsigned n) {
        std::string s(1, static_cast<char>('1' + entier(9)));
        while (s.size() < n) s += static_cast<char>('0' + entier(10));
        return s;
    }
    std::string numero() { return chiffres(1 + entier(5)); }
    bool pile() { return entier(2) == 0; }
    // Street names that are also places, as streets everywhere are named.
    const char* nom_de_rue() {
        return parmi({"Principale", "Ontario", "de Québec", "Saint-Jean", "du Parc", "de France", "Victoria",
                      "Notre-Dame", "des Érables", "de l'Ontario", "du Nouveau-Brunswick", "Alberta"});
    }
    // Between parts: a comma, a line, a comma without a space.
    std::string coupure() { return parmi({", ", "\n", ",", " , "}); }
    // One address in eight is put in capitals, a to z only. The UTF-8 bytes of accented letters
    // fall outside that range and stay as they are: "Québec" becomes "QUéBEC".
    std::string casse(std::string s) {
        if (entier(8) == 0) {
            for (char& c : s)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return s;
    }

    // Builds letter, digit, letter, an optional space, then digit, letter, digit. For "ON" the
    // first letter is one of K, L, M, N, P, as in "M4B 1C2".
    std::string code_postal(const std::string& province) {
        static const std::vector<std::pair<std::string, std::string>> LETTRES{
            {"NL", "A"}, {"NS", "B"}, {"PE", "C"}, {"NB", "E"}, {"QC", "GHJ"}, {"ON", "KLMNP"},
            {"MB", "R"}, {"SK", "S"}, {"AB", "T"}, {"BC", "V"}, {"YT", "Y"}};
        static const std::string LIBRES = "ABCEGHJKLMNPRSTVWXYZ";
        std::string premiere = "X";
        // NT and NU have no entry and keep the X set above. The digit and letter after it tell
        // them apart: NU gets X0A, X0B or X0C, while NT gets a digit from 1 to 9.
        for (const auto& [p, l] : LETTRES)
            if (p == province) premiere = l;
        std::string code(1, premiere[entier(static_cast<unsigned>(premiere.size()))]);
        code += province == "NU" ? '0' : static_cast<char>('1' + entier(9));
        code += province == "NU" ? static_cast<char>("ABC"[entier(3)])
                                 : LIBRES[entier(static_cast<unsigned>(LIBRES.size()))];
        code += parmi({" ", "", " "});
        code += static_cast<char>('0' + entier(10));
        code += LIBRES[entier(static_cast<unsigned>(LIBRES.size()))];
        code += static_cast<char>('0' + entier(10));
        return code;
    }

    Adresse canadienne() {
        // The first name of each entry must stay the two-letter code, since one of the forms below
        // writes noms[0]. The keys must match those in code_postal(), or the code would start with
        // X.
        static const std::vector<std::pair<std::string, std::vector<const char*>>> PROVINCES{
            {"QC", {"QC", "Qc", "Québec", "Quebec"}},
            {"ON", {"ON", "Ont.", "Ontario"}},
            {"NB", {"NB", "N.-B.", "Nouveau-Brunswick"}},
            {"NS", {"NS", "N.-É.", "Nouvelle-Écosse", "Nova Scotia"}},
            {"PE", {"PE", "Île-du-Prince-Édouard"}},
            {"NL", {"NL", "Terre-Neuve-et-Labrador"}},
            {"MB", {"MB", "Manitoba"}},
            {"SK", {"SK", "Saskatchewan"}},
            {"AB", {"AB", "Alberta"}},
            {"BC", {"BC", "C.-B.", "Colombie-Britannique"}},
            {"YT", {"YT", "Yukon"}},
            {"NT", {"NT"}},
            {"NU", {"NU", "Nunavut"}}};
        const auto& [province, noms] = PROVINCES[entier(static_cast<unsigned>(PROVINCES.size()))];
        std::string a;
        if (entier(4) == 0)
            a += std::string(parmi({"App. ", "Bureau ", "Suite ", "Local "})) + chiffres(1 + entier(3)) + coupure();
        a += numero() + (entier(4) == 0 ? ", " : " ");
        a += std::string(parmi({"rue ", "boul. ", "avenue ", "chemin ", "rang "})) + nom_de_rue();
        if (pile()) a += parmi({" Est", " Ouest", ""});
        // The town is drawn apart from the province, so "Moncton" may stand before "QC"; the
        // expected answer follows the province or the postal code, not the town.
        a += coupure() + parmi({"Laval", "Paris", "London", "Saint-Georges", "Moncton", "Sherbrooke", "Gatineau"});
        std::optional<std::string> attendue = province;
        // Four forms in five tell the province: by a name alone, by code and postal code two
        // spaces apart, by postal code alone, or by a name in parentheses and a postal code.
        switch (entier(5)) {
            case 0:
                a += coupure() + noms[entier(static_cast<unsigned>(noms.size()))];
                break;
            case 1:
                a += " " + std::string(noms[0]) + "  " + code_postal(province);
                break;
            case 2:
                a += coupure() + code_postal(province);
                break;
            case 3:
                a +=
                    " (" + std::string(noms[entier(static_cast<unsigned>(noms.size()))]) + ") " + code_postal(province);
                break;
            default:
                // Nothing after the town tells the province here, so none is expected, even if the
                // street is "rue Ontario" or "Canada" follows.
                attendue = std::nullopt;
                break;
        }
        if (entier(3) == 0) a += coupure() + parmi({"Canada", "CANADA"});
        return {casse(a), attendue};
    }

    Adresse francaise() {
        std::string a = numero() + " " + parmi({"rue ", "avenue ", "boulevard ", "place ", "impasse "}) + nom_de_rue();
        // Without "F-" and without the country added below, only the five digits and the town are
        // left to show that "Ontario" is not the province.
        a +=
            coupure() + parmi({"", "F-"}) + chiffres(5) + " " + parmi({"Paris", "Lyon", "Québec-sur-Loire", "Ontario"});
        if (pile()) a += coupure() + parmi({"France", "FRANCE", "FR"});
        return {casse(a), "HC"};
    }

    Adresse belge_ou_suisse() {
        // Drawn once and kept, so that prefix, town and country agree on the same country.
        const bool belge = pile();
        std::string a =
            std::string(parmi({"Rue ", "Avenue ", "Chemin "})) + nom_de_rue() + " " + chiffres(1 + entier(3));
        a += coupure() + (entier(3) == 0 ? (belge ? "B-" : "CH-") : "") + chiffres(4) + " " +
             (belge ? parmi({"Bruxelles", "Liège", "Namur"}) : parmi({"Genève", "Lausanne", "Zürich"}));
        if (pile())
            a += coupure() + (belge ? parmi({"Belgique", "Belgium", "BE"}) : parmi({"Suisse", "Schweiz", "CH"}));
        return {casse(a), "HC"};
    }

    Adresse allemande() {
        std::string a = std::string(parmi({"Friedrichstraße ", "Hauptstrasse ", "Kantstr. ", "Unter den Linden "})) +
                        chiffres(1 + entier(3));
        a += coupure() + parmi({"", "D-"}) + chiffres(5) + " " + parmi({"Berlin", "München", "Köln"});
        if (pile()) a += coupure() + parmi({"Allemagne", "Deutschland", "Germany", "DE"});
        return {casse(a), "HC"};
    }

    Adresse britannique() {
        static const std::vector<const char*> CODES{"SW1A 2AA", "NW1 6XE",  "EC1A 1BB", "M1 1AE", "B33 8TH",
                                                    "CR2 6XH",  "DN55 1PT", "W1A 0AX",  "EH1 1YZ"};
        std::string a = numero() + " " + parmi({"Baker", "Victoria", "Quebec", "Ontario", "High"}) + " " +
                        parmi({"Street", "Road", "Lane"});
        const bool code = entier(3) != 0;
        a += coupure() + parmi({"London", "Manchester", "Edinburgh"});
        if (code) a += " " + std::string(parmi(CODES));
        // An address without a postcode must name the country, so at least one of the two is
        // there; with a postcode, the country follows half the time.
        if (!code || pile()) a += coupure() + parmi({"United Kingdom", "UK", "Royaume-Uni", "England", "Scotland"});
        return {casse(a), "HC"};
    }

    Adresse americaine() {
        static const std::vector<std::pair<const char*, const char*>> ETATS{
            {"MA", "Massachusetts"}, {"NY", "New York"}, {"VT", "Vermont"}, {"TX", "Texas"},
            {"CA", "California"},    {"ME", "Maine"},    {"FL", "Florida"}, {"NH", "New Hampshire"}};
        const auto& [abreviation, etat] = ETATS[entier(static_cast<unsigned>(ETATS.size()))];
        std::string a = numero() + " " + parmi({"Ontario", "Quebec", "Main", "Fifth", "Paris"}) + " " +
                        parmi({"St", "Street", "Ave", "Avenue", "Rd"});
        // Town and state are drawn apart, so "Ontario, CA" followed by a ZIP code can come out and
        // is still expected to be foreign.
        a += coupure() + parmi({"Boston", "Paris", "Ontario", "Burlington", "London"});
        std::string zip = chiffres(5);
        if (pile()) zip += "-" + chiffres(4);
        switch (entier(3)) {
            case 0:
                a += coupure() + abreviation + " " + zip;
                break;
            case 1:
                a += " " + std::string(abreviation) + " " + zip + coupure() +
                     parmi({"USA", "U.S.A.", "États-Unis", "United States"});
                break;
            default:
                // This form ends with the state's full name, with no ZIP code and no country.
                a += coupure() + etat;
                break;
        }
        return {casse(a), "HC"};
    }

    // The only state that changes between calls; a copy of the object would repeat the same
    // addresses from that point on.
    std::mt19937 hasard_;
};


}  // namespace test
