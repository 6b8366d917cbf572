// A client is charged the taxes of where it is. The TVH of Ontario added
// through Paramètres → Taxes with its question answered, then clients typed
// into new cards (the province following the address, the line under it
// saying which taxes and what 100 $ becomes), imported from a file, the
// walk-in client and the demonstration's; each billed 100 $ through the
// editor's engine calls, what issuing froze checked. Clients made before
// their province was kept keep the taxes they had.

#include "app/commun/widgets_dates.h"
#include "app/fiches/fiche_client.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/rapports/import_export.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"
#include "moteur/stockage/migrations_moteur.h"

#include "support/ajout_tvh.h"
#include "support/base_ancienne.h"
#include "support/base_active.h"
#include "support/clavier.h"
#include "support/cases_taxes.h"
#include "support/configuration.h"
#include "support/demandes_scriptees.h"
#include "support/demo_ouverte.h"
#include "support/societe_exemple.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include <map>

namespace {

namespace bd = moteur::bd;
namespace enr = moteur::enregistrement;
namespace factures = moteur::factures;
namespace provinces = moteur::provinces;
namespace taxes = moteur::taxes;
namespace fs = std::filesystem;
using app::fiches::DialogueClient;
using moteur::Decimal;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }

using test::case_taxe;

using test::clavier::taper;

// The codes ticked "Ne s'applique pas à ce client" on a card.
std::string hors(const DialogueClient& f) {
    std::string r;
    for (const auto& [code, b] : f.taxes_hors) {
        if (b->isChecked()) r += (r.empty() ? "" : " ") + code;
    }
    return r;
}

// The frozen taxes of a document ("TPS 5.00, TVQ 9.98") and its total.
std::string figees(bd::Connexion& c, std::int64_t id) {
    std::string r;
    c.pour_chaque("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY id", {id},
                  [&](const bd::Ligne& l) {
                      r += (r.empty() ? "" : ", ") + l[0].texte() + " " + l[1].decimal().quantize(-2).texte_fixe();
                  });
    return r + " = " + c.valeur("SELECT total FROM facture WHERE id=?", {id}).decimal().quantize(-2).texte_fixe();
}

// 100.00 $ of work for the client, saved and issued as the editor does (a
// quote is sent the same way).
std::int64_t facturer(bd::Connexion& c, std::int64_t client_id, const std::optional<std::string>& occasionnel = {},
                      const std::string& type_doc = "facture") {
    enr::Document d;
    d.client_id = client_id;
    d.type_doc = type_doc;
    d.entete.nom_occasionnel = occasionnel;
    d.lignes = {{"Travaux", D("1"), D("100.00"), std::nullopt, "service", "taxable"}};
    d.entete.date_emission = "2026-06-15";
    const enr::Resultat r = enr::enregistrer_brouillon(c, d);
    c.commit();
    factures::finaliser(c, r.facture_id, std::string("2026-06-15"));
    c.commit();
    return r.facture_id;
}

const char* const LEVIS = "Client au Québec — taxes facturées : TPS et TVQ (sur 100.00\u00a0$ : TPS 5.00 + TVQ 9.98 = "
                          "114.98\u00a0$).";
const char* const ONTARIO = "Client en Ontario — taxe facturée : TVH (sur 100.00\u00a0$ : TVH 13.00 = 113.00\u00a0$).";

