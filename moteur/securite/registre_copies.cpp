#include "moteur/securite/registre_copies.h"

#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::registre_copies {

namespace {

// A record lists a few dozen files.
constexpr std::uintmax_t TAILLE_MAX_REGISTRE = 1024 * 1024;
// What `empreinte` reads at each end of a file.
constexpr std::uintmax_t OCTETS_LUS = 1024 * 1024;
// A temporary file recorded this long ago belongs to a run that died.
constexpr std::chrono::hours AGE_RESTE_PERIME{1};
constexpr char MODELE_SYSTEME[] = "XXXXXX";

std::int64_t maintenant() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

fs::file_type type_de(const fs::path& chemin) {
    std::error_code ec;
    return fs::symlink_status(chemin, ec).type();
}

Json en_json(const Registre& r) {
    Json copies = Json::array();
    for (const Copie& c : r.copies) copies.push_back(Json{{"nom", c.nom}, {"octets", c.octets}, {"empreinte", c.empreinte}});
    Json en_cours = Json::array();
    for (const EnCours& e : r.en_cours) en_cours.push_back(Json{{"nom", e.nom}, {"depuis", e.depuis}});
    return Json{{"copies", copies}, {"en_cours", en_cours}};
}

Registre depuis_json(const Json& j) {
    Registre r;
    for (const Json& c : j.at("copies")) {
        r.copies.push_back({c.at("nom").get<std::string>(), c.at("octets").get<std::uintmax_t>(),
                            c.at("empreinte").get<std::string>()});
    }
    for (const Json& e : j.at("en_cours")) r.en_cours.push_back({e.at("nom").get<std::string>(), e.at("depuis").get<std::int64_t>()});
    return r;
}

// A name recorded for a temporary file, or the system's model of it.
bool designe(const std::string& modele, const std::string& nom) {
    const std::size_t n = sizeof(MODELE_SYSTEME) - 1;
    if (modele.size() <= n || !modele.ends_with(MODELE_SYSTEME)) return nom == modele;
    return nom.size() == modele.size() && nom.compare(0, modele.size() - n, modele, 0, modele.size() - n) == 0;
}

void modifier(const fs::path& dossier, const auto& changement) {
    Registre r = lire(dossier);
    changement(r);
    ecrire(dossier, r);
}

}  // namespace

bool fichier_simple(const fs::path& chemin) { return type_de(chemin) == fs::file_type::regular; }

bool dossier_simple(const fs::path& chemin) { return type_de(chemin) == fs::file_type::directory; }

Registre lire(const fs::path& dossier) {
    const fs::path chemin = dossier / NOM_REGISTRE;
    if (!fichier_simple(chemin)) return {};
    try {
        return depuis_json(json_lire(plateforme::lire_fichier_borne(chemin, TAILLE_MAX_REGISTRE)));
    } catch (const std::exception&) {
        // An unreadable record lists nothing: nothing is then taken for ours.
        return {};
    }
}

void ecrire(const fs::path& dossier, const Registre& r) {
    const fs::path chemin = dossier / NOM_REGISTRE;
    if (r.copies.empty() && r.en_cours.empty()) {
        std::error_code ec;
        if (fichier_simple(chemin)) fs::remove(chemin, ec);
        return;
    }
    // Lost at a power cut, a record only leaves copies unlisted: kept, never
    // deleted.
    plateforme::ecrire_fichier_remplacable(chemin, json_texte(en_json(r), FormeJson{1, false}));
}

