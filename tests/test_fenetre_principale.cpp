// The main window on a company base: title, welcome screen or dashboard,
// figures, the "À faire" list, tab memory, the menu bar and its wiring.

#include "support/fenetre_test.h"

#include "app/principale/lecons.h"
#include "app/commun/roles.h"
#include "app/commun/widgets_dates.h"
#include "app/onglets/onglet_factures.h"

#include "moteur/demarrage/demo.h"
#include "moteur/documents/factures.h"
#include "moteur/stockage/config.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace moteur;
using test::Demande;

namespace {

// Adds to the common window fixture the rows these tests need. The helpers write to the base
// directly, so a window that is already open shows the new rows after its next rebuild.
class Fenetre : public test::FenetreTest {
protected:
    // Inserts the row by SQL, so a test can choose a status, a date and a number without going
    // through the issuing rules. The number is built from the date and the total, which lets a
    // test predict a label: "2026-04-01" and "10" give "N-2026-04-01-10". The subtotal equals the
    // total, so no tax is involved. Without a due date the column stays null.
    std::int64_t document(const std::string& type, const std::string& statut, const std::string& date,
                          const std::string& total, const std::optional<std::string>& echeance = {}) {
        const std::int64_t cli = client("Doc");
        base().executer(
            "INSERT INTO facture (client_id, type_doc, statut, numero, date_emission, date_echeance, sous_total, total) "
            "VALUES (?,?,?,?,?,?,?,?)",
            {cli, type, statut, "N-" + date + "-" + total, date, echeance, total, total});
        base().commit();
        return base().dernier_id();
    }
    // A recurring template with one line, due on `prochaine`.
    std::int64_t modele(const std::string& prochaine) {
        // The engine builds the draft and its line, then the SQL update turns it into a monthly
        // template with the wanted due date.
        const std::int64_t id = factures::creer_brouillon(base(), client("Récurrent"));
        factures::ajouter_ligne(base(), id, std::string("Entretien"), Decimal(1), Decimal(100));
        base().executer("UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance=? WHERE id=?",
                        {prochaine, id});
        base().commit();
        return id;
    }
    // Looked up afresh at each call, because a rebuild replaces the page and its list. Null when
    // the page shows no list, which the tests use as the sign that nothing is due.
    QListWidget* a_faire() const { return dans_page<QListWidget>(QStringLiteral("liste_a_faire")); }
    std::int64_t nb_documents() { return base().valeur("SELECT COUNT(*) FROM facture").entier(); }
};

}  // namespace

TEST_F(Fenetre, TitreSelonLeMode) {
    EXPECT_EQ(ouvrir().windowTitle(), QStringLiteral("Zelo 1.0.0-da64"));
    // The window is dropped first, then the source, and both before the mode changes, so that the
    // next ouvrir() starts again in demonstration mode.
    fen.reset();
    source.reset();
    chemins::activer_mode_demo("vierge");
    EXPECT_EQ(ouvrir().windowTitle(), QStringLiteral("Zelo 1.0.0-da64 — 🎭 Mode démonstration (données fictives)"));
    // The demonstration company is named like any other: its trade name, else its legal one.
    base().executer("INSERT INTO emetteur (nom_legal, nom_commercial) VALUES ('9123-4567 Québec inc.', ' ')");
    base().commit();
    // The trade name inserted above is a single space: a blank name counts as none, and the legal
    // name is shown. The title is recomputed without rebuilding the page.
    fen->_maj_titre();
    EXPECT_EQ(fen->windowTitle(),
              QStringLiteral("Zelo 1.0.0-da64 — 9123-4567 Québec inc. — 🎭 Mode démonstration (données fictives)"));
    fen.reset();
    source.reset();
    chemins::activer_mode_demo("complete");
    // The filled company is prepared before the window opens, so its name is in the title from the
    // start, unlike the empty one above.
    demo::preparer("complete");
    EXPECT_EQ(ouvrir().windowTitle(), QStringLiteral("Zelo 1.0.0-da64 — %1 — 🎭 Mode démonstration (données fictives)")
                                          .arg(QString::fromUtf8(demo::NOM_DEMO_COMPLETE)));
}

