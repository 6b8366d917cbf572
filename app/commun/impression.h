#pragma once
// Printing from a dialog: the system print dialog through the seam, the
// printing under the please-wait indicator, then a word with the print
// system on what it did with the job, so a refused job is never taken for
// a printed one.

#include "moteur/plateforme/impression.h"

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QTextDocument;
class QWidget;

namespace app {

// Prints with `imprimer` on `imprimante`, as the print dialog left it,
// under the please-wait indicator with `message`; then asks the print system
// what became of the job. A printer in error, or a job the system refused,
// cancelled or aborted, is told to the user with the system's reason. True
// unless one of those was told.
bool envoyer_a_l_imprimante(QWidget* parent, QPrinter& imprimante, const QString& message,
                            const std::function<void(QPrinter&)>& imprimer);

// The warning for a job that will not print: the fixed sentence, then what
// the system said of it when it said something.
QString texte_impression_refusee(const moteur::plateforme::impression::Constat& constat, const QString& file);

// Prints `document` on the printer the user picks, without ligatures (its
// letters as typed in a PDF's text); nothing when the user cancels. True
// when it was handed to the printer and not refused.
bool imprimer_document(QWidget* parent, const QTextDocument& document, const QString& message);
// The same for a document laid out for the page of the printer the user
// picked: `faire` builds it once the choice is made.
bool imprimer_document(QWidget* parent, const std::function<std::unique_ptr<QTextDocument>(QPrinter&)>& faire,
                       const QString& message);

}  // namespace app
