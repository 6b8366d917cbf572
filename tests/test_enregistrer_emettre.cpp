// Saving a document from the editor and issuing it: round trips of every
// header field and line, a failure part way that leaves the base as it was,
// what the typing teaches, new codes offered for the catalogue, and the
// issuing flow (numbers, frozen logo, tax numbers asked once, "Déjà payée",
// the recurring template's question).

#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/editeur/editeur_facture.h"
#include "app/editeur/emission.h"
#include "app/editeur/enregistrement.h"
#include "app/editeur/numeros_taxes.h"

#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/stockage/config.h"

#include "support/base_societe.h"
#include "support/demandes_scriptees.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

namespace {

namespace bd = moteur::bd;
namespace enr = moteur::enregistrement;
namespace factures = moteur::factures;
using factures::LigneSaisie;
using moteur::Decimal;

// Amounts are written as text and parsed to Decimal, so an expected value such as "114.98" never
// passes through a binary floating-point literal that could not hold it exactly.
Decimal D(const char* t) { return Decimal::depuis_texte(t); }

// Builds one typed line. With only a description, quantity and price it is a taxable service with
// no catalogue article. The nature comes before the article and the type here, because the tests
// vary it most easily that way, while the struct below wants it last.
LigneSaisie ligne(std::string description, const char* qte, const char* prix, std::string nature = "taxable",
                  std::optional<std::int64_t> article = std::nullopt, std::string type = "service") {
    // The initialiser is positional: type and nature are both strings, so swapping them would
    // still compile and would only show as wrong stored columns.
    return {std::move(description), D(qte), D(prix), article, std::move(type), std::move(nature)};
}

// Common ground for the tests below: a company registered for the Quebec taxes, one ordinary
// client and one catalogue article. Several tests count whole tables, for instance expecting
// exactly one row in facture, so SetUp must not create any document or delivery address of its
// own.
class EnregistrerEmettreTest : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        roy_ = s().client("Roy");
        // The hammer's price, nature and unit are deliberately distinct values: a test that saves
        // it at 0 and zero-rated can tell whether a column came from the typed line or from the
        // catalogue.
        marteau_ = c().executer("INSERT INTO article (code, description, type_art, unite, prix_unitaire, nature) "
                                "VALUES ('MRT', 'Marteau', 'bien', 'pièce', '25.00', 'taxable')")
                       .dernier_id;
        // Committed so that a save which rolls back in a test cannot take the client and the
        // article away with it.
        c().commit();
    }

    // Smallest header a save needs: a client and two dates. facture_id stays unset, so the first
    // save creates a row; a test that wants an update copies the returned id into the document
    // before saving again.
    enr::Document document(std::vector<LigneSaisie> lignes = {}) {
        enr::Document d;
        d.client_id = roy_;
        d.lignes = std::move(lignes);
        d.entete.date_emission = "2025-06-30";
        d.entete.date_echeance = "2025-07-30";
        return d;
    }
    // A column name cannot be a bound parameter, so it is joined into the SQL; the callers here
    // pass only names written in the tests. The id is bound. Numeric columns come back as text
    // too, hence comparisons with "1" or "0".
    std::string champ(std::int64_t id, const std::string& colonne) {
        return c().valeur("SELECT " + colonne + " FROM facture WHERE id=?", {id}).texte();
    }
    // Tells NULL apart from an empty text, which matters because a blank field must be stored as
    // NULL and not as ''.
    bool nul(std::int64_t id, const std::string& colonne) {
        return c().valeur("SELECT " + colonne + " FROM facture WHERE id=?", {id}).est_nul();
    }

    std::int64_t roy_ = 0;
    std::int64_t marteau_ = 0;
};

// ------------------------------------------------------------ engine save

TEST_F(EnregistrerEmettreTest, AllerRetourEntetesLignesLivraisonRecurrence) {
    // Three kinds of line in one document: an ordinary one worth 2 × 40.00 = 80, a text line that
    // carries no money, and a zero-rated one. The expected rows further down depend on this order.
    enr::Document d = document({ligne("Pose", "2", "40.00"), ligne("Note au client", "1", "0", "taxable", {}, "texte"),
                                ligne("Livres", "3", "10.00", "detaxee")});
    d.entete.note_client = "  Merci!\n ";
    // Nothing but white space: trimming leaves an empty text, which must end up as NULL. The
    // fields around it have spaces at the ends only, so their content must survive the same
    // trimming.
    d.entete.note_interne = " \n\t ";
    d.entete.bon_commande = " PO-7 ";
    d.entete.recurrente = true;
    d.entete.frequence = "mensuelle";
    d.entete.prochaine_echeance = "2025-07-30";
    // Given on purpose to a client who is not the occasional one; the save must drop it instead of
    // storing a second name beside Roy's.
    d.entete.nom_occasionnel = "Pas pour Roy";
    d.entete.livraison = true;
    d.entete.livre_a_nom = " Chantier ";
    // The line break is inside the text, so trimming must leave it alone.
    d.entete.livre_a_adresse = "1 rue du Port\nQuébec";
    d.entete.mode_livraison = "Messagerie";
    d.entete.livre_note = "Porte arrière";
    d.entete.condition_paiement = "  Net 30 ";
    const enr::Resultat r = enr::enregistrer_brouillon(c(), d);
    c().commit();
    ASSERT_TRUE(r.cree);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE id=?", {r.facture_id}), 1);

    EXPECT_EQ(champ(r.facture_id, "note_client"), "Merci!");
    EXPECT_TRUE(nul(r.facture_id, "note_interne"));
    EXPECT_EQ(champ(r.facture_id, "bon_commande"), "PO-7");
    EXPECT_EQ(champ(r.facture_id, "est_recurrente"), "1");
    EXPECT_EQ(champ(r.facture_id, "frequence"), "mensuelle");
    EXPECT_EQ(champ(r.facture_id, "prochaine_echeance"), "2025-07-30");
    EXPECT_TRUE(nul(r.facture_id, "nom_occasionnel")) << "Roy n'est pas le client occasionnel";
    EXPECT_EQ(champ(r.facture_id, "livre_a_nom"), "Chantier");
    EXPECT_EQ(champ(r.facture_id, "livre_a_adresse"), "1 rue du Port\nQuébec");
    EXPECT_EQ(champ(r.facture_id, "mode_livraison"), "Messagerie");
    EXPECT_EQ(champ(r.facture_id, "livre_note"), "Porte arrière");
    EXPECT_EQ(champ(r.facture_id, "condition_paiement"), "Net 30");
    EXPECT_EQ(champ(r.facture_id, "date_emission"), "2025-06-30");
    EXPECT_EQ(champ(r.facture_id, "date_echeance"), "2025-07-30");
    EXPECT_TRUE(nul(r.facture_id, "total")) << "un brouillon n'a pas de totaux";

    // Ordered by position, so index 0 is the first line typed. The loop at the end checks that
    // positions run 1, 2, 3 without a gap.
    const auto lignes = c().executer("SELECT position, description, quantite, prix_unitaire, nature, type_fige, montant "
                                     "FROM ligne_facture WHERE facture_id=? ORDER BY position",
                                     {r.facture_id})
                            .lignes;
    ASSERT_EQ(lignes.size(), 3U);
    EXPECT_EQ(lignes[0]["montant"].decimal(), D("80"));
    EXPECT_EQ(lignes[1]["type_fige"].texte(), "texte");
    EXPECT_EQ(lignes[1]["montant"].decimal(), D("0"));
    EXPECT_EQ(lignes[2]["nature"].texte(), "detaxee");
    for (std::size_t i = 0; i < lignes.size(); ++i) EXPECT_EQ(lignes[i]["position"].entier(), int(i) + 1);

    // A second save updates the same row; the delivery box unchecked empties
    // the four delivery columns, a quote never recurs.
    d.facture_id = r.facture_id;
    // The document still holds the delivery texts, the frequency and the next date from the first
    // save. Only the two flags change, which proves that the flags decide what is written and not
    // whether the texts are empty.
    d.entete.livraison = false;
    d.entete.recurrente = false;
    // One line in place of three: the count of 1 further down shows that a save replaces the
    // stored lines and does not append to them.
    d.lignes = {ligne("Seule", "1", "5")};
    const enr::Resultat r2 = enr::enregistrer_brouillon(c(), d);
    c().commit();
    EXPECT_FALSE(r2.cree);
    EXPECT_EQ(r2.facture_id, r.facture_id);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=?", {r.facture_id}), 1);
    for (const char* col : {"livre_a_nom", "livre_a_adresse", "mode_livraison", "livre_note", "frequence",
                            "prochaine_echeance"}) {
        EXPECT_TRUE(nul(r.facture_id, col)) << col;
    }
    EXPECT_EQ(champ(r.facture_id, "est_recurrente"), "0");
}

