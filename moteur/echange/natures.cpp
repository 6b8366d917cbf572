/*
 * Reads the wording of a catalogue cell into one of three tax natures, or into none. The cell is
 * cut into lower-case words without accents, each word is given a sense, and `de_cellule` merges
 * the senses without regard to their order. One unknown word is enough to give none, so the word
 * lists decide what an import accepts. Nothing is kept between calls but those lists, built at
 * their first use.
 */
#include "moteur/echange/natures.h"

#include "moteur/commun/texte.h"

#include <QString>

#include <set>
#include <utility>
#include <vector>

namespace moteur::natures {

namespace {

// What one word of the cell says.
enum class Sens { taxe, detaxe, exonere, negation, neutre, inconnu };

// Expects a word as `mots` gives it, lower case and without accents: "exempte" is recognised here,
// "Exempté" would not be.
Sens sens_du_mot(const std::string& mot) {
    static const std::set<std::string> TAXE = {
        "taxable", "taxables", "taxe", "taxes", "taxee", "taxees", "tax", "taxed", "tps",
        "tvq",     "tvh",      "gst",  "qst",   "hst",   "pst",    "oui", "yes",   "vrai",
        "true",    "standard", "normal", "normale", "applicable", "applicables"};
    static const std::set<std::string> NEGATION = {"non",  "pas",   "aucune", "aucun", "sans", "no",
                                               "not",  "none",  "faux",   "false", "free", "nontaxable"};
    // The single letters come from elisions: "d'articles" is cut at the apostrophe into "d" and
    // "articles".
    static const std::set<std::string> NEUTRE = {"de",  "des",  "du",   "d",    "la",   "le",   "les",
                                             "l",   "et",   "ou",   "a",    "au",   "aux",  "en",
                                             "sur", "taux", "rate", "rated", "and", "or",   "fourniture",
                                             "fournitures", "bien", "biens", "service", "services",
                                             "article", "articles", "supply", "item", "items"};
    // A prefix takes the endings in one test: "detaxe", "detaxee" and "detaxes" share "detax".
    if (mot.rfind("detax", 0) == 0 || mot == "zero") return Sens::detaxe;
    if (mot.rfind("exoner", 0) == 0 || mot.rfind("exempt", 0) == 0) return Sens::exonere;
    if (TAXE.contains(mot)) return Sens::taxe;
    if (NEGATION.contains(mot)) return Sens::negation;
    if (NEUTRE.contains(mot)) return Sens::neutre;
    return Sens::inconnu;
}

// The words of the cell, accents and case aside: runs of letters and
// digits, and "%" as a word of its own.
std::vector<std::string> mots(const std::string& cellule) {
    const QString plat = texte::sans_accents(texte::depuis_utf8(std::string_view(cellule)).toLower());
    std::vector<std::string> r;
    QString courant;
    const auto couper = [&] {
        // The exchange leaves `courant` empty for the next word, and two separators in a row add
        // no empty word.
        if (!courant.isEmpty()) r.push_back(std::exchange(courant, QString()).toStdString());
    };
    for (const QChar c : plat) {
        if (c.isLetterOrNumber()) {
            courant += c;
            continue;
        }
        couper();
        if (c == u'%') r.emplace_back("%");
    }
    couper();
    return r;
}

// The senses of the words; a zero rate ("0 %", "taux 0") is zero-rated.
std::vector<Sens> sens_des_mots(const std::vector<std::string>& m) {
    std::vector<Sens> sens;
    for (std::size_t i = 0; i < m.size(); ++i) {
        const bool zero = m[i] == "0" || m[i] == "00";
        // The pair is consumed together, since "%" by itself is an unknown word: "5 %" gives two
        // unknowns, hence none.
        if (zero && i + 1 < m.size() && m[i + 1] == "%") {
            sens.push_back(Sens::detaxe);
            ++i;
        } else if (zero && i > 0 && m[i - 1] == "taux") {
            sens.push_back(Sens::detaxe);
        } else {
            sens.push_back(sens_du_mot(m[i]));
        }
    }
    return sens;
}

}  // namespace

std::optional<std::string> de_cellule(const std::string& cellule) {
    if (texte::rogner(cellule).empty()) return std::string(TAXABLE);
    bool taxe = false, detaxe = false, exonere = false, negation = false;
    for (const Sens s : sens_des_mots(mots(cellule))) {
        switch (s) {
            case Sens::taxe: taxe = true; break;
            case Sens::detaxe: detaxe = true; break;
            case Sens::exonere: exonere = true; break;
            case Sens::negation: negation = true; break;
            case Sens::neutre: break;
            case Sens::inconnu: return std::nullopt;
        }
    }
    if (detaxe && exonere) return std::nullopt;
    // "Non exonéré", "pas détaxé": taxed after all.
    if (detaxe || exonere) return std::string(negation ? TAXABLE : detaxe ? DETAXEE : EXONEREE);
    // "Non", "Non taxable", "Aucune taxe", "Sans taxes".
    if (negation) return std::string(EXONEREE);
    if (taxe) return std::string(TAXABLE);
    // Reached when the words were all neutral or there were none, as for "taux" or "-": a cell
    // that is not blank has to say something.
    return std::nullopt;
}

}  // namespace moteur::natures
