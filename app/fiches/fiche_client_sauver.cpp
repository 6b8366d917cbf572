// The card's save: the name check, the look-alike check, then the client
// written by the engine in one go and committed.

#include "fiche_client.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/gestion.h"

#include "moteur/commun/saisies.h"
#include "moteur/documents/provinces.h"
#include "moteur/fiches/archivage.h"

#include <QLineEdit>

namespace app::fiches {

bool DialogueClient::_sauver() {
    const moteur::clients::Fiche f = fiche();
    try {
        // An address that reaches no one, said on its own field.
        moteur::saisies::courriel(f.courriel, "Le courriel");
    } catch (const moteur::ErreurValidation& refus) {
        avertissement(this, tr("Client"), QString::fromUtf8(refus.what()));
        courriel->setFocus(Qt::OtherFocusReason);
        return false;
    }
    try {
        moteur::clients::valider(f);
    } catch (const moteur::ErreurValidation& refus) {
        avertissement(this, tr("Client"), QString::fromUtf8(refus.what()));
        return false;
    }
    if (!_verifier_doublons()) return false;
    // The look-alike check may have filled empty fields from a reactivated client.
    const moteur::clients::Fiche a_ecrire = fiche();
    // A new client's taxes follow its province: none is assumed. One stored
    // without it (an older base, an import that could not tell) is told so
    // on its card, and saved as the user leaves it.
    if (!cid && a_ecrire.province.empty()) {
        avertissement(this, tr("Client"), QString::fromUtf8(moteur::clients::PROVINCE_A_CHOISIR));
        province->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // No supply bears the harmonised tax with the TPS or the TVQ: the card
    // says which box to tick, and the focus goes to it.
    if (const std::optional<std::string> refus = moteur::clients::refus_fiche(conn, a_ecrire)) {
        avertissement(this, tr("Client"), QString::fromStdString(*refus));
        _viser_case_a_cocher(a_ecrire.province);
        return false;
    }
    std::optional<std::int64_t> ecrit;
    if (!agir(this, conn, tr("Client"), [&] { ecrit = moteur::clients::enregistrer(conn, a_ecrire, cid); })) {
        // Nothing was committed: the card keeps the id it had.
        return false;
    }
    cid = ecrit;
    dernier_id = cid;
    _recharger_journal();
    gestion::marquer_sauve(this);
    return true;
}

void DialogueClient::_viser_case_a_cocher(const std::string& code_province) {
    for (const auto& [code, boite] : taxes_hors) {
        if (!boite->isChecked() && moteur::provinces::s_applique(code, code_province) == false) {
            boite->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    province->setFocus(Qt::OtherFocusReason);
}

bool DialogueClient::_verifier_doublons() {
    moteur::archivage::Sonde sonde;
    sonde.nom_famille = nom_famille->text().toStdString();
    sonde.prenom = prenom->text().toStdString();
    sonde.compagnie = compagnie->text().toStdString();
    sonde.telephone = telephone->text().toStdString();
    sonde.courriel = courriel->text().toStdString();
    sonde.exclure_id = cid;
    std::vector<moteur::archivage::Semblable> trouves;
    try {
        trouves = moteur::archivage::doublons_client(conn, sonde);
    } catch (const moteur::Erreur&) {
        // An older base the search cannot read: saved unchecked.
        return true;
    }
    if (trouves.empty()) return true;
    const moteur::archivage::Semblable& d = trouves.front();
    QStringList raisons;
    for (const std::string& r : d.raisons) raisons << QString::fromStdString(r);
    // The templates are translated whole; the label and the reasons come after.
    const auto remplir = [&](QString modele) {
        return modele.replace(QStringLiteral("{0}"), QString::fromStdString(d.etiquette))
            .replace(QStringLiteral("{1}"), raisons.join(QStringLiteral(", ")));
    };
    if (d.archive) {
        const auto reponse = question(
            this, tr("Ce client existe déjà"),
            remplir(tr("« {0} » est déjà dans vos fiches, archivé ({1}).\n\nLe réactiver plutôt que d'en créer un "
                       "deuxième?\nVous garderez tout son historique.")),
            {tr("Réactiver"), tr("Créer une deuxième fiche"), tr("Annuler")}, QMessageBox::Yes);
        if (reponse == QMessageBox::Yes) return reactiver(d.id);
        return reponse == QMessageBox::No;
    }
    const auto reponse = question(
        this, tr("Ce client existe peut-être déjà"),
        remplir(tr("« {0} » lui ressemble beaucoup ({1}).\n\nEnregistrer quand même une nouvelle fiche?")),
        {tr("Créer une nouvelle fiche"), tr("Revenir à la saisie")}, QMessageBox::No);
    return reponse == QMessageBox::Yes;
}

bool DialogueClient::reactiver(std::int64_t id) {
    if (!agir(this, conn, tr("Client"), [&] { moteur::archivage::reactiver(conn, "client", id); })) return false;
    cid = id;
    // What is stored fills what the user left empty, so that the save that
    // follows never blanks the client's stored details.
    charger(id, true);
    return true;
}

}  // namespace app::fiches
