/*
 * Saves client cards and answers what the rest of the program asks about clients: the taxes a card
 * leads to, its delivery addresses, the list a document editor offers, recurring models and
 * counts. A save validates the card, then writes the row, the exemptions and the principal e-mail
 * inside one savepoint, and for an existing client a closed-year guard is checked before that
 * savepoint is validated. The tax sentences and refusals work from the unsaved card:
 * exemptions_prevues turns it into the exemptions it would have, and the decision module computes
 * from those. Saving and forecasting both take the exempted codes from codes_exoneres, so they
 * agree on which taxes the client is exempt of.
 */
#include "moteur/fiches/clients.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/nombres_qc.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/decision.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/stockage/sqlite.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <set>
#include <utility>

namespace moteur::clients {

namespace {

// A typed text as stored: trimmed, NULL when nothing is left.
bd::Valeur texte_ou_nul(const std::string& texte) {
    std::string propre = texte::rogner(texte);
    return propre.empty() ? bd::Valeur() : bd::Valeur(std::move(propre));
}

using Colonnes = std::vector<std::pair<std::string, bd::Valeur>>;

// The wanted row, in the order its statements list the columns.
Colonnes colonnes_voulues(const Fiche& f) {
    // One typed note fills both a_savoir and note_interne below, so a save always leaves the two
    // columns equal.
    const bd::Valeur note = texte_ou_nul(f.note);
    Colonnes c;
    c.reserve(16);
    c.emplace_back("type_cli", bd::Valeur(f.type_cli));
    // The display name is derived from the three name fields and stored again on each save, so it
    // follows any change to them.
    c.emplace_back("nom", bd::Valeur(nom_affiche(f)));
    c.emplace_back("prenom", texte_ou_nul(f.prenom));
    c.emplace_back("nom_famille", texte_ou_nul(f.nom_famille));
    c.emplace_back("compagnie", texte_ou_nul(f.compagnie));
    c.emplace_back("adresse", texte_ou_nul(f.adresse));
    c.emplace_back("telephone", texte_ou_nul(f.telephone));
    c.emplace_back("cellulaire", texte_ou_nul(f.cellulaire));
    c.emplace_back("courriel_affiche", texte_ou_nul(f.courriel));
    c.emplace_back("langue", bd::Valeur(f.langue));
    c.emplace_back("po_obligatoire", std::int64_t{f.po_obligatoire ? 1 : 0});
    c.emplace_back("exonere", std::int64_t{f.exonere ? 1 : 0});
    // NULL while the client is not exempt, even if a reason is still typed: unticking the box
    // clears the stored reason on the next save.
    c.emplace_back("motif_exoneration", f.exonere ? texte_ou_nul(f.motif_exoneration) : bd::Valeur());
    c.emplace_back("a_savoir", note);
    c.emplace_back("note_interne", note);
    c.emplace_back("note_facture", texte_ou_nul(f.note_facture));
    // A code that provinces does not know is stored as NULL, the same as no province at all.
    c.emplace_back("province", provinces::trouver(f.province) ? bd::Valeur(f.province) : bd::Valeur());
    return c;
}

// An older base lacks some columns: those are left out without a word.
Colonnes colonnes_presentes(bd::Connexion& conn, Colonnes voulues) {
    // Filtering keeps each name paired with its value and leaves the order alone, so the statement
    // and its parameters still match when a column is missing.
    const std::set<std::string> table = bd::colonnes_de(conn, "client");
    Colonnes gardees;
    for (auto& c : voulues) {
        if (table.count(c.first) != 0) gardees.push_back(std::move(c));
    }
    return gardees;
}

// Builds both column lists. For nom and langue, a suffix of "=?" gives "nom=?, langue=?" for the
// UPDATE, and an empty suffix gives "nom, langue" for the INSERT. The names go into the SQL as
// they are, so they must come from colonnes_voulues and never from typed text.
std::string joindre(const Colonnes& colonnes, const std::string& apres, const std::string& separateur) {
    std::string sql;
    for (const auto& c : colonnes) {
        if (!sql.empty()) sql += separateur;
        sql += c.first + apres;
    }
    return sql;
}

// Binds the values in column order, then either updates or inserts. An id of 0 counts as none, as
// it does in enregistrer; the two tests must stay alike, or an existing client could be written
// without its closed-year guard.
std::int64_t ecrire_ligne(bd::Connexion& conn, const Colonnes& colonnes, std::optional<std::int64_t> id) {
    bd::Parametres valeurs;
    // One place more than the columns, for the id that ends the UPDATE.
    valeurs.reserve(colonnes.size() + 1);
    for (const auto& c : colonnes) valeurs.emplace_back(c.second);
    if (id && *id != 0) {
        valeurs.emplace_back(*id);
        conn.executer("UPDATE client SET " + joindre(colonnes, "=?", ", ") + " WHERE id=?", valeurs);
        return *id;
    }
    std::string marques;
    for (std::size_t i = 0; i < colonnes.size(); ++i) marques += i == 0 ? "?" : ",?";
    return conn.executer("INSERT INTO client (" + joindre(colonnes, "", ", ") + ") VALUES (" + marques + ")", valeurs)
        .dernier_id;
}

// The taxes the card exempts the client of: none while it is not exempt,
// never one that does not apply to it.
std::vector<std::string> codes_exoneres(const Fiche& f) {
    // A tax marked as not applicable wins over an exemption of the same tax. With TPS and TVQ
    // ticked as exempt and TVQ also marked not applicable, only TPS is returned.
    std::vector<std::string> codes;
    for (const std::string& code : f.exonere ? f.taxes_exonerees : std::vector<std::string>{}) {
        const auto& hors = f.taxes_non_applicables;
        if (std::find(hors.begin(), hors.end(), code) == hors.end()) codes.push_back(code);
    }
    return codes;
}

// Runs on every save, with empty lists too, since a box that was unticked must also lose its
// stored row. A blank reason is passed as none rather than as an empty text.
void ecrire_exemptions(bd::Connexion& conn, std::int64_t id, const Fiche& f) {
    const std::vector<std::string> codes = codes_exoneres(f);
    const std::string motif = texte::rogner(f.motif_exoneration);
    try {
        // Its own savepoints: each kind is replaced whole or not at all, and
        // the client's with it.
        taxes::poser_exemptions(conn, "client", id, codes,
                                motif.empty() ? std::nullopt : std::optional<std::string>(motif));
        // A tax newly said not to apply: where the client is says why, when
        // it is why.
        taxes::CarteExemptions motifs;
        // Only a tax the province itself rules out is given a reason. A tax the user marked for
        // another cause goes in the list without an entry in motifs.
        for (const std::string& code : f.taxes_non_applicables) {
            if (provinces::s_applique(code, f.province) == false) motifs[code] = provinces::motif(f.province);
        }
        taxes::poser_non_applicables(conn, id, f.taxes_non_applicables, motifs);
    } catch (const ErreurBD&) {
        // An older base without exemption rows: the client row alone tells.
    }
}

// SQLite reports a duplicate under different extended codes for a UNIQUE constraint and for a
// primary key; both mean the row already exists.
bool est_violation_unicite(const ErreurBD& e) {
    return e.code() == SQLITE_CONSTRAINT_UNIQUE || e.code() == SQLITE_CONSTRAINT_PRIMARYKEY;
}

}  // namespace

// A blank address returns before any query, so clearing the field on the card leaves the stored
// principal address as it was. The lookup wants a row both principal and active: an inactive one
// is not revived, a new row is added beside it. The INSERT does not name actif, so the column's
// default sets it.
void ecrire_courriel_principal(bd::Connexion& conn, std::int64_t id, const std::string& courriel) {
    const std::string e = texte::rogner(courriel);
    if (e.empty()) return;
    const auto ligne =
        conn.premiere("SELECT id FROM client_courriel WHERE client_id=? AND principal=1 AND actif=1", {id});
    if (ligne) {
        conn.executer("UPDATE client_courriel SET courriel=? WHERE id=?", {e, (*ligne)["id"].entier()});
    } else {
        conn.executer("INSERT INTO client_courriel (client_id, courriel, principal) VALUES (?,?,1)", {id, e});
    }
}

// Works in memory from the card alone, which lets the tax sentence follow boxes that are not saved
// yet. The reason is dropped when the client is not exempt, and the taxes that do not apply carry
// an empty one.
taxes::ExemptionsClient exemptions_prevues(const Fiche& f) {
    taxes::ExemptionsClient e;
    const std::string motif = f.exonere ? texte::rogner(f.motif_exoneration) : std::string();
    for (const std::string& code : codes_exoneres(f)) e.exonerations[code] = motif;
    for (const std::string& code : f.taxes_non_applicables) e.non_applicables[code] = std::string();
    // Exempt with no code left after codes_exoneres reads as exempt of all taxes, not of none.
    e.de_toutes = f.exonere && e.exonerations.empty();
    e.motif = motif;
    if (provinces::trouver(f.province)) e.province = f.province;
    return e;
}

namespace {

// What the card's boxes and province leave the client charged, read as for
// its documents.
decision::Faits faits_fiche(bd::Connexion& conn, const Fiche& fiche) {
    return decision::lire_fiche(conn, exemptions_prevues(fiche), nom_affiche(fiche));
}

}  // namespace

// The answers are tried in order: province still to choose, refusal, business not registered, no
// tax charged, then the figures. A refusal must come before the tests on registration and taxes,
// since it explains why there is no normal result to show.
std::string phrase_taxes(bd::Connexion& conn, const Fiche& fiche, bool a_choisir) {
    const provinces::Province* p = provinces::trouver(fiche.province);
    // Without a_choisir, a card with no known province goes on and gets its figures under
    // "Province non précisée".
    if (!p && a_choisir) {
        return "Province à choisir : l'adresse n'en nomme aucune, et les taxes du client en dépendent (« Hors du "
               "Canada » pour un client à l'étranger).";
    }
    const std::string qui = p ? "Client " + p->dans : std::string("Province non précisée");
    const decision::Faits faits = faits_fiche(conn, fiche);
    const taxes::TaxesDocument t = decision::decider(faits);
    if (t.refus) return qui + ". " + *t.refus;
    if (!t.inscrit) return qui + " — aucune taxe facturée : l'entreprise n'est pas inscrite aux taxes.";
    if (t.taxes.empty()) return qui + " — aucune taxe facturée.";
    std::vector<std::string> codes;
    std::string detail;
    // The base is summed from the lines the decision was made on, so the sentence adds up: on 100
    // with taxes of 5.00 and 9.98, the total shown is 114.98.
    const Decimal base = taxes::sous_total(faits.lignes);
    for (const taxes::TaxeCalculee& taxe : t.taxes) {
        codes.push_back(taxe.code);
        detail += (detail.empty() ? "" : " + ") + taxe.code + " " + taxe.montant.texte_fixe();
    }
    return qui + (codes.size() == 1 ? " — taxe facturée : " : " — taxes facturées : ") + texte::enumeration(codes) +
           " (sur " + nombres_qc::texte_argent(base) + " : " + detail + " = " + nombres_qc::texte_argent(base + t.total) +
           ").";
}

std::optional<std::string> refus_fiche(bd::Connexion& conn, const Fiche& fiche) {
    // A card without its province is saved as the user leaves it: its
    // documents ask for it (`province_a_choisir`).
    const provinces::Province* p = provinces::trouver(fiche.province);
    if (!p) return std::nullopt;
    // Only a refusal caused by the card itself stops the save. Any other refusal is left to
    // phrase_taxes, because changing this card would not lift it. The words come from refus, which
    // must therefore be set whenever refus_de_la_fiche is.
    const taxes::TaxesDocument t = decision::decider(faits_fiche(conn, fiche));
    if (!t.refus_de_la_fiche) return std::nullopt;
    return "Client " + p->dans + ". " + *t.refus;
}

// Compares codes: an address read as "ON" on a card holding "QC" gives "ON", and so does a card
// with an empty province. An address that names no province contradicts nothing.
std::optional<std::string> province_contredite(const std::string& adresse, const std::string& province) {
    const std::optional<std::string> lue = provinces::de_adresse(adresse);
    if (!lue || *lue == province) return std::nullopt;
    return lue;
}

// An unknown code in lue gives an empty text, so there is nothing to show. A card province that is
// unknown is worded like a missing one.
std::string phrase_contradiction(const std::string& lue, const std::string& province) {
    const provinces::Province* adresse = provinces::trouver(lue);
    if (!adresse) return {};
    const std::string debut = "L'adresse est " + adresse->dans;
    if (const provinces::Province* fiche = provinces::trouver(province)) {
        return debut + ", mais la fiche met le client " + fiche->dans +
               " : les taxes de ses factures suivent la fiche. Si l'adresse est la bonne, corrigez la province.";
    }
    return debut + ", mais la fiche ne dit pas sa province : les taxes de ses factures suivent la fiche. Si "
                   "l'adresse est la bonne, choisissez la province.";
}

std::optional<std::string> province_a_choisir(bd::Connexion& conn, std::int64_t client_id) {
    const std::optional<bd::Ligne> l = conn.premiere("SELECT systeme FROM client WHERE id=?", {client_id});
    // An unknown id and a client whose province is known both end here with nothing to say. Past
    // this line the client exists and has no province.
    if (!l || provinces::du_client(conn, client_id)) return std::nullopt;
    if (!(*l)["systeme"].vrai())
        return std::string("La fiche de ce client ne dit pas sa province : les taxes de ses documents en dépendent. "
                           "Choisissez-la sur sa fiche avant d'émettre.");
    // The walk-in client sells where the counter is: its province matters
    // only where, without it, its sales would bear the harmonised tax with
    // the TPS or the TVQ.
    const decision::Document vente{"facture", std::nullopt, {{"taxable", Decimal(100), std::nullopt}},
                                   horloge::aujourdhui_iso(), client_id};
    // Tries the question on a sample sale dated today, one taxable line of 100 with no province
    // given, and warns only if the decision blames the card.
    if (!decision::decider(conn, vente).refus_de_la_fiche) return std::nullopt;
    return std::string("La fiche du client occasionnel ne dit pas sa province : ses ventes porteraient la taxe "
                       "harmonisée en plus de la TPS ou de la TVQ. Choisissez-la sur sa fiche (onglet Clients, « Client "
                       "occasionnel ») avant d'émettre.");
}

std::string nom_affiche(const Fiche& f) { return nom_affiche(f.prenom, f.nom_famille, f.compagnie); }

// The company wins over the person's name. Without a first name the joined text starts with a
// blank, and without a family name it ends with one; the outer trim removes either, and gives an
// empty text when all three are blank.
std::string nom_affiche(std::string_view prenom, std::string_view nom_famille, std::string_view compagnie) {
    std::string nom = texte::rogner(compagnie);
    if (!nom.empty()) return nom;
    return texte::rogner(texte::rogner(prenom) + " " + texte::rogner(nom_famille));
}

void valider(const Fiche& f) {
    // A first name alone is not enough, though nom_affiche could build a name from it. Once this
    // passes, the stored display name cannot be empty.
    if (texte::rogner(f.nom_famille).empty() && texte::rogner(f.compagnie).empty()) throw ErreurValidation(NOM_REQUIS);
    using saisies::LONGUEUR_LIGNE, saisies::LONGUEUR_NOM, saisies::LONGUEUR_TEXTE;
    saisies::texte(f.prenom, "Le prénom", LONGUEUR_NOM);
    saisies::texte(f.nom_famille, "Le nom", LONGUEUR_NOM);
    saisies::texte(f.compagnie, "La compagnie", LONGUEUR_NOM);
    saisies::texte(f.telephone, "Le téléphone", LONGUEUR_LIGNE);
    saisies::texte(f.cellulaire, "Le cellulaire", LONGUEUR_LIGNE);
    saisies::texte(f.courriel, "Le courriel", LONGUEUR_LIGNE);
    // Every invoice and reminder goes to it: one that reaches no one is said now.
    saisies::courriel(f.courriel, "Le courriel");
    saisies::texte(f.motif_exoneration, "Le motif d'exonération", LONGUEUR_LIGNE);
    saisies::texte(f.adresse, "L'adresse", LONGUEUR_TEXTE);
    saisies::texte(f.note, "La note", LONGUEUR_TEXTE);
    saisies::texte(f.note_facture, "La note de facture", LONGUEUR_TEXTE);
}

// The order matters: validation before anything is written, the row before the exemptions and the
// e-mail because both need the client's id, and the guard after all of them so that it sees the
// finished change. A throw at any step skips sp.valider().
std::int64_t enregistrer(bd::Connexion& conn, const Fiche& fiche, std::optional<std::int64_t> id) {
    valider(fiche);
    // A new client has no document yet: nothing of a closed year reads it.
    std::optional<fermeture::GardeAnneesFermees> garde;
    // Built before the first write, so whatever it reads on creation is the state before the
    // change.
    if (id && *id != 0) garde.emplace(conn, "Ce changement des taxes du client");
    bd::PointSauvegarde sp(conn, "client");
    std::int64_t client_id = 0;
    try {
        client_id = ecrire_ligne(conn, colonnes_presentes(conn, colonnes_voulues(fiche)), id);
    } catch (const ErreurBD& e) {
        // A duplicate is something the user can act on, so it becomes a validation message; any
        // other database error goes up unchanged.
        if (est_violation_unicite(e)) throw ErreurValidation(CLIENT_EN_DOUBLE);
        throw;
    }
    ecrire_exemptions(conn, client_id, fiche);
    ecrire_courriel_principal(conn, client_id, fiche.courriel);
    if (garde) garde->verifier();
    sp.valider();
    return client_id;
}

// ------------------------------------------------------------ delivery address book

std::vector<AdresseLivraison> carnet(bd::Connexion& conn, std::int64_t client_id) {
    std::vector<AdresseLivraison> adresses;
    // actif=1 hides the addresses that retirer_adresse took out. Descending ids put the latest
    // added first.
    conn.pour_chaque("SELECT id, nom, adresse, mode FROM adresse_livraison WHERE client_id=? AND actif=1 ORDER BY id DESC",
                     {client_id}, [&](const bd::Ligne& l) {
                         adresses.push_back({l["id"].entier(), l["nom"].texte(), l["adresse"].texte(), l["mode"].texte()});
                     });
    return adresses;
}

// Both lengths are checked before the insert, on the texts as typed. No mode is written, so
// ligne_carnet normally has only a name and an address to show for such a row.
std::int64_t ajouter_adresse(bd::Connexion& conn, std::int64_t client_id, const std::string& nom,
                             const std::string& adresse) {
    saisies::texte(nom, "Le nom de l'adresse", saisies::LONGUEUR_NOM);
    saisies::texte(adresse, "L'adresse de livraison", saisies::LONGUEUR_TEXTE);
    return conn
        .executer("INSERT INTO adresse_livraison (client_id, nom, adresse, actif) VALUES (?,?,?,1)",
                  {client_id, texte_ou_nul(nom), texte_ou_nul(adresse)})
        .dernier_id;
}

void retirer_adresse(bd::Connexion& conn, std::int64_t adresse_id) {
    conn.executer("UPDATE adresse_livraison SET actif=0 WHERE id=?", {adresse_id});
}

std::string ligne_carnet(const AdresseLivraison& a) {
    // Static, so the pattern is compiled once and not for each line of a list. It matches line
    // breaks as well as blanks: "12 rue A", a line break, then "Québec" becomes "12 rue A Québec".
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    const QString adresse = QString::fromStdString(a.adresse).replace(blancs, QStringLiteral(" ")).trimmed();
    QStringList parties;
    for (const QString& partie :
         {QString::fromStdString(a.nom).trimmed(), adresse, QString::fromStdString(a.mode).trimmed()}) {
        // Empty parts are dropped before joining, so a missing name or mode leaves no stray dash.
        if (!partie.isEmpty()) parties << partie;
    }
    return parties.join(QStringLiteral(" — ")).toStdString();
}

// ------------------------------------------------------------ the editor's client list

std::vector<ClientOffert> pour_editeur(bd::Connexion& conn, std::optional<std::int64_t> client_du_document) {
    return pour_editeur(conn, client_du_document, enregistrement::client_occasionnel(conn));
}

std::vector<ClientOffert> pour_editeur(bd::Connexion& conn, std::optional<std::int64_t> client_du_document,
                                       std::optional<std::int64_t> occasionnel) {
    // The living clients as every filter lists them, less the walk-in client
    // (the editor offers it under its own words).
    std::vector<ClientOffert> clients;
    for (vues_listes::ClientFiltre& c : vues_listes::clients_filtre(conn)) {
        // When there is no walk-in client, occasionnel is empty and equals no id, so every client
        // is kept.
        if (c.id != occasionnel) clients.push_back({c.id, std::move(c.affichage), false});
    }
    // The walk-in client was removed on purpose above; without this test a document made out to it
    // would go on to the lookup for a missing client.
    if (!client_du_document || client_du_document == occasionnel) return clients;
    const bool offert = std::any_of(clients.begin(), clients.end(),
                                    [&](const ClientOffert& c) { return c.id == *client_du_document; });
    if (offert) return clients;
    // Reached only when the document's client is not in the list. The systeme test keeps a system
    // client out even if the caller passed no walk-in id, and COALESCE counts a NULL there as an
    // ordinary client. The flag true marks the entry as offered for this document only.
    if (const std::optional<bd::Ligne> l = conn.premiere(
            "SELECT id, nom, prenom, nom_famille, compagnie FROM client WHERE id=? AND COALESCE(systeme,0)=0",
            {*client_du_document})) {
        clients.push_back({*client_du_document, vues_listes::affichage_client(*l), true});
    }
    return clients;
}

// ------------------------------------------------------------ recurring models

std::vector<ModeleRecurrent> modeles_recurrents(bd::Connexion& conn, std::int64_t client_id) {
    std::vector<ModeleRecurrent> modeles;
    // A model counts only while it is a draft: an invoice marked recurring under any other status
    // is not listed.
    conn.pour_chaque(
        "SELECT id, frequence, prochaine_echeance FROM facture"
        " WHERE client_id=? AND est_recurrente=1 AND statut='brouillon' ORDER BY id",
        {client_id}, [&](const bd::Ligne& l) {
            modeles.push_back({l["id"].entier(), l["frequence"].texte(), l["prochaine_echeance"].texte()});
        });
    return modeles;
}

// ------------------------------------------------------------ the client card and the counts

std::optional<bd::Ligne> lire(bd::Connexion& conn, std::int64_t client_id) {
    return conn.premiere("SELECT * FROM client WHERE id=?", {client_id});
}

std::int64_t nombre_actifs(bd::Connexion& conn) {
    return conn.valeur("SELECT COUNT(*) FROM client WHERE actif=1").entier();
}

std::int64_t nombre_fiches(bd::Connexion& conn) {
    // Unlike nombre_actifs, this ignores actif and leaves out system rows. With 10 ordinary
    // clients, 3 of them inactive, and an active walk-in client, it gives 10 where nombre_actifs
    // gives 8.
    return conn.valeur("SELECT COUNT(*) FROM client WHERE COALESCE(systeme,0)=0").entier();
}

}  // namespace moteur::clients
