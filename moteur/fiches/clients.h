#pragma once
// A client as its card writes it: the row, its principal e-mail address and
// its tax exemptions, in one savepoint; its delivery address book; and the
// recurring models that bill it. Nothing here commits.

#include "moteur/documents/taxes.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::clients {

inline constexpr char NOM_REQUIS[] = "Le nom (ou la compagnie) est requis.";
inline constexpr char CLIENT_EN_DOUBLE[] =
    "Une autre fiche porte déjà ces renseignements : ce client n'a pas été enregistré.";

// What the card holds, texts as typed: the save trims them and stores an
// empty one as NULL.
struct Fiche {
    std::string type_cli = "particulier";
    std::string prenom;
    std::string nom_famille;
    std::string compagnie;
    std::string adresse;
    std::string telephone;
    std::string cellulaire;
    std::string courriel;
    std::string langue = "fr";
    bool po_obligatoire = false;
    bool exonere = false;
    // The reason printed on the client's invoices; kept on the exemption
    // rows, and on the client row only while the client is exempt.
    std::string motif_exoneration;
    // The permanent internal note (never printed).
    std::string note;
    std::string note_facture;
    // Taxes the client is exempt of, by code; ignored while not exempt.
    std::vector<std::string> taxes_exonerees;
    // Taxes that do not apply to the client (another province's), whether
    // it is exempt or not; never an exemption of it as well.
    std::vector<std::string> taxes_non_applicables;
    // Where the client is (`provinces`, "QC", "ON"…); empty when unknown.
    std::string province;
};

// The display name, the one rule that names a client wherever it is
// written (its card, an import, the documents): the company, else first and
// family name, each trimmed.
std::string nom_affiche(const Fiche& fiche);
std::string nom_affiche(std::string_view prenom, std::string_view nom_famille, std::string_view compagnie);

// Refuses a card with neither family name nor company (NOM_REQUIS), a text
// past its length, and an e-mail address that is none (saisies::courriel).
void valider(const Fiche& fiche);

// Writes the client: its row (only the columns this base has), its
// exemptions replaced all at once, and its principal e-mail when the card
// has one. `id` none or 0 inserts; the client's id is returned. On any
// failure nothing of it stays pending; a UNIQUE violation is refused with
// CLIENT_EN_DOUBLE.
std::int64_t enregistrer(bd::Connexion& conn, const Fiche& fiche, std::optional<std::int64_t> id = std::nullopt);

// How the client stands toward each tax once the card is saved, before it is.
taxes::ExemptionsClient exemptions_prevues(const Fiche& fiche);

// What the card says of the taxes the client will be charged on an invoice
// of today, in the figures issuing one freezes, on 100 $: where the client
// is, then the taxes and the total, or why none. With `a_choisir` (a new
// card whose address names no province) and no province chosen, that it is
// to be chosen.
std::string phrase_taxes(bd::Connexion& conn, const Fiche& fiche, bool a_choisir);

// Why the card is not saved as it stands: it names a province, and its «
// Ne s'applique pas à ce client » boxes would leave the client charged the
// harmonised tax with the TPS or the TVQ, which no supply bears. The words
// name the taxes and the boxes to tick. None otherwise.
std::optional<std::string> refus_fiche(bd::Connexion& conn, const Fiche& fiche);

// Why a new client is not saved without its province.
inline constexpr char PROVINCE_A_CHOISIR[] =
    "Choisissez la province du client (ou « Hors du Canada ») : son adresse n'en nomme aucune, et les taxes de "
    "ses factures en dépendent.";

// The province the address names when it is not the one the card holds
// (a card of Quebec whose address is in Paris, in Boston or has an Ontario
// postal code), or when the card holds none: what the card shows the user,
// never changes by itself. None when they agree or the address names none.
std::optional<std::string> province_contredite(const std::string& adresse, const std::string& province);

// The words the card shows then, `lue` the address's province, `province`
// the card's (empty for none): "L'adresse est hors du Canada, mais la
// fiche met le client au Québec …".
std::string phrase_contradiction(const std::string& lue, const std::string& province);

// What a draft for the client says when its card names no province (an
// import whose file did not say it, an older base): its taxes depend on it.
// The walk-in client sells where the counter is: it is told only where,
// without a province, its sales would bear the harmonised tax with the TPS
// or the TVQ. None for a client whose province is known and for an unknown
// id.
std::optional<std::string> province_a_choisir(bd::Connexion& conn, std::int64_t client_id);

// Makes `courriel` (trimmed) the client's principal address, the one a
// document is e-mailed to: the living principal row is rewritten, else one
// is added. A blank address writes nothing.
void ecrire_courriel_principal(bd::Connexion& conn, std::int64_t client_id, const std::string& courriel);

// ------------------------------------------------------------ the editor's client list

// A client a document can be made out to: its id and its label in every
// list (`vues_listes::affichage_client`). `archive` marks the one offered
// only because the document already names it.
struct ClientOffert {
    std::int64_t id = 0;
    std::string affichage;
    bool archive = false;
    bool operator==(const ClientOffert&) const = default;
};

// The living clients as every filter lists them (`vues_listes::clients_filtre`:
// by family name, else company, else stored name, then first name, in French
// order), the walk-in client left out; then
// `client_du_document` when it is none of them (archived or inactive), so a
// document keeps its client. The walk-in client and an unknown id are never
// added.
std::vector<ClientOffert> pour_editeur(bd::Connexion& conn,
                                       std::optional<std::int64_t> client_du_document = std::nullopt);
// The same for a caller that read the walk-in client already
// (`enregistrement::client_occasionnel`).
std::vector<ClientOffert> pour_editeur(bd::Connexion& conn, std::optional<std::int64_t> client_du_document,
                                       std::optional<std::int64_t> occasionnel);

// ------------------------------------------------------------ delivery address book

struct AdresseLivraison {
    std::int64_t id = 0;
    std::string nom;
    std::string adresse;
    std::string mode;
};

// The client's active addresses, the most recently added first.
std::vector<AdresseLivraison> carnet(bd::Connexion& conn, std::int64_t client_id);
// Adds an address typed in advance (no mode); blanks around each part are
// removed and an empty part is stored as NULL. Returns its id.
std::int64_t ajouter_adresse(bd::Connexion& conn, std::int64_t client_id, const std::string& nom,
                             const std::string& adresse);
// Takes an address out of the book; the row stays for the documents that printed it.
void retirer_adresse(bd::Connexion& conn, std::int64_t adresse_id);
// One line for a list: name, address on one line and mode, the empty parts
// left out, joined by " — ".
std::string ligne_carnet(const AdresseLivraison& a);

// ------------------------------------------------------------ recurring models

struct ModeleRecurrent {
    std::int64_t id = 0;
    std::string frequence;
    std::string prochaine_echeance;  // empty when not set
};

// The client's recurring models (drafts marked recurring), in id order.
std::vector<ModeleRecurrent> modeles_recurrents(bd::Connexion& conn, std::int64_t client_id);

// ------------------------------------------------------------ the client card and the counts

// The whole stored row of a client, archived or not; none when no row has that id.
std::optional<bd::Ligne> lire(bd::Connexion& conn, std::int64_t client_id);
// The active clients, the walk-in client included.
std::int64_t nombre_actifs(bd::Connexion& conn);
// The user's own clients, active or not, the walk-in client left out.
std::int64_t nombre_fiches(bd::Connexion& conn);

}  // namespace moteur::clients
