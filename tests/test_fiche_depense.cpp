// The expense card on a company base: its lists and category line, the
// loading of a stored expense, the save that resolves the supplier and the
// payment method with the expense in one step, and the taxes it suggests.

#include "app/commun/gestion.h"
#include "app/commun/widgets_dates.h"
#include "app/fiches/fiche_depense.h"

#include "moteur/documents/taxes.h"
#include "moteur/fiches/depenses.h"

#include "support/base_societe.h"
#include "support/clavier.h"
#include "support/demandes_scriptees.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>

namespace {

namespace bd = moteur::bd;
using app::fiches::DialogueDepense;
using moteur::Decimal;
using test::trouver;

// Fixture for driving a DialogueDepense without user input. A test prepares rows through s() or
// c(), commits, opens a card on c(), fills its widgets by object name, then calls _sauver() or
// sends keys. Stored rows are mostly read back through autre() or compte(), so a check does not
// rest on what the card displays.
class CarteDepense : public test::BaseSociete {
protected:
    // Finds a child widget by its object name, as a line edit unless another type is given. The
    // name goes through fromLatin1, so keep object names plain ASCII.
    template <class T = QLineEdit>
    static T* champ(const QDialog& d, const char* nom) {
        return trouver<T>(d, QString::fromLatin1(nom));
    }
    static QComboBox* combo(const QDialog& d, const char* nom) { return champ<QComboBox>(d, nom); }
    // Reads the entries in display order, the blank first entry included, so a comparison checks
    // order as well as content.
    static QStringList elements(const QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }
    // Fills the three fields a save needs. setText does not emit editingFinished, so the amount
    // stays exactly as typed here and its tidying does not start; a test that wants it must emit
    // the signal or send keys.
    static void remplir(const QDialog& d, const QString& fournisseur, const QString& montant,
                        const QString& date = QStringLiteral("2025-06-10")) {
        combo(d, "fournisseur")->setCurrentText(fournisseur);
        champ(d, "montant")->setText(montant);
        champ<app::widgets_dates::ChampDate>(d, "date")->setDate(QDate::fromString(date, Qt::ISODate));
    }
    // Goes to the base by its file path instead of reusing c(), the connection handed to the card.
    bd::Connexion autre() { return bd::connexion(chemin("donnees.db")); }
    std::int64_t compte(const std::string& sql, const bd::Parametres& p = {}) { return compter(sql, p); }
    // Finds the catch-all supplier by its systeme flag and not by its name.
    std::int64_t divers() { return c().valeur("SELECT id FROM fournisseur WHERE systeme=1").entier(); }
    // Adds a supplier and commits it before any card is opened. Archiving means a non-null
    // archive_le; the row stays and keeps its id, so old expenses can still point to it.
    std::int64_t fournisseur(const std::string& nom, bool archive = false) {
        const std::int64_t id = s().fournisseur(nom);
        if (archive) c().executer("UPDATE fournisseur SET archive_le='2025-01-01' WHERE id=?", {id});
        c().commit();
        return id;
    }
    // Gives an empty optional when no expense has this id, so assert on it before reading a
    // column.
    std::optional<bd::Ligne> ligne(std::int64_t id) { return autre().premiere("SELECT * FROM depense WHERE id=?", {id}); }
};

// ------------------------------------------------------------ window

TEST_F(CarteDepense, ListesEtLigneDeCategorie) {
    fournisseur("Zinc et fils");
    fournisseur("Acier Beauce");
    fournisseur("Ancien", true);
    c().executer("UPDATE methode_paiement SET archive_le='2025-01-01' WHERE nom='PayPal'");
    // A category whose info is NULL checks that the explanation is simply left blank after the
    // dash, in the tooltip as in the line under the field.
    c().executer("INSERT INTO categorie_depense (nom, groupe, no_compte, info) VALUES ('Sans explication', 'x', '9', NULL)");
    c().commit();
    DialogueDepense d(c());
    EXPECT_EQ(d.windowTitle(), "Facture fournisseur (dépense)");
    // The list opens on a blank entry, then the active suppliers by name. Divers closes it,
    // although by spelling it would fall between Acier Beauce and Zinc et fils; the archived
    // supplier is absent.
    EXPECT_EQ(elements(combo(d, "fournisseur")), (QStringList{"", "Acier Beauce", "Zinc et fils", "Divers"}));
    // A new card proposes a date by itself, and this test counts on that being 30 June 2025,
    // whatever day the tests run.
    EXPECT_EQ(champ<app::widgets_dates::ChampDate>(d, "date")->date(), QDate(2025, 6, 30));
    // Payment methods by name, not in their menu order; archived left out.
    const QStringList methodes = elements(combo(d, "methode"));
    EXPECT_EQ(methodes.front(), "");
    EXPECT_FALSE(methodes.contains("PayPal"));
    // The blank entry is set aside before sorting. QString's own ordering compares character
    // codes, so a method name starting with an accent or a lower-case letter could sort
    // differently here than in a list ordered by language rules.
    QStringList triees = methodes.mid(1);
    std::sort(triees.begin(), triees.end());
    EXPECT_EQ(methodes.mid(1), triees);
    // Cost of goods sold first, each entry explained in its tooltip.
    QComboBox* cat = combo(d, "categorie");
    EXPECT_EQ(cat->itemText(0), "");
    EXPECT_EQ(cat->itemText(1), "Achats de marchandises");
    // The tooltip shows the category's words as written, whatever they hold.
    const auto bulle = [&](int i) {
        // The tooltip is stored as HTML. Turning it back into plain text undoes the escaping, so
        // the comparison is on the words a user reads.
        return QTextDocumentFragment::fromHtml(cat->itemData(i, Qt::ToolTipRole).toString()).toPlainText();
    };
    EXPECT_EQ(bulle(1), "5000 — Marchandises achetées pour être revendues.");
    EXPECT_EQ(bulle(cat->findText("Sans explication")), "9 — ");

    auto* info = champ<QLabel>(d, "lbl_cat_info");
    // The cases run in order on one card. The first checks the blank start, "  Loyer " that
    // surrounding spaces are ignored, and "Inventée" that an unlisted category gets a reassuring
    // sentence instead of an account. The last returns to blank after that sentence, which proves
    // that the line is cleared and not left over.
    const struct {
        const char* texte;
        const char* ligne;
    } cas[] = {{"", ""},
               {"  Loyer ", "Compte 5600 — Loyer du local, de l'atelier ou de l'entrepôt."},
               {"Sans explication", "Compte 9 — "},
               {"Inventée", "Votre comptable pourra toujours reclasser — l'important, c'est de tout noter."},
               {"", ""}};
    for (const auto& k : cas) {
        cat->setCurrentText(QString::fromUtf8(k.texte));
        EXPECT_EQ(info->text(), QString::fromUtf8(k.ligne)) << k.texte;
    }
}

// Three stored expenses cover what the supplier field can show: a live link, an archived supplier
// with free text, and an archived supplier without any.
TEST_F(CarteDepense, DepenseStockeeSeCharge) {
    const std::int64_t vivant = fournisseur("Acier Beauce");
    const std::int64_t archive = fournisseur("Ancien", true);
    c().executer("UPDATE categorie_depense SET archive_le='2025-01-01' WHERE nom='Loyer'");
    // TPS is stored as zero and TVQ as absent. The card must keep the two apart: "0.00" for the
    // first, an empty field for the second.
    const std::int64_t a = s().depense(test::Depense("2025-03-04", "114.98").chez(vivant).dans("Loyer").taxes("0", std::nullopt).piece("F-9").par("Troc"));
    // The row now holds both a link and a different free text. The link to a live supplier wins,
    // so the card shows Acier Beauce and not "Autre nom".
    c().executer("UPDATE depense SET fournisseur_texte='Autre nom' WHERE id=?", {a});
    const std::int64_t b = s().depense(test::Depense("2025-03-05", "10").chez(archive));
    c().executer("UPDATE depense SET fournisseur_texte='Ancien (texte)' WHERE id=?", {b});
    const std::int64_t e = s().depense(test::Depense("2025-03-06", "10").chez(archive));
    c().commit();

    DialogueDepense da(c(), a);
    EXPECT_EQ(combo(da, "fournisseur")->currentText(), "Acier Beauce");
    EXPECT_EQ(champ(da, "montant")->text(), "114.98");
    EXPECT_EQ(champ<app::widgets_dates::ChampDate>(da, "date")->date(), QDate(2025, 3, 4));
    EXPECT_EQ(champ(da, "no_facture")->text(), "F-9");
    EXPECT_EQ(champ(da, "tps")->text(), "0.00");  // stored as 0, shown with its cents
    EXPECT_EQ(champ(da, "tvq")->text(), "");
    EXPECT_EQ(combo(da, "methode")->currentText(), "Troc");
    EXPECT_EQ(combo(da, "categorie")->currentText(), "Loyer");  // archived since, still explained
    EXPECT_EQ(champ<QLabel>(da, "lbl_cat_info")->text(), "Compte 5600 — Loyer du local, de l'atelier ou de l'entrepôt.");
    DialogueDepense db(c(), b);
    // With its supplier archived, the expense falls back on the free text stored beside the link.
    EXPECT_EQ(combo(db, "fournisseur")->currentText(), "Ancien (texte)");
    DialogueDepense de(c(), e);
    // Archived supplier and no text: the field stays empty rather than showing the archived name.
    EXPECT_EQ(combo(de, "fournisseur")->currentText(), "");
    // Loaded and untouched, the card closes without a question.
    QCoreApplication::processEvents();
    // No answer is prepared, since an untouched card should ask nothing. Pending events were run
    // first, so a change signalled late by the loading would already have marked the card as
    // modified.
    test::DemandesScriptees rien;
    EXPECT_TRUE(app::gestion::confirmer_fermeture(&da, [] { return true; }));
}

// ------------------------------------------------------------ save

TEST_F(CarteDepense, FournisseurDiversEtMontantsLusALaQuebecoise) {
    {
        // No supplier, "Divers" declined: nothing saved, the field has the focus.
        test::DemandesScriptees q;
        // Answers must be queued before the save, because the box opens inside _sauver() and the
        // call returns only once it is answered.
        q.cliquer(QMessageBox::No);
        DialogueDepense d(c());
        remplir(d, QString(), QStringLiteral("12"));
        EXPECT_FALSE(d._sauver());
        EXPECT_EQ(q.boite_no(0).titre, "Dépense");
        EXPECT_TRUE(q.boite_no(0).texte.startsWith("Le nom du fournisseur est obligatoire"));
        EXPECT_EQ(compte("SELECT COUNT(*) FROM depense"), 0);
    }
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Yes);
    DialogueDepense d(c());
    // A supplier made of spaces counts as none, so the Divers question is asked here too. "1
    // 234,50" has a space between thousands and a decimal comma, and must be stored as 1234.50.
    remplir(d, QStringLiteral("  "), QStringLiteral("1 234,50"));
    champ(d, "tps")->setText(QStringLiteral("12,50"));
    champ(d, "no_facture")->setText(QStringLiteral("   "));
    ASSERT_TRUE(d._sauver());
    EXPECT_EQ(combo(d, "fournisseur")->currentText(), "Divers");
    // did() holds the id only after a successful save, hence the ASSERT before it is dereferenced.
    const auto l = ligne(*d.did());
    ASSERT_TRUE(l);
    EXPECT_EQ((*l)["fournisseur_id"].entier(), divers());
    // A linked expense carries no free text. Likewise, a tax left empty and an invoice number made
    // of spaces are stored as NULL, not as zero or an empty string.
    EXPECT_TRUE((*l)["fournisseur_texte"].est_nul());
    EXPECT_EQ((*l)["montant_total"].decimal(), Decimal::depuis_texte("1234.50"));
    EXPECT_EQ((*l)["tps_payee"].decimal(), Decimal::depuis_texte("12.50"));
    EXPECT_TRUE((*l)["tvq_payee"].est_nul());
    EXPECT_TRUE((*l)["no_facture"].est_nul());
    EXPECT_EQ((*l)["date_depense"].texte(), "2025-06-10");
}

