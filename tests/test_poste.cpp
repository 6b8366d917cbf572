/*
 * Checks what keeps two computers from writing to the same data: the identity of the workstation,
 * the marking of the last one that opened the database, the warning about synchronised folders,
 * and the lock file beside the data. The identity comes from the USERNAME and USER variables, so a
 * test plays another account by setting them. The marking lives in the database's config table,
 * while the lock is a JSON file that is taken, refreshed and removed. Time comes from horloge,
 * which the tests fix at noon on 2025-03-14 and move by hand. A lock's age runs from the moment
 * this computer first saw its present content, so tests must look at a lock, or record a past
 * sighting, before they let time go by.
 */
#include "support/verrou_poste.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/ouverture.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/plateforme/processus.h"
#include "moteur/stockage/config.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

using test::hote;
using test::MIDI;

// Goes through QString so that accented letters change case too, which a byte by byte conversion
// of UTF-8 would miss.
std::string majuscules(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

// The second half of the message about a change of workstation, the same whatever computer came
// before; the tests join it to the first sentence with a blank line.
const std::string TEXTE_TRANSPORT =
    "C'est correct de transporter vos données d'un ordinateur à l'autre — mais travaillez à un seul endroit à la "
    "fois.\n\nSi vous avez fait des factures sur l'autre ordinateur depuis, elles ne sont pas ici : reprenez la "
    "sauvegarde la plus récente avant de continuer, sinon vous risquez deux factures portant le même numéro.";

}  // namespace

// ------------------------------------------------------------ identity

class Identite : public test::EnvironnementTest {};

// USERNAME wins when it holds something; set but empty, it counts as absent and USER is read
// instead. The account keeps the case it was written in.
TEST_F(Identite, CompteParUsernamePuisUser) {
    setenv("USERNAME", "", 1);
    setenv("USER", "marie", 1);
    EXPECT_EQ(poste::identite().session, "marie");
    setenv("USERNAME", "Luc", 1);
    EXPECT_EQ(poste::identite().session, "Luc");
    unsetenv("USERNAME");
    unsetenv("USER");
    // With neither variable set, the account is an empty string and not an error, and the
    // computer's name is still filled in.
    const auto id = poste::identite();
    EXPECT_EQ(id.session, "");
    EXPECT_EQ(id.poste, hote());
    EXPECT_EQ(id.systeme, "Linux");
    // The dumps are compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(id.en_json().dump(), Json({{"poste", id.poste}, {"session", ""}, {"systeme", "Linux"}}).dump());
}

// Two identities match when computer and account are equal, ignoring case, accented letters
// included. The system plays no part: Windows and Linux under the same names are the same
// workstation.
TEST_F(Identite, MemePosteNomEtCompteSansCasse) {
    struct Cas {
        Json a;
        Json b;
        bool meme;
    };
    // A field that is missing, null or not a text counts as empty, so a computer named 5 equals an
    // empty object. An identity that is no object at all reads as empty too: the array differs
    // from "a" but null equals {}.
    const std::vector<Cas> cas{
        {{{"poste", "BUREAU"}, {"session", "Marie"}}, {{"poste", "bureau"}, {"session", "marie"}}, true},
        {{{"poste", "Bureau"}, {"session", "Marie"}, {"systeme", "Windows"}},
         {{"poste", "bureau"}, {"session", "marie"}, {"systeme", "Linux"}}, true},
        {{{"poste", "bureau"}, {"session", "marie"}}, {{"poste", "bureau"}, {"session", "luc"}}, false},
        {{{"poste", "bureau"}, {"session", "marie"}}, {{"poste", "atelier"}, {"session", "marie"}}, false},
        {{{"poste", "inconnu"}, {"session", "x"}}, {{"poste", "inconnu"}, {"session", "X"}}, true},
        {{{"poste", "ÉTÉ"}, {"session", ""}}, {{"poste", "été"}}, true},
        {Json::object(), nullptr, true},
        {{{"poste", 5}, {"session", nullptr}}, Json::object(), true},
        {Json::array(), {{"poste", "a"}}, false},
    };
    for (const auto& c : cas) {
        // Compared both ways round, because the answer must not depend on which of the two is the
        // stored one.
        EXPECT_EQ(poste::_meme_poste(c.a, c.b), c.meme) << c.a.dump() << " / " << c.b.dump();
        EXPECT_EQ(poste::_meme_poste(c.b, c.a), c.meme) << c.b.dump() << " / " << c.a.dump();
    }
}

// ------------------------------------------------------------ last workstation

class DernierPoste : public test::EnvironnementTest {
protected:
    // The account and the clock are fixed so that the marking written by a start can be compared
    // to the letter.
    void SetUp() override {
        EnvironnementTest::SetUp();
        setenv("USERNAME", "marie", 1);
        horloge::fixer(MIDI);
    }
    // The commit makes the marking look like one left by an earlier start, with no transaction
    // still open when the check begins.
    void marquer(bd::Connexion& c, const Json& v) {
        config::ecrire(c, poste::CLE_POSTE, v);
        c.commit();
    }
};

TEST_F(DernierPoste, PremierDemarrageMarqueSansChangement) {
    auto c = nouvelle_base();
    const auto r = poste::verifier_et_marquer(c);
    EXPECT_FALSE(r.change);
    EXPECT_FALSE(r.precedent);
    EXPECT_FALSE(r.date);
    EXPECT_EQ(poste::message_changement(r), "");
    // The check commits its own marking: nothing is left pending on this connection, and the
    // second connection opened below can already read it.
    EXPECT_FALSE(c.transaction_ouverte());
    auto autre = bd::connexion(chemin("donnees.db"), true);
    EXPECT_EQ(config::lire(autre, poste::CLE_POSTE).dump(),
              Json({{"poste", hote()}, {"session", "marie"}, {"systeme", "Linux"}, {"date", "2025-03-14 12:00"}})
                  .dump());
}

