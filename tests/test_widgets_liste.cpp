// The managed-list combo: look-alikes, reactivation and additions asked
// through the door, reloads.

#include "app/commun/widgets_liste.h"

#include "support/demandes_scriptees.h"
#include "support/environnement.h"

#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

using app::widgets_liste::ComboListe;

// The key that picks the managed list; the rows behind it live in the table of the same name,
// which the helpers below query directly.
const QString CLE = QStringLiteral("categorie_fournisseur");

// Each test inserts its rows first and builds the combo afterwards, because the combo fills its
// items at construction. Combos are locals of the tests, so they are gone before conn_ is.
class Combo : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        conn_.emplace(nouvelle_base());
    }
    // Without archive_le the column is bound to an empty Valeur, stored as NULL, which marks a
    // live entry; any date marks an archived one. The value of ordre decides the place in the
    // list, not the order of insertion.
    void entree(const char* nom, int ordre, const char* archive_le = nullptr) {
        conn_->executer("INSERT INTO categorie_fournisseur (nom, ordre, archive_le) VALUES (?,?,?)",
                        {nom, ordre, archive_le ? moteur::bd::Valeur(archive_le) : moteur::bd::Valeur()});
        // Committed at once, otherwise the second connection of lignes_validees() would not see
        // the row.
        conn_->commit();
    }
    // The user types a name and finishes editing it (the editor's signal,
    // without the combo's own handling of Enter).
    static void taper(ComboListe& combo, const QString& texte) {
        combo.setEditText(texte);
        // Qt does not emit editingFinished when the text is set by code, so the signal is raised
        // by hand. The slots run before emit returns, question included, so a test can check the
        // outcome right after taper().
        emit combo.lineEdit()->editingFinished();
    }
    static QStringList elements(const ComboListe& combo) {
        QStringList l;
        for (int i = 0; i < combo.count(); ++i) l << combo.itemText(i);
        return l;
    }
    // Rows as another connection sees them: what was committed.
    std::vector<std::pair<std::string, bool>> lignes_validees() {
        // A fresh connection on the same file cannot see pending changes of conn_, so an addition
        // left uncommitted by the combo would make the comparison fail.
        moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
        std::vector<std::pair<std::string, bool>> l;
        // Sorted by id, hence in order of insertion whatever ordre says. The flag is true for a
        // live row and false for an archived one.
        for (const auto& r : autre.executer("SELECT nom, archive_le IS NULL FROM categorie_fournisseur ORDER BY id")) {
            l.emplace_back(r[0].texte(), r[1].entier() == 1);
        }
        return l;
    }

    // Optional because the fixture object exists before SetUp() opens the database; it can be
    // dereferenced only from then on.
    std::optional<moteur::bd::Connexion> conn_;
};

TEST_F(Combo, ConstructionEtRechargement) {
    entree("Bois", 2);
    entree("Acier", 1);
    entree("Verre", 3, "2026-01-01");
    ComboListe combo(*conn_, CLE);
    EXPECT_TRUE(combo.isEditable());
    EXPECT_EQ(combo.insertPolicy(), QComboBox::NoInsert);
    ASSERT_NE(combo.completer(), nullptr);
    EXPECT_EQ(combo.completer()->filterMode(), Qt::MatchContains);
    EXPECT_EQ(combo.completer()->caseSensitivity(), Qt::CaseInsensitive);
    EXPECT_EQ(combo.completer()->completionMode(), QCompleter::PopupCompletion);
    // Acier (1) comes before Bois (2) although it was inserted later, the archived Verre is left
    // out, and a blank item leads the list.
    EXPECT_EQ(elements(combo), (QStringList{QString(), QStringLiteral("Acier"), QStringLiteral("Bois")}));
    EXPECT_EQ(combo.currentText(), QString());

    // With false as the last argument there is no blank item, so the first real entry becomes the
    // current one.
    ComboListe sans_vide(*conn_, CLE, nullptr, false);
    EXPECT_EQ(elements(sans_vide), (QStringList{QStringLiteral("Acier"), QStringLiteral("Bois")}));
    EXPECT_EQ(sans_vide.currentText(), QStringLiteral("Acier"));

    combo.setEditText(QStringLiteral("Hors liste"));
    // Passing true keeps the text being edited even if no item bears it; the plain call further
    // down drops it and returns to the blank item.
    combo.recharger(true);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Hors liste"));
    combo.recharger();
    EXPECT_EQ(combo.currentText(), QString());
}

