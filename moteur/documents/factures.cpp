#include "moteur/documents/factures.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/decision.h"
#include "moteur/documents/derivation.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/documents/vraisemblance.h"
#include "moteur/stockage/config.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

namespace moteur::factures {

namespace {

using taxes::arrondir;

const char* const MESSAGE_NUMEROS_MANQUANTS =
    "Vous chargez des taxes (vous êtes inscrit), mais vos numéros de TPS et de TVQ ne sont pas encore "
    "entrés. Ils doivent apparaître sur chaque facture — sans eux, votre client ne peut pas réclamer ses "
    "crédits de taxes. Entrez-les pour émettre cette facture.";

std::string date_ou_aujourdhui(const std::optional<std::string>& date) {
    return date && !date->empty() ? *date : horloge::aujourdhui_iso();
}

bool est_vide(const bd::Valeur& v) { return v.est_nul() || v.texte().empty(); }

bd::Valeur texte_ou_nul(const std::optional<std::string>& texte) {
    std::string propre = texte::rogner(texte);
    return propre.empty() ? bd::Valeur() : bd::Valeur(std::move(propre));
}

// A failed operation that opened its own transaction ends it, so the write
// lock it took is given back at once.
void abandonner(bd::Connexion& conn) noexcept {
    try {
        conn.rollback();
    } catch (...) {
        // The connection is unusable anyway; the first failure is what matters.
    }
}

// Runs `travail`, then commits the connection; on failure, a transaction this
// call opened is rolled back.
template <typename Travail>
auto puis_commettre(bd::Connexion& conn, Travail&& travail) {
    const bool transaction_a_nous = !conn.transaction_ouverte();
    try {
        auto resultat = travail();
        conn.commit();
        return resultat;
    } catch (...) {
        if (transaction_a_nous) abandonner(conn);
        throw;
    }
}

bd::Ligne lire_document(bd::Connexion& conn, std::int64_t facture_id, const char* si_absent) {
    auto doc = conn.premiere("SELECT * FROM facture WHERE id=?", {facture_id});
    if (!doc) throw ErreurValidation(si_absent);
    return *doc;
}

void inserer_taxes(bd::Connexion& conn, std::int64_t facture_id, const std::vector<taxes::TaxeCalculee>& calculees) {
    std::vector<bd::Parametres> lignes;
    for (const auto& t : calculees)
        lignes.push_back({facture_id, t.code, t.taux, t.base, t.montant_base, t.montant, t.taxes_avant});
    conn.executer_plusieurs(
        "INSERT INTO facture_taxe (facture_id, code_fige, taux_fige, base_figee, montant_base, montant, taxes_avant) "
        "VALUES (?,?,?,?,?,?,?)",
        lignes);
}

// What the printed document says of its client's exemption ("" when no
// exemption takes a tax off it), where its client is and which taxes did not
// apply there, frozen with its taxes.
void figer_exoneration(bd::Connexion& conn, std::int64_t facture_id, const taxes::TaxesDocument& calcul) {
    conn.executer("UPDATE facture SET exoneration_figee=? WHERE id=?", {taxes::exoneration_imprimee(calcul), facture_id});
    // A base not yet upgraded keeps no place.
    if (bd::colonnes_de(conn, "facture").count("province_figee") == 0) return;
    const std::set<std::string> non_applicables(calcul.non_applicables.begin(), calcul.non_applicables.end());
    conn.executer("UPDATE facture SET province_figee=?, non_applicables_figees=? WHERE id=?",
                  {calcul.province ? bd::Valeur(*calcul.province) : bd::Valeur(), taxes::texte_codes(non_applicables),
                   facture_id});
}

// What each line's article was exempt of for the taxes this issue freezes
// (a credit note's, what its invoice's article was), so that a credit note
// of it gives back what the line bore.
void figer_exemptions_lignes(bd::Connexion& conn, const decision::Faits& faits) {
    std::vector<bd::Parametres> ecritures;
    for (const auto& [ligne, codes] : decision::exemptions_des_lignes(faits))
        ecritures.push_back({taxes::texte_codes(codes), ligne});
    conn.executer_plusieurs("UPDATE ligne_facture SET exemptions_figees=? WHERE id=?", ecritures);
}

}  // namespace

// ------------------------------------------------------------ drafts and lines

std::int64_t creer_brouillon(bd::Connexion& conn, std::int64_t client_id, const std::string& type_doc) {
    return conn.executer("INSERT INTO facture (client_id, type_doc) VALUES (?,?)", {client_id, type_doc}).dernier_id;
}

namespace {

// What a line stores once its article (if any) and its kind are applied.
struct LigneAInserer {
    bd::Valeur article_id;
    bd::Valeur code;
    bd::Valeur unite;
    bd::Valeur type;
    bd::Valeur texte;
    Decimal quantite;
    Decimal prix;
    bd::Valeur nature;
};

// A document far past any real one would take minutes to lay out and print.
constexpr std::int64_t LIGNES_MAX = 1000;

// Runs the check of one value of a line; its refusal says which value.
template <class F>
void verifier_champ(ChampLigne champ, F&& verifier) {
    try {
        std::forward<F>(verifier)();
    } catch (const RefusLigne&) {
        throw;
    } catch (const ErreurValidation& refus) {
        throw RefusLigne(0, champ, refus.what());
    }
}

void verifier_quantite_prix(const Decimal& quantite, const Decimal& prix) {
    verifier_champ(ChampLigne::quantite, [&] { saisies::unitaire(quantite, "Quantité"); });
    verifier_champ(ChampLigne::prix, [&] { saisies::unitaire(prix, "Prix unitaire"); });
}

std::int64_t inserer_ligne(bd::Connexion& conn, std::int64_t facture_id, LigneAInserer l) {
    if (!l.texte.est_nul()) {
        verifier_champ(ChampLigne::description, [&] {
            saisies::texte(l.texte.texte(), "La description de la ligne", saisies::LONGUEUR_TEXTE);
        });
    }
    Decimal montant;
    if (l.type.texte() == "texte") {
        l.quantite = l.prix = Decimal();
    } else {
        verifier_champ(ChampLigne::montant,
                       [&] { montant = saisies::montant(arrondir(l.quantite * l.prix), "Montant de la ligne"); });
    }
    const bd::Valeur position =
        conn.valeur("SELECT COALESCE(MAX(position),0)+1 FROM ligne_facture WHERE facture_id=?", {facture_id});
    if (position.entier() > LIGNES_MAX) throw ErreurValidation("Un document compte au plus 1 000 lignes.");
    return conn
        .executer("INSERT INTO ligne_facture (facture_id, position, article_id, code_fige, type_fige, description, "
                  "quantite, unite_figee, prix_unitaire, nature, montant) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                  {facture_id, position, l.article_id, l.code, l.type, l.texte, l.quantite, l.unite, l.prix, l.nature,
                   montant})
        .dernier_id;
}

bd::Ligne lire_article(bd::Connexion& conn, std::int64_t article_id) {
    const auto article = conn.premiere("SELECT * FROM article WHERE id=?", {article_id});
    if (!article) throw ErreurValidation("Article inconnu");
    return *article;
}

}  // namespace

