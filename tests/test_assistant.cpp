// The first-run assistant filled through its widgets and finished: what
// lands in the base, in the settings and on the desktop, and what each
// refusal keeps from being written.

#include "app/assistant/assistant.h"

#include "support/demandes_scriptees.h"
#include "support/refus_tapes.h"
#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QWizardPage>

#include <functional>
#include <memory>

using namespace moteur;
using app::assistant::AssistantConfiguration;
namespace fs = std::filesystem;

namespace {

// Fills the first-run assistant through its widgets and checks what reaches the base, the settings
// and the desktop. The fixture pins the clock, points the data folder and desktop at the test's
// own folder, opens a new base and builds the assistant on that connection. A test then sets
// fields or types keys and calls accept(), a page check or next(). Replies to message boxes are
// queued in DemandesScriptees before the action that raises them, and the boxes are read back
// afterwards by index. Refusal tests finish with rien_ecrit(), which reads through the same
// connection the assistant writes to.
class Assistant : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        // The pinned year is the one expected in the invoice numbers below, such as 2026-001; with
        // the real clock those expectations would expire.
        horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        chemins::definir_dossier_donnees(chemin("donnees"));
        fs::create_directories(chemin("donnees"));
        conn_ = std::make_unique<bd::Connexion>(nouvelle_base("donnees/zelo.db"));
        // Listing a missing folder throws, so the desktop exists before the first test iterates
        // over it.
        fs::create_directories(bureau());
        // The assistant is given the connection itself, so the base has to be open before this
        // line.
        assistant_ = std::make_unique<AssistantConfiguration>(*conn_);
    }
    void TearDown() override {
        // Reverse order of SetUp: the assistant was built on the connection and must go while it
        // is still alive, and both go before the base fixture cleans up.
        assistant_.reset();
        conn_.reset();
        EnvironnementTest::TearDown();
    }

    bd::Connexion& conn() { return *conn_; }
    fs::path bureau() const { return racine() / "home" / "Bureau"; }
    AssistantConfiguration& a() { return *assistant_; }

    // Types a legal name letter by letter, as the keyboard would.
    void taper_nom_legal(const QString& nom) { QTest::keyClicks(a().nom_legal, nom); }
    // A custom tax row with these cells.
    void ligne_perso(const QString& code, const QString& nom, const QString& taux) {
        // The row comes from the assistant's own slot; this helper fills columns 0 to 2 and leaves
        // column 3 alone, where a later test finds a combo box.
        a()._ajout_taxe_perso();
        const int ligne = a().table_perso->rowCount() - 1;
        // setItem gives the item to the table, which deletes it; nothing is to be freed here.
        a().table_perso->setItem(ligne, 0, new QTableWidgetItem(code));
        a().table_perso->setItem(ligne, 1, new QTableWidgetItem(nom));
        a().table_perso->setItem(ligne, 2, new QTableWidgetItem(taux));
    }
    // The table name is joined into the SQL because a name cannot be a bound parameter, so pass
    // literals from the tests and nothing else.
    std::int64_t nombre(const std::string& table) { return conn().valeur("SELECT COUNT(*) FROM " + table).entier(); }
    // Nothing of the configuration is in the base.
    void rien_ecrit() {
        EXPECT_EQ(nombre("emetteur"), 0);
        EXPECT_EQ(nombre("regime_historique"), 0);
        EXPECT_EQ(nombre("taxe"), 0);
        // A setting that was never written reads as JSON null, which tells it apart from one
        // stored with an empty value.
        EXPECT_TRUE(config::lire(conn(), fermeture::CLE_FIN_ANNEE).is_null());
        EXPECT_TRUE(config::lire(conn(), "sauvegarde").is_null());
        // Counts alone would miss a refusal that came after a transaction had begun: it would stay
        // open on the shared connection and take in whatever is written next.
        EXPECT_FALSE(conn().transaction_ouverte());
    }

    // Declared before the assistant so that it is destroyed after it, should the members ever be
    // released without TearDown.
    std::unique_ptr<bd::Connexion> conn_;
    std::unique_ptr<AssistantConfiguration> assistant_;
};

