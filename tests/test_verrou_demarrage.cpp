// The opening lock through the real start-up and the real main window: what
// stands at the lock's name (anything but a plain file holds the company),
// another window of this computer, a restore left half done under another
// run, the check before every write that counts, and the look of a
// consultation, from the start and once the company was taken mid-way.

#include "app/coffre/ceremonie.h"
#include "app/commun/action.h"
#include "app/commun/consultation.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/demarrage/verrou_ouverture.h"

#include "support/sequence.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/plateforme/processus.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/restauration.h"
#include "moteur/securite/sauvegarde.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

const QString TITRE_VERROU = QStringLiteral("Zelo — quelqu'un d'autre est dedans");
const QString CONSULTER = QStringLiteral("👁 Ouvrir en consultation");
const QString FERMER = QStringLiteral("Fermer");
const QString QUAND_MEME = QStringLiteral("Quand même (je suis certain)");
const QString SUFFIXE_CONSULTATION = QStringLiteral(" — 👁 Consultation seulement");

class VerrouDemarrage : public test::SequenceDemarrage {
protected:
    // A company with a client and an issued invoice, and a draft.
    void preparer_facturee() {
        preparer_normale();
        bd::Connexion c = bd::connexion(bd());
        c.executer("INSERT INTO client (nom) VALUES ('Tremblay')");
        client_ = c.dernier_id();
        facture_ = factures::creer_brouillon(c, client_, "facture");
        factures::ajouter_ligne(c, facture_, std::string("Travaux"), Decimal(1), Decimal::depuis_texte("100.00"));
        c.commit();
        factures::finaliser(c, facture_);
        brouillon_ = factures::creer_brouillon(c, client_, "facture");
        factures::ajouter_ligne(c, brouillon_, std::string("Plus tard"), Decimal(1), Decimal::depuis_texte("50.00"));
        c.commit();
    }

    // A lock of another window of this computer, whose process is `pid`.
    void verrou_d_une_autre_fenetre(std::int64_t pid) {
        Json v = poste::identite().en_json();
        v["depuis"] = "2026-03-14 09:55";
        v["vu"] = "2026-03-14T09:55:00";
        poste::Execution x = poste::execution();
        x.processus = pid;
        x.lancement = plateforme::lancement_processus(pid);
        v["execution"] = x.en_json();
        test::ecrire_fichier(verrou(), json_texte(v));
    }

    // Every file of the folder and below with its content (a link as where
    // it leads, anything else by its kind).
    std::map<std::string, std::string> contenus() const {
        std::map<std::string, std::string> r;
        for (const auto& e : fs::recursive_directory_iterator(dossier())) {
            const fs::file_status s = fs::symlink_status(e.path());
            const std::string nom = fs::relative(e.path(), dossier()).string();
            if (fs::is_symlink(s)) {
                r[nom] = "lien vers " + fs::read_symlink(e.path()).string();
            } else if (fs::is_regular_file(s)) {
                r[nom] = test::lire_fichier(e.path());
            } else {
                r[nom] = "type " + std::to_string(static_cast<int>(s.type()));
            }
        }
        return r;
    }

    std::int64_t client_ = 0;
    std::int64_t facture_ = 0;
    std::int64_t brouillon_ = 0;
};

// The window of a consultation, as the user sees it: the title says so, a
// band names who holds the company, and every control that would write is
// off and says why.
void regarde_comme_une_consultation(app::FenetrePrincipale& f, const QString& detenteur) {
    EXPECT_TRUE(f.windowTitle().endsWith(SUFFIXE_CONSULTATION)) << f.windowTitle().toStdString();
    const auto* bande = f.findChild<QLabel*>(QStringLiteral("bande_consultation"));
    ASSERT_NE(bande, nullptr);
    EXPECT_TRUE(bande->text().startsWith(QStringLiteral("👁 Consultation seulement : "))) << bande->text().toStdString();
    EXPECT_TRUE(bande->text().contains(detenteur)) << bande->text().toStdString();
    int eteints = 0;
    for (const QAction* a : f.findChildren<QAction*>()) {
        if (!app::consultation::marque(*a)) continue;
        ++eteints;
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_TRUE(a->toolTip().contains(detenteur)) << a->text().toStdString();
        EXPECT_EQ(a->statusTip(), a->toolTip());
    }
    EXPECT_GE(eteints, 8);
    for (const QAbstractButton* b : f.findChildren<QAbstractButton*>()) {
        if (!app::consultation::marque(*b)) continue;
        ++eteints;
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        EXPECT_TRUE(b->toolTip().contains(detenteur)) << b->text().toStdString();
    }
    EXPECT_GE(eteints, 15);
    // The entries that only look stay.
    for (const QAction* a : f.findChildren<QAction*>()) {
        if (a->text() == QStringLiteral("&Rapport pour mon comptable (Excel)…")) {
            EXPECT_TRUE(a->isEnabled());
        }
    }
}

