// The computer's date weighed against what the base last dated by it, on
// the user's path: the editor's "Finaliser" with the clock set years back,
// then years ahead, of a base whose last issue is of 2026 asks first, and
// cancelling leaves the base as it was (no draft, no number used); going on
// issues knowingly and is not asked again for that clock. A user back after
// fourteen months is not asked, nor a base without history, a consultation
// or the demonstration. The payment, the recurring run and the year's
// closing ask the same way, and the reminders put off by a clock ahead come
// back.

#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"
#include "support/liste_documents.h"
#include "support/societe_exemple.h"

#include "app/annee/registre.h"
#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/commun/date_ordinateur.h"
#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/execution_recurrente.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/vraisemblance.h"
#include "moteur/stockage/config.h"

#include <QMessageBox>
#include <QTableWidget>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>

namespace {

namespace bd = moteur::bd;
namespace factures = moteur::factures;
namespace vraisemblance = moteur::vraisemblance;
using app::editeur::EditeurFacture;
using Sens = vraisemblance::HorlogeDouteuse::Sens;

const QString TITRE = QStringLiteral("Date de l'ordinateur");
const QString CONTINUER = QStringLiteral("Continuer quand même");
const QString ANNULER = QStringLiteral("Annuler");
const QString FIN = QStringLiteral(
    "\n\nSi la date est fausse : annulez, corrigez la date et l'heure de l'ordinateur, puis recommencez. Si elle "
    "est juste, continuez.");
const QString SUITE_EMISSION = QStringLiteral(
    "\n\nUn document émis garde pour de bon sa date, et son numéro prend l'année de cette date : une date fausse ne "
    "se corrige plus ensuite.");

void jour(int a, int m, int j) { moteur::horloge::fixer(QDateTime(QDate(a, m, j), QTime(10, 0))); }

int fermer(QDialog&) { return QDialog::Rejected; }
int confirmer(QDialog& d) { return test::cliquer_bouton(dynamic_cast<QMessageBox&>(d), QStringLiteral("Finaliser")); }

// A registered company set up by the assistant on 2026-06-15 (registered
// since 2010, so that a document of 2016 finds its regime and rates), with
// one client.
class DateOrdinateur : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        test::atelier_par_l_assistant(base(), "2010-01-01");
        roy_ = client("Roy");
    }
    void TearDown() override {
        editeur_.reset();
        FenetreTest::TearDown();
    }

    // A new invoice for Roy in the editor, dated today by the clock.
    EditeurFacture& nouvelle_facture() {
        editeur_.reset();
        base().commit();
        editeur_ = std::make_unique<EditeurFacture>(base());
        editeur_->combo_client->setCurrentIndex(editeur_->combo_client->findData(QVariant::fromValue<qlonglong>(roy_)));
        editeur_->table->item(0, 1)->setText(QStringLiteral("Travaux"));
        editeur_->table->item(0, 3)->setText(QStringLiteral("100"));
        return *editeur_;
    }
    // "Finaliser" answered as the user does: the date question, when one is
    // scripted, then the confirmation and the preview closed when going on.
    // The boxes asked.
    std::vector<app::Boite> finaliser(EditeurFacture& e, const std::optional<QString>& horloge) {
        test::DemandesScriptees q;
        if (horloge) q.cliquer(*horloge);
        if (!horloge || *horloge == CONTINUER) q.executer_avec(confirmer).executer_avec(fermer);
        e._finaliser();
        return q.boites();
    }
    // A new invoice issued without any question about the clock: its number.
    std::string emettre_sans_question() {
        EditeurFacture& e = nouvelle_facture();
        EXPECT_TRUE(finaliser(e, std::nullopt).empty());
        EXPECT_EQ(e.result(), int(QDialog::Accepted));
        return lu("SELECT numero FROM facture ORDER BY id DESC LIMIT 1").texte();
    }

    // What landed in the base, read on a connection of its own.
    bd::Valeur lu(const std::string& sql, const bd::Parametres& p = {}) {
        bd::Connexion autre = bd::connexion(moteur::chemins::chemin_bd());
        return autre.valeur(sql, p);
    }
    std::string numeros() { return lu("SELECT group_concat(numero, ' ') FROM facture ORDER BY id").texte(); }
    std::int64_t nb_documents() { return lu("SELECT COUNT(*) FROM facture").entier(); }
    // The clock's day the base last took as right.
    std::optional<std::string> jour_accepte() {
        const auto note = moteur::config::lire(base(), "horloge_acceptee");
        base().commit();
        return note.is_object() ? std::optional(note["le"].get<std::string>()) : std::nullopt;
    }

    // The editor asked about the clock first and was cancelled: the box,
    // after checking that nothing at all was written.
    app::Boite annulee(const std::string& numeros_avant) {
        const std::int64_t documents = nb_documents();
        const std::optional<std::string> accepte = jour_accepte();
        EditeurFacture& e = nouvelle_facture();
        const std::vector<app::Boite> boites = finaliser(e, ANNULER);
        EXPECT_EQ(boites.size(), 1u);
        EXPECT_NE(e.result(), int(QDialog::Accepted));
        EXPECT_EQ(nb_documents(), documents) << "the draft is not even saved";
        EXPECT_EQ(numeros(), numeros_avant);
        EXPECT_EQ(jour_accepte(), accepte);
        EXPECT_FALSE(base().transaction_ouverte());
        return boites.empty() ? app::Boite{} : boites.front();
    }
    // The editor asked about the clock, and the user went on: the number.
    std::string emise_en_continuant() {
        EditeurFacture& e = nouvelle_facture();
        const std::vector<app::Boite> boites = finaliser(e, CONTINUER);
        EXPECT_FALSE(boites.empty());
        if (!boites.empty()) {
            EXPECT_EQ(boites.front().titre, TITRE);
        }
        EXPECT_EQ(e.result(), int(QDialog::Accepted));
        EXPECT_EQ(jour_accepte(), moteur::horloge::aujourdhui_iso());
        return lu("SELECT numero FROM facture ORDER BY id DESC LIMIT 1").texte();
    }

    std::int64_t roy_ = 0;
    std::unique_ptr<EditeurFacture> editeur_;
};

}  // namespace

