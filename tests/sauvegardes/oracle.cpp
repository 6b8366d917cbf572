#include "tests/sauvegardes/oracle.h"

#include "tests/pannes/coupures.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/echange/echange.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>

using namespace moteur;
namespace sv = moteur::sauvegarde;
namespace coupures = pannes::coupures;

namespace oracle_sauvegardes {

// Runs `travail` in a child killed before its `n`-th call that changes the
// disk; true when the kill is what stopped it.
bool arrete_en(std::int64_t n, const std::function<void()>& travail) {
    const pid_t p = ::fork();
    if (p < 0) throw std::runtime_error("fork");
    if (p == 0) {
        int code = 0;
        try {
            coupures::armer(n);
            travail();
        } catch (...) {
            code = 1;
        }
        coupures::desarmer();
        ::_exit(code);
    }
    int statut = 0;
    ::waitpid(p, &statut, 0);
    return WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL;
}

fs::file_type type_de(const fs::path& f) {
    std::error_code ec;
    return fs::symlink_status(f, ec).type();
}

bool dossier_simple(const fs::path& d) { return type_de(d) == fs::file_type::directory; }
bool fichier_simple(const fs::path& f) { return type_de(f) == fs::file_type::regular; }

// A file as it lies: its bytes, or the target of a link.
std::optional<std::string> etat(const fs::path& f) {
    const fs::file_type t = type_de(f);
    if (t == fs::file_type::symlink) return "-> " + fs::read_symlink(f).string();
    if (t == fs::file_type::regular) return test::lire_fichier(f);
    return std::nullopt;
}

std::vector<fs::path> entrees(const fs::path& d) {
    std::vector<fs::path> r;
    std::error_code ec;
    for (fs::directory_iterator it(d, ec), fin; !ec && it != fin; it.increment(ec)) r.push_back(it->path());
    return r;
}

// The record's file of a run writing `nom`: the database copy's own, or
// the system's model of the snapshot's.
bool ecrit_par(const std::string& en_cours, const std::string& nom) {
    return en_cours == "." + nom + ".XXXXXX" || (en_cours.starts_with(nom + ".") && en_cours.ends_with(".en_cours"));
}

bool meme_tirage(const std::string& a, const std::string& b) {
    const auto tige = [](const std::string& n) {
        const std::size_t debut = n.find('_') + 1;
        return n.substr(0, debut + 17) + n.substr(n.rfind('.'));
    };
    return ms::date_du_nom(a) && ms::date_du_nom(b) && tige(a) == tige(b);
}

std::vector<ms::Point> points_de(const Chrono& c) {
    std::vector<ms::Point> r;
    for (const Entree& e : c) r.push_back({e.date_nom, e.datation});
    return r;
}

std::vector<std::pair<std::string, int>> jours_de(const Chrono& c) {
    std::vector<std::pair<std::string, int>> r;
    for (const Entree& e : c) r.emplace_back(e.nom, e.datation.jour);
    return r;
}

// What a run's reprise makes of a folder's copies: those listed stay in
// their order, those its record lost come first in name order, dated by
// their place, and those whose run stopped before recording them come
// last with the day that run gave them.
void relister(Chrono& c) {
    Chrono avant, listees, apres;
    for (const Entree& e : c) (e.listee ? listees : e.interrompue ? apres : avant).push_back(e);
    std::sort(avant.begin(), avant.end(), [](const Entree& a, const Entree& b) { return a.nom < b.nom; });
    std::vector<std::pair<int, std::optional<ms::Datation>>> a_dater;
    for (const Entree& e : avant) a_dater.emplace_back(e.date_nom, std::nullopt);
    const auto jours = ms::dater(a_dater);
    for (std::size_t i = 0; i < avant.size(); ++i) avant[i].datation = jours[i];
    c = avant;
    c.insert(c.end(), listees.begin(), listees.end());
    c.insert(c.end(), apres.begin(), apres.end());
    for (Entree& e : c) e.listee = true, e.interrompue = false;
}

bool sous(const fs::path& f, const fs::path& dossier) {
    const auto [fin, _] = std::mismatch(dossier.begin(), dossier.end(), f.begin(), f.end());
    return fin == dossier.end();
}

std::string nom_de(const fs::path& f) { return f.filename().string(); }

bool RegistreLu::liste(const std::string& nom) const {
    return std::any_of(copies.begin(), copies.end(), [&](const Ligne& l) { return l.nom == nom; });
}

RegistreLu lire_registre(const fs::path& dossier) {
    RegistreLu r;
    const fs::path f = dossier / registre_copies::NOM_REGISTRE;
    if (!fichier_simple(f)) return r;
    Json j;
    try {
        j = json_lire(test::lire_fichier(f));
    } catch (const std::exception&) {
        return r;
    }
    if (!j.is_object() || !j.contains("copies") || !j["copies"].is_array()) return r;
    r.lisible = true;
    if (j.contains("entreprise") && j["entreprise"].is_string()) r.entreprise = j["entreprise"];
    for (const auto& c : j["copies"]) {
        // The program reads only the names of its copies' form.
        if (!c.is_object() || !c.contains("nom") || !c["nom"].is_string() || !ms::date_du_nom(c["nom"])) continue;
        RegistreLu::Ligne l{c["nom"], std::nullopt, false};
        if (c.contains("jour") && c["jour"].is_string()) l.jour = c["jour"].get<std::string>();
        l.douteuse = c.contains("horloge_douteuse") && c["horloge_douteuse"] == true;
        r.copies.push_back(l);
    }
    if (j.contains("en_cours") && j["en_cours"].is_array()) {
        for (const auto& e : j["en_cours"]) {
            if (e.is_object() && e.contains("nom") && e["nom"].is_string()) r.en_cours.push_back(e["nom"]);
        }
    }
    return r;
}

// ---------------------------------------------------------------- the world

void AuHasard::SetUp() {
    EnvironnementTest::SetUp();
    alea_.seed(GetParam());
    // A day in the year, or one of its last ones (ISO weeks across the new
    // year); backups days apart, or weeks apart (the month window).
    const int depart = std::uniform_int_distribution<int>(0, 2)(alea_);
    vrai_ = depart == 0 ? ms::jour_civil(2026, 1, 5)
                        : ms::jour_civil(depart == 1 ? 2025 : 2026, 12, 20) + std::uniform_int_distribution<int>(0, 11)(alea_);
    pas_max_ = std::array{3, 9, 9, 40, 60}[std::uniform_int_distribution<std::size_t>(0, 4)(alea_)];
    horloge::fixer(QDateTime(QDate::fromString(QString::fromStdString(ms::texte(vrai_)), Qt::ISODate), QTime(9, 0, 0)));
    for (int i = 0; i < 2; ++i) {
        Societe s;
        s.base = "societe" + std::to_string(i) + ".db";
        s.conn.emplace(nouvelle_base(s.base));
        // Two companies of the same name: only their marks tell them apart.
        s.conn->executer("INSERT INTO emetteur (id, nom_legal, nom_commercial) VALUES (1, ?, 'Acme')",
                         {"Acme " + std::to_string(i) + " inc."});
        s.conn->executer("INSERT INTO client (nom) VALUES ('Tremblay')");
        s.conn->executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
        if (i == 1) {
            config::ecrire(*s.conn, "retention", Json{{"jours_complets", 2}, {"semaines", 1}, {"plancher", 2}});
            s.regle = {2, 1, 2};
        }
        s.conn->commit();
        s.second = 1;
        societes_.push_back(std::move(s));
        regler(societes_.back());
    }
    planter_arbre();
}

void AuHasard::TearDown() {
    societes_.clear();
    EnvironnementTest::TearDown();
}

std::string AuHasard::marque(int qui) {
    const Json m = config::lire(*societes_[static_cast<std::size_t>(qui)].conn, "identite_entreprise");
    return m.is_string() ? m.get<std::string>() : std::string("(aucune)");
}

void AuHasard::planter(const fs::path& f, const std::string& contenu) {
    test::ecrire_fichier(f, contenu);
    a_moi_[f] = contenu;
}

void AuHasard::lier(const fs::path& lien, const fs::path& cible) {
    fs::create_directories(lien.parent_path());
    if (type_de(lien) != fs::file_type::not_found) return;
    if (fs::is_directory(cible)) fs::create_directory_symlink(cible, lien);
    else fs::create_symlink(cible, lien);
    a_moi_[lien] = "-> " + cible.string();
}

// Beside and inside the data folder, the visible folder and each place.
void AuHasard::planter_arbre() {
    planter(documents() / "rapport.docx", "mon rapport");
    planter(documents() / "photos" / "photo.jpg", "ma photo");
    const fs::path donnees = chemins::dossier_donnees();
    const fs::path visible = chemins::dossier_visible();
    for (const fs::path& d : {donnees, visible, visible / "Sauvegardes", visible / "Rapports"}) {
        planter(d / "Mes notes.txt", "mes notes de " + d.filename().string());
        planter(d / "donnees_2020-01-01_000000.db", "pas une copie");
        lier(d / "Raccourci", documents());
    }
    for (int i = 0; i < ENDROITS; ++i) {
        const fs::path e = endroit(i);
        planter(e / "Mes notes.txt", "mes notes");
        planter(e / "donnees_2020-01-01_000000.db", "une base à moi, nommée comme une copie");
        planter(e / DONNEES / "donnees_2020-02-01_000000.db", "une autre");
        planter(e / "configuration_imprimante.json", "{}");
        lier(e / "Raccourci", documents());
    }
    // A folder of the company's name holding the user's things, and a
    // link of that name: neither is ever taken for a company's folder.
    planter(endroit(1) / "Acme" / "factures.xlsx", "mes factures");
    lier(endroit(2) / "Acme", documents());
}

// Once a company folder stands, the user puts things in it too.
void AuHasard::planter_dans(const fs::path& entreprise) {
    if (!deja_plante_.insert(entreprise).second) return;
    planter(entreprise / DONNEES / "Mes notes.txt", "notes dans les copies");
    planter(entreprise / DONNEES / "donnees_2019-01-01_000000.db", std::string(4096, 'Z'));
    planter(entreprise / CONFIGURATION / "configuration_2019-01-01_000000.json", "pas du JSON");
    lier(entreprise / DONNEES / "donnees_2018-01-01_000000.db", documents() / "photos" / "photo.jpg");
    lier(entreprise / DONNEES / "photos", documents() / "photos");
}

std::string AuHasard::autres_octets(std::size_t taille) {
    std::string r(taille, '\0');
    for (char& c : r) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(alea_));
    return r;
}