// Checks how a typed name becomes either a link to a supplier or free text, never both in these
// cases. Matching ignores case, accents and the apostrophe: "leveille" finds L'Éveillé.
TEST_F(CarteDepense, FournisseurSemblableArchiveOuNouveau) {
    const std::int64_t cote = fournisseur("Quincaillerie Côté");
    const std::int64_t eveille = fournisseur("L'Éveillé", true);
    // The order of the rows matters because they share one base. Each refusal comes before the
    // acceptance of the same name: once L'Éveillé is reactivated or Boulangerie is added, the
    // question would no longer have a reason to be asked.
    const struct {
        const char* tape;
        std::vector<QMessageBox::StandardButton> reponses;
        // Besides real ids, 0 stands for Divers and no value means that the expense must stay
        // unlinked.
        std::optional<std::int64_t> lie;  // -1: a supplier created for it
        const char* texte;
        const char* question;
    } cas[] = {
        {"divers", {}, 0, nullptr, nullptr},
        {"quincaillerie cote", {}, cote, nullptr, nullptr},
        {"leveille", {QMessageBox::No}, std::nullopt, "leveille",
         "« L'Éveillé » existe déjà dans vos fournisseurs, mais il est archivé.\n\nLe réactiver?"},
        {"Boulangerie", {QMessageBox::No}, std::nullopt, "Boulangerie",
         "Ajouter « Boulangerie » à votre liste de fournisseurs pour la prochaine fois?"},
        {"LEVEILLE", {QMessageBox::Yes}, eveille, nullptr, nullptr},
        {"Boulangerie", {QMessageBox::Yes}, -1, nullptr, nullptr},
    };
    for (const auto& k : cas) {
        test::DemandesScriptees q;
        for (const auto r : k.reponses) q.cliquer(r);
        DialogueDepense d(c());
        remplir(d, QString::fromUtf8(k.tape), QStringLiteral("20"));
        ASSERT_TRUE(d._sauver()) << k.tape;
        if (k.question) {
            EXPECT_EQ(q.boite_no(0).titre, "Zelo");
            EXPECT_EQ(q.boite_no(0).texte, QString::fromUtf8(k.question));
        }
        const auto l = ligne(*d.did());
        ASSERT_TRUE(l);
        std::optional<std::int64_t> attendu = k.lie;
        // The markers are replaced only after the save, since Boulangerie has no id before it. An
        // empty optional equals neither 0 nor -1, so it passes through unchanged and demands a
        // NULL link.
        if (attendu == 0) attendu = divers();
        if (attendu == -1) attendu = c().valeur("SELECT id FROM fournisseur WHERE nom='Boulangerie'").entier_opt();
        EXPECT_EQ((*l)["fournisseur_id"].entier_opt(), attendu) << k.tape;
        // After a refusal the expense is still saved, with the name exactly as typed; once linked,
        // the text must be NULL.
        EXPECT_EQ((*l)["fournisseur_texte"].texte_opt(), k.texte ? std::optional<std::string>(k.texte) : std::nullopt)
            << k.tape;
    }
    EXPECT_TRUE(autre().valeur("SELECT archive_le FROM fournisseur WHERE id=?", {eveille}).est_nul());
    // One row in total: the refused offer added nothing and the accepted one added a single
    // supplier.
    EXPECT_EQ(compte("SELECT COUNT(*) FROM fournisseur WHERE nom='Boulangerie'"), 1);
}

