// A document leaving by e-mail (Thunderbird found on the search path, else
// the mailto: link with the PDF on the clipboard and its folder opened) and
// the payments recorded on an issued invoice.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/courriel.h"
#include "app/apercu/paiement.h"
#include "app/commun/widgets_dates.h"

#include "moteur/documents/envoi.h"
#include "moteur/documents/factures.h"
#include "moteur/plateforme/courriel.h"
#include "moteur/rapports/pdf.h"
#include "moteur/stockage/chemins.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/onglet_liste.h"

#include "support/base_societe.h"
#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"
#include "support/societe_exemple.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QMimeData>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace plateforme = moteur::plateforme;
namespace factures = moteur::factures;
using moteur::Decimal;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }

// ------------------------------------------------------------ the links

TEST(LienMailto, ChaqueChampEncodeMemeLeDestinataire) {
    plateforme::Message m;
    m.destinataire = "a?cc=x&bcc=y#z@exemple.com";
    m.sujet = "Facture 2025-001 — L'Atelier & fils";
    m.corps = "Bonjour,\n\nÉté #1?";
    const std::string lien = plateforme::lien_mailto(m);
    EXPECT_EQ(lien,
              "mailto:a%3Fcc%3Dx%26bcc%3Dy%23z@exemple.com?subject=Facture%202025-001%20%E2%80%94%20L%27Atelier%20%26%"
              "20fils&body=Bonjour%2C%0A%0A%C3%89t%C3%A9%20%231%3F");
    // Only our own separators remain: one "?", one "&", no "#".
    EXPECT_EQ(std::count(lien.begin(), lien.end(), '?'), 1);
    EXPECT_EQ(std::count(lien.begin(), lien.end(), '&'), 1);
    EXPECT_EQ(lien.find('#'), std::string::npos);
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(lien), QUrl::StrictMode);
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_FALSE(url.hasFragment());
}

TEST(LienMailto, CorpsBorneSurUnCaractereEntier) {
    plateforme::Message m;
    m.destinataire = "x@y.ca";
    m.sujet = "S";
    m.corps.assign(5000, 'e');
    for (std::size_t i = 0; i < m.corps.size(); i += 7) m.corps.replace(i, 1, "é");
    const std::string lien = plateforme::lien_mailto(m);
    EXPECT_LE(lien.size(), plateforme::LONGUEUR_MAX_MAILTO);
    EXPECT_GT(lien.size(), plateforme::LONGUEUR_MAX_MAILTO - 12);
    EXPECT_TRUE(lien.ends_with("%E2%80%A6"));
    const QString decode = QUrl::fromPercentEncoding(QByteArray::fromStdString(lien));
    EXPECT_FALSE(decode.contains(QChar::ReplacementCharacter));
}

TEST(ComposeThunderbird, ApostrophesRemplaceesEtPieceJointeEnUri) {
    plateforme::Message m;
    m.destinataire = "o'neil@x.ca";
    m.sujet = "L'Atelier";
    m.corps = "a\nb";
    EXPECT_EQ(plateforme::texte_compose(m), "to='o\u2019neil@x.ca',subject='L\u2019Atelier',body='a\nb'");
    m.piece_jointe = fs::path("/tmp/Mes factures/Facture été'.pdf");
    EXPECT_EQ(plateforme::arguments_thunderbird(m),
              (std::vector<std::string>{"-compose", "to='o\u2019neil@x.ca',subject='L\u2019Atelier',body='a\nb',"
                                                    "attachment='file:///tmp/Mes%20factures/"
                                                    "Facture%20%C3%A9t%C3%A9%27.pdf'"}));
}

// ------------------------------------------------------------ sending a document

