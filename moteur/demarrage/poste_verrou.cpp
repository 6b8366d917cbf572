// The opening lock: which run holds the company, read, judged and written.

#include "moteur/demarrage/poste.h"

#include "moteur/demarrage/poste_interne.h"

#include "moteur/commun/horloge.h"
#include "moteur/plateforme/ouverture.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/plateforme/processus.h"
#include "moteur/stockage/chemins.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace moteur::poste {

using interne::AUTRE_ORDINATEUR;
using interne::LONGUEUR_HOTE;
using interne::LONGUEUR_MINUTE;
using interne::montrable;

// ------------------------------------------------------------ the run

namespace {

// A fingerprint keyed by this computer's own identifier: the identifier
// never leaves the computer, and two computers never give the same one.
std::string empreinte(const std::string& cle, const std::string& texte) {
    return QMessageAuthenticationCode::hash(QByteArray::fromStdString(texte), QByteArray::fromStdString(cle),
                                            QCryptographicHash::Sha256)
        .toHex()
        .left(32)
        .toStdString();
}

Execution calculer_execution() {
    const std::string& autre = interne::ordinateur_impose();
    const std::string machine = autre.empty() ? plateforme::identifiant_machine() : "ordinateur " + autre;
    const std::string amorce = autre.empty() ? plateforme::identifiant_amorce() : "amorce de " + autre;
    Execution e;
    if (!machine.empty()) e.machine = empreinte(machine, "Zelo : cet ordinateur");
    if (!amorce.empty()) e.amorce = empreinte(machine, "Zelo : amorce " + amorce);
    e.processus = plateforme::processus_courant();
    e.lancement = plateforme::lancement_processus(e.processus);
    e.jeton = plateforme::jeton_aleatoire();
    return e;
}

}  // namespace

Json Execution::en_json() const {
    return Json{{"machine", machine}, {"amorce", amorce}, {"processus", processus}, {"lancement", lancement},
                {"jeton", jeton}};
}

std::optional<Execution> Execution::lire(const Json& membre) {
    if (!membre.is_object()) return std::nullopt;
    const Json processus = json_membre(membre, "processus");
    if (!processus.is_number_integer()) return std::nullopt;
    Execution e;
    e.machine = interne::membre_texte(membre, "machine");
    e.amorce = interne::membre_texte(membre, "amorce");
    e.lancement = interne::membre_texte(membre, "lancement");
    e.jeton = interne::membre_texte(membre, "jeton");
    e.processus = processus.is_number_unsigned() && processus.get<std::uint64_t>() > INT64_MAX
                      ? -1
                      : processus.get<std::int64_t>();
    return e;
}

Execution execution() {
    // Worked out once per process: again in a child the process forked, and
    // when a test passes for another computer.
    static std::optional<Execution> connue;
    static std::string pour;
    if (!connue || connue->processus != plateforme::processus_courant() || pour != interne::ordinateur_impose()) {
        connue = calculer_execution();
        pour = interne::ordinateur_impose();
    }
    return *connue;
}

// ------------------------------------------------------------ this run's holds

namespace {

fs::path fichier_vie(const fs::path& fichier_verrou) { return fichier_verrou.parent_path() / NOM_VIE; }

// The byte this run holds in each folder whose lock it wrote, by the lock's
// path, with the run it is held for (a child forked from this process
// inherits the table, not the run).
struct Tenue {
    std::string jeton;
    plateforme::TenueDeVie tenue;
};

std::mutex& garde_tenues() {
    static std::mutex m;
    return m;
}

std::map<std::string, Tenue>& tenues() {
    static std::map<std::string, Tenue> t;
    return t;
}

std::string cle_de(const fs::path& fichier) { return fs::absolute(fichier).lexically_normal().string(); }

// This run's byte held beside the lock `fichier`, taken when it is not (or
// when the file that held it was removed or replaced since); false where
// the system keeps no such hold.
bool tenir_vie(const fs::path& fichier) {
    const std::string jeton = execution().jeton;
    const fs::path vie = fichier_vie(fichier);
    const std::lock_guard<std::mutex> verrou(garde_tenues());
    auto& t = tenues();
    const auto trouvee = t.find(cle_de(fichier));
    if (trouvee != t.end() && trouvee->second.jeton == jeton && trouvee->second.tenue.en_place(vie)) return true;
    if (trouvee != t.end()) t.erase(trouvee);
    std::optional<plateforme::TenueDeVie> prise = plateforme::TenueDeVie::prendre(vie, jeton);
    if (!prise) return false;
    t.emplace(cle_de(fichier), Tenue{jeton, std::move(*prise)});
    return true;
}

void lacher_vie(const fs::path& fichier) noexcept {
    try {
        const std::lock_guard<std::mutex> verrou(garde_tenues());
        tenues().erase(cle_de(fichier));
    } catch (...) {
    }
}

}  // namespace

