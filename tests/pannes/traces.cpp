#include "traces.h"

#include "moteur/securite/coffre.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace pannes {

namespace {

bool hexadecimal(const std::string& texte) {
    return !texte.empty() && texte.size() % 2 == 0 &&
           std::all_of(texte.begin(), texte.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// What a plain file holds; nothing for whatever else stands at the name by
// the time it is opened (a test may have laid a pipe there since the folder
// was listed, and a reader held on a pipe changes what its writer meets).
std::string contenu(const fs::path& fichier) {
    struct stat st {};
    if (::stat(fichier.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const int fd = ::open(fichier.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string octets;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char tampon[65536];
        ssize_t lu = 0;
        while ((lu = ::read(fd, tampon, sizeof tampon)) > 0) octets.append(tampon, static_cast<std::size_t>(lu));
    }
    ::close(fd);
    return octets;
}

// Two runs of one test in one build folder (a ctest beside a hand-made run)
// would empty and fill the same folder under each other, and report the
// other's half-written files as losses: the second waits for the first.
// The lock is held until the process ends.
void attendre_son_tour(const fs::path& dossier) {
    static std::set<fs::path> tenus;  // a repeated test of this process holds it already
    if (!tenus.insert(dossier).second) return;
    fs::create_directories(dossier.parent_path());
    const fs::path verrou = dossier.parent_path() / (dossier.filename().string() + ".verrou");
    const int fd = ::open(verrou.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("verrou du harnais impossible : " + verrou.string());
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) throw std::runtime_error("verrou du harnais refusé : " + verrou.string());
    }
}

}  // namespace

fs::path racine_traces() { return fs::path(ZELO_DOSSIER_PANNES); }

fs::path dossier_de_test(const std::string& nom) {
    const fs::path dossier = racine_traces() / nom;
    attendre_son_tour(dossier);
    fs::remove_all(dossier);
    fs::create_directories(dossier);
    return dossier;
}

void consigner(const fs::path& dossier, const std::string& ligne) {
    std::ofstream(dossier / "harnais.log", std::ios::app) << ligne << '\n';
}

std::vector<Secret> formes(const std::string& nom, const std::string& secret) {
    std::vector<Secret> f{{nom, secret}};
    if (hexadecimal(secret)) {
        std::string majuscules = secret;
        std::transform(majuscules.begin(), majuscules.end(), majuscules.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        const QByteArray brut = QByteArray::fromHex(QByteArray::fromStdString(secret));
        f.push_back({nom + " (majuscules)", majuscules});
        f.push_back({nom + " (octets)", brut.toStdString()});
        f.push_back({nom + " (Base64)", brut.toBase64().toStdString()});
    }
    return f;
}

std::vector<std::string> fichiers_revelateurs(const fs::path& dossier, const std::vector<Secret>& secrets) {
    std::vector<std::string> trouves;
    std::error_code ec;
    if (!fs::is_directory(dossier, ec)) return trouves;
    for (auto it = fs::recursive_directory_iterator(dossier, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        const std::string octets = contenu(it->path());
        for (const Secret& s : secrets) {
            if (octets.find(s.octets) != std::string::npos) trouves.push_back(it->path().string() + " : " + s.nom);
        }
    }
    return trouves;
}

std::vector<Secret> secrets_fixes() {
    std::vector<Secret> tous;
    for (const auto& [nom, secret] :
         {std::pair{"mot de passe", MOT_DE_PASSE}, std::pair{"second mot de passe", MOT_DE_PASSE_2}}) {
        const auto f = formes(nom, std::string(secret));
        tous.insert(tous.end(), f.begin(), f.end());
    }
    return tous;
}

std::vector<Secret> secrets_du_coffre(const std::string& secours, const std::string& maitre_hex) {
    std::vector<Secret> tous = formes("clé de secours", secours);
    tous.push_back({"clé de secours sans tirets", moteur::coffre::normaliser_secours(secours)});
    const auto maitre = formes("clé maîtresse", maitre_hex);
    tous.insert(tous.end(), maitre.begin(), maitre.end());
    return tous;
}

}  // namespace pannes
