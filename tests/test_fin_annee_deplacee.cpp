// A year end moved after a closing, the way the user does it: the suggested
// year closed through Rapports → « Fermer l'année… », the year end changed in
// Paramètres → « Fin d'année », an invoice issued in the short year that
// follows, the main window's bands looked at before and after its end, and
// that short year closed in turn. What lands in the base is read back.

#include "support/annee_vecue.h"

#include "app/annee/registre.h"
#include "app/principale/fenetre_principale.h"
#include "app/rapports/travail.h"

#include "moteur/documents/fermeture.h"
#include "moteur/stockage/config.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace moteur;
namespace f = moteur::fermeture;
using test::DemandesScriptees;

namespace moteur::fermeture {
inline void PrintTo(const Periode& p, std::ostream* os) { *os << p.debut << " – " << p.fin; }
}  // namespace moteur::fermeture

namespace {

std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }
QDate date(const std::string& iso) { return QDate::fromString(QString::fromStdString(iso), Qt::ISODate); }

// A company's first closing, its year end then moved.
struct Vie {
    const char* fondee_le;
    int mois, jour;
    const char* facture;
    const char* fermeture;
    f::Periode premiere;
    int nouveau_mois, nouveau_jour;
    int jours_courts;
    f::Periode courte;
    f::Periode ensuite;
};

