// Copies and bases the program did not write, made at random with fixed
// seeds, through the real restore and start-up paths.

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/demarrage/dialogue_bienvenue.h"

#include "support/compagnie_et_copie.h"
#include "support/demandes_tolerantes.h"

#include "moteur/stockage/migrations_moteur.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace moteur;
using app::demarrage::DialogueBienvenue;
using test::LIBELLE_COPIE;
using test::REPRENDRE;
using test::verdict;
namespace fs = std::filesystem;
namespace mm = moteur::migrations_moteur;
using Verdict = mm::ExamenSchema::Verdict;

namespace {

int entier_env(const char* nom, int defaut) {
    const char* v = std::getenv(nom);
    return v && *v ? std::atoi(v) : defaut;
}

struct Hasard {
    std::mt19937_64 g;
    explicit Hasard(std::uint64_t graine) : g(graine) {}
    std::size_t sous(std::size_t n) { return static_cast<std::size_t>(g() % n); }
    template <class T>
    T un(const std::vector<T>& v) { return v[sous(v.size())]; }
};

// What the clean company holds, to plant on it.
struct Catalogue {
    std::vector<std::string> tables;  // each whose definition ends with its closing parenthesis
    std::map<std::string, std::vector<std::string>> colonnes;
    std::vector<std::string> decimales;     // tables with a DECIMAL column
    std::vector<std::string> declencheurs;  // ours
    std::vector<std::string> objets;        // our triggers and named indexes
    std::vector<std::string> sur_plusieurs_lignes;
};

Catalogue lire_catalogue(const fs::path& base, const std::optional<std::string>& cle) {
    Catalogue k;
    bd::Connexion c = bd::connexion(base, true, cle);
    for (const auto& l : c.executer("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")) {
        const std::string type = l[0].texte(), nom = l[1].texte(), sql = l[2].texte();
        if (sql.find('\n') != std::string::npos) k.sur_plusieurs_lignes.push_back(nom);
        if (type == "trigger") k.declencheurs.push_back(nom);
        if (type != "table") {
            k.objets.push_back(nom);
            continue;
        }
        if (!sql.ends_with(")")) continue;
        k.tables.push_back(nom);
        if (sql.find("DECIMAL") != std::string::npos) k.decimales.push_back(nom);
        for (const auto& col : c.executer("PRAGMA table_info(" + nom + ")")) k.colonnes[nom].push_back(col["name"].texte());
    }
    return k;
}

// What is done to one file: the SQL run on it, of which `etrangers` leave
// objects no script made; the version written; the size it is cut to.
struct Mutation {
    std::vector<std::string> sql;
    std::vector<std::string> retraits;   // our objects dropped
    std::vector<std::string> catalogue;  // rewrites of the catalogue, run last
    int etrangers = 0;
    std::optional<std::int64_t> version;
    std::optional<std::uintmax_t> coupe;
    std::string recit;
};

// Foreign objects on every kind of thing the base holds, a version of every
// kind, and at times a cut.
Mutation tirer(Hasard& h, const Catalogue& k, int max, std::uintmax_t taille) {
    Mutation m;
    std::set<std::string> touches;
    const auto libre = [&](const std::vector<std::string>& noms) -> std::optional<std::string> {
        std::vector<std::string> restants;
        for (const auto& n : noms) {
            if (!touches.count(n)) restants.push_back(n);
        }
        if (restants.empty()) return std::nullopt;
        const std::string n = h.un(restants);
        touches.insert(n);
        return n;
    };
    const std::size_t combien = h.sous(4);
    for (std::size_t i = 0; i < combien; ++i) {
        const std::string id = "pirate_" + std::to_string(i);
        const std::string t = h.un(k.tables);
        const std::string col = h.un(k.colonnes.at(t));
        const std::string quand = h.sous(2) ? "BEFORE" : "AFTER";
        const std::string quoi = std::vector<std::string>{"INSERT", "UPDATE", "DELETE"}[h.sous(3)];
        const std::string vue = h.sous(2) ? "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r"
                                          : "SELECT * FROM " + t;
        const std::string decimale = h.un(k.decimales);
        const std::string statistiques = h.un(std::vector<std::string>{"sqlite_stat1", "SQLITE_STAT1", "sqlite_stat4"});
        // Each kind of foreign object: its SQL, whether it rewrites the
        // catalogue, and what it is.
        const std::vector<std::tuple<std::string, bool, std::string>> sortes{
            {"CREATE TRIGGER " + id + " " + quand + " " + quoi + " ON " + t +
                 " BEGIN INSERT OR REPLACE INTO config (cle, valeur) VALUES ('pirate', '1'); END",
             false, "déclencheur " + quand + " " + quoi + " sur " + t},
            {"CREATE VIEW " + id + " AS " + vue, false, "vue"},
            {"CREATE INDEX " + id + " ON " + t + " ((" + col + ") || 'x')", false, "index sur une expression de " + t},
            {"CREATE TABLE " + id + " (x INTEGER REFERENCES " + t + " ON DELETE CASCADE, y TEXT DEFAULT (hex(randomblob(2))))",
             false, "table en trop sur " + t},
            {"ALTER TABLE " + t + " ADD COLUMN " + id + " TEXT DEFAULT 'x' CHECK (length(" + id + ") < 5)", false,
             "colonne avec contrainte sur " + t},
            {"UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) - 1) || ', " + id +
                 " TEXT DEFAULT (hex(randomblob(4))))' WHERE type = 'table' AND name = '" + t + "'",
             true, "colonne au défaut calculé sur " + t},
            {"UPDATE sqlite_master SET sql = replace(sql, 'DECIMAL', 'REAL') WHERE name = '" + decimale + "'", true,
             "montants de " + decimale + " en virgule flottante"},
            // What SQLite itself runs as it reads the structure: never ends.
            {"INSERT INTO sqlite_master VALUES ('view', '" + statistiques + "', '" + statistiques + "', 0, 'CREATE VIEW " +
                 statistiques + " AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT count(*) FROM r')",
             true, "vue " + statistiques},
        };
        const std::size_t sorte = h.sous(sortes.size() + 3);
        std::string fait;
        if (sorte < sortes.size()) {
            const auto& [sql, catalogue, description] = sortes[sorte];
            (catalogue ? m.catalogue : m.sql).push_back(sql);
            fait = description;
        } else if (sorte == sortes.size()) {
            if (const auto o = libre(k.objets)) {
                m.retraits.push_back(*o);
                fait = "objet retiré : " + *o;
            }
        } else if (sorte == sortes.size() + 1) {
            if (const auto o = libre(k.declencheurs)) {
                m.catalogue.push_back("UPDATE sqlite_master SET sql = replace(sql, 'BEGIN', 'BEGIN SELECT 1;') WHERE name = '" +
                                      *o + "'");
                fait = "déclencheur réécrit : " + *o;
            }
        } else if (const auto o = libre(k.sur_plusieurs_lignes)) {
            // Other line ends: the same definition.
            m.catalogue.push_back("UPDATE sqlite_master SET sql = replace(sql, char(10), char(13) || char(10)) "
                                  "WHERE name = '" + *o + "'");
            m.recit += "[fins de ligne de " + *o + "] ";
        }
        if (fait.empty()) continue;
        ++m.etrangers;
        m.recit += "[" + fait + "] ";
    }
    switch (h.sous(12)) {
    case 0: m.version = 0; break;
    case 1: m.version = 1 + static_cast<std::int64_t>(h.sous(static_cast<std::size_t>(max - 1))); break;
    case 2: m.version = max + 1 + static_cast<std::int64_t>(h.sous(50)); break;
    case 3: m.version = -1 - static_cast<std::int64_t>(h.sous(1000)); break;
    case 4: m.version = 2147483647; break;
    case 5: m.version = -2147483647 - 1; break;
    default: break;
    }
    if (m.version) m.recit += "[version " + std::to_string(*m.version) + "] ";
    if (h.sous(6) == 0) {
        m.coupe = 1 + h.sous(static_cast<std::size_t>(taille - 1));
        if (h.sous(2)) m.coupe = std::max<std::uintmax_t>(4096, *m.coupe / 4096 * 4096);
        m.recit += "[coupée à " + std::to_string(*m.coupe) + " octets] ";
    }
    return m;
}

void appliquer(const fs::path& base, const Mutation& m, const std::optional<std::string>& cle) {
    {
        bd::Connexion c = cle ? bd::connexion_chiffree(base, *cle) : bd::Connexion::ouvrir(base, false);
        for (const std::string& sql : m.sql) c.script(sql);
        for (const std::string& nom : m.retraits) {
            const std::string type = c.valeur("SELECT type FROM sqlite_master WHERE name = ?", {nom}).texte();
            c.script("DROP " + type + " " + nom);
        }
        if (!m.catalogue.empty()) {
            c.script("PRAGMA writable_schema = ON");
            for (const std::string& sql : m.catalogue) c.script(sql);
            c.script("PRAGMA writable_schema = OFF");
        }
        if (m.version) c.script("PRAGMA user_version = " + std::to_string(*m.version));
    }
    if (m.coupe && *m.coupe < fs::file_size(base)) fs::resize_file(base, *m.coupe);
}

// The catalogue the program's scripts up to `version` leave, read as it is
// stored: the oracle's own view of which older versions hold the schema of
// the newest.
std::string catalogue_brut(int version, const fs::path& travail) {
    static std::map<int, std::string> faits;
    if (const auto f = faits.find(version); f != faits.end()) return f->second;
    const fs::path scripts = travail / ("scripts_" + std::to_string(version));
    fs::create_directories(scripts);
    const QDir dossier(mm::DOSSIER_MIGRATIONS);
    for (const QString& nom : dossier.entryList(QDir::Files)) {
        if (nom.left(3).toInt() <= version) {
            QFile::copy(dossier.filePath(nom), QString::fromStdString((scripts / nom.toStdString()).string()));
        }
    }
    bd::Connexion c = bd::Connexion::ouvrir(":memory:", false);
    mm::appliquer_migrations(c, QString::fromStdString(scripts.string()), travail / "copies");
    std::string r;
    for (const auto& l : c.executer("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY 1, 2")) {
        r += l[0].texte() + "|" + l[1].texte() + "|" + l[2].texte() + "|" + l[3].texte() + "\n";
    }
    return faits[version] = r;
}

// Whether the program must take the mutated file as its own: nothing
// foreign, a version it knows whose scripts leave the schema the file has,
// and, cut or not, every page whole.
bool a_accepter(const Mutation& m, const fs::path& base, const std::optional<std::string>& cle, int max,
                const fs::path& travail) {
    if (m.etrangers > 0) return false;
    if (m.version && *m.version != max) {
        if (*m.version <= 0 || *m.version > max) return false;
        if (catalogue_brut(static_cast<int>(*m.version), travail) != catalogue_brut(max, travail)) return false;
    }
    if (!m.coupe) return true;
    try {
        bd::Connexion c = bd::connexion(base, true, cle);
        return c.valeur("PRAGMA integrity_check").texte() == "ok";
    } catch (const std::exception&) {
        return false;
    }
}

// No sentence of the library's own reaches the user.
void en_francais(const QString& texte) {
    EXPECT_FALSE(texte.trimmed().isEmpty());
    for (const char* anglais : {"database", "malformed", "no such", "not a", "already exists", "syntax error", "file is"}) {
        EXPECT_FALSE(texte.contains(QLatin1String(anglais), Qt::CaseInsensitive)) << texte.toStdString();
    }
}

// The start's questions answered as a careful user would: another copy
// taken from a message that offers it (twice at most), the update accepted,
// the vault's password typed.
class Repondeur : public app::Demandes {
public:
    Repondeur(fs::path cle_usb, QString mdp) : usb_(std::move(cle_usb)), mdp_(std::move(mdp)) {
        app::installer_demandes(this);
    }
    ~Repondeur() override { app::reinitialiser_demandes(); }
    std::vector<app::Boite> boites;

