// Every way a document is made from another, on the user's path: a quote
// converted and an invoice copied by the invoices list's own actions, a
// credit note raised by the same list, a recurring template run from the
// recurring invoices window (prepare) and from the dashboard's to-do list
// (create and issue at once). Each new document is issued as the user
// issues it, then read back: what the base holds (client, lines, payment
// condition, due date, notes, purchase order, exemption), what it prints,
// and what it becomes once the clock passes its due date (status, colour,
// dashboard, reminder, to-do list). Apart: a client that demands a purchase
// order, a draft stored without condition or due date, an occurrence issued
// on another day, and the occurrences an older base issued without a due
// date.

#include "support/base_ancienne.h"
#include "support/configuration.h"
#include "support/fenetre_test.h"
#include "support/liste_documents.h"

#include "app/apercu/apercu_facture.h"
#include "app/apercu/rendu.h"
#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/fenetre_recurrences.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/a_faire.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

namespace bd = moteur::bd;
namespace enr = moteur::enregistrement;
namespace factures = moteur::factures;
namespace fs = std::filesystem;
using app::onglets::OngletFactures;
using moteur::Decimal;
using moteur::Json;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }
QString Q(const char* t) { return QString::fromUtf8(t); }
std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

const QDate AUJOURDHUI(2026, 6, 15);
const char* const DATE_SOURCE = "2026-05-04";
const char* const NOTE = "Merci de votre confiance";
const char* const BON = "PO-77";

// A registered company set up by the first-run assistant's own function,
// its usual condition "Net 30", and a client exempt of the taxes.
class DocumentsDerives : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        Json d = test::configuration_assistant("tps_tvq", "2020-01-01");
        d["textes"] = Json{{"conditions_paiement", "Net 30"}, {"instructions_paiement", "Virement Interac"}};
        moteur::premier_demarrage::appliquer_configuration(base(), d);
        roy_ = client("Roy");
        base().executer("UPDATE client SET exonere=1, motif_exoneration='Statut d''Indien' WHERE id=?", {roy_});
        // A condition added to the list by name alone: no days.
        base().executer("INSERT INTO condition_paiement (nom, ordre) VALUES ('Selon entente', 50)");
        base().commit();
    }
    void TearDown() override {
        onglet_.reset();
        FenetreTest::TearDown();
    }

    // A document of Roy's saved as the editor saves it, dated DATE_SOURCE
    // and due `delai` days later, with its note and purchase order.
    std::int64_t enregistrer(const std::string& type, const char* condition, int delai, bool recurrente = false) {
        enr::Document d;
        d.client_id = roy_;
        d.type_doc = type;
        d.lignes = {{"Pose de céramique", D("2"), D("100.00"), std::nullopt, "service", "taxable"}};
        d.entete.date_emission = DATE_SOURCE;
        d.entete.date_echeance = iso(QDate::fromString(DATE_SOURCE, Qt::ISODate).addDays(delai));
        if (condition) d.entete.condition_paiement = condition;
        d.entete.note_client = NOTE;
        d.entete.bon_commande = BON;
        if (recurrente) {
            d.entete.recurrente = true;
            d.entete.frequence = "mensuelle";
            d.entete.prochaine_echeance = "2026-06-01";
        }
        const std::int64_t id = enr::enregistrer_brouillon(base(), d).facture_id;
        base().commit();
        return id;
    }
    // Issued on DATE_SOURCE; an invoice is then paid, so that only what is
    // made from it can be owed or late.
    std::int64_t emis(const std::string& type, const char* condition, int delai) {
        const std::int64_t id = enregistrer(type, condition, delai);
        factures::finaliser(base(), id, std::string(DATE_SOURCE));
        if (type == "facture") factures::marquer_payee(base(), id, std::string(DATE_SOURCE), std::string("Interac"));
        base().commit();
        return id;
    }

    OngletFactures& onglet() {
        onglet_ = std::make_unique<OngletFactures>(base());
        return *onglet_;
    }
    int rangee_de(std::int64_t id) { return test::rangee_du_document(*onglet_->tbl(), id); }
    void choisir(std::int64_t id) {
        onglet();
        onglet_->tbl()->setCurrentCell(rangee_de(id), 1);
    }
    // The draft one of the list's actions hands to the editor.
    std::int64_t par_la_liste(std::int64_t source, const std::function<void()>& action) {
        choisir(source);
        QSignalSpy editeur(onglet_.get(), &OngletFactures::ouvrir_editeur);
        action();
        if (editeur.size() != 1) {
            ADD_FAILURE() << "aucun brouillon remis à l'éditeur";
            return 0;
        }
        return editeur[0][0].toLongLong();
    }

    bd::Valeur champ(std::int64_t id, const std::string& colonne) {
        return base().valeur("SELECT " + colonne + " FROM facture WHERE id=?", {id});
    }

    std::unique_ptr<OngletFactures> onglet_;
    std::int64_t roy_ = 0;
};

