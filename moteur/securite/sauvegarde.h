#pragma once
// Backups: a verified copy of the database and a snapshot of its settings in
// a company folder of each destination, thinned by age; the newest one
// restored as a test; moving the backups to another folder and erasing them
// from the former one.
//
// Layout of a destination D: D/LISEZMOI.txt, then for each company C
// D/C/Donnees/donnees_<stamp>.db and D/C/Configuration/configuration_<stamp>.json
// (plus, while the vault is on, copies of coffre.json and journal_acces.log).
// The stamp is the local time of the run, yyyy-MM-dd_HHmmss. C carries the
// company's mark (entreprise.id); a company of the same name but another
// mark takes "C (2)", "C (3)"…, and so does the company when C is a link, a
// file or a folder of someone else's. Donnees and Configuration each keep
// the record of the copies written there (registre_copies): the thinning,
// its clean-up and the test restore act on nothing else.

#include "moteur/commun/erreurs.h"
#include "moteur/commun/json.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/decompte.h"

#include <QDate>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace moteur::sauvegarde {

inline constexpr char NOM_LISEZMOI[] = "LISEZMOI.txt";
// The mark a company leaves in its backup folder (its identity, kept in its
// base), so that two companies of the same name never share a folder.
inline constexpr char NOM_IDENTITE[] = "entreprise.id";
// The folder of a company's year-end packages, beside its backups.
inline constexpr char NOM_FERMETURES[] = "Fermetures d'année";

// The read-me of a backup destination (written with a byte-order mark).
inline constexpr char LISEZMOI_SAUVEGARDE[] =
    "CE DOSSIER = LES SAUVEGARDES (pas vos donnees actives!)\n"
    "=======================================================\n"
    "Vos donnees actives vivent DANS le logiciel. Ici, ce sont des COPIES\n"
    "de secours, faites automatiquement ou sur demande :\n"
    "  - Donnees\\        : vos factures, clients, depenses (fichiers .db)\n"
    "  - Configuration\\  : vos reglages (fichiers .json)\n"
    "Ne travaillez JAMAIS dans ces fichiers. Ils servent a RESTAURER en cas\n"
    "de pepin. Gardez une copie de ce dossier ailleurs (cle USB) : un\n"
    "ordinateur meurt toujours un jour.\n";

// ---------------------------------------------------------------- backup run

struct ResultatSauvegarde {
    std::filesystem::path donnees;        // the database copy actually written
    std::filesystem::path configuration;  // the settings snapshot
    decompte::DecompteDocuments documents;  // in the verified copy, by kind
    // What the user must hear of the place, in French: a record of the
    // copies found edited by hand or unreadable, and set right; a clock that
    // looks wrong.
    std::vector<std::string> avis;
    // The clock read far from the copies' own history: nothing was thinned,
    // and this sentence, also among `avis`, says why. Empty otherwise.
    std::string horloge;
};

// Another run is backing this company up into the same place right now
// (the program open twice): this one is refused rather than meet it.
class SauvegardeEnCours : public ErreurValidation {
public:
    explicit SauvegardeEnCours(const std::filesystem::path& dossier)
        : ErreurValidation("Une autre sauvegarde de cette entreprise est en cours dans « " + dossier.string() +
                           " » (Zelo est peut-être ouvert dans une autre fenêtre) : celle-ci n'a pas été faite, et "
                           "rien de l'autre n'a été touché. Attendez qu'elle se termine, puis recommencez.") {}
};

struct ResultatDestinations {
    std::optional<ResultatSauvegarde> principale;
    std::optional<ResultatSauvegarde> secondaire;
    // A second place was given and could not be used.
    bool secondaire_absente = false;
    // The second place was there but refused the copy (full, read-only,
    // failing): why, in French. Such a place is not counted absent.
    std::string secondaire_refus;
};

// The notices of both places, the main one's first, each sentence once.
std::vector<std::string> avis(const ResultatDestinations& r);

// One backup into `dossier`: copy, check, thinning, settings snapshot, vault
// copies, the setting derniere_sauvegarde_ok; commits at the end. The caller
// has nothing pending (the copy refuses an open transaction). A run of the
// same company into the same place already under way is SauvegardeEnCours;
// a Donnees or Configuration that is a link or a file is refused in words,
// and so is a run that does not hold the company (Connexion::exiger_ecriture)
// before anything is written.
ResultatSauvegarde sauvegarder_tout(bd::Connexion& conn, const std::filesystem::path& dossier);

// Commits, backs up to the main folder, then to the second place when one
// is given (an empty path: none) and usable, and journals the run. A place
// this computer does not have (`endroit_introuvable`) is never made: the
// main one is refused with a sentence, the second one counts as absent.
ResultatDestinations sauvegarder_destinations(bd::Connexion& conn, const std::filesystem::path& principale,
                                              const std::filesystem::path& secondaire = {});

// The settings snapshot: emetteur, config (stored texts), taxes, taux,
// categories_depense, methodes_paiement, gabarits_courriel.
Json exporter_configuration(bd::Connexion& conn);

// The company's folder in a backup place, as its backups use it, nothing
// made: the one carrying its mark, else the first of its names that
// carries none (nothing there yet, or a folder an earlier version made);
// never another company's folder nor a link.
std::filesystem::path dossier_entreprise(bd::Connexion& conn, const std::filesystem::path& destination);

