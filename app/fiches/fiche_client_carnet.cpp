// The card's delivery address book: the addresses remembered from the
// client's documents or typed in advance; retiring one keeps its row.

#include "fiche_client.h"

#include "app/commun/clavier.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/roles.h"
#include "app/commun/style.h"

#include "moteur/stockage/chemins.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::fiches {

namespace {

// The small form of a new address; it keeps what was typed between two runs.
class DialogueAdresse : public QDialog {
    // This gives tr() a translation context named after the class without Q_OBJECT, so a dialog
    // local to this source file needs no moc pass. In return it can declare no signals or slots of
    // its own.
    Q_DECLARE_TR_FUNCTIONS(DialogueAdresse)
public:
    // The form checks nothing itself: « Ajouter » accepts even with both fields empty, and
    // _ajouter_adresse decides what to do with the content once the dialog has closed.
    explicit DialogueAdresse(QWidget* parent) : QDialog(parent) {
        setWindowTitle(tr("Nouvelle adresse de livraison"));
        auto* form = new QFormLayout(this);
        nom = new QLineEdit(this);
        nom->setPlaceholderText(tr("ex. Succursale Rimouski"));
        adresse = clavier::multiligne(new QPlainTextEdit(this));
        // Two lines of its hint, as tall as its text is large.
        adresse->setMaximumHeight(style::a_l_echelle(60));
        adresse->setPlaceholderText(tr("ex. 123, rue Principale\nRimouski (Québec) G5L 1A1"));
        auto* boutons = new QDialogButtonBox(this);
        boutons->setObjectName(QStringLiteral("boutons"));
        boutons->addButton(tr("Ajouter"), QDialogButtonBox::AcceptRole);
        boutons->addButton(tr("Annuler"), QDialogButtonBox::RejectRole);
        // The buttons carry their own labels, so the box knows them by role only: AcceptRole
        // raises accepted and RejectRole raises rejected, and these two lines turn that into the
        // dialog's result.
        connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(tr("Nom / repère"), nom);
        form->addRow(tr("Adresse"), adresse);
        form->addRow(boutons);
    }
    // Both fields are public because _ajouter_adresse reads them directly after the dialog closes.
    // Qt's parent link owns them, so they live exactly as long as the form.
    QLineEdit* nom = nullptr;
    QPlainTextEdit* adresse = nullptr;
};

}  // namespace

// Builds the address book's widgets and wires the two buttons, but leaves the list empty: its rows
// come from _recharger_carnet_liv, and the caller places the returned widget.
QWidget* DialogueClient::construire_carnet() {
    auto* zone_carn = new QWidget(this);
    auto* colonne = new QVBoxLayout(zone_carn);
    colonne->setContentsMargins(0, 0, 0, 0);
    carnet_liv = new QListWidget(zone_carn);
    carnet_liv->setMaximumHeight(style::a_l_echelle(80));
    carnet_liv->setAccessibleName(tr("Adresses de livraison du client"));
    clavier::liste_qui_explique(carnet_liv, tr("Carnet"),
                                tr("Une adresse du carnet ne se modifie pas : « ➕ Ajouter une adresse » en ajoute "
                                   "une, et « 🗑 Retirer » retire celle choisie."));
    b_carn_ajout = new QPushButton(tr("➕ Ajouter une adresse"), zone_carn);
    auto* note_carn = new QLabel(tr("Ces adresses se retiennent toutes seules quand vous en tapez une dans « Livré à » "
                                    "sur une facture de ce client. Elles vous seront reproposées la prochaine fois."),
                                 zone_carn);
    note_carn->setWordWrap(true);
    note_carn->setStyleSheet("color:#475569;" + style::police(style::NOTE));
    b_carn_sup = new QPushButton(tr("🗑 Retirer"), zone_carn);
    colonne->addWidget(carnet_liv);
    colonne->addWidget(b_carn_ajout);
    colonne->addWidget(note_carn);
    colonne->addWidget(b_carn_sup);
    connect(b_carn_ajout, &QPushButton::clicked, this, garde([this] { _ajouter_adresse(); }));
    connect(b_carn_sup, &QPushButton::clicked, this, garde([this] { _retirer_adresse(); }));
    return zone_carn;
}

