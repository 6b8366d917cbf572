// The article and supplier cards on a company base: what they show, what
// their saves write (and refuse to write), and how the main window opens them
// and the expense card.

#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"
#include "app/onglets/onglet_catalogue.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_fournisseurs.h"

#include "app/commun/gestion.h"

#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/fournisseurs.h"

#include "support/base_societe.h"
#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"
#include "support/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

namespace {

namespace bd = moteur::bd;
using app::fiches::DialogueArticle;
using app::fiches::DialogueFournisseur;
using test::trouver;

// Most tests here fill a card through the object names of its fields, call _sauver() directly
// rather than clicking a button, and check the stored row through lu(). The cards work on c(), the
// fixture's own connection, so rows a test prepares there are visible to them at once but need a
// commit before lu() can see them. A test that expects a refusal sets up a DemandesScriptees
// object with its answer before the save that raises the box. The last tests go through the main
// window instead, with scripted handlers standing in for the user while a card is open.
class Cartes : public test::BaseSociete {
protected:
    // The default type covers the line edits; combo boxes, check boxes, labels and text edits have
    // to be asked for by type. The name is read as Latin-1, so it must be plain ASCII: an accented
    // name from this UTF-8 source would be garbled and match nothing.
    template <class T = QLineEdit>
    static T* champ(const QDialog& d, const char* nom) {
        return trouver<T>(d, QString::fromLatin1(nom));
    }
    // setText replaces the whole content and does not emit editingFinished, so whatever a card
    // does when a field is left has not happened after this call. A test that needs it emits the
    // signal itself.
    static void taper(const QDialog& d, const char* nom, const QString& texte) { champ(d, nom)->setText(texte); }

