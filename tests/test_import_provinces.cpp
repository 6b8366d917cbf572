// Where the clients of an imported file are, as the user imports it from the
// main window on a company set up by the assistant: each where its province
// column or its address says, another country or an American state outside
// Canada, and one whose row tells nothing never silently where the company
// is: the confirmation says so and the user answers, the report lists those
// left to choose. A table of addresses, then files made at random whose
// places the test knows, checked against a model of which taxes apply where,
// each client then issued a document: never the TVH on top of the TPS and
// the TVQ, a card left to choose refused instead.

#include "support/adresses_au_hasard.h"
#include "support/fenetre_test.h"
#include "support/graines.h"
#include "support/societe_exemple.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/chemins.h"

#include <map>
#include <random>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

// The company's taxes, and where each applies: the test's own model.
const std::vector<std::string> TAXES{"TPS", "TVQ", "TVH"};
const std::set<std::string> HARMONISEES{"ON", "NB", "NS", "PE", "NL"};

std::set<std::string> hors_de(const std::string& province) {
    if (province.empty()) return {};
    std::set<std::string> hors;
    if (province == "HC" || HARMONISEES.contains(province)) hors.insert("TPS");
    if (province != "QC") hors.insert("TVQ");
    if (!HARMONISEES.contains(province)) hors.insert("TVH");
    return hors;
}

// The codes a client of `province` is charged ("" for none known: all of
// them, nothing on its card saying otherwise), in the company's order.
std::string facturees_a(const std::string& province) {
    const std::set<std::string> hors = hors_de(province);
    std::string r;
    for (const std::string& code : TAXES)
        if (!hors.contains(code)) r += (r.empty() ? "" : " ") + code;
    return r;
}

// The buttons' texts of a box.
QStringList boutons(const app::Boite& b) {
    QStringList t;
    for (const app::BoutonBoite& bouton : b.boutons) t << bouton.texte;
    return t;
}

// A cell of a CSV file, quoted: addresses hold commas and lines.
std::string cellule(const std::string& texte) {
    std::string r = "\"";
    for (const char c : texte) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

class ImportProvinces : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        test::atelier_par_l_assistant(base());
        taxes::creer_taxe(base(), "TVH", "Taxe de vente harmonisée", 3);
        situer_entreprise("12 rue Saint-Jean, Québec QC G1R 1N4");
    }

    void situer_entreprise(const std::string& adresse) {
        base().executer("UPDATE emetteur SET adresse=?", {adresse});
        base().commit();
    }

    // Imports `lignes` under `entetes` from a CSV file through the Fichier
    // menu's action, answering the confirmation with `reponse`; the boxes shown.
    std::vector<app::Boite> importer(const std::vector<std::string>& entetes,
                                         const std::vector<std::vector<std::string>>& lignes,
                                         QMessageBox::StandardButton reponse) {
        std::string texte;
        const auto ecrire = [&](const std::vector<std::string>& ligne) {
            for (std::size_t i = 0; i < ligne.size(); ++i) texte += (i ? ";" : "") + cellule(ligne[i]);
            texte += "\r\n";
        };
        ecrire(entetes);
        for (const auto& ligne : lignes) ecrire(ligne);
        const fs::path csv = racine() / ("clients" + std::to_string(++fichiers_) + ".csv");
        test::ecrire_fichier(csv, texte);
        test::DemandesScriptees d;
        d.choisir(QString::fromStdString(csv.string())).cliquer(reponse);
        if (reponse != QMessageBox::Cancel) d.cliquer(QMessageBox::Ok);
        fenetre()._importer(QStringLiteral("clients"));
        return d.boites();
    }

    app::FenetrePrincipale& fenetre() {
        if (!fen) ouvrir();
        return *fen;
    }

    // What the company has committed, seen from another connection.
    struct Situation {
        std::string province;
        std::set<std::string> hors;
        bool operator==(const Situation&) const = default;
    };
    std::map<std::string, Situation> engage() {
        bd::Connexion c = bd::connexion(chemins::chemin_bd());
        std::map<std::string, Situation> r;
        c.pour_chaque("SELECT id, nom, province FROM client WHERE COALESCE(systeme,0)=0", {}, [&](const bd::Ligne& l) {
            Situation s{l[2].texte(), {}};
            c.pour_chaque("SELECT code_taxe FROM exemption_taxe WHERE portee='client' AND cible_id=? "
                          "AND genre='non_applicable'",
                          {l[0]}, [&](const bd::Ligne& e) { s.hors.insert(e[0].texte()); });
            r[l[1].texte()] = s;
        });
        return r;
    }

    // A document of 100 $ of `nature` issued to the client: the codes of the
    // taxes its issue froze above 0, or the sentence it was refused with.
    std::string emettre(const std::string& nom, const std::string& nature) {
        const std::int64_t client = base().valeur("SELECT id FROM client WHERE nom=?", {nom}).entier();
        const std::int64_t id = factures::creer_brouillon(base(), client);
        factures::ajouter_ligne(base(), id, "Travaux", Decimal(1), Decimal(100), nature);
        base().commit();
        const std::string refus = test::refus([&] { factures::finaliser(base(), id); });
        if (refus != "(accepté)") return refus;
        return base()
            .valeur("SELECT COALESCE(group_concat(code_fige, ' '), '') FROM (SELECT code_fige FROM facture_taxe "
                    "WHERE facture_id=? AND CAST(montant AS REAL) <> 0 ORDER BY id)",
                    {id})
            .texte();
    }
    // Issued documents that bear the harmonised tax with the TPS or the TVQ.
    std::int64_t melanges_emis() {
        const auto porte = [](const char* codes) {
            return std::string("EXISTS (SELECT 1 FROM facture_taxe t WHERE t.facture_id = f.id AND CAST(t.montant AS "
                               "REAL) <> 0 AND t.code_fige IN (") + codes + "))";
        };
        return base()
            .valeur("SELECT COUNT(*) FROM facture f WHERE f.statut <> 'brouillon' AND " + porte("'TVH'") + " AND " +
                    porte("'TPS','TVQ'"))
            .entier();
    }

    int fichiers_ = 0;
};

}  // namespace

