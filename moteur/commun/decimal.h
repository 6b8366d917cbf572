#pragma once
// Exact decimal numbers for money, rates and quantities.
//
// Behaves like Python's decimal module under its default context (28 significant
// digits, half-even): the scale is kept ("12.50" stays "12.50"), + - * are exact
// up to 28 digits, division gives 28 significant digits, and zero carries a sign.

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace moteur {

// Rounding modes, named after what they do.
enum class Arrondi {
    DemiEloigne,  // half away from zero: money (Python ROUND_HALF_UP)
    DemiPair,     // half to even: Python's default context
    VersZero,     // truncation
};

// Raised for an unreadable decimal text or an impossible operation.
class ErreurDecimal : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class Decimal {
public:
    static constexpr int PRECISION = 28;
    static constexpr int EXPOSANT_MAX_LU = 30;

    constexpr Decimal() = default;
    Decimal(int valeur) : Decimal(static_cast<std::int64_t>(valeur)) {}
    Decimal(std::int64_t valeur);
    Decimal(long long valeur) : Decimal(static_cast<std::int64_t>(valeur)) {}

    // Reads the numeric-string syntax (sign, digits with one optional point,
    // optional exponent). Leading and trailing ASCII white space is ignored.
    // Refuses NaN, infinities, more than 28 digits, exponents beyond ±30.
    static Decimal depuis_texte(std::string_view texte);
    static std::optional<Decimal> lire(std::string_view texte) noexcept;
    // A number the database gave back, which may lie outside what `lire`
    // accepts ("1.0e-31" for a real stored from 1E-31): an exponent beyond
    // -30 is rounded to -30 (half to even), one beyond +30 is kept. Stored
    // rows thus always read; what enters is held to `lire`'s bounds.
    static std::optional<Decimal> lire_stocke(std::string_view texte) noexcept;

    // Canonical text (to-scientific-string): "12.50", "-0.05", "1E+3".
    std::string texte() const;
    // Plain text, never an exponent: "1000" for 1E+3.
    std::string texte_fixe() const;

    int exposant() const { return exposant_; }
    bool est_zero() const { return coefficient_ == 0; }
    bool est_negatif() const { return negatif_ && coefficient_ != 0; }
    bool signe_negatif() const { return negatif_; }

    // Value rounded (or padded) to the given exponent: -2 means cents.
    Decimal quantize(int exposant, Arrondi mode = Arrondi::DemiPair) const;
    // Same value without trailing zeros ("12.50" -> "12.5", "100" -> "1E+2").
    Decimal normaliser() const;
    Decimal abs() const;
    Decimal operator-() const;

    Decimal operator+(const Decimal& autre) const;
    Decimal operator-(const Decimal& autre) const;
    Decimal operator*(const Decimal& autre) const;
    Decimal operator/(const Decimal& autre) const;
    Decimal& operator+=(const Decimal& autre) { return *this = *this + autre; }
    Decimal& operator-=(const Decimal& autre) { return *this = *this - autre; }
    Decimal& operator*=(const Decimal& autre) { return *this = *this * autre; }
    Decimal& operator/=(const Decimal& autre) { return *this = *this / autre; }

    // Comparison by value: 12.5 == 12.50 and -0 == 0.
    bool operator==(const Decimal& autre) const;
    std::strong_ordering operator<=>(const Decimal& autre) const;

    // Only for a spreadsheet cell or a chart: never for bookkeeping.
    double en_double() const;
    // The integral part, truncated; throws when it does not fit.
    std::int64_t en_entier() const;

    // The exact form: two numbers have the same form when they are
    // `identique`, and then only; for keys that tell 12.5 from 12.50.
    struct Forme {
        bool negatif = false;
        unsigned __int128 coefficient = 0;
        int exposant = 0;
        auto operator<=>(const Forme&) const = default;
    };
    Forme forme() const { return {negatif_, coefficient_, exposant_}; }
    // Exact identity (same sign, coefficient and exponent), for tests of scale.
    bool identique(const Decimal& autre) const {
        return negatif_ == autre.negatif_ && coefficient_ == autre.coefficient_ &&
               exposant_ == autre.exposant_;
    }

private:
    using U128 = unsigned __int128;
    Decimal(bool negatif, U128 coefficient, int exposant)
        : negatif_(negatif), coefficient_(coefficient), exposant_(exposant) {}
    friend struct DecimalInterne;

    bool negatif_ = false;
    U128 coefficient_ = 0;
    int exposant_ = 0;
};

std::string to_string(const Decimal& d);

}  // namespace moteur
