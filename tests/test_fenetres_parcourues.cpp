// Every window opened on the complete demonstration company, every page and
// tab of it reached with the keys: no widget of theirs ever shows as a
// window of its own (it would take the activation, and the keyboard with
// it), and every text of several lines lets Tab go on to the next field
// instead of typing a tab into a text that prints.

#include "support/clavier.h"
#include "support/fenetre_test.h"
#include "support/placer.h"

#include "app/annee/registre.h"
#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/assistant/assistant.h"
#include "app/coffre/ceremonie.h"
#include "app/coffre/dialogue_deverrouillage.h"
#include "app/demarrage/cluf.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_client.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"
#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/parametres/fenetre_recurrences.h"
#include "app/probleme/probleme.h"
#include "app/rapports/dialogue_listes.h"
#include "app/rapports/dialogue_rapport.h"

#include "moteur/stockage/chemins.h"


#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

using namespace test::clavier;
using test::laisser_placer;

// Says each widget that shows as a window although it is none: a widget
// shown before it has a parent, or taken out of its layout.
class FenetresDeTrop : public QObject {
public:
    FenetresDeTrop() { qApp->installEventFilter(this); }
    ~FenetresDeTrop() override { qApp->removeEventFilter(this); }
    FenetresDeTrop(const FenetresDeTrop&) = delete;
    FenetresDeTrop& operator=(const FenetresDeTrop&) = delete;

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
    // reached with Ctrl+Tab, the window still active and a field focused.
    void parcourir(QWidget& fenetre, const QString& ou) {
        activer(fenetre);
        laisser_placer();
        fautes << textes_qui_prennent_tab(fenetre, ou);
        auto* onglets = fenetre.findChild<QTabWidget*>();
        if (onglets == nullptr || qobject_cast<QMainWindow*>(&fenetre) != nullptr) return;
        for (int i = 1; i < onglets->count(); ++i) {
            touche(Qt::Key_Tab, Qt::ControlModifier);
            laisser_placer();
            const QString page = ou + QStringLiteral(" › ") + onglets->tabText(onglets->currentIndex());
            ASSERT_EQ(onglets->currentIndex(), i) << page.toStdString();
            ASSERT_EQ(QApplication::activeWindow(), &fenetre) << page.toStdString() << " : la fenêtre n'est plus active";
            ASSERT_NE(QApplication::focusWidget(), nullptr) << page.toStdString() << " : aucun champ n'a le focus";
            fautes << textes_qui_prennent_tab(fenetre, page);
        }
    }

    QStringList fautes;
};

TEST_F(FenetresParcourues, AucunWidgetNeSeMontreEnFenetreEtChaqueTexteLongLaisseAllerTab) {
    FenetresDeTrop trop;
    app::FenetrePrincipale& principale = ouvrir();
    parcourir(principale, QStringLiteral("principale"));
    for (int i = 0; i < principale.onglets()->count(); ++i) {
        principale.onglets()->setCurrentIndex(i);
        laisser_placer();
        fautes << textes_qui_prennent_tab(principale, principale.onglets()->tabText(i));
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
        {"récurrences", [&] { return std::make_unique<app::parametres::FenetreRecurrences>(*source, [](QWidget*, std::int64_t) {}); }},
        {"années fermées", [&] { return std::make_unique<app::annee::RegistreAnnees>([this]() -> moteur::bd::Connexion& { return base(); }, [] {}); }},
        {"nouvelle taxe", [&] { return std::make_unique<app::parametres::DialogueNouvelleTaxe>(base()); }},
        {"nouveau taux", [&] { return std::make_unique<app::parametres::DialogueNouveauTaux>(base()); }},
        {"rapport", [&] { return std::make_unique<app::rapports::DialogueRapport>(); }},
        {"listes", [&] { return std::make_unique<app::rapports::DialogueListes>(); }},
        {"contrat", [&] { return std::make_unique<app::demarrage::DialogueCLUF>(base()); }},
        {"bienvenue", [&] { return std::make_unique<app::demarrage::DialogueBienvenue>(moteur::chemins::chemin_bd()); }},
        {"coffre", [&] { return std::make_unique<app::coffre::DialogueCeremonie>(); }},
        {"déverrouillage", [&] { return std::make_unique<app::coffre::DialogueDeverrouillage>(); }},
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

}  // namespace
