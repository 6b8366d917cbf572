// The printed document: the one PDF writer, the printing settings, the file
// names of documents, and the renderer of invoices, quotes and credit notes.

#include "support/base_societe.h"
#include "support/environnement.h"

#include "app/apercu/rendu.h"
#include "app/commun/logo_outils.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"
#include "moteur/rapports/pdf.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QImage>
#include <QProcess>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;
using moteur::ErreurFichier;
namespace pdf = moteur::pdf;

namespace {

// The output of one of poppler's tools on a PDF (text layout kept).
std::string poppler(const QString& outil, const fs::path& fichier, QStringList options = {}) {
    // Runs the tool as a child process and waits for it, so poppler's command-line tools must be
    // on the PATH of the machine that runs the tests.
    QProcess p;
    options << QString::fromStdString(fichier.string());
    // pdftotext writes to a file beside the PDF unless its last argument is "-", which sends the
    // text to standard output. pdfinfo prints there by itself and takes no such argument.
    if (outil == "pdftotext") options << "-";
    p.start(outil, options);
    // A tool that does not start, runs over 60 seconds or exits with an error gives back a marker
    // in angle brackets instead of throwing. The searches for expected text then fail, and those
    // that print the text show the reason. A test that only checks for absent text would pass on
    // this marker, so pair it with one that expects something present.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "<" + outil.toStdString() + " a échoué>";
    return p.readAllStandardOutput().toStdString();
}

// The -layout option keeps the columns side by side, so a table row comes out as one line of text.
// The long invoice test depends on it to find an amount on the line of its description.
std::string texte_pdf(const fs::path& fichier) { return poppler("pdftotext", fichier, {"-layout"}); }

int nb_pages(const std::string& texte) {
    // pdftotext ends each page with a form feed, the last one included, so the count of form feeds
    // is the count of pages.
    return static_cast<int>(std::count(texte.begin(), texte.end(), '\f'));
}

// The writer's tests need only a scratch folder, through chemin(), and one of them a fresh base;
// the company and its documents come in with the other fixture, further down.
class Ecrivain : public test::EnvironnementTest {};

}  // namespace

TEST_F(Ecrivain, HtmlEtTexteEnPagesLettre) {
    QString html = "<h1>Rapport &amp; suite</h1>";
    // 150 paragraphs cannot fit on one Letter page, which forces the page break that the page
    // count below looks for.
    for (int i = 1; i <= 150; ++i) html += QString("<p>Ligne numéro %1</p>").arg(i);
    const fs::path cible = chemin("rapport.pdf");
    pdf::ecrire_html(cible, html);

    const std::string texte = texte_pdf(cible);
    EXPECT_NE(texte.find("Rapport & suite"), std::string::npos);
    EXPECT_NE(texte.find("Ligne numéro 1\n"), std::string::npos);
    EXPECT_NE(texte.find("Ligne numéro 150"), std::string::npos);
    EXPECT_GE(nb_pages(texte), 2);
    const std::string info = poppler("pdfinfo", cible);
    // Letter paper is 8.5 by 11 inches, and at 72 points to the inch that makes 612 by 792. The
    // check guards against a default of A4.
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    // The writer works under the target's name plus ".en_cours"; once it succeeds, that name must
    // be gone and only the target remain.
    EXPECT_FALSE(fs::exists(chemin("rapport.pdf.en_cours")));

    // Plain text keeps its markup characters as they are; the file is replaced.
    pdf::ecrire_texte(cible, "<b>pas du gras</b>");
    // Finding the tags in the extracted text proves they were printed as characters; read as HTML
    // they would have vanished. The same target is used on purpose, to cover writing over an
    // existing PDF.
    EXPECT_NE(texte_pdf(cible).find("<b>pas du gras</b>"), std::string::npos);
}

// The left edge of the first word on the first page, in points.
double bord_gauche(const fs::path& pdf) {
    // With -bbox, pdftotext gives one element per word with its box in points, measured from the
    // left edge of the page. The -f and -l options keep the first page only.
    const std::string boites = poppler("pdftotext", pdf, {"-bbox", "-f", "1", "-l", "1"});
    const std::size_t mot = boites.find("<word xMin=\"");
    // A page without words gives -1, below the lowest bound the caller accepts, so the test fails
    // instead of reading a number from the wrong place.
    if (mot == std::string::npos) return -1;
    // 12 is the length of the searched text, so the number starts right after its opening quote;
    // stod stops by itself at the closing one.
    return std::stod(boites.substr(mot + 12));
}

TEST_F(Ecrivain, LaMargeImprimeeEstCelleDemandee) {
    // Nothing of the text engine's own 2 cm is added: 15 mm is 42.5 pt, 6 mm 17 pt.
    for (const auto& [marge, points] : std::vector<std::pair<double, double>>{{15, 42.5}, {6, 17.0}}) {
        const fs::path cible = chemin("marge.pdf");
        // The third argument carries the margin in millimetres. In points it is mm × 72 / 25.4, so
        // 15 gives 42.52 and 6 gives 17.01, just above the lower bounds of the table.
        pdf::ecrire_html(cible, "<p>Bord</p>", {marge});
        const double x = bord_gauche(cible);
        EXPECT_GE(x, points) << marge;
        // The 8 points of slack leave room for small offsets of the text, yet stay far below the
        // 56.7 points that an added 2 cm margin would bring.
        EXPECT_LE(x, points + 8) << marge;
    }
}

