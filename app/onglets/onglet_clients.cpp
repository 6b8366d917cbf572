/*
 * Lists the clients that match the search field and the archive box, and archives or restores the
 * chosen one. The constructor wires both controls to a reload, and each fill reads their current
 * state, so no separate copy of the search is kept. Archiving reads the client's state from the
 * database, asks for confirmation, writes, then reloads the list.
 */
#include "onglet_clients.h"

#include "moteur/documents/vues_listes.h"

#include "app/commun/consultation.h"
#include "app/commun/pluriel.h"
#include "app/commun/clavier.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/style.h"
#include "app/commun/tri_colonnes.h"

#include <QDialog>

#include "moteur/fiches/archivage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace app::onglets {

namespace vues = moteur::vues_listes;

OngletClients::OngletClients(moteur::bd::Connexion& conn, QWidget* parent) : OngletListe(conn, parent) {
    auto* page = new QVBoxLayout(this);
    // The search field takes the room the buttons leave; with bigger text
    // they go on to a second line rather than widening the window.
    auto* barre = new RangeeSouple;
    // The button only passes the request on; creating the client is left to whoever answers it.
    auto* nouveau = consultation::relier(style::primaire(new QPushButton(tr("&Nouveau client"), this)),
                                         &QPushButton::clicked, this,
                                         [this] { demander(&OngletClients::nouveau_client); });
    cli_filtre_ = new QLineEdit(this);
    cli_filtre_->setObjectName(QStringLiteral("cli_filtre"));
    cli_filtre_->setAccessibleName(tr("Rechercher un client"));
    cli_filtre_->setPlaceholderText(tr("🔎 Nom, prénom ou compagnie…"));
    barre->addWidget(nouveau);
    barre->addWidget(cli_filtre_);

    tbl_cli_ = table_liste({tr("Nom"), tr("Prénom"), tr("Téléphone"), tr("Cellulaire"), tr("Courriel"), tr("Bon de commande")}, 0, this);
    tbl_cli_->setObjectName(QStringLiteral("tbl_cli"));
    tbl_cli_->setAccessibleName(tr("Liste des clients"));
    phrase_sans_choix(tbl_cli_, tr("Choisissez d'abord un client dans la liste."));
    auto* modifier = new QPushButton(tr("Mo&difier ✏"), this);
    relier_fiches(tbl_cli_, modifier, &OngletClients::ouvrir_client);
    auto* archiver = consultation::relier(new QPushButton(tr("📦 Arc&hiver"), this), &QPushButton::clicked, this,
                                          [this] { archiver_client_sel(); });
    cli_archives_ = new QCheckBox(tr("Voir les archivés"), this);
    cli_archives_->setObjectName(QStringLiteral("cli_archives"));
    barre->addWidget(modifier);
    barre->addWidget(archiver);
    barre->addWidget(cli_archives_);

    // Every keystroke and every toggle reloads the whole list at once.
    connect(cli_filtre_, &QLineEdit::textChanged, this, garde([this] { recharger(); }));
    connect(cli_archives_, &QCheckBox::toggled, this, garde([this] { recharger(); }));
    page->addLayout(barre);
    page->addWidget(tbl_cli_);
    // Comes last because a fill reads the search field and the archive box and writes to the
    // table, so all three must exist.
    premier_chargement();
}

void OngletClients::remplir() {
    // The smaller of the two wins: the limit read from the database can shorten the list but never
    // take it past LIMITE_CLIENTS.
    const int limite = std::min(vues::LIMITE_CLIENTS, vues::limite(conn()));
    const std::vector<vues::LigneClient> liste =
        vues::clients(conn(), cli_filtre_->text().toStdString(), cli_archives_->isChecked(), limite);
    // Painting is held back until the rows are filled, sorted and sized, so the user does not see
    // the steps between.
    tbl_cli_->setUpdatesEnabled(false);
    vider_et_dimensionner(tbl_cli_, static_cast<int>(liste.size()));
    int r = 0;
    for (const vues::LigneClient& c : liste) {
        // The head cell carries the client's id, which archiver_client_sel gets back from the row;
        // the row's position means nothing once the list is sorted.
        QTableWidgetItem* tete = cellule_modifier(c.id);
        QString nom = QString::fromStdString(c.affichage);
        // The system client is shown under a fixed label instead of its stored name; its other
        // columns are filled like anyone's.
        if (c.systeme) {
            nom = tr("🚶 Client occasionnel (ventes sans fiche)");
            tete->setToolTip(tr("Fiche du comptoir — ses notes se modifient comme les autres"));
        }
        // The texts follow the order of the titles given to table_liste; the last one stays empty
        // unless a purchase order is required.
        remplir_rangee(tbl_cli_, r++, tete,
                       {nom, QString::fromStdString(c.prenom), QString::fromStdString(c.telephone),
                        QString::fromStdString(c.cellulaire), QString::fromStdString(c.courriel),
                        c.po_obligatoire ? tr("obligatoire") : QString()});
    }
    // Sorted only after the loop, which fills rows by position and would otherwise write into rows
    // that had moved.
    tri::retrier(tbl_cli_);
    ajuster_colonnes(tbl_cli_);
    tbl_cli_->setUpdatesEnabled(true);
}

// One button serves both ways: the state just read from the database, not the row's look, decides
// between archiving and restoring. Without a chosen row, or when no state is found for the client,
// nothing happens.
void OngletClients::archiver_client_sel() {
    const std::optional<int> rangee = rangee_choisie(tbl_cli_);
    if (!rangee) return;
    const std::optional<qint64> id = id_de_ligne(tbl_cli_, *rangee);
    const std::optional<vues::EtatClient> etat = vues::etat_client(conn(), *id);
    if (!etat) return;
    // Tested before the archived state, so the system client gets neither question and neither
    // write.
    if (etat->systeme) {
        information(this, tr("Archiver"), tr("Le client occasionnel fait partie du logiciel — il ne s'archive pas."));
        return;
    }
    if (etat->archive) {
        // Any answer but Yes leaves at once, with no write and no reload; the archiving branch
        // does the same.
        if (question(this, tr("Réactiver"), tr("Ce client est archivé. Le remettre dans vos listes?"),
                     {tr("Réactiver"), tr("Annuler")}) != QMessageBox::Yes)
            return;
        ecrire("reactivation_client", [&] { moteur::archivage::reactiver(conn(), "client", *id); });
    } else {
        // With 0 documents the sentence speaks of the client's record alone, with 1 it uses the
        // singular, and with 3 it reads "ses 3 documents restent intacts".
        const QString documents =
            etat->documents == 0 ? tr("sa fiche reste intacte")
                                 : selon(etat->documents, tr("son document reste intact"),
                                         tr("ses %1 documents restent intacts").arg(etat->documents));
        // The sentence about documents is chosen first, then put in place of {0}, so the
        // surrounding message stays one text to translate.
        const QString texte = tr("Archiver ce client?\n\nIl disparaît de vos listes, mais rien n'est effacé :\n"
                                 "{0}, et vous pourrez le "
                                 "réactiver en tout temps (case « Voir les archivés »).")
                                  .replace(QStringLiteral("{0}"), documents);
        if (question(this, tr("Archiver"), texte, {tr("Archiver"), tr("Annuler")}) != QMessageBox::Yes) return;
        ecrire("archivage_client", [&] { moteur::archivage::archiver(conn(), "client", *id); });
    }
    // The client acted on, or its neighbour once it has left the list.
    clavier::garder_rangees_de({tbl_cli_}, [this] { recharger(); }, clavier::Rangee::apres_action);
}

}  // namespace app::onglets
