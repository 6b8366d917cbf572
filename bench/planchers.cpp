/*
 * Does by hand the bare work that the benchmarks compare with the engine's own calls. The database
 * floors open their file through `ouvrir`, which applies the raw key when there is one; that key
 * is what `activer_coffre` returns. The PDF floor stands apart and draws its texts straight
 * through Qt. Failed checks are thrown as exceptions, so a broken run yields no time.
 */
#include "planchers.h"

#include "moteur/commun/polices.h"
#include "moteur/plateforme/memoire.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
namespace coffre = moteur::coffre;

namespace banc {

namespace {

bd::Connexion ouvrir(const fs::path& base, bool lecture_seule, const std::optional<std::string>& cle) {
    bd::Connexion c = bd::Connexion::ouvrir(base, lecture_seule);
    // The key goes in right after opening, because SQLCipher needs it before the first statement
    // that reads the file.
    if (cle) bd::appliquer_cle_brute(c.brut(), *cle);
    return c;
}

}  // namespace

std::string activer_coffre(const fs::path& base) {
    // The order matters: the vault must exist before it can be unlocked, and unlocking gives the
    // master key that the encryption takes.
    coffre::creer(MOT_DE_PASSE);
    const std::optional<std::string> cle = coffre::deverrouiller(std::string_view(MOT_DE_PASSE));
    if (!cle) throw std::runtime_error("le coffre ne s'ouvre pas avec son mot de passe");
    coffre::chiffrer_base(base, *cle);
    return *cle;
}

void deriver_une_cle() {
    // A constant salt is enough here: the derived key is thrown away, and scrypt's cost comes from
    // its parameters.
    const std::vector<unsigned char> sel(16, 0x5A);
    coffre::deriver_scrypt(MOT_DE_PASSE, sel, coffre::PARAMS_SCRYPT, 32);
}

void ouvrir_et_verifier(const fs::path& base, const std::optional<std::string>& cle) {
    bd::Connexion c = ouvrir(base, true, cle);
    // SQLite answers with the single text "ok" when it finds nothing wrong; any other text
    // describes damage.
    if (c.valeur("PRAGMA quick_check").texte() != "ok") throw std::runtime_error("base abîmée : " + base.string());
    c.valeur("PRAGMA user_version");
}

void copie_verifiee(const fs::path& source, const fs::path& cible, const std::optional<std::string>& cle) {
    fs::copy_file(source, cible, fs::copy_options::overwrite_existing);
    moteur::plateforme::synchroniser_fichier(cible);
    // The copy is byte for byte, so the source's key opens it too.
    ouvrir_et_verifier(cible, cle);
}

void exporter(const fs::path& source, const std::optional<std::string>& cle_source, const fs::path& cible,
              const std::string& cle_cible) {
    // Opened for writing, since SQLite gives an attached database the access mode of the main
    // connection.
    bd::Connexion c = ouvrir(source, false, cle_source);
    // The x'...' form makes SQLCipher take the hex digits as the key itself, without deriving one
    // from a passphrase: ab12 is sent as x'ab12'.
    c.executer("ATTACH DATABASE ? AS cible KEY ?",
               {cible.string(), cle_cible.empty() ? std::string() : "x'" + cle_cible + "'"});
    c.executer("SELECT sqlcipher_export('cible')");
    c.executer("DETACH DATABASE cible");
}

void tableau_au_peintre(const fs::path& pdf, const std::vector<std::vector<QString>>& lignes, bool paysage) {
    const moteur::plateforme::MemoireGardee memoire;
    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(QString::fromStdString(pdf.string()));
    imprimante.setPageSize(QPageSize(QPageSize::Letter));
    imprimante.setPageOrientation(paysage ? QPageLayout::Landscape : QPageLayout::Portrait);
    imprimante.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    // Starting the painter starts the document, so format, file name and page layout are set
    // before it.
    QPainter peintre(&imprimante);
    const QFont police = moteur::polices::police(9);
    peintre.setFont(police);
    // Measured against the printer, so heights come out in its pixels and not the screen's.
    const QFontMetricsF fm(police, &imprimante);
    const QSizeF page = imprimante.pageLayout().paintRectPixels(imprimante.resolution()).size();
    // Four pixels at 96 dpi, scaled to the printer: at 1200 dpi this makes 50.
    const double retrait = 4 * imprimante.resolution() / 96.0;
    const double hauteur = fm.height() + 2 * retrait;
    double y = 0;
    for (const std::vector<QString>& ligne : lignes) {
        // Tested before drawing, so a row that would cross the bottom edge moves whole to the next
        // page.
        if (y + hauteur > page.height()) {
            imprimante.newPage();
            y = 0;
        }
        // The floor of 1 avoids dividing by zero on an empty row, which still takes its height.
        const double largeur = page.width() / static_cast<double>(std::max<std::size_t>(ligne.size(), 1));
        for (std::size_t c = 0; c < ligne.size(); ++c) {
            // `drawText` places the baseline, not the top, hence the added ascent.
            if (!ligne[c].isEmpty()) peintre.drawText(QPointF(c * largeur + retrait, y + retrait + fm.ascent()), ligne[c]);
        }
        y += hauteur;
    }
    // Ended explicitly so that a failure can be thrown; the destructor would say nothing.
    if (!peintre.end()) throw std::runtime_error("PDF non écrit : " + pdf.string());
}

}  // namespace banc