TEST_F(Fenetre, AccueilOuTableauDeBord) {
    // The seeded walk-in client is not a client of the user's.
    ASSERT_EQ(base().valeur("SELECT COUNT(*) FROM client WHERE systeme=1").entier(), 1);
    ouvrir();
    ASSERT_TRUE(dans_page(QStringLiteral("b_premiere_facture")));
    // On the welcome screen both accessors give null, so callers have to test them before use.
    EXPECT_FALSE(fen->onglets());
    EXPECT_FALSE(fen->_lbl_stats());
    EXPECT_FALSE(textes_page().contains(QStringLiteral("UNE copie")));

    // One client of the user's own is enough to replace the welcome screen at the next rebuild.
    client();
    fen->rafraichir();
    EXPECT_TRUE(page()->objectName() == QStringLiteral("tableau_de_bord"));
    ASSERT_TRUE(fen->onglets());
    ASSERT_EQ(fen->onglets()->count(), 5);
    const QStringList titres{"Factures et soumissions", "Dépenses", "Clients", "Catalogue", "Fournisseurs"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fen->onglets()->tabText(i), titres[i]);

    // Documents without clients of the user's also give the dashboard.
    base().executer("DELETE FROM client WHERE COALESCE(systeme,0)=0");
    // The invoice hangs on the seeded client, the one the delete above spares, so the document
    // alone accounts for the dashboard.
    base().executer("INSERT INTO facture (client_id, type_doc) SELECT id, 'facture' FROM client WHERE systeme=1");
    base().commit();
    fen->rafraichir();
    EXPECT_TRUE(fen->onglets());
}

TEST_F(Fenetre, LeBoutonDeLAccueilPasseParLaPorte) {
    ouvrir();
    test::DemandesScriptees d;
    // The scripted answer closes the editor at once; a real modal run would block the test.
    d.executer_avec([](QDialog&) { return QDialog::Rejected; });
    QTest::mouseClick(dans_page<QPushButton>(QStringLiteral("b_premiere_facture")), Qt::LeftButton);
    ASSERT_EQ(d.posees().size(), 1u);
    EXPECT_EQ(d.posees().front().genre, Demande::Genre::Dialogue);
    EXPECT_EQ(d.posees().front().titre, QStringLiteral("Facture (brouillon)"));
}

TEST_F(Fenetre, ChiffresDuTableauDeBord) {
    // Billed for 2026: 100.5 - 30 + 200 = 270.50. The credit note lowers it, the payment does not.
    // To receive: 100.5 + (200 - 50) = 250.50, where the payment counts and the credit note does
    // not.
    document("facture", "emise", "2026-02-01", "100.5");
    document("note_credit", "emise", "2026-03-01", "30");
    // The one document here with a past due date, hence the overdue count of 1.
    const std::int64_t en_retard = document("facture", "emise", "2026-04-01", "200", std::string("2026-05-01"));
    base().executer("INSERT INTO paiement (facture_id, montant) VALUES (?, '50')", {en_retard});
    base().executer("INSERT INTO depense (date_depense, montant_total) VALUES ('2026-01-10', '40.25')");
    base().commit();
    ouvrir();
    const factures::TableauBord tb = factures::tableau_bord(base());
    ASSERT_EQ(tb.nb_retard, 1);
    // The two amounts that come from the engine are inserted as it computed them, cut to two
    // decimals, so this checks the wording and the colours; the figures themselves are checked at
    // the end. The space before the dollar sign is a no-break one.
    const QString attendu =
        QStringLiteral("💰 Facturé 2026 : <b>270.50\u00a0$</b> &nbsp;·&nbsp; <span style='color:#EA580C'>🟠 À recevoir : <b>%1\u00a0$</b></span>"
                       " &nbsp;·&nbsp; <span style='color:#B42318'>🛑 En retard : <b>%2\u00a0$</b> (1)</span>"
                       " &nbsp;·&nbsp; 💸 Dépenses 2026 : <b>40.25\u00a0$</b>")
            .arg(QString::fromStdString(tb.a_recevoir.quantize(-2).texte_fixe()),
                 QString::fromStdString(tb.en_retard.quantize(-2).texte_fixe()));
    ASSERT_TRUE(fen->_lbl_stats());
    EXPECT_EQ(fen->_lbl_stats()->text(), attendu);
    EXPECT_EQ(tb.facture_annee, Decimal::depuis_texte("270.5"));
    EXPECT_EQ(tb.a_recevoir, Decimal::depuis_texte("250.5"));
}

TEST_F(Fenetre, AnneeVideEnZeros) {
    // A client without documents gives the dashboard, not the welcome screen, with its figures at
    // zero.
    client();
    ouvrir();
    EXPECT_TRUE(fen->_lbl_stats()->text().contains(QStringLiteral("En retard : <b>0.00\u00a0$</b> (0)")));
    EXPECT_TRUE(fen->_lbl_stats()->text().contains(QStringLiteral("Dépenses 2026 : <b>0.00\u00a0$</b>")));
    // With nothing due the list is absent from the page, not merely empty or hidden.
    EXPECT_FALSE(a_faire());
    EXPECT_FALSE(textes_page().contains(QStringLiteral("<b>À faire</b>")));
}

