// What a restore and the backups find under a name they know is taken for
// theirs only when it is: a file set aside by a restore that no mark
// accounts for may be the only copy of an old base, and is kept under
// another name, never deleted, by a restore made over it and by every
// start; a copy the backups' record lists is counted, moved, kept or thinned
// only while what stands under its name is a plain file of its folder — a
// link there to a file elsewhere of the same size and content is never
// counted, moved nor thinned, and neither it nor the file it leads to is
// ever touched.

#include "support/demandes_tolerantes.h"
#include "support/instantane.h"
#include "support/sequence.h"

#include "moteur/demarrage/demarrage.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/restauration.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/bd.h"

#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

constexpr char MIS_DE_COTE[] = ".avant_restauration";

// Every file's bytes of the folder, at every depth, by path.
std::multiset<std::string> contenus(const fs::path& dossier) {
    std::multiset<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(dossier)) {
        if (fs::is_regular_file(fs::symlink_status(e.path()))) r.insert(test::lire_fichier(e.path()));
    }
    return r;
}

class RestesGardes : public test::SequenceDemarrage {
protected:
    void SetUp() override {
        SequenceDemarrage::SetUp();
        compagnie_facturee(false);
        bd::Connexion c = bd::connexion(bd());
        c.executer("INSERT INTO facture (client_id, type_doc) VALUES (2, 'facture')");
        c.commit();
        fs::create_directories(chemin("ailleurs"));
        bd::sauvegarder(c, chemin("ailleurs") / "copie.db");
    }

    // A set-aside file of each name a restore moves, left with no mark:
    // what each holds is of its own.
    std::map<std::string, std::string> poser_des_restes(const std::vector<std::string>& noms) {
        std::map<std::string, std::string> r;
        for (const std::string& nom : noms) {
            const std::string octets = "la seule copie de l'ancien « " + nom + " »";
            test::ecrire_fichier(dossier() / (nom + MIS_DE_COTE), octets);
            r[nom] = octets;
        }
        return r;
    }

    // The files a restore of a plain copy sets aside: the data file, its
    // companions, the vault file of the company it replaces.
    static std::vector<std::string> noms_deplaces() {
        std::vector<std::string> r{"donnees.db", coffre::NOM_COFFRE};
        for (std::string& c : restauration::compagnons(fs::path("donnees.db"))) r.push_back(std::move(c));
        return r;
    }
};

}  // namespace

// A restore made over set-aside files that no mark accounts for keeps each
// one's bytes in the folder under another name; a start that finds them,
// with no mark, touches none.
TEST_F(RestesGardes, UnFichierMisDeCoteSansMarqueNEstJamaisEfface) {
    for (const std::string& nom : noms_deplaces()) {
        SCOPED_TRACE(nom);
        const std::map<std::string, std::string> restes = poser_des_restes({nom});
        const test::Instantane avant = test::instantane(dossier());
        {
            test::DemandesTolerantes d(QString::fromUtf8(MDP));
            EXPECT_EQ(lancer(), 42);
        }
        qApp->setProperty("lecture_seule", QVariant());
        const test::Instantane apres = test::instantane(dossier());
        EXPECT_EQ(apres.at(nom + MIS_DE_COTE), avant.at(nom + MIS_DE_COTE));

        demarrage::remplacer(chemin("ailleurs") / "copie.db", bd());
        const std::multiset<std::string> gardes = contenus(dossier());
        EXPECT_EQ(gardes.count(restes.at(nom)), 1U);
        EXPECT_FALSE(fs::exists(dossier() / (nom + MIS_DE_COTE)));
        for (const auto& e : fs::directory_iterator(dossier())) {
            if (e.path().filename().string().starts_with(nom + MIS_DE_COTE)) fs::remove(e.path());
        }
    }
}

// Every name at once, twice over: a second restore finds the first one's
// kept files beside new set-aside ones, and keeps them all.
TEST_F(RestesGardes, DeuxRestaurationsSurDesRestesGardentTout) {
    const std::map<std::string, std::string> premiers = poser_des_restes(noms_deplaces());
    demarrage::remplacer(chemin("ailleurs") / "copie.db", bd());
    std::map<std::string, std::string> seconds;
    for (const std::string& nom : noms_deplaces()) {
        seconds[nom] = "une autre copie de « " + nom + " »";
        test::ecrire_fichier(dossier() / (nom + MIS_DE_COTE), seconds[nom]);
    }
    demarrage::remplacer(chemin("ailleurs") / "copie.db", bd());
    const std::multiset<std::string> gardes = contenus(dossier());
    for (const std::string& nom : noms_deplaces()) {
        EXPECT_EQ(gardes.count(premiers.at(nom)), 1U) << nom;
        EXPECT_EQ(gardes.count(seconds.at(nom)), 1U) << nom;
    }
}

