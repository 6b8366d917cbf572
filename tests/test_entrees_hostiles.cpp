// Outside files and stored values fed at random, truncated and oversized:
// each one is read or refused with a clear error, never a crash, a hang or
// an unbounded allocation.
//
// Every reader runs for a bounded time on inputs drawn from one seed, which
// is printed; ZELO_GRAINE_HOSTILE=<seed> replays them. An input that breaks
// a reader is kept in the harness folder.

#include "support/environnement.h"
#include "support/paquet_zip.h"
#include "tests/pannes/traces.h"

#include "moteur/commun/erreurs.h"
#include "moteur/demarrage/poste.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/taxes.h"
#include "moteur/echange/echange.h"
#include "moteur/echange/xlsx_lecture.h"
#include "moteur/fiches/listes.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/config.h"

#include <minizip/unzip.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
using moteur::Json;

namespace {

// Time given to each reader; the inputs stop coming when it runs out, but
// never before the least number of inputs, so a slow or loaded machine still
// reaches both the readers and their refusals.
constexpr auto DUREE_PAR_LECTEUR = std::chrono::milliseconds(1500);
constexpr int ENTREES_MIN = 60;
// One input still being read after this long is a hang.
constexpr auto DELAI_BLOCAGE = std::chrono::seconds(60);
// Memory one input may take on top of what the process holds: far more than
// the readers' own bounds allow, far less than an unbounded read would take.
// Past the first, allocations fail; past the second, the peak of the process
// grew too much for one input, even when the reader caught the failure.
constexpr std::uint64_t MEMOIRE_PAR_ENTREE = 1536ull * 1024 * 1024;
constexpr long CROISSANCE_DEMESUREE_KO = 768L * 1024;

long pic_memoire_ko() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

std::uint64_t graine_de_depart() {
    if (const char* g = std::getenv("ZELO_GRAINE_HOSTILE")) return std::stoull(g);
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) | source();
}

