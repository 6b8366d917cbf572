#include "moteur/securite/restauration.h"

#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre_fichier.h"
#include "moteur/securite/empreinte.h"

#include <fcntl.h>

#include <set>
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
// A mark, or a set-aside file, that nothing proves ours goes under this name.
constexpr char SUFFIXE_ECARTE[] = ".ecartee";

void couper(const std::string& etape) {
    if (detail::point_de_coupure) detail::point_de_coupure(etape);
}

fs::path avec_suffixe(const fs::path& p, const char* s) {
    fs::path r = p;
    r += s;
    return r;
}

// What a file held when the mark was written.
struct Empreinte {
    std::uintmax_t octets = 0;
    std::string sha256;  // lower-case hexadecimal
    bool operator==(const Empreinte&) const = default;
};

bool present(const fs::path& p) { return plateforme::existe(p); }

// The whole file read: nothing for anything but a plain file that reads.
std::optional<Empreinte> empreinte_de(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(p, ec))) return std::nullopt;
    plateforme::FluxLu f(p);
    if (!f) return std::nullopt;
    empreinte::Sha256 somme;
    std::uintmax_t octets = 0;
    std::vector<char> tampon(1 << 20);
    while (f) {
        f.read(tampon.data(), static_cast<std::streamsize>(tampon.size()));
        const auto lus = static_cast<std::size_t>(f.gcount());
        if (!somme.ajouter(tampon.data(), lus)) return std::nullopt;
        octets += lus;
    }
    if (f.bad()) return std::nullopt;
    std::optional<std::string> sha256 = somme.finir();
    if (!sha256) return std::nullopt;
    return Empreinte{octets, std::move(*sha256)};
}

Empreinte empreinte_exigee(const fs::path& p) {
    std::optional<Empreinte> e = empreinte_de(p);
    if (!e) throw fs::filesystem_error("lecture impossible", p, std::make_error_code(std::errc::io_error));
    return *e;
}

// One file of a swap and whether the folder held it before; with what the
// new version and the old file held when the mark was written (none in the
// marks of earlier releases).
struct Element {
    std::string nom;
    bool remplace = false;  // a new version waits under the temporary name
    bool ancien = false;    // the folder held this file before the swap
    std::optional<Empreinte> nouveau;
    std::optional<Empreinte> avant;
};

// A file absent, or holding one of the contents it may hold at this moment
// of a swap.
bool tient(const fs::path& p, std::initializer_list<const std::optional<Empreinte>*> admis) {
    if (!present(p)) return true;
    const std::optional<Empreinte> e = empreinte_de(p);
    if (!e) return false;
    return std::any_of(admis.begin(), admis.end(), [&](const std::optional<Empreinte>* a) { return *a && **a == *e; });
}

