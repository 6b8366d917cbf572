// A rate on the subtotal and the taxes before it ("cascade") is charged so
// on every document, as its settings say: each tax on the lines that bear
// it, a compound one adding what each tax charged before it comes to on
// those of its lines that bear that one too, so that without any exemption
// it gives what the plain computation gives. The issue freezes what the
// editor, the draft's estimate, the quote's re-total and a recurring
// template show; a credit note gives back what the lines it credits bore,
// the last one all that is left; the reports read no exemption into the
// larger base. A document issued before the issue compounded keeps what it
// froze: its lines are decided from its bases at the upgrade and its credit
// notes give it back on its lines alone, while the documents issued since
// compound.

#include "app/editeur/editeur_facture.h"

#include "moteur/documents/decision.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/clients.h"
#include "moteur/rapports/rapport.h"
#include "moteur/stockage/lignes_emises.h"
#include "moteur/stockage/migrations_moteur.h"

#include "support/base_active.h"
#include "support/base_ancienne.h"
#include "support/societe_exemple.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

namespace bd = moteur::bd;
namespace factures = moteur::factures;
namespace taxes = moteur::taxes;
using moteur::Decimal;

Decimal D(const std::string& t) { return Decimal::depuis_texte(t); }
std::string cents(const Decimal& m) { return m.quantize(-2, moteur::Arrondi::DemiEloigne).texte_fixe(); }

taxes::TauxApplicable taux(const char* code, const char* t, std::int64_t ordre, bool compose = false) {
    return {code, D(t), compose ? taxes::BASE_COMPOSEE : taxes::BASE_SOUS_TOTAL, ordre};
}

// TPS 5 % on the subtotal, then TVQ 9.975 % on the subtotal and the TPS.
const std::vector<taxes::TauxApplicable> QUEBEC_CASCADE{taux("TPS", "5", 1), taux("TVQ", "9.975", 2, true)};

// A line as issued: its amount, and the taxes its article was exempt of.
taxes::LigneTaxable ligne(const char* montant, taxes::CodesExemptes exemptes = {}, const char* nature = "taxable") {
    return {nature, D(montant), std::nullopt, std::move(exemptes)};
}

// "TPS 100.00 5.00 · TVQ 105.00 10.47": each tax, its base and its amount.
std::string decrire(const std::vector<taxes::TaxeCalculee>& calculees) {
    std::string r;
    for (const taxes::TaxeCalculee& t : calculees)
        r += (r.empty() ? "" : " · ") + t.code + " " + cents(t.montant_base) + " " + cents(t.montant);
    return r;
}

// What the lines alone give `code`, as a reader of the document sees it.
Decimal des_lignes(const std::vector<taxes::LigneTaxable>& lignes, const std::string& code) {
    Decimal b;
    for (const taxes::LigneTaxable& l : lignes)
        if (l.nature == "taxable" && !l.exemptions_figees->count(code)) b += l.montant;
    return b;
}

