// Where a keyboard user got stuck, with the keys alone on the real windows:
// Return on a focused button presses it (and Return in a field presses
// none), Settings' buttons each have their Alt letter and Tab goes from
// each tab through its page, its "Enregistrer" and "Fermer", a row opened with
// Return is the row the list's actions then take and the one the focus comes
// back to, the editor's grid (its delete key, its menu key, its way out, its
// amount column, a code it does not know), a date as one Tab stop, and the
// list tabs' Tab order as their screen reads.

#include "support/clavier.h"
#include "support/fenetre_test.h"
#include "support/placer.h"
#include "support/societe_exemple.h"

#include "app/apercu/apercu_facture.h"
#include "app/commun/clavier.h"
#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/onglet_liste.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/documents/factures.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace test::clavier;
using test::laisser_placer;

class ClavierPoints : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        test::entreprise_inscrite_quebec(base());
    }
    // A client with one issued invoice of one line; the invoice's id.
    std::int64_t facture_emise(const std::string& nom = "Roy") {
        const std::int64_t id = moteur::factures::creer_brouillon(base(), client(nom), "facture");
        moteur::factures::ajouter_ligne(base(), id, "Pose de plancher", moteur::Decimal(2), moteur::Decimal(40));
        moteur::factures::finaliser(base(), id, std::string("2026-06-10"));
        base().commit();
        return id;
    }
};

// ------------------------------------------------------------ Return on a focused button

TEST_F(ClavierPoints, EntreeSurUnBoutonFocaliseLePresseEtJamaisDepuisUnChamp) {
    app::parametres::DialogueParametres parametres(*source);
    activer(parametres);
    auto* nom = parametres.findChild<QLineEdit*>(QStringLiteral("nom_legal"));
    ASSERT_TRUE(nom);
    auto* enregistrer = parametres.findChild<QPushButton*>(QStringLiteral("b_sauver_entreprise"));
    ASSERT_TRUE(enregistrer);
    nom->setFocus(Qt::TabFocusReason);
    nom->selectAll();
    taper("Planchers Roy inc.");
    // Return in the field saves nothing: a form's Return is its field's.
    touche(Qt::Key_Return);
    EXPECT_NE(base().valeur("SELECT nom_legal FROM emetteur").texte(), "Planchers Roy inc.");
    ASSERT_TRUE(tab_jusqu_a(*enregistrer)) << focus_decrit();
    touche(Qt::Key_Return);
    EXPECT_EQ(base().valeur("SELECT nom_legal FROM emetteur").texte(), "Planchers Roy inc.");
    EXPECT_EQ(QApplication::focusWidget(), enregistrer);

    // "Sauvegarder maintenant" by Return: the two files are in the folder.
    const std::filesystem::path dossier = chemin("Sauvegardes");
    std::filesystem::create_directories(dossier);
    parametres.onglets->setCurrentIndex(3);
    laisser_placer();
    parametres.dossier->setText(QString::fromStdString(dossier.string()));
    auto* maintenant = parametres.findChild<QPushButton*>(QStringLiteral("b_sauver_maintenant"));
    ASSERT_TRUE(maintenant);
    maintenant->setFocus(Qt::TabFocusReason);
    test::DemandesScriptees s;
    s.cliquer(QMessageBox::Ok);
    touche(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(s.reste_des_reponses());
    int fichiers = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dossier)) fichiers += f.is_regular_file();
    EXPECT_GE(fichiers, 2) << "la sauvegarde n'a rien déposé";
}

TEST_F(ClavierPoints, EntreeSurAjouterUnClientOuvreLaFiche) {
    ouvrir();
    activer(*fen);
    auto* ajouter = fen->findChild<QPushButton*>(QStringLiteral("b_ajouter_client"));
    ASSERT_TRUE(ajouter) << "l'accueil d'une entreprise vide offre « Ajouter un client »";
    ASSERT_TRUE(tab_jusqu_a(*ajouter));
    test::DemandesScriptees s;
    bool fiche = false;
    s.executer_avec([&](QDialog& d) {
        fiche = dynamic_cast<app::fiches::DialogueClient*>(&d) != nullptr;
        return d.result();
    });
    touche(Qt::Key_Return);
    EXPECT_TRUE(fiche);
}

