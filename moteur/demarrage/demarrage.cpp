#include "moteur/demarrage/demarrage.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/ecriture_laissee.h"
#include "moteur/fiches/clients.h"
#include "moteur/plateforme/ouverture.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/chronologie_copies.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/restauration.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"
#include "moteur/stockage/sqlite.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <map>
#include <regex>
#include <set>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace moteur::demarrage {

// ------------------------------------------------------------ analysis

namespace {

Analyse analyse_vide(const char* situation, int schema, int schema_max) {
    Analyse a;
    a.situation = situation;
    a.schema = schema;
    a.schema_max = schema_max;
    return a;
}

// An encrypted file that only the unlocked vault could open.
bool chiffree_sans_cle(const fs::path& chemin_bd) {
    try {
        return bd::est_chiffree(chemin_bd) && !bd::CLE_SESSION.presente() && coffre::actif();
    } catch (...) {
        return false;
    }
}

// Counts documents and customer clients; a count the schema cannot give
// stays at what was reached.
void compter(bd::Connexion& c, Analyse& a) {
    try {
        a.nb_factures = c.valeur("SELECT COUNT(*) FROM facture").entier();
        try {
            a.documents = decompte::decompter_documents(c);
        } catch (const ErreurBD&) {
            // A schema from before the kinds and statuses knew invoices only.
            a.documents.factures = a.nb_factures;
        }
        try {
            a.nb_clients = clients::nombre_fiches(c);
        } catch (const ErreurBD&) {
            // An older schema without the system client.
            a.nb_clients = c.valeur("SELECT COUNT(*) FROM client").entier();
        }
    } catch (const ErreurBD& e) {
        if (bd::est_occupee(e)) throw;
    }
}

// Read before the upgrade: an old base may lack the settings table. A mark
// that does not read is no mark: the base is upgraded and marked again, as
// one that never had it, rather than stop every start.
Json version_enregistree(bd::Connexion& c) {
    try {
        return config::lire(c, CLE_VERSION_APP);
    } catch (const ErreurBD& e) {
        if (bd::est_occupee(e)) throw;
        return nullptr;
    } catch (const Erreur&) {
        return nullptr;
    }
}

// True when the system, not the file, stopped the store: a medium or a file
// that refuses writing (a journal left to play back included), a file it
// may not open, a read or write the disk failed. Never for malformed pages.
bool refus_du_support(const ErreurBD& e) {
    const int code = e.code() & 0xff;
    return code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_IOERR || code == SQLITE_PERM;
}

// The data closed by the system, not by what the file holds: what lies
// beside them, and what the medium refuses.
Analyse inaccessible(const fs::path& chemin_bd, int max, PanneDisque panne) {
    Analyse a = analyse_vide(INACCESSIBLE, 0, max);
    a.journal_anticipe = ecriture_laissee::journal_anticipe(chemin_bd);
    a.ecriture_inachevee = a.journal_anticipe ? ecriture_laissee::ecritures_a_reporter(chemin_bd)
                                              : !ecriture_laissee::journaux(chemin_bd).empty();
    a.panne = panne;
    return a;
}

// The store was stopped by the system.
Analyse inaccessible(const fs::path& chemin_bd, const ErreurBD& e, int max) {
    PanneDisque panne = ecriture_laissee::refus(chemin_bd);
    if (panne == PanneDisque::aucune && (e.code() & 0xff) == SQLITE_IOERR) panne = PanneDisque::defaillant;
    return inaccessible(chemin_bd, max, panne);
}

// A base kept in write-ahead logging is read by this SQLite only where it
// may write beside it, and its log is put back in the file before its
// catalogue can be read: where the medium refuses writing, nothing is opened.
// Only the catalogue of the file itself is read otherwise, which the log's
// writes may have changed: a read there would call a whole file damaged.
std::optional<Analyse> anticipe_sans_ecriture(const fs::path& chemin_bd, int max) {
    if (!ecriture_laissee::journal_anticipe(chemin_bd)) return std::nullopt;
    const PanneDisque refus = ecriture_laissee::refus(chemin_bd);
    if (refus == PanneDisque::aucune) return std::nullopt;
    return inaccessible(chemin_bd, max, refus);
}

// A log that still holds writes once an opening that may write tried to put
// them back: another program reads or writes the base at this moment.
bool log_retenu(const fs::path& chemin_bd) {
    return ecriture_laissee::journal_anticipe(chemin_bd) && ecriture_laissee::ecritures_a_reporter(chemin_bd);
}

// A journal beside a file that bears another name on the disk (a folder
// copied with links in the middle of a write, a file mounted over another)
// may belong to a write finished since through the other name: played back
// here, it would undo what was written there. No opening ever plays it back,
// and a read-only one fails whenever it finds it, so nothing is opened at
// all: the write is completed through the file's own name, once it bears no
// other.
std::optional<Analyse> journal_sous_un_autre_nom(const fs::path& chemin_bd, int max) {
    if (ecriture_laissee::journaux(chemin_bd).empty() || !plateforme::autre_nom_sur_le_disque(chemin_bd)) return std::nullopt;
    Analyse a = analyse_vide(INACCESSIBLE, 0, max);
    a.ecriture_inachevee = true;
    a.autre_nom = true;
    return a;
}

// The integrity probe: nothing when the file reads whole. Malformed pages
// are damage; a refusal of the medium is not, whatever it stopped.
std::optional<Analyse> sonder(bd::Connexion& c, const fs::path& chemin_bd, int max) {
    try {
        if (c.valeur("PRAGMA quick_check").texte() == "ok") return std::nullopt;
    } catch (const ErreurBD& e) {
        if (bd::est_occupee(e)) throw;
        if (refus_du_support(e)) return inaccessible(chemin_bd, e, max);
    }
    return analyse_vide(ABIMEE, 0, max);
}

}  // namespace

