#pragma once
// Every modal question, message, text input, choice in a list, file or folder
// chooser, print dialog, modal run of one of our dialogs, opening of an
// outside address and start of an outside program goes through this one door,
// so that tests can answer with a script, no test ever waits for a click and
// none starts a program. No other file of the interface calls the toolkit's
// static boxes or choosers, nor exec().

#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QDialog;
class QFileDialog;
class QInputDialog;
class QPrinter;
class QWidget;

namespace app {

// One button of a message box: a text of our own with its role, one of the
// toolkit's standard buttons (then `texte` stays empty), or a standard button
// that reads a verb of our own (both set).
struct BoutonBoite {
    QString texte;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    QMessageBox::StandardButton standard = QMessageBox::NoButton;

    static BoutonBoite propre(const QString& texte, QMessageBox::ButtonRole role);
    static BoutonBoite standard_(QMessageBox::StandardButton bouton);
    // Answers as `bouton` (its role, Escape, a script's standard answer) but
    // says what it does: "Fermer l'année" rather than "Oui".
    static BoutonBoite nomme(QMessageBox::StandardButton bouton, const QString& texte);
    QMessageBox::ButtonRole role_effectif() const;
};

// A message box as the program asks for it.
struct Boite {
    QWidget* parent = nullptr;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QString titre;
    QString texte;
    QString texte_informatif;
    QString feuille_style;
    std::vector<BoutonBoite> boutons;
    // Positions in `boutons`; -1 leaves the choice to the toolkit.
    int defaut = -1;
    int echappement = -1;

    // The button that Escape or the box's own close button gives, chosen the
    // way the toolkit chooses it; -1 when there is none.
    int bouton_echappement() const;
    // Position of the button with this text (its own) or standard value; -1
    // when absent.
    int position(const QString& texte) const;
    int position(QMessageBox::StandardButton standard) const;
};

// Gives `mb` the icon, title, texts, style and buttons of `boite`; the
// buttons made, in the order of `boite.boutons`. The texts are shown as they
// are written: a name or a path typed by the user is never read as markup.
std::vector<QAbstractButton*> garnir_boite(QMessageBox& mb, const Boite& boite);
// Gives an input dialog its title and its label, shown as written likewise.
void garnir_saisie(QInputDialog& dialogue, const QString& titre, const QString& libelle);

class Demandes {
public:
    virtual ~Demandes() = default;

    // Shows the box modally; the position of the clicked button in
    // `boite.boutons`, or -1 when it was closed without one.
    virtual int boite(const Boite& boite);
    // One line of text; nothing when the user cancels.
    virtual std::optional<QString> saisir_texte(QWidget* parent, const QString& titre, const QString& libelle,
                                                const QString& valeur = {},
                                                QLineEdit::EchoMode mode = QLineEdit::Normal);
    // Several lines of text; nothing when the user cancels.
    virtual std::optional<QString> saisir_texte_multiligne(QWidget* parent, const QString& titre,
                                                           const QString& libelle, const QString& valeur = {});
    // One of `elements`, `courant` selected first; with `modifiable` the user
    // may type another text. Nothing when the user cancels.
    virtual std::optional<QString> choisir_element(QWidget* parent, const QString& titre, const QString& libelle,
                                                   const QStringList& elements, int courant = 0,
                                                   bool modifiable = false);
    // A file to read, a file to write, a folder; the empty text on cancel.
    virtual QString fichier_a_ouvrir(QWidget* parent, const QString& titre, const QString& depart,
                                     const QString& filtre);
    virtual QString fichier_a_enregistrer(QWidget* parent, const QString& titre, const QString& depart,
                                          const QString& filtre);
    virtual QString dossier(QWidget* parent, const QString& titre, const QString& depart);
    // The chooser those three run, built and not yet shown: Qt's own when the
    // system offers none, speaking the program's language.
    enum class Selection { fichier_a_ouvrir, fichier_a_enregistrer, dossier };
    static std::unique_ptr<QFileDialog> selecteur(QWidget* parent, const QString& titre, const QString& depart,
                                                  const QString& filtre, Selection selection);
    // The system print dialog for `imprimante`; true when the user confirmed.
    virtual bool imprimer(QWidget* parent, QPrinter& imprimante);
    // Runs one of our dialogs modally and returns its result.
    virtual int executer(QDialog& dialogue);
    // Opens an address (folder, file, web page, mailto) with the system's
    // associated program; false when nothing could open it.
    virtual bool ouvrir_url(const QUrl& url);
    // Starts an outside program with its arguments (never through a shell),
    // detached; false when it could not be started.
    virtual bool lancer_programme(const QString& programme, const QStringList& arguments);
};

// Runs `dialogue` through the door until it is cancelled or `retenir` takes
// what it holds: `retenir` says its own refusal (or asks its own question)
// and puts the focus where the user is to mend; the dialog then comes back
// with everything as the user left it. True when it was taken.
bool executer_jusqu_a_retenu(QDialog& dialogue, const std::function<bool()>& retenir);

// Where a save chooser opens: the file name `nom` inside the folder that
// `dossier` gives (made when missing), or the name alone when that folder
// cannot be had.
QString depart_enregistrement(const std::function<std::filesystem::path()>& dossier, const QString& nom);

// The door in force: the real dialogs unless a test installed its own.
Demandes& demandes();
// Tests: puts a scripted door in place (not owned); nullptr restores the real one.
void installer_demandes(Demandes* remplacante);
void reinitialiser_demandes();

// The buttons of a question, each named for what it does, never "Oui" or
// "Non": `oui` answers Yes, `non` answers No, `annuler`, when given, adds a
// third button that answers Cancel ("Annuler": it stops the act under way).
struct Verbes {
    QString oui;
    QString non;
    QString annuler = {};
};

// The usual boxes, through the door. `question` returns the standard button
// clicked; Escape gives Cancel when there is one, else No.
QMessageBox::StandardButton question(QWidget* parent, const QString& titre, const QString& texte,
                                     const Verbes& verbes, QMessageBox::StandardButton defaut = QMessageBox::NoButton);
// The same with other standard buttons, each named (BoutonBoite::nomme).
QMessageBox::StandardButton question(QWidget* parent, const QString& titre, const QString& texte,
                                     const std::vector<BoutonBoite>& boutons,
                                     QMessageBox::StandardButton defaut = QMessageBox::NoButton);
void information(QWidget* parent, const QString& titre, const QString& texte);
void avertissement(QWidget* parent, const QString& titre, const QString& texte);
void critique(QWidget* parent, const QString& titre, const QString& texte);

}  // namespace app
