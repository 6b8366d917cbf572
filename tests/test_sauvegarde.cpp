#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDateTime>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>

using namespace moteur;
namespace fs = std::filesystem;
namespace sv = moteur::sauvegarde;

namespace {

const std::string CLE(64, 'c');
const std::string BOM = "\xEF\xBB\xBF";

// Every file below a folder, as paths relative to it.
std::set<std::string> arbre(const fs::path& dossier) {
    std::set<std::string> r;
    if (!fs::exists(dossier)) return r;
    for (const auto& e : fs::recursive_directory_iterator(dossier)) {
        if (e.is_regular_file()) r.insert(fs::relative(e.path(), dossier).generic_string());
    }
    return r;
}

// The database copies of a folder (its record and other files aside).
std::size_t nb_copies(const fs::path& dossier) {
    std::size_t n = 0;
    for (const auto& f : arbre(dossier)) n += f.ends_with(".db") ? 1 : 0;
    return n;
}

std::vector<std::string> noms(const std::vector<fs::path>& chemins) {
    std::vector<std::string> r;
    for (const auto& c : chemins) r.push_back(c.filename().string());
    return r;
}

void vieillir(const fs::path& f, std::chrono::hours age) {
    fs::last_write_time(f, fs::file_time_type::clock::now() - age);
}

class Sauvegarde : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        horloge::fixer(QDateTime(QDate(2026, 8, 6), QTime(19, 16, 7)));
    }

    // A company database holding 3 invoices, 1 credit note and 2 quotes.
    bd::Connexion base(const std::string& nom_commercial = "Acme", const std::string& relatif = "donnees.db") const {
        auto c = nouvelle_base(relatif);
        c.executer("INSERT INTO emetteur (id, nom_legal, nom_commercial) VALUES (1, 'Acme Légal inc.', ?)", {nom_commercial});
        for (const char* type : {"facture", "facture", "facture", "note_credit", "soumission", "soumission"}) {
            c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, ?)", {type});
        }
        c.executer("INSERT INTO taxe (code, nom, ordre) VALUES ('TPS', 'TPS', 1)");
        c.executer("INSERT INTO taux_taxe (taxe_id, taux, date_debut) VALUES (1, '9.975', '2013-01-01')");
        c.commit();
        return c;
    }

    fs::path dossier_donnees() const { return chemins::dossier_donnees(); }

    // A vault file that only marks the vault as on.
    void coffre_factice(const std::string& cree_le = "2026-01-01T08:00:00") const {
        test::ecrire_fichier(dossier_donnees() / "coffre.json", "{\n \"v\": 1,\n \"cree_le\": \"" + cree_le + "\"\n}");
    }

    std::vector<std::pair<std::string, std::string>> journal() const {
        std::vector<std::pair<std::string, std::string>> r;
        std::istringstream f(test::lire_fichier(dossier_donnees() / "journal_acces.log"));
        std::string ligne;
        while (std::getline(f, ligne)) {
            std::vector<std::string> champs;
            std::istringstream l(ligne);
            std::string champ;
            while (std::getline(l, champ, '\t')) champs.push_back(champ);
            r.emplace_back(champs.at(1), champs.at(2));
        }
        return r;
    }
};

}  // namespace

// ---------------------------------------------------------------- backup run

TEST_F(Sauvegarde, NomDuDossierEntreprise) {
    auto c = nouvelle_base();
    EXPECT_EQ(sv::_nom_dossier_entreprise(c), "Entreprise");  // no company row
    c.executer("INSERT INTO emetteur (id) VALUES (1)");
    const struct {
        std::optional<std::string> commercial;
        std::optional<std::string> legal;
        std::string attendu;
    } cas[] = {
        {"Les Ateliers A/B inc.", "X", "Les Ateliers AB inc"},
        {"", "Légal Ltée", "Légal Ltée"},
        {std::nullopt, "Légal Ltée", "Légal Ltée"},
        {"<>:\"/\\|?* . .", "X", "Entreprise"},
        {"  Café Soleil  ", "X", "Café Soleil"},
        {"..", "X", "Entreprise"},
        {"Déneigement: Côté & fils", "X", "Déneigement Côté & fils"},
        {std::nullopt, std::nullopt, "Entreprise"},
    };
    for (const auto& k : cas) {
        c.executer("UPDATE emetteur SET nom_commercial = ?, nom_legal = ?", {k.commercial, k.legal});
        EXPECT_EQ(sv::_nom_dossier_entreprise(c), k.attendu) << k.commercial.value_or("<nul>");
    }
}

TEST_F(Sauvegarde, CheminsNomsEtReglage) {
    auto c = base();
    const fs::path d = chemin("Sauvegardes");
    const auto r = sv::sauvegarder_destinations(c, d);
    ASSERT_TRUE(r.principale);
    EXPECT_EQ(r.principale->donnees, d / "Acme" / "Donnees" / "donnees_2026-08-06_191607.db");
    EXPECT_EQ(r.principale->configuration, d / "Acme" / "Configuration" / "configuration_2026-08-06_191607.json");
    // Six drafts, counted as the restore will count them.
    EXPECT_EQ(r.principale->documents, (decompte::DecompteDocuments{0, 0, 0, 6}));
    EXPECT_FALSE(r.secondaire);
    EXPECT_FALSE(r.secondaire_absente);
    EXPECT_EQ(arbre(d), (std::set<std::string>{"LISEZMOI.txt", "Acme/entreprise.id", "Acme/Donnees/donnees_2026-08-06_191607.db",
                                               "Acme/Donnees/registre_des_copies.json",
                                               "Acme/Configuration/configuration_2026-08-06_191607.json",
                                               "Acme/Configuration/registre_des_copies.json"}));
    // Each folder records what was written in it, as written.
    const auto registre = registre_copies::lire(d / "Acme" / "Donnees");
    ASSERT_EQ(registre.copies.size(), 1u);
    EXPECT_EQ(registre.copies[0].nom, "donnees_2026-08-06_191607.db");
    EXPECT_EQ(registre.copies[0].octets, fs::file_size(r.principale->donnees));
    EXPECT_EQ(registre.copies[0].empreinte, registre_copies::empreinte(r.principale->donnees));
    EXPECT_TRUE(registre.en_cours.empty());
    EXPECT_EQ(registre_copies::lire(d / "Acme" / "Configuration").copies.at(0).nom,
              "configuration_2026-08-06_191607.json");
    EXPECT_EQ(test::lire_fichier(d / "LISEZMOI.txt"), BOM + sv::LISEZMOI_SAUVEGARDE);
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_EQ(config::lire(c, "derniere_sauvegarde_ok"),
              (Json{{"date", "2026-08-06_191607"}, {"dossier", (d / "Acme").string()}}));
    // The copy is a whole, readable database.
    auto copie = bd::connexion(r.principale->donnees, true);
    EXPECT_EQ(copie.valeur("SELECT count(*) FROM facture WHERE type_doc = 'soumission'").entier(), 2);
    // No vault: nothing journaled, no vault copies.
    EXPECT_FALSE(fs::exists(dossier_donnees() / "journal_acces.log"));
}

