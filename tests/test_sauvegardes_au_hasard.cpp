// The backups among the user's own files, at random: two companies of the
// same name share two backup places (and a third they move to), beside and
// inside which the user keeps files, links and names that look like the
// program's; random sequences of backups, test restores, moves, year-end
// packages and exports, some stopped at a kill point, mixed with hand edits
// of the records of the copies and of the companies' marks. After each
// step: every file of the user's is byte for byte where it was, no run of
// one company changed a file the other wrote, and every copy a record
// lists opens as a base of the company whose folder it is in. Fixed seeds:
// a failure replays the same sequence.

#include "support/environnement.h"
#include "tests/pannes/coupures.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/echange/echange.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QDateTime>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;
namespace sv = moteur::sauvegarde;
namespace coupures = pannes::coupures;

namespace {

constexpr int ENDROITS = 3;
constexpr int ETAPES = 45;
// Beyond the calls one step makes: a child armed past them runs to its end.
constexpr std::int64_t APPELS_MAX = 160;

struct Societe {
    std::string base;  // relative to the test folder
    std::optional<bd::Connexion> conn;
    int premier = 0;
    std::optional<int> second;
};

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

// A file as it lies: its bytes, or the target of a link.
std::optional<std::string> etat(const fs::path& f) {
    std::error_code ec;
    const auto s = fs::symlink_status(f, ec);
    if (fs::is_symlink(s)) return "-> " + fs::read_symlink(f).string();
    if (fs::is_regular_file(s)) return test::lire_fichier(f);
    return std::nullopt;
}

class AuHasard : public test::EnvironnementTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        alea_.seed(GetParam());
        jour_ = QDate(2026, 1, 5);
        horloge::fixer(QDateTime(jour_, QTime(9, 0, 0)));
        for (int i = 0; i < 2; ++i) {
            Societe s;
            s.base = "societe" + std::to_string(i) + ".db";
            s.conn.emplace(nouvelle_base(s.base));
            // Two companies of the same name: only their marks tell them apart.
            s.conn->executer("INSERT INTO emetteur (id, nom_legal, nom_commercial) VALUES (1, ?, 'Acme')",
                             {"Acme " + std::to_string(i) + " inc."});
            s.conn->executer("INSERT INTO client (nom) VALUES ('Tremblay')");
            s.conn->executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
            if (i == 1) config::ecrire(*s.conn, "retention", Json{{"jours_complets", 2}, {"semaines", 1}, {"plancher", 2}});
            s.conn->commit();
            s.premier = 0;
            s.second = 1;
            societes_.push_back(std::move(s));
            regler(societes_.back());
        }
        planter_arbre();
    }
    void TearDown() override {
        societes_.clear();
        EnvironnementTest::TearDown();
    }

    fs::path endroit(int i) const { return chemin("endroits/E" + std::to_string(i)); }
    fs::path documents() const { return chemin("Documents"); }

    // ------------------------------------------------------------ the user's tree

    void planter(const fs::path& f, const std::string& contenu) {
        test::ecrire_fichier(f, contenu);
        a_moi_[f] = contenu;
    }
    void lier(const fs::path& lien, const fs::path& cible) {
        fs::create_directories(lien.parent_path());
        std::error_code ec;
        if (fs::symlink_status(lien, ec).type() != fs::file_type::not_found) return;
        if (fs::is_directory(cible)) fs::create_directory_symlink(cible, lien);
        else fs::create_symlink(cible, lien);
        a_moi_[lien] = "-> " + cible.string();
    }

    // Beside and inside the data folder, the visible folder and each place.
    void planter_arbre() {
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
            planter(e / "Donnees" / "donnees_2020-02-01_000000.db", "une autre");
            planter(e / "configuration_imprimante.json", "{}");
            lier(e / "Raccourci", documents());
        }
        // A folder of the company's name holding the user's things, and a
        // link of that name: neither is ever taken for a company's folder.
        planter(endroit(1) / "Acme" / "factures.xlsx", "mes factures");
        lier(endroit(2) / "Acme", documents());
    }

    // Once a company folder stands, the user puts things in it too.
    void planter_dans(const fs::path& entreprise) {
        if (deja_plante_.count(entreprise) != 0) return;
        deja_plante_.insert(entreprise);
        planter(entreprise / "Donnees" / "Mes notes.txt", "notes dans les copies");
        planter(entreprise / "Donnees" / "donnees_2019-01-01_000000.db", std::string(4096, 'Z'));
        planter(entreprise / "Configuration" / "configuration_2019-01-01_000000.json", "pas du JSON");
        lier(entreprise / "Donnees" / "donnees_2018-01-01_000000.db", documents() / "photos" / "photo.jpg");
        lier(entreprise / "Donnees" / "photos", documents() / "photos");
    }

    void verifier_a_moi(const std::string& etape) {
        for (const auto& [f, contenu] : a_moi_) {
            const auto lu = etat(f);
            EXPECT_TRUE(lu && *lu == contenu) << etape << " : " << f << (lu ? " changé" : " disparu");
        }
    }

    // ------------------------------------------------------------ the program's files

    // The company folders that stand in the places, by their mark.
    std::map<fs::path, std::string> dossiers_marques() const {
        std::map<fs::path, std::string> r;
        for (int i = 0; i < ENDROITS; ++i) {
            std::error_code ec;
            for (fs::directory_iterator it(endroit(i), ec), fin; !ec && it != fin; it.increment(ec)) {
                const fs::path marque = it->path() / sv::NOM_IDENTITE;
                if (registre_copies::dossier_simple(it->path()) && registre_copies::fichier_simple(marque)) {
                    std::string m = test::lire_fichier(marque);
                    while (!m.empty() && m.back() == '\n') m.pop_back();
                    r[it->path()] = m;
                }
            }
        }
        return r;
    }

    static std::string marque_de(bd::Connexion& c) {
        const Json m = config::lire(c, "identite_entreprise");
        return m.is_string() ? m.get<std::string>() : std::string("(aucune)");
    }

    // Every copy a record lists opens; after a company's run, those its
    // folders list are its own.
    void verifier_copies_listees(const std::string& etape, const std::string& de = {}) {
        for (const auto& [entreprise, marque] : dossiers_marques()) {
            const fs::path donnees = entreprise / "Donnees";
            if (!registre_copies::dossier_simple(donnees)) continue;
            // A record naming another company lists nothing of this one's.
            const auto tout = [](const fs::path&) { return true; };
            for (const auto& c : registre_copies::lire_pour(donnees, marque, tout).copies) {
                // A name listed by hand for a link is never opened.
                if (!registre_copies::fichier_du_dossier(donnees, c.nom)) continue;
                EXPECT_TRUE(registre_copies::intacte(donnees, c)) << etape << " : " << donnees / c.nom;
                std::string sa_marque;
                try {
                    bd::lire_sauvegarde(donnees / c.nom, [&](bd::Connexion& copie) {
                        sa_marque = config::lire(copie, "identite_entreprise").get<std::string>();
                    });
                } catch (const std::exception& e) {
                    ADD_FAILURE() << etape << " : " << donnees / c.nom << " ne s'ouvre pas : " << e.what();
                }
                if (marque == de) {
                    EXPECT_EQ(sa_marque, marque) << etape << " : " << donnees / c.nom << " listée chez une autre";
                }
            }
        }
    }

    // What one company wrote, as it lies now: nothing of it may change while
    // the other works.
    std::map<fs::path, std::string> ecrits_de(const std::string& marque) const {
        std::map<fs::path, std::string> r;
        for (const auto& [entreprise, m] : dossiers_marques()) {
            if (m != marque) continue;
            for (const auto& e : fs::recursive_directory_iterator(entreprise)) {
                if (a_moi_.count(e.path()) != 0 || e.is_symlink() || !e.is_regular_file()) continue;
                r[e.path()] = test::lire_fichier(e.path());
            }
        }
        return r;
    }

    // ------------------------------------------------------------ steps

    void regler(Societe& s) {
        sv::Reglages r = sv::lire_reglages(*s.conn);
        r.mode = sv::MODE_AUTO;
        r.dossier = endroit(s.premier).string();
        r.dossier2 = s.second ? endroit(*s.second).string() : std::string();
        sv::ecrire_reglages(*s.conn, r);
        s.conn->commit();
    }

    // A step of one company's, whole or stopped at a random call.
    void travailler(Societe& s, const std::function<void(bd::Connexion&)>& travail) {
        if (std::bernoulli_distribution(0.3)(alea_)) {
            const std::int64_t n = std::uniform_int_distribution<std::int64_t>(1, APPELS_MAX)(alea_);
            const fs::path base = chemin(s.base);
            arretes_ += arrete_en(n, [&] {
                bd::Connexion c = bd::connexion(base);
                travail(c);
            });
            return;
        }
        try {
            travail(*s.conn);
        } catch (const ErreurValidation& e) {
            refus_.push_back(e.what());
        }
        if (s.conn->transaction_ouverte()) s.conn->rollback();
    }

    void sauvegarder(Societe& s) {
        travailler(s, [&](bd::Connexion& c) {
            sv::sauvegarder_destinations(c, endroit(s.premier), s.second ? endroit(*s.second) : fs::path());
        });
        for (const auto& [entreprise, marque] : dossiers_marques()) {
            if (marque == marque_de(*s.conn)) planter_dans(entreprise);
        }
    }

    void tester(Societe& s, const std::string& etape) {
        try {
            const auto r = sv::tester_restauration(*s.conn, endroit(s.premier));
            const auto marques = dossiers_marques();
            const auto dossier = marques.find(r.fichier.parent_path().parent_path());
            EXPECT_TRUE(dossier != marques.end() && dossier->second == marque_de(*s.conn))
                << etape << " : testé hors de son dossier : " << r.fichier;
        } catch (const sv::AucuneSauvegarde&) {
        } catch (const ErreurValidation& e) {
            // No copy is ever altered here: the newest written is whole.
            ADD_FAILURE() << etape << " : test refusé : " << e.what();
        }
    }

    void demenager(Societe& s) {
        int vers = std::uniform_int_distribution<int>(0, ENDROITS - 1)(alea_);
        if (vers == s.premier) vers = (vers + 1) % ENDROITS;
        const fs::path ancien = endroit(s.premier), nouveau = endroit(vers);
        travailler(s, [&](bd::Connexion& c) {
            sv::demenager_sauvegardes(c, ancien, nouveau);
            sv::effacer_notres(c, ancien, nouveau);
        });
        s.premier = vers;
        if (s.second == vers) s.second = std::nullopt;
        regler(s);
    }

    void paquet(Societe& s) {
        travailler(s, [&](bd::Connexion& c) {
            paquet_comptable::preparer(
                c, "2026-01-01", "2026-12-31",
                [](bd::Connexion&, std::int64_t, const fs::path& f) { test::ecrire_fichier(f, "%PDF-1.4\n%%EOF\n"); }, {},
                std::nullopt, 1);
        });
    }

    void exporter(Societe& s, int n) {
        travailler(s, [&](bd::Connexion& c) {
            echange::exporter(c, "clients", chemins::dossier_visible() / "Rapports" / ("clients " + std::to_string(n) + ".csv"));
        });
    }

    // A hand edit of a record: a name that is no copy of the program's in
    // the folder, a file being written that is the user's or the newest
    // copy, or a record cut, emptied or replaced.
    void retoucher_registre() {
        const auto marques = dossiers_marques();
        if (marques.empty()) return;
        auto it = marques.begin();
        std::advance(it, std::uniform_int_distribution<std::size_t>(0, marques.size() - 1)(alea_));
        const fs::path dossier = it->first / (std::bernoulli_distribution(0.7)(alea_) ? "Donnees" : "Configuration");
        const fs::path registre = dossier / registre_copies::NOM_REGISTRE;
        if (!registre_copies::fichier_simple(registre)) return;
        Json j;
        try {
            j = json_lire(test::lire_fichier(registre));
        } catch (...) {
            return;
        }
        const auto entree = [](const std::string& nom, const fs::path& f) {
            return Json{{"nom", nom}, {"octets", fs::file_size(f)}, {"empreinte", registre_copies::empreinte(f)}};
        };
        const std::int64_t il_y_a_longtemps = 0;
        std::string nouveau;
        switch (std::uniform_int_distribution<int>(0, 7)(alea_)) {
        case 0:
            j["copies"].push_back(entree("../../../../Documents/rapport.docx", documents() / "rapport.docx"));
            break;
        case 1:
            j["copies"].push_back(entree((documents() / "photos" / "photo.jpg").string(), documents() / "photos" / "photo.jpg"));
            break;
        case 2:
            j["copies"].push_back(entree("photos/photo.jpg", documents() / "photos" / "photo.jpg"));
            j["copies"].push_back(entree("donnees_2018-01-01_000000.db", documents() / "photos" / "photo.jpg"));
            break;
        case 3:
            j["copies"].push_back(entree("Mes notes.txt", dossier.parent_path() / "Donnees" / "Mes notes.txt"));
            j["en_cours"].push_back(Json{{"nom", "Mes notes.txt"}, {"depuis", il_y_a_longtemps}});
            break;
        case 4:
            if (!j["copies"].empty()) {
                j["en_cours"].push_back(Json{{"nom", j["copies"].back()["nom"]}, {"depuis", il_y_a_longtemps}});
            }
            break;
        case 5:
            nouveau = j.dump();
            nouveau.resize(nouveau.size() / 2);
            break;
        case 6:
            nouveau = " ";
            break;
        default:
            nouveau = "pas du JSON";
            break;
        }
        test::ecrire_fichier(registre, nouveau.empty() ? j.dump() : nouveau);
    }

    // A hand edit of a mark: removed, or made the other company's.
    void retoucher_marque() {
        const auto marques = dossiers_marques();
        if (marques.empty()) return;
        auto it = marques.begin();
        std::advance(it, std::uniform_int_distribution<std::size_t>(0, marques.size() - 1)(alea_));
        const fs::path marque = it->first / sv::NOM_IDENTITE;
        if (std::bernoulli_distribution(0.5)(alea_)) {
            fs::remove(marque);
        } else {
            const std::string autre = marque_de(*societes_[it->second == marque_de(*societes_[0].conn) ? 1 : 0].conn);
            test::ecrire_fichier(marque, autre + "\n");
        }
    }

    void une_etape(int n) {
        const std::string etape = "graine " + std::to_string(GetParam()) + ", étape " + std::to_string(n);
        const int qui = std::uniform_int_distribution<int>(0, 1)(alea_);
        Societe& s = societes_[static_cast<std::size_t>(qui)];
        Societe& autre = societes_[static_cast<std::size_t>(1 - qui)];
        const std::string marque_autre = marque_de(*autre.conn);
        const auto a_l_autre = ecrits_de(marque_autre);
        const int tirage = std::uniform_int_distribution<int>(0, 99)(alea_);
        const char* quoi = tirage < 40   ? "sauvegarde"
                           : tirage < 55 ? "essai"
                           : tirage < 65 ? "déménagement"
                           : tirage < 70 ? "paquet"
                           : tirage < 75 ? "export"
                           : tirage < 93 ? "registre retouché"
                                         : "marque retouchée";
        historique_.push_back(std::to_string(n) + " " + quoi + " (société " + std::to_string(qui) + ", E" +
                              std::to_string(s.premier) + ")");
        const int arretes_avant = arretes_;
        bool du_programme = true;
        if (tirage < 40) {
            jour_ = jour_.addDays(std::uniform_int_distribution<int>(0, 9)(alea_));
            horloge::fixer(QDateTime(jour_, QTime(9, 0, 0).addSecs(n)));
            sauvegarder(s);
        } else if (tirage < 55) {
            tester(s, etape);
        } else if (tirage < 65) {
            demenager(s);
        } else if (tirage < 70) {
            paquet(s);
        } else if (tirage < 75) {
            exporter(s, n);
        } else if (tirage < 93) {
            retoucher_registre();
            du_programme = false;
        } else {
            retoucher_marque();
            du_programme = false;
        }
        if (arretes_ != arretes_avant) historique_.back() += " arrêtée";
        verifier_a_moi(etape);
        verifier_copies_listees(etape, du_programme ? marque_de(*s.conn) : std::string());
        // Another company's run never changes what this one wrote; the
        // user's hand edits aside.
        if (du_programme && a_l_autre != ecrits_de(marque_autre)) {
            const auto apres = ecrits_de(marque_autre);
            for (const auto& [f, contenu] : a_l_autre) {
                const auto trouve = apres.find(f);
                EXPECT_TRUE(trouve != apres.end() && trouve->second == contenu)
                    << etape << " : fichier de l'autre entreprise " << (trouve == apres.end() ? "retiré" : "changé") << " : " << f;
            }
        }
    }

    std::mt19937 alea_;
    QDate jour_;
    std::vector<Societe> societes_;
    std::map<fs::path, std::string> a_moi_;
    std::set<fs::path> deja_plante_;
    std::vector<std::string> refus_;
    std::vector<std::string> historique_;
    int arretes_ = 0;
};

