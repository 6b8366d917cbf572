// A disk that fails under the program says so in French, with the truth
// about what was saved: a draft saved on a full (or failing, or read-only)
// disk, a company whose folder is read-only at start-up, and a backup, a
// year-end package, a PDF and a CSV export written where space has run out.
// No English message of SQLite or of the system reaches the user.

#include "support/fenetre_test.h"
#include "support/petit_disque.h"

#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/commun/filet.h"
#include "app/commun/page_differee.h"
#include "app/demarrage/cluf.h"
#include "app/principale/lancement.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_client.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/rapports/dialogue_rapport.h"

#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/poste.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/echange/echange.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/sqlite.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

namespace fs = std::filesystem;
namespace bd = moteur::bd;
namespace pd = moteur::premier_demarrage;
using moteur::Decimal;

// What a message of SQLite or of the system looks like when it slips through.
bool parle_anglais(const QString& texte) {
    for (const char* mot : {"database", "disk is full", "No space", "Read-only file", "readonly", "filesystem error",
                            "Permission denied", "unable to open", "I/O error", "Error "}) {
        if (texte.contains(QLatin1String(mot), Qt::CaseInsensitive)) return true;
    }
    return false;
}

// ------------------------------------------------------------ SQLite's writes refused

// While it lives, SQLite meets the disk as a full, failing or read-only one
// makes it: its writes (or its openings of files) fail with `erreur`, through
// the system calls its file layer is built on.
class DisqueRefuse {
public:
    enum class Ou { ecriture, ouverture };

    DisqueRefuse(int erreur, Ou ou) : vfs_(sqlite3_vfs_find(nullptr)) {
        erreur_ = erreur;
        for (const char* nom : ou == Ou::ecriture ? std::vector<const char*>{"write", "pwrite", "pwrite64"}
                                                   : std::vector<const char*>{"open"}) {
            const sqlite3_syscall_ptr avant = vfs_->xGetSystemCall(vfs_, nom);
            if (avant == nullptr) continue;
            const sqlite3_syscall_ptr refus = std::string_view(nom) == "open" ? reinterpret_cast<sqlite3_syscall_ptr>(&ouvrir)
                                              : std::string_view(nom) == "write" ? reinterpret_cast<sqlite3_syscall_ptr>(&ecrire)
                                                                                 : reinterpret_cast<sqlite3_syscall_ptr>(&ecrire_a);
            vfs_->xSetSystemCall(vfs_, nom, refus);
            remplaces_.emplace_back(nom, avant);
        }
    }
    ~DisqueRefuse() {
        for (const auto& [nom, avant] : remplaces_) vfs_->xSetSystemCall(vfs_, nom, avant);
    }
    DisqueRefuse(const DisqueRefuse&) = delete;
    DisqueRefuse& operator=(const DisqueRefuse&) = delete;

private:
    static int ouvrir(const char*, int, int) {
        errno = erreur_;
        return -1;
    }
    static ssize_t ecrire(int, const void*, size_t) {
        errno = erreur_;
        return -1;
    }
    static ssize_t ecrire_a(int, const void*, size_t, off_t) {
        errno = erreur_;
        return -1;
    }

    static inline int erreur_ = 0;
    sqlite3_vfs* vfs_;
    std::vector<std::pair<const char*, sqlite3_syscall_ptr>> remplaces_;
};

class PannesDisque : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        base().executer("INSERT INTO emetteur (nom_commercial, nom_legal) VALUES ('Plomberie Roy', 'Plomberie Roy inc.')");
        client_ = client("Tremblay");
    }
    // An invoice issued to the client; its id.
    std::int64_t facture_emise() {
        const std::int64_t facture = moteur::factures::creer_brouillon(base(), client_);
        moteur::factures::ajouter_ligne(base(), facture, std::string("Réparation"), Decimal(1), Decimal(85));
        moteur::factures::finaliser(base(), facture, std::string("2026-06-01"));
        base().commit();
        return facture;
    }
    std::int64_t compter(const std::string& sql) {
        return bd::connexion(moteur::chemins::chemin_bd(), true).valeur(sql).entier();
    }

    std::int64_t client_ = 0;
};

}  // namespace

