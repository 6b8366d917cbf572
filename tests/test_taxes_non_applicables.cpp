// A tax that does not apply to a client is no exemption: on the user's path,
// clients made through their card, the TVH added through Paramètres → Taxes
// with "Exempter les N clients…" answered, an Ontario client whose card says
// the TPS and TVQ do not apply, then for each client an invoice saved and
// issued by the editor's engine calls and a credit note made by the invoices
// list's own action and issued through the editor. What the base froze and
// what the page and the PDF print, for a client in Quebec, one in Ontario, a
// truly exempt body and a client exempt of the TVQ only; then the
// demonstration company's documents, and quotes and credit notes that name
// their addressee in their own words.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/rendu.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/demo.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/rapports/rapport.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include "support/ajout_tvh.h"
#include "support/base_active.h"
#include "support/cases_taxes.h"
#include "support/demandes_scriptees.h"
#include "support/demo_ouverte.h"
#include "support/province_choisie.h"
#include "support/societe_exemple.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include <functional>
#include <map>
#include <tuple>

namespace {

namespace bd = moteur::bd;
namespace enr = moteur::enregistrement;
namespace factures = moteur::factures;
namespace taxes = moteur::taxes;
namespace fs = std::filesystem;
using app::fiches::DialogueClient;
using app::onglets::OngletFactures;
using moteur::Decimal;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }

std::string texte_pdf(const fs::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "<pdftotext a échoué>";
    // The font joins "fi" and "fl" into one glyph.
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QChar(0xFB01), QStringLiteral("fi"))
        .replace(QChar(0xFB02), QStringLiteral("fl"))
        .toStdString();
}

bool contient(const std::string& texte, const std::string& morceau) { return texte.find(morceau) != std::string::npos; }

using test::case_taxe;

class TaxesNonApplicables : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        test::atelier_par_l_assistant(conn());
    }
    void TearDown() override {
        onglet_.reset();
        BaseActive::TearDown();
    }

    // A client typed into a new card and saved; `remplir` ticks its boxes.
    std::int64_t fiche(const char* nom, const char* adresse, const std::function<void(DialogueClient&)>& remplir = {}) {
        DialogueClient f(conn());
        f.nom_famille->setText(QString::fromUtf8(nom));
        f.adresse->setText(QString::fromUtf8(adresse));
        if (remplir) remplir(f);
        EXPECT_TRUE(f._sauver()) << nom;
        return f.cid.value_or(0);
    }

    // The TVH, said not to apply to the clients who would pay it.
    void ajouter_tvh(const char* bouton) { test::ajouter_tvh(*source_, bouton, QDate(2020, 1, 1)); }

    // 100.00 $ of work for the client, saved and issued as the editor does.
    std::int64_t emettre(std::int64_t client_id, const std::string& type_doc = "facture") {
        enr::Document d;
        d.client_id = client_id;
        d.type_doc = type_doc;
        d.lignes = {{"Travaux", D("1"), D("100.00"), std::nullopt, "service", "taxable"}};
        d.entete.date_emission = "2026-06-15";
        const enr::Resultat r = enr::enregistrer_brouillon(conn(), d);
        conn().commit();
        factures::finaliser(conn(), r.facture_id, std::string("2026-06-15"));
        conn().commit();
        return r.facture_id;
    }

    // The invoices list's own "Note de crédit…" on the invoice, issued
    // through the editor with its question answered.
    std::int64_t crediter(std::int64_t facture) {
        onglet_ = std::make_unique<OngletFactures>(conn());
        for (int r = 0; r < onglet_->tbl()->rowCount(); ++r) {
            if (onglet_->tbl()->item(r, 0)->data(app::onglets::ROLE_ID).toLongLong() == facture)
                onglet_->tbl()->setCurrentCell(r, 1);
        }
        QSignalSpy editeur(onglet_.get(), &OngletFactures::ouvrir_editeur);
        onglet_->note_credit_sel();
        if (editeur.size() != 1) {
            ADD_FAILURE() << "aucun brouillon remis à l'éditeur";
            return 0;
        }
        const std::int64_t note = editeur[0][0].toLongLong();
        app::editeur::EditeurFacture e(conn(), note);
        test::DemandesScriptees q;
        q.executer_avec([](QDialog& d) {
             return test::cliquer_bouton(dynamic_cast<QMessageBox&>(d), QStringLiteral("Finaliser"));
         }).executer_avec([](QDialog&) { return int(QDialog::Rejected); });
        e._finaliser();
        EXPECT_EQ(e.result(), int(QDialog::Accepted));
        return note;
    }

    // The frozen taxes of a document: "TPS 5.00, TVQ 9.98".
    std::string taxes_figees(std::int64_t id) {
        std::string r;
        conn().pour_chaque("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY id", {id},
                           [&](const bd::Ligne& l) {
                               r += (r.empty() ? "" : ", ") + l[0].texte() + " " + l[1].decimal().quantize(-2).texte_fixe();
                           });
        return r;
    }

    // The document on paper, as its PDF reads.
    std::string papier(std::int64_t id) {
        const fs::path pdf = chemin("doc" + std::to_string(id) + ".pdf");
        app::apercu::ApercuFacture(conn(), id)._ecrire_pdf(pdf);
        return texte_pdf(pdf);
    }

    std::unique_ptr<OngletFactures> onglet_;
};

