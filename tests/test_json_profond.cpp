// JSON text nested deeper than anything the program writes, and a vault
// file whose envelope is of another type. The one reader of JSON refuses a
// nesting past its limit before the library recurses on it; through the
// real start-up, a value nested 20 000 levels deep (40 kB, within every
// size limit) as a member of the vault file, of the lock another computer
// writes, of a stopped restore's mark or of any setting stored in the base
// never overflows the stack: each reader says what it says of a damaged
// file, the file stays byte for byte, and the user has a way on.

#include "support/demandes_tolerantes.h"
#include "support/sequence.h"

#include "moteur/securite/restauration.h"
#include "moteur/securite/sauvegarde.h"

#include <algorithm>
#include <map>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

constexpr char COFFRE_ENDOMMAGE[] =
    "Le fichier du coffre (coffre.json) est endommagé et ne peut pas être lu. Remettez-le en place depuis une "
    "sauvegarde.";

std::string imbrique(std::size_t niveaux) { return std::string(niveaux, '[') + std::string(niveaux, ']'); }
std::string profond() { return imbrique(20000); }

// An object's text with the deep value as its first member; any other text
// becomes the member beside it.
std::string avec_membre_profond(const std::string& texte) {
    if (texte.empty() || texte.front() != '{') return "{\"profond\": " + profond() + ", \"valeur\": " + texte + "}";
    const bool vide = texte.find_first_not_of(" \r\n\t", 1) == texte.size() - 1;
    return "{\"profond\": " + profond() + (vide ? "}" : ", " + texte.substr(1));
}

// `texte` with the deep value as first member of its object `membre`.
std::string profond_dans(const std::string& texte, const std::string& membre) {
    const std::string cle = "\"" + membre + "\": {";
    const std::size_t i = texte.find(cle);
    EXPECT_NE(i, std::string::npos) << membre;
    return texte.substr(0, i + cle.size()) + "\"profond\": " + profond() + ", " + texte.substr(i + cle.size());
}

bool refuse(const std::string& texte) {
    try {
        (void)json_lire(texte);
        return false;
    } catch (const Json::parse_error&) {
        return true;
    }
}

// Settings the start-up and the main window read when they are there, a
// company just set up holding none of them.
const char* const LUS_S_ILS_SONT_LA[] = {
    "numerotation", "logo", "defaut_livraison", "seuil_alerte_perso", "seuil_petit_fournisseur", "signature_client",
    "sauvegarde", "retention", "infonuagique", "impression", "formation_faite", "avis_beta_vu", "avis_nuage_vu",
    "configuree_le", "derniere_sauvegarde_ok", "rappel_2e_endroit_ferme", "rappel_2e_endroit_report",
    "fin_annee_mmjj", "rappel_avant_jours", "rappel_fin_annee_vu", "identite_entreprise", "mode_allege",
    "numeros_emis", "regime_inconnu_avant", "resultat_sauvegarde_1er", "resultat_sauvegarde_2e",
    "allegement_propose"};

class JsonProfond : public test::SequenceDemarrage {
protected:
    fs::path fichier_coffre() const { return dossier() / coffre::NOM_COFFRE; }
    fs::path fichier_journal() const { return dossier() / coffre::NOM_JOURNAL; }

    std::int64_t documents() const { return SequenceDemarrage::documents(cle_); }
    // The stored text of each setting.
    std::map<std::string, std::string> reglages() {
        std::map<std::string, std::string> r;
        bd::Connexion c = bd::connexion(bd(), true, cle_);
        c.pour_chaque("SELECT cle, valeur FROM config", {}, [&](const bd::Ligne& l) { r[l[0].texte()] = l[1].texte(); });
        return r;
    }
    void poser_reglage(const std::string& cle, const std::optional<std::string>& texte) {
        bd::Connexion c = bd::connexion(bd(), false, cle_);
        if (texte) c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES (?, ?)", {cle, *texte});
        else c.executer("DELETE FROM config WHERE cle = ?", {cle});
        c.commit();
    }
    // A start that reaches the main window looks at it and closes it, as
    // the user does.
    int lancer_et_fermer() {
        bandes_illisibles.clear();
        return lancer([this](app::FenetrePrincipale& f) {
            vu.fenetre = true;
            f.show();
            QCoreApplication::processEvents();
            f.rafraichir();
            for (const QLabel* l : f.findChildren<QLabel*>(QStringLiteral("bande_reglage_illisible"))) {
                bandes_illisibles.push_back(l->text());
            }
            f.close();
            return 42;
        });
    }
    // What the dashboard said of settings it could not read.
    std::vector<QString> bandes_illisibles;
    void compagnie(bool chiffree) { cle_ = compagnie_facturee(chiffree, &secours_); }