// Ends the process with a message when one input is read for too long: a
// hang must fail the test, not stall the suite.
class ChienDeGarde {
public:
    ChienDeGarde() : fil_([this] { veiller(); }) {}
    ~ChienDeGarde() {
        {
            std::lock_guard verrou(m_);
            fini_ = true;
        }
        cv_.notify_all();
        fil_.join();
    }
    void armer(std::string quoi) {
        std::lock_guard verrou(m_);
        quoi_ = std::move(quoi);
        echeance_ = std::chrono::steady_clock::now() + DELAI_BLOCAGE;
        arme_ = true;
    }
    void desarmer() {
        std::lock_guard verrou(m_);
        arme_ = false;
    }

private:
    void veiller() {
        std::unique_lock verrou(m_);
        while (!fini_) {
            cv_.wait_for(verrou, std::chrono::milliseconds(200));
            if (arme_ && std::chrono::steady_clock::now() > echeance_) {
                std::cerr << "Lecture bloquée sur : " << quoi_ << std::endl;
                std::abort();
            }
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    bool fini_ = false, arme_ = false;
    std::string quoi_;
    std::chrono::steady_clock::time_point echeance_;
    std::thread fil_;
};

// Lowers the process's address-space limit while one input is read, so an
// unbounded allocation fails there as std::bad_alloc instead of exhausting
// the machine.
class BorneMemoire {
public:
    BorneMemoire() {
        getrlimit(RLIMIT_AS, &avant_);
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit borne = avant_;
        borne.rlim_cur = std::min<rlim_t>(avant_.rlim_cur, pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) +
                                                               MEMOIRE_PAR_ENTREE);
        setrlimit(RLIMIT_AS, &borne);
    }
    ~BorneMemoire() { setrlimit(RLIMIT_AS, &avant_); }
    BorneMemoire(const BorneMemoire&) = delete;
    BorneMemoire& operator=(const BorneMemoire&) = delete;

private:
    rlimit avant_{};
};

// How the readers fared; the faults name the input kept for replay.
struct Bilan {
    int lus = 0;
    int refuses = 0;
    std::vector<std::string> fautes;
};

std::string octets_au_hasard(std::mt19937_64& alea, std::size_t max) {
    std::string s(alea() % (max + 1), '\0');
    for (auto& c : s) c = static_cast<char>(alea());
    return s;
}

// A few edits drawn from characters that matter to the parsers.
void muter(std::string& cible, std::mt19937_64& alea, std::string_view piquant) {
    for (int k = 0, n = 1 + static_cast<int>(alea() % 6); k < n; ++k) {
        if (cible.empty()) {
            cible.push_back(piquant[alea() % piquant.size()]);
            continue;
        }
        const std::size_t pos = alea() % cible.size();
        switch (alea() % 4) {
        case 0: cible.erase(pos, 1 + alea() % 8); break;
        case 1: cible.insert(pos, 1 + alea() % 3, piquant[alea() % piquant.size()]); break;
        case 2: cible.insert(pos, cible.substr(alea() % cible.size(), 1 + alea() % 64)); break;
        default: cible[pos] = piquant[alea() % piquant.size()]; break;
        }
    }
}

// The i-th input drawn from a valid model, in turn: random bytes, the model
// cut short, a variant that keeps its form (when given, else edits), the
// model with a few edits.
std::string entree_de(int i, const std::string& modele, std::mt19937_64& alea, std::string_view piquant,
                      const std::function<std::string()>& variante = {}) {
    std::string contenu = modele;
    switch (i % 4) {
    case 0: return octets_au_hasard(alea, 2 * modele.size() + 1024);
    case 1: return modele.substr(0, alea() % (modele.size() + 1));
    case 2:
        if (variante) return variante();
        [[fallthrough]];
    default: muter(contenu, alea, piquant); return contenu;
    }
}

// The entries of a zip archive, to be mutated and packed again.
test::EntreesZip entrees_zip(const fs::path& archive) {
    test::EntreesZip entrees;
    unzFile z = unzOpen64(archive.c_str());
    if (z == nullptr) throw std::runtime_error("archive illisible");
    for (int rc = unzGoToFirstFile(z); rc == UNZ_OK; rc = unzGoToNextFile(z)) {
        char nom[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(z, &info, nom, sizeof nom, nullptr, 0, nullptr, 0);
        std::string contenu(static_cast<std::size_t>(info.uncompressed_size), '\0');
        unzOpenCurrentFile(z);
        unzReadCurrentFile(z, contenu.data(), static_cast<unsigned>(contenu.size()));
        unzCloseCurrentFile(z);
        entrees.emplace_back(nom, std::move(contenu));
    }
    unzClose(z);
    return entrees;
}

class EntreesHostiles : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        const std::string nom = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        traces_ = pannes::dossier_de_test("entrees_hostiles_" + nom);
        graine_ = graine_de_depart();
        alea_.seed(graine_);
        std::cout << "[ graine ] ZELO_GRAINE_HOSTILE=" << graine_ << std::endl;
        RecordProperty("graine", std::to_string(graine_));
        conn_.emplace(nouvelle_base());
    }
    void TearDown() override {
        conn_.reset();
        EnvironnementTest::TearDown();
    }

    bd::Connexion& conn() { return *conn_; }

    // Runs one input through `lire` under the watchdog. A refusal must be a
    // clear error; a crash ends the test binary, a hang the watchdog; an
    // allocation failure or any other escape is a fault, and the input is kept.
    void essayer(const std::string& quoi, const std::function<void()>& lire, const std::function<void(const fs::path&)>& garder) {
        garde_.armer(quoi);
        std::string faute;
        const long pic_avant = pic_memoire_ko();
        try {
            const BorneMemoire borne;
            lire();
            ++bilan_.lus;
        } catch (const moteur::ErreurValidation& e) {
            if (std::string(e.what()).size() < 10) faute = std::string("message trop vague : ") + e.what();
            ++bilan_.refuses;
        } catch (const std::bad_alloc&) {
            faute = "mémoire épuisée";
        } catch (const std::length_error& e) {
            faute = std::string("taille démesurée : ") + e.what();
        } catch (const std::exception& e) {
            faute = refus_admis_ ? std::string() : std::string("erreur imprévue : ") + e.what();
            ++bilan_.refuses;
        }
        garde_.desarmer();
        if (faute.empty() && pic_memoire_ko() - pic_avant > CROISSANCE_DEMESUREE_KO) {
            faute = "mémoire démesurée (" + std::to_string((pic_memoire_ko() - pic_avant) / 1024) + " Mo)";
        }
        if (!faute.empty() && bilan_.fautes.size() < 10) {
            const fs::path garde = traces_ / ("entree_" + std::to_string(bilan_.fautes.size()));
            garder(garde);
            bilan_.fautes.push_back(quoi + " (" + garde.string() + ") : " + faute);
        }
    }

