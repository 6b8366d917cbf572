// The delivery zone: a "Livré à" differing from the client's card, picked
// from the client's address book or typed, a carrier and a tracking note,
// and the billed delivery line that follows the carrier.

#include "editeur_facture.h"
#include "outils_editeur.h"

#include "app/commun/clavier.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/style.h"

#include "moteur/documents/document_lu.h"
#include "moteur/fiches/clients.h"
#include "moteur/fiches/listes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace app::editeur {

namespace {

// The book's menu shows the most recent addresses only.
constexpr std::size_t ADRESSES_AU_MENU = 30;

// An address book entry: name, address and carrier, each possibly empty.
QVariant entree_carnet(const std::string& nom, const std::string& adresse, const std::string& mode) {
    // The order name, address, carrier is a contract with _carnet_choisi(), which reads the three
    // parts by position and ignores any data that does not hold exactly three.
    return QStringList{depuis(nom), depuis(adresse), depuis(mode)};
}

// A text without a line break comes back whole, trimmed; "123, rue A\nVille" gives "123, rue A".
QString premiere_ligne(const QString& texte) { return texte.section(QLatin1Char('\n'), 0, 0).trimmed(); }

}  // namespace

void EditeurFacture::_construire_livraison(QVBoxLayout* lay) {
    cb_livraison = new QCheckBox(tr("🚚 Livraison différente (« Livré à » sur la facture)"), this);
    cb_livraison->setObjectName(QStringLiteral("cb_livraison"));
    // toggled also fires when code changes the box, so ticking it from elsewhere opens the zone
    // and loads the book just as a click does.
    connect(cb_livraison, &QCheckBox::toggled, this, garde([this](bool actif) { _basculer_livraison(actif); }));
    lay->addWidget(cb_livraison);

    zone_livraison = new QWidget(this);
    zone_livraison->setObjectName(QStringLiteral("zone_livraison"));
    auto* form = new QFormLayout(zone_livraison);
    form->setContentsMargins(24, 0, 0, 0);
    carnet = new QComboBox(zone_livraison);
    carnet->setObjectName(QStringLiteral("carnet"));
    carnet->setEditable(true);
    // Text typed to search the book must not become an entry of its own: it would carry no
    // address.
    carnet->setInsertPolicy(QComboBox::NoInsert);
    // The completer exists only once the combo is editable, so setEditable(true) has to come
    // first. Matching anywhere in the label lets a street name find an entry that begins with the
    // shop's name.
    if (QCompleter* c = carnet->completer()) {
        c->setFilterMode(Qt::MatchContains);
        c->setCaseSensitivity(Qt::CaseInsensitive);
    }
    connect(carnet, &QComboBox::currentIndexChanged, this, garde([this] { _carnet_choisi(); }));
    form->addRow(tr("Carnet"), carnet);

    livre_nom = new QLineEdit(zone_livraison);
    livre_nom->setObjectName(QStringLiteral("livre_nom"));
    livre_nom->setPlaceholderText(tr("ex. Boutique Exemple — succursale Centre-ville"));
    livre_adresse = clavier::multiligne(new QTextEdit(zone_livraison));
    livre_adresse->setObjectName(QStringLiteral("livre_adresse"));
    livre_adresse->setAccessibleName(tr("Adresse de livraison"));
    livre_adresse->setAcceptRichText(false);
    // Two lines of its hint, as tall as its text is large.
    livre_adresse->setMaximumHeight(style::a_l_echelle(60));
    livre_adresse->setPlaceholderText(tr("ex. 123, rue de l'Exemple\nVille-Exemple (Québec)  Z9Z 9Z9"));

    mode_liv = new QComboBox(zone_livraison);
    mode_liv->setObjectName(QStringLiteral("mode_liv"));
    mode_liv->setEditable(true);
    // The blank entry comes ahead of the carriers so that having no carrier remains a choice.
    mode_liv->addItem(QString());
    sans_bruit([this] {
        for (const std::string& mode : moteur::listes::actives(conn, "mode_livraison")) mode_liv->addItem(depuis(mode));
    });
    // The default carrier is proposed only when there is no facture_id yet; an existing document
    // must not appear to have a carrier it was not given. This runs before the connection below,
    // so preselecting the default does not raise the billing question.
    if (!facture_id) {
        sans_bruit([this] { mode_liv->setCurrentText(depuis(moteur::listes::defaut_livraison(conn))); });
    }
    connect(mode_liv, &QComboBox::currentTextChanged, this,
            garde([this](const QString& texte) { _demander_tarif_livraison(texte); }));

    form->addRow(tr("Livré à"), livre_nom);
    form->addRow(QString(), livre_adresse);
    form->addRow(tr("Mode de livraison"), mode_liv);
    livre_note = new QLineEdit(zone_livraison);
    livre_note->setObjectName(QStringLiteral("livre_note"));
    livre_note->setPlaceholderText(tr("ex. Purolator 1234 5678 9012 — imprimé sous le Livré à"));
    form->addRow(tr("Suivi / note"), livre_note);
    zone_livraison->hide();
    lay->addWidget(zone_livraison);
}

