// The year end from the main window: the closing ceremony and its figures,
// the closed-years register (reopening with a reason, closing again, the
// journal), and the year-end package for the accountant on disk.

#include "support/annuler_patience.h"
#include "support/classeur_lu.h"
#include "support/fenetre_test.h"
#include "support/societe_exemple.h"

#include "app/annee/ceremonie.h"
#include "app/annee/registre.h"
#include "app/commun/chemin_affiche.h"
#include "app/commun/roles.h"
#include "app/rapports/paquet.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/taxes.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/pdf.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

// The bounds are ISO text, year first, so that comparing them as text in SQL also compares them as
// dates. Both days belong to the period.
constexpr char DU[] = "2025-01-01";
constexpr char AU[] = "2025-12-31";

// The "-" sends the extracted text to standard output instead of a file. A tool that is absent,
// slower than 30 seconds or in error is recorded as a failure without stopping the test; the
// caller then gets whatever was printed, possibly nothing.
std::string texte_pdf(const fs::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf.string()), QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext";
    EXPECT_EQ(p.exitCode(), 0) << pdf;
    return p.readAllStandardOutput().toStdString();
}

// Lists direct entries only, files and folders alike, by bare name. A folder that does not exist
// gives an empty set, so "nothing left" can be checked without knowing whether the parent was ever
// made. Being a set, it frees the comparisons from the order of the disk.
std::set<std::string> noms_dans(const fs::path& dossier) {
    std::set<std::string> noms;
    if (!fs::exists(dossier)) return noms;
    for (const auto& e : fs::directory_iterator(dossier)) noms.insert(e.path().filename().string());
    return noms;
}

// Starts each test from the same filled company and gives it the scripted period, the expected
// package folder and the count of closed years. The tests then work at two levels: through the
// main window with queued answers, or straight on the engine when the window adds nothing to what
// is checked.
class FinAnnee : public test::FenetreTest {
protected:
    // The base class goes first, because base() is used right after it. The commit makes the
    // sample visible to the second connections some tests open, and leaves no transaction pending
    // that would blur the later checks on transaction_ouverte().
    void SetUp() override {
        FenetreTest::SetUp();
        ids = test::remplir_atelier_lune(base());
        base().commit();
    }
    // Answers the period dialog of the ceremony with a period and a note.
    static std::function<int(QDialog&)> periode(QString du, QString au, QString note = {}) {
        // Captures by value: the answer runs only when the dialog opens, after the arguments of
        // this call are gone.
        return [=](QDialog& dlg) {
            test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("du"))
                ->setDate(QDate::fromString(du, Qt::ISODate));
            test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("au"))
                ->setDate(QDate::fromString(au, Qt::ISODate));
            // The note is looked up without insisting, so the same answer also serves a dialog
            // that has no such field.
            if (auto* n = dlg.findChild<QLineEdit*>(QStringLiteral("note"))) n->setText(note);
            return int(QDialog::Accepted);
        };
    }
    // Builds the expected path by hand instead of asking paquet_comptable::dossier, so a change in
    // the engine's naming shows up as a failure. The period is part of the last folder's name: two
    // periods of one company never share a folder.
    fs::path dossier_paquet(const std::string& entreprise = "Atelier Lune") const {
        return chemins::destination_sauvegarde_defaut() / fs::path(entreprise) / fs::path("Fermetures d'année") /
               fs::path("Fermeture année — " + entreprise + " — " + DU + " au " + AU);
    }
    // The package made from the Rapports menu for the year, announced ready;
    // one in place already is replaced when the user says so.
    static void paquet_du_menu(app::FenetrePrincipale& f, bool deja_la = false) {
        // The answers follow the order of the screens: the period, the question about the package
        // in place if there is one, then the announcement. Passing deja_la wrongly shifts the
        // queue and the count of boxes below.
        test::DemandesScriptees d;
        d.executer_avec(periode(DU, AU));
        if (deja_la) d.cliquer(QStringLiteral("Remplacer le paquet"));
        d.cliquer(QMessageBox::Ok);
        f._paquet_comptable();
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(d.boites().size(), deja_la ? 2u : 1u);
        EXPECT_EQ(d.boites().back().titre, QStringLiteral("Paquet prêt 📦"));
    }
    // A year is closed when its row has a ferme_le. Rows without one are left out, so this can be
    // lower than the plain number of rows in exercice.
    std::int64_t nb_exercices_fermes() {
        return base().valeur("SELECT COUNT(*) FROM exercice WHERE ferme_le IS NOT NULL").entier();
    }
    // In the order the sample returns them; a test picks an invoice by its position, such as
    // ids[2] for one that is still owed.
    std::vector<std::int64_t> ids;
};

TEST_F(FinAnnee, ChiffresDuMoteurNotesDeCreditSoustraites) {
    const auto c = fermeture::chiffres_periode(base(), DU, AU);
    // Four invoices and one credit note issued or paid; the cancelled one, the
    // quote and the draft do not count, nor the invoice of 2024-12-31.
    EXPECT_EQ(c.nb_documents, 5);
    // Recomputed from the rows, without the engine's sum: invoices add and credit notes subtract.
    // An invoice of 100 and a credit note of 20 must give 80, not 120.
    Decimal attendu;
    base().pour_chaque("SELECT type_doc, total FROM facture WHERE statut IN ('emise','payee') "
                       "AND type_doc IN ('facture','note_credit') AND date_emission BETWEEN ? AND ?",
                       {DU, AU}, [&](const bd::Ligne& l) {
                           attendu = l[0].texte() == "note_credit" ? attendu - l[1].decimal() : attendu + l[1].decimal();
                       });
    EXPECT_EQ(c.total_documents, attendu);
    // Expenses count by their date alone, with no status to filter.
    EXPECT_EQ(c.nb_depenses, base().valeur("SELECT COUNT(*) FROM depense WHERE date_depense BETWEEN ? AND ?", {DU, AU}).entier());
    // Bounds included: the last day alone holds the walk-in invoice of 06-15.
    EXPECT_EQ(fermeture::chiffres_periode(base(), "2025-06-15", "2025-06-15").nb_documents, 1);
    // Swapped bounds hold no day: the count is zero, not an error.
    EXPECT_EQ(fermeture::chiffres_periode(base(), AU, DU).nb_documents, 0);
}

