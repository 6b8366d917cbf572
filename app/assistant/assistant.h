#pragma once
// The first-run assistant: seven pages that gather what a new company needs
// before the main window first opens, handed to the engine in one piece at
// Finish. Until then nothing is written, but a logo chosen on the last page.

#include <QWizard>

// The engine and standard headers are beyond what the meta-object compiler
// parses; it needs none of them.
#ifndef Q_MOC_RUN
#include "moteur/commun/json.h"
#include "moteur/stockage/bd.h"

#include <functional>
#include <optional>
#include <string>
#endif

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTextEdit;
class QTimer;
class QWizardPage;

namespace app::assistant {

// A page whose Next runs one of the wizard's checks.
class PageValidee : public QWizardPage {
    Q_OBJECT
public:
    PageValidee(std::function<bool()> validation, QWidget* parent = nullptr);
    bool validatePage() override;

private:
    std::function<bool()> validation_;
};

// A wizard page with its title and subtitle.
QWizardPage* _page(const QString& titre, const QString& sous_titre = {});

class AssistantConfiguration : public QWizard {
    Q_OBJECT
public:
    explicit AssistantConfiguration(moteur::bd::Connexion& conn, QWidget* parent = nullptr);

    // The hand-off to the engine, read from the widgets; no side effect.
    moteur::Json donnees() const;
    // Finish: vault fields checked, then the configuration, the year end and
    // the backup places in one engine call, then the shortcuts.
    void accept() override;
    // Cancel, Escape and the close button: once something was typed or
    // chosen, the user confirms before it is discarded.
    void reject() override;

    // The vault password chosen at Finish, for the start-up; no value before
    // Finish or without the vault. The start-up wipes it once it has served.
    std::optional<std::string> coffre_mdp;

    // The widgets the hand-off reads (their names are the pages' contract).
    QLineEdit* nom_legal = nullptr;
    QLineEdit* nom_commercial = nullptr;
    QLineEdit* adresse = nullptr;
    QLineEdit* telephone = nullptr;
    QLineEdit* courriel = nullptr;
    QLineEdit* neq = nullptr;
    QRadioButton* r_sans = nullptr;
    QRadioButton* r_tpstvq = nullptr;
    QRadioButton* r_perso = nullptr;
    QLineEdit* taux_tps = nullptr;
    QLineEdit* taux_tvq = nullptr;
    QLineEdit* no_tps = nullptr;
    QLineEdit* no_tvq = nullptr;
    // The day the registration took effect, optional (AAAA-MM-JJ).
    QLineEdit* date_inscription = nullptr;
    QTableWidget* table_perso = nullptr;
    QLineEdit* prefixe = nullptr;
    QCheckBox* inclure_annee = nullptr;
    QSpinBox* depart = nullptr;
    QSpinBox* chiffres = nullptr;
    QLabel* apercu = nullptr;
    QLabel* compteur = nullptr;
    QComboBox* langue = nullptr;
    QComboBox* conditions = nullptr;
    QLineEdit* instructions = nullptr;
    QTextEdit* pied = nullptr;
    QComboBox* fin_mois = nullptr;
    QSpinBox* fin_jour = nullptr;
    QLineEdit* dossier_sv = nullptr;
    QLineEdit* dossier_sv2 = nullptr;
    QCheckBox* cb_raccourci = nullptr;
    QCheckBox* cb_coffre = nullptr;
    QLineEdit* coffre_m1 = nullptr;
    QLineEdit* coffre_m2 = nullptr;
    QCheckBox* cb_racc_dossier = nullptr;
    // Under the password fields: why the password is refused.
    QLabel* lbl_refus_mdp = nullptr;
    QLabel* _logo_apercu = nullptr;

    // Handlers, public so that tests drive them as a click would.
    // Shows the legal name `texte` in the empty commercial name.
    void _miroir_commercial(const QString& texte);
    bool _valide_entreprise();
    bool _valide_regime();
    // Each custom tax's rate read as a number; the first refused is the
    // current cell, and its refusal goes on.
    void lire_taux_perso();
    void _ajout_taxe_perso();
    // Takes the current row out of the custom taxes.
    void _retrait_taxe_perso();
    moteur::Json _cfg_numerotation() const;
    void _maj_apercu();
    void _tic_compteur();
    bool _valide_numerotation();
    // Leaving the year and backups page: a password refused is said under
    // its fields, which takes the focus back; false then.
    bool _valide_mot_de_passe();
    void _choisir_dossier_sv();
    void _choisir_dossier_sv2();
    void _choisir_logo();
    void _creer_raccourci_bureau();

    int position_compteur() const { return _tic_pos; }

private:
    void _p_bienvenue();
    void _p_entreprise();
    void _p_regime();
    void _p_numerotation();
    void _p_textes();
    void _p_annee_sauvegarde();
    void _p_logo();

    moteur::Json taxes_perso() const;
    // Everything the user can type or choose, to tell whether it changed.
    moteur::Json saisie() const;
    bool abandon_confirme();
    bool mot_de_passe_accepte();
    // Why the vault password typed is refused, and the field at fault.
    std::optional<QString> refus_mot_de_passe(QLineEdit** fautif = nullptr) const;
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    // The name that prints: the commercial name, else the legal name.
    QString nom_entreprise() const;

    moteur::bd::Connexion& conn;
    QTimer* _tic = nullptr;
    moteur::Json saisie_depart_;
    int _tic_pos = 0;
};

}  // namespace app::assistant
