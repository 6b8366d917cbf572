#pragma once
// What a folder holds, every depth: each entry by its path under the folder,
// with its kind, its rights and, for a file, the digest of its bytes (a link
// as where it leads). Two pictures compare equal only when nothing under the
// folder was created, removed, renamed, changed or had its rights changed.

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace test {

using Instantane = std::map<std::string, std::string>;

inline std::string empreinte_fichier(const std::filesystem::path& p) {
    QFile f(QString::fromStdString(p.string()));
    if (!f.open(QIODevice::ReadOnly)) return "illisible";
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex().toStdString();
}

inline std::string decrire_entree(const std::filesystem::path& p) {
    struct stat s {};
    if (::lstat(p.c_str(), &s) != 0) return "disparu";
    const std::string droits = " droits " + std::to_string(s.st_mode & 07777);
    if (S_ISLNK(s.st_mode)) return "lien vers " + std::filesystem::read_symlink(p).string();
    if (S_ISDIR(s.st_mode)) return "dossier" + droits;
    if (S_ISREG(s.st_mode)) return "fichier " + std::to_string(s.st_size) + " " + empreinte_fichier(p) + droits;
    return "autre " + std::to_string(s.st_mode & S_IFMT) + droits;
}

// Nothing when the folder does not exist: its creation shows as a change.
inline Instantane instantane(const std::filesystem::path& dossier) {
    Instantane r;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(dossier, ec))) return r;
    r["."] = decrire_entree(dossier);
    for (std::filesystem::recursive_directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        r[std::filesystem::relative(it->path(), dossier).string()] = decrire_entree(it->path());
    }
    return r;
}

// What differs between two pictures, one line per entry, for a message.
inline std::string differences(const Instantane& avant, const Instantane& apres) {
    std::string r;
    for (const auto& [nom, quoi] : avant) {
        const auto a = apres.find(nom);
        if (a == apres.end()) {
            r += "retiré : " + nom + "\n";
        } else if (a->second != quoi) {
            r += "changé : " + nom + " (" + quoi + " → " + a->second + ")\n";
        }
    }
    for (const auto& [nom, quoi] : apres) {
        if (!avant.contains(nom)) r += "créé : " + nom + " (" + quoi + ")\n";
    }
    return r;
}

}  // namespace test