bool fichier_simple(const fs::path& p) {
    std::error_code ec;
    return !present(p) || fs::is_regular_file(fs::symlink_status(p, ec));
}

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
    // True when every old file is back; else the mark stays, for the next
    // start to take the undo up again.
    bool reculer(const fs::path& marque) noexcept {
        bool defait = true;
        for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
            std::error_code ec;
            const fs::path d = destination(*it);
            if (present(mis_de_cote(*it))) {
                if (it->remplace) fs::remove(d, ec);
                fs::rename(mis_de_cote(*it), d, ec);
            } else if (it->remplace && !it->ancien) {
                fs::remove(d, ec);
            }
            if (ec || present(mis_de_cote(*it))) defait = false;
            fs::remove(temporaire(*it), ec);
            couper("annulé : " + it->nom);
        }
        plateforme::synchroniser(dossier_);
        if (!defait) return false;
        std::error_code ec;
        fs::remove(marque, ec);
        return true;
    }

    // Whether every file the mark would move or remove holds what the swap
    // recorded for it: the new version under the temporary name, the old
    // file set aside, either of them in place.
    bool prouve() const {
        return std::all_of(elements_.begin(), elements_.end(), [&](const Element& e) {
            return tient(temporaire(e), {&e.nouveau}) && tient(mis_de_cote(e), {&e.avant}) &&
                   tient(destination(e), {&e.avant, &e.nouveau});
        });
    }

    // For a mark of an earlier release, which records no content: each file
    // stands where a swap of these flags could have left it, and is a plain
    // file.
    bool vraisemblable() const {
        return std::all_of(elements_.begin(), elements_.end(), [&](const Element& e) {
            const bool d = present(destination(e)), t = present(temporaire(e)), c = present(mis_de_cote(e));
            const bool simples = fichier_simple(destination(e)) && fichier_simple(temporaire(e)) &&
                                 fichier_simple(mis_de_cote(e));
            return simples && (!t || e.remplace) && (!c || e.ancien) && (!d || e.ancien || e.remplace) &&
                   (e.remplace || !(d && c)) && !(d && t && c);
        });
    }

    // Every set-aside file back where nothing stands, or none: moving them
    // loses nothing, and one whose place is taken (by what may be the
    // user's, or by the new version) keeps them all where they are, so no
    // old companion is put back beside another data file.
    bool remettre_sans_rien_effacer() noexcept {
        for (const Element& e : elements_) {
            if (present(mis_de_cote(e)) && (present(destination(e)) || !fichier_simple(mis_de_cote(e)))) return false;
        }
        for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
            if (!present(mis_de_cote(*it))) continue;
            std::error_code ec;
            fs::rename(mis_de_cote(*it), destination(*it), ec);
            if (ec) return false;
            couper("remis : " + it->nom);
        }
        plateforme::synchroniser(dossier_);
        return true;
    }

    void retirer_temporaires() const noexcept {
        for (const Element& e : elements_) {
            std::error_code ec;
            fs::remove(temporaire(e), ec);
        }
    }

    // What each file holds now, recorded in the mark before any is moved.
    void noter_empreintes() {
        for (Element& e : elements_) {
            if (e.remplace) e.nouveau = empreinte_exigee(temporaire(e));
            if (e.ancien) e.avant = empreinte_exigee(destination(e));
        }
    }

    const std::vector<Element>& elements() const { return elements_; }

private:
    fs::path dossier_;
    std::vector<Element> elements_;
};

Json en_json(const Empreinte& e) { return Json{{"octets", e.octets}, {"sha256", e.sha256}}; }

void ecrire_marque(const fs::path& marque, const std::string& etape, const std::vector<Element>& elements) {
    Json fichiers = Json::array();
    for (const Element& e : elements) {
        Json f{{"nom", e.nom}, {"remplace", e.remplace}, {"ancien", e.ancien}};
        if (e.nouveau) f["nouveau"] = en_json(*e.nouveau);
        if (e.avant) f["avant"] = en_json(*e.avant);
        fichiers.push_back(std::move(f));
    }
    plateforme::ecrire_fichier_atomique(marque, json_texte(Json{{"etape", etape}, {"fichiers", fichiers}}));
    plateforme::synchroniser(marque.parent_path());
}

// A bare file name: the mark can never point outside its folder.
bool nom_simple(const std::string& nom) {
    return !nom.empty() && nom != "." && nom != ".." && nom.find('/') == std::string::npos &&
           nom.find('\0') == std::string::npos;
}

// A mark as it reads, and whether it has the form this program writes.
struct MarqueLue {
    std::string etape;
    std::vector<Element> elements;
    bool noms_sains = true;   // plain names of its folder, each once, never the mark's own
    bool conforme = true;     // the form and flags this program writes
    bool empreintes = false;  // written by this release: every content recorded
};

std::optional<Empreinte> empreinte_lue(const Json& f, const char* cle, bool& conforme) {
    const Json e = json_membre(f, cle);
    if (e.is_null()) return std::nullopt;
    Empreinte r{e.at("octets").get<std::uintmax_t>(), e.at("sha256").get<std::string>()};
    const bool hex = r.sha256.size() == 64 && r.sha256.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex) conforme = false;
    return r;
}

