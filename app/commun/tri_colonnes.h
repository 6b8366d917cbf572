#pragma once
// A list sorts by the column whose title is clicked, as its values read: an
// amount as a number, a date as a date, a document number in its kind's
// series, a name in French order; the same title clicked again reverses the
// order. The current row stays the same record, and a list filled again
// keeps the order chosen.

#include "moteur/commun/decimal.h"

#include <QDate>
#include <QString>
#include <QTableWidgetItem>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <string>

class QTableWidget;

namespace app::tri {

// A cell that sorts by the value it holds under ROLE_TRI when it has one,
// else by its text in French order; a cell without a value where others
// have one (an empty amount, a draft's number) comes first.
class Cellule : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& autre) const override;
    QTableWidgetItem* clone() const override { return new Cellule(*this); }
};

// A new sorting cell showing `texte`, sorting by `valeur` when given.
Cellule* cellule(const QString& texte, const QVariant& valeur = {});

// The values a cell sorts by; none (an invalid value) for a missing one. A
// number: an amount, a price, a rate.
QVariant nombre(const moteur::Decimal& d);
QVariant nombre(const std::optional<moteur::Decimal>& d);
// An ISO date (the first ten characters of `iso`); none when it reads no date.
QVariant date(const QString& iso);
QVariant date(const std::string& iso);
QVariant entier(std::int64_t n);
// A document's number: its kind, then its series, then its sequence, so that
// 2026-002 comes before 2026-010, and credit notes and quotes keep their own
// order beside the invoices. None for a document not yet numbered.
QVariant numero(const std::string& type_doc, const std::string& serie, std::optional<std::int64_t> sequence);

// Negative when `a` sorts before `b`, zero when they are equal. Two values of
// different sorts compare by their sort, so that the order stays total.
int comparer(const QVariant& a, const QVariant& b);

// Gives the existing cell (`rangee`, `colonne`) the value it sorts by.
void poser(QTableWidget* table, int rangee, int colonne, const QVariant& valeur);

// Clicking a column's title sorts `table` by that column, ascending, then
// descending at the next click. No order until the user asks for one: the
// list keeps the order it was filled in.
void rendre_triable(QTableWidget* table);
// After the list is filled again: the order the user chose, once more.
void retrier(QTableWidget* table);

}  // namespace app::tri
