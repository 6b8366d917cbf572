// The dashboard's bands: demonstration, second backup place (postpone and
// silence), small-supplier threshold, year-end reminders, and the menu-bar
// corner link.

#include "support/fenetre_test.h"

#include "moteur/documents/fermeture.h"
#include "moteur/stockage/config.h"

#include <QPushButton>
#include <QTest>

using namespace moteur;

namespace {

// Checks which bands the dashboard shows for a given date and given content of the base. The
// fixture adds a client, since without one the window opens on its welcome screen, where no band
// appears. A test writes settings or invoices and commits them, moves the pinned clock with
// jour(), then opens or refreshes the window and searches the page's texts or named widgets. Bands
// are decided when the page is built, so a change of date or data shows after the next
// rafraichir().
class Bandeaux : public test::FenetreTest {
protected:
    void SetUp() override {
        test::FenetreTest::SetUp();
        client();
    }
    bool montre(const char* texte) const { return textes_page().contains(QString::fromUtf8(texte)); }
    // The second-place band is recognised by a piece of its sentence, so rewording that sentence
    // in the window means changing it here.
    bool bande_copies() const { return montre("une copie de vos données"); }
    void jour(int a, int m, int j) { horloge::fixer(QDateTime(QDate(a, m, j), QTime(9, 0, 0))); }
    // Issued invoices of the last twelve months, and the regime.
    void ventes(const std::string& total, const std::string& regime = "petit_fournisseur") {
        // The company has the fixed id 1, so ventes() can run once per base; the threshold test
        // opens a new base for each case for this reason too.
        base().executer("INSERT INTO emetteur (id, nom_legal, regime) VALUES (1, 'Acme', ?)", {regime});
        // Its line goes on the draft: an issued document's are locked.
        base().executer("INSERT INTO facture (client_id, type_doc, numero, date_emission, sous_total, total) "
                        "VALUES (1, 'facture', 'F-1', '2026-03-01', ?, ?)",
                        {total, total});
        // Read straight after the invoice's insert, as the line's own insert would change the last
        // id.
        const std::int64_t id = base().dernier_id();
        base().executer("INSERT INTO ligne_facture (facture_id, nature, montant) VALUES (?, 'taxable', ?)", {id, total});
        base().executer("UPDATE facture SET statut='emise' WHERE id=?", {id});
        base().commit();
    }
};

}  // namespace

TEST_F(Bandeaux, DeuxiemeEndroitSelonSesConditions) {
    const struct {
        // The cases are read on 15 June 2026. A postponement to the 16th hides the band, the 15th
        // itself shows it, the 22nd is the furthest that counts, and the 23rd is ignored. Text
        // that is no date counts as no postponement, and a permanent silence wins over an expired
        // one.
        const char* sauvegarde;  // JSON, or nullptr for none
        bool ferme;
        const char* report;  // nullptr for none
        bool montre;
    } cas[] = {
        {nullptr, false, nullptr, true},
        {R"({"dossier2": "   "})", false, nullptr, true},
        {R"({"dossier2": "/cle"})", false, nullptr, false},
        {R"({"mode": "jamais"})", true, nullptr, false},
        {nullptr, false, "2026-06-16", false},
        {nullptr, false, "2026-06-15", true},
        {nullptr, false, "2026-01-01", true},
        {nullptr, true, "2026-01-01", false},
        // Further off than "Plus tard" puts it, a clock set ahead wrote it.
        {nullptr, false, "2026-06-22", false},
        {nullptr, false, "2026-06-23", true},
        {nullptr, false, "2036-06-22", true},
        {nullptr, false, "plus tard", true},
    };
    ouvrir();
    for (const auto& k : cas) {
        // The three settings are cleared first, so a case does not inherit those of the one
        // before.
        base().executer("DELETE FROM config WHERE cle IN ('sauvegarde','rappel_2e_endroit_ferme','rappel_2e_endroit_report')");
        // Stored as raw JSON text, which lets a case hold exactly the spaces or keys it wants.
        if (k.sauvegarde) base().executer("INSERT INTO config (cle, valeur) VALUES ('sauvegarde', ?)", {k.sauvegarde});
        if (k.ferme) config::ecrire(base(), "rappel_2e_endroit_ferme", true);
        if (k.report) config::ecrire(base(), "rappel_2e_endroit_report", k.report);
        base().commit();
        fen->rafraichir();
        EXPECT_EQ(bande_copies(), k.montre) << (k.sauvegarde ? k.sauvegarde : "-") << " " << k.ferme << " "
                                            << (k.report ? k.report : "-");
    }
}

