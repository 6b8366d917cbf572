// After an action on a list, by keys alone on the real windows: the row the
// action added, else the row it acted on, else its neighbour when it went
// away, stays the current row, so that Return on the same button acts again;
// without a row chosen, the button says so. The recurring invoices, the
// closed years, the managed lists and the taxes of the settings, the client
// card's address book and notes journal, the dashboard's to-do list (whose
// overdue lines lead to their invoice), the deletions of the invoices and
// expenses tabs; and the rule itself on random lists.

#include "support/clavier.h"
#include "support/fenetre_test.h"
#include "support/societe_exemple.h"

#include "app/annee/registre.h"
#include "app/commun/clavier.h"
#include "app/commun/roles.h"
#include "app/commun/widgets_dates.h"
#include "app/fiches/fiche_client.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/parametres/fenetre_recurrences.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/fiches/clients.h"
#include "moteur/fiches/listes.h"
#include "moteur/fiches/notes_client.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace test::clavier;

class RangeeCourante : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        test::entreprise_inscrite_quebec(base());
    }

    // The list's `rangee` made current with the keys: into the list, to its
    // top, then down.
    static void aller_a(QAbstractItemView& vue, int rangee) {
        vue.setFocus(Qt::TabFocusReason);
        touche(Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < rangee; ++i) touche(Qt::Key_Down);
        ASSERT_EQ(vue.currentIndex().row(), rangee);
    }
    // Tab to `bouton`, then Return on it.
    static void entree_sur(QPushButton& bouton) {
        ASSERT_TRUE(tab_jusqu_a(bouton)) << focus_decrit();
        touche(Qt::Key_Return);
    }
    static std::string texte_courant(const QAbstractItemView& vue) {
        return vue.currentIndex().isValid() ? vue.currentIndex().siblingAtColumn(0).data().toString().toStdString()
                                            : std::string("(aucune rangée courante)");
    }
    template <class T = QPushButton>
    static T* par_texte(const QWidget& racine, const QString& texte) {
        for (T* b : racine.findChildren<T*>()) {
            if (b->text() == texte) return b;
        }
        ADD_FAILURE() << "pas de « " << texte.toStdString() << " »";
        return nullptr;
    }

    // A monthly recurring invoice template for a client, due since 2026-06-01; its id.
    std::int64_t modele(const std::string& nom) { return test::modele_recurrent(base(), client(nom), "2026-06-01"); }
    std::int64_t compter(const std::string& sql, const moteur::bd::Parametres& p = {}) {
        return base().valeur(sql, p).entier();
    }
};

// ------------------------------------------------------------ recurring invoices

TEST_F(RangeeCourante, FacturesRecurrentesPrepareeDeuxFoisParEntree) {
    modele("Albert");
    const std::int64_t roy = modele("Roy");
    std::vector<std::int64_t> ouverts;
    app::parametres::FenetreRecurrences fenetre(*source, [&](QWidget*, std::int64_t id) { ouverts.push_back(id); });
    activer(fenetre);
    auto* preparer = fenetre.findChild<QPushButton*>(QStringLiteral("b_executer"));
    ASSERT_TRUE(preparer);
    {
        // No template chosen: the button says so.
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        fenetre.table->setCurrentItem(nullptr);
        preparer->setFocus(Qt::TabFocusReason);
        touche(Qt::Key_Return);
        ASSERT_EQ(q.boites().size(), 1u);
        EXPECT_EQ(q.boite_no(0).texte.toStdString(), "Choisissez d'abord une facture récurrente dans la liste.");
    }
    int rangee = -1;
    for (int r = 0; r < fenetre.table->rowCount(); ++r) {
        if (fenetre.table->item(r, 0)->data(app::ROLE_ID).toLongLong() == roy) rangee = r;
    }
    ASSERT_GE(rangee, 0);
    aller_a(*fenetre.table, rangee);
    test::DemandesScriptees q;
    q.cliquer(QStringLiteral("Préparer le brouillon")).cliquer(QStringLiteral("Préparer le brouillon"));
    entree_sur(*preparer);
    EXPECT_EQ(fenetre._mid(), roy) << "la rangée préparée n'est plus la rangée courante";
    EXPECT_EQ(QApplication::focusWidget(), preparer) << focus_decrit();
    touche(Qt::Key_Return);
    EXPECT_FALSE(q.reste_des_reponses()) << "Entrée sur le même bouton n'a rien fait";
    EXPECT_EQ(ouverts.size(), 2u);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE facture_liee_id=? AND statut='brouillon'", {roy}), 2);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE facture_liee_id IS NOT NULL AND facture_liee_id<>?", {roy}), 0);
}

