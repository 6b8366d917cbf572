/*
 * Fills an editable combo box from one managed list and settles any name typed that its items do
 * not hold. The constructor makes the combo searchable, loads it, then has the end of each edit
 * run _proposer_ajout, which looks for a look-alike and takes its stored name, or asks before
 * reactivating or adding. An accepted change that succeeds ends in montrer, which reloads, shows
 * the stored name and announces it.
 */
#include "widgets_liste.h"

#include "action.h"
#include "demandes.h"
#include "filet.h"

#include "moteur/fiches/listes.h"
#include "moteur/stockage/bd.h"

#include <QCompleter>
#include <QLineEdit>
#include <QSignalBlocker>

namespace app::widgets_liste {

void recherche_souple(QComboBox* combo) {
    // Editable first: the combo has no completer before that.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (QCompleter* completeur = combo->completer()) {
        completeur->setFilterMode(Qt::MatchContains);
        completeur->setCaseSensitivity(Qt::CaseInsensitive);
        // An editable combo completes inline by default, which can only extend a typed beginning;
        // a match inside a name needs the popup.
        completeur->setCompletionMode(QCompleter::PopupCompletion);
    }
}

ComboListe::ComboListe(moteur::bd::Connexion& conn, const QString& cle, QWidget* parent, bool avec_vide)
    : QComboBox(parent), conn_(conn), cle_(cle), avec_vide_(avec_vide) {
    recherche_souple(this);
    recharger();
    if (QLineEdit* ligne = lineEdit()) {
        connect(ligne, &QLineEdit::editingFinished, this, garde([this] { _proposer_ajout(); }));
    }
}

void ComboListe::recharger(bool garder_texte) {
    const QString texte = garder_texte ? currentText() : QString();
    {
        // Listeners hear nothing of the emptying and refilling. The blocker ends before
        // setCurrentText, so text put back can still be signalled.
        const QSignalBlocker bloqueur(this);
        clear();
        if (avec_vide_) addItem(QString());
        for (const std::string& nom : moteur::listes::actives(conn_, cle_.toStdString())) {
            addItem(QString::fromStdString(nom));
        }
    }
    if (!texte.isEmpty()) setCurrentText(texte);
}

void ComboListe::montrer(const QString& nom_stocke) {
    recharger();
    setCurrentText(nom_stocke);
    emit entree_ajoutee(nom_stocke);
}

void ComboListe::_proposer_ajout() {
    const QString nom = currentText().trimmed();
    // MatchFixedString ignores case: "dupont" typed when "Dupont" is an item stops here.
    if (en_proposition_ || nom.isEmpty() || findText(nom, Qt::MatchFixedString) >= 0) return;
    en_proposition_ = true;
    // Lowers the flag on every way out below, exceptions included.
    const struct Fin {
        bool& drapeau;
        ~Fin() { drapeau = false; }
    } fin{en_proposition_};

    const std::string cle = cle_.toStdString();
    const std::optional<moteur::listes::Semblable> semblable =
        moteur::listes::chercher_semblable(conn_, cle, nom.toStdString());
    const QString etiquette = QString::fromStdString(moteur::listes::liste(cle).etiquette);
    const QString titre = QStringLiteral("Zelo");

    // A living look-alike replaces the typed text without a question, and entree_ajoutee is not
    // emitted.
    if (semblable && !semblable->archivee) {
        setCurrentText(QString::fromStdString(semblable->nom));
        return;
    }
    if (semblable) {
        const QString stocke = QString::fromStdString(semblable->nom);
        const QString texte = tr("« %1 » existe déjà dans vos %2, mais il est archivé.\n\n"
                                 "Le réactiver? (Rien n'a jamais été effacé — l'archive garde tout.)")
                                  .arg(stocke, etiquette);
        if (question(this, titre, texte, {tr("Réactiver"), tr("Ne pas réactiver")}) != QMessageBox::Yes) return;
        if (agir(this, conn_, titre, [&] { moteur::listes::reactiver(conn_, cle, semblable->nom); })) montrer(stocke);
        return;
    }
    const QString texte = tr("Ajouter « %1 » à votre liste de %2 pour la prochaine fois?\n\n"
                             "(Vous pourrez l'archiver dans ⚙ Paramètres → Mes listes.)")
                              .arg(nom, etiquette);
    if (question(this, titre, texte, {tr("Ajouter à la liste"), tr("Pas cette fois")}) != QMessageBox::Yes) return;
    std::string stocke;
    // The name ajouter returns, not the one typed, is shown and announced.
    if (agir(this, conn_, titre, [&] { stocke = moteur::listes::ajouter(conn_, cle, nom.toStdString()); })) {
        montrer(QString::fromStdString(stocke));
    }
}

}  // namespace app::widgets_liste
