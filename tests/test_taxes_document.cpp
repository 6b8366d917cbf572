// A document's taxes before its issue are the taxes its issue freezes: one
// engine computation for every mix of exempt client, line natures, article
// exemptions and dated rates; a tax without a rate on the issue date refuses
// the issue with nothing written; the seeded Quebec rates start on the days
// they took effect; the regime journal flags real changes only; the expense
// suggestion splits over TPS and TVQ alone; a credit note has its own status.

#include "support/base_societe.h"

#include "moteur/documents/decision.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace moteur;

namespace {

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

using test::refus;

struct Ligne {
    const char* nature;
    const char* quantite;
    const char* prix;
    bool article_sans_tvq = false;  // from an article exempt of TVQ
};

// A company registered for TPS and TVQ, which also collects the Ontario TVH
// (13 %) from clients not exempt of it, and an environmental fee of 2024
// only; its clients cover every kind of exemption.
class TaxesAvantEmission : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        taxes::creer_taxe(c(), "TVH", "TVH", 3);
        taxes::saisir_taux(c(), {"TVH", D("13"), "sous_total", "2020-01-01", std::nullopt, std::nullopt, "ON"});
        taxes::creer_taxe(c(), "ECO", "Écofrais", 4);
        taxes::saisir_taux(c(), "ECO", D("1"), "sous_total", "2024-01-01", std::string("2024-12-31"));
        quebec_ = client("Québec", 0, {"TVH"});
        exonere_ = client("Conseil de bande", 1, {});
        exonere_lignes_ = client("Exonéré de tout", 1, {"TPS", "TVQ", "TVH", "ECO"});
        ontario_ = client("Ontario", 0, {"TPS", "TVQ"});
        drapeau_et_tvh_ = client("Drapeau, mais ligne TVH seule", 1, {"TVH"});
        partout_ = client("Sans exemption", 0, {});
        article_ = c().executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, nature) "
                                "VALUES ('LIV', 'Livre', 'bien', '20', 'taxable')")
                       .dernier_id;
        taxes::poser_exemptions(c(), "article", article_, {"TVQ"}, std::string("Livre imprimé"));
        c().commit();
    }

    std::int64_t client(const char* nom, int exonere, const std::vector<std::string>& codes) {
        const std::int64_t id =
            c().executer("INSERT INTO client (nom, exonere, motif_exoneration) VALUES (?,?,?)",
                         {nom, exonere, exonere ? bd::Valeur(std::string("Motif au dossier")) : bd::Valeur()})
                .dernier_id;
        if (!codes.empty()) taxes::poser_exemptions(c(), "client", id, codes, std::string("Motif"));
        return id;
    }

    std::int64_t brouillon(std::int64_t client_id, const std::vector<Ligne>& lignes, const char* date,
                           const char* type = "facture") {
        const std::int64_t id = factures::creer_brouillon(c(), client_id, type);
        for (const Ligne& l : lignes) {
            factures::LigneSaisie s;
            s.description = "Ligne";
            s.quantite = D(l.quantite);
            s.prix_unitaire = D(l.prix);
            s.nature = l.nature;
            if (l.article_sans_tvq) s.article_id = article_;
            factures::ajouter_ligne_saisie(c(), id, s);
        }
        c().executer("UPDATE facture SET date_emission=? WHERE id=?", {date, id});
        c().commit();
        return id;
    }

    std::vector<std::pair<std::string, Decimal>> figees(std::int64_t id) {
        std::vector<std::pair<std::string, Decimal>> taxes;
        c().pour_chaque("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY id", {id},
                        [&](const bd::Ligne& l) { taxes.emplace_back(l[0].texte(), l[1].decimal()); });
        return taxes;
    }

    static std::vector<std::pair<std::string, Decimal>> paires(const taxes::TaxesDocument& t) {
        std::vector<std::pair<std::string, Decimal>> r;
        for (const taxes::TaxeCalculee& x : t.taxes) r.emplace_back(x.code, x.montant);
        return r;
    }

    std::int64_t quebec_ = 0, exonere_ = 0, exonere_lignes_ = 0, ontario_ = 0, drapeau_et_tvh_ = 0, partout_ = 0;
    std::int64_t article_ = 0;
};

}  // namespace

