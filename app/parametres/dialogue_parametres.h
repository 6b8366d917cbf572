#pragma once
// The settings dialog: eight tabs, each page in its own scrolling area, built
// when its tab is first shown (or asked for by name). Its parts live in their own files: the frame and its guard
// (dialogue_parametres.cpp), the company page with its conditions and logo
// blocks, the printing page, the taxes page and the regime change, and the
// pages of the second half.
//
// Each page's values are saved by its one "Enregistrer"; the dialog keeps,
// per group, the state of its fields as last stored, so closing with typed
// changes asks first and "Enregistrer" there saves every changed group.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace moteur::bd {
class Connexion;
class ConnexionActive;
}  // namespace moteur::bd

namespace moteur::decompte {
struct DecompteDocuments;
}

namespace app::widgets_dates {
class ChampDate;
}

namespace app::parametres {

// The issuer rows of the company page, in form order: column, label,
// multi-line, required (the page does not save without it).
struct ChampEntreprise {
    const char* colonne;
    const char* libelle;
    bool multiligne;
    bool obligatoire = false;
};
extern const std::vector<ChampEntreprise> CHAMPS_ENTREPRISE;
// The example shown in an empty field of that column; empty when none.
QString exemple_entreprise(const QString& colonne);

// Tab titles, in their fixed order (the tours address tabs by index).
extern const std::vector<const char*> TITRES_ONGLETS;
// The index of the first tab whose title contains `onglet` (case ignored);
// 0 when none does or the name is empty.
int index_onglet(const QString& onglet);

class DialogueParametres : public QDialog {
public:
    DialogueParametres(moteur::bd::ConnexionActive& source, QWidget* parent = nullptr, const QString& onglet = {});

    // The connection in force, asked afresh at every use.
    moteur::bd::Connexion& conn();

    QTabWidget* onglets = nullptr;

    // --- Company and texts
    std::vector<std::pair<QString, QWidget*>> _champs;
    QLabel* _lbl_e = nullptr;
    QCheckBox* sig_client = nullptr;
    QComboBox* cond = nullptr;
    QLabel* lbl_cond = nullptr;
    QLabel* logo_apercu = nullptr;
    QSlider* logo_taille = nullptr;
    QComboBox* logo_pos = nullptr;
    QCheckBox* logo_nom = nullptr;

    // --- Taxes
    QLineEdit* seuil_montant = nullptr;
    widgets_dates::ChampDate* seuil_date = nullptr;
    QLabel* lbl_seuil_inutile = nullptr;
    // Where a small supplier stands against the threshold; none registered.
    QLabel* lbl_seuil_douze_mois = nullptr;
    QLineEdit* alerte_montant = nullptr;
    QTableWidget* _tbl_taxes = nullptr;
    QLabel* _lbl_t = nullptr;
    QLabel* _lbl_impression = nullptr;
    // The threshold concerns a small supplier only; registered, it is shown
    // greyed and not saved.
    bool _seuil_actif = false;

    // --- Printing
    QComboBox* imp_nom = nullptr;
    QSpinBox* imp_copies = nullptr;
    QComboBox* imp_marges = nullptr;
    QCheckBox* cb_allege = nullptr;

    // --- Backup
    QComboBox* mode = nullptr;
    QLineEdit* dossier = nullptr;
    QLineEdit* dossier2 = nullptr;
    QLabel* lbl_deux = nullptr;
    QComboBox* cb_infonuagique = nullptr;
    QLabel* _lbl_derniere = nullptr;
    QLabel* _lbl_sauvegarde = nullptr;

    // --- Year end
    QComboBox* fin_mois = nullptr;
    QSpinBox* fin_jour = nullptr;
    QSpinBox* rappel_jours = nullptr;
    QLabel* _lbl_fin = nullptr;

    // --- Managed lists: per list key, its living entries and its archived ones.
    std::vector<std::pair<std::string, std::pair<QListWidget*, QComboBox*>>> _listes_ui;
    QGroupBox* listes_livraison = nullptr;
    QGroupBox* listes_paiement = nullptr;
    QGroupBox* listes_conditions = nullptr;
    QGroupBox* listes_categories = nullptr;
    QComboBox* defaut_livraison = nullptr;

    // --- Moving and uninstall
    QCheckBox* d_donnees = nullptr;
    QCheckBox* d_pdf = nullptr;
    QCheckBox* d_sauv = nullptr;
    std::vector<std::pair<std::string, QLabel*>> _explications;
    // Where this dialog's last safety copy went; empty before one.
    QString _dossier_derniere_copie;

    // --- Security: the vault's state as the page found it.
    enum class EtatCoffre { inactif, actif, inacheve };
    EtatCoffre _etat_coffre = EtatCoffre::inactif;
    // Closes the dialog, then has the parent window run its method `nom`
    // from the event loop, when it has one.
    void _relais(const char* nom);

    // Builds the page of tab `index` unless it is built already: the tab
    // shown is built by itself, code reaching another page's fields asks
    // first. A field of a page not built yet is null.
    void construire_page(int index);
    // Every page.
    void construire_pages();

