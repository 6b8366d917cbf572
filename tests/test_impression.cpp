// A print job and what the print system did with it, on the path the user
// takes: the preview's "Imprimer…" (and the shared print of the other
// windows), the print dialog answered through the seam, the print system's
// answers given by a fake one. A job it refused, cancelled or aborted is
// told; where it says nothing, nothing is claimed. The document's Letter
// paper holds whatever paper the dialog put back.

#include "app/apercu/apercu_facture.h"
#include "app/commun/impression.h"

#include "moteur/documents/factures.h"
#include "moteur/plateforme/impression.h"
#include "moteur/rapports/pdf.h"
#include "moteur/stockage/config.h"

#include "support/base_societe.h"
#include "support/demandes_scriptees.h"

#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace impression = moteur::plateforme::impression;
using impression::EtatTravail;
using impression::Travail;
using moteur::Decimal;

// The print system as a test scripts it: the queue the printer sends to,
// this user's jobs on it before the job is sent and after, and the queue's
// state.
class FauxSysteme : public impression::SystemeImpression {
public:
    FauxSysteme() { impression::installer_systeme(this); }
    ~FauxSysteme() override { impression::installer_systeme(nullptr); }
    FauxSysteme(const FauxSysteme&) = delete;
    FauxSysteme& operator=(const FauxSysteme&) = delete;

    // Asked once the dialog is confirmed, just before the printing: the
    // printer seen is the one that prints.
    std::optional<std::string> file_de(const QPrinter& imprimante) override {
        page_vue = imprimante.pageLayout();
        copies_vues = imprimante.copyCount();
        return file;
    }
    // The first answer is the one before the job is sent; the last one
    // stands for every later question.
    std::optional<std::vector<Travail>> travaux(const std::string& nom) override {
        EXPECT_EQ(nom, file.value_or(""));
        if (listes.empty()) return std::nullopt;
        return listes[std::min<std::size_t>(questions_travaux++, listes.size() - 1)];
    }
    void attendre(std::chrono::milliseconds duree) override {
        EXPECT_EQ(duree, impression::PAUSE_SUIVI);
        ++attentes;
    }
    std::optional<impression::EtatFile> etat_file(const std::string& nom) override {
        EXPECT_EQ(nom, file.value_or(""));
        return etat;
    }

    std::optional<std::string> file = "Bureau";
    std::vector<std::optional<std::vector<Travail>>> listes;
    std::optional<impression::EtatFile> etat;
    std::size_t questions_travaux = 0;
    int attentes = 0;
    std::optional<QPageLayout> page_vue;
    int copies_vues = 0;
};

const impression::EtatFile OUVERTE{true, ""};

class Impression : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        namespace f = moteur::factures;
        id_ = f::creer_brouillon(c(), s().client("Boulangerie Soleil"), "facture");
        f::ajouter_ligne(c(), id_, "Pain de ménage", Decimal(2), Decimal::depuis_texte("4.50"));
        c().commit();
        f::finaliser(c(), id_, std::string("2025-06-15"));
    }
    std::int64_t id_ = 0;
};

using Listes = std::vector<std::optional<std::vector<Travail>>>;

Travail travail(int id, EtatTravail etat, const char* message = "") { return {id, etat, message}; }

TEST_F(Impression, CeQueLeSystemeAFaitDuTravailEstDitSeulementQuandIlLeRefuse) {
    const QString refus = "L'impression n'a pas pu être envoyée à l'imprimante.";
    const std::vector<Travail> aucun;
    const auto ancien = travail(3, EtatTravail::termine);
    const int suivi = impression::QUESTIONS_SUIVI - 1;  // pauses while a job stays on its way
    const struct {
        const char* nom;
        Listes listes;  // before the job is sent, then each question after
        std::optional<impression::EtatFile> etat;
        QString dit;  // empty: nothing is said
        int attentes;
    } cas[] = {
        {"imprimé", {{{ancien}}, {{ancien, travail(4, EtatTravail::termine)}}}, OUVERTE, "", 0},
        {"retenu", {{aucun}, {{travail(1, EtatTravail::retenu)}}}, OUVERTE, "", 0},
        {"abandonné", {{{ancien}}, {{ancien, travail(4, EtatTravail::abandonne, "Filtre en échec")}}}, OUVERTE,
         refus + "\n\nLe système d'impression a abandonné le travail. Raison donnée : « Filtre en échec ».", 0},
        {"annulé", {{aucun}, {{travail(9, EtatTravail::annule)}}}, OUVERTE,
         refus + "\n\nLe système d'impression a annulé le travail.", 0},
        // The system gives up on it a moment later: followed until then.
        {"abandonné après un moment",
         {{aucun}, {{travail(5, EtatTravail::en_attente)}}, {{travail(5, EtatTravail::en_cours)}},
          {{travail(5, EtatTravail::abandonne, "Imprimante injoignable")}}},
         OUVERTE, refus + "\n\nLe système d'impression a abandonné le travail. Raison donnée : « Imprimante injoignable ».",
         2},
        // Still printing after the follow-up: left to print, nothing said.
        {"toujours en cours", {{aucun}, {{travail(5, EtatTravail::en_cours)}}}, OUVERTE, "", suivi},
        {"refusé par une file fermée", {{aucun}, {aucun}}, impression::EtatFile{false, "Bac à papier retiré"},
         refus + "\n\nL'imprimante « Bureau » refuse les travaux pour l'instant. Raison donnée : « Bac à papier retiré ».",
         0},
        {"file fermée sans raison", {{aucun}, {aucun}}, impression::EtatFile{false, ""},
         refus + "\n\nL'imprimante « Bureau » refuse les travaux pour l'instant.", 0},
        {"file fermée, les travaux jamais listés", {}, impression::EtatFile{false, ""},
         refus + "\n\nL'imprimante « Bureau » refuse les travaux pour l'instant.", 0},
        // An older job of the user, aborted long ago, is not this one.
        {"un ancien travail abandonné", {{{travail(7, EtatTravail::abandonne, "vieux")}}}, OUVERTE, "", 0},
        // Printed and already forgotten by a queue that takes jobs.
        {"déjà oublié", {{{ancien}}, {aucun}}, OUVERTE, "", 0},
        {"aucun système ne répond", {}, std::nullopt, "", 0},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        FauxSysteme systeme;
        systeme.listes = k.listes;
        systeme.etat = k.etat;
        app::apercu::ApercuFacture apercu(c(), id_);
        test::DemandesScriptees d;
        const fs::path sortie = chemin("imprime.pdf");
        fs::remove(sortie);
        d.imprimer_vers(QString::fromStdString(sortie.string()));
        if (!k.dit.isEmpty()) d.cliquer(QMessageBox::Ok);
        apercu._imprimer();
        EXPECT_TRUE(moteur::pdf::pdf_complet(sortie));
        EXPECT_EQ(systeme.attentes, k.attentes);
        if (k.dit.isEmpty()) {
            EXPECT_TRUE(d.boites().empty()) << d.boite_no(0).texte.toStdString();
            continue;
        }
        ASSERT_EQ(d.boites().size(), 1U);
        EXPECT_EQ(d.boite_no(0).icone, QMessageBox::Warning);
        EXPECT_EQ(d.boite_no(0).titre, "Imprimer");
        EXPECT_EQ(d.boite_no(0).texte, k.dit);
        EXPECT_EQ(d.boite_no(0).parent, &apercu);
    }
}

