// The start-up's windows one by one: the agreement (read to the end, ticked,
// signed), the welcome dialog's doors, the update dialog's message, the
// unlock dialog's back-off, the recovery sheet, the consultation connection
// and the error log's real microseconds.

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/coffre/feuille_secours.h"
#include "app/commun/filet.h"
#include "app/demarrage/cluf.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/demarrage/dialogue_mise_a_jour.h"

#include "support/demandes_scriptees.h"
#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextBrowser>

#include <openssl/sha.h>

#include <algorithm>

using namespace moteur;
using app::coffre::DialogueDeverrouillage;
using app::demarrage::DialogueBienvenue;
using app::demarrage::DialogueCLUF;
namespace fs = std::filesystem;

namespace {

// Most vaults in these tests are created with this password. The wrong secrets typed elsewhere are
// close copies of it, such as "Bouleau-2025!" or "Bouleau-2026?", and the waiting test repeats it
// as a literal between two spaces, so a new value here means revisiting those strings too.
constexpr const char* MDP = "Bouleau-2026!";

// Gives the raw 32-byte SHA-256 digest, not its hexadecimal form. The bytes may include zeros,
// which is why the string is built with an explicit length and the result only serves for
// comparison.
std::string empreinte(const std::string& texte) {
    unsigned char h[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(texte.data()), texte.size(), h);
    return std::string(reinterpret_cast<const char*>(h), sizeof h);
}

// An encrypted copy under `maitre`, with `factures` issued invoices.
void copie_chiffree(const fs::path& copie, const std::string& maitre, int factures = 0) {
    // SQLite creates a missing file but not a missing folder, so the parents come first.
    fs::create_directories(copie.parent_path());
    bd::Connexion c = bd::connexion_chiffree(copie, maitre);
    migrations_moteur::appliquer_migrations(c);
    // With the default of 0 the copy holds only the migrated schema. The status 'emise' matters:
    // the restore message counts such rows as invoices, while a 'brouillon' goes under drafts.
    for (int i = 0; i < factures; ++i) {
        c.executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (1, 'facture', 'emise')");
    }
    c.commit();
}

// The secret typed in the unlock dialog, shown, then Enter, as the user would.
void taper_secret(DialogueDeverrouillage& d, const QString& secret) {
    // QDialog hands Enter to its default button only when that button is visible, so the dialog is
    // shown before any key is sent. The secret goes in one key at a time and is added to whatever
    // the field already holds, so callers start from an empty field.
    d.show();
    QTest::keyClicks(d.mdp, secret);
    QTest::keyClick(d.mdp, Qt::Key_Return);
}

// Gives each test its own data folder and replaces the unlock dialog's wait with one that returns
// at once. The replacement records the seconds asked for and the status text of that moment, so a
// back-off totalling 90 seconds is checked without being waited out. Tests that need to act during
// a wait install their own hook over this one, and TearDown puts the first one back in either
// case.
class Dialogues : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        chemins::definir_dossier_donnees(chemin("donnees"));
        // attente() hands out a reference to a hook shared by all the dialogs, so the assignment
        // below reaches dialogs created later in the test. The former hook is copied first,
        // because nothing else here keeps it.
        attente_ = DialogueDeverrouillage::attente();
        DialogueDeverrouillage::attente() = [this](DialogueDeverrouillage& d, int s) {
            attentes.push_back(s);
            pendant_attentes.push_back(d.lbl_etat->text());
        };
    }
    void TearDown() override {
        // The hook in place captures this fixture, or the locals of a test body that has already
        // ended. It must be replaced before anything can call it again.
        DialogueDeverrouillage::attente() = attente_;
        EnvironnementTest::TearDown();
    }
    // Seconds asked for, in order, one entry per refusal that led to a wait.
    std::vector<int> attentes;
    std::vector<QString> pendant_attentes;  // what the dialog says while each wait runs

private:
    DialogueDeverrouillage::Attente attente_;
};

// ------------------------------------------------------------ agreement

TEST(TexteCluf, LignesCourtesEtFinales) {
    // Decoded from UTF-8 first, so that the sizes below count UTF-16 units: "É" counts as one here
    // although it takes two bytes. An edit that changes the length of the agreement has to update
    // the 3836.
    const QString texte = QString::fromUtf8(app::demarrage::CLUF_TEXTE);
    EXPECT_EQ(texte.size(), 3836);
    EXPECT_TRUE(texte.endsWith('\n'));
    // As the text ends with a line break, split() also yields an empty last piece, which passes
    // the limit without harm.
    for (const QString& ligne : texte.split('\n')) EXPECT_LE(ligne.size(), 71) << ligne.toStdString();
    EXPECT_TRUE(texte.startsWith("CONTRAT DE LICENCE D'UTILISATEUR FINAL — VERSION PROVISOIRE 0.4\n\n"));
    for (const char* titre : {"1. VOS DONNÉES.", "2. VOS RESPONSABILITÉS.", "3. GARANTIE ET RESPONSABILITÉ.",
                              "4. DROIT APPLICABLE.", "IMPORTANT — CE QUI DEMEURE :"}) {
        EXPECT_TRUE(texte.contains(QString::fromUtf8(titre))) << titre;
    }
}

// On screen each paragraph and each lettered item is one line that the view
// wraps at its width: no fixed break strands a word at a larger text size.
// Nothing is added or lost; the archived text keeps its lines.
TEST(TexteCluf, SeLitEnParagraphesQuiSeReplientSeuls) {
    const QString archive = QString::fromUtf8(app::demarrage::CLUF_TEXTE);
    const QString lu = app::demarrage::texte_a_lire(archive);
    const QChar insecable(0x00A0);
    // Both sides are reduced to words separated by single spaces. Only line breaks, indents and
    // no-break spaces may then differ, and a word lost, doubled or moved fails the comparison.
    EXPECT_EQ(QString(lu).replace(insecable, QLatin1Char(' ')).simplified(), archive.simplified());
    // This phrase and the next must be found with plain spaces between their words, so a line
    // break left inside either of them makes the search fail.
    EXPECT_TRUE(lu.contains(QStringLiteral("(clients, factures, dépenses, articles, fournisseurs")));
    EXPECT_TRUE(lu.contains(QStringLiteral("sont conservées localement, sur votre ordinateur,")));
    // The no-break space ties the closing asterisks to the word before them, so the wrapping
    // cannot leave them alone on a line.
    EXPECT_TRUE(lu.contains(QStringLiteral("SEULEMENT") + insecable + QStringLiteral("***")));
    // Blank lines between paragraphs are dropped here, so the list below compares paragraphs only.
    // Its order counts, and the three leading spaces of some entries check that the indent
    // survived the joining.
    QStringList paragraphes = lu.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList debuts = {
        "CONTRAT DE LICENCE", "*** TEXTE PROVISOIRE", "*** À REMPLACER", "1. VOS DONNÉES.", "2. VOS RESPONSABILITÉS.",
        "   a) L'EXACTITUDE", "   b) VOS PARAMÈTRES", "   c) LA VÉRIFICATION", "   d) VOS SAUVEGARDES",
        "   e) LA SÉCURITÉ", "   f) LE RESPECT", "   Le logiciel ne donne nul conseil", "3. GARANTIE",
        "   IMPORTANT — CE QUI DEMEURE", "4. DROIT APPLICABLE.", "En cochant la case"};
    // An assertion rather than an expectation, because the loop indexes both lists with the same i
    // and would run past the shorter one.
    ASSERT_EQ(paragraphes.size(), debuts.size()) << lu.toStdString();
    for (qsizetype i = 0; i < debuts.size(); ++i) {
        EXPECT_TRUE(paragraphes[i].startsWith(debuts[i])) << paragraphes[i].toStdString();
    }
    // Index 11 is the twelfth entry, "Le logiciel ne donne nul conseil". Checking its end as well
    // as its start shows that the whole paragraph was joined, not just its first line.
    EXPECT_TRUE(paragraphes[11].endsWith(QStringLiteral("conviennent à votre situation.")));
    EXPECT_TRUE(lu.endsWith(QStringLiteral("ces conditions.\n")));
}

