/*
 * Resolves the paths the program writes to, creating folders on the way, so asking for a path can
 * change the disk. The base, reminder settings, internal copies and scratch folders hang off
 * dossier_donnees; what the user sees hangs off dossier_visible. Both try once per process to take
 * over a folder under the former name before the new one is created, since an existing new folder
 * ends the take-over. The override, the demonstration kind and the failed take-overs are
 * process-wide state without a lock, so definir_dossier_donnees or activer_mode_demo must run
 * before the first path is asked for.
 */
#include "moteur/stockage/chemins.h"

#include "moteur/commun/erreurs.h"
#include "moteur/plateforme/plateforme.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <fstream>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::chemins {

namespace detail {
namespace {
// Uses the raising overload of fs::rename: the take-over learns of a refusal by the exception and
// then falls back to a copy.
void renommer_par_defaut(const fs::path& a, const fs::path& b) { fs::rename(a, b); }
}  // namespace
// Goes through a variable for the first move only. The last step of copier_puis_renommer calls
// fs::rename directly, so a replacement that raises still lets the copy succeed.
std::function<void(const fs::path&, const fs::path&)> renommer_dossier = renommer_par_defaut;
}  // namespace detail

namespace {

// Empty means the usual per-user folder. Being a function-local static, it is built at its first
// use, whatever the order in which globals are initialised.
std::optional<fs::path>& surcharge() {
    static std::optional<fs::path> dossier;
    return dossier;
}

// The writable side of MODE_DEMO, which is a const reference to it: a change here is seen at once
// by readers of MODE_DEMO.
std::optional<std::string> mode_demo;

// The new folders whose take-over failed in this process: a failed one (a
// copy of the whole former tree each time) is tried again at the next
// start, not at every path look-up.
std::set<fs::path>& reprises_echouees() {
    // Keyed by the new folder, so a failure for the data folder does not stop the attempt for the
    // visible one.
    static std::set<fs::path> echouees;
    return echouees;
}

// Tells whether there is nothing to take over. A plain file at `p` counts as content, and so does
// a folder that can't be listed, because is_empty gives false on error.
bool dossier_vide_ou_absent(const fs::path& p) {
    std::error_code ec;
    if (!fs::exists(p, ec)) return true;
    if (!fs::is_directory(p, ec)) return false;
    return fs::is_empty(p, ec);
}

// Called on the temporary copy, before its rename, so the note appears together with the data. Its
// failure makes copier_puis_renommer drop the whole copy.
void ecrire_note_reprise(const fs::path& dossier, const fs::path& ancien) {
    const fs::path note = dossier / "ANCIEN_DOSSIER_A_SUPPRIMER.txt";
    try {
        plateforme::ecrire_fichier_atomique(note, "Vos données ont été reprises depuis :\r\n" + ancien.string() +
                                                      "\r\n\r\nCet ancien dossier peut être supprimé — mais vérifiez "
                                                      "d'abord que tout est bien ici.\r\n");
    } catch (const std::exception&) {
        throw ErreurFichier("La note de reprise n'a pas pu être écrite.", note);
    }
}

// Copies the former tree beside the new folder, then puts it in place with
// one rename, so a half copy never looks like a complete data folder.
bool copier_puis_renommer(const fs::path& ancien, const fs::path& neuf) {
    fs::path temporaire = neuf;
    // Appends to the last name without a separator: "…/Zelo" becomes "…/Zelo.reprise_en_cours". As
    // a sibling it sits under the same parent as the target, which lets the final rename avoid a
    // second copy.
    temporaire += ".reprise_en_cours";
    std::error_code ec;
    try {
        // Clears what an interrupted attempt may have left, so stale files don't end up mixed into
        // the new copy.
        fs::remove_all(temporaire, ec);
        plateforme::creer_dossier_prive(temporaire);
        plateforme::copier_arbre(ancien, temporaire);
        ecrire_note_reprise(temporaire, ancien);
        // From here `neuf` is complete. `ancien` is not removed: the note leaves that to the user.
        fs::rename(temporaire, neuf);
        return true;
    } catch (...) {
        // The error_code overload keeps a failed clean-up from raising out of the handler; the
        // caller just gets false.
        fs::remove_all(temporaire, ec);
        return false;
    }
}

}  // namespace

