/*
 * Takes a company from an empty database to a usable one, then lets its details be edited. Licence
 * acceptance is recorded on its own. The starting configuration goes from JSON answers through
 * valider into a Configuration, and is then written under one savepoint and committed. The issuer
 * row is the shared state: its presence marks the set-up as done and blocks a second run. The
 * company page later reads and updates that same row, limited to the columns listed in
 * REGLE_EMETTEUR.
 */
#include "moteur/demarrage/premier_demarrage.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QString>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace moteur::premier_demarrage {

// Acceptance is tied to VERSION_CLUF: a row for another version does not count, so changing that
// constant makes this false until the new version is accepted.
bool cluf_accepte(bd::Connexion& conn) {
    return conn.valeur("SELECT EXISTS (SELECT 1 FROM acceptation_cluf WHERE version_cluf=?)", {VERSION_CLUF})
               .entier() == 1;
}

// Records the version it is given, not VERSION_CLUF, so cluf_accepte turns true only if the caller
// passes that same version. The name is trimmed and checked before any write, so a name made of
// spaces leaves nothing behind.
void enregistrer_acceptation(bd::Connexion& conn, const std::string& version, const std::string& texte,
                             const std::string& nom) {
    const std::string nom_net = texte::rogner(nom);
    if (nom_net.empty()) throw ErreurValidation("Le nom est requis pour accepter.");
    bd::PointSauvegarde sp(conn, "acceptation_cluf");
    // A licence text already stored under a conflicting key is kept as it was, which lets a second
    // acceptance of the same version go through this line.
    conn.executer("INSERT OR IGNORE INTO cluf (version, texte) VALUES (?,?)", {version, texte});
    conn.executer("INSERT INTO acceptation_cluf (version_cluf, nom_saisi) VALUES (?,?)", {version, nom_net});
    sp.valider();
    conn.commit();
}

bool emetteur_configure(bd::Connexion& conn) {
    return conn.valeur("SELECT EXISTS (SELECT 1 FROM emetteur)").entier() == 1;
}

}  // namespace moteur::premier_demarrage

// ------------------------------------------------------------ first-run configuration

namespace moteur::premier_demarrage {

// Compares codes trimmed and case-folded, so "eco" and " ECO " clash; case folding through QString
// also covers accented letters. Blank codes are skipped here, since two blanks are not a
// duplicate, and lire_taxes_perso rejects them itself. Anything but an array passes without error.
void refuser_codes_en_double(const Json& liste) {
    if (!liste.is_array()) return;
    std::set<std::string> codes_vus;
    for (const Json& entree : liste) {
        const std::string code = texte::rogner(json_membre_texte(entree, "code").value_or(""));
        if (code.empty()) continue;
        const std::string cle = QString::fromStdString(code).toCaseFolded().toStdString();
        if (!codes_vus.insert(cle).second) {
            throw ErreurValidation("Deux taxes personnalisées portent le code « " + code + " ».");
        }
    }
}

int jours_dans_mois(int mois) {
    // February counts 29 days because a year end is kept without its year.
    static constexpr int JOURS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mois < 1 || mois > 12) throw ErreurValidation("Le mois de fin d'année doit être entre 1 et 12.");
    return JOURS[mois - 1];
}

// Gives month and day padded to two digits: 3 and 31 become "03-31", while 2 and 30 throw. The
// month range is checked inside jours_dans_mois, which is reached only when the day is at least 1.
std::string fin_annee_mmjj(int mois, int jour) {
    if (jour < 1 || jour > jours_dans_mois(mois)) {
        throw ErreurValidation("Ce jour n'existe pas dans le mois choisi pour la fin de l'année.");
    }
    const auto deux_chiffres = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    return deux_chiffres(mois) + "-" + deux_chiffres(jour);
}

