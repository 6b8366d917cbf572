// A value quoted in a sentence, a setting's or a name read from a file of
// unknown origin alike: within one line, bounded, never cut within a
// character; whatever the bytes.

#include "moteur/commun/texte.h"
#include "moteur/stockage/schema.h"

#include <gtest/gtest.h>

#include <QString>

#include <random>
#include <string>
#include <vector>

using moteur::texte::citation;

TEST(Citation, CasNommes) {
    struct Cas {
        std::string texte;
        qsizetype longueur;
        std::string attendu;
    };
    const std::vector<Cas> cas{
        {"12-31", 40, "12-31"},
        {"", 40, ""},
        {std::string(40, 'x'), 40, std::string(40, 'x')},
        {std::string(41, 'x'), 40, std::string(40, 'x') + "…"},
        {"Élève à l'école", 5, "Élève…"},
        {"v\nw\r\tx\x7f", 40, "v?w??x?"},
        {"ligne\u2028autre\u0085fin", 40, "ligne?autre?fin"},
        // A character outside the basic plane at the cut stays whole or goes.
        {"abc\U0001F600def", 4, "abc…"},
        {"abc\U0001F600def", 5, "abc\U0001F600…"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(citation(c.texte, c.longueur), c.attendu);
    }
    // A name of the base's catalogue is quoted the same way, at its own length.
    const std::string nom = "v\n" + std::string(80, 'x');
    EXPECT_EQ(moteur::schema::nom_montrable(nom), citation(nom, 60));
    EXPECT_EQ(moteur::schema::nom_montrable(nom), "v?" + std::string(58, 'x') + "…");
}

// Random bytes, valid or not as UTF-8: one line, at most the length asked
// and its "…", and what it keeps is how the text begins.
TEST(Citation, AuHasard) {
    std::mt19937_64 g(20251225);
    const std::vector<std::string> morceaux{"a", "é", "\n", "\r", "\x01", "\x7f", "\u2028", "\U0001F600", "\xff", "\xc3",
                                            " ", "«", "\u202e", "x"};
    for (int essai = 0; essai < 2000; ++essai) {
        std::string texte;
        const auto n = g() % 60;
        for (std::uint64_t i = 0; i < n; ++i) texte += morceaux[g() % morceaux.size()];
        const qsizetype longueur = static_cast<qsizetype>(1 + g() % 45);
        SCOPED_TRACE(texte);
        const std::string cite = citation(texte, longueur);
        const QString q = QString::fromUtf8(cite);
        EXPECT_EQ(q.toStdString(), cite) << "UTF-8 invalide";
        for (const char32_t c : q.toUcs4()) {
            EXPECT_FALSE(c < 0x20 || c == 0x7f || moteur::texte::fin_de_ligne(c)) << static_cast<std::uint32_t>(c);
            EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF) << "moitié de caractère";
        }
        const bool coupee = q.endsWith(QStringLiteral("…")) && citation(texte, 100000) != cite;
        EXPECT_LE(q.size() - (coupee ? 1 : 0), longueur);
        const std::string entiere = citation(texte, 100000);
        EXPECT_EQ(entiere.rfind(coupee ? cite.substr(0, cite.size() - std::string("…").size()) : cite, 0), 0u);
    }
}
