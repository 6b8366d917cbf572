// Backups against a hostile or unlucky user: a company folder replaced by a
// link, links and files planted under a copy's name, a second run of the
// same company while one is under way, places written for another system,
// a removable disk unplugged from its mount point. A backup never writes
// where it was not meant to, and never deletes what it did not write.

#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/plateforme/verrou.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/config.h"

#include <QDateTime>

#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>

using namespace moteur;
namespace fs = std::filesystem;
namespace sv = moteur::sauvegarde;

namespace {

// Every file below a folder (links as links), by relative path, with its
// content; a link's content is its target.
std::map<std::string, std::string> contenu(const fs::path& dossier) {
    std::map<std::string, std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(dossier)) {
        const std::string relatif = fs::relative(e.path(), dossier).generic_string();
        if (e.is_symlink()) r[relatif] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) r[relatif] = test::lire_fichier(e.path());
    }
    return r;
}

std::size_t nb_copies(const fs::path& donnees) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(donnees)) n += e.path().extension() == ".db" ? 1 : 0;
    return n;
}

class Hostile : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        c.emplace(nouvelle_base());
        base().executer("INSERT INTO emetteur (id, nom_legal, nom_commercial) VALUES (1, 'Acme inc.', 'Acme')");
        base().executer("INSERT INTO client (nom) VALUES ('Tremblay')");
        base().executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (1, 'facture', 'emise')");
        base().commit();
        a_la_date(QDate(2026, 8, 6));
    }
    void TearDown() override {
        c.reset();
        EnvironnementTest::TearDown();
    }
    bd::Connexion& base() { return *c; }
    void a_la_date(const QDate& jour, const QTime& heure = QTime(19, 16, 7)) {
        horloge::fixer(QDateTime(jour, heure));
    }
    // The thinning at its sharpest: one copy kept.
    void retention_minimale() {
        config::ecrire(base(), "retention", Json{{"jours_complets", 0}, {"semaines", 0}, {"plancher", 1}});
        base().commit();
    }
    std::optional<bd::Connexion> c;
};

}  // namespace

// ---------------------------------------------------------------- links and planted files

// The company's backup folder replaced by a link to a folder of the user's
// holding six old bases named like copies: the backup never writes there,
// the thinning deletes none of them, and the link stays. The copies go to a
// folder of the company's own beside it.
TEST_F(Hostile, LeDossierDeLEntrepriseRemplaceParUnLien) {
    const fs::path d = chemin("S");
    sv::sauvegarder_destinations(base(), d);
    retention_minimale();
    const fs::path a_moi = chemin("mes bases");
    for (int mois = 1; mois <= 6; ++mois) {
        test::ecrire_fichier(a_moi / ("donnees_2025-0" + std::to_string(mois) + "-01_120000.db"),
                             "ma base n° " + std::to_string(mois));
    }
    fs::rename(d / "Acme", chemin("Acme mise de côté"));
    fs::create_directory_symlink(a_moi, d / "Acme");
    const auto avant = contenu(a_moi);

    for (int jour = 7; jour <= 9; ++jour) {
        a_la_date(QDate(2026, 8, jour));
        const auto r = sv::sauvegarder_destinations(base(), d);
        EXPECT_EQ(r.principale->donnees.parent_path(), d / "Acme (2)" / "Donnees");
    }
    EXPECT_EQ(contenu(a_moi), avant);
    EXPECT_TRUE(fs::is_symlink(d / "Acme"));
    EXPECT_EQ(nb_copies(d / "Acme (2)" / "Donnees"), 2u);  // thinned, in its own folder
    // The test restore looks where the copies are.
    EXPECT_EQ(sv::tester_restauration(base(), d).fichier.parent_path(), d / "Acme (2)" / "Donnees");

    // Its Donnees replaced by a link in turn: refused in words, nothing
    // written or deleted behind it.
    fs::rename(d / "Acme (2)" / "Donnees", chemin("Donnees mises de côté"));
    fs::create_directory_symlink(a_moi, d / "Acme (2)" / "Donnees");
    EXPECT_EQ(test::refus([&] { sv::sauvegarder_destinations(base(), d); }),
              "« " + (d / "Acme (2)" / "Donnees").string() +
                  " » n'est pas un vrai dossier (c'est un lien vers un autre endroit, ou un fichier) : aucune copie n'y "
                  "a été écrite et rien n'y a été effacé. Remplacez-le par un dossier, ou choisissez un autre endroit "
                  "dans ⚙ Paramètres → Sauvegarde.");
    EXPECT_EQ(contenu(a_moi), avant);
    EXPECT_TRUE(fs::is_symlink(d / "Acme (2)" / "Donnees"));
    EXPECT_EQ(sv::dernier_resultat(base(), sv::Endroit::premier)->issue, sv::Issue::echouee);
}

