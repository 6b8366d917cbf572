// The logo store: what is kept of an imported image, the `logo` setting,
// removal, and the renderings for the screen and for documents.

#include "app/commun/logo_outils.h"

#include "support/environnement.h"

#include "moteur/stockage/config.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

namespace logo = app::logo_outils;

// Every test starts on its own new database, and the helpers below look at what was stored through
// SQL and the raw setting, so the logo functions are not used to check themselves.
class Logo : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        // The base SetUp runs first because nouvelle_base() relies on what it prepares. The
        // connection is optional so that it can be built here instead of in the constructor.
        conn_.emplace(nouvelle_base());
    }

    // An image file of the given size and format written in the test folder.
    std::filesystem::path image(const std::string& nom, int largeur, int hauteur, QImage::Format format,
                                const char* sorte) {
        // The pixel format matters as much as the size: ARGB32 carries an alpha channel and RGB32
        // does not, and the tests below expect a different stored type for each. The fill is fully
        // opaque either way.
        QImage img(largeur, hauteur, format);
        img.fill(QColor(200, 30, 30));
        const std::filesystem::path p = chemin(nom);
        EXPECT_TRUE(img.save(QString::fromStdString(p.string()), sorte));
        return p;
    }

    struct Stocke {
        QString mime;
        QSize taille;
    };
    // Decodes the stored bytes again, so the size is that of the image really kept, while the type
    // is the one written beside it in the row.
    Stocke stocke(std::int64_t id) {
        const auto ligne = conn_->premiere("SELECT donnees, mime FROM logo_archive WHERE id=?", {id});
        EXPECT_TRUE(ligne.has_value());
        const auto& octets = (*ligne)[0].octets();
        const QImage img = QImage::fromData(QByteArray(reinterpret_cast<const char*>(octets.data()),
                                                       static_cast<qsizetype>(octets.size())));
        return {(*ligne)[1].qtexte(), img.size()};
    }
    // Null as long as no setting has been written, which the refusal tests use to show that
    // nothing was touched.
    moteur::Json reglage() { return moteur::config::lire(*conn_, "logo"); }
    std::int64_t lignes() { return conn_->valeur("SELECT COUNT(*) FROM logo_archive").entier(); }

    std::optional<moteur::bd::Connexion> conn_;
};

TEST_F(Logo, CompressionHauteurEtFormat) {
    struct Cas {
        const char* nom;
        int largeur, hauteur;
        QImage::Format format;
        const char* sorte;
        const char* mime;
        QSize stockee;
    };
    // Only the height is bounded, at 600 pixels: 601×601 comes back as 600×600 and 300×1200 as
    // 150×600, in proportion, while 5000×300 keeps its width. The stored type follows the alpha
    // channel and not the file's own format, so the opaque PNG is kept as a JPEG.
    const std::vector<Cas> cas = {
        {"600.png", 400, 600, QImage::Format_ARGB32, "PNG", "image/png", {400, 600}},
        {"601.png", 601, 601, QImage::Format_ARGB32, "PNG", "image/png", {600, 600}},
        {"large.png", 5000, 300, QImage::Format_ARGB32, "PNG", "image/png", {5000, 300}},
        {"haut.jpg", 300, 1200, QImage::Format_RGB32, "JPEG", "image/jpeg", {150, 600}},
        {"opaque.png", 80, 40, QImage::Format_RGB32, "PNG", "image/jpeg", {80, 40}},
        {"petit.jpg", 80, 40, QImage::Format_RGB32, "JPEG", "image/jpeg", {80, 40}},
    };
    for (const Cas& c : cas) {
        const auto id = logo::enregistrer(*conn_, image(c.nom, c.largeur, c.hauteur, c.format, c.sorte));
        ASSERT_TRUE(id.has_value()) << c.nom;
        const Stocke s = stocke(*id);
        EXPECT_EQ(s.mime, QString::fromUtf8(c.mime)) << c.nom;
        EXPECT_EQ(s.taille, c.stockee) << c.nom;
    }
}

