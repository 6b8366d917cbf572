// A company base written by an earlier program, whose clients had no
// province (before version 16) or whose upgrade gave the harmonised rates
// their province without the clients' (version 21), opened by today's
// program: each client's province is read from its address before anything
// is decided from it, a second harmonised tax the one-rate-per-tax program
// forced becomes that province's TVH, old sales abroad say so, and no
// document names an exemption of a tax that never applied to its client.
// Each base is made the two ways a user's base came: kept at its version
// until today, or upgraded first by the program of version 21 and used.

#include "support/base_ecrite.h"
#include "support/classeur_lu.h"
#include "support/environnement.h"
#include "support/facture_du_jour.h"
#include "support/lecture_rapports.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"
#include "moteur/stockage/provinces_anciennes.h"

#include <memory>

using namespace moteur;
namespace fs = std::filesystem;
using test::ancienne::Base;

namespace {

Decimal D(const char* t) { return Decimal::depuis_texte(t); }

// How the base reached today's program.
enum class Chemin { directement, par_la_version_21 };

class ProvincesAnciennes : public test::EnvironnementTest, public ::testing::WithParamInterface<Chemin> {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    }

    // A company of Longueuil registered since 2019, with the TPS and TVQ.
    Base& nouvelle(int version) {
        base_ = std::make_unique<Base>(chemin("donnees.db"), chemin("travail"), version);
        base_->entreprise("123 rue Principale, Longueuil QC J4H 1A1", "2019-01-01");
        base_->taxe("TPS", "TPS", 1);
        base_->taxe("TVQ", "TVQ", 2);
        base_->taux("TPS", "5", "2008-01-01");
        base_->taux("TVQ", "9.975", "2013-01-01");
        return *base_;
    }

    // An old client as the card of version < 14 saved it: a row for every
    // tax it was not charged, and its flag ticked from them.
    std::int64_t client(const std::string& nom, const std::string& adresse,
                        const std::vector<std::string>& pas_facturees, const std::string& motif) {
        const std::int64_t id = base_->client(nom, adresse, "", !pas_facturees.empty(), motif);
        for (const std::string& code : pas_facturees) base_->exemption("client", id, code, motif, false);
        return id;
    }

    // An invoice of one line of `montant` bearing `taxes` (code, rate, amount).
    std::int64_t facture(std::int64_t client, const std::string& date, const char* montant,
                         const std::vector<std::tuple<std::string, std::string, std::string>>& taxes,
                         const std::string& exoneration = "") {
        Base::Document d;
        d.numero = "F-" + std::to_string(++numero_);
        d.sequence = numero_;
        d.date = date;
        d.client = client;
        d.lignes = {{"Travaux", montant, "taxable", std::nullopt, {}}};
        Decimal total_taxes;
        for (const auto& [code, taux, tax] : taxes) {
            d.taxes.push_back({code, taux, montant, tax});
            total_taxes += D(tax.c_str());
        }
        d.sous_total = montant;
        d.total_taxes = total_taxes.texte_fixe();
        d.total = (D(montant) + total_taxes).texte_fixe();
        d.exoneration = exoneration;
        return base_->document(d);
    }

    // Opened by today's program, after the earlier program of version 21 when asked.
    bd::Connexion ouvrir() {
        if (GetParam() == Chemin::par_la_version_21) base_->monter(21);
        base_->fermer();
        return migrations_moteur::ouvrir_et_migrer(chemin("donnees.db"));
    }

