// The printed document as a reader meets it, on screen and on paper: the
// preview fits its width, a banner logo spans the page, a draft says it is
// one, the paid stamp is framed, the pages after the first say what they
// belong to, the PDF carries the document's name as its title, and the
// issuer's coordinates never leave a separator at the end of a line.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/rendu.h"
#include "app/commun/logo_outils.h"
#include "app/commun/style.h"
#include "app/rapports/document_pdf.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/rapports/pdf.h"
#include "moteur/stockage/config.h"

#include "support/base_societe.h"
#include "support/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace f = moteur::factures;
using app::apercu::ApercuFacture;
using moteur::Decimal;

// What one of poppler's tools says of a PDF.
std::string poppler(const QString& outil, QStringList options) {
    QProcess p;
    p.start(outil, options);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "<" + outil.toStdString() + " a échoué>";
    return p.readAllStandardOutput().toStdString();
}

std::string texte_page(const fs::path& pdf, int page) {
    const QString n = QString::number(page);
    return poppler("pdftotext", {"-layout", "-f", n, "-l", n, QString::fromStdString(pdf.string()), "-"});
}

std::string info(const fs::path& pdf) { return poppler("pdfinfo", {QString::fromStdString(pdf.string())}); }

bool contient(const std::string& texte, const std::string& morceau) { return texte.find(morceau) != std::string::npos; }

// The dark blue of the test logo.
const QColor BLEU_LOGO(0x1E, 0x3A, 0x8A);

class Papier : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        client_ = s().client("Boulangerie Soleil");
        c().commit();
    }
    const test::Theme theme_;
    std::int64_t document(const std::string& type_doc, int lignes, bool emettre) {
        const std::int64_t id = f::creer_brouillon(c(), client_, type_doc);
        for (int i = 1; i <= lignes; ++i)
            f::ajouter_ligne(c(), id, "Travaux ligne " + std::to_string(i), Decimal(1), Decimal(10));
        c().commit();
        if (emettre) {
            f::finaliser(c(), id, std::string("2025-06-15"));
            f::figer_logo(c(), id);
        }
        c().commit();
        return id;
    }
    std::string numero(std::int64_t id) { return c().valeur("SELECT numero FROM facture WHERE id=?", {id}).texte(); }
    // A logo, wide unless told otherwise, placed as a banner across the page.
    void logo_banniere(int largeur = 900, int hauteur = 240) {
        QImage image(largeur, hauteur, QImage::Format_RGB32);
        image.fill(BLEU_LOGO);
        const fs::path fichier = chemin("logo.png");
        image.save(QString::fromStdString(fichier.string()));
        ASSERT_TRUE(app::logo_outils::enregistrer(c(), fichier));
        moteur::Json logo = moteur::config::lire(c(), "logo", moteur::Json::object());
        logo["position"] = "banniere";
        moteur::config::ecrire(c(), "logo", logo);
        c().commit();
    }
    std::int64_t client_ = 0;
};

// The width of the first image of a document, as laid out.
qreal largeur_image(QTextDocument& document) {
    for (QTextBlock bloc = document.begin(); bloc.isValid(); bloc = bloc.next())
        for (auto it = bloc.begin(); !it.atEnd(); ++it)
            if (const QTextImageFormat image = it.fragment().charFormat().toImageFormat(); image.isValid())
                return image.width();
    return -1;
}

// The first and last columns of a page image where the logo's blue shows.
std::pair<int, int> etendue_bleue(const QImage& page) {
    int gauche = page.width();
    int droite = -1;
    for (int y = 0; y < page.height() / 3; ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - BLEU_LOGO.red()) + std::abs(c.green() - BLEU_LOGO.green()) +
                    std::abs(c.blue() - BLEU_LOGO.blue()) > 30)
                continue;
            gauche = std::min(gauche, x);
            droite = std::max(droite, x);
        }
    return {gauche, droite};
}

}  // namespace

// A horizontal scroll bar under the page hid its last row: the page fits the
// view at its default size, short or long, with or without a banner, and at
// every width the user may give the window.
TEST_F(Papier, LApercuTientDansSaLargeurSansBarreHorizontale) {
    const std::int64_t courte = document("facture", 1, true);
    const std::int64_t longue = document("facture", 30, true);
    logo_banniere();
    const std::int64_t banniere = document("facture", 2, true);
    for (const std::int64_t id : {courte, longue, banniere}) {
        ApercuFacture a(c(), id);
        a.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(a._vue->horizontalScrollBar()->maximum(), 0) << id;
        EXPECT_FALSE(a._vue->horizontalScrollBar()->isVisible()) << id;
        for (int largeur = 700; largeur <= 1000; largeur += 7) {
            a.resize(largeur, a.height());
            QCoreApplication::processEvents();
            EXPECT_EQ(a._vue->horizontalScrollBar()->maximum(), 0) << id << " à " << largeur;
        }
    }
}

