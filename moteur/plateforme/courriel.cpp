#include "courriel.h"

#include "moteur/plateforme/plateforme.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <string>

namespace moteur::plateforme {

namespace {

bool sur(unsigned char c, std::string_view garder) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/' || (c < 0x80 && garder.find(static_cast<char>(c)) != std::string_view::npos);
}

// The length of the UTF-8 character that starts with `tete`.
std::size_t longueur_caractere(unsigned char tete) {
    if (tete >= 0xF0) return 4;
    if (tete >= 0xE0) return 3;
    if (tete >= 0xC0) return 2;
    return 1;
}

// Encodes `corps` character by character while it fits in `place`; a cut
// body ends with an encoded "…" (counted in the place).
std::string corps_borne(std::string_view corps, std::size_t place) {
    const std::string entier = pourcent(corps);
    if (entier.size() <= place) return entier;
    static const std::string points = pourcent("…");
    if (place < points.size()) return {};
    std::string coupe;
    for (std::size_t i = 0; i < corps.size();) {
        const std::size_t n = std::min(longueur_caractere(static_cast<unsigned char>(corps[i])), corps.size() - i);
        const std::string morceau = pourcent(corps.substr(i, n));
        if (coupe.size() + morceau.size() + points.size() > place) break;
        coupe += morceau;
        i += n;
    }
    return coupe + points;
}

// A value for one quoted field of Thunderbird's compose text, kept as typed
// but for what its reader takes for the end of a field: U+0001 (its own
// separator of fields) and U+0000 (the end of the argument) are dropped, then
// an apostrophe directly followed by a comma, which would close the field and
// let what follows be read as fields of their own (an attachment included),
// becomes a right single quotation mark.
std::string champ_compose(std::string_view v) {
    std::string sans_controle;
    sans_controle.reserve(v.size());
    for (const char c : v)
        if (c != '\x00' && c != '\x01') sans_controle += c;
    std::string r;
    r.reserve(sans_controle.size());
    for (std::size_t i = 0; i < sans_controle.size(); ++i) {
        if (sans_controle[i] == '\'' && i + 1 < sans_controle.size() && sans_controle[i + 1] == ',') {
            r += "\u2019";
        } else {
            r += sans_controle[i];
        }
    }
    return r;
}

bool executable(const std::filesystem::path& chemin) {
    std::error_code ec;
    return std::filesystem::is_regular_file(chemin, ec) && ::access(chemin.c_str(), X_OK) == 0;
}

}  // namespace

std::string pourcent(std::string_view texte, std::string_view garder) {
    static constexpr std::array<char, 16> HEX = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string r;
    r.reserve(texte.size() * 3);
    for (const char brut : texte) {
        const auto c = static_cast<unsigned char>(brut);
        if (sur(c, garder)) {
            r += brut;
        } else {
            r += '%';
            r += HEX[c >> 4];
            r += HEX[c & 0x0F];
        }
    }
    return r;
}

namespace {

std::string tete_mailto(const Message& m) {
    return "mailto:" + pourcent(m.destinataire, "@") + "?subject=" + pourcent(m.sujet) + "&body=";
}

// What the body may take of a link that starts with `tete`.
std::size_t place_du_corps(const std::string& tete) {
    return tete.size() < LONGUEUR_MAX_MAILTO ? LONGUEUR_MAX_MAILTO - tete.size() : 0;
}

}  // namespace

std::string lien_mailto(const Message& m) {
    const std::string tete = tete_mailto(m);
    return tete + corps_borne(m.corps, place_du_corps(tete));
}

bool corps_entier_dans_le_lien(const Message& m) { return pourcent(m.corps).size() <= place_du_corps(tete_mailto(m)); }

std::string uri_fichier(const std::filesystem::path& chemin) {
    const std::string absolu = std::filesystem::absolute(chemin).generic_string();
    return "file://" + std::string(absolu.starts_with('/') ? "" : "/") + pourcent(absolu);
}

bool automation_courriel_disponible() { return false; }

std::string texte_compose(const Message& m) {
    std::string t = "to='" + champ_compose(m.destinataire) + "',subject='" + champ_compose(m.sujet) + "',body='" +
                    champ_compose(m.corps) + "'";
    if (m.piece_jointe) t += ",attachment='" + uri_fichier(*m.piece_jointe) + "'";
    return t;
}

std::vector<std::string> arguments_thunderbird(const Message& m) { return {"-compose", texte_compose(m)}; }

namespace {

// The profile folders profiles.ini lists in `racine`.
std::vector<std::filesystem::path> profils(const std::filesystem::path& racine) {
    FluxLu ini(racine / "profiles.ini", Liens::suivis);
    std::vector<std::filesystem::path> dossiers;
    bool relatif = true;
    std::string chemin;
    const auto retenir = [&] {
        if (!chemin.empty()) dossiers.push_back(relatif ? racine / chemin : std::filesystem::path(chemin));
        chemin.clear();
        relatif = true;
    };
    for (std::string ligne; std::getline(ini, ligne);) {
        if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
        if (ligne.starts_with('[')) retenir();
        if (ligne.starts_with("IsRelative=")) relatif = ligne != "IsRelative=0";
        if (ligne.starts_with("Path=")) chemin = ligne.substr(5);
    }
    retenir();
    return dossiers;
}

// Whether the profile's preferences name at least one account.
bool profil_a_un_compte(const std::filesystem::path& profil) {
    static const std::string CLE = "user_pref(\"mail.accountmanager.accounts\", \"";
    FluxLu prefs(profil / "prefs.js", Liens::suivis);
    for (std::string ligne; std::getline(prefs, ligne);) {
        const std::size_t ou = ligne.find(CLE);
        if (ou != std::string::npos && ligne.size() > ou + CLE.size() && ligne[ou + CLE.size()] != '"') return true;
    }
    return false;
}

}  // namespace

std::optional<bool> thunderbird_a_un_compte(const std::filesystem::path& personnel) {
    // Its own folder, and those of its snap and flatpak packagings.
    const std::filesystem::path racines[] = {personnel / ".thunderbird", personnel / "snap/thunderbird/common/.thunderbird",
                                             personnel / ".var/app/org.mozilla.Thunderbird/.thunderbird"};
    bool vu = false;
    for (const std::filesystem::path& racine : racines) {
        for (const std::filesystem::path& profil : profils(racine)) {
            vu = true;
            if (profil_a_un_compte(profil)) return true;
        }
    }
    if (!vu) return std::nullopt;
    return false;
}

std::vector<std::filesystem::path> candidats_thunderbird() {
    std::vector<std::filesystem::path> candidats;
    const std::string chemins = variable_env("PATH").value_or("");
    std::size_t debut = 0;
    while (debut <= chemins.size()) {
        const std::size_t fin = std::min(chemins.find(':', debut), chemins.size());
        const std::string dossier = chemins.substr(debut, fin - debut);
        // An empty entry or a relative one would mean the current folder: never searched.
        if (!dossier.empty() && dossier.front() == '/') {
            const std::filesystem::path candidat = std::filesystem::path(dossier) / "thunderbird";
            if (executable(candidat)) candidats.push_back(candidat);
        }
        debut = fin + 1;
    }
    return candidats;
}

}  // namespace moteur::plateforme
