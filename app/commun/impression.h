#pragma once
// Printing a text document from a dialog: the system print dialog through
// the seam, then the printing under the please-wait indicator.

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QTextDocument;
class QWidget;

namespace app {

// Prints `document` on the printer the user picks; nothing when the user
// cancels. True when it was handed to the printer.
bool imprimer_document(QWidget* parent, const QTextDocument& document, const QString& message);
// The same for a document laid out for the page of the printer the user
// picked: `faire` builds it once the choice is made.
bool imprimer_document(QWidget* parent, const std::function<std::unique_ptr<QTextDocument>(QPrinter&)>& faire,
                       const QString& message);

}  // namespace app
