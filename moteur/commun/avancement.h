#pragma once
// Long work tells how far it has gone and may be stopped part way: it calls
// its `Suivi` now and then with what is done out of a total (in its own unit:
// bytes read, rows written); an answer of false stops it with TravailAnnule,
// after it has undone what it had begun.

#include "moteur/commun/erreurs.h"

#include <cstdint>
#include <functional>

namespace moteur {

// `fait` never exceeds `total`; an empty Suivi is never called.
using Suivi = std::function<bool(std::uint64_t fait, std::uint64_t total)>;

// The user stopped the work; nothing of it stays.
class TravailAnnule : public Erreur {
public:
    TravailAnnule() : Erreur("Opération annulée : rien n'a été changé.") {}
};

// Calls `suivi` (when there is one) and stops the work when it answers false.
inline void avancer(const Suivi& suivi, std::uint64_t fait, std::uint64_t total) {
    if (suivi && !suivi(fait < total ? fait : total, total)) throw TravailAnnule();
}

}  // namespace moteur