// ------------------------------------------------------------ Settings' letters

// Each page of the settings, its foot and the dialog's way out: every
// button in sight has its Alt letter, and no letter names two.
TEST_F(ClavierPoints, ChaqueBoutonDesParametresASaLettre) {
    app::parametres::DialogueParametres parametres(*source);
    activer(parametres);
    QStringList fautes;
    for (int i = 0; i < parametres.onglets->count(); ++i) {
        parametres.onglets->setCurrentIndex(i);
        laisser_placer();
        const QString page = parametres.onglets->tabText(i);
        QStringList textes;
        for (QPushButton* b : parametres.findChildren<QPushButton*>()) {
            if (b->isVisible()) textes << b->text();
        }
        for (QPushButton* b : parametres.findChildren<QPushButton*>()) {
            // A text that stands several times on the page (one per list) is
            // told apart by its box, not by a letter.
            if (!b->isVisible() || textes.count(b->text()) > 1) continue;
            if (lettre(b->text()).isEmpty()) fautes << page + QStringLiteral(" · sans lettre : ") + b->text();
        }
        for (const QString& d : doublons(lettres(parametres))) fautes << page + QStringLiteral(" · deux fois : ") + d;
    }
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
}

// ------------------------------------------------------------ a row opened with Return

// Tab into the list, Return on its row: the row is the list's choice, so
// "Note de crédit…" takes it; when the preview closes the focus is back on
// that row.
TEST_F(ClavierPoints, UneRangeeOuverteParEntreeEstChoisieEtGardeLeFocus) {
    facture_emise("Albert");
    const std::int64_t roy = facture_emise("Roy");
    ouvrir();
    fen->resize(1280, 800);
    activer(*fen);
    auto* liste = fen->findChild<QTableWidget*>(QStringLiteral("tbl"));
    ASSERT_TRUE(liste);
    ASSERT_TRUE(tab_jusqu_a(*liste));
    int rangee = -1;
    for (int r = 0; r < liste->rowCount(); ++r) {
        if (liste->item(r, 0)->data(app::ROLE_ID).toLongLong() == roy) rangee = r;
    }
    ASSERT_GE(rangee, 0);
    liste->setCurrentCell(rangee, 1, QItemSelectionModel::NoUpdate);
    liste->clearSelection();
    test::DemandesScriptees s;
    std::int64_t vue = 0;
    s.executer_avec([&](QDialog& d) {
        vue = dynamic_cast<app::apercu::ApercuFacture&>(d).fid;
        activer(d);
        touche(Qt::Key_Escape);
        return d.result();
    });
    touche(Qt::Key_Return);
    EXPECT_EQ(vue, roy);
    activer(*fen);
    laisser_placer();
    auto* apres = fen->findChild<QTableWidget*>(QStringLiteral("tbl"));
    ASSERT_TRUE(apres);
    EXPECT_EQ(QApplication::focusWidget(), apres) << focus_decrit();
    ASSERT_GE(apres->currentRow(), 0);
    EXPECT_EQ(apres->item(apres->currentRow(), 0)->data(app::ROLE_ID).toLongLong(), roy);
    EXPECT_FALSE(apres->selectedItems().isEmpty());

    // Alt+D, "Note de crédit…", on the row: a draft credit note of that invoice.
    s.executer_avec([](QDialog& d) { return d.result(); });
    alt('d');
    EXPECT_FALSE(s.reste_des_reponses()) << "la note de crédit n'a pas été préparée";
    EXPECT_EQ(base().valeur("SELECT COUNT(*) FROM facture WHERE type_doc='note_credit' AND facture_liee_id=?", {roy})
                  .entier(),
              1);
}

// ------------------------------------------------------------ the editor's grid