class CourrielTest : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        chemin_origine_ = qgetenv("PATH");
        s().emetteur("", "Atelier Lune inc.");
        const auto roy = s().client("Roy");
        c().executer("INSERT INTO client_courriel (client_id, courriel, principal, actif) VALUES (?, ?, 1, 0), "
                     "(?, ?, 1, 1)",
                     {roy, "ancien@roy.ca", roy, "fac?t&u#re@roy.ca"});
        fid_ = s().document(test::Document("facture", "2025-007", 7, "2025-06-01").de(roy).montants("100", "114.98"));
        c().commit();
        fs::create_directories(chemin("bin"));
    }
    void TearDown() override {
        qputenv("PATH", chemin_origine_);
        BaseSociete::TearDown();
    }
    // A Thunderbird stand-in: writes each argument it receives on a line of its own.
    fs::path faux_thunderbird() {
        const fs::path script = chemin("bin/thunderbird");
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n---\\n' \"$a\"; done > \""
                              << chemin("arguments.txt").string() << ".tmp\"\nmv \"" << chemin("arguments.txt").string()
                              << ".tmp\" \"" << chemin("arguments.txt").string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
        qputenv("PATH", QByteArray::fromStdString(chemin("bin").string()) + ":" + chemin_origine_);
        return script;
    }
    void sans_thunderbird() { qputenv("PATH", QByteArray::fromStdString(chemin("bin").string())); }

    static bool ecrire_pdf(const fs::path& p) {
        std::ofstream(p, std::ios::binary) << "%PDF-1.4\n%%EOF\n";
        return true;
    }

    QByteArray chemin_origine_;
    std::int64_t fid_ = 0;
    QWidget apercu_;
};

TEST_F(CourrielTest, ThunderbirdTrouveSurLeCheminRecoitLeMessage) {
    const fs::path tb = faux_thunderbird();
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    const auto voie = app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::string("2025-007"),
                                                      std::nullopt, std::nullopt, ecrire_pdf);
    EXPECT_EQ(voie, app::courriel::Voie::thunderbird);
    const fs::path pdf = moteur::chemins::dossier_factures() / "Facture 2025-007.pdf";
    EXPECT_TRUE(fs::exists(pdf));
    ASSERT_EQ(q.programmes().size(), 1U);
    EXPECT_EQ(q.programmes()[0].first.toStdString(), tb.string());
    const QStringList args = q.programmes()[0].second;
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], "-compose");
    EXPECT_EQ(args[1], QString("to='fac?t&u#re@roy.ca',subject='Facture 2025-007 — Atelier Lune inc.',body='Bonjour,"
                               "\n\nVous trouverez votre facture 2025-007 en pièce jointe.\n\nMerci!',attachment='") +
                           QString::fromStdString(plateforme::uri_fichier(pdf)) + "'");
    EXPECT_EQ(q.boite_no(0).titre, "Courriel");
    EXPECT_EQ(q.boite_no(0).texte, "Votre courriel s'ouvre avec le PDF déjà joint — vérifiez et envoyez.");
    EXPECT_TRUE(q.urls().empty());
}

TEST_F(CourrielTest, LeVraiDemarrageDonneLesArgumentsIntacts) {
    // The real program start (no scripted door): the stand-in receives the
    // compose text as one argument, quotes, dollars and line feeds untouched.
    faux_thunderbird();
    plateforme::Message m;
    m.destinataire = "a@b.ca";
    m.sujet = "$(touch pirate) `id` \"x\"; rm";
    m.corps = "ligne 1\nligne 2 & ' fin";
    ASSERT_TRUE(app::courriel::essayer_thunderbird(m));
    const fs::path sortie = chemin("arguments.txt");
    QElapsedTimer chrono;
    chrono.start();
    while (!fs::exists(sortie) && chrono.elapsed() < 10000) QThread::msleep(20);
    ASSERT_TRUE(fs::exists(sortie));
    EXPECT_EQ(test::lire_fichier(sortie), "-compose\n---\n" + plateforme::texte_compose(m) + "\n---\n");
    EXPECT_FALSE(fs::exists(chemin("pirate")));
}