TEST_F(Impression, UneSortieEnFichierNeDemandeRienAuSysteme) {
    FauxSysteme systeme;
    systeme.file.reset();
    systeme.etat = impression::EtatFile{false, "ne doit pas être lu"};
    app::apercu::ApercuFacture apercu(c(), id_);
    test::DemandesScriptees d;
    d.imprimer_vers(QString::fromStdString(chemin("fichier.pdf").string()));
    apercu._imprimer();
    EXPECT_EQ(systeme.questions_travaux, 0);
    EXPECT_TRUE(d.boites().empty());
    EXPECT_TRUE(moteur::pdf::pdf_complet(chemin("fichier.pdf")));
}

TEST_F(Impression, UneImprimanteEnErreurSeDitAussi) {
    FauxSysteme systeme;
    systeme.file.reset();
    app::apercu::ApercuFacture apercu(c(), id_);
    test::DemandesScriptees d;
    d.imprimer_vers(QString::fromStdString(chemin("absent/imprime.pdf").string())).cliquer(QMessageBox::Ok);
    apercu._imprimer();
    ASSERT_EQ(d.boites().size(), 1U);
    EXPECT_EQ(d.boite_no(0).texte, "L'impression n'a pas pu être envoyée à l'imprimante.");
}

// The other windows' prints (the licence, the help, the recovery sheet) ask
// the same way.
TEST_F(Impression, LesAutresImpressionsDisentLeRefusAussi) {
    FauxSysteme systeme;
    systeme.listes = {std::vector<Travail>{}};
    systeme.etat = impression::EtatFile{false, ""};
    QTextDocument document;
    document.setPlainText("Contrat de licence");
    QWidget fenetre;
    test::DemandesScriptees d;
    d.imprimer_vers(QString::fromStdString(chemin("licence.pdf").string())).cliquer(QMessageBox::Ok);
    EXPECT_FALSE(app::imprimer_document(&fenetre, document, "Impression en cours — un instant…"));
    ASSERT_EQ(d.boites().size(), 1U);
    EXPECT_EQ(d.boite_no(0).parent, &fenetre);
    EXPECT_TRUE(d.boite_no(0).texte.endsWith("L'imprimante « Bureau » refuse les travaux pour l'instant."));
}

// The print dialog puts the queue's own paper back (A4 on an A4 queue) after
// the preview set Letter: Letter and the configured margin reach the print,
// and what the user chose there (copies) stays.
TEST_F(Impression, LaLettreTientMalgreLePapierQueLeDialogueRemet) {
    moteur::config::ecrire(c(), "impression", {{"marges_mm", 6}, {"copies", 2}});
    c().commit();
    FauxSysteme systeme;
    systeme.file.reset();
    app::apercu::ApercuFacture apercu(c(), id_);
    test::DemandesScriptees d;
    const fs::path sortie = chemin("imprime.pdf");
    int copies_offertes = 0;
    d.imprimer_vers(QString::fromStdString(sortie.string()), [&](QPrinter& p) {
        copies_offertes = p.copyCount();
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageMargins(QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter);
        p.setCopyCount(3);
    });
    apercu._imprimer();
    EXPECT_EQ(copies_offertes, 2);
    ASSERT_TRUE(systeme.page_vue);
    EXPECT_EQ(systeme.page_vue->pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(systeme.page_vue->margins(QPageLayout::Millimeter), QMarginsF(6, 6, 6, 6));
    EXPECT_EQ(systeme.copies_vues, 3);
    const std::string info = test::info_pdf(sortie);
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
}

}  // namespace
