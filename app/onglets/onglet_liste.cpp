#include "onglet_liste.h"

#include "app/commun/clavier.h"
#include "app/commun/zone_cedante.h"

#include "moteur/stockage/bd.h"

namespace app::onglets {

void OngletListe::recharger() { clavier::garder_rangees(this, [this] { remplir(); }, clavier::Rangee::meme_fiche); }

void OngletListe::assurer_a_jour() {
    if (a_jour_) return;
    a_jour_ = true;
    clavier::garder_rangees(this, [this] { recharger(); });
}

QSize OngletListe::sizeHint() const { return layout() != nullptr ? layout()->sizeHint() : QWidget::sizeHint(); }

void OngletListe::premier_chargement() {
    // The list keeps its rows in sight: the buttons and filters above it give way first.
    ceder_au_dessus_de_la_liste(this);
    clavier::suivre_l_ecran(this);
    if (differes_ > 0) {
        a_jour_ = false;
    } else {
        recharger();
    }
}

void OngletListe::ecrire(const char* nom, const std::function<void()>& travail) {
    try {
        {
            moteur::bd::PointSauvegarde point(conn_, nom);
            travail();
            point.valider();
        }
        conn_.commit();
    } catch (...) {
        // The savepoint is undone; a refused commit leaves the transaction
        // open, and it holds nothing else: the interface commits each action.
        if (conn_.transaction_ouverte()) conn_.rollback();
        throw;
    }
}

}  // namespace app::onglets
