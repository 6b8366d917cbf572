#include "moteur/demarrage/poste.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace moteur::poste {

namespace {

constexpr char AUTRE_ORDINATEUR[] = "un autre ordinateur";
// A host name has at most 253 characters; a minute's time stamp has 16.
constexpr qsizetype LONGUEUR_HOTE = 253;
constexpr qsizetype LONGUEUR_MINUTE = 32;

// A member as text for comparison: absent or not text counts as empty.
std::string membre_texte(const Json& record, const char* cle) {
    const Json v = json_membre(record, cle);
    return v.is_string() ? v.get<std::string>() : std::string();
}

std::string en_minuscules(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

// A member of a record another computer wrote (its lock, the base's mark of
// the last workstation) as a sentence may show it: a text on one line, no
// longer than `longueur` characters, as written; nothing for anything else
// (another type, a name of thousands of characters, bytes that are no
// UTF-8), which no computer of ours writes.
std::optional<std::string> montrable(const Json& membre, qsizetype longueur) {
    if (!membre.is_string()) return std::nullopt;
    const std::string& texte = membre.get_ref<const std::string&>();
    const QString q = QString::fromStdString(texte);
    if (q.isEmpty() || q.size() > longueur || q.toStdString() != texte || q.simplified() != q) return std::nullopt;
    for (const QChar c : q) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return std::nullopt;
    }
    return texte;
}

std::string maintenant_minute() {
    return horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

}  // namespace

// ------------------------------------------------------------ identity

Json Identite::en_json() const { return Json{{"poste", poste}, {"session", session}, {"systeme", systeme}}; }

Identite identite() {
    Identite id;
    try {
        id.poste = plateforme::nom_hote().value_or("");
    } catch (...) {
        id.poste.clear();
    }
    if (id.poste.empty()) id.poste = "inconnu";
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

bool _meme_poste(const Json& a, const Json& b) {
    return en_minuscules(membre_texte(a, "poste")) == en_minuscules(membre_texte(b, "poste")) &&
           en_minuscules(membre_texte(a, "session")) == en_minuscules(membre_texte(b, "session"));
}

// ------------------------------------------------------------ last workstation

ResultatPoste verifier_et_marquer(bd::Connexion& conn) {
    const Identite moi = identite();
    const Json precedent = config::lire(conn, CLE_POSTE);
    const bool marque = json_vrai(precedent);
    if (marque && !precedent.is_object()) {
        throw Erreur("Le réglage « dernier_poste » est illisible : ce n'est pas un objet.");
    }
    ResultatPoste r;
    r.change = marque && !_meme_poste(precedent, moi.en_json());
    r.precedent = montrable(json_membre(precedent, "poste"), LONGUEUR_HOTE);
    r.date = montrable(json_membre(precedent, "date"), LONGUEUR_MINUTE);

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
               "Rappel : c'est la sauvegarde qui va dans le nuage, jamais le dossier de travail.";
    }
    return "⚠ Ce dossier est synchronisé par " + service + "." + "\n\n" +
           "Vos données de travail ne doivent jamais vivre dans un dossier synchronisé : pendant que vous "
           "facturez, le service copie le fichier en arrière-plan et peut l'abîmer — souvent sans que ça "
           "paraisse avant des semaines." +
           "\n\n" + "La bonne façon : gardez vos données là où Zelo les a mises, et envoyez vos sauvegardes dans " +
           service + ". Vous avez alors le meilleur des deux : rapidité et protection.";
}

// ------------------------------------------------------------ opening lock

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

Json verrou_de(const Identite& moi) {
    Json v = moi.en_json();
    // One reading of the clock: "depuis" and "vu" name the same moment.
    const QDateTime maintenant = horloge::maintenant();
    v["depuis"] = maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    v["vu"] = maintenant.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
    return v;
}

}  // namespace

fs::path _fichier_verrou(const fs::path& chemin_bd) { return chemin_bd.parent_path() / NOM_VERROU; }

