// The start-up sequence as the program runs it before its main window: the
// unlock when the base is encrypted (one key derivation), the analysis of
// the data file with its integrity check and its schema compared with the
// one the scripts make (built in memory, as in a new process), then the
// opening with the migrations. Its floor is the same file opened and checked by hand, with
// one key derivation when encrypted. Then the whole sequence as the user
// meets it, from its first step to the main window shown offscreen, the
// unlock answered by the seam. Rows as described in mesure.h.

#include "mesure.h"
#include "planchers.h"

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/commun/demandes.h"
#include "app/demarrage/cluf.h"
#include "app/principale/lancement.h"
#include "app/principale/fenetre_principale.h"

#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/poste.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdlib>

#include <optional>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace coffre = moteur::coffre;

namespace {

constexpr int REPETITIONS_DEMARRAGE = 9;
constexpr char VERSION[] = "banc";

void demarrer(const fs::path& base, bool chiffree) {
    // A start is a new process: the schema the scripts make, which the
    // analysis compares the base with, is built again.
    moteur::migrations_moteur::detail::oublier_schemas();
    std::optional<std::string> cle;
    if (chiffree) {
        cle = coffre::deverrouiller(std::string_view(banc::MOT_DE_PASSE));
        if (!cle) throw std::runtime_error("le coffre refuse son mot de passe");
    }
    // As the start-up does: the unlocked key is the session's before the
    // analysis, which otherwise takes the file for one it cannot open and
    // examines nothing.
    moteur::bd::CLE_SESSION.definir(cle);
    const auto analyse = moteur::demarrage::analyser(base, VERSION, std::nullopt, cle);
    if (analyse.situation == moteur::demarrage::ABIMEE) throw std::runtime_error("base jugée abîmée");
    if (analyse.situation == moteur::demarrage::EXISTANTE) throw std::runtime_error("base non examinée");
    moteur::bd::Connexion conn = moteur::migrations_moteur::ouvrir_et_migrer(base, cle);
    moteur::demarrage::marquer_version(conn, VERSION);
    moteur::bd::CLE_SESSION.effacer();
}

void mesurer(const std::string& nom, const fs::path& base, const std::optional<std::string>& cle,
             const std::string& regle) {
    const banc::Paire p = banc::mediane_paire({[&] { demarrer(base, cle.has_value()); }}, {[&] {
                                                  if (cle) banc::deriver_une_cle();
                                                  banc::ouvrir_et_verifier(base, cle);
                                              }},
                                              REPETITIONS_DEMARRAGE);
    banc::rapporter_contre_plancher(nom, p, regle);
}

// The start-up's questions, answered without a person: the unlock dialog
// gets the password, anything else is refused.
class DemandesBanc : public app::Demandes {
public:
    int boite(const app::Boite&) override { return -1; }
    int executer(QDialog& dialogue) override {
        auto* d = dynamic_cast<app::coffre::DialogueDeverrouillage*>(&dialogue);
        if (d == nullptr) return QDialog::Rejected;
        d->mdp->setText(QString::fromUtf8(banc::MOT_DE_PASSE));
        d->_essayer();
        return d->result();
    }
};

// The company as an earlier run of this version left it, so that the
// sequence asks nothing: agreement accepted, version marked, light-mode
// offer made, this computer recorded.
void preparer_compagnie(const fs::path& base) {
    moteur::bd::Connexion c = moteur::migrations_moteur::ouvrir_et_migrer(base);
    if (!moteur::premier_demarrage::cluf_accepte(c)) {
        moteur::premier_demarrage::enregistrer_acceptation(c, moteur::premier_demarrage::VERSION_CLUF,
                                                           app::demarrage::CLUF_TEXTE, "Banc");
    }
    moteur::demarrage::marquer_version(c, moteur::chemins::VERSION);
    moteur::config::ecrire(c, "allegement_propose", true);
    c.commit();
    moteur::poste::verifier_et_marquer(c);
}

// From the sequence's first step to the main window shown and painted.
void sequence_jusqu_a_la_fenetre(const fs::path& dossier) {
    moteur::chemins::detail::reinitialiser();
    moteur::migrations_moteur::detail::oublier_schemas();
    moteur::bd::CLE_SESSION.effacer();
    const int code = app::lancer(
        {QStringLiteral("--donnees"), QString::fromStdString(dossier.string())}, [](app::FenetrePrincipale& f) {
            f.show();
            QCoreApplication::processEvents();
            return 0;
        });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (code != 0) throw std::runtime_error("la séquence de démarrage s'est arrêtée avant la fenêtre");
}

void mesurer_sequence(const banc::Contexte& ctx) {
    const fs::path dossier = ctx.travail / "sequence";
    fs::create_directories(dossier);
    const fs::path base = dossier / "donnees.db";
    fs::copy_file(banc::copie_de_travail(ctx, "sequence.db"), base, fs::copy_options::overwrite_existing);
    moteur::chemins::definir_dossier_donnees(dossier);
    preparer_compagnie(base);
    DemandesBanc demandes;
    app::installer_demandes(&demandes);
    auto mesurer_fenetre = [&](const std::string& nom, const std::string& regle) {
        const double ms = banc::mediane_ms([&] { sequence_jusqu_a_la_fenetre(dossier); }, {}, REPETITIONS_DEMARRAGE);
        banc::rapporter(nom, ms, "ms", regle);
    };
    mesurer_fenetre("démarrage jusqu'à la fenêtre montrée", "maxL=500;ratio=1.5");
    moteur::chemins::definir_dossier_donnees(dossier);
    banc::activer_coffre(base);
    mesurer_fenetre("démarrage chiffré jusqu'à la fenêtre montrée (mot de passe)", "maxL=1000;ratio=1.5");
    app::installer_demandes(nullptr);
}

void mesurer_demarrages(const banc::Contexte& ctx) {
    const fs::path base = banc::copie_de_travail(ctx, "demarrage.db");
    mesurer("démarrage (analyse, migrations)", base, std::nullopt, "max=500");
    const std::string cle = banc::activer_coffre(base);
    mesurer("démarrage chiffré (déverrouillage, analyse, migrations)", base, cle, "max=1000");
    mesurer_sequence(ctx);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    return banc::executer(argc, argv, "zelo_bench_demarrage", mesurer_demarrages);
}
