// What a screen reader hears in the main window, the editor and the
// settings: every control Tab reaches has a name in plain words (its label's
// or what it does), a drop-down is named by its label and not by its value,
// and every one is in the tree the reader walks.

#include "support/placer.h"
#include "support/fenetre_test.h"
#include "support/theme.h"

#include "app/assistant/assistant.h"
#include "app/commun/accessibilite.h"
#include "app/commun/style.h"
#include "app/demarrage/cluf.h"
#include "app/editeur/editeur_facture.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/demarrage/demo.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QLineEdit>
#include <QTabWidget>

#include <set>

namespace {

using test::laisser_placer;

// A control the keyboard reaches in its window as it shows now.
bool atteint(const QWidget* w) {
    if (!w->isVisible() || !w->isEnabled() || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) return false;
    if (w->focusProxy() != nullptr) return false;
    // A drop-down's or a spin box's own line is heard through its owner.
    const QWidget* parent = w->parentWidget();
    return !(qobject_cast<const QLineEdit*>(w) &&
             (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent)));
}

// Inside a list or a grid: the reader hears it through the grid's cells.
bool dans_une_grille(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(p) && p != w) return true;
    }
    return false;
}

// The objects of the reader's tree under `racine`, the cells of tables aside.
void parcourir(QAccessibleInterface* racine, std::set<const QObject*>& vus, int profondeur = 0) {
    if (racine == nullptr || profondeur > 60) return;
    if (racine->object() != nullptr) vus.insert(racine->object());
    const QAccessible::Role role = racine->role();
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree) return;
    for (int i = 0; i < racine->childCount(); ++i) parcourir(racine->child(i), vus, profondeur + 1);
}

// What the reader would get wrong in `fenetre` as it shows now, one line each.
QStringList fautes(QWidget& fenetre, const QString& ou) {
    std::set<const QObject*> arbre;
    parcourir(QAccessible::queryAccessibleInterface(&fenetre), arbre);
    QStringList f;
    for (QWidget* w : fenetre.findChildren<QWidget*>()) {
        if (!atteint(w)) continue;
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        const QString nom = i->text(QAccessible::Name);
        const QString qui = ou + QStringLiteral(" · ") + QString::fromLatin1(w->metaObject()->className()) +
                            QStringLiteral(" « ") + w->objectName() + QStringLiteral(" » nommé « ") + nom +
                            QStringLiteral(" »");
        if (nom.trimmed().isEmpty()) f << qui + QStringLiteral(" : sans nom");
        if (nom.contains(QLatin1Char('<'))) f << qui + QStringLiteral(" : du code HTML");
        if (nom.trimmed() == QStringLiteral("ⓘ")) f << qui + QStringLiteral(" : ne dit pas ce qu'il explique");
        if (qobject_cast<QComboBox*>(w) && app::accessibilite::nom(w).isEmpty()) {
            f << qui + QStringLiteral(" : liste nommée par sa valeur");
        }
        if (!dans_une_grille(w) && arbre.count(w) == 0) f << qui + QStringLiteral(" : absent de l'arbre");
    }
    return f;
}

// Every page of every tab of `fenetre`, the nested ones too, one after the
// other, as the user brings it forward.
QStringList fautes_page_par_page(QWidget& fenetre, const QString& ou) {
    QStringList f = fautes(fenetre, ou);
    for (QTabWidget* onglets : fenetre.findChildren<QTabWidget*>()) {
        const int avant = onglets->currentIndex();
        for (int i = 0; i < onglets->count(); ++i) {
            onglets->setCurrentIndex(i);
            laisser_placer();
            f << fautes(fenetre, ou + QStringLiteral(" › ") + onglets->tabText(i));
        }
        onglets->setCurrentIndex(avant);
    }
    f.removeDuplicates();
    return f;
}

class NomsAccessibles : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        demonstration_complete();
    }
    const test::Theme theme_;
};

TEST_F(NomsAccessibles, FenetrePrincipaleEditeurEtParametresSontNommes) {
    ouvrir();
    fen->show();
    laisser_placer();
    QStringList f = fautes_page_par_page(*fen, QStringLiteral("principale"));

    // "✉ Un problème?" sits in the menu bar's corner, which the reader's tree skips.
    std::set<const QObject*> arbre;
    parcourir(QAccessible::queryAccessibleInterface(fen.get()), arbre);
    bool probleme = false;
    for (const QObject* o : arbre) {
        if (o->objectName() == QStringLiteral("_coin_bug")) probleme = true;
    }
    EXPECT_TRUE(probleme) << "« ✉ Un problème? » absent de l'arbre";

    {
        app::editeur::EditeurFacture nouvelle(base());
        nouvelle.show();
        laisser_placer();
        f << fautes_page_par_page(nouvelle, QStringLiteral("nouvelle facture"));
    }
    const std::int64_t brouillon =
        base().valeur("SELECT id FROM facture WHERE statut='brouillon' AND type_doc='facture' LIMIT 1").entier();
    {
        app::editeur::EditeurFacture editeur(base(), brouillon);
        editeur.show();
        laisser_placer();
        f << fautes_page_par_page(editeur, QStringLiteral("brouillon"));
    }

    app::parametres::DialogueParametres parametres(*source);
    parametres.show();
    parametres.resize(1024, 900);
    laisser_placer();
    f << fautes_page_par_page(parametres, QStringLiteral("paramètres"));
    EXPECT_TRUE(f.isEmpty()) << f.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

namespace {

QString nom_entendu(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

// The start-up's own windows: the licence's text and signature, the
// assistant's backup places, year end and password fields.
TEST_F(NomsAccessibles, ContratEtAssistantSontNommes) {
    app::demarrage::DialogueCLUF cluf(base());
    EXPECT_EQ(nom_entendu(cluf.texte), QStringLiteral("Texte du contrat de licence"));
    EXPECT_EQ(nom_entendu(cluf.nom), QStringLiteral("Nom de la personne qui accepte :"));

    app::assistant::AssistantConfiguration a(base());
    const struct {
        QWidget* champ;
        const char* nom;
    } cas[] = {{a.dossier_sv, "Dossier de sauvegarde"},
               {a.dossier_sv2, "2e endroit"},
               {a.coffre_m1, "Mot de passe"},
               {a.coffre_m2, "Confirmez-le"},
               {a.fin_jour, "Jour de la fin de votre année"},
               {a.fin_mois, "Mois de la fin de votre année"}};
    for (const auto& k : cas) EXPECT_EQ(nom_entendu(k.champ), QString::fromUtf8(k.nom)) << k.nom;
}

}  // namespace
