#pragma once
// Test ground: every test runs in its own temporary folder, with the
// application-data folder and the home folder pointed inside it.

#include "moteur/stockage/bd.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <string>

namespace test {

// Resets every process-wide state of the program (data-folder override,
// session key, clock, the door of the interface's questions).
void reinitialiser_etat_processus();

class EnvironnementTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's own folder, and paths inside it.
    std::filesystem::path racine() const;
    std::filesystem::path chemin(const std::string& relatif) const;

    // A new company database, migrated, at `relatif` inside the test folder.
    moteur::bd::Connexion nouvelle_base(const std::string& relatif = "donnees.db") const;

private:
    QTemporaryDir dossier_;
};

// Writes bytes to a file, creating its folder.
void ecrire_fichier(const std::filesystem::path& chemin, const std::string& contenu);
std::string lire_fichier(const std::filesystem::path& chemin);
// The text of a PDF as pdftotext lays it out; a marked text when it fails.
std::string texte_pdf(const std::filesystem::path& pdf);
// What pdfinfo says of a PDF (pages, page size).
std::string info_pdf(const std::filesystem::path& pdf);

// The sentence an action is refused with (a validation failure), or "(accepté)".
std::string refus(const std::function<void()>& action);

}  // namespace test