TEST_F(Bandeaux, PlusTardRevientSeptJoursApres) {
    ouvrir();
    ASSERT_TRUE(bande_copies());
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        fen->_reporter_rappel_copies();
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Plus tard"));
    }
    // Seven days after 15 June.
    EXPECT_EQ(config::lire(base(), "rappel_2e_endroit_report"), "2026-06-22");
    // The postponement must be committed by the action itself, not left for some later write.
    EXPECT_FALSE(base().transaction_ouverte());
    // No refresh is called here: the action rebuilds the page on its own.
    EXPECT_FALSE(bande_copies());
    jour(2026, 6, 21);
    fen->rafraichir();
    EXPECT_FALSE(bande_copies());
    // The date stored is the day the band returns, not the last day it is hidden.
    jour(2026, 6, 22);
    fen->rafraichir();
    EXPECT_TRUE(bande_copies());
}

TEST_F(Bandeaux, NePlusRappelerDemandeDAbord) {
    ouvrir();
    // No and Escape must come to the same: nothing written and the band still there.
    for (bool echap : {false, true}) {
        test::DemandesScriptees d;
        if (echap) {
            d.echapper();
        } else {
            d.cliquer(QMessageBox::No);
        }
        fen->_taire_rappel_copies();
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Ne plus rappeler"));
        // No is the default button, so pressing Return by reflex does not silence the reminder for
        // good.
        EXPECT_EQ(d.boite_no(0).defaut, d.boite_no(0).position(QMessageBox::No));
        EXPECT_TRUE(config::lire(base(), "rappel_2e_endroit_ferme").is_null());
        EXPECT_TRUE(bande_copies());
    }
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Yes);
    fen->_taire_rappel_copies();
    EXPECT_EQ(config::lire(base(), "rappel_2e_endroit_ferme"), true);
    EXPECT_FALSE(bande_copies());
}

TEST_F(Bandeaux, SeuilDuPetitFournisseur) {
    // Values sit on either side of the two limits: 25999.99 shows nothing, 26000.00 reaches the
    // personal alarm, 30000.00 the legal threshold. A registered company gets no band, even at
    // 40000.
    const struct {
        const char* total;
        const char* regime;
        const char* attendu;  // nullptr: no band
    } cas[] = {
        {"25999.99", "petit_fournisseur", nullptr},
        {"26000", "petit_fournisseur", "Vous approchez : 26000.00\u00a0$ sur 12 mois — votre alarme personnelle est à 26000.00\u00a0$ (modifiable ⚙)"},
        {"27000.50", "petit_fournisseur", "Vous approchez : 27000.50\u00a0$ sur 12 mois"},
        {"30000", "petit_fournisseur",
         "❗ Seuil légal de 30000.00\u00a0$ atteint (30000.00\u00a0$ sur 12 mois, info au 2026-07-31) — vérifiez votre obligation d'inscription (Revenu Québec)"},
        {"40000", "inscrit", nullptr},
    };
    int n = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(k.total);
        // Issued documents stay: each case has a company of its own.
        fen.reset();
        source.reset();
        // A folder numbered per case gives a new base, and the sales are written before the window
        // opens on it.
        chemins::definir_dossier_donnees(chemin("cas" + std::to_string(++n)));
        ventes(k.total, k.regime);
        ouvrir();
        auto* label = dans_page<QLabel>(QStringLiteral("bandeau_seuil"));
        // Presence is checked both ways, so a band that appears where none is expected fails as
        // well.
        EXPECT_EQ(label != nullptr, k.attendu != nullptr);
        if (label && k.attendu) {
            EXPECT_TRUE(label->text().startsWith(QString::fromUtf8(k.attendu))) << label->text().toStdString();
        }
    }
}