TEST_F(FinAnnee, ExerciceFermeSeulementSurSesBornesExactes) {
    fermeture::fermer(base(), DU, AU);
    EXPECT_TRUE(fermeture::est_exercice_ferme(base(), DU, AU));
    // Half of a closed year is not itself a closed year: both bounds must match. This check
    // therefore says nothing about whether a given day falls in a closed period.
    EXPECT_FALSE(fermeture::est_exercice_ferme(base(), DU, "2025-06-30"));
    // Only one year exists here, so the query needs no filter to find its id.
    fermeture::rouvrir(base(), base().valeur("SELECT id FROM exercice").entier(), std::string("retard"));
    EXPECT_FALSE(fermeture::est_exercice_ferme(base(), DU, AU));
}

TEST_F(FinAnnee, CeremonieFermeAvecLesChiffresDuMoteurPuisRefuseUnPaiement) {
    auto& f = ouvrir();
    test::DemandesScriptees d;
    // After the period come three boxes: the explanation, the confirmation, then the announcement,
    // whose No declines the package. The spaces around the note are there to be trimmed.
    d.executer_avec(periode(DU, AU, QStringLiteral("  remis à ma comptable  ")))
        .cliquer(QMessageBox::Yes)
        .cliquer(QMessageBox::Yes)
        .cliquer(QMessageBox::No);
    f._fermer_annee();

    // Computed again after the closing and compared with the text shown before it: closing a year
    // must not alter the documents it counts.
    const auto c = fermeture::chiffres_periode(base(), DU, AU);
    const app::Boite comprendre = d.boite_no(0);
    EXPECT_EQ(comprendre.titre, QStringLiteral("Fermer l'année — comprendre"));
    EXPECT_EQ(comprendre.texte, app::annee::texte_comprendre(DU, AU, c));
    // The line checked below is written in the plural, so it needs at least two documents.
    ASSERT_GE(c.nb_documents, 2);
    // The amount is brought to two decimals before it becomes text, and a no-break space keeps the
    // dollar sign on its line.
    const QString ligne_docs = QStringLiteral("• %1 documents émis — %2\u00a0$")
                                   .arg(c.nb_documents)
                                   .arg(QString::fromStdString(c.total_documents.quantize(-2, Arrondi::DemiEloigne).texte()));
    EXPECT_TRUE(comprendre.texte.contains(ligne_docs)) << comprendre.texte.toStdString();
    EXPECT_EQ(d.boite_no(1).texte, QStringLiteral("Fermer l'année du 2025-01-01 au 2025-12-31 maintenant?"));
    EXPECT_EQ(d.boite_no(2).titre, QStringLiteral("Année fermée ✅"));

    // Committed, with the note trimmed.
    EXPECT_EQ(bd::connexion(chemins::chemin_bd()).valeur("SELECT COUNT(*) FROM exercice WHERE ferme_le IS NOT NULL").entier(), 1);
    EXPECT_EQ(base().valeur("SELECT note FROM exercice_evenement").texte(), "remis à ma comptable");

    // The musée's invoice of 2025-05-02 is still owed: a payment dated in the
    // closed year is refused with the engine's own sentence.
    try {
        factures::marquer_payee(base(), ids[2], std::string("2025-07-01"), std::string("Chèque"));
        // Reached only if the payment went through without throwing.
        FAIL() << "paiement accepté dans une année fermée";
    } catch (const ErreurValidation& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Ce paiement est daté dans une année fermée : il ne peut pas être enregistré. Au besoin, rouvrez "
                  "l'année dans « Années fermées… ».");
    }
    // Ends any transaction the refused payment may have begun on the shared connection.
    base().rollback();
}

TEST_F(FinAnnee, CeremonieArreteeOuRefuseeNeRienEcrit) {
    auto& f = ouvrir();
    {
        test::DemandesScriptees d;  // the explanation answered No
        d.executer_avec(periode(DU, AU)).cliquer(QMessageBox::No);
        f._fermer_annee();
    }
    {
        test::DemandesScriptees d;  // the confirmation answered No
        d.executer_avec(periode(DU, AU)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::No);
        f._fermer_annee();
    }
    // Checked after both refusals: neither No, early or late, may leave a closed year.
    EXPECT_EQ(nb_exercices_fermes(), 0);
    {
        // An inverted period is refused in the dialog, before any question;
        // the dialog comes back with the dates as they were given.
        test::DemandesScriptees d;
        // Both dialog answers serve a single call of _fermer_annee: the refusal box is dismissed,
        // then the ceremony opens its dialog again by itself.
        d.executer_avec(periode(AU, DU)).cliquer(QMessageBox::Ok);
        d.executer_avec([](QDialog& dlg) {
            // The dates are still inverted, as typed: nothing was swapped or reset for the user.
            // Rejecting this second dialog is what ends the ceremony.
            EXPECT_EQ(test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("du"))->date(), QDate(2025, 12, 31));
            EXPECT_EQ(test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("au"))->date(), QDate(2025, 1, 1));
            return int(QDialog::Rejected);
        });
        f._fermer_annee();
        // One box only, the refusal: neither the explanation nor the confirmation was reached.
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Fermer l'année"));
        EXPECT_TRUE(d.boite_no(0).texte.startsWith(
            QString::fromUtf8("Au : le 1er janvier 2025 vient avant le 31 décembre 2025 du champ « Du »")))
            << d.boite_no(0).texte.toStdString();
    }
    // Counts every row, closed or not, so a year created and left open would be caught too.
    EXPECT_EQ(base().valeur("SELECT COUNT(*) FROM exercice").entier(), 0);
    EXPECT_FALSE(base().transaction_ouverte());
}

