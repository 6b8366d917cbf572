/*
 * Computes with decimal numbers held as a sign, an integer coefficient of at most 28 digits and a
 * power-of-ten exponent, so 12.50 is 1250 with exponent -2. Text is read into that form without
 * rounding. Sums and products widen the coefficients to 256 bits, division works digit by digit in
 * 128 bits, and all three hand their raw result to DecimalInterne::construire, which brings it
 * back to 28 digits. quantize rounds through the same retirer_chiffres but throws rather than lose
 * leading digits. Comparison goes by value, whatever the scale.
 */
#include "moteur/commun/decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace moteur {

namespace {

using U128 = unsigned __int128;

// Unsigned 256-bit integer, just wide enough for the product of two 28-digit
// coefficients or an aligned sum; only the few operations the arithmetic needs.
struct U256 {
    std::array<std::uint64_t, 4> m{};  // little-endian limbs

    static U256 de(U128 v) {
        U256 r;
        r.m[0] = static_cast<std::uint64_t>(v);
        r.m[1] = static_cast<std::uint64_t>(v >> 64);
        return r;
    }
    bool est_zero() const { return (m[0] | m[1] | m[2] | m[3]) == 0; }
    bool tient_en_128() const { return m[2] == 0 && m[3] == 0; }
    U128 en_128() const { return (static_cast<U128>(m[1]) << 64) | m[0]; }

