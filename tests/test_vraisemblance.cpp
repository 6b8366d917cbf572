// Dates and amounts that cannot be true, on the user's path: the editor's
// issue shows its date and asks again for one more than a year from today;
// an invoice of 0 $ is settled at its issue and one below 0 $ is refused in
// favour of the credit note; a payment dated before its invoice is asked
// about; and the dashboard, the to-do list, the invoices list and its
// reminder count only what is still owed, on a new base as on an older one.

#include "support/base_ancienne.h"
#include "support/fenetre_test.h"
#include "support/liste_documents.h"
#include "support/societe_exemple.h"

#include "app/apercu/paiement.h"
#include "app/apercu/rendu.h"
#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/execution_recurrente.h"

#include "moteur/documents/a_faire.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/vraisemblance.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/stockage/chemins.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>

#include <memory>
#include <set>

namespace {

namespace bd = moteur::bd;
namespace factures = moteur::factures;
using app::editeur::EditeurFacture;
using app::onglets::OngletFactures;
using moteur::Decimal;

// Amounts are parsed from text, so "229.95" goes to the decimal type without passing through a
// binary float.
Decimal D(const char* t) { return Decimal::depuis_texte(t); }

// One line as a user types it: both fields are text for the table's cells, so a negative price is
// simply "-120". A database row is a different type, written bd::Ligne in this file.
struct Ligne {
    const char* description;
    const char* prix;
};

// The issue's confirmation: its text kept, "Finaliser" clicked.
std::function<int(QDialog&)> emettre_en_lisant(QString& texte, bool* case_payee = nullptr) {
    // The handler runs later, when the dialog opens, so the caller's string is held by reference
    // and must outlive the scripted answers. The pointer is copied, and what it points to must
    // live as long.
    return [&texte, case_payee](QDialog& d) {
        // A cast to a reference throws if the dialog is not a message box, so a script out of step
        // with the real order of dialogs stops here instead of clicking in the wrong window.
        auto& boite = dynamic_cast<QMessageBox&>(d);
        texte = boite.text();
        // Records whether the box offered a check box at all, not whether it was ticked:
        // checkBox() is null when none was set.
        if (case_payee) *case_payee = boite.checkBox() != nullptr;
        return test::cliquer_bouton(boite, QStringLiteral("Finaliser"));
    };
}
// Answer for a dialog whose content doesn't matter to the test, here the preview that follows a
// successful issue.
int fermer(QDialog&) { return QDialog::Rejected; }

// A registered company set up by the assistant, with one client, the clock
// on 2026-06-15.
class Vraisemblance : public test::FenetreTest {
protected:
    // The parent's SetUp comes first because the assistant and the client both need its base. roy_
    // then holds the id that the helpers below give to their documents.
    void SetUp() override {
        FenetreTest::SetUp();
        test::atelier_par_l_assistant(base());
        roy_ = client("Roy");
    }
    // The editor and the list are built on base(), so they are destroyed before the parent takes
    // its environment down.
    void TearDown() override {
        editeur_.reset();
        onglet_.reset();
        FenetreTest::TearDown();
    }

