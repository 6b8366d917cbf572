// The client card on a company base: a new person or company, an edited
// client, exemptions per tax, the principal e-mail, the look-alike check,
// the notes journal, the delivery address book, the documents started from
// the card and its recurring models; every refusal keeps the card open and
// writes nothing.

#include "app/fiches/fiche_client.h"

#include "app/commun/gestion.h"

#include "moteur/documents/taxes.h"
#include "moteur/fiches/archivage.h"
#include "moteur/fiches/clients.h"
#include "moteur/stockage/chemins.h"

#include "support/clavier.h"
#include "support/demandes_scriptees.h"
#include "support/fiche_client_ouverte.h"
#include "support/fenetre_test.h"
#include "support/province_choisie.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

using app::fiches::DialogueClient;
namespace bd = moteur::bd;

// Runs the client card against a company base and checks each act from both sides, the widgets of
// the card and the rows found by SQL. A test stores what must exist beforehand with stocker(),
// opens a card, fills its widgets, queues the answers to the coming boxes and calls the card's own
// action. The taxes are created in SetUp because the card shows one box per tax. New cards that
// are meant to be saved get a province first. The last test takes the same card from the main
// window, through to the invoice editor.
class FicheClient : public test::FicheClientOuverte {
protected:
    void SetUp() override {
        FicheClientOuverte::SetUp();
        moteur::taxes::creer_taxe(c(), "TPS", "TPS", 1);
        moteur::taxes::creer_taxe(c(), "TVQ", "TVQ", 2);
        // Committed so that no transaction of the fixture is pending when a card saves or rolls
        // back.
        c().commit();
    }
    // Inserts a client without going through the card, which allows states the card itself would
    // not write. One mark is made per value, so three values give "?,?,?"; the column list must
    // name as many columns in the same order. It is pasted into the SQL as it is, so it has to be
    // a literal of the test.
    std::int64_t stocker(const std::string& colonnes, const bd::Parametres& valeurs) {
        std::string marques;
        for (std::size_t i = 0; i < valeurs.size(); ++i) marques += i == 0 ? "?" : ",?";
        const std::int64_t id =
            c().executer("INSERT INTO client (" + colonnes + ") VALUES (" + marques + ")", valeurs).dernier_id;
        c().commit();
        return id;
    }
    // An unknown code records a failure as well as returning false; otherwise an EXPECT_FALSE on a
    // missing box would pass unnoticed.
    bool coche(const DialogueClient& f, const std::string& code) {
        for (const auto& [c, boite] : f.exo_taxes) {
            if (c == code) return boite->isChecked();
        }
        ADD_FAILURE() << "pas de case " << code;
        return false;
    }
    // Returns null for an unknown code without failing the test, so callers ask only for the two
    // taxes made in SetUp.
    QCheckBox* case_de(const DialogueClient& f, const std::string& code) {
        for (const auto& [c, boite] : f.exo_taxes) {
            if (c == code) return boite;
        }
        return nullptr;
    }
};

// ---------------------------------------------------------------- window and loading

TEST_F(FicheClient, UneNouvelleFicheEstVideEtSansClient) {
    // The id 0 means no client: cid and dernier_id stay empty until a first save.
    DialogueClient& f = ouvrir(0);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Client"));
    EXPECT_FALSE(f.cid);
    EXPECT_FALSE(f.dernier_id);
    EXPECT_EQ(f.type_cli->currentData().toString(), QStringLiteral("particulier"));
    EXPECT_EQ(f.langue->currentText(), QStringLiteral("Français"));
    EXPECT_FALSE(f.exonere->isChecked());
    // Stops the test before the first element is read if the boxes were not built.
    ASSERT_EQ(f.exo_taxes.size(), 2u);
    EXPECT_EQ(f.exo_taxes[0].first, "TPS");
    for (const auto& [code, boite] : f.exo_taxes) {
        EXPECT_FALSE(boite->isChecked()) << code;
        EXPECT_FALSE(boite->isEnabled()) << code;
    }
    EXPECT_FALSE(f.motif_exo->isEnabled());
    // The empty address book and journal are not empty lists: each holds one line of explanation,
    // so a count of 1 does not mean one entry.
    EXPECT_EQ(lignes(f.carnet_liv), QStringList{QStringLiteral("(le carnet se remplira à la première livraison)")});
    EXPECT_FALSE(f.carnet_liv->isEnabled());
    EXPECT_EQ(lignes(f.liste_notes), QStringList{QStringLiteral("(l'historique s'ouvre dès que la fiche existe)")});
    EXPECT_EQ(f.saisie_note->placeholderText(), QStringLiteral("Écrivez votre note — on enregistrera la fiche pour vous"));
    // The list of recurring models is not built at all when there is nothing to put in it, so its
    // pointer has to be tested before use.
    EXPECT_EQ(f.liste_rec, nullptr);
    // Enter in a field never presses a button.
    for (QPushButton* b : f.findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->text().toStdString();
    }
}