// A period that cannot be closed (it overlaps a year kept, or is closed
// already) is said before any question, and the dialog comes back with its
// dates and its note as typed.
TEST_F(FinAnnee, UnePeriodeQuiNeSeFermePasRevientTelleQuelle) {
    fermeture::fermer(base(), DU, AU);
    base().commit();
    auto& f = ouvrir();
    // The first period shares July to December with the closed year without matching it; the
    // second has exactly its bounds. Each must get its own sentence, since the user mends them
    // differently.
    const struct {
        const char* du;
        const char* au;
        const char* phrase;
    } refusees[] = {
        {"2025-07-01", "2026-06-30", "Du, Au : la période chevauche un exercice existant."},
        {DU, AU, "Du, Au : cette année est déjà fermée."},
    };
    for (const auto& r : refusees) {
        // Names the period in the messages of a failure, as both cases run the same lines.
        SCOPED_TRACE(r.du);
        test::DemandesScriptees d;
        d.executer_avec(periode(r.du, r.au, QStringLiteral("Reçu du comptable"))).cliquer(QMessageBox::Ok);
        d.executer_avec([&](QDialog& dlg) {
            // Compared as text, so the way the field writes the date is checked along with its
            // value.
            EXPECT_EQ(test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("du"))->text(), r.du);
            EXPECT_EQ(test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("au"))->text(), r.au);
            EXPECT_EQ(test::trouver<QLineEdit>(dlg, QStringLiteral("note"))->text(), QStringLiteral("Reçu du comptable"));
            return int(QDialog::Rejected);
        });
        f._fermer_annee();
        ASSERT_EQ(d.boites().size(), 1u) << "aucune question avant le refus";
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Fermer l'année"));
        EXPECT_EQ(d.boite_no(0).texte,
                  QString::fromUtf8(r.phrase) + QStringLiteral("\n\nCorrigez la période : rien n'a été fait."));
    }
    // Still the single year closed at the start: no refused period left a row behind.
    EXPECT_EQ(base().valeur("SELECT COUNT(*) FROM exercice").entier(), 1);
    EXPECT_FALSE(base().transaction_ouverte());
}

// One register and one table live through the whole test, so each block starts from the state the
// previous one left: two closed years, then the newer one reopened, then closed again. The blocks
// cannot be reordered.
TEST_F(FinAnnee, RegistreRouvreAvecRaisonEtRefermeAvecJournal) {
    fermeture::fermer(base(), DU, AU);
    fermeture::fermer(base(), "2024-01-01", "2024-12-31");
    base().commit();
    int rafraichi = 0;
    // The register asks for the connection through a function instead of holding it, and calls the
    // second function after a change; the counter records those calls.
    app::annee::RegistreAnnees reg([this]() -> bd::Connexion& { return base(); }, [&] { ++rafraichi; });
    QTableWidget* t = reg.table();
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("2025-01-01"));  // newest first
    EXPECT_TRUE(t->item(0, 2)->text().startsWith(QStringLiteral("🔒 Fermée le ")));
    // Only the length is compared, so any date of ten characters fits, whatever day the closing
    // was recorded.
    EXPECT_EQ(t->item(0, 2)->text().size(), QStringLiteral("🔒 Fermée le 2026-06-15").size());
    // The first cell carries the state as a flag, true for a closed year, apart from the text
    // shown to the user.
    EXPECT_TRUE(t->item(0, 0)->data(app::ROLE_TYPE).toBool());

    {
        test::DemandesScriptees d;  // nothing selected
        d.cliquer(QMessageBox::Ok);
        reg.rouvrir();
        EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Choisissez une année."));
    }
    t->setCurrentCell(0, 0);
    {
        test::DemandesScriptees d;  // a blank reason reopens nothing
        // The user agrees to reopen, gives only spaces as the reason, then dismisses the refusal.
        // Spaces must count as no reason at all.
        d.cliquer(QMessageBox::Yes).saisir(QStringLiteral("   ")).cliquer(QMessageBox::Ok);
        reg.rouvrir();
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Rouvrir une année fermée"));
        EXPECT_TRUE(d.boite_no(0).texte.startsWith(QStringLiteral("Rouvrir l'année du 2025-01-01 au 2025-12-31?\n\n")));
        EXPECT_EQ(d.boite_no(1).texte,
                  QStringLiteral("Sans raison, pas de réouverture — c'est la trace qui fait le sérieux."));
    }
    // Both years are still closed: the Yes alone changed nothing.
    EXPECT_EQ(nb_exercices_fermes(), 2);
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Yes).saisir(QStringLiteral("  reçu en retard  "));
        reg.rouvrir();
    }
    // The same table shows the new state without being opened again, so the register reloads
    // itself after a change.
    EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("🔓 Rouverte"));
    // This column counts the reopenings: it goes to 1 here, and closing the year again further
    // down leaves it at 1.
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("1"));
    // Called once, for the reopening that succeeded; the missing choice and the blank reason did
    // not trigger it.
    EXPECT_EQ(rafraichi, 1);
    // Read through another connection, which proves the reason is committed, and without the
    // spaces typed around it.
    EXPECT_EQ(bd::connexion(chemins::chemin_bd())
                  .valeur("SELECT note FROM exercice_evenement WHERE evenement='reouverture'")
                  .texte(),
              "reçu en retard");
    {
        test::DemandesScriptees d;  // already open
        // The row is chosen again before each action, so that no step depends on the selection
        // surviving a reload of the table.
        t->setCurrentCell(0, 0);
        d.cliquer(QMessageBox::Ok);
        reg.rouvrir();
        EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Cette année est déjà ouverte."));
    }
    {
        test::DemandesScriptees d;  // closed again with an empty note
        t->setCurrentCell(0, 0);
        // Closing again accepts an empty note, where reopening insists on a reason.
        d.saisir(QString());
        reg.refermer();
    }
    EXPECT_TRUE(t->item(0, 2)->text().startsWith(QStringLiteral("🔒 Fermée le ")));
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("1"));
    {
        test::DemandesScriptees d;
        t->setCurrentCell(0, 0);
        d.cliquer(QMessageBox::Ok);
        reg.journal();
        const QStringList lignes = d.boite_no(0).texte.split(QLatin1Char('\n'));
        // Closing, reopening, closing: three events, oldest first. Nothing is replaced when the
        // year changes state, and an event without a note ends at its name, with no dash after it.
        ASSERT_EQ(lignes.size(), 3);
        EXPECT_TRUE(lignes[0].endsWith(QStringLiteral(" — FERMETURE")));
        // When, as the program writes a moment.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} à \\d{2} h \\d{2} — FERMETURE$"))
                        .match(lignes[0])
                        .hasMatch())
            << lignes[0].toStdString();
        EXPECT_TRUE(lignes[1].endsWith(QStringLiteral(" — RÉOUVERTURE — reçu en retard")));
        EXPECT_TRUE(lignes[2].endsWith(QStringLiteral(" — FERMETURE")));
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Journal — trace permanente"));
    }
    {
        test::DemandesScriptees d;  // closed already
        // The second row is the older year, which stayed closed throughout.
        t->setCurrentCell(1, 0);
        d.cliquer(QMessageBox::Ok);
        reg.refermer();
        EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Cette année est déjà fermée."));
    }
}

