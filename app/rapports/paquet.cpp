/*
 * Prepares the accountant's package for one period and ends by opening its folder.
 * `paquet_comptable` goes from the consultation refusal and the one-run guard to the period, taken
 * from its arguments or from the dialog, then to the question when a package is already there, and
 * calls the engine's `preparer` last. The engine's progress comes back through a callback that
 * words the box and turns a cancel into an exception.
 */
#include "paquet.h"

#include "travail.h"

#include "app/commun/consultation_fichiers.h"
#include "app/commun/chemin_affiche.h"
#include "app/commun/demandes.h"

#include <QCoreApplication>

namespace app::rapports {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("Paquet", texte); }

using moteur::paquet_comptable::Avancement;

// `Lisezmoi` and `Fini` share the text after the switch, so the closing report leaves the words as
// they were.
QString libelle(const Avancement& a) {
    switch (a.etape) {
        case Avancement::Etape::Classeur:
            return tr("Rapport Excel à onglets…");
        case Avancement::Etape::Pdf:
            // The document's number goes in last: chained `arg` calls fill the lowest marker left,
            // and a "%" inside the number would otherwise be taken for one. With n 3, nb_pdf 12
            // and numero "F-7" the text is "PDF 3 de 12 — F-7…".
            return tr("PDF %1 de %2 — %3…").arg(a.n).arg(a.nb_pdf).arg(QString::fromStdString(a.numero));
        case Avancement::Etape::Copie:
            return tr("Copie des données…");
        case Avancement::Etape::Lisezmoi:
        case Avancement::Etape::Fini:
            break;
    }
    return tr("Lisez-moi…");
}

}  // namespace

DialoguePeriodePaquet::DialoguePeriodePaquet(const moteur::fermeture::Periode& suggestion,
                                             const std::filesystem::path& ou, QWidget* parent)
    : DialoguePeriode(tr("Préparer le paquet pour le comptable"), suggestion.debut, suggestion.fin, parent,
                      tr("Un rapport Excel, le PDF de chaque document et une copie de vos données, rangés sous un "
                         "seul nom dans : %1")
                          .arg(chemin_affiche(ou))) {
    // The base class adds no buttons itself; added here, they land below the two dates.
    ajouter_boutons(tr("Préparer le paquet"));
}

moteur::fermeture::Periode periode_paquet_suggeree(moteur::bd::Connexion& conn) {
    // The first closed year met is returned, so which one is suggested rests on the order of
    // `liste`. An empty `ferme_le` marks a year still open, which is passed over.
    for (const moteur::bd::Ligne& annee : moteur::fermeture::liste(conn)) {
        if (!annee["ferme_le"].texte().empty()) return {annee["date_debut"].texte(), annee["date_fin"].texte()};
    }
    return moteur::fermeture::periode_suggeree(conn);
}

void paquet_comptable(QWidget* parent, moteur::bd::Connexion& conn, const std::optional<QString>& du,
                      const std::optional<QString>& au, const moteur::paquet_comptable::EcrirePdf& ecrire_pdf) {
    // Refused before the period is asked: the package is written into the
    // company's backup place.
    if (refuse_en_consultation(parent, conn, tr("Paquet"))) return;
    // Held until the function returns, thus through the dialog, the question and the work: a
    // second start meanwhile leaves without a word.
    TravailUnique unique(QStringLiteral("paquet"));
    if (!unique) return;
    std::string debut;
    std::string fin;
    if (du) {
        debut = du->toStdString();
        // `du` without `au` means a single day: "2025-03-31" alone gives that date at both ends.
        // These texts are used as they come, without the dialog's check, and `au` without `du` is
        // ignored.
        fin = au.value_or(*du).toStdString();
    } else {
        DialoguePeriodePaquet dlg(periode_paquet_suggeree(conn), moteur::paquet_comptable::dossier_fermetures(conn), parent);
        if (!executer_jusqu_a_retenu(dlg, [&] { return dlg.periode_lisible(); })) return;
        debut = iso(dlg.du());
        fin = iso(dlg.au());
    }
    const std::string nom = moteur::paquet_comptable::dossier(conn, debut, fin).filename().string();
    // The accountant may hold the package there already: it is replaced
    // whole only when the user says so, never by a mere Enter.
    if (moteur::paquet_comptable::existe(conn, debut, fin) &&
        question(parent, tr("Paquet"),
                 tr("Un paquet est déjà prêt pour cette période :\n« %1 »\n\nLe préparer de nouveau le remplace au "
                    "complet : son rapport, ses PDF et sa copie des données. Les fichiers que vous y avez ajoutés "
                    "vous-même y restent. Si votre comptable a déjà reçu l'ancien, envoyez-lui le nouveau.")
                     .arg(QString::fromStdString(nom)),
                 {tr("Remplacer le paquet"), tr("Garder l'ancien")}, QMessageBox::No) != QMessageBox::Yes) {
        // Any answer other than Yes stops here, before the engine is asked to write.
        return;
    }

    moteur::paquet_comptable::Paquet paquet;
    // A cancel lets the PDFs being drawn finish, then drops what was made:
    // a package in place stays as it was.
    if (sous_progression(parent, tr("Paquet"), tr("Préparation du paquet — patientez…"),
                         tr("Paquet annulé : rien n'a été mis en place, et un paquet déjà prêt pour cette période est "
                            "resté tel quel."),
                         [&](style::Patience& patience) {
                             paquet = moteur::paquet_comptable::preparer(
                                 conn, debut, fin, ecrire_pdf, [&](const Avancement& a) {
                                     patience.changer_message(libelle(a));
                                     // Once the last file is written, the package is whole whatever is asked.
                                     const bool suite = patience.avancer(a.valeur, a.maximum);
                                     // The exception unwinds through `preparer` up to
                                     // `sous_progression`, which reports it as `Annulee`.
                                     if (!suite && a.etape != Avancement::Etape::Fini) throw moteur::TravailAnnule();
                                 });
                         }) != Issue::Faite) {
        // `sous_progression` has already told the user of a cancel or a failure, so no second box
        // is shown, and `paquet` is not to be read.
        return;
    }
    // `true` because `dossier` is itself the folder to show; without it the parent would open.
    const QString ou = ouvrir_dossier_de(paquet.dossier, true);
    information(parent, tr("Paquet prêt 📦"),
                tr("Tout est rangé sous un seul nom :\n%1\n\n%2\n\nUn clic droit sur le dossier → Compresser, et "
                   "c'est prêt à envoyer.")
                    .arg(QString::fromStdString(nom), ou));
}

}  // namespace app::rapports