fs::path dossier_programme() {
#ifdef ZELO_EMBALLE
    // Qt needs a live QCoreApplication to answer this, so a packaged build must create it first.
    return fs::path(QCoreApplication::applicationDirPath().toStdString());
#else
    std::error_code ec;
    const fs::path racine = fs::canonical(ZELO_RACINE_SOURCES, ec);
    // canonical gives an empty path on error, hence the return to the path as compiled in.
    return ec ? fs::path(ZELO_RACINE_SOURCES) : racine;
#endif
}

// Only records the path; dossier_donnees creates the folder when it is next called. The
// demonstration kind is left as it was.
void definir_dossier_donnees(const fs::path& chemin) { surcharge() = chemin; }

namespace {
// One-time take-over of a former folder: a move, or when the move is refused
// a complete copy put in place by one rename. True when `neuf` now holds the
// data (or there was nothing to take over); false when the copy failed and
// `ancien` is still the folder in use. Never raises.
bool _reprendre_ancien_dossier(const fs::path& ancien, const fs::path& neuf) {
    try {
        // Nothing to take over counts as success, which lets the caller go on and create the new
        // folder.
        if (dossier_vide_ou_absent(ancien)) return true;
        try {
            // A rename doesn't create missing parents, so the target's parent has to exist first.
            if (neuf.has_parent_path()) plateforme::creer_dossier_prive(neuf.parent_path());
            detail::renommer_dossier(ancien, neuf);
            // The former folder may have been made for everyone to read.
            plateforme::rendre_prive(neuf);
            return true;
        } catch (...) {
            // Reached for example when the two folders are on different volumes or when the system
            // refuses the move because a file is open.
            return copier_puis_renommer(ancien, neuf);
        }
    } catch (...) {
        return false;
    }
}

// Remembers failures only. After a failure for `neuf`, later calls return false at once without
// copying again; a success needs no record because callers first check that `neuf` is missing.
bool reprendre_une_fois_par_demarrage(const fs::path& ancien, const fs::path& neuf) {
    auto& echouees = reprises_echouees();
    if (echouees.contains(neuf)) return false;
    const bool reprise = _reprendre_ancien_dossier(ancien, neuf);
    if (!reprise) echouees.insert(neuf);
    return reprise;
}

}  // namespace

fs::path dossier_donnees() {
    // An override wins outright: no take-over is tried for it, so a folder chosen by the user
    // never receives the former product's data.
    if (const auto& s = surcharge()) {
        plateforme::creer_dossier_prive(*s);
        return *s;
    }
    const fs::path base = plateforme::dossier_appdata_local();
    const fs::path candidat = base / NOM_APP;
    std::error_code ec;
    if (!fs::exists(candidat, ec)) {
        const fs::path ancien = base / ANCIEN_NOM;
        // A failed take-over keeps the former folder in use; the next start
        // tries again since the new folder still does not exist.
        if (!reprendre_une_fois_par_demarrage(ancien, candidat)) return ancien;
    }
    // On a first installation neither folder exists: the take-over reports success with nothing
    // moved, and this line makes the new folder.
    plateforme::creer_dossier_prive(candidat);
    return candidat;
}

fs::path chemin_bd() { return dossier_donnees() / fichiers_des_donnees::BASE; }

fs::path chemin_config_rappel() { return dossier_donnees() / fichiers_des_donnees::RAPPEL; }

// Creates its folder on each call if needed, unlike dossier_brouillons, which only names one
// inside a data folder that does exist.
fs::path dossier_sauvegardes_local() {
    const fs::path d = dossier_donnees() / NOM_SAUVEGARDES_INTERNES;
    plateforme::creer_dossier_prive(d);
    return d;
}

