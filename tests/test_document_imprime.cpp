// The printed document: the one PDF writer, the printing settings, the file
// names of documents, and the renderer of invoices, quotes and credit notes.

#include "support/base_societe.h"
#include "support/environnement.h"

#include "moteur/config.h"
#include "moteur/erreurs.h"
#include "moteur/noms_fichiers.h"
#include "moteur/pdf.h"

#include <QProcess>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using moteur::ErreurFichier;
namespace pdf = moteur::pdf;

namespace {

// The output of one of poppler's tools on a PDF (text layout kept).
std::string poppler(const QString& outil, const fs::path& fichier, QStringList options = {}) {
    QProcess p;
    options << QString::fromStdString(fichier.string());
    if (outil == "pdftotext") options << "-";
    p.start(outil, options);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "<" + outil.toStdString() + " a échoué>";
    return p.readAllStandardOutput().toStdString();
}

std::string texte_pdf(const fs::path& fichier) { return poppler("pdftotext", fichier, {"-layout"}); }

int nb_pages(const std::string& texte) {
    return static_cast<int>(std::count(texte.begin(), texte.end(), '\f'));
}

class Ecrivain : public test::EnvironnementTest {};

}  // namespace

TEST_F(Ecrivain, HtmlEtTexteEnPagesLettre) {
    QString html = "<h1>Rapport &amp; suite</h1>";
    for (int i = 1; i <= 150; ++i) html += QString("<p>Ligne numéro %1</p>").arg(i);
    const fs::path cible = chemin("rapport.pdf");
    pdf::ecrire_html(cible, html);

    const std::string texte = texte_pdf(cible);
    EXPECT_NE(texte.find("Rapport & suite"), std::string::npos);
    EXPECT_NE(texte.find("Ligne numéro 1\n"), std::string::npos);
    EXPECT_NE(texte.find("Ligne numéro 150"), std::string::npos);
    EXPECT_GE(nb_pages(texte), 2);
    const std::string info = poppler("pdfinfo", cible);
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    EXPECT_FALSE(fs::exists(chemin("rapport.pdf.en_cours")));

    // Plain text keeps its markup characters as they are; the file is replaced.
    pdf::ecrire_texte(cible, "<b>pas du gras</b>");
    EXPECT_NE(texte_pdf(cible).find("<b>pas du gras</b>"), std::string::npos);
}

TEST_F(Ecrivain, UnEchecSeVoitEtNeLaisseRien) {
    const QString html = "<p>Bonjour</p>";
    // A folder that does not exist is not created.
    EXPECT_THROW(pdf::ecrire_html(chemin("absent/doc.pdf"), html), ErreurFichier);
    EXPECT_FALSE(fs::exists(chemin("absent")));
    // A folder that is a file.
    test::ecrire_fichier(chemin("fichier"), "x");
    EXPECT_THROW(pdf::ecrire_html(chemin("fichier/doc.pdf"), html), ErreurFichier);
    // The temporary name taken: the earlier file stays as it was.
    test::ecrire_fichier(chemin("doc.pdf"), "ancien");
    fs::create_directories(chemin("doc.pdf.en_cours"));
    try {
        pdf::ecrire_html(chemin("doc.pdf"), html);
        ADD_FAILURE() << "aucune erreur";
    } catch (const ErreurFichier& e) {
        EXPECT_EQ(e.chemin(), chemin("doc.pdf"));
        EXPECT_NE(std::string(e.what()).find("doc.pdf"), std::string::npos);
    }
    EXPECT_EQ(test::lire_fichier(chemin("doc.pdf")), "ancien");
    // The target is a folder: the complete temporary file is not left behind.
    fs::create_directories(chemin("dossier.pdf"));
    EXPECT_THROW(pdf::ecrire_html(chemin("dossier.pdf"), html), ErreurFichier);
    EXPECT_FALSE(fs::exists(chemin("dossier.pdf.en_cours")));
}

TEST_F(Ecrivain, UnPdfCoupeNEstPasComplet) {
    pdf::ecrire_html(chemin("a.pdf"), "<p>a</p>");
    EXPECT_TRUE(pdf::pdf_complet(chemin("a.pdf")));
    const std::string entier = test::lire_fichier(chemin("a.pdf"));
    test::ecrire_fichier(chemin("coupe.pdf"), entier.substr(0, entier.size() / 2));
    test::ecrire_fichier(chemin("vide.pdf"), "");
    test::ecrire_fichier(chemin("autre.pdf"), "bonjour %%EOF");
    for (const char* nom : {"coupe.pdf", "vide.pdf", "autre.pdf", "absent.pdf"})
        EXPECT_FALSE(pdf::pdf_complet(chemin(nom))) << nom;
}

TEST_F(Ecrivain, ReglagesImpression) {
    auto c = nouvelle_base();
    pdf::ReglagesImpression r = pdf::lire_reglages(c);
    EXPECT_EQ(r.imprimante, "");
    EXPECT_EQ(r.copies, 1);
    EXPECT_EQ(r.marges_mm, 15);

    moteur::config::ecrire(c, "impression", {{"imprimante", "Bureau HP"}, {"copies", 3}, {"marges_mm", "6"}});
    r = pdf::lire_reglages(c);
    EXPECT_EQ(r.imprimante, "Bureau HP");
    EXPECT_EQ(r.copies, 3);
    EXPECT_EQ(r.marges_mm, 6);

    moteur::config::ecrire(c, "impression", {{"imprimante", nullptr}, {"marges_mm", 6.0}});
    r = pdf::lire_reglages(c);
    EXPECT_EQ(r.imprimante, "");
    EXPECT_EQ(r.copies, 1);
    EXPECT_EQ(r.marges_mm, 6);

    for (const moteur::Json& mauvais : {moteur::Json{{"copies", nullptr}}, moteur::Json{{"marges_mm", "large"}}}) {
        moteur::config::ecrire(c, "impression", mauvais);
        EXPECT_THROW(pdf::lire_reglages(c), moteur::Erreur) << mauvais.dump();
    }
}

TEST(NomsDocuments, BrouillonDemoEtCaracteresDeChemin) {
    using moteur::noms_fichiers::nom_pdf_document;
    struct Cas {
        const char* type;
        std::optional<std::string> numero;
        bool brouillon;
        bool demo;
        const char* attendu;
    };
    const Cas cas[] = {
        {"Facture", "F-2026-001", false, false, "Facture F-2026-001.pdf"},
        {"Facture", std::nullopt, true, false, "Facture (brouillon).pdf"},
        {"Soumission", "  ", true, false, "Soumission (brouillon).pdf"},
        {"Note de crédit", std::nullopt, false, false, "Note de crédit (sans numéro).pdf"},
        {"Facture", "F-7", false, true, "DÉMO — Facture F-7.pdf"},
        {"Facture", "../../etc/F:1", false, false, "Facture ....etcF1.pdf"},
        {"Facture", "A/B\\C|D?*", false, false, "Facture ABCD.pdf"},
    };
    for (const Cas& k : cas) EXPECT_EQ(nom_pdf_document(k.type, k.numero, k.brouillon, k.demo), k.attendu) << k.attendu;
}
