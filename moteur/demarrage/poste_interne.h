#pragma once
// Helpers shared by the workstation's files (poste.cpp, poste_verrou.cpp,
// poste_garde.cpp). Not for use outside them.

#include "moteur/commun/json.h"
#include "moteur/plateforme/ouverture.h"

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

}  // namespace moteur::poste::interne