class GrilleAuClavier : public ClavierPoints {
protected:
    void SetUp() override {
        ClavierPoints::SetUp();
        base().executer(
            "INSERT INTO article (code, libelle_court, description, type_art, prix_unitaire, nature, actif) "
            "VALUES ('POSE', 'Pose', 'Pose de plancher', 'service', '40.00', 'taxable', 1)");
        base().commit();
        editeur_ = std::make_unique<app::editeur::EditeurFacture>(base());
        editeur_->resize(1100, 800);
        activer(*editeur_);
        laisser_placer();
    }
    void TearDown() override {
        editeur_.reset();
        ClavierPoints::TearDown();
    }
    app::editeur::EditeurFacture& e() { return *editeur_; }
    QComboBox* code(int r) { return qobject_cast<QComboBox*>(e().table->cellWidget(r, 0)); }
    // The grid's cell (r, c) current, its widget or the grid focused.
    void aller(int r, int c) {
        e().table->setCurrentCell(r, c);
        QWidget* w = e().table->cellWidget(r, c);
        (w != nullptr ? w : e().table)->setFocus(Qt::OtherFocusReason);
    }
    std::unique_ptr<app::editeur::EditeurFacture> editeur_;
};

TEST_F(GrilleAuClavier, SupprimerLaLigneAUneLettreEtUneTouche) {
    const int avant = e().table->rowCount();
    aller(2, 1);
    touche(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(e().table->rowCount(), avant - 1);
    aller(1, 2);
    alt('u');
    EXPECT_EQ(e().table->rowCount(), avant - 2);
    EXPECT_EQ(lettre(e().findChild<QPushButton*>(QStringLiteral("b_del"))->text()), QStringLiteral("Alt+U"));
}

TEST_F(GrilleAuClavier, LaToucheMenuDUnCodeOuvreLeMenuDesLignes) {
    int menus = 0;
    e()._executer_menu = [&](QMenu& menu, const QPoint&) -> QAction* {
        ++menus;
        // The row's own entries: its taxes, for the row of the code box.
        bool taxes = false;
        for (const QAction* a : menu.actions()) taxes = taxes || a->menu() != nullptr;
        EXPECT_TRUE(taxes) << "le menu ne vise pas la ligne du code";
        return nullptr;
    };
    aller(0, 0);
    ASSERT_TRUE(code(0)->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == code(0));
    touche_menu();
    EXPECT_EQ(menus, 1) << "le menu des lignes ne s'est pas ouvert";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "le menu Couper/Copier du champ s'est ouvert";
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
}

// Tab goes from the price to the next row's code, over the computed amount;
// the way out of the grid is said beside it, and Ctrl+Tab takes it.
TEST_F(GrilleAuClavier, TabPasseLeMontantEtLaSortieEstDite) {
    auto* sortie = e().findChild<QLabel*>(QStringLiteral("lbl_sortie_grille"));
    ASSERT_TRUE(sortie);
    EXPECT_TRUE(sortie->isVisible());
    EXPECT_TRUE(sortie->text().contains(QStringLiteral("Ctrl+Tab")));
    aller(0, 3);
    touche(Qt::Key_Tab);
    EXPECT_EQ(e().table->currentRow(), 1);
    EXPECT_EQ(e().table->currentColumn(), 0);
    touche(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(e().table->currentRow(), 0);
    EXPECT_EQ(e().table->currentColumn(), 3) << "Maj+Tab s'arrête sur le montant";
    touche(Qt::Key_Tab, Qt::ControlModifier);
    QWidget* f = QApplication::focusWidget();
    EXPECT_FALSE(f == e().table || e().table->isAncestorOf(f)) << focus_decrit();
}

// A code the catalogue does not have is said under the grid when the box is
// left; a known one takes the word back; saving offers to make the article.
TEST_F(GrilleAuClavier, UnCodeHorsCatalogueEstDit) {
    e().combo_client->setCurrentIndex(e().combo_client->findText(QStringLiteral("Roy")) >= 0
                                          ? e().combo_client->findText(QStringLiteral("Roy"))
                                          : e().combo_client->count() - 1);
    auto* dit = e().findChild<QLabel*>(QStringLiteral("lbl_saisie"));
    ASSERT_TRUE(dit);
    aller(0, 0);
    taper("ZZ-99");
    touche(Qt::Key_Tab);
    EXPECT_TRUE(dit->isVisible());
    EXPECT_TRUE(dit->text().contains(QStringLiteral("« ZZ-99 » n'est pas au catalogue"))) << dit->text().toStdString();
    aller(1, 0);
    taper("POSE");
    touche(Qt::Key_Tab);
    EXPECT_FALSE(dit->isVisible()) << dit->text().toStdString();
    EXPECT_EQ(e().table->item(1, 1)->text(), QStringLiteral("Pose de plancher"));
}

// ------------------------------------------------------------ a date, one stop

TEST_F(ClavierPoints, UneDateEstUnSeulArretDeTab) {
    QDialog d;
    auto* avant = new QLineEdit(&d);
    auto* date = new app::widgets_dates::ChampDate(QDate(2026, 6, 15), &d);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* apres = new QLineEdit(&d);
    auto* lay = new QVBoxLayout(&d);
    for (QWidget* w : std::initializer_list<QWidget*>{avant, date, apres}) lay->addWidget(w);
    activer(d);
    avant->setFocus(Qt::OtherFocusReason);
    touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), date);
    // Typed whole, the date goes from part to part by itself.
    taper("2025-03-04");
    EXPECT_EQ(date->date(), QDate(2025, 3, 4));
    touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), apres) << focus_decrit();
    touche(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), date);
    touche(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), avant) << focus_decrit();

    // The editor's row of dates: the issue date, the condition, the due
    // date, one stop each.
    app::editeur::EditeurFacture editeur(base());
    activer(editeur);
    editeur.date_em->setFocus(Qt::TabFocusReason);
    touche(Qt::Key_Tab);
    EXPECT_TRUE(editeur.condition->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == editeur.condition)
        << focus_decrit();
    touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editeur.date_ech) << focus_decrit();
    touche(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), editeur.date_ech) << focus_decrit();
    EXPECT_NE(QApplication::focusWidget(), editeur.date_em) << focus_decrit();
}