    // Repeats `une_entree` until the time runs out and the least number of
    // inputs is reached.
    void pendant_le_temps_donne(const std::function<void(int)>& une_entree) {
        const auto fin = std::chrono::steady_clock::now() + DUREE_PAR_LECTEUR;
        for (int i = 0; i < ENTREES_MIN || std::chrono::steady_clock::now() < fin; ++i) une_entree(i);
    }

    void verifier_bilan(int lus_min, int refuses_min) {
        std::cout << "[ bilan  ] " << bilan_.lus << " lues, " << bilan_.refuses << " refusées" << std::endl;
        std::string fautes;
        for (const auto& f : bilan_.fautes) fautes += "\n  - " + f;
        EXPECT_TRUE(bilan_.fautes.empty()) << "ZELO_GRAINE_HOSTILE=" << graine_ << fautes;
        // Both paths were taken: the inputs reached the parsers, not only their first check.
        EXPECT_GE(bilan_.lus, lus_min);
        EXPECT_GE(bilan_.refuses, refuses_min);
    }

    // A table read from a file, then imported as clients and as articles;
    // nothing of a refused import may stay.
    void lire_et_importer(const fs::path& fichier) {
        const auto tableau = moteur::echange::lire_tableau(fichier);
        importer([&] { moteur::echange::importer_clients(conn(), tableau.entetes, tableau.lignes); }, "client");
        importer([&] { moteur::echange::importer_articles(conn(), tableau.entetes, tableau.lignes); }, "article");
    }

    void importer(const std::function<void()>& import, const char* table) {
        const std::string compter = std::string("SELECT COUNT(*) FROM ") + table;
        const auto avant = conn().valeur(compter).entier();
        try {
            import();
        } catch (const moteur::ErreurValidation&) {
            if (conn().valeur(compter).entier() != avant) throw std::runtime_error("import refusé à moitié écrit");
            conn().rollback();
            throw;
        }
        conn().rollback();
    }

    // A file read by `lire`; kept as it is when it breaks the reader.
    void essayer_fichier(const std::string& quoi, const fs::path& fichier, const std::string& contenu) {
        test::ecrire_fichier(fichier, contenu);
        essayer(quoi, [&] { lire_et_importer(fichier); },
                [&](const fs::path& garde) { fs::copy_file(fichier, garde.string() + fichier.extension().string()); });
    }

    fs::path traces_;
    std::uint64_t graine_ = 0;
    std::mt19937_64 alea_;
    std::optional<bd::Connexion> conn_;
    Bilan bilan_;
    // Readers whose refusals are library errors rather than our sentences.
    bool refus_admis_ = false;
    ChienDeGarde garde_;
};

const std::string CSV_VALIDE =
    "\xEF\xBB\xBFNom;Prénom;Compagnie;Courriel;Langue;Code;Libellé;Prix;Quantité;Nature\r\n"
    "Roy;Émile;;emile@exemple.ca;fr;A-1;Heure;85,00 $;;taxable\r\n"
    "\"Tremblay; fils\";\"Luc \"\"le grand\"\"\";Atelier;;anglais;B-2;\"Pièce\r\nlongue\";1 234,56;12;détaxée\r\n"
    "Gagnon,Marie\tx;;;;;C-3;;-4.5e3;abc;exonérée\r\n";