// A folder of the same name holding the user's own things is never taken
// for the company's: its files stay, the company gets a folder of its own.
TEST_F(Hostile, UnDossierDuMemeNomQuiNEstPasLeSienNEstPasPris) {
    const fs::path d = chemin("S");
    test::ecrire_fichier(d / "Acme" / "Donnees" / "donnees_2025-01-01_120000.db", "à moi");
    test::ecrire_fichier(d / "Acme" / "factures 2025.xlsx", "à moi aussi");
    const auto avant = contenu(d / "Acme");
    retention_minimale();
    for (int jour = 7; jour <= 8; ++jour) {
        a_la_date(QDate(2026, 8, jour));
        EXPECT_EQ(sv::sauvegarder_destinations(base(), d).principale->donnees.parent_path(), d / "Acme (2)" / "Donnees");
    }
    EXPECT_EQ(contenu(d / "Acme"), avant);
}

// Links planted under the names of later copies, one in each month, and
// files of the user's named like copies: the thinning counts none of them,
// keeps the monthly copies it wrote, and deletes neither a link nor what a
// link points to nor a file it did not write.
TEST_F(Hostile, DesLiensEtDesFichiersNommesCommeDesCopies) {
    const fs::path d = chemin("S");
    for (int mois = 1; mois <= 12; ++mois) {
        a_la_date(QDate(2025, mois, 15));
        sv::sauvegarder_destinations(base(), d);
    }
    const fs::path donnees = d / "Acme" / "Donnees";
    std::set<std::string> ecrites;
    for (const auto& e : fs::directory_iterator(donnees)) {
        if (e.path().extension() == ".db") ecrites.insert(e.path().filename().string());
    }
    ASSERT_EQ(ecrites.size(), 12u);
    const fs::path leurre = chemin("ailleurs/leurre.db");
    test::ecrire_fichier(leurre, "une base à moi");
    for (int mois = 1; mois <= 12; ++mois) {
        const std::string m = (mois < 10 ? "0" : "") + std::to_string(mois);
        fs::create_symlink(leurre, donnees / ("donnees_2025-" + m + "-28_235959.db"));
        test::ecrire_fichier(donnees / ("donnees_2025-" + m + "-27_120000.db"), "à moi");
    }
    const auto avant = contenu(donnees);

    a_la_date(QDate(2026, 1, 10));
    const auto r = sv::sauvegarder_destinations(base(), d);
    auto apres = contenu(donnees);
    apres.erase(r.principale->donnees.filename().string());
    apres.erase(registre_copies::NOM_REGISTRE);
    auto attendu = avant;
    attendu.erase(registre_copies::NOM_REGISTRE);
    EXPECT_EQ(apres, attendu);
    EXPECT_EQ(test::lire_fichier(leurre), "une base à moi");
}

// ---------------------------------------------------------------- a record edited by hand

namespace {

std::int64_t maintenant() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// An entry as the record writes one, for any file: the name as given, its
// real size and fingerprint, so that only the name can betray it.
Json entree(const std::string& nom, const fs::path& fichier) {
    return Json{{"nom", nom}, {"octets", fs::file_size(fichier)}, {"empreinte", registre_copies::empreinte(fichier)}};
}

}  // namespace