TEST_F(Combo, UneEntreeVivanteNeDemandeRien) {
    entree("Courrier", 1);
    // Pairs of the text typed and the text shown afterwards. Case, accents and punctuation do not
    // count in the comparison, and a blank text is left as typed.
    const std::vector<std::pair<QString, QString>> cas = {
        {QStringLiteral("courrier"), QStringLiteral("Courrier")},          // the toolkit selects the item itself
        {QStringLiteral("  Courrier  "), QStringLiteral("  Courrier  ")},  // outer spaces stay
        {QStringLiteral("Courriér"), QStringLiteral("Courrier")},          // look-alike: the stored name
        {QStringLiteral("courrier."), QStringLiteral("Courrier")},
        {QString(), QString()},
        {QStringLiteral("   "), QStringLiteral("   ")},
    };
    for (const auto& [tape, montre] : cas) {
        test::DemandesScriptees script;
        ComboListe combo(*conn_, CLE);
        QSignalSpy ajouts(&combo, &ComboListe::entree_ajoutee);
        taper(combo, tape);
        EXPECT_TRUE(script.posees().empty()) << tape.toStdString();
        EXPECT_EQ(combo.currentText(), montre) << tape.toStdString();
        EXPECT_EQ(ajouts.count(), 0);
    }
    // Six passes later the table still holds its single row: no look-alike was added.
    EXPECT_EQ(lignes_validees(), (std::vector<std::pair<std::string, bool>>{{"Courrier", true}}));
}

TEST_F(Combo, UneEntreeArchiveeEstOfferteALaReactivation) {
    entree("Courrier", 1, "2026-01-01");
    {
        test::DemandesScriptees script;
        // The click has to be queued before taper(), since the question is asked and answered
        // inside that call.
        script.cliquer(QMessageBox::No);
        ComboListe combo(*conn_, CLE);
        QSignalSpy ajouts(&combo, &ComboListe::entree_ajoutee);
        taper(combo, QStringLiteral("COURRIER"));
        const app::Boite b = script.boite_no(0);
        EXPECT_EQ(b.parent, &combo);
        EXPECT_EQ(b.titre, QStringLiteral("Zelo"));
        EXPECT_EQ(b.texte, QStringLiteral("« Courrier » existe déjà dans vos catégories de fournisseurs, mais il est "
                                          "archivé.\n\nLe réactiver? (Rien n'a jamais été effacé — l'archive garde tout.)"));
        ASSERT_EQ(b.boutons.size(), 2u);
        EXPECT_EQ(b.boutons[0].standard, QMessageBox::Yes);
        EXPECT_EQ(b.boutons[1].standard, QMessageBox::No);
        // -1 designates neither of the two buttons: the box declares no default.
        EXPECT_EQ(b.defaut, -1);
        // After a refusal the typed text stays as it was, nothing is signalled and the row remains
        // archived.
        EXPECT_EQ(combo.currentText(), QStringLiteral("COURRIER"));
        EXPECT_EQ(ajouts.count(), 0);
        EXPECT_EQ(lignes_validees(), (std::vector<std::pair<std::string, bool>>{{"Courrier", false}}));
    }
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Yes);
    ComboListe combo(*conn_, CLE);
    QSignalSpy ajouts(&combo, &ComboListe::entree_ajoutee);
    taper(combo, QStringLiteral("COURRIER"));
    EXPECT_EQ(lignes_validees(), (std::vector<std::pair<std::string, bool>>{{"Courrier", true}}));
    EXPECT_EQ(elements(combo), (QStringList{QString(), QStringLiteral("Courrier")}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Courrier"));
    ASSERT_EQ(ajouts.count(), 1);
    // The signal carries the stored spelling, « Courrier », not the « COURRIER » that was typed.
    EXPECT_EQ(ajouts[0][0].toString(), QStringLiteral("Courrier"));
}

TEST_F(Combo, LArchiveeGagneSurLaVivanteQuandLesDeuxRessemblent) {
    entree("Courrier", 1);
    entree("COURRIER!", 2, "2026-01-01");
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Yes);
    ComboListe combo(*conn_, CLE);
    // This text resembles both rows, since case and punctuation are ignored. The archived one is
    // offered even though a live match exists, and accepting it leaves both rows live.
    taper(combo, QStringLiteral("courrier!"));
    EXPECT_TRUE(script.boite_no(0).texte.startsWith(QStringLiteral("« COURRIER! » existe déjà")));
    EXPECT_EQ(combo.currentText(), QStringLiteral("COURRIER!"));
    EXPECT_EQ(lignes_validees(), (std::vector<std::pair<std::string, bool>>{{"Courrier", true}, {"COURRIER!", true}}));
}

