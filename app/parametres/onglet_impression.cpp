// The "Impression" page: the printing defaults the preview applies, saved
// together, and the light-mode switch, stored at each change.

#include "dialogue_parametres.h"

#include "app/aide/aide.h"
#include "app/commun/libelles.h"
#include "app/commun/consultation.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/pluriel.h"
#include "app/commun/style.h"

#include "moteur/stockage/config.h"
#include "moteur/stockage/machine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>

namespace app::parametres {

namespace {

// Both widths are in millimetres and serve as the data of the margin menu's items, the value that
// is stored. Changing a number here means a stored old value no longer matches: with 15 stored and
// 12 here, findData gives -1 and the menu falls back to its first item.
constexpr int MARGES_NORMALES = 15;
constexpr int MARGES_ETROITES = 6;

// Gives the default for a missing key or a value that is not a number, so a damaged setting cannot
// throw here. A fraction passes the test and is cut by get<int>: 1.9 becomes 1. Ranges are left to
// the caller.
int entier_ou(const moteur::Json& cfg, const char* cle, int defaut) {
    const auto it = cfg.find(cle);
    if (it == cfg.end() || !it->is_number()) return defaut;
    return it->get<int>();
}

}  // namespace

QWidget* DialogueParametres::_onglet_impression() {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    // A setting never stored, or stored in another shape, is replaced by an empty object, so the
    // lookups below all end on their defaults.
    moteur::Json cfg = moteur::config::lire(conn(), "impression");
    if (!cfg.is_object()) cfg = moteur::Json::object();

    imp_nom = new QComboBox;
    imp_nom->setObjectName(QStringLiteral("imp_nom"));
    // This item carries no data, so its currentData() is an invalid QVariant. _sauver_impression
    // relies on that to tell it from a named printer, and it must stay at index 0 for the fallback
    // below.
    imp_nom->addItem(tr("Celle du système (défaut)"));
    for (const QString& nom : QPrinterInfo::availablePrinterNames()) imp_nom->addItem(nom, nom);
    const auto imprimante = cfg.find("imprimante");
    if (imprimante != cfg.end() && imprimante->is_string()) {
        // A stored printer that is no longer installed gives -1 from findData, which max turns
        // into 0, the system's printer.
        imp_nom->setCurrentIndex(std::max(0, imp_nom->findData(QString::fromStdString(imprimante->get<std::string>()))));
    }

    imp_copies = new QSpinBox;
    imp_copies->setObjectName(QStringLiteral("imp_copies"));
    imp_copies->setRange(1, 5);
    // The range is set first, so setValue clamps what was stored: 9 shows as 5, and 0 shows as 1.
    imp_copies->setValue(entier_ou(cfg, "copies", 1));
    // As wide as its largest number, not as the page.
    imp_copies->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    imp_marges = new QComboBox;
    imp_marges->setObjectName(QStringLiteral("imp_marges"));
    imp_marges->addItem(tr("Normales"), MARGES_NORMALES);
    imp_marges->addItem(tr("Étroites (plus de largeur)"), MARGES_ETROITES);
    // A stored 6 selects the second item; a width the menu does not offer, such as 10, gives -1
    // and so selects the first.
    imp_marges->setCurrentIndex(std::max(0, imp_marges->findData(entier_ou(cfg, "marges_mm", MARGES_NORMALES))));

    // The help tells of the printer and the copies: its ⓘ right after the
    // printer, the two choices as wide as what they offer, not as the page.
    auto* imprimante_info = new QHBoxLayout;
    imprimante_info->addWidget(imp_nom);
    imprimante_info->addWidget(aide::bouton_info("impression", this));
    imprimante_info->addStretch(1);
    auto* marges = new QHBoxLayout;
    marges->addWidget(imp_marges);
    marges->addStretch(1);
    f->addRow(tr("Imprimante par défaut"), imprimante_info);
    f->addRow(tr("Copies par défaut"), imp_copies);
    f->addRow(tr("Marges"), marges);
    f->addRow(libelles::paragraphe(tr("La fenêtre d'impression s'ouvrira préremplie avec ces choix — vous "
                                      "confirmez d'un Entrée. Jamais d'impression silencieuse.")));
    f->addRow(new QLabel);
    auto* section = new QLabel(tr("<b>Affichage</b>"));
    section->setTextFormat(Qt::RichText);
    f->addRow(section);
    // The watcher and the page's footer receive the same save function, whose bool tells them
    // whether the values were really written.
    surveiller(QStringLiteral("impression"), {imp_nom, imp_copies, imp_marges}, [this] { return _sauver_impression(); });
    pied_page(QStringLiteral("impression"), [this] { return _sauver_impression(); }, _lbl_impression);

    const moteur::machine::Profil p = moteur::machine::profil();
    // Applied as it is ticked.
    cb_allege = consultation::ecrit(new QCheckBox(tr("Mode allégé — pour un ordinateur plus modeste")));
    cb_allege->setObjectName(QStringLiteral("cb_allege"));
    // Set before the connection below: otherwise showing a stored "on" would emit toggled, apply
    // the mode again and open its message.
    cb_allege->setChecked(moteur::machine::allege(conn()));
    connect(cb_allege, &QCheckBox::toggled, this, garde([this](bool on) { _basculer_allege(on); }));
    QStringList lignes{tr("Fenêtres plus petites, listes plus courtes, pas de photo d'écran automatique.\nAucune "
                          "fonction n'est retirée — et vous pouvez revenir en arrière quand vous voulez.")};
    // The computer's line is left out both when the memory is unknown and when it is reported as
    // 0.
    if (p.ram_go && *p.ram_go != 0.0) {
        lignes << tr("Votre ordinateur : %1 Go de mémoire, %2, %3.")
                      .arg(QString::number(*p.ram_go, 'f', 1))
                      .arg(nombre_de(p.coeurs, tr("cœur"), tr("cœurs")))
                      .arg(QString::fromStdString(p.systeme));
    }
    auto* detail = new QLabel(lignes.join(QLatin1Char('\n')));
    detail->setObjectName(QStringLiteral("lbl_allege"));
    detail->setWordWrap(true);
    detail->setStyleSheet("color:#475569;" + style::police(style::NOTE));
    // Across the form: a wrapped text in the field column is laid out
    // with heights the form got wrong.
    f->addRow(cb_allege);
    f->addRow(detail);
    return page;
}

// Returns false as soon as agir reports a failure, before the page is noted as saved, so the
// caller still sees unsaved choices.
bool DialogueParametres::_sauver_impression() {
    const QVariant imprimante = imp_nom->currentData();
    const bool ecrit = agir(this, conn(), tr("Impression"), [&] {
        moteur::Json valeur = moteur::Json::object();
        // The system's printer is stored as JSON null. On the next opening the is_string test
        // rejects null, which leaves the menu on its first item.
        valeur["imprimante"] = imprimante.isValid() ? moteur::Json(imprimante.toString().toStdString()) : moteur::Json();
        valeur["copies"] = imp_copies->value();
        valeur["marges_mm"] = imp_marges->currentData().toInt();
        // The three keys are written as one new object that replaces the former value. A key added
        // here must also be read in _onglet_impression, under the same name.
        moteur::config::ecrire(conn(), "impression", valeur);
    });
    if (!ecrit) return false;
    noter_sauve(QStringLiteral("impression"));
    marquer_page(_lbl_impression);
    return true;
}

void DialogueParametres::_basculer_allege(bool on) {
    // The message follows the call, so an exception thrown while applying the mode skips the
    // confirmation.
    moteur::machine::appliquer(conn(), on);
    information(this, tr("Affichage"),
                on ? tr("C'est noté. L'ajustement sera complet au prochain démarrage de Zelo.")
                   : tr("Mode allégé désactivé. Les fenêtres reprendront leur taille normale au prochain démarrage."));
}

}  // namespace app::parametres
