#pragma once
// Before an act that today's date decides and that lands in the base (an
// issue, a payment, a recurring invoice run, a year's closing), the
// computer's date is weighed against what the base last dated by it: a date
// before that, or years after it, is asked about first, the way to correct
// it said. Each act that goes on notes the clock's day, the user's word
// when asked: the same clock is not asked about again, one put back since
// is. Nothing is asked or noted in a consultation (the act refuses on its
// own) nor in a demonstration (nothing in it is kept).

#include "moteur/stockage/bd.h"

class QWidget;

namespace app::date_ordinateur {

enum class Acte { emission, paiement, recurrence, fermeture };

// True to go on: the date agrees with the base, or the user said it is
// right. False when the user cancelled: nothing was written.
bool accepter(QWidget* parent, moteur::bd::Connexion& conn, Acte acte);

}  // namespace app::date_ordinateur
