/*
 * Fills a new database with the history of an invented company, ending on AUJOURDHUI, mostly
 * through the program's own functions for taxes, invoices, payments, expenses and closings.
 * generer runs the steps in order: company, clients and catalogue first, since the documents draw
 * their ids from them, then documents and payments, suppliers, expenses, recurring templates, and
 * the year closings last. One Hasard, started from a number that depends on the scale, goes
 * through the steps, so adding or moving a draw changes the data drawn after it. Histoire also
 * moves the program's clock along with the days it writes; generer releases it at the end.
 */
#include "generateur.h"
#include "hasard.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/depenses.h"
#include "moteur/fiches/notes_client.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <optional>
#include <queue>
#include <vector>

namespace fs = std::filesystem;
using moteur::Decimal;
namespace bd = moteur::bd;
namespace factures = moteur::factures;

namespace banc {

namespace {

constexpr int DOCUMENTS_PAR_AN = 5000;
constexpr int DEPENSES_PAR_AN = 1000;
constexpr int NB_FOURNISSEURS = 60;
constexpr int LIGNES_MAX = 30;
constexpr int MODELES_RECURRENTS = 12;
constexpr int TAILLE_LOGO = 24 * 1024;

// A company that lasted gathered more clients and a longer catalogue.
int nb_clients(const Echelle& e) { return 1500 + 500 * e.annees; }
// 500 articles at S, 1400 at L. Histoire calls this again to bound the article ids it draws, so
// the catalogue must hold exactly this many.
int nb_articles(const Echelle& e) { return 400 + 100 * e.annees; }

using banc::Hasard;

// Year first, so the dates compare in SQL as text in their calendar order.
std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

// Cents as an exact amount.
Decimal cents(std::int64_t n) { return (Decimal(n) / Decimal(100)).quantize(-2); }

// Used for the expenses and for the payments of invoices.
const std::array<const char*, 4> METHODES = {"Interac", "Chèque", "Virement bancaire", "Visa"};

// A logo of the size a small company's scanned one has; the bytes only
// weigh, nothing renders them here.
void poser_logo(bd::Connexion& conn, Hasard& h) {
    // Parentheses, not braces: this is a size, 24 KiB, and not a first byte. The cast below
    // follows whatever byte type Octets holds.
    bd::Octets octets(TAILLE_LOGO);
    for (auto& c : octets) c = static_cast<std::remove_reference_t<decltype(c)>>(h.entier(0, 255));
    const std::int64_t id = conn.executer("INSERT INTO logo_archive (donnees, mime) VALUES (?, 'image/png')",
                                          {bd::Valeur(octets)})
                                .dernier_id;
    // The settings keep the id of the archived row, not the image, so the insert comes first.
    moteur::config::ecrire(conn, "logo", moteur::Json{{"logo_id", id}});
}

// The two taxes are created before their rates, which name them by code. The rates start in 2000,
// well before the first document, so a single rate for each tax covers the whole history.
void preparer_entreprise(bd::Connexion& conn, Hasard& h) {
    conn.executer(
        "INSERT INTO emetteur (nom_legal, nom_commercial, regime, no_tps, no_tvq, texte_pied, langue_defaut, "
        "conditions_paiement) VALUES ('Atelier Banc d''essai inc.', 'Atelier Banc d''essai', 'inscrit', "
        "'123456789 RT0001', '1234567890 TQ0001', 'Merci de votre confiance.', 'fr', 'Net 30')");
    moteur::taxes::creer_taxe(conn, "TPS", "TPS", 1, "banc");
    moteur::taxes::creer_taxe(conn, "TVQ", "TVQ", 2, "banc");
    moteur::taxes::saisir_taux(conn, "TPS", Decimal(5), "sous_total", "2000-01-01", std::nullopt, "banc");
    moteur::taxes::saisir_taux(conn, "TVQ", Decimal::depuis_texte("9.975"), "sous_total", "2000-01-01", std::nullopt,
                               "banc");
    poser_logo(conn, h);
    conn.commit();
}

// Clients, three in a hundred exempt from the taxes; one in five has notes
// in its journal and one in ten a permanent note.
void creer_clients(bd::Connexion& conn, Hasard& h, int nombre) {
    static const std::array<const char*, 8> prenoms = {"Marie", "Jean", "Sophie", "Luc",
                                                        "Isabelle", "Marc", "Julie", "François"};
    static const std::array<const char*, 8> familles = {"Tremblay", "Gagnon", "Roy", "Côté",
                                                         "Bouchard", "Gauthier", "Morin", "Lavoie"};
    std::vector<bd::Parametres> lignes;
    // The number i ends the name and goes into the e-mail, which keeps clients apart although
    // there are just eight first names and eight family names.
    for (int i = 1; i <= nombre; ++i) {
        const std::string prenom = h.parmi(prenoms);
        const std::string famille = h.parmi(familles);
        const bool compagnie = h.chance(0.4);
        const bool exonere = h.chance(0.03);
        const std::string nom = compagnie ? "Entreprises " + famille + " " + std::to_string(i)
                                          : prenom + " " + famille + " " + std::to_string(i);
        lignes.push_back({nom, prenom, famille, compagnie ? bd::Valeur(nom) : bd::Valeur(),
                          compagnie ? "entreprise" : "particulier",
                          std::to_string(h.entier(1, 9999)) + " rue Principale, Québec (Québec)",
                          "client" + std::to_string(i) + "@exemple.ca", h.chance(0.9) ? "fr" : "en",
                          exonere ? 1 : 0,
                          exonere ? bd::Valeur("Bande autochtone — Loi sur les Indiens") : bd::Valeur()});
    }
    conn.executer_plusieurs(
        "INSERT INTO client (nom, prenom, nom_famille, compagnie, type_cli, adresse, courriel_affiche, langue, "
        "exonere, motif_exoneration) VALUES (?,?,?,?,?,?,?,?,?,?)",
        lignes);
    // Skips the rows the program keeps for itself. The loop then counts on the batch having taken
    // consecutive ids from here on, and un_client counts on this first id being 2.
    const std::int64_t premier = conn.valeur("SELECT MIN(id) FROM client WHERE systeme IS NULL").entier();
    for (std::int64_t id = premier; id < premier + nombre; ++id) {
        // Drawn before the `continue` below, so a client can have a permanent note without any
        // note in the journal.
        if (h.chance(0.1)) moteur::notes_client::ecrire_a_savoir(conn, id, "Préfère être joint le matin.");
        if (!h.chance(0.2)) continue;
        // Counts down, so the last note added is n° 1.
        for (std::int64_t n = h.entier(1, 4); n > 0; --n) {
            moteur::notes_client::ajouter(conn, id, "Appel du client, suivi n° " + std::to_string(n) + ".");
        }
    }
    conn.commit();
}

// The catalogue: mostly taxable, some zero-rated and some exempt articles.
void creer_articles(bd::Connexion& conn, Hasard& h, int nombre) {
    static const std::array<const char*, 4> unites = {"unité", "heure", "mètre", "boîte"};
    std::vector<bd::Parametres> lignes;
    for (int i = 1; i <= nombre; ++i) {
        const double tirage = h.reel();
        // One draw decides between the three: below 0.9 taxable, from 0.9 to 0.95 zero-rated, the
        // rest exempt, so about 90, 5 and 5 in a hundred.
        const char* nature = tirage < 0.9 ? "taxable" : tirage < 0.95 ? "detaxee" : "exoneree";
        // Codes start at ART-1001. The elements of a braced list are evaluated from left to right,
        // so the draws keep a fixed order. Price and cost are drawn independently, 2.50 to 500.00
        // and 1.00 to 200.00, and the cost can be the higher of the two.
        lignes.push_back({"ART-" + std::to_string(1000 + i), "Article " + std::to_string(i),
                          "Article de catalogue numéro " + std::to_string(i), h.chance(0.7) ? "produit" : "service",
                          h.parmi(unites), cents(h.entier(250, 50000)), cents(h.entier(100, 20000)), nature});
    }
    conn.executer_plusieurs(
        "INSERT INTO article (code, libelle_court, description, type_art, unite, prix_unitaire, prix_coutant, nature) "
        "VALUES (?,?,?,?,?,?,?,?)",
        lignes);
    conn.commit();
}

// The sixty suppliers are expected at ids 2 to 61, after the one already there; creer_depenses
// draws from that range, so it must run after this.
void creer_fournisseurs(bd::Connexion& conn) {
    std::vector<bd::Parametres> lignes;
    for (int i = 1; i <= NB_FOURNISSEURS; ++i) {
        lignes.push_back({"Fournisseur " + std::to_string(i), "fournisseur" + std::to_string(i) + "@exemple.ca"});
    }
    conn.executer_plusieurs("INSERT INTO fournisseur (nom, courriel) VALUES (?,?)", lignes);
    conn.commit();
}

// Supplier invoices spread evenly over the history, with the taxes printed on
// them; one in five split over two categories.
void creer_depenses(bd::Connexion& conn, Hasard& h, const QDate& debut, const QDate& fin, int nombre) {
    static const std::array<const char*, 6> categories = {"Fournitures", "Loyer", "Frais de véhicule",
                                                         "Téléphone et Internet", "Sous-traitance",
                                                         "Logiciels et abonnements"};
    // Both ends count, hence the + 1.
    const std::int64_t jours = debut.daysTo(fin) + 1;
    for (int i = 0; i < nombre; ++i) {
        // Multiplies before dividing, to spread the expenses over the days. With 365 days and 1000
        // expenses, i = 2 gives 730 / 1000 = 0, the first day, and i = 999 gives 364, the last; i
        // stays under `nombre`, so the date never passes `fin`.
        const QDate jour = debut.addDays(static_cast<std::int64_t>(i) * jours / nombre);
        const Decimal avant_taxes = cents(h.entier(500, 200000));
        // Each tax is taken on the amount before taxes and rounded to the cent by itself: 200.00
        // gives 10.00 and 19.95, for a total of 229.95. The 9.975 is read from text because a
        // double cannot hold it exactly.
        const Decimal tps = (avant_taxes * Decimal(5) / Decimal(100)).quantize(-2);
        const Decimal tvq = (avant_taxes * Decimal::depuis_texte("9.975") / Decimal(100)).quantize(-2);
        moteur::depenses::Details details;
        details.fournisseur_id = 1 + h.entier(1, NB_FOURNISSEURS);  // 1 is "Divers"
        details.no_facture = "F-" + std::to_string(100000 + i);
        details.description = "Achat " + std::to_string(i + 1);
        details.categorie = h.parmi(categories);
        details.tps_payee = tps;
        details.tvq_payee = tvq;
        details.methode = h.parmi(METHODES);
        const Decimal total = avant_taxes + tps + tvq;
        const std::int64_t id = moteur::depenses::creer_depense(conn, iso(jour), total, details);
        if (h.chance(0.2)) {
            // The second part is what remains, not another rounded half, so the two always add up
            // to the total: 229.95 splits into 114.97 and 114.98, in one order or the other.
            const Decimal part = (total / Decimal(2)).quantize(-2);
            moteur::depenses::ventiler(conn, id, {{std::string("Première partie"), h.parmi(categories), part},
                                                  {std::string("Seconde partie"), h.parmi(categories), total - part}});
        }
        // Commits by the thousand; the commit after the loop takes what is left.
        if ((i + 1) % 1000 == 0) conn.commit();
    }
    conn.commit();
}

// A payment waiting for its day: the whole balance when no amount is set.
struct PaiementPrevu {
    QDate date;
    std::int64_t facture_id = 0;
    std::optional<Decimal> montant;
    std::string methode;
    // Turned into "earlier first" by the std::greater of the queue. Equal dates fall back on the
    // invoice id, so the order of payments does not depend on how the heap is arranged.
    bool operator>(const PaiementPrevu& autre) const {
        return date != autre.date ? date > autre.date : facture_id > autre.facture_id;
    }
};

// The company's life, day after day: documents issued in the morning, and
// the payments of earlier invoices written on the day they come in.
class Histoire {
public:
    // Works out the same client and catalogue counts as generer passed to creer_clients and
    // creer_articles. Both dates belong to the history.
    Histoire(bd::Connexion& conn, Hasard& h, const Echelle& e, const QDate& debut, const QDate& fin)
        : conn_(conn), h_(h), clients_(nb_clients(e)), articles_(nb_articles(e)), debut_(debut), fin_(fin) {}

