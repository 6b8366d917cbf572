// The access journal's verdict in the user's words.

#include "moteur/securite/coffre_interne.h"
#include "moteur/securite/coffre_journal.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/pluriel.h"

namespace moteur::coffre {

// Turns the verdict on the access journal into one French message, built purely from the fields of
// the verdict. The kind of damage picks the case, and that case decides which line numbers, flags
// and dates are read. Dates go through the small helper here, so both rollback messages show
// moments in the same form. Nothing is checked or repaired at this stage.
std::string interne::date_lisible(const std::string& iso) { return horloge::moment_lisible(iso); }

using interne::date_lisible;

std::string constat(const VerdictJournal& v) {
    const std::string n = std::to_string(v.ligne);
    switch (v.atteinte) {
    case AtteinteJournal::aucune:
        return "Journal intact (" + pluriel::nombre_de(v.lignes, "ligne", "lignes") + ").";
    case AtteinteJournal::ligne_abimee:
        return "Journal endommagé à la ligne " + n + ".";
    case AtteinteJournal::manquant:
        return "Journal manquant ou vidé : le coffre existe mais le journal n'a aucune ligne.";
    case AtteinteJournal::raccourci:
        return "Journal raccourci : il n'a plus que " + pluriel::nombre_de(v.ligne, "ligne", "lignes") +
               ", des lignes de la fin ont été retirées.";
    case AtteinteJournal::reecrit:
        return "Journal réécrit : la ligne " + n + " ne correspond plus à celle qui avait été scellée.";
    case AtteinteJournal::ancre_invalide:
        return "Le sceau du journal dans le fichier du coffre est absent ou altéré.";
    case AtteinteJournal::coffre_remis: {
        // One flag drives the grammar of the whole message: this subject, `leur` and the verb in
        // `laisse` must switch between singular and plural together.
        const std::string quoi = v.base_avec_coffre ? "le fichier du coffre (coffre.json) et le fichier de données "
                                                      "(donnees.db) sont des copies"
                                                    : "le fichier du coffre (coffre.json) est une copie";
        const std::string leur = v.base_avec_coffre ? "leur" : "son";
        // Each optional fragment carries its own leading space or comma, so an empty date drops
        // its clause without leaving a gap. With both seal and password dates empty, the text runs
        // straight from the state to the full stop.
        const std::string etat =
            v.coffre_depuis.empty() ? " d'un état plus ancien" : " de " + leur + " état du " + date_lisible(v.coffre_depuis);
        const std::string laisse =
            v.coffre_scelle_le.empty()
                ? ""
                : ", alors que Zelo " + std::string(v.base_avec_coffre ? "les avait laissés" : "l'avait laissé") +
                      " dans " + leur + " état du " + date_lisible(v.coffre_scelle_le);
        const std::string mdp =
            v.mot_de_passe_change_le.empty()
                ? ""
                : " Le mot de passe changé le " + date_lisible(v.mot_de_passe_change_le) +
                      " n'y est plus : c'est l'ancien mot de passe qui ouvre vos données, et le nouveau est refusé.";
        return "Fichier du coffre remis en arrière : " + quoi + etat + laisse + "." + mdp +
               " Si vous n'avez pas remis vous-même ce fichier en place, quelqu'un a remplacé le fichier du coffre.";
    }
    case AtteinteJournal::base_remise: {
        // No leading space here, unlike the vault case: the literal before it already ends with
        // one.
        const std::string etat = v.base_depuis.empty() ? "d'un état plus ancien"
                                                       : "de leur état du " + date_lisible(v.base_depuis);
        return "Données remises en arrière : le fichier de données (donnees.db) est une copie " + etat +
               ", alors que Zelo les avait laissées dans leur état du " + date_lisible(v.base_scellee_le) +
               ". Ce qui a été fait entre les deux (factures, paiements, dépenses…) n'y est plus. Si vous n'avez "
               "pas remis vous-même une copie en place, quelqu'un a remplacé le fichier de données.";
    }
    }
    // Reached only when `atteinte` matches no case; the caller then gets an empty string. Without
    // a `default`, compilers that check enum switches can point out a new enumerator that has no
    // message.
    return {};
}

}  // namespace moteur::coffre