fs::path dossier_brouillons() { return dossier_donnees() / fichiers_des_donnees::BROUILLONS; }

// --- Demonstration companies -------------------------------------------

const std::optional<std::string>& MODE_DEMO = mode_demo;

bool est_demo() { return mode_demo.has_value(); }

// With the override at R/demo/vierge, two parent_path calls give R, so a switch to "complete"
// lands in R/demo/complete and not in R/demo/vierge/demo/complete.
fs::path dossier_demos() {
    const auto& s = surcharge();
    // In a demonstration the override is R/demo/<kind>: climbing back to R
    // keeps a second switch from nesting demonstrations.
    if (s && est_demo()) return s->parent_path().parent_path() / fichiers_des_donnees::DEMOS;
    if (s) return *s / fichiers_des_donnees::DEMOS;
    return dossier_donnees() / fichiers_des_donnees::DEMOS;
}

// The comparison is exact, so "Vierge" is refused. As the kind becomes a folder name, this also
// limits the names that can reach the disk.
void exiger_demo(const std::string& sorte) {
    if (std::find(DEMOS.begin(), DEMOS.end(), sorte) == DEMOS.end()) {
        throw ErreurValidation("Démo inconnue : " + sorte);
    }
}

// The order matters. The kind is checked before anything changes, and dossier_demos must run
// before the override and mode_demo are set: with mode_demo already set, a plain override R would
// be climbed two levels too far.
void activer_mode_demo(const std::string& sorte) {
    exiger_demo(sorte);
    const fs::path dossier = dossier_demos() / sorte;
    definir_dossier_donnees(dossier);
    mode_demo = sorte;
}

// --- Visible folder tree ----------------------------------------------------

namespace {

constexpr char LISEZMOI[] = "LISEZMOI.txt";
constexpr char DOSSIER_VISIBLE_DEMO[] = "Documents de la démo";
// Paired by position with SOUS_DOSSIERS: a drawer added or moved there needs the same change here,
// as the loop in texte_lisezmoi indexes both with one counter.
constexpr std::array<std::string_view, 4> DESCRIPTIONS_TIROIRS = {
    "les PDF de vos documents", "les rapports Excel", "vos copies de sécurité", "les paquets pour le comptable"};

// "• Factures            : …": drawer names padded to 20 characters so the
// colons line up.
std::string ligne_tiroir(std::string_view tiroir, std::string_view description) {
    // Padding is done on a QString because it counts characters, not UTF-8 bytes: "Fermetures
    // d'année" is 18 characters but 19 bytes, and gets 2 spaces. A name longer than 20 is kept
    // whole.
    const QString nom = QString::fromUtf8(tiroir.data(), static_cast<qsizetype>(tiroir.size())).leftJustified(20, u' ');
    return "• " + nom.toStdString() + ": " + std::string(description);
}

std::string texte_lisezmoi() {
    std::vector<std::string> lignes = {
        std::string(NOM_APP) + " — " + SLOGAN,
        std::string(40, '='),
        "",
        "Ce dossier contient VOS affaires :",
        "",
    };
    for (std::size_t i = 0; i < SOUS_DOSSIERS.size(); ++i) {
        lignes.push_back(ligne_tiroir(SOUS_DOSSIERS[i], DESCRIPTIONS_TIROIRS[i]));
    }
    lignes.insert(lignes.end(), {
        "",
        "Sauvegardez CE dossier (clé USB, nuage) et vous avez tout.",
        "",
        "Pourquoi ici et pas dans Documents? Parce qu'un service de nuage",
        "synchronise souvent Documents : vos données partiraient au nuage sans",
        "que vous l'ayez demandé. Ici, elles restent sur VOTRE ordinateur.",
        "",
        "La base de données active, elle, vit ailleurs (dans le dossier de",
        "données de votre compte) — le logiciel s'en occupe tout seul. Pour en",
        "faire une copie : ⚙ Paramètres → Sauvegarde → Sauvegarder maintenant.",
        "",
        SIGNATURE,
    });
    // A UTF-8 byte order mark, then CRLF line ends, so that Windows text editors show the accents
    // and the lines correctly.
    std::string texte = "\xEF\xBB\xBF";
    for (const auto& ligne : lignes) texte += ligne + "\r\n";
    return texte;
}

fs::path tiroir_cree(std::string_view nom) {
    const fs::path d = dossier_visible(true) / nom;
    plateforme::creer_dossier_prive(d);
    return d;
}

}  // namespace

