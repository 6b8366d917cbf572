#include "main.h"

#include "app/commun/filet.h"
#include "app/commun/style.h"
#include "app/demarrage/premier_lancement.h"
#include "app/demarrage/verifications.h"
#include "app/principale/fenetre_principale.h"

#include "moteur/bd.h"
#include "moteur/chemins.h"
#include "moteur/coffre.h"
#include "moteur/config.h"
#include "moteur/connexion_active.h"
#include "moteur/demarrage.h"
#include "moteur/demo.h"
#include "moteur/migrations_moteur.h"

#include <QDialog>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

namespace app {

namespace {

// The argument right after the first occurrence of `option`; none when the
// option is absent or last.
std::optional<QString> argument_apres(const QStringList& arguments, const QString& option) {
    const qsizetype i = arguments.indexOf(option);
    if (i < 0 || i + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(i + 1);
}

// --donnees <folder>, then --demo [kind]: every later path lies in the
// folder they select.
void appliquer_ligne_de_commande(const QStringList& arguments) {
    if (const auto dossier = argument_apres(arguments, QStringLiteral("--donnees"))) {
        moteur::chemins::definir_dossier_donnees(dossier->toStdString());
    }
    if (!arguments.contains(QStringLiteral("--demo"))) return;
    std::string sorte = "complete";
    if (const auto mot = argument_apres(arguments, QStringLiteral("--demo"))) {
        const std::string m = mot->toStdString();
        if (std::find(moteur::chemins::DEMOS.begin(), moteur::chemins::DEMOS.end(), m) != moteur::chemins::DEMOS.end()) {
            sorte = m;
        }
    }
    moteur::chemins::activer_mode_demo(sorte);
    moteur::demo::preparer(sorte);
}

void poser_icone(QApplication& application) {
    const std::filesystem::path icone = racine() / "app" / "icone.ico";
    if (std::filesystem::exists(icone)) application.setWindowIcon(QIcon(QString::fromStdString(icone.string())));
}

// Qt's own Canadian-French texts, when the catalogue is there.
void traduire_boite_a_outils(QApplication& application) {
    auto* traducteur = new QTranslator(&application);
    if (traducteur->load(QLocale(QStringLiteral("fr_CA")), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(traducteur);
    }
}

// Steps 7 to 20, from the command line to the end of the event loop.
int demarrer(QApplication& application) {
    appliquer_ligne_de_commande(QApplication::arguments());
    const demarrage::ResultatCoffre coffre = demarrage::verifier_coffre();
    if (coffre.sortie) return coffre.sortie->code;
    if (const auto sortie = demarrage::verifier_situation(coffre.cle)) return sortie->code;
    moteur::chemins::preparer_dossier_visible();
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer(std::nullopt, coffre.cle));
    moteur::demarrage::marquer_version(source.courante(), moteur::chemins::VERSION);
    if (const auto sortie = demarrage::premier_lancement(source)) return sortie->code;
    demarrage::avertir_multi_poste(source.courante());
    std::unique_ptr<demarrage::GardeVerrou> verrou;
    if (const auto sortie = demarrage::prendre_verrou(&application, verrou)) return sortie->code;

    FenetrePrincipale fenetre(source);
    // The first run may have created the vault: its key is the session's.
    fenetre._cle_coffre = moteur::bd::CLE_SESSION.valeur();
    fenetre.show();
    return QApplication::exec();
}

}  // namespace

std::filesystem::path racine() { return moteur::chemins::dossier_programme(); }

int principal(int argc, char** argv) {
    Application application(argc, argv);
    try {
        style::appliquer(application);
        poser_icone(application);
        traduire_boite_a_outils(application);
        return demarrer(application);
    } catch (...) {
        signaler_exception_courante();
        return 1;
    }
}

}  // namespace app