TEST_F(FicheClient, LeClientStockeSAfficheCommeIlEst) {
    // The exempt flag is 1 but no exemption row is stored; the card has to fill the tax boxes from
    // the flag alone.
    const std::int64_t exempte = stocker(
        "nom, prenom, nom_famille, compagnie, type_cli, telephone, courriel_affiche, langue, po_obligatoire, exonere,"
        " a_savoir, note_interne, note_facture",
        {"Marie Tremblay", "Marie", "Tremblay", std::nullopt, "entreprise", "418 555-1234", "m@exemple.ca", "en", 1, 1,
         "", "Fermé le lundi", "Merci!"});
    DialogueClient& f = ouvrir(exempte);
    EXPECT_EQ(f.cid, exempte);
    EXPECT_EQ(f.dernier_id, exempte);
    EXPECT_EQ(f.nom_famille->text(), QStringLiteral("Tremblay"));
    EXPECT_EQ(f.type_cli->currentData().toString(), QStringLiteral("entreprise"));
    EXPECT_EQ(f.langue->currentData().toString(), QStringLiteral("en"));
    EXPECT_EQ(f.courriel->text(), QStringLiteral("m@exemple.ca"));
    EXPECT_TRUE(f.po->isChecked());
    EXPECT_EQ(f.note->toPlainText(), QStringLiteral("Fermé le lundi"));
    EXPECT_EQ(f.note_facture->text(), QStringLiteral("Merci!"));
    // Exempt without rows: every tax box ticked and enabled.
    EXPECT_TRUE(f.exonere->isChecked());
    EXPECT_TRUE(coche(f, "TPS") && coche(f, "TVQ"));
    EXPECT_TRUE(case_de(f, "TPS")->isEnabled());
    EXPECT_TRUE(f.motif_exo->isEnabled());
    EXPECT_EQ(lignes(f.carnet_liv), QStringList{QStringLiteral("(aucune adresse encore)")});
    EXPECT_EQ(f.saisie_note->placeholderText(), QStringLiteral("Une note sur ce client… (Entrée pour ajouter)"));

    // Rows for one tax, the flag at 0, a reason only on the row; a name kept
    // only as display name; a kind and a language unknown to the card.
    const std::int64_t ancien = stocker("nom, type_cli, langue, exonere", {"Vieux Client", "autre", std::nullopt, 0});
    moteur::taxes::poser_exemptions(c(), "client", ancien, {"TVQ"}, std::string("Bande 12"));
    DialogueClient& g = ouvrir(ancien);
    EXPECT_EQ(g.nom_famille->text(), QStringLiteral("Vieux Client"));
    EXPECT_EQ(g.type_cli->currentIndex(), 0);
    EXPECT_EQ(g.langue->currentIndex(), 0);
    // The row for one tax is enough to show the client as exempt although the flag says 0, and
    // only the box of that tax is ticked.
    EXPECT_TRUE(g.exonere->isChecked());
    EXPECT_FALSE(coche(g, "TPS"));
    EXPECT_TRUE(coche(g, "TVQ"));
    EXPECT_EQ(g.motif_exo->text(), QStringLiteral("Bande 12"));

    // A company without family name shows an empty "Nom *".
    const std::int64_t compagnie = stocker("nom, compagnie", {"Resto Lou", "Resto Lou"});
    EXPECT_TRUE(ouvrir(compagnie).nom_famille->text().isEmpty());
}

// ---------------------------------------------------------------- save

TEST_F(FicheClient, CreerUnParticulierPuisUneEntreprise) {
    struct Cas {
        const char* prenom;
        const char* famille;
        const char* compagnie;
        const char* nom;
        const char* telephone;
    };
    // The expected display name is built from trimmed parts: " Marie " and "Tremblay " give "Marie
    // Tremblay". When a company is given it wins over the person, so "Luc" with " Bois Roy inc. "
    // gives "Bois Roy inc.".
    const Cas cas[] = {{" Marie ", "Tremblay ", "", "Marie Tremblay", "418 555-0001"},
                       {"Luc", "", " Bois Roy inc. ", "Bois Roy inc.", "418 555-0002"}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        test::DemandesScriptees d;
        DialogueClient& f = ouvrir();
        test::choisir_province(f);
        f.prenom->setText(QString::fromUtf8(k.prenom));
        f.nom_famille->setText(QString::fromUtf8(k.famille));
        f.compagnie->setText(QString::fromUtf8(k.compagnie));
        // Blanks alone are stored as NULL, not as an empty text; the query below tests this with
        // IS NULL.
        f.adresse->setText(QStringLiteral("   "));
        // The address is typed with a blank on either side and must be stored without them, as the
        // principal one.
        f.courriel->setText(QStringLiteral(" %1@exemple.ca ").arg(f.prenom->text().trimmed()));
        ASSERT_TRUE(f._sauver());
        ASSERT_TRUE(f.cid);
        EXPECT_EQ(f.dernier_id, f.cid);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE id=? AND nom=? AND adresse IS NULL", {*f.cid, k.nom}), 1);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM client_courriel WHERE client_id=? AND principal=1 AND courriel=?",
                          {*f.cid, f.prenom->text().trimmed() + QStringLiteral("@exemple.ca")}),
                  1);
        EXPECT_TRUE(app::gestion::lbl_statut(&f)->text().startsWith(QStringLiteral("Sauvegardé ✓ ")));
        // The journal now belongs to the stored client.
        EXPECT_TRUE(f.liste_notes->count() == 0);
        // A second save updates the same row.
        const std::int64_t avant = clients();
        // The two cases use different numbers, since a shared one would raise the look-alike
        // question and no answer is queued.
        f.telephone->setText(QString::fromUtf8(k.telephone));
        ASSERT_TRUE(f._sauver());
        EXPECT_EQ(clients(), avant);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE id=? AND telephone=?", {*f.cid, k.telephone}), 1);
        EXPECT_TRUE(d.posees().empty());
    }
}

