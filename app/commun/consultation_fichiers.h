#pragma once
// Files in a consultation: it makes nothing anywhere but what the user asks
// for where the user asks for it (a PDF, a printout, an export, a report).
// The drawers of the visible folder where a chooser opens are made when
// missing in an ordinary run only; an act that writes the company's files or
// the program's own places is refused in words before anything is asked.

#include "moteur/stockage/bd.h"

#include <QString>

#include <filesystem>

class QWidget;

namespace app {

// The drawer for documents (the PDF of an invoice or a quote).
std::filesystem::path tiroir_factures(const moteur::bd::Connexion& conn);
// The drawer for reports, lists and exports.
std::filesystem::path tiroir_rapports(const moteur::bd::Connexion& conn);

// In a consultation, says why `titre` is not done, and is true; false
// otherwise, nothing said.
bool refuse_en_consultation(QWidget* parent, const moteur::bd::Connexion& conn, const QString& titre);

}  // namespace app
