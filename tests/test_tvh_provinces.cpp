// The harmonised tax at the rate of the client's own province. The TVH is
// added through Paramètres → Taxes at Ontario's rate, as the user adds it;
// a client typed into a new card in another harmonised province is then
// not charged Ontario's rate: the card and the editor say that no rate of
// its province is entered, and the issue is refused. Each province's rate
// entered through « Saisir un nouveau taux » (the law's rate suggested for
// the province and the day), a 1 000 $ invoice issued through the editor
// bears its client's province's rate, on each side of Nova Scotia's change,
// and the workbook adds every province's TVH to the federal return.

#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"
#include "app/parametres/dialogue_nouveau_taux.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/migrations_moteur.h"

#include "support/ajout_tvh.h"
#include "support/base_active.h"
#include "support/clavier.h"
#include "support/base_ancienne.h"
#include "support/classeur_lu.h"
#include "support/demandes_scriptees.h"
#include "support/emission_editeur.h"
#include "support/litteraux.h"
#include "support/societe_exemple.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <map>
#include <set>

namespace {

namespace bd = moteur::bd;
namespace provinces = moteur::provinces;
namespace taxes = moteur::taxes;
using app::editeur::EditeurFacture;
using app::fiches::DialogueClient;
using moteur::Decimal;

using test::clavier::taper;

// What a new card in each harmonised province is typed with.
const std::map<std::string, const char*> ADRESSES{
    {"ON", "88 King Street, Cornwall ON K6H 1A1"},
    {"NB", "770 rue Main, Moncton NB E1C 1E7"},
    {"NS", "1800 Argyle Street, Halifax NS B3J 3N8"},
    {"PE", "165 Queen Street, Charlottetown PE C1A 4B4"},
    {"NL", "10 Water Street, St. John's NL A1C 1A1"},
};

class TvhProvinces : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        // Invoices of 2025-06-10, issued in the days after.
        moteur::horloge::fixer(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
        test::atelier_par_l_assistant(conn());
        conn().executer("INSERT INTO client (nom) VALUES ('Roy')");
        conn().commit();
        test::ajouter_tvh(*source_, "Exempter les 2 clients…", QDate(2020, 1, 1));
    }
    void TearDown() override {
        editeur_.reset();
        BaseActive::TearDown();
    }

    // A client typed into a new card, saved; its card's tax line beside it.
    std::pair<std::int64_t, std::string> nouveau_client(const std::string& province) {
        DialogueClient fiche(conn());
        taper(fiche.nom_famille, QStringLiteral("Client %1 no %2").arg(QString::fromStdString(province)).arg(++clients_));
        taper(fiche.adresse, QString::fromUtf8(ADRESSES.at(province)));
        EXPECT_EQ(fiche.province->currentData().toString().toStdString(), province);
        const std::string ligne = fiche.lbl_taxes->text().toStdString();
        test::DemandesScriptees q;
        EXPECT_TRUE(fiche._sauver());
        return {fiche.cid.value_or(0), ligne};
    }

    // A rate entered through its dialog for the province, at the rate it
    // suggests: returns the suggestion's line.
    std::string entrer_taux(const std::string& province, const QDate& debut, const char* attendu) {
        app::parametres::DialogueNouveauTaux d(conn(), nullptr, QStringLiteral("TVH"));
        EXPECT_FALSE(d.province->isHidden());
        d.debut->setDate(debut);
        d.province->setCurrentIndex(d.province->findData(QString::fromStdString(province)));
        EXPECT_EQ(d.taux->text().toStdString(), attendu) << province;
        const std::string suggestion = d.lbl_sugg->text().toStdString();
        test::DemandesScriptees q;
        EXPECT_TRUE(d._sauver()) << province;
        EXPECT_TRUE(q.boites().empty());
        return suggestion;
    }

    // A 1 000 $ invoice for the client, typed into the editor and dated.
    EditeurFacture& facture(std::int64_t client, const QDate& date) {
        conn().commit();
        editeur_ = std::make_unique<EditeurFacture>(conn(), std::nullopt, "facture");
        EditeurFacture& e = *editeur_;
        e.combo_client->setCurrentIndex(e.combo_client->findData(QVariant::fromValue<qlonglong>(client)));
        e.table->item(0, 1)->setText(QStringLiteral("Travaux"));
        e.table->item(0, 3)->setText(QStringLiteral("1 000,00"));
        e.date_em->setDate(date);
        return e;
    }

