/*
 * Exercises the password vault end to end: the password rule, recovery keys, scrypt derivation,
 * the sealed envelopes, the vault file, its access journal and the encrypted database. The central
 * idea is one random-looking master key wrapped twice, once under the password and once under the
 * recovery key, so either secret yields the same key and changing one leaves the other alone. Most
 * tests create a vault in a folder, act on it, then read the vault file and journal back as plain
 * text to see what was really written. Journal checks rest on each line carrying the hash of the
 * line before, and on an anchor in the vault file that records how long the journal was. Test
 * order inside a body matters, since journal counts taken before an action are used to isolate the
 * lines it adds.
 */
#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <thread>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

// Meets the whole password rule (length, letter, digit, special character), so creation never
// fails on it. The accented letter also sends non-ASCII bytes through the derivation.
const std::string MDP = "quatre mots collés 2026!";
// Must meet the rule too: a change judges the new password before it tries the current one, so a
// weak value here would hide what the tests look for.
const std::string NOUVEAU_MDP = "autre phrase de passe 77?";

// Empty pieces between two separators are kept, so "a\t\tb" gives three fields and an empty
// journal detail keeps its place. A trailing separator adds no empty piece, and an empty text
// gives an empty vector.
std::vector<std::string> decouper(const std::string& texte, char separateur) {
    std::vector<std::string> r;
    std::string morceau;
    std::istringstream flux(texte);
    while (std::getline(flux, morceau, separateur)) r.push_back(morceau);
    return r;
}

// Writes the high half of each byte first, in lowercase: 0x4f becomes "4f". The expected scrypt
// values are written the same way.
std::string hex_de(const coffre::OctetsSecrets& o) {
    static const char* c = "0123456789abcdef";
    std::string r;
    for (unsigned char b : o) {
        r += c[b >> 4];
        r += c[b & 15];
    }
    return r;
}

// Every file name in a folder, temporaries included.
std::set<std::string> fichiers_de(const fs::path& dossier) {
    // Not recursive, and a set, so the order in which the folder is listed does not matter when
    // comparing.
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(dossier)) r.insert(e.path().filename().string());
    return r;
}

// Caps the size of files this process writes, for the life of the object.
class LimiteTailleFichiers {
public:
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the destructor
    // raise the soft one again without special rights.
    explicit LimiteTailleFichiers(rlim_t octets) {
        getrlimit(RLIMIT_FSIZE, &avant_);
        // By default, passing the limit kills the process with this signal. Ignored, the write
        // fails with an error instead, which the code under test can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit l = avant_;
        l.rlim_cur = octets;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~LimiteTailleFichiers() { setrlimit(RLIMIT_FSIZE, &avant_); }

private:
    rlimit avant_{};
};

// Fixture for tests that need a vault folder. Its helpers parse the journal themselves rather than
// through the engine, so a mistake in the engine's own reading cannot hide a bad line.
class Coffre : public test::EnvironnementTest {
protected:
    fs::path dossier() const { return chemin("coffre"); }

    // Drops only lines that are truly empty. A line holding a space or a carriage return still
    // counts, which JournalAbimeALaMain relies on.
    std::vector<std::string> lignes_journal() const {
        std::vector<std::string> r;
        for (auto& l : decouper(test::lire_fichier(dossier() / coffre::NOM_JOURNAL), '\n')) {
            if (!l.empty()) r.push_back(l);
        }
        return r;
    }

    // (event, detail) of each journal line, oldest first.
    std::vector<std::pair<std::string, std::string>> evenements() const {
        // Fit for well-formed lines only: at(1) throws on a line without a tab. Tests that plant
        // damaged lines go through lignes_journal instead.
        std::vector<std::pair<std::string, std::string>> r;
        for (const auto& l : lignes_journal()) {
            const auto champs = decouper(l, '\t');
            r.emplace_back(champs.at(1), champs.size() > 2 ? champs[2] : "");
        }
        return r;
    }

    // Events written since `avant` lines.
    std::vector<std::pair<std::string, std::string>> depuis(std::size_t avant) const {
        // `avant` must not exceed the current number of lines, or the range would start past the
        // end. Callers take evenements().size() just before the action they study.
        auto tout = evenements();
        return {tout.begin() + static_cast<long>(avant), tout.end()};
    }

    // A vault file that only marks the vault as on, for journal tests.
    void coffre_factice() const { test::ecrire_fichier(dossier() / coffre::NOM_COFFRE, "{}"); }