TEST_F(Sauvegarde, TexteDuLisezmoi) {
    const std::string texte = sv::LISEZMOI_SAUVEGARDE;
    std::vector<std::string> lignes;
    std::istringstream f(texte);
    for (std::string l; std::getline(f, l);) lignes.push_back(l);
    ASSERT_EQ(lignes.size(), 9u);
    EXPECT_EQ(texte.back(), '\n');
    EXPECT_EQ(lignes[1], std::string(55, '='));
    EXPECT_EQ(lignes[4], "  - Donnees\\        : vos factures, clients, depenses (fichiers .db)");
    EXPECT_EQ(lignes[5], "  - Configuration\\  : vos reglages (fichiers .json)");
}

TEST_F(Sauvegarde, DeuxFoisDansLaMemeSeconde) {
    auto c = base();
    const fs::path d = chemin("S");
    test::ecrire_fichier(d / "LISEZMOI.txt", "mes notes à moi");
    const auto premiere = sv::sauvegarder_tout(c, d);
    const auto seconde = sv::sauvegarder_tout(c, d);
    EXPECT_EQ(seconde.donnees, d / "Acme" / "Donnees" / "donnees_2026-08-06_191607_2.db");
    EXPECT_TRUE(fs::exists(premiere.donnees));
    // Each run's snapshot beside its copy: the first one is never written over.
    EXPECT_EQ(seconde.configuration, d / "Acme" / "Configuration" / "configuration_2026-08-06_191607_2.json");
    EXPECT_TRUE(fs::exists(premiere.configuration));
    EXPECT_EQ(test::lire_fichier(d / "LISEZMOI.txt"), "mes notes à moi");
    // The second snapshot holds the setting the first run wrote.
    const Json snapshot = json_lire(test::lire_fichier(seconde.configuration));
    EXPECT_EQ(json_lire(snapshot["config"]["derniere_sauvegarde_ok"].get<std::string>())["date"], "2026-08-06_191607");
    EXPECT_EQ(registre_copies::lire(d / "Acme" / "Configuration").copies.size(), 2u);
    EXPECT_EQ(registre_copies::lire(d / "Acme" / "Donnees").copies.size(), 2u);
}

TEST_F(Sauvegarde, InstantaneDesReglages) {
    auto c = base("Érablière");
    config::ecrire(c, "retention", Json{{"plancher", 3}});
    c.commit();
    const auto r = sv::sauvegarder_tout(c, chemin("S"));
    const std::string texte = test::lire_fichier(r.configuration);
    EXPECT_EQ(texte.rfind("{\n  \"emetteur\": {\n    \"id\": 1,\n    \"nom_legal\": \"Acme Légal inc.\",\n", 0), 0u) << texte;
    EXPECT_NE(texte.back(), '\n');
    const Json j = json_lire(texte);
    std::vector<std::string> cles;
    for (auto it = j.begin(); it != j.end(); ++it) cles.push_back(it.key());
    EXPECT_EQ(cles, (std::vector<std::string>{"emetteur", "config", "taxes", "taux", "categories_depense",
                                              "methodes_paiement", "gabarits_courriel"}));
    EXPECT_EQ(j["emetteur"]["nom_commercial"], "Érablière");
    EXPECT_EQ(j["taux"][0]["taux"], "9.975");  // an exact decimal as text
    EXPECT_EQ(j["taux"][0]["taxe_id"], 1);
    EXPECT_EQ(j["config"]["retention"], "{\"plancher\": 3}");  // the stored JSON text itself
    EXPECT_TRUE(j["gabarits_courriel"].is_array());
    EXPECT_FALSE(j["categories_depense"].empty());
}

TEST_F(Sauvegarde, DeuxiemeEmplacement) {
    auto c = base();
    coffre_factice();
    const fs::path d = chemin("S");
    const fs::path cle = chemin("cle_usb/Sauvegardes");
    const auto r = sv::sauvegarder_destinations(c, d, cle);
    ASSERT_TRUE(r.secondaire);
    EXPECT_FALSE(r.secondaire_absente);
    EXPECT_EQ(r.secondaire->donnees, cle / "Acme" / "Donnees" / "donnees_2026-08-06_191607.db");
    EXPECT_TRUE(fs::exists(cle / "LISEZMOI.txt"));
    EXPECT_EQ(config::lire(c, "derniere_sauvegarde_ok")["dossier"], (cle / "Acme").string());
    EXPECT_EQ(journal().back(), std::make_pair(std::string("sauvegarde"), d.string() + " + " + cle.string()));
}

TEST_F(Sauvegarde, DeuxiemeEmplacementAbsent) {
    auto c = base();
    coffre_factice();
    const fs::path d = chemin("S");
    // A removable medium that is not mounted: nothing may be made in its place.
    const fs::path racine_absente = fs::path("/mnt") / ("zelo-absente-" + std::to_string(::getpid()));
    ASSERT_FALSE(fs::exists(racine_absente));
    test::ecrire_fichier(chemin("un_fichier"), "x");
    for (const fs::path& secondaire : {racine_absente / "Sauvegardes", chemin("un_fichier/dessous")}) {
        const auto r = sv::sauvegarder_destinations(c, d, secondaire);
        EXPECT_TRUE(r.principale);
        EXPECT_FALSE(r.secondaire);
        EXPECT_TRUE(r.secondaire_absente) << secondaire;
        EXPECT_EQ(journal().back(), std::make_pair(std::string("sauvegarde"), d.string()));
    }
    const bool cree = fs::exists(racine_absente);
    std::error_code ec;
    fs::remove_all(racine_absente, ec);
    EXPECT_FALSE(cree);

    // No second place at all.
    const auto r = sv::sauvegarder_destinations(c, d, fs::path());
    EXPECT_FALSE(r.secondaire_absente);
}

TEST(SupportAmovible, HorsMontage) {
    const std::vector<fs::path> racines = {"/media", "/run/media", "/mnt"};
    const std::set<fs::path> montages = {"/", "/media/alice/CLE", "/mnt/disque", "/run/media/bob/USB"};
    const struct {
        const char* chemin;
        bool absent;
    } cas[] = {
        {"/media/alice/CLE/Sauvegardes", false},
        {"/media/alice/CLE", false},
        {"/media/alice/AUTRE/Sauvegardes", true},
        {"/media/alice", true},
        {"/run/media/bob/USB/x", false},
        {"/run/media/bob/ABSENT/x", true},
        {"/mnt/disque/copies/", false},
        {"/mnt/ailleurs", true},
        {"/mnt", false},  // the root itself is no medium
        {"/home/alice/Sauvegardes", false},
        {"/mediatheque/x", false},
    };
    for (const auto& k : cas) EXPECT_EQ(plateforme::hors_montage(k.chemin, racines, montages), k.absent) << k.chemin;
    // A disk mounted at the root itself holds every folder below it.
    EXPECT_FALSE(plateforme::hors_montage("/mnt/Sauvegardes", racines, {"/", "/mnt"}));
    EXPECT_FALSE(plateforme::hors_montage("/mnt/a/b", racines, {"/mnt/"}));
    EXPECT_TRUE(plateforme::hors_montage("/mnt/Sauvegardes", racines, {"/", "/media"}));
}

