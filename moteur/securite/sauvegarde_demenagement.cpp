// Moving a company's backups to another folder and erasing them from the
// former one: the backup run's own files only, found without following a
// link, and erased only once their copy stands in the new folder.

#include "moteur/securite/sauvegarde.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/sauvegarde_interne.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <regex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace moteur::sauvegarde {

using namespace interne;

namespace {

constexpr char MESSAGE_DOSSIERS_IMBRIQUES[] =
    "L'ancien et le nouveau dossier de sauvegarde doivent être deux dossiers distincts, "
    "et aucun des deux ne peut se trouver dans l'autre.";

std::string en_minuscules(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// `<debut>*<fin>` matched without regard to letter case.
bool correspond(const std::string& nom, std::string_view debut, std::string_view fin) {
    const std::string n = en_minuscules(nom);
    return n.size() >= debut.size() + fin.size() && n.compare(0, debut.size(), debut) == 0 &&
           n.compare(n.size() - fin.size(), fin.size(), fin) == 0;
}

bool est_copie_donnees(const std::string& nom) { return correspond(nom, "donnees_", ".db"); }

// The names the backup run gives, stamp included: a user's file that only
// looks like one (donnees_perso.db) is never moved or erased.
std::regex motif_date(const char* debut, const char* fin) {
    return std::regex(std::string(debut) + "[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}" + fin, std::regex::icase);
}
bool est_notre_copie(const std::string& nom) {
    static const std::regex motif = motif_date("donnees_", R"((_[0-9]+)?\.db)");
    return std::regex_match(nom, motif);
}
bool est_notre_configuration(const std::string& nom) {
    static const std::regex motif = motif_date("configuration_", R"(\.json)");
    return std::regex_match(nom, motif);
}
// The vault copies kept beside the settings snapshots: encrypted backups
// open only with them.
bool est_copie_coffre(const std::string& nom) {
    static const std::regex motif = motif_date("coffre_", R"((_[0-9]+)?\.json)");
    static const std::regex motif_journal = motif_date("journal_acces_", R"((_[0-9]+)?\.log)");
    return nom == coffre::NOM_COFFRE || nom == coffre::NOM_JOURNAL || std::regex_match(nom, motif) ||
           std::regex_match(nom, motif_journal);
}
bool est_registre(const std::string& nom) { return nom == registre_copies::NOM_REGISTRE; }
bool est_identite(const std::string& nom) { return nom == NOM_IDENTITE; }

void verifier_dossiers_distincts(const fs::path& ancien, const fs::path& nouveau) {
    // Compared as the system resolves them (links, "..", a trailing separator).
    const fs::path a = plateforme::forme_canonique(ancien);
    const fs::path n = plateforme::forme_canonique(nouveau);
    if (plateforme::est_dans(a, n) || plateforme::est_dans(n, a)) throw ErreurValidation(MESSAGE_DOSSIERS_IMBRIQUES);
}

bool est_residu(const fs::path& p) { return RESIDUS.count(en_minuscules(nom_de(p))) != 0; }

// The plain files of a folder whose names `motif` accepts; a folder that is
// a link is not looked into.
void ajouter_correspondants(std::vector<Trouve>& r, const fs::path& dossier, bool (*motif)(const std::string&),
                            const std::string& destination, bool dossier_choisi = false) {
    if (!dossier_choisi && !registre_copies::dossier_simple(dossier)) return;
    for (const auto& e : entrees(dossier)) {
        if (registre_copies::fichier_simple(e.path()) && motif(nom_de(e.path()))) r.push_back({e.path(), destination});
    }
}

// The chosen folder itself is taken as named (it may be a link the user
// made); below it, nothing is followed.
std::vector<Trouve> _scan(const fs::path& dossier, const std::string& prefixe) {
    const bool choisi = prefixe.empty();
    std::vector<Trouve> r;
    ajouter_correspondants(r, dossier, est_notre_copie, prefixe + DONNEES, choisi);
    ajouter_correspondants(r, dossier, est_notre_configuration, prefixe + CONFIGURATION, choisi);
    ajouter_correspondants(r, dossier / DONNEES, est_notre_copie, prefixe + DONNEES);
    ajouter_correspondants(r, dossier / CONFIGURATION, est_notre_configuration, prefixe + CONFIGURATION);
    return r;
}

std::vector<Trouve> compagnons_a_nous(const fs::path& dossier, const std::string& prefixe) {
    std::vector<Trouve> r;
    ajouter_correspondants(r, dossier / CONFIGURATION, est_copie_coffre, prefixe + CONFIGURATION);
    ajouter_correspondants(r, dossier / DONNEES, est_registre, prefixe + DONNEES);
    ajouter_correspondants(r, dossier / CONFIGURATION, est_registre, prefixe + CONFIGURATION);
    if (!prefixe.empty()) ajouter_correspondants(r, dossier, est_identite, prefixe.substr(0, prefixe.size() - 1));
    return r;
}

// A sub-folder of the chosen folder that a company's backups may fill: a
// plain folder (never a link) other than Donnees and Configuration.
bool dossier_d_entreprise(const fs::directory_entry& e) {
    const std::string nom = nom_de(e.path());
    return registre_copies::dossier_simple(e.path()) && nom != DONNEES && nom != CONFIGURATION;
}

// Each company folder searched by `chercher` with its name as prefix, after
// the folder itself.
std::vector<Trouve> par_entreprise(const fs::path& dossier,
                                   std::vector<Trouve> (*chercher)(const fs::path&, const std::string&)) {
    if (!est_dossier(dossier)) return {};
    std::vector<Trouve> r = chercher(dossier, "");
    for (const auto& e : entrees(dossier)) {
        if (!dossier_d_entreprise(e)) continue;
        const auto dedans = chercher(e.path(), nom_de(e.path()) + "/");
        r.insert(r.end(), dedans.begin(), dedans.end());
    }
    return r;
}

// The records of the copies moved join those of the folder they went to,
// in the order of their stamps: the thinning and the test restore there
// know them as written.
void fusionner_registre(const fs::path& source, const fs::path& cible) {
    const registre_copies::Registre venu = registre_copies::lire(source);
    registre_copies::Registre r = registre_copies::lire(cible);
    bool change = false;
    for (const registre_copies::Copie& c : venu.copies) {
        if (!registre_copies::intacte(cible, c)) continue;
        std::erase_if(r.copies, [&](const registre_copies::Copie& k) { return k.nom == c.nom; });
        r.copies.push_back(c);
        change = true;
    }
    if (!change) return;
    std::sort(r.copies.begin(), r.copies.end(),
              [](const registre_copies::Copie& a, const registre_copies::Copie& b) { return a.nom < b.nom; });
    registre_copies::ecrire(cible, r);
}

}  // namespace

std::vector<Trouve> _fichiers_a_nous(const fs::path& dossier) { return par_entreprise(dossier, _scan); }

std::vector<Trouve> _compagnons(const fs::path& dossier) { return par_entreprise(dossier, compagnons_a_nous); }

std::int64_t compter_notres(const fs::path& dossier) { return static_cast<std::int64_t>(_fichiers_a_nous(dossier).size()); }

ResultatDemenagement demenager_sauvegardes(const fs::path& ancien, const fs::path& nouveau) {
    verifier_dossiers_distincts(ancien, nouveau);
    plateforme::creer_dossier_prive(nouveau / DONNEES);
    plateforme::creer_dossier_prive(nouveau / CONFIGURATION);
    ResultatDemenagement r;
    std::vector<Trouve> a_copier = _fichiers_a_nous(ancien);
    std::vector<Trouve> registres;
    // The vault copies and company marks travel with the backups they open.
    for (Trouve& t : _compagnons(ancien)) {
        (est_registre(nom_de(t.fichier)) ? registres : a_copier).push_back(std::move(t));
    }
    for (const auto& [fichier, relatif] : a_copier) {
        const fs::path cible = nouveau / relatif / fichier.filename();
        plateforme::creer_dossier_prive(cible.parent_path());
        const auto taille = fs::file_size(fichier);
        plateforme::copier_fichier_atomique(fichier, cible);
        std::error_code ec;
        if (!fs::is_regular_file(cible, ec) || fs::file_size(cible, ec) != taille || ec) {
            throw ErreurFichier("Vérification échouée : la copie de « " + nom_de(fichier) + " » est incomplète.", cible,
                                ec ? ec.message() : "taille différente de l'original");
        }
        ++r.fichiers;
        r.octets += taille;
    }
    for (const auto& [registre, relatif] : registres) fusionner_registre(registre.parent_path(), nouveau / relatif);
    ecrire_lisezmoi(nouveau);
    return r;
}

namespace {

bool _vide(const fs::path& dossier) {
    for (const auto& e : fs::directory_iterator(dossier)) {
        if (!est_residu(e.path())) return false;
    }
    return true;
}

void _retirer(const fs::path& dossier) {
    for (const auto& e : entrees(dossier)) {
        std::error_code ec;
        if (est_residu(e.path()) && registre_copies::fichier_simple(e.path())) fs::remove(e.path(), ec);
    }
    // Right after its files are deleted a folder may still be held by an
    // indexer or a synchronisation service: try again a little later.
    for (int essai = 0; essai < 3; ++essai) {
        std::error_code ec;
        if (registre_copies::dossier_simple(dossier) && fs::remove(dossier, ec) && !ec) return;
        if (essai < 2) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}

void _menage(const fs::path& dossier) {
    for (const char* sous : {DONNEES, CONFIGURATION}) {
        const fs::path d = dossier / sous;
        if (registre_copies::dossier_simple(d) && _vide(d)) _retirer(d);
    }
}

// A folder holding nothing but clutter and the given names.
bool vide_sauf(const fs::path& dossier, const std::set<std::string>& permis) {
    for (const auto& e : entrees(dossier)) {
        if (!est_residu(e.path()) && permis.count(nom_de(e.path())) == 0) return false;
    }
    return true;
}

// A vault copy goes once no database copy it may open is left beside it
// (a copy the user renamed included); a company's mark once its folder
// holds nothing else; a record once its folder holds nothing else.
bool compagnon_libre(const fs::path& fichier) {
    const fs::path dossier = fichier.parent_path();
    const std::string nom = nom_de(fichier);
    if (est_identite(nom) || est_registre(nom)) return vide_sauf(dossier, {nom});
    const fs::path donnees = dossier.parent_path() / DONNEES;
    for (const auto& e : entrees(donnees)) {
        if (est_copie_donnees(nom_de(e.path()))) return false;
    }
    return true;
}

// The file stands in the new folder, where the move put it, with its
// content: judged by what both hold, never by the name alone.
bool deja_demenage(const Trouve& t, const fs::path& nouveau) {
    const fs::path copie = nouveau / t.destination / t.fichier.filename();
    if (!registre_copies::fichier_simple(copie)) return false;
    try {
        return registre_copies::empreinte(copie) == registre_copies::empreinte(t.fichier);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::int64_t effacer_notres(const fs::path& ancien, const fs::path& nouveau) {
    verifier_dossiers_distincts(ancien, nouveau);
    std::int64_t n = 0;
    for (const auto& trouve : _fichiers_a_nous(ancien)) {
        if (!deja_demenage(trouve, nouveau)) continue;
        fs::remove(trouve.fichier);
        ++n;
    }
    auto effacer_compagnons = [&] {
        for (const auto& trouve : _compagnons(ancien)) {
            const bool registre = est_registre(nom_de(trouve.fichier));
            if (!compagnon_libre(trouve.fichier) || (!registre && !deja_demenage(trouve, nouveau))) continue;
            fs::remove(trouve.fichier);
            if (!registre) ++n;
        }
    };
    effacer_compagnons();
    _menage(ancien);
    for (const auto& e : entrees(ancien)) {
        if (dossier_d_entreprise(e)) _menage(e.path());
    }
    // The marks of the company folders now empty.
    effacer_compagnons();
    for (const auto& e : entrees(ancien)) {
        if (dossier_d_entreprise(e) && _vide(e.path())) _retirer(e.path());
    }
    const fs::path lisezmoi = ancien / NOM_LISEZMOI;
    if (registre_copies::fichier_simple(lisezmoi) && compter_notres(ancien) == 0) fs::remove(lisezmoi);
    return n;
}

}  // namespace moteur::sauvegarde
