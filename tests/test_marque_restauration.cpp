// The mark a stopped restore leaves beside the company is read at every
// start and names files to put in place, set aside or remove. A mark that
// reads but is false (written by someone else, or retouched) must never cost
// the user a file: through the real start-up, the user's base and the files
// beside it stay as they were unless the folder proves the mark, the start
// says so in French and still opens; a genuine mark of an earlier release,
// which records no content, is undone without removing anything.
//
// The suite runs a few seeds of the randomized variant; ZELO_MARQUE_GRAINES=<n>
// runs n seeds from ZELO_MARQUE_GRAINE (1 by default).

#include "support/demandes_tolerantes.h"
#include "support/sequence.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/restauration.h"

#include <QCryptographicHash>

#include <cstdlib>
#include <map>
#include <random>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

constexpr char TITRE_ECARTEE[] = "Zelo — restauration interrompue";
constexpr char TEMP[] = ".restauration";
constexpr char MIS_DE_COTE[] = ".avant_restauration";

Json empreinte(const std::string& octets) {
    const QByteArray h = QCryptographicHash::hash(QByteArray::fromStdString(octets), QCryptographicHash::Sha256);
    return Json{{"octets", octets.size()}, {"sha256", h.toHex().toStdString()}};
}

// One file of a mark; the contents recorded for it, when given, in the form
// this program writes.
Json element(const std::string& nom, bool remplace, bool ancien, const std::optional<std::string>& nouveau = {},
             const std::optional<std::string>& avant = {}) {
    Json e{{"nom", nom}, {"remplace", remplace}, {"ancien", ancien}};
    if (nouveau) e["nouveau"] = empreinte(*nouveau);
    if (avant) e["avant"] = empreinte(*avant);
    return e;
}

Json marque(const std::string& etape, Json fichiers) { return Json{{"etape", etape}, {"fichiers", std::move(fichiers)}}; }

bool termine_par(const std::string& nom, const std::string& fin) { return nom.ends_with(fin); }

// A content in a few characters, for the messages.
std::string resume(const std::optional<std::string>& octets) {
    if (!octets) return "(disparu)";
    return std::to_string(octets->size()) + " octets, " + empreinte(*octets).at("sha256").get<std::string>().substr(0, 12);
}

}  // namespace

class MarqueRestauration : public test::SequenceDemarrage {
protected:
    void SetUp() override {
        SequenceDemarrage::SetUp();
        compagnie_facturee(false);
        base_ = octets();
        // Another company, as a copy a restore would put in place.
        {
            bd::Connexion c = bd::connexion(bd());
            c.executer("INSERT INTO facture (client_id, type_doc) VALUES (2, 'facture')");
            c.commit();
        }
        copie_ = octets();
        test::ecrire_fichier(bd(), base_);
    }

    fs::path marque_() const { return restauration::chemin_marque(bd()); }
    fs::path a_cote(const std::string& nom) const { return dossier() / nom; }

    // Every file of the company's folder but the lock, with its bytes.
    std::map<std::string, std::string> dossier_lu() const {
        std::map<std::string, std::string> r;
        for (const auto& e : fs::directory_iterator(dossier())) {
            const std::string nom = e.path().filename().string();
            if (e.is_regular_file() && nom != poste::NOM_VERROU) r[nom] = test::lire_fichier(e.path());
        }
        return r;
    }
    // The marks set aside beside the company.
    std::vector<std::string> ecartees() const {
        std::vector<std::string> r;
        for (const auto& [nom, octets] : dossier_lu()) {
            if (nom.starts_with(marque_().filename().string() + ".ecartee")) r.push_back(nom);
        }
        return r;
    }

    // The invoices of the data file in place, or -1 when it does not open.
    std::int64_t factures() const {
        try {
            bd::Connexion c = bd::connexion(bd(), true);
            return c.valeur("SELECT COUNT(*) FROM facture").entier();
        } catch (const std::exception&) {
            return -1;
        }
    }

