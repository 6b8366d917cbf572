// A clock far from the copies' own history never costs a copy. Thirty
// backups every ten days, then one with the clock years ahead (or back in
// 2000) thins nothing, and the user is told where the backup's result is
// shown: at closing, on Paramètres' backup page, in the About box. The clock
// right again thins on the copies' own calendar, the copy named 2036 with
// those of its day; a user back after a year has their copies thinned at
// once. Every backup here is the engine's run as the closing makes it.

#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"

#include "app/demarrage/dialogue_bienvenue.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/commun/horloge.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"

#include <QLabel>

#include <algorithm>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;
namespace sv = moteur::sauvegarde;

namespace {

const QString HORLOGE = QStringLiteral("L'horloge de cet ordinateur semble fausse");

class HorlogeFausse : public test::FenetreTest {
protected:
    void SetUp() override {
        test::FenetreTest::SetUp();
        base().executer("INSERT INTO emetteur (nom_legal, nom_commercial) VALUES ('Acme inc.', 'Acme')");
        base().commit();
    }
    fs::path place() const { return chemin("S"); }
    fs::path dossier(const char* sous = "Donnees") const { return place() / "Acme" / sous; }

    // A backup as the closing makes it, on that day.
    sv::ResultatDestinations sauvegarder_le(const QDate& jour) {
        horloge::fixer(QDateTime(jour, QTime(18, 0, 0)));
        return sv::sauvegarder_destinations(base(), place());
    }
    // Thirty backups every ten days from 1 June 2025; the last one's day.
    QDate trente_sauvegardes() {
        QDate jour(2025, 6, 1);
        for (int i = 0; i < 30; ++i, jour = jour.addDays(10)) sauvegarder_le(jour);
        return jour.addDays(-10);
    }
    std::set<std::string> copies(const char* sous = "Donnees") const {
        std::set<std::string> r;
        for (const auto& e : fs::directory_iterator(dossier(sous))) {
            const std::string nom = e.path().filename().string();
            if (nom.starts_with("donnees_") || nom.starts_with("configuration_")) r.insert(nom);
        }
        return r;
    }
    static std::string nom(const QDate& jour) { return "donnees_" + jour.toString(Qt::ISODate).toStdString() + "_180000.db"; }
    static bool contient(const std::set<std::string>& tout, const std::set<std::string>& partie) {
        return std::includes(tout.begin(), tout.end(), partie.begin(), partie.end());
    }
};

}  // namespace

TEST_F(HorlogeFausse, DixAnsEnAvanceNEffaceRienEtLeDit) {
    const QDate derniere = trente_sauvegardes();
    const auto avant = copies();
    const auto instantanes = copies("Configuration");
    ASSERT_EQ(avant.size(), 15u);

    const auto r = sauvegarder_le(QDate(2036, 3, 14));
    EXPECT_TRUE(contient(copies(), avant));
    EXPECT_EQ(copies().size(), 16u);
    EXPECT_TRUE(contient(copies("Configuration"), instantanes));
    EXPECT_EQ(r.principale->horloge,
              "L'horloge de cet ordinateur semble fausse : elle indique le 2036-03-14, plus de 400 jours après la plus "
              "récente de vos sauvegardes (" + derniere.toString(Qt::ISODate).toStdString() +
              "). La copie a été faite, mais aucune ancienne copie n'a été effacée. Si cette date est fausse, corrigez la "
              "date et l'heure de l'ordinateur ; si elle est juste (Zelo n'a pas servi depuis longtemps), il n'y a rien à "
              "faire : les anciennes copies seront triées aux prochaines sauvegardes.");
    EXPECT_EQ(sv::avis(r), std::vector<std::string>{r.principale->horloge});
    EXPECT_EQ(sv::horloge_douteuse(base()), r.principale->horloge);

    // The clock right again: believed, and said nothing; the thinning goes
    // on as the copies' own calendar says, the 2036 copy counted of the day
    // of the copy before it.
    const std::string en_2036 = "donnees_2036-03-14_180000.db";
    QDate jour = derniere.addDays(10);
    const auto juste = sauvegarder_le(jour);
    EXPECT_TRUE(juste.principale->horloge.empty());
    EXPECT_TRUE(sv::horloge_douteuse(base()).empty());
    EXPECT_TRUE(copies().count(en_2036));
    EXPECT_LE(copies().size(), 17u);
    // Not recent for ever: a year of backups later it is gone, as the
    // copies of its day are.
    for (int i = 0; i < 40; ++i) sauvegarder_le(jour = jour.addDays(10));
    EXPECT_FALSE(copies().count(en_2036));
    EXPECT_FALSE(copies().count(nom(derniere)));
    EXPECT_TRUE(copies().count(nom(jour)));
}

