#pragma once
// The numbers of a workbook written as they are. The spreadsheet writer
// prints each number with sixteen significant digits, so that 0.07 becomes
// 0.07000000000000001 and 8.46 becomes 8.460000000000001: a reader that does
// not round the text back to the nearest real shows those digits to the
// accountant. Rewritten, every number cell holds the shortest text that
// reads back as the same real ("0.07", "8.46").

#include <filesystem>
#include <string>

namespace moteur::xlsx_nombres {

// A sheet's XML with every number of a number cell (values and formulas'
// results) in its shortest exact form; text, shared-string and other cells
// as they were.
std::string nombres_exacts(const std::string& feuille_xml);

// Rewrites the sheets of the workbook at `classeur` that way, in place: the
// other parts, their order and their dates are kept. Fails with
// ErreurFichier, leaving the file as it was.
void reecrire(const std::filesystem::path& classeur);

}  // namespace moteur::xlsx_nombres
