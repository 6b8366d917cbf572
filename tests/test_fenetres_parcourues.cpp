// Every window opened on the complete demonstration company, every page and
// tab of it reached with the keys: no widget of theirs ever shows as a
// window of its own (it would take the activation, and the keyboard with
// it), every text of several lines lets Tab go on to the next field instead
// of typing a tab into a text that prints, and the window is whole on its
// screen (support/fenetre_entiere.h). Each list answers Return as it answers
// a double-click (or says why a row opens nothing), and each of its column
// titles sorts it by that column's values (support/listes_parcourues.h).
// Each window that shows a refusal inside itself is driven into it by the
// keys and looked at again. The suite runs
// this walk on a 1280 × 800 screen at 10 and 15 points, and at density 2
// (CMakeLists.txt). The totals of every window are whole in sight, the
// main window's lists keep room for a useful number of rows (support/en_vue.h),
// and every empty field shows its placeholder whole (support/textes_entiers.h).

#include "support/clavier.h"
#include "support/demandes_scriptees.h"
#include "support/en_vue.h"
#include "support/fenetre_entiere.h"
#include "support/theme.h"
#include "support/fenetre_test.h"
#include "support/listes_parcourues.h"
#include "support/ordre_tab.h"
#include "support/rangees_alignees.h"
#include "support/placer.h"
#include "support/refus_tapes.h"
#include "support/textes_entiers.h"

#include "app/annee/ceremonie.h"
#include "app/annee/registre.h"
#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/assistant/assistant.h"
#include "app/coffre/ceremonie.h"
#include "app/coffre/dialogue_deverrouillage.h"
#include "app/coffre/feuille_secours.h"
#include "app/aide/aide.h"
#include "app/principale/a_propos.h"
#include "app/demarrage/cluf.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/demarrage/dialogue_mise_a_jour.h"
#include "app/editeur/editeur_facture.h"
#include "app/editeur/numeros_taxes.h"
#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_client.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/parametres/fenetre_recurrences.h"
#include "app/probleme/probleme.h"
#include "app/rapports/dialogue_listes.h"
#include "app/rapports/dialogue_rapport.h"
#include "app/rapports/paquet.h"

#include "moteur/documents/fermeture.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"


#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QMainWindow>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QWizard>

#include <functional>
#include <map>
#include <memory>

namespace {

using namespace test::clavier;
using test::laisser_placer;

// A recovery key as the vault makes them: eight groups of four.
const QString CLE_SECOURS = QStringLiteral("ABCD-EFGH-IJKL-MNOP-QRST-UVWX-YZ23-4567");

// Sees every event of the program while it lives.
class FiltreDuProgramme : public QObject {
public:
    FiltreDuProgramme() { qApp->installEventFilter(this); }
    ~FiltreDuProgramme() override { qApp->removeEventFilter(this); }
    FiltreDuProgramme(const FiltreDuProgramme&) = delete;
    FiltreDuProgramme& operator=(const FiltreDuProgramme&) = delete;
};

// Says each widget that shows as a window although it is none: a widget
// shown before it has a parent, or taken out of its layout.
class FenetresDeTrop : public FiltreDuProgramme {
public:
    QStringList vues;

protected:
    bool eventFilter(QObject* objet, QEvent* ev) override {
        if (ev->type() != QEvent::Show || !objet->isWidgetType()) return false;
        const auto* w = static_cast<QWidget*>(objet);
        if (!w->isWindow() || qobject_cast<const QDialog*>(w) || qobject_cast<const QMainWindow*>(w)) return false;
        const Qt::WindowType sorte = w->windowType();
        if (sorte != Qt::Widget && sorte != Qt::Window) return false;
        vues << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" « ") + w->objectName() +
                    QStringLiteral(" » ") + w->property("text").toString().left(60);
        return false;
    }
};

// The state (maximised or not) each window had as it showed: one that takes
// another later, unasked (a size given on a timer), showed first at a size
// it then leaves, as the user watches.
class EtatsALaMontree : public FiltreDuProgramme {
public:
    QStringList fautes(const QWidget& fenetre, const QString& ou) const {
        const auto e = etats_.find(&fenetre);
        if (e == etats_.end() || e->second == fenetre.windowState()) return {};
        return {ou + QStringLiteral(" · s'est montrée dans un état (%1) puis en a pris un autre (%2)")
                         .arg(int(e->second)).arg(int(fenetre.windowState()))};
    }

protected:
    bool eventFilter(QObject* objet, QEvent* ev) override {
        if (ev->type() == QEvent::Show && !ev->spontaneous() && objet->isWidgetType()) {
            const auto* w = static_cast<const QWidget*>(objet);
            if (w->isWindow()) etats_[w] = w->windowState();
        }
        return false;
    }

private:
    std::map<const QObject*, Qt::WindowStates> etats_;
};

