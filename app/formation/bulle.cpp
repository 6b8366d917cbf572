#include "bulle.h"

#include "formation.h"

#include "app/commun/accessibilite.h"
#include "app/commun/clavier.h"
#include "app/commun/style.h"
#include "app/principale/fenetre_principale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace app::formation {

namespace {

const char* const STYLE_BULLE =
    "QFrame{background:#1E3A8A;border-radius:10px}QLabel{color:white;background:transparent}"
    "QPushButton{background:#3B82F6;color:white;border:2px solid transparent;padding:4px 10px;border-radius:6px}"
    "QPushButton:hover{background:#2563EB}QPushButton#secondaire{background:transparent;color:#BFDBFE}"
    // The button the keys are on shows it, as everywhere in the program.
    "QPushButton:focus{border-color:white}";

constexpr int LARGEUR_TEXTE = 380;

// A screen reader hears the bubble as a dialog, as it hears a box that
// opens over the window.
QAccessibleInterface* fabrique(const QString& classe, QObject* objet) {
    if (classe != QLatin1String("app::formation::Bulle") || objet == nullptr || !objet->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(objet), QAccessible::Dialog);
}

void installer_accessible() {
    static bool fait = false;
    if (fait) return;
    fait = true;
    QAccessible::installFactory(fabrique);
}

}  // namespace

Bulle::Bulle(Formation& formation)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), _formation(formation) {
    installer_accessible();
    // Shown without the activation: the step takes the keyboard itself, once
    // its texts are set (prendre_le_clavier).
    setAttribute(Qt::WA_ShowWithoutActivating);
    constexpr int UNE_IMAGE_MS = 16;
    _reviser.setSingleShot(true);
    _reviser.setInterval(UNE_IMAGE_MS);
    connect(&_reviser, &QTimer::timeout, this, [this] { suivre_deplacement(); });
    setCursor(Qt::OpenHandCursor);
    setToolTip(tr("Glissez-moi où vous voulez — la flèche continue de pointer la bonne case."));
    setStyleSheet(QString::fromUtf8(STYLE_BULLE));

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(14, 12, 14, 12);
    lbl_ou = new QLabel;
    lbl_ou->setStyleSheet("color:#BFDBFE;" + style::police(style::PETIT));
    lbl = new QLabel;
    lbl->setWordWrap(true);
    lbl->setTextFormat(Qt::RichText);
    lbl->setFixedWidth(style::a_l_echelle(LARGEUR_TEXTE));
    colonne->addWidget(lbl_ou);
    colonne->addWidget(lbl);

    auto* boutons = new QHBoxLayout;
    b_quitter = new QPushButton(tr("Quitter"));
    b_passer = new QPushButton(tr("Passer ce module"));
    b_suivant = new QPushButton(tr("Suivant →"));
    b_quitter->setObjectName(QStringLiteral("secondaire"));
    b_passer->setObjectName(QStringLiteral("secondaire"));
    boutons->addWidget(b_quitter);
    boutons->addStretch(1);
    boutons->addWidget(b_passer);
    boutons->addWidget(b_suivant);
    colonne->addLayout(boutons);
    lbl_touches = new QLabel(tr("Entrée : suivant · Tab : les boutons · F6 : la fenêtre · Échap : quitter"));
    lbl_touches->setObjectName(QStringLiteral("lbl_touches"));
    lbl_touches->setWordWrap(true);
    lbl_touches->setFixedWidth(style::a_l_echelle(LARGEUR_TEXTE));
    lbl_touches->setStyleSheet("color:#BFDBFE;" + style::police(style::PETIT));
    colonne->addWidget(lbl_touches);
    // Heard as what it does, not as its arrow.
    b_suivant->setAccessibleName(tr("Suivant"));

    // The bubble is the context: once it is gone, no click reaches the engine.
    connect(b_suivant, &QPushButton::clicked, this, [this] { _formation.suivant(); });
    connect(b_passer, &QPushButton::clicked, this, [this] { _formation.passer_module(); });
    connect(b_quitter, &QPushButton::clicked, this, [this] { _formation.quitter(); });
    for (QPushButton* b : {b_quitter, b_passer, b_suivant}) b->setCursor(Qt::ArrowCursor);

    auto* echap = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(echap, &QShortcut::activated, this, [this] { _formation.quitter(); });
    // From any window of the program: the bubble is never in the system's
    // list of windows to go through.
    auto* f6 = new QShortcut(QKeySequence(Qt::Key_F6), this);
    f6->setContext(Qt::ApplicationShortcut);
    connect(f6, &QShortcut::activated, this, [this] { basculer(); });
}

void Bulle::prendre_le_clavier() {
    const QString ou = accessibilite::texte_entendu(lbl_ou->text());
    const QString texte = accessibilite::texte_entendu(lbl->text());
    setAccessibleName(ou.isEmpty() ? tr("Visite guidée") : tr("Visite guidée — %1").arg(ou));
    setAccessibleDescription(texte);
    // The reader says the focused button and its description: the step.
    b_suivant->setAccessibleDescription(texte);
    activateWindow();
    // Focused anew at each step, so that the reader announces the new text.
    if (b_suivant->hasFocus()) b_suivant->clearFocus();
    b_suivant->setFocus(Qt::OtherFocusReason);
}

void Bulle::basculer() {
    if (!isActiveWindow()) {
        raise();
        prendre_le_clavier();
        return;
    }
    const auto& [fenetre, cible] = _formation._cible_courante;
    QWidget* vers = fenetre ? fenetre.data() : static_cast<QWidget*>(&_formation.p);
    vers->raise();
    vers->activateWindow();
    QWidget* champ = nullptr;
    if (cible && cible->isEnabled()) {
        champ = (cible->focusPolicy() & Qt::TabFocus) == Qt::TabFocus ? cible.data() : clavier::premier_champ(cible);
    }
    if (champ != nullptr) champ->setFocus(Qt::ShortcutFocusReason);
}

void Bulle::mousePressEvent(QMouseEvent* ev) {
    if (ev->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(ev);
        return;
    }
    _prise = ev->globalPosition().toPoint() - frameGeometry().topLeft();
    setCursor(Qt::ClosedHandCursor);
    ev->accept();
}

void Bulle::mouseMoveEvent(QMouseEvent* ev) {
    if (!_prise || !(ev->buttons() & Qt::LeftButton)) {
        QFrame::mouseMoveEvent(ev);
        return;
    }
    move(ev->globalPosition().toPoint() - *_prise);
    // The arrow's whole way takes milliseconds to find: while the bubble is
    // dragged it is found again once a frame, not on every move.
    if (!_reviser.isActive()) _reviser.start();
    ev->accept();
}

void Bulle::mouseReleaseEvent(QMouseEvent* ev) {
    if (!_prise) {
        QFrame::mouseReleaseEvent(ev);
        return;
    }
    _prise.reset();
    _reviser.stop();
    setCursor(Qt::OpenHandCursor);
    // The screen that now holds the bubble is the one it must stay in.
    Formation::_garder_dans_l_ecran(this, this);
    suivre_deplacement();
    ev->accept();
}

void Bulle::suivre_deplacement() {
    _formation._pos_bulle = QPoint(x(), y() + height());
    const auto& [fenetre, cible] = _formation._cible_courante;
    if (cible) _formation._viser(fenetre, cible);
}

}  // namespace app::formation
