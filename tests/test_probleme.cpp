// The problem report: the refusal of an empty report, the body and its
// technical sheet, the log excerpt, the files it writes without ever
// replacing one, the mail link and the photo taken once the box is hidden.

#include "app/probleme/probleme.h"

#include "app/commun/filet.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/plateforme/courriel.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include "support/demandes_scriptees.h"
#include "support/theme.h"
#include "support/environnement.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextEdit>

#include <algorithm>
#include <memory>
#include <set>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using app::probleme::DialogueProbleme;

// A window that notes whether the report box was visible when it was painted.
class Cible : public QWidget {
public:
    // The watched box, not owned. While it is null, paints are not recorded, so tests that leave
    // it unset can use the window as a plain target.
    QWidget* boite = nullptr;
    // One entry per paint, in order, true when the box was visible at that moment. The last entry
    // is the state at the latest paint.
    std::vector<bool> boite_visible;

protected:
    // Qt runs this handler for a screen repaint and for a render into a pixmap alike, so drawing
    // the window for a photo leaves an entry here too.
    void paintEvent(QPaintEvent*) override {
        if (boite) boite_visible.push_back(boite->isVisible());
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// Fixture for tests that call the dialog's methods directly, without its event loop. It pins what
// would vary between runs: the clock, the Internet probe and the size of the window given to each
// dialog as its third argument.
class Probleme : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        // File names and the sheet's date come from this instant: 14:05:09 gives
        // "2025-03-07_14h05m09" in a name and "2025-03-07 14:05" in the sheet. Two reports made in
        // one test therefore share the same second.
        moteur::horloge::fixer(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)));
        // The probe is a replaceable function reached by reference. The lambda reads internet_ at
        // each call, so a test can change the answer halfway through.
        app::probleme::sonde_internet() = [this] { return internet_; };
        cible_.resize(300, 200);
    }
    void TearDown() override {
        // The lambda set in SetUp holds a pointer to this fixture, so the real probe must be put
        // back before the fixture is destroyed, or a later call would read a dead object.
        app::probleme::sonde_internet() = app::probleme::sonder_internet;
        EnvironnementTest::TearDown();
    }
    static fs::path journal() { return app::chemin_journal_erreurs(); }
    static fs::path rapports() { return moteur::chemins::dossier_visible(true) / "Problemes"; }
    // A folder not yet created counts as empty. Without the check, directory_iterator would throw,
    // and a test that expects nothing written could not tell that from a failure.
    static std::set<std::string> fichiers() {
        std::set<std::string> noms;
        if (!fs::exists(rapports())) return noms;
        for (const auto& e : fs::directory_iterator(rapports())) noms.insert(e.path().filename().string());
        return noms;
    }

    bool internet_ = false;
    // As a member it outlives the dialogs, which are locals of the tests and hold on to this
    // window.
    Cible cible_;
};

TEST_F(Probleme, SOuvreAssezGrandPourToutLireDeCeQuiPart) {
    // With the program's look, at its opening size: the notice of what
    // leaves the computer shows every one of its lines.
    const test::Theme theme;
    DialogueProbleme d(nullptr, nullptr, &cible_);
    d.show();
    // The label's width and height mean something only once the layout has run, hence the show and
    // the event pass before measuring.
    QApplication::processEvents();
    const auto* quoi = d.findChild<QLabel*>(QStringLiteral("quoi"));
    ASSERT_NE(quoi, nullptr);
    // heightForWidth gives the height the wrapped text needs at the width the label really has; a
    // smaller height would cut off lines. The next check makes sure the label itself is not pushed
    // outside the dialog.
    EXPECT_GE(quoi->height(), quoi->heightForWidth(quoi->width()));
    EXPECT_TRUE(d.rect().contains(quoi->geometry()));
    EXPECT_GE(d.width(), 640);
    EXPECT_GE(d.height(), 620);
}

