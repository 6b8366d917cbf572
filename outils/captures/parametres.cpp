// Captures of the settings dialog (each of its tabs), the two tax
// dialogs and the recurring invoices window, on the demonstration company.

#include "commun.h"

#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/parametres/fenetre_recurrences.h"

#include "moteur/connexion_active.h"
#include "moteur/migrations_moteur.h"

#include <QTabWidget>

#include <filesystem>

namespace {

using captures::enregistrer;
namespace fs = std::filesystem;

// The settings tabs that hold their pages, by index, and their file names.
constexpr std::pair<int, const char*> ONGLETS_PARAMETRES[] = {
    {0, "parametres_entreprise.png"},
    {1, "parametres_taxes.png"},
    {2, "parametres_impression.png"},
    {3, "parametres_sauvegarde.png"},
    {4, "parametres_securite.png"},
    {5, "parametres_listes.png"},
    {6, "parametres_fin_annee.png"},
    {7, "parametres_desinstallation.png"},
};

bool capturer_parametres(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    bool ok = true;
    for (const auto& [index, nom] : ONGLETS_PARAMETRES) {
        app::parametres::DialogueParametres dlg(source);
        dlg.onglets->setCurrentIndex(index);
        ok = enregistrer(dlg, dossier / nom, captures::TAILLE_PARAMETRES) && ok;
    }
    app::parametres::DialogueNouvelleTaxe taxe(source.courante());
    ok = enregistrer(taxe, dossier / "parametres_nouvelle_taxe.png", taxe.size()) && ok;
    app::parametres::DialogueNouveauTaux taux(source.courante());
    ok = enregistrer(taux, dossier / "parametres_nouveau_taux.png", taux.size()) && ok;
    return ok;
}

bool capturer_recurrences(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::parametres::FenetreRecurrences fen(source, {});
    return enregistrer(fen, dossier / "recurrences.png", fen.size());
}

const captures::Inscription parametres{{"parametres", captures::Compagnie::demonstration, capturer_parametres}};
const captures::Inscription recurrences{{"recurrences", captures::Compagnie::demonstration, capturer_recurrences}};

}  // namespace
