#include "demarrage.h"

#include "coffre.h"
#include "config.h"
#include "migrations_moteur.h"
#include "plateforme.h"

#include <algorithm>
#include <array>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::demarrage {

// ------------------------------------------------------------ analysis

namespace {

Analyse analyse_vide(const char* situation, int schema, int schema_max) {
    Analyse a;
    a.situation = situation;
    a.schema = schema;
    a.schema_max = schema_max;
    return a;
}

// An encrypted file that only the unlocked vault could open.
bool chiffree_sans_cle(const fs::path& chemin_bd) {
    try {
        return bd::est_chiffree(chemin_bd) && !bd::CLE_SESSION.presente() && coffre::actif();
    } catch (...) {
        return false;
    }
}

// Counts documents and customer clients; a count the schema cannot give
// stays at what was reached.
void compter(bd::Connexion& c, Analyse& a) {
    try {
        a.nb_factures = c.valeur("SELECT COUNT(*) FROM facture").entier();
        try {
            a.nb_clients = c.valeur("SELECT COUNT(*) FROM client WHERE COALESCE(systeme,0)=0").entier();
        } catch (const ErreurBD&) {
            // An older schema without the system client.
            a.nb_clients = c.valeur("SELECT COUNT(*) FROM client").entier();
        }
    } catch (const ErreurBD&) {
    }
}

// Read before the upgrade: an old base may lack the settings table.
Json version_enregistree(bd::Connexion& c) {
    try {
        return config::lire(c, CLE_VERSION_APP);
    } catch (const ErreurBD&) {
        return nullptr;
    }
}

// A program stopped in the middle of a write leaves its rollback journal
// beside the data. A read-only connection cannot play it back and finds the
// file unreadable; a read-write opening rolls the base back to its last
// committed state, as any opening does, before it is examined.
void reprendre_ecriture_interrompue(const fs::path& chemin_bd) {
    fs::path journal = chemin_bd;
    journal += "-journal";
    std::error_code ec;
    if (!fs::exists(journal, ec)) return;
    try {
        bd::Connexion c = bd::Connexion::ouvrir(chemin_bd, false);
        (void)c.valeur("SELECT COUNT(*) FROM sqlite_master");
    } catch (...) {
        // Left to the examination that follows, which says what it finds.
    }
}

bool integre(bd::Connexion& c) {
    try {
        return c.valeur("PRAGMA quick_check").texte() == "ok";
    } catch (const ErreurBD&) {
        return false;
    }
}

}  // namespace

Analyse analyser(const fs::path& chemin_bd, const std::string& version_courante, std::optional<int> schema_max,
                 const std::optional<std::string>& cle) {
    const int max = schema_max ? *schema_max : migrations_moteur::version_max();
    std::error_code ec;
    if (!fs::exists(chemin_bd, ec)) return analyse_vide(NOUVELLE, 0, max);
    if (chiffree_sans_cle(chemin_bd)) {
        Analyse a = analyse_vide(EXISTANTE, max, max);
        a.chiffree = true;
        return a;
    }
    const bool avec_cle = cle && !cle->empty();
    if (!avec_cle) reprendre_ecriture_interrompue(chemin_bd);
    std::optional<bd::Connexion> c;
    try {
        c.emplace(bd::connexion(chemin_bd, !avec_cle, cle));
    } catch (...) {
        return analyse_vide(EXISTANTE, max, max);
    }
    // The connection closes when `c` goes out of scope, failures included.
    if (!integre(*c)) return analyse_vide(ABIMEE, 0, max);
    Analyse a = analyse_vide(NORMALE, migrations_moteur::version_schema(*c), max);
    a.version_avant = version_enregistree(*c);
    compter(*c, a);
    c->fermer();

    const bool meme_version = a.version_avant.is_string() && a.version_avant.get<std::string>() == version_courante;
    if (a.schema > max) a.situation = RETROGRADE;
    else if (a.schema < max || !meme_version) a.situation = MISE_A_JOUR;
    return a;
}

void marquer_version(bd::Connexion& conn, const std::string& version) {
    const Json enregistree = config::lire(conn, CLE_VERSION_APP);
    if (enregistree.is_string() && enregistree.get<std::string>() == version) return;
    config::ecrire(conn, CLE_VERSION_APP, version);
    conn.commit();
}

// ------------------------------------------------------------ backup discovery

