#pragma once
// Names made from the user's words (a company name) that become one file or
// folder name: the backup folders, the reports and the year-end package use
// the same rule.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace moteur::noms_fichiers {

// What a name becomes when nothing usable is left of it.
inline constexpr char NOM_PAR_DEFAUT[] = "Entreprise";

// The longest cleaned name, in UTF-8 bytes. A file name holds at most 255
// bytes; the callers put a title, dates, an extension or a temporary suffix
// around the cleaned name, so it keeps well under that.
inline constexpr std::size_t OCTETS_MAX = 120;

// `nom` (UTF-8) without the characters that Windows refuses or that separate
// path parts (< > : " / \ | ? *) and without control characters (NUL, line
// breaks, tabs…), trimmed of white space at both ends and of its trailing
// dots and spaces, then cut to at most `octets_max` bytes on a character
// boundary (trailing dots and spaces trimmed again); `si_vide` when nothing
// is left. Nothing else changes, so ".." can never come out as a name.
std::string nettoyer_nom_fichier(std::string_view nom, std::string_view si_vide = NOM_PAR_DEFAUT,
                                 std::size_t octets_max = OCTETS_MAX);

// The PDF name of a document: "Facture F-2026-001.pdf"; a draft has no number
// yet, so its name says "(brouillon)" ("(sans numéro)" for another document
// without one); "DÉMO — " in front in demonstration mode. The whole name
// passes through the cleaner, so a number or a prefix can never name a folder.
std::string nom_pdf_document(std::string_view nom_type, const std::optional<std::string>& numero, bool brouillon,
                             bool demo);

// The name of a file being written before it takes `final`'s name, unique to
// this write: "<final>.<16 hexadecimal digits>.en_cours". Two runs writing
// the same file at the same moment never share it, so neither removes or
// renames the other's work.
std::string nom_en_cours(const std::string& final);
// True when `nom` is such a name for `final`, or the name its numbers are
// rewritten under ("<that name>.nombres.en_cours"): the leftovers of a write
// of `final` that stopped.
bool est_nom_en_cours(const std::string& nom, const std::string& final);

}  // namespace moteur::noms_fichiers
