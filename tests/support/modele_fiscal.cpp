/*
 * Works out taxes, credit notes, balances and period reports from lists held in memory, in whole
 * cents and with 128-bit intermediates. Rates, registration dates and clients come first, because
 * emettre and crediter read them to build a document; both are const and hand back an Issue, a
 * document plus an optional refusal, without storing it. Balances and reports keep no running
 * totals: each call walks the stored documents and expenses again, so a change to a payment, a
 * credit note or a registration date shows at the next call. Dates travel as ISO text, whose
 * alphabetical order is also their order in time.
 */
#include "modele_fiscal.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace test::modele {

// ------------------------------------------------------------ numbers

std::int64_t arrondi(__int128 numerateur, __int128 denominateur) {
    // Rounds halves away from zero by working on the magnitude and putting the sign back last: -5
    // over 2 gives 5 / 2 = 2 remainder 1, 2 * 1 >= 2 raises it to 3, and the result is -3. The
    // denominator is expected to be positive. Treating both signs alike makes a credit round
    // exactly like the sale it undoes.
    const bool negatif = numerateur < 0;
    const __int128 n = negatif ? -numerateur : numerateur;
    __int128 q = n / denominateur;
    if (2 * (n % denominateur) >= denominateur) ++q;
    return static_cast<std::int64_t>(negatif ? -q : q);
}

// A rate counts thousandths of a percent, so 100000 is 100 %. 10000 cents at 9975 give 997.5,
// rounded to 998. The cast comes before the product so that it is computed on 128 bits.
Cents taxe(Cents base, Taux taux) { return arrondi(static_cast<__int128>(base) * taux, 100000); }

// Thousandths times thousandths are millionths of a dollar, and 10000 of those make a cent: 1500
// (1.5 units) at 20000 ($20.000) is 30000000 / 10000 = 3000 cents.
Cents montant_ligne(std::int64_t quantite_milliemes, std::int64_t prix_milliemes) {
    return arrondi(static_cast<__int128>(quantite_milliemes) * prix_milliemes, 10000);
}

namespace {

// Pads with zeros on the left up to largeur; a longer number is kept whole. The max with 0 matters
// because a negative count cast to size_t would ask for a huge string.
std::string chiffres(std::int64_t n, int largeur) {
    std::string t = std::to_string(n);
    return std::string(static_cast<std::size_t>(std::max(0, largeur - static_cast<int>(t.size()))), '0') + t;
}

}  // namespace

// The sign is written apart from the digits, since -5 / 100 is 0 and would lose it: -5 cents must
// read "-0.05". The cents are padded to two digits for the same reason that 105 must read "1.05".
std::string texte(Cents cents) {
    const std::int64_t a = cents < 0 ? -cents : cents;
    return (cents < 0 ? "-" : "") + std::to_string(a / 100) + "." + chiffres(a % 100, 2);
}

// Trailing zeros go, and the point with them when nothing follows: 1500 gives "1.5", 2000 gives
// "2", -250 gives "-0.25".
std::string texte_milliemes(std::int64_t milliemes) {
    const std::int64_t a = milliemes < 0 ? -milliemes : milliemes;
    // Padding has to come before the zeros are stripped: 1050 leaves 50, padded to "050" and cut
    // to "05", hence "1.05" and not "1.5".
    std::string fraction = chiffres(a % 1000, 3);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return (milliemes < 0 ? "-" : "") + std::to_string(a / 1000) + (fraction.empty() ? "" : "." + fraction);
}

// Reads an optional sign, digits, and an optional point with decimals; whatever else the text
// holds gives nullopt instead of a partial value. "12.5" and "12.500" both give 1250, "12.505" is
// turned down, and ".5" or "5." are accepted because one digit on either side of the point is
// enough.
std::optional<Cents> lire_cents(const std::string& t) {
    std::size_t i = 0;
    const bool negatif = i < t.size() && t[i] == '-';
    if (negatif || (i < t.size() && t[i] == '+')) ++i;
    __int128 entier = 0;
    std::size_t chiffres_lus = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++chiffres_lus) {
        entier = entier * 10 + (t[i] - '0');
        if (entier > static_cast<__int128>(1) << 60) return std::nullopt;
    }
    int decimales = 0;
    std::int64_t fraction = 0;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++chiffres_lus) {
            // Only the first two decimals count; later ones may follow as long as they are zeros.
            if (decimales < 2) {
                fraction = fraction * 10 + (t[i] - '0');
                ++decimales;
            } else if (t[i] != '0') {
                return std::nullopt;  // not a whole number of cents
            }
        }
    }
    // Stopping before the end means a foreign character, and no digit read means an empty text, a
    // lone sign or a lone point.
    if (i != t.size() || chiffres_lus == 0) return std::nullopt;
    // A missing decimal stands for a zero: "1.5" has read 5 with one decimal, which becomes 50
    // cents.
    for (; decimales < 2; ++decimales) fraction *= 10;
    const std::int64_t cents = static_cast<std::int64_t>(entier) * 100 + fraction;
    return negatif ? -cents : cents;
}

// ------------------------------------------------------------ places and dates

bool harmonisee(const std::string& code) { return code.rfind("TVH", 0) == 0 || code.rfind("HST", 0) == 0; }

// The plain "TVH" code names no province of its own, so it gives an empty string; the other codes
// with a harmonised prefix all belong to "NS".
std::string province_de(const std::string& code) { return harmonisee(code) && code != "TVH" ? "NS" : ""; }

