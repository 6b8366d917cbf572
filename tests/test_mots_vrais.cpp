// What the user is told when the files under a running Zelo change, through
// the real start-up: the company's folder moved or renamed while a window
// works in it is said as such (never another computer); the base replaced
// under the window (a copy moved over it) says it was replaced, and to close
// and open again; a disk that fills up during an upgrade's scripts, once
// the copy before the upgrade is written, says the update could not finish
// for lack of room, that the data and their copy are kept, and to free
// space and start again — never a restore, never "your last modification";
// an older window of this computer still open during an upgrade is this
// computer's, never another workstation's.

#include "support/petit_disque.h"
#include "support/postes.h"

#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/processus.h"
#include "moteur/stockage/copie_avant_migration.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QPushButton>

#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace moteur;
using namespace test::postes;

namespace {

class MotsVrais : public Postes {};

// What a run said of its refused writes, first of all.
std::string premier_refus(const Execution& e) {
    for (const Evenement& v : e.evenements()) {
        if (v.quoi == "boite") return v.texte;
    }
    return {};
}

}  // namespace

// The company's folder renamed while a window works in it, nobody else in:
// its next invoice is refused in words that say the folder was moved or
// renamed and what to do; nothing is written, and the window looks only.
TEST_F(MotsVrais, UnDossierRenommePendantQueZeloEstOuvert) {
    auto a = ici("a");
    ASSERT_TRUE(a->attendre("ecrit", 3));
    a->pause();
    fs::rename(dossier(), chemin("societe_renommee"));
    a->reprise();
    ASSERT_TRUE(a->attendre("refus", 1)) << a->lire_texte();
    const std::string boite = premier_refus(*a);
    EXPECT_TRUE(contient(boite, "Émettre | Rien n'a été enregistré : le dossier de vos données a été déplacé ou renommé "
                                "pendant que Zelo était ouvert."))
        << boite;
    EXPECT_TRUE(contient(boite, "remettez le dossier à sa place et sous son nom d'avant")) << boite;
    for (const char* faux : {"autre poste", "l'autre poste aura terminé", "un autre ordinateur a", "dormait"}) {
        EXPECT_FALSE(contient(boite, faux)) << boite;
    }
    ASSERT_TRUE(a->attendre("ecriture_offerte", 2));
    regarde_seulement(*a, "le dossier de vos données a été déplacé ou renommé pendant que Zelo était ouvert.");
    const int ecrites = a->compter("ecrit");
    EXPECT_EQ(a->finir(), 0);
    EXPECT_EQ(a->compter("ecrit"), ecrites);
    // Nothing of it was written at the old name, and the folder moved keeps
    // what was issued, in one unbroken stretch.
    EXPECT_FALSE(fs::exists(dossier()));
    tour_a_tour({{a.get()}}, chemin("societe_renommee/donnees.db"));
}

// The base replaced under the window by a copy moved over it (as a file
// manager's "replace" does): the next write is refused in words that say
// the file was replaced while Zelo had it open, and to close and reopen;
// never that the disk is read-only. Nothing reaches the file now in place.
TEST_F(MotsVrais, UneBaseRemplaceeSousLaFenetre) {
    auto a = ici("a");
    ASSERT_TRUE(a->attendre("ecrit", 3));
    a->pause();
    fs::copy_file(bd(), chemin("copie.db"));
    const std::string copie = test::lire_fichier(chemin("copie.db"));
    fs::rename(chemin("copie.db"), bd());
    a->reprise();
    ASSERT_TRUE(a->attendre("refus", 1)) << a->lire_texte();
    const std::string boite = premier_refus(*a);
    EXPECT_TRUE(contient(boite, "Zelo — enregistrement impossible | Le fichier de vos données a été remplacé (ou "
                                "déplacé) pendant que Zelo l'avait ouvert : votre dernière modification n'a pas été "
                                "enregistrée."))
        << boite;
    EXPECT_TRUE(contient(boite, "Fermez Zelo, puis rouvrez-le : il ouvrira le fichier qui se trouve maintenant à sa "
                                "place."))
        << boite;
    EXPECT_FALSE(contient(boite, "lecture seule")) << boite;
    EXPECT_EQ(a->finir(), 0);
    EXPECT_EQ(test::lire_fichier(bd()), copie);
}

