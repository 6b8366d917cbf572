// One way of speaking across the windows: every question's buttons name
// what they do, one verb closes a window, field labels carry no colon, a
// required mark always comes with its legend, no word is shouted in
// capitals (nor the demonstration company's data), and the settings save
// from one place on every page.

#include "support/fenetre_test.h"
#include "support/societe_exemple.h"

#include "app/aide/aide.h"
#include "app/annee/ceremonie.h"
#include "app/annee/registre.h"
#include "app/assistant/assistant.h"
#include "app/commun/libelles.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_client.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"
#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/parametres/fenetre_recurrences.h"
#include "app/rapports/dialogue_listes.h"
#include "app/rapports/dialogue_rapport.h"

#include "moteur/demarrage/demo.h"
#include "moteur/documents/fermeture.h"
#include "moteur/securite/reglages_sauvegarde.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>

#include <functional>
#include <memory>
#include <vector>

namespace {

using test::DemandesScriptees;

// Markup is turned into the words the user reads, so that tags and attributes are not taken for
// wording and the end of a label is its last visible character. Plain text comes back untouched.
QString lisible(const QString& texte) {
    return Qt::mightBeRichText(texte) ? QTextDocumentFragment::fromHtml(texte).toPlainText() : texte;
}

// Qt marks a keyboard shortcut with an ampersand, so a button reading "Fermer" may hold "&Fermer".
// The argument is taken by value: the widget's own text does not change.
QString sans_esperluette(QString texte) { return texte.remove(QLatin1Char('&')); }

// Words of three capitals or more that are not acronyms: the program's own
// texts never shout.
QStringList majuscules(const QString& texte) {
    // Compared whole and by case. A new acronym of three capitals or more shown in any window has
    // to be added here, or it is reported as shouted.
    static const QStringList sigles = {"TPS", "TVQ", "TVH", "PDF", "CSV", "NEQ", "USB", "FAQ", "NIP", "RBQ", "OBNL",
                                       "CTI", "RTI", "LUKS", "SQLCipher", "HST", "TVA", "CLUF"};
    // Unicode properties make accented letters count as part of a word for the boundaries too:
    // "FERMÉ" is found whole rather than as "FERM". A word with a small letter or a digit in it,
    // such as "Éditeur" or "TVQ2", does not match.
    static const QRegularExpression mot(QStringLiteral("\\b\\p{Lu}{3,}\\b"),
                                        QRegularExpression::UseUnicodePropertiesOption);
    // A folder's path is the user's (here the test's own folder, whose random
    // name can be all capitals), not the program's wording.
    static const QRegularExpression chemin(QStringLiteral("\\S*/\\S*"));
    // Any run of characters holding a slash goes as a whole, so "/tmp/ABCDEF" gives nothing, and
    // neither does "TPS/TVQ". The copy is needed because replace() changes the string it is called
    // on.
    const QString sans_chemins = QString(texte).replace(chemin, QStringLiteral(" "));
    QStringList trouves;
    for (auto it = mot.globalMatch(sans_chemins); it.hasNext();) {
        const QString m = it.next().captured();
        // A word shouted twice is listed twice; the callers only ask whether the list is empty,
        // then print it.
        if (!sigles.contains(m)) trouves << m;
    }
    return trouves;
}

// What a window shows in words: labels, buttons, boxes' titles, tabs.
QStringList textes_visibles(const QWidget& fenetre) {
    // findChildren goes down through all descendants, shown or not, so a window need not be on
    // screen and its hidden pages are read as well. A page not built yet has no widgets and would
    // be missed.
    QStringList t;
    for (QLabel* l : fenetre.findChildren<QLabel*>()) t << lisible(l->text());
    for (QAbstractButton* b : fenetre.findChildren<QAbstractButton*>()) t << sans_esperluette(b->text());
    for (QGroupBox* g : fenetre.findChildren<QGroupBox*>()) t << g->title();
    for (QTabWidget* o : fenetre.findChildren<QTabWidget*>()) {
        for (int i = 0; i < o->count(); ++i) t << o->tabText(i);
    }
    return t;
}

// The labels of the window's fields: a form's label column and every label
// that names a field (its buddy).
std::vector<QLabel*> libelles_de_champs(const QWidget& fenetre) {
    // A label found both in a form's label column and through its buddy is listed twice. That
    // repeats a line in the report but does not change whether the window passes.
    std::vector<QLabel*> l;
    for (QFormLayout* f : fenetre.findChildren<QFormLayout*>()) {
        for (int r = 0; r < f->rowCount(); ++r) {
            // A row whose field spans both columns has no label item, and a label cell may hold
            // something other than a QLabel: both give a null pointer here and are passed over.
            QLayoutItem* item = f->itemAt(r, QFormLayout::LabelRole);
            if (auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr) l.push_back(label);
        }
    }
    for (QLabel* label : fenetre.findChildren<QLabel*>()) {
        if (label->buddy() != nullptr) l.push_back(label);
    }
    return l;
}

// Every fault of wording in one window, one line each.
QStringList fautes(const QString& nom, const QWidget& fenetre) {
    // Nothing is asserted here: the lines are returned, each starting with the window's name, so
    // that the caller can gather those of several windows into a single failure.
    QStringList f;
    for (const QString& t : textes_visibles(fenetre)) {
        const QStringList m = majuscules(t);
        if (!m.isEmpty()) f << nom + " · en capitales : " + m.join(", ") + " — « " + t.left(60) + " »";
    }
    for (QAbstractButton* b : fenetre.findChildren<QAbstractButton*>()) {
        const QString t = sans_esperluette(b->text());
        // The whole text must be equal: "Non" is refused, but a longer text that merely starts
        // with it is not. fromUtf8 is needed for the accent in the last entry.
        for (const char* mot : {"Sortir", "OK", "Oui", "Non", "Fermer les paramètres"}) {
            if (t == QString::fromUtf8(mot)) f << nom + " · bouton « " + t + " »";
        }
    }
    bool marque = false;
    for (QLabel* l : libelles_de_champs(fenetre)) {
        // Trimmed after the markup is gone, so that "Nom : " is still seen to end with its colon.
        const QString t = lisible(l->text()).trimmed();
        if (t.endsWith(QLatin1Char(':'))) f << nom + " · libellé avec deux-points : « " + t + " »";
        // The asterisk is looked for in the readable text, but the shared mark in the raw one: any
        // markup the mark carries would be lost in the readable text and the comparison would
        // fail.
        if (t.endsWith(QStringLiteral(" *")) && !l->text().contains(app::libelles::marque_obligatoire())) {
            f << nom + " · astérisque hors de la marque commune : « " + t + " »";
        }
    }
    // All labels are searched, not only those of fields, since a mark may stand elsewhere. The
    // rule runs one way: a mark needs a legend, while a legend with no mark is not reported.
    for (QLabel* l : fenetre.findChildren<QLabel*>()) {
        if (l->objectName() != QLatin1String("legende_obligatoire") &&
            l->text().contains(app::libelles::marque_obligatoire())) {
            marque = true;
        }
    }
    if (marque && fenetre.findChildren<QLabel*>(QStringLiteral("legende_obligatoire")).isEmpty()) {
        f << nom + " · une marque d'obligation sans sa légende";
    }
    return f;
}

// A question's buttons as the seam got them: each names its act.
QStringList boutons_muets(const std::vector<app::Boite>& boites) {
    QStringList f;
    for (const app::Boite& b : boites) {
        // A message with a single button, such as an information box with "OK", asks nothing and
        // is let through. A box with the question icon is checked even with one button, and any
        // box with two or more is checked whatever its icon.
        if (b.icone != QMessageBox::Question && b.boutons.size() < 2) continue;
        for (const app::BoutonBoite& bouton : b.boutons) {
            const QString t = sans_esperluette(bouton.texte);
            if (t.isEmpty() || t == "Oui" || t == "Non" || t == "OK") f << "« " + b.titre + " » : « " + t + " »";
        }
    }
    return f;
}

class Vocabulaire : public test::FenetreTest {
protected:
    // The base class goes first because base() is used right after it; the company is committed
    // before any window is opened on it.
    void SetUp() override {
        FenetreTest::SetUp();
        test::entreprise_inscrite_quebec(base());
        base().commit();
    }
};

TEST_F(Vocabulaire, LesFenetresParlentDUneSeuleFacon) {
    moteur::bd::Connexion& c = base();
    app::FenetrePrincipale& principale = ouvrir();
    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> fenetres;
    auto parametres = std::make_unique<app::parametres::DialogueParametres>(*source);
    // The settings otherwise make a page only when it is reached; built all at once, every page is
    // there for findChildren to read.
    parametres->construire_pages();
    fenetres.emplace_back("Paramètres", std::move(parametres));
    fenetres.emplace_back("Client", std::make_unique<app::fiches::DialogueClient>(c));
    fenetres.emplace_back("Article", std::make_unique<app::fiches::DialogueArticle>(c));
    fenetres.emplace_back("Fournisseur", std::make_unique<app::fiches::DialogueFournisseur>(c));
    fenetres.emplace_back("Dépense", std::make_unique<app::fiches::DialogueDepense>(c));
    fenetres.emplace_back("Nouvelle taxe", std::make_unique<app::parametres::DialogueNouvelleTaxe>(c));
    fenetres.emplace_back("Nouveau taux", std::make_unique<app::parametres::DialogueNouveauTaux>(c));
    fenetres.emplace_back("Éditeur", std::make_unique<app::editeur::EditeurFacture>(c));
    fenetres.emplace_back("Années fermées", std::make_unique<app::annee::RegistreAnnees>(
                                                [this]() -> moteur::bd::Connexion& { return base(); }, [] {}));
    fenetres.emplace_back("Récurrentes", std::make_unique<app::parametres::FenetreRecurrences>(
                                             *source, [](QWidget*, std::int64_t) {}));
    fenetres.emplace_back("Fermer l'année", std::make_unique<app::annee::DialogueFermerAnnee>(
                                                moteur::fermeture::Periode{"2025-01-01", "2025-12-31"}));
    fenetres.emplace_back("Rapport", std::make_unique<app::rapports::DialogueRapport>());
    fenetres.emplace_back("Listes", std::make_unique<app::rapports::DialogueListes>());
    fenetres.emplace_back("Petit guide", std::make_unique<app::aide::FenetrePetitGuide>());
    fenetres.emplace_back("FAQ", std::make_unique<app::aide::FenetreFAQ>());
    fenetres.emplace_back("Sécurité", std::make_unique<app::aide::FenetreSecurite>());
    // The faults of all the windows are gathered before the one check, so a single run lists
    // everything there is to reword.
    QStringList f = fautes("Fenêtre principale", principale);
    for (const auto& [nom, fenetre] : fenetres) f << fautes(nom, *fenetre);
    EXPECT_TRUE(f.isEmpty()) << f.join(QLatin1Char('\n')).toStdString();

    // One verb closes: every window that closes has "Fermer", and none
    // another word for it.
    for (const auto& [nom, fenetre] : fenetres) {
        if (nom == "Fermer l'année" || nom == "Rapport" || nom == "Listes") continue;  // they cancel an act
        QStringList boutons;
        for (QAbstractButton* b : fenetre->findChildren<QAbstractButton*>()) boutons << sans_esperluette(b->text());
        // The list must hold an element equal to "Fermer"; a button such as "Fermer l'année" does
        // not count for it.
        EXPECT_TRUE(boutons.contains(QStringLiteral("Fermer"))) << nom.toStdString() << " : "
                                                                 << boutons.join(" | ").toStdString();
    }
}

// Each page's "Enregistrer" stands in the dialog's bottom bar, at one place
// beside "Fermer"; a page with nothing to save says so there; the trade name
// is not marked required, the legal name is, with its legend.
// The pages made as the user reaches them, the dialog already shown (as a
// guided tour does): each foot still holds its "Enregistrer" or its note.
TEST_F(Vocabulaire, UnePageFaiteDialogueOuvertGardeUnSeulPied) {
    app::parametres::DialogueParametres d(*source);
    d.show();
    QCoreApplication::processEvents();
    auto* pieds = test::trouver<QStackedWidget>(d, QStringLiteral("pieds"));
    ASSERT_NE(pieds, nullptr);
    // Walked from the last tab to the first, so that pages are not made in tab order: a foot must
    // be found at its own page's index, whatever the order in which the pages were reached.
    for (int i = d.onglets->count() - 1; i >= 0; --i) {
        SCOPED_TRACE(d.onglets->tabText(i).toStdString());
        d.onglets->setCurrentIndex(i);
        QCoreApplication::processEvents();
        int enregistrer = 0;
        // Only this page's foot is searched. The sum below passes for 1 + 0 or 0 + 1, and fails
        // for 0 + 0, for 1 + 1 and for two buttons.
        for (QPushButton* b : pieds->widget(i)->findChildren<QPushButton*>()) {
            if (QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("Enregistrer")) ++enregistrer;
            EXPECT_FALSE(b->autoDefault()) << "Entrée dans un champ ne doit pas l'enfoncer";
        }
        const auto notes = pieds->widget(i)->findChildren<QLabel*>(QStringLiteral("lbl_sans_enregistrer")).size();
        EXPECT_EQ(enregistrer + notes, 1) << "un « Enregistrer » ou la note, jamais les deux ni aucun";
    }
}

TEST_F(Vocabulaire, LesParametresEnregistrentAuMemeEndroitSurChaquePage) {
    app::parametres::DialogueParametres d(*source);
    d.construire_pages();
    d.show();
    // A fixed size, set once before the loop, so that the positions measured from page to page can
    // be compared.
    d.resize(900, 700);
    auto* pieds = test::trouver<QStackedWidget>(d, QStringLiteral("pieds"));
    ASSERT_NE(pieds, nullptr);
    QPushButton* fermer = test::trouver<QPushButton>(d, QStringLiteral("b_fermer"));
    ASSERT_NE(fermer, nullptr);
    // Empty until the first page with a button sets it; the later pages are compared with that
    // one.
    std::optional<QPoint> place;
    int avec_enregistrer = 0;
    for (int i = 0; i < d.onglets->count(); ++i) {
        SCOPED_TRACE(d.onglets->tabText(i).toStdString());
        d.onglets->setCurrentIndex(i);
        QCoreApplication::processEvents();
        EXPECT_EQ(pieds->currentIndex(), i);
        for (QPushButton* b : d.onglets->widget(i)->findChildren<QPushButton*>()) {
            EXPECT_NE(QString(b->text()).remove(QLatin1Char('&')), QStringLiteral("Enregistrer")) << "dans la page même";
        }
        QList<QPushButton*> enregistrer;
        for (QPushButton* b : pieds->widget(i)->findChildren<QPushButton*>()) {
            if (QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("Enregistrer")) enregistrer << b;
        }
        const bool note = !pieds->widget(i)->findChildren<QLabel*>(QStringLiteral("lbl_sans_enregistrer")).isEmpty();
        // Two booleans that must differ: one button with a note gives true and true, neither gives
        // false and false, and both cases fail.
        EXPECT_NE(enregistrer.size() == 1, note) << "un « Enregistrer » ou la note, jamais les deux ni aucun";
        if (enregistrer.size() != 1) continue;
        ++avec_enregistrer;
        EXPECT_TRUE(enregistrer.front()->isVisible());
        // Each button has its own page's foot as ancestor, so its position is brought to the
        // dialog's coordinates before comparing. The dialog must be shown, or isVisible() above
        // would be false.
        const QPoint ici = enregistrer.front()->mapTo(&d, QPoint(0, 0));
        if (!place) place = ici;
        EXPECT_EQ(ici, *place);
        EXPECT_LT(ici.x(), fermer->mapTo(&d, QPoint(0, 0)).x());
    }
    // Also proves that the loop measured something: without it, pages holding only notes would all
    // pass. The number changes when a page gains or loses its button.
    EXPECT_EQ(avec_enregistrer, 5);

    // Looks for the field's label in the first page's forms. An unknown field gives an empty
    // string, which makes the expectations below fail instead of following a null pointer.
    const auto libelle = [&](const char* champ) {
        QWidget* w = test::trouver<QWidget>(d, QString::fromLatin1(champ));
        for (QFormLayout* f : d.onglets->widget(0)->findChildren<QFormLayout*>()) {
            if (auto* l = qobject_cast<QLabel*>(f->labelForField(w))) return l->text();
        }
        return QString();
    };
    // Compared with the raw text, so a required mark added to the label would break the equality.
    EXPECT_EQ(libelle("nom_commercial"), QStringLiteral("Nom commercial"));
    EXPECT_TRUE(libelle("nom_legal").contains(app::libelles::marque_obligatoire())) << libelle("nom_legal").toStdString();
    EXPECT_EQ(d.onglets->widget(0)->findChildren<QLabel*>(QStringLiteral("legende_obligatoire")).size(), 1);
}

// The questions the issue named, asked as the user meets them: the year-end
// explanation and its confirmation, the package offer, the closing
// question, the assistant's name check. Each button says what it does.
TEST_F(Vocabulaire, LesQuestionsNommentLeursActes) {
    namespace sv = moteur::sauvegarde;
    // Set before the main window opens: this mode is what the closing question further down relies
    // on.
    sv::ecrire_reglages(base(), {sv::MODE_DEMANDER, chemin("copies").string(), ""});
    app::FenetrePrincipale& f = ouvrir();
    {
        DemandesScriptees d;
        // The answers are used in the order the boxes come: the explanation, the confirmation,
        // then the message that the year is closed. The dialog between them is accepted by the
        // function rather than clicked.
        d.executer_avec([](QDialog&) { return int(QDialog::Accepted); })
            .cliquer(QMessageBox::Yes)
            .cliquer(QStringLiteral("Fermer l'année"))
            .cliquer(QStringLiteral("Plus tard"));
        f._fermer_annee();
        // An ASSERT, because the boxes are then read by index.
        ASSERT_EQ(d.boites().size(), 3U);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Fermer l'année — comprendre"));
        EXPECT_EQ(d.boite_no(0).boutons[0].texte, QStringLiteral("Continuer"));
        EXPECT_EQ(d.boite_no(2).titre, QStringLiteral("Année fermée ✅"));
        EXPECT_EQ(boutons_muets(d.boites()), QStringList());
        // One row shows that the year was really closed, and not only that the questions were
        // asked.
        EXPECT_EQ(base().valeur("SELECT COUNT(*) FROM exercice").entier(), 1);
    }
    {
        // The change comes before close(), so that there is something to save when the question is
        // asked.
        changer_apres_ouverture();
        DemandesScriptees d;
        d.cliquer(QStringLiteral("Annuler"));
        // "Annuler" must keep the window open: close() returns false when the closing is refused.
        EXPECT_FALSE(f.close());
        ASSERT_EQ(d.boites().size(), 1U);
        QStringList textes;
        for (const app::BoutonBoite& b : d.boite_no(0).boutons) textes << b.texte;
        EXPECT_EQ(textes, (QStringList{"Sauvegarder et quitter", "Quitter sans sauvegarder", "Annuler"}));
    }
    {
        app::assistant::AssistantConfiguration a(base());
        a.nom_legal->setText(QStringLiteral("Bouleau inc."));
        DemandesScriptees d;
        d.cliquer(QStringLiteral("Corriger"));
        // Choosing to correct the name must make the check return false.
        EXPECT_FALSE(a._valide_entreprise());
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Vérifiez votre nom"));
        EXPECT_EQ(boutons_muets(d.boites()), QStringList());
    }
}

// The demonstration company as the program builds it at its first start:
// what its cards, lists, editor and printed documents show of its data
// does not shout either.
class VocabulaireDemo : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        // The demonstration mode is switched on before the company is prepared, both with the same
        // variant.
        moteur::chemins::activer_mode_demo("complete");
        moteur::demo::preparer("complete");
    }
};