// Says whether a tax concerns a client of that province, whatever the date or the rate. A client
// in "HC" owes none, so that test precedes the others; a code that none of the rules names applies
// everywhere else.
bool s_applique(const std::string& code, const std::string& province) {
    if (province == "HC") return false;
    const bool tvh_ici =
        std::find(PROVINCES_TVH.begin(), PROVINCES_TVH.end(), province) != PROVINCES_TVH.end();
    if (code == "TPS") return !tvh_ici;
    if (code == "TVQ") return province == "QC";
    if (code == "TVH") return tvh_ici;
    // Has to stay after the "TVH" test: harmonisee is true for "TVH" too, and province_de would
    // give it an empty province.
    if (harmonisee(code)) return province == province_de(code);
    return true;
}

std::string dans(const std::string& province) {
    static const std::map<std::string, std::string> lieux{
        {"QC", "au Québec"},           {"ON", "en Ontario"},
        {"NB", "au Nouveau-Brunswick"}, {"NS", "en Nouvelle-Écosse"},
        {"PE", "à l'Île-du-Prince-Édouard"}, {"NL", "à Terre-Neuve-et-Labrador"},
        {"AB", "en Alberta"},           {"HC", "hors du Canada"}};
    // at() throws std::out_of_range for a province that the table does not hold, so a new province
    // needs its entry here before a refusal can name it.
    return lieux.at(province);
}

namespace {

// QDate serves only to step from day to day and to count days back; comparisons elsewhere are made
// on the ISO text itself.
QDate jour(const std::string& iso) { return QDate::fromString(QString::fromStdString(iso), Qt::ISODate); }
std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

template <class Carte>
Cents valeur(const Carte& carte, const std::string& code) {
    // A code that is absent reads as zero, and find leaves the map as it was where operator[]
    // would add an entry.
    const auto it = carte.find(code);
    return it == carte.end() ? 0 : it->second;
}

}  // namespace

Cents Document::paye() const {
    Cents p = 0;
    for (const Paiement& x : paiements) p += x.montant;
    return p;
}

Cents Chiffres::percue(const std::string& code) const { return valeur(percues, code); }

bool Chiffres::avec_tvh() const {
    return std::any_of(percues.begin(), percues.end(), [](const auto& p) { return harmonisee(p.first); });
}

// The TPS and every harmonised code are added together; the TVQ and other codes stay out.
Cents Chiffres::federale() const {
    Cents f = percue("TPS");
    for (const auto& [code, montant] : percues)
        if (harmonisee(code)) f += montant;
    return f;
}

std::vector<std::string> Chiffres::codes() const {
    // Starts from CODES to keep its order, then appends the codes met only in the three maps, each
    // once. Looping over pointers avoids copying the maps.
    std::vector<std::string> r = CODES;
    for (const auto* carte : {&taxes, &percues, &percues_hors})
        for (const auto& [code, montant] : *carte)
            if (std::find(r.begin(), r.end(), code) == r.end()) r.push_back(code);
    return r;
}

// ------------------------------------------------------------ the company

void Monde::taux_depuis(const std::string& code, const std::string& debut, Taux taux, bool compose,
                        const std::string& province) {
    // Rates are kept per code and province, in the order they are added. They need no sorting,
    // because en_vigueur looks through the whole list.
    taux_[{code, province}].push_back({debut, taux, compose});
}

// True as soon as the code has a rate in some province at some date, even one that has not started
// yet.
bool Monde::a_taux(const std::string& code) const {
    for (const auto& [cle, liste] : taux_)
        if (cle.first == code) return true;
    return false;
}

std::vector<std::string> Monde::provinces_tvh_le(const std::string& date) const {
    std::vector<std::string> r;
    for (const std::string& p : PROVINCES_TVH)
        if (en_vigueur("TVH", date, p)) r.push_back(p);
    return r;
}

const Monde::TauxDate* Monde::en_vigueur(const std::string& code, const std::string& date,
                                         const std::string& province) const {
    const auto it = taux_.find({code, province});
    if (it == taux_.end()) return nullptr;
    // Each rate holds from its day until the next one's.
    const TauxDate* r = nullptr;
    // Keeps the latest start that is not after the date. With >=, of two rates starting the same
    // day the one added last wins, so a rate can be corrected by adding it again. Rates from
    // 2023-01-01 and 2024-01-01 give the first one for 2023-12-31 and the second from the next
    // day.
    for (const TauxDate& t : it->second)
        if (t.debut <= date && (!r || t.debut >= r->debut)) r = &t;
    return r;
}

std::optional<Taux> Monde::taux_le(const std::string& code, const std::string& date,
                                   const std::string& province) const {
    const TauxDate* t = en_vigueur(code, date, province);
    // No rate in force is nullopt, which callers must tell apart from a rate of 0.
    if (!t) return std::nullopt;
    return t->taux;
}

bool Monde::compose_le(const std::string& code, const std::string& date, const std::string& province) const {
    const TauxDate* t = en_vigueur(code, date, province);
    return t && t->compose;
}

std::string Monde::dernier_debut(const std::string& code, const std::string& province) const {
    // Stays empty when the code has no rate there; an empty string sorts before every date, so the
    // first start replaces it.
    std::string d;
    const auto it = taux_.find({code, province});
    if (it != taux_.end())
        for (const TauxDate& t : it->second) d = std::max(d, t.debut);
    return d;
}