class Cascade : public test::BaseActive {
protected:
    // The Quebec taxes of a company set up by the assistant, the TVQ in
    // cascade from 2026-01-01.
    void entreprise() {
        test::atelier_par_l_assistant(conn(), "2025-01-01");
        taxes::saisir_taux(conn(), "TVQ", D("9.975"), taxes::BASE_COMPOSEE, "2026-01-01");
        conn().commit();
    }
    std::int64_t client(const char* nom, std::vector<std::string> exempt = {}) {
        moteur::clients::Fiche f;
        f.compagnie = nom;
        f.exonere = !exempt.empty();
        f.taxes_exonerees = std::move(exempt);
        const std::int64_t id = moteur::clients::enregistrer(conn(), f);
        conn().commit();
        return id;
    }
    std::int64_t article(const char* code, const std::vector<std::string>& exempt) {
        moteur::catalogue::Article a;
        a.code = code;
        a.libelle_court = code;
        a.prix_unitaire = Decimal(10);
        const std::int64_t id = moteur::catalogue::enregistrer_article(conn(), std::nullopt, a);
        taxes::poser_exemptions(conn(), "article", id, exempt, std::string("Exempté"));
        conn().commit();
        return id;
    }
    // A draft of `lignes`: description, price, article.
    std::int64_t brouillon(std::int64_t client_id,
                           const std::vector<std::tuple<const char*, const char*, std::optional<std::int64_t>>>& lignes,
                           const char* type_doc = "facture") {
        const std::int64_t id = factures::creer_brouillon(conn(), client_id, type_doc);
        for (const auto& [description, prix, article_id] : lignes)
            factures::ajouter_ligne_saisie(conn(), id, {description, Decimal(1), D(prix), article_id});
        conn().commit();
        return id;
    }
    // A document's frozen rows: "TPS 186.90 9.35 · TVQ 214.75 21.42".
    std::string figees(std::int64_t id) {
        std::string r;
        conn().pour_chaque("SELECT code_fige, montant_base, montant FROM facture_taxe WHERE facture_id=? ORDER BY id",
                           {id}, [&](const bd::Ligne& l) {
                               r += (r.empty() ? "" : " · ") + l[0].texte() + " " + cents(l[1].decimal()) + " " +
                                    cents(l[2].decimal());
                           });
        return r;
    }
    // A credit note of the invoice's lines of positions `gardees`.
    std::int64_t crediter(std::int64_t facture, const std::vector<std::int64_t>& gardees) {
        const std::int64_t note = moteur::notes_credit::creer(conn(), facture);
        conn().pour_chaque("SELECT id, position FROM ligne_facture WHERE facture_id=?", {note}, [&](const bd::Ligne& l) {
            if (std::find(gardees.begin(), gardees.end(), l[1].entier()) == gardees.end())
                conn().executer("DELETE FROM ligne_facture WHERE id=?", {l[0]});
        });
        conn().commit();
        factures::finaliser(conn(), note);
        return note;
    }
};

}  // namespace

TEST_F(Cascade, ChaqueTaxeSurSesLignesEtLesTaxesQuEllesOntPortees) {
    struct Cas {
        const char* nom;
        std::vector<taxes::LigneTaxable> lignes;
        const char* attendu;
        std::vector<taxes::TauxApplicable> taux = QUEBEC_CASCADE;
    };
    const std::vector<taxes::TauxApplicable> trois{taux("A", "5", 1), taux("B", "9.975", 2, true),
                                                   taux("C", "1", 3, true)};
    const Cas cas[] = {
        {"sans exemption, comme le calcul simple", {ligne("100.00")}, "TPS 100.00 5.00 · TVQ 105.00 10.47"},
        // Per line the TPS would be 0.01 three times.
        {"la TPS arrondie sur toutes ses lignes", {ligne("0.10"), ligne("0.10"), ligne("0.10")},
         "TPS 0.30 0.02 · TVQ 0.32 0.03"},
        {"article exempt de la TPS", {ligne("200.00", {"TPS"}), ligne("100.00")}, "TPS 100.00 5.00 · TVQ 305.00 30.42"},
        // The TPS its other line bore stays out of the TVQ's base.
        {"article exempt de la TVQ", {ligne("200.00", {"TVQ"}), ligne("100.00")},
         "TPS 300.00 15.00 · TVQ 105.00 10.47"},
        {"rabais", {ligne("100.00"), ligne("-40.00")}, "TPS 60.00 3.00 · TVQ 63.00 6.28"},
        {"rabais d'un article exempt de la TVQ", {ligne("100.00"), ligne("-40.00", {"TVQ"})},
         "TPS 60.00 3.00 · TVQ 105.00 10.47"},
        {"TPS négative sur les lignes de la TVQ", {ligne("-50.00"), ligne("100.00", {"TVQ"}), ligne("80.00", {"TPS"})},
         "TPS 50.00 2.50 · TVQ 27.50 2.74"},
        // A tax not charged adds nothing to the ones after it.
        {"aucune TPS, la TVQ sur ses lignes", {ligne("-50.00", {"TVQ"}), ligne("40.00")}, "TVQ 40.00 3.99"},
        // Its lines give it nothing: no TVQ, whatever the TPS on them.
        {"aucune TVQ sur des lignes nulles", {ligne("100.00"), ligne("-100.00", {"TPS"})}, "TPS 100.00 5.00"},
        {"base nulle", {ligne("40.00"), ligne("-40.00")}, ""},
        {"lignes détaxées et exonérées", {ligne("100.00", {}, "detaxee"), ligne("50.00", {}, "exoneree")}, ""},
        {"composée en premier", {ligne("100.00")}, "TVQ 100.00 9.98 · TPS 100.00 5.00",
         {taux("TVQ", "9.975", 1, true), taux("TPS", "5", 2)}},
        {"deux composées après la première", {ligne("100.00"), ligne("50.00", {"A"})},
         "A 100.00 5.00 · B 155.00 15.46 · C 170.46 1.70", trois},
        // The third holds the second as it comes on its own lines.
        {"la deuxième sur une partie des lignes de la troisième", {ligne("100.00"), ligne("50.00", {"B"})},
         "A 150.00 7.50 · B 105.00 10.47 · C 167.97 1.68", trois},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::vector<taxes::TaxeCalculee> r = taxes::calculer_sur_lignes(conn(), c.lignes, c.taux);
        EXPECT_EQ(decrire(r), c.attendu);
        for (const taxes::TaxeCalculee& t : r) {
            EXPECT_EQ(t.base_des_lignes(), des_lignes(c.lignes, t.code)) << t.code;
            if (t.base == taxes::BASE_SOUS_TOTAL) {
                EXPECT_TRUE(t.taxes_avant.est_zero()) << t.code;
            }
        }
    }
}

