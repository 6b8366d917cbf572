#pragma once
// A spin box whose unit agrees with its value: "1 jour", "30 jours".

#include <QString>

class QSpinBox;

namespace app {

// Gives `boite` the suffix `singulier` or `pluriel` by its value, now and at
// each change (the rule of nombre_de).
void suffixe_accorde(QSpinBox* boite, const QString& singulier, const QString& pluriel);

}  // namespace app