TEST_F(FicheClient, ExemptionsParTaxeAvecLeurMotif) {
    DialogueClient& f = ouvrir();
    test::choisir_province(f);
    f.nom_famille->setText(QStringLiteral("Gagnon"));
    // Ticking the main box ticks and enables the tax boxes; one is then unticked by hand to make
    // the two taxes differ.
    f.exonere->setChecked(true);
    EXPECT_TRUE(coche(f, "TPS") && coche(f, "TVQ"));
    EXPECT_TRUE(case_de(f, "TPS")->isEnabled());
    EXPECT_TRUE(f.motif_exo->isEnabled());
    // Unticking shows what would be saved: no tax ticked, no reason; ticking
    // again gives back what was there.
    case_de(f, "TPS")->setChecked(false);
    f.motif_exo->setText(QStringLiteral(" Certificat 1234 "));
    f.exonere->setChecked(false);
    EXPECT_FALSE(case_de(f, "TVQ")->isEnabled());
    EXPECT_FALSE(coche(f, "TPS"));
    EXPECT_FALSE(coche(f, "TVQ"));
    EXPECT_EQ(f.motif_exo->text(), QString());
    EXPECT_FALSE(f.motif_exo->isEnabled());
    f.exonere->setChecked(true);
    // The choice made before unticking comes back, including the blanks around the reason: the
    // text is trimmed by the save, not by the toggling.
    EXPECT_FALSE(coche(f, "TPS"));
    EXPECT_TRUE(coche(f, "TVQ"));
    EXPECT_EQ(f.motif_exo->text(), QStringLiteral(" Certificat 1234 "));
    ASSERT_TRUE(f._sauver());
    const std::int64_t id = *f.cid;
    // The reason is written in two places, on the row of the exempted tax and on the client. The
    // count over all rows that follows shows that TPS, left unticked, got none.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM exemption_taxe WHERE portee='client' AND cible_id=? AND code_taxe='TVQ'"
                      " AND motif='Certificat 1234'",
                      {id}),
              1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM exemption_taxe WHERE cible_id=?", {id}), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE id=? AND exonere=1 AND motif_exoneration='Certificat 1234'",
                      {id}),
              1);

    DialogueClient& g = ouvrir(id);
    EXPECT_TRUE(g.exonere->isChecked());
    EXPECT_FALSE(coche(g, "TPS"));
    EXPECT_TRUE(coche(g, "TVQ"));
    EXPECT_EQ(g.motif_exo->text(), QStringLiteral("Certificat 1234"));
    // Unticked and ticked again: nothing changed, nothing to ask at closing.
    g.exonere->setChecked(false);
    g.exonere->setChecked(true);
    // Compares the current fields with the snapshot taken of the card. Toggling must restore them
    // exactly, or closing the card would ask about a change nobody made.
    EXPECT_EQ(app::gestion::_etat_champs(&g), app::gestion::_instantane(&g));
    // No longer exempt: the card shows no box ticked and no reason, and saves
    // no row and no reason.
    g.exonere->setChecked(false);
    EXPECT_FALSE(coche(g, "TPS") || coche(g, "TVQ"));
    EXPECT_EQ(g.motif_exo->text(), QString());
    ASSERT_TRUE(g._sauver());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM exemption_taxe WHERE cible_id=?", {id}), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE id=? AND exonere=0 AND motif_exoneration IS NULL", {id}), 1);
}

// A first name alone is not a name, and blanks count as nothing. The telephone is filled in so
// that the card has a change to ask about, and something to lose.
TEST_F(FicheClient, ChaqueRefusGardeLaFicheOuverteEtNEcritRien) {
    const std::int64_t avant = clients();
    struct Cas {
        const char* quoi;
        const char* prenom;
        const char* famille;
        const char* compagnie;
    };
    const Cas cas[] = {{"prénom seul", "Marie", "", ""}, {"des blancs", "", "   ", " "}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        DialogueClient& f = ouvrir();
        f.prenom->setText(QString::fromUtf8(k.prenom));
        f.nom_famille->setText(QString::fromUtf8(k.famille));
        f.compagnie->setText(QString::fromUtf8(k.compagnie));
        f.telephone->setText(QStringLiteral("418 555-9999"));
        {
            // Saved from the closing question: the refusal keeps the card open.
            test::DemandesScriptees d;
            // Two boxes follow each other: the closing question, answered by its save button, then
            // the warning raised by _sauver(). Its false result makes confirmer_fermeture() return
            // false too, and the card stays.
            d.cliquer(QStringLiteral("Enregistrer")).cliquer(QMessageBox::Ok);
            EXPECT_FALSE(app::gestion::confirmer_fermeture(&f, [&] { return f._sauver(); }));
            ASSERT_EQ(d.boites().size(), 2u);
            EXPECT_EQ(d.boite_no(1).titre, QStringLiteral("Client"));
            EXPECT_EQ(d.boite_no(1).texte, QStringLiteral("Le nom (ou la compagnie) est requis."));
            EXPECT_EQ(d.boite_no(1).icone, QMessageBox::Warning);
        }
        EXPECT_FALSE(f.cid);
        EXPECT_EQ(f.prenom->text(), QString::fromUtf8(k.prenom));
        EXPECT_EQ(f.telephone->text(), QStringLiteral("418 555-9999"));
        {
            // The new-invoice button neither saves nor opens anything.
            test::DemandesScriptees d;
            d.cliquer(QMessageBox::Ok);
            bool demande = false;
            // The first callback receives the type of a new document and the client's id; the
            // second, left empty here, opens an existing model. The button must call neither as
            // long as the save is refused.
            f.definir_documents({[&](const QString&, std::int64_t) { demande = true; }, {}});
            f.b_fac->click();
            EXPECT_FALSE(demande);
            EXPECT_EQ(f.result(), QDialog::Rejected);
        }
    }
    EXPECT_EQ(clients(), avant);
}

// An address typed without its "@" (or lacking any other part): the card
// says so, naming the e-mail, keeps everything typed and writes nothing;
// the address mended, the client and its sending address are saved.
TEST_F(FicheClient, UnCourrielQuiNeJointPersonneEstDitAvantDEnregistrer) {
    const std::int64_t avant = clients();
    const struct {
        const char* tape;
        const char* pourquoi;
    } cas[] = {
        {"jean.gagnon.gmail.com", "il y manque le « @ », comme dans nom@exemple.com"},
        {"jean@gagnon@gmail.com", "une adresse n'a qu'un « @ »"},
        {"@gmail.com", "il manque ce qui va avant le « @ », comme dans nom@exemple.com"},
        {"jean.gagnon@gmail", "le domaine après le « @ » est incomplet, comme dans nom@exemple.com"},
        {"jean.gagnon@", "le domaine après le « @ » est incomplet, comme dans nom@exemple.com"},
        {"jean gagnon@gmail.com", "une adresse ne contient pas d'espace"},
    };
    DialogueClient& f = ouvrir();
    test::choisir_province(f);
    // Typed keys go to the widget that has the focus, so the card has to be the active window
    // first.
    test::clavier::activer(f);
    f.nom_famille->setFocus(Qt::TabFocusReason);
    test::clavier::taper("Gagnon");
    f.prenom->setFocus(Qt::TabFocusReason);
    test::clavier::taper("Jean");
    for (const auto& k : cas) {
        SCOPED_TRACE(k.tape);
        f.courriel->setFocus(Qt::TabFocusReason);
        // Selects the address refused in the previous turn, so that the new one replaces it
        // instead of being added to it.
        f.courriel->selectAll();
        test::clavier::taper(k.tape);
        // The answer must be queued before Alt+E, because the warning opens while the key is being
        // handled.
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        test::clavier::alt('e');
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Client"));
        EXPECT_EQ(d.boite_no(0).texte, QString::fromUtf8("Le courriel : « ") + QString::fromUtf8(k.tape) +
                                           QString::fromUtf8(" » n'est pas une adresse (") +
                                           QString::fromUtf8(k.pourquoi) + QStringLiteral(")."));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.courriel->text(), QString::fromUtf8(k.tape));
        EXPECT_EQ(f.nom_famille->text(), QStringLiteral("Gagnon"));
        // The focus is back in the field to correct, so the user can retype at once.
        EXPECT_EQ(QApplication::focusWidget(), f.courriel);
        EXPECT_FALSE(f.cid);
        EXPECT_EQ(clients(), avant);
    }
    f.courriel->selectAll();
    test::clavier::taper("jean.gagnon@gmail.com");
    // The same card saves after six refusals, which shows that none of them left it in a state
    // that blocks a later save.
    ASSERT_TRUE(f._sauver());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM client_courriel WHERE courriel='jean.gagnon@gmail.com' AND principal=1"), 1);
}