TEST_F(Sauvegarde, CopiesDuCoffre) {
    auto c = base();
    const fs::path conf = chemin("S/Acme/Configuration");
    sv::sauvegarder_tout(c, chemin("S"));
    EXPECT_FALSE(fs::exists(conf / "coffre.json"));

    coffre_factice("2026-03-01T09:00:00");
    sv::sauvegarder_tout(c, chemin("S"));
    EXPECT_EQ(test::lire_fichier(conf / "coffre.json"), test::lire_fichier(dossier_donnees() / "coffre.json"));
    EXPECT_FALSE(fs::exists(conf / "journal_acces.log"));

    coffre::journal("fermeture");
    sv::sauvegarder_tout(c, chemin("S"));
    EXPECT_EQ(test::lire_fichier(conf / "journal_acces.log"), test::lire_fichier(dossier_donnees() / "journal_acces.log"));

    // The vault was turned off and on again: the earlier vault's copy still
    // opens the backups made under it, so it is kept aside.
    const std::string ancien = test::lire_fichier(conf / "coffre.json");
    const std::string ancien_journal = test::lire_fichier(conf / "journal_acces.log");
    coffre_factice("2026-08-01T12:30:45");
    coffre::journal("fermeture");
    sv::sauvegarder_tout(c, chemin("S"));
    EXPECT_EQ(test::lire_fichier(conf / "coffre_2026-03-01_090000.json"), ancien);
    // Its journal goes aside with it, as it was when that vault was last copied.
    EXPECT_EQ(test::lire_fichier(conf / "journal_acces_2026-03-01_090000.log"), ancien_journal);
    EXPECT_EQ(test::lire_fichier(conf / "journal_acces.log"), test::lire_fichier(dossier_donnees() / "journal_acces.log"));
    EXPECT_EQ(test::lire_fichier(conf / "coffre.json"), test::lire_fichier(dossier_donnees() / "coffre.json"));
    // The same vault again: its copy is simply refreshed.
    sv::sauvegarder_tout(c, chemin("S"));
    std::set<std::string> coffres;
    for (const auto& f : arbre(conf)) {
        if (f.rfind("coffre", 0) == 0) coffres.insert(f);
    }
    EXPECT_EQ(coffres, (std::set<std::string>{"coffre.json", "coffre_2026-03-01_090000.json"}));
}

TEST_F(Sauvegarde, BaseChiffree) {
    auto c = bd::connexion(chemin("chiffree.db"), false, CLE);
    migrations_moteur::appliquer_migrations(c);
    c.executer("INSERT INTO emetteur (id, nom_commercial) VALUES (1, 'Acme')");
    c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
    c.commit();
    bd::CLE_SESSION.definir(CLE);
    const auto r = sv::sauvegarder_tout(c, chemin("S"));
    EXPECT_TRUE(bd::est_chiffree(r.donnees));
    EXPECT_EQ(r.documents.brouillons, 1);
    // The settings snapshot is never encrypted.
    EXPECT_NE(test::lire_fichier(r.configuration).find("\"nom_commercial\": \"Acme\""), std::string::npos);
    const auto essai = sv::tester_restauration(c, chemin("S"));
    EXPECT_EQ(essai.fichier, r.donnees);
    EXPECT_EQ(essai.documents, r.documents);
    bd::CLE_SESSION.effacer();
    EXPECT_THROW(sv::tester_restauration(c, chemin("S")), ErreurBD);
}

// A copy that fails its check never stands under a backup's name, where the
// listing, the test restore and the thinning would take it for a good one.
TEST_F(Sauvegarde, CopieRefuseeSansNomDeSauvegarde) {
    // An encrypted base whose key the session does not hold: its copy
    // cannot be reopened for the check.
    auto c = bd::connexion(chemin("chiffree.db"), false, CLE);
    migrations_moteur::appliquer_migrations(c);
    c.executer("INSERT INTO emetteur (id, nom_commercial) VALUES (1, 'Acme')");
    c.commit();
    EXPECT_THROW(sv::sauvegarder_tout(c, chemin("S")), ErreurBD);
    EXPECT_TRUE(arbre(chemin("S/Acme/Donnees")).empty());
    EXPECT_TRUE(config::lire(c, "derniere_sauvegarde_ok").is_null());
}

// Two companies whose names clean to the same folder name each keep their
// own folder: the thinning and the test restore of one never touch the
// other's copies.
TEST_F(Sauvegarde, HomonymesSepares) {
    auto a = base("Acme", "a.db");
    auto b = base("Acme?", "b.db");
    b.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
    b.commit();
    const fs::path d = chemin("S");
    config::ecrire(a, "retention", Json{{"jours_complets", 0}, {"semaines", 0}, {"plancher", 1}});
    a.commit();
    for (int jour = 1; jour <= 9; ++jour) {
        horloge::fixer(QDateTime(QDate(2026, 8, jour), QTime(10, 0, 0)));
        sv::sauvegarder_tout(b, d);
        horloge::fixer(QDateTime(QDate(2026, 8, jour), QTime(11, 0, 0)));
        sv::sauvegarder_tout(a, d);
    }
    // The first to back up keeps the plain name.
    EXPECT_EQ(nb_copies(d / "Acme" / "Donnees"), 9u);
    EXPECT_LT(nb_copies(d / "Acme (2)" / "Donnees"), 9u);
    EXPECT_EQ(sv::tester_restauration(b, d).documents.brouillons, 7);
    EXPECT_EQ(sv::tester_restauration(a, d).documents.brouillons, 6);
    EXPECT_EQ(sv::tester_restauration(b, d).fichier.parent_path().parent_path(), d / "Acme");
    EXPECT_EQ(sv::tester_restauration(a, d).fichier.parent_path().parent_path(), d / "Acme (2)");

    // A folder made by an earlier version carries no mark: the first
    // company to back up there takes it over.
    auto c = base("Beta", "c.db");
    test::ecrire_fichier(d / "Beta" / "Donnees" / "donnees_2026-01-01_000000.db", "ancienne");
    EXPECT_EQ(sv::sauvegarder_tout(c, d).donnees.parent_path().parent_path(), d / "Beta");
    EXPECT_TRUE(fs::exists(d / "Beta" / "entreprise.id"));
}

TEST_F(Sauvegarde, RetentionDuReglage) {
    auto c = base();
    const fs::path donnees = chemin("S/Acme/Donnees");
    // Copies the program wrote a year and more ago, as its record says.
    const auto ancienne = [&](int mois) {
        const std::string jour = "2025-0" + std::to_string(mois + 1) + "-01";
        const fs::path f = donnees / ("donnees_" + jour + "_120000.db");
        test::ecrire_fichier(f, "ancienne");
        registre_copies::noter_copie(f, {jour, false});
    };
    sv::sauvegarder_tout(c, chemin("S"));
    fs::remove(donnees / "donnees_2026-08-06_191607.db");
    for (int mois = 1; mois <= 7; ++mois) ancienne(mois);
    const struct {
        Json regle;
        std::size_t restantes;
    } cas[] = {
        {Json(nullptr), 5},            // defaults: the new copy, then the floor of 5
        {Json{{"plancher", "trois"}}, 8},  // wrong type: nothing thinned, backup still made
        {Json{{"plancher", 2}}, 2},
    };
    for (const auto& k : cas) {
        if (k.regle.is_null()) {
            c.executer("DELETE FROM config WHERE cle = 'retention'");
        } else {
            config::ecrire(c, "retention", k.regle);
        }
        c.commit();
        const auto r = sv::sauvegarder_tout(c, chemin("S"));
        EXPECT_TRUE(fs::exists(r.donnees));
        EXPECT_EQ(nb_copies(donnees), k.restantes) << k.regle.dump();
        fs::remove(r.donnees);
        // Put the thinned old copies back for the next case.
        for (int mois = 1; mois <= 7; ++mois) {
            if (!fs::exists(donnees / ("donnees_2025-0" + std::to_string(mois + 1) + "-01_120000.db"))) ancienne(mois);
        }
    }
}