// Other bytes of the size of `contenu`: drawn at random, or the same but
// for one byte (its first, its last, or one past the head a quick look
// reads), which most often still opens as the copy it was.
std::string AuHasard::meme_taille(const std::string& contenu, std::string& comment) {
    if (contenu.empty() || std::bernoulli_distribution(0.25)(alea_)) return comment = "octets au hasard", autres_octets(contenu.size());
    std::string r = contenu;
    const std::size_t ou = std::array<std::size_t, 3>{0, r.size() - 1, std::min<std::size_t>(r.size() - 1, 4096 + r.size() / 3)}
        [std::uniform_int_distribution<std::size_t>(0, 2)(alea_)];
    r[ou] = static_cast<char>(r[ou] ^ (1 + std::uniform_int_distribution<int>(0, 254)(alea_)));
    comment = "l'octet " + std::to_string(ou) + " changé";
    return r;
}

// The companies whose copy a file reads as, as a run tells its own: by the
// mark it holds, else, without one, by the company's name.
std::set<int> AuHasard::lue_comme(const fs::path& f) {
    std::optional<std::string> m;
    std::string nom;
    const auto texte = [](const Json& j) { return j.is_string() ? std::optional(j.get<std::string>()) : std::nullopt; };
    try {
        if (f.extension() == ".json") {
            const Json j = json_lire(test::lire_fichier(f));
            if (const auto stockee = json_membre_texte(json_membre(j, "config"), "identite_entreprise")) m = texte(json_lire(*stockee));
            nom = json_membre_texte(json_membre(j, "emetteur"), "nom_commercial").value_or("");
        } else {
            bd::lire_sauvegarde(f, [&](bd::Connexion& c) {
                m = texte(config::lire(c, "identite_entreprise"));
                nom = c.valeur("SELECT nom_commercial FROM emetteur").texte();
            });
        }
    } catch (const std::exception&) {
        return {};
    }
    std::set<int> r;
    for (int q = 0; q < 2; ++q) {
        if (m && !m->empty() ? *m == marque(q) : nom == "Acme") r.insert(q);
    }
    return r;
}

