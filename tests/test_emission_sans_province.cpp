// A client whose card names no province (one made before provinces were
// kept, or one an import left to choose) is never issued a document that
// charges it the TVH together with the TPS or the TVQ: the editor's
// « Finaliser », the recurring run and the engine refuse it in words before
// a number is taken, the draft left as it was. Charged the TPS and the TVQ
// only, or answered for when the TVH was added, it is issued as before.
// On a company set up by the assistant, the TVH added through its dialog.

#include "app/editeur/editeur_facture.h"
#include "app/parametres/execution_recurrente.h"
#include "app/rapports/import_export.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"

#include "support/ajout_tvh.h"
#include "support/base_active.h"
#include "support/demandes_scriptees.h"
#include "support/emission_editeur.h"
#include "support/societe_exemple.h"

#include <QMessageBox>
#include <QTableWidget>

#include <map>

namespace {

namespace bd = moteur::bd;
namespace enr = moteur::enregistrement;
namespace factures = moteur::factures;
using app::editeur::EditeurFacture;
using moteur::Decimal;

std::string refus_pour(const std::string& client) {
    return "La fiche du client « " + client +
           " » ne dit pas sa province : ce document lui facturerait la TVH en plus de la TPS et de la TVQ, que la "
           "taxe harmonisée remplace là où elle s'applique. Choisissez sa province sur sa fiche (« Hors du Canada » "
           "pour un client à l'étranger), puis émettez le document.";
}

class EmissionSansProvince : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        test::atelier_par_l_assistant(conn());
        roy_ = conn().executer("INSERT INTO client (nom) VALUES ('Roy')").dernier_id;
        conn().commit();
    }
    void TearDown() override {
        editeur_.reset();
        BaseActive::TearDown();
    }

    // The TVH of Ontario added with its question answered "exempt them"
    // (Roy and the walk-in client), then three clients imported, the one
    // whose row says nothing left to choose.
    void ajouter_tvh_puis_importer() {
        test::ajouter_tvh(*source_, "Exempter les 2 clients…", QDate(2020, 1, 1));
        const std::filesystem::path csv = chemin("clients.csv");
        test::ecrire_fichier(csv, "Nom;Adresse;Ville;Province\n"
                                  "Boucher;12 rue du Pont;Lévis;QC\n"
                                  "Smith;88 King Street;Cornwall;Ontario\n"
                                  "Paquet;5 rang Nord;;\n");
        test::DemandesScriptees d;
        d.choisir(QString::fromStdString(csv.string())).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
        app::rapports::importer(nullptr, conn(), QStringLiteral("clients"), {});
    }
    std::int64_t client(const std::string& nom) { return lu("SELECT id FROM client WHERE nom=?", {nom}).entier(); }

    // 250 $ of work for the client typed in a new editor, then « Finaliser »
    // confirmed; the refusal's box answered when one comes. The draft's id.
    std::int64_t emettre_dans_l_editeur(std::int64_t client_id, std::string& refus) {
        editeur_ = std::make_unique<EditeurFacture>(conn(), std::nullopt, "facture");
        EditeurFacture& e = *editeur_;
        e.combo_client->setCurrentIndex(e.combo_client->findData(QVariant::fromValue<qlonglong>(client_id)));
        e.table->item(0, 1)->setText(QStringLiteral("Travaux"));
        e.table->item(0, 2)->setText(QStringLiteral("1"));
        e.table->item(0, 3)->setText(QStringLiteral("250"));
        if (refus.empty()) {
            test::finaliser_dans_l_editeur(e);
        } else {
            // Refused before the confirmation is asked.
            test::DemandesScriptees q;
            q.cliquer(QMessageBox::Ok);
            e._finaliser();
            refus = q.boites().empty() ? std::string() : q.boites().back().texte.toStdString();
            EXPECT_NE(e.result(), int(QDialog::Accepted));
        }
        return e.facture_id.value_or(0);
    }

    // The frozen taxes of a document ("TPS 12.50, TVQ 24.94") and its total,
    // as another connection reads them.
    std::string figees(std::int64_t id) {
        bd::Connexion autre = bd::connexion(chemin("donnees.db"));
        std::string r;
        autre.pour_chaque("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY id", {id},
                          [&](const bd::Ligne& l) {
                              r += (r.empty() ? "" : ", ") + l[0].texte() + " " + l[1].decimal().quantize(-2).texte_fixe();
                          });
        return r + " = " + autre.valeur("SELECT total FROM facture WHERE id=?", {id}).decimal().quantize(-2).texte_fixe();
    }
    std::int64_t emises() { return lu("SELECT COUNT(*) FROM facture WHERE statut<>'brouillon'").entier(); }

    std::int64_t roy_ = 0;
    std::unique_ptr<EditeurFacture> editeur_;
};

