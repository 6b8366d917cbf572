#pragma once
// Credit notes raised against an issued invoice: the correction the issue
// confirmation points to, since an issued invoice never changes.

#include "moteur/stockage/bd.h"

#include <cstdint>

namespace moteur::notes_credit {

// A credit-note draft for the invoice's client, with the invoice's lines and
// linked to it, ready to adjust and issue. Only an issued or paid invoice
// takes one; anything else is refused before any write. Leaves the commit to
// the caller.
std::int64_t creer(bd::Connexion& conn, std::int64_t facture_id);

}  // namespace moteur::notes_credit