// ------------------------------------------------------------ closed years

TEST_F(RangeeCourante, AnneeRouvertePuisRefermeeAuClavier) {
    moteur::fermeture::fermer(base(), "2025-01-01", "2025-12-31", std::nullopt);
    base().commit();
    app::annee::RegistreAnnees registre([this]() -> moteur::bd::Connexion& { return base(); }, [] {});
    activer(registre);
    auto* rouvrir = registre.findChild<QPushButton*>(QStringLiteral("btn_rouvrir"));
    auto* refermer = registre.findChild<QPushButton*>(QStringLiteral("btn_refermer"));
    ASSERT_TRUE(rouvrir && refermer);
    aller_a(*registre.table(), 0);
    test::DemandesScriptees q;
    q.cliquer(QStringLiteral("Rouvrir l'année")).saisir(QStringLiteral("reçu de février")).saisir(QStringLiteral("correction faite"));
    entree_sur(*rouvrir);
    EXPECT_EQ(registre.table()->currentRow(), 0);
    entree_sur(*refermer);
    EXPECT_FALSE(q.reste_des_reponses());
    for (const app::Boite& b : q.boites()) EXPECT_NE(b.texte, QStringLiteral("Choisissez une année.")) << b.texte.toStdString();
    const std::vector<moteur::bd::Ligne> annees = moteur::fermeture::liste(base());
    ASSERT_EQ(annees.size(), 1u);
    EXPECT_FALSE(annees.front()["ferme_le"].texte().empty()) << "l'année n'est pas refermée";
    EXPECT_EQ(moteur::fermeture::journal(base(), annees.front()["id"].entier()).size(), 3u);
    EXPECT_EQ(registre.table()->currentRow(), 0);
}

// ------------------------------------------------------------ the managed lists

TEST_F(RangeeCourante, ListesGereesArchiverAjouterReactiverAuClavier) {
    app::parametres::DialogueParametres parametres(*source, nullptr, QStringLiteral("listes"));
    activer(parametres);
    QGroupBox* boite = parametres.listes_paiement;
    ASSERT_TRUE(boite);
    auto* vivants = boite->findChild<QListWidget*>(QStringLiteral("vivants"));
    auto* archiver = boite->findChild<QPushButton*>(QStringLiteral("b_archiver"));
    auto* ajouter = boite->findChild<QPushButton*>(QStringLiteral("b_ajouter"));
    auto* reactiver = boite->findChild<QPushButton*>(QStringLiteral("b_reactiver"));
    ASSERT_TRUE(vivants && archiver && ajouter && reactiver);
    ASSERT_GE(vivants->count(), 3);
    const QString premiere = vivants->item(1)->text();
    const QString voisine = vivants->item(2)->text();
    const auto archivees = [this] {
        std::vector<std::string> a = moteur::listes::archivees(base(), "methode_paiement");
        std::sort(a.begin(), a.end());
        return a;
    };

    // Archived twice from the same place: the entry, then its neighbour.
    aller_a(*vivants, 1);
    {
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
        entree_sur(*archiver);
        EXPECT_EQ(texte_courant(*vivants), voisine.toStdString());
        touche(Qt::Key_Return);
        EXPECT_FALSE(q.reste_des_reponses());
    }
    std::vector<std::string> attendues{premiere.toStdString(), voisine.toStdString()};
    std::sort(attendues.begin(), attendues.end());
    EXPECT_EQ(archivees(), attendues);

    // Added: the new entry is current, and archived at once by keys.
    {
        test::DemandesScriptees q;
        q.saisir(QStringLiteral("Crypto")).cliquer(QMessageBox::Ok);
        touche(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), ajouter) << focus_decrit();
        touche(Qt::Key_Return);
        EXPECT_EQ(texte_courant(*vivants), "Crypto");
        entree_sur(*archiver);
        EXPECT_FALSE(q.reste_des_reponses());
    }
    attendues.push_back("Crypto");
    std::sort(attendues.begin(), attendues.end());
    EXPECT_EQ(archivees(), attendues);

    // Brought back: it is the living list's current entry.
    auto* choix = boite->findChild<QComboBox*>(QStringLiteral("archives"));
    ASSERT_TRUE(choix);
    const QString revenue = choix->currentText();
    entree_sur(*reactiver);
    EXPECT_EQ(texte_courant(*vivants), revenue.toStdString());
    EXPECT_EQ(archivees().size(), 2u);
}