class TaxesProvince : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        test::atelier_par_l_assistant(conn());
        roy_ = conn().executer("INSERT INTO client (nom) VALUES ('Roy')").dernier_id;
        occasionnel_ = *enr::client_occasionnel(conn());
        conn().commit();
    }
    void TearDown() override {
        fiche_.reset();
        BaseActive::TearDown();
    }

    // A new card with the name and the address typed key by key.
    DialogueClient& nouvelle_fiche(const char* nom, const char* adresse) {
        fiche_ = std::make_unique<DialogueClient>(conn());
        taper(fiche_->nom_famille, nom);
        taper(fiche_->adresse, adresse);
        return *fiche_;
    }
    std::int64_t sauver(DialogueClient& f) {
        EXPECT_TRUE(f._sauver());
        return f.cid.value_or(0);
    }
    static std::string ligne(const DialogueClient& f) { return f.lbl_taxes->text().toStdString(); }
    static std::string province(const DialogueClient& f) { return f.province->currentData().toString().toStdString(); }

    std::int64_t roy_ = 0, occasionnel_ = 0;
    std::unique_ptr<DialogueClient> fiche_;
};

// The reported case: the TVH added, its question answered for the existing
// clients; then a Lévis client on an empty card pays TPS and TVQ, an
// Ontario one the TVH only, without a box ticked by hand.
TEST_F(TaxesProvince, UneNouvelleFicheSuitLaProvinceDeSonAdresse) {
    test::ajouter_tvh(*source_, "Exempter les 2 clients…", QDate(2020, 1, 1));

    DialogueClient& levis = nouvelle_fiche("Bégin", "1234 boul. Guillaume-Couture, Lévis, QC G6V 4Z3");
    EXPECT_EQ(province(levis), "QC");
    EXPECT_EQ(hors(levis), "TVH");
    EXPECT_EQ(ligne(levis), LEVIS);
    const std::int64_t begin = sauver(levis);
    EXPECT_EQ(lu("SELECT province FROM client WHERE id=?", {begin}).texte(), "QC");
    EXPECT_EQ(lu("SELECT code_taxe || ' ' || genre || ' ' || motif FROM exemption_taxe WHERE cible_id=?", {begin})
                  .texte(),
              "TVH non_applicable Client au Québec");
    EXPECT_EQ(figees(conn(), facturer(conn(), begin)), "TPS 5.00, TVQ 9.98 = 114.98");

    DialogueClient& cornwall = nouvelle_fiche("Smith", "88 King Street, Cornwall ON K6H 1A1");
    EXPECT_EQ(province(cornwall), "ON");
    EXPECT_EQ(hors(cornwall), "TPS TVQ");
    EXPECT_EQ(ligne(cornwall), ONTARIO);
    const std::int64_t smith = sauver(cornwall);
    EXPECT_EQ(lu("SELECT group_concat(code_taxe || ' ' || motif, ', ') FROM "
                 "(SELECT * FROM exemption_taxe WHERE cible_id=? AND genre='non_applicable' ORDER BY code_taxe)",
                 {smith})
                  .texte(),
              "TPS Client en Ontario, TVQ Client en Ontario");
    EXPECT_EQ(figees(conn(), facturer(conn(), smith)), "TVH 13.00 = 113.00");
    EXPECT_EQ(figees(conn(), facturer(conn(), smith, std::nullopt, "soumission")), "TVH 13.00 = 113.00");
    // Its monthly model, due today, issued as the to-do list does.
    enr::Document modele;
    modele.client_id = smith;
    modele.lignes = {{"Entretien", D("1"), D("100.00"), std::nullopt, "service", "taxable"}};
    modele.entete.recurrente = true;
    modele.entete.frequence = "mensuelle";
    modele.entete.prochaine_echeance = "2026-06-15";
    const std::int64_t id_modele = enr::enregistrer_brouillon(conn(), modele).facture_id;
    conn().commit();
    EXPECT_EQ(factures::executer_recurrente_emettre(conn(), id_modele).total, D("113.00"));

    // Reopened, the card shows what was saved, the line the same figures.
    DialogueClient rouverte(conn(), smith);
    EXPECT_EQ(province(rouverte), "ON");
    EXPECT_EQ(hors(rouverte), "TPS TVQ");
    EXPECT_EQ(ligne(rouverte), ONTARIO);
}