// An upgrade whose disk fills up once the copy before it is written: the
// start says the update could not finish for lack of room, that the data and
// the copy are kept, and to free space and start again; nothing else, no
// restore, no "last modification". Room made, the next start finishes the
// update and opens the company.
TEST_F(MotsVrais, UneMiseAJourQuiManqueDePlace) {
    test::PetitDisque disque(dossier(), 16 * 1024 * 1024);
    if (!disque.monte()) GTEST_SKIP() << "un disque qui se remplit n'est possible qu'avec un tmpfs (en root)";
    const int avant = preparer_avant(test::dernier_script());
    ASSERT_GT(avant, 0);
    // Room for the copy and the lock, not for a script's journal.
    const auto taille = fs::file_size(bd());
    disque.remplir_sauf(taille + 12 * 1024);
    test::DemandesScriptees d;
    d.executer_avec(cliquer("b_maj")).cliquer(QStringLiteral("Fermer"));
    EXPECT_EQ(lancer(), 1);
    ASSERT_EQ(d.boites().size(), 1u) << d.boite_no(d.boites().size() - 1).texte.toStdString();
    const app::Boite b = d.boite_no(0);
    EXPECT_EQ(b.titre, QStringLiteral("Zelo — mise à jour inachevée"));
    EXPECT_TRUE(b.texte.startsWith(QStringLiteral("La mise à jour de vos données pour cette version de Zelo n'a pas pu se "
                                                  "terminer : le disque est plein.")))
        << b.texte.toStdString();
    EXPECT_TRUE(b.texte.contains(QStringLiteral("Vos données sont gardées telles quelles, et la copie prise juste avant la "
                                                "mise à jour aussi")))
        << b.texte.toStdString();
    EXPECT_TRUE(b.texte.contains(QStringLiteral("Libérez de l'espace sur ce disque"))) << b.texte.toStdString();
    for (const char* faux : {"dernière modification", "Reprendre une sauvegarde", "restaur", "abîmé"}) {
        EXPECT_FALSE(b.texte.contains(QString::fromUtf8(faux))) << b.texte.toStdString();
    }
    ASSERT_EQ(b.boutons.size(), 1u);
    // The copy is there, whole, at the version the upgrade started from.
    bool copie = false;
    for (const auto& e : fs::directory_iterator(dossier() / chemins::NOM_SAUVEGARDES_INTERNES)) {
        copie = copie || copie_avant_migration::version_du_nom(e.path().filename().string()) == avant;
    }
    EXPECT_TRUE(copie);
    // Room made: the next start takes the update up and opens.
    fs::remove(dossier() / "remplissage");
    test::DemandesScriptees apres;
    apres.executer_avec(cliquer("b_maj"));
    EXPECT_EQ(lancer(), 42);
    EXPECT_TRUE(vu.fenetre);
    EXPECT_EQ(bd::connexion(bd(), true).valeur("PRAGMA user_version").entier(),
              migrations_moteur::version_max(migrations_moteur::DOSSIER_MIGRATIONS));
}

// An older window of this computer still has the company open (its process
// runs; its lock names no byte, as an earlier version wrote it) while this
// version would upgrade it: the start says Zelo is already open on this
// computer, to close that window, and that no consultation can wait for the
// upgrade — never "the other workstation".
TEST_F(MotsVrais, UneAncienneFenetreDeCetOrdinateurPendantUneMiseAJour) {
    fs::remove_all(dossier());
    ASSERT_GT(preparer_avant(test::dernier_script()), 0);
    const pid_t ancienne = ::fork();
    if (ancienne == 0) {
        ::pause();
        ::_exit(0);
    }
    Json v = poste::identite().en_json();
    v["depuis"] = "2026-03-14 09:55";
    v["vu"] = "2026-03-14T09:55:00";
    poste::Execution x = poste::execution();
    x.processus = ancienne;
    x.lancement = plateforme::lancement_processus(ancienne);
    x.jeton.clear();
    v["execution"] = x.en_json();
    test::ecrire_fichier(verrou(), json_texte(v));
    const std::string octets_avant = octets();
    test::DemandesScriptees d;
    d.cliquer(CONSULTER).cliquer(QStringLiteral("Fermer"));
    EXPECT_EQ(lancer(), 0);
    ::kill(ancienne, SIGKILL);
    ::waitpid(ancienne, nullptr, 0);
    ASSERT_EQ(d.boites().size(), 2u);
    EXPECT_TRUE(d.boite_no(0).texte.startsWith(QStringLiteral("⚠ Zelo a déjà ces données ouvertes sur cet ordinateur")))
        << d.boite_no(0).texte.toStdString();
    const app::Boite b = d.boite_no(1);
    EXPECT_EQ(b.titre, QStringLiteral("Zelo — vos données sont déjà ouvertes"));
    EXPECT_TRUE(b.texte.startsWith(QStringLiteral("Consultation impossible pour l'instant")));
    EXPECT_TRUE(b.texte.contains(QStringLiteral("Zelo est déjà ouvert sur cet ordinateur, dans une autre fenêtre")))
        << b.texte.toStdString();
    EXPECT_FALSE(b.texte.contains(QStringLiteral("poste"))) << b.texte.toStdString();
    EXPECT_EQ(octets(), octets_avant);
    EXPECT_FALSE(vu.fenetre);
}
