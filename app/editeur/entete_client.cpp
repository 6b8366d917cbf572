// The client row: the walk-in client and the active clients with a search
// anywhere in their labels, the printed name of a walk-in sale, a client
// created on the spot, and the purchase-order rule.

#include "editeur_facture.h"
#include "modele_entrees.h"
#include "outils_editeur.h"

#include "app/aide/aide.h"
#include "app/commun/libelles.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/style.h"
#include "app/fiches/fiche_client.h"

#include "moteur/documents/document_lu.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/fiches/clients.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace app::editeur {

namespace {

// Labels are not unique: every entry of a repeated label gets its card
// number, so the text designates the client the user picked.
void distinguer_homonymes(std::vector<Entree>& entrees, std::size_t debut) {
    QHash<QString, int> compte;
    compte.reserve(static_cast<qsizetype>(entrees.size()));
    for (std::size_t i = debut; i < entrees.size(); ++i) ++compte[entrees[i].texte];
    for (std::size_t i = debut; i < entrees.size(); ++i) {
        if (compte[entrees[i].texte] > 1) {
            entrees[i].texte += QObject::tr(" (fiche n° %1)").arg(entrees[i].donnee.toLongLong());
        }
    }
}

}  // namespace

void EditeurFacture::_construire_ligne_client(QVBoxLayout* lay) {
    auto* ligne = new QHBoxLayout;
    combo_client = new QComboBox(this);
    ligne->addWidget(libelles::obligatoire(tr("Client"), combo_client));
    combo_client->setObjectName(QStringLiteral("combo_client"));
    combo_client->setEditable(true);
    combo_client->setInsertPolicy(QComboBox::NoInsert);
    // A stored document fills the list once, with its client, when it loads.
    if (!facture_id) _charger_clients();
    auto* completion = new QCompleter(combo_client->model(), this);
    completion->setFilterMode(Qt::MatchContains);
    completion->setCaseSensitivity(Qt::CaseInsensitive);
    completion->setCompletionMode(QCompleter::PopupCompletion);
    combo_client->setCompleter(completion);
    ligne->addWidget(combo_client, 1);
    auto* nouveau = new QPushButton(tr("+ &Nouveau client"), this);
    nouveau->setObjectName(QStringLiteral("b_nouveau_client"));
    ligne->addWidget(nouveau);
    // The room of the "ⓘ" that ends the purchase-order row below.
    ligne->addWidget(aide::place_info(this));
    lay->addLayout(ligne);

    connect(combo_client, &QComboBox::currentIndexChanged, this, garde([this] { _maj_po(); }));
    connect(nouveau, &QPushButton::clicked, this, garde([this] { _nouveau_client(); }));
    connect(combo_client, &QComboBox::currentIndexChanged, this, garde([this] { _maj_occasionnel(); }));
    connect(combo_client, &QComboBox::currentTextChanged, this, garde([this](const QString& t) { _sync_client(t); }));

    nom_occ = new QLineEdit(this);
    nom_occ->setObjectName(QStringLiteral("nom_occ"));
    nom_occ->setAccessibleName(tr("Nom à imprimer du client d'un coup"));
    nom_occ->setPlaceholderText(tr("Nom à imprimer (client d'un coup — aucune fiche créée)"));
    nom_occ->hide();
    lay->addWidget(nom_occ);

    lbl_province_client = new QLabel(this);
    lbl_province_client->setObjectName(QStringLiteral("lbl_province_client"));
    lbl_province_client->setWordWrap(true);
    lbl_province_client->setStyleSheet("color:#B45309;font-weight:600;" + style::police(style::NOTE));
    lbl_province_client->hide();
    lay->addWidget(lbl_province_client);
    connect(combo_client, &QComboBox::currentIndexChanged, this, garde([this] { _maj_province_client(); }));
}

void EditeurFacture::_maj_province_client() {
    std::optional<std::string> phrase;
    const std::optional<std::int64_t> client = _client_id();
    // An issued document keeps the taxes it froze: nothing to choose for it.
    if (client && statut == "brouillon") phrase = moteur::clients::province_a_choisir(conn, *client);
    lbl_province_client->setText(phrase ? QString::fromStdString(*phrase) : QString());
    lbl_province_client->setVisible(phrase.has_value());
}

void EditeurFacture::_construire_ligne_po(QVBoxLayout* lay) {
    lbl_po = new QLabel(tr("Bon de commande"), this);
    po = new QLineEdit(this);
    po->setObjectName(QStringLiteral("po"));
    po->setMaxLength(20);
    lbl_po->setBuddy(po);
    auto* info = aide::bouton_info("bon_commande", this);
    if (type_doc != "facture") {
        // Built for a quote too, so its stored number is loaded and saved back.
        lbl_po->hide();
        po->hide();
        info->hide();
        return;
    }
    auto* ligne_po = new QHBoxLayout;
    ligne_po->addWidget(lbl_po);
    ligne_po->addWidget(po, 1);
    ligne_po->addWidget(info);
    lay->addLayout(ligne_po);
}