TEST_F(Assistant, SeulLeNomLegalDonneLesValeursDeDepart) {
    taper_nom_legal("  Bouleau inc.");
    const Json d = a().donnees();
    // The raw text leaves the widget with its two leading spaces; trimming happens on the way to
    // the base, where the same name is read back without them.
    EXPECT_EQ(d["entreprise"]["nom_legal"], "  Bouleau inc.");
    // The commercial field is empty here, so the trimmed legal name stands in for it.
    EXPECT_EQ(d["entreprise"]["nom_commercial"], "Bouleau inc.");
    EXPECT_TRUE(d["entreprise"]["adresse"].is_null());
    EXPECT_EQ(d["regime"], "sans");
    // The rates are handed over even under the regime "sans", as text and with a decimal point.
    EXPECT_EQ(d["taux_tps"], "5");
    EXPECT_EQ(d["taux_tvq"], "9.975");
    EXPECT_TRUE(d["taxes_perso"].empty());
    EXPECT_EQ(d["numerotation"], config::NUMEROTATION_DEFAUT);
    EXPECT_EQ(d["textes"]["langue_defaut"], "fr");
    EXPECT_EQ(d["textes"]["conditions_paiement"], "Virement Interac");
    EXPECT_TRUE(d["textes"]["instructions_paiement"].is_null());
    EXPECT_EQ(d["textes"]["texte_pied"], "Merci de votre confiance!");

    a().accept();
    EXPECT_EQ(a().result(), QDialog::Accepted);
    // No password is handed over when the vault box was never ticked.
    EXPECT_FALSE(a().coffre_mdp);
    const auto e = conn().premiere("SELECT nom_legal, nom_commercial, regime, no_tps FROM emetteur");
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)[0].texte(), "Bouleau inc.");
    EXPECT_EQ((*e)[1].texte(), "Bouleau inc.");
    // The regime has two spellings: "sans" in donnees() becomes "petit_fournisseur" in the base.
    EXPECT_EQ((*e)[2].texte(), "petit_fournisseur");
    EXPECT_TRUE((*e)[3].est_nul());
    EXPECT_EQ(nombre("regime_historique"), 1);
    // The year end is stored as month then day, without a year.
    EXPECT_EQ(config::lire(conn(), fermeture::CLE_FIN_ANNEE), "12-31");
    const Json sv = config::lire(conn(), "sauvegarde");
    EXPECT_EQ(sv["mode"], "demander");
    EXPECT_EQ(sv["dossier"], chemins::destination_sauvegarde_defaut().string());
    // A second place left blank leaves its key out altogether rather than storing null or an empty
    // string.
    EXPECT_FALSE(sv.contains("dossier2"));
    // Both shortcuts, named after the company.
    QStringList raccourcis;
    for (const auto& f : fs::directory_iterator(bureau())) raccourcis << QString::fromStdString(f.path().filename().string());
    // A directory is listed in no set order; sorting keeps the failure message stable.
    raccourcis.sort();
    EXPECT_EQ(raccourcis.size(), 2);
    EXPECT_TRUE(raccourcis.join("|").contains("Zelo — Bouleau inc.")) << raccourcis.join("|").toStdString();
}

// The legal name shows in the empty commercial name as the name that will
// print; what the user types there starts from a blank field and is theirs.
TEST_F(Assistant, LeNomCommercialSuitLeNomLegalJusquACeQuOnYTape) {
    // Asks donnees() afresh at each call, so it gives the name that would be saved at that moment
    // and not what the field displays.
    const auto imprime = [this] { return QString::fromStdString(a().donnees()["entreprise"]["nom_commercial"].get<std::string>()); };
    taper_nom_legal("Julie");
    EXPECT_EQ(a().nom_commercial->text(), "");
    EXPECT_EQ(a().nom_commercial->placeholderText(), "Julie");
    // The keys are added after what is already there: the field now holds "Julie Tremblay " with
    // its last space, while the placeholder shows it trimmed. That kept space is why typing "inc."
    // later gives "Julie Tremblay inc.".
    taper_nom_legal(" Tremblay ");
    EXPECT_EQ(a().nom_commercial->placeholderText(), "Julie Tremblay");
    EXPECT_EQ(imprime(), "Julie Tremblay");

    QTest::keyClicks(a().nom_commercial, "Atelier Tremblay");
    EXPECT_EQ(a().nom_commercial->text(), "Atelier Tremblay");
    EXPECT_EQ(imprime(), "Atelier Tremblay");
    // Changing the legal name once the commercial name has been typed must not overwrite it.
    taper_nom_legal("inc.");
    EXPECT_EQ(a().nom_commercial->text(), "Atelier Tremblay");
    EXPECT_EQ(imprime(), "Atelier Tremblay");

    // Emptied, it is the legal name again, as the field shows.
    a().nom_commercial->clear();
    EXPECT_EQ(a().nom_commercial->placeholderText(), "Julie Tremblay inc.");
    EXPECT_EQ(imprime(), "Julie Tremblay inc.");
    // The fallback has to hold in the base too, not just in the placeholder.
    a().accept();
    ASSERT_EQ(a().result(), QDialog::Accepted);
    EXPECT_EQ(conn().valeur("SELECT nom_commercial FROM emetteur").texte(), "Julie Tremblay inc.");
}

TEST_F(Assistant, SeulLeNomLegalPorteLAsterisque) {
    auto* page = a().findChild<QWizardPage*>(QStringLiteral("page_entreprise"));
    ASSERT_TRUE(page);
    // The page's form, in the body that scrolls on a small screen.
    auto* formulaire = page->findChild<QFormLayout*>();
    ASSERT_TRUE(formulaire);
    // Labels may hold rich text, so they are compared as plain text. A field without a QLabel
    // gives an empty string, which fails the comparison instead of crashing.
    const auto libelle = [formulaire](QWidget* champ) {
        auto* l = qobject_cast<QLabel*>(formulaire->labelForField(champ));
        return l ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : QString();
    };
    EXPECT_EQ(page->subTitle(), "Seul le nom légal est requis.");
    EXPECT_EQ(libelle(a().nom_legal), "Nom légal *");
    EXPECT_EQ(libelle(a().nom_commercial), "Nom commercial");
}

