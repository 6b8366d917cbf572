// The preview window on a company base: its title and buttons by kind and
// status, the internal note, printing through the door and the PDF roads,
// and the main window's invoices tab opening it.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/rendu.h"
#include "app/principale/fenetre_principale.h"
#include "app/onglets/onglet_factures.h"

#include "moteur/commun/erreurs.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/rapports/pdf.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include "support/base_societe.h"
#include "support/demandes_scriptees.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <regex>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
namespace f = moteur::factures;
using app::apercu::ApercuFacture;
using moteur::Decimal;

// Amounts are built from text, so a value such as 1409.50 is an exact decimal and never passes
// through a binary float.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

// Texts of the buttons under the "actions" widget, sorted so the layout's order does not matter; a
// list compared with it must be sorted the same way. isHidden() is used because these windows are
// never shown: isVisible() would be false for every button, while isHidden() is true only for
// those hidden explicitly.
QStringList boutons(const ApercuFacture& a) {
    QStringList textes;
    for (const QAbstractButton* b : a.findChild<QWidget*>(QStringLiteral("actions"))->findChildren<QAbstractButton*>())
        if (!b->isHidden()) textes << b->text();
    textes.sort();
    return textes;
}

// Fixture with a registered Quebec company and one client, kept in client_, which document()
// bills. The base class's SetUp must run first, as the connection and the client are used right
// after it.
class Apercu : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        client_ = s().client("Boulangerie Soleil");
        c().commit();
    }
    // Builds a document of the given kind with `lignes` lines of 1 × 10.00, so its subtotal is ten
    // times the count: 19 lines make 190.00. The draft is committed before any issue; nothing is
    // committed here after finaliser.
    std::int64_t document(const std::string& type_doc, int lignes, bool emettre) {
        const std::int64_t id = f::creer_brouillon(c(), client_, type_doc);
        // Numbering starts at 1 because the three-page test looks for each line by this text.
        for (int i = 1; i <= lignes; ++i)
            f::ajouter_ligne(c(), id, "Travaux ligne " + std::to_string(i), D("1"), D("10"));
        c().commit();
        // The fixed issue date keeps the result independent of the day the tests run.
        if (emettre) f::finaliser(c(), id, std::string("2025-06-15"));
        return id;
    }
    std::int64_t client_ = 0;
};

}  // namespace

TEST_F(Apercu, TitreEtBoutonsSelonLaSorteEtLeStatut) {
    const std::int64_t brouillon = document("facture", 1, false);
    const std::int64_t emise = document("facture", 1, true);
    const std::int64_t payee = document("facture", 1, true);
    // Paying it is all that sets this invoice apart from `emise`; the table below expects the
    // "Marquer payée" button to go with it.
    f::marquer_payee(c(), payee);
    const std::int64_t soumission = document("soumission", 1, true);
    const std::int64_t credit = document("note_credit", 1, true);
    c().commit();
    const QString numero_emise = c().valeur("SELECT numero FROM facture WHERE id=?", {emise}).qtexte();
    // Each with its Alt letter.
    const QStringList quatre{"Enregistrer en &PDF…", "&Imprimer…", "Envoyer par &courriel…", "Fe&rmer"};
    QStringList cinq = quatre;
    cinq << QString::fromUtf8("&Marquer payée…");
    cinq.sort();
    // QStringList sorts in place, so a copy is sorted and `quatre` stays as written.
    const QStringList quatre_tries = [&] { QStringList l = quatre; l.sort(); return l; }();

    const struct {
        std::int64_t id;
        QString titre_debut;
        QStringList boutons;
        QString nom_type;
    } cas[] = {
        {brouillon, QString::fromUtf8("FACTURE (brouillon — non émis)"), quatre_tries, "Facture"},
        {emise, "FACTURE " + numero_emise, cinq, "Facture"},
        {payee, "FACTURE ", quatre_tries, "Facture"},
        {soumission, "SOUMISSION ", quatre_tries, "Soumission"},
        {credit, QString::fromUtf8("NOTE DE CRÉDIT "), quatre_tries, QString::fromUtf8("Note de crédit")},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.titre_debut.toStdString());
        ApercuFacture a(c(), k.id);
        EXPECT_TRUE(a.windowTitle().startsWith(k.titre_debut)) << a.windowTitle().toStdString();
        EXPECT_EQ(boutons(a), k.boutons);
        // The pointer itself tells: b_payee stays null for a draft, a paid invoice, a quote and a
        // credit note, so code using it must test it first.
        EXPECT_EQ(a.b_payee != nullptr, k.id == emise);
        EXPECT_EQ(a.nom_type, k.nom_type);
        // As tall as ever; wide enough for a printed page's text.
        EXPECT_EQ(a.height(), 760);
        EXPECT_GT(a.width(), moteur::pdf::largeur_texte({}));
        EXPECT_EQ(a.html, app::apercu::construire_html(c(), k.id));
        // The view is compared with a fresh browser given the same HTML. Both sides go through
        // Qt's conversion to plain text, so only a difference in what is displayed can fail here.
        EXPECT_EQ(a._vue->toPlainText(), [&] {
            QTextBrowser vue;
            vue.setHtml(a.html);
            return vue.toPlainText();
        }());
    }
}