TEST_F(TaxesAvantEmission, LesTaxesMontreesAvantLEmissionSontCellesQuiSontFigees) {
    const std::vector<std::vector<Ligne>> melanges = {
        {{"taxable", "1", "1409.50"}},
        {{"taxable", "3", "0.335"}, {"detaxee", "10", "20"}, {"exoneree", "1", "60"}},
        {{"taxable", "2", "95"}, {"taxable", "1", "20", true}},
        {{"detaxee", "1", "40"}, {"exoneree", "2", "12.5"}},
        {{"taxable", "1", "100"}, {"taxable", "-1", "100"}},  // a discount taking the base to 0
        {{"taxable", "1", "50", true}},
        {},
    };
    const std::vector<std::int64_t> clients = {quebec_, exonere_, exonere_lignes_, ontario_, drapeau_et_tvh_,
                                               partout_};
    // Today, a day of 2024 when the fee was in force too, and a day of 2023.
    const char* dates[] = {"2025-06-30", "2024-07-15", "2023-03-01"};
    int cas = 0;
    for (const std::int64_t cli : clients) {
        for (const auto& lignes : melanges) {
            for (const char* date : dates) {
                SCOPED_TRACE("client " + std::to_string(cli) + ", mélange " + std::to_string(cas % melanges.size()) +
                             ", " + date);
                ++cas;
                const std::int64_t id = brouillon(cli, lignes, date);
                const taxes::TaxesDocument avant = moteur::decision::decider(c(), moteur::decision::du_document(c(), id, date));
                ASSERT_TRUE(avant.sans_taux.empty());
                factures::Emission e;
                const std::string refus = test::refus([&] { e = factures::finaliser(c(), id, std::string(date)); });
                if (refus != "(accepté)") {
                    // The TVH on top of the TPS and the TVQ, to a client whose
                    // card names no province: nothing frozen.
                    EXPECT_EQ(cli, partout_) << refus;
                    EXPECT_TRUE(figees(id).empty());
                    continue;
                }
                EXPECT_EQ(paires(avant), figees(id));
                EXPECT_EQ(avant.total, e.total_taxes);
                // No line for a tax that does not apply: never an amount of 0.
                for (const auto& [code, montant] : figees(id)) EXPECT_FALSE(montant.est_zero()) << code;
            }
        }
    }
    // The figures of the issue, spelled out for three telling cases.
    const std::int64_t travaux = brouillon(exonere_, {{"taxable", "1", "1409.50"}}, "2025-06-30");
    EXPECT_EQ(factures::finaliser(c(), travaux).total, D("1409.50"));
    const std::int64_t quebec = brouillon(quebec_, {{"taxable", "2", "95"}}, "2025-06-30");
    EXPECT_EQ(factures::finaliser(c(), quebec).total, D("218.45"));
    EXPECT_EQ(figees(quebec), (std::vector<std::pair<std::string, Decimal>>{{"TPS", D("9.50")}, {"TVQ", D("18.95")}}));
    const std::int64_t livre = brouillon(quebec_, {{"taxable", "1", "20", true}}, "2025-06-30");
    factures::finaliser(c(), livre);
    EXPECT_EQ(figees(livre), (std::vector<std::pair<std::string, Decimal>>{{"TPS", D("1.00")}}));
}

TEST_F(TaxesAvantEmission, UnDevisRecalculeGardeLesExemptionsQueLEmissionApplique) {
    const std::int64_t soumission = brouillon(ontario_, {{"taxable", "1", "100"}}, "2025-06-30", "soumission");
    const factures::Emission e = factures::finaliser(c(), soumission);
    EXPECT_EQ(figees(soumission), (std::vector<std::pair<std::string, Decimal>>{{"TVH", D("13.00")}}));
    const factures::Totaux t = factures::recalculer_totaux(c(), soumission);
    EXPECT_EQ(t.total, e.total);
    EXPECT_EQ(figees(soumission), (std::vector<std::pair<std::string, Decimal>>{{"TVH", D("13.00")}}));
}