TEST_F(DateOrdinateur, EmettreEn2016PuisEn2046DemandeAvantDeFiger) {
    EXPECT_EQ(emettre_sans_question(), "2026-001");

    // Ten years back: the box says both dates; cancelled, nothing is written.
    jour(2016, 6, 15);
    const app::Boite avant = annulee("2026-001");
    EXPECT_EQ(avant.titre, TITRE);
    EXPECT_EQ(avant.texte, QStringLiteral("L'ordinateur indique que nous sommes le 15 juin 2016, mais vos données portent "
                                          "une date plus récente : la facture 2026-001, émise le 15 juin 2026. La date de "
                                          "l'ordinateur est sûrement fausse.") +
                               SUITE_EMISSION + FIN);
    EXPECT_EQ(avant.defaut, avant.position(QMessageBox::No)) << "Return cancels";
    // Gone on knowingly: issued in 2016's series, dated as the field says.
    EXPECT_EQ(emise_en_continuant(), "2016-001");
    EXPECT_EQ(lu("SELECT date_emission FROM facture WHERE numero='2016-001'").texte(), "2016-06-15");
    // The clock the user confirmed is not asked about again; as it goes on
    // from there, neither; put back since, it is.
    EXPECT_EQ(emettre_sans_question(), "2016-002");
    jour(2017, 3, 1);
    EXPECT_EQ(emettre_sans_question(), "2017-001");
    jour(2016, 9, 1);
    EXPECT_TRUE(annulee("2026-001 2016-001 2016-002 2017-001")
                    .texte.startsWith(QStringLiteral("L'ordinateur indique que nous sommes le 1er septembre 2016, mais "
                                                     "vos données portent une date plus récente : la facture 2017-001, émise le 1er "
                                                     "mars 2017.")));

    // Thirty years on: the base's latest issue by the clock is still 2026's.
    jour(2046, 6, 15);
    const app::Boite apres = annulee("2026-001 2016-001 2016-002 2017-001");
    EXPECT_EQ(apres.texte, QStringLiteral("L'ordinateur indique que nous sommes le 15 juin 2046, plus de deux ans après "
                                          "la date la plus récente de vos données : la facture 2026-001, émise le 15 "
                                          "juin 2026. Si vous n'avez pas utilisé Zelo depuis, c'est normal; sinon, la "
                                          "date de l'ordinateur est sans doute fausse.") +
                               SUITE_EMISSION + FIN);
    EXPECT_EQ(emise_en_continuant(), "2046-001");

    // Back to the right day, the issue of 2046 is what the clock comes before.
    jour(2026, 6, 20);
    const app::Boite retour = annulee("2026-001 2016-001 2016-002 2017-001 2046-001");
    EXPECT_TRUE(retour.texte.startsWith(QStringLiteral(
        "L'ordinateur indique que nous sommes le 20 juin 2026, mais vos données portent une date plus récente : la facture "
        "2046-001, émise le 15 juin 2046.")))
        << retour.texte.toStdString();
}

