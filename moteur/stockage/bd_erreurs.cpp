// The library's refusals as a person reads them: each code a person can act
// on (a full, read-only, refused or failing disk, a file replaced under the
// program, a base another program keeps busy) has its own sentence in
// French, and its kind of failure for the windows that say more.

#include "moteur/stockage/bd.h"

#include "moteur/plateforme/pannes_disque.h"
#include "moteur/stockage/sqlite.h"

#include <map>

namespace moteur::bd {

namespace {

// What a refusal was doing to the file when it met the failure.
enum class Geste { lecture, ecriture, usage };

struct Sens {
    PanneDisque panne;
    Geste geste;
    const char* cause;  // the failure in a few words, to stand inside a sentence
};

// Every read-only, input-output, full, permission and opening code of the
// library, extended ones included, by what it means. A code the library
// leaves to other systems' file layers (Windows, Apple, Cygwin, out-of-tree
// layers) is here all the same: its words stay true if one ever comes.
const std::map<int, Sens>& sens_des_codes() {
    using P = PanneDisque;
    using G = Geste;
    static const std::map<int, Sens> sens{
        {SQLITE_FULL, {P::plein, G::ecriture, "le disque est plein"}},
        {SQLITE_PERM, {P::acces_refuse, G::usage, "l'accès au fichier est refusé"}},
        {SQLITE_CANTOPEN,
         {P::acces_refuse, G::usage,
          "le fichier ou son journal ne peut pas être ouvert (son dossier est introuvable, ou l'accès est refusé)"}},
        {SQLITE_CANTOPEN_NOTEMPDIR, {P::acces_refuse, G::usage, "aucun dossier temporaire n'est utilisable"}},
        {SQLITE_CANTOPEN_ISDIR, {P::acces_refuse, G::usage, "un dossier se trouve à la place du fichier"}},
        {SQLITE_CANTOPEN_FULLPATH, {P::introuvable, G::usage, "le chemin complet du fichier ne peut pas être établi"}},
        {SQLITE_CANTOPEN_CONVPATH, {P::introuvable, G::usage, "le chemin du fichier ne peut pas être converti"}},
        {SQLITE_READONLY, {P::lecture_seule, G::ecriture, "le fichier ou son disque est en lecture seule"}},
        {SQLITE_READONLY_RECOVERY,
         {P::lecture_seule, G::ecriture,
          "son journal d'écritures (mode WAL) doit être remis en ordre, ce qui est impossible en lecture seule"}},
        {SQLITE_READONLY_CANTLOCK,
         {P::lecture_seule, G::ecriture,
          "sa mémoire partagée (le fichier qui finit par -shm) ne peut pas être verrouillée en lecture seule"}},
        {SQLITE_READONLY_ROLLBACK,
         {P::lecture_seule, G::ecriture,
          "une écriture laissée inachevée doit être défaite, ce qui est impossible en lecture seule"}},
        {SQLITE_READONLY_DBMOVED,
         {P::remplace, G::ecriture, "le fichier a été remplacé, déplacé ou effacé pendant que Zelo l'avait ouvert"}},
        {SQLITE_IOERR, {P::defaillant, G::usage, "le disque ne répond pas correctement"}},
        {SQLITE_IOERR_READ, {P::defaillant, G::lecture, "le disque ne répond pas correctement à la lecture"}},
        {SQLITE_IOERR_SHORT_READ,
         {P::defaillant, G::lecture, "le fichier est plus court que ce qu'il annonce (coupé, ou en train d'être copié)"}},
        {SQLITE_IOERR_WRITE, {P::defaillant, G::ecriture, "le disque ne répond pas correctement à l'écriture"}},
        {SQLITE_IOERR_FSYNC, {P::defaillant, G::ecriture, "le disque n'a pas confirmé que l'écriture était faite"}},
        {SQLITE_IOERR_DIR_FSYNC,
         {P::defaillant, G::ecriture, "le disque n'a pas confirmé que le dossier du fichier était à jour"}},
        {SQLITE_IOERR_TRUNCATE, {P::defaillant, G::ecriture, "le fichier n'a pas pu être raccourci"}},
        {SQLITE_IOERR_FSTAT,
         {P::defaillant, G::usage, "le fichier n'a pas pu être examiné (son disque a peut-être été débranché)"}},
        {SQLITE_IOERR_UNLOCK, {P::verrous, G::usage, "le disque n'a pas voulu lever un verrou du fichier"}},
        {SQLITE_IOERR_RDLOCK, {P::verrous, G::lecture, "le disque a refusé de verrouiller le fichier pour le lire"}},
        {SQLITE_IOERR_DELETE, {P::acces_refuse, G::ecriture, "le journal des écritures n'a pas pu être effacé"}},
        {SQLITE_IOERR_BLOCKED, {P::verrous, G::usage, "le fichier est retenu par le système"}},
        {SQLITE_IOERR_NOMEM, {P::aucune, G::usage, "l'ordinateur manque de mémoire"}},
        {SQLITE_IOERR_ACCESS,
         {P::acces_refuse, G::usage, "Zelo n'a pas pu vérifier si le journal des écritures existe (l'accès est refusé)"}},
        {SQLITE_IOERR_CHECKRESERVEDLOCK,
         {P::verrous, G::usage, "le disque n'a pas pu dire si un autre programme écrit dans le fichier"}},
        {SQLITE_IOERR_LOCK, {P::verrous, G::usage, "le disque refuse les verrous que Zelo pose sur le fichier"}},
        {SQLITE_IOERR_CLOSE, {P::defaillant, G::usage, "le fichier n'a pas pu être fermé correctement"}},
        {SQLITE_IOERR_DIR_CLOSE, {P::defaillant, G::usage, "le dossier du fichier n'a pas pu être fermé correctement"}},
        {SQLITE_IOERR_SHMOPEN,
         {P::defaillant, G::usage, "sa mémoire partagée (le fichier qui finit par -shm) n'a pas pu être ouverte"}},
        {SQLITE_IOERR_SHMSIZE,
         {P::defaillant, G::usage, "sa mémoire partagée (le fichier qui finit par -shm) n'a pas pu être agrandie"}},
        {SQLITE_IOERR_SHMLOCK, {P::verrous, G::usage, "sa mémoire partagée (le fichier qui finit par -shm) n'a pas pu être verrouillée"}},
        {SQLITE_IOERR_SHMMAP,
         {P::defaillant, G::usage, "sa mémoire partagée (le fichier qui finit par -shm) n'a pas pu être projetée en mémoire"}},
        {SQLITE_IOERR_SEEK, {P::defaillant, G::usage, "le disque n'a pas pu atteindre l'endroit voulu du fichier"}},
        {SQLITE_IOERR_DELETE_NOENT, {P::introuvable, G::ecriture, "le journal des écritures avait déjà disparu"}},
        {SQLITE_IOERR_MMAP, {P::defaillant, G::lecture, "le fichier n'a pas pu être projeté en mémoire"}},
        {SQLITE_IOERR_GETTEMPPATH, {P::acces_refuse, G::usage, "aucun dossier temporaire n'a pu être trouvé"}},
        {SQLITE_IOERR_CONVPATH, {P::introuvable, G::usage, "le chemin du journal ne peut pas être converti"}},
        {SQLITE_IOERR_VNODE,
         {P::remplace, G::usage, "le fichier a été changé par un autre programme pendant que Zelo l'avait ouvert"}},
        {SQLITE_IOERR_AUTH, {P::acces_refuse, G::usage, "le système a refusé l'accès au fichier"}},
    };
    return sens;
}

// A code the table lacks (a newer library's) goes by its family.
const Sens* sens_de(int code) {
    const auto& sens = sens_des_codes();
    if (const auto it = sens.find(code); it != sens.end()) return &it->second;
    if (const auto it = sens.find(code & 0xff); it != sens.end()) return &it->second;
    return nullptr;
}

// A function of the library that failed on the disk or on another program's
// lock (the copy into an encrypted file) reports the plain error code with
// the failure's words: the words give its code back.
int code_reel(const std::string& message, int code) {
    if ((code & 0xff) != SQLITE_ERROR) return code;
    for (const int vrai : {SQLITE_FULL, SQLITE_IOERR, SQLITE_READONLY, SQLITE_PERM, SQLITE_CANTOPEN, SQLITE_BUSY,
                           SQLITE_LOCKED}) {
        if (message == sqlite3_errstr(vrai)) return vrai;
    }
    return code;
}

std::string en_francais(const std::string& message, int code) {
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) return MESSAGE_OCCUPEE;
    const Sens* s = sens_de(code);
    if (s == nullptr) return message;
    const char* debut = s->geste == Geste::lecture    ? "Lecture impossible dans le fichier de données : "
                        : s->geste == Geste::ecriture ? "Écriture impossible dans le fichier de données : "
                                                      : "Le fichier de données n'a pas pu être utilisé : ";
    return debut + std::string(s->cause) + ".";
}

}  // namespace

// The one place the library's refusals a person can act on become French:
// whatever window or note shows the message of a write on a full, read-only
// or failing disk, or of a base another program keeps busy, it never shows
// the library's English words.
ErreurBD erreur_sqlite(const std::string& message, int code) {
    const int vrai = code_reel(message, code);
    return ErreurBD(en_francais(message, vrai), vrai);
}

PanneDisque panne_disque(const ErreurBD& erreur) {
    const Sens* s = sens_de(erreur.code());
    return s == nullptr ? PanneDisque::aucune : s->panne;
}

bool est_abimee(const ErreurBD& erreur) { return (erreur.code() & 0xff) == SQLITE_CORRUPT; }

bool est_occupee(const ErreurBD& erreur) {
    const int code = erreur.code() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

}  // namespace moteur::bd