TEST_F(FinAnnee, PaquetApresLaCeremonieTientToutSesFichiers) {
    auto& f = ouvrir();
    test::DemandesScriptees d;
    // The first Yes passes the explanation, the second confirms the closing and the third accepts
    // the package offered by the announcement.
    d.executer_avec(periode(DU, AU)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes);
    d.cliquer(QMessageBox::Ok);  // "Paquet prêt 📦"
    f._fermer_annee();

    const fs::path dossier = dossier_paquet();
    ASSERT_TRUE(fs::is_directory(dossier)) << dossier;
    const std::string nom = dossier.filename().string();
    // The full set is compared, so a leftover working file fails the test just as a missing one
    // does. The copy of the data bears the day it was made, not the end of the period.
    EXPECT_EQ(noms_dans(dossier), (std::set<std::string>{nom + " — Rapport.xlsx", "Factures PDF",
                                                          "Donnees au 2026-06-15.db", "LISEZMOI.txt"}));
    // A list and not a set: the order of the tabs is part of what is checked.
    EXPECT_EQ(test::ClasseurLu(dossier / fs::path(nom + " — Rapport.xlsx")).onglets(),
              (std::vector<std::string>{"Sommaire", "Factures", "Dépenses", "Taxes", "État des résultats", "Inventaire"}));

    // One PDF per invoice or credit note issued, paid or cancelled in the year.
    const auto docs = paquet_comptable::documents(base(), DU, AU);
    // Six here against five in the figures of the same period: the cancelled document has its PDF
    // although it counts in no total.
    ASSERT_EQ(docs.size(), 6u);
    std::set<std::string> attendus;
    for (const auto& doc : docs) attendus.insert(doc.fichier);
    EXPECT_EQ(noms_dans(dossier / "Factures PDF"), attendus);
    for (const auto& doc : docs) {
        // Reads each PDF back to make sure that the number in its name is also on the page, so no
        // document landed under another one's name.
        const std::string texte = texte_pdf(dossier / "Factures PDF" / fs::path(doc.fichier));
        EXPECT_NE(texte.find(doc.numero), std::string::npos) << doc.fichier << "\n" << texte;
    }
    for (const auto& doc : docs) {
        if (doc.type_doc == "note_credit") {
            EXPECT_EQ(doc.fichier, "Note de crédit " + doc.numero + ".pdf");
        }
    }

    // The copy opens and holds the documents.
    EXPECT_EQ(bd::verifier_sauvegarde(dossier / "Donnees au 2026-06-15.db"),
              base().valeur("SELECT COUNT(*) FROM facture").entier());

    const std::string lisez = test::lire_fichier(dossier / "LISEZMOI.txt");
    // The UTF-8 byte order mark, by which text editors on Windows recognise the accents.
    EXPECT_EQ(lisez.substr(0, 3), "\xEF\xBB\xBF");
    // The year was closed a moment earlier by the same ceremony, and the read-me must say so.
    EXPECT_NE(lisez.find("L'année correspondante est FERMÉE dans Zelo"), std::string::npos);
    EXPECT_NE(lisez.find("Inventaire (photo du moment)"), std::string::npos);
    EXPECT_EQ(d.boites().back().titre, QStringLiteral("Paquet prêt 📦"));
    ASSERT_FALSE(d.urls().empty());
    EXPECT_EQ(d.urls().back().toLocalFile().toStdString(), dossier.string());
}

TEST_F(FinAnnee, PaquetDuMenuPourUnePeriodeOuverteResteNeutre) {
    auto& f = ouvrir();
    test::DemandesScriptees d;
    // No closed year: the last completed fiscal year is offered (2025 on 2026-06-15),
    // under one line saying what the package holds and where it goes.
    const QString ou = QString::fromStdString(dossier_paquet().parent_path().string());
    d.executer_avec([&](QDialog& dlg) {
        EXPECT_EQ(test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("du"))->date(), QDate(2025, 1, 1));
        EXPECT_EQ(test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("au"))->date(), QDate(2025, 12, 31));
        QStringList textes;
        // The texts of all labels are joined, so the check does not depend on which label carries
        // the sentence.
        for (QLabel* l : dlg.findChildren<QLabel*>()) textes << l->text();
        const QString tout = textes.join(QLatin1Char('\n'));
        EXPECT_TRUE(tout.contains(QStringLiteral("Un rapport Excel, le PDF de chaque document et une copie de vos données")))
            << tout.toStdString();
        // Shown as every box shows a path: it wraps only after a separator.
        EXPECT_TRUE(tout.contains(app::chemin_affiche(ou))) << tout.toStdString();
        return int(QDialog::Accepted);
    });
    d.cliquer(QMessageBox::Ok);
    f._paquet_comptable();
    const std::string lisez = test::lire_fichier(dossier_paquet() / "LISEZMOI.txt");
    // Both ways round: the word for a closed year is absent, and the read-me says plainly that
    // this period is not one.
    EXPECT_EQ(lisez.find("FERMÉE"), std::string::npos);
    EXPECT_NE(lisez.find("n'est pas une année fermée"), std::string::npos);
}