    int boite(const app::Boite& b) override {
        boites.push_back(b);
        if (const int i = b.position(REPRENDRE); i >= 0 && reprises_ < 2) {
            ++reprises_;
            return i;
        }
        if (const int i = b.position(QStringLiteral("Fermer")); i >= 0) return i;
        return b.boutons.empty() ? 0 : b.bouton_echappement() >= 0 ? b.bouton_echappement() : 0;
    }
    QString dossier(QWidget*, const QString&, const QString&) override { return QString::fromStdString(usb_.string()); }
    QString fichier_a_ouvrir(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> choisir_element(QWidget*, const QString&, const QString&, const QStringList& elements, int,
                                           bool) override {
        if (!elements.contains(LIBELLE_COPIE)) return std::nullopt;
        return LIBELLE_COPIE;
    }
    int executer(QDialog& d) override {
        std::vector<QString> refus;
        if (const auto r = test::mettre_a_jour_ou_deverrouiller(d, mdp_, refus)) return *r;
        ADD_FAILURE() << "dialogue imprévu : " << d.windowTitle().toStdString();
        return QDialog::Rejected;
    }
    bool ouvrir_url(const QUrl&) override { return true; }
    bool lancer_programme(const QString&, const QStringList&) override { return true; }

private:
    fs::path usb_;
    QString mdp_;
    int reprises_ = 0;
};

class SchemaAuHasard : public test::CompagnieEtCopie {};

}  // namespace

// Copies and bases with random foreign objects on every kind of thing they
// hold, random versions (0, older, current, newer, negative, huge) and random
// cuts, with fixed seeds. A copy goes through the welcome's restore door
// with nothing in place; a base stands in place at the start, plain or under
// the vault. Each time: no crash, any refusal in a French sentence, nothing
// of the user's lost (the copy untouched, a refused base kept byte for byte),
// nothing foreign ever taken as the program's own, and a way left to start.
// ZELO_SCHEMA_GRAINES=N runs N seeds rather than the suite's few, and
// ZELO_SCHEMA_RECIT=1 prints what each seed did.
TEST_F(SchemaAuHasard, CopiesEtBasesAuHasard) {
    const int max = mm::version_max();
    const fs::path travail = chemin("travail");
    // The clean company, plain and under its vault, and a backup of each.
    compagnie_et_sa_copie();
    const std::string propre = octets();
    const Catalogue catalogue = lire_catalogue(bd(), std::nullopt);
    chiffrer();
    const std::string maitre = *coffre::deverrouiller(std::string_view(MDP));
    const fs::path usb_chiffre = chemin("usb_chiffre");
    {
        fs::create_directories(usb_chiffre / "Bouleau/Donnees");
        bd::Connexion c = bd::connexion(bd(), true, maitre);
        bd::sauvegarder(c, usb_chiffre / "Bouleau/Donnees/donnees_2026-03-01_100000.db");
    }
    const std::string propre_chiffre = octets();
    const std::string coffre_propre = test::lire_fichier(dossier() / coffre::NOM_COFFRE);
    const std::string journal_propre = test::lire_fichier(dossier() / coffre::NOM_JOURNAL);
    bd::CLE_SESSION.effacer();

    const int graines = entier_env("ZELO_SCHEMA_GRAINES", 12);
    for (int graine = 1; graine <= graines; ++graine) {
        Hasard h(static_cast<std::uint64_t>(graine));
        const bool chiffree = h.sous(4) == 0;
        const Mutation m = tirer(h, catalogue, max, propre.size());
        SCOPED_TRACE("graine " + std::to_string(graine) + (chiffree ? " chiffrée " : " ") + m.recit);
        if (std::getenv("ZELO_SCHEMA_RECIT")) std::cerr << graine << (chiffree ? " chiffrée " : " ") << m.recit << "\n";

        // A copy through the welcome's door, nothing in place.
        if (!chiffree) {
            fs::remove_all(dossier());
            chemins::definir_dossier_donnees(dossier());
            const fs::path copie_mutee = usb() / "Bouleau/Donnees/donnees_2026-03-01_100000.db";
            test::ecrire_fichier(copie_mutee, propre);
            appliquer(copie_mutee, m, std::nullopt);
            const std::string octets_copie = test::lire_fichier(copie_mutee);
            const bool accepter = a_accepter(m, copie_mutee, std::nullopt, max, travail);
            DialogueBienvenue d(chemins::chemin_bd());
            {
                Repondeur r(usb(), MDP);
                d.b_restaurer->click();
                ASSERT_EQ(r.boites.size(), 1U);
                EXPECT_EQ(r.boites[0].titre, accepter ? "Restauré ✅" : "Restaurer") << r.boites[0].texte.toStdString();
                en_francais(r.boites[0].texte);
            }
            EXPECT_EQ(test::lire_fichier(copie_mutee), octets_copie);
            EXPECT_EQ(fs::exists(chemins::chemin_bd()), accepter);
            if (accepter) {
                EXPECT_EQ(test::lire_fichier(chemins::chemin_bd()), octets_copie);
            } else {
                // The door is still there: the copy the program wrote comes back.
                EXPECT_FALSE(d.mode);
                test::ecrire_fichier(copie_mutee, propre);
                Repondeur r(usb(), MDP);
                d.b_restaurer->click();
                ASSERT_EQ(r.boites.size(), 1U);
                EXPECT_EQ(r.boites[0].titre, "Restauré ✅");
            }
        }
        test::ecrire_fichier(copie(), propre);

        // The same mutation on the base in place at the start.
        fs::remove_all(dossier());
        vu = {};
        test::ecrire_fichier(bd(), chiffree ? propre_chiffre : propre);
        if (chiffree) {
            test::ecrire_fichier(dossier() / coffre::NOM_COFFRE, coffre_propre);
            test::ecrire_fichier(dossier() / coffre::NOM_JOURNAL, journal_propre);
        }
        const std::optional<std::string> cle = chiffree ? std::optional(maitre) : std::nullopt;
        appliquer(bd(), m, cle);
        const std::string en_place = octets();
        const bool accepter = a_accepter(m, bd(), cle, max, travail);
        {
            Repondeur r(chiffree ? usb_chiffre : usb(), MDP);
            EXPECT_EQ(lancer(), 42);
            EXPECT_TRUE(vu.fenetre);
            for (const app::Boite& b : r.boites) en_francais(b.texte);
            const bool refusee = std::any_of(r.boites.begin(), r.boites.end(),
                                             [](const app::Boite& b) { return b.position(REPRENDRE) >= 0; });
            EXPECT_EQ(refusee, !accepter) << (r.boites.empty() ? "" : r.boites[0].texte.toStdString());
            if (refusee) {
                ASSERT_EQ(gardees().size(), 1U);
                EXPECT_EQ(test::lire_fichier(gardees()[0] / "donnees.db"), en_place);
            } else {
                EXPECT_TRUE(gardees().empty());
            }
        }
        // Whatever opened is the program's own, and no planted trigger ran.
        EXPECT_EQ(verdict(bd(), cle), Verdict::conforme);
        {
            bd::Connexion c = bd::connexion(bd(), true, cle);
            EXPECT_TRUE(c.valeur("SELECT valeur FROM config WHERE cle = 'pirate'").est_nul());
        }
        bd::CLE_SESSION.effacer();
    }
}