    // A new invoice for Roy in the editor, with its lines, dated `jour`.
    EditeurFacture& brouillon(const QDate& jour, const std::vector<Ligne>& lignes) {
        // Assigning the new editor directly would build it while the former one still existed; the
        // reset makes sure the two don't overlap. The reference returned is valid until the next
        // call or reset of editeur_.
        editeur_.reset();
        base().commit();
        editeur_ = std::make_unique<EditeurFacture>(base());
        EditeurFacture& e = *editeur_;
        // The id is wrapped as qlonglong whatever type std::int64_t is on the platform. findData
        // gives -1 when nothing matches, which would leave the combo with no client chosen.
        e.combo_client->setCurrentIndex(e.combo_client->findData(QVariant::fromValue<qlonglong>(roy_)));
        for (int r = 0; r < static_cast<int>(lignes.size()); ++r) {
            // Column 1 takes the description and column 3 the price; the other cells keep what the
            // editor put there. The rows must already exist, since item() is null for a cell
            // without an item; these tests use two at most.
            e.table->item(r, 1)->setText(QString::fromUtf8(lignes[static_cast<std::size_t>(r)].description));
            e.table->item(r, 3)->setText(QString::fromUtf8(lignes[static_cast<std::size_t>(r)].prix));
        }
        e.date_em->setDate(jour);
        return e;
    }
    // An invoice of Roy issued by the engine on `jour`, due 30 days later,
    // its lines at `prix`.
    std::int64_t emise(const char* jour, std::vector<const char*> prix) {
        // The engine's order matters: the lines and the due date are written while the document is
        // a draft, then finaliser issues it. The function calls no commit itself, so a test that
        // reads back through lu() has to know its data is committed.
        const std::int64_t id = factures::creer_brouillon(base(), roy_);
        for (const char* p : prix) factures::ajouter_ligne(base(), id, std::string("Travaux"), Decimal(1), D(p));
        // SQLite works out the due date from the issue date: 2026-03-02 gives 2026-04-01, already
        // past on June 15, while 2026-06-01 gives 2026-07-01, still to come.
        base().executer("UPDATE facture SET date_echeance=date(?, '+30 days') WHERE id=?", {jour, id});
        factures::finaliser(base(), id, std::string(jour));
        return id;
    }
    std::int64_t emise(const char* jour, const char* prix) { return emise(jour, std::vector<const char*>{prix}); }
    // The draft `id` opened in the editor, dated `date` far from today and
    // issued: its confirmation's text, "Corriger la date" answered to the
    // second question.
    QString corriger_a_l_emission(std::int64_t id, const QDate& date) {
        // `id` must be a draft and `date` more than a year from 2026-06-15; otherwise the second
        // question would not appear and its scripted answer would have nothing to answer.
        editeur_ = std::make_unique<EditeurFacture>(base(), id);
        editeur_->date_em->setDate(date);
        test::DemandesScriptees q;
        QString confirmation;
        // Answers are given in the order the dialogs open. The confirmation goes to a handler and
        // is not kept among the recorded boxes, so the date question is box 0 just below.
        q.executer_avec(emettre_en_lisant(confirmation)).cliquer(QStringLiteral("Corriger la date"));
        editeur_->_finaliser();
        EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Date d'émission"));
        return confirmation;
    }
    // A column name can't be bound as a parameter, so it is joined into the SQL; pass it literals
    // from the tests, with the id still bound.
    std::string champ(std::int64_t id, const std::string& colonne) {
        return lu("SELECT " + colonne + " FROM facture WHERE id=?", {id}).texte();
    }
    // Reads through a second connection to the same file. It sees committed data and not what
    // base() still has pending, so an expectation made with it also checks that the write was
    // committed.
    bd::Valeur lu(const std::string& sql, const bd::Parametres& p = {}) {
        bd::Connexion autre = bd::connexion(moteur::chemins::chemin_bd());
        return autre.valeur(sql, p);
    }
    // Commits what the test prepared, then builds a fresh list that loads it. Each call replaces
    // the former list, so a reference kept from an earlier call no longer holds.
    OngletFactures& onglet() {
        base().commit();
        onglet_ = std::make_unique<OngletFactures>(base());
        return *onglet_;
    }

    std::int64_t roy_ = 0;
    std::unique_ptr<EditeurFacture> editeur_;
    std::unique_ptr<OngletFactures> onglet_;
};

}  // namespace

// ------------------------------------------------------------ issue date

TEST(DateLointaine, PlusDUnAnDAujourdhuiDansUnSensOuLAutre) {
    // The rule is measured from today, so the clock is fixed. This test has no fixture to release
    // it, hence the call to liberer at the end; EXPECT, unlike ASSERT, lets a failing case still
    // reach that call.
    moteur::horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    // The limit itself is allowed on both sides: 2027-06-15 and 2025-06-15 are exactly a year away
    // and pass, one day further is far. 2027-01-15 shows that another calendar year is not enough,
    // being seven months away.
    const struct {
        const char* date;
        bool lointaine;
    } cas[] = {{"2026-06-15", false}, {"2027-06-15", false}, {"2027-06-16", true}, {"2025-06-15", false},
               {"2025-06-14", true},  {"2207-01-15", true},  {"0001-01-01", true}, {"2027-01-15", false}};
    for (const auto& k : cas) EXPECT_EQ(moteur::vraisemblance::date_lointaine(k.date), k.lointaine) << k.date;
    moteur::horloge::liberer();
}

// The year is padded to four digits, so year 1 reads 0001 and a slip in the century stays visible.
// The first of the month is written "1er", the other days as plain numbers.
TEST(DateEnLettres, LAnneeEnQuatreChiffres) {
    EXPECT_EQ(app::widgets_dates::en_lettres(QDate(2207, 1, 15)), QStringLiteral("15 janvier 2207"));
    EXPECT_EQ(app::widgets_dates::en_lettres(QDate(1, 1, 1)), QStringLiteral("1er janvier 0001"));
    EXPECT_EQ(app::widgets_dates::en_lettres(QDate(2026, 8, 31)), QStringLiteral("31 août 2026"));
}