    // The taxes frozen on the client's last issued document, and its total.
    std::string figees(std::int64_t client) {
        const std::int64_t id =
            lu("SELECT MAX(id) FROM facture WHERE client_id=? AND numero IS NOT NULL", {client}).entier();
        std::string r;
        bd::Connexion autre = bd::connexion(chemin("donnees.db"));
        autre.pour_chaque("SELECT code_fige, taux_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY id", {id},
                          [&](const bd::Ligne& l) {
                              r += l[0].texte() + " " + l[1].decimal().texte() + " % " +
                                   l[2].decimal().quantize(-2).texte_fixe() + ", ";
                          });
        return r + "total " + autre.valeur("SELECT total FROM facture WHERE id=?", {id}).decimal().quantize(-2).texte_fixe();
    }

    std::unique_ptr<EditeurFacture> editeur_;
    int clients_ = 0;
};

// The reported case: Ontario's rate only. An Ontario client pays it; a
// client of each other harmonised province is told, on its card and in the
// editor, that no rate of its province is entered, and nothing is issued.
TEST_F(TvhProvinces, SansLeTauxDeSaProvinceRienNEstFacture) {
    const auto [ontario, ligne_ontario] = nouveau_client("ON");
    EXPECT_EQ(ligne_ontario, "Client en Ontario — taxe facturée : TVH (sur 100.00\u00a0$ : TVH 13.00 = 113.00\u00a0$).");
    test::finaliser_dans_l_editeur(facture(ontario, QDate(2025, 6, 10)));
    EXPECT_EQ(figees(ontario), "TVH 13 % 130.00, total 1130.00");

    for (const std::string province : {"NB", "NS", "PE", "NL"}) {
        SCOPED_TRACE(province);
        const provinces::Province& p = *provinces::trouver(province);
        const auto refus = [&](const char* date) {
            return "Aucun taux de TVH n'est en vigueur " + p.dans + " le " + date +
                   " : ce client y est, et la TVH se facture au taux de la province du client. Entrez ce taux "
                   "(Paramètres → Taxes → « Saisir un nouveau taux », province : " + p.nom +
                   ") ou corrigez la province du client sur sa fiche.";
        };
        // The card speaks of today, the editor of the document's date.
        const auto [client, ligne] = nouveau_client(province);
        EXPECT_EQ(ligne, "Client " + p.dans + ". " + refus("2025-06-15"));

        EditeurFacture& e = facture(client, QDate(2025, 6, 10));
        EXPECT_EQ(e.totaux().refus, refus("2025-06-10"));
        EXPECT_TRUE(e.lbl_totaux->text().contains(QString::fromStdString(refus("2025-06-10")).toHtmlEscaped()));
        EXPECT_FALSE(e.lbl_totaux->text().contains(QStringLiteral("TVH :")));
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        e._finaliser();
        ASSERT_FALSE(q.boites().empty());
        EXPECT_EQ(q.boite_no(0).texte.toStdString(), refus("2025-06-10"));
        EXPECT_EQ(lu("SELECT COUNT(*) FROM facture WHERE client_id=? AND numero IS NOT NULL", {client}).entier(), 0);
    }
}