class FinAnneeDeplacee : public test::AnneeVecue {
protected:
    void TearDown() override {
        fen_.reset();
        AnneeVecue::TearDown();
    }
    // The company as the assistant sets it up on that day, its year ending
    // on `mois`-`jour`, with one client.
    void fonder(const char* jour, int mois, int jour_fin) {
        moteur::premier_demarrage::ReglagesDepart reglages;
        reglages.mois_fin = mois;
        reglages.jour_fin = jour_fin;
        configurer(jour, "sans", "", reglages);
        client_ = client("Musée du Fjord");
    }
    // The main window on that day: built on the first, rebuilt after, as
    // each morning's start would show it.
    app::FenetrePrincipale& fenetre(const char* jour) {
        le(jour);
        if (fen_) {
            fen_->rafraichir();
        } else {
            fen_ = std::make_unique<app::FenetrePrincipale>(*source_);
        }
        return *fen_;
    }
    std::int64_t facturer(const char* jour) { return emettre(client_, jour, {ligne("Visite guidée", "400.00")}); }
    // The text of the dashboard's year-end band, empty when none is shown.
    QString bande(const char* cle) const {
        auto* zone = fen_->findChild<QWidget*>(QStringLiteral("zone_centrale"));
        auto* page = zone ? zone->findChild<QWidget*>(QStringLiteral("tableau_de_bord")) : nullptr;
        auto* b = page ? page->findChild<QWidget*>(QStringLiteral("bande_") + QString::fromLatin1(cle)) : nullptr;
        return b ? b->findChild<QLabel*>()->text() : QString();
    }
    // Rapports → « Fermer l'année… » on the window's day, the period kept
    // as proposed, both questions answered Yes and the package declined.
    // The period proposed, and the boxes asked.
    f::Periode fermer_l_annee(std::vector<app::Boite>* boites = nullptr) {
        f::Periode proposee;
        DemandesScriptees d;
        d.executer_avec([&](QDialog& dlg) {
             proposee.debut = app::rapports::iso(test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("du")));
             proposee.fin = app::rapports::iso(test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("au")));
             return int(QDialog::Accepted);
         })
            .cliquer(QMessageBox::Yes)
            .cliquer(QMessageBox::Yes)
            .cliquer(QMessageBox::No);
        fen_->_fermer_annee();
        if (boites) *boites = d.boites();
        return proposee;
    }
    // Paramètres → « Fin d'année »: the day and the month chosen, then
    // "Enregistrer"; the question it asks, if any, answered `reponse`.
    std::vector<app::Boite> changer_fin_annee(int mois, int jour, std::optional<QMessageBox::StandardButton> reponse) {
        DemandesScriptees d;
        d.executer_avec([&](QDialog& dlg) {
            test::trouver<QComboBox>(dlg, QStringLiteral("fin_mois"))->setCurrentIndex(mois - 1);
            test::trouver<QSpinBox>(dlg, QStringLiteral("fin_jour"))->setValue(jour);
            test::trouver<QPushButton>(dlg, QStringLiteral("b_sauver_fin_annee"))->click();
            return int(QDialog::Accepted);
        });
        if (reponse) d.cliquer(*reponse);
        fen_->_parametres(QStringLiteral("Fin d'année"));
        return d.boites();
    }
    // Rapports → « Années fermées… »: the latest year reopened with a reason.
    void rouvrir_la_derniere_annee() {
        DemandesScriptees d;
        d.executer_avec([](QDialog& dlg) {
             auto& registre = static_cast<app::annee::RegistreAnnees&>(dlg);
             registre.table()->setCurrentCell(0, 0);
             registre.rouvrir();
             return int(QDialog::Rejected);
         })
            .cliquer(QMessageBox::Yes)
            .saisir(QStringLiteral("reçu en retard"));
        fen_->_annees_fermees();
    }
    // A life whose year end moves after its first closing.
    void vivre(const Vie& c) {
        fonder(c.fondee_le, c.mois, c.jour);
        facturer(c.facture);

        // The suggested year, reminded and closed.
        fenetre(c.fermeture);
        EXPECT_TRUE(bande("apres").startsWith(QStringLiteral("🗓 Votre année du %1 au %2 est terminée")
                                                  .arg(QString::fromStdString(c.premiere.debut),
                                                       QString::fromStdString(c.premiere.fin))))
            << bande("apres").toStdString();
        EXPECT_EQ(fermer_l_annee(), c.premiere);
        EXPECT_EQ(annees_fermees(), std::vector<f::Periode>{c.premiere});

        // The year end moved: the page says what the next year becomes.
        const auto questions = changer_fin_annee(c.nouveau_mois, c.nouveau_jour, QMessageBox::Yes);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].titre, QStringLiteral("Fin d'année"));
        EXPECT_EQ(questions[0].texte,
                  QStringLiteral("Votre dernière année fermée finit le %1. Avec cette fin d'année, l'année suivante sera "
                                 "courte : du %2 au %3 (%4 jours). Les années d'après seront complètes.\n\n"
                                 "Enregistrer cette fin d'année?")
                      .arg(QString::fromStdString(c.premiere.fin), QString::fromStdString(c.courte.debut),
                           QString::fromStdString(c.courte.fin))
                      .arg(c.jours_courts));
        EXPECT_EQ(fin_annee_enregistree(), QString::asprintf("%02d-%02d", c.nouveau_mois, c.nouveau_jour).toStdString());

        // The closed year's last day stays shut; the short year's first day
        // takes an invoice.
        le(c.premiere.fin.c_str());
        const std::int64_t refusee = rediger(std::nullopt, client_, "facture", {ligne("Atelier", "100.00")});
        EXPECT_THROW(factures::finaliser(conn(), refusee, c.premiere.fin), ErreurValidation);
        conn().rollback();
        facturer(c.courte.debut.c_str());

        // Before its end, the countdown names the short year's end.
        const QDate fin_courte = date(c.courte.fin);
        fenetre(iso(fin_courte.addDays(-20)).c_str());
        EXPECT_TRUE(bande("avant").startsWith(
            QStringLiteral("📅 Votre fin d'année (%1) arrive dans 20 jours").arg(QString::fromStdString(c.courte.fin))))
            << bande("avant").toStdString();

        // Twenty days after it, the after band asks for it, once.
        const std::string vingt_jours_apres = iso(fin_courte.addDays(20));
        fenetre(vingt_jours_apres.c_str());
        EXPECT_TRUE(bande("apres").startsWith(QStringLiteral("🗓 Votre année du %1 au %2 est terminée")
                                                  .arg(QString::fromStdString(c.courte.debut),
                                                       QString::fromStdString(c.courte.fin))))
            << bande("apres").toStdString();
        EXPECT_EQ(reglage(f::CLE_VU_APRES), (Json{{"periode", c.courte.fin}, {"date", vingt_jours_apres}}));

        // The ceremony proposes it and closes it, its invoice counted.
        std::vector<app::Boite> boites;
        EXPECT_EQ(fermer_l_annee(&boites), c.courte);
        ASSERT_EQ(boites.size(), 3u);
        EXPECT_TRUE(boites[0].texte.contains(QStringLiteral("• 1 document émis — 400.00\u00a0$"))) << boites[0].texte.toStdString();
        EXPECT_FALSE(boites[0].texte.contains(QStringLiteral("pas terminée")));
        EXPECT_EQ(boites[2].titre, QStringLiteral("Année fermée ✅"));
        EXPECT_EQ(annees_fermees(), (std::vector<f::Periode>{c.premiere, c.courte}));

        // Then whole years of the new year end; no band for the short year.
        EXPECT_EQ(f::periode_suggeree(conn(), date(vingt_jours_apres)), c.ensuite);
        fenetre(iso(fin_courte.addDays(60)).c_str());
        EXPECT_EQ(bande("apres"), QString());
    }

    std::vector<f::Periode> annees_fermees() {
        std::vector<f::Periode> annees;
        bd::Connexion autre = bd::connexion(chemin("donnees.db"));
        autre.pour_chaque("SELECT date_debut, date_fin FROM exercice WHERE ferme_le IS NOT NULL ORDER BY date_debut",
                          {}, [&](const bd::Ligne& l) { annees.push_back({l[0].texte(), l[1].texte()}); });
        return annees;
    }
    // A setting as another connection reads it.
    Json reglage(const char* cle) {
        bd::Connexion autre = bd::connexion(chemin("donnees.db"));
        return config::lire(autre, cle);
    }
    std::string fin_annee_enregistree() { return reglage(f::CLE_FIN_ANNEE).get<std::string>(); }

    std::unique_ptr<app::FenetrePrincipale> fen_;
    std::int64_t client_ = 0;
};

}  // namespace

