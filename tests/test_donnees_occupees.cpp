// Another program keeps the company's file busy past the library's patience
// (another window of the program, on this computer or another, a tool that
// holds it open): whatever the user was doing — starting, saving, backing
// up, exporting, converting to the vault, restoring — the box says so in
// the program's French, with what to do, and never shows the library's
// English words, never calls the file damaged, never blames the disk.

#include "support/demandes_muettes.h"
#include "support/fenetre_test.h"
#include "support/sequence.h"

#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/coffre/ceremonie.h"
#include "app/commun/filet.h"
#include "app/commun/page_differee.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/principale/lancement.h"

#include "moteur/documents/factures.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/config.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/sqlite.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

#include <functional>

namespace {

namespace fs = std::filesystem;
namespace bd = moteur::bd;
using moteur::Decimal;

// Another program's own connection to a file, holding the library's lock
// on it while it lives: RESERVED (a write begun: reads go on, other writes
// wait) or EXCLUSIVE (a commit under way: nobody reads either).
class PriseDuFichier {
public:
    enum class Verrou { reserve, exclusif };
    PriseDuFichier(const fs::path& fichier, Verrou verrou) {
        EXPECT_EQ(sqlite3_open_v2(fichier.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const char* debut = verrou == Verrou::reserve ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE";
        EXPECT_EQ(sqlite3_exec(db_, debut, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }
    ~PriseDuFichier() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
    PriseDuFichier(const PriseDuFichier&) = delete;
    PriseDuFichier& operator=(const PriseDuFichier&) = delete;

private:
    sqlite3* db_ = nullptr;
};

// A text that lets the library's English through: any of its own messages
// (taken from the library, for every result it can give), or its words.
bool parle_comme_sqlite(const QString& texte) {
    std::vector<std::string> phrases;
    for (int code = 1; code <= 28; ++code) phrases.emplace_back(sqlite3_errstr(code));
    for (const char* mot : {"locked", "database", "sqlite", "busy"}) phrases.emplace_back(mot);
    for (const std::string& phrase : phrases) {
        if (texte.contains(QString::fromStdString(phrase), Qt::CaseInsensitive)) return true;
    }
    return false;
}

// What a busy file never is: damaged, a full disk, a fault of the program.
bool se_trompe_de_cause(const QString& texte) {
    for (const char* faux : {"abîmé", "disque est plein", "Libérez de l'espace", "erreur imprévue", "envoyez-nous"}) {
        if (texte.contains(QString::fromUtf8(faux), Qt::CaseInsensitive)) return true;
    }
    return false;
}

// The boxes a path showed, checked: none speaks the library's English nor
// names a wrong cause, and one says the data are busy and what to do.
void verifier_les_boites(const std::vector<app::Boite>& boites, const QString& dit) {
    bool occupee = false;
    for (const app::Boite& b : boites) {
        const QString tout = b.titre + QLatin1Char('\n') + b.texte + QLatin1Char('\n') + b.texte_informatif;
        EXPECT_FALSE(parle_comme_sqlite(tout)) << tout.toStdString();
        EXPECT_FALSE(se_trompe_de_cause(tout)) << tout.toStdString();
        EXPECT_NE(b.titre, QStringLiteral("Zelo — pépin imprévu")) << tout.toStdString();
        occupee = occupee || b.texte.contains(dit);
    }
    EXPECT_TRUE(occupee) << "aucune boîte ne dit que les données sont occupées";
}

// Every question answered as a user who goes on would: each box by its
// first button, each dialog by `jouer` (accepted otherwise), each file or
// folder asked by `chemin`.
class Reponses : public test::DemandesMuettes {
public:
    Reponses() { app::installer_demandes(this); }
    ~Reponses() override { app::reinitialiser_demandes(); }
    Reponses(const Reponses&) = delete;
    Reponses& operator=(const Reponses&) = delete;

    int boite(const app::Boite& b) override {
        boites.push_back(b);
        if (pendant) pendant(b);
        for (const QString& texte : preferes) {
            if (const int i = b.position(texte); i >= 0) return i;
        }
        return 0;
    }
    int executer(QDialog& d) override { return jouer ? jouer(d) : int(QDialog::Accepted); }
    QString fichier_a_enregistrer(QWidget*, const QString&, const QString&, const QString&) override { return chemin; }
    QString fichier_a_ouvrir(QWidget*, const QString&, const QString&, const QString&) override { return chemin; }
    QString dossier(QWidget*, const QString&, const QString&) override { return chemin; }
    std::optional<QString> choisir_element(QWidget*, const QString&, const QString&, const QStringList&, int,
                                           bool) override {
        return choisir.isEmpty() ? std::nullopt : std::optional<QString>(choisir);
    }
    bool ouvrir_url(const QUrl&) override { return true; }

    std::vector<app::Boite> boites;
    std::vector<QString> preferes;
    std::function<int(QDialog&)> jouer;
    // Called with each box before it is answered.
    std::function<void(const app::Boite&)> pendant;
    QString chemin;
    QString choisir;
};

const QString OCCUPEES = QStringLiteral("Vos données sont occupées : un autre programme s'en sert en ce moment");

class DonneesOccupees : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        bd::detail::attente_occupee_ms = 50;
        base().executer("INSERT INTO emetteur (nom_commercial, nom_legal) VALUES ('Plomberie Roy', 'Plomberie Roy inc.')");
        client_ = client("Tremblay");
        const std::int64_t f = moteur::factures::creer_brouillon(base(), client_);
        moteur::factures::ajouter_ligne(base(), f, std::string("Réparation"), Decimal(1), Decimal(85));
        moteur::factures::finaliser(base(), f, std::string("2026-06-01"));
        base().commit();
        facture_ = f;
    }
    void TearDown() override {
        bd::detail::attente_occupee_ms = 5000;
        FenetreTest::TearDown();
    }
    std::int64_t compter(const std::string& sql) {
        return bd::connexion(moteur::chemins::chemin_bd(), true).valeur(sql).entier();
    }

    std::int64_t client_ = 0;
    std::int64_t facture_ = 0;
};

}  // namespace

// Each way the user writes or reads the company from the main window, met
// while another program holds the file: the box says the data are busy,
// in French, and nothing half done is left in the base; once the other
// program lets go, the same base is whole and holds what it held.
TEST_F(DonneesOccupees, ChaqueGesteDitQueLesDonneesSontOccupees) {
    auto& fenetre = ouvrir();
    const fs::path ici = chemin("ici");
    fs::create_directories(ici);
    moteur::sauvegarde::ecrire_reglages(base(), {"demander", ici.string(), ""});
    base().commit();
    const auto remplir_ceremonie = [](QDialog& dlg) {
        auto& c = static_cast<app::coffre::DialogueCeremonie&>(dlg);
        c.m1->setText(QStringLiteral("quatre-mots-collés-42"));
        c.m2->setText(QStringLiteral("quatre-mots-collés-42"));
        for (QCheckBox* b : {c.c1, c.c2, c.c3}) b->setChecked(true);
        c.je->setText(QStringLiteral("JE COMPRENDS"));
        c._valider();
        return c.result();
    };

    // A new draft typed in the editor, saved by its button.
    const auto brouillon = [&]() -> std::function<void(Reponses&)> {
        auto editeur = std::make_shared<app::editeur::EditeurFacture>(base(), std::nullopt);
        editeur->combo_client->setCurrentIndex(editeur->combo_client->findData(QVariant::fromValue<qlonglong>(client_)));
        editeur->table->item(0, 1)->setText(QStringLiteral("Réparation du chauffe-eau"));
        return [editeur](Reponses&) { editeur->b_enregistrer->click(); };
    };

    struct Cas {
        const char* quoi;
        // Builds the window (it reads the base: before the other program
        // holds it) and returns the gesture.
        std::function<std::function<void(Reponses&)>()> preparer;
        PriseDuFichier::Verrou verrou = PriseDuFichier::Verrou::exclusif;
    };
    const std::vector<Cas> cas{
        {"un brouillon enregistré", brouillon},
        {"un brouillon enregistré pendant l'écriture d'un autre", brouillon, PriseDuFichier::Verrou::reserve},
        {"une fiche client",
         [&] {
             auto fiche = std::make_shared<app::fiches::DialogueClient>(base(), client_);
             fiche->nom_famille->setText(QStringLiteral("Tremblay-Roy"));
             return [fiche](Reponses&) { EXPECT_FALSE(fiche->_sauver()); };
         },
         PriseDuFichier::Verrou::reserve},
        {"un paiement",
         [&] {
             return [&](Reponses&) { EXPECT_FALSE(app::apercu::marquer_payee(&fenetre, base(), facture_)); };
         },
         PriseDuFichier::Verrou::reserve},
        {"Sauvegarder maintenant",
         [&] {
             auto p = std::make_shared<app::parametres::DialogueParametres>(*source);
             app::construire_pages_differees(*p);
             p->dossier->setText(QString::fromStdString(ici.string()));
             p->dossier2->clear();
             return [p](Reponses&) { p->_sauver_maintenant(); };
         }},
        {"le paquet pour le comptable",
         [&] {
             return [&](Reponses&) { fenetre._paquet_comptable(QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31")); };
         }},
        {"le rapport pour le comptable", [&] { return [&](Reponses& r) {
             r.chemin = QString::fromStdString(ici.string());
             fenetre.rapport_comptable();
         }; }},
        {"les clients exportés", [&] { return [&](Reponses& r) {
             r.chemin = QString::fromStdString((ici / "clients.csv").string());
             fenetre._exporter(QStringLiteral("clients"));
         }; }},
        {"une facture en PDF",
         [&] {
             auto apercu = std::make_shared<app::apercu::ApercuFacture>(base(), facture_);
             return [apercu, &ici](Reponses& r) {
                 r.chemin = QString::fromStdString((ici / "facture.pdf").string());
                 apercu->_pdf();
             };
         }},
        {"le coffre activé", [&] { return [&](Reponses& r) {
             r.jouer = remplir_ceremonie;
             fenetre._coffre_activer();
         }; }},
    };
    const std::int64_t factures = compter("SELECT COUNT(*) FROM facture");
    const std::int64_t paiements = compter("SELECT COUNT(*) FROM paiement");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const std::function<void(Reponses&)> geste = c.preparer();
        Reponses r;
        {
            const PriseDuFichier autre(moteur::chemins::chemin_bd(), c.verrou);
            // Under the guard every handler of the window runs in.
            app::sous_filet([&] { geste(r); });
        }
        verifier_les_boites(r.boites, OCCUPEES);
        EXPECT_FALSE(base().transaction_ouverte());
        EXPECT_FALSE(moteur::coffre::actif());
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), factures);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement"), paiements);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE nom_famille = 'Tremblay-Roy'"), 0);
        EXPECT_EQ(bd::connexion(moteur::chemins::chemin_bd(), true).valeur("PRAGMA quick_check").texte(), "ok");
    }
    // Nothing half written was left where the user writes.
    for (const auto& e : fs::recursive_directory_iterator(ici)) {
        if (e.is_regular_file()) {
            EXPECT_FALSE(e.path().filename().string().ends_with(".en_cours")) << e.path();
        }
    }
}