// Takes the TPS and TVQ back out of a total that includes them. At 5000 and 9975, both simple, num
// / den becomes 1.14975; a total of 11498 is about 10000.43 before taxes, which gives 500 and 998,
// leaving 10000. Without a rate that day, or with a total of zero or less, the result is empty.
Taxes Monde::taxes_incluses(const std::string& date, Cents total) const {
    std::vector<const TauxDate*> taux;
    std::vector<std::string> codes;
    for (const std::string& code : {std::string("TPS"), std::string("TVQ")})
        if (const TauxDate* t = en_vigueur(code, date, "")) {
            taux.push_back(t);
            codes.push_back(code);
        }
    if (taux.empty() || total <= 0) return {};
    // What a dollar before taxes becomes, as a fraction: a simple rate adds
    // its rate, a compound one multiplies by one plus its rate.
    __int128 num = 1, den = 1;
    for (const TauxDate* t : taux) {
        // num / den is the factor so far. Adding a simple rate to it takes a common denominator,
        // hence t->taux * den; after 5000 it is 105000 / 100000, and 9975 then makes it
        // 11497500000 / 10000000000.
        num = t->compose ? num * (100000 + t->taux) : num * 100000 + t->taux * den;
        den *= 100000;
    }
    // Before taxes: total × den / num.
    const __int128 avant_num = static_cast<__int128>(total) * den;
    Taxes r;
    Cents avant_taxes = 0;
    for (std::size_t i = 0; i < taux.size(); ++i) {
        // Both terms are kept multiplied by num so that nothing is rounded before the end; the
        // division by num * 100000 below removes that scale. A compound tax adds the amounts
        // already found, in rounded cents, as they would appear on the document.
        const __int128 base = taux[i]->compose ? avant_num + static_cast<__int128>(avant_taxes) * num : avant_num;
        const Cents montant = arrondi(base * taux[i]->taux, num * 100000);
        avant_taxes += montant;
        r[codes[i]] = montant;
    }
    return r;
}

// The entries are never sorted, and inscrit_le, inscrit_declare and dernier_effet all rely on
// their order: add them from the earliest effect to the latest.
void Monde::regime_depuis(const std::string& effet, bool inscrit) { regimes_.emplace_back(effet, inscrit); }

bool Monde::inscrit_le(const std::string& date) const {
    // Not registered before the first effect. Each later entry that has begun overrides the
    // previous one, so the last in the list decides.
    bool inscrit = false;
    for (const auto& [effet, i] : regimes_)
        if (effet <= date) inscrit = i;
    return inscrit;
}

// Walks the period day by day and writes each unbroken stretch in the wanted state. Registered
// from 2024-01-03, the period 2024-01-01 to 2024-01-05 gives "du 2024-01-03 au 2024-01-05" for
// true, and "du 2024-01-01 au 2024-01-02" for false.
std::string Monde::dates_regime(const std::string& debut, const std::string& fin, bool inscrit) const {
    std::string texte, du;
    const QDate dernier = jour(fin);
    for (QDate j = jour(debut); j <= dernier; j = j.addDays(1)) {
        const bool dedans = inscrit_le(iso(j)) == inscrit;
        if (dedans && du.empty()) du = iso(j);
        // A stretch closes on the first day outside it, whose eve is then its end, or on the last
        // day of the period, which belongs to it. Without the second case a stretch still open at
        // the end would be lost.
        if (!du.empty() && (!dedans || j == dernier)) {
            texte += (texte.empty() ? "" : " · ") + ("du " + du + " au " + iso(dedans ? j : j.addDays(-1)));
            du.clear();
        }
    }
    return texte;
}

// The last entry counts even if its effect is still to come, unlike inscrit_le, which answers for
// a given day.
bool Monde::inscrit_declare() const { return !regimes_.empty() && regimes_.back().second; }

std::vector<std::string> Monde::effets() const {
    std::vector<std::string> r;
    for (const auto& [effet, inscrit] : regimes_) r.push_back(effet);
    return r;
}

std::string Monde::dernier_effet() const { return regimes_.empty() ? std::string() : regimes_.back().first; }

// A client with a known id is replaced in place, so ids stay unique and the order of the list
// holds.
void Monde::client(Client c) {
    for (Client& e : clients_)
        if (e.id == c.id) {
            e = std::move(c);
            return;
        }
    clients_.push_back(std::move(c));
}

Client& Monde::client(std::int64_t id) {
    for (Client& c : clients_)
        if (c.id == id) return c;
    throw std::out_of_range("client inconnu du modèle");
}

// Shares the search of the non-const overload; the cast is only used to read, and the result is
// const again.
const Client& Monde::client(std::int64_t id) const { return const_cast<Monde*>(this)->client(id); }

std::set<std::string> Monde::non_applicables(const Client& c) const {
    std::set<std::string> r;
    // A code that never had a rate is left out, so a tax the company does not know is not reported
    // as one that does not apply.
    for (const std::string& code : CODES)
        if (a_taux(code) && !s_applique(code, c.province)) r.insert(code);
    return r;
}

// ------------------------------------------------------------ documents

namespace {

// The one test of whether a line bears a tax; base_de and base_chargee both go through it, so
// their bases agree on the lines.
bool porte(const Ligne& l, const std::string& code) { return l.taxable() && !l.exemptions.count(code); }

void totaliser(Document& d) {
    // Starts again from zero, so it can be called twice on a document: crediter does so before its
    // taxes exist, to have the subtotal, and once they are set.
    d.sous_total = 0;
    for (const Ligne& l : d.lignes) d.sous_total += l.montant;
    d.total = d.sous_total;
    for (const auto& [code, t] : d.taxes) d.total += t.montant;
}

// "de TVH", "de TPS ni de TVH", "de TPS, de TVQ ni de TVH".
std::string liste_sans_taux(const std::vector<std::string>& codes) {
    std::string t;
    for (std::size_t i = 0; i < codes.size(); ++i)
        t += (i == 0 ? "de " : i + 1 == codes.size() ? " ni de " : ", de ") + codes[i];
    return t;
}

}  // namespace

