#pragma once
// A window test on a new company base held by its connection owner, as the
// main window holds it, the clock on 2026-06-15; what another connection
// reads tells what was committed.

#include "environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/connexion_active.h"

#include <QDateTime>

#include <memory>

namespace test {

class BaseActive : public EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        source_ = std::make_unique<moteur::bd::ConnexionActive>(nouvelle_base());
    }
    void TearDown() override {
        source_.reset();
        EnvironnementTest::TearDown();
    }

    moteur::bd::Connexion& conn() { return source_->courante(); }
    // A value as another connection reads it.
    moteur::bd::Valeur lu(const std::string& sql, const moteur::bd::Parametres& p = {}) {
        moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
        return autre.valeur(sql, p);
    }

    std::unique_ptr<moteur::bd::ConnexionActive> source_;
};

}  // namespace test
