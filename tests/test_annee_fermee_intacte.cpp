// A closed year stays closed: on 2026-04-10, with the year 2025-04-01 –
// 2026-03-31 closed through the closing's own engine call, nothing the
// settings or the cards change may move that year's figures. The regime
// dialog of Paramètres → Taxes, the new rate's dialog and the client card
// refuse such a change in one sentence naming the closed year and saying
// to reopen it first, and the base is left as it was; a change that leaves
// the closed year alone goes through (a document issued here reads what it
// froze, whatever a card or a rate says since), and once the year is
// reopened the refused change is taken.

#include "app/fiches/fiche_client.h"
#include "app/parametres/dialogue_nouveau_taux.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"
#include "moteur/fiches/depenses.h"
#include "moteur/rapports/rapport.h"
#include "moteur/stockage/config.h"

#include "support/base_active.h"
#include "support/changement_regime.h"
#include "support/configuration.h"
#include "support/demandes_scriptees.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>

namespace {

using moteur::Decimal;
namespace fermeture = moteur::fermeture;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }
std::string cents(const Decimal& m) { return m.quantize(-2, moteur::Arrondi::DemiEloigne).texte_fixe(); }

constexpr char DU[] = "2025-04-01";
constexpr char AU[] = "2026-03-31";

std::string refus(const std::string& quoi) {
    return quoi + " changerait les chiffres de l'année fermée 2025-04-01 – 2026-03-31 : rouvrez d'abord cette "
                  "année dans Rapports → « Années fermées… », puis recommencez.";
}

void le(const char* date) { moteur::horloge::fixer(QDateTime(QDate::fromString(date, Qt::ISODate), QTime(9, 0))); }

class AnneeFermeeIntacte : public test::BaseActive {
protected:
    // The company lives its year April to March, then closes it on 2026-04-10.
    void vivre_l_annee(const char* regime, bool client_exonere) {
        le("2025-04-01");
        moteur::premier_demarrage::appliquer_configuration(
            conn(), test::configuration_assistant(regime, std::string(regime) == "sans" ? "" : "2025-01-01"));
        moteur::config::ecrire(conn(), fermeture::CLE_FIN_ANNEE, "03-31");
        moteur::clients::Fiche f;
        f.nom_famille = "Roy";
        f.exonere = client_exonere;
        if (client_exonere) {
            f.motif_exoneration = "Conseil de bande";
            f.taxes_exonerees = {"TPS", "TVQ"};
        }
        client_ = moteur::clients::enregistrer(conn(), f);
        conn().commit();

        le("2025-10-01");
        facture_ = moteur::factures::creer_brouillon(conn(), client_);
        moteur::factures::ajouter_ligne_saisie(conn(), facture_, {"Travaux", Decimal(1), D("2000"), std::nullopt});
        moteur::factures::finaliser(conn(), facture_, std::string("2025-10-01"));
        le("2025-11-01");
        moteur::depenses::Details d;
        d.description = "Outils";
        d.tps_payee = D("5.00");
        d.tvq_payee = D("9.98");
        moteur::depenses::creer_depense(conn(), std::string("2025-11-01"), D("114.98"), d);
        conn().commit();

        le("2026-04-10");
        annee_ = fermeture::fermer(conn(), DU, AU, std::string("Remis à ma comptable"));
        conn().commit();
    }

    // What the closed year's return and income statement read of its
    // expenses: the input tax credits and the cost.
    std::string depenses() {
        const moteur::rapport::Totaux t = moteur::rapport::_totaux(conn(), DU, AU);
        return "CTI " + cents(t.declaration.dep_tps) + " · RTI " + cents(t.declaration.dep_tvq) + " · coût " +
               cents(t.dep_avant_taxes);
    }
    // And all of it: line 101 and the untaxed sales by reason besides.
    std::string chiffres() {
        const moteur::rapport::Totaux t = moteur::rapport::_totaux(conn(), DU, AU);
        const moteur::rapport::VentesNonTaxees v = moteur::rapport::_ventes_non_taxees(conn(), DU, AU);
        std::string non_taxees;
        for (const auto& [motif, montant] : v.par_motif) non_taxees += " · " + motif + " " + cents(montant);
        return "101 " + cents(t.declaration.ventes) + " · " + depenses() + non_taxees;
    }

    // Every row the settings and the cards write, as one text.
    std::string base() {
        std::string texte;
        for (const char* table : {"regime_historique", "emetteur", "taxe", "taux_taxe", "audit_taux", "exemption_taxe",
                                  "client", "exercice"}) {
            texte += std::string(table) + ":";
            conn().pour_chaque(std::string("SELECT * FROM ") + table + " ORDER BY id", {}, [&](const moteur::bd::Ligne& l) {
                for (std::size_t i = 0; i < l.taille(); ++i) texte += l[i].texte() + "|";
                texte += "\n";
            });
        }
        return texte + moteur::config::lire(conn(), moteur::taxes::CLE_REGIME_INCONNU_AVANT).dump();
    }