    // Multiplies in place by a small factor; returns false on overflow.
    bool multiplier(std::uint64_t f) {
        U128 retenue = 0;
        for (auto& limb : m) {
            const U128 p = static_cast<U128>(limb) * f + retenue;
            limb = static_cast<std::uint64_t>(p);
            retenue = p >> 64;
        }
        return retenue == 0;
    }
    // Divides in place by a small divisor and returns the remainder.
    std::uint64_t diviser(std::uint64_t d) {
        U128 reste = 0;
        for (int i = 3; i >= 0; --i) {
            // The remainder is below `d`, so each partial quotient fits in one 64-bit limb.
            const U128 cur = (reste << 64) | m[i];
            m[i] = static_cast<std::uint64_t>(cur / d);
            reste = cur % d;
        }
        return static_cast<std::uint64_t>(reste);
    }
    // A carry out of the top limb is dropped; callers keep their operands well below 2^256.
    void ajouter(const U256& o) {
        U128 retenue = 0;
        for (int i = 0; i < 4; ++i) {
            const U128 s = static_cast<U128>(m[i]) + o.m[i] + retenue;
            m[i] = static_cast<std::uint64_t>(s);
            retenue = s >> 64;
        }
    }
    // Requires *this >= o.
    void soustraire(const U256& o) {
        std::uint64_t emprunt = 0;
        for (int i = 0; i < 4; ++i) {
            const U128 a = m[i];
            const U128 b = static_cast<U128>(o.m[i]) + emprunt;
            if (a >= b) {
                m[i] = static_cast<std::uint64_t>(a - b);
                emprunt = 0;
            } else {
                // Borrows 2^64 from the next limb, which pays it back through `emprunt` on the
                // next turn.
                m[i] = static_cast<std::uint64_t>((static_cast<U128>(1) << 64) + a - b);
                emprunt = 1;
            }
        }
    }
    int comparer(const U256& o) const {
        for (int i = 3; i >= 0; --i) {
            if (m[i] != o.m[i]) return m[i] < o.m[i] ? -1 : 1;
        }
        return 0;
    }
    static U256 produit(U128 a, U128 b) {
        const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
        const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
        U256 r;
        const std::uint64_t aa[2] = {a0, a1};
        const std::uint64_t bb[2] = {b0, b1};
        for (int i = 0; i < 2; ++i) {
            U128 retenue = 0;
            for (int j = 0; j < 2; ++j) {
                // A limb product plus two further limbs peaks at exactly 2^128 - 1, so this sum
                // cannot overflow.
                const U128 p = static_cast<U128>(aa[i]) * bb[j] + r.m[i + j] + retenue;
                r.m[i + j] = static_cast<std::uint64_t>(p);
                retenue = p >> 64;
            }
            int k = i + 2;
            while (retenue != 0 && k < 4) {
                const U128 s = static_cast<U128>(r.m[k]) + retenue;
                r.m[k] = static_cast<std::uint64_t>(s);
                retenue = s >> 64;
                ++k;
            }
        }
        return r;
    }
};

// 10^0 to 10^38, every power of ten 128 bits hold.
constexpr std::array<U128, 39> PUISSANCES_DE_DIX = [] {
    std::array<U128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// By comparison rather than division: every sum and product counts them.
int nombre_chiffres(U128 v) {
    // Zero counts as one digit. For 999 the loop passes 10 and 100, stops at 1000 and gives 3.
    int n = 1;
    while (n < static_cast<int>(PUISSANCES_DE_DIX.size()) && v >= PUISSANCES_DE_DIX[static_cast<std::size_t>(n)]) ++n;
    return n;
}

int nombre_chiffres(U256 v) {
    if (v.tient_en_128()) return nombre_chiffres(v.en_128());
    int n = 1;
    U256 dix = U256::de(10);
    while (v.comparer(dix) >= 0) {
        v.diviser(10);
        ++n;
    }
    return n;
}

// Drops `n` low digits of `v` with the given rounding; `sticky` tells that
// non-zero digits were already dropped below these ones.
U256 retirer_chiffres(U256 v, int n, Arrondi mode, bool sticky = false) {
    if (n <= 0) return v;
    int dernier = 0;
    for (int i = 0; i < n; ++i) {
        // The digit taken out on the previous turn lies below the one about to be read, so if it
        // was not zero the tail is more than a bare half. Dropping two digits from 1250 leaves an
        // exact half and, half to even, gives 12; from 1251 the 1 sets `sticky` and gives 13.
        if (dernier != 0) sticky = true;
        dernier = static_cast<int>(v.diviser(10));
    }
    bool monter = false;
    switch (mode) {
    case Arrondi::DemiEloigne:
        // The first dropped digit decides alone, whatever follows it. Only the magnitude is seen
        // here, so -12.5 goes to -13, away from zero.
        monter = dernier >= 5;
        break;
    case Arrondi::DemiPair:
        monter = dernier > 5 || (dernier == 5 && (sticky || (v.m[0] & 1U) != 0));
        break;
    case Arrondi::VersZero:
        monter = false;
        break;
    }
    if (monter) v.ajouter(U256::de(1));
    return v;
}

}  // namespace

// Builds results from wide coefficients, rounding to the precision.
struct DecimalInterne {
    static Decimal construire(bool negatif, U256 coef, int exposant, Arrondi mode = Arrondi::DemiPair,
                              bool sticky = false) {
        int chiffres = nombre_chiffres(coef);
        // With `sticky` set but no more than 28 digits, nothing is dropped and the coefficient is
        // left as it is; division therefore always brings a 29th digit along with the flag.
        if (chiffres > Decimal::PRECISION || sticky) {
            const int a_retirer = std::max(0, chiffres - Decimal::PRECISION);
            coef = retirer_chiffres(coef, a_retirer, mode, sticky);
            exposant += a_retirer;
            // Rounding up 28 nines gives 10^28, which has 29 digits. Its last digit is zero, so
            // this second division loses nothing.
            if (nombre_chiffres(coef) > Decimal::PRECISION) {
                coef.diviser(10);
                ++exposant;
            }
        }
        return Decimal(negatif, coef.en_128(), exposant);
    }
    static U128 coef(const Decimal& d) { return d.coefficient_; }
    static bool neg(const Decimal& d) { return d.negatif_; }
    // No rounding takes place here: the caller must pass a coefficient of at most 28 digits.
    static Decimal brut(bool negatif, U128 coef, int exposant) { return Decimal(negatif, coef, exposant); }
};

Decimal::Decimal(std::int64_t valeur) {
    negatif_ = valeur < 0;
    // Widened before the sign is changed, because the smallest 64-bit integer has no positive
    // counterpart in 64 bits.
    coefficient_ = negatif_ ? static_cast<U128>(-(static_cast<__int128>(valeur))) : static_cast<U128>(valeur);
    exposant_ = 0;
}

std::optional<Decimal> Decimal::lire(std::string_view t) noexcept {
    auto espace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!t.empty() && espace(t.front())) t.remove_prefix(1);
    while (!t.empty() && espace(t.back())) t.remove_suffix(1);
    std::size_t i = 0;
    bool negatif = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negatif = t[i] == '-';
        ++i;
    }
    U128 coef = 0;
    int chiffres_significatifs = 0;
    int chiffres_avant = 0, chiffres_apres = 0;
    bool point = false;
    int exposant = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            if (point) ++chiffres_apres; else ++chiffres_avant;
            // Leading zeros are free: "000.05" has one significant digit. Trailing zeros count, as
            // they are part of the scale.
            if (coef != 0 || c != '0') ++chiffres_significatifs;
            // Checked before the digit is added, so the coefficient stays below 10^28 and cannot
            // overflow 128 bits.
            if (chiffres_significatifs > PRECISION) return std::nullopt;
            coef = coef * 10 + static_cast<unsigned>(c - '0');
            if (point) --exposant;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second point or any foreign character ends the number here, and the test for
            // leftover text further down refuses it.
            break;
        }
    }
    // Refuses an empty text, a lone sign or a lone point.
    if (chiffres_avant + chiffres_apres == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool exp_negatif = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            exp_negatif = t[i] == '-';
            ++i;
        }
        if (i >= t.size()) return std::nullopt;
        long e = 0;
        for (; i < t.size(); ++i) {
            const char c = t[i];
            if (c < '0' || c > '9') return std::nullopt;
            e = e * 10 + (c - '0');
            // Stops the exponent from overflowing on a long run of digits; the real bound is
            // applied below.
            if (e > 100000) return std::nullopt;
        }
        exposant += static_cast<int>(exp_negatif ? -e : e);
    }
    if (i != t.size()) return std::nullopt;
    // The bound applies to the final exponent, decimals included: "1.5e-30" comes to -31 and is
    // refused, though its written exponent is -30.
    if (exposant > EXPOSANT_MAX_LU || exposant < -EXPOSANT_MAX_LU) return std::nullopt;
    return Decimal(negatif, coef, exposant);
}

