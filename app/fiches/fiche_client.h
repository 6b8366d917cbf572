#pragma once
// The client card: kind, names, contact details, language, purchase order,
// tax exemptions tax by tax with their printed reason, the permanent note and
// the note pre-filled on its documents, a dated notes journal, a delivery
// address book, buttons that start an invoice or a quote for the client, and
// its recurring models. Its parts live in their own files: the window and
// its loading (fiche_client.cpp), the save and the look-alike check
// (fiche_client_sauver.cpp), the journal (fiche_client_journal.cpp), the
// address book (fiche_client_carnet.cpp) and the documents
// (fiche_client_documents.cpp).

#ifndef Q_MOC_RUN
#include "moteur/fiches/clients.h"
#include "moteur/stockage/bd.h"
#endif

#include <QCoreApplication>
#include <QDialog>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;
class QWidget;

namespace app::fiches {

// How the card hands a document over to the invoice editor: the window that
// opens the card says where a new document or a model opens.
struct OuvertureDocuments {
    // A new document of the kind (`facture` or `soumission`) for the client.
    std::function<void(const QString& type_doc, std::int64_t client_id)> nouveau;
    // An existing document (a recurring model) by its id.
    std::function<void(std::int64_t facture_id)> existant;
};

class DialogueClient : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(DialogueClient)
public:
    // None or 0: an empty card for a new client.
    DialogueClient(moteur::bd::Connexion& conn, std::optional<std::int64_t> client_id = std::nullopt,
                   QWidget* parent = nullptr);

    moteur::bd::Connexion& conn;
    // The client shown; none until a new card is first saved.
    std::optional<std::int64_t> cid;
    // The client last saved through the card (or the one it was opened on),
    // read by the caller once the card has closed.
    std::optional<std::int64_t> dernier_id;

    QComboBox* type_cli = nullptr;
    QLineEdit* prenom = nullptr;
    QLineEdit* nom_famille = nullptr;
    QLineEdit* compagnie = nullptr;
    QLineEdit* adresse = nullptr;
    // Where the client is: "Non précisée" (no data) then each province by
    // its code. A new card follows the address until the user picks one.
    QComboBox* province = nullptr;
    // Which taxes its invoices will bear, as issuing one would compute them.
    QLabel* lbl_taxes = nullptr;
    // Shown while the address names another place than the province, or
    // one where the card names none: in words, with the button that takes
    // the address's province. A stored province never changes by itself:
    // the user may have chosen it.
    QWidget* rangee_contradiction = nullptr;
    QLabel* lbl_contradiction = nullptr;
    QPushButton* b_province_adresse = nullptr;
    QLineEdit* telephone = nullptr;
    QLineEdit* cellulaire = nullptr;
    QLineEdit* courriel = nullptr;
    QComboBox* langue = nullptr;
    QCheckBox* po = nullptr;
    QTextEdit* note = nullptr;
    QCheckBox* exonere = nullptr;
    // One box per tax, in the order of the taxes.
    std::vector<std::pair<std::string, QCheckBox*>> exo_taxes;
    QWidget* boite_exo_taxes = nullptr;
    QLineEdit* motif_exo = nullptr;
    // One box per tax that may not apply to the client (another province's
    // tax): ticked, the tax is neither charged nor printed, and cannot be an
    // exemption as well.
    std::vector<std::pair<std::string, QCheckBox*>> taxes_hors;
    QWidget* boite_taxes_hors = nullptr;
    QLineEdit* note_facture = nullptr;
    QLineEdit* saisie_note = nullptr;
    QListWidget* liste_notes = nullptr;
    QListWidget* carnet_liv = nullptr;
    QPushButton* b_carn_ajout = nullptr;
    QPushButton* b_carn_sup = nullptr;
    QPushButton* b_fac = nullptr;
    QPushButton* b_sou = nullptr;
    // The recurring models; null when the card shows no such row.
    QListWidget* liste_rec = nullptr;

    // Where the new-document buttons and the models open.
    void definir_documents(OuvertureDocuments documents) { documents_ = std::move(documents); }

    // The exemption switch, run on every change of `exonere`.
    void _bascule_exo(bool on);
    // Run when a tax is ticked or unticked as not applying to the client.
    void _bascule_hors(const std::string& code, bool hors);
    // Run on every change of the address: a new card's province follows it.
    void _adresse_changee();
    // Run when the province changes: the taxes of other places are ticked
    // as not applying, the others unticked; a tax the program knows nothing
    // of keeps its box.
    void _province_changee();
    // The line under the province, anew.
    void _actualiser_taxes();
    // The contradiction between address and province, shown or hidden anew.
    void _actualiser_contradiction();
    // The province the address names, chosen as the user would choose it.
    void _prendre_province_adresse();
    // True only when the client was written and committed; a refusal keeps
    // the card open with what was typed.
    bool _sauver();
    // True: go on with the save; false: stop it.
    bool _verifier_doublons();
    // The first « Ne s'applique pas à ce client » box that `code_province` asks
    // for and that is left unticked, else the province.
    void _viser_case_a_cocher(const std::string& code_province);

    void _recharger_journal();
    void _ajouter_note();
    // A note without `item` (or the placeholder line) is refused in words.
    void _modifier_note(QListWidgetItem* item);
    void _supprimer_note();

    void _recharger_carnet_liv();
    void _ajouter_adresse();
    void _retirer_adresse();

    void _nouveau_document(const QString& type_doc);
    void _ouvrir_modele(QListWidgetItem* item);

    // The card as the save writes it.
    moteur::clients::Fiche fiche() const;

private:
    void construire_identite(QFormLayout* form);
    void construire_exemptions(QFormLayout* form);
    void construire_province(QFormLayout* form);
    void suivre_changements();
    void construire_notes(QFormLayout* form);
    QWidget* construire_journal();
    QWidget* construire_carnet();
    QWidget* construire_documents();
    void construire_modeles(QFormLayout* form);
    // Shows the stored client; with `vides_seulement`, only in the fields the
    // user left empty (a reactivated look-alike never blanks what is stored).
    void charger(std::int64_t id, bool vides_seulement);
    void charger_exemptions(std::int64_t id, bool vides_seulement);
    // True when `code` is ticked as not applying to the client.
    bool hors(const std::string& code) const;
    // Each exemption box usable exactly when the client is exempt and its
    // tax applies.
    void activer_cases_exo();
    bool reactiver(std::int64_t id);
    // The journal and the address book filled again after an action on them.
    void journal_apres_action();
    void carnet_apres_action();
    // The note of `item`; without one, the user is told to choose.
    std::optional<std::int64_t> note_choisie(const QListWidgetItem* item);

    OuvertureDocuments documents_;
    // The kind and language the card opened with: what the user has not changed.
    QVariant type_ouverture_;
    QVariant langue_ouverture_;
    // What the exemption showed when its switch was unticked (reason, taxes
    // ticked), given back if it is ticked again before the card closes.
    struct ExemptionRetenue {
        QString motif;
        std::vector<std::string> taxes;
    };
    std::optional<ExemptionRetenue> exemption_retenue_;
    // A new card's province follows the address until the user picks one.
    bool province_suit_adresse_ = false;
    // A new card whose address names no province: the user is to choose it.
    bool province_a_choisir_ = false;
    // A stored client is being shown: its boxes are its own.
    bool chargement_ = false;
};

}  // namespace app::fiches
