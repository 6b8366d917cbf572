// Taxes and their dated rates, in the engine and through the two tax
// dialogs; the regime change as one engine operation; payment conditions
// with their delay; and the recurring invoices window, which lists, opens,
// prepares and issues.

#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/fenetre_recurrences.h"

#include "support/demandes_scriptees.h"
#include "support/base_active.h"
#include "support/societe_exemple.h"

#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/listes.h"

#include <QColor>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <memory>

using namespace moteur;
using test::DemandesScriptees;

namespace {

// Builds the decimal from text, so a rate such as 9.975 is compared exactly and not through a
// binary double.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

// Shared by the engine tests, the two dialog tests and, through Recurrences, the window tests. It
// only adds short readers over the active test connection, so each check reads the database itself
// and not what a dialog displays.
class Taxes : public test::BaseActive {
protected:
    std::int64_t n(const std::string& sql, const bd::Parametres& p = {}) { return lu(sql, p).entier(); }
    std::string t(const std::string& sql, const bd::Parametres& p = {}) { return lu(sql, p).texte(); }
    // The rate of `code` in force on `date`; none when no rate is.
    std::optional<Decimal> en_vigueur(const std::string& code, const std::string& date) {
        // Asks the engine for the rates of that day and keeps the one whose code matches exactly,
        // case included. A tax that exists but has no rate covering the date gives nullopt, the
        // same as an unknown code.
        for (const auto& r : taxes::taux_en_vigueur(conn(), date)) {
            if (r.code == code) return r.taux;
        }
        return std::nullopt;
    }
};

}  // namespace

// ---------------------------------------------------------------- engine

TEST_F(Taxes, LeTauxEnVigueurChangeALaDateDeDebut) {
    taxes::creer_taxe(conn(), "TVQ", "TVQ", 2);
    // The tax has to exist before its rates. Entering the second rate closes the first on the eve
    // of its own start: 2026-07-01 gives a date_fin of 2026-06-30, so no day has two rates and
    // none falls between them.
    taxes::saisir_taux(conn(), "TVQ", D("9.5"), "sous_total", "2020-01-01");
    taxes::saisir_taux(conn(), "TVQ", D("9.975"), "sous_total", "2026-07-01");
    conn().commit();
    // The three dates sit on the edges: the eve of the first start, the last day of the first rate
    // and the first day of the second. Both ends of a period are inclusive.
    EXPECT_EQ(en_vigueur("TVQ", "2019-12-31"), std::nullopt);
    EXPECT_EQ(en_vigueur("TVQ", "2026-06-30"), D("9.5"));
    EXPECT_EQ(en_vigueur("TVQ", "2026-07-01"), D("9.975"));
    EXPECT_EQ(t("SELECT date_fin FROM taux_taxe WHERE date_debut='2020-01-01'"), "2026-06-30");

    // A start on or before the latest start overlaps: refused, nothing written.
    for (const char* debut : {"2026-07-01", "2026-03-01"}) {
        // One start equals the latest one, the other falls inside the period already closed. Both
        // must be refused, since a new rate may only follow the latest start.
        SCOPED_TRACE(debut);
        EXPECT_THROW(taxes::saisir_taux(conn(), "TVQ", D("10"), "sous_total", debut), ErreurValidation);
        // Committing after the refusal would make permanent anything the failed call had left
        // pending, so the counts below show that it wrote nothing at all.
        conn().commit();
        EXPECT_EQ(n("SELECT COUNT(*) FROM taux_taxe"), 2);
        // Three journal entries: one for creating the tax and one for each of the two accepted
        // rates.
        EXPECT_EQ(n("SELECT COUNT(*) FROM audit_taux"), 3);
        // COALESCE turns a null end into a word, which shows that the refused entry did not close
        // the current rate.
        EXPECT_EQ(t("SELECT COALESCE(date_fin, 'ouvert') FROM taux_taxe WHERE date_debut='2026-07-01'"), "ouvert");
    }
    // The code alone identifies a tax: another name and another order do not make the duplicate
    // acceptable.
    EXPECT_THROW(taxes::creer_taxe(conn(), "TVQ", "Encore", 5), ErreurValidation);
}

