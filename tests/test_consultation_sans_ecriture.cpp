// A consultation writes nothing, anywhere: the real start-up on a company
// another computer holds, the consultation chosen, then every entry of the
// main window's menus, every button of its window and of each window they
// open, clicked in turn, every question answered in the way that goes
// furthest (the first button that acts, a file and a folder where asked),
// and the window closed. Every place the program may write — the company's
// folder, its internal copies, both backup places, the visible documents
// folder, the application data, the temporary folder, the home folder — is
// the same afterwards, byte for byte, but for the files the user asked for
// where the user asked for them (a PDF, a printout to a file, an export, a
// report, the PDF an e-mail attaches, a problem report): looking, printing
// and sending stay open to a consultation. Seed 0 takes every act in the
// window's order, each question by its first button that acts; other seeds
// shuffle the acts and the buttons and answer some questions at random.
// ZELO_CONSULTATION_GRAINES=<n> (or A-B) runs those seeds.

#include "support/graines.h"
#include "support/instantane.h"
#include "support/sequence.h"

#include "app/commun/consultation.h"

#include "moteur/documents/factures.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/fichiers_des_donnees.h"

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

const QString CONSULTER = QStringLiteral("👁 Ouvrir en consultation");

// Every question answered so as to go as far as the act goes: a box by its
// first button that acts, a dialog by each of its buttons in turn (a dialog
// within a dialog too, to a few levels), a file or a folder to write inside
// the exports folder, a file to read among those given. Bounded: a dialog
// that keeps coming back is refused after a few rounds.
class Explorateur : public app::Demandes {
public:
    Explorateur(fs::path exports, fs::path a_lire, unsigned graine)
        : exports_(std::move(exports)), a_lire_(std::move(a_lire)), graine_(graine), hasard_(graine) {
        fs::create_directories(exports_);
        app::installer_demandes(this);
    }
    ~Explorateur() override { app::reinitialiser_demandes(); }
    Explorateur(const Explorateur&) = delete;
    Explorateur& operator=(const Explorateur&) = delete;

    int boite(const app::Boite& b) override {
        boites.push_back(b.titre + QStringLiteral(" | ") + b.texte);
        noter(QStringLiteral("boîte ") + boites.back());
        // A box that comes back as long as its act is asked for again (a
        // text copied, then the same box) is closed the second time.
        // The start's question: always the consultation.
        if (const int consulter = b.position(CONSULTER); consulter >= 0) return consulter;
        if (boites.size() > LIMITE || ++vues_[boites.back()] > 2) return b.bouton_echappement();
        if (graine_ != 0 && !b.boutons.empty() && hasard_() % 3 == 0) {
            return static_cast<int>(hasard_() % b.boutons.size());
        }
        for (std::size_t i = 0; i < b.boutons.size(); ++i) {
            const QMessageBox::ButtonRole role = b.boutons[i].role_effectif();
            if (role != QMessageBox::RejectRole && role != QMessageBox::NoRole) return static_cast<int>(i);
        }
        return b.bouton_echappement();
    }
    std::optional<QString> saisir_texte(QWidget*, const QString&, const QString&, const QString&,
                                        QLineEdit::EchoMode) override {
        noter(QStringLiteral("saisie"));
        return QStringLiteral("Essai");
    }
    std::optional<QString> saisir_texte_multiligne(QWidget*, const QString&, const QString&, const QString&) override {
        noter(QStringLiteral("saisie"));
        return QStringLiteral("Essai");
    }
    std::optional<QString> choisir_element(QWidget*, const QString&, const QString&, const QStringList& elements, int,
                                           bool) override {
        noter(QStringLiteral("choix"));
        if (elements.isEmpty()) return std::nullopt;
        return elements.front();
    }
    QString fichier_a_ouvrir(QWidget*, const QString&, const QString&, const QString& filtre) override {
        noter(QStringLiteral("fichier à ouvrir"));
        ++ouvertures;
        const char* fichier = filtre.contains(QStringLiteral(".db"))    ? "copie.db"
                              : filtre.contains(QStringLiteral(".png")) ? "logo.png"
                                                                         : "clients.csv";
        return QString::fromStdString((a_lire_ / fichier).string());
    }
    QString fichier_a_enregistrer(QWidget*, const QString&, const QString& depart, const QString&) override {
        noter(QStringLiteral("fichier à enregistrer"));
        const QString nom = QFileInfo(depart).fileName();
        return QString::fromStdString((exports_ / (std::to_string(++numero_) + "_" + nom.toStdString())).string());
    }
    QString dossier(QWidget*, const QString&, const QString&) override {
        noter(QStringLiteral("dossier"));
        const fs::path d = exports_ / ("dossier_" + std::to_string(++numero_));
        fs::create_directories(d);
        return QString::fromStdString(d.string());
    }
    bool imprimer(QWidget*, QPrinter& imprimante) override {
        noter(QStringLiteral("impression"));
        imprimante.setOutputFormat(QPrinter::PdfFormat);
        imprimante.setOutputFileName(
            QString::fromStdString((exports_ / ("impression_" + std::to_string(++numero_) + ".pdf")).string()));
        return true;
    }
    bool ouvrir_url(const QUrl&) override { return true; }
    bool lancer_programme(const QString& programme, const QStringList&) override {
        lances.push_back(programme);
        return true;
    }
    int executer(QDialog& d) override {
        dialogues.insert(d.objectName().isEmpty() ? QString::fromLatin1(d.metaObject()->className()) : d.objectName());
        noter(QStringLiteral("dialogue ") + d.objectName());
        if (++tours_[&d] > 2 || profondeur_ >= 3 || ++executes_ > LIMITE) return QDialog::Rejected;
        ++profondeur_;
        cliquer_tout(d);
        --profondeur_;
        return d.result() == QDialog::Rejected ? QDialog::Accepted : d.result();
    }

