#include "onglet_fournisseurs.h"

#include "moteur/vues_listes.h"

#include "app/commun/filet.h"

#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app::onglets {

namespace vues = moteur::vues_listes;

OngletFournisseurs::OngletFournisseurs(moteur::bd::Connexion& conn, QWidget* parent) : OngletListe(conn, parent) {
    auto* page = new QVBoxLayout(this);
    const BarreFiches barre = barre_fiches(this, tr("Nouveau fournisseur"));
    connect(barre.nouveau, &QPushButton::clicked, this,
            garde([this] { demander(&OngletFournisseurs::nouveau_fournisseur); }));
    tbl_fo_ = table_liste({tr("Nom"), tr("Téléphone"), tr("Courriel"), tr("Catégorie par défaut"), tr("Actif")}, 0, this);
    tbl_fo_->setObjectName(QStringLiteral("tbl_fo"));
    relier_fiches(tbl_fo_, barre.modifier, &OngletFournisseurs::ouvrir_fournisseur);
    page->addLayout(barre.disposition);
    page->addWidget(tbl_fo_);
    premier_chargement();
}

void OngletFournisseurs::recharger() {
    const std::vector<vues::LigneFournisseur> liste = vues::fournisseurs(conn());
    vider_et_dimensionner(tbl_fo_, static_cast<int>(liste.size()));
    int r = 0;
    for (const vues::LigneFournisseur& f : liste) {
        const QStringList textes{QString::fromStdString(f.nom), QString::fromStdString(f.telephone),
                                 QString::fromStdString(f.courriel), QString::fromStdString(f.categorie_defaut),
                                 oui_non(f.actif)};
        remplir_rangee(tbl_fo_, r++, cellule_modifier(f.id), textes);
    }
    ajuster_colonnes(tbl_fo_);
}

}  // namespace app::onglets