// No province in the address: the card asks for it, and a save without it
// is refused in words. The user picks one (the address then no longer
// decides) or changes a box: the line follows, and the save keeps what the
// card showed.
TEST_F(TaxesProvince, LaFicheDitQuellesTaxesEtLUtilisateurLesChange) {
    test::ajouter_tvh(*source_, "Exempter les 2 clients…", QDate(2020, 1, 1));
    DialogueClient& f = nouvelle_fiche("Ouellet", "12 rue Principale");
    EXPECT_EQ(province(f), "");
    EXPECT_EQ(ligne(f), "Province à choisir : l'adresse n'en nomme aucune, et les taxes du client en dépendent "
                        "(« Hors du Canada » pour un client à l'étranger).");
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        EXPECT_FALSE(f._sauver());
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boites().front().texte.toStdString(), moteur::clients::PROVINCE_A_CHOISIR);
    }
    EXPECT_FALSE(f.cid);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM client WHERE nom_famille='Ouellet'").entier(), 0);

    QTest::keyClick(f.province, Qt::Key_Down);
    EXPECT_EQ(province(f), "QC");
    EXPECT_EQ(ligne(f), LEVIS);
    QTest::keyClick(f.province, Qt::Key_Down);
    EXPECT_EQ(province(f), "ON");
    EXPECT_EQ(ligne(f), ONTARIO);
    taper(f.adresse, ", Gatineau QC");
    EXPECT_EQ(province(f), "ON");
    EXPECT_EQ(ligne(f), ONTARIO);

    // Back in Quebec, then the TVH unticked by the user's own box: no supply
    // bears it with the TPS and the TVQ, the card says so and which box.
    QTest::keyClick(f.province, Qt::Key_Up);
    EXPECT_EQ(hors(f), "TVH");
    case_taxe(f.taxes_hors, "TVH")->setChecked(false);
    const std::string melange =
        "Ainsi coché, ce client paierait la TVH en plus de la TPS et de la TVQ : une vente porte la TPS et la TVQ, la "
        "TVH ou la TPS seule, jamais la TVH avec l'une d'elles. Cochez « Ne s'applique pas à ce client » pour la TVH.";
    EXPECT_EQ(ligne(f), "Client au Québec. " + melange);
    // An exemption is said too.
    f.exonere->setChecked(true);
    f.motif_exo->setText(QStringLiteral("Certificat 12"));
    EXPECT_EQ(ligne(f), "Client au Québec — aucune taxe facturée.");
    f.exonere->setChecked(false);
    // Saved so, it is refused in the same words, the focus on that box,
    // everything as typed.
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        EXPECT_FALSE(f._sauver());
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boites().front().texte.toStdString(), "Client au Québec. " + melange);
    }
    EXPECT_EQ(f.focusWidget(), case_taxe(f.taxes_hors, "TVH"));
    EXPECT_FALSE(case_taxe(f.taxes_hors, "TVH")->isChecked());
    EXPECT_EQ(lu("SELECT COUNT(*) FROM client WHERE nom_famille='Ouellet'").entier(), 0);
    case_taxe(f.taxes_hors, "TVH")->setChecked(true);
    EXPECT_EQ(figees(conn(), facturer(conn(), sauver(f))), "TPS 5.00, TVQ 9.98 = 114.98");
}