std::int64_t ajouter_ligne(bd::Connexion& conn, std::int64_t facture_id, const std::optional<std::string>& description,
                           const Decimal& quantite, const Decimal& prix_unitaire, const std::string& nature,
                           std::optional<std::int64_t> article_id, const std::string& type_ligne) {
    verifier_quantite_prix(quantite, prix_unitaire);
    LigneAInserer l{article_id, {}, {}, type_ligne, description, quantite, prix_unitaire, nature};
    if (article_id) {
        const bd::Ligne article = lire_article(conn, *article_id);
        l.code = article["code"];
        l.unite = article["unite"];
        l.type = article["type_art"];
        l.nature = article["nature"];
        if (!description || description->empty()) l.texte = article["description"];
        // An article without a price gives 0: the line is then free.
        if (l.prix.est_zero()) l.prix = article["prix_unitaire"].decimal();
    }
    return inserer_ligne(conn, facture_id, std::move(l));
}

std::int64_t ajouter_ligne_saisie(bd::Connexion& conn, std::int64_t facture_id, const LigneSaisie& ligne) {
    verifier_quantite_prix(ligne.quantite, ligne.prix_unitaire);
    LigneAInserer l{ligne.article_id, {}, {}, ligne.type_ligne, ligne.description,
                    ligne.quantite,   ligne.prix_unitaire, ligne.nature};
    if (ligne.article_id) {
        const bd::Ligne article = lire_article(conn, *ligne.article_id);
        l.code = article["code"];
        l.unite = article["unite"];
        if (ligne.description.empty()) l.texte = article["description"];
    }
    return inserer_ligne(conn, facture_id, std::move(l));
}

