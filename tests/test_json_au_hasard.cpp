// The JSON texts the start-up reads, which another program, another computer
// or a damaged disk may have written, mutated at random from what the
// program writes itself: nesting around the reader's limit and far past it,
// a member of any depth given another type, the text cut at any length, a
// member written twice, strings as long as the file's bound allows, bytes
// that are no UTF-8. Through the real start-up, each time: no crash and no
// unforeseen error, a French sentence when the start does not reach the
// main window, the file as it was when its reader found it damaged, and a
// way to start; the company's invoices are all there.
//
// The suite runs a few inputs of seed 1; ZELO_JSON_GRAINES=<n> runs n seeds
// from ZELO_JSON_GRAINE (1 by default); a failure names its seed and input.

#include "support/demandes_tolerantes.h"
#include "support/mutateur_json.h"
#include "support/phrases.h"
#include "support/sequence.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/restauration.h"

#include <QLabel>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

using test::Mutateur;
using test::phrase_francaise;

// ---------------------------------------------------------------- the starts

// What one start gave.
struct Issue {
    int code = -1;
    bool fenetre = false;
    std::vector<app::Boite> boites;
    std::vector<QString> refus;
    std::vector<QString> bandes;  // what the dashboard said of settings it could not read
};

// The start of a long text, for a message.
std::string extrait(const QString& texte) { return texte.left(300).toStdString(); }

class JsonAuHasard : public test::SequenceDemarrage {
protected:
    static constexpr int ENTREES_PAR_GRAINE = 4;

    fs::path fichier_coffre() const { return dossier() / coffre::NOM_COFFRE; }

    // Each seed asked for, in turn, with its inputs.
    void pour_chaque_entree(const std::function<void(std::mt19937_64&, const std::string&)>& essai) {
        const char* debut = std::getenv("ZELO_JSON_GRAINE");
        const char* nombre = std::getenv("ZELO_JSON_GRAINES");
        const std::uint64_t premiere = debut ? std::stoull(debut) : 1;
        const std::uint64_t graines = nombre ? std::stoull(nombre) : 1;
        for (std::uint64_t g = premiere; g < premiere + graines; ++g) {
            std::mt19937_64 alea(g);
            for (int i = 0; i < ENTREES_PAR_GRAINE; ++i) {
                const std::string quoi = "graine " + std::to_string(g) + ", entrée " + std::to_string(i);
                SCOPED_TRACE(quoi);
                essai(alea, quoi);
                if (HasFatalFailure()) return;
            }
        }
    }

    void compagnie(bool chiffree) { cle_ = compagnie_facturee(chiffree); }
    std::int64_t documents() const { return SequenceDemarrage::documents(cle_); }

    // One start, every question answered without a script (the buttons in
    // `preferes` clicked where a box has them); the main window, when
    // reached, looked at and closed.
    Issue demarrer(const std::vector<QString>& preferes = {}) {
        Issue r;
        {
            test::DemandesTolerantes d(QString::fromUtf8(MDP));
            d.preferes = preferes;
            try {
            r.code = lancer([&r](app::FenetrePrincipale& f) {
                r.fenetre = true;
                f.show();
                QCoreApplication::processEvents();
                f.rafraichir();
                for (const QLabel* l : f.findChildren<QLabel*>(QStringLiteral("bande_reglage_illisible"))) {
                    r.bandes.push_back(l->text());
                }
                f.close();
                return 42;
            });
            } catch (const std::exception& e) {
                ADD_FAILURE() << "le démarrage s'arrête : " << extrait(QString::fromUtf8(e.what()));
            }
            r.boites = d.boites;
            r.refus = d.refus;
        }
        bd::CLE_SESSION.effacer();
        qApp->setProperty("lecture_seule", QVariant());
        // Whatever the start met: nothing unforeseen, every word ours.
        for (const app::Boite& b : r.boites) {
            EXPECT_NE(b.titre, QStringLiteral("Zelo — pépin imprévu")) << extrait(b.texte);
            EXPECT_TRUE(phrase_francaise(b.texte)) << extrait(b.texte);
        }
        for (const QString& t : r.refus) EXPECT_TRUE(phrase_francaise(t)) << extrait(t);
        for (const QString& t : r.bandes) EXPECT_TRUE(phrase_francaise(t)) << extrait(t);
        if (r.fenetre) {
            EXPECT_EQ(r.code, 42);
        } else {
            // Stopped: said in words.
            EXPECT_FALSE(r.boites.empty() && r.refus.empty()) << "arrêt sans un mot, code " << r.code;
        }
        return r;
    }