// The client's exemptions: a tax it does not owe is no tax before another.
TEST_F(Cascade, LeClientExemptDUneTaxe) {
    entreprise();
    const std::vector<taxes::LigneTaxable> lignes{{"taxable", D("100.00"), std::nullopt}};
    const std::pair<std::int64_t, const char*> cas[] = {
        {client("Roy"), "TPS 100.00 5.00 · TVQ 105.00 10.47"},
        {client("Conseil", {"TPS"}), "TVQ 100.00 9.98"},
        {client("École", {"TVQ"}), "TPS 100.00 5.00"},
        {client("Ambassade", {"TPS", "TVQ"}), ""},
    };
    for (const auto& [id, attendu] : cas) {
        SCOPED_TRACE(attendu);
        EXPECT_EQ(decrire(taxes::calculer_avec_exemptions(conn(), lignes, "2026-06-15", id)), attendu);
        EXPECT_EQ(decrire(taxes::taxes_document(conn(), lignes, "2026-06-15", id).taxes), attendu);
    }
    // Before the cascade, on the subtotal alone.
    EXPECT_EQ(decrire(taxes::calculer_avec_exemptions(conn(), lignes, "2025-12-31", cas[0].first)),
              "TPS 100.00 5.00 · TVQ 100.00 9.98");
}

