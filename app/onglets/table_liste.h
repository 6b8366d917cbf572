#pragma once
// What every list tab shares: the read-only table with its narrow icon
// column, the period bar of the dated lists, the item roles that carry a
// row's identity, and the ways a row opens.

#include "app/commun/roles.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <initializer_list>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace moteur {
class Decimal;
}
namespace moteur::vues_listes {
struct Periode;
struct ListeDocuments;
}

namespace app {
class RangeeSouple;
}
namespace app::widgets_dates {
class ChampDate;
}

namespace app::onglets {

// Item data roles of the leading cell of a row.
using app::ROLE_ID;
using app::ROLE_STATUT;
using app::ROLE_TYPE;

inline constexpr int LARGEUR_ICONE = 34;
// The icon column's width at the present text size.
int largeur_icone();

// A table with an untitled icon column before `colonnes`; the caller's column
// `etirer` takes the spare width. No editing, alternating rows, no row
// numbers; Tab leaves it. A click on a column's title sorts it by that
// column (tri_colonnes.h): its cells are made by `cellule`, and the caller
// gives the cells whose text does not sort as their value that value
// (tri::poser), then calls tri::retrier once it is filled. The icon column
// sorts by the order the rows were filled in: its (empty) title gives the
// list back its own order.
QTableWidget* table_liste(const QStringList& colonnes, int etirer = 1, QWidget* parent = nullptr);

// A plain read-only cell, sorting by its text.
QTableWidgetItem* cellule(const QString& texte);
// The columns of `table` (as its items count them, the icon column being 0)
// that hold figures: remplir_rangee and ecrire_fiche align their cells right.
void colonnes_de_chiffres(QTableWidget* table, const QList<int>& colonnes);
// The leading "✏" cell of a record row, holding its id.
QTableWidgetItem* cellule_modifier(qint64 id);

// Fills row `rangee`: `tete` in the icon column, then one plain cell per text.
void remplir_rangee(QTableWidget* table, int rangee, QTableWidgetItem* tete, const QStringList& textes);

// The record id held by the leading cell of a row; none outside the table.
std::optional<qint64> id_de_ligne(const QTableWidget* table, int rangee);

// What the list's actions say, in an information box titled "Choisir", when
// no row is chosen: "Choisissez d'abord un client dans la liste.".
void phrase_sans_choix(QTableWidget* table, const QString& phrase);
// The current row, when it holds a record; none after saying that phrase.
std::optional<int> rangee_choisie(QTableWidget* table);

// The ways a record row opens: a click on its icon cell, a double-click
// anywhere on it, Return or Enter on the current row, and `modifier` on the
// current row (without one, it says so). `ouvrir` receives the row.
void relier_ouverture(QTableWidget* table, QPushButton* modifier, const std::function<void(int)>& ouvrir);

// Empties the table and gives it `lignes` rows to fill.
void vider_et_dimensionner(QTableWidget* table, int lignes);

// Gives a record table `lignes` rows to fill with `ecrire_fiche`. The rows it
// already has keep their cells: a reload rewrites texts instead of deleting
// and making again thousands of items. As after emptying, no row is current
// or selected and the list shows its top.
void redimensionner_fiches(QTableWidget* table, int lignes);

// Writes row `rangee` of a record table: the "✏" cell holding `id`, then one
// plain cell per text. A cell already there changes only when its text does.
void ecrire_fiche(QTableWidget* table, int rangee, qint64 id, std::initializer_list<QAnyStringView> textes);

// Once filled: every column but the icon and the stretching one widens to
// its header and its cells (within bounds), so no short text is cut; the
// user may still resize them.
void ajuster_colonnes(QTableWidget* table);

// A column whose texts must show whole, a status: at least as wide as its
// widest cell, every row counted (the columns above measure the first rows).
void colonne_entiere(QTableWidget* table, int colonne);

// The top bar of a record tab: the primary creation button, a stretch, then
// "Modifier ✏" at the right end.
struct BarreFiches {
    QHBoxLayout* disposition = nullptr;
    QPushButton* nouveau = nullptr;
    QPushButton* modifier = nullptr;
};
BarreFiches barre_fiches(QWidget* parent, const QString& nouveau);

// "Oui" or "non", as the "Actif" columns read.
QString oui_non(bool vrai);

// "Du" start "au" end "Appliquer": the period bar above a dated list. It goes
// on to a second line where bigger text no longer lets it fit.
struct BarrePeriode {
    RangeeSouple* disposition = nullptr;
    widgets_dates::ChampDate* du = nullptr;
    widgets_dates::ChampDate* au = nullptr;
    QPushButton* appliquer = nullptr;
};

// The fields start at 1 January of this year and today, and follow the
// calendar until the user changes them (see `periode`); only "Appliquer"
// runs `recharger`. `libelle`, when not empty, leads the bar in grey.
BarrePeriode barre_periode(QWidget* parent, const std::function<void()>& recharger, const QString& libelle = {});
// The invoices tab's bar, led by "🔎 Retrouver".
BarrePeriode barre_periode_factures(QWidget* parent, const std::function<void()>& recharger);

// The period the two fields of a period bar show, read at each reload. A
// field the user left on the calendar's date moves on with the calendar
// first (a list left open overnight takes in the new day, a new year
// starts its own 1 January); a date the user set stays.
moteur::vues_listes::Periode periode(widgets_dates::ChampDate* du, widgets_dates::ChampDate* au);

}  // namespace app::onglets