// Runs the whole issue from the editor for near and far dates on both sides of today, then checks
// in the base that refusing the date leaves an unnumbered draft and that insisting issues it on
// the date typed.
TEST_F(Vraisemblance, LaConfirmationMontreLaDateEtUneDateLointaineEstRedemandee) {
    const struct {
        const char* nom;
        QDate date;
        const char* en_lettres;
        bool redemandee;
        const char* reponse;  // to the second question
        bool emise;
    } cas[] = {
        {"dans l'année", QDate(2026, 7, 15), "15 juillet 2026 (2026-07-15)", false, "", true},
        {"siècle tapé de travers, corrigé", QDate(2207, 1, 15), "15 janvier 2207 (2207-01-15)", true,
         "Corriger la date", false},
        {"vraiment si tard", QDate(2207, 1, 15), "15 janvier 2207 (2207-01-15)", true, "Finaliser à cette date", true},
        {"plus d'un an avant", QDate(2025, 1, 15), "15 janvier 2025 (2025-01-15)", true, "Finaliser à cette date",
         true},
        {"siècle d'avant", QDate(1926, 6, 1), "1er juin 1926 (1926-06-01)", true, "Corriger la date", false},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        EditeurFacture& e = brouillon(k.date, {{"Pose", "100"}});
        // The script follows the dialogs' order: the confirmation, the date question if the date
        // is far, then the preview if the document was issued. A refused date opens no preview.
        test::DemandesScriptees q;
        QString confirmation;
        q.executer_avec(emettre_en_lisant(confirmation));
        if (k.redemandee) q.cliquer(QString::fromUtf8(k.reponse));
        if (k.emise) q.executer_avec(fermer);  // the preview
        e._finaliser();
        EXPECT_TRUE(confirmation.startsWith(QStringLiteral("Finaliser cette facture?\n\nElle sera datée du ") +
                                            QString::fromUtf8(k.en_lettres) + QStringLiteral(".")))
            << confirmation.toStdString();
        if (k.redemandee) {
            // Checked with ASSERT because box 0 is read next. The size is 1 although the
            // confirmation was shown too, since dialogs answered by a handler are not recorded.
            ASSERT_EQ(q.boites().size(), 1u);
            EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Date d'émission"));
            // The question shows the date in words alone, so the part from " (" on is cut: "15
            // janvier 2207 (2207-01-15)" becomes "15 janvier 2207".
            EXPECT_EQ(q.boite_no(0).texte,
                      QStringLiteral("La date d'émission est le %1, à plus d'un an d'aujourd'hui (15 juin 2026).\n\n"
                                     "Une fois émis, le document garde cette date pour de bon, et le numéro qu'elle "
                                     "lui donne. Est-ce bien la date voulue?")
                          .arg(QString::fromUtf8(k.en_lettres).section(QStringLiteral(" ("), 0, 0)));
        } else {
            EXPECT_TRUE(q.boites().empty());
        }
        // The id is set even when the date was refused: the editor saves the draft before issuing,
        // so the user's work is kept. It is checked before being dereferenced.
        ASSERT_TRUE(e.facture_id);
        EXPECT_EQ(champ(*e.facture_id, "statut"), k.emise ? "emise" : "brouillon");
        // SQL gives 1 while the number is NULL. A draft sent back for its date must not have used
        // up a number.
        EXPECT_EQ(lu("SELECT numero IS NULL FROM facture WHERE id=?", {*e.facture_id}).entier(), k.emise ? 0 : 1);
        if (k.emise) {
            EXPECT_EQ(champ(*e.facture_id, "date_emission"), k.date.toString(Qt::ISODate).toStdString());
        }
    }
    // Corrected, the draft issues on the date meant, without a second question.
    const std::int64_t corrige = lu("SELECT id FROM facture WHERE statut='brouillon' ORDER BY id LIMIT 1").entier();
    // Two of the five cases end on "Corriger la date" and leave a draft; the lowest id picks the
    // first, dated 2207. It is reopened from the base, as a user would come back to it later.
    editeur_ = std::make_unique<EditeurFacture>(base(), corrige);
    editeur_->date_em->setDate(QDate(2027, 1, 15));
    test::DemandesScriptees q;
    QString confirmation;
    // Two answers are enough here: 2027-01-15 is within a year of the clock, so the preview
    // follows the confirmation directly.
    q.executer_avec(emettre_en_lisant(confirmation)).executer_avec(fermer);
    editeur_->_finaliser();
    EXPECT_TRUE(q.boites().empty());
    EXPECT_EQ(champ(corrige, "date_emission"), "2027-01-15");
    EXPECT_EQ(champ(corrige, "statut"), "emise");
}