TEST_F(CourrielTest, SansThunderbirdLeLienMailtoLePressePapiersEtLeDossier) {
    sans_thunderbird();
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    const auto voie = app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::string("2025-007"),
                                                      QString("Rappel amical — facture 2025-007"), QString("Bonjour,\nPayez."),
                                                      ecrire_pdf);
    EXPECT_EQ(voie, app::courriel::Voie::mailto);
    EXPECT_TRUE(q.programmes().empty());
    const fs::path pdf = moteur::chemins::dossier_factures() / "Facture 2025-007.pdf";
    const QMimeData* presse = QApplication::clipboard()->mimeData();
    ASSERT_NE(presse, nullptr);
    ASSERT_EQ(presse->urls().size(), 1);
    EXPECT_EQ(presse->urls()[0].toLocalFile().toStdString(), pdf.string());
    ASSERT_EQ(q.urls().size(), 2U);
    EXPECT_EQ(q.urls()[0].toLocalFile().toStdString(), pdf.parent_path().string());
    EXPECT_EQ(q.urls()[1].toEncoded().toStdString(),
              "mailto:fac%3Ft%26u%23re@roy.ca?subject=Rappel%20amical%20%E2%80%94%20facture%202025-007"
              "&body=Bonjour%2C%0APayez.");
    EXPECT_EQ(q.boite_no(0).titre, "Courriel");
    EXPECT_TRUE(q.boite_no(0).texte.startsWith("Votre PDF est copié — faites Ctrl+V"));
}

TEST_F(CourrielTest, PdfNonEcritRienNOuvre) {
    faux_thunderbird();
    test::DemandesScriptees q;
    // The writer told the user itself: nothing more is said.
    EXPECT_FALSE(app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::nullopt, std::nullopt,
                                                 std::nullopt, [](const fs::path&) { return false; }));
    // A writer that claims success without a file is not believed.
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::nullopt, std::nullopt,
                                                 std::nullopt, [](const fs::path&) { return true; }));
    EXPECT_EQ(q.boite_no(0).texte, "Le PDF n'a pas pu être écrit : le courriel n'est pas préparé.");
    EXPECT_TRUE(q.programmes().empty());
    EXPECT_TRUE(q.urls().empty());
}

TEST_F(CourrielTest, NomsDefautsBrouillonDemoEtSoumission) {
    EXPECT_EQ(moteur::envoi::chemin_pdf("Soumission", std::nullopt).filename().string(), "Soumission (brouillon).pdf");
    // A number can never move the file out of the invoices folder.
    const fs::path hostile = moteur::envoi::chemin_pdf("Facture", std::string("../../x/2025:1"));
    EXPECT_EQ(hostile.parent_path(), moteur::chemins::dossier_factures());
    EXPECT_EQ(hostile.filename().string().find('/'), std::string::npos);
    EXPECT_EQ(moteur::envoi::corps_defaut("Note de crédit", std::string("NC-3")),
              "Bonjour,\n\nVous trouverez votre note de crédit NC-3 en pièce jointe.\n\nMerci!");
    EXPECT_EQ(moteur::envoi::sujet_defaut(c(), "Soumission", std::string("S-1")), "Soumission S-1 — Atelier Lune inc.");
    EXPECT_EQ(moteur::envoi::destinataire(c(), fid_), "fac?t&u#re@roy.ca");

    // A demonstration company marks the file and the subject, not the body.
    moteur::chemins::activer_mode_demo("complete");
    EXPECT_EQ(moteur::envoi::chemin_pdf("Facture", std::string("7")).filename().string(), "DÉMO — Facture 7.pdf");
    EXPECT_EQ(moteur::envoi::sujet_defaut(c(), "Facture", std::string("7")), "DÉMO — Facture 7 — Atelier Lune inc.");
    EXPECT_EQ(moteur::envoi::corps_defaut("Facture", std::string("7")).find("DÉMO"), std::string::npos);
}

// ------------------------------------------------------------ payments

