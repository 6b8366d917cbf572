// A client card whose stored province its address plainly contradicts (a
// Quebec client an older version kept while its address is in Paris, in
// Boston or bears an Ontario postal code): the card says so in words and
// offers the address's province, and never changes the stored one by
// itself; the user may have chosen it. A table of stored cards, then cards
// made at random whose places the test knows.

#include "app/fiches/fiche_client.h"

#include "moteur/documents/taxes.h"

#include "support/adresses_au_hasard.h"
#include "support/clavier.h"
#include "support/demandes_scriptees.h"
#include "support/fiche_client_ouverte.h"
#include "support/graines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <random>
#include <set>

namespace {

using app::fiches::DialogueClient;
namespace bd = moteur::bd;

class FicheProvinceContredite : public test::FicheClientOuverte {
protected:
    void SetUp() override {
        FicheClientOuverte::SetUp();
        test::entreprise_inscrite_quebec(c());
        moteur::taxes::creer_taxe(c(), "TVH", "TVH", 3);
        c().commit();
    }
    // A client stored as an older version or the user left it: its address,
    // its province (none for empty), and the row the card ticked then.
    std::int64_t stocker(const std::string& nom, const std::string& adresse, const std::string& province) {
        const std::int64_t id =
            c().executer("INSERT INTO client (nom, nom_famille, adresse, province) VALUES (?,?,?,?)",
                         {nom, nom, adresse, province.empty() ? bd::Valeur() : bd::Valeur(province)})
                .dernier_id;
        if (province == "QC") {
            moteur::taxes::poser_exemptions(c(), "client", id, {"TVH"}, std::string("Client au Québec"),
                                            moteur::taxes::GENRE_NON_APPLICABLE);
        }
        c().commit();
        return id;
    }
    // What is committed of the client: its province and its rows.
    std::string engage(std::int64_t id) {
        bd::Connexion autre = bd::connexion(chemin("donnees.db"));
        return autre.valeur("SELECT COALESCE(province, '') || ' : ' || COALESCE((SELECT group_concat(code_taxe, ',') "
                            "FROM (SELECT code_taxe FROM exemption_taxe WHERE portee='client' AND cible_id=? "
                            "ORDER BY code_taxe)), '') FROM client WHERE id=?",
                            {id, id})
            .texte();
    }
    static bool montree(const DialogueClient& f) { return !f.rangee_contradiction->isHidden(); }
};

}  // namespace

// Each stored Quebec card against its address: a contradiction is said in
// words with the address's place on its button; an address that agrees or
// tells nothing says nothing. Opening and saving the card keeps what is stored.
TEST_F(FicheProvinceContredite, LaFicheDitCeQueLAdresseContredit) {
    struct Cas {
        const char* adresse;
        const char* province;
        const char* phrase;  // empty: nothing shown
        const char* bouton;
    };
    const Cas cas[] = {
        {"8 rue de Rivoli, 75001 Paris, France", "QC",
         "L'adresse est hors du Canada, mais la fiche met le client au Québec : les taxes de ses factures "
         "suivent la fiche. Si l'adresse est la bonne, corrigez la province.",
         "Mettre « Hors du Canada »"},
        {"1 Main Street, Boston MA 02108", "QC",
         "L'adresse est hors du Canada, mais la fiche met le client au Québec : les taxes de ses factures "
         "suivent la fiche. Si l'adresse est la bonne, corrigez la province.",
         "Mettre « Hors du Canada »"},
        {"88 King Street, Cornwall K6H 1A1", "QC",
         "L'adresse est en Ontario, mais la fiche met le client au Québec : les taxes de ses factures suivent "
         "la fiche. Si l'adresse est la bonne, corrigez la province.",
         "Mettre « Ontario »"},
        {"1 Spring Garden Road, Halifax NS B3J 1A1", "",
         "L'adresse est en Nouvelle-Écosse, mais la fiche ne dit pas sa province : les taxes de ses factures suivent "
         "la fiche. Si l'adresse est la bonne, choisissez la province.",
         "Mettre « Nouvelle-Écosse »"},
        {"12 rue Saint-Jean, Québec QC G1R 1N4", "QC", "", ""},
        {"5 rang Nord", "QC", "", ""},
        {"1200 rue Ontario Est, Montréal", "QC", "", ""},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.adresse);
        const std::int64_t id = stocker("Client", k.adresse, k.province);
        const std::string avant = engage(id);
        {
            DialogueClient& f = ouvrir(id);
            EXPECT_EQ(montree(f), *k.phrase != 0);
            if (*k.phrase) {
                EXPECT_EQ(f.lbl_contradiction->text().toStdString(), k.phrase);
                EXPECT_EQ(f.b_province_adresse->text().toStdString(), k.bouton);
            }
            EXPECT_EQ(f.province->currentData().toString().toStdString(), k.province);
            // Saved as it opened: nothing of its province changed by itself.
            test::DemandesScriptees d;
            ASSERT_TRUE(f._sauver());
            EXPECT_TRUE(d.posees().empty());
        }
        EXPECT_EQ(engage(id), avant);
        c().executer("DELETE FROM exemption_taxe");
        c().executer("DELETE FROM client WHERE id=?", {id});
        c().commit();
    }
}

