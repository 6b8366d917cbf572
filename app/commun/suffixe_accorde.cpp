/*
 * Sets a spin box's suffix at once, then at each valueChanged; the lambda holds its own copies of
 * both words.
 */
#include "suffixe_accorde.h"

#include "app/commun/pluriel.h"


#include <QSpinBox>

namespace app {

void suffixe_accorde(QSpinBox* boite, const QString& singulier, const QString& pluriel) {
    const auto accorder = [boite, singulier, pluriel](int valeur) {
        boite->setSuffix(selon(valeur, singulier, pluriel));
    };
    accorder(boite->value());
    QObject::connect(boite, &QSpinBox::valueChanged, boite, accorder);
}

}  // namespace app