TEST_P(AuHasard, RienDAutreQueSesCopies) {
    for (int n = 0; n < ETAPES && !HasFailure(); ++n) une_etape(n);
    if (HasFailure()) {
        std::string texte;
        for (const std::string& h : historique_) texte += "\n  " + h;
        FAIL() << "étapes :" << texte;
    }
    // One whole run of each company's backup after it all: its folders are
    // free of the record's own leftovers.
    for (Societe& s : societes_) {
        s.conn->commit();
        sv::sauvegarder_destinations(*s.conn, endroit(s.premier), s.second ? endroit(*s.second) : fs::path());
        const auto moi = marque_de(*s.conn);
        for (const auto& [entreprise, marque] : dossiers_marques()) {
            const bool visite = entreprise.parent_path() == endroit(s.premier) ||
                                (s.second && entreprise.parent_path() == endroit(*s.second));
            if (marque != moi || !visite) continue;
            for (const auto& e : fs::recursive_directory_iterator(entreprise)) {
                EXPECT_FALSE(registre_copies::temporaire_du_registre(e.path().filename().string())) << e.path();
            }
        }
    }
    verifier_a_moi("à la fin");
    verifier_copies_listees("à la fin");
    RecordProperty("arrets", arretes_);
}

// The suite's few seeds, or ZELO_SAUVEGARDES_GRAINES: "N" for seeds 1 to N,
// "A-B" for seeds A to B.
std::vector<unsigned> graines() {
    const char* v = std::getenv("ZELO_SAUVEGARDES_GRAINES");
    if (!v || !*v) return {11u, 29u, 4242u};
    const std::string texte = v;
    const auto tiret = texte.find('-');
    const unsigned premiere = tiret == std::string::npos ? 1u : static_cast<unsigned>(std::stoul(texte.substr(0, tiret)));
    const unsigned derniere = static_cast<unsigned>(std::stoul(tiret == std::string::npos ? texte : texte.substr(tiret + 1)));
    std::vector<unsigned> r;
    for (unsigned g = premiere; g <= derniere; ++g) r.push_back(g);
    return r;
}

INSTANTIATE_TEST_SUITE_P(Graines, AuHasard, ::testing::ValuesIn(graines()));

}  // namespace