TEST_F(Ecrivain, UnEchecSeVoitEtNeLaisseRien) {
    const QString html = "<p>Bonjour</p>";
    // A folder that does not exist is not created.
    EXPECT_THROW(pdf::ecrire_html(chemin("absent/doc.pdf"), html), ErreurFichier);
    // The refusal must leave no trace: a writer that made the missing folder before failing would
    // be caught here.
    EXPECT_FALSE(fs::exists(chemin("absent")));
    // A folder that is a file.
    test::ecrire_fichier(chemin("fichier"), "x");
    // "fichier" is a plain file, so no path can go through it, and the error must be of the same
    // type as for a missing folder.
    EXPECT_THROW(pdf::ecrire_html(chemin("fichier/doc.pdf"), html), ErreurFichier);
    // No temporary name can be made beside it (a name so long that the
    // system refuses anything longer): the earlier file stays as it was.
    const std::string long_nom = std::string(240, 'd') + ".pdf";
    test::ecrire_fichier(chemin(long_nom), "ancien");
    // A try block replaces EXPECT_THROW because the error's own contents are checked: the path it
    // carries and the text it shows.
    try {
        pdf::ecrire_html(chemin(long_nom), html);
        ADD_FAILURE() << "aucune erreur";
    } catch (const ErreurFichier& e) {
        // The error must name the file the caller asked for, not the temporary one, since that is
        // the name the user knows.
        EXPECT_EQ(e.chemin(), chemin(long_nom));
        EXPECT_NE(std::string(e.what()).find(long_nom), std::string::npos);
    }
    // The earlier content survives because the target is touched only once the new PDF is
    // complete.
    EXPECT_EQ(test::lire_fichier(chemin(long_nom)), "ancien");
    // The target is a folder: the complete temporary file is not left behind.
    fs::create_directories(chemin("dossier.pdf"));
    // Here the PDF can be written in full under its temporary name and the failure comes at the
    // last step, when it should take the place of a folder. That is the path where a leftover is
    // most likely.
    EXPECT_THROW(pdf::ecrire_html(chemin("dossier.pdf"), html), ErreurFichier);
    EXPECT_FALSE(fs::exists(chemin("dossier.pdf.en_cours")));
}

TEST_F(Ecrivain, UnPdfCoupeNEstPasComplet) {
    pdf::ecrire_html(chemin("a.pdf"), "<p>a</p>");
    EXPECT_TRUE(pdf::pdf_complet(chemin("a.pdf")));
    const std::string entier = test::lire_fichier(chemin("a.pdf"));
    // The first half keeps the opening of a real PDF but loses its end, as after an interrupted
    // write or copy.
    test::ecrire_fichier(chemin("coupe.pdf"), entier.substr(0, entier.size() / 2));
    test::ecrire_fichier(chemin("vide.pdf"), "");
    // This file ends with the marker that closes a PDF but does not begin like one, so a check of
    // the end alone would wrongly accept it.
    test::ecrire_fichier(chemin("autre.pdf"), "bonjour %%EOF");
    // absent.pdf is not created on purpose: for a missing file the answer is false, not an
    // exception.
    for (const char* nom : {"coupe.pdf", "vide.pdf", "autre.pdf", "absent.pdf"})
        EXPECT_FALSE(pdf::pdf_complet(chemin(nom))) << nom;
}

TEST_F(Ecrivain, ReglagesImpression) {
    auto c = nouvelle_base();
    // With nothing saved under "impression", reading gives the defaults: no printer name, one copy
    // and margins of 15 mm.
    pdf::ReglagesImpression r = pdf::lire_reglages(c);
    EXPECT_EQ(r.imprimante, "");
    EXPECT_EQ(r.copies, 1);
    EXPECT_EQ(r.marges_mm, 15);

    // The margin is saved here as the text "6" and must still read as the number 6, so numeric
    // text is accepted.
    moteur::config::ecrire(c, "impression", {{"imprimante", "Bureau HP"}, {"copies", 3}, {"marges_mm", "6"}});
    r = pdf::lire_reglages(c);
    EXPECT_EQ(r.imprimante, "Bureau HP");
    EXPECT_EQ(r.copies, 3);
    EXPECT_EQ(r.marges_mm, 6);

    // Writing replaces the whole entry and does not merge: the 3 copies saved above are absent
    // here, so the count returns to 1. A null printer reads as an empty name.
    moteur::config::ecrire(c, "impression", {{"imprimante", nullptr}, {"marges_mm", 6.0}});
    r = pdf::lire_reglages(c);
    EXPECT_EQ(r.imprimante, "");
    EXPECT_EQ(r.copies, 1);
    EXPECT_EQ(r.marges_mm, 6);

    // A null is accepted for the printer but refused for the copies, and a margin that is text but
    // not a number is refused too. Each fails loudly instead of falling back to a default.
    for (const moteur::Json& mauvais : {moteur::Json{{"copies", nullptr}}, moteur::Json{{"marges_mm", "large"}}}) {
        moteur::config::ecrire(c, "impression", mauvais);
        EXPECT_THROW(pdf::lire_reglages(c), moteur::Erreur) << mauvais.dump();
    }
}

TEST(NomsDocuments, BrouillonDemoEtCaracteresDeChemin) {
    using moteur::noms_fichiers::nom_pdf_document;
    // Each case holds the four arguments of nom_pdf_document in order, then the expected file
    // name.
    struct Cas {
        const char* type;
        std::optional<std::string> numero;
        bool brouillon;
        bool demo;
        const char* attendu;
    };
    // A number made of blanks counts as none. Without a number, the draft flag decides between
    // "(brouillon)" and "(sans numéro)". Path and wildcard characters are dropped, not replaced:
    // "../../etc/F:1" loses its three slashes and its colon and becomes "....etcF1", which can no
    // longer lead to another folder.
    const Cas cas[] = {
        {"Facture", "F-2026-001", false, false, "Facture F-2026-001.pdf"},
        {"Facture", std::nullopt, true, false, "Facture (brouillon).pdf"},
        {"Soumission", "  ", true, false, "Soumission (brouillon).pdf"},
        {"Note de crédit", std::nullopt, false, false, "Note de crédit (sans numéro).pdf"},
        {"Facture", "F-7", false, true, "DÉMO — Facture F-7.pdf"},
        {"Facture", "../../etc/F:1", false, false, "Facture ....etcF1.pdf"},
        {"Facture", "A/B\\C|D?*", false, false, "Facture ABCD.pdf"},
    };
    // The expected name is printed on failure because the loop would otherwise not show which case
    // broke.
    for (const Cas& k : cas) EXPECT_EQ(nom_pdf_document(k.type, k.numero, k.brouillon, k.demo), k.attendu) << k.attendu;
}

// ---------------------------------------------------------------------------
// The renderer, on documents written through the engine.