TEST_F(Fenetre, ListeAFaire) {
    // The two templates sit on either side of the limit: one due on 2026-06-15, the day this test
    // counts from, is listed, and one due the day after is not.
    const std::int64_t due = modele("2026-06-15");
    modele("2026-06-16");
    document("facture", "emise", "2026-04-01", "10", std::string("2026-05-16"));  // 30 days: listed
    document("facture", "emise", "2026-04-02", "11", std::string("2026-05-17"));  // 29 days: not yet
    ouvrir();
    ASSERT_TRUE(a_faire());
    ASSERT_EQ(a_faire()->count(), 2);
    // Recurring templates come before unpaid invoices. Each line carries the id of its document
    // under ROLE_ID, which is how the handler finds what to act on.
    EXPECT_EQ(a_faire()->item(0)->text(), QStringLiteral("Récurrente due depuis le 2026-06-15 — double-clic : préparer la facture"));
    EXPECT_EQ(a_faire()->item(0)->data(app::ROLE_ID).toLongLong(), due);
    EXPECT_EQ(a_faire()->item(1)->text(), QStringLiteral("Impayée 30+ jours — N-2026-04-01-10"));
    EXPECT_EQ(a_faire()->maximumHeight(), 84);

    // Folded beside the figures, it says what it holds; its switch unfolds
    // it, and a rebuild keeps it so.
    auto* bascule = dans_page<QToolButton>(QStringLiteral("b_a_faire"));
    ASSERT_TRUE(bascule);
    // The switch counts each kind separately: one of the two templates and one of the two invoices
    // passed their limit.
    EXPECT_EQ(bascule->text(), QStringLiteral("À faire : 1 récurrente due · 1 impayée 30+ jours"));
    EXPECT_TRUE(a_faire()->isHidden());
    // The folded state is read after the rebuild as well, so it has to survive the replacement of
    // both the switch and the list.
    bascule->click();
    EXPECT_FALSE(a_faire()->isHidden());
    fen->rafraichir();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the former page goes
    EXPECT_FALSE(a_faire()->isHidden());
    EXPECT_TRUE(dans_page<QToolButton>(QStringLiteral("b_a_faire"))->isChecked());

    // The overdue line chooses its invoice in the invoices list, asking
    // nothing; Cancel on the recurring one does nothing.
    test::DemandesScriptees d;
    const std::int64_t avant = nb_documents();
    // Starts from another tab, so that the move to the invoices tab can be seen.
    fen->onglets()->setCurrentIndex(2);
    fen->_executer_due(a_faire()->item(1));
    EXPECT_EQ(fen->onglets()->currentIndex(), 0);
    auto* factures = fen->onglets()->findChild<app::onglets::OngletFactures*>();
    ASSERT_TRUE(factures);
    // Choosing the invoice makes its row current; a value of -1 would mean that no row was found.
    // Column 1 shows the number, and column 0 carries the id.
    const int rangee = factures->tbl()->currentRow();
    ASSERT_GE(rangee, 0);
    EXPECT_EQ(factures->tbl()->item(rangee, 1)->text(), QStringLiteral("N-2026-04-01-10"));
    EXPECT_EQ(a_faire()->item(1)->data(app::ROLE_ID).toLongLong(),
              factures->tbl()->item(rangee, 0)->data(app::ROLE_ID).toLongLong());
    EXPECT_TRUE(d.posees().empty());
    // Queued just now, after checking that the overdue line asked nothing, so the answer goes to
    // the box of the recurring line.
    d.cliquer(QMessageBox::Cancel);
    fen->_executer_due(a_faire()->item(0));
    EXPECT_EQ(nb_documents(), avant);
    // One box in all: Cancel ends the matter, with no second message and no new document.
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Récurrente"));
}

TEST_F(Fenetre, PreparerLeBrouillon) {
    const std::int64_t id = modele("2026-06-01");
    ouvrir();
    test::DemandesScriptees d;
    // Answers are used in the order they are queued: first the button of the question, then the
    // editor that opens on the new draft.
    d.cliquer(QStringLiteral("Préparer le brouillon"));
    d.executer_avec([](QDialog& editeur) {
        EXPECT_EQ(editeur.windowTitle(), QStringLiteral("Facture (brouillon)"));
        return QDialog::Rejected;
    });
    // Emits the list's own signal instead of calling the handler, so the connection between the
    // two is tested as well.
    emit a_faire()->itemDoubleClicked(a_faire()->item(0));
    // The draft stays although its editor was closed with a rejection: it was created and linked
    // to its template before the editor opened.
    EXPECT_EQ(base().valeur("SELECT COUNT(*) FROM facture WHERE facture_liee_id=? AND statut='brouillon'", {id}).entier(), 1);
    // One monthly step, from 2026-06-01 to 2026-07-01, taken when the draft is prepared.
    EXPECT_EQ(base().valeur("SELECT prochaine_echeance FROM facture WHERE id=?", {id}).texte(), "2026-07-01");
    // Creating the draft and moving the date must both be committed by now; an open transaction
    // would hold them pending.
    EXPECT_FALSE(base().transaction_ouverte());
    // Rebuilt: the template has left the list.
    EXPECT_FALSE(a_faire());
}