class PaiementTest : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        s().emetteur("Atelier", "Atelier inc.");
        fid_ = s().document(test::Document("facture", "2025-001", 1, "2025-06-01").de(s().client("Roy")).montants("1000", "1234.50"));
        c().commit();
    }
    // Fills the dialog and accepts it.
    static std::function<int(QDialog&)> remplir(QString montant, std::optional<QString> mode = std::nullopt,
                                                QString ref = {}) {
        return [=](QDialog& d) {
            auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
            EXPECT_EQ(p.windowTitle(), "Marquer payée");
            if (mode) p.mode->setCurrentText(*mode);
            p.montant->setText(montant);
            p.ref->setText(ref);
            return int(QDialog::Accepted);
        };
    }
    std::optional<factures::ResultatPaiement> payer() {
        return app::apercu::marquer_payee(&apercu_, c(), fid_, [this](const factures::ResultatPaiement&) { ++rendus_; });
    }
    std::string statut() { return c().valeur("SELECT statut FROM facture WHERE id=?", {fid_}).texte(); }

    std::int64_t fid_ = 0;
    int rendus_ = 0;
    QWidget apercu_;
};

TEST_F(PaiementTest, VirguleDecimalePartielPuisSoldePayee) {
    test::DemandesScriptees q;
    q.executer_avec([](QDialog& d) {
        auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
        // Prefilled like every amount the program shows; typed the Quebec way,
        // it reads the same once left.
        EXPECT_EQ(p.montant->text(), "1234.50");
        EXPECT_EQ(p.mode->currentText(), "Interac");
        p.montant->setText("1 000,25");
        emit p.montant->editingFinished();
        EXPECT_EQ(p.montant->text(), "1000.25");
        p.ref->setText("  CONF-9  ");
        return int(QDialog::Accepted);
    });
    q.cliquer(QMessageBox::Ok);
    auto r = payer();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reste, D("234.25"));
    EXPECT_EQ(statut(), "emise");
    EXPECT_EQ(q.boite_no(0).texte, "Paiement inscrit — il reste 234.25 $ à recevoir.");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE montant=1000.25 AND methode='Interac' AND reference='CONF-9'"), 1);

    q.executer_avec([](QDialog& d) {
        auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
        EXPECT_EQ(p.montant->text(), "234.25");
        return int(QDialog::Accepted);
    });
    q.cliquer(QMessageBox::Ok);
    r = payer();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->statut, "payee");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE statut='payee'"), 1);
    EXPECT_EQ(q.boite_no(1).titre, "Payée");
    EXPECT_EQ(q.boite_no(1).texte, "Facture marquée payée — le tampon est sur le document.");
    EXPECT_EQ(rendus_, 2);
}

TEST_F(PaiementTest, MontantsRefusesRienInscrit) {
    struct Cas {
        QString montant;
        QString texte;
    };
    for (const Cas& k : {Cas{"douze", "Montant illisible — paiement non inscrit."},
                         Cas{"0", "Montant de paiement invalide."}, Cas{"-5,00", "Montant de paiement invalide."}}) {
        SCOPED_TRACE(k.montant.toStdString());
        test::DemandesScriptees q;
        q.executer_avec(remplir(k.montant)).cliquer(QMessageBox::Ok);
        EXPECT_FALSE(payer());
        EXPECT_EQ(q.boite_no(0).titre, "Montant");
        EXPECT_EQ(q.boite_no(0).texte, k.texte);
        EXPECT_FALSE(c().transaction_ouverte());
    }
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement"), 0);
    EXPECT_EQ(rendus_, 0);
}

TEST_F(PaiementTest, ListeDeModesVideOuEntreeAjoutDonneNul) {
    // Every method archived: the list holds only the add entry, which is no method.
    c().executer("UPDATE methode_paiement SET archive_le='2025-01-01', actif=0");
    c().commit();
    test::DemandesScriptees q;
    q.executer_avec([](QDialog& d) {
        auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
        EXPECT_EQ(p.mode->count(), 2) << "un séparateur et l'entrée d'ajout";
        EXPECT_EQ(p.methode(), std::nullopt);
        return int(QDialog::Accepted);
    });
    q.cliquer(QMessageBox::Ok);
    ASSERT_TRUE(payer());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE methode IS NULL AND reference IS NULL"), 1);
}

