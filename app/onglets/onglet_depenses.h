#pragma once
// The expenses tab: the supplier invoices of a period with the period's
// totals, opened from the list, added, or deleted after a reminder to keep
// the receipt.

#include "onglet_liste.h"

class QLabel;
class QTableWidget;

namespace app::onglets {

class OngletDepenses : public OngletListe {
    Q_OBJECT
public:
    OngletDepenses(moteur::bd::Connexion& conn, QWidget* parent = nullptr);

    // Refills the list and the totals for the period the fields show.
    // Deletes the current row's expense once confirmed.
    void supprimer_depense_sel();

    widgets_dates::ChampDate* d_du() const { return d_du_; }
    widgets_dates::ChampDate* d_au() const { return d_au_; }
    QTableWidget* tbl_dep() const { return tbl_dep_; }
    QLabel* lbl_tot_d() const { return lbl_tot_d_; }

signals:
    void nouvelle_depense();
    void ouvrir_depense(qint64 id);

protected:
    void remplir() override;

private:
    widgets_dates::ChampDate* d_du_ = nullptr;
    widgets_dates::ChampDate* d_au_ = nullptr;
    QTableWidget* tbl_dep_ = nullptr;
    QLabel* lbl_tot_d_ = nullptr;
};

}  // namespace app::onglets