// The same window in an ordinary run: the marked controls are there and on.
void regarde_comme_d_habitude(app::FenetrePrincipale& f) {
    EXPECT_FALSE(f.windowTitle().endsWith(SUFFIXE_CONSULTATION));
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("bande_consultation")), nullptr);
    int marques = 0;
    for (const QAction* a : f.findChildren<QAction*>()) {
        if (!app::consultation::marque(*a)) continue;
        ++marques;
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_GE(marques, 8);
}

void laisser_passer_les_evenements() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

// A folder, a link to a folder, a dead link, a pipe, a link to a file
// elsewhere at the lock's name: the start says what stands there and offers
// the consultation or closing only; it never hangs, never writes the company
// and never touches what stands there.
TEST_F(VerrouDemarrage, CeQuiNEstPasUnFichierOffreLaConsultationOuLaFermeture) {
    struct Place {
        const char* quoi;
        std::function<void(const fs::path& ailleurs, const fs::path& verrou)> poser;
    };
    const std::vector<Place> places{
        {"dossier", [](const fs::path&, const fs::path& v) { fs::create_directory(v); }},
        {"lien vers un dossier", [](const fs::path& a, const fs::path& v) { fs::create_directory_symlink(a, v); }},
        {"lien mort", [](const fs::path& a, const fs::path& v) { fs::create_symlink(a / "absent", v); }},
        {"tube", [](const fs::path&, const fs::path& v) { ASSERT_EQ(mkfifo(v.c_str(), 0600), 0); }},
        {"lien vers un fichier ailleurs",
         [](const fs::path& a, const fs::path& v) {
             test::ecrire_fichier(a / "verrou", "{}");
             fs::create_symlink(a / "verrou", v);
         }},
    };
    for (const Place& p : places) {
        for (const QString& choix : {FERMER, CONSULTER}) {
            SCOPED_TRACE(std::string(p.quoi) + " — " + choix.toStdString());
            fs::remove_all(dossier());
            fs::remove_all(chemin("ailleurs"));
            fs::create_directories(chemin("ailleurs"));
            preparer_facturee();
            p.poser(chemin("ailleurs"), verrou());
            const std::map<std::string, std::string> avant = contenus();
            test::DemandesScriptees d;
            d.cliquer(choix);
            vu = {};
            const int code = lancer([&](app::FenetrePrincipale& f) {
                vu.fenetre = true;
                EXPECT_TRUE(f.conn().consultation());
                regarde_comme_une_consultation(f, QStringLiteral("« poste_actif.lock »"));
                EXPECT_THROW(f.conn().executer("DELETE FROM client"), ErreurValidation);
                f.close();
                return 42;
            });
            EXPECT_EQ(code, choix == FERMER ? 0 : 42);
            EXPECT_EQ(vu.fenetre, choix == CONSULTER);
            ASSERT_EQ(d.boites().size(), 1u);
            const app::Boite b = d.boite_no(0);
            EXPECT_EQ(b.titre, TITRE_VERROU);
            EXPECT_TRUE(b.texte.startsWith(QStringLiteral("⚠ « poste_actif.lock », dans le dossier de vos données, "
                                                          "n'est pas le petit fichier que Zelo y écrit")))
                << b.texte.toStdString();
            ASSERT_EQ(b.boutons.size(), 2u);
            EXPECT_EQ(b.boutons[0].texte, CONSULTER);
            EXPECT_EQ(b.boutons[1].texte, FERMER);
            // Not one byte of the company, nor of what stands at the lock's name.
            EXPECT_EQ(contenus(), avant);
            qApp->setProperty("lecture_seule", QVariant());
        }
    }
}