namespace {

// A lock holds a few lines; another computer's file past that is
// unreadable, and never read whole.
constexpr std::size_t TAILLE_MAX_VERROU = 64 * 1024;
// How often a take is tried again when the file changed under it: another
// computer is taking the lock at that very moment.
constexpr int ESSAIS_PRISE = 10;

// The lock file's first bytes, one more than a lock may hold (so that an
// oversized file reads as such); absent when there is no file. A folder in
// its place, or a file that cannot be read, raises.
std::optional<std::string> octets_verrou(const fs::path& fichier) {
    std::error_code ec;
    const fs::file_status etat = fs::status(fichier, ec);
    if (etat.type() == fs::file_type::not_found) return std::nullopt;
    if (ec || fs::is_directory(etat)) throw fs::filesystem_error("verrou illisible", fichier, ec);
    std::ifstream f(fichier, std::ios::binary);
    std::string octets(TAILLE_MAX_VERROU + 1, '\0');
    f.read(octets.data(), static_cast<std::streamsize>(octets.size()));
    if (!f && !f.eof()) throw fs::filesystem_error("verrou illisible", fichier, std::error_code());
    octets.resize(static_cast<std::size_t>(f.gcount()));
    return octets;
}

std::optional<Json> verrou_des_octets(const std::optional<std::string>& octets) {
    if (!octets || octets->size() > TAILLE_MAX_VERROU) return std::nullopt;
    try {
        Json v = json_lire(*octets);
        if (v.is_object()) return v;
    } catch (...) {
    }
    return std::nullopt;
}

// The guard of one change of the lock file: a file created only where none
// stands, named after the content being replaced, so that of all the takers
// that judged that same content, one alone goes on. A guard whose holder died
// (older than a few minutes; it is held for milliseconds) gives way to the
// next rank, so a crash never bars the lock for good.
class GardePrise {
public:
    GardePrise(const fs::path& fichier, const std::string& remplace) : fichier_(fichier) {
        const QByteArray octets = QByteArray::fromStdString(remplace);
        empreinte_ = QCryptographicHash::hash(octets, QCryptographicHash::Sha256).toHex().left(16).toStdString();
        for (int rang = 0; rang < RANGS; ++rang) {
            if (creer_vide(nom(rang))) {
                rang_ = rang;
                return;
            }
            if (!abandonnee(nom(rang))) return;
        }
    }
    GardePrise(const GardePrise&) = delete;
    GardePrise& operator=(const GardePrise&) = delete;
    ~GardePrise() {
        std::error_code ec;
        for (int rang = rang_; rang >= 0; --rang) fs::remove(nom(rang), ec);
    }

    bool tenue() const { return rang_ >= 0; }

private:
    static constexpr int RANGS = 4;
    static constexpr auto ABANDON = std::chrono::minutes(2);

    fs::path nom(int rang) const {
        std::string n = "." + fichier_.filename().string() + ".prise-" + empreinte_;
        if (rang > 0) n += "-" + std::to_string(rang);
        return fichier_.parent_path() / n;
    }
    // An empty file created only where no file of that name stands; it only
    // needs to exist, not to survive a power failure. Any other failure raises.
    static bool creer_vide(const fs::path& garde) {
        std::FILE* f = std::fopen(garde.c_str(), "wx");
        if (f != nullptr) {
            std::fclose(f);
            return true;
        }
        if (errno == EEXIST) return false;
        throw fs::filesystem_error("garde du verrou impossible", garde, std::error_code(errno, std::generic_category()));
    }
    static bool abandonnee(const fs::path& garde) {
        std::error_code ec;
        const auto ecrite = fs::last_write_time(garde, ec);
        return !ec && fs::file_time_type::clock::now() - ecrite > ABANDON;
    }