// ------------------------------------------------------------ a new rate of the taxes

TEST_F(RangeeCourante, NouveauTauxEstLaRangeeCouranteDesTaxes) {
    app::parametres::DialogueParametres parametres(*source, nullptr, QStringLiteral("taxes"));
    activer(parametres);
    QTableWidget* taxes = parametres._tbl_taxes;
    auto* nouveau = parametres.findChild<QPushButton*>(QStringLiteral("b_nouveau_taux"));
    ASSERT_TRUE(taxes && nouveau);
    aller_a(*taxes, taxes->rowCount() - 1);
    test::DemandesScriptees q;
    q.executer_avec([](QDialog& dlg) {
        auto& t = dynamic_cast<app::parametres::DialogueNouveauTaux&>(dlg);
        t.taxe->setCurrentIndex(t.taxe->findData(QStringLiteral("TVQ")));
        t.taux->setText(QStringLiteral("9,5"));
        t.debut->setDate(QDate(2026, 7, 1));
        return t._sauver() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    entree_sur(*nouveau);
    ASSERT_FALSE(q.reste_des_reponses());
    const QModelIndex ici = taxes->currentIndex();
    ASSERT_TRUE(ici.isValid());
    EXPECT_EQ(ici.siblingAtColumn(0).data(app::ROLE_ID).toString().toStdString(), "TVQ");
    EXPECT_EQ(taxes->item(ici.row(), 3)->text().toStdString(), "2026-07-01");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM taux_taxe JOIN taxe ON taxe.id=taux_taxe.taxe_id WHERE taxe.code='TVQ' AND date_debut='2026-07-01'"), 1);
}

// ------------------------------------------------------------ the client card's lists

class ListesDeLaFiche : public RangeeCourante {
protected:
    app::fiches::DialogueClient& fiche(std::int64_t id) {
        base().commit();
        fiche_ = std::make_unique<app::fiches::DialogueClient>(base(), id);
        activer(*fiche_);
        return *fiche_;
    }
    void TearDown() override {
        fiche_.reset();
        RangeeCourante::TearDown();
    }
    std::unique_ptr<app::fiches::DialogueClient> fiche_;
};

TEST_F(ListesDeLaFiche, CarnetRetireDeuxFoisPuisAjouteAuClavier) {
    const std::int64_t roy = client("Roy");
    for (const char* nom : {"Atelier", "Chantier", "Entrepôt"}) {
        moteur::clients::ajouter_adresse(base(), roy, nom, std::string(nom) + ", rue du Port");
    }
    app::fiches::DialogueClient& f = fiche(roy);
    ASSERT_EQ(f.carnet_liv->count(), 3);
    QPushButton* retirer = par_texte(f, QStringLiteral("🗑 Retirer"));
    QPushButton* ajouter = par_texte(f, QStringLiteral("➕ Ajouter une adresse"));
    ASSERT_TRUE(retirer && ajouter);
    const QString voisine = f.carnet_liv->item(2)->text();
    aller_a(*f.carnet_liv, 1);
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes);
    entree_sur(*retirer);
    EXPECT_EQ(texte_courant(*f.carnet_liv), voisine.toStdString());
    touche(Qt::Key_Return);
    EXPECT_FALSE(q.reste_des_reponses());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM adresse_livraison WHERE client_id=? AND actif=1", {roy}), 1);

    // Added: the new address is current, and retired at once by keys.
    q.executer_avec([](QDialog& dlg) {
         dlg.findChild<QLineEdit*>()->setText(QStringLiteral("Quai"));
         dlg.findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("1, rue du Quai"));
         return int(QDialog::Accepted);
     }).cliquer(QMessageBox::Yes);
    entree_sur(*ajouter);
    EXPECT_EQ(texte_courant(*f.carnet_liv).rfind("Quai", 0), 0u) << texte_courant(*f.carnet_liv);
    entree_sur(*retirer);
    EXPECT_FALSE(q.reste_des_reponses());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM adresse_livraison WHERE client_id=? AND nom='Quai' AND actif=0", {roy}), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM adresse_livraison WHERE client_id=? AND actif=1", {roy}), 1);
}

