// Help on demand: the ⓘ buttons and their texts, the tax notice, and the
// small guide, FAQ and data-protection windows with their printing.

#include "app/aide/aide.h"

#include "app/aide/faq_contenu.h"
#include "app/aide/securite_contenu.h"
#include "app/commun/produit.h"
#include "app/commun/style.h"

#include "support/demandes_scriptees.h"
#include "support/environnement.h"

#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QScreen>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBrowser>
#include <QToolButton>

#include <cstdlib>
#include <set>

namespace fs = std::filesystem;

namespace {

namespace aide = app::aide;

// Covers the help texts and the widgets that show them, from the key tables up to the printed
// page. The same keys feed the info buttons and the guide, so the first tests compare the two
// tables and later ones compare what is displayed with aide::texte. The guide is checked mostly as
// HTML strings, built from a connection that may be null, while the window tests find buttons by
// their exact label and get null if there is none. Boxes, opened links and print dialogs go to a
// script that must exist before the click that triggers them.
QPushButton* bouton(QDialog& fenetre, const QString& texte) {
    for (QPushButton* b : fenetre.findChildren<QPushButton*>()) {
        if (b->text() == texte) return b;
    }
    return nullptr;
}

// --- Texts ---

TEST(Aide, ChaqueTexteASonTitreEtInversement) {
    std::set<std::string> cles_titres;
    for (const auto& [cle, titre] : aide::TITRES) {
        // insert reports false in second when the key is already there, which is how a repeated
        // title is caught.
        EXPECT_TRUE(cles_titres.insert(cle).second) << "clé en double : " << cle;
        EXPECT_FALSE(titre.empty()) << cle;
    }
    std::set<std::string> cles_textes;
    for (const auto& [cle, texte] : aide::TEXTES) {
        cles_textes.insert(cle);
        EXPECT_FALSE(texte.empty()) << cle;
    }
    // Equality of the two sets checks both directions at once: a title without a text fails just
    // as a text without a title does.
    EXPECT_EQ(cles_titres, cles_textes);
    EXPECT_EQ(aide::TITRES.size(), 23u);
    // The first and last entries are pinned because the order of this table matters: the guide
    // prints its sections in it.
    EXPECT_EQ(aide::TITRES.front(), (std::pair<std::string, std::string>{"echeance", "Échéance (payer avant le)"}));
    EXPECT_EQ(aide::TITRES.back(),
              (std::pair<std::string, std::string>{"categorie_depense", "Les catégories de dépenses"}));
}

TEST(Aide, TextesEnLignesEtEnParagraphes) {
    // Compared whole, line feeds included: one separates lines, two separate paragraphs. The guide
    // later turns each of them into a <br>.
    EXPECT_EQ(aide::texte("nature"),
              QStringLiteral("Taxable : taxes normales.\n"
                             "Détaxée (0 %) : taxé… à zéro — ex. les produits alimentaires de base.\n"
                             "Exonérée : pas de taxes du tout — ex. certains services de santé.\n\n"
                             "En cas de doute, votre comptable tranche — le logiciel applique."));
    EXPECT_EQ(aide::texte("notes"),
              QStringLiteral("Deux sortes de notes :\n"
                             "• Imprimée — paraît sur la facture (un merci, des conditions) et se fige avec elle.\n"
                             "• Interne — jamais visible au client, modifiable en tout temps : votre carnet à vous."));
    EXPECT_TRUE(aide::texte("taxes_depense")
                    .startsWith(QStringLiteral("Recopiez les taxes telles qu'écrites sur votre reçu — c'est lui qui "
                                               "fait foi.\n\n")));
    // Three separators mean four paragraphs. QString::count also counts overlapping matches, so
    // three line feeds in a row would count as two.
    EXPECT_EQ(aide::texte("taxes_depense").count(QStringLiteral("\n\n")), 3);
    EXPECT_TRUE(aide::texte("module_demande").contains(QString::fromUtf8(app::faq_contenu::COURRIEL_SOUTIEN)));
    EXPECT_TRUE(aide::texte("multi_entreprises").startsWith(QStringLiteral("Vous avez deux ou trois petites entreprises?")));
    EXPECT_TRUE(aide::texte("multi_entreprises").contains(QStringLiteral("--donnees")));
    EXPECT_TRUE(aide::texte("notes_client").startsWith(QStringLiteral("Deux boîtes, comme un bon carnet :\n\n")));
    EXPECT_EQ(aide::texte("notes_client").count(QStringLiteral("\n\n")), 3);
    // An unknown key gives an empty text rather than an exception, which the info button test
    // below relies on.
    EXPECT_TRUE(aide::texte("cle_inconnue").isEmpty());
}

TEST(Aide, LeSiteDuFabricantEstLeMemePartout) {
    // Ties the two constants together, so changing the domain in one place only breaks the test.
    EXPECT_EQ(std::string(app::SITE), std::string("https://") + app::faq_contenu::DOMAINE);
    EXPECT_EQ(std::string(app::SITE_UTM), std::string(app::SITE) + "/?utm_source=orlimbe&utm_medium=app");
}

// --- Buttons and notice ---

TEST(Aide, LeBoutonInfoExpliqueSaCleAuClic) {
    QWidget parent;
    // The last key has neither title nor text: its button must still be built and still answer a
    // click.
    const std::vector<std::string> cles = {"finaliser", "nature", "cle_inconnue"};
    for (const std::string& cle : cles) {
        test::DemandesScriptees script;
        // The answer is queued before the click, because the box opens and is answered while
        // click() is running.
        script.cliquer(QMessageBox::Ok);
        // Owned by the parent widget, so the buttons made in the loop are never deleted by hand.
        QToolButton* b = aide::bouton_info(cle, &parent);
        EXPECT_EQ(b->parent(), &parent);
        EXPECT_EQ(b->text(), QStringLiteral("ⓘ"));
        EXPECT_EQ(b->toolTip(), QStringLiteral("Cliquez : je vous explique"));
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        // Its sign a little larger than the text, whatever the text's size.
        EXPECT_EQ(b->styleSheet(),
                  "QToolButton{border:none;color:#94A3B8;" + app::style::police(app::style::FORT) +
                      ";padding:0 4px;background:transparent}QToolButton:hover{color:#2563EB}"
                      "QToolButton:focus{color:#2563EB;text-decoration:underline}");
        // A screen reader hears what it explains, not its sign.
        if (cle == "finaliser") {
            // The name is made of a prefix and the title found under the key, here "Finaliser vs
            // Enregistrer".
            EXPECT_EQ(b->accessibleName(), QStringLiteral("Explication : Finaliser vs Enregistrer"));
        }
        EXPECT_TRUE(script.posees().empty()) << "rien avant le clic";
        b->click();
        const app::Boite boite = script.boite_no(0);
        // The box belongs to the button itself, not to the widget around it.
        EXPECT_EQ(boite.parent, b) << cle;
        EXPECT_EQ(boite.icone, QMessageBox::Information) << cle;
        EXPECT_EQ(boite.titre, QStringLiteral("Explication")) << cle;
        // For cle_inconnue both sides are empty: a box opens all the same.
        EXPECT_EQ(boite.texte, aide::texte(cle)) << cle;
    }
}

TEST(Aide, AvisFiscal) {
    QWidget parent;
    // The trailing underscore is there because long is a C++ keyword.
    QLabel* long_ = aide::avis_fiscal(false, &parent);
    // Made without a parent, so it belongs to the test, which deletes it at the end.
    QLabel* court = aide::avis_fiscal(true);
    EXPECT_EQ(long_->parent(), &parent);
    EXPECT_TRUE(long_->text().startsWith(QStringLiteral("⚖ Sous toute réserve : Zelo applique les règles que vous")));
    EXPECT_EQ(court->text(),
              QStringLiteral("⚖ Sous toute réserve — nous ne sommes pas des spécialistes des lois : "
                             "pour votre situation, validez avec les autorités ou votre comptable."));
    // Wrapped at the width they are given, without breaks of their own.
    for (const QLabel* l : {long_, court}) EXPECT_FALSE(l->text().contains(QLatin1Char('\n'))) << l->text().toStdString();
    for (QLabel* l : {long_, court}) {
        EXPECT_TRUE(l->wordWrap());
        EXPECT_EQ(l->styleSheet(), "color:#64748B;" + app::style::police(app::style::NOTE) +
                                       ";border-left:3px solid #CBD5E1;padding-left:8px");
    }
    // Only this label is deleted by hand; the long one goes with its parent.
    delete court;
}

// --- Small guide ---

class Guide : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        // The new base has no emetteur row. Tests that need one add it themselves, and one test
        // relies on there being none.
        conn_.emplace(nouvelle_base());
    }
    void emetteur(const char* legal, const char* commercial, const char* regime) {
        conn_->executer("INSERT INTO emetteur (nom_legal, nom_commercial, regime) VALUES (?,?,?)",
                        {legal, commercial, regime});
    }
    // With false the folder is named without being created; the first test below checks that it
    // still does not exist after the guide has been built.
    QString visible() const { return QString::fromStdString(moteur::chemins::dossier_visible(false).string()); }

    std::optional<moteur::bd::Connexion> conn_;
};