// Without any exemption the document's computation is the plain one, on
// random lines (discounts, half cents, a sum of zero or below) and rates
// (one to three, simple or compound, orders tied or given out of order).
TEST_F(Cascade, SansExemptionCommeLeCalculSimple) {
    std::mt19937_64 hasard(20260615);
    const auto entre = [&](std::int64_t a, std::int64_t b) {
        return a + static_cast<std::int64_t>(hasard() % static_cast<std::uint64_t>(b - a + 1));
    };
    const char* valeurs[] = {"5", "9.975", "7", "13", "0.5", "8.5", "0"};
    for (int essai = 0; essai < 3000; ++essai) {
        std::vector<taxes::LigneTaxable> lignes;
        Decimal somme;
        for (std::int64_t i = 0, n = entre(1, 6); i < n; ++i) {
            const Decimal montant = Decimal(entre(-6000, 40000)) / Decimal(100);
            const bool taxable = entre(1, 8) > 1;
            lignes.push_back({taxable ? "taxable" : "detaxee", montant, std::nullopt, taxes::CodesExemptes{}});
            if (taxable) somme += montant;
        }
        std::vector<taxes::TauxApplicable> rates;
        for (std::int64_t i = 0, n = entre(1, 3); i < n; ++i) {
            rates.push_back({"T" + std::to_string(i), D(valeurs[entre(0, 6)]),
                             entre(0, 1) ? taxes::BASE_COMPOSEE : taxes::BASE_SOUS_TOTAL, entre(1, 3)});
        }
        const std::vector<taxes::TaxeCalculee> attendu =
            somme > Decimal() ? taxes::calculer(somme, rates) : std::vector<taxes::TaxeCalculee>{};
        ASSERT_EQ(taxes::calculer_sur_lignes(conn(), lignes, rates), attendu)
            << "essai " << essai << " : " << decrire(attendu);
    }
}

// What the editor shows, the draft estimates, a quote re-totals and a
// recurring template issues is what the issue freezes.
TEST_F(Cascade, LEmissionFigeCeQueToutMontre) {
    entreprise();
    const std::int64_t roy = client("Roy");
    const std::int64_t sans_tps = article("SANS-TPS", {"TPS"});
    const std::int64_t sans_tvq = article("SANS-TVQ", {"TVQ"});
    const std::vector<std::tuple<const char*, const char*, std::optional<std::int64_t>>> lignes{
        {"Pose", "176.90", std::nullopt}, {"Livre", "50.00", sans_tps}, {"Envoi", "30.00", sans_tvq},
        {"Rabais", "-20.00", std::nullopt}};
    // TPS on 176.90 + 30 - 20; TVQ on 176.90 + 50 - 20 and the TPS of
    // 176.90 - 20 (7.85).
    const std::string attendu = "TPS 186.90 9.35 · TVQ 214.75 21.42";

    const std::int64_t facture = brouillon(roy, lignes);
    {
        app::editeur::EditeurFacture e(conn(), facture);
        const app::editeur::TotauxAffiches t = e.totaux();
        ASSERT_FALSE(t.refus) << *t.refus;
        ASSERT_EQ(t.taxes.size(), 2u);
        EXPECT_EQ(t.taxes[0], (std::pair<std::string, Decimal>{"TPS", D("9.35")}));
        EXPECT_EQ(t.taxes[1], (std::pair<std::string, Decimal>{"TVQ", D("21.42")}));
        EXPECT_EQ(t.total, D("267.67"));
    }
    EXPECT_EQ(decrire(moteur::decision::decider(conn(), moteur::decision::du_document(conn(), facture, "2026-06-15")).taxes),
              attendu);
    const factures::Emission e = factures::finaliser(conn(), facture, std::string("2026-06-15"));
    EXPECT_EQ(figees(facture), attendu);
    EXPECT_EQ(e.total_taxes, D("30.77"));
    EXPECT_EQ(conn().valeur("SELECT taxes_avant FROM facture_taxe WHERE facture_id=? AND code_fige='TVQ'", {facture})
                  .decimal(),
              D("7.85"));

    const std::int64_t soumission = brouillon(roy, lignes, "soumission");
    factures::finaliser(conn(), soumission, std::string("2026-06-15"));
    EXPECT_EQ(figees(soumission), attendu);
    EXPECT_EQ(factures::recalculer_totaux(conn(), soumission).total_taxes, D("30.77"));
    EXPECT_EQ(figees(soumission), attendu);

    const std::int64_t modele = brouillon(roy, lignes);
    conn().executer("UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance='2026-06-15' "
                    "WHERE id=?",
                    {modele});
    conn().commit();
    const factures::Emission occurrence = factures::executer_recurrente_emettre(conn(), modele);
    const std::int64_t emise =
        conn().valeur("SELECT id FROM facture WHERE numero=? AND type_doc='facture'", {occurrence.numero}).entier();
    EXPECT_EQ(figees(emise), attendu);

    // The reports: the article exempt of the TPS, nothing else, nothing to verify.
    const std::vector<moteur::rapport::DocumentPeriode> docs =
        moteur::rapport::documents_comptes(conn(), "2026-01-01", "2026-12-31");
    EXPECT_TRUE(moteur::rapport::ventes_non_taxees(docs).total.est_zero());
    const auto en_partie = moteur::rapport::exonerees_en_partie(conn(), docs);
    ASSERT_EQ(en_partie.size(), 2u);
    EXPECT_EQ(en_partie[0], (std::pair<std::string, Decimal>{"Article exonéré de la TPS seulement", D("100.00")}));
    EXPECT_EQ(en_partie[1], (std::pair<std::string, Decimal>{"Article exonéré de la TVQ seulement", D("60.00")}));

    // Were its lines to lose what they froze, its bases would tell them as
    // they were: the TVQ's holds the TPS besides its lines.
    std::map<std::int64_t, std::string> avant;
    conn().pour_chaque("SELECT id, exemptions_figees FROM ligne_facture WHERE facture_id=?", {facture},
                       [&](const bd::Ligne& l) { avant[l[0].entier()] = l[1].texte(); });
    test::oublier_exemptions_figees(conn(), facture);
    moteur::lignes_emises::decider_lignes_anciennes(conn());
    conn().pour_chaque("SELECT id, exemptions_figees, exemptions_a_verifier FROM ligne_facture WHERE facture_id=?",
                       {facture}, [&](const bd::Ligne& l) {
                           EXPECT_EQ(l[1].texte(), avant[l[0].entier()]) << l[0].entier();
                           EXPECT_TRUE(l[2].est_nul()) << l[0].entier();
                       });
}

