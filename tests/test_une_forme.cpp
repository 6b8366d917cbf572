// One form for every figure the user reads: each screen that shows an
// amount, a threshold or a tax writes it with two decimals, a point and no
// thousands separator, and the parser reads back what is shown.

#include "app/apercu/paiement.h"
#include "app/commun/montant_texte.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_depense.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/stockage/config.h"

#include "support/base_active.h"
#include "support/demandes_scriptees.h"
#include "support/societe_exemple.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

namespace {

using moteur::Decimal;
using test::trouver;

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

// Every text the user reads in a window: labels, fields, table cells.
QStringList textes_lus(const QWidget& fenetre) {
    QStringList textes;
    for (const QLabel* l : fenetre.findChildren<QLabel*>()) textes << l->text();
    for (const QLineEdit* e : fenetre.findChildren<QLineEdit*>()) textes << e->text();
    for (const QTableWidget* t : fenetre.findChildren<QTableWidget*>()) {
        for (int r = 0; r < t->rowCount(); ++r) {
            for (int c = 0; c < t->columnCount(); ++c) {
                if (const QTableWidgetItem* item = t->item(r, c)) textes << item->text();
            }
        }
    }
    return textes;
}

// A figure written another way: thousands grouped by a space, or a decimal comma.
const QRegularExpression AUTRE_FORME(QStringLiteral("\\d[ \u00A0\u202F]\\d{3}(?!\\d)|\\d,\\d"));

class UneForme : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        test::entreprise_inscrite_quebec(conn());
        test::Societe s(conn());
        depense_ = s.depense(test::Depense("2026-06-01", "1234.5").chez("Quincaillerie").taxes("53.7", "107.1"));
        facture_ = s.document(test::Document("facture", "2026-001", 1, "2026-06-01")
                                  .montants("1073.7", "1234.5")
                                  .ligne("taxable", "1073.7")
                                  .taxe("TPS", "53.69")
                                  .taxe("TVQ", "107.11"));
        moteur::config::ecrire(conn(), "seuil_alerte_perso", moteur::Json{{"montant", "26000"}});
        conn().commit();
    }

    // What a screen shows, the figure it must show in its place ("%1"), and
    // the value behind it.
    struct Vu {
        std::string ecran;
        QString texte;
        const char* place;
        const char* figure;
        const char* valeur;
    };
    static void verifier(const std::vector<Vu>& vus) {
        for (const Vu& v : vus) {
            SCOPED_TRACE(v.ecran + " : " + v.texte.toStdString());
            EXPECT_TRUE(v.texte.contains(QString::fromUtf8(v.place).arg(QString::fromUtf8(v.figure))));
            // What is shown reads back as the value it shows.
            EXPECT_EQ(moteur::premier_demarrage::decimal_qc(std::string(v.figure)), D(v.valeur));
        }
    }
    static void aucune_autre_forme(const std::string& ecran, const QWidget& fenetre) {
        for (const QString& t : textes_lus(fenetre)) EXPECT_FALSE(t.contains(AUTRE_FORME)) << ecran << " : " << t.toStdString();
    }

    std::int64_t depense_ = 0;
    std::int64_t facture_ = 0;
};

TEST_F(UneForme, LaPageDesTaxesEcritSeuilAlarmeEtExemplesCommeLeReste) {
    app::parametres::DialogueParametres d(*source_, nullptr, QStringLiteral("taxes"));
    d.construire_pages();
    QWidget* page = d.onglets->widget(1);
    QStringList etiquettes;
    for (const QLabel* l : page->findChildren<QLabel*>()) etiquettes << l->text();
    const QString exemples = etiquettes.filter(QStringLiteral("votre goût")).value(0);
    verifier({
        {"seuil", d.seuil_montant->text(), "%1", "30000.00", "30000"},
        {"alarme", d.alerte_montant->text(), "%1", "26000.00", "26000"},
        {"exemples", exemples, "%1", "20000.00", "20000"},
        {"exemples", exemples, "%1", "29000.00", "29000"},
        {"taux TVQ", d.findChild<QTableWidget*>(QStringLiteral("_tbl_taxes"))->item(1, 1)->text(), "%1", "9.975", "9.975"},
    });
    aucune_autre_forme("Taxes", *page);
    // An amount typed the Quebec way reads, once left, like the others.
    d.alerte_montant->setText(QStringLiteral("27 500,5"));
    emit d.alerte_montant->editingFinished();
    EXPECT_EQ(d.alerte_montant->text(), QStringLiteral("27500.50"));
}