TEST_F(Taxes, ChangementDeRegimeToutOuRien) {
    // The same request serves all four calls below: refused, failed midway, accepted, then
    // repeated. Only the state of the database differs between them.
    taxes::ChangementRegime inscrit;
    inscrit.regime = "inscrit";
    inscrit.date_effet = "2026-07-01";
    inscrit.no_tps = "111";
    inscrit.no_tvq = "222";
    // Without an issuer row: refused before anything.
    EXPECT_THROW(taxes::changer_regime(conn(), inscrit), ErreurValidation);
    EXPECT_FALSE(conn().transaction_ouverte());

    // A missing TVQ is created beside an existing TPS, before its rate.
    conn().executer("INSERT INTO emetteur (nom_legal, regime) VALUES ('A', 'petit_fournisseur')");
    // TPS is complete with its rate while TVQ does not exist, so the change has to create one tax
    // and leave the other alone.
    taxes::creer_taxe(conn(), "TPS", "TPS", 1);
    taxes::saisir_taux(conn(), "TPS", D("5"), "sous_total", "2020-01-01");
    conn().commit();
    // A failure at the last write takes back every earlier one.
    conn().script("CREATE TEMP TRIGGER refus BEFORE INSERT ON regime_historique BEGIN SELECT RAISE(ABORT, 'panne'); END");
    // The trigger aborts the insert into the regime history, by which time the TVQ and the
    // issuer's new regime would already be written. The error is the database's, not a validation
    // refusal.
    EXPECT_THROW(taxes::changer_regime(conn(), inscrit), ErreurBD);
    // As above, the commit would keep any leftover. One tax, one rate and the old regime
    // afterwards prove the rollback was complete.
    conn().commit();
    EXPECT_EQ(t("SELECT regime FROM emetteur"), "petit_fournisseur");
    EXPECT_EQ(n("SELECT COUNT(*) FROM taxe"), 1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM taux_taxe"), 1);
    conn().script("DROP TRIGGER refus");

    // The result names the taxes the change had to create. TPS already existed, so it is not in
    // the list.
    EXPECT_EQ(taxes::changer_regime(conn(), inscrit), std::vector<std::string>{"TVQ"});
    conn().commit();
    EXPECT_EQ(t("SELECT nom FROM taxe WHERE code='TVQ'"), "Taxe de vente du Québec");
    // The known TVQ rate starts on the day it took effect, not on the date of effect.
    EXPECT_EQ(n("SELECT COUNT(*) FROM taux_taxe WHERE date_debut='2013-01-01'"), 1);
    EXPECT_EQ(t("SELECT no_tvq FROM regime_historique"), "222");
    // The same change again: no journal entry, no rate.
    EXPECT_TRUE(taxes::changer_regime(conn(), inscrit).empty());
    // Still one row: repeating an identical change is accepted, returns an empty list and adds
    // nothing to the history.
    EXPECT_EQ(n("SELECT COUNT(*) FROM regime_historique"), 1);
}

TEST_F(Taxes, ConditionDePaiementAvecSonDelai) {
    // Starts from an empty table, so the list and the order number checked below depend only on
    // the rows of this test.
    conn().executer("DELETE FROM condition_paiement");
    // An inactive condition with the highest order. It must stay out of the list, yet still count
    // for the next order (7 + 1 = 8) and still give its 5 days when asked by name.
    conn().executer("INSERT INTO condition_paiement (nom, jours, ordre, actif) VALUES ('Vieille', 5, 7, 0)");
    EXPECT_EQ(listes::ajouter_condition(conn(), std::string("  Net 45 "), 45), "Net 45");
    EXPECT_EQ(listes::conditions_paiement(conn()), (std::vector<listes::Condition>{{"Net 45", 45}}));
    EXPECT_EQ(conn().valeur("SELECT ordre FROM condition_paiement WHERE nom='Net 45'").entier(), 8);
    EXPECT_EQ(listes::jours_condition(conn(), "Vieille"), 5);
    EXPECT_EQ(listes::jours_condition(conn(), "Inconnue"), std::nullopt);
    // A try block instead of EXPECT_THROW because the wording is checked too. The delay differs
    // (10, not 45): the name alone makes the duplicate.
    try {
        listes::ajouter_condition(conn(), std::string("Net 45"), 10);
        ADD_FAILURE() << "doublon accepté";
    } catch (const ErreurValidation& e) {
        EXPECT_STREQ(e.what(), "Cette condition existe déjà.");
    }
    // Spaces are trimmed before the check, so a blank name counts as missing.
    EXPECT_THROW(listes::ajouter_condition(conn(), std::string("  "), 1), ErreurValidation);
}

// ---------------------------------------------------------------- new tax dialog

TEST_F(Taxes, DialogueNouvelleTaxe) {
    app::parametres::DialogueNouvelleTaxe dlg(conn());
    QApplication::processEvents();
    EXPECT_EQ(dlg.code->text(), QStringLiteral("TPS"));
    EXPECT_EQ(dlg.ordre->value(), 1);
    dlg.modele->setCurrentIndex(1);
    EXPECT_EQ(dlg.nom->text(), QStringLiteral("TVQ"));
    EXPECT_EQ(dlg.ordre->value(), 2);
    // This last choice fills in nothing: the fields keep what the previous model put there.
    dlg.modele->setCurrentIndex(2);
    EXPECT_EQ(dlg.code->text(), QStringLiteral("TVQ"));

    // Answers are queued before the action that opens the box, and used in order. boite_no counts
    // every box shown since q was created, so the numbers run on through the test.
    DemandesScriptees q;
    dlg.code->setText(QStringLiteral("  "));
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(dlg._sauver());
    EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Le code est requis."));

    // The code is trimmed and put in capitals, " tvh " becoming "TVH", and a name left empty takes
    // the code.
    dlg.code->setText(QStringLiteral(" tvh "));
    dlg.nom->clear();
    // The walk-in client would pay it: said, and answered "go on".
    q.cliquer(QStringLiteral("Continuer : il la paiera"));
    EXPECT_TRUE(dlg._sauver());
    EXPECT_TRUE(q.boite_no(1).texte.startsWith(
        QStringLiteral("Dès qu'elle aura un taux, la taxe TVH s'ajoutera aux factures de votre client occasionnel")));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.code_cree(), QStringLiteral("TVH"));
    EXPECT_EQ(t("SELECT nom FROM taxe WHERE code='TVH'"), "TVH");
    EXPECT_EQ(n("SELECT COUNT(*) FROM audit_taux WHERE action='creation_taxe' AND taxe_code='TVH'"), 1);
}

