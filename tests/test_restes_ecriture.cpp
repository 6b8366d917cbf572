// Nothing half-written is left where the user looks: the workbook, a
// document's PDF saved from the preview, a CSV export and the year-end
// package, each killed before every call that changes the disk, then run
// once to its end. After that run the folder holds what the job writes and
// the user's own files, byte for byte, including the ones that only look
// like the program's leftovers; the package holds one copy of the base; and
// the scratch files of the stopped runs (the spreadsheet library's) are gone
// with the program's scratch folder, never left in the system's.

#include "app/apercu/apercu_facture.h"
#include "app/rapports/document_pdf.h"

#include "support/environnement.h"
#include "tests/pannes/coupures.h"
#include "tests/pannes/enfant_coupe.h"
#include "tests/pannes/entreprise.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/factures.h"
#include "moteur/echange/echange.h"
#include "moteur/plateforme/verrou.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"

#include <sys/stat.h>

#include <functional>
#include <map>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;
namespace coupures = pannes::coupures;

namespace {

constexpr char DU[] = "2026-01-01";
constexpr char AU[] = "2026-12-31";

// A file of the user's: its name, its bytes, its rights, or the file a link
// of that name points to.
struct FichierUtilisateur {
    std::string nom;
    std::string contenu;
    fs::perms droits = fs::perms::owner_read | fs::perms::owner_write;
    std::string lien_vers = {};
};

// The user's own files beside what a job writes: look-alikes of the
// program's leftovers (another token, upper-case hexadecimal, shared
// rights, a link), none of which the program may take for its own.
std::vector<FichierUtilisateur> fichiers_utilisateur(const std::string& cible, bool paquet) {
    const fs::perms partage = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read;
    std::vector<FichierUtilisateur> f{
        {"Mes notes.txt", "À rappeler lundi."},
        {cible + ".notes.en_cours", "brouillon à moi"},
        {cible + ".0123456789ABCDEF.en_cours", "majuscules"},
        {cible + ".0123456789abcdef.en_cours", "mes droits partagés", partage},
        {cible + ".0123456789abcde.en_cours", "quinze chiffres"},
        {cible + ".0123456789abcdef.en_cours.txt", "une autre fin"},
        {cible + ".fedcba9876543210.en_cours", "", {}, "Mes notes.txt"},
        {"." + cible + ".bak", "trois lettres"},
        {"." + cible + ".backup", "six lettres, droits partagés", partage},
        {"." + cible + ".Abc12", "cinq"},
    };
    if (paquet) {
        f.push_back({"Donnees au 2026-01-05 (copie).db", "ma copie"});
        f.push_back({"Donnees au 2025-12-01.db", "droits partagés", partage});
    }
    return f;
}

void poser(const fs::path& dossier, const std::vector<FichierUtilisateur>& fichiers) {
    fs::create_directories(dossier);
    for (const FichierUtilisateur& f : fichiers) {
        if (!f.lien_vers.empty()) {
            fs::create_symlink(f.lien_vers, dossier / f.nom);
            continue;
        }
        test::ecrire_fichier(dossier / f.nom, f.contenu);
        fs::permissions(dossier / f.nom, f.droits);
    }
}

std::set<std::string> noms_dans(const fs::path& dossier) {
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier)) noms.insert(e.path().filename().string());
    return noms;
}

// One job as the user runs it, writing into `dossier`; what it leaves there
// when it ends, from what was there before it ran.
struct Travail {
    const char* nom;
    std::string cible;  // the file whose leftovers the user's look alike
    std::function<void(bd::Connexion&, const fs::path& dossier)> faire;
    std::function<std::set<std::string>(bd::Connexion&, const fs::path& dossier, const std::set<std::string>& avant)>
        produits;
    bool paquet = false;
};

auto seul(const std::string& nom) {
    return [nom](bd::Connexion&, const fs::path&, const std::set<std::string>&) { return std::set<std::string>{nom}; };
}

