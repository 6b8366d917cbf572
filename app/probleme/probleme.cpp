/*
 * Builds the box where a user describes a problem, and the preview of what a delivery gathers. The
 * constructor lays out a scrolling body (form, notices, preview button) above a fixed foot, where
 * each sending button hands its mode to _preparer. The field and checkbox members are the state
 * shared with the report code: the preview and the deliveries read them when they run, so a late
 * edit or untick still counts. The preview asks texte_courriel for the text and photographs the
 * target itself, without writing a file.
 */
#include "probleme.h"

#include "app/commun/clavier.h"
#include "app/commun/chemin_affiche.h"
#include "app/commun/demandes.h"
#include "app/commun/ecran.h"
#include "app/commun/filet.h"
#include "app/commun/style.h"

#include "moteur/commun/polices.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QtMath>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace app::probleme {

const char* const DESTINATAIRE = "soutien@varnel.example";

// %1: the folder where the desktop files its screenshots.
const char* const COMMENT_CAPTURE =
    "<b>Comment faire une capture d'écran vous-même</b> (si vous préférez, ou si le logiciel est figé) :<br>"
    "• <b>Touche «&nbsp;Impr. écran&nbsp;»</b> (en haut à droite du clavier) : selon votre bureau, son outil de "
    "capture s'ouvre (choisissez la zone ou tout l'écran) ou l'image est prise aussitôt. Elle se range dans "
    "le dossier %1 — joignez-la à votre courriel de là, ou collez-la avec <b>Ctrl&nbsp;+&nbsp;V</b> si votre "
    "bureau l'a aussi copiée.<br>"
    "• Ou tout simplement : <b>prenez une photo de l'écran avec votre téléphone</b> — ça marche très bien aussi.";

// The desktop's pictures folder, where its screenshots go (its own folder
// for them inside, on most desktops).
QString dossier_des_captures() {
    const QString images = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The path goes into rich text, so it is escaped first: a folder named "R&D" must become
    // "R&amp;D", or its characters could be read as markup.
    return QStringLiteral("«&nbsp;") + chemin_affiche(images).toHtmlEscaped() + QStringLiteral("&nbsp;»");
}

namespace {

QLabel* etiquette_riche(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    // Set outright because a QLabel otherwise guesses from the text whether it is rich or plain.
    l->setTextFormat(Qt::RichText);
    return l;
}

// Height given to the description beyond its least, about four lines.
constexpr int LIGNES_DESCRIPTION = 80;

const char STYLE_ENCADRE[] = "color:%1;%2;border-left:3px solid #CBD5E1;padding-left:8px";

// The window's photo across the width it is given, its proportions kept and
// never enlarged: the whole window in view, scrolled only down when it is
// taller than the room left.
class PhotoALaLargeur : public QLabel {
public:
    PhotoALaLargeur(const QPixmap& photo, QWidget* parent) : QLabel(parent), photo_(photo) {
        // Ignored lets the layout give any width, whatever the photo's own. The height-for-width
        // flag must be in the policy too, as that is where layouts and the scroll area look before
        // asking heightForWidth.
        QSizePolicy politique(QSizePolicy::Ignored, QSizePolicy::Preferred);
        politique.setHeightForWidth(true);
        setSizePolicy(politique);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override {
        const QSizeF taille = photo_.deviceIndependentSize();
        // A null photo has no width, and the division below needs one.
        if (taille.width() <= 0) return 0;
        // Works in logical pixels. A 1600 x 900 photo given 800 is 800 * 900 / 1600 = 450 high;
        // given 2000 it stays at 900, because largeur_vue caps the width at 1600. Rounding up
        // keeps the last row of the picture in view.
        return qCeil(largeur_vue(largeur) * taille.height() / taille.width());
    }
    QSize sizeHint() const override { return photo_.deviceIndependentSize().toSize(); }
    // A QLabel would ask for at least its pixmap's size, so once a picture was set the label could
    // not become narrower again. An invalid size lifts that floor.
    QSize minimumSizeHint() const override { return {}; }

protected:
    // Scaled again only when its width changes: a taller or shorter place
    // shows the same picture.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        const qreal densite = photo_.devicePixelRatio();
        // Counted in physical pixels: a label 500 wide at a ratio of 2 needs a picture 1000 pixels
        // wide. The ratio is then put back on the scaled copy, or it would be drawn at twice the
        // size.
        const int largeur = qRound(largeur_vue(width()) * densite);
        // setPixmap can make the layout run again and bring another resize; stopping at an
        // unchanged width ends that round.
        if (!pixmap().isNull() && pixmap().width() == largeur) return;
        // Scaled from the full photo each time, not from the last view, so narrowing and then
        // widening the window loses no detail.
        QPixmap vue = photo_.scaledToWidth(largeur, Qt::SmoothTransformation);
        vue.setDevicePixelRatio(densite);
        setPixmap(vue);
    }

private:
    qreal largeur_vue(int largeur) const { return std::min<qreal>(largeur, photo_.deviceIndependentSize().width()); }

    const QPixmap photo_;
};

}  // namespace

