#include "moteur/commun/sous_sommes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <string>

namespace moteur::sous_sommes {

namespace {

using I128 = __int128;

// Finer than this, an amount is no money: nothing is decided.
constexpr int EXPOSANT_MIN = -9;
// How many choices of counts the search by enumeration walks at most.
constexpr std::int64_t CHOIX_MAX = std::int64_t{1} << 20;

// The amounts as whole numbers of one step (a cent for amounts in cents).
struct Entiers {
    std::vector<std::int64_t> montants;
    std::optional<I128> minimum, maximum;
};

std::optional<Entiers> en_entiers(const std::vector<Decimal>& montants, const std::optional<Decimal>& minimum,
                                  const std::optional<Decimal>& maximum) {
    int exposant = 0;
    const auto voir = [&](const Decimal& d) {
        if (!d.est_zero()) exposant = std::min(exposant, d.exposant());
    };
    for (const Decimal& m : montants) voir(m);
    if (minimum) voir(*minimum);
    if (maximum) voir(*maximum);
    if (exposant < EXPOSANT_MIN) return std::nullopt;
    Decimal pas(1);
    for (int i = exposant; i < 0; ++i) pas *= Decimal(10);
    Entiers e;
    try {
        I128 somme = 0;
        for (const Decimal& m : montants) {
            e.montants.push_back((m * pas).en_entier());
            somme += e.montants.back() < 0 ? -I128(e.montants.back()) : I128(e.montants.back());
        }
        // Every sum the search makes stays far within 64 bits.
        if (somme > (I128(1) << 60)) return std::nullopt;
        if (minimum) e.minimum = (*minimum * pas).en_entier();
        if (maximum) e.maximum = (*maximum * pas).en_entier();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return e;
}

// Equal amounts of the list: which of them are added can never be told
// apart, only how many.
struct Groupe {
    std::int64_t valeur = 0;
    std::vector<std::size_t> indices;
    // Counts of the group that some fitting choice adds.
    std::vector<bool> possibles;
};

// Sums from 0 to `largeur` - 1, one bit each.
class Sommes {
public:
    explicit Sommes(std::int64_t largeur)
        : largeur_(largeur), mots_(static_cast<std::size_t>((largeur + 63) / 64), 0) {
        mots_[0] = 1;
    }

    // Adds 0 to `fois` times `valeur` to every sum reached.
    void ajouter(std::int64_t valeur, std::int64_t fois) {
        for (std::int64_t part = 1; fois > 0; part *= 2) {
            const std::int64_t n = std::min(part, fois);
            decaler_ou(n * valeur);
            fois -= n;
        }
    }

    // Some sum reached between `a` and `b`, both included.
    bool entre(I128 a, I128 b) const {
        a = std::max<I128>(a, 0);
        b = std::min<I128>(b, largeur_ - 1);
        if (a > b) return false;
        const auto premier = static_cast<std::size_t>(a / 64), dernier = static_cast<std::size_t>(b / 64);
        for (std::size_t i = premier; i <= dernier; ++i) {
            std::uint64_t mot = mots_[i];
            if (i == premier) mot &= ~std::uint64_t{0} << static_cast<int>(a % 64);
            if (i == dernier && b % 64 != 63) mot &= (std::uint64_t{1} << (static_cast<int>(b % 64) + 1)) - 1;
            if (mot != 0) return true;
        }
        return false;
    }

private:
    void decaler_ou(std::int64_t decalage) {
        if (decalage >= largeur_) return;
        const auto mots = static_cast<std::size_t>(decalage / 64);
        const int bits = static_cast<int>(decalage % 64);
        for (std::size_t i = mots_.size(); i-- > mots;) {
            std::uint64_t v = mots_[i - mots] << bits;
            if (bits != 0 && i > mots) v |= mots_[i - mots - 1] >> (64 - bits);
            mots_[i] |= v;
        }
        if (largeur_ % 64 != 0) mots_.back() &= (std::uint64_t{1} << (largeur_ % 64)) - 1;
    }

    std::int64_t largeur_;
    std::vector<std::uint64_t> mots_;
};

// The counts of each group that fit, each group seen beside the sums every
// other group reaches: those of the groups outside [debut, fin) come in
// `autres`, the halves of the range are added to each other's in turn.
void parcourir(std::vector<Groupe>& groupes, std::size_t debut, std::size_t fin, Sommes autres, I128 bas, I128 haut) {
    if (fin - debut == 1) {
        Groupe& g = groupes[debut];
        for (std::size_t k = 0; k < g.possibles.size(); ++k) {
            const I128 pris = I128(g.valeur) * static_cast<std::int64_t>(k);
            g.possibles[k] = autres.entre(bas - pris, haut - pris);
        }
        return;
    }
    const std::size_t milieu = debut + (fin - debut) / 2;
    Sommes gauche = autres;
    for (std::size_t i = milieu; i < fin; ++i)
        gauche.ajouter(groupes[i].valeur, static_cast<std::int64_t>(groupes[i].indices.size()));
    parcourir(groupes, debut, milieu, std::move(gauche), bas, haut);
    for (std::size_t i = debut; i < milieu; ++i)
        autres.ajouter(groupes[i].valeur, static_cast<std::int64_t>(groupes[i].indices.size()));
    parcourir(groupes, milieu, fin, std::move(autres), bas, haut);
}

// Every choice of counts, for few groups whose sums are too large for bits.
bool enumerer(std::vector<Groupe>& groupes, I128 bas, I128 haut) {
    std::int64_t choix = 1;
    for (const Groupe& g : groupes) {
        choix *= static_cast<std::int64_t>(g.possibles.size());
        if (choix > CHOIX_MAX) return false;
    }
    std::vector<std::size_t> compte(groupes.size(), 0);
    for (std::int64_t n = 0; n < choix; ++n) {
        I128 somme = 0;
        for (std::size_t i = 0; i < groupes.size(); ++i) somme += I128(groupes[i].valeur) * static_cast<std::int64_t>(compte[i]);
        if (somme >= bas && somme <= haut) {
            for (std::size_t i = 0; i < groupes.size(); ++i) groupes[i].possibles[compte[i]] = true;
        }
        for (std::size_t i = 0; i < groupes.size() && ++compte[i] == groupes[i].possibles.size(); ++i) compte[i] = 0;
    }
    return true;
}

I128 division_haute(I128 a, I128 b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
I128 division_basse(I128 a, I128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A question as asked, to the digit: amounts of another scale are another
// question, for the search reads their finest decimal.
struct Question {
    // What tells two questions apart at a glance, compared first: the rest
    // only where it agrees.
    std::size_t empreinte = 0;
    std::vector<Decimal::Forme> montants;
    std::optional<Decimal::Forme> minimum, maximum;
    auto operator<=>(const Question&) const = default;
};

std::size_t empreinte(const Question& q) {
    std::uint64_t h = 14695981039346656037ull;
    const auto melanger = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    const auto forme = [&](const Decimal::Forme& f) {
        melanger(static_cast<std::uint64_t>(f.coefficient));
        melanger(static_cast<std::uint64_t>(f.coefficient >> 64));
        melanger(static_cast<std::uint64_t>(f.exposant) * 2 + (f.negatif ? 1 : 0));
    };
    for (const Decimal::Forme& m : q.montants) forme(m);
    for (const auto& borne : {q.minimum, q.maximum}) {
        melanger(borne ? 1 : 0);
        if (borne) forme(*borne);
    }
    return static_cast<std::size_t>(h);
}

Question question(const std::vector<Decimal>& montants, const std::optional<Decimal>& minimum,
                  const std::optional<Decimal>& maximum) {
    const auto forme = [](const std::optional<Decimal>& d) { return d ? std::optional(d->forme()) : std::nullopt; };
    Question q{0, {}, forme(minimum), forme(maximum)};
    q.montants.reserve(montants.size());
    for (const Decimal& m : montants) q.montants.push_back(m.forme());
    q.empreinte = empreinte(q);
    return q;
}

// The last answers, the oldest forgotten first: enough for the documents
// open at once, bounded whatever an upgrade asks. A few dozen, looked
// through in turn: an upgrade asks each of its questions once, so keeping
// one must cost little next to the search.
class Memoire {
public:
    std::optional<Decomposition> lire(const Question& q) {
        const std::lock_guard verrou(mutex_);
        const Gardee* g = trouver(q);
        if (g == nullptr) return std::nullopt;
        return g->reponse;
    }
    void garder(Question q, const Decomposition& d) {
        const std::lock_guard verrou(mutex_);
        if (trouver(q) != nullptr) return;
        Gardee nouvelle{std::move(q), d};
        if (gardees_.size() < GARDEES) {
            gardees_.push_back(std::move(nouvelle));
        } else {
            gardees_[plus_ancienne_] = std::move(nouvelle);
            plus_ancienne_ = (plus_ancienne_ + 1) % GARDEES;
        }
    }

private:
    struct Gardee {
        Question question;
        Decomposition reponse;
    };
    const Gardee* trouver(const Question& q) const {
        for (const Gardee& g : gardees_) {
            if (g.question == q) return &g;
        }
        return nullptr;
    }

    static constexpr std::size_t GARDEES = 64;
    std::mutex mutex_;
    std::vector<Gardee> gardees_;
    std::size_t plus_ancienne_ = 0;  // once all are kept
};

Memoire& memoire() {
    static Memoire m;
    return m;
}

std::atomic<std::uint64_t> recherches{0};

Decomposition chercher(const std::vector<Decimal>& montants, const std::optional<Decimal>& minimum,
                       const std::optional<Decimal>& maximum) {
    ++recherches;
    Decomposition r;
    const std::optional<Entiers> e = en_entiers(montants, minimum, maximum);
    if (!e) {
        r.issue = Decomposition::Issue::trop_grande;
        return r;
    }
    // A negative amount is counted as taken away from the sum of all of
    // them: leaving it out adds its opposite. Then every amount is positive.
    I128 negatifs = 0, total = 0;
    std::map<std::int64_t, Groupe> par_valeur;
    std::vector<std::size_t> nuls;
    for (std::size_t i = 0; i < e->montants.size(); ++i) {
        const std::int64_t m = e->montants[i];
        if (m == 0) {
            nuls.push_back(i);
            continue;
        }
        if (m < 0) negatifs += m;
        const std::int64_t v = m < 0 ? -m : m;
        total += v;
        Groupe& g = par_valeur[v];
        g.valeur = v;
        g.indices.push_back(i);
    }
    I128 bas = e->minimum ? *e->minimum - negatifs : I128(0);
    I128 haut = e->maximum ? *e->maximum - negatifs : total;
    bas = std::max<I128>(bas, 0);
    haut = std::min<I128>(haut, total);
    if (bas > haut) return r;

    std::vector<Groupe> groupes;
    std::int64_t commun = 0;
    for (auto& [v, g] : par_valeur) {
        commun = std::gcd(commun, v);
        g.possibles.assign(g.indices.size() + 1, false);
        groupes.push_back(std::move(g));
    }
    bool complement = false;
    if (!groupes.empty()) {
        for (Groupe& g : groupes) g.valeur /= commun;
        total /= commun;
        bas = division_haute(bas, commun);
        haut = division_basse(haut, commun);
        if (bas > haut) return r;
        // The amounts left out make the rest of the total: the smaller of
        // the two sums is searched.
        if (haut > total - bas) {
            complement = true;
            const I128 b = total - haut;
            haut = total - bas;
            bas = b;
        }
        if (haut < PAS_MAX) {
            parcourir(groupes, 0, groupes.size(), Sommes(static_cast<std::int64_t>(haut) + 1), bas, haut);
        } else if (!enumerer(groupes, bas, haut)) {
            r.issue = Decomposition::Issue::trop_grande;
            return r;
        }
        const Groupe& premier = groupes.front();
        if (std::none_of(premier.possibles.begin(), premier.possibles.end(), [](bool b) { return b; })) return r;
    } else if (bas > 0) {
        return r;
    }

    r.issue = Decomposition::Issue::decidee;
    r.parts.assign(montants.size(), Part::selon_le_choix);
    for (const Groupe& g : groupes) {
        const std::size_t n = g.indices.size();
        const bool aucun = g.possibles[0];
        const bool tous = g.possibles[n];
        const bool entre = std::any_of(g.possibles.begin() + 1, g.possibles.end() - 1, [](bool b) { return b; });
        if (entre || (aucun && tous)) continue;
        for (const std::size_t i : g.indices) {
            // Counted in the searched sum: added, unless that sum is of the
            // amounts left out or the amount is taken away.
            const bool compte = tous != complement;
            r.parts[i] = compte != (e->montants[i] < 0) ? Part::toujours : Part::jamais;
        }
    }
    return r;
}

}  // namespace

Decomposition decomposer(const std::vector<Decimal>& montants, const std::optional<Decimal>& minimum,
                         const std::optional<Decimal>& maximum) {
    Question q = question(montants, minimum, maximum);
    if (std::optional<Decomposition> gardee = memoire().lire(q)) return std::move(*gardee);
    Decomposition r = chercher(montants, minimum, maximum);
    memoire().garder(std::move(q), r);
    return r;
}

std::uint64_t recherches_faites() { return recherches.load(); }

}  // namespace moteur::sous_sommes
