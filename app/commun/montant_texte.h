#pragma once
// Amounts, prices, quantities and rates as every screen shows them: a point,
// no thousands separator, the sign in front; money with two decimals and
// " $" wherever it stands alone. A DECIMAL column stores "12.50" as 12.5; the
// cents come back, and a finer price keeps its digits.

#include "moteur/commun/decimal.h"

#include <QString>

class QLineEdit;

namespace app {

// "12.50" for 12.5, "50.00" for 50, "0.125" for 0.125: a figure to edit,
// whose digits beyond the cent are the user's and stay.
QString montant_texte(const moteur::Decimal& montant);
// "372.90" for 372.9, "-3.00", "0.00" for -0.001: an amount shown, to the
// cent (half away from zero), the form of every total, cell and figure.
QString deux_decimales(const moteur::Decimal& montant);
// "372.90 $" for 372.9: an amount shown, to the cent, its "$" joined by a
// no-break space (moteur::nombres_qc::dollars) so that no line parts them.
QString argent(const moteur::Decimal& montant);
// The same "$" after a figure already written ("12.50", "0").
QString dollars(const QString& chiffre);
// "0.0125" or "12.50": a unit price, its digits beyond the cent kept.
QString prix_texte(const moteur::Decimal& prix);

// What a number field holds once the user leaves it.
enum class SorteNombre {
    montant,  // an amount or a unit price: "1 234,5" reads "1234.50", "0,335" reads "0.335"
    nombre,   // a quantity or a rate: "9,9750" reads "9.975", "1 000" reads "1000"
};

// The typed text written the program's way; unchanged when it is empty or
// no number the program keeps (the form names it when it is read).
QString nombre_ecrit(const QString& texte, SorteNombre sorte);

// Rewrites the field's text that way each time the user leaves it, so that
// what was typed reads like the figures the program shows beside it.
void ecrire_a_la_sortie(QLineEdit* champ, SorteNombre sorte);

}  // namespace app
