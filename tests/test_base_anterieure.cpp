// A company base made by the program of an earlier version (tests/bases:
// registered since 2024-01-01, 2024 closed, invoices of 2025 open; its lines
// froze nothing of their articles' exemptions), opened by the real start-up,
// which upgrades it. Every figure of both years is as by hand, before and
// after the articles' exemptions change:
// - 2024-001, of a client the TVQ does not apply to, is no exemption of it;
// - the Livre of 2024-002 was exempt of the TVQ, and its credit note
//   NC-2024-001 takes that back: nothing left under any exemption;
// - 2025-004, of 17 articles, was exempt of the TVQ on its P07 only: its
//   credit note gives back the TPS alone;
// - A1 and A2 of 2025-001, alike (100 $ each, one exempt of the TVQ), and B1
//   and B2 of 2024-003 (50 $ each): their bases cannot tell which, so the
//   sheets say "à vérifier" and a credit note of one asks the user; the
//   answer is stored on the invoice of the open year, and tells the other
//   line; the closed year's invoice stays as its year was closed, its
//   credit note's answer telling the other line all the same.
// Then the upgrade's step, failing halfway, leaves the base as it was.

#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/table_liste.h"
#include "app/commun/widgets_dates.h"

#include "support/classeur_lu.h"
#include "support/lecture_rapports.h"
#include "support/sequence.h"

#include "moteur/documents/taxes.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/lignes_emises.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QComboBox>
#include <QMessageBox>
#include <QTableWidget>

#include <functional>
#include <map>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

using Jouer = std::function<int(QDialog&)>;

const fs::path BASE = fs::path(ZELO_SOURCES) / "tests" / "bases" / "bouleau_deec121.db";

class BaseAnterieure : public test::SequenceDemarrage {
protected:
    // The earlier program's company, as its data folder held it.
    void installer() {
        fs::create_directories(dossier());
        fs::copy_file(BASE, bd());
        fs::permissions(bd(), fs::perms::owner_read | fs::perms::owner_write);
    }

    // The Taxes sheet of a period: the taxes collected, then the section of
    // the sales that did not bear every tax.
    std::vector<std::string> feuille_taxes(bd::Connexion& c, const std::string& debut, const std::string& fin) {
        const fs::path sortie = chemin("taxes_" + debut + "_" + std::to_string(++rapports_));
        const test::ClasseurLu classeur(rapport_xlsx::generer(c, debut, fin, sortie, {"taxes"}));
        const test::FeuilleLue& f = classeur.feuille("Taxes");
        std::vector<std::string> r;
        for (const char* libelle : {"TPS perçue sur vos ventes", "TVQ perçue sur vos ventes"}) {
            const std::optional<Decimal> m = test::a_cote(f, libelle);
            r.push_back(std::string(libelle) + " = " + (m ? m->quantize(-2).texte_fixe() : std::string("?")));
        }
        for (const std::string& l : test::ventes_sans_taxes(f)) r.push_back(l);
        return r;
    }

    // What each line of the invoice holds: its description, what it was
    // exempt of, and what is to be told of it.
    static std::string lignes(bd::Connexion& c, const std::string& numero) {
        std::string r;
        c.pour_chaque("SELECT l.description, l.exemptions_figees, l.exemptions_a_verifier FROM ligne_facture l "
                      "JOIN facture f ON f.id = l.facture_id WHERE f.numero=? ORDER BY l.position",
                      {numero}, [&](const bd::Ligne& l) {
                          r += (r.empty() ? "" : " · ") + l[0].texte() + " [" + l[1].texte_opt().value_or("NULL") + "]";
                          if (!l[2].est_nul()) r += " à vérifier [" + l[2].texte() + "]";
                      });
        return r;
    }
    static std::string taxes_de(bd::Connexion& c, std::int64_t id) {
        std::string r;
        c.pour_chaque("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY id", {id},
                      [&](const bd::Ligne& l) {
                          r += (r.empty() ? "" : " · ") + l[0].texte() + " " + l[1].decimal().quantize(-2).texte_fixe();
                      });
        const bd::Ligne n = *c.premiere("SELECT total FROM facture WHERE id=?", {id});
        return r + " → " + n[0].decimal().quantize(-2).texte_fixe();
    }