std::string empreinte(const fs::path& fichier) {
    const auto echec = [&] {
        return fs::filesystem_error("lecture impossible", fichier, std::make_error_code(std::errc::io_error));
    };
    std::ifstream f(fichier, std::ios::binary);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::error_code ec;
    const std::uintmax_t taille = fs::file_size(fichier, ec);
    if (!f || ec || !ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw echec();
    const std::string entete = std::to_string(taille) + "\n";
    if (EVP_DigestUpdate(ctx.get(), entete.data(), entete.size()) != 1) throw echec();
    std::vector<char> tampon(static_cast<std::size_t>(std::min(taille, 2 * OCTETS_LUS)));
    // The head, then the tail where they do not overlap.
    const auto lire = [&](std::uintmax_t debut, std::size_t n, char* ou) {
        f.seekg(static_cast<std::streamoff>(debut));
        if (!f.read(ou, static_cast<std::streamsize>(n))) throw echec();
    };
    const std::size_t tete = static_cast<std::size_t>(std::min(taille, OCTETS_LUS));
    lire(0, tete, tampon.data());
    if (tampon.size() > tete) lire(taille - (tampon.size() - tete), tampon.size() - tete, tampon.data() + tete);
    if (EVP_DigestUpdate(ctx.get(), tampon.data(), tampon.size()) != 1) throw echec();
    std::array<unsigned char, EVP_MAX_MD_SIZE> somme{};
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx.get(), somme.data(), &n) != 1) throw echec();
    static const char HEX[] = "0123456789abcdef";
    std::string r;
    for (unsigned int i = 0; i < n; ++i) {
        r += HEX[somme[i] >> 4];
        r += HEX[somme[i] & 0xF];
    }
    return r;
}

bool de_la_bonne_taille(const fs::path& dossier, const Copie& c) {
    const fs::path f = dossier / c.nom;
    std::error_code ec;
    return fichier_simple(f) && fs::file_size(f, ec) == c.octets && !ec;
}

bool intacte(const fs::path& dossier, const Copie& c) {
    try {
        return de_la_bonne_taille(dossier, c) && empreinte(dossier / c.nom) == c.empreinte;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

Copie decrire(const fs::path& fichier) { return {fichier.filename().string(), fs::file_size(fichier), empreinte(fichier)}; }

void ajouter(Registre& r, const Copie& c) {
    std::erase_if(r.copies, [&](const Copie& k) { return k.nom == c.nom; });
    r.copies.push_back(c);
}

}  // namespace

void noter_copie(const fs::path& fichier) {
    const Copie c = decrire(fichier);
    modifier(fichier.parent_path(), [&](Registre& r) { ajouter(r, c); });
}

Ecriture::Ecriture(const fs::path& temporaire) : temporaire_(temporaire) {
    modifier(temporaire_.parent_path(), [&](Registre& r) {
        r.en_cours.push_back({temporaire_.filename().string(), maintenant()});
    });
}

void Ecriture::terminer(const fs::path& fichier) {
    const Copie c = decrire(fichier);
    modifier(temporaire_.parent_path(), [&](Registre& r) {
        ajouter(r, c);
        std::erase_if(r.en_cours, [&](const EnCours& e) { return e.nom == temporaire_.filename().string(); });
    });
    termine_ = true;
}

Ecriture::~Ecriture() {
    if (termine_) return;
    try {
        modifier(temporaire_.parent_path(), [&](Registre& r) {
            std::erase_if(r.en_cours, [&](const EnCours& e) { return e.nom == temporaire_.filename().string(); });
        });
    } catch (...) {
        // Left recorded: the clean-up of a later run forgets it.
    }
}

void retirer_restes(const fs::path& dossier) {
    Registre r = lire(dossier);
    const std::int64_t limite = maintenant() - std::chrono::duration_cast<std::chrono::seconds>(AGE_RESTE_PERIME).count();
    const auto perime = [&](const EnCours& e) { return e.depuis < limite; };
    if (std::none_of(r.en_cours.begin(), r.en_cours.end(), perime)) return;
    std::vector<fs::path> restes;
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (std::any_of(r.en_cours.begin(), r.en_cours.end(), [&](const EnCours& e) { return perime(e) && designe(e.nom, nom); })) {
            restes.push_back(it->path());
        }
    }
    for (const fs::path& reste : restes) {
        std::error_code ignore;
        if (fichier_simple(reste)) fs::remove(reste, ignore);
    }
    std::erase_if(r.en_cours, perime);
    ecrire(dossier, r);
}

}  // namespace moteur::registre_copies