// Both pointers are borrowed and must outlive the box. The target is the window given, else the
// parent, and stays null when there is neither; the code that takes photos tests for that.
DialogueProbleme::DialogueProbleme(QWidget* parent, moteur::bd::Connexion* conn_, QWidget* fenetre_a_photographier)
    : QDialog(parent), conn(conn_), _cible(fenetre_a_photographier ? fenetre_a_photographier : parent) {
    setWindowTitle(tr("Signaler un problème"));
    style::agrandissable(this);
    // Everything but the ways out scrolls on a small screen: the buttons
    // that send stay in view.
    const ecran::CorpsEtPied disposition = ecran::corps_et_pied(this);
    QVBoxLayout* contenu = disposition.corps;

    auto* intro = etiquette_riche(
        tr("Décrivez ce qui s'est passé — en mots de tous les jours, pas besoin de termes techniques.<br>Ce qui aide le "
           "plus : <b>ce que vous faisiez</b> juste avant, et <b>ce qui aurait dû arriver</b>."),
        this);
    intro->setWordWrap(true);
    contenu->addWidget(intro);

    auto* f = new QFormLayout;
    sujet = new QLineEdit(this);
    sujet->setPlaceholderText(tr("ex. La facture ne s'imprime pas"));
    courriel = new QLineEdit(this);
    courriel->setPlaceholderText(tr("ex. vous@exemple.com — pour qu'on puisse vous répondre"));
    f->addRow(tr("En une ligne"), sujet);
    f->addRow(tr("Votre courriel"), courriel);
    contenu->addLayout(f);

    details = clavier::multiligne(new QTextEdit(this));
    details->setAccessibleName(tr("Ce qui s'est passé"));
    // Pasted text loses its formatting on the way in, so the field shows the same plain text that
    // the report takes from it.
    details->setAcceptRichText(false);
    details->setPlaceholderText(tr("ex. J'ai cliqué sur « Payée », j'ai choisi Interac, et le message d'erreur rouge est "
                                   "apparu.\nÇa arrive à chaque fois / c'est arrivé une seule fois."));
    contenu->addWidget(details, 1);

    cb_capture = new QCheckBox(tr("📷 Joindre une photo de l'écran (prise pour vous — recommandé)"), this);
    cb_capture->setChecked(true);
    cb_log = new QCheckBox(tr("📄 Joindre le détail technique (erreurs.log)"), this);
    cb_log->setChecked(true);
    contenu->addWidget(cb_capture);
    contenu->addWidget(cb_log);

    // The photo shows whatever the window shows: the notice says so.
    auto* quoi = etiquette_riche(
        tr("<b>Ce qui sera envoyé, exactement :</b><br>▸ votre description ci-dessus, telle que vous l'avez écrite<br>"
           "▸ la version de Zelo, votre système, le nom de votre poste<br>▸ les modules de formation que vous avez "
           "terminés<br>▸ si votre poste a Internet ou non<br>▸ les dernières lignes du journal d'erreurs (si coché "
           "ci-dessus)<br>▸ une photo de la fenêtre (si coché ci-dessus)<br><br><b>Attention à la photo :</b> elle "
           "montre tout ce que la fenêtre affiche — des noms de clients, des montants. Regardez-la avant de "
           "l'envoyer (bouton « Voir » ci-dessous), ou décochez-la.<br>Rien d'autre de votre comptabilité n'est "
           "joint."),
        this);
    quoi->setStyleSheet(QString::fromLatin1(STYLE_ENCADRE).arg(QStringLiteral("#334155"), style::police(style::NOTE)));
    // Never squeezed: what leaves the computer is read whole, at any text size.
    quoi->setWordWrap(true);
    quoi->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    quoi->setObjectName(QStringLiteral("quoi"));
    contenu->addWidget(quoi);

    // The folder is filled in after tr, since the translation is looked up by the constant text
    // with its %1.
    auto* aide = etiquette_riche(tr(COMMENT_CAPTURE).arg(dossier_des_captures()), this);
    aide->setWordWrap(true);
    aide->setStyleSheet(QString::fromLatin1(STYLE_ENCADRE).arg(QStringLiteral("#475569"), style::police(style::NOTE)));
    contenu->addWidget(aide);

    auto* b_voir = new QPushButton(tr("🔍 Voir exactement ce qui sera envoyé"), this);
    connect(b_voir, &QPushButton::clicked, this, garde([this] { _voir_contenu(); }));
    contenu->addWidget(b_voir);
    contenu->addWidget(etiquette_riche(
        tr("<b>Trois façons de nous l'envoyer — prenez celle qui marche chez vous :</b>"), this));

    QVBoxLayout* lay = disposition.pied;
    auto* ligne = new QHBoxLayout;
    // The mode words are a contract with _preparer, which compares them as text. A word it does
    // not know would compile, open no mail program and still end with the e-mail message, so
    // change both places together.
    const struct {
        const char* texte;
        const char* bulle;
        const char* mode;
    } envois[] = {
        {"📧 Par courriel", "Ouvre votre logiciel de courriel, déjà rempli.", "courriel"},
        {"💾 Sur une clé USB",
         "Enregistre tout dans un dossier. Pour un poste sans Internet : copiez-le sur une clé et envoyez-le d'ailleurs.",
         "fichier"},
        {"📋 Copier le texte",
         "Copie tout dans le presse-papiers : collez-le où vous voulez (courriel web, message, document).", "copier"},
    };
    for (const auto& e : envois) {
        auto* b = new QPushButton(tr(e.texte), this);
        b->setToolTip(tr(e.bulle));
        // The handler keeps its own copy of the mode: the table and the loop's reference are gone
        // when the button is clicked.
        const QString mode = QString::fromLatin1(e.mode);
        connect(b, &QPushButton::clicked, this, garde([this, mode] { _preparer(mode); }));
        if (mode == QLatin1String("courriel")) style::primaire(b);
        ligne->addWidget(b);
    }
    ligne->addStretch(1);
    auto* b_sortir = new QPushButton(tr("Annuler"), this);
    connect(b_sortir, &QPushButton::clicked, this, &QDialog::reject);
    ligne->addWidget(b_sortir);
    lay->addLayout(ligne);
    // Tall enough to show every line of the notices from the first look,
    // with a few lines left to the description: as it opens, the screen
    // bounds it, and the body scrolls.
    style::ouvrir_a_l_echelle(this, QSize(640, 620));
    // Measured after the opening size is set, because the height of the wrapped notices depends on
    // the width. With margins of 9 and 9, a spacing of 6, a button row of 30 and a page of 700,
    // haut is 754; the 80 for the description makes 834, which replaces an opening height of 620.
    const QMargins marges = lay->contentsMargins();
    const int haut = marges.top() + marges.bottom() + lay->spacing() + ligne->sizeHint().height() +
                     disposition.zone->hauteur_page(width() - marges.left() - marges.right());
    // The larger height wins, so this step can lengthen the box but not shorten it, and the width
    // the page was measured for is kept.
    resize(width(), std::max(height(), haut + LIGNES_DESCRIPTION));
}

