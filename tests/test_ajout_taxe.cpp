// Adding a tax from the settings' Taxes page never charges the existing
// clients unasked: the dialog says how many active clients would pay it and
// lets the user say it does not apply to them (one note for all, never
// printed), go on, or stay; then the rate step it announces opens on the new
// tax. What lands in the base, and what an invoice of a Quebec client then
// totals, for each answer.

#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/commun/widgets_dates.h"

#include "support/base_active.h"
#include "support/demandes_scriptees.h"
#include "support/societe_exemple.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <functional>
#include <memory>

using namespace moteur;
using app::parametres::DialogueNouveauTaux;
using app::parametres::DialogueNouvelleTaxe;
using app::parametres::DialogueParametres;
using test::DemandesScriptees;

namespace {

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

class AjoutTaxe : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        test::atelier_par_l_assistant(conn());
        roy_ = client("Roy", 0);
        tremblay_ = client("Tremblay", 0);
        taxes::poser_exemptions(conn(), "client", tremblay_, {"TVQ"}, std::string("Certificat TVQ 44"));
        bande_ = client("Conseil de bande", 1);
        ancien_ = client("Ancien client", 0);
        conn().executer("UPDATE client SET actif=0, archive_le='2025-01-01' WHERE id=?", {ancien_});
        occasionnel_ = conn().valeur("SELECT id FROM client WHERE systeme=1").entier();
        conn().commit();
    }

    std::int64_t client(const char* nom, int exonere) {
        return conn().executer("INSERT INTO client (nom, exonere) VALUES (?,?)", {nom, exonere}).dernier_id;
    }

    // The settings' Taxes page, its "Ajouter une taxe" clicked.
    void cliquer_ajouter() {
        conn().commit();
        DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
        QPushButton* ajouter = test::trouver<QPushButton>(parametres, QStringLiteral("b_nouvelle_taxe"));
        ASSERT_TRUE(ajouter->isEnabled());
        ajouter->click();
    }

    // The new-tax dialog filled with a tax of its own and saved.
    static std::function<int(QDialog&)> nouvelle(const char* code, const char* nom) {
        return [=](QDialog& dlg) {
            auto& t = dynamic_cast<DialogueNouvelleTaxe&>(dlg);
            t.modele->setCurrentIndex(2);
            t.code->setText(QString::fromUtf8(code));
            t.nom->setText(QString::fromUtf8(nom));
            t.ordre->setValue(3);
            t._sauver();
            return t.result();
        };
    }

    // The rate step, opened on the new tax: its rate from 2020-01-01.
    static std::function<int(QDialog&)> taux(const char* code, const char* valeur) {
        return [=](QDialog& dlg) {
            auto& t = dynamic_cast<DialogueNouveauTaux&>(dlg);
            EXPECT_EQ(t.windowTitle(), QStringLiteral("Saisir un nouveau taux"));
            EXPECT_EQ(t.taxe->currentData().toString(), QString::fromUtf8(code));
            t.taux->setText(QString::fromUtf8(valeur));
            t.debut->setDate(QDate(2020, 1, 1));
            return t._sauver() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }

    // A 100.00 $ invoice to that client, issued today: its total.
    Decimal facture(std::int64_t client_id) {
        const std::int64_t id = factures::creer_brouillon(conn(), client_id);
        factures::ajouter_ligne(conn(), id, "Travaux", D("1"), D("100"));
        conn().commit();
        return factures::finaliser(conn(), id).total;
    }

    std::int64_t exemptions(const char* code) {
        return lu("SELECT COUNT(*) FROM exemption_taxe WHERE code_taxe=?", {std::string(code)}).entier();
    }

    std::int64_t roy_ = 0, tremblay_ = 0, bande_ = 0, ancien_ = 0, occasionnel_ = 0;
};

const QString QUESTION_TVH = QStringLiteral(
    "Dès qu'elle aura un taux, la taxe TVH s'ajoutera aux factures de 3 de vos 4 clients actifs (le client "
    "occasionnel compris) : votre autre client actif en est déjà exempté.\n\nSi elle ne s'applique pas à eux (la TVH, "
    "au taux de chaque province harmonisée, ne s'applique pas à un client du Québec, par exemple), exemptez-les maintenant : elle ne leur sera "
    "pas facturée et leurs factures n'en diront rien. Vous la décocherez ensuite dans la fiche de chaque client qui "
    "la doit (« Ne s'applique pas à ce client »).\n\nUn client exonéré par son statut (une bande, un organisme) se "
    "déclare dans sa fiche, avec le motif qui s'imprime sur ses factures.");

}  // namespace

