// Money owed back beside money still owed, drawn at random with fixed seeds:
// a company's invoices, from a few cents to beyond a hundred billion dollars
// (where the dashboard adds its balances one by one), issued on the last day
// of last year, the first of this one or some day since, due the day before
// today, on it, the day after, a month back, or never; paid through the
// payment dialog in part, in full, to the last cent, or beyond what they owe
// by a cent or by much; some credited whole by the list's « Note de crédit »
// and the editor, before or after a payment. After each step, against a
// small model in whole cents that calls none of the program:
// - the dashboard's figures: what an invoice owes back never takes anything
//   off what the others owe, and an invoice that owes nothing is never late;
// - what the payment's own boxes say is left to receive or owed back;
// - the invoice's page: its « Solde » or « À rembourser au client » line,
//   a positive amount, with the credit notes and the payments above it.
// At the end of each seed: the main window's band, the invoices list's rows,
// the to-do list, the clients list and the PDF of each invoice owed back.
// ZELO_TROP_PERCU_GRAINES names more seeds ("N": 1 to N, "A-B");
// ZELO_TROP_PERCU_JOURNAL=1 prints what each seed lived.

#include "support/configuration.h"
#include "support/emission_editeur.h"
#include "support/fenetre_test.h"
#include "support/graines.h"
#include "support/liste_documents.h"
#include "support/texte_pdf.h"

#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/apercu/rendu.h"
#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"

#include "moteur/documents/a_faire.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/rapports/rapport_listes.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

#include <random>

namespace {

namespace factures = moteur::factures;
using app::onglets::OngletFactures;
using moteur::Decimal;
using Cents = std::int64_t;

constexpr char AUJOURDHUI[] = "2026-06-15";  // the day of the window's tests
constexpr Cents MONTANT_MAX = 99999999999999;  // what a field accepts, in cents

// ------------------------------------------------------------ the model

std::string texte(Cents c) {
    const Cents a = c < 0 ? -c : c;
    const std::string centimes = std::to_string(a % 100);
    return (c < 0 ? "-" : "") + std::to_string(a / 100) + "." + (a % 100 < 10 ? "0" : "") + centimes;
}
Decimal decimal(Cents c) { return Decimal::depuis_texte(texte(c)); }
// An amount as the screens write it, its $ held to it by a no-break space;
// on paper, where the page lays out its own lines, a plain one.
QString argent(Cents c) { return QString::fromStdString(texte(c) + "\u00a0$"); }
QString argent_papier(Cents c) { return QString::fromStdString(texte(c) + " $"); }

// A tax on a positive base, in thousandths of a percent: half a cent and
// more goes up.
Cents taxe(Cents base, Cents milliemes) { return (base * milliemes + 50000) / 100000; }

std::string jour(int decalage) {
    return QDate::fromString(AUJOURDHUI, Qt::ISODate).addDays(decalage).toString(Qt::ISODate).toStdString();
}

struct Facture {
    std::int64_t id = 0;
    std::int64_t client = 0;
    std::string numero;
    std::string emission;
    std::string echeance;  // "" for none
    Cents total = 0;
    Cents paye = 0;
    std::string paye_le;  // the latest payment's day
    std::vector<std::pair<std::string, Cents>> notes;  // the credit notes: number, total

