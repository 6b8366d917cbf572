// The small-supplier threshold where the user reads it: the dashboard's band,
// the Taxes page of Paramètres and the invoices tab's footer, on a company
// set up by the assistant whose documents were issued through the editor's
// engine path. One figure everywhere: the taxable and zero-rated supplies of
// the 365 days up to today, before taxes, less the credit notes; exempt
// supplies never count.

#include "support/annee_vecue.h"

#include "bench/hasard.h"

#include "app/onglets/onglet_factures.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/principale/fenetre_principale.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/config.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using moteur::Decimal;

namespace {

enum class Niveau { ok, orange, rouge };

// What the user reads of the threshold, wherever it shows.
struct Lu {
    QString bandeau;     // empty: no band
    QString page_taxes;  // the Taxes page's line
    QString pied;        // the invoices footer's threshold part
};

class SeuilPetitFournisseur : public test::AnneeVecue {
protected:
    // The main window and the settings dialog built on the company today.
    Lu lire() {
        conn().commit();
        Lu lu;
        {
            app::FenetrePrincipale fenetre(*source_);
            if (auto* bandeau = fenetre.findChild<QLabel*>(QStringLiteral("bandeau_seuil"))) lu.bandeau = bandeau->text();
            auto* onglet = fenetre.findChild<app::onglets::OngletFactures*>();
            EXPECT_NE(onglet, nullptr);
            if (onglet) {
                onglet->recharger();
                const QString pied = onglet->lbl_tot_f()->text();
                const qsizetype debut = pied.indexOf(QStringLiteral("   |   Seuil"));
                lu.pied = debut < 0 ? QString() : pied.mid(debut);
            }
        }
        app::parametres::DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
        parametres.construire_pages();
        if (auto* ligne = parametres.findChild<QLabel*>(QStringLiteral("lbl_seuil_douze_mois")))
            lu.page_taxes = ligne->text();
        return lu;
    }

    // Every place says `montant` at `niveau`, the footer with `pourcentage`.
    void lu_partout(const char* montant, Niveau niveau, const char* pourcentage) {
        const Lu lu = lire();
        const QString m = QString::fromUtf8(montant);
        const QString bandeau =
            niveau == Niveau::rouge
                ? QStringLiteral("❗ Seuil légal de 30000.00\u00a0$ atteint (%1\u00a0$ sur 12 mois, info au 2026-07-31) — "
                                 "vérifiez votre obligation d'inscription (Revenu Québec)")
                      .arg(m)
            : niveau == Niveau::orange
                ? QStringLiteral("Vous approchez : %1\u00a0$ sur 12 mois — votre alarme personnelle est à 26000.00\u00a0$ "
                                 "(modifiable ⚙)")
                      .arg(m)
                : QString();
        EXPECT_EQ(lu.bandeau, bandeau);
        const QString etat = niveau == Niveau::rouge
                                 ? QStringLiteral(" — seuil légal atteint : vérifiez votre obligation d'inscription "
                                                  "(Revenu Québec)")
                             : niveau == Niveau::orange ? QStringLiteral(" — votre alarme personnelle est atteinte")
                                                        : QString();
        EXPECT_EQ(lu.page_taxes, QStringLiteral("Vos ventes des 12 derniers mois pour le seuil : %1\u00a0$%2\n(taxables "
                                                "et détaxées, avant taxes, notes de crédit déduites; les ventes "
                                                "exonérées n'y entrent pas)")
                                     .arg(m, etat));
        QString pied = QStringLiteral("   |   Seuil 30000.00\u00a0$ (12 mois, info au 2026-07-31 — modifiable ⚙) : %1\u00a0$ (%2 %)")
                           .arg(m, QString::fromUtf8(pourcentage));
        if (niveau == Niveau::rouge) pied += QStringLiteral(" — vérifiez votre obligation d'inscription (Revenu Québec; ⚙ Taxes)");
        EXPECT_EQ(lu.pied, pied);
        const moteur::taxes::EtatSeuil etat_moteur = moteur::taxes::etat_seuil(conn());
        EXPECT_EQ(etat_moteur.douze_mois, Decimal::depuis_texte(montant));
    }
};

}  // namespace

