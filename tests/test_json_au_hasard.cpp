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

// ---------------------------------------------------------------- mutations

// Values of every type, at the edges the readers meet.
const Json AUTRES[] = {nullptr, true, false, 0, -1, 7, 1.5, -0.0, 1e300, 18446744073709551615ULL,
                       -9223372036854775807LL - 1, "", "x", "2026-02-30", "Érable", Json::array(),
                       Json::array({1, "a"}), Json::object(), Json{{"a", 1}}};

// The family of a value's type: the three kinds of number are one.
int famille(const Json& v) {
    switch (v.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return 1;
    default: return static_cast<int>(v.type()) + 10;
    }
}

// Mutates a text the program wrote into one it did not. Raw texts stand in
// the tree as marker strings until it is written out.
class Mutateur {
public:
    Mutateur(std::mt19937_64& alea, FormeJson forme, std::size_t borne) : alea_(alea), forme_(forme), borne_(borne) {}

    std::string muter(const std::string& original) {
        Json j = json_lire(original);
        remplacements_.clear();
        for (int i = 1 + static_cast<int>(alea_() % 2); i > 0; --i) muter_arbre(j);
        std::string texte = json_texte(j, forme_);
        for (const auto& [jeton, brut] : remplacements_) {
            const std::size_t ou = texte.find(jeton);
            if (ou != std::string::npos) texte.replace(ou, jeton.size(), brut);
        }
        switch (alea_() % 6) {
        case 0: texte = texte.substr(0, alea_() % (texte.size() + 1)); break;
        case 1:
            for (int k = 1 + static_cast<int>(alea_() % 3); k > 0 && !texte.empty(); --k) {
                texte[alea_() % texte.size()] = static_cast<char>(alea_() % 256);
            }
            break;
        default: break;
        }
        return texte;
    }

private:
    static std::string ecrit(const std::string& s) { return json_texte(Json(s)); }

    // A marker string, unique, and the text it becomes written out.
    std::string marque() { return "\x01" "brut" + std::to_string(remplacements_.size()) + "\x01"; }

    // A raw text in place of the value at `p`.
    void brut(Json& j, const Json::json_pointer& p, std::string texte) {
        const std::string m = marque();
        j[p] = m;
        remplacements_.emplace_back(ecrit(m), std::move(texte));
    }

    Json autre_que(const Json& v) {
        Json r = AUTRES[alea_() % std::size(AUTRES)];
        while (famille(r) == famille(v)) r = AUTRES[alea_() % std::size(AUTRES)];
        return r;
    }

    static std::vector<Json::json_pointer> chemins(const Json& j) {
        std::vector<Json::json_pointer> r;
        std::vector<std::pair<Json::json_pointer, const Json*>> a_voir{{Json::json_pointer(), &j}};
        while (!a_voir.empty()) {
            const auto [p, v] = a_voir.back();
            a_voir.pop_back();
            if (v->is_object()) {
                for (auto it = v->begin(); it != v->end(); ++it) {
                    r.push_back(p / it.key());
                    a_voir.emplace_back(p / it.key(), &it.value());
                }
            } else if (v->is_array()) {
                for (std::size_t i = 0; i < v->size(); ++i) {
                    r.push_back(p / i);
                    a_voir.emplace_back(p / i, &(*v)[i]);
                }
            }
        }
        return r;
    }

    // Arrays and objects mixed, `n` levels.
    std::string imbrication(std::size_t n) {
        std::string ouvre;
        std::string ferme;
        for (std::size_t i = 0; i < n; ++i) {
            const bool objet = alea_() % 3 == 0;
            ouvre += objet ? "{\"a\": " : "[";
            ferme += objet ? '}' : ']';
        }
        std::reverse(ferme.begin(), ferme.end());
        return ouvre + "1" + ferme;
    }

    // A depth for the whole text around the reader's limit, or far past it,
    // within the file's bound.
    std::size_t profondeur_visee() {
        const std::size_t l = PROFONDEUR_MAX_JSON;
        const std::size_t choix[] = {l - 1, l, l, l + 1, l + 1, l + 2, 2 * l, 1000, 20000};
        return std::min(choix[alea_() % std::size(choix)], borne_ / 8);
    }

    // A string as long as the file's bound allows, of one repeated piece.
    std::string chaine_enorme(std::size_t deja) {
        const std::size_t place = borne_ > deja + 64 ? borne_ - deja - 64 : 2;
        const std::size_t n = 2 + alea_() % place;
        static const char* const MOTIFS[] = {"x", "é", "\\n", "\\u00e9", "\\\"", " ", "\\ud83d\\ude00", "\\\\"};
        const std::string motif = MOTIFS[alea_() % std::size(MOTIFS)];
        std::string s = "\"";
        while (s.size() + motif.size() + 1 < n) s += motif;
        return s + "\"";
    }

    std::string pas_utf8() {
        static const char* const OCTETS[] = {"\xC3", "\xFF", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"};
        return std::string("\"ab") + OCTETS[alea_() % std::size(OCTETS)] + "cd\"";
    }

    void muter_arbre(Json& j) {
        const std::vector<Json::json_pointer> tous = chemins(j);
        if (tous.empty()) return;
        const Json::json_pointer p = tous[alea_() % tous.size()];
        // The containers around the value at `p`: the root and each level down.
        std::size_t autour = 0;
        for (Json::json_pointer q = p; !q.empty(); q = q.parent_pointer()) ++autour;
        switch (alea_() % 5) {
        case 0: {
            const std::size_t visee = profondeur_visee();
            brut(j, p, visee > autour ? imbrication(visee - autour) : std::string("0"));
            break;
        }
        case 1: j[p] = autre_que(j[p]); break;
        case 2: brut(j, p, chaine_enorme(json_texte(j).size())); break;
        case 3: brut(j, p, pas_utf8()); break;
        default: {
            // A member written twice, the second time of another type.
            const Json::json_pointer parent = p.parent_pointer();
            if (!j[parent].is_object()) {
                j[p] = autre_que(j[p]);
                break;
            }
            const std::string cle = "\x02" "double" + std::to_string(remplacements_.size()) + "\x02";
            const std::string m = marque();
            j[parent][cle] = m;
            remplacements_.emplace_back(ecrit(cle) + ": " + ecrit(m), ecrit(p.back()) + ": " + json_texte(autre_que(j[p])));
            break;
        }
        }
    }

    std::mt19937_64& alea_;
    FormeJson forme_;
    std::size_t borne_;
    // Marker texts and the raw texts that replace them.
    std::vector<std::pair<std::string, std::string>> remplacements_;
};

// ---------------------------------------------------------------- the starts

// What one start gave.
struct Issue {
    int code = -1;
    bool fenetre = false;
    std::vector<app::Boite> boites;
    std::vector<QString> refus;
    std::vector<QString> bandes;  // what the dashboard said of settings it could not read
};

// A sentence of ours: never a library's message, never empty, never as long
// as the stored value it may quote.
bool phrase_francaise(const QString& texte) {
    static const char* const ETRANGERS[] = {"json.exception", "parse error", "type_error", "out_of_range",
                                            "basic_string", "std::", "what()", "syntax error", "décimal invalide"};
    if (texte.trimmed().isEmpty() || texte.size() > 2000) return false;
    for (const char* e : ETRANGERS) {
        if (texte.contains(QString::fromUtf8(e), Qt::CaseInsensitive)) return false;
    }
    return true;
}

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
