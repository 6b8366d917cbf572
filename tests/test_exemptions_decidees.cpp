// What the upgrade decides of the lines that froze nothing of their
// articles' exemptions, checked against a model that tries every choice.
// The search itself first: on random lists of amounts (ties, zeros,
// discounts, bounds of every kind) it says of each amount what trying every
// subset says; on long lists and large sums, what their construction says.
// Then on a company: random invoices of 1 to 40 lines (articles repeated,
// alike amounts, discounts, lines off the catalogue or zero-rated) for
// clients who owe every tax, are exempt of the TVQ, do not owe it or are
// exempt of all, and credit notes of some of their lines, issued by the
// engine; their lines then lose what they froze, as an older base holds
// them, and the upgrade's step decides. Where one choice of lines fits the
// frozen bases, it is what the lines froze; where several do, the taxes
// they disagree on are to be verified, and nothing else is. More seeds:
// ZELO_DECISIONS_GRAINES.

#include "app/editeur/editeur_facture.h"
#include "app/editeur/taxes_creditees.h"

#include "moteur/commun/sous_sommes.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/clients.h"
#include "moteur/stockage/lignes_emises.h"

#include "support/base_active.h"
#include "support/base_ancienne.h"
#include "support/configuration.h"
#include "support/demandes_scriptees.h"

#include <gtest/gtest.h>

#include <QTableWidget>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using moteur::Decimal;
namespace ss = moteur::sous_sommes;

class Hasard {
public:
    explicit Hasard(std::uint64_t graine) : g_(graine) {}
    std::int64_t entre(std::int64_t a, std::int64_t b) { return a + static_cast<std::int64_t>(g_() % static_cast<std::uint64_t>(b - a + 1)); }
    bool une_fois_sur(int n) { return entre(1, n) == 1; }
    template <class T>
    const T& parmi(const std::vector<T>& v) { return v[static_cast<std::size_t>(entre(0, static_cast<std::int64_t>(v.size()) - 1))]; }

private:
    std::mt19937_64 g_;
};

int graines(int par_defaut) {
    const char* v = std::getenv("ZELO_DECISIONS_GRAINES");
    return v ? std::max(1, std::atoi(v)) : par_defaut;
}

Decimal cents(std::int64_t c) { return Decimal(c) / Decimal(100); }

// What trying every subset says of each amount (in cents).
ss::Decomposition a_la_main(const std::vector<std::int64_t>& montants, std::optional<std::int64_t> minimum,
                            std::optional<std::int64_t> maximum) {
    const std::size_t n = montants.size();
    std::vector<bool> dedans(n, false), dehors(n, false);
    bool une = false;
    for (std::uint64_t choix = 0; choix < (std::uint64_t{1} << n); ++choix) {
        std::int64_t somme = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (choix >> i & 1) somme += montants[i];
        }
        if ((minimum && somme < *minimum) || (maximum && somme > *maximum)) continue;
        une = true;
        for (std::size_t i = 0; i < n; ++i) (choix >> i & 1 ? dedans : dehors)[i] = true;
    }
    ss::Decomposition r;
    if (!une) return r;
    r.issue = ss::Decomposition::Issue::decidee;
    for (std::size_t i = 0; i < n; ++i)
        r.parts.push_back(dedans[i] && dehors[i] ? ss::Part::selon_le_choix : dedans[i] ? ss::Part::toujours : ss::Part::jamais);
    return r;
}

std::string decrire(const ss::Decomposition& d) {
    if (d.issue == ss::Decomposition::Issue::impossible) return "impossible";
    if (d.issue == ss::Decomposition::Issue::trop_grande) return "trop grande";
    std::string r;
    for (const ss::Part p : d.parts) r += p == ss::Part::toujours ? '+' : p == ss::Part::jamais ? '-' : '?';
    return r;
}

ss::Decomposition en_decimales(const std::vector<std::int64_t>& montants, std::optional<std::int64_t> minimum,
                               std::optional<std::int64_t> maximum) {
    std::vector<Decimal> m;
    for (const std::int64_t c : montants) m.push_back(cents(c));
    const auto borne = [](std::optional<std::int64_t> b) { return b ? std::optional<Decimal>(cents(*b)) : std::nullopt; };
    return ss::decomposer(m, borne(minimum), borne(maximum));
}

}  // namespace

TEST(SousSommes, DitCeQueDitChaqueChoix) {
    const std::vector<std::int64_t> palette{0, 1, 5, 100, 100, 250, 999, 1000, 1234, 2000, -100, -250, 5000, 33333};
    const int n_graines = graines(1) * 3000;
    for (int graine = 1; graine <= n_graines; ++graine) {
        Hasard h(static_cast<std::uint64_t>(graine));
        std::vector<std::int64_t> montants;
        const auto n = h.entre(0, 12);
        for (int i = 0; i < n; ++i) montants.push_back(h.une_fois_sur(3) ? h.entre(-20000, 60000) : h.parmi(palette));
        // A sum some subset makes, mostly; an edge beside it, or none, else.
        std::int64_t cible = 0;
        for (const std::int64_t m : montants) {
            if (h.une_fois_sur(2)) cible += m;
        }
        if (h.une_fois_sur(5)) cible += h.parmi(std::vector<std::int64_t>{-1, 1, 7});
        std::optional<std::int64_t> minimum = cible, maximum = cible;
        switch (h.entre(0, 5)) {
        case 0: minimum.reset(); break;
        case 1: maximum.reset(); break;
        case 2: minimum.reset(), maximum = 0; break;
        case 3: maximum = cible + h.entre(0, 300); break;
        default: break;
        }
        SCOPED_TRACE("graine " + std::to_string(graine));
        EXPECT_EQ(decrire(en_decimales(montants, minimum, maximum)), decrire(a_la_main(montants, minimum, maximum)));
    }
}