// The three cases of the law: what is taxed, what is zero-rated, what is
// exempt, and the taxes an invoice bore while registered.
TEST_F(SeuilPetitFournisseur, LesFournituresTaxablesAvantTaxesSansLesExonerees) {
    struct Cas {
        const char* quoi;
        std::function<void()> vivre;
        const char* montant;
        Niveau niveau;
        const char* pourcentage;
    };
    const Cas cas[] = {
        {"inscrit jusqu'au 2025-09-30 : 27 000\u00a0$ de services, taxes comprises 31 043,25\u00a0$",
         [this] {
             configurer("2025-01-02", "tps_tvq", "2025-01-01");
             const std::int64_t alpha = client("Boulangerie Alpha");
             const std::int64_t f = emettre(alpha, "2025-06-10", {ligne("Services", "27000.00")});
             EXPECT_EQ(conn().valeur("SELECT total FROM facture WHERE id=?", {f}).decimal(),
                       Decimal::depuis_texte("31043.25"));
             changer_de_regime("2025-09-20", false, "2025-10-01");
         },
         "27000.00", Niveau::orange, "90"},
        {"20 000\u00a0$ exonérés, 9 000\u00a0$ taxables et 1 000\u00a0$ détaxés sur trois factures",
         [this] {
             configurer("2025-11-02", "sans");
             const std::int64_t beta = client("Coop Beta");
             emettre(beta, "2025-11-10", {ligne("Formation", "20000.00", "exoneree")});
             emettre(beta, "2025-12-10", {ligne("Atelier", "9000.00")});
             emettre(beta, "2026-01-05", {ligne("Exportation", "1000.00", "detaxee")});
         },
         "10000.00", Niveau::ok, "33"},
        {"les mêmes sur une facture",
         [this] {
             configurer("2025-11-02", "sans");
             emettre(client("Coop Beta"), "2025-12-10",
                       {ligne("Formation", "20000.00", "exoneree"), ligne("Atelier", "9000.00"),
                        ligne("Exportation", "1000.00", "detaxee")});
         },
         "10000.00", Niveau::ok, "33"},
        {"20 000\u00a0$ taxables et 10 000\u00a0$ détaxés",
         [this] {
             configurer("2025-11-02", "sans");
             emettre(client("Studio Gamma"), "2025-12-10",
                       {ligne("Atelier", "20000.00"), ligne("Exportation", "10000.00", "detaxee")});
         },
         "30000.00", Niveau::rouge, "100"},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Issued documents stay: each case has a company of its own.
        source_ = std::make_unique<moteur::bd::ConnexionActive>(nouvelle_base("cas" + std::to_string(++n) + ".db"));
        c.vivre();
        le("2026-01-15");
        lu_partout(c.montant, c.niveau, c.pourcentage);
    }
}

// The window's edge days, the last cent, and credit notes of a taxable line
// and of an exempt one, read as they happen.
TEST_F(SeuilPetitFournisseur, LesJoursDuBordLeDernierCentEtLesNotesDeCredit) {
    configurer("2025-08-01", "sans");
    const std::int64_t client = this->client("Boulangerie Alpha");
    // 365 days before the day it is read: out.
    emettre(client, "2025-08-15", {ligne("Enseignes", "10000.00")});
    // The first day in.
    const std::int64_t premier_jour =
        emettre(client, "2025-08-16", {ligne("Vitrines", "20000.00"), ligne("Formation", "5000.00", "exoneree")});
    // The day it is read.
    emettre(client, "2026-08-15", {ligne("Exportation", "9999.99", "detaxee")});
    lu_partout("29999.99", Niveau::orange, "99");
    {
        // Saved on the Taxes page, a threshold at that very cent is reached
        // at once; a cent above, it is not.
        app::parametres::DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
        parametres.construire_pages();
        const QLabel* ligne = parametres.findChild<QLabel*>(QStringLiteral("lbl_seuil_douze_mois"));
        ASSERT_NE(ligne, nullptr);
        test::DemandesScriptees q;
        for (const auto& [tape, niveau] : {std::pair{"29 999,99", " — seuil légal atteint"},
                                           std::pair{"30 000", " — votre alarme personnelle est atteinte"}}) {
            parametres.seuil_montant->setText(QString::fromUtf8(tape));
            ASSERT_TRUE(parametres._sauver_taxes());
            EXPECT_TRUE(ligne->text().startsWith(
                QStringLiteral("Vos ventes des 12 derniers mois pour le seuil : 29999.99\u00a0$") + QString::fromUtf8(niveau)))
                << ligne->text().toStdString();
        }
        EXPECT_TRUE(q.boites().empty());
    }

    const std::int64_t dernier_cent = emettre(client, "2026-08-15", {ligne("Livraison", "0.01")});
    lu_partout("30000.00", Niveau::rouge, "100");

    // A credit of the exempt line takes nothing off; of the taxable cent, the cent.
    crediter(premier_jour, client, "2026-08-15", std::vector{ligne("Formation annulée", "5000.00", "exoneree")});
    lu_partout("30000.00", Niveau::rouge, "100");
    crediter(dernier_cent, client, "2026-08-15");
    lu_partout("29999.99", Niveau::orange, "99");

    // A day later the first day is out.
    le("2026-08-16");
    lu_partout("9999.99", Niveau::ok, "33");
}

