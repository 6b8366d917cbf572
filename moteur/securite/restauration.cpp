#include "moteur/securite/restauration.h"

#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::restauration {

namespace detail {
std::function<void(std::string_view)> point_de_coupure;
void reinitialiser() { point_de_coupure = nullptr; }
}  // namespace detail

namespace {

constexpr char PLACER[] = "placer";
constexpr char ANNULER[] = "annuler";
// The mark file is tiny; anything bigger is not ours.
constexpr std::uintmax_t TAILLE_MAX_MARQUE = 64 * 1024;

void couper(const std::string& etape) {
    if (detail::point_de_coupure) detail::point_de_coupure(etape);
}

fs::path avec_suffixe(const fs::path& p, const char* s) {
    fs::path r = p;
    r += s;
    return r;
}

// One file of a swap and whether the folder held it before.
struct Element {
    std::string nom;
    bool remplace = false;  // a new version waits under the temporary name
    bool ancien = false;    // the folder held this file before the swap
};

class Echange {
public:
    Echange(const fs::path& dossier, std::vector<Element> elements)
        : dossier_(dossier), elements_(std::move(elements)) {}

    fs::path destination(const Element& e) const { return dossier_ / e.nom; }
    fs::path temporaire(const Element& e) const { return avec_suffixe(destination(e), ".restauration"); }
    fs::path mis_de_cote(const Element& e) const { return avec_suffixe(destination(e), ".avant_restauration"); }

    // Sets each old file aside, then renames its new version in; then the
    // old ones go and the mark last. Each step can be taken again.
    void avancer(const fs::path& marque) {
        for (const Element& e : elements_) {
            const fs::path d = destination(e);
            const bool nouveau_pret = e.remplace && plateforme::existe(temporaire(e));
            if (plateforme::existe(d) && (nouveau_pret || !e.remplace)) {
                if (plateforme::existe(mis_de_cote(e))) {
                    throw fs::filesystem_error("mise de côté impossible", mis_de_cote(e),
                                               std::make_error_code(std::errc::file_exists));
                }
                fs::rename(d, mis_de_cote(e));
                couper("mis de côté : " + e.nom);
            }
            if (nouveau_pret) {
                fs::rename(temporaire(e), d);
                couper("placé : " + e.nom);
            } else if (e.remplace && !plateforme::existe(d)) {
                throw fs::filesystem_error("fichier restauré introuvable", temporaire(e),
                                           std::make_error_code(std::errc::no_such_file_or_directory));
            }
        }
        plateforme::synchroniser(dossier_);
        for (const Element& e : elements_) {
            std::error_code ec;
            fs::remove(mis_de_cote(e), ec);
        }
        couper("anciens retirés");
        std::error_code ec;
        fs::remove(marque, ec);
        plateforme::synchroniser(dossier_);
    }

    // Puts back every old file and removes every new one, in reverse order.
    void reculer(const fs::path& marque) noexcept {
        for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
            std::error_code ec;
            const fs::path d = destination(*it);
            if (plateforme::existe(mis_de_cote(*it))) {
                if (it->remplace) fs::remove(d, ec);
                fs::rename(mis_de_cote(*it), d, ec);
            } else if (it->remplace && !it->ancien) {
                fs::remove(d, ec);
            }
            fs::remove(temporaire(*it), ec);
            couper("annulé : " + it->nom);
        }
        plateforme::synchroniser(dossier_);
        std::error_code ec;
        fs::remove(marque, ec);
    }

    const std::vector<Element>& elements() const { return elements_; }

private:
    fs::path dossier_;
    std::vector<Element> elements_;
};

void ecrire_marque(const fs::path& marque, const std::string& etape, const std::vector<Element>& elements) {
    Json fichiers = Json::array();
    for (const Element& e : elements) {
        fichiers.push_back({{"nom", e.nom}, {"remplace", e.remplace}, {"ancien", e.ancien}});
    }
    plateforme::ecrire_fichier_atomique(marque, json_texte(Json{{"etape", etape}, {"fichiers", fichiers}}));
    plateforme::synchroniser(marque.parent_path());
}

// A bare file name: the mark can never point outside its folder.
bool nom_simple(const std::string& nom) {
    return !nom.empty() && nom != "." && nom != ".." && nom.find('/') == std::string::npos &&
           nom.find('\0') == std::string::npos;
}

