// Documents from the card: a new invoice or quote for the client, once the
// card is saved, and the client's recurring models.

#include "fiche_client.h"

#include "app/commun/style.h"
#include "app/commun/consultation.h"
#include "app/commun/clavier.h"
#include "app/commun/filet.h"
#include "app/commun/libelles.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

namespace app::fiches {

QWidget* DialogueClient::construire_documents() {
    auto* zone_doc = new QWidget(this);
    auto* ld = new QHBoxLayout(zone_doc);
    ld->setContentsMargins(0, 0, 0, 0);
    b_fac = new QPushButton(tr("🧾 Nouvelle facture"), zone_doc);
    b_fac->setObjectName(QStringLiteral("b_fac"));
    b_fac->setToolTip(tr("La fiche se sauvegarde, puis la facture s'ouvre avec ce client déjà choisi"));
    b_sou = new QPushButton(tr("📄 Nouvelle soumission"), zone_doc);
    b_sou->setToolTip(tr("La fiche se sauvegarde, puis la soumission s'ouvre avec ce client déjà choisi"));
    ld->addWidget(b_fac);
    ld->addWidget(b_sou);
    ld->addStretch(1);
    consultation::relier(b_fac, &QPushButton::clicked, this, [this] { _nouveau_document(QStringLiteral("facture")); });
    consultation::relier(b_sou, &QPushButton::clicked, this, [this] { _nouveau_document(QStringLiteral("soumission")); });
    return zone_doc;
}

// Adds the recurring models' row to the form only when there is something to show: an unsaved
// client, or one without models, gets no row at all.
void DialogueClient::construire_modeles(QFormLayout* form) {
    // Cleared before the early returns, so a null pointer means that the row does not exist.
    liste_rec = nullptr;
    if (!cid) return;
    const std::vector<moteur::clients::ModeleRecurrent> modeles = moteur::clients::modeles_recurrents(conn, *cid);
    if (modeles.empty()) return;
    liste_rec = new QListWidget(this);
    liste_rec->setMaximumHeight(style::a_l_echelle(70));
    liste_rec->setAccessibleName(tr("Factures récurrentes du client"));
    for (const auto& m : modeles) {
        const QString echeance =
            m.prochaine_echeance.empty() ? QStringLiteral("?") : QString::fromStdString(m.prochaine_echeance);
        // "Modèle mensuel": the frequency agrees with the masculine noun.
        const QString frequence = libelles::frequence_masculin(m.frequence);
        // With « mensuel » and 2025-03-01 the row reads « Modèle mensuel — prochaine : 2025-03-01
        // »; with neither it reads « Modèle — prochaine : ? ».
        const QString modele = frequence.isEmpty() ? tr("Modèle") : tr("Modèle %1").arg(frequence);
        auto* item = new QListWidgetItem(
            tr("%1 — prochaine : %2 (double-clic pour ouvrir)").arg(modele, echeance), liste_rec);
        // _ouvrir_modele reads the id back from this same role, so the two must change together.
        item->setData(Qt::UserRole, QVariant::fromValue<qint64>(m.id));
    }
    connect(liste_rec, &QListWidget::itemDoubleClicked, this,
            garde([this](QListWidgetItem* item) { _ouvrir_modele(item); }));
    // The row number is ignored and the current item used instead; it may be null, which
    // _ouvrir_modele accepts.
    clavier::liste(liste_rec, garde([this](int) { _ouvrir_modele(liste_rec->currentItem()); }));
    form->addRow(tr("Récurrences\nde ce client"), liste_rec);
}

// Saves first, because the new document needs the client's id: a refused save keeps the card open
// and opens nothing.
void DialogueClient::_nouveau_document(const QString& type_doc) {
    if (!_sauver()) return;
    // _sauver returns true only after storing the written id in cid, so it can be dereferenced
    // here. The card closes once the callback has returned, even if none was set.
    if (documents_.nouveau) documents_.nouveau(type_doc, *cid);
    accept();
}

// Unlike a new document, opening a model neither saves nor closes the card. Without a callback the
// gesture does nothing.
void DialogueClient::_ouvrir_modele(QListWidgetItem* item) {
    if (item == nullptr || !documents_.existant) return;
    const QVariant id = item->data(Qt::UserRole);
    if (id.isValid()) documents_.existant(id.toLongLong());
}

}  // namespace app::fiches
