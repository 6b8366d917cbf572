/*
 * Lists the expenses of a chosen period above their tax totals, and deletes the chosen one once
 * confirmed. The constructor builds the page and leaves the first fill to premier_chargement;
 * later, a change of period or a deletion calls recharger, which runs remplir to read rows and
 * totals anew. Creating or opening an expense is only requested, through signals the window
 * answers. The delete goes through ecrire, so it is committed or undone before the list is read
 * again.
 */
#include "onglet_depenses.h"

#include "moteur/documents/vues_listes.h"

#include "app/commun/clavier.h"
#include "app/commun/consultation.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/montant_texte.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/tri_colonnes.h"
#include "app/commun/widgets_dates.h"

#include "moteur/fiches/depenses.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace app::onglets {

namespace vues = moteur::vues_listes;

namespace {

// The columns after the icon one: "Date", "Fournisseur", "Catégorie",
// "Montant", "TPS", "TVQ".
constexpr int COLONNE_DATE = 1;
// The labels given to table_liste leave out the icon column, so its fourth label, "Montant", is
// column 4. Moving a label there means changing these constants, which place both the figure
// columns and the sort keys.
constexpr int COLONNE_MONTANT = 4;
constexpr int COLONNE_TPS = 5;
constexpr int COLONNE_TVQ = 6;

// A tax paid, with its dollar sign like the amount beside it; nothing when none.
QString dollars_ou_vide(const std::optional<moteur::Decimal>& d) {
    // No tax recorded gives an empty cell, while a recorded tax of zero still shows as an amount.
    return d ? argent(*d) : QString();
}

}  // namespace

OngletDepenses::OngletDepenses(moteur::bd::Connexion& conn, QWidget* parent) : OngletListe(conn, parent) {
    auto* page = new QVBoxLayout(this);
    const BarreFiches barre = barre_fiches(this, tr("&Nouvelle dépense"));
    consultation::relier(barre.nouveau, &QPushButton::clicked, this, [this] { demander(&OngletDepenses::nouvelle_depense); });
    auto* supprimer = consultation::relier(new QPushButton(QStringLiteral("🗑 ") + tr("S&upprimer"), this),
                                           &QPushButton::clicked, this, [this] { supprimer_depense_sel(); });
    barre.disposition->addWidget(supprimer);
    page->addLayout(barre.disposition);

    const BarrePeriode periode = barre_periode(this, [this] { recharger(); });
    d_du_ = periode.du;
    d_au_ = periode.au;
    d_du_->setObjectName(QStringLiteral("d_du"));
    d_au_->setObjectName(QStringLiteral("d_au"));
    page->addLayout(periode.disposition);

    tbl_dep_ = table_liste({tr("Date"), tr("Fournisseur"), tr("Catégorie"), tr("Montant"), tr("TPS"), tr("TVQ")}, 1, this);
    colonnes_de_chiffres(tbl_dep_, {COLONNE_MONTANT, COLONNE_TPS, COLONNE_TVQ});
    tbl_dep_->setObjectName(QStringLiteral("tbl_dep"));
    tbl_dep_->setAccessibleName(tr("Liste des dépenses"));
    phrase_sans_choix(tbl_dep_, tr("Choisissez d'abord une dépense dans la liste."));
    relier_fiches(tbl_dep_, barre.modifier, &OngletDepenses::ouvrir_depense);
    page->addWidget(tbl_dep_);
    lbl_tot_d_ = new QLabel(this);
    lbl_tot_d_->setObjectName(QStringLiteral("lbl_tot_d"));
    lbl_tot_d_->setAlignment(Qt::AlignRight);
    page->addWidget(lbl_tot_d_);
    // Last, because it may call remplir at once, which uses the period fields, the table and the
    // totals label.
    premier_chargement();
}

void OngletDepenses::remplir() {
    const vues::Periode p = periode(d_du_, d_au_);
    const std::vector<vues::LigneDepense> liste = vues::depenses(conn(), p, vues::limite(conn()));
    tbl_dep_->setUpdatesEnabled(false);
    redimensionner_fiches(tbl_dep_, static_cast<int>(liste.size()));
    int r = 0;
    for (const vues::LigneDepense& d : liste) {
        ecrire_fiche(tbl_dep_, r, d.id,
                     {d.date, d.fournisseur, d.categorie, argent(d.montant_total),
                      dollars_ou_vide(d.tps), dollars_ou_vide(d.tvq)});
        // The sort keys come from the values themselves, since amounts compared as displayed text
        // would put 100 before 20.
        tri::poser(tbl_dep_, r, COLONNE_DATE, tri::date(d.date));
        tri::poser(tbl_dep_, r, COLONNE_MONTANT, tri::nombre(d.montant_total));
        tri::poser(tbl_dep_, r, COLONNE_TPS, tri::nombre(d.tps));
        tri::poser(tbl_dep_, r, COLONNE_TVQ, tri::nombre(d.tvq));
        ++r;
    }
    // Sorted only after the loop, which addresses rows by r: a sort midway would move rows still
    // being written.
    tri::retrier(tbl_dep_);
    ajuster_colonnes(tbl_dep_);
    tbl_dep_->setUpdatesEnabled(true);

    // The totals are asked for the whole period, without the limit given to the list, so they can
    // exceed the sum of the rows shown.
    const vues::TotauxDepenses t = vues::totaux_depenses(conn(), p);
    lbl_tot_d_->setText(tr("Total %1 · TPS %2 · TVQ %3 · Avant taxes %4")
                            .arg(argent(t.total), argent(t.tps), argent(t.tvq), argent(t.avant_taxes)));
}

void OngletDepenses::supprimer_depense_sel() {
    const std::optional<int> rangee = rangee_choisie(tbl_dep_);
    if (!rangee) return;
    const std::optional<qint64> id = id_de_ligne(tbl_dep_, *rangee);
    const QString texte = tr("Supprimer cette dépense?") + QStringLiteral("\n\n") +
                          tr("Rappel ami : gardez le reçu papier 6 ans (c'est la pièce). Et si elle a déjà été "
                             "transmise à votre comptable, mieux vaut la corriger que la faire disparaître.");
    if (question(this, tr("Supprimer la dépense"), texte, {tr("Supprimer la dépense"), tr("Annuler")}) !=
        QMessageBox::Yes) {
        return;
    }
    try {
        // ecrire undoes a failed delete and throws the error again, so the catch below only has to
        // tell the user.
        ecrire("suppression_depense", [&] { moteur::depenses::supprimer_depense(conn(), *id); });
    } catch (const std::exception& e) {
        // A closed year or a refused write: the list stays as it was.
        avertissement(this, tr("Supprimer"), texte_echec(e));
        return;
    }
    // Its neighbour is the current row, for the next action.
    clavier::garder_rangees_de({tbl_dep_}, [this] { recharger(); }, clavier::Rangee::apres_action);
}

}  // namespace app::onglets