TEST_F(HorlogeFausse, EnArriereNEffaceRienEtLeDit) {
    const QDate derniere = trente_sauvegardes();
    const auto avant = copies();
    const struct {
        QDate jour;
        bool douteuse;
    } cas[] = {
        {QDate(2000, 1, 1), true},      // a flat battery
        {derniere.addDays(-2), true},   // two days behind the newest copy
        {derniere.addDays(-1), false},  // a time zone crossed
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.jour.toString(Qt::ISODate).toStdString());
        const auto r = sauvegarder_le(k.jour);
        EXPECT_EQ(!r.principale->horloge.empty(), k.douteuse);
        if (k.douteuse) {
            EXPECT_EQ(r.principale->horloge,
                      "L'horloge de cet ordinateur semble fausse : elle indique le " + k.jour.toString(Qt::ISODate).toStdString() +
                          ", avant la plus récente de vos sauvegardes (" + derniere.toString(Qt::ISODate).toStdString() +
                          "). La copie a été faite, mais aucune ancienne copie n'a été effacée. Corrigez la date et l'heure "
                          "de l'ordinateur.");
        }
        EXPECT_TRUE(contient(copies(), avant));
    }
}

// Back after a year away: the first backup thins at once, as the rule says
// of copies more than a year old; a little longer away (more than 400 days),
// it thins nothing and says so, and the next one thins again, on the
// copies' calendar.
TEST_F(HorlogeFausse, UnAnSansLeProgrammeTrieAussitot) {
    const QDate derniere = trente_sauvegardes();
    const auto r = sauvegarder_le(derniere.addDays(380));
    EXPECT_TRUE(r.principale->horloge.empty());
    // The new copy and the floor of 5: nothing else is younger than a year.
    EXPECT_EQ(copies().size(), 5u);
    EXPECT_TRUE(copies().count(nom(derniere)));

    const QDate apres_l_annee = derniere.addDays(380);
    const auto avant = copies();
    const auto trop_long = sauvegarder_le(apres_l_annee.addDays(401));
    EXPECT_FALSE(trop_long.principale->horloge.empty());
    EXPECT_TRUE(contient(copies(), avant));
    // A day later the clock agrees with the copy it made: believed, silent;
    // the copies before the pause age from where they stood.
    const auto suivante = sauvegarder_le(apres_l_annee.addDays(402));
    EXPECT_TRUE(suivante.principale->horloge.empty());
    EXPECT_TRUE(copies().count(nom(apres_l_annee)));
}

// Copies recorded by an older version carry no day: a copy named 2036 among
// them, written between those of 2026, takes the day of the copy before it,
// and never holds the thinning back.
TEST_F(HorlogeFausse, LaCopieDe2036DUneVersionAnterieure) {
    const QDate derniere = trente_sauvegardes();
    sauvegarder_le(QDate(2036, 3, 14));
    // The record as an older version left it: the same copies, no days.
    auto r = registre_copies::lire(dossier());
    for (auto& c : r.copies) c.datation = {};
    registre_copies::ecrire(dossier(), r);

    const auto juste = sauvegarder_le(derniere.addDays(10));
    EXPECT_TRUE(juste.principale->horloge.empty());
    const auto apres = registre_copies::lire(dossier());
    const auto en_2036 = std::find_if(apres.copies.begin(), apres.copies.end(),
                                      [](const auto& c) { return c.nom == "donnees_2036-03-14_180000.db"; });
    ASSERT_NE(en_2036, apres.copies.end());
    EXPECT_EQ(en_2036->datation, (registre_copies::Datation{derniere.toString(Qt::ISODate).toStdString(), true}));
    EXPECT_EQ(apres.copies.back().datation, (registre_copies::Datation{derniere.addDays(10).toString(Qt::ISODate).toStdString(), false}));
}

