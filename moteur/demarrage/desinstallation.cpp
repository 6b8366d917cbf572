/*
 * Measures a data folder, decides which files in it the program may delete, and writes and starts
 * the script that does it. The deletion happens in a separate process because the program cannot
 * remove its own data and executable while it still runs. On the POSIX side, `generer_script`
 * checks the targets, `texte_script_posix` turns each into `rm` and `rmdir` lines through
 * `lignes_suppression`, and `lancer_script` hands the result to /bin/sh; the program must then
 * quit. The file list is fixed when the script is written, not when it runs. The Windows side only
 * composes and writes a batch file, with path handling of its own.
 */
#include "moteur/demarrage/desinstallation.h"

#include "moteur/commun/erreurs.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <regex>
#include <set>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::desinstallation {

const std::vector<std::string> TACHES_DEFAUT{"Zelo-Rappel", "ZodudovazivVarnel-Rappel"};

// ------------------------------------------------------------ sizes and inventory

std::string taille_lisible(std::optional<std::int64_t> octets) {
    // A missing size counts as zero and gives "0 octets", the same text as the default in
    // `Inventaire`.
    double o = static_cast<double>(octets.value_or(0));
    static const std::array<const char*, 4> UNITES{"octets", "Ko", "Mo", "Go"};
    // 4404019 bytes fail the test twice, become 4300.8 then 4.2, and print as "4.2 Mo". The last
    // unit accepts whatever is left, so 2048 Go stays "2048.0 Go".
    for (std::size_t i = 0; i < UNITES.size(); ++i) {
        const bool derniere = i + 1 == UNITES.size();
        if (o < 1024 || derniere) {
            if (i == 0) {
                const auto entier = static_cast<std::int64_t>(o);
                return std::to_string(entier) + " octet" + (o == 1 ? "" : "s");
            }
            // to_chars: a point whatever the system's C locale says.
            std::array<char, 64> b{};
            // The largest 64-bit size comes to 8589934592.0 Go, 12 characters, so the buffer
            // cannot overflow and the error code is not needed.
            const auto fin = std::to_chars(b.data(), b.data() + b.size(), o, std::chars_format::fixed, 1).ptr;
            return std::string(b.data(), fin) + " " + UNITES[i];
        }
        o /= 1024;
    }
    // Not reached: the last unit returns from inside the loop.
    return {};
}

namespace {

// The path as this system writes it: no "." or "..", no doubled or trailing
// separator.
std::string forme_normale(const fs::path& p) {
    // Works on the text alone, without resolving links. Normalising keeps a trailing separator,
    // hence the trimming; the size test stops "/" from becoming empty.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s.empty() ? "." : s;
}

}  // namespace

// The readable size is set only after a complete walk. An early return keeps the counts reached so
// far and the default text.
Inventaire inventorier(const std::optional<fs::path>& cible) {
    Inventaire inv;
    if (!cible || cible->empty()) return inv;
    // Stored raw first, so that the result still names the folder if normalising it throws.
    inv.chemin = cible->string();
    try {
        const fs::path p = *cible;
        inv.chemin = forme_normale(p);
        if (!fs::exists(p)) return inv;
        inv.existe = true;
        std::error_code ec;
        // Subfolders closed to the user are passed over instead of ending the walk, and links to
        // folders are not entered.
        fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec);
        if (ec) {
            // A file rather than a folder has nothing below it.
            if (ec != std::errc::not_a_directory) return inv;
        } else {
            for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (ec) return inv;
                std::error_code ec_entree;
                // This test follows links, so a link to a regular file counts, with its target's
                // size. An entry that cannot be examined is skipped without stopping the walk.
                if (!it->is_regular_file(ec_entree) || ec_entree) continue;
                ++inv.fichiers;
                const auto taille = it->file_size(ec_entree);
                if (!ec_entree) inv.octets += static_cast<std::int64_t>(taille);
            }
            // A failed step also turns the iterator into the end one, which leaves the loop before
            // its own test runs.
            if (ec) return inv;
        }
    } catch (...) {
        return inv;
    }
    inv.lisible = taille_lisible(inv.octets);
    return inv;
}

