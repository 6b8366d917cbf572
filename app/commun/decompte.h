#pragma once
// A company's documents in words, wherever the user is told how many a base
// or a copy holds: the update and welcome dialogs, the backup page's
// actions, the moving kit's sheet. One wording for one count, so the
// numbers the user is asked to compare read the same.

#include <QString>
#include <QStringList>

namespace moteur::decompte {
struct DecompteDocuments;
}

namespace app {

// "9 factures" always, then "1 note de crédit", "2 soumissions" and
// "3 brouillons" for the kinds the company has.
QStringList decompte_en_mots(const moteur::decompte::DecompteDocuments& d);

// The same joined in one phrase: "9 factures, 2 soumissions et 3 brouillons".
QString decompte_en_phrase(const moteur::decompte::DecompteDocuments& d);

}  // namespace app