// ------------------------------------------------------------ the file

namespace {

// A local wall-clock time in ISO 8601 without offset; absent for any other
// form. Times of two computers are compared as they read, so they are kept
// as plain wall-clock values.
std::optional<QDateTime> lire_moment_local(const Json& valeur) {
    if (!valeur.is_string()) return std::nullopt;
    static const QRegularExpression forme(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})"
        "(?:.([0-9]{2})(?::([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{3}|[0-9]{6}))?)?)?)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = forme.match(QString::fromStdString(valeur.get<std::string>()));
    if (!m.hasMatch()) return std::nullopt;
    auto nombre = [&m](int i) { return m.captured(i).isEmpty() ? 0 : m.captured(i).toInt(); };
    const QDate date(nombre(1), nombre(2), nombre(3));
    const QString fraction = m.captured(7);
    const int ms = fraction.isEmpty() ? 0 : fraction.left(3).toInt();
    const QTime heure(nombre(4), nombre(5), nombre(6), ms);
    if (!date.isValid() || !heure.isValid()) return std::nullopt;
    return QDateTime(date, heure, Qt::UTC);
}

// `vie`: this run holds its byte beside the lock; a judge of a lock that
// says so may trust the system's answer about it.
Json verrou_de_cette_execution(bool vie) {
    Json v = identite().en_json();
    // One reading of the clock: "depuis" and "vu" name the same moment.
    const QDateTime maintenant = horloge::maintenant();
    v["depuis"] = maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    v["vu"] = maintenant.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
    v["execution"] = execution().en_json();
    if (vie) v["vie"] = true;
    return v;
}

// A lock holds a few lines; another computer's file past that is
// unreadable, and never read whole.
constexpr std::size_t TAILLE_MAX_VERROU = 64 * 1024;
// How often a take is tried again when the file changed under it: another
// run is taking the lock at that very moment.
constexpr int ESSAIS_PRISE = 10;

// What stands at the lock's name: nothing, a plain file (its first bytes,
// one more than a lock may hold, so that an oversized file reads as such),
// or anything else — a folder, a link (to a folder, to a file elsewhere, to
// nothing), a pipe, a device, a file that cannot be read.
enum class Place { vide, fichier, etrangere };

struct Lecture {
    Place place = Place::vide;
    std::string octets;
    bool operator==(const Lecture&) const = default;
};

// Looked at without following a link and opened only when it is a plain
// file, never blocking (a pipe put there is never opened at all).
Lecture lire_place(const fs::path& fichier) {
    struct stat vu {};
    if (::lstat(fichier.c_str(), &vu) != 0) return {errno == ENOENT ? Place::vide : Place::etrangere, {}};
    if (!S_ISREG(vu.st_mode)) return {Place::etrangere, {}};
    try {
        std::optional<plateforme::Fichier> f = plateforme::Fichier::lire_si_present(fichier);
        if (!f) return {};
        Lecture lu{Place::fichier, {}};
        char tampon[4096];
        while (lu.octets.size() <= TAILLE_MAX_VERROU) {
            const std::size_t n = f->lire(tampon, sizeof tampon);
            if (n == 0) break;
            lu.octets.append(tampon, n);
        }
        if (lu.octets.size() > TAILLE_MAX_VERROU + 1) lu.octets.resize(TAILLE_MAX_VERROU + 1);
        return lu;
    } catch (...) {
        // Replaced meanwhile by something else, or unreadable.
        return {Place::etrangere, {}};
    }
}