// Another window of this computer holds the company: asked as another
// computer is, in words that say where it is. A window that ended without
// closing leaves nothing that blocks: said, then taken at once.
TEST_F(VerrouDemarrage, UneAutreFenetreDeCetOrdinateur) {
    preparer_facturee();
    verrou_d_une_autre_fenetre(getppid());
    const std::string autre = test::lire_fichier(verrou());
    {
        test::DemandesScriptees d;
        d.cliquer(CONSULTER);
        EXPECT_EQ(lancer([&](app::FenetrePrincipale& f) {
                      regarde_comme_une_consultation(f, QStringLiteral("Zelo a déjà cette compagnie ouverte sur cet "
                                                                       "ordinateur."));
                      return 42;
                  }),
                  42);
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, TITRE_VERROU);
        EXPECT_TRUE(d.boite_no(0).texte.startsWith(QStringLiteral("⚠ Zelo a déjà ces données ouvertes sur cet "
                                                                  "ordinateur depuis 2026-03-14 à 09 h 55.")))
            << d.boite_no(0).texte.toStdString();
        EXPECT_EQ(d.boite_no(0).boutons.size(), 3u);
        EXPECT_EQ(test::lire_fichier(verrou()), autre);
        qApp->setProperty("lecture_seule", QVariant());
    }
    // Ended: a process number that no process has.
    verrou_d_une_autre_fenetre(4194305);
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    EXPECT_EQ(lancer([&](app::FenetrePrincipale& f) {
                  regarde_comme_d_habitude(f);
                  EXPECT_TRUE(poste::etat_verrou(bd()).moi);
                  return 42;
              }),
              42);
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Zelo — vos données"));
    EXPECT_TRUE(d.boite_no(0).texte.startsWith(QStringLiteral("Zelo avait ouvert ces données sur cet ordinateur depuis "
                                                              "2026-03-14 à 09 h 55, mais il s'est arrêté sans se "
                                                              "fermer normalement")))
        << d.boite_no(0).texte.toStdString();
    EXPECT_FALSE(fs::exists(verrou()));
}

// A consultation chosen at the start looks like one before anything is
// typed: the window, its tabs, and the windows it opens (the editor of a
// draft, the preview of an issued invoice) offer no control that writes.
TEST_F(VerrouDemarrage, LaConsultationSeVoitDesLeDebut) {
    preparer_facturee();
    verrou_d_autrui(1);
    test::DemandesScriptees d;
    d.cliquer(CONSULTER);
    const QString detenteur = QStringLiteral("l'ordinateur « AUTRE-PC » a cette compagnie ouverte.");
    d.executer_avec([&](QDialog& editeur) {
         for (const char* nom : {"b_enregistrer", "b_finaliser"}) {
             const auto* b = test::trouver<QPushButton>(editeur, QString::fromLatin1(nom));
             if (b == nullptr) continue;
             EXPECT_FALSE(b->isEnabled()) << nom;
             EXPECT_TRUE(b->toolTip().contains(detenteur)) << nom;
         }
         return QDialog::Rejected;
     })
        .executer_avec([&](QDialog& apercu) {
            const auto* b = test::trouver<QPushButton>(apercu, QStringLiteral("b_payee"));
            if (b != nullptr) {
                EXPECT_FALSE(b->isEnabled());
            }
            return QDialog::Rejected;
        })
        .cliquer(QMessageBox::Ok);
    EXPECT_EQ(lancer([&](app::FenetrePrincipale& f) {
                  regarde_comme_une_consultation(f, detenteur);
                  const auto* nouvelle = test::trouver<QPushButton>(f, QStringLiteral("b_nouvelle_facture"));
                  EXPECT_TRUE(nouvelle != nullptr && !nouvelle->isEnabled());
                  f._ouvrir_editeur(brouillon_);
                  f._ouvrir_apercu(facture_);
                  // The vault, which converts the whole base, is refused
                  // before anything is asked.
                  const std::string base = octets();
                  f._coffre_activer();
                  EXPECT_EQ(octets(), base);
                  EXPECT_FALSE(fs::exists(dossier() / coffre::NOM_COFFRE));
                  return 42;
              }),
              42);
    ASSERT_EQ(d.boites().size(), 2u);
    EXPECT_EQ(d.boite_no(1).texte.toStdString(), "Consultation seulement : l'ordinateur « AUTRE-PC » a cette compagnie "
                                                 "ouverte.");
}