TEST_F(PaiementTest, AjoutDeModeChequeEtArchive) {
    c().executer("UPDATE methode_paiement SET archive_le='2025-01-01', actif=0 WHERE nom='PayPal'");
    c().commit();
    test::DemandesScriptees q;
    app::apercu::DialoguePaiement d(c(), fid_, &apercu_);
    const QString ajout = app::apercu::DialoguePaiement::ajout();
    // "cheque" is the living "Chèque": nothing written, the cheque label.
    q.saisir(QString(" cheque "));
    d.mode->setCurrentText(ajout);
    EXPECT_EQ(d.mode->currentText(), "Chèque");
    EXPECT_EQ(d.lbl_ref->text(), "No du chèque");
    EXPECT_EQ(d.ref->placeholderText(), "le numéro du chèque");
    // An archived look-alike: asked, No leaves the list as it was.
    q.saisir(QString("paypal")).cliquer(QMessageBox::No);
    d.mode->setCurrentText(ajout);
    EXPECT_EQ(d.mode->currentText(), "Interac");
    EXPECT_EQ(q.boite_no(0).titre, "Mode archivé");
    EXPECT_EQ(q.boite_no(0).texte, "« PayPal » existe déjà mais est archivé. Le réactiver?");
    // Yes reactivates it, committed at once.
    q.saisir(QString("paypal")).cliquer(QMessageBox::Yes);
    d.mode->setCurrentText(ajout);
    EXPECT_EQ(d.mode->currentText(), "PayPal");
    EXPECT_EQ(d.lbl_ref->text(), "Référence");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM methode_paiement WHERE nom='PayPal' AND archive_le IS NULL"), 1);
    // A new name, then a cancelled prompt.
    q.saisir(QString("Troc"));
    d.mode->setCurrentText(ajout);
    EXPECT_EQ(d.mode->currentText(), "Troc");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM methode_paiement WHERE nom='Troc'"), 1);
    q.saisir(std::nullopt);
    d.mode->setCurrentText(ajout);
    EXPECT_EQ(d.mode->currentIndex(), 0);
    EXPECT_NE(d.mode->currentText(), ajout);
}

}  // namespace

// ------------------------------------------------------------ from the preview and the reminder

namespace {

TEST_F(CourrielTest, LApercuEcritLeVraiPdfEtLeJoint) {
    faux_thunderbird();
    app::apercu::ApercuFacture apercu(c(), fid_, &apercu_);
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    apercu._courriel();
    const fs::path pdf = moteur::chemins::dossier_factures() / "Facture 2025-007.pdf";
    EXPECT_TRUE(moteur::pdf::pdf_complet(pdf));
    ASSERT_EQ(q.programmes().size(), 1U);
    EXPECT_TRUE(q.programmes()[0].second.value(1).endsWith(
        QString::fromStdString(",attachment='" + plateforme::uri_fichier(pdf) + "'")));
}

class RelanceTest : public test::FenetreTest {};

TEST_F(RelanceTest, LaRelanceDUneFactureEnRetardPartParCourriel) {
    test::Societe s(base());
    s.emetteur("", "Atelier Lune inc.");
    const auto roy = client("Roy");
    const auto retard =
        s.document(test::Document("facture", "2026-002", 2, "2026-02-02").de(roy).montants("100", "114.98"));
    base().executer("UPDATE facture SET date_echeance='2026-03-04' WHERE id=?", {retard});
    const QByteArray chemin = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    auto& f = ouvrir();
    auto* onglet = f.findChild<app::onglets::OngletFactures*>();
    ASSERT_NE(onglet, nullptr);
    for (int r = 0; r < onglet->tbl()->rowCount(); ++r) {
        if (onglet->tbl()->item(r, 0)->data(app::onglets::ROLE_ID).toLongLong() == retard) onglet->tbl()->setCurrentCell(r, 1);
    }
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    onglet->relancer_sel();
    qputenv("PATH", chemin);
    EXPECT_TRUE(moteur::pdf::pdf_complet(moteur::chemins::dossier_factures() / "Facture 2026-002.pdf"));
    ASSERT_EQ(q.urls().size(), 2U);
    EXPECT_TRUE(q.urls()[1].toEncoded().startsWith("mailto:?subject=Rappel%20amical%20%E2%80%94%20facture%202026-002&body="));
    EXPECT_EQ(q.boite_no(0).titre, "Courriel");
}

}  // namespace