    fs::path fichier_;
    std::string empreinte_;
    int rang_ = -1;
};

enum class Issue { fait, change, echec };

// Replaces the lock file by `nouveau` (deletes it when `nouveau` is absent),
// provided it still holds `attendu` (absent: no file). A new lock is created
// only where none stands; an existing one is replaced (in one rename) under
// the guard of its content, after checking that it is still the lock that
// was judged. Two takers can therefore never both succeed: the other one
// gets `change` and judges again.
Issue remplacer_si_inchange(const fs::path& fichier, const std::optional<std::string>& attendu,
                            const std::optional<std::string>& nouveau) {
    try {
        if (!attendu) {
            if (!nouveau) return Issue::fait;
            return plateforme::ecrire_fichier_nouveau(fichier, *nouveau) ? Issue::fait : Issue::change;
        }
        const GardePrise garde(fichier, *attendu);
        if (!garde.tenue() || octets_verrou(fichier) != attendu) return Issue::change;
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

bool est_a_nous(const std::optional<Json>& v) { return v && _meme_poste(*v, identite().en_json()); }

// ------------------------------------------------------------ what this computer saw

// A lock is alive while its holder refreshes it, which changes its content.
// Each computer keeps, for each lock file it met, the content it last saw
// and when it first saw that content on its own steady clock: a lock is
// stale once this computer has seen it unchanged for 15 minutes. Two
// computers' clocks are never compared, and this computer's date and time
// set ahead or back change nothing. The memory lies in this computer's own
// application data, never beside the data.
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

// A lock without a readable time, or one this computer has seen unchanged
// for more than 15 minutes.
bool perime_vu_d_ici(const fs::path& fichier, const std::string& octets, const Json& v) {
    return verrou_perime(v) || secondes_sans_changement(fichier, octets) > MINUTES_PERIME * 60;
}

// Another computer's lock that is still refreshed.
bool vivant_d_autrui(const fs::path& fichier, const std::optional<std::string>& octets, const std::optional<Json>& v) {
    return v && octets && !est_a_nous(v) && !perime_vu_d_ici(fichier, *octets, *v);
}

}  // namespace

std::optional<Json> lire_verrou(const fs::path& chemin_bd) {
    try {
        return verrou_des_octets(octets_verrou(_fichier_verrou(chemin_bd)));
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

struct Ecriture {
    Prise issue = Prise::echec;
    bool apres_autrui = false;  // it replaced another computer's lock
};

// Writes this workstation's lock over whatever stands, judging the file
// afresh whenever it changed meanwhile; another computer's live lock stays
// unless `meme_vivant`.
Ecriture ecrire_notre_verrou(const fs::path& fichier, bool meme_vivant) {
    std::optional<Json> v;
    for (int essai = 0; essai < ESSAIS_PRISE; ++essai) {
        std::optional<std::string> octets;
        try {
            octets = octets_verrou(fichier);
        } catch (...) {
            return {};
        }
        v = verrou_des_octets(octets);
        if (!meme_vivant && vivant_d_autrui(fichier, octets, v)) return {Prise::occupe};
        switch (remplacer_si_inchange(fichier, octets, json_texte(verrou_de(identite())))) {
        case Issue::fait: return {Prise::prise, v && !est_a_nous(v)};
        case Issue::echec: return {};
        case Issue::change: patienter(); break;
        }
    }
    // Still held up, most likely by the guard of a take cut short: the file
    // keeps naming whoever it named.
    return {est_a_nous(v) ? Prise::prise : Prise::occupe};
}

}  // namespace

Prise prendre_verrou(const fs::path& chemin_bd, bool meme_vivant) {
    return ecrire_notre_verrou(_fichier_verrou(chemin_bd), meme_vivant).issue;
}

bool poser_verrou(const fs::path& chemin_bd) { return prendre_verrou(chemin_bd, true) == Prise::prise; }

Rafraichi rafraichir_verrou(const fs::path& chemin_bd) {
    const Ecriture e = ecrire_notre_verrou(_fichier_verrou(chemin_bd), false);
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
    const fs::path fichier = _fichier_verrou(chemin_bd);
    try {
        const auto octets = octets_verrou(fichier);
        if (!octets) return;
        const auto v = verrou_des_octets(octets);
        if (v && !est_a_nous(v)) return;
        // A lock that changed meanwhile is someone else's now: it stays.
        remplacer_si_inchange(fichier, octets, std::nullopt);
    } catch (...) {
    }
}

bool verrou_perime(const Json& verrou) { return !lire_moment_local(json_membre(verrou, "vu")); }

EtatVerrou etat_verrou(const fs::path& chemin_bd) {
    EtatVerrou etat;
    const fs::path fichier = _fichier_verrou(chemin_bd);
    std::optional<std::string> octets;
    try {
        octets = octets_verrou(fichier);
    } catch (...) {
        return etat;
    }
    const auto v = verrou_des_octets(octets);
    if (!v) return etat;
    etat.moi = _meme_poste(*v, identite().en_json());
    etat.perime = perime_vu_d_ici(fichier, *octets, *v);
    etat.libre = etat.moi || etat.perime;
    etat.poste = json_membre(*v, "poste");
    etat.depuis = json_membre(*v, "depuis");
    return etat;
}


std::string message_verrou(const EtatVerrou& etat) {
    const std::string qui = montrable(etat.poste, LONGUEUR_HOTE).value_or(AUTRE_ORDINATEUR);
    const std::optional<std::string> depuis = montrable(etat.depuis, LONGUEUR_MINUTE);
    const std::string quand = depuis ? " depuis " + horloge::moment_lisible(*depuis) : "";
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
           "Attendez que l'autre poste ait terminé, ou ouvrez en consultation : vous pourrez tout regarder et "
           "imprimer, mais rien modifier.";
}

}  // namespace moteur::poste