TEST_F(Fenetre, CreerEtEmettre) {
    // Registered for the taxes but without tax numbers, which is what makes the engine refuse to
    // issue. The commit inside modele() covers this insert.
    base().executer("INSERT INTO emetteur (id, nom_legal, regime) VALUES (1, 'Acme', 'inscrit')");
    const std::int64_t id = modele("2026-06-01");
    ouvrir();
    const std::int64_t avant = nb_documents();
    {
        // Refused: no phantom draft and no skipped period.
        test::DemandesScriptees d;
        // Two answers for two boxes: the choice of action, then the message that reports the
        // result. Box 0 is the question and box 1 the message.
        d.cliquer(QStringLiteral("Créer et émettre maintenant")).cliquer(QMessageBox::Ok);
        fen->_executer_due(a_faire()->item(0));
        EXPECT_EQ(d.boite_no(1).titre, QStringLiteral("Récurrente"));
        EXPECT_TRUE(d.boite_no(1).texte.contains(QStringLiteral("numéros de TPS et de TVQ")));
        // The draft, the number and the new due date stand or fall together. After the refusal the
        // document count and the date are unchanged, no transaction is left open, and the template
        // is still listed for another try.
        EXPECT_EQ(nb_documents(), avant);
        EXPECT_EQ(base().valeur("SELECT prochaine_echeance FROM facture WHERE id=?", {id}).texte(), "2026-06-01");
        EXPECT_FALSE(base().transaction_ouverte());
        EXPECT_TRUE(a_faire());
    }
    // With both numbers in place, the same action on the same template now goes through.
    base().executer("UPDATE emetteur SET no_tps='123456789RT0001', no_tvq='1234567890TQ0001'");
    base().commit();
    test::DemandesScriptees d;
    d.cliquer(QStringLiteral("Créer et émettre maintenant")).cliquer(QMessageBox::Ok);
    fen->_executer_due(a_faire()->item(0));
    // The new invoice is found through its link to the template. A number shows that it was
    // issued, not left as a draft.
    const std::string numero = base().valeur("SELECT numero FROM facture WHERE facture_liee_id=?", {id}).texte();
    ASSERT_FALSE(numero.empty());
    EXPECT_EQ(d.boite_no(1).titre, QStringLiteral("Émise"));
    EXPECT_EQ(d.boite_no(1).texte, QStringLiteral("Facture %1 émise.").arg(QString::fromStdString(numero)));
    EXPECT_EQ(base().valeur("SELECT prochaine_echeance FROM facture WHERE id=?", {id}).texte(), "2026-07-01");
    EXPECT_FALSE(a_faire());
}

TEST_F(Fenetre, MemoireDeLOngletEtEffacementDiffere) {
    client();
    ouvrir();
    // A tab other than the first, since a rebuild that forgot the choice would fall back to index
    // 0.
    fen->onglets()->setCurrentIndex(2);
    // A QPointer turns null when its object is destroyed, so it tells "replaced" apart from
    // "deleted".
    QPointer<QWidget> ancienne = fen->centralWidget();
    fen->rafraichir();
    // The former area outlives the handler that asked for the rebuild.
    EXPECT_TRUE(ancienne);
    // Deferred deletions wait for the event loop, which the test does not run, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ancienne);
    // The index is checked twice: on the new tab widget and in the value the window remembers.
    EXPECT_EQ(fen->onglets()->currentIndex(), 2);
    EXPECT_EQ(fen->_onglet_courant(), 2);
}

namespace {

// A record dialog as the opener expects one: the connection first, then the
// record, then the parent.
class DialogueEssai : public QDialog {
public:
    // The title carries the id, so the test can read from the recorded request which record the
    // opener passed on.
    DialogueEssai(bd::Connexion& conn, std::int64_t id, QWidget* parent) : QDialog(parent), conn_(conn), id_(id) {
        setWindowTitle(QStringLiteral("Essai %1").arg(id));
    }
    // Stands for a dialog that saves by itself: it commits before closing, and the window learns
    // of the new client through the rebuild that follows.
    void sauver() {
        conn_.executer("INSERT INTO client (nom) VALUES ('Par le dialogue')");
        conn_.commit();
    }

private:
    bd::Connexion& conn_;
    std::int64_t id_;
};

}  // namespace