    struct Issue {
        int code = -1;
        std::vector<app::Boite> boites;
        bool ecartee_dite = false;
    };
    // One real start, every question answered as its close button does.
    Issue demarrer() {
        Issue r;
        {
            test::DemandesTolerantes d(QString::fromUtf8(MDP));
            vu = {};
            r.code = lancer();
            r.boites = d.boites;
        }
        bd::CLE_SESSION.effacer();
        qApp->setProperty("lecture_seule", QVariant());
        for (const app::Boite& b : r.boites) {
            EXPECT_NE(b.titre, QStringLiteral("Zelo — pépin imprévu")) << b.texte.toStdString();
            if (b.titre == QString::fromUtf8(TITRE_ECARTEE)) {
                r.ecartee_dite = true;
                EXPECT_TRUE(b.texte.contains(QStringLiteral("n'a rien déplacé ni effacé"))) << b.texte.toStdString();
            }
        }
        return r;
    }

    std::string base_;   // the user's company
    std::string copie_;  // the copy a restore brings, one invoice more
};

// A table of false marks, each over the files it names: the user's base and
// its companion stay as they were (or the set-aside base goes back in
// place), the start opens the user's company, and the mark, when the folder
// does not bear it out, is set aside and said.
TEST_F(MarqueRestauration, FaussesMarquesNeCoutentRien) {
    const std::string compagnon = "donnees.db-shm";
    const std::string a_moi = "à moi, pas à Zelo";
    struct Cas {
        const char* nom;
        Json marque;
        std::map<std::string, std::string> fichiers;  // beside the user's base and companion
        bool base_mise_de_cote = false;                // the user's base lies under the set-aside name
        bool ecartee = true;
    };
    const std::string tmp = "donnees.db" + std::string(TEMP);
    const std::string cote = "donnees.db" + std::string(MIS_DE_COTE);
    std::string autre_copie = copie_;
    autre_copie[autre_copie.size() / 2] = static_cast<char>(autre_copie[autre_copie.size() / 2] ^ 1);
    const std::vector<Cas> cas{
        {"la base donnée pour nouvelle, à retirer",
         marque("annuler", {element("donnees.db", true, false, copie_)}), {}},
        {"la base donnée pour ancienne, à mettre de côté puis retirer",
         marque("placer", {element("donnees.db", false, true, {}, copie_)}), {}},
        {"le compagnon donné pour ancien", marque("placer", {element(compagnon, false, true, {}, copie_)}), {}},
        {"le compagnon donné pour nouveau", marque("annuler", {element(compagnon, true, false, a_moi + "!")}), {}},
        {"temporaire manquant : rien à faire, rien ne bouge",
         marque("placer", {element("donnees.db", true, true, copie_, base_)}), {}, false, false},
        {"temporaire d'une autre taille",
         marque("placer", {element("donnees.db", true, true, copie_, base_)}), {{tmp, copie_ + "x"}}},
        {"temporaire d'un autre contenu, même taille",
         marque("placer", {element("donnees.db", true, true, copie_, base_)}), {{tmp, autre_copie}}},
        {"étape inconnue", marque("terminer", {element("donnees.db", true, true, copie_, base_)}), {{tmp, copie_}}},
        {"drapeau « remplace » retouché, base mise de côté",
         marque("placer", {element("donnees.db", false, true, copie_, base_)}), {{tmp, copie_}}, true},
        {"drapeau « ancien » retouché, base mise de côté",
         marque("placer", {element("donnees.db", true, false, copie_, base_)}), {{tmp, copie_}}, true},
        {"empreinte de l'ancienne retouchée, base mise de côté",
         marque("placer", {element("donnees.db", true, true, copie_, a_moi)}), {{tmp, copie_}}, true},
        {"empreintes sur une partie des fichiers seulement",
         marque("annuler", {element(compagnon, false, true), element("donnees.db", true, true, copie_, base_)}), {}},
        {"un nom qui sort du dossier", marque("annuler", {element("../dehors.txt", true, false, a_moi)}), {}},
        {"un même fichier nommé deux fois",
         marque("annuler", {element("donnees.db", true, false, base_), element("donnees.db", true, true, base_, base_)}),
         {}},
        {"la marque se nomme elle-même",
         marque("annuler", {element("donnees.db.restauration_en_cours", true, false)}), {}},
        // Marks of an earlier release, which record no content.
        {"ancienne version : la base donnée pour nouvelle, à retirer",
         marque("annuler", {element("donnees.db", true, false)}), {}, false, false},
        {"ancienne version : la base donnée pour ancienne, à retirer",
         marque("placer", {element("donnees.db", false, true)}), {}, false, false},
        {"ancienne version : un compagnon qui n'était pas là", marque("placer", {element(compagnon, false, false)}), {}},
        {"ancienne version : un temporaire d'un fichier qui n'en a pas",
         marque("placer", {element("donnees.db", false, true)}), {{tmp, copie_}}},
        {"ancienne version : la base placée, l'ancienne de côté retouchée en nouvelle",
         marque("annuler", {element("donnees.db", true, false)}), {{cote, copie_}}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(dossier());
        fs::create_directories(dossier());
        test::ecrire_fichier(k.base_mise_de_cote ? a_cote(cote) : bd(), base_);
        test::ecrire_fichier(a_cote(compagnon), a_moi);
        test::ecrire_fichier(chemin("dehors.txt"), a_moi);
        for (const auto& [nom, octets] : k.fichiers) test::ecrire_fichier(a_cote(nom), octets);
        const std::string texte = json_texte(k.marque);
        test::ecrire_fichier(marque_(), texte);
        const auto avant = dossier_lu();

        const Issue d = demarrer();
        EXPECT_EQ(d.code, 42);
        EXPECT_TRUE(vu.fenetre);
        EXPECT_EQ(factures(), 1) << "la compagnie de l'utilisateur n'est plus en place";
        EXPECT_EQ(test::lire_fichier(a_cote(compagnon)), a_moi);
        EXPECT_EQ(test::lire_fichier(chemin("dehors.txt")), a_moi);
        EXPECT_FALSE(fs::exists(marque_()));
        EXPECT_EQ(d.ecartee_dite, k.ecartee);
        const auto apres = dossier_lu();
        if (k.ecartee) {
            ASSERT_EQ(ecartees().size(), 1U);
            EXPECT_EQ(resume(apres.at(ecartees().front())), resume(texte));
            // Whatever the mark named stays, but the user's base back in place.
            for (const auto& [nom, octets] : avant) {
                if (nom == marque_().filename().string() || nom == cote || nom == "donnees.db") continue;
                EXPECT_EQ(resume(apres.count(nom) ? std::optional(apres.at(nom)) : std::nullopt), resume(octets)) << nom;
            }
        } else {
            EXPECT_TRUE(ecartees().empty());
        }
        if (!k.base_mise_de_cote) {
            // Nothing but the start's own writes touched the base: still the user's, its one invoice.
            EXPECT_FALSE(apres.count(cote) && apres.at(cote) == base_);
        }
        EXPECT_FALSE(apres.count(cote) && !avant.count(cote)) << "rien n'est mis de côté sans preuve";
    }
}

// A restore the program itself stopped, with the mark this release writes:
// finished whatever the start finds, even after the base was set aside;
// the same mark retouched afterwards on one byte of a recorded content is
// set aside, and the user's base goes back in place.
TEST_F(MarqueRestauration, VraieMarqueSuivieRetoucheeEcartee) {
    for (const bool retouchee : {false, true}) {
        SCOPED_TRACE(retouchee ? "retouchée" : "telle qu'écrite");
        fs::remove_all(dossier());
        fs::create_directories(dossier());
        test::ecrire_fichier(dossier() / "copie.db", copie_);
        test::ecrire_fichier(bd(), base_);
        // A stop right after the base was set aside: the folder as it stood
        // then is taken, and the swap left to end.
        std::string marque_ecrite;
        restauration::detail::point_de_coupure = [&](std::string_view etape) {
            if (etape == "mis de côté : donnees.db") {
                marque_ecrite = test::lire_fichier(marque_());
                for (const auto& e : fs::directory_iterator(dossier())) {
                    fs::copy_file(e.path(), chemin("arret") / e.path().filename(), fs::copy_options::overwrite_existing);
                }
            }
        };
        fs::create_directories(chemin("arret"));
        restauration::mettre_en_place(bd(), {{dossier() / "copie.db", "donnees.db", std::nullopt}});
        restauration::detail::reinitialiser();
        ASSERT_FALSE(marque_ecrite.empty());
        fs::remove_all(dossier());
        fs::copy(chemin("arret"), dossier());
        fs::remove_all(chemin("arret"));
        ASSERT_FALSE(fs::exists(bd()));
        ASSERT_TRUE(fs::exists(a_cote(std::string("donnees.db") + MIS_DE_COTE)));
        Json m = json_lire(marque_ecrite);
        ASSERT_TRUE(m.at("fichiers").at(0).contains("nouveau"));
        if (retouchee) {
            std::string& h = m["fichiers"][0]["nouveau"]["sha256"].get_ref<std::string&>();
            h[0] = h[0] == '0' ? '1' : '0';
            test::ecrire_fichier(marque_(), json_texte(m));
        }

        const Issue d = demarrer();
        EXPECT_EQ(d.code, 42);
        EXPECT_EQ(d.ecartee_dite, retouchee);
        EXPECT_FALSE(fs::exists(marque_()));
        // The copy in place, or the user's company back.
        EXPECT_EQ(factures(), retouchee ? 1 : 2);
        for (const auto& [nom, octets] : dossier_lu()) EXPECT_FALSE(termine_par(nom, MIS_DE_COTE)) << nom;
        EXPECT_EQ(ecartees().size(), retouchee ? 1U : 0U);
    }
}

// Marks of an earlier release, as that release's stopped restore left them:
// undone with nothing removed but the new versions under their temporary
// names; when the copy already stood in place, left as it is and said, the
// user's old base kept under its set-aside name.
TEST_F(MarqueRestauration, MarqueDUneVersionAnterieure) {
    const std::string tmp = std::string("donnees.db") + TEMP;
    const std::string cote = std::string("donnees.db") + MIS_DE_COTE;
    const std::string journal = "donnees.db-journal";
    struct Cas {
        const char* nom;
        std::string etape;
        std::map<std::string, std::string> fichiers;
        std::int64_t factures;  // of the company that opens
        bool ecartee;
    };
    const Json fichiers = Json::array({element(journal, false, true), element("donnees.db", true, true)});
    const std::vector<Cas> cas{
        {"rien encore déplacé", "placer", {{"donnees.db", base_}, {tmp, copie_}}, 1, false},
        {"le journal mis de côté", "placer", {{"donnees.db", base_}, {tmp, copie_}, {journal + MIS_DE_COTE, ""}}, 1,
         false},
        {"la base mise de côté", "placer", {{cote, base_}, {tmp, copie_}, {journal + MIS_DE_COTE, ""}}, 1, false},
        {"l'annulation commencée", "annuler", {{cote, base_}, {journal + MIS_DE_COTE, ""}}, 1, false},
        {"la copie en place", "placer", {{"donnees.db", copie_}, {cote, base_}, {journal + MIS_DE_COTE, ""}}, 2, true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(dossier());
        fs::create_directories(dossier());
        for (const auto& [nom, octets] : k.fichiers) test::ecrire_fichier(a_cote(nom), octets);
        test::ecrire_fichier(marque_(), json_texte(marque(k.etape, fichiers)));
        const Issue d = demarrer();
        EXPECT_EQ(d.code, 42);
        EXPECT_EQ(factures(), k.factures);
        EXPECT_EQ(d.ecartee_dite, k.ecartee);
        EXPECT_FALSE(fs::exists(marque_()));
        const auto apres = dossier_lu();
        if (k.ecartee) {
            EXPECT_EQ(resume(apres.at(cote)), resume(base_));
        } else {
            for (const auto& [nom, octets] : apres) {
                EXPECT_FALSE(termine_par(nom, TEMP) || termine_par(nom, MIS_DE_COTE)) << nom;
            }
        }
    }
}

// Random well-formed marks over random files: every file whose content the
// mark does not record stays where it is, byte for byte, unless it is a
// set-aside file that goes back to a free place or a temporary of a mark
// of an earlier release; no content the mark does not record leaves the
// folder; the start opens, welcomes or offers a copy, in French.
TEST_F(MarqueRestauration, MarquesAuHasard) {
    const char* debut = std::getenv("ZELO_MARQUE_GRAINE");
    const char* nombre = std::getenv("ZELO_MARQUE_GRAINES");
    const std::uint64_t premiere = debut ? std::stoull(debut) : 1;
    const std::uint64_t graines = nombre ? std::stoull(nombre) : 6;
    const std::vector<std::string> noms{"donnees.db", "donnees.db-shm", "logo.png", "notes.txt"};
    const std::vector<std::string> suffixes{"", TEMP, MIS_DE_COTE};
    const std::vector<std::string> contenus{base_, copie_, "a", "bb", "", "à moi"};
    const std::vector<std::string> etapes{"placer", "annuler", "placer", "annuler", "fini"};
    for (std::uint64_t g = premiere; g < premiere + graines; ++g) {
        SCOPED_TRACE("graine " + std::to_string(g));
        std::mt19937_64 alea(g);
        const auto pile = [&](int sur) { return static_cast<int>(alea() % static_cast<std::uint64_t>(sur)) == 0; };
        fs::remove_all(dossier());
        fs::create_directories(dossier());
        // The files: the user's base in place most of the time.
        std::map<std::string, std::string> avant;
        for (const std::string& nom : noms) {
            for (const std::string& s : suffixes) {
                const bool base = nom == "donnees.db" && s.empty();
                if (base ? pile(6) : !pile(3)) continue;
                // What may land on the data file's name is a base: this
                // looks at the mark, not at a damaged data file.
                const std::string& quelconque = contenus[alea() % contenus.size()];
                avant[nom + s] = base && !pile(4) ? base_ : nom == "donnees.db" ? (pile(2) ? base_ : copie_) : quelconque;
            }
        }
        // The mark: names of those files, flags and recorded contents at
        // random, often what the files hold.
        const bool recente = !pile(3);
        std::set<std::string> enregistres;
        Json fichiers = Json::array();
        for (int i = 1 + static_cast<int>(alea() % 3); i > 0; --i) {
            const std::string nom = noms[alea() % noms.size()];
            const bool remplace = pile(2), ancien = pile(2);
            const auto contenu_de = [&](const std::string& s) -> std::optional<std::string> {
                if (!pile(2)) {
                    const auto f = avant.find(nom + suffixes[alea() % suffixes.size()]);
                    if (f != avant.end()) return f->second;
                }
                std::string c = contenus[alea() % contenus.size()];
                if (pile(4)) c += s;
                return c;
            };
            std::optional<std::string> nouveau, ancienne;
            if (recente && (remplace != pile(8))) nouveau = contenu_de("n");
            if (recente && (ancien != pile(8))) ancienne = contenu_de("a");
            if (nouveau) enregistres.insert(*nouveau);
            if (ancienne) enregistres.insert(*ancienne);
            fichiers.push_back(element(nom, remplace, ancien, nouveau, ancienne));
        }
        for (const auto& [nom, octets] : avant) test::ecrire_fichier(a_cote(nom), octets);
        const std::string texte = json_texte(marque(etapes[alea() % etapes.size()], fichiers));
        SCOPED_TRACE(texte);
        test::ecrire_fichier(marque_(), texte);

        const Issue d = demarrer();
        EXPECT_TRUE(d.code == 42 || d.code == 0 || d.code == 1) << d.code;
        // A start that stops has said why.
        if (d.code == 1) {
            EXPECT_FALSE(d.boites.empty());
        }
        EXPECT_FALSE(fs::exists(marque_()));
        EXPECT_EQ(d.ecartee_dite, !ecartees().empty());
        const auto apres = dossier_lu();
        std::multiset<std::string> restes;
        for (const auto& [nom, octets] : apres) restes.insert(octets);
        for (const auto& [nom, octets] : avant) {
            if (enregistres.count(octets)) continue;
            const bool travail = termine_par(nom, TEMP) || termine_par(nom, MIS_DE_COTE);
            // The start itself writes into the data file it opens.
            if (!travail && nom != "donnees.db") {
                EXPECT_EQ(resume(apres.count(nom) ? std::optional(apres.at(nom)) : std::nullopt), resume(octets)) << nom;
            }
            if (nom == "donnees.db" && octets == base_) {
                EXPECT_TRUE(fs::exists(bd())) << "la base de l'utilisateur n'est plus en place";
            }
            if (!termine_par(nom, TEMP) && octets != base_ && octets != copie_) {
                EXPECT_TRUE(restes.count(octets)) << nom << " : son contenu a quitté le dossier";
            }
        }
        if (HasFailure()) return;
    }
}

// The undo of a failed swap that cannot put the original back: the copy of
// the company kept aside stays, the sentence says where it lies, the mark
// stays for the next start, which finishes the undo once the obstacle is
// gone. When the undo succeeds, the copy kept goes as before.
TEST_F(MarqueRestauration, AnnulationEchoueeGardeLaCopie) {
    for (const bool annulation_possible : {true, false}) {
        SCOPED_TRACE(annulation_possible ? "annulation réussie" : "annulation impossible");
        fs::remove_all(dossier());
        fs::create_directories(dossier());
        test::ecrire_fichier(bd(), base_);
        const fs::path copie = chemin("usb/donnees_2026-03-01_100000.db");
        test::ecrire_fichier(copie, copie_);
        restauration::detail::point_de_coupure = [&](std::string_view etape) {
            if (etape == "placé : donnees.db") throw std::runtime_error("disque plein");
            if (etape == "annulation décidée" && !annulation_possible) {
                // Something takes the data file's name meanwhile.
                fs::remove(bd());
                fs::create_directories(bd() / "occupe");
            }
        };
        const fs::path internes = dossier() / chemins::NOM_SAUVEGARDES_INTERNES;
        std::string refus;
        try {
            demarrage::remplacer(copie, bd());
            ADD_FAILURE() << "le remplacement a réussi";
        } catch (const std::exception& e) {
            refus = e.what();
        }
        restauration::detail::reinitialiser();
        std::vector<fs::path> gardees;
        std::error_code ec;
        for (fs::directory_iterator it(internes, ec), fin; !ec && it != fin; it.increment(ec)) {
            if (it->path().filename().string().starts_with(demarrage::PREFIXE_REMPLACEE)) gardees.push_back(it->path());
        }
        if (annulation_possible) {
            EXPECT_TRUE(gardees.empty());
            EXPECT_TRUE(test::lire_fichier(bd()) == base_);
            EXPECT_FALSE(fs::exists(marque_()));
            continue;
        }
        ASSERT_EQ(gardees.size(), 1U);
        EXPECT_TRUE(test::lire_fichier(gardees.front() / "donnees.db") == base_);
        EXPECT_NE(refus.find(gardees.front().string()), std::string::npos) << refus;
        EXPECT_NE(refus.find("ne supprimez rien"), std::string::npos) << refus;
        EXPECT_TRUE(fs::exists(marque_()));
        // The obstacle gone, the next start finishes the undo.
        fs::remove_all(bd());
        const Issue d = demarrer();
        EXPECT_EQ(d.code, 42);
        EXPECT_FALSE(d.ecartee_dite);
        EXPECT_EQ(factures(), 1);
        EXPECT_FALSE(fs::exists(marque_()));
    }
}