// Another computer took the company while this one was away: before each
// write that counts (an invoice issued, a payment, a year closed, a backup)
// the run finds it, writes nothing, says who holds the company, and goes on
// as a consultation that looks like one.
TEST_F(VerrouDemarrage, ChaqueEcritureQuiCompteVerifieQueLaCompagnieEstANous) {
    struct Acte {
        const char* quoi;
        std::function<void(app::FenetrePrincipale&)> faire;
        bool commencee = false;  // a write begun before the company was taken
    };
    const std::vector<Acte> actes{
        {"émission", [this](app::FenetrePrincipale& f) { factures::finaliser(f.conn(), brouillon_); }},
        {"paiement", [this](app::FenetrePrincipale& f) { factures::marquer_payee(f.conn(), facture_); }},
        {"fermeture d'année",
         [](app::FenetrePrincipale& f) { fermeture::fermer(f.conn(), "2025-01-01", "2025-12-31"); }},
        {"sauvegarde",
         [this](app::FenetrePrincipale& f) { sauvegarde::sauvegarder_destinations(f.conn(), chemin("sauvegardes")); }},
        {"écriture commencée avant la reprise", [](app::FenetrePrincipale& f) { f.conn().commit(); }, true},
    };
    for (const Acte& a : actes) {
        SCOPED_TRACE(a.quoi);
        fs::remove_all(dossier());
        fs::remove_all(chemin("sauvegardes"));
        preparer_facturee();
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        std::string base_avant;
        const int code = lancer([&](app::FenetrePrincipale& f) {
            regarde_comme_d_habitude(f);
            if (a.commencee) f.conn().executer("INSERT INTO client (nom) VALUES ('Écrit avant')");
            base_avant = octets();
            // Another computer took the company over while this one slept.
            verrou_d_autrui(0);
            EXPECT_FALSE(app::agir(&f, f.conn(), QStringLiteral("Zelo"), [&] { a.faire(f); }));
            laisser_passer_les_evenements();
            EXPECT_TRUE(f.conn().consultation());
            EXPECT_TRUE(qApp->property("lecture_seule").toBool());
            regarde_comme_une_consultation(f, QStringLiteral("l'ordinateur « AUTRE-PC » a cette compagnie ouverte."));
            EXPECT_EQ(octets(), base_avant);
            // And the next write meets the consultation.
            EXPECT_THROW(f.conn().executer("DELETE FROM client"), ErreurValidation);
            f.close();
            return 42;
        });
        EXPECT_EQ(code, 42);
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_TRUE(d.boite_no(0).texte.startsWith(QStringLiteral("Rien n'a été enregistré : l'ordinateur « AUTRE-PC » a "
                                                                  "pris cette compagnie")))
            << d.boite_no(0).texte.toStdString();
        EXPECT_EQ(octets(), base_avant);
        EXPECT_FALSE(fs::exists(chemin("sauvegardes")));
        // The other computer's lock stays where it is.
        EXPECT_EQ((*poste::lire_verrou(bd()))["poste"], "AUTRE-PC");
        bd::Connexion c = bd::connexion(bd(), true);
        EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE nom='Écrit avant'").entier(), 0);
        qApp->setProperty("lecture_seule", QVariant());
    }
}

// A restore left half done while another run holds the company: that run
// may be making it right now. The start leaves it alone — no file of the
// folder touched — and says so; only "Quand même" takes it up. With
// something unknown at the lock's name, only closing is offered.
TEST_F(VerrouDemarrage, UneRestaurationLaisseeSousUnAutrePosteNEstPasTouchee) {
    preparer_facturee();
    const fs::path copie = chemin("copie/donnees_2026-03-01_100000.db");
    fs::create_directories(copie.parent_path());
    {
        bd::Connexion c = bd::connexion(bd());
        bd::sauvegarder(c, copie);
    }
    // A restore stopped right after its decision was written.
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        restauration::detail::point_de_coupure = [](std::string_view etape) {
            if (etape == "marque écrite") _exit(0);
        };
        try {
            demarrage::restaurer(copie, bd(), true);
        } catch (...) {
        }
        _exit(1);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    ASSERT_TRUE(fs::exists(restauration::chemin_marque(bd())));
    const fs::path garde = chemin("garde");
    fs::copy(dossier(), garde, fs::copy_options::recursive);

    struct Cas {
        const char* quoi;
        std::function<void()> tenir;
        QString choix;
        bool inconnu;
    };
    const std::vector<Cas> cas{
        {"un autre ordinateur", [&] { verrou_d_autrui(1); }, FERMER, false},
        {"une autre fenêtre de cet ordinateur", [&] { verrou_d_une_autre_fenetre(getppid()); }, FERMER, false},
        {"un dossier", [&] { fs::create_directory(verrou()); }, FERMER, true},
        {"un autre ordinateur, mais l'utilisateur en est certain", [&] { verrou_d_autrui(1); }, QUAND_MEME, false},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        fs::remove_all(dossier());
        fs::copy(garde, dossier(), fs::copy_options::recursive);
        k.tenir();
        const std::map<std::string, std::string> avant = contenus();
        test::DemandesScriptees d;
        d.cliquer(k.choix);
        vu = {};
        const int code = lancer();
        ASSERT_GE(d.boites().size(), 1u);
        const app::Boite b = d.boite_no(0);
        EXPECT_EQ(b.titre, QStringLiteral("Zelo — restauration en cours"));
        EXPECT_TRUE(b.texte.startsWith(QStringLiteral("⚠ Une restauration de vos données a été commencée et n'est "
                                                      "pas finie")))
            << b.texte.toStdString();
        EXPECT_EQ(b.boutons.size(), k.inconnu ? 1u : 2u);
        if (k.choix == FERMER) {
            EXPECT_EQ(code, 0);
            EXPECT_FALSE(vu.fenetre);
            EXPECT_EQ(contenus(), avant);
        } else {
            // Taken up by the run that now holds the company, then opened.
            EXPECT_EQ(code, 42);
            EXPECT_TRUE(vu.fenetre);
            EXPECT_FALSE(fs::exists(restauration::chemin_marque(bd())));
        }
    }
}