TEST_F(TaxesAvantEmission, UneTaxeSansTauxALaDateRefuseLEmissionSansRienEcrire) {
    struct Cas {
        std::int64_t client;
        std::vector<Ligne> lignes;
        const char* type;
        const char* message;  // nullptr: issued without that tax
    };
    const std::vector<Cas> cas = {
        {quebec_, {{"taxable", "1", "100"}}, "facture",
         "Aucun taux de TPS ni de TVQ n'est en vigueur le 2019-06-01, date d'émission de ce document : il ne peut "
         "pas être émis sans ces taxes. Entrez le taux de cette date (Paramètres → Taxes) ou corrigez la date "
         "d'émission."},
        {partout_, {{"taxable", "1", "100"}}, "note_credit",
         "Aucun taux de TPS, de TVQ ni de TVH n'est en vigueur le 2019-06-01, date d'émission de ce document : il ne "
         "peut pas être émis sans ces taxes. Entrez le taux de cette date (Paramètres → Taxes) ou corrigez la date "
         "d'émission."},
        {ontario_, {{"taxable", "1", "100"}}, "soumission",
         "Aucun taux de TVH n'est en vigueur le 2019-06-01, date d'émission de ce document : il ne peut pas être "
         "émis sans cette taxe. Entrez le taux de cette date (Paramètres → Taxes) ou corrigez la date d'émission."},
        // Nothing owed, nothing missing: a client exempt of everything, lines
        // that bear no tax.
        {exonere_, {{"taxable", "1", "100"}}, "facture", nullptr},
        {quebec_, {{"detaxee", "1", "100"}, {"exoneree", "1", "5"}}, "facture", nullptr},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.type);
        const std::int64_t id = brouillon(k.client, k.lignes, "2019-06-01", k.type);
        const std::int64_t numerotes = c().valeur("SELECT COUNT(*) FROM facture WHERE numero IS NOT NULL").entier();
        const std::string r = refus([&] { factures::finaliser(c(), id, std::string("2019-06-01")); });
        if (k.message == nullptr) {
            EXPECT_EQ(r, "(accepté)");
            EXPECT_TRUE(figees(id).empty());
            continue;
        }
        EXPECT_EQ(r, k.message);
        // Nothing written, no number taken; the editor says the same before.
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE numero IS NOT NULL"), numerotes);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id=? AND statut='brouillon' AND sous_total IS NULL",
                          {id}),
                  1);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {id}), 0);
        EXPECT_EQ(taxes::phrase_sans_taux(
                      moteur::decision::decider(c(), moteur::decision::du_document(c(), id, "2019-06-01")).sans_taux,
                      "2019-06-01"),
                  k.message);
    }
    // The two invoices issued took 2019-001 and 2019-002: the refusals left no gap.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE type_doc='facture' AND numero IN ('2019-001','2019-002')"),
              2);
    const std::int64_t suivante = brouillon(exonere_, {{"taxable", "1", "10"}}, "2019-06-02");
    EXPECT_EQ(factures::finaliser(c(), suivante, std::string("2019-06-02")).numero, "2019-003");
}

TEST_F(TaxesAvantEmission, LesChangementsDeRegimeSontLesVraisChangements) {
    c().executer("DELETE FROM regime_historique");
    taxes::enregistrer_changement_regime(c(), "inscrit", "2025-02-01");  // the company's start
    taxes::enregistrer_changement_regime(c(), "inscrit", "2025-03-01", std::string("1"), std::string("2"));
    taxes::enregistrer_changement_regime(c(), "petit_fournisseur", "2025-04-01");
    taxes::enregistrer_changement_regime(c(), "inscrit", "2025-05-01", std::string("1"), std::string("2"));
    std::vector<std::string> vus;
    for (const bd::Ligne& l : taxes::changements_regime(c(), "2025-01-01", "2025-12-31"))
        vus.push_back(l["regime"].texte() + " " + l["date_effet"].texte());
    EXPECT_EQ(vus, (std::vector<std::string>{"petit_fournisseur 2025-04-01", "inscrit 2025-05-01"}));
    EXPECT_TRUE(taxes::changements_regime(c(), "2025-04-01", "2025-04-30").empty());
    EXPECT_EQ(taxes::changements_regime(c(), "2025-04-01", "2025-05-01").size(), 1u);
}