// Other bytes for the copy `e` of `qui`'s (`meme_taille`), and the
// companies whose copy they read as: `qui`'s, or none.
std::string AuHasard::remplacante(const Entree& e, int qui, std::string& comment, std::set<int>& lue) {
    std::string autre = meme_taille(e.contenu, comment);
    // Read as such a copy before it takes the copy's place.
    const fs::path examen = chemin("examen" + fs::path(e.nom).extension().string());
    test::ecrire_fichier(examen, autre);
    lue = lue_comme(examen);
    fs::remove(examen);
    if (lue.size() > 1 || (lue.size() == 1 && *lue.begin() != qui)) {
        // Of both companies, or of the other one: no run could tell whose.
        autre = autres_octets(e.contenu.size());
        comment = "octets au hasard";
        lue.clear();
    }
    return autre;
}

// A user's file over a copy, most often a listed one: its name and size,
// other bytes; written over it, put in its place by a move (another file
// then), or written over it with its modification time put back. Bytes
// that still read as the company's copy are its copy where no record
// lists the name, else the user's for as long as the record lists it.
void AuHasard::imposteur_en_place() {
    std::vector<std::pair<Cle, std::size_t>> toutes, listees;
    for (const auto& [cle, chrono] : chronos_) {
        for (std::size_t i = 0; i < chrono.size(); ++i) (chrono[i].listee ? listees : toutes).emplace_back(cle, i);
    }
    if (!listees.empty() && (toutes.empty() || std::bernoulli_distribution(0.8)(alea_))) toutes = listees;
    if (toutes.empty()) return;
    const auto [cle, i] = toutes[std::uniform_int_distribution<std::size_t>(0, toutes.size() - 1)(alea_)];
    Chrono& chrono = chronos_[cle];
    Entree& e = chrono[i];
    const fs::path f = cle.first / e.nom;
    std::string comment;
    std::set<int> lue;
    const std::string autre = remplacante(e, cle.second, comment, lue);
    const fs::file_time_type quand = fs::last_write_time(f);
    const int facon = std::uniform_int_distribution<int>(0, 2)(alea_);
    if (facon == 1) {
        test::ecrire_fichier(cle.first / ("." + e.nom + ".moi"), autre);
        fs::rename(cle.first / ("." + e.nom + ".moi"), f);
    } else {
        test::ecrire_fichier(f, autre);
        if (facon == 2) fs::last_write_time(f, quand);
    }
    historique_.back() += " : " + f.string() + " (" + comment + ", " +
                          std::array{"écrit dessus", "mis à sa place", "sa date remise"}[static_cast<std::size_t>(facon)] + ")";
    if (!lue.empty() && !e.listee) {
        e.contenu = autre;
        return;
    }
    a_moi_[f] = autre;
    if (!lue.empty()) adoptables_[f] = cle.second;
    chrono.erase(chrono.begin() + static_cast<std::ptrdiff_t>(i));
}

