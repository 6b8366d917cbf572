#pragma once
// One look for every window: the theme and its button marks, and the
// memory of window sizes.

#include <QDialog>
#include <QString>

class QAbstractButton;
class QApplication;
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

// The application-wide style sheet, composed once from the accent values.
extern const QString FEUILLE;

// Fusion style, the program's own chain of families (moteur::polices) at
// 10 pt and FEUILLE; once, before the first window.
// Text centred in a button, a tab or a label sits on its own font's baseline
// whatever emoji it holds, and standard buttons carry no icons.
void appliquer(QApplication& app);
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
// Remembers the window's size under geometrie_<cle> (null when maximised) and
// commits the connection. Never raises.
void retenir_taille(QWidget* fen, moteur::bd::Connexion& conn, const QString& cle);

}  // namespace app::style