TEST_F(TaxesAvantEmission, LaSuggestionDUnRecuSeRepartitSurTpsEtTvqSeulement) {
    // TVH 13 % is in force too: a Quebec receipt never holds it.
    const taxes::MontantsParCode s = taxes::suggerer_taxes_incluses(c(), "2025-06-30", D("114.98"));
    EXPECT_EQ(s, (taxes::MontantsParCode{{"TPS", D("5.00")}, {"TVQ", D("9.98")}}));
    EXPECT_TRUE(taxes::suggerer_taxes_incluses(c(), "2019-12-31", D("114.98")).empty());
}

TEST_F(TaxesAvantEmission, UneNoteDeCreditAUnStatutASoi) {
    const std::int64_t note = brouillon(quebec_, {{"taxable", "1", "100"}}, "2025-01-10", "note_credit");
    c().executer("UPDATE facture SET date_echeance='2025-02-09' WHERE id=?", {note});
    factures::finaliser(c(), note, std::string("2025-01-10"));
    const auto statut = [&](std::int64_t id) {
        return factures::statut_document(*c().premiere("SELECT * FROM facture WHERE id=?", {id}), "2025-06-30");
    };
    // Past its due date, it is still no debt.
    EXPECT_EQ(statut(note), (factures::StatutDocument{"note_credit", "↩️ Note de crédit émise"}));
    const std::int64_t brouillon_note = brouillon(quebec_, {}, "2025-01-10", "note_credit");
    EXPECT_EQ(statut(brouillon_note).code, "brouillon");
    const auto annulee = c().premiere("SELECT 'annulee' AS statut, 'note_credit' AS type_doc, '2025-01-01' AS date_echeance");
    EXPECT_EQ(factures::statut_document(*annulee, "2025-06-30").code, "annulee");
}

// ---------------------------------------------------------------- the rates a new company starts with

class TauxDeDepart : public test::BaseSociete {
protected:
    Json donnees(const char* regime) {
        Json d = Json::object();
        d["entreprise"] = Json{{"nom_legal", "Atelier inc."}, {"nom_commercial", "Atelier"}};
        d["regime"] = regime;
        d["taux_tps"] = "5";
        d["taux_tvq"] = "9,975";
        d["no_tps"] = "123456789 RT0001";
        d["no_tvq"] = "1234567890 TQ0001";
        return d;
    }
    std::vector<std::string> taux() {
        std::vector<std::string> r;
        c().pour_chaque("SELECT t.code, r.taux, r.date_debut FROM taux_taxe r JOIN taxe t ON t.id = r.taxe_id "
                        "ORDER BY t.ordre",
                        {}, [&](const bd::Ligne& l) {
                            r.push_back(l[0].texte() + " " + l[1].decimal().texte() + " " + l[2].texte());
                        });
        return r;
    }
    std::string debut_regime() { return c().valeur("SELECT MIN(date_effet) FROM regime_historique").texte(); }
};

