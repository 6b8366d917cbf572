/*
 * Tells which computer and session is using a set of data, and turns that into warnings for the
 * user. The identity built here feeds two records: a marking in the database settings, compared
 * and then replaced by each check, and a lock file beside the database, which carries the time it
 * was last written. Both are compared with the current identity through the same rule, and a lock
 * whose time is too old stops counting. A separate check looks for known synchronisation services
 * in the folder names of a path. The message functions only build text from results already
 * obtained.
 */
#include "poste.h"

#include "config.h"
#include "horloge.h"
#include "plateforme.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace fs = std::filesystem;

namespace moteur::poste {

namespace {

constexpr char AUTRE_ORDINATEUR[] = "un autre ordinateur";

// A member as text for comparison: absent or not text counts as empty.
std::string membre_texte(const Json& record, const char* cle) {
    const Json v = json_membre(record, cle);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Goes through QString so that letters outside ASCII are lowered too: "É" becomes "é", which a
// byte-by-byte lowering of UTF-8 would miss.
std::string en_minuscules(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

std::string maintenant_minute() {
    return horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

}  // namespace

// ------------------------------------------------------------ identity

Json Identite::en_json() const { return Json{{"poste", poste}, {"session", session}, {"systeme", systeme}}; }

// Does not fail when the system withholds a name: each part falls back separately, the computer to
// "inconnu", the session and the system to empty text.
Identite identite() {
    Identite id;
    try {
        id.poste = plateforme::nom_hote().value_or("");
    } catch (...) {
        id.poste.clear();
    }
    if (id.poste.empty()) id.poste = "inconnu";
    // The first variable that is set and not empty wins; USERNAME is the usual one on Windows,
    // USER on Unix systems.
    for (const char* nom : {"USERNAME", "USER"}) {
        if (auto v = plateforme::variable_env(nom); v && !v->empty()) {
            id.session = *v;
            break;
        }
    }
    try {
        id.systeme = plateforme::nom_systeme();
    } catch (...) {
        id.systeme.clear();
    }
    return id;
}

// Letter case is ignored and "systeme" is left out, so a system update does not make a computer
// look like another one. The session counts: two users of one computer are two different holders.
// A missing member compares as empty text.
bool _meme_poste(const Json& a, const Json& b) {
    return en_minuscules(membre_texte(a, "poste")) == en_minuscules(membre_texte(b, "poste")) &&
           en_minuscules(membre_texte(a, "session")) == en_minuscules(membre_texte(b, "session"));
}

// ------------------------------------------------------------ last workstation

ResultatPoste verifier_et_marquer(bd::Connexion& conn) {
    // The earlier marking must be read before the new one is written, since both live under
    // CLE_POSTE. The result therefore describes the previous use, while the database already names
    // this one.
    const Identite moi = identite();
    const Json precedent = config::lire(conn, CLE_POSTE);
    // A value json_vrai refuses means no earlier marking, hence no change to report. Anything else
    // that is not an object raises before the setting is overwritten.
    const bool marque = json_vrai(precedent);
    if (marque && !precedent.is_object()) {
        throw std::runtime_error("réglage dernier_poste illisible : ce n'est pas un objet");
    }
    ResultatPoste r;
    r.change = marque && !_meme_poste(precedent, moi.en_json());
    r.precedent = json_membre_texte(precedent, "poste");
    r.date = json_membre_texte(precedent, "date");

    Json marquage = moi.en_json();
    marquage["date"] = maintenant_minute();
    config::ecrire(conn, CLE_POSTE, marquage);
    try {
        conn.commit();
    } catch (...) {
        // The marking is best effort: the next start marks again.
    }
    return r;
}

std::string message_changement(const ResultatPoste& info) {
    if (!info.change) return {};
    const std::string ou = info.precedent && !info.precedent->empty() ? *info.precedent : AUTRE_ORDINATEUR;
    const std::string quand = info.date && !info.date->empty() ? " (le " + *info.date + ")" : "";
    return "Ces données ont été utilisées sur « " + ou + " »" + quand + "." + "\n\n" +
           "C'est correct de transporter vos données d'un ordinateur à l'autre — mais travaillez à UN SEUL "
           "endroit à la fois." +
           "\n\n" +
           "Si vous avez fait des factures sur l'autre ordinateur depuis, elles ne sont PAS ici : reprenez la "
           "sauvegarde la plus récente avant de continuer, sinon vous risquez deux factures portant le même "
           "numéro.";
}

// ------------------------------------------------------------ cloud folders

namespace {

// Known services: the beginning of a folder name each one creates. Earlier
// rows win within one folder name.
const std::array<std::pair<const char*, const char*>, 14> NUAGES{{
    {"onedrive", "OneDrive"},
    {"dropbox", "Dropbox"},
    {"google drive", "Google Drive"},
    {"googledrive", "Google Drive"},
    {"my drive", "Google Drive"},
    {"iclouddrive", "iCloud"},
    {"icloud drive", "iCloud"},
    {"icloud~", "iCloud"},
    {"sync", "un service de synchronisation"},
    {"megasync", "MEGA"},
    {"pcloud", "pCloud"},
    {"box sync", "Box"},
    {"nextcloud", "Nextcloud"},
    {"syncthing", "Syncthing"},
}};

// The marker must be the whole name or be followed by a dash: "onedrive - bureau" and
// "dropbox-ancien" match, while "syncthing" does not match "sync" and so reaches its own row.
bool segment_correspond(const QString& segment, const QString& marqueur) {
    return segment == marqueur || segment.startsWith(marqueur + QStringLiteral(" -")) ||
           segment.startsWith(marqueur + QStringLiteral("-"));
}

}  // namespace

// Judges by the names in the path alone and asks nothing of the disk. Names are tried from the
// root down, so the outermost match gives the service: "C:\Data\OneDrive - Bureau\Dropbox" gives
// "OneDrive". A failure during the search answers as if nothing matched.
std::optional<std::string> dossier_synchronise(const std::optional<std::string>& chemin) {
    if (!chemin || chemin->empty()) return std::nullopt;
    try {
        QString texte = QString::fromStdString(*chemin);
        texte.replace(QLatin1Char('\\'), QLatin1Char('/'));
        for (const QString& morceau : texte.split(QLatin1Char('/'))) {
            const QString segment = morceau.trimmed().toLower();
            if (segment.isEmpty()) continue;
            for (const auto& [marqueur, service] : NUAGES) {
                if (segment_correspond(segment, QString::fromUtf8(marqueur))) return std::string(service);
            }
        }
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<std::string> dossier_synchronise(const fs::path& chemin) {
    return dossier_synchronise(std::optional<std::string>(chemin.string()));
}

std::string message_nuage(const std::string& service, bool pour_sauvegarde) {
    if (pour_sauvegarde) {
        return "Bon choix : une copie dans " + service + " vous protège même d'un vol ou d'un feu." + "\n\n" +
               "Rappel : c'est la SAUVEGARDE qui va dans le nuage, jamais le dossier de travail.";
    }
    return "⚠ Ce dossier est synchronisé par " + service + "." + "\n\n" +
           "Vos données de travail ne doivent JAMAIS vivre dans un dossier synchronisé : pendant que vous "
           "facturez, le service copie le fichier en arrière-plan et peut l'abîmer — souvent sans que ça "
           "paraisse avant des semaines." +
           "\n\n" + "La bonne façon : gardez vos données là où Zelo les a mises, et envoyez vos SAUVEGARDES dans " +
           service + ". Vous avez alors le meilleur des deux : rapidité et protection.";
}

// ------------------------------------------------------------ opening lock

namespace {

// A local wall-clock time in ISO 8601 without offset; absent for any other
// form. Times of two computers are compared as they read, so they are kept
// as plain wall-clock values.
std::optional<QDateTime> lire_moment_local(const Json& valeur) {
    if (!valeur.is_string()) return std::nullopt;
    // The separator after the date may be any one character, so both "2024-03-05 14:07" and
    // "2024-03-05T14:07:09" are read.
    static const QRegularExpression forme(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})"
        "(?:.([0-9]{2})(?::([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{3}|[0-9]{6}))?)?)?)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = forme.match(QString::fromStdString(valeur.get<std::string>()));
    if (!m.hasMatch()) return std::nullopt;
    // Parts left out count as zero: "2024-03-05" alone reads as midnight. A six-digit fraction is
    // cut to milliseconds below, "123456" giving 123.
    auto nombre = [&m](int i) { return m.captured(i).isEmpty() ? 0 : m.captured(i).toInt(); };
    const QDate date(nombre(1), nombre(2), nombre(3));
    const QString fraction = m.captured(7);
    const int ms = fraction.isEmpty() ? 0 : fraction.left(3).toInt();
    const QTime heure(nombre(4), nombre(5), nombre(6), ms);
    if (!date.isValid() || !heure.isValid()) return std::nullopt;
    // UTC is a label here, not a conversion: it keeps daylight-saving rules out of the subtraction
    // in verrou_perime, provided both sides carry it.
    return QDateTime(date, heure, Qt::UTC);
}

// The clock's digits relabelled the same way as in lire_moment_local; 14:07 stays 14:07.
// Converting with toUTC instead would shift each age by the local offset.
QDateTime horloge_murale() {
    const QDateTime m = horloge::maintenant();
    return QDateTime(m.date(), m.time(), Qt::UTC);
}

Json verrou_de(const Identite& moi) {
    Json v = moi.en_json();
    // One reading of the clock: "depuis" and "vu" name the same moment.
    const QDateTime maintenant = horloge::maintenant();
    v["depuis"] = maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    v["vu"] = maintenant.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
    return v;
}

}  // namespace

// The lock belongs to the folder, not to one database: two databases side by side share it.
fs::path _fichier_verrou(const fs::path& chemin_bd) { return chemin_bd.parent_path() / NOM_VERROU; }

// A missing, oversized, malformed or non-object lock gives the same absent answer, so callers
// treat an unreadable lock as no lock.
std::optional<Json> lire_verrou(const fs::path& chemin_bd) {
    // A lock holds a few lines; another computer's file past that is
    // unreadable, and never read whole.
    constexpr std::uintmax_t TAILLE_MAX_VERROU = 64 * 1024;
    try {
        Json v = json_lire(plateforme::lire_fichier_borne(_fichier_verrou(chemin_bd), TAILLE_MAX_VERROU));
        if (!v.is_object()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// Replaces whatever lock stands there, without looking at its holder; that question is for
// etat_verrou or rafraichir_verrou beforehand.
bool poser_verrou(const fs::path& chemin_bd) {
    try {
        plateforme::ecrire_fichier_atomique(_fichier_verrou(chemin_bd), json_texte(verrou_de(identite())));
        return true;
    } catch (...) {
        return false;
    }
}

void rafraichir_verrou(const fs::path& chemin_bd) {
    try {
        const auto v = lire_verrou(chemin_bd);
        // Another holder's lock is left alone while it is fresh; an absent, own or stale one is
        // rewritten with the current time.
        if (v && !_meme_poste(*v, identite().en_json()) && !verrou_perime(*v)) return;
        poser_verrou(chemin_bd);
    } catch (...) {
    }
}

// Unlike a refresh, a removal spares another holder's lock even when stale. One that cannot be
// read is removed.
void retirer_verrou(const fs::path& chemin_bd) {
    try {
        const auto v = lire_verrou(chemin_bd);
        if (v && !_meme_poste(*v, identite().en_json())) return;
        std::error_code ec;
        fs::remove(_fichier_verrou(chemin_bd), ec);
    } catch (...) {
    }
}

// A lock without a readable "vu" is stale, so it cannot block the data forever. An age exactly at
// the limit is still fresh, and so is a "vu" ahead of this clock, whose age is negative.
bool verrou_perime(const Json& verrou) {
    const auto vu = lire_moment_local(json_membre(verrou, "vu"));
    if (!vu) return true;
    const double age_secondes = static_cast<double>(vu->msecsTo(horloge_murale())) / 1000.0;
    return age_secondes > MINUTES_PERIME * 60;
}

// With no readable lock the default state is returned untouched. Otherwise the data are free when
// the lock is this session's own or stale, and both can be true at once.
EtatVerrou etat_verrou(const fs::path& chemin_bd) {
    EtatVerrou etat;
    const auto v = lire_verrou(chemin_bd);
    if (!v) return etat;
    etat.moi = _meme_poste(*v, identite().en_json());
    etat.perime = verrou_perime(*v);
    etat.libre = etat.moi || etat.perime;
    etat.poste = json_membre(*v, "poste");
    etat.depuis = json_membre(*v, "depuis");
    return etat;
}

// Chooses its wording from "perime" alone and never looks at "moi" or "libre": called for this
// session's own fresh lock, it would announce another computer, so the caller tests "libre" first.
std::string message_verrou(const EtatVerrou& etat) {
    const Json poste_json{{"poste", etat.poste}, {"depuis", etat.depuis}};
    const std::string qui = json_vrai(etat.poste) ? *json_membre_texte(poste_json, "poste") : AUTRE_ORDINATEUR;
    const std::string quand = json_vrai(etat.depuis) ? " depuis " + *json_membre_texte(poste_json, "depuis") : "";
    if (etat.perime) {
        return "L'ordinateur « " + qui + " » avait ouvert ces données" + quand +
               ", mais il ne donne plus signe de vie depuis un bon moment — il a probablement été éteint ou a "
               "planté." +
               "\n\n" + "Vous pouvez continuer. Assurez-vous seulement que personne ne travaille dedans en ce moment.";
    }
    return "⚠ L'ordinateur « " + qui + " » utilise ces données en ce moment" + quand + "." + "\n\n" +
           "Deux personnes qui écrivent en même temps peuvent abîmer le fichier — c'est pour ça qu'on vous arrête "
           "ici." +
           "\n\n" +
           "Attendez que l'autre poste ait terminé, ou ouvrez en CONSULTATION : vous pourrez tout regarder et "
           "imprimer, mais rien modifier.";
}

}  // namespace moteur::poste
