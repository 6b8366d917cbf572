// The logo archive: an image added becomes the current logo with the
// setting's presentation kept, both or neither; removing keeps the image;
// an archived image reads back as it went in. Nothing here commits.

#include "moteur/documents/logos.h"

#include "support/base_societe.h"

#include "moteur/stockage/config.h"

namespace {

namespace logos = moteur::logos;
using moteur::Json;

class Logos : public test::BaseSociete {
protected:
    Json reglage() { return moteur::config::lire(c(), "logo"); }
    std::int64_t images() { return c().valeur("SELECT COUNT(*) FROM logo_archive").entier(); }
    // Short byte runs, not whole images: this layer stores and returns bytes without decoding
    // them. The zeros inside check that the length is kept and nothing stops at the first one.
    const moteur::bd::Octets png{0x89, 'P', 'N', 'G', 0, 1, 2};
    const moteur::bd::Octets jpeg{0xFF, 0xD8, 0xFF, 0};
};

TEST_F(Logos, UneImageAjouteeDevientLeLogoEtSeRelitTelleQuelle) {
    moteur::config::ecrire(c(), "logo", Json{{"hauteur_mm", 30}, {"position", "banniere"}});
    c().commit();
    const std::int64_t premier = logos::ajouter(c(), png, "image/png");
    EXPECT_TRUE(c().transaction_ouverte()) << "the caller commits";
    // Height and place were already set and stay; only the id and the missing afficher_nom are
    // added.
    EXPECT_EQ(reglage(), (Json{{"hauteur_mm", 30}, {"position", "banniere"}, {"logo_id", premier}, {"afficher_nom", true}}));

    const std::int64_t second = logos::ajouter(c(), jpeg, "image/jpeg");
    EXPECT_NE(premier, second);
    EXPECT_EQ(reglage()["logo_id"], second);
    EXPECT_EQ(images(), 2);
    // The first stays readable for the documents that froze it.
    const std::optional<logos::Image> ancien = logos::image(c(), premier);
    ASSERT_TRUE(ancien.has_value());
    EXPECT_EQ(ancien->donnees, png);
    EXPECT_EQ(ancien->mime, "image/png");
    EXPECT_EQ(logos::image(c(), second)->donnees, jpeg);
    EXPECT_FALSE(logos::image(c(), 9999).has_value());
}

TEST_F(Logos, SurUnReglageAbsentOuVideLesDefautsSAjoutent) {
    // Three starting points: no setting at all, an empty object, and a value that is not an
    // object. The last is replaced by a full setting instead of raising an error.
    for (const Json& avant : {Json(nullptr), Json::object(), Json("n'importe quoi")}) {
        if (!avant.is_null()) moteur::config::ecrire(c(), "logo", avant);
        const std::int64_t id = logos::ajouter(c(), png, "image/png");
        EXPECT_EQ(reglage(), (Json{{"logo_id", id}, {"hauteur_mm", 25}, {"position", "gauche"}, {"afficher_nom", true}}))
            << avant.dump();
        // Takes back both the image and the setting, so each round starts without a logo row; this
        // works only because ajouter leaves its transaction open.
        c().rollback();
    }
}

TEST_F(Logos, UnReglageRefuseNeLaissePasDImage) {
    c().script("CREATE TRIGGER refus_logo BEFORE INSERT ON config WHEN NEW.cle = 'logo' "
               "BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    EXPECT_ANY_THROW(logos::ajouter(c(), png, "image/png"));
    // ABORT alone would leave the image insert pending, so ajouter has to undo it; otherwise the
    // commit below would save an image no setting names.
    EXPECT_EQ(images(), 0);
    c().commit();  // a later, unrelated commit
    EXPECT_EQ(compter("SELECT COUNT(*) FROM logo_archive"), 0);
}

TEST_F(Logos, RetirerGardeLImageEtLaPresentation) {
    const std::int64_t id = logos::ajouter(c(), png, "image/png");
    logos::retirer(c());
    // As with adding, the commit is the caller's. Only the id becomes null; the image is still
    // found by the id noted before.
    c().commit();
    EXPECT_EQ(reglage(), (Json{{"logo_id", nullptr}, {"hauteur_mm", 25}, {"position", "gauche"}, {"afficher_nom", true}}));
    EXPECT_EQ(logos::image(c(), id)->donnees, png);
}

}  // namespace