// The record of the copies, edited by hand as an attacker would: copies
// named with "../", by an absolute path and through a link standing in the
// folder (each dated long ago, so the thinning would take them), and files
// being written named "Mes notes.txt" and the newest copy, recorded two
// hours ago. One backup deletes none of the five files, says once that the
// record was altered, and forgets those entries.
TEST_F(Hostile, UnRegistreModifieALaMainNEffaceRienDAutre) {
    const fs::path d = chemin("S");
    for (int jour = 1; jour <= 3; ++jour) {
        a_la_date(QDate(2026, 8, jour));
        sv::sauvegarder_destinations(base(), d);
    }
    const fs::path donnees = d / "Acme" / "Donnees";
    const fs::path documents = chemin("Documents");
    test::ecrire_fichier(documents / "2020-01-01 rapport.docx", "mon rapport");
    test::ecrire_fichier(documents / "2020-02-01 budget.xlsx", "mon budget");
    test::ecrire_fichier(documents / "photos" / "2020-03-01 photo.jpg", "ma photo");
    fs::create_directory_symlink(documents / "photos", donnees / "photos");
    test::ecrire_fichier(donnees / "Mes notes.txt", "mes notes");
    const fs::path plus_recente = donnees / "donnees_2026-08-03_191607.db";
    ASSERT_TRUE(fs::exists(plus_recente));

    Json registre = json_lire(test::lire_fichier(donnees / registre_copies::NOM_REGISTRE));
    registre["copies"].insert(registre["copies"].begin(),
                              {entree("../../../Documents/2020-01-01 rapport.docx", documents / "2020-01-01 rapport.docx"),
                               entree((documents / "2020-02-01 budget.xlsx").string(), documents / "2020-02-01 budget.xlsx"),
                               entree("photos/2020-03-01 photo.jpg", documents / "photos" / "2020-03-01 photo.jpg")});
    registre["en_cours"] = Json::array({Json{{"nom", "Mes notes.txt"}, {"depuis", maintenant() - 7200}},
                                        Json{{"nom", plus_recente.filename().string()}, {"depuis", maintenant() - 7200}}});
    test::ecrire_fichier(donnees / registre_copies::NOM_REGISTRE, registre.dump());
    const auto documents_avant = contenu(documents);
    const std::string copie_avant = test::lire_fichier(plus_recente);

    a_la_date(QDate(2026, 8, 4));
    const auto r = sv::sauvegarder_destinations(base(), d);
    EXPECT_EQ(contenu(documents), documents_avant);
    EXPECT_EQ(test::lire_fichier(donnees / "Mes notes.txt"), "mes notes");
    EXPECT_TRUE(fs::is_symlink(donnees / "photos"));
    EXPECT_EQ(test::lire_fichier(plus_recente), copie_avant);
    EXPECT_EQ(sv::avis(r), std::vector<std::string>{"Le registre des copies de « " + donnees.string() +
                                                      " » avait été modifié à la main : les noms qui n'y désignaient "
                                                      "pas une copie de Zelo dans ce dossier ont été ignorés, et aucun "
                                                      "des fichiers qu'ils nommaient n'a été ouvert ni effacé."});
    // Said once: the record holds only the program's own names now.
    const auto relu = registre_copies::lire(donnees);
    EXPECT_FALSE(relu.altere);
    for (const auto& c : relu.copies) EXPECT_TRUE(registre_copies::nom_de_copie(c.nom)) << c.nom;
    a_la_date(QDate(2026, 8, 5));
    EXPECT_TRUE(sv::avis(sv::sauvegarder_destinations(base(), d)).empty());
    EXPECT_EQ(contenu(documents), documents_avant);
    EXPECT_EQ(test::lire_fichier(donnees / "Mes notes.txt"), "mes notes");

    // The newest copy named as a file being written, in a record where it
    // is also the last copy: the clean-up of dead runs leaves it.
    auto en_cours = registre_copies::lire(donnees);
    const fs::path derniere = donnees / en_cours.copies.back().nom;
    en_cours.en_cours.push_back({derniere.filename().string(), maintenant() - 7200, {}});
    registre_copies::ecrire(donnees, en_cours);
    const std::string derniere_avant = test::lire_fichier(derniere);
    sv::appliquer_retention(donnees, Json{{"jours_complets", 30}}, QDate(2026, 8, 5));
    EXPECT_EQ(test::lire_fichier(derniere), derniere_avant);
}

