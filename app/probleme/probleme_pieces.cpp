// What the report gathers by itself: the technical sheet with its Internet
// probe, the end of the error log and the photo of the window.

#include "probleme.h"

#include "app/commun/filet.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/demarrage/poste.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QSysInfo>
#include <QWidget>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace app::probleme {

namespace fs = std::filesystem;

const Sonde SONDE_INTERNET{"9.9.9.9", 53};

namespace {

// One TCP connection to the probe's address, closed at once; nothing is sent.
bool connexion_tcp(const Sonde& sonde, int delai_ms) {
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    // Sockets take the port with its high byte first, so 53 must be stored as the bytes 0 and 53
    // whatever the processor's own order.
    adresse.sin_port = htons(sonde.port);
    // inet_pton reads numeric addresses and nothing else: a host name put in the probe would fail
    // here and count as no Internet.
    if (inet_pton(AF_INET, sonde.adresse, &adresse.sin_addr) != 1) return false;
    // Non-blocking, so connect returns at once and the wait is left to poll, which has a limit.
    // Close-on-exec keeps the socket out of any program started meanwhile.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    bool reussi = false;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0) {
        reussi = true;
    } else if (errno == EINPROGRESS) {
        pollfd attente{s, POLLOUT, 0};
        int erreur = 0;
        socklen_t taille = sizeof erreur;
        // poll gives 0 when the delay runs out and 1 once the attempt is settled, for better or
        // worse. A refused connection also wakes it, so SO_ERROR decides: 0 means connected,
        // anything else failed.
        reussi = ::poll(&attente, 1, delai_ms) == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &erreur, &taille) == 0 &&
                 erreur == 0;
    }
    ::close(s);
    return reussi;
}

// The callers pad each label to 14 characters, colon and space included, so the values line up in
// a fixed-width font. Keep that width for a new line.
QString ligne(const char* etiquette, const QString& valeur) {
    return QString::fromUtf8(etiquette) + valeur;
}

// No connection, no stored value and an empty list all read as "aucun module". A value of another
// kind throws instead, and the technical sheet then drops its line rather than report something
// false.
QString modules_termines(moteur::bd::Connexion* conn) {
    QStringList cles;
    if (conn != nullptr) {
        const moteur::Json valeur = moteur::config::lire(*conn, "formation_faite");
        if (valeur.is_array()) {
            for (const auto& cle : valeur) cles << QString::fromStdString(cle.get<std::string>());
        } else if (!valeur.is_null()) {
            throw std::runtime_error("formation_faite");
        }
    }
    return cles.isEmpty() ? QStringLiteral("aucun module") : cles.join(QStringLiteral(", "));
}

}  // namespace

bool sonder_internet() {
    // The connection runs on its own thread; the window waits at most the
    // probe's delay and never for a thread that would hang longer.
    auto promesse = std::make_shared<std::promise<bool>>();
    std::future<bool> resultat = promesse->get_future();
    // The thread shares ownership of the promise, so a late answer still has somewhere to go after
    // this function has given up. It is detached because joining it would bring back the wait
    // being avoided.
    std::thread([promesse] { promesse->set_value(connexion_tcp(SONDE_INTERNET, DELAI_SONDE_MS)); }).detach();
    // The 100 ms beyond the connection's own limit leave a probe that ends right at 1500 ms time
    // to hand over its result. Past 1600 ms the answer is no Internet.
    if (resultat.wait_for(std::chrono::milliseconds(DELAI_SONDE_MS + 100)) != std::future_status::ready) return false;
    return resultat.get();
}

// Returned by reference: assigning to it replaces the probe for the whole program, until it is
// assigned again.
SondeInternet& sonde_internet() {
    static SondeInternet sonde = sonder_internet;
    return sonde;
}