// Each province's rate entered through its dialog, the law's rate
// suggested for it; then 1 000 $ to a client of each province, and of Nova
// Scotia on each side of its change.
TEST_F(TvhProvinces, ChaqueClientPaieLeTauxDeSaProvince) {
    EXPECT_EQ(entrer_taux("NB", QDate(2016, 7, 1), "15"),
              "💡 Taux de la TVH au Nouveau-Brunswick le 2016-07-01 : 15 % — modifiable si votre situation diffère.");
    EXPECT_EQ(entrer_taux("NS", QDate(2020, 1, 1), "15"),
              "💡 Taux de la TVH en Nouvelle-Écosse le 2020-01-01 : 15 % — modifiable si votre situation diffère.");
    EXPECT_EQ(entrer_taux("NS", QDate(2025, 4, 1), "14"),
              "💡 Taux de la TVH en Nouvelle-Écosse le 2025-04-01 : 14 % — modifiable si votre situation diffère.");
    entrer_taux("PE", QDate(2016, 10, 1), "15");
    entrer_taux("NL", QDate(2016, 7, 1), "15");
    // Nova Scotia's first rate closed the day before its second; Ontario's stays.
    EXPECT_EQ(lu("SELECT group_concat(date_debut || '/' || COALESCE(date_fin, '') || '/' || taux, ' ') FROM "
                 "(SELECT * FROM taux_taxe WHERE province='NS' ORDER BY date_debut)")
                  .texte(),
              "2020-01-01/2025-03-31/15 2025-04-01//14");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe WHERE province='ON' AND date_fin IS NULL").entier(), 1);

    const struct {
        const char* province;
        QDate date;
        const char* carte;  // the card's line, today
        const char* figees;
    } cas[] = {
        {"ON", QDate(2025, 6, 10), "Client en Ontario — taxe facturée : TVH (sur 100.00\u00a0$ : TVH 13.00 = 113.00\u00a0$).",
         "TVH 13 % 130.00, total 1130.00"},
        {"NB", QDate(2025, 6, 10),
         "Client au Nouveau-Brunswick — taxe facturée : TVH (sur 100.00\u00a0$ : TVH 15.00 = 115.00\u00a0$).",
         "TVH 15 % 150.00, total 1150.00"},
        {"NS", QDate(2025, 6, 10),
         "Client en Nouvelle-Écosse — taxe facturée : TVH (sur 100.00\u00a0$ : TVH 14.00 = 114.00\u00a0$).",
         "TVH 14 % 140.00, total 1140.00"},
        {"NS", QDate(2025, 3, 31),
         "Client en Nouvelle-Écosse — taxe facturée : TVH (sur 100.00\u00a0$ : TVH 14.00 = 114.00\u00a0$).",
         "TVH 15 % 150.00, total 1150.00"},
        {"PE", QDate(2025, 6, 10),
         "Client à l'Île-du-Prince-Édouard — taxe facturée : TVH (sur 100.00\u00a0$ : TVH 15.00 = 115.00\u00a0$).",
         "TVH 15 % 150.00, total 1150.00"},
        {"NL", QDate(2025, 6, 10),
         "Client à Terre-Neuve-et-Labrador — taxe facturée : TVH (sur 100.00\u00a0$ : TVH 15.00 = 115.00\u00a0$).",
         "TVH 15 % 150.00, total 1150.00"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.province) + " " + k.date.toString(Qt::ISODate).toStdString());
        const auto [client, ligne] = nouveau_client(k.province);
        EXPECT_EQ(ligne, k.carte);
        test::finaliser_dans_l_editeur(facture(client, k.date));
        EXPECT_EQ(figees(client), k.figees);
    }

    // The return adds every province's TVH to the TPS collected.
    const test::ClasseurLu classeur(moteur::rapport_xlsx::generer(conn(), "2025-01-01", "2025-12-31",
                                                                  chemin("rapports"), {"taxes"}));
    const test::FeuilleLue& t = classeur.feuille("Taxes");
    EXPECT_EQ(t.rangee(5), (std::vector<std::string>{"B5=TVH perçue sur vos ventes", "C5=870"}));
    int ligne_105 = 0;
    for (const std::string& ref : t.references()) {
        if (ref[0] == 'A' && t.texte(ref) == "105") ligne_105 = test::position_cellule(ref).first;
    }
    ASSERT_GT(ligne_105, 0);
    EXPECT_EQ(t.texte("B" + std::to_string(ligne_105)), "TPS et TVH perçues");
    EXPECT_DOUBLE_EQ(t.nombre("C" + std::to_string(ligne_105)), 870);
}