std::optional<Decimal> Decimal::lire_stocke(std::string_view t) noexcept {
    if (auto d = lire(t)) return d;
    const auto e = t.find_first_of("eE");
    if (e == std::string_view::npos) return std::nullopt;
    const auto mantisse = lire(t.substr(0, e));
    std::string_view reste = t.substr(e + 1);
    if (!mantisse || reste.empty()) return std::nullopt;
    // from_chars accepts a minus sign but not a plus sign.
    if (reste.front() == '+') reste.remove_prefix(1);
    long puissance = 0;
    const auto [fin, erreur] = std::from_chars(reste.data(), reste.data() + reste.size(), puissance);
    if (erreur != std::errc() || fin != reste.data() + reste.size() || puissance > 100000 || puissance < -100000) {
        return std::nullopt;
    }
    // Trailing zeros are removed first so that they do not push the exponent out of bounds:
    // "1.0e-30" would be 10 with exponent -31, but becomes 1 with exponent -30 and is returned
    // without rounding.
    const Decimal m = mantisse->normaliser();
    const Decimal brut(m.negatif_, m.coefficient_, m.exposant_ + static_cast<int>(puissance));
    if (brut.exposant_ >= -EXPOSANT_MAX_LU) return brut;
    try {
        const Decimal arrondi = brut.quantize(-EXPOSANT_MAX_LU, Arrondi::DemiPair);
        // A value rounded away entirely, such as 1E-31, comes back as plain 0, without its sign or
        // a scale of 30 decimals.
        return arrondi.est_zero() ? Decimal() : arrondi;
    } catch (const ErreurDecimal&) {
        return std::nullopt;
    }
}

Decimal Decimal::depuis_texte(std::string_view texte) {
    auto d = lire(texte);
    if (!d) throw ErreurDecimal("décimal invalide : " + std::string(texte));
    return *d;
}

