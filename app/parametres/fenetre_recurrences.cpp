/*
 * Lists the recurring templates in a sortable table and acts on the one in the current row. Each
 * row carries its template's id in its first cell, and every action finds its template through
 * that id, so sorting does not disturb it. Opening goes through the editor callback given at
 * construction; running goes through executer_recurrente, and a resulting draft is opened with the
 * same callback. After either action the table is filled again from the base, except when the run
 * was refused.
 */
#include "fenetre_recurrences.h"

#include "execution_recurrente.h"

#include "app/commun/clavier.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/libelles.h"
#include "app/commun/roles.h"
#include "app/commun/style.h"
#include "app/commun/tri_colonnes.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/documents/a_faire.h"
#include "moteur/documents/factures.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace app::parametres {

namespace {

// A template whose date has come shows it in red, with what to do.
QTableWidgetItem* cellule_prochaine(const QString& date, bool due) {
    // The sort key is the date in both branches, so the warning text around a due date does not
    // move its row away from its place in date order.
    if (!due) return tri::cellule(date, tri::date(date));
    QTableWidgetItem* item = tri::cellule(
        QCoreApplication::translate("FenetreRecurrences", "⚠ %1 — facture à préparer").arg(date), tri::date(date));
    item->setForeground(QColor(QStringLiteral("#B42318")));
    QFont gras = item->font();
    gras.setBold(true);
    item->setFont(gras);
    item->setToolTip(QCoreApplication::translate("FenetreRecurrences",
                                                 "La date prévue est arrivée : « Préparer la facture… » la prépare."));
    return item;
}

// A frequency sorts by how often it comes: weekly first.
int rang_frequence(const std::string& code) {
    // The rank is the position in the list of frequencies, so that list's order is the sort order.
    // With four entries the known codes get 0 to 3, and an unknown code gets 4 and sorts after
    // them.
    const std::vector<libelles::Libelle> toutes = libelles::frequences();
    for (std::size_t i = 0; i < toutes.size(); ++i) {
        if (code == toutes[i].code) return static_cast<int>(i);
    }
    return static_cast<int>(toutes.size());
}

}  // namespace

FenetreRecurrences::FenetreRecurrences(moteur::bd::ConnexionActive& source, OuvrirEditeur ouvrir_editeur,
                                       QWidget* parent)
    : QDialog(parent), source_(source), ouvrir_editeur_(std::move(ouvrir_editeur)) {
    style::agrandissable(this);
    setWindowTitle(tr("Factures récurrentes"));
    style::ouvrir_a_l_echelle(this, QSize(640, 420));
    auto* lay = new QVBoxLayout(this);
    table = new QTableWidget(0, 3);
    table->setObjectName(QStringLiteral("table"));
    table->setAccessibleName(tr("Factures récurrentes"));
    table->setHorizontalHeaderLabels({tr("Client"), tr("Fréquence"), tr("Prochaine")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    clavier::liste(table, garde([this](int) { _ouvrir(); }));
    // A double-click opens the template as Return does.
    connect(table, &QTableWidget::cellDoubleClicked, this, garde([this] { _ouvrir(); }));
    tri::rendre_triable(table);
    table->verticalHeader()->setVisible(false);
    lay->addWidget(table);

    auto* rangee = new QHBoxLayout;
    auto* executer = style::primaire(new QPushButton(tr("Préparer la facture…")));
    executer->setObjectName(QStringLiteral("b_executer"));
    connect(executer, &QPushButton::clicked, this, garde([this] { _executer(); }));
    auto* ouvrir = new QPushButton(tr("Ouvrir le modèle ✏"));
    ouvrir->setObjectName(QStringLiteral("b_ouvrir"));
    connect(ouvrir, &QPushButton::clicked, this, garde([this] { _ouvrir(); }));
    auto* sortir = new QPushButton(tr("Fermer"));
    sortir->setObjectName(QStringLiteral("b_sortir"));
    connect(sortir, &QPushButton::clicked, this, &QDialog::accept);
    rangee->addWidget(executer);
    rangee->addWidget(ouvrir);
    rangee->addStretch(1);
    rangee->addWidget(sortir);
    lay->addLayout(rangee);
    // Filled last: remplir needs the table, and its closing sort needs the sorting set up above.
    remplir();
}

moteur::bd::Connexion& FenetreRecurrences::conn() { return source_.courante(); }

void FenetreRecurrences::_recharger() {
    // The template acted on stays the current row: Return on the same button
    // acts on it again.
    clavier::garder_rangees_de({table}, [this] { remplir(); }, clavier::Rangee::apres_action);
}

void FenetreRecurrences::remplir() {
    table->setRowCount(0);
    // Due as the dashboard's "À faire" says: the engine's own question.
    std::set<std::int64_t> dus;
    // The due ids are gathered once, so each row below is a lookup in the set rather than another
    // query.
    for (const moteur::bd::Ligne& r : moteur::a_faire::recurrentes_dues(conn())) dus.insert(r["id"].entier());
    for (const moteur::bd::Ligne& r : moteur::factures::modeles_recurrents(conn())) {
        const int ligne = table->rowCount();
        table->insertRow(ligne);
        QTableWidgetItem* client = tri::cellule(r["nom"].qtexte());
        // The id lives on the first cell and moves with the row when the table is sorted; _mid
        // reads it back from there. A row number would point to another template after a sort.
        client->setData(ROLE_ID, qlonglong(r["id"].entier()));
        table->setItem(ligne, 0, client);
        const std::string frequence = r["frequence"].texte();
        table->setItem(ligne, 1, tri::cellule(libelles::frequence(frequence), tri::entier(rang_frequence(frequence))));
        table->setItem(ligne, 2, cellule_prochaine(r["prochaine_echeance"].qtexte(), dus.count(r["id"].entier()) != 0));
    }
    // Sorted once all rows are complete, since the new rows arrive in the engine's order.
    tri::retrier(table);
}

std::optional<std::int64_t> FenetreRecurrences::_mid() const {
    const int ligne = table->currentRow();
    // Without a current row Qt gives -1. A row lacking its first cell has no id either, so both
    // cases count as no choice.
    if (ligne < 0 || table->item(ligne, 0) == nullptr) return std::nullopt;
    return table->item(ligne, 0)->data(ROLE_ID).toLongLong();
}

std::optional<std::int64_t> FenetreRecurrences::modele_choisi() {
    const auto id = _mid();
    if (!id) information(this, tr("Factures récurrentes"), tr("Choisissez d'abord une facture récurrente dans la liste."));
    return id;
}

void FenetreRecurrences::_ouvrir() {
    const auto id = modele_choisi();
    if (!id) return;
    if (ouvrir_editeur_) ouvrir_editeur_(this, *id);
    // The editor is modal and has returned by now, so the list picks up whatever was changed in
    // the template.
    _recharger();
}

void FenetreRecurrences::_executer() {
    const auto id = modele_choisi();
    if (!id) return;
    const ExecutionRecurrente r = executer_recurrente(this, conn(), *id);
    // A refusal leaves nothing new to show, so the list stays as it is. A cancelled question goes
    // on and merely refills it.
    if (r.issue == ExecutionRecurrente::Issue::refusee) return;
    // The draft opens before the refill, so the list is read after the editor has closed. An
    // issued invoice is not opened: executer_recurrente has already announced it.
    if (r.issue == ExecutionRecurrente::Issue::brouillon && ouvrir_editeur_) ouvrir_editeur_(this, r.brouillon);
    _recharger();
}

}  // namespace app::parametres