// ------------------------------------------------------------ issue

std::string _format_numero(const Json& cfg, const std::string& type_doc, const std::string& serie,
                           std::int64_t sequence) {
    return config::format_numero(cfg, type_doc, serie, sequence);
}

namespace {

// The highest number ever issued in each kind's series, kept apart from the
// documents: a quote may be deleted, its number is never given again.
constexpr char CLE_NUMEROS_EMIS[] = "numeros_emis";

Json numeros_emis(bd::Connexion& conn) {
    const Json n = config::lire(conn, CLE_NUMEROS_EMIS, Json::object());
    return n.is_object() ? n : Json::object();
}

std::optional<std::int64_t> plus_haut_emis(const Json& emis, const std::string& type_doc, const std::string& serie) {
    const Json n = json_membre(json_membre(emis, type_doc.c_str()), serie.c_str());
    if (!n.is_number_integer()) return std::nullopt;
    return n.get<std::int64_t>();
}

// `emis` as read before the number was taken, within the same savepoint.
void noter_emis(bd::Connexion& conn, Json emis, const std::string& type_doc, const std::string& serie,
                std::int64_t sequence) {
    if (plus_haut_emis(emis, type_doc, serie).value_or(0) >= sequence) return;
    if (!emis.contains(type_doc) || !emis.at(type_doc).is_object()) emis[type_doc] = Json::object();
    emis[type_doc][serie] = sequence;
    config::ecrire(conn, CLE_NUMEROS_EMIS, emis);
}

// Next number of a kind's series: one after the series' highest, issued
// documents deleted since included; a new series starts at 1, and only a
// kind's very first document takes `depart`.
std::int64_t prochaine_sequence(bd::Connexion& conn, const Json& emis, const std::string& type_doc,
                                const std::string& serie, const Json& cfg) {
    const std::optional<std::int64_t> deja = plus_haut_emis(emis, type_doc, serie);
    const bd::Valeur max = conn.valeur("SELECT MAX(sequence) FROM facture WHERE type_doc=? AND serie=?",
                                       {type_doc, serie});
    if (!max.est_nul()) return std::max(max.entier(), deja.value_or(0)) + 1;
    if (deja) return *deja + 1;
    const bool deja_numerote =
        emis.contains(type_doc) ||
        conn.valeur("SELECT EXISTS (SELECT 1 FROM facture WHERE type_doc=? AND sequence IS NOT NULL)", {type_doc})
            .vrai();
    return deja_numerote ? 1 : cfg.at("depart").get<std::int64_t>();
}

// The document's language, else the client's, else the issuer's default;
// none at all freezes no value rather than an empty text.
bd::Valeur langue_document(const bd::Ligne& doc, const std::optional<bd::Ligne>& client, const bd::Ligne& emetteur) {
    if (!est_vide(doc["langue_figee"])) return doc["langue_figee"];
    if (client && client->contient("langue") && !est_vide((*client)["langue"])) return (*client)["langue"];
    if (!est_vide(emetteur["langue_defaut"])) return emetteur["langue_defaut"];
    return {};
}

// The regime and tax numbers a document dated `date` freezes.
struct RegimeFige {
    std::string regime;
    bd::Valeur no_tps;
    bd::Valeur no_tvq;
};

// The regime of the document's day (`regime`, as its decision read it),
// never the issuer's of today. Under registration, the issuer's numbers
// while it is registered still; else the numbers its registration last
// recorded (a company keeps them). An invoice or a credit note never leaves
// taxed without both.
RegimeFige regime_du_document(bd::Connexion& conn, const bd::Ligne& emetteur, taxes::Regime regime,
                              const std::string& date, bool fiscal) {
    if (regime != taxes::Regime::inscrit) return {"petit_fournisseur", {}, {}};
    if (emetteur["regime"].texte() == "inscrit") {
        if (fiscal && (est_vide(emetteur["no_tps"]) || est_vide(emetteur["no_tvq"]))) {
            throw NumerosTaxesManquants(MESSAGE_NUMEROS_MANQUANTS);
        }
        return {"inscrit", emetteur["no_tps"], emetteur["no_tvq"]};
    }
    const auto numeros = conn.premiere(
        "SELECT no_tps, no_tvq FROM regime_historique WHERE regime='inscrit' AND COALESCE(no_tps,'')<>'' "
        "AND COALESCE(no_tvq,'')<>'' ORDER BY id DESC LIMIT 1");
    if (!numeros && fiscal) {
        throw ErreurValidation("Ce document est daté du " + date +
                               ", quand vous étiez inscrit aux taxes, mais aucun numéro de TPS et de TVQ de cette "
                               "inscription n'est enregistré : un document taxé ne sort pas sans eux. Corrigez la "
                               "date d'émission.");
    }
    return {"inscrit", numeros ? (*numeros)["no_tps"] : bd::Valeur(), numeros ? (*numeros)["no_tvq"] : bd::Valeur()};
}

// A credit note of an issued invoice corrects that invoice: it is issued
// under its regime and numbers, whatever the journal says of any day since.
RegimeFige regime_emis(bd::Connexion& conn, const bd::Ligne& emetteur, const decision::Faits& faits, bool fiscal) {
    if (faits.credit) {
        const notes_credit::RegimeCredite credite = notes_credit::regime_credite(*faits.credit);
        return {credite.regime, credite.no_tps, credite.no_tvq};
    }
    return regime_du_document(conn, emetteur, faits.fiscaux.regime, faits.date, fiscal);
}

// The whole issue under its savepoint, without the final commit. The
// savepoint takes the write lock before the document is read, so a second
// connection issuing at the same moment waits, then sees this number.
Emission emettre(bd::Connexion& conn, std::int64_t facture_id, const std::optional<std::string>& date_emission) {
    const std::string date = date_ou_aujourdhui(saisies::date_iso(date_emission, "Date d'émission"));
    bd::PointSauvegarde sp(conn, "finalisation", bd::PointSauvegarde::Debut::Immediat);

    const bd::Ligne doc = lire_document(conn, facture_id, "Facture inconnue");
    if (doc["statut"].texte() != "brouillon") throw ErreurValidation("Déjà finalisée");
    const auto emetteur = conn.premiere("SELECT * FROM emetteur LIMIT 1");
    if (!emetteur) throw ErreurValidation("Émetteur non configuré");
    const std::string type_doc = doc["type_doc"].texte();
    const bool fiscal = type_doc == "facture" || type_doc == "note_credit";
    const bool note_credit = type_doc == "note_credit";
    const auto client = conn.premiere("SELECT * FROM client WHERE id=?", {doc["client_id"]});

    // What it bears, as the editor and its page showed it: a refusal there
    // refuses the issue before a number is taken.
    const decision::Faits faits = decision::lire(conn, decision::du_document(conn, facture_id, date));
    const taxes::TaxesDocument calcul = decision::decider(faits);
    if (calcul.refus) throw ErreurValidation(*calcul.refus);
    const RegimeFige regime = regime_emis(conn, *emetteur, faits, fiscal);
    const Decimal sous_total = taxes::sous_total(faits.lignes);
    const Decimal total = sous_total + calcul.total;
    const std::string statut = vraisemblance::reglee_a_l_emission(type_doc, total) ? "payee" : "emise";

    const Json cfg = config::lire_numerotation(conn);
    const std::string serie = json_vrai(cfg.at("inclure_annee")) ? date.substr(0, 4) : "";
    Json emis = numeros_emis(conn);
    const std::int64_t sequence = prochaine_sequence(conn, emis, type_doc, serie, cfg);
    const std::string numero = _format_numero(cfg, type_doc, serie, sequence);

    // A draft re-totalled earlier already carries tax rows: the frozen ones
    // replace them, never add to them. Removed while the document is still
    // a draft, which the lock on issued documents allows.
    conn.executer("DELETE FROM facture_taxe WHERE facture_id=?", {facture_id});
    // A credit note is owed by no date: a due date or a payment condition
    // left on its draft is not frozen with it.
    if (note_credit)
        conn.executer("UPDATE facture SET date_echeance=NULL, condition_paiement=NULL WHERE id=?", {facture_id});
    // Written while still a draft: once issued, the lock holds it.
    figer_exoneration(conn, facture_id, calcul);
    if (fiscal) figer_exemptions_lignes(conn, faits);
    conn.executer(
        "UPDATE facture SET statut=?, numero=?, sequence=?, serie=?, date_emission=?, emis_le=?, "
        "regime_fige=?, no_tps_fige=?, no_tvq_fige=?, langue_figee=?, texte_pied_fige=?, "
        "sous_total=?, total_taxes=?, total=? WHERE id=?",
        {statut, numero, sequence, serie, date, horloge::horodatage_local(), regime.regime, regime.no_tps, regime.no_tvq,
         langue_document(doc, client, *emetteur), (*emetteur)["texte_pied"], sous_total,
         calcul.total, total, facture_id});
    inserer_taxes(conn, facture_id, calcul.taxes);
    noter_emis(conn, std::move(emis), type_doc, serie, sequence);
    // The invoice it credits owes that much less, within the same issue.
    if (note_credit) notes_credit::regler(conn, facture_id);
    sp.valider();
    return {numero, sequence, sous_total, calcul.total, total, statut};
}

}  // namespace

