#include "moteur/securite/sauvegarde.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/plateforme/verrou.h"
#include "moteur/securite/chronologie_copies.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde_interne.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/sqlite.h"

#include <QString>
#include <QUuid>

#include <algorithm>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::sauvegarde {

namespace interne {

std::string nom_de(const fs::path& p) { return p.filename().string(); }

bool est_dossier(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::vector<fs::directory_entry> entrees(const fs::path& dossier) {
    std::vector<fs::directory_entry> r;
    if (!est_dossier(dossier)) return r;
    for (const auto& e : fs::directory_iterator(dossier)) r.push_back(e);
    return r;
}

void ecrire_lisezmoi(const fs::path& dossier) {
    const fs::path chemin = dossier / NOM_LISEZMOI;
    if (!plateforme::existe(chemin)) plateforme::ecrire_fichier_nouveau(chemin, std::string(BOM) + LISEZMOI_SAUVEGARDE);
}

}  // namespace interne

using namespace interne;

namespace {

// A vault file is a few kilobytes.
constexpr std::uintmax_t TAILLE_MAX_COFFRE = 1024 * 1024;

std::string horodatage_sauvegarde(const QDateTime& moment = horloge::maintenant()) {
    return moment.toString(QStringLiteral("yyyy-MM-dd_HHmmss")).toStdString();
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

// The mark a folder carries: a plain file, never read through a link.
std::optional<std::string> identite_du_dossier(const fs::path& dossier) {
    const fs::path marque = dossier / NOM_IDENTITE;
    if (!registre_copies::fichier_simple(marque)) return std::nullopt;
    try {
        std::string t = plateforme::lire_fichier_borne(marque, 1024);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return t;
    } catch (...) {
        return std::nullopt;
    }
}

// The mark a copy or snapshot carries for its company, or, made before there
// was a mark, the company's name.
bool de_l_entreprise(const Json& marque, const std::string& nom_copie, const std::optional<std::string>& moi,
                     const std::string& nom) {
    if (marque.is_string() && !marque.get<std::string>().empty()) return moi && marque.get<std::string>() == *moi;
    return nom_copie == nom;
}

// A snapshot is a few hundred kilobytes at most.
constexpr std::uintmax_t TAILLE_MAX_INSTANTANE = 16 * 1024 * 1024;

bool instantane_de(const fs::path& f, const std::optional<std::string>& moi, const std::string& nom) {
    const Json j = json_lire(plateforme::lire_fichier_borne(f, TAILLE_MAX_INSTANTANE));
    const Json reglages = json_membre(j, "config");
    const auto stockee = json_membre_texte(reglages, CLE_IDENTITE);
    const Json marque = stockee ? json_lire(*stockee) : Json(nullptr);
    const Json emetteur = json_membre(j, "emetteur");
    const std::string commercial = json_membre_texte(emetteur, "nom_commercial").value_or("");
    const std::string nom_copie =
        noms_fichiers::nettoyer_nom_fichier(commercial.empty() ? json_membre_texte(emetteur, "nom_legal").value_or("") : commercial);
    return de_l_entreprise(marque, nom_copie, moi, nom);
}

// A folder an earlier version (before the mark) or the year-end package made
// for the company: it holds nothing but the folders they write.
bool dossier_d_entreprise_sans_marque(const fs::path& dossier) {
    for (const auto& e : entrees(dossier)) {
        const std::string nom = nom_de(e.path());
        const bool attendu = nom == DONNEES || nom == CONFIGURATION || nom == NOM_FERMETURES;
        if (!attendu || !registre_copies::dossier_simple(e.path())) return false;
    }
    return true;
}

// `a_retrouver`: a folder whose mark was lost (removed by hand) but whose
// records of the copies name the company.
enum class EtatDossier { absent, a_nous, a_retrouver, a_reprendre, a_un_autre };

// The company the records of a folder's copies name, when one does.
std::optional<std::string> entreprise_des_registres(const fs::path& c) {
    for (const char* sous : {DONNEES, CONFIGURATION}) {
        const registre_copies::Registre r = registre_copies::lire(c / sous);
        if (!r.entreprise.empty()) return r.entreprise;
    }
    return std::nullopt;
}

EtatDossier etat_du_dossier(const fs::path& c, const std::optional<std::string>& moi) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(c, ec).type();
    if (type == fs::file_type::not_found) return EtatDossier::absent;
    if (type != fs::file_type::directory) return EtatDossier::a_un_autre;
    if (const auto marque = identite_du_dossier(c)) return marque == moi ? EtatDossier::a_nous : EtatDossier::a_un_autre;
    if (!dossier_d_entreprise_sans_marque(c)) return EtatDossier::a_un_autre;
    // Its mark lost, a company's folder is still known by its records:
    // never taken over by a namesake meanwhile.
    const auto nommee = entreprise_des_registres(c);
    if (!nommee) return EtatDossier::a_reprendre;
    return moi && nommee == moi ? EtatDossier::a_retrouver : EtatDossier::a_un_autre;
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

std::string contenu_de(const fs::path& p) { return plateforme::lire_fichier_borne(p, TAILLE_MAX_COFFRE); }

// A copy of an earlier vault (deactivated, then activated again) still opens
// the backups made under it: it is kept under a dated name rather than
// overwritten by the current vault's copy.
void garder_coffre_precedent(const fs::path& dossier_config, const fs::path& coffre_actuel, const std::string& stamp) {
    const fs::path copie = dossier_config / coffre::NOM_COFFRE;
    const fs::path journal = dossier_config / coffre::NOM_JOURNAL;
    // Only the program's own copies are read, renamed or replaced: anything
    // else at their names stops the copy of the vault, left as it is.
    plateforme::exiger_ordinaire_ou_absent(copie);
    plateforme::exiger_ordinaire_ou_absent(journal);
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
}  // namespace

namespace interne {

fs::path dossier_de_l_entreprise(bd::Connexion& conn, const fs::path& destination, bool creer) {
    const std::string nom = _nom_dossier_entreprise(conn);
    const auto moi = identite(conn, creer);
    std::vector<fs::path> candidats;
    for (int n = 1; n <= MAX_HOMONYMES; ++n) {
        candidats.push_back(destination / (n == 1 ? nom : nom + " (" + std::to_string(n) + ")"));
    }
    // Its own folder first, wherever it stands among the names: a folder
    // without a mark before it is never taken over meanwhile; then its own
    // whose mark was lost, before any other.
    std::optional<fs::path> sans_marque;
    std::optional<fs::path> retrouve;
    for (const fs::path& c : candidats) {
        const EtatDossier etat = etat_du_dossier(c, moi);
        if (etat == EtatDossier::a_nous) return c;
        if (etat == EtatDossier::a_retrouver && !retrouve) retrouve = c;
        if (etat != EtatDossier::a_un_autre && !sans_marque) sans_marque = c;
    }
    if (retrouve) {
        sans_marque = retrouve;
        candidats.insert(candidats.begin(), *retrouve);
    }
    for (const fs::path& c : creer ? candidats : std::vector<fs::path>{}) {
        const EtatDossier etat = etat_du_dossier(c, moi);
        if (etat == EtatDossier::a_nous) return c;
        if (etat == EtatDossier::a_un_autre) continue;
        plateforme::creer_dossier_prive(c);
        plateforme::ecrire_fichier_nouveau(c / NOM_IDENTITE, *moi + "\n");
        // Marked by another company meanwhile, or not a plain folder after all.
        if (etat_du_dossier(c, moi) == EtatDossier::a_nous) return c;
    }
    // Another company's folder is never looked into for this one's copies.
    if (!creer) return sans_marque.value_or(destination / (nom + " (" + std::to_string(MAX_HOMONYMES + 1) + ")"));
    throw std::runtime_error("trop d'entreprises du même nom dans " + destination.string());
}

std::optional<std::string> marque_connue(bd::Connexion& conn) { return identite(conn, false); }

}  // namespace interne

fs::path dossier_entreprise(bd::Connexion& conn, const fs::path& destination) {
    return dossier_de_l_entreprise(conn, destination, false);
}

namespace interne {

std::optional<fs::path> dossier_marque(bd::Connexion& conn, const fs::path& destination) {
    const auto moi = identite(conn, false);
    if (!moi) return std::nullopt;
    const fs::path c = dossier_de_l_entreprise(conn, destination, false);
    if (etat_du_dossier(c, moi) != EtatDossier::a_nous) return std::nullopt;
    return c;
}

std::function<bool(const fs::path&)> copie_de_l_entreprise(bd::Connexion& conn) {
    return [moi = identite(conn, false), nom = _nom_dossier_entreprise(conn)](const fs::path& f) {
        try {
            if (f.extension() == ".json") return instantane_de(f, moi, nom);
            bool r = false;
            bd::lire_sauvegarde(f, [&](bd::Connexion& copie) {
                r = de_l_entreprise(config::lire(copie, CLE_IDENTITE), _nom_dossier_entreprise(copie), moi, nom);
            });
            return r;
        } catch (const std::exception&) {
            return false;
        }
    };
}

std::vector<std::string> avis_de_reprise(const fs::path& dossier, const registre_copies::Reprise& reprise) {
    std::vector<std::string> r;
    if (reprise.illisible) {
        r.push_back("Le registre des copies de « " + dossier.string() +
                    " » était illisible (coupé, vidé ou abîmé) : Zelo l'a refait avec les copies de cette entreprise "
                    "qu'il a trouvées dans ce dossier (" + std::to_string(reprise.retrouvees) +
                    "). Aucun autre fichier n'a été touché.");
    } else if (reprise.altere) {
        r.push_back("Le registre des copies de « " + dossier.string() +
                    " » avait été modifié à la main : les noms qui n'y désignaient pas une copie de Zelo dans ce "
                    "dossier ont été ignorés, et aucun des fichiers qu'ils nommaient n'a été ouvert ni effacé.");
    }
    return r;
}

// One of the company folder's two sub-folders, made when missing. One that
// is a link or a file is refused: the copies would land elsewhere, and the
// thinning would work there.
fs::path sous_dossier(const fs::path& entreprise, const char* nom) {
    const fs::path d = entreprise / nom;
    if (plateforme::existe(d) && !registre_copies::dossier_simple(d)) {
        throw ErreurValidation("« " + d.string() +
                               " » n'est pas un vrai dossier (c'est un lien vers un autre endroit, ou un fichier) : "
                               "aucune copie n'y a été écrite et rien n'y a été effacé. Remplacez-le par un dossier, ou "
                               "choisissez un autre endroit dans ⚙ Paramètres → Sauvegarde.");
    }
    plateforme::creer_dossier_prive(d);
    return d;
}

// Holds the company folder for this run: a second run of the same company
// into the same place is refused in words rather than meeting this one.
plateforme::VerrouDossier reserver(const fs::path& entreprise) {
    auto verrou = plateforme::VerrouDossier::prendre(entreprise);
    if (!verrou) throw SauvegardeEnCours(entreprise);
    return std::move(*verrou);
}

}  // namespace interne

namespace {

// Written whole under a temporary name recorded in its folder's record, so
// that a run killed meanwhile leaves nothing a later clean-up has to guess;
// then recorded itself. It takes the name of the run's database copy, or the
// next free one: a file of that name, the user's or an earlier run's, is
// never written over.
fs::path ecrire_instantane(const fs::path& dossier, const fs::path& copie, const std::string& contenu,
                           const std::string& marque, const registre_copies::Datation& datation) {
    const std::string nom = "configuration_" + copie.stem().string().substr(std::string_view("donnees_").size()) + ".json";
    for (unsigned essai = 0;; ++essai) {
        const auto candidat = registre_copies::nom_de_repli(nom, essai);
        if (!candidat) throw std::runtime_error("nom d'instantané impossible : " + nom);
        const fs::path fichier = dossier / *candidat;
        if (plateforme::existe(fichier)) continue;
        registre_copies::Ecriture en_cours(dossier / ("." + *candidat + ".XXXXXX"), marque, datation);
        if (!plateforme::ecrire_fichier_nouveau(fichier, contenu)) continue;
        en_cours.terminer(fichier);
        return fichier;
    }
}

}  // namespace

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

namespace {

// The backup run, its setting written but left for the caller to commit.
ResultatSauvegarde sauvegarder_sans_valider(bd::Connexion& conn, const fs::path& dossier) {
    const fs::path entreprise = dossier_de_l_entreprise(conn, dossier, true);
    const plateforme::VerrouDossier verrou = reserver(entreprise);
    const fs::path donnees = sous_dossier(entreprise, DONNEES);
    const fs::path configuration = sous_dossier(entreprise, CONFIGURATION);
    ecrire_lisezmoi(dossier);
    const QDateTime moment = horloge::maintenant();
    const std::string stamp = horodatage_sauvegarde(moment);

    ResultatSauvegarde r;
    // The records as found, before anything is written: entries of another
    // form dropped and said, the company's copies they miss listed again.
    const auto est_a_nous = copie_de_l_entreprise(conn);
    const std::string marque = identite(conn, false).value_or(std::string());
    for (const fs::path& d : {donnees, configuration}) {
        const auto avis = avis_de_reprise(d, registre_copies::reprendre(d, marque, est_a_nous));
        r.avis.insert(r.avis.end(), avis.begin(), avis.end());
        chronologie_copies::fixer_jours(d);
    }
    // The clock judged once, against the database copies: both folders are
    // thinned, or left, alike.
    const chronologie_copies::Lecture lecture = chronologie_copies::juger(copies_presentes(donnees), moment.date());
    r.horloge = chronologie_copies::avis(lecture);
    if (!r.horloge.empty()) r.avis.push_back(r.horloge);
    {
        std::optional<registre_copies::Ecriture> en_cours;
        std::string empreinte;
        // Checked before it takes a backup's name: a copy that fails is never
        // listed, tested or counted by the thinning as a good one. Its
        // fingerprint is read meanwhile, on another core.
        r.donnees = bd::sauvegarder(
            conn, donnees / ("donnees_" + stamp + ".db"),
            [&](const fs::path& copie) {
                auto lue = std::async(std::launch::async, [copie] { return registre_copies::empreinte(copie); });
                r.documents = bd::decompter_sauvegarde(copie);
                empreinte = lue.get();
            },
            [&](const fs::path& temporaire) { en_cours.emplace(temporaire, marque, lecture.datation()); });
        en_cours->terminer(r.donnees, empreinte);
    }

    try {
        const Json regles = regles_enregistrees(conn);
        for (const fs::path& d : {donnees, configuration}) {
            registre_copies::retirer_restes(d);
            // A clock far from the copies' own history thins nothing.
            if (!lecture.douteuse) eclaircir(d, regles, lecture.jour);
        }
    } catch (...) {
        // Thinning never costs a backup.
    }

    r.configuration = ecrire_instantane(configuration, r.donnees, json_texte(exporter_configuration(conn), FormeJson{2, false}),
                                        marque, lecture.datation());
    copier_coffre(configuration, stamp);

    config::ecrire(conn, "derniere_sauvegarde_ok", Json{{"date", stamp}, {"dossier", entreprise.string()}});
    return r;
}

}  // namespace

ResultatSauvegarde sauvegarder_tout(bd::Connexion& conn, const fs::path& dossier) {
    // Only the run that holds the company writes its copies and thins them.
    conn.exiger_ecriture();
    ResultatSauvegarde r = sauvegarder_sans_valider(conn, dossier);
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
        if (r) note.horloge = r->horloge;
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
    // Only the run that holds the company writes its copies and thins them.
    conn.exiger_ecriture();
    r.principale = sauvegarder_et_noter(conn, Endroit::premier, principale, [&] {
        exiger_premier_endroit(principale);
        // Committed with the place's result: one write to the disk, not two.
        return std::optional<ResultatSauvegarde>(sauvegarder_sans_valider(conn, principale));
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
                return sauvegarder_sans_valider(conn, secondaire);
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
                           {Issue::echouee, horodatage_sauvegarde(), secondaire.string(), r.secondaire_refus, {}});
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

std::vector<std::string> avis(const ResultatDestinations& r) {
    std::vector<std::string> tous;
    for (const auto& endroit : {r.principale, r.secondaire}) {
        if (!endroit) continue;
        for (const std::string& a : endroit->avis) {
            if (std::find(tous.begin(), tous.end(), a) == tous.end()) tous.push_back(a);
        }
    }
    return tous;
}

std::string nom_journal_du_coffre(const std::string& nom_coffre) {
    const std::string prefixe = "coffre";
    if (nom_coffre == coffre::NOM_COFFRE || nom_coffre.rfind(prefixe, 0) != 0) return coffre::NOM_JOURNAL;
    return "journal_acces" + fs::path(nom_coffre.substr(prefixe.size())).replace_extension(".log").string();
}

}  // namespace moteur::sauvegarde