// The company's folder name: its trade name, else its legal name, cleaned
// for a file name; "Entreprise" when nothing is left.
std::string _nom_dossier_entreprise(bd::Connexion& conn);

// The creation stamp of a vault file, in the backup stamp's form
// (yyyy-MM-dd_HHmmss): the same for every copy of one vault, whatever
// password it was sealed under since. Nothing when the file says none.
std::optional<std::string> horodatage_du_coffre(const std::filesystem::path& coffre);

// The journal copy that goes with a vault copy of a backup folder:
// journal_acces.log with coffre.json, journal_acces_<x>.log with the earlier
// vault coffre_<x>.json.
std::string nom_journal_du_coffre(const std::string& nom_coffre);

// ---------------------------------------------------------------- retention

// Defaults of the thinning rule: every copy of the last `jours_complets`
// days, then the newest of each ISO week for `semaines` weeks, then the
// newest of each month up to 365 days; never fewer than `plancher` copies.
// `mois` is carried but not read.
extern const Json RETENTION;

// The date in a file's name: its leftmost yyyy-mm-dd, when a valid date.
std::optional<QDate> _date_du_nom(const std::filesystem::path& f);

// Thins the copies the backup run wrote in one folder (those its record
// lists, still as written) and returns the files removed, oldest first.
// Ages are read on the copies' own calendar (chronologie_copies): a date
// `aujourd_hui` (by default the clock's) far from it thins nothing.
// `regles` overrides the defaults key by key; a value that is not a number
// fails before anything is removed. Temporary files that a run recorded more
// than an hour ago are removed apart. Other files, links and a folder that
// is itself a link are never touched.
std::vector<std::filesystem::path> appliquer_retention(const std::filesystem::path& dossier,
                                                       const Json& regles = nullptr,
                                                       std::optional<QDate> aujourd_hui = std::nullopt);

// ---------------------------------------------------------------- test restore

// No database backup of this company in the folder.
class AucuneSauvegarde : public ErreurValidation {
public:
    AucuneSauvegarde() : ErreurValidation("Aucune sauvegarde à tester dans ce dossier") {}
};

struct ResultatEssai {
    std::filesystem::path fichier;  // the backup tested
    decompte::DecompteDocuments documents;
    // A record of the copies edited by hand or unreadable, in French.
    std::vector<std::string> avis;
};

// Restores the newest database copy the backup run wrote for the company
// (the last its record lists that is still there, or a later one of the
// company's that the record misses: written before it, or its record lost)
// into a scratch folder, checks that it is still the copy written, checks it
// as a base and counts its documents; the scratch folder is always removed.
// A copy altered or cut since it was written is refused in words, never
// passed over for an older one or for another file. Only plain files of the
// company's folder, named as copies, are ever opened.
ResultatEssai tester_restauration(bd::Connexion& conn, const std::filesystem::path& dossier_sauvegarde);

// ---------------------------------------------------------------- moving and erasing

// Names of system clutter that never keeps a folder from counting as empty.
inline const std::set<std::string> RESIDUS = {"desktop.ini", ".ds_store", "thumbs.db"};

// One of our backup files and the folder, relative to a backup folder and
// joined with "/", where it belongs in the current layout.
struct Trouve {
    std::filesystem::path fichier;
    std::string destination;
    bool operator==(const Trouve&) const = default;
};

// Files named as backup files in a folder, whichever company or layout
// (loose, root Donnees and Configuration, per company), by the exact names
// the backup run gives: plain files only, found without following a link
// below the folder given. What a move takes is narrower (below).
std::vector<Trouve> _fichiers_a_nous(const std::filesystem::path& dossier);
// What travels with them: the vault copies of each Configuration folder,
// the record of the copies of each Donnees and Configuration, and each
// company folder's mark.
std::vector<Trouve> _compagnons(const std::filesystem::path& dossier);
std::int64_t compter_notres(const std::filesystem::path& dossier);

// The company's backups in a place: the copies and snapshots of its own
// folder (the one carrying its mark) that their records list, or that are
// its own though unlisted; the vault copies beside them are not counted.
std::int64_t compter_notres(bd::Connexion& conn, const std::filesystem::path& dossier);

struct ResultatDemenagement {
    std::int64_t fichiers = 0;
    std::uintmax_t octets = 0;
};

// Copies the company's backups (as `compter_notres` finds them), with the
// vault copies beside them, from its folder in `ancien` into its folder in
// `nouveau` (made and marked as a backup makes it), each checked by size,
// and leaves the read-me there; they join the records of the copies there,
// so the copies moved are thinned and tested there. Another company's
// folder, the user's files and the older layouts' loose files are never
// touched. Never changes `ancien`. Refuses two folders that are the same or
// nested, and a backup of the company under way in either.
ResultatDemenagement demenager_sauvegardes(bd::Connexion& conn, const std::filesystem::path& ancien,
                                           const std::filesystem::path& nouveau);

// Deletes from the company's folder in `ancien` the backups moved, then the
// vault copies no copy left there needs, and the company's folder when
// nothing else is left in it; returns how many files were deleted. Only a
// file whose copy stands in the company's folder of `nouveau` with the same
// content is deleted; another company's folder, a user's file and a link
// are never touched. Two folders that are the same or nested are refused,
// so a moved copy is never the one erased.
std::int64_t effacer_notres(bd::Connexion& conn, const std::filesystem::path& ancien,
                            const std::filesystem::path& nouveau);

}  // namespace moteur::sauvegarde