    // The company's holder seals the journal, through its base encrypted
    // under the master key.
    void sceller(const std::string& maitre) const {
        // A new vault has no database beside it, so the migrations run first to give the base its
        // tables, and they are committed before the journal is sealed through it.
        auto c = bd::connexion_chiffree(dossier() / "donnees.db", maitre);
        migrations_moteur::appliquer_migrations(c);
        c.commit();
        coffre::sceller_journal(c, dossier());
    }
};

using Evts = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// ---------------------------------------------------------------- password rule and recovery keys

// A text typed where either secret is accepted is tried first as what it
// looks like: 32 characters of the key's alphabet once canonical.
TEST(CleSecours, FormeReconnue) {
    // A fresh key each run, so the check covers the generator's real output and not just one known
    // text.
    const std::string cle = coffre::generer_secours();
    // The same key as shown, then in lowercase with spaces for dashes, then a bare text using each
    // of the 32 letters and digits of the alphabet once.
    for (const std::string& t : {cle, QString::fromStdString(cle).toLower().replace('-', ' ').toStdString(),
                                 std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567")}) {
        EXPECT_TRUE(coffre::forme_de_cle_secours(t)) << t;
    }
    // Near misses: an ordinary password, 31 characters instead of 32, a real key with a 33rd
    // character, and a short text with a character outside the alphabet.
    for (const std::string& t : {MDP, std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ23456"), cle + "A", std::string("ABCD-EFGH-!")}) {
        EXPECT_FALSE(coffre::forme_de_cle_secours(t)) << t;
    }
}

// One reproach is returned at a time, in the order length, letter, digit, special character.
// "12345678901½" lacks both a letter and a special character and hears only about the letter. No
// value means the password is accepted.
TEST(RegleMotDePasse, ReprochesDansLOrdre) {
    const std::string DOUZE = "Au moins 12 caractères — astuce : quatre mots collés font une phrase plus solide qu'un mot compliqué.";
    const std::string LETTRE = "Il faut au moins une lettre.";
    const std::string CHIFFRE = "Il faut au moins un chiffre.";
    const std::string SPECIAL = "Il faut au moins un caractère spécial (- ! ? $ …).";
    // Length is counted in code points: nine "é" plus "1!" are 11, hence too short, although they
    // take 20 bytes. The classes follow Unicode and not ASCII, which the last rows pin down with
    // superscripts, fractions, an emoji and a non-Latin digit.
    const struct {
        std::optional<std::string> mdp;
        std::optional<std::string> attendu;
    } cas[] = {
        {std::nullopt, DOUZE},
        {"", DOUZE},
        {"abc12!xyz9?", DOUZE},                 // 11 characters, everything else present
        {"ééééééééé1!", DOUZE},                 // 11 code points although 20 bytes
        {"éééééééééé1!", std::nullopt},         // 12 code points
        {"abcdefghij12", SPECIAL},              // letters and digits only
        {"abcdefghijk!", CHIFFRE},              // no digit
        {"12345678901!", LETTRE},               // no letter
        {"12345678901½", LETTRE},               // no letter comes before the rest
        {"trois mots et 1 phrase", std::nullopt},  // spaces are special
        {"éèàabcdef12!", std::nullopt},         // accented letters are letters
        {"abcdefghij²½", SPECIAL},              // ² is a digit, ½ is not special
        {"abcdefghijk½", CHIFFRE},              // ½ is no digit either
        {"abcdefghij1😀", std::nullopt},        // an emoji is special
        {"abcdefghijk٣", SPECIAL},              // Arabic-Indic three is a digit
    };
    // The whole message is compared, accents and punctuation included, so rewording a reproach in
    // the engine means changing it here as well.
    for (const auto& c : cas) {
        EXPECT_EQ(coffre::valider_mot_de_passe(c.mdp), c.attendu) << c.mdp.value_or("<rien>");
    }
}

TEST(CleSecours, FormeMontree) {
    // Eight groups of four make 32 characters, and seven dashes bring the shown key to 39. The
    // alphabet has no 0, 1, 8 or 9.
    const std::regex forme("([A-Z2-7]{4}-){7}[A-Z2-7]{4}");
    // With 32 characters drawn from 32 symbols there is room for 160 bits, so a repeat among
    // twenty keys would mean that they are not drawn independently.
    std::set<std::string> vues;
    for (int i = 0; i < 20; ++i) {
        const std::string cle = coffre::generer_secours();
        EXPECT_EQ(cle.size(), 39u);
        EXPECT_TRUE(std::regex_match(cle, forme)) << cle;
        vues.insert(cle);
    }
    EXPECT_EQ(vues.size(), 20u);
}

TEST(CleSecours, FormeCanonique) {
    // Normalising never refuses: it returns whatever is left, and a text that is no key simply
    // opens nothing later. In "abcd-0189" the 9 has no look-alike letter and stays, so the result
    // "ABCDOIB9" cannot be a valid key.
    const struct {
        std::optional<std::string> texte;
        std::string attendu;
    } cas[] = {
        {std::nullopt, ""},
        {"", ""},
        {"abcd-efgh-2345", "ABCDEFGH2345"},
        {"abcd efgh  2345", "ABCDEFGH2345"},
        {" aBcD-eFgH ", "ABCDEFGH"},
        // Pasted or typed by a person: any white space, dashes and invisible
        // marks go; 0, 1 and 8, never in the alphabet, are the letters O, I, B.
        {"abcd\tefgh", "ABCDEFGH"},
        {"abcd-efgh\r\n", "ABCDEFGH"},
        {"abcd\u00a0efgh\u202f2345", "ABCDEFGH2345"},
        {"abcd\u2013efgh\u200b", "ABCDEFGH"},
        {"abcd-0189", "ABCDOIB9"},
        {"abcd_efgh.", "ABCD_EFGH."},  // other characters stay and refuse the key
    };
    for (const auto& c : cas) EXPECT_EQ(coffre::normaliser_secours(c.texte), c.attendu) << c.texte.value_or("<rien>");
}

// ---------------------------------------------------------------- derivation and envelopes

TEST(Derivation, VecteursScryptRfc7914) {
    // Published scrypt test vectors, in the order n, r, p. They prove the derivation is standard
    // scrypt; if it drifted, the envelopes already written could no longer be opened.
    const struct {
        std::string secret;
        std::string sel;
        coffre::ParametresScrypt parametres;
        std::string attendu;
    } cas[] = {
        {"", "", {16, 1, 1},
         "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906"},
        {"password", "NaCl", {1024, 8, 16},
         "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b3731622eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"},
        {"pleaseletmein", "SodiumChloride", {16384, 8, 1},
         "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887"},
    };
    for (const auto& c : cas) {
        const std::vector<unsigned char> sel(c.sel.begin(), c.sel.end());
        // The vectors are 64 bytes long, hence 128 hex digits, while the vault itself asks for 32
        // bytes.
        EXPECT_EQ(hex_de(coffre::deriver_scrypt(c.secret, sel, c.parametres, 64)), c.attendu) << c.secret;
    }
}

TEST(Derivation, ParametresDuCoffre) {
    // These costs are pinned on purpose. Scrypt needs about 128 * n * r bytes, here 128 * 32768 *
    // 8 = 32 MiB for each derivation, which is why some tests below limit how many unlocks they
    // attempt.
    EXPECT_EQ(coffre::PARAMS_SCRYPT.n, 32768u);
    EXPECT_EQ(coffre::PARAMS_SCRYPT.r, 8u);
    EXPECT_EQ(coffre::PARAMS_SCRYPT.p, 1u);
    const std::vector<unsigned char> sel(16, 7);
    const auto cle = coffre::_deriver("un secret", sel);
    EXPECT_EQ(cle.size(), 32u);
    // Ties the vault's own helper to the general function: same costs, the salt used as given, and
    // a 32-byte result.
    EXPECT_EQ(cle, coffre::deriver_scrypt("un secret", sel, {32768, 8, 1}, 32));
}

// Works on envelopes in memory alone, with no vault folder, so a failure here points at the
// sealing itself and not at the file or the journal.
class Enveloppe : public ::testing::Test {
protected:
    static coffre::OctetsSecrets maitre() {
        coffre::OctetsSecrets m(32);
        // A fixed key whose bytes all differ: 3, 10, 17 and so on up to 31 * 7 + 3 = 220, which
        // still fits in a byte. Swapped or truncated bytes would therefore show up.
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<unsigned char>(i * 7 + 3);
        return m;
    }
    // Flips one bit of a member's bytes, keeping it valid Base64.
    static Json alterer(Json env, const char* membre) {
        // Decoding, changing a bit and encoding again keeps the length and the Base64 form, so a
        // refusal comes from the cryptography and not from parsing. The envelope is taken by
        // value, so the caller's copy stays whole; the member must not decode to nothing, since
        // the first byte is touched.
        QByteArray o = QByteArray::fromBase64(QByteArray::fromStdString(env[membre].get<std::string>()));
        o[0] = static_cast<char>(o[0] ^ 0x01);
        env[membre] = o.toBase64().toStdString();
        return env;
    }
};

TEST_F(Enveloppe, ScelleeDeuxFoisDifferenteEtOuvrable) {
    const Json a = coffre::_envelopper(maitre(), "secret 1!");
    const Json b = coffre::_envelopper(maitre(), "secret 1!");
    // An assertion that stops the test, because the iterator steps below would run past the end of
    // a smaller object.
    ASSERT_EQ(a.size(), 3u);
    // Member order is part of the written format: it is neither alphabetical nor left to chance.
    EXPECT_EQ(a.begin().key(), "sel");
    EXPECT_EQ(std::next(a.begin()).key(), "nonce");
    EXPECT_EQ(std::next(a.begin(), 2).key(), "ct");
    // Base64 lengths give the byte counts: 24 characters with padding for a 16-byte salt, 16 for a
    // 12-byte nonce, and 64 for 48 bytes, which is the 32-byte key plus 16 bytes of authentication
    // tag.
    EXPECT_EQ(a["sel"].get<std::string>().size(), 24u);
    EXPECT_EQ(a["nonce"].get<std::string>().size(), 16u);
    EXPECT_EQ(a["ct"].get<std::string>().size(), 64u);
    // Sealing the same key under the same secret must draw a new salt and nonce each time. Reusing
    // a nonce with the same derived key would break the cipher's guarantees.
    for (const char* m : {"sel", "nonce", "ct"}) EXPECT_NE(a[m], b[m]) << m;
    EXPECT_EQ(coffre::_ouvrir_enveloppe(a, "secret 1!"), maitre());
    EXPECT_EQ(coffre::_ouvrir_enveloppe(b, "secret 1!"), maitre());
}

TEST_F(Enveloppe, MauvaisSecretOuOctetChangeNeDonneRien) {
    const Json env = coffre::_envelopper(maitre(), "secret 1!");
    EXPECT_EQ(coffre::_ouvrir_enveloppe(env, "secret 2!"), std::nullopt);
    EXPECT_EQ(coffre::_ouvrir_enveloppe(env, ""), std::nullopt);
    // A changed salt derives another key, while a changed nonce or ciphertext fails
    // authentication. All three end the same way, with no value and no partly right key.
    for (const char* m : {"ct", "nonce", "sel"}) {
        EXPECT_EQ(coffre::_ouvrir_enveloppe(alterer(env, m), "secret 1!"), std::nullopt) << m;
    }
}

// A malformed envelope refuses the right secret like a wrong one.
TEST_F(Enveloppe, EnveloppeMalFormeeRefuse) {
    // At this level malformed and wrong look alike, and nothing is thrown. Telling a damaged file
    // from a wrong secret is left to deverrouiller, as EnveloppeAbimeeDiteEndommagee shows.
    const Json env = coffre::_envelopper(maitre(), "secret 1!");
    Json sans_ct = env;
    sans_ct.erase("ct");
    EXPECT_EQ(coffre::_ouvrir_enveloppe(sans_ct, "secret 1!"), std::nullopt);
    Json pas_base64 = env;
    pas_base64["sel"] = "pas du base64 !";
    EXPECT_EQ(coffre::_ouvrir_enveloppe(pas_base64, "secret 1!"), std::nullopt);
    // The empty text is valid Base64, so this case gets past decoding and must be stopped by the
    // length of the nonce.
    Json nonce_vide = env;
    nonce_vide["nonce"] = "";
    EXPECT_EQ(coffre::_ouvrir_enveloppe(nonce_vide, "secret 1!"), std::nullopt);
    EXPECT_EQ(coffre::_ouvrir_enveloppe(Json("texte"), "secret 1!"), std::nullopt);
}

TEST(CleBrute, TexteDePragma) {
    const std::string hex(64, 'a');
    // The x'...' form hands the cipher the 64 hex digits as a raw 32-byte key instead of a
    // passphrase to derive from. The outer double quotes are part of the value: 64 + 3 + 2 = 69
    // characters.
    EXPECT_EQ(coffre::_pragma_cle(hex), "\"x'" + hex + "'\"");
    EXPECT_EQ(coffre::_pragma_cle(hex).size(), 69u);
}

// ---------------------------------------------------------------- paths

TEST_F(Coffre, CheminsEtEtat) {
    const fs::path neuf = chemin("pas/encore/la");
    // Asking whether the vault is on also leaves the folder in place, so this call has to come
    // before the directory check.
    EXPECT_FALSE(coffre::actif(neuf));
    EXPECT_TRUE(fs::is_directory(neuf));
    EXPECT_EQ(coffre::chemin_coffre(neuf), neuf / "coffre.json");
    EXPECT_EQ(coffre::chemin_journal(neuf), neuf / "journal_acces.log");
    // Without a folder: the data folder, beside the database.
    EXPECT_EQ(coffre::chemin_coffre(), chemins::dossier_donnees() / "coffre.json");
    // Only the presence of the file counts, not its content. A damaged vault file must still mean
    // that a vault exists; otherwise the program would treat the data as unprotected.
    test::ecrire_fichier(neuf / "coffre.json", "pas même du JSON");
    EXPECT_TRUE(coffre::actif(neuf));
}

// ---------------------------------------------------------------- life cycle

TEST_F(Coffre, CreationFichierEtDeverrouillage) {
    // The clock is fixed because the creation time appears twice in the text matched below.
    horloge::fixer(QDateTime(QDate(2026, 8, 4), QTime(10, 15, 0)));
    const std::string secours = coffre::creer(MDP, dossier());
    EXPECT_EQ(secours.size(), 39u);

    const std::string texte = test::lire_fichier(dossier() / "coffre.json");
    // One envelope as it stands inside the file, with its members one level deeper than its
    // closing brace. The character counts are those of 16, 12 and 48 bytes in Base64.
    const std::string ENV = "\\{\n  \"sel\": \"[A-Za-z0-9+/]{22}==\",\n  \"nonce\": \"[A-Za-z0-9+/]{16}\",\n"
                            "  \"ct\": \"[A-Za-z0-9+/]{64}\"\n \\}";
    // Matches the entire text, indentation of one space per level included. A new vault starts
    // with its recovery sheet unconfirmed and with an anchor that already counts one journal line,
    // the creation itself, while the part kept for the database still counts zero.
    const std::regex forme("\\{\n \"v\": 1,\n \"cree_le\": \"2026-08-04T10:15:00\",\n"
                           " \"scrypt\": \\{\n  \"n\": 32768,\n  \"r\": 8,\n  \"p\": 1\n \\},\n"
                           " \"env_mdp\": " + ENV + ",\n \"env_secours\": " + ENV + ",\n"
                           " \"feuille_a_confirmer\": true,\n"
                           " \"ancre_journal\": \\{\n  \"lignes\": 1,\n  \"empreinte\": \"[0-9a-f]{64}\",\n"
                           "  \"base\": \\{\n   \"lignes\": 0,\n   \"empreinte\": \"\",\n"
                           "   \"le\": \"2026-08-04T10:15:00\"\n  \\},\n"
                           "  \"sceau\": \"[0-9a-f]{64}\"\n \\}\n\\}");
    EXPECT_TRUE(std::regex_match(texte, forme)) << texte;
    // Also shows that no temporary file outlives the writing of the vault.
    EXPECT_EQ(fichiers_de(dossier()), (std::set<std::string>{"coffre.json", "journal_acces.log"}));
    EXPECT_EQ(evenements(), (Evts{{"coffre_active", ""}}));

    // Each secret is tried alone, so each envelope has to open by itself. Equal results prove that
    // both wrap the same master key.
    const auto par_mdp = coffre::deverrouiller(MDP, std::nullopt, dossier());
    const auto par_secours = coffre::deverrouiller(std::nullopt, secours, dossier());
    ASSERT_TRUE(par_mdp && par_secours);
    EXPECT_TRUE(std::regex_match(*par_mdp, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(*par_mdp, *par_secours);
    // Index 1 skips the creation line. Every successful unlock names the secret that worked.
    EXPECT_EQ(depuis(1), (Evts{{"ouverture", "mot de passe"}, {"ouverture", "clé de secours"}}));
}

TEST_F(Coffre, CreationRefusee) {
    coffre::creer(MDP, dossier());
    const std::string avant = test::lire_fichier(dossier() / "coffre.json");
    try {
        coffre::creer("court", dossier());
        FAIL();
    } catch (const ErreurValidation& e) {
        // rfind with position 0 is a "starts with" test. The vault exists already, so getting this
        // message shows that the password rule is checked before the existence of the vault.
        EXPECT_EQ(std::string(e.what()).rfind("Au moins 12 caractères", 0), 0u);  // the rule comes first
    }
    try {
        coffre::creer(NOUVEAU_MDP, dossier());
        FAIL();
    } catch (const ErreurValidation& e) {
        EXPECT_STREQ(e.what(), "Le coffre existe déjà.");
    }
    // Neither refusal may touch the file: rewriting it would replace the envelopes and lose the
    // master key that the data depends on.
    EXPECT_EQ(test::lire_fichier(dossier() / "coffre.json"), avant);
    EXPECT_EQ(evenements().size(), 1u);
}

TEST_F(Coffre, CleDeSecoursTapeeAutrement) {
    const std::string secours = coffre::creer(MDP, dossier());
    std::string minuscules = secours;
    std::transform(minuscules.begin(), minuscules.end(), minuscules.begin(), [](char c) { return std::tolower(c); });
    std::string espaces = minuscules;
    std::replace(espaces.begin(), espaces.end(), '-', ' ');
    // All dashes removed: the 32 characters typed in one go.
    std::string nue = secours;
    nue.erase(std::remove(nue.begin(), nue.end(), '-'), nue.end());
    // The last row alters only the final character, at index 38 of 39, and picks "B" when it was
    // "A" so that the key always differs. One wrong character must refuse the key, however
    // tolerant the cleaning of spaces and case is.
    const struct {
        std::string tape;
        bool ouvre;
    } cas[] = {
        {espaces, true},
        {nue, true},
        {secours + "\t", true},
        {secours + "\r\n", true},
        {"\u00a0" + minuscules + "\n", true},
        {secours.substr(0, 38) + (secours[38] == 'A' ? "B" : "A"), false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(coffre::deverrouiller(std::nullopt, c.tape, dossier()).has_value(), c.ouvre) << c.tape;
    }
}

TEST_F(Coffre, DeverrouillageJournalise) {
    const std::string secours = coffre::creer(MDP, dossier());
    const std::size_t n = evenements().size();

    // Nothing to try: no result and no line.
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, std::nullopt, dossier()), std::nullopt);
    // Empty texts count as secrets not given, as when a field is left blank, and so leave no
    // failure in the journal.
    EXPECT_EQ(coffre::deverrouiller(std::string(), std::string(), dossier()), std::nullopt);
    // A folder without a vault file gives no result either, unlike a file that is there but
    // damaged, which throws.
    EXPECT_EQ(coffre::deverrouiller(MDP, std::nullopt, chemin("sans_coffre")), std::nullopt);
    EXPECT_EQ(evenements().size(), n);

    // The password is tried first and the recovery key only if that fails: with both right, a
    // single opening by password is journaled. Each secret really tried leaves exactly one line,
    // so a wrong password followed by a right key leaves two.
    const struct {
        std::optional<std::string> mdp;
        std::optional<std::string> secours;
        bool ouvre;
        Evts lignes;
    } cas[] = {
        {"mauvais mot 123!", std::nullopt, false, {{"echec_deverrouillage", "mot de passe"}}},
        {MDP, secours, true, {{"ouverture", "mot de passe"}}},
        {"mauvais mot 123!", secours, true,
         {{"echec_deverrouillage", "mot de passe"}, {"ouverture", "clé de secours"}}},
        // The one typed text passed as both, as the window's actions do.
        {secours, secours, true, {{"echec_deverrouillage", "mot de passe"}, {"ouverture", "clé de secours"}}},
        {"mauvais mot 123!", "AAAA-AAAA", false,
         {{"echec_deverrouillage", "mot de passe"}, {"echec_deverrouillage", "clé de secours"}}},
    };
    for (const auto& c : cas) {
        const std::size_t avant = evenements().size();
        EXPECT_EQ(coffre::deverrouiller(c.mdp, c.secours, dossier()).has_value(), c.ouvre);
        EXPECT_EQ(depuis(avant), c.lignes) << c.mdp.value_or("") << " / " << c.secours.value_or("");
    }
}

TEST_F(Coffre, ChangementDeMotDePasse) {
    const std::string secours = coffre::creer(MDP, dossier());
    const std::string maitre = *coffre::deverrouiller(MDP, std::nullopt, dossier());
    // Parsed rather than compared as text, so single members can be checked after the change.
    const Json avant = json_lire(test::lire_fichier(dossier() / "coffre.json"));

    // The new password is judged first, even when the current one is wrong.
    std::size_t n = evenements().size();
    // Nothing was tried yet, so a weak new password throws and leaves no journal line. A wrong
    // current password, just below, returns false and is journaled.
    EXPECT_THROW(coffre::changer_mot_de_passe("mauvais mot 123!", std::nullopt, "faible", dossier()), ErreurValidation);
    EXPECT_EQ(evenements().size(), n);

    EXPECT_FALSE(coffre::changer_mot_de_passe("mauvais mot 123!", std::nullopt, NOUVEAU_MDP, dossier()));
    EXPECT_EQ(depuis(n), (Evts{{"echec_deverrouillage", "mot de passe"}}));
    EXPECT_EQ(json_lire(test::lire_fichier(dossier() / "coffre.json")), avant);

    n = evenements().size();
    EXPECT_TRUE(coffre::changer_mot_de_passe(MDP, std::nullopt, NOUVEAU_MDP, dossier()));
    // The change unlocks the vault first, so an opening line comes before the change line.
    EXPECT_EQ(depuis(n), (Evts{{"ouverture", "mot de passe"}, {"changement_mot_de_passe", ""}}));
    const Json apres = json_lire(test::lire_fichier(dossier() / "coffre.json"));
    EXPECT_EQ(apres["cree_le"], avant["cree_le"]);
    // The recovery envelope is carried over untouched: the recovery key is not at hand during a
    // change by password, and the master key it wraps does not change.
    EXPECT_EQ(apres["env_secours"], avant["env_secours"]);
    EXPECT_NE(apres["env_mdp"], avant["env_mdp"]);
    EXPECT_EQ(fichiers_de(dossier()), (std::set<std::string>{"coffre.json", "journal_acces.log"}));

    EXPECT_EQ(coffre::deverrouiller(MDP, std::nullopt, dossier()), std::nullopt);
    // The master key stays the same, so the database needs no new encryption and the recovery
    // sheet already printed stays good.
    EXPECT_EQ(coffre::deverrouiller(NOUVEAU_MDP, std::nullopt, dossier()), maitre);
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, secours, dossier()), maitre);

    // The recovery key given as the typed text also replaces the password.
    EXPECT_TRUE(coffre::changer_mot_de_passe(secours, secours, MDP, dossier()));
    EXPECT_EQ(coffre::deverrouiller(MDP, std::nullopt, dossier()), maitre);
}

TEST_F(Coffre, NouvelleFeuilleDeSecours) {
    const std::string ancienne = coffre::creer(MDP, dossier());
    const std::string maitre = *coffre::deverrouiller(MDP, std::nullopt, dossier());
    const Json avant = json_lire(test::lire_fichier(dossier() / "coffre.json"));

    // Only the password envelope is tried.
    std::size_t n = evenements().size();
    // The old recovery key cannot authorise its own replacement, even though it would open the
    // vault.
    EXPECT_EQ(coffre::nouvelle_cle_secours(ancienne, dossier()), std::nullopt);
    EXPECT_EQ(depuis(n), (Evts{{"echec_deverrouillage", "mot de passe"}}));

    n = evenements().size();
    // The new key is returned here once, in clear; the vault keeps only an envelope that the key
    // itself can open, so the caller has to show it now.
    const auto nouvelle = coffre::nouvelle_cle_secours(MDP, dossier());
    ASSERT_TRUE(nouvelle);
    EXPECT_EQ(nouvelle->size(), 39u);
    // Until the new sheet is confirmed, both keys open.
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, ancienne, dossier()), maitre);
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, nouvelle, dossier()), maitre);
    // The key in force is not the one waiting, so typing the old sheet again confirms nothing.
    EXPECT_FALSE(coffre::confirmer_cle_secours(ancienne, dossier()));
    n = evenements().size();
    // Confirmation is what switches keys. Before it, the old sheet still works, so someone who
    // stops before noting the new key is not locked out; after it, the old key is dead.
    EXPECT_TRUE(coffre::confirmer_cle_secours(*nouvelle, dossier()));
    EXPECT_EQ(depuis(n), (Evts{{"nouvelle_cle_secours", ""}}));
    const Json apres = json_lire(test::lire_fichier(dossier() / "coffre.json"));
    EXPECT_EQ(apres["env_mdp"], avant["env_mdp"]);
    EXPECT_EQ(apres["cree_le"], avant["cree_le"]);
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, ancienne, dossier()), std::nullopt);
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, nouvelle, dossier()), maitre);
    EXPECT_EQ(coffre::deverrouiller(MDP, std::nullopt, dossier()), maitre);
}

