/*
 * Names the computer and account running the program, compares them with the mark kept in the
 * base, and words the warnings shown to the user. `verifier_et_marquer` reads the old mark before
 * it writes the new one, and its result is what `message_changement` turns into text.
 * `dossier_synchronise` judges a path by its folder names, and the service it returns fits into
 * `message_nuage`. The one state shared between calls is the imposed computer name, which takes
 * the place of the host name in `identite` while it is not empty.
 */
#include "moteur/demarrage/poste.h"

#include "moteur/demarrage/poste_interne.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/config.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace fs = std::filesystem;

namespace moteur::poste {

namespace {

using interne::AUTRE_ORDINATEUR;
using interne::LONGUEUR_HOTE;
using interne::LONGUEUR_MINUTE;
using interne::montrable;

// Built at the first call, so it is ready whatever order static objects are initialised in; the
// reference lets `detail::passer_pour` set the same string that `identite` reads.
std::string& impose() {
    static std::string nom;
    return nom;
}

// Gives 16 characters, within LONGUEUR_MINUTE, so that `montrable` accepts the date when a later
// start reads it back.
std::string maintenant_minute() {
    return horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

}  // namespace

std::string interne::membre_texte(const Json& record, const char* cle) {
    const Json v = json_membre(record, cle);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Going through QString lowers accented letters too ("É" becomes "é"), which a byte by byte
// conversion of UTF-8 would miss.
std::string interne::en_minuscules(const std::string& s) {
    return QString::fromStdString(s).toLower().toStdString();
}

std::optional<std::string> interne::montrable(const Json& membre, qsizetype longueur) {
    if (!membre.is_string()) return std::nullopt;
    const std::string& texte = membre.get_ref<const std::string&>();
    const QString q = QString::fromStdString(texte);
    // Invalid UTF-8 is replaced while decoding, so the text no longer equals the original after
    // the round trip. `simplified` changes line breaks, tabs, outer spaces and runs of spaces: "PC
    // 1" with two spaces is refused, "PC 1" passes. The length counts UTF-16 units, so a character
    // outside the basic plane counts for two.
    if (q.isEmpty() || q.size() > longueur || q.toStdString() != texte || q.simplified() != q) return std::nullopt;
    for (const QChar c : q) {
        // `simplified` leaves these in place: a direction mark such as U+202E is invisible, yet
        // would reorder the sentence around the name.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return std::nullopt;
    }
    return texte;
}

const std::string& interne::ordinateur_impose() { return impose(); }

void detail::passer_pour(const std::string& nom) { impose() = nom; }

// ------------------------------------------------------------ identity

Json Identite::en_json() const { return Json{{"poste", poste}, {"session", session}, {"systeme", systeme}}; }

Identite identite() {
    Identite id;
    try {
        // A missing host name and a failed call both end as an empty string, which becomes
        // "inconnu" below, so a start goes on without a name.
        id.poste = impose().empty() ? plateforme::nom_hote().value_or("") : impose();
    } catch (...) {
        id.poste.clear();
    }
    if (id.poste.empty()) id.poste = "inconnu";
    for (const char* nom : {"USERNAME", "USER"}) {
        // A variable that is set but empty does not stop the search: USERNAME="" with
        // USER="caisse" gives "caisse".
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

bool _meme_poste(const Json& a, const Json& b) {
    using interne::en_minuscules;
    using interne::membre_texte;
    return en_minuscules(membre_texte(a, "poste")) == en_minuscules(membre_texte(b, "poste")) &&
           en_minuscules(membre_texte(a, "session")) == en_minuscules(membre_texte(b, "session"));
}

// ------------------------------------------------------------ last workstation

ResultatPoste verifier_et_marquer(bd::Connexion& conn) {
    const Identite moi = identite();
    const Json precedent = config::lire(conn, CLE_POSTE);
    const bool marque = json_vrai(precedent);
    // A mark that `json_vrai` holds false counts as no mark: no change is reported and a new one
    // is written. Any other value that is not an object throws here, before the write, so it stays
    // in the base as it was.
    if (marque && !precedent.is_object()) {
        throw Erreur("Le réglage « dernier_poste » est illisible : ce n'est pas un objet.");
    }
    ResultatPoste r;
    // The comparison uses the raw record, while the two texts below pass through `montrable`.
    // `change` can therefore be true with `precedent` or `date` absent, and readers of the result
    // must allow for that.
    r.change = marque && !_meme_poste(precedent, moi.en_json());
    r.precedent = montrable(json_membre(precedent, "poste"), LONGUEUR_HOTE);
    r.date = montrable(json_membre(precedent, "date"), LONGUEUR_MINUTE);

    Json marquage = moi.en_json();
    marquage["date"] = maintenant_minute();
    // Replaces the old mark, so everything needed from it must have been read by now. A failure
    // here reaches the caller; only one from the commit is swallowed.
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
    // When the mark's name could not be shown, the sentence says "un autre ordinateur"; without a
    // date, the parenthesis is left out altogether.
    const std::string ou = info.precedent && !info.precedent->empty() ? *info.precedent : AUTRE_ORDINATEUR;
    const std::string quand = info.date && !info.date->empty() ? " (le " + horloge::moment_lisible(*info.date) + ")" : "";
    return "Ces données ont été utilisées sur « " + ou + " »" + quand + "." + "\n\n" +
           "C'est correct de transporter vos données d'un ordinateur à l'autre — mais travaillez à un seul "
           "endroit à la fois." +
           "\n\n" +
           "Si vous avez fait des factures sur l'autre ordinateur depuis, elles ne sont pas ici : reprenez la "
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

// A bare prefix is not enough: "onedrive - bureau" and "onedrive-bureau" match "onedrive", but
// "synchro" does not match "sync", and neither does "syncthing", which so reaches its own row.
// Both arguments must already be in lower case.
bool segment_correspond(const QString& segment, const QString& marqueur) {
    return segment == marqueur || segment.startsWith(marqueur + QStringLiteral(" -")) ||
           segment.startsWith(marqueur + QStringLiteral("-"));
}

}  // namespace

std::optional<std::string> dossier_synchronise(const std::optional<std::string>& chemin) {
    if (!chemin || chemin->empty()) return std::nullopt;
    try {
        QString texte = QString::fromStdString(*chemin);
        texte.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Folders are tried from the root down, so the outermost match wins:
        // "/Dropbox/Nextcloud/zelo" gives Dropbox. The empty piece before the leading slash is
        // skipped.
        for (const QString& morceau : texte.split(QLatin1Char('/'))) {
            const QString segment = morceau.trimmed().toLower();
            if (segment.isEmpty()) continue;
            for (const auto& [marqueur, service] : NUAGES) {
                if (segment_correspond(segment, QString::fromUtf8(marqueur))) return std::string(service);
            }
        }
    } catch (...) {
    }
    // Also reached after an exception, so an absent service can mean that the path could not be
    // examined.
    return std::nullopt;
}

std::optional<std::string> dossier_synchronise(const fs::path& chemin) {
    // The explicit optional selects the overload above: a bare string converts to a path as well,
    // and the call would be ambiguous.
    return dossier_synchronise(std::optional<std::string>(chemin.string()));
}

// The same service earns a warning for working data and approval for a backup. Its name is set
// into the sentences as it stands, so a table entry must read well after "par" and "dans", as "un
// service de synchronisation" does.
std::string message_nuage(const std::string& service, bool pour_sauvegarde) {
    if (pour_sauvegarde) {
        return "Bon choix : une copie dans " + service + " vous protège même d'un vol ou d'un feu." + "\n\n" +
               "Rappel : c'est la sauvegarde qui va dans le nuage, jamais le dossier de travail.";
    }
    return "⚠ Ce dossier est synchronisé par " + service + "." + "\n\n" +
           "Vos données de travail ne doivent jamais vivre dans un dossier synchronisé : pendant que vous "
           "facturez, le service copie le fichier en arrière-plan et peut l'abîmer — souvent sans que ça "
           "paraisse avant des semaines." +
           "\n\n" + "La bonne façon : gardez vos données là où Zelo les a mises, et envoyez vos sauvegardes dans " +
           service + ". Vous avez alors le meilleur des deux : rapidité et protection.";
}

}  // namespace moteur::poste