struct Cas {
    const char* client;
    const char* taxes;    // frozen on its invoice and on the credit note
    const char* phrase;   // the exemption sentence printed, "" for none
};

TEST_F(TaxesNonApplicables, SeuleUneVraieExonerationSImprime) {
    const std::int64_t quebec = fiche("Roy", "45 rue des Érables, Longueuil QC");
    const std::int64_t tvq_seule = fiche("Tremblay", "12 rue du Parc, Longueuil QC", [](DialogueClient& f) {
        f.exonere->setChecked(true);
        case_taxe(f.exo_taxes, "TPS")->setChecked(false);
        f.motif_exo->setText(QStringLiteral("Certificat TVQ 44"));
    });
    const std::int64_t bande = fiche("Conseil de bande", "Communauté Exemple", [](DialogueClient& f) {
        // The address names no province: the user picks Quebec.
        test::choisir_province(f);
        f.exonere->setChecked(true);
        f.motif_exo->setText(QString::fromUtf8("Exonéré — statut autochtone, certificat R-458"));
    });
    // The walk-in client and the three Quebec clients: the TVH applies to
    // none. The cards put the three in Quebec: only the walk-in client is
    // asked about.
    ajouter_tvh("Exempter ce client…");
    EXPECT_EQ(conn().valeur("SELECT COUNT(*) FROM exemption_taxe WHERE code_taxe='TVH' AND genre='non_applicable'")
                  .entier(),
              4);
    // A client in Ontario, made once the TVH exists: its card says the TPS
    // and the TVQ do not apply to it, which takes their exemption boxes away.
    const std::int64_t ontario = fiche("Constructions Ltd", "88 King Street, Cornwall ON", [](DialogueClient& f) {
        case_taxe(f.taxes_hors, "TPS")->setChecked(true);
        case_taxe(f.taxes_hors, "TVQ")->setChecked(true);
        f.exonere->setChecked(true);
        EXPECT_FALSE(case_taxe(f.exo_taxes, "TPS")->isEnabled());
        EXPECT_FALSE(case_taxe(f.exo_taxes, "TVQ")->isChecked());
        EXPECT_TRUE(case_taxe(f.exo_taxes, "TVH")->isChecked());
        f.exonere->setChecked(false);
    });
    EXPECT_EQ(conn().valeur("SELECT group_concat(code_taxe || ' ' || genre, ', ') FROM "
                            "(SELECT * FROM exemption_taxe WHERE cible_id=? ORDER BY code_taxe)",
                            {ontario})
                  .texte(),
              "TPS non_applicable, TVQ non_applicable");

    const std::map<std::int64_t, Cas> cas{
        {quebec, {"Québec", "TPS 5.00, TVQ 9.98", ""}},
        {ontario, {"Ontario", "TVH 13.00", ""}},
        {bande, {"exonéré de tout", "", "Client exonéré de taxes — statut autochtone, certificat R-458"}},
        {tvq_seule, {"exonéré de la TVQ", "TPS 5.00", "Client exonéré de la TVQ — Certificat TVQ 44"}},
    };
    for (const auto& [client, k] : cas) {
        SCOPED_TRACE(k.client);
        const std::int64_t facture = emettre(client);
        const std::int64_t note = crediter(facture);
        ASSERT_NE(note, 0);
        for (const auto& [id, destinataire] : {std::pair{facture, "Facturé à :"}, std::pair{note, "Crédité à :"}}) {
            SCOPED_TRACE(destinataire);
            EXPECT_EQ(taxes_figees(id), k.taxes);
            EXPECT_EQ(conn().valeur("SELECT exoneration_figee FROM facture WHERE id=?", {id}).texte(), k.phrase);
            const std::string html = app::apercu::construire_html(conn(), id).toStdString();
            const std::string pdf = papier(id);
            EXPECT_TRUE(contient(html, std::string("<b>") + destinataire + "</b>")) << html;
            EXPECT_TRUE(contient(pdf, destinataire)) << pdf;
            if (*k.phrase) {
                EXPECT_TRUE(contient(html, std::string("<i>") + k.phrase + "</i>")) << html;
                EXPECT_TRUE(contient(pdf, k.phrase)) << pdf;
            } else {
                EXPECT_FALSE(contient(html, "exonéré")) << html;
                EXPECT_FALSE(contient(pdf, "exonéré")) << pdf;
            }
        }
    }

    // The accountant's reason for a sale without taxes: the exempt body's
    // only, as its invoice printed it; the others bore the taxes that apply
    // to them.
    std::map<std::string, std::string> pourquoi;
    for (const moteur::rapport::DocumentPeriode& d :
         moteur::rapport::documents_comptes(conn(), "2026-01-01", "2026-12-31")) {
        if (d.type_doc == "facture") pourquoi[d.client] = d.part_non_taxee().motif;
    }
    EXPECT_EQ(pourquoi, (std::map<std::string, std::string>{
                            {"Roy", ""},
                            {"Tremblay", ""},
                            {"Conseil de bande", "Client exonéré — statut autochtone, certificat R-458"},
                            {"Constructions Ltd", ""}}));
}

