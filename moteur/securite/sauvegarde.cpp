#include "moteur/securite/sauvegarde.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/sqlite.h"

#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace moteur::sauvegarde {

const Json RETENTION = {{"jours_complets", 7}, {"semaines", 9}, {"mois", 12}, {"plancher", 5}};

namespace {

constexpr char DONNEES[] = "Donnees";
constexpr char CONFIGURATION[] = "Configuration";
constexpr char BOM[] = "\xEF\xBB\xBF";
constexpr char MESSAGE_DOSSIERS_IMBRIQUES[] =
    "L'ancien et le nouveau dossier de sauvegarde doivent être deux dossiers distincts, "
    "et aucun des deux ne peut se trouver dans l'autre.";
// A temporary copy untouched for this long belongs to a run that died.
constexpr auto AGE_RESTE_PERIME = std::chrono::hours(1);
// A vault file is a few kilobytes.
constexpr std::uintmax_t TAILLE_MAX_COFFRE = 1024 * 1024;

std::string en_minuscules(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string nom_de(const fs::path& p) { return p.filename().string(); }

// `<debut>*<fin>` matched without regard to letter case.
bool correspond(const std::string& nom, std::string_view debut, std::string_view fin) {
    const std::string n = en_minuscules(nom);
    return n.size() >= debut.size() + fin.size() && n.compare(0, debut.size(), debut) == 0 &&
           n.compare(n.size() - fin.size(), fin.size(), fin) == 0;
}

bool est_copie_donnees(const std::string& nom) { return correspond(nom, "donnees_", ".db"); }

// The names the backup run gives, stamp included: a user's file that only
// looks like one (donnees_perso.db) is never moved or erased.
std::regex motif_date(const char* debut, const char* fin) {
    return std::regex(std::string(debut) + "[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}" + fin, std::regex::icase);
}
bool est_notre_copie(const std::string& nom) {
    static const std::regex motif = motif_date("donnees_", R"((_[0-9]+)?\.db)");
    return std::regex_match(nom, motif);
}
bool est_notre_configuration(const std::string& nom) {
    static const std::regex motif = motif_date("configuration_", R"(\.json)");
    return std::regex_match(nom, motif);
}
// The vault copies kept beside the settings snapshots: encrypted backups
// open only with them.
bool est_copie_coffre(const std::string& nom) {
    static const std::regex motif = motif_date("coffre_", R"((_[0-9]+)?\.json)");
    static const std::regex motif_journal = motif_date("journal_acces_", R"((_[0-9]+)?\.log)");
    return nom == coffre::NOM_COFFRE || nom == coffre::NOM_JOURNAL || std::regex_match(nom, motif) ||
           std::regex_match(nom, motif_journal);
}

bool est_dossier(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The entries of a folder in listing order; none when it is not a folder.
std::vector<fs::directory_entry> entrees(const fs::path& dossier) {
    std::vector<fs::directory_entry> r;
    if (!est_dossier(dossier)) return r;
    for (const auto& e : fs::directory_iterator(dossier)) r.push_back(e);
    return r;
}

std::string horodatage_sauvegarde() {
    return horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd_HHmmss")).toStdString();
}

// Written only when missing, and never over a read-me the user kept.
void ecrire_lisezmoi(const fs::path& dossier) {
    const fs::path chemin = dossier / NOM_LISEZMOI;
    if (!plateforme::existe(chemin)) plateforme::ecrire_fichier_nouveau(chemin, std::string(BOM) + LISEZMOI_SAUVEGARDE);
}

// ---------------------------------------------------------------- company identity

constexpr char CLE_IDENTITE[] = "identite_entreprise";
constexpr int MAX_HOMONYMES = 1000;

// The company's own mark, made once and kept in its base, so two companies
// whose names clean to the same folder name never share a folder.
std::optional<std::string> identite(bd::Connexion& conn, bool creer) {
    const Json lue = config::lire(conn, CLE_IDENTITE);
    if (lue.is_string() && !lue.get<std::string>().empty()) return lue.get<std::string>();
    if (!creer) return std::nullopt;
    // Its commit must never carry the caller's unfinished work.
    if (conn.transaction_ouverte()) throw ErreurBD("copie impossible : une transaction est ouverte sur la base");
    const std::string neuve = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    config::ecrire(conn, CLE_IDENTITE, neuve);
    conn.commit();
    return neuve;
}

std::optional<std::string> identite_du_dossier(const fs::path& dossier) {
    try {
        std::string t = plateforme::lire_fichier_borne(dossier / NOM_IDENTITE, 1024);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return t;
    } catch (...) {
        return std::nullopt;
    }
}

// The company's folder in a destination: the first of "Nom", "Nom (2)", …
// that carries its mark, or carries none (a folder of an earlier version,
// taken over), or does not exist yet. `creer` makes the folder and marks it.
fs::path dossier_de_l_entreprise(bd::Connexion& conn, const fs::path& destination, bool creer) {
    const std::string nom = _nom_dossier_entreprise(conn);
    const auto moi = identite(conn, creer);
    for (int n = 1; n <= MAX_HOMONYMES; ++n) {
        const fs::path c = destination / (n == 1 ? nom : nom + " (" + std::to_string(n) + ")");
        const bool existe = est_dossier(c);
        const auto marque = existe ? identite_du_dossier(c) : std::nullopt;
        if (existe && marque && marque != moi) continue;
        if (creer && !marque) {
            plateforme::creer_dossier_prive(c);
            plateforme::ecrire_fichier_nouveau(c / NOM_IDENTITE, *moi + "\n");
            if (identite_du_dossier(c) != moi) continue;  // marked by another company meanwhile
        }
        return c;
    }
    throw std::runtime_error("trop d'entreprises du même nom dans " + destination.string());
}

// ---------------------------------------------------------------- snapshot

Json valeur_json(const bd::Valeur& v) {
    if (v.est_nul()) return nullptr;
    if (v.est_entier()) return v.entier();
    if (v.est_reel()) return v.reel();
    return v.texte();  // text; exact decimals and bytes as their text
}

Json ligne_json(const bd::Ligne& l) {
    Json o = Json::object();
    for (std::size_t i = 0; i < l.taille(); ++i) o[l.colonnes()[i]] = valeur_json(l[i]);
    return o;
}

Json lignes_json(bd::Connexion& conn, std::string_view sql) {
    Json liste = Json::array();
    conn.pour_chaque(sql, {}, [&](const bd::Ligne& l) { liste.push_back(ligne_json(l)); });
    return liste;
}

// ---------------------------------------------------------------- vault copies

std::string contenu_de(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A copy of an earlier vault (deactivated, then activated again) still opens
// the backups made under it: it is kept under a dated name rather than
// overwritten by the current vault's copy.
void garder_coffre_precedent(const fs::path& dossier_config, const fs::path& coffre_actuel, const std::string& stamp) {
    const fs::path copie = dossier_config / coffre::NOM_COFFRE;
    if (!plateforme::existe(copie)) return;
    const auto cree_copie = horodatage_du_coffre(copie);
    if (cree_copie && cree_copie == horodatage_du_coffre(coffre_actuel)) return;
    if (contenu_de(copie) == contenu_de(coffre_actuel)) return;
    const std::string base = "coffre_" + cree_copie.value_or(stamp);
    fs::path cible = dossier_config / (base + ".json");
    for (int n = 2; !plateforme::renommer_sans_ecraser(copie, cible); ++n) {
        cible = dossier_config / (base + "_" + std::to_string(n) + ".json");
    }
    // Its journal goes with it: the earlier vault's seal counts its lines.
    const fs::path journal = dossier_config / coffre::NOM_JOURNAL;
    if (plateforme::existe(journal)) {
        fs::rename(journal, dossier_config / nom_journal_du_coffre(cible.filename().string()));
    }
}

void copier_coffre(const fs::path& dossier_config, const std::string& stamp) {
    if (!coffre::actif()) return;
    const fs::path coffre_actuel = coffre::chemin_coffre();
    garder_coffre_precedent(dossier_config, coffre_actuel, stamp);
    // The journal before the vault file: the journal only grows, so a copy
    // cut between the two still holds every line the copied vault's anchor
    // counts, never fewer.
    const fs::path journal = coffre::chemin_journal();
    if (plateforme::existe(journal)) plateforme::copier_fichier_atomique(journal, dossier_config / coffre::NOM_JOURNAL);
    plateforme::copier_fichier_atomique(coffre_actuel, dossier_config / coffre::NOM_COFFRE);
}

// The rule stored in the settings, when it says anything.
Json regles_enregistrees(bd::Connexion& conn) {
    try {
        const Json r = config::lire(conn, "retention");
        const bool vide = r.is_null() || ((r.is_object() || r.is_array() || r.is_string()) && r.empty()) ||
                          (r.is_boolean() && !r.get<bool>()) || (r.is_number() && r.get<double>() == 0);
        return vide ? Json(nullptr) : r;
    } catch (...) {
        return nullptr;
    }
}

// A failure of the disk or folder at a second place, not of the copy itself:
// the database library's refusals to open, read or write the target count
// like the file system's own.
bool echec_du_support(const ErreurBD& e) {
    switch (e.code() & 0xFF) {
    case SQLITE_CANTOPEN: case SQLITE_IOERR: case SQLITE_FULL: case SQLITE_PERM: case SQLITE_READONLY:
        return true;
    default:
        return false;
    }
}

// Why a place that is there refused the copy, in French; empty when the
// failure only says the place is away (a medium unplugged, a folder gone).
std::string refus_du_support(PanneDisque panne) {
    return panne == PanneDisque::introuvable ? std::string() : plateforme::cause_en_francais(panne);
}

// ---------------------------------------------------------------- retention

const std::regex& motif_copie_complete() {
    static const std::regex m(
        R"((donnees_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}(_[0-9]+)?\.db|configuration_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}\.json))",
        std::regex::icase);
    return m;
}

// The temporary names a copy goes through: `.en_cours` of the database copy,
// `.<name>.XXXXXX` of a file written whole.
bool est_copie_temporaire(const std::string& nom) {
    static const std::regex en_cours(
        R"(donnees_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}(_[0-9]+)?\.db\.en_cours)", std::regex::icase);
    if (std::regex_match(nom, en_cours)) return true;
    if (nom.size() < 9 || nom[0] != '.' || nom[nom.size() - 7] != '.') return false;
    return std::regex_match(nom.substr(1, nom.size() - 8), motif_copie_complete());
}

void retirer_restes_perimes(const fs::path& dossier) {
    const auto limite = fs::file_time_type::clock::now() - AGE_RESTE_PERIME;
    for (const auto& e : entrees(dossier)) {
        std::error_code ec;
        if (!e.is_regular_file(ec) || !est_copie_temporaire(nom_de(e.path()))) continue;
        const auto date = fs::last_write_time(e.path(), ec);
        if (!ec && date < limite) fs::remove(e.path(), ec);
    }
}

double nombre(const Json& regle, const char* cle) {
    const Json& v = regle.at(cle);
    if (!v.is_number()) throw Erreur(std::string("La règle de rétention « ") + cle + " » n'est pas un nombre.");
    return v.get<double>();
}

struct Regle {
    double jours_complets;
    double semaines;
    double plancher;
};

Regle regle_effective(const Json& regles) {
    Json r = RETENTION;
    if (!regles.is_null()) {
        if (!regles.is_object()) throw Erreur("Les règles de rétention sont illisibles : ce n'est pas un objet.");
        for (auto& [cle, valeur] : r.items()) {
            if (regles.contains(cle)) valeur = regles.at(cle);
        }
    }
    return {nombre(r, "jours_complets"), nombre(r, "semaines"), nombre(r, "plancher")};
}

struct CopieDatee {
    fs::path chemin;
    QDate date;
};

std::vector<CopieDatee> copies_datees(const fs::path& dossier) {
    std::vector<CopieDatee> r;
    for (const auto& e : entrees(dossier)) {
        std::error_code ec;
        if (!e.is_regular_file(ec) || !std::regex_match(nom_de(e.path()), motif_copie_complete())) continue;
        if (const auto d = _date_du_nom(e.path())) r.push_back({e.path(), *d});
    }
    std::sort(r.begin(), r.end(), [](const CopieDatee& a, const CopieDatee& b) {
        if (a.date != b.date) return a.date < b.date;
        return nom_de(a.chemin) < nom_de(b.chemin);
    });
    return r;
}

// Which copies the windows keep, newest first: all recent ones, then the
// newest of each ISO week, then the newest of each month up to a year.
std::vector<bool> gardees(const std::vector<CopieDatee>& copies, const Regle& r, const QDate& reference) {
    std::vector<bool> garde(copies.size(), false);
    garde.back() = true;
    std::set<std::pair<int, int>> semaines_vues;
    std::set<std::pair<int, int>> mois_vus;
    for (std::size_t i = copies.size(); i-- > 0;) {
        const QDate& d = copies[i].date;
        const auto age = static_cast<double>(d.daysTo(reference));
        if (age <= r.jours_complets) {
            garde[i] = true;
        } else if (age <= r.jours_complets + 7 * r.semaines) {
            int annee_iso = 0;
            const int semaine = d.weekNumber(&annee_iso);
            if (semaines_vues.insert({annee_iso, semaine}).second) garde[i] = true;
        } else if (age <= 365) {
            if (mois_vus.insert({d.year(), d.month()}).second) garde[i] = true;
        }
    }
    return garde;
}

// ---------------------------------------------------------------- moving

void verifier_dossiers_distincts(const fs::path& ancien, const fs::path& nouveau) {
    // Compared as the system resolves them (links, "..", a trailing separator).
    const fs::path a = plateforme::forme_canonique(ancien);
    const fs::path n = plateforme::forme_canonique(nouveau);
    if (plateforme::est_dans(a, n) || plateforme::est_dans(n, a)) throw ErreurValidation(MESSAGE_DOSSIERS_IMBRIQUES);
}

bool est_residu(const fs::path& p) { return RESIDUS.count(en_minuscules(nom_de(p))) != 0; }

void ajouter_correspondants(std::vector<Trouve>& r, const fs::path& dossier, bool (*motif)(const std::string&),
                            const std::string& destination) {
    for (const auto& e : entrees(dossier)) {
        std::error_code ec;
        if (e.is_regular_file(ec) && motif(nom_de(e.path()))) r.push_back({e.path(), destination});
    }
}

}  // namespace

// ---------------------------------------------------------------- backup run

std::optional<std::string> horodatage_du_coffre(const fs::path& coffre) {
    try {
        const std::string cree = json_lire(plateforme::lire_fichier_borne(coffre, TAILLE_MAX_COFFRE)).at("cree_le").get<std::string>();
        static const std::regex FORME(R"((\d{4}-\d{2}-\d{2})T(\d{2}):(\d{2}):(\d{2}))");
        std::smatch m;
        if (!std::regex_match(cree, m, FORME)) return std::nullopt;
        return m[1].str() + "_" + m[2].str() + m[3].str() + m[4].str();
    } catch (...) {
        return std::nullopt;
    }
}

std::string _nom_dossier_entreprise(bd::Connexion& conn) {
    const auto l = conn.premiere("SELECT nom_commercial, nom_legal FROM emetteur LIMIT 1");
    std::string nom;
    if (l) nom = (*l)[0].texte().empty() ? (*l)[1].texte() : (*l)[0].texte();
    return noms_fichiers::nettoyer_nom_fichier(nom);
}

Json exporter_configuration(bd::Connexion& conn) {
    Json r = Json::object();
    const auto emetteur = conn.premiere("SELECT * FROM emetteur LIMIT 1");
    r["emetteur"] = emetteur ? ligne_json(*emetteur) : Json(nullptr);
    Json reglages = Json::object();
    conn.pour_chaque("SELECT * FROM config", {}, [&](const bd::Ligne& l) {
        reglages[l["cle"].texte()] = valeur_json(l["valeur"]);
    });
    r["config"] = std::move(reglages);
    r["taxes"] = lignes_json(conn, "SELECT * FROM taxe ORDER BY ordre");
    r["taux"] = lignes_json(conn, "SELECT * FROM taux_taxe ORDER BY taxe_id, date_debut");
    r["categories_depense"] = lignes_json(conn, "SELECT * FROM categorie_depense");
    r["methodes_paiement"] = lignes_json(conn, "SELECT * FROM methode_paiement");
    r["gabarits_courriel"] = lignes_json(conn, "SELECT * FROM gabarit_courriel");
    return r;
}

ResultatSauvegarde sauvegarder_tout(bd::Connexion& conn, const fs::path& dossier) {
    const fs::path entreprise = dossier_de_l_entreprise(conn, dossier, true);
    const fs::path donnees = entreprise / DONNEES;
    const fs::path configuration = entreprise / CONFIGURATION;
    plateforme::creer_dossier_prive(donnees);
    plateforme::creer_dossier_prive(configuration);
    ecrire_lisezmoi(dossier);
    const std::string stamp = horodatage_sauvegarde();

    ResultatSauvegarde r;
    // Checked before it takes a backup's name: a copy that fails is never
    // listed, tested or counted by the thinning as a good one.
    r.donnees = bd::sauvegarder(conn, donnees / ("donnees_" + stamp + ".db"),
                                [&](const fs::path& copie) { r.nb_factures = bd::verifier_sauvegarde(copie); });

    try {
        const Json regles = regles_enregistrees(conn);
        appliquer_retention(donnees, regles);
        appliquer_retention(configuration, regles);
    } catch (...) {
        // Thinning never costs a backup.
    }

    r.configuration = configuration / ("configuration_" + stamp + ".json");
    plateforme::ecrire_fichier_atomique(r.configuration, json_texte(exporter_configuration(conn), FormeJson{2, false}));
    copier_coffre(configuration, stamp);

    config::ecrire(conn, "derniere_sauvegarde_ok", Json{{"date", stamp}, {"dossier", entreprise.string()}});
    conn.commit();
    return r;
}

namespace {

// Runs one place's backup and records what it gave; a failure is recorded,
// then goes on to the caller unchanged.
template <class F>
auto sauvegarder_et_noter(bd::Connexion& conn, Endroit endroit, const fs::path& dossier, F&& travail) {
    ResultatEndroit note;
    note.date = horodatage_sauvegarde();
    note.dossier = dossier.string();
    try {
        auto r = std::forward<F>(travail)();
        note.issue = r ? Issue::reussie : Issue::absente;
        noter_resultat(conn, endroit, note);
        return r;
    } catch (const std::exception& e) {
        note.issue = Issue::echouee;
        note.message = e.what();
        if (conn.transaction_ouverte()) conn.rollback();
        noter_resultat(conn, endroit, note);
        throw;
    }
}

}  // namespace

ResultatDestinations sauvegarder_destinations(bd::Connexion& conn, const fs::path& principale,
                                              const fs::path& secondaire) {
    ResultatDestinations r;
    conn.commit();
    r.principale = sauvegarder_et_noter(conn, Endroit::premier, principale, [&] {
        exiger_premier_endroit(principale);
        return std::optional<ResultatSauvegarde>(sauvegarder_tout(conn, principale));
    });
    if (!secondaire.empty()) {
        r.secondaire = sauvegarder_et_noter(conn, Endroit::second, secondaire, [&]() -> std::optional<ResultatSauvegarde> {
            try {
                // Never made on the system disk in place of a medium that is
                // away, nor in another computer's folders.
                if (endroit_introuvable(secondaire)) {
                    throw fs::filesystem_error("endroit introuvable", secondaire,
                                               std::make_error_code(std::errc::no_such_file_or_directory));
                }
                plateforme::creer_dossier_prive(secondaire);
                return sauvegarder_tout(conn, secondaire);
            } catch (const std::system_error& e) {
                r.secondaire_refus = refus_du_support(plateforme::panne_disque(e.code()));
                return std::nullopt;
            } catch (const ErreurBD& e) {
                if (!echec_du_support(e)) throw;
                r.secondaire_refus = refus_du_support(bd::panne_disque(e));
                return std::nullopt;
            }
        });
        if (!r.secondaire_refus.empty()) {
            // A place that refused is a failure to mend, not a medium away.
            noter_resultat(conn, Endroit::second,
                           {Issue::echouee, horodatage_sauvegarde(), secondaire.string(), r.secondaire_refus});
        }
        r.secondaire_absente = !r.secondaire && r.secondaire_refus.empty();
    }
    try {
        std::string detail = principale.string();
        if (r.secondaire) detail += " + " + secondaire.string();
        coffre::journal("sauvegarde", detail);
    } catch (...) {
        // The journal never costs a backup.
    }
    return r;
}

std::string nom_journal_du_coffre(const std::string& nom_coffre) {
    const std::string prefixe = "coffre";
    if (nom_coffre == coffre::NOM_COFFRE || nom_coffre.rfind(prefixe, 0) != 0) return coffre::NOM_JOURNAL;
    return "journal_acces" + fs::path(nom_coffre.substr(prefixe.size())).replace_extension(".log").string();
}

// ---------------------------------------------------------------- retention

std::optional<QDate> _date_du_nom(const fs::path& f) {
    static const std::regex DATE(R"(([0-9]{4})-([0-9]{2})-([0-9]{2}))");
    const std::string nom = nom_de(f);
    std::smatch m;
    if (!std::regex_search(nom, m, DATE)) return std::nullopt;
    const QDate d(std::stoi(m[1].str()), std::stoi(m[2].str()), std::stoi(m[3].str()));
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::vector<fs::path> appliquer_retention(const fs::path& dossier, const Json& regles, std::optional<QDate> aujourd_hui) {
    const Regle r = regle_effective(regles);
    const QDate reference = aujourd_hui.value_or(horloge::aujourdhui());
    retirer_restes_perimes(dossier);

    const std::vector<CopieDatee> copies = copies_datees(dossier);
    if (static_cast<double>(copies.size()) <= r.plancher) return {};
    const std::vector<bool> garde = gardees(copies, r, reference);

    std::vector<fs::path> a_retirer;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (!garde[i]) a_retirer.push_back(copies[i].chemin);
    }
    while (!a_retirer.empty() && static_cast<double>(copies.size() - a_retirer.size()) < r.plancher) {
        a_retirer.pop_back();
    }

    std::vector<fs::path> retires;
    for (const auto& f : a_retirer) {
        std::error_code ec;
        // A copy held open elsewhere stays, and is tried again next time.
        if (fs::remove(f, ec) && !ec) retires.push_back(f);
    }
    return retires;
}

// ---------------------------------------------------------------- test restore

ResultatEssai tester_restauration(bd::Connexion& conn, const fs::path& dossier_sauvegarde) {
    const fs::path donnees = dossier_de_l_entreprise(conn, dossier_sauvegarde, false) / DONNEES;
    std::vector<Trouve> candidats;
    ajouter_correspondants(candidats, donnees, est_copie_donnees, "");
    if (candidats.empty()) throw AucuneSauvegarde();
    const fs::path fichier =
        std::max_element(candidats.begin(), candidats.end(), [](const Trouve& a, const Trouve& b) {
            return QString::fromStdString(nom_de(a.fichier)).toLower().toUcs4() <
                   QString::fromStdString(nom_de(b.fichier)).toLower().toUcs4();
        })->fichier;

    std::int64_t nb = 0;
    {
        QTemporaryDir brouillon;
        if (!brouillon.isValid()) {
            throw fs::filesystem_error("dossier temporaire impossible", std::make_error_code(std::errc::io_error));
        }
        const fs::path essai = fs::path(brouillon.path().toStdString()) / "essai.db";
        plateforme::copier_fichier_atomique(fichier, essai);
        if (fs::file_size(essai) != fs::file_size(fichier)) {
            throw fs::filesystem_error("lecture impossible", fichier, std::make_error_code(std::errc::io_error));
        }
        nb = bd::verifier_sauvegarde(essai);
    }
    return {fichier, nb};
}

// ---------------------------------------------------------------- moving and erasing

namespace {
std::vector<Trouve> _scan(const fs::path& dossier, const std::string& prefixe) {
    std::vector<Trouve> r;
    ajouter_correspondants(r, dossier, est_notre_copie, prefixe + DONNEES);
    ajouter_correspondants(r, dossier, est_notre_configuration, prefixe + CONFIGURATION);
    ajouter_correspondants(r, dossier / DONNEES, est_notre_copie, prefixe + DONNEES);
    ajouter_correspondants(r, dossier / CONFIGURATION, est_notre_configuration, prefixe + CONFIGURATION);
    return r;
}
}  // namespace

namespace {

std::vector<Trouve> compagnons_a_nous(const fs::path& dossier, const std::string& prefixe) {
    std::vector<Trouve> r;
    ajouter_correspondants(r, dossier / CONFIGURATION, est_copie_coffre, prefixe + CONFIGURATION);
    if (!prefixe.empty()) {
        ajouter_correspondants(r, dossier, [](const std::string& nom) { return nom == NOM_IDENTITE; },
                               prefixe.substr(0, prefixe.size() - 1));
    }
    return r;
}

}  // namespace

namespace {

// Each company folder (a sub-folder other than Donnees and Configuration)
// searched by `chercher` with its name as prefix, after the folder itself.
std::vector<Trouve> par_entreprise(const fs::path& dossier,
                                   std::vector<Trouve> (*chercher)(const fs::path&, const std::string&)) {
    if (!est_dossier(dossier)) return {};
    std::vector<Trouve> r = chercher(dossier, "");
    for (const auto& e : entrees(dossier)) {
        std::error_code ec;
        const std::string nom = nom_de(e.path());
        if (!e.is_directory(ec) || e.is_symlink(ec) || nom == DONNEES || nom == CONFIGURATION) continue;
        const auto dedans = chercher(e.path(), nom + "/");
        r.insert(r.end(), dedans.begin(), dedans.end());
    }
    return r;
}

}  // namespace

std::vector<Trouve> _fichiers_a_nous(const fs::path& dossier) { return par_entreprise(dossier, _scan); }

std::vector<Trouve> _compagnons(const fs::path& dossier) { return par_entreprise(dossier, compagnons_a_nous); }

std::int64_t compter_notres(const fs::path& dossier) { return static_cast<std::int64_t>(_fichiers_a_nous(dossier).size()); }

ResultatDemenagement demenager_sauvegardes(const fs::path& ancien, const fs::path& nouveau) {
    verifier_dossiers_distincts(ancien, nouveau);
    plateforme::creer_dossier_prive(nouveau / DONNEES);
    plateforme::creer_dossier_prive(nouveau / CONFIGURATION);
    ResultatDemenagement r;
    std::vector<Trouve> a_copier = _fichiers_a_nous(ancien);
    // The vault copies and company marks travel with the backups they open.
    const std::vector<Trouve> compagnons = _compagnons(ancien);
    a_copier.insert(a_copier.end(), compagnons.begin(), compagnons.end());
    for (const auto& [fichier, relatif] : a_copier) {
        const fs::path cible = nouveau / relatif / fichier.filename();
        plateforme::creer_dossier_prive(cible.parent_path());
        const auto taille = fs::file_size(fichier);
        plateforme::copier_fichier_atomique(fichier, cible);
        std::error_code ec;
        if (!fs::is_regular_file(cible, ec) || fs::file_size(cible, ec) != taille || ec) {
            throw ErreurFichier("Vérification échouée : la copie de « " + nom_de(fichier) + " » est incomplète.", cible,
                                ec ? ec.message() : "taille différente de l'original");
        }
        ++r.fichiers;
        r.octets += taille;
    }
    ecrire_lisezmoi(nouveau);
    return r;
}

namespace {
bool _vide(const fs::path& dossier) {
    for (const auto& e : fs::directory_iterator(dossier)) {
        if (!est_residu(e.path())) return false;
    }
    return true;
}

void _retirer(const fs::path& dossier) {
    for (const auto& e : entrees(dossier)) {
        std::error_code ec;
        if (est_residu(e.path())) fs::remove(e.path(), ec);
    }
    // Right after its files are deleted a folder may still be held by an
    // indexer or a synchronisation service: try again a little later.
    for (int essai = 0; essai < 3; ++essai) {
        std::error_code ec;
        const auto etat = fs::symlink_status(dossier, ec);
        if (!ec && fs::is_directory(etat) && fs::remove(dossier, ec) && !ec) return;
        if (essai < 2) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}

void _menage(const fs::path& dossier) {
    for (const char* sous : {DONNEES, CONFIGURATION}) {
        const fs::path d = dossier / sous;
        if (est_dossier(d) && _vide(d)) _retirer(d);
    }
}
}  // namespace

namespace {

// A folder holding nothing but clutter and the given names.
bool vide_sauf(const fs::path& dossier, const std::set<std::string>& permis) {
    for (const auto& e : entrees(dossier)) {
        if (!est_residu(e.path()) && permis.count(nom_de(e.path())) == 0) return false;
    }
    return true;
}

// A vault copy goes once no database copy it may open is left beside it
// (a copy the user renamed included); a company's mark once its folder
// holds nothing else.
bool compagnon_libre(const fs::path& fichier) {
    const fs::path dossier = fichier.parent_path();
    if (nom_de(fichier) == NOM_IDENTITE) return vide_sauf(dossier, {NOM_IDENTITE});
    const fs::path donnees = dossier.parent_path() / DONNEES;
    for (const auto& e : entrees(donnees)) {
        if (est_copie_donnees(nom_de(e.path()))) return false;
    }
    return true;
}

}  // namespace

std::int64_t effacer_notres(const fs::path& ancien, const fs::path& nouveau) {
    verifier_dossiers_distincts(ancien, nouveau);
    std::int64_t n = 0;
    for (const auto& trouve : _fichiers_a_nous(ancien)) {
        fs::remove(trouve.fichier);
        ++n;
    }
    auto effacer_compagnons = [&] {
        for (const auto& trouve : _compagnons(ancien)) {
            if (!compagnon_libre(trouve.fichier)) continue;
            fs::remove(trouve.fichier);
            ++n;
        }
    };
    effacer_compagnons();
    _menage(ancien);
    for (const auto& e : entrees(ancien)) {
        std::error_code ec;
        const std::string nom = nom_de(e.path());
        if (!e.is_directory(ec) || nom == DONNEES || nom == CONFIGURATION) continue;
        _menage(e.path());
    }
    // The marks of the company folders now empty.
    effacer_compagnons();
    for (const auto& e : entrees(ancien)) {
        std::error_code ec;
        const std::string nom = nom_de(e.path());
        if (!e.is_directory(ec) || nom == DONNEES || nom == CONFIGURATION) continue;
        if (est_dossier(e.path()) && _vide(e.path())) _retirer(e.path());
    }
    const fs::path lisezmoi = ancien / NOM_LISEZMOI;
    if (plateforme::existe(lisezmoi) && compter_notres(ancien) == 0) fs::remove(lisezmoi);
    return n;
}

}  // namespace moteur::sauvegarde