// Clients made with their province before the TVH exists: adding it marks
// the Quebec one and leaves the Ontario one to pay it; the question is only
// about the clients whose province is not known, and says the others.
TEST_F(TaxesProvince, UneTaxeAjouteeSuitLaProvinceDesClients) {
    const std::int64_t begin = sauver(nouvelle_fiche("Bégin", "Lévis, QC G6V 4Z3"));
    DialogueClient& cornwall = nouvelle_fiche("Smith", "Cornwall (Ont.)");
    EXPECT_EQ(hors(cornwall), "TPS TVQ");
    const std::int64_t smith = sauver(cornwall);
    fiche_.reset();

    const QString question = test::ajouter_tvh(*source_, "Exempter les 2 clients…", QDate(2020, 1, 1),
                                               QStringLiteral("Comptoir et anciens clients"));
    EXPECT_TRUE(question.startsWith(
        QStringLiteral("Dès qu'elle aura un taux, la taxe TVH s'ajoutera aux factures de 2 de vos 4 clients actifs "
                       "(le client occasionnel compris) : aucun n'en est exempté. Elle ne s'applique pas à un autre, "
                       "vu sa province. Un autre la paiera, vu sa province.\n\n")))
        << question.toStdString();

    EXPECT_EQ(lu("SELECT motif || ' ' || genre FROM exemption_taxe WHERE cible_id=? AND code_taxe='TVH'", {begin})
                  .texte(),
              "Client au Québec non_applicable");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM exemption_taxe WHERE cible_id=? AND code_taxe='TVH'", {smith}).entier(), 0);
    EXPECT_EQ(lu("SELECT motif FROM exemption_taxe WHERE cible_id=? AND code_taxe='TVH'", {roy_}).texte(),
              "Comptoir et anciens clients");
    const std::map<std::int64_t, std::string> attendus{{begin, "TPS 5.00, TVQ 9.98 = 114.98"},
                                                       {smith, "TVH 13.00 = 113.00"},
                                                       {roy_, "TPS 5.00, TVQ 9.98 = 114.98"},
                                                       {occasionnel_, "TPS 5.00, TVQ 9.98 = 114.98"}};
    for (const auto& [client, taxes_figees] : attendus) EXPECT_EQ(figees(conn(), facturer(conn(), client)), taxes_figees);
}

// A small supplier's client of Ontario, made before the company had any tax,
// then the registration through Paramètres → Taxes: the TPS and the TVQ it
// creates do not apply to that client; the TVH added next does.
TEST_F(TaxesProvince, UneInscriptionSuitLaProvinceDesClients) {
    conn().script("DELETE FROM audit_taux; DELETE FROM taux_taxe; DELETE FROM taxe; DELETE FROM regime_historique; "
                  "DELETE FROM emetteur; DELETE FROM config;");
    conn().commit();
    moteur::premier_demarrage::appliquer_configuration(conn(), test::configuration_assistant("sans"));
    conn().commit();
    DialogueClient& cornwall = nouvelle_fiche("Smith", "88 King Street, Cornwall ON K6H 1A1");
    EXPECT_TRUE(cornwall.taxes_hors.empty());
    EXPECT_EQ(ligne(cornwall),
              "Client en Ontario — aucune taxe facturée : l'entreprise n'est pas inscrite aux taxes.");
    const std::int64_t smith = sauver(cornwall);
    fiche_.reset();
    {
        app::parametres::DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
        test::DemandesScriptees q;
        q.executer_avec([](QDialog& dlg) {
            test::trouver<QRadioButton>(dlg, QStringLiteral("r_inscrit"))->setChecked(true);
            test::trouver<QLineEdit>(dlg, QStringLiteral("tps"))->setText(QString::fromUtf8(test::NO_TPS));
            test::trouver<QLineEdit>(dlg, QStringLiteral("tvq"))->setText(QString::fromUtf8(test::NO_TVQ));
            test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(QDate(2026, 6, 15));
            return int(QDialog::Accepted);
        });
        q.cliquer(QMessageBox::Ok);
        parametres._changer_regime();
    }
    EXPECT_EQ(lu("SELECT group_concat(code_taxe || ' ' || genre, ', ') FROM "
                 "(SELECT * FROM exemption_taxe WHERE cible_id=? ORDER BY code_taxe)",
                 {smith})
                  .texte(),
              "TPS non_applicable, TVQ non_applicable");
    EXPECT_EQ(figees(conn(), facturer(conn(), smith)), " = 100.00");
    EXPECT_EQ(figees(conn(), facturer(conn(), roy_)), "TPS 5.00, TVQ 9.98 = 114.98");
    test::ajouter_tvh(*source_, "Exempter les 2 clients…", QDate(2020, 1, 1));
    EXPECT_EQ(figees(conn(), facturer(conn(), smith)), "TVH 13.00 = 113.00");
}

