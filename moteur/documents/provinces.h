#pragma once
// Where a client is, and which of the company's taxes that place takes
// (`lieux`): the TPS everywhere in Canada but in the provinces whose
// harmonised tax replaces it, the TVQ in Quebec only, the TVH in the
// harmonised provinces only, none of them outside Canada. A tax of another
// code is the user's own: nothing is known of where it applies. A client's taxes stay its
// per-tax rows (`taxes::exemptions_client`); its province only decides the
// rows it starts with, and the rows of a tax added later.

#include "moteur/commun/decimal.h"
#include "moteur/commun/lieux.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace moteur::provinces {

using lieux::de_adresse;
using lieux::exclue_par_ce_qu_il_paie;
using lieux::harmonisee;
using lieux::harmonisees;
using lieux::HORS_CANADA;
using lieux::motif;
using lieux::Province;
using lieux::province_de_la_taxe;
using lieux::province_harmonisee;
using lieux::province_harmonisee_probable;
using lieux::QUEBEC;
using lieux::remise_avec_la_tps;
using lieux::remplacee_par_la_tvh;
using lieux::s_applique;
using lieux::taux_harmonise_legal;
using lieux::toutes;
using lieux::trouver;

// Where the company is, read from its address; Quebec when it says nothing.
std::string de_l_entreprise(bd::Connexion& conn);

// The harmonised province most of the active clients are in (the first
// of `harmonisees` between equals); else the company's own when it is one;
// else Ontario. Where a new harmonised rate is most likely for.
std::string harmonisee_des_clients(bd::Connexion& conn);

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