namespace {

namespace f = moteur::factures;
using app::apercu::construire_html;
using moteur::Decimal;

// Amounts are built from text so that 120.50 or 12.35 are exact; passing through a double could
// move a cent on a rounding boundary.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

bool contient(const QString& html, const QString& morceau) { return html.contains(morceau); }

// Gives each test a registered Quebec company with known settings, one client, and helpers that
// write documents through the engine. The helpers commit their own work; a test that runs its own
// SQL commits it itself.
class Rendu : public test::BaseSociete {
protected:
    // The base class must be set up first, since c() and s() work on the company it prepares. The
    // issuer's values written here are the ones the tests later look for in the HTML, so changing
    // one breaks those expectations.
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        c().executer("UPDATE emetteur SET nom_commercial='Plomberie Rivard', adresse=?, telephone='418 555-0101', "
                     "courriel='info@rivard.test', conditions_paiement='Net 30 jours', "
                     "instructions_paiement='Virement Interac', texte_pied='Merci de votre confiance'",
                     {"1 rue Principale\nQuébec"});
        client_ = s().client("Boulangerie Soleil");
        c().commit();
    }

    // Every draft has the same three lines, and the figures expected below come from them. 2 ×
    // 120.50 = 241.00 is taxable, 1.5 × 12.35 = 18.525 is zero-rated and kept as 18.53, and the
    // text line is worth nothing. The subtotal is 259.53. TPS of 12.05 and TVQ of 24.04 on the
    // 241.00 bring the total to 295.62.
    std::int64_t brouillon(const std::string& type_doc = "facture", std::optional<std::int64_t> client = {}) {
        const std::int64_t id = f::creer_brouillon(c(), client.value_or(client_), type_doc);
        f::ajouter_ligne(c(), id, "Réparation chauffe-eau", D("2"), D("120.50"));
        f::ajouter_ligne(c(), id, "Pièces détaxées", D("1.5"), D("12.35"), "detaxee");
        // A line of kind "texte" carries words only; it is there to check that it prints without
        // figures and leaves the totals alone.
        f::ajouter_ligne(c(), id, "Garantie un an", D("1"), D("0"), "taxable", std::nullopt, "texte");
        c().commit();
        return id;
    }
    // Issues a draft at a fixed date, so the tax rates do not depend on the day the tests run. The
    // logo is frozen in a separate call after the issue; without it the document would have no
    // logo of its own to keep. The id is returned to allow emis(brouillon()).
    std::int64_t emis(std::int64_t id) {
        f::finaliser(c(), id, std::string("2025-06-15"));
        f::figer_logo(c(), id);
        c().commit();
        return id;
    }
    // Makes a plain coloured image, registers it as a logo and sets how it prints. A different
    // colour gives a different image, so a test can tell an old logo from the current one.
    std::int64_t logo(const std::string& position, bool afficher_nom = true, QColor couleur = Qt::red) {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(couleur);
        // The counter gives each image its own file name, so a second logo in the same test does
        // not overwrite the file of the first.
        const fs::path fichier = chemin("logo_" + std::to_string(++logos_) + ".png");
        image.save(QString::fromStdString(fichier.string()));
        const std::int64_t id = *app::logo_outils::enregistrer(c(), fichier);
        // The entry is read before it is changed because writing replaces it whole; starting from
        // an empty object would lose the keys already saved under "logo".
        moteur::Json cfg = moteur::config::lire(c(), "logo", moteur::Json::object());
        cfg["position"] = position;
        cfg["afficher_nom"] = afficher_nom;
        // The tests pass this same height of 20 to html_img when they build the tag they expect,
        // so the two values must change together.
        cfg["hauteur_mm"] = 20;
        moteur::config::ecrire(c(), "logo", cfg);
        c().commit();
        return id;
    }
    QString stocke(const char* sql, std::int64_t id) { return c().valeur(sql, {id}).qtexte(); }

    // The client used by brouillon() when a test names none. It has no exemption, so its documents
    // bear both taxes.
    std::int64_t client_ = 0;
    int logos_ = 0;
};

}  // namespace

TEST_F(Rendu, UnDocumentEmisGardeSesValeursFigeesApresUnChangementDeReglages) {
    const std::int64_t ancien_logo = logo("gauche");
    const std::int64_t id = emis(brouillon());
    // Rendered before the settings change, this copy is the reference for the one made afterwards.
    const QString avant = construire_html(c(), id);

    c().executer("UPDATE emetteur SET no_tps='999999999 RT0001', no_tvq='888', texte_pied='Nouveau pied'");
    // Registering a second logo makes it the current one for drafts, while the issued invoice must
    // go on showing the first.
    logo("gauche", true, Qt::blue);
    c().commit();
    const QString html = construire_html(c(), id);
    // Comparing the whole page catches a leak from the live settings even in a part that the
    // checks below do not look at.
    EXPECT_EQ(html, avant);

    const QString numero = stocke("SELECT numero FROM facture WHERE id=?", id);
    EXPECT_TRUE(contient(html, "<b>" + numero + "</b>"));
    EXPECT_TRUE(contient(html, "TPS&nbsp;:&nbsp;123456789&nbsp;RT0001 &nbsp; TVQ&nbsp;:&nbsp;1234567890&nbsp;TQ0001"));
    EXPECT_FALSE(contient(html, "999999999"));
    EXPECT_TRUE(contient(html, "<p>Merci de votre confiance</p>"));
    EXPECT_FALSE(contient(html, "Nouveau pied"));
    EXPECT_TRUE(contient(html, app::logo_outils::html_img(c(), ancien_logo, 20) + "<br>"));
    EXPECT_FALSE(contient(html, "estimée"));
    // The totals printed are the stored ones.
    const Decimal sous_total = c().valeur("SELECT sous_total FROM facture WHERE id=?", {id}).decimal();
    const Decimal total = c().valeur("SELECT total FROM facture WHERE id=?", {id}).decimal();
    EXPECT_TRUE(contient(html, "<b>" + app::apercu::chiffre(sous_total) + "</b></td></tr>"));
    EXPECT_TRUE(contient(html, app::apercu::chiffre(total) + " $</b>"));
    // 259.53 + 12.05 + 24.04 = 295.62. This ties the stored total to a known figure; the checks
    // above would also pass if both the store and the page were wrong together.
    EXPECT_EQ(app::apercu::chiffre(total), "295.62");
    EXPECT_TRUE(contient(html, "TPS (5 %)</td><td align='right'>12.05</td>"));
    // 1.5 × 12.35 = 18.525 prints as 18.53, and the three figures must follow the description in
    // neighbouring cells, so the quantity, price and amount cannot swap places unnoticed.
    EXPECT_TRUE(contient(html, "Pièces détaxées (détaxée)</td><td align='right' style='padding:6px 8px;white-space:nowrap'>1.5</td>"
                               "<td align='right' style='padding:6px 8px;white-space:nowrap'>12.35</td><td align='right' "
                               "style='padding:6px 8px;white-space:nowrap'>18.53</td>"));
    EXPECT_TRUE(contient(html, "font-style:italic'>Garantie un an</td>"));
    EXPECT_TRUE(contient(html, "<p>Conditions : Net 30 jours</p><p>Virement Interac</p>"));
    // The address, then the telephone and e-mail on their own line.
    EXPECT_TRUE(contient(html, "1 rue Principale<br>Québec<br>418\u00A0555-0101 \u00B7\u00A0info@rivard.test"));
}

