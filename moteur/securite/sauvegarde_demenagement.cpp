// Moving a company's backups to another folder and erasing them from the
// former one: the backup run's own files of the company's marked folder
// only, found without following a link, and erased only once their copy
// stands in the company's folder of the new place. Several companies may
// share a place: the mark tells their folders apart.

#include "moteur/securite/sauvegarde.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/chronologie_copies.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/sauvegarde_interne.h"

#include <algorithm>
#include <map>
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

bool est_registre(const std::string& nom) { return nom == registre_copies::NOM_REGISTRE; }
bool est_identite(const std::string& nom) { return nom == NOM_IDENTITE; }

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

}  // namespace

std::vector<Trouve> _fichiers_a_nous(const fs::path& dossier) { return par_entreprise(dossier, _scan); }

std::vector<Trouve> _compagnons(const fs::path& dossier) { return par_entreprise(dossier, compagnons_a_nous); }

std::int64_t compter_notres(const fs::path& dossier) { return static_cast<std::int64_t>(_fichiers_a_nous(dossier).size()); }

namespace {

// One of the company's backup files in its folder: a copy or snapshot the
// record lists (still as written) or that is the company's though unlisted,
// or a vault copy beside them.
struct Piece {
    fs::path fichier;
    const char* sous;
    std::optional<registre_copies::Copie> copie;  // none for a vault copy
};

std::vector<Piece> pieces_de(bd::Connexion& conn, const fs::path& entreprise, bool avec_coffre) {
    const auto est_a_nous = copie_de_l_entreprise(conn);
    const std::string marque = marque_connue(conn).value_or(std::string());
    std::vector<Piece> r;
    for (const char* sous : {DONNEES, CONFIGURATION}) {
        const fs::path d = entreprise / sous;
        if (!registre_copies::dossier_simple(d)) continue;
        const registre_copies::Registre registre = registre_copies::lire_pour(d, marque, est_a_nous);
        for (const registre_copies::Copie& c : registre.copies) {
            if (registre_copies::intacte(d, c)) r.push_back({d / c.nom, sous, c});
        }
        for (const registre_copies::Copie& c : registre_copies::non_listees(d, registre, est_a_nous)) {
            r.push_back({d / c.nom, sous, c});
        }
    }
    if (!avec_coffre) return r;
    const fs::path configuration = entreprise / CONFIGURATION;
    if (!registre_copies::dossier_simple(configuration)) return r;
    for (const auto& e : entrees(configuration)) {
        const std::string nom = nom_de(e.path());
        if (est_copie_coffre(nom) && registre_copies::fichier_du_dossier(configuration, nom)) {
            r.push_back({e.path(), CONFIGURATION, std::nullopt});
        }
    }
    return r;
}

// The company's folders in both places, held for the whole move or erase:
// a backup of the company under way in either is refused in words.
struct Dossiers {
    std::optional<fs::path> ancien;
    std::optional<fs::path> nouveau;
    std::optional<plateforme::VerrouDossier> verrou_ancien;
    std::optional<plateforme::VerrouDossier> verrou_nouveau;
};

Dossiers reserver_dossiers(bd::Connexion& conn, const fs::path& ancien, const fs::path& nouveau, bool creer) {
    verifier_dossiers_distincts(ancien, nouveau);
    Dossiers d;
    d.ancien = dossier_marque(conn, ancien);
    if (creer) d.nouveau = dossier_de_l_entreprise(conn, nouveau, true);
    else d.nouveau = dossier_marque(conn, nouveau);
    if (d.ancien) d.verrou_ancien.emplace(reserver(*d.ancien));
    if (d.nouveau) d.verrou_nouveau.emplace(reserver(*d.nouveau));
    return d;
}

// A copy's names that are taken are never written over: another copy of
// the same second, or a user's file, keeps its place.
constexpr unsigned RANGS_MAX = 1000;

bool meme_contenu(const fs::path& f, const std::string& empreinte) {
    try {
        return registre_copies::fichier_simple(f) && registre_copies::empreinte(f) == empreinte;
    } catch (const std::exception&) {
        return false;
    }
}

// Where a piece goes in a folder of the new place: its own name, or, when
// that holds something else, the next of the names a copy takes when its
// own is taken (a vault copy has only its own). `deja_la` when the name
// found already holds its bytes (a move stopped before, repeated).
struct Place {
    fs::path chemin;
    bool deja_la = false;
};

std::optional<Place> place_dans(const Piece& p, const fs::path& dossier) {
    const std::string nom = nom_de(p.fichier);
    const std::string empreinte = p.copie ? p.copie->empreinte : registre_copies::empreinte(p.fichier);
    // Its bytes under any of its names: never a second time.
    for (const auto& e : entrees(dossier)) {
        const std::string la = nom_de(e.path());
        if ((la == nom || (p.copie && registre_copies::meme_tirage(la, nom))) && meme_contenu(e.path(), empreinte)) {
            return Place{e.path(), true};
        }
    }
    // A name a backup run there recorded as the one it writes is taken too:
    // its copy may still land there.
    const registre_copies::Registre registre = registre_copies::lire(dossier);
    for (unsigned essai = 0; essai < RANGS_MAX; ++essai) {
        // A vault copy has only its own name.
        const auto candidat = p.copie ? registre_copies::nom_de_repli(nom, essai) : std::optional(nom);
        if (!candidat || (!p.copie && essai > 0)) return std::nullopt;
        const fs::path c = dossier / *candidat;
        std::error_code ec;
        if (fs::symlink_status(c, ec).type() == fs::file_type::not_found && !registre_copies::ecriture_interrompue(registre, *candidat)) {
            return Place{c, false};
        }
    }
    return std::nullopt;
}

// A copy moved, and whether the move wrote it (else it stood there already).
struct Venue {
    registre_copies::Copie copie;
    bool ecrite = false;
};

// The copies moved join the record of the folder they went to with their
// days on the copies' calendar, those already there keeping theirs, all in
// the order of those days: the thinning and the test restore there know them
// as written. A copy the move wrote replaces what the record said of a file
// of its name, gone before; a file someone put in a listed copy's place
// stays listed as it was, never counted (`registre_copies::disparue`).
void noter_arrivees(bd::Connexion& conn, const fs::path& cible, const std::vector<Venue>& arrivees) {
    std::vector<registre_copies::Copie> venues;
    for (const Venue& v : arrivees) venues.push_back(v.copie);
    if (venues.empty()) return;
    const std::string marque = marque_connue(conn).value_or(std::string());
    registre_copies::Registre r = registre_copies::lire_pour(cible, marque, copie_de_l_entreprise(conn));
    r.entreprise = marque;
    std::vector<registre_copies::Copie> remplacees;
    std::erase_if(r.copies, [&](const registre_copies::Copie& c) {
        const bool ecrite = std::any_of(arrivees.begin(), arrivees.end(), [&](const Venue& v) { return v.ecrite && v.copie.nom == c.nom; });
        if (ecrite || registre_copies::disparue(cible, c)) return true;
        if (registre_copies::inchangee(cible, c)) return false;
        remplacees.push_back(c);
        return true;
    });
    chronologie_copies::dater(r.copies);
    chronologie_copies::dater(venues);
    const auto listee = [&](const std::string& nom) {
        return std::any_of(r.copies.begin(), r.copies.end(), [&](const auto& k) { return k.nom == nom; });
    };
    for (registre_copies::Copie c : venues) {
        if (listee(c.nom) || !registre_copies::intacte(cible, c)) continue;
        // Its file here, not the one it came from.
        c.etat = plateforme::etat_du_fichier(cible / c.nom).value_or(std::string());
        r.copies.push_back(std::move(c));
    }
    // Unless a copy moved there holds its name again, as written.
    for (registre_copies::Copie& c : remplacees) {
        if (!listee(c.nom)) r.copies.push_back(std::move(c));
    }
    std::stable_sort(r.copies.begin(), r.copies.end(), [](const registre_copies::Copie& a, const registre_copies::Copie& b) {
        return a.datation.jour < b.datation.jour;
    });
    registre_copies::ecrire(cible, r);
}

}  // namespace