// ------------------------------------------------------------ Windows relay script

namespace {

// A Windows path in its normal form: backslashes, no "." or "..", no doubled
// or trailing separator; the drive or the network server kept in front.
std::string forme_windows(std::string s) {
    // Done by hand because std::filesystem on this system does not treat a backslash as a
    // separator or know drives. "C:/Temp//a/../b/" becomes "C:\Temp\b".
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    std::string prefixe;
    std::size_t debut = 0;
    if (s.rfind("\\\\", 0) == 0) {
        prefixe = "\\\\";
        debut = 2;
    } else if (s.size() >= 2 && s[1] == ':') {
        prefixe = s.substr(0, 2);
        debut = 2;
    }
    // "C:x" has a drive but is still relative to that drive's current folder; only a separator
    // after the drive makes it absolute.
    const bool absolu = prefixe == "\\\\" || (debut < s.size() && s[debut] == '\\');
    std::vector<std::string> parties;
    std::size_t i = debut;
    // The bound includes the end of the string: there the search finds nothing, the part is empty
    // and the index moves past the end.
    while (i <= s.size()) {
        const std::size_t j = std::min(s.find('\\', i), s.size());
        const std::string partie = s.substr(i, j - i);
        if (partie == "..") {
            // A ".." cancels the part before it. With nothing left to cancel it is dropped in an
            // absolute path and kept in a relative one: "a\..\..\b" gives "..\b".
            if (!parties.empty() && parties.back() != "..") parties.pop_back();
            else if (!absolu) parties.push_back(partie);
        } else if (!partie.empty() && partie != ".") {
            parties.push_back(partie);
        }
        i = j + 1;
    }
    std::string r = prefixe;
    // The network prefix already ends with its separator.
    if (absolu && prefixe != "\\\\") r += '\\';
    for (std::size_t k = 0; k < parties.size(); ++k) {
        if (k > 0) r += '\\';
        r += parties[k];
    }
    return r.empty() ? "." : r;
}

// A batch file reads a doubled percent sign as one literal sign.
std::string doubler_pourcent(const std::string& s) {
    // Without the doubling, a folder name containing %TEMP% would be replaced by the variable's
    // value when the script runs.
    std::string r;
    for (char c : s) {
        r += c;
        if (c == '%') r += '%';
    }
    return r;
}

// Text that would break out of its double quotes in a batch line.
bool citable_batch(const std::string& s) { return s.find_first_of("\"\r\n") == std::string::npos; }

// A folder the batch script may remove: a full path without "..", never a
// drive root or a network share's root.
bool cible_windows_sure(const std::string& s) {
    // `RACINE` and `ABSOLU` must match the whole text, while `PARENT` is searched inside it and
    // matches ".." only as a full component: "C:\a..b" passes, "C:\a\..\b" does not. "C:x" fails
    // `ABSOLU` for lack of a separator.
    static const std::regex RACINE(R"(([A-Za-z]:)?[\\/]*|[\\/]{2}[^\\/]+([\\/]+[^\\/]+)?[\\/]*)");
    static const std::regex PARENT(R"((^|[\\/])\.\.([\\/]|$))");
    static const std::regex ABSOLU(R"([A-Za-z]:[\\/].*|[\\/]{2}.*)");
    return std::regex_match(s, ABSOLU) && !std::regex_match(s, RACINE) && !std::regex_search(s, PARENT);
}

std::string guillemets(const std::string& s) { return "\"" + s + "\""; }

// Decodes the bytes of a file name with Qt's own file-name rule, so that accents reach QProcess
// intact.
QString nom_qt(const fs::path& p) { return QFile::decodeName(p.c_str()); }

}  // namespace