// The case and the system differ, yet this is the same workstation. The result still reports the
// old name and date as they were stored, while the stored date moves on to the present noon.
TEST_F(DernierPoste, MemePosteAutreCasseDateAvance) {
    auto c = nouvelle_base();
    marquer(c, {{"poste", majuscules(hote())}, {"session", "MARIE"}, {"systeme", "Windows"}, {"date", "2025-03-01 08:15"}});
    const auto r = poste::verifier_et_marquer(c);
    EXPECT_FALSE(r.change);
    EXPECT_EQ(r.precedent, majuscules(hote()));
    EXPECT_EQ(r.date, "2025-03-01 08:15");
    EXPECT_EQ(config::lire(c, poste::CLE_POSTE)["date"], "2025-03-14 12:00");
}

TEST_F(DernierPoste, AutreCompteOuAutreOrdinateur) {
    struct Cas {
        Json marquage;
        std::string message;
    };
    // Another account on the same computer is a change as much as another computer is, though the
    // message names the computer alone. "2025-03-01 08:15" is shown as "le 2025-03-01 à 08 h 15";
    // without a date the parenthesis disappears, and a missing or empty name becomes "un autre
    // ordinateur".
    const std::vector<Cas> cas{
        {{{"poste", hote()}, {"session", "luc"}, {"date", "2025-03-01 08:15"}},
         "Ces données ont été utilisées sur « " + hote() + " » (le 2025-03-01 à 08 h 15)."},
        {{{"poste", "PORTABLE-LUC"}, {"session", "marie"}, {"systeme", "Windows"}, {"date", "2025-02-28 17:42"}},
         "Ces données ont été utilisées sur « PORTABLE-LUC » (le 2025-02-28 à 17 h 42)."},
        {{{"session", "quelqu'un"}}, "Ces données ont été utilisées sur « un autre ordinateur »."},
        {{{"poste", ""}, {"session", "x"}, {"date", ""}}, "Ces données ont été utilisées sur « un autre ordinateur »."},
    };
    for (const auto& k : cas) {
        // The distance from the first case gives its index, so the bases are d0.db to d3.db and no
        // marking passes from one case to the next.
        auto c = nouvelle_base(("d" + std::to_string(&k - cas.data()) + ".db"));
        marquer(c, k.marquage);
        const auto r = poste::verifier_et_marquer(c);
        EXPECT_TRUE(r.change) << k.marquage.dump();
        EXPECT_EQ(poste::message_changement(r), k.message + "\n\n" + TEXTE_TRANSPORT);
        // The marking is replaced by this workstation at every start.
        EXPECT_EQ(config::lire(c, poste::CLE_POSTE)["session"], "marie");
    }
}

// The first three values are valid JSON but no object, and the last does not parse. All of them
// make the check throw rather than be taken for a first start, which would overwrite them.
TEST_F(DernierPoste, MarquageIllisibleEchoueSansEcrire) {
    for (const std::string stocke : {"[1, 2]", "\"texte\"", "12", "{pas du json"}) {
        auto c = nouvelle_base("illisible.db");
        // Written by SQL because marquer takes a Json value and could not store the broken text of
        // the last case.
        c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES (?, ?)", {poste::CLE_POSTE, stocke});
        c.commit();
        EXPECT_ANY_THROW(poste::verifier_et_marquer(c)) << stocke;
        // Drops whatever the interrupted check may have left pending, so the value read next is
        // the one really stored.
        c.rollback();
        EXPECT_EQ(c.valeur("SELECT valeur FROM config WHERE cle = ?", {poste::CLE_POSTE}).texte(), stocke);
        // The connection is closed before its file is removed, since the next turn creates a base
        // under the same name.
        c.fermer();
        fs::remove(chemin("illisible.db"));
    }
}

// An empty text, object or array and a null are all read as no marking, hence a first start. The
// array shows the limit: empty it passes, while [1, 2] makes the check throw.
TEST_F(DernierPoste, MarquageVideCommeAbsent) {
    for (const Json& vide : {Json(""), Json::object(), Json(nullptr), Json::array()}) {
        auto c = nouvelle_base("vide.db");
        marquer(c, vide);
        const auto r = poste::verifier_et_marquer(c);
        EXPECT_FALSE(r.change) << vide.dump();
        EXPECT_FALSE(r.precedent);
        c.fermer();
        fs::remove(chemin("vide.db"));
    }
}

// The message hangs on the change flag alone: a previous computer and a date do not bring it out.
TEST_F(DernierPoste, MessageVideSansChangement) {
    poste::ResultatPoste r;
    r.precedent = "AILLEURS";
    r.date = "2025-01-01 00:00";
    EXPECT_EQ(poste::message_changement(r), "");
}

// ------------------------------------------------------------ cloud folders