    std::optional<std::string> cle_;
    std::string secours_;
};

// ------------------------------------------------------------ the reader

// Exactly the limit reads; one level more, or twenty thousand, is refused
// as malformed text before the library builds anything. Brackets inside
// strings are text, escaped quotes included.
TEST_F(JsonProfond, LeLecteurRefuseAuDelaDeSaLimite) {
    for (const std::size_t n : {std::size_t{1}, PROFONDEUR_MAX_JSON - 1, PROFONDEUR_MAX_JSON}) {
        EXPECT_EQ(profondeur_json(imbrique(n)), n);
        EXPECT_FALSE(refuse(imbrique(n))) << n;
        EXPECT_FALSE(refuse("{\"a\": " + (n > 1 ? imbrique(n - 1) : "0") + "}")) << n;
    }
    EXPECT_EQ(profondeur_json(profond()), PROFONDEUR_MAX_JSON + 1);
    for (const std::string& texte :
         {imbrique(PROFONDEUR_MAX_JSON + 1), "{\"a\": " + imbrique(PROFONDEUR_MAX_JSON) + "}", profond(),
          std::string(20000, '['), std::string(10000, '{') + "\"a\": 1", "[" + profond() + ", 1]"}) {
        EXPECT_TRUE(refuse(texte)) << texte.substr(0, 40);
    }
    for (const std::string& texte : {"\"" + std::string(20000, '[') + "\"", "[\"\\\"" + std::string(5000, '{') + "\"]",
                                     "{\"\\\\\": \"]]]]" + std::string(5000, '[') + "\"}"}) {
        EXPECT_LE(profondeur_json(texte), 1u);
        EXPECT_FALSE(refuse(texte)) << texte.substr(0, 40);
    }
    // Past the limit nothing more is read: the count stops there.
    EXPECT_EQ(profondeur_json(std::string(1000000, '[')), PROFONDEUR_MAX_JSON + 1);
}

// Every JSON text the program writes, files and settings, nests far below
// the limit: a start under the vault, a backup, a closing.
TEST_F(JsonProfond, CeQueLeProgrammeEcritResteLoinDeLaLimite) {
    compagnie(true);
    {
        test::DemandesTolerantes d(QString::fromUtf8(MDP));
        ASSERT_EQ(lancer([&](app::FenetrePrincipale& f) {
                      (void)sauvegarde::sauvegarder_tout(f.conn(), chemin("sauvegardes"));
                      f.close();
                      return 42;
                  }),
                  42);
    }
    std::size_t plus_profond = 0;
    std::size_t lus = 0;
    for (const auto& e : fs::recursive_directory_iterator(racine())) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".json" && ext != ".lock")) continue;
        const std::string texte = test::lire_fichier(e.path());
        EXPECT_NO_THROW((void)json_lire(texte)) << e.path();
        plus_profond = std::max(plus_profond, profondeur_json(texte));
        ++lus;
    }
    for (const auto& [cle, texte] : reglages()) {
        EXPECT_NO_THROW((void)json_lire(texte)) << cle;
        plus_profond = std::max(plus_profond, profondeur_json(texte));
        ++lus;
    }
    EXPECT_GT(lus, 10u);
    EXPECT_LE(plus_profond * 4, PROFONDEUR_MAX_JSON);
}

// ------------------------------------------------------------ through the start-up