std::string texte_script_windows(const std::vector<std::string>& cibles, const std::optional<std::string>& exe,
                                 const std::vector<std::string>& taches) {
    // The code page is switched to UTF-8 before any path appears, since accented names would
    // otherwise be misread. The pause gives the program time to quit and release its files.
    std::vector<std::string> lignes{"@echo off", "chcp 65001 >nul", "timeout /t 2 /nobreak >nul"};
    for (const std::string& tache : taches) {
        if (!citable_batch(tache)) continue;
        lignes.push_back("schtasks /delete /tn " + guillemets(doubler_pourcent(tache)) + " /f >nul 2>&1");
    }
    for (const std::string& cible : cibles) {
        // An unsuitable entry is left out silently, and the rest of the script is still produced.
        if (!citable_batch(cible) || !cible_windows_sure(cible)) continue;
        const std::string d = guillemets(doubler_pourcent(forme_windows(cible)));
        // This takes the whole tree, whereas the POSIX script names the files one by one.
        lignes.push_back("if exist " + d + " rmdir /s /q " + d);
    }
    if (exe && !exe->empty() && citable_batch(*exe)) {
        lignes.push_back("del /f /q " + guillemets(doubler_pourcent(forme_windows(*exe))) + " >nul 2>&1");
    }
    // Must stay last, as the batch file is read while it runs. The single percent sign is
    // intended: "%~f0" has to expand to the script's own path.
    lignes.push_back("del \"%~f0\"");
    std::string texte;
    for (const std::string& l : lignes) texte += l + "\r\n";
    return texte;
}

fs::path generer_script_windows(const std::vector<std::string>& cibles, const std::optional<std::string>& exe,
                                const std::vector<std::string>& taches) {
    const fs::path chemin = plateforme::dossier_temporaire() / NOM_SCRIPT_WINDOWS;
    plateforme::ecrire_fichier_atomique(chemin, texte_script_windows(cibles, exe, taches));
    return chemin;
}

// ------------------------------------------------------------ POSIX relay script

std::string citer_shell(const std::string& texte) {
    // Inside single quotes the shell expands nothing, so only the quote itself needs care: it
    // closes the word, adds an escaped quote and reopens. l'eau becomes 'l'\''eau'.
    std::string r = "'";
    for (char c : texte) {
        if (c == '\'') r += "'\\''";
        else r += c;
    }
    return r + "'";
}

namespace {

// How long the script waits for the program to end before giving up without
// deleting anything, in seconds.
constexpr int ATTENTE_MAX_SECONDES = 300;

// The script may run from another current folder, so its paths must not depend on it. If the
// absolute form cannot be worked out, the path is used as given.
std::string chemin_absolu(const fs::path& p) {
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return forme_normale(ec ? p : a);
}

}  // namespace

// ------------------------------------------------------------ what may go

namespace {

constexpr char MESSAGE_CIBLE_REFUSEE[] = "Ce dossier ne peut pas être supprimé : ";

bool fichier_ordinaire(const fs::path& p) {
    std::error_code ec;
    // Looks at the entry itself, so a link to a file is not an ordinary file; nor is an entry that
    // cannot be read.
    return fs::is_regular_file(fs::symlink_status(p, ec));
}

// A plain file the program writes beside its data, by its name (the list of
// them all), or the read-me of a backup place.
bool nom_connu(const std::string& nom) {
    const std::optional<fichiers_des_donnees::Sorte> sorte = fichiers_des_donnees::sorte_de(nom);
    // Names of the folder kind are left out because the result feeds `rm -f`, which does not
    // remove folders.
    return (sorte && sorte != fichiers_des_donnees::Sorte::dossier) || nom == sauvegarde::NOM_LISEZMOI;
}

// The program's plain files in `dossier` itself, by their names.
std::vector<fs::path> fichiers_nommes(const fs::path& dossier) {
    std::vector<fs::path> r;
    std::error_code ec;
    // A missing or unreadable folder yields an empty list instead of an exception; an error midway
    // keeps what was already found.
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (nom_connu(it->path().filename().string()) && fichier_ordinaire(it->path())) r.push_back(it->path());
    }
    std::sort(r.begin(), r.end());
    return r;
}