TEST(Nuage, ServiceReconnuParDossier) {
    struct Cas {
        std::optional<std::string> chemin;
        std::optional<std::string> service;
    };
    // The path is cut at both kinds of slash and whole folder names are compared, ignoring case
    // and outer spaces. A name may go on after a dash, as in "OneDrive - Entreprise" or
    // "Dropbox-Perso", but not after a mere space: "Dropbox Transport" is an ordinary folder, and
    // so is "Synchro". When two services appear, the one nearest the root is reported, so
    // "C:\\OneDrive\\Dropbox\\x" gives OneDrive.
    const std::vector<Cas> cas{
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"C:\\Users\\marie\\OneDrive\\Zelo", "OneDrive"},
        {"C:/Users/marie/OneDrive/Zelo", "OneDrive"},
        {"C:/Users/marie/OneDrive/Zelo/", "OneDrive"},
        {"C:\\Users\\marie\\OneDrive - Entreprise\\x", "OneDrive"},
        {"C:\\Users\\marie\\ONEDRIVE - ENTREPRISE", "OneDrive"},
        {"D:\\Dropbox-Perso\\Compta", "Dropbox"},
        {"D:\\  Dropbox  \\Compta", "Dropbox"},
        {"D:\\Clients\\Dropbox Transport\\factures", std::nullopt},
        {"/home/marie/Syncthing/zelo", "Syncthing"},
        {"/home/marie/MEGAsync/zelo", "MEGA"},
        {"/home/marie/Sync-Travail", "un service de synchronisation"},
        {"/home/marie/Synchro", std::nullopt},
        {"/home/marie/pCloud Drive/zelo", std::nullopt},
        {"/home/marie/pcloud/zelo", "pCloud"},
        {"C:\\OneDrive\\Dropbox\\x", "OneDrive"},
        {"C:\\Dropbox\\OneDrive\\x", "Dropbox"},
        {"\\\\serveur\\Nextcloud\\compta", "Nextcloud"},
        {"\\\\serveur\\partage\\compta", std::nullopt},
        {"G:\\My Drive\\Zelo", "Google Drive"},
        {"G:\\Google Drive - moi\\Zelo", "Google Drive"},
        {"C:\\Users\\m\\iCloudDrive\\Zelo", "iCloud"},
        {"/Users/m/Library/Mobile Documents/com~apple~CloudDocs/iCloud Drive/x", "iCloud"},
        {"C:\\Box Sync\\x", "Box"},
        {"C:\\Users\\marie\\AppData\\Local\\Zelo", std::nullopt},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(poste::dossier_synchronise(c.chemin), c.service) << c.chemin.value_or("<rien>");
    }
    // A file system path is accepted as well as an optional text.
    EXPECT_EQ(poste::dossier_synchronise(fs::path("/home/x/Dropbox/y")), "Dropbox");
}

// The second argument tells a backup folder, which is praised, from a working folder, which gets
// the warning. Left out, it means the working folder.
TEST(Nuage, DeuxTons) {
    EXPECT_EQ(poste::message_nuage("Dropbox", true),
              "Bon choix : une copie dans Dropbox vous protège même d'un vol ou d'un feu.\n\n"
              "Rappel : c'est la sauvegarde qui va dans le nuage, jamais le dossier de travail.");
    // This is the wording that "Sync-Travail" gives above; it has to read well in both places
    // where the message puts the service's name.
    EXPECT_EQ(poste::message_nuage("un service de synchronisation"),
              "⚠ Ce dossier est synchronisé par un service de synchronisation.\n\n"
              "Vos données de travail ne doivent jamais vivre dans un dossier synchronisé : pendant que vous "
              "facturez, le service copie le fichier en arrière-plan et peut l'abîmer — souvent sans que ça "
              "paraisse avant des semaines.\n\n"
              "La bonne façon : gardez vos données là où Zelo les a mises, et envoyez vos sauvegardes dans "
              "un service de synchronisation. Vous avez alors le meilleur des deux : rapidité et protection.");
}

// ------------------------------------------------------------ opening lock

class Verrou : public test::VerrouPoste {};

TEST_F(Verrou, FichierExactSurUneLigne) {
    // USERNAME would win over USER, so it has to go for the accented name to be used. That name
    // must reach the file as plain UTF-8, not as escapes.
    unsetenv("USERNAME");
    setenv("USER", "Hélène", 1);
    EXPECT_EQ(poste::_fichier_verrou(bd_), fichier());
    ASSERT_TRUE(poste::poser_verrou(bd_));
    // The run that wrote it comes last: its machine and boot as fingerprints,
    // its process, when that process started, its jeton and the process
    // table its number belongs to; then that it holds its byte on the
    // company's folder.
    const poste::Execution x = poste::execution();
    EXPECT_EQ(x.processus, static_cast<std::int64_t>(getpid()));
    EXPECT_EQ(x.machine.size(), 32u);
    EXPECT_EQ(x.amorce.size(), 32u);
    EXPECT_FALSE(x.lancement.empty());
    EXPECT_EQ(x.jeton.size(), 16u);
    // The whole text is compared, so the order of the keys and the spacing count too. Of the two
    // times, "depuis" stops at the minute because people read it in the message, while "vu" goes
    // to the second.
    EXPECT_EQ(test::lire_fichier(fichier()), "{\"poste\": \"" + hote() +
                                                 "\", \"session\": \"Hélène\", \"systeme\": \"Linux\", "
                                                 "\"depuis\": \"2025-03-14 12:00\", \"vu\": \"2025-03-14T12:00:00\", "
                                                 "\"execution\": {\"machine\": \"" + x.machine + "\", \"amorce\": \"" +
                                                 x.amorce + "\", \"processus\": " + std::to_string(x.processus) +
                                                 ", \"lancement\": \"" + x.lancement + "\", \"jeton\": \"" + x.jeton +
                                                 "\", \"espace\": \"" + x.espace + "\"}, \"dossier\": true}");
    // This is the form of Linux's link to a process namespace. A process number means something
    // only inside its own namespace, so the number alone could point to another process.
    EXPECT_TRUE(x.espace.starts_with("pid:[")) << x.espace;
    // Neither the machine's identifier nor the boot's is written as it is.
    EXPECT_EQ(test::lire_fichier(fichier()).find(plateforme::identifiant_machine()), std::string::npos);
    EXPECT_EQ(test::lire_fichier(fichier()).find(plateforme::identifiant_amorce()), std::string::npos);
    // A refresh rewrites both times.
    horloge::fixer(QDateTime(QDate(2025, 3, 14), QTime(14, 5, 9)));
    // The clock now says 14:05:09, which gives 14:05 in "depuis" and the full time in "vu": a
    // refresh does not keep the hour of the first take.
    poste::rafraichir_verrou(bd_);
    const auto v = poste::lire_verrou(bd_);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["depuis"], "2025-03-14 14:05");
    EXPECT_EQ((*v)["vu"], "2025-03-14T14:05:09");
    // Nothing but the lock is left in the folder.
    EXPECT_EQ(entrees(), 1);
}