QString _lignes_du_log(int nb) {
    try {
        const fs::path chemin = chemin_journal_erreurs();
        if (!fs::exists(chemin)) return QStringLiteral("(aucune erreur enregistrée)");
        moteur::plateforme::FluxLu fichier(chemin);
        std::ostringstream octets;
        // Inserting a stream buffer that yields no character sets the failure flag, so an empty
        // log enters this branch as well as a failed read; the file's size tells them apart.
        if (!fichier || !(octets << fichier.rdbuf())) {
            // An empty file reads as nothing, which is no failure.
            if (!fichier || fs::file_size(chemin) != 0) return QStringLiteral("(journal illisible)");
        }
        const QStringList lignes = moteur::texte::lignes_utf8(octets.str());
        // With 100 lines and nb at 40, the excerpt starts at index 60. With 12 lines the
        // difference is -28, raised to 0, and the whole log is taken.
        const QString extrait = lignes.mid(std::max<qsizetype>(0, lignes.size() - nb)).join(QLatin1Char('\n'));
        return extrait.isEmpty() ? QStringLiteral("(journal vide)") : extrait;
    } catch (...) {
        return QStringLiteral("(journal illisible)");
    }
}

// Sources that may throw have a try of their own, so one failure does not cost the rest of the
// sheet. A workstation or training line that fails is left out, while a failing probe reads as no
// Internet.
QString _fiche_technique(moteur::bd::Connexion* conn) {
    QStringList lignes;
    // Labelled like the other lines: the product's name is the value's, not
    // the label's too ("Zelo : Zelo 1.0").
    lignes << ligne("Version     : ", QStringLiteral("%1 %2").arg(QString::fromUtf8(moteur::chemins::NOM_APP),
                                                          QString::fromUtf8(moteur::chemins::VERSION)));
    lignes << ligne("Système     : ", QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion());
    lignes << ligne("Qt          : ", QString::fromUtf8(qVersion()));
    lignes << ligne("Date        : ", moteur::horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    try {
        lignes << ligne("Poste       : ", QString::fromStdString(moteur::poste::identite().poste));
    } catch (...) {
    }
    try {
        lignes << ligne("Formation   : ", modules_termines(conn));
    } catch (...) {
    }
    bool en_ligne = false;
    try {
        en_ligne = sonde_internet()();
    } catch (...) {
    }
    lignes << QString::fromUtf8(en_ligne ? "Internet    : oui" : "Internet    : NON (poste isolé)");
    return lignes.join(QLatin1Char('\n'));
}

fs::path dossier_rapports() {
    const fs::path dossier = moteur::chemins::dossier_visible(true) / "Problemes";
    // Both callers run this inside a try, so an exception here ends as a file not made and the
    // report goes on.
    moteur::plateforme::creer_dossier_prive(dossier);
    return dossier;
}

std::unique_ptr<QFile> nouveau_fichier(const fs::path& dossier, const QString& prefixe, const QString& extension) {
    // The time is read once, before the loop, so the ranks share one base: a name ending in
    // 14h05m09 is followed by 14h05m09_2, then 14h05m09_3, up to 999.
    const QString base = prefixe + moteur::horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd_HH'h'mm'm'ss"));
    for (int rang = 1; rang < 1000; ++rang) {
        const QString nom = base + (rang == 1 ? QString() : QStringLiteral("_%1").arg(rang)) + extension;
        auto fichier = std::make_unique<QFile>(QString::fromStdString((dossier / nom.toStdString()).string()));
        // NewOnly: an existing file is never opened, so never replaced. A
        // report holds what the user typed and the log: its owner's only.
        if (fichier->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            return fichier;
        }
        // The open failed though the name is free, so the trouble is the folder or the disk, and
        // other names would fail the same way. A name already taken goes on to the next rank.
        if (!fichier->exists()) return nullptr;
    }
    return nullptr;
}

std::optional<fs::path> DialogueProbleme::photographier() {
    try {
        QPixmap image;
        if (_cible != nullptr) {
            image = _cible->grab();
        } else if (QScreen* ecran = QGuiApplication::primaryScreen()) {
            image = ecran->grabWindow(0);
        }
        // Tested before the file is made, so a failed capture leaves no empty PNG in the folder.
        if (image.isNull()) return std::nullopt;
        const std::unique_ptr<QFile> fichier = nouveau_fichier(dossier_rapports(), QStringLiteral("capture_"),
                                                               QStringLiteral(".png"));
        if (!fichier) return std::nullopt;
        if (!image.save(fichier.get(), "PNG")) {
            // A picture written halfway is removed, as it would otherwise look like a usable
            // attachment.
            fichier->remove();
            return std::nullopt;
        }
        return fs::path(fichier->fileName().toStdString());
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace app::probleme
