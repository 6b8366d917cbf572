/*
 * Sorts a table's rows by typed values rather than by the text shown. Helpers such as nombre, date
 * and numero build a value, which cellule or poser stores under ROLE_TRI. A click on a title
 * reaches trier through the connection made in rendre_triable; the table's sort then calls
 * Cellule::operator<, which hands the values to comparer. The header itself keeps the chosen
 * column and direction, and retrier reads them back after a refill.
 */
#include "tri_colonnes.h"

#include "roles.h"

#include "moteur/commun/ordre_francais.h"

#include <QHeaderView>
#include <QMetaType>
#include <QTableWidget>

#include <compare>

namespace app::tri {

namespace {

template <class T>
int signe(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The first unequal pair decides; when one list is the start of the other, the shorter comes
// first. Calls comparer for each pair, so lists may nest.
int comparer_listes(const QVariantList& a, const QVariantList& b) {
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        if (const int c = comparer(a[i], b[i]); c != 0) return c;
    }
    return signe(a.size(), b.size());
}

void trier(QTableWidget* table, int colonne, Qt::SortOrder ordre) {
    if (colonne < 0 || colonne >= table->columnCount()) return;
    table->sortItems(colonne, ordre);
    // The record the user was on moved with its row: it stays in sight.
    if (const QModelIndex ici = table->currentIndex(); ici.isValid()) table->scrollTo(ici);
}

}  // namespace

bool Cellule::operator<(const QTableWidgetItem& autre) const {
    const QVariant a = data(ROLE_TRI);
    const QVariant b = autre.data(ROLE_TRI);
    if (!a.isValid() && !b.isValid()) return moteur::ordre_francais::comparer_q(text(), autre.text()) < 0;
    return comparer(a, b) < 0;
}

// The caller owns the new cell until a table takes it.
Cellule* cellule(const QString& texte, const QVariant& valeur) {
    auto* c = new Cellule(texte);
    if (valeur.isValid()) c->setData(ROLE_TRI, valeur);
    return c;
}

QVariant nombre(const moteur::Decimal& d) { return QVariant::fromValue(d); }

QVariant nombre(const std::optional<moteur::Decimal>& d) { return d ? nombre(*d) : QVariant(); }

QVariant date(const QString& iso) {
    const QDate jour = QDate::fromString(iso.left(10), Qt::ISODate);
    return jour.isValid() ? QVariant(jour) : QVariant();
}

QVariant date(const std::string& iso) { return date(QString::fromStdString(iso)); }

QVariant entier(std::int64_t n) { return QVariant::fromValue<qlonglong>(n); }

QVariant numero(const std::string& type_doc, const std::string& serie, std::optional<std::int64_t> sequence) {
    if (!sequence) return {};
    return QVariantList{QString::fromStdString(type_doc), QString::fromStdString(serie), entier(*sequence)};
}

// A missing value sorts before a present one: 0 - 1 gives -1. Types must match before values are
// compared, so an Int 5 sorts before a LongLong 3; keep one type per column, as entier does with
// qlonglong.
int comparer(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid()) return int(a.isValid()) - int(b.isValid());
    const int sorte = a.typeId();
    if (sorte != b.typeId()) return signe(sorte, b.typeId());
    // Decimal's type id is given at run time, so it cannot be a case label below.
    if (sorte == QMetaType::fromType<moteur::Decimal>().id()) {
        const std::strong_ordering o = a.value<moteur::Decimal>() <=> b.value<moteur::Decimal>();
        return o < 0 ? -1 : (o > 0 ? 1 : 0);
    }
    switch (sorte) {
        case QMetaType::QDate: return signe(a.toDate(), b.toDate());
        case QMetaType::LongLong:
        case QMetaType::Int: return signe(a.toLongLong(), b.toLongLong());
        case QMetaType::QVariantList: return comparer_listes(a.toList(), b.toList());
        default: return moteur::ordre_francais::comparer_q(a.toString(), b.toString());
    }
}

// Does nothing where the table has no item; only a Cellule sorts by this value.
void poser(QTableWidget* table, int rangee, int colonne, const QVariant& valeur) {
    if (QTableWidgetItem* item = table->item(rangee, colonne)) item->setData(ROLE_TRI, valeur);
}

void rendre_triable(QTableWidget* table) {
    QHeaderView* entete = table->horizontalHeader();
    entete->setSectionsClickable(true);
    // A title pressed sorts; it does not choose the column's cells, which
    // would move the current row away from the record the user was on.
    QObject::disconnect(entete, SIGNAL(sectionPressed(int)), table, SLOT(selectColumn(int)));
    QObject::disconnect(entete, SIGNAL(sectionEntered(int)), table, SLOT(_q_selectColumn(int)));
    // Section -1 means no column chosen: trier turns it away, so retrier leaves the filled order
    // alone until a title is clicked.
    entete->setSortIndicator(-1, Qt::AscendingOrder);
    entete->setSortIndicatorShown(true);
    QObject::connect(entete, &QHeaderView::sortIndicatorChanged, table,
                     [table](int colonne, Qt::SortOrder ordre) { trier(table, colonne, ordre); });
}

void retrier(QTableWidget* table) {
    const QHeaderView* entete = table->horizontalHeader();
    if (entete->isSortIndicatorShown()) trier(table, entete->sortIndicatorSection(), entete->sortIndicatorOrder());
}

}  // namespace app::tri