TEST_F(Verrou, Etats) {
    struct Cas {
        std::optional<std::string> contenu;  // absent: no file
        // A lock is free to take when there is none, when it cannot be read, when it is ours or
        // when it is stale. Being ours and being stale are told apart, and both can be true at
        // once.
        bool libre, moi, perime;
        Json poste, depuis;
        int vu_depuis = -1;  // seconds since this computer first saw it unchanged; -1: never seen
    };
    // Writes the system as Windows although the tests run on Linux, so the cases that count as
    // ours also show that the system is not compared.
    const auto lock = [&](const std::string& p, const std::string& s, const std::string& vu) {
        return json_texte(Json{{"poste", p}, {"session", s}, {"systeme", "Windows"}, {"depuis", "2025-03-14 11:50"}, {"vu", vu}});
    };
    // The limit is 900 seconds unchanged: at 900 another computer's lock is alive, at 901 it is
    // stale. An empty object is a lock without a moment, hence stale, whereas text that is no JSON
    // object is not stale but simply free. A moment with an offset or in another date order makes
    // the lock stale even when seen just now; a moment without seconds, or with a space and a
    // fraction, is accepted.
    const std::vector<Cas> cas{
        {std::nullopt, true, false, false, nullptr, nullptr},
        {"pas du json", true, false, false, nullptr, nullptr},
        {"[1, 2]", true, false, false, nullptr, nullptr},
        {"42", true, false, false, nullptr, nullptr},
        {"{\"poste\": \"AILL", true, false, false, nullptr, nullptr},
        {"{}", true, false, true, nullptr, nullptr},
        {lock(majuscules(hote()), "MARIE", il_y_a(60)), true, true, false, majuscules(hote()), "2025-03-14 11:50"},
        {lock(hote(), "marie", il_y_a(3600)), true, true, true, hote(), "2025-03-14 11:50", 3600},
        {lock(hote(), "luc", il_y_a(60)), false, false, false, hote(), "2025-03-14 11:50"},
        {lock("AILLEURS", "marie", il_y_a(900)), false, false, false, "AILLEURS", "2025-03-14 11:50", 900},
        {lock("AILLEURS", "marie", il_y_a(901)), true, false, true, "AILLEURS", "2025-03-14 11:50", 901},
        // Its holder's clock says nothing: an hour behind and seen just now,
        // it is alive; an hour ahead and unchanged for 16 minutes, stale.
        {lock("AILLEURS", "marie", il_y_a(3600)), false, false, false, "AILLEURS", "2025-03-14 11:50"},
        {lock("AILLEURS", "marie", il_y_a(-3600)), true, false, true, "AILLEURS", "2025-03-14 11:50", 960},
        {lock("AILLEURS", "marie", "2025-03-14T11:59:00+00:00"), true, false, true, "AILLEURS", "2025-03-14 11:50"},
        {lock("AILLEURS", "marie", "14/03/2025 11:59"), true, false, true, "AILLEURS", "2025-03-14 11:50"},
        {lock("AILLEURS", "marie", "2025-03-14T11:59"), false, false, false, "AILLEURS", "2025-03-14 11:50"},
        {lock("AILLEURS", "marie", "2025-03-14 11:59:30.250"), false, false, false, "AILLEURS", "2025-03-14 11:50"},
        // Far larger than a lock: never read whole, unreadable.
        {lock("AILLEURS", "marie", il_y_a(60)) + std::string(64 * 1024, ' '), true, false, false, nullptr, nullptr},
    };
    for (const auto& c : cas) {
        std::error_code ec;
        fs::remove(fichier(), ec);
        if (c.contenu) ecrire(*c.contenu);
        // Records a past sighting of the content just written. Without it, etat_verrou below meets
        // the lock for the first time and its age starts at zero, whatever its "vu" says.
        if (c.vu_depuis >= 0) vu_il_y_a(c.vu_depuis);
        const auto e = poste::etat_verrou(bd_);
        const std::string quoi = c.contenu.value_or("<aucun>");
        EXPECT_EQ(e.libre, c.libre) << quoi;
        EXPECT_EQ(e.moi, c.moi) << quoi;
        EXPECT_EQ(e.perime, c.perime) << quoi;
        EXPECT_EQ(e.poste, c.poste) << quoi;
        EXPECT_EQ(e.depuis, c.depuis) << quoi;
        // Reading never writes.
        EXPECT_EQ(fs::exists(fichier()), c.contenu.has_value());
        if (c.contenu) {
            // Judging a lock must not count as touching it: even an unreadable file is left byte
            // for byte as it was.
            EXPECT_EQ(test::lire_fichier(fichier()), *c.contenu);
        }
    }
}

TEST_F(Verrou, PerimeSansMomentLisible) {
    struct Cas {
        Json vu;
        bool perime;
    };
    // Only the form counts here: the holder's clock is never compared with ours.
    const std::vector<Cas> cas{
        {il_y_a(0), false},  {il_y_a(901), false}, {il_y_a(-3600), false}, {"2025-03-14T11:44:59.999", false},
        {"", true},          {nullptr, true},      {12, true},
        {"2025-02-30T12:00:00", true},             {"2025-03-14T11:59:59Z", true},
        {"14/03/2025 11:59", true},                {"2025-03-14", false},
    };
    // A readable moment is not stale here however old or far ahead it is; one that cannot be read
    // is. February 30 does not exist and a final Z is refused, while a date without a time passes.
    for (const auto& c : cas) {
        EXPECT_EQ(poste::verrou_perime(Json{{"vu", c.vu}}), c.perime) << c.vu.dump();
    }
    // A lock without the field is treated like one where it is null or empty.
    EXPECT_TRUE(poste::verrou_perime(Json::object()));
}