TEST_F(EnregistrerEmettreTest, ClientOccasionnelGardeSonNomSansApprendreLAdresse) {
    // The optional is dereferenced without a check, so this test relies on a new base already
    // having an occasional client.
    const std::int64_t occ = *enr::client_occasionnel(c());
    enr::Document d = document({ligne("Café", "1", "3")});
    d.client_id = occ;
    d.entete.nom_occasionnel = " Passant ";
    d.entete.livraison = true;
    d.entete.livre_a_nom = "Passant";
    d.entete.mode_livraison = "Vélo";
    const enr::Resultat r = enr::enregistrer_brouillon(c(), d);
    c().commit();
    EXPECT_EQ(champ(r.facture_id, "nom_occasionnel"), "Passant");
    // The delivery mode is still learnt, since it belongs to a list shared by all clients, whereas
    // the address book row would be tied to a client who stands for many passers-by.
    EXPECT_EQ(r.mode_appris, std::optional<std::string>("Vélo"));
    EXPECT_FALSE(r.adresse_apprise);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM adresse_livraison"), 0);
}

TEST_F(EnregistrerEmettreTest, NatureExpliciteEtPrixZeroVolontaireGardesJusquALEmission) {
    // The editor showed a catalogue hammer given away and zero-rated: that is
    // what is stored and issued, not the catalogue's price and nature.
    enr::Document d = document({ligne("Marteau (détaxée)", "1", "0", "detaxee", marteau_, "bien"),
                                ligne("Pose", "1", "100.00")});
    const enr::Resultat r = enr::enregistrer_brouillon(c(), d);
    c().commit();
    // Selecting by article_id finds the hammer's line without depending on its position.
    const auto l = c().premiere("SELECT * FROM ligne_facture WHERE facture_id=? AND article_id=?", {r.facture_id, marteau_});
    ASSERT_TRUE(l);
    EXPECT_EQ((*l)["nature"].texte(), "detaxee");
    EXPECT_EQ((*l)["prix_unitaire"].decimal(), D("0"));
    // Price and nature come from the typed line, but the code and the unit are copied from the
    // catalogue: the document never supplied "MRT" or "pièce".
    EXPECT_EQ((*l)["code_fige"].texte(), "MRT");
    EXPECT_EQ((*l)["unite_figee"].texte(), "pièce");

    factures::finaliser(c(), r.facture_id, "2025-06-30");
    // The hammer adds nothing. On the 100.00 of "Pose", GST at 5% is 5.00 and QST at 9.975% is
    // 9.975, rounded to 9.98, which gives 114.98. Had issuing gone back to the catalogue's 25.00
    // taxable, the total would be higher.
    EXPECT_EQ(c().valeur("SELECT total FROM facture WHERE id=?", {r.facture_id}).decimal(), D("114.98"));
    EXPECT_EQ(c().valeur("SELECT nature FROM ligne_facture WHERE facture_id=? AND article_id=?",
                         {r.facture_id, marteau_})
                  .texte(),
              "detaxee");
}