// ---------------------------------------------------------------- retention

TEST(DateDuNom, Table) {
    const struct {
        const char* nom;
        std::optional<QDate> date;
    } cas[] = {
        {"donnees_2026-08-06_191607.db", QDate(2026, 8, 6)},
        {"configuration_2026-08-06_191607.json", QDate(2026, 8, 6)},
        {"/ailleurs/2020-01-01/donnees_2026-08-06_191607.db", QDate(2026, 8, 6)},  // the name only
        {"coffre.json", std::nullopt},
        {"journal_acces.log", std::nullopt},
        {"donnees_2026-13-01_000000.db", std::nullopt},
        {"x_2026-13-01_2026-01-02.db", std::nullopt},  // only the first run counts
        {"x_2024-02-29.db", QDate(2024, 2, 29)},
        {"x_2025-02-29.db", std::nullopt},
    };
    for (const auto& k : cas) EXPECT_EQ(sv::_date_du_nom(k.nom), k.date) << k.nom;
}

class Retention : public test::EnvironnementTest {
protected:
    fs::path dossier() const { return chemin("Donnees"); }
    // A copy the backup run wrote under a clock that agreed with the
    // copies before it: in the folder and in its record, of its name's day.
    void copie(const std::string& nom) const {
        test::ecrire_fichier(dossier() / nom, "x");
        registre_copies::noter_copie(dossier() / nom, {sv::_date_du_nom(nom)->toString(Qt::ISODate).toStdString(), false});
    }
    // Any other file: the user's, or a run's file being written.
    void autre(const std::string& nom) const { test::ecrire_fichier(dossier() / nom, "x"); }
    std::size_t nb_fichiers() const { return arbre(dossier()).size() - 1; }  // the record aside
    static std::string nom(const char* date, const char* heure = "170000") {
        return std::string("donnees_") + date + "_" + heure + ".db";
    }
    const QDate reference{2026, 8, 20};
};

TEST_F(Retention, ExempleComplet) {
    for (int jour = 9; jour <= 20; ++jour) copie(nom(("2026-08-" + std::string(jour < 10 ? "0" : "") + std::to_string(jour)).c_str()));
    copie(nom("2026-08-20", "090000"));
    for (const char* d : {"2026-07-03", "2026-07-01", "2026-06-20", "2026-06-05", "2026-05-30", "2026-05-02",
                          "2025-08-25", "2025-07-15"}) {
        copie(nom(d));
    }
    autre("notes sans date.txt");
    // A copy still being written late on 12 August is no copy: 12 August stays
    // the newest of its week.
    autre(nom("2026-08-12", "230000") + ".0123456789abcdef.en_cours");
    ASSERT_EQ(test::lire_fichier(dossier() / "notes sans date.txt"), "x");

    const auto retires = sv::appliquer_retention(dossier(), nullptr, reference);
    EXPECT_EQ(noms(retires), (std::vector<std::string>{nom("2025-07-15"), nom("2026-05-02"), nom("2026-07-01"),
                                                        nom("2026-08-10"), nom("2026-08-11")}));
    EXPECT_EQ(nb_fichiers(), 16u + 2u);
    // The record forgets what was removed.
    EXPECT_EQ(registre_copies::lire(dossier()).copies.size(), 16u);
    EXPECT_TRUE(fs::exists(dossier() / "notes sans date.txt"));
    EXPECT_TRUE(fs::exists(dossier() / nom("2026-08-12")));
}

TEST_F(Retention, Plancher) {
    copie(nom("2026-08-20"));
    for (int mois = 1; mois <= 7; ++mois) copie(nom(("2024-0" + std::to_string(mois) + "-01").c_str()));
    const auto retires = sv::appliquer_retention(dossier(), nullptr, reference);
    EXPECT_EQ(noms(retires), (std::vector<std::string>{nom("2024-01-01"), nom("2024-02-01"), nom("2024-03-01")}));
}

TEST_F(Retention, PlancherEtRestesDeCopie) {
    for (int mois = 3; mois <= 7; ++mois) copie(nom(("2025-0" + std::to_string(mois) + "-01").c_str()));
    // Files of runs under way: recorded before they were begun, two hours ago
    // (a run that died) or just now (a run that may still be writing).
    const std::int64_t maintenant =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string fraiche = nom("2026-08-19") + ".00000000000000aa.en_cours";
    const std::string morte = nom("2026-08-17") + ".00000000000000bb.en_cours";
    const std::string morte_systeme = "." + nom("2026-08-18") + ".Ab12Cd";
    for (const auto& f : {fraiche, morte, morte_systeme}) autre(f);
    // Not recorded: whatever its name, no run of ours wrote it.
    const std::string etrangere = nom("2026-08-16") + ".00000000000000cc.en_cours";
    autre(etrangere);
    auto registre = registre_copies::lire(dossier());
    registre.en_cours = {{fraiche, maintenant, {}}, {morte, maintenant - 7200, {}}, {"." + nom("2026-08-18") + ".XXXXXX", maintenant - 7200, {}}};
    registre_copies::ecrire(dossier(), registre);
    // They never count toward the floor.
    EXPECT_EQ(sv::appliquer_retention(dossier(), nullptr, reference), std::vector<fs::path>{});
    // The dead run's are removed and forgotten; the fresh one may still be
    // written; the stranger's stays.
    EXPECT_TRUE(fs::exists(dossier() / fraiche));
    EXPECT_TRUE(fs::exists(dossier() / etrangere));
    EXPECT_FALSE(fs::exists(dossier() / morte));
    EXPECT_FALSE(fs::exists(dossier() / morte_systeme));
    EXPECT_EQ(registre_copies::lire(dossier()).en_cours.size(), 1u);
    EXPECT_EQ(nb_fichiers(), 7u);

    copie(nom("2025-08-01"));
    EXPECT_EQ(noms(sv::appliquer_retention(dossier(), nullptr, reference)), std::vector<std::string>{nom("2025-03-01")});
}

TEST_F(Retention, CasParticuliers) {
    // The newest copy stays even when older than a year; a copy of
    // tomorrow (a time zone crossed) is recent.
    for (int mois = 3; mois <= 8; ++mois) copie(nom(("2025-0" + std::to_string(mois) + "-01").c_str()));
    EXPECT_EQ(noms(sv::appliquer_retention(dossier(), nullptr, reference)), std::vector<std::string>{nom("2025-03-01")});
    EXPECT_TRUE(fs::exists(dossier() / nom("2025-08-01")));
    copie(nom("2026-08-21"));
    copie(nom("2024-07-01"));
    autre("coffre.json");
    autre("journal_acces.log");
    copie("configuration_2024-01-01_120000.json");
    // Only `plancher` given: the other keys keep their defaults.
    const auto retires = sv::appliquer_retention(dossier(), Json{{"plancher", 3}, {"inconnue", "x"}}, reference);
    EXPECT_EQ(noms(retires), (std::vector<std::string>{"configuration_2024-01-01_120000.json", nom("2024-07-01"),
                                                        nom("2025-04-01"), nom("2025-05-01"), nom("2025-06-01")}));
    EXPECT_TRUE(fs::exists(dossier() / nom("2025-08-01")));
    EXPECT_TRUE(fs::exists(dossier() / nom("2025-07-01")));
    EXPECT_TRUE(fs::exists(dossier() / nom("2026-08-21")));
    EXPECT_TRUE(fs::exists(dossier() / "coffre.json"));
    EXPECT_TRUE(fs::exists(dossier() / "journal_acces.log"));

    // A rule value that is no number fails before anything is removed.
    const auto avant = arbre(dossier());
    EXPECT_ANY_THROW(sv::appliquer_retention(dossier(), Json{{"jours_complets", "sept"}}, reference));
    EXPECT_EQ(arbre(dossier()), avant);
    EXPECT_EQ(sv::appliquer_retention(chemin("absent"), nullptr, reference), std::vector<fs::path>{});
    EXPECT_EQ(sv::RETENTION, (Json{{"jours_complets", 7}, {"semaines", 9}, {"mois", 12}, {"plancher", 5}}));
}