Cents Monde::base_de(const std::vector<Ligne>& lignes, const std::string& code) {
    Cents b = 0;
    for (const Ligne& l : lignes)
        if (porte(l, code)) b += l.montant;
    return b;
}

namespace {

// A tax charged on a document, in the order the taxes are charged.
struct Chargee {
    std::string code;
    Taux taux = 0;
    bool compose = false;
};

// The base of the last of `chargees` on `lignes`: the lines that bear it,
// and, for a compound rate, each tax charged before it as it comes on those
// lines, itself on those of them that bear it.
Cents base_chargee(const std::vector<Ligne>& lignes, const std::vector<Chargee>& chargees) {
    // Calls itself on ever shorter lists, so it ends; the list must hold at least one tax. For a
    // line of 10000 with a simple 5000 rate followed by a compound 9975 one, the second base is
    // 10000 + 500 = 10500.
    const Chargee& c = chargees.back();
    std::vector<Ligne> siennes;
    std::copy_if(lignes.begin(), lignes.end(), std::back_inserter(siennes),
                 [&](const Ligne& l) { return porte(l, c.code); });
    Cents base = 0;
    for (const Ligne& l : siennes) base += l.montant;
    if (!c.compose) return base;
    // Each pass takes the first taxes of the list, one more each time, and works out the last of
    // them on siennes alone. The earlier amount on the document cannot be reused: it may include
    // lines that are exempt from the present tax.
    for (std::size_t avant = 1; avant < chargees.size(); ++avant) {
        const std::vector<Chargee> jusque(chargees.begin(), chargees.begin() + static_cast<std::ptrdiff_t>(avant));
        base += taxe(base_chargee(siennes, jusque), jusque.back().taux);
    }
    return base;
}

}  // namespace

// Builds an invoice or a note without storing it. Registration, exemptions and taxes that do not
// apply are copied onto the document, where crediter later finds them. An unknown client throws; a
// missing rate fills refus instead, and the document is still totalled, so read refus before using
// it.
Issue Monde::emettre(std::int64_t id, bool note, const std::string& date, std::vector<Ligne> lignes,
                     std::int64_t client_id, const std::string& aujourdhui) const {
    Issue r;
    Document& d = r.document;
    const Client& c = client(client_id);
    d.id = id;
    d.note = note;
    d.date = date;
    d.client = client_id;
    // Lines tied to an article take the exemptions held for it, over whatever the caller put
    // there; the others keep their own.
    for (Ligne& l : lignes)
        if (l.article) l.exemptions = article(*l.article);
    d.lignes = std::move(lignes);
    d.inscrit = inscrit_le(date);
    // Exempt, as its page says, of the taxes that had a rate that day (the
    // TVH's in any province).
    for (const std::string& code : c.exempt)
        if (code == "TVH" ? !provinces_tvh_le(date).empty() : taux_le(code, date).has_value()) d.exonere.insert(code);
    d.non_applicables = non_applicables(c);
    const auto doit = [&](const std::string& code) { return !c.exempt.count(code) && !d.non_applicables.count(code); };
    if (d.inscrit) {
        std::vector<std::string> sans_taux;
        std::vector<Chargee> chargees;
        for (const std::string& code : CODES) {
            // The TVH at the rate of the client's own province.
            const std::string province = code == "TVH" ? c.province : "";
            const std::optional<Taux> taux = taux_le(code, date, province);
            const Cents des_lignes = base_de(d.lignes, code);
            // Discounts can bring the lines that bear a tax to zero or below, in which case it is
            // not charged and its missing rate is no reason to refuse.
            if (!doit(code) || des_lignes <= 0) continue;
            if (taux) {
                chargees.push_back({code, *taux, compose_le(code, date, province)});
                // The tax is pushed before its base is computed, since base_chargee works on the
                // last of the list. If the base is not positive it must be popped again, or the
                // compound taxes that follow would count a tax that was not charged.
                const Cents base = base_chargee(d.lignes, chargees);
                if (base <= 0) chargees.pop_back();
                else d.taxes[code] = {*taux, base, taxe(base, *taux), base - des_lignes, chargees.back().compose};
            }
            // Another province's rate is never its own.
            else if (code == "TVH" && !provinces_tvh_le(date).empty()) {
                r.refus = "Aucun taux de TVH n'est en vigueur " + dans(c.province) + " le " + date;
                break;
            }
            // A tax charged today without a rate on the document's date would vanish from it.
            else if (date != aujourdhui && taux_le(code, aujourdhui, province)) sans_taux.push_back(code);
        }
        // The refusal about the client's province is kept when there is one; the codes gathered
        // before it are then not listed.
        if (!r.refus && !sans_taux.empty())
            r.refus = "Aucun taux " + liste_sans_taux(sans_taux) + " n'est en vigueur le " + date;
    }
    totaliser(d);
    return r;
}