    // A credit note of the whole invoice, issued today.
    static std::int64_t crediter(bd::Connexion& c, std::int64_t facture) {
        const std::int64_t note = notes_credit::creer(c, facture);
        c.commit();
        factures::finaliser(c, note, horloge::aujourdhui_iso());
        c.commit();
        return note;
    }
    // The harmonised tax's rates: "NS 15 2019-01-01…".
    static std::vector<std::string> taux_tvh(bd::Connexion& c) {
        std::vector<std::string> r;
        c.pour_chaque(
            "SELECT t.code, r.province, r.taux, r.date_debut, COALESCE(r.date_fin, '') FROM taux_taxe r "
            "JOIN taxe t ON t.id = r.taxe_id WHERE t.code NOT IN ('TPS', 'TVQ') ORDER BY t.code, r.province, "
            "r.date_debut",
            {}, [&](const bd::Ligne& l) {
                r.push_back(l[0].texte() + " " + l[1].texte() + " " + l[2].decimal().texte() + " " + l[3].texte() +
                            "…" + l[4].texte());
            });
        return r;
    }
    // A client's rows: "TPS non_applicable, TVQ non_applicable".
    static std::string rangees(bd::Connexion& c, std::int64_t client) {
        return c
            .valeur(
                "SELECT COALESCE(group_concat(code_taxe || ' ' || genre, ', '), '') FROM (SELECT code_taxe, genre "
                "FROM exemption_taxe WHERE portee='client' AND cible_id=? ORDER BY code_taxe)",
                {client})
            .texte();
    }
    std::vector<std::string> feuille_taxes(bd::Connexion& c, const std::string& annee) {
        const test::ClasseurLu classeur(rapport_xlsx::generer(
            c, annee + "-01-01", annee + "-12-31", chemin("rapport_" + std::to_string(++rapports_)), {"taxes"}));
        const test::FeuilleLue& f = classeur.feuille("Taxes");
        std::vector<std::string> r;
        for (const char* libelle :
             {"TPS perçue sur vos ventes", "TVH perçue sur vos ventes", "TVHNE perçue sur vos ventes",
              "TPS et TVH — à remettre (négatif = remboursement)"}) {
            if (const std::optional<Decimal> m = test::a_cote(f, libelle))
                r.push_back(std::string(libelle) + " = " + m->quantize(-2).texte_fixe());
        }
        for (const std::string& l : test::ventes_sans_taxes(f)) r.push_back(l);
        return r;
    }

    std::unique_ptr<Base> base_;
    int numero_ = 0;
    int rapports_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Chemins, ProvincesAnciennes, ::testing::Values(Chemin::directement, Chemin::par_la_version_21),
                         [](const auto& info) {
                             return info.param == Chemin::directement ? "directement" : "par_la_21";
                         });

}  // namespace

// The reported base: a 15 % harmonised rate of no province named, charged
// only to Halifax addresses. The addresses give those clients Nova Scotia,
// and the rate is Nova Scotia's: the next Halifax client's invoice is
// charged it, not refused.
TEST_P(ProvincesAnciennes, LesAdressesDonnentLaProvinceDuTauxHarmonise) {
    Base& b = nouvelle(15);
    b.taxe("TVH", "TVH", 3);
    b.taux("TVH", "15", "2019-01-01");
    std::vector<std::int64_t> halifax;
    for (const char* adresse : {"1800 Argyle St, Halifax NS B3J 3N8", "5 Spring Garden Rd, Halifax, Nova Scotia",
                                "20 rue Principale, Dartmouth (N.-É.)"}) {
        halifax.push_back(client("Client de Halifax", adresse, {"TPS", "TVQ"}, "Nouvelle-Écosse"));
    }
    const std::int64_t quebec =
        client("Client de Québec", "45 rue des Érables, Longueuil QC J4H 2B2", {"TVH"}, "Client au Québec");
    for (const std::int64_t c : halifax) facture(c, "2019-05-10", "1000.00", {{"TVH", "15", "150.00"}});
    facture(quebec, "2019-06-01", "100.00", {{"TPS", "5", "5.00"}, {"TVQ", "9.975", "9.98"}});

    bd::Connexion c = ouvrir();
    for (const std::int64_t id : halifax)
        EXPECT_EQ(c.valeur("SELECT province FROM client WHERE id=?", {id}).texte(), "NS");
    EXPECT_EQ(c.valeur("SELECT province FROM client WHERE id=?", {quebec}).texte(), "QC");
    EXPECT_EQ(taux_tvh(c), (std::vector<std::string>{"TVH NS 15 2019-01-01…"}));
    // The old card's rows of other provinces' taxes say so; the flags they ticked are down.
    EXPECT_EQ(rangees(c, halifax[0]), "TPS non_applicable, TVQ non_applicable");
    EXPECT_EQ(c.valeur("SELECT exonere FROM client WHERE id=?", {halifax[0]}).entier(), 0);
    EXPECT_EQ(rangees(c, quebec), "TVH non_applicable");

    clients::Fiche nouveau;
    nouveau.compagnie = "Nouveau client de Halifax";
    nouveau.adresse = "1 Water St, Halifax NS B3J 1A1";
    nouveau.province = "NS";
    nouveau.taxes_non_applicables = {"TPS", "TVQ"};
    const std::int64_t id = clients::enregistrer(c, nouveau);
    c.commit();
    EXPECT_EQ(test::facture_du_jour(c, id), "TVH 15 % 15.00");
    EXPECT_EQ(test::facture_du_jour(c, halifax[1]), "TVH 15 % 15.00");
    EXPECT_EQ(test::facture_du_jour(c, quebec), "TPS 5 % 5.00, TVQ 9.975 % 9.98");
}