// A lock is judged by its own refresh as this computer sees it: a live
// computer whose clock is 21 minutes behind stays alive while it refreshes
// its lock, and goes stale 15 minutes after its last refresh seen here; a
// lock dated far in the future goes stale the same way.
TEST_F(Verrou, PerimeSelonLesRafraichissementsVusDIci) {
    // Plays a refresh by the other computer: our clock goes to the given minute, while the lock
    // carries the time of the other's own clock. The new text is what shows that its holder is
    // alive.
    const auto ecrire_a = [&](int minutes, const QDateTime& horloge_de_l_autre) {
        horloge::fixer(MIDI.addSecs(60 * minutes));
        ecrire(Json{{"poste", "AILLEURS"}, {"session", "luc"},
                    {"vu", horloge_de_l_autre.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString()}});
    };
    // Asking for the state is also how this computer sees the lock, so a first call on new content
    // starts the count of its age.
    const auto perime_a = [&](int minutes) {
        horloge::fixer(MIDI.addSecs(60 * minutes));
        return poste::etat_verrou(bd_).perime;
    };
    // At minute 0 the lock says 11:39 and at minute 20 it says 11:59, 21 minutes behind ours each
    // time. Compared with our clock it would look stale from the start; the refreshes every 5
    // minutes keep it alive, including 4 minutes after each.
    for (int m = 0; m <= 20; m += 5) {
        ecrire_a(m, MIDI.addSecs(60 * (m - 21)));
        EXPECT_FALSE(perime_a(m)) << m;
        EXPECT_FALSE(perime_a(m + 4)) << m;
    }
    // The last refresh was seen at minute 20: minute 35 is 900 seconds later, still alive, and
    // minute 36 is 960 seconds later, stale.
    EXPECT_FALSE(perime_a(35));
    EXPECT_TRUE(perime_a(36));
    // Since the lock is stale, the take succeeds without being forced.
    EXPECT_EQ(poste::prendre_verrou(bd_), poste::Prise::prise);

    fs::remove(fichier());
    ecrire_a(40, QDateTime(QDate(2099, 1, 1), QTime(0, 0)));
    // This first look starts the count at minute 40, so the limit falls at minute 55. Without it,
    // the call for minute 55 would be the first sighting and minute 56 would still find the lock
    // alive.
    EXPECT_FALSE(perime_a(40));
    EXPECT_FALSE(perime_a(55));
    EXPECT_TRUE(perime_a(56));
    // Nothing but the lock beside the data.
    EXPECT_EQ(entrees(), 1);
}

// This computer's date and time set ahead or back while another computer
// holds the lock: only the time that really passed counts. The other
// computer refreshes every 5 minutes until minute `fin`; this one's clock
// is moved by `saut` seconds at minute 7.
TEST_F(Verrou, UnSautDeNotreHorlogeNeChangePasLAgeDuVerrou) {
    struct Cas {
        qint64 saut;
        int fin;             // the other computer's last refresh
        int dernier_vivant;  // last minute (as really passed) it is still alive
    };
    // The lock outlives its last refresh by 15 minutes: 15 gives 30, 5 gives 20 and 0 gives 15.
    // With a last refresh at 15, others follow the jump of minute 7; with 5 or 0, the jump falls
    // in the silence itself, where a plain difference of clock times would be two hours off.
    for (const Cas c : {Cas{2 * 3600, 15, 30}, Cas{-2 * 3600, 15, 30}, Cas{2 * 3600, 5, 20}, Cas{-2 * 3600, 0, 15}}) {
        SCOPED_TRACE(std::to_string(c.saut) + " s, dernier rafraîchissement à " + std::to_string(c.fin));
        std::error_code ec;
        fs::remove(fichier(), ec);
        // The clock is released before it is fixed again, so that the jump of the case before does
        // not weigh on this one.
        horloge::liberer();
        horloge::fixer(MIDI);
        bool saute = false;
        for (int minute = 0; minute <= c.dernier_vivant + 1; ++minute) {
            if (minute == 7) {
                // A jump changes the date without any time passing, whereas the call to fixer that
                // ends the loop stands for a minute that really went by. The test rests on that
                // difference.
                horloge::sauter(c.saut);
                saute = true;
            }
            if (minute % 5 == 0 && minute <= c.fin) {
                ecrire(Json{{"poste", "AILLEURS"}, {"session", "luc"}, {"vu", il_y_a(-60 * minute)}});
            }
            const poste::EtatVerrou etat = poste::etat_verrou(bd_);
            // With a last refresh at minute 5, minute 20 is still alive at 900 seconds and minute
            // 21 is stale, whichever way the clock jumped.
            EXPECT_EQ(etat.perime, minute > c.dernier_vivant) << "minute " << minute << (saute ? " (après le saut)" : "");
            // For another computer's lock, free and stale go together: the jump must neither
            // release a live lock nor hold back a dead one.
            EXPECT_EQ(etat.libre, etat.perime) << "minute " << minute;
            horloge::fixer(horloge::maintenant().addSecs(60));
        }
    }
}

