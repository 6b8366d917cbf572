// Closes the suite, after every test of the fault harness: the passwords and
// keys those tests use appear in no file they wrote (logs, journals, copies,
// backups and their plain-text companions).

#include "support/environnement.h"
#include "tests/pannes/traces.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class SecretsEcrits : public test::EnvironnementTest {};

std::string liste(const std::vector<std::string>& trouves) {
    std::string texte;
    for (const auto& t : trouves) texte += "\n  - " + t;
    return texte;
}

// The scan finds a secret in each of the forms it may be written in, deep in
// a folder tree and inside binary content.
TEST_F(SecretsEcrits, LaFouilleTrouveChaqueForme) {
    auto secrets = pannes::secrets_fixes();
    const auto coffre = pannes::secrets_du_coffre("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ-2345-6789",
                                                  "5d1c6a0f9b3e47c2a8e1f04b7d92c6e38a5f1b0c4e7d29a6b3f8c05e1d74a9b2");
    secrets.insert(secrets.end(), coffre.begin(), coffre.end());
    for (std::size_t i = 0; i < secrets.size(); ++i) {
        const fs::path dossier = chemin("fouille" + std::to_string(i));
        test::ecrire_fichier(dossier / "propre.log", "rien ici\n");
        test::ecrire_fichier(dossier / "a" / "b" / "trace.bin", std::string("\0\x01 avant ", 9) + secrets[i].octets + " après");
        EXPECT_EQ(pannes::fichiers_revelateurs(dossier, secrets).size(), 1u) << secrets[i].nom;
    }
    EXPECT_TRUE(pannes::fichiers_revelateurs(chemin("absent"), secrets).empty());
}

TEST_F(SecretsEcrits, AucunFichierDuHarnaisNeLesContient) {
    const fs::path racine = pannes::racine_traces();
    if (!fs::is_directory(racine)) GTEST_SKIP() << "le harnais n'a encore rien écrit";
    const auto trouves = pannes::fichiers_revelateurs(racine, pannes::secrets_fixes());
    EXPECT_TRUE(trouves.empty()) << "secret écrit en clair :" << liste(trouves);
}

}  // namespace