decompte::DecompteDocuments decompter_fichier(const fs::path& chemin_bd, const std::optional<std::string>& cle) {
    const std::optional<std::string> a_utiliser =
        !bd::est_chiffree(chemin_bd) ? std::nullopt : cle ? cle : bd::CLE_SESSION.valeur();
    bd::Connexion c = bd::connexion(chemin_bd, true, a_utiliser);
    return decompte::decompter_documents(c);
}

namespace {

Analyse examiner(const fs::path& chemin_bd, const std::string& version_courante, int max,
                 const std::optional<std::string>& cle) {
    const bool avec_cle = cle && !cle->empty();
    if (!avec_cle && !ecriture_laissee::reprendre(chemin_bd)) return analyse_vide(OCCUPEE, 0, max);
    std::optional<bd::Connexion> c;
    try {
        c.emplace(bd::connexion(chemin_bd, !avec_cle, cle));
    } catch (const bd::CatalogueDangereux& e) {
        // Refused before SQLite read its structure: what it holds is said.
        Analyse a = analyse_vide(ETRANGERE, e.lecture().version, max);
        a.ecarts.etrangers = schema::objets(e.lecture().fiches);
        return a;
    } catch (const ErreurBD& e) {
        // The key opened its first page, but the file is cut short or
        // damaged further on; or its catalogue cannot be read yet.
        if (bd::est_abimee(e)) return analyse_vide(log_retenu(chemin_bd) ? OCCUPEE : ABIMEE, 0, max);
        if (bd::est_occupee(e)) throw;
        if (refus_du_support(e)) return inaccessible(chemin_bd, e, max);
        return analyse_vide(EXISTANTE, max, max);
    } catch (...) {
        return analyse_vide(EXISTANTE, max, max);
    }
    // The connection closes when `c` goes out of scope, failures included.
    if (std::optional<Analyse> refus = sonder(*c, chemin_bd, max)) return std::move(*refus);
    Analyse a = analyse_vide(NORMALE, migrations_moteur::version_schema(*c), max);
    // Nothing of a newer schema is read, and nothing of a schema no script
    // of ours made runs: only its catalogue is read.
    if (a.schema > max) {
        a.situation = RETROGRADE;
        return a;
    }
    using Verdict = migrations_moteur::ExamenSchema::Verdict;
    if (const auto examen = migrations_moteur::examiner_schema(*c); examen.verdict != Verdict::conforme) {
        a.situation = examen.verdict == Verdict::plus_recent ? RETROGRADE : ETRANGERE;
        a.ecarts = examen.ecarts;
        return a;
    }
    a.version_avant = version_enregistree(*c);
    compter(*c, a);
    c->fermer();

    const bool meme_version = a.version_avant.is_string() && a.version_avant.get<std::string>() == version_courante;
    if (a.schema < max || !meme_version) a.situation = MISE_A_JOUR;
    return a;
}

}  // namespace