// A quote names whom it is for, not whom it bills.
TEST_F(TaxesNonApplicables, UneSoumissionEstPourSonClient) {
    const std::int64_t roy = fiche("Roy", "45 rue des Érables, Longueuil QC");
    const std::int64_t soumission = emettre(roy, "soumission");
    const std::string html = app::apercu::construire_html(conn(), soumission).toStdString();
    EXPECT_TRUE(contient(html, "<b>Soumission pour :</b><br>Roy<br>45 rue des Érables")) << html;
    EXPECT_FALSE(contient(html, "Facturé à")) << html;
    EXPECT_TRUE(contient(papier(soumission), "Soumission pour :"));
}

// ------------------------------------------------------------ the demonstration company

class DemoSansExonerationDeProvince : public test::DemoOuverte {
protected:
    void SetUp() override {
        DemoOuverte::SetUp();
        ouvrir_demo(QDateTime(QDate(2025, 6, 15), QTime(10, 30)));
    }
    std::int64_t client(const char* nom) {
        return c().valeur("SELECT id FROM client WHERE nom=?", {std::string(nom)}).entier();
    }
};

// Every document of the demonstration, issued or draft, prints an exemption
// only for the two exempt bodies; the clients in Quebec and in Ontario pay
// the taxes that apply to them and their documents say nothing else.
TEST_F(DemoSansExonerationDeProvince, SeulsLesOrganismesExoneresLeDisent) {
    const std::map<std::string, std::string> phrases{
        {"Conseil de bande Exemple",
         "<i>Client exonéré de taxes — statut autochtone, certificat R-458-2024 au dossier</i>"},
        {"Garderie Exemple (OBNL)", "<i>Client exonéré de taxes — organisme à but non lucratif (entente au dossier)</i>"},
    };
    int vus = 0;
    for (const bd::Ligne& d : c().executer("SELECT f.id, c.nom, f.type_doc FROM facture f "
                                           "JOIN client c ON c.id = f.client_id ORDER BY f.id")
                                  .lignes) {
        const std::string nom = d[1].texte();
        SCOPED_TRACE(nom + " " + d[2].texte());
        const std::string html = app::apercu::construire_html(c(), d[0].entier()).toStdString();
        const auto phrase = phrases.find(nom);
        if (phrase != phrases.end()) {
            EXPECT_TRUE(contient(html, phrase->second)) << html;
        } else {
            EXPECT_FALSE(contient(html, "Client exonéré")) << html;
        }
        ++vus;
    }
    EXPECT_GE(vus, 12);
    // The Ontario invoice: the TVH, and nothing else.
    EXPECT_EQ(c().valeur("SELECT group_concat(ft.code_fige || ' ' || ft.montant) FROM facture_taxe ft "
                         "JOIN facture f ON f.id = ft.facture_id WHERE f.client_id=?",
                         {client("Constructions Exemple Ltd")})
                  .texte(),
              "TVH 42.9");

    // How each client stands toward each tax, as every reader sees it.
    using S = taxes::SituationTaxe;
    const std::map<std::string, std::vector<S>> situations{
        {"Luc Exemple", {S::due, S::due, S::non_applicable}},
        {"Constructions Exemple Ltd", {S::non_applicable, S::non_applicable, S::due}},
        {"Conseil de bande Exemple", {S::exoneree, S::exoneree, S::non_applicable}},
    };
    for (const auto& [nom, attendues] : situations) {
        const taxes::ExemptionsClient e = taxes::exemptions_client(c(), client(nom.c_str()));
        EXPECT_EQ((std::vector<S>{e.situation("TPS"), e.situation("TVQ"), e.situation("TVH")}), attendues) << nom;
    }
}

