// What a screen reader hears in the main window, the editor and the
// settings: every control Tab reaches has a name in plain words (its label's
// or what it does), a drop-down is named by its label and not by its value,
// and every one is in the tree the reader walks.

#include "support/placer.h"
#include "support/fenetre_test.h"
#include "support/noms_entendus.h"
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

using test::noms::fautes_page_par_page;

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
    const std::set<const QObject*> arbre = test::noms::arbre_entendu(*fen);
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
