// The program's typefaces: the windows, the preview, the printed document
// and the list PDFs are set in Noto Sans, the family that setup installs,
// whatever other fonts the computer holds (a stand-in that another program
// brings for a Windows font never takes its place).

#include "app/apercu/apercu_facture.h"
#include "app/commun/style.h"
#include "app/rapports/document_pdf.h"

#include "moteur/commun/polices.h"
#include "moteur/documents/factures.h"
#include "moteur/rapports/rapport_listes.h"

#include "support/base_societe.h"
#include "support/theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = std::filesystem;
namespace f = moteur::factures;

const QString NOTO = QStringLiteral("Noto Sans");

// The fonts a PDF embeds, as pdffonts names them, without their subset tag
// ("ABCDEF+NotoSans-Bold" gives "NotoSans-Bold").
std::set<std::string> polices_du_pdf(const fs::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {QString::fromStdString(pdf.string())});
    EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << "pdffonts";
    const QStringList lignes = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    std::set<std::string> noms;
    // Two lines of headings, then one line per font, its name first.
    for (qsizetype i = 2; i < lignes.size(); ++i) {
        const QString nom = lignes[i].section(u' ', 0, 0, QString::SectionSkipEmpty);
        noms.insert(nom.mid(nom.indexOf(u'+') + 1).toStdString());
    }
    return noms;
}

::testing::AssertionResult en_noto_sans(const fs::path& pdf) {
    const std::set<std::string> noms = polices_du_pdf(pdf);
    if (noms.empty()) return ::testing::AssertionFailure() << "aucune police dans " << pdf;
    for (const std::string& nom : noms)
        if (!nom.starts_with("NotoSans-")) return ::testing::AssertionFailure() << nom << " dans " << pdf;
    return ::testing::AssertionSuccess();
}

class Polices : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        const std::int64_t client = s().client("Boulangerie Soleil");
        facture_ = f::creer_brouillon(c(), client, "facture");
        f::ajouter_ligne(c(), facture_, "Pain de campagne — 12 miches", moteur::Decimal(2), moteur::Decimal(10));
        f::finaliser(c(), facture_, std::string("2025-06-15"));
        c().commit();
    }
    std::int64_t facture_ = 0;
};

}  // namespace

// The chain itself: Noto Sans first, then a near look-alike, then whatever
// the system calls sans-serif; the fixed-width one the same way.
TEST(ChaineDePolices, NotoSansPuisDejaVuPuisLaPoliceDuSysteme) {
    EXPECT_EQ(moteur::polices::familles(), (QStringList{NOTO, "DejaVu Sans", "sans-serif"}));
    EXPECT_EQ(moteur::polices::familles_css(), QStringLiteral("'Noto Sans', 'DejaVu Sans', sans-serif"));
    const QFont gras = moteur::polices::police(9, true);
    EXPECT_EQ(gras.families(), moteur::polices::familles());
    EXPECT_EQ(gras.styleHint(), QFont::SansSerif);
    EXPECT_DOUBLE_EQ(gras.pointSizeF(), 9);
    EXPECT_TRUE(gras.bold());
    EXPECT_EQ(QFontInfo(gras).family(), NOTO);
    EXPECT_EQ(moteur::polices::familles_fixes_css(), QStringLiteral("'DejaVu Sans Mono', monospace"));
    const QFont fixe = moteur::polices::en_famille_fixe(moteur::polices::police(10));
    EXPECT_TRUE(QFontInfo(fixe).fixedPitch());
    EXPECT_EQ(QFontInfo(fixe).family(), QStringLiteral("DejaVu Sans Mono"));
}

// The windows under the program's theme, the preview's page and its PDF,
// printed the same way, and the year-end package's copy of it.
TEST_F(Polices, LesFenetresLApercuEtLeDocumentSontEnNotoSans) {
    const test::Theme theme;
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), NOTO);

    app::apercu::ApercuFacture apercu(c(), facture_);
    apercu.show();
    QCoreApplication::processEvents();
    const QList<QWidget*> widgets = apercu.findChildren<QWidget*>();
    ASSERT_FALSE(apercu.findChildren<QPushButton*>().empty());
    for (const QWidget* w : widgets) EXPECT_EQ(QFontInfo(w->font()).family(), NOTO) << w->metaObject()->className();
    EXPECT_EQ(QFontInfo(apercu.note_interne->font()).family(), NOTO);

    // Every piece of text of the page, as the preview lays it out.
    int morceaux = 0;
    for (QTextBlock bloc = apercu._vue->document()->begin(); bloc.isValid(); bloc = bloc.next()) {
        for (auto it = bloc.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().trimmed().isEmpty()) continue;
            ++morceaux;
            EXPECT_EQ(QFontInfo(it.fragment().charFormat().font()).family(), NOTO) << it.fragment().text().toStdString();
        }
    }
    EXPECT_GT(morceaux, 10);

    const fs::path pdf = chemin("facture.pdf");
    apercu._ecrire_pdf(pdf);
    EXPECT_TRUE(en_noto_sans(pdf));
    const fs::path paquet = chemin("paquet.pdf");
    app::rapports::ecrire_pdf_document(c(), facture_, paquet);
    EXPECT_TRUE(en_noto_sans(paquet));
}

// The engine's list PDF needs no theme: the same family when the engine
// writes it alone.
TEST_F(Polices, LesListesPdfSontEnNotoSans) {
    c().executer("UPDATE client SET telephone='418 555-0101', adresse='12 rue du Port, Québec QC'");
    c().commit();
    for (const char* liste : {"clients", "inventaire", "fournisseurs"}) {
        const fs::path pdf = moteur::rapport_listes::generer(c(), liste, racine(), std::nullopt, true, "pdf",
                                                             std::string(liste) + ".pdf");
        EXPECT_TRUE(en_noto_sans(pdf)) << liste;
    }
}
