/*
 * Turns the machine's memory, core count and screen height into a list of reasons to propose the
 * light mode, and keeps the user's answer in the base. Measuring and choosing stay apart: a
 * profile never switches the mode on, and the list limit follows the stored choice alone. A
 * measure that fails or is unknown adds no reason, so it cannot trigger the offer.
 */
#include "moteur/stockage/machine.h"

#include "moteur/commun/pluriel.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/config.h"

#include <array>
#include <charconv>
#include <cmath>

namespace moteur::machine {

namespace {

// Always with a point, whatever the C library's locale.
std::string une_decimale(double v) {
    std::array<char, 64> b{};
    const auto fin = std::to_chars(b.data(), b.data() + b.size(), v, std::chars_format::fixed, 1).ptr;
    return std::string(b.data(), fin);
}

std::string joindre(const std::vector<std::string>& morceaux, const std::string& sep) {
    std::string r;
    for (std::size_t i = 0; i < morceaux.size(); ++i) {
        if (i > 0) r += sep;
        r += morceaux[i];
    }
    return r;
}

}  // namespace

double _go_depuis_octets(std::uint64_t octets) {
    // Tenths of a power-of-two fraction are exact for any real memory size,
    // so the default rounding mode gives ties to even.
    const double go = static_cast<double>(octets) / 1073741824.0;
    // 8,000,000,000 bytes are about 7.4506 GiB: 74.506 rounds to 75, giving 7.5.
    return std::nearbyint(go * 10.0) / 10.0;
}

std::optional<double> memoire_totale_go() {
    try {
        const auto octets = plateforme::memoire_totale_octets();
        if (!octets) return std::nullopt;
        return _go_depuis_octets(*octets);
    } catch (...) {
        return std::nullopt;
    }
}

Profil _profil_depuis(std::optional<double> ram_go, int coeurs, std::string systeme,
                      std::optional<int> ecran_hauteur) {
    Profil p;
    p.ram_go = ram_go;
    p.coeurs = coeurs;
    p.systeme = std::move(systeme);
    p.ecran_hauteur = ecran_hauteur;
    // Compares the rounded figure, so 3.96 GiB, already 4.0 here, gives no reason. An absent
    // measure gives none either.
    if (ram_go && *ram_go < RAM_MODESTE_GO) p.raisons.push_back(une_decimale(*ram_go) + " Go de mémoire");
    if (coeurs != 0 && coeurs <= COEURS_MODESTES) {
        p.raisons.push_back(pluriel::nombre_de(coeurs, "cœur de processeur", "cœurs de processeur"));
    }
    // 0 counts as unknown, like an absent height; 799 gives a reason, 800 does not.
    if (ecran_hauteur && *ecran_hauteur != 0 && *ecran_hauteur < HAUTEUR_PETITE) {
        p.raisons.push_back("écran de " + std::to_string(*ecran_hauteur) + " pixels de haut");
    }
    // Derived from the reasons, so a modest profile has at least one for the offer to name.
    p.modeste = !p.raisons.empty();
    return p;
}

Profil profil(std::optional<int> ecran_hauteur) {
    int coeurs = 0;
    try {
        coeurs = plateforme::nombre_coeurs();
    } catch (...) {
        // 0 is the unknown value that the core test skips.
        coeurs = 0;
    }
    return _profil_depuis(memoire_totale_go(), coeurs,
                          plateforme::nom_systeme() + " " + plateforme::version_systeme(), ecran_hauteur);
}

// Expects a profile with at least one reason, since the first sentence is built from them.
std::string message_proposition(const Profil& p) {
    const std::vector<std::string> lignes{
        "Votre ordinateur a " + joindre(p.raisons, ", ") + ".",
        "",
        "Zelo va fonctionner — il est fait pour ça. Mais on peut l'alléger un peu",
        "pour qu'il reste bien vif :",
        "",
        "   • les fenêtres s'ouvrent plus petites, ajustées à votre écran",
        "   • les listes affichent moins de lignes à la fois",
        "   • la photo d'écran n'est plus prise automatiquement quand vous",
        "     signalez un problème",
        "",
        "Rien n'est retiré : toutes les fonctions restent là. C'est réversible",
        "en tout temps dans ⚙ Paramètres → Impression et affichage.",
    };
    return joindre(lignes, "\n");
}

void appliquer(bd::Connexion& conn, bool alleger) {
    config::ecrire(conn, CLE_MODE_ALLEGE, alleger);
    // Also commits whatever else is pending on this connection.
    conn.commit();
}

bool allege(bd::Connexion& conn) {
    try {
        return json_vrai(config::lire(conn, CLE_MODE_ALLEGE));
    } catch (...) {
        return false;
    }
}

// A failed read of the choice gives 400, as the mode then counts as off.
int limite_liste(bd::Connexion& conn) { return allege(conn) ? 120 : 400; }

}  // namespace moteur::machine
