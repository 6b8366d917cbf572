// The expense card's save and its tax suggestion.

#include "fiche_depense.h"

#include "fiche_cadre.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/gestion.h"
#include "app/commun/montant_texte.h"
#include "app/commun/widgets_dates.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/listes.h"

#include <QComboBox>
#include <QLineEdit>

namespace app::fiches {

namespace depenses = moteur::depenses;

namespace {

// Title of the boxes that ask about the supplier and payment method lists; questions about the
// expense itself are titled "Dépense".
const QString ZELO = QStringLiteral("Zelo");

// Only Yes counts as agreement: any other answer the box returns takes the caller's refusal
// branch.
bool oui(QWidget* parent, const QString& titre, const QString& texte, const Verbes& verbes) {
    return question(parent, titre, texte, verbes) == QMessageBox::Yes;
}

}  // namespace

// Answers with either an id or a typed name, never both. None comes back only when the name is
// blank and "Divers" is declined, and _sauver then stops; declining to add or reactivate a
// supplier still lets the expense be saved.
std::optional<DialogueDepense::Fournisseur> DialogueDepense::_choisir_fournisseur() {
    QString nom = fournisseur_->currentText().trimmed();
    if (nom.isEmpty()) {
        if (!oui(this, tr("Dépense"),
                 tr("Le nom du fournisseur est obligatoire — c'est lui qui dit au comptable d'où vient la "
                    "dépense.\n\nPetite dépense sans vrai fournisseur (stationnement, café)? On inscrit « Divers »?"),
                 {tr("Inscrire « Divers »"), tr("Annuler")})) {
            fournisseur_->setFocus();
            return std::nullopt;
        }
        nom = QStringLiteral("Divers");
        // The card shows the name that will be saved. "Divers" then goes through the same search
        // as a typed name, so it can match a row of the list or be offered for adding.
        fournisseur_->setCurrentText(nom);
    }
    // MatchFixedString ignores case, so "hydro" finds "Hydro". The test on i rejects both -1 (not
    // found) and row 0, which is never taken as a supplier.
    const int i = fournisseur_->findText(nom, Qt::MatchFixedString);
    if (i > 0) return Fournisseur{fournisseur_->itemData(i).toLongLong(), std::nullopt};

    depenses::NomSaisi saisi{nom.toStdString()};
    try {
        const std::optional<moteur::listes::Semblable> semblable =
            moteur::listes::chercher_semblable(conn_, "fournisseur", saisi.nom);
        const QString stocke = semblable ? QString::fromStdString(semblable->nom) : QString();
        // Three outcomes for a name the field's list did not match. An archived match is revived
        // under its stored spelling if the user agrees, otherwise the typed name stays. An active
        // match silently lends its stored spelling. With no match, the user chooses whether the
        // name joins the list.
        if (semblable && semblable->archivee) {
            if (oui(this, ZELO,
                    tr("« %1 » existe déjà dans vos fournisseurs, mais il est archivé.\n\nLe réactiver?").arg(stocke),
                    {tr("Réactiver"), tr("Ne pas réactiver")})) {
                saisi = {semblable->nom, depenses::GesteListe::reactiver};
            }
        } else if (semblable) {
            saisi.nom = semblable->nom;
        } else if (oui(this, ZELO, tr("Ajouter « %1 » à votre liste de fournisseurs pour la prochaine fois?").arg(nom),
                       {tr("Ajouter à la liste"), tr("Pas cette fois")})) {
            saisi.geste = depenses::GesteListe::ajouter;
        }
    } catch (const moteur::Erreur&) {
        // The look-up only helps: the expense keeps the name as typed.
    }
    return Fournisseur{std::nullopt, saisi};
}

// None means that the list needs no change, not that the save must stop: _sauver reads the
// method's text from the field in any case. It covers a blank or listed method, a refused
// reactivation and a failed look-up.
std::optional<depenses::NomSaisi> DialogueDepense::_choisir_methode() {
    const QString nom = methode_->currentText().trimmed();
    if (nom.isEmpty() || methode_->findText(nom, Qt::MatchFixedString) >= 0) return std::nullopt;
    try {
        const std::optional<moteur::listes::Semblable> semblable =
            moteur::listes::chercher_semblable(conn_, "methode_paiement", nom.toStdString());
        // Unlike a supplier, a method without an archived match is marked for adding without a
        // question.
        if (!semblable || !semblable->archivee) return depenses::NomSaisi{nom.toStdString(), depenses::GesteListe::ajouter};
        const QString stocke = QString::fromStdString(semblable->nom);
        if (!oui(this, ZELO,
                 tr("« %1 » existe déjà dans vos modes de paiement, mais il est archivé.\n\nLe réactiver?").arg(stocke),
                 {tr("Réactiver"), tr("Ne pas réactiver")})) {
            return std::nullopt;
        }
        // _sauver reads this field after the call, so the expense gets the stored spelling of the
        // method being revived, not the one typed.
        methode_->setCurrentText(stocke);
        return depenses::NomSaisi{semblable->nom, depenses::GesteListe::reactiver};
    } catch (const moteur::Erreur&) {
        // The look-up only helps: the method is stored as typed.
        return std::nullopt;
    }
}

// Taxes past the total leave an amount before taxes of the wrong sign in
// every report: a slip of a figure, said before anything is saved. A refund
// (a negative total) is asked in its own words.
bool DialogueDepense::taxes_acceptees(const moteur::Decimal& total, const depenses::Details& d) {
    // No value means the taxes fit. For example, taxes of 12 on a total of 10 would leave -2
    // before taxes, and the user is asked.
    const std::optional<depenses::TaxesAuDelaDuTotal> trop = depenses::taxes_au_dela_du_total(total, d);
    if (!trop) return true;
    // A total of zero is not a refund and gets the wording of a purchase.
    const bool remboursement = total < moteur::Decimal();
    const QString texte =
        (remboursement
             ? tr("Les taxes remboursées (%1) dépassent le total remboursé (%2) : le montant avant taxes serait de "
                  "%3.\n\nLe total est ce qui a été remboursé, taxes comprises; les taxes se recopient telles "
                  "qu'écrites sur la note de crédit du fournisseur.")
             : tr("Les taxes payées (%1) dépassent le total de la dépense (%2) : le montant avant taxes serait de "
                  "%3.\n\nLe total est ce qui a été payé, taxes comprises; les taxes se recopient telles qu'écrites "
                  "sur le reçu."))
            .arg(argent(trop->taxes), argent(total), argent(trop->avant_taxes));
    if (question(this, tr("Dépense"), texte, {tr("Enregistrer quand même"), tr("Corriger les montants")},
                 QMessageBox::No) == QMessageBox::Yes) {
        return true;
    }
    montant_->setFocus();
    return false;
}

// Runs the checks first, then the questions, then one write, so that each early return leaves the
// database as it was. The supplier comes before the payment method: declining "Divers" ends the
// save before anything is asked about the method.
bool DialogueDepense::_sauver() {
    if (!widgets_dates::dates_lisibles(*this, tr("Dépense"))) return false;
    moteur::Decimal total;
    depenses::Details d;
    // The figures are declared outside the lambda because it only fills them; a false from
    // lire_saisie ends the save before they are used.
    if (!lire_saisie(this, tr("Dépense"), [&] {
            total = nombre_requis(*montant_, tr("Montant total"));
            d.tps_payee = nombre_ou_rien(*tps_, tr("TPS payée"));
            d.tvq_payee = nombre_ou_rien(*tvq_, tr("TVQ payée"));
        })) {
        return false;
    }
    if (!taxes_acceptees(total, d)) return false;
    const std::optional<Fournisseur> fournisseur = _choisir_fournisseur();
    if (!fournisseur) return false;
    // Must stay ahead of the reading of methode_ below, since _choisir_methode may replace the
    // text of that field.
    depenses::SaisiesListes listes{fournisseur->saisi, _choisir_methode()};
    // Empty when the supplier was typed rather than picked; the name then travels in listes.
    d.fournisseur_id = fournisseur->id;
    d.no_facture = saisi(no_facture_->text());
    d.description = saisi(description_->text());
    d.categorie = saisi(categorie_->currentText());
    d.methode = saisi(methode_->currentText());

    depenses::DepenseEnregistree fait;
    const std::string date = date_->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // The lambda hands back only the id, so the whole result is kept in fait for the payment
    // method check that follows.
    if (!enregistrer_fiche(this, conn_, tr("Dépense"), did_, [&] {
            fait = depenses::enregistrer_depense(conn_, did_, date, total, d, listes);
            return fait.id;
        })) {
        return false;
    }
    // A payment method just added is offered from now on.
    if (fait.methode_ajoutee) {
        const QString nom = QString::fromStdString(*fait.methode_ajoutee);
        // This search is exact and case-sensitive, unlike the one in _choisir_methode, and keeps a
        // second save from adding the same entry twice.
        if (methode_->findText(nom) < 0) methode_->addItem(nom);
    }
    return true;
}

void DialogueDepense::_suggerer_taxes() {
    const std::pair<QString, QString> affiche{tps_->text(), tvq_->text()};
    const bool vides = affiche.first.trimmed().isEmpty() && affiche.second.trimmed().isEmpty();
    // While nothing has been suggested, suggestion_ is empty and differs from any pair, so figures
    // already in the fields are kept. The two texts are compared together: after a suggestion of
    // 5.00 and 9.98, changing only the second to 9.97 protects both.
    if (!vides && affiche != suggestion_) return;  // the user's own figures are never overwritten
    moteur::Decimal total;
    try {
        total = moteur::premier_demarrage::decimal_qc(montant_->text().toStdString());
    } catch (const moteur::ErreurValidation&) {
        // A total that cannot be read yet leaves the fields and the last suggestion as they are;
        // _sauver is where a bad amount stops the user.
        return;
    }
    const std::string date = date_->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // Both texts start empty, so a tax with no amount for that date clears its field instead of
    // leaving the previous suggestion there.
    std::pair<QString, QString> suggere;
    for (const auto& [code, montant] : moteur::taxes::suggerer_taxes_incluses(conn_, date, total)) {
        if (code == "TPS") suggere.first = deux_decimales(montant);
        if (code == "TVQ") suggere.second = deux_decimales(montant);
    }
    tps_->setText(suggere.first);
    tvq_->setText(suggere.second);
    // Remembered exactly as displayed, which lets the next call tell an untouched suggestion from
    // the user's own figures.
    suggestion_ = suggere;
}

}  // namespace app::fiches