TEST_F(UneForme, LaCarteDeDepenseNeuveOuRelueEcritSesMontantsCommeLeReste) {
    app::fiches::DialogueDepense relue(conn(), depense_);
    verifier({
        {"dépense relue, total", trouver<QLineEdit>(relue, QStringLiteral("montant"))->text(), "%1", "1234.50", "1234.5"},
        {"dépense relue, TPS", trouver<QLineEdit>(relue, QStringLiteral("tps"))->text(), "%1", "53.70", "53.7"},
        {"dépense relue, TVQ", trouver<QLineEdit>(relue, QStringLiteral("tvq"))->text(), "%1", "107.10", "107.1"},
    });
    aucune_autre_forme("dépense relue", relue);

    // Typed the Quebec way, then left: the total reads like the taxes
    // suggested beside it.
    app::fiches::DialogueDepense neuve(conn());
    auto* montant = trouver<QLineEdit>(neuve, QStringLiteral("montant"));
    montant->setText(QStringLiteral("1 234,5"));
    emit montant->editingFinished();
    verifier({
        {"dépense neuve, total", montant->text(), "%1", "1234.50", "1234.5"},
        {"dépense neuve, TPS", trouver<QLineEdit>(neuve, QStringLiteral("tps"))->text(), "%1", "53.69", "53.69"},
        {"dépense neuve, TVQ", trouver<QLineEdit>(neuve, QStringLiteral("tvq"))->text(), "%1", "107.10", "107.1"},
    });
    aucune_autre_forme("dépense neuve", neuve);
}

TEST_F(UneForme, LEditeurEtLePaiementEcriventLeursMontantsCommeLeReste) {
    app::editeur::EditeurFacture e(conn());
    e.table->item(0, 1)->setText(QStringLiteral("Travaux"));
    e.table->item(0, 2)->setText(QStringLiteral("2"));
    e.table->item(0, 3)->setText(QStringLiteral("536,85"));
    verifier({
        {"éditeur, prix", e.table->item(0, 3)->text(), "%1", "536.85", "536.85"},
        {"éditeur, montant", e.table->item(0, 4)->text(), "%1", "1073.70", "1073.7"},
        {"éditeur, sous-total", e.lbl_totaux->text(), "Sous-total : %1\u00a0$", "1073.70", "1073.7"},
        {"éditeur, TPS", e.lbl_totaux->text(), "TPS : %1\u00a0$", "53.69", "53.69"},
        {"éditeur, total", e.lbl_totaux->text(), "Total : %1\u00a0$", "1234.49", "1234.49"},
    });
    aucune_autre_forme("éditeur", e);

    test::DemandesScriptees q;
    QWidget parent;
    app::apercu::DialoguePaiement p(conn(), facture_, &parent);
    verifier({{"paiement, solde prérempli", p.montant->text(), "%1", "1234.50", "1234.5"}});
    aucune_autre_forme("paiement", p);
}

TEST_F(UneForme, LesListesEcriventLeursMontantsCommeLeReste) {
    app::onglets::OngletDepenses depenses(conn());
    app::onglets::OngletFactures factures(conn());
    verifier({
        {"dépenses, total", depenses.tbl_dep()->item(0, 4)->text(), "%1\u00a0$", "1234.50", "1234.5"},
        {"dépenses, TPS", depenses.tbl_dep()->item(0, 5)->text(), "%1\u00a0$", "53.70", "53.7"},
        {"dépenses, pied", depenses.lbl_tot_d()->text(), "Total %1\u00a0$", "1234.50", "1234.5"},
        {"factures, total", factures.tbl()->item(0, 5)->text(), "%1\u00a0$", "1234.50", "1234.5"},
        {"factures, pied", factures.lbl_tot_f()->text(), "Total %1\u00a0$", "1234.50", "1234.5"},
        {"factures, pied", factures.lbl_tot_f()->text(), "Sous-total %1\u00a0$", "1073.70", "1073.7"},
    });
    aucune_autre_forme("dépenses", depenses);
    aucune_autre_forme("factures", factures);
    // Figures line up on their last digit; words and dates keep to the left.
    const struct {
        const char* ou;
        const QTableWidgetItem* cellule;
        bool a_droite;
    } alignements[] = {
        {"dépenses, total", depenses.tbl_dep()->item(0, 4), true},
        {"dépenses, TPS", depenses.tbl_dep()->item(0, 5), true},
        {"factures, total", factures.tbl()->item(0, 5), true},
        {"factures, client", factures.tbl()->item(0, 3), false},
        {"factures, date", factures.tbl()->item(0, 4), false},
    };
    for (const auto& a : alignements) {
        ASSERT_NE(a.cellule, nullptr) << a.ou;
        EXPECT_EQ((a.cellule->textAlignment() & Qt::AlignRight) != 0, a.a_droite) << a.ou;
    }
}

}  // namespace