    // Page builders, called once each when their tab is first reached.
    QWidget* _onglet_entreprise();
    QWidget* _onglet_taxes();
    QWidget* _onglet_impression();
    QWidget* _onglet_sauvegarde();
    QWidget* _onglet_securite();
    QWidget* _onglet_mes_listes();
    QWidget* _onglet_fin_annee();
    QWidget* _onglet_desinstallation();

    // Handlers, public so that tests drive them as a click would. A save
    // gives true when it wrote, false when it refused (after saying why).
    bool _sauver_entreprise();
    bool _sauver_signature();
    // The company page's one "Enregistrer": its fields, then the logo's and
    // the signature's settings when they changed.
    bool _sauver_page_entreprise();
    QComboBox* _bloc_conditions(QFormLayout* f, const QString& valeur);
    void _remplir_conditions(const QString& valeur = {});
    void _decrire_condition();
    void _ajouter_condition();
    void _bloc_logo(QFormLayout* f);
    void _maj_apercu_logo();
    void _choisir_logo();
    void _retirer_logo();
    bool _sauver_logo();
    bool _sauver_impression();
    void _basculer_allege(bool on);
    // The rates anew, the one chosen still chosen.
    void _recharger_taxes();
    // The small supplier's twelve months against the threshold and the
    // alarm as stored, in the figure the dashboard's band shows.
    void _montrer_etat_seuil();
    void _dlg_taxe(const std::function<QDialog*(QWidget*)>& fabrique);
    // "Ajouter une taxe": the new tax, then at once its rate.
    void _ajouter_taxe();
    void _maj_deux_copies();
    void _sauver_infonuagique();
    void _choisir_dossier();
    void _choisir_dossier2();
    void _commenter_nuage(const QString& dossier);
    void _raccourci_bureau();
    void _ouvrir_dossier_sauvegarde();
    bool _sauver_reglages();
    void _sauver_maintenant();
    void _tester_sauvegarde();
    bool _sauver_fin_annee();
    void _preparer_demenagement();
    // The kit folder inside `dossier`: the commit, a full backup, the sheet.
    QString fabriquer_kit_demenagement(const QString& dossier);
    QString _feuille_demenagement(const moteur::decompte::DecompteDocuments& documents);
    void _inventaire_menage(bool silencieux = false);
    void _derniere_copie();
    void _desinstaller();
    void _listes_recharger();
    void _liste_ajouter(const std::string& cle);
    void _liste_archiver(const std::string& cle);
    void _liste_reactiver(const std::string& cle);
    void _liste_defaut_change(const QString& nom);
    // The Taxes page's one "Enregistrer": the threshold (while it applies)
    // and the personal alarm, both or neither.
    bool _sauver_taxes();
    void _changer_regime();

    // Whether any group holds typed changes that are not stored.
    bool _a_change() const;
    // Saves every changed group; false when one of them refused.
    bool _sauver_tout();

protected:
    void showEvent(QShowEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;

private:
    // The dialog's width that shows every tab's title whole with `marge`
    // pixels each side of it (once shown: titles are measured styled).
    int largeur_onglets(int marge) const;
    // The tabs' room each side of their titles for a dialog `largeur` wide:
    // tighter where the row would not fit otherwise (bigger text).
    void ajuster_onglets(int largeur);
    int marge_onglets_ = 0;
    // A group of fields saved together by one button.
    struct Groupe {
        QString cle;
        std::vector<QWidget*> champs;
        std::function<bool()> sauver;
        QStringList etat;
    };
    // A page's foot, shown in the dialog's bottom bar while its tab is the
    // current one, so that every page's "Enregistrer" stands in the same
    // place, beside "Fermer": its own save-status label, made current and
    // given back in `statut`, and its "Enregistrer".
    void pied_page(const QString& nom, std::function<bool()> sauver, QLabel*& statut);
    // The foot of a page that has nothing to save: it says so.
    void pied_sans_enregistrer();
    // Puts `pied` in the bottom bar's place of the page being built.
    void poser_pied(QWidget* pied);
    QLabel* statut_page(const QString& nom);
    // Shows the save mark in that page's label.
    void marquer_page(QLabel* statut);
    // Registers a group; its stored state is taken when the dialog is built.
    void surveiller(const QString& cle, std::vector<QWidget*> champs, std::function<bool()> sauver);
    // Saves the group `cle` when its fields changed; false when it refused.
    bool sauver_si_change(const QString& cle);
    // After a group's save: its fields as they stand are the stored state.
    void noter_sauve(const QString& cle);
    static QStringList etat_de(const std::vector<QWidget*>& champs);
    // A page's builder, its groups' stored state taken once it is filled.
    QWidget* construire_onglet(std::size_t index);
    // The page of tab `index`, made.
    QWidget* _onglet(std::size_t index);
    void noter_groupe(std::size_t i);
    // The managed lists, and the taxes' list, filled again after an action on them.
    void listes_apres_action();
    void taxes_apres_action();
    // The rates' list filled from the base, anew.
    void remplir_taxes();
    // The Tab order of the pages made so far, once one more is made.
    void ordonner_tab();

    moteur::bd::ConnexionActive& source_;
    std::vector<Groupe> groupes_;
    // One place per tab in the bottom bar; the page being built.
    QStackedWidget* pieds_ = nullptr;
    QPushButton* fermer_ = nullptr;
    std::size_t en_construction_ = 0;
};

}  // namespace app::parametres