Emission finaliser(bd::Connexion& conn, std::int64_t facture_id, const std::optional<std::string>& date_emission) {
    return puis_commettre(conn, [&] { return emettre(conn, facture_id, date_emission); });
}

void figer_logo(bd::Connexion& conn, std::int64_t facture_id) {
    const Json logo = config::lire(conn, "logo", Json::object());
    if (!json_vrai(json_membre(logo, "logo_id"))) return;
    const Json& id = logo["logo_id"];
    const bd::Valeur valeur = id.is_number_integer() ? bd::Valeur(id.get<std::int64_t>())
                              : id.is_string()       ? bd::Valeur(id.get<std::string>())
                                                     : bd::Valeur(id.dump());
    conn.executer("UPDATE facture SET logo_id_fige=? WHERE id=?", {valeur, facture_id});
}

// ------------------------------------------------------------ payments and status

Decimal solde(bd::Connexion& conn, std::int64_t facture_id) {
    // The invoice's total, each payment as stored and each issued credit note
    // that credits it, read by one statement and added exactly: an invoice
    // paid in full owes 0. Credit notes are no payment, but nothing is owed
    // on what they cancel.
    static const std::string sql =
        "SELECT 0 AS sorte, f.total AS montant FROM facture f WHERE f.id = ?1 "
        "UNION ALL SELECT 1, p.montant FROM paiement p WHERE p.facture_id = ?1 "
        "UNION ALL SELECT 2, n.total FROM facture n WHERE " + notes_credit::condition_credits("?1");
    std::optional<bd::Valeur> total;
    Decimal deduit;
    conn.pour_chaque(sql, {facture_id}, [&](const bd::Ligne& l) {
        if (l[0].entier() == 0) total = l[1];
        else deduit += l[1].decimal();
    });
    if (!total || total->est_nul()) {
        throw std::runtime_error("Document " + std::to_string(facture_id) + " sans total : aucun solde possible");
    }
    return total->decimal() - deduit;
}