TEST_F(Assistant, LaPageEntrepriseExigeUnNomConfirme) {
    test::DemandesScriptees d;
    // One reply for one box: with an empty name the check stops at the refusal and does not go on
    // to ask for confirmation.
    d.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(a()._valide_entreprise());
    EXPECT_EQ(d.boite_no(0).titre, "Requis");
    EXPECT_EQ(d.boite_no(0).texte, "Le nom légal est requis.");

    taper_nom_legal("  Bouleau inc. ");
    // Replies are used in the order queued: No answers the first call below and Yes the second.
    d.cliquer(QMessageBox::No).cliquer(QMessageBox::Yes);
    // A No keeps the page without touching the name, so the same check can be run again and asks
    // again.
    EXPECT_FALSE(a()._valide_entreprise());
    EXPECT_TRUE(a()._valide_entreprise());
    // Boxes are numbered over the life of d: 0 was the refusal of the empty name, so the first
    // confirmation is 1.
    EXPECT_EQ(d.boite_no(1).titre, "Vérifiez votre nom");
    EXPECT_EQ(d.boite_no(1).texte, "Votre nom d'entreprise :\n\n    « Bouleau inc. »\n\n"
                                   "Ce nom paraîtra sur toutes vos factures.\n\nEst-il exact, lettre pour lettre?");
}

// The question quotes the name that will print; when it is not the legal
// name, both are quoted, the printed one first.
TEST_F(Assistant, LaVerificationCiteLeNomQuiSImprime) {
    // Three situations: no commercial name, one equal to the legal name once trimmed, and a
    // different one. The first two must read the same, with a single name quoted.
    const struct {
        const char* legal;
        const char* commercial;
        const char* texte;
    } cas[] = {
        {" 9123-4567 Québec inc.", "", "Votre nom d'entreprise :\n\n    « 9123-4567 Québec inc. »\n\n"},
        {"9123-4567 Québec inc.", " 9123-4567 Québec inc. ", "Votre nom d'entreprise :\n\n    « 9123-4567 Québec inc. »\n\n"},
        {"9123-4567 Québec inc.", " Atelier Tremblay ",
         "Le nom qui paraîtra sur toutes vos factures :\n\n    « Atelier Tremblay »\n\n"
         "Votre nom légal :\n\n    « 9123-4567 Québec inc. »\n\nSont-ils exacts, lettre pour lettre?"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.commercial);
        // setText replaces the whole content, so nothing of the previous case stays in the fields.
        a().nom_legal->setText(QString::fromUtf8(k.legal));
        a().nom_commercial->setText(QString::fromUtf8(k.commercial));
        // A new script for each case makes its box number 0 again.
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Yes);
        EXPECT_TRUE(a()._valide_entreprise());
        // Compared by its beginning: the first two expected texts stop after the quoted name,
        // while the real message goes on.
        EXPECT_TRUE(d.boite_no(0).texte.startsWith(QString::fromUtf8(k.texte))) << d.boite_no(0).texte.toStdString();
    }
}

TEST_F(Assistant, InscritTpsTvqCreeLesTaxesAvecLesTauxTapes) {
    taper_nom_legal("Bouleau");
    a().r_tpstvq->setChecked(true);
    // The spaces around the number are dropped before storage, the one inside is kept.
    a().no_tps->setText(" 123456789 RT0001 ");
    // A rate typed the Quebec way reads, once left, like the rates the
    // program shows elsewhere.
    a().taux_tvq->setText("9,9750");
    // setText does not emit editingFinished, which Qt sends when the user leaves the field or
    // presses Return, so the test emits it to trigger the rewriting: "9,9750" becomes "9.975".
    emit a().taux_tvq->editingFinished();
    EXPECT_EQ(a().taux_tvq->text(), "9.975");
    a().accept();
    EXPECT_EQ(a().result(), QDialog::Accepted);
    EXPECT_EQ(conn().valeur("SELECT regime FROM emetteur").texte(), "inscrit");
    EXPECT_EQ(conn().valeur("SELECT no_tps FROM emetteur").texte(), "123456789 RT0001");
    // The second number was left blank and must be NULL, not an empty string.
    EXPECT_TRUE(conn().valeur("SELECT no_tvq FROM emetteur").est_nul());
    const auto taux = conn().executer(
        "SELECT t.code, r.taux FROM taxe t JOIN taux_taxe r ON r.taxe_id = t.id ORDER BY t.ordre");
    // Stops here if a tax is missing, since the lines below index both rows.
    ASSERT_EQ(taux.taille(), 2u);
    EXPECT_EQ(taux.lignes[0][0].texte(), "TPS");
    // Rates are compared as Decimal values, so the test does not hang on how the stored text is
    // written.
    EXPECT_EQ(Decimal::depuis_texte(taux.lignes[0][1].texte()), Decimal::depuis_texte("5"));
    EXPECT_EQ(Decimal::depuis_texte(taux.lignes[1][1].texte()), Decimal::depuis_texte("9.975"));
}

