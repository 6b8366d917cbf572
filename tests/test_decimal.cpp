/*
 * Checks decimal arithmetic whose results depend on scale as well as value, then the reading and
 * writing of figures in Quebec form built on it. Expected results are written as texts and mostly
 * compared through texte(), so a lost trailing zero or a changed exponent fails a case even when
 * the value is right. The tests share no state and need no order: tables list input and expected
 * text, and a loop runs them. The first tests cover reading, rounding, arithmetic and comparison,
 * and the last two cover typed input and displayed figures.
 */
#include "moteur/commun/decimal.h"
#include "moteur/commun/erreurs.h"
#include "moteur/commun/nombres_qc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using moteur::Arrondi;
using moteur::Decimal;

namespace {
// Unreadable text throws ErreurDecimal here, whereas Decimal::lire returns an empty optional for
// it.
Decimal D(const char* t) { return Decimal::depuis_texte(t); }
}  // namespace

TEST(Decimal, LectureGardeLEchelleEtLaFormeCanonique) {
    struct Cas {
        const char* lu;
        const char* texte;
    };
    // Scale survives reading, so "9.9750" keeps its last zero. An exponent appears in the text
    // when the scale is positive (1e3 gives 1E+3) or the value gets too small: 0.000001 stays
    // plain, 0.0000001 becomes 1E-7.
    const std::vector<Cas> cas = {
        {"12.50", "12.50"},     {"-0.05", "-0.05"},   {"0", "0"},         {"0.00", "0.00"},
        {"-0", "-0"},           {"1e3", "1E+3"},      {"1E-7", "1E-7"},   {"0.000001", "0.000001"},
        {"0.0000001", "1E-7"},  {"100", "100"},       {"+5", "5"},        {"5.", "5"},
        {".5", "0.5"},          {"  7.25 ", "7.25"},  {"2.5E-1", "0.25"}, {"9.9750", "9.9750"},
        {"1234567890123456789012345678", "1234567890123456789012345678"},
    };
    // The texts are compared because == on Decimal ignores scale and would accept 12.5 for 12.50.
    for (const auto& c : cas) EXPECT_EQ(D(c.lu).texte(), c.texte) << c.lu;
    EXPECT_EQ(D("1E+3").texte_fixe(), "1000");
    EXPECT_EQ(D("1E-7").texte_fixe(), "0.0000001");
    EXPECT_EQ(D("-0.5").texte_fixe(), "-0.5");
}

// The size cases sit just past the limits: 29 digits are refused where the previous test reads 28,
// and 1e31 is refused where the arithmetic test reads 1E+30.
TEST(Decimal, RefusDesTextesNonFinisOuDemesures) {
    for (const char* t : {"", " ", "NaN", "nan", "inf", "Infinity", "-Infinity", "sNaN", "1.2.3", "1e", "e5",
                          "1_000", "12,5", "abc", "1e31", "1e-31", "12345678901234567890123456789", "--1", "1 2"}) {
        EXPECT_FALSE(Decimal::lire(t).has_value()) << t;
    }
    EXPECT_THROW(D("NaN"), moteur::ErreurDecimal);
    // Leading zeros do not count as digits.
    EXPECT_TRUE(Decimal::lire("0000000000000000000000000000001.5").has_value());
}