    std::vector<app::Boite> changer_regime(bool inscrit, const QDate& effet, bool* ferme, bool refuse = false) {
        return test::changer_regime(*source_, inscrit, effet, ferme, refuse);
    }

    // The invoice as an older base holds it: issued before issues froze what
    // they printed of the client's exemption.
    void oublier_exoneration_figee() {
        const std::string verrou =
            conn().valeur("SELECT sql FROM sqlite_master WHERE name='verrou_facture_modification'").texte();
        conn().script("DROP TRIGGER verrou_facture_modification");
        conn().executer("UPDATE facture SET exoneration_figee=NULL WHERE id=?", {facture_});
        conn().script(verrou);
        conn().commit();
    }

    // The card of the client, no longer exempt, saved; the box it showed, if any.
    std::vector<app::Boite> plus_exonere(bool refuse) {
        app::fiches::DialogueClient fiche(conn(), client_);
        fiche.exonere->setChecked(false);
        test::DemandesScriptees q;
        if (refuse) q.cliquer(QMessageBox::Ok);
        EXPECT_EQ(fiche._sauver(), !refuse);
        return q.boites();
    }

    std::int64_t client_ = 0;
    std::int64_t facture_ = 0;
    std::int64_t annee_ = 0;
};

}  // namespace

TEST_F(AnneeFermeeIntacte, LeRegimeDesParametresNeToucheJamaisUneAnneeFermee) {
    vivre_l_annee("sans", false);
    const std::string avant = base();
    const std::string chiffres_fermes = chiffres();
    ASSERT_EQ(chiffres_fermes, "101 0.00 · CTI 0.00 · RTI 0.00 · coût 114.98 · Petit fournisseur (sans taxes) 2000.00");

    const struct {
        const char* nom;
        bool inscrit;
        QDate effet;
    } refusees[] = {
        {"une inscription en vigueur dans l'année fermée", true, QDate(2025, 9, 1)},
        {"une inscription en vigueur avant elle", true, QDate(2024, 6, 1)},
        {"son premier jour", true, QDate(2025, 4, 1)},
        {"son dernier jour", true, QDate(2026, 3, 31)},
    };
    for (const auto& k : refusees) {
        SCOPED_TRACE(k.nom);
        bool ferme = true;
        const std::vector<app::Boite> boites = changer_regime(k.inscrit, k.effet, &ferme, true);
        ASSERT_EQ(boites.size(), 1u);
        EXPECT_EQ(boites[0].titre, QStringLiteral("Régime"));
        EXPECT_EQ(boites[0].texte.toStdString(),
                  refus("Ce changement de régime en vigueur le " + k.effet.toString(Qt::ISODate).toStdString()));
        EXPECT_FALSE(ferme);
        EXPECT_EQ(base(), avant);
        EXPECT_EQ(lu("SELECT COUNT(*) FROM regime_historique").entier(),
                  conn().valeur("SELECT COUNT(*) FROM regime_historique").entier());
        EXPECT_EQ(chiffres(), chiffres_fermes);
        EXPECT_FALSE(conn().transaction_ouverte());
    }

    // Reopened, the year takes the registration it refused: what the guard
    // kept out was a real change of its figures.
    fermeture::rouvrir(conn(), annee_, std::string("Inscription oubliée"));
    conn().commit();
    bool ferme = false;
    changer_regime(true, QDate(2025, 9, 1), &ferme);
    EXPECT_TRUE(ferme);
    EXPECT_EQ(depenses(), "CTI 5.00 · RTI 9.98 · coût 100.00");

    // Closed again, it lets through a change dated after it, and reads as
    // before.
    fermeture::fermer(conn(), DU, AU);
    conn().commit();
    const std::string chiffres_refermes = chiffres();
    const std::vector<app::Boite> boites = changer_regime(false, QDate(2026, 5, 1), &ferme);
    ASSERT_EQ(boites.size(), 1u);
    EXPECT_TRUE(boites[0].texte.startsWith(QStringLiteral("Régime « petit fournisseur »."))) << boites[0].texte.toStdString();
    EXPECT_TRUE(ferme);
    EXPECT_EQ(moteur::taxes::regime_a_la_date(conn(), "2026-05-01"), moteur::taxes::Regime::petit_fournisseur);
    EXPECT_EQ(chiffres(), chiffres_refermes);
}

