// The report dialogs of the main window: the accountant's workbook with the
// chosen tabs, the list export as a workbook or a PDF, the import of clients
// and articles from CSV or a workbook, the CSV exports, and one run at a time.

#include "support/annuler_patience.h"
#include "support/clavier.h"
#include "support/classeur_lu.h"
#include "support/fenetre_test.h"

#include "app/apercu/rendu.h"
#include "app/commun/chemin_affiche.h"
#include "app/rapports/dialogue_listes.h"
#include "app/rapports/dialogue_rapport.h"
#include "app/rapports/import_export.h"
#include "app/rapports/travail.h"

#include "moteur/documents/envoi.h"
#include "moteur/documents/factures.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/chemins.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

// Goes through UTF-8: fromStdString decodes its input as UTF-8, so the accents and long dashes in
// the file names below come through only where path::string() yields UTF-8 too.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Runs pdftotext with "-" as its output, so the text comes back on standard output and no second
// file lands beside the PDF, where the tests count entries. The tool must be on the PATH. If it
// does not start or does not end within 30 seconds, the expectation fails but the test goes on
// with whatever text was read, perhaps none.
std::string texte_pdf(const fs::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {q(pdf), QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << pdf;
    return p.readAllStandardOutput().toStdString();
}

// Gives each test one company, one client (Tremblay) and one article (A-1, Tuyau), all committed
// before the window opens. The tests share a pattern: queue the answers in a DemandesScriptees,
// call one action of the window, then check the boxes shown, the files written and the rows
// committed.
class Rapports : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        // The slash of the trade name cannot stand in a file name: the report and list names
        // expected below all read "Plomberie AB", without it.
        base().executer("INSERT INTO emetteur (nom_commercial, nom_legal) VALUES ('Plomberie A/B', 'Plomberie inc.')");
        client("Tremblay");
        // COALESCE makes a NULL systeme count as 0, so only the rows marked as system ones are
        // left without a family name here.
        base().executer("UPDATE client SET nom_famille=nom WHERE COALESCE(systeme,0)=0");
        base().executer("INSERT INTO article (code, libelle_court, prix_unitaire, type_art, actif) "
                        "VALUES ('A-1', 'Tuyau', '12.50', 'bien', 1)");
        // Without this commit the rows would stay in the transaction of base(), and
        // compter_engage, which reads through a connection of its own, would not count them.
        base().commit();
    }
    // Opens a fresh connection for each count, so it sees only what was committed; a row still
    // pending in the transaction of base() is not counted. Use it where a test must prove that an
    // action committed its work, and base() where a pending row should show as well. The query
    // must yield a single integer.
    std::int64_t compter_engage(const std::string& sql) {
        return bd::connexion(chemins::chemin_bd()).valeur(sql).entier();
    }
    // Ticks exactly the boxes named, clicking them in the order given.
    static void cocher_seulement(QDialog& dlg, const QStringList& noms) {
        // Clears the boxes first, so that those ticked by default do not add to the choice. A box
        // without an object name is no part that a test can name, and keeps its state.
        for (QCheckBox* c : dlg.findChildren<QCheckBox*>()) {
            if (!c->objectName().isEmpty()) c->setChecked(false);
        }
        for (const QString& n : noms) test::trouver<QCheckBox>(dlg, n)->setChecked(true);
    }
};

TEST_F(Rapports, RapportEcritLesOngletsChoisisDansLOrdreDuClasseur) {
    auto& f = ouvrir();
    const fs::path dossier = racine() / "sortie";
    fs::create_directories(dossier);
    // The answers must be queued before the action is called, since it asks its questions during
    // the call and returns only when they are settled. They are used up in order: the dialog, the
    // folder, then the closing box.
    test::DemandesScriptees d;
    d.executer_avec([](QDialog& dlg) {
        auto& r = dynamic_cast<app::rapports::DialogueRapport&>(dlg);
        // The period offered by default runs from January 1 to 2026-06-15. The same two dates come
        // back in the name of the file below, and the lists carry that last day as theirs.
        EXPECT_EQ(r.debut()->date(), QDate(2026, 1, 1));
        EXPECT_EQ(r.fin()->date(), QDate(2026, 6, 15));
        // Ticked as inventaire then sommaire, but inclure() gives sommaire first: the order comes
        // from the dialog, not from the clicks. The tabs of the workbook are then checked for that
        // same order.
        cocher_seulement(dlg, {QStringLiteral("inventaire"), QStringLiteral("sommaire")});
        EXPECT_EQ(r.inclure(), (std::vector<std::string>{"sommaire", "inventaire"}));
        return int(QDialog::Accepted);
    });
    d.choisir(q(dossier)).cliquer(QMessageBox::Ok);
    f.rapport_comptable();

    const std::string nom = "Rapport Plomberie AB — 2026-01-01 au 2026-06-15.xlsx";
    // An ASSERT, since opening the workbook to read its tabs makes sense only if the file is
    // there.
    ASSERT_TRUE(fs::exists(dossier / fs::path(nom)));
    EXPECT_EQ(test::ClasseurLu(dossier / fs::path(nom)).onglets(), (std::vector<std::string>{"Sommaire", "Inventaire"}));
    // One address is opened, and it is the folder, not the workbook itself.
    ASSERT_EQ(d.urls().size(), 1u);
    EXPECT_EQ(d.urls()[0].toLocalFile(), q(dossier));
    const app::Boite b = d.boites().back();
    EXPECT_EQ(b.titre, QStringLiteral("Rapport prêt"));
    // The second line of the box is the file name alone; the folder comes further down, after the
    // sentence saying that it opens.
    EXPECT_EQ(b.texte.split(QLatin1Char('\n'))[1], QString::fromStdString(nom));
    EXPECT_TRUE(b.texte.contains(QStringLiteral("Son dossier s'ouvre :"))) << b.texte.toStdString();
}