// In a demonstration the folder stays inside the demonstration's data, and the user's personal
// folder is neither read nor changed.
fs::path dossier_visible(bool creer) {
    if (est_demo()) {
        const fs::path v = dossier_donnees() / DOSSIER_VISIBLE_DEMO;
        if (creer) plateforme::creer_dossier_prive(v);
        return v;
    }
    const fs::path personnel = plateforme::dossier_personnel();
    const fs::path v = personnel / NOM_APP;
    // Must come before the creation below, because an existing `v` rules out the take-over. Unlike
    // dossier_donnees, the new path is returned whatever the result.
    if (!plateforme::existe(v)) reprendre_une_fois_par_demarrage(personnel / ANCIEN_NOM, v);
    if (creer) plateforme::creer_dossier_prive(v);
    return v;
}

fs::path preparer_dossier_visible() {
    // Has to precede dossier_visible(true): that call creates ~/Zelo, and deplacer_ancien_dossier
    // gives up once ~/Zelo exists.
    if (!est_demo()) deplacer_ancien_dossier();
    const fs::path v = dossier_visible(true);
    for (const auto tiroir : SOUS_DOSSIERS) plateforme::creer_dossier_prive(v / tiroir);
    const fs::path lisezmoi = v / LISEZMOI;
    // The read-me is the user's once written: never rewritten.
    if (!plateforme::existe(lisezmoi)) plateforme::ecrire_fichier_nouveau(lisezmoi, texte_lisezmoi());
    return v;
}

fs::path dossier_factures() { return tiroir_cree(SOUS_DOSSIERS[0]); }

fs::path dossier_rapports() { return tiroir_cree(SOUS_DOSSIERS[1]); }

std::optional<fs::path> detecter_onedrive() {
    const auto v = plateforme::variable_env("OneDrive");
    // A variable set to nothing counts as unset, so an empty path is never returned.
    if (!v || v->empty()) return std::nullopt;
    return fs::path(*v);
}

fs::path destination_sauvegarde_defaut() { return dossier_visible(false) / SOUS_DOSSIERS[2]; }

std::optional<fs::path> destination_hors_site_suggeree() {
    const auto onedrive = detecter_onedrive();
    std::error_code ec;
    // The variable can outlive the folder it names, so a suggestion is made only when the folder
    // is really there.
    if (!onedrive || !fs::is_directory(*onedrive, ec)) return std::nullopt;
    return *onedrive / (std::string("Sauvegarde de ") + NOM_APP);
}

// --- Former visible folders ---------------------------------------------------

namespace {
// ~/Documents/Zelo when it exists, else ~/Documents/Orlimbe.
fs::path _ancien_dossier_visible() {
    // Only the first candidate is tested; the second is returned unchecked, and the caller
    // verifies that it is a folder.
    const fs::path documents = plateforme::dossier_personnel() / "Documents";
    std::error_code ec;
    if (fs::exists(documents / NOM_APP, ec)) return documents / NOM_APP;
    return documents / ANCIEN_NOM;
}
}  // namespace