TEST_F(TauxDeDepart, LesTauxDuQuebecPartentDuJourOuIlsOntPrisEffet) {
    premier_demarrage::appliquer_configuration(c(), donnees("tps_tvq"));
    EXPECT_EQ(taux(), (std::vector<std::string>{"TPS 5 2008-01-01", "TVQ 9.975 2013-01-01"}));
    // Registered since a day nobody gave: the regime starts on the set-up day.
    EXPECT_EQ(debut_regime(), "2025-06-30");
    // An invoice dated before the set-up day never leaves untaxed by guess:
    // refused until the registration date is given, then taxed.
    const std::int64_t cli = c().executer("INSERT INTO client (nom) VALUES ('Client')").dernier_id;
    const std::int64_t id = factures::creer_brouillon(c(), cli);
    factures::ajouter_ligne(c(), id, "Travaux", D("1"), D("100"));
    c().commit();
    EXPECT_TRUE(refus([&] { factures::finaliser(c(), id, std::string("2025-01-15")); })
                    .starts_with("Ce document est daté du 2025-01-15, avant le 2025-06-30"));
    taxes::ChangementRegime inscription;
    inscription.regime = "inscrit";
    inscription.date_effet = "2024-09-01";
    inscription.no_tps = "123456789 RT0001";
    inscription.no_tvq = "1234567890 TQ0001";
    taxes::changer_regime(c(), inscription);
    c().commit();
    EXPECT_EQ(factures::finaliser(c(), id, std::string("2025-01-15")).total_taxes, D("14.98"));
}

TEST_F(TauxDeDepart, LaDateDInscriptionOuvreLHistoireEtUnTauxInconnuPartDeLa) {
    Json d = donnees("personnalise");
    d["date_inscription"] = " 2024-03-01 ";
    d["taxes_perso"] = Json::array({Json{{"code", "TPS"}, {"taux", "5"}}, Json{{"code", "TVH"}, {"taux", "13"}}});
    premier_demarrage::appliquer_configuration(c(), d);
    EXPECT_EQ(taux(), (std::vector<std::string>{"TPS 5 2008-01-01", "TVH 13 2024-03-01"}));
    EXPECT_EQ(debut_regime(), "2024-03-01");

    // Without a registration date, a rate the program does not know starts
    // today, and so does the regime.
    c().script("DELETE FROM audit_taux; DELETE FROM taux_taxe; DELETE FROM taxe; DELETE FROM regime_historique; "
               "DELETE FROM emetteur;");
    c().commit();
    Json tps6 = donnees("tps_tvq");
    tps6["taux_tps"] = "6";
    premier_demarrage::appliquer_configuration(c(), tps6);
    EXPECT_EQ(taux(), (std::vector<std::string>{"TPS 6 2025-06-30", "TVQ 9.975 2013-01-01"}));
    EXPECT_EQ(debut_regime(), "2025-06-30");
}

TEST_F(TauxDeDepart, UneDateDInscriptionIllisibleNeLaisseRien) {
    Json d = donnees("tps_tvq");
    d["date_inscription"] = "2024-13-01";
    EXPECT_EQ(refus([&] { premier_demarrage::appliquer_configuration(c(), d); }),
              "Date d'inscription invalide : « 2024-13-01 » (AAAA-MM-JJ attendu).");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM emetteur"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM taux_taxe"), 0);
    // A small supplier is registered for nothing: the date is ignored.
    d["regime"] = "sans";
    premier_demarrage::appliquer_configuration(c(), d);
    EXPECT_EQ(debut_regime(), "2025-06-30");
}

TEST_F(TauxDeDepart, LInscriptionParLesParametresPartDesVraisTaux) {
    premier_demarrage::appliquer_configuration(c(), donnees("sans"));
    taxes::ChangementRegime ch;
    ch.regime = "inscrit";
    ch.date_effet = "2025-06-30";
    ch.no_tps = "1";
    ch.no_tvq = "2";
    EXPECT_EQ(taxes::changer_regime(c(), ch), (std::vector<std::string>{"TPS", "TVQ"}));
    EXPECT_EQ(taux(), (std::vector<std::string>{"TPS 5 2008-01-01", "TVQ 9.975 2013-01-01"}));
    // Another rate than the known one starts on the date of effect.
    c().script("DELETE FROM audit_taux; DELETE FROM taux_taxe;");
    ch.taux_tps = D("6");
    taxes::changer_regime(c(), ch);
    EXPECT_EQ(taux(), (std::vector<std::string>{"TPS 6 2025-06-30", "TVQ 9.975 2013-01-01"}));
}
