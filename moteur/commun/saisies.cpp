/*
 * Holds dates, numbers and texts to fixed rules and throws ErreurValidation at the first one
 * broken. The checks that take a value already built return the reference they were given, so a
 * call can wrap a value in place, but the result lives no longer than the argument. Typed numbers
 * are first read through nombres_qc, then measured against the same limits. The sentences come
 * from small helpers, so a rule can be thrown as an error or, in refus_unitaire, returned as text.
 * No call changes shared state, so they may come in any order.
 */
#include "moteur/commun/saisies.h"

#include "moteur/commun/nombres_qc.h"
#include "moteur/commun/texte.h"

#include <QDate>
#include <QString>

#include <algorithm>

namespace moteur::saisies {

// Twelve digits before the point and two after make 14, so an amount to the cent within this limit
// stays under CHIFFRES_SIGNIFICATIFS_MAX.
const Decimal MONTANT_MAX = Decimal::depuis_texte("999999999999.99");

int chiffres_significatifs(const Decimal& d) {
    // The text of zero has no character other than zeros and a point, so the searches below would
    // find no position.
    if (d.est_zero()) return 1;
    const std::string t = d.normaliser().abs().texte_fixe();
    const auto premier = t.find_first_not_of("0.");
    const auto dernier = t.find_last_not_of("0.");
    // Cuts from the first to the last digit that is not zero: 0.0500 leaves "5", 1200 leaves "12",
    // while the zeros inside 1005 stay.
    const std::string_view utile = std::string_view(t).substr(premier, dernier - premier + 1);
    // The point may still lie inside the span: "9.975" is five characters but four digits.
    return static_cast<int>(std::count_if(utile.begin(), utile.end(), [](char c) { return c != '.'; }));
}

namespace {

// The value as the user typed it, in plain digits when that is readable.
std::string montre(const Decimal& d) {
    // Far exponents would turn the fixed form into a long run of zeros in the middle of a
    // sentence.
    return d.exposant() < -40 || d.exposant() > 40 ? d.texte() : d.texte_fixe();
}

std::string phrase_hors_bornes(const std::string& quoi, const std::string& montre) {
    // The limit is written out here by hand and must change together with MONTANT_MAX.
    return quoi + " hors limites : « " + montre + " » (au plus 999 999 999 999,99 en valeur absolue).";
}

std::string phrase_chiffres(const std::string& quoi, const std::string& montre) {
    return quoi + " invalide : « " + montre + " » (au plus " + std::to_string(CHIFFRES_SIGNIFICATIFS_MAX) +
           " chiffres significatifs).";
}

void refuser_hors_bornes(const Decimal& v, const std::string& quoi) {
    if (v.abs() > MONTANT_MAX) throw ErreurValidation(phrase_hors_bornes(quoi, montre(v)));
}

// What breaks the unit rule, as a sentence quoting `montre`; none when kept.
std::optional<std::string> faute_unitaire(const Decimal& v, const std::string& quoi, const std::string& montre) {
    // Only the first broken rule is told: size, then decimals, then digits. The last still matters
    // after the other two: 123456789012.3456 is within the limit and has four decimals, yet its 16
    // digits are one too many.
    if (v.abs() > MONTANT_MAX) return phrase_hors_bornes(quoi, montre);
    // Normalising first drops the trailing zeros, so 1.50000 counts as one decimal and passes.
    if (v.normaliser().exposant() < -DECIMALES_UNITAIRES_MAX) {
        return quoi + " invalide : « " + montre + " » (au plus quatre décimales).";
    }
    if (chiffres_significatifs(v) > CHIFFRES_SIGNIFICATIFS_MAX) return phrase_chiffres(quoi, montre);
    return std::nullopt;
}

}  // namespace

bool est_date_iso(std::string_view t) {
    // The length is tested first, which keeps every index used below inside the text.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (t[i] < '0' || t[i] > '9') return false;
    }
    const auto entier = [&](std::size_t debut, std::size_t n) {
        int v = 0;
        for (std::size_t i = debut; i < debut + n; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    // The calendar decides the rest: 2024-02-29 passes, 2023-02-29 does not, nor does the year
    // 0000.
    return QDate(entier(0, 4), entier(5, 2), entier(8, 2)).isValid() && entier(0, 4) >= 1;
}

const std::string& date_iso(const std::string& texte, const std::string& quoi) {
    if (!est_date_iso(texte)) {
        throw ErreurValidation(quoi + " invalide : « " + texte + " » (AAAA-MM-JJ attendu).");
    }
    return texte;
}

const std::optional<std::string>& date_iso(const std::optional<std::string>& texte, const std::string& quoi) {
    // An empty text comes back as it is, so the caller may still receive a present but empty date.
    if (texte && !texte->empty()) date_iso(*texte, quoi);
    return texte;
}

void periode(const std::string& debut, const std::string& fin) {
    date_iso(debut, "Début de la période");
    date_iso(fin, "Fin de la période");
    // Both ends have passed date_iso, so they are zero-padded with the year first and comparing
    // the texts compares the dates. Equal ends pass, as a period of one day.
    if (fin < debut) {
        throw ErreurValidation("Période à l'envers : du " + debut + " au " + fin + " (la fin vient avant le début).");
    }
}

const Decimal& montant(const Decimal& v, const std::string& quoi) {
    refuser_hors_bornes(v, quoi);
    // 12.500 passes, being 12.5 once normalised; 19.999 is refused.
    if (v.normaliser().exposant() < -2) {
        throw ErreurValidation(quoi + " invalide : « " + montre(v) + " » (au plus deux décimales).");
    }
    return v;
}

const std::optional<Decimal>& montant(const std::optional<Decimal>& v, const std::string& quoi) {
    if (v) montant(*v, quoi);
    return v;
}

const Decimal& nombre(const Decimal& v, const std::string& quoi) {
    refuser_hors_bornes(v, quoi);
    // Decimals have no limit of their own here: 0.123456789 passes with nine digits,
    // 1234567.123456789 is refused with sixteen.
    if (chiffres_significatifs(v) > CHIFFRES_SIGNIFICATIFS_MAX) {
        throw ErreurValidation(phrase_chiffres(quoi, montre(v)));
    }
    return v;
}

const Decimal& unitaire(const Decimal& v, const std::string& quoi) {
    if (const auto faute = faute_unitaire(v, quoi, montre(v))) throw ErreurValidation(*faute);
    return v;
}

const std::optional<Decimal>& unitaire(const std::optional<Decimal>& v, const std::string& quoi) {
    if (v) unitaire(*v, quoi);
    return v;
}

std::optional<std::string> refus_unitaire(const std::string& texte, const std::string& quoi) {
    // Read without a bound, so that a number with too many digits gets its sentence instead of
    // passing for a text that is no number.
    const std::optional<Decimal> v = nombres_qc::lire_sans_borne(texte);
    if (!v) return std::nullopt;
    return faute_unitaire(*v, quoi, texte);
}

Decimal nombre_saisi(const std::string& texte, const std::string& quoi) {
    if (moteur::texte::rogner(texte).empty()) throw ErreurValidation(quoi + " : le champ est vide.");
    const std::optional<Decimal> lu = nombres_qc::lire_sans_borne(texte);
    if (!lu) throw ErreurValidation(quoi + " : « " + texte + " » n'est pas un nombre.");
    // The text is read twice: the first reading tells whether it is a number at all, this one
    // whether it is kept. A text that only the first accepts is reported as having too many
    // digits.
    if (const std::optional<Decimal> garde = nombres_qc::lire_qc(texte)) return *garde;
    throw ErreurValidation(phrase_chiffres(quoi, texte));
}

Decimal montant_positif(const std::string& texte, const std::string& quoi) {
    const std::string tape = moteur::texte::rogner(texte);
    if (tape.empty()) throw ErreurValidation(quoi + " : le champ est vide (un montant plus grand que zéro est attendu).");
    const std::optional<Decimal> lu = nombres_qc::lire_sans_borne(tape);
    if (!lu) throw ErreurValidation(quoi + " : « " + tape + " » n'est pas un nombre (par exemple 200,00).");
    const std::string attendu = " (un montant plus grand que zéro est attendu).";
    // Zero and negative amounts are told apart before size and decimals, so each refusal names the
    // first thing to correct.
    if (lu->est_zero()) throw ErreurValidation(quoi + " : « " + tape + " » est zéro" + attendu);
    if (*lu < Decimal()) throw ErreurValidation(quoi + " : « " + tape + " » est négatif" + attendu);
    if (lu->abs() > MONTANT_MAX) throw ErreurValidation(phrase_hors_bornes(quoi, tape));
    if (lu->normaliser().exposant() < -2) {
        throw ErreurValidation(quoi + " : « " + tape + " » a plus de deux décimales (un montant se compte au cent).");
    }
    // The digits are checked by this second reading, and its value is the one returned, not `lu`.
    return nombre_saisi(tape, quoi);
}

// ---------------------------------------------------------------- texts

namespace {

std::string en_chiffres(std::size_t n) {
    std::string t = std::to_string(n);
    // Goes from right to left, so a space already inserted never shifts the places still to come:
    // 5000 gives "5 000", and 200 stops at once with i at 0. The index is signed because it can
    // fall below zero.
    for (auto i = static_cast<std::ptrdiff_t>(t.size()) - 3; i > 0; i -= 3) t.insert(static_cast<std::size_t>(i), " ");
    return t;
}

bool controle_refuse(char32_t c) {
    // Refuses the controls below the space except tab and line ends, then DEL and the block that
    // follows it up to U+009F.
    return (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || (c >= 0x7F && c <= 0x9F);
}

// The invisible characters that turn the direction of what follows: the
// embeddings and overrides, the isolates and the three marks. One left at the
// end of an address reverses the lines printed after it; no French text needs
// any of them.
bool direction_refusee(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

// The characters that take no room and the non-characters: a name holding
// one looks like another and is sought in vain; no French text needs any.
// The joiners of emoji sequences (U+200C, U+200D) stay welcome.
bool invisible_refuse(char32_t c) {
    const bool sans_largeur = c == 0x200B || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || c == 0x180E;
    // The mask drops the lowest bit and the plane, so one test catches the last two code points of
    // each plane: U+FFFE, U+FFFF, U+1FFFE and so on.
    const bool non_caractere = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    return sans_largeur || non_caractere;
}

}  // namespace

const std::string& texte(const std::string& t, const std::string& quoi, std::size_t max) {
    // Counted before decoding: a huge text is refused without being copied.
    const std::size_t caracteres = static_cast<std::size_t>(
        std::count_if(t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // Continuation bytes, whose top bits are 10, were left out of the count: "é" takes two bytes
    // but counts once.
    if (caracteres > max) throw ErreurValidation(quoi + " : " + en_chiffres(max) + " caractères au plus.");
    const QString q = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    // Walked by whole code points, since UTF-16 halves would hide the non-characters above U+FFFF
    // from the tests.
    for (const char32_t c : q.toUcs4()) {
        if (controle_refuse(c)) {
            throw ErreurValidation(quoi + " contient un caractère invisible (caractère de contrôle) : retirez-le.");
        }
        if (direction_refusee(c)) {
            throw ErreurValidation(quoi +
                                   " contient un caractère invisible qui inverse le sens du texte (contrôle de "
                                   "direction) : retirez-le.");
        }
        if (invisible_refuse(c)) {
            throw ErreurValidation(quoi +
                                   " contient un caractère invisible (espace sans largeur ou non-caractère) : "
                                   "retirez-le.");
        }
    }
    return t;
}

namespace {

// What keeps `adresse` (trimmed, not empty) from being an address; none when nothing does.
std::optional<std::string> faute_courriel(const std::string& adresse) {
    const std::string exemple = ", comme dans nom@exemple.com";
    // Spaces around the address were trimmed by the caller, so one found here is inside it.
    if (adresse.find_first_of(" \t\r\n") != std::string::npos) return "une adresse ne contient pas d'espace";
    const auto arobase = adresse.find('@');
    if (arobase == std::string::npos) return "il y manque le « @ »" + exemple;
    if (adresse.find('@', arobase + 1) != std::string::npos) return "une adresse n'a qu'un « @ »";
    if (arobase == 0) return "il manque ce qui va avant le « @ »" + exemple;
    const std::string domaine = adresse.substr(arobase + 1);
    const auto point = domaine.find('.');
    // Refuses "nom@", "nom@exemple", "nom@.com", "nom@exemple." and "nom@a..b". The empty test
    // must stay ahead of back(), which needs at least one character.
    if (domaine.empty() || point == std::string::npos || point == 0 || domaine.back() == '.' ||
        domaine.find("..") != std::string::npos) {
        return "le domaine après le « @ » est incomplet" + exemple;
    }
    return std::nullopt;
}

}  // namespace

const std::string& courriel(const std::string& t, const std::string& quoi) {
    const std::string adresse = moteur::texte::rogner(t);
    // Blank text passes, and what is returned is `t` itself, not the trimmed copy: any spaces
    // around the address are still there for the caller.
    if (adresse.empty()) return t;
    if (const auto faute = faute_courriel(adresse)) {
        throw ErreurValidation(quoi + " : « " + sans_invisibles(adresse) + " » n'est pas une adresse (" + *faute + ").");
    }
    return t;
}

std::string sans_invisibles(std::string_view t) {
    const QString q = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    QString propre;
    propre.reserve(q.size());
    for (const char32_t c : q.toUcs4()) {
        // Uses the same three tests as `texte`, so a character newly refused there is dropped here
        // too.
        if (!controle_refuse(c) && !direction_refusee(c) && !invisible_refuse(c)) propre.append(QString::fromUcs4(&c, 1));
    }
    return propre.toStdString();
}

const std::optional<std::string>& texte(const std::optional<std::string>& t, const std::string& quoi, std::size_t max) {
    // An absent text passes; a present one, even empty, goes through the full check.
    if (t) texte(*t, quoi, max);
    return t;
}

}  // namespace moteur::saisies
