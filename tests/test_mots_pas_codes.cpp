// The codes the base stores never reach the screen: the catalogue, the
// recurring invoices, the client card, the first-run assistant and the closed
// years show words, the same words wherever a code is chosen or shown.

#include "app/annee/registre.h"
#include "app/assistant/assistant.h"
#include "app/fiches/fiche_client.h"
#include "app/onglets/onglet_catalogue.h"
#include "app/parametres/fenetre_recurrences.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"

#include "support/base_active.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

namespace f = moteur::factures;

// The order of the codes matters: the catalogue test nests TYPES around NATURES when it inserts,
// and its expected columns follow from that. TYPES, NATURES and FREQUENCES are both written to the
// base and searched for on screen, so a code added to one of them also changes the words a test
// expects.
const QStringList TYPES{"service", "bien", "texte"};
const QStringList NATURES{"taxable", "detaxee", "exoneree"};
const QStringList FREQUENCES{"hebdomadaire", "quinzaine", "mensuelle", "trimestrielle", "annuelle"};
const QStringList BASES{"sous_total", "sous_total_plus_taxes_avant"};

// Every text a window shows: labels, buttons, table cells and headers, list
// entries, drop-down entries.
QStringList textes_visibles(const QWidget& fenetre) {
    // findChildren goes down the whole tree and returns hidden widgets too, so a window is read in
    // full without being shown.
    QStringList textes;
    for (const QLabel* l : fenetre.findChildren<QLabel*>()) textes << l->text();
    for (const QAbstractButton* b : fenetre.findChildren<QAbstractButton*>()) textes << b->text();
    // An item is null where none was set, for instance in a cell that only holds a widget. A
    // drop-down placed in a cell is still read by the last loop, being a descendant of the table.
    for (const QTableWidget* t : fenetre.findChildren<QTableWidget*>()) {
        for (int c = 0; c < t->columnCount(); ++c)
            if (const QTableWidgetItem* entete = t->horizontalHeaderItem(c)) textes << entete->text();
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (const QTableWidgetItem* cellule = t->item(r, c)) textes << cellule->text();
    }
    for (const QListWidget* l : fenetre.findChildren<QListWidget*>())
        for (int i = 0; i < l->count(); ++i) textes << l->item(i)->text();
    // Each entry counts, not just the current one. Only the display text is read: a code may stay
    // in the entry's data.
    for (const QComboBox* c : fenetre.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i) textes << c->itemText(i);
    return textes;
}

// No text is a stored code, nor holds one as a word of its own.
void sans_codes(const QWidget& fenetre, const QStringList& codes) {
    // The match is case-sensitive and needs whitespace, a parenthesis or an end of the text on
    // both sides: for the code "service", "Bien (service)" fails while "Service" and "services"
    // pass.
    for (const QString& texte : textes_visibles(fenetre))
        for (const QString& code : codes)
            EXPECT_FALSE(texte.contains(QRegularExpression(QStringLiteral("(^|[\\s(])") + code + QStringLiteral("($|[\\s)])"))))
                << texte.toStdString() << " montre " << code.toStdString();
}

// Each row must have an item in column c, as its text is read directly.
QStringList colonne(const QTableWidget* t, int c) {
    QStringList l;
    for (int r = 0; r < t->rowCount(); ++r) l << t->item(r, c)->text();
    return l;
}

class MotsPasCodes : public test::BaseActive {
protected:
    std::int64_t client(const std::string& nom) {
        return conn().executer("INSERT INTO client (nom) VALUES (?)", {nom}).dernier_id;
    }
    // Creates a draft through the program's own function, then turns it into a recurring model by
    // update, with the frequency written as its raw stored code.
    std::int64_t modele(std::int64_t client_id, const std::string& frequence) {
        const std::int64_t id = f::creer_brouillon(conn(), client_id);
        conn().executer("UPDATE facture SET est_recurrente=1, frequence=?, prochaine_echeance='2026-07-01' WHERE id=?",
                        {frequence, id});
        conn().commit();
        return id;
    }
};

}  // namespace

