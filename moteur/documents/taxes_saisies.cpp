// The writes of the tax settings: the taxes and their dated rates with their
// journal, the regime journal and the change of regime, and the taxes
// declared not to apply to the clients. Each public write is refused when
// it would move the figures of a closed year.
#include "moteur/documents/taxes.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/provinces.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/config.h"

#include <stdexcept>

namespace moteur::taxes {

namespace {

// Writes the tax settings and their journals so that a change is kept whole or not at all. Public
// writes go through sous_garde, or in changer_regime through a guard of its own, while the unnamed
// namespaces hold the unguarded steps they share, so that one public call checks the closed years
// once. Rates are validated, compared with the periods already entered, then written along with an
// audit row. A change of regime combines these steps: issuer, missing taxes, missing rates, then
// the regime journal.
const std::string SOUS_TOTAL = "sous_total";

bool vide(const std::optional<std::string>& texte) { return !texte || texte->empty(); }

// Runs `ecrire` inside one savepoint, refused when it moved the figures of
// a closed year; `quoi` names the change.
template <typename Ecriture>
auto sous_garde(bd::Connexion& conn, const std::string& quoi, Ecriture&& ecrire) {
    // Built before anything is written, since verifier() has to tell whether the write moved the
    // figures.
    const fermeture::GardeAnneesFermees garde(conn, quoi);
    // Noted before the savepoint, because a savepoint set outside a transaction opens one;
    // afterwards the two cases could not be told apart.
    const bool deja_ouverte = conn.transaction_ouverte();
    try {
        bd::PointSauvegarde sp(conn, "garde_annees_fermees");
        auto resultat = ecrire();
        // Checked after the write but before valider(): a refusal thrown here skips the
        // validation, so the write is not kept.
        garde.verifier();
        sp.valider();
        return resultat;
    } catch (...) {
        // A refusal leaves nothing pending, not even the transaction that
        // the savepoint opened.
        if (!deja_ouverte && conn.transaction_ouverte()) conn.rollback();
        throw;
    }
}

}  // namespace

// Writes one exemption row for each client that clients_assujettis returns for the code, and
// returns how many there were. The reason is trimmed and its length checked before the clients are
// read; a blank one is stored as NULL.
std::int64_t declarer_non_applicable(bd::Connexion& conn, const std::string& code, const std::string& motif) {
    const std::string raison = texte::rogner(motif);
    saisies::texte(raison, "Le motif", saisies::LONGUEUR_LIGNE);
    const std::vector<std::int64_t> clients = clients_assujettis(conn, code);
    std::vector<bd::Parametres> lignes;
    for (const std::int64_t id : clients) {
        lignes.push_back({std::string("client"), id, code, raison.empty() ? bd::Valeur() : bd::Valeur(raison),
                          std::string(GENRE_NON_APPLICABLE)});
    }
    return sous_garde(conn, "La " + code + " déclarée non applicable à vos clients", [&] {
        conn.executer_plusieurs(
            "INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif, genre) VALUES (?,?,?,?,?)", lignes);
        return static_cast<std::int64_t>(clients.size());
    });
}

// ------------------------------------------------------------ administration

namespace {
// One journal row; the operating-system user when `utilisateur` is empty.
void _audit(bd::Connexion& conn, const std::optional<std::string>& utilisateur, const std::string& action,
            const std::string& code, const Json& detail) {
    const std::string qui = vide(utilisateur) ? plateforme::nom_utilisateur() : *utilisateur;
    conn.executer("INSERT INTO audit_taux (utilisateur, action, taxe_code, detail) VALUES (?,?,?,?)",
                  {qui, action, code, json_texte(detail)});
}
}  // namespace

// Both bounds are allowed: 0 and 100 pass, 100.01 and -1 are refused. Shared by the entry of a
// rate and by changer_regime, which calls it before its first write.
void verifier_taux(const std::string& code, const Decimal& taux) {
    saisies::nombre(taux, "Taux de " + code);
    if (taux < Decimal(0) || taux > Decimal(100)) {
        throw ErreurValidation("Taux de " + code + " invalide : « " + taux.texte() +
                               " % » (un taux de taxe va de 0 à 100 %).");
    }
}

namespace {

// The writes of the settings below, each public one guarding the closed
// years once around them.
std::int64_t inserer_taxe(bd::Connexion& conn, const std::string& code, const std::string& nom, std::int64_t ordre,
                          const std::optional<std::string>& utilisateur) {
    saisies::texte(code, "Le code de la taxe", saisies::LONGUEUR_NOM);
    saisies::texte(nom, "Le nom de la taxe", saisies::LONGUEUR_NOM);
    // The tax, its audit row and its provinces stand or fall together: an exception from any of
    // them leaves before valider().
    bd::PointSauvegarde sp(conn, "creation_taxe");
    std::int64_t id = 0;
    try {
        id = conn.executer("INSERT INTO taxe (code, nom, ordre) VALUES (?,?,?)", {code, nom, ordre}).dernier_id;
    } catch (const ErreurBD& e) {
        // Only a duplicate becomes a message for the user; any other database error goes up
        // unchanged.
        if (bd::est_doublon(e)) throw ErreurValidation("Ce code existe déjà.");
        throw;
    }
    _audit(conn, utilisateur, "creation_taxe", code, Json{{"nom", nom}, {"ordre", ordre}});
    // Never charged to a client whose province it does not apply to.
    provinces::poser_pour_nouvelle_taxe(conn, code);
    sp.valider();
    return id;
}

// "de TVH au Nouveau-Brunswick", "de TPS": the rates a new one follows.
std::string taux_de(const std::string& code, const std::string& province) {
    // An empty or unknown province simply leaves the place out of the phrase.
    const provinces::Province* p = province.empty() ? nullptr : provinces::trouver(province);
    return "de " + code + (p ? " " + p->dans : std::string());
}

// A new period must start after every period already entered for the tax
// (in the province of its rate), otherwise two rates would be in force on
// the same days.
void refuser_chevauchement(bd::Connexion& conn, std::int64_t taxe_id, const SaisieTaux& s, bool par_province) {
    // MAX without GROUP BY gives one row even when no rate matches, so bornes can be read at once;
    // its two values are then NULL, which the empty() tests below let through. MAX also ignores
    // the NULL end of an open period.
    const auto bornes =
        par_province ? conn.premiere("SELECT MAX(date_debut), MAX(date_fin) FROM taux_taxe "
                                     "WHERE taxe_id=? AND COALESCE(province, '')=?",
                                     {taxe_id, s.province})
                     : conn.premiere("SELECT MAX(date_debut), MAX(date_fin) FROM taux_taxe WHERE taxe_id=?", {taxe_id});
    const std::string dernier_debut = (*bornes)[0].texte();
    const std::string derniere_fin = (*bornes)[1].texte();
    const std::string de = taux_de(s.code, s.province);
    // ISO dates sort as text, so plain comparison works. An open rate begun on 2020-01-01 refuses
    // a new one starting that day or earlier, but not one from 2023-07-01: the open period is
    // closed later, when the new rate is written.
    if (!dernier_debut.empty() && s.date_debut <= dernier_debut) {
        throw ErreurValidation("Un taux " + de + " commence déjà le " + dernier_debut +
                               " : le nouveau taux doit commencer après cette date.");
    }
    // The end date is still covered by the old rate: after a period ending on 2022-12-31, a start
    // on 2022-12-31 is refused and 2023-01-01 is accepted.
    if (!derniere_fin.empty() && s.date_debut <= derniere_fin) {
        throw ErreurValidation("Un taux " + de + " est déjà en vigueur jusqu'au " + derniere_fin +
                               " : le nouveau taux doit commencer après cette date.");
    }
}

// The harmonised tax's rate belongs to one of its provinces; no other tax's does.
void verifier_province(const SaisieTaux& s) {
    const bool harmonisee = provinces::harmonisee(s.code);
    if (harmonisee && !provinces::province_harmonisee(s.province)) {
        throw ErreurValidation("Un taux de " + s.code +
                               " est celui d'une province (Ontario, Nouveau-Brunswick, Nouvelle-Écosse, "
                               "Île-du-Prince-Édouard ou Terre-Neuve-et-Labrador) : choisissez la sienne.");
    }
    if (!harmonisee && !s.province.empty()) {
        throw ErreurValidation("Un taux de " + s.code + " vaut partout où la taxe s'applique : il n'a pas de province.");
    }
}

// Closes the tax's open rate (of the new rate's province) the day before
// the new one, then enters it.
std::int64_t remplacer_taux(bd::Connexion& conn, const bd::Valeur& taxe_id, const SaisieTaux& s) {
    // A new rate from 2023-07-01 ends the open one on 2023-06-30. The test on date_debut keeps a
    // period from ending before it starts, and COALESCE lets the empty province of the entry match
    // rates stored with NULL.
    conn.executer("UPDATE taux_taxe SET date_fin = date(?, '-1 day') "
                  "WHERE taxe_id=? AND COALESCE(province, '')=? AND date_fin IS NULL AND date_debut < ?",
                  {s.date_debut, taxe_id, s.province, s.date_debut});
    // No province is stored as NULL, not as empty text.
    const bd::Valeur province = s.province.empty() ? bd::Valeur() : bd::Valeur(s.province);
    return conn
        .executer("INSERT INTO taux_taxe (taxe_id, taux, base, date_debut, date_fin, province) VALUES (?,?,?,?,?,?)",
                  {taxe_id, s.taux, s.base, s.date_debut, s.date_fin, province})
        .dernier_id;
}

// The same in a base not yet upgraded, whose rates have no province.
std::int64_t remplacer_taux_ancien(bd::Connexion& conn, const bd::Valeur& taxe_id, const SaisieTaux& s) {
    conn.executer("UPDATE taux_taxe SET date_fin = date(?, '-1 day') "
                  "WHERE taxe_id=? AND date_fin IS NULL AND date_debut < ?",
                  {s.date_debut, taxe_id, s.date_debut});
    return conn
        .executer("INSERT INTO taux_taxe (taxe_id, taux, base, date_debut, date_fin) VALUES (?,?,?,?,?)",
                  {taxe_id, s.taux, s.base, s.date_debut, s.date_fin})
        .dernier_id;
}

// Runs every check before the first write: known tax, dates, rate, province, then overlap. The
// closing of the old rate, the new rate and the audit row then share one savepoint. It does not
// guard the closed years itself, which is left to the public callers.
std::int64_t poser_taux(bd::Connexion& conn, const SaisieTaux& s) {
    const bd::Valeur taxe_id = conn.valeur("SELECT id FROM taxe WHERE code=?", {s.code});
    if (taxe_id.est_nul()) throw ErreurValidation("Taxe inconnue : " + s.code);
    saisies::date_iso(s.date_debut, "Date de début");
    saisies::date_iso(s.date_fin, "Date de fin");
    // The end must be strictly later: a period ending on the day it starts is refused. No end date
    // leaves the rate open.
    if (s.date_fin && !s.date_fin->empty() && *s.date_fin <= s.date_debut) {
        throw ErreurValidation("La date de fin (" + *s.date_fin + ") doit venir après la date de début (" +
                               s.date_debut + ").");
    }
    verifier_taux(s.code, s.taux);
    verifier_province(s);
    // A base not yet upgraded keeps no province: it has its other taxes' rates only.
    const bool par_province = bd::colonnes_de(conn, "taux_taxe").count("province") != 0;
    if (!par_province && !s.province.empty()) throw std::runtime_error("taux_taxe sans province");
    refuser_chevauchement(conn, taxe_id.entier(), s, par_province);

    bd::PointSauvegarde sp(conn, "saisie_taux");
    const std::int64_t id = par_province ? remplacer_taux(conn, taxe_id, s) : remplacer_taux_ancien(conn, taxe_id, s);
    // The audit row keeps the rate as decimal text and marks an open end with null; the province
    // appears only when the rate has one.
    Json detail{{"taux", s.taux.texte()},
                {"base", s.base},
                {"debut", s.date_debut},
                {"fin", s.date_fin ? Json(*s.date_fin) : Json(nullptr)}};
    if (!s.province.empty()) detail["province"] = s.province;
    _audit(conn, s.utilisateur, "saisie_taux", s.code, detail);
    sp.valider();
    return id;
}

// Adds the rate only if the tax has none in force on date_debut, and returns whether it did. A
// rate already in force is left alone whatever its value, so calling this again with the same
// arguments changes nothing.
bool poser_taux_manquant(bd::Connexion& conn, const std::string& code, const Decimal& taux,
                         const std::string& date_debut, const std::string& base,
                         const std::optional<std::string>& utilisateur) {
    for (const TauxApplicable& t : taux_en_vigueur(conn, date_debut)) {
        if (t.code == code) return false;
    }
    // The rate was in force well before the company's date: invoices dated
    // earlier than that date must still find it.
    std::string debut = date_debut;
    const auto connu = debut_taux_connu(code, taux);
    const bool premier_taux =
        conn.valeur("SELECT COUNT(*) FROM taux_taxe r JOIN taxe t ON t.id = r.taxe_id WHERE t.code=?", {code})
            .entier() == 0;
    // The start moves back only for the tax's very first rate, on the subtotal, at a value whose
    // start is known. With a known start of 2013-01-01 and a company date of 2024-03-15, the rate
    // is entered from 2013-01-01. If the tax already had a rate, an earlier start could run into
    // its periods, so the requested date is kept.
    if (connu && *connu < date_debut && base == SOUS_TOTAL && premier_taux) debut = *connu;
    poser_taux(conn, {code, taux, base, debut, std::nullopt, utilisateur});
    return true;
}

std::string phrase_taux(const std::string& code, const std::string& date_debut) {
    return "Ce taux de " + code + " en vigueur le " + date_debut;
}

}  // namespace

// Returns the new tax's id; a code already taken comes out as an ErreurValidation, and the tax has
// no rate until one is entered.
std::int64_t creer_taxe(bd::Connexion& conn, const std::string& code, const std::string& nom, std::int64_t ordre,
                        const std::optional<std::string>& utilisateur) {
    return sous_garde(conn, "La nouvelle taxe " + code, [&] { return inserer_taxe(conn, code, nom, ordre, utilisateur); });
}

// Returns the id of the new rate row. The entry may also change an existing row, by closing the
// rate that was open until then.
std::int64_t saisir_taux(bd::Connexion& conn, const SaisieTaux& saisie) {
    return sous_garde(conn, phrase_taux(saisie.code, saisie.date_debut), [&] { return poser_taux(conn, saisie); });
}

std::int64_t saisir_taux(bd::Connexion& conn, const std::string& code, const Decimal& taux, const std::string& base,
                         const std::string& date_debut, const std::optional<std::string>& date_fin,
                         const std::optional<std::string>& utilisateur) {
    return saisir_taux(conn, SaisieTaux{code, taux, base, date_debut, date_fin, utilisateur});
}

// Returns true when a rate was added and false when one was already in force. The guard's phrase
// names the requested date, even if the rate is finally entered from an earlier known one.
bool assurer_taux(bd::Connexion& conn, const std::string& code, const Decimal& taux, const std::string& date_debut,
                  const std::string& base, const std::optional<std::string>& utilisateur) {
    return sous_garde(conn, phrase_taux(code, date_debut),
                      [&] { return poser_taux_manquant(conn, code, taux, date_debut, base, utilisateur); });
}

// ------------------------------------------------------------ regime history

namespace {

// No value and empty text are the same number: none.
bool meme_numero(const bd::Valeur& stocke, const std::optional<std::string>& donne) {
    return stocke.texte() == donne.value_or("");
}

std::optional<std::string> sans_vide(const std::optional<std::string>& texte) {
    return vide(texte) ? std::nullopt : texte;
}

// Adds a row to the regime journal and returns its id, or returns nullopt when the row would only
// repeat the latest one: same regime and same two numbers.
std::optional<std::int64_t> journaliser_regime(bd::Connexion& conn, const std::string& regime,
                                               const std::string& date_effet, const std::optional<std::string>& no_tps,
                                               const std::optional<std::string>& no_tvq,
                                               const std::optional<std::string>& note) {
    const auto dernier = conn.premiere(
        "SELECT regime, no_tps, no_tvq FROM regime_historique ORDER BY date_effet DESC, id DESC LIMIT 1");
    // A date before the whole journal tells a past it did not hold: never noise.
    const std::string premier = conn.valeur("SELECT MIN(date_effet) FROM regime_historique").texte();
    // If the journal starts on 2022-01-01, an identical entry dated 2021-06-01 is still written,
    // as it extends the journal backwards. An empty journal has no latest row, so its first entry
    // is written too.
    if (dernier && date_effet >= premier && (*dernier)["regime"].texte() == regime &&
        meme_numero((*dernier)["no_tps"], no_tps) && meme_numero((*dernier)["no_tvq"], no_tvq)) {
        return std::nullopt;
    }
    return conn
        .executer("INSERT INTO regime_historique (date_effet, regime, no_tps, no_tvq, note) VALUES (?,?,?,?,?)",
                  {date_effet, regime, sans_vide(no_tps), sans_vide(no_tvq), note})
        .dernier_id;
}

std::string phrase_regime(const std::string& date_effet) {
    return "Ce changement de régime en vigueur le " + date_effet;
}

}  // namespace

// nullopt is not a refusal: it means the journal already said the same thing. A refusal comes as
// an exception.
std::optional<std::int64_t> enregistrer_changement_regime(bd::Connexion& conn, const std::string& regime,
                                                          const std::string& date_effet,
                                                          const std::optional<std::string>& no_tps,
                                                          const std::optional<std::string>& no_tvq,
                                                          const std::optional<std::string>& note) {
    return sous_garde(conn, phrase_regime(date_effet),
                      [&] { return journaliser_regime(conn, regime, date_effet, no_tps, no_tvq, note); });
}

namespace {

// The two Quebec taxes as a registration creates them.
struct TaxeInscription {
    const char* code;
    const char* nom;
    std::int64_t ordre;
};
// These names and ranks serve only when the tax is missing; one already in the table keeps its
// own.
constexpr TaxeInscription TAXES_INSCRIPTION[] = {
    {"TPS", "Taxe sur les produits et services", 1},
    {"TVQ", "Taxe de vente du Québec", 2},
};

// Trims the number and checks its length; a blank one becomes nullopt, so that NULL is stored
// instead of empty text.
std::optional<std::string> numero_propre(const std::optional<std::string>& numero, const std::string& quoi) {
    const std::string t = saisies::texte(texte::rogner(numero), quoi, saisies::LONGUEUR_LIGNE);
    return t.empty() ? std::nullopt : std::optional<std::string>(t);
}

}  // namespace

// Applies the new regime to the issuer, the taxes, the rates and the journal under one guard and
// one savepoint. Returns the codes whose rate had to be added; the list is empty for a
// petit_fournisseur or when both rates were already in force. It calls the unguarded helpers,
// because the guard here already covers all their writes.
std::vector<std::string> changer_regime(bd::Connexion& conn, const ChangementRegime& c) {
    // An unknown regime is a caller's mistake and not a bad entry, hence invalid_argument where
    // the checks below throw ErreurValidation.
    if (c.regime != "inscrit" && c.regime != "petit_fournisseur") {
        throw std::invalid_argument("régime inconnu : " + c.regime);
    }
    saisies::date_iso(c.date_effet, "Date d'effet");
    if (conn.valeur("SELECT COUNT(*) FROM emetteur").entier() == 0) {
        throw ErreurValidation(
            "Aucune entreprise n'est configurée : terminez d'abord la configuration, puis changez de régime.");
    }
    const bool inscrit = c.regime == "inscrit";
    if (inscrit) {
        verifier_taux("TPS", c.taux_tps);
        verifier_taux("TVQ", c.taux_tvq);
    }
    // Leaving registration discards any numbers passed in, so the update below clears those of the
    // issuer.
    const auto tps = inscrit ? numero_propre(c.no_tps, "Le numéro de TPS") : std::nullopt;
    const auto tvq = inscrit ? numero_propre(c.no_tvq, "Le numéro de TVQ") : std::nullopt;

    const fermeture::GardeAnneesFermees garde(conn, phrase_regime(c.date_effet));
    bd::PointSauvegarde sp(conn, "changement_regime");
    conn.executer("UPDATE emetteur SET regime=?, no_tps=?, no_tvq=?", {c.regime, tps, tvq});
    std::vector<std::string> poses;
    if (inscrit) {
        for (const TaxeInscription& t : TAXES_INSCRIPTION) {
            // The tax must exist before its rate: poser_taux refuses an unknown code.
            if (conn.valeur("SELECT id FROM taxe WHERE code=?", {t.code}).est_nul()) {
                inserer_taxe(conn, t.code, t.nom, t.ordre, std::nullopt);
            }
            // Any code other than TPS takes the TVQ rate, so a third row in TAXES_INSCRIPTION
            // would need its own case here.
            const Decimal& taux = std::string(t.code) == "TPS" ? c.taux_tps : c.taux_tvq;
            if (poser_taux_manquant(conn, t.code, taux, c.date_effet, SOUS_TOTAL, c.utilisateur))
                poses.push_back(t.code);
        }
    }
    journaliser_regime(conn, c.regime, c.date_effet, tps, tvq, c.note);
    // The registration date the set-up lacked: the regime is known from it on.
    const auto inconnu_avant = regime_inconnu_avant(conn);
    // With the regime unknown before 2024-01-01, a registration effective 2023-05-01 clears the
    // mark. One effective 2024-02-01 leaves it, since it says nothing of the earlier time.
    if (inscrit && inconnu_avant && c.date_effet <= *inconnu_avant) {
        config::ecrire(conn, CLE_REGIME_INCONNU_AVANT, nullptr);
    }
    // Comes after the last write, so that the taxes, rates, journal and setting are all judged
    // together, and before valider(), so that a refusal keeps none of them.
    garde.verifier();
    sp.valider();
    return poses;
}

// Both numbers are required here, whereas changer_regime accepts a registration without them.
// Blank text counts as missing, because the numbers are trimmed first.
void enregistrer_numeros_taxes(bd::Connexion& conn, const std::optional<std::string>& no_tps,
                               const std::optional<std::string>& no_tvq, const std::optional<std::string>& note) {
    const std::string tps = texte::rogner(no_tps);
    const std::string tvq = texte::rogner(no_tvq);
    if (tps.empty() || tvq.empty()) throw ErreurValidation("Les deux numéros (TPS et TVQ) sont requis.");
    saisies::texte(tps, "Le numéro de TPS", saisies::LONGUEUR_LIGNE);
    saisies::texte(tvq, "Le numéro de TVQ", saisies::LONGUEUR_LIGNE);
    // Read once, so that the guard's phrase and the journal row carry the same day even around
    // midnight.
    const std::string aujourdhui = horloge::aujourdhui_iso();
    sous_garde(conn, "L'entrée de vos numéros de taxes au " + aujourdhui, [&] {
        conn.executer("UPDATE emetteur SET no_tps=?, no_tvq=?", {tps, tvq});
        // The result is not used, but the lambda has to return something: sous_garde stores what
        // it gives back, which a void could not satisfy.
        return journaliser_regime(conn, "inscrit", aujourdhui, tps, tvq,
                                  vide(note) ? std::string("Numéros entrés à la première facture") : *note);
    });
}

std::optional<bd::Ligne> regime_au(bd::Connexion& conn, const std::string& date_iso) {
    return conn.premiere("SELECT * FROM regime_historique WHERE date_effet <= ? ORDER BY id DESC LIMIT 1", {date_iso});
}

// Returns the journal rows where the regime really changes, dated after debut and up to fin
// included. A row that only brings new numbers is not a change, nor is the first row of the
// journal, which has nothing before it.
std::vector<bd::Ligne> changements_regime(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    std::vector<bd::Ligne> changements;
    std::optional<std::string> precedent;
    // The reading starts at the beginning of the journal and not at debut, to know which regime
    // was in force when the period opened. With petit_fournisseur from 2020-01-01, inscrit from
    // 2024-03-01 and a debut of 2024-01-01, only the second row is returned.
    conn.pour_chaque("SELECT * FROM regime_historique WHERE date_effet <= ? ORDER BY date_effet, id", {fin},
                     [&](const bd::Ligne& l) {
                         const std::string regime = l["regime"].texte();
                         const bool change = precedent && *precedent != regime;
                         // Updated for every row, even those before debut; otherwise the next row
                         // would be compared with an outdated regime.
                         precedent = regime;
                         if (change && l["date_effet"].texte() > debut) changements.push_back(l);
                     });
    return changements;
}

}  // namespace moteur::taxes