TEST_F(Rendu, UnBrouillonEstimeSesTaxesEtMontreLeLogoCourant) {
    const std::int64_t id = brouillon();
    // The logo is registered after the draft was written and still appears on it, since a draft
    // follows the current settings until it is issued.
    const std::int64_t courant = logo("gauche");
    const QString html = construire_html(c(), id);
    EXPECT_TRUE(contient(html, QString::fromUtf8("<b>— à venir —</b>")));
    // Only the taxable line (241.00) is estimated, at the rates of today.
    EXPECT_TRUE(contient(html, "TPS (5 %) <span style='color:#94A3B8;font-size:8pt'>estimée</span></td><td "
                               "align='right'>12.05</td>"));
    // 241.00 × 9.975 % = 24.03975, rounded to 24.04. The rate applies to the taxable amount alone,
    // without the TPS added to it.
    EXPECT_TRUE(contient(html, "TVQ (9.975 %) <span style='color:#94A3B8;font-size:8pt'>estimée</span></td><td "
                               "align='right'>24.04</td>"));
    EXPECT_TRUE(contient(html, "<b>259.53</b>"));
    EXPECT_TRUE(contient(html, "<b>295.62 $</b>"));
    EXPECT_FALSE(contient(html, "TPS : "));
    EXPECT_FALSE(contient(html, "Merci de votre confiance"));
    EXPECT_TRUE(contient(html, app::logo_outils::html_img(c(), courant, 20)));
    // Nothing of the estimate is written back.
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {id}).entier(), 0);
    // Depending on how the draft is stored, its total may be null or zero; both mean that the
    // estimate stayed on the page.
    EXPECT_TRUE(c().valeur("SELECT total FROM facture WHERE id=?", {id}).est_nul() ||
                c().valeur("SELECT total FROM facture WHERE id=?", {id}).decimal().est_zero());
}

// A draft prints the taxes its issue will charge: no line for a tax the
// client does not owe, the same total; only a true exemption is named, with
// its reason, never a tax that does not apply to the client.
TEST_F(Rendu, UnBrouillonNEstimeQueLesTaxesQueLEmissionCharge) {
    moteur::taxes::creer_taxe(c(), "TVH", "TVH", 3);
    // The TVH is given a rate of 13 % on the subtotal from 2020 on. Once it exists, a client who
    // does not owe it must be marked so, or a draft would estimate it.
    moteur::taxes::saisir_taux(c(), {"TVH", D("13"), "sous_total", "2020-01-01", std::nullopt, std::nullopt, "ON"});
    const std::int64_t quebec = s().client("Luc Exemple");
    // The kind "does not apply" takes the tax off without calling the client exempt, so its reason
    // must not reach the page.
    moteur::taxes::poser_exemptions(c(), "client", quebec, {"TVH"}, std::string("Client au Québec"),
                                    moteur::taxes::GENRE_NON_APPLICABLE);
    const std::int64_t ontario = s().client("Constructions Ltd");
    moteur::taxes::poser_exemptions(c(), "client", ontario, {"TPS", "TVQ"}, std::string("Client en Ontario"),
                                    moteur::taxes::GENRE_NON_APPLICABLE);
    const std::int64_t bande = s().client("Conseil de bande", std::string("Statut autochtone"));
    // The band is truly exempt, so this is the one case where the page must print a sentence with
    // the reason.
    c().executer("UPDATE client SET exonere=1 WHERE id=?", {bande});
    c().commit();
    // For each client: the taxes the draft must estimate, the words it must not contain, its total
    // and its exemption sentence. In Ontario, 13 % of 241.00 is 31.33, and 259.53 + 31.33 =
    // 290.86. The band pays the bare subtotal.
    const struct {
        std::int64_t client;
        std::vector<const char*> estimees;
        std::vector<const char*> absentes;
        const char* total;
        const char* exoneration;  // "" for none
    } cas[] = {
        {quebec, {"TPS (5 %) ", "TVQ (9.975 %) "}, {"TVH (", "exonéré"}, "<b>295.62 $</b>", ""},
        {ontario, {"TVH (13 %) "}, {"TPS (", "TVQ (", "exonéré"}, "<b>290.86 $</b>", ""},
        {bande, {}, {"TPS (", "TVQ (", "TVH (", "estimée"}, "<b>259.53 $</b>",
         "<i>Client exonéré de taxes — Statut autochtone</i>"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.total);
        const std::int64_t id = brouillon("facture", k.client);
        const QString html = construire_html(c(), id);
        // The rate must be followed at once by the styled "estimated" mark, which proves the tax
        // is on the page as an estimate and not as a stored amount.
        for (const char* e : k.estimees) EXPECT_TRUE(contient(html, QString::fromUtf8(e) + "<span style"));
        for (const char* a : k.absentes) EXPECT_FALSE(contient(html, QString::fromUtf8(a)));
        EXPECT_TRUE(contient(html, QString::fromUtf8(k.total)));
        // An empty sentence is found in any page, so this line checks nothing for the first two
        // clients; for them the word "exonéré" in the list of absent texts does the work.
        EXPECT_TRUE(contient(html, QString::fromUtf8(k.exoneration)));
        // Issued, it prints the same total and the same sentence, frozen.
        emis(id);
        const QString emise = construire_html(c(), id);
        EXPECT_TRUE(contient(emise, QString::fromUtf8(k.total)));
        // The first character of the sentence tells whether one is expected: it is the closing
        // zero when the sentence is empty.
        if (*k.exoneration) EXPECT_TRUE(contient(emise, QString::fromUtf8(k.exoneration)));
        else EXPECT_FALSE(contient(emise, QString::fromUtf8("exonéré")));
    }
    // Dated where no rate is in force: no tax line at all, and in place of a
    // total the sentence its issue is refused with.
    const std::int64_t ancien = brouillon("facture", quebec);
    // The date goes back before the rates start, while the document is still a draft.
    c().executer("UPDATE facture SET date_emission='2019-06-01' WHERE id=?", {ancien});
    c().commit();
    const QString html = construire_html(c(), ancien);
    EXPECT_FALSE(contient(html, "estimée"));
    EXPECT_TRUE(contient(html, "<b>259.53</b>"));
    EXPECT_FALSE(contient(html, "TOTAL"));
    // The issue is really attempted to obtain its message, so the page is compared with what the
    // engine says and not with a copy of the sentence that could drift from it.
    const std::string refus =
        test::refus([&] { moteur::factures::finaliser(c(), ancien, std::string("2019-06-01")); });
    EXPECT_TRUE(refus.starts_with("Aucun taux de TPS ni de TVQ n'est en vigueur le 2019-06-01")) << refus;
    EXPECT_TRUE(contient(html, QString::fromStdString(refus).toHtmlEscaped()));
}

