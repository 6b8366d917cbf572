// A client written by its card: the row with its display name, the
// exemptions and the principal e-mail in one savepoint, older bases, the
// delivery address book and the recurring models.

#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"

#include "support/base_societe.h"

#include <functional>

namespace {

using moteur::clients::Fiche;

// Saves client cards through moteur::clients on a test database and checks what reached the
// tables, mostly by reading the rows back with SQL. The fixture lays down two taxes and a sample
// card; a typical test fills a card, saves it, changes a field and saves again with the id the
// first save returned. The fixture's own save commits at once, so tests of a refused or failed
// save call moteur::clients::enregistrer directly and look at what is left behind. Later tests use
// the same saved clients for the editor's choice list, the delivery address book, the recurring
// models and the counts.
class Clients : public test::BaseSociete {
protected:
    // The base fixture goes first because c() is used right after it. The commit keeps the two
    // taxes out of any transaction a test opens or undoes, and SansNomNiCompagnieRienNEstEcrit
    // needs it to find no transaction open.
    void SetUp() override {
        test::BaseSociete::SetUp();
        moteur::taxes::creer_taxe(c(), "TPS", "TPS", 1);
        moteur::taxes::creer_taxe(c(), "TVQ", "TVQ", 2);
        c().commit();
    }
    // The stray spaces around both names are deliberate: tests that expect "Marie Tremblay" also
    // prove that the save trims each part before joining them.
    static Fiche personne() {
        Fiche f;
        f.prenom = "  Marie ";
        f.nom_famille = " Tremblay  ";
        return f;
    }
    // The result is dereferenced without a check, so the id must be that of an existing row.
    moteur::bd::Ligne ligne(std::int64_t id) { return *c().premiere("SELECT * FROM client WHERE id=?", {id}); }
    // Without an id the card becomes a new client; with one, that client's row is rewritten. The
    // commit makes each call a finished save, so a later failure in the same test cannot undo it.
    std::int64_t enregistrer(const Fiche& f, std::optional<std::int64_t> id = std::nullopt) {
        const std::int64_t client = moteur::clients::enregistrer(c(), f, id);
        c().commit();
        return client;
    }
};

TEST_F(Clients, LeNomAfficheEtLesTextesNettoyes) {
    struct Cas {
        const char* quoi;
        Fiche fiche;
        const char* nom;
    };
    // This card keeps Marie Tremblay's names and adds a company, so the expected "Bois Tremblay
    // inc." can only come from the company taking precedence.
    Fiche compagnie = personne();
    compagnie.compagnie = " Bois Tremblay inc. ";
    Fiche famille_seule;
    famille_seule.nom_famille = "Gagnon";
    Fiche compagnie_seule;
    compagnie_seule.compagnie = "Resto Chez Lou";
    const std::vector<Cas> cas = {{"prénom et nom", personne(), "Marie Tremblay"},
                                  {"la compagnie l'emporte", compagnie, "Bois Tremblay inc."},
                                  {"nom seul", famille_seule, "Gagnon"},
                                  {"compagnie seule", compagnie_seule, "Resto Chez Lou"}};
    for (const Cas& k : cas) {
        Fiche f = k.fiche;
        // Every case gets the same blank address and padded note. An address of spaces alone must
        // be stored as NULL, not as an empty string, and the one note must land trimmed in both
        // a_savoir and note_interne.
        f.adresse = "   ";
        f.note = "  Fermé le lundi \n";
        const std::int64_t id = enregistrer(f);
        const moteur::bd::Ligne r = ligne(id);
        EXPECT_EQ(r["nom"].texte(), k.nom) << k.quoi;
        EXPECT_TRUE(r["adresse"].est_nul()) << k.quoi;
        EXPECT_EQ(r["a_savoir"].texte(), "Fermé le lundi") << k.quoi;
        EXPECT_EQ(r["note_interne"].texte(), "Fermé le lundi") << k.quoi;
        EXPECT_EQ(r["actif"].entier(), 1) << k.quoi;
    }
    // The display name finds the first case alone: the second has the same person but is stored
    // under its company's name.
    const moteur::bd::Ligne marie = *c().premiere("SELECT * FROM client WHERE nom='Marie Tremblay'");
    EXPECT_EQ(marie["prenom"].texte(), "Marie");
    EXPECT_EQ(marie["nom_famille"].texte(), "Tremblay");
    EXPECT_TRUE(marie["compagnie"].est_nul());
}

// A first name is not enough to name a client, and a company made of three spaces counts as empty,
// so this card has neither of the two fields that could carry it.
TEST_F(Clients, SansNomNiCompagnieRienNEstEcrit) {
    Fiche f;
    f.prenom = "Marie";
    f.compagnie = "   ";
    // Counted beforehand because the table is not empty at the start: a new company already holds
    // its walk-in client.
    const std::int64_t avant = compter("SELECT COUNT(*) FROM client");
    try {
        moteur::clients::enregistrer(c(), f);
        FAIL() << "refus attendu";
    } catch (const moteur::ErreurValidation& e) {
        EXPECT_STREQ(e.what(), moteur::clients::NOM_REQUIS);
    }
    // The refusal must not leave a transaction open, or the caller's next commit would close work
    // it knows nothing about.
    EXPECT_FALSE(c().transaction_ouverte());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM client"), avant);
}

TEST_F(Clients, UneDeuxiemeSauvegardeModifieLaMemeLigne) {
    Fiche f = personne();
    const std::int64_t id = enregistrer(f);
    f.telephone = "418 555-1234";
    f.langue = "en";
    f.type_cli = "entreprise";
    f.po_obligatoire = true;
    // Getting the same id back and still counting one Marie Tremblay shows that the row was
    // updated and no second one inserted.
    EXPECT_EQ(enregistrer(f, id), id);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE nom='Marie Tremblay'"), 1);
    const moteur::bd::Ligne r = ligne(id);
    EXPECT_EQ(r["telephone"].texte(), "418 555-1234");
    EXPECT_EQ(r["langue"].texte(), "en");
    EXPECT_EQ(r["type_cli"].texte(), "entreprise");
    EXPECT_EQ(r["po_obligatoire"].entier(), 1);
}

TEST_F(Clients, ExemptionsParTaxeAvecLeurMotif) {
    Fiche f = personne();
    f.exonere = true;
    f.motif_exoneration = "  Certificat 1234 ";
    f.taxes_exonerees = {"TVQ"};
    const std::int64_t id = enregistrer(f);
    EXPECT_EQ(ligne(id)["exonere"].entier(), 1);
    EXPECT_EQ(ligne(id)["motif_exoneration"].texte(), "Certificat 1234");
    // Only the ticked tax has an entry, and its value is the card's reason after trimming, so the
    // reason is carried to the tax as well as to the client row.
    EXPECT_EQ(moteur::taxes::exemptions(c(), "client", id), (moteur::taxes::CarteExemptions{{"TVQ", "Certificat 1234"}}));

    // Exempt with no tax ticked: the flag alone, no row.
    f.taxes_exonerees.clear();
    enregistrer(f, id);
    EXPECT_EQ(ligne(id)["exonere"].entier(), 1);
    EXPECT_TRUE(moteur::taxes::exemptions(c(), "client", id).empty());

    // No longer exempt: no row and no reason, whatever the boxes still hold.
    f.taxes_exonerees = {"TPS", "TVQ"};
    // This save puts both exemption rows back while the client is still exempt; without it the
    // next save would have nothing to remove and the final count of 0 would prove nothing.
    enregistrer(f, id);
    f.exonere = false;
    enregistrer(f, id);
    EXPECT_EQ(ligne(id)["exonere"].entier(), 0);
    EXPECT_TRUE(ligne(id)["motif_exoneration"].est_nul());
    // Counted in the table itself, so the result does not depend on how exemptions() reads it.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM exemption_taxe WHERE portee='client' AND cible_id=?", {id}), 0);
}

TEST_F(Clients, LeCourrielPrincipalSuitLaFiche) {
    Fiche f = personne();
    f.courriel = " marie@exemple.ca ";
    const std::int64_t id = enregistrer(f);
    // Runs the query afresh at each call, so the same check serves after every save. The size is
    // asserted before row 0 is read.
    const auto principal = [&] {
        return c().executer("SELECT courriel FROM client_courriel WHERE client_id=? AND principal=1 AND actif=1", {id});
    };
    ASSERT_EQ(principal().taille(), 1u);
    EXPECT_EQ(principal().lignes[0][0].texte(), "marie@exemple.ca");
    f.courriel = "m.tremblay@exemple.ca";
    // The new address takes the place of the old one as principal: there is still exactly one
    // active principal row, not two.
    enregistrer(f, id);
    ASSERT_EQ(principal().taille(), 1u);
    EXPECT_EQ(principal().lignes[0][0].texte(), "m.tremblay@exemple.ca");
    // An emptied field leaves the sending address alone.
    f.courriel = "";
    enregistrer(f, id);
    EXPECT_TRUE(ligne(id)["courriel_affiche"].est_nul());
    ASSERT_EQ(principal().taille(), 1u);
    EXPECT_EQ(principal().lignes[0][0].texte(), "m.tremblay@exemple.ca");
}

TEST_F(Clients, UnEchecEnCoursDeRouteNeLaisseRienEnAttente) {
    const std::int64_t id = enregistrer(personne());
    Fiche exempte = personne();
    // Two exemptions are stored first so that the failing save has something to destroy: its card
    // is not exempt, and a save that went through would delete both.
    exempte.exonere = true;
    exempte.taxes_exonerees = {"TPS", "TVQ"};
    enregistrer(exempte, id);
    // The trigger makes the e-mail insert fail. RAISE(ABORT) undoes only the statement that hit
    // it, so anything the save wrote before that point stays unless the save itself rolls back.
    c().script("CREATE TRIGGER courriel_refuse BEFORE INSERT ON client_courriel BEGIN SELECT RAISE(ABORT, 'disque'); END");

    Fiche f = personne();
    f.compagnie = "Nouveau nom";
    f.courriel = "x@exemple.ca";
    // The first call fails while changing an existing client, the second while creating one; both
    // paths must clean up after themselves.
    EXPECT_THROW(moteur::clients::enregistrer(c(), f, id), moteur::ErreurBD);
    EXPECT_THROW(moteur::clients::enregistrer(c(), f), moteur::ErreurBD);
    // Even before any rollback by the caller, nothing of either save is left
    // to a later commit: the row, its exemptions and the new client.
    c().commit();
    EXPECT_EQ(ligne(id)["nom"].texte(), "Marie Tremblay");
    EXPECT_EQ(moteur::taxes::exemptions(c(), "client", id).size(), 2u);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE nom='Nouveau nom'"), 0);
}

TEST_F(Clients, SeuleUneViolationDUniciteEstUnDoublon) {
    c().script("CREATE UNIQUE INDEX client_nom_unique ON client (nom)");
    // With the index in place, a second Marie Tremblay breaks uniqueness on the display name, and
    // that alone must be reported as CLIENT_EN_DOUBLE.
    enregistrer(personne());
    try {
        moteur::clients::enregistrer(c(), personne());
        FAIL() << "refus attendu";
    } catch (const moteur::ErreurValidation& e) {
        EXPECT_STREQ(e.what(), moteur::clients::CLIENT_EN_DOUBLE);
    }
    // SQLite reports a trigger's ABORT as a constraint failure too, so this tells apart code that
    // checks for uniqueness from code that takes any constraint error for a duplicate.
    c().script("CREATE TRIGGER client_refuse BEFORE INSERT ON client BEGIN SELECT RAISE(ABORT, 'refus'); END");
    // A name not yet in the table, so the unique index cannot be what refuses this save.
    Fiche autre;
    autre.compagnie = "Autre inc.";
    try {
        moteur::clients::enregistrer(c(), autre);
        FAIL() << "erreur de la base attendue";
    } catch (const moteur::ErreurValidation&) {
        FAIL() << "une autre contrainte n'est pas un doublon";
    } catch (const moteur::ErreurBD& e) {
        EXPECT_NE(std::string(e.what()).find("refus"), std::string::npos);
    }
}

TEST_F(Clients, UneBaseAncienneGardeCeQuElleConnait) {
    // A client table from before several columns, and no exemption table.
    c().script(
        "PRAGMA foreign_keys=OFF; DROP TABLE exemption_taxe; ALTER TABLE client RENAME TO client_neuf;"
        "CREATE TABLE client (id INTEGER PRIMARY KEY, nom TEXT NOT NULL, prenom TEXT, nom_famille TEXT,"
        " compagnie TEXT, type_cli TEXT, adresse TEXT, telephone TEXT, langue TEXT, exonere INTEGER DEFAULT 0,"
        " note_facture TEXT, systeme INTEGER, actif INTEGER NOT NULL DEFAULT 1, archive_le TEXT);");
    Fiche f = personne();
    // The card fills fields the old table has no column for, such as the cell phone, and ticks a
    // tax although the exemption table is gone. The save must skip those and still write what it
    // can, here the exempt flag and note_facture.
    f.cellulaire = "514 555-0000";
    f.note = "Sonner deux fois";
    f.exonere = true;
    f.taxes_exonerees = {"TPS"};
    f.note_facture = "Merci!";
    const std::int64_t id = enregistrer(f);
    const moteur::bd::Ligne r = ligne(id);
    EXPECT_EQ(r["nom"].texte(), "Marie Tremblay");
    EXPECT_EQ(r["exonere"].entier(), 1);
    EXPECT_EQ(r["note_facture"].texte(), "Merci!");
    EXPECT_FALSE(r.contient("cellulaire"));
}

TEST_F(Clients, LesClientsQueLEditeurOffre) {
    using moteur::clients::ClientOffert;
    const auto fiche = [](const char* prenom, const char* famille, const char* compagnie) {
        Fiche f;
        f.prenom = prenom;
        f.nom_famille = famille;
        f.compagnie = compagnie;
        return f;
    };
    const std::int64_t zoe = enregistrer(fiche("Zoé", "Ébert", ""));
    const std::int64_t acme = enregistrer(fiche("", "", "Acmé ltée"));
    const std::int64_t andre = enregistrer(fiche("André", "Eaton", ""));
    const std::int64_t archive = enregistrer(fiche("Luc", "Archambault", ""));
    const std::int64_t inactif = enregistrer(fiche("Ève", "Inactive", ""));
    // Two ways to be out of use: archived, with a date, and merely inactive, without one. Both
    // must be missing from the living clients.
    c().executer("UPDATE client SET actif=0, archive_le='2025-01-01' WHERE id=?", {archive});
    c().executer("UPDATE client SET actif=0 WHERE id=?", {inactif});
    const std::int64_t occasionnel = c().valeur("SELECT id FROM client WHERE systeme=1").entier();
    c().commit();

    // Living clients only, the walk-in client left out, in French order of
    // family name or company (accents folded).
    const std::vector<ClientOffert> vivants = {
        {acme, "Acmé ltée", false}, {andre, "Eaton, André", false}, {zoe, "Ébert, Zoé", false}};
    // None of these four may change the list: a living client is not listed twice, the walk-in
    // client stays out even when the document is its own, and an id without a row adds nothing.
    const struct {
        const char* quoi;
        std::optional<std::int64_t> client_du_document;
        std::vector<ClientOffert> attendu;
    } cas[] = {
        {"aucun document", std::nullopt, vivants},
        {"un client vivant", andre, vivants},
        {"le client occasionnel", occasionnel, vivants},
        {"un client disparu", 9999, vivants},
    };
    for (const auto& k : cas) EXPECT_EQ(moteur::clients::pour_editeur(c(), k.client_du_document), k.attendu) << k.quoi;

    // A document keeps its archived or inactive client, after the living ones.
    for (const auto& [id, nom] : {std::pair{archive, "Archambault, Luc"}, std::pair{inactif, "Inactive, Ève"}}) {
        // The expected list is the living clients plus one entry at the end, whose true flag sets
        // it apart from them.
        std::vector<ClientOffert> attendu = vivants;
        attendu.push_back({id, nom, true});
        EXPECT_EQ(moteur::clients::pour_editeur(c(), id), attendu) << nom;
    }
}

TEST_F(Clients, CarnetDeLivraison) {
    const std::int64_t id = enregistrer(personne());
    const std::int64_t premiere = moteur::clients::ajouter_adresse(c(), id, " Entrepôt ", "12, rue du Port\nRimouski");
    // An entry with no name and a blank address is accepted all the same, which is why the book
    // holds three entries below.
    moteur::clients::ajouter_adresse(c(), id, "", "  ");
    const std::int64_t derniere = moteur::clients::ajouter_adresse(c(), id, "Chantier", "");
    c().commit();
    const auto rangee = *c().premiere("SELECT nom, adresse, mode FROM adresse_livraison WHERE id=?", {premiere});
    EXPECT_EQ(rangee["nom"].texte(), "Entrepôt");
    EXPECT_EQ(rangee["adresse"].texte(), "12, rue du Port\nRimouski");
    EXPECT_TRUE(rangee["mode"].est_nul());
    EXPECT_TRUE(c().premiere("SELECT nom FROM adresse_livraison WHERE id=?", {derniere}).value()["nom"].texte() ==
                "Chantier");

    auto carnet = moteur::clients::carnet(c(), id);
    ASSERT_EQ(carnet.size(), 3u);
    // The book reads newest first: the last address added is at the front and the first one at the
    // back.
    EXPECT_EQ(carnet.front().id, derniere);
    EXPECT_EQ(carnet.back().id, premiere);

    moteur::clients::retirer_adresse(c(), premiere);
    c().commit();
    carnet = moteur::clients::carnet(c(), id);
    EXPECT_EQ(carnet.size(), 2u);
    // Removing an address only sets actif to 0. The row stays in the table, while the book drops
    // from three entries to two.
    EXPECT_EQ(compter("SELECT actif FROM adresse_livraison WHERE id=?", {premiere}), 0);
}

TEST_F(Clients, LigneDuCarnet) {
    struct Cas {
        moteur::clients::AdresseLivraison a;
        const char* ligne;
    };
    // Name, address and carrier are trimmed and joined with a dash, and an empty part takes its
    // dash with it. Line breaks and the spaces around them shrink to one space, so "Principale\n
    // Rimouski" becomes "Principale Rimouski".
    const std::vector<Cas> cas = {
        {{1, " Succursale ", "123, rue Principale\n  Rimouski (Québec)\r\nG5L 1A1 ", " Purolator "},
         "Succursale — 123, rue Principale Rimouski (Québec) G5L 1A1 — Purolator"},
        {{2, "", "12, rue du Port", ""}, "12, rue du Port"},
        {{3, "Chantier", "", ""}, "Chantier"},
        {{4, "Quai", "", "Camion"}, "Quai — Camion"},
    };
    for (const Cas& k : cas) EXPECT_EQ(moteur::clients::ligne_carnet(k.a), k.ligne) << k.a.id;
}

TEST_F(Clients, ModelesRecurrentsDuClient) {
    const std::int64_t id = enregistrer(personne());
    Fiche autre_fiche;
    autre_fiche.compagnie = "Autre inc.";
    const std::int64_t autre = enregistrer(autre_fiche);
    // Inserts the invoice row directly, so each case can set exactly the status, recurrence flag
    // and due date it needs.
    const auto doc = [&](std::int64_t client, const char* statut, int recurrente, const char* frequence,
                         std::optional<std::string> echeance) {
        c().executer(
            "INSERT INTO facture (client_id, type_doc, statut, est_recurrente, frequence, prochaine_echeance)"
            " VALUES (?, 'facture', ?, ?, ?, ?)",
            {client, statut, recurrente, frequence, echeance});
        return c().dernier_id();
    };
    const std::int64_t mensuel = doc(id, "brouillon", 1, "mensuelle", std::string("2025-07-01"));
    const std::int64_t annuel = doc(id, "brouillon", 1, "annuelle", std::nullopt);
    // Each of the next three rows misses a single condition: the first is issued and not a draft,
    // the second is not recurring, the third belongs to another client.
    doc(id, "emise", 1, "mensuelle", std::string("2025-07-01"));
    doc(id, "brouillon", 0, "", std::nullopt);
    doc(autre, "brouillon", 1, "mensuelle", std::string("2025-07-01"));
    c().commit();
    const auto modeles = moteur::clients::modeles_recurrents(c(), id);
    ASSERT_EQ(modeles.size(), 2u);
    EXPECT_EQ(modeles[0].id, mensuel);
    EXPECT_EQ(modeles[0].frequence, "mensuelle");
    EXPECT_EQ(modeles[0].prochaine_echeance, "2025-07-01");
    EXPECT_EQ(modeles[1].id, annuel);
    // A model without a next due date is still listed; its NULL date is read as an empty string.
    EXPECT_EQ(modeles[1].prochaine_echeance, "");
}

TEST_F(Clients, LesComptesDistinguentLeClientOccasionnelEtLesInactifs) {
    // A new company: only the walk-in client, active.
    EXPECT_EQ(moteur::clients::nombre_actifs(c()), 1);
    EXPECT_EQ(moteur::clients::nombre_fiches(c()), 0);
    const std::int64_t marie = moteur::clients::enregistrer(c(), personne());
    Fiche ancienne;
    ancienne.compagnie = "Ancienne cie";
    const std::int64_t inactif = moteur::clients::enregistrer(c(), ancienne);
    c().executer("UPDATE client SET actif=0 WHERE id=?", {inactif});
    // The two counts agree at 2 for different reasons: the active ones are the walk-in client and
    // Marie, the cards are Marie and the inactive company.
    EXPECT_EQ(moteur::clients::nombre_actifs(c()), 2);
    EXPECT_EQ(moteur::clients::nombre_fiches(c()), 2);

    const std::optional<moteur::bd::Ligne> lu = moteur::clients::lire(c(), marie);
    ASSERT_TRUE(lu);
    EXPECT_EQ((*lu)["prenom"].texte(), "Marie");
    EXPECT_EQ((*lu)["nom_famille"].texte(), "Tremblay");
    // An id with no row gives an empty optional and not an error.
    EXPECT_FALSE(moteur::clients::lire(c(), marie + 100));
}

}  // namespace
