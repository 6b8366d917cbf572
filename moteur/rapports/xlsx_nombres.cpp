/*
 * Rewrites a finished xlsx archive so that each number in its sheets is the shortest text that
 * reads back as the same double. reecrire copies the archive part by part into a temporary
 * neighbour and renames that over the original once it is complete. Sheet parts pass through
 * nombres_exacts on the way, and the other parts keep their content. The workbook writer calls it
 * after the library has closed its file and before that file takes its real name, so a failure
 * here reaches the user as a failed save.
 */
#include "moteur/rapports/xlsx_nombres.h"

#include "moteur/commun/erreurs.h"
#include "moteur/plateforme/plateforme.h"

#include "moteur/plateforme/archives.h"
#include "moteur/plateforme/pannes_disque.h"

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::xlsx_nombres {

namespace {

// The cell's opening tag says whether it holds a number: no type, or "n".
bool cellule_nombre(std::string_view balise) {
    // The leading space makes this a whole attribute name. Two characters are compared so that the
    // closing quote counts: t="n" passes, while t="s" and t="str" do not.
    const auto t = balise.find(" t=\"");
    return t == std::string_view::npos || balise.substr(t + 4, 2) == "n\"";
}

// The shortest text of the same real; none when `texte` is not one number.
std::optional<std::string> plus_court(std::string_view texte) {
    // from_chars and to_chars ignore the locale, so the decimal mark stays a point. The text must
    // be consumed to its end, or it is left as it was. For example, 0.10000000000000001 and 0.1
    // read as the same double, so the first becomes 0.1.
    double valeur = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    if (erreur != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
    std::array<char, 32> tampon{};
    const auto ecrit = std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur);
    return std::string(tampon.data(), ecrit.ptr);
}

struct FermeLecture {
    void operator()(void* z) const { unzClose(z); }
};
// Serves only when an exception leaves the output open; the normal path releases the handle first.
struct FermeEcriture {
    void operator()(void* z) const { zipClose(z, nullptr); }
};

// The reason and the disk failure travel separately in the exception, because
// Classeur::enregistrer rebuilds the message around the workbook's real name. With no disk failure
// given, it examines the disk itself.
[[noreturn]] void echec(const fs::path& classeur, const std::string& raison, PanneDisque panne = PanneDisque::aucune) {
    throw ErreurFichier("Impossible d'enregistrer « " + classeur.string() + " » : " + raison, classeur, raison, panne);
}

std::string lire_entree(void* z, const fs::path& classeur) {
    if (unzOpenCurrentFile(z) != UNZ_OK) echec(classeur, "archive illisible");
    std::string donnees;
    std::array<char, 65536> tampon{};
    for (int n = 0; (n = unzReadCurrentFile(z, tampon.data(), static_cast<unsigned>(tampon.size()))) != 0;) {
        if (n < 0) {
            unzCloseCurrentFile(z);
            echec(classeur, "archive illisible");
        }
        donnees.append(tampon.data(), static_cast<std::size_t>(n));
    }
    // Closing after a full read is where minizip reports a checksum mismatch, so this result
    // matters as much as the reads.
    if (unzCloseCurrentFile(z) != UNZ_OK) echec(classeur, "archive illisible");
    return donnees;
}

bool est_feuille(std::string_view nom) {
    // 14 is the length of "xl/worksheets/": a further slash means a subfolder, not a sheet.
    return nom.starts_with("xl/worksheets/") && nom.ends_with(".xml") && nom.find('/', 14) == std::string_view::npos;
}

}  // namespace

std::string nombres_exacts(const std::string& xml) {
    constexpr auto rien = std::string::npos;
    std::string resultat;
    resultat.reserve(xml.size());
    std::size_t copie = 0;  // xml up to here is in the result
    for (std::size_t pos = xml.find("<c "); pos != rien; pos = xml.find("<c ", pos)) {
        const std::size_t fin_balise = xml.find('>', pos);
        if (fin_balise == rien) break;
        const std::string_view balise(xml.data() + pos, fin_balise - pos);
        pos = fin_balise + 1;
        // pos is already past the tag, so each continue resumes the search after it. A self-closed
        // cell has no value to rewrite.
        if (xml[fin_balise - 1] == '/' || !cellule_nombre(balise)) continue;
        const std::size_t fin_cellule = xml.find("</c>", pos);
        const std::size_t v = xml.find("<v>", pos);
        // A <v> found beyond </c> belongs to a later cell, and this one is empty.
        if (fin_cellule == rien || v == rien || v > fin_cellule) continue;
        const std::size_t debut = v + 3;
        const std::size_t fin = xml.find("</v>", debut);
        if (fin == rien || fin > fin_cellule) continue;
        if (const std::optional<std::string> court = plus_court(std::string_view(xml).substr(debut, fin - debut))) {
            // Copies what lies between the last replaced number and this one. In <c
            // r="A1"><v>0.10000000000000001</v></c>, the first 13 characters are copied, then 0.1,
            // and copie moves to </v>, which goes out with the next copy or the tail.
            resultat.append(xml, copie, debut - copie);
            resultat += *court;
            copie = fin;
        }
        pos = fin_cellule;
    }
    resultat.append(xml, copie, rien);
    return resultat;
}

namespace {

// One part of the archive copied to `sortie`, its date kept.
void copier_entree(void* entree, void* sortie, const fs::path& classeur) {
    unz_file_info64 info{};
    std::array<char, 512> nom{};
    if (unzGetCurrentFileInfo64(entree, &info, nom.data(), static_cast<uLong>(nom.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        echec(classeur, "archive illisible");
    std::string donnees = lire_entree(entree, classeur);
    if (est_feuille(nom.data())) donnees = nombres_exacts(donnees);
    zip_fileinfo zi{};
    // minizip uses this packed date when it is not zero and falls back on the separate fields
    // otherwise, so both are filled.
    zi.dosDate = info.dosDate;
    zi.tmz_date.tm_sec = info.tmu_date.tm_sec;
    zi.tmz_date.tm_min = info.tmu_date.tm_min;
    zi.tmz_date.tm_hour = info.tmu_date.tm_hour;
    zi.tmz_date.tm_mday = info.tmu_date.tm_mday;
    zi.tmz_date.tm_mon = info.tmu_date.tm_mon;
    zi.tmz_date.tm_year = info.tmu_date.tm_year;
    if (zipOpenNewFileInZip64(sortie, nom.data(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, donnees.size() >= 0xffffffffu ? 1 : 0) != ZIP_OK ||
        zipWriteInFileInZip(sortie, donnees.data(), static_cast<unsigned>(donnees.size())) != ZIP_OK ||
        zipCloseFileInZip(sortie) != ZIP_OK)
        echec(classeur, "écriture impossible");
}

}  // namespace

void reecrire(const fs::path& classeur) {
    // Ends like every file being written, so that a start after a kill
    // clears it with the rest.
    const fs::path temporaire = classeur.parent_path() / (classeur.filename().string() + ".nombres.en_cours");
    // The system's refusal to open either archive, in the program's words.
    const auto ouvrir = [&](const auto& ouverture) {
        try {
            return ouverture();
        } catch (const fs::filesystem_error& e) {
            echec(classeur, plateforme::raison_en_francais(e.code()), plateforme::panne_disque(e.code()));
        }
    };
    // The archive handles live inside this block, so a failure closes both before the handler
    // removes the temporary file.
    try {
        const plateforme::FichierTenu tenu(temporaire);
        const std::unique_ptr<void, FermeLecture> entree(ouvrir([&] { return plateforme::ouvrir_archive_lue(classeur); }));
        if (!entree) echec(classeur, "archive illisible");
        std::unique_ptr<void, FermeEcriture> sortie(ouvrir([&] { return plateforme::ouvrir_archive_ecrite(temporaire); }));
        if (!sortie) echec(classeur, "écriture impossible");
        // The end of the list has its own code, so a damaged directory is not mistaken for the
        // last part.
        for (int r = unzGoToFirstFile(entree.get()); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(entree.get())) {
            if (r != UNZ_OK) echec(classeur, "archive illisible");
            copier_entree(entree.get(), sortie.get(), classeur);
        }
        // Closing writes the archive's central directory, so it must succeed before the rename.
        // release prevents a second close by the deleter, which would also drop the result.
        if (zipClose(sortie.release(), nullptr) != ZIP_OK) echec(classeur, "écriture impossible");
        std::error_code erreur;
        fs::rename(temporaire, classeur, erreur);
        if (erreur) echec(classeur, plateforme::raison_en_francais(erreur), plateforme::panne_disque(erreur));
    } catch (...) {
        // The error code overload keeps a failed removal from replacing the exception being
        // rethrown.
        std::error_code ignore;
        fs::remove(temporaire, ignore);
        throw;
    }
}

}  // namespace moteur::xlsx_nombres
