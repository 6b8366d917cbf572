/*
 * Reads a number or a tax rate out of a line edit. A rate goes through the plain number reading
 * first and is then checked against its tax code; either step, if it throws ErreurValidation,
 * moves the focus to the field and lets the exception go on.
 */
#include "nombre_du_champ.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/saisies.h"
#include "moteur/documents/taxes.h"

#include <QLineEdit>

namespace app {

namespace {

// Runs `lire`; its refusal puts the focus on `champ` before it goes on.
template <class F>
moteur::Decimal lu_dans(QLineEdit& champ, F&& lire) {
    try {
        return lire();
    } catch (const moteur::ErreurValidation&) {
        champ.setFocus(Qt::OtherFocusReason);
        throw;
    }
}

}  // namespace

moteur::Decimal nombre_du_champ(QLineEdit& champ, const QString& quoi, const char* si_vide) {
    // Only a field with no characters at all takes si_vide: spaces go to nombre_saisi as typed.
    const std::string texte =
        champ.text().isEmpty() && si_vide != nullptr ? std::string(si_vide) : champ.text().toStdString();
    return lu_dans(champ, [&] { return moteur::saisies::nombre_saisi(texte, quoi.toStdString()); });
}

moteur::Decimal taux_du_champ(QLineEdit& champ, const QString& quoi, const std::string& code, const char* si_vide) {
    const moteur::Decimal taux = nombre_du_champ(champ, quoi, si_vide);
    return lu_dans(champ, [&] {
        moteur::taxes::verifier_taux(code, taux);
        return taux;
    });
}

}  // namespace app