TEST_F(CarteDepense, ModeDePaiementNouveauOuArchive) {
    c().executer("UPDATE methode_paiement SET archive_le='2025-01-01' WHERE nom='PayPal'");
    c().commit();
    {
        // A new method is added without a question, stored as typed and offered.
        test::DemandesScriptees q;
        DialogueDepense d(c());
        remplir(d, QStringLiteral("Divers"), QStringLiteral("5"));
        combo(d, "methode")->setCurrentText(QStringLiteral("Bitcoin"));
        ASSERT_TRUE(d._sauver());
        EXPECT_EQ(autre().valeur("SELECT methode FROM depense WHERE id=?", {*d.did()}).texte(), "Bitcoin");
        EXPECT_EQ(compte("SELECT COUNT(*) FROM methode_paiement WHERE nom='Bitcoin'"), 1);
        // Index 0 is the blank entry, so 1 or more means that the new method joined the open
        // card's list without reopening it.
        EXPECT_GE(combo(d, "methode")->findText("Bitcoin"), 1);
    }
    // No comes first so that PayPal is still archived on the second pass; the other way round, the
    // Yes would reactivate it and the No would meet no question.
    for (const auto reponse : {QMessageBox::No, QMessageBox::Yes}) {
        test::DemandesScriptees q;
        q.cliquer(reponse);
        DialogueDepense d(c());
        remplir(d, QStringLiteral("Divers"), QStringLiteral("5"));
        combo(d, "methode")->setCurrentText(QStringLiteral("paypal"));
        ASSERT_TRUE(d._sauver());
        EXPECT_EQ(q.boite_no(0).texte, "« PayPal » existe déjà dans vos modes de paiement, mais il est archivé.\n\nLe réactiver?");
        // Refused, the expense keeps "paypal" as typed and the method stays archived. Accepted, it
        // takes the list's own spelling, "PayPal", and archive_le becomes NULL.
        const bool oui = reponse == QMessageBox::Yes;
        EXPECT_EQ(autre().valeur("SELECT methode FROM depense WHERE id=?", {*d.did()}).texte(), oui ? "PayPal" : "paypal");
        EXPECT_EQ(autre().valeur("SELECT archive_le FROM methode_paiement WHERE nom='PayPal'").est_nul(), oui);
    }
}