// Expected wording for the two regimes, shared by the tests so that a change of text is made once
// here.
const QString INSCRIT = QStringLiteral(
    "<b>inscrit TPS/TVQ</b> : vos factures portent la TPS et la TVQ, et vos numéros d'inscription y sont imprimés.");
const QString PETIT = QStringLiteral(
    "<b>petit fournisseur</b> : vous ne facturez aucune taxe, et Zelo vous prévient quand vous approchez du seuil.");

TEST_F(Guide, BlocPersoAvecLesReglagesParDefaut) {
    // Both names are given and the commercial one must win. No setting is written, so the rest of
    // the block shows the defaults.
    emetteur("Tremblay inc.", "Atelier T", "inscrit");
    // &* turns the optional's content into the plain pointer the function takes, null being
    // allowed.
    EXPECT_EQ(aide::FenetrePetitGuide::_bloc_perso(&*conn_),
              QStringLiteral("<h3>Votre situation</h3><p>Vous facturez sous <b>Atelier T</b>.<br>Régime : ") + INSCRIT +
                  QStringLiteral("<br>Fin d'année : le 31 décembre — je vous préviens 30 jours d'avance.<br>"
                                 "Numérotation : AAAA-### · S-AAAA-### · NC-AAAA-### (fixée au départ).<br>"
                                 "Vos fichiers : <i>") +
                  visible() + QStringLiteral("</i> (Factures, Rapports, Sauvegardes, Fermetures d'année).</p>"));
    EXPECT_FALSE(fs::exists(moteur::chemins::dossier_visible(false))) << "le guide ne crée pas le dossier";
}