TEST_F(FicheClient, UnEchecDeLaBaseAnnuleToutEtRendLIdentifiant) {
    // The e-mail row needs the client's id, so the failure comes once the client has been written
    // inside the transaction. The rollback has to take that row away, along with any exemption.
    c().script("CREATE TRIGGER courriel_refuse BEFORE INSERT ON client_courriel BEGIN SELECT RAISE(ABORT, 'disque'); END");
    const std::int64_t avant = clients();
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    DialogueClient& f = ouvrir();
    test::choisir_province(f);
    f.nom_famille->setText(QStringLiteral("Gagnon"));
    f.exonere->setChecked(true);
    f.courriel->setText(QStringLiteral("g@exemple.ca"));
    EXPECT_FALSE(f._sauver());
    // The error net, and a card that never keeps the id of an unwritten row.
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).icone, QMessageBox::Critical);
    // Had the card kept the id, its next save would try to update a row that does not exist.
    EXPECT_FALSE(f.cid);
    EXPECT_FALSE(f.dernier_id);
    EXPECT_FALSE(c().transaction_ouverte());
    EXPECT_EQ(clients(), avant);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM exemption_taxe"), 0);
    EXPECT_EQ(f.nom_famille->text(), QStringLiteral("Gagnon"));
}

// The index makes the insert itself fail on the same display name. The look-alike question comes
// first and is answered Yes, so that the save reaches the base. A uniqueness error then gets a
// warning with its own text, unlike the critical box of the previous test.
TEST_F(FicheClient, SeuleUneViolationDUniciteEstSignaleeCommeDoublon) {
    c().script("CREATE UNIQUE INDEX client_nom_unique ON client (nom)");
    stocker("nom, nom_famille, prenom", {"Marie Tremblay", "Tremblay", "Marie"});
    const std::int64_t avant = clients();
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    DialogueClient& f = ouvrir();
    test::choisir_province(f);
    f.prenom->setText(QStringLiteral("Marie"));
    f.nom_famille->setText(QStringLiteral("Tremblay"));
    EXPECT_FALSE(f._sauver());
    ASSERT_EQ(d.boites().size(), 2u);
    EXPECT_EQ(d.boite_no(1).icone, QMessageBox::Warning);
    EXPECT_EQ(d.boite_no(1).titre, QStringLiteral("Client"));
    EXPECT_EQ(d.boite_no(1).texte, QString::fromUtf8(moteur::clients::CLIENT_EN_DOUBLE));
    EXPECT_FALSE(f.cid);
    EXPECT_EQ(clients(), avant);
}

// ---------------------------------------------------------------- look-alikes

TEST_F(FicheClient, UnSemblableVivant) {
    // Only the telephone will match later: the new card has another family name, and the number is
    // typed with other punctuation.
    const std::int64_t roy = stocker("nom, nom_famille, telephone", {"Roy", "Roy", "418 555-1234"});
    {
        // The client being edited never matches itself.
        test::DemandesScriptees d;
        EXPECT_TRUE(ouvrir(roy)._sauver());
        EXPECT_TRUE(d.posees().empty());
    }
    struct Cas {
        QMessageBox::StandardButton reponse;
        bool sauve;
    };
    // No comes first and leaves the table as it was. After Yes a second client holds the same
    // number, and the match might no longer name Roy alone.
    for (const Cas k : {Cas{QMessageBox::No, false}, Cas{QMessageBox::Yes, true}}) {
        const std::int64_t avant = clients();
        test::DemandesScriptees d;
        d.cliquer(k.reponse);
        DialogueClient& f = ouvrir();
        test::choisir_province(f);
        f.nom_famille->setText(QStringLiteral("Bouchard"));
        f.telephone->setText(QStringLiteral("(418) 555-1234"));
        EXPECT_EQ(f._sauver(), k.sauve);
        ASSERT_EQ(d.boites().size(), 1u);
        const app::Boite b = d.boite_no(0);
        EXPECT_EQ(b.titre, QStringLiteral("Ce client existe peut-être déjà"));
        EXPECT_EQ(b.texte, QStringLiteral("« Roy » lui ressemble beaucoup (même téléphone).\n\nEnregistrer quand même une "
                                          "nouvelle fiche?"));
        // No is the default button, so pressing Enter does not create a second card for the same
        // client.
        EXPECT_EQ(b.defaut, b.position(QMessageBox::No));
        EXPECT_EQ(clients(), avant + (k.sauve ? 1 : 0));
        EXPECT_EQ(f.cid.has_value(), k.sauve);
        // Even when saved, the card must hold a new id and never take over the client it
        // resembles. An empty optional also differs from roy, which covers the No case.
        EXPECT_NE(f.cid, roy);
    }
}