TEST_F(Verrou, Textes) {
    poste::EtatVerrou vivant;
    vivant.libre = false;
    vivant.poste = "PORTABLE-LUC";
    vivant.depuis = "2025-03-14 10:05";
    // The stored "2025-03-14 10:05" is shown as "2025-03-14 à 10 h 05". This text sends the user
    // to wait or to open for consultation.
    EXPECT_EQ(poste::message_verrou(vivant),
              "⚠ L'ordinateur « PORTABLE-LUC » utilise ces données en ce moment depuis 2025-03-14 à 10 h 05.\n\n"
              "Deux personnes qui écrivent en même temps peuvent abîmer le fichier — c'est pour ça qu'on vous "
              "arrête ici.\n\n"
              "Attendez que l'autre poste ait terminé, ou ouvrez en consultation : vous pourrez tout regarder et "
              "imprimer, mais rien modifier.");
    // A stale lock gets the other text, which lets the user go on. No name is set here, so the
    // message falls back on "un autre ordinateur".
    poste::EtatVerrou vide;
    vide.perime = true;
    EXPECT_EQ(poste::message_verrou(vide),
              "L'ordinateur « un autre ordinateur » avait ouvert ces données, mais il ne donne plus signe de vie "
              "depuis un bon moment — il a probablement été éteint ou a planté.\n\n"
              "Vous pouvez continuer. Assurez-vous seulement que personne ne travaille dedans en ce moment.");
    // An empty date takes away the whole "depuis" part, not just the date.
    vivant.poste = "";
    vivant.depuis = "";
    const std::string debut = "⚠ L'ordinateur « un autre ordinateur » utilise ces données en ce moment.\n\n";
    EXPECT_EQ(poste::message_verrou(vivant).substr(0, debut.size()), debut);
}

TEST_F(Verrou, VerrouVideEstPerimeEtAnonyme) {
    // The file holds a valid object, so there is a lock, but one with neither name nor moment: it
    // belongs to nobody, is stale and may be taken.
    ecrire("{}");
    const auto e = poste::etat_verrou(bd_);
    EXPECT_TRUE(e.libre && e.perime && !e.moi);
    const std::string debut = "L'ordinateur « un autre ordinateur » avait ouvert ces données, mais";
    EXPECT_EQ(poste::message_verrou(e).substr(0, debut.size()), debut);
}

TEST_F(Verrou, RetraitSeulementDuNotreOuIllisible) {
    // The account is the same as ours and the computer is not, which is enough for the lock to
    // stay.
    const Json autre{{"poste", "AILLEURS"}, {"session", "marie"}, {"vu", il_y_a(10)}};
    ecrire(autre);
    poste::retirer_verrou(bd_);
    EXPECT_EQ(test::lire_fichier(fichier()), json_texte(autre));

    ecrire("illisible{");
    // An unreadable lock names no holder, so it is cleared away rather than left behind.
    poste::retirer_verrou(bd_);
    EXPECT_FALSE(fs::exists(fichier()));

    // The file is already gone: removing nothing is no error.
    EXPECT_NO_THROW(poste::retirer_verrou(bd_));

    ASSERT_TRUE(poste::poser_verrou(bd_));
    // The lock was written under "marie"; the change of case must not make it look like somebody
    // else's.
    setenv("USERNAME", "MARIE", 1);
    poste::retirer_verrou(bd_);
    EXPECT_FALSE(fs::exists(fichier()));
}

TEST_F(Verrou, EcritureImpossibleRendFaux) {
    // A folder standing where the file should be.
    fs::create_directories(fichier() / "x");
    // The folder holds an entry "x", so it can be neither replaced by a file nor deleted as an
    // empty folder. Posing answers false, and the two calls that follow give up without throwing.
    EXPECT_FALSE(poste::poser_verrou(bd_));
    EXPECT_NO_THROW(poste::rafraichir_verrou(bd_));
    EXPECT_NO_THROW(poste::retirer_verrou(bd_));
    EXPECT_TRUE(fs::is_directory(fichier()));
    // A folder that does not exist.
    const fs::path ailleurs = chemin("absent/donnees.db");
    EXPECT_FALSE(poste::poser_verrou(ailleurs));
    // A failed attempt must not create the missing folder on its way.
    EXPECT_FALSE(fs::exists(ailleurs.parent_path()));
}

TEST_F(Verrou, RafraichirNeReprendPasUnVerrouVivantDAutrui) {
    const Json autre{{"poste", "AILLEURS"}, {"session", "luc"}, {"depuis", "2025-03-14 11:58"}, {"vu", il_y_a(60)}};
    ecrire(autre);
    // The lock is alive, so the refresh leaves it as it is. This call is also the first sighting,
    // from which its age is counted.
    poste::rafraichir_verrou(bd_);
    EXPECT_EQ(test::lire_fichier(fichier()), json_texte(autre));
    // Once that lock is stale, the refresh takes it back.
    horloge::fixer(MIDI.addSecs(20 * 60));
    // Seen at 12:00 and unchanged at 12:20, the lock is 1200 seconds old, past the limit of 900.
    poste::rafraichir_verrou(bd_);
    EXPECT_TRUE(poste::etat_verrou(bd_).moi);
    // "Open anyway" replaces another computer's live lock.
    ecrire(Json{{"poste", "AILLEURS"}, {"session", "luc"}, {"vu", MIDI.addSecs(20 * 60).toString(Qt::ISODate).toStdString()}});
    // poser_verrou does not ask who holds the lock, unlike prendre_verrou without its second
    // argument.
    ASSERT_TRUE(poste::poser_verrou(bd_));
    EXPECT_TRUE(poste::etat_verrou(bd_).moi);
}