std::optional<fs::path> deplacer_ancien_dossier() {
    try {
        const fs::path ancien = _ancien_dossier_visible();
        const fs::path neuf = plateforme::dossier_personnel() / NOM_APP;
        std::error_code ec;
        // An existing ~/Zelo is never merged into or overwritten. Here a refused rename has no
        // copy to fall back on, unlike the other take-overs.
        if (!fs::is_directory(ancien, ec) || plateforme::existe(neuf)) return std::nullopt;
        detail::renommer_dossier(ancien, neuf);
        return neuf;
    } catch (const std::exception&) {
        // A refused move leaves the former folder where it is, untouched.
        return std::nullopt;
    }
}

// --- Locations portrait and pre-release notice --------------------------------

std::vector<Emplacement> emplacements() {
    // Building this list calls dossier_donnees, so it may create or take over folders.
    const std::string app = NOM_APP;
    return {
        {"Le programme", dossier_programme().string(), "là où le programme est installé — vous n'avez jamais à y toucher"},
        {"La base active", dossier_donnees().string(),
         "invisible et protégée : le logiciel s'en occupe (jamais dans le dossier du programme)"},
        {"Vos fichiers", dossier_visible(false).string(),
         "Factures · Rapports · Sauvegardes · Fermetures d'année — vos documents, à portée de main"},
        {"Le Bureau", "2 raccourcis seulement",
         "« " + app + " — [votre compagnie] » et « Mes documents " + app +
             " » : des raccourcis, jamais vos fichiers eux-mêmes"},
    };
}

std::string emplacements_html() {
    std::string html = "<b>Où sont mes affaires</b><table cellspacing='0'>";
    for (const auto& e : emplacements()) {
        // Only `ou` is escaped, since a path can hold characters such as & that HTML reads as
        // markup. `quoi` and `pourquoi` go in raw, so their texts must stay valid HTML.
        html += "<tr><td style='padding:2px 10px 2px 0'><b>" + e.quoi +
                "</b></td><td style='padding:2px 10px 2px 0'><i>" + QString::fromStdString(e.ou).toHtmlEscaped().toStdString() +
                "</i></td><td style='color:#64748B'>" +
                e.pourquoi + "</td></tr>";
    }
    return html + "</table>";
}

namespace {
std::string version_ou_courante(const std::optional<std::string>& version) {
    return version && !version->empty() ? *version : std::string(VERSION);
}
}  // namespace

// Looks for a marker anywhere in the lowercased text: "1.0.0-RC1" matches "rc", while "1.0.0-da64"
// matches none.
bool est_version_beta(const std::optional<std::string>& version) {
    const QString v = QString::fromStdString(version_ou_courante(version)).toLower();
    for (const char* marqueur : {"rc", "beta", "bêta", "alpha", "dev"}) {
        if (v.contains(QString::fromUtf8(marqueur))) return true;
    }
    return false;
}

std::string avis_beta(const std::optional<std::string>& version) {
    const std::vector<std::string> lignes = {
        std::string(NOM_APP) + " " + version_ou_courante(version) + " est une version d'essai (bêta).",
        "",
        "",
        "",
        "Ce que ça veut dire concrètement :",
        "• Vérifiez vos montants et vos taxes avant d'envoyer une facture.",
        "• Gardez une copie de vos sauvegardes ailleurs (clé USB, nuage).",
        "• Vos documents fiscaux demeurent votre responsabilité; votre comptable reste la référence.",
        "",
        "Un pépin, une question, une idée? Dites-le-nous : c'est exactement à ça que sert une bêta.",
        "",
        "",
    };
    std::string texte;
    for (std::size_t i = 0; i < lignes.size(); ++i) texte += (i ? "\n" : "") + lignes[i];
    return texte;
}

namespace detail {
// MODE_DEMO needs no reset of its own, as it refers to mode_demo.
void reinitialiser() {
    surcharge().reset();
    reprises_echouees().clear();
    mode_demo.reset();
    renommer_dossier = renommer_par_defaut;
}
}  // namespace detail

}  // namespace moteur::chemins