std::vector<Element> lire_elements(const Json& marque) {
    std::vector<Element> r;
    for (const Json& f : marque.at("fichiers")) {
        Element e{f.at("nom").get<std::string>(), f.at("remplace").get<bool>(), f.at("ancien").get<bool>()};
        if (!nom_simple(e.nom)) throw std::runtime_error("marque de restauration invalide");
        r.push_back(std::move(e));
    }
    return r;
}

void retirer_temporaires(const Echange& echange) {
    for (const Element& e : echange.elements()) {
        std::error_code ec;
        fs::remove(echange.temporaire(e), ec);
    }
}

// A left-over temporary or set-aside file of an earlier attempt that ended
// before its mark was written: removed, and a name still taken stops here.
void liberer(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    if (plateforme::existe(p)) {
        throw fs::filesystem_error("nom de travail occupé", p, std::make_error_code(std::errc::file_exists));
    }
}

// New versions written by a restore stopped before it decided anything.
void retirer_preparations(const fs::path& dossier) {
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_type;
        if (it->path().extension() == ".restauration" && it->is_regular_file(ec_type)) fs::remove(it->path(), ec_type);
    }
}

}  // namespace

fs::path chemin_marque(const fs::path& chemin_bd) { return avec_suffixe(chemin_bd, ".restauration_en_cours"); }

std::vector<std::string> compagnons(const fs::path& chemin_bd) {
    const std::string nom = chemin_bd.filename().string();
    return {nom + "-journal", nom + "-wal", nom + "-shm"};
}

void mettre_en_place(const fs::path& chemin_bd, const std::vector<Piece>& pieces) {
    reprendre(chemin_bd);
    const fs::path dossier = chemin_bd.parent_path();
    const fs::path marque = chemin_marque(chemin_bd);
    std::vector<Element> elements;
    for (const Piece& p : pieces) {
        if (!nom_simple(p.nom)) throw std::invalid_argument("nom de fichier restauré invalide");
        elements.push_back({p.nom, !p.source.empty() || p.contenu.has_value(), plateforme::existe(dossier / p.nom)});
    }
    Echange echange(dossier, elements);
    try {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            liberer(echange.mis_de_cote(elements[i]));
            if (!elements[i].remplace) continue;
            const fs::path temporaire = echange.temporaire(elements[i]);
            liberer(temporaire);
            if (pieces[i].contenu) {
                // Under the temporary name itself, as a copied piece is: a
                // stop leaves it where the next start removes it.
                plateforme::preparer_fichier_prive(temporaire);
                std::ofstream f(temporaire, std::ios::binary | std::ios::trunc);
                f << *pieces[i].contenu;
                if (!f.flush()) {
                    throw fs::filesystem_error("écriture impossible", temporaire, std::make_error_code(std::errc::io_error));
                }
            } else {
                fs::copy_file(pieces[i].source, temporaire);
            }
            // Whole on disk before anything is replaced by it.
            plateforme::synchroniser_fichier(temporaire);
            couper("préparé : " + elements[i].nom);
        }
        ecrire_marque(marque, PLACER, elements);
    } catch (...) {
        retirer_temporaires(echange);
        throw;
    }
    couper("marque écrite");
    try {
        echange.avancer(marque);
    } catch (...) {
        try {
            ecrire_marque(marque, ANNULER, elements);
        } catch (...) {
            // The swap is undone below all the same.
        }
        couper("annulation décidée");
        echange.reculer(marque);
        throw;
    }
}

void reprendre(const fs::path& chemin_bd) {
    const fs::path marque = chemin_marque(chemin_bd);
    if (!plateforme::existe(marque)) {
        retirer_preparations(chemin_bd.parent_path());
        return;
    }
    const Json lu = json_lire(plateforme::lire_fichier_borne(marque, TAILLE_MAX_MARQUE));
    Echange echange(chemin_bd.parent_path(), lire_elements(lu));
    if (lu.at("etape").get<std::string>() == PLACER) {
        try {
            echange.avancer(marque);
            return;
        } catch (const std::exception&) {
            ecrire_marque(marque, ANNULER, echange.elements());
        }
    }
    echange.reculer(marque);
}

}  // namespace moteur::restauration