// Builds a note against a stored invoice, taking its client, registration, exemptions and rates
// from the invoice and not from the model of the day. Amounts already credited come from the notes
// stored so far, so each note has to be stored before the next is built. A refused document may
// lack some or all of its taxes.
Issue Monde::crediter(std::int64_t id, std::int64_t facture, const std::string& date, std::vector<Ligne> lignes) const {
    const Document& f = document(facture);
    Issue r;
    Document& d = r.document;
    d.id = id;
    d.note = true;
    d.date = date;
    d.client = f.client;
    d.facture = facture;
    d.inscrit = f.inscrit;
    d.exonere = f.exonere;
    d.non_applicables = f.non_applicables;
    // Each credited line bears what its invoice line bore.
    for (Ligne& l : lignes) {
        // origine is the position of the credited line on the invoice, and at() throws if it is
        // out of range. The caller supplies the amount; nature, article and exemptions are
        // overwritten.
        const Ligne& source = f.lignes.at(static_cast<std::size_t>(l.origine));
        l.nature = source.nature;
        l.article = source.article;
        l.exemptions = source.exemptions;
    }
    d.lignes = std::move(lignes);
    // No tax is set yet: this pass is for the subtotal that the checks below compare with what is
    // left, both before taxes.
    totaliser(d);
    const Cents reste = reste_a_crediter(facture);
    // The first reason that holds is the one given. An invoice with nothing left must be tested
    // before the message that states the remaining amount.
    if (d.sous_total < 0) r.refus = "ne rend rien au client";
    else if (date < f.date) r.refus = "une note de crédit ne précède jamais sa facture";
    else if (d.sous_total > reste && reste <= 0) r.refus = "est déjà entièrement créditée";
    else if (d.sous_total > reste) r.refus = "n'a plus que " + texte(reste) + "\u00a0$ (avant taxes) à créditer";
    if (r.refus) return r;
    // The invoice's taxes in the order they were charged, each computed as
    // it was (a compound one on the credited lines and the taxes before it
    // on them); what is left is counted on what the lines gave them.
    std::vector<Chargee> chargees;
    for (const std::string& code : CODES) {
        const auto facturee = f.taxes.find(code);
        if (facturee == f.taxes.end()) continue;
        const Taxe& t = facturee->second;
        // What earlier notes on the same invoice gave back for this tax, as line amounts and as
        // tax. Both are needed, since rounding keeps them from staying exactly in proportion.
        Cents lignes_rendues = 0, rendu = 0;
        for (const Document& n : documents_) {
            if (!n.note || n.facture != facture) continue;
            const auto it = n.taxes.find(code);
            if (it == n.taxes.end()) continue;
            lignes_rendues += it->second.des_lignes();
            rendu += it->second.montant;
        }
        const Cents des_lignes = base_de(d.lignes, code);
        if (des_lignes <= 0) continue;
        chargees.push_back({code, t.taux, t.compose});
        const Cents base = base_chargee(d.lignes, chargees);
        if (base <= 0) {
            chargees.pop_back();
            continue;
        }
        // Two lines of 10 cents at 5000 bear 1 cent of tax together. Crediting the first computes
        // 0.5, rounded to 1; the second then finds 10 cents of lines left but no tax, and gives
        // back 0 instead of a second cent.
        const Cents reste_taxe = std::max<Cents>(0, t.montant - rendu);
        const Cents reste_lignes = t.des_lignes() - lignes_rendues;
        const Cents calcule = taxe(base, t.taux);
        // Going past the lines alone is no refusal, nor is going past the tax alone, which
        // rounding can cause and which is capped below; both at once are.
        if (des_lignes > reste_lignes && calcule > reste_taxe) {
            r.refus = "n'a plus que " + texte(reste_taxe) + "\u00a0$ de " + code + " à créditer";
            return r;
        }
        // The credit note that credits the rest of the lines gives back the
        // rest of the tax; none gives back more than is left.
        d.taxes[code] = {t.taux, base, des_lignes >= reste_lignes ? reste_taxe : std::min(calcule, reste_taxe),
                         base - des_lignes, t.compose};
    }
    totaliser(d);
    return r;
}

Document& Monde::document(std::int64_t id) {
    for (Document& d : documents_)
        if (d.id == id) return d;
    throw std::out_of_range("document inconnu du modèle");
}

const Document& Monde::document(std::int64_t id) const { return const_cast<Monde*>(this)->document(id); }

void Monde::payer(std::int64_t facture, const std::string& date, Cents montant, const std::string& methode) {
    // The amount is recorded as given, with no check against the balance, so an invoice can be
    // overpaid. An unknown invoice throws.
    document(facture).paiements.push_back({date, montant, methode});
}

Cents Monde::reste_ligne(std::int64_t facture, int ligne) const {
    // Credited lines are matched by origine, so several notes can each take a part of the same
    // line.
    Cents reste = document(facture).lignes.at(static_cast<std::size_t>(ligne)).montant;
    for (const Document& d : documents_) {
        if (!d.note || d.facture != facture) continue;
        for (const Ligne& l : d.lignes)
            if (l.origine == ligne) reste -= l.montant;
    }
    return reste;
}

Cents Monde::credite(std::int64_t facture) const {
    // Taxes included, as solde needs it, whereas reste_a_crediter counts before taxes.
    Cents c = 0;
    for (const Document& d : documents_)
        if (d.note && d.facture == facture) c += d.total;
    return c;
}

Cents Monde::reste_a_crediter(std::int64_t facture) const {
    Cents reste = document(facture).sous_total;
    for (const Document& d : documents_)
        if (d.note && d.facture == facture) reste -= d.sous_total;
    return reste;
}

Cents Monde::solde(std::int64_t facture) const {
    const Document& f = document(facture);
    // Negative when payments and credits exceed the total; liste_clients turns that into an amount
    // to refund.
    return f.total - f.paye() - credite(facture);
}

std::string Monde::statut(const Document& d) const {
    if (d.note) return "emise";
    // A zero or negative balance is enough, whether it comes from payments, credits or an invoice
    // of nothing.
    return solde(d.id) <= 0 ? "payee" : "emise";
}

bool Monde::creditee(const Document& d) const {
    // Settled by credit notes alone: a single recorded payment makes it an ordinary paid invoice.
    // Requiring a credit keeps out an invoice whose total is zero.
    return !d.note && statut(d) == "payee" && d.paiements.empty() && credite(d.id) != 0;
}

