// Page 4: the invoice numbering, with its live preview and a counter that
// steps through six numbers on its own.

#include "assistant.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/style.h"
#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/stockage/config.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace app::assistant {

using moteur::Json;

namespace {

constexpr int PAS_COMPTEUR = 6;
constexpr int INTERVALLE_COMPTEUR_MS = 1400;

QLabel* etiquette_riche(const QString& texte = {}) {
    auto* label = new QLabel(texte);
    label->setTextFormat(Qt::RichText);
    return label;
}

}  // namespace

// Builds the fields first, then the two preview labels, then the timer and the connections.
// _maj_apercu() writes to both labels and reads all four fields, so it must not run before they
// exist.
void AssistantConfiguration::_p_numerotation() {
    auto* page = new PageValidee([this] { return _valide_numerotation(); });
    page->setTitle(tr("Numérotation des factures"));
    page->setSubTitle(tr("Une fois votre première facture émise, la numérotation ne peut plus être modifiée."));
    page->setObjectName("page_numerotation");
    auto* boite = new QVBoxLayout(page);

    QLabel* intro = etiquette_riche(tr("Chaque facture reçoit son numéro <b>automatiquement</b> — vous n'aurez "
                                       "jamais à le taper ni à vous en souvenir. Ici, vous choisissez seulement de "
                                       "quoi il aura l'air."));
    intro->setWordWrap(true);
    boite->addWidget(intro);

    prefixe = new QLineEdit;
    prefixe->setObjectName("prefixe");
    prefixe->setPlaceholderText(tr("ex. FAC-, L, TRELMONT- (peut rester vide)"));
    inclure_annee = new QCheckBox(tr("Inclure l'année — le compteur repart à 001 chaque année"));
    inclure_annee->setObjectName("inclure_annee");
    inclure_annee->setChecked(true);
    depart = new QSpinBox;
    depart->setObjectName("depart");
    // The largest start has eight digits, the same as the largest width allowed below. The
    // previews add at most 5 to it, which stays well within an int.
    depart->setRange(1, 99999999);
    depart->setValue(1);
    chiffres = new QSpinBox;
    chiffres->setObjectName("chiffres");
    chiffres->setRange(1, 8);
    chiffres->setValue(3);
    auto* formulaire = new QFormLayout;
    formulaire->addRow(tr("Préfixe"), prefixe);
    formulaire->addRow(QString(), inclure_annee);
    formulaire->addRow(tr("Premier numéro"), depart);
    formulaire->addRow(tr("Nombre de chiffres"), chiffres);
    boite->addLayout(formulaire);

    apercu = etiquette_riche();
    apercu->setObjectName("apercu");
    apercu->setStyleSheet(style::police(style::GRAND) + ";background:#EEF2F7;border-radius:6px;padding:10px 14px");
    boite->addWidget(apercu);
    compteur = etiquette_riche();
    compteur->setObjectName("compteur");
    boite->addWidget(compteur);
    auto* avis = new QLabel(tr("Les numéros se suivent sans trou et ne reviennent jamais en arrière : votre comptable "
                               "n'a jamais à chercher une facture manquante. Zelo s'en occupe pour vous : impossible de "
                               "se tromper."));
    avis->setWordWrap(true);
    avis->setStyleSheet("color:#166534");
    boite->addWidget(avis);

    _tic_pos = 0;
    // Owned by the page, so the timer is destroyed with it.
    _tic = new QTimer(page);
    _tic->setInterval(INTERVALLE_COMPTEUR_MS);
    connect(_tic, &QTimer::timeout, this, garde([this] { _tic_compteur(); }));
    _tic->start();

    // One handler serves the four fields, because a change to one of them can alter every number
    // shown.
    const auto maj = garde([this] { _maj_apercu(); });
    connect(prefixe, &QLineEdit::textChanged, this, maj);
    connect(inclure_annee, &QCheckBox::toggled, this, maj);
    connect(depart, &QSpinBox::valueChanged, this, maj);
    connect(chiffres, &QSpinBox::valueChanged, this, maj);
    // The initial values were set before the signals were connected, so the first preview has to
    // be drawn by hand.
    _maj_apercu();
    addPage(page);
}

// The single source for the preview, the page's check and donnees(), so what the user sees is
// built from the same values as what is saved. Only the invoice prefix comes from the user; those
// of quotes and credit notes are fixed here.
Json AssistantConfiguration::_cfg_numerotation() const {
    Json prefixes = Json::object();
    prefixes["facture"] = prefixe->text().trimmed().toStdString();
    prefixes["soumission"] = "S-";
    prefixes["note_credit"] = "NC-";
    Json cfg = Json::object();
    cfg["prefixes"] = std::move(prefixes);
    cfg["inclure_annee"] = inclure_annee->isChecked();
    cfg["depart"] = depart->value();
    cfg["chiffres"] = chiffres->value();
    return cfg;
}

namespace {

// The invoice number `decalage` places after the first one, this year.
QString numero_decale(Json cfg, int decalage) {
    // `cfg` is received by value, so the shift touches this copy alone. With a first number of 12
    // and an offset of 2, the number built is for 14.
    cfg["depart"] = cfg["depart"].get<int>() + decalage;
    // The engine's own formatter builds the text, so the preview has no formatting rule of its own
    // to keep in step.
    return QString::fromStdString(moteur::config::apercu_numero(cfg, "facture", moteur::horloge::aujourdhui().year()));
}

}  // namespace

void AssistantConfiguration::_maj_apercu() {
    const Json cfg = _cfg_numerotation();
    const QString legendes[] = {tr("← votre première facture"), tr("← la suivante"), tr("← et ainsi de suite")};
    QStringList lignes;
    // Offsets 0, 1 and 2 give the first three invoices, each paired with the legend at the same
    // index.
    for (int position = 0; position < 3; ++position) {
        lignes << "<b>" + numero_decale(cfg, position) +
                      "</b>&nbsp;&nbsp;<span style='" + style::police(1.0) + ";color:#475569'>" + legendes[position] + "</span>";
    }
    apercu->setText("<span style='" + style::police(1.0) + "'>" + tr("Voici à quoi ressembleront vos numéros :") +
                    "</span><br>" + lignes.join("<br>"));
    // Sends the counter back to the first number of the new settings. The call below shows it at
    // once and leaves the position at 1, ready for the next tick.
    _tic_pos = 0;
    _tic_compteur();
}

// Shows the current position, then advances. It reads the fields again at each tick, so it holds
// no copy of the settings that could go stale.
void AssistantConfiguration::_tic_compteur() {
    compteur->setText(tr("Le compteur avance tout seul : ") + "<b>" + numero_decale(_cfg_numerotation(), _tic_pos) +
                      "</b>");
    // Wraps from 5 to 0, so the position stays a valid offset however long the page is open.
    _tic_pos = (_tic_pos + 1) % PAS_COMPTEUR;
}

// The engine decides what is valid; agir() turns its refusal into a false answer, which keeps the
// user on this page.
bool AssistantConfiguration::_valide_numerotation() {
    return agir(this, conn, tr("Numérotation"), [this] { moteur::config::valider_numerotation(_cfg_numerotation()); });
}

}  // namespace app::assistant