// A client of a province without the harmonised tax, its TVH box unticked,
// would pay it on top of the TPS and the TVQ: the card says so and which box
// to tick. Charged the harmonised tax alone by its card's own choice, it pays
// the one rate entered; with several provinces' rates, its card must say
// which.
TEST_F(TvhProvinces, AilleursLaCarteDitLaquelle) {
    DialogueClient fiche(conn());
    taper(fiche.nom_famille, QStringLiteral("Bégin"));
    taper(fiche.adresse, QStringLiteral("Lévis, QC G6V 4Z3"));
    const auto cocher = [&](const std::string& taxe, bool cochee) {
        for (const auto& [code, boite] : fiche.taxes_hors) {
            if (code == taxe) boite->setChecked(cochee);
        }
    };
    cocher("TVH", false);
    EXPECT_EQ(fiche.lbl_taxes->text().toStdString(),
              "Client au Québec. Ainsi coché, ce client paierait la TVH en plus de la TPS et de la TVQ : une vente "
              "porte la TPS et la TVQ, la TVH ou la TPS seule, jamais la TVH avec l'une d'elles. Cochez « Ne "
              "s'applique pas à ce client » pour la TVH.");
    cocher("TPS", true);
    cocher("TVQ", true);
    EXPECT_EQ(fiche.lbl_taxes->text().toStdString(),
              "Client au Québec — taxe facturée : TVH (sur 100.00\u00a0$ : TVH 13.00 = 113.00\u00a0$).");
    taxes::saisir_taux(conn(), {"TVH", Decimal(15), "sous_total", "2016-07-01", std::nullopt, std::nullopt, "NB"});
    conn().commit();
    fiche._actualiser_taxes();
    EXPECT_EQ(fiche.lbl_taxes->text().toStdString(),
              "Client au Québec. La TVH se facture au taux de la province du client, et vous en avez plusieurs le "
              "2025-06-15 (Ontario et Nouveau-Brunswick) alors que ce client est au Québec : choisissez sa province "
              "sur sa fiche, ou cochez-y « Ne s'applique pas à ce client » pour la TVH.");
}

// Entering a rate: the harmonised tax's needs its province, another tax's
// has none, and each province's periods follow each other apart.
TEST_F(TvhProvinces, UnTauxDeTvhEstCeluiDUneProvince) {
    const auto refus = [&](const taxes::SaisieTaux& s) {
        try {
            taxes::saisir_taux(conn(), s);
        } catch (const moteur::ErreurValidation& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(refus({"TVH", Decimal(15), "sous_total", "2024-01-01"}),
              "Un taux de TVH est celui d'une province (Ontario, Nouveau-Brunswick, Nouvelle-Écosse, "
              "Île-du-Prince-Édouard ou Terre-Neuve-et-Labrador) : choisissez la sienne.");
    EXPECT_EQ(refus({"TVH", Decimal(15), "sous_total", "2024-01-01", std::nullopt, std::nullopt, "QC"}),
              "Un taux de TVH est celui d'une province (Ontario, Nouveau-Brunswick, Nouvelle-Écosse, "
              "Île-du-Prince-Édouard ou Terre-Neuve-et-Labrador) : choisissez la sienne.");
    EXPECT_EQ(refus({"TPS", Decimal(5), "sous_total", "2027-01-01", std::nullopt, std::nullopt, "ON"}),
              "Un taux de TPS vaut partout où la taxe s'applique : il n'a pas de province.");
    EXPECT_EQ(refus({"TVH", Decimal(13), "sous_total", "2019-01-01", std::nullopt, std::nullopt, "ON"}),
              "Un taux de TVH en Ontario commence déjà le 2020-01-01 : le nouveau taux doit commencer après cette "
              "date.");
    // Another province's first rate may start before Ontario's.
    EXPECT_EQ(refus({"TVH", Decimal(15), "sous_total", "2019-01-01", std::nullopt, std::nullopt, "NB"}), "");
    conn().commit();
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe WHERE province IS NOT NULL AND date_fin IS NULL").entier(), 2);

    // The dialog shows the province for the harmonised tax only.
    app::parametres::DialogueNouveauTaux d(conn(), nullptr, QStringLiteral("TPS"));
    EXPECT_TRUE(d.province->isHidden());
    d.taxe->setCurrentIndex(d.taxe->findData(QStringLiteral("TVH")));
    EXPECT_FALSE(d.province->isHidden());
}

// A new rate's province list starts where the company's clients are: with
// none in a harmonised province, on Ontario; then on the province most of
// them are in, its law's rate suggested.
TEST_F(TvhProvinces, UnNouveauTauxCommenceOuSontLesClients) {
    const auto ouverte = [&] {
        app::parametres::DialogueNouveauTaux d(conn(), nullptr, QStringLiteral("TVH"));
        return d.province->currentData().toString().toStdString() + " " + d.taux->text().toStdString();
    };
    EXPECT_EQ(ouverte(), "ON 13");
    nouveau_client("ON");
    nouveau_client("NS");
    EXPECT_EQ(ouverte(), "ON 13");
    nouveau_client("NS");
    EXPECT_EQ(ouverte(), "NS 14");
    conn().executer("UPDATE client SET actif=0 WHERE province='NS'");
    conn().commit();
    EXPECT_EQ(ouverte(), "ON 13");
}

// ------------------------------------------------------------ an older base

class TvhAvantLesProvinces : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    }
};