namespace {

using texte::rogner;

// A nested answer; an empty record when absent.
Json sous_record(const Json& d, const char* cle) {
    const Json v = json_membre(d, cle);
    // Only null is replaced: a value of another type comes back as it is, which is how valider can
    // also fetch the taxes_perso array through here.
    return v.is_null() ? Json::object() : v;
}

// Trimmed, nothing when blank.
std::optional<std::string> numero(const Json& d, const char* cle) {
    const auto v = json_membre_texte(d, cle);
    if (!v) return std::nullopt;
    std::string t = rogner(*v);
    if (t.empty()) return std::nullopt;
    return t;
}

struct TaxePerso {
    std::string code;
    std::string nom;
    Decimal taux;
    std::string base;
};

// The custom taxes, checked in list order: a code, not used twice (letter
// case aside), and a readable rate.
std::vector<TaxePerso> lire_taxes_perso(const Json& liste) {
    std::vector<TaxePerso> taxes;
    // Runs over the whole list first, so a repeated code is reported before a missing code or a
    // bad rate, wherever they stand.
    refuser_codes_en_double(liste);
    for (const Json& entree : liste) {
        TaxePerso t;
        t.code = rogner(json_membre_texte(entree, "code").value_or(""));
        if (t.code.empty()) throw ErreurValidation("Chaque taxe personnalisée a un code.");
        const auto nom = json_membre_texte(entree, "nom");
        // An absent or empty name falls back on the code. The name is not trimmed, so one made of
        // spaces is kept.
        t.nom = nom && !nom->empty() ? *nom : t.code;
        t.taux = decimal_qc(json_membre_texte(entree, "taux").value_or(""));
        const auto base = json_membre_texte(entree, "base");
        t.base = base && !base->empty() ? *base : "sous_total";
        taxes.push_back(std::move(t));
    }
    return taxes;
}

// The checked answers, built by valider and only read afterwards. Under the regime "sans" the
// numbers, the date and the taxes stay empty; an empty numerotation means none was given, and then
// none is written.
struct Configuration {
    Json entreprise;
    std::string regime;
    std::optional<std::string> no_tps;
    std::optional<std::string> no_tvq;
    std::optional<std::string> date_inscription;  // registered companies only
    std::vector<TaxePerso> taxes;
    std::optional<Json> numerotation;
    Json textes;
};

// Checks the answers without touching the database and throws at the first problem, so the order
// of the steps decides which message the user sees.
Configuration valider(const Json& d) {
    Configuration c;
    c.entreprise = sous_record(d, "entreprise");
    if (rogner(json_membre_texte(c.entreprise, "nom_legal").value_or("")).empty()) {
        throw ErreurValidation("Le nom légal de l'entreprise est requis.");
    }
    // Left empty, the trade name is the legal name.
    if (rogner(json_membre_texte(c.entreprise, "nom_commercial").value_or("")).empty()) {
        // Written back into the local copy of the answers, so inserer_emetteur stores the
        // filled-in name without repeating this rule.
        c.entreprise["nom_commercial"] = rogner(json_membre_texte(c.entreprise, "nom_legal"));
    }
    // As stored: the trade name unchanged, the legal name trimmed.
    verifier_nom_entreprise(json_membre_texte(c.entreprise, "nom_commercial"), "nom commercial");
    verifier_nom_entreprise(rogner(json_membre_texte(c.entreprise, "nom_legal")), "nom légal");
    Json regime = json_membre(d, "regime");
    if (regime.is_null()) regime = "sans";
    // The type is tested first, so the get<std::string> below always has a string to read.
    if (!regime.is_string() || (regime != "sans" && regime != "tps_tvq" && regime != "personnalise")) {
        throw ErreurValidation("Régime inconnu.");
    }
    c.regime = regime.get<std::string>();
    // Tax numbers or a registration date sent along with "sans" are dropped, not stored.
    if (c.regime != "sans") {
        c.no_tps = numero(d, "no_tps");
        c.no_tvq = numero(d, "no_tvq");
        c.date_inscription = saisies::date_iso(numero(d, "date_inscription"), "Date d'inscription");
    }
    if (c.regime == "tps_tvq") {
        c.taxes.push_back({"TPS", "Taxe sur les produits et services", decimal_qc(json_membre_texte(d, "taux_tps").value_or("")),
                           "sous_total"});
        c.taxes.push_back({"TVQ", "Taxe de vente du Québec", decimal_qc(json_membre_texte(d, "taux_tvq").value_or("")),
                           "sous_total"});
    }
    const Json perso = sous_record(d, "taxes_perso");
    // An absent list arrives here as an empty object, fails is_array and is refused like an empty
    // array.
    if (c.regime == "personnalise" && (!perso.is_array() || perso.empty())) {
        throw ErreurValidation("Mode personnalisé : au moins une taxe, ou choisissez « Sans taxes ».");
    }
    if (const Json bloc = json_membre(d, "numerotation"); json_vrai(bloc)) c.numerotation = bloc;
    // Without a numbering block the default one is checked instead, but c.numerotation stays empty
    // so that nothing is written for it.
    config::valider_numerotation(c.numerotation.value_or(config::NUMEROTATION_DEFAUT));
    if (c.regime == "personnalise") c.taxes = lire_taxes_perso(perso);
    c.textes = sous_record(d, "textes");
    return c;
}

// The issuer row knows two states only: both "tps_tvq" and "personnalise" become "inscrit".
std::string regime_emetteur(const Configuration& c) { return c.regime == "sans" ? "petit_fournisseur" : "inscrit"; }

// Expects a Configuration from valider: the legal name is dereferenced without a test because a
// blank one was refused there. The values must follow the order of the column list.
void inserer_emetteur(bd::Connexion& conn, const Configuration& c) {
    const Json& e = c.entreprise;
    const Json& t = c.textes;
    conn.executer(
        "INSERT INTO emetteur (nom_legal, nom_commercial, neq, rbq, adresse, telephone, courriel, regime, no_tps, "
        "no_tvq, conditions_paiement, instructions_paiement, texte_pied, langue_defaut) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {rogner(*json_membre_texte(e, "nom_legal")), json_membre_texte(e, "nom_commercial"), json_membre_texte(e, "neq"), json_membre_texte(e, "rbq"),
         json_membre_texte(e, "adresse"), json_membre_texte(e, "telephone"), json_membre_texte(e, "courriel"),
         regime_emetteur(c), c.no_tps, c.no_tvq, json_membre_texte(t, "conditions_paiement"),
         json_membre_texte(t, "instructions_paiement"), json_membre_texte(t, "texte_pied"), json_membre_texte(t, "langue_defaut").value_or("fr")});
}

}  // namespace