// Every text of the header is bounded like the other texts of its kind:
// one character too many is refused with a sentence naming the field and
// nothing is written; at the limit (spaces around aside) it is stored.
TEST_F(EnregistrerEmettreTest, LesTextesDeLEnteteSontBornes) {
    using Champ = std::optional<std::string> enr::Entete::*;
    // Each row pairs a header field, reached by pointer to member, with its column, its limit and
    // the exact refusal. A new bounded text needs only a new row, and the loop then checks both
    // sides of its limit.
    const struct {
        Champ champ;
        const char* colonne;
        std::size_t max;
        const char* phrase;
    } cas[] = {
        {&enr::Entete::note_client, "note_client", 5000, "La note au client : 5 000 caractères au plus."},
        {&enr::Entete::note_interne, "note_interne", 5000, "La note interne : 5 000 caractères au plus."},
        {&enr::Entete::bon_commande, "bon_commande", 500, "Le bon de commande : 500 caractères au plus."},
        {&enr::Entete::livre_a_nom, "livre_a_nom", 200, "Le nom de livraison : 200 caractères au plus."},
        {&enr::Entete::livre_a_adresse, "livre_a_adresse", 5000, "L'adresse de livraison : 5 000 caractères au plus."},
        {&enr::Entete::mode_livraison, "mode_livraison", 200, "Le mode de livraison : 200 caractères au plus."},
        {&enr::Entete::livre_note, "livre_note", 5000, "La note de livraison : 5 000 caractères au plus."},
        {&enr::Entete::condition_paiement, "condition_paiement", 200, "La condition de paiement : 200 caractères au plus."},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.colonne);
        enr::Document d = document({ligne("Pose", "1", "10")});
        // Without the delivery flag the four delivery columns are emptied, and the read at the
        // limit could not find the text again.
        d.entete.livraison = true;
        // One character over the limit once trimmed: for bon_commande, 501 letters with two spaces
        // on each side.
        d.entete.*k.champ = "  " + std::string(k.max + 1, 'x') + "  ";
        try {
            enr::enregistrer_brouillon(c(), d);
            ADD_FAILURE() << "accepté";
        } catch (const moteur::ErreurValidation& e) {
            EXPECT_EQ(std::string(e.what()), k.phrase);
        }
        // Committing after the refusal would make permanent anything the save had left pending, so
        // the count of 0 proves that nothing was.
        c().commit();
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), 0);
        // Raw length is four over the limit, 504 for a limit of 500, yet it must pass: the length
        // is measured after trimming.
        d.entete.*k.champ = "  " + std::string(k.max, 'x') + "  ";
        const enr::Resultat r = enr::enregistrer_brouillon(c(), d);
        c().commit();
        EXPECT_EQ(champ(r.facture_id, k.colonne), std::string(k.max, 'x'));
        // Lines go before the documents they refer to, and both must go: the next round again
        // expects no document at all after its refusal.
        c().executer("DELETE FROM ligne_facture");
        c().executer("DELETE FROM facture");
        c().commit();
    }
    enr::Document d = document({ligne("Pose", "1", "10")});
    // The control character survives trimming even at the end of the text, so it has to be refused
    // by name. It also closes the literal because a hex escape would swallow any hexadecimal digit
    // written after it.
    d.entete.note_client = "Merci\x07";
    try {
        enr::enregistrer_brouillon(c(), d);
        ADD_FAILURE() << "caractère de contrôle accepté";
    } catch (const moteur::ErreurValidation& e) {
        EXPECT_EQ(std::string(e.what()),
                  "La note au client contient un caractère invisible (caractère de contrôle) : retirez-le.");
    }
}

TEST_F(EnregistrerEmettreTest, EchecEnCoursLaisseLaBaseCommeAvant) {
    // A first save that dies on its last line (an article gone from the
    // catalogue) leaves no row, no line and nothing learnt, even after a
    // later unrelated commit.
    enr::Document d = document({ligne("Pose", "1", "10"), ligne("Fantôme", "1", "1", "taxable", 9999)});
    // A condition the base does not know yet: a successful save would add it to the list, so its
    // absence later shows that learning is undone together with the rows.
    d.entete.condition_paiement = "Net 45";
    // The first line is valid on purpose: the failure comes from the second, when part of the
    // document may already have been written.
    EXPECT_THROW(enr::enregistrer_brouillon(c(), d), moteur::ErreurValidation);
    c().commit();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM condition_paiement WHERE nom='Net 45'"), 0);

    // An existing draft keeps its lines and header.
    d.lignes = {ligne("Pose", "1", "10")};
    d.entete.bon_commande = "A";
    const enr::Resultat r = enr::enregistrer_brouillon(c(), d);
    c().commit();
    d.facture_id = r.facture_id;
    d.entete.bon_commande = "B";
    d.lignes = {ligne("Autre", "1", "1"), ligne("Fantôme", "1", "1", "taxable", 9999)};
    // "Autre" is valid and would replace "Pose" if the save were kept up to its point of failure.
    // Finding "Pose", a single line in the table and the order number "A" shows that header and
    // lines were restored together.
    EXPECT_THROW(enr::enregistrer_brouillon(c(), d), moteur::ErreurValidation);
    c().commit();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=? AND description='Pose'", {r.facture_id}), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture"), 1);
    EXPECT_EQ(champ(r.facture_id, "bon_commande"), "A");
}

TEST_F(EnregistrerEmettreTest, ApprendUneFoisConditionModeEtAdresse) {
    enr::Document d = document({ligne("Pose", "1", "10")});
    d.entete.condition_paiement = "  Net 45 ";
    d.entete.livraison = true;
    d.entete.mode_livraison = "Camion";
    d.entete.livre_a_nom = "Chantier";
    const enr::Resultat r1 = enr::enregistrer_brouillon(c(), d);
    EXPECT_EQ(r1.mode_appris, std::optional<std::string>("Camion"));
    EXPECT_TRUE(r1.adresse_apprise);
    d.facture_id = r1.facture_id;
    // Run before the commit: the second save must see what the first one learnt in the same open
    // transaction, otherwise the mode and the address would be added twice.
    const enr::Resultat r2 = enr::enregistrer_brouillon(c(), d);
    c().commit();
    EXPECT_FALSE(r2.mode_appris);
    EXPECT_FALSE(r2.adresse_apprise);
    // The number in the name is not interpreted: "Net 45" is learnt with jours=0, not 45.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM condition_paiement WHERE nom='Net 45' AND jours=0 AND ordre=99"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM mode_livraison WHERE nom='Camion' AND ordre=99"), 1);
    // A name alone is enough to teach an address; the missing address text is stored as NULL. The
    // row belongs to Roy and remembers the mode used with it.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM adresse_livraison WHERE client_id=? AND nom='Chantier' AND adresse IS NULL "
                      "AND mode='Camion'",
                      {roy_}),
              1);

    // A withdrawn address of the book is not added again; without the
    // delivery box nothing of the delivery is learnt.
    c().executer("UPDATE adresse_livraison SET actif=0");
    // The withdrawn row still counts as known. Looking only at active rows would bring back an
    // address the user had removed.
    EXPECT_FALSE(enr::enregistrer_brouillon(c(), d).adresse_apprise);
    d.entete.livraison = false;
    d.entete.mode_livraison = "Traîneau";
    d.entete.livre_a_nom = "Ailleurs";
    // A payment condition has nothing to do with delivery, so this one is learnt even though the
    // box is unchecked, unlike the mode and the name above.
    d.entete.condition_paiement = "Net 90";
    enr::enregistrer_brouillon(c(), d);
    c().commit();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM mode_livraison WHERE nom='Traîneau'"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM adresse_livraison"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM condition_paiement WHERE nom='Net 90'"), 1);
}