// The vault file with a deep member, at its top or in its password
// envelope: the password typed gets the damaged file's sentence, nothing is
// journaled or written, and the vault file put back from a backup opens.
TEST_F(JsonProfond, CoffreProfondDitEndommage) {
    compagnie(true);
    const std::string bon = test::lire_fichier(fichier_coffre());
    for (const std::string& abime : {avec_membre_profond(bon), profond_dans(bon, "env_mdp")}) {
        test::ecrire_fichier(fichier_coffre(), abime);
        const std::string journal = test::lire_fichier(fichier_journal());
        const std::string base = octets();
        {
            test::DemandesScriptees d;
            d.executer_avec(deverrouiller({{MDP, ""}, {"", QString::fromStdString(secours_)}})).echapper().echapper();
            EXPECT_EQ(lancer(), 0);
            ASSERT_EQ(d.boites().size(), 2U);
            for (const app::Boite& b : d.boites()) EXPECT_EQ(b.texte.toStdString(), COFFRE_ENDOMMAGE);
        }
        EXPECT_FALSE(vu.fenetre);
        EXPECT_EQ(test::lire_fichier(fichier_coffre()), abime);
        EXPECT_EQ(test::lire_fichier(fichier_journal()), journal);
        EXPECT_EQ(octets(), base);
        bd::CLE_SESSION.effacer();
    }
    test::ecrire_fichier(fichier_coffre(), bon);
    test::DemandesScriptees d;
    d.executer_avec(deverrouiller({{MDP, ""}}));
    EXPECT_EQ(lancer(), 42);
    EXPECT_EQ(vu.cle, cle_);
    EXPECT_EQ(documents(), 1);
}

// A password envelope of another type (5, [], "x"): the right password is
// told the vault file is damaged, never that it is wrong, and no refusal is
// journaled; the recovery key typed next opens, and the new password the
// start then offers mends the envelope.
TEST_F(JsonProfond, EnveloppeDAutreTypeDiteEndommageePuisLaCleOuvre) {
    constexpr char NOUVEAU[] = "Érable-rouge-2027!";
    compagnie(true);
    const Json bon = json_lire(test::lire_fichier(fichier_coffre()));
    for (const Json& valeur : {Json::array(), Json("x"), Json(5)}) {
        SCOPED_TRACE(valeur.dump());
        Json v = bon;
        v["env_mdp"] = valeur;
        const std::string abime = json_texte(v, FormeJson{1, true});
        test::ecrire_fichier(fichier_coffre(), abime);
        test::DemandesScriptees d;
        QString etat;
        d.executer_avec([&](QDialog& dlg) {
            auto& u = dynamic_cast<DialogueDeverrouillage&>(dlg);
            u.mdp->setText(QString::fromUtf8(MDP));
            u.b_ouvrir->click();
            etat = u.lbl_etat->text();
            return u.result();
        });
        d.echapper();
        EXPECT_EQ(lancer(), 0);
        ASSERT_EQ(d.boites().size(), 1U);
        EXPECT_EQ(d.boites()[0].texte.toStdString(), COFFRE_ENDOMMAGE);
        EXPECT_TRUE(etat.isEmpty()) << etat.toStdString();
        EXPECT_EQ(test::lire_fichier(fichier_coffre()), abime);
        EXPECT_EQ(test::lire_fichier(fichier_journal()).find("echec_deverrouillage"), std::string::npos);
    }
    // The way on: the recovery key typed beside the password opens, and the
    // new password offered then mends the envelope.
    {
        test::DemandesScriptees d;
        d.executer_avec(deverrouiller({{MDP, QString::fromStdString(secours_)}}));
        d.cliquer(QMessageBox::Yes).saisir(QString::fromUtf8(NOUVEAU)).saisir(QString::fromUtf8(NOUVEAU));
        d.cliquer(QMessageBox::Ok);
        EXPECT_EQ(lancer(), 42);
        EXPECT_EQ(vu.cle, cle_);
    }
    bd::CLE_SESSION.effacer();
    EXPECT_TRUE(json_lire(test::lire_fichier(fichier_coffre())).at("env_mdp").is_object());
    EXPECT_EQ(coffre::deverrouiller(std::string(NOUVEAU)), cle_);
    EXPECT_EQ(documents(), 1);
}

