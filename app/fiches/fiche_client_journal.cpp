// The card's dated notes journal: one line typed and Enter, stamped by the
// program, newest on top; each change committed at once.

#include "fiche_client.h"

#include "app/commun/style.h"
#include "app/commun/clavier.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/largeur_ligne.h"
#include "app/commun/roles.h"

#include "moteur/fiches/notes_client.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::fiches {

namespace {

// "date heure — texte", with the time of the last edit when there was one.
QString ligne_journal(const moteur::bd::Ligne& r) {
    // The first 16 characters drop the seconds: « 2025-03-04 14:25:36 » shows as « 2025-03-04
    // 14:25 ». Both strings go in a single arg() call, so a note that itself contains %1 or %2 is
    // shown as typed; chained calls would replace it.
    QString ligne = QStringLiteral("%1 — %2").arg(r["horodatage"].qtexte().left(16), r["texte"].qtexte());
    const QString modifie = r["modifie_le"].qtexte();
    if (!modifie.isEmpty()) {
        // A free function has no tr() of its own, so it borrows the card's, which keeps this text
        // in the same translation context.
        ligne += DialogueClient::tr("   (modifiée le %1)").arg(modifie.left(16));
    }
    return ligne;
}

}  // namespace

// Builds the journal and its connections only; the entry's hint and the list's rows are set by
// _recharger_journal, which needs both widgets to exist.
QWidget* DialogueClient::construire_journal() {
    auto* zone = new QWidget(this);
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);

    saisie_note = new QLineEdit(zone);
    auto* b_ajout = new QPushButton(tr("➕ Ajouter"), zone);
    auto* entree = new QHBoxLayout;
    entree->addWidget(saisie_note, 1);
    entree->addWidget(b_ajout);

    liste_notes = new QListWidget(zone);
    saisie_note->setAccessibleName(tr("Nouvelle note au journal du client"));
    b_ajout->setAccessibleName(tr("Ajouter la note au journal"));
    liste_notes->setAccessibleName(tr("Journal du client"));
    liste_notes->setMaximumHeight(style::a_l_echelle(110));

    auto* b_modif = new QPushButton(tr("✏️ Modifier"), zone);
    auto* b_supp = new QPushButton(tr("🗑 Supprimer"), zone);
    b_modif->setAccessibleName(tr("Modifier la note choisie"));
    b_supp->setAccessibleName(tr("Supprimer la note choisie"));
    auto* actions = new QHBoxLayout;
    actions->addWidget(b_modif);
    actions->addWidget(b_supp);
    actions->addStretch();

    colonne->addLayout(entree);
    colonne->addWidget(liste_notes);
    colonne->addLayout(actions);

    connect(saisie_note, &QLineEdit::returnPressed, this, garde([this] { _ajouter_note(); }));
    connect(b_ajout, &QPushButton::clicked, this, garde([this] { _ajouter_note(); }));
    connect(liste_notes, &QListWidget::itemDoubleClicked, this,
            garde([this](QListWidgetItem* item) { _modifier_note(item); }));
    // Gives the keyboard the same edit as the double-click. The current item may be null, which
    // note_choisie answers with a message.
    clavier::liste(liste_notes, garde([this](int) { _modifier_note(liste_notes->currentItem()); }));
    connect(b_modif, &QPushButton::clicked, this, garde([this] { _modifier_note(liste_notes->currentItem()); }));
    connect(b_supp, &QPushButton::clicked, this, garde([this] { _supprimer_note(); }));
    return zone;
}

// Rebuilds the list and the entry's hint according to whether the client exists. _sauver calls it
// too, since a first save turns the placeholder into a real journal.
void DialogueClient::_recharger_journal() {
    // The entry stays usable without a client id, because _ajouter_note offers to save the card
    // first.
    saisie_note->setEnabled(true);
    saisie_note->setPlaceholderText(cid ? tr("Une note sur ce client… (Entrée pour ajouter)")
                                        : tr("Écrivez votre note — on enregistrera la fiche pour vous"));
    largeur_ligne::tenir_indication(saisie_note);
    liste_notes->clear();
    if (!cid) {
        // This row has no ROLE_ID and the list stays enabled, so choosing it to edit or delete
        // leads to the explanation in note_choisie.
        liste_notes->addItem(tr("(l'historique s'ouvre dès que la fiche existe)"));
        return;
    }
    for (const moteur::bd::Ligne& r : moteur::notes_client::lister(conn, *cid)) {
        auto* item = new QListWidgetItem(ligne_journal(r), liste_notes);
        item->setData(ROLE_ID, QVariant::fromValue<qint64>(r["id"].entier()));
        item->setToolTip(tr("Double-clic : modifier"));
    }
    // No row is current after a plain reload, so « Modifier » and « Supprimer » wait for a
    // deliberate choice; journal_apres_action is the path that puts a row back.
    liste_notes->setCurrentItem(nullptr);
}