// The client cards show it: a Quebec client is not exempt, the TVH ticked
// as not applying (with its note as a tip); saved untouched, nothing moves.
TEST_F(DemoSansExonerationDeProvince, LaFicheMontreCeQuiNeSAppliquePas) {
    const auto rangees = [&](std::int64_t id) {
        return c().valeur("SELECT group_concat(code_taxe || ' ' || genre || ' ' || COALESCE(motif, '-'), ' | ') "
                          "FROM (SELECT * FROM exemption_taxe WHERE cible_id=? ORDER BY code_taxe)",
                          {id})
            .texte();
    };
    const std::int64_t luc = client("Luc Exemple");
    const std::string avant = rangees(luc);
    {
        DialogueClient f(c(), luc);
        EXPECT_FALSE(f.exonere->isChecked());
        for (const char* code : {"TPS", "TVQ", "TVH"}) EXPECT_FALSE(case_taxe(f.exo_taxes, code)->isChecked()) << code;
        EXPECT_TRUE(case_taxe(f.taxes_hors, "TVH")->isChecked());
        EXPECT_FALSE(case_taxe(f.taxes_hors, "TPS")->isChecked());
        EXPECT_EQ(case_taxe(f.taxes_hors, "TVH")->toolTip(),
                  QString::fromUtf8("Client au Québec — la TVH ne s'applique pas"));
        EXPECT_TRUE(f.motif_exo->text().isEmpty());
        ASSERT_TRUE(f._sauver());
    }
    EXPECT_EQ(rangees(luc), avant);
    EXPECT_EQ(avant, "TVH non_applicable Client au Québec — la TVH ne s'applique pas");

    const std::int64_t bande = client("Conseil de bande Exemple");
    DialogueClient f(c(), bande);
    EXPECT_TRUE(f.exonere->isChecked());
    EXPECT_TRUE(case_taxe(f.exo_taxes, "TPS")->isChecked());
    EXPECT_TRUE(case_taxe(f.exo_taxes, "TVQ")->isChecked());
    EXPECT_FALSE(case_taxe(f.exo_taxes, "TVH")->isChecked());
    EXPECT_FALSE(case_taxe(f.exo_taxes, "TVH")->isEnabled());
    EXPECT_TRUE(case_taxe(f.taxes_hors, "TVH")->isChecked());
    // The TVH said to apply after all: it becomes a tax it may be exempt of.
    case_taxe(f.taxes_hors, "TVH")->setChecked(false);
    EXPECT_TRUE(case_taxe(f.exo_taxes, "TVH")->isEnabled());
    case_taxe(f.exo_taxes, "TVH")->setChecked(true);
    // The TVQ said not to apply: its exemption gives way.
    case_taxe(f.taxes_hors, "TVQ")->setChecked(true);
    EXPECT_FALSE(case_taxe(f.exo_taxes, "TVQ")->isChecked());
    ASSERT_TRUE(f._sauver());
    EXPECT_EQ(rangees(bande),
              "TPS exoneration Exonéré — statut autochtone, certificat R-458-2024 au dossier | "
              "TVH exoneration Exonéré — statut autochtone, certificat R-458-2024 au dossier | "
              "TVQ non_applicable -");
}