// ---------------------------------------------------------------- test restore

class EssaiRestauration : public Sauvegarde {
protected:
    void SetUp() override {
        Sauvegarde::SetUp();
        // The scratch folder goes into this test's own temporary area.
        ancien_tmp_ = plateforme::variable_env("TMPDIR");
        fs::create_directories(tmp());
        setenv("TMPDIR", tmp().c_str(), 1);
    }
    void TearDown() override {
        if (ancien_tmp_) setenv("TMPDIR", ancien_tmp_->c_str(), 1);
        else unsetenv("TMPDIR");
        Sauvegarde::TearDown();
    }
    fs::path tmp() const { return chemin("tmp"); }

private:
    std::optional<std::string> ancien_tmp_;
};

// The copy tested is the newest the backup run wrote, whatever the names
// beside it: files of another company, of an older layout, or planted with
// later names, are never looked at; file times play no part.
TEST_F(EssaiRestauration, LaPlusRecenteEcriteParLeProgramme) {
    auto c = base();
    const fs::path d = chemin("S");
    const fs::path donnees = d / "Acme" / "Donnees";
    horloge::fixer(QDateTime(QDate(2026, 8, 6), QTime(23, 59, 59)));
    const auto veille = sv::sauvegarder_tout(c, d);
    c.executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (1, 'facture', 'emise')");
    c.commit();
    horloge::fixer(QDateTime(QDate(2026, 8, 7), QTime(0, 0, 1)));
    const auto faite = sv::sauvegarder_tout(c, d);
    fs::copy_file(veille.donnees, d / "donnees_2099-01-01_000000.db");
    fs::create_directories(d / "Autre" / "Donnees");
    fs::copy_file(veille.donnees, d / "Autre" / "Donnees" / "donnees_2099-01-01_000000.db");
    for (const char* plante : {"donnees_zzz.db", "DONNEES_2099-12-31_235959.DB", "donnees_copie.db"}) {
        fs::copy_file(veille.donnees, donnees / plante);
    }
    vieillir(faite.donnees, std::chrono::hours(48));
    const std::string octets = test::lire_fichier(faite.donnees);
    const auto date = fs::last_write_time(faite.donnees);

    const auto r = sv::tester_restauration(c, d);
    EXPECT_EQ(r.fichier, faite.donnees);
    EXPECT_EQ(r.documents, (decompte::DecompteDocuments{1, 0, 0, 6}));
    EXPECT_EQ(test::lire_fichier(r.fichier), octets);
    EXPECT_EQ(fs::last_write_time(r.fichier), date);
    EXPECT_TRUE(fs::is_empty(tmp()));

    // The newest gone (the user deleted it): the one before it is tested.
    fs::remove(faite.donnees);
    EXPECT_EQ(sv::tester_restauration(c, d).fichier, veille.donnees);
    EXPECT_TRUE(fs::is_empty(tmp()));
}

TEST_F(EssaiRestauration, RienATester) {
    auto c = base();
    const fs::path d = chemin("S");
    auto introuvable = [&] {
        try {
            sv::tester_restauration(c, d);
        } catch (const sv::AucuneSauvegarde& e) {
            EXPECT_STREQ(e.what(), "Aucune sauvegarde à tester dans ce dossier");
            return true;
        }
        return false;
    };
    EXPECT_TRUE(introuvable());  // no backup folder
    test::ecrire_fichier(d / "donnees_2026-08-06_191607.db", "loose at the root");
    test::ecrire_fichier(d / "Donnees" / "donnees_2026-08-06_191607.db", "root Donnees folder");
    test::ecrire_fichier(d / "Autre" / "Donnees" / "donnees_2026-08-06_191607.db", "another company");
    fs::create_directories(d / "Acme" / "Donnees");
    test::ecrire_fichier(d / "Acme" / "Donnees" / "notes.txt", "x");
    EXPECT_TRUE(introuvable());
    // Copies named as the program names them, but another company's (of
    // the same name) or no base at all: never taken for the company's.
    auto autre = base("Acme", "autre.db");
    const auto faite = sv::sauvegarder_tout(autre, chemin("ailleurs"));
    fs::copy_file(faite.donnees, d / "Acme" / "Donnees" / "donnees_2026-08-06_191607.db");
    test::ecrire_fichier(d / "Acme" / "Donnees" / "donnees_2026-08-07_191607.db", std::string(8192, 'Z'));
    EXPECT_TRUE(introuvable());
    EXPECT_TRUE(fs::is_empty(tmp()));
}

// Copies the company's backups wrote before the record existed, or listed
// in a record since cut, emptied or replaced by something that is no JSON:
// "Tester ma sauvegarde" still finds the newest, and says the record is
// unreadable; the next backup says it once, lists them again and thins
// them as its own.
TEST_F(EssaiRestauration, RegistreIllisibleOuAbsent) {
    auto c = base();
    const fs::path d = chemin("S");
    const fs::path donnees = d / "Acme" / "Donnees";
    std::vector<fs::path> faites;
    for (int jour = 1; jour <= 4; ++jour) {
        horloge::fixer(QDateTime(QDate(2026, 8, jour), QTime(8, 0, 0)));
        faites.push_back(sv::sauvegarder_tout(c, d).donnees);
        // Before the record: the copies were never listed.
        fs::remove(donnees / registre_copies::NOM_REGISTRE);
    }
    ASSERT_EQ(nb_copies(donnees), 4u);
    const std::string entier = test::lire_fichier(d / "Acme" / "Configuration" / registre_copies::NOM_REGISTRE);
    const struct {
        const char* cas;
        std::optional<std::string> registre;
        bool dit;
    } cas[] = {
        {"absent", std::nullopt, false},
        {"vidé", std::string(), true},
        {"coupé", entier.substr(0, entier.size() / 2), true},
        {"pas du JSON", std::string("\x00\x01 pas du JSON"), true},
    };
    for (const auto& k : cas) {
        if (k.registre) test::ecrire_fichier(donnees / registre_copies::NOM_REGISTRE, *k.registre);
        else fs::remove(donnees / registre_copies::NOM_REGISTRE);
        const auto essai = sv::tester_restauration(c, d);
        EXPECT_EQ(essai.fichier, faites.back()) << k.cas;
        EXPECT_EQ(essai.avis.size(), k.dit ? 1u : 0u) << k.cas;
        if (k.dit) {
            EXPECT_TRUE(essai.avis.at(0).find("est illisible") != std::string::npos) << essai.avis.at(0);
        }
        EXPECT_TRUE(fs::is_empty(tmp()));
    }
    // The next backup says it once, lists the four again and thins them.
    config::ecrire(c, "retention", Json{{"jours_complets", 0}, {"semaines", 0}, {"plancher", 2}});
    c.commit();
    horloge::fixer(QDateTime(QDate(2026, 8, 20), QTime(8, 0, 0)));
    const auto r = sv::sauvegarder_tout(c, d);
    ASSERT_EQ(r.avis.size(), 1u);
    EXPECT_EQ(r.avis[0], "Le registre des copies de « " + donnees.string() +
                             " » était illisible (coupé, vidé ou abîmé) : Zelo l'a refait avec les copies de cette "
                             "entreprise qu'il a trouvées dans ce dossier (4). Aucun autre fichier n'a été touché.");
    EXPECT_EQ(nb_copies(donnees), 2u);
    EXPECT_TRUE(fs::exists(faites.back()));
    EXPECT_TRUE(fs::exists(r.donnees));
    horloge::fixer(QDateTime(QDate(2026, 8, 21), QTime(8, 0, 0)));
    EXPECT_TRUE(sv::sauvegarder_tout(c, d).avis.empty());
    EXPECT_TRUE(sv::tester_restauration(c, d).avis.empty());
}