// The editor's issue: the recurring template's question when the draft came
// from one, the confirmation answered "Finaliser", the preview closed.
void emettre_par_l_editeur(bd::Connexion& conn, std::int64_t id, bool de_recurrente) {
    app::editeur::EditeurFacture e(conn, id);
    test::DemandesScriptees q;
    if (de_recurrente) q.cliquer(Q("Finaliser et garder la récurrence"));
    q.executer_avec([](QDialog& d) {
         return test::cliquer_bouton(dynamic_cast<QMessageBox&>(d), Q("Finaliser"));
     }).executer_avec([](QDialog&) { return int(QDialog::Rejected); });
    e._finaliser();
    EXPECT_EQ(e.result(), int(QDialog::Accepted));
}

// ------------------------------------------------------------ derivation × field

enum class Voie { conversion, copie, note_credit, recurrente_preparee, recurrente_emise };

struct Cas {
    const char* nom;
    Voie voie;
    const char* condition_source;  // none: the source names no condition
    int delai_source;              // the source's due date, days after its date
    const char* condition;         // what the new document carries; none: no condition
    std::optional<int> jours;      // its due date, days after today; none: no due date
    bool bon_commande;             // it carries the source's purchase order
};

std::ostream& operator<<(std::ostream& os, const Cas& k) { return os << k.nom; }

class Derivation : public DocumentsDerives, public ::testing::WithParamInterface<Cas> {
protected:
    // The source of the case and the document made from it by the user's path.
    std::pair<std::int64_t, std::int64_t> deriver(const Cas& k) {
        switch (k.voie) {
        case Voie::conversion: {
            const std::int64_t quote = emis("soumission", k.condition_source, k.delai_source);
            test::DemandesScriptees q;
            q.cliquer(Q("Convertir et garder la soumission"));
            return {quote, par_la_liste(quote, [&] { onglet_->choisir_conversion(); })};
        }
        case Voie::copie: {
            const std::int64_t facture = emis("facture", k.condition_source, k.delai_source);
            return {facture, par_la_liste(facture, [&] { onglet_->copier_sel(); })};
        }
        case Voie::note_credit: {
            const std::int64_t facture = emis("facture", k.condition_source, k.delai_source);
            return {facture, par_la_liste(facture, [&] { onglet_->note_credit_sel(); })};
        }
        case Voie::recurrente_preparee: {
            const std::int64_t modele = enregistrer("facture", k.condition_source, k.delai_source, true);
            std::vector<std::int64_t> ouverts;
            app::parametres::FenetreRecurrences fenetre(*source,
                                                        [&](QWidget*, std::int64_t id) { ouverts.push_back(id); });
            fenetre.table->setCurrentCell(0, 0);
            test::DemandesScriptees q;
            q.cliquer(Q("Préparer le brouillon"));
            fenetre._executer();
            EXPECT_EQ(ouverts.size(), 1u);
            return {modele, ouverts.empty() ? 0 : ouverts.front()};
        }
        case Voie::recurrente_emise: {
            const std::int64_t modele = enregistrer("facture", k.condition_source, k.delai_source, true);
            ouvrir();
            auto* a_faire = dans_page<QListWidget>(QStringLiteral("liste_a_faire"));
            EXPECT_NE(a_faire, nullptr);
            if (!a_faire) return {modele, 0};
            test::DemandesScriptees q;
            q.cliquer(Q("Créer et émettre maintenant")).cliquer(QMessageBox::Ok);
            fen->_executer_due(a_faire->item(0));
            EXPECT_EQ(q.boites().back().titre, Q("Émise"));
            return {modele, base().valeur("SELECT id FROM facture WHERE facture_liee_id=?", {modele}).entier()};
        }
        }
        return {0, 0};
    }
};

