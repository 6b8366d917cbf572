// Counts in words: the one rule that chooses between the singular and the
// plural everywhere, and a spin box whose unit follows its value.

#include "moteur/commun/pluriel.h"

#include "app/commun/pluriel.h"
#include "app/commun/suffixe_accorde.h"

#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// The same table goes through both helpers, app's for QString texts and the engine's for UTF-8
// strings, so the two cannot drift apart unnoticed.
TEST(Pluriel, ZeroEtUnAuSingulierLeResteAuPluriel) {
    // The sign does not count when the form is chosen: -1 takes the singular as 1 does, and -2 the
    // plural as 2 does. Large numbers are written without any grouping of their digits.
    const struct {
        long long nombre;
        const char* attendu;
    } cas[] = {{0, "0 fichier copié"},   {1, "1 fichier copié"},     {2, "2 fichiers copiés"},
               {10, "10 fichiers copiés"}, {-1, "-1 fichier copié"}, {-2, "-2 fichiers copiés"},
               {1234567, "1234567 fichiers copiés"}};
    for (const auto& c : cas) {
        EXPECT_EQ(app::nombre_de(c.nombre, QStringLiteral("fichier copié"), QStringLiteral("fichiers copiés")),
                  QString::fromUtf8(c.attendu))
            << c.nombre;
        // The engine's texts are UTF-8 strings, with the same rule.
        EXPECT_EQ(moteur::pluriel::nombre_de(c.nombre, "fichier copié", "fichiers copiés"), std::string(c.attendu))
            << c.nombre;
    }
}

TEST(Pluriel, UnePhraseQuiPlaceElleMemeLeNombre) {
    // %1 and %2 stay for the caller's own arg().
    EXPECT_EQ(app::selon(2, QStringLiteral("%1 ligne refusée : %2"), QStringLiteral("%1 lignes refusées : %2"))
                  .arg(2)
                  .arg(QStringLiteral("A, B")),
              QStringLiteral("2 lignes refusées : A, B"));
    // A text without a %1 comes back as it is: the number picks the form and appears nowhere.
    EXPECT_EQ(app::selon(1, QStringLiteral("son document"), QStringLiteral("ses documents")), QStringLiteral("son document"));
    EXPECT_EQ(app::selon(0, QStringLiteral("son document"), QStringLiteral("ses documents")), QStringLiteral("son document"));
    EXPECT_EQ(app::enumerer({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), QStringLiteral("a, b et c"));
    // The rule looks at the whole number, not at its last digit: 21 ends in 1 and still takes "e".
    EXPECT_EQ(app::rang(1), QStringLiteral("1er"));
    EXPECT_EQ(app::rang(21), QStringLiteral("21e"));
}

TEST(Pluriel, UneBoiteNumeriqueAccordeSonUnite) {
    QSpinBox jours;
    jours.setRange(0, 365);
    jours.setValue(30);
    // The value is already 30 here, so the plural checked next shows that the suffix is set at
    // once, without waiting for a change.
    app::suffixe_accorde(&jours, QStringLiteral(" jour"), QStringLiteral(" jours"));
    EXPECT_EQ(jours.suffix(), QStringLiteral(" jours"));
    const struct {
        int valeur;
        const char* suffixe;
    } cas[] = {{1, " jour"}, {2, " jours"}, {0, " jour"}, {365, " jours"}};
    for (const auto& c : cas) {
        // From 30, the values 1, 2, 0 and 365 switch form at every step, so a suffix left from the
        // value before would fail.
        jours.setValue(c.valeur);
        EXPECT_EQ(jours.suffix(), QString::fromUtf8(c.suffixe)) << c.valeur;
        EXPECT_EQ(jours.text(), QString::number(c.valeur) + QString::fromUtf8(c.suffixe)) << c.valeur;
    }
}

}  // namespace