// The registration date, when given, opens the regime's history; the Quebec
// rates start on the days they took effect whatever the set-up day, so an
// invoice dated before it still carries its taxes.
TEST_F(Assistant, LaDateDInscriptionEtLesTauxDepuisLeurEntreeEnVigueur) {
    taper_nom_legal("Bouleau");
    a().r_tpstvq->setChecked(true);
    EXPECT_EQ(a().date_inscription->placeholderText(), "AAAA-MM-JJ (facultatif)");
    // Has the expected shape but month 13 does not exist, so a check of the pattern alone would
    // let it through.
    a().date_inscription->setText("2024-13-01");
    {
        // The script lives in its own block and is gone before the second accept(), which is
        // expected to raise no box.
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        a().accept();
        EXPECT_EQ(d.boite_no(0).titre, "Configuration");
        EXPECT_EQ(d.boite_no(0).texte, "Date d'inscription invalide : « 2024-13-01 » (AAAA-MM-JJ attendu).");
    }
    // The refused accept() must leave the assistant usable, as the same object is corrected and
    // accepted below.
    EXPECT_NE(a().result(), QDialog::Accepted);
    rien_ecrit();

    // Surrounding spaces are tolerated in the date and absent from the stored one.
    a().date_inscription->setText(" 2024-03-01 ");
    a().accept();
    EXPECT_EQ(a().result(), QDialog::Accepted);
    EXPECT_EQ(conn().valeur("SELECT date_effet FROM regime_historique").texte(), "2024-03-01");
    const auto taux = conn().executer(
        "SELECT t.code, r.date_debut FROM taxe t JOIN taux_taxe r ON r.taxe_id = t.id ORDER BY t.ordre");
    ASSERT_EQ(taux.taille(), 2u);
    // The two rates have different first days, and neither is the registration date or the pinned
    // day.
    EXPECT_EQ(taux.lignes[0][1].texte(), "2008-01-01");
    EXPECT_EQ(taux.lignes[1][1].texte(), "2013-01-01");
}

TEST_F(Assistant, TaxesPersonnaliseesEtLeursRefus) {
    taper_nom_legal("Bouleau");
    a().r_perso->setChecked(true);
    ligne_perso("ECO", "Écotaxe", "1,5");
    // Codes are compared without case or outer spaces, so " eco " collides with "ECO"; the message
    // quotes the later one, trimmed.
    ligne_perso(" eco ", "Autre", "2");
    // A rate typed the Quebec way reads, once kept, like the program's own.
    EXPECT_EQ(a().table_perso->item(0, 2)->text(), "1.5");
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        // The duplicate is caught by the page's own check, under the title "Taxes", before
        // accept() is involved.
        EXPECT_FALSE(a()._valide_regime());
        EXPECT_EQ(d.boite_no(0).titre, "Taxes");
        EXPECT_EQ(d.boite_no(0).texte, "Deux taxes personnalisées portent le code « eco ».");
    }
    rien_ecrit();

    // The row keeps its name and rate, so it cannot pass for an unused row to be skipped: a
    // missing code is refused.
    a().table_perso->item(1, 0)->setText("");
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        // Calling accept() directly bypasses the page check; the refusal then comes under the
        // title "Configuration", and still before anything is written.
        a().accept();
        EXPECT_EQ(d.boite_no(0).titre, "Configuration");
        EXPECT_EQ(d.boite_no(0).texte, "Chaque taxe personnalisée a un code.");
    }
    EXPECT_NE(a().result(), QDialog::Accepted);
    rien_ecrit();

    a().table_perso->item(1, 0)->setText("HEB");
    // The second choice of the combo box is stored as "sous_total_plus_taxes_avant", read back at
    // the end.
    qobject_cast<QComboBox*>(a().table_perso->cellWidget(1, 3))->setCurrentIndex(1);
    EXPECT_TRUE(a()._valide_regime());
    a().accept();
    EXPECT_EQ(a().result(), QDialog::Accepted);
    const auto taxes = conn().executer(
        "SELECT t.code, t.nom, r.base FROM taxe t JOIN taux_taxe r ON r.taxe_id = t.id ORDER BY t.ordre");
    ASSERT_EQ(taxes.taille(), 2u);
    // Taxes keep the order of the table's rows through the column ordre.
    EXPECT_EQ(taxes.lignes[0][0].texte(), "ECO");
    EXPECT_EQ(taxes.lignes[1][0].texte(), "HEB");
    EXPECT_EQ(taxes.lignes[1][2].texte(), "sous_total_plus_taxes_avant");
}

// A custom tax typed by mistake goes with "Retirer la taxe"; the button waits
// for a row to be chosen.
TEST_F(Assistant, UneTaxePersonnaliseeSeRetire) {
    auto* retirer = a().findChild<QPushButton*>(QStringLiteral("retrait_taxe_perso"));
    ASSERT_TRUE(retirer);
    EXPECT_FALSE(retirer->isEnabled());
    ligne_perso("ECO", "Écotaxe", "1,5");
    ligne_perso("ERR", "Erreur", "9");
    ligne_perso("HEB", "Hébergement", "3,5");
    // The helper chooses no cell, so adding rows is enough to open the button.
    EXPECT_TRUE(retirer->isEnabled());
    // The middle row is chosen so that a removal of the first or last one would show in the codes
    // that remain.
    a().table_perso->setCurrentCell(1, 1);
    retirer->click();
    ASSERT_EQ(a().table_perso->rowCount(), 2);
    EXPECT_EQ(a().table_perso->item(0, 0)->text(), "ECO");
    EXPECT_EQ(a().table_perso->item(1, 0)->text(), "HEB");
    while (a().table_perso->rowCount() > 0) retirer->click();
    // The loop above relies on a row staying chosen after each removal: a disabled button ignores
    // click(), and the loop would never end. With the table empty, the button closes again.
    EXPECT_FALSE(retirer->isEnabled());
}

