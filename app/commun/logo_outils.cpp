#include "logo_outils.h"

#include "demandes.h"

#include "moteur/documents/logos.h"
#include "moteur/plateforme/plateforme.h"

#include <QCoreApplication>

#include <QBuffer>
#include <QImageReader>
#include <QWidget>

namespace app::logo_outils {

namespace {

constexpr int HAUTEUR_MAX = 600;
constexpr int QUALITE_JPEG = 85;

QByteArray octets_qt(const moteur::bd::Octets& octets) {
    return QByteArray(reinterpret_cast<const char*>(octets.data()), static_cast<qsizetype>(octets.size()));
}

moteur::bd::Octets octets_bd(const QByteArray& octets) {
    return moteur::bd::Octets(octets.begin(), octets.end());
}

}  // namespace

std::pair<QByteArray, QString> _compresser(const QImage& image) {
    const QImage reduite =
        image.height() > HAUTEUR_MAX ? image.scaledToHeight(HAUTEUR_MAX, Qt::SmoothTransformation) : image;
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    const bool png = reduite.hasAlphaChannel();
    const bool ecrit = png ? reduite.save(&tampon, "PNG") : reduite.save(&tampon, "JPEG", QUALITE_JPEG);
    if (!ecrit) octets.clear();
    return {octets, png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg")};
}

std::optional<std::int64_t> enregistrer(moteur::bd::Connexion& conn, const std::filesystem::path& chemin) {
    // Read as every file the user picks: a pipe or a folder picked by
    // mistake is an unreadable image, never a wait.
    constexpr std::uintmax_t OCTETS_MAX = 64 * 1024 * 1024;
    std::string octets_lus;
    try {
        octets_lus = moteur::plateforme::lire_fichier_borne(chemin, OCTETS_MAX, moteur::plateforme::Liens::suivis);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const QImage image = QImage::fromData(QByteArray::fromStdString(octets_lus));
    if (image.isNull()) return std::nullopt;
    const auto [octets, mime] = _compresser(image);
    // An image that cannot be encoded is refused like an unreadable one:
    // an empty logo would print as nothing on every document.
    if (octets.isEmpty()) return std::nullopt;
    const std::int64_t id = moteur::logos::ajouter(conn, octets_bd(octets), mime.toStdString());
    conn.commit();
    return id;
}

std::optional<std::int64_t> choisir(QWidget* parent, moteur::bd::Connexion& conn) {
    const auto tr = [](const char* texte) { return QCoreApplication::translate("logo_outils", texte); };
    const QString chemin = demandes().fichier_a_ouvrir(parent, tr("Votre logo"), QString(), tr("Images (*.png *.jpg *.jpeg)"));
    if (chemin.isEmpty()) return std::nullopt;
    const auto id = enregistrer(conn, chemin.toStdString());
    if (!id) avertissement(parent, tr("Logo"), tr("Image illisible."));
    return id;
}

void retirer(moteur::bd::Connexion& conn) {
    moteur::logos::retirer(conn);
    conn.commit();
}

std::optional<QPixmap> pixmap(moteur::bd::Connexion& conn, std::int64_t logo_id, int hauteur_px, qreal densite) {
    const std::optional<moteur::logos::Image> logo = moteur::logos::image(conn, logo_id);
    if (!logo) return std::nullopt;
    QPixmap image;
    if (!image.loadFromData(octets_qt(logo->donnees))) return QPixmap();
    QPixmap reduite = image.scaledToHeight(qRound(hauteur_px * densite), Qt::SmoothTransformation);
    reduite.setDevicePixelRatio(densite);
    return reduite;
}

std::optional<QPixmap> pixmap_pour(const QWidget& cible, moteur::bd::Connexion& conn, std::int64_t logo_id,
                                   int hauteur_px) {
    return pixmap(conn, logo_id, hauteur_px, cible.devicePixelRatioF());
}

namespace {

// A banner as wide as the page that would stand taller than a third of its
// width (a square or upright logo) would fill the page and push the
// document onto another: such a logo keeps its height instead.
bool trop_haut_pour_une_banniere(const moteur::bd::Octets& donnees) {
    const QImage image = QImage::fromData(octets_qt(donnees));
    return !image.isNull() && image.height() * 3 > image.width();
}

}  // namespace

QString html_img(moteur::bd::Connexion& conn, std::int64_t logo_id, int hauteur_mm, bool pleine_largeur) {
    const std::optional<moteur::logos::Image> logo = moteur::logos::image(conn, logo_id);
    if (!logo) return QString();
    const QString source = QStringLiteral("<img src='data:") + QString::fromStdString(logo->mime) +
                           QStringLiteral(";base64,") + QString::fromLatin1(octets_qt(logo->donnees).toBase64());
    if (pleine_largeur && !trop_haut_pour_une_banniere(logo->donnees)) return source + QStringLiteral("' width='100%'>");
    const int hauteur_px = static_cast<int>(hauteur_mm * 3.78);
    return source + QStringLiteral("' height='") + QString::number(hauteur_px) + QStringLiteral("'>");
}

}  // namespace app::logo_outils