TEST(SousSommes, DecideLesLonguesListesEtLesGrandesSommes) {
    struct Cas {
        const char* quoi;
        std::vector<std::int64_t> montants;
        std::optional<std::int64_t> minimum, maximum;
        std::string attendu;
    };
    std::vector<Cas> cas;
    {
        // 150 lines of 10.00 $ and one of 0.01 $: the cent is told, not which
        // 75 of the others.
        Cas k{"150 lignes pareilles et un cent", std::vector<std::int64_t>(150, 1000), 75001, 75001, {}};
        k.montants.push_back(1);
        k.attendu = std::string(150, '?') + "+";
        cas.push_back(k);
    }
    {
        // 400 distinct amounts, all but the one of 3.17 $.
        Cas k{"400 montants, tous sauf un", {}, {}, {}, {}};
        std::int64_t total = 0;
        for (int i = 0; i < 400; ++i) {
            k.montants.push_back(100000 + i * 1000 + (i == 217 ? 317 : 0));
            total += k.montants.back();
        }
        k.minimum = k.maximum = total - k.montants[217];
        k.attendu = std::string(217, '+') + "-" + std::string(182, '+');
        cas.push_back(k);
    }
    // Millions of dollars over few distinct amounts: searched choice by choice.
    cas.push_back({"grandes sommes, peu de montants", {100000000, 100000000, 100000000, 123456789}, 223456789,
                   223456789, "???+"});
    {
        Cas k{"grandes sommes, trop de montants distincts", {}, {}, {}, "trop grande"};
        std::int64_t total = 0;
        for (int i = 0; i < 30; ++i) {
            k.montants.push_back(1000000007 + std::int64_t{i} * 7919 * 7919);
            total += k.montants.back();
        }
        k.minimum = k.maximum = total / 2;
        cas.push_back(k);
    }
    cas.push_back({"aucune somme ne convient", {1000, 2000, 4000}, 3500, 3500, "impossible"});
    cas.push_back({"une remise rend tout possible", {5000, -5000}, std::nullopt, 0, "??"});
    for (const Cas& k : cas) EXPECT_EQ(decrire(en_decimales(k.montants, k.minimum, k.maximum)), k.attendu) << k.quoi;
}