// A new draft saved from the editor while the company's disk refuses the
// write: the box says in French what happened and that the draft was NOT
// saved, with what to do; nothing of it is in the base.
TEST_F(PannesDisque, BrouillonEnregistreSurUnDisqueQuiRefuse) {
    struct Cas {
        const char* quoi;
        int erreur;
        DisqueRefuse::Ou ou;
        const char* debut;
    };
    const std::vector<Cas> cas{
        {"disque plein", ENOSPC, DisqueRefuse::Ou::ecriture, "Le disque de vos données est plein"},
        {"disque défaillant", EIO, DisqueRefuse::Ou::ecriture, "Le disque de vos données ne répond pas correctement"},
        {"disque en lecture seule", EROFS, DisqueRefuse::Ou::ouverture,
         "Zelo ne peut pas écrire dans le dossier de vos données"},
    };
    const std::int64_t avant = compter("SELECT COUNT(*) FROM facture");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        app::editeur::EditeurFacture editeur(base(), std::nullopt);
        editeur.combo_client->setCurrentIndex(editeur.combo_client->findData(QVariant::fromValue<qlonglong>(client_)));
        editeur.table->item(0, 1)->setText(QStringLiteral("Réparation du chauffe-eau"));
        editeur.table->item(0, 2)->setText(QStringLiteral("2"));
        editeur.table->item(0, 3)->setText(QStringLiteral("85"));
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        {
            const DisqueRefuse disque(c.erreur, c.ou);
            editeur.b_enregistrer->click();
        }
        ASSERT_EQ(d.boites().size(), 1u);
        const app::Boite b = d.boite_no(0);
        EXPECT_EQ(b.titre, QStringLiteral("Zelo — enregistrement impossible"));
        EXPECT_TRUE(b.texte.startsWith(QString::fromUtf8(c.debut) +
                                       QStringLiteral(" : votre dernière modification n'a pas été enregistrée.")))
            << b.texte.toStdString();
        EXPECT_FALSE(b.texte.contains(QStringLiteral("vos données sont sauves"))) << b.texte.toStdString();
        EXPECT_FALSE(parle_anglais(b.texte)) << b.texte.toStdString();
        EXPECT_FALSE(base().transaction_ouverte());
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), avant);
    }
    // The disk back, the same save goes through.
    app::editeur::EditeurFacture editeur(base(), std::nullopt);
    editeur.combo_client->setCurrentIndex(editeur.combo_client->findData(QVariant::fromValue<qlonglong>(client_)));
    editeur.table->item(0, 1)->setText(QStringLiteral("Réparation du chauffe-eau"));
    test::DemandesScriptees d;
    editeur.b_enregistrer->click();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), avant + 1);
}