// Rebuilds the list from the database. The two placeholder rows, for an unsaved client and for an
// empty book, carry no ROLE_ID, which is how _retirer_adresse tells them from real addresses.
void DialogueClient::_recharger_carnet_liv() {
    if (carnet_liv == nullptr) return;
    carnet_liv->clear();
    if (!cid) {
        carnet_liv->addItem(tr("(le carnet se remplira à la première livraison)"));
        carnet_liv->setEnabled(false);
        return;
    }
    // The card can gain its id while it is open, through _sauver, so a list greyed out by an
    // earlier call has to be enabled again here.
    carnet_liv->setEnabled(true);
    std::vector<moteur::clients::AdresseLivraison> adresses;
    try {
        adresses = moteur::clients::carnet(conn, *cid);
    } catch (const moteur::Erreur&) {
        // An unreadable book shows as an empty one.
    }
    if (adresses.empty()) {
        carnet_liv->addItem(tr("(aucune adresse encore)"));
        return;
    }
    for (const auto& a : adresses) {
        // Passing the list as parent appends the row and hands over its ownership, so clear()
        // deletes it at the next reload; no pointer to a row may be kept across one.
        auto* item = new QListWidgetItem(QString::fromStdString(moteur::clients::ligne_carnet(a)), carnet_liv);
        item->setData(ROLE_ID, QVariant::fromValue<qint64>(a.id));
    }
}

// Adds one address, first offering to save the card when the client has no id yet, since the row
// needs a client to belong to.
void DialogueClient::_ajouter_adresse() {
    if (!cid) {
        const auto reponse = question(this, QString::fromUtf8(moteur::chemins::NOM_APP),
                                      tr("Pour garnir le carnet, la fiche du client doit d'abord exister.\n\nOn "
                                         "enregistre la fiche maintenant, puis on ajoute votre adresse?"),
                                      {tr("Enregistrer la fiche"), tr("Annuler")});
        if (reponse != QMessageBox::Yes) return;
        _sauver();
        // The id is tested rather than the result of _sauver: reactivating a look-alike sets cid
        // even when a later check then refuses the save, and the existing client is all the
        // address needs.
        if (!cid) return;
    }
    // Built once, outside the loop, so that a second run after a failure still shows what was
    // typed.
    DialogueAdresse saisie(this);
    // A failed insert says so and offers the typed address again.
    while (demandes().executer(saisie) == QDialog::Accepted) {
        const std::string nom = saisie.nom->text().trimmed().toStdString();
        const std::string adresse = saisie.adresse->toPlainText().trimmed().toStdString();
        // One of the two is enough: a name alone such as « Succursale Rimouski » goes on to the
        // insert, while two blank fields end the action without a message.
        if (nom.empty() && adresse.empty()) return;
        try {
            moteur::clients::ajouter_adresse(conn, *cid, nom, adresse);
            conn.commit();
            // Reached only once the commit has gone through; a moteur::Erreur from the insert or
            // from the commit goes to the catch and the form opens again.
            break;
        } catch (const moteur::Erreur& e) {
            detail::annuler_action(conn);
            avertissement(this, tr("Carnet"),
                          tr("L'adresse n'a pas pu être ajoutée au carnet :\n%1").arg(texte_echec(e)));
        }
    }
    // Also reached when the form is cancelled, including after a failed attempt, in which case the
    // list is simply read again.
    carnet_apres_action();
}

// The reload is handed over as a function because it empties the list: what has to be remembered
// about the current row must be read before it runs.
void DialogueClient::carnet_apres_action() {
    // The address added is the current one; a retired one's neighbour takes
    // its place, for the next action by keyboard.
    clavier::garder_rangees_de({carnet_liv}, [this] { _recharger_carnet_liv(); }, clavier::Rangee::apres_action);
}

void DialogueClient::_retirer_adresse() {
    QListWidgetItem* item = carnet_liv->currentItem();
    const QVariant id = item != nullptr ? item->data(ROLE_ID) : QVariant();
    // One test covers both cases: no current row, and a current row that is only the « (aucune
    // adresse encore) » placeholder.
    if (!id.isValid()) {
        information(this, tr("Carnet"), tr("Choisissez d'abord une adresse dans le carnet."));
        return;
    }
    if (question(this, tr("Carnet"),
                 tr("Retirer cette adresse du carnet?\n\nLes factures déjà faites ne changent pas — l'adresse y reste "
                    "imprimée."),
                 {tr("Retirer l'adresse"), tr("Annuler")}) != QMessageBox::Yes) {
        return;
    }
    agir(this, conn, tr("Carnet"), [&] { moteur::clients::retirer_adresse(conn, id.toLongLong()); });
    // Runs whether the action succeeded or failed, so the list shows what the database holds in
    // both cases.
    carnet_apres_action();
}

}  // namespace app::fiches