// The same hand-edited record ahead of "Tester ma sauvegarde": a sound base
// lying outside the folder, named in the record after the newest copy, is
// never opened; the newest copy there, cut in half, is refused in words.
TEST_F(Hostile, UnRegistreModifieNeFaitPasTesterUneAutreBase) {
    const fs::path d = chemin("S");
    const auto ailleurs = sv::sauvegarder_destinations(base(), chemin("ailleurs"));
    a_la_date(QDate(2026, 8, 7));
    const auto faite = sv::sauvegarder_destinations(base(), d);
    const fs::path donnees = d / "Acme" / "Donnees";
    const fs::path saine = ailleurs.principale->donnees;
    fs::create_directory_symlink(saine.parent_path(), donnees / "lien");
    Json registre = json_lire(test::lire_fichier(donnees / registre_copies::NOM_REGISTRE));
    for (const std::string& nom : {std::string("../../../ailleurs/Acme/Donnees/") + saine.filename().string(), saine.string(),
                                   "lien/" + saine.filename().string()}) {
        registre["copies"].push_back(entree(nom, saine));
    }
    test::ecrire_fichier(donnees / registre_copies::NOM_REGISTRE, registre.dump());
    const std::string entiere = test::lire_fichier(faite.principale->donnees);
    test::ecrire_fichier(faite.principale->donnees, entiere.substr(0, entiere.size() / 2));
    EXPECT_EQ(test::refus([&] { sv::tester_restauration(base(), d); }),
              "La sauvegarde la plus récente, « " + faite.principale->donnees.filename().string() +
                  " », n'est plus celle que Zelo a écrite : elle a été modifiée, coupée ou remplacée depuis, et ne "
                  "peut pas servir à restaurer vos données. Faites une nouvelle sauvegarde (« Sauvegarder "
                  "maintenant »), puis testez-la.");
    // Whole again: tested, and the record said altered.
    test::ecrire_fichier(faite.principale->donnees, entiere);
    const auto essai = sv::tester_restauration(base(), d);
    EXPECT_EQ(essai.fichier, faite.principale->donnees);
    ASSERT_EQ(essai.avis.size(), 1u);
    EXPECT_TRUE(essai.avis[0].find("a été modifié à la main") != std::string::npos) << essai.avis[0];
}

// Two companies of the same name in one place; the user removes the
// first one's mark, or writes the second's in its place. The second never
// takes the first's folder over, and a folder whose record names another
// company has none of its copies thinned, moved or tested.
TEST_F(Hostile, UneMarqueRetoucheeNeLivrePasLesCopiesDUneAutre) {
    const fs::path d = chemin("S");
    auto autre = nouvelle_base("autre.db");
    autre.executer("INSERT INTO emetteur (id, nom_legal, nom_commercial) VALUES (1, 'Acme voisine inc.', 'Acme')");
    autre.commit();
    config::ecrire(autre, "retention", Json{{"jours_complets", 0}, {"semaines", 0}, {"plancher", 1}});
    autre.commit();
    retention_minimale();
    for (int jour = 1; jour <= 3; ++jour) {
        a_la_date(QDate(2026, 8, jour));
        sv::sauvegarder_destinations(base(), d);
        sv::sauvegarder_destinations(autre, d);
    }
    ASSERT_TRUE(fs::exists(d / "Acme (2)" / sv::NOM_IDENTITE));
    fs::remove(d / "Acme" / sv::NOM_IDENTITE);
    const auto sans_marque = contenu(d / "Acme");
    for (int jour = 4; jour <= 5; ++jour) {
        a_la_date(QDate(2026, 8, jour));
        const auto r = sv::sauvegarder_destinations(autre, d);
        EXPECT_EQ(r.principale->donnees.parent_path(), d / "Acme (2)" / "Donnees");
    }
    EXPECT_EQ(contenu(d / "Acme"), sans_marque);

    // Its mark made the other's: the other's runs there forget this one's
    // copies, and leave them.
    const std::string marque_autre = test::lire_fichier(d / "Acme (2)" / sv::NOM_IDENTITE);
    test::ecrire_fichier(d / "Acme" / sv::NOM_IDENTITE, marque_autre);
    const auto avant = contenu(d / "Acme" / "Donnees");
    a_la_date(QDate(2026, 8, 6));
    const auto r = sv::sauvegarder_destinations(autre, d);
    EXPECT_EQ(r.principale->donnees.parent_path(), d / "Acme" / "Donnees");
    EXPECT_EQ(sv::avis(r).size(), 2u) << ::testing::PrintToString(sv::avis(r));
    for (const auto& [f, octets] : avant) {
        if (f != registre_copies::NOM_REGISTRE) {
            EXPECT_EQ(contenu(d / "Acme" / "Donnees").at(f), octets) << f;
        }
    }
    EXPECT_EQ(sv::tester_restauration(autre, d).fichier, r.principale->donnees);
}

