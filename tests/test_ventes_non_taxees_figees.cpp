// The Taxes sheet says why sales bore no tax as the documents were issued:
// an article exempt of both taxes ("Article exonéré"), one exempt of the TVQ
// only beside the TPS it bore, a client exempt of every tax, one exempt of
// the TVQ only. Invoices issued through the editor; then the catalogue's
// exemptions and the client cards change (exempt no longer, exempt now,
// another reason): neither the quarter's nor the year's section moves, to
// the cent, nor the invoices sheet's untaxed column. Lines issued before
// they froze their articles' exemptions read their invoice's frozen tax
// bases; without any, nothing tells, and the catalogue of today is not read.

#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/clients.h"
#include "moteur/rapports/rapport_xlsx.h"

#include "support/base_active.h"
#include "support/clavier.h"
#include "support/base_ancienne.h"
#include "support/classeur_lu.h"
#include "support/configuration.h"
#include "support/demandes_scriptees.h"
#include "support/emission_editeur.h"
#include "support/lecture_rapports.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <tuple>
#include <vector>

namespace {

using moteur::Decimal;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }
using test::clavier::taper;

struct Ligne {
    const char* description;
    const char* prix;
    std::int64_t article;
};

class VentesNonTaxeesFigees : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(9, 0)));
        moteur::premier_demarrage::appliquer_configuration(conn(),
                                                           test::configuration_assistant("tps_tvq", "2025-01-01"));
        roy_ = client("Roy", {}, "");
        conseil_ = client("Conseil Wendake", {"TPS", "TVQ"}, "Conseil de bande");
        ecole_ = client("École Vermillon", {"TVQ"}, "Établissement d'enseignement");
        livre_ = article("LIVRE", {"TPS", "TVQ"});
        revue_ = article("REVUE", {"TVQ"});
        service_ = article("SERV", {});
        conn().commit();
    }

    std::int64_t client(const char* nom, const std::vector<std::string>& exempt, const char* motif) {
        moteur::clients::Fiche f;
        f.compagnie = nom;
        f.exonere = !exempt.empty();
        f.taxes_exonerees = exempt;
        f.motif_exoneration = motif;
        return moteur::clients::enregistrer(conn(), f);
    }
    // The catalogue's exemptions, as the engine writes them.
    void exempter(std::int64_t article, const std::vector<std::string>& codes) {
        moteur::taxes::poser_exemptions(conn(), "article", article, codes, std::string("Exempté"));
        conn().commit();
    }
    std::int64_t article(const char* code, const std::vector<std::string>& exempt) {
        moteur::catalogue::Article a;
        a.code = code;
        a.libelle_court = code;
        a.prix_unitaire = D("100");
        const std::int64_t id = moteur::catalogue::enregistrer_article(conn(), std::nullopt, a);
        exempter(id, exempt);
        return id;
    }

    // A draft of catalogue lines, issued through the editor's own flow.
    std::int64_t emettre(std::int64_t client_id, const std::vector<Ligne>& lignes) {
        const std::int64_t id = moteur::factures::creer_brouillon(conn(), client_id);
        for (const Ligne& l : lignes)
            moteur::factures::ajouter_ligne_saisie(conn(), id, {l.description, Decimal(1), D(l.prix), l.article});
        conn().commit();
        app::editeur::EditeurFacture e(conn(), id);
        test::finaliser_dans_l_editeur(e);
        EXPECT_EQ(lu("SELECT statut FROM facture WHERE id=?", {id}).texte(), "emise");
        return id;
    }

    // The client card, as the user changes it.
    void fiche(std::int64_t client_id, bool exonere, const char* motif) {
        app::fiches::DialogueClient f(conn(), client_id);
        f.exonere->setChecked(exonere);
        if (exonere) {
            for (const auto& [code, boite] : f.exo_taxes) boite->setChecked(true);
        }
        f.motif_exo->setText(QString::fromUtf8(motif));
        test::DemandesScriptees q;
        ASSERT_TRUE(f._sauver());
    }

    struct Lu {
        std::vector<std::string> trimestre;
        std::vector<std::string> annee;
        std::optional<Decimal> non_taxable;
        std::vector<std::string> pourquoi;  // the invoices sheet's reasons, document by document
    };
    Lu lire(const std::string& nom) {
        const test::ClasseurLu t(
            moteur::rapport_xlsx::generer(conn(), "2025-04-01", "2025-06-30", chemin(nom + "_t"), {"taxes"}));
        const test::ClasseurLu a(moteur::rapport_xlsx::generer(conn(), "2025-01-01", "2025-12-31", chemin(nom + "_a"),
                                                               {"taxes", "factures"}));
        const test::FeuilleLue& f = a.feuille("Factures");
        return {test::ventes_sans_taxes(t.feuille("Taxes")), test::ventes_sans_taxes(a.feuille("Taxes")),
                test::total_colonne(f, "Non taxable"), pourquoi(f)};
    }

    static std::vector<std::string> pourquoi(const test::FeuilleLue& f) {
        int ligne = 0, colonne = 0;
        for (const std::string& ref : f.references()) {
            if (f.texte(ref) == "Pourquoi") std::tie(ligne, colonne) = test::position_cellule(ref);
        }
        std::vector<std::string> r;
        for (int i = ligne + 1; ligne > 0 && i <= f.derniere_ligne(); ++i) {
            const std::string type = f.texte(test::reference(i, 1));
            if (type != "Facture" && type != "Note de crédit") break;
            r.push_back(f.texte(test::reference(i, colonne)));
        }
        return r;
    }

    std::int64_t roy_ = 0, conseil_ = 0, ecole_ = 0;
    std::int64_t livre_ = 0, revue_ = 0, service_ = 0;
};

}  // namespace