// A pipe at the restore mark's name is a mark that does not read: left as
// it stands, and the start goes on without waiting on it.
TEST_F(VerrouDemarrage, UnTubeALaPlaceDeLaMarqueNeBloquePasLeDemarrage) {
    preparer_facturee();
    ASSERT_EQ(mkfifo(restauration::chemin_marque(bd()).c_str(), 0600), 0);
    test::DemandesScriptees d;
    EXPECT_EQ(lancer(), 42);
    EXPECT_TRUE(vu.fenetre);
    EXPECT_TRUE(d.boites().empty());
    EXPECT_EQ(fs::symlink_status(restauration::chemin_marque(bd())).type(), fs::file_type::fifo);
}

// The welcome's restore is a write that counts: never while another run
// holds the company.
TEST_F(VerrouDemarrage, LaBienvenueNeRestaurePasSousUnAutrePoste) {
    fs::create_directories(dossier());
    chemins::definir_dossier_donnees(dossier());
    verrou_d_autrui(1);
    const std::string avant = test::lire_fichier(verrou());
    app::demarrage::DialogueBienvenue bienvenue(bd());
    const fs::path copie = chemin("copie/Bouleau/Donnees/donnees_2026-03-01_100000.db");
    {
        fs::create_directories(copie.parent_path());
        bd::Connexion c = nouvelle_base("copie/Bouleau/Donnees/donnees_2026-03-01_100000.db");
    }
    test::DemandesScriptees d;
    d.choisir(QString::fromStdString(chemin("copie").string()))
        .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-03-01 à 10 h 00"))
        .cliquer(QMessageBox::Ok);
    bienvenue._restaurer();
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Un autre ordinateur utilise ces données en ce moment : Zelo ne les "
                                                  "remplace pas pendant qu'il y travaille. Fermez Zelo sur l'autre "
                                                  "ordinateur, puis relancez-le ici."));
    EXPECT_NE(bienvenue.mode, QStringLiteral("restaure"));
    EXPECT_FALSE(fs::exists(bd()));
    EXPECT_EQ(test::lire_fichier(verrou()), avant);
}

// The company lost otherwise than to a live run — its lock replaced by one
// that is stale (a computer silent), by one like ours from another run, or
// gone or left to a window of this computer that ended once another run
// wrote in the base meanwhile: before the next write that counts (and, for
// a lock another run wrote, at the next refresh), the run finds that the
// company may no longer be its own, writes nothing, never takes the company
// again, says so, and goes on as a consultation.
TEST_F(VerrouDemarrage, UnVerrouDisparuOuPerimeNeLaissePlusEcrire) {
    struct Perte {
        const char* quoi;
        std::function<void()> faire;
        std::string qui;  // the sentence's subject, as the refused write says it
        bool au_rafraichissement = true;  // the refresh finds it too (else only a write, which knows who wrote)
    };
    // Another run wrote in the base meanwhile, and closed.
    const auto ecrit_par_un_autre = [this] {
        bd::Connexion c = bd::connexion(bd());
        c.executer("INSERT INTO client (nom) VALUES ('Écrit ailleurs')");
        c.commit();
    };
    const std::vector<Perte> pertes{
        {"disparu, après qu'une autre fenêtre a écrit",
         [&] {
             fs::remove(verrou());
             ecrit_par_un_autre();
         },
         "une autre fenêtre de Zelo — sur cet ordinateur ou sur un autre — a travaillé dans cette compagnie", false},
        {"un autre ordinateur qui ne dit plus quand",
         [this] { test::ecrire_fichier(verrou(), Json{{"poste", "AUTRE-PC"}, {"session", "luc"}}.dump()); },
         "l'ordinateur « AUTRE-PC » a pris cette compagnie"},
        {"une fenêtre de cet ordinateur qui s'est fermée après avoir écrit",
         [&] {
             verrou_d_une_autre_fenetre(4194305);
             ecrit_par_un_autre();
         },
         "une autre fenêtre de Zelo, sur cet ordinateur, a pris cette compagnie", false},
        {"le nôtre, d'une autre exécution",
         [this] {
             Json v = json_lire(test::lire_fichier(verrou()));
             v["execution"]["jeton"] = plateforme::jeton_aleatoire();
             v.erase("dossier");
             test::ecrire_fichier(verrou(), json_texte(v));
         },
         "une autre fenêtre de Zelo, sur cet ordinateur, a pris cette compagnie"},
    };
    for (const Perte& p : pertes) {
        for (const bool au_rafraichissement : {false, true}) {
            if (au_rafraichissement && !p.au_rafraichissement) continue;
            SCOPED_TRACE(std::string(p.quoi) + (au_rafraichissement ? " — au rafraîchissement" : " — à l'émission"));
            fs::remove_all(dossier());
            preparer_facturee();
            test::DemandesScriptees d;
            d.cliquer(QMessageBox::Ok);
            std::string base_avant;
            std::optional<std::string> verrou_apres;
            const int code = lancer([&](app::FenetrePrincipale& f) {
                regarde_comme_d_habitude(f);
                p.faire();
                base_avant = octets();
                verrou_apres = fs::exists(verrou()) ? std::optional(test::lire_fichier(verrou())) : std::nullopt;
                if (au_rafraichissement) {
                    auto* minuteur = qobject_cast<QTimer*>(qApp->property("_minuteur_verrou").value<QObject*>());
                    EXPECT_NE(minuteur, nullptr);
                    if (minuteur != nullptr) minuteur->start(0);
                    laisser_passer_les_evenements();
                } else {
                    EXPECT_FALSE(app::agir(&f, f.conn(), QStringLiteral("Zelo"),
                                           [&] { factures::finaliser(f.conn(), brouillon_); }));
                    laisser_passer_les_evenements();
                }
                EXPECT_TRUE(f.conn().consultation());
                EXPECT_THROW(f.conn().executer("DELETE FROM client"), ErreurValidation);
                EXPECT_EQ(octets(), base_avant);
                f.close();
                return 42;
            });
            EXPECT_EQ(code, 42);
            ASSERT_EQ(d.boites().size(), 1u);
            const std::string texte = d.boite_no(0).texte.toStdString();
            const std::string attendu = au_rafraichissement ? p.qui : "Rien n'a été enregistré : " + p.qui;
            EXPECT_EQ(QString::fromStdString(texte).toLower().indexOf(QString::fromStdString(attendu).toLower()), 0)
                << texte;
            // Nothing written, the lock left as the loss left it, and this
            // run's holds let go: a start that follows judges freely.
            EXPECT_EQ(octets(), base_avant);
            EXPECT_EQ(fs::exists(verrou()) ? std::optional(test::lire_fichier(verrou())) : std::nullopt, verrou_apres);
            EXPECT_NE(plateforme::tenue_quelconque(dossier(), plateforme::Porteur::dossier), plateforme::Vie::vivante);
            qApp->setProperty("lecture_seule", QVariant());
        }
    }
}

