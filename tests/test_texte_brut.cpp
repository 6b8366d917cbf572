// Text the user typed is shown as typed: a company, client, supplier,
// article, category, note and folder whose names are markup (an image of a
// local file, bold) never draw that markup, in the message boxes and input
// dialogs of the door, nor in the labels, views and tooltips of the windows
// that show those names.

#include "support/fenetre_test.h"

#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/commun/page_differee.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_client.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/principale/a_propos.h"

#include "moteur/commun/decimal.h"
#include "moteur/documents/factures.h"
#include "moteur/stockage/config.h"

#include "support/societe_exemple.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

namespace f = moteur::factures;
using moteur::Decimal;

// Markup a hostile user types as a name: read as rich text, it loads and
// draws a file of the computer.
const QString PIEGE = QStringLiteral("<img src='file:///tmp/piege.png'><b>Gras</b>");
const std::string PIEGE_STD = PIEGE.toStdString();

bool lu_comme_balisage(const QString& texte, Qt::TextFormat format) {
    if (!texte.contains(QLatin1String("<img"))) return false;
    return format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(texte));
}

// An image of the trap drawn by a rich-text document.
bool dessine_le_piege(const QTextDocument& document) {
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && format.toImageFormat().name().contains(QLatin1String("piege"))) return true;
        }
    }
    return false;
}

// The tooltips of a model's items that would be read as markup.
void bulles_du_modele(const QAbstractItemModel* modele, const QString& ou, QStringList& fautes) {
    if (modele == nullptr) return;
    for (int r = 0; r < modele->rowCount(); ++r) {
        for (int c = 0; c < modele->columnCount(); ++c) {
            const QString bulle = modele->data(modele->index(r, c), Qt::ToolTipRole).toString();
            if (lu_comme_balisage(bulle, Qt::AutoText)) fautes << ou + QStringLiteral(" (bulle) : ") + bulle;
        }
    }
}

// Every place under `racine` (itself included) where the trap would be read
// as markup: labels, rich-text views, tooltips of widgets and of items.
QStringList balisage_lu(QWidget& racine) {
    app::construire_pages_differees(racine);
    QList<QWidget*> widgets = racine.findChildren<QWidget*>();
    widgets.prepend(&racine);
    QStringList fautes;
    for (QWidget* w : widgets) {
        const QString ou = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
        if (lu_comme_balisage(w->toolTip(), Qt::AutoText)) fautes << ou + QStringLiteral(" (bulle) : ") + w->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w); l && lu_comme_balisage(l->text(), l->textFormat())) {
            fautes << ou + QStringLiteral(" : ") + l->text();
        }
        if (auto* t = qobject_cast<QTextEdit*>(w); t && dessine_le_piege(*t->document())) {
            fautes << ou + QStringLiteral(" : image dessinée");
        }
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) bulles_du_modele(v->model(), ou, fautes);
        if (auto* c = qobject_cast<QComboBox*>(w)) bulles_du_modele(c->model(), ou, fautes);
    }
    return fautes;
}

// One fault a line, for the test's report.
std::string lignes(const QStringList& fautes) { return fautes.join(QLatin1Char('\n')).toStdString(); }

// The boxes the door was asked for, built as the real door builds them.
QStringList balisage_des_boites(const test::DemandesScriptees& d) {
    QStringList fautes;
    for (const app::Boite& b : d.boites()) {
        QMessageBox mb;
        app::garnir_boite(mb, b);
        fautes << balisage_lu(mb);
    }
    return fautes;
}

class TexteBrut : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        remplir();
    }

    // A company whose every name and note is the trap.
    void remplir() {
        test::entreprise_inscrite_quebec(base());
        base().executer("UPDATE emetteur SET nom_legal=?, nom_commercial=?, adresse=?, texte_pied=?, "
                        "instructions_paiement=?",
                        {PIEGE_STD, PIEGE_STD + " inc.", PIEGE_STD, PIEGE_STD, PIEGE_STD});
        base().executer("INSERT INTO client (nom, compagnie, adresse, a_savoir, note_interne, note_facture, actif) "
                        "VALUES (?,?,?,?,?,?,1)",
                        {PIEGE_STD, PIEGE_STD, PIEGE_STD, PIEGE_STD, PIEGE_STD, PIEGE_STD});
        client_ = base().dernier_id();
        base().executer("INSERT INTO note_client (client_id, texte) VALUES (?,?)", {client_, PIEGE_STD});
        base().executer("INSERT INTO adresse_livraison (client_id, nom, adresse) VALUES (?,?,?)",
                        {client_, PIEGE_STD, PIEGE_STD});
        base().executer("INSERT INTO fournisseur (nom, adresse, notes, categorie_defaut) VALUES (?,?,?,?)",
                        {PIEGE_STD, PIEGE_STD, PIEGE_STD, PIEGE_STD});
        fournisseur_ = base().dernier_id();
        base().executer("INSERT INTO categorie_depense (nom, groupe, no_compte, info) VALUES (?, 'frais', ?, ?)",
                        {PIEGE_STD, PIEGE_STD, PIEGE_STD});
        base().executer("INSERT INTO article (code, libelle_court, description, unite, prix_unitaire, fournisseur_id) "
                        "VALUES ('P1', ?, ?, ?, '10', ?)",
                        {PIEGE_STD, PIEGE_STD, PIEGE_STD, fournisseur_});
        article_ = base().dernier_id();
        base().executer("INSERT INTO methode_paiement (nom) VALUES (?)", {PIEGE_STD});
        base().executer("INSERT INTO mode_livraison (nom) VALUES (?)", {PIEGE_STD});
        base().executer("INSERT INTO depense (date_depense, fournisseur_id, no_facture, description, categorie, "
                        "montant_total, methode) VALUES ('2026-06-01', ?, ?, ?, ?, '114.98', ?)",
                        {fournisseur_, PIEGE_STD, PIEGE_STD, PIEGE_STD, PIEGE_STD});
        depense_ = base().dernier_id();
        brouillon_ = document();
        emise_ = document();
        f::finaliser(base(), emise_, std::string("2026-06-10"));
        moteur::config::ecrire(base(), "sauvegarde",
                               {{"mode", "demander"}, {"dossier", "/tmp/" + PIEGE_STD}, {"dossier2", "/tmp/" + PIEGE_STD}});
        base().commit();
    }
    std::int64_t document() {
        const std::int64_t id = f::creer_brouillon(base(), client_);
        f::ajouter_ligne(base(), id, PIEGE_STD, Decimal(2), Decimal(50));
        base().executer("UPDATE facture SET note_interne=?, note_client=?, bon_commande=?, livre_a_nom=?, "
                        "livre_a_adresse=? WHERE id=?",
                        {PIEGE_STD, PIEGE_STD, PIEGE_STD, PIEGE_STD, PIEGE_STD, id});
        base().commit();
        return id;
    }

    std::int64_t client_ = 0;
    std::int64_t fournisseur_ = 0;
    std::int64_t article_ = 0;
    std::int64_t depense_ = 0;
    std::int64_t brouillon_ = 0;
    std::int64_t emise_ = 0;
};

}  // namespace

