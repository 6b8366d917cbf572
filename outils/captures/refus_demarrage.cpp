// Captures of the boxes that stop the start on the data file in place: a
// damaged file, with its way to a backup, beside the files the system keeps
// closed (a write to complete on a medium that refuses writing, a base kept
// in write-ahead logging there, a file this user may not read, a disk that does not answer, a journal
// beside a file with another name), which are
// whole and never sent to a backup; and the question asked when the file
// bears another name on the disk (a copy made with hard links).

#include "boites.h"
#include "commun.h"

#include "app/commun/filet.h"
#include "app/demarrage/verifications.h"
#include "app/demarrage/verrou_ouverture.h"

#include "moteur/demarrage/demarrage.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/migrations_moteur.h"

namespace {

namespace fs = std::filesystem;
namespace md = moteur::demarrage;

// The start's box on `a`, saved as `fichier`, closed by "Fermer".
bool capturer_refus(const fs::path& fichier, md::Analyse a) {
    a.schema_max = moteur::migrations_moteur::version_max();
    app::demarrage::ResultatCoffre coffre;
    captures::BoitesCapturees boites({fichier}, [](const app::Boite& b) { return b.position(QStringLiteral("Fermer")); });
    const auto sortie = app::demarrage::refuser_situation(a, coffre);
    return boites.ok() && sortie && sortie->code == 1;
}

md::Analyse situation(const char* nom) {
    md::Analyse a;
    a.situation = nom;
    return a;
}

bool capturer_abimee(const fs::path& dossier) { return capturer_refus(dossier / "abimee.png", situation(md::ABIMEE)); }

bool capturer_inaccessible(const fs::path& dossier) {
    md::Analyse a = situation(md::INACCESSIBLE);
    a.ecriture_inachevee = true;
    a.panne = moteur::PanneDisque::lecture_seule;
    return capturer_refus(dossier / "inaccessible_ecriture_inachevee.png", a);
}

// A base another tool keeps in write-ahead logging, its log still holding
// writes, on a medium that refuses writing.
bool capturer_anticipe(const fs::path& dossier) {
    md::Analyse a = situation(md::INACCESSIBLE);
    a.journal_anticipe = true;
    a.ecriture_inachevee = true;
    a.panne = moteur::PanneDisque::lecture_seule;
    return capturer_refus(dossier / "inaccessible_journal_anticipe.png", a);
}

bool capturer_illisible(const fs::path& dossier) {
    md::Analyse a = situation(md::INACCESSIBLE);
    a.panne = moteur::PanneDisque::acces_refuse;
    return capturer_refus(dossier / "inaccessible_illisible.png", a);
}

bool capturer_defaillant(const fs::path& dossier) {
    md::Analyse a = situation(md::INACCESSIBLE);
    a.panne = moteur::PanneDisque::defaillant;
    return capturer_refus(dossier / "inaccessible_disque_defaillant.png", a);
}

bool capturer_autre_nom(const fs::path& dossier) {
    md::Analyse a = situation(md::INACCESSIBLE);
    a.ecriture_inachevee = true;
    a.autre_nom = true;
    return capturer_refus(dossier / "inaccessible_autre_nom.png", a);
}

// Another program keeps the data busy past the library's patience: the
// start's box, closed by "Fermer" (code 0), and the box of a write met the
// same way once the window is open.
bool capturer_occupee(const fs::path& dossier) {
    md::Analyse a = situation(md::OCCUPEE);
    a.schema_max = moteur::migrations_moteur::version_max();
    app::demarrage::ResultatCoffre coffre;
    bool ok = false;
    {
        captures::BoitesCapturees boites({dossier / "occupee.png"},
                                         [](const app::Boite& b) { return b.position(QStringLiteral("Fermer")); });
        const auto sortie = app::demarrage::refuser_situation(a, coffre);
        ok = boites.ok() && sortie && sortie->code == 0;
    }
    captures::BoitesCapturees boites({dossier / "ecriture_occupee.png"}, captures::repondre_oui);
    try {
        throw moteur::bd::erreur_sqlite("database is locked", 5);
    } catch (...) {
        app::signaler_exception_courante();
    }
    return boites.ok() && ok;
}

// The company's file copied with hard links: the start's question about
// it, asked on a scratch copy (the company itself keeps one name).
bool capturer_question_autre_nom(const fs::path& dossier) {
    const fs::path essai = dossier / "autre_nom";
    fs::remove_all(essai);
    fs::create_directories(essai / "copie");
    moteur::migrations_moteur::ouvrir_et_migrer(essai / "donnees.db", std::nullopt).fermer();
    fs::create_hard_link(essai / "donnees.db", essai / "copie" / "donnees.db");
    bool ok = false;
    {
        captures::BoitesCapturees boites({dossier / "question_autre_nom.png"},
                                         [](const app::Boite& b) { return b.position(QStringLiteral("Fermer")); });
        const app::demarrage::Decision d = app::demarrage::lire_verrou_ouverture(essai / "donnees.db");
        ok = boites.ok() && d.choix == app::demarrage::ChoixVerrou::fermer;
    }
    fs::remove_all(essai);
    return ok;
}

const captures::Inscription abimee{{"demarrage_abimee", captures::Compagnie::neuve, capturer_abimee}};
const captures::Inscription inaccessible{{"demarrage_inaccessible", captures::Compagnie::neuve, capturer_inaccessible}};
const captures::Inscription anticipe{
    {"demarrage_inaccessible_anticipe", captures::Compagnie::neuve, capturer_anticipe}};
const captures::Inscription illisible{{"demarrage_inaccessible_illisible", captures::Compagnie::neuve, capturer_illisible}};
const captures::Inscription defaillant{
    {"demarrage_inaccessible_defaillant", captures::Compagnie::neuve, capturer_defaillant}};
const captures::Inscription autre_nom{{"demarrage_inaccessible_autre_nom", captures::Compagnie::neuve, capturer_autre_nom}};
const captures::Inscription occupee{{"demarrage_occupee", captures::Compagnie::neuve, capturer_occupee}};
const captures::Inscription question_autre_nom{
    {"demarrage_question_autre_nom", captures::Compagnie::neuve, capturer_question_autre_nom}};

}  // namespace
