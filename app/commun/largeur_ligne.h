#pragma once
// A one-line field wide enough for its text. The style sheet sizes a date
// field or an editable list by its frame and padding, not by the margins and
// cursor of the line inside it, and a line edit asks for a fixed width
// whatever its placeholder: their text then scrolls or ends in "…".

#include <QSize>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

namespace app::largeur_ligne {

// The width `ligne` needs to show `texte` whole with its cursor after it:
// the text, the line's own margins, its frame and padding.
int pour_texte(const QLineEdit& ligne, const QString& texte);

// The width a field needs for its line to show `texte` whole: at
// `largeur`, its line is `ligne_a_taille` wide.
int ajustee(int largeur, int ligne_a_taille, const QLineEdit& ligne, const QString& texte);

// `taille` (a field's size hint, at which its line is `ligne_a_taille` wide)
// widened so that the line shows `texte` whole.
QSize elargie(QSize taille, int ligne_a_taille, const QLineEdit& ligne, const QString& texte);

// The widest of `textes` in `ligne`'s font (an empty text when there is none).
QString la_plus_longue(const QLineEdit& ligne, const QStringList& textes);

// The width of the line inside `champ` (a spin box, or a list when
// `en_liste`, as a date field with its calendar is drawn) at `taille`.
int place_du_champ(const QWidget& champ, QSize taille, bool en_liste);

// `ligne` at least as wide as its placeholder needs. Call it once the
// placeholder is set.
void tenir_indication(QLineEdit* ligne);

// Where `ligne` is narrower than its placeholder needs (a small screen, a
// larger text), `courte` shows in its place, whole, and the placeholder
// itself in the tooltip: the line never ends its hint in "…". Call it once
// the placeholder is set.
void indication_au_besoin(QLineEdit* ligne, const QString& courte);

// A field of money as wide as the largest amount it takes needs, at the
// text's size: a fixed width in pixels cuts it once the text grows.
void tenir_un_montant(QLineEdit* ligne);

// An editable list at least as wide as its longest entry, or the text it
// shows, needs in its line. Call it once the entries and text are set.
void tenir_entrees(QComboBox* liste);

}  // namespace app::largeur_ligne