// The first save creates the row and gives the card its id; the second must update that same row.
TEST_F(CarteDepense, DeuxEnregistrementsUneLigneEtCategorieParDefaut) {
    const std::int64_t hydro = fournisseur("Hydro");
    c().executer("UPDATE fournisseur SET categorie_defaut='Électricité' WHERE id=?", {hydro});
    c().commit();
    test::DemandesScriptees q;
    DialogueDepense d(c());
    // No category is chosen. The typed "hydro" is matched to Hydro, whose default category fills
    // the gap at the save.
    remplir(d, QStringLiteral("hydro"), QStringLiteral("80"));
    ASSERT_TRUE(d._sauver());
    const std::int64_t id = *d.did();
    EXPECT_EQ(autre().valeur("SELECT categorie FROM depense WHERE id=?", {id}).texte(), "Électricité");
    EXPECT_TRUE(app::gestion::lbl_statut(&d)->text().startsWith("Sauvegardé ✓ "));
    champ(d, "montant")->setText(QStringLiteral("81"));
    // Emptying the category on an expense already saved is a deliberate choice: the supplier's
    // default must not come back, and NULL is stored.
    combo(d, "categorie")->setCurrentText(QString());
    ASSERT_TRUE(d._sauver());
    EXPECT_EQ(*d.did(), id);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM depense"), 1);
    EXPECT_TRUE(autre().valeur("SELECT categorie FROM depense WHERE id=?", {id}).est_nul());
    EXPECT_EQ(autre().valeur("SELECT montant_total FROM depense WHERE id=?", {id}).decimal(), Decimal(81));
}

