#pragma once
// Helpers shared by the workstation's files (poste.cpp, poste_verrou.cpp,
// poste_garde.cpp, poste_tenue.cpp, poste_textes.cpp). Not for use outside
// them.

#include "moteur/demarrage/poste.h"

#include "moteur/commun/json.h"
#include "moteur/plateforme/ouverture.h"
#include "moteur/plateforme/processus.h"

#include <QtGlobal>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moteur::poste::interne {

inline constexpr char AUTRE_ORDINATEUR[] = "un autre ordinateur";
// A host name has at most 253 characters; a minute's time stamp has 16.
inline constexpr qsizetype LONGUEUR_HOTE = 253;
inline constexpr qsizetype LONGUEUR_MINUTE = 32;

// A member as text for comparison: absent or not text counts as empty.
std::string membre_texte(const Json& record, const char* cle);
std::string en_minuscules(const std::string& s);

// A member of a record another computer wrote (its lock, the base's mark of
// the last workstation) as a sentence may show it: a text on one line, no
// longer than `longueur` characters, as written; nothing for anything else
// (another type, a name of thousands of characters, bytes that are no
// UTF-8), which no computer of ours writes.
std::optional<std::string> montrable(const Json& membre, qsizetype longueur);

// The other computer this process passes for (detail::passer_pour); empty
// for this one.
const std::string& ordinateur_impose();

// The guard of one change of the lock file `fichier`: a file beside it named
// after the content being replaced, so that of all the takers that judged
// that same content, one alone holds it and goes on.
class GardePrise {
public:
    GardePrise(const std::filesystem::path& fichier, const std::string& remplace);
    GardePrise(const GardePrise&) = delete;
    GardePrise& operator=(const GardePrise&) = delete;
    ~GardePrise();

    bool tenue() const { return tenue_.has_value(); }
    // Held by carrying on a guard whose taker died.
    bool reprise() const { return reprise_; }

private:
    // What a guard's name gave: held by this take now, held by another
    // taker at work, or something that is no guard (the next rank is tried).
    enum class Occupation { tenue, par_un_preneur, etrangere };
    Occupation occuper(const std::filesystem::path& garde);
    void garder(const std::filesystem::path& garde, plateforme::Fichier f);

    std::optional<plateforme::Fichier> tenue_;
    std::filesystem::path nom_;
    bool reprise_ = false;
    std::vector<std::filesystem::path> abandonnees_;
};

// Removes what takes of the lock `fichier` that were cut short left beside
// it (guards, temporary files) and that no run holds. Never fails.
void retirer_restes_de_prise(const std::filesystem::path& fichier);

// ------------------------------------------------------------ this run's holds
// (poste_tenue.cpp) Each is named by the lock file `fichier` it backs.

// This run's byte held on the company's folder (taken when it is not, or no
// longer on the folder at that name); false where the system keeps no such
// holds. Creates nothing. The folder as it stands is remembered either way.
bool tenir_dossier(const std::filesystem::path& fichier);
// This run's byte held in the life file beside the lock, made when absent
// (or taken again on the file now at its name, when the one held was
// removed, renamed or replaced); false where it cannot be.
bool tenir_fichier_de_vie(const std::filesystem::path& fichier);
// Lets both go.
void lacher(const std::filesystem::path& fichier) noexcept;

// This run holds its byte on the company's folder, and the folder at that
// name is still the one it holds.
bool dossier_tenu(const std::filesystem::path& fichier);
// The company's folder was moved, renamed or replaced since this run took
// it: the folder at its name is not the one it took.
bool dossier_deplace(const std::filesystem::path& fichier);

// Another run holds a byte beside this lock (this run's own never counts):
// on the company's folder (`ici`: a run of this computer), or in the life
// file only (a run this computer cannot place: another computer whose share
// passes its holds on, or an earlier version).
struct Autrui {
    bool ici = false;
    bool ailleurs = false;
    bool tenu() const { return ici || ailleurs; }
};
Autrui autrui(const std::filesystem::path& fichier);

// The life file beside the lock `fichier`; the company's folder.
std::filesystem::path fichier_vie(const std::filesystem::path& fichier);
inline std::filesystem::path dossier_de(const std::filesystem::path& fichier) { return fichier.parent_path(); }

}  // namespace moteur::poste::interne