std::optional<Json> verrou_des_octets(const Lecture& lu) {
    if (lu.place != Place::fichier || lu.octets.size() > TAILLE_MAX_VERROU) return std::nullopt;
    try {
        Json v = json_lire(lu.octets);
        if (v.is_object()) return v;
    } catch (...) {
    }
    return std::nullopt;
}

// Written by this very run, known by what it wrote at its start (its
// jeton among them), never by what the computer is called now: a computer
// renamed while the program runs keeps its company.
bool de_cette_execution(const std::optional<Json>& v) {
    if (!v) return false;
    const std::optional<Execution> x = Execution::lire(json_membre(*v, "execution"));
    return x && *x == execution();
}

using interne::GardePrise;

enum class Issue { fait, change, echec };

// Replaces the lock file by `nouveau` (deletes it when `nouveau` is absent),
// provided what stands there is still `attendu`. A new lock is created only
// where nothing stands; an existing one is replaced (in one rename) under
// the guard of its content, after checking that it is still the lock that
// was judged. Two takers can therefore never both succeed: the other one
// gets `change` and judges again. Nothing but a plain file is replaced.
// `abandon`: set when the take carried on a guard whose taker died.
Issue remplacer_si_inchange(const fs::path& fichier, const Lecture& attendu, const std::optional<std::string>& nouveau,
                            bool* abandon = nullptr) {
    try {
        if (attendu.place == Place::etrangere) return Issue::echec;
        if (attendu.place == Place::vide) {
            if (!nouveau) return Issue::fait;
            return plateforme::ecrire_fichier_nouveau(fichier, *nouveau) ? Issue::fait : Issue::change;
        }
        const GardePrise garde(fichier, attendu.octets);
        if (abandon != nullptr) *abandon = garde.reprise();
        if (!garde.tenue() || lire_place(fichier) != attendu) return Issue::change;
        if (nouveau) {
            plateforme::ecrire_fichier_atomique(fichier, *nouveau);
        } else {
            fs::remove(fichier);
        }
        return Issue::fait;
    } catch (...) {
        return Issue::echec;
    }
}

// Before judging again a lock that changed while it was being taken: the
// other taker is at work for a few milliseconds.
void patienter() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// ------------------------------------------------------------ what this computer saw

// Another computer's lock is alive while its holder refreshes it, which
// changes its content. Each computer keeps, for each lock file it met, the
// content it last saw and when it first saw that content on its own steady
// clock: a lock is stale once this computer has seen it unchanged for 15
// minutes. Two computers' clocks are never compared, and this computer's
// date and time set ahead or back change nothing. The memory lies in this
// computer's own application data, never beside the data.
constexpr char NOM_OBSERVATIONS[] = "verrous_observes.json";
constexpr std::size_t MAX_OBSERVATIONS = 64;

fs::path fichier_observations() {
    return plateforme::dossier_appdata_local() / chemins::NOM_APP / NOM_OBSERVATIONS;
}

Json observations() {
    try {
        Json o = json_lire(plateforme::lire_fichier_borne(fichier_observations(), 64 * 1024));
        if (o.is_object()) return o;
    } catch (...) {
    }
    return Json::object();
}

std::string empreinte_de(const std::string& octets) {
    return QCryptographicHash::hash(QByteArray::fromStdString(octets), QCryptographicHash::Sha256).toHex().toStdString();
}

