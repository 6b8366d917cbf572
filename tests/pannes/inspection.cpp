#include "inspection.h"

#include "traces.h"

#include "moteur/commun/json.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/poste.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/pdf.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/restauration.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"


#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
namespace coffre = moteur::coffre;

namespace pannes {

namespace {

// Copies and restores kept once checked, so that earlier ones are seen to
// stay whole while the folders stay small.
constexpr std::size_t GARDES = 3;

std::string nom_de(const fs::path& p) { return p.filename().string(); }

bool finit_par(const std::string& texte, std::string_view fin) { return texte.ends_with(fin); }

// The names work in flight goes through: a database copy before its rename
// and its rollback journal, a file written whole before its rename, the
// files of a restore put aside.
bool temporaire(const std::string& nom) {
    return finit_par(nom, ".en_cours") || finit_par(nom, ".en_cours-journal") || finit_par(nom, ".restauration") ||
           finit_par(nom, ".avant_restauration") || (nom.size() > 8 && nom.front() == '.');
}

std::string lire_texte(const fs::path& fichier) {
    std::ifstream f(fichier, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

moteur::Json lire_json(const fs::path& fichier) { return moteur::json_lire(lire_texte(fichier)); }

// A workbook written whole: a zip archive that ends with its directory.
bool classeur_entier(const fs::path& fichier) {
    const std::string octets = lire_texte(fichier);
    const std::size_t fin = octets.rfind(std::string("PK\x05\x06", 4));
    return octets.starts_with("PK") && fin != std::string::npos && octets.size() - fin >= 22;
}

// Removes all but the newest `gardes` of `fichiers` (by time of last write).
void elaguer(std::vector<fs::path> fichiers, std::size_t gardes) {
    std::sort(fichiers.begin(), fichiers.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) > fs::last_write_time(b);
    });
    for (std::size_t i = gardes; i < fichiers.size(); ++i) fs::remove_all(fichiers[i]);
}

}  // namespace

Inspection::Inspection(Entreprise entreprise, SecretsCoffre secrets)
    : e_(std::move(entreprise)), secrets_(std::move(secrets)) {
    // As the program runs once unlocked: its data folder, its session key.
    moteur::chemins::definir_dossier_donnees(e_.dossier);
    bd::CLE_SESSION.definir(secrets_.maitre);
}

std::optional<std::string> Inspection::cle_pour(const fs::path& base) const {
    if (bd::est_chiffree(base)) return secrets_.maitre;
    return std::nullopt;
}

namespace {

// A file's size and time of last write: what any write changes.
std::string taille_et_date(const fs::path& fichier) {
    std::error_code ec;
    return std::to_string(fs::file_size(fichier, ec)) + "|" +
           std::to_string(fs::last_write_time(fichier, ec).time_since_epoch().count());
}

}  // namespace

bool Inspection::deja_vu(const fs::path& fichier) {
    return !vus_.insert(fichier.string() + "|" + taille_et_date(fichier)).second;
}

std::vector<std::string> Inspection::apres_arret(bool coffre_touche) {
    std::vector<std::string> fautes;
    verifier_dossier(fautes);
    verifier_demarrage(fautes);
    verifier_coffre(e_.dossier, coffre_touche, fautes);
    verifier_verrou(fautes);
    verifier_copies(fautes);
    verifier_sauvegardes(e_.sauvegardes(1), fautes);
    verifier_sauvegardes(e_.sauvegardes(2), fautes);
    verifier_restaurations(fautes);
    verifier_paquets(fautes);
    return fautes;
}

// Beside the data: the data file and its rollback journal, the vault file
// and its journal, the opening lock, the driver's log, the folders of the
// work; else only the remains of work in flight (a conversion's copy and its
// journal, a file written whole before its rename).
void Inspection::verifier_dossier(std::vector<std::string>& fautes) {
    static const std::set<std::string> ATTENDUS = {
        "donnees.db", "donnees.db-journal", coffre::NOM_COFFRE, coffre::NOM_JOURNAL, moteur::poste::NOM_VERROU,
        "pilote.log"};
    static const std::set<std::string> RESTES = {"donnees.db.olc", "donnees.db.olc-journal", "donnees.db.clair",
                                                 "donnees.db.clair-journal"};
    for (const auto& entree : fs::directory_iterator(e_.dossier)) {
        const std::string nom = nom_de(entree.path());
        if (entree.is_directory() || ATTENDUS.contains(nom) || RESTES.contains(nom) || temporaire(nom)) continue;
        fautes.push_back("fichier inattendu près des données : " + nom);
    }
}

// The start-up's analysis first, on the file as the kill left it; then the
// base opened as the program opens it, and everything that must hold in it.
void Inspection::verifier_demarrage(std::vector<std::string>& fautes) {
    try {
        const auto analyse =
            moteur::demarrage::analyser(e_.base(), moteur::chemins::VERSION, std::nullopt, cle_pour(e_.base()));
        if (analyse.situation != moteur::demarrage::NORMALE) {
            fautes.push_back("le démarrage juge la base « " + analyse.situation + " »");
        }
    } catch (const std::exception& e) {
        fautes.push_back(std::string("l'analyse de démarrage échoue : ") + e.what());
    }
    try {
        bd::Connexion conn = ouvrir(e_.base(), cle_pour(e_.base()));
        for (const auto& f : verifier_base(conn)) fautes.push_back(f);
    } catch (const std::exception& e) {
        fautes.push_back(std::string("la base ne s'ouvre plus : ") + e.what());
    }
}

void Inspection::verifier_coffre(const fs::path& dossier, bool ouvrir, std::vector<std::string>& fautes) {
    const std::string ou = " (" + nom_de(dossier) + ")";
    try {
        const moteur::Json contenu = lire_json(dossier / coffre::NOM_COFFRE);
        if (!contenu.is_object() || !contenu.contains("env_mdp") || !contenu.contains("env_secours"))
            fautes.push_back("fichier du coffre incomplet" + ou);
    } catch (const std::exception& e) {
        fautes.push_back("fichier du coffre illisible" + ou + " : " + e.what());
    }
    try {
        if (!coffre::verifier_journal(dossier).intact) fautes.push_back("journal d'accès rompu" + ou);
    } catch (const std::exception& e) {
        fautes.push_back("journal d'accès illisible" + ou + " : " + e.what());
    }
    if (!ouvrir) return;
    // One of the two passwords, and the recovery key, still give the master key.
    auto par_mdp = coffre::deverrouiller(MOT_DE_PASSE, std::nullopt, dossier);
    if (!par_mdp) par_mdp = coffre::deverrouiller(MOT_DE_PASSE_2, std::nullopt, dossier);
    if (par_mdp != secrets_.maitre) fautes.push_back("aucun mot de passe n'ouvre plus le coffre" + ou);
    if (coffre::deverrouiller(std::nullopt, secrets_.secours, dossier) != secrets_.maitre)
        fautes.push_back("la clé de secours n'ouvre plus le coffre" + ou);
}

void Inspection::verifier_verrou(std::vector<std::string>& fautes) {
    std::error_code ec;
    if (!fs::exists(moteur::poste::_fichier_verrou(e_.base()), ec)) return;
    if (!moteur::poste::lire_verrou(e_.base())) fautes.push_back("verrou d'ouverture écrit à moitié");
}

// Database copies under their final names: each one whole; the newest
// among those not seen yet also consistent like the base (the others were
// taken the same way, moments before).
void Inspection::verifier_copies_neuves(std::vector<fs::path> fichiers, const char* sorte,
                                        std::vector<std::string>& fautes) {
    std::erase_if(fichiers, [&](const fs::path& f) { return deja_vu(f); });
    std::sort(fichiers.begin(), fichiers.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) > fs::last_write_time(b);
    });
    for (std::size_t i = 0; i < fichiers.size(); ++i) {
        const std::string quoi = std::string(sorte) + " " + fichiers[i].string();
        try {
            bd::verifier_sauvegarde(fichiers[i]);
            ++verifies_[sorte];
            if (i > 0) continue;
            const auto cle = cle_pour(fichiers[i]);
            // A restored company is one the program starts on as it is.
            if (std::string_view(sorte) == "restauration") {
                const auto analyse = moteur::demarrage::analyser(fichiers[i], moteur::chemins::VERSION, std::nullopt, cle);
                if (analyse.situation != moteur::demarrage::NORMALE)
                    fautes.push_back(quoi + " : le démarrage la juge « " + analyse.situation + " »");
            }
            bd::Connexion c = cle ? bd::connexion(fichiers[i], false, cle) : bd::connexion(fichiers[i], true);
            for (const auto& f : verifier_base(c)) fautes.push_back(quoi + " : " + f);
        } catch (const std::exception& e) {
            fautes.push_back(quoi + " ne se vérifie pas : " + e.what());
        }
    }
}