    // Spreads the documents over the days as creer_depenses does its expenses, and lets the
    // waiting payments in between them, so that both are written in the order of their dates.
    void emettre_documents(int nombre, std::ostream& journal) {
        const std::int64_t jours = debut_.daysTo(fin_) + 1;
        for (int i = 0; i < nombre; ++i) {
            const QDate jour = debut_.addDays(static_cast<std::int64_t>(i) * jours / nombre);
            // Stops at the day before: a payment due on `jour` itself waits until that day's
            // documents are issued.
            encaisser_jusqua(jour.addDays(-1));
            // 28800 seconds are eight hours: one document per second from 9:00:00 to 16:59:59,
            // then back to 9:00:00.
            moteur::horloge::fixer(QDateTime(jour, QTime(9, 0).addSecs(i % 28800)));
            emettre_un(jour);
            if ((i + 1) % 5000 == 0) journal << "  " << (i + 1) << " documents\n" << std::flush;
        }
        // Takes the payments due since the last document. Those dated after fin_ stay in the queue
        // and are never written, which leaves their invoices with a balance.
        encaisser_jusqua(fin_);
        conn_.commit();
    }

    // Monthly templates, a few of them due.
    void creer_modeles_recurrents() {
        for (int i = 0; i < MODELES_RECURRENTS; ++i) {
            // Ordinary drafts that never go through finaliser; the UPDATE makes them templates.
            // The next date falls from 10 days before the end of the history to 25 days after, so
            // some are already due.
            const std::int64_t id = brouillon("facture");
            conn_.executer("UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance=? WHERE id=?",
                           {iso(fin_.addDays(h_.entier(-10, 25))), id});
        }
        conn_.commit();
    }

private:
    // Regular clients come back: the first ones of the list buy far more often.
    std::int64_t un_client() {
        // Squaring the draw pulls it towards the start of the list: half of the draws, those under
        // 0.5, land in the first quarter. With 2000 clients, 0.5 gives 500, so id 502. The modulo
        // applies before the 2 is added and keeps the id at most clients_ + 1.
        const double r = h_.reel();
        return 2 + static_cast<std::int64_t>(r * r * clients_) % clients_;  // 1 is the occasional client
    }

