// The error net (log entry, box, buttons, failures of the log) and the
// guard of the handlers.

#include "app/commun/chemin_affiche.h"
#include "app/commun/filet.h"

#include "support/demandes_scriptees.h"
#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/stockage/chemins.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>

#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test queues its answers in a scripted object before calling the net, since the boxes take
// them in that order, then reads back what the call left: the log, the recorded boxes, the
// clipboard or the opened addresses. The tests of the guard reach the net through a real button
// click instead of a direct call.
class FiletErreurs : public test::EnvironnementTest {
protected:
    // Asks for the data folder at each call, so the path follows the folder in force at that
    // moment.
    fs::path journal() const { return moteur::chemins::dossier_donnees() / "erreurs.log"; }

    // Pins the engine's clock, so that entry headings can be compared character by character.
    static void fixer_heure(int h, int m, int s, int ms) {
        moteur::horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(h, m, s, ms)));
    }
};

// The first entry is kept as the prefix of what the file must hold after the second call:
// comparing the whole file proves that the net appends.
TEST_F(FiletErreurs, ChaqueErreurAjouteUneEntreeSansToucherAuxPrecedentes) {
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);

    // 123 milliseconds are written as six digits, .123000.
    fixer_heure(14, 5, 9, 123);
    app::_filet_erreurs(QStringLiteral("moteur::ErreurBD"), QStringLiteral("disque plein"),
                        {QStringLiteral("main"), QStringLiteral("sauver")});
    const std::string premiere =
        "\r\n=== 2026-05-10T14:05:09.123000 ===\r\n"
        "Pile des appels (le plus externe d'abord) :\r\n"
        "  main\r\n"
        "  sauver\r\n"
        "moteur::ErreurBD: disque plein\r\n";
    EXPECT_EQ(test::lire_fichier(journal()), premiere);

    // A whole second: no fraction. An empty message: the kind alone.
    fixer_heure(14, 6, 0, 0);
    // With no message the ": " goes too, and with no calls the heading of the stack still stands.
    app::_filet_erreurs(QStringLiteral("std::bad_alloc"), QString(), {});
    EXPECT_EQ(test::lire_fichier(journal()), premiere +
                                                 "\r\n=== 2026-05-10T14:06:00 ===\r\n"
                                                 "Pile des appels (le plus externe d'abord) :\r\n"
                                                 "std::bad_alloc\r\n");
}