TEST_F(Dialogues, AccordMontreLeTexteQuiSeReplie) {
    bd::Connexion c = nouvelle_base("donnees/donnees.db");
    DialogueCLUF d(c);
    const QString lu = app::demarrage::texte_a_lire(QString::fromUtf8(app::demarrage::CLUF_TEXTE));
    // The document gives its no-break spaces back as spaces.
    EXPECT_EQ(d.texte->toPlainText(), QString(lu).replace(QChar(0x00A0), QLatin1Char(' ')));
    // A plain text document makes one block per line, and n line breaks separate n + 1 blocks, the
    // last one being empty here. More blocks would mean that fixed breaks had slipped back in.
    EXPECT_EQ(d.texte->document()->blockCount(), lu.count(QLatin1Char('\n')) + 1);
    EXPECT_EQ(d.texte->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(Dialogues, AccordLuJusquAuBasCocheEtSigne) {
    bd::Connexion c = nouvelle_base("donnees/donnees.db");
    DialogueCLUF d(c);
    QScrollBar* barre = d.texte->verticalScrollBar();
    // The checks below step back from the end by 3 and then by 2. With a maximum of 3 or less, the
    // first of them would already be at the top or past it and would prove nothing.
    // QPlainTextEdit's vertical bar counts in lines, so these steps are lines of text.
    ASSERT_GT(barre->maximum(), 3);
    EXPECT_FALSE(d.case_->isEnabled());
    EXPECT_FALSE(d.b_accepter->isEnabled());
    // Two steps from the end count as the end; three do not.
    barre->setValue(barre->maximum() - 3);
    EXPECT_FALSE(d.case_->isEnabled());
    barre->setValue(barre->maximum() - 2);
    EXPECT_TRUE(d.case_->isEnabled());
    // Having reached the end is remembered: going back to the top does not lock the box again, so
    // a reader can check a clause before ticking.
    barre->setValue(0);
    EXPECT_TRUE(d.case_->isEnabled());
    d.case_->setChecked(true);
    // A name made only of spaces counts as empty. The next one is accepted with its outer spaces,
    // and the row read at the end shows that they are trimmed before being stored.
    d.nom->setText("   ");
    EXPECT_FALSE(d.b_accepter->isEnabled());
    d.nom->setText("  Marie Tremblay ");
    EXPECT_TRUE(d.b_accepter->isEnabled());
    // The button follows the box in both directions. It is ticked again just after, because the
    // final click on accept needs both the tick and the name.
    d.case_->setChecked(false);
    EXPECT_FALSE(d.b_accepter->isEnabled());
    d.case_->setChecked(true);

    // Printing changes nothing, cancelled or not.
    {
        test::DemandesScriptees s;
        // Scripted answers are used up in the order they were queued: the first click meets the
        // cancelled print, the second writes the PDF. Swapping them would still leave a file, but
        // would no longer show that a cancel comes back to a usable dialog.
        s.annuler_impression().imprimer_vers(QString::fromStdString(chemin("cluf.pdf").string()));
        d.b_imprimer->click();
        d.b_imprimer->click();
    }
    EXPECT_GT(fs::file_size(chemin("cluf.pdf")), 1000u);
    EXPECT_TRUE(d.b_accepter->isEnabled());

    d.b_accepter->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(premier_demarrage::cluf_accepte(c));
    EXPECT_EQ(c.valeur("SELECT nom_saisi FROM acceptation_cluf").texte(), "Marie Tremblay");
    EXPECT_EQ(c.valeur("SELECT version_cluf FROM acceptation_cluf").texte(), "0.4-provisoire");
    // What is stored must be the agreement byte for byte, with its own line breaks, and not the
    // rewrapped text shown on screen. Comparing digests keeps a failure message down to 32 bytes
    // instead of two full texts.
    EXPECT_EQ(empreinte(c.valeur("SELECT texte FROM cluf WHERE version=?", {premier_demarrage::VERSION_CLUF}).texte()),
              empreinte(app::demarrage::CLUF_TEXTE));
}

TEST_F(Dialogues, AccordRefuseNeGardeRien) {
    bd::Connexion c = nouvelle_base("donnees/donnees.db");
    DialogueCLUF d(c);
    d.b_refuser->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(premier_demarrage::cluf_accepte(c));
    // Counts the rows as well, since cluf_accepte() being false would not by itself rule out a row
    // written for the refusal.
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM acceptation_cluf").entier(), 0);
}

// ------------------------------------------------------------ welcome

TEST_F(Dialogues, BienvenueSesPortes) {
    // The dialog receives the path of a database that does not exist yet. That absence is checked
    // again after "nouvelle", which only records the choice in mode and leaves the creation to the
    // caller.
    DialogueBienvenue d(chemins::chemin_bd());
    EXPECT_EQ(d.windowTitle(), "Bienvenue dans Zelo");
    ASSERT_NE(d.b_demo, nullptr);
    {
        test::DemandesScriptees s;
        // The launch is recorded by the script as a pair of program and arguments. Only the last
        // two arguments are compared, since those before them depend on how the test itself was
        // started.
        d.b_demo->click();
        ASSERT_EQ(s.programmes().size(), 1u);
        EXPECT_EQ(s.programmes()[0].second.mid(s.programmes()[0].second.size() - 2),
                  (QStringList{"--demo", "complete"}));
    }
    // The demonstration goes to another launch of the program, so this dialog closes as rejected
    // and without a mode: its caller must not go on to open or create a database.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.mode);
    // An existing --demo value is replaced, not followed by a second one, and the other arguments
    // keep their place: "vierge" becomes "complete" while "--donnees /x" stays as it was.
    EXPECT_EQ(DialogueBienvenue::arguments_demo({"--donnees", "/x", "--demo", "vierge"}),
              (QStringList{"--donnees", "/x", "--demo", "complete"}));
    d.b_nouvelle->click();
    EXPECT_EQ(d.mode, QStringLiteral("nouvelle"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(chemins::chemin_bd()));

    // Demo mode is shared state, not a property of one dialog, so it is switched on only after the
    // ordinary dialog has been checked. A welcome built in that mode has no demo button at all:
    // the pointer is null, and code using b_demo has to allow for it.
    chemins::activer_mode_demo("vierge");
    DialogueBienvenue demo(chemins::chemin_bd());
    EXPECT_EQ(demo.b_demo, nullptr);
}

TEST_F(Dialogues, BienvenueRestaureLaPlusRecenteDesVingtOffertes) {
    // 25 backups of two companies in one folder.
    const fs::path usb = chemin("usb");
    {
        bd::Connexion source = nouvelle_base("source.db");
        source.executer("INSERT INTO client (nom, actif) VALUES ('Tremblay', 1)");
        // Each kind of document, and drafts of two kinds.
        const std::int64_t cli = source.dernier_id();
        // Six rows give the figures of the message below: the issued and the paid invoice make 2
        // invoices, then 1 credit note and 1 quote, and the two drafts are counted together
        // whatever their type.
        const std::pair<const char*, const char*> documents[] = {
            {"facture", "emise"},     {"facture", "payee"},   {"note_credit", "emise"},
            {"soumission", "emise"}, {"facture", "brouillon"}, {"soumission", "brouillon"}};
        for (const auto& [type, statut] : documents) {
            source.executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (?,?,?)",
                            {cli, std::string(type), std::string(statut)});
        }
        source.commit();
    }
    // Odd days go to Bouleau and even days to Érable. The 20 newest of the 25 are therefore days
    // 25 down to 6, which puts a Bouleau copy first and an Érable copy last, and shows that the
    // two companies are merged by date and not listed one after the other.
    for (int i = 1; i <= 25; ++i) {
        const std::string entreprise = i % 2 ? "Bouleau" : "Érable";
        // The day is padded to two digits, so 1 gives "donnees_2026-01-01_100000.db". The labels
        // offered to the user are read from this name, as the copied files all have the same
        // content.
        const std::string nom = QString("donnees_2026-01-%1_100000.db").arg(i, 2, 10, QChar('0')).toStdString();
        fs::create_directories(usb / entreprise / "Donnees");
        fs::copy_file(chemin("source.db"), usb / entreprise / "Donnees" / nom);
    }
    DialogueBienvenue d(chemins::chemin_bd());
    test::DemandesScriptees s;
    s.choisir(QString::fromStdString(usb.string()))
        .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-01-25 à 10 h 00"))
        .cliquer(QMessageBox::Ok);
    d.b_restaurer->click();
    // Questions are kept in the order they were asked: 0 is the folder chooser, 1 the list of
    // backups. Message boxes have their own numbering through boite_no(), which is why the box
    // below is number 0.
    const auto& choix = s.posees()[1];
    ASSERT_EQ(choix.elements.size(), 20);
    EXPECT_EQ(choix.elements.front(), "Bouleau — sauvegarde du 2026-01-25 à 10 h 00");
    EXPECT_EQ(choix.elements.back(), "Érable — sauvegarde du 2026-01-06 à 10 h 00");
    EXPECT_EQ(s.boite_no(0).titre, "Restauré ✅");
    EXPECT_EQ(s.boite_no(0).texte,
              "Sauvegarde restaurée : 2 factures, 1 note de crédit, 1 soumission et 2 brouillons — vos données et "
              "votre configuration du départ sont revenues. On ouvre!\n\nCette copie n'est pas chiffrée : aucun mot "
              "de passe ne la protège (le coffre se réactive dans ⚙ Paramètres → 🔐 Sécurité).");
    EXPECT_EQ(d.mode, QStringLiteral("restaure"));
    // The restored database must equal the backup byte for byte, so the restore itself may neither
    // migrate the file nor write to it.
    EXPECT_EQ(test::lire_fichier(chemins::chemin_bd()),
              test::lire_fichier(usb / "Bouleau/Donnees/donnees_2026-01-25_100000.db"));
}

// Two copies of one company made within the same minute read apart by their
// seconds; the one chosen is the one restored.
TEST_F(Dialogues, BienvenueDeuxCopiesDeLaMemeMinute) {
    const fs::path usb = chemin("usb");
    // The connection returned is dropped at the end of this statement, so the file is closed
    // before it is copied three times.
    nouvelle_base("source.db");
    fs::create_directories(usb / "Bouleau/Donnees");
    fs::copy_file(chemin("source.db"), usb / "Bouleau/Donnees/donnees_2026-01-25_100005.db");
    fs::copy_file(chemin("source.db"), usb / "Bouleau/Donnees/donnees_2026-01-25_100042.db");
    fs::copy_file(chemin("source.db"), usb / "Bouleau/Donnees/donnees_2026-01-24_173000.db");
    {
        // One extra client makes this copy differ from the other two. Without it the three files
        // would be identical, and the last comparison would pass whichever one had been restored.
        bd::Connexion c = bd::connexion(usb / "Bouleau/Donnees/donnees_2026-01-25_100005.db");
        c.executer("INSERT INTO client (nom, actif) VALUES ('Celle-ci', 1)");
        c.commit();
    }
    DialogueBienvenue d(chemins::chemin_bd());
    test::DemandesScriptees s;
    s.choisir(QString::fromStdString(usb.string()))
        .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-01-25 à 10 h 00 min 05 s"))
        .cliquer(QMessageBox::Ok);
    d.b_restaurer->click();
    // Seconds appear only where two copies share a minute: the one of 17 h 30 stands alone and
    // keeps the short label. The order stays newest first within the minute too, so 42 s comes
    // before 05 s.
    EXPECT_EQ(s.posees()[1].elements,
              (QStringList{"Bouleau — sauvegarde du 2026-01-25 à 10 h 00 min 42 s",
                           "Bouleau — sauvegarde du 2026-01-25 à 10 h 00 min 05 s",
                           "Bouleau — sauvegarde du 2026-01-24 à 17 h 30"}));
    EXPECT_EQ(test::lire_fichier(chemins::chemin_bd()),
              test::lire_fichier(usb / "Bouleau/Donnees/donnees_2026-01-25_100005.db"));
}

TEST_F(Dialogues, BienvenueRestaurationRefuseeSansRienToucher) {
    const fs::path vide = chemin("vide");
    fs::create_directories(vide);
    // The name ends in .db but the content has no SQLite header. The folder search does not offer
    // this file, and choosing it by hand is what leads to the second box.
    test::ecrire_fichier(vide / "pas_une_base.db", std::string(100, 'x'));
    DialogueBienvenue d(chemins::chemin_bd());
    {
        // Nothing there, a file chosen that is no database.
        test::DemandesScriptees s;
        // The answers follow the path of the dialog: the folder, yes to the box saying nothing was
        // found, then a file picked by hand, then the box that refuses it. An answer missing or
        // out of place would shift all those after it.
        s.choisir(QString::fromStdString(vide.string()))
            .cliquer(QMessageBox::Yes)
            .choisir(QString::fromStdString((vide / "pas_une_base.db").string()))
            .cliquer(QMessageBox::Ok);
        d.b_restaurer->click();
        EXPECT_EQ(s.boite_no(0).titre, "Rien trouvé ici");
        EXPECT_EQ(s.boite_no(1).texte, "Ce fichier n'est pas une sauvegarde Zelo lisible — rien n'a été touché.");
    }
    EXPECT_FALSE(fs::exists(chemins::chemin_bd()));
    EXPECT_FALSE(d.mode);
    // Data already there: never replaced.
    nouvelle_base("valide.db");
    // Four bytes that are no database are enough: the refusal rests on the file being there, not
    // on what it holds. The copy offered this time is a valid one, so the refusal cannot come from
    // the copy.
    test::ecrire_fichier(chemins::chemin_bd(), "deja");
    {
        test::DemandesScriptees s;
        s.choisir(QString::fromStdString(vide.string()))
            .cliquer(QMessageBox::Yes)
            .choisir(QString::fromStdString(chemin("valide.db").string()))
            .cliquer(QMessageBox::Ok);
        d.b_restaurer->click();
        EXPECT_EQ(s.boite_no(1).texte, "Des données existent déjà sur ce poste — restauration annulée par prudence.");
    }
    EXPECT_EQ(test::lire_fichier(chemins::chemin_bd()), "deja");
    EXPECT_NE(d.result(), QDialog::Accepted);
}

// An encrypted copy: its vault's secret is asked for before anything is
// written. A secret that opens the vault kept with the backups, but not the
// vault the copy was made under, ends in the restore's own sentence, and
// nothing is written; the right one restores and says what opens it.
TEST_F(Dialogues, BienvenueCopieChiffreeSelonCeQueSonSecretOuvre) {
    const fs::path usb = chemin("usb");
    const fs::path copie = usb / "Bouleau/Donnees/donnees_2026-01-25_100000.db";
    // The copy's own vault, then a later one, made after the copy: only the
    // later one was kept.
    horloge::fixer(QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    coffre::creer(MDP, chemin("propre"));
    // The folder argument selects which vault is opened, and the result is the key that encrypts
    // the copy. It is kept so that the end of the test can compare it with what the dialog hands
    // back.
    const std::string maitre = *coffre::deverrouiller(std::string_view(MDP), std::nullopt, chemin("propre"));
    horloge::fixer(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    coffre::creer("Erable-2027!!", usb / "Bouleau/Configuration");
    copie_chiffree(copie, maitre, 1);
    // Builds the action the script runs in place of the modal dialog. The value it returns is
    // taken as the dialog's result, and mdp is captured by value because the action runs after
    // saisir() has returned.
    const auto saisir = [](const char* mdp) {
        return [mdp](QDialog& dlg) {
            auto& d = dynamic_cast<DialogueDeverrouillage&>(dlg);
            EXPECT_TRUE(d.lbl_message->text().contains("mot de passe de votre coffre tel qu'il était à votre "
                                                       "dernière sauvegarde"));
            d.mdp->setText(mdp);
            d.b_ouvrir->click();
            return d.result();
        };
    };
    DialogueBienvenue d(chemins::chemin_bd());
    {
        // The copy's own password, its vault missing (the vault kept is later
        // than the copy): refused in the dialog with what that means, then the
        // user goes back; no box, nothing written.
        test::DemandesScriptees s;
        // Folder, list and unlock dialog make the 3 questions counted below. A message box after
        // going back would be a fourth.
        s.choisir(QString::fromStdString(usb.string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-01-25 à 10 h 00"))
            .executer_avec([](QDialog& dlg) {
                auto& d = dynamic_cast<DialogueDeverrouillage&>(dlg);
                taper_secret(d, QString::fromLatin1(MDP));
                EXPECT_EQ(d.lbl_etat->text(),
                          "Mot de passe ou clé refusé (1er refus) — vous pouvez réessayer. Les fichiers de coffre à "
                          "portée de cette sauvegarde datent tous d'après elle : celui qui l'a chiffrée manque dans son "
                          "dossier Configuration. Si c'est bien son mot de passe, elle ne peut pas être restaurée sans "
                          "ce fichier. Rien n'a été touché.");
                QTest::keyClick(test::trouver<QPushButton>(d, "b_quitter"), Qt::Key_Return);
                return d.result();
            });
        d.b_restaurer->click();
        EXPECT_EQ(s.posees().size(), 3U);
    }
    EXPECT_FALSE(fs::exists(chemins::dossier_donnees() / "donnees.db"));
    {
        test::DemandesScriptees s;
        s.choisir(QString::fromStdString(usb.string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-01-25 à 10 h 00"))
            .executer_avec(saisir("Erable-2027!!"))
            .cliquer(QMessageBox::Ok);
        d.b_restaurer->click();
        EXPECT_EQ(s.boite_no(0).texte,
                  "Ce secret ouvre un coffre rangé avec vos sauvegardes, mais pas celui qui a chiffré cette copie : le "
                  "fichier de son coffre n'est plus dans le dossier de sauvegarde. Elle n'est pas restaurée, et rien "
                  "n'a été touché.");
    }
    EXPECT_FALSE(d.mode);
    EXPECT_FALSE(fs::exists(chemins::dossier_donnees() / "donnees.db"));
    // The vault that did open must not have been copied over either: a vault installed without its
    // database would leave a half-finished restore.
    EXPECT_FALSE(fs::exists(chemins::dossier_donnees() / coffre::NOM_COFFRE));
    // Its own vault back beside the copy: the secret of the copy restores it.
    fs::copy_file(chemin("propre") / coffre::NOM_COFFRE, copie.parent_path() / coffre::NOM_COFFRE);
    {
        test::DemandesScriptees s;
        s.choisir(QString::fromStdString(usb.string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-01-25 à 10 h 00"))
            .executer_avec(saisir(MDP))
            .cliquer(QMessageBox::Ok);
        d.b_restaurer->click();
        EXPECT_EQ(s.boite_no(0).texte,
                  "Sauvegarde restaurée : 1 facture — vos données et votre configuration du départ sont revenues. On "
                  "ouvre!\n\nElles s'ouvrent avec le mot de passe que vous venez de taper (celui de votre coffre à "
                  "votre dernière sauvegarde, pas forcément celui du jour de cette copie) ou avec votre clé de "
                  "secours.");
    }
    EXPECT_EQ(d.mode, QStringLiteral("restaure"));
    // The caller receives the key along with the mode, and it must be the very key the copy was
    // encrypted under.
    EXPECT_EQ(d.cle, maitre);
    EXPECT_FALSE(d.par_secours);
    // Without a folder argument the vault of this computer is opened. Getting the same key from it
    // shows that the restore installed the copy's vault as well as its database.
    EXPECT_EQ(coffre::deverrouiller(std::string_view(MDP)), maitre);
}

// A single typo in the secret of a copy whose vault is kept with it is said
// to be refused, with what to check, not taken for a missing vault; the way
// back reads "Retour" and returns to the welcome. The secret typed right
// restores it, and the journal holds no refusal of the typo.
TEST_F(Dialogues, BienvenueUnSecretMalTapeEstRefuseSansAlarme) {
    const fs::path usb = chemin("usb");
    const fs::path copie = usb / "Bouleau/Donnees/donnees_2026-01-25_100000.db";
    horloge::fixer(QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    coffre::creer(MDP, usb / "Bouleau/Configuration");
    const std::string maitre =
        *coffre::deverrouiller(std::string_view(MDP), std::nullopt, usb / "Bouleau/Configuration");
    copie_chiffree(copie, maitre);
    // The vault kept here is from 2 January and the copy from 25 January, so a vault that may have
    // encrypted the copy is within reach and a refused secret is judged mistyped. In the previous
    // test the only vault kept was later than the copy, and the same refusal meant a missing file.
    EXPECT_EQ(demarrage::secret_sans_coffre(copie), demarrage::SecretSansCoffre::mal_tape);
    horloge::fixer(QDateTime(QDate(2026, 2, 1), QTime(9, 0)));
    DialogueBienvenue d(chemins::chemin_bd());
    // The welcome is shown because its button is worked from the keyboard and its visibility is
    // checked after the return.
    d.show();
    QString texte_retour;
    {
        test::DemandesScriptees s;
        s.choisir(QString::fromStdString(usb.string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-01-25 à 10 h 00"))
            .executer_avec([&](QDialog& dlg) {
                auto& u = dynamic_cast<DialogueDeverrouillage&>(dlg);
                // Differs from the right password only by its last character.
                taper_secret(u, QStringLiteral("Bouleau-2026?"));
                EXPECT_EQ(u.lbl_etat->text(),
                          "Mot de passe ou clé refusé (1er refus) — vous pouvez réessayer. Ce secret n'ouvre pas le "
                          "coffre rangé avec cette sauvegarde : vérifiez les majuscules et les accents, ou tapez votre "
                          "clé de secours. Rien n'a été touché.");
                auto* retour = test::trouver<QPushButton>(u, "b_quitter");
                texte_retour = retour->text();
                QTest::keyClick(retour, Qt::Key_Return);
                return u.result();
            });
        QTest::keyClick(d.b_restaurer, Qt::Key_Space);
        // Going back is the user's own choice, already explained in the dialog, so no message box
        // follows it.
        EXPECT_EQ(s.boites().size(), 0U);
    }
    EXPECT_EQ(texte_retour, QStringLiteral("Retour"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(fs::exists(chemins::chemin_bd()));
    {
        test::DemandesScriptees s;
        s.choisir(QString::fromStdString(usb.string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-01-25 à 10 h 00"))
            .executer_avec([](QDialog& dlg) {
                auto& u = dynamic_cast<DialogueDeverrouillage&>(dlg);
                taper_secret(u, QString::fromLatin1(MDP));
                return u.result();
            })
            .cliquer(QMessageBox::Ok);
        QTest::keyClick(d.b_restaurer, Qt::Key_Space);
        ASSERT_EQ(s.boites().size(), 1U);
        EXPECT_EQ(s.boite_no(0).titre, "Restauré ✅");
    }
    EXPECT_EQ(d.mode, QStringLiteral("restaure"));
    EXPECT_EQ(test::lire_fichier(chemins::chemin_bd()), test::lire_fichier(copie));
    // The absence of "echec" is looked for anywhere in the journal, while "restauration" must
    // stand between two tabs, as a whole field and not as part of some other text.
    const std::string journal = test::lire_fichier(coffre::chemin_journal());
    EXPECT_EQ(journal.find("echec"), std::string::npos) << journal;
    EXPECT_NE(journal.find("\trestauration\t"), std::string::npos) << journal;
}

// No vault file kept with the copy: only this computer's own vault was
// tried, and the refusal says so.
TEST_F(Dialogues, BienvenueSansCoffreRangeDitQueSeulCeluiDuPosteAEteEssaye) {
    const fs::path usb = chemin("usb");
    const fs::path copie = usb / "Bouleau/Donnees/donnees_2026-01-25_100000.db";
    horloge::fixer(QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    // Three secrets are in play: the vault of this computer, another one that encrypted the copy
    // and lies outside the backup folder, and a typed password that opens neither. With no vault
    // beside the copy, the one of this computer is all there is to try.
    coffre::creer(MDP);
    coffre::creer("Erable-2027!!", chemin("autre"));
    copie_chiffree(copie, *coffre::deverrouiller(std::string_view("Erable-2027!!"), std::nullopt, chemin("autre")));
    EXPECT_EQ(demarrage::secret_sans_coffre(copie), demarrage::SecretSansCoffre::seul_ce_poste);
    DialogueBienvenue d(chemins::chemin_bd());
    test::DemandesScriptees s;
    s.choisir(QString::fromStdString(usb.string()))
        .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-01-25 à 10 h 00"))
        .executer_avec([](QDialog& dlg) {
            auto& u = dynamic_cast<DialogueDeverrouillage&>(dlg);
            taper_secret(u, QStringLiteral("Sapin-2025!!"));
            // Only the end of the text is compared, since the rank of the refusal in front of it
            // is covered by other tests.
            EXPECT_TRUE(u.lbl_etat->text().endsWith(
                "Aucun fichier de coffre n'est rangé avec cette sauvegarde : seul le coffre de ce poste a été essayé, "
                "et ce secret ne l'ouvre pas. Si c'est bien le mot de passe de cette sauvegarde, le fichier de son "
                "coffre manque dans son dossier Configuration, et elle ne peut pas être restaurée sans lui. Rien n'a "
                "été touché."))
                << u.lbl_etat->text().toStdString();
            // The action answers for the user here and ends the dialog as rejected without
            // pressing a button.
            return int(QDialog::Rejected);
        });
    d.b_restaurer->click();
    EXPECT_FALSE(fs::exists(chemins::chemin_bd()));
}

// ------------------------------------------------------------ update

TEST(MiseAJour, MessageSelonLaVersionConnue) {
    // version_avant is left unset at first, so the message has to speak of "une version
    // précédente". Zero takes the singular in French, hence "0 facture" beside "3 clients".
    demarrage::Analyse a;
    a.nb_factures = 0;
    a.nb_clients = 3;
    EXPECT_TRUE(app::demarrage::DialogueMiseAJour::message(a, "2.0").startsWith(
        "<b>Mise à jour : une version précédente → 2.0</b><br><br>Vos données sont reconnues :<br><b>0&nbsp;facture</b> "
        "et <b>3&nbsp;clients</b>."));
    a.version_avant = "1.4";
    // The same version on both sides is still written out as "1.4 → 1.4"; the message does not
    // treat it as a special case.
    EXPECT_TRUE(app::demarrage::DialogueMiseAJour::message(a, "1.4").startsWith("<b>Mise à jour : 1.4 → 1.4</b>"));
    app::demarrage::DialogueMiseAJour d(a, "1.4");
    EXPECT_EQ(d.windowTitle(), "Mise à jour de Zelo");
}

// Each count names what it counts, its noun agreeing with it.
TEST(MiseAJour, ChaqueSorteDeDocumentParSonNom) {
    // The four counts are invoices, credit notes, quotes and drafts, in that order. A kind at zero
    // is left out, except invoices: {0, 2, 0, 1} with no client reads "0 facture, 2 notes de
    // crédit, 1 brouillon et 0 client". The expected parts are written with bars and turned into
    // the sentence by the loop.
    const struct {
        decompte::DecompteDocuments documents;
        std::int64_t clients;
        const char* reconnu;
    } cas[] = {
        {{1, 0, 0, 0}, 1, "1 facture|1 client"},
        {{9, 0, 1, 2}, 7, "9 factures|1 soumission|2 brouillons|7 clients"},
        {{0, 2, 0, 1}, 0, "0 facture|2 notes de crédit|1 brouillon|0 client"},
        {{3, 1, 4, 0}, 2, "3 factures|1 note de crédit|4 soumissions|2 clients"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.reconnu);
        demarrage::Analyse a;
        a.version_avant = "0.9";
        a.documents = k.documents;
        a.nb_clients = k.clients;
        // Each count in bold, never broken between its number and its noun;
        // "a, b et c".
        QStringList parties;
        // Every space inside a part becomes "&nbsp;", so "1 note de crédit" is held together as a
        // whole and not only between the number and the first word.
        for (QString partie : QString::fromUtf8(k.reconnu).split(QLatin1Char('|'))) {
            parties << QStringLiteral("<b>%1</b>").arg(partie.replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
        }
        // All parts but the last are joined by commas, then "et" brings in the last. With two
        // parts the first list has a single element, which gives "1 facture et 1 client" without a
        // comma.
        const QString attendu =
            parties.mid(0, parties.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" et ") + parties.last();
        EXPECT_TRUE(app::demarrage::DialogueMiseAJour::message(a, "1.0")
                        .contains(QStringLiteral("Vos données sont reconnues :<br>%1.").arg(attendu)));
    }
}

// ------------------------------------------------------------ unlock

TEST_F(Dialogues, DeverrouillageAvecSonAttenteCroissante) {
    // Creating the vault returns the recovery key, the only secret that opens the dialog at the
    // end of this test.
    const std::string secours = coffre::creer(MDP);
    DialogueDeverrouillage d;
    // Measures the journal in bytes, so any added text shows. The starting size is read after the
    // vault is created, which keeps whatever that step wrote out of the comparison.
    const auto lignes_journal = [] { return test::lire_fichier(coffre::chemin_journal()).size(); };
    // Both fields empty: nothing tried, nothing counted, nothing journaled.
    const std::size_t avant = lignes_journal();
    d.b_ouvrir->click();
    EXPECT_EQ(d._echecs, 0);
    EXPECT_TRUE(attentes.empty());
    EXPECT_EQ(lignes_journal(), avant);

    // The password is set again on each turn so that every click is a full attempt. The waits
    // double from 2 to 16, and the fifth is held at 30 where doubling would give 32; the sixth
    // shows that it stays there.
    for (int i = 1; i <= 6; ++i) {
        d.mdp->setText("faux");
        d.b_ouvrir->click();
    }
    EXPECT_EQ(attentes, (std::vector<int>{2, 4, 8, 16, 30, 30}));
    // Each refusal says its rank, which is what its wait follows.
    const QString pendant = QStringLiteral("Mot de passe ou clé refusé (%1 refus) — réessai dans %2 s. L'échec est noté au journal.");
    // These texts were read from inside the wait hook, the only moment when the countdown wording
    // is on the label. Each arg() call fills the lowest marker left, so the rank goes in first and
    // the seconds second.
    EXPECT_EQ(pendant_attentes, (std::vector<QString>{pendant.arg("1er").arg(2), pendant.arg("2e").arg(4),
                                                      pendant.arg("3e").arg(8), pendant.arg("4e").arg(16),
                                                      pendant.arg("5e").arg(30), pendant.arg("6e").arg(30)}));
    // Once waited out, the message no longer counts down.
    EXPECT_EQ(d.lbl_etat->text(), "Mot de passe ou clé refusé (6e refus) — vous pouvez réessayer. L'échec est noté au journal.");
    EXPECT_GT(lignes_journal(), avant);
    EXPECT_TRUE(d.b_ouvrir->isEnabled());
    // The key typed in lower case, spaced out: opens, and the fields are emptied.
    d.mdp->clear();
    // The password field was cleared just before, so only the key can open the vault. Outer
    // spaces, lower case and spaces in place of hyphens must all be accepted, as when someone
    // copies the key from paper.
    d.secours->setText("  " + QString::fromStdString(secours).toLower().replace('-', ' ') + " ");
    d.b_ouvrir->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Stops the test if no key was obtained, since the next line dereferences it.
    ASSERT_TRUE(d.cle);
    EXPECT_TRUE(bd::cle_hex_valide(*d.cle));
    EXPECT_TRUE(d.mdp->text().isEmpty());
    EXPECT_TRUE(d.secours->text().isEmpty());
}

// The recovery key typed while the password field still holds the password
// just refused: the key is what the user means, and the journal gains its
// opening, not a second refusal of that password. A key-shaped text beside
// the right password is tried first, then the password opens; a text that
// is no key leaves the password first.
TEST_F(Dialogues, DeverrouillageParLaCleQuandLeMotDePasseResteDansSonChamp) {
    const std::string secours = coffre::creer(MDP);
    // Counts how often a text occurs in the whole journal. The patterns start with a tab and hold
    // another between the event and the secret used, so a refusal of the password is not confused
    // with one of the recovery key.
    const auto compter = [](const char* evenement) {
        const std::string j = test::lire_fichier(coffre::chemin_journal());
        int n = 0;
        for (auto p = j.find(evenement); p != std::string::npos; p = j.find(evenement, p + 1)) ++n;
        return n;
    };
    {
        DialogueDeverrouillage d;
        d.show();
        d.activateWindow();
        // Focus and the Tab key only work in an active window; without this wait focusWidget()
        // could be null and the check after Tab would fail for a reason that has nothing to do
        // with the dialog.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.mdp->setFocus();
        QTest::keyClicks(d.mdp, QStringLiteral("Bouleau-2025!"));
        QTest::keyClick(d.mdp, Qt::Key_Return);
        ASSERT_EQ(d._echecs, 1);
        ASSERT_EQ(compter("\techec_deverrouillage\tmot de passe"), 1);
        // The password field still holds the refused text when Tab moves to the key's field. That
        // leftover is the point of the case, so nothing clears it.
        QTest::keyClick(d.mdp, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.secours);
        QTest::keyClicks(d.secours, QString::fromStdString(secours));
        QTest::keyClick(d.secours, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.par_secours);
        // Still 1, as before the key was typed: had the old password been tried again ahead of the
        // key, this count would be 2.
        EXPECT_EQ(compter("\techec_deverrouillage\tmot de passe"), 1);
        EXPECT_EQ(compter("\techec_deverrouillage\tclé de secours"), 0);
        EXPECT_EQ(compter("\touverture\tclé de secours"), 1);
    }
    // Beside the right password: a wrong key of the right shape is tried
    // first, then the password opens; a note that is no key is never tried.
    const struct {
        // The first text has eight groups of four letters, the shape of a key, and costs one
        // refusal before the password opens. The second does not have that shape and costs none.
        const char* dans_secours;
        int refus_de_cle;
    } cas[] = {{"AAAA-BBBB-CCCC-DDDD-EEEE-FFFF-GGGG-HHHH", 1}, {"voir la feuille", 0}};
    // The opening by recovery key above is journaled under another label, so the count of openings
    // by password starts from zero and reaches 1, then 2.
    int ouvertures = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(k.dans_secours);
        // The journal keeps growing from one case to the next, so refusals are measured as a
        // difference within each turn.
        const int refus_avant = compter("\techec_deverrouillage\tclé de secours");
        DialogueDeverrouillage d;
        d.show();
        QTest::keyClicks(d.mdp, QString::fromLatin1(MDP));
        QTest::keyClicks(d.secours, QString::fromLatin1(k.dans_secours));
        QTest::keyClick(d.secours, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.par_secours);
        EXPECT_EQ(compter("\techec_deverrouillage\tclé de secours") - refus_avant, k.refus_de_cle);
        EXPECT_EQ(compter("\touverture\tmot de passe"), ++ouvertures);
    }
}

TEST_F(Dialogues, DeverrouillagePendantLAttenteNeTentePlusRien) {
    coffre::creer(MDP);
    DialogueDeverrouillage d;
    // This hook plays a user who does not wait: while the refusal is still running it puts the
    // right password in the field and calls the attempt directly. The right one is needed, because
    // if the attempt went through, the key would be set and the check on cle would fail.
    DialogueDeverrouillage::attente() = [this](DialogueDeverrouillage& dlg, int s) {
        attentes.push_back(s);
        EXPECT_FALSE(dlg.b_ouvrir->isEnabled());
        // Enter in a field while waiting: no attempt.
        dlg.mdp->setText(MDP);
        dlg._essayer();
        EXPECT_EQ(dlg._echecs, 1);
        EXPECT_FALSE(dlg.cle);
    };
    d.mdp->setText(" Bouleau-2026! ");  // sent with its spaces: refused
    d.b_ouvrir->click();
    // A single wait of 2 seconds: the attempt made during it neither opened the vault nor added a
    // refusal with a wait of its own.
    EXPECT_EQ(attentes, std::vector<int>{2});
    EXPECT_FALSE(d.cle);
}

TEST_F(Dialogues, DeverrouillageUneEntreeEstUnEssai) {
    coffre::creer(MDP);
    DialogueDeverrouillage d;
    d.show();
    // Counts line breaks, not bytes, because the exact number of entries matters here.
    const auto lignes_journal = [] {
        const std::string journal = test::lire_fichier(coffre::chemin_journal());
        return std::count(journal.begin(), journal.end(), '\n');
    };
    std::vector<QString> pendant;
    DialogueDeverrouillage::attente() = [&](DialogueDeverrouillage& dlg, int s) {
        attentes.push_back(s);
        pendant.push_back(dlg.lbl_etat->text());
    };
    const auto avant = lignes_journal();
    d.mdp->setText(QStringLiteral("faux"));
    // In a Qt dialog, Enter in a field can act both through the field's own signal and through the
    // default button. If both led to an attempt, the checks below would find two refusals, waits
    // of 2 and 4, and two journal lines.
    QTest::keyClick(d.mdp, Qt::Key_Return);
    // One refusal, one wait, one journal line.
    EXPECT_EQ(d._echecs, 1);
    EXPECT_EQ(attentes, std::vector<int>{2});
    EXPECT_EQ(lignes_journal(), avant + 1);
    EXPECT_EQ(pendant, std::vector<QString>{"Mot de passe ou clé refusé (1er refus) — réessai dans 2 s. L'échec est noté au journal."});
    EXPECT_EQ(d.lbl_etat->text(), "Mot de passe ou clé refusé (1er refus) — vous pouvez réessayer. L'échec est noté au journal.");
    // The recovery key's field likewise, with the keypad's Enter.
    d.mdp->clear();
    // Three groups are too few for a key, yet with the password field empty this text is the only
    // thing entered, so it counts as an attempt: second refusal, 4 seconds, one more journal line.
    d.secours->setText(QStringLiteral("AAAA-BBBB-CCCC"));
    QTest::keyClick(d.secours, Qt::Key_Enter);
    EXPECT_EQ(d._echecs, 2);
    EXPECT_EQ(attentes, (std::vector<int>{2, 4}));
    EXPECT_EQ(lignes_journal(), avant + 2);
    // Enter on Quitter quits, without an attempt.
    QTest::keyClick(test::trouver<QPushButton>(d, "b_quitter"), Qt::Key_Return);
    EXPECT_EQ(d._echecs, 2);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.cle);
}

TEST_F(Dialogues, DemanderSansFichierCoffreDitPourquoi) {
    test::DemandesScriptees s;
    s.cliquer(QMessageBox::Ok);
    // The data folder is new and holds no vault. One critical box is the only question asked, so
    // the unlock dialog is never opened for a vault that could not answer, and the result is
    // empty.
    EXPECT_FALSE(DialogueDeverrouillage::demander());
    EXPECT_EQ(s.boite_no(0).icone, QMessageBox::Critical);
    EXPECT_EQ(s.posees().size(), 1u);
}

// ------------------------------------------------------------ recovery sheet

TEST_F(Dialogues, FeuilleDeSecours) {
    const QString cle = QStringLiteral("ABCD-EFGH-IJKL-MNOP-QRST-UVWX-YZ23-4567");
    // Built without a parent, so no other widget will delete it and the test owns it.
    std::unique_ptr<QDialog> f(app::coffre::construire_feuille_secours(nullptr, cle));
    auto* termine = test::trouver<QPushButton>(*f, "b_termine");
    auto* coche = test::trouver<QCheckBox>(*f, "case");
    EXPECT_EQ(f->windowTitle(), "Votre feuille de secours — à imprimer maintenant");
    EXPECT_FALSE(termine->isEnabled());
    // The tick alone governs the closing button, in both directions. It is the user's statement
    // that the key has been put away.
    coche->setChecked(true);
    EXPECT_TRUE(termine->isEnabled());
    coche->setChecked(false);
    EXPECT_FALSE(termine->isEnabled());
    {
        test::DemandesScriptees s;
        // The first click on print is cancelled and the second writes the PDF. Neither ticks the
        // box, as the check after them shows: printing does not count as the user's confirmation.
        s.annuler_impression().imprimer_vers(QString::fromStdString(chemin("feuille.pdf").string()));
        test::trouver<QPushButton>(*f, "b_imprimer")->click();
        test::trouver<QPushButton>(*f, "b_imprimer")->click();
    }
    EXPECT_TRUE(fs::exists(chemin("feuille.pdf")));
    EXPECT_FALSE(coche->isChecked());
    const QString html = app::coffre::html_feuille_secours(cle);
    // The key must appear unaltered and in one piece inside its bold paragraph; a tag or a space
    // added between its groups would make this search fail.
    EXPECT_TRUE(html.contains("<p style='font-size:20pt;letter-spacing:2px'><b>" + cle + "</b></p>"));
    EXPECT_TRUE(html.endsWith(QStringLiteral("Zelo %1 — imprimée le ________________________</p>")
                                  .arg(QString::fromUtf8(chemins::VERSION))));
    EXPECT_TRUE(test::trouver<QTextBrowser>(*f, "vue")->toPlainText().contains(cle));
    // Run through the seam: Escape closes it like "Terminé".
    test::DemandesScriptees s;
    s.executer_avec([](QDialog& d) {
        d.reject();
        return d.result();
    });
    app::coffre::feuille_secours(nullptr, cle);
}

TEST_F(Dialogues, LaFeuilleImprimeeMontreLaCleSurUneLigne) {
    // The widest letters of the key's alphabet.
    const QString cle = QStringLiteral("WMWM-WMWM-WMWM-WMWM-WMWM-WMWM-WMWM-WMWM");
    // Asking for documentSize() forces the layout to be completed first, since Qt lays a document
    // out on demand and the line counts could otherwise be unfinished. A result of 0 means that no
    // paragraph is exactly the key, so the 1 expected below proves both that it is there and that
    // it is not broken.
    const auto lignes_de_la_cle = [&cle](QTextDocument& doc) {
        doc.documentLayout()->documentSize();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (b.text() == cle) return b.layout()->lineCount();
        }
        return 0;
    };
    // A5 is the narrowest of the three pages, and so the hardest for the key's line.
    for (const QPageSize::PageSizeId format : {QPageSize::Letter, QPageSize::A4, QPageSize::A5}) {
        SCOPED_TRACE(QPageSize(format).name().toStdString());
        QPrinter imprimante(QPrinter::HighResolution);
        imprimante.setOutputFormat(QPrinter::PdfFormat);
        imprimante.setOutputFileName(QString::fromStdString(chemin("feuille.pdf").string()));
        // The page size is set before the sheet is built, since the sheet is laid out for the
        // printer it receives.
        imprimante.setPageSize(QPageSize(format));
        const std::unique_ptr<QTextDocument> imprimee = app::coffre::feuille_imprimee(cle, imprimante);
        EXPECT_EQ(lignes_de_la_cle(*imprimee), 1);
        EXPECT_EQ(imprimee->pageCount(), 1);
        EXPECT_TRUE(imprimee->toPlainText().contains(cle));
        EXPECT_TRUE(imprimee->toHtml().contains(QStringLiteral("font-weight:700")));
        // The screen's sheet laid out on the same page breaks the key.
        QTextDocument ecran;
        ecran.documentLayout()->setPaintDevice(&imprimante);
        // A margin of 2 cm turned into pixels at 96 per inch, about 75.6.
        ecran.setDocumentMargin(2.0 / 2.54 * 96);
        ecran.setHtml(app::coffre::html_feuille_secours(cle));
        // The page is the printable area in the printer's own pixels, so that both sheets are
        // measured on the same width and only their contents make the difference.
        ecran.setPageSize(imprimante.pageLayout().paintRectPixels(imprimante.resolution()).size());
        // More than one line also proves that the key was found. This is what justifies a separate
        // sheet for printing: sending the screen's HTML to the printer would split the key.
        EXPECT_GT(lignes_de_la_cle(ecran), 1);
    }
    // "🖨 Imprimer" prints that sheet.
    std::unique_ptr<QDialog> f(app::coffre::construire_feuille_secours(nullptr, cle));
    test::DemandesScriptees s;
    s.imprimer_vers(QString::fromStdString(chemin("imprimee.pdf").string()));
    test::trouver<QPushButton>(*f, "b_imprimer")->click();
    EXPECT_GT(fs::file_size(chemin("imprimee.pdf")), 0u);
}

// ------------------------------------------------------------ consultation and error log

TEST_F(Dialogues, ConsultationNEcritAucunOctetPlainOuChiffree) {
    const fs::path p = chemin("donnees/donnees.db");
    {
        // The connection is closed at the end of this block, before the file's bytes are read for
        // the comparison.
        bd::Connexion c = nouvelle_base("donnees/donnees.db");
        c.executer("INSERT INTO client (nom, actif) VALUES ('Tremblay', 1)");
        c.commit();
    }
    std::optional<std::string> cle;
    // The same file serves twice, first in plain form with no key, then encrypted in place. The
    // order cannot be reversed, because the second turn starts from the plain database left by the
    // first.
    for (bool chiffree : {false, true}) {
        SCOPED_TRACE(chiffree);
        if (chiffree) {
            coffre::creer(MDP);
            cle = coffre::deverrouiller(std::string_view(MDP));
            ASSERT_TRUE(cle);
            coffre::chiffrer_base(p, *cle);
        }
        // Read after the encryption, which does rewrite the file; only what the consultation does
        // afterwards is being measured.
        const std::string avant = test::lire_fichier(p);
        {
            bd::Connexion c = bd::connexion_consultation(p, cle);
            EXPECT_TRUE(c.consultation());
            EXPECT_EQ(c.valeur("PRAGMA query_only").entier(), 1);
            EXPECT_EQ(c.valeur("SELECT nom FROM client WHERE nom='Tremblay'").texte(), "Tremblay");
            // The first three must be refused with the consultation message. Turning query_only
            // off may either be refused or pass without an error, so that one alone is let
            // through, and the two deletions after the loop check that writing is still barred.
            for (const char* sql : {"INSERT INTO client (nom, actif) VALUES ('X', 1)", "DROP TABLE client",
                                    "PRAGMA user_version = 99", "PRAGMA query_only = OFF"}) {
                try {
                    c.executer(sql);
                    if (std::string(sql) != "PRAGMA query_only = OFF") ADD_FAILURE() << sql;
                } catch (const ErreurValidation& e) {
                    EXPECT_STREQ(e.what(), bd::MESSAGE_CONSULTATION) << sql;
                }
            }
            EXPECT_THROW(c.script("DELETE FROM client"), ErreurValidation);
            EXPECT_THROW(c.executer("DELETE FROM client"), ErreurValidation);
        }
        // Compared once the connection is closed, so that anything written on closing would show
        // as well.
        EXPECT_EQ(test::lire_fichier(p), avant);
    }
    // SQLite creates a missing file when it opens one for writing. A consultation must fail
    // instead, and leave no empty database behind under the name that was asked for.
    EXPECT_THROW(bd::connexion_consultation(chemin("absente.db"), std::nullopt), Erreur);
    EXPECT_FALSE(fs::exists(chemin("absente.db")));
}

TEST_F(Dialogues, JournalDErreursAvecDeVraiesMicrosecondes) {
    test::DemandesScriptees s;
    // Each error reported below opens one message box, so five answers are queued ahead of the
    // five calls.
    for (int i = 0; i < 5; ++i) s.cliquer(QMessageBox::Ok);
    for (int i = 0; i < 5; ++i) app::_filet_erreurs("std::runtime_error", "x", {});
    const QString journal = QString::fromStdString(test::lire_fichier(chemins::dossier_donnees() / "erreurs.log"));
    // The fraction is optional in the pattern, so a header without one still matches and is
    // skipped in the loop through its empty capture.
    const QRegularExpression entete("=== \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(?:\\.(\\d{6}))? ===");
    int non_multiples_de_mille = 0;
    for (auto it = entete.globalMatch(journal); it.hasNext();) {
        const auto m = it.next();
        // A value such as 123456 leaves 456 and is counted, while 123000 is only milliseconds
        // padded with zeros and is not. A clock read to the millisecond would therefore leave the
        // counter at 0.
        if (!m.captured(1).isEmpty() && m.captured(1).toInt() % 1000 != 0) ++non_multiples_de_mille;
    }
    // Five readings of the system clock: at least one is not a whole millisecond.
    EXPECT_GT(non_multiples_de_mille, 0);
}

}  // namespace