// ------------------------------------------------------------ an older base

// Rows written before they had a kind, as the program wrote them: opened by
// this program, those that can only mean "does not apply" are told so, and a
// flag the card ticked from them alone comes down. Every client is charged
// exactly the taxes it was charged before; only what is printed changes.
class BaseAvantLesGenres : public test::EnvironnementTest {};

TEST_F(BaseAvantLesGenres, CeQuiNeSAppliquePasEstReconnuALOuverture) {
    namespace mig = moteur::migrations_moteur;
    // The program's scripts up to the one before, as an older program had
    // them (asking for the highest number first makes them readable).
    ASSERT_GT(mig::version_max(), 13);
    const fs::path scripts = chemin("scripts");
    fs::create_directories(scripts);
    for (const QString& nom : QDir(mig::DOSSIER_MIGRATIONS).entryList(QDir::Files)) {
        if (nom.left(3).toInt() > 13) continue;
        ASSERT_TRUE(QFile::copy(QDir(mig::DOSSIER_MIGRATIONS).filePath(nom),
                                QString::fromStdString((scripts / nom.toStdString()).string())));
    }
    bd::Connexion c = bd::connexion(chemin("donnees.db"));
    mig::appliquer_migrations(c, QString::fromStdString(scripts.string()), chemin("copies"));
    ASSERT_EQ(mig::version_schema(c), 13);
    c.executer("INSERT INTO emetteur (nom_legal, regime) VALUES ('Atelier', 'inscrit')");
    for (const auto& [code, taux, ordre] : {std::tuple{"TPS", "5", 1}, {"TVQ", "9.975", 2}, {"TVH", "13", 3}}) {
        const std::int64_t id =
            c.executer("INSERT INTO taxe (code, nom, ordre) VALUES (?,?,?)", {std::string(code), std::string(code), ordre})
                .dernier_id;
        c.executer("INSERT INTO taux_taxe (taxe_id, taux, base, date_debut) VALUES (?,?,'sous_total','2020-01-01')",
                   {id, std::string(taux)});
    }
    const auto client = [&](const char* nom, int exonere, std::optional<std::string> motif,
                            const std::vector<std::pair<std::string, std::string>>& rangees) {
        const std::int64_t id =
            c.executer("INSERT INTO client (nom, exonere, motif_exoneration) VALUES (?,?,?)", {std::string(nom), exonere, motif})
                .dernier_id;
        for (const auto& [code, raison] : rangees)
            c.executer("INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif) VALUES ('client',?,?,?)",
                       {id, code, raison});
        return id;
    };
    const std::string quebec = "Client au Québec — la TVH (Ontario) ne s'applique pas";
    const std::string ontario = "Client en Ontario — la TVH remplace TPS/TVQ";
    const struct Cas {
        const char* nom;
        std::int64_t id;
        const char* genres;   // by code, after opening
        int exonere;          // the flag, after opening
        const char* phrase;   // what its invoice prints now, "" for nothing
    } cas[] = {
        {"ajout d'une taxe, motif proposé",
         client("Roy", 0, {}, {{"TVH", "Client non assujetti à la taxe TVH"}}), "TVH non_applicable", 0, ""},
        {"ajout d'une taxe, motif tapé", client("Gagnon", 0, {}, {{"TVH", "Québec"}}), "TVH non_applicable", 0, ""},
        {"démo, client du Québec", client("Luc", 0, {}, {{"TVH", quebec}}), "TVH non_applicable", 0, ""},
        {"démo, fiche enregistrée depuis", client("Dépanneur", 1, quebec, {{"TVH", quebec}}), "TVH non_applicable", 0,
         ""},
        {"démo, client de l'Ontario", client("Constructions", 0, {}, {{"TPS", ontario}, {"TVQ", ontario}}),
         "TPS non_applicable, TVQ non_applicable", 0, ""},
        {"exonéré par sa fiche, TVH ajoutée ensuite",
         client("Bande", 1, std::string("Certificat 12"),
                {{"TPS", "Certificat 12"}, {"TVQ", "Certificat 12"}, {"TVH", "Client non assujetti à la taxe TVH"}}),
         "TPS exoneration, TVH non_applicable, TVQ exoneration", 1, "Client exonéré de taxes — Certificat 12"},
        // A reason typed in the card cannot be told from a tax that does not
        // apply, but what the client is charged can: charged the TPS, it is
        // in no harmonised province, and the TVH is no exemption of it.
        {"exonéré de la TVQ, TVH au motif tapé",
         client("Tremblay", 1, std::string("Certificat TVQ"), {{"TVQ", "Certificat TVQ"}, {"TVH", "Hors Ontario"}}),
         "TVH non_applicable, TVQ exoneration", 1, "Client exonéré de la TVQ — Certificat TVQ"},
        {"exonéré par son seul drapeau", client("OBNL", 1, std::string("Entente"), {}), "", 1,
         "Client exonéré de taxes — Entente"},
    };
    c.executer("INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif) VALUES ('article', 1, 'TVQ', NULL)");
    c.commit();

    const std::vector<taxes::LigneTaxable> lignes{{"taxable", D("100.00"), std::nullopt}};
    std::map<std::int64_t, std::vector<taxes::TaxeCalculee>> avant;
    for (const Cas& k : cas) avant[k.id] = taxes::taxes_document(c, lignes, "2025-06-30", k.id).taxes;

    mig::appliquer_migrations(c, mig::DOSSIER_MIGRATIONS, chemin("copies"));
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_EQ(c.valeur("SELECT COALESCE(group_concat(code_taxe || ' ' || genre, ', '), '') FROM "
                           "(SELECT * FROM exemption_taxe WHERE portee='client' AND cible_id=? ORDER BY code_taxe)",
                           {k.id})
                      .texte(),
                  k.genres);
        EXPECT_EQ(c.valeur("SELECT exonere FROM client WHERE id=?", {k.id}).entier(), k.exonere);
        const taxes::TaxesDocument apres = taxes::taxes_document(c, lignes, "2025-06-30", k.id);
        EXPECT_EQ(apres.taxes, avant[k.id]);
        EXPECT_EQ(apres.exoneration ? taxes::phrase_exoneration(*apres.exoneration) : std::string(), k.phrase);
    }
    EXPECT_EQ(c.valeur("SELECT genre FROM exemption_taxe WHERE portee='article'").texte(), "exoneration");
    EXPECT_TRUE(c.valeur("SELECT motif_exoneration FROM client WHERE nom='Dépanneur'").est_nul());
}

}  // namespace