// Seconds this computer has seen the lock file hold `octets` unchanged: 0
// the first time it sees them (noted then). Never fails: a memory that
// cannot be kept leaves every lock alive at first sight.
double secondes_sans_changement(const fs::path& fichier, const std::string& octets) noexcept {
    try {
        const std::string cle = fs::absolute(fichier).lexically_normal().string();
        const std::string empreinte = empreinte_de(octets);
        const double maintenant = horloge::secondes_ecoulees();
        Json o = observations();
        if (o.contains(cle) && o.at(cle).is_object() && json_membre_texte(o.at(cle), "empreinte") == empreinte) {
            const Json vu = json_membre(o.at(cle), "vu_a");
            // Noted before this computer restarted (its steady clock began
            // again): counted again from now.
            if (vu.is_number() && vu.get<double>() <= maintenant) return maintenant - vu.get<double>();
        }
        o.erase(cle);
        while (o.size() >= MAX_OBSERVATIONS) o.erase(o.begin());
        o[cle] = Json{{"empreinte", empreinte}, {"vu_a", maintenant}};
        plateforme::creer_dossier_prive(fichier_observations().parent_path());
        plateforme::ecrire_fichier_atomique(fichier_observations(), json_texte(o));
    } catch (...) {
    }
    return 0;
}

// Another computer's lock without a readable time, or one this computer has
// seen unchanged for more than 15 minutes.
bool perime_vu_d_ici(const fs::path& fichier, const std::string& octets, const Json& v) {
    return verrou_perime(v) || secondes_sans_changement(fichier, octets) > MINUTES_PERIME * 60;
}

// ------------------------------------------------------------ judging

// Who wrote a lock, and whether that run still works.
//
// This computer is known by what it alone has: its machine identifier, known
// on both sides (one that either side cannot read is never taken for ours).
// Of this computer, a run of this very boot (the boot identifier, drawn anew
// at each start) lives while the system says it holds its byte — whatever
// process table it sees, in a sandbox or not — or, for a lock that names no
// byte held (an earlier version, a file system without such holds), while
// its process runs. A run of an earlier boot ended with that boot, but
// only when the lock also bears this computer's name and account: a copy of
// this computer's disk (a clone) keeps the machine identifier and no boot,
// and is another computer once its name or account differs. A clone that
// kept both is told from an earlier boot only by its byte held on a disk
// both use; a clone is given its own machine identifier
// (systemd-machine-id-setup) for that reason.
//
// Every other run is another computer's, alive until this computer has
// seen its lock unchanged for 15 minutes, as it always was: a share keeps
// the holds of every computer that uses it, but lets go of one that stopped
// answering (asleep, cut off) after a while, and keeps those of one whose
// program hangs — neither says more than the lock's silence does. A byte
// held rules out an earlier boot, no more.
enum class Auteur { moi, ici_vivant, ici_fini, ailleurs };

Auteur auteur_de(const Execution& x, const Json& v, const fs::path& fichier) {
    const Execution ici = execution();
    if (x == ici) return Auteur::moi;
    const bool cet_ordinateur = !ici.machine.empty() && x.machine == ici.machine;
    const bool ce_demarrage = cet_ordinateur && !ici.amorce.empty() && x.amorce == ici.amorce;
    const plateforme::Vie tenue = json_membre(v, "vie") == Json(true) ? plateforme::vie_tenue(fichier_vie(fichier), x.jeton)
                                                                      : plateforme::Vie::inconnue;
    if (tenue == plateforme::Vie::vivante) return ce_demarrage ? Auteur::ici_vivant : Auteur::ailleurs;
    if (ce_demarrage) {
        // Its byte let go while its process still runs as this table sees
        // it (its hold's file removed by hand meanwhile): it runs.
        const plateforme::Vie processus = plateforme::vie_processus(x.processus, x.lancement);
        const bool finie = tenue == plateforme::Vie::finie ? processus != plateforme::Vie::vivante
                                                          : processus == plateforme::Vie::finie;
        return finie ? Auteur::ici_fini : Auteur::ici_vivant;
    }
    if (cet_ordinateur && _meme_poste(v, identite().en_json())) return Auteur::ici_fini;
    return Auteur::ailleurs;
}

