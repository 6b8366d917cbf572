#pragma once
// A number read where it is typed: the sentence of its refusal names its
// field, and the focus goes to the field, what was typed left as it is.

#include "moteur/commun/decimal.h"

#include <QString>

#include <string>

class QLineEdit;

namespace app {

// The number typed in `champ` the Quebec way (moteur::saisies::nombre_saisi),
// the field named `quoi` in the sentence of its refusal ("Taux de TPS :
// « abc » n'est pas un nombre."); an empty field reads `si_vide` when one is
// given. The refusal goes on to the caller, the focus on the field.
moteur::Decimal nombre_du_champ(QLineEdit& champ, const QString& quoi, const char* si_vide = nullptr);

// A tax rate typed in `champ` for the tax `code`: such a number (an empty
// field reading `si_vide` when one is given) that a tax may have
// (moteur::taxes::verifier_taux).
moteur::Decimal taux_du_champ(QLineEdit& champ, const QString& quoi, const std::string& code,
                              const char* si_vide = nullptr);

}  // namespace app