TEST_F(Papier, LaBanniereCouvreLaLargeurDuTexteALEcranEtSurLePapier) {
    logo_banniere();
    const std::int64_t id = document("facture", 2, true);
    ApercuFacture a(c(), id);
    a.show();
    QCoreApplication::processEvents();
    QTextDocument& vue = *a._vue->document();
    EXPECT_DOUBLE_EQ(largeur_image(vue), vue.textWidth() - 2 * vue.documentMargin());
    a.resize(a.width() + 150, a.height());
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(largeur_image(vue), vue.textWidth() - 2 * vue.documentMargin());

    // On Letter paper at 72 dots to the inch the page is 612 wide; 15 mm of
    // margin is 42.5 dots, and the text engine keeps 3 more on each side.
    const fs::path pdf = chemin("banniere.pdf");
    a._ecrire_pdf(pdf);
    poppler("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", QString::fromStdString(pdf.string()),
                         QString::fromStdString(chemin("banniere").string())});
    const QImage page(QString::fromStdString(chemin("banniere.png").string()));
    ASSERT_FALSE(page.isNull());
    const auto [gauche, droite] = etendue_bleue(page);
    EXPECT_NEAR(gauche, 46, 3);
    EXPECT_NEAR(droite, 612 - 46, 3);
}

// An upright logo chosen as a banner keeps its height, centred: across the
// page it would stand taller than the page and push a short invoice onto a
// second one, the logo cut across the break.
TEST_F(Papier, UneBanniereDroiteNeDebordePasDeLaPage) {
    logo_banniere(300, 900);
    const std::int64_t id = document("facture", 2, true);
    ApercuFacture a(c(), id);
    const fs::path pdf = chemin("banniere_droite.pdf");
    a._ecrire_pdf(pdf);
    EXPECT_TRUE(contient(info(pdf), "Pages:           1")) << info(pdf);
    poppler("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", QString::fromStdString(pdf.string()),
                         QString::fromStdString(chemin("banniere_droite").string())});
    const QImage page(QString::fromStdString(chemin("banniere_droite.png").string()));
    ASSERT_FALSE(page.isNull());
    const auto [gauche, droite] = etendue_bleue(page);
    EXPECT_NEAR((gauche + droite) / 2.0, 612 / 2.0, 4);
    EXPECT_LT(droite - gauche, 120);
}

TEST_F(Papier, UnBrouillonSeDitBrouillonALEcranEtDansSonPdf) {
    const std::int64_t brouillon = document("facture", 2, false);
    const std::int64_t emise = document("facture", 2, true);
    EXPECT_TRUE(app::apercu::construire_html(c(), brouillon).contains(QStringLiteral("BROUILLON")));
    EXPECT_FALSE(app::apercu::construire_html(c(), emise).contains(QStringLiteral("BROUILLON")));

    ApercuFacture a(c(), brouillon);
    const fs::path pdf = chemin("brouillon.pdf");
    a._ecrire_pdf(pdf);
    EXPECT_TRUE(contient(texte_page(pdf, 1), "BROUILLON")) << texte_page(pdf, 1);
    EXPECT_TRUE(contient(info(pdf), "Title:           Facture — brouillon")) << info(pdf);
}