TEST(Decimal, ArrondiAuCent) {
    struct Cas {
        const char* valeur;
        const char* demi_eloigne;
        const char* demi_pair;
    };
    // The two modes differ only on an exact half. 2.345 goes to 2.35 away from zero but to 2.34
    // with the even last digit, while 2.355 gives 2.36 both ways because 5 is odd. A negative
    // value rounded to zero keeps its sign, as "-0.00".
    const std::vector<Cas> cas = {
        {"2.345", "2.35", "2.34"},   {"-2.345", "-2.35", "-2.34"}, {"0.125", "0.13", "0.12"},
        {"2.355", "2.36", "2.36"},   {"0.005", "0.01", "0.00"},    {"9.975", "9.98", "9.98"},
        {"2.3449", "2.34", "2.34"},  {"100", "100.00", "100.00"},  {"-0.001", "-0.00", "-0.00"},
        {"14.9750", "14.98", "14.98"}, {"0.0249999", "0.02", "0.02"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(D(c.valeur).quantize(-2, Arrondi::DemiEloigne).texte(), c.demi_eloigne) << c.valeur;
        EXPECT_EQ(D(c.valeur).quantize(-2, Arrondi::DemiPair).texte(), c.demi_pair) << c.valeur;
    }
    // The first argument is the exponent of the last digit kept, so -1 leaves one decimal.
    EXPECT_EQ(D("2.99").quantize(-1, Arrondi::VersZero).texte(), "2.9");
    EXPECT_EQ(D("999.995").quantize(-2, Arrondi::DemiEloigne).texte(), "1000.00");
    // To the cent, 1e27 would need 28 digits before the point and two after, 30 in all, beyond the
    // 28 a result holds; it throws instead of losing digits.
    EXPECT_THROW(D("1e27").quantize(-2), moteur::ErreurDecimal);
}

TEST(Decimal, ArithmetiqueExacte) {
    struct Cas {
        Decimal resultat;
        const char* attendu;
    };
    // Sums keep the finer scale and products add the scales: 100.00 * 9.975 has 2 + 3 = 5
    // decimals. An exact quotient aims for the difference of the scales, so 10 / 0.10 is 1E+2, not
    // 100. Results that don't fit are rounded to 28 digits, which is why 1 + 1E-30 comes back as 1
    // with 27 zeros.
    const std::vector<Cas> cas = {
        {D("0.1") + D("0.2"), "0.3"},
        {D("12.50") + D("0.5"), "13.00"},
        {D("100.00") * D("5") / D("100"), "5.00"},
        {D("100.00") * D("9.975"), "997.50000"},
        {D("0.30") - D("0.10") - D("0.20"), "0.00"},
        {D("0") - D("0"), "0"},
        {D("-0") + D("-0"), "-0"},
        {D("-5") * D("0"), "-0"},
        {D("1.00") / D("2"), "0.50"},
        {D("100") / D("4"), "25"},
        {D("1") / D("3"), "0.3333333333333333333333333333"},
        {D("2") / D("3"), "0.6666666666666666666666666667"},
        {D("2") / D("0.5"), "4"},
        {D("10") / D("0.10"), "1E+2"},
        {D("114.98") / D("1.14975"), "100.0043487714720591432920200"},
        {D("9999999999999999999999999999") + D("1"), "1.000000000000000000000000000E+28"},
        {D("1") + D("1E-30"), "1.000000000000000000000000000"},
        {D("1E+30") - D("1E-30"), "1.000000000000000000000000000E+30"},
        {D("1234567890123456789012345678") * D("10"), "1.234567890123456789012345678E+28"},
        {D("1234567890.12345") * D("1234567890.12345"), "1524157875323866912.056239902"},
    };
    for (std::size_t i = 0; i < cas.size(); ++i) EXPECT_EQ(cas[i].resultat.texte(), cas[i].attendu) << i;
    EXPECT_THROW(D("1") / D("0.00"), moteur::ErreurDecimal);
}

TEST(Decimal, ComparaisonParValeur) {
    EXPECT_EQ(D("12.5"), D("12.50"));
    EXPECT_EQ(D("-0"), D("0.00"));
    EXPECT_LT(D("-1"), D("0"));
    EXPECT_LT(D("0.001"), D("0.01"));
    EXPECT_GT(D("1E+3"), D("999.999"));
    EXPECT_LT(D("-1000"), D("-999.9"));
    // Equality goes by value; identique also compares the scale.
    EXPECT_FALSE(D("12.5").identique(D("12.50")));
    EXPECT_EQ(Decimal(42), D("42"));
    // Conversion to an integer cuts toward zero; rounding or flooring would give -8.
    EXPECT_EQ(D("-7.9").en_entier(), -7);
    EXPECT_DOUBLE_EQ(D("12.25").en_double(), 12.25);
}

TEST(DecimalQc, FormesAccepteesEtRefusees) {
    using moteur::nombres_qc::decimal_qc;
    struct Cas {
        std::string tape;
        const char* attendu;  // nullptr: refused
    };
    // Plain spaces are dropped even between digits, but a no-break space is accepted only at the
    // ends and a tab inside is refused. Comma and point both serve as the decimal mark, never
    // together or twice. For the 15-digit limit, leading zeros and the trailing zeros of a whole
    // number don't count, so 1000000000000000000 passes while 1234567890123456 doesn't.
    const std::vector<Cas> cas = {
        {"9,975", "9.975"},
        {"14.975", "14.975"},
        {" 5 ", "5"},
        {"1 234,56", "1234.56"},
        {"1 2 3", "123"},
        {"1\u00a0234,56", nullptr},
        {"1\u202f234,56", nullptr},
        {"1 234,56 $", nullptr},
        {"12 %", nullptr},
        {"1.234,56", nullptr},
        {"1,234.56", nullptr},
        {"1,234,56", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"abc", nullptr},
        {"-5", "-5"},
        {"+5", "5"},
        {"1e3", "1E+3"},
        {"2,5E-1", "0.25"},
        {"5,", "5"},
        {",5", "0.5"},
        {"9,9750", "9.9750"},
        {"0,10", "0.10"},
        {"inf", nullptr},
        {"Infinity", nullptr},
        {"NaN", nullptr},
        {" abc ", nullptr},
        {"1_000", nullptr},
        {"\u00a05\u00a0", "5"},
        {"1\t2", nullptr},
        {"\uff15", nullptr},
        // Beyond 15 significant digits the database would round what it stores.
        {"9,97500000000000001", nullptr},
        {"1234567890123456", nullptr},
        {"123456789012345", "123456789012345"},
        {"0,000000123456789012345", "1.23456789012345E-7"},
        {"1000000000000000000", "1000000000000000000"},
    };
    for (const auto& c : cas) {
        if (c.attendu != nullptr) {
            EXPECT_EQ(decimal_qc(c.tape).texte(), c.attendu) << c.tape;
        } else {
            // A try block is used, not EXPECT_THROW, so that the message can be checked too.
            try {
                decimal_qc(c.tape);
                ADD_FAILURE() << "accepté : " << c.tape;
            } catch (const moteur::ErreurValidation& e) {
                // The message quotes the input as typed, outer spaces included, as " abc " shows.
                EXPECT_EQ(std::string(e.what()), "Nombre invalide : « " + c.tape + " »");
            }
        }
    }
    EXPECT_THROW(decimal_qc(std::nullopt), moteur::ErreurValidation);
}

// The one way the program writes a figure back: amounts to the cent, unit
// prices with their digits beyond the cent, quantities and rates bare.
TEST(DecimalQc, ChiffresEcritsCommeLeProgrammeLesMontre) {
    namespace nq = moteur::nombres_qc;
    // The rounding differs by column. Amounts round halves away from zero, so 12.345 gives 12.35,
    // and lose the sign of a zero, so -0.001 gives 0.00. Unit prices keep two to four decimals and
    // round halves to even: 0.123450 gives 0.1234, not 0.1235. Bare numbers aren't rounded, only
    // stripped of trailing zeros and exponent.
    const struct {
        const char* valeur;
        const char* montant;
        const char* prix;
        const char* nombre;
    } cas[] = {
        {"12.5", "12.50", "12.50", "12.5"},       {"1234.5", "1234.50", "1234.50", "1234.5"},
        {"0.0125", "0.01", "0.0125", "0.0125"},   {"12.345", "12.35", "12.345", "12.345"},
        {"12.3400", "12.34", "12.34", "12.34"},   {"1000", "1000.00", "1000.00", "1000"},
        {"1E+3", "1000.00", "1000.00", "1000"},   {"9.9750", "9.98", "9.975", "9.975"},
        {"-3.5", "-3.50", "-3.50", "-3.5"},       {"0", "0.00", "0.00", "0"},
        {"-0.001", "0.00", "-0.001", "-0.001"},   {"0.123456", "0.12", "0.1235", "0.123456"},
        {"0.123450", "0.12", "0.1234", "0.12345"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.valeur);
        EXPECT_EQ(nq::texte_montant(D(k.valeur)), k.montant);
        EXPECT_EQ(nq::texte_prix(D(k.valeur)), k.prix);
        EXPECT_EQ(nq::texte_nombre(D(k.valeur)), k.nombre);
    }
}
