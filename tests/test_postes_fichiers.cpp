// The files beside the data changed while a run holds the company: the lock
// file and the life file each removed, renamed, spoilt, replaced by a copy,
// rewritten in place, put back from an older copy, turned into a link, a
// pipe or a folder, made immutable; a folder or an immutable file at the
// life file's name before the first start; the company on a tmpfs, on an
// overlay, on a file system that keeps no byte locks. The holder runs in a
// sandbox of its own (process 1 of its own process table, which no other
// run sees); each change is followed by a second start, in a sandbox of its
// own and outside any. Real processes through the real start-up: at no
// moment two writers, the holder writes on, and the second start is told
// what is true.

#include "support/postes_machine.h"

#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/processus.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

using namespace moteur;
using namespace test::postes;

namespace {

// What the second start is told of who holds the company.
enum class Vu {
    nomme,    // the holder, named by its lock: Zelo has the data open on this computer
    anonyme,  // a window holds them, though its lock no longer names it
    inconnu,  // something else than the lock file stands at its name
};

const std::string ICI = "Zelo — quelqu'un d'autre est dedans | ⚠ Zelo a déjà ces données ouvertes sur cet ordinateur";

bool dit(const std::string& boite, Vu vu) {
    switch (vu) {
    case Vu::nomme: return contient(boite, ICI + " depuis ") && !contient(boite, "a été effacé, abîmé ou remplacé");
    case Vu::anonyme:
        return contient(boite, ICI + ", dans une autre fenêtre. Le petit fichier « poste_actif.lock » qui la nomme a été "
                                     "effacé");
    case Vu::inconnu:
        return contient(boite, "⚠ « poste_actif.lock », dans le dossier de vos données, n'est pas le petit fichier");
    }
    return false;
}

// One change of a file beside the data; false when it cannot be made here.
using Geste = std::function<bool(const fs::path& fichier, const fs::path& ailleurs)>;

bool supprimer(const fs::path& f, const fs::path&) { return fs::remove(f); }
bool renommer(const fs::path& f, const fs::path& a) {
    fs::rename(f, a / (f.filename().string() + ".renomme"));
    return true;
}
// A synchronisation tool puts its own copy in place: a new file, in one rename.
bool remplacer(const fs::path& f, const fs::path& a, const std::string& contenu) {
    const fs::path copie = a / "copie_synchronisee";
    test::ecrire_fichier(copie, contenu);
    fs::rename(copie, f);
    return true;
}
bool remplacer_par_une_copie(const fs::path& f, const fs::path& a) { return remplacer(f, a, test::lire_fichier(f)); }
bool abimer(const fs::path& f, const fs::path& a) { return remplacer(f, a, "{\"poste\": \"à moitié"); }
bool recrire_sur_place(const fs::path& f, const fs::path&) {
    const std::string contenu = test::lire_fichier(f);
    test::ecrire_fichier(f, contenu);
    return true;
}
bool lier(const fs::path& f, const fs::path& a) {
    test::ecrire_fichier(a / "ailleurs.txt", test::lire_fichier(f));
    fs::remove(f);
    fs::create_symlink(a / "ailleurs.txt", f);
    return true;
}
bool lier_a_rien(const fs::path& f, const fs::path& a) {
    fs::remove(f);
    fs::create_symlink(a / "absent", f);
    return true;
}
// An empty file at the name, for a change that takes one away first.
const fs::path& creer(const fs::path& f) {
    test::ecrire_fichier(f, "");
    return f;
}
bool tuber(const fs::path& f, const fs::path&) { return fs::remove(f) && ::mkfifo(f.c_str(), 0600) == 0; }
bool creuser(const fs::path& f, const fs::path&) { return fs::remove(f) && fs::create_directory(f); }

// chattr, where this system lets the tests use it (as root, on a file system
// that keeps the flag); why not otherwise.
std::string immuable_impossible(const fs::path& essai) {
    test::ecrire_fichier(essai, "");
    const std::string faire = "chattr +i '" + essai.string() + "' 2>/dev/null";
    if (std::system(faire.c_str()) != 0) return "chattr +i est impossible ici (il faut être root, sur un disque qui le permet)";
    (void)std::system(("chattr -i '" + essai.string() + "'").c_str());
    return {};
}
bool figer(const fs::path& f, const fs::path&) { return std::system(("chattr +i '" + f.string() + "'").c_str()) == 0; }
void defiger(const fs::path& f) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(f, ec))) (void)std::system(("chattr -i '" + f.string() + "' 2>/dev/null").c_str());
}