ResultatPaiement marquer_payee(bd::Connexion& conn, std::int64_t facture_id,
                               const std::optional<std::string>& date_paiement,
                               const std::optional<std::string>& methode, const std::optional<Decimal>& montant,
                               const std::optional<std::string>& reference) {
    const auto doc = conn.premiere("SELECT * FROM facture WHERE id=?", {facture_id});
    const std::string statut = doc ? (*doc)["statut"].texte() : "";
    if (!doc || (*doc)["type_doc"].texte() != "facture" || (statut != "emise" && statut != "payee")) {
        throw ErreurValidation("Seule une facture émise peut recevoir un paiement.");
    }
    const std::string date = date_ou_aujourdhui(saisies::date_iso(date_paiement, "Date de paiement"));
    const Decimal recu = montant ? saisies::montant(*montant, "Montant du paiement") : solde(conn, facture_id);
    if (recu <= Decimal()) throw ErreurValidation("Montant de paiement invalide.");

    bd::PointSauvegarde sp(conn, "paiement");
    // A blank method or reference is no method: stored as null, never as text.
    conn.executer("INSERT INTO paiement (facture_id, date_paiement, montant, methode, reference) VALUES (?,?,?,?,?)",
                  {facture_id, date, recu, texte_ou_nul(methode), texte_ou_nul(reference)});
    const Decimal reste = solde(conn, facture_id);
    const bool acquittee = reste <= Decimal();
    if (acquittee && statut == "emise") conn.executer("UPDATE facture SET statut='payee' WHERE id=?", {facture_id});
    sp.valider();
    return {reste, date, acquittee ? "payee" : statut};
}

std::optional<Depassement> depassement_paiement(bd::Connexion& conn, std::int64_t facture_id, const Decimal& montant) {
    const Decimal du = solde(conn, facture_id);
    if (montant <= du) return std::nullopt;
    return Depassement{du, montant - du};
}