// Clocks that jump at random, around the edges (the day before the last act,
// two years after the latest, far off): an issue is asked about exactly when
// the clock reads before the day of the last act that went on, or more than
// two years after the latest one (the set-up counts); a cancel leaves the
// base as it was; every act that goes on takes the next number of its
// year's series, none skipped. ZELO_HORLOGE_GRAINES=N runs N seeds.
TEST_F(DateOrdinateur, HorlogesAuHasardDemandentQuandIlLeFautEtNeFigentRienAvantLaReponse) {
    const char* env = std::getenv("ZELO_HORLOGE_GRAINES");
    const int graines = env ? std::atoi(env) : 2;
    const QDate plus_tot(2013, 1, 1);  // the rates of the company start there
    QDate derniere_acte(2026, 6, 15);  // the set-up
    QDate plus_recent = derniere_acte;
    std::map<int, int> par_annee;
    const auto etat = [this] {
        return lu("SELECT group_concat(id || ':' || statut || ':' || COALESCE(numero, '') || ':' || "
                  "COALESCE(emis_le, ''), ';') FROM facture")
                   .texte() +
               "|" + lu("SELECT group_concat(cle || '=' || valeur, ';') FROM config").texte();
    };
    for (int g = 1; g <= graines; ++g) {
        std::mt19937 hasard(static_cast<std::mt19937::result_type>(g));
        for (int pas = 0; pas < 12; ++pas) {
            const auto tirer = [&](int n) { return static_cast<int>(hasard() % static_cast<unsigned>(n)); };
            const QDate limite = plus_recent.addYears(vraisemblance::ANNEES_SANS_TRACE);
            const QDate choix[] = {derniere_acte.addDays(-1), derniere_acte, derniere_acte.addDays(tirer(400)),
                                   limite, limite.addDays(1), plus_tot.addDays(tirer(17000))};
            const QDate jour_ = std::max(plus_tot, choix[tirer(6)]);
            moteur::horloge::fixer(QDateTime(jour_, QTime(10, 0)));
            const bool doute = jour_ < derniere_acte || jour_ > limite;
            const bool continuer = !doute || tirer(2) == 0;
            SCOPED_TRACE("graine " + std::to_string(g) + ", le " + jour_.toString(Qt::ISODate).toStdString() +
                         (doute ? (continuer ? ", continué" : ", annulé") : ""));
            const std::string avant = etat();
            EditeurFacture& e = nouvelle_facture();
            const std::vector<app::Boite> boites =
                finaliser(e, doute ? std::optional(continuer ? CONTINUER : ANNULER) : std::nullopt);
            ASSERT_EQ(boites.size(), doute ? 1u : 0u);
            if (!continuer) {
                EXPECT_EQ(etat(), avant);
                continue;
            }
            const int numero = ++par_annee[jour_.year()];
            EXPECT_EQ(lu("SELECT numero FROM facture ORDER BY id DESC LIMIT 1").texte(),
                      QStringLiteral("%1-%2").arg(jour_.year()).arg(numero, 3, 10, QLatin1Char('0')).toStdString());
            derniere_acte = jour_;
            plus_recent = std::max(plus_recent, jour_);
        }
    }
}

// A draft made by a recurring template: the date is asked before the
// template's question, whose answer is committed at once.
TEST_F(DateOrdinateur, LeBrouillonDUnModeleDemandeAvantSaQuestion) {
    EXPECT_EQ(emettre_sans_question(), "2026-001");
    const std::int64_t modele = factures::creer_brouillon(base(), roy_);
    factures::ajouter_ligne(base(), modele, std::string("Entretien"), moteur::Decimal(1), moteur::Decimal(50));
    base().executer("UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance='2026-06-15' "
                    "WHERE id=?",
                    {modele});
    const std::int64_t copie = factures::executer_recurrente(base(), modele);
    base().commit();
    jour(2046, 6, 15);
    editeur_ = std::make_unique<EditeurFacture>(base(), copie);
    test::DemandesScriptees q;
    q.cliquer(ANNULER);
    editeur_->_finaliser();
    ASSERT_EQ(q.boites().size(), 1u);
    EXPECT_EQ(q.boite_no(0).titre, TITRE);
    EXPECT_EQ(lu("SELECT est_recurrente FROM facture WHERE id=?", {modele}).entier(), 1);
    EXPECT_EQ(lu("SELECT statut FROM facture WHERE id=?", {copie}).texte(), "brouillon");
    EXPECT_EQ(numeros(), "2026-001");
}