// The rows a list of the main window keeps room for: eight, and four on a
// screen under 600 pixels high (the walk's screen at density 2), where the
// menus, the tabs and a row of buttons take the rest.
int rangees_en_vue(const QWidget& fenetre) {
    const QScreen* ecran = fenetre.screen();
    return ecran != nullptr && ecran->availableGeometry().height() < 600 ? 4 : 8;
}

// The texts of several lines under `fenetre` that take a tab, one per line.
QStringList textes_qui_prennent_tab(const QWidget& fenetre, const QString& ou) {
    QStringList f;
    for (const QTextEdit* t : fenetre.findChildren<QTextEdit*>()) {
        if (!t->isReadOnly() && !t->tabChangesFocus()) f << ou + QStringLiteral(" · QTextEdit « ") + t->objectName() + QStringLiteral(" »");
    }
    for (const QPlainTextEdit* t : fenetre.findChildren<QPlainTextEdit*>()) {
        if (!t->isReadOnly() && !t->tabChangesFocus())
            f << ou + QStringLiteral(" · QPlainTextEdit « ") + t->objectName() + QStringLiteral(" »");
    }
    return f;
}

class FenetresParcourues : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        demonstration_complete();
    }

    std::int64_t premier(const char* requete) { return base().valeur(requete).entier(); }

    // `fenetre` shown and active, looked at; then each page of its tabs
    // reached with Ctrl+Tab, the window still active and a field focused;
    // a wizard's pages, each one.
    void parcourir(QWidget& fenetre, const QString& ou) {
        activer(fenetre);
        laisser_placer();
        regarder(fenetre, ou);
        if (auto* assistant = qobject_cast<app::assistant::AssistantConfiguration*>(&fenetre)) {
            parcourir_les_pages(*assistant, ou);
            return;
        }
        auto* onglets = fenetre.findChild<QTabWidget*>();
        if (onglets == nullptr || qobject_cast<QMainWindow*>(&fenetre) != nullptr) return;
        for (int i = 1; i < onglets->count(); ++i) {
            touche(Qt::Key_Tab, Qt::ControlModifier);
            laisser_placer();
            const QString page = ou + QStringLiteral(" › ") + onglets->tabText(onglets->currentIndex());
            ASSERT_EQ(onglets->currentIndex(), i) << page.toStdString();
            ASSERT_EQ(QApplication::activeWindow(), &fenetre) << page.toStdString() << " : la fenêtre n'est plus active";
            ASSERT_NE(QApplication::focusWidget(), nullptr) << page.toStdString() << " : aucun champ n'a le focus";
            regarder(fenetre, page);
        }
    }

    void regarder(const QWidget& fenetre, const QString& ou) {
        fautes << etats.fautes(fenetre, ou);
        fautes << textes_qui_prennent_tab(fenetre, ou);
        fautes << test::entiere::fautes(fenetre, ou);
        fautes << test::entiere::lignes_hachees(fenetre, ou);
        // Tab goes through the window as the eyes read it.
        fautes << test::ordre_tab::fautes(fenetre, ou);
        // Each row of a list reads on one line.
        fautes << test::rangees::decalees(fenetre, ou);
        fautes << test::en_vue::totaux_coupes(fenetre, ou);
        // What an empty field says it waits for, whole at every size the walk tries.
        fautes << test::textes::lignes(test::textes::indications_coupees(fenetre), ou);
        if (qobject_cast<const QMainWindow*>(&fenetre) != nullptr)
            fautes << test::en_vue::listes_trop_courtes(fenetre, ou, rangees_en_vue(fenetre));
        if (essayer_les_listes) {
            auto& f = const_cast<QWidget&>(fenetre);
            fautes << test::listes::rangees_sans_reponse(f, ou);
            fautes << test::listes::tris_fautifs(f, ou, numeros(), hasard);
        }
    }

    test::listes::Numeros numeros() {
        return test::listes::numeros_de([this]() -> moteur::bd::Connexion& { return base(); });
    }

    // Its pages one after the other, as "Suivant >" leads, the company named.
    void parcourir_les_pages(app::assistant::AssistantConfiguration& assistant, const QString& ou) {
        assistant.nom_legal->setText(QStringLiteral("Plomberie Exemple inc."));
        test::DemandesScriptees q;
        q.cliquer(QStringLiteral("C'est exact"));
        for (int n = 1; n < assistant.pageIds().size(); ++n) {
            assistant.button(QWizard::NextButton)->click();
            laisser_placer();
            regarder(assistant, ou + QStringLiteral(" › ") + assistant.currentPage()->title());
        }
        EXPECT_EQ(assistant.currentId(), assistant.pageIds().back()) << ou.toStdString();
        q.cliquer(QStringLiteral("Quitter quand même"));
        assistant.reject();
    }

    QStringList fautes;
    EtatsALaMontree etats;
    // Whether each look also tries every list's rows and titles.
    bool essayer_les_listes = false;
    QRandomGenerator hasard{20261217};
};

