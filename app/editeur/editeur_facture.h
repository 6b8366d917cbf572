#pragma once
// The invoice and quote editor: one window for a new document, a stored
// draft or an issued quote. Its parts live in files of their own: the frame,
// status and closing (editeur_facture.cpp), the client row (entete_client),
// the dates row (entete_dates), the delivery zone (livraison), the line grid
// (grille_lignes), the recurrence and notes rows (notes_recurrence), the live
// totals (totaux), the loading of a stored document (chargement) and the
// actions that write (actions_editeur).

#include "emission.h"

#ifndef Q_MOC_RUN
#include "moteur/commun/decimal.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/factures.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/stockage/bd.h"
#endif

#include <QDialog>
#include <QSize>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QAction;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QVBoxLayout;
class QWidget;

namespace app::widgets_dates {
class ChampDate;
}

namespace app::editeur {

// Item data role of a grid line's record (article id, line kind, nature).
inline constexpr int ROLE_META = 256;
// Item data role of a Qté or Prix cell's last text that kept the rule.
inline constexpr int ROLE_VALIDE = 257;
// Item data role set on a Qté or Prix cell whose text, kept as typed, breaks
// the rule: the totals count its last good text instead.
inline constexpr int ROLE_REFUSEE = 258;

// The word that starts the window title for a document kind ("Facture" for
// a kind that has none).
QString titre_type(const std::string& type_doc);

// One grid row read back as a document line.
struct LigneSaisie {
    std::string description;  // trimmed, never empty
    moteur::Decimal quantite;
    moteur::Decimal prix_unitaire;
    std::optional<std::int64_t> article_id;
    std::string type_ligne;  // service, bien or texte
    std::string nature;      // taxable, detaxee or exoneree
    std::string code;        // the code box's text, trimmed (may name no article)
    int rangee = 0;          // the grid row it was read from
};

// What the editor holds, as saving writes it: every text trimmed, an empty
// one absent; delivery values only while the delivery box is checked,
// recurrence values only for a ticked invoice.
struct ContenuEditeur {
    std::optional<std::int64_t> facture_id;
    std::string type_doc;
    std::string statut;
    std::optional<std::int64_t> client_id;
    bool client_occasionnel = false;
    std::optional<std::string> nom_occasionnel;
    std::optional<std::string> bon_commande;
    std::optional<std::string> condition_paiement;
    std::string date_emission;  // yyyy-MM-dd
    std::string date_echeance;
    bool livraison = false;
    std::optional<std::string> livre_a_nom;
    std::optional<std::string> livre_a_adresse;
    std::optional<std::string> mode_livraison;
    std::optional<std::string> livre_note;
    std::optional<std::string> note_client;
    std::optional<std::string> note_interne;
    bool est_recurrente = false;
    std::optional<std::string> frequence;
    std::optional<std::string> prochaine_echeance;
    bool po_obligatoire = false;
    std::vector<LigneSaisie> lignes;
};

// The figures the totals label shows: only the taxes the document owes, a
// credit note's negative as on paper.
struct TotauxAffiches {
    moteur::Decimal sous_total;
    std::vector<std::pair<std::string, moteur::Decimal>> taxes;  // code, amount
    moteur::Decimal total;
    // Why the issue would be refused on that date: shown in place of the
    // taxes and the total.
    std::optional<std::string> refus;
};

class EditeurFacture : public QDialog {
public:
    EditeurFacture(moteur::bd::Connexion& conn, std::optional<std::int64_t> facture_id = std::nullopt,
                   const std::string& type_doc = "facture", QWidget* parent = nullptr);
    ~EditeurFacture() override;

    // --- Hooks for the actions that write ----------------------------------
    // The editor's content; refuses with the parser's sentence at the first
    // quantity or price that does not read.
    ContenuEditeur contenu() const;
    // After a successful save: the new id, "Sauvegardé ✓" and fresh
    // snapshots, so closing asks only about what changed since.
    void marquer_enregistre(std::int64_t facture_id);
    // The figures of the last recomputation.
    const TotauxAffiches& totaux() const { return totaux_; }
    // Selects a client by id (the client card's new document); false when it
    // is not in the list.
    bool choisir_client(std::int64_t client_id);

    // The actions of the button bar; each returns true when it went through.
    bool _enregistrer();
    void _visualiser();
    void _finaliser();
    // What the issue and preview flows need of this window.
    HoteEmission _hote_emission();
    // The preview of a saved or issued document; with `payee`, the payment first.
    void _montrer_apercu(std::int64_t id, bool payee);

    // --- Attributes the Parts name -----------------------------------------
    moteur::bd::Connexion& conn;
    std::optional<std::int64_t> facture_id;
    std::string type_doc = "facture";
    std::string statut = "brouillon";
    std::optional<std::string> numero;
    std::optional<moteur::document_lu::Emetteur> _emetteur;
    bool _recalc_en_cours = false;
    bool _en_chargement = false;
    bool _livraison_demandee = false;
    bool _po_obligatoire = false;
    std::optional<std::int64_t> _occ_id;

