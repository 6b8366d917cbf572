#pragma once
// One look for every window: the theme and its button marks, and the
// memory of window sizes.

#include <QDialog>
#include <QSize>
#include <QString>

#include <optional>

class QAbstractButton;
class QApplication;
class QFont;
class QPushButton;
class QToolButton;
class QWidget;

namespace moteur::bd {
class Connexion;
}

namespace app::style {

// The one accent colour and its two shades: changing the brand colour means
// changing these three and nothing else.
inline constexpr char ACCENT[] = "#2563EB";
inline constexpr char ACCENT_FONCE[] = "#1D4ED8";
inline constexpr char ACCENT_PALE[] = "#DBEAFE";

// --- Text size ---------------------------------------------------------------
// Every text size follows one base, the desktop's own: a user who chose bigger
// text gets it in every window. Sizes are given as a share of that base.
inline constexpr qreal TAILLE_PAR_DEFAUT = 10;  // points, where the desktop tells none
inline constexpr qreal TAILLE_MIN = 6;
inline constexpr qreal TAILLE_MAX = 40;
inline constexpr qreal PETIT = 0.85;  // a hint under a field
inline constexpr qreal NOTE = 0.9;    // small print: notes, statuses, explanations
inline constexpr qreal FORT = 1.1;    // a figure or a line that stands out
inline constexpr qreal TITRE = 1.2;   // a section's title
inline constexpr qreal GRAND = 1.3;   // the one line a page is about

// The text size in points of a font the platform gives; nothing for Qt's
// stand-in where the desktop names none ("Sans Serif", 9 pt) or for a size
// in pixels.
std::optional<qreal> taille_de(const QFont& police);
// That of the application's font, read once, before the theme sets its own.
std::optional<qreal> taille_du_bureau();
// The base the theme takes: the desktop's size `bureau`; where it gives none,
// the size in points that ZELO_TAILLE_TEXTE asks (between TAILLE_MIN and
// TAILLE_MAX: tests and captures), else TAILLE_PAR_DEFAUT.
qreal taille_choisie(std::optional<qreal> bureau);
qreal taille_choisie();
// The base the theme was last applied with (TAILLE_PAR_DEFAUT before).
qreal taille_base();
// A style-sheet font size declaration, `rapport` times the base (13.5 points
// for NOTE at 15), to the tenth of a point. Goes in a widget's style sheet or
// an HTML style attribute.
QString police(qreal rapport);
QString police(qreal rapport, qreal base);
// A length in pixels that suits 10-point text, grown in proportion with a
// bigger base (never shrunk): a column or a list that holds lines of text.
int a_l_echelle(int pixels);
// Gives `fenetre` the size `taille` suits at 10 points, grown in proportion
// with a bigger text, within nine tenths of its screen.
void ouvrir_a_l_echelle(QWidget* fenetre, QSize taille);

// The application-wide style sheet for a base text size, in points.
QString feuille(qreal base);

// Fusion style, the program's own chain of families (moteur::polices) at the
// chosen base size and its style sheet; once, before the first window. Text centred in a button, a tab or a label sits on
// its own font's baseline whatever emoji it holds, and standard buttons carry
// no icons.
void appliquer(QApplication& app);
// The same at a given base size in points: tests and captures, bigger text.
void appliquer(QApplication& app, qreal base);
// Marks the button of a dialog's primary action; call it while building.
QPushButton* primaire(QPushButton* bouton);
// Takes the primary mark back from a button a shared builder marked, where the
// window's one primary action is another; call it while building.
QPushButton* ordinaire(QPushButton* bouton);
// A button that opens a menu, framed like the push buttons beside it with its arrow clear of the text.
QToolButton* bouton_menu(QToolButton* bouton);
// A button inside a band or a line of text: as tall as a line, its frame kept.
// Call it while building, as `primaire`.
QAbstractButton* compact(QAbstractButton* bouton);
template <class Bouton>
Bouton* compact(Bouton* bouton) {
    compact(static_cast<QAbstractButton*>(bouton));
    return bouton;
}
// Paints the one irreversible action red.
QPushButton* danger(QPushButton* bouton);
// Maximise and minimise buttons and a size grip for dialogs with much content.
QDialog* agrandissable(QDialog* dlg);
// A tooltip made of text the user typed, shown as written: the toolkit reads
// a tooltip that looks like markup as markup.
QString bulle_brute(const QString& texte);

// Opens a window at the size it had when last closed, maximised the first
// time or when that memory cannot be used. Never raises.
void ouvrir_grand(QWidget* fen, moteur::bd::Connexion& conn, const QString& cle);
// The same for a dialog not yet shown, which its caller shows: it takes that
// size, or the maximised state, now, so it opens that way at once rather than
// showing first at another size. Never raises.
void preparer_grand(QWidget* fen, moteur::bd::Connexion& conn, const QString& cle);
// Remembers the window's size under geometrie_<cle> (null when maximised) and
// commits the connection. Never raises.
void retenir_taille(QWidget* fen, moteur::bd::Connexion& conn, const QString& cle);

}  // namespace app::style
