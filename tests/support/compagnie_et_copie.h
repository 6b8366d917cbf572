#pragma once
// A company in place and a clean backup of it on a USB key, for the tests of
// bases and copies the program did not write: SQL run on them as another
// tool would, what the program says of their schema, and the files a
// restore kept when it replaced the company.

#include "sequence.h"

#include "moteur/demarrage/demarrage.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

namespace fs = std::filesystem;

inline const QString REPRENDRE = QStringLiteral("📦 Reprendre une sauvegarde…");
inline const QString LIBELLE_COPIE = QStringLiteral("Bouleau — sauvegarde du 2026-03-01 à 10 h 00");

// SQL run on a base as another tool would run it, nothing checked.
inline void retoucher(const fs::path& base, const std::string& sql, const std::optional<std::string>& cle = std::nullopt) {
    moteur::bd::Connexion c = cle ? moteur::bd::connexion_chiffree(base, *cle) : moteur::bd::Connexion::ouvrir(base, false);
    c.script(sql);
}

// A catalogue entry's definition rewritten in place, as an SQLite tool can.
inline std::string reecrire(const std::string& nom, const std::string& expression) {
    return "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = " + expression + " WHERE name = '" + nom +
           "'; PRAGMA writable_schema = OFF;";
}

inline moteur::migrations_moteur::ExamenSchema::Verdict verdict(const fs::path& base,
                                                                 const std::optional<std::string>& cle = std::nullopt) {
    moteur::bd::Connexion c = moteur::bd::connexion(base, true, cle);
    return moteur::migrations_moteur::examiner_schema(c).verdict;
}

class CompagnieEtCopie : public SequenceDemarrage {
protected:
    fs::path usb() const { return chemin("usb"); }
    fs::path copie() const { return usb() / "Bouleau/Donnees/donnees_2026-03-01_100000.db"; }
    // The company in place, and a clean backup of it on the USB key.
    void compagnie_et_sa_copie() {
        preparer_normale();
        fs::create_directories(copie().parent_path());
        fs::copy_file(bd(), copie(), fs::copy_options::overwrite_existing);
    }
    // The files kept by a restore that replaced the company.
    std::vector<fs::path> gardees() const {
        std::vector<fs::path> r;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dossier() / moteur::chemins::NOM_SAUVEGARDES_INTERNES, ec)) {
            if (e.path().filename().string().rfind(moteur::demarrage::PREFIXE_REMPLACEE, 0) == 0) r.push_back(e.path());
        }
        return r;
    }
    // The welcome's restore door on the USB key's copy.
    static void restaurer_la_copie(DemandesScriptees& d, const fs::path& cle_usb) {
        d.choisir(QString::fromStdString(cle_usb.string())).selectionner(LIBELLE_COPIE);
    }
};

}  // namespace test