    // The catalogue's exemptions once the base is upgraded: every article
    // changes its mind.
    static void changer_les_articles(bd::Connexion& c) {
        const std::map<std::string, std::vector<std::string>> apres{
            {"LIVRE", {}}, {"SERV", {"TVQ"}}, {"ALIM", {}}, {"A1", {}}, {"A2", {"TVQ"}},
            {"B1", {}},    {"B2", {"TVQ"}},   {"P07", {}},  {"P03", {"TVQ"}}};
        for (const auto& [code, codes] : apres) {
            const std::int64_t id = c.valeur("SELECT id FROM article WHERE code=?", {code}).entier();
            taxes::poser_exemptions(c, "article", id, codes, std::string("Changé"));
        }
        c.commit();
    }

    // The invoices tab's own "Note de crédit…" on the invoice `numero`, the
    // editor keeping the line `description` alone, then issuing it: the
    // answers of `reponses` go to its questions.
    static void crediter(test::DemandesScriptees& d, app::FenetrePrincipale& f, const std::string& numero,
                         const QString& description, const std::vector<QString>& reponses) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto onglets = f.findChildren<app::onglets::OngletFactures*>();
        ASSERT_EQ(onglets.size(), 1);
        app::onglets::OngletFactures& o = *onglets.back();
        o.f_du()->setDate(QDate(2024, 1, 1));
        o.recharger();
        const std::int64_t id = f.conn().valeur("SELECT id FROM facture WHERE numero=?", {numero}).entier();
        bool trouvee = false;
        for (int r = 0; r < o.tbl()->rowCount(); ++r) {
            if (o.tbl()->item(r, 0) && o.tbl()->item(r, 0)->data(app::onglets::ROLE_ID).toLongLong() == id) {
                o.tbl()->setCurrentCell(r, 0);
                trouvee = true;
            }
        }
        ASSERT_TRUE(trouvee) << numero;
        d.executer_avec([description](QDialog& dialogue) {
            auto& e = dynamic_cast<app::editeur::EditeurFacture&>(dialogue);
            for (int r = e.table->rowCount() - 1; r >= 0; --r) {
                const QTableWidgetItem* item = e.table->item(r, 1);
                if (!item || item->text().isEmpty() || item->text() == description) continue;
                e.table->setCurrentCell(r, 1);
                e._supprimer_rangee();
            }
            e._finaliser();
            return e.result();
        });
        for (const QString& r : reponses) d.selectionner(r);
        d.executer_avec([](QDialog& boite) {
            return test::cliquer_bouton(dynamic_cast<QMessageBox&>(boite), QStringLiteral("Finaliser"));
        });
        d.executer_avec([](QDialog&) { return int(QDialog::Rejected); });
        o.note_credit_sel();
        EXPECT_FALSE(d.reste_des_reponses()) << numero;
    }

    int rapports_ = 0;
};

const std::vector<std::string> ANNEE_FERMEE{
    "TPS perçue sur vos ventes = 30.00",
    "TVQ perçue sur vos ventes = 24.94",
    "Total non taxé = 0.00",
    "Article peut-être exonéré de la TVQ — à vérifier = 100.00",
};
const std::vector<std::string> ANNEE_OUVERTE{
    "TPS perçue sur vos ventes = 28.30",
    "TVQ perçue sur vos ventes = 45.50",
    "Client exonéré = 80.00",
    "Article exonéré = 40.00",
    "Total non taxé = 120.00",
    "Article exonéré de la TVQ seulement = 10.03",
    "Article peut-être exonéré de la TVQ — à vérifier = 200.00",
};

}  // namespace