// An import puts each client where its province column or its address
// says; one whose row tells nothing is where the user answers: left to
// choose on its card (no province, listed in the report) or, asked in those
// words, where the company is.
TEST_F(TaxesProvince, UnImportMetChaqueClientDansSaProvince) {
    test::ajouter_tvh(*source_, "Exempter les 2 clients…", QDate(2020, 1, 1));
    struct Reponse {
        QMessageBox::StandardButton bouton;
        std::string suffixe, province_de_paquet;
    };
    for (const Reponse& r : {Reponse{QMessageBox::Yes, "", ""}, Reponse{QMessageBox::YesToAll, " 2", "QC"}}) {
        SCOPED_TRACE(r.suffixe);
        const fs::path csv = chemin("clients" + r.suffixe + ".csv");
        const std::string s = r.suffixe;
        test::ecrire_fichier(csv, "Nom;Adresse;Ville;Province;Code postal\n"
                                  "Boucher" + s + ";12 rue du Pont;Lévis;QC;g6v4z3\n"
                                  "Smith" + s + ";88 King Street;Cornwall;Ontario;\n"
                                  "Durand" + s + ";8 rue de Rivoli, 75001 Paris, France;;;\n"
                                  "Paquet" + s + ";5 rang Nord;;;\n");
        test::DemandesScriptees d;
        d.choisir(QString::fromStdString(csv.string())).cliquer(r.bouton).cliquer(QMessageBox::Ok);
        app::rapports::importer(nullptr, conn(), QStringLiteral("clients"), {});
        ASSERT_EQ(d.boites().size(), 2u);
        EXPECT_NE(d.boite_no(0).texte.indexOf(
                      QStringLiteral("Province lue dans le fichier : 1 client au Québec, 1 en Ontario et 1 hors du Canada.\n"
                                     "1 client dont le fichier ne dit pas la province : Paquet") +
                      QString::fromStdString(s) + QStringLiteral(".")),
                  -1)
            << d.boite_no(0).texte.toStdString();
        const bool a_choisir = r.province_de_paquet.empty();
        EXPECT_EQ(d.boite_no(1).texte.contains(QStringLiteral("1 fiche sans province")), a_choisir);
        const std::map<std::string, std::pair<std::string, std::string>> attendus{
            {"Boucher", {"QC", "TPS 5.00, TVQ 9.98 = 114.98"}},
            {"Smith", {"ON", "TVH 13.00 = 113.00"}},
            {"Durand", {"HC", " = 100.00"}},
        };
        for (const auto& [nom, attendu] : attendus) {
            SCOPED_TRACE(nom);
            const std::int64_t id = lu("SELECT id FROM client WHERE nom=?", {nom + s}).entier();
            ASSERT_NE(id, 0);
            EXPECT_EQ(lu("SELECT province FROM client WHERE id=?", {id}).texte(), attendu.first);
            EXPECT_EQ(figees(conn(), facturer(conn(), id)), attendu.second);
        }
        const std::int64_t paquet = lu("SELECT id FROM client WHERE nom=?", {"Paquet" + s}).entier();
        EXPECT_EQ(lu("SELECT province FROM client WHERE id=?", {paquet}).texte(), r.province_de_paquet);
        if (!a_choisir) {
            EXPECT_EQ(figees(conn(), facturer(conn(), paquet)), "TPS 5.00, TVQ 9.98 = 114.98");
        }
    }
}

