#include "main.h"

#include "app/commun/filet.h"

#include "moteur/bd.h"
#include "moteur/chemins.h"
#include "moteur/migrations_moteur.h"

#include <iostream>

namespace app {

namespace {

// Applies --donnees <folder> before any other path is resolved.
void appliquer_ligne_de_commande(const QStringList& arguments) {
    const qsizetype i = arguments.indexOf(QStringLiteral("--donnees"));
    if (i >= 0 && i + 1 < arguments.size()) {
        moteur::chemins::definir_dossier_donnees(arguments.at(i + 1).toStdString());
    }
}

}  // namespace

int principal(int argc, char** argv) {
    Application application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(moteur::chemins::NOM_APP));
    try {
        appliquer_ligne_de_commande(QApplication::arguments());
        moteur::bd::Connexion conn = moteur::migrations_moteur::ouvrir_et_migrer();
        conn.commit();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Zelo : " << e.what() << '\n';
        return 1;
    }
}

}  // namespace app
