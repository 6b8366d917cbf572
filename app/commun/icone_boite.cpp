/*
 * Draws a message box's mark as vector shapes, so it stays sharp at any pixel density. An icon
 * kind is first turned into a colour, a sign and a shape, then painted into a transparent pixmap
 * with the sign in white on top. The box-level function works out the size and density from the
 * box itself and puts the result in its existing icon label.
 */
#include "icone_boite.h"

#include "style.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>


namespace app {

namespace {

struct Dessin {
    QColor fond;
    QString signe;
    bool triangle = false;
};

Dessin dessin_de(QMessageBox::Icon icone) {
    switch (icone) {
    case QMessageBox::Question: return {QColor(QLatin1String(style::ACCENT)), QStringLiteral("?"), false};
    case QMessageBox::Warning: return {QColor(0xD9, 0x77, 0x06), QStringLiteral("!"), true};
    case QMessageBox::Critical: return {QColor(0xB4, 0x23, 0x18), QStringLiteral("\u00D7"), false};
    default: return {QColor(QLatin1String(style::ACCENT)), QStringLiteral("i"), false};
    }
}

// The triangle has its apex at the middle of the top edge and its base along the bottom; otherwise
// the shape is the ellipse filling the frame.
QPainterPath forme(const Dessin& d, const QRectF& cadre) {
    QPainterPath chemin;
    if (!d.triangle) {
        chemin.addEllipse(cadre);
        return chemin;
    }
    chemin.moveTo(cadre.center().x(), cadre.top());
    chemin.lineTo(cadre.bottomRight());
    chemin.lineTo(cadre.bottomLeft());
    chemin.closeSubpath();
    return chemin;
}

}  // namespace

QPixmap icone_boite(QMessageBox::Icon icone, int cote, qreal densite) {
    if (icone == QMessageBox::NoIcon || cote <= 0) return {};
    const Dessin d = dessin_de(icone);
    QPixmap image(QSize(cote, cote) * densite);
    // Set before the painter opens, so all drawing below is in logical units: with cote 32 and
    // densite 1.5 the pixmap has 48 device pixels a side, yet coordinates still run to 32.
    image.setDevicePixelRatio(densite);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::TextAntialiasing);
    const QRectF cadre(1, 1, cote - 2, cote - 2);
    peintre.fillPath(forme(d, cadre), d.fond);
    QFont police = QApplication::font();
    police.setBold(true);
    police.setPixelSize(qRound(cote * (d.triangle ? 0.5 : 0.62)));
    peintre.setFont(police);
    peintre.setPen(Qt::white);
    // A triangle's sign sits in its wider lower part.
    peintre.drawText(d.triangle ? cadre.adjusted(0, cote * 0.22, 0, 0) : cadre, Qt::AlignCenter, d.signe);
    return image;
}

void marquer_nettement(QMessageBox& mb) {
    auto* etiquette = mb.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    if (etiquette == nullptr || mb.icon() == QMessageBox::NoIcon) return;
    // The size Qt gives its own mark in this box.
    const int cote = mb.iconPixmap().isNull() ? mb.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &mb)
                                              : qRound(mb.iconPixmap().deviceIndependentSize().width());
    // Goes straight to the label because QMessageBox::setIconPixmap would reset icon() to NoIcon.
    etiquette->setPixmap(icone_boite(mb.icon(), cote, mb.devicePixelRatio()));
}

}  // namespace app