// A copy altered or cut since it was written is refused in words, never
// passed over for an older one; a copy written whole but that is no base
// fails the base's own check.
TEST_F(EssaiRestauration, CopieAbimee) {
    auto c = base();
    const auto ancienne = sv::sauvegarder_tout(c, chemin("S"));
    horloge::fixer(QDateTime(QDate(2026, 8, 7), QTime(8, 0, 0)));
    const auto faite = sv::sauvegarder_tout(c, chemin("S"));
    const std::string entiere = test::lire_fichier(faite.donnees);
    const std::string refus = "La sauvegarde la plus récente, « donnees_2026-08-07_080000.db », n'est plus celle que "
                              "Zelo a écrite : elle a été modifiée, coupée ou remplacée depuis, et ne peut pas servir à "
                              "restaurer vos données. Faites une nouvelle sauvegarde (« Sauvegarder maintenant »), puis "
                              "testez-la.";
    for (const std::string& alteree : {entiere.substr(0, entiere.size() / 2), std::string(entiere.size(), 'Z')}) {
        test::ecrire_fichier(faite.donnees, alteree);
        EXPECT_EQ(test::refus([&] { sv::tester_restauration(c, chemin("S")); }), refus);
        EXPECT_TRUE(fs::is_empty(tmp()));
    }
    // Replaced by a link to a whole copy of its own bytes: never read
    // through it, never passed over for the older one.
    test::ecrire_fichier(chemin("ailleurs/entiere.db"), entiere);
    fs::remove(faite.donnees);
    fs::create_symlink(chemin("ailleurs/entiere.db"), faite.donnees);
    EXPECT_EQ(test::refus([&] { sv::tester_restauration(c, chemin("S")); }), refus);
    EXPECT_TRUE(fs::is_empty(tmp()));
    fs::remove(faite.donnees);
    EXPECT_TRUE(fs::exists(ancienne.donnees));

    // Written so, and recorded so: the base's own check refuses it.
    const fs::path donnees = chemin("S/Acme/Donnees");
    test::ecrire_fichier(donnees / "donnees_2026-08-08_080000.db", std::string(4096, 'Z'));
    registre_copies::noter_copie(donnees / "donnees_2026-08-08_080000.db");
    EXPECT_THROW(sv::tester_restauration(c, chemin("S")), ErreurBD);
    EXPECT_TRUE(fs::is_empty(tmp()));
    // A database without the documents table.
    fs::remove(donnees / "donnees_2026-08-08_080000.db");
    { auto autre = bd::connexion(donnees / "donnees_2026-08-09_080000.db"); autre.executer("CREATE TABLE t (x)"); }
    registre_copies::noter_copie(donnees / "donnees_2026-08-09_080000.db");
    EXPECT_THROW(sv::tester_restauration(c, chemin("S")), ErreurBD);
    EXPECT_TRUE(fs::is_empty(tmp()));
}

// ---------------------------------------------------------------- moving and erasing

class Demenagement : public Sauvegarde {
protected:
    fs::path ancien() const { return chemin("ancien"); }
    fs::path nouveau() const { return chemin("nouveau"); }
    void fichier(const std::string& relatif, const std::string& contenu = "copie") const {
        test::ecrire_fichier(ancien() / relatif, contenu);
    }
    // Every generation of layout, vault copies, the user's own files and a
    // year-end package.
    void ancien_dossier() const {
        fichier("LISEZMOI.txt", "lisez-moi");
        fichier("donnees_2024-01-01_100000.db", "plat");
        fichier("configuration_2024-01-01_100000.json", "{}");
        fichier("Donnees/donnees_2025-01-01_100000.db", "racine");
        fichier("Configuration/configuration_2025-01-01_100000.json", "{}");
        fichier("Acme/Donnees/donnees_2026-08-06_191607.db", "acme");
        fichier("Acme/Configuration/configuration_2026-08-06_191607.json", "{}");
        fichier("Acme/Configuration/coffre.json", "coffre");
        fichier("Acme/Configuration/journal_acces.log", "journal");
        fichier("Acme/configuration_2023-01-01_100000.json", "{}");
        fichier("Beta/Donnees/donnees_2026-08-01_080000.db", "beta");
        fichier("Beta/Thumbs.db", "vignettes");
        fichier("Beta/Donnees/desktop.ini", "ini");
        fichier("Gamma/Donnees/donnees_2026-08-02_080000.db", "gamma");
        fichier("Gamma/mes notes.txt", "à moi");
        fichier("Gamma/Fermetures d'année/2025/donnees_2025-12-31_235959.db", "paquet");
        fichier("mon budget.xlsx", "à moi");
        // The user's own files whose names only look like ours.
        fichier("donnees_perso.db", "à moi");
        fichier("configuration_imprimante.json", "à moi");
        fichier("Acme/entreprise.id", "identite-acme\n");
        fs::create_directories(ancien() / "Vide");
    }
    // Every file below a folder (links as links) with its content.
    static std::map<std::string, std::string> contenu(const fs::path& dossier) {
        std::map<std::string, std::string> r;
        if (!fs::exists(dossier)) return r;
        for (const auto& e : fs::recursive_directory_iterator(dossier)) {
            const std::string relatif = fs::relative(e.path(), dossier).generic_string();
            if (e.is_symlink()) r[relatif] = "-> " + fs::read_symlink(e.path()).string();
            else if (e.is_regular_file()) r[relatif] = test::lire_fichier(e.path());
            else if (e.is_directory()) r[relatif + "/"] = "";
        }
        return r;
    }
};

TEST_F(Demenagement, TrouveSesFichiersDansTousLesRangements) {
    ancien_dossier();
    std::map<std::string, std::string> trouves;
    for (const auto& t : sv::_fichiers_a_nous(ancien())) {
        trouves[fs::relative(t.fichier, ancien()).generic_string()] = t.destination;
    }
    EXPECT_EQ(trouves, (std::map<std::string, std::string>{
                           {"donnees_2024-01-01_100000.db", "Donnees"},
                           {"configuration_2024-01-01_100000.json", "Configuration"},
                           {"Donnees/donnees_2025-01-01_100000.db", "Donnees"},
                           {"Configuration/configuration_2025-01-01_100000.json", "Configuration"},
                           {"Acme/Donnees/donnees_2026-08-06_191607.db", "Acme/Donnees"},
                           {"Acme/Configuration/configuration_2026-08-06_191607.json", "Acme/Configuration"},
                           {"Acme/configuration_2023-01-01_100000.json", "Acme/Configuration"},
                           {"Beta/Donnees/donnees_2026-08-01_080000.db", "Beta/Donnees"},
                           {"Gamma/Donnees/donnees_2026-08-02_080000.db", "Gamma/Donnees"},
                       }));
    EXPECT_EQ(sv::compter_notres(ancien()), 9);
    EXPECT_EQ(sv::compter_notres(chemin("absent")), 0);
    EXPECT_TRUE(sv::_fichiers_a_nous(chemin("absent")).empty());
}

