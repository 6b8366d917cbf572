// A document is taxed by the regime of its own date: before the company
// registered it carries no tax, after it does, and while it was registered
// it does even once the company left; the figures before issue say the same
// as the issue, and the editor says why a document bears no tax, with the
// dates of the company's registration. A company set up as registered without its registration
// date knows no regime before its set-up day: a document dated earlier is
// refused in words until that date is given in the settings. And a company
// is never reminded to close a year that ended before its set-up, whatever
// its base holds.

#include "support/configuration.h"
#include "support/environnement.h"

#include "app/editeur/editeur_facture.h"

#include "moteur/documents/decision.h"
#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/taxes.h"
#include "moteur/rapports/rapport.h"
#include "moteur/stockage/config.h"

#include <QLabel>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace moteur;

namespace {

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

const char* const TPS = test::NO_TPS;
const char* const TVQ = test::NO_TVQ;

Json configuration(const char* regime, const char* inscrit_depuis = "") {
    return test::configuration_assistant(regime, inscrit_depuis);
}

// A change made in the settings' regime dialog.
void changer(bd::Connexion& c, const char* regime, const char* date_effet) {
    taxes::ChangementRegime ch;
    ch.regime = regime;
    ch.date_effet = date_effet;
    ch.no_tps = TPS;
    ch.no_tvq = TVQ;
    taxes::changer_regime(c, ch);
    c.commit();
}

class RegimeParDate : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(9, 0)));
    }
};

struct Attendu {
    const char* date;
    const char* taxes;        // the taxes of a 100.00 $ line; nullptr: refused
    const char* regime_fige;  // as issued
    const char* note = "";    // the editor's word on why it bears no tax
    bool numeros = false;     // the tax numbers printed on it
};

struct Histoire {
    const char* nom;
    std::function<void(bd::Connexion&)> ecrire;
    std::vector<Attendu> dates;
    const char* refus = nullptr;  // the sentence of the refused dates
};

}  // namespace