// A vault file that cannot be read is damaged: said so, never taken for a
// wrong password and recovery key, and nothing is journaled.
// The first sheet of a new vault: confirmed by its own key, it asks nothing
// more; never confirmed, the holder's next start gets a new key waiting
// beside it (a key waiting from a stop is dropped first), and confirming
// that one replaces the unconfirmed first key.
TEST_F(Coffre, PremiereFeuilleAConfirmerOuARefaire) {
    const std::string premiere = coffre::creer(MDP, dossier());
    const std::string maitre = *coffre::deverrouiller(MDP, std::nullopt, dossier());
    // Reads the file again at each call, so it reports the state after the latest operation.
    const auto porte = [&](const char* membre) {
        return json_lire(test::lire_fichier(dossier() / coffre::NOM_COFFRE)).contains(membre);
    };
    EXPECT_TRUE(porte("feuille_a_confirmer"));
    // A well-formed key that belongs to no envelope of this vault leaves the sheet unconfirmed.
    EXPECT_FALSE(coffre::confirmer_cle_secours(coffre::generer_secours(), dossier()));
    // The master key given must really be this vault's. Sealing a new recovery envelope around
    // another key would produce a sheet that opens the vault file but not the data.
    EXPECT_THROW(coffre::reprendre_feuille(std::string(64, 'a'), dossier()), ErreurValidation);

    const auto nouvelle = coffre::reprendre_feuille(maitre, dossier());
    ASSERT_TRUE(nouvelle);
    // The new key waits beside the unconfirmed first one, and both open until one is confirmed.
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, *nouvelle, dossier()), maitre);
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, premiere, dossier()), maitre);
    // Stopped there: the next start drops it and waits with another.
    const auto encore = coffre::reprendre_feuille(maitre, dossier());
    ASSERT_TRUE(encore);
    // At most one key waits at a time: asking again discards the envelope of the key shown before.
    EXPECT_FALSE(coffre::deverrouiller(std::nullopt, *nouvelle, dossier()));
    EXPECT_TRUE(coffre::confirmer_cle_secours(*encore, dossier()));
    // Confirming clears both the flag and the waiting envelope, which has now taken the place of
    // the first one.
    EXPECT_FALSE(porte("feuille_a_confirmer"));
    EXPECT_FALSE(porte("env_secours_en_attente"));
    EXPECT_FALSE(coffre::deverrouiller(std::nullopt, premiere, dossier()));
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, *encore, dossier()), maitre);
    // Once the sheet is confirmed there is nothing to redo, so a later start gets no key and
    // changes nothing.
    EXPECT_FALSE(coffre::reprendre_feuille(maitre, dossier()));

    // Another vault confirmed by its own first key.
    const fs::path autre = chemin("autre");
    const std::string sa_premiere = coffre::creer(MDP, autre);
    // The simple path: the key given at creation confirms itself and clears the flag, with no
    // replacement key involved.
    EXPECT_TRUE(coffre::confirmer_cle_secours(sa_premiere, autre));
    EXPECT_FALSE(json_lire(test::lire_fichier(autre / coffre::NOM_COFFRE)).contains("feuille_a_confirmer"));
}