// What a later script may correct of a base already at version 21 is only
// what the clients' provinces prove: a rate charged to Halifax and Moncton
// clients alike keeps the province its upgrade gave it.
TEST_P(ProvincesAnciennes, UnTauxFactureDansDeuxProvincesResteCeQuIlEtait) {
    Base& b = nouvelle(15);
    b.taxe("TVH", "TVH", 3);
    b.taux("TVH", "15", "2019-01-01");
    const std::int64_t halifax = client("Halifax", "Halifax NS B3J 3N8", {"TPS", "TVQ"}, "N.-É.");
    const std::int64_t moncton = client("Moncton", "Moncton NB E1C 4M2", {"TPS", "TVQ"}, "N.-B.");
    facture(halifax, "2019-05-10", "1000.00", {{"TVH", "15", "150.00"}});
    facture(halifax, "2019-05-11", "1000.00", {{"TVH", "15", "150.00"}});
    facture(moncton, "2019-05-12", "1000.00", {{"TVH", "15", "150.00"}});
    bd::Connexion c = ouvrir();
    // Read at version 16, the addresses let the upgrade count the clients:
    // Nova Scotia twice. Guessed without them, New Brunswick stays.
    EXPECT_EQ(taux_tvh(c), (std::vector<std::string>{GetParam() == Chemin::directement ? "TVH NS 15 2019-01-01…"
                                                                                       : "TVH NB 15 2019-01-01…"}));
}