// Where the desktop opens no folder, every box that announces a file names
// the folder it lies in.
TEST_F(Rapports, SansBureauQuiOuvreLeDossierLaBoiteDitOuEstLeFichier) {
    auto& f = ouvrir();
    const fs::path dossier = racine() / "sortie";
    fs::create_directories(dossier);
    // Runs one action under a script of its own and returns the text of its last box. The handler
    // returning false stands for a desktop that could not open the folder. With no box at all it
    // returns an empty string, so the expectations below fail cleanly instead of calling back() on
    // an empty vector.
    const auto annonce = [&](const std::function<void()>& action) {
        test::DemandesScriptees d;
        d.urls_ouvertes([](const QUrl&) { return false; });
        d.executer_avec([](QDialog&) { return int(QDialog::Accepted); }).choisir(q(dossier)).cliquer(QMessageBox::Ok);
        action();
        return d.boites().empty() ? QString() : d.boites().back().texte;
    };
    // The two actions run one after the other, the report first, as a braced list is evaluated
    // from left to right. Both must give the folder and drop the sentence saying that it opens.
    for (const QString& texte : {annonce([&] { f.rapport_comptable(); }), annonce([&] { f._rapport_listes(); })}) {
        EXPECT_TRUE(texte.contains(QStringLiteral("Vous le trouverez dans ce dossier :"))) << texte.toStdString();
        EXPECT_TRUE(texte.contains(app::chemin_affiche(dossier))) << texte.toStdString();
        EXPECT_FALSE(texte.contains(QStringLiteral("s'ouvre"))) << texte.toStdString();
    }
}

TEST_F(Rapports, RapportSansOngletOuSansDossierNeFaitRien) {
    auto& f = ouvrir();
    {
        // No part ticked: said, and the dialog comes back as it was left.
        test::DemandesScriptees d;
        // The script plays a whole round: the dialog accepted with nothing ticked, the message
        // closed, then the dialog again, which must still have its boxes clear and is given up
        // this time.
        d.executer_avec([](QDialog& dlg) {
             cocher_seulement(dlg, {});
             return int(QDialog::Accepted);
         })
            .cliquer(QMessageBox::Ok)
            .executer_avec([](QDialog& dlg) {
                for (QCheckBox* partie : dlg.findChildren<QCheckBox*>()) EXPECT_FALSE(partie->isChecked());
                return int(QDialog::Rejected);
            });
        f.rapport_comptable();
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Cochez au moins une partie du rapport : rien n'a été fait."));
        // Three questions: the dialog, the message, the dialog again. A folder chooser would have
        // made a fourth, so none was opened.
        EXPECT_EQ(d.posees().size(), 3u);
    }
    {
        test::DemandesScriptees d;
        // An empty path is what a file chooser gives when it is cancelled. The action must then
        // end without any box, neither success nor error.
        d.executer_avec([](QDialog&) { return int(QDialog::Accepted); }).choisir(QString());
        f.rapport_comptable();
        EXPECT_TRUE(d.boites().empty());
    }
    // The Rapports folder exists even though neither run above went as far as writing a report.
    EXPECT_TRUE(fs::is_directory(chemins::dossier_visible(false) / "Rapports"));
}

// The dates typed backwards (du 2026-06-30 au 2026-04-01), then a day that
// does not exist: each refused in the dialog, which comes back with the
// dates as typed; no folder is asked and no file written until the period
// holds.
TEST_F(Rapports, UnePeriodeALEnversEstRefuseeAvantToutFichier) {
    auto& f = ouvrir();
    const fs::path dossier = racine() / "sortie";
    fs::create_directories(dossier);
    // Enters the field by Tab, then types the date key by key. The typing has to replace what the
    // field held: the second dialog types over 2026-06-30, and the third expects the text to be
    // exactly 2026-04-31.
    const auto taper_date = [](app::widgets_dates::ChampDate* champ, const char* date) {
        champ->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(champ, QString::fromLatin1(date));
    };
    // Clicks the real OK button and passes on the result the dialog gave itself. Returning
    // Accepted outright, as other tests do, would not put the typed dates through the check made
    // on OK.
    const auto creer = [](QDialog& dlg) {
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return dlg.result();
    };
    test::DemandesScriptees d;
    // Three passages through the dialog are queued before the call, each with the box that follows
    // it. The first two end in a refusal, so no folder answer comes after them; only the third has
    // one. A chooser opened too early would meet the wrong kind of answer.
    d.executer_avec([&](QDialog& dlg) {
         auto& r = dynamic_cast<app::rapports::DialogueRapport&>(dlg);
         test::clavier::activer(r);
         taper_date(r.debut(), "2026-06-30");
         taper_date(r.fin(), "2026-04-01");
         return creer(dlg);
     }).cliquer(QMessageBox::Ok);
    d.executer_avec([&](QDialog& dlg) {
         auto& r = dynamic_cast<app::rapports::DialogueRapport&>(dlg);
         test::clavier::activer(r);
         EXPECT_EQ(r.debut()->text(), QStringLiteral("2026-06-30"));
         EXPECT_EQ(r.fin()->text(), QStringLiteral("2026-04-01"));
         // After the refusal the cursor waits in the end field, the one the message names with "Au
         // :".
         EXPECT_EQ(QApplication::focusWidget(), r.fin());
         // Only the start is retyped, so the end is still 2026-04-01. April 31 would also fall
         // after that end, yet the box expected below speaks of the day that does not exist: that
         // fault is reported ahead of the order of the dates.
         taper_date(r.debut(), "2026-04-31");
         return creer(dlg);
     }).cliquer(QMessageBox::Ok);
    d.executer_avec([&](QDialog& dlg) {
         auto& r = dynamic_cast<app::rapports::DialogueRapport&>(dlg);
         test::clavier::activer(r);
         EXPECT_EQ(r.debut()->text(), QStringLiteral("2026-04-31"));
         taper_date(r.debut(), "2026-04-01");
         taper_date(r.fin(), "2026-06-30");
         return creer(dlg);
     }).choisir(q(dossier)).cliquer(QMessageBox::Ok);
    // Counts every entry of the folder, whatever its name, so a file left by a refused attempt
    // would show as well as the report.
    const auto fichiers = [&] {
        return std::distance(fs::directory_iterator(dossier), fs::directory_iterator());
    };
    f.rapport_comptable();
    // Two refusals and the closing box. An ASSERT, since the boxes are read by number just below.
    ASSERT_GE(d.boites().size(), 3u);
    EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Rapport pour mon comptable"));
    EXPECT_EQ(d.boite_no(0).texte,
              QString::fromUtf8("Au : le 1er avril 2026 vient avant le 30 juin 2026 du champ « Du » — la période est à "
                                "l'envers et ne compterait aucun jour.\n\nCorrigez les dates : rien n'a été fait."));
    EXPECT_EQ(d.boite_no(1).texte, QString::fromUtf8("Du : le 31 avril 2026 n'existe pas (avril 2026 compte 30 jours)."
                                                     "\n\nCorrigez la date : rien n'a été fait."));
    // The folder was asked once, after both refusals; one workbook, of the period mended.
    EXPECT_EQ(std::count_if(d.posees().begin(), d.posees().end(),
                            [](const test::Demande& q) { return q.genre == test::Demande::Genre::Dossier; }),
              1);
    EXPECT_EQ(fichiers(), 1);
    EXPECT_TRUE(fs::exists(dossier / fs::path("Rapport Plomberie AB — 2026-04-01 au 2026-06-30.xlsx")));
    // The engine refuses the same period on its own, before any file.
    EXPECT_EQ(test::refus([&] {
                  moteur::rapport_xlsx::generer(base(), "2026-06-30", "2026-04-01", racine() / "autre", {"sommaire"},
                                                std::nullopt, {});
              }),
              "Période à l'envers : du 2026-06-30 au 2026-04-01 (la fin vient avant le début).");
    // Not even the output folder was made, so the refusal came before the engine touched the disk.
    EXPECT_FALSE(fs::exists(racine() / "autre"));
}

