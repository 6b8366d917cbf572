#pragma once
// A refusal met as the user meets it: a value typed with the keys into one
// field of a window, the window's act, then what the window holds.

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace test::refus_tapes {

// What the fields of `fenetre` hold, one line per field that takes input:
// its object name (else its kind and rank) and its text or state.
QStringList releve(const QWidget& fenetre);

// The field named `nom` of `fenetre` reached as Tab reaches it, its whole
// text typed over with the keys of `texte`, then left with Tab, as a user
// leaves it. False when `fenetre` has no such field.
bool taper(QWidget& fenetre, const QString& nom, const QString& texte);

// The accepting button of `dialogue`'s button box clicked with the mouse;
// the dialog's result.
int accepter(QDialog& dialogue);

}  // namespace test::refus_tapes