TEST_F(Taxes, CodeEnDoubleGardeLeDialogueOuvert) {
    taxes::creer_taxe(conn(), "TPS", "TPS", 1);
    conn().commit();
    // The dialog opens already filled with the TPS model, whose code is the one just created, so
    // saving it is bound to collide.
    app::parametres::DialogueNouvelleTaxe dlg(conn());
    QApplication::processEvents();
    DemandesScriptees q;
    // Untouched: closing asks nothing.
    dlg.show();
    EXPECT_TRUE(dlg.close());
    EXPECT_TRUE(q.posees().empty());
    // Changed, then "Enregistrer" in the question refused: the dialog stays.
    dlg.show();
    dlg.nom->setText(QStringLiteral("Autre nom"));
    // Two answers for one close: the first to the question about unsaved changes (box 0), the
    // second to the refusal that the save then shows (box 1).
    q.cliquer(QStringLiteral("Enregistrer")).cliquer(QMessageBox::Ok);
    EXPECT_FALSE(dlg.close());
    EXPECT_EQ(q.boite_no(1).titre, QStringLiteral("Taxe"));
    EXPECT_EQ(q.boite_no(1).texte, QStringLiteral("Ce code existe déjà."));
    EXPECT_EQ(n("SELECT COUNT(*) FROM taxe"), 1);
    EXPECT_FALSE(conn().transaction_ouverte());
    // The refused save left the dialog marked as changed, so closing asks again. Declining to save
    // is what lets it go.
    q.cliquer(QStringLiteral("Ne pas enregistrer"));
    EXPECT_TRUE(dlg.close());
}

// ---------------------------------------------------------------- new rate dialog

