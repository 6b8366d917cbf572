/*
 * Lists the suppliers in a table, with no filter or period, and passes requests to create or open
 * one to the window through signals. The constructor ends with premier_chargement, which fills the
 * list at once or leaves it for when the tab is shown; each later recharger runs remplir again.
 */
#include "onglet_fournisseurs.h"

#include "moteur/documents/vues_listes.h"

#include "app/commun/consultation.h"
#include "app/commun/filet.h"
#include "app/commun/tri_colonnes.h"

#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app::onglets {

namespace vues = moteur::vues_listes;

OngletFournisseurs::OngletFournisseurs(moteur::bd::Connexion& conn, QWidget* parent) : OngletListe(conn, parent) {
    auto* page = new QVBoxLayout(this);
    const BarreFiches barre = barre_fiches(this, tr("&Nouveau fournisseur"));
    consultation::relier(barre.nouveau, &QPushButton::clicked, this,
                         [this] { demander(&OngletFournisseurs::nouveau_fournisseur); });
    tbl_fo_ = table_liste({tr("Nom"), tr("Téléphone"), tr("Courriel"), tr("Catégorie par défaut"), tr("Actif")}, 0, this);
    tbl_fo_->setObjectName(QStringLiteral("tbl_fo"));
    tbl_fo_->setAccessibleName(tr("Liste des fournisseurs"));
    phrase_sans_choix(tbl_fo_, tr("Choisissez d'abord un fournisseur dans la liste."));
    relier_fiches(tbl_fo_, barre.modifier, &OngletFournisseurs::ouvrir_fournisseur);
    page->addLayout(barre.disposition);
    page->addWidget(tbl_fo_);
    // Last, because remplir may run right away and needs tbl_fo_.
    premier_chargement();
}

void OngletFournisseurs::remplir() {
    const std::vector<vues::LigneFournisseur> liste = vues::fournisseurs(conn());
    redimensionner_fiches(tbl_fo_, static_cast<int>(liste.size()));
    int r = 0;
    for (const vues::LigneFournisseur& f : liste)
        ecrire_fiche(tbl_fo_, r++, f.id, {f.nom, f.telephone, f.courriel, f.categorie_defaut, oui_non(f.actif)});
    // The user's sort order is applied again only when all rows are written, as r must keep
    // matching the row during the loop.
    tri::retrier(tbl_fo_);
    ajuster_colonnes(tbl_fo_);
}

}  // namespace app::onglets