// Takes the same check to documents born elsewhere: a credit note and a converted quote pass
// through the editor's date question, while a recurring invoice issued at once has no date to type
// and names today's in its own box.
TEST_F(Vraisemblance, LesAutresEmissionsMontrentAussiLeurDate) {
    // A credit note, made by the list's own action, issued from the editor.
    const std::int64_t facture = emise("2026-06-01", "100");
    // The list's action is passed as a member pointer and run on the invoice's row; the result is
    // the id of the draft it made, and 0 would mean none was made.
    const std::int64_t note = test::brouillon_par_la_liste(onglet(), facture, &OngletFactures::note_credit_sel);
    ASSERT_NE(note, 0);
    {
        const QString confirmation = corriger_a_l_emission(note, QDate(2207, 6, 1));
        EXPECT_TRUE(confirmation.startsWith(
            QStringLiteral("Finaliser cette note de crédit?\n\nElle sera datée du 1er juin 2207 (2207-06-01).")))
            << confirmation.toStdString();
        EXPECT_EQ(champ(note, "statut"), "brouillon");
        // The invoice's status would show a credit applied too early: while the note remains a
        // draft, the invoice must remain issued.
        EXPECT_EQ(champ(facture, "statut"), "emise") << "nothing credited";
    }
    // A quote, converted by the list, issued from the editor.
    {
        const std::int64_t soumission = factures::creer_brouillon(base(), roy_, "soumission");
        factures::ajouter_ligne(base(), soumission, std::string("Devis"), Decimal(1), Decimal(50));
        factures::finaliser(base(), soumission, std::string("2026-06-10"));
        OngletFactures& liste = onglet();
        // convertir_sel works on the selected row, so the quote is looked up and selected first.
        liste.tbl()->setCurrentCell(test::rangee_du_document(*liste.tbl(), soumission), 1);
        // The spy must exist before the conversion, because it records signals from its creation
        // on. The first argument of the one signal expected is the new invoice's id.
        QSignalSpy editeur(&liste, &OngletFactures::ouvrir_editeur);
        liste.convertir_sel(false);
        ASSERT_EQ(editeur.size(), 1);
        const std::int64_t convertie = editeur[0][0].toLongLong();
        // Two years back this time, so the past side of the limit is exercised through the editor
        // too.
        const QString confirmation = corriger_a_l_emission(convertie, QDate(2024, 6, 10));
        EXPECT_TRUE(confirmation.contains(QStringLiteral("Elle sera datée du 10 juin 2024 (2024-06-10).")));
        EXPECT_EQ(champ(convertie, "statut"), "brouillon");
    }
    // A recurring invoice issued at once: dated today, which its box says.
    {
        const std::int64_t modele = factures::creer_brouillon(base(), roy_);
        factures::ajouter_ligne(base(), modele, std::string("Entretien"), Decimal(1), Decimal(100));
        // Turns the draft into a monthly model due on the very day the clock shows, then commits
        // it before the run.
        base().executer("UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance='2026-06-15' "
                        "WHERE id=?",
                        {modele});
        base().commit();
        QWidget parent;
        test::DemandesScriptees q;
        // Both dialogs are answered by a click and so both are recorded: box 0 is the choice to
        // issue, box 1 the closing message.
        q.cliquer(QStringLiteral("Créer et émettre maintenant")).cliquer(QMessageBox::Ok);
        const auto r = app::parametres::executer_recurrente(&parent, base(), modele, {});
        EXPECT_EQ(r.issue, app::parametres::ExecutionRecurrente::Issue::emise);
        EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Préparer cette facture récurrente?\n\n« Créer et émettre "
                                                      "maintenant » l'émet datée d'aujourd'hui, le 15 juin 2026."));
        // The issued invoice is a new document tied to its model by facture_liee_id, so it is
        // found by that link and not by the model's own id.
        EXPECT_EQ(lu("SELECT date_emission FROM facture WHERE facture_liee_id=? AND statut='emise'", {modele}).texte(),
                  "2026-06-15");
    }
}