    static bool lisible(const std::string& texte) {
        try {
            (void)json_lire(texte);
            return true;
        } catch (const Json::exception&) {
            return false;
        }
    }

    std::optional<std::string> cle_;
};

// The vault file: a file the unlock cannot read stays as it was, said
// damaged, and the vault file put back opens; one it can read opens, and is
// what the next input starts from.
TEST_F(JsonAuHasard, FichierDuCoffre) {
    compagnie(true);
    std::string courant = test::lire_fichier(fichier_coffre());
    pour_chaque_entree([&](std::mt19937_64& alea, const std::string&) {
        Mutateur m(alea, FormeJson{1, true}, 1024 * 1024);
        const std::string mute = m.muter(courant);
        test::ecrire_fichier(fichier_coffre(), mute);
        const Issue r = demarrer();
        if (r.fenetre) {
            courant = test::lire_fichier(fichier_coffre());
        } else {
            EXPECT_EQ(test::lire_fichier(fichier_coffre()), mute);
            test::ecrire_fichier(fichier_coffre(), courant);
            EXPECT_TRUE(demarrer().fenetre);
        }
        EXPECT_EQ(documents(), 1);
    });
}

// The lock another computer wrote, at work in the company: a start that
// stops at the question leaves it as it was, and opens in consultation; a
// lock that does not read, or no longer lives, is taken.
TEST_F(JsonAuHasard, VerrouDUnAutreOrdinateur) {
    compagnie(false);
    const QDateTime vu = horloge::maintenant();
    const std::string original = json_texte(Json{{"poste", "AUTRE-PC"},
                                                 {"session", "quelquun"},
                                                 {"systeme", "Windows 11"},
                                                 {"depuis", vu.toString("yyyy-MM-dd HH:mm").toStdString()},
                                                 {"vu", vu.toString("yyyy-MM-ddTHH:mm:ss").toStdString()}});
    pour_chaque_entree([&](std::mt19937_64& alea, const std::string&) {
        Mutateur m(alea, FormeJson{}, 64 * 1024);
        const std::string mute = m.muter(original);
        test::ecrire_fichier(verrou(), mute);
        const Issue r = demarrer();
        if (!r.fenetre) {
            EXPECT_EQ(test::lire_fichier(verrou()), mute);
            EXPECT_TRUE(demarrer({QStringLiteral("👁 Ouvrir en consultation")}).fenetre);
        }
        std::error_code ec;
        fs::remove(verrou(), ec);
        EXPECT_EQ(documents(), 1);
    });
}