TEST_F(VocabulaireDemo, LaCompagnieDeDemonstrationNeCriePas) {
    // Each query gives two columns in this order: what identifies the row in the report, then the
    // text to check. The loop reads them by position, so a new query must keep to it.
    const std::vector<std::pair<const char*, const char*>> textes{
        {"note du client", "SELECT nom, note_interne FROM client"},
        {"note de facturation", "SELECT nom, note_facture FROM client"},
        {"motif d'exonération", "SELECT nom, motif_exoneration FROM client"},
        {"motif d'exemption", "SELECT cible_id, motif FROM exemption_taxe"},
        {"article", "SELECT code, libelle_court FROM article"},
        {"description d'article", "SELECT code, description FROM article"},
        {"note de document", "SELECT id, note_interne FROM facture"},
        {"note au client", "SELECT id, note_client FROM facture"},
        {"ligne de document", "SELECT facture_id, description FROM ligne_facture"},
        {"note du fournisseur", "SELECT nom, notes FROM fournisseur"},
        {"dépense", "SELECT id, description FROM depense"},
        {"ligne de dépense", "SELECT depense_id, description FROM depense_ligne"},
    };
    QStringList f;
    int notes = 0;
    for (const auto& [quoi, sql] : textes) {
        for (const moteur::bd::Ligne& l : base().executer(sql).lignes) {
            // Many of these texts are optional; a null one has nothing to read.
            if (l[1].est_nul()) continue;
            const QString t = l[1].qtexte();
            // Counted before the capitals are looked at, so that a note without any, which leaves
            // the loop just below, still counts.
            notes += t.startsWith(QStringLiteral("Cas de démo — ")) ? 1 : 0;
            const QStringList m = majuscules(t);
            if (m.isEmpty()) continue;
            f << QString::fromUtf8(quoi) + " " + l[0].qtexte() + " · en capitales : " + m.join(", ") + " — « " +
                     t.left(60) + " »";
        }
    }
    EXPECT_TRUE(f.isEmpty()) << f.join(QLatin1Char('\n')).toStdString();
    // Every client and every case document explains itself: all were read.
    EXPECT_EQ(notes, 7 + 5);
}

}  // namespace