TEST_F(EntreesHostiles, TexteDelimite) {
    const std::string piquant = ";,\t\"\r\n \xEF\xBB\xBF\xC3\xA9\xFF\x00$-.e0";
    const fs::path fichier = chemin("entree.csv");
    pendant_le_temps_donne([&](int i) {
        essayer_fichier("texte délimité " + std::to_string(i), fichier, entree_de(i, CSV_VALIDE, alea_, piquant));
    });

    // Oversized: a huge file, and a modest one of nothing but separators.
    const fs::path enorme = chemin("enorme.csv");
    test::ecrire_fichier(enorme, "Nom;Code\r\n");
    fs::resize_file(enorme, 3ull * 1024 * 1024 * 1024);
    essayer("fichier de 3 Go", [&] { lire_et_importer(enorme); }, [](const fs::path&) {});
    essayer_fichier("48 millions de séparateurs", chemin("separateurs.csv"), std::string(48u * 1024 * 1024, ';'));
    essayer_fichier("une ligne de 8 Mo", chemin("longue.csv"), "Nom;Code\r\n" + std::string(8u * 1024 * 1024, 'x'));
    verifier_bilan(20, 2);
}

TEST_F(EntreesHostiles, Classeur) {
    // A real workbook written by the spreadsheet library, then damaged.
    const fs::path modele = chemin("modele.xlsx");
    lxw_workbook* wb = workbook_new(modele.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Clients");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format_index(date, 14);
    const char* entetes[] = {"Nom", "Prénom", "Courriel", "Code", "Prix", "Quantité", "Nature"};
    for (int c = 0; c < 7; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), entetes[c], nullptr);
    worksheet_write_string(ws, 1, 0, "Roy « Émile »", nullptr);
    worksheet_write_string(ws, 1, 3, "A-1", nullptr);
    worksheet_write_number(ws, 1, 4, 85.5, nullptr);
    worksheet_write_formula_num(ws, 1, 5, "=1+2", nullptr, 3);
    lxw_datetime jour = {2026, 5, 1, 0, 0, 0};
    worksheet_write_datetime(ws, 2, 0, &jour, date);
    worksheet_write_boolean(ws, 2, 3, 1, nullptr);
    worksheet_write_string(ws, 2, 6, "détaxée", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const std::string octets = test::lire_fichier(modele);
    const test::EntreesZip parties = entrees_zip(modele);
    ASSERT_GE(parties.size(), 5u);

    const std::string piquant = "<>\"&;/=_x0: 9AZ\xC3\xA9\xFFrcvst";
    const fs::path fichier = chemin("entree.xlsx");
    pendant_le_temps_donne([&](int i) {
        const std::string quoi = "classeur " + std::to_string(i);
        switch (i % 4) {
        case 0: {
            std::string bruit = octets_au_hasard(alea_, 4096);
            bruit.replace(0, std::min<std::size_t>(4, bruit.size()), "PK\x03\x04");
            essayer_fichier(quoi, fichier, bruit);
            break;
        }
        case 1: essayer_fichier(quoi, fichier, octets.substr(0, alea_() % (octets.size() + 1))); break;
        default: {
            auto entrees = parties;
            muter(entrees[alea_() % entrees.size()].second, alea_, piquant);
            test::ecrire_zip(fichier, entrees);
            essayer(quoi, [&] { lire_et_importer(fichier); },
                    [&](const fs::path& garde) { fs::copy_file(fichier, garde.string() + ".xlsx"); });
            break;
        }
        }
    });

    // Oversized: a huge file that is no archive, a part that inflates past
    // the limit, a sheet whose last cell is far away.
    const fs::path enorme = chemin("enorme.xlsx");
    test::ecrire_fichier(enorme, "PK\x03\x04");
    fs::resize_file(enorme, 3ull * 1024 * 1024 * 1024);
    essayer("fichier de 3 Go", [&] { lire_et_importer(enorme); }, [](const fs::path&) {});
    const fs::path bombe = chemin("bombe.xlsx");
    test::ecrire_zip(bombe, test::classeur_minimal("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                                   std::string(80u * 1024 * 1024, 'a') + "</t></is></c></row>"));
    essayer("partie de 80 Mo", [&] { lire_et_importer(bombe); }, [](const fs::path&) {});
    const fs::path loin = chemin("loin.xlsx");
    test::ecrire_zip(loin, test::classeur_minimal("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"));
    essayer("cellule lointaine", [&] { lire_et_importer(loin); }, [](const fs::path&) {});
    verifier_bilan(5, 20);
}

// A JSON value of random shape, with the members the settings readers look
// for and values at the edges of their types.
const char* const CLES_REGLAGES[] = {"prefixes", "inclure_annee", "depart", "chiffres", "facture",
                                     "montant",  "date",          "periode", "logo_id", "x"};

// Values at the edges of what the readers expect.
const Json FEUILLES[] = {nullptr, true, false, 0, -1, 1, 8, 9, 3000000000LL, -9223372036854775807LL - 1,
                         9223372036854775807LL, 18446744073709551615ULL, 1e300, -0.5, "", "12-31",
                         "02-30", "13-45", "abc", "1e400", "2026-05-01", "ÉÉ", std::string(300, 'z'),
                         Json::array(), Json::object()};

Json feuille_au_hasard(std::mt19937_64& alea) {
    return FEUILLES[alea() % std::size(FEUILLES)];
}

Json valeur_au_hasard(std::mt19937_64& alea, int profondeur = 0) {
    switch (profondeur > 2 ? 0 : alea() % 4) {
    case 0: return feuille_au_hasard(alea);
    case 1: {
        Json tableau = Json::array();
        for (int i = 0, n = static_cast<int>(alea() % 4); i < n; ++i) tableau.push_back(valeur_au_hasard(alea, profondeur + 1));
        return tableau;
    }
    default: {
        Json objet = Json::object();
        for (int i = 0, n = static_cast<int>(alea() % 5); i < n; ++i)
            objet[CLES_REGLAGES[alea() % std::size(CLES_REGLAGES)]] = valeur_au_hasard(alea, profondeur + 1);
        return objet;
    }
    }
}

// A block with most of the members the readers look for, each at an edge.
Json bloc_au_hasard(std::mt19937_64& alea) {
    Json bloc = Json::object();
    for (const char* cle : CLES_REGLAGES) {
        if (alea() % 2 == 0) bloc[cle] = alea() % 3 == 0 ? valeur_au_hasard(alea, 2) : feuille_au_hasard(alea);
    }
    return bloc;
}

TEST_F(EntreesHostiles, Reglages) {
    namespace factures = moteur::factures;
    // Settings readers refuse with the errors of the JSON library or of
    // their own checks; any of those is a clear refusal here.
    refus_admis_ = true;
    conn().executer(
        "INSERT INTO emetteur (nom_legal, regime, no_tps, no_tvq, langue_defaut) VALUES ('E', 'inscrit', '1', '2', 'fr')");
    const auto client = conn().executer("INSERT INTO client (nom) VALUES ('C')").dernier_id;
    conn().commit();
    const char* const CLES[] = {"numerotation", moteur::fermeture::CLE_FIN_ANNEE, moteur::fermeture::CLE_RAPPEL_AVANT,
                                "defaut_livraison", "logo", "seuil_petit_fournisseur", "seuil_alerte_perso"};
    // Durability is not what is tested here: cheap commits leave more time for inputs.
    conn().executer("PRAGMA synchronous = OFF");
    const auto un_reglage = [&](const char* cle, const std::string& texte, const std::string& quoi) {
        conn().executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES (?, ?)", {cle, texte});
        conn().commit();
        const auto garder = [&](const fs::path& garde) {
            test::ecrire_fichier(garde.string() + ".json", std::string(cle) + "\n" + texte);
        };
        essayer(quoi + " lu", [&] { (void)moteur::config::lire(conn(), cle); }, garder);
        essayer(quoi + " numérotation", [&] {
            const Json cfg = moteur::config::lire_numerotation(conn());
            (void)moteur::config::apercu_numero(cfg);
            (void)factures::_format_numero(cfg, "facture", "2026", 7);
        }, garder);
        essayer(quoi + " émission", [&] {
            const auto id = factures::creer_brouillon(conn(), client);
            factures::ajouter_ligne(conn(), id, "Travaux", moteur::Decimal(1), moteur::Decimal(10));
            conn().commit();
            factures::finaliser(conn(), id);
            factures::figer_logo(conn(), id);
        }, garder);
        conn().rollback();
        essayer(quoi + " fin d'année", [&] {
            (void)moteur::fermeture::periode_suggeree(conn());
            (void)moteur::fermeture::rappels(conn());
        }, garder);
        essayer(quoi + " livraison", [&] { (void)moteur::listes::defaut_livraison(conn()); }, garder);
        essayer(quoi + " seuil", [&] { (void)moteur::taxes::etat_seuil(conn()); }, garder);
        conn().rollback();
        conn().executer("DELETE FROM config WHERE cle=?", {cle});
        conn().commit();
    };

    // Every edge value, alone and as each member a reader looks for.
    for (const char* cle : CLES) {
        for (const Json& feuille : FEUILLES) {
            un_reglage(cle, moteur::json_texte(feuille), std::string("réglage ") + cle + " = " + feuille.dump());
            for (const char* membre : CLES_REGLAGES) {
                un_reglage(cle, moteur::json_texte(Json{{membre, feuille}}),
                           std::string("réglage ") + cle + "." + membre + " = " + feuille.dump());
            }
        }
    }
    // Then random shapes and damaged texts.
    const std::string piquant = "{}[]\":,0-9e.tfn\\u\xC3";
    pendant_le_temps_donne([&](int i) {
        const char* cle = CLES[i % std::size(CLES)];
        std::string texte = moteur::json_texte(i % 2 == 0 ? bloc_au_hasard(alea_) : valeur_au_hasard(alea_));
        if (i % 3 == 0) muter(texte, alea_, piquant);
        un_reglage(cle, texte, std::string("réglage ") + cle + " " + std::to_string(i));
    });
    verifier_bilan(50, 50);
}

// A fresh file for each input, so no reader sees what the previous left.
void ecrire_entree(const fs::path& fichier, const std::string& contenu) {
    std::error_code ec;
    fs::remove(fichier, ec);
    test::ecrire_fichier(fichier, contenu);
}

// A whole vault file, or one of its members given a value at an edge.
std::string coffre_mute(const Json& modele, std::mt19937_64& alea) {
    Json coffre = modele;
    auto membres = coffre.items();
    std::vector<std::string> cles;
    for (const auto& m : membres) cles.push_back(m.key());
    const std::string cle = cles[alea() % cles.size()];
    if (coffre[cle].is_object() && alea() % 2 == 0) {
        static const char* const ENVELOPPE[] = {"sel", "nonce", "ct", "x"};
        Json feuille = feuille_au_hasard(alea);
        if (alea() % 3 == 0) {
            // Valid Base64 of the wrong length, or the other envelope's value.
            feuille = alea() % 2 == 0 ? Json("QUJD") : coffre[cles[alea() % cles.size()]];
        }
        coffre[cle][ENVELOPPE[alea() % std::size(ENVELOPPE)]] = feuille;
    } else {
        coffre[cle] = alea() % 2 == 0 ? feuille_au_hasard(alea) : bloc_au_hasard(alea);
    }
    return moteur::json_texte(coffre, moteur::FormeJson{1, true});
}

// The vault file and its access journal: a damaged vault file gives the
// master key or nothing, never another key; a damaged journal is read or
// refused, and a journal changed in any line is never called intact.
TEST_F(EntreesHostiles, CoffreEtJournal) {
    namespace coffre = moteur::coffre;
    refus_admis_ = true;
    const fs::path dossier = chemin("coffre");
    const std::string secours = coffre::creer(std::string(pannes::MOT_DE_PASSE), dossier);
    const std::string maitre = coffre::deverrouiller(pannes::MOT_DE_PASSE, std::nullopt, dossier).value();
    for (const char* e : {"sauvegarde", "verification", "fermeture"}) coffre::journal(e, "détail", dossier);
    const std::string modele_coffre = test::lire_fichier(coffre::chemin_coffre(dossier));
    const std::string modele_journal = test::lire_fichier(coffre::chemin_journal(dossier));
    const Json coffre_json = moteur::json_lire(modele_coffre);
    const fs::path fichier_coffre = coffre::chemin_coffre(dossier);
    const fs::path fichier_journal = coffre::chemin_journal(dossier);
    const auto garder = [&](const fs::path& fichier) {
        return [&, fichier](const fs::path& garde) { fs::copy_file(fichier, garde.string() + ".entree"); };
    };
    const auto ouvrir = [&] {
        for (const auto& essai : {coffre::deverrouiller(pannes::MOT_DE_PASSE, std::nullopt, dossier),
                                  coffre::deverrouiller(std::nullopt, secours, dossier)}) {
            if (essai && *essai != maitre) throw std::length_error("une autre clé maîtresse est sortie du coffre");
        }
    };
    const std::string piquant = "{}[]\":,0-9e.tfn\\u\xC3\t\n=+/A";
    pendant_le_temps_donne([&](int i) {
        ecrire_entree(fichier_coffre,
                      entree_de(i, modele_coffre, alea_, piquant, [&] { return coffre_mute(coffre_json, alea_); }));
        essayer("coffre " + std::to_string(i), ouvrir, garder(fichier_coffre));
    });
    ecrire_entree(fichier_coffre, modele_coffre);

    const std::string piquant_journal = "\t\n\r 0af\xC3\xA9\xFF";
    pendant_le_temps_donne([&](int i) {
        bool altere = false;
        // One character of one line replaced by another: the chain must break.
        const auto alteration = [&] {
            std::string contenu = modele_journal;
            std::size_t pos = alea_() % contenu.size();
            while (contenu[pos] == '\n') pos = alea_() % contenu.size();
            contenu[pos] = contenu[pos] == 'x' ? 'y' : 'x';
            altere = true;
            return contenu;
        };
        ecrire_entree(fichier_journal, entree_de(i, modele_journal, alea_, piquant_journal, alteration));
        essayer("journal " + std::to_string(i), [&] {
            if (coffre::verifier_journal(dossier).intact && altere) throw std::length_error("journal altéré dit intact");
            coffre::journal("ouverture", "après", dossier);
        }, garder(fichier_journal));
    });

    // Oversized: files of 3 GB that are neither.
    for (const fs::path& f : {fichier_coffre, fichier_journal}) {
        ecrire_entree(f, "{");
        fs::resize_file(f, 3ull * 1024 * 1024 * 1024);
    }
    essayer("coffre de 3 Go", ouvrir, [](const fs::path&) {});
    essayer("journal de 3 Go", [&] { (void)coffre::verifier_journal(dossier); }, [](const fs::path&) {});
    // A malformed envelope refuses its secret and a damaged journal gets a
    // verdict: only a vault file that does not parse is refused, as damaged.
    verifier_bilan(20, 2);
    for (const fs::path& f : {fichier_coffre, fichier_journal}) fs::remove(f);
    EXPECT_TRUE(pannes::fichiers_revelateurs(racine(), pannes::secrets_du_coffre(secours, maitre)).empty());
}

// The opening lock another computer may have written: every reader of it
// answers, and none raises.
TEST_F(EntreesHostiles, Verrou) {
    namespace poste = moteur::poste;
    const fs::path base = chemin("poste/donnees.db");
    fs::create_directories(base.parent_path());
    ASSERT_TRUE(poste::poser_verrou(base));
    const fs::path fichier = poste::_fichier_verrou(base);
    const std::string modele = test::lire_fichier(fichier);
    const Json modele_json = moteur::json_lire(modele);
    const auto lire_tous = [&] {
        (void)poste::lire_verrou(base);
        (void)poste::message_verrou(poste::etat_verrou(base));
        poste::rafraichir_verrou(base);
        poste::retirer_verrou(base);
    };
    const auto garder = [&](const fs::path& garde) { test::ecrire_fichier(garde.string() + ".lock", test::lire_fichier(fichier)); };
    const std::string piquant = "{}[]\":,0-9e.tfn\\u\xC3 T:-";
    // Members given values at the edges.
    const auto variante = [&] {
        Json v = modele_json;
        for (auto& [cle, valeur] : v.items()) {
            if (alea_() % 2 == 0) valeur = alea_() % 2 == 0 ? feuille_au_hasard(alea_) : bloc_au_hasard(alea_);
        }
        return moteur::json_texte(v);
    };
    pendant_le_temps_donne([&](int i) {
        const std::string contenu = entree_de(i, modele, alea_, piquant, variante);
        essayer("verrou " + std::to_string(i), lire_tous, [&](const fs::path& garde) {
            test::ecrire_fichier(garde.string() + ".lock", contenu);
        });
    });
    ecrire_entree(fichier, "{");
    fs::resize_file(fichier, 3ull * 1024 * 1024 * 1024);
    essayer("verrou de 3 Go", lire_tous, garder);
    verifier_bilan(50, 0);
}

}  // namespace
