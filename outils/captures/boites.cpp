// Captures of message boxes as the program asks them: the question of an
// editor closed with changes not saved, and the summary of an import, whose
// counts agree with their nouns.

#include "commun.h"
#include "demandes_capture.h"

#include "app/commun/demandes.h"
#include "app/commun/gestion.h"
#include "app/rapports/import_export.h"

#include <QDialog>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool capturer_boites(const fs::path& dossier) {
    bool ok = true;
    {
        QDialog editeur;
        captures::DemandesCapture capture(dossier / "boite_modifications.png", 0);
        app::installer_demandes(&capture);
        app::gestion::_demander_sauver(&editeur);
        app::reinitialiser_demandes();
        ok = capture.ok && ok;
    }
    {
        captures::DemandesCapture capture(dossier / "boite_import_pluriels.png", 0);
        app::installer_demandes(&capture);
        app::information(nullptr, QStringLiteral("Importation terminée"),
                         app::rapports::texte_rapport_import(12, {"Tremblay"}, 2, {"ligne 7 : le nom manque"}));
        app::reinitialiser_demandes();
        ok = capture.ok && ok;
    }
    return ok;
}

const captures::Inscription boites{{"boites", captures::Compagnie::neuve, capturer_boites}};

}  // namespace
