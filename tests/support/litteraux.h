#pragma once
// The program's own texts as its sources write them: each string literal of
// the windows and the engine, its adjacent pieces joined into one text.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

namespace test {

// Calls `lire` with each literal of every .cpp file under app/ and moteur/,
// and the file's path from the sources' root.
inline void pour_chaque_litteral(const std::function<void(const std::string& relatif, const QString& texte)>& lire) {
    namespace fs = std::filesystem;
    static const QRegularExpression litteraux(QStringLiteral("(?:\"(?:[^\"\\\\\\n]|\\\\.)*\"\\s*)+"));
    static const QRegularExpression entre_litteraux(QStringLiteral("\"\\s*\""));
    const fs::path racine = ZELO_SOURCES;
    for (const char* dossier : {"app", "moteur"}) {
        for (const auto& e : fs::recursive_directory_iterator(racine / dossier)) {
            if (e.path().extension() != ".cpp") continue;
            const std::string relatif = fs::relative(e.path(), racine).string();
            QFile fichier(QString::fromStdString(e.path().string()));
            ASSERT_TRUE(fichier.open(QIODevice::ReadOnly)) << relatif;
            const QString source = QString::fromUtf8(fichier.readAll());
            for (auto l = litteraux.globalMatch(source); l.hasNext();) lire(relatif, l.next().captured(0).remove(entre_litteraux));
        }
    }
}

}  // namespace test