// ------------------------------------------------------------ at start-up

namespace {

class DemarrageOccupe : public test::SequenceDemarrage {
protected:
    void SetUp() override {
        SequenceDemarrage::SetUp();
        bd::detail::attente_occupee_ms = 50;
        preparer_normale();
    }
    // As an earlier version left it: the start writes this one's mark.
    void marquer_version_anterieure() {
        bd::Connexion c = bd::connexion(bd());
        moteur::config::ecrire(c, moteur::demarrage::CLE_VERSION_APP, moteur::Json("0.9.0"));
        c.commit();
    }
    void TearDown() override {
        bd::detail::attente_occupee_ms = 5000;
        SequenceDemarrage::TearDown();
    }
    int lancer(const app::Boucle& boucle) {
        return app::lancer({QStringLiteral("--donnees"), QString::fromStdString(dossier().string())}, boucle);
    }
};

}  // namespace

// The start meets the file held by another program: while it reads it
// (nobody reads during a commit), or while it writes its first marks (a
// write begun elsewhere). Either way it says the data are busy, gives the
// company back, and asks whether to try again; closed, it ends with code 0
// and the file untouched; asked again once the other program let go, the
// company opens and writes.
TEST_F(DemarrageOccupe, LeDemarrageDitQueLesDonneesSontOccupees) {
    for (const PriseDuFichier::Verrou sorte : {PriseDuFichier::Verrou::exclusif, PriseDuFichier::Verrou::reserve}) {
        SCOPED_TRACE(sorte == PriseDuFichier::Verrou::exclusif ? "pendant une lecture" : "pendant une écriture");
        marquer_version_anterieure();
        const std::string avant = octets();
        {
            Reponses r;
            r.preferes = {QStringLiteral("Fermer")};
            const PriseDuFichier autre(bd(), sorte);
            EXPECT_EQ(lancer([](app::FenetrePrincipale&) { return 42; }), 0);
            verifier_les_boites(r.boites, QStringLiteral("Un autre programme écrit dans vos données en ce moment"));
        }
        EXPECT_EQ(octets(), avant);
        EXPECT_FALSE(fs::exists(verrou()));

        // Asked again, the other program having let go meanwhile.
        std::optional<PriseDuFichier> autre(std::in_place, bd(), sorte);
        Reponses r;
        r.preferes = {QStringLiteral("Réessayer")};
        r.pendant = [&](const app::Boite&) { autre.reset(); };
        bool ecrit = false;
        EXPECT_EQ(lancer([&](app::FenetrePrincipale& f) {
                      f.conn().executer("INSERT INTO client (nom) VALUES ('Après')");
                      f.conn().commit();
                      ecrit = !f.conn().consultation();
                      return 42;
                  }),
                  42);
        verifier_les_boites(r.boites, QStringLiteral("Un autre programme écrit dans vos données en ce moment"));
        EXPECT_TRUE(ecrit);
    }
}