// TravailUnique is a guard held by name: it converts to true for the one that got the name, and a
// second guard of the same name, made while the first is alive, converts to false. The test checks
// that for the six names, then holds all six and calls the six actions, none of which may ask
// anything.
TEST_F(Rapports, UneActionEnCoursNeDemarrePasDeuxFois) {
    auto& f = ouvrir();
    test::DemandesScriptees d;
    for (const char* nom : {"rapport", "listes", "paquet", "importer", "exporter", "fermer_annee"}) {
        app::rapports::TravailUnique deja(QString::fromLatin1(nom));
        // Also shows that opening the window left none of the six names taken.
        ASSERT_TRUE(deja);
        EXPECT_FALSE(app::rapports::TravailUnique(QString::fromLatin1(nom)));
    }
    // These guards need names of their own: a temporary would be destroyed at the end of its
    // statement and would no longer hold anything when the actions below are called.
    app::rapports::TravailUnique r(QStringLiteral("rapport")), l(QStringLiteral("listes")),
        p(QStringLiteral("paquet")), i(QStringLiteral("importer")), e(QStringLiteral("exporter")),
        a(QStringLiteral("fermer_annee"));
    f.rapport_comptable();
    f._rapport_listes();
    f._paquet_comptable();
    f._importer(QStringLiteral("clients"));
    f._exporter(QStringLiteral("clients"));
    f._fermer_annee();
    // No answer was scripted, and none was needed: each action gave up before its first dialog,
    // chooser or message.
    EXPECT_TRUE(d.posees().empty());
}

TEST_F(Rapports, ListeEnClasseurPuisEnPdf) {
    auto& f = ouvrir();
    const fs::path dossier = racine() / "listes";
    fs::create_directories(dossier);
    {
        test::DemandesScriptees d;
        // The dialog is accepted untouched, which makes a workbook of the clients: those are the
        // default list and the default format, as the file name below shows.
        d.executer_avec([](QDialog&) { return int(QDialog::Accepted); }).choisir(q(dossier)).cliquer(QMessageBox::Ok);
        f._rapport_listes();
        EXPECT_EQ(d.boites().back().texte,
                  QStringLiteral("Votre liste est déposée :\nListe des clients — Plomberie AB — 2026-06-15.xlsx\n\n"
                                 "Son dossier s'ouvre :\n") +
                      app::chemin_affiche(dossier));
    }
    const test::ClasseurLu xlsx(dossier / fs::path("Liste des clients — Plomberie AB — 2026-06-15.xlsx"));
    const auto& feuille = xlsx.feuille(xlsx.onglets().front());
    bool trouve = false;
    // Looks for the client in all the cells of the first sheet, so the test does not depend on the
    // row or column that holds the name.
    for (const std::string& ref : feuille.references()) trouve = trouve || feuille.texte(ref) == "Tremblay";
    EXPECT_TRUE(trouve);
    {
        test::DemandesScriptees d;
        d.executer_avec([](QDialog& dlg) {
            auto& l = dynamic_cast<app::rapports::DialogueListes&>(dlg);
            // Index 1 is the inventory in the first chooser and PDF in the second; the name of the
            // file read at the end confirms both.
            l.choix()->setCurrentIndex(1);
            l.fmt()->setCurrentIndex(1);
            // Only the inventory's boxes, all ticked again.
            EXPECT_EQ(l.cases().size(), 10u);
            EXPECT_EQ(l.cases().front().first, "code");
            // Unticks one column, goes to the other list and comes back. cases() is read again
            // after each change of list rather than kept, and colonnes() gives all ten: the untick
            // did not survive the round trip, since changing lists starts again from every column.
            l.cases()[1].second->setChecked(false);
            l.choix()->setCurrentIndex(0);
            l.choix()->setCurrentIndex(1);
            EXPECT_EQ(l.colonnes().size(), 10u);
            return int(QDialog::Accepted);
        });
        d.choisir(q(dossier)).cliquer(QMessageBox::Ok);
        f._rapport_listes();
    }
    const std::string texte = texte_pdf(dossier / fs::path("Liste d'inventaire — Plomberie AB — 2026-06-15.pdf"));
    // The search stops before the apostrophe, so it holds whichever apostrophe the text drawn from
    // the PDF contains.
    EXPECT_NE(texte.find("Liste d"), std::string::npos) << texte;
    EXPECT_NE(texte.find("Tuyau"), std::string::npos) << texte;
}