TEST_F(Guide, BlocPersoAvecDesReglagesModifies) {
    // An empty commercial name counts as none: the block falls back on the legal name.
    emetteur("Tremblay inc.", "", "petit_fournisseur");
    // Stored as month then day, so 04-01 is April 1st, shown without the leading zero.
    moteur::config::ecrire(*conn_, "fin_annee_mmjj", "04-01");
    // Zero means no reminder at all, not a reminder on the day itself, and the sentence changes
    // accordingly.
    moteur::config::ecrire(*conn_, "rappel_avant_jours", 0);
    // The pattern is the prefix, the year if included, then one # per digit: "F-" without a year
    // and with 4 digits gives F-####, where the default gives AAAA-###.
    moteur::config::ecrire(*conn_, "numerotation",
                           moteur::Json{{"prefixes", {{"facture", "F-"}, {"soumission", "S-"}, {"note_credit", "NC-"}}},
                                        {"inclure_annee", false},
                                        {"chiffres", 4}});
    const QString bloc = aide::FenetrePetitGuide::_bloc_perso(&*conn_);
    EXPECT_TRUE(bloc.contains(QStringLiteral("Vous facturez sous <b>Tremblay inc.</b>.")));
    EXPECT_TRUE(bloc.contains(QStringLiteral("Régime : ") + PETIT));
    EXPECT_TRUE(bloc.contains(QStringLiteral("Fin d'année : le 1 avril — les rappels sont désactivés.<br>")));
    EXPECT_TRUE(bloc.contains(QStringLiteral("Numérotation : F-#### · S-#### · NC-#### (fixée au départ).")));
}