// The list's actions make drafts, dated today but not frozen: nothing is
// asked there; their issue, from the editor the list opens, asks first.
TEST_F(DateOrdinateur, LesBrouillonsDeLaListeDemandentALEmission) {
    EXPECT_EQ(emettre_sans_question(), "2026-001");
    const std::int64_t facture = lu("SELECT id FROM facture WHERE numero='2026-001'").entier();
    for (const auto action : {&app::onglets::OngletFactures::note_credit_sel, &app::onglets::OngletFactures::copier_sel}) {
        // The list opened on the year it shows; the clock then jumps.
        jour(2026, 6, 15);
        base().commit();
        app::onglets::OngletFactures liste(base());
        jour(2046, 6, 15);
        test::DemandesScriptees rien;
        const std::int64_t brouillon = test::brouillon_par_la_liste(liste, facture, action);
        ASSERT_NE(brouillon, 0);
        EXPECT_TRUE(rien.posees().empty());
        editeur_ = std::make_unique<EditeurFacture>(base(), brouillon);
        {
            test::DemandesScriptees q;
            q.cliquer(ANNULER);
            editeur_->_finaliser();
            EXPECT_EQ(q.boite_no(0).titre, TITRE);
        }
        EXPECT_EQ(lu("SELECT statut FROM facture WHERE id=?", {brouillon}).texte(), "brouillon");
        EXPECT_EQ(numeros(), "2026-001");
        EXPECT_EQ(lu("SELECT statut FROM facture WHERE id=?", {facture}).texte(), "emise") << "nothing credited";
    }
}

TEST_F(DateOrdinateur, UnRetourApresQuatorzeMoisNeDemandeRien) {
    EXPECT_EQ(emettre_sans_question(), "2026-001");
    const struct {
        QDate aujourdhui;
        std::optional<Sens> doute;
    } cas[] = {
        {QDate(2026, 6, 14), Sens::avant},     {QDate(2026, 6, 15), std::nullopt},
        {QDate(2027, 8, 15), std::nullopt},    {QDate(2028, 6, 15), std::nullopt},
        {QDate(2028, 6, 16), Sens::loin_apres}, {QDate(1999, 12, 31), Sens::avant},
    };
    for (const auto& k : cas) {
        moteur::horloge::fixer(QDateTime(k.aujourdhui, QTime(10, 0)));
        const auto doute = vraisemblance::horloge_douteuse(base());
        ASSERT_EQ(doute.has_value(), k.doute.has_value()) << k.aujourdhui.toString(Qt::ISODate).toStdString();
        if (!doute) continue;
        EXPECT_EQ(doute->sens, *k.doute);
        EXPECT_EQ(doute->trace.sorte, vraisemblance::Trace::Sorte::emission);
        EXPECT_EQ(doute->trace.numero, "2026-001");
    }
    // Fourteen months without opening the program: issued at once.
    jour(2027, 8, 15);
    EXPECT_EQ(emettre_sans_question(), "2027-001");
}

// A stamp of any four-digit year is a trace: issued past 2999, the latest
// issue still says how far the clock may be ahead.
TEST_F(DateOrdinateur, UneEmissionApres2999ResteLaTraceLaPlusRecente) {
    jour(2999, 12, 1);
    EXPECT_EQ(emise_en_continuant(), "2999-001");
    jour(3000, 6, 13);
    EXPECT_EQ(emettre_sans_question(), "3000-001");
    // Put back and confirmed: the latest issue is still that of 3000.
    jour(2030, 1, 1);
    EXPECT_EQ(emise_en_continuant(), "2030-001");
    jour(3002, 6, 13);
    EXPECT_FALSE(vraisemblance::horloge_douteuse(base()));
    EXPECT_EQ(emettre_sans_question(), "3002-001");
}