// A mark of the form a stopped restore writes, every member of its type: the
// program's own decision, which the start follows as it stands (it may name
// the data file as new, to be removed), so no damaged file.
bool marque_bien_formee(const std::string& texte) {
    try {
        const Json m = json_lire(texte);
        if (!m.is_object() || !json_membre(m, "etape").is_string() || !json_membre(m, "fichiers").is_array()) {
            return false;
        }
        for (const Json& f : m.at("fichiers")) {
            if (!json_membre(f, "nom").is_string() || !json_membre(f, "remplace").is_boolean() ||
                !json_membre(f, "ancien").is_boolean()) {
                return false;
            }
        }
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

// A stopped restore's mark, damaged: it stays as it was, byte for byte, and
// the company opens, whole.
TEST_F(JsonAuHasard, MarqueDUneRestauration) {
    compagnie(false);
    const fs::path marque = restauration::chemin_marque(bd());
    const std::string original = json_texte(Json{
        {"etape", "annuler"},
        {"fichiers", Json::array({Json{{"nom", "donnees.db-journal"}, {"remplace", false}, {"ancien", false}},
                                  Json{{"nom", "donnees.db"}, {"remplace", true}, {"ancien", true}}})}});
    pour_chaque_entree([&](std::mt19937_64& alea, const std::string&) {
        Mutateur m(alea, FormeJson{}, 64 * 1024);
        const std::string mute = m.muter(original);
        if (marque_bien_formee(mute)) return;
        test::ecrire_fichier(marque, mute);
        EXPECT_TRUE(demarrer().fenetre);
        if (plateforme::existe(marque)) {
            EXPECT_EQ(test::lire_fichier(marque), mute);
        }
        std::error_code ec;
        fs::remove(marque, ec);
        EXPECT_EQ(documents(), 1);
    });
}

// Each setting the start-up and the main window read: the start always
// reaches the window; a value that does not read is kept as stored (the
// version mark, marked again after the upgrade offered, and a window's size,
// written at its closing, aside).
TEST_F(JsonAuHasard, Reglages) {
    compagnie(false);
    ASSERT_TRUE(demarrer().fenetre);
    std::map<std::string, std::string> presents;
    {
        bd::Connexion c = bd::connexion(bd(), true);
        c.pour_chaque("SELECT cle, valeur FROM config", {}, [&](const bd::Ligne& l) { presents[l[0].texte()] = l[1].texte(); });
    }
    std::vector<std::string> cles;
    for (const auto& [cle, texte] : presents) cles.push_back(cle);
    for (const char* cle : {"numerotation", "logo", "defaut_livraison", "seuil_alerte_perso", "seuil_petit_fournisseur",
                            "sauvegarde", "retention", "fin_annee_mmjj", "rappel_avant_jours", "configuree_le",
                            "rappel_2e_endroit_report", "identite_entreprise", "mode_allege", "numeros_emis"}) {
        if (!presents.count(cle)) cles.push_back(cle);
    }
    const std::string gabarit =
        R"({"montant": "26000", "en_date_du": "2026-07-31", "prefixes": {"facture": "F-"}, "actif": true, "liste": [1, "a"]})";
    pour_chaque_entree([&](std::mt19937_64& alea, const std::string&) {
        const std::string cle = cles[alea() % cles.size()];
        SCOPED_TRACE(cle);
        const auto p = presents.find(cle);
        const std::optional<std::string> avant = p == presents.end() ? std::nullopt : std::optional(p->second);
        Mutateur m(alea, FormeJson{}, 1024 * 1024);
        const std::string origine = avant && lisible(*avant) && json_lire(*avant).is_structured() ? *avant : gabarit;
        const std::string mute = m.muter(origine);
        {
            bd::Connexion c = bd::connexion(bd());
            c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES (?, ?)", {cle, mute});
            c.commit();
        }
        EXPECT_TRUE(demarrer().fenetre);
        bd::Connexion c = bd::connexion(bd());
        const auto l = c.premiere("SELECT valeur FROM config WHERE cle = ?", {cle});
        if (!lisible(mute) && cle != demarrage::CLE_VERSION_APP && !cle.starts_with("geometrie_")) {
            EXPECT_TRUE(l && (*l)[0].texte() == mute);
        }
        if (avant) c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES (?, ?)", {cle, *avant});
        else c.executer("DELETE FROM config WHERE cle = ?", {cle});
        c.commit();
        c.fermer();
        EXPECT_EQ(documents(), 1);
    });
}

// What this computer remembers of the locks it saw, in its own application
// data, beside another computer's lock at work: the start asks or, when the
// memory says the lock has not changed for long, says so and takes it.
TEST_F(JsonAuHasard, MemoireDesVerrousVus) {
    compagnie(false);
    verrou_d_autrui(0);
    const fs::path memoire = plateforme::dossier_appdata_local() / chemins::NOM_APP / "verrous_observes.json";
    ASSERT_FALSE(demarrer().fenetre);
    ASSERT_TRUE(plateforme::existe(memoire));
    const std::string original = test::lire_fichier(memoire);
    const std::string verrou_original = test::lire_fichier(verrou());
    pour_chaque_entree([&](std::mt19937_64& alea, const std::string&) {
        Mutateur m(alea, FormeJson{}, 64 * 1024);
        test::ecrire_fichier(memoire, m.muter(original));
        if (!demarrer().fenetre) {
            EXPECT_TRUE(demarrer({QStringLiteral("👁 Ouvrir en consultation")}).fenetre);
        }
        test::ecrire_fichier(verrou(), verrou_original);
        EXPECT_EQ(documents(), 1);
    });
}

}  // namespace
