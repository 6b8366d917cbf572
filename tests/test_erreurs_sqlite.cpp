// The library's refusals, as the engine raises them: every read-only,
// input-output, full, permission and opening code SQLite has (extended ones
// included), given with the library's English words, becomes one sentence
// of its own in French that says what happened, with the kind of failure the
// windows frame it by; and the box the user meets for the company's own
// file says that kind in words, never "read-only" for a file replaced under
// the program.

#include "support/environnement.h"
#include "support/phrases.h"

#include "app/commun/filet.h"

#include "moteur/stockage/bd.h"
#include "moteur/stockage/sqlite.h"

#include <map>
#include <set>

namespace {

using moteur::PanneDisque;

// Drives two tests from one table: each row pairs a result code with the kind of failure and the
// exact French sentence expected for it. The first test turns each code into an ErreurBD and
// compares sentence, code and kind, then checks that the table holds exactly the codes the set
// builder lists. The second turns the same codes into the text of the box and compares it with an
// opening and a piece of advice chosen by kind. A code added to the table must therefore be added
// to the set builder too, and a new kind needs an entry in the second test's map.
struct Cas {
    // The full result code: the family sits in the low byte and the variant above it.
    // SQLITE_IOERR_READ, for example, is 10 | (1 << 8) = 266.
    int code;
    // Serves only the messages of a failing test: it names the row in the trace and the earlier
    // row when two codes share a sentence.
    const char* nom;
    // Does not follow from the family: SQLITE_READONLY_DBMOVED is a read-only code, yet its kind
    // is remplace. The value aucune marks a failure that is not the disk's, here the lack of
    // memory.
    PanneDisque panne;
    std::string phrase;
};

// The three openings end with a colon and a space, so each ending in the table starts in lower
// case and brings its own full stop. This one is for failures that stopped a write.
const std::string ECRITURE = "Écriture impossible dans le fichier de données : ";
// For what failed while reading, the read lock and the memory mapping of the file included.
const std::string LECTURE = "Lecture impossible dans le fichier de données : ";
// For failures that are neither plainly a read nor plainly a write, such as opening, locking or
// examining the file.
const std::string USAGE = "Le fichier de données n'a pas pu être utilisé : ";

// What each code means, written from the library's own description of it.
const std::vector<Cas>& cas() {
    using P = PanneDisque;
    // Built once, at the first call, so both tests walk the same rows. Their order has no bearing
    // on the results.
    static const std::vector<Cas> c{
        {SQLITE_FULL, "FULL", P::plein, ECRITURE + "le disque est plein."},
        {SQLITE_PERM, "PERM", P::acces_refuse, USAGE + "l'accès au fichier est refusé."},
        {SQLITE_CANTOPEN, "CANTOPEN", P::acces_refuse,
         USAGE + "le fichier ou son journal ne peut pas être ouvert (son dossier est introuvable, ou l'accès est refusé)."},
        {SQLITE_CANTOPEN_NOTEMPDIR, "CANTOPEN_NOTEMPDIR", P::acces_refuse, USAGE + "aucun dossier temporaire n'est utilisable."},
        {SQLITE_CANTOPEN_ISDIR, "CANTOPEN_ISDIR", P::acces_refuse, USAGE + "un dossier se trouve à la place du fichier."},
        {SQLITE_CANTOPEN_FULLPATH, "CANTOPEN_FULLPATH", P::introuvable,
         USAGE + "le chemin complet du fichier ne peut pas être établi."},
        {SQLITE_CANTOPEN_CONVPATH, "CANTOPEN_CONVPATH", P::introuvable, USAGE + "le chemin du fichier ne peut pas être converti."},
        {SQLITE_READONLY, "READONLY", P::lecture_seule, ECRITURE + "le fichier ou son disque est en lecture seule."},
        {SQLITE_READONLY_RECOVERY, "READONLY_RECOVERY", P::lecture_seule,
         ECRITURE + "son journal d'écritures (mode WAL) doit être remis en ordre, ce qui est impossible en lecture seule."},
        {SQLITE_READONLY_CANTLOCK, "READONLY_CANTLOCK", P::lecture_seule,
         ECRITURE + "sa mémoire partagée (le fichier qui finit par -shm) ne peut pas être verrouillée en lecture seule."},
        {SQLITE_READONLY_ROLLBACK, "READONLY_ROLLBACK", P::lecture_seule,
         ECRITURE + "une écriture laissée inachevée doit être défaite, ce qui est impossible en lecture seule."},
        {SQLITE_READONLY_DBMOVED, "READONLY_DBMOVED", P::remplace,
         ECRITURE + "le fichier a été remplacé, déplacé ou effacé pendant que Zelo l'avait ouvert."},
        {SQLITE_IOERR, "IOERR", P::defaillant, USAGE + "le disque ne répond pas correctement."},
        {SQLITE_IOERR_READ, "IOERR_READ", P::defaillant, LECTURE + "le disque ne répond pas correctement à la lecture."},
        {SQLITE_IOERR_SHORT_READ, "IOERR_SHORT_READ", P::defaillant,
         LECTURE + "le fichier est plus court que ce qu'il annonce (coupé, ou en train d'être copié)."},
        {SQLITE_IOERR_WRITE, "IOERR_WRITE", P::defaillant, ECRITURE + "le disque ne répond pas correctement à l'écriture."},
        {SQLITE_IOERR_FSYNC, "IOERR_FSYNC", P::defaillant, ECRITURE + "le disque n'a pas confirmé que l'écriture était faite."},
        {SQLITE_IOERR_DIR_FSYNC, "IOERR_DIR_FSYNC", P::defaillant,
         ECRITURE + "le disque n'a pas confirmé que le dossier du fichier était à jour."},
        {SQLITE_IOERR_TRUNCATE, "IOERR_TRUNCATE", P::defaillant, ECRITURE + "le fichier n'a pas pu être raccourci."},
        {SQLITE_IOERR_FSTAT, "IOERR_FSTAT", P::defaillant,
         USAGE + "le fichier n'a pas pu être examiné (son disque a peut-être été débranché)."},
        {SQLITE_IOERR_UNLOCK, "IOERR_UNLOCK", P::verrous, USAGE + "le disque n'a pas voulu lever un verrou du fichier."},
        {SQLITE_IOERR_RDLOCK, "IOERR_RDLOCK", P::verrous, LECTURE + "le disque a refusé de verrouiller le fichier pour le lire."},
        {SQLITE_IOERR_DELETE, "IOERR_DELETE", P::acces_refuse, ECRITURE + "le journal des écritures n'a pas pu être effacé."},
        {SQLITE_IOERR_BLOCKED, "IOERR_BLOCKED", P::verrous, USAGE + "le fichier est retenu par le système."},
        {SQLITE_IOERR_NOMEM, "IOERR_NOMEM", P::aucune, USAGE + "l'ordinateur manque de mémoire."},
        {SQLITE_IOERR_ACCESS, "IOERR_ACCESS", P::acces_refuse,
         USAGE + "Zelo n'a pas pu vérifier si le journal des écritures existe (l'accès est refusé)."},
        {SQLITE_IOERR_CHECKRESERVEDLOCK, "IOERR_CHECKRESERVEDLOCK", P::verrous,
         USAGE + "le disque n'a pas pu dire si un autre programme écrit dans le fichier."},
        {SQLITE_IOERR_LOCK, "IOERR_LOCK", P::verrous, USAGE + "le disque refuse les verrous que Zelo pose sur le fichier."},
        {SQLITE_IOERR_CLOSE, "IOERR_CLOSE", P::defaillant, USAGE + "le fichier n'a pas pu être fermé correctement."},
        {SQLITE_IOERR_DIR_CLOSE, "IOERR_DIR_CLOSE", P::defaillant,
         USAGE + "le dossier du fichier n'a pas pu être fermé correctement."},
        {SQLITE_IOERR_SHMOPEN, "IOERR_SHMOPEN", P::defaillant,
         USAGE + "sa mémoire partagée (le fichier qui finit par -shm) n'a pas pu être ouverte."},
        {SQLITE_IOERR_SHMSIZE, "IOERR_SHMSIZE", P::defaillant,
         USAGE + "sa mémoire partagée (le fichier qui finit par -shm) n'a pas pu être agrandie."},
        {SQLITE_IOERR_SHMLOCK, "IOERR_SHMLOCK", P::verrous,
         USAGE + "sa mémoire partagée (le fichier qui finit par -shm) n'a pas pu être verrouillée."},
        {SQLITE_IOERR_SHMMAP, "IOERR_SHMMAP", P::defaillant,
         USAGE + "sa mémoire partagée (le fichier qui finit par -shm) n'a pas pu être projetée en mémoire."},
        {SQLITE_IOERR_SEEK, "IOERR_SEEK", P::defaillant, USAGE + "le disque n'a pas pu atteindre l'endroit voulu du fichier."},
        {SQLITE_IOERR_DELETE_NOENT, "IOERR_DELETE_NOENT", P::introuvable,
         ECRITURE + "le journal des écritures avait déjà disparu."},
        {SQLITE_IOERR_MMAP, "IOERR_MMAP", P::defaillant, LECTURE + "le fichier n'a pas pu être projeté en mémoire."},
        {SQLITE_IOERR_GETTEMPPATH, "IOERR_GETTEMPPATH", P::acces_refuse, USAGE + "aucun dossier temporaire n'a pu être trouvé."},
        {SQLITE_IOERR_CONVPATH, "IOERR_CONVPATH", P::introuvable, USAGE + "le chemin du journal ne peut pas être converti."},
        {SQLITE_IOERR_VNODE, "IOERR_VNODE", P::remplace,
         USAGE + "le fichier a été changé par un autre programme pendant que Zelo l'avait ouvert."},
        {SQLITE_IOERR_AUTH, "IOERR_AUTH", P::acces_refuse, USAGE + "le système a refusé l'accès au fichier."},
    };
    // The table is static, so the reference, and those the loops take to its rows, stay valid
    // after the return.
    return c;
}

// Every extended code of the families the conversion meets, as the library
// numbers them: the table above leaves none out.
std::set<int> codes_de_la_bibliotheque() {
    // These two are listed alone because the table holds no extended form of them.
    std::set<int> r{SQLITE_FULL, SQLITE_PERM};
    // Variant 0 is the plain code itself, so each loop adds the family as well as its extensions.
    // With i = 2, 14 | (2 << 8) gives 526, which is SQLITE_CANTOPEN_ISDIR. The upper bounds have
    // to move together with the table's rows, since the first test demands equality.
    for (int i = 0; i <= 4; ++i) r.insert(SQLITE_CANTOPEN | (i << 8));
    for (int i = 0; i <= 4; ++i) r.insert(SQLITE_READONLY | (i << 8));
    for (int i = 0; i <= 28; ++i) r.insert(SQLITE_IOERR | (i << 8));
    return r;
}

}  // namespace