// The page a user can print and e-mail before issuing: no tax the issue
// would not charge, on the screen and in its PDF.
TEST_F(Apercu, LeBrouillonDUnClientExempteNeMontreQueSesTaxes) {
    moteur::taxes::creer_taxe(c(), "TVH", "TVH", 3);
    moteur::taxes::saisir_taux(c(), {"TVH", D("13"), "sous_total", "2020-01-01", std::nullopt, std::nullopt, "ON"});
    // The TVH rate above is in force, and this entry keeps it off the first client's page. It is
    // recorded as not applicable, unlike the second client's exemption, whose reason must be
    // printed.
    moteur::taxes::poser_exemptions(c(), "client", client_, {"TVH"}, std::string("Client au Québec"),
                                    moteur::taxes::GENRE_NON_APPLICABLE);
    const std::int64_t bande = s().client("Conseil de bande", std::string("Statut autochtone"));
    c().commit();
    const std::int64_t quebec = document("facture", 19, false);  // 190.00
    const std::int64_t exempt = f::creer_brouillon(c(), bande);
    f::ajouter_ligne(c(), exempt, "Travaux", D("1"), D("1409.50"));
    c().commit();

    ApercuFacture a(c(), quebec);
    const QString page = a._vue->toPlainText();
    // The opening parenthesis targets a tax line, which prints its rate as in "TPS (5 %)".
    EXPECT_FALSE(page.contains("TVH ("));
    EXPECT_TRUE(page.contains(QString::fromUtf8("TPS (5 %) estimée")));
    // 190.00 + 9.50 of TPS + 18.95 of TVQ (9.975 % gives 18.9525, rounded) = 218.45. With TVH the
    // total would be higher by 24.70.
    EXPECT_TRUE(page.contains("218.45 $"));
    // A tax that does not apply to the client is no exemption: not a word.
    EXPECT_FALSE(page.contains(QString::fromUtf8("exonéré")));
    // The PDF is read back as text and must agree with the screen on the same three points.
    a._ecrire_pdf(chemin("quebec.pdf"));
    const std::string pdf = test::texte_pdf(chemin("quebec.pdf"));
    EXPECT_EQ(pdf.find("TVH ("), std::string::npos);
    EXPECT_EQ(pdf.find("exonéré"), std::string::npos);
    EXPECT_NE(pdf.find("218.45 $"), std::string::npos);

    ApercuFacture b(c(), exempt);
    const QString exo = b._vue->toPlainText();
    EXPECT_TRUE(exo.contains(QString::fromUtf8("Client exonéré de taxes — Statut autochtone")));
    EXPECT_FALSE(exo.contains(QString::fromUtf8("estimée")));
    EXPECT_TRUE(exo.contains("1409.50 $"));
    // Both drafts are issued only now, after their previews were read: the amount charged must
    // equal the one the draft displayed, for the exempt client and the taxed one alike.
    EXPECT_EQ(f::finaliser(c(), exempt).total, D("1409.50"));
    EXPECT_EQ(f::finaliser(c(), quebec).total, D("218.45"));
}