TEST_F(Combo, UnNouveauNomEstOffertALAjout) {
    entree("Acier", 1);
    {
        test::DemandesScriptees script;
        script.cliquer(QMessageBox::No);
        ComboListe combo(*conn_, CLE);
        // Outer spaces are trimmed for the question and for the stored row, while the inner one is
        // kept. Only a refusal leaves them in the edit field.
        taper(combo, QStringLiteral("  Bois franc "));
        EXPECT_EQ(script.boite_no(0).texte,
                  QStringLiteral("Ajouter « Bois franc » à votre liste de catégories de fournisseurs pour la prochaine "
                                 "fois?\n\n(Vous pourrez l'archiver dans ⚙ Paramètres → Mes listes.)"));
        EXPECT_EQ(combo.currentText(), QStringLiteral("  Bois franc "));
        EXPECT_EQ(elements(combo), (QStringList{QString(), QStringLiteral("Acier")}));
    }
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Yes);
    ComboListe combo(*conn_, CLE);
    QSignalSpy ajouts(&combo, &ComboListe::entree_ajoutee);
    taper(combo, QStringLiteral("  Bois franc "));
    EXPECT_EQ(lignes_validees(), (std::vector<std::pair<std::string, bool>>{{"Acier", true}, {"Bois franc", true}}));
    // A row added without an order comes first in the engine's order.
    EXPECT_EQ(elements(combo), (QStringList{QString(), QStringLiteral("Bois franc"), QStringLiteral("Acier")}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Bois franc"));
    ASSERT_EQ(ajouts.count(), 1);
    EXPECT_EQ(ajouts[0][0].toString(), QStringLiteral("Bois franc"));
}

TEST_F(Combo, UnNomFaitDePonctuationSeulementEstOffertALAjout) {
    entree("---", 1, "2026-01-01");
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::No);
    ComboListe combo(*conn_, CLE);
    // An archived row has exactly this spelling, yet an addition is offered rather than a
    // reactivation: a name made only of punctuation does not count as a look-alike.
    taper(combo, QStringLiteral("---"));
    EXPECT_TRUE(script.boite_no(0).texte.startsWith(QStringLiteral("Ajouter « --- »")));
}

TEST_F(Combo, UneCleInconnueEchoueALaConstruction) {
    EXPECT_ANY_THROW(ComboListe(*conn_, QStringLiteral("inconnue")));
}

TEST_F(Combo, UnePanneDeLaBaseVaAuFiletDErreurs) {
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    ComboListe combo(*conn_, CLE);
    // Closed after the combo has loaded its items, so that the failure happens while the typed
    // name is handled. The single box expected below shows that no addition was offered first.
    conn_->fermer();
    taper(combo, QStringLiteral("Nouveau"));
    ASSERT_EQ(script.boites().size(), 1u);
    EXPECT_EQ(script.boite_no(0).titre, QStringLiteral("Zelo — pépin imprévu"));
}

}  // namespace
