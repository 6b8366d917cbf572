#pragma once
// The catalogue tab: every article, the living ones first, opened from the
// list or created with "Nouvel article".

#include "onglet_liste.h"

class QTableWidget;

namespace app::onglets {

class OngletCatalogue : public OngletListe {
    Q_OBJECT
public:
    OngletCatalogue(moteur::bd::Connexion& conn, QWidget* parent = nullptr);

    QTableWidget* tbl_art() const { return tbl_art_; }

signals:
    void nouvel_article();
    void ouvrir_article(qint64 id);

protected:
    void remplir() override;

private:
    QTableWidget* tbl_art_ = nullptr;
};

}  // namespace app::onglets