// Members of the wrong type raise, as text that is no JSON does.
MarqueLue marque_depuis_json(const Json& marque, const std::string& nom_marque) {
    MarqueLue r;
    r.etape = marque.at("etape").get<std::string>();
    r.conforme = r.etape == PLACER || r.etape == ANNULER;
    std::set<std::string> noms;
    std::size_t avec_empreintes = 0;
    std::size_t sans_empreintes = 0;
    for (const Json& f : marque.at("fichiers")) {
        Element e{f.at("nom").get<std::string>(), f.at("remplace").get<bool>(), f.at("ancien").get<bool>(), {}, {}};
        e.nouveau = empreinte_lue(f, "nouveau", r.conforme);
        e.avant = empreinte_lue(f, "avant", r.conforme);
        if (!nom_simple(e.nom) || e.nom == nom_marque || !noms.insert(e.nom).second) r.noms_sains = false;
        // A file neither replaced nor there before has nothing to record.
        const bool a_noter = e.remplace || e.ancien;
        if (e.nouveau || e.avant) {
            ++avec_empreintes;
            if (e.nouveau.has_value() != e.remplace || e.avant.has_value() != e.ancien) r.conforme = false;
        } else if (a_noter) {
            ++sans_empreintes;
        }
        r.elements.push_back(std::move(e));
    }
    r.empreintes = avec_empreintes > 0;
    // This release records every file; a mark with only some recorded is
    // no mark of ours.
    if (r.empreintes && sans_empreintes > 0) r.conforme = false;
    return r;
}

