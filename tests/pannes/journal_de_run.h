#pragma once
// What the runs of the program that a test starts share: their journal, which
// the test reads while the run goes on and after it is killed (one line per
// event, "<process number> <event>[ <text>]", the text on one line, flushed
// at once), and their environment.

#include <unistd.h>

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace pannes {

class JournalDeRun {
public:
    explicit JournalDeRun(const std::filesystem::path& chemin) : f_(std::fopen(chemin.c_str(), "a"), &std::fclose) {
        if (!f_) throw std::runtime_error("journal impossible à ouvrir");
    }
    void ecrire(const std::string& quoi, const QString& texte = {}) {
        QString ligne = QString::fromStdString(quoi);
        if (!texte.isEmpty()) ligne += QLatin1Char(' ') + QString(texte).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        std::fprintf(f_.get(), "%d %s\n", static_cast<int>(::getpid()), ligne.toUtf8().constData());
        std::fflush(f_.get());
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f_;
};

// The run's own application data (another computer has its own), a home
// folder inside it (its visible folder never the application data's own
// Zelo folder), and an offscreen screen unless one is given.
inline void environnement_du_run(const char* donnees_application) {
    setenv("LOCALAPPDATA", donnees_application, 1);
    setenv("HOME", (std::string(donnees_application) + "/maison").c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace pannes