// Where the backup's result is shown: the closing's box, the About box's
// report, Paramètres' backup page and its "Sauvegarder maintenant".
TEST_F(HorlogeFausse, DitOuLeResultatSAffiche) {
    const QDate derniere = trente_sauvegardes();
    horloge::fixer(QDateTime(QDate(2036, 3, 14), QTime(18, 0, 0)));
    sv::ecrire_reglages(base(), {"auto", place().string(), ""});
    ouvrir();
    changer_apres_ouverture();
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        EXPECT_TRUE(fen->close());
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_TRUE(d.boites()[0].texte.startsWith(HORLOGE)) << d.boites()[0].texte.toStdString();
        EXPECT_TRUE(d.boites()[0].texte.contains(QString::fromStdString(derniere.toString(Qt::ISODate).toStdString())));
    }
    EXPECT_EQ(copies().size(), 16u);
    fen.reset();

    ouvrir();
    const QString bilan = fen->_bilan_sauvegarde(sv::derniere_reussie(base()), sv::lire_reglages(base()));
    EXPECT_TRUE(bilan.contains(QStringLiteral("⚠ <b>Horloge douteuse à la dernière sauvegarde</b> — ") + HORLOGE))
        << bilan.toStdString();
    EXPECT_TRUE(fen->_page_a_propos().contains(QStringLiteral("Horloge douteuse")));

    app::parametres::DialogueParametres dlg(*source, fen.get());
    dlg.construire_pages();
    EXPECT_TRUE(dlg._lbl_derniere->text().contains(QStringLiteral("\n⚠ ") + HORLOGE)) << dlg._lbl_derniere->text().toStdString();
    // Four years on again: doubtful again, said in the report and under it.
    horloge::fixer(QDateTime(QDate(2040, 3, 14), QTime(18, 0, 0)));
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    dlg._sauver_maintenant();
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_TRUE(d.boites()[0].texte.contains(QStringLiteral("\n\n⚠ ") + HORLOGE + QStringLiteral(" : elle indique le 2040-03-14")))
        << d.boites()[0].texte.toStdString();
    EXPECT_TRUE(dlg._lbl_derniere->text().contains(HORLOGE));
    EXPECT_EQ(copies().size(), 17u);

    // Right again: the About box says nothing of the clock any more.
    sauvegarder_le(derniere.addDays(10));
    EXPECT_FALSE(fen->_bilan_sauvegarde(sv::derniere_reussie(base()), sv::lire_reglages(base())).contains(QStringLiteral("Horloge")));
}

// On a new computer, the welcome's restore lists the copies newest first as
// they were written: a copy a wrong clock named 2036, then one it named
// 2000, come before the last true one, and each says its name is doubtful.
TEST_F(HorlogeFausse, LaListeDeRestaurationSuitLOrdreDesCopies) {
    const QDate derniere = trente_sauvegardes();
    sauvegarder_le(QDate(2036, 3, 14));
    sauvegarder_le(QDate(2000, 1, 1));
    horloge::fixer(QDateTime(derniere.addDays(3), QTime(9, 0, 0)));
    chemins::definir_dossier_donnees(chemin("nouveau_poste"));

    app::demarrage::DialogueBienvenue accueil(chemins::chemin_bd());
    test::DemandesScriptees d;
    d.choisir(QString::fromStdString(place().string())).selectionner(std::nullopt);
    accueil.b_restaurer->click();
    ASSERT_EQ(d.posees().size(), 2u);
    const QStringList offertes = d.posees()[1].elements;
    ASSERT_GE(offertes.size(), 3);
    const QString fait_le = QStringLiteral(" par une horloge déréglée (faite le %1 ou après)").arg(derniere.toString(Qt::ISODate));
    EXPECT_EQ(offertes[0], QStringLiteral("Acme — sauvegarde nommée du 2000-01-01 à 18 h 00") + fait_le);
    EXPECT_EQ(offertes[1], QStringLiteral("Acme — sauvegarde nommée du 2036-03-14 à 18 h 00") + fait_le);
    EXPECT_EQ(offertes[2], QStringLiteral("Acme — sauvegarde du %1 à 18 h 00").arg(derniere.toString(Qt::ISODate)));
    EXPECT_FALSE(fs::exists(chemins::chemin_bd()));
}