namespace {

// The backup setting as found, with the first place set, a second place set
// only when one was typed, and the asking mode when none was chosen yet.
Json places_sauvegarde(bd::Connexion& conn, const ReglagesDepart& r) {
    // Starts from the stored setting so that its other keys survive the rewrite.
    Json sv = config::lire(conn, "sauvegarde");
    if (!sv.is_object()) sv = Json::object();
    if (!sv.contains("mode")) sv["mode"] = "demander";
    const std::string premier = rogner(r.dossier_sauvegarde);
    sv["dossier"] = premier.empty() ? chemins::destination_sauvegarde_defaut().string() : premier;
    // A blank second place leaves any dossier2 already stored as it is.
    if (const std::string second = rogner(r.dossier_sauvegarde2); !second.empty()) sv["dossier2"] = second;
    return sv;
}

}  // namespace

// Without the starting settings, neither the year end nor the backup places are written.
void appliquer_configuration(bd::Connexion& conn, const Json& d) { appliquer_configuration(conn, d, std::nullopt); }

void appliquer_configuration(bd::Connexion& conn, const Json& d, const std::optional<ReglagesDepart>& reglages) {
    if (emetteur_configure(conn)) {
        throw ErreurValidation("Cette entreprise est déjà configurée : la configuration de départ ne s'applique "
                               "qu'une fois.");
    }
    const Configuration c = valider(d);
    // Worked out before the savepoint opens, so an impossible day stops the set-up with nothing
    // written. The empty text used without settings is never stored.
    const std::string fin_annee = reglages ? fin_annee_mmjj(reglages->mois_fin, reglages->jour_fin) : std::string();
    // Read once, so every date written below agrees even if midnight passes meanwhile.
    const std::string aujourdhui = horloge::aujourdhui_iso();

    // Each rate from the day it really took effect when it is a known Quebec
    // rate, else from the registration date, else from today: an invoice
    // dated before the set-up day must still find its rates.
    std::vector<std::string> debuts;
    // Fills debuts in step with c.taxes: debuts[i] belongs to taxes[i]. Known rates are looked up
    // only for the base "sous_total". A custom rate that is not known, with a registration in
    // March and a set-up in June, starts in March.
    for (const TaxePerso& t : c.taxes) {
        const auto connu = t.base == "sous_total" ? taxes::debut_taux_connu(t.code, t.taux) : std::nullopt;
        debuts.push_back(connu.value_or(c.date_inscription.value_or(aujourdhui)));
    }
    // The regime's history starts at the registration, else on the set-up
    // day: a registration of unknown date leaves the regime before it
    // unknown, never guessed from the rates.
    const std::string debut_regime = c.date_inscription.value_or(aujourdhui);
    const bool inscription_sans_date = c.regime != "sans" && !c.date_inscription;

    bd::PointSauvegarde sp(conn, "configuration_depart");
    inserer_emetteur(conn, c);
    conn.executer(
        "INSERT INTO regime_historique (date_effet, regime, no_tps, no_tvq, note) "
        "VALUES (?, ?, ?, ?, 'Configuration du départ')",
        {debut_regime, regime_emetteur(c), c.no_tps, c.no_tvq});
    std::int64_t ordre = 0;
    // Works by index because it needs the tax and its start date together. The tax itself is
    // created before its rate is entered, and the issuer row is already in when the company's
    // province is asked for.
    const auto saisir = [&](std::size_t i) {
        const TaxePerso& t = c.taxes[i];
        // The harmonised tax is charged at a province's rate: the set-up
        // asks none, so the likeliest one is given.
        const std::string province =
            provinces::harmonisee(t.code)
                ? provinces::province_harmonisee_probable(provinces::de_l_entreprise(conn), t.nom, t.taux, debuts[i])
                : std::string();
        taxes::saisir_taux(conn, {t.code, t.taux, t.base, debuts[i], std::nullopt, std::nullopt, province});
    };
    // Here both taxes exist before either rate is entered; custom taxes are created and rated one
    // at a time, in list order. Under "sans" the list is empty and the other branch does nothing.
    if (c.regime == "tps_tvq") {
        for (const TaxePerso& t : c.taxes) taxes::creer_taxe(conn, t.code, t.nom, ++ordre);
        for (std::size_t i = 0; i < c.taxes.size(); ++i) saisir(i);
    } else {
        for (std::size_t i = 0; i < c.taxes.size(); ++i) {
            taxes::creer_taxe(conn, c.taxes[i].code, c.taxes[i].nom, ++ordre);
            saisir(i);
        }
    }
    config::ecrire(conn, fermeture::CLE_CONFIGUREE_LE, aujourdhui);
    // Marks the set-up day as the limit before which the regime is unknown, matching the history
    // row, which then starts that same day.
    if (inscription_sans_date) config::ecrire(conn, taxes::CLE_REGIME_INCONNU_AVANT, aujourdhui);
    if (c.numerotation) config::ecrire_numerotation(conn, *c.numerotation);
    if (reglages) {
        config::ecrire(conn, fermeture::CLE_FIN_ANNEE, fin_annee);
        config::ecrire(conn, "sauvegarde", places_sauvegarde(conn, *reglages));
    }
    sp.valider();
    conn.commit();
}

