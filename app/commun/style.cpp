#include "style.h"
#include "ligne_de_base.h"

#include "moteur/commun/polices.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/config.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace app::style {

namespace {

// The least width of a message box's buttons at 10 points.
constexpr int LARGEUR_BOUTON_BOITE = 88;

QString composer_feuille(qreal base) {
    // Later rules win over earlier ones of equal weight.
    return QStringLiteral(
               "* { font-family: %4; %5; color: #111827; }\n"
               "QMainWindow, QDialog, QWizard { background: #F4F6F9; }\n"
               "QMenuBar { background: white; border-bottom: 1px solid #E3E7EE; padding: 2px; }\n"
               "QMenuBar::item { padding: 6px 10px; border-radius: 6px; }\n"
               "QMenuBar::item:selected { background: #EEF2F7; }\n"
               "QMenu { background: white; border: 1px solid #E3E7EE; padding: 4px; }\n"
               "QMenu::item { padding: 6px 24px 6px 12px; border-radius: 4px; }\n"
               "QMenu::item:selected { background: %3; }\n"
               "QPushButton { background: white; border: 1px solid #D1D5DB; border-radius: 6px; padding: 7px 14px; }\n"
               "QPushButton:hover { background: #F3F4F6; }\n"
               "QPushButton:pressed { background: #E5E7EB; }\n"
               "QPushButton:disabled { color: #9CA3AF; background: #F3F4F6; border-color: #E5E7EB; }\n"
               // One height for every button of a row, whatever its text holds: an emoji's font is taller
               // than the text's own (an em is the height of a line of the widget's font).
               "QPushButton, QToolButton[classe=\"menu\"] { min-height: 1em; max-height: 1em; }\n"
               "QPushButton[classe=\"primaire\"] { background: %1; color: white; border: none; font-weight: 600; "
               "padding: 8px 18px; }\n"
               "QPushButton[classe=\"primaire\"]:hover { background: %2; }\n"
               // Off, it looks like any button that is off: no blue to read as the way on.
               "QPushButton[classe=\"primaire\"]:disabled { background: #F3F4F6; color: #9CA3AF; "
               "border: 1px solid #E5E7EB; padding: 7px 17px; }\n"
               // The focused control shows a ring, the width of its border taken from its padding so that
               // nothing moves: a dark one on the blue primary button, the accent elsewhere.
               "QPushButton:focus { border: 2px solid %1; padding: 6px 13px; }\n"
               "QPushButton[classe=\"primaire\"]:focus { border: 2px solid #0B2A6F; padding: 6px 16px; }\n"
               "QToolButton[classe=\"menu\"]:focus { border: 2px solid %1; padding: 6px 27px 6px 13px; }\n"
               "QPlainTextEdit, QTextBrowser { border: 1px solid #D1D5DB; border-radius: 6px; }\n"
               "QPlainTextEdit:focus, QTextBrowser:focus { border: 2px solid %1; }\n"
               "QTableWidget:focus, QListWidget:focus, QTreeWidget:focus { border: 1px solid %1; }\n"
               "QTableWidget QLineEdit { padding: 1px 6px; border-radius: 4px; }\n"
               "QLineEdit, QTextEdit, QComboBox, QSpinBox, QDateEdit { background: white; border: 1px solid #D1D5DB; "
               "border-radius: 6px; padding: 6px 8px; selection-background-color: %3; selection-color: #111827; }\n"
               "QLineEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus, QDateEdit:focus { border: 1px solid %1; }\n"
               // A control the user cannot change looks it: greyed text on a greyed field.
               "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled, "
               "QAbstractSpinBox:disabled { background: #EEF0F3; color: #9CA3AF; border-color: #E5E7EB; }\n"
               "QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled, QGroupBox:disabled { color: #9CA3AF; }\n"
               "QTableWidget:disabled, QListWidget:disabled { background: #F3F4F6; color: #9CA3AF; }\n"
               "QToolButton[classe=\"menu\"]:disabled { color: #9CA3AF; background: #F3F4F6; border-color: #E5E7EB; }\n"
               "QComboBox::drop-down, QDateEdit::drop-down { subcontrol-origin: padding; subcontrol-position: center right; "
               "border: none; width: 22px; }\n"
               // A styled frame hides the native arrows: without these a list or a spin box looks like plain text.
               "QComboBox::down-arrow, QDateEdit::down-arrow { image: url(:/fleches/bas.png); width: 10px; height: 6px; }\n"
               "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 20px; "
               "border: none; background: transparent; }\n"
               "QAbstractSpinBox::up-button { subcontrol-position: top right; margin-top: 4px; }\n"
               "QAbstractSpinBox::down-button { subcontrol-position: bottom right; margin-bottom: 4px; }\n"
               "QAbstractSpinBox::up-arrow { image: url(:/fleches/haut.png); width: 10px; height: 6px; }\n"
               "QAbstractSpinBox::down-arrow { image: url(:/fleches/bas.png); width: 10px; height: 6px; }\n"
               "QToolButton[classe=\"menu\"] { background: white; border: 1px solid #D1D5DB; border-radius: 6px; "
               "padding: 7px 28px 7px 14px; }\n"
               "QToolButton[classe=\"menu\"]:hover { background: #F3F4F6; }\n"
               // The buttons inside a band: a line of text tall, so the band stays one line high.
               "QPushButton[compact=\"true\"] { padding: 2px 12px; }\n"
               "QPushButton[classe=\"primaire\"][compact=\"true\"] { padding: 3px 14px; }\n"
               "QPushButton[classe=\"primaire\"][compact=\"true\"]:disabled { padding: 2px 13px; }\n"
               "QToolButton[classe=\"menu\"][compact=\"true\"] { padding: 2px 26px 2px 12px; }\n"
               "QPushButton[compact=\"true\"]:focus { padding: 1px 11px; }\n"
               "QPushButton[classe=\"primaire\"][compact=\"true\"]:focus { padding: 1px 12px; }\n"
               "QToolButton[classe=\"menu\"][compact=\"true\"]:focus { padding: 1px 25px 1px 11px; }\n"
               "QToolButton[classe=\"menu\"]::menu-indicator { image: url(:/fleches/bas.png); subcontrol-origin: padding; "
               "subcontrol-position: center right; right: 10px; }\n"
               "QComboBox QAbstractItemView { background: white; border: 1px solid #E3E7EE; "
               "selection-background-color: %3; selection-color: #111827; }\n"
               "QTableWidget, QListWidget { background: white; border: 1px solid #E3E7EE; border-radius: 6px; "
               "gridline-color: #EEF1F5; alternate-background-color: #FAFBFD; }\n"
               "QTableWidget::item, QListWidget::item { padding: 4px; }\n"
               "QTableWidget::item:selected, QListWidget::item:selected { background: %3; color: #111827; }\n"
               "QHeaderView::section { background: #F8FAFC; border: none; border-bottom: 1px solid #E3E7EE; padding: 8px; "
               "font-weight: 600; color: #334155; }\n"
               // A sorted column's arrow shows the way the list goes, as users read it: up from
               // the smallest first, down from the largest. Qt's own style draws them the
               // other way round.
               "QHeaderView::up-arrow { image: url(:/fleches/haut.png); width: 10px; height: 6px; "
               "subcontrol-position: center right; right: 6px; }\n"
               "QHeaderView::down-arrow { image: url(:/fleches/bas.png); width: 10px; height: 6px; "
               "subcontrol-position: center right; right: 6px; }\n"
               "QTabWidget::pane { background: white; border: 1px solid #E3E7EE; border-radius: 6px; top: -1px; }\n"
               "QTabBar { qproperty-drawBase: 0; }\n"
               "QTabBar::tab { background: #DDE3EC; padding: 8px 22px; margin-right: 3px; border: 1px solid #C8D0DC; "
               "border-bottom: 3px solid transparent; border-top-left-radius: 6px; border-top-right-radius: 6px; "
               "color: #475569; %5; }\n"
               "QTabBar::tab:selected { background: #BBD3FA; border-color: #8FB6F2; border-bottom: 3px solid %2; "
               "color: #16307C; font-weight: 700; }\n"
               "QTabBar::tab:hover:!selected { background: #CBD5E1; color: #111827; }\n"
               "QScrollBar:vertical { background: transparent; width: 10px; }\n"
               "QScrollBar::handle:vertical { background: #CBD5E1; border-radius: 5px; min-height: 30px; }\n"
               "QScrollBar::handle:vertical:hover { background: #94A3B8; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }\n"
               "QMessageBox QPushButton { min-width: %6px; }\n"
               "QStatusBar { background: white; border-top: 1px solid #E3E7EE; }\n")
        .arg(QLatin1String(ACCENT), QLatin1String(ACCENT_FONCE), QLatin1String(ACCENT_PALE), moteur::polices::familles_css(),
             police(1.0, base))
        // A box's buttons as wide as their word needs at 10 points, grown with the text.
        .arg(qRound(LARGEUR_BOUTON_BOITE * std::max<qreal>(1, base / TAILLE_PAR_DEFAUT)));
}

// Fusion, with two corrections the whole program shares.
class StyleZelo : public QProxyStyle {
public:
    StyleZelo() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Standard buttons (OK, Annuler…) carry no icons: buttons made by hand
    // have none, and both sit side by side.
    int styleHint(StyleHint indice, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* retour) const override {
        if (indice == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(indice, option, widget, retour);
    }

    // Check-box and radio marks grow with the text beside them, as its
    // letters do; never below Fusion's own size.
    int pixelMetric(PixelMetric mesure, const QStyleOption* option, const QWidget* widget) const override {
        const int fusion = QProxyStyle::pixelMetric(mesure, option, widget);
        switch (mesure) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return std::max(fusion, qRound(fusion * taille_du_texte(widget) / TAILLE_PAR_DEFAUT));
        default:
            return fusion;
        }
    }