// ------------------------------------------------------------ the list tabs' order

// `b` comes after `a` as a page reads: lower, or on the same line further right.
bool apres(const QRect& a, const QRect& b) {
    if (b.top() >= a.bottom()) return true;
    if (b.bottom() <= a.top()) return false;
    return b.left() >= a.left();
}

// Tab from the first field of each list tab, to its last: each field Tab
// reaches is further on the screen than the one before.
TEST_F(ClavierPoints, LOrdreDeTabDesListesSuitLEcran) {
    source.reset();
    demonstration_complete();
    ouvrir();
    fen->resize(1280, 800);
    activer(*fen);
    QTabWidget* onglets = fen->onglets();
    for (int i = 0; i < onglets->count(); ++i) {
        onglets->setCurrentIndex(i);
        laisser_placer();
        QWidget* page = onglets->currentWidget();
        const QString nom = onglets->tabText(i);
        QWidget* premier = app::clavier::premier_champ(page);
        ASSERT_TRUE(premier) << nom.toStdString();
        premier->setFocus(Qt::TabFocusReason);
        QStringList vus;
        QRect precedent;
        const QWidget* avant = nullptr;
        for (int pas = 0; pas < 40; ++pas) {
            QWidget* f = QApplication::focusWidget();
            if (f == nullptr || !page->isAncestorOf(f)) break;
            // A drop-down's line is its field.
            if (f->parentWidget() != nullptr && qobject_cast<QComboBox*>(f->parentWidget())) f = f->parentWidget();
            if (f == premier && pas > 0) break;
            const QRect ici(f->mapTo(page, QPoint(0, 0)), f->size());
            const QString qui = QString::fromLatin1(f->metaObject()->className()) + QStringLiteral(" ") +
                                f->objectName() + QStringLiteral(" ") + f->property("text").toString();
            if (avant != nullptr) {
                EXPECT_TRUE(apres(precedent, ici)) << nom.toStdString() << " : " << qui.toStdString() << " après "
                                                   << vus.join(QStringLiteral(" → ")).toStdString();
            }
            vus << qui;
            precedent = ici;
            avant = f;
            touche(Qt::Key_Tab);
        }
        EXPECT_GT(vus.size(), 2) << nom.toStdString();
    }
}


// ------------------------------------------------------------ Settings' Tab order

