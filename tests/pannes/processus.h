#pragma once
// A child program for the crash test: started with its standard input and
// output on pipes and its errors appended to a file, told when it is ready,
// and killed without warning.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pannes {

class Processus {
public:
    // Starts `programme` with `arguments`; `entree` is written on its
    // standard input, which is then closed.
    Processus(const std::filesystem::path& programme, const std::vector<std::string>& arguments,
              const std::string& entree, const std::filesystem::path& erreurs);
    Processus(const Processus&) = delete;
    Processus& operator=(const Processus&) = delete;
    // Kills and reaps a child still running.
    ~Processus();

    // Waits until the child writes `ligne` on its output; false when it ends
    // or the time runs out first.
    bool attendre_ligne(const std::string& ligne, std::chrono::milliseconds delai);

    // The exit status when the child has ended by itself, without waiting.
    std::optional<int> termine();

    // SIGKILL, then reaps; true when the kill is what ended it.
    bool tuer();

    // Waits until the child is stopped (by a signal, its own included);
    // false when it ends or the time runs out first.
    bool attendre_arret(std::chrono::milliseconds delai);
    // Wakes a stopped child.
    void continuer();
    // Waits until the child ends by itself; its status, or none when the
    // time runs out first.
    std::optional<int> attendre_fin(std::chrono::milliseconds delai);

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int sortie_ = -1;
    std::string lu_;
    std::optional<int> statut_;
};

// The status of a child that ended by itself, for a message.
std::string decrire_statut(int statut);

}  // namespace pannes