TEST_F(Assistant, ApercuDeLaNumerotationEtPremierNumeroDonne) {
    struct Cas {
        QString prefixe;
        bool annee;
        int depart;
        int chiffres;
        QString premier;
    };
    // The prefix is trimmed, the year is optional, and the number of digits is a minimum: 1 on 8
    // digits gives 00000001, while 12345 on 3 digits stays whole.
    const Cas cas[] = {
        {"", true, 1, 3, "2026-001"},        {"  FAC- ", true, 1, 3, "FAC-2026-001"},
        {"", false, 1, 3, "001"},            {"", true, 12345, 3, "2026-12345"},
        {"", true, 1, 8, "2026-00000001"},
    };
    for (const Cas& c : cas) {
        a().prefixe->setText(c.prefixe);
        a().inclure_annee->setChecked(c.annee);
        a().depart->setValue(c.depart);
        a().chiffres->setValue(c.chiffres);
        // The preview may have text after the number, so it is searched; the counter has to end
        // with it.
        EXPECT_TRUE(a().apercu->text().contains("<b>" + c.premier + "</b>")) << a().apercu->text().toStdString();
        EXPECT_TRUE(a().compteur->text().endsWith("<b>" + c.premier + "</b>"));
    }
    // The counter runs through six numbers, then starts again.
    a().prefixe->setText("FAC-");
    a().inclure_annee->setChecked(true);
    a().depart->setValue(1);
    a().chiffres->setValue(3);
    // The counter starts at 001, so five ticks bring it to 006 and the sixth back to 001. The tick
    // is called directly, without waiting for a timer.
    for (int i = 0; i < 5; ++i) a()._tic_compteur();
    EXPECT_TRUE(a().compteur->text().endsWith("<b>FAC-2026-006</b>"));
    a()._tic_compteur();
    EXPECT_TRUE(a().compteur->text().endsWith("<b>FAC-2026-001</b>"));

    // The first number the engine gives is the one the preview promised.
    taper_nom_legal("Bouleau");
    a().accept();
    ASSERT_EQ(a().result(), QDialog::Accepted);
    // The draft below needs a client; its id is read by dernier_id() before any other insert can
    // replace it.
    conn().executer("INSERT INTO client (nom) VALUES ('Client')");
    const auto id = factures::creer_brouillon(conn(), conn().dernier_id());
    factures::ajouter_ligne(conn(), id, "Travaux", Decimal(1), Decimal(100));
    EXPECT_EQ(factures::finaliser(conn(), id).numero, "FAC-2026-001");
}

TEST_F(Assistant, UnPrefixeNonPermisGardeLaPage) {
    struct Cas {
        QString prefixe;
        bool accepte;
    };
    // A space inside and a slash are refused; an accented letter, a dot, an underscore and a
    // hyphen pass.
    for (const Cas& c : {Cas{"FAC 1", false}, Cas{"FAÇ-", true}, Cas{"A/B", false}, Cas{"F.A_C-", true}}) {
        a().prefixe->setText(c.prefixe);
        test::DemandesScriptees d;
        // A reply is queued just for the prefixes expected to raise a box.
        if (!c.accepte) d.cliquer(QMessageBox::Ok);
        EXPECT_EQ(a()._valide_numerotation(), c.accepte) << c.prefixe.toStdString();
        if (!c.accepte) {
            EXPECT_EQ(d.boite_no(0).titre, "Numérotation");
        }
    }
}

TEST_F(Assistant, TextesEtConditionsDeLaCompagnie) {
    taper_nom_legal("Bouleau");
    a().langue->setCurrentIndex(1);
    // The combo box is editable, so a condition outside its list can be typed; it is stored
    // trimmed.
    a().conditions->setEditText("  Net 45 ");
    a().instructions->setText("Virement : paie@bouleau.ca");
    // An emptied footer must stay empty: it is stored as NULL and the default thank-you text does
    // not come back.
    a().pied->clear();
    a().accept();
    const auto e = conn().premiere(
        "SELECT langue_defaut, conditions_paiement, instructions_paiement, texte_pied FROM emetteur");
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)[0].texte(), "en");
    EXPECT_EQ((*e)[1].texte(), "Net 45");
    EXPECT_EQ((*e)[2].texte(), "Virement : paie@bouleau.ca");
    EXPECT_TRUE((*e)[3].est_nul());
    // A condition typed here belongs to the company's row and is not added to the list of
    // conditions.
    EXPECT_EQ(conn().valeur("SELECT COUNT(*) FROM condition_paiement WHERE nom = 'Net 45'").entier(), 0);
}

TEST_F(Assistant, FinDAnneeEtEndroitsDeSauvegarde) {
    taper_nom_legal("Bouleau");
    // The second month is February. The day stood at 31 from the default 12-31, and lowering the
    // spin box's maximum to 29 pulls the value down with it.
    a().fin_mois->setCurrentIndex(1);
    EXPECT_EQ(a().fin_jour->maximum(), 29);
    EXPECT_EQ(a().fin_jour->value(), 29);
    a().fin_mois->setCurrentIndex(3);
    // 31 is beyond April's maximum, so the spin box keeps 30, and the setting reads "04-30".
    a().fin_jour->setValue(31);
    EXPECT_EQ(a().fin_jour->value(), 30);
    a().dossier_sv->setText("  ");
    a().dossier_sv2->setText("  /media/cle  ");
    {
        test::DemandesScriptees d;
        // An empty choice is a folder dialog that was cancelled. The first field therefore stays
        // blank, and the second changes from the typed path to the chosen one.
        d.choisir("").choisir("/media/autre");
        a()._choisir_dossier_sv();
        a()._choisir_dossier_sv2();
    }
    EXPECT_EQ(a().dossier_sv2->text(), "/media/autre");
    a().accept();
    EXPECT_EQ(config::lire(conn(), fermeture::CLE_FIN_ANNEE), "04-30");
    const Json sv = config::lire(conn(), "sauvegarde");
    // A field holding nothing but spaces counts as blank and gets the default destination.
    EXPECT_EQ(sv["dossier"], chemins::destination_sauvegarde_defaut().string());
    EXPECT_EQ(sv["dossier2"], "/media/autre");
}

