// The one way an interface action writes: commit on success, nothing pending
// after a refusal or a failure, the refusal shown as a warning titled with
// the action, anything else handed to the error net.

#include "app/commun/action.h"

#include "support/demandes_scriptees.h"
#include "support/environnement.h"

#include "moteur/fiches/listes.h"
#include "moteur/stockage/chemins.h"

#include <QPushButton>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

const QString TITRE = QStringLiteral("Ajouter une catégorie");

class Action : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        // Held in an optional so that the connection opens only after the base class has finished
        // its own set-up.
        conn_.emplace(nouvelle_base());
    }
    moteur::bd::Connexion& conn() { return *conn_; }
    // Leaves the row uncommitted. Every row gets the same ordre, which is why the readers below
    // sort by id, that is, by order of insertion.
    void inserer(const char* nom) { conn().executer("INSERT INTO categorie_fournisseur (nom, ordre) VALUES (?, 1)", {nom}); }
    // What another connection sees: only what was committed.
    std::vector<std::string> noms_valides() const {
        // Opened anew at each call, on the file that nouvelle_base() made, so it cannot see rows
        // still pending on conn_.
        moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
        std::vector<std::string> noms;
        for (const auto& r : autre.executer("SELECT nom FROM categorie_fournisseur ORDER BY id")) noms.push_back(r[0].texte());
        return noms;
    }
    // Reads through the writing connection, where a pending row would show. Comparing both readers
    // with the starting list tells "rolled back" from "merely not committed yet".
    std::vector<std::string> noms_vus() {
        std::vector<std::string> noms;
        for (const auto& r : conn().executer("SELECT nom FROM categorie_fournisseur ORDER BY id")) noms.push_back(r[0].texte());
        return noms;
    }
    static fs::path journal() { return moteur::chemins::dossier_donnees() / "erreurs.log"; }

    std::optional<moteur::bd::Connexion> conn_;
};

TEST_F(Action, UnSuccesEstValide) {
    test::DemandesScriptees script;
    // Read rather than assumed empty, so the test holds whatever categories a new base starts
    // with.
    const std::vector<std::string> avant = noms_valides();
    const bool fait = app::agir(nullptr, conn(), TITRE, [&] {
        inserer("Bois");
        inserer("Acier");
    });
    EXPECT_TRUE(fait);
    EXPECT_FALSE(conn().transaction_ouverte());
    std::vector<std::string> attendu = avant;
    attendu.insert(attendu.end(), {"Bois", "Acier"});
    EXPECT_EQ(noms_valides(), attendu);
    EXPECT_TRUE(script.posees().empty());
}

TEST_F(Action, UnRefusEstUnAvertissementEtRienNeResteEnAttente) {
    const std::vector<std::string> avant = noms_valides();
    struct Cas {
        const char* quoi;
        // Takes the connection as a parameter so the table's lambdas need no capture; the loop
        // passes conn() in.
        std::function<void(moteur::bd::Connexion&)> travail;
        QString phrase;
    };
    const std::vector<Cas> cas = {
        {"refus levé après une écriture",
         [](moteur::bd::Connexion& c) {
             // The write comes before the throw on purpose: with nothing written, a missing
             // rollback would go unnoticed.
             c.executer("INSERT INTO categorie_fournisseur (nom, ordre) VALUES ('Bois', 1)");
             throw moteur::ErreurValidation("Ce nom est déjà pris.");
         },
         QStringLiteral("Ce nom est déjà pris.")},
        {"numéros de taxes manquants",
         [](moteur::bd::Connexion& c) {
             c.executer("INSERT INTO categorie_fournisseur (nom, ordre) VALUES ('Verre', 1)");
             // A second exception type, which must end in the same warning as ErreurValidation.
             throw moteur::NumerosTaxesManquants("Il manque vos numéros de taxes.");
         },
         QStringLiteral("Il manque vos numéros de taxes.")},
        {"refus du moteur", [](moteur::bd::Connexion& c) { moteur::listes::ajouter(c, "categorie_fournisseur", "  "); },
         QStringLiteral("Nom : le champ est vide.")},
    };
    for (const Cas& k : cas) {
        // A new script for each case, so the count of one box and index 0 concern this case alone.
        test::DemandesScriptees script;
        script.cliquer(QMessageBox::Ok);
        QPushButton parent;
        EXPECT_FALSE(app::agir(&parent, conn(), TITRE, [&] { k.travail(conn()); })) << k.quoi;

        EXPECT_FALSE(conn().transaction_ouverte()) << k.quoi;
        EXPECT_EQ(noms_vus(), avant) << k.quoi;
        EXPECT_EQ(noms_valides(), avant) << k.quoi;
        ASSERT_EQ(script.boites().size(), 1u) << k.quoi;
        const app::Boite b = script.boite_no(0);
        EXPECT_EQ(b.icone, QMessageBox::Warning) << k.quoi;
        EXPECT_EQ(b.titre, TITRE) << k.quoi;
        EXPECT_EQ(b.texte, k.phrase) << k.quoi;
        EXPECT_EQ(b.parent, &parent) << k.quoi;
    }
    // A refusal is expected: nothing goes to the log of unexpected errors.
    EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(Action, UneErreurDeLaBaseVaAuFiletEtRienNeResteEnAttente) {
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok);
    const std::vector<std::string> avant = noms_valides();
    const bool fait = app::agir(nullptr, conn(), TITRE, [&] {
        inserer("Bois");
        // Fails only after a valid insert, so "Bois" is what the rollback has to remove.
        conn().executer("INSERT INTO table_absente (x) VALUES (1)");
    });
    EXPECT_FALSE(fait);
    EXPECT_FALSE(conn().transaction_ouverte());
    EXPECT_EQ(noms_vus(), avant);
    EXPECT_EQ(noms_valides(), avant);
    // The net: its box and its log entry, with the kind of error.
    ASSERT_EQ(script.boites().size(), 1u);
    EXPECT_EQ(script.boite_no(0).icone, QMessageBox::Critical);
    EXPECT_TRUE(script.boite_no(0).texte.contains(QStringLiteral("table_absente")));
    // The log entry starts the message with the qualified type name and a colon; the box is only
    // checked for the table's name.
    EXPECT_NE(test::lire_fichier(journal()).find("moteur::ErreurBD: "), std::string::npos);
}

}  // namespace
