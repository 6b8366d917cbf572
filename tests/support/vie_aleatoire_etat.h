#pragma once
// What the random life keeps of the company beside the model: the cards as
// typed, the drafts waiting, the fiscal years; and its draws.

#include "hasard.h"
#include "modele_fiscal.h"

#include "moteur/fiches/clients.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace test::vie {

using banc::Hasard;

// An amount in cents, from a to b cents.
inline moteur::Decimal en_cents(Hasard& h, std::int64_t a, std::int64_t b) { return moteur::Decimal(h.entier(a, b)) / moteur::Decimal(100); }

// One chance in a hundred times `pourcent`.
inline bool chance(Hasard& h, int pourcent) { return h.entier(1, 100) <= pourcent; }

inline std::string texte_codes(const std::set<std::string>& codes) {
    std::string t;
    for (const std::string& c : codes) t += (t.empty() ? "" : "+") + c;
    return t.empty() ? "aucune" : t;
}

struct Client {
    std::int64_t id = 0;
    moteur::clients::Fiche fiche;
    std::set<std::string> exempt;
    std::string province;                   // "QC" or "ON"
    std::set<std::string> non_applicables;  // the company's taxes its province is not charged
};

// A quote waiting to become an invoice: its lines, as saved.
struct Soumission {
    std::int64_t id = 0;
    std::size_t client = 0;
    std::vector<modele::Ligne> lignes;
};

struct Article {
    std::int64_t id = 0;
    std::string code;
    std::set<std::string> exempt;
};

struct Annee {
    std::string debut;
    std::string fin;
    std::optional<std::int64_t> fermee;  // the closed year's id
};

}  // namespace test::vie
