#pragma once
// What the connection's own files share, and no caller needs.

#include "moteur/stockage/bd.h"

namespace moteur::bd::interne {

constexpr char minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The program's own connection: its keys checked, and room in its cache for
// what the dashboard, the lists and the editor read.
void preparer_pour_ecrire(Connexion& c);

}  // namespace moteur::bd::interne
