// What a document bears is decided once: in a company with the TVH, a
// draft never shows a total its issue refuses, in the editor, on its page or
// in its PDF, and no supply bears the TVH with the TPS or the TVQ, whatever
// the card's « Ne s'applique pas à ce client » boxes say. The refusal is
// said in the same words on the card, under the totals, on the page, in the
// PDF and at the issue, which numbers nothing.

#include "app/apercu/apercu_facture.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"

#include "moteur/documents/enregistrement.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"

#include "support/base_active.h"
#include "support/demandes_scriptees.h"
#include "support/emission_editeur.h"
#include "support/societe_exemple.h"
#include "support/texte_pdf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QTextBrowser>

#include <memory>
#include <regex>

namespace {

namespace bd = moteur::bd;
using app::editeur::EditeurFacture;
using app::fiches::DialogueClient;

// A text as a reader sees it once lines are laid out: runs of spaces and
// line ends as one space.
std::string a_plat(std::string texte) {
    texte = std::regex_replace(texte, std::regex("\\s+"), " ");
    return texte;
}

const std::string REGLE = " : une vente porte la TPS et la TVQ, la TVH ou la TPS seule, jamais la TVH avec l'une "
                          "d'elles.";

class Decision : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        test::atelier_par_l_assistant(conn());
        // The TVH of Ontario, added before any client but the walk-in one.
        moteur::taxes::creer_taxe(conn(), "TVH", "TVH (Ontario)", 3);
        moteur::taxes::saisir_taux(conn(), {"TVH", moteur::Decimal(13), "sous_total", "2020-01-01", std::nullopt,
                                            std::nullopt, "ON"});
        conn().commit();
    }
    void TearDown() override {
        editeur_.reset();
        BaseActive::TearDown();
    }

    // A client as an earlier card left it: its province, and the taxes it
    // marked as not applying to it.
    std::int64_t client(const std::string& nom, const std::string& province, std::vector<std::string> hors) {
        moteur::clients::Fiche f;
        f.nom_famille = nom;
        f.province = province;
        f.taxes_non_applicables = std::move(hors);
        const std::int64_t id = moteur::clients::enregistrer(conn(), f);
        conn().commit();
        return id;
    }

    // `montant` of work typed for the client in a new editor.
    EditeurFacture& tapee(std::int64_t client_id, const char* montant) {
        editeur_ = std::make_unique<EditeurFacture>(conn(), std::nullopt, "facture");
        EditeurFacture& e = *editeur_;
        e.combo_client->setCurrentIndex(e.combo_client->findData(QVariant::fromValue<qlonglong>(client_id)));
        e.table->item(0, 1)->setText(QStringLiteral("Travaux"));
        e.table->item(0, 2)->setText(QStringLiteral("1"));
        e.table->item(0, 3)->setText(QString::fromUtf8(montant));
        return e;
    }

    // The refusal as the editor, the page, the PDF and « Finaliser » say
    // it, the draft saved by the attempt; nothing numbered.
    void refusee_partout(EditeurFacture& e, const std::string& refus) {
        EXPECT_EQ(e.totaux().refus.value_or(""), refus);
        const QString totaux = e.lbl_totaux->text();
        EXPECT_TRUE(totaux.contains(QString::fromStdString(refus).toHtmlEscaped())) << totaux.toStdString();
        EXPECT_FALSE(totaux.contains(QStringLiteral("Total :"))) << totaux.toStdString();
        EXPECT_FALSE(totaux.contains(QStringLiteral("TVH :"))) << totaux.toStdString();

        const std::int64_t numerotes = lu("SELECT COUNT(*) FROM facture WHERE numero IS NOT NULL").entier();
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        e._finaliser();
        ASSERT_EQ(q.boites().size(), 1u);
        EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Finaliser"));
        EXPECT_EQ(q.boite_no(0).texte.toStdString(), refus);
        EXPECT_NE(e.result(), int(QDialog::Accepted));
        ASSERT_TRUE(e.facture_id);
        EXPECT_EQ(lu("SELECT COUNT(*) FROM facture WHERE numero IS NOT NULL").entier(), numerotes);
        EXPECT_EQ(lu("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {*e.facture_id}).entier(), 0);

        app::apercu::ApercuFacture apercu(conn(), *e.facture_id);
        const std::string page = a_plat(apercu._vue->toPlainText().toStdString());
        EXPECT_NE(page.find(refus), std::string::npos) << page;
        EXPECT_EQ(page.find("TOTAL"), std::string::npos) << page;
        EXPECT_EQ(page.find("TVH ("), std::string::npos) << page;
        const std::filesystem::path pdf = chemin("brouillon.pdf");
        apercu._ecrire_pdf(pdf);
        const std::string imprime = a_plat(test::texte_pdf(pdf));
        EXPECT_NE(imprime.find(a_plat(refus).substr(0, 60)), std::string::npos) << imprime;
        EXPECT_EQ(imprime.find("TOTAL"), std::string::npos) << imprime;
        EXPECT_EQ(imprime.find("TVH ("), std::string::npos) << imprime;
    }

    std::unique_ptr<EditeurFacture> editeur_;
};

}  // namespace

