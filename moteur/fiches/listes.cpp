/*
 * Manages the small name lists offered on the cards through one table of descriptions, from which
 * the SQL for each list is assembled. Table and column names pass through nom_sql, while the
 * entries' names are bound as parameters. Adding a name first looks for a look-alike, compared
 * without accents, case or punctuation, and reuses or revives it instead of creating a second one.
 * Archiving and reviving change an entry's state and keep its row. Payment terms, which carry a
 * number of days, and the default delivery mode have their own functions.
 */
#include "moteur/fiches/listes.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"
#include "moteur/stockage/config.h"

#include <QString>

#include <stdexcept>

namespace moteur::listes {

namespace {

// A name placed into SQL text: lower-case letters and underscores only, so
// even an edited list description cannot carry anything but a plain name.
const std::string& nom_sql(const std::string& nom) {
    // These are logic errors rather than validation errors: the names come from the descriptions
    // below, not from what a user types.
    if (nom.empty()) throw std::logic_error("nom SQL vide");
    for (const char c : nom) {
        if (!((c >= 'a' && c <= 'z') || c == '_')) throw std::logic_error("nom SQL refusé : " + nom);
    }
    return nom;
}

std::string de_la_table(const Liste& l) { return " FROM " + nom_sql(l.table); }

// "archive_le=?" plus the active flag when the list keeps one in step.
std::string affectation_etat(const Liste& l, bool vivant) {
    std::string sql = "archive_le=" + std::string(vivant ? "NULL" : "?");
    if (l.actif && l.actif_suit_archive) sql += ", " + nom_sql(*l.actif) + "=" + (vivant ? "1" : "0");
    return sql;
}

std::vector<std::string> premiere_colonne(bd::Connexion& conn, const std::string& sql,
                                          const bd::Parametres& parametres = {}) {
    std::vector<std::string> noms;
    conn.pour_chaque(sql, parametres, [&](const bd::Ligne& l) { noms.push_back(l[0].texte()); });
    return noms;
}


}  // namespace

const std::vector<std::pair<std::string, Liste>>& LISTES() {
    // Built once, at the first call, and kept until the program ends; the references that liste
    // returns rely on this.
    static const std::vector<std::pair<std::string, Liste>> listes = {
        {"mode_livraison", {"mode_livraison", "nom", "ordre", std::nullopt, "modes de livraison", "actif"}},
        {"methode_paiement", {"methode_paiement", "nom", "ordre", std::nullopt, "modes de paiement", "actif"}},
        {"condition_paiement",
         {"condition_paiement", "nom", "ordre", std::nullopt, "conditions de paiement", "actif"}},
        {"fournisseur", {"fournisseur", "nom", std::nullopt, "systeme", "fournisseurs", "actif", false}},
        {"categorie_fournisseur",
         {"categorie_fournisseur", "nom", "ordre", std::nullopt, "catégories de fournisseurs", std::nullopt}},
    };
    return listes;
}

// An unknown key throws instead of returning an empty description, so no SQL is ever built from
// one.
const Liste& liste(std::string_view cle) {
    for (const auto& [k, l] : LISTES()) {
        if (k == cle) return l;
    }
    throw std::out_of_range("liste inconnue : " + std::string(cle));
}

// Reduces a name to the key used to compare look-alikes: "Été-2" and "ETE 2" both give "ete2". A
// text with no letter or digit gives an empty key.
std::string _normaliser(const std::optional<std::string>& texte) {
    // Decomposition has to come first: it splits "é" into "e" and a separate mark, which the loop
    // below can then drop.
    const QString decompose = texte::depuis_utf8(texte).normalized(QString::NormalizationForm_KD);
    QString sans_marques;
    for (const char32_t c : decompose.toUcs4()) {
        if (QChar::combiningClass(c) == 0) sans_marques.append(QString::fromUcs4(&c, 1));
    }
    std::u32string garde;
    // Goes through whole code points rather than UTF-16 units, so a letter stored as a surrogate
    // pair is judged as one character.
    for (const char32_t c : sans_marques.toLower().toUcs4()) {
        if (QChar::isLetter(c) || QChar::isNumber(c)) garde.push_back(c);
    }
    return QString::fromUcs4(garde.data(), static_cast<qsizetype>(garde.size())).toStdString();
}

std::pair<std::string, std::string> _colnom(std::string_view cle) {
    const Liste& l = liste(cle);
    return {l.table, l.colonne_nom};
}

namespace {

// The living entries' names, in the given order.
std::vector<std::string> vivantes(bd::Connexion& conn, const Liste& l, const std::string& ordre) {
    // A NULL flag counts as active. Lists without a flag are filtered on the archive date alone.
    const std::string actif = l.actif ? " AND COALESCE(" + nom_sql(*l.actif) + ", 1) <> 0" : "";
    return premiere_colonne(conn, "SELECT " + nom_sql(l.colonne_nom) + de_la_table(l) + " WHERE archive_le IS NULL" +
                                      actif + " ORDER BY " + ordre);
}

}  // namespace

std::vector<std::string> actives(bd::Connexion& conn, std::string_view cle) {
    const Liste& l = liste(cle);
    const std::string par_nom = nom_sql(l.colonne_nom) + " COLLATE FRANCAIS";
    // Where the list has an order column it leads, and the French name settles ties.
    return vivantes(conn, l, l.ordre ? nom_sql(*l.ordre) + ", " + par_nom : par_nom);
}

std::vector<std::string> actives_par_nom(bd::Connexion& conn, std::string_view cle) {
    const Liste& l = liste(cle);
    return vivantes(conn, l, nom_sql(l.colonne_nom) + " COLLATE FRANCAIS");
}

std::vector<std::string> archivees(bd::Connexion& conn, std::string_view cle) {
    const Liste& l = liste(cle);
    const std::string& nom = nom_sql(l.colonne_nom);
    return premiere_colonne(conn, "SELECT " + nom + de_la_table(l) + " WHERE archive_le IS NOT NULL ORDER BY " + nom +
                                      " COLLATE FRANCAIS");
}

// The key is computed in C++, so the whole table is read and compared row by row. An archived
// match wins over a living one, whichever comes first in the table.
std::optional<Semblable> chercher_semblable(bd::Connexion& conn, std::string_view cle,
                                            const std::optional<std::string>& nom) {
    const Liste& l = liste(cle);
    const std::string cible = _normaliser(nom);
    // Without this return, a name made only of punctuation would match any stored name whose key
    // is empty too.
    if (cible.empty()) return std::nullopt;
    std::optional<std::string> archivee, vivante;
    conn.pour_chaque("SELECT " + nom_sql(l.colonne_nom) + ", archive_le" + de_la_table(l), {},
                     [&](const bd::Ligne& r) {
                         const auto stocke = r[0].texte_opt();
                         if (_normaliser(stocke) != cible) return;
                         const bool archive = !r[1].texte().empty();
                         auto& trouve = archive ? archivee : vivante;
                         // Keeps the first match of each kind; later ones do not replace it.
                         if (!trouve) trouve = stocke.value_or("");
                     });
    if (archivee) return Semblable{*archivee, true};
    if (vivante) return Semblable{*vivante, false};
    return std::nullopt;
}

// Returns the name as stored, which callers must use in place of the typed one. Adding "cheque"
// while "Chèque" is archived revives it and returns "Chèque"; if it is living, nothing is written.
std::string ajouter(bd::Connexion& conn, std::string_view cle, const std::optional<std::string>& nom) {
    const Liste& l = liste(cle);
    const std::string propre = texte::rogner(nom);
    if (propre.empty()) throw ErreurValidation("Nom : le champ est vide.");
    saisies::texte(propre, "Le nom", saisies::LONGUEUR_NOM);
    if (const auto semblable = chercher_semblable(conn, cle, propre)) {
        if (semblable->archivee) reactiver(conn, cle, semblable->nom);
        return semblable->nom;
    }
    // Only the name is given; the other columns take the defaults of the table.
    conn.executer("INSERT INTO " + nom_sql(l.table) + " (" + nom_sql(l.colonne_nom) + ") VALUES (?)", {propre});
    return propre;
}

std::vector<Condition> conditions_paiement(bd::Connexion& conn) {
    // The days stay optional: a term stored with NULL days is listed without a number.
    std::vector<Condition> conditions;
    conn.pour_chaque("SELECT nom, jours FROM condition_paiement WHERE actif=1 ORDER BY ordre, nom COLLATE FRANCAIS", {},
                     [&](const bd::Ligne& r) { conditions.push_back({r[0].texte(), r[1].entier_opt()}); });
    return conditions;
}

std::optional<std::int64_t> jours_condition(bd::Connexion& conn, const std::string& nom) {
    return conn.valeur("SELECT jours FROM condition_paiement WHERE nom=?", {nom}).entier_opt();
}

// Unlike ajouter, this does not look for look-alikes; a duplicate is caught only when the database
// refuses the row.
std::string ajouter_condition(bd::Connexion& conn, const std::optional<std::string>& nom, std::int64_t jours) {
    const std::string propre = texte::rogner(nom);
    if (propre.empty()) throw ErreurValidation("Nom : le champ est vide.");
    saisies::texte(propre, "Le nom", saisies::LONGUEUR_NOM);
    try {
        // The new term goes last: with a highest order of 4 it gets 5, and in an empty table
        // COALESCE makes it 1.
        conn.executer(
            "INSERT INTO condition_paiement (nom, jours, ordre, actif) "
            "VALUES (?, ?, (SELECT COALESCE(MAX(ordre), 0) + 1 FROM condition_paiement), 1)",
            {propre, jours});
    } catch (const ErreurBD& e) {
        // Only a duplicate becomes a message for the user. Other database errors are rethrown
        // unchanged.
        if (bd::est_doublon(e)) throw ErreurValidation("Nom : la condition « " + propre + " » existe déjà.");
        throw;
    }
    return propre;
}

void archiver(bd::Connexion& conn, std::string_view cle, const std::string& nom) {
    const Liste& l = liste(cle);
    const std::string& colonne = nom_sql(l.colonne_nom);
    // Only lists with a built-in marker need this query. A name not found passes through, and the
    // UPDATE then matches no row.
    if (l.systeme) {
        const auto ligne = conn.premiere("SELECT " + nom_sql(*l.systeme) + de_la_table(l) + " WHERE " + colonne + "=?",
                                         {nom});
        if (ligne && (*ligne)[0].vrai()) {
            throw ErreurValidation("« " + nom + " » fait partie du logiciel et ne peut pas être archivé.");
        }
    }
    // The test on archive_le keeps the first archive date when an entry is archived again. The
    // date is bound before the name because SET comes before WHERE.
    conn.executer("UPDATE " + nom_sql(l.table) + " SET " + affectation_etat(l, false) + " WHERE " + colonne +
                      "=? AND archive_le IS NULL",
                  {horloge::aujourdhui_iso(), nom});
}

void reactiver(bd::Connexion& conn, std::string_view cle, const std::string& nom) {
    const Liste& l = liste(cle);
    conn.executer("UPDATE " + nom_sql(l.table) + " SET " + affectation_etat(l, true) + " WHERE " +
                      nom_sql(l.colonne_nom) + "=?",
                  {nom});
}

// Picks the stored choice, or "Ramassage" when nothing usable is stored, provided that mode is
// still living. If it is not, the first living mode in list order is used, and an empty text when
// none is left.
std::string defaut_livraison(bd::Connexion& conn) {
    const Json stocke = config::lire(conn, "defaut_livraison");
    std::string voulu = "Ramassage";
    if (stocke.is_string() && !stocke.get<std::string>().empty()) voulu = stocke.get<std::string>();
    else if (!stocke.is_null() && !stocke.is_string()) voulu = stocke.dump();  // never a mode's name
    const auto vivants = actives(conn, "mode_livraison");
    for (const auto& mode : vivants) {
        if (mode == voulu) return mode;
    }
    return vivants.empty() ? std::string() : vivants.front();
}

void choisir_defaut_livraison(bd::Connexion& conn, const std::string& nom) {
    // The name is stored without a check against the list, since defaut_livraison compares it with
    // the living modes at each read.
    config::ecrire(conn, "defaut_livraison", nom);
}

}  // namespace moteur::listes