// The two lives: 12-31 moved to 06-30 after closing 2025, and 06-30
// moved to 12-31 after closing 2024-07-01 – 2025-06-30.
TEST_F(FinAnneeDeplacee, DuTrenteEtUnDecembreAuTrenteJuin) {
    vivre({"2025-01-06", 12, 31, "2025-03-10", "2026-01-20", {"2025-01-01", "2025-12-31"}, 6, 30, 181,
           {"2026-01-01", "2026-06-30"}, {"2026-07-01", "2027-06-30"}});
}

TEST_F(FinAnneeDeplacee, DuTrenteJuinAuTrenteEtUnDecembre) {
    vivre({"2024-07-05", 6, 30, "2024-09-10", "2025-07-20", {"2024-07-01", "2025-06-30"}, 12, 31, 184,
           {"2025-07-01", "2025-12-31"}, {"2026-01-01", "2026-12-31"}});
}

TEST_F(FinAnneeDeplacee, UneAnneeTresCourteSeMontreAvantDEtreEnregistree) {
    fonder("2025-01-06", 12, 31);
    facturer("2025-04-02");
    fenetre("2026-01-20");
    EXPECT_EQ(fermer_l_annee(), (f::Periode{"2025-01-01", "2025-12-31"}));

    // Cancelled: nothing stored, the page still unsaved.
    const auto annulee = changer_fin_annee(1, 15, QMessageBox::No);
    ASSERT_EQ(annulee.size(), 1u);
    EXPECT_TRUE(annulee[0].texte.contains(QStringLiteral("courte : du 2026-01-01 au 2026-01-15 (15 jours)")));
    EXPECT_EQ(fin_annee_enregistree(), "12-31");
    EXPECT_EQ(f::periode_suggeree(conn()), (f::Periode{"2026-01-01", "2026-12-31"}));

    // Confirmed: the fifteen days are the next year, already over.
    changer_fin_annee(1, 15, QMessageBox::Yes);
    EXPECT_EQ(fin_annee_enregistree(), "01-15");
    std::vector<app::Boite> boites;
    EXPECT_EQ(fermer_l_annee(&boites), (f::Periode{"2026-01-01", "2026-01-15"}));
    EXPECT_FALSE(boites[0].texte.contains(QStringLiteral("pas terminée")));
    EXPECT_EQ(annees_fermees().back(), (f::Periode{"2026-01-01", "2026-01-15"}));

    // Saved again unchanged, or moved without touching the next year: no question.
    EXPECT_TRUE(changer_fin_annee(1, 15, std::nullopt).empty());
    // A year end on the next year's very first day makes it a year and a day.
    const auto longue = changer_fin_annee(1, 16, QMessageBox::Yes);
    ASSERT_EQ(longue.size(), 1u);
    EXPECT_TRUE(longue[0].texte.contains(
        QStringLiteral("plus longue qu'une année : du 2026-01-16 au 2027-01-16 (366 jours)")));
}

TEST_F(FinAnneeDeplacee, SansAnneeFermeeRienNeChange) {
    fonder("2025-01-06", 12, 31);
    facturer("2025-04-02");
    fenetre("2026-07-20");
    EXPECT_TRUE(changer_fin_annee(6, 30, std::nullopt).empty());
    EXPECT_EQ(fin_annee_enregistree(), "06-30");
    EXPECT_EQ(fermer_l_annee(), (f::Periode{"2025-07-01", "2026-06-30"}));
}

TEST_F(FinAnneeDeplacee, LaDerniereAnneeRouverteEstProposeeDeNouveau) {
    fonder("2025-01-06", 12, 31);
    facturer("2025-04-02");
    fenetre("2026-01-20");
    fermer_l_annee();
    changer_fin_annee(6, 30, QMessageBox::Yes);

    fenetre("2026-07-20");
    rouvrir_la_derniere_annee();
    EXPECT_TRUE(annees_fermees().empty());
    EXPECT_TRUE(bande("apres").startsWith(QStringLiteral("🗓 Votre année du 2025-01-01 au 2025-12-31 est terminée")));
    EXPECT_EQ(fermer_l_annee(), (f::Periode{"2025-01-01", "2025-12-31"}));
    EXPECT_EQ(fermer_l_annee(), (f::Periode{"2026-01-01", "2026-06-30"}));
    EXPECT_EQ(annees_fermees(), (std::vector<f::Periode>{{"2025-01-01", "2025-12-31"}, {"2026-01-01", "2026-06-30"}}));
}