// A vault file holding a member not ours of 800 kB of accented letters,
// within the bound the unlock reads: it opens, and the holder's rewrites,
// which escape every such letter in six bytes, never write it past that
// bound: the next start opens it again.
TEST_F(JsonProfond, CoffreAuMembreEnormeJamaisReecritHorsDePortee) {
    compagnie(true);
    Json v = json_lire(test::lire_fichier(fichier_coffre()));
    std::string e;
    for (int i = 0; i < 400 * 1000; ++i) e += "é";
    v["note"] = e;
    const std::string enorme = json_texte(v, FormeJson{1, false});
    ASSERT_LT(enorme.size(), 1024U * 1024U);
    test::ecrire_fichier(fichier_coffre(), enorme);
    for (int demarrage = 0; demarrage < 2; ++demarrage) {
        test::DemandesTolerantes d(QString::fromUtf8(MDP));
        EXPECT_EQ(lancer_et_fermer(), 42);
        for (const app::Boite& b : d.boites) ADD_FAILURE() << b.texte.toStdString();
        EXPECT_LE(fs::file_size(fichier_coffre()), 1024U * 1024U);
        bd::CLE_SESSION.effacer();
    }
    EXPECT_EQ(documents(), 1);
}

// A backup whose kept vault file holds a deep member, restored where no
// vault is: the password typed for it is not refused as wrong, the restore
// says the kept vault file is damaged before anything is written, and that
// file stays byte for byte.
TEST_F(JsonProfond, CoffreRangeProfondDitEndommageALaRestauration) {
    compagnie(true);
    sauvegarde::ResultatSauvegarde copie;
    {
        bd::CLE_SESSION.definir(cle_);
        bd::Connexion c = bd::connexion_chiffree(bd(), *cle_);
        copie = sauvegarde::sauvegarder_tout(c, chemin("usb"));
        bd::CLE_SESSION.effacer();
    }
    const fs::path range = copie.configuration.parent_path() / coffre::NOM_COFFRE;
    ASSERT_TRUE(fs::exists(range));
    const std::string abime = avec_membre_profond(test::lire_fichier(range));
    test::ecrire_fichier(range, abime);
    // A computer of its own: no vault, no data.
    chemins::definir_dossier_donnees(chemin("neuf"));
    const fs::path destination = chemin("neuf/donnees.db");
    EXPECT_EQ(test::refus([&] { (void)demarrage::ouvrir_copie(copie.donnees, std::string(MDP), std::nullopt); }),
              "Le fichier du coffre rangé avec cette sauvegarde (coffre.json) est endommagé et ne peut pas être lu : "
              "votre secret n'a pas pu y être essayé. Elle n'est pas restaurée, et rien n'a été touché : prenez une "
              "sauvegarde d'un autre endroit (votre 2e endroit, une clé USB).");
    EXPECT_THROW(demarrage::restaurer(copie.donnees, destination), demarrage::SecretRequis);
    EXPECT_EQ(test::lire_fichier(range), abime);
    EXPECT_FALSE(fs::exists(destination));
}

// Another computer's lock with a deep member reads as no lock, like any lock
// that does not read: the start takes it without a question and opens.
TEST_F(JsonProfond, VerrouProfondPrisCommeUnVerrouIllisible) {
    compagnie(false);
    verrou_d_autrui(0);
    const std::string abime = avec_membre_profond(test::lire_fichier(verrou()));
    test::ecrire_fichier(verrou(), abime);
    EXPECT_FALSE(poste::lire_verrou(bd()));
    test::DemandesScriptees d;
    EXPECT_EQ(lancer(), 42);
    EXPECT_TRUE(d.boites().empty());
    ASSERT_TRUE(vu.verrou);
    const Json tenu = json_lire(*vu.verrou);
    EXPECT_TRUE(poste::_meme_poste(tenu, poste::identite().en_json())) << *vu.verrou;
    EXPECT_EQ(documents(), 1);
}