TEST_F(Assistant, LeMotDePasseDuCoffreEstVerifieAvantToutEcrit) {
    taper_nom_legal("Bouleau");
    a().cb_coffre->setChecked(true);
    EXPECT_TRUE(a().coffre_m1->isEnabled());
    struct Cas {
        QString m1, m2, message;
    };
    // Each entry passes the rules met by those before it: length, a digit, a special character,
    // then agreement. The last pair differs by a trailing space alone, so passwords are not
    // trimmed before being compared.
    const Cas refus[] = {
        {"", "", "Au moins 12 caractères — astuce : quatre mots collés font une phrase plus solide qu'un mot compliqué."},
        {"abcdefghijkl", "abcdefghijkl", "Il faut au moins un chiffre."},
        {"abcdefghijk1", "abcdefghijk1", "Il faut au moins un caractère spécial (- ! ? $ …)."},
        {"Bouleau-2026!", "Bouleau-2026! ", "Les deux mots de passe ne concordent pas."},
    };
    for (const Cas& c : refus) {
        a().coffre_m1->setText(c.m1);
        a().coffre_m2->setText(c.m2);
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        // The same assistant goes through all four refusals, so none of them may leave a trace
        // that changes the next.
        a().accept();
        EXPECT_EQ(d.boite_no(0).titre, "Coffre");
        EXPECT_EQ(d.boite_no(0).texte, c.message);
        EXPECT_NE(a().result(), QDialog::Accepted);
        rien_ecrit();
    }
    // Just the confirmation is corrected: the first field must still hold what was typed before
    // the refusal.
    a().coffre_m2->setText("Bouleau-2026!");
    a().accept();
    EXPECT_EQ(a().result(), QDialog::Accepted);
    // The accepted password is handed to the caller through this member, while both fields are
    // emptied.
    EXPECT_EQ(a().coffre_mdp, "Bouleau-2026!");
    EXPECT_TRUE(a().coffre_m1->text().isEmpty());
    EXPECT_TRUE(a().coffre_m2->text().isEmpty());
    // Five calls to accept() in all, and still a single company row.
    EXPECT_EQ(nombre("emetteur"), 1);
    EXPECT_EQ(nombre("regime_historique"), 1);
}

TEST_F(Assistant, SansCoffreCocheLeMotDePasseTapeNeSertPas) {
    taper_nom_legal("Bouleau");
    a().cb_coffre->setChecked(true);
    a().coffre_m1->setText("Bouleau-2026!");
    // The confirmation was never filled, so had the box still counted, accept() would have been
    // refused. Unticked, the typed password is neither checked nor handed over.
    a().cb_coffre->setChecked(false);
    a().accept();
    EXPECT_EQ(a().result(), QDialog::Accepted);
    EXPECT_FALSE(a().coffre_mdp);
}

TEST_F(Assistant, LogoChoisiStockeToutDeSuite) {
    const fs::path faux = chemin("faux.png");
    // A good extension over text content: the refusal has to come from decoding the file, not from
    // its name.
    test::ecrire_fichier(faux, "pas une image");
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const fs::path vrai = chemin("logo.png");
    // QImage picks the format from the extension, so this writes a real PNG.
    ASSERT_TRUE(image.save(QString::fromStdString(vrai.string())));
    test::DemandesScriptees d;
    // A cancelled choice raises no box, which is why the unreadable image's box is number 0 below.
    d.choisir("");
    a()._choisir_logo();
    d.choisir(QString::fromStdString(faux.string())).cliquer(QMessageBox::Ok);
    a()._choisir_logo();
    EXPECT_EQ(d.boite_no(0).titre, "Logo");
    EXPECT_EQ(d.boite_no(0).texte, "Image illisible.");
    EXPECT_EQ(nombre("logo_archive"), 0);
    d.choisir(QString::fromStdString(vrai.string()));
    a()._choisir_logo();
    // The row is there as soon as the file is chosen, without accept().
    EXPECT_EQ(nombre("logo_archive"), 1);
    EXPECT_EQ(a()._logo_apercu->toolTip(), "Ajouté ✓");
    // The thumbnail is scaled: the image is 80 pixels high, the preview 60.
    EXPECT_EQ(a()._logo_apercu->pixmap().height(), 60);
    // Kept even when the assistant is then cancelled.
    a().reject();
    EXPECT_EQ(nombre("logo_archive"), 1);
}

}  // namespace