    // Few lines most of the time, up to thirty: catalogue lines, sometimes
    // labour, now and then a zero-rated or exempt line typed by hand.
    int nb_lignes() {
        // An exponential draw of mean 2.5, cut to a whole number and added to 1: 0.5 gives 1 +
        // floor(1.73) = 2 lines, 0.9 gives 1 + floor(5.76) = 6. Taking 1 - r keeps a draw of 0
        // away from log(0) and gives one line. The cap applies before the conversion to int.
        const double n = 1 + std::floor(-std::log(1 - h_.reel()) * 2.5);
        return static_cast<int>(std::min<double>(n, LIGNES_MAX));
    }

    // Makes a draft with its lines and returns its id; emettre_un finalises it or cancels it,
    // creer_modeles_recurrents keeps it as a template. Out of a hundred lines, about 15 are
    // labour, 3 are typed by hand and 82 come from the catalogue.
    std::int64_t brouillon(const std::string& type_doc) {
        const std::int64_t id = factures::creer_brouillon(conn_, un_client(), type_doc);
        for (int n = nb_lignes(); n > 0; --n) {
            const double tirage = h_.reel();
            if (tirage < 0.15) {
                // Labour goes by quarter hours: 25 to 800 hundredths in steps of 25 make 0.50 to
                // 8.00 hours, at 75 an hour; `cents` serves here for a quantity.
                factures::ajouter_ligne(conn_, id, std::string("Main-d'œuvre"), cents(25 * h_.entier(2, 32)),
                                        Decimal(75));
            } else if (tirage < 0.18) {
                factures::ajouter_ligne(conn_, id, std::string("Livres et périodiques"), Decimal(h_.entier(1, 5)),
                                        cents(h_.entier(995, 8995)), h_.chance(0.5) ? "detaxee" : "exoneree");
            } else {
                // Gives no text and a zero price, just the article's id, from 1 to articles_,
                // which expects the catalogue to be numbered from 1.
                factures::ajouter_ligne(conn_, id, std::nullopt, Decimal(h_.entier(1, 10)), Decimal(), "taxable",
                                        1 + h_.entier(0, articles_ - 1));
            }
        }
        return id;
    }