std::string Monde::etat(const Document& d, const std::string& jour) const {
    if (d.note) return "note_credit";
    // Tested before "payee", because a credited invoice has that status too and would otherwise
    // never be told apart.
    if (creditee(d)) return "creditee";
    if (statut(d) == "payee") return "payee";
    // Late from the day after its due day.
    if (!d.echeance.empty() && d.echeance < jour) return "en_retard";
    return "a_recevoir";
}

void Monde::retirer_depense(std::int64_t id) {
    std::erase_if(depenses_, [&](const Depense& d) { return d.id == id; });
}

// ------------------------------------------------------------ reports

bool Monde::declare(const Document& d) const {
    // A credit note follows the registration on its invoice's date, not on its own. A sale made
    // while registered and credited after leaving is therefore still reported with its credit. The
    // answer comes from the current registration entries, not from the value copied on the
    // document.
    return inscrit_le(d.facture ? document(*d.facture).date : d.date);
}

namespace {

// An expense by category: each line of its split, then what they leave
// unplaced under its own category; the whole under it when not split.
struct Part {
    std::string categorie;
    Cents montant = 0;
    bool ligne = false;
};

// The amounts always add up to the expense's total. A total of 11498 split into 6000 and 4000
// gives an unplaced part of 1498, then the two lines; a split larger than the total makes that
// part negative. au_cout relies on the unplaced part being first when there is one.
std::vector<Part> parts_completes(const Depense& d) {
    std::vector<Part> parts;
    Cents place = 0;
    for (const auto& [categorie, montant] : d.ventilation) place += montant;
    if (d.ventilation.empty() || place != d.total) parts.push_back({d.categorie, d.total - place, false});
    for (const auto& [categorie, montant] : d.ventilation) parts.push_back({categorie, montant, true});
    return parts;
}

std::vector<std::pair<std::string, Cents>> en_paires(const std::vector<Part>& parts) {
    std::vector<std::pair<std::string, Cents>> r;
    for (const Part& p : parts) r.emplace_back(p.categorie, p.montant);
    return r;
}

}  // namespace

std::vector<std::pair<std::string, Cents>> parts_de(const Depense& d) { return en_paires(parts_completes(d)); }

// Brings the parts down from the total paid to the cost, and their sum is exactly cout. With 11498
// paid, a cost of 10000 and lines of 6000 and 4000, the unplaced 1498 absorbs the whole
// difference. With lines of 6899 and 4599 nothing is unplaced, so 899 and 599 come off them, which
// gives the same 6000 and 4000.
std::vector<std::pair<std::string, Cents>> au_cout(const Depense& d, Cents cout) {
    std::vector<Part> parts = parts_completes(d);
    Cents a_enlever = d.total - cout;
    // What the lines leave unplaced holds the taxes recovered when they were
    // typed before taxes: it gives them first, as far as it goes their way.
    if (!parts.empty() && !parts.front().ligne && parts.front().montant != 0 &&
        (parts.front().montant < 0) == (a_enlever < 0)) {
        Part& reste = parts.front();
        // Takes the smaller of the two magnitudes, so the unplaced part stops at zero and never
        // changes sign.
        const Cents pris = std::abs(reste.montant) < std::abs(a_enlever) ? reste.montant : a_enlever;
        reste.montant -= pris;
        a_enlever -= pris;
    }
    Cents lignes = 0;
    for (const Part& p : parts)
        if (p.ligne) lignes += p.montant;
    if (a_enlever != 0 && lignes != 0) {
        // Then off the lines in proportion, to the cent; the last cent off the largest.
        Cents enleve = 0;
        Part* plus_grande = nullptr;
        Cents la_plus_grande = 0;
        for (Part& p : parts) {
            if (!p.ligne) continue;
            // The largest is judged on amounts as they were before the deduction, and the strict
            // comparison keeps the first of equals.
            if (!plus_grande || std::abs(p.montant) > la_plus_grande) {
                plus_grande = &p;
                la_plus_grande = std::abs(p.montant);
            }
            const Cents part = arrondi(static_cast<__int128>(a_enlever) * p.montant, lignes);
            p.montant -= part;
            enleve += part;
        }
        // Rounded shares may miss the target by a few cents. Taking 100 off three lines of 100
        // removes 33 from each, 99 in all; the missing cent comes off the first, leaving 66, 67
        // and 67. The pointer is set, since a nonzero sum needs at least one line.
        plus_grande->montant -= a_enlever - enleve;
    } else if (a_enlever != 0) {
        // With no line amount to share over, the difference falls on the expense's own category,
        // in a part added at the front if there was none.
        if (parts.empty() || parts.front().ligne) parts.insert(parts.begin(), {d.categorie, 0, false});
        parts.front().montant -= a_enlever;
    }
    // Only an unplaced part that came down to zero disappears; a line of the split stays, even at
    // zero.
    std::erase_if(parts, [](const Part& p) { return !p.ligne && p.montant == 0; });
    return en_paires(parts);
}

