#pragma once
// The recovery sheet: a freshly made recovery key shown once, to print, and
// closed with "Terminé" only once the user ticks that it is printed or noted.

#include <QString>

#include <memory>

class QDialog;
class QPrinter;
class QTextDocument;
class QWidget;

namespace app::coffre {

// The sheet's HTML, the key inserted as given.
QString html_feuille_secours(const QString& secours);

// The sheet as it prints on the page of `imprimante`: the key on one line,
// in the screen's type or, on a page too narrow for it, the largest type
// that holds it.
std::unique_ptr<QTextDocument> feuille_imprimee(const QString& secours, QPrinter& imprimante);

// Builds the sheet (without running it); `parent` may be none.
QDialog* construire_feuille_secours(QWidget* parent, const QString& secours);

// Shows the sheet modally and returns once it is closed: true when closed
// with "Terminé" (the user ticked that it is printed or noted).
bool feuille_secours(QWidget* parent, const QString& secours);

}  // namespace app::coffre
