#pragma once
// The typefaces of every text the program sets, on screen and on paper:
// the families scripts/setup installs, named outright, so that what a user
// sees does not hang on whatever else the computer holds (a font that
// another program brings as a stand-in for a Windows one). Each chain falls
// back on its next family when one is missing, the last being the system's
// own generic family.

#include <QFont>
#include <QString>
#include <QStringList>

namespace moteur::polices {

// "Noto Sans", then "DejaVu Sans", then the system's sans-serif.
const QStringList& familles();
// The same chain as a style sheet or an HTML page writes it.
QString familles_css();
// `f` set in that chain, its size and weight kept.
QFont en_famille(QFont f);
// A font of that chain, its size in points.
QFont police(double points, bool gras = false);

// `f` set without its letters' ligatures ("fi", "fl", "ffi"…), for paper: a
// PDF's text then holds the letters as typed, and a search for "confiance"
// or a client's name finds them. Its kerning, accents and widths stay.
QFont sans_ligatures(QFont f);

// Fixed-width text: "DejaVu Sans Mono", then the system's monospace.
const QStringList& familles_fixes();
QString familles_fixes_css();
QFont en_famille_fixe(QFont f);

}  // namespace moteur::polices
