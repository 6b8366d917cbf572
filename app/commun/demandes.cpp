/*
 * Puts message boxes, entries, file choosers, printing and the opening of links and programs
 * behind one object that can be replaced. question, information, avertissement and critique
 * describe a box as a Boite and hand it to demandes(), which is the replacement installed or else
 * the real Demandes; the real one builds the Qt dialog, runs it and gives back an index or a text.
 * The indices of a box (its default, its escape button, the answer) all count places in its list
 * of buttons, whose order garnir_boite keeps.
 */
#include "demandes.h"

#include "icone_boite.h"
#include "langue.h"
#include "lettres_acces.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>

namespace app {

BoutonBoite BoutonBoite::propre(const QString& texte, QMessageBox::ButtonRole role) {
    BoutonBoite b;
    b.texte = texte;
    b.role = role;
    return b;
}

BoutonBoite BoutonBoite::standard_(QMessageBox::StandardButton bouton) {
    BoutonBoite b;
    b.standard = bouton;
    return b;
}

// The standard button still decides the role and the answer; the text only replaces the words
// shown.
BoutonBoite BoutonBoite::nomme(QMessageBox::StandardButton bouton, const QString& texte) {
    BoutonBoite b;
    b.standard = bouton;
    b.texte = texte;
    return b;
}

// A button with its own words holds its role; a standard one gets it from this table, so
// bouton_echappement can reason on a Boite without any QMessageBox made. Ok, Save, Open and the
// others not named fall to AcceptRole.
QMessageBox::ButtonRole BoutonBoite::role_effectif() const {
    switch (standard) {
    case QMessageBox::NoButton:
        return role;
    case QMessageBox::Cancel:
    case QMessageBox::Close:
    case QMessageBox::Abort:
        return QMessageBox::RejectRole;
    case QMessageBox::Discard:
        return QMessageBox::DestructiveRole;
    case QMessageBox::Help:
        return QMessageBox::HelpRole;
    case QMessageBox::Apply:
        return QMessageBox::ApplyRole;
    case QMessageBox::Yes:
    case QMessageBox::YesToAll:
        return QMessageBox::YesRole;
    case QMessageBox::No:
    case QMessageBox::NoToAll:
        return QMessageBox::NoRole;
    case QMessageBox::Reset:
    case QMessageBox::RestoreDefaults:
        return QMessageBox::ResetRole;
    default:
        return QMessageBox::AcceptRole;
    }
}

namespace {

// The only button of `role`, or -1 when there is none or more than one.
int seul_de_role(const std::vector<BoutonBoite>& boutons, QMessageBox::ButtonRole role) {
    int trouve = -1;
    for (int i = 0; i < static_cast<int>(boutons.size()); ++i) {
        if (boutons[static_cast<std::size_t>(i)].role_effectif() != role) continue;
        if (trouve >= 0) return -1;
        trouve = i;
    }
    return trouve;
}

}  // namespace

// The place of the button Escape stands for, by the first rule that gives one: the button set,
// Cancel, a lone button, the only reject button, the only No button. With Yes and No alone, the
// first four find nothing and the answer is 1, the No. It is -1 when no rule decides, as with
// Close and Abort together, which are two reject buttons.
int Boite::bouton_echappement() const {
    if (echappement >= 0) return echappement;
    const int annuler = position(QMessageBox::Cancel);
    if (annuler >= 0) return annuler;
    if (boutons.size() == 1) return 0;
    const int rejet = seul_de_role(boutons, QMessageBox::RejectRole);
    if (rejet >= 0) return rejet;
    return seul_de_role(boutons, QMessageBox::NoRole);
}

int Boite::position(const QString& texte_bouton) const {
    for (std::size_t i = 0; i < boutons.size(); ++i) {
        // A standard button without words of its own has an empty text here, so an empty search
        // must match none of them.
        if (!boutons[i].texte.isEmpty() && boutons[i].texte == texte_bouton) return static_cast<int>(i);
    }
    return -1;
}

int Boite::position(QMessageBox::StandardButton standard) const {
    // NoButton marks a button with its own words rather than naming one, so it finds nothing;
    // question relies on this when it is given no default.
    if (standard == QMessageBox::NoButton) return -1;
    for (std::size_t i = 0; i < boutons.size(); ++i) {
        if (boutons[i].standard == standard) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// The style sheet's floor for a box's buttons is a minimum width that
// replaces the button's own: the box then sized itself on that floor and
// squeezed a long text out of its button. The floor stays, under the text's.
// A button the box makes its default is drawn bold once shown: its width
// holds the bold text too.
void tenir_son_texte(QAbstractButton* bouton) {
    // The style sheet's font and minimum width count only once the button is polished; measured
    // earlier, they would be those of the bare style.
    bouton->ensurePolished();
    QFont gras = bouton->font();
    gras.setBold(true);
    const QString texte = QString(bouton->text()).remove(QLatin1Char('&'));
    const int en_gras = QFontMetrics(gras).horizontalAdvance(texte) - bouton->fontMetrics().horizontalAdvance(texte);
    // With a floor of 80, a natural width of 120 and 9 more for bold, the button gets 129; one
    // whose bold text needs 64 stays at 80. A bold face narrower than the plain one takes nothing
    // off.
    bouton->setMinimumWidth(std::max(bouton->minimumWidth(), bouton->sizeHint().width() + std::max(0, en_gras)));
}

// French sets a space before : ; ? ! » and after «: a line of the box must
// never begin with the sign, so those spaces do not break. Nor does a key
// combination ("Ctrl + V") go over two lines.
QString sans_coupure_typographique(QString texte) {
    static const QRegularExpression avant(QStringLiteral(" ([:;?!\u00BB])"));
    // The sign after the plus is looked at but not consumed, so in "Ctrl + Alt + X" the second
    // plus is matched too and the whole combination holds together.
    static const QRegularExpression touche(QStringLiteral("\\b(Ctrl|Alt|Maj) \\+ (?=\\S)"));
    texte.replace(avant, QString(QChar(0x00A0)) + QStringLiteral("\\1"));
    texte.replace(touche, QStringLiteral("\\1\u00A0+\u00A0"));
    // The first pattern already saw to the space before the closing sign; this one sees to the
    // space after the opening sign.
    texte.replace(QString(QChar(0x00AB)) + QLatin1Char(' '), QString(QChar(0x00AB)) + QChar(0x00A0));
    return texte;
}

}  // namespace

// Fills the box without running it. The result has one button for each entry of b.boutons, in the
// same order, which is how Demandes::boite turns the button clicked into a place; the buttons
// belong to `mb`.
std::vector<QAbstractButton*> garnir_boite(QMessageBox& mb, const Boite& b) {
    mb.setIcon(b.icone);
    mb.setWindowTitle(b.titre);
    // Read as markup, an <img src=…> in a supplier's name would load a file.
    mb.setTextFormat(Qt::PlainText);
    mb.setText(sans_coupure_typographique(b.texte));
    if (!b.texte_informatif.isEmpty()) {
        mb.setInformativeText(sans_coupure_typographique(b.texte_informatif));
        // This label is made by setInformativeText, so it can be found and set to plain text only
        // after that call.
        for (QLabel* l : mb.findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            l->setTextFormat(Qt::PlainText);
        }
    }
    // Set before the buttons are made, so that tenir_son_texte measures them under this sheet.
    if (!b.feuille_style.isEmpty()) mb.setStyleSheet(b.feuille_style);
    // After the style sheet: a change of style puts Qt's blurred mark back.
    marquer_nettement(mb);
    std::vector<QAbstractButton*> crees;
    for (const BoutonBoite& bouton : b.boutons) {
        if (bouton.standard == QMessageBox::NoButton) {
            crees.push_back(mb.addButton(bouton.texte, bouton.role));
        } else {
            crees.push_back(mb.addButton(bouton.standard));
            if (!bouton.texte.isEmpty()) crees.back()->setText(bouton.texte);
        }
        tenir_son_texte(crees.back());
    }
    donner_des_lettres(mb);
    // A place out of range, such as the -1 that position gives, sets nothing and leaves the choice
    // to Qt.
    const auto valide = [&](int i) { return i >= 0 && i < static_cast<int>(crees.size()); };
    if (valide(b.defaut)) mb.setDefaultButton(qobject_cast<QPushButton*>(crees[static_cast<std::size_t>(b.defaut)]));
    if (valide(b.echappement)) mb.setEscapeButton(crees[static_cast<std::size_t>(b.echappement)]);
    return crees;
}

// Escape and the window's cross count for Qt as a click on the escape button, so they give its
// place; -1 is left for a box that ends with none of these buttons clicked.
int Demandes::boite(const Boite& b) {
    QMessageBox mb(b.parent);
    const std::vector<QAbstractButton*> crees = garnir_boite(mb, b);
    mb.exec();
    for (std::size_t i = 0; i < crees.size(); ++i) {
        if (crees[i] == mb.clickedButton()) return static_cast<int>(i);
    }
    return -1;
}

void garnir_saisie(QInputDialog& dialogue, const QString& titre, const QString& libelle) {
    dialogue.setWindowTitle(titre);
    dialogue.setLabelText(libelle);
    // The label exists only from setLabelText on, so this comes last; markup in a name then shows
    // as it was typed.
    for (QLabel* l : dialogue.findChildren<QLabel*>()) l->setTextFormat(Qt::PlainText);
}

namespace {

// Runs the input dialog; its text when confirmed.
std::optional<QString> saisie(QInputDialog& dialogue) {
    // nullopt means cancelled, while an empty text that was confirmed comes back as an empty
    // string: callers can tell the two apart.
    if (dialogue.exec() != QDialog::Accepted) return std::nullopt;
    return dialogue.textValue();
}

}  // namespace

std::optional<QString> Demandes::saisir_texte(QWidget* parent, const QString& titre, const QString& libelle,
                                              const QString& valeur, QLineEdit::EchoMode mode) {
    QInputDialog dialogue(parent);
    garnir_saisie(dialogue, titre, libelle);
    dialogue.setTextEchoMode(mode);
    dialogue.setTextValue(valeur);
    return saisie(dialogue);
}

std::optional<QString> Demandes::saisir_texte_multiligne(QWidget* parent, const QString& titre,
                                                         const QString& libelle, const QString& valeur) {
    QInputDialog dialogue(parent);
    garnir_saisie(dialogue, titre, libelle);
    dialogue.setOptions(QInputDialog::UsePlainTextEditForTextInput);
    dialogue.setTextValue(valeur);
    return saisie(dialogue);
}

std::optional<QString> Demandes::choisir_element(QWidget* parent, const QString& titre, const QString& libelle,
                                                 const QStringList& elements, int courant, bool modifiable) {
    QInputDialog dialogue(parent);
    garnir_saisie(dialogue, titre, libelle);
    dialogue.setComboBoxItems(elements);
    // When `modifiable`, the answer may be a text that is not among `elements`.
    dialogue.setComboBoxEditable(modifiable);
    // A place outside the list, such as -1, is passed over, as at() must not be given one.
    if (courant >= 0 && courant < elements.size()) dialogue.setTextValue(elements.at(courant));
    return saisie(dialogue);
}

namespace {

// Qt's chooser gives its detail columns set widths that cut sizes, types,
// dates and the heading "Dernière modification" while the names leave half
// the pane empty: each detail column takes what its texts need, as the
// folder is read, and the names the rest.
void colonnes_a_leur_mesure(QFileDialog& dialogue) {
    auto* vue = dialogue.findChild<QTreeView*>();
    // A dialog drawn by the system has no Qt tree inside, and nothing to set.
    if (!vue) return;
    QHeaderView* entete = vue->header();
    entete->setStretchLastSection(false);
    // This sets every column at once, so it must come before the names' own mode on the next line,
    // which it would otherwise wipe out.
    entete->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (entete->count() > 0) entete->setSectionResizeMode(0, QHeaderView::Stretch);
}

// Qt's chooser names its two drop-downs by the folder and the filter they
// hold: a reader hears what each one is for.
void nommer_ses_listes(QFileDialog& dialogue) {
    const std::pair<const char*, QString> listes[] = {{"lookInCombo", QObject::tr("Regarder dans le dossier")},
                                                      {"fileTypeCombo", QObject::tr("Type de fichier")}};
    for (const auto& [objet, nom] : listes) {
        // The two lists are found by the object names Qt gives them; one that is not there is
        // skipped.
        if (auto* liste = dialogue.findChild<QComboBox*>(QLatin1String(objet))) liste->setAccessibleName(nom);
    }
}

}  // namespace

// Makes the chooser without running it, so its settings are the same whether it is opened to read,
// to save or to pick a folder.
std::unique_ptr<QFileDialog> Demandes::selecteur(QWidget* parent, const QString& titre, const QString& depart,
                                                 const QString& filtre, Selection selection) {
    auto dialogue = std::make_unique<QFileDialog>(parent, titre, depart, filtre);
    switch (selection) {
    case Selection::fichier_a_ouvrir: dialogue->setFileMode(QFileDialog::ExistingFile); break;
    case Selection::fichier_a_enregistrer:
        // AnyFile accepts a name that does not exist yet, which a file about to be written needs.
        dialogue->setFileMode(QFileDialog::AnyFile);
        dialogue->setAcceptMode(QFileDialog::AcceptSave);
        break;
    case Selection::dossier:
        dialogue->setFileMode(QFileDialog::Directory);
        dialogue->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    franciser(*dialogue);
    colonnes_a_leur_mesure(*dialogue);
    nommer_ses_listes(*dialogue);
    return dialogue;
}

namespace {

QString choisi(QFileDialog& dialogue) {
    // An empty string stands for a cancelled choice; value(0) gives the same should the list of
    // files be empty, where an index would fail.
    return dialogue.exec() == QDialog::Accepted ? dialogue.selectedFiles().value(0) : QString();
}

}  // namespace

QString Demandes::fichier_a_ouvrir(QWidget* parent, const QString& titre, const QString& depart,
                                   const QString& filtre) {
    // The temporary pointer lives to the end of the statement, so the dialog outlasts its own run;
    // the same holds for the two calls below.
    return choisi(*selecteur(parent, titre, depart, filtre, Selection::fichier_a_ouvrir));
}

QString Demandes::fichier_a_enregistrer(QWidget* parent, const QString& titre, const QString& depart,
                                        const QString& filtre) {
    return choisi(*selecteur(parent, titre, depart, filtre, Selection::fichier_a_enregistrer));
}

QString Demandes::dossier(QWidget* parent, const QString& titre, const QString& depart) {
    return choisi(*selecteur(parent, titre, depart, QString(), Selection::dossier));
}

bool Demandes::imprimer(QWidget* parent, QPrinter& imprimante) {
    // The dialog writes the user's choices into `imprimante` itself; nothing is printed here, and
    // the caller goes on only when this is true.
    QPrintDialog dialogue(&imprimante, parent);
    return dialogue.exec() == QDialog::Accepted;
}

int Demandes::executer(QDialog& dialogue) { return dialogue.exec(); }

bool executer_jusqu_a_retenu(QDialog& dialogue, const std::function<bool()>& retenir) {
    // The same dialog object is shown again when `retenir` says no, so what was typed is still
    // there to correct; cancelling ends it with false. Going through demandes() lets a replacement
    // answer each round.
    while (demandes().executer(dialogue) == QDialog::Accepted) {
        if (retenir()) return true;
    }
    return false;
}

bool Demandes::ouvrir_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool Demandes::lancer_programme(const QString& programme, const QStringList& arguments) {
    // True means only that the program started: it runs on its own afterwards, and how it ends is
    // not known here.
    return QProcess::startDetached(programme, arguments);
}

QString depart_enregistrement(const std::function<std::filesystem::path()>& dossier, const QString& nom) {
    try {
        // The folder comes as a function so that a failure to find or make it is caught here: the
        // chooser then starts from the bare file name instead of not opening.
        return QString::fromStdString((dossier() / nom.toStdString()).string());
    } catch (const std::exception&) {
        return nom;
    }
}

namespace {

// A reference to the pointer, so that installing and resetting assign through it; being local, it
// is ready at its first use, however early that is.
Demandes*& remplacante() {
    static Demandes* d = nullptr;
    return d;
}

}  // namespace

Demandes& demandes() {
    static Demandes reelles;
    Demandes* d = remplacante();
    return d ? *d : reelles;
}

// Only the address is kept: the replacement stays its owner's, and must live until
// reinitialiser_demandes is called or another one is installed.
void installer_demandes(Demandes* d) { remplacante() = d; }

void reinitialiser_demandes() { remplacante() = nullptr; }

namespace {

Boite boite_simple(QWidget* parent, QMessageBox::Icon icone, const QString& titre, const QString& texte,
                   QMessageBox::StandardButtons boutons) {
    Boite b;
    b.parent = parent;
    b.icone = icone;
    b.titre = titre;
    b.texte = texte;
    // Each standard button is one bit, so the list follows the order of the bits, not the order
    // written: Cancel | Ok gives Ok, then Cancel. No flag at all gives an empty list, which
    // question fills itself.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        const auto standard = static_cast<QMessageBox::StandardButton>(bit);
        if (boutons.testFlag(standard)) b.boutons.push_back(BoutonBoite::standard_(standard));
    }
    return b;
}

void message(QWidget* parent, QMessageBox::Icon icone, const QString& titre, const QString& texte) {
    demandes().boite(boite_simple(parent, icone, titre, texte, QMessageBox::Ok));
}

}  // namespace

QMessageBox::StandardButton question(QWidget* parent, const QString& titre, const QString& texte,
                                     const Verbes& verbes, QMessageBox::StandardButton defaut) {
    // The verbs are only the words shown; the caller still compares the answer with Yes, No or
    // Cancel. The third button exists only when it has a text.
    std::vector<BoutonBoite> boutons = {BoutonBoite::nomme(QMessageBox::Yes, verbes.oui),
                                        BoutonBoite::nomme(QMessageBox::No, verbes.non)};
    if (!verbes.annuler.isEmpty()) boutons.push_back(BoutonBoite::nomme(QMessageBox::Cancel, verbes.annuler));
    return question(parent, titre, texte, boutons, defaut);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& titre, const QString& texte,
                                     const std::vector<BoutonBoite>& boutons, QMessageBox::StandardButton defaut) {
    Boite b = boite_simple(parent, QMessageBox::Question, titre, texte, {});
    b.boutons = boutons;
    // A default that is not among the buttons gives -1, and the box is then left without one of
    // ours.
    b.defaut = b.position(defaut);
    const int choisi = demandes().boite(b);
    if (choisi < 0) return QMessageBox::NoButton;
    // A button made by propre has no standard value and would come back as NoButton, just like no
    // choice at all: give this function buttons made by nomme or standard_.
    return b.boutons[static_cast<std::size_t>(choisi)].standard;
}

void information(QWidget* parent, const QString& titre, const QString& texte) {
    message(parent, QMessageBox::Information, titre, texte);
}

void avertissement(QWidget* parent, const QString& titre, const QString& texte) {
    message(parent, QMessageBox::Warning, titre, texte);
}

void critique(QWidget* parent, const QString& titre, const QString& texte) {
    message(parent, QMessageBox::Critical, titre, texte);
}

}  // namespace app
