// Captures of questions as the program asks them: the question of an editor
// closed with changes not saved, the summaries of a client and a catalogue
// import, whose counts agree with their nouns and which name each row they
// skip or refuse by its line, the refusal of a file without a column of
// names, the confirmation of a file under a title that says where its
// clients are but for two, the please-wait box of work that counts as it
// goes, which the user may stop, and the file chooser Qt draws itself, in French.

#include "boites.h"

#include "app/commun/demandes.h"
#include "app/commun/gestion.h"
#include "app/commun/patience.h"
#include "app/demarrage/sequence.h"
#include "app/rapports/import_export.h"

#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include "commun.h"

#include <QDialog>
#include <QFileDialog>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

int echapper(const app::Boite& b) { return b.bouton_echappement(); }

bool capturer_questions(const fs::path& dossier) {
    captures::BoitesCapturees boites({dossier / "boite_modifications.png", dossier / "boite_import_pluriels.png",
                                      dossier / "boite_import_articles.png", dossier / "boite_import_sans_noms.png",
                                      dossier / "boite_import_provinces.png"},
                                     echapper);
    QDialog editeur;
    app::gestion::_demander_sauver(&editeur);
    app::information(
        nullptr, QStringLiteral("Importation terminée"),
        app::rapports::texte_rapport_import(
            12, app::rapports::lignes_sautees({{5, "Marc Tremblay"}, {11, "L'Érable inc."}}), 2,
            {"Client « Gagnon » (ligne 7) non importé — Courriel : 500 caractères au plus."}, {"Anne Roy", "Luc Gagnon"}));
    app::information(nullptr, QStringLiteral("Importation terminée"),
                     app::rapports::texte_rapport_import(
                         8, {"VIS-10"}, 0,
                         {"Article « N-10 » (ligne 12) non importé — Nature fiscale illisible : « Bof ». Écrivez "
                          "« Taxable », « Détaxée » (taux zéro) ou « Exonérée » (aucune taxe)."}));
    // A client file without a column of names: said before anything is offered.
    const fs::path csv = moteur::chemins::dossier_donnees() / "capture sans noms.csv";
    {
        std::ofstream f(csv, std::ios::binary);
        f << "Téléphone;Ville;Remarques\n514-555-0101;Québec;x\n";
    }
    boites.fichier_choisi = QString::fromStdString(csv.string());
    moteur::bd::Connexion conn = moteur::migrations_moteur::ouvrir_et_migrer();
    app::rapports::importer(nullptr, conn, QStringLiteral("clients"), {});
    // A file under its title whose clients are here and there, two of them
    // nowhere it says.
    {
        std::ofstream f(csv, std::ios::binary);
        f << "Mes clients — liste 2026;;;;\nNom;Adresse;Ville;Province;Pays\n"
             "Tremblay;12 rue Saint-Jean;Québec;QC;\nSmith;88 King Street;Cornwall;Ontario;\n"
             "Durand;8 rue de Rivoli;Paris;;France\nDoe;1 Main Street;Boston;MA;\n"
             "Roy;5 rang Nord;;;\nGagnon;9 rue Principale;Lévis;;\n";
    }
    app::rapports::importer(nullptr, conn, QStringLiteral("clients"), {});
    fs::remove(csv);
    return boites.ok();
}

// The box as a list PDF, the reading of a file and the upgrade of an older
// company's data show it, part way.
bool capturer_patience(const fs::path& dossier) {
    using app::style::Patience;
    const struct {
        const char* fichier;
        QString message;
        Patience::Compte compte;
        std::uint64_t fait, total;
        bool annulable;
    } cas[] = {
        {"patience_lignes.png", QStringLiteral("Préparation de votre liste — un instant…"), Patience::Compte::nombre, 1234,
         3001, true},
        {"patience_pourcentage.png", QStringLiteral("Lecture du fichier — un instant…"), Patience::Compte::pourcentage, 420,
         1000, true},
        {"patience_mise_a_jour.png", app::demarrage::message_mise_a_jour(), Patience::Compte::pourcentage, 7, 11, false},
    };
    bool ok = true;
    for (const auto& c : cas) {
        Patience patience(nullptr, c.message, 0);
        if (c.annulable) patience.annulable();
        patience.compter_en(c.compte);
        patience.executer([&] {
            patience.avancer(c.fait, c.total);
            QDialog* boite = patience.boite();
            ok = boite != nullptr &&
                 captures::enregistrer(*boite, dossier / c.fichier, boite->sizeHint().expandedTo(QSize(420, 0))) && ok;
        });
    }
    return ok;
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
const captures::Inscription patience{{"patience", captures::Compagnie::neuve, capturer_patience}};
const captures::Inscription selecteur{{"selecteur_fichier", captures::Compagnie::demonstration, capturer_selecteur}};

}  // namespace