TEST_F(Verrou, PrendreSeulementUnVerrouLibre) {
    struct Cas {
        std::optional<std::string> contenu;  // absent: no file
        poste::Prise attendu;
        int vu_depuis = -1;  // seconds since this computer first saw it; -1: never
    };
    const auto lock = [](const std::string& p, const std::string& s, const std::string& vu) {
        return json_texte(Json{{"poste", p}, {"session", s}, {"systeme", "Windows"}, {"depuis", "2025-03-14 11:50"}, {"vu", vu}});
    };
    // Content that cannot be read, or that is far too large for a lock, does not stop a take. The
    // two locks of "luc" differ by their sighting: one unchanged here for an hour is taken over,
    // one seen now for the first time is respected.
    const std::vector<Cas> cas{
        {std::nullopt, poste::Prise::prise},
        {"illisible{", poste::Prise::prise},
        {std::string(70 * 1024, 'x'), poste::Prise::prise},
        {lock(hote(), "marie", il_y_a(60)), poste::Prise::prise},
        {lock("AILLEURS", "luc", il_y_a(3600)), poste::Prise::prise, 3600},
        {lock("AILLEURS", "luc", il_y_a(60)), poste::Prise::occupe},
    };
    for (const auto& c : cas) {
        std::error_code ec;
        fs::remove(fichier(), ec);
        if (c.contenu) ecrire(*c.contenu);
        if (c.vu_depuis >= 0) vu_il_y_a(c.vu_depuis);
        // Cut to 60 bytes to keep the 70 KB case out of the failure messages.
        const std::string quoi = c.contenu.value_or("<aucun>").substr(0, 60);
        EXPECT_EQ(poste::prendre_verrou(bd_), c.attendu) << quoi;
        if (c.attendu == poste::Prise::prise) {
            EXPECT_TRUE(poste::etat_verrou(bd_).moi) << quoi;
        } else {
            // A refused take must leave the holder's lock untouched, byte for byte.
            EXPECT_EQ(test::lire_fichier(fichier()), *c.contenu) << quoi;
            // Opening anyway takes it.
            EXPECT_EQ(poste::prendre_verrou(bd_, true), poste::Prise::prise);
            EXPECT_TRUE(poste::etat_verrou(bd_).moi);
        }
        // However the take went, no guard or temporary file stays beside the lock.
        EXPECT_EQ(entrees(), 1) << quoi;
    }
    fs::remove(fichier());
    fs::create_directories(fichier() / "x");
    // A lock that cannot be written is reported as a failure, not as held by someone, for waiting
    // would change nothing.
    EXPECT_EQ(poste::prendre_verrou(bd_), poste::Prise::echec);
}

TEST_F(Verrou, LeRafraichissementApprendQueLeVerrouAEteRepris) {
    ASSERT_TRUE(poste::poser_verrou(bd_));
    EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::garde);
    // This computer slept; another one took the lock over as stale.
    const Json autre{{"poste", "AILLEURS"}, {"session", "luc"}, {"depuis", "2025-03-14 12:00"}, {"vu", il_y_a(0)}};
    ecrire(autre);
    // The refresh sees a live lock that is no longer ours: it reports the loss and does not write
    // over it. The answer stays the same for as long as that lock lives.
    EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::perdu);
    EXPECT_EQ(test::lire_fichier(fichier()), json_texte(autre));
    EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::perdu);
    // That computer went silent in turn: the lock comes back, and the window
    // still learns that another computer had the data meanwhile.
    horloge::fixer(MIDI.addSecs(20 * 60));
    // Unchanged for 20 minutes since it was first seen, the other lock is stale and is taken back.
    // "repris" is said once; the next refresh is an ordinary "garde".
    EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::repris);
    EXPECT_TRUE(poste::etat_verrou(bd_).moi);
    EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::garde);
    // A lock that vanished is written anew.
    fs::remove(fichier());
    // Nobody else was seen holding the lock in between, so this counts as kept and not as taken
    // back.
    EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::garde);
    EXPECT_TRUE(poste::etat_verrou(bd_).moi);
    fs::remove(fichier());
    fs::create_directories(fichier() / "x");
    EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::echec);
}

namespace {

// Starts `n` processes, each a computer of its own, that call `prendre` at
// the same instant; returns how many took the lock and which one the file names.
struct Course {
    // A child that fails or dies is in neither count, so the two add up to the number of processes
    // only when every one ended normally with one of these answers.
    int gagnants = 0;
    int occupes = 0;
    std::string nomme;
};

Course courir(const fs::path& bd, int n) {
    // A common instant slightly ahead leaves time to start all the children before the first one
    // tries. It is read on the steady clock, which the horloge of the tests does not move.
    const auto depart = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    // Each one runs on until all have tried (a run that ended no longer
    // holds anything): it says when it has tried, then waits for the end
    // of `liberation`.
    int essaye[2];
    int liberation[2];
    EXPECT_EQ(pipe(essaye), 0);
    EXPECT_EQ(pipe(liberation), 0);
    std::vector<pid_t> enfants;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(essaye[0]);
            // Needed for the wait below: a child that kept its own copy of the writing end would
            // never see the end of that pipe.
            close(liberation[1]);
            // An account of its own makes each child a different holder, although all share one
            // computer name; with the same account, each would find the lock already its own. The
            // change stays in the child.
            setenv("USERNAME", ("poste" + std::to_string(i)).c_str(), 1);
            // Spins instead of sleeping, so that the children set off together rather than as the
            // system wakes them.
            while (std::chrono::steady_clock::now() < depart) {
            }
            const poste::Prise prise = poste::prendre_verrou(bd);
            const char un = 1;
            (void)!write(essaye[1], &un, 1);
            char rien = 0;
            // Blocks until the parent closes its writing end, when read returns 0. A read cut
            // short by a signal is started again.
            while (read(liberation[0], &rien, 1) < 0 && errno == EINTR) {
            }
            // Leaves without running the exit handlers or flushing the buffers copied from the
            // test process; the answer travels as the exit code.
            _exit(static_cast<int>(prise));
        }
        enfants.push_back(pid);
    }
    // The parent drops its own writing end, so that the loop below meets the end of the pipe, and
    // does not hang, if a child dies before it has reported.
    close(essaye[1]);
    close(liberation[0]);
    // One byte comes from each child that has tried; the loop ends at n bytes, or earlier when no
    // writer is left.
    for (int lus = 0; lus < n;) {
        char un = 0;
        const ssize_t r = read(essaye[0], &un, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        ++lus;
    }
    close(essaye[0]);
    // Closing the last writing end lets all the children go. It must come after the loop, or a
    // winner could end while others are still trying, and its lock could then be taken from it.
    close(liberation[1]);
    Course c;
    for (const pid_t pid : enfants) {
        int statut = 0;
        waitpid(pid, &statut, 0);
        // A child killed by a signal gives -1, which matches no answer.
        const int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
        c.gagnants += code == static_cast<int>(poste::Prise::prise);
        c.occupes += code == static_cast<int>(poste::Prise::occupe);
    }
    // Read once all the children have ended; _exit removed no lock, so the file still names the
    // winner. The name stays empty if there is no readable lock.
    if (const auto v = poste::lire_verrou(bd)) c.nomme = (*v)["session"].get<std::string>();
    return c;
}

}  // namespace