TEST_F(RegimeParDate, LeRegimeDuJourDuDocumentDecideDeSesTaxes) {
    const char* const PETIT = "Aucune taxe (petit fournisseur).";
    const char* const PAS_ENCORE_2024 = "Aucune taxe : le 2023-06-01, l'entreprise n'était pas encore inscrite aux "
                                        "taxes (inscrite à partir du 2024-01-01).";
    const std::vector<Histoire> histoires = {
        {"inscrit depuis le 2024-01-01, dit au départ",
         [](bd::Connexion& c) { premier_demarrage::appliquer_configuration(c, configuration("tps_tvq", "2024-01-01")); },
         {{"2023-06-01", "0", "petit_fournisseur", PAS_ENCORE_2024},
          {"2024-06-01", "14.98", "inscrit", "", true},
          {"2025-06-30", "14.98", "inscrit", "", true}}},
        {"petit fournisseur au départ, inscrit ensuite depuis le 2024-01-01",
         [](bd::Connexion& c) {
             premier_demarrage::appliquer_configuration(c, configuration("sans"));
             changer(c, "inscrit", "2024-01-01");
         },
         {{"2023-06-01", "0", "petit_fournisseur", PAS_ENCORE_2024},
          {"2024-06-01", "14.98", "inscrit", "", true},
          {"2025-06-30", "14.98", "inscrit", "", true}}},
        {"petit fournisseur depuis le départ, jamais inscrit",
         [](bd::Connexion& c) { premier_demarrage::appliquer_configuration(c, configuration("sans")); },
         {{"2020-03-01", "0", "petit_fournisseur", PETIT}, {"2025-06-30", "0", "petit_fournisseur", PETIT}}},
        {"inscrit depuis 2020, sorti le 2025-01-01",
         [](bd::Connexion& c) {
             premier_demarrage::appliquer_configuration(c, configuration("tps_tvq", "2020-01-01"));
             changer(c, "petit_fournisseur", "2025-01-01");
         },
         {{"2019-12-31", "0", "petit_fournisseur",
           "Aucune taxe : le 2019-12-31, l'entreprise n'était pas encore inscrite aux taxes (inscrite à partir du "
           "2020-01-01)."},
          {"2024-12-31", "14.98", "inscrit", "", true},
          {"2025-01-01", "0", "petit_fournisseur",
           "Aucune taxe : l'entreprise n'est plus inscrite aux taxes depuis le 2025-01-01."},
          {"2025-06-30", "0", "petit_fournisseur",
           "Aucune taxe : l'entreprise n'est plus inscrite aux taxes depuis le 2025-01-01."}}},
        {"inscrit depuis 2020, sorti le 2024-01-01, de retour le 2025-01-01",
         [](bd::Connexion& c) {
             premier_demarrage::appliquer_configuration(c, configuration("tps_tvq", "2020-01-01"));
             changer(c, "petit_fournisseur", "2024-01-01");
             changer(c, "inscrit", "2025-01-01");
         },
         {{"2023-12-31", "14.98", "inscrit", "", true},
          {"2024-06-01", "0", "petit_fournisseur",
           "Aucune taxe : le 2024-06-01, l'entreprise n'était pas inscrite aux taxes (sortie le 2024-01-01, "
           "inscrite de nouveau à partir du 2025-01-01)."},
          {"2025-01-01", "14.98", "inscrit", "", true}}},
        {"inscrit sans date d'inscription",
         [](bd::Connexion& c) { premier_demarrage::appliquer_configuration(c, configuration("tps_tvq")); },
         {{"2025-06-29", nullptr, nullptr}, {"2008-06-01", nullptr, nullptr},
          {"2025-06-30", "14.98", "inscrit", "", true}},
         "Ce document est daté du {date}, avant le 2025-06-30, jour où vous avez configuré Zelo comme inscrit aux taxes "
         "sans dire depuis quand vous l'êtes : il ne peut être ni taxé ni laissé sans taxes. Donnez votre date "
         "d'inscription dans Paramètres → Taxes → « Changer de régime… » (Inscrit aux taxes, date d'effet = votre "
         "date d'inscription), ou corrigez la date d'émission."},
        {"inscrit sans date, la date donnée ensuite : 2024-03-01",
         [](bd::Connexion& c) {
             premier_demarrage::appliquer_configuration(c, configuration("tps_tvq"));
             changer(c, "inscrit", "2024-03-01");
         },
         {{"2024-02-29", "0", "petit_fournisseur",
           "Aucune taxe : le 2024-02-29, l'entreprise n'était pas encore inscrite aux taxes (inscrite à partir du "
           "2024-03-01)."},
          {"2024-03-01", "14.98", "inscrit", "", true},
          {"2025-06-29", "14.98", "inscrit", "", true}}},
        {"inscrit sans date, la date donnée ensuite : le jour même du départ",
         [](bd::Connexion& c) {
             premier_demarrage::appliquer_configuration(c, configuration("tps_tvq"));
             changer(c, "inscrit", "2025-06-30");
         },
         {{"2025-06-29", "0", "petit_fournisseur",
           "Aucune taxe : le 2025-06-29, l'entreprise n'était pas encore inscrite aux taxes (inscrite à partir du "
           "2025-06-30)."},
          {"2025-06-30", "14.98", "inscrit", "", true}}},
    };
    int n = 0;
    for (const Histoire& h : histoires) {
        SCOPED_TRACE(h.nom);
        bd::Connexion c = nouvelle_base("histoire" + std::to_string(++n) + ".db");
        h.ecrire(c);
        const std::int64_t client = c.executer("INSERT INTO client (nom) VALUES ('Roy')").dernier_id;
        c.commit();
        for (const Attendu& a : h.dates) {
            SCOPED_TRACE(a.date);
            const std::int64_t id = factures::creer_brouillon(c, client);
            factures::ajouter_ligne(c, id, "Travaux", D("1"), D("100"));
            c.executer("UPDATE facture SET date_emission=? WHERE id=?", {a.date, id});
            c.commit();
            // What the editor and the draft's preview show before the issue.
            const taxes::TaxesDocument avant = moteur::decision::decider(c, moteur::decision::du_document(c, id, a.date));
            {
                const app::editeur::EditeurFacture editeur(c, id);
                EXPECT_EQ(editeur.lbl_note->text().toStdString(), a.note);
            }
            const std::string refus = test::refus([&] { factures::finaliser(c, id, std::string(a.date)); });
            if (a.taxes == nullptr) {
                const QString phrase = QString::fromUtf8(h.refus).replace(QStringLiteral("{date}"), QString::fromUtf8(a.date));
                EXPECT_EQ(refus, phrase.toStdString());
                EXPECT_EQ(avant.refus, phrase.toStdString());
                EXPECT_TRUE(avant.taxes.empty());
                // Nothing written: still a draft, no number taken, no tax row.
                EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM facture WHERE id=? AND statut='brouillon' AND numero IS NULL",
                                   {id})
                              .entier(),
                          1);
                EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {id}).entier(), 0);
                continue;
            }
            ASSERT_EQ(refus, "(accepté)");
            EXPECT_FALSE(avant.refus);
            EXPECT_EQ(avant.total, D(a.taxes));
            const auto f = c.premiere("SELECT total_taxes, total, regime_fige, no_tps_fige, no_tvq_fige FROM facture "
                                      "WHERE id=?",
                                      {id});
            EXPECT_EQ((*f)["total_taxes"].decimal(), D(a.taxes));
            EXPECT_EQ((*f)["total"].decimal(), D("100") + D(a.taxes));
            EXPECT_EQ((*f)["regime_fige"].texte(), a.regime_fige);
            EXPECT_EQ((*f)["no_tps_fige"].texte(), a.numeros ? TPS : "");
            EXPECT_EQ((*f)["no_tvq_fige"].texte(), a.numeros ? TVQ : "");
        }
    }
}

