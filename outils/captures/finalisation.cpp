// Captures of the dialogs around issuing and payment: the tax numbers
// request, the issue confirmation with "Déjà payée", and the payment dialog.

#include "commun.h"
#include "demandes_capture.h"

#include "app/apercu/paiement.h"
#include "app/editeur/emission.h"
#include "app/editeur/numeros_taxes.h"

#include "moteur/commun/horloge.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QWidget>

#include <filesystem>

namespace {

using captures::enregistrer;
namespace fs = std::filesystem;

bool capturer_numeros_taxes(const fs::path& dossier) {
    QWidget parent;
    app::editeur::DialogueNumerosTaxes d(&parent);
    d.adjustSize();
    return enregistrer(d, dossier / "finalisation_numeros_taxes.png", d.sizeHint());
}

// The issue's own confirmation box, saved instead of run, left unanswered.
bool capturer_confirmation(const fs::path& dossier) {
    QWidget parent;
    captures::DemandesCapture capture(dossier / "finalisation_confirmation.png", QDialog::Rejected);
    app::installer_demandes(&capture);
    bool payee = false;
    app::editeur::confirmer_emission(&parent, "facture", moteur::horloge::aujourdhui(), false, payee);
    app::reinitialiser_demandes();
    return capture.ok;
}

bool capturer_paiement(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const auto fid =
        conn.valeur("SELECT id FROM facture WHERE statut='emise' AND type_doc='facture' ORDER BY id LIMIT 1").entier_opt();
    if (!fid) return false;
    QWidget apercu;
    app::apercu::DialoguePaiement d(conn, *fid, &apercu);
    d.adjustSize();
    return enregistrer(d, dossier / "finalisation_paiement.png", d.sizeHint());
}

const captures::Inscription numeros{{"finalisation_numeros_taxes", captures::Compagnie::neuve, capturer_numeros_taxes}};
const captures::Inscription confirmation{{"finalisation_confirmation", captures::Compagnie::neuve, capturer_confirmation}};
const captures::Inscription paiement{{"finalisation_paiement", captures::Compagnie::demonstration, capturer_paiement}};

}  // namespace
