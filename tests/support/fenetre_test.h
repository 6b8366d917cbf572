#pragma once
// Ground for the main window's tests: a migrated company base in the data
// folder, its connection owner, the window built on it (never shown), the
// clock on a fixed day, and ways to find the window's widgets and entries.

#include "demandes_scriptees.h"
#include "environnement.h"

#include "app/principale/fenetre_principale.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/demo.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace test {

class FenetreTest : public EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0, 0)));
    }
    void TearDown() override {
        fen.reset();
        source.reset();
        EnvironnementTest::TearDown();
    }

    // The complete demonstration company as the data folder, on a day when
    // its whole year is in the lists.
    void demonstration_complete() {
        moteur::horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)));
        moteur::chemins::activer_mode_demo("complete");
        moteur::demo::preparer("complete");
    }

    // The company base of the data folder, opened and migrated.
    moteur::bd::Connexion& base() {
        if (!source) source = std::make_unique<moteur::bd::ConnexionActive>(moteur::migrations_moteur::ouvrir_et_migrer());
        return source->courante();
    }
    app::FenetrePrincipale& ouvrir() {
        base().commit();
        fen = std::make_unique<app::FenetrePrincipale>(*source);
        return *fen;
    }

    // A company as the first-run assistant leaves it, with one client of
    // the user's, so that the main window shows its tabs; the window built.
    app::FenetrePrincipale& ouvrir_avec_onglets() {
        moteur::premier_demarrage::appliquer_configuration(
            base(), {{"entreprise", {{"nom_legal", "Plomberie Tremblay inc."}, {"nom_commercial", "Plomberie Tremblay"}}},
                     {"textes", {{"conditions_paiement", "Net 30"}}}});
        client();
        return ouvrir();
    }

    // A row written once the window is open: closing it has something to save.
    void changer_apres_ouverture() {
        base().executer("INSERT INTO client (nom) VALUES ('Nouveau')");
        base().commit();
    }

    // A client of the user's (not the walk-in one); its id.
    std::int64_t client(const std::string& nom = "Tremblay") {
        base().executer("INSERT INTO client (nom, actif) VALUES (?, 1)", {nom});
        base().commit();
        return base().dernier_id();
    }

    // The page inside the central scroll area.
    QWidget* page() const {
        auto* zone = fen->findChild<QWidget*>(QStringLiteral("zone_centrale"));
        return zone ? zone->findChild<QWidget*>(QStringLiteral("tableau_de_bord"))
                          ? zone->findChild<QWidget*>(QStringLiteral("tableau_de_bord"))
                          : zone->findChild<QWidget*>(QStringLiteral("accueil_vide"))
                    : nullptr;
    }
    template <class T = QWidget>
    T* dans_page(const QString& nom) const {
        QWidget* p = page();
        return p ? p->findChild<T*>(nom) : nullptr;
    }
    // Every label text of the central page, one per line.
    QString textes_page() const {
        QStringList t;
        if (QWidget* p = page()) {
            for (QLabel* l : p->findChildren<QLabel*>()) t << l->text();
        }
        return t.join(QLatin1Char('\n'));
    }

    // A menu entry by its path of texts ("&Fichier/📥 Importer/Mon catalogue…"),
    // access letters or not.
    QAction* entree(const QString& chemin) const {
        const QStringList parts = chemin.split(QLatin1Char('/'));
        QList<QAction*> actions = fen->menuBar()->actions();
        QAction* trouvee = nullptr;
        for (const QString& part : parts) {
            trouvee = nullptr;
            for (QAction* a : actions) {
                if (sans_lettre(a->text()) == sans_lettre(part)) trouvee = a;
            }
            if (!trouvee) return nullptr;
            actions = trouvee->menu() ? trouvee->menu()->actions() : QList<QAction*>();
        }
        return trouvee;
    }

    // A menu text as it reads, its access letter's mark taken out.
    static QString sans_lettre(QString texte) {
        for (qsizetype i = 0; i < texte.size(); ++i) {
            if (texte.at(i) == QLatin1Char('&')) texte.remove(i, 1);
        }
        return texte;
    }

    std::unique_ptr<moteur::bd::ConnexionActive> source;
    std::unique_ptr<app::FenetrePrincipale> fen;
};

}  // namespace test
