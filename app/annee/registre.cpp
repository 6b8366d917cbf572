/*
 * Shows the fiscal years in a sortable table and lets the user read a year's journal, reopen it or
 * close it again. Each row's first cell carries the year's id and its closed state, and the
 * actions start by reading the current row back through sel(). A change to a year goes through
 * agir(); on success the table is refilled from the database and the owner's callback is run, and
 * on failure neither happens. The connection is asked for again at each use instead of being kept
 * as a reference.
 */
#include "registre.h"

#include "app/commun/clavier.h"
#include "app/commun/style.h"
#include "app/commun/action.h"
#include "app/commun/date_ordinateur.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/roles.h"
#include "app/commun/tri_colonnes.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/fermeture.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::annee {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("FenetrePrincipale", texte); }

// An empty closing date is what marks a reopened year. Otherwise the first ten characters are
// shown, the day part of an ISO timestamp: "2026-01-15T09:30:00" gives "2026-01-15". A shorter
// value is shown whole.
QString etat(const std::string& ferme_le) {
    if (ferme_le.empty()) return tr("🔓 Rouverte");
    return tr("🔒 Fermée le %1").arg(QString::fromStdString(ferme_le.substr(0, 10)));
}

// Any event other than "fermeture" is written as a reopening, so a new kind of event would need
// its own case here. The note and its dash are left out when there is none.
QString ligne_journal(const moteur::bd::Ligne& e) {
    QString t = QString::fromStdString(moteur::horloge::moment_lisible(e["horodatage"].texte())) + QStringLiteral(" — ") +
                (e["evenement"].texte() == "fermeture" ? QStringLiteral("FERMETURE") : QStringLiteral("RÉOUVERTURE"));
    const QString note = e["note"].qtexte();
    if (!note.isEmpty()) t += QStringLiteral(" — ") + note;
    return t;
}

}  // namespace