// The lock file removed by hand, or spoilt, or put back from an older copy
// naming a window of this computer that ended, while the run works and no
// other run wrote in the base: the next write goes through and writes the
// lock again at once; a refresh meanwhile leaves it for that write. The life
// file removed, renamed or replaced is made again before that write too.
TEST_F(VerrouDemarrage, UnVerrouEffaceALaMainEstRefaitALaProchaineEcriture) {
    struct Geste {
        const char* quoi;
        std::function<void()> faire;
    };
    const std::vector<Geste> gestes{
        {"verrou effacé", [this] { fs::remove(verrou()); }},
        {"verrou abîmé", [this] { test::ecrire_fichier(verrou(), "{illisible"); }},
        {"verrou d'une fenêtre fermée remis d'une vieille copie", [this] { verrou_d_une_autre_fenetre(4194305); }},
        {"fichier de vie effacé", [this] { fs::remove(dossier() / poste::NOM_VIE); }},
        {"fichier de vie remplacé", [this] {
             fs::remove(dossier() / poste::NOM_VIE);
             test::ecrire_fichier(dossier() / poste::NOM_VIE, "");
         }},
        {"verrou et fichier de vie renommés", [this] {
             fs::rename(verrou(), dossier() / "ailleurs.lock");
             fs::rename(dossier() / poste::NOM_VIE, dossier() / "ailleurs.vie");
         }},
    };
    for (const Geste& g : gestes) {
        SCOPED_TRACE(g.quoi);
        fs::remove_all(dossier());
        preparer_facturee();
        {
            // The window closes without asking for a backup.
            bd::Connexion c = bd::connexion(bd());
            sauvegarde::Reglages r = sauvegarde::lire_reglages(c);
            r.mode = "jamais";
            sauvegarde::ecrire_reglages(c, r);
            c.commit();
        }
        test::DemandesScriptees d;
        const int code = lancer([&](app::FenetrePrincipale& f) {
            g.faire();
            auto* minuteur = qobject_cast<QTimer*>(qApp->property("_minuteur_verrou").value<QObject*>());
            if (minuteur != nullptr) minuteur->start(0);
            laisser_passer_les_evenements();
            EXPECT_FALSE(f.conn().consultation());
            EXPECT_TRUE(app::agir(&f, f.conn(), QStringLiteral("Zelo"), [&] { factures::finaliser(f.conn(), brouillon_); }));
            EXPECT_TRUE(poste::verrou_encore_a_nous(bd()));
            const std::optional<plateforme::TenueDeVie> la_notre =
                plateforme::TenueDeVie::prendre(dossier() / poste::NOM_VIE, poste::execution().jeton);
            EXPECT_FALSE(la_notre) << "le fichier de vie n'a pas été refait";
            regarde_comme_d_habitude(f);
            f.close();
            return 42;
        });
        EXPECT_EQ(code, 42);
        EXPECT_TRUE(d.boites().empty()) << d.boite_no(0).texte.toStdString();
        EXPECT_EQ(bd::connexion(bd(), true).valeur("SELECT statut FROM facture WHERE id = ?", {brouillon_}).texte(),
                  "emise");
        EXPECT_FALSE(fs::exists(verrou()));
    }
}

