#include "lecture_seule.h"

#include "moteur/plateforme/pannes_disque.h"

#include <QCoreApplication>
#include <QDir>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

// The folder first, then the file: either refusal keeps every write out.
moteur::PanneDisque refus_d_ecriture(const std::filesystem::path& chemin_bd) {
    const moteur::PanneDisque dossier = moteur::plateforme::ecriture_refusee(chemin_bd.parent_path());
    if (dossier != moteur::PanneDisque::aucune) return dossier;
    std::error_code ec;
    if (!std::filesystem::exists(chemin_bd, ec)) return moteur::PanneDisque::aucune;
    return moteur::plateforme::ecriture_refusee(chemin_bd);
}

}  // namespace

ChoixVerrou lire_droit_d_ecriture(const std::filesystem::path& chemin_bd) {
    const moteur::PanneDisque refus = refus_d_ecriture(chemin_bd);
    if (refus == moteur::PanneDisque::aucune) return ChoixVerrou::ouvrir;
    const QString texte =
        tr_("Le dossier de vos données ne permet pas l'écriture (%1) :\n%2\n\n"
            "Zelo peut ouvrir votre compagnie en consultation : vous pourrez tout regarder et imprimer, mais ne rien "
            "modifier — rien ne sera enregistré.\n\n"
            "Pour travailler normalement, redonnez-vous le droit d'écrire dans ce dossier (ou copiez-le sur un disque "
            "qui le permet), puis relancez Zelo.")
            .arg(QString::fromStdString(moteur::plateforme::cause_en_francais(refus)),
                 QDir::toNativeSeparators(QString::fromStdString(chemin_bd.parent_path().string())));
    return consulter_ou_fermer(tr_("Zelo — vos données en lecture seule"), texte) ? ChoixVerrou::consulter
                                                                                : ChoixVerrou::fermer;
}

}  // namespace app::demarrage