// The rates of a base from before a harmonised rate had its province each
// get one once, by the tax's name, the law's rate of its first day, the
// clients it was charged to, else Ontario's; what its documents froze does
// not move, and the lock still holds them.
TEST_F(TvhAvantLesProvinces, ChaqueTauxRecoitSaProvinceUneFois) {
    const struct {
        const char* code;
        const char* nom;
        const char* taux;
        const char* debut;
        const char* client;  // the province of a client issued an invoice at that rate
        const char* attendue;
    } cas[] = {
        {"TVH", "TVH (Nouveau-Brunswick)", "13", "2015-01-01", "", "NB"},
        {"TVH", "Taxe de vente harmonisée (Ontario)", "13", "2020-01-01", "", "ON"},
        {"TVH", "TVH", "13", "2020-01-01", "", "ON"},
        {"TVH", "TVH", "14", "2025-04-01", "", "NS"},
        {"HST", "HST", "14", "2014-01-01", "", "PE"},
        {"TVH", "TVH", "15", "2012-01-01", "", "NS"},
        {"TVH", "TVH", "15", "2020-01-01", "NL", "NL"},
        {"TVH", "TVH", "15", "2020-01-01", "", "NB"},
    };
    int n = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.nom) + " " + k.taux + " " + k.debut);
        const std::filesystem::path base = chemin("base_" + std::to_string(++n) + ".db");
        std::int64_t facture = 0;
        {
            bd::Connexion ancienne = bd::connexion(base);
            ASSERT_GT(test::migrer_avant(ancienne, QStringLiteral("_tvh_par_province.sql"),
                                         chemin("scripts_" + std::to_string(n)), chemin("copies_" + std::to_string(n))),
                      0);
            test::atelier_par_l_assistant(ancienne);
            taxes::creer_taxe(ancienne, k.code, k.nom, 3);
            ancienne.executer("INSERT INTO taux_taxe (taxe_id, taux, base, date_debut) "
                              "SELECT id, ?, 'sous_total', ? FROM taxe WHERE code=?",
                              {std::string(k.taux), std::string(k.debut), std::string(k.code)});
            const std::string province = *k.client ? k.client : "QC";
            const std::int64_t client =
                ancienne.executer("INSERT INTO client (nom, province) VALUES ('Client', ?)", {province}).dernier_id;
            if (!*k.client) {
                taxes::poser_exemptions(ancienne, "client", client, {k.code}, std::string("Client au Québec"),
                                        taxes::GENRE_NON_APPLICABLE);
            } else {
                taxes::poser_exemptions(ancienne, "client", client, {"TPS", "TVQ"}, std::string("Client ailleurs"),
                                        taxes::GENRE_NON_APPLICABLE);
            }
            facture = moteur::factures::creer_brouillon(ancienne, client);
            moteur::factures::ajouter_ligne_saisie(ancienne, facture, {"Travaux", Decimal(1), Decimal(1000), std::nullopt});
            ancienne.commit();
            moteur::factures::finaliser(ancienne, facture, std::string("2025-06-10"));
        }
        bd::Connexion c = moteur::migrations_moteur::ouvrir_et_migrer(base);
        EXPECT_EQ(c.valeur("SELECT province FROM taux_taxe r JOIN taxe t ON t.id=r.taxe_id WHERE t.code=?",
                           {std::string(k.code)})
                      .texte(),
                  k.attendue);
        EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM taux_taxe WHERE province IS NOT NULL").entier(), 1);
        // Its invoice keeps what it bore, with where its client was.
        const std::string taxes_figees =
            c.valeur("SELECT group_concat(code_fige || ' ' || montant, ', ') FROM facture_taxe WHERE facture_id=?",
                     {facture})
                .texte();
        EXPECT_EQ(taxes_figees, *k.client ? std::string(k.code) + " 150" : "TPS 50, TVQ 99.75");
        EXPECT_EQ(c.valeur("SELECT province_figee || ' / ' || non_applicables_figees FROM facture WHERE id=?", {facture})
                      .texte(),
                  *k.client ? std::string(k.client) + " / TPS,TVQ" : "QC / " + std::string(k.code));
        EXPECT_THROW(c.executer("UPDATE facture SET province_figee='ON' WHERE id=?", {facture}), moteur::ErreurBD);
    }
}