    // A document of an older program, cancelled there and imported as it was.
    void annuler_ancien(std::int64_t id, const QDate& jour) {
        // This document does not pass through finaliser, so its totals are calculated here, and
        // its number, dates and status are written straight into the row. The ANC- numbers have
        // their own counter.
        factures::recalculer_totaux(conn_, id);
        ++anciens_annules_;
        conn_.executer("UPDATE facture SET statut='annulee', numero=?, date_emission=?, emis_le=? WHERE id=?",
                       {"ANC-" + std::to_string(anciens_annules_), iso(jour), iso(jour), id});
        conn_.commit();
    }

    // Issues one document: a draft, then either the old cancelled form, which stops there and
    // expects no payment, or finaliser. Credit notes and quotes get neither a due date nor a
    // payment.
    void emettre_un(const QDate& jour) {
        const std::string type_doc = type_au_hasard();
        const std::int64_t id = brouillon(type_doc);
        // Three years into the history the company moved from its older program.
        if (type_doc != "soumission" && jour < debut_.addYears(3) && h_.chance(0.004)) {
            annuler_ancien(id, jour);
            return;
        }
        if (type_doc == "facture") {
            conn_.executer("UPDATE facture SET condition_paiement='Net 30', date_echeance=? WHERE id=?",
                           {iso(jour.addDays(30)), id});
        }
        const factures::Emission e = factures::finaliser(conn_, id, iso(jour));
        // The payment is planned from the total finaliser returned, once the invoice is issued.
        if (type_doc == "facture") prevoir_paiement(id, jour, e.total);
    }