// The door's boxes and input dialogs: the question of the expense card that
// names a new supplier, and a box and an input dialog of each kind.
TEST_F(TexteBrut, BoitesEtSaisiesDeLaPorte) {
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::No);
        app::fiches::DialogueDepense carte(base());
        test::trouver<QComboBox>(carte, QStringLiteral("fournisseur"))->setCurrentText(PIEGE + QStringLiteral(" 2"));
        test::trouver<QLineEdit>(carte, QStringLiteral("montant"))->setText(QStringLiteral("10"));
        carte._sauver();
        ASSERT_FALSE(d.boites().empty());
        EXPECT_TRUE(d.boite_no(0).texte.contains(PIEGE));
        EXPECT_EQ(lignes(balisage_des_boites(d)), "");
    }
    app::Boite b;
    b.titre = PIEGE;
    b.texte = QStringLiteral("Supprimer « %1 »?").arg(PIEGE);
    b.texte_informatif = PIEGE;
    b.boutons = {app::BoutonBoite::standard_(QMessageBox::Ok)};
    QMessageBox mb;
    app::garnir_boite(mb, b);
    EXPECT_EQ(lignes(balisage_lu(mb)), "");
    // Shown as written, but for the no-break spaces of French punctuation.
    EXPECT_EQ(QString(mb.text()).replace(QChar(0x00A0), QLatin1Char(' ')), b.texte);

    QInputDialog saisie;
    app::garnir_saisie(saisie, QStringLiteral("Renommer"), QStringLiteral("Nouveau nom de « %1 » :").arg(PIEGE));
    EXPECT_EQ(lignes(balisage_lu(saisie)), "");
    EXPECT_EQ(saisie.labelText(), QStringLiteral("Nouveau nom de « %1 » :").arg(PIEGE));
}

// Every window that shows the company's names and notes, built on them.
TEST_F(TexteBrut, FenetresQuiMontrentLesNoms) {
    test::DemandesScriptees d;
    struct Cas {
        const char* quoi;
        std::function<std::unique_ptr<QWidget>()> construire;
    };
    const std::vector<Cas> cas{
        {"fenêtre principale",
         [&]() -> std::unique_ptr<QWidget> {
             auto& fenetre = ouvrir();
             if (QTabWidget* onglets = fenetre.onglets()) {
                 for (int i = 0; i < onglets->count(); ++i) onglets->setCurrentIndex(i);
             }
             return nullptr;
         }},
        {"à propos", [&] { return std::make_unique<app::_FenetreAPropos>(fen->_page_a_propos()); }},
        {"fiche client", [&] { return std::make_unique<app::fiches::DialogueClient>(base(), client_); }},
        {"fiche fournisseur", [&] { return std::make_unique<app::fiches::DialogueFournisseur>(base(), fournisseur_); }},
        {"fiche article", [&] { return std::make_unique<app::fiches::DialogueArticle>(base(), article_); }},
        {"fiche dépense", [&] { return std::make_unique<app::fiches::DialogueDepense>(base(), depense_); }},
        {"éditeur", [&] { return std::make_unique<app::editeur::EditeurFacture>(base(), brouillon_); }},
        {"aperçu", [&] { return std::make_unique<app::apercu::ApercuFacture>(base(), emise_); }},
        {"paiement", [&] { return std::make_unique<app::apercu::DialoguePaiement>(base(), emise_, nullptr); }},
        {"paramètres", [&] { return std::make_unique<app::parametres::DialogueParametres>(*source); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        std::unique_ptr<QWidget> fenetre = c.construire();
        EXPECT_EQ(lignes(balisage_lu(fenetre ? *fenetre : static_cast<QWidget&>(*fen))), "");
    }
    EXPECT_EQ(lignes(balisage_des_boites(d)), "");
}