EtatVerrou juger(const fs::path& fichier, const fs::path& bd, const Lecture& lu, const std::optional<Json>& v) {
    EtatVerrou e;
    if (lu.place == Place::etrangere) {
        e.libre = false;
        e.inconnu = true;
        return e;
    }
    if (v) {
        e.poste = json_membre(*v, "poste");
        e.depuis = json_membre(*v, "depuis");
        if (const std::optional<Execution> x = Execution::lire(json_membre(*v, "execution"))) {
            switch (auteur_de(*x, *v, fichier)) {
            case Auteur::moi: e.moi = true; break;
            case Auteur::ici_vivant: e.ici = true; break;
            case Auteur::ici_fini: e.ici = e.perime = true; break;
            case Auteur::ailleurs: e.perime = perime_vu_d_ici(fichier, lu.octets, *v); break;
            }
        } else {
            // Written by an earlier version, which names no run: this
            // computer and account's is ours.
            e.moi = _meme_poste(*v, identite().en_json());
            e.perime = perime_vu_d_ici(fichier, lu.octets, *v);
        }
    }
    e.libre = e.moi || e.perime || !v;
    // A base that bears another name on the disk is never taken: a run
    // working through that other name has a lock of its own, never seen
    // from here. One this run holds already stays its own.
    if (!e.moi && plateforme::autre_nom_sur_le_disque(bd)) {
        e.autre_nom = true;
        e.libre = false;
    }
    return e;
}

struct Ecriture {
    Prise issue = Prise::echec;
    bool apres_autrui = false;  // it replaced another run's lock
    // What takes cut short left may be cleared: a taker was found dead, or
    // the lock was this run's already (no other takes while it is held). A
    // take among live takers leaves their files alone: one just created is
    // not held yet.
    bool nettoyer = false;
};

// Writes this run's lock over whatever plain file stands, judging it afresh
// whenever it changed meanwhile; another run's live lock stays unless
// `meme_vivant`, a base with another name on the disk is never taken, and
// anything that is no plain file always stays.
Ecriture ecrire_sous_garde(const fs::path& fichier, const fs::path& bd, bool meme_vivant) {
    for (int essai = 0; essai < ESSAIS_PRISE; ++essai) {
        const Lecture lu = lire_place(fichier);
        if (lu.place == Place::etrangere) return {};
        const std::optional<Json> v = verrou_des_octets(lu);
        const EtatVerrou etat = juger(fichier, bd, lu, v);
        if (etat.autre_nom || (!meme_vivant && !etat.libre)) return {Prise::occupe};
        const bool vie = tenir_vie(fichier);
        bool abandon = false;
        switch (remplacer_si_inchange(fichier, lu, json_texte(verrou_de_cette_execution(vie)), &abandon)) {
        case Issue::fait: return {Prise::prise, v && !etat.moi, abandon || etat.moi};
        case Issue::echec: return {};
        case Issue::change: patienter(); break;
        }
    }
    // Still held up, most likely by the guard of a take cut short: the file
    // keeps naming whoever it named.
    const Lecture lu = lire_place(fichier);
    if (lu.place == Place::etrangere) return {};
    return {de_cette_execution(verrou_des_octets(lu)) ? Prise::prise : Prise::occupe};
}

// A take leaves nothing behind, and clears what takes cut short left; one
// after which no lock of this run stands lets its byte go.
Ecriture ecrire_notre_verrou(const fs::path& bd, bool meme_vivant) {
    const fs::path fichier = _fichier_verrou(bd);
    const Ecriture e = ecrire_sous_garde(fichier, bd, meme_vivant);
    if (e.issue == Prise::prise) {
        if (e.nettoyer) interne::retirer_restes_de_prise(fichier);
    } else if (!de_cette_execution(verrou_des_octets(lire_place(fichier)))) {
        lacher_vie(fichier);
    }
    return e;
}

}  // namespace

fs::path _fichier_verrou(const fs::path& chemin_bd) { return chemin_bd.parent_path() / NOM_VERROU; }

std::optional<Json> lire_verrou(const fs::path& chemin_bd) {
    try {
        return verrou_des_octets(lire_place(_fichier_verrou(chemin_bd)));
    } catch (...) {
        return std::nullopt;
    }
}