namespace {

using Codes = std::set<std::string>;
const std::vector<std::string> TAXES{"TPS", "TVQ"};

// A document as the model reads it back from the base, in cents.
struct LigneLue {
    std::int64_t id = 0;
    std::int64_t article = 0;
    bool taxable = true;
    std::int64_t montant = 0;
};
struct Contrainte {
    std::string code;
    std::optional<std::int64_t> base;  // none: bore nothing above zero of it
};

std::int64_t en_cents(const moteur::bd::Valeur& v) { return (v.decimal() * Decimal(100)).en_entier(); }

class DecisionsAuHasard : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(9, 0)));
        moteur::premier_demarrage::appliquer_configuration(conn(),
                                                           test::configuration_assistant("tps_tvq", "2024-01-01"));
        clients_ = {client("Roy", {}, {}), client("École", {"TVQ"}, {}), client("Prairies", {}, {"TVQ"}),
                    client("Conseil", {"TPS", "TVQ"}, {})};
        for (int i = 0; i < 20; ++i) {
            moteur::catalogue::Article a;
            a.code = "A" + std::to_string(i);
            a.libelle_court = a.code;
            a.prix_unitaire = Decimal(10);
            if (i >= 18) a.nature = "detaxee";
            articles_.push_back(moteur::catalogue::enregistrer_article(conn(), std::nullopt, a));
        }
        conn().commit();
    }

    std::int64_t client(const char* nom, std::vector<std::string> exempt, std::vector<std::string> non_applicables) {
        moteur::clients::Fiche f;
        f.compagnie = nom;
        f.exonere = !exempt.empty();
        f.taxes_exonerees = std::move(exempt);
        f.taxes_non_applicables = std::move(non_applicables);
        f.motif_exoneration = f.exonere ? "Exempté" : "";
        return moteur::clients::enregistrer(conn(), f);
    }

    // A new catalogue of exemptions, then the documents issued under it.
    void vivre(Hasard& h, int factures) {
        const std::vector<Codes> sortes{{}, {}, {"TVQ"}, {"TPS"}, {"TPS", "TVQ"}};
        for (const std::int64_t a : articles_) {
            const Codes& c = h.parmi(sortes);
            moteur::taxes::poser_exemptions(conn(), "article", a, {c.begin(), c.end()}, std::string("Exempté"));
        }
        conn().commit();
        for (int f = 0; f < factures; ++f) {
            const std::int64_t id = moteur::factures::creer_brouillon(conn(), h.parmi(clients_));
            const auto n = h.entre(1, 40);
            for (int l = 0; l < n; ++l) ajouter_ligne(h, id);
            conn().commit();
            try {
                moteur::factures::finaliser(conn(), id, std::string("2025-06-30"));
            } catch (const moteur::ErreurValidation&) {
                conn().rollback();
                continue;  // a total below zero
            }
            documents_.push_back(id);
            if (h.une_fois_sur(2)) crediter(h, id);
        }
    }

    // A line of the catalogue or typed, of any price, now and then taken off.
    void ajouter_ligne(Hasard& h, std::int64_t document) {
        static const std::vector<std::string> prix{"10.00", "20.00", "25.00", "50.00", "100.00", "12.34", "0.01", "99.99"};
        const bool libre = h.une_fois_sur(6);
        std::string p = h.une_fois_sur(3) ? cents(h.entre(1, 50000)).texte_fixe() : h.parmi(prix);
        if (h.une_fois_sur(15)) p = "-" + p;
        const Decimal qte = h.une_fois_sur(4) ? Decimal(h.entre(2, 3)) : Decimal(1);
        moteur::factures::ajouter_ligne_saisie(
            conn(), document, {libre ? "Libre" : "Ligne", qte, Decimal::depuis_texte(p),
                               libre ? std::nullopt : std::optional<std::int64_t>(h.parmi(articles_))});
    }

    // Documents written side by side, as a user going from one open draft
    // to another writes them, their lines one after another's: an invoice
    // issued, a second one issued or left a draft, a quote.
    void vivre_entrelaces(Hasard& h, int fois) {
        for (int f = 0; f < fois; ++f) {
            const std::vector<std::int64_t> ouverts{moteur::factures::creer_brouillon(conn(), h.parmi(clients_)),
                                                    moteur::factures::creer_brouillon(conn(), h.parmi(clients_)),
                                                    moteur::factures::creer_brouillon(conn(), h.parmi(clients_), "soumission")};
            const auto n = h.entre(3, 30);
            for (int l = 0; l < n; ++l) ajouter_ligne(h, h.parmi(ouverts));
            conn().commit();
            for (std::size_t k = 0; k < 2; ++k) {
                if (k == 1 && h.une_fois_sur(2)) continue;
                try {
                    moteur::factures::finaliser(conn(), ouverts[k], std::string("2025-06-30"));
                    documents_.push_back(ouverts[k]);
                } catch (const moteur::ErreurValidation&) {
                    conn().rollback();  // no line, or a total below zero
                }
            }
        }
    }

    // A credit note of some of the invoice's lines.
    void crediter(Hasard& h, std::int64_t facture) {
        std::int64_t note = 0;
        try {
            note = moteur::notes_credit::creer(conn(), facture);
            conn().commit();
            const std::vector<moteur::bd::Ligne> lignes =
                conn().executer("SELECT id FROM ligne_facture WHERE facture_id=? ORDER BY id", {note}).lignes;
            // One line alone as often as a few: the credit of an exempt line
            // bears none of the taxes its invoice did.
            const bool seule = h.une_fois_sur(2);
            const std::size_t gardee = static_cast<std::size_t>(h.entre(0, static_cast<std::int64_t>(lignes.size()) - 1));
            for (std::size_t i = 0; i < lignes.size(); ++i) {
                if (seule ? i != gardee : i != 0 && !h.une_fois_sur(3))
                    conn().executer("DELETE FROM ligne_facture WHERE id=?", {lignes[i][0]});
            }
            conn().commit();
            moteur::factures::finaliser(conn(), note, std::string("2025-06-30"));
            documents_.push_back(note);
        } catch (const moteur::ErreurValidation&) {
            conn().rollback();
        }
    }

    std::vector<LigneLue> lignes(std::int64_t document) {
        std::vector<LigneLue> r;
        conn().pour_chaque("SELECT id, COALESCE(article_id, 0), COALESCE(nature, ''), montant FROM ligne_facture "
                           "WHERE facture_id=? ORDER BY id",
                           {document}, [&](const moteur::bd::Ligne& l) {
                               const std::string nature = l[2].texte();
                               r.push_back({l[0].entier(), l[1].entier(), nature.empty() || nature == "taxable",
                                            en_cents(l[3])});
                           });
        return r;
    }
    // Its own tax rows, then those of its invoice that it has none of.
    std::vector<Contrainte> contraintes(std::int64_t document) {
        std::vector<Contrainte> r;
        conn().pour_chaque("SELECT code_fige, montant_base FROM facture_taxe WHERE facture_id=?", {document},
                           [&](const moteur::bd::Ligne& l) {
                               r.push_back({l[0].texte(), en_cents(l[1])});
                           });
        conn().pour_chaque("SELECT DISTINCT t.code_fige FROM facture n JOIN facture_taxe t ON t.facture_id = n.facture_liee_id "
                           "WHERE n.id=? AND n.type_doc='note_credit'",
                           {document}, [&](const moteur::bd::Ligne& l) {
                               for (const Contrainte& c : r) {
                                   if (c.code == l[0].texte()) return;
                               }
                               r.push_back({l[0].texte(), std::nullopt});
                           });
        return r;
    }
    std::map<std::int64_t, std::pair<std::string, std::string>> stockees(std::int64_t document) {
        std::map<std::int64_t, std::pair<std::string, std::string>> r;
        conn().pour_chaque("SELECT id, exemptions_figees, exemptions_a_verifier FROM ligne_facture WHERE facture_id=?",
                           {document}, [&](const moteur::bd::Ligne& l) {
                               r[l[0].entier()] = {l[1].texte_opt().value_or("NULL"), l[2].texte_opt().value_or("NULL")};
                           });
        return r;
    }

    // The draft issued, then its lines as an older base holds them, decided
    // by the upgrade's step.
    void emise_avant_le_gel(std::int64_t facture) {
        conn().commit();
        moteur::factures::finaliser(conn(), facture, std::string("2025-06-30"));
        test::oublier_exemptions_figees(conn(), facture);
        moteur::lignes_emises::decider_lignes_anciennes(conn());
        conn().commit();
    }

    std::vector<std::int64_t> clients_, articles_, documents_;
};

std::string joindre(const Codes& codes) {
    std::string r;
    for (const std::string& c : codes) r += (r.empty() ? "" : ",") + c;
    return r;
}

}  // namespace

