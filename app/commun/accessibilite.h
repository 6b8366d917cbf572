#pragma once
// What a screen reader hears: a drop-down is named by its label, not by
// the value it holds, and a field's name is read as plain words.

#include <QString>

class QLabel;
class QWidget;

namespace app::accessibilite {

// Once per program, before the first window: drop-down lists take the name
// of their label (or the one given them) and keep their value as a value.
void installer();

// A label's text as it is heard: no markup, no mnemonic's "&".
QString texte_entendu(const QString& libelle);

// A label that names `champ` for the keyboard and screen readers (its
// buddy), in `champ`'s parent so that the reader finds it.
QLabel* libelle(const QString& texte, QWidget* champ);

// In every form under `racine`, a row whose label stands before a row of
// widgets (a field and its buttons) names its first field: QFormLayout
// does so only for a lone field.
void nommer_les_rangees(const QWidget* racine);

// The name a screen reader gives `champ`: its own, else its label's.
QString nom(QWidget* champ);
// The name a sentence gives `champ` ("Date : …"): its label's words, the
// mark of a required field left out, else its own name.
QString nom_dans_une_phrase(QWidget* champ);

}  // namespace app::accessibilite
