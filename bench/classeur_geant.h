#pragma once
// A client workbook as large as the reader accepts: written part by part
// straight into the archive, so that making it costs the benchmark almost no
// memory of its own.

#include <cstdint>
#include <filesystem>

namespace banc {

struct ClasseurGeant {
    // Rows under the heading row; ten columns each (name, first name,
    // company, address, city, province, postal code, telephone, e-mail,
    // note), every text a shared string, seven of them of that row alone.
    std::uint64_t lignes = 199'999;
};

// Writes the workbook at `chemin` and returns its size in bytes.
std::uint64_t ecrire_classeur_geant(const std::filesystem::path& chemin, const ClasseurGeant& forme = {});

}  // namespace banc