TEST_F(DecisionsAuHasard, CeQueLesBasesDisentEtRienDAutre) {
    int uniques = 0, a_verifier = 0, trop_d_articles = 0;
    for (int graine = 1; graine <= graines(2); ++graine) {
        Hasard h(static_cast<std::uint64_t>(graine) * 7919);
        documents_.clear();
        vivre(h, 20);
        // What each line froze at its issue: the truth.
        std::map<std::int64_t, Codes> verite;
        for (const std::int64_t d : documents_) {
            for (const auto& [ligne, stockee] : stockees(d)) verite[ligne] = moteur::lignes_emises::lire_codes(stockee.first);
        }
        test::oublier_exemptions_figees(conn(), documents_);
        moteur::lignes_emises::decider_lignes_anciennes(conn());
        conn().commit();

        for (const std::int64_t d : documents_) {
            SCOPED_TRACE("graine " + std::to_string(graine) + ", document " + std::to_string(d));
            const std::vector<LigneLue> ls = lignes(d);
            // The taxable articles, their lines added up.
            std::map<std::int64_t, std::int64_t> montants;
            std::int64_t hors_catalogue = 0;
            for (const LigneLue& l : ls) {
                if (!l.taxable) continue;
                if (l.article == 0) hors_catalogue += l.montant;
                else montants[l.article] += l.montant;
            }
            std::vector<std::int64_t> ids;
            for (const auto& [a, m] : montants) ids.push_back(a);
            const auto exempte_en_verite = [&](std::int64_t article, const std::string& code) {
                for (const LigneLue& l : ls) {
                    if (l.article == article) return verite[l.id].count(code) > 0;
                }
                return false;
            };
            // By article: exempt of, to verify.
            std::map<std::int64_t, std::pair<Codes, Codes>> attendu;
            for (const Contrainte& c : contraintes(d)) {
                std::int64_t vraie = hors_catalogue;
                for (const std::int64_t a : ids) {
                    if (!exempte_en_verite(a, c.code)) vraie += montants[a];
                }
                // The truth fits what the document froze.
                if (c.base) EXPECT_EQ(vraie, *c.base) << c.code;
                else EXPECT_LE(vraie, 0) << c.code;
                if (ids.size() > 14) {
                    ++trop_d_articles;
                    continue;
                }
                std::vector<std::int64_t> m;
                for (const std::int64_t a : ids) m.push_back(montants[a]);
                const std::optional<std::int64_t> cible =
                    c.base ? std::optional<std::int64_t>(*c.base - hors_catalogue) : std::nullopt;
                const ss::Decomposition r = a_la_main(m, cible, c.base ? cible : std::optional<std::int64_t>(-hors_catalogue));
                ASSERT_EQ(r.issue, ss::Decomposition::Issue::decidee);
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    if (r.parts[i] == ss::Part::jamais) attendu[ids[i]].first.insert(c.code);
                    if (r.parts[i] == ss::Part::selon_le_choix) attendu[ids[i]].second.insert(c.code);
                    (r.parts[i] == ss::Part::selon_le_choix ? a_verifier : uniques)++;
                }
            }
            for (const auto& [ligne, stockee] : stockees(d)) {
                const auto l = std::find_if(ls.begin(), ls.end(), [&](const LigneLue& x) { return x.id == ligne; });
                const Codes exempte = moteur::lignes_emises::lire_codes(stockee.first);
                const Codes incertain =
                    stockee.second == "NULL" ? Codes{} : moteur::lignes_emises::lire_codes(stockee.second);
                EXPECT_NE(stockee.first, "NULL");
                // Where the figures tell, they tell the truth.
                for (const std::string& code : exempte) EXPECT_TRUE(exempte_en_verite(l->article, code)) << code;
                for (const Contrainte& c : contraintes(d)) {
                    if (l->taxable && l->article != 0 && !incertain.count(c.code)) {
                        EXPECT_EQ(exempte.count(c.code) > 0, exempte_en_verite(l->article, c.code)) << c.code;
                    }
                }
                if (ids.size() > 14 && l->taxable && l->article != 0) continue;
                const std::pair<Codes, Codes> voulu = l->taxable && l->article != 0 ? attendu[l->article] : std::pair<Codes, Codes>{};
                EXPECT_EQ(stockee.first, joindre(voulu.first)) << "ligne " << ligne;
                EXPECT_EQ(stockee.second, voulu.second.empty() ? "NULL" : joindre(voulu.second)) << "ligne " << ligne;
            }
        }
    }
    // The lives reach both: lines the bases tell, and lines they cannot.
    EXPECT_GT(uniques, 0);
    EXPECT_GT(a_verifier, 0);
    EXPECT_GT(trop_d_articles, 0);
}