class FichiersSousUnDetenteur : public PostesMachine {
protected:
    void TearDown() override {
        for (const fs::path& f : figes_) defiger(f);
        PostesMachine::TearDown();
    }

    fs::path vie(const fs::path& societe) const { return societe / poste::NOM_VIE; }

    // A lock put back from an older copy: a window of this computer that
    // has ended since.
    void verrou_d_une_fenetre_fermee(const fs::path& verrou) const {
        Json v = poste::identite().en_json();
        v["depuis"] = "2026-03-14 09:55";
        v["vu"] = "2026-03-14T09:55:00";
        poste::Execution x = poste::execution();
        x.processus = 4194305;
        x.lancement = "1";
        x.jeton = plateforme::jeton_aleatoire();
        v["execution"] = x.en_json();
        v["dossier"] = true;
        test::ecrire_fichier(verrou, json_texte(v));
    }

    struct Cas {
        std::string quoi;
        std::function<bool(const fs::path& societe)> changer;
        Vu vu;
        bool refait_le_verrou = false;  // the holder names itself again at its next write
        bool refait_la_vie = false;     // and makes its life file again
    };

    // The holder in its sandbox writes; it is frozen, the files beside the
    // data changed, a second start made (in a sandbox of its own when
    // `sandbox`); it consults and writes nothing; the holder woken writes
    // on, refused nothing, and names itself again where it can.
    void vivre(const Cas& c, bool second_en_bac_a_sable, const fs::path& societe, std::vector<std::string> options = {}) {
        SCOPED_TRACE(c.quoi + (second_en_bac_a_sable ? " — second départ dans un bac à sable" : " — second départ dehors"));
        auto a = sur(societe, "a", options, bac_a_sable());
        ASSERT_TRUE(a->attendre("ecrit", 3)) << a->lire_texte();
        a->pause();
        if (!c.changer(societe)) {
            a->reprise();
            EXPECT_EQ(a->finir(), 0);
            std::cout << "[ fichiers ] " << c.quoi << " : impossible ici, cas passé\n";
            return;
        }
        std::vector<std::string> o = options;
        o.insert(o.end(), {"--choix", CONSULTER.toStdString()});
        auto b = sur(societe, "b", o, second_en_bac_a_sable ? bac_a_sable() : Facon{});
        ASSERT_TRUE(b->attendre("refus", 2)) << b->lire_texte();
        EXPECT_TRUE(dit(b->premiere_boite(), c.vu)) << b->premiere_boite();
        EXPECT_EQ(b->finir(), 0);
        EXPECT_EQ(b->compter("ecrit"), 0) << b->lire_texte();
        a->reprise();
        const int avant = a->compter("ecrit");
        EXPECT_TRUE(a->attendre("ecrit", avant + 3)) << a->lire_texte();
        EXPECT_EQ(a->compter("refus"), 0) << a->lire_texte();
        EXPECT_EQ(a->dernier("ecriture_offerte"), "1");
        if (c.refait_le_verrou) {
            const poste::EtatVerrou e = poste::etat_verrou(societe / "donnees.db");
            EXPECT_TRUE(e.ici && !e.anonyme && !e.perime) << poste::message_verrou(e);
        }
        if (c.refait_la_vie) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(vie(societe))));
            EXPECT_EQ(plateforme::tenue_quelconque(vie(societe)), plateforme::Vie::vivante);
        }
        EXPECT_EQ(a->finir(), 0);
        tour_a_tour({{a.get()}}, societe / "donnees.db");
    }

    // Each change of one file beside the data, to be made at `nom`.
    std::vector<Cas> changements(const std::string& nom, bool verrou) {
        const auto ici = [this, nom](Geste g) {
            return [this, nom, g](const fs::path& societe) { return g(societe / nom, a_cote()); };
        };
        const Vu sans_verrou = verrou ? Vu::anonyme : Vu::nomme;
        const Vu etranger = verrou ? Vu::inconnu : Vu::nomme;
        return {
            {nom + " supprimé", ici(supprimer), sans_verrou, verrou, !verrou},
            {nom + " renommé", ici(renommer), sans_verrou, verrou, !verrou},
            {nom + " abîmé par un outil de synchronisation", ici(abimer), sans_verrou, verrou, !verrou},
            {nom + " remplacé par sa copie", ici(remplacer_par_une_copie), Vu::nomme, false, !verrou},
            {nom + " réécrit sur place", ici(recrire_sur_place), Vu::nomme},
            {nom + " remplacé par un lien vers un fichier ailleurs", ici(lier), etranger},
            {nom + " remplacé par un lien qui ne mène nulle part", ici(lier_a_rien), etranger},
            {nom + " remplacé par un tube", ici(tuber), etranger},
            {nom + " remplacé par un dossier", ici(creuser), etranger},
        };
    }

    fs::path a_cote() const {
        fs::create_directories(chemin("ailleurs"));
        return chemin("ailleurs");
    }

    std::vector<fs::path> figes_;
};

}  // namespace