const char* const TPS_TVQ = "TPS 12.50, TVQ 24.94 = 287.44";

}  // namespace

// Each client issued 250 $ through the editor: before the TVH exists, the
// client without a province pays the TPS and the TVQ; once it exists, the
// clients it was answered for, and those whose card says where they are,
// issue as before; the one left to choose is refused, its draft kept
// unnumbered, and the next invoice takes the number it would have taken.
TEST_F(EmissionSansProvince, LEditeurRefuseLaTvhAvecLaTpsEtLaTvqAUnClientSansProvince) {
    std::string aucun;
    EXPECT_EQ(figees(emettre_dans_l_editeur(roy_, aucun)), TPS_TVQ);
    ajouter_tvh_puis_importer();
    struct Cas {
        std::string client;
        std::string figees;  // empty: refused
    };
    const std::vector<Cas> cas{{"Roy", TPS_TVQ},
                               {"Client occasionnel", TPS_TVQ},
                               {"Boucher", TPS_TVQ},
                               {"Smith", "TVH 32.50 = 282.50"},
                               {"Paquet", ""},
                               {"Roy", TPS_TVQ}};
    std::int64_t derniere_sequence = lu("SELECT MAX(sequence) FROM facture WHERE type_doc='facture'").entier();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.client);
        const std::int64_t avant = emises();
        std::string refus = c.figees.empty() ? "?" : "";
        const std::int64_t id = emettre_dans_l_editeur(client(c.client), refus);
        ASSERT_NE(id, 0);
        if (!c.figees.empty()) {
            EXPECT_EQ(figees(id), c.figees);
            EXPECT_EQ(lu("SELECT sequence FROM facture WHERE id=?", {id}).entier(), ++derniere_sequence);
            continue;
        }
        EXPECT_EQ(refus, refus_pour(c.client));
        EXPECT_EQ(emises(), avant);
        EXPECT_EQ(lu("SELECT statut || '|' || COALESCE(numero, '') || '|' || COALESCE(sequence, '') FROM facture "
                     "WHERE id=?",
                     {id})
                      .texte(),
                  "brouillon||");
        EXPECT_EQ(lu("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=? AND code_fige IS NOT NULL", {id}).entier(),
                  0);
    }
}

// « Créer et émettre maintenant » on a client's monthly template: the one
// left to choose is refused in words, nothing made, the template still due;
// a client whose card says where it is gets its invoice.
TEST_F(EmissionSansProvince, LaRecurrenceDitLeRefusEtGardeLeModele) {
    ajouter_tvh_puis_importer();
    const std::map<std::string, std::string> cas{{"Paquet", refus_pour("Paquet")}, {"Smith", ""}, {"Roy", ""}};
    for (const auto& [nom, refus] : cas) {
        SCOPED_TRACE(nom);
        const std::int64_t modele = test::modele_recurrent(conn(), client(nom), std::string("2026-06-15"));
        const std::int64_t documents = lu("SELECT COUNT(*) FROM facture").entier();
        test::DemandesScriptees q;
        q.cliquer(QStringLiteral("Créer et émettre maintenant")).cliquer(QMessageBox::Ok);
        const app::parametres::ExecutionRecurrente r = app::parametres::executer_recurrente(nullptr, conn(), modele);
        ASSERT_EQ(q.boites().size(), 2u);
        if (refus.empty()) {
            EXPECT_EQ(r.issue, app::parametres::ExecutionRecurrente::Issue::emise);
            EXPECT_EQ(lu("SELECT COUNT(*) FROM facture").entier(), documents + 1);
            continue;
        }
        EXPECT_EQ(r.issue, app::parametres::ExecutionRecurrente::Issue::refusee);
        EXPECT_EQ(q.boite_no(1).texte.toStdString(), refus);
        EXPECT_EQ(lu("SELECT COUNT(*) FROM facture").entier(), documents);
        EXPECT_EQ(lu("SELECT prochaine_echeance || '|' || statut FROM facture WHERE id=?", {modele}).texte(),
                  "2026-06-15|brouillon");
    }
}