Analyse analyser(const fs::path& chemin_bd, const std::string& version_courante, std::optional<int> schema_max,
                 const std::optional<std::string>& cle) {
    const int max = schema_max ? *schema_max : migrations_moteur::version_max();
    std::error_code ec;
    if (!fs::exists(chemin_bd, ec)) return analyse_vide(NOUVELLE, 0, max);
    if (std::optional<Analyse> refus = journal_sous_un_autre_nom(chemin_bd, max)) return std::move(*refus);
    if (std::optional<Analyse> refus = anticipe_sans_ecriture(chemin_bd, max)) return std::move(*refus);
    if (chiffree_sans_cle(chemin_bd)) {
        Analyse a = analyse_vide(EXISTANTE, max, max);
        a.chiffree = true;
        return a;
    }
    // Wherever a read meets another program's write that lasts: busy, never
    // damaged nor refused by the medium.
    try {
        return examiner(chemin_bd, version_courante, max, cle);
    } catch (const ErreurBD& e) {
        if (bd::est_occupee(e)) return analyse_vide(OCCUPEE, 0, max);
        throw;
    }
}

void marquer_version(bd::Connexion& conn, const std::string& version) {
    const Json enregistree = version_enregistree(conn);
    if (enregistree.is_string() && enregistree.get<std::string>() == version) return;
    config::ecrire(conn, CLE_VERSION_APP, version);
    conn.commit();
}

// ------------------------------------------------------------ backup discovery

namespace {

constexpr char PREFIXE_COPIE[] = "donnees_";

bool nom_de_copie(const fs::path& p) {
    const std::string nom = p.filename().string();
    return nom.size() > 3 && nom.rfind(PREFIXE_COPIE, 0) == 0 && p.extension() == ".db";
}

std::string horodatage_de(const fs::path& fichier) {
    std::string tige = fichier.stem().string();
    const std::string prefixe = PREFIXE_COPIE;
    for (auto i = tige.find(prefixe); i != std::string::npos; i = tige.find(prefixe, i)) tige.erase(i, prefixe.size());
    return tige;
}

// The copies directly in `donnees`, in listing order.
std::vector<fs::path> copies_dans(const fs::path& donnees) {
    std::vector<fs::path> r;
    std::error_code ec;
    for (fs::directory_iterator it(donnees, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_type;
        if (nom_de_copie(it->path()) && it->is_regular_file(ec_type)) r.push_back(it->path());
    }
    return r;
}

// Each copy a folder's record lists, by name: its day on the copies' own
// calendar and its place in the record. The record may be hand-edited or
// damaged: what it cannot tell is left out, and those copies are placed by
// the date of their name.
struct Place {
    QDate jour;
    bool douteuse = false;
    std::size_t rang = 0;
};
std::map<std::string, Place> places_du_registre(const fs::path& donnees) {
    std::map<std::string, Place> places;
    try {
        const registre_copies::Registre registre = registre_copies::lire(donnees);
        const auto points = chronologie_copies::points(registre.copies);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (points[i]) places[registre.copies[i].nom] = {points[i]->jour, points[i]->douteuse, i + 1};
        }
    } catch (const std::exception&) {
        places.clear();
    }
    return places;
}

std::string nom_de_dossier(const fs::path& dossier) {
    fs::path p = dossier.lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    return p.filename().string();
}

}  // namespace

std::vector<Sauvegarde> lister_sauvegardes(const fs::path& dossier) {
    std::vector<Sauvegarde> liste;
    std::set<fs::path> vus;
    auto ajouter_dossier = [&](const fs::path& donnees, const std::string& entreprise) {
        const std::map<std::string, Place> places = places_du_registre(donnees);
        for (const fs::path& fichier : copies_dans(donnees)) {
            if (!vus.insert(fichier).second) continue;
            Sauvegarde s{entreprise, fichier, horodatage_de(fichier), {}, false, 0};
            const auto place = places.find(fichier.filename().string());
            if (place != places.end()) {
                s.jour = place->second.jour.toString(Qt::ISODate).toStdString();
                s.douteuse = place->second.douteuse;
                s.rang = place->second.rang;
            } else if (const auto date = chronologie_copies::date_du_nom(fichier.filename().string())) {
                s.jour = date->toString(Qt::ISODate).toStdString();
            }
            liste.push_back(std::move(s));
        }
    };
    // A folder holding company folders…
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_type;
        if (it->is_directory(ec_type)) ajouter_dossier(it->path() / "Donnees", it->path().filename().string());
    }
    // …or a company folder itself.
    ajouter_dossier(dossier / "Donnees", nom_de_dossier(dossier));
    // Newest first by the copies' own calendar: a wrong clock's name neither
    // puts a copy first nor last. A doubtful copy was written after every
    // copy of the day it carries; the others keep the time of their name.
    // A copy whose name carries no date is placed by its name, as it was.
    const auto moment = [](const Sauvegarde& s) {
        if (s.jour.empty()) return std::make_tuple(s.horodatage, std::string(), s.rang);
        const std::string heure = s.horodatage.size() > 10 ? s.horodatage.substr(10) : std::string();
        return std::make_tuple(s.jour, s.douteuse ? std::string("_999999") : heure, s.rang);
    };
    std::stable_sort(liste.begin(), liste.end(),
                     [&](const Sauvegarde& a, const Sauvegarde& b) { return moment(a) > moment(b); });
    return liste;
}