Prise prendre_verrou(const fs::path& chemin_bd, bool meme_vivant) {
    try {
        return ecrire_notre_verrou(chemin_bd, meme_vivant).issue;
    } catch (...) {
        return Prise::echec;
    }
}

bool poser_verrou(const fs::path& chemin_bd) { return prendre_verrou(chemin_bd, true) == Prise::prise; }

Rafraichi rafraichir_verrou(const fs::path& chemin_bd) {
    Ecriture e;
    try {
        e = ecrire_notre_verrou(chemin_bd, false);
    } catch (...) {
        return Rafraichi::echec;
    }
    switch (e.issue) {
    // Over another computer's lock gone silent: it took the data over
    // meanwhile, and they are ours again.
    case Prise::prise: return e.apres_autrui ? Rafraichi::repris : Rafraichi::garde;
    case Prise::occupe: return Rafraichi::perdu;
    case Prise::echec: break;
    }
    return Rafraichi::echec;
}

bool verrou_encore_a_nous(const fs::path& chemin_bd) {
    try {
        return de_cette_execution(verrou_des_octets(lire_place(_fichier_verrou(chemin_bd))));
    } catch (...) {
        return false;
    }
}

void retirer_verrou(const fs::path& chemin_bd) {
    try {
        const fs::path fichier = _fichier_verrou(chemin_bd);
        const Lecture lu = lire_place(fichier);
        const std::optional<Json> v = verrou_des_octets(lu);
        // A lock that changed meanwhile is someone else's now: it stays.
        if (lu.place == Place::fichier && (!v || de_cette_execution(v))) remplacer_si_inchange(fichier, lu, std::nullopt);
        // This run's byte goes once no lock of its own stands.
        if (!de_cette_execution(verrou_des_octets(lire_place(fichier)))) lacher_vie(fichier);
    } catch (...) {
    }
}

bool verrou_perime(const Json& verrou) { return !lire_moment_local(json_membre(verrou, "vu")); }

EtatVerrou etat_verrou(const fs::path& chemin_bd) {
    try {
        const fs::path fichier = _fichier_verrou(chemin_bd);
        const Lecture lu = lire_place(fichier);
        return juger(fichier, chemin_bd, lu, verrou_des_octets(lu));
    } catch (...) {
        EtatVerrou inconnu;
        inconnu.libre = false;
        inconnu.inconnu = true;
        return inconnu;
    }
}

// ------------------------------------------------------------ texts