TEST_F(Probleme, UnRapportVideEstRefuseSansRienToucher) {
    DialogueProbleme d(nullptr, nullptr, &cible_);
    EXPECT_TRUE(d.cb_capture->isChecked());
    EXPECT_TRUE(d.cb_log->isChecked());
    // Blank characters do not count as content, in either field. Both boxes are still ticked here,
    // so a photo and a log alone do not make a report.
    d.sujet->setText(QStringLiteral("   "));
    d.details->setPlainText(QStringLiteral(" \n "));
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    d._preparer(QStringLiteral("fichier"));
    ASSERT_EQ(script.posees().size(), 1u);
    EXPECT_EQ(script.boite_no(0).titre, QStringLiteral("Signaler un problème"));
    // Rejected is also the result of a fresh dialog, so this says that the refusal did not accept
    // it. With _capture still empty, the refusal came before any photo was kept.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d._capture);
    EXPECT_TRUE(fichiers().empty());
}

TEST_F(Probleme, LeCorpsEtSaFicheTechnique) {
    moteur::bd::Connexion conn = nouvelle_base();
    DialogueProbleme d(nullptr, &conn, &cible_);
    // With the log left out, the Internet line is the last of the body, which the check on
    // lignes.back() relies on.
    d.cb_log->setChecked(false);
    QString corps = d.texte_courriel();
    QStringList lignes = corps.split(QLatin1Char('\n'));
    // Guards the fixed indexes 0 to 8 read below; a shorter body would otherwise be read out of
    // bounds.
    ASSERT_GE(lignes.size(), 9);
    EXPECT_EQ(lignes[0], QStringLiteral("(aucune description fournie)"));
    EXPECT_EQ(lignes[1], QString());
    EXPECT_EQ(lignes[2], QStringLiteral("--- Renseignements techniques ---"));
    // From here each label is padded to 12 characters before its colon: "Version" has 7 letters
    // and takes 5 spaces, so the colon is at index 12 and " : " starts at 11.
    EXPECT_EQ(lignes[3], QStringLiteral("Version     : Zelo ") + QString::fromUtf8(moteur::chemins::VERSION));
    // Every label ends at the same column, the first included.
    for (int i = 3; i < lignes.size(); ++i) EXPECT_EQ(lignes[i].indexOf(QStringLiteral(" : ")), 11) << i;
    EXPECT_TRUE(lignes[4].startsWith(QStringLiteral("Système     : ")));
    EXPECT_EQ(lignes[5].indexOf(QStringLiteral(": ")), 12);
    EXPECT_EQ(lignes[6], QStringLiteral("Date        : 2025-03-07 14:05"));
    EXPECT_TRUE(lignes[7].startsWith(QStringLiteral("Poste       : ")));
    EXPECT_EQ(lignes[8], QStringLiteral("Formation   : aucun module"));
    EXPECT_EQ(lignes.back(), QStringLiteral("Internet    : NON (poste isolé)"));
    EXPECT_FALSE(corps.contains(QStringLiteral("journal")));
    EXPECT_FALSE(corps.endsWith(QLatin1Char('\n')));

    // A description, finished modules in stored order, Internet, the log section.
    moteur::config::ecrire(conn, "formation_faite", moteur::Json::array({"clients", "tout"}));
    // Changed after the same dialog has already produced one text: the new answer must show, so
    // the probe's earlier result may not be kept from one text to the next.
    internet_ = true;
    d.details->setPlainText(QStringLiteral("  La facture ne s'imprime pas.\nJamais.  "));
    d.cb_log->setChecked(true);
    corps = d.texte_courriel();
    // The description is trimmed at both ends while its inner line break stays, and one blank line
    // separates it from the sheet.
    EXPECT_TRUE(corps.startsWith(QStringLiteral("La facture ne s'imprime pas.\nJamais.\n\n--- Renseignements")));
    EXPECT_TRUE(corps.contains(QStringLiteral("\nFormation   : clients, tout\nInternet    : oui\n")));
    EXPECT_TRUE(corps.endsWith(
        QStringLiteral("Internet    : oui\n\n--- Dernières lignes du journal ---\n(aucune erreur enregistrée)")));

    // An unreadable setting leaves its line out.
    conn.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('formation_faite', '[1, 2]')");
    // The stored value is valid JSON, but its items are numbers where module names are expected.
    // The sheet must still be produced, without an error.
    EXPECT_FALSE(app::probleme::_fiche_technique(&conn).contains(QStringLiteral("Formation")));
}