TEST_F(FenetresParcourues, AucunWidgetNeSeMontreEnFenetreEtChaqueTexteLongLaisseAllerTab) {
    const test::Theme theme;
    FenetresDeTrop trop;
    essayer_les_listes = true;
    app::FenetrePrincipale& principale = ouvrir();
    // The "À faire" list unfolded, its lines in sight.
    if (auto* a_faire = principale.findChild<QToolButton*>(QStringLiteral("b_a_faire")); a_faire && !a_faire->isChecked())
        a_faire->click();
    parcourir(principale, QStringLiteral("principale"));
    for (int i = 0; i < principale.onglets()->count(); ++i) {
        principale.onglets()->setCurrentIndex(i);
        laisser_placer();
        regarder(principale, principale.onglets()->tabText(i));
    }
    const std::int64_t emise = premier("SELECT MIN(id) FROM facture WHERE type_doc='facture' AND statut='emise'");
    const std::int64_t brouillon = premier("SELECT MIN(id) FROM facture WHERE statut='brouillon'");
    const struct {
        const char* nom;
        std::function<std::unique_ptr<QWidget>()> faire;
    } fenetres[] = {
        {"paramètres", [&] { return std::make_unique<app::parametres::DialogueParametres>(*source); }},
        {"nouvelle facture", [&] { return std::make_unique<app::editeur::EditeurFacture>(base()); }},
        {"brouillon", [&] { return std::make_unique<app::editeur::EditeurFacture>(base(), brouillon); }},
        {"aperçu", [&] { return std::make_unique<app::apercu::ApercuFacture>(base(), emise); }},
        {"paiement", [&] { return std::make_unique<app::apercu::DialoguePaiement>(base(), emise, nullptr); }},
        {"fiche client", [&] { return std::make_unique<app::fiches::DialogueClient>(base(), premier("SELECT MIN(id) FROM client WHERE id > 1")); }},
        {"nouveau client", [&] { return std::make_unique<app::fiches::DialogueClient>(base()); }},
        {"fiche article", [&] { return std::make_unique<app::fiches::DialogueArticle>(base(), premier("SELECT MIN(id) FROM article")); }},
        {"fiche fournisseur", [&] { return std::make_unique<app::fiches::DialogueFournisseur>(base(), premier("SELECT MIN(id) FROM fournisseur")); }},
        {"fiche dépense", [&] { return std::make_unique<app::fiches::DialogueDepense>(base(), premier("SELECT MIN(id) FROM depense")); }},
        {"assistant", [&] { return std::make_unique<app::assistant::AssistantConfiguration>(base()); }},
        {"problème", [&] { return std::make_unique<app::probleme::DialogueProbleme>(nullptr, &base()); }},
        {"récurrences", [&] {
             return std::make_unique<app::parametres::FenetreRecurrences>(
                 *source, [&](QWidget*, std::int64_t id) { principale._ouvrir_editeur(id); });
         }},
        {"années fermées", [&] { return std::make_unique<app::annee::RegistreAnnees>([this]() -> moteur::bd::Connexion& { return base(); }, [] {}); }},
        {"nouvelle taxe", [&] { return std::make_unique<app::parametres::DialogueNouvelleTaxe>(base()); }},
        {"nouveau taux", [&] { return std::make_unique<app::parametres::DialogueNouveauTaux>(base()); }},
        {"rapport", [&] { return std::make_unique<app::rapports::DialogueRapport>(); }},
        {"listes", [&] { return std::make_unique<app::rapports::DialogueListes>(); }},
        {"contrat", [&] { return std::make_unique<app::demarrage::DialogueCLUF>(base()); }},
        {"bienvenue", [&] { return std::make_unique<app::demarrage::DialogueBienvenue>(moteur::chemins::chemin_bd()); }},
        {"coffre", [&] { return std::make_unique<app::coffre::DialogueCeremonie>(); }},
        {"déverrouillage", [&] { return std::make_unique<app::coffre::DialogueDeverrouillage>(); }},
        {"feuille de secours", [&] {
             return std::unique_ptr<QWidget>(app::coffre::construire_feuille_secours(nullptr, CLE_SECOURS));
         }},
        {"à propos", [&] { return std::make_unique<app::_FenetreAPropos>(principale._page_a_propos()); }},
        {"petit guide", [&] { return std::make_unique<app::aide::FenetrePetitGuide>(nullptr, &base()); }},
        {"questions", [&] { return std::make_unique<app::aide::FenetreFAQ>(); }},
        {"sécurité", [&] { return std::make_unique<app::aide::FenetreSecurite>(); }},
        {"fermer l'année", [&] {
             return std::make_unique<app::annee::DialogueFermerAnnee>(moteur::fermeture::periode_suggeree(base()));
         }},
        {"paquet", [&] {
             return std::make_unique<app::rapports::DialoguePeriodePaquet>(
                 app::rapports::periode_paquet_suggeree(base()), moteur::chemins::dossier_rapports());
         }},
        {"mise à jour", [&] {
             moteur::demarrage::Analyse a;
             a.version_avant = "0.9.3";
             a.nb_factures = 128;
             a.nb_clients = 37;
             return std::make_unique<app::demarrage::DialogueMiseAJour>(a, moteur::chemins::VERSION);
         }},
    };
    for (const auto& f : fenetres) {
        SCOPED_TRACE(f.nom);
        const std::unique_ptr<QWidget> fenetre = f.faire();
        parcourir(*fenetre, QString::fromUtf8(f.nom));
        fenetre->close();
    }
    EXPECT_TRUE(trop.vues.isEmpty()) << trop.vues.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
}