TEST_F(AjoutTaxe, LesClientsActifsSontExemptesDUnSeulMotif) {
    DemandesScriptees q;
    q.executer_avec(nouvelle("tvh", "TVH (Ontario)"))
        .cliquer(QStringLiteral("Exempter les 3 clients…"))
        .saisir(QStringLiteral("  Client au Québec — la TVH ne s'applique pas "))
        .executer_avec(taux("TVH", "13"));
    cliquer_ajouter();
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Taxe"));
    EXPECT_EQ(q.boite_no(0).texte, QUESTION_TVH);

    EXPECT_EQ(lu("SELECT nom || ' ' || ordre FROM taxe WHERE code='TVH'").texte(), "TVH (Ontario) 3");
    EXPECT_EQ(lu("SELECT taux || ' ' || date_debut FROM taux_taxe r JOIN taxe t ON t.id=r.taxe_id WHERE t.code='TVH'")
                  .texte(),
              "13 2020-01-01");
    // One row per client who would have paid it, with the note trimmed: the
    // tax does not apply to them, which is no exemption; the exemption
    // Tremblay had keeps its kind and its own reason.
    std::vector<std::int64_t> exemptes;
    conn().pour_chaque("SELECT cible_id, motif, genre FROM exemption_taxe WHERE code_taxe='TVH' ORDER BY cible_id", {},
                       [&](const bd::Ligne& l) {
                           exemptes.push_back(l[0].entier());
                           EXPECT_EQ(l[1].texte(), "Client au Québec — la TVH ne s'applique pas");
                           EXPECT_EQ(l[2].texte(), taxes::GENRE_NON_APPLICABLE);
                       });
    EXPECT_EQ(exemptes, (std::vector<std::int64_t>{occasionnel_, roy_, tremblay_}));
    EXPECT_EQ(lu("SELECT motif || ' ' || genre FROM exemption_taxe WHERE cible_id=? AND code_taxe='TVQ'", {tremblay_})
                  .texte(),
              "Certificat TVQ 44 exoneration");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM exemption_taxe WHERE cible_id IN (?,?)", {bande_, ancien_}).entier(), 0);

    // The Quebec clients pay what they paid before; the exempt of all, nothing.
    EXPECT_EQ(facture(roy_), D("114.98"));
    EXPECT_EQ(facture(tremblay_), D("105.00"));
    EXPECT_EQ(facture(bande_), D("100.00"));
    EXPECT_EQ(facture(occasionnel_), D("114.98"));
}

TEST_F(AjoutTaxe, ContinuerFacturelaTaxeEnConnaissanceDeCause) {
    DemandesScriptees q;
    q.executer_avec(nouvelle("TVH", "TVH")).cliquer(QStringLiteral("Continuer : ils la paieront")).executer_avec(taux("TVH", "13"));
    cliquer_ajouter();
    EXPECT_EQ(q.boite_no(0).texte, QUESTION_TVH);
    EXPECT_EQ(exemptions("TVH"), 0);
    // It would come on top of the TPS and the TVQ, to a client whose card
    // does not say where it is: its draft shows no such total, and its issue
    // asks for its province in the same words.
    const std::int64_t id = factures::creer_brouillon(conn(), roy_);
    factures::ajouter_ligne(conn(), id, "Travaux", D("1"), D("100"));
    conn().commit();
    const std::string refus = test::refus([&] { factures::recalculer_totaux(conn(), id); });
    EXPECT_EQ(refus.rfind("La fiche du client « Roy » ne dit pas sa province : ce document lui facturerait la TVH", 0),
              0u);
    EXPECT_EQ(test::refus([&] { factures::finaliser(conn(), id); }), refus);
    EXPECT_EQ(facture(bande_), D("100.00"));
}

TEST_F(AjoutTaxe, AnnulerNEcritRien) {
    DemandesScriptees q;
    // Cancel at the question, cancel at the note: the tax dialog stays open
    // each time, and the rate step never opens.
    q.executer_avec([](QDialog& dlg) {
        auto& t = dynamic_cast<DialogueNouvelleTaxe&>(dlg);
        for (int essai = 0; essai < 2; ++essai) {
            nouvelle("TVH", "TVH")(dlg);
            EXPECT_NE(t.result(), int(QDialog::Accepted));
            EXPECT_FALSE(t.code_cree());
        }
        return t.result();
    });
    q.cliquer(QStringLiteral("Annuler"));
    q.cliquer(QStringLiteral("Exempter les 3 clients…")).saisir(std::nullopt);
    cliquer_ajouter();
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taxe WHERE code='TVH'").entier(), 0);
    EXPECT_EQ(exemptions("TVH"), 0);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM audit_taux WHERE taxe_code='TVH'").entier(), 0);
    EXPECT_FALSE(conn().transaction_ouverte());
}