TEST_F(DateOrdinateur, LaMiseEnPlaceSeuleSertDeTraceUneBaseSansHistoireAucune) {
    // Nothing issued yet: the set-up day is the trace.
    jour(2016, 6, 15);
    {
        test::DemandesScriptees q;
        q.cliquer(ANNULER);
        EXPECT_FALSE(app::date_ordinateur::accepter(nullptr, base(), app::date_ordinateur::Acte::emission));
        EXPECT_TRUE(q.boite_no(0).texte.contains(
            QStringLiteral("la mise en place de l'entreprise dans Zelo, le 15 juin 2026.")));
    }
    // A base that holds no dated act at all has nothing to weigh the clock
    // against; its first act becomes its trace.
    for (const QDate& d : {QDate(1990, 1, 1), QDate(2016, 6, 15), QDate(2099, 1, 1)}) {
        bd::Connexion vide = nouvelle_base("vide_" + std::to_string(d.year()) + ".db");
        vide.executer("INSERT INTO emetteur (nom_legal, regime) VALUES ('Vide', 'petit_fournisseur')");
        vide.commit();
        moteur::horloge::fixer(QDateTime(d, QTime(10, 0)));
        EXPECT_FALSE(vraisemblance::horloge_douteuse(vide));
        test::DemandesScriptees q;
        EXPECT_TRUE(app::date_ordinateur::accepter(nullptr, vide, app::date_ordinateur::Acte::emission));
        EXPECT_TRUE(q.posees().empty());
        moteur::horloge::fixer(QDateTime(d.addDays(-1), QTime(10, 0)));
        EXPECT_TRUE(vraisemblance::horloge_douteuse(vide));
    }
}

TEST_F(DateOrdinateur, DesReglagesAbimesNeSontNiUneTraceNiUnePanne) {
    // Issue stamps the program never writes are no trace either.
    for (const char* stamp : {"zzzz", "9999-99-99 10:00:00", "2026-13-40 10:00:00"}) {
        base().executer("INSERT INTO facture (client_id, type_doc, statut, emis_le) VALUES (?, 'facture', 'brouillon', ?)",
                        {roy_, stamp});
    }
    base().commit();
    jour(2016, 6, 15);
    const auto attendu = vraisemblance::horloge_douteuse(base());
    ASSERT_TRUE(attendu);
    EXPECT_EQ(attendu->trace.sorte, vraisemblance::Trace::Sorte::configuration);
    for (const char* stocke : {"5", "[]", "\"x\"", "{\"le\": 3, \"traces\": \"2030-01-01\"}", "{\"le\": \"2016-06-15\"}",
                               "{\"le\": \"2016-06-15\", \"traces\": \"2026-02-30\"}", "{{", "null"}) {
        SCOPED_TRACE(stocke);
        base().executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('horloge_acceptee', ?)", {stocke});
        base().commit();
        const auto doute = vraisemblance::horloge_douteuse(base());
        ASSERT_TRUE(doute);
        EXPECT_EQ(doute->trace.sorte, attendu->trace.sorte);
        EXPECT_EQ(doute->trace.jour, attendu->trace.jour);
    }
    for (const char* stocke : {"7", "\"hier\"", "{{"}) {
        base().executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('configuree_le', ?)", {stocke});
        base().commit();
        EXPECT_FALSE(vraisemblance::horloge_douteuse(base())) << stocke;
    }
}

TEST_F(DateOrdinateur, UneConsultationNeDemandeRienLActeRefuseSeul) {
    EXPECT_EQ(emettre_sans_question(), "2026-001");
    jour(2016, 6, 15);
    bd::Connexion consultation =
        bd::connexion_consultation(moteur::chemins::chemin_bd(), std::nullopt, "Un autre poste tient l'entreprise.");
    ASSERT_TRUE(vraisemblance::horloge_douteuse(consultation));
    test::DemandesScriptees q;
    const std::optional<std::string> accepte = jour_accepte();
    EXPECT_TRUE(app::date_ordinateur::accepter(nullptr, consultation, app::date_ordinateur::Acte::emission));
    EXPECT_TRUE(q.posees().empty());
    EXPECT_EQ(jour_accepte(), accepte);
}

