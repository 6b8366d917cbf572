#pragma once
// Notes about a client: the permanent note (`client.a_savoir`), read and
// replaced whole, and the journal of dated entries (`note_client`), newest
// first. An edited entry keeps its creation stamp and records its last edit.
// Nothing here commits.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moteur::notes_client {

// The permanent note; the empty text when there is none or no such client.
std::string a_savoir(bd::Connexion& conn, std::int64_t client_id);
// Stores the note trimmed; a blank note is stored as no note (null). Every
// note, here and in the journal, is refused past LONGUEUR_TEXTE characters or
// with an invisible character, as every other text of several lines.
void ecrire_a_savoir(bd::Connexion& conn, std::int64_t client_id, const std::string& texte);

// Adds a journal entry (trimmed) and returns its id; a blank text is refused with "Note vide".
std::int64_t ajouter(bd::Connexion& conn, std::int64_t client_id, const std::string& texte);
// Replaces an entry's text and stamps the edit; a blank text is refused with "Note vide".
void modifier(bd::Connexion& conn, std::int64_t note_id, const std::string& texte);
void supprimer(bd::Connexion& conn, std::int64_t note_id);
// Every entry of the client (all columns), newest stamp first, then higher id first.
std::vector<bd::Ligne> lister(bd::Connexion& conn, std::int64_t client_id);

// The text of a journal entry; none when no entry has that id.
std::optional<std::string> texte(bd::Connexion& conn, std::int64_t note_id);

}  // namespace moteur::notes_client