// The program's files in a folder, by their names, wherever the names lead.
std::vector<fs::path> fichiers_trouves(const fs::path& dossier) {
    std::vector<fs::path> r = fichiers_nommes(dossier);
    // The safety copies taken before a migration, and the companies a
    // restore replaced, each kept in a folder of its own.
    std::error_code ec;
    for (fs::directory_iterator it(dossier / chemins::NOM_SAUVEGARDES_INTERNES, ec), fin; !ec && it != fin;
         it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (nom.rfind("avant_migration_v", 0) == 0 && it->path().extension() == ".db" && fichier_ordinaire(it->path())) {
            r.push_back(it->path());
        }
        // A separate error code, so that a failure on one entry does not end the outer loop, which
        // tests `ec`.
        std::error_code e;
        if (nom.rfind(demarrage::PREFIXE_REMPLACEE, 0) == 0 && fs::is_directory(fs::symlink_status(it->path(), e))) {
            for (const fs::path& garde : fichiers_nommes(it->path())) r.push_back(garde);
        }
    }
    // The invoices drawer holds the documents the program wrote.
    const fs::path factures = chemins::dossier_visible(false) / std::string(chemins::SOUS_DOSSIERS[0]);
    // The PDF sweep runs only when the folder is the invoices drawer itself, not one of its
    // parents. Canonical forms are compared so that a path spelled through a link still matches.
    if (plateforme::forme_canonique(dossier) == plateforme::forme_canonique(factures)) {
        ec.clear();
        for (fs::recursive_directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
            std::string ext = it->path().extension().string();
            // Lowercased so that ".PDF" matches too; `unsigned char` matters because tolower is
            // undefined for negative values.
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (ext == ".pdf" && fichier_ordinaire(it->path())) r.push_back(it->path());
        }
    }
    // The folder itself may be a backup destination, or the visible folder
    // whose drawer is one.
    for (const fs::path& destination : {dossier, dossier / "Sauvegardes"}) {
        // For the folder itself, `fichiers_nommes` has already picked up the read-me.
        if (destination != dossier && fichier_ordinaire(destination / sauvegarde::NOM_LISEZMOI)) {
            r.push_back(destination / sauvegarde::NOM_LISEZMOI);
        }
        for (const auto& t : sauvegarde::_fichiers_a_nous(destination)) r.push_back(t.fichier);
        for (const auto& t : sauvegarde::_compagnons(destination)) r.push_back(t.fichier);
    }
    return r;
}

// True when no part of `fichier` below `dossier` is a symbolic link: a file
// reached through a link lies in someone else's folder.
bool sans_lien(const fs::path& dossier, const fs::path& fichier) {
    // Tests each level in turn: for "a/x.db", first `dossier`/a, then `dossier`/a/x.db. A part
    // whose state cannot be read counts as a link, so doubt keeps the file. `dossier` itself is
    // not tested here; `verifier_cible` does that.
    fs::path p = dossier;
    for (const fs::path& partie : fichier.lexically_relative(dossier)) {
        p /= partie;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(p, ec)) || ec) return false;
    }
    return true;
}

// The program's files in a folder it shares with the user: its data files
// and read-me by name, its backups, vault copies and company marks; never
// one reached through a symbolic link.
std::vector<fs::path> fichiers_du_programme(const fs::path& dossier) {
    std::vector<fs::path> r = fichiers_trouves(dossier);
    // One filter after all the sweeps, so a new source added to `fichiers_trouves` is covered as
    // well.
    std::erase_if(r, [&](const fs::path& f) { return !sans_lien(dossier, f); });
    return r;
}

}  // namespace

std::vector<fs::path> fichiers_a_nous(const fs::path& cible) { return fichiers_du_programme(cible); }

std::vector<fs::path> fichiers_restants(const fs::path& cible) {
    const std::vector<fs::path> notres = fichiers_du_programme(cible);
    // Paths are matched by their spelling, so the sweeps must return them starting with `cible`
    // exactly as it was given.
    const std::set<fs::path> a_nous(notres.begin(), notres.end());
    std::vector<fs::path> restants;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(cible, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e;
        if (it->is_directory(e)) continue;
        if (!a_nous.count(it->path())) restants.push_back(it->path());
    }
    std::sort(restants.begin(), restants.end());
    return restants;
}

std::vector<std::pair<std::string, fs::path>> cibles_menage(bd::Connexion& conn) {
    // The backup place is read from the database, so this list has to be taken before the data is
    // wiped.
    return {{"donnees", chemins::dossier_donnees()},
            {"pdf", chemins::dossier_visible(false) / chemins::SOUS_DOSSIERS[0]},
            {"sauv", sauvegarde::lire_reglages(conn).premier_endroit()}};
}