// Two companies back up into one place, beside the older layouts, the
// user's own files and a folder of another company of the same name: one
// moving its backups takes only its own marked folder (copies, snapshots,
// vault copies), and erasing them leaves every other file where it was.
TEST_F(Demenagement, DeplacerPuisEffacer) {
    ancien_dossier();
    auto a = base("Zeta", "a.db");
    auto b = base("Omega", "b.db");
    coffre_factice();
    test::ecrire_fichier(dossier_donnees() / "journal_acces.log", "journal\n");
    for (int jour = 6; jour <= 8; ++jour) {
        horloge::fixer(QDateTime(QDate(2026, 8, jour), QTime(10, 0, 0)));
        sv::sauvegarder_tout(a, ancien());
        sv::sauvegarder_tout(b, ancien());
    }
    fichier("Zeta/Donnees/mes notes.txt", "à moi");
    fichier("Zeta/Configuration/configuration_2020-01-01_000000.json", "à moi, nommé comme un instantané");
    fs::remove(dossier_donnees() / "coffre.json");
    fs::remove(dossier_donnees() / "journal_acces.log");
    const auto avant = contenu(ancien());
    std::map<std::string, std::string> autres = avant;
    std::erase_if(autres, [](const auto& e) {
        return e.first.starts_with("Zeta/") && e.first != "Zeta/entreprise.id" && e.first != "Zeta/Donnees/mes notes.txt" &&
               e.first != "Zeta/Configuration/configuration_2020-01-01_000000.json";
    });
    autres["Zeta/"] = autres["Zeta/Donnees/"] = autres["Zeta/Configuration/"] = "";

    EXPECT_EQ(sv::compter_notres(a, ancien()), 6);
    const auto r = sv::demenager_sauvegardes(a, ancien(), nouveau());
    // Three copies, three snapshots, the vault file and its journal.
    EXPECT_EQ(r.fichiers, 8);
    EXPECT_EQ(contenu(ancien()), avant);  // moving never changes the former folder
    std::set<std::string> venus;
    for (const auto& [f, _] : contenu(nouveau())) venus.insert(f);
    EXPECT_EQ(venus, (std::set<std::string>{
                         "LISEZMOI.txt", "Zeta/", "Zeta/entreprise.id", "Zeta/Donnees/", "Zeta/Configuration/",
                         "Zeta/Donnees/registre_des_copies.json", "Zeta/Configuration/registre_des_copies.json",
                         "Zeta/Donnees/donnees_2026-08-06_100000.db", "Zeta/Donnees/donnees_2026-08-07_100000.db",
                         "Zeta/Donnees/donnees_2026-08-08_100000.db",
                         "Zeta/Configuration/configuration_2026-08-06_100000.json",
                         "Zeta/Configuration/configuration_2026-08-07_100000.json",
                         "Zeta/Configuration/configuration_2026-08-08_100000.json", "Zeta/Configuration/coffre.json",
                         "Zeta/Configuration/journal_acces.log"}));
    EXPECT_EQ(test::lire_fichier(nouveau() / "LISEZMOI.txt"), BOM + sv::LISEZMOI_SAUVEGARDE);
    EXPECT_EQ(test::lire_fichier(nouveau() / "Zeta" / "entreprise.id"), test::lire_fichier(ancien() / "Zeta" / "entreprise.id"));
    // Listed there: tested and thinned there.
    EXPECT_EQ(sv::tester_restauration(a, nouveau()).fichier, nouveau() / "Zeta/Donnees/donnees_2026-08-08_100000.db");
    EXPECT_EQ(registre_copies::lire(nouveau() / "Zeta" / "Donnees").copies.size(), 3u);

    EXPECT_EQ(sv::effacer_notres(a, ancien(), nouveau()), 8);
    EXPECT_EQ(contenu(ancien()), autres);
    // The other company still finds its backups where its settings say.
    EXPECT_EQ(sv::tester_restauration(b, ancien()).fichier, ancien() / "Omega/Donnees/donnees_2026-08-08_100000.db");
    EXPECT_EQ(sv::compter_notres(b, ancien()), 6);
    EXPECT_EQ(sv::compter_notres(a, ancien()), 0);
    // Nothing left of it: its folder goes, the shared read-me stays.
    fs::remove(ancien() / "Zeta/Donnees/mes notes.txt");
    fs::remove(ancien() / "Zeta/Configuration/configuration_2020-01-01_000000.json");
    EXPECT_EQ(sv::effacer_notres(a, ancien(), nouveau()), 0);
    EXPECT_FALSE(fs::exists(ancien() / "Zeta"));
    EXPECT_TRUE(fs::exists(ancien() / "LISEZMOI.txt"));
}

// Two companies of the same name share a place: each moves only the folder
// its mark names, and a folder of the other's in the new place is never
// filled with its copies.
TEST_F(Demenagement, DeuxEntreprisesDuMemeNom) {
    auto a = base("Acme", "a.db");
    auto b = base("Acme", "b.db");
    sv::sauvegarder_tout(b, ancien());
    sv::sauvegarder_tout(a, ancien());
    sv::sauvegarder_tout(b, nouveau());
    const auto autre_ancien = contenu(ancien() / "Acme");
    const auto autre_nouveau = contenu(nouveau() / "Acme");
    ASSERT_TRUE(fs::exists(ancien() / "Acme (2)"));

    EXPECT_EQ(sv::demenager_sauvegardes(a, ancien(), nouveau()).fichiers, 2);
    EXPECT_EQ(sv::effacer_notres(a, ancien(), nouveau()), 2);
    EXPECT_EQ(contenu(ancien() / "Acme"), autre_ancien);
    EXPECT_EQ(contenu(nouveau() / "Acme"), autre_nouveau);
    EXPECT_FALSE(fs::exists(ancien() / "Acme (2)"));
    EXPECT_EQ(sv::tester_restauration(a, nouveau()).fichier.parent_path(), nouveau() / "Acme (2)" / "Donnees");
    EXPECT_EQ(sv::tester_restauration(b, ancien()).fichier.parent_path(), ancien() / "Acme" / "Donnees");
    EXPECT_EQ(sv::tester_restauration(b, nouveau()).fichier.parent_path(), nouveau() / "Acme" / "Donnees");
}

// The older layouts' loose copies belong to no mark: a company's move
// leaves them where they are.
TEST_F(Demenagement, LesRangementsAnciensRestentOuIlsSont) {
    auto c = base();
    fichier("donnees_2024-01-01_100000.db", "en vrac");
    fichier("Donnees/donnees_2024-01-01_100000.db", "rangée");
    sv::sauvegarder_tout(c, ancien());
    const auto r = sv::demenager_sauvegardes(c, ancien(), nouveau());
    EXPECT_EQ(r.fichiers, 2);
    EXPECT_FALSE(fs::exists(nouveau() / "Donnees" / "donnees_2024-01-01_100000.db"));
    EXPECT_EQ(sv::effacer_notres(c, ancien(), nouveau()), 2);
    EXPECT_EQ(test::lire_fichier(ancien() / "donnees_2024-01-01_100000.db"), "en vrac");
    EXPECT_EQ(test::lire_fichier(ancien() / "Donnees" / "donnees_2024-01-01_100000.db"), "rangée");
}