TEST_F(Probleme, LExtraitDuJournal) {
    // Must come before the loop, which creates the log: a missing file has its own text, distinct
    // from an empty one and from one that cannot be read.
    EXPECT_EQ(app::probleme::_lignes_du_log(), QStringLiteral("(aucune erreur enregistrée)"));
    struct Cas {
        const char* quoi;
        std::string octets;
        QString attendu;
    };
    std::string long_journal;
    // Each "\r\n" has to count as one line end. Counted as two, the empty lines would fill half of
    // the forty kept.
    for (int i = 1; i <= 45; ++i) long_journal += "ligne " + std::to_string(i) + "\r\n";
    QStringList dernieres;
    // 45 lines less the last 40 leaves out 1 to 5, so the excerpt starts at 6.
    for (int i = 6; i <= 45; ++i) dernieres << QStringLiteral("ligne %1").arg(i);
    // The literals are split after \x0b, \x0c and \x1c because a hex escape swallows the hex
    // digits that follow: "\x0be" would be a single escape. Invalid bytes are dropped, not
    // replaced: \xff\xfe vanishes between its two spaces, and a lone \xc3 goes while the "(" after
    // it stays.
    const std::vector<Cas> cas = {
        {"vide", "", QStringLiteral("(journal vide)")},
        {"un saut de ligne", "\n", QStringLiteral("(journal vide)")},
        {"toutes les fins de ligne", "a\r\nb\rc\nd\x0b" "e\x0c" "f\x1c" "g\xc2\x85h\xe2\x80\xa8i\xe2\x80\xa9j\n",
         QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj")},
        {"octets invalides", "caf\xc3\xa9 \xff\xfe ok\n\xc3(fin\n", QStringLiteral("café  ok\n(fin")},
        {"les 40 dernières", long_journal, dernieres.join(QLatin1Char('\n'))},
    };
    for (const Cas& k : cas) {
        test::ecrire_fichier(journal(), k.octets);
        EXPECT_EQ(app::probleme::_lignes_du_log(), k.attendu) << k.quoi;
    }
    // An empty line in the middle is a line of its own: "a", "" and "b" make three.
    EXPECT_EQ(moteur::texte::lignes_utf8("a\n\nb").size(), 3);
    fs::remove(journal());
    // A directory in the log's place makes reading fail whatever the user's rights. The file has
    // to be removed first, since a directory cannot be created over it.
    fs::create_directories(journal());
    EXPECT_EQ(app::probleme::_lignes_du_log(), QStringLiteral("(journal illisible)"));
}

TEST_F(Probleme, LesFichiersNeSontJamaisRemplaces) {
    test::ecrire_fichier(journal(), "=== 2025-03-07T14:00:00 ===\nmoteur::ErreurBD: disque\n");
    std::set<std::string> avant;
    // The clock is fixed, so the second pass asks for exactly the names the first one took: all
    // three pieces must then move to "_2" together.
    for (int fois = 1; fois <= 2; ++fois) {
        DialogueProbleme d(nullptr, nullptr, &cible_);
        d.sujet->setText(QStringLiteral("Impression"));
        d.courriel->setText(QStringLiteral("  moi@exemple.com "));
        test::DemandesScriptees script;
        script.cliquer(QMessageBox::Ok);
        d._preparer(QStringLiteral("fichier"));
        EXPECT_EQ(d.result(), QDialog::Accepted);
        ASSERT_TRUE(d._capture);
        // Same second: new names, never the earlier report's.
        const std::set<std::string> maintenant = fichiers();
        // Counts go 0 to 3, then 3 to 6. A piece that replaced an earlier one would leave the
        // total short.
        ASSERT_EQ(maintenant.size(), avant.size() + 3) << fois;
        const std::string suffixe = fois == 1 ? "" : "_2";
        for (const char* nom : {"probleme_", "capture_", "journal_"}) {
            const std::string attendu = std::string(nom) + "2025-03-07_14h05m09" + suffixe +
                                        (std::string(nom) == "capture_" ? ".png" : ".txt");
            EXPECT_TRUE(maintenant.count(attendu)) << attendu;
        }
        avant = maintenant;
        // The folder that holds the report is opened; the message names it.
        ASSERT_EQ(script.urls().size(), 1u);
        EXPECT_EQ(script.urls()[0].toLocalFile(), QString::fromStdString(rapports().string()));
        EXPECT_EQ(script.boite_no(0).titre, QStringLiteral("Enregistré!"));
    }
    // Read after the second report was written, so it also shows that the first one kept its
    // content. rfind with position 0 looks only at the start, which makes it a "starts with" test.
    const std::string rapport = test::lire_fichier(rapports() / "probleme_2025-03-07_14h05m09.txt");
    EXPECT_EQ(rapport.rfind("À : soutien@varnel.example\nObjet : Zelo — Impression\n" + std::string(60, '-') +
                                "\n\nRépondre à : moi@exemple.com\n\n(aucune description fournie)\n",
                            0),
              0u);
    EXPECT_NE(rapport.find("ça fonctionne aussi bien.\n"), std::string::npos);
    // The excerpt, not the whole log, goes with the report.
    EXPECT_EQ(test::lire_fichier(rapports() / "journal_2025-03-07_14h05m09.txt"),
              "=== 2025-03-07T14:00:00 ===\nmoteur::ErreurBD: disque\n");
}

// The report, its log excerpt and its photo hold what the user typed, saw
// and did: their owner's only, whatever the process's umask.
TEST_F(Probleme, LesPiecesNeSontLisiblesQueParLeProprietaire) {
    // Under this mask an ordinary new file would usually be 0644, so finding 0600 shows that the
    // report sets its own rights. The previous mask is put back right after the call, before an
    // ASSERT could leave the test early.
    const mode_t masque = ::umask(022);
    test::ecrire_fichier(journal(), "=== 2025-03-07T14:00:00 ===\nmoteur::ErreurBD: disque\n");
    DialogueProbleme d(nullptr, nullptr, &cible_);
    d.sujet->setText(QStringLiteral("Droits"));
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    d._preparer(QStringLiteral("fichier"));
    ::umask(masque);
    ASSERT_EQ(fichiers().size(), 3u);
    for (const std::string& nom : fichiers()) {
        struct stat st {};
        ASSERT_EQ(::stat((rapports() / nom).c_str(), &st), 0) << nom;
        // The mask 07777 drops the file type from st_mode and keeps the permissions with the
        // setuid, setgid and sticky bits, so none of those may be set either.
        EXPECT_EQ(st.st_mode & 07777, 0600U) << nom;
    }
}

TEST_F(Probleme, LeLienDeCourrielEstEncodeEtBorne) {
    DialogueProbleme d(nullptr, nullptr, &cible_);
    d.cb_capture->setChecked(false);
    d.cb_log->setChecked(false);
    // The first part holds characters that have a meaning in a link; the 3000 letters make the
    // text too long for one, which forces the cut.
    const QString description = QStringLiteral("Total & taxes? a=b #1 / ") + QString(3000, QLatin1Char('x'));
    d.details->setPlainText(description);
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    d._preparer(QStringLiteral("courriel"));
    // The mail link is opened first. When the report cannot be saved, a later test expects that
    // link alone.
    ASSERT_EQ(script.urls().size(), 2u);
    const std::string lien = script.urls()[0].toString(QUrl::FullyEncoded).toStdString();
    EXPECT_EQ(lien.rfind("mailto:soutien@varnel.example?subject=Zelo%20%E2%80%94%20Probl%C3%A8me%20Zelo&body=", 0), 0u);
    // A bare "&" would end the body field and a bare "#" would end the query, losing the rest of
    // the text. The "/" may stay as it is.
    EXPECT_NE(lien.find("Total%20%26%20taxes%3F%20a%3Db%20%231%20/%20xxx"), std::string::npos);
    EXPECT_LE(lien.size(), moteur::plateforme::LONGUEUR_MAX_MAILTO);
    // The whole text stays on the clipboard and in the file.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(description));
    EXPECT_EQ(script.boite_no(0).titre, QStringLiteral("Presque envoyé!"));
    EXPECT_TRUE(script.boite_no(0).texte.contains(QStringLiteral("   • probleme_2025-03-07_14h05m09.txt")));

    // A mail program that does not start is said as it is.
    DialogueProbleme e(nullptr, nullptr, &cible_);
    e.sujet->setText(QStringLiteral("Rien ne s'ouvre"));
    e.cb_capture->setChecked(false);
    // Records each address through the base class, then answers false for mail links only, which
    // stands for a mail program that fails to start.
    struct SansCourriel : test::DemandesScriptees {
        bool ouvrir_url(const QUrl& url) override {
            DemandesScriptees::ouvrir_url(url);
            return !url.scheme().startsWith(QLatin1String("mailto"));
        }
    } refus;
    refus.cliquer(QMessageBox::Ok);
    e._preparer(QStringLiteral("courriel"));
    EXPECT_EQ(refus.boite_no(0).titre, QStringLiteral("Courriel non ouvert"));
    EXPECT_TRUE(refus.boite_no(0).texte.startsWith(QStringLiteral("Votre logiciel de courriel n'a pas pu s'ouvrir.")));
}

TEST_F(Probleme, UnRapportQuiNAPasPuSEnregistrerNeDitJamaisLeContraire) {
    // A file stands where the reports folder should be: nothing can be written there.
    test::ecrire_fichier(rapports(), "pas un dossier");
    const QString lieu = QString::fromStdString(rapports().string());
    const struct {
        const char* mode;
        const char* titre;
        std::size_t adresses;  // opened: the mail program only, never a folder
    } cas[] = {{"fichier", "Rapport non enregistré", 0}, {"courriel", "Presque envoyé!", 1}, {"copier", "Copié!", 0}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.mode);
        DialogueProbleme d(nullptr, nullptr, &cible_);
        d.sujet->setText(QStringLiteral("Impression"));
        test::DemandesScriptees script;
        script.cliquer(QMessageBox::Ok);
        d._preparer(QString::fromLatin1(k.mode));
        // Failing to save does not keep the dialog open: the text has reached the clipboard, so
        // the report is not lost.
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // _capture is the path of a saved photo. With no folder to save it in, it must stay empty
        // rather than name a file that does not exist.
        EXPECT_FALSE(d._capture);
        const app::Boite b = script.boite_no(0);
        EXPECT_EQ(b.titre, QString::fromUtf8(k.titre));
        // Wordings that would claim a saved report or an opened folder. They are looked for in all
        // three modes, since each mode builds its own message.
        for (const char* faux : {"Enregistré", "qui vient de s'ouvrir", "TOUT est enregistré", "aussi enregistré ici", "?"}) {
            EXPECT_FALSE(b.texte.contains(QString::fromUtf8(faux))) << faux << "\n" << b.texte.toStdString();
        }
        EXPECT_TRUE(b.texte.contains(QStringLiteral("Le rapport n'a pas pu être enregistré dans le dossier des rapports :\n") + lieu))
            << b.texte.toStdString();
        EXPECT_TRUE(b.texte.contains(QStringLiteral("presse-papiers")));
        ASSERT_EQ(script.urls().size(), k.adresses);
        for (const QUrl& u : script.urls()) EXPECT_EQ(u.scheme(), QStringLiteral("mailto"));
        // The clipboard holds the report; the file in the way is untouched.
        EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("(aucune description fournie)")));
        EXPECT_EQ(test::lire_fichier(rapports()), "pas un dossier");
    }
}