TEST_F(VentesNonTaxeesFigees, LesMotifsRestentCeuxDeLEmission) {
    // Issued before its line froze its article's exemptions, without any
    // tax: nothing it froze tells why.
    const std::int64_t sans_gel = emettre(roy_, {{"Livre", "15.00", livre_}});
    test::oublier_exemptions_figees(conn(), sans_gel);
    emettre(roy_, {{"Livre", "120.00", livre_}});
    const std::int64_t revue = emettre(roy_, {{"Revue", "200.00", revue_}, {"Service", "100.00", service_}});
    // Issued before its lines froze what their articles were exempt of: its
    // frozen tax bases tell it.
    test::oublier_exemptions_figees(conn(), revue);
    emettre(conseil_, {{"Service", "50.00", service_}});
    emettre(ecole_, {{"Service", "80.00", service_}});
    // The TVQ only where it was charged: the Service lines of Roy's second invoice.
    EXPECT_EQ(lu("SELECT COUNT(*) FROM facture_taxe WHERE code_fige='TVQ'").entier(), 1);

    const std::vector<std::string> attendu{
        "Article exonéré = 120.00",
        "Client exonéré = 50.00",
        "Aucune taxe perçue = 15.00",
        "Total non taxé = 185.00",
        "Client exonéré de la TVQ seulement = 80.00",
        "Article exonéré de la TVQ seulement = 200.00",
    };
    const Lu avant = lire("avant");
    EXPECT_EQ(avant.trimestre, attendu);
    EXPECT_EQ(avant.annee, attendu);
    ASSERT_TRUE(avant.non_taxable);
    EXPECT_EQ(*avant.non_taxable, D("185.00"));
    const std::vector<std::string> pourquoi{"Aucune taxe perçue — à vérifier", "Article exonéré — TPS et TVQ", "",
                                            "Client exonéré — Conseil de bande", ""};
    EXPECT_EQ(avant.pourquoi, pourquoi);

    // Every card changes after the issue.
    moteur::horloge::fixer(QDateTime(QDate(2025, 9, 15), QTime(10, 0)));
    exempter(livre_, {});
    exempter(revue_, {"TPS", "TVQ"});
    exempter(service_, {"TVQ"});
    fiche(conseil_, false, "");
    fiche(roy_, true, "Bande indienne");
    fiche(ecole_, true, "OBNL");

    const Lu apres = lire("apres");
    EXPECT_EQ(apres.trimestre, attendu);
    EXPECT_EQ(apres.annee, attendu);
    ASSERT_TRUE(apres.non_taxable);
    EXPECT_EQ(*apres.non_taxable, D("185.00"));
    EXPECT_EQ(apres.pourquoi, pourquoi);
}