namespace {

std::string qui(const EtatVerrou& etat) { return montrable(etat.poste, LONGUEUR_HOTE).value_or(AUTRE_ORDINATEUR); }

std::string quand(const EtatVerrou& etat) {
    const std::optional<std::string> depuis = montrable(etat.depuis, LONGUEUR_MINUTE);
    return depuis ? " depuis " + horloge::moment_lisible(*depuis) : "";
}

std::string majuscule_initiale(const std::string& phrase) {
    QString q = QString::fromStdString(phrase);
    if (!q.isEmpty()) q[0] = q[0].toUpper();
    return q.toStdString();
}

const std::string PLACE_ETRANGERE = std::string("« ") + NOM_VERROU + " », dans le dossier de vos données,";

std::string message_inconnu() {
    return "⚠ " + PLACE_ETRANGERE +
           " n'est pas le petit fichier que Zelo y écrit : c'est un dossier, un lien, ou un fichier qu'il ne peut "
           "pas lire. C'est là que Zelo note quel ordinateur travaille dans ces données; tant qu'il est là, Zelo ne "
           "peut pas savoir si quelqu'un d'autre écrit dedans, et il n'y écrit rien." +
           "\n\n" +
           "Vous pouvez ouvrir en consultation : vous pourrez tout regarder et imprimer, mais rien modifier. Pour "
           "travailler normalement, retirez « " + NOM_VERROU + " » de ce dossier, puis relancez Zelo.";
}

const std::string AUTRE_NOM =
    "le fichier de données de cette compagnie est aussi accessible sous un autre nom, ailleurs sur ce disque";

// What to do about it, for the user, then for whoever looks after the
// computer.
const std::string FACONS_SANS_AUTRE_NOM =
    "ouvrez la compagnie depuis son dossier habituel. Si ce dossier-ci en est une copie faite avec des liens, "
    "remplacez-la par une vraie copie (copiez le dossier, tout simplement)";
const std::string POUR_LA_PERSONNE_QUI_S_EN_OCCUPE =
    "Pour la personne qui s'occupe de cet ordinateur : le fichier a plus d'un lien physique, ou un autre fichier est "
    "monté à sa place.";

std::string message_autre_nom() {
    return "⚠ Ces données ne peuvent pas être modifiées ici : " + AUTRE_NOM +
           ". Ce n'est pas une copie, mais le même fichier vu d'un autre dossier (un lien, comme en font certains "
           "programmes de copie ou de sauvegarde) : Zelo ne peut donc pas être certain qu'aucune autre fenêtre de "
           "Zelo n'écrit dedans par cet autre chemin." +
           "\n\n" +
           "Deux fenêtres qui écrivent en même temps peuvent abîmer le fichier — c'est pour ça qu'on vous arrête ici." +
           "\n\n" +
           "Vous pouvez ouvrir en consultation : vous pourrez tout regarder et imprimer, mais rien modifier. Pour "
           "travailler normalement, " + FACONS_SANS_AUTRE_NOM + ", puis relancez Zelo." + "\n\n" +
           POUR_LA_PERSONNE_QUI_S_EN_OCCUPE;
}

std::string message_ici(const EtatVerrou& etat) {
    if (etat.perime) {
        return "Zelo avait ouvert ces données sur cet ordinateur" + quand(etat) +
               ", mais il s'est arrêté sans se fermer normalement — une panne, ou l'ordinateur a été éteint ou "
               "redémarré." +
               "\n\n" +
               "Vous pouvez continuer. Vérifiez seulement votre dernière facture ou votre dernier paiement : ce qui "
               "était en cours au moment de l'arrêt n'a peut-être pas été enregistré.";
    }
    return "⚠ Zelo a déjà ces données ouvertes sur cet ordinateur" + quand(etat) + "." + "\n\n" +
           "Deux fenêtres qui écrivent en même temps peuvent abîmer le fichier — c'est pour ça qu'on vous arrête "
           "ici." +
           "\n\n" +
           "Retournez à la fenêtre de Zelo déjà ouverte (elle est peut-être cachée sous les autres, ou ouverte par "
           "un autre compte de cet ordinateur), ou ouvrez en consultation : vous pourrez tout regarder et "
           "imprimer, mais rien modifier.";
}

}  // namespace

std::string message_verrou(const EtatVerrou& etat) {
    if (etat.inconnu) return message_inconnu();
    if (etat.autre_nom) return message_autre_nom();
    if (etat.ici) return message_ici(etat);
    if (etat.perime) {
        return "L'ordinateur « " + qui(etat) + " » avait ouvert ces données" + quand(etat) +
               ", mais il ne donne plus signe de vie depuis un bon moment — il a probablement été éteint ou a "
               "planté." +
               "\n\n" + "Vous pouvez continuer. Assurez-vous seulement que personne ne travaille dedans en ce moment.";
    }
    return "⚠ L'ordinateur « " + qui(etat) + " » utilise ces données en ce moment" + quand(etat) + "." + "\n\n" +
           "Deux personnes qui écrivent en même temps peuvent abîmer le fichier — c'est pour ça qu'on vous arrête "
           "ici." +
           "\n\n" +
           "Attendez que l'autre poste ait terminé, ou ouvrez en consultation : vous pourrez tout regarder et "
           "imprimer, mais rien modifier.";
}

namespace {

// Who holds the company, as a sentence's subject.
std::string preneur(const EtatVerrou& etat) {
    return etat.ici ? std::string("une autre fenêtre de Zelo, sur cet ordinateur,") : "l'ordinateur « " + qui(etat) + " »";
}

// No lock stands any more where this run's was: another run held the
// company meanwhile, and gave it back.
bool vacant(const EtatVerrou& etat) {
    return (etat.libre || etat.autre_nom) && !etat.inconnu && !etat.ici && etat.poste.is_null();
}

}  // namespace