TEST_F(EnregistrerEmettreTest, LaNoteInterneSEcritSeuleQuelQueSoitLeStatut) {
    const std::int64_t brouillon = enr::enregistrer_brouillon(c(), document({ligne("Pose", "1", "10")})).facture_id;
    const std::int64_t emise = enr::enregistrer_brouillon(c(), document({ligne("Pose", "1", "10")})).facture_id;
    factures::finaliser(c(), emise, "2025-06-30");
    c().commit();
    for (const std::int64_t id : {brouillon, emise}) {
        SCOPED_TRACE(id);
        // Read before the note is written and compared afterwards, so that writing a note on an
        // issued invoice is shown not to disturb its total.
        const std::string total = champ(id, "total");
        enr::ecrire_note_interne(c(), id, "  Appeler avant \n");
        EXPECT_TRUE(c().transaction_ouverte()) << "the caller commits";
        c().commit();
        EXPECT_EQ(champ(id, "note_interne"), "Appeler avant");
        enr::ecrire_note_interne(c(), id, " \n\t ");
        c().commit();
        EXPECT_TRUE(nul(id, "note_interne"));
        EXPECT_EQ(champ(id, "total"), total);
    }
    EXPECT_EQ(champ(emise, "statut"), "emise");

    // Three refusals: one character too many, a control character, and an id that no document has.
    // The first two use the same sentences as the full save, so both paths must keep the same
    // rule.
    const struct {
        std::int64_t id;
        std::string note;
        const char* phrase;
    } refus[] = {
        {brouillon, std::string(5001, 'x'), "La note interne : 5 000 caractères au plus."},
        {brouillon, "Appeler\x07", "La note interne contient un caractère invisible (caractère de contrôle) : retirez-le."},
        {9999, "Appeler", "Document inconnu"},
    };
    for (const auto& k : refus) {
        try {
            enr::ecrire_note_interne(c(), k.id, k.note);
            ADD_FAILURE() << "accepté : " << k.phrase;
        } catch (const moteur::ErreurValidation& e) {
            EXPECT_EQ(std::string(e.what()), k.phrase);
        }
    }
    c().commit();
    // The loop above left both notes at NULL, so any note found here could only come from a
    // refused call.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE note_interne IS NOT NULL"), 0);
}

// ------------------------------------------------------------ the editor's save

class SaveFenetreTest : public EnregistrerEmettreTest {
protected:
    // Plays the editor's part: it hands over the client and a reader for the rest, since saving
    // calls lire itself and must cope with it throwing.
    app::editeur::Formulaire formulaire(std::vector<LigneSaisie> lignes) {
        app::editeur::Formulaire f;
        f.client_id = roy_;
        app::editeur::Saisie saisie{std::move(lignes), {}, {}};
        saisie.entete.date_emission = "2025-06-30";
        saisie.entete.date_echeance = "2025-07-30";
        // The closure owns a copy of the entry, so it can be called again for a second save and
        // stays valid after this function has returned.
        f.lire = [saisie] { return saisie; };
        return f;
    }
    QWidget fenetre_;
};

TEST_F(SaveFenetreTest, NouveauxCodesOffertsUneFoisEtCreesAvecLeDocument) {
    app::editeur::Formulaire f = formulaire({ligne("Vis inox", "3", "0.25")});
    const std::string longue(70, 'x');
    // Six codes, three questions. "MRT" is flagged as known, the empty code has nothing to create,
    // and " VIS " is the first code again once trimmed. That leaves VIS, LONG and NON, in that
    // order.
    f.codes = {{"VIS", false, "Vis inox (détaxée)", "0,25", "bien", "detaxee"},
               {"MRT", true, "Marteau", "25", "bien", "taxable"},
               {"", false, "sans code", "1", "service", "taxable"},
               {" VIS ", false, "Autre vis", "9", "bien", "taxable"},
               {"LONG", false, QString::fromStdString(longue), "abc", "texte", "exoneree"},
               {"NON", false, "Refusé", "1", "service", "taxable"}};
    test::DemandesScriptees q;
    // Answers are consumed in the order the questions appear: yes to VIS, yes to LONG, no to NON.
    // Changing the order of the codes means changing this line as well.
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes).cliquer(QMessageBox::No);
    std::optional<std::int64_t> fid;
    int sauve = 0;
    ASSERT_TRUE(app::editeur::enregistrer(&fenetre_, c(), fid, f, {{}, {}, [&] { ++sauve; }, {}}));
    ASSERT_TRUE(fid);
    EXPECT_EQ(sauve, 1);
    ASSERT_EQ(q.boites().size(), 3U);
    EXPECT_EQ(q.boite_no(0).titre, "Nouveau code");
    // The price was typed with a comma, "0,25", and is shown and stored as 0.25.
    EXPECT_EQ(q.boite_no(0).texte, "« VIS » n'est pas au catalogue.\nCréer cet article (Vis inox (détaxée), 0.25\u00a0$)?");
    // "abc" is not a number and becomes 0.00 instead of blocking the save. The 70-character
    // description is cut to 40 in the question.
    EXPECT_EQ(q.boite_no(1).texte, QString("« LONG » n'est pas au catalogue.\nCréer cet article (%1, 0.00\u00a0$)?")
                                       .arg(QString(40, 'x')));
    const auto vis = c().premiere("SELECT * FROM article WHERE code='VIS'");
    ASSERT_TRUE(vis);
    EXPECT_EQ((*vis)["type_art"].texte(), "bien");
    EXPECT_EQ((*vis)["nature"].texte(), "detaxee");
    EXPECT_EQ((*vis)["unite"].texte(), "unité");
    EXPECT_EQ((*vis)["prix_unitaire"].decimal(), D("0.25"));
    const auto lg = c().premiere("SELECT * FROM article WHERE code='LONG'");
    ASSERT_TRUE(lg);
    // The short label keeps 60 of the 70 characters, while the description keeps them all. The
    // line's type "texte" is no type for an article, so the article is created as a service.
    EXPECT_EQ((*lg)["libelle_court"].texte(), std::string(60, 'x'));
    EXPECT_EQ((*lg)["description"].texte(), longue);
    EXPECT_EQ((*lg)["type_art"].texte(), "service");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM article WHERE code='NON'"), 0);

    // Saved again: the same code now exists and the catalogue refuses it.
    f.codes = {{"VIS", false, "Vis", "1", "bien", "taxable"}};
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    // An article that cannot be created does not fail the save: the document is already stored,
    // and fid makes this an update, hence still one row in facture.
    ASSERT_TRUE(app::editeur::enregistrer(&fenetre_, c(), fid, f));
    // Boxes 0 to 2 belong to the first save and box 3 is the new question, so the catalogue's
    // warning is box 4.
    EXPECT_EQ(q.boite_no(4).titre, "Catalogue");
    EXPECT_EQ(q.boite_no(4).texte, "« VIS » n'a pas pu être créé (code en double?).");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), 1);
}