    QComboBox* combo_client = nullptr;
    QLineEdit* nom_occ = nullptr;
    // Shown on a draft whose client's card names no province.
    QLabel* lbl_province_client = nullptr;
    QLabel* lbl_po = nullptr;
    QLineEdit* po = nullptr;
    widgets_dates::ChampDate* date_em = nullptr;
    widgets_dates::ChampDate* date_ech = nullptr;
    QComboBox* condition = nullptr;
    QCheckBox* cb_livraison = nullptr;
    QWidget* zone_livraison = nullptr;
    QComboBox* carnet = nullptr;
    QLineEdit* livre_nom = nullptr;
    QTextEdit* livre_adresse = nullptr;
    QComboBox* mode_liv = nullptr;
    QLineEdit* livre_note = nullptr;
    QTableWidget* table = nullptr;
    QCheckBox* rec = nullptr;
    QComboBox* rec_freq = nullptr;
    widgets_dates::ChampDate* rec_date = nullptr;
    QLabel* lbl_rec_raison = nullptr;
    QPushButton* b_notes = nullptr;
    QWidget* zone_notes = nullptr;
    QTextEdit* note_client = nullptr;
    QTextEdit* note_interne = nullptr;
    QLabel* lbl_saisie = nullptr;
    // lbl_saisie says a code that is not in the catalogue (not a refusal).
    bool code_inconnu_dit = false;
    QLabel* lbl_totaux = nullptr;
    QLabel* lbl_note = nullptr;
    QLabel* lbl_statut = nullptr;
    QPushButton* b_enregistrer = nullptr;
    QPushButton* b_visualiser = nullptr;
    QPushButton* b_finaliser = nullptr;

    // --- Client row ----------------------------------------------------------
    void _charger_clients(std::optional<std::int64_t> selection = std::nullopt);
    std::optional<std::int64_t> _client_id() const;
    bool _est_occasionnel() const;
    void _sync_client(const QString& texte);
    void _maj_po();
    void _maj_occasionnel();
    void _maj_province_client();
    void _nouveau_client();

    // --- Dates row -----------------------------------------------------------
    void _condition_choisie();

    // --- Delivery zone -------------------------------------------------------
    std::optional<int> _rangee_livraison() const;
    void _maj_ligne_livraison(const QString& mode);
    void _demander_tarif_livraison(const QString& texte);
    void _basculer_livraison(bool actif);
    void _charger_carnet();
    void _carnet_choisi();

    // --- Line grid -----------------------------------------------------------
    // A new row is empty unless given its values; an empty Qté counts as 1.
    void _ajouter_rangee(const QString& desc = {}, const QString& qte = {}, const QString& prix = {},
                         std::optional<std::int64_t> article_id = {},
                         const std::string& nature = "taxable", const std::string& type_ligne = "service",
                         std::optional<int> position = std::nullopt);
    void _supprimer_rangee();
    void _inserer_visible(int delta);
    void _entree_ligne();
    // The rows with a description, as document lines. A Qté or Prix that is
    // no number is refused (factures::RefusLigne) with its grid row.
    std::vector<LigneSaisie> _lignes_saisies() const;
    // The grid brought to `rangee`, its cell of `champ` the current one.
    void _aller_a_la_ligne(int rangee, moteur::factures::ChampLigne champ);
    // A stored price as the Prix cell shows it: with the sign the printed
    // document gives it (a credit note's negative); read back as stored.
    QString _prix_montre(const moteur::Decimal& prix) const;
    std::vector<moteur::catalogue::ArticleLigne> _articles();
    QComboBox* _combo_code(int rangee);
    // The columns and rows of the grid sized to its text: the longest code of
    // the catalogue whole in its box, the figures' columns grown with the text.
    void _dimensionner_grille();
    void _code_choisi(int rangee, QComboBox* combo);
    // Says, under the grid, that a code typed is not in the catalogue; a
    // known code takes that word back.
    void _dire_code(const QString& code, bool connu);
    void _menu_lignes(const QPoint& pos);
    // Shows the lines menu and gives the chosen action (tests answer here).
    std::function<QAction*(QMenu&, const QPoint&)> _executer_menu;
    void _changer_nature(int rangee, const std::string& nature);
    // A quantity or price beyond four decimals or 15 digits is refused as it
    // is typed: the cell keeps it, shown refused, the totals count its last
    // good text, and the sentence, naming the line, shows under the grid.
    void _verifier_saisie(QTableWidgetItem* item);
    void _quantite_par_defaut(QTableWidgetItem* item);
    bool eventFilter(QObject* obj, QEvent* ev) override;

    // --- Totals --------------------------------------------------------------
    void _recalculer();
    void _relier_totaux();

    // --- Recurrence and notes ------------------------------------------------
    void _maj_recurrente();
    void _basculer_notes(bool forcer = false);

    // --- Loading and status --------------------------------------------------
    void _charger();
    void _maj_statut_document();

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    void _construire_ligne_client(QVBoxLayout* lay);
    void _construire_ligne_dates(QVBoxLayout* lay);
    void _construire_livraison(QVBoxLayout* lay);
    void _construire_ligne_po(QVBoxLayout* lay);
    void _construire_grille(QVBoxLayout* lay);
    void _construire_recurrence(QVBoxLayout* lay);
    void _construire_notes(QVBoxLayout* lay);
    void _construire_bas();
    void _condition_par_defaut();
    void _choisir_condition_usuelle();
    void _completer_conditions();
    // A credit note's word on the invoice it credits, in the dates row.
    QLabel* _libelle_facture_creditee();
    void _prendre_instantane();
    // The grid as text, for the close guard.
    QStringList _etat_grille() const;
    int _rangee_du_combo(const QComboBox* combo) const;
    // No description, Qté nor Prix typed: the row shows no amount.
    bool rangee_vide(int r) const;
    // While open, the code boxes made share one reading of the catalogue.
    void _lot_codes(bool ouvrir);

    QStringList instantane_grille_;
    TotauxAffiches totaux_;
    // The catalogue list that the code boxes of the opening rows share;
    // rows added later read the catalogue again.
    QAbstractItemModel* modele_codes_lot_ = nullptr;
    // The height a code box takes in a row of one line: a row a long
    // description makes taller leaves its box that height, at its top.
    int hauteur_code_ = QWIDGETSIZE_MAX;
};

}  // namespace app::editeur