// Gathers the figures of a period, both ends included. Sales and taxes are signed by signe() so
// that notes reduce them. Each document or expense also goes to one of two sides, declared or
// recovered on one, outside registration on the other, while the overall totals take both.
Chiffres Monde::chiffres(const std::string& debut, const std::string& fin) const {
    Chiffres c;
    // A single day without registration is enough to mark the period as partial.
    for (QDate j = jour(debut), f = jour(fin); j <= f; j = j.addDays(1))
        if (!inscrit_le(iso(j))) c.partielle = true;
    for (const Document& d : documents_) {
        if (d.date < debut || d.date > fin) continue;
        ++c.nb_documents;
        c.ventes += d.signe() * d.sous_total;
        c.total_facture += d.signe() * d.total;
        const bool declaree = declare(d);
        (declaree ? c.declarees : c.ventes_hors) += d.signe() * d.sous_total;
        for (const auto& [code, t] : d.taxes) {
            c.taxes[code] += d.signe() * t.montant;
            (declaree ? c.percues : c.percues_hors)[code] += d.signe() * t.montant;
        }
    }
    for (const Depense& d : depenses_) {
        if (d.date < debut || d.date > fin) continue;
        ++c.nb_depenses;
        c.depenses += d.total;
        c.depenses_tps += d.tps;
        c.depenses_tvq += d.tvq;
        // Taxes paid while not registered are not recovered: they stay in the cost.
        const bool recuperees = inscrit_le(d.date);
        if (recuperees) {
            c.tps_payee += d.tps;
            c.tvq_payee += d.tvq;
        } else {
            c.dep_hors += d.total;
            c.dep_hors_tps += d.tps;
            c.dep_hors_tvq += d.tvq;
        }
        // Recovered taxes leave the cost; otherwise the whole amount paid is the cost. The same
        // value feeds the total and the split by category, so the categories add up to it.
        const Cents cout = recuperees ? d.total - d.tps - d.tvq : d.total;
        c.cout += cout;
        for (const auto& [categorie, montant] : parts_de(d)) c.paye_par_categorie[categorie] += montant;
        for (const auto& [categorie, montant] : au_cout(d, cout)) c.cout_par_categorie[categorie] += montant;
    }
    c.benefice = c.ventes - c.cout;
    c.sans_taxes = sans_taxes(debut, fin);
    c.non_taxable = non_taxable(debut, fin);
    return c;
}

namespace {

// A taxable line bore none of its document's taxes: its article was exempt
// of each of them (of some tax, on a document that bore none).
bool sans_aucune_taxe(const Ligne& l, const Document& d) {
    // On a document without taxes the loop has nothing to test, so one exemption is enough; a
    // taxable line without exemptions never qualifies.
    if (!l.taxable() || l.exemptions.empty()) return false;
    for (const auto& [code, t] : d.taxes)
        if (!l.exemptions.count(code)) return false;
    return true;
}

// Why a document's sales bore no tax: each reason's family with its amount
// as issued (a credit note's not negated).
std::map<std::string, Cents> parts(const Document& d) {
    // A document from outside registration has a single reason for its whole subtotal, whatever
    // its lines are.
    if (!d.inscrit) {
        // A document of nothing bore nothing, for no reason.
        if (d.sous_total == 0) return {};
        return {{"Petit fournisseur (sans taxes)", d.sous_total}};
    }
    Cents taxable = 0, exonerees = 0, non_taxable = 0;
    bool detaxees = false, exonerees_nature = false;
    for (const Ligne& l : d.lignes) {
        if (l.taxable()) taxable += l.montant;
        if (sans_aucune_taxe(l, d)) exonerees += l.montant;
    }
    const bool sans_taxe = d.taxes.empty() && taxable > 0;
    // Covers the subtotal, non-taxable lines included, so the function returns before they are
    // counted under their own heading.
    if (sans_taxe && !d.exonere.empty()) return {{"Client exonéré", d.sous_total}};
    for (const Ligne& l : d.lignes) {
        if (l.taxable()) continue;
        non_taxable += l.montant;
        (l.nature == "detaxee" ? detaxees : exonerees_nature) = true;
    }
    std::map<std::string, Cents> r;
    // The title depends on the natures met. When there is no such line it is a bare "Lignes " with
    // a zero amount, which the cleanup at the end removes.
    r[std::string("Lignes ") + (detaxees ? "détaxées" : "") + (detaxees && exonerees_nature ? " et " : "") +
      (exonerees_nature ? "exonérées" : "")] = non_taxable;
    if (sans_taxe) {
        // What the exempt articles leave bore nothing either: a discount.
        const Cents reste = taxable - exonerees;
        // An exempt line of 5000 with a taxable discount of 1000 leaves taxable at 4000 and reste
        // at -1000: the exempt article is then given 4000, so the reasons still add up to what was
        // sold.
        r["Article exonéré"] = exonerees != 0 && reste <= 0 ? taxable : exonerees;
        // None of the taxes it would bear applied where its client is: no tax forgotten.
        if (reste > 0)
            r[d.province == "HC"              ? "Client hors du Canada (exportation détaxée)"
              : d.non_applicables.empty() ? "Aucune taxe perçue"
                                          : "Taxes qui ne s'appliquent pas au client"] = reste;
    } else if (!d.taxes.empty()) {
        r["Article exonéré"] = exonerees;
    }
    std::erase_if(r, [](const auto& e) { return e.second == 0; });
    return r;
}

// "de la TPS et de la TVQ", in the order of CODES, then any other code in
// its own order.
std::string nommer(const std::string& famille, const std::set<std::string>& codes) {
    std::vector<std::string> ordre;
    for (const std::string& c : CODES)
        if (codes.count(c)) ordre.push_back(c);
    for (const std::string& c : codes)
        if (std::find(CODES.begin(), CODES.end(), c) == CODES.end()) ordre.push_back(c);
    std::string t = famille + " de ";
    for (std::size_t i = 0; i < ordre.size(); ++i)
        t += (i == 0 ? "" : i + 1 == ordre.size() ? " et de " : ", de ") + ("la " + ordre[i]);
    return t + " seulement";
}

std::string rangee(const std::string& libelle, Cents montant) { return libelle + " = " + texte(montant); }

}  // namespace

Cents Monde::part_non_taxee(const Document& d) const {
    Cents total = 0;
    for (const auto& [famille, montant] : parts(d)) total += montant;
    return total;
}