TEST_F(SaveFenetreTest, RefusSansClientOuLigneIlliseRienEcrit) {
    test::DemandesScriptees q;
    std::optional<std::int64_t> fid;
    app::editeur::Formulaire f = formulaire({ligne("Pose", "1", "1")});
    // Checked with valid lines, so the missing client is the only possible reason for the refusal.
    f.client_id.reset();
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(app::editeur::enregistrer(&fenetre_, c(), fid, f));
    EXPECT_EQ(q.boite_no(0).titre, "Client");
    EXPECT_EQ(q.boite_no(0).texte, "Choisissez un client (tapez pour chercher) ou créez-le.");

    f.client_id = roy_;
    // A reader that throws stands for a cell that cannot be parsed. Its message reaches the user
    // unchanged under the title "Lignes", and fid stays empty because no row was created.
    f.lire = []() -> app::editeur::Saisie { throw moteur::ErreurValidation("Nombre invalide : « deux »"); };
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(app::editeur::enregistrer(&fenetre_, c(), fid, f));
    EXPECT_EQ(q.boite_no(1).titre, "Lignes");
    EXPECT_EQ(q.boite_no(1).texte, "Nombre invalide : « deux »");
    EXPECT_FALSE(fid);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), 0);
}

TEST_F(SaveFenetreTest, EchecOublieLIdCreeEtNeLaisseRienEnAttente) {
    test::DemandesScriptees q;
    std::optional<std::int64_t> fid;
    // The first line can be stored and the second cannot, so a row may already exist when the
    // engine refuses.
    app::editeur::Formulaire f = formulaire({ligne("Pose", "1", "1"), ligne("Fantôme", "1", "1", "taxable", 4242)});
    // The engine's refusal is a sentence for the user, not an unexpected error.
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(app::editeur::enregistrer(&fenetre_, c(), fid, f));
    EXPECT_EQ(q.boite_no(0).titre, "Lignes");
    EXPECT_EQ(q.boite_no(0).texte, "Article inconnu");
    // If the id of the undone row were kept, the next save would try to update a document that
    // does not exist.
    EXPECT_FALSE(fid);
    EXPECT_FALSE(c().transaction_ouverte());
    // Another action commits: still nothing of the failed save.
    c().executer("INSERT INTO config (cle, valeur) VALUES ('x', '1')");
    c().commit();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ligne_facture"), 0);
}

// ------------------------------------------------------------ issuing

class EmissionTest : public SaveFenetreTest {
protected:
    // An editor stand-in: its save, its fields, and what the flow asked of it.
    app::editeur::HoteEmission hote(std::vector<LigneSaisie> lignes, std::string type_doc = "facture") {
        // Fills the host that the issuing flow talks to. Its callbacks capture the fixture and
        // read its members when called, so a test can change modele_, po_ or fid_ after this
        // returns; the host must not outlive the fixture. fid_ is left as it is, which lets a test
        // issue a draft that already exists.
        type_doc_ = type_doc;
        formulaire_ = formulaire(std::move(lignes));
        formulaire_.type_doc = type_doc;
        app::editeur::HoteEmission h;
        h.fenetre = &fenetre_;
        h.conn = &c();
        h.type_doc = type_doc;
        // The real editor save runs here, not a stub. It receives fid_ by reference: empty, it
        // creates the draft and fills it; set, it updates that draft.
        h.enregistrer = [this] {
            ++sauvegardes_;
            return app::editeur::enregistrer(&fenetre_, c(), fid_, formulaire_);
        };
        h.facture_id = [this] { return fid_; };
        h.modele = [this] { return modele_; };
        h.po_obligatoire = [this] { return po_obligatoire_; };
        h.po = [this] { return po_; };
        h.date_emission = [] { return QStringLiteral("2025-06-30"); };
        // Only the form's status changes here. It is what makes a later save of the same form
        // write nothing.
        h.marquer_emise = [this] { formulaire_.statut = "emise"; };
        h.montrer_apercu = [this](std::int64_t id, bool payee) { apercus_.emplace_back(id, payee); };
        h.accepter = [this] { ++acceptee_; };
        return h;
    }
    // The confirmation answered Yes, with "Déjà payée" ticked or not.
    static std::function<int(QDialog&)> confirmer(bool payee) {
        // The cast is to a reference, so any other dialog turning up at this point throws instead
        // of being answered by mistake. The check box is optional because not every confirmation
        // offers it.
        return [payee](QDialog& d) {
            auto& boite = dynamic_cast<QMessageBox&>(d);
            EXPECT_EQ(boite.windowTitle(), "Finaliser");
            if (boite.checkBox() != nullptr) boite.checkBox()->setChecked(payee);
            return test::cliquer_bouton(boite, QStringLiteral("Finaliser"));
        };
    }

    std::string type_doc_;
    app::editeur::Formulaire formulaire_;
    // Empty until the first save. It links the save, the flow and the assertions, so a test that
    // issues several documents must reset it between them.
    std::optional<std::int64_t> fid_;
    bool modele_ = false;
    bool po_obligatoire_ = false;
    QString po_;
    int sauvegardes_ = 0;
    int acceptee_ = 0;
    std::vector<std::pair<std::int64_t, bool>> apercus_;
};