// The field Tab stops on for the focus on `w`: a drop-down's or a number
// box's line is its box.
QWidget* champ_de(QWidget* w) {
    QWidget* parent = w != nullptr ? w->parentWidget() : nullptr;
    if (parent != nullptr && (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent))) return parent;
    return w;
}

QString decrit(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" ") + w->objectName() +
           QStringLiteral(" ") + w->property("text").toString();
}

// The fields of `page` a user can reach: shown, enabled, taking Tab.
QList<QWidget*> champs_atteignables(const QWidget& page) {
    QList<QWidget*> champs;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
        QWidget* champ = champ_de(w);
        if (!champs.contains(champ)) champs << champ;
    }
    return champs;
}

// On each of the eight pages, Tab from its tab: every field of the page in
// the order the page reads, then its "Enregistrer" when it has one, then
// "Fermer", and round to the tab again.
TEST_F(ClavierPoints, TabDepuisChaqueOngletDesParametresParcourtSaPagePuisSesBoutons) {
    app::parametres::DialogueParametres parametres(*source);
    parametres.resize(1100, 860);
    activer(parametres);
    QTabBar* barre = parametres.onglets->tabBar();
    auto* fermer = parametres.findChild<QPushButton*>(QStringLiteral("b_fermer"));
    auto* pieds = parametres.findChild<QStackedWidget*>(QStringLiteral("pieds"));
    ASSERT_TRUE(fermer && pieds);
    for (int i = 0; i < parametres.onglets->count(); ++i) {
        parametres.onglets->setCurrentIndex(i);
        laisser_placer();
        const std::string nom = parametres.onglets->tabText(i).toStdString();
        QWidget* page = static_cast<QScrollArea*>(parametres.onglets->currentWidget())->widget();
        ASSERT_TRUE(page) << nom;
        barre->setFocus(Qt::TabFocusReason);
        QList<QWidget*> chemin;
        for (int pas = 0; pas < 150; ++pas) {
            touche(Qt::Key_Tab);
            QWidget* f = champ_de(QApplication::focusWidget());
            if (f == barre || f == nullptr || chemin.contains(f)) break;
            chemin << f;
        }
        QStringList vus;
        for (const QWidget* w : chemin) vus << decrit(w);
        const std::string parcours = vus.join(QStringLiteral(" → ")).toStdString();
        EXPECT_EQ(champ_de(QApplication::focusWidget()), barre) << nom << " : Tab ne revient pas à l'onglet : " << parcours;
        ASSERT_FALSE(chemin.isEmpty()) << nom;
        EXPECT_EQ(chemin.takeLast(), fermer) << nom << " : " << parcours;
        QList<QPushButton*> enregistrer;
        for (QPushButton* b : pieds->currentWidget()->findChildren<QPushButton*>()) {
            if (b->isVisible()) enregistrer << b;
        }
        if (!enregistrer.isEmpty()) {
            ASSERT_EQ(enregistrer.size(), 1) << nom;
            ASSERT_FALSE(chemin.isEmpty()) << nom;
            EXPECT_EQ(chemin.takeLast(), enregistrer.front()) << nom << " : " << parcours;
        }
        // What is left is the page, as it reads, whole.
        QRect precedent;
        for (int k = 0; k < chemin.size(); ++k) {
            QWidget* w = chemin[k];
            ASSERT_TRUE(page->isAncestorOf(w)) << nom << " : " << decrit(w).toStdString() << " hors de la page : " << parcours;
            const QRect ici(w->mapTo(page, QPoint(0, 0)), w->size());
            if (k > 0) {
                EXPECT_TRUE(apres(precedent, ici)) << nom << " : " << decrit(w).toStdString() << " dans " << parcours;
            }
            precedent = ici;
        }
        QStringList oublies;
        for (QWidget* w : champs_atteignables(*page)) {
            if (!chemin.contains(w)) oublies << decrit(w);
        }
        EXPECT_TRUE(oublies.isEmpty()) << nom << " : Tab n'atteint pas " << oublies.join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(chemin.isEmpty()) << nom << " : aucun champ de la page";
    }
}

}  // namespace
