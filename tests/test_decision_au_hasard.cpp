// Random documents of a company with the TVH of one, two or three provinces
// (Nova Scotia's rate changing on 2025-04-01): clients of every place, of
// none and abroad, their « Ne s'applique pas à ce client » boxes as their
// province ticks them or one changed by hand, exempt of some taxes or of
// all; articles exempt of some; lines of every nature at thirds of
// quantities and cents; invoices, quotes, credit notes crediting part then
// the rest of an invoice, quotes converted, recurring occurrences. For each
// draft, what the editor shows, what its page and its PDF print and what its
// issue freezes are the same figures, or the same refusal; both are what a
// small model of the rules, written here apart from the engine, says; and no
// issued document ever bears the TVH with the TPS or the TVQ.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/rendu.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"

#include "moteur/documents/document_lu.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/clients.h"

#include "support/base_active.h"
#include "support/demandes_muettes.h"
#include "support/demandes_scriptees.h"
#include "support/graines.h"
#include "support/societe_exemple.h"
#include "support/texte_pdf.h"

#include <QLabel>
#include <QMessageBox>

#include <map>
#include <random>
#include <regex>
#include <set>

namespace {

namespace bd = moteur::bd;
namespace factures = moteur::factures;
using moteur::Decimal;

// ------------------------------------------------------------ the model

using Cents = std::int64_t;

// n / d to the nearest whole, half away from zero (d > 0).
std::int64_t arrondi(__int128 n, __int128 d) {
    const __int128 q = (n < 0 ? -n : n) * 2 + d;
    const __int128 r = q / (2 * d);
    return static_cast<std::int64_t>(n < 0 ? -r : r);
}

// A rate in thousandths of a percent: 9.975 % is 9975.
Cents taxe(Cents base, std::int64_t taux) { return arrondi(static_cast<__int128>(base) * taux, 100000); }

std::string texte(Cents c) {
    const Cents a = c < 0 ? -c : c;
    std::string f = std::to_string(a % 100);
    if (f.size() < 2) f = "0" + f;
    return (c < 0 ? "-" : "") + std::to_string(a / 100) + "." + f;
}

// An amount shown or frozen: to the cent, never more digits than that.
Cents cents(const Decimal& d) {
    EXPECT_TRUE(d == d.quantize(-2)) << d.texte_fixe() << " n'est pas au cent";
    std::string t = d.quantize(-2).texte_fixe();
    t.erase(t.find('.'), 1);
    return std::stoll(t);
}

const std::vector<std::string> CODES{"TPS", "TVQ", "TVH"};
const std::set<std::string> HARMONISEES{"ON", "NB", "NS", "PE", "NL"};

bool harmonisee(const std::string& province) { return HARMONISEES.count(province) > 0; }

// Whether a tax applies where the client is ("HC" abroad, "" not known).
bool s_applique(const std::string& code, const std::string& province) {
    if (province == "HC") return false;
    if (code == "TPS") return !harmonisee(province);
    if (code == "TVQ") return province == "QC";
    return harmonisee(province);
}

struct Client {
    std::int64_t id = 0;
    std::string province;
    std::set<std::string> hors;    // its card's « Ne s'applique pas » boxes
    bool exonere = false;
    std::set<std::string> exempt;  // none with `exonere`: of all
};

struct Ligne {
    std::int64_t quantite = 1000;  // thousandths
    Cents prix = 0;
    std::string nature = "taxable";
    std::optional<std::int64_t> article;
    Cents montant() const { return arrondi(static_cast<__int128>(quantite) * prix, 1000); }
};

// A tax as a document bore it.
struct Portee {
    std::int64_t taux = 0;
    Cents base = 0;
    Cents montant = 0;
};

struct Figures {
    std::optional<std::string> refus;  // words its sentence holds
    std::map<std::string, Cents> taxes;
    Cents sous_total = 0;
    Cents total = 0;
};

struct Monde {
    std::map<std::string, std::vector<std::pair<std::string, std::int64_t>>> tvh;  // province → (start, rate)
    std::map<std::int64_t, Client> clients;
    std::map<std::int64_t, std::set<std::string>> articles;