// After a hand edit of a company folder's record or mark: a user's file that
// reads as a company's copy, which no record of that company's lists any
// more, is one of its copies that a record lost.
void AuHasard::adopter(const fs::path& entreprise) {
    for (auto it = adoptables_.begin(); it != adoptables_.end();) {
        const auto& [f, qui] = *it;
        const RegistreLu r = lire_registre(f.parent_path());
        if (f.parent_path().parent_path() != entreprise || (r.lisible && r.entreprise == marque(qui) && r.liste(nom_de(f)))) {
            ++it;
            continue;
        }
        chronos_[{f.parent_path(), qui}].push_back({nom_de(f), a_moi_.at(f), *ms::date_du_nom(nom_de(f)), {}, false, false});
        a_moi_.erase(f);
        it = adoptables_.erase(it);
    }
}

// A user's file with a copy's name and size, other bytes, in another
// company folder of another place.
void AuHasard::imposteur_ailleurs() {
    std::vector<const Entree*> toutes;
    std::vector<fs::path> ou;
    for (const auto& [cle, chrono] : chronos_) {
        for (const Entree& e : chrono) toutes.push_back(&e), ou.push_back(cle.first);
    }
    if (toutes.empty()) return;
    const std::size_t k = std::uniform_int_distribution<std::size_t>(0, toutes.size() - 1)(alea_);
    const int vers = std::uniform_int_distribution<int>(0, ENDROITS - 1)(alea_);
    std::vector<fs::path> dossiers{endroit(vers) / "Acme (3)"};
    for (const fs::path& p : entrees(endroit(vers))) {
        if (dossier_simple(p) && nom_de(p) != DONNEES && nom_de(p) != CONFIGURATION) dossiers.push_back(p);
    }
    const fs::path d = dossiers[std::uniform_int_distribution<std::size_t>(0, dossiers.size() - 1)(alea_)];
    const fs::path cible = d / nom_de(ou[k]) / toutes[k]->nom;
    if (type_de(cible) == fs::file_type::not_found) planter(cible, autres_octets(toutes[k]->contenu.size()));
}