// ------------------------------------------------------------ totals of 0 $ or less

TEST_F(Vraisemblance, UneFactureAZeroEstRegleeDesSonEmission) {
    // 120 and -120 cancel out exactly, giving a total of 0 with real lines on the invoice.
    EditeurFacture& e = brouillon(QDate(2026, 3, 2), {{"Réparation sous garantie", "120"}, {"Garantie", "-120"}});
    {
        test::DemandesScriptees q;
        QString confirmation;
        // Starts as true so that the expectation below can hold only if the handler really ran and
        // found no check box.
        bool case_payee = true;
        // The question about a total of 0 comes before the confirmation, and the preview last;
        // clicked rather than handled, that question is box 0.
        q.cliquer(QStringLiteral("Finaliser quand même"))
            .executer_avec(emettre_en_lisant(confirmation, &case_payee))
            .executer_avec(fermer);
        e._finaliser();
        EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Le total est à 0\u00a0$ — êtes-vous certain? Finaliser quand même?"));
        EXPECT_TRUE(confirmation.endsWith(
            QStringLiteral("À 0\u00a0$, elle ne demande aucun paiement : elle sera réglée dès son émission.")))
            << confirmation.toStdString();
        EXPECT_FALSE(case_payee) << "no money to note";
    }
    ASSERT_TRUE(e.facture_id);
    // The id is copied before the reset, because `e` refers to the editor destroyed on the next
    // line.
    const std::int64_t id = *e.facture_id;
    editeur_.reset();
    // The status is reached without a payment row: settled here means that nothing is owed, not
    // that money was received. The due date is still filled in, which is why the lateness counts
    // below are worth checking.
    EXPECT_EQ(champ(id, "statut"), "payee");
    EXPECT_EQ(lu("SELECT total FROM facture WHERE id=?", {id}).decimal(), Decimal());
    EXPECT_EQ(lu("SELECT COUNT(*) FROM paiement").entier(), 0) << "no money came in";
    EXPECT_FALSE(lu("SELECT date_echeance FROM facture WHERE id=?", {id}).texte().empty());

    // Months after its due date: nothing late, nothing to do, no reminder, and
    // a credit note refused for what it is.
    EXPECT_EQ(factures::tableau_bord(base()).nb_retard, 0);
    EXPECT_EQ(moteur::a_faire::resume(base()).en_retard, 0);
    OngletFactures& liste = onglet();
    // A row below 0 would mean the invoice is missing from the list, and the item read next would
    // be null.
    const int rangee = test::rangee_du_document(*liste.tbl(), id);
    ASSERT_GE(rangee, 0);
    EXPECT_EQ(liste.tbl()->item(rangee, 0)->data(app::onglets::ROLE_STATUT).toString(), QStringLiteral("payee"));
    liste.tbl()->setCurrentCell(rangee, 1);
    test::DemandesScriptees q;
    // One OK for each refusal, in the order of the two calls: the reminder's box is 0, the credit
    // note's is 1.
    q.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
    liste.relancer_sel();
    liste.note_credit_sel();
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Relancer"));
    EXPECT_EQ(q.boite_no(1).texte.toStdString(),
              "La facture " + champ(id, "numero") + " est de 0.00\u00a0$ avant taxes : elle n'a rien à créditer.");
    // The refusal must come before anything is written, so not even a draft credit note remains.
    EXPECT_EQ(lu("SELECT COUNT(*) FROM facture WHERE type_doc='note_credit'").entier(), 0);
}