TEST_F(Guide, BlocPersoSansEmetteur) {
    // The only setting written: 45 replaces the default of 30 days.
    moteur::config::ecrire(*conn_, "rappel_avant_jours", 45);
    const QString bloc = aide::FenetrePetitGuide::_bloc_perso(&*conn_);
    EXPECT_TRUE(bloc.contains(QStringLiteral("Vous facturez sous <b>votre entreprise</b>.")));
    // With no row to read, the regime falls back on petit fournisseur, just as the name falls back
    // on a general wording.
    EXPECT_TRUE(bloc.contains(QStringLiteral("Régime : ") + PETIT));
    EXPECT_TRUE(bloc.contains(QStringLiteral("je vous préviens 45 jours d'avance.")));
    // Without a connection there is no block at all, not a block of defaults.
    EXPECT_TRUE(aide::FenetrePetitGuide::_bloc_perso(nullptr).isEmpty());
}

TEST_F(Guide, UneAncienneTableSansNomCommercialMontreLeNomLegal) {
    moteur::bd::Connexion vieille = moteur::bd::connexion(chemin("vieille.db"));
    // The column nom_commercial is missing here, not just empty, so a query that names it outright
    // would fail. The config table is there but empty, which leaves the defaults.
    vieille.script("CREATE TABLE config (cle TEXT PRIMARY KEY, valeur TEXT);"
                   "CREATE TABLE emetteur (id INTEGER PRIMARY KEY, nom_legal TEXT, regime TEXT);"
                   "INSERT INTO emetteur (nom_legal, regime) VALUES ('Ancienne cie', 'inscrit');");
    const QString bloc = aide::FenetrePetitGuide::_bloc_perso(&vieille);
    EXPECT_TRUE(bloc.contains(QStringLiteral("Vous facturez sous <b>Ancienne cie</b>."))) << bloc.toStdString();
    EXPECT_TRUE(bloc.contains(INSCRIT));
}

TEST_F(Guide, UneFinDAnneeIlliscibleRetireLeBlocSeulement) {
    // In turn: a month too high, a month of zero, no numbers, the wrong separator and order, and
    // nothing at all. None may be replaced by the default date.
    for (const char* fin : {"13-01", "00-10", "fin", "12/31", ""}) {
        moteur::config::ecrire(*conn_, "fin_annee_mmjj", fin);
        EXPECT_TRUE(aide::FenetrePetitGuide::_bloc_perso(&*conn_).isEmpty()) << fin;
        // The bad date costs only the personal block; the page built from the same connection
        // keeps its other sections.
        const QString page = aide::FenetrePetitGuide::_page(&*conn_);
        EXPECT_FALSE(page.contains(QStringLiteral("Votre situation"))) << fin;
        EXPECT_TRUE(page.contains(QStringLiteral("<h3>Où sont mes affaires</h3>"))) << fin;
    }
}