// Credit notes of parts of the invoice: each gives back the taxes of its
// lines as the issue computes them, the last all that is left.
TEST_F(Cascade, LesNotesRendentCeQueLeursLignesOntPorte) {
    entreprise();
    moteur::horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    const std::int64_t roy = client("Roy");
    const std::int64_t facture = brouillon(roy, {{"Pose", "176.90", std::nullopt},
                                                 {"Livre", "50.00", article("SANS-TPS", {"TPS"})},
                                                 {"Envoi", "30.00", article("SANS-TVQ", {"TVQ"})},
                                                 {"Rabais", "-20.00", std::nullopt}});
    factures::finaliser(conn(), facture, std::string("2026-06-15"));
    ASSERT_EQ(figees(facture), "TPS 186.90 9.35 · TVQ 214.75 21.42");

    // The installation: its TPS, and the TVQ on it and that TPS.
    const std::int64_t premiere = crediter(facture, {1});
    EXPECT_EQ(figees(premiere), "TPS 176.90 8.85 · TVQ 185.75 18.53");
    // The rest: what is left of each, the TVQ's base holding the discount's TPS.
    const std::int64_t reste = crediter(facture, {2, 3, 4});
    EXPECT_EQ(figees(reste), "TPS 10.00 0.50 · TVQ 29.00 2.89");
    EXPECT_TRUE(factures::solde(conn(), facture).est_zero());
    EXPECT_EQ(conn().valeur("SELECT statut FROM facture WHERE id=?", {facture}).texte(), "payee");
}