TEST_F(Vraisemblance, UneFactureNegativeEstRefuseeVersLaNoteDeCredit) {
    EditeurFacture& e = brouillon(QDate(2026, 6, 15), {{"Vente", "100"}, {"Retour", "-300"}});
    // The expected sentence comes from the rule itself for 100 - 300 = -200, and the editor's
    // totals, the message and the preview are all compared with it, so the three can't drift apart
    // in wording.
    const std::string refus = *moteur::vraisemblance::refus_total("facture", D("-200.00"));
    // Shown in the totals' place before any issue, never a total of -200 $
    // that would give back the price without its taxes.
    EXPECT_EQ(e.totaux().refus, refus);
    // The label holds HTML, so the sentence is escaped before the search; an apostrophe or other
    // special character could otherwise hide a match.
    EXPECT_TRUE(e.lbl_totaux->text().contains(QString::fromStdString(refus).toHtmlEscaped()));
    EXPECT_FALSE(e.lbl_totaux->text().contains(QStringLiteral("Total :"))) << e.lbl_totaux->text().toStdString();
    // Said before the confirmation, which is never asked then.
    test::DemandesScriptees q;
    // A single answer is scripted: the refusal is the one dialog expected, with no confirmation
    // and no preview after it.
    q.cliquer(QMessageBox::Ok);
    e._finaliser();
    ASSERT_EQ(q.boites().size(), 1u);
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Finaliser"));
    EXPECT_EQ(q.boite_no(0).texte.toStdString(), refus);
    EXPECT_TRUE(q.boite_no(0).texte.contains(QStringLiteral("(-200.00\u00a0$)")));
    EXPECT_TRUE(q.boite_no(0).texte.contains(QStringLiteral("note de crédit")));
    // Refusing the issue still saves the draft, which the preview below needs. It has no number
    // and no tax rows, so nothing of an issue was half done.
    ASSERT_TRUE(e.facture_id);
    EXPECT_EQ(champ(*e.facture_id, "statut"), "brouillon");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM facture WHERE numero IS NOT NULL").entier(), 0);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM facture_taxe").entier(), 0);
    // The saved draft previews with the same sentence in place of its total.
    const QString page = app::apercu::construire_html(base(), *e.facture_id);
    EXPECT_TRUE(page.contains(QString::fromStdString(refus).toHtmlEscaped())) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("TOTAL")));
    // A credit note below zero is refused in its own words, a quote never.
    EXPECT_FALSE(moteur::vraisemblance::refus_total("note_credit", D("-1")));
    EXPECT_FALSE(moteur::vraisemblance::refus_total("soumission", D("-1")));
    // The limit is strictly below zero: an invoice of exactly 0 is not refused, since it is
    // settled at its issue instead.
    EXPECT_FALSE(moteur::vraisemblance::refus_total("facture", Decimal()));
}

// ------------------------------------------------------------ payment dates