bool dans_une_cible(const fs::path& dossier, const std::vector<fs::path>& cibles) {
    const fs::path d = plateforme::forme_canonique(dossier);
    for (const fs::path& c : cibles) {
        if (plateforme::est_dans(d, plateforme::forme_canonique(c))) return true;
    }
    return false;
}

void verifier_cible(const fs::path& cible) {
    const auto refuser = [&] { throw ErreurValidation(MESSAGE_CIBLE_REFUSEE + cible.string()); };
    if (cible.empty() || !cible.is_absolute()) refuser();
    // Must come before the canonical form, which would resolve the ".." away. Whole components are
    // compared, so a name such as "a..b" is accepted.
    for (const auto& partie : cible) {
        if (partie == "..") refuser();
    }
    std::error_code ec;
    // Tested on the path as given: once canonical, the link is already replaced by its target.
    if (fs::is_symlink(fs::symlink_status(cible, ec))) refuser();
    const fs::path c = plateforme::forme_canonique(cible);
    for (const fs::path& protege : plateforme::dossiers_proteges()) {
        // The direction matters: the target is refused when a protected folder lies in it, not the
        // reverse. With a home of /home/u, /home is refused, while a plain subfolder of the home
        // can pass.
        if (plateforme::est_dans(plateforme::forme_canonique(protege), c)) refuser();
    }
}