// 1 000 $ to a client whose card names its province, one box unticked by
// hand: the card says what no supply bears and which box to tick, refuses
// to be saved so, and a document for it is refused everywhere in the same
// words; ticked back, the client pays its province's taxes.
TEST_F(Decision, UneCaseDecocheeNeFaitJamaisPorterLaTvhAvecLaTpsOuLaTvq) {
    struct Cas {
        const char* nom;
        const char* province;
        std::vector<std::string> hors;  // as its card left them
        std::string dans;
        std::string facturees;  // "la TVH en plus de …"
        std::string a_cocher;
        const char* total_corrige;  // once the box is ticked
    };
    const std::vector<Cas> cas{
        {"Tremblay", "QC", {}, "au Québec", "la TVH en plus de la TPS et de la TVQ", "TVH", "1149.75"},
        {"Smith", "ON", {"TVQ"}, "en Ontario", "la TVH en plus de la TPS", "TPS", "1130.00"},
        {"Jones", "ON", {"TPS"}, "en Ontario", "la TVH en plus de la TVQ", "TVQ", "1130.00"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        const std::int64_t id = client(k.nom, k.province, k.hors);
        const std::string sur_la_fiche = "Client " + k.dans + ". Ainsi coché, ce client paierait " + k.facturees +
                                         REGLE + " Cochez « Ne s'applique pas à ce client » pour la " + k.a_cocher + ".";
        {
            DialogueClient fiche(conn(), id);
            EXPECT_EQ(fiche.lbl_taxes->text().toStdString(), sur_la_fiche);
            test::DemandesScriptees q;
            q.cliquer(QMessageBox::Ok);
            fiche.nom_famille->setText(fiche.nom_famille->text() + QStringLiteral(" et fils"));
            EXPECT_FALSE(fiche._sauver());
            ASSERT_EQ(q.boites().size(), 1u);
            EXPECT_EQ(q.boite_no(0).texte.toStdString(), sur_la_fiche);
            EXPECT_EQ(lu("SELECT nom_famille FROM client WHERE id=?", {id}).texte(), k.nom);
            QCheckBox* a_cocher = nullptr;
            for (const auto& [code, boite] : fiche.taxes_hors)
                if (code == k.a_cocher) a_cocher = boite;
            EXPECT_EQ(fiche.focusWidget(), a_cocher);
        }
        const std::string refus = "La fiche du client « " + std::string(k.nom) + " » le met " + k.dans +
                                  ", mais ce document lui facturerait " + k.facturees + REGLE +
                                  " Sur sa fiche, cochez « Ne s'applique pas à ce client » pour la " + k.a_cocher +
                                  ", puis émettez le document.";
        refusee_partout(tapee(id, "1000"), refus);
        editeur_.reset();

        // Ticked on its card, saved: the same draft now issues.
        {
            DialogueClient fiche(conn(), id);
            for (const auto& [code, boite] : fiche.taxes_hors)
                if (code == k.a_cocher) boite->setChecked(true);
            ASSERT_TRUE(fiche._sauver());
        }
        EditeurFacture& e = tapee(id, "1000");
        EXPECT_FALSE(e.totaux().refus);
        EXPECT_EQ(e.totaux().total.texte_fixe(), k.total_corrige);
        test::finaliser_dans_l_editeur(e);
        EXPECT_EQ(lu("SELECT total FROM facture WHERE id=?", {*e.facture_id}).decimal().quantize(-2).texte_fixe(),
                  k.total_corrige);
        editeur_.reset();
    }
}

// 250 $ for a client whose card names no province, and for the walk-in
// client: the draft never shows « TPS 12.50 · TVQ 24.94 · TVH 32.50 ·
// Total 319.94 $ »; a line under the client says why before anything is
// tried, the walk-in client's too, and the refusal is everywhere. Given a
// province on its card, the walk-in client's sale issues.
TEST_F(Decision, SansProvinceLeBrouillonDitLeRefusAvantLEmission) {
    const std::int64_t paquet = client("Paquet", "", {});
    const std::int64_t comptoir = *moteur::enregistrement::client_occasionnel(conn());
    const auto refus = [](const std::string& nom) {
        return "La fiche du client « " + nom +
               " » ne dit pas sa province : ce document lui facturerait la TVH en plus de la TPS et de la TVQ, que la "
               "taxe harmonisée remplace là où elle s'applique. Choisissez sa province sur sa fiche (« Hors du "
               "Canada » pour un client à l'étranger), puis émettez le document.";
    };
    const struct {
        std::int64_t id;
        std::string nom;
        std::string ligne;
    } cas[] = {
        {paquet, "Paquet",
         "La fiche de ce client ne dit pas sa province : les taxes de ses documents en dépendent. Choisissez-la sur "
         "sa fiche avant d'émettre."},
        {comptoir, "Client occasionnel",
         "La fiche du client occasionnel ne dit pas sa province : ses ventes porteraient la taxe harmonisée en plus "
         "de la TPS ou de la TVQ. Choisissez-la sur sa fiche (onglet Clients, « Client occasionnel ») avant "
         "d'émettre."},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        EditeurFacture& e = tapee(k.id, "250");
        EXPECT_FALSE(e.lbl_province_client->isHidden());
        EXPECT_EQ(e.lbl_province_client->text().toStdString(), k.ligne);
        refusee_partout(e, refus(k.nom));
        editeur_.reset();
    }

    {
        DialogueClient fiche(conn(), comptoir);
        fiche.province->setCurrentIndex(fiche.province->findData(QStringLiteral("QC")));
        ASSERT_TRUE(fiche._sauver());
    }
    EditeurFacture& e = tapee(comptoir, "250");
    EXPECT_TRUE(e.lbl_province_client->isHidden());
    EXPECT_FALSE(e.totaux().refus);
    EXPECT_EQ(e.totaux().total.texte_fixe(), "287.44");
    test::finaliser_dans_l_editeur(e);
    EXPECT_EQ(lu("SELECT group_concat(code_fige, ' ') FROM facture_taxe WHERE facture_id=?", {*e.facture_id}).texte(),
              "TPS TVQ");
}

// In a company without the TVH, the walk-in client without a province sells
// as ever: nothing to choose, no line under it.
class DecisionSansTvh : public test::BaseActive {};

TEST_F(DecisionSansTvh, LeClientOccasionnelVendSansRienChoisir) {
    test::atelier_par_l_assistant(conn());
    const std::int64_t comptoir = *moteur::enregistrement::client_occasionnel(conn());
    EXPECT_EQ(moteur::clients::province_a_choisir(conn(), comptoir), std::nullopt);
    EditeurFacture e(conn(), std::nullopt, "facture");
    e.combo_client->setCurrentIndex(e.combo_client->findData(QVariant::fromValue<qlonglong>(comptoir)));
    e.table->item(0, 1)->setText(QStringLiteral("Travaux"));
    e.table->item(0, 3)->setText(QStringLiteral("250"));
    EXPECT_TRUE(e.lbl_province_client->isHidden());
    EXPECT_EQ(e.totaux().total.texte_fixe(), "287.44");
}