TEST_F(Bandeaux, DemoEtLienDuCoin) {
    ouvrir();
    EXPECT_FALSE(dans_page(QStringLiteral("bandeau_demo")));
    // The page is rebuilt three times, but the corner button belongs to the menu bar and must not
    // pile up.
    for (int i = 0; i < 3; ++i) fen->rafraichir();
    EXPECT_EQ(fen->findChildren<QPushButton*>(QStringLiteral("_coin_bug")).size(), 1);
    ASSERT_TRUE(fen->_coin_bug());
    EXPECT_EQ(fen->_coin_bug()->text(), QStringLiteral("✉ Un problème?"));
    test::DemandesScriptees d;
    // Closes the report dialog as soon as it opens, so the click returns; its title and parent are
    // then checked.
    d.executer_avec([](QDialog&) { return QDialog::Rejected; });
    QTest::mouseClick(fen->_coin_bug(), Qt::LeftButton);
    ASSERT_EQ(d.posees().size(), 1u);
    EXPECT_EQ(d.posees().front().titre, QStringLiteral("Signaler un problème"));
    EXPECT_EQ(d.posees().front().parent, fen.get());

    fen.reset();
    source.reset();
    // Demonstration mode is switched on while no window is open, so that the next one is built
    // entirely under it.
    chemins::activer_mode_demo("vierge");
    ouvrir();
    // On the welcome screen too.
    EXPECT_TRUE(dans_page(QStringLiteral("b_premiere_facture")));
    EXPECT_TRUE(dans_page(QStringLiteral("bandeau_demo")));
    EXPECT_FALSE(bande_copies());
}

TEST_F(Bandeaux, FinDAnnee) {
    // 31 days before the year end, one more than the reminder's 30: nothing yet.
    jour(2026, 11, 30);
    ouvrir();
    EXPECT_FALSE(fen->_lbl_bande(QStringLiteral("avant")));

    jour(2026, 12, 1);
    fen->rafraichir();
    ASSERT_TRUE(fen->_lbl_bande(QStringLiteral("avant")));
    EXPECT_EQ(fen->_lbl_bande(QStringLiteral("avant"))->text(),
              QStringLiteral("📅 Votre fin d'année (2026-12-31) arrive dans 30 jours — un bon moment pour rassembler vos reçus "
                             "et prévenir votre comptable. 📸 Pensez à noter votre odomètre!"));
    // Plus tard: hidden at once and through every rebuild.
    QTest::mouseClick(dans_page(QStringLiteral("bande_avant"))->findChild<QPushButton*>(), Qt::LeftButton);
    // The choice is kept in the window, under the band's short name, and consulted at each
    // rebuild.
    EXPECT_TRUE(fen->_rappels_caches().contains(QStringLiteral("avant")));
    fen->rafraichir();
    EXPECT_FALSE(dans_page(QStringLiteral("bande_avant")));

    // The closing reminder starts 14 days after the year end: nothing on the 13th, shown on the
    // 14th.
    jour(2027, 1, 13);
    fen->rafraichir();
    EXPECT_FALSE(dans_page(QStringLiteral("bande_apres")));
    jour(2027, 1, 14);
    fen->rafraichir();
    ASSERT_TRUE(dans_page(QStringLiteral("bande_apres")));
    EXPECT_TRUE(fen->_lbl_bande(QStringLiteral("apres"))->text().endsWith(QStringLiteral(" Je vous en reparle dans 30 jours.")));
    // Showing the band records the period and the day it was seen; this is what makes the next
    // rebuild drop it and lets it return 30 days later.
    EXPECT_EQ(config::lire(base(), "rappel_fin_annee_vu"), (Json{{"periode", "2026-12-31"}, {"date", "2027-01-14"}}));
    EXPECT_FALSE(base().transaction_ouverte());
    // Shown once: the next rebuild drops it.
    fen->rafraichir();
    EXPECT_FALSE(dans_page(QStringLiteral("bande_apres")));
}