    // Every page of every tab of `racine` shown in turn (a page is built
    // when first shown), then every button that is on, once each.
    void cliquer_tout(QWidget& racine) {
        for (const QPointer<QTabWidget>& onglets : pointeurs(racine.findChildren<QTabWidget*>())) {
            for (int i = 0; onglets && i < onglets->count(); ++i) {
                onglets->setCurrentIndex(i);
                QCoreApplication::processEvents();
            }
        }
        cliquer_les_boutons(racine);
    }
    template <class T>
    static std::vector<QPointer<T>> pointeurs(const QList<T*>& liste) {
        return {liste.begin(), liste.end()};
    }
    void cliquer_les_boutons(QWidget& racine) {
        const QList<QAbstractButton*> boutons = racine.findChildren<QAbstractButton*>();
        std::vector<QPointer<QAbstractButton>> gardes(boutons.begin(), boutons.end());
        melanger(gardes);
        // The buttons that close the window last: every other one is reached.
        std::stable_partition(gardes.begin(), gardes.end(), [](const QPointer<QAbstractButton>& b) {
            const QString t = b->text().remove(QLatin1Char('&'));
            return t != QStringLiteral("Fermer") && t != QStringLiteral("Annuler") && t != QStringLiteral("OK");
        });
        for (const QPointer<QAbstractButton>& b : gardes) {
            // The toolkit's own buttons (a bar's overflow, a tab's arrows)
            // only show what is there, in a menu of their own.
            if (b && b->objectName().startsWith(QStringLiteral("qt_"))) continue;
            // A window of its own left under this one (a box of a wait now
            // over) is not this window's.
            if (b && b->window() != racine.window()) continue;
            if (b && b->isEnabled()) {
                agir(racine.objectName() + QStringLiteral(" › ") + b->text(), [&] { b->click(); });
            }
            QCoreApplication::processEvents();
        }
    }

    // In a seed's own order; seed 0 keeps the order found.
    template <class T>
    void melanger(std::vector<T>& v) {
        if (graine_ != 0) std::shuffle(v.begin(), v.end(), hasard_);
    }

