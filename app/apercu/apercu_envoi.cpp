// The preview's roads that leave or settle the document: the e-mail (also
// used by the overdue reminder, with its own subject and body) and the
// payment of an issued invoice.

#include "apercu_facture.h"
#include "courriel.h"
#include "paiement.h"

#include "app/commun/demandes.h"

#include "moteur/commun/erreurs.h"

namespace app::apercu {

void ApercuFacture::_courriel(const std::optional<QString>& sujet, const std::optional<QString>& corps) {
    QString refus;
    const auto ecrire = [&](const std::filesystem::path& pdf) {
        try {
            _ecrire_pdf(pdf);
            return true;
        } catch (const moteur::ErreurFichier& e) {
            refus = QString::fromUtf8(e.what());
            return false;
        }
    };
    const auto voie = courriel::envoyer_document(this, conn, fid, nom_type.toStdString(),
                                                 statut == "brouillon" ? std::nullopt : numero, sujet, corps, ecrire);
    // The PDF could not be written: no message leaves without its attachment.
    if (!voie && !refus.isEmpty()) avertissement(this, tr("Courriel"), refus);
}

void ApercuFacture::_marquer_payee() {
    marquer_payee(this, conn, fid, [this](const moteur::factures::ResultatPaiement&) { _rendre_a_nouveau(); });
}

}  // namespace app::apercu
