#pragma once
// Before a credit note is issued: the taxes of each credited line that its
// invoice cannot tell, asked of the user one line at a time, the invoice in
// hand, and stored (an invoice issued by an older version kept only its tax
// totals, and they fit more than one of its lines).

#ifndef Q_MOC_RUN
#include "moteur/stockage/bd.h"
#endif

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace app::editeur {

// The answers offered for a line that surely bore `portees` and may have
// borne each of `a_verifier`: every choice, the most taxes first ("TPS et
// TVQ", "TPS seulement", "Aucune taxe"), each with the taxes it says the
// line bore, in the order of `ordre`.
struct ChoixTaxes {
    QString libelle;
    std::vector<std::string> portees;
};
std::vector<ChoixTaxes> choix_taxes(const std::vector<std::string>& ordre, const std::vector<std::string>& portees,
                                    const std::vector<std::string>& a_verifier);

// True when nothing is left to ask (or nothing was: any document but such a
// credit note); false when the user did not answer, nothing issued then.
bool dire_taxes_creditees(QWidget* parent, moteur::bd::Connexion& conn, std::int64_t note_id);

}  // namespace app::editeur
