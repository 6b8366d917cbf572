#pragma once
// The business's logo, kept light inside the company database
// (moteur::logos) and rendered for the screen and for printed documents.

#include "moteur/stockage/bd.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

class QWidget;

namespace app::logo_outils {

// At most 600 pixels high (never enlarged), PNG when the image has an alpha
// channel, JPEG at quality 85 otherwise: (bytes, mime). The bytes are empty
// when the image cannot be encoded so (a JPEG wider than 65,500 pixels).
std::pair<QByteArray, QString> _compresser(const QImage& image);

// Imports an image file as the current logo and commits; nothing when the
// file cannot be read as an image or the image cannot be encoded (then
// nothing is written).
std::optional<std::int64_t> enregistrer(moteur::bd::Connexion& conn, const std::filesystem::path& chemin);
// Asks for an image file through the door of questions and imports it as
// the current logo; nothing when the user cancels, or when the file is no
// image (after the warning "Image illisible.", titled "Logo").
std::optional<std::int64_t> choisir(QWidget* parent, moteur::bd::Connexion& conn);
// No current logo any more (the image stays in the archive); commits.
void retirer(moteur::bd::Connexion& conn);

// The stored logo exactly `hauteur_px` high, proportions kept; nothing when
// no row has that id. `densite` is the screen's device pixel ratio: the image
// is scaled to as many physical pixels and keeps its size in logical ones, so
// it stays sharp on a dense screen.
std::optional<QPixmap> pixmap(moteur::bd::Connexion& conn, std::int64_t logo_id, int hauteur_px = 90,
                              qreal densite = 1.0);
// The same for a preview shown in `cible`, at the density of its screen.
std::optional<QPixmap> pixmap_pour(const QWidget& cible, moteur::bd::Connexion& conn, std::int64_t logo_id,
                                   int hauteur_px);
// One inline <img> for a document: at the height in millimetres, or across
// the page's width (width='100%', which the preview and the PDF writer
// stretch to the text width they lay out: moteur::pdf::etirer_images) when
// it is at least three times as wide as it is high, at that height otherwise
// (across the page, a square or upright logo would fill it); the empty text
// when no row has that id.
QString html_img(moteur::bd::Connexion& conn, std::int64_t logo_id, int hauteur_mm, bool pleine_largeur = false);

}  // namespace app::logo_outils