TEST_F(Guide, LesDonneesDeLUtilisateurSontEchappees) {
    // The name holds both a tag and an ampersand, so forgetting to escape either one shows.
    emetteur("A", "<b>Fleurs & Cie</b>", "inscrit");
    const fs::path maison = chemin("maison <i>&");
    fs::create_directories(maison);
    // The visible folder is found under HOME, so moving HOME puts special characters in a path the
    // guide prints.
    setenv("HOME", maison.c_str(), 1);
    // The data folder is printed too, and needs its own check because it does not come from HOME.
    moteur::chemins::definir_dossier_donnees(chemin("donnees <&>"));

    const QString page = aide::FenetrePetitGuide::_page(&*conn_);
    // The outer <b> is the page's own markup and stays; the inner one comes from the name and must
    // turn into text.
    EXPECT_TRUE(page.contains(QStringLiteral("<b>&lt;b&gt;Fleurs &amp; Cie&lt;/b&gt;</b>")));
    EXPECT_FALSE(page.contains(QStringLiteral("Fleurs & Cie")));
    EXPECT_TRUE(page.contains(QStringLiteral("maison &lt;i&gt;&amp;")));
    EXPECT_FALSE(page.contains(QStringLiteral("maison <i>")));
    EXPECT_TRUE(page.contains(QStringLiteral("donnees &lt;&amp;&gt;")));
    EXPECT_FALSE(page.contains(QStringLiteral("donnees <&>")));
}

TEST_F(Guide, PageSansConnexion) {
    const QString page = aide::FenetrePetitGuide::_page(nullptr);
    // The introduction is followed directly by the folders section, where the personal block would
    // otherwise stand.
    EXPECT_TRUE(page.startsWith(QStringLiteral("<h2>Petit guide Zelo</h2><p>Les mêmes explications que les petits ⓘ, "
                                               "toutes au même endroit.</p><h3>Où sont mes affaires</h3><b>Où sont mes "
                                               "affaires</b><table")));
    EXPECT_FALSE(page.contains(QStringLiteral("Votre situation")));
    EXPECT_FALSE(page.contains(QStringLiteral("Version d'essai")));  // this build is not a pre-release
    // Every section, in the order of the titles, its line feeds as <br>.
    qsizetype apres = 0;
    for (const auto& [cle, titre] : aide::TITRES) {
        // Titles and texts are expected as written, without the escaping applied to the user's
        // data, so markup typed in the help tables would reach the page as markup.
        const QString section = QStringLiteral("<h3>") + QString::fromStdString(titre) + QStringLiteral("</h3><p>") +
                                aide::texte(cle).replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                                QStringLiteral("</p>");
        // The search starts from the previous section found, so one that comes too early is
        // reported as -1, like a missing one.
        const qsizetype p = page.indexOf(section, apres);
        // apres is never negative, so -1 always fails this check.
        EXPECT_GE(p, apres) << cle;
        // Kept as it was after a miss, so one missing section does not make the following ones
        // fail with it.
        if (p >= 0) apres = p;
    }
    EXPECT_TRUE(page.endsWith(QStringLiteral("<hr><p style='color:#94A3B8'>Zelo — ") + QString::fromUtf8(app::SLOGAN) +
                              QStringLiteral(" · Propulsé par <a href='") + QString::fromUtf8(app::SITE_UTM) +
                              QStringLiteral("'>") + QString::fromUtf8(app::faq_contenu::DOMAINE) +
                              QStringLiteral("</a></p>")));
}

// --- FAQ page ---