    // One act the user asks for (an entry, a button), and what it asked or
    // said, in order; an act started from within it is an act of its own.
    // An act a consultation refuses says so first and does nothing more: its
    // refusal is the first thing it shows and the last.
    template <class F>
    void agir(const QString& nom, F&& faire) {
        actes_.push_back({nom, {}});
        std::forward<F>(faire)();
        const Acte acte = std::move(actes_.back());
        actes_.pop_back();
        if (motif.isEmpty()) return;
        for (std::size_t i = 0; i < acte.appels.size(); ++i) {
            if (!acte.appels[i].contains(motif)) continue;
            refuses.insert(acte.nom);
            EXPECT_EQ(i, 0u) << acte.nom.toStdString() << " : refusé après " << acte.appels.front().toStdString();
            EXPECT_EQ(acte.appels.size(), i + 1) << acte.nom.toStdString() << " : refusé, puis "
                                                 << acte.appels[i + 1].toStdString();
            return;
        }
    }

    // The sentence a consultation's refusals say.
    QString motif;
    std::set<QString> refuses;
    static constexpr std::size_t LIMITE = 400;
    std::vector<QString> boites;
    std::set<QString> dialogues;
    std::vector<QString> lances;
    int ouvertures = 0;

private:
    struct Acte {
        QString nom;
        std::vector<QString> appels;
    };
    void noter(const QString& appel) {
        if (!actes_.empty()) actes_.back().appels.push_back(appel);
    }
    std::vector<Acte> actes_;

    fs::path exports_;
    fs::path a_lire_;
    unsigned graine_;
    std::mt19937 hasard_;
    int numero_ = 0;
    int profondeur_ = 0;
    std::size_t executes_ = 0;
    std::map<const QDialog*, int> tours_;
    std::map<QString, int> vues_;
};

// The entries that end the run or start another one: triggered last, once.
bool ferme_la_fenetre(const QAction& a) {
    const QString t = a.text();
    return t.contains(QStringLiteral("Quitter")) || t.contains(QStringLiteral("démonstration")) ||
           t.contains(QStringLiteral("Re&venir")) || t.contains(QStringLiteral("Compagnie déjà")) ||
           t.contains(QStringLiteral("Compagnie &vide")) || t.contains(QStringLiteral("M'e&xercer"));
}