TEST_F(Probleme, UnDossierQuiNeSOuvrePasNEstPasDitOuvert) {
    struct SansDossier : test::DemandesScriptees {
        bool ouvrir_url(const QUrl& url) override {
            DemandesScriptees::ouvrir_url(url);
            // Only the folder, a local file address, fails to open; the mail link still succeeds,
            // so the "courriel" mode reaches its usual message. The report is saved in both modes,
            // and the message must still say where.
            return !url.isLocalFile();
        }
    };
    for (const char* mode : {"fichier", "courriel"}) {
        SCOPED_TRACE(mode);
        DialogueProbleme d(nullptr, nullptr, &cible_);
        d.sujet->setText(QStringLiteral("Dossier"));
        d.cb_capture->setChecked(false);
        SansDossier script;
        script.cliquer(QMessageBox::Ok);
        d._preparer(QString::fromLatin1(mode));
        const app::Boite b = script.boite_no(0);
        EXPECT_FALSE(b.texte.contains(QStringLiteral("qui vient de s'ouvrir"))) << b.texte.toStdString();
        EXPECT_TRUE(b.texte.contains(QStringLiteral("dans ce dossier"))) << b.texte.toStdString();
        EXPECT_TRUE(b.texte.contains(QString::fromStdString(rapports().string())));
    }
}