std::optional<std::string> date_payee(bd::Connexion& conn, std::int64_t facture_id) {
    return conn.valeur("SELECT MAX(date_paiement) FROM paiement WHERE facture_id=?", {facture_id}).texte_opt();
}

StatutDocument statut_document(const bd::Ligne& row, const std::optional<std::string>& aujourd_hui) {
    const std::string jour = date_ou_aujourdhui(aujourd_hui);
    const std::string statut = row["statut"].texte();
    const std::string echeance = row.contient("date_echeance") ? row["date_echeance"].texte() : "";
    if (statut == "brouillon") return {"brouillon", "✏️ Brouillon"};
    if (statut == "annulee") return {"annulee", "⛔ Annulée"};
    if (row["type_doc"].texte() == "soumission") return {"soumission", "📄 Émise"};
    // A credit note is money owed to the client: never to receive, never late.
    if (row["type_doc"].texte() == "note_credit") return {"note_credit", "↩️ Note de crédit émise"};
    if (statut == "payee") return {"payee", "✅ Payée"};
    if (!echeance.empty() && echeance < jour) return {"en_retard", "🛑 En retard"};
    return {"a_recevoir", "🟠 À recevoir"};
}

// ------------------------------------------------------------ re-totalling

Totaux recalculer_totaux(bd::Connexion& conn, std::int64_t facture_id) {
    const bd::Ligne doc = lire_document(conn, facture_id, "Document inconnu");
    if (doc["statut"].texte() != "brouillon" && doc["type_doc"].texte() != "soumission") {
        throw ErreurValidation("Recalcul réservé aux brouillons et soumissions");
    }
    const decision::Document document = decision::du_document(conn, facture_id);
    const taxes::TaxesDocument calcul = decision::decider(conn, document);
    // Neither taxed nor left untaxed by guess: the refusal its issue meets.
    if (calcul.refus) throw ErreurValidation(*calcul.refus);
    const Decimal sous_total = taxes::sous_total(document.lignes);
    const Totaux totaux{sous_total, calcul.total, sous_total + calcul.total};

    bd::PointSauvegarde sp(conn, "recalcul");
    conn.executer("UPDATE facture SET sous_total=?, total_taxes=?, total=? WHERE id=?",
                  {totaux.sous_total, totaux.total_taxes, totaux.total, facture_id});
    conn.executer("DELETE FROM facture_taxe WHERE facture_id=?", {facture_id});
    inserer_taxes(conn, facture_id, calcul.taxes);
    // An issued quote prints the taxes of its last re-total: its exemption too.
    if (doc["statut"].texte() != "brouillon") figer_exoneration(conn, facture_id, calcul);
    sp.valider();
    return totaux;
}

// ------------------------------------------------------------ duplication, conversion, deletion

std::int64_t dupliquer(bd::Connexion& conn, std::int64_t facture_id, const std::optional<std::string>& type_doc) {
    const bd::Ligne source = lire_document(conn, facture_id, "Facture inconnue");
    const std::string type = type_doc && !type_doc->empty() ? *type_doc : source["type_doc"].texte();

    bd::PointSauvegarde sp(conn, "duplication");
    const std::int64_t copie = creer_brouillon(conn, source["client_id"].entier(), type);
    std::vector<bd::Parametres> lignes;
    conn.pour_chaque("SELECT * FROM ligne_facture WHERE facture_id=? ORDER BY position", {facture_id},
                     [&](const bd::Ligne& l) {
                         lignes.push_back({copie, l["position"], l["article_id"], l["code_fige"], l["type_fige"],
                                           l["description"], l["quantite"], l["unite_figee"], l["prix_unitaire"],
                                           l["nature"], l["montant"]});
                     });
    conn.executer_plusieurs(
        "INSERT INTO ligne_facture (facture_id, position, article_id, code_fige, type_fige, description, quantite, "
        "unite_figee, prix_unitaire, nature, montant) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
        lignes);
    if (source.contient("note_client") && !est_vide(source["note_client"])) {
        conn.executer("UPDATE facture SET note_client=? WHERE id=?", {source["note_client"], copie});
    }
    // Dated today, on the source's condition (else the company's), due when it says.
    derivation::poser_echeance(conn, copie, source, type, horloge::aujourdhui_iso());
    // A copy of a credit note credits the same invoice: without the link it
    // would settle nothing once issued and name no invoice on paper.
    if (type == "note_credit") {
        if (const auto creditee = notes_credit::facture_creditee(conn, facture_id)) {
            conn.executer("UPDATE facture SET facture_liee_id=? WHERE id=?", {creditee->id, copie});
        }
    }
    sp.valider();
    return copie;
}

