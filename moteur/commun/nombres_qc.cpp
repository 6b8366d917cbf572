/*
 * Converts between text typed in forms and exact decimals. Reading goes through three layers:
 * lire_sans_borne normalises the text and parses it, lire_qc drops numbers with too many digits,
 * and decimal_qc turns an absent result into an ErreurValidation. Writing starts from a Decimal
 * and rounds or strips zeros before producing plain text.
 */
#include "moteur/commun/nombres_qc.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/saisies.h"

#include <QString>

namespace moteur::nombres_qc {

std::optional<Decimal> lire_sans_borne(const std::optional<std::string>& texte) noexcept {
    QString t = QString::fromStdString(texte.value_or(std::string())).trimmed();
    t.remove(QLatin1Char(' '));
    // "1 234,50" has become "1234.50" by this point.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only ASCII reaches the reader: other digits and spaces are refused.
    for (const QChar c : t) {
        // A no-break space at either end went with trimmed(), but one between digits makes the
        // whole text absent.
        if (c.unicode() >= 0x80) return std::nullopt;
    }
    if (t.isEmpty()) return std::nullopt;
    return Decimal::lire(t.toStdString());
}

std::optional<Decimal> lire_qc(const std::optional<std::string>& texte) noexcept {
    std::optional<Decimal> d = lire_sans_borne(texte);
    // Beyond 15 digits the database would round the number it stores.
    if (d && saisies::chiffres_significatifs(*d) > saisies::CHIFFRES_SIGNIFICATIFS_MAX) return std::nullopt;
    return d;
}

Decimal decimal_qc(const std::optional<std::string>& texte) {
    if (std::optional<Decimal> d = lire_qc(texte)) return *d;
    throw ErreurValidation("Nombre invalide : « " + texte.value_or(std::string()) + " »");
}

std::string texte_montant(const Decimal& montant) {
    const Decimal cents = montant.quantize(-2, Arrondi::DemiEloigne);
    // A zero that carries a sign (-1 × 0, or -0.001) still reads 0.00.
    return cents.est_zero() ? std::string("0.00") : cents.texte_fixe();
}

std::string dollars(const std::string& chiffre) { return chiffre + "\u00a0$"; }

std::string texte_argent(const Decimal& montant) { return dollars(texte_montant(montant)); }

std::string texte_prix(const Decimal& prix) {
    Decimal d = prix.normaliser();
    // Normalising first means only real digits count: 0.01255 rounds to 0.0126, 0.01245 to 0.0124,
    // and 1.00001 ends up as 1.
    if (d.exposant() < -saisies::DECIMALES_UNITAIRES_MAX)
        d = d.quantize(-saisies::DECIMALES_UNITAIRES_MAX, Arrondi::DemiPair).normaliser();
    // An exponent above -2 means fewer than two decimals, so 12.5 is padded to 12.50 while 0.0125
    // stays whole.
    return (d.exposant() > -2 ? d.quantize(-2) : d).texte_fixe();
}

std::string texte_nombre(const Decimal& nombre) { return nombre.normaliser().texte_fixe(); }

}  // namespace moteur::nombres_qc