TEST_F(Probleme, LaPhotoEstPriseBoiteCachee) {
    DialogueProbleme d(nullptr, nullptr, &cible_);
    cible_.boite = &d;
    cible_.show();
    d.show();
    d.sujet->setText(QStringLiteral("Photo"));
    d.cb_log->setChecked(false);
    // Showing the windows may already have painted the target. Clearing here leaves only the
    // paints made while the report is prepared.
    cible_.boite_visible.clear();
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    d._preparer(QStringLiteral("copier"));
    ASSERT_TRUE(d._capture);
    EXPECT_TRUE(fs::exists(*d._capture));
    // Needed before back(), which is undefined on an empty vector. Only the last paint is judged,
    // as an earlier one may happen before the box is hidden.
    ASSERT_FALSE(cible_.boite_visible.empty());
    EXPECT_FALSE(cible_.boite_visible.back());
    // "copier" opens nothing; its message gives the report's full path.
    EXPECT_TRUE(script.urls().empty());
    EXPECT_EQ(script.boite_no(0).titre, QStringLiteral("Copié!"));
    EXPECT_TRUE(script.boite_no(0).texte.endsWith(
        QString::fromStdString((rapports() / "probleme_2025-03-07_14h05m09.txt").string())));
}

TEST_F(Probleme, LApercuMontreLeTexteEtLaPhoto) {
    const test::Theme theme;
    cible_.resize(1000, 700);
    DialogueProbleme d(nullptr, nullptr, &cible_);
    d.details->setPlainText(QStringLiteral("Plantage"));
    d.sujet->setText(QStringLiteral("Sujet jamais montré"));
    for (const bool photo : {true, false}) {
        d.cb_capture->setChecked(photo);
        test::DemandesScriptees script;
        script.executer_avec([&](QDialog& apercu) {
            EXPECT_EQ(apercu.windowTitle(), QStringLiteral("Voici exactement ce qui sera envoyé"));
            const QString texte = apercu.findChild<QTextBrowser*>()->toPlainText();
            // Fixed-width under the program's theme too, so the sheet's columns line up.
            const QFontInfo police(apercu.findChild<QTextBrowser*>()->font());
            EXPECT_TRUE(police.fixedPitch()) << police.family().toStdString();
            EXPECT_EQ(police.family(), QStringLiteral("DejaVu Sans Mono"));
            EXPECT_TRUE(texte.startsWith(QStringLiteral("Plantage\n")));
            EXPECT_FALSE(texte.contains(QStringLiteral("Sujet jamais montré")));
            const auto* vignette = apercu.findChild<QLabel*>(QStringLiteral("apercu_photo"));
            // The picture's label exists only when the photo is ticked; it is absent, not merely
            // hidden, in the second pass.
            EXPECT_EQ(vignette != nullptr, photo);
            return int(QDialog::Accepted);
        });
        d._voir_contenu();
    }
    // Two previews, one with a photo, must leave nothing in the reports folder.
    EXPECT_TRUE(fichiers().empty());
}

