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
#include <thread>

namespace fs = std::filesystem;

namespace moteur::poste {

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
    e.espace = plateforme::espace_processus();
    return e;
}

}  // namespace

Json Execution::en_json() const {
    return Json{{"machine", machine}, {"amorce", amorce}, {"processus", processus}, {"lancement", lancement},
                {"jeton", jeton},     {"espace", espace}};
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
    e.espace = interne::membre_texte(membre, "espace");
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

// `dossier`: this run holds its byte on the company's folder; a judge of a
// lock that says so may trust the system's answer about it.
Json verrou_de_cette_execution(bool dossier) {
    Json v = identite().en_json();
    // One reading of the clock: "depuis" and "vu" name the same moment.
    const QDateTime maintenant = horloge::maintenant();
    v["depuis"] = maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    v["vu"] = maintenant.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
    v["execution"] = execution().en_json();
    if (dossier) v["dossier"] = true;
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
constexpr auto& NOM_OBSERVATIONS = fichiers_des_donnees::OBSERVATIONS;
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
// at each start) lives while the system says it holds its byte on the
// company's folder — whatever process table it sees, in a sandbox or not,
// whatever stands beside the data — and has ended once it is let go. A lock
// that names no byte (written where the system keeps none) is judged by its
// process only in the process table it was written from; one of another
// table cannot be judged from here and lives until this computer has seen
// it unchanged for 15 minutes. A run of an earlier boot ended with that
// boot, but only when the lock also bears this computer's name and
// account: a copy of this computer's disk (a clone) keeps the machine
// identifier and no boot, and is another computer once its name or account
// differs. A clone that kept both is told from an earlier boot only by its
// byte held; a clone is given its own machine identifier
// (systemd-machine-id-setup) for that reason.
//
// Every other run is another computer's, alive until this computer has
// seen its lock unchanged for 15 minutes, as it always was: a share keeps
// the holds of every computer that uses it, but lets go of one that stopped
// answering (asleep, cut off) after a while, and keeps those of one whose
// program hangs — neither says more than the lock's silence does. A byte
// held rules out an earlier boot, no more.
//
// A lock of the previous version names its byte in the life file
// (`"vie": true`) and is judged as that version judged it.
enum class Auteur { moi, ici_vivant, ici_fini, ici_muet, ailleurs };

// A run of this boot that names no byte of its own, by its process where
// its process table is ours; an earlier version's lock gives none.
Auteur par_le_processus(const Execution& x) {
    const Execution ici = execution();
    if (x.espace.empty() || x.espace != ici.espace) return Auteur::ici_muet;
    switch (plateforme::vie_processus(x.processus, x.lancement)) {
    case plateforme::Vie::vivante: return Auteur::ici_vivant;
    case plateforme::Vie::finie: return Auteur::ici_fini;
    case plateforme::Vie::inconnue: break;
    }
    return Auteur::ici_muet;
}

// The previous version's judgement of its own runs of this boot, by the
// byte in the life file, else by the process.
Auteur comme_la_version_precedente(const Execution& x, plateforme::Vie tenue) {
    const plateforme::Vie processus = plateforme::vie_processus(x.processus, x.lancement);
    const bool finie = tenue == plateforme::Vie::finie ? processus != plateforme::Vie::vivante
                                                      : processus == plateforme::Vie::finie;
    return finie ? Auteur::ici_fini : Auteur::ici_vivant;
}

Auteur auteur_de(const Execution& x, const Json& v, const fs::path& fichier) {
    const Execution ici = execution();
    if (x == ici) return Auteur::moi;
    const bool cet_ordinateur = !ici.machine.empty() && x.machine == ici.machine;
    const bool ce_demarrage = cet_ordinateur && !ici.amorce.empty() && x.amorce == ici.amorce;
    const bool par_le_dossier = json_membre(v, "dossier") == Json(true);
    const bool par_le_fichier = !par_le_dossier && json_membre(v, "vie") == Json(true);
    plateforme::Vie tenue = plateforme::Vie::inconnue;
    if (par_le_dossier) {
        tenue = plateforme::vie_tenue(interne::dossier_de(fichier), x.jeton, plateforme::Porteur::dossier,
                                      quartier_du_dossier(x.machine));
    } else if (par_le_fichier) {
        tenue = plateforme::vie_tenue(interne::fichier_vie(fichier), x.jeton);
    }
    if (tenue == plateforme::Vie::vivante) return ce_demarrage ? Auteur::ici_vivant : Auteur::ailleurs;
    if (ce_demarrage) {
        if (par_le_dossier && tenue == plateforme::Vie::finie) return Auteur::ici_fini;
        if (par_le_fichier) return comme_la_version_precedente(x, tenue);
        return par_le_processus(x);
    }
    if (cet_ordinateur && _meme_poste(v, identite().en_json())) return Auteur::ici_fini;
    return Auteur::ailleurs;
}

// The lock as written judged alone, before the holds beside it are asked.
EtatVerrou juger_le_nomme(const fs::path& fichier, const Lecture& lu, const Json& v) {
    EtatVerrou e;
    e.poste = json_membre(v, "poste");
    e.depuis = json_membre(v, "depuis");
    if (const std::optional<Execution> x = Execution::lire(json_membre(v, "execution"))) {
        switch (auteur_de(*x, v, fichier)) {
        case Auteur::moi: e.moi = true; break;
        case Auteur::ici_vivant: e.ici = true; break;
        case Auteur::ici_fini: e.ici = e.perime = true; break;
        case Auteur::ici_muet:
            e.ici = e.sans_tenue = true;
            e.perime = perime_vu_d_ici(fichier, lu.octets, v);
            break;
        case Auteur::ailleurs: e.perime = perime_vu_d_ici(fichier, lu.octets, v); break;
        }
    } else {
        // Written by an earlier version, which names no run: this
        // computer and account's is ours.
        e.moi = _meme_poste(v, identite().en_json());
        e.perime = perime_vu_d_ici(fichier, lu.octets, v);
    }
    return e;
}

EtatVerrou juger(const fs::path& fichier, const fs::path& bd, const Lecture& lu, const std::optional<Json>& v) {
    EtatVerrou e;
    if (lu.place == Place::etrangere) {
        e.libre = false;
        e.inconnu = true;
        return e;
    }
    if (v) e = juger_le_nomme(fichier, lu, *v);
    e.libre = e.moi || e.perime || !v;
    // A byte held on the company's folder is a run of this computer that
    // holds the company, whatever the lock says: removed, unreadable, or put
    // back from an older copy, it never makes a live holder dead. A byte in
    // the life file (another computer's, passed on by a share) counts where
    // the lock names no one that may live: none, unreadable, or a run of this
    // computer that has ended; against another computer's lock it says no
    // more than that lock's silence does. Only this very run's lock stays its
    // own over another's byte (one that opened anyway loses it at its next
    // write).
    if (e.libre && !de_cette_execution(v)) {
        const bool personne_de_nomme = !v || (e.ici && e.perime && !e.sans_tenue);
        if (const interne::Autrui a = interne::autrui(fichier); a.ici || (personne_de_nomme && a.ailleurs)) {
            e.libre = e.moi = e.perime = e.sans_tenue = false;
            e.anonyme = true;
            e.ici = a.ici;
        }
    }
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

// A lock file made unchangeable (immutable, or append-only) can be neither
// replaced nor removed: nothing is made beside it for a take that cannot be.
bool inalterable(const Lecture& lu, const fs::path& fichier) {
    return lu.place == Place::fichier && plateforme::fichier_inalterable(fichier);
}

// Writes this run's lock over whatever plain file stands, judging it afresh
// whenever it changed meanwhile; another run's live lock stays unless
// `meme_vivant`, a base with another name on the disk is never taken, and
// anything that is no plain file always stays. The byte on the company's
// folder is held first (it makes no file); the life file is made once the
// lock is written, when the run knows it holds the company.
Ecriture ecrire_sous_garde(const fs::path& fichier, const fs::path& bd, bool meme_vivant) {
    for (int essai = 0; essai < ESSAIS_PRISE; ++essai) {
        const Lecture lu = lire_place(fichier);
        if (lu.place == Place::etrangere || inalterable(lu, fichier)) return {};
        const std::optional<Json> v = verrou_des_octets(lu);
        const EtatVerrou etat = juger(fichier, bd, lu, v);
        if (etat.autre_nom || (!meme_vivant && !etat.libre)) return {Prise::occupe};
        const bool dossier = interne::tenir_dossier(fichier);
        bool abandon = false;
        switch (remplacer_si_inchange(fichier, lu, json_texte(verrou_de_cette_execution(dossier)), &abandon)) {
        case Issue::fait:
            interne::tenir_fichier_de_vie(fichier);
            return {Prise::prise, v && !etat.moi, abandon || etat.moi};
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
// after which no lock of this run stands lets its bytes go.
Ecriture ecrire_notre_verrou(const fs::path& bd, bool meme_vivant) {
    const fs::path fichier = _fichier_verrou(bd);
    const Ecriture e = ecrire_sous_garde(fichier, bd, meme_vivant);
    if (e.issue == Prise::prise) {
        if (e.nettoyer) interne::retirer_restes_de_prise(fichier);
    } else if (!de_cette_execution(verrou_des_octets(lire_place(fichier)))) {
        interne::lacher(fichier);
    }
    return e;
}

// Whether no other run can hold the company now, its lock not naming this
// run: this run's byte held on the folder, no other run's byte there or in
// the life file, and the lock naming nobody who may live (none, unreadable,
// something else than a file, or a run of this computer that has ended).
bool personne_d_autre(const fs::path& fichier, const fs::path& bd) {
    if (!interne::dossier_tenu(fichier) || interne::autrui(fichier).tenu()) return false;
    const Lecture lu = lire_place(fichier);
    const std::optional<Json> v = verrou_des_octets(lu);
    const EtatVerrou e = juger(fichier, bd, lu, v);
    if (e.autre_nom) return false;
    return e.inconnu || !v || (e.ici && e.perime && !e.sans_tenue);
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

bool verrou_encore_a_nous(const fs::path& chemin_bd) {
    try {
        return de_cette_execution(verrou_des_octets(lire_place(_fichier_verrou(chemin_bd))));
    } catch (...) {
        return false;
    }
}

Maintien maintenir_verrou(const fs::path& chemin_bd, Ecrits ecrits) {
    try {
        const fs::path fichier = _fichier_verrou(chemin_bd);
        if (interne::dossier_deplace(fichier)) return Maintien::deplace;
        // Gone, renamed or replaced: made again before anything is written.
        if (interne::dossier_tenu(fichier)) interne::tenir_fichier_de_vie(fichier);
        if (verrou_encore_a_nous(chemin_bd)) return Maintien::garde;
        if (ecrits == Ecrits::certains || !personne_d_autre(fichier, chemin_bd)) return Maintien::perdu;
        // Nobody else holds the company, and nobody wrote in it meanwhile:
        // its lock removed or spoilt by hand is written again (where
        // something else stands at its name, none can be, by anyone).
        if (ecrits == Ecrits::aucun && lire_place(fichier).place != Place::etrangere) {
            const Prise p = ecrire_notre_verrou(chemin_bd, false).issue;
            if (p == Prise::occupe) return Maintien::perdu;
        }
        return Maintien::garde;
    } catch (...) {
        return verrou_encore_a_nous(chemin_bd) ? Maintien::garde : Maintien::perdu;
    }
}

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

void retirer_verrou(const fs::path& chemin_bd) {
    try {
        const fs::path fichier = _fichier_verrou(chemin_bd);
        const Lecture lu = lire_place(fichier);
        const std::optional<Json> v = verrou_des_octets(lu);
        // A lock that changed meanwhile is someone else's now: it stays.
        if (lu.place == Place::fichier && (!v || de_cette_execution(v)) && !interne::dossier_deplace(fichier)) {
            remplacer_si_inchange(fichier, lu, std::nullopt);
        }
        // This run's bytes go once no lock of its own stands.
        if (!de_cette_execution(verrou_des_octets(lire_place(fichier)))) interne::lacher(fichier);
    } catch (...) {
    }
}

void lacher_verrou(const fs::path& chemin_bd) noexcept { interne::lacher(_fichier_verrou(chemin_bd)); }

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

bool octet_tenu(const fs::path& chemin_bd) { return interne::dossier_tenu(_fichier_verrou(chemin_bd)); }

}  // namespace moteur::poste