// Editing another field of a split expense must leave its lines alone. The split is 30 + 70 for a
// total of 100.
TEST_F(CarteDepense, DepenseVentileeGardeSesLignesParCategorie) {
    const std::int64_t id = s().depense(test::Depense("2025-04-01", "100").chez("Marché").dans("Fournitures"));
    moteur::depenses::ventiler(c(), id,
                               {{"Papier", "Frais de bureau", Decimal(30)}, {"Vis", "Petit outillage", Decimal(70)}});
    c().commit();
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::No);  // "Marché" stays free text
    DialogueDepense d(c(), id);
    EXPECT_EQ(combo(d, "fournisseur")->currentText(), "Marché");
    champ(d, "description")->setText(QStringLiteral("Achats du mois"));
    ASSERT_TRUE(d._sauver());
    EXPECT_EQ(compte("SELECT COUNT(*) FROM depense_ligne WHERE depense_id=?", {id}), 2);
    // The totals follow the categories of the two lines, not "Fournitures", the category on the
    // expense itself. Had the save dropped the lines, the 100 could no longer be shared out 30 and
    // 70.
    const moteur::depenses::TotauxCategories totaux =
        moteur::depenses::totaux_par_categorie(c(), "2025-01-01", "2025-12-31");
    ASSERT_EQ(totaux.size(), 2u);
    EXPECT_EQ(totaux[0], (std::pair<std::string, Decimal>{"Frais de bureau", Decimal(30)}));
    EXPECT_EQ(totaux[1], (std::pair<std::string, Decimal>{"Petit outillage", Decimal(70)}));
    // The gap is the total less its lines: 100 - (30 + 70) = 0.
    EXPECT_EQ(moteur::depenses::ecart_ventilation(c(), id), Decimal(0));
}

TEST_F(CarteDepense, RefusNEcritRienNiFournisseurNiMode) {
    // Amounts are checked before the supplier list is consulted, so an unknown supplier raises no
    // question yet. In the second row both fields are unreadable and only the total is reported:
    // it is checked first and the save stops there. "1,2,3" fails for its two commas.
    const struct {
        const char* montant;
        const char* tps;
        const char* message;
    } nombres[] = {{"", "", "Montant total : le champ est vide."},
                   {"douze", "x", "Montant total : « douze » n'est pas un nombre."},
                   {"12", "1,2,3", "TPS payée : « 1,2,3 » n'est pas un nombre."}};
    for (const auto& k : nombres) {
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        DialogueDepense d(c());
        remplir(d, QStringLiteral("Nouveau venu"), QString::fromUtf8(k.montant));
        champ(d, "tps")->setText(QString::fromUtf8(k.tps));
        EXPECT_FALSE(d._sauver());
        ASSERT_EQ(q.boites().size(), 1u) << k.montant;  // no list question
        EXPECT_EQ(q.boite_no(0).titre, "Dépense");
        EXPECT_EQ(q.boite_no(0).texte, QString::fromUtf8(k.message));
        // What was typed stays, the refused field to mend.
        EXPECT_EQ(champ(d, "montant")->text(), QString::fromUtf8(k.montant));
        EXPECT_EQ(champ(d, "tps")->text(), QString::fromUtf8(k.tps));
    }
    // A closed year refuses the expense after the list questions: the
    // supplier and the method accepted for it are not kept either.
    c().executer("INSERT INTO exercice (date_debut, date_fin, ferme_le) VALUES ('2024-01-01', '2024-12-31', '2025-03-01')");
    c().commit();
    test::DemandesScriptees q;
    // Yes accepts adding the supplier, Ok closes the refusal. The new method needs no answer, as
    // it is added without a question.
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    DialogueDepense d(c());
    // 30 November 2024 falls inside the closed year, while the amount is valid, so the save gets
    // past the first checks and fails only later.
    remplir(d, QStringLiteral("Nouveau venu"), QStringLiteral("50"), QStringLiteral("2024-11-30"));
    combo(d, "methode")->setCurrentText(QStringLiteral("Troc"));
    EXPECT_FALSE(d._sauver());
    EXPECT_EQ(q.boite_no(1).titre, "Dépense");
    EXPECT_TRUE(q.boite_no(1).texte.contains("année fermée"));
    EXPECT_FALSE(d.did());
    // The card works on the caller's connection. A transaction left open after the refusal would
    // let a later commit store the supplier and the method after all.
    EXPECT_FALSE(c().transaction_ouverte());
    EXPECT_EQ(compte("SELECT COUNT(*) FROM fournisseur WHERE nom='Nouveau venu'"), 0);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM methode_paiement WHERE nom='Troc'"), 0);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM depense"), 0);
    // findText gives -1 when nothing matches: the method undone in the base must not be offered by
    // the card either.
    EXPECT_EQ(combo(d, "methode")->findText("Troc"), -1);
}

// ------------------------------------------------------------ typed by the keys