// The photo at the preview's opening size: a wide window is scaled down to
// the room there is, its proportions kept, with nothing to scroll sideways;
// a small one keeps its own size, never enlarged.
TEST_F(Probleme, LaPhotoDeLApercuTientDansSaLargeur) {
    const test::Theme theme;
    DialogueProbleme d(nullptr, nullptr, &cible_);
    // One window wider than the preview's room and one narrower, to go through both the scaled and
    // the unscaled case.
    for (const QSize fenetre : {QSize(1600, 1000), QSize(300, 200)}) {
        cible_.resize(fenetre);
        test::DemandesScriptees script;
        script.executer_avec([&](QDialog& apercu) {
            // The script gets the preview in place of a modal run, so it shows it and lets the
            // layout settle before reading the viewport's width.
            apercu.show();
            QApplication::processEvents();
            const auto* vignette = apercu.findChild<QLabel*>(QStringLiteral("apercu_photo"));
            auto* defilement = apercu.findChild<QScrollArea*>(QStringLiteral("defilement_photo"));
            EXPECT_TRUE(vignette && defilement);
            // An ASSERT cannot be used in a function that returns a value, so the null pointers
            // are stopped by hand.
            if (!vignette || !defilement) return int(QDialog::Rejected);
            EXPECT_EQ(defilement->horizontalScrollBar()->maximum(), 0) << fenetre.width();
            // Size in layout units, with the device pixel ratio divided out, so that it compares
            // with the viewport's width on a high-density screen too.
            const QSizeF vue = vignette->pixmap().deviceIndependentSize();
            const int place = defilement->viewport()->width();
            EXPECT_LE(vue.width(), place) << fenetre.width();
            if (fenetre.width() > place) {
                // One pixel is allowed for rounding when the picture is scaled.
                EXPECT_GE(vue.width(), place - 1) << "the whole width, not less";
            } else {
                EXPECT_EQ(vue.toSize(), fenetre);
            }
            // Height over width: 1000/1600 is 0.625 and 200/300 is about 0.667. The margin absorbs
            // sizes rounded to whole pixels.
            EXPECT_NEAR(vue.height() / vue.width(), double(fenetre.height()) / fenetre.width(), 0.01);
            // Out of its scrolling area, which sizes it back: a change of height
            // alone keeps the picture, a change of width scales a wide one again.
            const std::unique_ptr<QWidget> photo(defilement->takeWidget());
            // takeWidget hands ownership to the caller, hence the unique_ptr, and leaves the
            // widget without a parent and hidden.
            photo->show();
            photo->resize(600, 300);
            // A pixmap's cache key changes when its content is replaced, so an equal key means
            // that the picture was not scaled again.
            const auto cle = [&photo] { return static_cast<QLabel&>(*photo).pixmap().cacheKey(); };
            const qint64 avant = cle();
            for (const int hauteur : {500, 200}) {
                photo->resize(600, hauteur);
                EXPECT_EQ(cle(), avant) << hauteur;
            }
            photo->resize(500, 200);
            // Going from 600 to 500 wide, the 1600 picture no longer fits and must be scaled anew,
            // while the 300 one fits both widths and keeps its key.
            EXPECT_EQ(cle() != avant, fenetre.width() > 500) << fenetre.width();
            EXPECT_LE(static_cast<QLabel&>(*photo).pixmap().deviceIndependentSize().width(), 500);
            return int(QDialog::Accepted);
        });
        d._voir_contenu();
    }
}

}  // namespace
