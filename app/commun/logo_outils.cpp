#include "logo_outils.h"

#include "demandes.h"

#include "moteur/stockage/config.h"

#include <QCoreApplication>

#include <QBuffer>
#include <QImageReader>

namespace app::logo_outils {

namespace {

constexpr int HAUTEUR_MAX = 600;
constexpr int QUALITE_JPEG = 85;
constexpr char CLE_LOGO[] = "logo";

QByteArray octets_qt(const moteur::bd::Octets& octets) {
    return QByteArray(reinterpret_cast<const char*>(octets.data()), static_cast<qsizetype>(octets.size()));
}

moteur::bd::Octets octets_bd(const QByteArray& octets) {
    return moteur::bd::Octets(octets.begin(), octets.end());
}

// The stored `logo` object, or an empty one when absent or empty.
moteur::Json reglage_logo(moteur::bd::Connexion& conn) {
    moteur::Json logo = moteur::config::lire(conn, CLE_LOGO);
    if (!logo.is_object() || logo.empty()) return moteur::Json::object();
    return logo;
}

}  // namespace

const moteur::Json DEFAUTS = moteur::Json{{"hauteur_mm", 25}, {"position", "gauche"}, {"afficher_nom", true}};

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
    const QImage image(QString::fromStdString(chemin.string()));
    if (image.isNull()) return std::nullopt;
    const auto [octets, mime] = _compresser(image);
    // An image that cannot be encoded is refused like an unreadable one:
    // an empty logo would print as nothing on every document.
    if (octets.isEmpty()) return std::nullopt;
    // The image row and the setting go in together or not at all.
    moteur::bd::PointSauvegarde point(conn, "import_logo");
    const std::int64_t id =
        conn.executer("INSERT INTO logo_archive (donnees, mime) VALUES (?,?)", {octets_bd(octets), mime}).dernier_id;
    moteur::Json logo = reglage_logo(conn);
    logo["logo_id"] = id;
    for (auto it = DEFAUTS.begin(); it != DEFAUTS.end(); ++it) {
        if (!logo.contains(it.key())) logo[it.key()] = it.value();
    }
    moteur::config::ecrire(conn, CLE_LOGO, logo);
    point.valider();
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
    moteur::Json logo = reglage_logo(conn);
    logo["logo_id"] = nullptr;
    moteur::config::ecrire(conn, CLE_LOGO, logo);
    conn.commit();
}

std::optional<QPixmap> pixmap(moteur::bd::Connexion& conn, std::int64_t logo_id, int hauteur_px) {
    const auto ligne = conn.premiere("SELECT donnees FROM logo_archive WHERE id=?", {logo_id});
    if (!ligne) return std::nullopt;
    QPixmap image;
    if (!image.loadFromData(octets_qt((*ligne)[0].octets()))) return QPixmap();
    return image.scaledToHeight(hauteur_px, Qt::SmoothTransformation);
}

QString html_img(moteur::bd::Connexion& conn, std::int64_t logo_id, int hauteur_mm, bool pleine_largeur) {
    const auto ligne = conn.premiere("SELECT donnees, mime FROM logo_archive WHERE id=?", {logo_id});
    if (!ligne) return QString();
    const QString source = QStringLiteral("<img src='data:") + (*ligne)[1].qtexte() + QStringLiteral(";base64,") +
                           QString::fromLatin1(octets_qt((*ligne)[0].octets()).toBase64());
    if (pleine_largeur) return source + QStringLiteral("' width='100%'>");
    const int hauteur_px = static_cast<int>(hauteur_mm * 3.78);
    return source + QStringLiteral("' height='") + QString::number(hauteur_px) + QStringLiteral("'>");
}

}  // namespace app::logo_outils