// 20 $ paid with 50 $ of TPS typed: said with the figures before anything is
// saved; "correct" keeps the card as typed, the total to mend; kept on
// purpose, the expense is saved with what was typed.
TEST_F(CarteDepense, DesTaxesAuDelaDuTotalSontDitesAvantDEnregistrer) {
    fournisseur("Quincaillerie Côté");
    DialogueDepense d(c());
    // The keys below go to the widget that has the focus, so the card must be active before any
    // typing.
    test::clavier::activer(d);
    combo(d, "fournisseur")->setCurrentText(QStringLiteral("Quincaillerie Côté"));
    champ(d, "montant")->setFocus(Qt::TabFocusReason);
    test::clavier::taper("20");
    champ(d, "tps")->setFocus(Qt::TabFocusReason);
    // Selecting everything makes the typed figure replace what the field holds instead of being
    // added to it.
    champ(d, "tps")->selectAll();
    test::clavier::taper("50");
    champ(d, "tvq")->setFocus(Qt::TabFocusReason);
    champ(d, "tvq")->selectAll();
    test::clavier::taper("0");
    {
        test::DemandesScriptees q;
        q.cliquer(QStringLiteral("Corriger les montants"));
        // Alt+E saves from the keyboard while the TVQ field still has the focus, so its last typed
        // value must be taken into account too.
        test::clavier::alt('e');
        ASSERT_EQ(q.boites().size(), 1u);
        // Only the first line of the message is compared. Its figure is the total less both taxes:
        // 20 - 50 - 0 = -30.
        EXPECT_EQ(q.boite_no(0).texte.section(QLatin1Char('\n'), 0, 0),
                  QString::fromUtf8("Les taxes payées (50.00\u00a0$) dépassent le total de la dépense (20.00\u00a0$) : le "
                                    "montant avant taxes serait de -30.00\u00a0$."));
        EXPECT_EQ(compte("SELECT COUNT(*) FROM depense"), 0);
        // The typed "20" now reads "20.00": leaving the field rewrote it with its cents, and the
        // refused save did not touch the value.
        EXPECT_EQ(champ(d, "montant")->text(), "20.00");
        EXPECT_EQ(champ(d, "tps")->text(), "50.00");
        EXPECT_EQ(QApplication::focusWidget(), champ(d, "montant"));
        EXPECT_TRUE(d.isVisible());
    }
    test::DemandesScriptees q;
    // The first set of answers has gone out of scope, so this second attempt is answered by its
    // own reply only.
    q.cliquer(QStringLiteral("Enregistrer quand même"));
    test::clavier::alt('e');
    EXPECT_EQ(compte("SELECT COUNT(*) FROM depense WHERE montant_total=20 AND tps_payee=50"), 1);
}

// A refund typed with the keys: taxes within it save without a word; taxes
// past it in absolute value get the same question, in a refund's words.
TEST_F(CarteDepense, UnRemboursementDontLesTaxesLeDepassentEstDemandeAussi) {
    fournisseur("Quincaillerie Côté");
    const auto taper_dans = [](DialogueDepense& d, const char* nom, const char* texte) {
        champ(d, nom)->setFocus(Qt::TabFocusReason);
        champ(d, nom)->selectAll();
        test::clavier::taper(texte);
    };
    // The limit is compared to the cent. Taxes of -5 and -9.98 make -14.98: a refund of -14.98
    // equals them and passes, while -14.97 falls one cent short and leaves -14.97 + 14.98 = 0.01
    // before taxes. In the last row the taxes are positive against a negative total, and nothing
    // is asked although 50 exceeds 20.
    const struct {
        const char* total;
        const char* tps;
        const char* tvq;
        const char* question;  // its first line; none when nothing is asked
    } cas[] = {
        {"-114.98", "-5", "-9.98", nullptr},
        {"-14.98", "-5", "-9.98", nullptr},
        {"-14.97", "-5", "-9.98",
         "Les taxes remboursées (-14.98\u00a0$) dépassent le total remboursé (-14.97\u00a0$) : le montant avant taxes serait "
         "de 0.01\u00a0$."},
        {"-20", "-50", "0",
         "Les taxes remboursées (-50.00\u00a0$) dépassent le total remboursé (-20.00\u00a0$) : le montant avant taxes serait "
         "de 30.00\u00a0$."},
        {"-20", "50", "0", nullptr},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.total) + " / " + k.tps + " / " + k.tvq);
        // Each case starts from no expense, so the counts of 1 and 0 below speak for that case
        // alone.
        c().executer("DELETE FROM depense");
        c().commit();
        DialogueDepense d(c());
        test::clavier::activer(d);
        combo(d, "fournisseur")->setCurrentText(QStringLiteral("Quincaillerie Côté"));
        taper_dans(d, "montant", k.total);
        taper_dans(d, "tps", k.tps);
        taper_dans(d, "tvq", k.tvq);
        test::DemandesScriptees q;
        if (k.question) q.cliquer(QStringLiteral("Corriger les montants"));
        test::clavier::alt('e');
        if (!k.question) {
            // The streamed text is evaluated only when the expectation fails, that is when there
            // is a box to read; with no box, boite_no(0) is not called.
            EXPECT_TRUE(q.boites().empty()) << q.boite_no(0).texte.toStdString();
            EXPECT_EQ(compte("SELECT COUNT(*) FROM depense"), 1);
            continue;
        }
        ASSERT_EQ(q.boites().size(), 1u);
        EXPECT_EQ(q.boite_no(0).texte.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(k.question));
        EXPECT_EQ(compte("SELECT COUNT(*) FROM depense"), 0);
        EXPECT_EQ(QApplication::focusWidget(), champ(d, "montant"));
    }
}

