#include "moteur/demarrage/demarrage.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/restauration.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <algorithm>
#include <array>
#include <regex>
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
            a.documents = decompter_documents(c);
        } catch (const ErreurBD&) {
            // A schema from before the kinds and statuses knew invoices only.
            a.documents.factures = a.nb_factures;
        }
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

DecompteDocuments decompter_documents(bd::Connexion& conn) {
    DecompteDocuments d;
    const bd::Resultat r = conn.executer(
        "SELECT CASE WHEN statut = 'brouillon' THEN 'brouillon' ELSE type_doc END AS sorte, COUNT(*) "
        "FROM facture GROUP BY sorte");
    for (const bd::Ligne& l : r.lignes) {
        const std::string sorte = l[0].texte();
        const std::int64_t n = l[1].entier();
        if (sorte == "brouillon") d.brouillons += n;
        else if (sorte == "facture") d.factures += n;
        else if (sorte == "note_credit") d.notes_credit += n;
        else if (sorte == "soumission") d.soumissions += n;
    }
    return d;
}

DecompteDocuments decompter_fichier(const fs::path& chemin_bd) {
    const std::optional<std::string> cle = bd::est_chiffree(chemin_bd) ? bd::CLE_SESSION.valeur() : std::nullopt;
    bd::Connexion c = bd::connexion(chemin_bd, true, cle);
    return decompter_documents(c);
}