TEST_F(Fenetre, LOuvreurCommunReconstruitApresLeDialogue) {
    ouvrir();
    ASSERT_TRUE(dans_page(QStringLiteral("b_premiere_facture")));
    test::DemandesScriptees d;
    // Cancelled: still the welcome screen.
    d.executer_avec([](QDialog&) { return QDialog::Rejected; });
    // The opener receives the id alone and adds the connection and the parent itself.
    fen->_ouvrir<DialogueEssai>(std::int64_t{7});
    EXPECT_TRUE(dans_page(QStringLiteral("b_premiere_facture")));
    // A client saved through the dialog: the dashboard as soon as it closes.
    d.executer_avec([](QDialog& dlg) {
        // The cast holds because the opener was asked for this very type just below.
        static_cast<DialogueEssai&>(dlg).sauver();
        return QDialog::Accepted;
    });
    fen->_ouvrir<DialogueEssai>(std::int64_t{8});
    ASSERT_EQ(d.posees().size(), 2u);
    EXPECT_EQ(d.posees()[1].titre, QStringLiteral("Essai 8"));
    // The window is the parent, so the dialog stays above it and is modal to it.
    EXPECT_EQ(d.posees()[1].parent, fen.get());
    EXPECT_TRUE(fen->onglets());
    // The client saved through the dialog counts as a change worth a backup.
    EXPECT_FALSE(fen->_rien_a_sauvegarder());
}

TEST_F(Fenetre, TailleInitiale) {
    // Without a known screen size, the preferred 1080 x 700 is used as it is.
    EXPECT_EQ(app::FenetrePrincipale::_taille_initiale(std::nullopt), QSize(1080, 700));
    // A margin of 40 in width and 60 in height is kept: 1024 - 40 = 984 and 728 - 60 = 668. A
    // large screen does not stretch the window past 1080 x 700.
    EXPECT_EQ(app::FenetrePrincipale::_taille_initiale(QSize(1024, 728)), QSize(984, 668));
    EXPECT_EQ(app::FenetrePrincipale::_taille_initiale(QSize(2560, 1400)), QSize(1080, 700));
}

TEST_F(Fenetre, LesEcrituresDuDemarrageNeComptentPas) {
    // Written before the window opens, so it belongs to the starting point. The second row,
    // written once the window is open, is the one that counts as something to back up.
    base().executer("INSERT INTO config (cle, valeur) VALUES ('x', '1')");
    ouvrir();
    EXPECT_TRUE(fen->_rien_a_sauvegarder());
    base().executer("INSERT INTO config (cle, valeur) VALUES ('y', '1')");
    base().commit();
    EXPECT_FALSE(fen->_rien_a_sauvegarder());
}

// ---------------------------------------------------------------- menu bar