// The log tells what the user was doing: its owner's only, whatever the
// process's umask, and a log left readable by an earlier version is narrowed.
TEST_F(FiletErreurs, LeJournalNEstLisibleQueParSonProprietaire) {
    // Under 022 a plainly created file would be readable by others, so 0600 can only come from the
    // log's own code. The mask belongs to the whole process, hence the old value kept for the last
    // line.
    const mode_t masque = ::umask(022);
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
    app::_filet_erreurs(QStringLiteral("moteur::ErreurBD"), QStringLiteral("disque plein"), {});
    struct stat st {};
    ASSERT_EQ(::stat(journal().c_str(), &st), 0);
    // 07777 drops the file type and keeps the special bits, so they must be clear too.
    EXPECT_EQ(st.st_mode & 07777, 0600U);
    // Widening a file that exists shows that an append narrows it as well as a creation.
    fs::permissions(journal(), fs::perms(0644));
    app::_filet_erreurs(QStringLiteral("moteur::ErreurBD"), QStringLiteral("encore"), {});
    ASSERT_EQ(::stat(journal().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600U);
    ::umask(masque);
}

TEST_F(FiletErreurs, LaBoiteDitQueLesDonneesSontSauvesEtNommeLeJournal) {
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    app::_filet_erreurs(QStringLiteral("moteur::ErreurBD"), QStringLiteral("base verrouillée"), {});

    ASSERT_EQ(script.boites().size(), 1u);
    const app::Boite b = script.boite_no(0);
    // The net receives no window, so its box has no parent.
    EXPECT_EQ(b.parent, nullptr);
    EXPECT_EQ(b.icone, QMessageBox::Critical);
    EXPECT_EQ(b.titre, QStringLiteral("Zelo — pépin imprévu"));
    EXPECT_EQ(b.texte, QStringLiteral("Une erreur imprévue est survenue — vos données sont sauves\n"
                                      "(tout est enregistré au fur et à mesure).\n\nbase verrouillée"));
    EXPECT_EQ(b.texte_informatif, QStringLiteral("Le détail est noté ici — envoyez-nous le fichier, on règle ça :\n") +
                                      app::chemin_affiche(journal()));
    ASSERT_EQ(b.boutons.size(), 3u);
    EXPECT_EQ(b.boutons[0].texte, QStringLiteral("📂 Ouvrir le dossier"));
    EXPECT_EQ(b.boutons[0].role, QMessageBox::ActionRole);
    EXPECT_EQ(b.boutons[1].texte, QStringLiteral("📋 Copier le chemin"));
    EXPECT_EQ(b.boutons[1].role, QMessageBox::ActionRole);
    EXPECT_EQ(b.boutons[2].standard, QMessageBox::Ok);
    // A default is a position among the buttons, so -1 names none of them.
    EXPECT_EQ(b.defaut, -1);
    EXPECT_EQ(b.echappement, -1);
}

// Calls the text builder without a box; std::nullopt stands for the absent log and empties the
// second text.
TEST_F(FiletErreurs, TexteDUneErreurSansMessageNiJournal) {
    const auto [message, information] = app::_texte_erreur(QString(), std::nullopt);
    EXPECT_TRUE(message.endsWith(QStringLiteral("(tout est enregistré au fur et à mesure).\n\n")));
    EXPECT_TRUE(information.isEmpty());
}

TEST_F(FiletErreurs, CopierLeCheminMetLeCheminDuJournalDansLePressePapiers) {
    test::DemandesScriptees script;
    script.cliquer(QStringLiteral("📋 Copier le chemin"));
    app::_filet_erreurs(QStringLiteral("E"), QStringLiteral("x"), {});
    // The clipboard gets the plain native path, not the chemin_affiche form shown in the box.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(QString::fromStdString(journal().string())));
    EXPECT_TRUE(script.urls().empty());
}

TEST_F(FiletErreurs, OuvrirLeDossierOuvreLeDossierDesDonneesPasLeFichier) {
    test::DemandesScriptees script;
    script.cliquer(QStringLiteral("📂 Ouvrir le dossier"));
    app::_filet_erreurs(QStringLiteral("E"), QStringLiteral("x"), {});
    ASSERT_EQ(script.urls().size(), 1u);
    EXPECT_EQ(fs::path(script.urls()[0].toLocalFile().toStdString()), moteur::chemins::dossier_donnees());
}

TEST_F(FiletErreurs, UnJournalQuiNePeutEtreEcritNEmpechePasLaBoite) {
    fs::create_directories(journal());  // a folder where the file should be: no write can succeed
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    app::_filet_erreurs(QStringLiteral("E"), QStringLiteral("x"), {});
    ASSERT_EQ(script.boites().size(), 1u);
    const app::Boite b = script.boite_no(0);
    // The path is still named although nothing could be written there.
    EXPECT_TRUE(b.texte_informatif.contains(app::chemin_affiche(journal())));
    EXPECT_EQ(b.boutons.size(), 3u);
    // The net must not remove what stands in its way.
    EXPECT_TRUE(fs::is_directory(journal()));
}

TEST_F(FiletErreurs, SansDossierDeDonneesLaBoiteNOffreQueOK) {
    // No folder can be made below a regular file, whatever the rights of the user running the
    // tests.
    test::ecrire_fichier(chemin("bloc"), "un fichier, pas un dossier");
    moteur::chemins::definir_dossier_donnees(chemin("bloc") / "donnees");
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    app::_filet_erreurs(QStringLiteral("E"), QStringLiteral("x"), {});
    ASSERT_EQ(script.boites().size(), 1u);
    const app::Boite b = script.boite_no(0);
    EXPECT_TRUE(b.texte_informatif.isEmpty());
    // With no folder to open and no path to copy, two of the three buttons go.
    ASSERT_EQ(b.boutons.size(), 1u);
    EXPECT_EQ(b.boutons[0].standard, QMessageBox::Ok);
}

// Qt runs the slots of a signal in the order they were connected. The second slot can count its
// call only if the exception was stopped inside the first, so apres at 1 shows that the guard let
// nothing through.
TEST_F(FiletErreurs, UnGestionnaireGardeDonneSonExceptionAuFiletEtLaBouclePoursuit) {
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    QPushButton bouton;
    int apres = 0;
    QObject::connect(&bouton, &QPushButton::clicked, &bouton,
                     app::garde([] { throw moteur::ErreurBD("database is locked"); }));
    QObject::connect(&bouton, &QPushButton::clicked, &bouton, [&apres] { ++apres; });
    bouton.click();

    EXPECT_EQ(apres, 1);
    ASSERT_EQ(script.boites().size(), 1u);
    EXPECT_TRUE(script.boite_no(0).texte.endsWith(QStringLiteral("database is locked")));
    const std::string journal_texte = test::lire_fichier(journal());
    // The kind keeps its namespace, and the message is the one the exception carries.
    EXPECT_NE(journal_texte.find("\r\nmoteur::ErreurBD: database is locked\r\n"), std::string::npos);
    // The chain of calls is there, one line per call, before the kind.
    EXPECT_NE(journal_texte.find("(le plus externe d'abord) :\r\n  "), std::string::npos);
}

// The guard chooses by type: ErreurValidation gives a warning with the bare sentence and no log
// entry, where ErreurBD goes to the net.
TEST_F(FiletErreurs, UnRefusSousLeGardienEstUnAvertissementPasUnPepin) {
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    QPushButton bouton;
    QObject::connect(&bouton, &QPushButton::clicked, &bouton,
                     app::garde([] { throw moteur::ErreurValidation("Le nom du client est obligatoire."); }));
    bouton.click();

    ASSERT_EQ(script.boites().size(), 1u);
    const app::Boite b = script.boite_no(0);
    EXPECT_EQ(b.icone, QMessageBox::Warning);
    EXPECT_EQ(b.titre, QStringLiteral("Zelo"));
    EXPECT_EQ(b.texte, QStringLiteral("Le nom du client est obligatoire."));
    EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(FiletErreurs, LeGardienTransmetLesArgumentsDuSignal) {
    bool recu = false;
    QPushButton bouton;
    // A checkable button starts unchecked, so toggle() emits true, which differs from the initial
    // value of recu.
    bouton.setCheckable(true);
    QObject::connect(&bouton, &QPushButton::toggled, &bouton, app::garde([&recu](bool coche) { recu = coche; }));
    bouton.toggle();
    EXPECT_TRUE(recu);
}

}  // namespace