void Inspection::verifier_copies(std::vector<std::string>& fautes) {
    std::error_code ec;
    if (!fs::is_directory(e_.copies(), ec)) return;
    std::vector<fs::path> finales;
    for (const auto& entree : fs::directory_iterator(e_.copies())) {
        const std::string nom = nom_de(entree.path());
        if (temporaire(nom)) continue;
        if (!finit_par(nom, ".db")) {
            fautes.push_back("fichier inattendu parmi les copies : " + nom);
            continue;
        }
        finales.push_back(entree.path());
    }
    verifier_copies_neuves(finales, "copie", fautes);
    elaguer(finales, GARDES);
}

void Inspection::verifier_sauvegardes(const fs::path& dossier, std::vector<std::string>& fautes) {
    namespace sauvegarde = moteur::sauvegarde;
    std::error_code ec;
    if (!fs::is_directory(dossier, ec)) return;
    std::map<fs::path, std::vector<fs::path>> copies, reglages;
    for (const auto& entree : fs::recursive_directory_iterator(dossier)) {
        if (!entree.is_regular_file()) continue;
        const fs::path& f = entree.path();
        const std::string nom = nom_de(f);
        const std::string parent = nom_de(f.parent_path());
        if (temporaire(nom) || nom == sauvegarde::NOM_LISEZMOI) continue;
        if (parent == "Donnees" && nom.starts_with("donnees_") && finit_par(nom, ".db")) {
            copies[f.parent_path()].push_back(f);
        } else if (parent == "Configuration" && nom.starts_with("configuration_") && finit_par(nom, ".json")) {
            if (deja_vu(f)) continue;
            try {
                (void)lire_json(f).at("emetteur");
            } catch (const std::exception& e) {
                fautes.push_back("réglages sauvegardés illisibles " + f.string() + " : " + e.what());
            }
            reglages[f.parent_path()].push_back(f);
        } else if (parent == "Configuration" && nom == coffre::NOM_COFFRE) {
            verifier_coffre(f.parent_path(), false, fautes);
        } else if (nom == moteur::registre_copies::NOM_REGISTRE && (parent == "Donnees" || parent == "Configuration")) {
            // The record of the copies written: written whole or not at all.
            try {
                (void)lire_json(f).at("copies");
            } catch (const std::exception& e) {
                fautes.push_back("registre des copies illisible " + f.string() + " : " + e.what());
            }
        } else if (nom == sauvegarde::NOM_IDENTITE) {
            // The company's mark: written whole or not at all.
            if (fs::file_size(f) < 2) fautes.push_back("marque d'entreprise vide : " + f.string());
        } else if (!(parent == "Configuration" && (nom == coffre::NOM_JOURNAL || nom.starts_with("coffre_") ||
                                                   nom.starts_with("journal_acces_")))) {
            fautes.push_back("fichier inattendu parmi les sauvegardes : " + f.string());
        }
    }
    // Work in flight is never listed as a backup.
    for (const auto& s : moteur::demarrage::lister_sauvegardes(dossier)) {
        if (temporaire(nom_de(s.fichier))) fautes.push_back("reste pris pour une sauvegarde : " + s.fichier.string());
    }
    for (const auto& t : sauvegarde::_fichiers_a_nous(dossier)) {
        if (temporaire(nom_de(t.fichier))) fautes.push_back("reste pris pour une sauvegarde : " + t.fichier.string());
    }
    for (const auto& [sous_dossier, fichiers] : copies) {
        verifier_copies_neuves(fichiers, "sauvegarde", fautes);
        elaguer(fichiers, GARDES);
    }
    for (const auto& [sous_dossier, fichiers] : reglages) elaguer(fichiers, GARDES);
}