TEST_F(EmissionTest, NumeroSuivantSansTrouDocumentEtLogoFiges) {
    const auto logo = c().executer("INSERT INTO logo_archive (donnees, mime) VALUES (x'89504e47', 'image/png')").dernier_id;
    // The setting only points at the archive row; issuing must copy that id into the invoice,
    // which is checked as logo_id_fige.
    moteur::config::ecrire(c(), "logo", {{"logo_id", logo}});
    c().commit();
    for (int i = 1; i <= 2; ++i) {
        // Without this the second round would work on the invoice already issued in the first, and
        // no second number would be given.
        fid_.reset();
        formulaire_ = {};
        const auto h = hote({ligne("Pose", "1", "100")});
        test::DemandesScriptees q;
        q.executer_avec(confirmer(false));
        app::editeur::finaliser(h);
        ASSERT_TRUE(fid_);
        EXPECT_EQ(champ(*fid_, "statut"), "emise");
        // The loop counter is the expected sequence: 1, then 2, with no number lost in between.
        EXPECT_EQ(champ(*fid_, "sequence"), std::to_string(i));
        EXPECT_EQ(champ(*fid_, "logo_id_fige"), std::to_string(logo));
        EXPECT_EQ(champ(*fid_, "no_tps_fige"), "123456789 RT0001");
        EXPECT_EQ(apercus_.back(), std::make_pair(*fid_, false));
    }
    EXPECT_EQ(acceptee_, 2);
    // The editor knows: a later save of the issued invoice writes nothing.
    EXPECT_EQ(formulaire_.statut, "emise");
    EXPECT_TRUE(app::editeur::enregistrer(&fenetre_, c(), fid_, formulaire_));
}

TEST_F(EmissionTest, NumerosDeTaxesDemandesUneFoisPuisReessai) {
    // Both forms of a missing number, NULL and an empty text, must lead to the question.
    c().executer("UPDATE emetteur SET no_tps=NULL, no_tvq=''");
    c().commit();
    // One host serves both attempts: fid_ keeps the draft of the first, so the retry issues that
    // same draft.
    const auto h = hote({ligne("Pose", "1", "100")});
    {
        // "Plus tard": nothing stored, nothing issued, no message.
        test::DemandesScriptees q;
        // The first handler answers the confirmation, the second the tax number dialog, so the
        // numbers are asked for only after the user has agreed to issue.
        q.executer_avec(confirmer(false)).executer_avec([](QDialog&) { return int(QDialog::Rejected); });
        app::editeur::finaliser(h);
        // The confirmation is a message box too, but it was answered through executer_avec and is
        // not listed here; only boxes answered by cliquer are.
        EXPECT_EQ(q.boites().size(), 0U);
        EXPECT_EQ(champ(*fid_, "statut"), "brouillon");
        EXPECT_EQ(acceptee_, 0);
    }
    test::DemandesScriptees q;
    q.executer_avec(confirmer(false)).executer_avec([](QDialog& d) {
        auto& n = dynamic_cast<app::editeur::DialogueNumerosTaxes&>(d);
        EXPECT_EQ(n.windowTitle(), "Vos numéros de taxes");
        n.tps->setText("  ");
        n.tvq->setText("1234567890TQ0001");
        n._valider();  // both are required: a warning, the dialog stays
        // A QDialog's result stays at Rejected until it is accepted, so this shows that the
        // incomplete entry did not close it.
        EXPECT_EQ(n.result(), int(QDialog::Rejected));
        n.tps->setText(" 123456789RT0001 ");
        n._valider();
        return n.result();
    });
    // Queued after the dialog's handler because the warning opens while that handler is running:
    // it is the third request, nested in the second.
    q.cliquer(QMessageBox::Ok);
    app::editeur::finaliser(h);
    EXPECT_EQ(q.boite_no(0).texte,
              "Numéro de TPS : le champ est vide — les deux numéros sont requis pour émettre, ou cliquez « Plus tard ».");
    EXPECT_EQ(q.boite_no(0).parent, &fenetre_);
    EXPECT_EQ(champ(*fid_, "statut"), "emise");
    // The spaces typed around the number are gone from what the invoice freezes.
    EXPECT_EQ(champ(*fid_, "no_tps_fige"), "123456789RT0001");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM regime_historique WHERE note='Numéros entrés à la première facture'"), 1);
    EXPECT_EQ(acceptee_, 1);
}

TEST_F(EmissionTest, DejaPayeeOuvreLePaiementAvantLApercu) {
    auto h = hote({ligne("Pose", "1", "100")});
    // The preview runs the payment dialog first when asked to.
    h.montrer_apercu = [this](std::int64_t id, bool payee) {
        apercus_.emplace_back(id, payee);
        if (payee) app::apercu::marquer_payee(&fenetre_, c(), id);
    };
    test::DemandesScriptees q;
    q.executer_avec(confirmer(true)).executer_avec([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Marquer payée");
        // The dialog opens with the full balance: 100 + 5.00 GST + 9.98 QST = 114.98.
        EXPECT_EQ(dynamic_cast<app::apercu::DialoguePaiement&>(d).montant->text(), "114.98");
        // Accepted without touching a field, so the method "Interac" found in the payment row is
        // the dialog's default.
        return int(QDialog::Accepted);
    });
    q.cliquer(QMessageBox::Ok);
    app::editeur::finaliser(h);
    ASSERT_EQ(apercus_.size(), 1U);
    EXPECT_TRUE(apercus_[0].second);
    EXPECT_EQ(champ(*fid_, "statut"), "payee");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE facture_id=? AND methode='Interac'", {*fid_}), 1);
    EXPECT_EQ(q.boite_no(0).titre, "Payée");
    EXPECT_EQ(acceptee_, 1);
}

TEST_F(EmissionTest, SoumissionSansCaseNiNumerosEtTexteDeSoumission) {
    // With a number missing, an invoice would ask for it. Only the confirmation is scripted here,
    // so a quote must be issued without that question.
    c().executer("UPDATE emetteur SET no_tps=NULL");
    c().commit();
    const auto h = hote({ligne("Pose", "1", "100")}, "soumission");
    test::DemandesScriptees q;
    q.executer_avec([](QDialog& d) {
        auto& boite = dynamic_cast<QMessageBox&>(d);
        EXPECT_EQ(boite.checkBox(), nullptr);
        EXPECT_TRUE(boite.text().startsWith("Finaliser cette soumission?"));
        return test::cliquer_bouton(boite, QStringLiteral("Finaliser"));
    });
    app::editeur::finaliser(h);
    EXPECT_EQ(champ(*fid_, "statut"), "emise");
    // The first 24 characters are exactly the question; the text after it is not checked here.
    EXPECT_EQ(app::editeur::texte_confirmation("facture", QDate(2025, 6, 30)).left(24), "Finaliser cette facture?");
}