std::int64_t convertir_soumission(bd::Connexion& conn, std::int64_t facture_id, bool supprimer_source) {
    const bd::Valeur type = conn.valeur("SELECT type_doc FROM facture WHERE id=?", {facture_id});
    if (type.texte() != "soumission") throw ErreurValidation("Seule une soumission se convertit");
    bd::PointSauvegarde sp(conn, "conversion");
    const std::int64_t facture = dupliquer(conn, facture_id, "facture");
    derivation::reprendre_bon_commande(conn, facture_id, facture);
    if (supprimer_source) supprimer_document(conn, facture_id);
    sp.valider();
    return facture;
}

void supprimer_document(bd::Connexion& conn, std::int64_t facture_id) {
    const auto doc = conn.premiere("SELECT statut, type_doc FROM facture WHERE id=?", {facture_id});
    if (!doc) throw ErreurValidation("Document inconnu");
    const std::string statut = (*doc)["statut"].texte();
    const std::string type_doc = (*doc)["type_doc"].texte();
    if (statut != "brouillon" && type_doc != "soumission") throw ErreurValidation(refus_suppression(type_doc, statut));
    bd::PointSauvegarde sp(conn, "suppression");
    conn.executer("DELETE FROM ligne_facture WHERE facture_id=?", {facture_id});
    conn.executer("DELETE FROM facture_taxe WHERE facture_id=?", {facture_id});
    conn.executer("DELETE FROM facture WHERE id=?", {facture_id});
    sp.valider();
}

std::string refus_suppression(const std::string& type_doc, const std::string& statut) {
    if (type_doc == "note_credit") return "Une note de crédit émise ne se supprime pas : elle reste au dossier";
    if (statut == "annulee") {
        return type_doc == "soumission" ? "Une soumission annulée ne se supprime pas : elle reste au dossier"
                                        : "Une facture annulée ne se supprime pas : elle reste au dossier";
    }
    return "Une facture émise ne se supprime pas — faites une note de crédit";
}

// ------------------------------------------------------------ recurring templates

