#pragma once
// Counts in words: "1 dépense", "2 fichiers", never "fichier(s)". One rule
// for the whole program, French style: 0 and 1 take the singular.

#include <QString>

#include <string>
#include <string_view>

namespace moteur::pluriel {

// Whether `nombre` takes the plural (2 and more, in either sign).
bool est_pluriel(long long nombre);

// The text of the two that agrees with `nombre`; its "%1", when it has one,
// becomes the number: accorder(2, "%1 fichier copié", "%1 fichiers copiés")
// gives "2 fichiers copiés". A text without "%1" comes back as it is, for a
// word that agrees with a number written elsewhere. Further placeholders
// (%2…) stay for the caller's own arg().
QString accorder(long long nombre, const QString& singulier, const QString& pluriel);
std::string accorder(long long nombre, std::string_view singulier, std::string_view pluriel);
// UTF-8 literals give UTF-8 text.
std::string accorder(long long nombre, const char* singulier, const char* pluriel);

}  // namespace moteur::pluriel