// A day the month does not have, typed in the card's date: the card says
// so, naming the date, and saves nothing; the day mended, it saves that day.
TEST_F(CarteDepense, UneDateQuiNExistePasNEstPasEnregistree) {
    fournisseur("Quincaillerie Côté");
    DialogueDepense d(c());
    test::clavier::activer(d);
    combo(d, "fournisseur")->setCurrentText(QStringLiteral("Quincaillerie Côté"));
    champ(d, "montant")->setText(QStringLiteral("114.98"));
    auto* date = champ<app::widgets_dates::ChampDate>(d, "date");
    date->setFocus(Qt::TabFocusReason);
    // April has 30 days. The impossible date must survive both the typing and the Tab that leaves
    // the field, so that the save can name it instead of storing a neighbouring day.
    test::clavier::taper("2025-04-31");
    test::clavier::touche(Qt::Key_Tab);
    {
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        EXPECT_FALSE(d._sauver());
        EXPECT_EQ(q.boite_no(0).texte, QString::fromUtf8("Date : le 31 avril 2025 n'existe pas (avril 2025 compte 30 "
                                                         "jours).\n\nCorrigez la date : rien n'a été fait."));
        // The field keeps the wrong date and gets the focus, leaving only the day to correct.
        EXPECT_EQ(date->text(), "2025-04-31");
        EXPECT_EQ(QApplication::focusWidget(), date);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM depense"), 0);
    }
    // Selecting the day section makes "30" replace the 31 while the year and month stay as typed.
    date->setSelectedSection(QDateTimeEdit::DaySection);
    test::clavier::taper("30");
    ASSERT_TRUE(d._sauver());
    EXPECT_EQ(compte("SELECT COUNT(*) FROM depense WHERE date_depense='2025-04-30'"), 1);
}

// ------------------------------------------------------------ suggested taxes

TEST_F(CarteDepense, TaxesSuggereesSelonLesTauxEnVigueurALaDate) {
    test::entreprise_inscrite_quebec(c());
    // Adds a second TPS rate that starts on 1 January 2026, so the expense's date decides which
    // one applies.
    moteur::taxes::saisir_taux(c(), "TPS", Decimal(6), "sous_total", "2026-01-01");
    c().commit();
    // The total typed, once left, and the taxes suggested read like the
    // amounts the program stores and shows.
    const struct {
        const char* date;
        const char* total;
        // What the total field reads once left: a number is rewritten with a point and two
        // decimals, even when zero or negative, while unreadable text is left as it is. Taxes are
        // suggested only for a total above zero.
        const char* ecrit;
        const char* tps;
        const char* tvq;
    } cas[] = {
        {"2019-12-31", "114,98", "114.98", "", ""},  // no rate in force yet
        {"2020-01-01", "114,98", "114.98", "5.00", "9.98"},
        {"2025-12-31", "114,98", "114.98", "5.00", "9.98"},
        {"2026-01-01", "114,98", "114.98", "5.95", "9.89"},
        {"2025-06-30", "113", "113.00", "4.91", "9.80"},
        {"2025-06-30", "0", "0.00", "", ""},
        {"2025-06-30", "-20", "-20.00", "", ""},
        {"2025-06-30", "beaucoup", "beaucoup", "", ""},
    };
    // The suggestion works back from a total that includes taxes. At 5% and 9.975%, 114.98 /
    // 1.14975 is about 100.00, hence 5.00 and 9.98. With TPS at 6%, 114.98 / 1.15975 is about
    // 99.14, hence 5.95 and 9.89: the TVQ share falls although its own rate did not change.
    for (const auto& k : cas) {
        DialogueDepense d(c());
        remplir(d, QStringLiteral("Divers"), QString::fromUtf8(k.total), QString::fromLatin1(k.date));
        // Setting the text from code does not count as leaving the field, so the signal is sent by
        // hand.
        emit champ(d, "montant")->editingFinished();
        EXPECT_EQ(champ(d, "montant")->text(), k.ecrit) << k.date << " " << k.total;
        EXPECT_EQ(champ(d, "tps")->text(), k.tps) << k.date << " " << k.total;
        EXPECT_EQ(champ(d, "tvq")->text(), k.tvq) << k.date << " " << k.total;
    }
    // A tax typed by hand reads the same way once left.
    DialogueDepense d(c());
    champ(d, "tvq")->setText(QStringLiteral("9,9"));
    emit champ(d, "tvq")->editingFinished();
    EXPECT_EQ(champ(d, "tvq")->text(), "9.90");
}

