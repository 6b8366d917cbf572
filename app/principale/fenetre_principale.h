#pragma once
// The program's one top-level window: title, menu bar, and a central area
// rebuilt from the database (the welcome screen of an empty company, or the
// dashboard with its bands, figures, to-do list and five list tabs). Its
// parts live in their own files: the frame (fenetre_principale.cpp), the
// dashboard, the menus, the help actions, the banners, the year-end bands,
// the demonstration switch, the closing and the About box.

// The engine's headers are beyond what the meta-object compiler can read.
#ifndef Q_MOC_RUN
#include "moteur/demarrage/connexion_active.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/bd.h"
#endif

#include "a_propos.h"
#include "visites.h"

#include <QDate>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace app::consultation {
class Suivi;
}

class QCloseEvent;
class QHBoxLayout;
class QTimer;
class QListWidgetItem;
class QVBoxLayout;

namespace app {

class FenetrePrincipale : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window on the owner of the company connection; shows it
    // only as the remembered geometry asks (maximised the first time).
    explicit FenetrePrincipale(moteur::bd::ConnexionActive& source);
    ~FenetrePrincipale() override;

    // The connection in force, asked afresh from its owner at every use.
    moteur::bd::Connexion& conn() { return source_.courante(); }
    moteur::bd::ConnexionActive& source() { return source_; }

    // The vault key in use; none without a vault.
    std::optional<std::string> _cle_coffre;

    // --- Frame ---------------------------------------------------------------
    void _maj_titre();
    // The run fell into a consultation: title, bands, and the controls that
    // would write, here and in every window open over this one.
    void montrer_consultation();
    // Rebuilds the central area; the former one is deleted once the current
    // event has been handled.
    void rafraichir();
    // The common modal opener: builds D(connection, arguments…, this), runs
    // it, then recomposes the title and rebuilds the central area.
    template <class D, class... A>
    void _ouvrir(A&&... arguments) {
        _ouvrir_dialogue([&](QWidget* parent) -> std::unique_ptr<QDialog> {
            return std::make_unique<D>(conn(), std::forward<A>(arguments)..., parent);
        });
    }
    void _ouvrir_dialogue(const std::function<std::unique_ptr<QDialog>(QWidget*)>& fabrique);
    void _parametres(const QString& onglet = {});
    void _recurrences();
    // The initial size for a screen's available area (none: no screen).
    static QSize _taille_initiale(const std::optional<QSize>& disponible);

    // --- The day's change (minuit.cpp) ------------------------------------------
    // The timer's slot at midnight: a new day rebuilds the central area (the
    // year's figures, the bands, the overdue counts, the period bars), once
    // no modal window is open over it; the timer is armed for the next one.
    void _passer_minuit();
    // The timer armed for the next midnight of the clock.
    const QTimer* _minuteur_minuit() const { return minuteur_minuit_; }
    // The day the central area was last built for.
    QDate _jour_affiche() const { return jour_affiche_; }

    // --- Dashboard -----------------------------------------------------------
    QWidget* _tableau_de_bord();
    QTabWidget* _onglets_a_jour();
    QWidget* _accueil_vide();
    void _bandeau_stats(QVBoxLayout* lay);
    // A line of the "À faire" list, by a double-click or Return: a due
    // recurring invoice is prepared; an overdue one is chosen in the
    // invoices list, from where "Relancer" sends its reminder.
    void _executer_due(QListWidgetItem* item);
    // The invoices tab shown, the document chosen in its list (its preview
    // opened when the list cannot show it).
    void _montrer_facture(std::int64_t facture_id);
    // The figures band's text for today's figures.
    QString _texte_stats();
    // Has no effect: the welcome screen and the dashboard call it.
    void _coach(QVBoxLayout*) {}

    // --- Menu bar --------------------------------------------------------------
    void _menus();

    // --- Help, information and folder actions ------------------------------------
    void _faq();
    void _petit_guide();
    void _securite();
    void _signaler_probleme();
    void _module_demande();
    // The custom-module notice as rich text.
    static QString _texte_module_demande();
    void _remerciements();
    // Starts a guided tour on the window's one tour engine, made on first use.
    void _formation(const QString& cle);
    std::unique_ptr<Visites> _form;
    void _ouvrir_dossier_visible();
    void _tutoriel();

    // --- Banners ---------------------------------------------------------------
    void _bandeau(QVBoxLayout* lay);
    // Names who holds the company while this run only consults it.
    void _bandeau_consultation(QVBoxLayout* lay);
    void _bandeau_demo(QVBoxLayout* lay);
    void _bandeau_deux_copies(QVBoxLayout* lay);
    void _reporter_rappel_copies();
    void _taire_rappel_copies();
    void _bandeau_seuil(QVBoxLayout* lay);
    void _bandes_fin_annee(QVBoxLayout* lay);
    // The "À faire" switch at the end of the figures' row and, under it, its
    // list, shown while the switch is on.
    void _a_faire(QHBoxLayout* rangee, QVBoxLayout* lay);

    // --- Demonstration switching -----------------------------------------------
    // The relaunched process's arguments, from this process's arguments
    // (without the program path) and the kind to open (none or empty: the
    // real data).
    static QStringList _args_relance(const std::optional<QString>& sorte, const QStringList& arguments);
    static QStringList _args_relance(const std::optional<QString>& sorte);
    void _relancer(const QStringList& args);
    void _basculer_demo(const std::optional<QString>& sorte);
    void _reinitialiser_demo();
    // How a detached copy of the program is started; tests put their own.
    using Lanceur = std::function<void(const QString& programme, const QStringList& arguments)>;
    static Lanceur& lanceur();