// The note is never printed: none may be given.
TEST_F(AjoutTaxe, UneNoteVideEstPermise) {
    DemandesScriptees q;
    q.executer_avec(nouvelle("TVH", "TVH"))
        .cliquer(QStringLiteral("Exempter les 3 clients…"))
        .saisir(QStringLiteral("   "))
        .executer_avec([](QDialog&) { return int(QDialog::Rejected); });
    cliquer_ajouter();
    const auto saisie = std::find_if(q.posees().begin(), q.posees().end(),
                                     [](const test::Demande& d) { return d.genre == test::Demande::Genre::Texte; });
    ASSERT_NE(saisie, q.posees().end());
    EXPECT_EQ(saisie->libelle,
              QStringLiteral("Pourquoi la taxe TVH ne s'applique pas à ces clients (noté dans leur fiche, jamais "
                             "imprimé) :"));
    EXPECT_EQ(exemptions("TVH"), 3);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM exemption_taxe WHERE code_taxe='TVH' AND motif IS NULL AND genre=?",
                 {std::string(taxes::GENRE_NON_APPLICABLE)})
                  .entier(),
              3);
}

TEST_F(AjoutTaxe, SansClientAssujettiNiQuestionNiExemption) {
    // Every active client already exempt of the tax: nothing to say. A code
    // already used is refused before any question.
    conn().executer("UPDATE client SET actif=0 WHERE id<>?", {bande_});
    conn().commit();
    DemandesScriptees q;
    q.executer_avec([](QDialog& dlg) {
         auto& t = dynamic_cast<DialogueNouvelleTaxe&>(dlg);
         nouvelle("tps", "Doublon")(dlg);
         EXPECT_FALSE(t.code_cree());
         return nouvelle("ECO", "Écofrais")(dlg);
     })
        .cliquer(QMessageBox::Ok)
        .executer_avec(taux("ECO", "1,5"));
    cliquer_ajouter();
    ASSERT_EQ(q.boites().size(), 1u);
    EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Ce code existe déjà."));
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taxe WHERE code='ECO'").entier(), 1);
    EXPECT_EQ(exemptions("ECO"), 0);
}

TEST_F(AjoutTaxe, UnSeulClientEstNommeAuSingulier) {
    conn().executer("UPDATE client SET actif=0 WHERE id NOT IN (?,?)", {roy_, bande_});
    conn().commit();
    DemandesScriptees q;
    q.executer_avec(nouvelle("TVH", "TVH")).cliquer(QStringLiteral("Exempter ce client…")).saisir(QStringLiteral("Québec"));
    q.executer_avec([](QDialog&) { return int(QDialog::Rejected); });  // the rate, left for later
    cliquer_ajouter();
    EXPECT_EQ(q.boite_no(0).texte,
              QStringLiteral("Dès qu'elle aura un taux, la taxe TVH s'ajoutera aux factures d'un de vos 2 clients "
                             "actifs : votre autre client actif en est déjà exempté.\n\nSi elle ne s'applique pas à "
                             "lui (la TVH, au taux de chaque province harmonisée, ne s'applique pas à un client du "
                             "Québec, par exemple), "
                             "exemptez-le maintenant : elle ne lui sera pas facturée et ses factures n'en diront "
                             "rien. Vous pourrez changer cela dans sa fiche (« Ne s'applique pas à ce client »)."
                             "\n\nUn client exonéré par son statut (une bande, un organisme) se déclare dans sa "
                             "fiche, avec le motif qui s'imprime sur ses factures."));
    EXPECT_EQ(lu("SELECT cible_id FROM exemption_taxe WHERE code_taxe='TVH'").entier(), roy_);
}

// The first sentence of the question, for the active clients there are:
// how many would pay the tax, out of how many, and why the others would not.
TEST_F(AjoutTaxe, LaQuestionDitCombienEtSurCombien) {
    const struct {
        std::vector<std::int64_t> actifs;
        const char* phrase;
    } cas[] = {
        {{roy_, tremblay_, occasionnel_},
         "de vos 3 clients actifs (le client occasionnel compris) : aucun n'en est exempté."},
        {{roy_, tremblay_}, "de vos 2 clients actifs : aucun n'en est exempté."},
        {{roy_}, "de votre client actif : il n'en est pas exempté."},
        {{occasionnel_}, "de votre client occasionnel (ventes sans fiche) : il n'en est pas exempté."},
        {{occasionnel_, bande_},
         "de votre client occasionnel (ventes sans fiche) : votre autre client actif en est déjà exempté."},
        {{roy_, tremblay_, bande_},
         "de 2 de vos 3 clients actifs : votre autre client actif en est déjà exempté."},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.phrase);
        conn().executer("UPDATE client SET actif=0");
        for (const std::int64_t membre : k.actifs) conn().executer("UPDATE client SET actif=1 WHERE id=?", {membre});
        conn().commit();
        DemandesScriptees q;
        q.executer_avec(nouvelle("TVH", "TVH")).cliquer(QStringLiteral("Annuler"));
        cliquer_ajouter();
        ASSERT_FALSE(q.boites().empty());
        const QString texte = q.boite_no(0).texte;
        EXPECT_EQ(texte.section(QStringLiteral("\n\n"), 0, 0),
                  QStringLiteral("Dès qu'elle aura un taux, la taxe TVH s'ajoutera aux factures ") +
                      QString::fromUtf8(k.phrase));
        EXPECT_EQ(lu("SELECT COUNT(*) FROM taxe WHERE code='TVH'").entier(), 0);
    }
}
