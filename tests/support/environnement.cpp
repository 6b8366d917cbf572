/*
 * Gives each test a private disk area and clears the program's global state around it, with
 * helpers to write and read files, question PDFs and catch refusals. The fixture first points the
 * environment at its temporary folder, then resets the process, and resets it again at the end.
 * Paths and databases handed to a test are built under that folder. The PDF helpers run pdftotext
 * and pdfinfo, which must be installed.
 */
#include "environnement.h"

#include "moteur/commun/erreurs.h"

#include "app/commun/demandes.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/desinstallation.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/restauration.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QProcess>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace test {

void reinitialiser_etat_processus() {
    moteur::chemins::detail::reinitialiser();
    moteur::bd::CLE_SESSION.effacer();
    moteur::coffre::detail::reinitialiser();
    moteur::restauration::detail::reinitialiser();
    // No test ever starts a real deletion script.
    moteur::desinstallation::detail::lanceur = [](const std::string&, const std::vector<std::string>&) {
        return false;
    };
    moteur::plateforme::detail::ecriture_refusee = nullptr;
    moteur::horloge::liberer();
    moteur::plateforme::detail::racines_amovibles.reset();
    app::reinitialiser_demandes();
}

void EnvironnementTest::SetUp() {
    // A failed ASSERT leaves SetUp at once, so nothing is redirected to a folder that does not
    // exist.
    ASSERT_TRUE(dossier_.isValid());
    const fs::path r = racine();
    fs::create_directories(r / "appdata");
    fs::create_directories(r / "home");
    setenv("LOCALAPPDATA", (r / "appdata").c_str(), 1);
    setenv("HOME", (r / "home").c_str(), 1);
    // Where set, the XDG variables win over HOME and would lead out of the test's folder.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DESKTOP_DIR");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("OneDrive");
    reinitialiser_etat_processus();
}

// A fixture holding an open connection, as DemoOuverte does, releases it before calling this. The
// folder goes later, with the QTemporaryDir member.
void EnvironnementTest::TearDown() { reinitialiser_etat_processus(); }

fs::path EnvironnementTest::racine() const { return fs::path(dossier_.path().toStdString()); }

fs::path EnvironnementTest::chemin(const std::string& relatif) const { return racine() / relatif; }

moteur::bd::Connexion EnvironnementTest::nouvelle_base(const std::string& relatif) const {
    const fs::path p = chemin(relatif);
    fs::create_directories(p.parent_path());
    moteur::bd::Connexion c = moteur::bd::connexion(p);
    moteur::migrations_moteur::appliquer_migrations(c);
    return c;
}

void ecrire_fichier(const fs::path& chemin, const std::string& contenu) {
    // A bare file name has an empty parent path, hence no folder to create.
    if (chemin.has_parent_path()) fs::create_directories(chemin.parent_path());
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << contenu;
}

std::string lire_fichier(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened adds nothing here, so it reads as the empty string, just as an
    // empty file does.
    s << f.rdbuf();
    return s.str();
}

std::string texte_pdf(const fs::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), "-"});
    // The wait is bounded to 60 seconds. A failure comes back as text, so a comparison shows it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "<pdftotext a échoué>";
    return p.readAllStandardOutput().toStdString();
}

std::string info_pdf(const fs::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf.string())});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

std::string refus(const std::function<void()>& action) {
    // Only a validation failure becomes text; any other exception goes on to the caller.
    try {
        action();
    } catch (const moteur::ErreurValidation& e) {
        return e.what();
    }
    return "(accepté)";
}

}  // namespace test