// Every change of the lock file, of the life file, and of both, each
// followed by a second start in and out of a sandbox.
TEST_F(FichiersSousUnDetenteur, ChaqueChangementLaisseUnSeulEcrivain) {
    std::vector<Cas> cas = changements(poste::NOM_VERROU, true);
    for (Cas& c : changements(poste::NOM_VIE, false)) cas.push_back(std::move(c));
    cas.push_back({"verrou remis d'une vieille copie (une fenêtre fermée)",
                   [this](const fs::path& s) {
                       verrou_d_une_fenetre_fermee(s / poste::NOM_VERROU);
                       return true;
                   },
                   Vu::anonyme, true});
    cas.push_back({"verrou et fichier de vie supprimés",
                   [](const fs::path& s) { return fs::remove(s / poste::NOM_VERROU) && fs::remove(s / poste::NOM_VIE); },
                   Vu::anonyme, true, true});
    bool dans_un_bac = false;
    for (const Cas& c : cas) {
        vivre(c, dans_un_bac, dossier());
        dans_un_bac = !dans_un_bac;
        fs::remove_all(chemin("ailleurs"));
        for (const char* n : {"a", "b"}) fs::remove_all(chemin(n));
        preparer();
    }
}

// The lock file or the life file made immutable under the holder, and a
// folder or an immutable file standing at the life file's name before the
// holder starts: one writer, the holder writes on.
TEST_F(FichiersSousUnDetenteur, UnFichierImmuableOuUnDossierALaPlaceDeLaVie) {
    if (const std::string raison = immuable_impossible(chemin("essai_immuable")); !raison.empty()) GTEST_SKIP() << raison;
    const auto figer_ici = [this](const std::string& nom) {
        return [this, nom](const fs::path& s) {
            figes_.push_back(s / nom);
            return figer(s / nom, {});
        };
    };
    const std::vector<Cas> sous{
        {"verrou immuable", figer_ici(poste::NOM_VERROU), Vu::nomme},
        {"fichier de vie immuable", figer_ici(poste::NOM_VIE), Vu::nomme},
    };
    bool dans_un_bac = false;
    for (const Cas& c : sous) {
        vivre(c, dans_un_bac, dossier());
        dans_un_bac = !dans_un_bac;
        for (const fs::path& f : figes_) defiger(f);
        for (const char* n : {"a", "b"}) fs::remove_all(chemin(n));
        preparer();
    }
    // Before the first start.
    const std::vector<std::pair<std::string, std::function<void()>>> avant{
        {"un dossier à la place du fichier de vie", [this] { fs::create_directory(vie(dossier())); }},
        {"un fichier de vie immuable", [this] {
             test::ecrire_fichier(vie(dossier()), "");
             figes_.push_back(vie(dossier()));
             ASSERT_TRUE(figer(vie(dossier()), {}));
         }},
    };
    for (const auto& [quoi, poser] : avant) {
        for (const bool bac : {false, true}) {
            poser();
            vivre({quoi, [](const fs::path&) { return true; }, Vu::nomme}, bac, dossier());
            for (const fs::path& f : figes_) defiger(f);
            for (const char* n : {"a", "b"}) fs::remove_all(chemin(n));
            preparer();
        }
    }
}