Analyse analyser(const fs::path& chemin_bd, const std::string& version_courante, std::optional<int> schema_max,
                 const std::optional<std::string>& cle) {
    const int max = schema_max ? *schema_max : migrations_moteur::version_max();
    finir_restauration(chemin_bd);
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

constexpr char MESSAGE_COFFRE_ETRANGER[] =
    "Cette sauvegarde ne s'ouvre pas avec le coffre qui l'accompagne : elle n'est pas restaurée.";
constexpr char MESSAGE_SANS_COFFRE[] =
    "Cette sauvegarde est chiffrée par un autre coffre que le vôtre, et aucun coffre qui l'ouvre ne "
    "l'accompagne : elle n'est pas restaurée.";

// A vault file kept with the backups and the journal copy that goes with it.
struct CoffreChoisi {
    fs::path coffre;
    std::optional<fs::path> journal;
    std::optional<std::string> cree;  // the vault's creation stamp, when it says
};

bool nom_de_coffre(const std::string& nom) {
    return nom == NOM_COFFRE || (nom.rfind("coffre_", 0) == 0 && fs::path(nom).extension() == ".json");
}

CoffreChoisi decrire_coffre(const fs::path& coffre) {
    CoffreChoisi c{coffre, std::nullopt, sauvegarde::horodatage_du_coffre(coffre)};
    const fs::path journal = coffre.parent_path() / sauvegarde::nom_journal_du_coffre(coffre.filename().string());
    if (plateforme::existe(journal)) c.journal = journal;
    return c;
}

// The vault files that travel with a copy: those beside it, else those of
// the company's Configuration folder (the current one and the earlier ones
// the backup run set aside, each with its journal).
std::vector<CoffreChoisi> coffres_accompagnants(const fs::path& source) {
    const fs::path dossier = source.parent_path();
    for (const fs::path& d : {dossier, dossier.parent_path() / "Configuration"}) {
        std::vector<CoffreChoisi> r;
        std::error_code ec;
        for (fs::directory_iterator it(d, ec), fin; !ec && it != fin; it.increment(ec)) {
            std::error_code ec_type;
            if (nom_de_coffre(it->path().filename().string()) && it->is_regular_file(ec_type)) {
                r.push_back(decrire_coffre(it->path()));
            }
        }
        if (r.empty()) continue;
        std::sort(r.begin(), r.end(), [](const CoffreChoisi& a, const CoffreChoisi& b) { return a.coffre < b.coffre; });
        return r;
    }
    return {};
}

std::optional<std::string> stamp_de_copie(const fs::path& source) {
    static const std::regex FORME(R"(\d{4}-\d{2}-\d{2}_\d{6})");
    const std::string h = horodatage_de(source);
    if (h.size() < 17 || !std::regex_match(h.substr(0, 17), FORME)) return std::nullopt;
    return h.substr(0, 17);
}

// Which of the vaults no key can tell apart the copy was made under: the
// last created before its stamp, else the current one (coffre.json), else
// the newest. Stamps only choose: a clock set back never refuses a copy.
CoffreChoisi selon_les_dates(const std::vector<CoffreChoisi>& coffres, const fs::path& source) {
    const auto copie = stamp_de_copie(source);
    const CoffreChoisi* choisi = nullptr;
    for (const CoffreChoisi& c : coffres) {
        if (!copie || !c.cree || *c.cree > *copie) continue;
        if (choisi == nullptr || *c.cree > *choisi->cree) choisi = &c;
    }
    if (choisi != nullptr) return *choisi;
    for (const CoffreChoisi& c : coffres) {
        if (c.coffre.filename() == NOM_COFFRE) return c;
    }
    return *std::max_element(coffres.begin(), coffres.end(), [](const CoffreChoisi& a, const CoffreChoisi& b) {
        return a.cree.value_or("") < b.cree.value_or("");
    });
}

// The copy opened with the session's key: its documents, or nothing when
// that key does not open it. A copy the key opens but that is damaged is
// refused as such.
std::optional<std::int64_t> ouvre_avec_la_cle_de_session(const fs::path& source) {
    try {
        return bd::verifier_sauvegarde(source);
    } catch (const bd::CleRefusee&) {
        return std::nullopt;
    }
}

// What goes in with a copy: its document count (-1 when it is encrypted and
// no key in hand opens it), and the vault that opens it, when it needs one.
struct CopieValidee {
    std::int64_t documents = 0;
    std::optional<CoffreChoisi> coffre;
};

CopieValidee valider_copie(const fs::path& source) {
    // A plain copy goes in alone: no vault file stays beside a plain base.
    if (!bd::est_chiffree(source)) return {bd::verifier_sauvegarde(source), std::nullopt};
    std::vector<CoffreChoisi> coffres = coffres_accompagnants(source);
    if (bd::CLE_SESSION.presente()) {
        // A copy that opens with a vault's key belongs to that vault, whatever
        // the stamps say: the session's vault goes in with it, journal and all.
        if (const auto n = ouvre_avec_la_cle_de_session(source)) {
            if (coffre::actif()) return {*n, decrire_coffre(coffre::chemin_coffre())};
            if (!coffres.empty()) return {*n, selon_les_dates(coffres, source)};
            return {*n, std::nullopt};
        }
        // Not the session's vault, then: one of the others, if any came along.
        const auto courant = coffre::actif() ? sauvegarde::horodatage_du_coffre(coffre::chemin_coffre()) : std::nullopt;
        const bool accompagnee = !coffres.empty();
        std::erase_if(coffres, [&](const CoffreChoisi& c) { return courant && c.cree == courant; });
        if (coffres.empty()) throw ErreurValidation(accompagnee ? MESSAGE_COFFRE_ETRANGER : MESSAGE_SANS_COFFRE);
        return {-1, selon_les_dates(coffres, source)};
    }
    if (!coffres.empty()) return {-1, selon_les_dates(coffres, source)};
    if (coffre::actif()) return {-1, std::nullopt};
    return {bd::verifier_sauvegarde(source), std::nullopt};  // reports why it does not open
}

// The pieces of a restore, the data file last so it never stands without
// its vault file: exactly the files of the copy's kind. A vault file of the
// replaced company is set aside when the copy brings none but is plain.
std::vector<restauration::Piece> pieces_de(const fs::path& source, const fs::path& destination, const CopieValidee& v) {
    std::vector<restauration::Piece> pieces;
    if (v.coffre) {
        pieces.push_back({v.coffre->coffre, NOM_COFFRE});
        if (v.coffre->journal) pieces.push_back({*v.coffre->journal, NOM_JOURNAL});
    } else if (!bd::est_chiffree(source)) {
        pieces.push_back({{}, NOM_COFFRE});
    }
    // A journal left by a stopped program belongs to the replaced data:
    // set aside, it is never played into the restored file.
    for (const std::string& compagnon : restauration::compagnons(destination)) pieces.push_back({{}, compagnon});
    pieces.push_back({source, destination.filename().string()});
    return pieces;
}

}  // namespace

void finir_restauration(const fs::path& chemin_bd) {
    try {
        restauration::reprendre(chemin_bd);
    } catch (...) {
        // What is left is examined as it stands.
    }
}

std::int64_t restaurer(const fs::path& source, const fs::path& destination, bool ecraser) {
    const CopieValidee copie = valider_copie(source);
    if (plateforme::existe(destination) && !ecraser) throw DestinationExistante();

    const fs::path dossier = destination.parent_path();
    if (!dossier.empty()) plateforme::creer_dossier_prive(dossier);
    restauration::mettre_en_place(destination, pieces_de(source, destination, copie));

    coffre::journal("restauration", source.filename().string(), dossier);
    return copie.documents;
}

}  // namespace moteur::demarrage