// Six addresses, imported by a Quebec company: each client where its
// address is, the one that tells nothing left to choose, said before and after.
// The same file for a company of Ontario whose user puts those clients
// where the company is; cancelled, nothing is written.
TEST_F(ImportProvinces, ChaqueAdresseDitOuEstSonClient) {
    const std::vector<std::vector<std::string>> lignes{
        {"Tremblay", "12 rue Saint-Jean, Québec QC G1R 1N4"},
        {"Smith", "88 King Street, Cornwall ON K6H 1A1"},
        {"MacDonald", "1 Spring Garden Road, Halifax NS B3J 1A1"},
        {"Durand", "8 rue de Rivoli, 75001 Paris, France"},
        {"Doe", "1 Main Street, Boston MA 02108"},
        {"Roy", "5 rang Nord"},
    };
    const auto boites = importer({"Nom", "Adresse"}, lignes, QMessageBox::Yes);
    ASSERT_EQ(boites.size(), 2u);
    EXPECT_EQ(boites[0].texte.toStdString(),
              "6 lignes trouvées dans ce fichier.\n\nColonnes reconnues :\n   • « Nom » → Nom\n"
              "   • « Adresse » → Adresse\n\n"
              "Province lue dans le fichier : 1 client au Québec, 1 en Ontario, 1 en Nouvelle-Écosse et 2 hors du "
              "Canada.\n"
              "1 client dont le fichier ne dit pas la province : Roy.\n"
              "« Importer » laisse sa province à choisir sur sa fiche; « Importer et le mettre au Québec » lui donne "
              "celle de l'entreprise.\n\n"
              "Importer maintenant? Les doublons seront sautés et rien ne sera écrasé.");
    EXPECT_EQ(boutons(boites[0]), (QStringList{"Importer", "Importer et le mettre au Québec", "Annuler"}));
    EXPECT_EQ(boites[1].texte.toStdString(),
              "6 fiches importées.\n1 fiche sans province (le fichier ne la disait pas) : Roy. Choisissez-la sur sa "
              "fiche avant de lui facturer.");
    const std::map<std::string, Situation> attendu{
        {"Tremblay", {"QC", hors_de("QC")}}, {"Smith", {"ON", hors_de("ON")}}, {"MacDonald", {"NS", hors_de("NS")}},
        {"Durand", {"HC", hors_de("HC")}},   {"Doe", {"HC", hors_de("HC")}},   {"Roy", {"", {}}},
    };
    EXPECT_EQ(engage(), attendu);

    base().executer("DELETE FROM exemption_taxe");
    base().executer("DELETE FROM client_courriel");
    base().executer("DELETE FROM client WHERE COALESCE(systeme,0)=0");
    situer_entreprise("88 King Street, Cornwall ON K6H 1A1");
    EXPECT_EQ(importer({"Nom", "Adresse"}, lignes, QMessageBox::Cancel).size(), 1u);
    EXPECT_TRUE(engage().empty());
    const auto ontario = importer({"Nom", "Adresse"}, lignes, QMessageBox::YesToAll);
    ASSERT_EQ(ontario.size(), 2u);
    EXPECT_EQ(boutons(ontario[0]), (QStringList{"Importer", "Importer et le mettre en Ontario", "Annuler"}));
    EXPECT_EQ(ontario[1].texte.toStdString(), "6 fiches importées.");
    std::map<std::string, Situation> en_ontario = attendu;
    en_ontario["Roy"] = {"ON", hors_de("ON")};
    EXPECT_EQ(engage(), en_ontario);
}