// Every other save of the company's data (the cards, a payment) met by a
// full disk: the same words as the draft's, nothing of it in the base, and
// the window keeps what was typed, so the same save goes through once space
// is back.
TEST_F(PannesDisque, FichesEtPaiementSurUnDisquePlein) {
    base().executer("INSERT INTO fournisseur (nom, actif) VALUES ('Acier Beauce', 1)");
    const std::int64_t facture = facture_emise();

    app::fiches::DialogueClient fiche_client(base(), client_);
    fiche_client.nom_famille->setText(QStringLiteral("Tremblay-Roy"));
    app::fiches::DialogueArticle fiche_article(base());
    test::trouver<QLineEdit>(fiche_article, QStringLiteral("code"))->setText(QStringLiteral("T-1"));
    test::trouver<QLineEdit>(fiche_article, QStringLiteral("libelle"))->setText(QStringLiteral("Tuyau de cuivre"));
    test::trouver<QLineEdit>(fiche_article, QStringLiteral("prix"))->setText(QStringLiteral("12,50"));
    app::fiches::DialogueFournisseur fiche_fournisseur(base());
    test::trouver<QLineEdit>(fiche_fournisseur, QStringLiteral("nom"))->setText(QStringLiteral("Zinc et fils"));
    app::fiches::DialogueDepense fiche_depense(base());
    test::trouver<QComboBox>(fiche_depense, QStringLiteral("fournisseur"))->setCurrentText(QStringLiteral("Acier Beauce"));
    test::trouver<QLineEdit>(fiche_depense, QStringLiteral("montant"))->setText(QStringLiteral("57,49"));
    QWidget apercu;

    // The payment's dialog, accepted as it opens.
    const auto accepter = [](test::DemandesScriptees& d) { d.executer_avec([](QDialog&) { return int(QDialog::Accepted); }); };
    struct Cas {
        const char* quoi;
        std::function<bool()> sauver;
        std::string ecrit;  // counts what the save writes
        std::function<void(test::DemandesScriptees&)> dialogue = {};
        bool dit_sauve = false;  // a box says the save went through
    };
    const std::vector<Cas> cas{
        {"fiche client", [&] { return fiche_client._sauver(); },
         "SELECT COUNT(*) FROM client WHERE nom_famille='Tremblay-Roy'"},
        {"fiche article", [&] { return fiche_article._sauver(); }, "SELECT COUNT(*) FROM article WHERE code='T-1'"},
        {"fiche fournisseur", [&] { return fiche_fournisseur._sauver(); },
         "SELECT COUNT(*) FROM fournisseur WHERE nom='Zinc et fils'"},
        {"fiche dépense", [&] { return fiche_depense._sauver(); }, "SELECT COUNT(*) FROM depense"},
        {"paiement", [&] { return app::apercu::marquer_payee(&apercu, base(), facture).has_value(); },
         "SELECT COUNT(*) FROM paiement", accepter, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        {
            test::DemandesScriptees d;
            if (c.dialogue) c.dialogue(d);
            d.cliquer(QMessageBox::Ok);
            bool sauve = true;
            {
                const DisqueRefuse disque(ENOSPC, DisqueRefuse::Ou::ecriture);
                sauve = c.sauver();
            }
            EXPECT_FALSE(sauve);
            ASSERT_EQ(d.boites().size(), 1u);
            const app::Boite b = d.boite_no(0);
            EXPECT_EQ(b.titre, QStringLiteral("Zelo — enregistrement impossible"));
            EXPECT_TRUE(b.texte.startsWith(QStringLiteral("Le disque de vos données est plein : votre dernière "
                                                          "modification n'a pas été enregistrée.")))
                << b.texte.toStdString();
            EXPECT_TRUE(b.texte.contains(QStringLiteral("Libérez de l'espace"))) << b.texte.toStdString();
            EXPECT_FALSE(b.texte.contains(QStringLiteral("vos données sont sauves"))) << b.texte.toStdString();
            EXPECT_FALSE(parle_anglais(b.texte)) << b.texte.toStdString();
            EXPECT_FALSE(base().transaction_ouverte());
            EXPECT_EQ(compter(c.ecrit), 0);
        }
        // Space back: the same window saves what it kept.
        test::DemandesScriptees d;
        if (c.dialogue) c.dialogue(d);
        if (c.dit_sauve) d.cliquer(QMessageBox::Ok);
        EXPECT_TRUE(c.sauver());
        EXPECT_EQ(compter(c.ecrit), 1);
    }
}

// The library's own refusal by a full disk, whatever write meets it: its
// message is French in the error itself, so a window or a note that shows it
// as it stands never shows English, and its kind is kept for the windows
// that say more.
TEST_F(PannesDisque, RefusDuDisquePleinEnFrancaisPartout) {
    const std::int64_t facture = facture_emise();
    struct Cas {
        const char* quoi;
        std::function<void()> ecrire;
    };
    const std::vector<Cas> cas{
        {"un réglage", [&] { moteur::config::ecrire(base(), "essai", moteur::Json("x")); base().commit(); }},
        {"un brouillon", [&] { moteur::factures::creer_brouillon(base(), client_); base().commit(); }},
        {"un paiement", [&] { moteur::factures::marquer_payee(base(), facture, std::string("2026-06-02")); base().commit(); }},
        {"une importation", [&] { moteur::echange::importer_clients(base(), {"Nom"}, {{"Gagnon"}}); base().commit(); }},
        {"un script", [&] { base().script("INSERT INTO client (nom, langue) VALUES ('Roy', 'fr');"); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        std::optional<moteur::ErreurBD> refus;
        {
            const DisqueRefuse disque(ENOSPC, DisqueRefuse::Ou::ecriture);
            try {
                c.ecrire();
            } catch (const moteur::ErreurBD& e) {
                refus = e;
            }
            if (base().transaction_ouverte()) base().rollback();
        }
        ASSERT_TRUE(refus);
        EXPECT_EQ(std::string(refus->what()), "Écriture impossible dans le fichier de données : le disque est plein.");
        EXPECT_FALSE(parle_anglais(QString::fromUtf8(refus->what()))) << refus->what();
        EXPECT_EQ(moteur::bd::panne_disque(*refus), moteur::PanneDisque::plein);
        const std::optional<app::EchecDisque> echec = app::echec_disque(*refus);
        ASSERT_TRUE(echec);
        EXPECT_EQ(echec->panne, moteur::PanneDisque::plein);
    }
}

// ------------------------------------------------------------ written where space ran out

// Each way the user writes a file outside the base, into a place that is
// full: the box names the place and the cause in French, says nothing was
// saved there, and no partial file is left.
TEST_F(PannesDisque, FichiersEcritsOuLaPlaceManque) {
    const std::int64_t facture = facture_emise();
    auto& fenetre = ouvrir();
    test::PetitDisque disque(chemin("petit"), 4 * 1024 * 1024);
    // A file-size limit would meet the company's own file as well: only a
    // disk of its own fills where the user writes and nowhere else.
    if (!disque.monte()) GTEST_SKIP() << "un disque plein n'est possible qu'avec un tmpfs";
    const fs::path plein = disque.dossier() / "ici";
    fs::create_directories(plein);
    disque.remplir_sauf(0);
    const QString cible = QString::fromStdString(plein.string());
    const auto ecrire_reglages = [&](const std::string& premier, const std::string& second) {
        moteur::sauvegarde::ecrire_reglages(base(), {"demander", premier, second});
        base().commit();
    };

    struct Cas {
        const char* quoi;
        std::function<void(test::DemandesScriptees&)> agir;
        QString titre;
    };
    const std::vector<Cas> cas{
        {"Sauvegarder maintenant",
         [&](test::DemandesScriptees& d) {
             d.cliquer(QMessageBox::Ok);
             app::parametres::DialogueParametres p(*source);
             app::construire_pages_differees(p);
             p.dossier->setText(cible);
             p.dossier2->clear();
             p._sauver_maintenant();
         },
         QStringLiteral("Sauvegarde")},
        {"paquet pour le comptable",
         [&](test::DemandesScriptees& d) {
             ecrire_reglages(plein.string(), "");
             d.cliquer(QMessageBox::Ok);
             fenetre._paquet_comptable(QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"));
         },
         QStringLiteral("Paquet")},
        {"Enregistrer en PDF",
         [&](test::DemandesScriptees& d) {
             d.choisir(cible + QStringLiteral("/facture.pdf")).cliquer(QMessageBox::Ok);
             app::apercu::ApercuFacture(base(), facture)._pdf();
         },
         QStringLiteral("PDF")},
        {"rapport pour le comptable",
         [&](test::DemandesScriptees& d) {
             d.executer_avec([](QDialog&) { return int(QDialog::Accepted); }).choisir(cible).cliquer(QMessageBox::Ok);
             fenetre.rapport_comptable();
         },
         QStringLiteral("Rapport")},
        {"exporter les clients",
         [&](test::DemandesScriptees& d) {
             d.choisir(cible + QStringLiteral("/clients.csv")).cliquer(QMessageBox::Ok);
             fenetre._exporter(QStringLiteral("clients"));
         },
         QStringLiteral("Exporter")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        test::DemandesScriptees d;
        c.agir(d);
        const std::vector<app::Boite> boites = d.boites();
        ASSERT_FALSE(boites.empty());
        const app::Boite& b = boites.back();
        EXPECT_EQ(b.titre, c.titre);
        EXPECT_EQ(b.icone, QMessageBox::Warning);
        EXPECT_FALSE(parle_anglais(b.texte)) << b.texte.toStdString();
        EXPECT_TRUE(b.texte.contains(QStringLiteral("le disque est plein"))) << b.texte.toStdString();
        EXPECT_TRUE(b.texte.contains(QStringLiteral("Libérez de l'espace"))) << b.texte.toStdString();
        // Nothing half written was left behind.
        for (const auto& e : fs::recursive_directory_iterator(plein)) {
            if (e.is_regular_file()) {
                EXPECT_FALSE(e.path().filename().string().ends_with(".en_cours")) << e.path();
                EXPECT_NE(e.path().extension(), ".pdf") << e.path();
                EXPECT_NE(e.path().extension(), ".csv") << e.path();
            }
        }
    }
}

// A second place that is full is not "away": the backup is made in the
// first place and the report names the second place's real trouble.
TEST_F(PannesDisque, DeuxiemeEndroitPlein) {
    test::PetitDisque disque(chemin("petit"), 2 * 1024 * 1024);
    if (!disque.monte()) GTEST_SKIP() << "un disque plein n'est possible qu'avec un tmpfs";
    disque.remplir_sauf(16 * 1024);
    const fs::path premier = chemin("sauvegardes");
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    base();
    app::parametres::DialogueParametres p(*source);
    app::construire_pages_differees(p);
    p.dossier->setText(QString::fromStdString(premier.string()));
    p.dossier2->setText(QString::fromStdString(disque.dossier().string()));
    p._sauver_maintenant();
    ASSERT_EQ(d.boites().size(), 1u);
    const QString texte = d.boite_no(0).texte;
    EXPECT_TRUE(texte.contains(QStringLiteral("2e endroit : la copie n'a pas pu y être faite — le disque est plein")))
        << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("introuvable"))) << texte.toStdString();
    const auto note = moteur::sauvegarde::dernier_resultat(base(), moteur::sauvegarde::Endroit::second);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->issue, moteur::sauvegarde::Issue::echouee);
    EXPECT_EQ(note->message, "le disque est plein");
}

// ------------------------------------------------------------ a read-only folder at start-up

namespace {

// The company's folder made read-only as the user's system would make it:
// its rights taken away; for the administrator, whom no rights stop, a
// read-only mount over it; where neither can be had, the program's own seam
// answers that the folder refuses writing.
class DossierEnLectureSeule {
public:
    explicit DossierEnLectureSeule(fs::path dossier) : dossier_(std::move(dossier)) {
        if (::geteuid() != 0) {
            for (const auto& e : fs::directory_iterator(dossier_)) fs::permissions(e.path(), fs::perms(0400));
            fs::permissions(dossier_, fs::perms(0500));
            sorte_ = "droits retirés";
        } else if (::mount(dossier_.c_str(), dossier_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            if (::mount(nullptr, dossier_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
                sorte_ = "montage en lecture seule";
            } else {
                ::umount2(dossier_.c_str(), MNT_DETACH);
            }
        }
        if (sorte_.empty()) {
            moteur::plateforme::detail::ecriture_refusee = [d = dossier_](const fs::path& p) {
                return p.string().starts_with(d.string()) ? moteur::PanneDisque::lecture_seule : moteur::PanneDisque::aucune;
            };
            sorte_ = "réponse du programme";
        }
    }
    ~DossierEnLectureSeule() {
        if (sorte_ == "montage en lecture seule") ::umount2(dossier_.c_str(), MNT_DETACH);
        if (sorte_ == "droits retirés") {
            fs::permissions(dossier_, fs::perms(0700));
            for (const auto& e : fs::directory_iterator(dossier_)) fs::permissions(e.path(), fs::perms(0600));
        }
        moteur::plateforme::detail::ecriture_refusee = nullptr;
    }
    DossierEnLectureSeule(const DossierEnLectureSeule&) = delete;
    DossierEnLectureSeule& operator=(const DossierEnLectureSeule&) = delete;

    const std::string& sorte() const { return sorte_; }
    // The cause the start-up names for it.
    QString cause() const {
        return sorte_ == "droits retirés" ? QStringLiteral("l'accès est refusé") : QStringLiteral("le disque est en lecture seule");
    }

private:
    fs::path dossier_;
    std::string sorte_;
};

class LectureSeule : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        // A company as an earlier run of this version left it.
        moteur::chemins::definir_dossier_donnees(dossier());
        bd::Connexion c = nouvelle_base("societe/donnees.db");
        pd::appliquer_configuration(c, {{"entreprise", {{"nom_legal", "Bouleau inc."}, {"nom_commercial", "Bouleau"}}}});
        pd::enregistrer_acceptation(c, pd::VERSION_CLUF, app::demarrage::CLUF_TEXTE, "Marie");
        moteur::demarrage::marquer_version(c, moteur::chemins::VERSION);
        moteur::config::ecrire(c, "allegement_propose", true);
        c.executer("INSERT INTO client (nom, nom_famille, actif) VALUES ('Tremblay', 'Tremblay', 1)");
        client_ = c.dernier_id();
        c.commit();
        moteur::poste::verifier_et_marquer(c);
    }
    void TearDown() override {
        qApp->setProperty("lecture_seule", QVariant());
        EnvironnementTest::TearDown();
    }
    fs::path dossier() const { return chemin("societe"); }
    fs::path bd_() const { return dossier() / "donnees.db"; }

    int lancer(const app::Boucle& boucle) {
        return app::lancer(
            {QStringLiteral("--donnees"), QString::fromStdString(dossier().string())}, boucle);
    }

    std::int64_t client_ = 0;
};

}  // namespace

// The folder refuses writing: before anything is written the user is told
// why and where, and the company opens in consultation; saving a card is
// refused with the consultation's own sentence, and the file and folder are
// left exactly as they were (no lock, no version mark). "Fermer" ends the
// start with code 0.
TEST_F(LectureSeule, DossierEnLectureSeuleOuvertEnConsultation) {
    const std::string avant = test::lire_fichier(bd_());
    {
        const DossierEnLectureSeule lecture_seule(dossier());
        RecordProperty("lecture_seule", lecture_seule.sorte());
        test::DemandesScriptees d;
        d.cliquer(QStringLiteral("👁 Ouvrir en consultation")).cliquer(QMessageBox::Ok);
        bool consultation = false;
        const int code = lancer([&](app::FenetrePrincipale& f) {
            consultation = f.conn().consultation() && qApp->property("lecture_seule").toBool();
            app::fiches::DialogueClient fiche(f.conn(), client_);
            fiche.nom_famille->setText(QStringLiteral("Tremblay-Roy"));
            EXPECT_FALSE(fiche._sauver());
            return 42;
        });
        EXPECT_EQ(code, 42);
        EXPECT_TRUE(consultation);
        ASSERT_EQ(d.boites().size(), 2u);
        const app::Boite question = d.boite_no(0);
        EXPECT_EQ(question.titre, QStringLiteral("Zelo — vos données en lecture seule"));
        EXPECT_TRUE(question.texte.startsWith(QStringLiteral("Le dossier de vos données ne permet pas l'écriture (%1) :\n%2")
                                                  .arg(lecture_seule.cause(), QString::fromStdString(dossier().string()))))
            << question.texte.toStdString();
        EXPECT_TRUE(question.texte.contains(QStringLiteral("consultation")));
        EXPECT_EQ(d.boite_no(1).texte, QString::fromUtf8(bd::MESSAGE_LECTURE_SEULE));
    }
    EXPECT_EQ(test::lire_fichier(bd_()), avant);
    EXPECT_FALSE(fs::exists(dossier() / moteur::poste::NOM_VERROU));
    EXPECT_EQ(bd::connexion(bd_(), true).valeur("SELECT nom_famille FROM client WHERE id=?", {client_}).texte(), "Tremblay");

    const DossierEnLectureSeule lecture_seule(dossier());
    test::DemandesScriptees d;
    d.cliquer(QStringLiteral("Fermer"));
    EXPECT_EQ(lancer([](app::FenetrePrincipale&) { return 42; }), 0);
    EXPECT_EQ(test::lire_fichier(bd_()), avant);
}

// A folder that allows writing opens as before: no question, the lock taken.
TEST_F(LectureSeule, DossierOuvertOuvreSansQuestion) {
    test::DemandesScriptees d;
    EXPECT_EQ(lancer([&](app::FenetrePrincipale& f) { return f.conn().consultation() ? 1 : 42; }), 42);
    EXPECT_TRUE(d.posees().empty());
}