TEST_F(FicheClient, UnSemblableArchive) {
    // Builds an archived client that carries an address, an invoice note and one exemption. None
    // of them is typed on the new card, so the last block can see whether they survive.
    const auto archive = [&] {
        const std::int64_t id = stocker("nom, nom_famille, prenom, telephone, adresse, exonere, note_facture",
                                        {"Jean Roy", "Roy", "Jean", "418 555-1234", "12, rue du Port", 1, "Merci!"});
        moteur::taxes::poser_exemptions(c(), "client", id, {"TVQ"}, std::string("Bande 12"));
        moteur::archivage::archiver(c(), "client", id);
        c().commit();
        return id;
    };
    // Types the same person with the number punctuated differently, and adds a cell number that
    // the stored client lacks.
    const auto remplir = [](DialogueClient& f) {
        f.prenom->setText(QStringLiteral("Jean"));
        f.nom_famille->setText(QStringLiteral("Roy"));
        f.telephone->setText(QStringLiteral("418-555-1234"));
        f.cellulaire->setText(QStringLiteral("514 555-0000"));
    };
    {
        SCOPED_TRACE("Annuler");
        const std::int64_t id = archive();
        const std::int64_t avant = clients();
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Cancel);
        DialogueClient& f = ouvrir();
        test::choisir_province(f);
        remplir(f);
        EXPECT_FALSE(f._sauver());
        const app::Boite b = d.boite_no(0);
        EXPECT_EQ(b.titre, QStringLiteral("Ce client existe déjà"));
        EXPECT_EQ(b.texte, QStringLiteral("« Roy, Jean » est déjà dans vos fiches, archivé (même téléphone, même nom et "
                                          "prénom).\n\nLe réactiver plutôt que d'en créer un deuxième?\nVous garderez "
                                          "tout son historique."));
        // Here Yes is the default, the reverse of the living look-alike: reactivating creates no
        // duplicate.
        EXPECT_EQ(b.defaut, b.position(QMessageBox::Yes));
        EXPECT_EQ(clients(), avant);
        EXPECT_FALSE(f.cid);
        EXPECT_EQ(compter("SELECT actif FROM client WHERE id=?", {id}), 0);
        // Clears this client and its exemption so that the next block finds a single archived Jean
        // Roy.
        c().executer("DELETE FROM exemption_taxe");
        c().executer("DELETE FROM client WHERE id=?", {id});
        c().commit();
    }
    {
        SCOPED_TRACE("Non : une deuxième fiche");
        const std::int64_t id = archive();
        const std::int64_t avant = clients();
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::No);
        DialogueClient& f = ouvrir();
        test::choisir_province(f);
        remplir(f);
        EXPECT_TRUE(f._sauver());
        // Refusing the reactivation creates one more client, and the old one stays archived.
        EXPECT_EQ(clients(), avant + 1);
        EXPECT_NE(f.cid, id);
        EXPECT_EQ(compter("SELECT actif FROM client WHERE id=?", {id}), 0);
    }
    {
        SCOPED_TRACE("Oui : réactivé sans rien effacer");
        // The previous block left two clients of this name, one active and one archived. The
        // active one is removed so that the next query can only return the archived id.
        c().executer("DELETE FROM client WHERE nom='Jean Roy' AND actif=1");
        c().commit();
        const std::int64_t id = *c().valeur("SELECT id FROM client WHERE nom='Jean Roy'").entier_opt();
        const std::int64_t avant = clients();
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Yes);
        DialogueClient& f = ouvrir();
        test::choisir_province(f);
        remplir(f);
        EXPECT_TRUE(f._sauver());
        EXPECT_EQ(f.cid, id);
        // Reactivation reuses the row: the card takes its id and the number of clients does not
        // move.
        EXPECT_EQ(clients(), avant);
        const bd::Ligne r = *c().premiere("SELECT * FROM client WHERE id=?", {id});
        EXPECT_EQ(r["actif"].entier(), 1);
        EXPECT_TRUE(r["archive_le"].est_nul());
        // What was typed wins; what the card left empty keeps its stored value.
        EXPECT_EQ(r["cellulaire"].texte(), "514 555-0000");
        EXPECT_EQ(r["telephone"].texte(), "418-555-1234");
        EXPECT_EQ(r["adresse"].texte(), "12, rue du Port");
        EXPECT_EQ(r["note_facture"].texte(), "Merci!");
        // The exempt box was never ticked on the new card, yet the stored flag and the TVQ row
        // with its reason are kept. An untouched box does not count as a choice to remove them.
        EXPECT_EQ(r["exonere"].entier(), 1);
        EXPECT_EQ(moteur::taxes::exemptions(c(), "client", id),
                  (moteur::taxes::CarteExemptions{{"TVQ", "Bande 12"}}));
    }
}

// A new card starts as "particulier" and French, and those defaults must not overwrite an archived
// "entreprise" in English. Only a list the user really changed counts: in the last row the
// language goes from fr to en while the kind, left alone, stays "entreprise".
TEST_F(FicheClient, UnSemblableReactiveGardeSonGenreEtSaLangueSaufChoixSurLaFiche) {
    const struct {
        const char* trace;
        const char* famille;
        const char* telephone;
        const char* type_stocke;
        const char* langue_stockee;
        int type_choisi;  // index chosen on the card, or -1 to leave the new card's default
        int langue_choisie;
        const char* type_attendu;
        const char* langue_attendue;
    } cas[] = {
        {"laissés tels quels", "Roy", "418 555-1234", "entreprise", "en", -1, -1, "entreprise", "en"},
        {"choisis sur la fiche", "Gagnon", "418 555-9876", "particulier", "fr", 1, 1, "entreprise", "en"},
        {"la langue seule", "Lévesque", "418 555-4444", "entreprise", "fr", -1, 1, "entreprise", "en"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.trace);
        // Each row has its own family name and number, so a client reactivated by an earlier row
        // is not matched again.
        const std::int64_t id = stocker("nom, nom_famille, prenom, telephone, type_cli, langue",
                                        {std::string(k.famille) + " Anne", k.famille, "Anne", k.telephone,
                                         k.type_stocke, k.langue_stockee});
        moteur::archivage::archiver(c(), "client", id);
        c().commit();
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Yes);
        DialogueClient& f = ouvrir();
        test::choisir_province(f);
        f.prenom->setText(QStringLiteral("Anne"));
        f.nom_famille->setText(QString::fromUtf8(k.famille));
        f.telephone->setText(QString::fromUtf8(k.telephone));
        if (k.type_choisi >= 0) f.type_cli->setCurrentIndex(k.type_choisi);
        if (k.langue_choisie >= 0) f.langue->setCurrentIndex(k.langue_choisie);
        ASSERT_TRUE(f._sauver());
        ASSERT_EQ(f.cid, id);
        // Reads through a second connection, which sees only what was committed to the file.
        const bd::Ligne r = *bd::connexion(chemin("donnees.db")).premiere("SELECT * FROM client WHERE id=?", {id});
        EXPECT_EQ(r["actif"].entier(), 1);
        EXPECT_EQ(r["type_cli"].texte(), k.type_attendu);
        EXPECT_EQ(r["langue"].texte(), k.langue_attendue);
        // The card shows what it wrote.
        EXPECT_EQ(f.type_cli->currentData().toString().toStdString(), k.type_attendu);
        EXPECT_EQ(f.langue->currentData().toString().toStdString(), k.langue_attendue);
    }
}