TEST_F(ListesDeLaFiche, JournalAjouteModifieEtSupprimeAuClavier) {
    const std::int64_t roy = client("Roy");
    for (const char* note : {"Premier appel", "Soumission envoyée", "Relancé"}) moteur::notes_client::ajouter(base(), roy, note);
    app::fiches::DialogueClient& f = fiche(roy);
    QPushButton* modifier = par_texte(f, QStringLiteral("✏️ Modifier"));
    QPushButton* supprimer = par_texte(f, QStringLiteral("🗑 Supprimer"));
    ASSERT_TRUE(modifier && supprimer);
    test::DemandesScriptees q;
    {
        // Without a note chosen, each button says so.
        q.cliquer(QMessageBox::Ok);
        supprimer->setFocus(Qt::TabFocusReason);
        touche(Qt::Key_Return);
        EXPECT_EQ(q.boites().back().texte.toStdString(), "Choisissez d'abord une note dans le journal.");
    }
    // A note typed and Return: it is the current line; changed by keys, it stays so.
    f.saisie_note->setFocus(Qt::TabFocusReason);
    taper("Rappeler mardi");
    touche(Qt::Key_Return);
    EXPECT_NE(texte_courant(*f.liste_notes).find("Rappeler mardi"), std::string::npos) << texte_courant(*f.liste_notes);
    q.saisir(QStringLiteral("Rappeler jeudi"));
    entree_sur(*modifier);
    EXPECT_NE(texte_courant(*f.liste_notes).find("Rappeler jeudi"), std::string::npos) << texte_courant(*f.liste_notes);
    // Deleted twice from the same place: the note, then its neighbour.
    const int rangee = f.liste_notes->currentRow();
    const QString voisine = f.liste_notes->item(rangee + 1)->text();
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes);
    entree_sur(*supprimer);
    EXPECT_EQ(texte_courant(*f.liste_notes), voisine.toStdString());
    touche(Qt::Key_Return);
    EXPECT_FALSE(q.reste_des_reponses());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM note_client WHERE client_id=?", {roy}), 2);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM note_client WHERE client_id=? AND texte LIKE 'Rappeler%'", {roy}), 0);
}

// ------------------------------------------------------------ the dashboard's to-do list

// Two templates due: Return on the second prepares it; the dashboard made
// anew, the list keeps the focus on the item now in its place, and Return
// prepares that one too.
TEST_F(RangeeCourante, AFaireDeuxRecurrentesPrepareesParEntree) {
    const std::int64_t albert = modele("Albert");
    const std::int64_t roy = modele("Roy");
    ouvrir();
    fen->resize(1280, 800);
    activer(*fen);
    auto* bascule = dans_page<QToolButton>(QStringLiteral("b_a_faire"));
    ASSERT_TRUE(bascule);
    bascule->setFocus(Qt::TabFocusReason);
    touche(Qt::Key_Space);
    auto* liste = dans_page<QListWidget>(QStringLiteral("liste_a_faire"));
    ASSERT_TRUE(liste && liste->isVisible());
    ASSERT_GE(liste->count(), 2);
    aller_a(*liste, 1);
    const std::int64_t second = liste->item(1)->data(app::ROLE_ID).toLongLong();
    test::DemandesScriptees q;
    const auto brouillon = [](QDialog& d) { return d.result(); };
    q.cliquer(QStringLiteral("Préparer le brouillon")).executer_avec(brouillon);
    touche(Qt::Key_Return);
    // Back from the editor, the system makes the main window active again.
    activer(*fen);
    auto* apres = dans_page<QListWidget>(QStringLiteral("liste_a_faire"));
    ASSERT_TRUE(apres);
    EXPECT_NE(apres, liste);
    EXPECT_EQ(QApplication::focusWidget(), apres) << focus_decrit();
    ASSERT_GE(apres->currentRow(), 0);
    const std::int64_t suivant = apres->currentItem()->data(app::ROLE_ID).toLongLong();
    EXPECT_EQ(suivant, second == roy ? albert : roy);
    q.cliquer(QStringLiteral("Préparer le brouillon")).executer_avec(brouillon);
    touche(Qt::Key_Return);
    EXPECT_FALSE(q.reste_des_reponses());
    for (const std::int64_t m : {albert, roy}) {
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE facture_liee_id=? AND statut='brouillon'", {m}), 1) << m;
    }
}