namespace {
std::string chiffres_de(unsigned __int128 v) {
    std::string s;
    // Tested at the end so that zero still yields one digit.
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    return s;
}
}  // namespace

std::string Decimal::texte() const {
    const std::string chiffres = chiffres_de(coefficient_);
    // `gauche` is where the decimal point falls, counted from the first digit: 1250 with exponent
    // -2 gives 2, hence "12.50".
    const int gauche = exposant_ + static_cast<int>(chiffres.size());
    int point;
    // Plain notation is kept down to six decimals for a single digit: 1 with exponent -6 has
    // `gauche` -5 and prints "0.000001", while exponent -7 gives -6 and prints "1E-7". A positive
    // exponent also takes the scientific form, so that the text does not show zeros the scale does
    // not hold.
    if (exposant_ <= 0 && gauche > -6) point = gauche;
    else point = 1;
    std::string entier, fraction;
    if (point <= 0) {
        entier = "0";
        fraction = "." + std::string(static_cast<std::size_t>(-point), '0') + chiffres;
    } else if (point >= static_cast<int>(chiffres.size())) {
        entier = chiffres + std::string(static_cast<std::size_t>(point - static_cast<int>(chiffres.size())), '0');
    } else {
        entier = chiffres.substr(0, static_cast<std::size_t>(point));
        fraction = "." + chiffres.substr(static_cast<std::size_t>(point));
    }
    std::string exp;
    if (gauche != point) {
        const int e = gauche - point;
        exp = std::string("E") + (e >= 0 ? "+" : "-") + std::to_string(std::abs(e));
    }
    return std::string(negatif_ ? "-" : "") + entier + fraction + exp;
}

std::string Decimal::texte_fixe() const {
    std::string chiffres = chiffres_de(coefficient_);
    std::string r;
    if (exposant_ >= 0) {
        r = (coefficient_ == 0 ? std::string("0") : chiffres + std::string(static_cast<std::size_t>(exposant_), '0'));
    } else {
        const std::size_t apres = static_cast<std::size_t>(-exposant_);
        // Pads so that at least one digit stands before the point: 5 with exponent -2 becomes
        // "005", then "0.05".
        if (chiffres.size() <= apres) chiffres.insert(0, apres - chiffres.size() + 1, '0');
        r = chiffres.substr(0, chiffres.size() - apres) + "." + chiffres.substr(chiffres.size() - apres);
    }
    return (negatif_ ? "-" : "") + r;
}

Decimal Decimal::quantize(int exposant, Arrondi mode) const {
    if (exposant == exposant_) return *this;
    if (exposant < exposant_) {
        U256 c = U256::de(coefficient_);
        for (int i = 0; i < exposant_ - exposant; ++i) {
            // Each step is checked, since a coefficient that wrapped round could look small enough
            // to pass the digit count below.
            if (!c.multiplier(10)) throw ErreurDecimal("quantize : résultat trop grand");
        }
        if (nombre_chiffres(c) > PRECISION) throw ErreurDecimal("quantize : résultat trop grand");
        return Decimal(negatif_, c.en_128(), exposant);
    }
    // For 12.345 at exponent -2, one digit is dropped from 12345: half to even gives 12.34, half
    // away from zero 12.35.
    const U256 c = retirer_chiffres(U256::de(coefficient_), exposant - exposant_, mode);
    if (nombre_chiffres(c) > PRECISION) throw ErreurDecimal("quantize : résultat trop grand");
    return Decimal(negatif_, c.en_128(), exposant);
}

Decimal Decimal::normaliser() const {
    // Zero must leave here, as the loop below would divide it by ten without end.
    if (coefficient_ == 0) return Decimal(negatif_, 0, 0);
    U128 c = coefficient_;
    int e = exposant_;
    while (c % 10 == 0) {
        c /= 10;
        ++e;
    }
    return Decimal(negatif_, c, e);
}

Decimal Decimal::abs() const { return Decimal(false, coefficient_, exposant_); }

Decimal Decimal::operator-() const {
    // Python: -Decimal('0') is Decimal('0') under the default rounding.
    if (coefficient_ == 0) return Decimal(false, 0, exposant_);
    return Decimal(!negatif_, coefficient_, exposant_);
}