// ---------------------------------------------------------------- notes journal

TEST_F(FicheClient, JournalDesNotes) {
    DialogueClient& f = ouvrir();
    test::choisir_province(f);
    {
        // Blank: nothing asked. No: nothing saved, the text stays.
        test::DemandesScriptees d;
        // Nothing is queued yet, so a question raised for a blank note would find no answer. The
        // box count further down confirms that only the second note asked.
        f.saisie_note->setText(QStringLiteral("   "));
        QTest::keyClick(f.saisie_note, Qt::Key_Return);
        d.cliquer(QMessageBox::No);
        f.nom_famille->setText(QStringLiteral("Gagnon"));
        f.saisie_note->setText(QStringLiteral(" Rappeler lundi "));
        QTest::keyClick(f.saisie_note, Qt::Key_Return);
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Enregistrer d'abord?"));
        EXPECT_FALSE(f.cid);
        EXPECT_EQ(f.saisie_note->text(), QStringLiteral(" Rappeler lundi "));
    }
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Yes);
        // The note is still in the field from the refused attempt. This single Enter saves the
        // client, then adds the note without its surrounding blanks, and empties the field.
        QTest::keyClick(f.saisie_note, Qt::Key_Return);
        ASSERT_TRUE(f.cid);
        EXPECT_TRUE(f.saisie_note->text().isEmpty());
        EXPECT_EQ(lignes(f.liste_notes), QStringList{QStringLiteral("2025-06-30 09:00 — Rappeler lundi")});
        EXPECT_EQ(compter("SELECT COUNT(*) FROM note_client WHERE client_id=? AND texte='Rappeler lundi'", {*f.cid}), 1);
    }
    // A second note stands on top, also within the same second.
    f.saisie_note->setText(QStringLiteral("Livrer par la porte arrière"));
    // The client exists now, so Enter adds the note directly and no answer has to be queued.
    QTest::keyClick(f.saisie_note, Qt::Key_Return);
    ASSERT_EQ(f.liste_notes->count(), 2);
    EXPECT_EQ(f.liste_notes->item(0)->text(), QStringLiteral("2025-06-30 09:00 — Livrer par la porte arrière"));
    EXPECT_EQ(f.liste_notes->item(0)->toolTip(), QStringLiteral("Double-clic : modifier"));
    {
        // Edited: the suffix, the same place; a blank edit changes nothing.
        test::DemandesScriptees d;
        // Three answers for the three calls below: a blank text that must be ignored, a real one,
        // and the acknowledgement of the box raised when no note is given.
        d.saisir(QStringLiteral("  ")).saisir(QStringLiteral("Rappeler mardi\nsans faute")).cliquer(QMessageBox::Ok);
        f._modifier_note(f.liste_notes->item(1));
        EXPECT_EQ(f.liste_notes->item(1)->text(), QStringLiteral("2025-06-30 09:00 — Rappeler lundi"));
        f._modifier_note(f.liste_notes->item(1));
        // The date of writing and the position stay as they were; the moment of the change is only
        // added as a suffix.
        EXPECT_EQ(f.liste_notes->item(1)->text(),
                  QStringLiteral("2025-06-30 09:00 — Rappeler mardi\nsans faute   (modifiée le 2025-06-30 09:00)"));
        EXPECT_EQ(d.posees().front().titre, QStringLiteral("Modifier la note"));
        // Without a note chosen, it says so.
        f._modifier_note(nullptr);
        EXPECT_EQ(d.boites().back().texte, QStringLiteral("Choisissez d'abord une note dans le journal."));
    }
    {
        // Delete: No keeps it, Yes removes it at once.
        test::DemandesScriptees d;
        // The first deletion is refused and leaves both notes; the second goes through.
        d.cliquer(QMessageBox::No).cliquer(QMessageBox::Yes);
        f.liste_notes->setCurrentRow(0);
        f._supprimer_note();
        EXPECT_EQ(f.liste_notes->count(), 2);
        f.liste_notes->setCurrentRow(0);
        f._supprimer_note();
        EXPECT_EQ(lignes(f.liste_notes).size(), 1);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Supprimer"));
    }
    // A deleted note leaves the table for good, unlike a retired delivery address, whose row is
    // kept with actif at 0.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM note_client WHERE client_id=?", {*f.cid}), 1);
}

// ---------------------------------------------------------------- delivery address book