// The regime changed from the Taxes page, then the page opened again from
// the main window in the same session: the line follows the regime now in
// force, shown for a small supplier, hidden once registered.
TEST_F(SeuilPetitFournisseur, LaLigneSuitLeRegimeChangeDansLaMemeSession) {
    configurer("2025-01-02", "tps_tvq", "2025-01-01");
    emettre(client("Boulangerie Alpha"), "2025-06-10", {ligne("Services", "27000.00")});
    le("2026-01-15");
    conn().commit();
    app::FenetrePrincipale fenetre(*source_);
    struct Page {
        bool ligne_montree = false;
        QString ligne;
        bool inutile_montre = false;
    };
    // Paramètres → Taxes from the menu; `changer` answers « Changer de
    // régime… » when set (registered or not, from today).
    const auto ouvrir = [&](std::optional<bool> changer) {
        Page p;
        test::DemandesScriptees d;
        d.executer_avec([&](QDialog& dlg) {
            auto& parametres = dynamic_cast<app::parametres::DialogueParametres&>(dlg);
            parametres.construire_pages();
            if (const auto* ligne = dlg.findChild<QLabel*>(QStringLiteral("lbl_seuil_douze_mois"))) {
                p.ligne_montree = !ligne->isHidden();
                p.ligne = ligne->text();
            }
            p.inutile_montre = !test::trouver<QLabel>(dlg, QStringLiteral("lbl_seuil_inutile"))->isHidden();
            if (changer) test::trouver<QPushButton>(dlg, QStringLiteral("b_changer_regime"))->click();
            return dlg.result();
        });
        if (changer) {
            const bool inscrit = *changer;
            d.executer_avec([inscrit](QDialog& dlg) {
                 test::trouver<QRadioButton>(dlg, inscrit ? QStringLiteral("r_inscrit") : QStringLiteral("r_petit"))
                     ->setChecked(true);
                 test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(QDate(2026, 1, 15));
                 if (inscrit) {
                     test::trouver<QLineEdit>(dlg, QStringLiteral("tps"))->setText(test::NO_TPS);
                     test::trouver<QLineEdit>(dlg, QStringLiteral("tvq"))->setText(test::NO_TVQ);
                 }
                 return int(QDialog::Accepted);
             })
                .cliquer(QMessageBox::Ok);
        }
        fenetre._parametres(QStringLiteral("Taxes"));
        EXPECT_FALSE(d.reste_des_reponses());
        return p;
    };
    const QString ventes = QStringLiteral("Vos ventes des 12 derniers mois pour le seuil : 27000.00\u00a0$ — votre alarme "
                                          "personnelle est atteinte");

    const Page inscrit = ouvrir(false);
    EXPECT_FALSE(inscrit.ligne_montree);
    EXPECT_TRUE(inscrit.inutile_montre);
    EXPECT_EQ(moteur::taxes::regime_declare(conn()), "petit_fournisseur");
    const Page petit = ouvrir(true);
    EXPECT_TRUE(petit.ligne_montree);
    EXPECT_TRUE(petit.ligne.startsWith(ventes)) << petit.ligne.toStdString();
    EXPECT_FALSE(petit.inutile_montre);
    EXPECT_EQ(moteur::taxes::regime_declare(conn()), "inscrit");
    const Page de_nouveau_inscrit = ouvrir(std::nullopt);
    EXPECT_FALSE(de_nouveau_inscrit.ligne_montree);
    EXPECT_TRUE(de_nouveau_inscrit.inutile_montre);
}

