// Every report that totals expenses by category files an expense the same
// way: a split one by its lines, whatever the way they were typed (before
// taxes, taxes included, or not adding up). The income statement counts the
// cost before the taxes recovered, the accountant's CSV pack what was paid;
// on a day not registered nothing is recovered and the two are the same.
// Random expenses with fixed seeds, each read on its own day, against what
// their receipts say, in whole cents.

#include "support/configuration.h"
#include "support/environnement.h"

#include "bench/hasard.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/fiches/depenses.h"
#include "moteur/rapports/rapport.h"

#include <QDate>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace moteur;

namespace {

// Registered from this day: the taxes of an expense dated before it are part of its cost.
constexpr char INSCRIT_DEPUIS[] = "2025-07-01";

// An amount in cents as the expense card stores it.
Decimal argent(std::int64_t centimes) {
    const std::int64_t absolu = centimes < 0 ? -centimes : centimes;
    const std::string cents = std::to_string(absolu % 100);
    return Decimal::depuis_texte((centimes < 0 ? "-" : "") + std::to_string(absolu / 100) + "." +
                                 (cents.size() < 2 ? "0" : "") + cents);
}

std::int64_t centimes(const Decimal& montant) {
    return (montant * Decimal(100)).quantize(0, Arrondi::DemiEloigne).en_entier();
}

// How a receipt's split was typed.
enum class Saisie { aucune, avant_taxes, taxes_comprises, au_hasard };

struct Ligne {
    std::optional<std::string> categorie;
    std::int64_t montant = 0;
};

struct Recu {
    std::string date;
    std::optional<std::string> categorie;
    std::int64_t total = 0;
    std::int64_t taxes = 0;  // TPS and TVQ together
    Saisie saisie = Saisie::aucune;
    std::vector<Ligne> lignes;
};

const std::vector<std::optional<std::string>> CATEGORIES{
    std::nullopt, "", "Publicité", "Loyer", "Fournitures", "Frais de bureau", "Catégorie inconnue"};

// `somme` cut in `n` parts of the same sign, none empty when it allows.
std::vector<std::int64_t> couper(banc::Hasard& h, std::int64_t somme, int n) {
    std::vector<std::int64_t> parts;
    std::int64_t reste = somme;
    for (int i = 1; i < n; ++i) {
        const std::int64_t part = reste == 0 ? 0 : (reste > 0 ? 1 : -1) * h.entier(0, std::abs(reste));
        parts.push_back(part);
        reste -= part;
    }
    parts.push_back(reste);
    return parts;
}

Recu tirer(banc::Hasard& h, const std::string& date) {
    Recu r;
    r.date = date;
    r.categorie = h.parmi(CATEGORIES);
    const int signe = h.chance(0.05) ? -1 : 1;
    r.total = signe * h.entier(1, 500000);
    r.taxes = signe * h.entier(0, std::abs(r.total) * 15 / 115);
    r.saisie = std::array{Saisie::aucune, Saisie::avant_taxes, Saisie::taxes_comprises, Saisie::au_hasard}
        [static_cast<std::size_t>(h.entier(0, 3))];
    if (r.saisie == Saisie::aucune) return r;
    const int n = static_cast<int>(h.entier(1, 4));
    std::vector<std::int64_t> montants;
    if (r.saisie == Saisie::au_hasard) {
        for (int i = 0; i < n; ++i) montants.push_back(h.entier(-2000, 300000));
    } else {
        montants = couper(h, r.saisie == Saisie::avant_taxes ? r.total - r.taxes : r.total, n);
    }
    for (const std::int64_t m : montants) r.lignes.push_back({h.parmi(CATEGORIES), m});
    return r;
}

// The expense card's save, then its split.
void saisir(bd::Connexion& conn, const Recu& r) {
    depenses::Details details;
    details.fournisseur_texte = "Fournisseur";
    details.categorie = r.categorie;
    details.tps_payee = argent(r.taxes);
    details.tvq_payee = Decimal();
    const std::int64_t id = depenses::enregistrer_depense(conn, std::nullopt, r.date, argent(r.total), details).id;
    std::vector<depenses::LigneVentilee> lignes;
    for (const Ligne& l : r.lignes) lignes.push_back({"ligne", l.categorie, argent(l.montant)});
    if (!lignes.empty()) depenses::ventiler(conn, id, lignes);
    conn.commit();
}

// One category's key in both reports: none and an empty one are the same,
// which each report names its own way.
std::string cle(const std::string& categorie) {
    return categorie == "(Sans catégorie)" ? "(sans catégorie)" : categorie;
}
std::string cle(const std::optional<std::string>& categorie) {
    return categorie && !categorie->empty() ? *categorie : "(sans catégorie)";
}

using ParCategorie = std::map<std::string, std::int64_t>;

std::int64_t total(const ParCategorie& p) {
    std::int64_t somme = 0;
    for (const auto& [categorie, montant] : p) somme += montant;
    return somme;
}
std::int64_t de(const ParCategorie& p, const std::string& categorie) {
    const auto it = p.find(categorie);
    return it == p.end() ? 0 : it->second;
}

// What the receipt says by category: its lines, or its whole amount.
ParCategorie du_recu(const Recu& r, std::int64_t entier) {
    ParCategorie p;
    if (r.lignes.empty()) p[cle(r.categorie)] += entier;
    for (const Ligne& l : r.lignes) p[cle(l.categorie)] += l.montant;
    return p;
}

void verifier(bd::Connexion& conn, const Recu& r) {
    ParCategorie paye;
    for (const auto& [categorie, montant] : depenses::totaux_par_categorie(conn, r.date, r.date))
        paye[cle(categorie)] += centimes(montant);
    ParCategorie cout;
    for (const rapport::CategorieDepense& c : rapport::_totaux(conn, r.date, r.date).par_categorie)
        cout[cle(c.categorie)] += centimes(c.avant_taxes);

    const bool inscrit = r.date >= INSCRIT_DEPUIS;
    const std::int64_t attendu = inscrit ? r.total - r.taxes : r.total;
    EXPECT_EQ(total(paye), r.total);
    EXPECT_EQ(total(cout), attendu);
    if (!inscrit || r.taxes == 0) {
        EXPECT_EQ(cout, paye);
        return;
    }
    // Lines that leave exactly the taxes unplaced are the cost, line by line.
    if (r.saisie == Saisie::aucune || r.saisie == Saisie::avant_taxes) {
        EXPECT_EQ(cout, du_recu(r, attendu));
    }
    // Lines taxes included bear the taxes in proportion, to the cent.
    const ParCategorie lignes = du_recu(r, r.total);
    for (const auto& [categorie, montant] : lignes) {
        SCOPED_TRACE(categorie);
        const std::int64_t n = static_cast<std::int64_t>(r.lignes.size());
        if (r.saisie == Saisie::taxes_comprises) {
            const double proportionnel = static_cast<double>(montant) * static_cast<double>(attendu) /
                                         static_cast<double>(r.total);
            EXPECT_LE(std::abs(static_cast<double>(de(cout, categorie)) - proportionnel), static_cast<double>(n + 1));
        }
        // Whatever the lines: a category differs between the two reports by
        // at most its lines' share of the taxes recovered, and the
        // expense's own category by what its lines leave unplaced too.
        std::int64_t somme = 0;
        std::int64_t ici = 0;
        for (const Ligne& l : r.lignes) {
            somme += l.montant;
            if (cle(l.categorie) == categorie) ici += std::abs(l.montant);
        }
        double borne = static_cast<double>(n + 1);
        if (cle(r.categorie) == categorie) borne += static_cast<double>(std::abs(r.taxes));
        if (somme != 0) {
            borne += static_cast<double>(std::abs(r.taxes)) * static_cast<double>(ici) / static_cast<double>(std::abs(somme));
        }
        EXPECT_LE(static_cast<double>(std::abs(de(paye, categorie) - de(cout, categorie))), borne);
    }
}

int graines() {
    const char* n = std::getenv("ZELO_VENTILATION_GRAINES");
    return n ? std::atoi(n) : 4;
}

class DepensesParCategorie : public test::EnvironnementTest {};

}  // namespace

TEST_F(DepensesParCategorie, ChaqueRapportClasseUneDepenseParSaVentilation) {
    for (int graine = 1; graine <= graines(); ++graine) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        bd::Connexion conn = nouvelle_base("graine" + std::to_string(graine) + ".db");
        premier_demarrage::appliquer_configuration(conn, test::configuration_assistant("tps_tvq", INSCRIT_DEPUIS),
                                                   premier_demarrage::ReglagesDepart{});
        conn.commit();
        banc::Hasard h(static_cast<std::uint64_t>(graine));
        // One receipt a day, on both sides of the registration: each is read on its own.
        for (int jour = 0; jour < 60; ++jour) {
            const Recu r = tirer(h, QDate(2025, 5, 2).addDays(jour * 2 + (graine % 2)).toString(Qt::ISODate).toStdString());
            SCOPED_TRACE(r.date);
            saisir(conn, r);
            verifier(conn, r);
        }
    }
}