// A listed copy replaced by another version of the company's base, of its
// size (a synchronisation's conflict, a copy put back from elsewhere): its
// change counter moved, so it still opens as one of the company's copies,
// yet it is not the one written. The thinning that finds it changed keeps
// it, and so does every later one, though each removes the copy before, a
// year and more older; a move leaves it where it is, and erasing the former
// place too.
TEST_F(Hostile, UneCopieRemplaceeParUneAutreVersionResteLa) {
    retention_minimale();
    const fs::path d = chemin("S");
    QDate jour(2026, 8, 1);
    a_la_date(jour);
    const fs::path copie = sv::sauvegarder_destinations(base(), d).principale->donnees;
    std::string autre = test::lire_fichier(copie);
    ASSERT_GT(autre.size(), 28u);
    ++autre[27];
    test::ecrire_fichier(copie, autre);
    for (int fois = 1; fois <= 3; ++fois) {
        jour = jour.addDays(390);
        a_la_date(jour);
        const auto r = sv::sauvegarder_destinations(base(), d);
        EXPECT_TRUE(r.principale->horloge.empty()) << r.principale->horloge;
        EXPECT_EQ(test::lire_fichier(copie), autre) << jour.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(nb_copies(copie.parent_path()), 2u) << jour.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(sv::tester_restauration(base(), d).fichier, r.principale->donnees);
    }
    const fs::path nouveau = chemin("T");
    sv::demenager_sauvegardes(base(), d, nouveau);
    sv::effacer_notres(base(), d, nouveau);
    EXPECT_EQ(test::lire_fichier(copie), autre);
    EXPECT_EQ(nb_copies(nouveau / "Acme" / "Donnees"), 1u);
}

// The names the record trusts, and those it never does.
TEST(RegistreDesCopies, NomsDeLaFormeDuProgramme) {
    for (const char* nom : {"donnees_2026-08-06_191607.db", "donnees_2026-08-06_191607_2.db",
                            "configuration_2026-08-06_191607.json"}) {
        EXPECT_TRUE(registre_copies::nom_de_copie(nom)) << nom;
    }
    for (const char* nom : {"../donnees_2026-08-06_191607.db", "/tmp/donnees_2026-08-06_191607.db",
                            "lien/donnees_2026-08-06_191607.db", "Mes notes.txt", "donnees_perso.db",
                            "DONNEES_2026-08-06_191607.DB", "donnees_2026-08-06_191607.db.0123456789abcdef.en_cours",
                            "donnees_2026-08-06_191607_.db", "donnees_2026-8-06_191607.db", "coffre.json",
                            "registre_des_copies.json", "", ".", ".."}) {
        EXPECT_FALSE(registre_copies::nom_de_copie(nom)) << nom;
    }
    for (const char* nom : {"donnees_2026-08-06_191607.db.0123456789abcdef.en_cours",
                            ".configuration_2026-08-06_191607.json.XXXXXX", ".configuration_2026-08-06_191607.json.Ab12Cd"}) {
        EXPECT_TRUE(registre_copies::nom_temporaire(nom)) << nom;
    }
    for (const char* nom : {"Mes notes.txt", "donnees_2026-08-06_191607.db", "../x.db.0123456789abcdef.en_cours",
                            "donnees_2026-08-06_191607.db.0123456789ABCDEF.en_cours",
                            ".configuration_2026-08-06_191607.json.Ab12C/", ".Mes notes.txt.XXXXXX",
                            ".registre_des_copies.json.Ab12Cd"}) {
        EXPECT_FALSE(registre_copies::nom_temporaire(nom)) << nom;
    }
    EXPECT_TRUE(registre_copies::temporaire_du_registre(".registre_des_copies.json.Ab12Cd"));
    EXPECT_FALSE(registre_copies::temporaire_du_registre(".registre_des_copies.json.Ab12C"));
    EXPECT_FALSE(registre_copies::temporaire_du_registre("registre_des_copies.json"));
}

