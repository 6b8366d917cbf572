#pragma once
// A test on a new company base, its clock fixed on 2025-06-30, with the
// row writer of the example companies at hand.

#include "environnement.h"
#include "societe_exemple.h"

#include "moteur/commun/horloge.h"

#include <optional>

namespace test {

class BaseSociete : public EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(9, 0)));
        conn_.emplace(nouvelle_base());
        societe_.emplace(*conn_);
    }
    void TearDown() override {
        societe_.reset();
        conn_.reset();
        EnvironnementTest::TearDown();
    }
    moteur::bd::Connexion& c() { return *conn_; }
    Societe& s() { return *societe_; }
    // A figure as another connection sees it: what was committed.
    std::int64_t compter(const std::string& sql, const moteur::bd::Parametres& p = {}) {
        moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
        return autre.valeur(sql, p).entier();
    }

    std::optional<moteur::bd::Connexion> conn_;
    std::optional<Societe> societe_;
};

}  // namespace test