TEST_F(Taxes, DialogueNouveauTauxSuggereSansEcraser) {
    // The code is in small letters on purpose: the suggestion is found whatever the case, while
    // the list and the label show the code as it was entered.
    taxes::creer_taxe(conn(), "tps", "Fédérale", 1);
    taxes::creer_taxe(conn(), "TVQ", "Québec", 2);
    taxes::creer_taxe(conn(), "ECO", "Autre", 3);
    conn().commit();
    app::parametres::DialogueNouveauTaux dlg(conn());
    EXPECT_EQ(dlg.taxe->itemText(0), QStringLiteral("tps — Fédérale"));
    EXPECT_EQ(dlg.taux->text(), QStringLiteral("5"));
    EXPECT_EQ(dlg.lbl_sugg->text(),
              QStringLiteral("💡 Taux du Québec pour tps : 5 % — modifiable si votre situation diffère."));
    dlg.taxe->setCurrentIndex(1);
    EXPECT_EQ(dlg.taux->text(), QStringLiteral("9.975"));
    // A tax with no known rate clears the suggestion but leaves 9.975 in the field. That value
    // still counts as suggested, not typed, so going back to the first tax replaces it with 5.
    dlg.taxe->setCurrentIndex(2);
    EXPECT_TRUE(dlg.lbl_sugg->text().isEmpty());
    EXPECT_EQ(dlg.taux->text(), QStringLiteral("9.975"));
    dlg.taxe->setCurrentIndex(0);
    EXPECT_EQ(dlg.taux->text(), QStringLiteral("5"));
    // Once the user has typed a rate, changing the tax no longer touches the field.
    dlg.taux->setText(QStringLiteral("9,5"));
    dlg.taxe->setCurrentIndex(1);
    EXPECT_EQ(dlg.taux->text(), QStringLiteral("9,5"));
}

TEST_F(Taxes, DialogueNouveauTauxEnregistreOuRefuse) {
    DemandesScriptees q;
    {
        // Kept in its own block: this dialog is built while no tax exists, and the next one after
        // TVQ is created, so that its list holds it.
        app::parametres::DialogueNouveauTaux vide(conn());
        q.cliquer(QMessageBox::Ok);
        EXPECT_FALSE(vide._sauver());
        EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Créez d'abord une taxe."));
    }
    taxes::creer_taxe(conn(), "TVQ", "TVQ", 2);
    taxes::saisir_taux(conn(), "TVQ", D("9.5"), "sous_total", "2020-01-01");
    conn().commit();
    app::parametres::DialogueNouveauTaux dlg(conn());
    dlg.taux->setText(QStringLiteral("abc"));
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(dlg._sauver());
    EXPECT_EQ(q.boite_no(1).texte, QStringLiteral("Taux (%) : « abc » n'est pas un nombre."));

    // Each refusal in the engine's own words: what is wrong, the date or the rate.
    const struct {
        // The first case has a valid rate and fails on its date alone; the other two have a valid
        // date and fail on the rate. The comma in "-9,975" is read as a decimal separator, hence
        // the point in the message.
        const char* taux;
        QDate debut;
        const char* message;
    } refus[] = {
        {" 9.975 ", QDate(2019, 1, 1),
         "Un taux de TVQ commence déjà le 2020-01-01 : le nouveau taux doit commencer après cette date."},
        {"9975", QDate(2026, 7, 1), "Taux de TVQ invalide : « 9975 % » (un taux de taxe va de 0 à 100 %)."},
        {"-9,975", QDate(2026, 7, 1), "Taux de TVQ invalide : « -9.975 % » (un taux de taxe va de 0 à 100 %)."},
    };
    // Boxes 0 and 1 were used by the two refusals above. The index moves on only in the second
    // read, so title and text come from the same box: 2, 3, then 4.
    int boite = 2;
    for (const auto& r : refus) {
        SCOPED_TRACE(r.taux);
        dlg.taux->setText(QString::fromUtf8(r.taux));
        dlg.debut->setDate(r.debut);
        q.cliquer(QMessageBox::Ok);
        EXPECT_FALSE(dlg._sauver());
        EXPECT_EQ(q.boite_no(boite).titre, QStringLiteral("Taux"));
        EXPECT_EQ(q.boite_no(boite++).texte.toStdString(), r.message);
        EXPECT_EQ(n("SELECT COUNT(*) FROM taux_taxe"), 1);
        // The existing rate must still be open: closing it is part of entering a new one, and has
        // to be undone or not begun when the entry is refused.
        EXPECT_EQ(t("SELECT COALESCE(date_fin, 'ouvert') FROM taux_taxe"), "ouvert");
        EXPECT_FALSE(conn().transaction_ouverte());
    }
    // The loop left "-9,975" in the field. The spaces around the new value are dropped before it
    // is stored.
    dlg.taux->setText(QStringLiteral(" 9.975 "));

    dlg.base->setCurrentIndex(1);
    dlg.debut->setDate(QDate(2026, 7, 1));
    EXPECT_TRUE(dlg._sauver());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(t("SELECT taux FROM taux_taxe WHERE date_debut='2026-07-01'"), "9.975");
    EXPECT_EQ(t("SELECT base FROM taux_taxe WHERE date_debut='2026-07-01'"), "sous_total_plus_taxes_avant");
    EXPECT_EQ(t("SELECT date_fin FROM taux_taxe WHERE date_debut='2020-01-01'"), "2026-06-30");
}

