#pragma once
// Printing a text document from a dialog: the system print dialog through
// the seam, then the printing under the please-wait indicator.

#include <QString>

class QTextDocument;
class QWidget;

namespace app {

// Prints `document` on the printer the user picks; nothing when the user
// cancels. True when it was handed to the printer.
bool imprimer_document(QWidget* parent, const QTextDocument& document, const QString& message);

}  // namespace app