TEST_F(Rendu, ChaqueSorteEtChaqueStatut) {
    const std::int64_t soumission = brouillon("soumission");
    // A due date is stored on the quote so that the missing "À payer avant le" comes from the kind
    // of document and not from an empty field. The credit note below gets one for the same reason.
    c().executer("UPDATE facture SET date_echeance='2025-07-30' WHERE id=?", {soumission});
    const std::int64_t credit = brouillon("note_credit");
    c().executer("UPDATE facture SET date_echeance='2025-07-31' WHERE id=?", {credit});
    const std::int64_t payee = brouillon();
    const std::int64_t partielle = brouillon();
    c().commit();
    emis(soumission);
    emis(credit);
    emis(payee);
    emis(partielle);
    // Two payments settle this invoice: 100 first, then, with no amount given, the rest. The stamp
    // must carry the date of the second, 2025-07-02, not that of the first.
    f::marquer_payee(c(), payee, std::string("2025-06-20"), std::string("Comptant"), D("100"));
    f::marquer_payee(c(), payee, std::string("2025-07-02"), std::string("Comptant"));
    // With 100 paid out of 295.62, the invoice is not settled and must not bear the stamp.
    f::marquer_payee(c(), partielle, std::string("2025-06-20"), std::string("Comptant"), D("100"));
    c().commit();

    const struct {
        std::int64_t id;
        const char* present;
        const char* absent;
    } cas[] = {
        {soumission, "<b>SOUMISSION</b>", "À payer avant le"},
        {credit, "<b>NOTE DE CRÉDIT</b>", "PAYÉE"},
        {credit, "<b>NOTE DE CRÉDIT</b>", "À payer avant le"},  // a credit note owes nothing
        {payee, "color:#067647;font-weight:bold;font-size:11pt'>PAYÉE le 2025-07-02</td>", "2025-06-20</td>"},
        {partielle, "<b>FACTURE</b>", "PAYÉE"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.present);
        const QString html = construire_html(c(), k.id);
        EXPECT_TRUE(contient(html, QString::fromUtf8(k.present)));
        EXPECT_FALSE(contient(html, QString::fromUtf8(k.absent)));
    }
    // A paid invoice without any payment row shows the stamp alone; an
    // issued document without a number says so.
    const std::int64_t sans = emis(brouillon());
    // The trigger is dropped so that an issued row can be changed by hand into a state the
    // engine's own calls would not produce here: paid without a payment, and without a number.
    c().script("DROP TRIGGER verrou_facture_modification");
    c().executer("UPDATE facture SET statut='payee', numero=NULL WHERE id=?", {sans});
    c().commit();
    const QString html = construire_html(c(), sans);
    EXPECT_TRUE(contient(html, QString::fromUtf8("font-size:11pt'>PAYÉE</td>")));
    EXPECT_TRUE(contient(html, QString::fromUtf8("<b>— sans numéro —</b>")));
}

TEST_F(Rendu, LesTextesDeLaBaseSontEchappes) {
    const std::int64_t client = s().client("<b>A & B</b>");
    // The address mixes markup characters with a line break. Escaping must come before the break
    // is turned into <br>, or the added tag would itself be escaped and print as text.
    c().executer("UPDATE client SET adresse=? WHERE id=?", {"1 rue <Haute>\nLévis", client});
    const std::int64_t id = brouillon("facture", client);
    c().executer("UPDATE facture SET note_client=?, bon_commande='<i>PO</i>' WHERE id=?",
                 {"Livrer avant <midi>\nMerci & bonjour", id});
    f::ajouter_ligne(c(), id, "<script>alert(1)</script>", D("1"), D("1"));
    c().commit();
    const QString html = construire_html(c(), id);
    EXPECT_TRUE(contient(html, "<p><b>Factur") && contient(html, "&lt;b&gt;A &amp; B&lt;/b&gt;<br>1 rue &lt;Haute&gt;<br>Lévis</p>"));
    EXPECT_FALSE(contient(html, "<b>A & B</b>"));
    EXPECT_TRUE(contient(html, "Livrer avant &lt;midi&gt;<br>Merci &amp; bonjour"));
    EXPECT_TRUE(contient(html, "&lt;script&gt;alert(1)&lt;/script&gt;"));
    // The escaped form was found just above; this makes sure that no raw copy of the description
    // slipped in elsewhere on the page.
    EXPECT_FALSE(contient(html, "<script>"));
    EXPECT_TRUE(contient(html, "Bon de commande : &lt;i&gt;PO&lt;/i&gt;"));
    // What the text engine shows is the name itself, not bold markup.
    QTextDocument doc;
    // The page is read back by Qt's text engine, which undoes the escaping exactly once. Text
    // escaped twice would show entities here and fail.
    doc.setHtml(html);
    EXPECT_TRUE(doc.toPlainText().contains("<b>A & B</b>"));
}

