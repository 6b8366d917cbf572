#pragma once
// What the article, supplier and expense cards share: their scrolling form
// frame, the reading of what was typed in their fields, and the names of a
// living list.

#include "app/commun/action.h"
#include "app/commun/filet.h"
#include "app/commun/gestion.h"

#include "moteur/commun/decimal.h"
#include "moteur/stockage/bd.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <functional>
#include <vector>

class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace app::fiches {

// The card's frame: the dialog's own layout, without margins, holds one
// frameless scroll area whose inner widget carries the returned form. No
// button of the card is pressed by Return.
QFormLayout* cadre_fiche(QDialog* dlg);

// The card's foot, under its scrolling form and always in sight: the
// required-field legend, the saved status and the save and close buttons.
// The same in every card, whatever its length.
void pied_de_fiche(QDialog* dlg, std::function<bool()> sauver);

// `w` under the object name `nom`, the card's member name, for the tests and
// the guided tours.
template <class W>
W* nomme(W* w, const char* nom) {
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

// A row of the form: `champ` stretched, then the help button of `cle`.
QHBoxLayout* avec_aide(QWidget* champ, const std::string& cle, QWidget* parent);

// Names as a combo box takes them.
QStringList en_qstrings(const std::vector<std::string>& noms);

// A field's text trimmed; none when nothing is left.
std::optional<std::string> saisi(const QString& texte);
// The number typed the Quebec way in `champ`, named `quoi` in a refusal; none
// when the field is blank. A text that is no number is refused with a
// sentence naming the field (saisies::nombre_saisi), the focus put on it,
// its text kept.
std::optional<moteur::Decimal> nombre_ou_rien(QLineEdit& champ, const QString& quoi);
// The same for a field that must hold a number: blank is refused too.
moteur::Decimal nombre_requis(QLineEdit& champ, const QString& quoi);

// A stored value as the field shows it: empty when NULL.
QString texte_stocke(const moteur::bd::Valeur& valeur);
// A stored number as the field shows it: decimal point, digits as stored;
// empty when NULL.
QString nombre_stocke(const moteur::bd::Valeur& valeur);

// Runs the reading of what was typed; a refusal is shown in a warning
// titled `titre`. False after a refusal.
template <class F>
bool lire_saisie(QWidget* parent, const QString& titre, F&& lire) {
    try {
        std::forward<F>(lire)();
        return true;
    } catch (const moteur::ErreurValidation& refus) {
        montrer_refus(parent, titre, refus);
        return false;
    }
}

// Runs the card's engine save `ecrire` (which returns the record's id) and
// commits. On success the card keeps that id in `id` and shows itself saved;
// after a refusal or a failure nothing stays written and `id` is unchanged.
template <class F>
bool enregistrer_fiche(QDialog* dlg, moteur::bd::Connexion& conn, const QString& titre,
                       std::optional<std::int64_t>& id, F&& ecrire) {
    std::int64_t nouveau = 0;
    if (!agir(dlg, conn, titre, [&] { nouveau = std::forward<F>(ecrire)(); })) return false;
    id = nouveau;
    gestion::marquer_sauve(dlg);
    return true;
}

}  // namespace app::fiches