// Lists the untaxed sales of declared documents by reason. A first pass notes which taxes were
// charged in the period, and a second sorts the amounts; the rows on partly taxed lines can only
// name those taxes, hence the two passes.
std::vector<std::string> Monde::sans_taxes(const std::string& debut, const std::string& fin) const {
    std::vector<const Document*> docs;
    std::set<std::string> codes;
    for (const Document& d : documents_) {
        if (d.date < debut || d.date > fin || !declare(d)) continue;
        docs.push_back(&d);
        for (const auto& [code, t] : d.taxes) codes.insert(code);
    }
    std::map<std::string, Cents> familles, en_partie;
    Cents total = 0;
    for (const Document* d : docs) {
        for (const auto& [famille, montant] : parts(*d)) {
            familles[famille] += d->signe() * montant;
            total += d->signe() * montant;
        }
        // The reasons above already account for a document without taxes. What follows is for
        // lines that bore some of the taxes but not others.
        if (d->taxes.empty()) continue;
        std::set<std::string> du_client;
        for (const std::string& code : d->exonere)
            if (codes.count(code) && !d->taxes.count(code)) du_client.insert(code);
        for (const Ligne& l : d->lignes) {
            if (!l.taxable() || sans_aucune_taxe(l, *d)) continue;
            if (!du_client.empty()) en_partie[nommer("Client exonéré", du_client)] += d->signe() * l.montant;
            std::set<std::string> de_l_article;
            // An exemption counts for the article only if it made a difference: not when the
            // client was already exempt of that tax, nor when the tax does not apply to the
            // client.
            for (const std::string& code : l.exemptions)
                if (codes.count(code) && !du_client.count(code) && !d->non_applicables.count(code))
                    de_l_article.insert(code);
            if (!de_l_article.empty()) en_partie[nommer("Article exonéré", de_l_article)] += d->signe() * l.montant;
        }
    }
    std::erase_if(en_partie, [](const auto& e) { return e.second == 0; });
    std::vector<std::string> r;
    if (total == 0 && en_partie.empty()) return r;
    for (const auto& [famille, montant] : familles) r.push_back(rangee(famille, montant));
    // The partial rows stay out of this total, because their lines did bear a tax.
    r.push_back(rangee("Total non taxé", total));
    for (const auto& [titre, montant] : en_partie) r.push_back(rangee(titre, montant));
    // Sorts the finished text, so the total takes its alphabetical place among the rows and is not
    // the last one.
    std::sort(r.begin(), r.end());
    return r;
}

// Takes every document of the period, whereas sans_taxes keeps only the declared ones; the two
// totals can differ.
Cents Monde::non_taxable(const std::string& debut, const std::string& fin) const {
    Cents total = 0;
    for (const Document& d : documents_)
        if (d.date >= debut && d.date <= fin) total += d.signe() * part_non_taxee(d);
    return total;
}

Cents Monde::facture_annee(const std::string& annee) const {
    Cents t = 0;
    // rfind from position 0 is a test of prefix: "2024" matches the dates of that year.
    for (const Document& d : documents_)
        if (d.date.rfind(annee, 0) == 0) t += d.signe() * d.total;
    return t;
}

Cents Monde::depenses_annee(const std::string& annee) const {
    Cents t = 0;
    for (const Depense& d : depenses_)
        if (d.date.rfind(annee, 0) == 0) t += d.total;
    return t;
}

Cents Monde::a_recevoir() const {
    Cents t = 0;
    // Overpaid invoices count as zero, so that one client's surplus does not lower what the others
    // owe.
    for (const Document& d : documents_)
        if (!d.note) t += std::max<Cents>(0, solde(d.id));
    return t;
}

Cents Monde::en_retard(const std::string& jour, std::int64_t& nombre) const {
    Cents t = 0;
    // The caller's counter is reset here, so it never adds up over several calls.
    nombre = 0;
    for (const Document& d : documents_) {
        if (etat(d, jour) != "en_retard") continue;
        t += solde(d.id);
        ++nombre;
    }
    return t;
}

std::map<std::int64_t, LigneClient> Monde::liste_clients() const {
    std::map<std::int64_t, LigneClient> r;
    // Naming the key creates an empty row, so a client without documents is listed too.
    for (const Client& c : clients_) r[c.id];
    for (const Document& d : documents_) {
        LigneClient& l = r[d.client];
        l.total_facture += d.signe() * d.total;
        if (d.note) {
            // A credit note of no invoice is owed back whole.
            if (!d.facture) l.a_rembourser += d.total;
            continue;
        }
        ++l.nb_factures;
        const Cents s = solde(d.id);
        (s > 0 ? l.solde : l.a_rembourser) += s > 0 ? s : -s;
    }
    return r;
}

Seuil Monde::seuil(const std::string& j, Cents legal, Cents alerte) const {
    // 364 days back plus the day itself make 365 days: for 2023-12-31 the window opens on
    // 2023-01-01.
    const std::string debut = iso(jour(j).addDays(-364));
    Seuil s;
    for (const Document& d : documents_) {
        if (d.date < debut || d.date > j) continue;
        // Counts line by line, before taxes, because one document can mix exempt lines, left out
        // here, with zero-rated ones, which count.
        for (const Ligne& l : d.lignes)
            if (l.nature != "exoneree") s.douze_mois += d.signe() * l.montant;
    }
    // Reaching a threshold exactly is enough, and the legal one is tested first because an amount
    // past it normally passes the alert as well.
    s.niveau = s.douze_mois >= legal ? "rouge" : s.douze_mois >= alerte ? "orange" : "ok";
    return s;
}

}  // namespace test::modele