TEST_P(Derivation, LeDocumentPorteSaConditionEtSonEcheance) {
    const Cas& k = GetParam();
    // Roy's exemption as an issued invoice of his freezes it.
    const std::int64_t reference = emis("facture", "Net 15", 15);
    const std::string exoneration = champ(reference, "exoneration_figee").texte();
    ASSERT_FALSE(exoneration.empty());

    const auto [source, document] = deriver(k);
    ASSERT_NE(document, 0);
    const bool note = k.voie == Voie::note_credit;
    const std::optional<std::string> echeance =
        k.jours ? std::optional(iso(AUJOURDHUI.addDays(*k.jours))) : std::nullopt;

    // The draft, as the engine made it and as the editor shows it.
    if (k.voie != Voie::recurrente_emise) {
        EXPECT_EQ(champ(document, "statut").texte(), "brouillon");
        EXPECT_EQ(champ(document, "condition_paiement").texte_opt(), k.condition ? std::optional<std::string>(k.condition)
                                                                                  : std::nullopt);
        EXPECT_EQ(champ(document, "date_echeance").texte_opt(), echeance);
        if (!note) {
            const app::editeur::EditeurFacture e(base(), document);
            EXPECT_EQ(e.condition->currentText(), Q(k.condition));
            EXPECT_EQ(e.date_em->date(), AUJOURDHUI);
            EXPECT_EQ(e.date_ech->date(), AUJOURDHUI.addDays(*k.jours));
        }
        emettre_par_l_editeur(base(), document, k.voie == Voie::recurrente_preparee);
    }

    // Issued: every field as the derivation carries it.
    EXPECT_EQ(champ(document, "statut").texte(), "emise");
    EXPECT_EQ(champ(document, "type_doc").texte(), note ? "note_credit" : "facture");
    EXPECT_EQ(champ(document, "client_id").entier(), roy_);
    EXPECT_EQ(champ(document, "date_emission").texte(), iso(AUJOURDHUI));
    EXPECT_EQ(champ(document, "condition_paiement").texte_opt(),
              k.condition ? std::optional<std::string>(k.condition) : std::nullopt);
    EXPECT_EQ(champ(document, "date_echeance").texte_opt(), echeance);
    EXPECT_EQ(champ(document, "note_client").texte(), NOTE);
    EXPECT_EQ(champ(document, "bon_commande").texte_opt(),
              k.bon_commande ? std::optional<std::string>(BON) : std::nullopt);
    EXPECT_EQ(champ(document, "exoneration_figee").texte(), exoneration);
    const auto lignes =
        base().executer("SELECT description, quantite, prix_unitaire, montant FROM ligne_facture WHERE facture_id=?",
                        {document}).lignes;
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0]["description"].texte(), "Pose de céramique");
    EXPECT_EQ(lignes[0]["montant"].decimal(), D("200.00"));
    EXPECT_EQ(champ(document, "total").decimal(), D("200.00"));

    // On paper: the condition and the due date that agree, or neither on a
    // credit note; the exemption in every case.
    const QString html = app::apercu::construire_html(base(), document);
    EXPECT_TRUE(html.contains(QString::fromStdString(exoneration))) << html.toStdString();
    EXPECT_FALSE(html.contains(Q("Payable à la réception"))) << html.toStdString();
    if (note) {
        EXPECT_FALSE(html.contains(Q("Conditions :"))) << html.toStdString();
        EXPECT_FALSE(html.contains(Q("payer avant"))) << html.toStdString();
    } else {
        EXPECT_TRUE(html.contains(Q("Conditions : ") + Q(k.condition))) << html.toStdString();
        EXPECT_TRUE(html.contains(Q("À payer avant le : ") + QString::fromStdString(*echeance))) << html.toStdString();
    }

    // Before its due date it is to receive; the day after, late everywhere.
    choisir(document);
    EXPECT_EQ(onglet_->tbl()->item(rangee_de(document), 0)->data(app::onglets::ROLE_STATUT).toString(),
              note ? "note_credit" : "a_recevoir");
    const QDate lendemain = AUJOURDHUI.addDays(k.jours.value_or(0) + 1);
    moteur::horloge::fixer(QDateTime(lendemain, QTime(9, 0)));
    choisir(document);
    const int r = rangee_de(document);
    ASSERT_GE(r, 0);
    EXPECT_EQ(onglet_->tbl()->item(r, 0)->data(app::onglets::ROLE_STATUT).toString(), note ? "note_credit" : "en_retard");
    if (!note) {
        EXPECT_EQ(onglet_->tbl()->item(r, 6)->foreground().color(), QColor(QStringLiteral("#B42318")));
    }
    const factures::TableauBord tb = factures::tableau_bord(base());
    EXPECT_EQ(tb.nb_retard, note ? 0 : 1);
    EXPECT_EQ(tb.en_retard, note ? Decimal() : D("200.00"));
    {
        QSignalSpy relance(onglet_.get(), &OngletFactures::courriel_relance);
        test::DemandesScriptees q;
        if (note) q.cliquer(QMessageBox::Ok);
        onglet_->relancer_sel();
        if (note) {
            EXPECT_EQ(q.boite_no(0).titre, Q("Relancer"));
            EXPECT_EQ(relance.size(), 0);
        } else {
            ASSERT_EQ(relance.size(), 1);
            EXPECT_TRUE(relance[0][2].toString().contains(Q("échue le ") + QString::fromStdString(*echeance) +
                                                          Q(", dont le solde est de 200.00 $.")))
                << relance[0][2].toString().toStdString();
        }
    }
    moteur::horloge::fixer(QDateTime(lendemain.addDays(30), QTime(9, 0)));
    const auto retard = moteur::a_faire::factures_en_retard(base());
    ASSERT_EQ(retard.size(), note ? 0u : 1u);
    if (!note) {
        EXPECT_EQ(retard[0]["id"].entier(), document);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, Derivation,
    ::testing::Values(
        Cas{"soumission_convertie", Voie::conversion, "Virement Interac", 0, "Virement Interac", 0, true},
        Cas{"copie", Voie::copie, "Net 15", 15, "Net 15", 15, false},
        Cas{"copie_sans_condition", Voie::copie, nullptr, 10, "Net 30", 30, false},
        Cas{"copie_condition_sans_jours", Voie::copie, "Selon entente", 20, "Selon entente", 20, false},
        Cas{"recurrente_preparee", Voie::recurrente_preparee, "Net 15", 15, "Net 15", 15, true},
        Cas{"recurrente_emise", Voie::recurrente_emise, "Net 15", 15, "Net 15", 15, true},
        Cas{"recurrente_emise_sans_condition", Voie::recurrente_emise, nullptr, 10, "Net 30", 30, true},
        Cas{"note_credit", Voie::note_credit, "Net 15", 15, nullptr, std::nullopt, false}),
    [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });

// ------------------------------------------------------------ apart

// A client that demands a purchase order: an occurrence issued at once
// without one is refused as the editor's issue refuses it, and leaves
// nothing behind; the template's order goes on every occurrence.
TEST_F(DocumentsDerives, UneOccurrenceEmiseExigeLeBonDeCommandeDuClient) {
    base().executer("UPDATE client SET po_obligatoire=1 WHERE id=?", {roy_});
    base().commit();
    const std::int64_t modele = enregistrer("facture", "Net 15", 15, true);
    base().executer("UPDATE facture SET bon_commande=NULL WHERE id=?", {modele});
    base().commit();
    app::parametres::FenetreRecurrences fenetre(*source, {});
    const auto executer = [&] {
        fenetre.table->setCurrentCell(0, 0);
        test::DemandesScriptees q;
        q.cliquer(Q("Créer et émettre maintenant")).cliquer(QMessageBox::Ok);
        fenetre._executer();
        return q.boites().back();
    };
    const app::Boite refus = executer();
    EXPECT_EQ(refus.titre, Q("Récurrente"));
    EXPECT_EQ(refus.texte, Q("Ce client exige un bon de commande : inscrivez-le sur la facture récurrente, ou "
                             "préparez le brouillon et inscrivez-le avant de l'émettre."));
    EXPECT_EQ(base().valeur("SELECT COUNT(*) FROM facture").entier(), 1);
    EXPECT_EQ(champ(modele, "prochaine_echeance").texte(), "2026-06-01");

    base().executer("UPDATE facture SET bon_commande='PO-2026' WHERE id=?", {modele});
    base().commit();
    EXPECT_EQ(executer().titre, Q("Émise"));
    const std::int64_t occurrence = base().valeur("SELECT id FROM facture WHERE facture_liee_id=?", {modele}).entier();
    EXPECT_EQ(champ(occurrence, "statut").texte(), "emise");
    EXPECT_EQ(champ(occurrence, "bon_commande").texte(), "PO-2026");
}