namespace {
// Aligns both coefficients on the smaller exponent. When the gap is too wide
// for 256 bits, the smaller operand only matters as a sticky digit.
struct Alignes {
    U256 a, b;
    int exposant;
    bool b_negligeable = false;
};

// Scales the operand with the larger exponent: 12.5 and 0.25 become 1250 and 25, both at exponent
// -2. Overflow is not reported, so callers must bound the gap between the exponents.
Alignes aligner(U128 ca, int ea, U128 cb, int eb) {
    Alignes r;
    r.exposant = std::min(ea, eb);
    r.a = U256::de(ca);
    r.b = U256::de(cb);
    for (int i = 0; i < ea - r.exposant; ++i) r.a.multiplier(10);
    for (int i = 0; i < eb - r.exposant; ++i) r.b.multiplier(10);
    return r;
}
}  // namespace

Decimal Decimal::operator+(const Decimal& o) const {
    // A term lying wholly more than 30 digits below the other's leading digit
    // only acts as a sticky digit: replace it by a unit at that depth so the
    // alignment below always fits in 256 bits.
    if (coefficient_ != 0 && o.coefficient_ != 0) {
        const int gauche_this = exposant_ + nombre_chiffres(coefficient_);
        const int gauche_o = o.exposant_ + nombre_chiffres(o.coefficient_);
        const Decimal& grand = gauche_this >= gauche_o ? *this : o;
        const Decimal& petit = gauche_this >= gauche_o ? o : *this;
        const int gauche_grand = std::max(gauche_this, gauche_o);
        const int gauche_petit = std::min(gauche_this, gauche_o);
        if (gauche_petit < gauche_grand - 30) {
            // For 1E+20 + 1E-20 the leading places are 21 and -19, so the small term becomes
            // 1E-10. Its own place is then -9, exactly 30 below, so the inner call does not
            // substitute again. The unit stays beyond the 28 digits kept and can only tilt the
            // rounding.
            return grand + Decimal(petit.negatif_, 1, gauche_grand - 31);
        }
    }
    Alignes al = aligner(coefficient_, exposant_, o.coefficient_, o.exposant_);
    if (negatif_ == o.negatif_) {
        al.a.ajouter(al.b);
        return DecimalInterne::construire(negatif_, al.a, al.exposant);
    }
    const int cmp = al.a.comparer(al.b);
    // Opposite terms that cancel give a positive zero at the finer scale: 12.50 - 12.5 is 0.00.
    if (cmp == 0) return Decimal(false, 0, al.exposant);
    // soustraire needs the larger magnitude first, and the result takes the sign of that operand.
    if (cmp > 0) {
        al.a.soustraire(al.b);
        return DecimalInterne::construire(negatif_, al.a, al.exposant);
    }
    al.b.soustraire(al.a);
    return DecimalInterne::construire(o.negatif_, al.b, al.exposant);
}

Decimal Decimal::operator-(const Decimal& o) const {
    // The sign is flipped directly because unary minus turns every zero positive: -0 - 0 must add
    // two negative zeros to stay -0.
    return *this + Decimal(!o.negatif_, o.coefficient_, o.exposant_);
}

Decimal Decimal::operator*(const Decimal& o) const {
    // Two 28-digit coefficients give at most 56 digits, which 256 bits hold. The exponents add up:
    // 12.50 * 1.1 is 13750 with exponent -3, or 13.750.
    const U256 p = U256::produit(coefficient_, o.coefficient_);
    return DecimalInterne::construire(negatif_ != o.negatif_, p, exposant_ + o.exposant_);
}

