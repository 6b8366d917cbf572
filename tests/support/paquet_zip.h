/*
 * Builds archives in memory as ordered lists of part names and contents, then writes such a list
 * to disk through minizip. A test can take the parts of the minimal workbook, change, drop or add
 * some, and pass the result to the writer, which checks neither names nor contents. Markup given
 * by the caller is inserted unescaped, so a test can also plant malformed XML.
 */
#pragma once
// Test helpers that write zip packages by hand: minimal workbooks, damaged
// ones, and archives whose parts are exactly what a test needs.

#include <minizip/zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace test {

using EntreesZip = std::vector<std::pair<std::string, std::string>>;

// Writes the entries (name, content) into a new zip archive, deflated.
inline void ecrire_zip(const std::filesystem::path& chemin, const EntreesZip& entrees) {
    // Create mode starts the archive afresh, so a file already at this path is replaced, not
    // appended to.
    zipFile zip = zipOpen64(chemin.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) throw std::runtime_error("zip impossible");
    for (const auto& [nom, contenu] : entrees) {
        // Left zeroed, the entry's date does not come from the clock.
        zip_fileinfo info{};
        // The order matters: an entry is opened, filled, then closed before the next one, and the
        // first call to fail stops the chain.
        if (zipOpenNewFileInZip64(zip, nom.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, contenu.data(), static_cast<unsigned>(contenu.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("entrée zip impossible");
    }
    // Closing writes the central directory, without which readers cannot find the entries.
    zipClose(zip, nullptr);
}

inline std::string feuille_xml(const std::string& lignes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>" +
           lignes + "</sheetData></worksheet>";
}

// The parts of a minimal workbook of one sheet named "Feuil1".
// `classeur_pr` goes inside <workbook> before <sheets> (for instance a
// <workbookPr date1904="1"/>); empty `chaines` or `styles` leave the part out.
inline EntreesZip classeur_minimal(const std::string& lignes, const std::string& chaines = "",
                                   const std::string& styles = "", const std::string& classeur_pr = "") {
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Left without its closing tag, so that the optional parts below can still add their
    // relationships.
    std::string rels = "<?xml version=\"1.0\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // No content type is declared: the parts are found through relationships, from _rels/.rels to
    // the workbook, then by rId1 to the sheet.
    EntreesZip entrees = {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                        "</Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + " xmlns:r=\"" + rel + "\">" + classeur_pr +
                                "<sheets><sheet name=\"Feuil1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", feuille_xml(lignes)},
    };
    // Part and relationship are added together, so neither exists without the other.
    if (!chaines.empty()) {
        rels += "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        entrees.push_back({"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + ns + ">" + chaines + "</sst>"});
    }
    if (!styles.empty()) {
        // This target starts at the package root, while "sharedStrings.xml" is relative to xl/;
        // both lead into xl/. With styles but no strings, the ids are rId1 and rId3: they need
        // only be unique.
        rels += "<Relationship Id=\"rId3\" Type=\"" + rel + "/styles\" Target=\"/xl/styles.xml\"/>";
        entrees.push_back({"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet " + ns + ">" + styles + "</styleSheet>"});
    }
    entrees.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
    return entrees;
}

}  // namespace test