namespace avant {

// The upgrade's step as it was written first, one document at a time with
// queries of its own (kept here as it stood): what it decided is what the
// step decides in one pass.
moteur::lignes_emises::DocumentEmis lire_document(moteur::bd::Connexion& conn, std::int64_t id) {
    using namespace moteur::lignes_emises;
    DocumentEmis d;
    conn.pour_chaque("SELECT article_id, nature, montant, exemptions_figees, exemptions_a_verifier FROM ligne_facture "
                     "WHERE facture_id=? ORDER BY id",
                     {id}, [&](const moteur::bd::Ligne& l) {
                         LigneEmise ligne{l[0].entier_opt(), l[1].texte(), l[2].est_nul() ? Decimal() : l[2].decimal(), {}, {}};
                         if (!l[3].est_nul()) ligne.exemptes = lire_codes(l[3].texte());
                         if (!l[4].est_nul()) ligne.a_verifier = lire_codes(l[4].texte());
                         d.lignes.push_back(std::move(ligne));
                     });
    conn.pour_chaque("SELECT * FROM facture_taxe WHERE facture_id=? ORDER BY id", {id}, [&](const moteur::bd::Ligne& l) {
        std::optional<Decimal> base = l["montant_base"].decimal_opt();
        if (base && l.contient("taxes_avant")) *base -= l["taxes_avant"].decimal_opt().value_or(Decimal());
        d.taxes.push_back({l["code_fige"].texte(), base});
    });
    conn.pour_chaque(
        "SELECT DISTINCT t.code_fige FROM facture n JOIN facture f ON f.id = n.facture_liee_id "
        "JOIN facture_taxe t ON t.facture_id = f.id "
        "WHERE n.id=? AND n.type_doc='note_credit' AND f.type_doc='facture' AND f.statut <> 'brouillon' ORDER BY t.id",
        {id}, [&](const moteur::bd::Ligne& l) { d.taxes_facture.push_back(l[0].texte()); });
    return d;
}

void ecrire(moteur::bd::Connexion& conn, std::int64_t id, const std::map<std::int64_t, moteur::lignes_emises::Exemptions>& decision) {
    using moteur::lignes_emises::texte_codes;
    std::vector<moteur::bd::Parametres> ecritures;
    conn.pour_chaque("SELECT id, article_id FROM ligne_facture WHERE facture_id=? "
                     "AND (exemptions_figees IS NULL OR exemptions_a_verifier IS NOT NULL) ORDER BY id",
                     {id}, [&](const moteur::bd::Ligne& l) {
                         const std::optional<std::int64_t> article = l[1].entier_opt();
                         const auto it = article ? decision.find(*article) : decision.end();
                         if (it == decision.end()) {
                             ecritures.push_back({std::string(), std::nullopt, l[0]});
                             return;
                         }
                         const Codes& a_verifier = it->second.a_verifier;
                         ecritures.push_back({texte_codes(it->second.exemptes),
                                              a_verifier.empty() ? moteur::bd::Valeur() : moteur::bd::Valeur(texte_codes(a_verifier)),
                                              l[0]});
                     });
    conn.executer_plusieurs("UPDATE ligne_facture SET exemptions_figees=?, exemptions_a_verifier=? WHERE id=?", ecritures);
}

void decider_lignes_anciennes(moteur::bd::Connexion& conn) {
    std::vector<std::int64_t> documents;
    conn.pour_chaque("SELECT DISTINCT l.facture_id FROM ligne_facture l JOIN facture f ON f.id = l.facture_id "
                     "WHERE l.exemptions_figees IS NULL AND f.type_doc IN ('facture','note_credit') "
                     "AND f.statut <> 'brouillon' ORDER BY l.facture_id",
                     {}, [&](const moteur::bd::Ligne& l) { documents.push_back(l[0].entier()); });
    for (const std::int64_t id : documents) avant::ecrire(conn, id, moteur::lignes_emises::decider(avant::lire_document(conn, id)));
}

}  // namespace avant

// What each line holds: what it bore, what is to be told.
std::vector<std::string> exemptions_des_lignes(moteur::bd::Connexion& c) {
    std::vector<std::string> r;
    c.pour_chaque("SELECT id, exemptions_figees, exemptions_a_verifier FROM ligne_facture ORDER BY id", {},
                  [&](const moteur::bd::Ligne& l) {
                      r.push_back(l[0].texte() + " " + l[1].texte_opt().value_or("NULL") + " / " +
                                  l[2].texte_opt().value_or("NULL"));
                  });
    return r;
}

// On random lives whose lines froze nothing, or only some of them, or are
// to be told (the bases could not tell, or the user answered since), the
// step decides in one pass what the first step decided document by
// document; documents written side by side among them put lines of drafts
// and quotes, never decided, between an issued document's.
TEST_F(DecisionsAuHasard, UneSeulePasseDecideCommeDocumentParDocument) {
    int decidees = 0, a_verifier = 0, gardees = 0;
    for (int graine = 1; graine <= graines(2); ++graine) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        Hasard h(static_cast<std::uint64_t>(graine) * 104729);
        documents_.clear();
        vivre(h, 20);
        vivre_entrelaces(h, 8);
        test::oublier_exemptions_figees(conn(), documents_);
        moteur::lignes_emises::decider_lignes_anciennes(conn());
        conn().commit();
        // Some lines forget again what they froze or were told; the others
        // keep it, an answer of the user's among them now and then.
        const std::string verrou =
            conn().valeur("SELECT sql FROM sqlite_master WHERE name='verrou_ligne_modification'").texte();
        conn().script("DROP TRIGGER verrou_ligne_modification");
        for (const moteur::bd::Ligne& l : conn().executer("SELECT id, exemptions_a_verifier FROM ligne_facture").lignes) {
            if (!l[1].est_nul()) ++a_verifier;
            if (h.une_fois_sur(2)) {
                conn().executer("UPDATE ligne_facture SET exemptions_figees=NULL, exemptions_a_verifier=NULL WHERE id=?", {l[0]});
            } else if (!l[1].est_nul() && h.une_fois_sur(3)) {
                conn().executer("UPDATE ligne_facture SET exemptions_a_verifier=NULL WHERE id=?", {l[0]});
            } else {
                ++gardees;
            }
        }
        conn().script(verrou);
        conn().commit();
        const std::filesystem::path copie = moteur::bd::sauvegarder(conn(), chemin("avant_" + std::to_string(graine) + ".db"));
        moteur::bd::Connexion ancienne = moteur::bd::connexion(copie);
        avant::decider_lignes_anciennes(ancienne);
        ancienne.commit();
        const std::vector<std::string> attendu = exemptions_des_lignes(ancienne);
        // Documents a few at a time as many at once: a credit note and its
        // invoice in two slices among them.
        for (const std::size_t a_la_fois : {std::size_t{1}, std::size_t{3}, moteur::lignes_emises::DOCUMENTS_A_LA_FOIS}) {
            SCOPED_TRACE(std::to_string(a_la_fois) + " à la fois");
            const std::filesystem::path essai =
                moteur::bd::sauvegarder(conn(), chemin("essai_" + std::to_string(graine) + ".db"));
            moteur::bd::Connexion c = moteur::bd::connexion(essai);
            moteur::lignes_emises::decider_lignes_anciennes(c, a_la_fois);
            c.commit();
            EXPECT_EQ(exemptions_des_lignes(c), attendu);
            EXPECT_EQ(c.valeur("SELECT sql FROM sqlite_master WHERE name='verrou_ligne_modification'").texte(), verrou);
        }
        decidees += static_cast<int>(attendu.size());
    }
    EXPECT_GT(decidees, 0);
    EXPECT_GT(a_verifier, 0) << "no line left to be told";
    EXPECT_GT(gardees, 0);
}

