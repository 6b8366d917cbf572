/*
 * Builds an .xlsx by hand as a zip archive: four small fixed parts, then the shared strings, then
 * a sheet whose cells hold indexes into those strings. index_de computes the indexes instead of
 * looking them up, so no table of strings stays in memory; in return, ecrire_chaines has to write
 * the texts in exactly the order index_de counts them. Text goes out through an Entree, which
 * opens one archive entry, buffers what it receives and closes the entry when destroyed. The
 * archive takes one open entry at a time, so an Entree must be gone before the next is made.
 */
#include "classeur_geant.h"

#include <minizip/zip.h>

#include <array>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace banc {

namespace {

constexpr char NS[] = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
constexpr char REL[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One archive entry written in pieces, flushed every megabyte.
class Entree {
public:
    Entree(zipFile zip, const char* nom) : zip_(zip) {
        zip_fileinfo info{};
        // The last argument asks for zip64, without which an entry could not pass 4 GiB.
        if (zipOpenNewFileInZip64(zip, nom, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                                  1) != ZIP_OK)
            throw std::runtime_error(std::string("entrée impossible : ") + nom);
    }
    // Destructors are noexcept by default and a throw would end the program; noexcept(false) lets
    // a failure of the last flush or of the close reach the caller.
    ~Entree() noexcept(false) {
        vider();
        if (zipCloseFileInZip(zip_) != ZIP_OK) throw std::runtime_error("entrée non fermée");
    }
    Entree& operator<<(const std::string& texte) {
        tampon_ += texte;
        // Tested after the append, so the buffer can pass 1 MiB by the length of one text.
        if (tampon_.size() > 1024 * 1024) vider();
        return *this;
    }

private:
    void vider() {
        if (!tampon_.empty() && zipWriteInFileInZip(zip_, tampon_.data(), static_cast<unsigned>(tampon_.size())) != ZIP_OK)
            throw std::runtime_error("écriture zip impossible");
        tampon_.clear();
    }
    // Borrowed: ecrire_classeur_geant opens the archive and closes it.
    zipFile zip_;
    std::string tampon_;
};

const std::array<const char*, 10> ENTETES = {"Nom",       "Prénom",   "Compagnie", "Adresse", "Ville",
                                             "Province",  "Code postal", "Téléphone", "Courriel", "Note"};
const std::array<const char*, 4> VILLES = {"Québec", "Lévis", "Montréal", "Trois-Rivières"};

// The texts of row `i` (1-based under the headings).
std::array<std::string, 10> rangee(std::uint64_t i) {
    // The city must use the same i % 4 as index_de. The telephone keeps seven digits, from 2000000
    // to 9999999, whatever the row.
    const std::string n = std::to_string(i);
    return {"Nom" + n,
            "Prénom" + n,
            "Compagnie " + n,
            n + " rue des Érables",
            VILLES[i % VILLES.size()],
            "QC",
            "G1R 1N4",
            "418 " + std::to_string(2000000 + i % 8000000),
            "client" + n + "@exemple.ca",
            "Note " + n};
}

// Shared strings: the headings, the four cities, the province, the postal
// code, then seven texts of each row. Their indexes follow from that order.
constexpr std::uint64_t FIXES = ENTETES.size() + VILLES.size() + 2;
// For each column, its place among the seven texts a row has to itself, or a negative code for a
// text shared between rows: -1 the city, -2 the province, -3 the postal code.
constexpr std::array<int, 10> PROPRE = {0, 1, 2, 3, -1, -2, -3, 4, 5, 6};

// Index of a cell's text, rows counted from 1. FIXES is 10 + 4 + 2 = 16, so the name in row 1 is
// 16 and the telephone in row 2 is 16 + 7 + 4 = 27; the city in row 1 is 10 + 1 % 4 = 11.
std::uint64_t index_de(std::uint64_t i, std::size_t colonne) {
    switch (PROPRE[colonne]) {
        case -1: return ENTETES.size() + i % VILLES.size();
        case -2: return ENTETES.size() + VILLES.size();
        case -3: return ENTETES.size() + VILLES.size() + 1;
        default: return FIXES + (i - 1) * 7 + static_cast<std::uint64_t>(PROPRE[colonne]);
    }
}

// The text goes in unescaped, so it must hold no '&' or '<'.
std::string si(const std::string& t) { return "<si><t>" + t + "</t></si>"; }

void ecrire_chaines(zipFile zip, std::uint64_t lignes) {
    Entree e(zip, "xl/sharedStrings.xml");
    e << std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst ") + NS + ">";
    for (const char* t : ENTETES) e << si(t);
    for (const char* t : VILLES) e << si(t);
    e << si("QC") << si("G1R 1N4");
    for (std::uint64_t i = 1; i <= lignes; ++i) {
        const auto r = rangee(i);
        for (std::size_t c = 0; c < r.size(); ++c) {
            // The shared texts were written once above; repeating one here would shift the indexes
            // after it.
            if (PROPRE[c] >= 0) e << si(r[c]);
        }
    }
    e << "</sst>";
}

void ecrire_feuille(zipFile zip, std::uint64_t lignes) {
    Entree e(zip, "xl/worksheets/sheet1.xml");
    e << std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + NS + "><sheetData><row>";
    // The headings open the shared strings, so a heading's index is its column number.
    for (std::size_t c = 0; c < ENTETES.size(); ++c) e << "<c t=\"s\"><v>" + std::to_string(c) + "</v></c>";
    e << "</row>";
    for (std::uint64_t i = 1; i <= lignes; ++i) {
        // Cells carry no reference: their column follows from their order, so a row writes its ten
        // cells and skips none.
        std::string ligne = "<row>";
        for (std::size_t c = 0; c < ENTETES.size(); ++c) ligne += "<c t=\"s\"><v>" + std::to_string(index_de(i, c)) + "</v></c>";
        e << ligne + "</row>";
    }
    e << "</sheetData></worksheet>";
}

// The temporary Entree dies at the end of this statement, which flushes and closes the entry
// before the next one opens.
void ecrire_petite(zipFile zip, const char* nom, const std::string& contenu) { Entree(zip, nom) << contenu; }

}  // namespace

std::uint64_t ecrire_classeur_geant(const fs::path& chemin, const ClasseurGeant& forme) {
    zipFile zip = zipOpen64(chemin.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) throw std::runtime_error("classeur impossible à créer : " + chemin.string());
    const std::string rels = std::string("<?xml version=\"1.0\"?><Relationships "
                                         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    ecrire_petite(zip, "[Content_Types].xml",
                  "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    ecrire_petite(zip, "_rels/.rels",
                  rels + "<Relationship Id=\"rId1\" Type=\"" + REL +
                      "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    ecrire_petite(zip, "xl/workbook.xml",
                  std::string("<?xml version=\"1.0\"?><workbook ") + NS + " xmlns:r=\"" + REL +
                      "\"><sheets><sheet name=\"Clients\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    ecrire_petite(zip, "xl/_rels/workbook.xml.rels",
                  rels + "<Relationship Id=\"rId1\" Type=\"" + REL +
                      "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + REL +
                      "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    ecrire_chaines(zip, forme.lignes);
    ecrire_feuille(zip, forme.lignes);
    // zipClose writes the archive's central directory, so the file's size is read after it.
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("classeur non fermé");
    return fs::file_size(chemin);
}

}  // namespace banc