Decimal Decimal::operator/(const Decimal& o) const {
    if (o.coefficient_ == 0) throw ErreurDecimal("division par zéro");
    const bool negatif = negatif_ != o.negatif_;
    const int ideal = exposant_ - o.exposant_;
    if (coefficient_ == 0) return Decimal(negatif, 0, ideal);
    // Long division, one decimal digit at a time, until 29 significant digits
    // (one guard digit) or an exact result.
    const U128 diviseur = o.coefficient_;
    // 1 / 3 starts with quotient 0 and remainder 1, collects 29 threes down to exponent -29, then
    // is rounded to 28. The remainder stays below the 28-digit divisor, so multiplying it by ten
    // fits in 128 bits.
    U128 quotient = coefficient_ / diviseur;
    U128 reste = coefficient_ % diviseur;
    int exposant = ideal;
    int chiffres = quotient == 0 ? 0 : nombre_chiffres(quotient);
    while (reste != 0 && chiffres <= PRECISION) {
        reste *= 10;
        quotient = quotient * 10 + reste / diviseur;
        reste %= diviseur;
        --exposant;
        // Zeros before the first non-zero digit do not use up precision.
        if (quotient != 0) chiffres = nombre_chiffres(quotient);
    }
    if (reste == 0) {
        // Exact: trailing zeros are dropped down to the ideal exponent.
        U256 q = U256::de(quotient);
        Decimal r = DecimalInterne::construire(negatif, q, exposant);
        U128 c = DecimalInterne::coef(r);
        int e = r.exposant();
        // Stops at the ideal exponent, so a zero belonging to the scale survives: 12.50 / 2.5 is
        // 50 at exponent -1, printed "5.0".
        while (e < ideal && c % 10 == 0 && c != 0) {
            c /= 10;
            ++e;
        }
        return DecimalInterne::brut(negatif, c, e);
    }
    // The remainder is not zero, so a guard digit of 5 stands for more than half and must round
    // up; the final `true` says so.
    return DecimalInterne::construire(negatif, U256::de(quotient), exposant, Arrondi::DemiPair, true);
}

bool Decimal::operator==(const Decimal& o) const { return (*this <=> o) == std::strong_ordering::equal; }

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    const bool za = coefficient_ == 0, zb = o.coefficient_ == 0;
    if (za && zb) return std::strong_ordering::equal;
    const bool na = negatif_ && !za, nb = o.negatif_ && !zb;
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    // Same sign: compare magnitudes.
    int cmp;
    // The place of the leading digit settles most of the unequal cases without scaling: 12.5 has 2
    // and 9.99 has 1. Zero takes the lowest int, below any non-zero magnitude.
    const int ga = za ? std::numeric_limits<int>::min() : exposant_ + nombre_chiffres(coefficient_);
    const int gb = zb ? std::numeric_limits<int>::min() : o.exposant_ + nombre_chiffres(o.coefficient_);
    if (ga != gb) {
        cmp = ga < gb ? -1 : 1;
    } else {
        // With equal leading places the exponents differ by at most 27, so the alignment fits
        // easily.
        Alignes al = aligner(coefficient_, exposant_, o.coefficient_, o.exposant_);
        cmp = al.a.comparer(al.b);
    }
    // Between two negative numbers the larger magnitude is the smaller value.
    if (na) cmp = -cmp;
    if (cmp < 0) return std::strong_ordering::less;
    if (cmp > 0) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

// Read with from_chars, never strtod: the graphical toolkit sets the process
// locale from the environment, and under a French one strtod stops at the
// decimal point ("12.50" would give 12).
double Decimal::en_double() const {
    const std::string t = texte();
    double d = 0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    return d;
}

std::int64_t Decimal::en_entier() const {
    U128 c = coefficient_;
    if (exposant_ < 0) {
        // Digits are cut from the magnitude, so truncation goes towards zero: -12.7 gives -12. The
        // loop ends early once nothing is left.
        for (int i = 0; i < -exposant_ && c != 0; ++i) c /= 10;
    } else {
        for (int i = 0; i < exposant_; ++i) {
            // Stops before the multiplication could wrap round 128 bits; the value is already too
            // large and the test below throws.
            if (c > static_cast<U128>(std::numeric_limits<std::int64_t>::max())) break;
            c *= 10;
        }
    }
    if (c > static_cast<U128>(std::numeric_limits<std::int64_t>::max()))
        throw ErreurDecimal("valeur entière hors limites");
    const auto v = static_cast<std::int64_t>(c);
    return negatif_ ? -v : v;
}

std::string to_string(const Decimal& d) { return d.texte(); }

}  // namespace moteur
