/*
 * Lists the catalogue's articles in a table and passes on requests to create or open one. The
 * constructor builds the bar and the table before asking for the first load, because remplir
 * writes straight into that table. Each fill reads the articles again and rewrites the rows.
 */
#include "onglet_catalogue.h"

#include "moteur/documents/vues_listes.h"

#include "app/commun/consultation.h"
#include "app/commun/filet.h"
#include "app/commun/libelles.h"
#include "app/commun/montant_texte.h"
#include "app/commun/tri_colonnes.h"

#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app::onglets {

namespace vues = moteur::vues_listes;

OngletCatalogue::OngletCatalogue(moteur::bd::Connexion& conn, QWidget* parent) : OngletListe(conn, parent) {
    auto* page = new QVBoxLayout(this);
    const BarreFiches barre = barre_fiches(this, tr("&Nouvel article"));
    consultation::relier(barre.nouveau, &QPushButton::clicked, this, [this] { demander(&OngletCatalogue::nouvel_article); });
    tbl_art_ = table_liste({tr("Code"), tr("Libellé"), tr("Type"), tr("Prix"), tr("Nature"), tr("Actif")}, 1, this);
    // Column 0 comes before the titles, so Prix, the fourth title, is column 4; remplir uses the
    // same index for its sort key.
    colonnes_de_chiffres(tbl_art_, {4});
    tbl_art_->setObjectName(QStringLiteral("tbl_art"));
    tbl_art_->setAccessibleName(tr("Articles du catalogue"));
    phrase_sans_choix(tbl_art_, tr("Choisissez d'abord un article dans la liste."));
    relier_fiches(tbl_art_, barre.modifier, &OngletCatalogue::ouvrir_article);
    page->addLayout(barre.disposition);
    page->addWidget(tbl_art_);
    premier_chargement();
}

void OngletCatalogue::remplir() {
    const std::vector<vues::LigneArticle> articles = vues::articles(conn());
    tbl_art_->setUpdatesEnabled(false);
    redimensionner_fiches(tbl_art_, static_cast<int>(articles.size()));
    const QString oui = oui_non(true);
    const QString non = oui_non(false);
    int r = 0;
    for (const vues::LigneArticle& a : articles) {
        // A "texte" article shows a dash, a priced one its amount, and one without a price an
        // empty cell.
        const QString prix = a.type_art == "texte" ? QStringLiteral("—")
                             : a.prix            ? dollars(prix_texte(*a.prix))
                                                 : QString();
        ecrire_fiche(tbl_art_, r, a.id,
                     {a.code, a.libelle, libelles::type_article(a.type_art), prix, libelles::nature(a.nature), a.actif ? oui : non});
        // Sorts by number rather than by shown text, where 100 would come before 20. The row index
        // moves on only here, after both writes to the row.
        tri::poser(tbl_art_, r++, 4, tri::nombre(a.prix));
    }
    tri::retrier(tbl_art_);
    ajuster_colonnes(tbl_art_);
    tbl_art_->setUpdatesEnabled(true);
}

}  // namespace app::onglets