    // A line centred in its box sits on the baseline of the widget's own
    // font: an emoji, drawn from a taller font, would otherwise lift its
    // whole line above the text of the buttons and tabs beside it.
    void drawItemText(QPainter* peintre, const QRect& rect, int alignement, const QPalette& palette, bool actif,
                      const QString& texte, QPalette::ColorRole role) const override {
        // Only a single line: a wrapped text keeps the layout of all its lines.
        if ((alignement & Qt::AlignVCenter) == 0 || (alignement & Qt::TextWordWrap) != 0 ||
            texte.contains(QLatin1Char('\n'))) {
            QProxyStyle::drawItemText(peintre, rect, alignement, palette, actif, texte, role);
            return;
        }
        const int hauteur = QFontMetrics(peintre->font()).height();
        const QRect ligne(rect.x(), rect.y() + (rect.height() - hauteur) / 2, rect.width(), hauteur);
        QProxyStyle::drawItemText(peintre, ligne, (alignement & ~Qt::AlignVCenter) | Qt::AlignTop | Qt::TextDontClip,
                                  palette, actif, texte, role);
    }

private:
    // The points of the widget's text, else the theme's.
    static qreal taille_du_texte(const QWidget* widget) {
        const qreal points = widget != nullptr ? widget->font().pointSizeF() : -1;
        return points > 0 ? points : taille_base();
    }
};

}  // namespace