// The walk-in client, answered for when the TVH is added, and the editor's
// counter sale to a name typed for it.
TEST_F(TaxesProvince, LeClientOccasionnelPaieLesTaxesDuComptoir) {
    test::ajouter_tvh(*source_, "Exempter les 2 clients…", QDate(2020, 1, 1));
    EXPECT_EQ(figees(conn(), facturer(conn(), occasionnel_, std::string("Passant"))), "TPS 5.00, TVQ 9.98 = 114.98");
    DialogueClient comptoir(conn(), occasionnel_);
    EXPECT_EQ(province(comptoir), "");
    EXPECT_EQ(ligne(comptoir), "Province non précisée — taxes facturées : TPS et TVQ (sur 100.00\u00a0$ : TPS 5.00 + "
                               "TVQ 9.98 = 114.98\u00a0$).");
}

// Reading an address: the postal code first, then an abbreviation in
// capitals, then a name; the last one written wins.
TEST(ProvinceDAdresse, CodePostalPuisAbreviationPuisNom) {
    const std::map<std::string, std::optional<std::string>> cas{
        {"1234 boul. Guillaume-Couture, Lévis, QC G6V 4Z3", "QC"},
        {"Lévis (Qc)", "QC"},
        {"88 King Street, Cornwall ON K6H 1A1", "ON"},
        {"1200 rue Ontario Est, Montréal H2L 1R5", "QC"},
        {"1200 rue Ontario Est, Montréal QC", "QC"},
        {"Cornwall (Ont.)", "ON"},
        {"Moncton, Nouveau-Brunswick", "NB"},
        {"Corner Brook, Terre-Neuve-et-Labrador", "NL"},
        {"Vancouver, British Columbia", "BC"},
        {"Halifax NS B3H 1A1", "NS"},
        {"Iqaluit X0A 0H0", "NU"},
        {"Yellowknife X1A 2L9", "NT"},
        {"Plattsburgh, NY, États-Unis", "HC"},
        {"on livre au 12 rue du Parc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [adresse, attendu] : cas) EXPECT_EQ(provinces::de_adresse(adresse), attendu) << adresse;
}

TEST(ProvinceDAdresse, LesTaxesQuiSAppliquent) {
    const struct {
        const char* province;
        std::optional<bool> tps, tvq, tvh, eco;
    } cas[] = {
        {"QC", true, true, false, std::nullopt},   {"ON", false, false, true, std::nullopt},
        {"NS", false, false, true, std::nullopt},  {"AB", true, false, false, std::nullopt},
        {"HC", false, false, false, std::nullopt}, {"ZZ", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.province);
        EXPECT_EQ(provinces::s_applique("TPS", c.province), c.tps);
        EXPECT_EQ(provinces::s_applique("TVQ", c.province), c.tvq);
        EXPECT_EQ(provinces::s_applique("tvh", c.province), c.tvh);
        EXPECT_EQ(provinces::s_applique("ECO", c.province), c.eco);
    }
}

// ------------------------------------------------------------ the demonstration company

class DemoProvinces : public test::DemoOuverte {
protected:
    void SetUp() override {
        DemoOuverte::SetUp();
        ouvrir_demo(QDateTime(QDate(2026, 6, 15), QTime(10, 30)));
    }
};

// Every client of the demonstration, the walk-in one too, is where its
// address says and pays that place's taxes.
TEST_F(DemoProvinces, ChaqueClientPaieLesTaxesDeSaProvince) {
    bd::Connexion& conn = c();
    const std::map<std::string, std::pair<std::string, std::string>> attendus{
        {"Client occasionnel", {"QC", "TPS 5.00, TVQ 9.98 = 114.98"}},
        {"Luc Exemple", {"QC", "TPS 5.00, TVQ 9.98 = 114.98"}},
        {"Constructions Exemple Ltd", {"ON", "TVH 13.00 = 113.00"}},
        {"Conseil de bande Exemple", {"QC", " = 100.00"}},
        {"Example Consulting", {"QC", "TPS 5.00, TVQ 9.98 = 114.98"}},
    };
    for (const auto& [nom, attendu] : attendus) {
        SCOPED_TRACE(nom);
        const std::int64_t id = conn.valeur("SELECT id FROM client WHERE nom=?", {nom}).entier();
        EXPECT_EQ(conn.valeur("SELECT province FROM client WHERE id=?", {id}).texte(), attendu.first);
        EXPECT_EQ(figees(conn, facturer(conn, id)), attendu.second);
    }
}

// ------------------------------------------------------------ an older base

class BaseSansProvince : public test::EnvironnementTest {};

// A base from before provinces were kept: its clients keep their rows and
// the taxes they had, their cards show no province and change nothing by
// themselves; a tax added later asks about them as before.
TEST_F(BaseSansProvince, SesClientsGardentLeursTaxes) {
    moteur::horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    {
        bd::Connexion ancienne = bd::connexion(chemin("donnees.db"));
        ASSERT_GT(test::migrer_avant(ancienne, QStringLiteral("_province_client.sql"), chemin("scripts"), chemin("copies")),
                  0);
        test::atelier_par_l_assistant(ancienne);
        taxes::creer_taxe(ancienne, "TVH", "TVH", 3);
        // Its rates belonged to no province then.
        ancienne.executer("INSERT INTO taux_taxe (taxe_id, taux, base, date_debut) "
                          "SELECT id, '13', 'sous_total', '2020-01-01' FROM taxe WHERE code='TVH'");
        const std::int64_t quebec = ancienne.executer("INSERT INTO client (nom) VALUES ('Québec')").dernier_id;
        ancienne.executer("INSERT INTO client (nom) VALUES ('Tous')");
        taxes::poser_exemptions(ancienne, "client", quebec, {"TVH"}, std::nullopt, taxes::GENRE_NON_APPLICABLE);
        ancienne.commit();
    }
    bd::Connexion c = moteur::migrations_moteur::ouvrir_et_migrer(chemin("donnees.db"));
    const std::int64_t quebec = c.valeur("SELECT id FROM client WHERE nom='Québec'").entier();
    const std::int64_t tous = c.valeur("SELECT id FROM client WHERE nom='Tous'").entier();
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE province IS NOT NULL").entier(), 0);
    {
        DialogueClient f(c, quebec);
        EXPECT_EQ(f.province->currentData().toString(), QString());
        EXPECT_EQ(hors(f), "TVH");
        taper(f.adresse, "Cornwall ON");
        EXPECT_EQ(hors(f), "TVH");
        EXPECT_EQ(f.lbl_taxes->text().toStdString(),
                  "Province non précisée — taxes facturées : TPS et TVQ (sur 100.00\u00a0$ : TPS 5.00 + TVQ 9.98 = "
                  "114.98\u00a0$).");
    }
    EXPECT_EQ(figees(c, facturer(c, quebec)), "TPS 5.00, TVQ 9.98 = 114.98");
    // Nothing of its card says the TVH applies in place of the TPS and the
    // TVQ: charged all three, which no client pays, it is not issued.
    EXPECT_EQ(test::refus([&] { facturer(c, tous); }),
              "La fiche du client « Tous » ne dit pas sa province : ce document lui facturerait la TVH en plus de la "
              "TPS et de la TVQ, que la taxe harmonisée remplace là où elle s'applique. Choisissez sa province sur sa "
              "fiche (« Hors du Canada » pour un client à l'étranger), puis émettez le document.");
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM facture WHERE client_id=? AND statut<>'brouillon'", {tous}).entier(), 0);
    // Nothing known of where they are: a new tax is theirs to answer for.
    const std::int64_t comptoir = *enr::client_occasionnel(c);
    EXPECT_EQ(taxes::clients_assujettis(c, "QST"), (std::vector<std::int64_t>{comptoir, quebec, tous}));
    taxes::creer_taxe(c, "QST", "QST", 4);
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM exemption_taxe WHERE code_taxe='QST'").entier(), 0);
}

}  // namespace