TEST_F(MotsPasCodes, LeCatalogueDitBienServiceTexteEtLaNature) {
    int n = 0;
    // Nine articles, A-1 to A-9: the type changes every three and the nature at each one, so A-4
    // is "bien" and "taxable". With a single digit, sorting by code gives the same order as
    // insertion.
    for (const QString& type : TYPES)
        for (const QString& nature : NATURES)
            conn().executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, nature) VALUES (?,?,?,?,?)",
                            {"A-" + std::to_string(++n), "Article", type, "10", nature});
    conn().commit();
    app::onglets::OngletCatalogue onglet(conn());
    sans_codes(onglet, TYPES + NATURES);
    // Rows are compared by position, so the tab has to list the articles in that order; mid()
    // leaves out whatever follows the rows compared.
    EXPECT_EQ(colonne(onglet.tbl_art(), 3).mid(0, 9),
              (QStringList{"Service", "Service", "Service", "Bien", "Bien", "Bien", "Texte", "Texte", "Texte"}));
    EXPECT_EQ(colonne(onglet.tbl_art(), 5).mid(0, 3), (QStringList{"Taxable", "Détaxée", "Exonérée"}));
}

TEST_F(MotsPasCodes, LesRecurrencesDisentLeurFrequenceEnMots) {
    const std::int64_t id = client("Boulangerie Soleil");
    for (const QString& frequence : FREQUENCES) modele(id, frequence.toStdString());
    app::parametres::FenetreRecurrences fenetre(*source_, {});
    sans_codes(fenetre, FREQUENCES);
    // Sorted so that the order of the window's rows does not matter; the expected list has to be
    // kept sorted too. "Aux 2 semaines" stands for the code "quinzaine".
    QStringList mots = colonne(fenetre.table, 1);
    mots.sort();
    EXPECT_EQ(mots, (QStringList{"Annuelle", "Aux 2 semaines", "Hebdomadaire", "Mensuelle", "Trimestrielle"}));

    // The client card agrees the frequency with "Modèle" ("hebdomadaire"
    // is then the word itself).
    app::fiches::DialogueClient fiche(conn(), id);
    ASSERT_NE(fiche.liste_rec, nullptr);
    QStringList lignes;
    // Keeps what precedes the first " — " and drops the rest of the line. The card does not go
    // through sans_codes, which would reject "Modèle hebdomadaire".
    for (int i = 0; i < fiche.liste_rec->count(); ++i) lignes << fiche.liste_rec->item(i)->text().section(" — ", 0, 0);
    lignes.sort();
    EXPECT_EQ(lignes, (QStringList{"Modèle annuel", "Modèle aux 2 semaines", "Modèle hebdomadaire", "Modèle mensuel",
                                   "Modèle trimestriel"}));
}

TEST_F(MotsPasCodes, LaBaseDUneTaxePersonnaliseeSeChoisitEnMots) {
    app::assistant::AssistantConfiguration assistant(conn());
    // The row comes first: its drop-down holds the entries that the checks below read.
    assistant._ajout_taxe_perso();
    sans_codes(assistant, BASES);
    const auto* base = qobject_cast<QComboBox*>(assistant.table_perso->cellWidget(0, 3));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->itemText(0), "Sur le sous-total");
    // The second entry still carries the stored code as its data, so showing words does not change
    // the value behind the choice.
    EXPECT_EQ(base->itemData(1).toString(), "sous_total_plus_taxes_avant");
}

TEST_F(MotsPasCodes, LesAnneesFermeesParlentSansJargon) {
    moteur::fermeture::fermer(conn(), "2025-01-01", "2025-12-31");
    conn().commit();
    app::annee::RegistreAnnees registre([this]() -> moteur::bd::Connexion& { return conn(); }, [] {});
    // Searched for anywhere in a text, even inside a longer word, unlike the codes in sans_codes.
    for (const QString& texte : textes_visibles(registre)) EXPECT_FALSE(texte.contains("soupape")) << texte.toStdString();
}