// Unticking only hides the zone, and the fields keep their contents. Ticking reloads the book for
// the current client, then proposes the name and address of the client's card if no delivery name
// is there yet.
void EditeurFacture::_basculer_livraison(bool actif) {
    zone_livraison->setVisible(actif);
    if (!actif) return;
    _charger_carnet();
    // A name already present, typed or loaded, stops the prefill, so showing the zone again does
    // not overwrite it.
    if (!livre_nom->text().trimmed().isEmpty()) return;
    const std::optional<std::int64_t> client = _client_id();
    if (!client || client == _occ_id) return;
    if (const std::optional<moteur::document_lu::Client> fiche = moteur::document_lu::lire_client(conn, *client)) {
        livre_nom->setText(depuis(fiche->nom));
        livre_adresse->setPlainText(depuis(fiche->adresse));
    }
}

// Rebuilds the menu from nothing: the prompt, then the address on the client's card, then the
// book's entries. With no client, or with the one in _occ_id, the prompt is the only entry.
void EditeurFacture::_charger_carnet() {
    if (carnet == nullptr) return;
    // Refilling moves the current index to -1 and then to 0; with signals blocked, this is not
    // taken for a choice by the user.
    const QSignalBlocker bloque(carnet);
    carnet->clear();
    // This entry carries no data, which is how _carnet_choisi() knows to leave the fields alone.
    carnet->addItem(tr("— saisir une adresse —"));
    const std::optional<std::int64_t> client = _client_id();
    if (!client || client == _occ_id) return;
    sans_bruit([&] {
        const std::optional<moteur::document_lu::Client> fiche = moteur::document_lu::lire_client(conn, *client);
        // A card with a blank address gets no entry. The carrier part is left empty, so picking
        // the card's address keeps the carrier already chosen.
        if (fiche && !depuis(fiche->adresse).trimmed().isEmpty()) {
            carnet->addItem(tr("📍 Adresse de la fiche client"),
                            entree_carnet(fiche->nom, fiche->adresse.value_or(std::string()), std::string()));
        }
    });
    sans_bruit([&] {
        std::vector<moteur::clients::AdresseLivraison> adresses = moteur::clients::carnet(conn, *client);
        // Shortening drops the tail, so the entries kept are the first ones in the order carnet()
        // returns them: 45 addresses become the first 30.
        if (adresses.size() > ADRESSES_AU_MENU) adresses.resize(ADRESSES_AU_MENU);
        for (const moteur::clients::AdresseLivraison& a : adresses) {
            QStringList parties;
            const QString nom = depuis(a.nom).trimmed();
            const QString adresse = premiere_ligne(depuis(a.adresse));
            // The label joins what is present: a name "Boutique" and an address "123, rue
            // A\nVille" show as "Boutique — 123, rue A", while the entry's data keeps the full
            // address. If both are blank, the label is "(sans nom)".
            if (!nom.isEmpty()) parties << nom;
            if (!adresse.isEmpty()) parties << adresse;
            carnet->addItem(parties.isEmpty() ? tr("(sans nom)") : parties.join(QStringLiteral(" — ")),
                            entree_carnet(a.nom, a.adresse, a.mode));
        }
    });
}

