#pragma once
// Helpers shared by the workstation's files (poste.cpp, poste_verrou.cpp).
// Not for use outside them.

#include "moteur/commun/json.h"

#include <QtGlobal>

#include <optional>
#include <string>

namespace moteur::poste::interne {

inline constexpr char AUTRE_ORDINATEUR[] = "un autre ordinateur";
// A host name has at most 253 characters; a minute's time stamp has 16.
inline constexpr qsizetype LONGUEUR_HOTE = 253;
inline constexpr qsizetype LONGUEUR_MINUTE = 32;

// A member as text for comparison: absent or not text counts as empty.
std::string membre_texte(const Json& record, const char* cle);
std::string en_minuscules(const std::string& s);

// A member of a record another computer wrote (its lock, the base's mark of
// the last workstation) as a sentence may show it: a text on one line, no
// longer than `longueur` characters, as written; nothing for anything else
// (another type, a name of thousands of characters, bytes that are no
// UTF-8), which no computer of ours writes.
std::optional<std::string> montrable(const Json& membre, qsizetype longueur);

// The other computer this process passes for (detail::passer_pour); empty
// for this one.
const std::string& ordinateur_impose();

}  // namespace moteur::poste::interne