// The credit note of one of two lines alike, one of them exempt of the TVQ,
// on an invoice that bore no TVH though the company has it: the question
// names the invoice's taxes alone, and the answer tells the other line.
TEST_F(DecisionsAuHasard, LaQuestionNeNommeQueLesTaxesDeLaFactureEtLaReponseDitLAutreLigne) {
    moteur::taxes::creer_taxe(conn(), "TVH", "TVH (Ontario)", 3);
    moteur::taxes::saisir_taux(conn(), {"TVH", Decimal(13), "sous_total", "2024-01-01", std::nullopt, std::nullopt, "ON"});
    moteur::taxes::declarer_non_applicable(conn(), "TVH", "Client au Québec");
    moteur::taxes::poser_exemptions(conn(), "article", articles_[0], {"TVQ"}, std::string("Livre"));
    moteur::taxes::poser_exemptions(conn(), "article", articles_[1], {}, std::nullopt);
    const std::int64_t facture = moteur::factures::creer_brouillon(conn(), clients_[0]);
    moteur::factures::ajouter_ligne_saisie(conn(), facture, {"Livre", Decimal(1), Decimal(100), articles_[0]});
    moteur::factures::ajouter_ligne_saisie(conn(), facture, {"Service", Decimal(1), Decimal(100), articles_[1]});
    emise_avant_le_gel(facture);

    const std::int64_t note = moteur::notes_credit::creer(conn(), facture);
    conn().executer("DELETE FROM ligne_facture WHERE facture_id=? AND description<>'Service'", {note});
    conn().commit();
    const std::vector<moteur::notes_credit::QuestionTaxes> q = moteur::notes_credit::questions_taxes(conn(), note);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].description, "Service");
    EXPECT_EQ(q[0].portees, std::vector<std::string>{"TPS"});
    EXPECT_EQ(q[0].a_verifier, std::vector<std::string>{"TVQ"});
    EXPECT_EQ(q[0].ordre, (std::vector<std::string>{"TPS", "TVQ"}));
    const auto libelles = [](const std::vector<app::editeur::ChoixTaxes>& choix) {
        std::string r;
        for (const auto& c : choix) r += (r.empty() ? "" : " / ") + c.libelle.toStdString();
        return r;
    };
    EXPECT_EQ(libelles(app::editeur::choix_taxes(q[0].ordre, q[0].portees, q[0].a_verifier)), "TPS et TVQ / TPS seulement");
    EXPECT_EQ(libelles(app::editeur::choix_taxes({"TPS", "TVQ"}, {}, {"TVQ", "TPS"})),
              "TPS et TVQ / TVQ seulement / TPS seulement / Aucune taxe");

    // Exempt of the TVQ, says the user: so the Livre bore it.
    moteur::notes_credit::repondre_taxes(conn(), note, articles_[1], {"TPS"});
    conn().commit();
    EXPECT_TRUE(moteur::notes_credit::questions_taxes(conn(), note).empty());
    EXPECT_EQ(lu("SELECT group_concat(exemptions_figees || '/' || COALESCE(exemptions_a_verifier, ''), ' ') "
                 "FROM ligne_facture WHERE facture_id=?",
                 {facture})
                  .texte(),
              "/ TVQ/");
    moteur::factures::finaliser(conn(), note, std::string("2025-06-30"));
    EXPECT_EQ(lu("SELECT group_concat(code_fige || ' ' || montant, ' · ') FROM facture_taxe WHERE facture_id=?", {note})
                  .texte(),
              "TPS 5");
}