void Inspection::verifier_restaurations(std::vector<std::string>& fautes) {
    std::error_code ec;
    if (!fs::is_directory(e_.restaurations(), ec)) return;
    std::vector<fs::path> dossiers, bases;
    for (const auto& d : fs::directory_iterator(e_.restaurations())) {
        dossiers.push_back(d.path());
        // As the next start does before it looks at the data: a swap the
        // kill interrupted is finished or undone.
        try {
            moteur::restauration::reprendre(d.path() / "donnees.db");
        } catch (const std::exception& e) {
            fautes.push_back("restauration interrompue non reprise : " + d.path().string() + " : " + e.what());
        }
        for (const auto& entree : fs::directory_iterator(d.path())) {
            const std::string nom = nom_de(entree.path());
            if (temporaire(nom) || nom == coffre::NOM_JOURNAL) continue;
            if (nom == "donnees.db") {
                bases.push_back(entree.path());
            } else if (nom == coffre::NOM_COFFRE) {
                if (!deja_vu(entree.path())) verifier_coffre(d.path(), false, fautes);
            } else {
                fautes.push_back("fichier inattendu dans une restauration : " + entree.path().string());
            }
        }
    }
    verifier_copies_neuves(bases, "restauration", fautes);
    elaguer(dossiers, GARDES);
}