TEST_F(Papier, LeTamponPayeeEstUnCadre) {
    const std::int64_t id = document("facture", 1, true);
    f::marquer_payee(c(), id, std::string("2025-06-20"), std::string("Comptant"));
    c().commit();
    QTextDocument doc;
    doc.setHtml(app::apercu::construire_html(c(), id));
    const QTextCursor trouve = doc.find(QStringLiteral("PAYÉE le 2025-06-20"));
    ASSERT_FALSE(trouve.isNull());
    const QTextTable* cadre = trouve.currentTable();
    ASSERT_NE(cadre, nullptr);
    EXPECT_EQ(cadre->rows() * cadre->columns(), 1);
    EXPECT_GE(cadre->format().border(), 2);
    EXPECT_EQ(cadre->format().borderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(cadre->format().borderBrush().color(), QColor(0x06, 0x76, 0x47));
}

// Pages 2 and later say which document they belong to, every page of a long
// one its number out of all, and the PDF's title names the document; the
// year-end package writes the same pages.
TEST_F(Papier, LesPagesSuivantesDisentLeurDocumentEtLeurRang) {
    const std::int64_t id = document("facture", 75, true);
    const std::string no = numero(id);
    ApercuFacture a(c(), id);
    const fs::path apercu = chemin("apercu.pdf");
    a._ecrire_pdf(apercu);
    const fs::path paquet = chemin("paquet.pdf");
    app::rapports::ecrire_pdf_document(c(), id, paquet);

    for (const fs::path& pdf : {apercu, paquet}) {
        const std::string infos = info(pdf);
        const int pages = std::stoi(infos.substr(infos.find("Pages:") + 6));
        ASSERT_GE(pages, 3) << infos;
        EXPECT_TRUE(contient(infos, "Title:           Facture " + no)) << infos;
        const std::string premiere = texte_page(pdf, 1);
        EXPECT_TRUE(contient(premiere, "page 1 / " + std::to_string(pages))) << premiere;
        EXPECT_FALSE(contient(premiere, "(suite)")) << premiere;
        for (int page = 2; page <= pages; ++page) {
            const std::string texte = texte_page(pdf, page);
            EXPECT_TRUE(contient(texte, "FACTURE " + no + " (suite)")) << page << texte;
            EXPECT_TRUE(contient(texte, "page " + std::to_string(page) + " / " + std::to_string(pages))) << page << texte;
        }
    }

    // A one-page document carries no page number.
    const fs::path court = chemin("court.pdf");
    ApercuFacture(c(), document("soumission", 1, true))._ecrire_pdf(court);
    EXPECT_FALSE(contient(texte_page(court, 1), "page 1")) << texte_page(court, 1);
    EXPECT_TRUE(contient(info(court), "Title:           Soumission ")) << info(court);
}

TEST_F(Papier, LesTaxesDansUnSeulOrdreSurLePapierEtAuPiedDeLaListe) {
    // A third tax whose code sorts between the two others: the order is the
    // taxes' own (TPS, TVQ, TVM), on a draft, on an issued document and in
    // the invoices list's footer, never the alphabet's. A tax of the user's
    // own, charged with the two others (the TVH never is).
    moteur::taxes::creer_taxe(c(), "TVM", "Taxe de vente municipale", 3);
    moteur::taxes::saisir_taux(c(), "TVM", Decimal(1), "sous_total", "2020-01-01");
    c().commit();
    for (const bool emise : {false, true}) {
        SCOPED_TRACE(emise ? "émise" : "brouillon");
        const fs::path pdf = chemin(emise ? "emise.pdf" : "brouillon.pdf");
        ApercuFacture(c(), document("facture", 1, emise))._ecrire_pdf(pdf);
        const std::string texte = texte_page(pdf, 1);
        const std::size_t tps = texte.find("TPS ("), tvq = texte.find("TVQ ("), tvm = texte.find("TVM (");
        ASSERT_NE(tps, std::string::npos) << texte;
        ASSERT_NE(tvq, std::string::npos) << texte;
        ASSERT_NE(tvm, std::string::npos) << texte;
        EXPECT_LT(tps, tvq) << texte;
        EXPECT_LT(tvq, tvm) << texte;
    }
    std::vector<std::string> pied;
    for (const auto& t : moteur::vues_listes::pied_documents(c(), {"2025-01-01", "2025-12-31"}).taxes) pied.push_back(t.code);
    EXPECT_EQ(pied, (std::vector<std::string>{"TPS", "TVQ", "TVM"}));
}

TEST_F(Papier, LesCoordonneesNeFinissentJamaisUneLigneSurUnPoint) {
    c().executer("UPDATE emetteur SET adresse=?, telephone=?, courriel=?",
                 {"1234, boulevard des Entreprises-Industrielles, bureau 500, Saint-Jean-sur-Richelieu (Québec)",
                  "450 555-0147", "facturation.principale@plomberie-exemple-de-la-rive-sud.example"});
    c().commit();
    const QString html = app::apercu::construire_html(c(), document("facture", 1, true));
    for (int largeur = 300; largeur <= 900; largeur += 25) {
        QTextDocument doc;
        doc.setHtml(html);
        doc.setTextWidth(largeur);
        doc.documentLayout();
        for (QTextBlock bloc = doc.begin(); bloc.isValid(); bloc = bloc.next()) {
            const QTextLayout* mise = bloc.layout();
            for (int i = 0; i < mise->lineCount(); ++i) {
                const QTextLine ligne = mise->lineAt(i);
                const QString texte = bloc.text().mid(ligne.textStart(), ligne.textLength()).trimmed();
                EXPECT_FALSE(texte.endsWith(QChar(0x00B7))) << largeur << " : " << texte.toStdString();
            }
        }
    }
}