// The one-rate-per-tax program made a business with Ontario and Nova Scotia
// clients add "TVHNE — TVH Nouvelle-Écosse", 15 % then 14 %. It becomes the
// TVH's rates of Nova Scotia; each client keeps what its own province's tax
// was to it; the Ontario and Nova Scotia sales are both remitted with the
// TPS; the invoices keep what they bore, and a credit note of one gives back
// exactly that.
TEST_P(ProvincesAnciennes, UneDeuxiemeTvhDevientCelleDeSaProvince) {
    Base& b = nouvelle(12);
    b.taxe("TVH", "Taxe de vente harmonisée (Ontario)", 3);
    b.taux("TVH", "13", "2010-07-01");
    b.taxe("TVHNE", "TVH Nouvelle-Écosse", 4);
    b.taux("TVHNE", "15", "2010-07-01", std::string("2025-03-31"));
    b.taux("TVHNE", "14", "2025-04-01");
    const std::int64_t ontario =
        client("Cornwall", "88 King Street, Cornwall ON K6H 1A1", {"TPS", "TVQ", "TVHNE"}, "Ontario");
    const std::int64_t halifax =
        client("Halifax", "1800 Argyle St, Halifax NS B3J 3N8", {"TPS", "TVQ", "TVH"}, "N.-É.");
    const std::int64_t quebec =
        client("Longueuil", "45 rue des Érables, Longueuil QC J4H 2B2", {"TVH", "TVHNE"}, "Client au Québec");
    const std::int64_t bande =
        client("Conseil de bande", "Kahnawake QC J0L 1B0", {"TPS", "TVQ", "TVH", "TVHNE"}, "Certificat 123");
    const std::int64_t livre = b.article("LIVRE", "Livre", "30.00");
    b.exemption("article", livre, "TVHNE", "Livre", false);
    facture(ontario, "2019-03-01", "1000.00", {{"TVH", "13", "130.00"}});
    const std::int64_t nova = facture(halifax, "2019-04-01", "2000.00", {{"TVHNE", "15", "300.00"}});
    facture(halifax, "2025-05-01", "1000.00", {{"TVHNE", "14", "140.00"}});
    facture(quebec, "2019-05-01", "100.00", {{"TPS", "5", "5.00"}, {"TVQ", "9.975", "9.98"}});
    facture(bande, "2019-06-01", "400.00", {});

    bd::Connexion c = ouvrir();
    EXPECT_EQ(taux_tvh(c), (std::vector<std::string>{"TVH NS 15 2010-07-01…2025-03-31", "TVH NS 14 2025-04-01…",
                                                     "TVH ON 13 2010-07-01…"}));
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM taxe WHERE code='TVHNE'").entier(), 0);
    EXPECT_EQ(c.valeur("SELECT nom FROM taxe WHERE code='TVH'").texte(), "Taxe de vente harmonisée");
    EXPECT_EQ(config::lire(c, provinces_anciennes::CLE_TAXES_JOINTES), (Json{{"TVHNE", "NS"}}));
    EXPECT_EQ(rangees(c, ontario), "TPS non_applicable, TVQ non_applicable");
    EXPECT_EQ(rangees(c, halifax), "TPS non_applicable, TVQ non_applicable");
    EXPECT_EQ(rangees(c, quebec), "TVH non_applicable");
    EXPECT_EQ(rangees(c, bande), "TPS exoneration, TVH non_applicable, TVQ exoneration");
    EXPECT_EQ(
        c.valeur("SELECT group_concat(code_taxe) FROM exemption_taxe WHERE portee='article' AND cible_id=?", {livre})
            .texte(),
        "TVH");

    // Each client charged its own province's rate, and no document naming
    // an exemption of a tax that does not apply to it.
    EXPECT_EQ(test::facture_du_jour(c, ontario), "TVH 13 % 13.00");
    EXPECT_EQ(test::facture_du_jour(c, halifax), "TVH 14 % 14.00");
    EXPECT_EQ(test::facture_du_jour(c, quebec), "TPS 5 % 5.00, TVQ 9.975 % 9.98");
    EXPECT_EQ(test::facture_du_jour(c, bande), "aucune taxe · « Client exonéré de taxes — Certificat 123 »");

    // 2019: 130.00 of the Ontario TVH and 300.00 of the Nova Scotia one, with the TPS.
    EXPECT_EQ(feuille_taxes(c, "2019"), (std::vector<std::string>{
                                            "TPS perçue sur vos ventes = 5.00",
                                            "TVH perçue sur vos ventes = 130.00",
                                            "TVHNE perçue sur vos ventes = 300.00",
                                            "TPS et TVH — à remettre (négatif = remboursement) = 435.00",
                                            "Client exonéré = 400.00",
                                            "Total non taxé = 400.00",
                                        }));
    // A credit note of the Halifax invoice gives back the 300.00 it bore.
    EXPECT_EQ(test::taxes_et_exoneration(c, crediter(c, nova)), "TVHNE 15 % 300.00");
}

// Where the TVH already has a rate of that province at the same dates, the
// second tax stays apart: charged where it was, and still remitted with the
// TPS.
TEST_P(ProvincesAnciennes, UneDeuxiemeTvhQuiChevaucheResteApartEtSeRemetAvecLaTps) {
    Base& b = nouvelle(15);
    b.taxe("TVH", "TVH Nouvelle-Écosse", 3);
    b.taux("TVH", "15", "2019-01-01");
    b.taxe("HSTNS", "HST Nova Scotia", 4);
    b.taux("HSTNS", "15", "2019-01-01");
    const std::int64_t halifax = client("Halifax", "Halifax NS B3J 3N8", {"TPS", "TVQ", "TVH"}, "N.-É.");
    facture(halifax, "2019-04-01", "1000.00", {{"HSTNS", "15", "150.00"}});
    bd::Connexion c = ouvrir();
    EXPECT_EQ(taux_tvh(c), (std::vector<std::string>{"HSTNS  15 2019-01-01…", "TVH NS 15 2019-01-01…"}));
    EXPECT_EQ(feuille_taxes(c, "2019"), (std::vector<std::string>{
                                            "TPS perçue sur vos ventes = 0.00",
                                            "TPS et TVH — à remettre (négatif = remboursement) = 150.00",
                                        }));
}

