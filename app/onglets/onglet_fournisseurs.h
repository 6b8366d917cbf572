#pragma once
// The suppliers tab: every supplier, the living ones first, opened from the
// list or created with "Nouveau fournisseur".

#include "onglet_liste.h"

class QTableWidget;

namespace app::onglets {

class OngletFournisseurs : public OngletListe {
    Q_OBJECT
public:
    OngletFournisseurs(moteur::bd::Connexion& conn, QWidget* parent = nullptr);

    QTableWidget* tbl_fo() const { return tbl_fo_; }

signals:
    void nouveau_fournisseur();
    void ouvrir_fournisseur(qint64 id);

protected:
    void remplir() override;

private:
    QTableWidget* tbl_fo_ = nullptr;
};

}  // namespace app::onglets
