#pragma once
// A company's documents in words, as the update and welcome dialogs say
// what they recognised or brought back.

#include <QStringList>

namespace moteur::demarrage {
struct DecompteDocuments;
}

namespace app::demarrage {

// "9 factures" always, then "1 note de crédit", "2 soumissions" and
// "3 brouillons" for the kinds the company has.
QStringList decompte_en_mots(const moteur::demarrage::DecompteDocuments& d);

}  // namespace app::demarrage