TEST_F(BaseAnterieure, LaMiseAJourDecideUneFoisCeQueChaqueLigneAPorte) {
    installer();
    std::vector<test::Demande> questions;
    {
        test::DemandesScriptees d;
        d.executer_avec(cliquer("b_maj"));
        const int code = lancer([&](app::FenetrePrincipale& f) {
            bd::Connexion& c = f.conn();
            EXPECT_EQ(migrations_moteur::version_schema(c), migrations_moteur::version_max());
            EXPECT_EQ(lignes(c, "2024-001"), "Service []");
            EXPECT_EQ(lignes(c, "2024-002"), "Livre [TVQ] · Service []");
            EXPECT_EQ(lignes(c, "NC-2024-001"), "Livre [TVQ]");
            EXPECT_EQ(lignes(c, "2024-003"), "B1 [] à vérifier [TVQ] · B2 [] à vérifier [TVQ]");
            EXPECT_EQ(lignes(c, "2025-001"), "A1 [] à vérifier [TVQ] · A2 [] à vérifier [TVQ]");
            EXPECT_EQ(lignes(c, "2025-002"), "Alim [TPS,TVQ] · Service []");
            EXPECT_EQ(c.valeur("SELECT group_concat(exemptions_figees, '|') FROM ligne_facture l JOIN facture f "
                               "ON f.id = l.facture_id WHERE f.numero='2025-004'")
                          .texte(),
                      "||||||TVQ||||||||||");

            EXPECT_EQ(feuille_taxes(c, "2024-01-01", "2024-12-31"), ANNEE_FERMEE);
            EXPECT_EQ(feuille_taxes(c, "2025-01-01", "2025-12-31"), ANNEE_OUVERTE);
            changer_les_articles(c);
            EXPECT_EQ(feuille_taxes(c, "2024-01-01", "2024-12-31"), ANNEE_FERMEE);
            EXPECT_EQ(feuille_taxes(c, "2025-01-01", "2025-12-31"), ANNEE_OUVERTE);

            // The P07 of 17 articles gives back the TPS it bore, not the TVQ
            // its article bears since.
            crediter(d, f, "2025-004", "P07", {});
            const auto derniere = [&] { return c.valeur("SELECT MAX(id) FROM facture WHERE type_doc='note_credit'").entier(); };
            EXPECT_EQ(taxes_de(c, derniere()), "TPS 0.50 → 10.53");

            // A2 bore the TVQ, as the invoice in hand shows: so A1 did not.
            crediter(d, f, "2025-001", "A2", {QStringLiteral("TPS et TVQ")});
            EXPECT_EQ(taxes_de(c, derniere()), "TPS 5.00 · TVQ 9.98 → 114.98");
            EXPECT_EQ(lignes(c, "2025-001"), "A1 [TVQ] · A2 []");
            crediter(d, f, "2025-001", "A1", {});
            EXPECT_EQ(taxes_de(c, derniere()), "TPS 5.00 → 105.00");

            // In the closed year, the answer stays on its credit note, the
            // invoice as its year was closed; it still tells the other line.
            crediter(d, f, "2024-003", "B2", {QStringLiteral("TPS et TVQ")});
            EXPECT_EQ(taxes_de(c, derniere()), "TPS 2.50 · TVQ 4.99 → 57.49");
            EXPECT_EQ(lignes(c, "2024-003"), "B1 [] à vérifier [TVQ] · B2 [] à vérifier [TVQ]");
            crediter(d, f, "2024-003", "B1", {});
            EXPECT_EQ(taxes_de(c, derniere()), "TPS 2.50 → 52.50");
            EXPECT_EQ(lignes(c, "2024-003"), "B1 [] à vérifier [TVQ] · B2 [] à vérifier [TVQ]");

            EXPECT_EQ(feuille_taxes(c, "2024-01-01", "2024-12-31"), ANNEE_FERMEE);
            std::vector<std::string> ouverte = ANNEE_OUVERTE;
            ouverte.pop_back();
            ouverte.back() = "Article exonéré de la TVQ seulement = 110.03";
            EXPECT_EQ(feuille_taxes(c, "2025-01-01", "2025-12-31"), ouverte);
            EXPECT_EQ(feuille_taxes(c, "2026-01-01", "2026-12-31"),
                      (std::vector<std::string>{"TPS perçue sur vos ventes = -15.50",
                                                "TVQ perçue sur vos ventes = -14.97", "Total non taxé = 0.00",
                                                "Article exonéré de la TVQ seulement = -160.03"}));
            return 42;
        });
        EXPECT_EQ(code, 42);
        questions = d.posees();
    }
    std::vector<std::string> choix;
    for (const test::Demande& q : questions) {
        if (q.genre != test::Demande::Genre::Choix) continue;
        EXPECT_EQ(q.titre, "Taxes de la ligne créditée");
        choix.push_back(q.libelle.section(QLatin1Char('\n'), 0, 0).toStdString() + " — " +
                        q.elements.join(QStringLiteral(" / ")).toStdString());
    }
    EXPECT_EQ(choix, (std::vector<std::string>{
                         "La facture 2025-001 ne dit pas quelles taxes s'appliquaient à sa ligne « A2 ». — TPS et TVQ / TPS seulement",
                         "La facture 2024-003 ne dit pas quelles taxes s'appliquaient à sa ligne « B2 ». — TPS et TVQ / TPS seulement"}));

    // The copy taken before the upgrade is the base as the earlier program left it.
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(chemins::dossier_sauvegardes_local())) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.front().filename().string().rfind("avant_migration_v015_", 0), 0u) << copies.front();
    bd::Connexion copie = bd::connexion(copies.front(), true);
    EXPECT_EQ(migrations_moteur::version_schema(copie), 15);
    EXPECT_EQ(copie.valeur("SELECT COUNT(*) FROM facture WHERE statut <> 'brouillon'").entier(), 8);
}