namespace {

ErreurValidation date_invalide(const std::string& texte) {
    return ErreurValidation("La date « " + texte + " » n'est pas une date valide (AAAA-MM-JJ).");
}

const std::map<std::string, int> MOIS_PAR_FREQUENCE = {{"mensuelle", 1}, {"trimestrielle", 3}, {"annuelle", 12}};

std::string texte_iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

// "YYYY-MM-DD" as three integers, exactly; "2024-6-15" is no such date.
std::array<int, 3> trois_entiers(const std::string& texte) {
    if (!saisies::est_date_iso(texte)) throw date_invalide(texte);
    const QStringList parties = QString::fromStdString(texte).split(QLatin1Char('-'));
    return {parties[0].toInt(), parties[1].toInt(), parties[2].toInt()};
}

QDate date_iso(const std::string& texte) {
    const auto [a, m, j] = trois_entiers(texte);
    return QDate(a, m, j);
}

int division_plancher(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

std::string _avancer(const std::string& date, const std::optional<std::string>& frequence) {
    const std::string f = frequence.value_or("");
    if (f == "hebdomadaire" || f == "quinzaine") return texte_iso(date_iso(date).addDays(f == "hebdomadaire" ? 7 : 14));
    const auto pas = MOIS_PAR_FREQUENCE.find(f);
    if (pas == MOIS_PAR_FREQUENCE.end()) throw ErreurValidation("La fréquence « " + f +
                               " » est inconnue : choisissez hebdomadaire, quinzaine, mensuelle, trimestrielle ou annuelle.");
    auto [a, m, j] = trois_entiers(date);
    m += pas->second;
    a += division_plancher(m - 1, 12);
    m = (m - 1) - 12 * division_plancher(m - 1, 12) + 1;
    const QDate premier(a, m, 1);
    if (!premier.isValid()) throw date_invalide(date);
    j = std::min(j, premier.daysInMonth());
    char texte[48];
    std::snprintf(texte, sizeof texte, "%04d-%02d-%02d", a, m, j);
    return texte;
}

namespace {

bd::Ligne lire_modele(bd::Connexion& conn, std::int64_t facture_id) {
    const auto modele = conn.premiere("SELECT * FROM facture WHERE id=?", {facture_id});
    if (!modele || !(*modele)["est_recurrente"].vrai()) throw ErreurValidation("Facture non récurrente");
    return *modele;
}

// The first date of the template's series strictly after today, at least
// one period on.
std::string prochaine_apres_aujourdhui(const bd::Ligne& modele) {
    const auto frequence = modele["frequence"].texte_opt();
    const std::string aujourdhui = horloge::aujourdhui_iso();
    std::string prochaine = _avancer(modele["prochaine_echeance"].texte(), frequence);
    while (prochaine <= aujourdhui) prochaine = _avancer(prochaine, frequence);
    return prochaine;
}

}  // namespace

std::int64_t executer_recurrente(bd::Connexion& conn, std::int64_t facture_id) {
    const bd::Ligne modele = lire_modele(conn, facture_id);
    // Computed before anything is copied: a template with a bad date or
    // frequency leaves nothing behind.
    const std::string prochaine = prochaine_apres_aujourdhui(modele);

    bd::PointSauvegarde sp(conn, "recurrente");
    const std::int64_t copie = dupliquer(conn, facture_id);
    derivation::reprendre_bon_commande(conn, facture_id, copie);
    conn.executer("UPDATE facture SET facture_liee_id=? WHERE id=? AND facture_liee_id IS NULL", {facture_id, copie});
    conn.executer("UPDATE facture SET prochaine_echeance=? WHERE id=?", {prochaine, facture_id});
    sp.valider();
    return copie;
}

Emission executer_recurrente_emettre(bd::Connexion& conn, std::int64_t facture_id,
                                     const std::optional<std::string>& date_emission) {
    const std::string date = date_ou_aujourdhui(saisies::date_iso(date_emission, "Date d'émission"));
    std::int64_t copie = 0;
    const Emission emission = puis_commettre(conn, [&] {
        bd::PointSauvegarde sp(conn, "recurrente_emission", bd::PointSauvegarde::Debut::Immediat);
        copie = executer_recurrente(conn, facture_id);
        // Due from the day it is issued, which may not be today.
        const bd::Ligne modele = lire_modele(conn, facture_id);
        derivation::poser_echeance(conn, copie, modele, modele["type_doc"].texte(), date);
        derivation::exiger_bon_commande(conn, copie);
        Emission e = emettre(conn, copie, date);
        sp.valider();
        return e;
    });
    figer_logo(conn, copie);
    return emission;
}

std::vector<bd::Ligne> modeles_recurrents(bd::Connexion& conn) {
    return conn
        .executer(
            "SELECT f.id, c.nom, f.frequence, f.prochaine_echeance FROM facture f JOIN client c ON c.id = f.client_id "
            "WHERE f.est_recurrente = 1 AND f.statut = 'brouillon' ORDER BY f.prochaine_echeance, f.id")
        .lignes;
}

std::string sauter_recurrente(bd::Connexion& conn, std::int64_t facture_id) {
    const bd::Ligne modele = lire_modele(conn, facture_id);
    const std::string prochaine = _avancer(modele["prochaine_echeance"].texte(), modele["frequence"].texte_opt());
    conn.executer("UPDATE facture SET prochaine_echeance=? WHERE id=?", {prochaine, facture_id});
    return prochaine;
}

// ------------------------------------------------------------ quarter-based threshold

// The law's amount, whatever the settings say: this older alert stays fixed.
const Decimal SEUIL = Decimal::depuis_texte(taxes::MONTANT_SEUIL_LEGAL);

QDate _debut_trimestre(const QDate& d) { return QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1); }

Decimal cumul_fournitures_taxables(bd::Connexion& conn, const std::optional<QDate>& date_ref) {
    const QDate reference = date_ref.value_or(horloge::aujourdhui());
    const QDate debut = _debut_trimestre(reference).addMonths(-9);
    return taxes::fournitures_taxables(conn, texte_iso(debut), texte_iso(reference));
}

AlerteSeuil alerte_seuil(bd::Connexion& conn, const std::optional<QDate>& date_ref) {
    const Decimal cumul = cumul_fournitures_taxables(conn, date_ref);
    const Decimal pct = (cumul / SEUIL * Decimal(100)).quantize(-1, Arrondi::DemiPair);
    const std::string niveau = cumul >= SEUIL                                  ? "seuil_depasse"
                               : cumul >= SEUIL * Decimal::depuis_texte("0.8") ? "approche_80"
                                                                               : "ok";
    return {cumul, SEUIL, pct, niveau};
}

}  // namespace moteur::factures