TEST_F(EmissionTest, LaConfirmationSeDonneParLeBoutonEmettre) {
    // The confirmation names the act; only that button issues. "Annuler",
    // Escape and the close box leave the saved draft without a number.
    const struct {
        const char* geste;
        bool emise;
    } cas[] = {{"Annuler", false}, {"Échap", false}, {"fermée", false}, {"Finaliser", true}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.geste);
        fid_.reset();
        formulaire_ = {};
        const auto h = hote({ligne("Pose", "1", "100")});
        test::DemandesScriptees q;
        const QString geste = QString::fromUtf8(k.geste);
        q.executer_avec([geste](QDialog& d) {
            auto& boite = dynamic_cast<QMessageBox&>(d);
            QStringList textes;
            // Sorted because the order of a message box's buttons depends on the platform.
            for (const QAbstractButton* b : boite.buttons()) textes << b->text();
            textes.sort();
            // Each with its access letter.
            EXPECT_EQ(textes, (QStringList{"&Annuler", "&Finaliser"}));
            EXPECT_EQ(boite.defaultButton()->text(), QStringLiteral("&Finaliser"));
            if (geste == QStringLiteral("Échap")) {
                // The key goes through the box's own handling, so this checks that Escape is
                // really tied to cancelling, whereas the closed case just returns Rejected.
                QTest::keyClick(&boite, Qt::Key_Escape);
                return boite.result();
            }
            if (geste == QStringLiteral("fermée")) return int(QDialog::Rejected);
            return test::cliquer_bouton(boite, geste);
        });
        app::editeur::finaliser(h);
        ASSERT_TRUE(fid_);
        EXPECT_EQ(champ(*fid_, "statut"), k.emise ? "emise" : "brouillon");
        // The status alone would not show a number used up by a cancelled confirmation, so the
        // column is checked too.
        EXPECT_EQ(c().valeur("SELECT numero IS NOT NULL FROM facture WHERE id=?", {*fid_}).entier(), k.emise ? 1 : 0);
        EXPECT_EQ(apercus_.size(), k.emise ? 1u : 0u);
        // Emptied so that each case counts only its own preview.
        apercus_.clear();
    }
}

TEST_F(EmissionTest, ArretsAvantLEmission) {
    struct Cas {
        const char* nom;
        std::vector<LigneSaisie> lignes;
        bool po_obligatoire;
        std::function<void(test::DemandesScriptees&)> script;
        QString titre;
        QString texte;
    };
    // Each case opens one box and stops there. In the plural case, "A" and the text line "Note"
    // both count as lines at zero and "C" at 9 does not, hence 2. In the last case no line is at
    // zero but 5 − 5 is, so the sentence speaks of the total instead.
    const std::vector<Cas> cas = {
        {"bon de commande", {ligne("Pose", "1", "1")}, true, [](auto& q) { q.cliquer(QMessageBox::Ok); },
         "Bon de commande obligatoire",
         "Ce client exige un bon de commande — le champ rouge doit être rempli avant d'émettre."},
        {"lignes à zéro", {ligne("A", "1", "0"), ligne("Note", "1", "0", "taxable", {}, "texte"), ligne("C", "1", "9")},
         false, [](auto& q) { q.cliquer(QMessageBox::No); }, "Montants à zéro",
         "2 lignes à 0\u00a0$ — êtes-vous certain? Finaliser quand même?"},
        {"une ligne à zéro", {ligne("A", "1", "0"), ligne("C", "1", "9")}, false,
         [](auto& q) { q.cliquer(QMessageBox::No); }, "Montants à zéro",
         "1 ligne à 0\u00a0$ — êtes-vous certain? Finaliser quand même?"},
        {"total zéro", {ligne("A", "1", "5"), ligne("B", "1", "-5")}, false,
         [](auto& q) { q.cliquer(QMessageBox::No); }, "Montants à zéro",
         "Le total est à 0\u00a0$ — êtes-vous certain? Finaliser quand même?"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fid_.reset();
        po_obligatoire_ = k.po_obligatoire;
        // Only spaces: it must count as an empty order number when one is required, and be ignored
        // in the cases where none is.
        po_ = "   ";
        const auto h = hote(k.lignes);
        test::DemandesScriptees q;
        k.script(q);
        app::editeur::finaliser(h);
        // The draft is saved before any of these checks, so stopping the flow never loses what was
        // typed.
        ASSERT_TRUE(fid_) << "le brouillon est enregistré";
        EXPECT_EQ(champ(*fid_, "statut"), "brouillon");
        EXPECT_EQ(q.boite_no(0).titre, k.titre);
        EXPECT_EQ(q.boite_no(0).texte, k.texte);
    }
    EXPECT_TRUE(apercus_.empty());
}

TEST_F(EmissionTest, ModeleRecurrentSeulementEnregistre) {
    modele_ = true;
    const auto h = hote({ligne("Pose", "1", "1")});
    // No answer is scripted: a template must go through without any question, number or preview,
    // and still close the editor.
    test::DemandesScriptees q;
    app::editeur::finaliser(h);
    EXPECT_EQ(acceptee_, 1);
    EXPECT_EQ(champ(*fid_, "statut"), "brouillon");
    EXPECT_TRUE(apercus_.empty());
}

TEST_F(EmissionTest, QuestionDuModeleRecurrent) {
    // A draft generated from a live monthly template.
    const auto modele = c().executer("INSERT INTO facture (client_id, type_doc, est_recurrente, frequence, "
                                     "prochaine_echeance) VALUES (?, 'facture', 1, 'mensuelle', '2025-06-01')",
                                     {roy_})
                            .dernier_id;
    // The template needs content of its own, since the drafts below are generated from it.
    factures::ajouter_ligne(c(), modele, std::string("Entretien"), D("1"), D("50"));
    c().commit();
    struct Cas {
        const char* nom;
        std::function<void(test::DemandesScriptees&)> script;
        bool emise;
        int recurrente;
    };
    // The last number is the template's flag afterwards. Refusing the second question leaves it at
    // 1. In the last case the recurrence is removed before the final confirmation, so cancelling
    // there leaves a draft and a template already stopped: 0 and not 1.
    const std::vector<Cas> cas = {
        {"annuler", [](auto& q) { q.cliquer("Annuler"); }, false, 1},
        {"supprimer puis non", [](auto& q) { q.cliquer("Finaliser et supprimer la récurrence").cliquer(QMessageBox::No); },
         false, 1},
        {"garder", [](auto& q) { q.cliquer("Finaliser et garder la récurrence").executer_avec(confirmer(false)); }, true,
         1},
        {"supprimer puis non à la confirmation",
         [](auto& q) {
             q.cliquer("Finaliser et supprimer la récurrence").cliquer(QMessageBox::Yes).executer_avec(
                 [](QDialog& d) { return test::cliquer_bouton(dynamic_cast<QMessageBox&>(d), QStringLiteral("Annuler")); });
         },
         false, 0},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // A case may have stopped the template; each one must start from a live one, whatever the
        // order of the table.
        c().executer("UPDATE facture SET est_recurrente=1 WHERE id=?", {modele});
        c().commit();
        const std::int64_t copie = factures::executer_recurrente(c(), modele);
        c().commit();
        // The save must update the generated draft: a new document would have no link to the
        // template, and the question would not be asked.
        fid_ = copie;
        const auto h = hote({ligne("Entretien", "1", "50")});
        test::DemandesScriptees q;
        k.script(q);
        app::editeur::finaliser(h);
        EXPECT_EQ(q.boite_no(0).titre, "Facture récurrente");
        EXPECT_EQ(q.boite_no(0).texte,
                  "Ce brouillon vient d'une facture récurrente (mensuelle).\n\nQue fait-on du modèle après la "
                  "finalisation?");
        EXPECT_EQ(champ(copie, "statut"), k.emise ? "emise" : "brouillon");
        EXPECT_EQ(champ(modele, "est_recurrente"), std::to_string(k.recurrente));
    }
}

}  // namespace

