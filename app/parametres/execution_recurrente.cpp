/*
 * Puts the draft-or-issue question for one recurring template, runs the chosen engine call through
 * agir, and reports the outcome in the returned struct. The caller reads its issue first: the
 * draft id counts only for a draft, while an issued invoice is announced here by its number.
 * Neither engine call runs until the date check and the question have both let it through.
 */
#include "execution_recurrente.h"

#include "app/commun/action.h"
#include "app/commun/date_ordinateur.h"
#include "app/commun/demandes.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/factures.h"
#include "moteur/stockage/bd.h"

#include <QCoreApplication>

namespace app::parametres {

namespace {
// A free function has no tr of its own, so the translation context is named here.
QString tr(const char* texte) { return QCoreApplication::translate("FenetreRecurrences", texte); }
}  // namespace

ExecutionRecurrente executer_recurrente(QWidget* parent, moteur::bd::Connexion& conn, std::int64_t modele,
                                        const std::function<void()>& avant_annonce) {
    ExecutionRecurrente r;
    if (!date_ordinateur::accepter(parent, conn, date_ordinateur::Acte::recurrence)) return r;
    Boite b;
    b.parent = parent;
    b.titre = tr("Récurrente");
    // Issued now, it is dated today: the box says which day that is.
    b.texte = tr("Préparer cette facture récurrente?\n\n« Créer et émettre maintenant » l'émet datée "
                 "d'aujourd'hui, le %1.")
                  .arg(widgets_dates::en_lettres(moteur::horloge::aujourdhui()));
    b.boutons = {BoutonBoite::propre(tr("Préparer le brouillon"), QMessageBox::ActionRole),
                 BoutonBoite::propre(tr("Créer et émettre maintenant"), QMessageBox::ActionRole),
                 BoutonBoite::nomme(QMessageBox::Cancel, tr("Annuler"))};
    // The answer is an index into boutons: 0 prepares the draft, 1 issues at once. Anything else
    // leaves issue at annulee with nothing run.
    const int choix = demandes().boite(b);

    if (choix == 0) {
        if (agir(parent, conn, tr("Récurrente"), [&] { r.brouillon = moteur::factures::executer_recurrente(conn, modele); })) {
            r.issue = ExecutionRecurrente::Issue::brouillon;
        } else {
            r.issue = ExecutionRecurrente::Issue::refusee;
        }
    } else if (choix == 1) {
        // One savepoint in the engine: a refusal takes back the copy and the
        // template's next date before the warning.
        moteur::factures::Emission emission;
        // On a refusal emission was never filled, so the function leaves before the number is
        // announced.
        if (!agir(parent, conn, tr("Récurrente"),
                  [&] { emission = moteur::factures::executer_recurrente_emettre(conn, modele); })) {
            r.issue = ExecutionRecurrente::Issue::refusee;
            return r;
        }
        r.issue = ExecutionRecurrente::Issue::emise;
        if (avant_annonce) avant_annonce();
        information(parent, tr("Émise"), tr("Facture %1 émise.").arg(QString::fromStdString(emission.numero)));
    }
    return r;
}

}  // namespace app::parametres