    std::optional<std::int64_t> taux_tvh(const std::string& province, const std::string& date) const {
        const auto it = tvh.find(province);
        if (it == tvh.end()) return std::nullopt;
        std::optional<std::int64_t> r;
        for (const auto& [debut, taux] : it->second)
            if (debut <= date) r = taux;
        return r;
    }
    std::vector<std::string> provinces_tvh(const std::string& date) const {
        std::vector<std::string> r;
        for (const auto& [p, taux] : tvh)
            if (taux_tvh(p, date)) r.push_back(p);
        return r;
    }

    Cents base(const std::vector<Ligne>& lignes, const std::string& code) const {
        Cents b = 0;
        for (const Ligne& l : lignes) {
            if (l.nature != "taxable") continue;
            if (l.article && articles.at(*l.article).count(code)) continue;
            b += l.montant();
        }
        return b;
    }

    // An invoice's or a quote's taxes on its date.
    Figures document(const std::string& type, const std::string& date, const Client& c,
                     const std::vector<Ligne>& lignes) const {
        Figures f;
        for (const Ligne& l : lignes) f.sous_total += l.montant();
        for (const std::string& code : CODES) {
            const bool exempte = c.exonere && (c.exempt.empty() || c.exempt.count(code));
            if (c.hors.count(code) || exempte) continue;
            const Cents b = base(lignes, code);
            if (b <= 0) continue;
            std::optional<std::int64_t> taux;
            if (code == "TPS") taux = 5000;
            if (code == "TVQ") taux = 9975;
            if (code == "TVH") {
                const std::vector<std::string> ailleurs = provinces_tvh(date);
                if (harmonisee(c.province)) {
                    taux = taux_tvh(c.province, date);
                    if (!taux && !ailleurs.empty()) {
                        f.refus = "Aucun taux de TVH n'est en vigueur";
                        return f;
                    }
                } else if (ailleurs.size() == 1) {
                    taux = taux_tvh(ailleurs.front(), date);
                } else if (ailleurs.size() > 1) {
                    f.refus = "se facture au taux de la province du client";
                    return f;
                }
            }
            if (taux) f.taxes[code] = taxe(b, *taux);
        }
        if (f.taxes.count("TVH") && (f.taxes.count("TPS") || f.taxes.count("TVQ"))) {
            f.refus = c.province.empty() ? "ne dit pas sa province" : "jamais la TVH avec l'une d'elles";
            f.taxes.clear();
            return f;
        }
        f.total = f.sous_total;
        for (const auto& [code, m] : f.taxes) f.total += m;
        if (type == "facture" && f.total < 0) {
            f.refus = "Le total de cette facture est négatif";
            f.taxes.clear();
        }
        return f;
    }
};

// An issued invoice as the model keeps it, with what its credit notes gave back.
struct Emise {
    std::int64_t id = 0;
    std::string date;
    std::vector<Ligne> lignes;
    std::map<std::string, Portee> taxes;
    Cents sous_total = 0;
    Cents credite = 0;
    std::map<std::string, std::pair<Cents, Cents>> rendu;  // code → (base, amount) given back
    std::vector<bool> ligne_creditee;
};

// A credit note's figures: each tax its invoice bore on the credited lines,
// never more than is left of it, all that is left once its base is.
Figures credit(const Monde& m, const Emise& f, const std::vector<int>& lignes) {
    Figures r;
    std::vector<Ligne> creditees;
    for (int i : lignes) creditees.push_back(f.lignes[static_cast<std::size_t>(i)]);
    for (const Ligne& l : creditees) r.sous_total += l.montant();
    const Cents reste = f.sous_total - f.credite;
    if (r.sous_total < 0) {
        r.refus = "ne rend rien au client";
        return r;
    }
    if (r.sous_total > reste) {
        r.refus = reste <= 0 ? "est déjà entièrement créditée" : "(avant taxes) à créditer";
        return r;
    }
    for (const auto& [code, t] : f.taxes) {
        const Cents b = m.base(creditees, code);
        if (b <= 0) continue;
        const auto deja = f.rendu.count(code) ? f.rendu.at(code) : std::pair<Cents, Cents>{0, 0};
        const Cents reste_taxe = t.montant - deja.second;
        const Cents calcule = taxe(b, t.taux);
        // More base than the tax has left, and more tax: the user reduces it.
        if (b > t.base - deja.first && calcule > reste_taxe) {
            r.refus = "de " + code + " à créditer (sur";
            r.taxes.clear();
            return r;
        }
        r.taxes[code] = b >= t.base - deja.first ? reste_taxe : std::min(calcule, reste_taxe);
    }
    r.total = r.sous_total;
    for (const auto& [code, montant] : r.taxes) r.total += montant;
    return r;
}

// ------------------------------------------------------------ what the program shows

struct Vu {
    std::optional<std::string> refus;
    std::map<std::string, Cents> taxes;
    Cents total = 0;
};

// Spaces of any kind as one: a screen's text joins an amount and its sign
// with a no-break space that the PDF's text may give back as a plain one.
std::string a_plat(const std::string& t) {
    static const std::regex espaces("(\\s|\xC2\xA0|\xE2\x80\xAF)+");
    return std::regex_replace(t, espaces, " ");
}

std::string decrire(const Vu& v) {
    if (v.refus) return "refusé : " + *v.refus;
    std::string r;
    for (const auto& [code, m] : v.taxes) r += code + " " + texte(m) + ", ";
    return r + "total " + texte(v.total);
}

std::string decrire(const Figures& f) {
    Vu v{f.refus, f.taxes, f.total};
    return decrire(v);
}

// A user who goes on with every issue: a zero, a date far from today, a
// recurring template kept; the confirmation given, the preview closed.
class Utilisateur : public test::DemandesMuettes {
public:
    Utilisateur() { app::installer_demandes(this); }
    ~Utilisateur() override { app::reinitialiser_demandes(); }
    Utilisateur(const Utilisateur&) = delete;
    Utilisateur& operator=(const Utilisateur&) = delete;