// Refuses characters of the Unicode control category, such as tab and line feed. The field name is
// placed after "Le " in the message, so pass a masculine noun in lower case, such as "nom légal".
void verifier_nom_entreprise(const std::optional<std::string>& nom, const std::string& champ) {
    const QString texte = texte::depuis_utf8(nom);
    const bool controle =
        std::any_of(texte.begin(), texte.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (controle) {
        throw ErreurValidation("Le " + champ +
                               " ne peut pas contenir de saut de ligne, de tabulation ni d'autre caractère invisible.");
    }
}

// ------------------------------------------------------------ issuer changes

namespace {

// The issuer's columns that the company page may change (the only names an
// UPDATE is built from), each with its name in a sentence and its length:
// the names and one-line fields, and the texts of several lines.
const std::map<std::string, std::pair<std::string, std::size_t>> REGLE_EMETTEUR = {
    {"nom_legal", {"Le nom légal", saisies::LONGUEUR_NOM}},
    {"nom_commercial", {"Le nom commercial", saisies::LONGUEUR_NOM}},
    {"adresse", {"L'adresse", saisies::LONGUEUR_TEXTE}},
    {"telephone", {"Le téléphone", saisies::LONGUEUR_LIGNE}},
    {"cellulaire", {"Le cellulaire", saisies::LONGUEUR_LIGNE}},
    {"courriel", {"Le courriel", saisies::LONGUEUR_LIGNE}},
    {"site_web", {"Le site web", saisies::LONGUEUR_LIGNE}},
    {"neq", {"Le NEQ", saisies::LONGUEUR_LIGNE}},
    {"rbq", {"Le numéro RBQ", saisies::LONGUEUR_LIGNE}},
    {"no_tps", {"Le numéro de TPS", saisies::LONGUEUR_LIGNE}},
    {"no_tvq", {"Le numéro de TVQ", saisies::LONGUEUR_LIGNE}},
    {"conditions_paiement", {"Les conditions de paiement", saisies::LONGUEUR_TEXTE}},
    {"instructions_paiement", {"Les instructions de paiement", saisies::LONGUEUR_TEXTE}},
    {"texte_pied", {"Le texte du bas de page", saisies::LONGUEUR_TEXTE}},
};

// Gives nothing both for a column that was not sent and for one sent blank; callers cannot tell
// the two apart.
std::optional<std::string> valeur_de(const ChampsEmetteur& champs, const std::string& colonne) {
    for (const auto& [c, v] : champs) {
        if (c == colonne) return v;
    }
    return std::nullopt;
}

}  // namespace

// Updates only the columns sent; the others keep their stored value. The legal name must be sent
// every time, even when it has not changed. Every check comes before the single UPDATE.
void enregistrer_entreprise(bd::Connexion& conn, const ChampsEmetteur& champs) {
    ChampsEmetteur propres;
    for (const auto& [colonne, valeur] : champs) {
        // Column names are joined into the SQL text, where they cannot be bound as parameters, so
        // only those in the table may pass. An unknown one is a caller's mistake, hence not an
        // ErreurValidation.
        if (REGLE_EMETTEUR.count(colonne) == 0) {
            throw std::invalid_argument("colonne de l'émetteur inconnue : " + colonne);
        }
        const std::string t = rogner(valeur);
        // A field blank after trimming is stored as no value rather than as empty text.
        propres.emplace_back(colonne, t.empty() ? std::nullopt : std::optional<std::string>(t));
    }
    const auto legal = valeur_de(propres, "nom_legal");
    if (!legal) throw ErreurValidation("Le nom légal est requis.");
    // Left empty, the trade name is the legal name, as the assistant has it.
    for (auto& [colonne, valeur] : propres) {
        // Applies only when the trade name was sent blank; when it was not sent, the stored one
        // stays.
        if (colonne == "nom_commercial" && !valeur) valeur = legal;
    }
    const auto commercial = valeur_de(propres, "nom_commercial");
    verifier_nom_entreprise(legal, "nom légal");
    verifier_nom_entreprise(commercial, "nom commercial");
    for (const auto& [colonne, valeur] : propres) {
        const auto& [quoi, longueur] = REGLE_EMETTEUR.at(colonne);
        saisies::texte(valeur, quoi, longueur);
    }

    std::string affectations;
    bd::Parametres parametres;
    for (const auto& [colonne, valeur] : propres) {
        // Names and parameters are added in the same pass to keep their order equal: nom_legal
        // then neq gives "nom_legal=?, neq=?". The list is never empty, since the legal name is
        // required.
        affectations += (affectations.empty() ? "" : ", ") + colonne + "=?";
        parametres.push_back(bd::Valeur(valeur));
    }
    // There is no WHERE clause: this relies on the table holding a single issuer, which the
    // once-only set-up maintains.
    conn.executer("UPDATE emetteur SET " + affectations, parametres);
}

// Gives nothing before the set-up has created the issuer.
std::optional<std::map<std::string, std::string>> lire_entreprise(bd::Connexion& conn) {
    const std::optional<bd::Ligne> emetteur = conn.premiere("SELECT * FROM emetteur LIMIT 1");
    if (!emetteur) return std::nullopt;
    std::map<std::string, std::string> champs;
    // Only the editable columns are returned, so the regime and the default language are left out,
    // and the keys are ones enregistrer_entreprise accepts.
    for (const auto& [colonne, regle] : REGLE_EMETTEUR) champs[colonne] = (*emetteur)[colonne].texte();
    return champs;
}

}  // namespace moteur::premier_demarrage