// Both callbacks must be set: conn is called as soon as the table is filled below, and rafraichir
// after each successful reopening or closing, without a test.
RegistreAnnees::RegistreAnnees(std::function<moteur::bd::Connexion&()> conn, std::function<void()> rafraichir,
                               QWidget* parent)
    : QDialog(parent), conn_(std::move(conn)), rafraichir_(std::move(rafraichir)) {
    setWindowTitle(tr("Années fermées"));
    style::ouvrir_a_l_echelle(this, QSize(560, 360));
    auto* lay = new QVBoxLayout(this);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("table_annees"));
    table_->setAccessibleName(tr("Années fermées"));
    table_->setHorizontalHeaderLabels({tr("Du"), tr("Au"), tr("État"), tr("Réouvertures")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Return and a double-click show the year's journal, the one thing a row
    // opens that changes nothing.
    clavier::liste(table_, garde([this](int) { journal(); }));
    connect(table_, &QTableWidget::cellDoubleClicked, this, garde([this] { journal(); }));
    tri::rendre_triable(table_);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call that sets the mode of all columns, which would otherwise overwrite it.
    // The state column takes up the spare width.
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    lay->addWidget(table_);
    remplir();
    auto* boutons = new QDialogButtonBox(this);
    // Action-role buttons do not close the dialog, so the register stays open from one action to
    // the next. The handler is copied into the connected lambda, since this helper's parameters
    // are gone by the time of a click.
    const auto bouton = [&](const QString& texte, const char* nom, void (RegistreAnnees::*handler)()) {
        QPushButton* b = boutons->addButton(texte, QDialogButtonBox::ActionRole);
        b->setObjectName(QString::fromLatin1(nom));
        // A push button in a QDialog is auto-default unless told otherwise and could then answer
        // Return, which in this table is meant to open the journal.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, garde([this, handler] { (this->*handler)(); }));
    };
    bouton(tr("Journal…"), "btn_journal", &RegistreAnnees::journal);
    bouton(tr("Rouvrir…"), "btn_rouvrir", &RegistreAnnees::rouvrir);
    bouton(tr("Refermer…"), "btn_refermer", &RegistreAnnees::refermer);
    boutons->addButton(tr("Fermer"), QDialogButtonBox::RejectRole)->setAutoDefault(false);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(boutons);
}

void RegistreAnnees::recharger() {
    // The year acted on stays the current row, for the next action on it.
    clavier::garder_rangees_de({table_}, [this] { remplir(); }, clavier::Rangee::apres_action);
}

// Rebuilds the table from nothing. It does not look after the current row; recharger() wraps it
// for that.
void RegistreAnnees::remplir() {
    table_->setRowCount(0);
    for (const moteur::bd::Ligne& a : moteur::fermeture::liste(conn_())) {
        const int r = table_->rowCount();
        table_->insertRow(r);
        const std::string ferme_le = a["ferme_le"].texte();
        // Dates are given a sort key apart from the text shown. That text is the stored date
        // itself, and refermer() sends it back to the engine, so it must not be prettied up for
        // display.
        QTableWidgetItem* du = tri::cellule(a["date_debut"].qtexte(), tri::date(a["date_debut"].texte()));
        // Kept in the cell so that it moves with its row when the table is sorted; a row number
        // would not identify a year. The explicit qlonglong matches the toLongLong() in sel().
        du->setData(ROLE_ID, QVariant::fromValue<qlonglong>(a["id"].entier()));
        // True for a closed year, by the same test as in etat().
        du->setData(ROLE_TYPE, !ferme_le.empty());
        table_->setItem(r, 0, du);
        table_->setItem(r, 1, tri::cellule(a["date_fin"].qtexte(), tri::date(a["date_fin"].texte())));
        table_->setItem(r, 2, tri::cellule(etat(ferme_le)));
        // The numeric key keeps 10 after 9, where a comparison of text would put it before.
        const std::int64_t reouvertures = a["reouvertures"].entier();
        table_->setItem(r, 3, tri::cellule(QString::number(reouvertures), tri::entier(reouvertures)));
    }
    // Done after the loop, because the cells are placed by the row number r.
    tri::retrier(table_);
}

// With no current row the user is told here, so callers just return on nullopt without a message
// of their own.
std::optional<RegistreAnnees::Annee> RegistreAnnees::sel() {
    const int r = table_->currentRow();
    if (r < 0) {
        information(this, tr("Choisir"), tr("Choisissez une année."));
        return std::nullopt;
    }
    const QTableWidgetItem* du = table_->item(r, 0);
    // A copy of the values, not pointers to the cells: it stays good when the table is emptied and
    // refilled after an action.
    return Annee{du->data(ROLE_ID).toLongLong(), du->data(ROLE_TYPE).toBool(), du->text(), table_->item(r, 1)->text()};
}

void RegistreAnnees::journal() {
    const auto a = sel();
    if (!a) return;
    QStringList lignes;
    for (const moteur::bd::Ligne& e : moteur::fermeture::journal(conn_(), a->id)) lignes << ligne_journal(e);
    information(this, tr("Journal — trace permanente"),
                lignes.isEmpty() ? tr("(vide)") : lignes.join(QLatin1Char('\n')));
}

// Reopening passes two gates, a confirmation and a written reason, and nothing is changed until
// both are given.
void RegistreAnnees::rouvrir() {
    const auto a = sel();
    if (!a) return;
    if (!a->fermee) {
        information(this, tr("Rouvrir"), tr("Cette année est déjà ouverte."));
        return;
    }
    Boite b;
    b.parent = this;
    b.icone = QMessageBox::Warning;
    b.titre = tr("Rouvrir une année fermée");
    b.texte = tr("Rouvrir l'année du {du} au {au}?\n\n"
                 "C'est la soupape — pour le reçu de février arrivé en retard, pas pour l'usage courant. La "
                 "réouverture sera inscrite au journal de façon permanente, avec votre raison.\n\n"
                 "Si le paquet a déjà été remis au comptable, prévenez-le des changements.")
                  .replace(QStringLiteral("{du}"), a->du)
                  .replace(QStringLiteral("{au}"), a->au);
    b.boutons = {BoutonBoite::nomme(QMessageBox::Yes, tr("Rouvrir l'année")),
                 BoutonBoite::nomme(QMessageBox::No, tr("Annuler"))};
    // The answer is a position in b.boutons, not a QMessageBox value: 0 is "Rouvrir l'année", the
    // first one listed. Changing the order of the buttons would change what this test means.
    if (demandes().boite(b) != 0) return;
    const std::optional<QString> raison =
        demandes().saisir_texte(this, tr("La raison (obligatoire)"), tr("Pourquoi rouvrir? (inscrit au journal)"));
    // A cancelled entry and a blank one end the same way, with the message that a reason is
    // required.
    if (!raison || raison->trimmed().isEmpty()) {
        information(this, tr("Rouvrir"), tr("Sans raison, pas de réouverture — c'est la trace qui fait le sérieux."));
        return;
    }
    moteur::bd::Connexion& conn = conn_();
    if (!agir(this, conn, tr("Rouvrir"), [&] { moteur::fermeture::rouvrir(conn, a->id, raison->trimmed().toStdString()); }))
        return;
    // The table is refilled before the owner is told; the copy in a is not used after this.
    recharger();
    rafraichir_();
}

// Closes through the same engine call as a first closing, giving the two dates of the row, whereas
// reopening goes by the year's id.
void RegistreAnnees::refermer() {
    const auto a = sel();
    if (!a) return;
    if (a->fermee) {
        information(this, tr("Refermer"), tr("Cette année est déjà fermée."));
        return;
    }
    // The same check on the computer's date as for a first closing, made before the note is asked
    // for.
    if (!date_ordinateur::accepter(this, conn_(), date_ordinateur::Acte::fermeture)) return;
    const std::optional<QString> saisie =
        demandes().saisir_texte(this, tr("Refermer"), tr("Note (facultative) — ex. « correction faite »"));
    // Here cancelling and leaving the field blank differ: cancelling gives nullopt and stops,
    // while a blank entry goes on and closes the year with no note.
    if (!saisie) return;
    const QString note = saisie->trimmed();
    moteur::bd::Connexion& conn = conn_();
    const bool fait = agir(this, conn, tr("Refermer"), [&] {
        moteur::fermeture::fermer(conn, a->du.toStdString(), a->au.toStdString(),
                                  note.isEmpty() ? std::nullopt : std::optional<std::string>(note.toStdString()));
    });
    if (!fait) return;
    recharger();
    rafraichir_();
}

}  // namespace app::annee