// Damaged threshold settings: the Taxes page still opens, its fields show
// what is stored for the user to mend (the default where nothing reads),
// and the line of where the company stands says which setting does not
// read, as the dashboard does; saved, the page mends them.
TEST_F(SeuilPetitFournisseur, UnReglageIllisibleLaisseLaPageEtSesChampsPourLeCorriger) {
    const QString ventes = QStringLiteral("Vos ventes des 12 derniers mois pour le seuil : 10000.00\u00a0$");
    const struct {
        const char* cle;
        const char* stocke;  // as the config table holds it
        const char* seuil;   // the fields
        const char* alerte;
        QString ligne;
    } cas[] = {
        {"seuil_alerte_perso", R"({"montant": "abc"})", "30000.00", "abc",
         QStringLiteral("Le réglage « seuil_alerte_perso » est illisible : son montant (« abc ») n'est pas un nombre.")},
        {"seuil_petit_fournisseur", R"({"montant": "3O000", "en_date_du": "2026-07-31"})", "3O000", "26000.00",
         QStringLiteral("Le réglage « seuil_petit_fournisseur » est illisible : son montant (« 3O000 ») n'est pas un "
                        "nombre.")},
        {"seuil_petit_fournisseur", "{", "30000.00", "26000.00",
         QStringLiteral("Le réglage « seuil_petit_fournisseur » est illisible : sa valeur enregistrée n'est pas du "
                        "JSON valide.")},
        // Not a map: read as none, by the line as by the fields.
        {"seuil_alerte_perso", R"("5")", "30000.00", "26000.00", ventes},
    };
    int n = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.cle) + " = " + k.stocke);
        source_ = std::make_unique<moteur::bd::ConnexionActive>(nouvelle_base("cas" + std::to_string(++n) + ".db"));
        configurer("2025-08-01", "sans");
        emettre(client("Boulangerie Alpha"), "2025-08-15", {ligne("Enseignes", "10000.00")});
        conn().executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES (?, ?)", {k.cle, k.stocke});
        conn().commit();
        std::unique_ptr<app::parametres::DialogueParametres> parametres;
        ASSERT_NO_THROW(parametres = std::make_unique<app::parametres::DialogueParametres>(*source_, nullptr,
                                                                                          QStringLiteral("taxes")));
        ASSERT_NO_THROW(parametres->construire_pages());
        EXPECT_EQ(parametres->seuil_montant->text(), QString::fromUtf8(k.seuil));
        EXPECT_EQ(parametres->alerte_montant->text(), QString::fromUtf8(k.alerte));
        const QLabel* ligne = parametres->findChild<QLabel*>(QStringLiteral("lbl_seuil_douze_mois"));
        ASSERT_NE(ligne, nullptr);
        EXPECT_TRUE(ligne->text().startsWith(k.ligne)) << ligne->text().toStdString();
        // Mended in its fields and saved, the line says the figure again.
        test::DemandesScriptees q;
        parametres->seuil_montant->setText(QStringLiteral("30000"));
        parametres->alerte_montant->setText(QStringLiteral("26000"));
        ASSERT_TRUE(parametres->_sauver_taxes());
        EXPECT_TRUE(ligne->text().startsWith(ventes)) << ligne->text().toStdString();
        EXPECT_TRUE(q.boites().empty());
    }
}

