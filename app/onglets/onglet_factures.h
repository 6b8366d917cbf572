#pragma once
// The invoices-and-quotes tab: drafts and the period's documents with their
// status colours, status and client filters, the footer of the period's
// totals and taxes, and the actions on the chosen document (preview, copy,
// conversion of a quote, deletion of a draft or quote, reminder of an overdue
// invoice).

#include "onglet_liste.h"

#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace app::onglets {

class OngletFactures : public OngletListe {
    Q_OBJECT
public:
    OngletFactures(moteur::bd::Connexion& conn, QWidget* parent = nullptr);

    // Refills the list and the footer from the period and the two filters.
    // Refills the client filter with the living clients, back on "Tous les clients".
    void recharger_filtre_client();

    // The chosen row's document.
    struct Selection {
        qint64 id = 0;
        QString type_doc;
        QString statut;  // the status code the row was listed with
    };
    // The current row's document; none after telling the user to choose one.
    std::optional<Selection> fid_sel();

    // Makes document `id` the list's current row, selected, in sight and with
    // the focus: a filter that hides it goes back to every status and client,
    // and the period widens to its date (or narrows to that one day when the
    // rows read end before it). False when even then the list cannot show it.
    bool montrer_document(qint64 id);

    // Opens row `rangee`: drafts and quotes in the editor, the others in the preview.
    void ligne_facture(int rangee);
    void visualiser_sel();
    void copier_sel();
    void choisir_conversion();
    void convertir_sel(bool supprimer = false);
    void note_credit_sel();
    void supprimer_sel();
    void relancer_sel();

    widgets_dates::ChampDate* f_du() const { return f_du_; }
    widgets_dates::ChampDate* f_au() const { return f_au_; }
    QTableWidget* tbl() const { return tbl_; }
    QComboBox* filtre_statut() const { return filtre_statut_; }
    // The client filter, its clients read.
    QComboBox* filtre_client();
    QPushButton* b_convertir() const { return b_convertir_; }
    QLabel* lbl_tot_f() const { return lbl_tot_f_; }

signals:
    void nouvelle_facture();
    void nouvelle_soumission();
    // A draft or a quote to open in the editor (also a copy or a conversion just made).
    void ouvrir_editeur(qint64 id);
    // An issued document to open in the preview; nothing is reloaded afterwards.
    void ouvrir_apercu(qint64 id);
    // The overdue invoice's reminder, to be sent with its PDF by the mail client.
    void courriel_relance(qint64 id, const QString& sujet, const QString& corps);

protected:
    void remplir() override;

private:
    // After an action on the chosen row: the row it added, else the same
    // one, else its neighbour is current.
    void recharger_apres_action();
    // Makes the row of `id` current; false when the list does not show it.
    bool choisir_document(qint64 id);
    void construire_filtres(RangeeSouple* barre);
    RangeeSouple* construire_actions();
    void remplir_table(const moteur::vues_listes::ListeDocuments& liste);
    void remplir_filtre_client();
    void ecrire_pied(const moteur::vues_listes::Periode& periode, const QString& filtre, int masquees);

    widgets_dates::ChampDate* f_du_ = nullptr;
    widgets_dates::ChampDate* f_au_ = nullptr;
    QTableWidget* tbl_ = nullptr;
    QComboBox* filtre_statut_ = nullptr;
    QComboBox* filtre_client_ = nullptr;
    QPushButton* b_convertir_ = nullptr;
    QLabel* lbl_tot_f_ = nullptr;
};

}  // namespace app::onglets
