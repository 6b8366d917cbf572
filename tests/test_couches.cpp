// The engine's folders form layers: a file includes only its own folder and
// the folders listed before it in moteur/README.md, and never the interface.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Built from the ZELO_SOURCES macro, so these tests read the source tree itself while they run.
// The last component of each path, "moteur" or "app", also serves as the prefix looked for in
// includes.
const fs::path MOTEUR = fs::path(ZELO_SOURCES) / "moteur";
const fs::path APP = fs::path(ZELO_SOURCES) / "app";

// A file that cannot be opened gives an empty string and no error. The callers notice through what
// they then fail to find: a README read as empty ranks no folder. Binary mode keeps the bytes as
// they are.
std::string lire(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

// The layers as the README numbers them: "1. `commun/` — …" gives commun → 1.
std::map<std::string, int> couches_du_readme(const std::string& readme) {
    // Anchored at the start of a line by `multiline`, so a folder mentioned inside a paragraph
    // gets no rank. The name may hold lowercase letters and underscores; a folder named otherwise
    // would stay unranked until this pattern is widened.
    static const std::regex ligne(R"(^(\d+)\. `([a-z_]+)/`)", std::regex::multiline);
    std::map<std::string, int> rangs;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), ligne); it != std::sregex_iterator(); ++it) {
        rangs[(*it)[2]] = std::stoi((*it)[1]);
    }
    return rangs;
}

// `ligne` counts from 1, as an editor does; `cible` is the text between the quotes exactly as
// written, not resolved to a path.
struct Inclusion {
    int ligne;
    std::string cible;
};