std::int64_t compter_notres(bd::Connexion& conn, const fs::path& dossier) {
    const auto entreprise = dossier_marque(conn, dossier);
    if (!entreprise) return 0;
    return static_cast<std::int64_t>(pieces_de(conn, *entreprise, false).size());
}

ResultatDemenagement demenager_sauvegardes(bd::Connexion& conn, const fs::path& ancien, const fs::path& nouveau) {
    // Only the run that holds the company moves its copies, before any
    // folder is reserved.
    conn.exiger_ecriture();
    const Dossiers d = reserver_dossiers(conn, ancien, nouveau, true);
    for (const char* sous : {DONNEES, CONFIGURATION}) sous_dossier(*d.nouveau, sous);
    ResultatDemenagement r;
    if (d.ancien) {
        std::map<std::string, std::vector<Venue>> venues;
        for (const Piece& p : pieces_de(conn, *d.ancien, true)) {
            std::optional<Place> place = place_dans(p, *d.nouveau / p.sous);
            // A name that appeared meanwhile is left to whoever wrote it.
            while (place && !place->deja_la && !plateforme::copier_fichier_nouveau(p.fichier, place->chemin)) {
                place = place_dans(p, *d.nouveau / p.sous);
            }
            // A vault copy whose name holds another vault's stays where it is.
            if (!place) continue;
            const fs::path cible = place->chemin;
            const auto taille = fs::file_size(p.fichier);
            std::error_code ec;
            if (!fs::is_regular_file(cible, ec) || fs::file_size(cible, ec) != taille || ec) {
                throw ErreurFichier("Vérification échouée : la copie de « " + nom_de(p.fichier) + " » est incomplète.",
                                    cible, ec ? ec.message() : "taille différente de l'original");
            }
            if (p.copie) {
                registre_copies::Copie venue = *p.copie;
                venue.nom = nom_de(cible);
                venues[p.sous].push_back({std::move(venue), !place->deja_la});
            }
            ++r.fichiers;
            r.octets += taille;
        }
        for (const auto& [sous, copies] : venues) noter_arrivees(conn, *d.nouveau / sous, copies);
    }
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

// The company's Donnees and Configuration once empty, then its folder once
// nothing but its mark is left in it.
void _menage(const fs::path& entreprise) {
    for (const char* sous : {DONNEES, CONFIGURATION}) {
        const fs::path d = entreprise / sous;
        if (registre_copies::dossier_simple(d) && _vide(d)) _retirer(d);
    }
    const fs::path marque = entreprise / NOM_IDENTITE;
    for (const auto& e : entrees(entreprise)) {
        if (!est_residu(e.path()) && e.path() != marque) return;
    }
    std::error_code ec;
    if (registre_copies::fichier_simple(marque)) fs::remove(marque, ec);
    _retirer(entreprise);
}

// The file stands in the new folder, where the move put it, with its
// content: judged by what both hold, never by the name alone.
bool deja_demenage(const Piece& p, const fs::path& nouveau) {
    try {
        const auto place = place_dans(p, nouveau / p.sous);
        return place && place->deja_la;
    } catch (const std::exception&) {
        return false;
    }
}

// A vault copy goes once no database copy it may open is left beside it (a
// copy the user renamed included).
bool coffre_libre(const fs::path& entreprise) {
    for (const auto& e : entrees(entreprise / DONNEES)) {
        if (est_copie_donnees(nom_de(e.path()))) return false;
    }
    return true;
}

bool lisezmoi_du_programme(const fs::path& f) {
    const std::string attendu = std::string(BOM) + LISEZMOI_SAUVEGARDE;
    try {
        return registre_copies::fichier_simple(f) && plateforme::lire_fichier_borne(f, attendu.size()) == attendu;
    } catch (const std::exception&) {
        return false;
    }
}

// The records forget the copies erased; the one that lists nothing goes.
void oublier(const fs::path& entreprise, const std::vector<Piece>& effacees) {
    for (const char* sous : {DONNEES, CONFIGURATION}) {
        const fs::path d = entreprise / sous;
        if (!registre_copies::dossier_simple(d)) continue;
        registre_copies::Registre r = registre_copies::lire(d);
        const std::size_t avant = r.copies.size();
        std::erase_if(r.copies, [&](const registre_copies::Copie& c) {
            return std::any_of(effacees.begin(), effacees.end(),
                               [&](const Piece& p) { return p.fichier == d / c.nom; });
        });
        if (r.copies.size() != avant || r.illisible || r.altere) registre_copies::ecrire(d, r);
    }
}

}  // namespace

