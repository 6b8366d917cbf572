/*
 * Builds what the record cards share: a scrolling form, a fixed foot, rows with a help button, and
 * conversions between field text and engine values. cadre_fiche must run first on a dialog, since
 * it installs the layout that pied_de_fiche extends. A refused number leaves as
 * moteur::ErreurValidation, which lire_saisie can turn into a warning.
 */
#include "fiche_cadre.h"

#include "app/aide/aide.h"
#include "app/commun/ecran.h"
#include "app/commun/gestion.h"
#include "app/commun/libelles.h"
#include "app/commun/montant_texte.h"

#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>


namespace app::fiches {

QFormLayout* cadre_fiche(QDialog* dlg) {
    auto* lay = new QVBoxLayout(dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    // The card opens showing every row, and scrolls only on a small screen.
    auto* interieur = new QWidget;
    auto* formulaire = new QFormLayout(interieur);
    lay->addWidget(new ecran::Corps(interieur, dlg));
    return formulaire;
}

void pied_de_fiche(QDialog* dlg, std::function<bool()> sauver) {
    // Their own widget takes the buttons in, which styles them with their class.
    QDialogButtonBox* boutons = gestion::boutons_sauver_sortir(dlg, std::move(sauver));
    auto* pied = new QWidget(dlg);
    auto* rangee = new QHBoxLayout(pied);
    rangee->setContentsMargins(9, 6, 9, 9);
    rangee->addWidget(libelles::legende_obligatoire(dlg));
    // The stretch of 1 gives the status the spare width, so the buttons keep to the end of the
    // row.
    rangee->addWidget(gestion::lbl_statut(dlg), 1);
    rangee->addWidget(boutons);
    dlg->layout()->addWidget(pied);
}

QHBoxLayout* avec_aide(QWidget* champ, const std::string& cle, QWidget* parent) {
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(champ, 1);
    rangee->addWidget(aide::bouton_info(cle, parent));
    return rangee;
}

QStringList en_qstrings(const std::vector<std::string>& noms) {
    QStringList liste;
    for (const std::string& nom : noms) liste << QString::fromStdString(nom);
    return liste;
}

std::optional<std::string> saisi(const QString& texte) {
    return moteur::texte::rogner_ou_rien(texte.toStdString());
}

moteur::Decimal nombre_requis(QLineEdit& champ, const QString& quoi) {
    try {
        return moteur::saisies::nombre_saisi(champ.text().toStdString(), quoi.toStdString());
    } catch (const moteur::ErreurValidation&) {
        champ.setFocus(Qt::OtherFocusReason);
        // The same exception goes on to the caller, which still stops; only the focus has moved.
        throw;
    }
}

std::optional<moteur::Decimal> nombre_ou_rien(QLineEdit& champ, const QString& quoi) {
    // Blank is settled here because nombre_requis refuses it: two spaces give none, while "abc"
    // goes on and is refused.
    if (champ.text().trimmed().isEmpty()) return std::nullopt;
    return nombre_requis(champ, quoi);
}

QString texte_stocke(const moteur::bd::Valeur& valeur) { return valeur.est_nul() ? QString() : valeur.qtexte(); }

QString nombre_stocke(const moteur::bd::Valeur& valeur) {
    // A NULL leaves the field empty, unlike a stored 0, which is still formatted as a number.
    if (valeur.est_nul()) return {};
    return montant_texte(valeur.decimal());
}

}  // namespace app::fiches
