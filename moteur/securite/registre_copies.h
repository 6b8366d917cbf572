#pragma once
// What the backup run wrote in one folder of a company's backups (its
// Donnees or its Configuration): each copy by name, size and SHA-256, in the
// order written, and the temporary files of the runs under way. The
// thinning, the clean-up and the test restore act only on what it lists, and
// only on a plain file that is still the one written: a user's file, a
// planted one or a link never is, whatever its name. The record lies on the
// user's disk and may be edited by hand: a name in it is trusted only when
// it is one plain file name of the program's own form, never a path.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace moteur::registre_copies {

inline constexpr char NOM_REGISTRE[] = "registre_des_copies.json";

// A copy's day on the copies' own calendar (chronologie_copies): yyyy-MM-dd,
// empty when not recorded (a copy listed by an older version, or found
// again in its folder); `douteuse` when the clock of the run that wrote it
// disagreed with the copies before.
struct Datation {
    std::string jour;
    bool douteuse = false;
    bool operator==(const Datation&) const = default;
};

struct Copie {
    std::string nom;
    std::uintmax_t octets = 0;
    std::string empreinte;  // see `empreinte`
    Datation datation;
    // Its file's state when recorded (plateforme::etat_du_fichier): while it
    // has not changed, the copy is the one written without reading it.
    // Empty when unknown.
    std::string etat;
    bool operator==(const Copie&) const = default;
};

// A temporary file a run is writing: its name, or the system's model of it
// ending in "XXXXXX" (six characters the system picks), when the run
// recorded it (seconds since 1970, by the system's clock), and the day the
// copy will carry.
struct EnCours {
    std::string nom;
    std::int64_t depuis = 0;
    Datation datation;
};

struct Registre {
    std::vector<Copie> copies;  // oldest first
    std::vector<EnCours> en_cours;
    // The mark of the company whose copies it lists; empty in a record
    // written before records carried it.
    std::string entreprise;
    // As read: entries were left out, their names not of the program's own
    // form (a path, a user's file, a copy named as a file being written).
    bool altere = false;
    // As read: a record stands there but could not be read (cut, emptied,
    // not JSON, not a plain file).
    bool illisible = false;
};

// A copy's name as the backup run gives it: donnees_<stamp>.db or
// configuration_<stamp>.json, with _2, _3… when the name was taken.
bool nom_de_copie(const std::string& nom);
// The names a copy takes, in order, when its own is taken: `nom` itself
// (`essai` 0), then the same run's other ranked names ("_2", "_3"…, its own
// passed over). Nothing for a name that is not a copy's.
std::optional<std::string> nom_de_repli(const std::string& nom, unsigned essai);
// Two names of one run's copy: the same form and stamp, whatever the rank.
bool meme_tirage(const std::string& a, const std::string& b);
// A temporary name of the program's own pattern for such a copy: the
// copy's name followed by .<16 hexadecimal digits>.en_cours, or "." + the
// copy's name + "." + six letters or digits (the model "XXXXXX" included).
bool nom_temporaire(const std::string& nom);
// The record's own temporary file, left by a run stopped while it wrote it.
bool temporaire_du_registre(const std::string& nom);

// The folder's record, only the entries of the program's own form kept:
// empty when there is none, when it cannot be read or when it is not a
// plain file.
Registre lire(const std::filesystem::path& dossier);
// Writes it whole, replacing the former one (never through a link); an
// empty record leaves no file.
void ecrire(const std::filesystem::path& dossier, const Registre& registre);

// True for a plain file: neither a link nor a folder nor a device.
bool fichier_simple(const std::filesystem::path& chemin);
// True for a folder that is not a link.
bool dossier_simple(const std::filesystem::path& chemin);
// True for a plain file `nom` standing in `dossier` itself: not a link, and
// what the system resolves it to lies in that folder.
bool fichier_du_dossier(const std::filesystem::path& dossier, const std::string& nom);

// What a file holds, in a few bytes: the SHA-256 (lower-case hexadecimal) of
// its size, its first and its last mebibyte, so that a copy of a large base is
// told from any other file without reading it whole. A database copy's first
// page alone carries its change counter and page count. Failures raise the
// system's error.
std::string empreinte(const std::filesystem::path& fichier);