std::int64_t effacer_notres(bd::Connexion& conn, const fs::path& ancien, const fs::path& nouveau) {
    conn.exiger_ecriture();
    const Dossiers d = reserver_dossiers(conn, ancien, nouveau, false);
    if (!d.ancien || !d.nouveau) return 0;
    std::int64_t n = 0;
    std::vector<Piece> effacees;
    for (const Piece& p : pieces_de(conn, *d.ancien, true)) {
        if (!p.copie || !deja_demenage(p, *d.nouveau)) continue;
        fs::remove(p.fichier);
        effacees.push_back(p);
        ++n;
    }
    oublier(*d.ancien, effacees);
    if (coffre_libre(*d.ancien)) {
        for (const Piece& p : pieces_de(conn, *d.ancien, true)) {
            if (p.copie || !deja_demenage(p, *d.nouveau)) continue;
            fs::remove(p.fichier);
            ++n;
        }
    }
    _menage(*d.ancien);
    // The read-me goes with the last backup, unless the user changed it:
    // then it is theirs.
    const fs::path lisezmoi = ancien / NOM_LISEZMOI;
    if (lisezmoi_du_programme(lisezmoi) && compter_notres(ancien) == 0) fs::remove(lisezmoi);
    return n;
}

}  // namespace moteur::sauvegarde
