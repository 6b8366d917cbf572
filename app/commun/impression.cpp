/*
 * Runs a print job from the dialog to the verdict on it. Both document entry points wrap their
 * work in a callback; the print dialog then sets up a printer, and the callback runs on it under
 * the wait indicator. The printer's own state is looked at first, then the print system's finding,
 * and a failure of either kind becomes one warning and a false result.
 */
#include "impression.h"

#include "demandes.h"
#include "patience.h"

#include "moteur/rapports/pdf.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QTextDocument>

namespace app {

namespace impression = moteur::plateforme::impression;

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("Impression", texte); }

// Empty for an outcome not listed here, which the caller takes as no known reason; the queue name
// appears only in the closed-queue sentence.
QString raison(const impression::Constat& c, const QString& file) {
    switch (c.issue) {
        case impression::Issue::file_fermee:
            return tr("L'imprimante « %1 » refuse les travaux pour l'instant.").arg(file);
        case impression::Issue::annulee: return tr("Le système d'impression a annulé le travail.");
        case impression::Issue::abandonnee: return tr("Le système d'impression a abandonné le travail.");
        default: return {};
    }
}

// False also when the user cancels the dialog, in which case no warning is shown and the callback
// never runs.
bool imprimer_avec(QWidget* parent, const QString& message, const std::function<void(QPrinter&)>& imprimer) {
    QPrinter imprimante(QPrinter::HighResolution);
    if (!demandes().imprimer(parent, imprimante)) return false;
    return envoyer_a_l_imprimante(parent, imprimante, message, imprimer);
}

}  // namespace

QString texte_impression_refusee(const impression::Constat& c, const QString& file) {
    QString texte = tr("L'impression n'a pas pu être envoyée à l'imprimante.");
    const QString pourquoi = raison(c, file);
    if (!pourquoi.isEmpty()) texte += QStringLiteral("\n\n") + pourquoi;
    // The system's words follow the reason on the same paragraph after a space, or open their own
    // paragraph when there is no reason.
    if (!c.message.empty())
        texte += (pourquoi.isEmpty() ? QStringLiteral("\n\n") : QStringLiteral(" ")) +
                 tr("Raison donnée : « %1 ».").arg(QString::fromStdString(c.message));
    return texte;
}

bool envoyer_a_l_imprimante(QWidget* parent, QPrinter& imprimante, const QString& message,
                            const std::function<void(QPrinter&)>& imprimer) {
    impression::SystemeImpression& systeme = impression::systeme();
    const std::optional<std::string> file = systeme.file_de(imprimante);
    // Taken before anything is printed, then handed to constater with the queue name; without a
    // queue name there is neither a mark nor a follow-up.
    const std::optional<int> marque = file ? impression::marquer(systeme, *file) : std::nullopt;
    // The job is followed under the same indicator: the system may take a
    // moment to give up on it.
    std::optional<impression::Constat> constat;
    style::Patience(parent, message).executer([&] {
        imprimer(imprimante);
        if (file && imprimante.printerState() != QPrinter::Error) constat = impression::constater(systeme, *file, marque);
    });
    if (imprimante.printerState() == QPrinter::Error) {
        avertissement(parent, tr("Imprimer"), texte_impression_refusee({}, {}));
        return false;
    }
    // No finding counts as success. A finding exists only when the queue name does, so file can be
    // dereferenced below.
    if (!constat || !impression::refusee(*constat)) return true;
    avertissement(parent, tr("Imprimer"), texte_impression_refusee(*constat, QString::fromStdString(*file)));
    return false;
}

// The document on paper: its letters as typed in the text a PDF keeps.
void imprimer_sans_ligatures(QTextDocument& document, QPrinter& imprimante) {
    moteur::pdf::sans_ligatures(document);
    document.print(&imprimante);
}

bool imprimer_document(QWidget* parent, const QTextDocument& document, const QString& message) {
    return imprimer_avec(parent, message, [&](QPrinter& imprimante) {
        // Ligatures are removed by changing the document, so the work is done on a clone and the
        // caller's stays as it was.
        const std::unique_ptr<QTextDocument> copie(document.clone());
        imprimer_sans_ligatures(*copie, imprimante);
    });
}

bool imprimer_document(QWidget* parent, const std::function<std::unique_ptr<QTextDocument>(QPrinter&)>& faire,
                       const QString& message) {
    // faire must return a document, as its result is dereferenced unchecked; that document lives
    // until printing ends.
    return imprimer_avec(parent, message, [&](QPrinter& imprimante) { imprimer_sans_ligatures(*faire(imprimante), imprimante); });
}

}  // namespace app
