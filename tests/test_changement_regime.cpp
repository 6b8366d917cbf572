// The settings' regime as a user sees and changes it: the Taxes page says
// since when the company is registered, or asks for that date when the
// set-up did not give it; a change that changes nothing (the regime and
// numbers already in force, another date of effect) is said as such, the
// date not kept, the settings left open and the base as it was; a real
// change is announced and closes the settings.

#include "app/commun/widgets_dates.h"
#include "app/parametres/dialogue_parametres.h"

#include "support/base_active.h"
#include "support/configuration.h"
#include "support/demandes_scriptees.h"

#include "moteur/demarrage/premier_demarrage.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

using namespace moteur;

namespace {

const char* const TPS = test::NO_TPS;

class ChangementRegime : public test::BaseActive {
protected:
    // A company set up afresh by the assistant: registered for TPS and TVQ
    // since a date, or not.
    void configurer(const char* regime, const char* inscrit_depuis) {
        conn().script("DELETE FROM audit_taux; DELETE FROM taux_taxe; DELETE FROM taxe; DELETE FROM regime_historique; "
                      "DELETE FROM emetteur; DELETE FROM config;");
        conn().commit();
        premier_demarrage::appliquer_configuration(conn(), test::configuration_assistant(regime, inscrit_depuis));
        conn().commit();
    }
    std::string journal() {
        return lu("SELECT group_concat(date_effet || ' ' || regime || ' ' || IFNULL(no_tps, '-'), ', ') FROM "
                  "(SELECT * FROM regime_historique ORDER BY id)")
            .texte();
    }
};

struct Cas {
    const char* nom;
    const char* regime;       // the company as set up
    const char* depuis;       // its registration date
    bool inscrit;             // the choice in the dialog
    const char* no_tps;       // typed
    const char* message;      // the box after OK
    bool ferme;               // the settings closed
    const char* journal;      // afterwards
};

}  // namespace

TEST_F(ChangementRegime, UnChangementQuiNeChangeRienLeDit) {
    const Cas cas[] = {
        {"inscrit, la même inscription à une date plus tardive", "tps_tvq", "2024-01-01", true, TPS,
         "Rien à changer : vous êtes déjà inscrit aux taxes depuis le 2024-01-01, avec ces numéros.\nLa date d'effet "
         "choisie (2026-07-01) n'est pas enregistrée : elle ne sert qu'à un changement de régime ou de numéros.",
         false, "2024-01-01 inscrit 123456789 RT0001"},
        {"petit fournisseur, petit fournisseur encore", "sans", "", false, "",
         "Rien à changer : vous êtes déjà petit fournisseur (sans taxes) depuis le 2026-06-15.\nLa date d'effet "
         "choisie (2026-07-01) n'est pas enregistrée : elle ne sert qu'à un changement de régime ou de numéros.",
         false, "2026-06-15 petit_fournisseur -"},
        {"inscrit, un numéro corrigé", "tps_tvq", "2024-01-01", true, "999999999 RT0001",
         "Vous êtes maintenant inscrit.\nVos taux déjà saisis s'appliquent (Paramètres → Taxes pour les voir).", true,
         "2024-01-01 inscrit 123456789 RT0001, 2026-07-01 inscrit 999999999 RT0001"},
        {"inscrit, sorti", "tps_tvq", "2024-01-01", false, "",
         "Régime « petit fournisseur ».\nLes nouvelles factures partent sans taxes; les factures émises gardent leurs "
         "taxes et numéros gelés.",
         true, "2024-01-01 inscrit 123456789 RT0001, 2026-07-01 petit_fournisseur -"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        configurer(k.regime, k.depuis);
        const std::string emetteur_avant = lu("SELECT regime || ' ' || IFNULL(no_tps, '-') FROM emetteur").texte();

        app::parametres::DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
        test::DemandesScriptees q;
        q.executer_avec([&k](QDialog& dlg) {
            test::trouver<QRadioButton>(dlg, k.inscrit ? QStringLiteral("r_inscrit") : QStringLiteral("r_petit"))
                ->setChecked(true);
            test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(QDate(2026, 7, 1));
            if (k.inscrit) test::trouver<QLineEdit>(dlg, QStringLiteral("tps"))->setText(QString::fromUtf8(k.no_tps));
            return int(QDialog::Accepted);
        });
        q.cliquer(QMessageBox::Ok);
        parametres._changer_regime();
        EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Régime"));
        EXPECT_EQ(q.boite_no(0).texte.toStdString(), k.message);
        EXPECT_EQ(parametres.result() == QDialog::Accepted, k.ferme);
        EXPECT_EQ(journal(), k.journal);
        if (!k.ferme) {
            EXPECT_EQ(lu("SELECT regime || ' ' || IFNULL(no_tps, '-') FROM emetteur").texte(), emetteur_avant);
        }
        EXPECT_FALSE(conn().transaction_ouverte());
    }
}

TEST_F(ChangementRegime, LaPageDitDepuisQuandLEntrepriseEstInscrite) {
    const struct {
        const char* regime;
        const char* depuis;
        const char* affiche;
    } cas[] = {
        {"sans", "", "Régime actuel : petit fournisseur (sans taxes)"},
        {"tps_tvq", "2024-01-01", "Régime actuel : inscrit aux taxes (TPS/TVQ) depuis le 2024-01-01"},
        {"tps_tvq", "",
         "Régime actuel : inscrit aux taxes (TPS/TVQ) — depuis quand? Donnez votre date d'inscription par « Changer "
         "de régime… »"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.affiche);
        configurer(k.regime, k.depuis);
        const app::parametres::DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
        EXPECT_EQ(test::trouver<QLabel>(parametres, QStringLiteral("lbl_regime"))->text().toStdString(), k.affiche);
    }
    // The date asked for, given in the regime dialog: the page shows it.
    {
        app::parametres::DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
        test::DemandesScriptees q;
        q.executer_avec([](QDialog& dlg) {
            test::trouver<QRadioButton>(dlg, QStringLiteral("r_inscrit"))->setChecked(true);
            test::trouver<QLineEdit>(dlg, QStringLiteral("tps"))->setText(QString::fromUtf8(TPS));
            test::trouver<QLineEdit>(dlg, QStringLiteral("tvq"))->setText(QString::fromUtf8(test::NO_TVQ));
            test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(QDate(2025, 3, 1));
            return int(QDialog::Accepted);
        });
        q.cliquer(QMessageBox::Ok);
        parametres._changer_regime();
    }
    const app::parametres::DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
    EXPECT_EQ(test::trouver<QLabel>(parametres, QStringLiteral("lbl_regime"))->text(),
              QStringLiteral("Régime actuel : inscrit aux taxes (TPS/TVQ) depuis le 2025-03-01"));
}