// While a PDF list is drawn the events go through, so the please-wait box
// comes up and is painted on a long list.
TEST_F(Rapports, ListePdfLaissePasserLesEvenementsPendantLeDessin) {
    auto& f = ouvrir();
    const fs::path dossier = racine() / "listes";
    fs::create_directories(dossier);
    const fs::path pdf = dossier / fs::path("Liste des clients — Plomberie AB — 2026-06-15.pdf");
    // The file being drawn, under the temporary name of this one write.
    const auto en_cours = [&] {
        for (const auto& e : fs::directory_iterator(dossier)) {
            const std::string nom = e.path().filename().string();
            if (nom.starts_with(pdf.filename().string() + ".") && nom.ends_with(".en_cours")) return true;
        }
        return false;
    };
    int pendant_le_dessin = 0;
    QTimer veille;
    // A timer of zero interval fires each time events are processed. Since the drawing happens
    // inside the call to _rapport_listes, a tick can come during it only if the drawing itself
    // lets events through. Ticks from before or after are left out by looking for the temporary
    // file.
    QObject::connect(&veille, &QTimer::timeout, [&] {
        if (en_cours()) ++pendant_le_dessin;
    });
    veille.start(0);
    test::DemandesScriptees d;
    d.executer_avec([](QDialog& dlg) {
         dynamic_cast<app::rapports::DialogueListes&>(dlg).fmt()->setCurrentIndex(1);
         return int(QDialog::Accepted);
     })
        .choisir(q(dossier))
        .cliquer(QMessageBox::Ok);
    f._rapport_listes();
    veille.stop();
    // Only "at least one" is asked, as the number of ticks depends on the speed of the machine.
    EXPECT_GT(pendant_le_dessin, 0);
    EXPECT_NE(texte_pdf(pdf).find("Tremblay"), std::string::npos);
    // Once the list is done the temporary file must be gone; only the finished PDF stays.
    EXPECT_FALSE(en_cours());
}

// A long list drawn as a PDF, and the accountant's workbook, count under
// their bar; "Annuler" midway stops them: nothing is written, an earlier
// file of the same name stays as it was, no folder opens, and the user is
// told.
TEST_F(Rapports, AnnulerUneListePdfOuUnRapportNeLaisseAucunFichier) {
    // Two thousand clients make the list long enough to be cancelled before its end. They are
    // committed before the window opens.
    for (int i = 0; i < 2000; ++i) {
        base().executer("INSERT INTO client (nom, nom_famille) VALUES (?, ?)",
                        {"Client " + std::to_string(i), "Client " + std::to_string(i)});
    }
    base().commit();
    auto& f = ouvrir();
    const fs::path dossier = racine() / "sortie";
    fs::create_directories(dossier);
    // One row per kind of document. lancer queues the answers and runs the action, message is the
    // text of the please-wait box to cancel, fichier the name that must stay untouched, and titre
    // and annule the box expected at the end. An empty dernier_compte means that the exact count
    // reached is not checked.
    const struct {
        const char* cas;
        std::function<void(test::DemandesScriptees&)> lancer;
        QString message;
        std::string fichier;
        QString titre;
        QString annule;
        QString dernier_compte;
    } cas[] = {
        {"liste PDF",
         [&](test::DemandesScriptees& d) {
             d.executer_avec([](QDialog& dlg) {
                 dynamic_cast<app::rapports::DialogueListes&>(dlg).fmt()->setCurrentIndex(1);
                 return int(QDialog::Accepted);
             });
             d.choisir(q(dossier)).cliquer(QMessageBox::Ok);
             f._rapport_listes();
         },
         QStringLiteral("Préparation de votre liste — un instant…"), "Liste des clients — Plomberie AB — 2026-06-15.pdf",
         QStringLiteral("Liste"), QStringLiteral("Liste annulée : aucun fichier n'a été écrit."), {}},
        {"rapport",
         [&](test::DemandesScriptees& d) {
             d.executer_avec([](QDialog&) { return int(QDialog::Accepted); });
             d.choisir(q(dossier)).cliquer(QMessageBox::Ok);
             f.rapport_comptable();
         },
         QStringLiteral("Préparation de votre rapport Excel — un instant…"),
         "Rapport Plomberie AB — 2026-01-01 au 2026-06-15.xlsx", QStringLiteral("Rapport"),
         QStringLiteral("Rapport annulé : aucun fichier n'a été écrit."), QStringLiteral("3 sur 6")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        const fs::path fichier = dossier / fs::path(c.fichier);
        // Puts a file under the very name the action would write. Finding these same words
        // afterwards proves that the old file was neither replaced nor emptied.
        test::ecrire_fichier(fichier, "la version d'hier");
        // Must exist before the action starts: the call returns only when the work is over, so the
        // cancelling has to happen from inside it, on the box that shows this message.
        test::AnnulerAMiChemin annuleur(c.message);
        test::DemandesScriptees d;
        c.lancer(d);
        // Without a real cancellation the checks below would be judging a run that went to its
        // end, so the test stops here.
        ASSERT_TRUE(annuleur.annule());
        ASSERT_FALSE(annuleur.comptes.empty());
        const QRegularExpression compte(QStringLiteral("^(\\d+) sur (\\d+)$"));
        const QRegularExpressionMatch m = compte.match(annuleur.comptes.back());
        ASSERT_TRUE(m.hasMatch()) << annuleur.comptes.back().toStdString();
        // The last count shown must be short of its total: "3 sur 6" gives 3 < 6 and passes, while
        // "6 sur 6" would mean that the cancellation came after the work was done.
        EXPECT_LT(m.captured(1).toInt(), m.captured(2).toInt());
        // The report has a fixed number of steps, so its stopping point can be given exactly, 3 of
        // 6. For the list it is enough to have stopped before the end.
        if (!c.dernier_compte.isEmpty()) {
            EXPECT_EQ(annuleur.comptes.back(), c.dernier_compte);
        }
        EXPECT_EQ(test::lire_fichier(fichier), "la version d'hier");
        // The one entry is the file of yesterday; a temporary file left behind by the cancelled
        // writing would make two.
        EXPECT_EQ(std::distance(fs::directory_iterator(dossier), fs::directory_iterator()), 1);
        EXPECT_TRUE(d.urls().empty());
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, c.titre);
        EXPECT_EQ(d.boite_no(0).texte, c.annule);
        // Leaves the folder empty for the next row, whose own count of one entry depends on it.
        fs::remove(fichier);
    }
}