// Every year-end package folder under the backup place.
void Inspection::verifier_paquets(std::vector<std::string>& fautes) {
    std::error_code ec;
    if (!fs::is_directory(e_.paquets(), ec)) return;
    std::vector<fs::path> dossiers;
    for (const auto& entree : fs::recursive_directory_iterator(e_.paquets())) {
        if (entree.is_directory() && nom_de(entree.path()).starts_with("Fermeture année — ")) {
            dossiers.push_back(entree.path());
        }
    }
    for (const fs::path& d : dossiers) verifier_paquet(d, fautes);
    // A package made again replaces the one there whole: its name never
    // goes missing, nor its read-me.
    for (const fs::path& d : paquets_complets_) {
        if (!fs::exists(d / moteur::paquet_comptable::LISEZMOI, ec)) {
            fautes.push_back("paquet complet disparu ou défait : " + d.string());
        }
    }
}

// One package under its name: complete, as it only ever takes its name
// whole (the read-me, the workbook, the PDFs, one base copy, each whole and
// consistent), and nothing else.
void Inspection::verifier_paquet(const fs::path& dossier, std::vector<std::string>& fautes) {
    namespace paquet = moteur::paquet_comptable;
    static const std::regex COPIE(R"(Donnees au \d{4}-\d{2}-\d{2}(_\d+)?\.db)");
    const std::string nom_paquet = nom_de(dossier);
    std::vector<fs::path> copies;
    bool complet = false;
    for (const auto& entree : fs::recursive_directory_iterator(dossier)) {
        if (entree.is_directory()) continue;
        const fs::path& f = entree.path();
        const std::string nom = nom_de(f);
        const bool dans_pdf = nom_de(f.parent_path()) == paquet::SOUS_DOSSIER_PDF;
        if (temporaire(nom)) continue;
        if (dans_pdf && finit_par(nom, ".pdf")) {
            if (!deja_vu(f) && !moteur::pdf::pdf_complet(f)) fautes.push_back("PDF écrit à moitié : " + f.string());
        } else if (dans_pdf) {
            fautes.push_back("fichier inattendu parmi les PDF d'un paquet : " + f.string());
        } else if (nom == nom_paquet + " — Rapport.xlsx") {
            if (!deja_vu(f) && !classeur_entier(f)) fautes.push_back("classeur écrit à moitié : " + f.string());
        } else if (nom == paquet::LISEZMOI) {
            complet = true;
            const std::string texte = lire_texte(f);
            if (!texte.starts_with("\xEF\xBB\xBF" + nom_paquet + "\n") || !finit_par(texte, "\n"))
                fautes.push_back("lisez-moi écrit à moitié : " + f.string());
        } else if (std::regex_match(nom, COPIE)) {
            copies.push_back(f);
        } else {
            fautes.push_back("fichier inattendu dans un paquet : " + f.string());
        }
    }
    verifier_copies_neuves(copies, "paquet", fautes);
    if (!complet) fautes.push_back("paquet sans son lisez-moi sous son nom : " + dossier.string());
    if (copies.size() != 1) {
        fautes.push_back(std::to_string(copies.size()) + " copie(s) de la base dans un paquet : " + dossier.string());
    }
    if (complet) paquets_complets_.insert(dossier);
}

}  // namespace pannes