// Every kind of document that freezes its taxes at its issue is refused the
// same way; a credit note of an invoice already issued gives back what that
// invoice bore, whatever its client's card says since.
TEST_F(EmissionSansProvince, ChaqueSorteDeDocumentEstRefuseeSaufLaNoteDUneFactureEmise) {
    ajouter_tvh_puis_importer();
    const std::int64_t paquet = client("Paquet");
    for (const std::string type : {"facture", "soumission", "note_credit"}) {
        SCOPED_TRACE(type);
        enr::Document d;
        d.client_id = paquet;
        d.type_doc = type;
        d.lignes = {{"Travaux", Decimal(1), Decimal(100), std::nullopt, "service", "taxable"}};
        const std::int64_t id = enr::enregistrer_brouillon(conn(), d).facture_id;
        conn().commit();
        EXPECT_EQ(test::refus([&] { factures::finaliser(conn(), id); }), refus_pour("Paquet"));
        EXPECT_EQ(lu("SELECT statut FROM facture WHERE id=?", {id}).texte(), "brouillon");
    }
    EXPECT_EQ(emises(), 0);

    // An earlier version issued Boucher the TVH too (its card's box
    // unticked), then its province was emptied: the invoice it was issued is
    // credited as it stands.
    const std::int64_t boucher = client("Boucher");
    enr::Document d;
    d.client_id = boucher;
    d.lignes = {{"Travaux", Decimal(1), Decimal(100), std::nullopt, "service", "taxable"}};
    const std::int64_t facture = enr::enregistrer_brouillon(conn(), d).facture_id;
    conn().executer("INSERT INTO facture_taxe (facture_id, code_fige, taux_fige, base_figee, montant_base, montant, "
                    "taxes_avant) VALUES (?1, 'TPS', '5', 'sous_total', '100', '5.00', '0'), "
                    "(?1, 'TVQ', '9.975', 'sous_total', '100', '9.98', '0'), "
                    "(?1, 'TVH', '13', 'sous_total', '100', '13.00', '0')",
                    {facture});
    conn().executer("UPDATE ligne_facture SET exemptions_figees='' WHERE facture_id=?", {facture});
    conn().executer("UPDATE facture SET statut='emise', numero='2026-900', sequence=900, serie='2026', "
                    "date_emission=?1, emis_le=?1 || ' 10:00:00', regime_fige='inscrit', "
                    "no_tps_fige=(SELECT no_tps FROM emetteur), no_tvq_fige=(SELECT no_tvq FROM emetteur), "
                    "exoneration_figee='', province_figee='QC', non_applicables_figees='', sous_total='100', "
                    "total_taxes='27.98', total='127.98' WHERE id=?2",
                    {moteur::horloge::aujourdhui_iso(), facture});
    conn().executer("UPDATE client SET province=NULL WHERE id=?", {boucher});
    const std::int64_t note = moteur::notes_credit::creer(conn(), facture);
    conn().commit();
    factures::finaliser(conn(), note);
    EXPECT_EQ(figees(note), "TPS 5.00, TVQ 9.98, TVH 13.00 = 127.98");
}
