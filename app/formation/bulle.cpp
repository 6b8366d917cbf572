#include "bulle.h"

#include "formation.h"

#include "app/commun/style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace app::formation {

namespace {

const char* const STYLE_BULLE =
    "QFrame{background:#1E3A8A;border-radius:10px}QLabel{color:white;background:transparent}"
    "QPushButton{background:#3B82F6;color:white;border:none;padding:6px 12px;border-radius:6px}"
    "QPushButton:hover{background:#2563EB}QPushButton#secondaire{background:transparent;color:#BFDBFE}";

constexpr int LARGEUR_TEXTE = 380;

}  // namespace

Bulle::Bulle(Formation& formation)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), _formation(formation) {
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
    lbl->setFixedWidth(LARGEUR_TEXTE);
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

    // The bubble is the context: once it is gone, no click reaches the engine.
    connect(b_suivant, &QPushButton::clicked, this, [this] { _formation.suivant(); });
    connect(b_passer, &QPushButton::clicked, this, [this] { _formation.passer_module(); });
    connect(b_quitter, &QPushButton::clicked, this, [this] { _formation.quitter(); });
    for (QPushButton* b : {b_quitter, b_passer, b_suivant}) b->setCursor(Qt::ArrowCursor);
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