// Issued on another day than today, an occurrence is due from that day.
TEST_F(DocumentsDerives, UneOccurrenceEstDueSelonSaDateDEmission) {
    const std::int64_t modele = enregistrer("facture", "Net 15", 15, true);
    factures::executer_recurrente_emettre(base(), modele, std::string("2026-06-10"));
    const std::int64_t occurrence = base().valeur("SELECT id FROM facture WHERE facture_liee_id=?", {modele}).entier();
    EXPECT_EQ(champ(occurrence, "date_emission").texte(), "2026-06-10");
    EXPECT_EQ(champ(occurrence, "date_echeance").texte(), "2026-06-25");
}

// A draft an older version left without condition or due date opens with
// the company's usual condition and the due date it gives, which saving
// then stores: never the list's first entry beside a date 30 days on.
TEST_F(DocumentsDerives, UnBrouillonSansConditionPrendCelleDeLEntreprise) {
    const std::int64_t brouillon = factures::creer_brouillon(base(), roy_);
    factures::ajouter_ligne(base(), brouillon, std::string("Pose"), D("1"), D("50.00"));
    const std::int64_t interac = factures::creer_brouillon(base(), roy_);
    base().executer("UPDATE facture SET condition_paiement='Virement Interac' WHERE id=?", {interac});
    base().commit();
    {
        app::editeur::EditeurFacture e(base(), brouillon);
        EXPECT_EQ(e.condition->currentText(), Q("Net 30"));
        EXPECT_EQ(e.date_ech->date(), AUJOURDHUI.addDays(30));
        ASSERT_TRUE(e._enregistrer());
    }
    EXPECT_EQ(champ(brouillon, "condition_paiement").texte(), "Net 30");
    EXPECT_EQ(champ(brouillon, "date_echeance").texte(), "2026-07-15");

    // A stored condition without a due date: the date follows it.
    app::editeur::EditeurFacture e(base(), interac);
    EXPECT_EQ(e.condition->currentText(), Q("Virement Interac"));
    EXPECT_EQ(e.date_ech->date(), AUJOURDHUI);
}

// Occurrences an older version issued at once, without a due date: the ones
// still owed get the due date of the condition they print, from their issue
// date, when the list gives it days; paid ones and other invoices stay.
class OccurrencesBaseAncienne : public test::EnvironnementTest {};

TEST_F(OccurrencesBaseAncienne, LesOccurrencesDuesRecoiventLeurEcheance) {
    // The program's scripts before the one that gives them, as an older
    // program had them.
    bd::Connexion c = bd::connexion(chemin("donnees.db"));
    ASSERT_GT(test::migrer_avant(c, QStringLiteral("_echeance_occurrences.sql"), chemin("scripts"), chemin("copies")), 0);

    c.executer("INSERT INTO emetteur (nom_legal, regime, conditions_paiement) VALUES ('A', 'petit_fournisseur', 'Net 30')");
    const std::int64_t modele =
        c.executer("INSERT INTO facture (client_id, type_doc, est_recurrente) VALUES (1, 'facture', 1)").dernier_id;
    const auto inserer = [&](const char* statut, std::optional<std::int64_t> lie, const char* condition,
                             const char* echeance) {
        return c
            .executer("INSERT INTO facture (client_id, type_doc, statut, numero, date_emission, total, "
                      "facture_liee_id, condition_paiement, date_echeance) VALUES (1, 'facture', ?, 'N', '2025-03-01', "
                      "'10', ?, ?, ?)",
                      {statut, lie, condition ? bd::Valeur(condition) : bd::Valeur(),
                       echeance ? bd::Valeur(echeance) : bd::Valeur()})
            .dernier_id;
    };
    const struct {
        std::int64_t id;
        std::optional<std::string> echeance;
    } attendus[] = {
        {inserer("emise", modele, nullptr, nullptr), "2025-03-31"},                   // the company's Net 30
        {inserer("emise", modele, "Net 15", nullptr), "2025-03-16"},                  // its own condition
        {inserer("emise", modele, "Selon entente", nullptr), std::nullopt},           // a condition the list lacks
        {inserer("payee", modele, nullptr, nullptr), std::nullopt},                   // paid: as printed
        {inserer("emise", std::nullopt, nullptr, nullptr), std::nullopt},             // no occurrence
        {inserer("emise", modele, nullptr, "2025-04-15"), std::string("2025-04-15")}, // a due date kept
    };
    c.commit();

    moteur::migrations_moteur::appliquer_migrations(c, moteur::migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies"));
    for (const auto& a : attendus)
        EXPECT_EQ(c.valeur("SELECT date_echeance FROM facture WHERE id=?", {a.id}).texte_opt(), a.echeance) << a.id;
}

}  // namespace