// --- Text size ------------------------------------------------------------------

namespace {

qreal base_courante = TAILLE_PAR_DEFAUT;

// Qt's own stand-in when the desktop names no font: not a choice of the user's.
bool est_repli_de_qt(const QFont& police) {
    return police.family() == QLatin1String("Sans Serif") && police.pointSizeF() == 9.0;
}

// The size asked by ZELO_TAILLE_TEXTE (points), where it is a sensible one.
std::optional<qreal> taille_demandee() {
    bool ok = false;
    const qreal taille = qEnvironmentVariable("ZELO_TAILLE_TEXTE").toDouble(&ok);
    if (!ok || taille < TAILLE_MIN || taille > TAILLE_MAX) return std::nullopt;
    return taille;
}

}  // namespace

std::optional<qreal> taille_de(const QFont& police) {
    if (police.pointSizeF() <= 0 || est_repli_de_qt(police)) return std::nullopt;
    return police.pointSizeF();
}

std::optional<qreal> taille_du_bureau() {
    // Read at the first application of the theme, before it sets its own font.
    static const std::optional<qreal> taille = taille_de(QApplication::font());
    return taille;
}

qreal taille_choisie(std::optional<qreal> bureau) {
    return bureau.value_or(taille_demandee().value_or(TAILLE_PAR_DEFAUT));
}

qreal taille_choisie() { return taille_choisie(taille_du_bureau()); }

qreal taille_base() { return base_courante; }

