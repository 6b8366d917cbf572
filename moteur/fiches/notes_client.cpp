/*
 * Keeps a client's permanent note in the client row and the dated journal entries in a table of
 * their own, through the caller's connection. A text to be stored is trimmed first and checked
 * second, so the limit applies to what is really written. Creation and edit stamps both come from
 * the program's clock, and the listing order rests on the creation stamp.
 */
#include "moteur/fiches/notes_client.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"

namespace moteur::notes_client {

namespace {

// A note is held to the rule of every other text of several lines.
void verifier_note(const std::string& propre) { saisies::texte(propre, "La note", saisies::LONGUEUR_TEXTE); }

// Adding and editing both pass here before their SQL runs, so a refused text leaves the table
// untouched.
std::string texte_de_note(const std::string& texte) {
    std::string propre = texte::rogner(texte);
    if (propre.empty()) throw ErreurValidation("Note vide");
    verifier_note(propre);
    return propre;
}

}  // namespace

std::string a_savoir(bd::Connexion& conn, std::int64_t client_id) {
    const auto ligne = conn.premiere("SELECT a_savoir FROM client WHERE id=?", {client_id});
    // The column is null when no note is kept, so its type is tested before it is read as text.
    if (!ligne || !(*ligne)[0].est_texte()) return {};
    return (*ligne)[0].texte();
}

void ecrire_a_savoir(bd::Connexion& conn, std::int64_t client_id, const std::string& texte) {
    const std::string propre = texte::rogner(texte);
    verifier_note(propre);
    conn.executer("UPDATE client SET a_savoir=? WHERE id=?",
                  {propre.empty() ? bd::Valeur() : bd::Valeur(propre), client_id});
}

std::int64_t ajouter(bd::Connexion& conn, std::int64_t client_id, const std::string& texte) {
    const std::string propre = texte_de_note(texte);
    // The stamp comes from the program's clock so that the journal and its
    // edits tell one consistent time.
    return conn.executer("INSERT INTO note_client (client_id, texte, horodatage) VALUES (?,?,?)",
                         {client_id, propre, horloge::horodatage_local()})
        .dernier_id;
}

void modifier(bd::Connexion& conn, std::int64_t note_id, const std::string& texte) {
    const std::string propre = texte_de_note(texte);
    // The creation stamp is left alone, so an edited entry keeps its place in the list. An id that
    // matches no row changes nothing and is not reported.
    conn.executer("UPDATE note_client SET texte=?, modifie_le=? WHERE id=?",
                  {propre, horloge::horodatage_local(), note_id});
}

void supprimer(bd::Connexion& conn, std::int64_t note_id) {
    conn.executer("DELETE FROM note_client WHERE id=?", {note_id});
}

std::vector<bd::Ligne> lister(bd::Connexion& conn, std::int64_t client_id) {
    // Stamps stop at the second, so entries added within the same second need the id to keep a
    // stable order.
    return conn.executer("SELECT * FROM note_client WHERE client_id=? ORDER BY horodatage DESC, id DESC", {client_id})
        .lignes;
}

std::optional<std::string> texte(bd::Connexion& conn, std::int64_t note_id) {
    const std::optional<bd::Ligne> l = conn.premiere("SELECT texte FROM note_client WHERE id=?", {note_id});
    if (!l) return std::nullopt;
    return (*l)[0].texte();
}

}  // namespace moteur::notes_client
