// The entries whose windows come with later work: each says so through the
// door of questions and does nothing else. Putting a window in means
// replacing its body here.

#include "fenetre_principale.h"

#include "app/commun/demandes.h"

#include "moteur/chemins.h"

namespace app {

void FenetrePrincipale::_bientot() {
    information(this, QString::fromUtf8(moteur::chemins::NOM_APP), tr("Bientôt disponible."));
}

void FenetrePrincipale::nouvelle_facture() { _bientot(); }
void FenetrePrincipale::nouvelle_soumission() { _bientot(); }
void FenetrePrincipale::nouveau_client() { _bientot(); }
void FenetrePrincipale::nouvelle_depense() { _bientot(); }
void FenetrePrincipale::nouvel_article() { _bientot(); }
void FenetrePrincipale::nouveau_fournisseur() { _bientot(); }
void FenetrePrincipale::_importer(const QString&) { _bientot(); }
void FenetrePrincipale::_exporter(const QString&) { _bientot(); }
void FenetrePrincipale::rapport_comptable() { _bientot(); }
void FenetrePrincipale::_rapport_listes() { _bientot(); }
void FenetrePrincipale::_paquet_comptable(const std::optional<QString>&, const std::optional<QString>&) { _bientot(); }
void FenetrePrincipale::_fermer_annee() { _bientot(); }
void FenetrePrincipale::_annees_fermees() { _bientot(); }
void FenetrePrincipale::_signaler_probleme() { _bientot(); }
void FenetrePrincipale::_formation(const QString&) { _bientot(); }

void FenetrePrincipale::_ouvrir_editeur(std::int64_t) {
    // The draft already exists: the window shows it once rebuilt.
    _bientot();
    _maj_titre();
    rafraichir();
}

}  // namespace app