namespace {

class CopiesLiees : public test::SequenceDemarrage {
protected:
    void SetUp() override {
        SequenceDemarrage::SetUp();
        compagnie_facturee(false);
        conn_.emplace(bd::connexion(bd()));
        for (int i = 0; i < 3; ++i) {
            horloge::fixer(horloge::maintenant().addSecs(3600));
            sauvegarde::sauvegarder_destinations(*conn_, chemin("place"));
        }
        donnees_ = sauvegarde::dossier_entreprise(*conn_, chemin("place")) / "Donnees";
        const registre_copies::Registre registre = registre_copies::lire(donnees_);
        ASSERT_EQ(registre.copies.size(), 3U);
        // The newest copy taken elsewhere; a link to it under its name.
        liee_ = registre.copies.back().nom;
        fs::create_directories(chemin("ailleurs"));
        cible_ = chemin("ailleurs") / liee_;
        fs::rename(donnees_ / liee_, cible_);
        fs::create_symlink(cible_, donnees_ / liee_);
        octets_cible_ = test::lire_fichier(cible_);
    }
    void TearDown() override {
        conn_.reset();
        SequenceDemarrage::TearDown();
    }

    // The link and what it leads to are as they were.
    void lien_intact() const {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(donnees_ / liee_)));
        EXPECT_EQ(fs::read_symlink(donnees_ / liee_), cible_);
        EXPECT_EQ(test::lire_fichier(cible_), octets_cible_);
    }

    std::optional<bd::Connexion> conn_;
    fs::path donnees_;
    std::string liee_;
    fs::path cible_;
    std::string octets_cible_;
};

}  // namespace

// Counted for a move of the place, or as a copy still as written (what the
// thinning and the copies' calendar count), the link is not one of the
// copies, even though its size, its state and its content are the copy's.
TEST_F(CopiesLiees, UnLienALaPlaceDUneCopieNEstPasCompte) {
    const registre_copies::Registre registre = registre_copies::lire(donnees_);
    ASSERT_EQ(registre.copies.back().nom, liee_);
    const registre_copies::Copie& copie = registre.copies.back();
    EXPECT_FALSE(registre_copies::de_la_bonne_taille(donnees_, copie));
    EXPECT_FALSE(registre_copies::inchangee(donnees_, copie));
    EXPECT_FALSE(registre_copies::intacte(donnees_, copie));
    EXPECT_FALSE(registre_copies::disparue(donnees_, copie));
    // The two copies and their three settings snapshots, the link apart.
    const std::int64_t sans_lien = sauvegarde::compter_notres(*conn_, chemin("place"));
    fs::remove(donnees_ / liee_);
    fs::copy_file(cible_, donnees_ / liee_);
    EXPECT_EQ(sauvegarde::compter_notres(*conn_, chemin("place")), sans_lien + 1);
    fs::remove(donnees_ / liee_);
    fs::create_symlink(cible_, donnees_ / liee_);
    lien_intact();
}

// Moved to another place, the copies go and the link stays, unread as a
// copy; the new place holds nothing under its name.
TEST_F(CopiesLiees, UnDemenagementNEmportePasLeLien) {
    const sauvegarde::ResultatDemenagement fait =
        sauvegarde::demenager_sauvegardes(*conn_, chemin("place"), chemin("nouvelle"));
    EXPECT_GT(fait.fichiers, 0);
    const fs::path nouvelles = sauvegarde::dossier_entreprise(*conn_, chemin("nouvelle")) / "Donnees";
    EXPECT_FALSE(fs::exists(fs::symlink_status(nouvelles / liee_)));
    sauvegarde::effacer_notres(*conn_, chemin("place"), chemin("nouvelle"));
    lien_intact();
}

// Backups go on for weeks: the thinning never counts the link among the
// copies it keeps, never removes it nor the file it leads to.
TEST_F(CopiesLiees, LEclaircissementNeCompteNiNeTouchePasLeLien) {
    for (int jour = 0; jour < 40; ++jour) {
        horloge::fixer(horloge::maintenant().addDays(1));
        sauvegarde::sauvegarder_destinations(*conn_, chemin("place"));
        lien_intact();
    }
    const registre_copies::Registre registre = registre_copies::lire(donnees_);
    std::size_t entieres = 0;
    for (const registre_copies::Copie& c : registre.copies) entieres += registre_copies::intacte(donnees_, c) ? 1 : 0;
    for (const registre_copies::Copie& c : registre.copies) {
        if (c.nom == liee_) {
            EXPECT_FALSE(registre_copies::intacte(donnees_, c));
        }
    }
    EXPECT_GE(entieres, 5U);
}

// A file of the user's that only ends like a restore's working name is no
// new version a restore wrote: a start with no mark leaves it, while the
// copies a restore stopped early had written are taken away.
TEST_F(RestesGardes, UnFichierQuiFinitCommeUnTravailDeRestaurationResteALUtilisateur) {
    test::ecrire_fichier(dossier() / "Mes notes.restauration", "à garder");
    test::ecrire_fichier(dossier() / "donnees.db.restauration", test::lire_fichier(chemin("ailleurs") / "copie.db"));
    {
        test::DemandesTolerantes d(QString::fromUtf8(MDP));
        EXPECT_EQ(lancer(), 42);
    }
    qApp->setProperty("lecture_seule", QVariant());
    EXPECT_EQ(test::lire_fichier(dossier() / "Mes notes.restauration"), "à garder");
    EXPECT_FALSE(fs::exists(dossier() / "donnees.db.restauration"));
}