TEST_F(Apercu, LaNoteInterneSEnregistreRogneeEtJamaisImprimee) {
    const std::int64_t id = document("facture", 1, true);
    // The note is set directly in the base, on an invoice already issued, to check that the window
    // loads it.
    c().executer("UPDATE facture SET note_interne='Appeler avant' WHERE id=?", {id});
    c().commit();
    ApercuFacture a(c(), id);
    EXPECT_EQ(a.note_interne->toPlainText(), "Appeler avant");
    EXPECT_FALSE(a.html.contains("Appeler avant"));
    const QString total_avant = c().valeur("SELECT total FROM facture WHERE id=?", {id}).qtexte();

    a.note_interne->setPlainText("  Client pressé \n");
    // The first save goes through the real button, which checks its wiring; the second calls
    // _sauver_note() directly.
    test::trouver<QPushButton>(a, "b_note")->click();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE note_interne='Client pressé'"), 1);
    // Trimming applies to the stored value only; the field keeps the text as typed.
    EXPECT_EQ(a.note_interne->toPlainText(), "  Client pressé \n");
    a.note_interne->setPlainText(" \n\t ");
    a._sauver_note();
    // A note of nothing but whitespace is stored as NULL, not as an empty string.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE note_interne IS NULL AND id=?", {id}), 1);
    EXPECT_EQ(c().valeur("SELECT total FROM facture WHERE id=?", {id}).qtexte(), total_avant);
}

TEST_F(Apercu, UnPdfDeTroisPagesSurLettre) {
    const std::int64_t id = document("facture", 75, true);
    // Settings meant for a printer must not reach the PDF: with copies applied, a three-page
    // document would count nine pages, and the absent printer must not stop the file from being
    // written.
    moteur::config::ecrire(c(), "impression", {{"marges_mm", 6}, {"copies", 3}, {"imprimante", "Absente"}});
    c().commit();
    ApercuFacture a(c(), id);
    const fs::path pdf = chemin("facture.pdf");
    // A file already at the target must be replaced by the PDF.
    test::ecrire_fichier(pdf, "ancien");
    a._ecrire_pdf(pdf);

    const std::string texte = test::texte_pdf(pdf);
    const std::string numero = c().valeur("SELECT numero FROM facture WHERE id=?", {id}).texte();
    EXPECT_NE(texte.find(numero), std::string::npos);
    EXPECT_NE(texte.find("Boulangerie Soleil"), std::string::npos);
    for (int i = 1; i <= 75; ++i)
        EXPECT_TRUE(std::regex_search(texte, std::regex("Travaux ligne " + std::to_string(i) + "\\b"))) << i;
    // 75 × 10.00 = 750.00, plus 37.50 of TPS and 74.81 of TVQ (74.8125 rounded), makes 862.31.
    EXPECT_NE(texte.find("862.31 $"), std::string::npos);
    const std::string info = test::info_pdf(pdf);
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    // 612 × 792 points at 72 per inch is 8.5 × 11 inches.
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
}

TEST_F(Apercu, EnregistrerEnPdfParLaPorte) {
    const std::int64_t brouillon = document("facture", 2, false);
    ApercuFacture a(c(), brouillon);
    // A draft has no number yet, so its file name says so instead.
    EXPECT_EQ(a.nom_pdf(), "Facture (brouillon).pdf");
    {
        // Cancelled: nothing written, nothing said.
        test::DemandesScriptees d;
        d.choisir("");
        a._pdf();
        // The file dialog is the only request recorded, so no message box followed the
        // cancellation.
        ASSERT_EQ(d.posees().size(), 1u);
        EXPECT_EQ(d.posees()[0].titre, "Enregistrer en PDF");
    }
    {
        test::DemandesScriptees d;
        const QString cible = QString::fromStdString(chemin("choisi.pdf").string());
        d.choisir(cible).cliquer(QMessageBox::Ok);
        a._pdf();
        EXPECT_TRUE(moteur::pdf::pdf_complet(chemin("choisi.pdf")));
        EXPECT_EQ(d.boite_no(0).titre, "PDF");
        EXPECT_EQ(d.boite_no(0).texte, QString::fromUtf8("Enregistré :\n") + cible);
    }
    {
        // A folder that cannot be written: the user is told, no success, no file.
        test::DemandesScriptees d;
        d.choisir(QString::fromStdString(chemin("absent/choisi.pdf").string())).cliquer(QMessageBox::Ok);
        a._pdf();
        EXPECT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).icone, QMessageBox::Warning);
        EXPECT_TRUE(d.boite_no(0).texte.contains("n'a pas pu être écrit"));
        // The missing parent folder is not created on the way.
        EXPECT_FALSE(fs::exists(chemin("absent")));
    }
    // _ecrire_pdf throws on the same failure; _pdf is the one that turns it into a warning box.
    EXPECT_THROW(a._ecrire_pdf(chemin("absent/x.pdf")), moteur::ErreurFichier);

    // Demonstration mode comes last because it prefixes the suggested names, and the earlier check
    // expects a plain one.
    moteur::chemins::activer_mode_demo("complete");
    const std::int64_t emise = document("facture", 1, true);
    ApercuFacture b(c(), emise);
    EXPECT_EQ(b.nom_pdf(), QString::fromUtf8("DÉMO — Facture %1.pdf")
                               .arg(c().valeur("SELECT numero FROM facture WHERE id=?", {emise}).qtexte())
                               .toStdString());
}