// A sale where none of the company's taxes applies says why: a client
// outside Canada (an export, zero-rated), a client of Ontario while the
// company has no TVH. Both cards typed as the user types them; the reasons
// stay those of the issue when the cards change after.
TEST_F(VentesNonTaxeesFigees, UneVenteOuAucuneTaxeNeSAppliqueDitPourquoi) {
    const auto nouveau = [&](const char* nom, const char* adresse, const char* ligne) {
        app::fiches::DialogueClient f(conn());
        taper(f.compagnie, QString::fromUtf8(nom));
        taper(f.adresse, QString::fromUtf8(adresse));
        EXPECT_EQ(f.lbl_taxes->text().toStdString(), ligne);
        test::DemandesScriptees q;
        EXPECT_TRUE(f._sauver());
        return f.cid.value_or(0);
    };
    const std::int64_t plattsburgh =
        nouveau("Adirondack Supply", "25 Margaret St, Plattsburgh, NY 12901, États-Unis",
                "Client hors du Canada — aucune taxe facturée.");
    const std::int64_t cornwall =
        nouveau("Constructions Smith", "88 King Street, Cornwall ON K6H 1A1", "Client en Ontario — aucune taxe facturée.");
    emettre(plattsburgh, {{"Service", "1000.00", service_}});
    emettre(cornwall, {{"Service", "300.00", service_}});
    emettre(roy_, {{"Service", "100.00", service_}});

    const std::vector<std::string> attendu{
        "Client hors du Canada (exportation détaxée) = 1000.00",
        "Taxes qui ne s'appliquent pas au client = 300.00",
        "Total non taxé = 1300.00",
    };
    const std::vector<std::string> pourquoi{"Client hors du Canada (exportation détaxée)",
                                            "Taxes qui ne s'appliquent pas au client — Client en Ontario", ""};
    const Lu avant = lire("avant");
    EXPECT_EQ(avant.annee, attendu);
    EXPECT_EQ(avant.pourquoi, pourquoi);

    // Both move to Quebec afterwards: what was issued keeps its reasons.
    for (const std::int64_t id : {plattsburgh, cornwall}) {
        app::fiches::DialogueClient f(conn(), id);
        f.adresse->clear();
        taper(f.adresse, QStringLiteral("Lévis, QC G6V 4Z3"));
        test::DemandesScriptees q;
        ASSERT_TRUE(f._sauver());
    }
    const Lu apres = lire("apres");
    EXPECT_EQ(apres.annee, attendu);
    EXPECT_EQ(apres.pourquoi, pourquoi);
}

// What a document printed of its client's exemption reads back as it was
// written: the taxes named, or all of them, and the reason.
TEST(PhraseExoneration, SeRelitCommeElleSEcrit) {
    using moteur::taxes::Exoneration;
    const std::vector<Exoneration> cas{
        {{"TPS", "TVQ"}, true, "Conseil de bande"},
        {{"TVQ"}, false, "Certificat TVQ 44"},
        {{"TPS"}, false, ""},
        {{"TPS", "TVH", "TVQ"}, false, "OBNL — reçu 12, classe B"},
    };
    for (const Exoneration& e : cas) {
        const std::string phrase = moteur::taxes::phrase_exoneration(e);
        SCOPED_TRACE(phrase);
        const std::optional<Exoneration> lue = moteur::taxes::lire_phrase_exoneration(phrase);
        ASSERT_TRUE(lue);
        EXPECT_EQ(lue->de_toutes, e.de_toutes);
        EXPECT_EQ(lue->codes, e.de_toutes ? std::vector<std::string>{} : e.codes);
        EXPECT_EQ(lue->motif, e.motif);
    }
    EXPECT_FALSE(moteur::taxes::lire_phrase_exoneration(""));
}
