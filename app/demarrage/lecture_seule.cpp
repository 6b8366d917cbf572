/*
 * Finds out whether the company can be written and, when it cannot, lets the user choose between
 * looking and leaving. The folder and the file are probed in turn, and the first refusal supplies
 * the cause shown in the message. When neither refuses, the start goes on without a question. The
 * advice on how to write again is built by separate functions, so other refusals can reuse it.
 */
#include "lecture_seule.h"

#include "moteur/plateforme/pannes_disque.h"

#include <QCoreApplication>
#include <QDir>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

// The folder first, then the file: either refusal keeps every write out.
moteur::PanneDisque refus_d_ecriture(const std::filesystem::path& chemin_bd) {
    // A refusal by the folder is returned at once, and the file is then not probed.
    const moteur::PanneDisque dossier = moteur::plateforme::ecriture_refusee(chemin_bd.parent_path());
    if (dossier != moteur::PanneDisque::aucune) return dossier;
    std::error_code ec;
    // A company not yet created has no file to probe: a folder that accepts writing is enough. The
    // error code keeps exists() from throwing.
    if (!std::filesystem::exists(chemin_bd, ec)) return moteur::PanneDisque::aucune;
    return moteur::plateforme::ecriture_refusee(chemin_bd);
}

}  // namespace

QString demarrer_sur_une_copie() {
    return tr_("Pour démarrer Zelo sur une copie nommée ZeloCopie dans votre dossier personnel, par exemple, tapez "
               "dans un terminal :\n"
               "zelo --donnees ~/ZeloCopie");
}

QString facons_d_ecrire_a_nouveau(const QString& a_garder) {
    // The arg() call applies to the first text only; the start command is joined on afterwards.
    // `a_garder` lands right after "fichiers", so it must bring its own comma and space.
    return tr_("• rendez l'écriture possible dans ce dossier, puis relancez Zelo : la petite glissière de protection "
               "d'une clé USB ou d'une carte mémoire, s'il y en a une, ou le droit d'écrire dans un dossier partagé;\n"
               "• ou copiez le dossier de vos données en entier, avec tous ses fichiers%1, sur un disque qui permet "
               "l'écriture, et travaillez dans la copie. ")
               .arg(a_garder) +
           demarrer_sur_une_copie();
}

ChoixVerrou lire_droit_d_ecriture(const std::filesystem::path& chemin_bd) {
    const moteur::PanneDisque refus = refus_d_ecriture(chemin_bd);
    if (refus == moteur::PanneDisque::aucune) return ChoixVerrou::ouvrir;
    // Cause and path are filled in by a single arg() call, so a folder named "50%1" is shown as it
    // is.
    const QString texte =
        tr_("Le dossier de vos données ne permet pas l'écriture (%1) :\n%2\n\n"
            "Zelo peut ouvrir votre compagnie en consultation : vous pourrez tout regarder et imprimer, mais rien "
            "modifier — rien ne sera enregistré.\n\n"
            "Pour y travailler normalement, au choix :\n")
            .arg(QString::fromStdString(moteur::plateforme::cause_en_francais(refus)),
                 QDir::toNativeSeparators(QString::fromStdString(chemin_bd.parent_path().string()))) +
        facons_d_ecrire_a_nouveau();
    // `ouvrir` is never returned from here: once writing is refused, the caller gets only a
    // consultation or a close, and so does not go on to take the lock.
    return consulter_ou_fermer(tr_("Zelo — vos données en lecture seule"), texte) ? ChoixVerrou::consulter
                                                                                : ChoixVerrou::fermer;
}

}  // namespace app::demarrage