// The plumber's first month: "Impayée 30+ jours — 2026-001", then an
// invoice of last December. Return on each line, whatever the list showed
// (another tab, a filter that hides them, a period that starts after one),
// makes its invoice the invoices list's current row with the focus; Alt+L
// sends the reminder from there. A double-click leads where Return does.
TEST_F(RangeeCourante, AFaireImpayeeMeneASaFactureEtSaRelanceAuClavier) {
    test::Societe s(base());
    const std::int64_t roy = s.client("Roy");
    const auto emise = [&](const char* numero, std::int64_t sequence, const char* date, const char* echeance) {
        const std::int64_t id = s.document(test::Document("facture", numero, sequence, date).de(roy).montants("1250", "1250"));
        base().executer("UPDATE facture SET date_echeance=? WHERE id=?", {echeance, id});
        return id;
    };
    const std::int64_t decembre = emise("2025-007", 7, "2025-12-01", "2025-12-31");
    const std::int64_t avril = emise("2026-001", 1, "2026-04-01", "2026-05-01");
    emise("2026-002", 2, "2026-06-01", "2026-07-01");
    ouvrir();
    fen->resize(1280, 800);
    activer(*fen);
    auto* factures = fen->onglets()->findChild<app::onglets::OngletFactures*>();
    ASSERT_TRUE(factures);
    factures->filtre_statut()->setCurrentIndex(factures->filtre_statut()->findData(QStringLiteral("payee")));
    fen->onglets()->setCurrentIndex(2);
    auto* bascule = dans_page<QToolButton>(QStringLiteral("b_a_faire"));
    ASSERT_TRUE(bascule);
    bascule->setFocus(Qt::TabFocusReason);
    touche(Qt::Key_Space);
    const auto ligne_de = [this](const QString& numero) {
        auto* liste = dans_page<QListWidget>(QStringLiteral("liste_a_faire"));
        for (int i = 0; liste && i < liste->count(); ++i) {
            if (liste->item(i)->text() == QStringLiteral("Impayée 30+ jours — ") + numero) return i;
        }
        return -1;
    };
    const auto courante = [factures]() -> qint64 {
        const int r = factures->tbl()->currentRow();
        return r < 0 ? 0 : factures->tbl()->item(r, 0)->data(app::ROLE_ID).toLongLong();
    };
    auto* liste = dans_page<QListWidget>(QStringLiteral("liste_a_faire"));
    ASSERT_TRUE(liste && liste->isVisible());
    ASSERT_GE(ligne_de(QStringLiteral("2026-001")), 0);
    aller_a(*liste, ligne_de(QStringLiteral("2026-001")));
    test::DemandesScriptees q;
    touche(Qt::Key_Return);
    EXPECT_TRUE(q.posees().empty()) << "rien n'est demandé pour la choisir";
    EXPECT_EQ(fen->onglets()->currentIndex(), 0);
    EXPECT_EQ(factures->filtre_statut()->currentIndex(), 0) << "le filtre qui la cachait revient à tous";
    EXPECT_EQ(courante(), avril);
    EXPECT_EQ(QApplication::focusWidget(), factures->tbl()) << focus_decrit();

    // One key away: its reminder, by e-mail with its PDF.
    q.cliquer(QMessageBox::Ok);
    alt('l');
    EXPECT_FALSE(q.reste_des_reponses());
    QString envoye;
    for (const test::Demande& d : q.posees()) envoye += QUrl::fromPercentEncoding(d.url.toEncoded()) + d.elements.join(QLatin1Char(' '));
    EXPECT_TRUE(envoye.contains(QStringLiteral("Rappel amical — facture 2026-001"))) << envoye.toStdString();

    // Last December's, out of the period the list showed: the period widens to it.
    aller_a(*liste, ligne_de(QStringLiteral("2025-007")));
    touche(Qt::Key_Return);
    EXPECT_EQ(courante(), decembre);
    EXPECT_EQ(factures->f_du()->date(), QDate(2025, 12, 1));
    EXPECT_EQ(QApplication::focusWidget(), factures->tbl()) << focus_decrit();

    // A double-click leads to the same place.
    const int rangee = ligne_de(QStringLiteral("2026-001"));
    fen->onglets()->setCurrentIndex(1);
    double_clic(*liste, liste->model()->index(rangee, 0));
    EXPECT_EQ(fen->onglets()->currentIndex(), 0);
    EXPECT_EQ(courante(), avril);
}