namespace {

constexpr char PREFIXE_COPIE[] = "donnees_";

bool nom_de_copie(const fs::path& p) {
    const std::string nom = p.filename().string();
    return nom.size() > 3 && nom.rfind(PREFIXE_COPIE, 0) == 0 && p.extension() == ".db";
}

std::string horodatage_de(const fs::path& fichier) {
    std::string tige = fichier.stem().string();
    const std::string prefixe = PREFIXE_COPIE;
    for (auto i = tige.find(prefixe); i != std::string::npos; i = tige.find(prefixe, i)) tige.erase(i, prefixe.size());
    return tige;
}

// The copies directly in `donnees`, in listing order.
std::vector<fs::path> copies_dans(const fs::path& donnees) {
    std::vector<fs::path> r;
    std::error_code ec;
    for (fs::directory_iterator it(donnees, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_type;
        if (nom_de_copie(it->path()) && it->is_regular_file(ec_type)) r.push_back(it->path());
    }
    return r;
}

std::string nom_de_dossier(const fs::path& dossier) {
    fs::path p = dossier.lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    return p.filename().string();
}

}  // namespace

std::vector<Sauvegarde> lister_sauvegardes(const fs::path& dossier) {
    std::vector<Sauvegarde> liste;
    std::set<fs::path> vus;
    auto ajouter = [&](const fs::path& fichier, const std::string& entreprise) {
        if (!vus.insert(fichier).second) return;
        liste.push_back({entreprise, fichier, horodatage_de(fichier)});
    };
    // A folder holding company folders…
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_type;
        if (!it->is_directory(ec_type)) continue;
        for (const fs::path& f : copies_dans(it->path() / "Donnees")) ajouter(f, it->path().filename().string());
    }
    // …or a company folder itself.
    for (const fs::path& f : copies_dans(dossier / "Donnees")) ajouter(f, nom_de_dossier(dossier));
    std::stable_sort(liste.begin(), liste.end(),
                     [](const Sauvegarde& a, const Sauvegarde& b) { return a.horodatage > b.horodatage; });
    return liste;
}

// ------------------------------------------------------------ restore

namespace {

using coffre::NOM_COFFRE;
using coffre::NOM_JOURNAL;

// Files put in place together: each is first copied whole under a temporary
// name beside its destination, then renamed in, in order. Until `valider`,
// a failure removes what was written and puts back what was replaced.
class MiseEnPlace {
public:
    MiseEnPlace() = default;
    MiseEnPlace(const MiseEnPlace&) = delete;
    MiseEnPlace& operator=(const MiseEnPlace&) = delete;
    ~MiseEnPlace() {
        if (!valide_) annuler();
    }

    void preparer(const fs::path& source, const fs::path& destination) {
        Fichier f{destination, suffixe(destination, ".restauration"), suffixe(destination, ".avant_restauration")};
        std::error_code ec;
        fs::remove(f.temporaire, ec);
        fichiers_.push_back(f);
        fs::copy_file(source, f.temporaire, fs::copy_options::overwrite_existing);
    }

    void placer() {
        for (Fichier& f : fichiers_) {
            if (plateforme::existe(f.destination)) {
                std::error_code ec;
                fs::remove(f.ancien, ec);
                fs::rename(f.destination, f.ancien);
                f.ancien_mis_de_cote = true;
            }
            fs::rename(f.temporaire, f.destination);
            f.place = true;
        }
    }

    void valider() {
        valide_ = true;
        for (const Fichier& f : fichiers_) {
            std::error_code ec;
            if (f.ancien_mis_de_cote) fs::remove(f.ancien, ec);
        }
    }

private:
    struct Fichier {
        fs::path destination;
        fs::path temporaire;
        fs::path ancien;
        bool ancien_mis_de_cote = false;
        bool place = false;
    };

    static fs::path suffixe(const fs::path& p, const char* s) {
        fs::path r = p;
        r += s;
        return r;
    }

    void annuler() noexcept {
        for (auto it = fichiers_.rbegin(); it != fichiers_.rend(); ++it) {
            std::error_code ec;
            if (it->place) fs::remove(it->destination, ec);
            fs::remove(it->temporaire, ec);
            if (it->ancien_mis_de_cote) fs::rename(it->ancien, it->destination, ec);
        }
    }

    std::vector<Fichier> fichiers_;
    bool valide_ = false;
};

// The vault file that travels with a copy: beside it, else in the company's
// Configuration folder.
std::optional<fs::path> coffre_accompagnant(const fs::path& source) {
    const fs::path dossier = source.parent_path();
    const std::array<fs::path, 2> candidats{dossier / NOM_COFFRE, dossier.parent_path() / "Configuration" / NOM_COFFRE};
    for (const fs::path& c : candidats) {
        if (plateforme::existe(c)) return c;
    }
    return std::nullopt;
}

std::int64_t valider_copie(const fs::path& source, bool accompagnee) {
    if (bd::est_chiffree(source) && !bd::CLE_SESSION.presente() && (accompagnee || coffre::actif())) {
        return -1;
    }
    return bd::verifier_sauvegarde(source);
}

}  // namespace

std::int64_t restaurer(const fs::path& source, const fs::path& destination, bool ecraser) {
    const auto coffre_copie = coffre_accompagnant(source);
    const std::int64_t resultat = valider_copie(source, coffre_copie.has_value());
    if (plateforme::existe(destination) && !ecraser) throw DestinationExistante();

    const fs::path dossier = destination.parent_path();
    if (!dossier.empty()) fs::create_directories(dossier);
    MiseEnPlace mise_en_place;
    if (coffre_copie) {
        mise_en_place.preparer(*coffre_copie, dossier / NOM_COFFRE);
        const fs::path journal = coffre_copie->parent_path() / NOM_JOURNAL;
        if (plateforme::existe(journal)) mise_en_place.preparer(journal, dossier / NOM_JOURNAL);
    }
    // The data file last, so it never stands without its vault file.
    mise_en_place.preparer(source, destination);
    mise_en_place.placer();
    mise_en_place.valider();

    coffre::journal("restauration", source.filename().string(), dossier);
    return resultat;
}

}  // namespace moteur::demarrage