// The law's rates the dialog suggests, on each side of every change.
TEST(TauxHarmonisesLegaux, DeChaqueProvinceAChaqueDate) {
    const struct {
        const char* province;
        const char* date;
        std::optional<int> taux;
    } cas[] = {
        {"ON", "2010-06-30", std::nullopt}, {"ON", "2010-07-01", 13}, {"ON", "2026-12-25", 13},
        {"NB", "2016-06-30", 13},           {"NB", "2016-07-01", 15}, {"NS", "2010-06-30", 13},
        {"NS", "2010-07-01", 15},           {"NS", "2025-03-31", 15}, {"NS", "2025-04-01", 14},
        {"PE", "2013-03-31", std::nullopt}, {"PE", "2013-04-01", 14}, {"PE", "2016-09-30", 14},
        {"PE", "2016-10-01", 15},           {"NL", "2016-06-30", 13}, {"NL", "2016-07-01", 15},
        {"QC", "2025-01-01", std::nullopt}, {"NB", "2007-12-31", std::nullopt},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.province) + " " + k.date);
        const std::optional<Decimal> attendu = k.taux ? std::optional<Decimal>(Decimal(*k.taux)) : std::nullopt;
        EXPECT_EQ(provinces::taux_harmonise_legal(k.province, k.date), attendu);
    }
}

// One name for one tax: no text of the program (a label, a question, a
// refusal, a help text, a tour's bubble) names the harmonised tax after one
// of its provinces, as if it were that province's alone. A client's place
// may be named beside it ("la TVH, au taux de l'Ontario"); a tax of an older
// version's name is read by the upgrade, in the files that read it.
TEST(TvhSansProvince, AucunTexteNeLaDitDUneSeuleProvince) {
    const QString provinces = QStringLiteral(
        "(?:Ontario|Nouveau-Brunswick|Nouvelle-[ÉE]cosse|[ÎI]le-du-Prince-[ÉE]douard|Terre-Neuve(?:-et-Labrador)?|"
        "N\\.-[ÉE]\\.|N\\.-B\\.)");
    const QRegularExpression d_une_province(
        QStringLiteral("(?:TVH|HST|[Hh]armonis[ée]e)\\s*(?:\\(\\s*|de l'|du |de la |—\\s*|-\\s*)?") + provinces +
        QStringLiteral("|") + provinces + QStringLiteral("\\s+(?:TVH|HST)"));
    for (const char* ancien : {"la TVH de l'Ontario", "Taxe de vente harmonisée (Ontario)", "TVH — Nouvelle-Écosse",
                               "HST Nova Scotia", "l'Ontario TVH"})
        EXPECT_EQ(d_une_province.match(QString::fromUtf8(ancien)).hasMatch(), std::string(ancien) != "HST Nova Scotia")
            << ancien;
    // Where the names an earlier version wrote are read, and the upgrade's own words.
    const std::set<std::string> lecteurs{"moteur/commun/lieux.cpp", "moteur/stockage/provinces_anciennes.cpp"};
    int lus = 0;
    test::pour_chaque_litteral([&](const std::string& relatif, const QString& texte) {
        if (lecteurs.count(relatif)) return;
        ++lus;
        const QRegularExpressionMatch m = d_une_province.match(texte);
        EXPECT_FALSE(m.hasMatch()) << relatif << " : « " << m.captured(0).toStdString() << " » dans « "
                                   << texte.left(160).toStdString() << " »";
    });
    EXPECT_GT(lus, 1000);
}

}  // namespace
