// The door of the interface's questions: which button Escape gives, and the
// usual boxes built on it.

#include "app/commun/demandes.h"

#include "support/demandes_scriptees.h"

namespace {

using app::Boite;
using app::BoutonBoite;

BoutonBoite propre(const char* texte, QMessageBox::ButtonRole role) {
    return BoutonBoite::propre(QString::fromUtf8(texte), role);
}
BoutonBoite standard(QMessageBox::StandardButton b) { return BoutonBoite::standard_(b); }

struct CasEchappement {
    const char* nom;
    std::vector<BoutonBoite> boutons;
    int echappement_explicite;
    int attendu;
};

TEST(Demandes, BoutonDEchappementChoisiCommeLeFaitLaBoiteDuToolkit) {
    const std::vector<CasEchappement> cas = {
        {"Oui/Non : Non", {standard(QMessageBox::Yes), standard(QMessageBox::No)}, -1, 1},
        {"OK seul", {standard(QMessageBox::Ok)}, -1, 0},
        {"Oui/Non/Annuler : Annuler",
         {standard(QMessageBox::Yes), standard(QMessageBox::No), standard(QMessageBox::Cancel)}, -1, 2},
        {"un seul bouton de rejet",
         {propre("Enregistrer", QMessageBox::AcceptRole), propre("Ne pas enregistrer", QMessageBox::DestructiveRole),
          propre("Annuler", QMessageBox::RejectRole)},
         -1, 2},
        {"deux boutons de rejet : aucun",
         {propre("A", QMessageBox::RejectRole), propre("B", QMessageBox::RejectRole), propre("C", QMessageBox::AcceptRole)},
         -1, -1},
        {"actions et OK : aucun",
         {propre("📂", QMessageBox::ActionRole), propre("📋", QMessageBox::ActionRole), standard(QMessageBox::Ok)}, -1, -1},
        {"explicite", {standard(QMessageBox::Yes), standard(QMessageBox::No)}, 0, 0},
    };
    for (const CasEchappement& c : cas) {
        Boite b;
        b.boutons = c.boutons;
        b.echappement = c.echappement_explicite;
        EXPECT_EQ(b.bouton_echappement(), c.attendu) << c.nom;
    }
}

TEST(Demandes, QuestionRendLeBoutonStandardChoisi) {
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Yes).echapper();
    EXPECT_EQ(app::question(nullptr, QStringLiteral("Zelo"), QStringLiteral("Continuer?")), QMessageBox::Yes);
    EXPECT_EQ(app::question(nullptr, QStringLiteral("Zelo"), QStringLiteral("Continuer?")), QMessageBox::No);

    const app::Boite b = script.boite_no(0);
    EXPECT_EQ(b.icone, QMessageBox::Question);
    EXPECT_EQ(b.titre, QStringLiteral("Zelo"));
    ASSERT_EQ(b.boutons.size(), 2u);
    EXPECT_EQ(b.boutons[0].standard, QMessageBox::Yes);
    EXPECT_EQ(b.boutons[1].standard, QMessageBox::No);
    EXPECT_EQ(b.defaut, -1);
}

TEST(Demandes, LesMessagesPortentLeurIcone) {
    test::DemandesScriptees script;
    script.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
    app::information(nullptr, QStringLiteral("T"), QStringLiteral("i"));
    app::avertissement(nullptr, QStringLiteral("T"), QStringLiteral("a"));
    app::critique(nullptr, QStringLiteral("T"), QStringLiteral("c"));
    const std::vector<app::Boite> boites = script.boites();
    ASSERT_EQ(boites.size(), 3u);
    EXPECT_EQ(boites[0].icone, QMessageBox::Information);
    EXPECT_EQ(boites[1].icone, QMessageBox::Warning);
    EXPECT_EQ(boites[2].icone, QMessageBox::Critical);
}

}  // namespace