// On the taxes page, with the keys: a rate the chosen regime uses that is no
// number, or none a tax may have, is refused at « Suivant » in a sentence
// naming its field; the page stays, the field as typed and in focus.
TEST_F(Assistant, UnTauxRefuseEstNommeSurSaPage) {
    // Answers the name question met on the way to the taxes page; the rate refusals use scripts of
    // their own.
    test::DemandesScriptees reponses;
    reponses.cliquer(QMessageBox::Yes);  // the name is right
    taper_nom_legal("Bouleau");
    a().show();
    // Qt reports a focus widget just for the active window, and the focus is checked below.
    QApplication::setActiveWindow(&a());
    while (a().currentPage()->objectName() != QStringLiteral("page_taxes")) {
        const int avant = a().currentId();
        a().next();
        // A page that refuses to move on would make this loop run for ever; the check stops it and
        // prints the page's name.
        ASSERT_NE(a().currentId(), avant) << a().currentPage()->objectName().toStdString();
    }
    // The rates are checked when the regime uses them, so the regime is chosen before any bad rate
    // is typed.
    a().r_tpstvq->click();
    const struct {
        const char* champ;
        const char* tape;
        const char* phrase;
    } refusees[] = {
        {"taux_tps", "cinq", "Taux de TPS : « cinq » n'est pas un nombre."},
        {"taux_tvq", "", "Taux de TVQ : le champ est vide."},
        {"taux_tvq", "997,5", "Taux de TVQ invalide : « 997.5 % » (un taux de taxe va de 0 à 100 %)."},
    };
    for (const auto& r : refusees) {
        SCOPED_TRACE(r.tape);
        auto* champ = test::trouver<QLineEdit>(a(), QString::fromLatin1(r.champ));
        const QString avant = champ->text();
        ASSERT_TRUE(test::refus_tapes::taper(a(), QString::fromLatin1(r.champ), QString::fromUtf8(r.tape)));
        // Read back after typing, because the field may rewrite the text: the message for "997,5"
        // quotes 997.5. The refusal must leave exactly this text.
        const QString tape = champ->text();
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        const int page = a().currentId();
        a().next();
        EXPECT_EQ(a().currentId(), page) << "la page est restée";
        // One box for one refusal; a second one would mean that the same fault was reported twice.
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, "Taxes");
        EXPECT_EQ(d.boite_no(0).texte, QString::fromUtf8(r.phrase));
        EXPECT_EQ(champ->text(), tape);
        EXPECT_EQ(QApplication::focusWidget(), champ);
        // Puts the good rate back, otherwise the next case would meet two bad fields and might be
        // told about the wrong one.
        champ->setText(avant);
    }
    rien_ecrit();
}

// Each field of the taxes page is open exactly when the chosen regime uses
// what is typed in it; the rates give way to the custom table.
TEST_F(Assistant, LesChampsDesTaxesSuiventLeRegimeChoisi) {
    auto* page = a().findChild<QWizardPage*>(QStringLiteral("page_taxes"));
    ASSERT_TRUE(page);
    const auto* table = a().findChild<QWidget*>(QStringLiteral("bloc_perso"));
    ASSERT_TRUE(table);
    // Under "Sans taxes" the rates stay in view but closed, while the custom regime hides them in
    // favour of the table.
    const struct {
        // A pointer to member lets the table name a radio button without an assistant at hand; it
        // is applied to a() in the loop.
        QRadioButton* AssistantConfiguration::*choix;
        bool taux_ouverts, taux_visibles, numeros_ouverts, table_visible;
    } cas[] = {
        {&AssistantConfiguration::r_tpstvq, true, true, true, false},
        {&AssistantConfiguration::r_perso, false, false, true, true},
        {&AssistantConfiguration::r_sans, false, true, false, false},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE((a().*k.choix)->objectName().toStdString());
        (a().*k.choix)->click();
        for (QLineEdit* taux : {a().taux_tps, a().taux_tvq}) {
            EXPECT_EQ(taux->isEnabled(), k.taux_ouverts);
            // The assistant is not shown in this test, so isVisible() would be false throughout;
            // isVisibleTo(page) tells whether the field would appear with its page.
            EXPECT_EQ(taux->isVisibleTo(page), k.taux_visibles);
        }
        for (QLineEdit* champ : {a().no_tps, a().no_tvq, a().date_inscription}) {
            EXPECT_EQ(champ->isEnabled(), k.numeros_ouverts);
            EXPECT_TRUE(champ->isVisibleTo(page));
        }
        EXPECT_EQ(table->isVisibleTo(page), k.table_visible);
    }
    // Untouched, "Sans taxes" hands the texts over as they stand; the engine
    // ignores them and stores no number.
    taper_nom_legal("Bouleau");
    a().accept();
    ASSERT_EQ(a().result(), QDialog::Accepted);
    EXPECT_EQ(conn().valeur("SELECT regime FROM emetteur").texte(), "petit_fournisseur");
    EXPECT_TRUE(conn().valeur("SELECT no_tps FROM emetteur").est_nul());
}