// The dialogs an action opens and runs, each looked at as it opens: the
// regime's change, a new condition, the problem report's preview, the
// thanks, a client's new address.
TEST_F(FenetresParcourues, ChaqueDialogueQuUneActionOuvreEstEntier) {
    const test::Theme theme;
    app::FenetrePrincipale& principale = ouvrir();
    app::parametres::DialogueParametres parametres(*source);
    parametres.construire_pages();
    app::probleme::DialogueProbleme probleme(nullptr, &base());
    app::fiches::DialogueClient client(base(), premier("SELECT MIN(id) FROM client WHERE id > 1"));
    const struct {
        const char* nom;
        std::function<void()> agir;
    } actions[] = {
        {"régime", [&] { parametres._changer_regime(); }},
        {"nouvelle condition", [&] { parametres._ajouter_condition(); }},
        {"ce qui sera envoyé", [&] { probleme._voir_contenu(); }},
        {"remerciements", [&] { principale._remerciements(); }},
        {"nouvelle adresse", [&] { client._ajouter_adresse(); }},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.nom);
        test::DemandesScriptees q;
        q.executer_avec([&](QDialog& dialogue) {
            parcourir(dialogue, QString::fromUtf8(a.nom));
            return QDialog::Rejected;
        });
        a.agir();
    }
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
}

// The guard itself: a label shown before it has a parent is seen.
TEST_F(FenetresParcourues, LaGardeVoitUnWidgetMontreAvantSaPlace) {
    FenetresDeTrop trop;
    QWidget fenetre;
    auto* note = new QLabel(QStringLiteral("Note"));
    note->setVisible(true);
    note->setParent(&fenetre);
    EXPECT_EQ(trop.vues.size(), 1);
}

// In each multi-line text of the card and of the editor, Tab goes on to
// another field and writes nothing.
TEST_F(FenetresParcourues, TabQuitteLesTextesDePlusieursLignes) {
    app::fiches::DialogueArticle article(base(), premier("SELECT MIN(id) FROM article"));
    app::editeur::EditeurFacture editeur(base(), premier("SELECT MIN(id) FROM facture WHERE statut='brouillon'"));
    editeur._basculer_notes(true);
    for (QWidget* fenetre : std::initializer_list<QWidget*>{&article, &editeur}) {
        activer(*fenetre);
        laisser_placer();
        for (QTextEdit* texte : fenetre->findChildren<QTextEdit*>()) {
            if (texte->isReadOnly() || !texte->isVisible()) continue;
            SCOPED_TRACE(texte->objectName().toStdString());
            const QString avant = texte->toPlainText();
            texte->setFocus(Qt::OtherFocusReason);
            touche(Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), texte);
            EXPECT_EQ(texte->toPlainText(), avant);
            texte->setFocus(Qt::OtherFocusReason);
            touche(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_NE(QApplication::focusWidget(), texte);
            EXPECT_EQ(texte->toPlainText(), avant);
        }
    }
}

// The article's printed description typed, Tab, then Alt+E: the base holds
// the text typed, no tab in it.
TEST_F(FenetresParcourues, LaDescriptionImprimeeGardeCeQuiEstTape) {
    const std::int64_t id = premier("SELECT MIN(id) FROM article");
    app::fiches::DialogueArticle article(base(), id);
    activer(article);
    auto* description = article.findChild<QTextEdit*>(QStringLiteral("description"));
    ASSERT_TRUE(description);
    description->setFocus(Qt::OtherFocusReason);
    description->selectAll();
    taper("Pose soignee");
    touche(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), description);
    alt('e');
    EXPECT_EQ(base().valeur("SELECT description FROM article WHERE id=?", {id}).texte(), "Pose soignee");
}

// ------------------------------------------------- a value refused, kept
// In every dialog that can refuse what is typed, a refused value typed with
// the keys into each field it checks: the window says so in a sentence that
// names the field, and stays (a card) or comes back (a dialog an action
// runs) with every field as it was typed.

struct ChampRefuse {
    const char* champ;   // the field's object name
    QString tape;        // what the keys type over its text
    const char* nom_du_champ;   // the words of the sentence that name the field
};