// ------------------------------------------------------------ restore

namespace {

using coffre::NOM_COFFRE;
using coffre::NOM_JOURNAL;

constexpr char MESSAGE_COFFRE_ETRANGER[] =
    "Cette sauvegarde ne s'ouvre pas avec le coffre qui l'accompagne : elle n'est pas restaurée.";
constexpr char MESSAGE_SANS_COFFRE[] =
    "Cette sauvegarde est chiffrée par un autre coffre que le vôtre, et aucun coffre qui l'ouvre ne "
    "l'accompagne : elle n'est pas restaurée.";
constexpr char MESSAGE_AUCUN_COFFRE_N_OUVRE[] =
    "Ce secret ouvre un coffre rangé avec vos sauvegardes, mais pas celui qui a chiffré cette copie : le fichier "
    "de son coffre n'est plus dans le dossier de sauvegarde. Elle n'est pas restaurée, et rien n'a été touché.";
constexpr char MESSAGE_COFFRE_DE_COPIE_ENDOMMAGE[] =
    "Le fichier du coffre rangé avec cette sauvegarde (coffre.json) est endommagé et ne peut pas être lu : votre "
    "secret n'a pas pu y être essayé. Elle n'est pas restaurée, et rien n'a été touché : prenez une sauvegarde "
    "d'un autre endroit (votre 2e endroit, une clé USB).";
constexpr char MESSAGE_COPIE_ABIMEE[] =
    "Cette sauvegarde est abîmée (fichier coupé ou endommagé) : son contenu ne se lit plus en entier. Elle n'est pas "
    "restaurée, et rien n'a été touché : prenez une sauvegarde plus ancienne.";
// Every page size a base can have is a multiple of this one.
constexpr std::uintmax_t PLUS_PETITE_PAGE = 512;
constexpr char MESSAGE_PAS_UNE_BASE[] =
    "Ce fichier n'est pas une sauvegarde de Zelo : il ne contient aucune base de données, ni en clair ni chiffrée. "
    "Il n'est pas restauré, et rien n'a été touché.";

// A vault file kept with the backups and the journal copy that goes with it.
struct CoffreChoisi {
    fs::path coffre;
    std::optional<fs::path> journal;
    std::optional<std::string> cree;  // the vault's creation stamp, when it says
};

bool nom_de_coffre(const std::string& nom) {
    return nom == NOM_COFFRE || (nom.rfind("coffre_", 0) == 0 && fs::path(nom).extension() == ".json");
}

CoffreChoisi decrire_coffre(const fs::path& coffre) {
    CoffreChoisi c{coffre, std::nullopt, sauvegarde::horodatage_du_coffre(coffre)};
    const fs::path journal = coffre.parent_path() / sauvegarde::nom_journal_du_coffre(coffre.filename().string());
    if (plateforme::existe(journal)) c.journal = journal;
    return c;
}

// The vault files kept with a copy, in the order they are tried: those
// beside it, then those of the company's Configuration folder (the current
// one and the earlier ones the backup run set aside, each with its journal).
std::vector<CoffreChoisi> coffres_ranges(const fs::path& source) {
    std::vector<CoffreChoisi> r;
    const fs::path dossier = source.parent_path();
    for (const fs::path& d : {dossier, dossier.parent_path() / "Configuration"}) {
        std::vector<CoffreChoisi> ici;
        std::error_code ec;
        for (fs::directory_iterator it(d, ec), fin; !ec && it != fin; it.increment(ec)) {
            std::error_code ec_type;
            if (nom_de_coffre(it->path().filename().string()) && it->is_regular_file(ec_type)) {
                ici.push_back(decrire_coffre(it->path()));
            }
        }
        std::sort(ici.begin(), ici.end(), [](const CoffreChoisi& a, const CoffreChoisi& b) { return a.coffre < b.coffre; });
        r.insert(r.end(), ici.begin(), ici.end());
    }
    return r;
}

// The vault files within reach of a copy, in the order they are tried: those
// kept with it, then the data folder's own. Their dates choose nothing: a
// clock set back between two vaults never puts the wrong one in.
std::vector<CoffreChoisi> coffres_a_portee(const fs::path& source) {
    std::vector<CoffreChoisi> r = coffres_ranges(source);
    if (coffre::actif()) r.push_back(decrire_coffre(coffre::chemin_coffre()));
    return r;
}

// Why a copy whose schema is not the program's own for its version does not
// come back, in words, before any of its tables is read.
std::string refus_de_schema(const migrations_moteur::ExamenSchema& e) {
    using Verdict = migrations_moteur::ExamenSchema::Verdict;
    constexpr char RIEN_TOUCHE[] = "Elle n'est pas restaurée, et rien n'a été touché";
    if (e.verdict == Verdict::plus_recent) {
        return "Cette sauvegarde a été faite par une version plus récente de Zelo (données : v" + std::to_string(e.version) +
               " — cette copie du logiciel : v" + std::to_string(e.version_max) + ") : cette version ne sait pas l'ouvrir. " +
               RIEN_TOUCHE + " : installez la version récente de Zelo pour la reprendre, ou prenez une autre sauvegarde.";
    }
    if (e.verdict == Verdict::sans_version) {
        return std::string("Cette sauvegarde ne porte aucun numéro de version de Zelo alors qu'elle contient déjà des "
                           "tables : ce n'est pas Zelo qui l'a écrite ainsi. ") +
               RIEN_TOUCHE + " : prenez une autre sauvegarde.";
    }
    std::string lignes;
    for (const std::string& l : schema::constats(e.ecarts)) lignes += "\n• " + l;
    return "Cette sauvegarde n'a pas la structure que Zelo donne à ses données (v" + std::to_string(e.version) + ") :" +
           lignes + "\n\n" + schema::consequence(e.ecarts) + " " + RIEN_TOUCHE + " : prenez une autre sauvegarde.";
}

// Refuses a copy this version cannot open or did not write.
void exiger_schema_de_zelo(bd::Connexion& copie) {
    const migrations_moteur::ExamenSchema e = migrations_moteur::examiner_schema(copie);
    if (e.verdict != migrations_moteur::ExamenSchema::Verdict::conforme) throw ErreurValidation(refus_de_schema(e));
}

// A verification of the copy, a catalogue that SQLite would run on opening
// it refused in the same words.
template <class Verifier>
std::int64_t verifier_sans_rien_executer(Verifier&& verifier) {
    try {
        return verifier();
    } catch (const bd::CatalogueDangereux& e) {
        migrations_moteur::ExamenSchema examen;
        examen.verdict = migrations_moteur::ExamenSchema::Verdict::etranger;
        examen.version = e.lecture().version;
        examen.version_max = migrations_moteur::version_max();
        examen.ecarts.etrangers = schema::objets(e.lecture().fiches);
        throw ErreurValidation(refus_de_schema(examen));
    }
}

// The copy opened with a key: its documents, or nothing when that key does
// not open it. A copy whose first page the key opens but that does not read
// to its end (cut short, damaged, without its documents) is refused as such:
// its vault is the right one.
std::optional<std::int64_t> ouvre_avec(const fs::path& source, const std::string& cle) {
    try {
        return verifier_sans_rien_executer([&] { return bd::verifier_sauvegarde(source, cle, exiger_schema_de_zelo); });
    } catch (const bd::CleRefusee&) {
        return std::nullopt;
    } catch (const ErreurBD& e) {
        if (bd::est_occupee(e)) throw;
        throw ErreurValidation(MESSAGE_COPIE_ABIMEE);
    }
}

// A plain copy's documents. One that begins as a base but does not read to
// its end is damaged, not foreign.
std::int64_t ouvre_en_clair(const fs::path& source) {
    try {
        return verifier_sans_rien_executer([&] { return bd::verifier_sauvegarde(source, exiger_schema_de_zelo); });
    } catch (const ErreurBD& e) {
        if (bd::est_abimee(e)) throw ErreurValidation(MESSAGE_COPIE_ABIMEE);
        throw;
    }
}

// What goes in with a copy: its document count, and the vault that opens it
// with that vault's key, when it needs one.
struct CopieValidee {
    std::int64_t documents = 0;
    std::optional<CoffreChoisi> coffre;
    std::optional<std::string> maitre;
    std::optional<bool> par_secours;  // when a secret typed for it opened it
    ~CopieValidee() {
        if (maitre) coffre::effacer_texte(*maitre);
    }
};

// What no vault can bring back, said before any secret is asked: neither a
// plain base nor random bytes, as an encrypted one is; or an encrypted one
// cut short within a page, since a base only ever holds whole pages.
void refuser_ce_qui_ne_peut_revenir(const fs::path& source) {
    if (!bd::est_chiffree(source)) return;
    if (!bd::contenu_aleatoire(source)) throw ErreurValidation(MESSAGE_PAS_UNE_BASE);
    std::error_code ec;
    const std::uintmax_t taille = fs::file_size(source, ec);
    if (!ec && taille % PLUS_PETITE_PAGE != 0) throw ErreurValidation(MESSAGE_COPIE_ABIMEE);
}

CopieValidee valider_copie(const fs::path& source, const std::optional<CoffreDeCopie>& donne) {
    CopieValidee v;
    refuser_ce_qui_ne_peut_revenir(source);
    // A plain copy goes in alone: no vault file stays beside a plain base.
    if (!bd::est_chiffree(source)) {
        v.documents = ouvre_en_clair(source);
        return v;
    }
    std::vector<CoffreChoisi> coffres = coffres_a_portee(source);
    if (donne) {
        // Only a vault within reach of the copy, with the key it gave.
        const auto c = std::find_if(coffres.begin(), coffres.end(),
                                    [&](const CoffreChoisi& k) { return k.coffre == donne->coffre; });
        if (c == coffres.end()) throw ErreurValidation(MESSAGE_AUCUN_COFFRE_N_OUVRE);
        const std::optional<std::int64_t> n = ouvre_avec(source, donne->maitre);
        if (!n) throw bd::CleRefusee();
        v.documents = *n;
        v.coffre = *c;
        v.maitre = donne->maitre;
        v.par_secours = donne->par_secours;
        return v;
    }
    const std::optional<std::string> session = bd::CLE_SESSION.valeur();
    if (session) {
        // The session's vault, when its key opens the copy, goes in with it,
        // journal and all.
        if (const auto n = ouvre_avec(source, *session); n && coffre::actif()) {
            v.documents = *n;
            v.coffre = decrire_coffre(coffre::chemin_coffre());
            v.maitre = session;
            return v;
        }
        // Copies of the session's vault do not open it either.
        const bool accompagnee = coffres.size() > (coffre::actif() ? 1U : 0U);
        if (const auto courant = coffre::actif() ? sauvegarde::horodatage_du_coffre(coffre::chemin_coffre()) : std::nullopt) {
            std::erase_if(coffres, [&](const CoffreChoisi& c) { return c.cree == courant; });
        }
        if (coffres.empty()) throw ErreurValidation(accompagnee ? MESSAGE_COFFRE_ETRANGER : MESSAGE_SANS_COFFRE);
    }
    if (coffres.empty()) throw ErreurValidation(MESSAGE_SANS_COFFRE);
    // Only a secret says which vault the copy was made under.
    throw SecretRequis();
}

// The vault file that goes in with an encrypted copy: its record of the
// base's last seal made to agree with the copy, so the restore is never
// taken for a base put back behind the vault's back.
std::string coffre_pour_la_copie(const fs::path& source, const CopieValidee& v) {
    bd::Connexion copie = bd::connexion_chiffree(source, *v.maitre, true);
    return coffre::coffre_accorde(v.coffre->coffre, copie, *v.maitre);
}

// The pieces of a restore, the data file last so it never stands without
// its vault file: exactly the files of the copy's kind. A vault file of the
// replaced company is set aside when the copy brings none but is plain.
std::vector<restauration::Piece> pieces_de(const fs::path& source, const fs::path& destination, const CopieValidee& v) {
    std::vector<restauration::Piece> pieces;
    if (v.coffre) {
        pieces.push_back({v.coffre->coffre, NOM_COFFRE, coffre_pour_la_copie(source, v)});
        if (v.coffre->journal) pieces.push_back({*v.coffre->journal, NOM_JOURNAL, std::nullopt});
    } else if (!bd::est_chiffree(source)) {
        pieces.push_back({{}, NOM_COFFRE, std::nullopt});
    }
    // A journal left by a stopped program belongs to the replaced data:
    // set aside, it is never played into the restored file.
    for (const std::string& compagnon : restauration::compagnons(destination)) {
        pieces.push_back({{}, compagnon, std::nullopt});
    }
    pieces.push_back({source, destination.filename().string(), std::nullopt});
    return pieces;
}

}  // namespace