// The rates keep the days they really took effect, whatever the set-up
// day; only the regime's history starts on that day when the registration
// date is not given.
TEST_F(RegimeParDate, UneInscriptionSansDateCommenceLeJourDuDepart) {
    bd::Connexion c = nouvelle_base();
    premier_demarrage::appliquer_configuration(c, configuration("tps_tvq"));
    std::vector<std::string> taux;
    c.pour_chaque("SELECT t.code || ' ' || r.date_debut FROM taux_taxe r JOIN taxe t ON t.id = r.taxe_id ORDER BY t.ordre",
                  {}, [&](const bd::Ligne& l) { taux.push_back(l[0].texte()); });
    EXPECT_EQ(taux, (std::vector<std::string>{"TPS 2008-01-01", "TVQ 2013-01-01"}));
    EXPECT_EQ(c.valeur("SELECT group_concat(date_effet || ' ' || regime) FROM regime_historique").texte(),
              "2025-06-30 inscrit");
    EXPECT_EQ(config::lire(c, taxes::CLE_REGIME_INCONNU_AVANT), "2025-06-30");
    EXPECT_EQ(config::lire(c, fermeture::CLE_CONFIGUREE_LE), "2025-06-30");
    EXPECT_EQ(taxes::regime_a_la_date(c, "2025-06-29"), taxes::Regime::inconnu);

    // A later registration date, in the settings, leaves the past unknown.
    changer(c, "inscrit", "2025-07-15");
    EXPECT_EQ(taxes::regime_a_la_date(c, "2025-06-29"), taxes::Regime::inconnu);
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM regime_historique").entier(), 1);
    // Moving to small supplier from an earlier date tells nothing of before it.
    changer(c, "petit_fournisseur", "2025-05-01");
    EXPECT_EQ(taxes::regime_a_la_date(c, "2025-06-29"), taxes::Regime::petit_fournisseur);
    EXPECT_EQ(taxes::regime_a_la_date(c, "2025-04-30"), taxes::Regime::inconnu);
    EXPECT_EQ(taxes::regime_a_la_date(c, "2025-07-01"), taxes::Regime::petit_fournisseur);

    // A small supplier is registered for nothing: nothing is unknown.
    bd::Connexion petit = nouvelle_base("petit.db");
    premier_demarrage::appliquer_configuration(petit, configuration("sans"));
    EXPECT_TRUE(config::lire(petit, taxes::CLE_REGIME_INCONNU_AVANT).is_null());
    EXPECT_EQ(taxes::regime_a_la_date(petit, "2001-01-01"), taxes::Regime::petit_fournisseur);
}

// ---------------------------------------------------------------- the set-up day and the year end

namespace {

struct BaseEcrite {
    const char* nom;
    std::vector<std::string> sql;  // the base as an earlier version wrote it
    const char* configuree_le;     // the set-up day found, nullptr: none
};

}  // namespace

