// The year-end package drawn by several threads: the same files and bytes as
// drawn by one, every document reported once, and a cancel in the middle that
// leaves no file half written and no package announced complete.

#include "support/fenetre_test.h"
#include "support/societe_exemple.h"

#include "app/commun/logo_outils.h"
#include "app/rapports/document_pdf.h"

#include "moteur/rapports/paquet_comptable.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <map>
#include <set>
#include <stdexcept>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

constexpr char DU[] = "2025-01-01";
constexpr char AU[] = "2025-12-31";
const QDate JOUR(2026, 6, 15);

// Every file under `dossier`, by its path inside it, with its bytes; a PDF's
// creation date (the moment it was drawn) is blanked.
std::map<std::string, std::string> contenu(const fs::path& dossier) {
    static const QRegularExpression date_creation(QStringLiteral(R"(/CreationDate \(D:[^)]*\))"));
    std::map<std::string, std::string> fichiers;
    for (const auto& e : fs::recursive_directory_iterator(dossier)) {
        if (!e.is_regular_file()) continue;
        std::string octets = test::lire_fichier(e.path());
        if (e.path().extension() == ".pdf") {
            octets = QString::fromLatin1(octets.data(), static_cast<qsizetype>(octets.size()))
                         .replace(date_creation, QStringLiteral("/CreationDate ()"))
                         .toLatin1()
                         .toStdString();
        }
        fichiers.emplace(fs::relative(e.path(), dossier).string(), std::move(octets));
    }
    return fichiers;
}

class PaquetParallele : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        test::remplir_atelier_lune(base());
        logo_sur_les_documents();
        base().commit();
        docs = paquet_comptable::documents(base(), DU, AU);
    }

    // A real image frozen on the year's documents, so that the threads also
    // decode and place it.
    void logo_sur_les_documents() {
        QImage image(120, 60, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter peintre(&image);
        peintre.fillRect(10, 10, 100, 40, QColor(QStringLiteral("#2563EB")));
        peintre.end();
        const fs::path fichier = chemin("logo.png");
        ASSERT_TRUE(image.save(QString::fromStdString(fichier.string())));
        const auto logo = app::logo_outils::enregistrer(base(), fichier);
        ASSERT_TRUE(logo);
        base().executer("UPDATE facture SET logo_id_fige=? WHERE date_emission BETWEEN ? AND ?", {*logo, DU, AU});
    }

    paquet_comptable::Paquet preparer(unsigned fils, const paquet_comptable::Progression& progression = {}) {
        return paquet_comptable::preparer(base(), DU, AU, app::rapports::ecrire_pdf_document, progression, JOUR, fils);
    }

    std::vector<paquet_comptable::DocumentPaquet> docs;
};

TEST_F(PaquetParallele, PlusieursFilsDonnentLesMemesFichiersQuUnSeul) {
    ASSERT_GE(docs.size(), 6u);
    const fs::path un_fil = chemin("un_fil");
    {
        const paquet_comptable::Paquet p = preparer(1);
        EXPECT_EQ(p.pdfs.size(), docs.size());
        fs::rename(p.dossier, un_fil);
    }
    std::vector<std::string> annonces;
    std::set<int> rangs;
    const paquet_comptable::Paquet p = preparer(4, [&](const paquet_comptable::Avancement& a) {
        // Each PDF drawn is reported once, on the preparing thread, the bar
        // moving by one.
        if (a.etape != paquet_comptable::Avancement::Etape::Pdf) return;
        EXPECT_EQ(a.valeur, 1 + a.n);
        EXPECT_EQ(a.nb_pdf, static_cast<int>(docs.size()));
        rangs.insert(a.n);
        annonces.push_back(a.numero);
    });
    EXPECT_EQ(rangs.size(), docs.size());
    std::multiset<std::string> attendus;
    for (const auto& d : docs) attendus.insert(d.numero);
    EXPECT_EQ(std::multiset<std::string>(annonces.begin(), annonces.end()), attendus);

    // Same names, same bytes: the PDFs, the workbook, the copy, the read-me.
    const auto seul = contenu(un_fil);
    const auto paralleles = contenu(p.dossier);
    ASSERT_EQ(paralleles.size(), seul.size());
    EXPECT_EQ(seul.size(), docs.size() + 3);
    for (const auto& [nom, octets] : seul) {
        SCOPED_TRACE(nom);
        ASSERT_TRUE(paralleles.count(nom));
        EXPECT_TRUE(paralleles.at(nom) == octets);
    }
    // The PDFs are drawn, not empty shells: the logo is in them.
    for (const auto& d : docs) {
        const std::string pdf = test::lire_fichier(p.dossier / "Factures PDF" / fs::path(d.fichier));
        EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos) << d.fichier;
    }
}

TEST_F(PaquetParallele, UnArretEnCoursNeLaisseRienAMoitie) {
    ASSERT_GE(docs.size(), 6u);
    struct Arret : std::runtime_error {
        Arret() : std::runtime_error("arrêt") {}
    };
    int pdf_annonces = 0;
    const auto arreter_au_deuxieme = [&](const paquet_comptable::Avancement& a) {
        if (a.etape == paquet_comptable::Avancement::Etape::Pdf && ++pdf_annonces == 2) throw Arret();
    };
    EXPECT_THROW(preparer(3, arreter_au_deuxieme), Arret);
    const fs::path dossier = paquet_comptable::dossier(base(), DU, AU);
    // Once the PDFs under way are finished, what was made goes: no package
    // folder, nothing of the work beside where it would go, no thread left
    // writing there.
    EXPECT_FALSE(fs::exists(dossier));
    EXPECT_TRUE(fs::is_empty(dossier.parent_path()));

    // Run again, the package is whole.
    const paquet_comptable::Paquet p = preparer(3);
    EXPECT_EQ(p.pdfs.size(), docs.size());
    EXPECT_TRUE(fs::exists(p.lisezmoi));
}

TEST_F(PaquetParallele, DesFilsQuiNePeuventLireLaBaseFontEchouerLePaquet) {
    // The threads open the base by its name: gone from the disk (the
    // program's own connection keeps it open), none of them can, and the
    // package fails with the reason instead of waiting for them forever.
    fs::remove(base().chemin());
    int pdf_annonces = 0;
    EXPECT_THROW(preparer(3, [&](const paquet_comptable::Avancement& a) {
                     if (a.etape == paquet_comptable::Avancement::Etape::Pdf) ++pdf_annonces;
                 }),
                 ErreurBD);
    EXPECT_EQ(pdf_annonces, 0);
    const fs::path dossier = paquet_comptable::dossier(base(), DU, AU);
    EXPECT_FALSE(fs::exists(dossier));
    EXPECT_TRUE(fs::is_empty(dossier.parent_path()));
}

}  // namespace