// The question names the last year as it stands now: reopened in « Années
// fermées », it is not called closed; closed again, it is.
TEST_F(FinAnneeDeplacee, LaQuestionDitLaDerniereAnneeTelleQuElleEst) {
    fonder("2025-01-06", 12, 31);
    facturer("2025-04-02");
    fenetre("2026-01-20");
    fermer_l_annee();
    rouvrir_la_derniere_annee();
    ASSERT_TRUE(annees_fermees().empty());
    const QString suite = QStringLiteral(" Avec cette fin d'année, l'année suivante sera courte : du 2026-01-01 au "
                                         "2026-06-30 (181 jours). Les années d'après seront complètes.\n\n"
                                         "Enregistrer cette fin d'année?");
    const auto rouverte = changer_fin_annee(6, 30, QMessageBox::No);
    ASSERT_EQ(rouverte.size(), 1u);
    EXPECT_EQ(rouverte[0].texte,
              QStringLiteral("Votre dernière année inscrite, rouverte en ce moment, finit le 2025-12-31.") + suite);
    EXPECT_EQ(fin_annee_enregistree(), "12-31");

    EXPECT_EQ(fermer_l_annee(), (f::Periode{"2025-01-01", "2025-12-31"}));
    const auto fermee = changer_fin_annee(6, 30, QMessageBox::Yes);
    ASSERT_EQ(fermee.size(), 1u);
    EXPECT_EQ(fermee[0].texte, QStringLiteral("Votre dernière année fermée finit le 2025-12-31.") + suite);
    EXPECT_EQ(fin_annee_enregistree(), "06-30");
}

TEST_F(FinAnneeDeplacee, UneAnneePasTermineeEstDiteAvantDEtreFermee) {
    fonder("2025-01-06", 12, 31);
    facturer("2025-04-02");
    fenetre("2026-01-20");
    fermer_l_annee();
    // The next year is proposed, but the explanation says it is not over;
    // answered No, nothing is written.
    fenetre("2026-12-31");
    DemandesScriptees d;
    d.executer_avec([](QDialog&) { return int(QDialog::Accepted); }).cliquer(QMessageBox::No);
    fen_->_fermer_annee();
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_TRUE(d.boite_no(0).texte.startsWith(QStringLiteral("Période du 2026-01-01 au 2026-12-31 :")));
    EXPECT_TRUE(d.boite_no(0).texte.contains(
        QStringLiteral("⏳ Cette période n'est pas terminée : une fois fermée, tout ce que vous voudrez y dater d'ici le "
                       "2026-12-31 sera refusé.")));
    EXPECT_EQ(annees_fermees(), std::vector<f::Periode>{(f::Periode{"2025-01-01", "2025-12-31"})});
}

// A year end stored damaged (no JSON at all): the dashboard says the
// setting does not read, and « Fin d'année » opens all the same, at
// December 31, to mend it.
TEST_F(FinAnneeDeplacee, UneFinDAnneeIllisibleSeCorrigeDansSaPage) {
    fonder("2026-01-05", 12, 31);
    conn().executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES (?, '{')", {std::string(f::CLE_FIN_ANNEE)});
    conn().commit();
    fenetre("2026-01-06");
    const auto* dit = fen_->findChild<QLabel*>(QStringLiteral("bande_reglage_illisible"));
    ASSERT_NE(dit, nullptr);
    EXPECT_TRUE(dit->text().startsWith(QStringLiteral("Le réglage « fin_annee_mmjj » est illisible"))) << dit->text().toStdString();
    DemandesScriptees d;
    d.executer_avec([&](QDialog& dlg) {
        EXPECT_EQ(test::trouver<QComboBox>(dlg, QStringLiteral("fin_mois"))->currentIndex(), 11);
        EXPECT_EQ(test::trouver<QSpinBox>(dlg, QStringLiteral("fin_jour"))->value(), 31);
        test::trouver<QComboBox>(dlg, QStringLiteral("fin_mois"))->setCurrentIndex(5);
        test::trouver<QSpinBox>(dlg, QStringLiteral("fin_jour"))->setValue(30);
        test::trouver<QPushButton>(dlg, QStringLiteral("b_sauver_fin_annee"))->click();
        return int(QDialog::Accepted);
    });
    fen_->_parametres(QStringLiteral("Fin d'année"));
    EXPECT_EQ(f::fin_annee_mmjj(conn()), "06-30");
}