TEST(ErreursSqlite, ChaqueCodeASaPhraseVraieEnFrancais) {
    std::set<int> couverts;
    // Keyed by sentence, with the name of the code that first gave it, so that a repeat can say
    // which row it collides with.
    std::map<std::string, const char*> phrases;
    for (const Cas& c : cas()) {
        SCOPED_TRACE(c.nom);
        couverts.insert(c.code);
        // For an extended code the library's text is only that of its family: reading and writing
        // failures both give the same English words. The precise sentence can therefore come only
        // from the number passed beside it.
        const moteur::ErreurBD e = moteur::bd::erreur_sqlite(sqlite3_errstr(c.code), c.code);
        // One side is a std::string, so this compares the characters and not the pointers.
        EXPECT_EQ(e.what(), c.phrase);
        // The extended code has to survive whole; keeping only the low byte would turn 266 into 10
        // and fail here.
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(moteur::bd::panne_disque(e), c.panne);
        EXPECT_TRUE(test::phrase_francaise(QString::fromUtf8(e.what())));
        EXPECT_TRUE(test::sans_mots_du_systeme(QString::fromUtf8(e.what())));
        // Its own sentence: no two codes say the same.
        const auto [deja, nouveau] = phrases.emplace(e.what(), c.nom);
        // When the sentence is already there, emplace inserts nothing and returns the earlier
        // entry, whose value names the other code. A row entered twice is caught here too, which
        // the set of codes would not show.
        EXPECT_TRUE(nouveau) << "la même phrase que " << deja->second;
        // The plain code with the library's words (its copy into an
        // encrypted file reports no other) comes back to its family.
        if ((c.code >> 8) == 0) {
            // SQLITE_ERROR says nothing of the family, so it must be recovered from the words
            // alone. Only plain codes are tried, as the words cannot tell one extension from
            // another.
            EXPECT_EQ(moteur::bd::erreur_sqlite(sqlite3_errstr(c.code), SQLITE_ERROR).code(), c.code);
        }
    }
    // Equality works both ways: it fails for a listed code without a row and for a row whose code
    // is not listed.
    EXPECT_EQ(couverts, codes_de_la_bibliotheque());
    // A newer code of a known family goes by its family's words.
    EXPECT_EQ(std::string(moteur::bd::erreur_sqlite("new", SQLITE_READONLY | (9 << 8)).what()),
              ECRITURE + "le fichier ou son disque est en lecture seule.");
}