class ConsultationSansEcriture : public test::SequenceDemarrage, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        SequenceDemarrage::SetUp();
        // The system's temporary folder is one of the places watched.
        const char* avant = std::getenv("TMPDIR");
        if (avant != nullptr) tmpdir_ = avant;
        fs::create_directories(chemin("tmp"));
        setenv("TMPDIR", chemin("tmp").c_str(), 1);
    }
    void TearDown() override {
        if (tmpdir_) {
            setenv("TMPDIR", tmpdir_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        SequenceDemarrage::TearDown();
    }

    // A company that has lived: a client, issued invoices and a draft, a
    // quote, backups made in its two places, a closing package prepared; a
    // copy and a list of clients to read where the user keeps them.
    void preparer_compagnie() {
        preparer_normale();
        bd::Connexion c = bd::connexion(bd());
        c.executer("INSERT INTO client (nom, courriel_affiche) VALUES ('Tremblay', 'tremblay@exemple.ca')");
        const std::int64_t client = c.dernier_id();
        sauvegarde::Reglages r = sauvegarde::lire_reglages(c);
        r.mode = sauvegarde::MODE_AUTO;
        r.dossier = chemin("sauvegardes").string();
        r.dossier2 = chemin("cle_usb").string();
        sauvegarde::ecrire_reglages(c, r);
        c.commit();
        for (const char* type : {"facture", "facture", "soumission"}) {
            const std::int64_t id = factures::creer_brouillon(c, client, type);
            factures::ajouter_ligne(c, id, std::string("Travaux"), Decimal(1), Decimal::depuis_texte("100.00"));
            c.commit();
            factures::finaliser(c, id);
        }
        facture_ = c.valeur("SELECT id FROM facture WHERE type_doc = 'facture' ORDER BY id LIMIT 1").entier();
        brouillon_ = factures::creer_brouillon(c, client, "facture");
        factures::ajouter_ligne(c, brouillon_, std::string("Plus tard"), Decimal(1), Decimal::depuis_texte("50.00"));
        c.commit();
        fs::create_directories(chemin("sauvegardes"));
        fs::create_directories(chemin("cle_usb"));
        sauvegarde::sauvegarder_destinations(c, chemin("sauvegardes"), chemin("cle_usb"));
        fs::create_directories(chemin("a_lire"));
        bd::sauvegarder(c, chemin("a_lire") / "copie.db");
        QImage logo(120, 40, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        ASSERT_TRUE(logo.save(QString::fromStdString((chemin("a_lire") / "logo.png").string())));
        test::ecrire_fichier(chemin("a_lire") / "clients.csv", "nom;courriel\nGagnon;gagnon@exemple.ca\n");
        c.fermer();
    }

    // Every place watched, but what the user asked for where it goes: what
    // the choosers were given, and the PDF an e-mail attaches and a problem
    // report, which go in their drawers of the visible folder.
    test::Instantane tout() const {
        test::Instantane r = test::instantane(racine());
        std::erase_if(r, [](const auto& e) { return demande(e.first); });
        return r;
    }
    static bool demande(const std::string& nom) {
        const std::string visible = "home/Zelo";
        // The lock's own memory of what this computer saw of the other's
        // lock, kept when the start reads it, before anyone chooses to
        // consult: how a silent lock is told later.
        if (nom == "appdata/Zelo" || nom == "appdata/Zelo/verrous_observes.json") return true;
        return nom.starts_with("exports") || nom == visible || nom == visible + "/Factures" ||
               (nom.starts_with(visible + "/Factures/") && nom.ends_with(".pdf")) || nom == visible + "/Problemes" ||
               nom.starts_with(visible + "/Problemes/");
    }

    std::int64_t facture_ = 0;
    std::int64_t brouillon_ = 0;
    std::optional<std::string> tmpdir_;
};

}  // namespace

TEST_P(ConsultationSansEcriture, ToutActionnerNEcritRienQueCeQueLUtilisateurExporte) {
    const unsigned graine = GetParam();
    preparer_compagnie();
    verrou_d_autrui(1);
    const test::Instantane avant = tout();

    Explorateur e(chemin("exports"), chemin("a_lire"), graine);
    std::vector<QString> non_declenchees;
    const int code = [&] {
        return lancer([&](app::FenetrePrincipale& f) {
            EXPECT_TRUE(f.conn().consultation());
            e.motif = QString::fromStdString(f.conn().motif_consultation());
            // Anything shown modally outside the seam would hold the test:
            // closed, and said.
            QTimer garde;
            QObject::connect(&garde, &QTimer::timeout, [&] {
                if (QWidget* p = QApplication::activePopupWidget()) p->close();
                if (QWidget* m = QApplication::activeModalWidget()) {
                    ADD_FAILURE() << "fenêtre modale hors des demandes : " << m->windowTitle().toStdString();
                    m->close();
                }
            });
            garde.start(2000);
            std::vector<QPointer<QAction>> dernieres;
            const QList<QAction*> actions = f.findChildren<QAction*>();
            std::vector<QPointer<QAction>> gardees(actions.begin(), actions.end());
            e.melanger(gardees);
            for (const QPointer<QAction>& a : gardees) {
                if (!a || a->menu() != nullptr || a->isSeparator()) continue;
                if (ferme_la_fenetre(*a)) {
                    dernieres.push_back(a);
                    continue;
                }
                if (!a->isEnabled()) continue;
                e.agir(a->text(), [&] { a->trigger(); });
                QCoreApplication::processEvents();
            }
            e.cliquer_tout(f);
            f._ouvrir_apercu(facture_);
            f._ouvrir_editeur(brouillon_);
            for (const QPointer<QAction>& a : dernieres) {
                if (a && a->isEnabled()) non_declenchees.push_back(a->text());
            }
            f.close();
            QCoreApplication::processEvents();
            return 42;
        });
    }();
    EXPECT_EQ(code, 42);
    EXPECT_EQ(test::differences(avant, tout()), "");
    // In the window's order, what the user asked for is there: the exports,
    // the accountant's workbook, the document's PDF, its printout.
    if (graine != 0) return;
    std::vector<std::string> exportes;
    for (const auto& f : fs::recursive_directory_iterator(chemin("exports"))) {
        if (f.is_regular_file()) exportes.push_back(f.path().filename().string());
    }
    for (const std::string fin : {"Mes clients.csv", "Mon catalogue.csv", "Mes factures.csv", ".xlsx",
                                   "Facture 2026-001.pdf"}) {
        EXPECT_TRUE(std::any_of(exportes.begin(), exportes.end(), [&](const std::string& n) { return n.ends_with(fin); }))
            << fin;
    }
    EXPECT_TRUE(std::any_of(exportes.begin(), exportes.end(), [](const std::string& n) { return n.starts_with("impression_"); }));
    // The windows that only look were reached too.
    EXPECT_GE(e.dialogues.size(), 6u);
    for (const QString& b : e.boites) {
        EXPECT_FALSE(b.contains(QStringLiteral("inattendue"))) << b.toStdString();
    }
}

// Each act of the engine that writes files of the company or of its places
// (its package, its copies, their move and their clean-up, the test of a
// copy), called on a consultation's connection: refused with the
// consultation's sentence before any file is made, moved or removed.
TEST_F(ConsultationSansEcriture, ChaqueEcritureDeFichiersDuMoteurRefuseeAvantTout) {
    preparer_compagnie();
    bd::Connexion c = bd::connexion_consultation(bd(), std::nullopt);
    const std::vector<std::pair<const char*, std::function<void()>>> actes = {
        {"paquet", [&] { paquet_comptable::preparer(c, "2026-01-01", "2026-12-31", {}); }},
        {"sauvegarde", [&] { sauvegarde::sauvegarder_tout(c, chemin("sauvegardes")); }},
        {"deux endroits", [&] { sauvegarde::sauvegarder_destinations(c, chemin("sauvegardes"), chemin("cle_usb")); }},
        {"déménagement", [&] { sauvegarde::demenager_sauvegardes(c, chemin("sauvegardes"), chemin("nouvelles")); }},
        {"effacement", [&] { sauvegarde::effacer_notres(c, chemin("sauvegardes"), chemin("cle_usb")); }},
        {"essai", [&] { sauvegarde::tester_restauration(c, chemin("sauvegardes")); }},
    };
    const test::Instantane avant = test::instantane(racine());
    for (const auto& [nom, acte] : actes) {
        try {
            acte();
            ADD_FAILURE() << nom << " : fait dans une consultation";
        } catch (const ErreurValidation& e) {
            EXPECT_STREQ(e.what(), bd::MESSAGE_CONSULTATION) << nom;
        }
        EXPECT_EQ(test::differences(avant, test::instantane(racine())), "") << nom;
    }
}

// A lock file that cannot be replaced (immutable) over a lock that would be
// free: the take fails before anything is made, and the consultation that
// follows makes nothing beside the data — none of the names the program
// may give its files there (the life file, a guard, a temporary).
TEST_F(ConsultationSansEcriture, UnVerrouImmuableNeLaisseRienCreer) {
    preparer_compagnie();
    test::ecrire_fichier(verrou(), "{illisible");
    if (std::system(("chattr +i '" + verrou().string() + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "chattr +i est impossible ici (il faut être root, sur un disque qui le permet)";
    }
    const test::Instantane avant = tout();
    std::set<std::string> noms_avant;
    for (const auto& e : fs::directory_iterator(dossier())) noms_avant.insert(e.path().filename().string());
    test::DemandesScriptees d;
    d.cliquer(CONSULTER);
    const int code = lancer([](app::FenetrePrincipale& f) {
        EXPECT_TRUE(f.conn().consultation());
        return 42;
    });
    (void)std::system(("chattr -i '" + verrou().string() + "'").c_str());
    EXPECT_EQ(code, 42);
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_TRUE(d.boite_no(0).texte.startsWith(QStringLiteral("Zelo n'a pas pu noter"))) << d.boite_no(0).texte.toStdString();
    for (const auto& e : fs::directory_iterator(dossier())) {
        const std::string nom = e.path().filename().string();
        EXPECT_TRUE(noms_avant.count(nom)) << nom << " : créé par une consultation ("
                                           << (fichiers_des_donnees::sorte_de(nom) ? "un nom du programme" : "?") << ")";
    }
    EXPECT_FALSE(fs::exists(dossier() / poste::NOM_VIE));
    EXPECT_EQ(test::differences(avant, tout()), "");
}

INSTANTIATE_TEST_SUITE_P(Graines, ConsultationSansEcriture,
                         ::testing::ValuesIn(test::graines_demandees("ZELO_CONSULTATION_GRAINES", {0, 1, 2})));