TEST_F(Vraisemblance, UnPaiementDateAvantSaFactureEstDemande) {
    // `premiere` is typed first, `reponses` answers the question, and `seconde` is typed if the
    // dialog comes back. The invoice's own day, June 10, is not before it and raises no question;
    // June 1 does, and can be corrected or kept as a deposit.
    const struct {
        const char* nom;
        QDate premiere;
        std::vector<const char*> reponses;  // to the question, each time it is asked
        std::optional<QDate> seconde;       // the date typed again; none: cancelled
        std::optional<const char*> inscrit;  // the payment's date in the base
    } cas[] = {
        {"le jour même", QDate(2026, 6, 10), {}, std::nullopt, "2026-06-10"},
        {"faute corrigée", QDate(2025, 6, 12), {"Corriger la date"}, QDate(2026, 6, 12), "2026-06-12"},
        {"corrigée puis annulée", QDate(2026, 6, 1), {"Corriger la date"}, std::nullopt, std::nullopt},
        {"dépôt d'avance", QDate(2026, 6, 1), {"Inscrire à cette date"}, std::nullopt, "2026-06-01"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        const std::int64_t id = emise("2026-06-10", "100");
        QWidget parent;
        test::DemandesScriptees q;
        // The date is the one field changed; the amount the dialog proposes is left alone and
        // settles the invoice in full.
        q.executer_avec([&](QDialog& d) {
            dynamic_cast<app::apercu::DialoguePaiement&>(d).dt->setDate(k.premiere);
            return int(QDialog::Accepted);
        });
        for (const char* r : k.reponses) q.cliquer(QString::fromUtf8(r));
        // "Corriger la date" brings the payment dialog back, so one more answer is scripted.
        // "Inscrire à cette date" goes straight on to the writing.
        if (!k.reponses.empty() && std::string(k.reponses.back()) == "Corriger la date") {
            q.executer_avec([&](QDialog& d) {
                auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
                EXPECT_EQ(p.dt->date(), k.premiere) << "the same dialog, its date to correct";
                if (!k.seconde) return int(QDialog::Rejected);
                p.dt->setDate(*k.seconde);
                return int(QDialog::Accepted);
            });
        }
        // The closing message appears when a payment was written, so a cancelled entry must not
        // leave an answer waiting for it.
        if (k.inscrit) q.cliquer(QMessageBox::Ok);  // "Facture marquée payée"
        const auto r = app::apercu::marquer_payee(&parent, base(), id);
        // The result is empty when the user gives up, which lets the caller tell a cancelled entry
        // from a written one.
        EXPECT_EQ(r.has_value(), k.inscrit.has_value());
        if (!k.reponses.empty()) {
            EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Date du paiement"));
            EXPECT_EQ(q.boite_no(0).texte.toStdString(),
                      "Ce paiement est daté du " + app::widgets_dates::en_lettres(k.premiere).toStdString() +
                          ", avant l'émission de la facture " + champ(id, "numero") +
                          ", le 10 juin 2026.\n\nUn dépôt reçu d'avance s'inscrit ainsi; une faute de frappe dans "
                          "la date, elle, se corrige.");
        }
        // group_concat gives NULL over no rows, read here as nullopt, and would join two dates
        // with a comma. One comparison thus covers both a missing payment and a payment written
        // twice.
        EXPECT_EQ(lu("SELECT group_concat(date_paiement) FROM paiement WHERE facture_id=?", {id}).texte_opt(),
                  k.inscrit ? std::optional<std::string>(*k.inscrit) : std::nullopt);
        EXPECT_EQ(champ(id, "statut"), k.inscrit ? "payee" : "emise");
        // Holds for the cancelled case as well: giving up must not leave the base inside an open
        // transaction.
        EXPECT_FALSE(base().transaction_ouverte());
    }
}

// ------------------------------------------------------------ what is still owed

TEST_F(Vraisemblance, SeulsLesDocumentsQuiDoiventEncoreComptent) {
    // Every invoice issued in March, due 30 days later: long past on June 15.
    const std::int64_t due = emise("2026-03-02", "200");
    const std::int64_t partielle = emise("2026-03-03", "100");
    // 100 $ before taxes comes to 114.98 $; with 50 paid, 64.98 remains owed, so a partly paid
    // invoice still counts, for its balance and not its total.
    factures::marquer_payee(base(), partielle, std::string("2026-04-01"), std::nullopt, D("50"));
    // Settled by its issue alone, as 80 - 80 = 0, with no payment noted.
    const std::int64_t zero = emise("2026-03-04", {"80", "-80"});
    const std::int64_t payee = emise("2026-03-05", "100");
    factures::marquer_payee(base(), payee, std::string("2026-03-20"));
    // Issued but never paid: it is the credit note, once issued in its turn, that brings the
    // balance to nothing.
    const std::int64_t creditee = emise("2026-03-06", "100");
    const std::int64_t note = moteur::notes_credit::creer(base(), creditee);
    factures::finaliser(base(), note, std::string("2026-03-10"));
    base().commit();
    EXPECT_EQ(champ(zero, "statut"), "payee");

    const factures::TableauBord tb = factures::tableau_bord(base());
    EXPECT_EQ(tb.nb_retard, 2);
    // 229.95 for the 200 $ invoice and 64.98 left on the partial one make 294.93, the figure the
    // dashboard must show further down.
    EXPECT_EQ(tb.en_retard, D("229.95") + D("64.98"));
    EXPECT_EQ(moteur::a_faire::resume(base()).en_retard, 2);
    std::set<std::int64_t> ids;
    // Ids go into a set, so the order of the rows doesn't matter; what is checked is which
    // invoices are late, in addition to how many.
    for (const bd::Ligne& l : moteur::a_faire::factures_en_retard(base())) ids.insert(l["id"].entier());
    EXPECT_EQ(ids, (std::set<std::int64_t>{due, partielle}));
    moteur::vues_listes::FiltreDocuments filtre;
    // The period has to cover the March issue dates, or the list would be empty for a reason other
    // than the status filter.
    filtre.periode = {"2026-01-01", "2026-12-31"};
    filtre.statut = "en_retard";
    ids.clear();
    for (const auto& l : moteur::vues_listes::documents(base(), filtre).lignes) ids.insert(l.id);
    EXPECT_EQ(ids, (std::set<std::int64_t>{due, partielle}));

    // The dashboard says the same, in its figures and its to-do list.
    ouvrir();
    ASSERT_TRUE(fen->_lbl_stats());
    EXPECT_TRUE(fen->_lbl_stats()->text().contains(QStringLiteral("En retard : <b>294.93\u00a0$</b> (2)")))
        << fen->_lbl_stats()->text().toStdString();
    auto* bascule = dans_page<QToolButton>(QStringLiteral("b_a_faire"));
    ASSERT_TRUE(bascule);
    // Due on April 1 and April 2, the two invoices are 75 and 74 days late on June 15, well past
    // the 30 days the label speaks of.
    EXPECT_EQ(bascule->text(), QStringLiteral("À faire : 2 impayées 30+ jours"));
    EXPECT_EQ(dans_page<QListWidget>(QStringLiteral("liste_a_faire"))->count(), 2);
}

// An older version left invoices of 0 $ and below issued, owed for ever: read
// as owing nothing at once, then settled by the upgrade.
class BaseAncienne : public test::EnvironnementTest {};

TEST_F(BaseAncienne, LesFacturesSansSoldeSontRegleesEtNeComptentPlus) {
    moteur::horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    bd::Connexion c = bd::connexion(chemin("donnees.db"));
    // The base is stopped just before the named migration, so the rows inserted below meet it when
    // the upgrade runs. A result of 0 or less would leave nothing to test.
    ASSERT_GT(test::migrer_avant(c, QStringLiteral("_factures_sans_solde.sql"), chemin("scripts"), chemin("copies")), 0);
    const std::int64_t client = c.executer("INSERT INTO client (nom) VALUES ('Roy')").dernier_id;
    // Written by plain SQL because the engine now settles a zero invoice at issue and would not
    // leave one in this state. The same amount serves as subtotal and total, so no tax enters the
    // sums.
    const auto facture = [&](const char* numero, const char* total, const char* statut = "emise") {
        return c
            .executer("INSERT INTO facture (client_id, type_doc, statut, numero, date_emission, date_echeance, "
                      "sous_total, total) VALUES (?, 'facture', ?, ?, '2025-01-01', '2025-01-31', ?, ?)",
                      {client, statut, numero, total, total})
            .dernier_id;
    };
    const std::int64_t zero = facture("2025-001", "0");
    const std::int64_t negative = facture("2025-002", "-200");
    const std::int64_t due = facture("2025-003", "114.98");
    const std::int64_t partielle = facture("2025-005", "100");
    // Inserts the payment row alone and leaves the invoice's status as it was, which gives
    // invoices whose status and balance disagree.
    const auto payer = [&](std::int64_t id, const char* montant) {
        c.executer("INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2025-01-10', ?)",
                   {id, montant});
    };
    // One cent is left owing, the smallest balance that must still count as late.
    payer(partielle, "99.99");
    c.commit();

    // Run before and after the upgrade with the same figures: 114.98 + 0.01 = 114.99 over two
    // invoices. Had the -200 invoice been counted, both the number and the sum would differ.
    const auto verifier = [&](const char* quand) {
        SCOPED_TRACE(quand);
        EXPECT_EQ(factures::tableau_bord(c).nb_retard, 2);
        EXPECT_EQ(factures::tableau_bord(c).en_retard, D("114.99"));
        EXPECT_EQ(moteur::a_faire::resume(c).en_retard, 2);
        moteur::vues_listes::FiltreDocuments filtre;
        filtre.periode = {"2025-01-01", "2025-12-31"};
        std::set<std::int64_t> en_retard;
        // No status filter is set this time; the state worked out for each row is read instead, so
        // the zero and negative invoices are listed but must not be marked late.
        for (const auto& l : moteur::vues_listes::documents(c, filtre).lignes) {
            if (l.etat.code == "en_retard") en_retard.insert(l.id);
        }
        EXPECT_EQ(en_retard, (std::set<std::int64_t>{due, partielle}));
    };
    verifier("lue avant la mise à jour");

    // Paid in full and left issued (no version did so, but the upgrade asks
    // only what is owed): settled too.
    const std::int64_t reglee = facture("2025-004", "50");
    // Added after the first check and fully paid, 50.00 against 50, so it tests the upgrade's rule
    // on balances and not just on totals of 0 or less.
    payer(reglee, "50.00");
    c.commit();

    // Applies the remaining migrations to the same connection, after the commit above, with the
    // copies folder used earlier.
    moteur::migrations_moteur::appliquer_migrations(c, moteur::migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies"));
    for (const std::int64_t id : {zero, negative, reglee})
        EXPECT_EQ(c.valeur("SELECT statut FROM facture WHERE id=?", {id}).texte(), "payee") << id;
    for (const std::int64_t id : {due, partielle})
        EXPECT_EQ(c.valeur("SELECT statut FROM facture WHERE id=?", {id}).texte(), "emise") << id;
    // The two rows are those inserted by payer; the zero and negative invoices become settled
    // without an invented payment.
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM paiement").entier(), 2) << "no payment written";
    verifier("après la mise à jour");
}