class RestesEcriture : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        entreprise_.dossier = chemin("societe");
        pannes::preparer(entreprise_);
        bd::Connexion c = ouvrir();
        const std::int64_t client = c.valeur("SELECT id FROM client").entier();
        facture_ = factures::creer_brouillon(c, client);
        factures::ajouter_ligne(c, facture_, std::string("Réparation"), Decimal(1), Decimal(85));
        factures::finaliser(c, facture_, std::string("2026-06-01"));
        c.commit();
    }
    bd::Connexion ouvrir() const { return pannes::ouvrir(entreprise_.base(), std::nullopt); }

    // In a child: the job armed to die before its `n`-th call that changes
    // the disk (0: counted, not killed). The calls counted when it ran to
    // its end, -1 when it was killed.
    std::int64_t en_enfant(const Travail& t, const fs::path& dossier, std::int64_t n) const {
        std::optional<bd::Connexion> c;
        return coupures::en_enfant(n, t.nom, [&] { c.emplace(ouvrir()); }, [&] { t.faire(*c, dossier); });
    }

    // After a stop at call `n` and one full run: the folder holds what the
    // job writes and the user's files as they were, nothing else.
    void verifier_apres(const Travail& t, const fs::path& dossier, const std::vector<FichierUtilisateur>& siens,
                        std::int64_t n) {
        SCOPED_TRACE(std::string(t.nom) + ", arrêt à l'appel " + std::to_string(n));
        const std::set<std::string> avant = noms_dans(dossier);
        {
            bd::Connexion c = ouvrir();
            ASSERT_NO_THROW(t.faire(c, dossier));
        }
        bd::Connexion c = ouvrir();
        std::set<std::string> attendus = t.produits(c, dossier, avant);
        for (const FichierUtilisateur& f : siens) {
            attendus.insert(f.nom);
            const fs::path chemin = dossier / f.nom;
            if (!f.lien_vers.empty()) {
                EXPECT_TRUE(fs::is_symlink(chemin)) << f.nom;
                continue;
            }
            EXPECT_EQ(test::lire_fichier(chemin), f.contenu) << f.nom;
            EXPECT_EQ(fs::status(chemin).permissions() & fs::perms::all, f.droits) << f.nom;
        }
        EXPECT_EQ(noms_dans(dossier), attendus);
        EXPECT_FALSE(fs::exists(chemins::dossier_brouillons()));
    }

    void arreter_a_chaque_appel(const Travail& t) {
        SCOPED_TRACE(t.nom);
        const fs::path documents = chemin("Documents");
        bd::Connexion c = ouvrir();
        const fs::path dossier = t.paquet ? paquet_comptable::dossier(c, DU, AU) : documents;
        const std::vector<FichierUtilisateur> siens = fichiers_utilisateur(t.cible, t.paquet);
        const auto remettre = [&] {
            fs::remove_all(documents);
            fs::remove_all(entreprise_.paquets());
            poser(dossier, siens);
        };
        remettre();
        const std::int64_t appels = en_enfant(t, dossier, 0);
        ASSERT_GT(appels, 2);
        // A stop at each call the job makes, until one run ends before its
        // stop: a first run that met a leftover lock or a late folder can make
        // one call more or less than the next, and every call is met either way.
        std::int64_t n = 1;
        for (; n <= appels + 8; ++n) {
            remettre();
            const std::int64_t fin = en_enfant(t, dossier, n);
            verifier_apres(t, dossier, siens, n);
            if (HasFatalFailure()) return;
            if (fin != -1) {
                EXPECT_GE(fin, appels - 2) << "appel " << n;
                break;
            }
        }
        EXPECT_GE(n, appels - 1) << "arrêté à chacun des appels";
        // Run again over a complete one: still one copy of everything.
        verifier_apres(t, dossier, siens, 0);
    }

    pannes::Entreprise entreprise_;
    std::int64_t facture_ = 0;
};

}  // namespace

TEST_F(RestesEcriture, ClasseurArreteAChaqueAppel) {
    arreter_a_chaque_appel({"classeur", "Rapport.xlsx",
                            [](bd::Connexion& c, const fs::path& d) {
                                rapport_xlsx::generer(c, DU, AU, d, {rapport_xlsx::TOUS.begin(), rapport_xlsx::TOUS.end()},
                                                      "Rapport.xlsx");
                            },
                            seul("Rapport.xlsx")});
}

TEST_F(RestesEcriture, PdfDeLApercuArreteAChaqueAppel) {
    const std::int64_t facture = facture_;
    arreter_a_chaque_appel({"PDF", "Facture.pdf",
                            [facture](bd::Connexion& c, const fs::path& d) {
                                app::apercu::ApercuFacture apercu(c, facture);
                                apercu._ecrire_pdf(d / "Facture.pdf");
                            },
                            seul("Facture.pdf")});
}

