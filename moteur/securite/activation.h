#pragma once
// Turning the vault on for an open company, as one operation: create the
// vault, unlock it, encrypt the database, reopen it with the new key. After
// any failure the files are looked at and put back in a state that opens:
// an encrypted database keeps its vault, a plain one loses the half-made
// vault, and a new empty database is never created in place of the company.

#include "moteur/stockage/bd.h"

#include <filesystem>
#include <string>

namespace moteur::activation {

// `conn` is committed and closed, then replaced by the encrypted connection;
// the session key is set. Returns the first recovery key (shown form). The
// password text is wiped once it has served. Refuses a password that breaks
// the rule and an existing vault before anything is written. After a failure
// `conn` is reopened on what the files hold (closed when the database file
// is missing) and the failure goes on to the caller.
std::string activer(bd::Connexion& conn, std::string& mdp, const std::filesystem::path& dossier = {});

}  // namespace moteur::activation