// The texts of a list's rows, row by row.
QStringList rangees_de(const QTableWidget& table) {
    QStringList rangees;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cellules;
        for (int c = 0; c < table.columnCount(); ++c) cellules << (table.item(r, c) ? table.item(r, c)->text() : QString());
        rangees << cellules.join(QLatin1Char('|'));
    }
    return rangees;
}

class ChampsRefuses : public FenetresParcourues {
protected:
    // A card saves inside itself (Alt+E, or `agir` on it) and stays open on
    // a refusal.
    void refuser_dans_la_fiche(const char* ou, const std::function<std::unique_ptr<QWidget>()>& faire,
                               const ChampRefuse& r, const std::function<void(QWidget&)>& agir) {
        SCOPED_TRACE(std::string(ou) + " · " + r.champ);
        const std::unique_ptr<QWidget> fiche = faire();
        activer(*fiche);
        ASSERT_TRUE(test::refus_tapes::taper(*fiche, QString::fromLatin1(r.champ), r.tape)) << "champ introuvable";
        const QStringList tape = test::refus_tapes::releve(*fiche);
        const std::string ecrit = test::refus_tapes::contenu(base());
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        if (agir) {
            agir(*fiche);
        } else {
            alt('e');
        }
        ASSERT_EQ(q.boites().size(), 1u) << "un refus, une phrase";
        verifier_phrase(q.boite_no(0).texte, r);
        EXPECT_TRUE(fiche->isVisible()) << "la fiche s'est fermée";
        EXPECT_EQ(test::refus_tapes::releve(*fiche), tape) << "un champ a changé";
        EXPECT_EQ(test::refus_tapes::contenu(base()), ecrit) << "la base a changé";
        EXPECT_FALSE(base().transaction_ouverte());
    }

    // A dialog an action runs comes back after its refusal, as it was left.
    void refuser_par_l_action(const char* ou, const std::function<void()>& agir, const ChampRefuse& r) {
        SCOPED_TRACE(std::string(ou) + " · " + r.champ);
        QStringList tape;
        const std::string ecrit = test::refus_tapes::contenu(base());
        test::DemandesScriptees q;
        q.executer_avec([&](QDialog& d) {
             activer(d);
             EXPECT_TRUE(test::refus_tapes::taper(d, QString::fromLatin1(r.champ), r.tape)) << "champ introuvable";
             tape = test::refus_tapes::releve(d);
             return test::refus_tapes::accepter(d);
         }).cliquer(QMessageBox::Ok);
        q.executer_avec([&](QDialog& d) {
            activer(d);
            EXPECT_EQ(test::refus_tapes::releve(d), tape) << "le dialogue n'est pas revenu tel quel";
            return int(QDialog::Rejected);
        });
        agir();
        ASSERT_EQ(q.boites().size(), 1u) << "un refus, une phrase";
        verifier_phrase(q.boite_no(0).texte, r);
        EXPECT_EQ(test::refus_tapes::contenu(base()), ecrit) << "la base a changé";
        EXPECT_FALSE(base().transaction_ouverte());
    }

    // A list's period typed refused, then « Appliquer » clicked: one
    // sentence naming the field; the list keeps its rows, the bar what was
    // typed. The field then gets its date back for the next case.
    void refuser_dans_la_liste(const char* ou, QWidget& onglet, const QTableWidget& table, const ChampRefuse& r) {
        SCOPED_TRACE(std::string(ou) + " · " + r.champ);
        auto* champ = onglet.findChild<app::widgets_dates::ChampDate*>(QString::fromLatin1(r.champ));
        ASSERT_NE(champ, nullptr) << "champ introuvable";
        const QDate avant = champ->date();
        const QStringList rangees = rangees_de(table);
        ASSERT_TRUE(test::refus_tapes::taper(onglet, QString::fromLatin1(r.champ), r.tape));
        const QStringList tape = test::refus_tapes::releve(onglet);
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        for (QPushButton* b : onglet.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("Appl&iquer")) QTest::mouseClick(b, Qt::LeftButton);
        }
        ASSERT_EQ(q.boites().size(), 1u) << "un refus, une phrase";
        verifier_phrase(q.boite_no(0).texte, r);
        EXPECT_EQ(test::refus_tapes::releve(onglet), tape) << "un champ a changé";
        EXPECT_EQ(rangees_de(table), rangees) << "la liste a changé";
        EXPECT_EQ(QApplication::focusWidget(), champ) << "le champ à corriger";
        champ->setDate(avant);
    }

    static void verifier_phrase(const QString& phrase, const ChampRefuse& r) {
        EXPECT_TRUE(phrase.contains(QString::fromUtf8(r.nom_du_champ), Qt::CaseInsensitive))
            << "« " << phrase.toStdString() << " » ne nomme pas « " << r.nom_du_champ << " »";
    }
};

