#pragma once
// Settings kept in the company database, and the document numbering block.

#include "moteur/commun/json.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <string>

namespace moteur::config {

// The value of a key; `defaut` itself when the key has no row. A stored JSON
// null reads as null, not as the default; a stored text that is no JSON
// raises Erreur naming the key.
Json lire(bd::Connexion& conn, const std::string& cle, const Json& defaut = nullptr);
// Stores a value (insert or replace); the caller commits.
void ecrire(bd::Connexion& conn, const std::string& cle, const Json& valeur);

// Numbering block: prefixes per document type, year in numbers, first
// sequence, digits.
extern const Json NUMEROTATION_DEFAUT;

Json lire_numerotation(bd::Connexion& conn);
// The most digits a number's sequence part is padded to.
inline constexpr std::int64_t CHIFFRES_MAX = 8;
// The digit count of a numbering block, bounded to 0..8: a damaged stored
// value cannot make a number of millions of characters. A count that is no
// number raises the JSON library's type error.
std::size_t chiffres_numero(const Json& cfg);
bool numerotation_verrouillee(bd::Connexion& conn);
void valider_numerotation(const Json& cfg);
void ecrire_numerotation(bd::Connexion& conn, const Json& cfg);
// A document number: prefix of the kind, the series and "-" when there is
// one, the sequence padded to the block's digits.
std::string format_numero(const Json& cfg, const std::string& type_doc, const std::string& serie, std::int64_t sequence);
std::string apercu_numero(const Json& cfg, const std::string& type_doc = "facture", int annee = 2026);
// The pattern of each document type's numbers as shown to the user, read
// from the stored block as it stands (no merge with the default), with the
// digit count of `chiffres_numero`: "AAAA-### · S-AAAA-### · NC-AAAA-###"
// with the default block. Never fails: "—" when the block cannot be read.
std::string format_numerotation(bd::Connexion& conn);

}  // namespace moteur::config