// A new password sealed with the master key in hand: the rule applies, the
// journal gains the change and no refused unlock, the recovery key and the
// master key stay.
TEST_F(Coffre, NouveauMotDePasseParLaCle) {
    const std::string secours = coffre::creer(MDP, dossier());
    // Unlocked with the recovery key, as someone who forgot the password would do. No current
    // password is needed from here on.
    const std::string maitre = *coffre::deverrouiller(std::nullopt, secours, dossier());
    const std::size_t avant = evenements().size();
    // The refusal carries the very text of the password rule, so both ways of changing a password
    // say the same thing.
    EXPECT_EQ(test::refus([&] { coffre::changer_mot_de_passe_par_cle(maitre, "court", dossier()); }),
              *coffre::valider_mot_de_passe("court"));
    // Has the right shape, 64 hex digits, but is not this vault's key. Accepting it would wrap a
    // key that decrypts nothing under the new password.
    EXPECT_THROW(coffre::changer_mot_de_passe_par_cle(std::string(64, 'b'), NOUVEAU_MDP, dossier()), ErreurValidation);
    EXPECT_TRUE(coffre::changer_mot_de_passe_par_cle(maitre, NOUVEAU_MDP, dossier()));
    // Counted from before the two refusals, so this also shows that they left no line.
    EXPECT_EQ(depuis(avant), (Evts{{"changement_mot_de_passe", ""}}));
    EXPECT_FALSE(coffre::deverrouiller(MDP, std::nullopt, dossier()));
    EXPECT_EQ(coffre::deverrouiller(NOUVEAU_MDP, std::nullopt, dossier()), maitre);
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, secours, dossier()), maitre);
}

TEST_F(Coffre, FichierEndommageDitEndommage) {
    const std::string secours = coffre::creer(MDP, dossier());
    const fs::path c = dossier() / "coffre.json";
    const std::string bon = test::lire_fichier(c);
    const std::size_t lignes_avant = lignes_journal().size();
    // From an empty file to a valid object without envelopes. The last content is the good file
    // followed by 1 MiB of spaces: still valid JSON, so only its size can have it refused.
    for (const std::string& contenu : {std::string(), bon.substr(0, bon.size() / 2), std::string("{ pas du JSON"),
                                       std::string("[1, 2]"), std::string("{\"v\": 1}"),
                                       bon + std::string(1024 * 1024, ' ')}) {
        test::ecrire_fichier(c, contenu);
        // Each secret is given alone, so neither path may answer "wrong secret" for a file that
        // cannot be used.
        for (const auto& [mdp, cle] : {std::pair<std::optional<std::string>, std::optional<std::string>>{MDP, std::nullopt},
                                       {std::nullopt, secours}}) {
            try {
                coffre::deverrouiller(mdp, cle, dossier());
                // Records the failure without leaving the test, so the remaining contents are
                // still tried.
                ADD_FAILURE() << "aucun refus pour : " << contenu.substr(0, 40);
            } catch (const ErreurValidation& e) {
                EXPECT_NE(std::string(e.what()).find("endommagé"), std::string::npos);
            }
        }
        EXPECT_THROW(coffre::changer_mot_de_passe(MDP, std::nullopt, NOUVEAU_MDP, dossier()), ErreurValidation);
    }
    // A damaged file means no secret was tested, so the journal must show no failed unlock.
    EXPECT_EQ(lignes_journal().size(), lignes_avant);
}

// An envelope missing, of another type than an object of three Base64 texts,
// or with a nonce or a sealed key the cipher cannot take, is a damaged vault
// file for the secret it holds: said so, never taken for a wrong secret, and
// no refusal journaled, since nothing was tried; the other secret still
// opens. A flag that is no boolean damages the file for both.
TEST_F(Coffre, EnveloppeAbimeeDiteEndommagee) {
    const std::string secours = coffre::creer(MDP, dossier());
    const fs::path c = dossier() / "coffre.json";
    const Json bon = json_lire(test::lire_fichier(c));
    const std::string maitre = *coffre::deverrouiller(MDP, std::nullopt, dossier());
    const std::string endommage = "Le fichier du coffre (coffre.json) est endommagé et ne peut pas être lu. "
                                  "Remettez-le en place depuis une sauvegarde.";
    // Builds the list of ways to spoil one envelope, for the member named. Each function keeps its
    // own copy of the name, so the list outlives this call. "AA==" and "QUJD" are valid Base64 of
    // one and three bytes, which reach the length checks and not the decoding ones.
    const auto abimes = [](const char* env) {
        const std::string e = env;
        return std::vector<std::function<void(Json&)>>{
            [e](Json& j) { j.erase(e); },
            [e](Json& j) { j[e].erase("ct"); },
            [e](Json& j) { j[e]["sel"] = "pas du base64 !"; },
            [e](Json& j) { j[e]["sel"] = Json::array(); },
            [e](Json& j) { j[e]["nonce"] = 12; },
            [e](Json& j) { j[e]["nonce"] = "AA=="; },
            [e](Json& j) { j[e]["ct"] = "QUJD"; },
            [e](Json& j) { j[e] = "texte"; },
            [e](Json& j) { j[e] = "x"; },
            [e](Json& j) { j[e] = 5; },
            [e](Json& j) { j[e] = Json::array(); },
            [e](Json& j) { j[e] = nullptr; },
            [e](Json& j) { j[e] = Json::object(); },
        };
    };
    // Starts again from the good file each time, so one spoiled shape never adds to the one
    // before.
    const auto avec = [&](const std::function<void(Json&)>& abimer) {
        Json j = bon;
        abimer(j);
        test::ecrire_fichier(c, json_texte(j, FormeJson{1, true}));
    };
    using Secrets = std::pair<std::optional<std::string>, std::optional<std::string>>;
    // The refusals journaled are those of the secrets really tried.
    const auto dit_endommage = [&](const Secrets& s, const Evts& refus = {}) {
        const std::size_t avant = evenements().size();
        EXPECT_EQ(test::refus([&] { coffre::deverrouiller(s.first, s.second, dossier()); }), endommage);
        EXPECT_EQ(depuis(avant), refus);
    };
    const Secrets par_mdp{MDP, std::nullopt};
    const Secrets par_secours{std::nullopt, secours};
    // The two envelopes play symmetrical roles: `abime` is the secret whose envelope is spoiled,
    // and `autre` the one that must keep working.
    for (const auto& [env, abime, autre] : {std::tuple{"env_mdp", par_mdp, par_secours},
                                            std::tuple{"env_secours", par_secours, par_mdp}}) {
        const auto cas = abimes(env);
        for (std::size_t i = 0; i < cas.size(); ++i) {
            SCOPED_TRACE(std::string(env) + " " + std::to_string(i));
            avec(cas[i]);
            // With 13 shapes, only i = 0 (member missing) and i = 9 (a number instead of an
            // object, as 9 + 4 = 13) go on to the costly checks.
            dit_endommage(abime);
            // The other secrets, tried on two of the shapes: each derivation costs.
            if (i != 0 && i + 4 != cas.size()) continue;
            EXPECT_EQ(coffre::deverrouiller(autre.first, autre.second, dossier()), maitre);
            // Both given: the sound one opens.
            EXPECT_EQ(coffre::deverrouiller(MDP, secours, dossier()), maitre);
            // A wrong one beside it is refused, and the file still said damaged.
            if (std::string(env) == "env_mdp") {
                // The password could not be tried, so its failure is not journaled. The wrong
                // recovery key was tried against a sound envelope, so that one is.
                dit_endommage({MDP, "AAAA-AAAA"}, {{"echec_deverrouillage", "clé de secours"}});
            } else {
                dit_endommage({"Faux-mot-2026!", secours}, {{"echec_deverrouillage", "mot de passe"}});
            }
        }
    }
    // A key waiting for its sheet, damaged: the recovery key in place still opens.
    avec([](Json& j) { j["env_secours_en_attente"] = 5; });
    EXPECT_EQ(coffre::deverrouiller(std::nullopt, secours, dossier()), maitre);
    // This key does not fit the envelope in force but might have been the waiting one, which
    // cannot be read. The answer is therefore "damaged", with no refusal journaled.
    dit_endommage({std::nullopt, "AAAA-AAAA"});
    EXPECT_EQ(coffre::deverrouiller(MDP, std::nullopt, dossier()), maitre);
    for (const char* drapeau : {"feuille_a_confirmer", "feuille_fermee", "desactivation_en_cours"}) {
        // A null value counts as damage too, and is not read as an absent flag. Guessing a value
        // could leave an unfinished step unnoticed.
        for (const Json& valeur : {Json("oui"), Json(1), Json::array(), Json(nullptr)}) {
            SCOPED_TRACE(std::string(drapeau) + " = " + valeur.dump());
            avec([&](Json& j) { j[drapeau] = valeur; });
            dit_endommage(par_mdp);
            dit_endommage(par_secours);
        }
    }
    avec([](Json&) {});
    // The good file opens again, so the refusals above came from what was written in it and not
    // from some lasting effect of the attempts.
    EXPECT_EQ(coffre::deverrouiller(MDP, std::nullopt, dossier()), maitre);
}

