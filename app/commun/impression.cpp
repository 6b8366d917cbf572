#include "impression.h"

#include "demandes.h"
#include "style.h"

#include <QPrinter>
#include <QTextDocument>

namespace app {

bool imprimer_document(QWidget* parent, const QTextDocument& document, const QString& message) {
    QPrinter imprimante(QPrinter::HighResolution);
    if (!demandes().imprimer(parent, imprimante)) return false;
    style::Patience(parent, message).executer([&] { document.print(&imprimante); });
    return true;
}

}  // namespace app