// The package counts its steps under its bar; "Annuler" midway through the
// PDFs lets those being drawn finish, then drops what was made: no package
// folder, nothing of the work left beside where it would go, no folder
// opens, and the user is told. Made again, it is whole.
TEST_F(FinAnnee, PaquetAnnuleNeLaisseRienAMoitie) {
    auto& f = ouvrir();
    const auto docs = paquet_comptable::documents(base(), DU, AU);
    ASSERT_EQ(docs.size(), 6u);
    {
        // Must exist before the package starts, as it waits for the window with this text and
        // presses its button while the work runs.
        test::AnnulerAMiChemin annuleur(QStringLiteral("Préparation du paquet — patientez…"));
        test::DemandesScriptees d;
        d.executer_avec(periode(DU, AU)).cliquer(QMessageBox::Ok);
        f._paquet_comptable();
        // Without this the checks that follow could pass or fail for reasons that have nothing to
        // do with a cancellation.
        ASSERT_TRUE(annuleur.annule());
        // Eight steps in all: the six PDFs and two more. The last count seen, 4, shows that the
        // work stopped at half.
        EXPECT_EQ(annuleur.comptes.front(), QStringLiteral("0 sur 8"));
        EXPECT_EQ(annuleur.comptes.back(), QStringLiteral("4 sur 8"));
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Paquet"));
        EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Paquet annulé : rien n'a été mis en place, et un paquet déjà "
                                                      "prêt pour cette période est resté tel quel."));
        EXPECT_TRUE(d.urls().empty());
    }
    const fs::path d = dossier_paquet();
    EXPECT_FALSE(fs::exists(d));
    // Holds whether the parent folder was made and emptied or never made.
    EXPECT_TRUE(noms_dans(d.parent_path()).empty());
    EXPECT_FALSE(base().transaction_ouverte());

    // No question about an older package is expected here: the cancelled run must not pass for
    // one.
    paquet_du_menu(f);
    EXPECT_EQ(noms_dans(d / "Factures PDF").size(), docs.size());
    EXPECT_TRUE(fs::exists(d / "LISEZMOI.txt"));
}

TEST_F(FinAnnee, PdfManquantSignaleSansAnnoncerUnPaquetComplet) {
    auto& f = ouvrir();
    const auto docs = paquet_comptable::documents(base(), DU, AU);
    // Atomic so that the count stays right even if the renderer is called from several threads.
    std::atomic<int> appels = 0;
    // A renderer that writes nothing for the second document and half a file
    // for the third.
    const paquet_comptable::EcrirePdf rendu = [&](bd::Connexion&, std::int64_t id, const fs::path& chemin) {
        ++appels;
        if (id == docs[1].id) throw Erreur("imprimante absente");
        // %%EOF is the marker that ends a PDF; its absence is what tells the third file from a
        // finished one.
        test::ecrire_fichier(chemin, id == docs[2].id ? std::string("%PDF-1.4\ncoupé") : std::string("%PDF-1.4\n%%EOF\n"));
    };
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    app::rapports::paquet_comptable(&f, base(), QString::fromLatin1(DU), QString::fromLatin1(AU), rendu);
    // All six are attempted: one document that fails does not deprive the user of the others.
    EXPECT_EQ(appels, 6);
    ASSERT_EQ(d.boites().size(), 1u);
    const app::Boite b = d.boite_no(0);
    EXPECT_EQ(b.titre, QStringLiteral("Paquet"));
    EXPECT_TRUE(b.texte.contains(QString::fromStdString("Factures PDF/" + docs[1].fichier))) << b.texte.toStdString();
    EXPECT_TRUE(b.texte.contains(QString::fromStdString("Factures PDF/" + docs[2].fichier)));
    // The read-me is listed among what is lacking, because it is not written for a package with
    // gaps.
    EXPECT_TRUE(b.texte.contains(QStringLiteral("LISEZMOI.txt")));
    // The half-written PDF is not left there under its final name, where it would look like a good
    // one.
    EXPECT_FALSE(fs::exists(dossier_paquet() / "Factures PDF" / fs::path(docs[2].fichier)));
    // Neither the read-me nor the copy of the data is in place, and no folder opens: nothing
    // suggests a package ready to send.
    EXPECT_FALSE(fs::exists(dossier_paquet() / "LISEZMOI.txt"));
    EXPECT_FALSE(fs::exists(dossier_paquet() / "Donnees au 2026-06-15.db"));
    EXPECT_TRUE(d.urls().empty());
}

TEST_F(FinAnnee, NomDEntrepriseAvecBarreObliqueDonneUnSeulDossier) {
    // Left in the path, the slash would split the name into two nested folders. It is dropped, not
    // replaced, so A/B becomes AB.
    base().executer("UPDATE emetteur SET nom_commercial='Plomberie A/B'");
    base().commit();
    const fs::path dossier = paquet_comptable::dossier(base(), DU, AU);
    EXPECT_EQ(dossier, dossier_paquet("Plomberie AB"));
    // Works on the engine alone, with a renderer that writes the shortest file accepted as a whole
    // PDF, which spares the real drawing.
    const auto p = paquet_comptable::preparer(base(), DU, AU, [](bd::Connexion&, std::int64_t, const fs::path& chemin) {
        test::ecrire_fichier(chemin, "%PDF-1.4\n%%EOF\n");
    });
    EXPECT_TRUE(fs::exists(p.lisezmoi));
    EXPECT_EQ(p.pdfs.size(), 6u);
}