// A stopped restore's mark with a deep member is left as it is, byte for
// byte, and the company opens as it stands.
TEST_F(JsonProfond, MarqueProfondeGardeeEtLaCompagnieOuvre) {
    compagnie(false);
    const fs::path marque = restauration::chemin_marque(bd());
    const std::string abime = avec_membre_profond(
        R"({"etape": "annuler", "fichiers": [{"nom": "donnees.db", "remplace": true, "ancien": true}]})");
    test::ecrire_fichier(marque, abime);
    const std::string base = octets();
    for (int demarrage = 0; demarrage < 2; ++demarrage) {
        test::DemandesScriptees d;
        EXPECT_EQ(lancer(), 42);
        EXPECT_TRUE(d.boites().empty());
        EXPECT_EQ(test::lire_fichier(marque), abime);
    }
    EXPECT_EQ(documents(), 1);
}

// Every setting in the base, and every one the program reads when present,
// given a deep member: the start reaches the main window, which opens and
// closes, and the stored text stays as it was; only the version mark,
// which does not read, is offered the upgrade and marked again, and a
// window's size is written at its closing as always. Under the vault too,
// where the base's seal that does not read is said.
TEST_F(JsonProfond, ChaqueReglageProfondLaisseDemarrer) {
    for (const bool chiffree : {false, true}) {
        SCOPED_TRACE(chiffree ? "sous le coffre" : "en clair");
        fs::remove_all(dossier());
        compagnie(chiffree);
        {
            test::DemandesTolerantes d(QString::fromUtf8(MDP));
            ASSERT_EQ(lancer_et_fermer(), 42);
        }
        bd::CLE_SESSION.effacer();
        // Under the vault, the settings it adds to what a start reads, and
        // two the holder's start and closing write; the others are read the
        // same way in a plain base.
        std::set<std::string> cles{"ancre_journal", demarrage::CLE_VERSION_APP, poste::CLE_POSTE, "sauvegarde"};
        if (!chiffree) {
            for (const auto& [cle, texte] : reglages()) cles.insert(cle);
            cles.insert(std::begin(LUS_S_ILS_SONT_LA), std::end(LUS_S_ILS_SONT_LA));
        }
        std::size_t dits = 0;
        for (const std::string& cle : cles) {
            SCOPED_TRACE(cle);
            // As it stands now: the seals move on at every start.
            const std::map<std::string, std::string> maintenant = reglages();
            const auto a = maintenant.find(cle);
            const std::optional<std::string> ancien = a == maintenant.end() ? std::nullopt : std::optional(a->second);
            const std::string abime = avec_membre_profond(ancien.value_or("{}"));
            poser_reglage(cle, abime);
            std::vector<app::Boite> boites;
            std::vector<QString> dialogues;
            {
                test::DemandesTolerantes d(QString::fromUtf8(MDP));
                try {
                    EXPECT_EQ(lancer_et_fermer(), 42);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "le démarrage s'arrête : " << e.what();
                }
                boites = d.boites;
                dialogues = d.dialogues;
            }
            bd::CLE_SESSION.effacer();
            const std::map<std::string, std::string> apres = reglages();
            const bool version = cle == demarrage::CLE_VERSION_APP;
            EXPECT_EQ(std::count(dialogues.begin(), dialogues.end(), QStringLiteral("mise_a_jour")), version ? 1 : 0);
            if (version) {
                EXPECT_EQ(apres.at(cle), json_texte(Json(chemins::VERSION)));
            } else if (!cle.starts_with("geometrie_")) {
                EXPECT_EQ(apres.count(cle) ? apres.at(cle) : std::string(), abime);
            }
            // A band the dashboard could not build says which setting, in
            // its reader's words.
            for (const QString& b : bandes_illisibles) {
                EXPECT_EQ(b.toStdString(),
                          "Le réglage « " + cle + " » est illisible : sa valeur enregistrée n'est pas du JSON valide.");
            }
            dits += bandes_illisibles.size();
            if (cle == "ancre_journal" && chiffree) {
                ASSERT_EQ(boites.size(), 1U);
                EXPECT_EQ(boites[0].titre, "Zelo — données remises en arrière");
            } else {
                for (const app::Boite& b : boites) ADD_FAILURE() << b.titre.toStdString() << " : " << b.texte.toStdString();
            }
            poser_reglage(cle, ancien);
        }
        EXPECT_GE(dits, chiffree ? 1U : 5U);
        EXPECT_EQ(documents(), 1);
    }
}

}  // namespace