TEST_F(Rendu, ClientOccasionnelLivraisonEtExoneration) {
    // Uses the client flagged as belonging to the system when the base has one, and otherwise an
    // ordinary card with that name.
    const std::int64_t occasionnel =
        c().valeur("SELECT id FROM client WHERE systeme=1").entier_opt().value_or(s().client("Client occasionnel"));
    const std::int64_t id = brouillon("facture", occasionnel);
    c().executer("UPDATE facture SET nom_occasionnel='Jean <Passant>', mode_livraison='Camion', livre_note='Quai 2' "
                 "WHERE id=?",
                 {id});
    const std::int64_t exonere = s().client("Bande du Lac", std::string("Réserve <7>"));
    c().executer("UPDATE client SET exonere=1 WHERE id=?", {exonere});
    const std::int64_t id_exonere = brouillon("facture", exonere);
    c().commit();

    const QString html = construire_html(c(), id);
    // The name typed on the invoice takes the place of the card's name, and is escaped like the
    // rest.
    EXPECT_TRUE(contient(html, QString::fromUtf8("<b>Facturé à :</b><br>Jean &lt;Passant&gt;<br>")));
    // No delivery address is given, so its place stays empty between the two breaks, and the mode
    // and the note are joined by a dash on the last line.
    EXPECT_TRUE(contient(html, QString::fromUtf8("<p><b>Livré à :</b><br><br><span style='color:#475569'>Livraison : "
                                                 "Camion — Quai 2</span></p>")));
    const QString exo = construire_html(c(), id_exonere);
    EXPECT_TRUE(contient(exo, QString::fromUtf8("<i>Client exonéré de taxes — Réserve &lt;7&gt;</i>")));
    EXPECT_FALSE(contient(exo, "estimée"));
    // With no tax at all, the total is the subtotal of 259.53.
    EXPECT_TRUE(contient(exo, "<b>259.53 $</b>"));
}

TEST_F(Rendu, LaRaisonDExonerationNeRepetePasLaLigne) {
    const std::int64_t client = s().client("Bande du Lac");
    c().executer("UPDATE client SET exonere=1 WHERE id=?", {client});
    const std::int64_t id = brouillon("facture", client);
    // The page already says "exonéré de taxes", so a reason that opens with that word and a
    // separator loses both, in any of the genders, numbers and cases listed. "Exonération
    // fédérale" stays whole because it is another word, and "Exonérée de la TVQ" because no
    // separator follows. A reason left empty prints no dash.
    const struct {
        const char* motif;
        const char* ligne;
    } cas[] = {
        {"Exonéré — statut autochtone, certificat R-458", "<i>Client exonéré de taxes — statut autochtone, certificat R-458</i>"},
        {"exonérée : OBNL", "<i>Client exonéré de taxes — OBNL</i>"},
        {"EXONÉRÉS - entente", "<i>Client exonéré de taxes — entente</i>"},
        {"Exonéré", "<i>Client exonéré de taxes</i>"},
        {"", "<i>Client exonéré de taxes</i>"},
        {"Exonération fédérale", "<i>Client exonéré de taxes — Exonération fédérale</i>"},
        {"Exonérée de la TVQ", "<i>Client exonéré de taxes — Exonérée de la TVQ</i>"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.motif);
        // One draft serves for all the reasons: before the issue, the sentence is built from the
        // client's card at each rendering.
        c().executer("UPDATE client SET motif_exoneration=? WHERE id=?", {std::string(k.motif), client});
        c().commit();
        EXPECT_TRUE(contient(construire_html(c(), id), QString::fromUtf8(k.ligne)));
    }
}

// A line that bears no tax says so after its description, from its nature:
// once, even when an older version saved the mark in the text.
TEST_F(Rendu, LaNatureDUneLigneSImprimeApresSaDescription) {
    const std::int64_t id = f::creer_brouillon(c(), client_, "facture");
    f::ajouter_ligne(c(), id, "Conseils financiers", D("1"), D("80"), "exoneree");
    f::ajouter_ligne(c(), id, "Pain (détaxée)", D("2"), D("4"), "detaxee");
    f::ajouter_ligne(c(), id, "Main-d'œuvre", D("1"), D("50"));
    // A text line has no amount, so its nature is not printed even though it is saved as exempt;
    // the word inside its own description stays as typed.
    f::ajouter_ligne(c(), id, "Note (exonérée) du client", D("1"), D("0"), "exoneree", std::nullopt, "texte");
    c().commit();
    const QString html = construire_html(c(), id);
    EXPECT_TRUE(contient(html, ">Conseils financiers (exonérée)</td>"));
    // The text between the start and the end of the cell is compared whole, so a second mark after
    // the first would already fail here.
    EXPECT_TRUE(contient(html, ">Pain (détaxée)</td>"));
    EXPECT_FALSE(contient(html, "(détaxée) (détaxée)"));
    EXPECT_TRUE(contient(html, ">Main-d'œuvre</td>"));
    EXPECT_TRUE(contient(html, "Note (exonérée) du client</td>"));
    EXPECT_FALSE(contient(html, "du client (exonérée)"));
}

TEST_F(Rendu, LogoSelonSaPositionEtLeNom) {
    const std::int64_t id = brouillon();
    struct Cas {
        const char* position;
        bool nom;
        const char* avant_tete;  // what comes right before the head table
        bool nom_imprime;
    };
    // A left logo goes inside the heading table and the others in a block before it. An unknown
    // position such as "ailleurs" falls back to the right, and the banner is centred. The name
    // follows its own setting in each position.
    const Cas cas[] = {
        {"gauche", true, "", true},
        {"gauche", false, "", false},
        {"centre", true, "<div align='center'>", true},
        {"droite", false, "<div align='right'>", false},
        {"ailleurs", true, "<div align='right'>", true},
        {"banniere", true, "<div align='center'>", true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.position);
        const std::int64_t logo_id = logo(k.position, k.nom);
        // The last argument asks for the banner form of the image, so the expected tag differs for
        // that one position.
        const QString img = app::logo_outils::html_img(c(), logo_id, 20, std::string(k.position) == "banniere");
        const QString html = construire_html(c(), id);
        // An empty tag would make the searches below look only for the surrounding markup and pass
        // without a logo, so the test stops here.
        ASSERT_FALSE(img.isEmpty());
        if (std::string(k.position) == "gauche")
            EXPECT_TRUE(contient(html, "<td>" + img + "<br>"));
        else
            EXPECT_TRUE(contient(html, QString(k.avant_tete) + img + "</div><table"));
        EXPECT_EQ(contient(html, "Plomberie Rivard</b>"), k.nom_imprime);
    }
    // Without a logo the name is always printed.
    moteur::config::ecrire(c(), "logo", {{"afficher_nom", false}});
    c().commit();
    const QString html = construire_html(c(), id);
    EXPECT_TRUE(contient(html, "<b style=\"font-size:14pt\">Plomberie Rivard</b>"));
    EXPECT_FALSE(contient(html, "<img"));
}

