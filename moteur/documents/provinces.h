#pragma once
// Where a client is, and which of the company's taxes that place takes:
// the TPS everywhere in Canada but in the provinces whose harmonised tax
// replaces it, the TVQ in Quebec only, the TVH in the harmonised provinces
// only, none of them outside Canada. A tax of another code is the user's
// own: nothing is known of where it applies. A client's taxes stay its
// per-tax rows (`taxes::exemptions_client`); its province only decides the
// rows it starts with, and the rows of a tax added later.

#include "moteur/commun/decimal.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace moteur::provinces {

struct Province {
    std::string code;  // "QC", "ON", … ; "HC" outside Canada
    std::string nom;   // "Québec"
    std::string dans;  // "au Québec", as a sentence says where a client is
};

inline constexpr char QUEBEC[] = "QC";
inline constexpr char HORS_CANADA[] = "HC";

// Quebec first, then Ontario, the other provinces and territories, and
// outside Canada last.
const std::vector<Province>& toutes();
// None for an unknown code.
const Province* trouver(const std::string& code);

// The province an address names: its Canadian postal code first, else the
// last province abbreviation written in capitals (QC, ON…), else the last
// province or country name; none when it names none.
std::optional<std::string> de_adresse(const std::string& adresse);

// Where the company is, read from its address; Quebec when it says nothing.
std::string de_l_entreprise(bd::Connexion& conn);

// Whether the tax `code` applies to a client in `province`; none for a tax
// the program knows nothing of (a code of the user's own) or an unknown
// province.
std::optional<bool> s_applique(const std::string& code, const std::string& province);

// Whether `code` is the harmonised tax (TVH, HST): one tax of five
// provinces, each charging its own rate, so that each of its rates belongs
// to a province.
bool harmonisee(const std::string& code);

// The provinces whose harmonised tax replaces the TPS, in the order lists
// show them: Ontario, New Brunswick, Nova Scotia, Prince Edward Island,
// Newfoundland and Labrador.
const std::vector<std::string>& harmonisees();
// Whether `province` is one of them.
bool province_harmonisee(const std::string& province);

// The harmonised rate the law gives `province` on `date_iso` (13 % in
// Ontario, 15 % in New Brunswick, 14 % in Nova Scotia from 2025-04-01…), to
// suggest it: none before 2008 or for a province without it.
std::optional<Decimal> taux_harmonise_legal(const std::string& province, const std::string& date_iso);

// The province a harmonised rate set up without one most likely belongs to:
// the company's own when the tax is charged there, else the one the tax's
// name names, else the only one whose rate it is on `date_iso` by law, else
// Ontario.
std::string province_harmonisee_probable(const std::string& province_entreprise, const std::string& nom_taxe,
                                         const Decimal& taux, const std::string& date_iso);

// The reason kept (never printed) on such a row: "Client en Ontario".
std::string motif(const std::string& province);

// The province stored on the client; none when unknown (a client made
// before provinces were kept, or an older base).
std::optional<std::string> du_client(bd::Connexion& conn, std::int64_t client_id);

// The active clients whose province decides whether `code` will be charged
// to them (a province known, a tax the program knows, no row of it yet).
struct Repartition {
    std::vector<std::int64_t> assujettis;  // it applies where they are
    std::vector<std::int64_t> hors;        // it does not
};
Repartition selon_province(bd::Connexion& conn, const std::string& code);

// For a tax just created: every client (archived ones too) whose province
// it does not apply to gets the row saying so. Does not commit.
void poser_pour_nouvelle_taxe(bd::Connexion& conn, const std::string& code);

// The rows that clients made without a card (an import) start with: for
// each, the company's taxes that do not apply where it is. What is the same
// for every client (the company's taxes, the statement that writes a row) is
// read and prepared once, so that many clients cost each only their rows.
class NouveauxClients {
public:
    explicit NouveauxClients(bd::Connexion& conn);

    // Records that the taxes of other places do not apply to `client_id`,
    // a client just made with `province` stored on it; nothing for an
    // unknown province. Runs in the caller's savepoint; does not commit.
    void poser(std::int64_t client_id, const std::string& province);

private:
    // By province code: the taxes that do not apply there, and the reason.
    struct Hors {
        std::vector<std::string> codes;
        std::string motif;
    };
    std::map<std::string, Hors> hors_;
    bd::Instruction inserer_;
};

}  // namespace moteur::provinces
