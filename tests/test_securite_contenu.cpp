// The data-protection page: its HTML rules and its plain-text form.

#include "app/aide/securite_contenu.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

namespace sec = app::securite_contenu;

// Decodes UTF-8 first, so a line's size() counts UTF-16 units and "é" is 1, not 2 bytes. Empty
// parts are kept: a text ending in a line break yields a last empty line.
QStringList lignes(const std::string& texte) { return QString::fromStdString(texte).split(QLatin1Char('\n')); }

TEST(Securite, LeHtmlSuitSesRegles) {
    EXPECT_EQ(std::string(sec::TITRE), "Comment vos données sont protégées");
    // rfind limited to position 0 can match only at the start, so this is a prefix test, leading
    // line break included.
    ASSERT_EQ(sec::TEXTE.rfind("\n<h2>Comment vos données sont protégées</h2>\n\n", 0), 0u);
    EXPECT_EQ(sec::TEXTE.back(), '\n');
    for (const QString& l : lignes(sec::TEXTE)) EXPECT_LE(l.size(), 72) << l.toStdString();
    EXPECT_EQ(sec::TEXTE.find('&'), std::string::npos);
    // Only these tags, without attributes; lists on lines of their own.
    const QRegularExpression balise(QStringLiteral("<(/?)([^>]*)>"));
    // The second capture is all that stands between the optional slash and ">": "</p>" gives "p"
    // and passes, while "<p class=x>" gives "p class=x" and fails, which is how attributes are
    // ruled out.
    const QStringList permises = {"h2", "h3", "p", "ul", "li", "b", "i"};
    auto it = balise.globalMatch(QString::fromStdString(sec::TEXTE));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_TRUE(permises.contains(m.captured(2))) << m.captured(0).toStdString();
    }
    for (const QString& l : lignes(sec::TEXTE)) {
        if (l.contains(QStringLiteral("<ul>")) || l.contains(QStringLiteral("</ul>"))) {
            EXPECT_TRUE(l == QStringLiteral("<ul>") || l == QStringLiteral("</ul>")) << l.toStdString();
        }
        if (l.contains(QStringLiteral("<li>"))) {
            EXPECT_TRUE(l.startsWith(QStringLiteral("<li>"))) << l.toStdString();
        }
    }
}

TEST(Securite, LesDixSectionsDansLOrdre) {
    const std::vector<std::string> titres = {
        "1. Vos données restent chez vous",
        "2. Le coffre : chiffrement de bout en bout de votre base",
        "3. Un journal qu'on ne peut pas retoucher discrètement",
        "4. Ce qui ne peut pas changer",
        "5. Vos sauvegardes",
        "6. Deux ordinateurs ne peuvent pas s'abîmer mutuellement",
        "7. Le module à distance — <i>en préparation</i>",
        "8. Ce que nous ne prétendons pas",
        "9. Vie privée et Loi 25",
        "10. Comment c'est vérifié",
    };
    // Each search starts one character past the previous match, so a title found earlier in the
    // text than its predecessor counts as missing.
    std::size_t apres = 0;
    for (const std::string& t : titres) {
        const std::size_t p = sec::TEXTE.find("\n\n<h3>" + t + "</h3>\n", apres);
        // Must stop the test here: npos + 1 wraps to 0, and the next search would start again from
        // the top, losing the order check.
        ASSERT_NE(p, std::string::npos) << t;
        apres = p + 1;
    }
    EXPECT_NE(sec::TEXTE.find("<b>⚠ Cette fonction n'est pas encore livrée.</b>"), std::string::npos);
    EXPECT_NE(sec::TEXTE.find("<b>La contrepartie, dite franchement :</b>"), std::string::npos);
}

TEST(Securite, EnTexte) {
    const std::string texte = sec::en_texte();
    EXPECT_EQ(texte.rfind("Comment vos données sont protégées\n\n", 0), 0u);
    EXPECT_EQ(texte.find('<'), std::string::npos);
    // Three line breaks in a row would be two blank lines, so blocks that each ask for a blank
    // line have to share it.
    EXPECT_EQ(texte.find("\n\n\n"), std::string::npos);
    EXPECT_NE(texte.back(), '\n');
    EXPECT_TRUE(QString::fromStdString(texte).endsWith(QStringLiteral("vous mène directement à nous.")));
    // Headings: exactly one blank line before and after.
    EXPECT_NE(texte.find("\n\n7. Le module à distance — en préparation\n\n"), std::string::npos);
    EXPECT_NE(texte.find("\n\n10. Comment c'est vérifié\n\nZelo est couvert"), std::string::npos);
    // Two paragraphs of a section: one line break between them.
    EXPECT_NE(texte.find("en cas de vérification.\nLes taux de taxe"), std::string::npos);
    // A list: blank lines around it, bullets at the start of their line,
    // continuation lines at the margin.
    EXPECT_NE(texte.find("avant tout effacement.\n  • Si votre dossier"), std::string::npos);
    // Here the blank line after the heading is also the one before the list.
    EXPECT_NE(texte.find("5. Vos sauvegardes\n\n  • La sauvegarde est automatique"), std::string::npos);
    EXPECT_NE(texte.find("dedans.\n\nLa contrepartie, dite franchement :"), std::string::npos);
    for (const QString& l : lignes(texte)) {
        // A bullet anywhere in a line obliges that line to begin with one, so an item run onto the
        // end of another line fails.
        if (l.contains(QStringLiteral("•"))) {
            EXPECT_TRUE(l.startsWith(QStringLiteral("  • "))) << l.toStdString();
        }
    }
    // A second call must give the same text, so nothing may build up between calls.
    EXPECT_EQ(sec::en_texte(), texte);
}

}  // namespace