// The record's own temporary files, left in a backup place by runs stopped
// while they wrote it, go at the next run of the same company; a file of
// the user's of a look-alike name, and another company's, stay.
TEST_F(Hostile, LesRestesDuRegistreSontRetires) {
    const fs::path d = chemin("S");
    sv::sauvegarder_destinations(base(), d);
    const fs::path donnees = d / "Acme" / "Donnees";
    const fs::path configuration = d / "Acme" / "Configuration";
    for (const char* s : {"aB3dE9", "XXXXXX", "000000"}) {
        test::ecrire_fichier(donnees / (std::string(".registre_des_copies.json.") + s), "{\"copies\": [");
        test::ecrire_fichier(configuration / (std::string(".registre_des_copies.json.") + s), "{");
    }
    test::ecrire_fichier(donnees / ".registre_des_copies.json.a_moi", "à moi");
    test::ecrire_fichier(donnees / "registre_des_copies.json.aB3dE9", "à moi");
    test::ecrire_fichier(d / "Autre" / "Donnees" / ".registre_des_copies.json.aB3dE9", "l'autre");
    a_la_date(QDate(2026, 8, 7));
    sv::sauvegarder_destinations(base(), d);
    std::set<std::string> restes;
    for (const auto& [f, _] : contenu(d)) {
        if (f.find(".registre_des_copies.json.") != std::string::npos || f.find("registre_des_copies.json.") != std::string::npos) {
            restes.insert(f);
        }
    }
    EXPECT_EQ(restes, (std::set<std::string>{"Acme/Donnees/.registre_des_copies.json.a_moi",
                                             "Acme/Donnees/registre_des_copies.json.aB3dE9",
                                             "Autre/Donnees/.registre_des_copies.json.aB3dE9"}));
}

// ---------------------------------------------------------------- two runs at once

// A run of the company's backup under way into a place (its folder held):
// a second is refused in words and writes nothing; once the first is done,
// the next run is made. The same for the year-end package.
TEST_F(Hostile, UneSecondeSauvegardeEnMemeTempsEstRefusee) {
    const fs::path d = chemin("S");
    sv::sauvegarder_destinations(base(), d);
    const auto avant = contenu(d);
    {
        const auto premiere = plateforme::VerrouDossier::prendre(d / "Acme");
        ASSERT_TRUE(premiere);
        EXPECT_EQ(test::refus([&] { sv::sauvegarder_destinations(base(), d); }),
                  "Une autre sauvegarde de cette entreprise est en cours dans « " + (d / "Acme").string() +
                      " » (Zelo est peut-être ouvert dans une autre fenêtre) : celle-ci n'a pas été faite, et rien de "
                      "l'autre n'a été touché. Attendez qu'elle se termine, puis recommencez.");
        EXPECT_EQ(contenu(d), avant);
    }
    EXPECT_EQ(sv::sauvegarder_destinations(base(), d).principale->donnees,
              d / "Acme" / "Donnees" / "donnees_2026-08-06_191607_2.db");

    config::ecrire(base(), "sauvegarde", Json{{"dossier", d.string()}});
    base().commit();
    const auto pdf = [](bd::Connexion&, std::int64_t, const fs::path& chemin) {
        test::ecrire_fichier(chemin, "%PDF-1.4\n%%EOF\n");
    };
    const fs::path paquet = paquet_comptable::dossier(base(), "2026-01-01", "2026-12-31");
    fs::create_directories(paquet.parent_path());
    {
        const auto premier = plateforme::VerrouDossier::prendre(paquet.parent_path());
        ASSERT_TRUE(premier);
        EXPECT_EQ(test::refus([&] { paquet_comptable::preparer(base(), "2026-01-01", "2026-12-31", pdf); }),
                  "Un paquet pour le comptable de cette entreprise est déjà en préparation (Zelo est peut-être ouvert "
                  "dans une autre fenêtre) : celui-ci n'a pas été commencé, et rien de l'autre n'a été touché. "
                  "Attendez qu'il soit prêt, puis recommencez.");
        EXPECT_FALSE(fs::exists(paquet));
    }
    EXPECT_TRUE(fs::exists(paquet_comptable::preparer(base(), "2026-01-01", "2026-12-31", pdf).lisezmoi));
}

// ---------------------------------------------------------------- places of another system

