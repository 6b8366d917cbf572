#include "moteur/stockage/decompte.h"

#include "moteur/stockage/bd.h"

#include <string>

namespace moteur::decompte {

DecompteDocuments decompter_documents(bd::Connexion& conn) {
    DecompteDocuments d;
    const bd::Resultat r = conn.executer(
        "SELECT CASE WHEN statut = 'brouillon' THEN 'brouillon' ELSE type_doc END AS sorte, COUNT(*) "
        "FROM facture GROUP BY sorte");
    for (const bd::Ligne& l : r.lignes) {
        const std::string sorte = l[0].texte();
        const std::int64_t n = l[1].entier();
        if (sorte == "brouillon") d.brouillons += n;
        else if (sorte == "facture") d.factures += n;
        else if (sorte == "note_credit") d.notes_credit += n;
        else if (sorte == "soumission") d.soumissions += n;
    }
    return d;
}

}  // namespace moteur::decompte