QString police(qreal rapport, qreal base) {
    // A tenth of a point is finer than any font renders.
    return QStringLiteral("font-size: %1pt").arg(std::round(base * rapport * 10) / 10);
}

QString police(qreal rapport) { return police(rapport, base_courante); }

int a_l_echelle(int pixels) { return qRound(pixels * std::max<qreal>(1, base_courante / TAILLE_PAR_DEFAUT)); }

void ouvrir_a_l_echelle(QWidget* fenetre, QSize taille) {
    QSize voulue(a_l_echelle(taille.width()), a_l_echelle(taille.height()));
    if (const QScreen* ecran = fenetre->screen()) voulue = voulue.boundedTo(ecran->availableGeometry().size() * 9 / 10);
    fenetre->resize(voulue);
}

QString feuille(qreal base) { return composer_feuille(base); }

void appliquer(QApplication& app) { appliquer(app, taille_choisie()); }

void appliquer(QApplication& app, qreal base) {
    // The desktop's size is read before the theme's font hides it.
    taille_du_bureau();
    base_courante = base;
    app.setStyle(new StyleZelo);
    // A list's cells sit their text on their font's baseline too.
    ligne_de_base::installer();
    app.setFont(moteur::polices::police(base));
    app.setStyleSheet(feuille(base));
}

QPushButton* primaire(QPushButton* bouton) {
    bouton->setProperty("classe", QStringLiteral("primaire"));
    return bouton;
}

QPushButton* ordinaire(QPushButton* bouton) {
    bouton->setProperty("classe", QVariant());
    return bouton;
}

QToolButton* bouton_menu(QToolButton* bouton) {
    bouton->setProperty("classe", QStringLiteral("menu"));
    return bouton;
}

QAbstractButton* compact(QAbstractButton* bouton) {
    bouton->setProperty("compact", true);
    return bouton;
}

QPushButton* danger(QPushButton* bouton) {
    bouton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#B42318;color:white;border:none;font-weight:600;padding:8px 18px;border-radius:6px}"
        "QPushButton:hover{background:#8A1F11}"
        "QPushButton:focus{border:2px solid #450A0A;padding:6px 16px}"));
    return bouton;
}

QDialog* agrandissable(QDialog* dlg) {
    dlg->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    dlg->setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    dlg->setSizeGripEnabled(true);
    return dlg;
}

QString bulle_brute(const QString& texte) {
    return texte.isEmpty() ? texte : Qt::convertFromPlainText(texte, Qt::WhiteSpaceNormal);
}

// --- Window size memory -------------------------------------------------------

namespace {

std::string cle_geometrie(const QString& cle) { return "geometrie_" + cle.toStdString(); }

bool restaurer(QWidget* fen, const moteur::Json& valeur) {
    if (!valeur.is_string()) return false;
    const QString texte = QString::fromStdString(valeur.get<std::string>());
    if (texte.isEmpty()) return false;
    for (const QChar c : texte) {
        if (c.unicode() > 0x7F) return false;
    }
    return fen->restoreGeometry(QByteArray::fromHex(texte.toLatin1()));
}

// The size remembered under `cle`, given back; false when there is none to use.
bool restaurer_retenue(QWidget* fen, moteur::bd::Connexion& conn, const QString& cle) {
    try {
        return restaurer(fen, moteur::config::lire(conn, cle_geometrie(cle)));
    } catch (...) {
        return false;
    }
}

}  // namespace

void ouvrir_grand(QWidget* fen, moteur::bd::Connexion& conn, const QString& cle) {
    if (restaurer_retenue(fen, conn, cle)) return;
    try {
        fen->showMaximized();
    } catch (...) {
    }
}

void preparer_grand(QWidget* fen, moteur::bd::Connexion& conn, const QString& cle) {
    if (!restaurer_retenue(fen, conn, cle)) fen->setWindowState(fen->windowState() | Qt::WindowMaximized);
}

void retenir_taille(QWidget* fen, moteur::bd::Connexion& conn, const QString& cle) {
    try {
        const moteur::Json valeur =
            fen->isMaximized() ? moteur::Json(nullptr) : moteur::Json(fen->saveGeometry().toHex().toStdString());
        moteur::config::ecrire(conn, cle_geometrie(cle), valeur);
        conn.commit();
    } catch (...) {
    }
}

}  // namespace app::style
