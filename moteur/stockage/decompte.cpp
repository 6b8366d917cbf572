#include "moteur/stockage/decompte.h"

#include "moteur/stockage/bd.h"

#include <string>

namespace moteur::decompte {

DecompteDocuments decompter_documents(bd::Connexion& conn) {
    DecompteDocuments d;
    // Grouped in the order of an index that begins with both columns: read
    // from the index alone, with no sort to build (it counts every copy a
    // backup checks).
    const bd::Resultat r = conn.executer("SELECT type_doc, statut, COUNT(*) FROM facture GROUP BY type_doc, statut");
    for (const bd::Ligne& l : r.lignes) {
        const std::string sorte = l[1].texte() == "brouillon" ? std::string("brouillon") : l[0].texte();
        const std::int64_t n = l[2].entier();
        if (sorte == "brouillon") d.brouillons += n;
        else if (sorte == "facture") d.factures += n;
        else if (sorte == "note_credit") d.notes_credit += n;
        else if (sorte == "soumission") d.soumissions += n;
    }
    return d;
}

}  // namespace moteur::decompte
