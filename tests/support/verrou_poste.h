#pragma once
// The opening lock's own folder for a test: a company folder whose lock file
// the test writes as any computer or run would, at noon of a fixed day, with
// this computer's memory of the locks it saw set as the test needs.

#include "environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/plateforme.h"

#include <QDateTime>

#include <filesystem>
#include <string>

namespace test {

inline const QDateTime MIDI(QDate(2025, 3, 14), QTime(12, 0, 0));

// This computer's name as the locks write it.
inline std::string hote() {
    const std::string h = moteur::plateforme::nom_hote().value_or("");
    return h.empty() ? "inconnu" : h;
}

class VerrouPoste : public EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        setenv("USERNAME", "marie", 1);
        moteur::horloge::fixer(MIDI);
        bd_ = chemin("donnees/donnees.db");
        std::filesystem::create_directories(bd_.parent_path());
    }
    std::filesystem::path fichier() const { return bd_.parent_path() / "poste_actif.lock"; }
    void ecrire(const std::string& contenu) const { ecrire_fichier(fichier(), contenu); }
    void ecrire(const char* contenu) const { ecrire(std::string(contenu)); }
    void ecrire(const moteur::Json& v) const { ecrire(moteur::json_texte(v)); }
    static std::string il_y_a(int secondes) {
        return MIDI.addSecs(-secondes).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
    }
    // This computer looked at the lock as it stands `secondes` ago.
    void vu_il_y_a(int secondes) const {
        moteur::horloge::fixer(MIDI.addSecs(-secondes));
        (void)moteur::poste::etat_verrou(bd_);
        moteur::horloge::fixer(MIDI);
    }
    // What the folder holds but the holders' own file, which stays there.
    std::ptrdiff_t entrees() const {
        std::ptrdiff_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(bd_.parent_path())) {
            n += e.path().filename() == moteur::poste::NOM_VIE ? 0 : 1;
        }
        return n;
    }
    std::filesystem::path bd_;
};

}  // namespace test