TEST_F(AnneeFermeeIntacte, CeQuUneFactureAFigeNeBougeNiParUnTauxNiParLaFicheDuClient) {
    // The exempt client's invoice of the closed year froze what it printed:
    // "Client exonéré de taxes — Conseil de bande". Its return reads that,
    // whatever the card or the rates say since: a TVH rate in force on its
    // date and the client no longer exempt move none of its figures, and go
    // through without a word of the closed year.
    vivre_l_annee("tps_tvq", true);
    moteur::taxes::creer_taxe(conn(), "TVH", "Taxe de vente harmonisée", 3);
    conn().commit();
    const std::string chiffres_fermes = chiffres();
    ASSERT_EQ(chiffres_fermes, "101 2000.00 · CTI 5.00 · RTI 9.98 · coût 100.00 · Client exonéré 2000.00");
    {
        app::parametres::DialogueNouveauTaux dlg(conn(), nullptr, QStringLiteral("TVH"));
        dlg.taux->setText(QStringLiteral("13"));
        dlg.debut->setDate(QDate(2025, 5, 1));
        test::DemandesScriptees q;
        EXPECT_TRUE(dlg._sauver());
    }
    EXPECT_EQ(chiffres(), chiffres_fermes);
    EXPECT_TRUE(plus_exonere(false).empty());
    EXPECT_TRUE(moteur::taxes::exemptions_client(conn(), client_).facturee("TPS"));
    EXPECT_EQ(chiffres(), chiffres_fermes);
    EXPECT_FALSE(conn().transaction_ouverte());
}

TEST_F(AnneeFermeeIntacte, UnTauxOuLaFicheDuClientQuiChangeraientLAnneeFermeeSontRefuses) {
    // A registered company whose exempt client's invoice of the closed year
    // bore no tax, issued before issues froze what they printed of the
    // client's exemption: the return tells it apart by the client's
    // exemption of the taxes in force on its date.
    vivre_l_annee("tps_tvq", true);
    oublier_exoneration_figee();
    moteur::taxes::creer_taxe(conn(), "TVH", "Taxe de vente harmonisée", 3);
    conn().commit();
    const std::string avant = base();
    const std::string chiffres_fermes = chiffres();
    ASSERT_EQ(chiffres_fermes, "101 2000.00 · CTI 5.00 · RTI 9.98 · coût 100.00 · Client exonéré 2000.00");

    // A TVH rate in force on the invoice's date would make that invoice one
    // that owed a tax it did not bear.
    const struct {
        QDate debut;
        const char* refus;  // none: taken
    } taux[] = {
        {QDate(2025, 5, 1), "Ce taux de TVH en vigueur le 2025-05-01"},
        {QDate(2026, 4, 15), nullptr},
    };
    for (const auto& k : taux) {
        SCOPED_TRACE(k.debut.toString(Qt::ISODate).toStdString());
        app::parametres::DialogueNouveauTaux dlg(conn(), nullptr, QStringLiteral("TVH"));
        dlg.taux->setText(QStringLiteral("13"));
        dlg.debut->setDate(k.debut);
        test::DemandesScriptees q;
        if (k.refus) q.cliquer(QMessageBox::Ok);
        EXPECT_EQ(dlg._sauver(), k.refus == nullptr);
        if (k.refus) {
            EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Taux"));
            EXPECT_EQ(q.boite_no(0).texte.toStdString(), refus(k.refus));
            EXPECT_EQ(base(), avant);
        }
        EXPECT_EQ(chiffres(), chiffres_fermes);
        EXPECT_FALSE(conn().transaction_ouverte());
    }

    // The client card: no longer exempt would make the closed year's invoice
    // one that owed its taxes; its phone number changes freely.
    const std::string avant_fiche = base();
    {
        const std::vector<app::Boite> boites = plus_exonere(true);
        ASSERT_EQ(boites.size(), 1u);
        EXPECT_EQ(boites[0].titre, QStringLiteral("Client"));
        EXPECT_EQ(boites[0].texte.toStdString(), refus("Ce changement des taxes du client"));
    }
    EXPECT_EQ(base(), avant_fiche);
    EXPECT_EQ(chiffres(), chiffres_fermes);
    EXPECT_FALSE(conn().transaction_ouverte());
    {
        app::fiches::DialogueClient fiche(conn(), client_);
        fiche.telephone->setText(QStringLiteral("418 555-0101"));
        test::DemandesScriptees q;
        EXPECT_TRUE(fiche._sauver());
    }
    EXPECT_EQ(lu("SELECT telephone FROM client WHERE id=?", {client_}).texte(), "418 555-0101");
    EXPECT_EQ(chiffres(), chiffres_fermes);

    // Nor does a later year's end setting move the closed year's bounds.
    moteur::config::ecrire(conn(), fermeture::CLE_FIN_ANNEE, "12-31");
    conn().commit();
    EXPECT_TRUE(fermeture::est_exercice_ferme(conn(), DU, AU));
    EXPECT_EQ(chiffres(), chiffres_fermes);
}
