// Where an address is, as the client card, the import and the upgrade read
// it: real addresses of Canada and elsewhere, then addresses made at random
// whose place the maker knows.

#include "support/graines.h"

#include "moteur/commun/lieux.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using moteur::lieux::de_adresse;

namespace {

const std::optional<std::string> AUCUNE = std::nullopt;

struct Cas {
    const char* adresse;
    std::optional<std::string> province;
};

}  // namespace

// A country or American state ending the address, a postal code that cannot
// be Canadian, else what Canada's postal codes, abbreviations and names say;
// where nothing tells, none: the card asks.
TEST(Adresses, DesAdressesReelles) {
    const Cas cas[] = {
        // Canada
        {"1234 boul. Guillaume-Couture, Lévis, QC G6V 4Z3", "QC"},
        {"Lévis (Qc)", "QC"},
        {"88 King Street, Cornwall ON K6H 1A1", "ON"},
        {"1200 rue Ontario Est, Montréal H2L 1R5", "QC"},
        {"1200 rue Ontario Est, Montréal QC", "QC"},
        {"1200 rue Ontario Est, Montréal", AUCUNE},
        {"1200, rue Ontario Est\nMontréal (Québec)", "QC"},
        {"55 Ontario Street, Kingston", AUCUNE},
        {"55 Quebec Street, Guelph, Ontario", "ON"},
        {"Cornwall (Ont.)", "ON"},
        {"Moncton, Nouveau-Brunswick", "NB"},
        {"Moncton (N.-B.)", "NB"},
        {"Halifax (N.-É.)", "NS"},
        {"Charlottetown (Î.-P.-É.)", "PE"},
        {"Corner Brook, Terre-Neuve-et-Labrador", "NL"},
        {"Vancouver, British Columbia", "BC"},
        {"Vancouver (C.-B.) V6B 1A1", "BC"},
        {"Halifax NS B3H 1A1", "NS"},
        {"Halifax, Nouvelle-Écosse, Canada", "NS"},
        {"Iqaluit X0A 0H0", "NU"},
        {"Yellowknife X1A 2L9", "NT"},
        {"Paris, Ontario", "ON"},
        {"Paris, Ontario N3L 2M3, Canada", "ON"},
        {"London, Ontario, Canada", "ON"},
        {"Bureau 200, 1500 Trans-Canada Hwy, Pointe-Claire", AUCUNE},
        {"Bureau 200, 1500 Trans-Canada Hwy, Pointe-Claire QC H9R 1B7", "QC"},
        {"App. 3, 12345 rue Notre-Dame Est, Montréal", AUCUNE},
        {"10500 Côte-de-Liesse, Lachine", AUCUNE},
        {"C.P. 12345, Succ. Centre-ville, Montréal", AUCUNE},
        {"Local 5, 2000 McGill College, Montréal", AUCUNE},
        {"Hôtel de France, 12 rue Saint-Louis, Québec", "QC"},
        {"12 rue de la Suisse, Québec G1R 4P5", "QC"},
        {"Communauté Exemple (territoire autochtone)", AUCUNE},
        {"on livre au 12 rue du Parc", AUCUNE},
        {"Canada", AUCUNE},
        {"", AUCUNE},
        // France
        {"8 rue de Rivoli, 75001 Paris, France", "HC"},
        {"8 rue de Rivoli, 75001 Paris", "HC"},
        {"8 rue de Rivoli 75001 PARIS FRANCE", "HC"},
        {"12 rue de Québec, 75019 Paris", "HC"},
        {"12 rue de Québec, Paris, France", "HC"},
        {"3 place Bellecour, F-69002 Lyon", "HC"},
        {"Lyon, FR", "HC"},
        {"Paris", AUCUNE},
        // Belgium, Switzerland, Germany
        {"Rue de la Loi 16, 1000 Bruxelles", "HC"},
        {"Rue de la Loi 16, 1000 Bruxelles, Belgique", "HC"},
        {"Bahnhofstrasse 1, 8001 Zürich", "HC"},
        {"CH-1204 Genève", "HC"},
        {"Rue du Rhône 42, Genève, Suisse", "HC"},
        {"Unter den Linden 77, 10117 Berlin", "HC"},
        {"Friedrichstraße 43, 10117 Berlin, Deutschland", "HC"},
        // The United Kingdom
        {"10 Downing Street, London SW1A 2AA", "HC"},
        {"221B Baker Street, London NW1 6XE, United Kingdom", "HC"},
        {"London, UK", "HC"},
        {"Edinburgh, Écosse", "HC"},
        {"London", AUCUNE},
        // The United States
        {"1 Ontario St, Boston MA 02110", "HC"},
        {"1 Ontario St, Boston, MA 02110, USA", "HC"},
        {"350 Fifth Avenue, New York, NY 10118-0110", "HC"},
        {"New York, NY", "HC"},
        {"Burlington, Vermont 05401", "HC"},
        {"Ontario, CA 91761", "HC"},
        {"Ontario, California", "HC"},
        {"Paris, Texas", "HC"},
        {"Plattsburgh, NY, États-Unis", "HC"},
        {"Boston", AUCUNE},
    };
    for (const Cas& c : cas) EXPECT_EQ(de_adresse(c.adresse), c.province) << c.adresse;
}