namespace {

// Which taxes an article bore, by the taxes of `ordre`: true where it did.
using Porte = std::vector<bool>;

// Every set of taxes the article may have borne that agrees with the
// invoice's bases and with what is known of its other articles (in cents;
// `connus`: what each known article bore). Each tax's base is a constraint
// of its own: a set fits when, for each tax, some choice of the unknown
// articles around it gives that base exactly.
std::set<Porte> possibles(const std::map<std::int64_t, std::int64_t>& montants, const std::map<std::int64_t, Porte>& connus,
                          const std::vector<std::int64_t>& bases, std::int64_t article) {
    std::vector<std::int64_t> inconnus;
    for (const auto& [a, m] : montants) {
        if (a != article && !connus.count(a)) inconnus.push_back(a);
    }
    std::set<Porte> r;
    const std::size_t n_taxes = bases.size();
    for (std::uint64_t choix = 0; choix < (std::uint64_t{1} << n_taxes); ++choix) {
        Porte p;
        bool convient = true;
        for (std::size_t t = 0; t < n_taxes && convient; ++t) {
            p.push_back(choix >> t & 1);
            std::int64_t fixe = p[t] ? montants.at(article) : 0;
            for (const auto& [a, porte] : connus) {
                if (a != article && porte[t]) fixe += montants.at(a);
            }
            bool une = false;
            for (std::uint64_t s = 0; s < (std::uint64_t{1} << inconnus.size()) && !une; ++s) {
                std::int64_t somme = fixe;
                for (std::size_t i = 0; i < inconnus.size(); ++i) {
                    if (s >> i & 1) somme += montants.at(inconnus[i]);
                }
                une = somme == bases[t];
            }
            convient = une;
        }
        if (convient) r.insert(p);
    }
    return r;
}

}  // namespace

// Invoices of a closed year whose lines froze nothing, their articles alike
// in amount; then a credit note of each of their articles in turn, the
// question answered at « Finaliser » through the dialog as the invoice in
// hand says. Each question offers exactly the sets of taxes that agree with
// the invoice's bases and with the answers given before (which, in a closed
// year, only the earlier credit notes hold); it is asked exactly when more
// than one does; the truth is always among them.
TEST_F(DecisionsAuHasard, LaQuestionNOffreQueCeQueLesBasesPermettent) {
    int questions = 0, emises = 0, dites_par_les_notes = 0;
    for (int graine = 1; graine <= graines(4); ++graine) {
        Hasard h(static_cast<std::uint64_t>(graine) * 104729);
        const int annee = 2024 + graine;  // each seed's own year, closed after
        moteur::horloge::fixer(QDateTime(QDate(annee, 6, 30), QTime(9, 0)));
        const std::vector<Codes> sortes{{}, {"TVQ"}, {"TPS"}, {"TPS", "TVQ"}};
        std::vector<std::int64_t> articles(articles_.begin(), articles_.begin() + 6);
        for (const std::int64_t a : articles) {
            const Codes& c = h.parmi(sortes);
            moteur::taxes::poser_exemptions(conn(), "article", a, {c.begin(), c.end()}, std::string("Exempté"));
        }
        conn().commit();
        std::vector<std::int64_t> factures;
        for (int f = 0; f < 4; ++f) {
            const std::int64_t id = moteur::factures::creer_brouillon(conn(), clients_[0]);
            const auto n = h.entre(2, 6);
            for (int l = 0; l < n; ++l) {
                moteur::factures::ajouter_ligne_saisie(
                    conn(), id,
                    {"Ligne", Decimal(1), Decimal::depuis_texte(h.une_fois_sur(4) ? "20.00" : "10.00"), h.parmi(articles)});
            }
            conn().commit();
            moteur::factures::finaliser(conn(), id, QDate(annee, 6, 30).toString(Qt::ISODate).toStdString());
            factures.push_back(id);
        }
        // The truth, by article of each invoice, before the lines forget it.
        std::map<std::int64_t, std::map<std::int64_t, Codes>> verite;
        for (const std::int64_t f : factures) {
            for (const LigneLue& l : lignes(f)) {
                verite[f][l.article] =
                    moteur::lignes_emises::lire_codes(lu("SELECT exemptions_figees FROM ligne_facture WHERE id=?", {l.id}).texte());
            }
        }
        test::oublier_exemptions_figees(conn(), factures);
        moteur::lignes_emises::decider_lignes_anciennes(conn());
        conn().commit();
        const std::string debut = QDate(annee, 1, 1).toString(Qt::ISODate).toStdString();
        const std::string fin = QDate(annee, 12, 31).toString(Qt::ISODate).toStdString();
        moteur::fermeture::fermer(conn(), debut, fin);
        conn().commit();
        moteur::horloge::fixer(QDateTime(QDate(annee + 1, 1, 10), QTime(9, 0)));

        for (const std::int64_t f : factures) {
            SCOPED_TRACE("graine " + std::to_string(graine) + ", facture " + std::to_string(f));
            std::map<std::int64_t, std::int64_t> montants;
            std::map<std::int64_t, Porte> connus;
            for (const LigneLue& l : lignes(f)) montants[l.article] += l.montant;
            std::vector<std::int64_t> bases;
            for (const std::string& code : TAXES)
                bases.push_back(en_cents(lu("SELECT COALESCE(MAX(montant_base - COALESCE(taxes_avant, 0)), 0) "
                                            "FROM facture_taxe WHERE facture_id=? AND code_fige=?",
                                            {f, code})));
            const auto porte = [&](std::int64_t a) {
                Porte p;
                for (const std::string& code : TAXES) p.push_back(verite[f][a].count(code) == 0);
                return p;
            };
            // What the invoice itself tells, as it stays in its closed year.
            for (const auto& [a, m] : montants) {
                if (lu("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=? AND article_id=? AND "
                       "exemptions_a_verifier IS NOT NULL",
                       {f, a})
                        .entier() == 0)
                    connus[a] = porte(a);
            }
            std::vector<std::int64_t> ordre;
            for (const auto& [a, m] : montants) ordre.push_back(a);
            std::shuffle(ordre.begin(), ordre.end(), std::mt19937(static_cast<unsigned>(graine)));
            for (const std::int64_t a : ordre) {
                const std::int64_t note = moteur::notes_credit::creer(conn(), f);
                conn().executer("DELETE FROM ligne_facture WHERE facture_id=? AND article_id<>?", {note, a});
                conn().commit();
                const std::set<Porte> attendus = possibles(montants, connus, bases, a);
                ASSERT_TRUE(attendus.count(porte(a))) << "la vérité convient toujours";
                const std::vector<moteur::notes_credit::QuestionTaxes> q = moteur::notes_credit::questions_taxes(conn(), note);
                ASSERT_EQ(q.size(), attendus.size() > 1 ? 1u : 0u) << "article " << a;
                test::DemandesScriptees d;
                if (!q.empty()) {
                    ++questions;
                    // The offered sets, as the dialog lists them, and the true one answered.
                    const std::vector<app::editeur::ChoixTaxes> choix = app::editeur::choix_taxes(q[0].ordre, q[0].portees, q[0].a_verifier);
                    std::set<Porte> offerts;
                    QString vrai;
                    for (const app::editeur::ChoixTaxes& c : choix) {
                        Porte p;
                        for (const std::string& code : TAXES)
                            p.push_back(std::find(c.portees.begin(), c.portees.end(), code) != c.portees.end());
                        offerts.insert(p);
                        if (p == porte(a)) vrai = c.libelle;
                    }
                    EXPECT_EQ(offerts, attendus);
                    d.selectionner(vrai);
                } else if (!connus.count(a)) {
                    ++dites_par_les_notes;
                }
                EXPECT_TRUE(app::editeur::dire_taxes_creditees(nullptr, conn(), note));
                EXPECT_FALSE(d.reste_des_reponses());
                if (!q.empty()) {
                    ASSERT_EQ(d.posees().size(), 1u);
                    EXPECT_EQ(d.posees()[0].elements.size(), static_cast<qsizetype>(attendus.size()));
                }
                try {
                    moteur::factures::finaliser(conn(), note, QDate(annee + 1, 1, 10).toString(Qt::ISODate).toStdString());
                } catch (const moteur::ErreurValidation& e) {
                    ADD_FAILURE() << e.what();
                    conn().rollback();
                    continue;
                }
                ++emises;
                connus[a] = porte(a);
            }
        }
    }
    EXPECT_GT(questions, 0);
    EXPECT_GT(dites_par_les_notes, 0) << "an earlier answer tells a line its invoice cannot";
    EXPECT_GT(emises, 0);
}