// ------------------------------------------------------------ through the editor window

namespace {

class EditeurEcritTest : public EnregistrerEmettreTest {
protected:
    // Opens the window on a new or an existing document. Pending work is committed first, and the
    // previous window is destroyed before the next is built, so two editors never share the
    // connection. Any reference returned earlier dangles after this call.
    app::editeur::EditeurFacture& ouvrir(std::optional<std::int64_t> id = std::nullopt) {
        c().commit();
        ed_.reset();
        ed_ = std::make_unique<app::editeur::EditeurFacture>(c(), id, "facture");
        return *ed_;
    }
    void TearDown() override {
        // The window uses the fixture's connection, so it has to go before the base class takes
        // that down.
        ed_.reset();
        EnregistrerEmettreTest::TearDown();
    }
    // Columns as used here: 0 holds the code box, 1 the description, 2 the quantity, 3 the price
    // and 4 the computed amount. The item must already exist in the row.
    void taper(int r, int col, const QString& texte) { ed_->table->item(r, col)->setText(texte); }
    void remplir_roy() {
        // The id is wrapped as qlonglong because std::int64_t is another type on some platforms
        // and the lookup compares variants. If nothing matched, the index would be -1 and the save
        // would be refused for want of a client.
        ed_->combo_client->setCurrentIndex(ed_->combo_client->findData(QVariant::fromValue<qlonglong>(roy_)));
    }
    std::unique_ptr<app::editeur::EditeurFacture> ed_;
};

TEST_F(EditeurEcritTest, EnregistrerPuisRouvrirDonneLaMemeFacture) {
    auto& e = ouvrir();
    remplir_roy();
    taper(0, 1, "Installation");
    taper(0, 2, "2");
    // Typed the French way, with a space for thousands and a comma for decimals: 2 × 1 234,50
    // gives the 2469.00 read back after reopening.
    taper(0, 3, "1 234,50");
    // The code cell holds a combo box, not a table item, so it is filled through its widget.
    // "NOUV" is in no catalogue, which triggers the question answered below.
    qobject_cast<QComboBox*>(e.table->cellWidget(1, 0))->setEditText("NOUV");
    taper(1, 1, "Pièce spéciale");
    taper(1, 3, "10");
    e.condition->setEditText("  Net 45 ");
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Yes);
    ASSERT_TRUE(e._enregistrer());
    ASSERT_TRUE(e.facture_id);
    EXPECT_EQ(q.boite_no(0).titre, "Nouveau code");
    EXPECT_TRUE(e.lbl_statut->text().startsWith("Sauvegardé ✓ "));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM article WHERE code='NOUV' AND prix_unitaire=10"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM condition_paiement WHERE nom='Net 45'"), 1);
    EXPECT_EQ(champ(*e.facture_id, "condition_paiement"), "Net 45");
    // A second save updates the same draft; the code box still holds the
    // typed code, so it is offered again.
    q.cliquer(QMessageBox::No);
    ASSERT_TRUE(e._enregistrer());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), 1);

    // Copied out before reopening, because ouvrir destroys the window that e refers to.
    const std::int64_t id = *e.facture_id;
    auto& r = ouvrir(id);
    // Only the two filled rows were stored; rows left blank in the grid do not come back.
    ASSERT_EQ(r.table->rowCount(), 2);
    EXPECT_EQ(r.table->item(0, 1)->text(), "Installation");
    EXPECT_EQ(r.table->item(0, 4)->text(), "2469.00");
    EXPECT_EQ(r.condition->currentText(), "Net 45");
}

TEST_F(EditeurEcritTest, FinaliserDejaPayeeEnregistreLePaiementEtFermeLEditeur) {
    auto& e = ouvrir();
    remplir_roy();
    taper(0, 1, "Pose");
    taper(0, 3, "100");
    test::DemandesScriptees q;
    // The script follows the flow's order: confirmation with the box ticked, payment dialog,
    // "Payée" message, then the preview. A step moved in the flow must be moved here as well.
    q.executer_avec([](QDialog& d) {
        auto& boite = dynamic_cast<QMessageBox&>(d);
        boite.checkBox()->setChecked(true);
        return test::cliquer_bouton(boite, QStringLiteral("Finaliser"));
    });
    q.executer_avec([](QDialog&) { return int(QDialog::Accepted); });
    q.cliquer(QMessageBox::Ok);
    // Then the preview of the paid invoice, without its payment button.
    q.executer_avec([](QDialog& d) {
        auto& apercu = dynamic_cast<app::apercu::ApercuFacture&>(d);
        // Either form is accepted, no button at all or a hidden one: what counts is that an
        // invoice already paid cannot be paid again from here.
        EXPECT_TRUE(apercu.b_payee == nullptr || apercu.b_payee->isHidden());
        EXPECT_TRUE(apercu.html.contains("PAY", Qt::CaseInsensitive));
        return int(QDialog::Rejected);
    });
    e._finaliser();
    ASSERT_TRUE(e.facture_id);
    EXPECT_EQ(champ(*e.facture_id, "statut"), "payee");
    // The window keeps "emise" although the base says "payee": the payment was recorded outside
    // it, and being issued is enough to freeze the form.
    EXPECT_EQ(e.statut, "emise");
    EXPECT_TRUE(e.b_finaliser->isHidden());
    EXPECT_EQ(e.result(), int(QDialog::Accepted));
    // The window knows the invoice is frozen: saving again writes nothing.
    EXPECT_TRUE(e._enregistrer());
}

}  // namespace