// A package folder left by an older run stopped half way: the new package
// replaces it, the program's own leftovers go with it (under its own names,
// private as it writes them), and the user's files are carried into the new
// one, byte for byte; a copy of the data no read-me names is kept as theirs.
TEST_F(FinAnnee, PaquetRepriseApresUnArretRetireSesRestes) {
    const fs::path d = dossier_paquet();
    const fs::path pdf = d / "Factures PDF";
    // The shape of a working name: sixteen hexadecimal digits and .en_cours, added after the final
    // name of the file being written.
    const std::string jeton = ".0123456789abcdef.en_cours";
    const std::string classeur = "Fermeture année — Atelier Lune — " + std::string(DU) + " au " + AU + " — Rapport.xlsx";
    // Covers the copy of the data, the workbook, the read-me and a PDF, each caught in the middle
    // of its writing, plus an older copy under its final name, which no read-me claims.
    for (const fs::path& reste : {d / "Donnees au 2026-01-03.db", d / "Donnees au 2026-01-03.db-journal",
                                  d / ("Donnees au 2026-06-15.db" + jeton), d / ("Donnees au 2026-06-15.db" + jeton + "-journal"),
                                  d / ".LISEZMOI.txt.a1B2c3", d / (classeur + jeton),
                                  d / (classeur + jeton + ".nombres.en_cours"), pdf / ("Facture 2026-001.pdf" + jeton)}) {
        test::ecrire_fichier(reste, "reste");
        // Without this the mode would depend on the umask, and the files would not look like the
        // program's own.
        fs::permissions(reste, fs::perms::owner_read | fs::perms::owner_write);
    }
    test::ecrire_fichier(d / "notes du comptable.txt", "à moi");
    // Starts like a copy of the data but ends in .txt: a clean-up that went by the beginning of
    // the name alone would take it.
    test::ecrire_fichier(pdf / "Donnees au 2026-01-03.db.txt", "à moi aussi");
    const auto p = paquet_comptable::preparer(base(), DU, AU, [](bd::Connexion&, std::int64_t, const fs::path& chemin) {
        test::ecrire_fichier(chemin, "%PDF-1.4\n%%EOF\n");
    });
    EXPECT_EQ(p.dossier, d);
    std::vector<std::string> copies, en_cours;
    // Goes down into the PDF folder too, where one of the leftovers was placed.
    for (const auto& e : fs::recursive_directory_iterator(d)) {
        const std::string nom = e.path().filename().string();
        if (nom.starts_with("Donnees au ") && nom.ends_with(".db")) copies.push_back(nom);
        if (nom.ends_with(".en_cours") || nom.starts_with(".")) en_cours.push_back(nom);
    }
    // The disk gives its entries in no set order, hence the sort before comparing lists.
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies, (std::vector<std::string>{"Donnees au 2026-01-03.db", p.copie.filename().string()}));
    // front() is evaluated only when the check fails, so it is never called on an empty list.
    EXPECT_TRUE(en_cours.empty()) << en_cours.front();
    // The bytes are those written above: the older copy was carried over, not made afresh under
    // the same name.
    EXPECT_EQ(test::lire_fichier(d / "Donnees au 2026-01-03.db"), "reste");
    EXPECT_EQ(test::lire_fichier(d / "notes du comptable.txt"), "à moi");
    EXPECT_EQ(test::lire_fichier(pdf / "Donnees au 2026-01-03.db.txt"), "à moi aussi");
    EXPECT_EQ(noms_dans(d.parent_path()), (std::set<std::string>{d.filename().string()}));
}

// A package made again for the same period is asked first: "Garder l'ancien"
// changes nothing; "Remplacer le paquet" replaces it whole, the same day or
// later: its report, its PDFs and its one copy of the data, which its read-me
// names, with the files the user added carried over. A run stopped half way
// leaves the package in place as it was.
TEST_F(FinAnnee, UnNouveauPaquetRemplaceLAncienEnEntier) {
    auto& f = ouvrir();
    const fs::path d = dossier_paquet();
    paquet_du_menu(f);
    test::ecrire_fichier(d / "notes du comptable.txt", "à moi");
    test::ecrire_fichier(d / "Factures PDF" / "reçu scanné.pdf", "%PDF-1.4 à moi");
    // Maps the path of each file, relative to the package, to its bytes. Two equal maps mean that
    // no file was added, removed, renamed or altered; empty folders do not show.
    const auto contenu = [&] {
        std::map<std::string, std::string> c;
        for (const auto& e : fs::recursive_directory_iterator(d)) {
            if (e.is_regular_file()) c[e.path().lexically_relative(d).string()] = test::lire_fichier(e.path());
        }
        return c;
    };
    const auto premier = contenu();
    {
        test::DemandesScriptees q;
        q.executer_avec(periode(DU, AU)).cliquer(QStringLiteral("Garder l'ancien"));
        f._paquet_comptable();
        ASSERT_EQ(q.boites().size(), 1U);
        EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Paquet"));
        // The default button is the one that keeps the old package, so pressing Enter by reflex
        // replaces nothing.
        EXPECT_EQ(q.boite_no(0).defaut, q.boite_no(0).position(QStringLiteral("Garder l'ancien")));
        EXPECT_EQ(q.boite_no(0).texte.toStdString(),
                  "Un paquet est déjà prêt pour cette période :\n« " + d.filename().string() +
                      " »\n\nLe préparer de nouveau le remplace au complet : son rapport, ses PDF et sa copie des "
                      "données. Les fichiers que vous y avez ajoutés vous-même y restent. Si votre comptable a déjà "
                      "reçu l'ancien, envoyez-lui le nouveau.");
    }
    // Compared with the contents taken before the question, the two files added by the user
    // included.
    EXPECT_EQ(contenu(), premier);

    // A type of the test's own, so the exception caught below can only be the stop thrown here and
    // not an error of the engine.
    struct Arret : std::runtime_error {
        Arret() : std::runtime_error("arrêt") {}
    };
    const auto ecrire = [](bd::Connexion&, std::int64_t, const fs::path& chemin) {
        test::ecrire_fichier(chemin, "%PDF-1.4\n%%EOF\n");
    };
    // Stopped once its copy is written, before its read-me.
    EXPECT_THROW(paquet_comptable::preparer(base(), DU, AU, ecrire,
                                            [](const paquet_comptable::Avancement& a) {
                                                // The progress callback is the way in: throwing from
                                                // it interrupts the run exactly at the chosen step.
                                                if (a.etape == paquet_comptable::Avancement::Etape::Lisezmoi)
                                                    throw Arret();
                                            }),
                 Arret);
    EXPECT_EQ(contenu(), premier);
    // The work of the stopped run was done beside the package, and none of it may remain there.
    EXPECT_EQ(noms_dans(d.parent_path()), (std::set<std::string>{d.filename().string()}));

    // Replaced once on the same day, when the new copy bears the name of the old one, then again
    // with the clock moved on, when the names differ.
    paquet_du_menu(f, true);
    horloge::fixer(QDateTime(QDate(2026, 7, 2), QTime(9, 0)));
    paquet_du_menu(f, true);
    std::set<std::string> copies;
    for (const std::string& nom : noms_dans(d)) {
        if (!nom.starts_with("Donnees au ")) continue;
        copies.insert(nom);
        EXPECT_EQ(bd::verifier_sauvegarde(d / nom), base().valeur("SELECT COUNT(*) FROM facture").entier()) << nom;
    }
    // The June copy is gone: the read-me in place named it, which marks it as the program's own
    // and not as a file of the user.
    EXPECT_EQ(copies, (std::set<std::string>{"Donnees au 2026-07-02.db"}));
    const std::string lisez = test::lire_fichier(d / "LISEZMOI.txt");
    EXPECT_NE(lisez.find("« Donnees au 2026-07-02.db » : une copie des données au moment du paquet."), std::string::npos)
        << lisez;
    EXPECT_EQ(test::lire_fichier(d / "notes du comptable.txt"), "à moi");
    EXPECT_EQ(test::lire_fichier(d / "Factures PDF" / "reçu scanné.pdf"), "%PDF-1.4 à moi");
    // One more than the documents: the scanned receipt the user put among the PDFs.
    EXPECT_EQ(noms_dans(d / "Factures PDF").size(), paquet_comptable::documents(base(), DU, AU).size() + 1);
    EXPECT_EQ(noms_dans(d.parent_path()), (std::set<std::string>{d.filename().string()}));
}