TEST_F(Rendu, ModeDemoSignatureEtPiedSansConditions) {
    const std::int64_t id = brouillon();
    c().executer("UPDATE emetteur SET conditions_paiement=NULL, instructions_paiement=NULL");
    // The signature block prints unless it is switched off, so the test has to save an explicit
    // false.
    moteur::config::ecrire(c(), "signature_client", {{"active", false}});
    c().commit();
    QString html = construire_html(c(), id);
    EXPECT_FALSE(contient(html, "Signature du client"));
    EXPECT_FALSE(contient(html, "Conditions :"));
    EXPECT_FALSE(contient(html, QString::fromUtf8("DÉMONSTRATION")));

    // The mode is switched on without a connection, outside the base, so the ordinary page has to
    // be rendered and checked before this call.
    moteur::chemins::activer_mode_demo("complete");
    html = construire_html(c(), id);
    // The warning must appear exactly twice on the page; a simple search would not notice that one
    // of the two is gone.
    EXPECT_EQ(html.count(QString::fromUtf8("🎭 DÉMONSTRATION — document fictif, ne pas envoyer")), 2);
}

TEST_F(Rendu, UnDocumentSansEmetteurNeSeRendPas) {
    const std::int64_t id = brouillon();
    // The issuer's row supplies the heading of the page; without it the renderer refuses instead
    // of printing a document that names no issuer.
    c().executer("DELETE FROM emetteur");
    c().commit();
    EXPECT_THROW(construire_html(c(), id), moteur::Erreur);
    EXPECT_THROW(construire_html(c(), id + 100), moteur::Erreur);
}

namespace {

// The PDF's text pages, with no-break spaces read as spaces.
std::vector<std::string> pages_pdf(const fs::path& pdf) {
    std::string texte = texte_pdf(pdf);
    // A no-break space takes two bytes in UTF-8, hence the 2. The loop ends because each pass
    // removes one and puts an ordinary space in its place.
    for (std::size_t i; (i = texte.find("\u00A0")) != std::string::npos;) texte.replace(i, 2, " ");
    std::vector<std::string> pages;
    std::istringstream flux(texte);
    // Each page ends with a form feed, and getline adds no empty entry after the last one, so the
    // size of the list is the number of pages.
    for (std::string page; std::getline(flux, page, '\f');) pages.push_back(page);
    return pages;
}

std::vector<std::string> lignes_de(const std::string& page) {
    std::vector<std::string> lignes;
    std::istringstream flux(page);
    for (std::string ligne; std::getline(flux, ligne);) lignes.push_back(ligne);
    return lignes;
}

}  // namespace

// A long invoice over several printed pages: each line's figures stay on
// the line of its description, even where a page ends, and every page that
// carries lines repeats the column headings.
TEST_F(Rendu, UneLongueFactureGardeChaqueLigneEntiereDePageEnPage) {
    const std::int64_t id = f::creer_brouillon(c(), client_, "facture");
    // Each line is 2 × 85.50 = 171.00 and 60 of them overflow one page. The number in the
    // description differs but the amount does not, which keeps the check below simple.
    for (int i = 1; i <= 60; ++i)
        f::ajouter_ligne(c(), id, "Intervention no " + std::to_string(i), D("2"), D("85.50"));
    c().commit();
    emis(id);
    const fs::path pdf = chemin("longue.pdf");
    // The local variable does not hide the pdf namespace here: before "::" C++ looks only for
    // namespaces and types.
    pdf::ecrire_html(pdf, construire_html(c(), id));

    const std::vector<std::string> pages = pages_pdf(pdf);
    // The rest of the test means something only if a page break took place, and it reads the first
    // page without a further check, so it stops here otherwise.
    ASSERT_GE(pages.size(), 2u);
    int vues = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        bool lignes_ici = false;
        for (const std::string& ligne : lignes_de(pages[p])) {
            if (ligne.find("Intervention no ") == std::string::npos) continue;
            lignes_ici = true;
            ++vues;
            // A row cut by a page end would leave its description on one page and its amount on
            // the next, and this text line would lack the 171.00.
            EXPECT_NE(ligne.find("171.00"), std::string::npos) << "page " << p + 1 << " : " << ligne;
        }
        if (lignes_ici) {
            // The headings are required only on pages that carry lines; a last page holding just
            // the totals may do without them.
            EXPECT_NE(pages[p].find("Description"), std::string::npos) << "page " << p + 1;
        }
    }
    // All 60 must be seen once: fewer means a line was lost at a page break, more means one was
    // printed twice.
    EXPECT_EQ(vues, 60);
    // Both tax numbers on one line of the heading, each whole.
    const std::vector<std::string> tete = lignes_de(pages[0]);
    EXPECT_TRUE(std::any_of(tete.begin(), tete.end(), [](const std::string& l) {
        return l.find("TPS : 123456789 RT0001") != std::string::npos &&
               l.find("TVQ : 1234567890 TQ0001") != std::string::npos;
    })) << pages[0];
}

TEST(Chiffres, DeuxDecimalesALaPaire) {
    // A half goes to the even digit: 12.345 becomes 12.34 and 12.355 becomes 12.36. This differs
    // from the line amounts, where 18.525 gives 18.53, so an amount should be rounded by the
    // engine before it reaches this function. Shorter numbers are filled to two decimals.
    for (const auto& [entree, sortie] : std::vector<std::pair<const char*, const char*>>{
             {"12.345", "12.34"}, {"12.355", "12.36"}, {"1500", "1500.00"}, {"-3.5", "-3.50"}, {"0", "0.00"}})
        EXPECT_EQ(app::apercu::chiffre(Decimal::depuis_texte(entree)), sortie) << entree;
}

