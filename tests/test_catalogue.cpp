// The catalogue as a document line takes it: the active codes in order, one
// article whatever its state, and the defaults of an article left without
// kind, nature or price.

#include "moteur/fiches/catalogue.h"

#include "support/base_societe.h"

namespace {

using moteur::Decimal;
using moteur::catalogue::ArticleLigne;

// Checks what the catalogue hands to a document line, through two reads on the fixture's
// connection: actifs() for the list to choose from, pour_ligne() for one article by id. Each test
// first stores its articles through article(), changes some rows with direct SQL to reach other
// states, then compares what is read back.
class CatalogueLigne : public test::BaseSociete {
protected:
    // Saves a new article (no id is passed), commits it and returns its id. A null description
    // leaves the field as Article initialises it; kind and nature are never set here, so the tests
    // see their defaults.
    std::int64_t article(const char* code, const char* libelle, const char* description, const char* prix,
                         bool actif = true) {
        moteur::catalogue::Article a;
        a.code = code;
        a.libelle_court = libelle;
        if (description) a.description = description;
        a.prix_unitaire = Decimal::depuis_texte(prix);
        a.actif = actif;
        const std::int64_t id = moteur::catalogue::enregistrer_article(c(), std::nullopt, a);
        c().commit();
        return id;
    }
};

// Articles are stored as écrou, BOIS, DALLE, so the expected BOIS, DALLE, écrou cannot come from
// insertion order. CLOU, saved inactive, and ANCRE, archived by SQL, must both be missing.
TEST_F(CatalogueLigne, LesCodesActifsEnOrdreFrancais) {
    const std::int64_t ecrou = article("écrou", "Écrou", "Écrou 6 mm", "0.25");
    const std::int64_t bois = article("BOIS", "Planche", nullptr, "12.00");
    article("CLOU", "Clou", nullptr, "0.05", false);
    const std::int64_t archive = article("ANCRE", "Ancre", nullptr, "3.00");
    c().executer("UPDATE article SET actif=0, archive_le='2025-01-01' WHERE id=?", {archive});
    const std::int64_t dalle = article("DALLE", "Dalle", "Dalle de béton", "8");
    c().commit();

    std::vector<std::string> codes;
    for (const ArticleLigne& a : moteur::catalogue::actifs(c())) codes.push_back(a.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"BOIS", "DALLE", "écrou"}));
    const std::vector<ArticleLigne> actifs = moteur::catalogue::actifs(c());
    EXPECT_EQ(actifs[0].id, bois);
    EXPECT_EQ(actifs[1].id, dalle);
    EXPECT_EQ(actifs[2].id, ecrou);
    EXPECT_EQ(actifs[2].libelle_court, "Écrou");
    EXPECT_EQ(actifs[2].prix_unitaire, Decimal::depuis_texte("0.25"));
}

TEST_F(CatalogueLigne, UnArticlePourUneLigneQuelQueSoitSonEtat) {
    const std::int64_t pose = article("POSE", "Pose", "Pose de céramique", "45.00");
    const std::int64_t archive = article("ANCRE", "Ancre", nullptr, "3.00");
    c().executer("UPDATE article SET actif=0, archive_le='2025-01-01' WHERE id=?", {archive});
    // An article written by an older version: no kind, nature nor price.
    const std::int64_t nu = c().executer("INSERT INTO article (code, libelle_court, description, type_art, nature, "
                                         "prix_unitaire) VALUES ('NU', 'Nu', '', NULL, NULL, NULL)")
                                .dernier_id;
    c().commit();

    // The text is the description when there is one, as for POSE; ANCRE has none and NU an empty
    // one, so both fall back to the short label. NU's NULL price reads as 0.
    const struct {
        std::int64_t id;
        const char* texte;
        const char* type_art;
        const char* nature;
        const char* prix;
    } cas[] = {
        {pose, "Pose de céramique", "service", "taxable", "45.00"},
        {archive, "Ancre", "service", "taxable", "3.00"},
        {nu, "Nu", "service", "taxable", "0"},
    };
    for (const auto& k : cas) {
        const std::optional<ArticleLigne> a = moteur::catalogue::pour_ligne(c(), k.id);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(a.has_value()) << k.texte;
        EXPECT_EQ(a->id, k.id);
        EXPECT_EQ(a->texte_ligne(), k.texte);
        EXPECT_EQ(a->type_art, k.type_art);
        EXPECT_EQ(a->nature, k.nature);
        EXPECT_EQ(a->prix_unitaire, Decimal::depuis_texte(k.prix)) << k.texte;
    }
    // An id with no row gives an empty optional, not an error.
    EXPECT_FALSE(moteur::catalogue::pour_ligne(c(), 9999).has_value());

    // Stored values win over the defaults: the same article read as service and taxable above now
    // gives bien and detaxee. The same connection reads its own update, so no commit is needed.
    c().executer("UPDATE article SET type_art='bien', nature='detaxee' WHERE id=?", {pose});
    const ArticleLigne bien = *moteur::catalogue::pour_ligne(c(), pose);
    EXPECT_EQ(bien.type_art, "bien");
    EXPECT_EQ(bien.nature, "detaxee");
}

}  // namespace
