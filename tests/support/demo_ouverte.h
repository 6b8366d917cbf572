#pragma once
// The demonstration company as the program builds it the first time it
// starts in it, at the given moment, opened on its own connection.

#include "environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/demo.h"
#include "moteur/stockage/chemins.h"

#include <QDateTime>

#include <optional>

namespace test {

class DemoOuverte : public EnvironnementTest {
protected:
    void ouvrir_demo(const QDateTime& maintenant) {
        moteur::horloge::fixer(maintenant);
        moteur::chemins::definir_dossier_donnees(chemin("reel"));
        const std::filesystem::path base = chemin("reel/demo/complete/donnees.db");
        moteur::demo::creer_complete(base);
        conn_.emplace(moteur::bd::connexion(base));
    }
    void TearDown() override {
        conn_.reset();
        EnvironnementTest::TearDown();
    }
    moteur::bd::Connexion& c() { return *conn_; }

    std::optional<moteur::bd::Connexion> conn_;
};

}  // namespace test