// The company met busy by another program just as the main window first
// reads it (a consultation's start reads nothing before): the start says
// the data are busy and asks whether to try again, as it does for its own
// reads, never as an unexpected error; asked again once the other program
// let go, the window opens.
TEST_F(DemarrageOccupe, LaFenetreQuiTrouveSesDonneesOccupeesLeDit) {
    verrou_d_autrui(1);
    std::optional<PriseDuFichier> autre;
    Reponses r;
    r.preferes = {QStringLiteral("👁 Ouvrir en consultation"), QStringLiteral("Réessayer")};
    r.pendant = [&](const app::Boite& b) {
        if (r.boites.size() == 1) {
            autre.emplace(bd(), PriseDuFichier::Verrou::exclusif);
        } else if (b.texte.contains(QStringLiteral("Un autre programme écrit dans vos données en ce moment"))) {
            autre.reset();
        }
    };
    const std::string avant = octets();
    EXPECT_EQ(lancer([](app::FenetrePrincipale& f) {
                  EXPECT_TRUE(f.conn().consultation());
                  return 42;
              }),
              42);
    verifier_les_boites(r.boites, QStringLiteral("Un autre programme écrit dans vos données en ce moment"));
    EXPECT_EQ(octets(), avant);
}

// The copy to restore held open by another program (a copy to a key or a
// cloud still under way): the restore says the copy is busy and what to do,
// puts nothing in place, and never calls the copy damaged or unreadable;
// once the other program lets go, the same copy comes back.
TEST_F(DemarrageOccupe, UneCopieOccupeeNEstPasDiteIllisible) {
    const fs::path ailleurs = chemin("neuf");
    fs::create_directories(ailleurs);
    moteur::chemins::definir_dossier_donnees(ailleurs);
    const fs::path copie = chemin("copie/Bouleau/Donnees/donnees_2026-03-01_100000.db");
    fs::create_directories(copie.parent_path());
    fs::copy_file(bd(), copie);
    const auto restaurer = [&] {
        app::demarrage::DialogueBienvenue bienvenue(ailleurs / "donnees.db");
        Reponses r;
        r.chemin = QString::fromStdString(chemin("copie").string());
        r.choisir = QStringLiteral("Bouleau — sauvegarde du 2026-03-01 à 10 h 00");
        bienvenue._restaurer();
        return std::make_pair(r.boites, bienvenue.mode);
    };
    {
        const PriseDuFichier autre(copie, PriseDuFichier::Verrou::exclusif);
        const auto [boites, mode] = restaurer();
        verifier_les_boites(boites, QStringLiteral("Cette copie est occupée : un autre programme s'en sert"));
        EXPECT_FALSE(fs::exists(ailleurs / "donnees.db"));
        EXPECT_NE(mode, QStringLiteral("restaure"));
    }
    EXPECT_EQ(restaurer().second, QStringLiteral("restaure"));
    EXPECT_TRUE(fs::exists(ailleurs / "donnees.db"));
}

