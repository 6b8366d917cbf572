#pragma once
// The one owner of the company connection. The main window, its tabs and its
// dialogs keep the owner, not the connection, and ask it for the connection
// in force each time they need it: when the vault or a restore closes the
// database and opens it again, nobody is left on the closed one.

#include "moteur/stockage/bd.h"

#include <cstdint>

namespace moteur::bd {

class ConnexionActive {
public:
    explicit ConnexionActive(Connexion conn);
    ConnexionActive(const ConnexionActive&) = delete;
    ConnexionActive& operator=(const ConnexionActive&) = delete;

    // The connection in force.
    Connexion& courante() { return conn_; }
    // Puts a newly opened connection in place of the current one, which is
    // closed (what it had pending is rolled back, not committed); the new
    // one is a consultation when the current one was.
    void remplacer(Connexion nouvelle);
    // Closes the connection in force (a failure while closing is ignored).
    void fermer() noexcept;
    // The check of the run that holds the company (Connexion::garder), on
    // the connection in force and on every one put in its place.
    void garder(Connexion::Gardien gardien);
    // Counts the replacements: a holder that noted it sees a swap.
    std::uint64_t generation() const { return generation_; }

private:
    Connexion conn_;
    Connexion::Gardien gardien_;
    std::uint64_t generation_ = 0;
};

// Whether the windows may write through the connection: it is open, neither
// read-only nor a consultation, and not set to answer queries only.
bool ecriture_permise(Connexion& conn);

}  // namespace moteur::bd
