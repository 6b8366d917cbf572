#include "paquet.h"

#include "travail.h"

#include "app/commun/demandes.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <memory>

namespace app::rapports {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("Paquet", texte); }

using moteur::paquet_comptable::Avancement;

// The progress display: shown at once, modal to the main window, no cancel.
std::unique_ptr<QProgressDialog> afficheur(QWidget* parent, int maximum) {
    auto p = std::make_unique<QProgressDialog>(tr("Préparation du paquet — patientez…"), QString(), 0, maximum, parent);
    p->setObjectName(QStringLiteral("progression_paquet"));
    p->setCancelButton(nullptr);
    p->setWindowTitle(tr("Paquet pour le comptable"));
    p->setWindowModality(Qt::WindowModal);
    p->setMinimumDuration(0);
    p->setValue(0);
    QCoreApplication::processEvents();
    return p;
}

QString libelle(const Avancement& a) {
    switch (a.etape) {
        case Avancement::Etape::Classeur:
            return tr("Rapport Excel à onglets…");
        case Avancement::Etape::Pdf:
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
                          .arg(texte_chemin(ou))) {
    ajouter_boutons(tr("Préparer le paquet"));
}

moteur::fermeture::Periode periode_paquet_suggeree(moteur::bd::Connexion& conn) {
    for (const moteur::bd::Ligne& annee : moteur::fermeture::liste(conn)) {
        if (!annee["ferme_le"].texte().empty()) return {annee["date_debut"].texte(), annee["date_fin"].texte()};
    }
    return moteur::fermeture::periode_suggeree(conn);
}

void paquet_comptable(QWidget* parent, moteur::bd::Connexion& conn, const std::optional<QString>& du,
                      const std::optional<QString>& au, const moteur::paquet_comptable::EcrirePdf& ecrire_pdf) {
    TravailUnique unique(QStringLiteral("paquet"));
    if (!unique) return;
    std::string debut;
    std::string fin;
    if (du) {
        debut = du->toStdString();
        fin = au.value_or(*du).toStdString();
    } else {
        DialoguePeriodePaquet dlg(periode_paquet_suggeree(conn), moteur::paquet_comptable::dossier_fermetures(conn), parent);
        if (demandes().executer(dlg) != QDialog::Accepted) return;
        debut = iso(dlg.du());
        fin = iso(dlg.au());
    }
    const std::string nom = moteur::paquet_comptable::dossier(conn, debut, fin).filename().string();

    std::unique_ptr<QProgressDialog> progres;
    moteur::paquet_comptable::Paquet paquet;
    try {
        paquet = moteur::paquet_comptable::preparer(conn, debut, fin, ecrire_pdf, [&](const Avancement& a) {
            if (!progres) progres = afficheur(parent, a.maximum);
            progres->setLabelText(libelle(a));
            progres->setValue(a.valeur);
            QCoreApplication::processEvents();
        });
    } catch (...) {
        progres.reset();
        avertir_echec(parent, tr("Paquet"), std::current_exception());
        return;
    }
    progres.reset();
    ouvrir_dossier_de(paquet.dossier, true);
    information(parent, tr("Paquet prêt 📦"),
                tr("Tout est rangé sous UN nom :\n%1\n\nLe dossier s'ouvre — un clic droit → Compresser, et c'est "
                   "prêt à envoyer.")
                    .arg(QString::fromStdString(nom)));
}

}  // namespace app::rapports
