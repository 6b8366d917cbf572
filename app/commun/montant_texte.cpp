#include "montant_texte.h"

#include "moteur/commun/nombres_qc.h"

#include <QLineEdit>

namespace app {

namespace nq = moteur::nombres_qc;

QString montant_texte(const moteur::Decimal& montant) {
    // Two decimals or more: padding to the cents is exact, never a rounding.
    const moteur::Decimal affiche = montant.exposant() > -2 ? montant.quantize(-2) : montant;
    return QString::fromStdString(affiche.texte_fixe());
}

QString deux_decimales(const moteur::Decimal& montant) { return QString::fromStdString(nq::texte_montant(montant)); }

QString argent(const moteur::Decimal& montant) { return QString::fromStdString(nq::texte_argent(montant)); }

QString dollars(const QString& chiffre) { return QString::fromStdString(nq::dollars(chiffre.toStdString())); }

QString prix_texte(const moteur::Decimal& prix) { return QString::fromStdString(nq::texte_prix(prix)); }

QString nombre_ecrit(const QString& texte, SorteNombre sorte) {
    const std::optional<moteur::Decimal> lu = nq::lire_qc(texte.toStdString());
    if (!lu) return texte;
    if (sorte == SorteNombre::nombre) return QString::fromStdString(nq::texte_nombre(*lu));
    // Every digit typed stays: one beyond the rule is refused by its own
    // sentence when the form is read, never rounded away here.
    return montant_texte(lu->normaliser());
}

void ecrire_a_la_sortie(QLineEdit* champ, SorteNombre sorte) {
    QObject::connect(champ, &QLineEdit::editingFinished, champ, [champ, sorte] {
        const QString ecrit = nombre_ecrit(champ->text(), sorte);
        if (ecrit != champ->text()) champ->setText(ecrit);
    });
}

}  // namespace app