// The box of a failed write of the company's own file, for each kind a code
// gives: its first words say what became of the file, never "read-only" for
// a file replaced under the program, and what to do.
TEST(ErreursSqlite, LaBoiteDitCeQuEstDevenuLeFichier) {
    // For each kind, how the box must begin and a piece of advice it must contain. The kind aucune
    // has no entry, because such an error gets no disk framing.
    const std::map<PanneDisque, std::pair<QString, QString>> attendus{
        {PanneDisque::plein, {QStringLiteral("Le disque de vos données est plein"), QStringLiteral("Libérez de l'espace")}},
        {PanneDisque::lecture_seule,
         {QStringLiteral("Le fichier de vos données est en lecture seule"), QStringLiteral("Redonnez-vous le droit")}},
        {PanneDisque::acces_refuse,
         {QStringLiteral("Zelo ne peut pas écrire dans le dossier de vos données"), QStringLiteral("Redonnez-vous le droit")}},
        {PanneDisque::introuvable,
         {QStringLiteral("Le dossier de vos données est introuvable"), QStringLiteral("Vérifiez que le disque est branché")}},
        {PanneDisque::defaillant,
         {QStringLiteral("Le disque de vos données ne répond pas correctement"), QStringLiteral("faites sans tarder")}},
        {PanneDisque::remplace,
         {QStringLiteral("Le fichier de vos données a été remplacé (ou déplacé) pendant que Zelo l'avait ouvert"),
          QStringLiteral("Fermez Zelo, puis rouvrez-le : il ouvrira le fichier qui se trouve maintenant à sa place.")}},
        {PanneDisque::verrous,
         {QStringLiteral("Le disque de vos données refuse les verrous que Zelo pose sur le fichier"),
          QStringLiteral("gardez vos données sur le disque de cet ordinateur")}},
    };
    for (const Cas& c : cas()) {
        SCOPED_TRACE(c.nom);
        const moteur::ErreurBD e = moteur::bd::erreur_sqlite(sqlite3_errstr(c.code), c.code);
        const std::optional<app::EchecDisque> echec = app::echec_disque(e);
        // An error that is not the disk's passes through unframed: the box shows the engine's
        // sentence as it is. The continue is needed, since looking this kind up in the map would
        // throw.
        if (c.panne == PanneDisque::aucune) {
            EXPECT_FALSE(echec);
            EXPECT_EQ(app::texte_echec(e), QString::fromUtf8(e.what()));
            continue;
        }
        // A missing result ends the whole test, not just this row, so the codes after it go
        // unchecked in that run.
        ASSERT_TRUE(echec);
        const QString texte = app::texte_echec(e);
        // Using at makes a kind without an entry throw and fail the test, instead of passing
        // against empty texts, which any box would match.
        const auto& [debut, conseil] = attendus.at(c.panne);
        // The separator is part of the comparison, so the opening has to stand complete before
        // whatever detail follows it.
        EXPECT_TRUE(texte.startsWith(debut + QStringLiteral(" : "))) << texte.toStdString();
        EXPECT_TRUE(texte.contains(conseil)) << texte.toStdString();
        EXPECT_TRUE(test::sans_mots_du_systeme(texte)) << texte.toStdString();
        // Concerns SQLITE_READONLY_DBMOVED and SQLITE_IOERR_VNODE. The first belongs to the
        // read-only family, so wording chosen by family would wrongly tell the user to change the
        // file's permissions.
        if (c.panne == PanneDisque::remplace) {
            EXPECT_FALSE(texte.contains(QStringLiteral("lecture seule")));
        }
    }
}