TEST_F(RestesEcriture, CsvArreteAChaqueAppel) {
    arreter_a_chaque_appel({"CSV", "Mes clients.csv",
                            [](bd::Connexion& c, const fs::path& d) { echange::exporter(c, "clients", d / "Mes clients.csv"); },
                            seul("Mes clients.csv")});
}

// The package: a run stopped at any moment leaves the package folder with
// the user's files as they were, and the next run puts a whole package
// there, one copy of the base among it, the user's files carried over; its
// PDFs folder holds the documents' PDFs alone.
TEST_F(RestesEcriture, PaquetArreteAChaqueAppel) {
    arreter_a_chaque_appel(
        {"paquet", "LISEZMOI.txt",
         // One drawing thread: the calls to the disk then come in one order,
         // so that each run stops at the same one.
         [](bd::Connexion& c, const fs::path&) {
             paquet_comptable::preparer(c, DU, AU, app::rapports::ecrire_pdf_document, {}, std::nullopt, 1);
         },
         [](bd::Connexion& c, const fs::path& d, const std::set<std::string>&) {
             std::set<std::string> pdfs;
             for (const auto& doc : paquet_comptable::documents(c, DU, AU)) pdfs.insert(doc.fichier);
             EXPECT_EQ(noms_dans(d / paquet_comptable::SOUS_DOSSIER_PDF), pdfs);
             // A package made again replaces the one there whole: one copy.
             const std::string copie = "Donnees au " + horloge::aujourdhui().toString(Qt::ISODate).toStdString() + ".db";
             EXPECT_NO_THROW(bd::verifier_sauvegarde(d / copie));
             // No folder of the work is left beside the package.
             for (const std::string& n : noms_dans(d.parent_path())) {
                 EXPECT_FALSE(n.starts_with(".")) << n;
             }
             return std::set<std::string>{d.filename().string() + " — Rapport.xlsx",
                                          std::string(paquet_comptable::SOUS_DOSSIER_PDF), "LISEZMOI.txt", copie};
         },
         true});
}

// The spreadsheet library's scratch files are made in the program's scratch
// folder, inside its data folder, and nowhere outside the test's own folder
// (the system's temporary folder included); a folder left by a run that was
// killed goes with the next write, one that a run still at work holds stays,
// and so does a file of the user's; once nothing is left, the folder goes.
TEST_F(RestesEcriture, ClasseurTravailleDansLeDossierDuProgramme) {
    const fs::path brouillons = chemins::dossier_brouillons();
    test::ecrire_fichier(brouillons / "brouillon-tue123" / "tmp.AbCdEfGhIj", "");
    test::ecrire_fichier(brouillons / "brouillon-vivant" / "tmp.KlMnOpQrSt", "");
    test::ecrire_fichier(brouillons / "notes.txt", "à moi");
    std::optional<plateforme::VerrouDossier> tenu = plateforme::VerrouDossier::prendre(brouillons / "brouillon-vivant");
    ASSERT_TRUE(tenu);
    const auto ecrire = [this] {
        bd::Connexion c = ouvrir();
        coupures::armer(0, true);
        rapport_xlsx::generer(c, DU, AU, chemin("Documents"), {rapport_xlsx::TOUS.begin(), rapport_xlsx::TOUS.end()},
                              "Rapport.xlsx");
        coupures::desarmer();
    };
    ecrire();
    const std::string ici = racine().string() + "/";
    int dans_les_brouillons = 0;
    for (const std::string& note : coupures::notes()) {
        const auto deux_points = note.find(':');
        const std::string cible = note.substr(deux_points + 1);
        if (cible.empty() || cible.front() != '/') continue;  // a descriptor
        EXPECT_TRUE(cible.starts_with(ici)) << note;
        if (fs::path(cible).filename().string().starts_with("tmp.")) {
            EXPECT_TRUE(cible.starts_with((brouillons / "brouillon-").string())) << note;
            ++dans_les_brouillons;
        }
    }
    EXPECT_GT(dans_les_brouillons, 0);
    EXPECT_EQ(noms_dans(brouillons), (std::set<std::string>{"brouillon-vivant", "notes.txt"}));
    EXPECT_TRUE(fs::exists(brouillons / "brouillon-vivant" / "tmp.KlMnOpQrSt"));
    EXPECT_EQ(test::lire_fichier(brouillons / "notes.txt"), "à moi");

    tenu.reset();
    fs::remove(brouillons / "notes.txt");
    ecrire();
    EXPECT_FALSE(fs::exists(brouillons));
}