// "Enregistrer en PDF…" opens in the company's invoices folder and leaves a
// file its owner alone can read, as a CSV export does, whatever the umask;
// an earlier file of that name readable by all is narrowed as it is replaced.
TEST_F(Apercu, PdfEnregistrePriveDansLesFactures) {
    const std::int64_t id = document("facture", 1, true);
    ApercuFacture a(c(), id);
    // With this mask an ordinary new file would get 0644, readable by all, so the 0600 expected
    // below has to come from the saving code. The previous mask is kept to be put back at the end.
    const mode_t masque = ::umask(022);
    const fs::path choisi = chemin("ailleurs/facture.pdf");
    fs::create_directories(choisi.parent_path());
    test::ecrire_fichier(choisi, "ancien");
    fs::permissions(choisi, fs::perms(0644));
    // One target exists already with wide permissions, the other is new; both must end up the
    // same.
    for (const fs::path& cible : {choisi, chemin("ailleurs/nouvelle.pdf")}) {
        SCOPED_TRACE(cible.filename().string());
        test::DemandesScriptees d;
        d.choisir(QString::fromStdString(cible.string())).cliquer(QMessageBox::Ok);
        a._pdf();
        // Two requests: the file dialog, then the confirmation box.
        ASSERT_EQ(d.posees().size(), 2u);
        const fs::path depart = d.posees()[0].depart.toStdString();
        EXPECT_EQ(depart, moteur::chemins::dossier_factures() / a.nom_pdf());
        EXPECT_TRUE(moteur::pdf::pdf_complet(cible));
        EXPECT_EQ(fs::status(cible).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    ::umask(masque);
}

TEST_F(Apercu, ImprimerPasseParLaPorteEtSuitLesReglages) {
    const std::int64_t id = document("facture", 2, true);
    moteur::config::ecrire(c(), "impression", {{"marges_mm", 6}, {"copies", 2}});
    c().commit();
    ApercuFacture a(c(), id);
    {
        test::DemandesScriptees d;
        d.annuler_impression();
        a._imprimer();
        // A cancelled print leaves only the print request: no error or success box.
        EXPECT_EQ(d.posees().size(), 1u);
    }
    test::DemandesScriptees d;
    const fs::path sortie = chemin("imprime.pdf");
    // The print job is sent to a PDF file, so its text and paper size can be read without a
    // printer.
    d.imprimer_vers(QString::fromStdString(sortie.string()));
    a._imprimer();
    EXPECT_EQ(d.posees().size(), 1u);
    EXPECT_EQ(d.posees()[0].parent, &a);
    EXPECT_NE(test::texte_pdf(sortie).find("Boulangerie Soleil"), std::string::npos);
    EXPECT_NE(test::info_pdf(sortie).find("612 x 792 pts (letter)"), std::string::npos);
}

TEST_F(Apercu, LOngletDesFacturesOuvreLApercuDeLaFenetrePrincipale) {
    const std::int64_t emise = document("facture", 1, true);
    // The main window reads through a connection of its own, which sees only committed rows.
    c().commit();
    moteur::bd::ConnexionActive source(moteur::bd::connexion(chemin("donnees.db")));
    app::FenetrePrincipale fenetre(source);
    auto* onglet = fenetre.findChild<app::onglets::OngletFactures*>();
    ASSERT_NE(onglet, nullptr);
    test::DemandesScriptees d;
    QString titre;
    // This stands in for the modal preview: it notes the title and returns at once, so the emit
    // below does not wait for a user.
    d.executer_avec([&](QDialog& dlg) {
        titre = dlg.windowTitle();
        return int(QDialog::Rejected);
    });
    emit onglet->ouvrir_apercu(emise);
    EXPECT_TRUE(titre.startsWith("FACTURE ")) << titre.toStdString();
}