    int boite(const app::Boite& b) override {
        boites.push_back(b);
        for (const char* texte : {"Finaliser quand même", "Finaliser à cette date", "Finaliser et garder la récurrence"}) {
            if (const int i = b.position(QString::fromUtf8(texte)); i >= 0) return i;
        }
        return b.bouton_echappement();
    }
    int executer(QDialog& d) override {
        if (auto* m = qobject_cast<QMessageBox*>(&d)) {
            confirmations.push_back(m->text());
            return test::cliquer_bouton(*m, QStringLiteral("Finaliser"));
        }
        return QDialog::Rejected;
    }
    bool ouvrir_url(const QUrl&) override { return true; }
    bool lancer_programme(const QString&, const QStringList&) override { return true; }

    std::vector<app::Boite> boites;
    std::vector<QString> confirmations;
};

class DecisionAuHasard : public test::BaseActive, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        test::atelier_par_l_assistant(conn(), "2024-01-01");
        hasard_.seed(GetParam());
    }

    int tirer(int n) { return std::uniform_int_distribution<int>(0, n - 1)(hasard_); }
    bool pile(int sur_cent) { return tirer(100) < sur_cent; }
    template <class T>
    const T& parmi(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(tirer(static_cast<int>(v.size())))];
    }

    void taux_tvh() {
        moteur::taxes::creer_taxe(conn(), "TVH", "TVH", 3);
        const auto saisir = [&](const std::string& p, std::int64_t milliemes, const char* debut,
                                std::optional<std::string> fin = std::nullopt) {
            moteur::taxes::saisir_taux(conn(), {"TVH", Decimal::depuis_texte(std::to_string(milliemes / 1000)),
                                                "sous_total", debut, fin, std::nullopt, p});
            monde_.tvh[p].push_back({debut, milliemes});
        };
        saisir("ON", 13000, "2020-01-01");
        if (pile(60)) {
            saisir("NS", 15000, "2020-01-01", std::string("2025-03-31"));
            saisir("NS", 14000, "2025-04-01");
        }
        if (pile(40)) saisir("NB", 15000, "2020-01-01");
        conn().commit();
    }

    void clients() {
        const std::vector<std::string> lieux{"", "QC", "QC", "QC", "ON", "ON", "NS", "NB", "AB", "HC"};
        for (int i = 0; i < 8; ++i) {
            Client c;
            c.province = parmi(lieux);
            for (const std::string& code : CODES)
                if (!c.province.empty() && !s_applique(code, c.province)) c.hors.insert(code);
            // A box changed by hand, as an earlier card let it be.
            if (pile(35)) {
                const std::string& code = parmi(CODES);
                if (!c.hors.erase(code)) c.hors.insert(code);
            }
            if (pile(15)) {
                c.exonere = true;
                for (const std::string& code : CODES)
                    if (pile(40) && !c.hors.count(code)) c.exempt.insert(code);
            }
            moteur::clients::Fiche f;
            f.nom_famille = "Client " + std::to_string(i);
            f.province = c.province;
            f.taxes_non_applicables.assign(c.hors.begin(), c.hors.end());
            f.exonere = c.exonere;
            f.taxes_exonerees.assign(c.exempt.begin(), c.exempt.end());
            if (c.exonere) f.motif_exoneration = "Certificat " + std::to_string(i);
            c.id = moteur::clients::enregistrer(conn(), f);
            monde_.clients[c.id] = c;
        }
        conn().commit();
    }

    void articles() {
        for (int i = 0; i < 3; ++i) {
            moteur::catalogue::Article a;
            a.code = "ART" + std::to_string(i);
            a.libelle_court = "Article " + std::to_string(i);
            a.prix_unitaire = Decimal(10);
            const std::int64_t id = moteur::catalogue::enregistrer_article(conn(), std::nullopt, a);
            std::set<std::string> exemptes;
            for (const std::string& code : CODES)
                if (pile(30)) exemptes.insert(code);
            moteur::taxes::poser_exemptions(conn(), "article", id, {exemptes.begin(), exemptes.end()},
                                            std::string("Exempt"));
            monde_.articles[id] = exemptes;
            articles_.push_back(id);
        }
        conn().commit();
    }

    // Each card's « taxes facturées » line says what an invoice of 100 $ of
    // work would bear today, or why none can be issued.
    void fiches() {
        for (const auto& [id, c] : monde_.clients) {
            SCOPED_TRACE("fiche du client " + std::to_string(id) + " (" + c.province + ")");
            const app::fiches::DialogueClient fiche(conn(), id);
            const std::string ligne = fiche.lbl_taxes->text().toStdString();
            const Figures f = monde_.document("facture", "2026-06-15", c, {Ligne{1000, 10000, "taxable", {}}});
            if (f.refus) {
                const std::string mots = *f.refus == "ne dit pas sa province" ? "choisissez sa province" : *f.refus;
                EXPECT_NE(ligne.find(mots), std::string::npos) << ligne;
                continue;
            }
            if (f.taxes.empty()) {
                EXPECT_NE(ligne.find("aucune taxe facturée"), std::string::npos) << ligne;
                continue;
            }
            std::string detail;
            for (const std::string& code : CODES)
                if (f.taxes.count(code)) detail += (detail.empty() ? "" : " + ") + code + " " + texte(f.taxes.at(code));
            EXPECT_NE(ligne.find("(sur 100.00\u00a0$ : " + detail + " = " + texte(f.total) + "\u00a0$)"), std::string::npos)
                << ligne;
        }
    }

    std::vector<Ligne> lignes_au_hasard() {
        static const std::vector<std::int64_t> quantites{1000, 2000, 500, 1333, 3000, 333, 1};
        static const std::vector<Cents> prix{1, 99, 1999, 10000, 33333, 150, 5};
        std::vector<Ligne> r(static_cast<std::size_t>(1 + tirer(4)));
        for (Ligne& l : r) {
            l.quantite = parmi(quantites);
            l.prix = pile(50) ? parmi(prix) : 1 + tirer(200000);
            if (pile(8)) l.prix = -l.prix;
            const int n = tirer(100);
            l.nature = n < 70 ? "taxable" : n < 85 ? "detaxee" : "exoneree";
            if (pile(40)) l.article = parmi(articles_);
        }
        return r;
    }

    std::int64_t brouillon(const std::string& type, std::int64_t client, const std::string& date,
                           const std::vector<Ligne>& lignes) {
        moteur::enregistrement::Document d;
        d.client_id = client;
        d.type_doc = type;
        d.entete.date_emission = date;
        for (const Ligne& l : lignes) {
            d.lignes.push_back({"Travaux", Decimal::depuis_texte(std::to_string(l.quantite)) / Decimal(1000),
                                Decimal::depuis_texte(texte(l.prix)), l.article, "service", l.nature});
        }
        const std::int64_t id = moteur::enregistrement::enregistrer_brouillon(conn(), d).facture_id;
        conn().commit();
        return id;
    }

    // What the editor shows of a draft, as stored (a credit note's figures
    // read negative there).
    Vu editeur(std::int64_t id) {
        app::editeur::EditeurFacture e(conn(), id);
        const app::editeur::TotauxAffiches& t = e.totaux();
        const int signe = e.type_doc == "note_credit" ? -1 : 1;
        Vu v{t.refus, {}, signe * cents(t.total)};
        if (!t.refus)
            for (const auto& [code, m] : t.taxes) v.taxes[code] = signe * cents(m);
        return v;
    }

    // What its page prints; every so often its PDF, which must say the same.
    Vu page(std::int64_t id, bool avec_pdf) {
        const moteur::document_lu::Document doc = moteur::document_lu::lire(conn(), id);
        const app::apercu::PageDocument p = app::apercu::page_de(conn(), doc);
        const int signe = doc.entete.type_doc == "note_credit" ? -1 : 1;
        Vu v{p.refus, {}, p.refus ? 0 : signe * cents(p.total)};
        if (!p.refus)
            for (const app::apercu::TaxeImprimee& t : p.taxes) v.taxes[t.code] = signe * cents(t.montant);
        if (avec_pdf) {
            app::apercu::ApercuFacture apercu(conn(), id);
            const std::filesystem::path fichier = chemin("brouillon.pdf");
            apercu._ecrire_pdf(fichier);
            const std::string imprime = a_plat(test::texte_pdf(fichier));
            if (p.refus) {
                EXPECT_NE(imprime.find(a_plat(*p.refus).substr(0, 50)), std::string::npos) << imprime;
                EXPECT_EQ(imprime.find("TOTAL"), std::string::npos) << imprime;
            } else {
                EXPECT_NE(imprime.find("TOTAL " + app::apercu::chiffre(p.total).toStdString() + " $"),
                          std::string::npos)
                    << imprime;
            }
        }
        return v;
    }

    // The issue, through the editor's « Finaliser » or the engine; the
    // taxes it froze, or its refusal.
    Vu emettre(std::int64_t id, bool par_l_editeur) {
        Vu v;
        const std::int64_t numerotes = conn().valeur("SELECT COUNT(*) FROM facture WHERE numero IS NOT NULL").entier();
        if (par_l_editeur) {
            app::editeur::EditeurFacture e(conn(), id);
            Utilisateur u;
            e._finaliser();
            // A refusal is the first thing said, and the only one.
            if (!u.boites.empty() && u.boites.front().icone == QMessageBox::Warning) {
                EXPECT_EQ(u.boites.size(), 1u);
                EXPECT_TRUE(u.confirmations.empty());
                v.refus = u.boites.front().texte.toStdString();
            }
        } else {
            // As the editor does: at the date the draft shows.
            const std::optional<std::string> date =
                conn().valeur("SELECT date_emission FROM facture WHERE id=?", {id}).texte_opt();
            try {
                factures::finaliser(conn(), id, date);
            } catch (const moteur::ErreurValidation& e) {
                v.refus = e.what();
            }
        }
        if (v.refus) {
            EXPECT_EQ(conn().valeur("SELECT COUNT(*) FROM facture WHERE numero IS NOT NULL").entier(), numerotes);
            EXPECT_EQ(conn().valeur("SELECT statut FROM facture WHERE id=?", {id}).texte(), "brouillon");
            return v;
        }
        EXPECT_NE(conn().valeur("SELECT statut FROM facture WHERE id=?", {id}).texte(), "brouillon");
        v.total = cents(conn().valeur("SELECT total FROM facture WHERE id=?", {id}).decimal());
        conn().pour_chaque("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=?", {id},
                           [&](const bd::Ligne& l) { v.taxes[l[0].texte()] = cents(l[1].decimal()); });
        return v;
    }

    // The four views of one draft agree, and with the model.
    Vu verifier(std::int64_t id, const Figures& attendu, const std::string& quoi) {
        SCOPED_TRACE(quoi + " (document " + std::to_string(id) + ")");
        ++documents_;
        const Vu vu_editeur = editeur(id);
        const Vu vu_page = page(id, documents_ % 4 == 0);
        const Vu emis = emettre(id, documents_ % 3 == 0);
        EXPECT_EQ(decrire(vu_editeur), decrire(vu_page));
        EXPECT_EQ(decrire(vu_editeur), decrire(emis));
        EXPECT_EQ(emis.refus.has_value(), attendu.refus.has_value())
            << "programme : " << decrire(emis) << "\nmodèle : " << decrire(attendu);
        if (emis.refus && attendu.refus) {
            EXPECT_NE(emis.refus->find(*attendu.refus), std::string::npos) << *emis.refus;
        } else if (!emis.refus && !attendu.refus) {
            EXPECT_EQ(decrire(emis), decrire(attendu));
        }
        return emis;
    }

    std::mt19937 hasard_;
    Monde monde_;
    std::vector<std::int64_t> articles_;
    std::vector<Emise> emises_;
    int documents_ = 0;
};