// Files of the user's under the names the coming backup writes.
void AuHasard::noms_de_la_sauvegarde(int qui, const std::string& horodatage) {
    const Societe& s = societes_[static_cast<std::size_t>(qui)];
    std::vector<int> places{s.premier};
    if (s.second) places.push_back(*s.second);
    for (const int p : places) {
        const fs::path c = sv::dossier_entreprise(*societes_[static_cast<std::size_t>(qui)].conn, endroit(p));
        for (const auto& [sous, nom] : {std::pair{DONNEES, "donnees_" + horodatage + ".db"},
                                        std::pair{CONFIGURATION, "configuration_" + horodatage + ".json"}}) {
            const fs::path f = c / sous / nom;
            if (std::bernoulli_distribution(0.5)(alea_) && type_de(f) == fs::file_type::not_found) {
                planter(f, autres_octets(std::uniform_int_distribution<std::size_t>(1, 5000)(alea_)));
            }
        }
    }
}

// Files of the user's under the names a move to `vers` writes: the copies'
// own, and the next free one.
void AuHasard::noms_du_demenagement(int qui, int vers) {
    const fs::path c = sv::dossier_entreprise(*societes_[static_cast<std::size_t>(qui)].conn, endroit(vers));
    const fs::path depuis = endroit(societes_[static_cast<std::size_t>(qui)].premier);
    for (const auto& [cle, chrono] : chronos_) {
        if (cle.second != qui || !sous(cle.first, depuis)) continue;
        for (const Entree& e : chrono) {
            if (!std::bernoulli_distribution(0.3)(alea_)) continue;
            for (unsigned essai = 0; essai < 2; ++essai) {
                const auto nom = registre_copies::nom_de_repli(e.nom, essai);
                const fs::path f = c / nom_de(cle.first) / *nom;
                if (type_de(f) == fs::file_type::not_found) planter(f, autres_octets(e.contenu.size()));
                if (std::bernoulli_distribution(0.5)(alea_)) break;
            }
        }
    }
}