// ---------------------------------------------------------------- recurring invoices window

namespace {

// The window is given a callback in place of the editor, which only records the ids it receives.
// The tests can then tell what would have been opened, and that nothing was.
class Recurrences : public Taxes {
protected:
    std::int64_t client(const std::string& nom) {
        conn().executer("INSERT INTO client (nom, actif) VALUES (?, 1)", {nom});
        return conn().dernier_id();
    }
    // Makes a new client for each model, so every row of the list can be recognized by its
    // client's name. Without a next date, the model has no due date at all.
    std::int64_t modele(const std::string& nom, const std::optional<std::string>& prochaine,
                        const std::string& type_doc = "facture") {
        return test::modele_recurrent(conn(), client(nom), prochaine, type_doc);
    }
    std::unique_ptr<app::parametres::FenetreRecurrences> fenetre() {
        // The callback holds the fixture's pointer, so the window must not outlive the test; each
        // test keeps it in a local variable.
        return std::make_unique<app::parametres::FenetreRecurrences>(
            *source_, [this](QWidget*, std::int64_t id) { ouverts.push_back(id); });
    }
    // The client, the frequency and the next date of a row. The row must exist, since item() gives
    // null for a missing cell; here t is the table and hides the fixture's reader of that name.
    QStringList ligne(QTableWidget* t, int r) {
        return {t->item(r, 0)->text(), t->item(r, 1)->text(), t->item(r, 2)->text()};
    }
    std::vector<std::int64_t> ouverts;
};

}  // namespace

TEST_F(Recurrences, ListeLesModelesSeulement) {
    const std::int64_t a = modele("Alpha", "2026-07-01");
    modele("Bêta", std::nullopt, "soumission");
    // A model whose client is archived and whose frequency is null. It is still listed, with an
    // empty frequency, and still flagged as due.
    const std::int64_t archive = modele("Gamma", "2026-05-01");
    conn().executer("UPDATE client SET actif=0 WHERE nom='Gamma'");
    conn().executer("UPDATE facture SET frequence=NULL WHERE id=?", {archive});
    const std::int64_t simple = factures::creer_brouillon(conn(), client("Simple"));
    // A plain draft given a next date: the date alone must not bring it into the list, which
    // therefore has three rows and not four.
    conn().executer("UPDATE facture SET prochaine_echeance='2026-01-01' WHERE id=?", {simple});
    conn().commit();

    auto fen = fenetre();
    EXPECT_EQ(fen->windowTitle(), QStringLiteral("Factures récurrentes"));
    ASSERT_EQ(fen->table->rowCount(), 3);
    // Rows go by next date, and one without a date comes first: none, 2026-05-01, 2026-07-01.
    EXPECT_EQ(ligne(fen->table, 0), (QStringList{"Bêta", "Mensuelle", ""}));
    // Gamma's date has come (today is 2026-06-15): flagged; Alpha's has not.
    EXPECT_EQ(ligne(fen->table, 1), (QStringList{"Gamma", "", "⚠ 2026-05-01 — facture à préparer"}));
    EXPECT_EQ(fen->table->item(1, 2)->foreground().color(), QColor(QStringLiteral("#B42318")));
    EXPECT_EQ(ligne(fen->table, 2), (QStringList{"Alpha", "Mensuelle", "2026-07-01"}));
    EXPECT_FALSE(fen->table->item(2, 2)->font().bold());

    // No current row: both actions say so, and do nothing.
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
    fen->_executer();
    fen->_ouvrir();
    ASSERT_EQ(q.boites().size(), 2u);
    for (const app::Boite& b : q.boites()) {
        EXPECT_EQ(b.texte, QStringLiteral("Choisissez d'abord une facture récurrente dans la liste."));
    }
    EXPECT_TRUE(ouverts.empty());

    // Any cell of the row will do: the action looks at the current row, not at the column.
    fen->table->setCurrentCell(2, 1);
    fen->_ouvrir();
    EXPECT_EQ(ouverts, std::vector<std::int64_t>{a});
    // Switched off in the editor: gone at the reload.
    conn().executer("UPDATE facture SET est_recurrente=0 WHERE id=?", {a});
    conn().commit();
    // The row is chosen again because the list was rebuilt after the previous opening. The model
    // was switched off beforehand since the recording callback changes nothing itself; the reload
    // that follows it drops the row.
    fen->table->setCurrentCell(2, 0);
    fen->_ouvrir();
    EXPECT_EQ(fen->table->rowCount(), 2);
}