    // What another connection sees of one column: the committed value.
    bd::Valeur lu(const std::string& sql, const bd::Parametres& p = {}) {
        // A new connection for each call: a save that wrote its row without committing would look
        // right through c() but is missing here. Tests that must prove nothing is even pending
        // count through c() instead.
        bd::Connexion autre = bd::connexion(chemin("donnees.db"));
        return autre.valeur(sql, p);
    }
    // Only the exact word "archive" sets the archive date; another value leaves the supplier as
    // s() made it. The commit at the end makes the row visible to lu() as well.
    std::int64_t fournisseur(const std::string& nom, const std::string& etat = "actif") {
        const std::int64_t id = s().fournisseur(nom);
        if (etat == "archive") c().executer("UPDATE fournisseur SET archive_le='2025-01-01' WHERE id=?", {id});
        c().commit();
        return id;
    }
    // A card whose code and label are filled, ready to save.
    static void article_valide(const DialogueArticle& d, const QString& code = QStringLiteral("A-1")) {
        // Both fields are required by the card, the rest keeps its opening values. A test that
        // saves several articles in the same base must pass a different code each time, since a
        // code already taken is refused.
        taper(d, "code", code);
        taper(d, "libelle", QStringLiteral("Tournevis"));
    }
};

// ------------------------------------------------------------ layout

TEST_F(Cartes, LesChampsAvecOuSansAideFinissentAuMemeEndroit) {
    // With the program's look: a field followed by its "ⓘ" and a field with
    // none end at the same place, the "ⓘ" standing in a column of its own.
    const test::Theme theme;
    // The right edge is converted to the dialog's coordinates because fields may sit in different
    // containers, where their own x positions cannot be compared. A field starting at 120 in the
    // dialog and 200 wide gives 320.
    const auto fin = [](const QDialog& d, const char* nom) {
        const QWidget* w = champ<QWidget>(d, nom);
        return w->mapTo(&d, QPoint(w->width(), 0)).x();
    };
    DialogueArticle article(c(), std::nullopt);
    // The card has to be shown and its events processed before measuring: until then the layout
    // has not given the fields their final widths.
    article.show();
    QApplication::processEvents();
    for (const char* nom : {"libelle", "type_art", "unite", "prix", "coutant", "seuil_stock", "fournisseur_art"}) {
        // Each field is compared with the same reference, so equality with it means they all end
        // together. The expense card below uses "tps" in the same way.
        EXPECT_EQ(fin(article, nom), fin(article, "nature")) << nom;
    }
    app::fiches::DialogueDepense depense(c(), std::nullopt);
    depense.show();
    QApplication::processEvents();
    for (const char* nom : {"fournisseur", "montant", "no_facture", "description", "categorie", "tvq", "methode"}) {
        EXPECT_EQ(fin(depense, nom), fin(depense, "tps")) << nom;
    }
}

// ------------------------------------------------------------ Return in a field

TEST_F(Cartes, EntreeDansUnChampNEnregistreNiArticleNiFournisseur) {
    // Both cards are filled well enough to be saved. With an incomplete card the row count would
    // stay the same merely because the save was refused, and the test would prove nothing about
    // Return.
    DialogueArticle article(c());
    article_valide(article);
    DialogueFournisseur fournisseur(c());
    taper(fournisseur, "nom", QStringLiteral("Quincaillerie Roy"));
    const struct {
        QDialog* carte;
        const char* champ;
        const char* compte;
    } cas[] = {
        {&article, "prix", "SELECT COUNT(*) FROM article"},
        {&fournisseur, "tel", "SELECT COUNT(*) FROM fournisseur"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.champ);
        // The count is read beforehand rather than taken as zero, because the supplier table
        // already holds the built-in supplier.
        const std::int64_t avant = lu(k.compte).entier();
        k.carte->show();
        test::DemandesScriptees q;
        // QDialog answers a Return that a field leaves unhandled by pressing its default button,
        // so the key is sent to a field inside the card and not to the card itself.
        QTest::keyClick(champ(*k.carte, k.champ), Qt::Key_Return);
        EXPECT_EQ(lu(k.compte).entier(), avant);
        EXPECT_TRUE(q.posees().empty());
        EXPECT_TRUE(k.carte->isVisible());
        // Qt makes push buttons in a dialog autoDefault unless told otherwise, and one such button
        // is enough for Return to press it. A button added to either card must therefore have both
        // properties off.
        for (const QPushButton* b : k.carte->findChildren<QPushButton*>()) {
            EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->text().toStdString();
        }
        k.carte->hide();
    }
}

// ------------------------------------------------------------ article card

TEST_F(Cartes, ArticleNeufMontreSesValeursParDefautEtLesFournisseursVivants) {
    // Zinc is created before Acier, so the order expected in the list below can come only from
    // sorting by name, not from the order of the ids.
    fournisseur("Zinc et fils");
    fournisseur("Acier Beauce");
    fournisseur("Bois perdu", "archive");
    DialogueArticle d(c());
    EXPECT_EQ(d.windowTitle(), "Article du catalogue");
    EXPECT_EQ(champ<QComboBox>(d, "type_art")->currentText(), "Service");
    EXPECT_EQ(champ(d, "unite")->text(), "unité");
    EXPECT_EQ(champ(d, "prix")->text(), "0.00");
    EXPECT_EQ(champ<QComboBox>(d, "nature")->currentText(), "Taxable");
    EXPECT_FALSE(champ<QCheckBox>(d, "rupture")->isChecked());
    EXPECT_TRUE(champ<QCheckBox>(d, "actif")->isChecked());
    for (const char* nom : {"code", "libelle", "coutant", "qte_stock", "seuil_stock", "cb_fourn", "cb_interne"}) {
        EXPECT_EQ(champ(d, nom)->text(), "") << nom;
    }
    EXPECT_EQ(champ(d, "coutant")->placeholderText(), "votre secret — jamais imprimé");
    EXPECT_EQ(champ(d, "qte_stock")->placeholderText(), "laissez vide si vous ne suivez pas le stock de cet article");
    EXPECT_EQ(champ(d, "seuil_stock")->placeholderText(), "ex. 3 — on vous avertit sous ce nombre");
    // The built-in "Divers" and the archived supplier are not offered.
    auto* f = champ<QComboBox>(d, "fournisseur_art");
    QStringList offerts;
    for (int i = 0; i < f->count(); ++i) offerts << f->itemText(i);
    EXPECT_EQ(offerts, (QStringList{"(aucun)", "Acier Beauce", "Zinc et fils"}));
    // "(aucun)" carries no id at all, not a zero: saving with this entry chosen has to store NULL,
    // since an invented id would break the foreign key.
    EXPECT_FALSE(f->itemData(0).isValid());
    // Text typed into the box must not become an entry of its own, which would have no supplier id
    // behind it.
    EXPECT_EQ(f->insertPolicy(), QComboBox::NoInsert);
    EXPECT_FALSE(d.article_id());
    // Just opened, nothing changed: closing asks nothing.
    QCoreApplication::processEvents();
    test::DemandesScriptees rien;
    EXPECT_TRUE(app::gestion::confirmer_fermeture(&d, [] { return true; }));
}

// The positions in the two lists are tied to the stored words: index 0 is service and taxable, 1
// is bien and detaxee, 2 is texte and exoneree. Moving an entry in a list without moving its
// stored word fails here, on the save or on the reopening.
TEST_F(Cartes, ArticleGardeSonGenreEtSaNatureFiscale) {
    const struct {
        int type;
        const char* type_art;
        int nature;
        const char* valeur_nature;
    } cas[] = {{0, "service", 0, "taxable"}, {1, "bien", 1, "detaxee"}, {2, "texte", 2, "exoneree"}};
    int n = 0;
    for (const auto& k : cas) {
        DialogueArticle d(c());
        // The counter gives the codes G-1, G-2 and G-3, because the three articles stay in the
        // same base and a repeated code would be refused.
        article_valide(d, QStringLiteral("G-%1").arg(++n));
        champ<QComboBox>(d, "type_art")->setCurrentIndex(k.type);
        champ<QComboBox>(d, "nature")->setCurrentIndex(k.nature);
        ASSERT_TRUE(d._sauver()) << k.type_art;
        const std::int64_t id = *d.article_id();
        EXPECT_EQ(lu("SELECT type_art FROM article WHERE id=?", {id}).texte(), k.type_art);
        EXPECT_EQ(lu("SELECT nature FROM article WHERE id=?", {id}).texte(), k.valeur_nature);
        DialogueArticle rouvert(c(), id);
        EXPECT_EQ(champ<QComboBox>(rouvert, "type_art")->currentIndex(), k.type);
        EXPECT_EQ(champ<QComboBox>(rouvert, "nature")->currentIndex(), k.nature);
        // A text article keeps every row available.
        EXPECT_TRUE(champ(rouvert, "prix")->isEnabled());
        EXPECT_TRUE(champ<QComboBox>(rouvert, "fournisseur_art")->isEnabled());
    }
}

// Prices come back with their cents, which the column drops; quantities as stored.
TEST_F(Cartes, ArticleMontreSesNombresTelsQueStockes) {
    // Written in SQL rather than through the card, so that the columns receive spellings the card
    // might not produce, such as '3.000' or '2.50'.
    c().executer("INSERT INTO article (code, libelle_court, prix_unitaire, prix_coutant, quantite_stock, seuil_reappro) "
                 "VALUES ('A', 'a', '12.5', '4.75', '3.000', '2.50'), ('B', 'b', '40', NULL, '0', '100'), "
                 "('C', 'c', '0.05', NULL, NULL, NULL)");
    c().commit();
    const struct {
        const char* code;
        const char* prix;
        const char* coutant;
        const char* qte;
        const char* seuil;
    } cas[] = {{"A", "12.50", "4.75", "3", "2.5"}, {"B", "40.00", "", "0", "100"}, {"C", "0.05", "", "", ""}};
    // Row A turns 12.5 into 12.50 but 3.000 into 3 and 2.50 into 2.5: only the prices are padded
    // to cents. Row B keeps 100 whole, so trimming zeros must stop at the decimal point. NULL
    // shows as an empty field, while a stock of '0' shows as 0.
    for (const auto& k : cas) {
        DialogueArticle d(c(), c().valeur("SELECT id FROM article WHERE code=?", {k.code}).entier());
        EXPECT_EQ(champ(d, "prix")->text(), k.prix) << k.code;
        EXPECT_EQ(champ(d, "coutant")->text(), k.coutant) << k.code;
        EXPECT_EQ(champ(d, "qte_stock")->text(), k.qte) << k.code;
        EXPECT_EQ(champ(d, "seuil_stock")->text(), k.seuil) << k.code;
    }
    // A price typed the Quebec way comes back with a point.
    DialogueArticle d(c());
    article_valide(d);
    // The space groups the thousands and the comma marks the decimals, so this must be read as
    // 1234.75.
    taper(d, "prix", QStringLiteral("1 234,75"));
    ASSERT_TRUE(d._sauver());
    // Compared as decimals and not as text, so the check does not depend on how the column spells
    // the number.
    EXPECT_EQ(lu("SELECT prix_unitaire FROM article WHERE id=?", {*d.article_id()}).decimal(),
              moteur::Decimal::depuis_texte("1234.75"));
    DialogueArticle rouvert(c(), *d.article_id());
    EXPECT_EQ(champ(rouvert, "prix")->text(), "1234.75");
}

// Screws, fuel, per-unit rates: a price finer than a cent is kept as typed
// (up to four decimals) and read back the same.
TEST_F(Cartes, ArticleGardeUnPrixPlusFinQueLeCent) {
    DialogueArticle d(c());
    article_valide(d);
    // Once left, each figure reads like the ones the program shows.
    const struct {
        const char* nom;
        const char* tape;
        const char* ecrit;
    } champs[] = {{"prix", "19,995", "19.995"}, {"coutant", "0,0325", "0.0325"}, {"qte_stock", "1 000,50", "1000.5"},
                  {"seuil_stock", "3", "3"}};
    for (const auto& k : champs) {
        taper(d, k.nom, QString::fromUtf8(k.tape));
        // Emitted by hand because setText does not do it; this is what makes the card rewrite the
        // figure. "1 000,50" loses its space and its last zero and becomes 1000.5, while "19,995"
        // keeps its three decimals and becomes 19.995.
        emit champ(d, k.nom)->editingFinished();
        EXPECT_EQ(champ(d, k.nom)->text(), k.ecrit) << k.nom;
    }
    test::DemandesScriptees q;  // no box at all
    ASSERT_TRUE(d._sauver());
    EXPECT_EQ(lu("SELECT prix_unitaire FROM article WHERE id=?", {*d.article_id()}).decimal(),
              moteur::Decimal::depuis_texte("19.995"));
    EXPECT_EQ(lu("SELECT prix_coutant FROM article WHERE id=?", {*d.article_id()}).decimal(),
              moteur::Decimal::depuis_texte("0.0325"));
    DialogueArticle rouvert(c(), *d.article_id());
    EXPECT_EQ(champ(rouvert, "prix")->text(), "19.995");
    EXPECT_EQ(champ(rouvert, "coutant")->text(), "0.0325");
}

// An empty quantity means the stock of this article is not followed, and zero means there is none
// left, so the first must be stored as NULL and the second as a number. Spaces alone count as
// empty: the third row stores NULL for the quantity and the cost but 3 for the alert. The alert
// and the cost follow the same rule.
TEST_F(Cartes, ArticleDistingueLeStockVideDuStockNul) {
    const struct {
        const char* qte;
        const char* seuil;
        const char* coutant;
        bool qte_nulle;
        bool seuil_nul;
        bool coutant_nul;
    } cas[] = {{"", "", "", true, true, true},
               {"0", "0", "0", false, false, false},
               {"   ", "3", "   ", true, false, true},
               {"2,5", "", "4,50", false, true, false}};
    int n = 0;
    for (const auto& k : cas) {
        DialogueArticle d(c());
        article_valide(d, QStringLiteral("S-%1").arg(++n));
        taper(d, "qte_stock", k.qte);
        taper(d, "seuil_stock", k.seuil);
        taper(d, "coutant", k.coutant);
        ASSERT_TRUE(d._sauver()) << n;
        const std::int64_t id = *d.article_id();
        EXPECT_EQ(lu("SELECT quantite_stock FROM article WHERE id=?", {id}).est_nul(), k.qte_nulle) << n;
        EXPECT_EQ(lu("SELECT seuil_reappro FROM article WHERE id=?", {id}).est_nul(), k.seuil_nul) << n;
        EXPECT_EQ(lu("SELECT prix_coutant FROM article WHERE id=?", {id}).est_nul(), k.coutant_nul) << n;
        DialogueArticle rouvert(c(), id);
        // The reopened card shows what was typed with a point for the comma, so "2,5" is expected
        // back as "2.5" and "0" as "0", while a NULL quantity gives an empty field.
        EXPECT_EQ(champ(rouvert, "qte_stock")->text(), k.qte_nulle ? "" : QString(k.qte).replace(',', '.')) << n;
    }
    // S-2 is the code of the second row, the one with zeros. The loop proved only that its
    // quantity is not NULL; this proves that it is really zero.
    EXPECT_EQ(lu("SELECT quantite_stock FROM article WHERE code='S-2'").decimal(), moteur::Decimal(0));
}

// Three kinds of blank or padded input end differently: the supplier's bar code is trimmed, the
// blank internal one becomes NULL, and the emptied unit falls back to "unité" because an article
// keeps a unit. The second half checks that a card already saved updates its own row.
TEST_F(Cartes, ArticleEcritSesChampsDAchatEtSesDefauts) {
    const std::int64_t acier = fournisseur("Acier Beauce");
    DialogueArticle d(c());
    article_valide(d, QStringLiteral("vis-10"));
    auto* f = champ<QComboBox>(d, "fournisseur_art");
    f->setCurrentIndex(f->findText("Acier Beauce"));
    // Only the spaces around it go: the leading zero must survive, so a bar code is kept as text
    // and never turned into a number.
    taper(d, "cb_fourn", QStringLiteral("  0123 "));
    taper(d, "cb_interne", QStringLiteral("   "));
    taper(d, "unite", QStringLiteral(""));
    champ<QCheckBox>(d, "rupture")->setChecked(true);
    ASSERT_TRUE(d._sauver());
    const std::int64_t id = *d.article_id();
    const auto ligne = bd::connexion(chemin("donnees.db")).premiere("SELECT * FROM article WHERE id=?", {id});
    ASSERT_TRUE(ligne);
    EXPECT_EQ((*ligne)["code"].texte(), "vis-10");  // case as typed
    // The test types no description, and the column receives the label.
    EXPECT_EQ((*ligne)["description"].texte(), "Tournevis");
    EXPECT_EQ((*ligne)["unite"].texte(), "unité");
    EXPECT_EQ((*ligne)["fournisseur_id"].entier(), acier);
    EXPECT_EQ((*ligne)["code_barre_fournisseur"].texte(), "0123");
    EXPECT_TRUE((*ligne)["code_barre_interne"].est_nul());
    EXPECT_EQ((*ligne)["en_rupture"].entier(), 1);
    // Only the start of the status is compared, since more text may follow the tick.
    EXPECT_TRUE(app::gestion::lbl_statut(&d)->text().startsWith("Sauvegardé ✓ "));

    // Saved again from the same card: the same row, now without supplier.
    f->setCurrentIndex(0);
    // The card must remember the id from its first save. If it inserted again, its own code would
    // already be taken and this save would be refused.
    ASSERT_TRUE(d._sauver());
    EXPECT_EQ(*d.article_id(), id);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM article").entier(), 1);
    EXPECT_TRUE(lu("SELECT fournisseur_id FROM article WHERE id=?", {id}).est_nul());
}

// Suppliers the list does not offer, archived or built in, must not leave the box blank or on a
// neighbour's name: the card falls back to "(aucun)". The living supplier at the end shows that an
// offered one is still found.
TEST_F(Cartes, ArticleSansFournisseurOffertMontreAucun) {
    const std::int64_t archive = fournisseur("Bois perdu", "archive");
    const std::int64_t divers = c().valeur("SELECT id FROM fournisseur WHERE systeme=1").entier();
    const std::int64_t vivant = fournisseur("Acier Beauce");
    const struct {
        std::optional<std::int64_t> fournisseur;
        const char* montre;
    } cas[] = {{archive, "(aucun)"}, {divers, "(aucun)"}, {std::nullopt, "(aucun)"}, {vivant, "Acier Beauce"}};
    int n = 0;
    for (const auto& k : cas) {
        // No commit is needed, because the card reads through the same connection. The empty
        // optional is stored as NULL. The id must be taken before another insert on c() replaces
        // it.
        c().executer("INSERT INTO article (code, libelle_court, prix_unitaire, fournisseur_id) VALUES (?, 'x', 1, ?)",
                     {"F-" + std::to_string(++n), k.fournisseur});
        DialogueArticle d(c(), c().dernier_id());
        EXPECT_EQ(champ<QComboBox>(d, "fournisseur_art")->currentText(), k.montre) << n;
    }
}

// Both ways of meeting a taken code are covered, a new article and an existing one being renamed.
// In both, the refusal must leave the stored rows and the connection as they were, so that the
// card can be corrected and saved again.
TEST_F(Cartes, CodeDejaPrisRefuseSansRienEcrire) {
    c().executer("INSERT INTO article (code, libelle_court, prix_unitaire) VALUES ('PRIS', 'Premier', 5)");
    c().commit();
    // A new card on a taken code: no row, no id, nothing pending.
    {
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        DialogueArticle d(c());
        article_valide(d, QStringLiteral("PRIS"));
        EXPECT_FALSE(d._sauver());
        EXPECT_EQ(q.boite_no(0).titre, "Catalogue");
        EXPECT_EQ(q.boite_no(0).texte, "Ce code existe déjà.");
        EXPECT_FALSE(d.article_id());
        // The connection is shared beyond this card. A transaction left open by the refused save
        // would be carried along by the next commit, whatever that commit was for.
        EXPECT_FALSE(c().transaction_ouverte());
        EXPECT_EQ(lu("SELECT COUNT(*) FROM article").entier(), 1);
        // Corrected, the same card inserts once.
        taper(d, "code", QStringLiteral("LIBRE"));
        ASSERT_TRUE(d._sauver());
        ASSERT_TRUE(d.article_id());
        EXPECT_EQ(lu("SELECT code FROM article WHERE id=?", {*d.article_id()}).texte(), "LIBRE");
    }
    // An existing article moved onto a taken code keeps its stored row.
    const std::int64_t libre = c().valeur("SELECT id FROM article WHERE code='LIBRE'").entier();
    // The first scripted object has gone with its block, so this one numbers its boxes from 0
    // again.
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    DialogueArticle d(c(), libre);
    taper(d, "code", QStringLiteral("PRIS"));
    // The label is changed along with the code, so that the check on "Tournevis" below shows the
    // whole update was refused, not just its code.
    taper(d, "libelle", QStringLiteral("Changé"));
    EXPECT_FALSE(d._sauver());
    EXPECT_EQ(q.boite_no(0).texte, "Ce code existe déjà.");
    EXPECT_EQ(lu("SELECT libelle_court FROM article WHERE id=?", {libre}).texte(), "Tournevis");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM article").entier(), 2);
}

// Goes to the engine directly, since the card offers no supplier that does not exist. A database
// failure must keep its own type: if it came out as ErreurValidation, a caller could tell the user
// the code is taken when the cause is elsewhere.
TEST_F(Cartes, ArticleAutreEchecQuUnCodePrisNEstPasUnCodePris) {
    moteur::catalogue::Article a;
    a.code = "X";
    a.libelle_court = "x";
    a.fournisseur_id = 9999;  // no such supplier: the foreign key refuses
    try {
        moteur::catalogue::enregistrer_article(c(), std::nullopt, a);
        // Reached only if the insert went through without throwing.
        ADD_FAILURE() << "la clé étrangère devait refuser";
    } catch (const moteur::ErreurValidation& e) {
        ADD_FAILURE() << "pris pour un refus : " << e.what();
    } catch (const moteur::ErreurBD&) {
    }
    // Ends whatever the failed insert left pending on c(), so the connection is usable again for
    // the count.
    c().rollback();
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM article").entier(), 0);
}

// Each case starts from a card that could be saved and spoils one field, so the message can come
// only from that field. Text that is no number is quoted as typed, as with "4,5,0"; a number with
// too many decimals is quoted after conversion, so "1,23456" appears as 1.23456.
TEST_F(Cartes, ArticleRefuseAvantToutEcrire) {
    const struct {
        const char* champ;
        const char* texte;
        const char* titre;
        const char* message;
    } cas[] = {
        {"code", "  ", "Catalogue", "Code et libellé requis."},
        {"libelle", "", "Catalogue", "Code et libellé requis."},
        {"prix", "douze", "Catalogue", "Prix unitaire : « douze » n'est pas un nombre."},
        // More than four decimals: the engine's own sentence.
        {"prix", "1,23456", "Catalogue", "Prix unitaire invalide : « 1.23456 » (au plus quatre décimales)."},
        {"coutant", "0,00001", "Catalogue", "Prix coûtant invalide : « 0.00001 » (au plus quatre décimales)."},
        {"coutant", "4,5,0", "Prix coûtant", "Prix coûtant : « 4,5,0 » n'est pas un nombre."},
        {"qte_stock", "deux", "Stock", "Quantité en stock : « deux » n'est pas un nombre."},
        {"seuil_stock", "?", "Stock", "Alerte sous : « ? » n'est pas un nombre."},
    };
    for (const auto& k : cas) {
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        DialogueArticle d(c());
        article_valide(d);
        taper(d, k.champ, QString::fromUtf8(k.texte));
        EXPECT_FALSE(d._sauver()) << k.champ << " " << k.texte;
        EXPECT_EQ(q.boite_no(0).titre, QString::fromUtf8(k.titre)) << k.texte;
        if (k.message) {
            EXPECT_EQ(q.boite_no(0).texte, QString::fromUtf8(k.message));
        }
        EXPECT_FALSE(d.article_id());
        EXPECT_FALSE(c().transaction_ouverte()) << k.texte;
        // Counted through c() and not lu(): the card's own connection would also show a row that
        // was written but not committed.
        EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM article").entier(), 0) << k.texte;
        // The status must not announce a save that did not happen.
        EXPECT_EQ(app::gestion::lbl_statut(&d)->text(), "");
    }
}

// ------------------------------------------------------------ supplier card

TEST_F(Cartes, FournisseurNeufEtEnregistre) {
    DialogueFournisseur d(c());
    EXPECT_EQ(d.windowTitle(), "Fournisseur");
    EXPECT_EQ(champ(d, "province")->text(), "Québec");
    EXPECT_EQ(champ<QLabel>(d, "historique")->text(), "");
    EXPECT_TRUE(champ<QCheckBox>(d, "actif")->isChecked());
    // The default expense category offers the living chart of accounts.
    auto* categorie = champ<QComboBox>(d, "categorie");
    EXPECT_EQ(categorie->itemText(0), "");
    // Index 0 is the blank entry and findText gives -1 for a missing text, so at least 1 means the
    // category is really offered.
    EXPECT_GE(categorie->findText("Électricité"), 1);

    taper(d, "nom", QStringLiteral("  Hydro-Québec "));
    taper(d, "tel", QStringLiteral("   "));
    // An emptied province is stored as NULL and not replaced by the default. On reopening, the
    // card shows "Québec" again for that NULL, as checked at the end.
    taper(d, "province", QString());
    champ<QComboBox>(d, "categorie_fourn")->setCurrentText(QStringLiteral("Services publics"));
    categorie->setCurrentText(QStringLiteral("Électricité"));
    champ<QTextEdit>(d, "notes")->setPlainText(QStringLiteral("\n  "));
    ASSERT_TRUE(d._sauver());
    ASSERT_TRUE(d.fid());
    const std::int64_t id = *d.fid();
    const auto f = bd::connexion(chemin("donnees.db")).premiere("SELECT * FROM fournisseur WHERE id=?", {id});
    ASSERT_TRUE(f);
    EXPECT_EQ((*f)["nom"].texte(), "Hydro-Québec");
    // Telephone, notes and province were blanked in different ways, the other four were never
    // touched: all must be NULL, not empty text. The phone field is named "tel" on the card but
    // "telephone" in the table.
    for (const char* nul : {"telephone", "courriel", "adresse", "ville", "province", "code_postal", "notes"}) {
        EXPECT_TRUE((*f)[nul].est_nul()) << nul;
    }
    EXPECT_EQ((*f)["categorie"].texte(), "Services publics");  // typed, not added to its list
    EXPECT_EQ((*f)["categorie_defaut"].texte(), "Électricité");
    EXPECT_EQ((*f)["actif"].entier(), 1);
    // A new card's history stays empty after its first save; a second save updates.
    EXPECT_EQ(champ<QLabel>(d, "historique")->text(), "");
    // Changing the box before the second save gives the update something to write: the same id
    // with actif at 0 proves the row was changed, not merely left alone.
    champ<QCheckBox>(d, "actif")->setChecked(false);
    ASSERT_TRUE(d._sauver());
    EXPECT_EQ(*d.fid(), id);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM fournisseur").entier(), 2);  // with the built-in one
    EXPECT_EQ(lu("SELECT actif FROM fournisseur WHERE id=?", {id}).entier(), 0);

    DialogueFournisseur rouvert(c(), id);
    EXPECT_EQ(champ(rouvert, "province")->text(), "Québec");
    EXPECT_EQ(champ<QComboBox>(rouvert, "categorie")->currentText(), "Électricité");
    EXPECT_FALSE(champ<QCheckBox>(rouvert, "actif")->isChecked());
}

// Spaces alone do not make a name. The town is filled in to show that other content does not let a
// nameless card through.
TEST_F(Cartes, FournisseurSansNomRefuseSansRienEcrire) {
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    DialogueFournisseur d(c());
    taper(d, "nom", QStringLiteral("   "));
    taper(d, "ville", QStringLiteral("Lévis"));
    EXPECT_FALSE(d._sauver());
    EXPECT_EQ(q.boite_no(0).titre, "Fournisseur");
    EXPECT_EQ(q.boite_no(0).texte, "Le nom est requis.");
    EXPECT_FALSE(d.fid());
    EXPECT_FALSE(c().transaction_ouverte());
    // The one row left is the built-in supplier, which the base has from the start.
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM fournisseur").entier(), 1);
}

TEST_F(Cartes, HistoriqueDuFournisseurAdditionneEnDecimal) {
    const std::int64_t hydro = fournisseur("Hydro");
    const std::int64_t autre = fournisseur("Autre");
    // Ten times ten cents: a binary sum would not give exactly one dollar.
    for (int i = 0; i < 10; ++i) s().depense(test::Depense("2025-0" + std::to_string(1 + i % 6) + "-15", "0.10").chez(hydro));
    // Another supplier's expense, large enough to show in the total at once if the history did not
    // keep to its own supplier.
    s().depense(test::Depense("2025-02-01", "999").chez(autre));
    // Hydro has A, active, and B, inactive and soon archived; C belongs to the other supplier. The
    // card is expected to say 2 articles, so inactive and archived ones count in the history.
    c().executer("INSERT INTO article (code, libelle_court, prix_unitaire, fournisseur_id, actif) VALUES "
                 "('A', 'a', 1, ?, 1), ('B', 'b', 1, ?, 0), ('C', 'c', 1, ?, 1)",
                 {hydro, hydro, autre});
    c().executer("UPDATE article SET archive_le='2025-03-01' WHERE code='B'");
    c().commit();
    const moteur::fournisseurs::Historique h = moteur::fournisseurs::historique(c(), hydro);
    EXPECT_TRUE(h.total.identique(moteur::Decimal::depuis_texte("1.0")));
    DialogueFournisseur d(c(), hydro);
    // The space before the dollar sign is a no-break one, and an ordinary space would fail the
    // comparison.
    EXPECT_EQ(champ<QLabel>(d, "historique")->text(), "10 dépenses pour 1.00\u00a0$ · 2 articles au catalogue");
    const std::int64_t seul = fournisseur("Sans rien");
    DialogueFournisseur vide(c(), seul);
    // French keeps the singular at zero, hence "0 dépense" and "0 article" against the plurals
    // above.
    EXPECT_EQ(champ<QLabel>(vide, "historique")->text(), "0 dépense pour 0.00\u00a0$ · 0 article au catalogue");
    // The built-in supplier is edited like any other.
    const std::int64_t divers = c().valeur("SELECT id FROM fournisseur WHERE systeme=1").entier();
    DialogueFournisseur interne(c(), divers);
    taper(interne, "nom", QStringLiteral("Divers et menus frais"));
    ASSERT_TRUE(interne._sauver());
    EXPECT_EQ(lu("SELECT nom FROM fournisseur WHERE id=?", {divers}).texte(), "Divers et menus frais");
}

// ------------------------------------------------------------ main window

class OuverturesFiches : public test::FenetreTest {
protected:
    // The tab page of the window whose object name is `nom`, shown as the
    // user would: a page reads its rows when it is shown.
    template <class T>
    T* onglet(const char* nom) {
        // A page that is not found comes back as null for the caller to assert on. The tab widget
        // is tested as well, since the window may not have one to switch.
        T* page = dans_page<T>(QString::fromLatin1(nom));
        if (page && fen->onglets()) fen->onglets()->setCurrentWidget(page);
        return page;
    }
};

TEST_F(OuverturesFiches, MenusEtOngletsOuvrentLesTroisCartes) {
    base().executer("INSERT INTO article (code, libelle_court, prix_unitaire) VALUES ('A1', 'Clou', 1)");
    // Each id is read right after its own insert, because the next insert on this connection
    // replaces it.
    const std::int64_t article = base().dernier_id();
    base().executer("INSERT INTO fournisseur (nom) VALUES ('Acier Beauce')");
    const std::int64_t fournisseur = base().dernier_id();
    base().executer("INSERT INTO depense (date_depense, montant_total, fournisseur_texte) VALUES ('2026-06-01', 20, 'x')");
    const std::int64_t depense = base().dernier_id();
    client();  // a company with records shows the dashboard and its tabs
    ouvrir();

    test::DemandesScriptees q;
    QStringList titres;
    std::vector<std::optional<std::int64_t>> ids;
    // Runs in place of the user while a card is open. Each card matches one of the three casts and
    // so adds one id and one title, which keeps the two lists in step; Rejected closes it without
    // saving.
    const auto noter = [&](QDialog& d) {
        titres << d.windowTitle();
        if (auto* a = dynamic_cast<app::fiches::DialogueArticle*>(&d)) ids.push_back(a->article_id());
        if (auto* f = dynamic_cast<app::fiches::DialogueFournisseur*>(&d)) ids.push_back(f->fid());
        if (auto* e = dynamic_cast<app::fiches::DialogueDepense*>(&d)) ids.push_back(e->did());
        return int(QDialog::Rejected);
    };
    // One handler for each opening below, three for new cards and three for stored records. They
    // must be queued before the first opening, which would otherwise have no answer waiting.
    for (int i = 0; i < 6; ++i) q.executer_avec(noter);
    fen->nouvel_article();
    fen->nouveau_fournisseur();
    fen->nouvelle_depense();
    ASSERT_NE(onglet<app::onglets::OngletCatalogue>("onglet_catalogue"), nullptr);
    // The page's signal is emitted directly, so what is tested is that the window listens to it
    // and passes the id on, not how a click in the table raises it.
    emit onglet<app::onglets::OngletCatalogue>("onglet_catalogue")->ouvrir_article(article);
    emit onglet<app::onglets::OngletFournisseurs>("onglet_fournisseurs")->ouvrir_fournisseur(fournisseur);
    emit onglet<app::onglets::OngletDepenses>("onglet_depenses")->ouvrir_depense(depense);
    EXPECT_EQ(titres, (QStringList{"Article du catalogue", "Fournisseur", "Facture fournisseur (dépense)",
                                   "Article du catalogue", "Fournisseur", "Facture fournisseur (dépense)"}));
    // A new card has no id yet, hence the three empty values; the last three prove that each
    // signal opened its own record and not just a card of the right kind.
    EXPECT_EQ(ids, (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt, std::nullopt, article,
                                                              fournisseur, depense}));
}

TEST_F(OuverturesFiches, ArticleEnregistreDepuisLeMenuParaitDansLeCatalogue) {
    client();
    ouvrir();
    test::DemandesScriptees q;
    // The handler fills in and saves the card while it is open, and returns Accepted only when the
    // save succeeded. The cast to DialogueArticle relies on nouvel_article() being the only
    // opening in this test.
    q.executer_avec([](QDialog& d) {
        trouver<QLineEdit>(d, "code")->setText("NEUF");
        trouver<QLineEdit>(d, "libelle")->setText("Article neuf");
        return static_cast<app::fiches::DialogueArticle&>(d)._sauver() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    fen->nouvel_article();
    EXPECT_EQ(base().valeur("SELECT COUNT(*) FROM article WHERE code='NEUF'").entier(), 1);
    QCoreApplication::processEvents();
    auto* tab = onglet<app::onglets::OngletCatalogue>("onglet_catalogue");
    ASSERT_NE(tab, nullptr);
    // The base holds no other article, so one row means the new article reached the table once.
    EXPECT_EQ(tab->tbl_art()->rowCount(), 1);
}

}  // namespace