// Places restored from a Windows computer, or typed without a full path:
// flagged as places this computer does not have, and no folder named after
// them is ever made in the folder the program runs in.
TEST_F(Hostile, EndroitsEnFormeWindowsOuRelatifs) {
    const fs::path ici = chemin("dossier courant");
    fs::create_directories(ici);
    const fs::path avant = fs::current_path();
    fs::current_path(ici);
    const fs::path d = chemin("S");
    for (const char* endroit : {"C:\\Users\\Bob\\Documents\\Zelo\\Sauvegardes", "\\\\NAS\\Sauvegardes\\Zelo",
                                "Sauvegardes", "C:/Users/Bob/Zelo", "./Sauvegardes"}) {
        SCOPED_TRACE(endroit);
        EXPECT_TRUE(sv::endroit_introuvable(endroit));
        EXPECT_EQ(test::refus([&] { sv::sauvegarder_destinations(base(), endroit); }),
                  std::string("Le 1er endroit de sauvegarde n'existe pas sur cet ordinateur : « ") + endroit +
                      " ». Choisissez-en un autre dans ⚙ Paramètres → Sauvegarde.");
        const auto r = sv::sauvegarder_destinations(base(), d, endroit);
        EXPECT_TRUE(r.principale);
        EXPECT_TRUE(r.secondaire_absente);
        EXPECT_FALSE(r.secondaire);
    }
    fs::current_path(avant);
    EXPECT_TRUE(fs::is_empty(ici));
    EXPECT_FALSE(sv::endroit_introuvable(d));
}

// ---------------------------------------------------------------- a removable disk unplugged

// The second place at a medium's mount folder itself (/media/<user>/CLE):
// the medium unplugged, the empty mount folder stays on the system disk.
// The place is reported absent and nothing is written there; the same
// folder with a medium mounted receives the copy. Which folders are mount
// points is the system's own table: the medium's root is laid out in a
// folder of the test, and the mounted medium is a real mount point.
TEST_F(Hostile, UneCleDebrancheeDeSonPointDeMontage) {
    const fs::path media = chemin("media");
    const fs::path cle = media / "marie" / "CLE";
    fs::create_directories(cle);
    plateforme::detail::racines_amovibles = std::vector<fs::path>{media};
    ASSERT_TRUE(plateforme::support_amovible_absent(cle));
    EXPECT_TRUE(sv::endroit_introuvable(cle));
    const fs::path d = chemin("S");
    const auto r = sv::sauvegarder_destinations(base(), d, cle);
    EXPECT_TRUE(r.principale);
    EXPECT_FALSE(r.secondaire);
    EXPECT_TRUE(r.secondaire_absente);
    EXPECT_TRUE(fs::is_empty(cle));
    EXPECT_EQ(sv::dernier_resultat(base(), sv::Endroit::second)->issue, sv::Issue::absente);
    // As the first place, it is refused in words.
    EXPECT_EQ(test::refus([&] { sv::sauvegarder_destinations(base(), cle); }),
              "Le 1er endroit de sauvegarde n'existe pas sur cet ordinateur : « " + cle.string() +
                  " ». Choisissez-en un autre dans ⚙ Paramètres → Sauvegarde.");
    EXPECT_TRUE(fs::is_empty(cle));

    // A medium that is mounted: a real mount point of this system below a
    // folder other than the root, where a folder can be made, taken as the
    // removable medium.
    std::optional<fs::path> monte;
    const std::string essai = "zelo-essai-" + std::to_string(::getpid());
    for (const fs::path& m : plateforme::points_de_montage()) {
        std::error_code ec;
        if (!m.parent_path().has_relative_path() || !fs::create_directory(m / essai, ec) || ec) continue;
        fs::remove(m / essai, ec);
        monte = m;
        break;
    }
    ASSERT_TRUE(monte) << "aucun point de montage où écrire";
    plateforme::detail::racines_amovibles = std::vector<fs::path>{monte->parent_path()};
    const fs::path sur_la_cle = *monte / essai;
    EXPECT_FALSE(sv::endroit_introuvable(*monte));
    const auto branchee = sv::sauvegarder_destinations(base(), d, sur_la_cle);
    const bool copie = branchee.secondaire && fs::exists(branchee.secondaire->donnees);
    std::error_code ec;
    fs::remove_all(sur_la_cle, ec);
    EXPECT_TRUE(copie);
}