void EditeurFacture::_charger_clients(std::optional<std::int64_t> selection) {
    const QSignalBlocker bloque(combo_client);
    _occ_id = moteur::enregistrement::client_occasionnel(conn);
    std::vector<Entree> entrees;
    if (_occ_id && *_occ_id != 0) {
        entrees.push_back({tr("🚶 Client occasionnel (sans fiche)"), QVariant::fromValue<qlonglong>(*_occ_id), {}, {}});
    }
    const std::size_t debut = entrees.size();
    // A document keeps its client even once that client was archived.
    for (const moteur::clients::ClientOffert& c : moteur::clients::pour_editeur(conn, selection, _occ_id)) {
        entrees.push_back({depuis(c.affichage) + (c.archive ? tr(" (archivé)") : QString()),
                           QVariant::fromValue<qlonglong>(c.id), {}, {}});
    }
    distinguer_homonymes(entrees, debut);
    // The combo deletes the list it owned before.
    combo_client->setModel(new ModeleEntrees(std::move(entrees), combo_client));
    if (QCompleter* c = combo_client->completer()) c->setModel(combo_client->model());
    const int index = selection ? index_de(combo_client, *selection) : -1;
    combo_client->setCurrentIndex(index);
    if (index < 0) combo_client->setEditText(QString());
}

std::optional<std::int64_t> EditeurFacture::_client_id() const {
    const QString texte = combo_client->currentText().trimmed();
    if (texte.isEmpty()) return std::nullopt;
    // The entry the user picked wins over an earlier one of the same text.
    int index = combo_client->currentIndex();
    if (index < 0 || combo_client->itemText(index) != texte) index = combo_client->findText(texte, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return std::nullopt;
    return combo_client->itemData(index).toLongLong();
}

bool EditeurFacture::_est_occasionnel() const {
    return _occ_id.has_value() && _client_id() == _occ_id;
}

void EditeurFacture::_sync_client(const QString& texte) {
    const int index = combo_client->findText(texte.trimmed(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0 && index != combo_client->currentIndex()) combo_client->setCurrentIndex(index);
}

bool EditeurFacture::choisir_client(std::int64_t client_id) {
    const int index = index_de(combo_client, client_id);
    if (index < 0) return false;
    combo_client->setCurrentIndex(index);
    return true;
}

void EditeurFacture::_maj_occasionnel() {
    const bool occasionnel = _est_occasionnel();
    nom_occ->setVisible(occasionnel);
    _maj_recurrente();
    _charger_carnet();
    if (_en_chargement || facture_id || occasionnel || !note_client->toPlainText().trimmed().isEmpty()) return;
    const std::optional<std::int64_t> client = _client_id();
    if (!client) return;
    sans_bruit([&] {
        const std::optional<moteur::document_lu::Client> fiche = moteur::document_lu::lire_client(conn, *client);
        if (fiche && fiche->note_facture && !fiche->note_facture->empty()) {
            note_client->setPlainText(depuis(fiche->note_facture));
        }
    });
}

void EditeurFacture::_maj_po() {
    if (type_doc != "facture") return;
    bool obligatoire = false;
    if (const std::optional<std::int64_t> client = _client_id()) {
        const std::optional<moteur::document_lu::Client> fiche = moteur::document_lu::lire_client(conn, *client);
        obligatoire = fiche && fiche->po_obligatoire;
    }
    _po_obligatoire = obligatoire;
    po->setStyleSheet(obligatoire ? QStringLiteral("border:2px solid #B42318") : QString());
    po->setPlaceholderText(obligatoire ? tr("obligatoire — exigé par ce client") : tr("facultatif"));
    lbl_po->setStyleSheet(obligatoire ? QStringLiteral("color:#B42318;font-weight:600") : QString());
}

void EditeurFacture::_nouveau_client() {
    std::optional<std::int64_t> nouveau;
    {
        fiches::DialogueClient fiche(conn, std::nullopt, this);
        demandes().executer(fiche);
        nouveau = fiche.dernier_id;
    }
    // A card closed without a save leaves the client row as it was.
    if (!nouveau || *nouveau == 0) return;
    // The list is reloaded with its signals blocked: what a change of client
    // updates is updated here, the taxes included (the new client's exemptions).
    _charger_clients(*nouveau);
    _maj_po();
    _maj_occasionnel();
    _maj_province_client();
    _recalculer();
}

}  // namespace app::editeur