// A company that also collects the Ontario TVH: a Quebec receipt of 114,98
// still holds 5,00 of TPS and 9,98 of TVQ, never a share of TVH.
TEST_F(CarteDepense, SuggestionSansLaTvhDUneAutreProvince) {
    test::entreprise_inscrite_quebec(c());
    moteur::taxes::creer_taxe(c(), "TVH", "Taxe de vente harmonisée (Ontario)", 3);
    // This rate is in force on the expense's date but belongs to ON. Were its 13% counted, the
    // total would be divided by 1.27975 and the TPS would drop to about 4.49.
    moteur::taxes::saisir_taux(c(), {"TVH", Decimal(13), "sous_total", "2020-01-01", std::nullopt, std::nullopt, "ON"});
    c().commit();
    DialogueDepense d(c());
    remplir(d, QStringLiteral("Divers"), QStringLiteral("114,98"), QStringLiteral("2025-06-30"));
    emit champ(d, "montant")->editingFinished();
    EXPECT_EQ(champ(d, "tps")->text(), "5.00");
    EXPECT_EQ(champ(d, "tvq")->text(), "9.98");
    ASSERT_TRUE(d._sauver());
    EXPECT_EQ(compte("SELECT COUNT(*) FROM depense WHERE tps_payee=5 AND tvq_payee=9.98 AND montant_total=114.98"), 1);
}

TEST_F(CarteDepense, EntreeDansLeMontantSuggereLesTaxesSansEnregistrer) {
    test::entreprise_inscrite_quebec(c());
    c().commit();
    DialogueDepense d(c());
    d.show();
    remplir(d, QStringLiteral("Divers"), QStringLiteral("114,98"));
    test::DemandesScriptees q;
    // In a QLineEdit, Return emits editingFinished, which starts the suggestion. In a QDialog the
    // same key also presses the default button, which must not happen here.
    QTest::keyClick(champ(d, "montant"), Qt::Key_Return);
    // Return did the field's job, the tax suggestion, and nothing else.
    EXPECT_EQ(champ(d, "tps")->text(), "5.00");
    EXPECT_EQ(champ(d, "tvq")->text(), "9.98");
    EXPECT_EQ(compte("SELECT COUNT(*) FROM depense"), 0);
    EXPECT_TRUE(q.posees().empty());
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(app::gestion::lbl_statut(&d)->text().isEmpty());
    // Qt turns autoDefault on by itself for a push button inside a dialog, so a button added to
    // the card needs it switched off or Return could trigger it.
    for (const QPushButton* b : d.findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->text().toStdString();
    }
}

TEST_F(CarteDepense, SuggestionSuitLaDateSansEcraserUneSaisie) {
    test::entreprise_inscrite_quebec(c());
    moteur::taxes::saisir_taux(c(), "TPS", Decimal(6), "sous_total", "2026-01-01");
    c().commit();
    DialogueDepense d(c());
    auto* date = champ<app::widgets_dates::ChampDate>(d, "date");
    remplir(d, QStringLiteral("Divers"), QStringLiteral("114,98"), QStringLiteral("2025-12-31"));
    d._suggerer_taxes();
    EXPECT_EQ(champ(d, "tps")->text(), "5.00");
    // Moved across the change of rate, the suggestion follows the date.
    date->setDate(QDate(2026, 1, 1));
    // Both fields still hold the last suggestion untouched, so a date change may recompute them:
    // TPS goes from 5.00 to 5.95 and TVQ from 9.98 to 9.89.
    EXPECT_EQ(champ(d, "tps")->text(), "5.95");
    EXPECT_EQ(champ(d, "tvq")->text(), "9.89");
    // Figures typed from the receipt are never replaced.
    champ(d, "tvq")->setText(QStringLiteral("9,90"));
    date->setDate(QDate(2025, 12, 31));
    // One edited field freezes both. TPS stays at 5.95 although the date is back under the 5%
    // rate, because a suggested figure beside a typed one could contradict the receipt.
    EXPECT_EQ(champ(d, "tps")->text(), "5.95");
    EXPECT_EQ(champ(d, "tvq")->text(), "9,90");
    // One field filled by hand: nothing is suggested.
    DialogueDepense e(c());
    // The TPS is entered before the total and the date, so it is already there when the suggestion
    // is requested. TVQ then stays empty rather than being completed from the rates.
    champ(e, "tps")->setText(QStringLiteral("1"));
    remplir(e, QStringLiteral("Divers"), QStringLiteral("113"));
    e._suggerer_taxes();
    EXPECT_EQ(champ(e, "tps")->text(), "1");
    EXPECT_EQ(champ(e, "tvq")->text(), "");
}

}  // namespace