// Passwords are sealed in their composed form, and a vault sealed under the
// decomposed bytes before that keeps opening.
TEST_F(Coffre, MotDePasseNormalise) {
    // The same visible password in two encodings: one code point for "é", or "e" followed by a
    // combining accent. Keyboards and systems differ on which they produce.
    const std::string compose = "quatre mots coll\u00e9s 2026!";
    const std::string decompose = "quatre mots colle\u0301s 2026!";
    coffre::creer(decompose, dossier());
    // Created from the decomposed form and opened with the composed one, which works only if both
    // are brought to one form before derivation.
    const std::string maitre = *coffre::deverrouiller(compose, std::nullopt, dossier());
    EXPECT_EQ(coffre::deverrouiller(decompose, std::nullopt, dossier()), maitre);

    // A vault made from the decomposed bytes as typed.
    Json j = json_lire(test::lire_fichier(dossier() / "coffre.json"));
    coffre::OctetsSecrets cle(32);
    for (std::size_t i = 0; i < cle.size(); ++i) {
        // Turns the hex master key back into bytes, two digits at a time: "0a" at positions 2i and
        // 2i + 1 gives 10.
        cle[i] = static_cast<unsigned char>(std::stoi(maitre.substr(2 * i, 2), nullptr, 16));
    }
    // _envelopper uses the bytes it is given, so this envelope answers to the decomposed form
    // alone.
    j["env_mdp"] = coffre::_envelopper(cle, decompose);
    test::ecrire_fichier(dossier() / "coffre.json", json_texte(j, FormeJson{1, true}));
    EXPECT_EQ(coffre::deverrouiller(decompose, std::nullopt, dossier()), maitre);
    // The composed text cannot be turned back into the bytes once typed, so it fails. Only the
    // form used when sealing opens such a vault, until a change of password seals it anew.
    EXPECT_EQ(coffre::deverrouiller(compose, std::nullopt, dossier()), std::nullopt);
    EXPECT_TRUE(coffre::changer_mot_de_passe(decompose, std::nullopt, NOUVEAU_MDP, dossier()));
}

// A vault file or a journal far larger than the program writes is refused
// before it is read whole: the unlock finds no key, the check fails, and the
// journal takes no new line after a chain it cannot read.
TEST_F(Coffre, FichiersDemesures) {
    coffre::creer(MDP, dossier());
    const fs::path c = dossier() / coffre::NOM_COFFRE;
    const fs::path j = dossier() / coffre::NOM_JOURNAL;
    const std::string coffre_avant = test::lire_fichier(c);
    // Trailing spaces leave the JSON valid, so the refusal can only come from the size limit.
    test::ecrire_fichier(c, coffre_avant + std::string(1024 * 1024, ' '));
    EXPECT_THROW(coffre::deverrouiller(MDP, std::nullopt, dossier()), ErreurValidation);
    test::ecrire_fichier(c, coffre_avant);
    EXPECT_TRUE(coffre::deverrouiller(MDP, std::nullopt, dossier()));

    // A journal grown past any size we write is damaged from the line that
    // runs past it, and still takes the next lines.
    const auto lignes = static_cast<std::int64_t>(lignes_journal().size());
    fs::resize_file(j, 64ull * 1024 * 1024 + 1);
    EXPECT_EQ(coffre::verifier_journal(dossier()),
              (coffre::VerdictJournal{false, lignes + 1, coffre::AtteinteJournal::ligne_abimee, lignes + 1}));
    coffre::journal("fermeture", {}, dossier());
    // The file grew by less than 1 KiB: the new line was appended, and the existing content was
    // neither rewritten nor cut.
    EXPECT_GT(fs::file_size(j), 64ull * 1024 * 1024 + 1);
    EXPECT_LT(fs::file_size(j), 64ull * 1024 * 1024 + 1024);
}

TEST_F(Coffre, ReecritureInterrompueGardeLeCoffre) {
    coffre::creer(MDP, dossier());
    const std::string avant = test::lire_fichier(dossier() / "coffre.json");
    {
        // Files may not grow past 100 bytes: the rewrite fails part way.
        const LimiteTailleFichiers limite(100);
        // The scope around this call matters: the limit is lifted before the checks below, which
        // need to write to the journal.
        EXPECT_ANY_THROW(coffre::changer_mot_de_passe(MDP, std::nullopt, NOUVEAU_MDP, dossier()));
    }
    // Byte for byte the old file. Losing it half-written would lose both envelopes, and with them
    // the only way to the master key.
    EXPECT_EQ(test::lire_fichier(dossier() / "coffre.json"), avant);
    EXPECT_EQ(fichiers_de(dossier()), (std::set<std::string>{"coffre.json", "journal_acces.log"}));
    EXPECT_TRUE(coffre::deverrouiller(MDP, std::nullopt, dossier()));
    EXPECT_NE(evenements().back().first, "changement_mot_de_passe");
}

// ---------------------------------------------------------------- access journal