TEST_F(Verrou, DeuxDemarragesSimultanesNeTiennentJamaisTousDeuxLeVerrou) {
    constexpr int N = 6;
    // The 15 rounds alternate: 8 start without a lock and 7 with a stale one, because creating a
    // lock and replacing one are different races.
    for (int tour = 0; tour < 15; ++tour) {
        std::error_code ec;
        fs::remove(fichier(), ec);
        // Free, then a stale lock of another computer that every one takes over.
        if (tour % 2 == 1) {
            ecrire(Json{{"poste", "AILLEURS"}, {"session", "luc"}, {"vu", il_y_a(3600)}});
            vu_il_y_a(3600);
        }
        const Course c = courir(bd_, N);
        // No winner would be as wrong as two: the losers must give way to somebody.
        EXPECT_EQ(c.gagnants, 1) << "tour " << tour;
        EXPECT_EQ(c.occupes, N - 1) << "tour " << tour;
        // The file names one of the racers, so the stale "luc" is really gone.
        EXPECT_TRUE(c.nomme.starts_with("poste")) << "tour " << tour;
        EXPECT_EQ(entrees(), 1);
    }
}

// A taker that died in the middle of taking over a lock left its guard, and
// the temporary file of the lock it was writing: nobody holds them, and the
// next take goes on at once and leaves neither behind. A guard that a taker
// at work holds still holds the take up; our own lock held up so still
// names us.
TEST_F(Verrou, UnePriseInterrompueNeRetientPasLaSuivante) {
    const std::string perime = json_texte(Json{{"poste", "AILLEURS"}, {"session", "luc"}, {"vu", il_y_a(3600)}});
    ecrire(perime);
    vu_il_y_a(3600);
    // The guard of a take is named after the content it replaces.
    const auto garde_de = [&](const std::string& contenu) {
        // The first 16 hexadecimal digits of the content's SHA-256. Takers that want to replace
        // the same content meet on the same guard, while a lock rewritten since then has another.
        const QByteArray empreinte =
            QCryptographicHash::hash(QByteArray::fromStdString(contenu), QCryptographicHash::Sha256).toHex().left(16);
        return bd_.parent_path() / (".poste_actif.lock.prise-" + empreinte.toStdString());
    };
    const auto laisser = [](const fs::path& reste) {
        test::ecrire_fichier(reste, "{}");
        fs::permissions(reste, fs::perms::owner_read | fs::perms::owner_write);
    };
    // Nobody has this guard open, so its mere presence must not stop the take below.
    const fs::path garde = garde_de(perime);
    laisser(garde);
    laisser(bd_.parent_path() / ".poste_actif.lock.Xy12Ab");
    EXPECT_EQ(poste::prendre_verrou(bd_), poste::Prise::prise);
    EXPECT_TRUE(poste::etat_verrou(bd_).moi);
    EXPECT_EQ(entrees(), 1);

    // Held by a taker at work (another open of the file holds it).
    const std::string notre = test::lire_fichier(fichier());
    laisser(garde_de(notre));
    {
        // A flock belongs to the open file and not to the process, so this one stands in the way
        // of the take even though both run in the same process.
        plateforme::Fichier tenue = plateforme::Fichier::ecrire(garde_de(notre), O_RDWR);
        ASSERT_EQ(flock(tenue.fd(), LOCK_EX | LOCK_NB), 0);
        ecrire(notre);
        // The guard is busy, so the lock cannot be rewritten, but it still names us: the answer is
        // "garde", not a loss. The file is checked unchanged just below.
        EXPECT_EQ(poste::rafraichir_verrou(bd_), poste::Rafraichi::garde);
        EXPECT_EQ(poste::prendre_verrou(bd_), poste::Prise::prise);
        EXPECT_EQ(test::lire_fichier(fichier()), notre);
        // Another computer's stale lock under a guard at work is not taken.
        ecrire(perime);
        vu_il_y_a(3600);
        laisser(garde);
        plateforme::Fichier autre = plateforme::Fichier::ecrire(garde, O_RDWR);
        ASSERT_EQ(flock(autre.fd(), LOCK_EX | LOCK_NB), 0);
        // Stale as it is, the lock may not be replaced while another taker holds the guard. The
        // same content was taken at the start of the test, when the guard was there but not held.
        EXPECT_EQ(poste::prendre_verrou(bd_), poste::Prise::occupe);
        EXPECT_EQ(test::lire_fichier(fichier()), perime);
    }
    // Given up: taken at once, nothing left.
    EXPECT_EQ(poste::prendre_verrou(bd_), poste::Prise::prise);
    // Both opens ended with the block, and closing a file lets go of its flock; what remains on
    // disk is a guard nobody holds.
    EXPECT_TRUE(poste::etat_verrou(bd_).moi);
    EXPECT_EQ(entrees(), 1);
}