// An export or an import lets no event through while it runs, for a second
// or more on years of invoices or thousands of rows: its please-wait box is
// up before the work begins.
TEST_F(Rapports, ExportEtImportMontrentLeurBoiteAvantDeCommencer) {
    auto& f = ouvrir();
    const fs::path csv = racine() / "nouveaux.csv";
    test::ecrire_fichier(csv, "Nom\nGagnon\n");
    // commence tells whether the work has left a trace: the exported file on disk, or the imported
    // client in the database. It is asked twice, once when the box comes up and once after the
    // run.
    struct Cas {
        std::function<void(test::DemandesScriptees&)> lancer;
        QString message;
        std::function<bool()> commence;
    };
    const fs::path sortie = racine() / "factures.csv";
    const std::vector<Cas> cas{
        {[&](test::DemandesScriptees& d) {
             d.choisir(q(sortie)).cliquer(QMessageBox::Ok);
             f._exporter(QStringLiteral("factures"));
         },
         QStringLiteral("Préparation du fichier — un instant…"), [&] { return fs::exists(sortie); }},
        {[&](test::DemandesScriptees& d) {
             // The import asks one thing more than the export: Yes to the confirmation, then OK on
             // the summary.
             d.choisir(q(csv)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
             f._importer(QStringLiteral("clients"));
         },
         QStringLiteral("Lecture du fichier — un instant…"),
         [&] { return base().valeur("SELECT COUNT(*) FROM client WHERE nom='Gagnon'").entier() > 0; }},
    };
    for (const Cas& c : cas) {
        // Both start at the value that fails. If no event went through during the action, the
        // timer would not fire and the two expectations would catch it.
        bool boite = false;
        bool deja_commence = true;
        // Fires once, the first time events are processed after the action is launched. At that
        // moment the message must be visible and the work must have left no trace.
        QTimer::singleShot(0, &f, [&] {
            // Compares the end of the label only, so text placed before the message does not
            // matter.
            for (const QLabel* l : f.findChildren<QLabel*>()) boite = boite || (l->isVisible() && l->text().endsWith(c.message));
            deja_commence = c.commence();
        });
        test::DemandesScriptees d;
        c.lancer(d);
        EXPECT_TRUE(boite) << c.message.toStdString();
        EXPECT_FALSE(deja_commence) << c.message.toStdString();
        // Shows that the trace does appear once the run is over, without which its absence earlier
        // would prove nothing.
        EXPECT_TRUE(c.commence()) << c.message.toStdString();
    }
}

// OK with no column ticked says so over the dialog, which stays open with
// every choice as the user left it; one box ticked, OK goes on to the folder
// and the list.
TEST_F(Rapports, ListeSansColonneDemandeAuMoinsUneColonneLeDialogueOuvert) {
    auto& f = ouvrir();
    const fs::path dossier = racine() / "listes";
    fs::create_directories(dossier);
    // A box is clicked on its square, as the user clicks it.
    const auto cocher = [](QCheckBox* boite) { QTest::mouseClick(boite, Qt::LeftButton, {}, QPoint(8, boite->height() / 2)); };
    test::DemandesScriptees d;
    // The answers are used in the order they are asked for, even while this one is still running:
    // the message shown by the first OK takes the first click queued after this block, then come
    // the folder and the closing box.
    d.executer_avec([&](QDialog& dlg) {
         auto& l = dynamic_cast<app::rapports::DialogueListes&>(dlg);
         // The dialog is shown by hand because this test clicks real buttons and checks
         // isVisible(). The events processed a few lines below let the boxes of the newly chosen
         // list take their places before they are clicked.
         dlg.show();
         l.choix()->setCurrentIndex(1);
         l.fmt()->setCurrentIndex(1);
         QApplication::processEvents();
         cocher(l.arch());
         // The columns start ticked, so one click on each leaves none.
         for (const auto& [cle, boite] : l.cases()) cocher(boite);
         // Keeps the keys and the pointers to the boxes. The comparison after the refusal then
         // shows that they are the same boxes, not new ones built in the same state.
         const auto cases = l.cases();
         QPushButton* ok = l.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
         QTest::mouseClick(ok, Qt::LeftButton);
         EXPECT_TRUE(dlg.isVisible());
         // Zero is the result of a dialog that has not been accepted; with the window still
         // visible, it shows that OK did not end it.
         EXPECT_EQ(dlg.result(), 0);
         const std::vector<app::Boite> boites = d.boites();
         // An expectation followed by a test, not an ASSERT: the ASSERT macros return without a
         // value, which a lambda returning an int does not allow.
         EXPECT_EQ(boites.size(), 1u);
         if (!boites.empty()) {
             EXPECT_EQ(boites[0].parent, &dlg);
             EXPECT_EQ(boites[0].titre, QStringLiteral("Liste"));
             EXPECT_EQ(boites[0].texte, QStringLiteral("Choisissez au moins une colonne."));
         }
         // The two are the dialog itself and the message; a folder chooser would have been the
         // third.
         EXPECT_EQ(d.posees().size(), 2u) << "no folder asked";
         // Nothing the user chose is lost.
         EXPECT_EQ(l.choix()->currentIndex(), 1);
         EXPECT_EQ(l.fmt()->currentIndex(), 1);
         EXPECT_TRUE(l.arch()->isChecked());
         EXPECT_EQ(l.cases(), cases);
         for (const auto& [cle, boite] : l.cases()) EXPECT_FALSE(boite->isChecked()) << cle;

         cocher(test::trouver<QCheckBox>(dlg, QStringLiteral("description")));
         QTest::mouseClick(ok, Qt::LeftButton);
         EXPECT_FALSE(dlg.isVisible());
         // The result comes from the dialog, set by the second click on OK, and is what the action
         // goes by to continue.
         return dlg.result();
     })
        .cliquer(QMessageBox::Ok)
        .choisir(q(dossier))
        .cliquer(QMessageBox::Ok);
    f._rapport_listes();
    EXPECT_EQ(d.boites().back().titre, QStringLiteral("Liste prête"));
    const std::string texte = texte_pdf(dossier / fs::path("Liste d'inventaire — Plomberie AB — 2026-06-15.pdf"));
    EXPECT_NE(texte.find("Tuyau"), std::string::npos) << texte;
    // The article is found by its label while its code is missing, so the PDF holds only the
    // column left ticked.
    EXPECT_EQ(texte.find("A-1"), std::string::npos) << "only the ticked column: " << texte;
}

TEST_F(Rapports, ImportCsvMontreLesColonnesEtEngage) {
    auto& f = ouvrir();
    const fs::path csv = racine() / "clients.csv";
    // Ann Tremblay is not the Tremblay the company has; the last row, without a first name, is.
    test::ecrire_fichier(csv, "Nom;Prénom;Tél;Notes\nGagnon;Luc;514-555-0101;x\nTremblay;Ann;;\nRoy;Eve;;y\nTremblay;;;\n");
    test::DemandesScriptees d;
    // Yes is the plain "Importer", which leaves the provinces to be chosen, as the summary then
    // says.
    d.choisir(q(csv)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    f._importer(QStringLiteral("clients"));
    EXPECT_EQ(d.boite_no(0).texte,
              QStringLiteral("4 lignes trouvées dans ce fichier.\n\nColonnes reconnues :\n"
                             "   • « Nom » → Nom\n   • « Prénom » → Prénom\n   • « Tél » → Téléphone\n\n"
                             "Colonnes ignorées : Notes\n\n"
                             "4 clients dont le fichier ne dit pas la province : Luc Gagnon, Ann Tremblay, Eve Roy, "
                             "Tremblay.\n"
                             "« Importer » laisse leur province à choisir sur leur fiche; « Importer et les mettre au Québec » "
                             "leur donne celle de l'entreprise.\n\n"
                             "Importer maintenant? Les doublons seront sautés et rien ne sera écrasé."));
    EXPECT_EQ(d.boite_no(1).titre, QStringLiteral("Importation terminée"));
    EXPECT_EQ(d.boite_no(1).texte,
              QStringLiteral("3 fiches importées.\n1 déjà présente, sautée : Tremblay (ligne 5)\n3 fiches sans "
                             "province (le fichier ne la disait pas) : Luc Gagnon, Ann Tremblay, Eve Roy. Choisissez-la "
                             "sur leur fiche avant de leur facturer."));
    // The first name and the family name are joined into nom, so the new clients are looked up by
    // "Luc Gagnon" and not by "Gagnon". The separate connection proves that the import committed
    // them.
    EXPECT_EQ(compter_engage("SELECT COUNT(*) FROM client WHERE nom IN ('Luc Gagnon','Ann Tremblay','Eve Roy')"), 3);
    EXPECT_EQ(base().valeur("SELECT telephone FROM client WHERE nom='Luc Gagnon'").texte(), "514-555-0101");
}

// An imported address is the client's principal e-mail: the one a document
// of that client is sent to, as with an address typed on the card.
TEST_F(Rapports, ImportDeClientsDonneLeCourrielDEnvoi) {
    auto& f = ouvrir();
    const fs::path csv = racine() / "clients.csv";
    // The first address has a space on each side and must be stored without them; the second
    // client has an empty address, which must create no row at all rather than a blank one.
    test::ecrire_fichier(csv, "Nom;Courriel\nGagnon; luc@gagnon.example \nRoy;\n");
    test::DemandesScriptees d;
    d.choisir(q(csv)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    f._importer(QStringLiteral("clients"));
    // The first 20 characters are exactly the opening sentence and its line break; what follows,
    // about the provinces, is left to other tests.
    EXPECT_EQ(d.boite_no(1).texte.left(20), QStringLiteral("2 fiches importées.\n"));
    const std::int64_t gagnon = base().valeur("SELECT id FROM client WHERE nom='Gagnon'").entier();
    EXPECT_EQ(compter_engage("SELECT COUNT(*) FROM client_courriel WHERE courriel='luc@gagnon.example' AND "
                             "principal=1 AND actif=1"),
              1);
    // A bare invoice row is enough here, as it only has to lead from the document to its client
    // and from there to the address. It is not committed.
    const std::int64_t facture =
        base().executer("INSERT INTO facture (client_id, type_doc) VALUES (?, 'facture')", {gagnon}).dernier_id;
    EXPECT_EQ(envoi::destinataire(base(), facture), "luc@gagnon.example");
    // A client imported without an address has none.
    EXPECT_EQ(compter_engage("SELECT COUNT(*) FROM client_courriel cc JOIN client c ON c.id = cc.client_id "
                             "WHERE c.nom='Roy'"),
              0);
    // Drops that invoice row, still pending, so the test does not end with a transaction open on
    // the database of the window.
    base().rollback();
}

// A client file with its city, province and postal code in columns of their
// own: the import recognises them and joins them to the address, which the
// client's invoice then prints.
TEST_F(Rapports, ImportDeClientsGardeVilleProvinceEtCodePostal) {
    auto& f = ouvrir();
    const fs::path csv = racine() / "clients.csv";
    // Each row is a case of its own: a complete address, a postal code in small letters without
    // its space, a city without a street, a street alone, and an address in the United States
    // whose code starts with a zero.
    test::ecrire_fichier(csv,
                         "Nom;Adresse;Ville;Province;Code postal\n"
                         "Gagnon;12 rue Saint-Jean;Québec;QC;G1R 1N4\n"
                         "Roy;45 rue King;Sherbrooke;QC;j1x1a1\n"
                         "Côté;;Lévis;;\n"
                         "Pelletier;3 ch. du Lac;;;\n"
                         "Morin;1 Main St;Burlington;VT;05401\n");
    test::DemandesScriptees d;
    d.choisir(q(csv)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    f._importer(QStringLiteral("clients"));
    // The five rows split as follows: Gagnon and Roy have QC, Morin has VT and counts as outside
    // Canada, Côté and Pelletier have nothing. Côté gives a city, Lévis, but the province is not
    // deduced from it.
    EXPECT_EQ(d.boite_no(0).texte,
              QStringLiteral("5 lignes trouvées dans ce fichier.\n\nColonnes reconnues :\n"
                             "   • « Nom » → Nom\n   • « Adresse » → Adresse\n   • « Ville » → Ville\n"
                             "   • « Province » → Province\n   • « Code postal » → Code postal\n\n"
                             "Province lue dans le fichier : 2 clients au Québec et 1 hors du Canada.\n"
                             "2 clients dont le fichier ne dit pas la province : Côté, Pelletier.\n"
                             "« Importer » laisse leur province à choisir sur leur fiche; « Importer et les mettre au Québec » "
                             "leur donne celle de l'entreprise.\n\n"
                             "Importer maintenant? Les doublons seront sautés et rien ne sera écrasé."));
    EXPECT_EQ(d.boite_no(1).texte,
              QStringLiteral("5 fiches importées.\n2 fiches sans province (le fichier ne la disait pas) : Côté, "
                             "Pelletier. Choisissez-la sur leur fiche avant de leur facturer."));
    // The street comes first, then a comma, then the city, province and postal code separated by
    // spaces. A missing part leaves no stray comma or space: "Lévis" alone, "3 ch. du Lac" alone.
    // The Canadian code is put in its usual form, j1x1a1 becoming J1X 1A1, while 05401 keeps its
    // leading zero.
    const struct {
        const char* nom;
        const char* adresse;
    } cas[] = {
        {"Gagnon", "12 rue Saint-Jean, Québec QC G1R 1N4"},
        {"Roy", "45 rue King, Sherbrooke QC J1X 1A1"},
        {"Côté", "Lévis"},
        {"Pelletier", "3 ch. du Lac"},
        {"Morin", "1 Main St, Burlington VT 05401"},
    };
    // One separate connection serves for all the rows, opened after the import so that it reads
    // what was committed.
    bd::Connexion engagee = bd::connexion(chemins::chemin_bd());
    for (const auto& k : cas) {
        EXPECT_EQ(engagee.valeur("SELECT adresse FROM client WHERE nom=?", {std::string(k.nom)}).texte(), k.adresse)
            << k.nom;
    }

    // The invoice to an imported client shows its city.
    const std::int64_t roy = base().valeur("SELECT id FROM client WHERE nom='Roy'").entier();
    // Goes through the engine as a real invoice does: a draft, a line, then the finalising, before
    // the page is built from it.
    const std::int64_t facture = factures::creer_brouillon(base(), roy, "facture");
    factures::ajouter_ligne(base(), facture, "Inspection", Decimal(1), Decimal(100));
    factures::finaliser(base(), facture);
    const QString html = app::apercu::construire_html(base(), facture);
    // The address must follow the name directly in the block of the client billed; finding the
    // city elsewhere on the page would not do.
    EXPECT_TRUE(html.contains(QString::fromUtf8("<b>Facturé à :</b><br>Roy<br>45 rue King, Sherbrooke QC J1X 1A1")))
        << html.toStdString();
}

TEST_F(Rapports, ImportClasseurDArticles) {
    auto& f = ouvrir();
    const fs::path xlsx = racine() / "catalogue.xlsx";
    {
        // The workbook is written in a block of its own, so the writer is gone before the import
        // opens the file.
        rapport_xlsx::Classeur wb(xlsx);
        auto ws = wb.ajouter_feuille("Catalogue");
        // The values put the reading to the test. "3,25", a no-break space and a dollar sign must
        // become 3.25; the code b-2 must be stored as B-2; and a-1 must be recognised as the A-1
        // already there, despite its small letter. The last heading is a single space, which must
        // not be listed among the ignored columns.
        const std::vector<std::vector<std::string>> cellules{
            {"Code", "Libellé", "Prix", "Couleur", " "}, {"b-2", "Coude", "3,25\u00a0$", "gris", ""}, {"a-1", "Doublon", "1", "", ""}};
        // The sheet counts its rows and columns from 1 while the vectors count from 0, hence the
        // one added to each.
        for (std::size_t r = 0; r < cellules.size(); ++r)
            for (std::size_t c = 0; c < cellules[r].size(); ++c)
                ws.texte(int(r) + 1, int(c) + 1, cellules[r][c]);
        wb.enregistrer();
    }
    test::DemandesScriptees d;
    d.choisir(q(xlsx)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    f._importer(QStringLiteral("articles"));
    const QString confirmation = d.boite_no(0).texte;
    EXPECT_TRUE(confirmation.contains(QStringLiteral("   • « Code » → Code\n   • « Libellé » → Libellé\n   • « Prix » → Prix vendant")))
        << confirmation.toStdString();
    // The line breaks on both sides matter: Couleur must be the only column listed, with nothing
    // after it for the blank heading.
    EXPECT_TRUE(confirmation.contains(QStringLiteral("\nColonnes ignorées : Couleur\n")));
    EXPECT_EQ(d.boite_no(1).texte, QStringLiteral("1 fiche importée.\n1 déjà présente, sautée : A-1"));
    EXPECT_EQ(compter_engage("SELECT COUNT(*) FROM article WHERE code='B-2' AND prix_unitaire=3.25"), 1);
}

// A file without the column an import needs (the names of clients, the
// codes of articles) is said so at once, with what was read of it, and
// never offered to import: nothing is asked, nothing written or pending.
TEST_F(Rapports, ImportSansLaColonneRequiseLeDitAvantDOffrir) {
    auto& f = ouvrir();
    // lu is what the box says it read, refus the reason it gives, and compte the query whose
    // result must not move. In the second row the file has Téléphone before Ville, but the box
    // lists Ville first: the columns recognised follow a set order, not that of the file. In the
    // third row nothing is recognised, and the list says "(aucune)" instead of staying empty.
    const struct {
        const char* quoi;
        const char* fichier;
        const char* lu;
        const char* refus;
        const char* compte;
    } cas[] = {
        {"articles", "Libellé;Prix\nCoude;3\n",
         "1 ligne trouvée dans ce fichier.\n\nColonnes reconnues :\n   • « Libellé » → Libellé\n   • « Prix » → Prix "
         "vendant\n",
         "Impossible de trouver la colonne des codes. Votre fichier doit avoir une colonne « Code », dont le titre "
         "est sur l'une de ses 10 premières lignes.",
         "SELECT COUNT(*) FROM article"},
        {"clients", "Téléphone;Ville;Remarques\n514-555-0101;Québec;x\n418-555-0101;Lévis;\n",
         "2 lignes trouvées dans ce fichier.\n\nColonnes reconnues :\n   • « Ville » → Ville\n   • « Téléphone » → "
         "Téléphone\n\nColonnes ignorées : Remarques\n",
         "Impossible de trouver la colonne des noms. Votre fichier doit avoir au moins une colonne « Nom » ou "
         "« Compagnie », dont le titre est sur l'une de ses 10 premières lignes.",
         "SELECT COUNT(*) FROM client"},
        {"clients", "Rue;Notes\n12 rue Saint-Jean;\n",
         "1 ligne trouvée dans ce fichier.\n\nColonnes reconnues :\n   (aucune)\n\nColonnes ignorées : Rue, Notes\n",
         "Impossible de trouver la colonne des noms. Votre fichier doit avoir au moins une colonne « Nom » ou "
         "« Compagnie », dont le titre est sur l'une de ses 10 premières lignes.",
         "SELECT COUNT(*) FROM client"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.fichier);
        const fs::path csv = racine() / "fichier.csv";
        test::ecrire_fichier(csv, k.fichier);
        // Taken again for each row, before the import, so the comparison does not rely on how many
        // clients or articles the database starts with.
        const std::int64_t avant = compter_engage(k.compte);
        test::DemandesScriptees d;
        d.choisir(q(csv)).cliquer(QMessageBox::Ok);
        f._importer(QString::fromLatin1(k.quoi));
        ASSERT_EQ(d.boites().size(), 1U);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Importer"));
        EXPECT_EQ(d.boite_no(0).icone, QMessageBox::Warning);
        // lu already ends with a line break, so the one added here makes the blank line between
        // what was read and the refusal.
        EXPECT_EQ(d.boite_no(0).texte.toStdString(),
                  std::string(k.lu) + "\n" + k.refus + " Rien n'a été importé.");
        // A position of -1 means that the box has no such button: the user is told, but cannot go
        // ahead with the import.
        EXPECT_EQ(d.boite_no(0).position(QMessageBox::Yes), -1);
        // The separate connection used below could not see rows left pending, so the window's own
        // connection is checked for an open transaction as well.
        EXPECT_FALSE(base().transaction_ouverte());
        EXPECT_EQ(compter_engage(k.compte), avant);
    }
}

// An English file's headings are recognised as the French ones are: Name,
// First name, Company name, Email, Phone, Mobile phone.
TEST_F(Rapports, ImportDUnFichierEnAnglais) {
    auto& f = ouvrir();
    const fs::path csv = racine() / "contacts.csv";
    // The columns are separated by commas here and by semicolons in the other files, so the
    // separator has to be worked out from each file.
    test::ecrire_fichier(csv, "Name,First name,Company name,Email,Phone,Mobile phone,Notes\n"
                              "Smith,Ann,Smith Plumbing,ann@smith.example,514-555-0101,514-555-0199,x\n");
    test::DemandesScriptees d;
    d.choisir(q(csv)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    f._importer(QStringLiteral("clients"));
    // Email comes before the phones in the file but after them in this list, which keeps the
    // import's own order of fields. With a single client the sentences about the province turn to
    // the singular.
    EXPECT_EQ(d.boite_no(0).texte,
              QStringLiteral("1 ligne trouvée dans ce fichier.\n\nColonnes reconnues :\n"
                             "   • « Name » → Nom\n   • « First name » → Prénom\n   • « Company name » → Compagnie\n"
                             "   • « Phone » → Téléphone\n   • « Mobile phone » → Cellulaire\n   • « Email » → Courriel\n\n"
                             "Colonnes ignorées : Notes\n\n"
                             "1 client dont le fichier ne dit pas la province : Smith Plumbing.\n"
                             "« Importer » laisse sa province à choisir sur sa fiche; « Importer et le mettre au Québec » lui donne "
                             "celle de l'entreprise.\n\n"
                             "Importer maintenant? Les doublons seront sautés et rien ne sera écrasé."));
    EXPECT_EQ(d.boite_no(1).texte,
              QStringLiteral("1 fiche importée.\n1 fiche sans province (le fichier ne la disait pas) : Smith "
                             "Plumbing. Choisissez-la sur sa fiche avant de lui facturer."));
    // Named as its card names it: by its company.
    EXPECT_EQ(compter_engage("SELECT COUNT(*) FROM client WHERE nom='Smith Plumbing' AND nom_famille='Smith' AND "
                             "prenom='Ann' AND compagnie='Smith Plumbing' "
                             "AND telephone='514-555-0101' AND cellulaire='514-555-0199'"),
              1);
}

TEST_F(Rapports, ImportDUnFichierVideOuIllisible) {
    auto& f = ouvrir();
    const fs::path vide = racine() / "vide.csv";
    // A heading line and nothing under it: the columns would be recognised, but there is no row to
    // import, and that is what the box says.
    test::ecrire_fichier(vide, "Nom;Prénom\n");
    test::DemandesScriptees d;
    d.choisir(q(vide)).cliquer(QMessageBox::Ok);
    f._importer(QStringLiteral("clients"));
    EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Ce fichier ne contient aucune ligne à importer."));
    // The same script goes on, so the box of this second import is number 1. The file does not
    // exist; the failure has to end in a box titled "Importer" and not in an exception that leaves
    // the window.
    d.choisir(q(racine() / "absent.xlsx")).cliquer(QMessageBox::Ok);
    f._importer(QStringLiteral("clients"));
    EXPECT_EQ(d.boite_no(1).titre, QStringLiteral("Importer"));
}

TEST_F(Rapports, ExportsCsv) {
    auto& f = ouvrir();
    struct Cas {
        const char* quoi;
        const char* entete;
    };
    for (const Cas& c : {Cas{"clients", "Nom;Prénom;Compagnie"}, Cas{"articles", "Code;Libellé;Description"},
                         Cas{"factures", "Numéro;Date;Client;Statut"}}) {
        const fs::path chemin = racine() / (std::string(c.quoi) + ".csv");
        test::DemandesScriptees d;
        d.choisir(q(chemin)).cliquer(QMessageBox::Ok);
        f._exporter(QString::fromLatin1(c.quoi));
        // The chooser opens in the company's reports folder.
        EXPECT_EQ(fs::path(d.posees()[0].depart.toStdString()).parent_path(), chemins::dossier_rapports()) << c.quoi;
        const std::string contenu = test::lire_fichier(chemin);
        // rfind with a position of 0 looks only at the very start, so this checks that the file
        // begins with the UTF-8 mark followed directly by the headings. Spreadsheets such as Excel
        // rely on that mark to read the accents properly.
        EXPECT_EQ(contenu.rfind("\xEF\xBB\xBF" + std::string(c.entete), 0), 0u) << c.quoi;
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Exporté"));
        EXPECT_TRUE(d.boite_no(0).texte.contains(QDir::toNativeSeparators(q(chemin))));
        // The name of the client is looked for only in the export of the clients; for the other
        // two the headings are enough.
        if (std::string(c.quoi) == "clients") {
            EXPECT_NE(contenu.find("Tremblay"), std::string::npos);
        }
    }
    test::DemandesScriptees d;
    // The folder "absent" was not created, so the file cannot be written there. The title tells
    // the outcomes apart: "Exporté" after a success, "Exporter" for this failure.
    d.choisir(q(racine() / "absent" / "x.csv")).cliquer(QMessageBox::Ok);
    f._exporter(QStringLiteral("clients"));
    EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Exporter"));
}

}  // namespace