// The text is made anew at each opening, which runs the Internet probe again: with the real probe,
// the box can take about a second and a half to appear on an isolated workstation.
void DialogueProbleme::_voir_contenu() {
    QDialog d(this);
    d.setWindowTitle(tr("Voici exactement ce qui sera envoyé"));
    style::agrandissable(&d);
    style::ouvrir_a_l_echelle(&d, QSize(900, 780));
    auto* lay = new QVBoxLayout(&d);
    lay->addWidget(etiquette_riche(tr("<b>Rien d'autre que ceci ne sort de votre ordinateur.</b><br>Aucune autre donnée "
                                      "de votre comptabilité n'est jointe."),
                                   &d));
    auto* vue = new QTextBrowser(&d);
    vue->setAccessibleName(tr("Ce qui sera envoyé"));
    // A fixed-width font keeps the technical sheet's columns aligned; named
    // in a sheet of its own, as the theme's sheet names every widget's family.
    vue->setFont(moteur::polices::en_famille_fixe(vue->font()));
    vue->setStyleSheet(QStringLiteral("QTextBrowser { font-family: %1; }").arg(moteur::polices::familles_fixes_css()));
    // Set as plain text, so a description containing something like <b> is shown as typed.
    vue->setPlainText(texte_courriel());
    lay->addWidget(vue, 1);
    if (cb_capture->isChecked()) {
        auto* photo = new QLabel(tr("📷 Cette photo de la fenêtre sera jointe — regardez ce qu'elle montre (noms, "
                                    "montants). Vous la retrouverez dans le dossier avant de l'envoyer — libre à vous "
                                    "de la retirer."),
                                 &d);
        photo->setWordWrap(true);
        lay->addWidget(photo);
        if (_cible != nullptr) {
            // grab() draws the target widget itself instead of copying the screen, so the boxes
            // lying over that window do not appear in the picture. With no target, the notice
            // stands alone.
            auto* apercu = new PhotoALaLargeur(_cible->grab(), &d);
            apercu->setObjectName(QStringLiteral("apercu_photo"));
            auto* defilement = new QScrollArea(&d);
            defilement->setObjectName(QStringLiteral("defilement_photo"));
            defilement->setAccessibleName(tr("Photo de la fenêtre jointe"));
            // The label takes the width of the view and works out its height from it; that is why
            // the horizontal bar can be turned off without hiding part of the photo. The stretch
            // of 2, against 1 for the text, gives the photo the larger share of spare height.
            defilement->setWidgetResizable(true);
            defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            defilement->setWidget(apercu);
            lay->addWidget(defilement, 2);
        }
    }
    auto* fermer = new QPushButton(tr("Fermer"), &d);
    connect(fermer, &QPushButton::clicked, &d, &QDialog::accept);
    auto* bas = new QHBoxLayout;
    bas->addStretch(1);
    bas->addWidget(fermer);
    lay->addLayout(bas);
    // The box lives on this stack frame, so its widgets and the photo they hold are freed when the
    // function returns.
    demandes().executer(d);
}

}  // namespace app::probleme