    std::string type_au_hasard() {
        // One draw for the three kinds: 1 in 100 a credit note, 3 in 100 a quote, the other 96 an
        // invoice.
        const double tirage = h_.reel();
        return tirage < 0.01 ? "note_credit" : tirage < 0.04 ? "soumission" : "facture";
    }

    // How an invoice gets paid: most within their terms (some in two parts),
    // a fifth late, one in a hundred never (a bad debt). Nothing is paid
    // after "today".
    void prevoir_paiement(std::int64_t id, const QDate& emission, const Decimal& total) {
        // The same draw settles both questions: under 0.01 never paid, from there to 0.81 paid
        // within 40 days, above it paid after 45 to 400 days.
        const double tirage = h_.reel();
        if (tirage < 0.01) return;
        const QDate date = emission.addDays(tirage < 0.81 ? h_.entier(0, 40) : h_.entier(45, 400));
        const std::string methode = h_.parmi(METHODES);
        if (h_.chance(0.15)) {
            // The second payment has no amount and so takes the balance, which spares it the odd
            // cent of the rounded half. It comes at least 5 days later, so the two never share a
            // date.
            prevus_.push({date, id, (total / Decimal(2)).quantize(-2), methode});
            prevus_.push({date.addDays(h_.entier(5, 20)), id, std::nullopt, methode});
        } else {
            prevus_.push({date, id, std::nullopt, methode});
        }
    }

    // Writes every payment due up to `jour` on its own date.
    void encaisser_jusqua(const QDate& jour) {
        while (!prevus_.empty() && prevus_.top().date <= jour) {
            // A copy, because top() refers to an element that pop() destroys.
            const PaiementPrevu p = prevus_.top();
            prevus_.pop();
            if (p.date > fin_) continue;
            // The clock shows the afternoon of the payment's own day while marquer_payee runs;
            // emettre_documents sets it again before its next document.
            moteur::horloge::fixer(QDateTime(p.date, QTime(16, 0)));
            factures::marquer_payee(conn_, p.facture_id, iso(p.date), p.methode, p.montant);
        }
    }