TEST_F(RegimeParDate, LeJourDuDepartDUneBaseDejaEcrite) {
    const char* regime_2008 = "INSERT INTO regime_historique (date_effet, regime, note) "
                              "VALUES ('2008-01-01', 'inscrit', 'Configuration du départ')";
    const char* licence = "INSERT INTO acceptation_cluf (version_cluf, nom_saisi, accepte_le) "
                          "VALUES ('0.3', 'Anne', '2026-01-12 08:14:00')";
    const std::vector<BaseEcrite> bases = {
        {"inscrit avec l'entrée de 2008, licence acceptée au premier démarrage", {regime_2008, licence}, "2026-01-12"},
        {"inscrit depuis une date donnée, licence acceptée ensuite",
         {"INSERT INTO regime_historique (date_effet, regime) VALUES ('2024-03-01', 'inscrit')", licence}, "2026-01-12"},
        {"licence acceptée de nouveau à une autre version",
         {licence, "INSERT INTO acceptation_cluf (version_cluf, nom_saisi, accepte_le) "
                   "VALUES ('0.4', 'Anne', '2026-05-02 08:00:00')"},
         "2026-01-12"},
        {"petit fournisseur : son entrée est son jour de départ",
         {"INSERT INTO regime_historique (date_effet, regime) VALUES ('2025-12-31', 'petit_fournisseur')", licence},
         "2025-12-31"},
        {"sans licence : la première émission, jamais datée en arrière",
         {regime_2008, "INSERT INTO client (nom) VALUES ('Roy')",
          "INSERT INTO facture (client_id, type_doc, statut, date_emission, emis_le) "
          "VALUES (last_insert_rowid(), 'facture', 'emise', '2024-05-01', '2026-02-03 10:00:00')"},
         "2026-02-03"},
        {"rien pour le dire", {regime_2008}, nullptr},
    };
    int n = 0;
    for (const BaseEcrite& b : bases) {
        SCOPED_TRACE(b.nom);
        bd::Connexion c = nouvelle_base("base" + std::to_string(++n) + ".db");
        for (const std::string& sql : b.sql) c.executer(sql);
        EXPECT_EQ(fermeture::jour_de_configuration(c),
                  b.configuree_le ? std::optional<std::string>(b.configuree_le) : std::nullopt);
        // The set-up day recorded by the set-up itself wins.
        config::ecrire(c, fermeture::CLE_CONFIGUREE_LE, "2026-03-03");
        EXPECT_EQ(fermeture::jour_de_configuration(c), "2026-03-03");
    }
}

TEST_F(RegimeParDate, JamaisDeRappelPourUneAnneeFinieAvantLeDepart) {
    const fermeture::Periode annee_2025{"2025-01-01", "2025-12-31"};
    const auto apres = [](bd::Connexion& c, const char* jour) {
        return fermeture::rappels(c, QDate::fromString(QString::fromLatin1(jour), Qt::ISODate)).apres;
    };
    // A base written by the earlier set-up: registered from 2008, its
    // licence accepted on its first start, 2026-01-12.
    bd::Connexion ancienne = nouvelle_base("ancienne.db");
    ancienne.executer("INSERT INTO regime_historique (date_effet, regime, note) "
                      "VALUES ('2008-01-01', 'inscrit', 'Configuration du départ')");
    ancienne.executer("INSERT INTO acceptation_cluf (version_cluf, nom_saisi, accepte_le) "
                      "VALUES ('0.3', 'Anne', '2026-01-12 08:14:00')");
    EXPECT_FALSE(apres(ancienne, "2026-01-20"));
    // Whatever was dated in that year since: an expense, an issued invoice.
    ancienne.executer("INSERT INTO depense (date_depense, montant_total) VALUES ('2025-11-03', 10)");
    ancienne.executer("INSERT INTO client (nom) VALUES ('Roy')");
    ancienne.executer("INSERT INTO facture (client_id, type_doc, statut, date_emission, emis_le) "
                      "VALUES (last_insert_rowid(), 'facture', 'emise', '2025-12-15', '2026-01-15 09:00:00')");
    EXPECT_FALSE(apres(ancienne, "2026-01-20"));
    // Its first year of its own is reminded as ever.
    EXPECT_EQ(apres(ancienne, "2027-01-20"), (fermeture::Periode{"2026-01-01", "2026-12-31"}));

    // Set up the day the year ended: that year is its own.
    horloge::fixer(QDateTime(QDate(2025, 12, 31), QTime(16, 0)));
    bd::Connexion veille = nouvelle_base("veille.db");
    premier_demarrage::appliquer_configuration(veille, configuration("tps_tvq"));
    EXPECT_EQ(apres(veille, "2026-01-20"), annee_2025);
}

