/*
 * Turns the backup settings and the last results per place into typed values, and back into JSON
 * kept in the settings store through the connection. Reading is lenient: a value of the wrong
 * shape gives empty settings or no result instead of an error. The settings writer leaves the
 * commit to its caller, while the result writer commits or rolls back by itself. A separate check,
 * which reads no setting, tells whether a folder path can exist on this computer before one is
 * made there.
 */
#include "moteur/securite/reglages_sauvegarde.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <algorithm>

namespace moteur::sauvegarde {

namespace {

std::string membre_texte(const Json& objet, const char* cle) {
    return json_membre_texte(objet, cle).value_or(std::string());
}

// The stored form of an issue. Changing one of these words makes results already recorded under
// the old one read as none.
const char* nom_issue(Issue issue) {
    switch (issue) {
    case Issue::reussie: return "reussie";
    case Issue::echouee: return "echouee";
    case Issue::absente: return "absente";
    }
    return "echouee";
}

// Searches through `nom_issue`, so both directions share one spelling. A new Issue must join this
// list too, or its records read back as absent.
std::optional<Issue> issue_de(const std::string& nom) {
    for (Issue i : {Issue::reussie, Issue::echouee, Issue::absente}) {
        if (nom == nom_issue(i)) return i;
    }
    return std::nullopt;
}

const char* cle_resultat(Endroit endroit) {
    return endroit == Endroit::premier ? CLE_RESULTAT_PREMIER : CLE_RESULTAT_SECOND;
}

// Inner blanks stay: "  /mnt/mes copies " gives "/mnt/mes copies", and a text of blanks only gives
// an empty string.
std::string sans_blancs(const std::string& s) {
    const auto debut = s.find_first_not_of(" \t\r\n\f\v");
    if (debut == std::string::npos) return {};
    const auto fin = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(debut, fin - debut + 1);
}

}  // namespace

std::string Reglages::mode_effectif() const { return mode.empty() ? std::string(MODE_DEMANDER) : mode; }

std::filesystem::path Reglages::premier_endroit() const {
    if (!dossier.empty()) return std::filesystem::path(dossier);
    return chemins::destination_sauvegarde_defaut();
}

std::optional<std::string> Reglages::second_endroit() const {
    std::string s = sans_blancs(dossier2);
    if (s.empty()) return std::nullopt;
    return s;
}

bool endroit_introuvable(const std::filesystem::path& dossier) {
    namespace fs = std::filesystem;
    if (dossier.empty()) return false;
    // A place written on another system (C:\Users\…, \\NAS\…) or named
    // from no folder at all ("Sauvegardes") would be made under whatever
    // folder the program happens to run in.
    if (!dossier.is_absolute()) return true;
    const fs::path lieu = plateforme::forme_canonique(dossier);
    // Accepted before any look at the disk, since this folder may not have been made yet.
    if (lieu == plateforme::forme_canonique(chemins::destination_sauvegarde_defaut())) return false;
    // Before the folder's presence: an unplugged medium leaves its empty
    // mount folder behind, on the system disk.
    if (plateforme::support_amovible_absent(lieu)) return true;
    std::error_code ec;
    if (fs::is_directory(dossier, ec)) return false;
    // Climbs to the nearest folder that exists; the root ends the loop, being its own parent. For
    // /srv/copies/base with /srv present but not copies, it stops at /srv and the place is
    // accepted, unless /srv is one of the accounts' roots. With /srv missing too, it reaches / and
    // the place is refused.
    fs::path existant = lieu.parent_path();
    while (existant != existant.root_path() && !fs::is_directory(existant, ec)) existant = existant.parent_path();
    const auto& comptes = plateforme::RACINES_DES_COMPTES;
    return existant == existant.root_path() || std::find(comptes.begin(), comptes.end(), existant) != comptes.end();
}

void exiger_premier_endroit(const std::filesystem::path& dossier) {
    if (!endroit_introuvable(dossier)) return;
    throw ErreurValidation("Le 1er endroit de sauvegarde n'existe pas sur cet ordinateur : « " + dossier.string() +
                           " ». Choisissez-en un autre dans ⚙ Paramètres → Sauvegarde.");
}

Reglages lire_reglages(bd::Connexion& conn) {
    const Json cfg = config::lire(conn, CLE_REGLAGES, Json::object());
    Reglages r;
    if (!cfg.is_object()) return r;
    r.mode = membre_texte(cfg, "mode");
    r.dossier = membre_texte(cfg, "dossier");
    r.dossier2 = membre_texte(cfg, "dossier2");
    return r;
}

void ecrire_reglages(bd::Connexion& conn, const Reglages& r) {
    // Starts from the stored object, so that members unknown to `Reglages` survive the write.
    Json cfg = config::lire(conn, CLE_REGLAGES, Json::object());
    if (!cfg.is_object()) cfg = Json::object();
    const auto poser = [&cfg](const char* cle, const std::string& valeur) {
        if (valeur.empty()) {
            cfg[cle] = nullptr;
        } else {
            cfg[cle] = valeur;
        }
    };
    poser("mode", r.mode);
    poser("dossier", r.dossier);
    poser("dossier2", r.dossier2);
    config::ecrire(conn, CLE_REGLAGES, cfg);
}

std::optional<ResultatEndroit> dernier_resultat(bd::Connexion& conn, Endroit endroit) {
    const Json v = config::lire(conn, cle_resultat(endroit));
    if (!v.is_object()) return std::nullopt;
    const std::optional<Issue> issue = issue_de(membre_texte(v, "issue"));
    if (!issue) return std::nullopt;
    ResultatEndroit r;
    r.issue = *issue;
    r.date = membre_texte(v, "date");
    r.dossier = membre_texte(v, "dossier");
    r.message = membre_texte(v, "message");
    r.horloge = membre_texte(v, "horloge");
    return r;
}

void noter_resultat(bd::Connexion& conn, Endroit endroit, const ResultatEndroit& r) noexcept {
    try {
        Json note{{"issue", nom_issue(r.issue)}, {"date", r.date}, {"dossier", r.dossier}, {"message", r.message}};
        // The note is built afresh each time, so a run without clock trouble carries no earlier
        // warning over.
        if (!r.horloge.empty()) note["horloge"] = r.horloge;
        config::ecrire(conn, cle_resultat(endroit), note);
        conn.commit();
    } catch (...) {
        // A rollback that threw would leave a noexcept function and end the program, hence the
        // inner catch.
        try {
            conn.rollback();
        } catch (...) {
        }
    }
}

std::string derniere_reussie(bd::Connexion& conn) {
    const Json v = config::lire(conn, CLE_DERNIERE_OK);
    return membre_texte(v, "date");
}

std::string horloge_douteuse(bd::Connexion& conn) {
    for (const Endroit e : {Endroit::premier, Endroit::second}) {
        const auto r = dernier_resultat(conn, e);
        // A warning kept with a failed or absent place is passed over, and the second place is
        // then asked.
        if (r && r->issue == Issue::reussie && !r->horloge.empty()) return r->horloge;
    }
    return {};
}

}  // namespace moteur::sauvegarde
