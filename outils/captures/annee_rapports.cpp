// Captures of the year-end screens (the closing ceremony's period dialog and
// explanation, also of a year not over yet, the closed-years register, the
// question of a year end moved after a closing) and of the report dialogs (the
// accountant's report, the list export and its refusal of no column, the
// package's period and the question of a package already there), and the
// list exports' PDFs.

#include "boites.h"
#include "commun.h"

#include "app/annee/ceremonie.h"
#include "app/annee/registre.h"
#include "app/rapports/dialogue_listes.h"
#include "app/rapports/dialogue_rapport.h"
#include "app/rapports/paquet.h"
#include "app/commun/page_differee.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/documents/fermeture.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSpinBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMessageBox>

namespace {

using captures::enregistrer;
namespace fs = std::filesystem;

bool capturer_ceremonie(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const auto periode = moteur::fermeture::periode_suggeree(conn);
    app::annee::DialogueFermerAnnee dlg(periode);
    bool ok = captures::enregistrer_ouverte(dlg, dossier / "annee_fermer.png");
    QMessageBox comprendre(QMessageBox::Question, QObject::tr("Fermer l'année — comprendre"),
                           app::annee::texte_comprendre(periode.debut, periode.fin,
                                                        moteur::fermeture::chiffres_periode(conn, periode.debut,
                                                                                            periode.fin)),
                           QMessageBox::Yes | QMessageBox::No);
    comprendre.button(QMessageBox::Yes)->setText(QObject::tr("Continuer"));
    comprendre.button(QMessageBox::No)->setText(QObject::tr("Annuler"));
    comprendre.adjustSize();
    ok = enregistrer(comprendre, dossier / "annee_comprendre.png", comprendre.sizeHint()) && ok;
    // The next year, not over yet, as proposed once this one is closed.
    const moteur::fermeture::Periode suivante =
        moteur::fermeture::exercice_du(conn, QDate::fromString(QString::fromStdString(periode.fin), Qt::ISODate).addDays(1));
    comprendre.setText(app::annee::texte_comprendre(
        suivante.debut, suivante.fin, moteur::fermeture::chiffres_periode(conn, suivante.debut, suivante.fin), true));
    comprendre.adjustSize();
    ok = enregistrer(comprendre, dossier / "annee_comprendre_pas_terminee.png", comprendre.sizeHint()) && ok;
    return ok;
}

// The year end moved to June 30 once the last year is closed: the question
// the page asks about the short year that follows, answered "Annuler". The
// closing is rolled back.
bool capturer_fin_deplacee(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    auto& conn = source.courante();
    const auto p = moteur::fermeture::periode_suggeree(conn);
    moteur::fermeture::fermer(conn, p.debut, p.fin);
    bool ok = false;
    {
        app::parametres::DialogueParametres dlg(source, nullptr, QStringLiteral("Fin d'année"));
        app::construire_pages_differees(dlg);
        dlg.fin_mois->setCurrentIndex(5);
        dlg.fin_jour->setValue(30);
        captures::BoitesCapturees boites({dossier / "parametres_fin_annee_courte.png"},
                                         [](const app::Boite& b) { return static_cast<int>(b.boutons.size()) - 1; });
        boites.ecran_entier = true;
        ok = !dlg._sauver_fin_annee() && boites.ok();
    }
    conn.rollback();
    return ok;
}

bool capturer_registre(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    auto& conn = source.courante();
    // Two years, one reopened; nothing of it is kept.
    const auto p = moteur::fermeture::periode_suggeree(conn);
    moteur::fermeture::fermer(conn, p.debut, p.fin, std::string("remis à ma comptable"));
    const std::string debut_avant = std::to_string(std::stoi(p.debut.substr(0, 4)) - 1) + p.debut.substr(4);
    const std::string fin_avant = std::to_string(std::stoi(p.fin.substr(0, 4)) - 1) + p.fin.substr(4);
    const auto id = moteur::fermeture::fermer(conn, debut_avant, fin_avant);
    moteur::fermeture::rouvrir(conn, id, std::string("reçu en retard"));
    app::annee::RegistreAnnees registre([&]() -> moteur::bd::Connexion& { return conn; }, [] {});
    registre.table()->setCurrentCell(0, 0);
    const bool ok = enregistrer(registre, dossier / "annee_registre.png", registre.size());
    conn.rollback();
    return ok;
}

// Every column unticked, then OK: the message over the dialog, which stays open.
bool capturer_refus_listes(app::rapports::DialogueListes& listes, const fs::path& fichier) {
    for (const auto& [cle, boite] : listes.cases()) boite->setChecked(false);
    captures::BoitesCapturees boites({fichier}, [](const app::Boite&) { return 0; });
    boites.ecran_entier = true;
    listes.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return boites.ok() && listes.isVisible();
}

// The package of a period asked again while one is there: the question,
// answered "Garder l'ancien" (nothing is written).
bool capturer_paquet_deja_pret(moteur::bd::Connexion& conn, const moteur::fermeture::Periode& periode,
                               const fs::path& fichier) {
    const fs::path deja = moteur::paquet_comptable::dossier(conn, periode.debut, periode.fin);
    fs::create_directories(deja);
    bool ok = false;
    {
        captures::BoitesCapturees boites({fichier}, [](const app::Boite& b) { return b.bouton_echappement(); });
        app::rapports::paquet_comptable(nullptr, conn, QString::fromStdString(periode.debut),
                                        QString::fromStdString(periode.fin), {});
        ok = boites.ok();
    }
    fs::remove_all(deja);
    return ok;
}

bool capturer_dialogues(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    app::rapports::DialogueRapport rapport;
    bool ok = enregistrer(rapport, dossier / "rapport_comptable.png", rapport.sizeHint().expandedTo(QSize(420, 0)));
    app::rapports::DialogueListes listes;
    ok = enregistrer(listes, dossier / "rapport_listes.png", listes.sizeHint()) && ok;
    ok = capturer_refus_listes(listes, dossier / "rapport_listes_refus.png") && ok;
    const moteur::fermeture::Periode periode = app::rapports::periode_paquet_suggeree(conn);
    app::rapports::DialoguePeriodePaquet paquet(periode, moteur::paquet_comptable::dossier_fermetures(conn));
    ok = enregistrer(paquet, dossier / "rapport_paquet.png", paquet.sizeHint().expandedTo(QSize(520, 0))) && ok;
    return capturer_paquet_deja_pret(conn, periode, dossier / "rapport_paquet_deja_pret.png") && ok;
}

// The three lists with every column and the archived records, as PDFs,
// their pages drawn; the clients given phone numbers, which the
// demonstration lacks (nothing of it is kept).
bool capturer_listes_pdf(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    conn.executer("UPDATE client SET telephone='450 555-0' || (100 + id) WHERE COALESCE(systeme, 0)=0");
    bool ok = true;
    for (const std::string liste : {"clients", "inventaire", "fournisseurs"}) {
        const fs::path pdf = moteur::rapport_listes::generer(conn, liste, dossier, std::nullopt, true, "pdf",
                                                             "rapport_liste_" + liste + "_pdf.pdf");
        ok = captures::pages_en_png(pdf, dossier / ("rapport_liste_" + liste + "_pdf")) && ok;
    }
    conn.rollback();
    return ok;
}

const captures::Inscription ceremonie{{"annee_fermer", captures::Compagnie::demonstration, capturer_ceremonie}};
const captures::Inscription fin_deplacee{
    {"parametres_fin_annee_courte", captures::Compagnie::demonstration, capturer_fin_deplacee}};
const captures::Inscription registre{{"annee_registre", captures::Compagnie::demonstration, capturer_registre}};
const captures::Inscription dialogues{{"rapport_dialogues", captures::Compagnie::demonstration, capturer_dialogues}};
const captures::Inscription listes_pdf{{"rapport_listes_pdf", captures::Compagnie::demonstration, capturer_listes_pdf}};

}  // namespace