void EditeurFacture::_carnet_choisi() {
    const QStringList entree = carnet->currentData().toStringList();
    // The prompt, or an index of -1 after a clear, has no three-part data and changes nothing.
    if (entree.size() != 3) return;
    livre_nom->setText(entree[0]);
    livre_adresse->setPlainText(entree[1]);
    // Changing the carrier here goes through the same signal as a choice by hand, so picking an
    // address can rename the delivery line or raise the billing question.
    if (!entree[2].isEmpty()) mode_liv->setCurrentText(entree[2]);
}

// The delivery line is known only by how its description begins; if the user rewrites that
// beginning, it is no longer found. The first match wins. This prefix is translated apart from
// "Livraison — %1", so both translations must begin alike or the lines written below would not be
// recognised.
std::optional<int> EditeurFacture::_rangee_livraison() const {
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* desc = table->item(r, 1);
        if (desc && desc->text().startsWith(tr("Livraison — "))) return r;
    }
    return std::nullopt;
}

// Only the description changes, so a rate already entered stays. An empty carrier leaves the old
// name in place.
void EditeurFacture::_maj_ligne_livraison(const QString& mode) {
    const std::optional<int> r = _rangee_livraison();
    if (!r || mode.isEmpty()) return;
    table->item(*r, 1)->setText(tr("Livraison — %1").arg(mode));
}

// Keeps the billed line in step with the carrier: an existing line is renamed without asking,
// otherwise the user is asked once whether to bill. On yes, the line is written into a blank row
// or a new one, and the rate is left to type.
void EditeurFacture::_demander_tarif_livraison(const QString& texte) {
    const QString mode = texte.trimmed();
    // Text set while a document loads is not a choice by the user and must neither ask nor touch
    // the lines.
    if (mode.isEmpty() || _en_chargement) return;
    if (_rangee_livraison()) {
        _maj_ligne_livraison(mode);
        return;
    }
    if (_livraison_demandee) return;
    // Set before the answer is known, so that a refusal counts too: a later change of carrier does
    // not ask again.
    _livraison_demandee = true;
    const QString question_ =
        tr("Facturez-vous la livraison au client?\n\nFacturer la livraison — une ligne « Livraison — %1 » s'ajoute "
           "et vous entrez le tarif.\nSans frais — le transporteur reste indiqué sur la facture, sans frais.")
            .arg(mode);
    // Any answer but yes leaves the grid as it is; the carrier stays in mode_liv.
    if (question(this, tr("Livraison"), question_, {tr("Facturer la livraison"), tr("Sans frais")}) !=
        QMessageBox::Yes) {
        return;
    }
    // Takes the first row with no description, so that the blank row waiting at the end is used
    // before another is added. With rows 0 and 1 filled and row 2 blank, cible is 2.
    int cible = -1;
    for (int r = 0; r < table->rowCount() && cible < 0; ++r) {
        const QTableWidgetItem* desc = table->item(r, 1);
        if (desc == nullptr || desc->text().trimmed().isEmpty()) cible = r;
    }
    // Without a blank row, the added one is the last: three filled rows become four, and cible is
    // 3.
    if (cible < 0) {
        _ajouter_rangee();
        cible = table->rowCount() - 1;
    }
    if (table->item(cible, 1) == nullptr) table->setItem(cible, 1, new QTableWidgetItem);
    table->item(cible, 1)->setText(tr("Livraison — %1").arg(mode));
    table->item(cible, 2)->setText(QStringLiteral("1"));
    // Opens the cell in column 3 for editing, so the user can type the promised rate at once.
    table->setCurrentCell(cible, 3);
    table->editItem(table->item(cible, 3));
}

}  // namespace app::editeur