TEST_F(Bandeaux, FinDAnneeDitQuandElleArrive) {
    // The countdown's last days: never "dans 0 jour" nor "dans 1 jour".
    const struct {
        int jour;
        const char* quand;
    } cas[] = {{29, "arrive dans 2 jours"}, {30, "arrive demain"}, {31, "arrive aujourd'hui"}};
    jour(2026, 12, 1);
    ouvrir();
    for (const auto& k : cas) {
        jour(2026, 12, k.jour);
        fen->rafraichir();
        // Stops the test if the band is missing, because the next line reads its text through the
        // pointer.
        ASSERT_TRUE(fen->_lbl_bande(QStringLiteral("avant"))) << k.jour;
        EXPECT_EQ(fen->_lbl_bande(QStringLiteral("avant"))->text(),
                  QStringLiteral("📅 Votre fin d'année (2026-12-31) %1 — un bon moment pour rassembler vos reçus et "
                                 "prévenir votre comptable. 📸 Pensez à noter votre odomètre!")
                      .arg(QString::fromUtf8(k.quand)));
    }
    // A reminder set one day ahead comes back "demain".
    config::ecrire(base(), fermeture::CLE_RAPPEL_AVANT, 1);
    base().commit();
    jour(2027, 1, 14);
    fen->rafraichir();
    ASSERT_TRUE(fen->_lbl_bande(QStringLiteral("apres")));
    EXPECT_TRUE(fen->_lbl_bande(QStringLiteral("apres"))->text().endsWith(QStringLiteral(" Je vous en reparle demain.")));
}

TEST_F(Bandeaux, PasDeRappelPourUneAnneeAvantLaCompagnie) {
    // A company created today, three weeks after the end of its first
    // calendar year: nothing to close.
    jour(2027, 1, 20);
    // The first entry of the regime's history marks when the company began: 2027-01-20, after the
    // end of 2026.
    base().executer("INSERT INTO regime_historique (date_effet, regime, note) "
                    "VALUES ('2027-01-20', 'petit_fournisseur', 'Configuration du départ')");
    base().commit();
    ouvrir();
    EXPECT_FALSE(dans_page(QStringLiteral("bande_apres")));
    EXPECT_FALSE(montre("est terminée"));
    // A reminder withheld is not recorded as seen.
    EXPECT_TRUE(config::lire(base(), "rappel_fin_annee_vu").is_null());
    // An expense of 2026 entered since does not make that year the company's.
    base().executer("INSERT INTO depense (date_depense, montant_total) VALUES ('2026-12-10', 40)");
    base().commit();
    fen->rafraichir();
    EXPECT_FALSE(dans_page(QStringLiteral("bande_apres")));
    // A year later, its first year is reminded.
    jour(2028, 1, 20);
    fen->rafraichir();
    ASSERT_TRUE(dans_page(QStringLiteral("bande_apres")));
    // The period quoted is the whole calendar year, from 1 January, although the company began on
    // the 20th.
    EXPECT_TRUE(fen->_lbl_bande(QStringLiteral("apres"))->text().startsWith(
        QStringLiteral("🗓 Votre année du 2027-01-01 au 2027-12-31 est terminée")));
}

TEST_F(Bandeaux, PasDeBandeSurLAccueil) {
    // Removes the ordinary clients, the fixture's included, and keeps system ones; COALESCE counts
    // a NULL flag as ordinary.
    base().executer("DELETE FROM client WHERE COALESCE(systeme,0)=0");
    base().commit();
    // A day on which the closing band would otherwise appear, so its absence is due to the welcome
    // screen.
    jour(2027, 1, 14);
    ouvrir();
    EXPECT_TRUE(dans_page(QStringLiteral("b_premiere_facture")));
    EXPECT_FALSE(bande_copies());
    EXPECT_FALSE(dans_page(QStringLiteral("bande_apres")));
    // The welcome screen must not use up the reminder: it stays unseen for the day the dashboard
    // is shown.
    EXPECT_TRUE(config::lire(base(), "rappel_fin_annee_vu").is_null());
}