TEST_F(ChampsRefuses, ChaqueChampRefuseEstNommeEtGardeCeQuiEstTape) {
    const std::int64_t emise = premier("SELECT MIN(id) FROM facture WHERE type_doc='facture' AND statut='emise'");
    const std::int64_t brouillon = premier("SELECT MIN(id) FROM facture WHERE statut='brouillon'");
    const QString trop_long(501, QLatin1Char('x'));
    const auto valider_les_numeros = [](QWidget& w) {
        QTest::mouseClick(dynamic_cast<app::editeur::DialogueNumerosTaxes&>(w).b_valider, Qt::LeftButton);
    };
    const struct {
        const char* nom;
        std::function<std::unique_ptr<QWidget>()> faire;
        std::vector<ChampRefuse> champs;
        std::function<void(QWidget&)> agir = {};
    } fiches[] = {
        {"fiche client",
         [&] { return std::make_unique<app::fiches::DialogueClient>(base(), premier("SELECT MIN(id) FROM client WHERE id > 1")); },
         {{"courriel", QStringLiteral("jean.gagnon.gmail.com"), "courriel"},
          {"nom_famille", QString(201, QLatin1Char('x')), "nom"}}},
        {"fiche dépense",
         [&] { return std::make_unique<app::fiches::DialogueDepense>(base(), premier("SELECT MIN(id) FROM depense")); },
         {{"montant", QStringLiteral("douze"), "Montant total"},
          {"tps", QStringLiteral("x"), "TPS payée"},
          {"tvq", QStringLiteral("1,2,3"), "TVQ payée"},
          {"date", QStringLiteral("2026-04-31"), "Date"},
          {"no_facture", trop_long, "numéro de facture"}}},
        {"fiche article",
         [&] { return std::make_unique<app::fiches::DialogueArticle>(base(), premier("SELECT MIN(id) FROM article")); },
         {{"prix", QStringLiteral("douze"), "Prix unitaire"},
          {"coutant", QStringLiteral("4,5,0"), "Prix coûtant"},
          {"qte_stock", QStringLiteral("deux"), "Quantité en stock"},
          {"seuil_stock", QStringLiteral("?"), "Alerte sous"},
          {"code", QString(), "Code"}}},
        {"fiche fournisseur",
         [&] { return std::make_unique<app::fiches::DialogueFournisseur>(base(), premier("SELECT MIN(id) FROM fournisseur")); },
         {{"tel", trop_long, "téléphone"}}},
        {"brouillon",
         [&] { return std::make_unique<app::editeur::EditeurFacture>(base(), brouillon); },
         {{"date_em", QStringLiteral("2026-02-31"), "Date d'émission"},
          {"date_ech", QStringLiteral("2026-13-05"), "Échéance"}}},
        {"nouveau taux",
         [&] { return std::make_unique<app::parametres::DialogueNouveauTaux>(base()); },
         {{"taux", QStringLiteral("abc"), "Taux"},
          {"debut", QStringLiteral("2027-02-29"), "En vigueur"}}},
        {"paramètres · taxes",
         [&] { return std::make_unique<app::parametres::DialogueParametres>(*source, nullptr, QStringLiteral("taxes")); },
         {{"alerte_montant", QStringLiteral("douze"), "Alarme personnelle"},
          {"alerte_montant", QString(), "Alarme personnelle"}}},
        {"numéros de taxes", [&] { return std::make_unique<app::editeur::DialogueNumerosTaxes>(nullptr); },
         {{"tps", QStringLiteral("   "), "Numéro de TPS"}}, valider_les_numeros},
    };
    for (const auto& f : fiches) {
        for (const ChampRefuse& r : f.champs) refuser_dans_la_fiche(f.nom, f.faire, r, f.agir);
    }

    app::FenetrePrincipale& principale = ouvrir();
    app::parametres::DialogueParametres parametres(*source);
    parametres.construire_pages();
    const struct {
        const char* nom;
        std::function<void()> agir;
        std::vector<ChampRefuse> champs;
    } actions[] = {
        {"paiement", [&] { app::apercu::marquer_payee(nullptr, base(), emise); },
         {{"montant", QStringLiteral("12,5x"), "Montant reçu"},
          {"montant", QStringLiteral("0"), "Montant reçu"},
          {"montant", QStringLiteral("100,123"), "Montant reçu"},
          {"dt", QStringLiteral("2026-02-31"), "Date du paiement"}}},
        {"rapport", [&] { principale.rapport_comptable(); },
         {{"debut", QStringLiteral("2026-02-30"), "Du"},
          {"fin", QStringLiteral("2025-12-31"), "Au"}}},
        {"paquet", [&] { principale._paquet_comptable(); },
         {{"du", QStringLiteral("2026-06-31"), "Du"},
          {"au", QStringLiteral("2020-01-01"), "Au"}}},
        {"fermer l'année", [&] { principale._fermer_annee(); },
         {{"du", QStringLiteral("2026-09-31"), "Du"},
          {"au", QStringLiteral("2020-01-01"), "Au"}}},
        {"régime", [&] { parametres._changer_regime(); },
         {{"t_tps", QStringLiteral("abc"), "Taux de TPS"},
          {"t_tvq", QStringLiteral("150"), "Taux de TVQ"},
          {"t_tvq", QStringLiteral("   "), "Taux de TVQ"},
          {"d_effet", QStringLiteral("2026-02-30"), "Date d'effet"}}},
        {"nouvelle condition", [&] { parametres._ajouter_condition(); },
         {{"nom", QString(), "Nom"},
          {"nom", QStringLiteral("Net 30"), "Nom : la condition"}}},
    };
    for (const auto& a : actions) {
        for (const ChampRefuse& r : a.champs) refuser_par_l_action(a.nom, a.agir, r);
    }

    activer(principale);
    auto* factures = principale.findChild<app::onglets::OngletFactures*>();
    auto* depenses = principale.findChild<app::onglets::OngletDepenses*>();
    ASSERT_TRUE(factures && depenses);
    const struct {
        const char* nom;
        QWidget* onglet;
        const QTableWidget* table;
        std::vector<ChampRefuse> champs;
    } listes[] = {
        {"factures", factures, factures->tbl(),
         {{"f_du", QStringLiteral("2026-02-31"), "Du :"},
          {"f_au", QStringLiteral("2026-13-01"), "Au :"},
          {"f_au", QStringLiteral("2025-12-31"), "Au :"}}},
        {"dépenses", depenses, depenses->tbl_dep(),
         {{"d_du", QStringLiteral("2026-04-31"), "Du :"},
          {"d_au", QStringLiteral("2020-01-01"), "Au :"}}},
    };
    for (const auto& l : listes) {
        QTabWidget* onglets = principale.onglets();
        for (int i = 0; i < onglets->count(); ++i) {
            if (onglets->widget(i) == l.onglet || onglets->widget(i)->isAncestorOf(l.onglet)) onglets->setCurrentIndex(i);
        }
        laisser_placer();
        for (const ChampRefuse& r : l.champs) refuser_dans_la_liste(l.nom, *l.onglet, *l.table, r);
    }
}