// ---------------------------------------------------------------- the program's files

std::map<fs::path, std::pair<std::string, std::string>> AuHasard::proprietaires() const {
    std::map<fs::path, std::pair<std::string, std::string>> r;
    for (int i = 0; i < ENDROITS; ++i) {
        for (const fs::path& p : entrees(endroit(i))) {
            if (!dossier_simple(p)) continue;
            std::string m;
            if (fichier_simple(p / sv::NOM_IDENTITE)) {
                m = test::lire_fichier(p / sv::NOM_IDENTITE);
                while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
            }
            std::string nommee;
            for (const char* d : {DONNEES, CONFIGURATION}) {
                if (nommee.empty()) nommee = lire_registre(p / d).entreprise;
            }
            r[p] = {m, nommee};
        }
    }
    return r;
}

std::map<fs::path, std::string> AuHasard::dossiers_marques() const {
    std::map<fs::path, std::string> r;
    for (int i = 0; i < ENDROITS; ++i) {
        for (const fs::path& p : entrees(endroit(i))) {
            const fs::path m = p / sv::NOM_IDENTITE;
            if (dossier_simple(p) && fichier_simple(m)) {
                std::string t = test::lire_fichier(m);
                while (!t.empty() && t.back() == '\n') t.pop_back();
                r[p] = t;
            }
        }
    }
    return r;
}

// Every file named as a copy in a company folder of a place that is not
// the user's: the program's copies, as they lie.
Inventaire AuHasard::inventaire() const {
    Inventaire r;
    for (int i = 0; i < ENDROITS; ++i) {
        for (const fs::path& c : entrees(endroit(i))) {
            if (!dossier_simple(c)) continue;
            for (const char* s : {DONNEES, CONFIGURATION}) {
                if (!dossier_simple(c / s)) continue;
                for (const fs::path& f : entrees(c / s)) {
                    if (fichier_simple(f) && ms::date_du_nom(nom_de(f)) && a_moi_.count(f) == 0) r[f] = test::lire_fichier(f);
                }
            }
        }
    }
    return r;
}

void AuHasard::classer() {
    for (auto& [cle, chrono] : chronos_) {
        const RegistreLu r = lire_registre(cle.first);
        const bool a_elle = r.lisible && r.entreprise == marque(cle.second);
        for (Entree& e : chrono) {
            e.listee = a_elle && r.liste(e.nom);
            e.interrompue = !e.listee && a_elle &&
                            std::any_of(r.en_cours.begin(), r.en_cours.end(), [&](const std::string& n) { return ecrit_par(n, e.nom); });
        }
    }
}

// A run stopped after taking its records up again: the copies they had lost
// are listed now, as the reprise lists them.
void AuHasard::relister_si_repris(int qui, const std::map<Cle, Chrono>& avant, const std::set<Cle>& faits) {
    for (auto& [cle, chrono] : chronos_) {
        const auto a = avant.find(cle);
        if (cle.second != qui || a == avant.end() || faits.count(cle) != 0) continue;
        const RegistreLu r = lire_registre(cle.first);
        if (!r.lisible || r.entreprise != marque(qui)) continue;
        const bool repris = std::any_of(a->second.begin(), a->second.end(), [&](const Entree& e) {
            return !e.listee && r.liste(e.nom) && std::any_of(chrono.begin(), chrono.end(), [&](const Entree& k) { return k.nom == e.nom; });
        });
        if (!repris) continue;
        Chrono c = a->second;
        relister(c);
        std::erase_if(c, [&](const Entree& e) {
            return std::none_of(chrono.begin(), chrono.end(), [&](const Entree& k) { return k.nom == e.nom; });
        });
        chrono = c;
    }
}

