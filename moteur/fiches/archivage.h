#pragma once
// Clients and articles are archived, never deleted, so that every document
// that points at them keeps its history; and the clients that look like one
// being entered are found with the reasons that matched. Nothing here commits.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::archivage {

// `table` is "client" or "article"; any other name is refused
// (std::invalid_argument) before any statement runs.
void archiver(bd::Connexion& conn, std::string_view table, std::int64_t cible_id);
void reactiver(bd::Connexion& conn, std::string_view table, std::int64_t cible_id);

// How many documents (client) or document lines (any other table: article)
// point at the record.
struct Utilisation {
    std::int64_t documents = 0;
};
Utilisation utilisation(bd::Connexion& conn, std::string_view table, std::int64_t cible_id);

// What a client being entered looks like, and how to search.
struct Sonde {
    std::string nom_famille{};
    std::string prenom{};
    std::string compagnie{};
    std::string telephone{};
    std::string courriel{};
    std::optional<std::int64_t> exclure_id{};  // the card's own client; none or 0 excludes nothing
    bool inclure_archives = true;
};

// One existing client that looks like the probe.
struct Semblable {
    std::int64_t id = 0;
    std::vector<std::string> raisons;  // "même téléphone", "même courriel", "même compagnie", "même nom[ et prénom]"
    bool archive = false;
    std::string etiquette;
};

// The look-alikes, archived first, then by more reasons; ties in id order.
std::vector<Semblable> doublons_client(bd::Connexion& conn, const Sonde& sonde);

// Flattened form: lower-case ASCII letters and digits, words separated by one space.
std::string _plat(const std::optional<std::string>& v);
// Decimal digits only.
std::string _chiffres(const std::optional<std::string>& v);
// Display label of a client row (id, nom, nom_famille, prenom, compagnie).
std::string _etiquette(const bd::Ligne& r);

}  // namespace moteur::archivage