// The welcome's restore under the lock this run holds already (the door
// over a refused company, or the start's own): its passing hold gives back
// nothing it did not take. Once the copy is in place the company is still
// this run's — a run of another process sees it held — and only the holder's
// end gives it back.
TEST_F(VerrouDemarrage, LaRestaurationDeLaBienvenueLaisseLeVerrouDeLaPorte) {
    const fs::path copie = chemin("copie/Bouleau/Donnees/donnees_2026-03-01_100000.db");
    {
        fs::create_directories(copie.parent_path());
        bd::Connexion c = nouvelle_base("copie/Bouleau/Donnees/donnees_2026-03-01_100000.db");
    }
    // Whether another process sees the company held.
    const auto tenue_vue_d_ailleurs = [this] {
        const pid_t enfant = fork();
        if (enfant == 0) _exit(poste::etat_verrou(bd()).libre ? 1 : 0);
        int statut = 0;
        waitpid(enfant, &statut, 0);
        return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
    };
    for (const bool par_la_porte : {true, false}) {
        SCOPED_TRACE(par_la_porte ? "la porte" : "le démarrage");
        fs::remove_all(dossier());
        fs::create_directories(dossier());
        chemins::definir_dossier_donnees(dossier());
        std::optional<app::demarrage::VerrouPassager> porte;
        std::optional<app::demarrage::VerrouOuverture> ouverture;
        if (par_la_porte) {
            porte.emplace(bd());
            ASSERT_TRUE(porte->tenu());
        } else {
            ouverture.emplace(bd());
            ASSERT_EQ(ouverture->prendre(false), poste::Prise::prise);
        }
        const std::string tenu = test::lire_fichier(verrou());
        app::demarrage::DialogueBienvenue bienvenue(bd());
        test::DemandesScriptees d;
        d.choisir(QString::fromStdString(chemin("copie").string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-03-01 à 10 h 00"))
            .cliquer(QMessageBox::Ok);
        bienvenue._restaurer();
        EXPECT_EQ(bienvenue.mode, QStringLiteral("restaure"));
        ASSERT_TRUE(fs::exists(bd()));
        ASSERT_TRUE(fs::exists(verrou()));
        EXPECT_EQ(test::lire_fichier(verrou()), tenu);
        EXPECT_TRUE(poste::verrou_encore_a_nous(bd()));
        EXPECT_TRUE(tenue_vue_d_ailleurs());
        porte.reset();
        ouverture.reset();
        EXPECT_FALSE(fs::exists(verrou()));
        EXPECT_FALSE(tenue_vue_d_ailleurs());
    }
}

// The vault's conversions put a new file in the base's place; a new
// password or a new recovery sheet rewrites the vault's file. The company
// taken by another computer while the user typed (this one asleep with the
// question open): turning the vault on, finishing its activation, turning it
// off, changing its password and making a new sheet each find it right
// before they write, and write nothing — the base, the vault's file and the
// folder's files as they were — say so, and the window goes on as a
// consultation, even once its connection is opened again.
TEST_F(VerrouDemarrage, LeCoffreNeSEcritPasDansUneCompagniePriseEntreTemps) {
    const auto prise_par_autrui = [this] { verrou_d_autrui(0); };
    const QString NOUVEAU_MDP = QStringLiteral("Érable-rouge-2027!");
    struct Cas {
        const char* quoi;
        std::function<void()> preparer;                         // beside the company as the start finds it
        std::function<void(test::DemandesScriptees&)> demarrer;  // the start's questions
        std::function<void(test::DemandesScriptees&)> repondre;  // the action's, the company taken meanwhile
        void (app::FenetrePrincipale::*action)();
    };
    const std::vector<Cas> cas{
        {"activation", [] {}, [](test::DemandesScriptees&) {},
         [&](test::DemandesScriptees& d) {
             d.executer_avec([&](QDialog& dlg) {
                 auto& c = static_cast<app::coffre::DialogueCeremonie&>(dlg);
                 c.m1->setText(QString::fromLatin1(MDP));
                 c.m2->setText(QString::fromLatin1(MDP));
                 for (QCheckBox* b : {c.c1, c.c2, c.c3}) b->setChecked(true);
                 c.je->setText(QStringLiteral("JE COMPRENDS"));
                 c._valider();
                 prise_par_autrui();
                 return c.result();
             });
         },
         &app::FenetrePrincipale::_coffre_activer},
        {"fin de l'activation", [] { (void)coffre::creer(MDP); },
         [](test::DemandesScriptees& d) { d.cliquer(QMessageBox::Ok); },
         [&](test::DemandesScriptees& d) { d.saisir(QString::fromLatin1(MDP), prise_par_autrui); },
         &app::FenetrePrincipale::_coffre_terminer_activation},
        {"désactivation", [this] { (void)chiffrer(); },
         [](test::DemandesScriptees& d) { d.executer_avec(deverrouiller({{QString::fromLatin1(MDP), QString()}})); },
         [&](test::DemandesScriptees& d) { d.saisir(QString::fromLatin1(MDP), prise_par_autrui); },
         &app::FenetrePrincipale::_coffre_desactiver},
        {"nouveau mot de passe", [this] { (void)chiffrer(); },
         [](test::DemandesScriptees& d) { d.executer_avec(deverrouiller({{QString::fromLatin1(MDP), QString()}})); },
         [&](test::DemandesScriptees& d) {
             d.saisir(QString::fromLatin1(MDP))
                 .saisir(NOUVEAU_MDP)
                 .saisir(NOUVEAU_MDP, prise_par_autrui);
         },
         &app::FenetrePrincipale::_coffre_changer_mdp},
        {"nouvelle feuille de secours", [this] { (void)chiffrer(); },
         [](test::DemandesScriptees& d) { d.executer_avec(deverrouiller({{QString::fromLatin1(MDP), QString()}})); },
         [&](test::DemandesScriptees& d) { d.saisir(QString::fromLatin1(MDP), prise_par_autrui); },
         &app::FenetrePrincipale::_coffre_nouvelle_feuille},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        fs::remove_all(dossier());
        preparer_facturee();
        c.preparer();
        // The folder but its lock and the access journal, which records the
        // secret typed.
        const auto fichiers = [this] {
            std::map<std::string, std::string> r = contenus();
            r.erase(poste::NOM_VERROU);
            r.erase(coffre::NOM_JOURNAL);
            return r;
        };
        std::map<std::string, std::string> avant;
        test::DemandesScriptees d;
        c.demarrer(d);
        c.repondre(d);
        d.cliquer(QMessageBox::Ok);
        const int code = lancer([&](app::FenetrePrincipale& f) {
            avant = fichiers();
            (f.*c.action)();
            laisser_passer_les_evenements();
            EXPECT_TRUE(f.conn().consultation());
            EXPECT_THROW(f.conn().executer("DELETE FROM client"), ErreurValidation);
            f.close();
            return 42;
        });
        EXPECT_EQ(code, 42);
        EXPECT_EQ(fichiers(), avant);
        bool dite = false;
        for (const app::Boite& b : d.boites()) {
            dite = dite || b.texte.startsWith(QStringLiteral("Rien n'a été enregistré : l'ordinateur « AUTRE-PC » a pris "
                                                             "cette compagnie"));
        }
        EXPECT_TRUE(dite);
        EXPECT_EQ((*poste::lire_verrou(bd()))["poste"], "AUTRE-PC");
        qApp->setProperty("lecture_seule", QVariant());
        bd::CLE_SESSION.effacer();
    }
}

// An encrypted copy put back through the welcome asks for its secret once
// the company is held. Another computer took the company while the user
// typed it (this one asleep with the question open): the copy does not go
// in its place, the refusal is said, and nothing of the folder changes but
// what the other computer wrote.
TEST_F(VerrouDemarrage, LaBienvenueNeRestaurePasUneCompagniePrisePendantLeSecret) {
    sauvegarde_chiffree_sur_une_cle();
    test::DemandesScriptees d;
    std::string pris;
    choisir_la_copie_de_la_cle(d);
    d.executer_avec([&](QDialog& dlg) {
        EXPECT_TRUE(poste::verrou_encore_a_nous(bd()));
        verrou_d_autrui(0);
        pris = test::lire_fichier(verrou());
        return deverrouiller({{MDP, ""}})(dlg);
    })
        .cliquer(QMessageBox::Ok);
    EXPECT_EQ(lancer(), 0);
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Un autre poste a pris ces données pendant que vous répondiez : Zelo ne "
                                                  "les remplace pas pendant qu'on y travaille. Rien n'a été touché."));
    EXPECT_FALSE(fs::exists(bd()));
    EXPECT_FALSE(fs::exists(dossier() / coffre::NOM_COFFRE));
    EXPECT_EQ(test::lire_fichier(verrou()), pris);
}