TEST_F(FicheClient, CarnetDeLivraison) {
    DialogueClient& f = ouvrir();
    test::choisir_province(f);
    // Returns a handler that fills the small form and accepts it. The texts are captured by value
    // because the handler runs later, when the form opens, after the arguments are gone.
    const auto saisir = [](const QString& nom, const QString& adresse) {
        return [nom, adresse](QDialog& dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Nouvelle adresse de livraison"));
            dlg.findChild<QLineEdit*>()->setText(nom);
            dlg.findChild<QPlainTextEdit*>()->setPlainText(adresse);
            return int(QDialog::Accepted);
        };
    };
    {
        // Without a stored client the card is saved first.
        test::DemandesScriptees d;
        // Three attempts in a row. The first declines to save. The second accepts, but the card
        // has no name yet, so the warning comes third in the list of boxes. Once the company is
        // filled in, a single call saves the card and goes on to the address form.
        d.cliquer(QMessageBox::No);
        f._ajouter_adresse();
        EXPECT_FALSE(f.cid);
        d.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
        f._ajouter_adresse();
        EXPECT_EQ(d.boite_no(1).titre, QStringLiteral("Zelo"));
        EXPECT_EQ(d.boite_no(2).texte, QStringLiteral("Le nom (ou la compagnie) est requis."));
        EXPECT_FALSE(f.cid);
        f.compagnie->setText(QStringLiteral("Bois Roy inc."));
        d.cliquer(QMessageBox::Yes).executer_avec(saisir(QStringLiteral(" Entrepôt "),
                                                         QStringLiteral("12, rue du Port\n  Rimouski\nG5L 1A1")));
        f._ajouter_adresse();
        ASSERT_TRUE(f.cid);
    }
    // The list folds line breaks and runs of blanks into single spaces to keep one line per
    // address. The table keeps the address as typed, line breaks included, and only the name is
    // trimmed.
    EXPECT_EQ(lignes(f.carnet_liv), QStringList{QStringLiteral("Entrepôt — 12, rue du Port Rimouski G5L 1A1")});
    EXPECT_TRUE(f.carnet_liv->isEnabled());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM adresse_livraison WHERE client_id=? AND nom='Entrepôt' AND "
                      "adresse=? AND mode IS NULL",
                      {*f.cid, "12, rue du Port\n  Rimouski\nG5L 1A1"}),
              1);
    {
        // Both parts blank: nothing written.
        test::DemandesScriptees d;
        // Blank in both parts writes nothing, while a name alone is enough, as Chantier shows.
        // Without an address its line has no dash.
        d.executer_avec(saisir(QStringLiteral("  "), QStringLiteral(" \n ")));
        f._ajouter_adresse();
        d.executer_avec(saisir(QStringLiteral("Chantier"), QString()));
        f._ajouter_adresse();
    }
    EXPECT_EQ(lignes(f.carnet_liv), (QStringList{QStringLiteral("Chantier"),
                                                 QStringLiteral("Entrepôt — 12, rue du Port Rimouski G5L 1A1")}));
    {
        // "Annuler" leaves the small form without writing.
        test::DemandesScriptees d;
        d.executer_avec([](QDialog& dlg) {
            dlg.findChild<QLineEdit*>()->setText(QStringLiteral("Annulée"));
            QPushButton* annuler = nullptr;
            // The form gives no pointer to its button, so it is found by its text. Clicking it,
            // rather than returning Rejected, exercises the form's own way out.
            for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
                if (b->text() == QStringLiteral("Annuler")) annuler = b;
            }
            EXPECT_NE(annuler, nullptr);
            if (annuler) annuler->click();
            return dlg.result();
        });
        f._ajouter_adresse();
    }
    EXPECT_EQ(compter("SELECT COUNT(*) FROM adresse_livraison WHERE nom='Annulée'"), 0);
    {
        // A failed insert says so and offers the typed address again.
        c().script("CREATE TRIGGER adresse_refusee BEFORE INSERT ON adresse_livraison BEGIN SELECT RAISE(ABORT, 'plein'); END");
        test::DemandesScriptees d;
        QString revue;
        // The order to expect is the form, the warning, then the form again with the address still
        // in it. Rejecting the second one ends the attempt, which would otherwise fail again.
        d.executer_avec(saisir(QStringLiteral("Quai"), QStringLiteral("1, rue du Quai")))
            .cliquer(QMessageBox::Ok)
            .executer_avec([&](QDialog& dlg) {
                revue = dlg.findChild<QPlainTextEdit*>()->toPlainText();
                return int(QDialog::Rejected);
            });
        f._ajouter_adresse();
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).icone, QMessageBox::Warning);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Carnet"));
        EXPECT_EQ(revue, QStringLiteral("1, rue du Quai"));
        EXPECT_FALSE(c().transaction_ouverte());
        c().script("DROP TRIGGER adresse_refusee");
    }
    {
        // Retiring keeps the row; the placeholder line retires nothing, and says why.
        test::DemandesScriptees d;
        // The four answers are used in order: No keeps both addresses, the two Yes retire Entrepôt
        // and then Chantier, and the last one acknowledges the box for the placeholder line.
        d.cliquer(QMessageBox::No).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
        f.carnet_liv->setCurrentRow(1);
        f._retirer_adresse();
        EXPECT_EQ(f.carnet_liv->count(), 2);
        f.carnet_liv->setCurrentRow(1);
        f._retirer_adresse();
        f.carnet_liv->setCurrentRow(0);
        f._retirer_adresse();
        EXPECT_EQ(lignes(f.carnet_liv), QStringList{QStringLiteral("(aucune adresse encore)")});
        // The placeholder can be selected like an address, so the method has to tell it apart by
        // itself. It does so without asking for a confirmation first.
        f.carnet_liv->setCurrentRow(0);
        f._retirer_adresse();
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Carnet"));
        ASSERT_EQ(d.boites().size(), 4u);
        EXPECT_EQ(d.boite_no(3).texte, QStringLiteral("Choisissez d'abord une adresse dans le carnet."));
    }
    // Both rows are still there, only marked inactive.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM adresse_livraison WHERE client_id=? AND actif=0", {*f.cid}), 2);
}

// ---------------------------------------------------------------- documents and models

