// Page 7: the optional logo, stored at once by the logo store.

#include "assistant.h"

#include "app/commun/filet.h"
#include "app/commun/logo_outils.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::assistant {

namespace {
// Height asked for the preview's image.
constexpr int HAUTEUR_APERCU_PX = 60;
}

// A plain page without a check: the logo is optional, so the user can finish without one.
void AssistantConfiguration::_p_logo() {
    QWizardPage* page = _page(tr("Votre logo (facultatif)"),
                              tr("Votre marque sur vos factures — ajoutable ou modifiable en tout temps dans ⚙."));
    page->setObjectName("page_logo");
    auto* boite = new QVBoxLayout(page);
    _logo_apercu = new QLabel(tr("(aucun logo pour l'instant — c'est correct!)"));
    _logo_apercu->setObjectName("_logo_apercu");
    auto* choisir = new QPushButton(tr("Choisir mon logo…"));
    choisir->setObjectName("choisir_logo");
    connect(choisir, &QPushButton::clicked, this, garde([this] { _choisir_logo(); }));
    boite->addWidget(choisir);
    boite->addWidget(_logo_apercu);
    boite->addStretch(1);
    addPage(page);
}

// Stores the logo through `conn` at once, outside the Finish hand-off. That is why neither
// donnees() nor saisie() mentions it.
void AssistantConfiguration::_choisir_logo() {
    const auto id = logo_outils::choisir(this, conn);
    // No value means no logo was chosen; the label keeps what it showed before.
    if (!id) return;
    // The label changes only for an image that could be produced and is not null.
    if (const auto image = logo_outils::pixmap_pour(*_logo_apercu, conn, *id, HAUTEUR_APERCU_PX); image && !image->isNull()) {
        _logo_apercu->setPixmap(*image);
    }
    _logo_apercu->setToolTip(tr("Ajouté ✓"));
}

}  // namespace app::assistant