// The backup made as the window closes, met while another program holds
// the file (nobody reads during its commit; a write begun elsewhere lets
// the copy be read but not recorded): the window closes all the same, and
// the box says the data were busy and what to do, not that the backup's
// folder is wrong.
TEST_F(DonneesOccupees, LaSauvegardeEnFermantDitQueLesDonneesSontOccupees) {
    for (const PriseDuFichier::Verrou sorte : {PriseDuFichier::Verrou::exclusif, PriseDuFichier::Verrou::reserve}) {
        SCOPED_TRACE(sorte == PriseDuFichier::Verrou::exclusif ? "pendant une lecture" : "pendant une écriture");
        auto& fenetre = ouvrir();
        moteur::sauvegarde::ecrire_reglages(base(), {"auto", chemin("ici").string(), ""});
        base().commit();
        changer_apres_ouverture();
        Reponses r;
        {
            const PriseDuFichier autre(moteur::chemins::chemin_bd(), sorte);
            EXPECT_TRUE(fenetre.close());
        }
        verifier_les_boites(r.boites, QStringLiteral("vos données étaient occupées par un autre programme"));
        for (const app::Boite& b : r.boites) {
            EXPECT_FALSE(b.texte.contains(QStringLiteral("Vérifiez le dossier"))) << b.texte.toStdString();
        }
    }
}