// A credit note of an invoice whose frozen bases fit several choices of its
// lines: its live totals ask the same question at each keystroke, and it is
// searched once; a question the user's answer changes is searched anew.
TEST_F(DecisionsAuHasard, LaNoteEnCoursNeCherchePasDeuxFoisLaMemeChose) {
    const std::int64_t facture = moteur::factures::creer_brouillon(conn(), clients_[0]);
    for (std::size_t i = 0; i < 16; ++i) {
        moteur::taxes::poser_exemptions(conn(), "article", articles_[i],
                                        i % 2 == 0 ? std::vector<std::string>{"TVQ"} : std::vector<std::string>{},
                                        std::string("Exempté"));
        moteur::factures::ajouter_ligne_saisie(
            conn(), facture, {"Ligne", Decimal(1), Decimal(static_cast<std::int64_t>(100 + 10 * (i / 2))), articles_[i]});
    }
    emise_avant_le_gel(facture);
    const std::int64_t note = moteur::notes_credit::creer(conn(), facture);
    conn().commit();

    app::editeur::EditeurFacture editeur(conn(), note);
    const std::optional<std::string> refus = editeur.totaux().refus;
    ASSERT_TRUE(refus);
    EXPECT_NE(refus->find("ne dit pas quelles taxes"), std::string::npos) << *refus;
    const std::uint64_t avant = ss::recherches_faites();
    QTableWidgetItem* qte = editeur.table->item(2, 2);
    ASSERT_NE(qte, nullptr);
    for (const char* texte : {"0.5", "0.25", "1"}) {
        qte->setText(QString::fromLatin1(texte));
        EXPECT_EQ(editeur.totaux().refus, refus) << texte;
    }
    EXPECT_EQ(ss::recherches_faites(), avant);

    // Which taxes the first line bore, says the user: the rest is asked again.
    const std::vector<moteur::notes_credit::QuestionTaxes> q = moteur::notes_credit::questions_taxes(conn(), note);
    ASSERT_FALSE(q.empty());
    moteur::notes_credit::repondre_taxes(conn(), note, q.front().article_id, {"TPS"});
    conn().commit();
    qte->setText(QStringLiteral("0.5"));
    EXPECT_GT(ss::recherches_faites(), avant);
    EXPECT_EQ(moteur::notes_credit::questions_taxes(conn(), note).size(), q.size() - 1);
}

// The same question twice is one search, with the same answer.
TEST(SousSommes, LaMemeQuestionUneSeuleRecherche) {
    const std::vector<Decimal> montants{Decimal::depuis_texte("12.50"), Decimal::depuis_texte("12.50"),
                                        Decimal::depuis_texte("7.25"), Decimal::depuis_texte("3.10")};
    const Decimal somme = Decimal::depuis_texte("19.75");
    const std::uint64_t avant = ss::recherches_faites();
    const ss::Decomposition d = ss::decomposer(montants, somme, somme);
    EXPECT_EQ(ss::recherches_faites(), avant + 1);
    EXPECT_EQ(decrire(ss::decomposer(montants, somme, somme)), decrire(d));
    EXPECT_EQ(ss::recherches_faites(), avant + 1);
    // Another bound is another question.
    EXPECT_EQ(decrire(ss::decomposer(montants, std::nullopt, somme)), "????");
    EXPECT_EQ(ss::recherches_faites(), avant + 2);
    EXPECT_EQ(decrire(d), "??+-");
}