    // --- Closing -----------------------------------------------------------------
    bool _rien_a_sauvegarder();

    // --- About box -----------------------------------------------------------------
    void _a_propos();
    QString _page_a_propos();
    QString _bilan_sauvegarde(const std::string& derniere, const moteur::sauvegarde::Reglages& cfg);
    _FenetreAPropos* _fen_apropos() const { return fen_apropos_; }

    // --- New records, imports, exports, reports and the year end -------------
    // (the import, export, report, package and year-end actions are in
    // rapports_annee.cpp)
    void nouvelle_facture();
    void nouvelle_soumission();
    void nouvelle_depense();
    void nouvel_article();
    void nouveau_fournisseur();
    void _importer(const QString& quoi);
    void _exporter(const QString& quoi);
    void rapport_comptable();
    void _rapport_listes();
    void _paquet_comptable(const std::optional<QString>& du = {}, const std::optional<QString>& au = {});
    void _fermer_annee();
    void _annees_fermees();

public slots:
    // --- Vault (actions_coffre.cpp), called by name from the security page ----
    void _coffre_activer();
    void _coffre_terminer_activation();
    void _coffre_desactiver();
    void _coffre_changer_mdp();
    void _coffre_nouvelle_feuille();
    void _coffre_verifier_journal();

public:
    // Opens a document in the invoice editor through the common opener.
    void _ouvrir_editeur(std::int64_t facture_id);
    // The preview of one document, run modally; the lists are rebuilt after.
    void _ouvrir_apercu(std::int64_t facture_id);
    // The overdue reminder's e-mail, with its own subject and body.
    void _courriel_relance(std::int64_t facture_id, const QString& sujet, const QString& corps);

    // --- Client card (ouverture_client.cpp) -------------------------------------
    void nouveau_client();
    // The card of a client (none: a new one), its documents opened from here.
    void _ouvrir_client(std::optional<std::int64_t> client_id = std::nullopt);
    // A new document of the kind for the client, asked from its card.
    void _document_client(const QString& type_doc, std::int64_t client_id);

    // --- State read by the tabs, the tours and the tests ----------------------------
    QTabWidget* onglets() const { return onglets_; }
    QLabel* _lbl_stats() const { return lbl_stats_; }
    QLabel* _lbl_bande(const QString& cle) const;
    QWidget* _coin_barre() const { return coin_barre_; }
    QPushButton* _coin_bug() const { return coin_bug_; }
    int _onglet_courant() const { return onglet_courant_; }
    const QSet<QString>& _rappels_caches() const { return rappels_caches_; }
    std::int64_t _base_changements() const { return base_changements_; }
    // False while the company is only consulted (another computer holds it):
    // the window's automatic writes are then skipped.
    bool _ecriture_permise();

protected:
    void closeEvent(QCloseEvent* ev) override;
    // Coming back to the window after a sleep that went past midnight
    // catches the day up at once.
    void changeEvent(QEvent* ev) override;

private:
    // The central area built again (rafraichir keeps the to-do's row across it).
    void refaire_la_page();
    // Ends a running tour and closes the windows tours opened, before the
    // connection is let go; false when one of them stays open.
    bool fermer_visites();
    // Counts the current connection's changes from now on; a replaced
    // connection counts as a change.
    void noter_base_changements();
    void journaliser_fermeture();
    // After a vault conversion, failed or not: a connection opened as the
    // database file now needs it, with both keys matching the file.
    void rouvrir_selon_fichier();
    // Runs a vault conversion; on every way out the window is left on a
    // connection that fits the file (the conversion's failure goes on).
    void convertir_puis_rouvrir(const std::function<void()>& conversion);
    // Refused in words unless this run holds the company.
    void exiger_la_compagnie();
    void annoncer_coffre_actif();
    // The backup at closing; false when the user cancelled the close.
    bool sauvegarder_en_fermant(const moteur::sauvegarde::Reglages& cfg);
    // Its question, naming each place the backup will be written to.
    QString question_sauvegarde(const std::filesystem::path& premier, const std::optional<std::string>& second);
    QWidget* bande_fin_annee(const QString& cle, const QString& texte);
    void armer_minuit();
    // Rebuilds for the new day once the modal window `modale` has closed.
    void attendre_fermeture(QWidget* modale);

    moteur::bd::ConnexionActive& source_;
    // The controls that write, in every window however late it is made,
    // follow this company's consultation.
    std::unique_ptr<consultation::Suivi> suivi_consultation_;
    std::int64_t base_changements_ = 0;
    std::uint64_t generation_base_ = 0;
    bool connexion_remplacee_ = false;
    int onglet_courant_ = 0;
    QSet<QString> rappels_caches_;
    // Whether the "À faire" list is unfolded; kept across rebuilds.
    bool a_faire_deplie_ = false;
    QPointer<QTabWidget> onglets_;
    // The connection the tabs were made on: a swapped one gets new tabs.
    std::uint64_t generation_onglets_ = 0;
    QPointer<QLabel> lbl_stats_;
    QPointer<QLabel> lbl_bande_avant_;
    QPointer<QLabel> lbl_bande_apres_;
    QPointer<QWidget> coin_barre_;
    QPointer<QPushButton> coin_bug_;
    QPointer<_FenetreAPropos> fen_apropos_;
    QTimer* minuteur_minuit_ = nullptr;
    QDate jour_affiche_;
    // A modal window already watched for the day's change.
    QPointer<QWidget> modale_attendue_;
};

}  // namespace app
