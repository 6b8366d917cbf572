// Captures of questions as the program asks them: the question of an editor
// closed with changes not saved, the summary of an import, whose counts
// agree with their nouns, and the progress box of an import, which the user
// may stop; the file chooser Qt draws itself, in French.

#include "boites.h"

#include "app/commun/demandes.h"
#include "app/commun/gestion.h"
#include "app/commun/progression.h"
#include "app/rapports/import_export.h"

#include "moteur/stockage/chemins.h"

#include "commun.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>

#include <filesystem>
#include <memory>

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

bool capturer_progression(const fs::path& dossier) {
    app::Progression progression(nullptr, QStringLiteral("progression_import"), QStringLiteral("Importer"),
                                 QStringLiteral("Importation en cours — un instant…"));
    progression(420, 1000);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("progression_import")) {
            return captures::enregistrer(*w, dossier / "import_progression.png", w->sizeHint().expandedTo(QSize(420, 0)));
        }
    }
    return false;
}

// In the data folder, its columns shown: names, sizes, types and dates.
bool capturer_selecteur(const fs::path& dossier) {
    const std::unique_ptr<QFileDialog> selecteur = app::Demandes::selecteur(
        nullptr, QStringLiteral("Choisir un fichier"), QString::fromStdString(moteur::chemins::dossier_donnees().string()),
        QStringLiteral("Tous les fichiers (*)"), app::Demandes::Selection::fichier_a_ouvrir);
    selecteur->setOption(QFileDialog::DontUseNativeDialog);
    selecteur->setViewMode(QFileDialog::Detail);
    return captures::enregistrer(*selecteur, dossier / "selecteur_fichier.png", QSize(980, 460));
}

const captures::Inscription questions{{"boites", captures::Compagnie::neuve, capturer_questions}};
const captures::Inscription progression{{"import_progression", captures::Compagnie::neuve, capturer_progression}};
const captures::Inscription selecteur{{"selecteur_fichier", captures::Compagnie::demonstration, capturer_selecteur}};

}  // namespace