namespace {

constexpr char GARDEE_EN_COURS[] = ".en_cours";

std::string phrase_marque_ecartee(const std::string& nom) {
    return "Une restauration interrompue a laissé une note de reprise qui ne correspond pas aux fichiers de vos "
           "données : elle n'a pas été écrite par Zelo pour ces fichiers, ou elle a été modifiée. Par prudence, Zelo "
           "n'a rien déplacé ni effacé de ce qu'elle nomme ; la note est gardée de côté sous le nom « " +
           nom + " ». Vos données s'ouvrent telles qu'elles sont dans le dossier.";
}

// The copies of a replaced company that a stopped restore had not finished:
// nothing was replaced yet, and each holds only part of the company.
std::vector<fs::path> gardes_inachevees(const fs::path& chemin_bd) {
    std::vector<fs::path> trouvees;
    std::error_code ec;
    for (fs::directory_iterator it(chemin_bd.parent_path() / chemins::NOM_SAUVEGARDES_INTERNES, ec), fin; !ec && it != fin;
         it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        std::error_code e;
        if (nom.rfind(PREFIXE_REMPLACEE, 0) == 0 && nom.ends_with(GARDEE_EN_COURS) &&
            fs::is_directory(fs::symlink_status(it->path(), e))) {
            trouvees.push_back(it->path());
        }
    }
    return trouvees;
}

void retirer_gardes_inachevees(const fs::path& chemin_bd) {
    std::error_code ec;
    for (const fs::path& garde : gardes_inachevees(chemin_bd)) fs::remove_all(garde, ec);
}

}  // namespace