// A replacement stopped at each of its steps: the package in place is whole
// (the one before, or the new one), its name never missing; the next run
// finishes it: one package, the new one, the user's files in it, nothing of
// the work left beside it.
TEST_F(FinAnnee, UnRemplacementArreteAChaqueEtapeSAcheve) {
    const fs::path d = dossier_paquet();
    const auto ecrire = [](bd::Connexion&, std::int64_t, const fs::path& chemin) {
        test::ecrire_fichier(chemin, "%PDF-1.4\n%%EOF\n");
    };
    struct Arret : std::runtime_error {
        Arret() : std::runtime_error("arrêt") {}
    };
    // Tells whether the package in place is whole without assuming which one it is: after a stop
    // it may be the old or the new. The name of the copy is therefore read from the read-me, and
    // that very file must open.
    const auto entier = [&](const char* quand) {
        SCOPED_TRACE(quand);
        ASSERT_TRUE(fs::exists(d / "LISEZMOI.txt"));
        const std::string lisez = test::lire_fichier(d / "LISEZMOI.txt");
        const auto debut = lisez.find("« Donnees au ");
        ASSERT_NE(debut, std::string::npos);
        // Skips three bytes, two for the opening quotation mark in UTF-8 and one for the space.
        // With debut at 100 and the closing " »" found at 127, the name starts at 103 and is 127 -
        // 100 - 3 = 24 bytes long, the length of "Donnees au 2026-06-15.db".
        const std::string copie = lisez.substr(debut + 3, lisez.find(" »", debut) - debut - 3);
        EXPECT_NO_THROW(bd::verifier_sauvegarde(d / copie)) << copie;
        EXPECT_TRUE(fs::exists(d / (d.filename().string() + " — Rapport.xlsx")));
        EXPECT_EQ(test::lire_fichier(d / "notes du comptable.txt"), "à moi");
    };
    for (const char* etape : {"remplacement:nouveau prêt", "remplacement:échangés", "remplacement:nouveau en place",
                              "remplacement:ancien à jeter"}) {
        SCOPED_TRACE(etape);
        // Each step starts from an empty place, with a June package holding a note of the user.
        // The clock then moves to July, so the names of the two copies tell the old package from
        // the new one.
        fs::remove_all(d.parent_path());
        horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        paquet_comptable::preparer(base(), DU, AU, ecrire);
        test::ecrire_fichier(d / "notes du comptable.txt", "à moi");
        horloge::fixer(QDateTime(QDate(2026, 7, 2), QTime(9, 0)));
        bool arrete = false;
        // The engine calls this hook with the name of each step it reaches. The flag makes it
        // throw only the first time, so the chosen step is interrupted once.
        paquet_comptable::detail::point_de_coupure = [&](std::string_view e) {
            if (e == etape && !arrete) {
                arrete = true;
                throw Arret();
            }
        };
        EXPECT_THROW(paquet_comptable::preparer(base(), DU, AU, ecrire), Arret);
        // The hook outlives this turn of the loop while its function refers to local variables, so
        // it must be emptied before they go; the next run also has to go through unhindered.
        paquet_comptable::detail::point_de_coupure = {};
        // Shows that the engine did announce a step under this name.
        EXPECT_TRUE(arrete);
        entier("après l'arrêt");
        // The engine itself must still find a package for the period, whatever the step of the
        // stop.
        EXPECT_TRUE(paquet_comptable::existe(base(), DU, AU));
        // An ordinary run with no special recovery call: preparing the package again is enough to
        // settle what was left.
        const auto p = paquet_comptable::preparer(base(), DU, AU, ecrire);
        entier("repris");
        EXPECT_EQ(p.copie, d / "Donnees au 2026-07-02.db");
        std::set<std::string> copies;
        for (const std::string& nom : noms_dans(d)) {
            if (nom.starts_with("Donnees au ")) copies.insert(nom);
        }
        // Only the July copy: neither the June one nor a second July one survived the
        // interruption.
        EXPECT_EQ(copies, (std::set<std::string>{"Donnees au 2026-07-02.db"}));
        EXPECT_EQ(noms_dans(d.parent_path()), (std::set<std::string>{d.filename().string()}));
    }
}