TEST_F(Fenetre, ChaqueEntreeExisteEtFaitSonTravail) {
    client();
    ouvrir();
    // One row for each menu entry, with its path from the menu bar and the single request it must
    // raise. A new entry needs a row here to be covered. A null title means that the title is not
    // compared.
    const struct {
        const char* chemin;
        Demande::Genre genre;
        const char* titre_ou_texte;  // the box's text, the dialog's title, or nothing for an address
    } cas[] = {
        {"&Fichier/Nouvelle &facture", Demande::Genre::Dialogue, "Facture (brouillon)"},
        {"&Fichier/Nouvelle &soumission", Demande::Genre::Dialogue, "Soumission (brouillon)"},
        {"&Fichier/Nouveau &client", Demande::Genre::Dialogue, "Client"},
        {"&Fichier/Nouvelle &dépense", Demande::Genre::Dialogue, "Facture fournisseur (dépense)"},
        {"&Fichier/Factures récurren&tes…", Demande::Genre::Dialogue, "Factures récurrentes"},
        {"&Fichier/📥 Importer/Mes clients (Excel ou CSV)…", Demande::Genre::FichierOuvrir, "Choisissez votre fichier"},
        {"&Fichier/📥 Importer/Mon catalogue d'articles…", Demande::Genre::FichierOuvrir, "Choisissez votre fichier"},
        {"&Fichier/📤 Exporter/Mes clients…", Demande::Genre::FichierEnregistrer, "Enregistrer sous"},
        {"&Fichier/📤 Exporter/Mon catalogue…", Demande::Genre::FichierEnregistrer, "Enregistrer sous"},
        {"&Fichier/📤 Exporter/Mes factures…", Demande::Genre::FichierEnregistrer, "Enregistrer sous"},
        {"&Fichier/📂 &Ouvrir mon dossier Zelo", Demande::Genre::Url, nullptr},
        {"&Fichier/&Paramètres…", Demande::Genre::Dialogue, "Paramètres"},
        {"&Fichier/🎭 M'exercer sans risque (compagnies de démonstration)/Compagnie déjà remplie — « Plomberie Exemple » (choix recommandé)",
         Demande::Genre::Boite, "Démonstration"},
        {"&Fichier/🎭 M'exercer sans risque (compagnies de démonstration)/Compagnie vide — pratiquer le départ à zéro",
         Demande::Genre::Boite, "Démonstration"},
        {"&Rapports/&Rapport pour mon comptable (Excel)…", Demande::Genre::Dialogue, "Rapport pour mon comptable"},
        {"&Rapports/📋 Listes (clients, inventaire, fournisseurs)…", Demande::Genre::Dialogue, "Liste à exporter"},
        {"&Rapports/📦 Préparer le paquet pour le comptable…", Demande::Genre::Dialogue,
         "Préparer le paquet pour le comptable"},
        {"&Rapports/Fermer l'année…", Demande::Genre::Dialogue, "Fermer l'année"},
        {"&Rapports/Années fermées…", Demande::Genre::Dialogue, "Années fermées"},
        {"🎓 &Montrez-moi/🎭 M'exercer dans une compagnie de démonstration (sans aucun risque)", Demande::Genre::Boite,
         "Démonstration"},
        {"&Aide/Questions fréquentes (FAQ)…", Demande::Genre::Dialogue, "Questions fréquentes (FAQ)"},
        {"&Aide/Petit guide…", Demande::Genre::Dialogue, "Petit guide"},
        {"&Aide/🔐 Comment mes données sont protégées…", Demande::Genre::Dialogue, nullptr},
        {"&Aide/✉ Signaler un problème…", Demande::Genre::Dialogue, "Signaler un problème"},
        {"&Aide/Un besoin particulier? Module sur demande…", Demande::Genre::Boite, "Module sur demande"},
        {"&Aide/🙏 Remerciements…", Demande::Genre::Dialogue, "Remerciements"},
        {"&Aide/À propos", Demande::Genre::Dialogue, "À propos"},
        {"⚙ Paramètres", Demande::Genre::Dialogue, "Paramètres"},
    };
    for (const auto& k : cas) {
        // Names the menu path in a failure message, since the rows share the same checks.
        SCOPED_TRACE(k.chemin);
        QAction* action = entree(QString::fromUtf8(k.chemin));
        ASSERT_TRUE(action);
        EXPECT_TRUE(action->isEnabled());
        // A new script for each row, so the count of requests starts from zero.
        test::DemandesScriptees d;
        // Each kind is dismissed in its own way: Escape for a box, a rejection for a dialog, an
        // empty choice for a file. An address needs no answer.
        if (k.genre == Demande::Genre::Boite) d.echapper();
        if (k.genre == Demande::Genre::Dialogue) d.executer_avec([](QDialog&) { return QDialog::Rejected; });
        if (k.genre == Demande::Genre::FichierOuvrir || k.genre == Demande::Genre::FichierEnregistrer) d.choisir({});
        action->trigger();
        // Exactly one request: the entry is connected, it is connected once, and cancelling leads
        // to no further question.
        ASSERT_EQ(d.posees().size(), 1u);
        const Demande& q = d.posees().front();
        EXPECT_EQ(q.genre, k.genre);
        if (k.titre_ou_texte) {
            EXPECT_EQ(q.titre, QString::fromUtf8(k.titre_ou_texte));
        }
    }
    EXPECT_EQ(entree(QStringLiteral("&Fichier/Nouvelle &facture"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
}

TEST_F(Fenetre, MenusSelonLeModeEtLesLecons) {
    ouvrir();
    // In the user's own company there is nothing to return to or restart, so these two entries are
    // absent, not greyed out. In demonstration mode, below, they appear and the practice submenu
    // goes away.
    EXPECT_FALSE(entree(QStringLiteral("&Fichier/🔴 Revenir à ma compagnie")));
    EXPECT_FALSE(entree(QStringLiteral("&Fichier/♻ Recommencer cette démo à neuf…")));
    EXPECT_TRUE(entree(QStringLiteral("&Fichier/🎭 M'exercer sans risque (compagnies de démonstration)"))->font().bold());
    const QList<QAction*> barre = fen->menuBar()->actions();
    ASSERT_EQ(barre.size(), 5);
    // The settings sit on the bar as a plain action without a submenu, so one click opens them.
    EXPECT_EQ(barre.last()->text(), QStringLiteral("⚙ &Paramètres"));
    EXPECT_FALSE(barre.last()->menu());

    const QList<QAction*> lecons = entree(QStringLiteral("🎓 &Montrez-moi"))->menu()->actions();
    // The practice entry and a separator come first, then one entry for each lesson.
    ASSERT_EQ(lecons.size(), 2 + static_cast<qsizetype>(app::LECONS.size()));
    EXPECT_TRUE(lecons[0]->font().bold());
    EXPECT_TRUE(lecons[1]->isSeparator());
    for (std::size_t i = 0; i < app::LECONS.size(); ++i) {
        // The offset of 2 skips the practice entry and the separator. The menu text loses its
        // shortcut letter before it is compared with the lesson's title, so the order and the
        // wording both have to match.
        EXPECT_EQ(sans_lettre(lecons[static_cast<qsizetype>(i) + 2]->text()), QString::fromUtf8(app::LECONS[i].second));
    }
    for (QAction* a : entree(QStringLiteral("&Aide"))->menu()->actions()) EXPECT_FALSE(a->isSeparator());
    const QList<QAction*> rapports = entree(QStringLiteral("&Rapports"))->menu()->actions();
    ASSERT_EQ(rapports.size(), 6);
    // Three reports come before the separator and the two year-closing entries after it: 3 + 1 + 2
    // = 6.
    EXPECT_TRUE(rapports[3]->isSeparator());

    // The menus depend on the mode the window was opened in, so the second half needs a new
    // window.
    fen.reset();
    source.reset();
    chemins::activer_mode_demo("complete");
    ouvrir();
    QAction* retour_fichier = entree(QStringLiteral("&Fichier/🔴 Revenir à ma compagnie"));
    ASSERT_TRUE(retour_fichier);
    EXPECT_TRUE(retour_fichier->font().bold());
    EXPECT_TRUE(entree(QStringLiteral("&Fichier/♻ Recommencer cette démo à neuf…")));
    EXPECT_FALSE(entree(QStringLiteral("&Fichier/🎭 M'exercer sans risque (compagnies de démonstration)")));
    // In demonstration mode the way back takes the first place, where the practice entry was.
    EXPECT_EQ(entree(QStringLiteral("🎓 &Montrez-moi"))->menu()->actions().first()->text(),
              QStringLiteral("🔴 Re&venir à ma compagnie"));
}

TEST_F(Fenetre, ModuleSurDemandeEtDossierVisible) {
    const QString texte = app::FenetrePrincipale::_texte_module_demande();
    // The text is shown as rich text, where a raw line feed would not break the line; breaks are
    // written as tags.
    EXPECT_TRUE(texte.contains(QStringLiteral("<br><br>")));
    EXPECT_TRUE(texte.contains(QStringLiteral("?subject=Zelo%20—%20module'>")));
    EXPECT_FALSE(texte.contains(QLatin1Char('\n')));

    ouvrir();
    const std::filesystem::path visible = chemins::preparer_dossier_visible();
    // Removed after the preparation, so that opening the folder has to put both back before it
    // shows it.
    std::filesystem::remove_all(visible / "Rapports");
    std::filesystem::remove(visible / "LISEZMOI.txt");
    test::DemandesScriptees d;
    fen->_ouvrir_dossier_visible();
    EXPECT_TRUE(std::filesystem::is_directory(visible / "Rapports"));
    EXPECT_TRUE(std::filesystem::exists(visible / "LISEZMOI.txt"));
    ASSERT_EQ(d.urls().size(), 1u);
    // The folder is passed as a local file address, built from the path that the preparation
    // returned.
    EXPECT_EQ(d.urls().front(), QUrl::fromLocalFile(QString::fromStdString(visible.string())));
}

// ---------------------------------------------------------------- the day's change

namespace {

// The same fixture with its clock stopped 30 seconds before the new year. Tests move the clock
// themselves and call the window's handler, so nothing waits for real time.
class Minuit : public Fenetre {
protected:
    void SetUp() override {
        // The base set-up runs first; fixing the clock before it could be undone by it.
        Fenetre::SetUp();
        horloge::fixer(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)));
    }
    void passer_a(const QDateTime& moment) { horloge::fixer(moment); }
    // Null on the welcome screen, which has no tabs. The cast also gives null if the first tab
    // were some other widget, so the tests assert on the result before using it.
    app::onglets::OngletFactures* factures() const {
        return fen->onglets() ? dynamic_cast<app::onglets::OngletFactures*>(fen->onglets()->widget(0)) : nullptr;
    }
};

}  // namespace

// Left open over New Year's Eve, the window shows the new year by itself:
// figures, the year-end band, the overdue count and the invoices' period.
TEST_F(Minuit, LaFenetreOuverteAMinuitPasseAuNouveauJour) {
    // Due on 31 December itself: not overdue on that day, overdue the next.
    document("facture", "emise", "2026-06-01", "100", std::string("2026-12-31"));
    ouvrir();
    ASSERT_TRUE(fen->_lbl_stats());
    EXPECT_TRUE(fen->_lbl_stats()->text().contains(QStringLiteral("Facturé 2026 : <b>100.00\u00a0$</b>")));
    EXPECT_TRUE(fen->_lbl_stats()->text().contains(QStringLiteral("En retard : <b>0.00\u00a0$</b> (0)")));
    ASSERT_TRUE(fen->_lbl_bande(QStringLiteral("avant")));
    EXPECT_TRUE(fen->_lbl_bande(QStringLiteral("avant"))->text().contains(QStringLiteral("(2026-12-31)")));
    ASSERT_TRUE(factures());
    EXPECT_EQ(factures()->f_du()->date(), QDate(2026, 1, 1));
    // Armed for midnight by the clock, a second past it.
    ASSERT_TRUE(fen->_minuteur_minuit());
    EXPECT_TRUE(fen->_minuteur_minuit()->isActive());
    EXPECT_TRUE(fen->_minuteur_minuit()->isSingleShot());
    // 30 seconds to midnight plus one: 31,000 ms. The extra second keeps the timer from firing
    // while it is still the old day.
    EXPECT_EQ(fen->_minuteur_minuit()->interval(), 31000);

    // Fired early, on the same day: nothing is rebuilt, the timer is armed again.
    passer_a(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
    // Compared afterwards to show that the label is the same object, so no rebuild took place.
    const QPointer<QLabel> avant = fen->_lbl_stats();
    fen->_passer_minuit();
    EXPECT_EQ(fen->_lbl_stats(), avant);
    // Two seconds left plus one: 3,000 ms. The timer fires once, so each pass has to arm it again,
    // even one that changes nothing.
    EXPECT_EQ(fen->_minuteur_minuit()->interval(), 3000);

    passer_a(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)));
    fen->_passer_minuit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the former area goes
    // The pointer has turned null, so the old page was really replaced and deleted.
    EXPECT_FALSE(avant);
    EXPECT_EQ(fen->_jour_affiche(), QDate(2027, 1, 1));
    // The invoice is dated 2026, so it leaves the year's billed amount, while its 100.00 now shows
    // as overdue.
    EXPECT_TRUE(fen->_lbl_stats()->text().contains(QStringLiteral("Facturé 2027 : <b>0.00\u00a0$</b>")));
    EXPECT_TRUE(fen->_lbl_stats()->text().contains(QStringLiteral("En retard : <b>100.00\u00a0$</b> (1)")));
    EXPECT_FALSE(fen->_lbl_bande(QStringLiteral("avant")));
    // Both ends of the period follow the new day: on 1 January the range from the start of the
    // year to today is a single day.
    EXPECT_EQ(factures()->f_du()->date(), QDate(2027, 1, 1));
    EXPECT_EQ(factures()->f_au()->date(), QDate(2027, 1, 1));
    // And for the next midnight, a whole day and a second away.
    EXPECT_TRUE(fen->_minuteur_minuit()->isActive());
    // At 00:00:01 there are 86,399 seconds left in the day; with the extra one, 86,400,000 ms.
    EXPECT_EQ(fen->_minuteur_minuit()->interval(), (24 * 3600 - 1) * 1000 + 1000);
}