const std::vector<std::string> DATES{"2025-03-31", "2025-04-01", "2025-12-31", "2026-01-01", "2026-06-15"};

}  // namespace

TEST_P(DecisionAuHasard, ChaqueVueDitCeQueLEmissionFige) {
    taux_tvh();
    clients();
    fiches();
    articles();
    std::vector<std::int64_t> ids;
    for (const auto& [id, c] : monde_.clients) ids.push_back(id);

    for (int n = 0; n < 14; ++n) {
        const int sorte = tirer(100);
        if (sorte < 20 && !emises_.empty()) {
            // A credit note of an issued invoice: its first uncredited line,
            // else every line (which goes beyond what is left once a part is).
            Emise& f = emises_[static_cast<std::size_t>(tirer(static_cast<int>(emises_.size())))];
            std::vector<int> creditees;
            const bool tout = pile(40);
            for (std::size_t i = 0; i < f.lignes.size(); ++i) {
                if (tout || (!f.ligne_creditee[i] && creditees.empty())) creditees.push_back(static_cast<int>(i));
            }
            if (creditees.empty()) continue;
            std::int64_t note = 0;
            try {
                note = moteur::notes_credit::creer(conn(), f.id);
            } catch (const moteur::ErreurValidation& refus) {
                // Nothing left to credit: refused before any draft.
                EXPECT_LE(f.sous_total - f.credite, 0) << refus.what();
                continue;
            }
            // The draft copies every line of the invoice: those not credited go.
            std::vector<std::int64_t> lignes;
            conn().pour_chaque("SELECT id FROM ligne_facture WHERE facture_id=? ORDER BY position", {note},
                               [&](const bd::Ligne& l) { lignes.push_back(l[0].entier()); });
            for (std::size_t i = 0; i < lignes.size(); ++i) {
                if (std::find(creditees.begin(), creditees.end(), static_cast<int>(i)) == creditees.end())
                    conn().executer("DELETE FROM ligne_facture WHERE id=?", {lignes[i]});
            }
            conn().commit();
            const Figures attendu = credit(monde_, f, creditees);
            const Vu emis = verifier(note, attendu, "note de crédit");
            if (emis.refus) continue;
            f.credite += attendu.sous_total;
            std::vector<Ligne> creditees_l;
            for (int i : creditees) {
                f.ligne_creditee[static_cast<std::size_t>(i)] = true;
                creditees_l.push_back(f.lignes[static_cast<std::size_t>(i)]);
            }
            for (const auto& [code, m] : emis.taxes) {
                f.rendu[code].first += monde_.base(creditees_l, code);
                f.rendu[code].second += m;
            }
            continue;
        }
        const std::int64_t client = parmi(ids);
        const Client& c = monde_.clients.at(client);
        const std::vector<Ligne> lignes = lignes_au_hasard();
        if (sorte < 30) {
            // A recurring occurrence, or a quote issued then converted: a
            // draft invoice of today.
            std::int64_t source = 0;
            if (sorte < 25) {
                source = brouillon("soumission", client, parmi(DATES), lignes);
                const Figures devis = monde_.document("soumission", "2026-06-15", c, lignes);
                try {
                    factures::finaliser(conn(), source);
                } catch (const moteur::ErreurValidation&) {
                    EXPECT_TRUE(devis.refus.has_value());
                    continue;
                }
                source = factures::convertir_soumission(conn(), source);
            } else {
                const std::int64_t modele = brouillon("facture", client, "2026-06-15", lignes);
                conn().executer("UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance=? "
                                "WHERE id=?",
                                {std::string("2026-06-15"), modele});
                source = factures::executer_recurrente(conn(), modele);
            }
            conn().commit();
            verifier(source, monde_.document("facture", "2026-06-15", c, lignes), "facture tirée d'une autre");
            continue;
        }
        const std::string type = sorte < 45 ? "soumission" : "facture";
        const std::string date = parmi(DATES);
        const std::int64_t id = brouillon(type, client, date, lignes);
        const Figures attendu = monde_.document(type, date, c, lignes);
        const Vu emis = verifier(id, attendu, type + " du " + date);
        if (type == "soumission" && !emis.refus) {
            // An issued quote follows its lines: re-totalled, the same figures.
            const factures::Totaux t = factures::recalculer_totaux(conn(), id);
            conn().commit();
            EXPECT_EQ(cents(t.total), attendu.total);
            EXPECT_EQ(cents(t.total_taxes), attendu.total - attendu.sous_total);
        }
        if (type != "facture" || emis.refus) continue;
        Emise f{id, date, lignes, {}, attendu.sous_total, 0, {}, std::vector<bool>(lignes.size(), false)};
        for (const std::string& code : CODES) {
            if (!emis.taxes.count(code)) continue;
            std::int64_t taux = code == "TPS" ? 5000 : code == "TVQ" ? 9975 : 0;
            if (code == "TVH") {
                const auto propre = monde_.taux_tvh(c.province, date);
                taux = propre ? *propre : *monde_.taux_tvh(monde_.provinces_tvh(date).front(), date);
            }
            f.taxes[code] = {taux, monde_.base(lignes, code), emis.taxes.at(code)};
        }
        emises_.push_back(std::move(f));
    }

    // No issued document bears the harmonised tax with the TPS or the TVQ.
    EXPECT_EQ(conn().valeur("SELECT COUNT(*) FROM facture f WHERE statut<>'brouillon' AND "
                            "EXISTS (SELECT 1 FROM facture_taxe t WHERE t.facture_id=f.id AND t.code_fige='TVH') AND "
                            "EXISTS (SELECT 1 FROM facture_taxe t WHERE t.facture_id=f.id AND t.code_fige IN "
                            "('TPS','TVQ'))")
                  .entier(),
              0);
}

INSTANTIATE_TEST_SUITE_P(Graines, DecisionAuHasard,
                         ::testing::ValuesIn(test::graines_demandees("ZELO_GRAINES_DECISION", {1, 2, 3, 4})));