// ------------------------------------------------------------ at random

namespace {

// Addresses put together from parts whose place is known: Canadian ones,
// with or without what tells their province, and foreign ones as each
// country writes them, with or without the country.
class Fabrique {
public:
    explicit Fabrique(unsigned graine) : hasard_(graine) {}

    struct Adresse {
        std::string texte;
        std::optional<std::string> province;
    };

    Adresse suivante() {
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
    unsigned entier(unsigned n) { return static_cast<unsigned>(hasard_() % n); }
    const char* parmi(const std::vector<const char*>& choix) {
        return choix[entier(static_cast<unsigned>(choix.size()))];
    }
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
    std::string casse(std::string s) {
        if (entier(8) == 0) {
            for (char& c : s)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return s;
    }

    std::string code_postal(const std::string& province) {
        static const std::vector<std::pair<std::string, std::string>> LETTRES{
            {"NL", "A"}, {"NS", "B"}, {"PE", "C"}, {"NB", "E"}, {"QC", "GHJ"}, {"ON", "KLMNP"},
            {"MB", "R"}, {"SK", "S"}, {"AB", "T"}, {"BC", "V"}, {"YT", "Y"}};
        static const std::string LIBRES = "ABCEGHJKLMNPRSTVWXYZ";
        std::string premiere = "X";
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
        a += coupure() + parmi({"Laval", "Paris", "London", "Saint-Georges", "Moncton", "Sherbrooke", "Gatineau"});
        std::optional<std::string> attendue = province;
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
                attendue = std::nullopt;
                break;
        }
        if (entier(3) == 0) a += coupure() + parmi({"Canada", "CANADA"});
        return {casse(a), attendue};
    }

    Adresse francaise() {
        std::string a = numero() + " " + parmi({"rue ", "avenue ", "boulevard ", "place ", "impasse "}) + nom_de_rue();
        a +=
            coupure() + parmi({"", "F-"}) + chiffres(5) + " " + parmi({"Paris", "Lyon", "Québec-sur-Loire", "Ontario"});
        if (pile()) a += coupure() + parmi({"France", "FRANCE", "FR"});
        return {casse(a), "HC"};
    }

    Adresse belge_ou_suisse() {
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
                a += coupure() + etat;
                break;
        }
        return {casse(a), "HC"};
    }

    std::mt19937 hasard_;
};

}  // namespace

TEST(Adresses, AuHasardChacuneOuElleEst) {
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_ADRESSES", {1, 2, 3, 4, 5})) {
        Fabrique f(graine);
        for (int i = 0; i < 400; ++i) {
            const Fabrique::Adresse a = f.suivante();
            ASSERT_EQ(de_adresse(a.texte), a.province) << "graine " << graine << " : « " << a.texte << " »";
        }
    }
}