std::optional<MarqueLue> lire_marque(const fs::path& marque) {
    try {
        // Only a plain file is opened: a pipe put at its name would wait
        // for a writer for ever.
        if (!fs::is_regular_file(fs::symlink_status(marque))) return std::nullopt;
        return marque_depuis_json(json_lire(plateforme::lire_fichier_borne(marque, TAILLE_MAX_MARQUE)),
                           marque.filename().string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Renamed to the first free name beside it: kept, out of every swap's way.
fs::path ecarter(const fs::path& p) {
    fs::path cible = avec_suffixe(p, SUFFIXE_ECARTE);
    for (int n = 2; present(cible); ++n) cible = avec_suffixe(p, (std::string(SUFFIXE_ECARTE) + "_" + std::to_string(n)).c_str());
    fs::rename(p, cible);
    plateforme::synchroniser(p.parent_path());
    return cible;
}

// A left-over of an earlier attempt that ended before its mark was written:
// removed, and a name still taken stops here.
void liberer(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    if (present(p)) {
        throw fs::filesystem_error("nom de travail occupé", p, std::make_error_code(std::errc::file_exists));
    }
}

// The working names a restore writes its new versions under: those of the
// data file, its companions and the vault's files, never another name that
// only ends the same way (a user's file).
std::set<std::string> noms_de_travail(const fs::path& chemin_bd) {
    std::set<std::string> noms;
    std::vector<std::string> fichiers = compagnons(chemin_bd);
    fichiers.push_back(chemin_bd.filename().string());
    fichiers.emplace_back(coffre::NOM_COFFRE);
    fichiers.emplace_back(coffre::NOM_JOURNAL);
    for (const std::string& f : fichiers) noms.insert(f + ".restauration");
    return noms;
}

// New versions written by a restore stopped before it decided anything.
// Beside a mark set aside, they are what it names: kept with it (none listed).
std::vector<fs::path> preparations(const fs::path& chemin_bd) {
    const std::string ecartee = chemin_marque(chemin_bd).filename().string() + SUFFIXE_ECARTE;
    const std::set<std::string> noms = noms_de_travail(chemin_bd);
    std::vector<fs::path> trouvees;
    std::error_code ec;
    for (fs::directory_iterator it(chemin_bd.parent_path(), ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (nom.starts_with(ecartee)) return {};
        std::error_code ec_type;
        if (noms.contains(nom) && fs::is_regular_file(it->symlink_status(ec_type))) trouvees.push_back(it->path());
    }
    return trouvees;
}

void retirer_preparations(const fs::path& chemin_bd) {
    std::error_code ec;
    for (const fs::path& p : preparations(chemin_bd)) fs::remove(p, ec);
}

}  // namespace

fs::path chemin_marque(const fs::path& chemin_bd) { return avec_suffixe(chemin_bd, ".restauration_en_cours"); }

std::vector<std::string> compagnons(const fs::path& chemin_bd) {
    const std::string nom = chemin_bd.filename().string();
    return {nom + "-journal", nom + "-wal", nom + "-shm"};
}

namespace {

// A mark that reads, followed as far as the folder proves it; set aside
// (its new path returned) when it is not followed whole.
std::optional<fs::path> suivre(const fs::path& dossier, const fs::path& marque, const MarqueLue& lu) {
    if (!lu.noms_sains) return ecarter(marque);
    Echange echange(dossier, lu.elements);
    if (lu.conforme && lu.empreintes && echange.prouve()) {
        if (lu.etape == PLACER) {
            try {
                echange.avancer(marque);
                return std::nullopt;
            } catch (const std::exception&) {
                ecrire_marque(marque, ANNULER, echange.elements());
            }
        }
        if (!echange.reculer(marque)) throw AnnulationInachevee();
        return std::nullopt;
    }
    // Nothing proves what the files hold: the user's old files, set aside,
    // go back where nothing stands, and nothing is removed.
    const bool vraisemblable = echange.vraisemblable();
    const bool remis = echange.remettre_sans_rien_effacer();
    if (lu.conforme && !lu.empreintes && vraisemblable && remis) {
        // A mark of an earlier release that the folder bears out: undone.
        echange.retirer_temporaires();
        std::error_code ec;
        fs::remove(marque, ec);
        plateforme::synchroniser(dossier);
        return std::nullopt;
    }
    return ecarter(marque);
}

}  // namespace

bool laissee(const fs::path& chemin_bd) {
    try {
        return present(chemin_marque(chemin_bd)) || !preparations(chemin_bd).empty();
    } catch (...) {
        return true;
    }
}

std::optional<fs::path> reprendre(const fs::path& chemin_bd) {
    const fs::path marque = chemin_marque(chemin_bd);
    // A mark cut short while it was written whole beside its name never
    // decided anything: its temporary file goes, whatever is followed.
    plateforme::retirer_restes(marque, [nom = marque.filename().string()](const std::string& n) {
        return plateforme::est_temporaire_de(n, nom);
    });
    if (!present(marque)) {
        retirer_preparations(chemin_bd);
        return std::nullopt;
    }
    const std::optional<MarqueLue> lu = lire_marque(marque);
    if (!lu) throw std::runtime_error("marque de restauration illisible");
    return suivre(chemin_bd.parent_path(), marque, *lu);
}

void mettre_en_place(const fs::path& chemin_bd, const std::vector<Piece>& pieces) {
    // A mark that does not read is set aside: the user chose what goes in
    // place now.
    const fs::path marque_laissee = chemin_marque(chemin_bd);
    if (present(marque_laissee) && !lire_marque(marque_laissee)) ecarter(marque_laissee);
    reprendre(chemin_bd);
    const fs::path dossier = chemin_bd.parent_path();
    const fs::path marque = chemin_marque(chemin_bd);
    std::vector<Element> elements;
    for (const Piece& p : pieces) {
        if (!nom_simple(p.nom)) throw std::invalid_argument("nom de fichier restauré invalide");
        elements.push_back({p.nom, !p.source.empty() || p.contenu.has_value(), present(dossier / p.nom), {}, {}});
    }
    Echange echange(dossier, elements);
    try {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // A set-aside file no mark accounts for may be the only copy of
            // something: kept under another name.
            const fs::path cote = echange.mis_de_cote(elements[i]);
            if (present(cote) && fichier_simple(cote)) ecarter(cote);
            liberer(cote);
            if (!elements[i].remplace) continue;
            const fs::path temporaire = echange.temporaire(elements[i]);
            liberer(temporaire);
            if (pieces[i].contenu) {
                // Under the temporary name itself, as a copied piece is: a
                // stop leaves it where the next start removes it.
                plateforme::Fichier f = plateforme::Fichier::ecrire(temporaire, O_CREAT | O_TRUNC);
                f.ecrire_tout(*pieces[i].contenu);
            } else {
                plateforme::copier_contenu(pieces[i].source, temporaire);
            }
            // Whole on disk before anything is replaced by it.
            plateforme::synchroniser_fichier(temporaire);
            couper("préparé : " + elements[i].nom);
        }
        echange.noter_empreintes();
        ecrire_marque(marque, PLACER, echange.elements());
    } catch (...) {
        echange.retirer_temporaires();
        throw;
    }
    couper("marque écrite");
    try {
        echange.avancer(marque);
    } catch (...) {
        try {
            ecrire_marque(marque, ANNULER, echange.elements());
        } catch (...) {
            // The swap is undone below all the same.
        }
        couper("annulation décidée");
        if (!echange.reculer(marque)) throw AnnulationInachevee();
        throw;
    }
}

}  // namespace moteur::restauration