// The upgrade's step fails at its last line: nothing of the upgrade stays,
// and the next opening makes it whole, as a run that never failed does.
TEST_F(BaseAnterieure, UneMiseAJourInterrompueNeLaisseRien) {
    installer();
    const std::string avant = octets();
    std::string decide;
    {
        bd::Connexion c = bd::connexion(bd());
        const std::int64_t derniere = c.valeur("SELECT MAX(id) FROM ligne_facture").entier();
        c.script("CREATE TEMP TRIGGER panne_decision BEFORE UPDATE OF exemptions_figees ON ligne_facture WHEN NEW.id = " +
                 std::to_string(derniere) + " BEGIN SELECT RAISE(ABORT, 'panne'); END");
        EXPECT_THROW(migrations_moteur::appliquer_migrations(c, migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies")),
                     ErreurBD);
        EXPECT_EQ(migrations_moteur::version_schema(c), 18);
        EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM ligne_facture WHERE exemptions_figees IS NOT NULL").entier(), 0);
        for (const bd::Ligne& l : c.executer("PRAGMA table_info(ligne_facture)"))
            EXPECT_NE(l["name"].texte(), "exemptions_a_verifier");
        c.script("DROP TRIGGER temp.panne_decision");
        // The decision's script again, and those after it.
        std::vector<int> restantes;
        for (int v = 19; v <= migrations_moteur::version_max(); ++v) restantes.push_back(v);
        EXPECT_EQ(migrations_moteur::appliquer_migrations(c, migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies")),
                  restantes);
        c.pour_chaque("SELECT exemptions_figees, exemptions_a_verifier FROM ligne_facture ORDER BY id", {},
                      [&](const bd::Ligne& l) { decide += l[0].texte() + "/" + l[1].texte() + ";"; });
        // A second run finds nothing left to decide.
        const std::int64_t changements = c.compteur_changements();
        lignes_emises::decider_lignes_anciennes(c);
        EXPECT_EQ(c.compteur_changements(), changements);
    }
    fs::remove(bd());
    installer();
    EXPECT_EQ(octets(), avant);
    bd::Connexion c = bd::connexion(bd());
    migrations_moteur::appliquer_migrations(c, migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies"));
    std::string d_une_traite;
    c.pour_chaque("SELECT exemptions_figees, exemptions_a_verifier FROM ligne_facture ORDER BY id", {},
                  [&](const bd::Ligne& l) { d_une_traite += l[0].texte() + "/" + l[1].texte() + ";"; });
    EXPECT_EQ(decide, d_une_traite);
}
