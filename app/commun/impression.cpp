#include "impression.h"

#include "demandes.h"
#include "patience.h"

#include <QPrinter>
#include <QTextDocument>

namespace app {

namespace {

bool imprimer_avec(QWidget* parent, const QString& message, const std::function<void(QPrinter&)>& imprimer) {
    QPrinter imprimante(QPrinter::HighResolution);
    if (!demandes().imprimer(parent, imprimante)) return false;
    style::Patience(parent, message).executer([&] { imprimer(imprimante); });
    return true;
}

}  // namespace

bool imprimer_document(QWidget* parent, const QTextDocument& document, const QString& message) {
    return imprimer_avec(parent, message, [&](QPrinter& imprimante) { document.print(&imprimante); });
}

bool imprimer_document(QWidget* parent, const std::function<std::unique_ptr<QTextDocument>(QPrinter&)>& faire,
                       const QString& message) {
    return imprimer_avec(parent, message, [&](QPrinter& imprimante) { faire(imprimante)->print(&imprimante); });
}

}  // namespace app