TEST_F(Coffre, JournalSansCoffre) {
    // Without a vault, ordinary events are dropped and the journal is not even created.
    coffre::journal("fermeture", {}, dossier());
    EXPECT_FALSE(fs::exists(dossier() / "journal_acces.log"));

    horloge::fixer(QDateTime(QDate(2026, 8, 4), QTime(9, 5, 7)));
    // The event that turns the vault on is the exception: it is written although no vault file
    // exists yet, so it can open the journal.
    coffre::journal("coffre_active", {}, dossier());
    const auto lignes = lignes_journal();
    ASSERT_EQ(lignes.size(), 1u);
    const auto champs = decouper(lignes[0], '\t');
    // The fields are time, event, detail, version, host, hash of the previous line and hash of
    // this line. The tests below address them by these positions.
    ASSERT_EQ(champs.size(), 7u);
    EXPECT_EQ(champs[0], "2026-08-04T09:05:07");
    EXPECT_EQ(champs[1], "coffre_active");
    EXPECT_EQ(champs[2], "");
    EXPECT_EQ(champs[3], chemins::VERSION);
    EXPECT_EQ(champs[4], coffre::_hote());
    // The first line has no predecessor, so it points to a fixed starting value of the same length
    // as a hash.
    EXPECT_EQ(champs[5], coffre::DEBUT_CHAINE);
    EXPECT_TRUE(std::regex_match(champs[6], std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(coffre::DEBUT_CHAINE.size(), 64u);
}

TEST_F(Coffre, JournalEnChaine) {
    coffre_factice();
    coffre::journal("ouverture", "mot de passe", dossier());
    coffre::journal("fermeture", {}, dossier());
    const auto lignes = lignes_journal();
    ASSERT_EQ(lignes.size(), 2u);
    // Field 5 of a line repeats field 6 of the line above. This link is what makes a removed or
    // changed line visible.
    EXPECT_EQ(decouper(lignes[1], '\t')[5], decouper(lignes[0], '\t')[6]);
    EXPECT_EQ(coffre::verifier_journal(dossier()), (coffre::VerdictJournal{true, 2}));
}

TEST_F(Coffre, DetailSurUneSeuleLigne) {
    coffre_factice();
    // Characters that could split a line or a field, and bytes that are not valid UTF-8. The
    // literal is cut after \x0b and \x0c because a hex escape would otherwise swallow the letters
    // "d" and "e" that follow.
    const std::string details[] = {
        "a\tb", "Sauvegardes\nfaux", "D:\\x\r\ny", "Dossier\u2028séparé", "fin\x85", "c\x0b" "d\x0c" "e\x1c",
        "octets \xff\xfe invalides",
    };
    for (const auto& d : details) coffre::journal("sauvegarde", d, dossier());
    const auto lignes = lignes_journal();
    ASSERT_EQ(lignes.size(), std::size(details));
    // Seven fields on every line: no detail may add a tab or a line end, which would let a file
    // name forge a journal entry.
    for (const auto& l : lignes) EXPECT_EQ(decouper(l, '\t').size(), 7u) << l;
    EXPECT_EQ(decouper(lignes[0], '\t')[2], "a b");
    EXPECT_EQ(decouper(lignes[1], '\t')[2], "Sauvegardes faux");
    // Each control character becomes one space, so a carriage return and line feed leave two.
    EXPECT_EQ(decouper(lignes[2], '\t')[2], "D:\\x  y");
    EXPECT_EQ(decouper(lignes[3], '\t')[2], "Dossier séparé");
    EXPECT_EQ(coffre::verifier_journal(dossier()), (coffre::VerdictJournal{true, static_cast<std::int64_t>(std::size(details))}));
}

TEST_F(Coffre, JournalAbimeALaMain) {
    coffre_factice();
    const fs::path j = dossier() / coffre::NOM_JOURNAL;
    coffre::journal("ouverture", "mot de passe", dossier());
    coffre::journal("fermeture", {}, dossier());

    // A last line without its line end gets one before the next line.
    std::string texte = test::lire_fichier(j);
    // Removes the final line feed, as a hand edit might. Without a new one, the next entry would
    // be glued to this line and damage both.
    texte.pop_back();
    test::ecrire_fichier(j, texte);
    coffre::journal("sauvegarde", "D", dossier());
    EXPECT_EQ(lignes_journal().size(), 3u);
    EXPECT_EQ(coffre::verifier_journal(dossier()), (coffre::VerdictJournal{true, 3}));

    // Blank lines added at the end: the next line chains to the last real one.
    test::ecrire_fichier(j, test::lire_fichier(j) + "\n \r\n");
    coffre::journal("fermeture", {}, dossier());
    const auto l = lignes_journal();
    // Three lines, the new one, and the line holding a space and a carriage return, which this
    // helper counts at index 3.
    ASSERT_EQ(l.size(), 5u);
    // The new line links to index 2, skipping the blank one. Chaining to the blank line would
    // break the sequence for no real damage.
    EXPECT_EQ(decouper(l[4], '\t')[5], decouper(l[2], '\t')[6]);
}

TEST_F(Coffre, VerificationDuJournal) {
    coffre_factice();
    const fs::path j = dossier() / coffre::NOM_JOURNAL;
    // A missing journal gets its own verdict with zero lines. An empty or blank-only file must
    // give the same one, as the table below shows.
    const coffre::VerdictJournal manquant{false, 0, coffre::AtteinteJournal::manquant, 0};
    EXPECT_EQ(coffre::verifier_journal(dossier()), manquant);
    for (const char* e : {"coffre_active", "ouverture", "sauvegarde", "fermeture", "ouverture"}) {
        coffre::journal(e, "x", dossier());
    }
    const auto l = lignes_journal();
    ASSERT_EQ(l.size(), 5u);
    auto joindre = [](const std::vector<std::string>& lignes) {
        std::string t;
        for (const auto& x : lignes) t += x + "\n";
        return t;
    };
    // Replaces a field but leaves the line's own hash alone, so the line no longer agrees with
    // itself.
    auto champ_change = [](const std::string& ligne, std::size_t i, const std::string& valeur) {
        auto champs = decouper(ligne, '\t');
        champs.at(i) = valeur;
        std::string r;
        for (std::size_t k = 0; k < champs.size(); ++k) r += (k ? "\t" : "") + champs[k];
        return r;
    };
    // Puts "a", or "b" if there was an "a" already, so the character is sure to change.
    auto changer = [](std::string ligne, std::size_t position) {
        ligne[position] = ligne[position] == 'a' ? 'b' : 'a';
        return ligne;
    };
    // `n` is the number of lines counted, `ligne` the first damaged one, starting from 1.
    const auto abime = [](std::int64_t n, std::int64_t ligne) {
        return coffre::VerdictJournal{false, n, coffre::AtteinteJournal::ligne_abimee, ligne};
    };
    std::string majuscules = l[2];
    // The last 64 characters are the line's own hash. Hashes are compared exactly, so even the
    // same value in uppercase is a change.
    std::transform(majuscules.end() - 64, majuscules.end(), majuscules.end() - 64, [](char c) { return std::toupper(c); });
    // Removing the third of five lines gives (4, 3): the old fourth line now stands third and
    // points to a hash that is gone. A cut at the end passes here, because what remains is a sound
    // chain; only the anchor tested in JournalAncre can reveal it. Blank lines are forgiven at
    // either end but counted as damage in the middle.
    const struct {
        const char* nom;
        std::string texte;
        coffre::VerdictJournal attendu;
    } cas[] = {
        {"intact", joindre(l), {true, 5}},
        {"intact CR LF", l[0] + "\r\n" + l[1] + "\r\n", {true, 2}},
        {"vide", "", manquant},
        {"blancs", " \n\r\n\t\n", manquant},
        {"une ligne", l[0], {true, 1}},
        {"blancs autour", " \n" + l[0] + "\n" + l[1] + " \n\n", {true, 2}},
        {"ligne blanche au milieu", l[0] + "\n\n" + l[1] + "\n", abime(3, 2)},
        {"séparateur Unicode", l[0] + "\u2028" + l[1] + "\n", {true, 2}},
        {"horodatage changé", joindre({l[0], changer(l[1], 3), l[2], l[3], l[4]}), abime(5, 2)},
        {"détail changé", joindre({l[0], l[1], l[2], champ_change(l[3], 2, "y"), l[4]}), abime(5, 4)},
        {"hôte changé", joindre({l[0], champ_change(l[1], 4, "ailleurs"), l[2], l[3], l[4]}), abime(5, 2)},
        {"empreinte changée", joindre({l[0], l[1], changer(l[2], l[2].size() - 1), l[3], l[4]}), abime(5, 3)},
        {"empreinte en majuscules", joindre({l[0], l[1], majuscules, l[3], l[4]}), abime(5, 3)},
        {"ligne retirée au milieu", joindre({l[0], l[1], l[3], l[4]}), abime(4, 3)},
        {"première ligne retirée", joindre({l[1], l[2], l[3], l[4]}), abime(4, 1)},
        {"fin coupée", joindre({l[0], l[1], l[2]}), {true, 3}},
        {"lignes inversées", joindre({l[0], l[2], l[1], l[3], l[4]}), abime(5, 2)},
        {"sans TAB", joindre({l[0], "pas de tabulation"}), abime(2, 2)},
        // A stray byte is a damaged line, named, never a failure.
        {"octets parasites", joindre({l[0], "\xff\xfe", l[1]}), abime(3, 2)},
        {"octet dans une ligne", joindre({l[0], l[1] + "\xc3", l[2]}), abime(3, 2)},
        {"ligne démesurée", joindre({l[0], std::string(100 * 1024, 'x'), l[1]}), abime(3, 2)},
    };
    for (const auto& c : cas) {
        test::ecrire_fichier(j, c.texte);
        EXPECT_EQ(coffre::verifier_journal(dossier()), c.attendu) << c.nom;
    }
    EXPECT_EQ(coffre::constat(abime(3, 2)), "Journal endommagé à la ligne 2.");
}

// A stray byte or a line cut short never stops the next lines, failed
// unlocks included: they chain on, and the check names the damaged line.
TEST_F(Coffre, JournalContinueApresUnOctetParasite) {
    coffre::creer(MDP, dossier());
    const fs::path j = dossier() / coffre::NOM_JOURNAL;
    test::ecrire_fichier(j, test::lire_fichier(j) + "\xff\xfe parasite\n");
    EXPECT_EQ(coffre::deverrouiller("mauvais mot de passe 1!", std::nullopt, dossier()), std::nullopt);
    // Here the stray byte has no line end, so the next entry must start a new line before writing
    // itself.
    test::ecrire_fichier(j, test::lire_fichier(j) + "\xc3");
    coffre::journal("fermeture", {}, dossier());
    // Read raw, since the line made of one stray byte has no second field to look up.
    const auto l = lignes_journal();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(decouper(l[2], '\t').at(1), "echec_deverrouillage");
    EXPECT_EQ(l[3], "\xc3");
    EXPECT_EQ(decouper(l[4], '\t').at(1), "fermeture");
    EXPECT_EQ(coffre::verifier_journal(dossier()),
              (coffre::VerdictJournal{false, 5, coffre::AtteinteJournal::ligne_abimee, 2}));
}

// The journal's length and last line are sealed in the vault file at each
// opening and closing: cutting, emptying, deleting or rewriting it is seen.
TEST_F(Coffre, JournalAncre) {
    coffre::creer(MDP, dossier());
    const std::string maitre = *coffre::deverrouiller(MDP, std::nullopt, dossier());
    coffre::journal("sauvegarde", "D", dossier());
    coffre::journal("fermeture", {}, dossier());
    sceller(maitre);
    const fs::path j = dossier() / coffre::NOM_JOURNAL;
    const fs::path c = dossier() / coffre::NOM_COFFRE;
    const auto l = lignes_journal();
    // Creation, opening, backup and closing: four lines when the seal is made.
    ASSERT_EQ(l.size(), 4u);
    const std::string journal_bon = test::lire_fichier(j);
    const std::string coffre_bon = test::lire_fichier(c);
    const auto joindre = [](const std::vector<std::string>& lignes) {
        std::string t;
        for (const auto& x : lignes) t += x + "\n";
        return t;
    };
    // The whole chain worked out again after its first line was changed.
    const auto rechaine = [&] {
        // Plays someone who knows the format. The host of the first line is changed, then each
        // line takes the new previous hash and gets its own SHA-256 over the first six fields
        // joined by tabs. The chain ends up perfectly coherent, so only the sealed anchor can
        // contradict it.
        std::vector<std::string> r;
        std::string precedent = coffre::DEBUT_CHAINE;
        for (std::size_t i = 0; i < l.size(); ++i) {
            auto champs = decouper(l[i], '\t');
            if (i == 0) champs[4] = "ailleurs";
            champs[5] = precedent;
            std::string hachee;
            for (std::size_t k = 0; k < 6; ++k) hachee += (k ? "\t" : "") + champs[k];
            precedent = QCryptographicHash::hash(QByteArray::fromStdString(hachee), QCryptographicHash::Sha256)
                            .toHex()
                            .toStdString();
            r.push_back(hachee + "\t" + precedent);
        }
        return joindre(r);
    };
    // Applies a change to the good vault file and returns it in the form the program writes, so
    // nothing but that change can explain the verdict.
    const auto sans_ancre = [&](std::function<void(Json&)> changer) {
        Json v = json_lire(coffre_bon);
        changer(v);
        return json_texte(v, FormeJson{1, true});
    };
    using A = coffre::AtteinteJournal;
    // Two kinds of verdict: the journal disagrees with a valid anchor (cut, missing, rewritten),
    // or the anchor itself does not hold. Lowering the sealed count to 1 to match a cut journal
    // falls in the second kind, because the seal covers the count and cannot be redone without the
    // key.
    const struct {
        const char* nom;
        std::optional<std::string> journal;  // nothing: the file is deleted
        std::string coffre;
        coffre::VerdictJournal attendu;
    } cas[] = {
        {"intact", journal_bon, coffre_bon, {true, 4}},
        {"ligne recopiée à la fin", journal_bon + l[3] + "\n", coffre_bon, {false, 5, A::ligne_abimee, 5}},
        {"fin coupée", joindre({l[0]}), coffre_bon, {false, 1, A::raccourci, 1}},
        {"vidé", "", coffre_bon, {false, 0, A::manquant, 0}},
        {"supprimé", std::nullopt, coffre_bon, {false, 0, A::manquant, 0}},
        {"chaîne recalculée", rechaine(), coffre_bon, {false, 4, A::reecrit, 4}},
        {"sceau retiré", journal_bon, sans_ancre([](Json& v) { v.erase("ancre_journal"); }), {false, 4, A::ancre_invalide, 0}},
        {"sceau recompté", joindre({l[0]}), sans_ancre([](Json& v) { v["ancre_journal"]["lignes"] = 1; }),
         {false, 1, A::ancre_invalide, 0}},
    };
    for (const auto& cas_ : cas) {
        // Journal and vault file are both written again for each case, so no case inherits the
        // changes of the one before.
        if (cas_.journal) test::ecrire_fichier(j, *cas_.journal);
        else fs::remove(j);
        test::ecrire_fichier(c, cas_.coffre);
        EXPECT_EQ(coffre::verifier_journal(dossier(), maitre), cas_.attendu) << cas_.nom;
    }
    // Without the key, a cut is still seen from the count.
    test::ecrire_fichier(j, joindre({l[0]}));
    test::ecrire_fichier(c, coffre_bon);
    // The count can be read without the key. What the key adds is proof that the anchor itself was
    // not altered.
    EXPECT_EQ(coffre::verifier_journal(dossier(), std::nullopt), (coffre::VerdictJournal{false, 1, A::raccourci, 1}));
    // The next unlock does not seal the cut journal over the old seal (at
    // another second than the line it replaces, else the lines are equal).
    horloge::fixer(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(coffre::deverrouiller(MDP, std::nullopt, dossier()));
    EXPECT_FALSE(coffre::verifier_journal(dossier(), maitre).intact);
    // The unlock adds its line but keeps the anchor that counts four. Sealing the shortened
    // journal instead would erase the only trace of the cut.
    EXPECT_EQ(json_lire(test::lire_fichier(c))["ancre_journal"], json_lire(coffre_bon)["ancre_journal"]);

    // Lines added since the last seal are fine; a closing with the session
    // key seals them in turn.
    test::ecrire_fichier(j, journal_bon);
    test::ecrire_fichier(c, coffre_bon);
    coffre::journal("sauvegarde", "E", dossier());
    // Five lines against an anchor of four: a longer journal is fine as long as its fourth line is
    // the one that was sealed.
    EXPECT_EQ(coffre::verifier_journal(dossier(), maitre), (coffre::VerdictJournal{true, 5}));
    bd::CLE_SESSION.definir(maitre);
    coffre::journal("fermeture", {}, dossier());
    sceller(maitre);
    // The closing line is journaled first and sealed next, so the anchor counts it: 4 + 2 = 6.
    EXPECT_EQ(json_lire(test::lire_fichier(c))["ancre_journal"]["lignes"], 6);
    EXPECT_EQ(coffre::verifier_journal(dossier()), (coffre::VerdictJournal{true, 6}));
    test::ecrire_fichier(j, journal_bon);
    // The journal that matched the earlier seal is now two lines short. Putting back an old copy
    // is seen, because the anchor has moved on.
    EXPECT_EQ(coffre::verifier_journal(dossier()), (coffre::VerdictJournal{false, 4, A::raccourci, 4}));
}

// Two processes appending at once take turns: the chain never forks.
TEST_F(Coffre, AjoutsSimultanesEnChaine) {
    coffre_factice();
    // If two writers read the same last line, both would link to its hash and the second to land
    // would be reported as damaged. Reading the last line and appending must therefore be one
    // locked step.
    const auto ajouter = [this](const char* evenement) {
        for (int i = 0; i < 150; ++i) coffre::journal(evenement, std::to_string(i), dossier());
    };
    std::thread a(ajouter, "sauvegarde");
    std::thread b(ajouter, "fermeture");
    a.join();
    b.join();
    // 2 * 150 lines, none lost and none broken. Both threads are joined first, so nothing is still
    // being written.
    EXPECT_EQ(coffre::verifier_journal(dossier()), (coffre::VerdictJournal{true, 300}));
}

// ---------------------------------------------------------------- encrypted database

namespace {
// Raw keys of 64 hex digits, as the master key is. They let the conversions be tested without
// creating a vault or paying for a derivation.
const std::string CLE_A(64, 'a');
const std::string CLE_B = std::string(63, 'b') + "c";

void remplir(bd::Connexion& c) {
    // Needs a fresh base: the rate refers to tax number 1, which is the first row inserted here. A
    // second call on the same base would not give the same picture.
    c.executer("INSERT INTO taxe (code, nom, ordre) VALUES ('TPS', 'Taxe fédérale', 1), ('TVQ', 'Taxe du Québec', 2)");
    c.executer("INSERT INTO taux_taxe (taxe_id, taux, date_debut) VALUES (1, '5.000', '2013-01-01')");
    c.executer("INSERT INTO config (cle, valeur) VALUES ('essai', '\"valeur\"')");
    c.commit();
}

// A small picture of a base, compared before and after a conversion. The rate is kept as text so
// that "5.000" must survive digit for digit, and the schema version is there because it lives in
// the file header, which copying tables alone does not carry over.
struct Apercu {
    std::int64_t taxes;
    std::string taux;
    std::int64_t version;
    bool operator==(const Apercu&) const = default;
};

Apercu apercu(bd::Connexion& c) {
    return {c.valeur("SELECT count(*) FROM taxe").entier(), c.valeur("SELECT taux FROM taux_taxe").texte(),
            c.valeur("PRAGMA user_version").entier()};
}

// The files beside a database whose name starts with its own.
std::set<std::string> voisins(const fs::path& base) {
    // Catches SQLite's own side files as well as conversion leftovers, since all of them are named
    // by adding a suffix to the base's name.
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(base.parent_path())) {
        const std::string nom = e.path().filename().string();
        if (nom != base.filename().string() && nom.rfind(base.filename().string(), 0) == 0) r.insert(nom);
    }
    return r;
}
}  // namespace

TEST_F(Coffre, EstChiffree) {
    // The answer comes from looking at the file, without a key: too small is no base, a plain base
    // is recognised, and anything else of 512 bytes or more, SQLite's smallest page, is taken for
    // encrypted. So true means "not a plain base" and not "a valid encrypted one", as the file
    // full of "Z" shows.
    test::ecrire_fichier(chemin("texte.txt"), "bonjour monde");
    test::ecrire_fichier(chemin("511.bin"), std::string(511, 'Z'));
    test::ecrire_fichier(chemin("512.bin"), std::string(512, 'Z'));
    { auto c = nouvelle_base("plain.db"); }
    {
        auto c = bd::connexion(chemin("chiffree.db"), false, CLE_A);
        c.executer("CREATE TABLE t (x)");
    }
    fs::create_directories(chemin("un_dossier"));
    const struct {
        const char* nom;
        bool attendu;
    } cas[] = {{"absent", false},   {"un_dossier", false}, {"texte.txt", false}, {"511.bin", false},
               {"512.bin", true},   {"plain.db", false},   {"chiffree.db", true}};
    for (const auto& c : cas) EXPECT_EQ(bd::est_chiffree(chemin(c.nom)), c.attendu) << c.nom;
}

TEST_F(Coffre, ChiffrerPuisDechiffrer) {
    // The second folder has an apostrophe, a space and an accent. A path placed in an SQL
    // statement without escaping would end at the apostrophe.
    for (const std::string dossier_base : {"base", "l'atelier d'Émile"}) {
        const fs::path base = chemin(dossier_base + "/donnees.db");
        Apercu avant{};
        {
            auto c = nouvelle_base(dossier_base + "/donnees.db");
            remplir(c);
            avant = apercu(c);
        }
        // Guards the comparisons below: two empty bases would also look equal.
        ASSERT_EQ(avant.taxes, 2);

        coffre::chiffrer_base(base, CLE_A);
        EXPECT_TRUE(bd::est_chiffree(base));
        // No side file may remain, since it could still hold pages in clear.
        EXPECT_EQ(voisins(base), std::set<std::string>{});
        {
            auto c = bd::connexion_chiffree(base, CLE_A);
            EXPECT_EQ(apercu(c), avant);
        }
        // Unreadable without the key, and with another one.
        {
            auto plain = bd::connexion(base, true);
            // Opening works because SQLite reads the file only when asked for something; the first
            // query is what fails. connexion_chiffree, below, tests the key at once and refuses at
            // opening.
            EXPECT_THROW(plain.valeur("SELECT count(*) FROM sqlite_master"), ErreurBD);
        }
        EXPECT_THROW(bd::connexion_chiffree(base, CLE_B), ErreurValidation);
        // Looks for known content in the raw bytes, which shows that the data itself was encrypted
        // and not just the header.
        EXPECT_EQ(test::lire_fichier(base).find("Taxe du Québec"), std::string::npos);

        coffre::dechiffrer_base(base, CLE_A);
        EXPECT_FALSE(bd::est_chiffree(base));
        EXPECT_EQ(voisins(base), std::set<std::string>{});
        auto c = bd::connexion(base);
        EXPECT_EQ(apercu(c), avant) << dossier_base;
        // The result must be a working base, not merely a readable one.
        c.executer("INSERT INTO taxe (code, nom, ordre) VALUES ('X', 'X', 3)");
        c.commit();
    }
}

TEST_F(Coffre, RestesDUneConversionPrecedente) {
    const fs::path base = chemin("donnees.db");
    { auto c = nouvelle_base(); remplir(c); }
    // Three leftovers of conversions stopped at different points, filled with text that is no
    // database. A conversion has to replace them rather than fail on them or take them for good
    // data.
    test::ecrire_fichier(chemin("donnees.db.olc"), "reste d'une tentative interrompue");
    test::ecrire_fichier(chemin("donnees.db.clair_tmp"), "copie en clair mise de côté");
    test::ecrire_fichier(chemin("donnees.db.clair"), "début d'un déchiffrement interrompu");
    coffre::chiffrer_base(base, CLE_A);
    // Two of the leftovers stand for copies in clear. Left beside an encrypted base, they would
    // defeat the encryption.
    EXPECT_EQ(voisins(base), std::set<std::string>{});
    test::ecrire_fichier(chemin("donnees.db.clair"), "reste");
    coffre::dechiffrer_base(base, CLE_A);
    EXPECT_EQ(voisins(base), std::set<std::string>{});
    auto c = bd::connexion(base);
    EXPECT_EQ(c.valeur("SELECT count(*) FROM taxe").entier(), 2);
}

TEST_F(Coffre, ConversionInterrompueAvantLeRenommage) {
    const fs::path base = chemin("donnees.db");
    Apercu avant{};
    { auto c = nouvelle_base(); remplir(c); avant = apercu(c); }
    const std::string octets_avant = test::lire_fichier(base);

    bool base_presente = false;
    // The hook runs inside the conversion, just before the renaming, and throws to imitate a stop
    // there. It also notes that the base is still under its own name at that moment, so a real
    // power cut would leave it usable.
    coffre::detail::point_de_coupure = [&](std::string_view) {
        base_presente = fs::is_regular_file(base);
        throw std::runtime_error("coupure simulée");
    };
    EXPECT_THROW(coffre::chiffrer_base(base, CLE_A), std::runtime_error);
    EXPECT_TRUE(base_presente);
    EXPECT_EQ(test::lire_fichier(base), octets_avant);
    // The unfinished copy is removed as the exception passes.
    EXPECT_EQ(voisins(base), std::set<std::string>{});
    {
        auto c = bd::connexion(base);
        EXPECT_EQ(apercu(c), avant);
        c.executer("INSERT INTO taxe (code, nom, ordre) VALUES ('X', 'X', 3)");
        c.commit();
    }

    // The hook is shared by all conversions and refers to a local variable of this test, so it
    // must be cleared before a normal conversion and before the test ends.
    coffre::detail::point_de_coupure = nullptr;
    coffre::chiffrer_base(base, CLE_A);
    const std::string chiffre = test::lire_fichier(base);
    coffre::detail::point_de_coupure = [](std::string_view) { throw std::runtime_error("coupure simulée"); };
    EXPECT_THROW(coffre::dechiffrer_base(base, CLE_A), std::runtime_error);
    // Same promise in the other direction: the encrypted base is untouched until the plain copy is
    // complete.
    EXPECT_EQ(test::lire_fichier(base), chiffre);
    // No plain copy of the encrypted data is left beside it.
    EXPECT_EQ(voisins(base), std::set<std::string>{});
    coffre::detail::point_de_coupure = nullptr;
    auto c = bd::connexion_chiffree(base, CLE_A);
    // Two taxes from the start and one added after the first interruption, so the later conversion
    // worked on the up-to-date base.
    EXPECT_EQ(c.valeur("SELECT count(*) FROM taxe").entier(), 3);
}

TEST_F(Coffre, ConversionDUneBaseAbsente) {
    // SQLite creates a missing file when it opens one. The conversion must refuse instead, or it
    // would leave an empty base that looks like real data.
    EXPECT_ANY_THROW(coffre::chiffrer_base(chemin("absente.db"), CLE_A));
    EXPECT_FALSE(fs::exists(chemin("absente.db")));
}

TEST_F(Coffre, Desactivation) {
    const fs::path base = chemin("donnees.db");
    { auto c = nouvelle_base(); remplir(c); }
    // The vault folder and the base are in different places here, which is why desactiver is given
    // both.
    const std::string secours = coffre::creer(MDP, dossier());
    const std::string maitre = *coffre::deverrouiller(MDP, std::nullopt, dossier());
    coffre::chiffrer_base(base, maitre);
    const std::string chiffre = test::lire_fichier(base);

    std::size_t n = evenements().size();
    EXPECT_FALSE(coffre::desactiver("mauvais mot 123!", std::nullopt, base, dossier()));
    EXPECT_EQ(depuis(n), (Evts{{"echec_deverrouillage", "mot de passe"}}));
    // A refused secret leaves the base encrypted and the vault on: nothing is converted until the
    // key is in hand.
    EXPECT_EQ(test::lire_fichier(base), chiffre);
    EXPECT_TRUE(coffre::actif(dossier()));

    n = evenements().size();
    // The recovery key stands in for the password, and the journal shows it refused as the one and
    // then accepted as the other.
    EXPECT_TRUE(coffre::desactiver(secours, secours, base, dossier()));
    EXPECT_EQ(depuis(n), (Evts{{"echec_deverrouillage", "mot de passe"},
                                {"ouverture", "clé de secours"},
                                {"coffre_desactive", ""}}));
    EXPECT_FALSE(bd::est_chiffree(base));
    EXPECT_FALSE(coffre::actif(dossier()));
    EXPECT_EQ(bd::connexion(base).valeur("SELECT count(*) FROM taxe").entier(), 2);
    n = evenements().size();
    coffre::journal("fermeture", {}, dossier());
    // With the vault off, new events are no longer recorded, but the journal stays and can still
    // be checked.
    EXPECT_EQ(evenements().size(), n);
    EXPECT_EQ(coffre::verifier_journal(dossier()), (coffre::VerdictJournal{true, static_cast<std::int64_t>(n)}));

    // A vault whose activation never encrypted the base: turned off as is.
    coffre::creer(MDP, dossier());
    // This vault's key never touched the base, which is in clear already. Turning the vault off
    // must notice that and not try to decrypt it.
    const std::string clair = test::lire_fichier(base);
    n = evenements().size();
    EXPECT_TRUE(coffre::desactiver(MDP, std::nullopt, base, dossier()));
    EXPECT_EQ(depuis(n), (Evts{{"ouverture", "mot de passe"}, {"coffre_desactive", ""}}));
    EXPECT_EQ(test::lire_fichier(base), clair);
    EXPECT_FALSE(coffre::actif(dossier()));
}

// ---------------------------------------------------------------- secrets stay secret

TEST_F(Coffre, AucunSecretEnClairDansLesFichiers) {
    // The vault in the data folder, as the program keeps it, and a backup.
    const fs::path base = chemins::chemin_bd();
    {
        auto c = bd::connexion(base);
        migrations_moteur::appliquer_migrations(c);
        remplir(c);
    }
    // Called without a folder from here on, so the default data folder is used, beside the
    // database.
    const std::string secours = coffre::creer(MDP);
    std::string maitre = *coffre::deverrouiller(MDP);
    // Leaves a failed attempt in the journal, to check that what was typed is not recorded: a
    // mistyped password is often close to the real one.
    coffre::deverrouiller("mauvais mot 123!", secours);
    coffre::chiffrer_base(base, maitre);
    EXPECT_TRUE(coffre::changer_mot_de_passe(MDP, std::nullopt, NOUVEAU_MDP));
    const std::string secours2 = *coffre::nouvelle_cle_secours(NOUVEAU_MDP);
    bd::CLE_SESSION.definir(maitre);
    {
        auto c = bd::connexion(base, false, maitre);
        const auto r = sauvegarde::sauvegarder_destinations(c, chemin("Sauvegardes"));
        // The backup must hold the vault file next to the encrypted data, because the copy could
        // not be opened without its envelopes.
        EXPECT_TRUE(fs::exists(r.principale->donnees.parent_path().parent_path() / "Configuration" / "coffre.json"));
    }

    // Every form in which a secret might leak: as typed, recovery keys with and without dashes,
    // and the master key in hex. The uppercase hex and raw byte forms are added below.
    std::vector<std::string> secrets = {MDP, NOUVEAU_MDP, "mauvais mot 123!", secours, secours2,
                                        coffre::normaliser_secours(secours), coffre::normaliser_secours(secours2),
                                        maitre};
    std::string majuscules = maitre;
    std::transform(majuscules.begin(), majuscules.end(), majuscules.begin(), [](char c) { return std::toupper(c); });
    secrets.push_back(majuscules);
    std::string brut;
    // The 32 raw bytes behind the 64 digits, which is how a key written in binary would appear.
    for (std::size_t i = 0; i < maitre.size(); i += 2) brut += static_cast<char>(std::stoi(maitre.substr(i, 2), nullptr, 16));
    secrets.push_back(brut);

    int fichiers = 0;
    // Goes through everything under the test's root, backups included, and not just the vault
    // folder.
    for (const auto& e : fs::recursive_directory_iterator(racine())) {
        if (!e.is_regular_file()) continue;
        ++fichiers;
        const std::string contenu = test::lire_fichier(e.path());
        for (const auto& s : secrets) EXPECT_EQ(contenu.find(s), std::string::npos) << e.path();
    }
    // Keeps the scan from passing by finding nothing: if the files moved elsewhere, an empty
    // search would look like success.
    EXPECT_GE(fichiers, 8);
}