TEST_F(Demenagement, AncienDossierAbsentOuVide) {
    auto c = base();
    const auto r = sv::demenager_sauvegardes(c, ancien(), nouveau());
    EXPECT_EQ(r.fichiers, 0);
    EXPECT_EQ(r.octets, 0u);
    EXPECT_TRUE(fs::is_directory(nouveau() / "Acme" / "Donnees"));
    EXPECT_TRUE(fs::is_directory(nouveau() / "Acme" / "Configuration"));
    EXPECT_TRUE(fs::exists(nouveau() / "LISEZMOI.txt"));
    EXPECT_EQ(sv::effacer_notres(c, ancien(), nouveau()), 0);
    EXPECT_FALSE(fs::exists(ancien()));

    // A vault copy goes with the last backup it opens, and stays while a
    // copy the user renamed still needs it.
    coffre_factice();
    const auto faite = sv::sauvegarder_tout(c, ancien());
    fs::remove(dossier_donnees() / "coffre.json");
    const fs::path acme = ancien() / "Acme";
    fs::copy_file(faite.donnees, acme / "Donnees" / "donnees_avant_ma_migration.db");
    fichier("Acme/Configuration/Thumbs.db", "vignettes");
    // Nothing moved yet: nothing is erased.
    EXPECT_EQ(sv::effacer_notres(c, ancien(), nouveau()), 0);
    EXPECT_EQ(sv::demenager_sauvegardes(c, ancien(), nouveau()).fichiers, 3);
    EXPECT_EQ(sv::effacer_notres(c, ancien(), nouveau()), 2);
    EXPECT_EQ(arbre(ancien()), (std::set<std::string>{"Acme/entreprise.id",
                                                      "Acme/Donnees/donnees_avant_ma_migration.db",
                                                      "Acme/Configuration/coffre.json",
                                                      "Acme/Configuration/Thumbs.db"}));
    fs::remove(acme / "Donnees" / "donnees_avant_ma_migration.db");
    EXPECT_EQ(sv::effacer_notres(c, ancien(), nouveau()), 1);
    EXPECT_FALSE(fs::exists(acme));

    // An existing read-me in the new folder is left as the user kept it.
    test::ecrire_fichier(nouveau() / "LISEZMOI.txt", "le mien");
    sv::demenager_sauvegardes(c, ancien(), nouveau());
    EXPECT_EQ(test::lire_fichier(nouveau() / "LISEZMOI.txt"), "le mien");
}

// A file of the former folder is erased only when the new folder holds the
// same content under its name: one changed since the move (the same size,
// other bytes) stays.
TEST_F(Demenagement, UnFichierChangeDepuisLeDemenagementResteLa) {
    auto c = base();
    const auto une = sv::sauvegarder_tout(c, ancien());
    horloge::fixer(QDateTime(QDate(2026, 8, 7), QTime(8, 0, 0)));
    const auto deux = sv::sauvegarder_tout(c, ancien());
    sv::demenager_sauvegardes(c, ancien(), nouveau());
    std::string change = test::lire_fichier(deux.donnees);
    change[change.size() - 1] ^= 1;
    test::ecrire_fichier(deux.donnees, change);
    EXPECT_EQ(sv::effacer_notres(c, ancien(), nouveau()), 3);
    EXPECT_FALSE(fs::exists(une.donnees));
    EXPECT_EQ(test::lire_fichier(deux.donnees), change);
}

TEST_F(Demenagement, DossiersIdentiquesOuImbriques) {
    auto c = base();
    ancien_dossier();
    sv::sauvegarder_tout(c, ancien());
    fs::create_directory_symlink(ancien(), chemin("lien"));
    const auto avant = arbre(ancien());
    const struct {
        fs::path ancien;
        fs::path nouveau;
    } cas[] = {
        {ancien(), ancien()},
        {ancien(), chemin("ancien/")},
        {ancien(), chemin("nouveau/../ancien")},
        {ancien(), chemin("lien")},
        {ancien(), ancien() / "Copies"},
        {ancien(), chemin("lien/Acme")},
        {ancien() / "Acme", ancien()},
        {chemin("lien/Beta"), chemin("ancien")},
    };
    for (const auto& k : cas) {
        EXPECT_THROW(sv::demenager_sauvegardes(c, k.ancien, k.nouveau), ErreurValidation) << k.ancien << " " << k.nouveau;
        EXPECT_THROW(sv::effacer_notres(c, k.ancien, k.nouveau), ErreurValidation) << k.ancien << " " << k.nouveau;
    }
    EXPECT_EQ(arbre(ancien()), avant);
    EXPECT_FALSE(fs::exists(ancien() / "Copies"));
    // Siblings whose names share a beginning are distinct folders.
    EXPECT_NO_THROW(sv::demenager_sauvegardes(c, ancien(), chemin("ancien2")));
}

// A link named like a copy, or the company's Donnees replaced by a link, is
// never followed: nothing behind it is moved, counted or erased, and the
// link itself stays.
TEST_F(Demenagement, UnLienNEstJamaisSuivi) {
    auto c = base();
    sv::sauvegarder_tout(c, ancien());
    test::ecrire_fichier(chemin("ailleurs/donnees_2026-08-02_080000.db"), "à moi");
    test::ecrire_fichier(chemin("ailleurs/Thumbs.db"), "à moi aussi");
    const fs::path acme = ancien() / "Acme";
    fs::create_symlink(chemin("ailleurs/donnees_2026-08-02_080000.db"), acme / "Donnees" / "donnees_2026-08-02_080000.db");
    auto registre = registre_copies::lire(acme / "Donnees");
    registre.copies.push_back({"donnees_2026-08-02_080000.db", fs::file_size(chemin("ailleurs/donnees_2026-08-02_080000.db")),
                               registre_copies::empreinte(chemin("ailleurs/donnees_2026-08-02_080000.db")), {}, {}});
    registre_copies::ecrire(acme / "Donnees", registre);
    fs::rename(acme / "Configuration", chemin("Configuration mise de côté"));
    fs::create_directory_symlink(chemin("ailleurs"), acme / "Configuration");
    EXPECT_EQ(sv::compter_notres(c, ancien()), 1);
    EXPECT_EQ(sv::demenager_sauvegardes(c, ancien(), nouveau()).fichiers, 1);
    EXPECT_FALSE(fs::exists(nouveau() / "Acme" / "Donnees" / "donnees_2026-08-02_080000.db"));
    EXPECT_EQ(sv::effacer_notres(c, ancien(), nouveau()), 1);
    EXPECT_EQ(test::lire_fichier(chemin("ailleurs/donnees_2026-08-02_080000.db")), "à moi");
    EXPECT_EQ(test::lire_fichier(chemin("ailleurs/Thumbs.db")), "à moi aussi");
    EXPECT_TRUE(fs::is_symlink(acme / "Donnees" / "donnees_2026-08-02_080000.db"));
    EXPECT_TRUE(fs::is_symlink(acme / "Configuration"));
}