std::vector<Inclusion> inclusions(const std::string& texte) {
    // Quoted includes alone match, so library headers in angle brackets are never ranked. Spaces
    // around the # are accepted, and an include behind // is not, since the # must be the first
    // visible character. The raw string needs its own delimiter because the pattern itself
    // contains a parenthesis followed by a quote.
    static const std::regex motif(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Inclusion> r;
    std::istringstream flux(texte);
    std::string l;
    for (int n = 1; std::getline(flux, l); ++n) {
        std::smatch m;
        if (std::regex_search(l, m, motif)) r.push_back({n, m[1]});
    }
    return r;
}

// The folder of a tree (`moteur` or `app`) an include names; empty for a
// file of the same folder written without one.
std::string dossier_inclus(const std::string& cible, const std::string& arbre = "moteur") {
    // Rebuilt at each call because `arbre` is part of it; the name goes in unescaped, so it must
    // hold no regex character. The first folder after the tree is the one returned:
    // "moteur/stockage/bd.h" gives "stockage". A path into the other tree gives an empty string,
    // just as "bd.h" does, and the caller has to tell the two apart.
    const std::regex motif("^" + arbre + "/([a-z_]+)/");
    std::smatch m;
    return std::regex_search(cible, m, motif) ? std::string(m[1]) : std::string();
}

// What breaks the order in one file of `arbre`, found in folder `dossier`:
// an include of a folder listed after it, of an unlisted folder, or of a
// tree it may not use (the engine never includes the windows).
std::vector<std::string> ecarts(const std::string& arbre, const std::string& dossier, const std::string& texte,
                                const std::map<std::string, int>& rangs, const fs::path& fichier) {
    // `dossier` must have a rank in `rangs`, or the `at` below throws; ecarts_de_l_arbre checks it
    // before calling. `fichier` is never opened here: it names the place in the messages and says
    // where a neighbouring header is looked for, so the tests can pass any text under any path.
    std::vector<std::string> r;
    for (const auto& [ligne, cible] : inclusions(texte)) {
        const std::string ou = fichier.string() + ":" + std::to_string(ligne) + " inclut " + cible;
        // Tested before the folder is extracted: for the engine, "app/…" yields an empty folder,
        // and the branch below would let it through as a path of the other tree.
        if (arbre == "moteur" && cible.rfind("app/", 0) == 0) {
            r.push_back(ou + " : le moteur n'inclut jamais l'interface");
            continue;
        }
        const std::string inclus = dossier_inclus(cible, arbre);
        if (inclus.empty()) {
            // With no folder of this tree in the include, two cases pass: a path that starts with
            // a tree's name (a window including "moteur/stockage/bd.h") and a bare name that
            // exists beside the file. "bd.h" included from stockage/bd.cpp is looked for as
            // stockage/bd.h.
            const bool autre_arbre = cible.rfind("moteur/", 0) == 0 || cible.rfind("app/", 0) == 0;
            if (!autre_arbre && !fs::exists(fichier.parent_path() / cible)) r.push_back(ou + " : fichier introuvable à côté");
            continue;
        }
        // Unranked folders are reported first, which also keeps `at(inclus)` from throwing. The
        // comparison is strict, so a folder may include itself by its full path. With commun at 1
        // and stockage at 3, stockage including commun passes (1 > 3 is false) and commun
        // including stockage is reported (3 > 1).
        if (!rangs.count(inclus)) {
            r.push_back(ou + " : " + inclus + "/ n'a pas de rang dans " + arbre + "/README.md");
        } else if (rangs.at(inclus) > rangs.at(dossier)) {
            r.push_back(ou + " : " + inclus + "/ vient après " + dossier + "/ dans " + arbre + "/README.md");
        }
    }
    return r;
}

// Every break of the order under `racine`, whose folders the README ranks;
// `fichiers` counts the sources read.
std::vector<std::string> ecarts_de_l_arbre(const fs::path& racine, int& fichiers) {
    const std::string arbre = racine.filename().string();
    const auto rangs = couches_du_readme(lire(racine / "README.md"));
    std::vector<std::string> r;
    for (const auto& entree : fs::recursive_directory_iterator(racine)) {
        const fs::path& p = entree.path();
        if (!entree.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
        // The program's entry point sits above every family.
        if (p.parent_path() == racine) continue;
        ++fichiers;
        // The folder that directly holds the file, not the first one under `racine`: sources in a
        // nested folder are looked up under that nested folder's own name.
        const std::string dossier = p.parent_path().filename().string();
        // Reported once per file, then skipped, because `ecarts` needs a rank to compare with.
        if (!rangs.count(dossier)) {
            r.push_back(p.string() + " : " + dossier + "/ n'a pas de rang dans " + arbre + "/README.md");
            continue;
        }
        const auto e = ecarts(arbre, dossier, lire(p), rangs, p);
        r.insert(r.end(), e.begin(), e.end());
    }
    return r;
}

// Direct children only, and in no guaranteed order; the caller merely counts them and looks each
// one up.
std::vector<std::string> dossiers_de(const fs::path& racine) {
    std::vector<std::string> dossiers;
    for (const auto& entree : fs::directory_iterator(racine)) {
        if (entree.is_directory()) dossiers.push_back(entree.path().filename().string());
    }
    return dossiers;
}

}  // namespace

TEST(Couches, LeReadmeNommeChaqueDossierUneFois) {
    for (const fs::path& racine : {MOTEUR, APP}) {
        const auto rangs = couches_du_readme(lire(racine / "README.md"));
        const auto dossiers = dossiers_de(racine);
        // A floor against a wrong or nearly empty tree, where the loop below would have little or
        // nothing to check.
        ASSERT_GE(dossiers.size(), 8u) << racine;
        for (const auto& d : dossiers) {
            EXPECT_TRUE(rangs.count(d)) << d << " n'a pas de rang dans " << racine.filename() << "/README.md";
        }
        // The loop finds folders the README forgets; equal counts then find the reverse, a README
        // entry whose folder is gone.
        EXPECT_EQ(rangs.size(), dossiers.size()) << racine;
    }
}

// The walk of the layers skips files placed directly at a tree's root, so an engine source put
// there would have its includes checked by no one. Here such a file is refused outright.
TEST(Couches, AucunSourceALaRacineDuMoteur) {
    for (const auto& entree : fs::directory_iterator(MOTEUR)) {
        if (!entree.is_regular_file()) continue;
        const auto nom = entree.path().filename().string();
        EXPECT_TRUE(nom == "README.md" || nom == "CMakeLists.txt") << nom;
    }
}

TEST(Couches, ChaqueInclusionDescendOuResteDansSonDossier) {
    for (const fs::path& racine : {MOTEUR, APP}) {
        int fichiers = 0;
        for (const auto& e : ecarts_de_l_arbre(racine, fichiers)) ADD_FAILURE() << e;
        // Without this floor, a walk that read no source would report no break and pass.
        EXPECT_GT(fichiers, 50) << racine;
    }
}

TEST(Couches, LaLectureDesInclusionsTrouveCeQuiRemonte) {
    const std::map<std::string, int> rangs = {{"commun", 1}, {"stockage", 3}};
    EXPECT_EQ(dossier_inclus("moteur/stockage/bd.h"), "stockage");
    EXPECT_EQ(dossier_inclus("bd.h"), "");
    const auto lues = inclusions("#include \"moteur/stockage/bd.h\"\n  #  include \"x.h\"\n#include <QString>\n");
    // Two, not three: <QString> is in angle brackets. Fatal, because the elements are indexed just
    // after.
    ASSERT_EQ(lues.size(), 2u);
    EXPECT_EQ(lues[0].ligne, 1);
    EXPECT_EQ(lues[1].cible, "x.h");
    EXPECT_GT(rangs.at(dossier_inclus(lues[0].cible)), rangs.at("commun"));
    EXPECT_EQ(couches_du_readme("1. `commun/` — a\n2. `stockage/` — b\n").at("stockage"), 2);
}

TEST(Couches, UneInclusionQuiRemonteDansLesFenetresEstTrouvee) {
    // The ranks come from the real READMEs, so this test also depends on principale/ staying
    // listed after demarrage/.
    const fs::path racine = APP;
    const auto rangs = couches_du_readme(lire(racine / "README.md"));
    const fs::path sequence = racine / "demarrage" / "sequence.cpp";
    // The start-up sequence is handed the main window; it never includes it.
    const auto remonte = ecarts("app", "demarrage", "#include \"app/principale/fenetre_principale.h\"\n", rangs, sequence);
    ASSERT_EQ(remonte.size(), 1u);
    EXPECT_NE(remonte[0].find("principale/ vient après demarrage/"), std::string::npos) << remonte[0];
    // The permitted direction: principale/ may use demarrage/, listed before it, and a window may
    // include the engine.
    EXPECT_TRUE(ecarts("app", "principale", "#include \"app/demarrage/sequence.h\"\n#include \"moteur/stockage/bd.h\"\n",
                       rangs, racine / "principale" / "menus.cpp")
                    .empty());
    const auto du_moteur = ecarts("moteur", "stockage", "#include \"app/commun/filet.h\"\n",
                                  couches_du_readme(lire(MOTEUR / "README.md")), MOTEUR / "stockage" / "bd.cpp");
    ASSERT_EQ(du_moteur.size(), 1u);
}

namespace {

// The windows ask the engine: no statement text and no query on a
// connection under app/, so each rule about the base lives once.
std::vector<std::string> sql_dans(const std::string& texte) {
    // A keyword counts when it comes right after an opening quote, spaces aside, and in capitals,
    // so a sentence shown to the user does not match. UPDATE must also be followed by a name and
    // SET. The last alternative catches calls to `premiere` and `pour_chaque` whatever they are
    // given, for a query text held in a variable.
    static const std::regex requete(
        R"re("\s*(SELECT|INSERT INTO|INSERT OR \w+ INTO|DELETE FROM|REPLACE INTO|PRAGMA|CREATE TABLE|ALTER TABLE)\b|"\s*UPDATE \w+ SET\b|(\.|->)\s*(premiere|pour_chaque)\s*\()re");
    std::vector<std::string> r;
    std::istringstream flux(texte);
    std::string l;
    for (int n = 1; std::getline(flux, l); ++n) {
        // One entry per line at most, even when the line matches twice: a `premiere` call with its
        // SELECT counts once.
        if (std::regex_search(l, requete)) r.push_back(std::to_string(n) + " : " + l);
    }
    return r;
}

}  // namespace

TEST(Couches, AucuneRequeteDansLesFenetres) {
    int fichiers = 0;
    for (const auto& entree : fs::recursive_directory_iterator(APP)) {
        const fs::path& p = entree.path();
        if (!entree.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
        ++fichiers;
        for (const auto& ligne : sql_dans(lire(p))) ADD_FAILURE() << p.string() << ":" << ligne;
    }
    EXPECT_GT(fichiers, 100);
}

TEST(Couches, LaRechercheDeRequetesLesTrouve) {
    EXPECT_EQ(sql_dans("auto l = conn.premiere(\"SELECT nom FROM client WHERE id=?\", {id});\n").size(), 1u);
    EXPECT_EQ(sql_dans("conn.executer(\"UPDATE facture SET note_interne=? WHERE id=?\", {v, id});\n").size(), 1u);
    EXPECT_EQ(sql_dans("h.conn->pour_chaque(q, {}, f);\n").size(), 1u);
    EXPECT_EQ(sql_dans("conn().valeur(\"PRAGMA query_only\");\n").size(), 1u);
    // `executer` is not among the names searched, since dialogs are run through a method of that
    // name; a statement given to it is caught by its text instead.
    EXPECT_TRUE(sql_dans("demandes().executer(dlg);\nQString t = tr(\"Sélectionnez une facture\");\n").empty());
}

namespace {

// Every JSON text is read by the one reader, which bounds how deep it nests
// before the library sees it: no parse, SAX walk, binary form or Qt JSON
// document is read anywhere else. Comments are skipped.
std::vector<std::string> lectures_json_dans(const std::string& texte) {
    static const std::regex lecture(
        R"re(\b(json|Json|ordered_json|basic_json\s*<[^>]*>)\s*::\s*(parse|sax_parse|accept|from_cbor|from_msgpack|from_ubjson|from_bjdata|from_bson)\s*\(|\bnlohmann\s*::[\w:<>, ]*::\s*(parse|sax_parse|accept|from_\w+)\s*\(|"\s*_json(_pointer)?\b|\bQJson(Document|Value|Object|Array)\b|>>\s*\w*(json|Json)\w*\s*;)re");
    std::vector<std::string> r;
    std::istringstream flux(texte);
    std::string l;
    for (int n = 1; std::getline(flux, l); ++n) {
        // Without a // the search returns npos and `substr` keeps the whole line. The message
        // still shows the full line, comment included.
        const std::string code = l.substr(0, l.find("//"));
        // Every form names JSON or reads from a stream: the regex only runs there.
        if (code.find("son") == std::string::npos && code.find("SON") == std::string::npos &&
            code.find(">>") == std::string::npos) {
            continue;
        }
        if (std::regex_search(code, lecture)) r.push_back(std::to_string(n) + " : " + l);
    }
    return r;
}

}  // namespace

TEST(Couches, ToutJsonPasseParLeLecteurUnique) {
    const fs::path sources(ZELO_SOURCES);
    const fs::path lecteur = sources / "moteur" / "commun" / "json.cpp";
    // Left out of the walk because the samples in the next test are themselves forms the search
    // reports.
    const fs::path ce_test = sources / "tests" / "test_couches.cpp";
    int fichiers = 0;
    bool lecteur_lu = false;
    for (const char* arbre : {"moteur", "app", "tests", "outils", "bench"}) {
        for (const auto& entree : fs::recursive_directory_iterator(sources / arbre)) {
            const fs::path& p = entree.path();
            if (!entree.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
            if (p == ce_test) continue;
            ++fichiers;
            const auto lectures = lectures_json_dans(lire(p));
            if (p == lecteur) {
                // The one reader must match where other files must not. If it moves, or reads in a
                // form the pattern does not know, this stays false and the test fails instead of
                // passing with a search that finds nothing.
                lecteur_lu = !lectures.empty();
                continue;
            }
            for (const auto& ligne : lectures) ADD_FAILURE() << p.string() << ":" << ligne;
        }
    }
    // The entry point lies outside the folders walked above, so it is read on its own.
    for (const char* racine : {"main.cpp"}) {
        for (const auto& ligne : lectures_json_dans(lire(sources / racine))) ADD_FAILURE() << racine << ":" << ligne;
    }
    EXPECT_TRUE(lecteur_lu) << "le lecteur unique ne lit plus rien : la recherche ne le trouve plus";
    EXPECT_GT(fichiers, 300);
}

TEST(Couches, LaRechercheDeLecturesJsonLesTrouve) {
    for (const char* direct : {"return Json::parse(texte);", "auto v = nlohmann::json::parse(s);",
                               "const auto j = moteur::Json::parse(f);", "ordered_json::sax_parse(t, &sax);",
                               "if (Json::accept(t)) {", "Json v = Json::from_cbor(octets);",
                               "auto j = R\"({\"a\": 1})\"_json;", "QJsonDocument d = QJsonDocument::fromJson(b);",
                               "flux >> valeur_json;", "nlohmann::basic_json<>::parse(t)"}) {
        EXPECT_EQ(lectures_json_dans(direct).size(), 1u) << direct;
    }
    // The commented parse is cut away before the search, and the plain `>>` passes because its
    // target's name holds no "json".
    for (const char* permis : {"Json v = json_lire(texte);", "// Json::parse(texte) recurses", "x.dump();",
                               "const Json j = Json::object();", "std::cin >> n;"}) {
        EXPECT_TRUE(lectures_json_dans(permis).empty()) << permis;
    }
}

// A merge left unfinished writes its marks into the files; a README or a
// script holding them still builds, so the build alone does not tell.
bool marque_de_fusion(const std::string& ligne) {
    // `find_first_not_of` gives the number of leading `c`, which must be exactly seven: "<<<<<<<
    // HEAD" gives 7. A line made of `c` alone gives npos, so its length decides: "<<<<<<<<" has
    // eight and is refused.
    const auto commence = [&](char c) {
        const auto fin = ligne.find_first_not_of(c);
        return fin == 7 || (fin == std::string::npos && ligne.size() == 7);
    };
    // The middle mark must be the whole line, so a longer underline in a README is not taken for
    // one. `ligne[7]` is read after the length has been found different from 7, hence greater,
    // given what `commence` accepts.
    return ligne == "=======" || ((commence('<') || commence('>')) && (ligne.size() == 7 || ligne[7] == ' '));
}

TEST(Couches, AucuneMarqueDeFusionNeResteDansLesSources) {
    // These samples need no exemption when the walk reaches this very file: inside quotes, they do
    // not begin their line.
    for (const char* m : {"<<<<<<< HEAD", ">>>>>>> main", "=======", "<<<<<<<"}) EXPECT_TRUE(marque_de_fusion(m)) << m;
    for (const char* l : {"// =======", "<<<<<<<<", "a <<<<<<< b", "========"}) EXPECT_FALSE(marque_de_fusion(l)) << l;
    const fs::path sources(ZELO_SOURCES);
    int fichiers = 0;
    // An explicit iterator, because a range-based loop gives no access to
    // `disable_recursion_pending`, which must be called on a folder before the iterator advances
    // into it.
    for (auto it = fs::recursive_directory_iterator(sources); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        const std::string nom = p.filename().string();
        if (it->is_directory() && (nom == ".git" || nom.starts_with("build"))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = p.extension().string();
        // Files in a folder named scripts are read whatever their extension.
        if (!it->is_regular_file() || !(ext == ".cpp" || ext == ".h" || ext == ".md" || ext == ".txt" ||
                                        ext == ".sql" || ext == ".cmake" || p.parent_path().filename() == "scripts")) {
            continue;
        }
        ++fichiers;
        std::ifstream f(p);
        int numero = 0;
        for (std::string ligne; std::getline(f, ligne);) {
            ++numero;
            if (marque_de_fusion(ligne)) ADD_FAILURE() << p.string() << ":" << numero << " : « " << ligne << " »";
        }
    }
    EXPECT_GT(fichiers, 400);
}

namespace {

// What a document bears is decided in one place: outside the decision and
// the computations it calls, no source composes a document's taxes or its
// refusals itself (a caller that did would forget a refusal added later).
std::vector<std::string> decisions_a_part(const std::string& texte) {
    // The parenthesis is required, so naming one of these without calling it passes. Declarations
    // and definitions match as well as calls, which is why the exempted files below include
    // headers.
    static const std::regex composition(
        R"re(\b(taxes_document|taxes_rendues|faits_fiscaux|faits_credit|refus_total|refus_credit|refus_sans_credit|calculer_avec_exemptions)\s*\()re");
    std::vector<std::string> r;
    std::istringstream flux(texte);
    std::string l;
    for (int n = 1; std::getline(flux, l); ++n) {
        const std::string code = l.substr(0, l.find("//"));
        if (std::regex_search(code, composition)) r.push_back(std::to_string(n) + " : " + l);
    }
    return r;
}

}  // namespace

TEST(Couches, CeQuUnDocumentPorteSeDecideEnUnSeulLieu) {
    const fs::path documents = MOTEUR / "documents";
    // The decision, and the modules whose computations it calls, where they are made.
    const std::set<fs::path> siens{documents / "decision.cpp", documents / "taxes.h", documents / "taxes.cpp",
                                   documents / "notes_credit.h", documents / "notes_credit.cpp",
                                   documents / "vraisemblance.h", documents / "vraisemblance.cpp"};
    int fichiers = 0;
    for (const fs::path& racine : {MOTEUR, APP}) {
        for (const auto& entree : fs::recursive_directory_iterator(racine)) {
            const fs::path& p = entree.path();
            if (!entree.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
            ++fichiers;
            // Plain path equality is enough because both sides are built from MOTEUR and so are
            // spelled alike. Exempted files are still counted.
            if (siens.count(p)) continue;
            for (const auto& ligne : decisions_a_part(lire(p))) ADD_FAILURE() << p.string() << ":" << ligne;
        }
    }
    EXPECT_GT(fichiers, 300);
    // Samples that show the pattern sees a qualified call, and that a name mentioned in a comment
    // is not taken for one.
    EXPECT_EQ(decisions_a_part("const auto t = moteur::taxes::taxes_document(conn, lignes, date, client);\n").size(), 1u);
    EXPECT_EQ(decisions_a_part("r.refus = vraisemblance::refus_total(type, total);\n").size(), 1u);
    EXPECT_TRUE(decisions_a_part("const auto t = decision::decider(conn, document);  // not taxes_document()\n").empty());
}