    bd::Connexion& conn_;
    Hasard& h_;
    const int clients_;
    const int articles_;
    const QDate debut_;
    const QDate fin_;
    // std::greater puts the earliest payment on top, where the default order would put the latest.
    std::priority_queue<PaiementPrevu, std::vector<PaiementPrevu>, std::greater<>> prevus_;
    int anciens_annules_ = 0;
};

// Every calendar year over before the last one is closed, as an accountant would.
void fermer_annees(bd::Connexion& conn, const QDate& debut, const QDate& aujourdhui) {
    // Oldest year first, and the current year stays open: a history from July 2024 to June 2025
    // closes 2024 alone, as a whole calendar year although it began in July. Runs after the
    // documents, payments and expenses of those years are written.
    for (int annee = debut.year(); annee < aujourdhui.year(); ++annee) {
        const std::string a = std::to_string(annee);
        moteur::fermeture::fermer(conn, a + "-01-01", a + "-12-31", std::string("Fin d'année"));
        conn.commit();
    }
}

}  // namespace

// S is one year with 5000 documents and 1000 expenses, L ten years with ten times as many of both;
// another name throws.
Echelle echelle(const std::string& nom) {
    if (nom == "S") return {"S", 1, DOCUMENTS_PAR_AN, DEPENSES_PAR_AN};
    if (nom == "L") return {"L", 10, 10 * DOCUMENTS_PAR_AN, 10 * DEPENSES_PAR_AN};
    throw std::invalid_argument("échelle inconnue : " + nom + " (S ou L)");
}

// Changes when either the generator's version or the highest migration does: versions 3 and 12
// would give "g3-s12".
std::string cle_cache() {
    return "g" + std::to_string(VERSION_GENERATEUR) + "-s" + std::to_string(moteur::migrations_moteur::version_max());
}

// A text that is not an ISO date gives an invalid QDate, not an exception.
QDate date_qt(const std::string& texte) { return QDate::fromString(QString::fromStdString(texte), Qt::ISODate); }

void generer(const fs::path& chemin, const Echelle& e, std::ostream& journal) {
    // Never adds to an existing file: the steps below count on ids that start from a new base.
    if (fs::exists(chemin)) throw std::runtime_error("la base existe déjà : " + chemin.string());
    const QDate aujourdhui = date_qt(AUJOURDHUI);
    // The day after the same date `annees` years earlier, so the history covers whole years with
    // both ends included: one year up to 2025-06-30 starts on 2024-07-01.
    const QDate debut = aujourdhui.addYears(-e.annees).addDays(1);
    Hasard h(0x5A3E10 + static_cast<std::uint64_t>(e.annees));

    bd::Connexion conn = bd::connexion(chemin);
    moteur::migrations_moteur::appliquer_migrations(conn);
    // Generation only: a crash here just means generating again.
    conn.executer("PRAGMA synchronous = OFF");
    // The rollback journal stays in memory during the generation, and a negative cache size counts
    // in KiB: 64 MiB.
    conn.executer("PRAGMA journal_mode = MEMORY");
    conn.executer("PRAGMA cache_size = -65536");

    preparer_entreprise(conn, h);
    creer_clients(conn, h, nb_clients(e));
    creer_articles(conn, h, nb_articles(e));
    journal << "Échelle " << e.nom << " : " << e.documents << " documents du " << iso(debut) << " au "
            << iso(aujourdhui) << "\n";
    Histoire histoire(conn, h, e, debut, aujourdhui);
    histoire.emettre_documents(e.documents, journal);
    creer_fournisseurs(conn);
    creer_depenses(conn, h, debut, aujourdhui, e.depenses);
    histoire.creer_modeles_recurrents();
    fermer_annees(conn, debut, aujourdhui);
    // Back to SQLite's default, a journal file deleted after each transaction.
    conn.executer("PRAGMA journal_mode = DELETE");
    moteur::horloge::liberer();
}

}  // namespace banc