bool restauration_laissee(const fs::path& chemin_bd) {
    return restauration::laissee(chemin_bd) || !gardes_inachevees(chemin_bd).empty();
}

std::optional<std::string> finir_restauration(const fs::path& chemin_bd) {
    try {
        const std::optional<fs::path> ecartee = restauration::reprendre(chemin_bd);
        retirer_gardes_inachevees(chemin_bd);
        if (ecartee) return phrase_marque_ecartee(ecartee->filename().string());
    } catch (...) {
        // What is left is examined as it stands.
    }
    return std::nullopt;
}

std::optional<CoffreDeCopie> ouvrir_copie(const fs::path& source, std::optional<std::string_view> mdp,
                                          std::optional<std::string_view> secours) {
    refuser_ce_qui_ne_peut_revenir(source);
    bool un_coffre_ouvert = false;
    bool un_coffre_endommage = false;
    for (const CoffreChoisi& c : coffres_a_portee(source)) {
        std::optional<coffre::Ouverture> o = coffre::essayer_coffre(c.coffre, mdp, secours, &un_coffre_endommage);
        if (!o) continue;
        un_coffre_ouvert = true;
        const bool ouvre = ouvre_avec(source, o->maitre).has_value();
        if (ouvre) return CoffreDeCopie{std::move(o->maitre), c.coffre, o->par_secours};
        coffre::effacer_texte(o->maitre);
    }
    if (un_coffre_ouvert) throw ErreurValidation(MESSAGE_AUCUN_COFFRE_N_OUVRE);
    // The secret may be right: a damaged vault file never says it wrong.
    if (un_coffre_endommage) throw ErreurValidation(MESSAGE_COFFRE_DE_COPIE_ENDOMMAGE);
    return std::nullopt;
}