TEST_F(Recurrences, PreparerAnnulerEtEmettre) {
    const std::int64_t id = modele("Alpha", "2026-03-01");
    auto fen = fenetre();
    fen->table->setCurrentCell(0, 0);
    DemandesScriptees q;
    q.cliquer(QMessageBox::Cancel);
    fen->_executer();
    // Cancelled: the only document is still the model itself.
    EXPECT_EQ(n("SELECT COUNT(*) FROM facture"), 1);

    // Three periods late: one draft, committed before the editor opens. Each
    // rebuild of the list loses the current row.
    fen->table->setCurrentCell(0, 0);
    q.cliquer(QStringLiteral("Préparer le brouillon"));
    fen->_executer();
    // The draft is linked to its model by facture_liee_id, and it is the draft, not the model,
    // that goes to the editor.
    const std::int64_t brouillon = n("SELECT id FROM facture WHERE facture_liee_id=?", {id});
    EXPECT_EQ(ouverts, std::vector<std::int64_t>{brouillon});
    EXPECT_EQ(n("SELECT COUNT(*) FROM facture"), 2);
    // From 2026-03-01 the date moves by whole months past 04-01, 05-01 and 06-01 to the first one
    // after today, 2026-06-15. The missed months do not each give a draft.
    EXPECT_EQ(fen->table->item(0, 2)->text(), QStringLiteral("2026-07-01"));

    // Issue refused (registered without numbers): the draft and the date come back.
    conn().executer("INSERT INTO emetteur (nom_legal, nom_commercial, regime) VALUES ('A', 'A', 'inscrit')");
    conn().commit();
    fen->table->setCurrentCell(0, 0);
    // The first answer chooses to issue, the second closes the message, an error here and a
    // confirmation further down.
    q.cliquer(QStringLiteral("Créer et émettre maintenant")).cliquer(QMessageBox::Ok);
    fen->_executer();
    EXPECT_EQ(q.boites().back().titre, QStringLiteral("Récurrente"));
    EXPECT_TRUE(q.boites().back().texte.contains(QStringLiteral("numéros de TPS et de TVQ")));
    EXPECT_EQ(n("SELECT COUNT(*) FROM facture"), 2);
    EXPECT_EQ(t("SELECT prochaine_echeance FROM facture WHERE id=?", {id}), "2026-07-01");
    EXPECT_FALSE(conn().transaction_ouverte());

    conn().executer("UPDATE emetteur SET no_tps='1', no_tvq='2'");
    conn().commit();
    fen->table->setCurrentCell(0, 0);
    q.cliquer(QStringLiteral("Créer et émettre maintenant")).cliquer(QMessageBox::Ok);
    fen->_executer();
    // The draft prepared earlier is linked to the same model, so the status is needed to find the
    // issued invoice.
    const std::string numero = t("SELECT numero FROM facture WHERE facture_liee_id=? AND statut='emise'", {id});
    ASSERT_FALSE(numero.empty());
    EXPECT_EQ(q.boites().back().titre, QStringLiteral("Émise"));
    EXPECT_EQ(q.boites().back().texte, QStringLiteral("Facture %1 émise.").arg(QString::fromStdString(numero)));
    // Issued ahead of its date, the model moves on by exactly one month, from 2026-07-01 to
    // 2026-08-01.
    EXPECT_EQ(fen->table->item(0, 2)->text(), QStringLiteral("2026-08-01"));
    // Still the one draft from before: issuing directly does not go through the editor.
    EXPECT_EQ(ouverts.size(), 1u);
}
