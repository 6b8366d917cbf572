#pragma once
// The clients tab: search over names and company, the archived view, and the
// archiving (never the deletion) of a client.

#include "onglet_liste.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;

namespace app::onglets {

class OngletClients : public OngletListe {
    Q_OBJECT
public:
    OngletClients(moteur::bd::Connexion& conn, QWidget* parent = nullptr);

    // Refills the list from the search text and the archived view, at once.
    // Archives the current row's client, or offers to reactivate an archived
    // one; the walk-in client stays.
    void archiver_client_sel();

    QLineEdit* cli_filtre() const { return cli_filtre_; }
    QTableWidget* tbl_cli() const { return tbl_cli_; }
    QCheckBox* cli_archives() const { return cli_archives_; }

signals:
    void nouveau_client();
    void ouvrir_client(qint64 id);

protected:
    void remplir() override;

private:
    QLineEdit* cli_filtre_ = nullptr;
    QTableWidget* tbl_cli_ = nullptr;
    QCheckBox* cli_archives_ = nullptr;
};

}  // namespace app::onglets
