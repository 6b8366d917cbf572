// Moving between the real data and a demonstration company: the program
// never switches in place; it closes its window (with the closing's backup
// question) and starts itself again on the other data folder.

#include "fenetre_principale.h"

#include "app/commun/demandes.h"
#include "app/commun/filet.h"

#include "moteur/demarrage/demo.h"
#include "moteur/stockage/chemins.h"

#include <QCoreApplication>

#include <algorithm>

namespace app {

namespace {

bool est_sorte_demo(const QString& mot) {
    return std::any_of(moteur::chemins::DEMOS.begin(), moteur::chemins::DEMOS.end(),
                       [&mot](std::string_view d) { return mot == QString::fromUtf8(d.data(), static_cast<qsizetype>(d.size())); });
}

}  // namespace

QStringList FenetrePrincipale::_args_relance(const std::optional<QString>& sorte, const QStringList& arguments) {
    QStringList args;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--demo")) {
            if (i + 1 < arguments.size() && est_sorte_demo(arguments.at(i + 1))) ++i;
            continue;
        }
        args << arguments.at(i);
    }
    if (sorte && !sorte->isEmpty()) args << QStringLiteral("--demo") << *sorte;
    return args;
}

QStringList FenetrePrincipale::_args_relance(const std::optional<QString>& sorte) {
    return _args_relance(sorte, QCoreApplication::arguments().mid(1));
}

FenetrePrincipale::Lanceur& FenetrePrincipale::lanceur() {
    static Lanceur lanceur = [](const QString& programme, const QStringList& arguments) {
        demandes().lancer_programme(programme, arguments);
    };
    return lanceur;
}

void FenetrePrincipale::_relancer(const QStringList& args) { lanceur()(QCoreApplication::applicationFilePath(), args); }

void FenetrePrincipale::_basculer_demo(const std::optional<QString>& sorte) {
    QString texte;
    if (!sorte || sorte->isEmpty()) {
        texte = tr("Retour à vos données.\n\nLe logiciel va se fermer et se rouvrir sur vos vraies affaires, exactement "
                   "comme vous les avez laissées.");
    } else if (*sorte == QLatin1String("vierge")) {
        texte = tr("Compagnie d'exercice vide.\n\nLe logiciel va se rouvrir comme à une première installation : vous "
                   "pratiquerez le départ à zéro (assistant compris).\n\nVos vraies données restent intactes — vous "
                   "reviendrez par le menu Fichier.");
    } else {
        texte = tr("Compagnie d'exercice déjà remplie.\n\nVous allez ouvrir « Plomberie Exemple » : clients, factures, "
                   "dépenses et tous les cas de taxes, avec des notes qui expliquent chaque exemple.\n\nVos vraies "
                   "données restent intactes — vous reviendrez par le menu Fichier.");
    }
    if (question(this, tr("Démonstration"), texte,
                 {BoutonBoite::nomme(QMessageBox::Ok, tr("Ouvrir la démonstration")),
                  BoutonBoite::nomme(QMessageBox::Cancel, tr("Annuler"))}) != QMessageBox::Ok) {
        return;
    }
    const QStringList args = _args_relance(sorte);
    // Closed first: a cancelled backup question must not leave two instances.
    if (!close()) return;
    _relancer(args);
}

void FenetrePrincipale::_reinitialiser_demo() {
    if (!moteur::chemins::est_demo()) return;
    sous_filet([this] {
        // The demonstration is wiped only by the run that holds it: never
        // from a consultation, under the window that works in it, nor once
        // another window took it while the question was open.
        exiger_la_compagnie();
        if (question(this, tr("Recommencer la démo"),
                     tr("Effacer cette compagnie d'exercice et la recréer à neuf?\n\nSeule la démo est effacée — vos "
                        "vraies données ne sont pas ici."),
                     {BoutonBoite::nomme(QMessageBox::Ok, tr("Effacer et recréer")),
                      BoutonBoite::nomme(QMessageBox::Cancel, tr("Annuler"))}) != QMessageBox::Ok) {
            return;
        }
        exiger_la_compagnie();
        const std::string sorte = moteur::chemins::MODE_DEMO.value_or("complete");
        const QStringList args = _args_relance(QString::fromStdString(sorte));
        if (!close()) return;
        source_.fermer();
        moteur::demo::reinitialiser(sorte);
        _relancer(args);
    });
}

}  // namespace app