void DialogueClient::_ajouter_note() {
    // The text is copied before any save. The reload inside _sauver changes only the entry's hint,
    // so the typed note also stays in the field if the save is refused.
    const QString texte = saisie_note->text().trimmed();
    if (texte.isEmpty()) return;
    if (!cid) {
        const auto reponse =
            question(this, tr("Enregistrer d'abord?"),
                     tr("Pour attacher une note à ce client, sa fiche doit d'abord exister.\n\nOn enregistre la fiche "
                        "maintenant, puis on ajoute votre note?"),
                     {tr("Enregistrer la fiche"), tr("Annuler")}, QMessageBox::Yes);
        if (reponse != QMessageBox::Yes) return;
        _sauver();
        // The id decides, not the result of _sauver: a client reactivated during the save can take
        // the note even if the card itself was then refused.
        if (!cid) return;
    }
    // A failure returns before the entry is cleared, leaving the note there for another try.
    if (!agir(this, conn, tr("Historique"), [&] { moteur::notes_client::ajouter(conn, *cid, texte.toStdString()); })) {
        return;
    }
    saisie_note->clear();
    journal_apres_action();
}

void DialogueClient::journal_apres_action() {
    // The note added or changed is the current one; a deleted one's
    // neighbour takes its place, for the next action by keyboard.
    clavier::garder_rangees_de({liste_notes}, [this] { _recharger_journal(); }, clavier::Rangee::apres_action);
}

// Turns a row into its note's id, or tells the user why there is none and returns nullopt, so
// callers just stop without a message of their own.
std::optional<std::int64_t> DialogueClient::note_choisie(const QListWidgetItem* item) {
    const QVariant id = item != nullptr ? item->data(ROLE_ID) : QVariant();
    if (!id.isValid()) {
        information(this, tr("Historique"),
                    cid ? tr("Choisissez d'abord une note dans le journal.")
                        : tr("Le journal s'ouvre dès que la fiche existe : écrivez votre note ci-dessus, on "
                             "enregistrera la fiche pour vous."));
        return std::nullopt;
    }
    return id.toLongLong();
}

void DialogueClient::_modifier_note(QListWidgetItem* item) {
    const std::optional<std::int64_t> id = note_choisie(item);
    if (!id) return;
    // The text is read again by id because the row's label also holds the stamp and the edit
    // mention. If nothing comes back, the edit ends there.
    const std::optional<std::string> note = moteur::notes_client::texte(conn, *id);
    if (!note) return;
    const std::optional<QString> texte = demandes().saisir_texte_multiligne(
        this, tr("Modifier la note"), tr("La note portera « modifiée le … » — votre historique ne vous ment jamais."),
        QString::fromStdString(*note));
    // Cancelling and emptying the text both leave the note as it was; deleting has its own button.
    // The trim serves this test only, so the text is stored with its outer spaces, unlike a note
    // from _ajouter_note.
    if (!texte || texte->trimmed().isEmpty()) return;
    if (!agir(this, conn, tr("Historique"),
              [&] { moteur::notes_client::modifier(conn, *id, texte->toStdString()); })) {
        return;
    }
    journal_apres_action();
}

void DialogueClient::_supprimer_note() {
    // The id is taken before the question is asked, so the deletion targets the note that was
    // current at that moment.
    const std::optional<std::int64_t> id = note_choisie(liste_notes->currentItem());
    if (!id) return;
    if (question(this, tr("Supprimer"), tr("Supprimer cette note de l'historique?"),
                 {tr("Supprimer la note"), tr("Annuler")}) != QMessageBox::Yes) {
        return;
    }
    if (!agir(this, conn, tr("Historique"), [&] { moteur::notes_client::supprimer(conn, *id); })) return;
    journal_apres_action();
}

}  // namespace app::fiches