// The copies gone that no step of the program's may take: a failure each.
void AuHasard::retirer_disparues(int qui, const Inventaire& apres, const std::string& etape) {
    for (auto& [cle, chrono] : chronos_) {
        std::erase_if(chrono, [&](const Entree& e) {
            const auto f = apres.find(cle.first / e.nom);
            const bool la = f != apres.end() && f->second == e.contenu;
            if (!la) {
                ADD_FAILURE() << etape << " : copie de la société " << cle.second << " disparue ou changée pendant une étape de la "
                              << qui << " : " << cle.first / e.nom;
            }
            return !la;
        });
    }
}

// The records list the copies the model follows, in its order, with its days.
void AuHasard::verifier_registres(const std::string& etape) {
    for (const auto& [cle, chrono] : chronos_) {
        const RegistreLu r = lire_registre(cle.first);
        if (!r.lisible || r.entreprise != marque(cle.second)) continue;
        std::vector<std::string> attendus, lus;
        for (const Entree& e : chrono) {
            if (e.listee) attendus.push_back(e.nom);
        }
        for (const auto& l : r.copies) {
            const auto e = std::find_if(chrono.begin(), chrono.end(), [&](const Entree& k) { return k.nom == l.nom; });
            if (e == chrono.end()) continue;
            lus.push_back(l.nom);
            if (!l.jour) continue;  // a reprise stopped before it dated the copies it listed again
            EXPECT_EQ(*l.jour + (l.douteuse ? " douteuse" : ""), ms::texte(e->datation.jour) + (e->datation.douteuse ? " douteuse" : ""))
                << etape << " : jour de " << cle.first / l.nom;
        }
        EXPECT_EQ(lus, attendus) << etape << " : ordre du registre de " << cle.first << [&] {
            std::string t = "\n  suivies :";
            for (const Entree& e : chrono) {
                t += "\n    " + e.nom + " " + ms::texte(e.datation.jour) + (e.listee ? " listée" : "") + (e.interrompue ? " interrompue" : "");
            }
            return t;
        }();
    }
}

void AuHasard::verifier_a_moi(const std::string& etape) {
    for (const auto& [f, contenu] : a_moi_) {
        const auto lu = etat(f);
        EXPECT_TRUE(lu && *lu == contenu) << etape << " : " << f << (lu ? " changé" : " disparu");
    }
}

// Every copy a record lists opens as a base of the record's company; a name
// listed that holds a file of the user's, or a link, is never one of them.
void AuHasard::verifier_copies_listees(const std::string& etape) {
    for (const auto& [entreprise, m] : dossiers_marques()) {
        const fs::path donnees = entreprise / DONNEES;
        const RegistreLu r = lire_registre(donnees);
        if (!r.lisible || r.entreprise != m) continue;
        for (const auto& l : r.copies) {
            const fs::path f = donnees / l.nom;
            if (!fichier_simple(f) || a_moi_.count(f) != 0 || l.nom.find('/') != std::string::npos) continue;
            std::string sa_marque;
            try {
                bd::lire_sauvegarde(f, [&](bd::Connexion& copie) {
                    sa_marque = config::lire(copie, "identite_entreprise").get<std::string>();
                });
            } catch (const std::exception& e) {
                ADD_FAILURE() << etape << " : " << f << " ne s'ouvre pas : " << e.what();
            }
            EXPECT_EQ(sa_marque, m) << etape << " : " << f << " listée chez une autre";
        }
    }
}

std::map<fs::path, std::string> AuHasard::ecrits_de(const std::string& m) const {
    std::map<fs::path, std::string> r;
    for (const auto& [entreprise, sienne] : dossiers_marques()) {
        if (sienne != m) continue;
        for (const auto& e : fs::recursive_directory_iterator(entreprise)) {
            if (a_moi_.count(e.path()) != 0 || e.is_symlink() || !e.is_regular_file()) continue;
            r[e.path()] = test::lire_fichier(e.path());
        }
    }
    return r;
}

}  // namespace oracle_sauvegardes