namespace {

// An amount in cents as the editor's price field holds it.
std::string en_dollars(std::int64_t centimes) {
    const std::string cents = std::to_string(centimes % 100);
    return std::to_string(centimes / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

std::string jour_iso(const QDate& jour) { return jour.toString(Qt::ISODate).toStdString(); }

// A document as the law reads it: its date, and what it supplied taxable or
// zero-rated before taxes, negative for a credit note.
struct Fourniture {
    QDate date;
    std::int64_t taxables = 0;
};

// The law's figure on `jour`: the 365 days ending on it.
std::int64_t selon_la_loi(const std::vector<Fourniture>& fournitures, const QDate& jour) {
    std::int64_t somme = 0;
    for (const Fourniture& f : fournitures) {
        if (f.date > jour.addDays(-365) && f.date <= jour) somme += f.taxables;
    }
    return somme;
}

int graines_seuil() {
    const char* n = std::getenv("ZELO_SEUIL_GRAINES");
    return n ? std::atoi(n) : 3;
}

}  // namespace

// Random lives with fixed seeds: invoices of lines of every nature issued in
// the editor, taxed while registered, then as a small supplier; credit notes
// of some of their lines, on the invoice's own day or later. Read on each
// document's day, the last day it counts and the first day it no longer
// does, against the law in whole cents; the levels are probed at the last
// cent of that figure.
TEST_F(SeuilPetitFournisseur, AuHasardLaSommeDeLaLoiAuCentPres) {
    const std::array<const char*, 3> natures{"taxable", "detaxee", "exoneree"};
    const QDate fin_inscription(2024, 7, 1);
    for (int graine = 1; graine <= graines_seuil(); ++graine) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        source_ = std::make_unique<moteur::bd::ConnexionActive>(nouvelle_base("graine" + std::to_string(graine) + ".db"));
        banc::Hasard h(static_cast<std::uint64_t>(graine));
        configurer("2024-01-02", "tps_tvq", "2024-01-01");
        const std::int64_t alpha = client("Boulangerie Alpha");
        std::vector<Fourniture> fournitures;
        bool inscrit = true;
        // Paramètres → Taxes on the first day of the new regime, before anything is issued that day.
        const auto jusqu_au = [&](const QDate& date) {
            if (!inscrit || date < fin_inscription) return;
            changer_de_regime(jour_iso(fin_inscription).c_str(), false, jour_iso(fin_inscription).c_str());
            inscrit = false;
        };
        QDate jour(2024, 1, 10);
        for (int n = 0; n < 16; ++n) {
            jour = jour.addDays(h.entier(3, 60));
            jusqu_au(jour);
            std::vector<moteur::factures::LigneSaisie> lignes;
            std::vector<std::pair<const char*, std::int64_t>> montants;
            Fourniture f{jour, 0};
            for (int i = 0, nb = static_cast<int>(h.entier(1, 4)); i < nb; ++i) {
                const char* nature = h.parmi(natures);
                const std::int64_t cents = h.entier(1, 800000);
                montants.emplace_back(nature, cents);
                lignes.push_back(ligne("Ligne", en_dollars(cents).c_str(), nature));
                if (nature != std::string("exoneree")) f.taxables += cents;
            }
            const std::int64_t facture = emettre(alpha, jour_iso(jour).c_str(), lignes);
            fournitures.push_back(f);
            if (!h.chance(0.4)) continue;
            // A credit of part of some of its lines, on its own day or later.
            const QDate le_jour = jour.addDays(h.chance(0.5) ? 0 : h.entier(1, 30));
            std::vector<moteur::factures::LigneSaisie> creditees;
            Fourniture note{le_jour, 0};
            for (const auto& [nature, cents] : montants) {
                if (h.chance(0.4)) continue;
                const std::int64_t credit = h.chance(0.5) ? cents : h.entier(1, cents);
                creditees.push_back(ligne("Crédit", en_dollars(credit).c_str(), nature));
                if (nature != std::string("exoneree")) note.taxables -= credit;
            }
            if (creditees.empty()) continue;
            jusqu_au(le_jour);
            crediter(facture, alpha, jour_iso(le_jour).c_str(), creditees);
            fournitures.push_back(note);
            jour = le_jour;
        }
        ASSERT_FALSE(inscrit);

        std::vector<QDate> jours;
        for (const Fourniture& f : fournitures) {
            for (const int decalage : {0, 364, 365}) jours.push_back(f.date.addDays(decalage));
        }
        for (const QDate& j : jours) {
            SCOPED_TRACE(jour_iso(j));
            const std::int64_t loi = selon_la_loi(fournitures, j);
            const auto etat = [&] { return moteur::taxes::etat_seuil(conn(), jour_iso(j)); };
            EXPECT_EQ(etat().douze_mois, Decimal::depuis_texte(en_dollars(std::abs(loi))) * Decimal(loi < 0 ? -1 : 1));
            if (loi <= 0) continue;
            // The threshold at the figure is reached; a cent above, it is not.
            const auto regler = [&](std::int64_t legal, std::int64_t alarme) {
                moteur::config::ecrire(conn(), "seuil_petit_fournisseur", moteur::Json{{"montant", en_dollars(legal)}});
                moteur::config::ecrire(conn(), "seuil_alerte_perso", moteur::Json{{"montant", en_dollars(alarme)}});
            };
            regler(loi, loi + 1);
            EXPECT_EQ(etat().niveau, "rouge");
            regler(loi + 1, loi);
            EXPECT_EQ(etat().niveau, "orange");
            regler(loi + 1, loi + 1);
            EXPECT_EQ(etat().niveau, "ok");
        }
        conn().rollback();
    }
}
