#include "moteur/securite/registre_copies.h"

#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::registre_copies {

namespace {

// A record lists a few dozen files.
constexpr std::uintmax_t TAILLE_MAX_REGISTRE = 1024 * 1024;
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
    for (const Copie& c : r.copies) copies.push_back(Json{{"nom", c.nom}, {"octets", c.octets}, {"sha256", c.empreinte}});
    Json en_cours = Json::array();
    for (const EnCours& e : r.en_cours) en_cours.push_back(Json{{"nom", e.nom}, {"depuis", e.depuis}});
    return Json{{"copies", copies}, {"en_cours", en_cours}};
}

Registre depuis_json(const Json& j) {
    Registre r;
    for (const Json& c : j.at("copies")) {
        r.copies.push_back({c.at("nom").get<std::string>(), c.at("octets").get<std::uintmax_t>(),
                            c.at("sha256").get<std::string>()});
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
    plateforme::ecrire_fichier_atomique(chemin, json_texte(en_json(r), FormeJson{1, false}));
}

std::string empreinte(const fs::path& fichier) {
    QFile f(QString::fromStdString(fichier.string()));
    if (!f.open(QIODevice::ReadOnly)) {
        throw fs::filesystem_error("lecture impossible", fichier, std::make_error_code(std::errc::io_error));
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f)) throw fs::filesystem_error("lecture impossible", fichier, std::make_error_code(std::errc::io_error));
    return h.result().toHex().toStdString();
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

void noter_copie(const fs::path& fichier) {
    const Copie c{fichier.filename().string(), fs::file_size(fichier), empreinte(fichier)};
    modifier(fichier.parent_path(), [&](Registre& r) {
        std::erase_if(r.copies, [&](const Copie& k) { return k.nom == c.nom; });
        r.copies.push_back(c);
    });
}

Ecriture::Ecriture(const fs::path& temporaire) : temporaire_(temporaire) {
    modifier(temporaire_.parent_path(), [&](Registre& r) {
        r.en_cours.push_back({temporaire_.filename().string(), maintenant()});
    });
}

Ecriture::~Ecriture() {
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