// A report period cut where the regime of a date changes, as the reports
// count it: a change on the first day cuts nothing, one on the last day
// leaves a one-day stretch, a change dated back takes over from its date,
// and before the set-up of a company set up as registered without its
// registration date the regime is unknown.
TEST_F(RegimeParDate, UnePeriodeSeCoupeAuxChangementsDeRegime) {
    using P = taxes::PartieRegime;
    constexpr auto petit = taxes::Regime::petit_fournisseur;
    constexpr auto inscrit = taxes::Regime::inscrit;
    constexpr auto inconnu = taxes::Regime::inconnu;
    struct Cas {
        const char* nom;
        std::function<void(bd::Connexion&)> ecrire;
        const char* debut;
        const char* fin;
        std::vector<P> parties;
    };
    const auto petit_puis_inscrit = [](bd::Connexion& c) {
        premier_demarrage::appliquer_configuration(c, configuration("sans"));
        changer(c, "inscrit", "2025-10-14");
    };
    const std::vector<Cas> cas{
        {"sans changement",
         [](bd::Connexion& c) {
             premier_demarrage::appliquer_configuration(c, configuration("tps_tvq", "2020-01-01"));
         },
         "2025-01-01", "2025-12-31", {P{"2025-01-01", "2025-12-31", inscrit}}},
        {"inscription en cours d'année", petit_puis_inscrit, "2025-01-01", "2025-12-31",
         {P{"2025-01-01", "2025-10-13", petit}, P{"2025-10-14", "2025-12-31", inscrit}}},
        {"changement le premier jour", petit_puis_inscrit, "2025-10-14", "2025-12-31",
         {P{"2025-10-14", "2025-12-31", inscrit}}},
        {"changement le dernier jour", petit_puis_inscrit, "2025-07-01", "2025-10-14",
         {P{"2025-07-01", "2025-10-13", petit}, P{"2025-10-14", "2025-10-14", inscrit}}},
        {"période inversée", petit_puis_inscrit, "2025-12-31", "2025-01-01", {}},
        {"sortie puis retour",
         [](bd::Connexion& c) {
             premier_demarrage::appliquer_configuration(c, configuration("tps_tvq", "2020-01-01"));
             changer(c, "petit_fournisseur", "2025-04-01");
             changer(c, "inscrit", "2025-09-01");
         },
         "2025-01-01", "2025-12-31",
         {P{"2025-01-01", "2025-03-31", inscrit}, P{"2025-04-01", "2025-08-31", petit},
          P{"2025-09-01", "2025-12-31", inscrit}}},
        // An earlier date of registration recorded last (numbers corrected)
        // governs from then on, as it does the documents' taxes.
        {"inscription datée en arrière",
         [](bd::Connexion& c) {
             premier_demarrage::appliquer_configuration(c, configuration("sans"));
             changer(c, "inscrit", "2025-10-14");
             taxes::enregistrer_changement_regime(c, "inscrit", "2025-08-01", std::string("987654321 RT0001"),
                                                  std::string(TVQ));
         },
         "2025-01-01", "2025-12-31", {P{"2025-01-01", "2025-07-31", petit}, P{"2025-08-01", "2025-12-31", inscrit}}},
        // Set up on 2025-06-30 as registered, since an unknown day.
        {"inscrit sans date",
         [](bd::Connexion& c) { premier_demarrage::appliquer_configuration(c, configuration("tps_tvq")); },
         "2025-01-01", "2025-12-31", {P{"2025-01-01", "2025-06-29", inconnu}, P{"2025-06-30", "2025-12-31", inscrit}}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        auto c = nouvelle_base(std::string(k.nom) + "/donnees.db");
        k.ecrire(c);
        c.commit();
        EXPECT_EQ(taxes::parties_regime(c, k.debut, k.fin), k.parties);
        // What the return covers: an unknown regime counts as registered.
        const rapport::RegimesPeriode regimes{taxes::parties_regime(c, k.debut, k.fin)};
        for (const P& p : k.parties) {
            EXPECT_EQ(regimes.declare_le(p.debut), p.regime != petit) << p.debut;
            EXPECT_EQ(regimes.declare_le(p.fin), p.regime != petit) << p.fin;
        }
    }
}
