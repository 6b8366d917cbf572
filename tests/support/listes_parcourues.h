#pragma once
// What every list of a shown window must answer to, as the user reaches it:
// Return on a row does what a double-click on it does, or the list says why
// it opens nothing; a click on a column's title sorts the rows by that
// column as the test reads its values (an amount as a number, a date as a
// date, a document number in its kind's series, a name in French order), a
// second click reverses the order, the current row stays the same record,
// and the title's arrow points up for the smallest first, down for the
// largest. Each fault is one line beginning with where it was seen.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class QAbstractItemView;
class QTableView;
class QWidget;

namespace moteur::bd {
class Connexion;
}

namespace test::listes {

// The read-only lists of `fenetre`: in sight, enabled, holding rows, none
// of which is typed in.
std::vector<QAbstractItemView*> listes_de(const QWidget& fenetre);

// For each list of `fenetre` (an active window) and each sort of row it
// holds (the record's type and status): Return on the row, then, the window
// put back where it was, a double-click on the same row. Every question is
// answered no, every dialog closed. A fault where Return does nothing, or
// not what the double-click does.
QStringList rangees_sans_reponse(QWidget& fenetre, const QString& ou);

// A document's kind, series and sequence, as the base holds them, by its id;
// none for a document without a number.
using Numero = std::tuple<std::string, std::string, std::int64_t>;
using Numeros = std::function<std::optional<Numero>(std::int64_t id)>;
// The numbers as the base that `base` gives holds them.
Numeros numeros_de(std::function<moteur::bd::Connexion&()> base);

// Each titled column of `table` clicked on its title, twice, a random row
// current first: its rows in order of the column's values, then in reverse
// order, the same record current after each click.
QStringList tris_fautifs(QTableView& table, const QString& ou, const Numeros& numeros, QRandomGenerator& hasard);
// The same for every list of `fenetre` that shows column titles.
QStringList tris_fautifs(QWidget& fenetre, const QString& ou, const Numeros& numeros, QRandomGenerator& hasard);

}  // namespace test::listes
