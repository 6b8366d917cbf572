#pragma once
// What the print system did with a job the program handed it. The toolkit
// gives the job to the print system (CUPS here) and keeps no word of its
// fate: a queue that refuses jobs, or a job aborted at once, passes for a
// success. So the program marks the jobs it owns on the queue before
// sending, then asks what became of the new one. Where no print system
// answers (none installed, a queue it does not know), nothing is claimed.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QPrinter;

namespace moteur::plateforme::impression {

enum class EtatTravail { en_attente, retenu, en_cours, arrete, annule, abandonne, termine };

// One job of this user on a queue, as the print system lists it.
struct Travail {
    int id = 0;
    EtatTravail etat = EtatTravail::en_attente;
    std::string message;  // the system's own words on it; may be empty
};

struct EtatFile {
    bool accepte = true;  // false: the queue refuses new jobs
    std::string message;  // the reason its keeper gave; may be empty
};

// The print system as the program asks it: the real one unless a test
// installed its own.
class SystemeImpression {
public:
    virtual ~SystemeImpression() = default;
    // The queue that `imprimante` hands its job to; nothing when it writes
    // a file of its own (a PDF chosen in the print dialog).
    virtual std::optional<std::string> file_de(const QPrinter& imprimante);
    // This user's jobs on `file`, the finished ones the system still
    // remembers included; nothing when the system does not answer.
    virtual std::optional<std::vector<Travail>> travaux(const std::string& file);
    // Nothing when the system does not answer or knows no such queue.
    virtual std::optional<EtatFile> etat_file(const std::string& file);
    // Lets the system work a moment before it is asked again; the windows
    // keep painting meanwhile.
    virtual void attendre(std::chrono::milliseconds duree);
};

// A new job still queued or printing is asked after again, this often at
// the most: a job the system gives up on at once (a driver that fails, a
// printer that cannot be reached) is then seen, and one that prints is left
// to print after a short while.
inline constexpr int QUESTIONS_SUIVI = 8;
inline constexpr std::chrono::milliseconds PAUSE_SUIVI{200};

SystemeImpression& systeme();
// Tests: puts a fake print system in place (not owned); nullptr restores the real one.
void installer_systeme(SystemeImpression* remplacant);

// What the program can say of the job it just sent.
enum class Issue {
    inconnue,     // no answer, or the job already gone from the list: nothing to claim
    acceptee,     // queued, printing or printed
    file_fermee,  // the queue refused it: it accepts no jobs
    annulee,
    abandonnee,
};

struct Constat {
    Issue issue = Issue::inconnue;
    std::string message;  // the system's own words, when it gave some
};

// Taken just before a job is sent: the highest number among this user's
// jobs on `file`; nothing when the system does not answer.
std::optional<int> marquer(SystemeImpression& systeme, const std::string& file);

// What became of the job sent to `file` after `marque` was taken: the
// newest of this user's jobs numbered above it, followed while it is queued
// or printing (see QUESTIONS_SUIVI); else, when there is none, the queue's
// own refusal if it refuses jobs.
Constat constater(SystemeImpression& systeme, const std::string& file, const std::optional<int>& marque);

// True for the outcomes where the job will not print.
bool refusee(const Constat& constat);

}  // namespace moteur::plateforme::impression