// Files made at random, each row where its address, its province column or
// its country column says, or nowhere; the company in Quebec or Ontario, the
// user's answer either way. No client whose row names another place gets
// the company's province; each gets the rows of its own; one whose row
// tells nothing is where the company is only when the user said so, and the
// confirmation counted them.
TEST_F(ImportProvinces, AuHasardNulNEstMisOuEstLEntrepriseSansQueRienLeDise) {
    // How a province column writes each place.
    const std::vector<std::pair<std::string, std::vector<std::string>>> FORMES{
        {"QC", {"QC", "qc", "Québec", "Quebec", "PQ"}},
        {"ON", {"ON", "Ontario", "Ont."}},
        {"NS", {"NS", "Nouvelle-Écosse", "Nova Scotia"}},
        {"NB", {"NB", "N.-B.", "New Brunswick"}},
        {"AB", {"AB", "Alberta"}},
        {"HC", {"Hors du Canada", "HC", "New York", "MA", "France"}},
    };
    // The TVH of Ontario only, as a company that bills there enters it.
    taxes::SaisieTaux tvh_ontario{"TVH", Decimal(13), taxes::BASE_SOUS_TOTAL, "2020-01-01"};
    tvh_ontario.province = "ON";
    taxes::saisir_taux(base(), tvh_ontario);
    base().commit();
    int ligne_no = 0;
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_IMPORT_PROVINCES", {1, 2, 3})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        std::mt19937 hasard(graine);
        const auto entier = [&](unsigned n) { return static_cast<unsigned>(hasard() % n); };
        test::AdressesAuHasard adresses(graine);
        const std::string entreprise = entier(2) == 0 ? "QC" : "ON";
        situer_entreprise(entreprise == "QC" ? "12 rue Saint-Jean, Québec QC G1R 1N4"
                                             : "88 King Street, Cornwall ON K6H 1A1");
        std::vector<std::vector<std::string>> lignes;
        std::map<std::string, std::optional<std::string>> attendues;
        const unsigned nombre = 20 + entier(40);
        for (unsigned i = 0; i < nombre; ++i) {
            const std::string nom = "Client " + std::to_string(++ligne_no);
            const test::AdressesAuHasard::Adresse a = adresses.suivante();
            std::optional<std::string> ou = a.province;
            std::string province, pays;
            switch (entier(5)) {
                case 0: {
                    const auto& [code, formes] = FORMES[entier(static_cast<unsigned>(FORMES.size()))];
                    province = formes[entier(static_cast<unsigned>(formes.size()))];
                    ou = code;
                    break;
                }
                case 1:
                    // A country column, read with the address: a foreign one where the address says nothing.
                    if (!ou) {
                        pays = entier(2) == 0 ? "France" : "États-Unis";
                        ou = "HC";
                    }
                    break;
                default:
                    break;
            }
            lignes.push_back({nom, a.texte, province, pays});
            attendues[nom] = ou;
        }
        const auto sans = static_cast<std::size_t>(
            std::count_if(attendues.begin(), attendues.end(), [](const auto& a) { return !a.second; }));
        // The choice is offered only when some row tells nothing.
        const bool choisir_entreprise = sans != 0 && entier(2) == 0;
        const auto boites = importer({"Nom", "Adresse", "Province", "Pays"}, lignes,
                                     choisir_entreprise ? QMessageBox::YesToAll : QMessageBox::Yes);
        ASSERT_EQ(boites.size(), 2u) << boites[0].texte.toStdString();
        EXPECT_EQ(boutons(boites[0]).size(), sans == 0 ? 2 : 3);
        if (sans != 0) {
            const QString compte = QString::number(sans) + (sans == 1 ? QStringLiteral(" client dont")
                                                                      : QStringLiteral(" clients dont"));
            EXPECT_TRUE(boites[0].texte.contains(compte)) << boites[0].texte.toStdString();
        }
        EXPECT_EQ(boites[1].texte.contains(QStringLiteral("sans province")), sans != 0 && !choisir_entreprise);
        const std::map<std::string, Situation> stockes = engage();
        for (const auto& [nom, ou] : attendues) {
            SCOPED_TRACE(nom);
            ASSERT_TRUE(stockes.contains(nom));
            const Situation& s = stockes.at(nom);
            const std::string voulue = ou.value_or(choisir_entreprise ? entreprise : "");
            EXPECT_EQ(s, (Situation{voulue, hors_de(voulue)}));
            if (s.province == entreprise) {
                EXPECT_TRUE(ou == entreprise || (!ou && choisir_entreprise));
            }
            // Issued where it stands: the TVH never comes on top of the
            // TPS and the TVQ; a card left to choose is refused instead.
            const bool taxable = entier(4) != 0;
            const std::string emis = emettre(nom, taxable ? "taxable" : "detaxee");
            if (!taxable) {
                EXPECT_EQ(emis, "");
            } else if (HARMONISEES.contains(s.province) && s.province != "ON") {
                // Its province's rate was never entered.
                EXPECT_EQ(emis.rfind("Aucun taux de TVH n'est en vigueur ", 0), 0u) << emis;
            } else if (s.province.empty()) {
                EXPECT_EQ(emis.rfind("La fiche du client « " + nom + " » ne dit pas sa province", 0), 0u) << emis;
            } else {
                EXPECT_EQ(emis, facturees_a(s.province));
            }
        }
        EXPECT_EQ(melanges_emis(), 0);
    }
}