// ------------------------------------------------- after a refusal
// Each window that says a refusal inside itself, driven into it by the keys
// on the user's path, then looked at as the walk looks: its message read
// whole, no field beside it squeezed, the window still on its screen.

namespace refus {

const char MDP[] = "Bouleau-2026!";

// The unlock dialog's wait after a refusal, skipped: what is looked at is
// the message it shows. Kept: what the window painted as each wait began.
class SansAttente {
public:
    SansAttente() : avant_(app::coffre::DialogueDeverrouillage::attente()) {
        app::coffre::DialogueDeverrouillage::attente() = [this](app::coffre::DialogueDeverrouillage& d, int) {
            peint << test::entiere::fautes(d, QStringLiteral("pendant l'attente"));
        };
    }
    QStringList peint;
    ~SansAttente() { app::coffre::DialogueDeverrouillage::attente() = avant_; }
    SansAttente(const SansAttente&) = delete;
    SansAttente& operator=(const SansAttente&) = delete;

private:
    app::coffre::DialogueDeverrouillage::Attente avant_;
};

class Refus : public test::FenetreTest {
protected:
    void regarder(const QWidget& fenetre, const QString& ou) {
        laisser_placer();
        fautes << textes_qui_prennent_tab(fenetre, ou);
        fautes << test::entiere::fautes(fenetre, ou);
    }

    // The unlock dialog shown as it opens, then refused: nothing typed, a
    // wrong password, a wrong recovery key; its fields keep their height.
    void refuser_trois_fois(app::coffre::DialogueDeverrouillage& d, const QString& ou) {
        activer(d);
        regarder(d, ou);
        const int champ = d.mdp->height();
        const int avant = d.height();
        touche(Qt::Key_Return);
        regarder(d, ou + QStringLiteral(" · rien de tapé"));
        taper("pas-le-bon");
        touche(Qt::Key_Return);
        EXPECT_FALSE(d.lbl_etat->text().isEmpty());
        regarder(d, ou + QStringLiteral(" · mot de passe refusé"));
        EXPECT_GT(d.height(), avant) << ou.toStdString() << " : la fenêtre n'a pas grandi avec son message";
        d.mdp->clear();
        touche(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.secours);
        taper("AAAA-BBBB-CCCC-DDDD-EEEE-FFFF-GGGG-HHHH");
        touche(Qt::Key_Return);
        regarder(d, ou + QStringLiteral(" · clé refusée"));
        EXPECT_EQ(d.mdp->height(), champ) << ou.toStdString();
        EXPECT_EQ(d._echecs, 2) << ou.toStdString();
        EXPECT_TRUE(sans_attente.peint.isEmpty()) << ou.toStdString() << '\n' << sans_attente.peint.join(QLatin1Char('\n')).toStdString();
    }

    SansAttente sans_attente;

