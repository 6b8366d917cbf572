/*
 * Switches a record between active and archived with one UPDATE, counts what refers to it, and
 * searches existing clients for look-alikes of a probe. The search reduces the probe's fields and
 * each row's columns to the same flattened or digits-only form, then compares for equality, so
 * case and punctuation don't matter. Each match adds a reason, and the reasons later rank the
 * results.
 */
#include "moteur/fiches/archivage.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"

#include <QString>

#include <algorithm>
#include <stdexcept>

namespace moteur::archivage {

namespace {

// Only these two names ever reach the statements' text.
const char* table_archivable(std::string_view table) {
    // SQL cannot bind a table name as a parameter, so the name is joined into the statement, as a
    // literal from here and not the caller's text.
    if (table == "client") return "client";
    if (table == "article") return "article";
    throw std::invalid_argument("");
}

QString sans_espaces_autour(const std::optional<std::string>& v) { return texte::depuis_utf8(v).trimmed(); }

}  // namespace

void archiver(bd::Connexion& conn, std::string_view table, std::int64_t cible_id) {
    const char* nom = table_archivable(table);
    // Archiving again overwrites the earlier timestamp; an id that matches no row changes nothing.
    conn.executer(std::string("UPDATE ") + nom + " SET actif=0, archive_le=? WHERE id=?",
                  {horloge::horodatage_local(), cible_id});
}

void reactiver(bd::Connexion& conn, std::string_view table, std::int64_t cible_id) {
    const char* nom = table_archivable(table);
    conn.executer(std::string("UPDATE ") + nom + " SET actif=1, archive_le=NULL WHERE id=?", {cible_id});
}

Utilisation utilisation(bd::Connexion& conn, std::string_view table, std::int64_t cible_id) {
    const char* sql = table == "client" ? "SELECT COUNT(*) FROM facture WHERE client_id=?"
                                        : "SELECT COUNT(*) FROM ligne_facture WHERE article_id=?";
    return {conn.valeur(sql, {cible_id}).entier()};
}

std::string _plat(const std::optional<std::string>& v) {
    const QString base = texte::sans_accents(sans_espaces_autour(v).toLower());
    std::string plat;
    bool separateur = false;
    for (const QChar c : base) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            // The space is written only once a further letter or digit arrives, so runs collapse
            // and none is left at either end: "Roy--Lavoie !" gives "roy lavoie".
            if (separateur && !plat.empty()) plat.push_back(' ');
            separateur = false;
            plat.push_back(static_cast<char>(u));
        } else {
            separateur = true;
        }
    }
    return plat;
}

std::string _chiffres(const std::optional<std::string>& v) {
    std::u32string chiffres;
    // Walks whole code points, so digits beyond 16 bits are recognized too; "555-0100" gives
    // "5550100".
    for (const char32_t c : texte::depuis_utf8(v).toUcs4()) {
        if (QChar::category(c) == QChar::Number_DecimalDigit) chiffres.push_back(c);
    }
    return QString::fromUcs4(chiffres.data(), static_cast<qsizetype>(chiffres.size())).toStdString();
}

std::string _etiquette(const bd::Ligne& r) {
    std::vector<std::string> noms;
    for (const char* colonne : {"nom_famille", "prenom"}) {
        const std::string n = sans_espaces_autour(r[colonne].texte_opt()).toStdString();
        if (!n.empty()) noms.push_back(n);
    }
    // "Roy" and "Luc" give "Roy, Luc"; a single name stands alone, and the nom column serves only
    // when both are blank.
    std::string etiquette = noms.size() == 2 ? noms[0] + ", " + noms[1]
                            : noms.size() == 1 ? noms[0]
                                               : r["nom"].texte();
    const std::string compagnie = r["compagnie"].texte();
    if (!compagnie.empty()) etiquette += " \u2014 " + compagnie;
    if (etiquette.empty()) etiquette = "Client #" + std::to_string(r["id"].entier());
    return etiquette;
}

std::vector<Semblable> doublons_client(bd::Connexion& conn, const Sonde& sonde) {
    const std::string nom = _plat(sonde.nom_famille);
    const std::string prenom = _plat(sonde.prenom);
    const std::string compagnie = _plat(sonde.compagnie);
    const std::string telephone = _chiffres(sonde.telephone);
    const std::string courriel = _plat(sonde.courriel);
    // A first name alone starts no search, since it only refines a family name match below.
    if (nom.empty() && compagnie.empty() && telephone.empty() && courriel.empty()) return {};

    std::string sql =
        "SELECT id, nom, nom_famille, prenom, compagnie, telephone, cellulaire, courriel_affiche, actif, archive_le "
        "FROM client WHERE (systeme IS NULL OR systeme=0)";
    if (!sonde.inclure_archives) sql += " AND actif=1";

    const std::optional<std::int64_t> exclu =
        sonde.exclure_id && *sonde.exclure_id != 0 ? sonde.exclure_id : std::nullopt;
    std::vector<Semblable> trouves;
    // Rows are compared here because the flattened forms exist only in C++, not in the table.
    conn.pour_chaque(sql, {}, [&](const bd::Ligne& r) {
        const std::int64_t id = r["id"].entier();
        if (exclu && *exclu == id) return;
        std::vector<std::string> raisons;
        // Empty probe fields are skipped, otherwise they would match every client with that field
        // blank.
        if (!telephone.empty() &&
            (telephone == _chiffres(r["telephone"].texte_opt()) || telephone == _chiffres(r["cellulaire"].texte_opt())))
            raisons.emplace_back("même téléphone");
        if (!courriel.empty() && courriel == _plat(r["courriel_affiche"].texte_opt()))
            raisons.emplace_back("même courriel");
        if (!compagnie.empty() && compagnie == _plat(r["compagnie"].texte_opt()))
            raisons.emplace_back("même compagnie");
        if (!nom.empty() && nom == _plat(r["nom_famille"].texte_opt())) {
            // A matching first name changes the wording but adds no second reason, so it doesn't
            // raise the rank.
            const bool meme_prenom = !prenom.empty() && prenom == _plat(r["prenom"].texte_opt());
            raisons.emplace_back(meme_prenom ? "même nom et prénom" : "même nom");
        }
        if (raisons.empty()) return;
        trouves.push_back({id, std::move(raisons), !r["actif"].vrai(), _etiquette(r)});
    });
    // An archived client with one reason precedes an active one with three; equals keep the
    // query's row order.
    std::stable_sort(trouves.begin(), trouves.end(), [](const Semblable& a, const Semblable& b) {
        if (a.archive != b.archive) return a.archive;
        return a.raisons.size() > b.raisons.size();
    });
    return trouves;
}

}  // namespace moteur::archivage