// The button takes the address's place as a choice of the user's: the taxes
// of that place are ticked as not applying, the row goes, and saving stores
// it. Typing another address on a stored card shows the row at once.
TEST_F(FicheProvinceContredite, LeBoutonCorrigeEtUneAdresseTapeeLeMontre) {
    const std::int64_t id = stocker("Durand", "8 rue de Rivoli, 75001 Paris, France", "QC");
    {
        DialogueClient& f = ouvrir(id);
        ASSERT_TRUE(montree(f));
        QTest::mouseClick(f.b_province_adresse, Qt::LeftButton);
        EXPECT_EQ(f.province->currentData().toString(), QStringLiteral("HC"));
        EXPECT_FALSE(montree(f));
        std::set<std::string> hors;
        for (const auto& [code, boite] : f.taxes_hors)
            if (boite->isChecked()) hors.insert(code);
        EXPECT_EQ(hors, (std::set<std::string>{"TPS", "TVQ", "TVH"}));
        EXPECT_EQ(f.lbl_taxes->text().toStdString(), "Client hors du Canada — aucune taxe facturée.");
        test::DemandesScriptees d;
        ASSERT_TRUE(f._sauver());
    }
    EXPECT_EQ(engage(id), "HC : TPS,TVH,TVQ");

    const std::int64_t smith = stocker("Smith", "88 King Street, Cornwall ON K6H 1A1", "ON");
    DialogueClient& f = ouvrir(smith);
    EXPECT_FALSE(montree(f));
    f.adresse->selectAll();
    test::clavier::taper(f.adresse, "1 Main Street, Boston MA 02108");
    EXPECT_TRUE(montree(f));
    EXPECT_EQ(f.province->currentData().toString(), QStringLiteral("ON"));
    EXPECT_EQ(f.b_province_adresse->text(), QStringLiteral("Mettre « Hors du Canada »"));
}

// By the keys alone: Tab from « Province » reaches the correction shown
// right under it, Space takes the address's province and gives the focus
// back to « Province », whose next Tab goes on to « Téléphone »; a
// contradiction typed into the address puts its button there too.
TEST_F(FicheProvinceContredite, LaCorrectionSuitLaProvinceAuClavier) {
    using namespace test::clavier;
    const std::int64_t id = stocker("Tremblay", "100 Queen Street West, Toronto ON M5H 2N2", "QC");
    DialogueClient& f = ouvrir(id);
    activer(f);
    f.province->setFocus(Qt::TabFocusReason);
    touche(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.b_province_adresse) << focus_decrit();
    touche(Qt::Key_Space);
    EXPECT_EQ(f.province->currentData().toString(), QStringLiteral("ON"));
    EXPECT_FALSE(montree(f));
    ASSERT_EQ(QApplication::focusWidget(), f.province) << focus_decrit();
    touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.telephone) << focus_decrit();
    touche(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.province) << focus_decrit();

    touche(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), f.adresse) << focus_decrit();
    f.adresse->selectAll();
    taper(f.adresse, "1 Main Street, Boston MA 02108");
    ASSERT_TRUE(montree(f));
    touche(Qt::Key_Tab);
    touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.b_province_adresse) << focus_decrit();
    touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.telephone) << focus_decrit();
    test::DemandesScriptees d;
    d.cliquer(QStringLiteral("Ne pas enregistrer"));
    f.close();
}

// Cards stored at random, each with a province and an address whose place
// the test knows: the row shows exactly where the two differ, and opening
// then saving the card never changes the stored province.
TEST_F(FicheProvinceContredite, AuHasardLaFicheNeChangeJamaisSaProvinceDElleMeme) {
    const std::vector<std::string> PROVINCES{"QC", "ON", "NS", "NB", "AB", "BC", "HC", ""};
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_FICHE_PROVINCE", {1, 2})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        std::mt19937 hasard(graine);
        test::AdressesAuHasard adresses(graine);
        for (int i = 0; i < 12; ++i) {
            const test::AdressesAuHasard::Adresse a = adresses.suivante();
            const std::string stockee = PROVINCES[hasard() % PROVINCES.size()];
            SCOPED_TRACE(a.texte + " / " + stockee);
            const std::int64_t id = stocker("Client " + std::to_string(graine) + "-" + std::to_string(i), a.texte, stockee);
            const std::string avant = engage(id);
            {
                DialogueClient& f = ouvrir(id);
                EXPECT_EQ(montree(f), a.province && *a.province != stockee);
                test::DemandesScriptees d;
                ASSERT_TRUE(f._sauver());
            }
            EXPECT_EQ(engage(id), avant);
        }
    }
}
