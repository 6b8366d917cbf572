// Captures of questions as the program asks them: the question of an editor
// closed with changes not saved, and the summary of an import, whose counts
// agree with their nouns.

#include "boites.h"

#include "app/commun/demandes.h"
#include "app/commun/gestion.h"
#include "app/rapports/import_export.h"

#include <QDialog>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

int echapper(const app::Boite& b) { return b.bouton_echappement(); }

bool capturer_questions(const fs::path& dossier) {
    captures::BoitesCapturees boites({dossier / "boite_modifications.png", dossier / "boite_import_pluriels.png"},
                                     echapper);
    QDialog editeur;
    app::gestion::_demander_sauver(&editeur);
    app::information(nullptr, QStringLiteral("Importation terminée"),
                     app::rapports::texte_rapport_import(12, {"Tremblay"}, 2, {"ligne 7 : le nom manque"}));
    return boites.ok();
}

const captures::Inscription questions{{"boites", captures::Compagnie::neuve, capturer_questions}};

}  // namespace