// Old sales to Paris and Boston: issued without any tax, their page saying
// the client was exempt. Their clients' addresses put them outside Canada:
// the reports say so, as they do of a sale of today.
TEST_P(ProvincesAnciennes, LesVentesALEtrangerSontDesExportations) {
    nouvelle(15);
    const std::int64_t paris = client("Paris", "8 rue de Rivoli, 75001 Paris, France", {"TPS", "TVQ"}, "Exportation");
    const std::int64_t boston = client("Boston", "1 Main St, Boston MA 02110", {"TPS", "TVQ"}, "Exportation");
    const std::int64_t bande = client("Conseil de bande", "Kahnawake QC J0L 1B0", {"TPS", "TVQ"}, "Certificat 123");
    facture(paris, "2020-02-01", "300.00", {}, "Client exonéré de taxes — Exportation");
    facture(boston, "2020-03-01", "500.00", {}, "Client exonéré de la TPS et de la TVQ — Exportation");
    facture(bande, "2020-04-01", "100.00", {}, "Client exonéré de taxes — Certificat 123");
    bd::Connexion c = ouvrir();
    EXPECT_EQ(c.valeur("SELECT group_concat(province) FROM client WHERE id IN (?, ?)", {paris, boston}).texte(),
              "HC,HC");
    EXPECT_EQ(feuille_taxes(c, "2020"), (std::vector<std::string>{
                                            "TPS perçue sur vos ventes = 0.00",
                                            "Client hors du Canada (exportation détaxée) = 800.00",
                                            "Client exonéré = 100.00",
                                            "Total non taxé = 900.00",
                                        }));
    // What they printed stays as printed.
    EXPECT_EQ(c.valeur("SELECT exoneration_figee FROM facture WHERE client_id=?", {paris}).texte(),
              "Client exonéré de taxes — Exportation");
    EXPECT_EQ(test::facture_du_jour(c, paris), "aucune taxe");
}

// A Quebec client's old card named the two harmonised taxes among those it
// was not charged: its new invoice, and the credit note of an old one,
// print no exemption; the old invoice keeps what it printed.
TEST_P(ProvincesAnciennes, AucunDocumentNeNommeUneTaxeQuiNeSAppliquaitPas) {
    Base& b = nouvelle(15);
    b.taxe("TVH", "TVH", 3);
    b.taux("TVH", "13", "2019-01-01");
    b.taxe("TVHNE", "TVH Nouvelle-Écosse", 4);
    b.taux("TVHNE", "15", "2019-01-01");
    const std::int64_t quebec =
        client("Longueuil", "45 rue des Érables, Longueuil QC J4H 2B2", {"TVH", "TVHNE"}, "Client au Québec");
    const std::int64_t ancienne =
        facture(quebec, "2020-05-01", "100.00", {{"TPS", "5", "5.00"}, {"TVQ", "9.975", "9.98"}},
                "Client exonéré de la TVH et de la TVHNE — Client au Québec");
    // An address that names no province: what its client is charged tells
    // that the harmonised taxes never applied to it.
    const std::int64_t sans_adresse = client("Sans adresse", "12 rue Principale", {"TVH", "TVHNE"}, "Client au Québec");
    bd::Connexion c = ouvrir();
    EXPECT_EQ(test::facture_du_jour(c, quebec), "TPS 5 % 5.00, TVQ 9.975 % 9.98");
    EXPECT_TRUE(c.valeur("SELECT province FROM client WHERE id=?", {sans_adresse}).est_nul());
    EXPECT_EQ(rangees(c, sans_adresse), "TVH non_applicable");
    EXPECT_EQ(c.valeur("SELECT exonere FROM client WHERE id=?", {sans_adresse}).entier(), 0);
    EXPECT_EQ(test::facture_du_jour(c, sans_adresse), "TPS 5 % 5.00, TVQ 9.975 % 9.98");
    EXPECT_EQ(test::taxes_et_exoneration(c, crediter(c, ancienne)), "TPS 5 % 5.00, TVQ 9.975 % 9.98");
    EXPECT_EQ(test::taxes_et_exoneration(c, ancienne),
              "TPS 5 % 5.00, TVQ 9.975 % 9.98 · « Client exonéré de la TVH et de la TVHNE — Client au Québec »");
    // The reports see no exemption in it either.
    EXPECT_EQ(feuille_taxes(c, "2020"), (std::vector<std::string>{"TPS perçue sur vos ventes = 5.00"}));
}