// The copy as it was written: a plain file of the recorded size and content.
bool intacte(const std::filesystem::path& dossier, const Copie& copie);
// The same, the size only (cheap): what a listing trusts before the content
// is read.
bool de_la_bonne_taille(const std::filesystem::path& dossier, const Copie& copie);
// The same as `intacte`, the content read only when the file's state is not
// the one recorded: what the thinning counts, at every run, for every copy.
bool inchangee(const std::filesystem::path& dossier, const Copie& copie);
// Nothing stands under the copy's name any more: its record may forget it.
// A file put in its place (even of the same size, even another copy of the
// company's) stays listed, so that no run ever takes it up again as a copy
// to count, move or delete; it is never counted while it is not the copy
// written.
bool disparue(const std::filesystem::path& dossier, const Copie& copie);

// Records `fichier` in its folder's record as the copy written last,
// replacing an entry of the same name.
void noter_copie(const std::filesystem::path& fichier, const Datation& datation = {});

// A copy being written: its temporary file (or the model of its name)
// recorded in the folder's record before anything is written, until the copy
// is recorded in its place (`terminer`) or the run gives up (the object's end).
// The record then names `entreprise` (the company's mark) when given; the
// copy carries `datation`.
class Ecriture {
public:
    explicit Ecriture(const std::filesystem::path& temporaire, const std::string& entreprise = {},
                      const Datation& datation = {});
    // Records `fichier` as the copy written last and forgets the temporary
    // file, in one write of the record; `empreinte_lue` when the caller
    // already read it (from the temporary file, the same bytes).
    void terminer(const std::filesystem::path& fichier, const std::optional<std::string>& empreinte_lue = std::nullopt);
    ~Ecriture();
    Ecriture(const Ecriture&) = delete;
    Ecriture& operator=(const Ecriture&) = delete;

private:
    std::filesystem::path temporaire_;
    Datation datation_;
    bool termine_ = false;
};

// Removes the temporary files that runs recorded more than an hour ago
// (runs that died) and forgets them, and the record's own temporary files;
// only names of the program's own temporary pattern, plain files in the
// folder: links and other files are never touched. The caller holds the
// company's folder.
void retirer_restes(const std::filesystem::path& dossier);

// The plain files of the folder named as copies (`nom_de_copie`) that the
// record does not list and that `est_a_nous` accepts (a base or a snapshot
// of this company), oldest name first: copies written before the record
// existed, or listed in a record since lost.
std::vector<Copie> non_listees(const std::filesystem::path& dossier, const Registre& registre,
                               const std::function<bool(const std::filesystem::path&)>& est_a_nous);

// The run that began writing the copy `nom` (its temporary file recorded)
// and never recorded it, as the record shows it: stopped after putting it
// in place. Nothing when there is none.
const EnCours* ecriture_interrompue(const Registre& registre, const std::string& nom);

// The record as the company `marque` may trust it: read as `lire` reads
// it, nothing kept when it names another company (its folder's mark removed
// or changed by hand, and the folder taken over since; said as altered),
// and, in a record that names no company, only the copies `est_a_nous`
// accepts.
Registre lire_pour(const std::filesystem::path& dossier, const std::string& marque,
                   const std::function<bool(const std::filesystem::path&)>& est_a_nous);

// What `reprendre` found in a folder's record.
struct Reprise {
    bool altere = false;
    bool illisible = false;
    std::size_t retrouvees = 0;  // copies listed again from the folder
};

// At the start of a run of the company `marque`: the record read (entries
// of another form dropped, all of them when it names another company; a
// record that names none keeps only the copies `est_a_nous` accepts), the
// copies it misses listed again (`non_listees`: before those it lists, but
// for a copy whose run stopped before recording it, which comes last with
// the day that run gave it), and written back, naming the company, when
// that changed anything.
Reprise reprendre(const std::filesystem::path& dossier, const std::string& marque,
                  const std::function<bool(const std::filesystem::path&)>& est_a_nous);

}  // namespace moteur::registre_copies
