#pragma once
// A company's documents counted by kind, the one count every place that
// tells the user how many documents a base or a copy holds gives: the
// backup, its test restore, the moving kit's sheet, the restore and the
// update notice.

#include <cstdint>

namespace moteur::bd {
class Connexion;
}

namespace moteur::decompte {

// Each kind under the name the user knows it by: issued invoices (cancelled
// ones included), issued credit notes, issued quotes, and the drafts of every
// kind (recurring models among them).
struct DecompteDocuments {
    std::int64_t factures = 0;
    std::int64_t notes_credit = 0;
    std::int64_t soumissions = 0;
    std::int64_t brouillons = 0;
    bool operator==(const DecompteDocuments&) const = default;
};

DecompteDocuments decompter_documents(bd::Connexion& conn);

}  // namespace moteur::decompte