// Random invoices in cascade, with articles exempt of one tax or the other,
// credited in random parts: every note but the last gives back at most what
// is left, and the notes together give back each tax to the cent.
TEST_F(Cascade, LesNotesRendentToutAuCentPres) {
    entreprise();
    const std::int64_t roy = client("Roy");
    const std::vector<std::optional<std::int64_t>> articles{std::nullopt, std::nullopt, article("SANS-TPS", {"TPS"}),
                                                            article("SANS-TVQ", {"TVQ"})};
    std::mt19937_64 hasard(42);
    const auto entre = [&](std::int64_t a, std::int64_t b) {
        return a + static_cast<std::int64_t>(hasard() % static_cast<std::uint64_t>(b - a + 1));
    };
    for (int essai = 0; essai < 12; ++essai) {
        SCOPED_TRACE("essai " + std::to_string(essai));
        const std::int64_t n = entre(2, 6);
        std::vector<std::string> prix;
        std::vector<std::tuple<const char*, const char*, std::optional<std::int64_t>>> lignes;
        for (std::int64_t i = 0; i < n; ++i) prix.push_back(cents(Decimal(entre(1, 30000)) / Decimal(100)));
        for (std::int64_t i = 0; i < n; ++i) lignes.emplace_back("Ligne", prix[i].c_str(), articles[entre(0, 3)]);
        const std::int64_t facture = brouillon(roy, lignes);
        factures::finaliser(conn(), facture, std::string("2026-06-15"));
        std::vector<std::vector<std::int64_t>> parts(static_cast<std::size_t>(entre(1, 3)));
        for (std::int64_t p = 1; p <= n; ++p) parts[static_cast<std::size_t>(entre(0, static_cast<std::int64_t>(parts.size()) - 1))].push_back(p);
        for (const std::vector<std::int64_t>& part : parts)
            if (!part.empty()) crediter(facture, part);
        const auto par_code = [&](const std::string& where) {
            std::map<std::string, Decimal> r;
            conn().pour_chaque("SELECT t.code_fige, t.montant FROM facture_taxe t JOIN facture f ON f.id = t.facture_id "
                               "WHERE " + where,
                               {facture}, [&](const bd::Ligne& l) { r[l[0].texte()] += l[1].decimal(); });
            return r;
        };
        EXPECT_EQ(par_code("f.facture_liee_id=?"), par_code("f.id=?"));
        EXPECT_TRUE(factures::solde(conn(), facture).est_zero());
    }
}

// A company whose base an older version left: an invoice of 2025 with the
// TVQ in cascade, charged then on its lines alone, and lines that froze
// nothing of their articles. The upgrade decides its lines from its bases;
// it keeps its taxes; its credit notes give them back on the lines alone,
// the last one all that is left. An invoice issued since compounds.
class CascadeAncienne : public test::EnvironnementTest {};