    Cents credite() const {
        Cents c = 0;
        for (const auto& [numero, total] : notes) c += total;
        return c;
    }
    Cents solde() const { return total - paye - credite(); }
    bool due() const { return solde() > 0; }
    bool en_retard(const std::string& jour_ref) const { return due() && !echeance.empty() && echeance < jour_ref; }
    // The list's status code.
    std::string etat() const {
        if (!due()) return paye == 0 && !notes.empty() ? "creditee" : "payee";
        return en_retard(AUJOURDHUI) ? "en_retard" : "a_recevoir";
    }
};

struct Tableau {
    Cents facture_annee = 0, a_recevoir = 0, en_retard = 0;
    std::int64_t nb_retard = 0;
};

Tableau tableau(const std::vector<Facture>& factures) {
    Tableau t;
    for (const Facture& f : factures) {
        if (f.emission.rfind("2026", 0) == 0) t.facture_annee += f.total;
        // The credit notes are issued today.
        t.facture_annee -= f.credite();
        if (f.due()) t.a_recevoir += f.solde();
        if (!f.en_retard(AUJOURDHUI)) continue;
        t.en_retard += f.solde();
        ++t.nb_retard;
    }
    return t;
}

// ------------------------------------------------------------ the page

// The page as its reader sees it: one text per cell, in order.
QStringList cellules(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    QStringList r;
    for (const QString& l : doc.toPlainText().split(QRegularExpression(QStringLiteral("[\\n\\t\\x{2029}]"))))
        if (!l.trimmed().isEmpty()) r << l.trimmed();
    return r;
}

// What follows `libelle` on the page, or nothing when it is not there.
std::optional<QString> apres(const QStringList& c, const QString& libelle) {
    const qsizetype i = c.indexOf(libelle);
    if (i < 0 || i + 1 >= c.size()) return std::nullopt;
    return c[i + 1];
}

class TropPercuAuHasard : public test::FenetreTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        moteur::premier_demarrage::appliquer_configuration(base(),
                                                           test::configuration_assistant("tps_tvq", "2020-01-01"));
        base().commit();
        hasard_.seed(GetParam());
    }

    std::int64_t entier(std::int64_t a, std::int64_t b) { return std::uniform_int_distribution<std::int64_t>(a, b)(hasard_); }
    bool chance(int sur) { return entier(1, sur) == 1; }
    template <class T>
    const T& parmi(const std::vector<T>& v) { return v[static_cast<std::size_t>(entier(0, std::ssize(v) - 1))]; }

    void noter(const std::string& t) { journal_ += "\n  " + t; }
    Facture& facture(std::int64_t id) {
        return *std::find_if(factures_.begin(), factures_.end(), [&](const Facture& f) { return f.id == id; });
    }

    // An invoice's prices, to the cent: a few cents, some dollars, and now
    // and then a line beyond a hundred billion dollars (one at most, so
    // that the total stays within what a payment can be).
    std::vector<Cents> prix() {
        std::vector<Cents> p;
        if (chance(6)) p.push_back(entier(10000000000000, 85000000000000));
        for (int i = 0, n = static_cast<int>(entier(p.empty() ? 1 : 0, 2)); i < n; ++i)
            p.push_back(chance(5) ? entier(1, 99) : entier(100, 500000));
        return p;
    }

    // Saved as the editor saves it, then issued; the model's own total.
    void emettre() {
        Facture f;
        f.client = parmi(clients_);
        f.emission = parmi(std::vector<std::string>{"2025-12-31", "2026-01-01", jour(0), jour(-1), jour(-entier(2, 90))});
        f.echeance = parmi(std::vector<std::string>{"", jour(-1), jour(0), jour(1), jour(-30), jour(-29), jour(30)});
        if (!f.echeance.empty() && f.echeance < f.emission) f.echeance = f.emission;
        moteur::enregistrement::Document d;
        d.client_id = f.client;
        d.entete.date_emission = f.emission;
        if (!f.echeance.empty()) d.entete.date_echeance = f.echeance;
        Cents sous_total = 0;
        for (const Cents p : prix()) {
            sous_total += p;
            d.lignes.push_back({"Travaux " + std::to_string(d.lignes.size() + 1), Decimal(1), decimal(p), std::nullopt,
                                "service", "taxable"});
        }
        f.total = sous_total + taxe(sous_total, 5000) + taxe(sous_total, 9975);
        f.id = moteur::enregistrement::enregistrer_brouillon(base(), d).facture_id;
        base().commit();
        const factures::Emission e = factures::finaliser(base(), f.id, f.emission);
        f.numero = e.numero;
        noter(f.numero + " du " + f.emission + (f.echeance.empty() ? "" : ", due le " + f.echeance) + " : " +
              texte(f.total));
        EXPECT_EQ(e.total, decimal(f.total)) << f.numero << journal_;
        factures_.push_back(f);
    }

    // What is paid of an invoice that owes `solde`: all of it as the dialog
    // offers it (none typed), some of it, all but its last cent, or more, by
    // a cent, a little or much.
    std::optional<Cents> montant(Cents solde) {
        switch (entier(1, 6)) {
        case 1: return std::nullopt;
        case 2: return solde > 1 ? entier(1, solde - 1) : solde;
        case 3: return solde > 1 ? solde - 1 : solde;
        case 4: return solde + 1;
        case 5: return solde + entier(2, 500000);
        default: return std::min(MONTANT_MAX, solde + entier(1, solde));
        }
    }

    // The preview's « Marquer payée… »: the dialog filled and accepted, the
    // question of a payment beyond the balance answered « Inscrire », and
    // what the last box says of what is left or owed back.
    void payer(Facture& f) {
        const Cents solde = f.solde();
        const std::optional<Cents> tape = montant(solde);
        const Cents recu = tape.value_or(solde);
        test::DemandesScriptees q;
        q.executer_avec([&](QDialog& d) {
            auto& dialogue = dynamic_cast<app::apercu::DialoguePaiement&>(d);
            dialogue.dt->setDate(QDate::fromString(AUJOURDHUI, Qt::ISODate));
            if (tape) dialogue.montant->setText(QString::fromStdString(texte(*tape)).replace(u'.', u','));
            return int(QDialog::Accepted);
        });
        if (recu > solde) q.cliquer(QStringLiteral("&Inscrire ") + argent(recu));
        q.cliquer(QMessageBox::Ok);
        const auto r = app::apercu::marquer_payee(nullptr, base(), f.id);
        ASSERT_TRUE(r.has_value()) << journal_;
        f.paye += recu;
        f.paye_le = AUJOURDHUI;
        noter("paiement de " + f.numero + " : " + texte(recu) + ", solde " + texte(f.solde()));
        const std::string ou = f.numero + " payée de " + texte(recu);
        EXPECT_EQ(r->reste, decimal(f.solde())) << ou << journal_;
        const std::vector<app::Boite> boites = q.boites();
        ASSERT_FALSE(boites.empty()) << ou;
        if (recu > solde) {
            EXPECT_EQ(boites.front().texte.section(u'\n', 0, 0),
                      QStringLiteral("Le solde est de %1 : inscrire %2, dont %3 à rembourser?")
                          .arg(argent(solde), argent(recu), argent(recu - solde)))
                << ou;
        }
        const QString dit = boites.back().texte;
        if (f.solde() < 0)
            EXPECT_TRUE(dit.endsWith(argent(-f.solde()) + QStringLiteral(" à rembourser au client."))) << ou << "\n" << dit.toStdString();
        else if (f.solde() == 0)
            EXPECT_EQ(dit, QStringLiteral("Facture marquée payée — le tampon est sur le document.")) << ou;
        else
            EXPECT_EQ(dit, QStringLiteral("Paiement inscrit — il reste %1 à recevoir.").arg(argent(f.solde()))) << ou;
    }

    // The list's « Note de crédit… » on the invoice, issued in the editor:
    // it credits all the invoice bore.
    void crediter(Facture& f) {
        OngletFactures onglet(base());
        std::int64_t note = 0;
        {
            test::DemandesScriptees q;
            note = test::brouillon_par_la_liste(onglet, f.id, &OngletFactures::note_credit_sel);
            for (const app::Boite& b : q.boites()) ADD_FAILURE() << f.numero << " : " << b.texte.toStdString();
        }
        ASSERT_NE(note, 0) << f.numero << journal_;
        {
            app::editeur::EditeurFacture e(base(), note);
            test::finaliser_dans_l_editeur(e);
        }
        const auto l = base().premiere("SELECT numero, total FROM facture WHERE id=?", {note});
        ASSERT_TRUE(l.has_value());
        EXPECT_EQ((*l)[1].decimal(), decimal(f.total)) << f.numero << journal_;
        f.notes.emplace_back((*l)[0].texte(), f.total);
        noter("note de crédit " + (*l)[0].texte() + " de " + f.numero + ", solde " + texte(f.solde()));
    }

    // The dashboard's figures of today.
    void verifier_tableau(const std::string& quand) {
        const Tableau t = tableau(factures_);
        const factures::TableauBord tb = factures::tableau_bord(base());
        const std::string ou = "tableau de bord " + quand;
        EXPECT_EQ(tb.a_recevoir, decimal(t.a_recevoir)) << ou << " à recevoir" << journal_;
        EXPECT_EQ(tb.en_retard, decimal(t.en_retard)) << ou << " en retard" << journal_;
        EXPECT_EQ(tb.nb_retard, t.nb_retard) << ou << " nombre en retard" << journal_;
        EXPECT_EQ(tb.facture_annee, decimal(t.facture_annee)) << ou << " facturé" << journal_;
    }

    // What the invoice's page says under its total: each credit note and the
    // payments taken off, then what is left or owed back, as a positive amount.
    void verifier_page(const Facture& f) {
        const QStringList c = cellules(app::apercu::construire_html(base(), f.id));
        const std::string ou = "page de " + f.numero;
        const bool montre = !f.notes.empty() || f.solde() < 0;
        EXPECT_EQ(apres(c, QStringLiteral("TOTAL")), argent_papier(f.total)) << ou;
        for (const auto& [numero, total] : f.notes) {
            const auto ligne = std::find_if(c.begin(), c.end(), [&](const QString& x) {
                return x.startsWith(QString::fromStdString("Note de crédit " + numero + " du "));
            });
            EXPECT_TRUE(ligne != c.end() && std::next(ligne) != c.end() && *std::next(ligne) == QString::fromStdString(texte(-total)))
                << ou << " : " << numero << "\n" << c.join(u'|').toStdString();
        }
        EXPECT_EQ(apres(c, QStringLiteral("Paiements reçus")),
                  montre && f.paye != 0 ? std::optional(QString::fromStdString(texte(-f.paye))) : std::nullopt)
            << ou << "\n" << c.join(u'|').toStdString();
        EXPECT_EQ(apres(c, QStringLiteral("À rembourser au client")),
                  f.solde() < 0 ? std::optional(argent_papier(-f.solde())) : std::nullopt)
            << ou << "\n" << c.join(u'|').toStdString();
        EXPECT_EQ(apres(c, QStringLiteral("Solde")),
                  montre && f.solde() >= 0 ? std::optional(argent_papier(f.solde())) : std::nullopt)
            << ou << "\n" << c.join(u'|').toStdString();
    }

    // Every figure the windows show of receivables, once the seed is lived.
    void verifier_fenetres() {
        const Tableau t = tableau(factures_);
        ouvrir();
        ASSERT_TRUE(fen->_lbl_stats());
        const QString bande = fen->_lbl_stats()->text();
        for (const QString& morceau :
             {QStringLiteral("Facturé 2026 : <b>%1</b>").arg(argent(t.facture_annee)),
              QStringLiteral("À recevoir : <b>%1</b>").arg(argent(t.a_recevoir)),
              QStringLiteral("En retard : <b>%1</b> (%2)").arg(argent(t.en_retard)).arg(t.nb_retard)})
            EXPECT_TRUE(bande.contains(morceau)) << morceau.toStdString() << "\n" << bande.toStdString() << journal_;

        std::vector<std::int64_t> retard_30, lus;
        for (const Facture& f : factures_)
            if (f.due() && !f.echeance.empty() && f.echeance <= jour(-30)) retard_30.push_back(f.id);
        for (const moteur::bd::Ligne& l : moteur::a_faire::factures_en_retard(base())) lus.push_back(l["id"].entier());
        std::sort(retard_30.begin(), retard_30.end());
        std::sort(lus.begin(), lus.end());
        EXPECT_EQ(lus, retard_30) << "à faire : factures en retard de 30 jours" << journal_;

        OngletFactures onglet(base());
        for (const Facture& f : factures_) {
            const int r = test::rangee_du_document(*onglet.tbl(), f.id);
            if (r < 0) continue;  // last year's, outside the list's period
            const std::string ou = "liste, " + f.numero;
            EXPECT_EQ(onglet.tbl()->item(r, 0)->data(app::onglets::ROLE_STATUT).toString().toStdString(), f.etat()) << ou;
            const QString statut = onglet.tbl()->item(r, 6)->text();
            const QString rembourser = QStringLiteral("à rembourser %1").arg(argent(-f.solde()));
            EXPECT_EQ(statut.endsWith(rembourser), f.solde() < 0) << ou << " : " << statut.toStdString();
            EXPECT_EQ(statut.contains(QStringLiteral("rembourser")), f.solde() < 0) << ou << " : " << statut.toStdString();
        }

        for (const auto& ligne : moteur::rapport_listes::_lignes_clients(base(), false)) {
            const std::string nom = std::get<std::string>(ligne.at("nom"));
            Cents solde = 0, rembourser = 0, facture = 0;
            for (const Facture& f : factures_) {
                const auto rang = std::find(clients_.begin(), clients_.end(), f.client) - clients_.begin();
                if ("Client " + std::to_string(rang + 1) != nom) continue;
                (f.solde() > 0 ? solde : rembourser) += f.solde() > 0 ? f.solde() : -f.solde();
                facture += f.total - f.credite();
            }
            const std::string ou = "liste des clients, " + nom;
            EXPECT_EQ(std::get<Decimal>(ligne.at("solde")), decimal(solde)) << ou << " solde" << journal_;
            EXPECT_EQ(std::get<Decimal>(ligne.at("a_rembourser")), decimal(rembourser)) << ou << " à rembourser" << journal_;
            EXPECT_EQ(std::get<Decimal>(ligne.at("total_facture")), decimal(facture)) << ou << " facturé" << journal_;
        }

        // On paper, what is owed back.
        for (const Facture& f : factures_) {
            if (f.solde() >= 0) continue;
            const std::filesystem::path pdf = chemin(f.numero + ".pdf");
            app::apercu::ApercuFacture(base(), f.id)._ecrire_pdf(pdf);
            const std::string papier = test::texte_pdf(pdf);
            const auto ici = papier.find("À rembourser au client");
            const auto montant = ici == std::string::npos ? ici : papier.find(texte(-f.solde()) + " $", ici);
            EXPECT_NE(montant, std::string::npos) << f.numero << "\n" << papier;
        }
    }

    // A company's few clients and invoices, then payments and credit notes
    // at random; every figure checked after each.
    void vivre() {
        for (int i = 0, n = static_cast<int>(entier(1, 3)); i < n; ++i) clients_.push_back(client("Client " + std::to_string(i + 1)));
        for (int i = 0, n = static_cast<int>(entier(2, 6)); i < n; ++i) emettre();
        verifier_tableau("après les émissions");
        for (int pas = 0, n = static_cast<int>(entier(3, 12)); pas < n && !HasFailure(); ++pas) {
            std::vector<std::int64_t> dues, a_crediter;
            for (const Facture& f : factures_) {
                if (f.due()) dues.push_back(f.id);
                if (f.notes.empty() && f.emission >= "2026-01-01") a_crediter.push_back(f.id);
            }
            if (dues.empty() && a_crediter.empty()) break;
            Facture& f = facture(!a_crediter.empty() && (dues.empty() || chance(5)) ? parmi(a_crediter) : parmi(dues));
            // Credited once at most, from the list of this year's documents.
            const bool a_crediter_ici = f.notes.empty() && f.emission >= "2026-01-01";
            if (a_crediter_ici && (!f.due() || chance(5))) crediter(f);
            else payer(f);
            verifier_tableau("après le pas " + std::to_string(pas + 1));
            verifier_page(f);
        }
        for (const Facture& f : factures_) verifier_page(f);
        verifier_fenetres();
    }

    std::mt19937_64 hasard_;
    std::vector<std::int64_t> clients_;
    std::vector<Facture> factures_;
    std::string journal_;
};

TEST_P(TropPercuAuHasard, CeQuiEstARembourserNeReduitJamaisCeQuiEstDu) {
    SCOPED_TRACE("graine " + std::to_string(GetParam()));
    vivre();
    if (std::getenv("ZELO_TROP_PERCU_JOURNAL")) std::printf("graine %u :%s\n", GetParam(), journal_.c_str());
}

INSTANTIATE_TEST_SUITE_P(Graines, TropPercuAuHasard,
                         ::testing::ValuesIn(test::graines_demandees("ZELO_TROP_PERCU_GRAINES", {1, 2, 3, 4, 5, 6})));

}  // namespace
