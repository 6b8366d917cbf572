#pragma once
// A base as an older program left it: the program's own scripts up to the
// one before the script whose file name ends with `suffixe`, copied into
// `scripts` and applied to `conn`. Returns the version reached.

#include "moteur/stockage/migrations_moteur.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

inline int migrer_avant(moteur::bd::Connexion& conn, const QString& suffixe, const std::filesystem::path& scripts,
                        const std::filesystem::path& copies) {
    const QDir dossier(moteur::migrations_moteur::DOSSIER_MIGRATIONS);
    const QStringList script = dossier.entryList({QStringLiteral("*") + suffixe}, QDir::Files);
    EXPECT_EQ(script.size(), 1);
    if (script.size() != 1) return -1;
    const int avant = script.front().left(3).toInt() - 1;
    std::filesystem::create_directories(scripts);
    for (const QString& nom : dossier.entryList(QDir::Files)) {
        if (nom.left(3).toInt() > avant) continue;
        EXPECT_TRUE(QFile::copy(dossier.filePath(nom), QString::fromStdString((scripts / nom.toStdString()).string())));
    }
    moteur::migrations_moteur::appliquer_migrations(conn, QString::fromStdString(scripts.string()), copies);
    return moteur::migrations_moteur::version_schema(conn);
}

// The program's last script's name after its number: the base before it is
// the one the previous release left.
inline QString dernier_script() {
    return QDir(moteur::migrations_moteur::DOSSIER_MIGRATIONS)
        .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)
        .last()
        .mid(3);
}

// Documents' lines as issued before they froze their articles'
// exemptions, as an older base holds them.
inline void oublier_exemptions_figees(moteur::bd::Connexion& conn, const std::vector<std::int64_t>& factures) {
    const std::string verrou =
        conn.valeur("SELECT sql FROM sqlite_master WHERE name='verrou_ligne_modification'").texte();
    conn.script("DROP TRIGGER verrou_ligne_modification");
    std::vector<moteur::bd::Parametres> documents;
    for (const std::int64_t f : factures) documents.push_back({f});
    conn.executer_plusieurs(
        "UPDATE ligne_facture SET exemptions_figees=NULL, exemptions_a_verifier=NULL WHERE facture_id=?", documents);
    conn.script(verrou);
    conn.commit();
}
inline void oublier_exemptions_figees(moteur::bd::Connexion& conn, std::int64_t facture) {
    oublier_exemptions_figees(conn, std::vector<std::int64_t>{facture});
}

}  // namespace test