// Cancel, Escape and the close button let an untouched assistant go; after
// something was typed, they ask before discarding it.
TEST_F(Assistant, QuitterApresUneSaisieDemandeAvant) {
    a().show();
    {
        test::DemandesScriptees d;
        QTest::keyClick(&a(), Qt::Key_Escape);
        // Nothing was typed, so no question may be asked at all.
        EXPECT_TRUE(d.posees().empty());
        EXPECT_EQ(a().result(), QDialog::Rejected);
        EXPECT_FALSE(a().isVisible());
    }
    // Three routes out of the dialog that must behave alike; a new route belongs in this list.
    const std::function<void()> facons[] = {
        [this] { QTest::keyClick(&a(), Qt::Key_Escape); },
        [this] { a().close(); },
        [this] { a().button(QWizard::CancelButton)->click(); },
    };
    for (const auto& quitter : facons) {
        a().show();
        // A marker: the previous exit left Rejected, so without it a result changed by a kept quit
        // would go unseen.
        a().setResult(QDialog::Accepted);
        taper_nom_legal("B");
        test::DemandesScriptees d;
        // Three replies for the three attempts below: stay, Escape on the question, then leave.
        d.cliquer("Continuer la configuration").echapper().cliquer("Quitter quand même");
        quitter();  // kept
        EXPECT_TRUE(a().isVisible());
        EXPECT_EQ(a().result(), QDialog::Accepted);
        quitter();  // Escape on the question keeps it too
        EXPECT_TRUE(a().isVisible());
        quitter();
        EXPECT_FALSE(a().isVisible());
        EXPECT_EQ(a().result(), QDialog::Rejected);
        ASSERT_EQ(d.boites().size(), 3u);
        EXPECT_EQ(d.boite_no(0).titre, "Configuration");
        EXPECT_TRUE(d.boite_no(0).texte.startsWith("Quitter la configuration?"));
        rien_ecrit();
    }
    // A choice made and undone is no change.
    a().show();
    // The field is emptied and the regime put back, so the content equals the starting one even
    // though widgets were touched; reject() must then ask nothing.
    a().nom_legal->clear();
    a().r_tpstvq->click();
    a().r_sans->click();
    test::DemandesScriptees d;
    a().reject();
    EXPECT_TRUE(d.posees().empty());
    EXPECT_FALSE(a().isVisible());
}

namespace {

// On the year and backups page, with the keys: Return in "Mot de passe"
// moves to its confirmation, never to the next page; a password refused is
// said under its fields, on that page, which stays; accepted, Return moves
// on to the next field. The whole rule stands beside the fields.
TEST_F(Assistant, LeMotDePasseRefuseEstDitSurSaPageEtEntreeVaAuChampSuivant) {
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Yes);  // the name is right
    taper_nom_legal("Bouleau");
    a().show();
    QApplication::setActiveWindow(&a());
    // -1 means not found. The page is looked up by object name so that the test does not depend on
    // its number or position.
    int cible = -1;
    for (const int id : a().pageIds()) {
        if (a().page(id)->objectName() == QStringLiteral("page_annee_sauvegarde")) cible = id;
    }
    ASSERT_GE(cible, 0);
    // Bounded to twelve steps, with a check that the page moved, so that a refusal along the way
    // fails here rather than looping.
    for (int i = 0; i < 12 && a().currentId() != cible; ++i) {
        const int avant = a().currentId();
        a().next();
        ASSERT_NE(a().currentId(), avant) << a().currentPage()->objectName().toStdString();
    }
    ASSERT_EQ(a().currentId(), cible);
    // The password fields serve when the vault is ticked, so this precedes any typing in them.
    a().cb_coffre->setChecked(true);
    bool consigne = false;
    for (const QLabel* l : a().page(cible)->findChildren<QLabel*>()) {
        // The rule is searched among all the page's labels by its exact text, the same constant
        // the engine provides, so the wording cannot drift apart.
        consigne = consigne || l->text() == QString::fromUtf8(coffre::CONSIGNE_MOT_DE_PASSE);
    }
    EXPECT_TRUE(consigne) << "la règle entière près des champs";
    EXPECT_TRUE(QString::fromUtf8(coffre::CONSIGNE_MOT_DE_PASSE).contains(QStringLiteral("caractère spécial")));

    a().coffre_m1->setFocus();
    QTest::keyClicks(a().coffre_m1, QStringLiteral("court"));
    // In a wizard, Return normally presses the default button, which would leave the page; here it
    // must go to the confirmation.
    QTest::keyClick(a().coffre_m1, Qt::Key_Return);
    EXPECT_EQ(a().currentId(), cible);
    EXPECT_EQ(QApplication::focusWidget(), a().coffre_m2);
    QTest::keyClicks(a().coffre_m2, QStringLiteral("court"));
    // Both fields agree, so the refusal is about length: "court" has 5 characters out of the 12
    // required. Focus returns to the first field, the one to retype.
    QTest::keyClick(a().coffre_m2, Qt::Key_Return);
    EXPECT_EQ(a().currentId(), cible);
    EXPECT_FALSE(a().lbl_refus_mdp->isHidden());
    EXPECT_TRUE(a().lbl_refus_mdp->text().startsWith(QStringLiteral("Au moins 12 caractères")));
    // Checked before "Suivant" is tried, as that second refusal could move the focus by itself.
    EXPECT_EQ(QApplication::focusWidget(), a().coffre_m1);
    // "Suivant" is refused the same way, on the same page.
    a().next();
    EXPECT_EQ(a().currentId(), cible);

    a().coffre_m1->setText(QStringLiteral("Bouleau-2026!"));
    a().coffre_m2->setText(QStringLiteral("Bouleau-2026!"));
    a().coffre_m2->setFocus();
    QTest::keyClick(a().coffre_m2, Qt::Key_Return);
    EXPECT_EQ(a().currentId(), cible);
    // The earlier refusal must go once the pair is accepted, or it would contradict the page's
    // state.
    EXPECT_TRUE(a().lbl_refus_mdp->isHidden());
    // Nothing follows the second field on its page but "Suivant".
    EXPECT_EQ(QApplication::focusWidget(), a().button(QWizard::NextButton));
    // The same call that was refused with "court" now leaves the page.
    a().next();
    EXPECT_NE(a().currentId(), cible);
}

}  // namespace