TEST_F(CascadeAncienne, LaFactureEmiseAvantGardeCeQuElleAFige) {
    moteur::horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(10, 0)));
    bd::Connexion c = bd::connexion(chemin("donnees.db"));
    ASSERT_GT(test::migrer_avant(c, QStringLiteral("_exemptions_lignes.sql"), chemin("scripts"), chemin("copies")), 0);
    test::atelier_par_l_assistant(c, "2025-01-01");
    taxes::saisir_taux(c, "TVQ", D("9.975"), taxes::BASE_COMPOSEE, "2025-01-01");
    moteur::clients::Fiche roy;
    roy.compagnie = "Roy";
    const std::int64_t client = moteur::clients::enregistrer(c, roy);
    moteur::catalogue::Article a;
    a.code = "LIVRE";
    a.libelle_court = "Livre";
    a.prix_unitaire = D("50.00");
    const std::int64_t livre = moteur::catalogue::enregistrer_article(c, std::nullopt, a);
    taxes::poser_exemptions(c, "article", livre, {"TPS"}, std::string("Livre"));
    const auto tapee = [&] {
        const std::int64_t id = factures::creer_brouillon(c, client);
        factures::ajouter_ligne_saisie(c, id, {"Pose", Decimal(1), D("176.90"), std::nullopt});
        factures::ajouter_ligne_saisie(c, id, {"Livre", Decimal(1), D("50.00"), livre});
        return id;
    };
    // Issued as that version issued it: the TVQ on its lines alone.
    const std::int64_t ancienne = tapee();
    c.executer("UPDATE facture SET statut='emise', numero='2025-001', sequence=1, serie='2025', "
               "date_emission='2025-06-01', emis_le='2025-06-01 10:00:00', regime_fige='inscrit', "
               "no_tps_fige=(SELECT no_tps FROM emetteur), no_tvq_fige=(SELECT no_tvq FROM emetteur), "
               "exoneration_figee='', sous_total='226.90', total_taxes='31.48', total='258.38' WHERE id=?",
               {ancienne});
    c.executer("INSERT INTO facture_taxe (facture_id, code_fige, taux_fige, base_figee, montant_base, montant) VALUES "
               "(?1, 'TPS', '5', 'sous_total', '176.90', '8.85'), "
               "(?1, 'TVQ', '9.975', 'sous_total_plus_taxes_avant', '226.90', '22.63')",
               {ancienne});
    c.commit();

    moteur::migrations_moteur::appliquer_migrations(c, moteur::migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies"));
    const auto figees = [&](std::int64_t id) {
        std::string r;
        c.pour_chaque("SELECT code_fige, montant_base, montant, taxes_avant FROM facture_taxe WHERE facture_id=? "
                      "ORDER BY id",
                      {id}, [&](const bd::Ligne& l) {
                          r += (r.empty() ? "" : " · ") + l[0].texte() + " " + cents(l[1].decimal()) + " " +
                               cents(l[2].decimal()) + (l[3].est_nul() ? "" : " dont " + cents(l[3].decimal()));
                      });
        return r;
    };
    EXPECT_EQ(figees(ancienne), "TPS 176.90 8.85 · TVQ 226.90 22.63");
    // Its bases tell: the book bore the TVQ and not the TPS.
    std::vector<std::string> decidees;
    c.pour_chaque("SELECT exemptions_figees || '/' || IFNULL(exemptions_a_verifier, '') FROM ligne_facture "
                  "WHERE facture_id=? ORDER BY position",
                  {ancienne}, [&](const bd::Ligne& l) { decidees.push_back(l[0].texte()); });
    EXPECT_EQ(decidees, (std::vector<std::string>{"/", "TPS/"}));

    // Issued now, the same lines compound.
    const std::int64_t nouvelle = tapee();
    c.commit();
    factures::finaliser(c, nouvelle, std::string("2025-06-30"));
    EXPECT_EQ(figees(nouvelle), "TPS 176.90 8.85 dont 0.00 · TVQ 235.75 23.52 dont 8.85");

    // The reports read both the same way.
    const std::vector<moteur::rapport::DocumentPeriode> docs =
        moteur::rapport::documents_comptes(c, "2025-01-01", "2025-12-31");
    EXPECT_TRUE(moteur::rapport::ventes_non_taxees(docs).total.est_zero());
    EXPECT_EQ(moteur::rapport::exonerees_en_partie(c, docs),
              (std::vector<std::pair<std::string, Decimal>>{{"Article exonéré de la TPS seulement", D("100.00")}}));

    // Credited in two parts: the installation's TVQ on it alone, then the rest.
    const auto crediter = [&](std::int64_t facture, std::int64_t position) {
        const std::int64_t note = moteur::notes_credit::creer(c, facture);
        c.executer("DELETE FROM ligne_facture WHERE facture_id=? AND position<>?", {note, position});
        c.commit();
        factures::finaliser(c, note, std::string("2025-06-30"));
        return note;
    };
    EXPECT_EQ(figees(crediter(ancienne, 1)), "TPS 176.90 8.85 dont 0.00 · TVQ 176.90 17.65 dont 0.00");
    EXPECT_EQ(figees(crediter(ancienne, 2)), "TVQ 50.00 4.98 dont 0.00");
    EXPECT_TRUE(factures::solde(c, ancienne).est_zero());
    // The one issued since, in cascade.
    EXPECT_EQ(figees(crediter(nouvelle, 1)), "TPS 176.90 8.85 dont 0.00 · TVQ 185.75 18.53 dont 8.85");
    EXPECT_EQ(figees(crediter(nouvelle, 2)), "TVQ 50.00 4.99 dont 0.00");
    EXPECT_TRUE(factures::solde(c, nouvelle).est_zero());
}
