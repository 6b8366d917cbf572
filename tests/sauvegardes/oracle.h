#pragma once
// The random oracle of the backups (tests/test_sauvegardes_au_hasard.cpp):
// the world it makes (two companies of one name, three places, the user's
// files), the steps it draws, and what it follows of the program's copies
// to judge each step by the model of modele.h.

#include "tests/sauvegardes/modele.h"
#include "tests/support/environnement.h"

#include "moteur/securite/sauvegarde.h"

#include <QDateTime>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace oracle_sauvegardes {

namespace fs = std::filesystem;
namespace ms = modele_sauvegardes;

constexpr int ENDROITS = 3;
inline constexpr char DONNEES[] = "Donnees";
inline constexpr char CONFIGURATION[] = "Configuration";
constexpr int ETAPES = 45;

struct Societe {
    std::string base;  // relative to the test folder
    std::optional<moteur::bd::Connexion> conn;
    int premier = 0;
    std::optional<int> second;
    ms::Regle regle;
    std::vector<int> anciens;  // places moved from without erasing them
};

// A copy of the program's as the model follows it.
struct Entree {
    std::string nom;
    std::string contenu;
    int date_nom = 0;
    ms::Datation datation;
    bool listee = false;       // its folder's record lists it
    bool interrompue = false;  // unlisted, but the record still holds its run's file being written
};

// The copies of one company in one folder (a Donnees or a Configuration),
// in the order the model expects its record to list them.
using Chrono = std::vector<Entree>;
using Cle = std::pair<fs::path, int>;  // the folder, the company

// A record as it lies, read by the test itself.
struct RegistreLu {
    bool lisible = false;
    std::string entreprise;
    struct Ligne {
        std::string nom;
        std::optional<std::string> jour;
        bool douteuse = false;
    };
    std::vector<Ligne> copies;
    std::vector<std::string> en_cours;
    bool liste(const std::string& nom) const;
};
RegistreLu lire_registre(const fs::path& dossier);

// The program's copies as they lie, by path.
using Inventaire = std::map<fs::path, std::string>;

// Helpers of the oracle's files.
// Runs `travail` in a child killed before its `n`-th call that changes the
// disk; true when the kill is what stopped it.
bool arrete_en(std::int64_t n, const std::function<void()>& travail);
fs::file_type type_de(const fs::path& f);
bool dossier_simple(const fs::path& d);
bool fichier_simple(const fs::path& f);
std::vector<fs::path> entrees(const fs::path& d);
bool sous(const fs::path& f, const fs::path& dossier);
std::string nom_de(const fs::path& f);
// The record's file of a run writing `nom`: the database copy's own, or the
// system's model of the snapshot's.
bool ecrit_par(const std::string& en_cours, const std::string& nom);
// Two names of one run's copy: the same form and stamp, whatever the rank
// (where a copy goes when its own name is taken).
bool meme_tirage(const std::string& a, const std::string& b);
std::vector<ms::Point> points_de(const Chrono& c);
std::vector<std::pair<std::string, int>> jours_de(const Chrono& c);
// What a run's reprise makes of a folder's copies: those listed stay in
// their order, those its record lost come first in name order, dated by
// their place, and those whose run stopped before recording them come last
// with the day that run gave them.
void relister(Chrono& c);

class AuHasard : public test::EnvironnementTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override;
    void TearDown() override;

    void une_etape(int n);
    void fin(int qui);

    std::vector<std::string> historique_;
    int arretes_ = 0;

private:
    fs::path endroit(int i) const { return chemin("endroits/E" + std::to_string(i)); }
    fs::path documents() const { return chemin("Documents"); }
    std::string marque(int qui);

    // The user's tree.
    void planter(const fs::path& f, const std::string& contenu);
    void lier(const fs::path& lien, const fs::path& cible);
    void planter_arbre();
    void planter_dans(const fs::path& entreprise);
    std::string autres_octets(std::size_t taille);
    std::string meme_taille(const std::string& contenu, std::string& comment);
    std::set<int> lue_comme(const fs::path& f);
    std::string remplacante(const Entree& e, int qui, std::string& comment, std::set<int>& lue);
    void imposteur_en_place();
    void adopter(const fs::path& entreprise);
    void imposteur_ailleurs();
    void noms_de_la_sauvegarde(int qui, const std::string& horodatage);
    void noms_du_demenagement(int qui, int vers);

    // The program's files.
    std::map<fs::path, std::string> dossiers_marques() const;
    Inventaire inventaire() const;
    void classer();
    void relister_si_repris(int qui, const std::map<Cle, Chrono>& avant, const std::set<Cle>& faits);
    void retirer_disparues(int qui, const Inventaire& apres, const std::string& etape);
    void verifier_registres(const std::string& etape);
    void verifier_a_moi(const std::string& etape);
    void tracer(int n);
    void verifier_copies_listees(const std::string& etape);
    std::map<fs::path, std::string> ecrits_de(const std::string& marque) const;

    // The clock.
    QDate lecture(int qui);

    // Watches a backup run of `qui`'s while it lives: before the thinning
    // removes a copy, the user replaces another (`remplacer_pendant`).
    class Guet {
    public:
        Guet(AuHasard& oracle, int qui);
        ~Guet();
        Guet(const Guet&) = delete;
        Guet& operator=(const Guet&) = delete;
    };
    void remplacer_pendant(int qui, const fs::path& retiree);
    std::optional<fs::path> remplacee_pendant_;

    // Steps.
    void regler(Societe& s);
    bool travailler(Societe& s, const std::function<void(moteur::bd::Connexion&)>& travail);
    // The company folders where the run wrote its copies.
    std::set<fs::path> sauvegarder(int qui, int n, const std::string& etape, bool jamais_arretee = false);
    // The company folder where the run wrote its copy, when it did.
    std::optional<fs::path> constater_sauvegarde(int qui, int endroit, const Inventaire& avant, const Inventaire& apres,
                                                 int date, const std::optional<moteur::sauvegarde::ResultatSauvegarde>& resultat,
                                                 bool arretee, const std::string& etape);
    // The copies of the marked folder `depuis` a move took to `nouveau`.
    void constater_arrivees(int qui, const fs::path& depuis, const fs::path& nouveau, const std::map<Cle, Chrono>& avant_chronos,
                            const Inventaire& avant, const Inventaire& apres, bool complet, const std::string& etape);
    fs::path dossier_choisi(int qui, const fs::path& place, bool marquee);
    void tester(int qui, const std::string& etape);
    void demenager(int qui, const std::string& etape);
    void effacer_ancien(int qui, const std::string& etape);
    void constater_effacement(int qui, const fs::path& ancien, const fs::path& nouveau, const Inventaire& apres,
                              const std::string& etape);
    // Whose a company folder is before a step: its mark, and the company
    // its records name.
    std::map<fs::path, std::pair<std::string, std::string>> proprietaires() const;
    void retoucher_registre();
    void retoucher_marque();

    std::mt19937 alea_;
    int vrai_ = 0;      // the true day
    int pas_max_ = 9;   // the most days between two backups, but for a pause
    int decalage_ = 0;  // how far the clock is from it, in days
    std::vector<Societe> societes_;
    std::map<fs::path, std::string> a_moi_;
    // The user's files that read as a company's copy, and whose.
    std::map<fs::path, int> adoptables_;
    std::set<fs::path> deja_plante_;
    std::map<Cle, Chrono> chronos_;
    std::map<fs::path, std::pair<std::string, std::string>> avant_sauvegarde_;
};

}  // namespace oracle_sauvegardes