// A client exempt of one tax only: its documents print the reason of the
// tax they do not bear, as the client card promises, and an issued copy
// keeps the sentence frozen whatever becomes of the card.
TEST_F(Rendu, UneExonerationPartielleSImprimeEtSeFigeALEmission) {
    moteur::clients::Fiche fiche;
    fiche.nom_famille = "Roy";
    fiche.exonere = true;
    fiche.motif_exoneration = "Certificat TVQ no 1234";
    // Naming one tax limits the exemption to it: the TPS is still charged, and the sentence says
    // "de la TVQ" instead of "de taxes".
    fiche.taxes_exonerees = {"TVQ"};
    const std::int64_t roy = moteur::clients::enregistrer(c(), fiche);
    c().commit();
    const QString phrase = QString::fromUtf8("<i>Client exonéré de la TVQ — Certificat TVQ no 1234</i>");

    const std::int64_t id = brouillon("facture", roy);
    const QString html = construire_html(c(), id);
    EXPECT_TRUE(contient(html, "TPS (5 %) <span style"));
    EXPECT_FALSE(contient(html, "TVQ ("));
    EXPECT_TRUE(contient(html, phrase));
    emis(id);
    // The sentence is stored as plain text; the italic tags and the escaping belong to the
    // rendering.
    EXPECT_EQ(stocke("SELECT exoneration_figee FROM facture WHERE id=?", id),
              QString::fromUtf8("Client exonéré de la TVQ — Certificat TVQ no 1234"));
    EXPECT_TRUE(contient(construire_html(c(), id), phrase));

    // The exemption withdrawn from the card: the issued copy is unchanged, a
    // new draft bears the TVQ and says nothing.
    fiche.exonere = false;
    fiche.taxes_exonerees.clear();
    // Given the id, the call updates the existing card instead of adding a second client, so the
    // issued invoice still points to the card that has just changed.
    moteur::clients::enregistrer(c(), fiche, roy);
    c().commit();
    EXPECT_TRUE(contient(construire_html(c(), id), phrase));
    const QString nouveau = construire_html(c(), brouillon("facture", roy));
    EXPECT_TRUE(contient(nouveau, "TVQ (9.975 %) <span style"));
    EXPECT_FALSE(contient(nouveau, QString::fromUtf8("exonéré")));

    // Issued without an exemption, a document freezes an empty sentence and
    // never prints one; exempt of a tax with no rate on the date, nothing is
    // taken off and nothing printed.
    const std::int64_t sans = emis(brouillon("facture", roy));
    const moteur::bd::Valeur figee = c().valeur("SELECT exoneration_figee FROM facture WHERE id=?", {sans});
    // Empty and null do not mean the same: empty says the document was issued with no exemption,
    // while null marks one issued before the sentence was stored and sends the renderer to the
    // client's card.
    EXPECT_FALSE(figee.est_nul());
    EXPECT_EQ(figee.texte(), "");
    // The tax is created without a rate, so it cannot be charged. The client's exemption from it
    // then removes nothing and must not be announced.
    moteur::taxes::creer_taxe(c(), "TVH", "TVH", 3);
    moteur::taxes::poser_exemptions(c(), "client", roy, {"TVH"}, std::string("Hors Ontario"));
    c().commit();
    EXPECT_FALSE(contient(construire_html(c(), brouillon("facture", roy)), QString::fromUtf8("exonéré")));
}

// A document issued before the sentence was frozen keeps the rule it was
// printed with: the client's exemption of every tax, when it bore none.
TEST_F(Rendu, UnDocumentEmisAvantLeGelGardeSaRegle) {
    const std::int64_t bande = s().client("Conseil de bande", std::string("Statut autochtone"));
    c().executer("UPDATE client SET exonere=1 WHERE id=?", {bande});
    c().commit();
    const std::int64_t exonere = emis(brouillon("facture", bande));
    const std::int64_t taxe = emis(brouillon());
    c().script("DROP TRIGGER verrou_facture_modification");
    // Clearing the column on all documents puts them in the state of those issued before it was
    // filled; the trigger is dropped first because it guards issued rows.
    c().executer("UPDATE facture SET exoneration_figee=NULL");
    c().commit();
    // With no frozen sentence, the text is rebuilt from the client's present card, and only
    // because this document bears no tax.
    EXPECT_TRUE(contient(construire_html(c(), exonere), QString::fromUtf8("<i>Client exonéré de taxes — Statut autochtone</i>")));
    EXPECT_FALSE(contient(construire_html(c(), taxe), QString::fromUtf8("exonéré")));
}

// A unit price finer than a cent prints with its digits, so that quantity ×
// price gives the amount on the paper; a price to the cent keeps two.
TEST_F(Rendu, UnPrixPlusFinQueLeCentSImprimeEntier) {
    const std::int64_t id = f::creer_brouillon(c(), client_, "facture");
    // The expected amounts follow from quantity × price: 1000 × 0.0125 = 12.50 and 3 × 12.345 =
    // 37.035, printed 37.04. Had the price been shown as 0.01, the reader would work out 10.00 for
    // the first line.
    const struct {
        const char* quantite;
        const char* prix;
        const char* prix_imprime;
        const char* montant;
    } cas[] = {
        {"1000", "0.0125", "0.0125", "12.50"},
        {"3", "12.345", "12.345", "37.04"},
        {"2", "12.5", "12.50", "25.00"},
        {"1.5", "7", "7.00", "10.50"},
    };
    for (const auto& k : cas) f::ajouter_ligne(c(), id, std::string("Ligne ") + k.prix, D(k.quantite), D(k.prix));
    c().commit();
    emis(id);
    const QString html = construire_html(c(), id);
    // This is the exact markup between two figures of a row. Joining the expected values with it
    // checks that they stand in neighbouring cells and in the right order.
    const QString cellule = "</td><td align='right' style='padding:6px 8px;white-space:nowrap'>";
    for (const auto& k : cas) {
        SCOPED_TRACE(k.prix);
        EXPECT_TRUE(contient(html, QString("Ligne ") + k.prix + cellule + k.quantite + cellule + k.prix_imprime +
                                       cellule + k.montant + "</td>"));
    }
    // The same on the paper.
    const fs::path pdf = chemin("fin.pdf");
    moteur::pdf::ecrire_html(pdf, html);
    const std::string texte = texte_pdf(pdf);
    EXPECT_NE(texte.find("1000"), std::string::npos);
    EXPECT_NE(texte.find("0.0125"), std::string::npos) << texte;
    // The space after 0.01 is what singles out a rounded price, since "0.0125" itself begins with
    // the same four characters.
    EXPECT_EQ(texte.find("0.01 "), std::string::npos) << texte;
}