// What counts is that the pixel format has an alpha channel, not whether a pixel uses it: the
// ARGB32 images of the previous test are opaque throughout and stay PNG too.
TEST_F(Logo, UnPngAvecCanalAlphaResteUnPngMemeOpaque) {
    const auto [octets, mime] = logo::_compresser(QImage(10, 10, QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(mime, QStringLiteral("image/png"));
    // The reader recognises the format from the bytes themselves, so the announced type is checked
    // against the real content. QBuffer wants a non-const array, hence the cast; the array is only
    // read.
    QBuffer tampon(const_cast<QByteArray*>(&octets));
    EXPECT_EQ(QImageReader(&tampon).format(), QByteArray("png"));
}

TEST_F(Logo, UnFichierQuiNEstPasUneImageNeChangeRien) {
    // Two ways to fail: a file that exists but does not decode, and a path with no file. Both give
    // an empty result instead of an exception, with no row, no setting and no transaction left
    // open.
    test::ecrire_fichier(chemin("faux.png"), "pas une image");
    EXPECT_FALSE(logo::enregistrer(*conn_, chemin("faux.png")).has_value());
    EXPECT_FALSE(logo::enregistrer(*conn_, chemin("absent.png")).has_value());
    EXPECT_EQ(lignes(), 0);
    EXPECT_TRUE(reglage().is_null());
    EXPECT_FALSE(conn_->transaction_ouverte());
}

TEST_F(Logo, UneImageQuiNePeutEtreEncodeeEstRefusee) {
    // Opaque, hence JPEG, and wider than a JPEG can be.
    const auto p = image("bande.png", 70000, 2, QImage::Format_RGB32, "PNG");
    // The source must read back, or the refusal below could come from reading and not from
    // encoding. At 2 pixels high the image is far under the height limit, so no reduction brings
    // its width down.
    ASSERT_FALSE(QImage(QString::fromStdString(p.string())).isNull());
    EXPECT_TRUE(logo::_compresser(QImage(70000, 2, QImage::Format_RGB32)).first.isEmpty());
    EXPECT_FALSE(logo::enregistrer(*conn_, p).has_value());
    EXPECT_EQ(lignes(), 0);
    EXPECT_TRUE(reglage().is_null());
    EXPECT_FALSE(conn_->transaction_ouverte());
}

TEST_F(Logo, UnReglageQuiNePeutEtreEcritNeLaissePasDImageEnAttente) {
    // The trigger refuses the setting, not the image. ABORT undoes only the failing statement and
    // leaves the transaction open, so an image row inserted before it would stay pending unless
    // the import takes it back itself.
    conn_->script("CREATE TRIGGER refus_logo BEFORE INSERT ON config WHEN NEW.cle = 'logo' "
                  "BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    EXPECT_ANY_THROW(logo::enregistrer(*conn_, image("a.png", 50, 20, QImage::Format_ARGB32, "PNG")));
    // Read on the same connection, which sees its own pending rows: zero means the row is gone,
    // not merely uncommitted.
    EXPECT_EQ(lignes(), 0);
    conn_->commit();  // a later, unrelated commit
    // A second connection sees committed rows only, so it shows whether the commit above carried
    // an orphan image to disk.
    moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
    EXPECT_EQ(autre.valeur("SELECT COUNT(*) FROM logo_archive").entier(), 0);
}

TEST_F(Logo, ImporterGardeLaPresentationEtAjouteLesDefautsManquants) {
    // The setting starts with two of its four fields. The import must keep 30 and "banniere" over
    // the defaults 25 and "gauche", and add only the new id and the missing afficher_nom.
    moteur::config::ecrire(*conn_, "logo", moteur::Json{{"hauteur_mm", 30}, {"position", "banniere"}});
    conn_->commit();
    const auto id = logo::enregistrer(*conn_, image("a.png", 50, 20, QImage::Format_ARGB32, "PNG"));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(reglage(), (moteur::Json{{"hauteur_mm", 30}, {"position", "banniere"}, {"logo_id", *id}, {"afficher_nom", true}}));

    moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
    EXPECT_EQ(autre.valeur("SELECT COUNT(*) FROM logo_archive").entier(), 1);  // committed
}

TEST_F(Logo, PremierImportSurUnReglageVide) {
    const auto id = logo::enregistrer(*conn_, image("a.png", 50, 20, QImage::Format_ARGB32, "PNG"));
    // With nothing set before, all three presentation defaults appear beside the id: 25 mm, on the
    // left, name shown.
    EXPECT_EQ(reglage(), (moteur::Json{{"logo_id", *id}, {"hauteur_mm", 25}, {"position", "gauche"}, {"afficher_nom", true}}));
}

TEST_F(Logo, DeuxImportsDonnentDeuxLignesEtLePremierResteLisible) {
    const auto premier = logo::enregistrer(*conn_, image("a.png", 50, 20, QImage::Format_ARGB32, "PNG"));
    // The same picture again still gets a row of its own: rows are not merged on equal content.
    // The setting moves to the newer id, and the older one must keep rendering for whoever still
    // holds it.
    const auto second = logo::enregistrer(*conn_, image("a.png", 50, 20, QImage::Format_ARGB32, "PNG"));
    ASSERT_TRUE(premier && second);
    EXPECT_NE(*premier, *second);
    EXPECT_EQ(lignes(), 2);
    EXPECT_EQ(reglage()["logo_id"], *second);
    EXPECT_TRUE(logo::pixmap(*conn_, *premier).has_value());
    EXPECT_FALSE(logo::html_img(*conn_, *premier, 25).isEmpty());
}

TEST_F(Logo, RetirerGardeLImageEtLesAutresChamps) {
    // Removing when there was never a logo writes a null id and nothing else; the presentation
    // defaults come with an import, not with a removal.
    logo::retirer(*conn_);
    EXPECT_EQ(reglage(), (moteur::Json{{"logo_id", nullptr}}));

    const auto id = logo::enregistrer(*conn_, image("a.png", 50, 20, QImage::Format_ARGB32, "PNG"));
    logo::retirer(*conn_);
    EXPECT_EQ(reglage(), (moteur::Json{{"logo_id", nullptr}, {"hauteur_mm", 25}, {"position", "gauche"}, {"afficher_nom", true}}));
    EXPECT_EQ(lignes(), 1);
    // The id is forgotten by the setting only. The row stays, so an id noted earlier still gives
    // its image.
    EXPECT_TRUE(logo::pixmap(*conn_, *id).has_value());
    moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
    EXPECT_TRUE(moteur::config::lire(autre, "logo")["logo_id"].is_null());  // committed
}

TEST_F(Logo, PixmapALaHauteurDemandeeDansLesDeuxSens) {
    const auto id = logo::enregistrer(*conn_, image("a.png", 80, 40, QImage::Format_ARGB32, "PNG"));
    // The width follows the height asked for: 80×40 becomes 128×64 when enlarged and 40×20 when
    // reduced. Without a height, 90 is used, and an id with no row gives an empty result.
    const auto grand = logo::pixmap(*conn_, *id, 64);
    ASSERT_TRUE(grand.has_value());
    EXPECT_EQ(grand->size(), QSize(128, 64));
    EXPECT_EQ(logo::pixmap(*conn_, *id)->height(), 90);
    EXPECT_EQ(logo::pixmap(*conn_, *id, 20)->size(), QSize(40, 20));
    EXPECT_FALSE(logo::pixmap(*conn_, *id + 1).has_value());
}

TEST_F(Logo, ImageHtmlEnLigne) {
    const auto id = logo::enregistrer(*conn_, image("a.jpg", 80, 40, QImage::Format_RGB32, "JPEG"));
    const auto ligne = conn_->premiere("SELECT donnees FROM logo_archive WHERE id=?", {*id});
    const auto& octets = (*ligne)[0].octets();
    const QString base64 = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(octets.data()), static_cast<qsizetype>(octets.size())).toBase64());
    // The tag must carry the stored bytes unchanged, so the expected text is built from the row
    // itself and not from the source file, which may have been encoded again on import.
    const QString debut = QStringLiteral("<img src='data:image/jpeg;base64,") + base64;

    // Millimetres become pixels at 96 per inch, cut down and not rounded: 15 mm is 56.69 and gives
    // 56, 25 mm is 94.49 and gives 94.
    for (const auto& [mm, px] : std::vector<std::pair<int, int>>{{15, 56}, {20, 75}, {25, 94}, {30, 113}, {45, 170}}) {
        EXPECT_EQ(logo::html_img(*conn_, *id, mm), debut + QStringLiteral("' height='%1'>").arg(px)) << mm;
    }
    // Twice as wide as high: across the page it would be half as high as the
    // page is wide, so it keeps its height.
    EXPECT_EQ(logo::html_img(*conn_, *id, 25, true), debut + QStringLiteral("' height='94'>"));
    EXPECT_EQ(logo::html_img(*conn_, *id + 7, 25), QString());
}

TEST_F(Logo, UneBanniereCouvreLaPageQuandElleEstAssezLarge) {
    const struct {
        int largeur, hauteur;
        bool pleine_largeur;
    } cas[] = {{900, 240, true}, {300, 100, true}, {301, 101, false}, {400, 400, false}, {200, 600, false}};
    // The limit is a width of three times the height, included: 300×100 is exactly 3 and spans the
    // page, 301×101 is about 2.98 and does not. Rounding the ratio would let that one through.
    for (const auto& k : cas) {
        SCOPED_TRACE(std::to_string(k.largeur) + "×" + std::to_string(k.hauteur));
        const auto id = logo::enregistrer(*conn_, image("b.png", k.largeur, k.hauteur, QImage::Format_RGB32, "PNG"));
        ASSERT_TRUE(id);
        const QString img = logo::html_img(*conn_, *id, 30, true);
        // The tag ends with either the full width or the height (30 mm, 113 pixels), never both.
        // Only its last 20 characters are printed on failure, since the rest is the encoded image.
        EXPECT_EQ(img.endsWith(QStringLiteral("' width='100%'>")), k.pleine_largeur) << img.right(20).toStdString();
        EXPECT_EQ(img.endsWith(QStringLiteral("' height='113'>")), !k.pleine_largeur) << img.right(20).toStdString();
    }
}

TEST_F(Logo, LeFichierDeLUtilisateurNEstPasTouche) {
    // At 900 pixels high the stored copy has to be reduced, so this takes the path where the image
    // is changed; the source file must still be the same byte for byte.
    const auto p = image("grand.png", 900, 900, QImage::Format_ARGB32, "PNG");
    const std::string avant = test::lire_fichier(p);
    logo::enregistrer(*conn_, p);
    EXPECT_EQ(test::lire_fichier(p), avant);
}

}  // namespace