std::string motif_consultation(const EtatVerrou& etat) {
    if (etat.inconnu) {
        return "Consultation seulement : " + PLACE_ETRANGERE +
               " n'est pas le fichier de Zelo; tant qu'il est là, rien n'est enregistré.";
    }
    if (etat.autre_nom) {
        return "Consultation seulement : " + AUTRE_NOM + " (un lien); tant que ce lien existe, rien n'est enregistré.";
    }
    if (etat.ici) return "Consultation seulement : Zelo a déjà cette compagnie ouverte sur cet ordinateur.";
    if (vacant(etat)) {
        return "Consultation seulement : un autre poste a travaillé dans cette compagnie entre-temps.";
    }
    if (!montrable(etat.poste, LONGUEUR_HOTE)) return "Consultation seulement : un autre poste a cette compagnie ouverte.";
    return "Consultation seulement : l'ordinateur « " + qui(etat) + " » a cette compagnie ouverte.";
}

std::string message_perte(const EtatVerrou& etat, bool pendant_une_ecriture) {
    std::string quoi;
    if (etat.inconnu) {
        quoi = PLACE_ETRANGERE + " a été remplacé par autre chose que le fichier de Zelo, qui ne peut donc plus savoir "
                                 "si quelqu'un d'autre écrit dans ces données.";
    } else if (vacant(etat)) {
        quoi = "un autre poste a travaillé dans cette compagnie, puis l'a laissée, pendant que cette fenêtre-ci ne "
               "donnait plus de nouvelles (l'ordinateur dormait, ou était très occupé) : ce qu'elle montre n'est "
               "peut-être plus à jour.";
    } else {
        quoi = preneur(etat) +
               " a pris cette compagnie pendant que cette fenêtre-ci ne donnait plus de nouvelles (l'ordinateur "
               "dormait, ou était très occupé).";
    }
    const std::string debut = pendant_une_ecriture ? "Rien n'a été enregistré : " + quoi : majuscule_initiale(quoi);
    return debut + " Ce que vous aviez enregistré jusque-là est conservé." + "\n\n" +
           "Pour ne pas abîmer le fichier, cette fenêtre passe en consultation : vous pouvez tout regarder et "
           "imprimer, mais plus rien modifier. Fermez Zelo et rouvrez-le quand l'autre poste aura terminé.";
}

std::string message_restauration_en_cours(const EtatVerrou& etat) {
    const std::string debut = "⚠ Une restauration de vos données a été commencée et n'est pas finie";
    if (etat.inconnu) {
        return debut + ", mais " + PLACE_ETRANGERE +
               " n'est pas le fichier de Zelo : Zelo ne peut pas savoir si quelqu'un d'autre est en train de la faire, "
               "et il n'y touche pas." +
               "\n\n" + "Retirez « " + NOM_VERROU + " » de ce dossier, puis relancez Zelo.";
    }
    if (etat.autre_nom) {
        return debut + ", mais " + AUTRE_NOM +
               " : une fenêtre de Zelo ouverte par cet autre chemin ne saurait pas qu'on la finit ici, et Zelo n'y "
               "touche pas." +
               "\n\n" + majuscule_initiale(FACONS_SANS_AUTRE_NOM) + ", puis relancez Zelo." + "\n\n" +
               POUR_LA_PERSONNE_QUI_S_EN_OCCUPE;
    }
    return debut + ", et " + preneur(etat) +
           " a ces données ouvertes en ce moment : c'est peut-être là qu'elle se fait. Zelo n'y touche pas pendant "
           "qu'on y travaille." +
           "\n\n" +
           "Attendez que ce soit fini, puis relancez Zelo. Si vous êtes certain que personne n'y travaille, vous "
           "pouvez la finir ici quand même.";
}

}  // namespace moteur::poste