// ------------------------------------------------------------ deleting from the lists

// Two drafts deleted from the same place by keys: once the first is gone,
// its neighbour is current, and Return on "Supprimer" deletes it too; then
// the issued invoice is refused in words.
TEST_F(RangeeCourante, BrouillonsSupprimesDeuxFoisParEntree) {
    const std::int64_t roy = client("Roy");
    for (int i = 0; i < 2; ++i) moteur::factures::creer_brouillon(base(), roy);
    test::Societe(base()).document(test::Document("facture", "2026-001", 1, "2026-06-01").de(roy));
    ouvrir();
    fen->resize(1280, 800);
    activer(*fen);
    auto* factures = fen->onglets()->findChild<app::onglets::OngletFactures*>();
    ASSERT_TRUE(factures);
    QPushButton* supprimer = par_texte(*factures, QStringLiteral("🗑 S&upprimer"));
    ASSERT_TRUE(supprimer);
    aller_a(*factures->tbl(), 0);
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes);
    entree_sur(*supprimer);
    ASSERT_GE(factures->tbl()->currentRow(), 0) << "plus aucune rangée courante";
    EXPECT_TRUE(factures->tbl()->item(factures->tbl()->currentRow(), 0)->isSelected());
    touche(Qt::Key_Return);
    EXPECT_FALSE(q.reste_des_reponses());
    for (const app::Boite& b : q.boites()) EXPECT_EQ(b.titre, QStringLiteral("Supprimer")) << b.texte.toStdString();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE statut='brouillon'"), 0);
    EXPECT_EQ(texte_courant(*factures->tbl()), "👁");
    // Return once more: the issued invoice now current stays, and the
    // refusal names what the program offers instead.
    q.cliquer(QMessageBox::Ok);
    touche(Qt::Key_Return);
    EXPECT_EQ(q.boites().back().texte.toStdString(),
              "Une facture émise ne se supprime pas — faites une note de crédit "
              "(le 🗑 vit pour les brouillons et les soumissions).");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), 1);
}

// Two expenses deleted the same way; with no row chosen, "Supprimer" says so.
TEST_F(RangeeCourante, DepensesSupprimeesDeuxFoisParEntree) {
    client("Roy");
    test::Societe s(base());
    for (const char* date : {"2026-03-01", "2026-04-01", "2026-05-01"}) s.depense(test::Depense(date, "10"));
    ouvrir();
    fen->resize(1280, 800);
    activer(*fen);
    fen->onglets()->setCurrentIndex(1);
    auto* depenses = fen->onglets()->findChild<app::onglets::OngletDepenses*>();
    ASSERT_TRUE(depenses);
    QPushButton* supprimer = par_texte(*depenses, QStringLiteral("🗑 S&upprimer"));
    ASSERT_TRUE(supprimer);
    {
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        depenses->tbl_dep()->setCurrentItem(nullptr);
        supprimer->setFocus(Qt::TabFocusReason);
        touche(Qt::Key_Return);
        ASSERT_EQ(q.boites().size(), 1u);
        EXPECT_EQ(q.boite_no(0).titre.toStdString(), "Choisir");
        EXPECT_EQ(q.boite_no(0).texte.toStdString(), "Choisissez d'abord une dépense dans la liste.");
    }
    aller_a(*depenses->tbl_dep(), 1);
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes);
    entree_sur(*supprimer);
    ASSERT_EQ(depenses->tbl_dep()->currentRow(), 1) << "sa voisine n'est pas la rangée courante";
    touche(Qt::Key_Return);
    EXPECT_FALSE(q.reste_des_reponses());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM depense"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM depense WHERE date_depense='2026-05-01'"), 1);
}