// The user tidies the package folder and deletes its read-me: its copy of
// the data can no longer be told from one of the user's, and is kept.
TEST_F(FinAnnee, UnPaquetSansSonLisezmoiGardeSaCopie) {
    auto& f = ouvrir();
    const fs::path d = dossier_paquet();
    paquet_du_menu(f);
    // Kept in full, to show later that the copy was carried over byte for byte.
    const std::string premiere = test::lire_fichier(d / "Donnees au 2026-06-15.db");
    fs::remove(d / "LISEZMOI.txt");
    horloge::fixer(QDateTime(QDate(2026, 7, 2), QTime(9, 0)));
    // The question is still asked: a package without its read-me counts as one already there.
    paquet_du_menu(f, true);
    EXPECT_EQ(test::lire_fichier(d / "Donnees au 2026-06-15.db"), premiere);
    std::set<std::string> copies;
    for (const std::string& nom : noms_dans(d)) {
        if (nom.starts_with("Donnees au ")) copies.insert(nom);
    }
    // Both copies are present, the kept one and the new one; had the read-me been there, only the
    // July copy would remain.
    EXPECT_EQ(copies, (std::set<std::string>{"Donnees au 2026-06-15.db", "Donnees au 2026-07-02.db"}));
}

// A company restored from another computer whose first backup place is
// that computer's: the package is refused with a sentence, and nothing is
// made in that place.
TEST_F(FinAnnee, PaquetRefuseDansLeDossierDUnAutreOrdinateur) {
    // The process number makes a folder name that is not expected to exist on the machine running
    // the tests.
    const fs::path ancien = fs::path("/home") / ("zelo-ancien-" + std::to_string(::getpid())) / "Zelo" / "Sauvegardes";
    // Checked beforehand, as its absence at the end would otherwise prove nothing. Two levels up
    // from the backup place is the folder that bears the process number.
    ASSERT_FALSE(fs::exists(ancien.parent_path().parent_path()));
    // The setting is written straight to the database, as a restored company would bring it, and
    // committed before the window opens.
    sauvegarde::ecrire_reglages(base(), {"auto", ancien.string(), ""});
    base().commit();
    auto& f = ouvrir();
    test::DemandesScriptees d;
    d.executer_avec(periode(DU, AU)).cliquer(QMessageBox::Ok);
    f._paquet_comptable();
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boites()[0].titre, QStringLiteral("Paquet"));
    EXPECT_EQ(d.boites()[0].texte.toStdString(), "Le 1er endroit de sauvegarde n'existe pas sur cet ordinateur : « " +
                                                     ancien.string() +
                                                     " ». Choisissez-en un autre dans ⚙ Paramètres → Sauvegarde.");
    // Looks at the top of the path, so even an intermediate folder made on the way would be
    // caught.
    EXPECT_FALSE(fs::exists(ancien.parent_path().parent_path()));
    EXPECT_TRUE(d.urls().empty());
}

TEST(LisezMoi, TiretsLimitesA70) {
    const std::string nom(90, 'x');
    const std::string t = paquet_comptable::texte_lisezmoi(nom, "2026-06-15", true);
    // Starts after the title and its line break. The 71 characters are 70 signs and the end of the
    // line, so a 71st sign would fail the comparison; an underline as long as the title would have
    // 90.
    EXPECT_EQ(t.substr(nom.size() + 1, 71), std::string(70, '=') + "\n");
}

// What the read-me says of the taxes: nothing for a period wholly
// registered; which part the return covers when only part of it is; that
// there is nothing to declare when none is.
TEST(LisezMoi, LaPartieDeLaPeriodeQueCouvreLaDeclaration) {
    using P = taxes::PartieRegime;
    // Builds the read-me of a period that is not closed, changing only the tax parts, so the
    // differences between the texts come from those parts alone.
    const auto texte = [](std::vector<P> parties) {
        return paquet_comptable::texte_lisezmoi("Paquet", "2026-01-15", false, {}, {std::move(parties)});
    };
    const std::string inscrite = texte({P{"2025-01-01", "2025-12-31", taxes::Regime::inscrit}});
    EXPECT_EQ(inscrite.find("Taxes :"), std::string::npos) << inscrite;
    // Identical to the read-me made without any tax information: a period registered from end to
    // end adds not a single character.
    EXPECT_EQ(inscrite, paquet_comptable::texte_lisezmoi("Paquet", "2026-01-15", false));

    // Registered, then not, then registered again: the two outer parts must be joined in one
    // sentence, and the middle one named as the part left out of the return.
    const std::string sortie = texte({P{"2025-01-01", "2025-03-31", taxes::Regime::inscrit},
                                      P{"2025-04-01", "2025-08-31", taxes::Regime::petit_fournisseur},
                                      P{"2025-09-01", "2025-12-31", taxes::Regime::inscrit}});
    // The blank lines and the start of the next paragraph are part of the expected text, which
    // fixes the place of the tax paragraph as well as its words.
    EXPECT_NE(sortie.find("\n\nTaxes : l'entreprise était inscrite aux taxes du 2025-01-01 au 2025-03-31 · du "
                          "2025-09-01 au 2025-12-31 seulement. L'onglet Taxes donne la déclaration TPS-TVQ de cette "
                          "partie; les ventes et les dépenses de la partie non inscrite (du 2025-04-01 au 2025-08-31) "
                          "y sont montrées à part, hors déclaration, et les taxes payées sur ces dépenses font partie "
                          "de leur coût.\n\nCette période n'est pas une année fermée"),
              std::string::npos)
        << sortie;

    const std::string aucune = texte({P{"2025-01-01", "2025-12-31", taxes::Regime::petit_fournisseur}});
    // With no registered part at all there are no dates to give, so the sentence speaks of the
    // whole period.
    EXPECT_NE(aucune.find("\n\nTaxes : l'entreprise n'était pas inscrite aux taxes durant cette période (petit "
                          "fournisseur) — aucune déclaration TPS-TVQ. Les taxes payées sur les dépenses ne se "
                          "récupèrent pas : elles font partie de leur coût.\n\n"),
              std::string::npos)
        << aucune;
}

}  // namespace
