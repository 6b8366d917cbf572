// The one list of what the program makes beside the company's data: every
// name real runs leave in the data folder (a run that met another computer's
// lock, wrote and closed; one killed; a start killed while it took the
// company over) is on it, and the uninstaller, which takes its files from
// it, leaves nothing of them: the data folder goes whole. The sweeps take
// only leftovers, and never a file of the user's that looks like one.

#include "support/hors_liste.h"
#include "support/postes.h"

#include "moteur/demarrage/desinstallation.h"
#include "moteur/stockage/fichiers_des_donnees.h"

#include <cstdlib>

using namespace moteur;
using namespace test::postes;
namespace fdd = moteur::fichiers_des_donnees;

namespace {

class FichiersDesDonnees : public Postes {
protected:
    // A run on the company kept where the program keeps it when nothing
    // else is said: the application data's own Zelo folder, where this
    // computer's memory of the locks it saw lies too.
    std::unique_ptr<Execution> par_defaut(const std::string& nom, std::vector<std::string> options = {},
                                          const Facon& facon = {}) {
        return std::make_unique<Execution>(donnees(), chemin("defaut"), chemin(nom), std::move(options), facon);
    }
    fs::path donnees() const { return chemin("defaut/Zelo"); }
};

}  // namespace

TEST_F(FichiersDesDonnees, LeDesinstalleurEmporteToutCeQueLesExecutionsOntLaisse) {
    fs::create_directories(chemin("defaut"));
    fs::copy(dossier(), donnees(), fs::copy_options::recursive);
    // Another computer's lock, seen unchanged 16 minutes.
    test::ecrire_fichier(donnees() / poste::NOM_VERROU,
                         json_texte(Json{{"poste", "AUTRE-PC"}, {"session", "luc"}, {"vu", "2026-03-14T09:00:00"}}));
    auto a = par_defaut("a", {"--avance", "960"});
    ASSERT_TRUE(a->attendre("ecrit", 3)) << a->lire_texte();
    EXPECT_EQ(a->finir(), 0);
    auto b = par_defaut("b");
    ASSERT_TRUE(b->attendre("ecrit", 3)) << b->lire_texte();
    b->tuer();
    Facon meurt;
    meurt.ouvre = false;
    auto c = par_defaut("c", {"--tuer-pendant-la-prise"}, meurt);
    ASSERT_TRUE(c->attendre_fin());
    std::set<std::string> laisses;
    for (const auto& e : fs::directory_iterator(donnees())) laisses.insert(e.path().filename().string());
    for (const char* attendu : {fdd::BASE, fdd::VERROU, fdd::VIE, fdd::OBSERVATIONS}) {
        EXPECT_TRUE(laisses.count(attendu)) << attendu;
    }
    EXPECT_GE(laisses.size(), 6u) << "la prise coupée laisse sa garde et son fichier temporaire";
    for (const std::string& nom : test::hors_de_la_liste(donnees())) {
        ADD_FAILURE() << "« " << nom << " » n'est pas sur la liste des fichiers du programme";
    }
    // The uninstaller's script, run for real once the program is gone.
    const fs::path script = chemin("relais/s.sh");
    test::ecrire_fichier(script, desinstallation::texte_script_posix({donnees()}, std::nullopt, 999999999, script));
    ASSERT_EQ(std::system(("/bin/sh " + desinstallation::citer_shell(script.string())).c_str()), 0);
    EXPECT_FALSE(fs::exists(donnees())) << [&] {
        std::string reste;
        for (const auto& e : fs::recursive_directory_iterator(donnees())) reste += " " + e.path().filename().string();
        return reste;
    }();
}

// The list reads each name as the program writes it, and nothing else: a
// file of the user's whose name only looks like one of ours is no name of
// the program's; leftovers are told from the files they stand for.
TEST(ListeDesFichiers, ChaqueNomEtRienDAutre) {
    struct Cas {
        const char* nom;
        std::optional<fdd::Sorte> sorte;
    };
    using S = fdd::Sorte;
    const std::vector<Cas> cas{
        {"donnees.db", S::donnees},
        {"donnees.db-journal", S::donnees},
        {"donnees.db-wal", S::donnees},
        {"coffre.json", S::donnees},
        {"journal_acces.log", S::donnees},
        {"rappel.json", S::donnees},
        {"coffre.json.avant_restauration", S::donnees},
        {"donnees.db.avant_restauration-2", S::donnees},
        {"poste_actif.lock", S::note},
        {".poste_actif.lock.vie", S::note},
        {"erreurs.log", S::note},
        {"verrous_observes.json", S::note},
        {"donnees.db.restauration_en_cours", S::note},
        {".poste_actif.lock.Ab12Cd", S::reste},
        {".donnees.db.restauration_en_cours.Xy34Zw", S::reste},
        {".poste_actif.lock.prise-0123456789abcdef", S::reste},
        {".poste_actif.lock.prise-0123456789abcdef-2", S::reste},
        {"donnees.db.olc", S::reste},
        {"donnees.db.clair-journal", S::reste},
        {"donnees.db.restauration", S::reste},
        {"sauvegardes_internes", S::dossier},
        {"brouillons", S::dossier},
        {"demo", S::dossier},
        {"mes notes.txt", std::nullopt},
        {"donnees.db.bak", std::nullopt},
        {"donnees.dbx", std::nullopt},
        {".poste_actif.lock.vieux", std::nullopt},
        {".poste_actif.lock.prise-xyz", std::nullopt},
        {".erreurs.log.Ab12Cd", std::nullopt},
        {"poste_actif.lock.txt", std::nullopt},
        {"Donnees.db", std::nullopt},
    };
    for (const Cas& c : cas) EXPECT_EQ(fdd::sorte_de(c.nom), c.sorte) << c.nom;
    for (const char* reste : {".poste_actif.lock.Ab12Cd", ".poste_actif.lock.prise-0123456789abcdef-1"}) {
        EXPECT_TRUE(fdd::reste_du_verrou(reste)) << reste;
    }
    for (const char* pas_un_reste : {"poste_actif.lock", ".poste_actif.lock.vie", ".donnees.db.Ab12Cd"}) {
        EXPECT_FALSE(fdd::reste_du_verrou(pas_un_reste)) << pas_un_reste;
    }
}