// A window open over the dashboard at midnight keeps it in place: the
// rebuild waits until it has closed and its caller has finished.
TEST_F(Minuit, UneFenetreModaleOuverteRetardeLeChangementDeJour) {
    client();
    ouvrir();
    const QPointer<QLabel> avant = fen->_lbl_stats();
    QDialog modale(fen.get());
    modale.setModal(true);
    // Shown, not run with exec(), which would block: the test has to go on while the dialog is
    // open.
    modale.show();
    // Makes sure that Qt really counts the dialog as modal; without that, the wait below would not
    // be tested.
    ASSERT_EQ(QApplication::activeModalWidget(), &modale);

    passer_a(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)));
    fen->_passer_minuit();
    fen->_passer_minuit();  // the timer again while it is open: still one wait
    // Delivers what is pending while the dialog is still open: the rebuild must not be among it.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(fen->_lbl_stats(), avant);
    EXPECT_EQ(fen->_jour_affiche(), QDate(2026, 12, 31));

    // Hiding the dialog queues the rebuild without running it. Code that opened the dialog may
    // still use widgets of the page, so they have to last until control is back in the event loop.
    modale.hide();
    EXPECT_EQ(fen->_lbl_stats(), avant);  // not while the caller of the modal run goes on
    QCoreApplication::sendPostedEvents();
    // Once the queued events are delivered, the label is a new one and the day has moved on.
    EXPECT_NE(fen->_lbl_stats(), avant);
    EXPECT_EQ(fen->_jour_affiche(), QDate(2027, 1, 1));
    EXPECT_TRUE(fen->_lbl_stats()->text().contains(QStringLiteral("Facturé 2027")));
}

// Coming back to the window after a sleep past midnight catches up at once.
TEST_F(Minuit, RevenirALaFenetreApresMinuitLaMetAJour) {
    client();
    ouvrir();
    passer_a(QDateTime(QDate(2027, 1, 1), QTime(7, 30)));
    fen->show();
    // The activation alone has to trigger the update: the test does not call the midnight handler,
    // since a timer may not have fired during a sleep.
    QApplication::setActiveWindow(fen.get());
    // Without a real activation the checks below would fail for a reason that has nothing to do
    // with the window.
    ASSERT_TRUE(fen->isActiveWindow());
    EXPECT_EQ(fen->_jour_affiche(), QDate(2027, 1, 1));
    EXPECT_TRUE(fen->_lbl_stats()->text().contains(QStringLiteral("Facturé 2027")));
}