    QStringList fautes;
};

// At start: the company's vault, a password and a recovery key refused.
TEST_F(Refus, LeDeverrouillageGranditAvecSonMessage) {
    const test::Theme theme;
    moteur::coffre::creer(MDP);
    test::DemandesScriptees q;
    q.executer_avec([this](QDialog& dlg) {
        refuser_trois_fois(dynamic_cast<app::coffre::DialogueDeverrouillage&>(dlg), QStringLiteral("déverrouillage"));
        return QDialog::Rejected;
    });
    EXPECT_FALSE(app::coffre::DialogueDeverrouillage::demander());
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
}

// The welcome's restore of an encrypted copy whose vault is not kept with
// it: every secret is refused, with the longest explanation of all.
TEST_F(Refus, LaCopieChiffreeGranditAvecSonExplication) {
    const test::Theme theme;
    const std::filesystem::path usb = chemin("usb");
    const std::filesystem::path copie = usb / "Bouleau/Donnees/donnees_2026-01-25_100000.db";
    // The copy's own vault is gone; a later one is kept with the backups.
    moteur::coffre::creer(MDP, chemin("propre"));
    const std::string maitre = *moteur::coffre::deverrouiller(std::string_view(MDP), std::nullopt, chemin("propre"));
    moteur::coffre::creer("Erable-2027!!", usb / "Bouleau/Configuration");
    std::filesystem::create_directories(copie.parent_path());
    {
        moteur::bd::Connexion c = moteur::bd::connexion_chiffree(copie, maitre);
        c.executer("CREATE TABLE facture (id INTEGER PRIMARY KEY, type_doc TEXT, statut TEXT)");
        c.commit();
    }
    app::demarrage::DialogueBienvenue bienvenue(moteur::chemins::chemin_bd());
    test::DemandesScriptees q;
    q.choisir(QString::fromStdString(usb.string())).selectionner_le_courant().executer_avec([this](QDialog& dlg) {
        refuser_trois_fois(dynamic_cast<app::coffre::DialogueDeverrouillage&>(dlg), QStringLiteral("copie chiffrée"));
        return QDialog::Rejected;
    });
    bienvenue.b_restaurer->click();
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
}

// The first-run assistant's vault password, too short, then not confirmed:
// said under its fields as "Suivant >" is pressed.
TEST_F(Refus, LAssistantDitSonRefusEntier) {
    const test::Theme theme;
    app::assistant::AssistantConfiguration a(base());
    activer(a);
    a.nom_legal->setText(QStringLiteral("Plomberie Exemple inc."));
    test::DemandesScriptees q;
    q.cliquer(QStringLiteral("C'est exact"));
    while (a.currentPage()->objectName() != QLatin1String("page_annee_sauvegarde")) {
        a.button(QWizard::NextButton)->click();
        ASSERT_NE(a.currentId(), a.pageIds().back());
    }
    a.cb_coffre->click();
    a.coffre_m1->setFocus(Qt::TabFocusReason);
    taper("court");
    a.button(QWizard::NextButton)->click();
    EXPECT_TRUE(a.lbl_refus_mdp->isVisible());
    regarder(a, QStringLiteral("assistant · mot de passe trop court"));
    // The message in view, however small the screen: the page scrolls to it.
    const QWidget* vue = a.currentPage()->findChild<QScrollArea*>()->viewport();
    const QRect message(a.lbl_refus_mdp->mapTo(vue, QPoint(0, 0)), a.lbl_refus_mdp->size());
    EXPECT_TRUE(vue->rect().contains(message)) << message.y() << " / " << vue->height();
    a.coffre_m1->selectAll();
    taper("Quatre-mots-colles-42");
    touche(Qt::Key_Tab);
    taper("Quatre-mots-colles-24");
    a.button(QWizard::NextButton)->click();
    EXPECT_TRUE(a.lbl_refus_mdp->isVisible());
    regarder(a, QStringLiteral("assistant · mots de passe différents"));
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
    q.cliquer(QStringLiteral("Quitter quand même"));
    a.reject();
}

// The vault's ceremony answers each refusal in a box, then is as it was.
TEST_F(Refus, LaCeremonieResteEntiereApresChaqueRefus) {
    const test::Theme theme;
    app::coffre::DialogueCeremonie c;
    activer(c);
    regarder(c, QStringLiteral("cérémonie"));
    auto* activer_coffre = c.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
    activer_coffre->click();
    regarder(c, QStringLiteral("cérémonie · mot de passe faible"));
    c.m1->setText(QString::fromLatin1(MDP));
    activer_coffre->click();
    regarder(c, QStringLiteral("cérémonie · confirmation"));
    c.m2->setText(QString::fromLatin1(MDP));
    activer_coffre->click();
    regarder(c, QStringLiteral("cérémonie · cases"));
    ASSERT_EQ(q.boites().size(), 3u);
    EXPECT_FALSE(c.mdp);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
}

}  // namespace refus

}  // namespace