namespace {

// A file system mounted over a folder for the test, taken away after it.
class Montage {
public:
    Montage(const fs::path& ou, const char* type, const std::string& options) : ou_(ou) {
        fs::create_directories(ou_);
        monte_ = ::mount(type, ou_.c_str(), type, MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~Montage() {
        if (monte_) ::umount2(ou_.c_str(), MNT_DETACH);
    }
    Montage(const Montage&) = delete;
    Montage& operator=(const Montage&) = delete;
    bool monte() const { return monte_; }

private:
    fs::path ou_;
    bool monte_ = false;
};

}  // namespace

// The company on a tmpfs, and on an overlay: the same changes, the same
// single writer.
TEST_F(FichiersSousUnDetenteur, SurUnTmpfsEtUnOverlay) {
    const Montage tmpfs(chemin("tmpfs"), "tmpfs", "size=64m,mode=0700");
    for (const char* d : {"bas", "haut", "travail", "fusion"}) fs::create_directories(chemin(d));
    const Montage overlay(chemin("fusion"), "overlay",
                          "lowerdir=" + chemin("bas").string() + ",upperdir=" + chemin("haut").string() +
                              ",workdir=" + chemin("travail").string());
    if (!tmpfs.monte() || !overlay.monte()) GTEST_SKIP() << "ce système ne laisse pas monter un tmpfs et un overlay ici";
    const std::vector<Cas> cas{
        {"rien de changé", [](const fs::path&) { return true; }, Vu::nomme},
        {"verrou supprimé", [](const fs::path& s) { return fs::remove(s / poste::NOM_VERROU); }, Vu::anonyme, true},
        {"fichier de vie supprimé", [](const fs::path& s) { return fs::remove(s / poste::NOM_VIE); }, Vu::nomme, false,
         true},
    };
    for (const fs::path& societe : {chemin("tmpfs/societe"), chemin("fusion/societe")}) {
        SCOPED_TRACE(societe.parent_path().filename().string());
        bool dans_un_bac = false;
        for (const Cas& c : cas) {
            // The company as new each time.
            fs::remove_all(societe);
            fs::copy(dossier(), societe, fs::copy_options::recursive);
            vivre(c, dans_un_bac, societe);
            dans_un_bac = !dans_un_bac;
            for (const char* n : {"a", "b"}) fs::remove_all(chemin(n));
        }
    }
}

// Where the file system keeps no byte locks, the start says so in words;
// another start in another process table is told the holder's window is
// open and cannot be judged from there, never that it stopped; the lock
// removed by hand lets the next start write, and the holder, told in
// words that it cannot know who wrote, writes no more: one writer at a time.
TEST_F(FichiersSousUnDetenteur, SansVerrousDOctetsLeDemarrageLeDit) {
    const std::vector<std::string> sans = {"--sans-verrous-d-octets"};
    auto a = ici("a", sans, bac_a_sable());
    ASSERT_TRUE(a->attendre("ecrit", 3)) << a->lire_texte();
    EXPECT_TRUE(contient(a->premiere_boite(), "Zelo — vos données | Le disque de vos données ne garde pas les petits "
                                              "verrous"))
        << a->premiere_boite();
    for (const bool bac : {false, true}) {
        SCOPED_TRACE(bac ? "second départ dans un bac à sable" : "second départ dehors");
        std::vector<std::string> o = sans;
        o.insert(o.end(), {"--choix", CONSULTER.toStdString()});
        auto b = ici(bac ? "b_bac" : "b", o, bac ? bac_a_sable() : Facon{});
        ASSERT_TRUE(b->attendre("refus", 2)) << b->lire_texte();
        EXPECT_TRUE(contient(b->premiere_boite(), ICI + " depuis ")) << b->premiere_boite();
        EXPECT_TRUE(contient(b->premiere_boite(), "elle tourne dans un autre espace de cet ordinateur"))
            << b->premiere_boite();
        EXPECT_EQ(b->finir(), 0);
        EXPECT_EQ(b->compter("ecrit"), 0);
    }
    a->pause();
    fs::remove(verrou());
    auto c = ici("c", sans);
    ASSERT_TRUE(c->attendre("ecrit", 3)) << c->lire_texte();
    a->reprise();
    ASSERT_TRUE(a->attendre("refus", 1)) << a->lire_texte();
    EXPECT_TRUE(contient(a->lire_texte(), "boite Émettre | Rien n'a été enregistré : une autre fenêtre de Zelo, sur cet "
                                          "ordinateur, a pris cette compagnie"))
        << a->lire_texte();
    EXPECT_TRUE(c->attendre("ecrit", c->compter("ecrit") + 3));
    EXPECT_EQ(a->finir(), 0);
    EXPECT_EQ(c->finir(), 0);
    tour_a_tour({{a.get()}, {c.get()}});
}

// Runs started in and out of sandboxes and on another computer, stopped,
// woken, killed and closed at random, while the files beside the data are
// removed, spoilt, renamed, replaced, put back from an old copy, or turned
// into a pipe or a folder at random moments: one run at a time writes the
// company, none takes it from a holder that still runs (unless the user
// chose to open anyway, or another computer saw it silent), and a run that
// consults writes nothing.
TEST_F(FichiersSousUnDetenteur, AuHasardLesFichiersChangentUnSeulEcritALaFois) {
    const auto sans_erreur = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception&) {
            // What the change needed was not there: nothing changed.
        }
    };
    const fs::path v = dossier() / poste::NOM_VERROU;
    const fs::path vie_ = dossier() / poste::NOM_VIE;
    const auto etranger = [](const fs::path& f) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(f, ec);
        return fs::exists(st) && !fs::is_regular_file(st);
    };
    // Each change made only where what it needs stands.
    const auto fichier_la = [](const fs::path& f) { return fs::is_regular_file(fs::symlink_status(f)); };
    const std::vector<Changement> changements{
        {"verrou supprimé", [=] { sans_erreur([&] { fs::remove(v); }); }},
        {"verrou abîmé", [=, this] { sans_erreur([&] { fichier_la(v) && abimer(v, a_cote()); }); }},
        {"verrou renommé", [=, this] { sans_erreur([&] { fichier_la(v) && renommer(v, a_cote()); }); }},
        {"verrou remis d'une vieille copie",
         [=, this] {
             sans_erreur([&] {
                 if (!etranger(v)) verrou_d_une_fenetre_fermee(v);
             });
         }},
        {"fichier de vie supprimé", [=] { sans_erreur([&] { fs::remove(vie_); }); }},
        {"fichier de vie remplacé", [=, this] { sans_erreur([&] { !etranger(vie_) && remplacer(vie_, a_cote(), ""); }); }},
        {"verrou et fichier de vie supprimés",
         [=] {
             sans_erreur([&] {
                 fs::remove(v);
                 fs::remove(vie_);
             });
         }},
        {"un tube au nom du verrou", [=] { sans_erreur([&] { !etranger(v) && tuber(fichier_la(v) ? v : creer(v), {}); }); }},
        {"un dossier au nom du fichier de vie",
         [=] { sans_erreur([&] { !etranger(vie_) && creuser(fichier_la(vie_) ? vie_ : creer(vie_), {}); }); }},
        {"les noms rendus",
         [=] {
             for (const fs::path& f : {v, vie_}) {
                 if (etranger(f)) sans_erreur([&] { fs::remove_all(f); });
             }
         }},
    };
    const std::vector<Depart> departs{
        [this](const std::string& nom, std::vector<std::string> o) { return ici(nom, std::move(o)); },
        [this](const std::string& nom, std::vector<std::string> o) { return ici(nom, std::move(o), bac_a_sable()); },
        [this](const std::string& nom, std::vector<std::string> o) {
            o.insert(o.end(), {"--avance", "960"});
            return ailleurs("AUTRE-PC", nom, std::move(o));
        },
    };
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_POSTES_FICHIERS", {1, 2, 3})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        vivre_au_hasard(graine, departs, changements);
        fs::remove_all(chemin("ailleurs"));
        preparer();
    }
}