// Does not check the folder itself; callers must pass it through `verifier_cible` first. A file
// created after this call is not in the lines, and its folder then stays, since `rmdir` refuses a
// folder that is not empty.
std::vector<std::string> lignes_suppression(const fs::path& chemin) {
    const fs::path cible(forme_normale(chemin));
    const std::string dossier = citer_shell(cible.string());
    std::vector<std::string> lignes;
    std::set<fs::path> dossiers;
    for (const fs::path& f : fichiers_du_programme(cible)) {
        lignes.push_back("rm -f -- " + citer_shell(forme_normale(f)));
        // Climbs from the file to the target, noting each folder between: for a/b/x.db it adds a/b
        // and then a. The second test stops the climb if the path leaves the target.
        for (fs::path d = f.parent_path(); d != cible && plateforme::est_dans(d, cible); d = d.parent_path()) dossiers.insert(d);
    }
    // The standard drawers are added even when no file of the program was found in them, so that
    // empty ones go too.
    for (const auto& tiroir : chemins::SOUS_DOSSIERS) dossiers.insert(cible / std::string(tiroir));
    // Deepest first: a folder goes only once it is empty.
    std::vector<fs::path> ordre(dossiers.begin(), dossiers.end());
    // Depth is the number of path components: /t/a/b has 4, the root included, and goes before
    // /t/a with 3. Folders of equal depth cannot contain each other, so their order is free.
    std::sort(ordre.begin(), ordre.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    for (const fs::path& d : ordre) lignes.push_back("rmdir -- " + citer_shell(forme_normale(d)) + " 2>/dev/null");
    lignes.push_back("rmdir -- " + dossier + " 2>/dev/null");
    return lignes;
}

std::string texte_script_posix(const std::vector<fs::path>& cibles, const std::optional<fs::path>& exe,
                               std::int64_t pid, const fs::path& script) {
    std::string t;
    t += "#!/bin/sh\n";
    t += "# Zelo : suppression des données une fois le programme fermé.\n";
    t += "n=0\n";
    // `kill -0` sends no signal and only tells whether the process exists. The counter passes 300
    // on the 301st check, after about five minutes, and the script then exits before reaching any
    // deletion line.
    t += "while kill -0 " + std::to_string(pid) + " 2>/dev/null; do\n";
    t += "    n=$((n + 1))\n";
    t += "    if [ \"$n\" -gt " + std::to_string(ATTENTE_MAX_SECONDES) + " ]; then exit 1; fi\n";
    t += "    sleep 1\n";
    t += "done\n";
    for (const fs::path& cible : cibles) {
        try {
            // `generer_script` refuses the whole request on a bad target; here the target is only
            // skipped, which also covers direct callers and a folder that changed since the first
            // check.
            verifier_cible(cible);
        } catch (const ErreurValidation&) {
            continue;
        }
        for (const std::string& ligne : lignes_suppression(cible)) t += ligne + "\n";
    }
    if (exe && !exe->empty()) t += "rm -f -- " + citer_shell(chemin_absolu(*exe)) + "\n";
    // The shell keeps its script open, so the last line still runs after the file's name is gone.
    // The folder can only be removed once the script has left it.
    t += "rm -f -- " + citer_shell(chemin_absolu(script)) + "\n";
    t += "rmdir -- " + citer_shell(chemin_absolu(script.parent_path())) + " 2>/dev/null\n";
    return t;
}

namespace {

// The script could not be written: nothing was erased, and the sentence says why.
[[noreturn]] void script_non_ecrit(const fs::path& ou, int erreur) {
    const std::error_code code(erreur, std::generic_category());
    throw ErreurFichier("Le script d'effacement n'a pas pu être écrit dans « " + ou.string() + " » : " +
                            plateforme::raison_en_francais(code) + ".",
                        ou, code.message());
}

}  // namespace

fs::path generer_script(const std::vector<fs::path>& cibles, const std::optional<fs::path>& exe) {
    // All targets are checked before anything is created, so a refusal leaves no folder behind.
    for (const fs::path& cible : cibles) verifier_cible(cible);
    std::string modele = (plateforme::dossier_temporaire() / "zelo-desinstallation-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, hence the modifiable string, and creates the
    // folder for its owner alone.
    if (::mkdtemp(modele.data()) == nullptr) script_non_ecrit(plateforme::dossier_temporaire(), errno);
    const fs::path dossier(modele);
    std::string nom = (dossier / "facturationvarnel_desinstallation_XXXXXX.sh").string();
    // The 3 is the length of ".sh", the suffix that follows the X's; the two must change together.
    const int fd = ::mkstemps(nom.data(), 3);
    if (fd < 0) {
        // Saved at once, because removing the folder may overwrite errno.
        const int erreur = errno;
        std::error_code ignore;
        fs::remove(dossier, ignore);
        script_non_ecrit(dossier, erreur);
    }
    const fs::path script(nom);
    // Comes after the file's creation because the text contains the script's own final path. The
    // process waited for is the one making this call.
    const std::string texte = texte_script_posix(cibles, exe, ::getpid(), script);
    bool ecrit = ::fchmod(fd, S_IRWXU) == 0;
    std::size_t fait = 0;
    // A write may take only part of the text, so it resumes at `fait`; one interrupted by a signal
    // is simply tried again.
    while (ecrit && fait < texte.size()) {
        const ssize_t n = ::write(fd, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ecrit = false;
        else fait += static_cast<std::size_t>(n);
    }
    int erreur = ecrit ? 0 : errno;
    // Closing can report a delayed write error, so it counts as a failure too, but it does not
    // replace an earlier cause.
    if (::close(fd) != 0 && ecrit) {
        ecrit = false;
        erreur = errno;
    }
    if (!ecrit) {
        std::error_code ignore;
        // A truncated script must not remain where it could be started.
        fs::remove_all(dossier, ignore);
        script_non_ecrit(dossier, erreur != 0 ? erreur : EIO);
    }
    return script;
}

namespace detail {

namespace {
bool demarrer_detache(const std::string& programme, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const std::string& a : arguments) args << nom_qt(a);
    // Detached so that the script outlives the program it waits for. True means that it started,
    // not that the deletion succeeded.
    return QProcess::startDetached(nom_qt(programme), args);
}
}  // namespace

std::function<bool(const std::string&, const std::vector<std::string>&)> lanceur = demarrer_detache;
void reinitialiser() { lanceur = demarrer_detache; }

}  // namespace detail

// The caller must quit soon afterwards: the script gives up if this process is still alive after
// its waiting time.
bool lancer_script(const fs::path& script) { return detail::lanceur("/bin/sh", {script.string()}); }

}  // namespace moteur::desinstallation