// ------------------------------------------------------------ the rule, on random lists

// A list of records filled again after a random action (one added, the
// current one removed, its state changed, the rows reordered, nothing): the
// current row is the one added, else the same record, else the row now at
// its place. ZELO_RANGEES_AU_HASARD gives more rounds.
TEST(GarderRangees, LaRangeeDeLActionResteCouranteAuHasard) {
    const char* demande = std::getenv("ZELO_RANGEES_AU_HASARD");
    const int tours = demande != nullptr ? std::atoi(demande) : 300;
    QRandomGenerator hasard(77);
    QTableWidget table(0, 2);
    struct Fiche {
        qlonglong id;
        bool etat;
    };
    std::vector<Fiche> fiches;
    qlonglong prochain = 1;
    const auto remplir = [&] {
        table.setRowCount(0);
        for (const Fiche& f : fiches) {
            const int r = table.rowCount();
            table.insertRow(r);
            auto* tete = new QTableWidgetItem(QStringLiteral("n° %1").arg(f.id));
            tete->setData(app::ROLE_ID, f.id);
            tete->setData(app::ROLE_TYPE, f.etat);
            table.setItem(r, 0, tete);
            table.setItem(r, 1, new QTableWidgetItem(f.etat ? QStringLiteral("fermée") : QStringLiteral("ouverte")));
        }
    };
    const auto courante = [&]() -> qlonglong {
        const int r = table.currentRow();
        return r < 0 ? 0 : table.item(r, 0)->data(app::ROLE_ID).toLongLong();
    };
    for (int tour = 0; tour < tours; ++tour) {
        // Lists from empty to a dozen rows, the first and last rows chosen often.
        if (fiches.empty() || hasard.bounded(12) == 0) {
            fiches.clear();
            for (int i = 0, n = hasard.bounded(13); i < n; ++i) fiches.push_back({prochain++, hasard.bounded(2) == 0});
            remplir();
        }
        if (fiches.empty()) continue;
        const int n = static_cast<int>(fiches.size());
        const int ici = hasard.bounded(3) == 0 ? (hasard.bounded(2) == 0 ? 0 : n - 1) : hasard.bounded(n);
        table.setCurrentCell(ici, hasard.bounded(2));
        const qlonglong choisie = fiches[static_cast<std::size_t>(ici)].id;
        qlonglong attendue = choisie;
        int place_attendue = -1;
        switch (hasard.bounded(5)) {
        case 0: {
            const Fiche nouvelle{prochain++, false};
            fiches.insert(fiches.begin() + hasard.bounded(n + 1), nouvelle);
            attendue = nouvelle.id;
            break;
        }
        case 1:
            fiches.erase(fiches.begin() + ici);
            attendue = 0;
            place_attendue = fiches.empty() ? -1 : std::min(ici, static_cast<int>(fiches.size()) - 1);
            break;
        case 2: fiches[static_cast<std::size_t>(ici)].etat = !fiches[static_cast<std::size_t>(ici)].etat; break;
        case 3: std::shuffle(fiches.begin(), fiches.end(), hasard); break;
        default: break;
        }
        app::clavier::garder_rangees_de({&table}, remplir, app::clavier::Rangee::apres_action);
        if (attendue != 0) {
            ASSERT_EQ(courante(), attendue) << "tour " << tour;
        } else {
            ASSERT_EQ(table.currentRow(), place_attendue) << "tour " << tour;
        }
        if (table.currentRow() >= 0) {
            ASSERT_TRUE(table.item(table.currentRow(), 0)->isSelected()) << "tour " << tour;
        }
    }
}

}  // namespace
