// The logo block of the company page: the preview, importing or removing the
// current logo (stored at once), and its three print settings, saved with the
// page.

#include "dialogue_parametres.h"

#include "app/aide/aide.h"
#include "app/commun/consultation.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/logo_outils.h"

#include "moteur/stockage/config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QPushButton>
#include <QSlider>

namespace app::parametres {

namespace {

constexpr int HAUTEUR_APERCU_PX = 64;

// The stored `logo` object; an empty one when absent or empty.
moteur::Json reglage_logo(moteur::bd::Connexion& conn) {
    moteur::Json lg = moteur::config::lire(conn, "logo");
    return lg.is_object() ? lg : moteur::Json::object();
}

// Reads one member of the logo settings and falls back on `defaut` when it is absent, null or not
// convertible to T. A damaged setting therefore costs only its own value and the page still opens.
template <class T>
T membre(const moteur::Json& lg, const char* cle, T defaut) {
    const auto it = lg.find(cle);
    if (it == lg.end() || it->is_null()) return defaut;
    try {
        return it->get<T>();
    } catch (const std::exception&) {
        return defaut;
    }
}

}  // namespace

// Builds the logo rows from the stored settings. The two buttons act on the logo at once, while
// the size, position and name settings wait for _sauver_logo. The preview starts on its "no logo"
// text; _maj_apercu_logo is what draws the image.
void DialogueParametres::_bloc_logo(QFormLayout* f) {
    const moteur::Json lg = reglage_logo(conn());
    logo_apercu = new QLabel(tr("(aucun logo)"));
    logo_apercu->setObjectName(QStringLiteral("logo_apercu"));
    // A little more than HAUTEUR_APERCU_PX, so the row already has room for the image while it
    // shows only text.
    logo_apercu->setMinimumHeight(70);
    auto* choisir = consultation::relier(new QPushButton(tr("&Choisir mon logo…")), &QPushButton::clicked, this,
                                         [this] { _choisir_logo(); });
    choisir->setObjectName(QStringLiteral("b_choisir_logo"));
    auto* retirer = consultation::relier(new QPushButton(tr("Re&tirer")), &QPushButton::clicked, this,
                                         [this] { _retirer_logo(); });
    retirer->setObjectName(QStringLiteral("b_retirer_logo"));
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(choisir);
    rangee->addWidget(retirer);
    rangee->addWidget(aide::bouton_info("logo", this));
    rangee->addStretch(1);
    f->addRow(tr("Logo"), logo_apercu);
    f->addRow(QString(), rangee);

    logo_taille = new QSlider(Qt::Horizontal);
    logo_taille->setObjectName(QStringLiteral("logo_taille"));
    logo_taille->setAccessibleName(tr("Taille du logo"));
    logo_taille->setRange(15, 45);
    // The slider clamps to its range: a stored height of 60 shows as 45, and 45 is then what
    // _sauver_logo would write.
    logo_taille->setValue(membre<int>(lg, "hauteur_mm", 25));
    logo_pos = new QComboBox;
    logo_pos->setObjectName(QStringLiteral("logo_pos"));
    // The second argument is the value stored in the settings; the first is the translated label.
    // Changing a stored value would make existing settings fall back on the first entry.
    logo_pos->addItem(tr("À gauche"), QStringLiteral("gauche"));
    logo_pos->addItem(tr("Centré"), QStringLiteral("centre"));
    logo_pos->addItem(tr("À droite"), QStringLiteral("droite"));
    logo_pos->addItem(tr("Bannière pleine largeur"), QStringLiteral("banniere"));
    // The type is given explicitly because the literal default would otherwise make T a `const
    // char*`.
    const int pos = logo_pos->findData(QString::fromStdString(membre<std::string>(lg, "position", "gauche")));
    // findData gives -1 for an unknown position, which then shows as the first entry, left.
    logo_pos->setCurrentIndex(pos < 0 ? 0 : pos);
    logo_nom = new QCheckBox(tr("Afficher aussi le nom en texte"));
    logo_nom->setObjectName(QStringLiteral("logo_nom"));
    logo_nom->setChecked(membre<bool>(lg, "afficher_nom", true));
    // The size as it will print, beside its slider.
    auto* valeur = new QLabel;
    valeur->setObjectName(QStringLiteral("lbl_logo_taille"));
    // Reserves the width of the longest value, the slider's maximum, so the slider does not change
    // length as the figure goes up or down.
    valeur->setMinimumWidth(valeur->fontMetrics().horizontalAdvance(QStringLiteral("45 mm")));
    const auto afficher = [valeur](int mm) { valeur->setText(tr("%1 mm").arg(mm)); };
    // valueChanged fires only on a later change, so the starting value is written here.
    afficher(logo_taille->value());
    connect(logo_taille, &QSlider::valueChanged, valeur, afficher);
    auto* taille = new QHBoxLayout;
    taille->addWidget(logo_taille, 1);
    taille->addWidget(valeur);
    f->addRow(tr("Taille"), taille);
    f->addRow(tr("Position"), logo_pos);
    f->addRow(QString(), logo_nom);
    // Saved with the page's "Enregistrer".
    surveiller(QStringLiteral("logo"), {logo_taille, logo_pos, logo_nom}, [this] { return _sauver_logo(); });
}

// Redraws the preview from the stored settings, not from the widgets, so it must run after the
// logo has been stored or removed. It shows the logo at a fixed height, whatever the size slider
// says.
void DialogueParametres::_maj_apercu_logo() {
    const moteur::Json lg = reglage_logo(conn());
    // 0 stands for no logo: a missing `logo_id` gives it too, and no image is then requested.
    const auto id = membre<std::int64_t>(lg, "logo_id", 0);
    const auto image = id != 0 ? logo_outils::pixmap_pour(*logo_apercu, conn(), id, HAUTEUR_APERCU_PX) : std::nullopt;
    // Without an image, or with a null one, the label goes back to its text; in a QLabel, setting
    // the text also drops the earlier pixmap.
    if (image && !image->isNull()) {
        logo_apercu->setPixmap(*image);
    } else {
        logo_apercu->setText(tr("(aucun logo)"));
    }
}

void DialogueParametres::_choisir_logo() {
    if (!logo_outils::choisir(this, conn())) return;
    _maj_apercu_logo();
    information(this, tr("Logo"),
                tr("Logo optimisé et enregistré. Ajustez taille et position, puis « Enregistrer »."));
}

void DialogueParametres::_retirer_logo() {
    logo_outils::retirer(conn());
    _maj_apercu_logo();
}

// Asks for confirmation, then writes the three print settings. It returns true only once they are
// written; declining or a failed write returns false and leaves the page unmarked.
bool DialogueParametres::_sauver_logo() {
    const QString texte = tr("Vos prochaines factures porteront ce logo, %1, %2 mm de haut.\n\nUn logo étiré ou "
                             "pixelisé donne un air amateur — vérifiez l'aperçu d'une facture avant d'en "
                             "envoyer.\n\nOn garde ces réglages?")
                              .arg(logo_pos->currentText())
                              .arg(logo_taille->value());
    if (question(this, tr("Votre en-tête"), texte, {tr("Garder ces réglages"), tr("Revenir aux réglages")}) !=
        QMessageBox::Yes) return false;
    const bool ecrit = agir(this, conn(), tr("Logo"), [&] {
        // Starts from the object as stored now and replaces three members. The others survive,
        // `logo_id` among them, even if the logo was changed after the page opened; a fresh object
        // would lose the logo.
        moteur::Json lg = reglage_logo(conn());
        lg["hauteur_mm"] = logo_taille->value();
        // Stores the entry's data, such as "gauche", never its translated label, because
        // _bloc_logo looks the position up by that data.
        lg["position"] = logo_pos->currentData().toString().toStdString();
        lg["afficher_nom"] = logo_nom->isChecked();
        moteur::config::ecrire(conn(), "logo", lg);
    });
    if (!ecrit) return false;
    // Uses the same "logo" key under which _bloc_logo registered the three widgets, and comes
    // after the write so that a failure is not noted as saved.
    noter_sauve(QStringLiteral("logo"));
    marquer_page(_lbl_e);
    return true;
}

}  // namespace app::parametres