TEST(PageFaq, TousLesCouplesDansLOrdreAvecLesLiens) {
    const QString page = aide::FenetreFAQ::_page();
    EXPECT_TRUE(page.startsWith(QStringLiteral("<h2>Zelo — Questions fréquentes</h2><h3>C'est quoi, Zelo?</h3><p>")));
    // One heading per question; adding or removing a question means updating this number.
    EXPECT_EQ(page.count(QStringLiteral("<h3>")), 79);
    // One question appears twice in the content and both entries must reach the page: the list is
    // not stripped of duplicates.
    EXPECT_EQ(page.count(QStringLiteral("<h3>Combien de factures Zelo peut-il gérer?</h3>")), 2);
    const QString courriel = QString::fromUtf8(app::faq_contenu::COURRIEL_SOUTIEN);
    // The spaces of the subject are written %20 in the link; the click test further down compares
    // the decoded form.
    EXPECT_TRUE(page.contains(QStringLiteral("<a href='mailto:") + courriel + QStringLiteral("?subject=Zelo%20—%20module'>") +
                              courriel + QStringLiteral("</a>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href='") + QString::fromUtf8(app::SITE_UTM) + QStringLiteral("'>") +
                              QString::fromUtf8(app::faq_contenu::DOMAINE) + QStringLiteral("</a> —")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</p>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<br>")));
}

// --- Windows and printing ---

class Fenetres : public test::EnvironnementTest {};

TEST_F(Fenetres, TitresTaillesEtRangeeDuBas) {
    // All three are alive together, and the table below only points to them.
    aide::FenetrePetitGuide guide;
    aide::FenetreFAQ faq;
    aide::FenetreSecurite securite;
    struct Cas {
        QDialog* fenetre;
        QString titre;
        // The wanted size, before the screen limits it.
        QSize taille;
        bool agrandissable;
    };
    for (const Cas& c : {Cas{&guide, QStringLiteral("Petit guide"), {560, 620}, false},
                         Cas{&faq, QStringLiteral("Questions fréquentes (FAQ)"), {600, 640}, false},
                         Cas{&securite, QString::fromUtf8(app::securite_contenu::TITRE), {760, 700}, true}}) {
        EXPECT_EQ(c.fenetre->windowTitle(), c.titre);
        // Its size at 10 points, within nine tenths of its screen.
        const QSize ecran = c.fenetre->screen()->availableGeometry().size() * 9 / 10;
        // boundedTo takes the smaller value of each dimension separately: on an available area of
        // 800 × 600 the limit is 720 × 540, so a wanted 760 × 700 gives 720 × 540.
        EXPECT_EQ(c.fenetre->size(), c.taille.boundedTo(ecran)) << c.titre.toStdString();
        EXPECT_EQ(c.fenetre->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), c.agrandissable);
        EXPECT_EQ(c.fenetre->isSizeGripEnabled(), c.agrandissable);
        auto* page = c.fenetre->findChild<QTextBrowser*>();
        ASSERT_NE(page, nullptr);
        // The browser must not follow links by itself, or a click would replace the page; the link
        // test below checks where they go instead.
        EXPECT_FALSE(page->openLinks());
        QPushButton* imprimer = bouton(*c.fenetre, QStringLiteral("🖨 Imprimer…"));
        ASSERT_NE(imprimer, nullptr);
        // In a QDialog an auto-default button can be triggered by Enter, which would open the
        // print dialog unasked.
        EXPECT_FALSE(imprimer->autoDefault());
        c.fenetre->show();
        bouton(*c.fenetre, QStringLiteral("Fermer"))->click();
        EXPECT_FALSE(c.fenetre->isVisible());
        // A dialog's result starts as Rejected, so Accepted shows that the button really accepted
        // it and did not merely hide it.
        EXPECT_EQ(c.fenetre->result(), QDialog::Accepted);
    }
    EXPECT_TRUE(securite.findChild<QTextBrowser*>()->toPlainText().startsWith(
        QString::fromUtf8(app::securite_contenu::TITRE)));
}

// Clicks the middle of the first occurrence of `texte` in the page.
void cliquer_sur(QTextBrowser* page, const QString& texte) {
    // find gives the first occurrence, or a null cursor if there is none. The assertion after it
    // leaves only this helper; the calling test goes on.
    const QTextCursor trouve = page->document()->find(texte);
    ASSERT_FALSE(trouve.isNull()) << texte.toStdString();
    // Moving the cursor there and scrolling to it must come before cursorRect, whose coordinates
    // are relative to the visible part.
    page->setTextCursor(trouve);
    page->ensureCursorVisible();
    QTextCursor milieu(page->document());
    // Aims inside the word, away from the edges of the link: a selection from 100 to 120 gives
    // position 110.
    milieu.setPosition((trouve.selectionStart() + trouve.selectionEnd()) / 2);
    const QPoint point = page->cursorRect(milieu).center();
    // Sent to the viewport, the child widget that receives the mouse in a scroll area, and the one
    // the point is measured in.
    QTest::mouseClick(page->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

TEST_F(Fenetres, LesLiensSOuvrentDehorsEtLaPageNeBougePas) {
    test::DemandesScriptees script;
    aide::FenetreFAQ faq;
    // Shown before the clicks, so the page has its layout and a visible area to scroll.
    faq.show();
    auto* page = faq.findChild<QTextBrowser*>();
    const QString avant = page->toHtml();
    cliquer_sur(page, QString::fromUtf8(app::faq_contenu::COURRIEL_SOUTIEN));
    // The dash after the domain is part of the search, to land on the occurrence that is followed
    // by one.
    cliquer_sur(page, QString::fromUtf8(app::faq_contenu::DOMAINE) + QStringLiteral(" —"));
    ASSERT_EQ(script.urls().size(), 2u);
    EXPECT_EQ(script.urls()[0].scheme(), QStringLiteral("mailto"));
    // Fully decoded, so %20 reads as a space and the subject can be compared as plain text.
    EXPECT_EQ(script.urls()[0].toString(QUrl::FullyDecoded),
              QStringLiteral("mailto:") + QString::fromUtf8(app::faq_contenu::COURRIEL_SOUTIEN) +
                  QStringLiteral("?subject=Zelo — module"));
    EXPECT_EQ(script.urls()[1].toString(), QString::fromUtf8(app::SITE_UTM));
    // The whole HTML is compared, so neither click may have loaded anything in place of the FAQ.
    EXPECT_EQ(page->toHtml(), avant);
}

int pages_pdf(const std::string& pdf) {
    // Latin-1 gives one character per byte, so the binary parts of the PDF go through without
    // decoding errors.
    const QString texte = QString::fromLatin1(QByteArray::fromStdString(pdf));
    // Counts page objects only: "/Type /Page" followed by a line feed matches, while "/Type
    // /Pages", the node that groups them, is excluded by [^s].
    return static_cast<int>(texte.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

TEST_F(Fenetres, ImpressionAnnuleeNImprimeRien) {
    test::DemandesScriptees script;
    script.annuler_impression();
    aide::FenetreFAQ faq;
    bouton(faq, QStringLiteral("🖨 Imprimer…"))->click();
    // One request only, the print dialog: cancelling it must not bring up a message afterwards.
    ASSERT_EQ(script.posees().size(), 1u);
    EXPECT_EQ(script.posees()[0].genre, test::Demande::Genre::Impression);
    EXPECT_EQ(script.posees()[0].parent, &faq);
    // Null means no override cursor is left in place, so a cancelled print cannot leave the whole
    // program with a busy pointer.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Fenetres, ImpressionAccepteeImprimeToutLaPage) {
    const QString pdf = QString::fromStdString(chemin("faq.pdf").string());
    test::DemandesScriptees script;
    // The scripted dialog accepts and directs the output to this file, so no real printer is
    // needed.
    script.imprimer_vers(pdf);
    aide::FenetreFAQ faq;
    bouton(faq, QStringLiteral("🖨 Imprimer…"))->click();
    const std::string contenu = test::lire_fichier(chemin("faq.pdf"));
    // Checked first, because counting pages means nothing if no file was written.
    ASSERT_FALSE(contenu.empty());
    EXPECT_GT(pages_pdf(contenu), 3);  // the whole FAQ, far beyond what the window shows
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