TEST_F(DateOrdinateur, LePaiementLaRecurrenceEtLaFermetureDemandentAussi) {
    EXPECT_EQ(emettre_sans_question(), "2026-001");
    const std::int64_t facture = lu("SELECT id FROM facture WHERE numero='2026-001'").entier();
    QWidget parent;

    // The payment, from the preview of the invoice: asked before its dialog.
    jour(2016, 6, 15);
    {
        app::apercu::ApercuFacture apercu(base(), facture);
        test::DemandesScriptees q;
        q.cliquer(ANNULER);
        apercu._marquer_payee();
        ASSERT_EQ(q.boites().size(), 1u);
        EXPECT_EQ(q.boite_no(0).titre, TITRE);
        EXPECT_TRUE(q.boite_no(0).texte.contains(QStringLiteral("La date proposée pour le paiement est celle de "
                                                                "l'ordinateur.")));
    }
    EXPECT_EQ(lu("SELECT COUNT(*) FROM paiement").entier(), 0);
    {
        test::DemandesScriptees q;
        q.cliquer(CONTINUER)
            .executer_avec([](QDialog& d) {
                dynamic_cast<app::apercu::DialoguePaiement&>(d).dt->setDate(QDate(2026, 6, 16));
                return int(QDialog::Accepted);
            })
            .cliquer(QMessageBox::Ok);
        EXPECT_TRUE(app::apercu::marquer_payee(&parent, base(), facture));
    }
    EXPECT_EQ(lu("SELECT date_paiement FROM paiement").texte(), "2026-06-16");

    // A recurring template due: the run asks before its own box.
    const std::int64_t modele = factures::creer_brouillon(base(), roy_);
    factures::ajouter_ligne(base(), modele, std::string("Entretien"), moteur::Decimal(1), moteur::Decimal(100));
    base().executer("UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance='2026-06-15' "
                    "WHERE id=?",
                    {modele});
    base().commit();
    jour(2046, 6, 15);
    {
        test::DemandesScriptees q;
        q.cliquer(ANNULER);
        const auto r = app::parametres::executer_recurrente(&parent, base(), modele, {});
        EXPECT_EQ(r.issue, app::parametres::ExecutionRecurrente::Issue::annulee);
        ASSERT_EQ(q.boites().size(), 1u);
        EXPECT_TRUE(q.boite_no(0).texte.contains(QStringLiteral("La facture récurrente prendrait la date du jour")));
    }
    EXPECT_EQ(lu("SELECT COUNT(*) FROM facture WHERE facture_liee_id=?", {modele}).entier(), 0);
    EXPECT_EQ(lu("SELECT prochaine_echeance FROM facture WHERE id=?", {modele}).texte(), "2026-06-15");

    // The year's closing, from the menu: asked before its period is suggested.
    {
        test::DemandesScriptees rien;  // the window asks nothing as it opens
        ouvrir();
    }
    {
        test::DemandesScriptees q;
        q.cliquer(ANNULER);
        fen->_fermer_annee();
        ASSERT_EQ(q.posees().size(), 1u);
        EXPECT_TRUE(q.boite_no(0).texte.contains(QStringLiteral("La fermeture prend la date de l'ordinateur")));
    }
    EXPECT_EQ(lu("SELECT COUNT(*) FROM exercice").entier(), 0);

    // Closing again a reopened year: asked too; its stamp is the clock's.
    jour(2026, 6, 16);
    const std::int64_t annee = moteur::fermeture::fermer(base(), "2025-01-01", "2025-12-31");
    moteur::fermeture::rouvrir(base(), annee, std::string("correction"));
    base().commit();
    EXPECT_EQ(lu("SELECT count(*) FROM exercice_evenement WHERE horodatage LIKE '2026-06-16 %'").entier(), 2);
    jour(2046, 6, 15);
    app::annee::RegistreAnnees registre([this]() -> bd::Connexion& { return base(); }, [] {});
    registre.table()->setCurrentCell(0, 0);
    {
        test::DemandesScriptees q;
        q.cliquer(ANNULER);
        registre.refermer();
        EXPECT_EQ(q.boite_no(0).titre, TITRE);
    }
    EXPECT_TRUE(lu("SELECT ferme_le FROM exercice").est_nul());
    {
        test::DemandesScriptees q;
        q.cliquer(CONTINUER).saisir(QString());
        registre.refermer();
    }
    EXPECT_EQ(lu("SELECT ferme_le FROM exercice").texte(), "2046-06-15 10:00:00");
}

// The demonstration is practice: nothing in it is kept, its clock is asked about never.
using DateOrdinateurDemo = test::FenetreTest;

TEST_F(DateOrdinateurDemo, LaDemonstrationNeDemandeRien) {
    demonstration_complete();
    jour(2046, 6, 15);
    ASSERT_TRUE(vraisemblance::horloge_douteuse(base()));
    test::DemandesScriptees q;
    EXPECT_TRUE(app::date_ordinateur::accepter(nullptr, base(), app::date_ordinateur::Acte::emission));
    EXPECT_TRUE(q.posees().empty());
}