TEST_F(FicheClient, UnNouveauDocumentEnregistreDAbordLaFiche) {
    struct Cas {
        const char* type_doc;
        bool existant;
    };
    const std::int64_t roy = stocker("nom, nom_famille", {"Roy", "Roy"});
    // The two new clients are named after the document type, so they differ and raise no
    // look-alike question.
    for (const Cas k : {Cas{"facture", false}, Cas{"soumission", false}, Cas{"facture", true}}) {
        SCOPED_TRACE(std::string(k.type_doc) + (k.existant ? " (client existant)" : ""));
        test::DemandesScriptees d;
        DialogueClient& f = k.existant ? ouvrir(roy) : ouvrir();
        if (!k.existant) test::choisir_province(f);
        if (!k.existant) f.nom_famille->setText(QString::fromUtf8(k.type_doc));
        // Changes the row behind the open card, which was loaded with an empty address. If the
        // click really saves, the card's empty field replaces 'ailleurs' with NULL, as checked at
        // the end.
        if (k.existant) c().executer("UPDATE client SET adresse='ailleurs' WHERE id=?", {roy});
        c().commit();
        std::optional<std::pair<QString, std::int64_t>> demande;
        // The check runs inside the click, at the moment an editor would open. Looking only after
        // the click would not show that the client was stored first.
        f.definir_documents({[&](const QString& type_doc, std::int64_t id) {
                                 // The client is committed before the editor opens.
                                 EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE id=?", {id}), 1);
                                 demande.emplace(type_doc, id);
                             },
                             {}});
        (QString::fromUtf8(k.type_doc) == QLatin1String("facture") ? f.b_fac : f.b_sou)->click();
        ASSERT_TRUE(demande);
        ASSERT_TRUE(f.cid);
        EXPECT_EQ(demande->first, QString::fromUtf8(k.type_doc));
        EXPECT_EQ(demande->second, *f.cid);
        // Asking for a new document accepts the card and so ends it, unlike opening a recurring
        // model.
        EXPECT_EQ(f.result(), QDialog::Accepted);
        // Saved on every click, even unchanged.
        if (k.existant) {
            EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE id=? AND adresse IS NULL", {roy}), 1);
        }
    }
}

TEST_F(FicheClient, LesModelesRecurrentsDuClient) {
    const std::int64_t id = stocker("nom, nom_famille", {"Roy", "Roy"});
    const std::int64_t autre = stocker("nom, nom_famille", {"Autre", "Autre"});
    // Inserts one invoice row that varies in client, status, recurrence and next date, and returns
    // its id for the check on the opened model.
    const auto doc = [&](std::int64_t client, const char* statut, int recurrente, std::optional<std::string> echeance) {
        return c()
            .executer("INSERT INTO facture (client_id, type_doc, statut, est_recurrente, frequence, prochaine_echeance)"
                      " VALUES (?, 'facture', ?, ?, 'mensuelle', ?)",
                      {client, statut, recurrente, echeance})
            .dernier_id;
    };
    // Five rows, of which two may appear: a model has to be a draft, be recurrent and belong to
    // this client. The issued one, the one that is not recurrent and the other client's are left
    // out. A model without a next date shows a question mark.
    const std::int64_t modele = doc(id, "brouillon", 1, std::string("2025-07-01"));
    doc(id, "brouillon", 1, std::nullopt);
    doc(id, "emise", 1, std::string("2025-07-01"));
    doc(id, "brouillon", 0, std::nullopt);
    doc(autre, "brouillon", 1, std::nullopt);
    DialogueClient& f = ouvrir(id);
    ASSERT_NE(f.liste_rec, nullptr);
    EXPECT_EQ(lignes(f.liste_rec),
              (QStringList{QStringLiteral("Modèle mensuel — prochaine : 2025-07-01 (double-clic pour ouvrir)"),
                           QStringLiteral("Modèle mensuel — prochaine : ? (double-clic pour ouvrir)")}));
    std::optional<std::int64_t> ouvert;
    f.definir_documents({{}, [&](std::int64_t facture_id) { ouvert = facture_id; }});
    // Emits the list's signal directly in place of a real double-click.
    emit f.liste_rec->itemDoubleClicked(f.liste_rec->item(0));
    EXPECT_EQ(ouvert, modele);
    // Opening a model leaves the card open: its result is still Rejected, the value a dialog has
    // before anything accepts it.
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(f.liste_rec->count(), 2);
    // A client without models has no such row.
    EXPECT_NE(ouvrir(autre).liste_rec, nullptr);
    c().executer("DELETE FROM facture WHERE client_id=?", {autre});
    EXPECT_EQ(ouvrir(autre).liste_rec, nullptr);
}

// ---------------------------------------------------------------- from the main window

class FicheClientFenetre : public test::FenetreTest {};

TEST_F(FicheClientFenetre, NouvelleFactureDepuisUneNouvelleFiche) {
    app::FenetrePrincipale& fen = ouvrir();
    test::DemandesScriptees d;
    std::optional<qlonglong> choisi;
    // Both handlers are queued before nouveau_client(), because the card and the editor run
    // modally inside that one call.
    d.executer_avec([](QDialog& dlg) {
         // The cast is made on a reference, so another dialog in the card's place throws instead
         // of being filled in by mistake.
         auto& f = dynamic_cast<DialogueClient&>(dlg);
         f.nom_famille->setText(QStringLiteral("Gagnon"));
         test::choisir_province(f);
         f.b_fac->click();
         // The click has already closed the card, so the handler passes on the result the card
         // gave itself.
         return f.result();
     })
        .executer_avec([&](QDialog& editeur) {
            // The client is stored before the editor opens, and chosen in it.
            moteur::bd::Connexion autre = moteur::bd::connexion(moteur::chemins::chemin_bd());
            EXPECT_EQ(autre.valeur("SELECT COUNT(*) FROM client WHERE nom='Gagnon'").entier(), 1);
            // If the list is not found, choisi stays empty and the last comparison fails, so a
            // missing list cannot pass unnoticed.
            if (auto* combo = test::trouver<QComboBox>(editeur, QStringLiteral("combo_client"))) {
                choisi = combo->currentData().toLongLong();
            }
            return int(QDialog::Rejected);
        });
    fen.nouveau_client();
    ASSERT_EQ(d.posees().size(), 2u);
    EXPECT_EQ(d.posees()[0].titre, QStringLiteral("Client"));
    // The card belongs to the main window, so it stays above it and blocks it while open.
    EXPECT_EQ(d.posees()[0].parent, &fen);
    EXPECT_EQ(d.posees()[1].titre, QStringLiteral("Facture (brouillon)"));
    moteur::bd::Connexion autre = moteur::bd::connexion(moteur::chemins::chemin_bd());
    EXPECT_EQ(choisi, autre.valeur("SELECT id FROM client WHERE nom='Gagnon'").entier());
}

}  // namespace