SecretSansCoffre secret_sans_coffre(const fs::path& source) {
    // The copy's own stamp, when its name has the standard form.
    static const std::regex STAMP(R"(donnees_(\d{4}-\d{2}-\d{2}_\d{6}).*\.db)");
    std::smatch m;
    const std::string nom = source.filename().string();
    const std::optional<std::string> faite =
        std::regex_match(nom, m, STAMP) ? std::optional<std::string>(m[1].str()) : std::nullopt;
    const std::vector<CoffreChoisi> coffres = coffres_a_portee(source);
    const bool tous_apres = faite && !coffres.empty() && std::all_of(coffres.begin(), coffres.end(), [&](const CoffreChoisi& c) {
        return c.cree && *c.cree > *faite;
    });
    if (tous_apres) return SecretSansCoffre::coffre_manquant;
    return coffres_ranges(source).empty() ? SecretSansCoffre::seul_ce_poste : SecretSansCoffre::mal_tape;
}

namespace {

// The files of the company at `chemin_bd` that a restore replaces or sets
// aside, as they lie in its folder.
std::vector<std::string> fichiers_de_la_compagnie(const fs::path& chemin_bd) {
    std::vector<std::string> noms{chemin_bd.filename().string()};
    for (std::string& compagnon : restauration::compagnons(chemin_bd)) noms.push_back(std::move(compagnon));
    noms.emplace_back(NOM_COFFRE);
    noms.emplace_back(NOM_JOURNAL);
    return noms;
}

// The company's files copied whole, as they are, into a folder of their own
// among the internal copies: written under a working name, then named, so a
// stop never leaves a partial copy under a name that looks whole.
fs::path garder_de_cote(const fs::path& chemin_bd) {
    const fs::path dossier = chemin_bd.parent_path();
    const fs::path internes = dossier / chemins::NOM_SAUVEGARDES_INTERNES;
    const std::string tige =
        PREFIXE_REMPLACEE + horloge::maintenant().toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
    fs::path gardee = internes / tige;
    for (int n = 2; plateforme::existe(gardee); ++n) gardee = internes / (tige + "_" + std::to_string(n));
    fs::path en_cours = gardee;
    en_cours += GARDEE_EN_COURS;
    std::error_code ec;
    fs::remove_all(en_cours, ec);
    plateforme::creer_dossier_prive(en_cours);
    try {
        for (const std::string& nom : fichiers_de_la_compagnie(chemin_bd)) {
            if (!plateforme::existe(dossier / nom)) continue;
            plateforme::copier_contenu(dossier / nom, en_cours / nom);
            plateforme::synchroniser_fichier(en_cours / nom);
        }
        plateforme::synchroniser(en_cours);
        fs::rename(en_cours, gardee);
        plateforme::synchroniser(internes);
    } catch (...) {
        fs::remove_all(en_cours, ec);
        throw;
    }
    return gardee;
}

// The copy validated, then put in place; with `garder`, the company it
// replaces kept first.
Remplacement poser(const fs::path& source, const fs::path& destination, bool ecraser, bool garder,
                   const std::optional<CoffreDeCopie>& coffre_de_copie) {
    const CopieValidee copie = valider_copie(source, coffre_de_copie);
    const bool remplace = plateforme::existe(destination);
    if (remplace && !ecraser) throw DestinationExistante();

    const fs::path dossier = destination.parent_path();
    if (!dossier.empty()) plateforme::creer_dossier_prive(dossier);
    Remplacement r{copie.documents, std::nullopt};
    if (remplace && garder) r.gardee = garder_de_cote(destination);
    try {
        restauration::mettre_en_place(destination, pieces_de(source, destination, copie));
    } catch (const restauration::AnnulationInachevee& e) {
        // The original may no longer stand whole in place: the copy kept of
        // it stays, and the user learns where.
        if (!r.gardee) throw;
        throw ErreurValidation(std::string(e.what()) + " Une copie complète de vos données d'avant est gardée dans « " +
                               r.gardee->string() + " ».");
    } catch (...) {
        // Nothing was replaced: the copy kept would only stand beside the original.
        std::error_code ec;
        if (r.gardee) fs::remove_all(*r.gardee, ec);
        throw;
    }

    coffre::journal("restauration", source.filename().string(), dossier);
    // The secret typed for the copy was its unlock.
    if (copie.par_secours) coffre::journal("ouverture", *copie.par_secours ? "clé de secours" : "mot de passe", dossier);
    return r;
}

}  // namespace

std::int64_t restaurer(const fs::path& source, const fs::path& destination, bool ecraser,
                       const std::optional<CoffreDeCopie>& coffre_de_copie) {
    return poser(source, destination, ecraser, false, coffre_de_copie).documents;
}

Remplacement remplacer(const fs::path& source, const fs::path& destination,
                       const std::optional<CoffreDeCopie>& coffre_de_copie) {
    return poser(source, destination, true, true, coffre_de_copie);
}

}  // namespace moteur::demarrage
