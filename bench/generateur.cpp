#include "generateur.h"

#include "moteur/bd.h"
#include "moteur/depenses.h"
#include "moteur/factures.h"
#include "moteur/fermeture.h"
#include "moteur/horloge.h"
#include "moteur/migrations_moteur.h"
#include "moteur/taxes.h"

#include <QDateTime>
#include <QTime>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;
using moteur::Decimal;
namespace bd = moteur::bd;
namespace factures = moteur::factures;

namespace banc {

namespace {

constexpr int DOCUMENTS_PAR_AN = 5000;
constexpr int DEPENSES_PAR_AN = 1000;
constexpr int NB_CLIENTS = 2000;
constexpr int NB_ARTICLES = 500;
constexpr int NB_FOURNISSEURS = 60;
constexpr int LIGNES_ARTICLE = 4;  // plus one line of labour: five lines a document
constexpr int MODELES_RECURRENTS = 12;

// A small deterministic generator (splitmix64): the same base on every machine.
class Hasard {
public:
    explicit Hasard(std::uint64_t graine) : etat_(graine) {}

    std::uint64_t suivant() {
        std::uint64_t z = (etat_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [bas, haut].
    std::int64_t entier(std::int64_t bas, std::int64_t haut) {
        return bas + static_cast<std::int64_t>(suivant() % static_cast<std::uint64_t>(haut - bas + 1));
    }
    double reel() { return static_cast<double>(suivant() >> 11) / 9007199254740992.0; }
    bool chance(double p) { return reel() < p; }
    template <typename T, std::size_t N>
    const T& parmi(const std::array<T, N>& choix) {
        return choix[static_cast<std::size_t>(entier(0, N - 1))];
    }

private:
    std::uint64_t etat_;
};

std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

// Cents as an exact amount.
Decimal cents(std::int64_t n) { return (Decimal(n) / Decimal(100)).quantize(-2); }

const std::array<const char*, 4> METHODES = {"Interac", "Chèque", "Virement bancaire", "Visa"};

void preparer_entreprise(bd::Connexion& conn) {
    conn.executer(
        "INSERT INTO emetteur (nom_legal, nom_commercial, regime, no_tps, no_tvq, texte_pied, langue_defaut, "
        "conditions_paiement) VALUES ('Atelier Banc d''essai inc.', 'Atelier Banc d''essai', 'inscrit', "
        "'123456789 RT0001', '1234567890 TQ0001', 'Merci de votre confiance.', 'fr', 'Net 30')");
    moteur::taxes::creer_taxe(conn, "TPS", "TPS", 1, "banc");
    moteur::taxes::creer_taxe(conn, "TVQ", "TVQ", 2, "banc");
    moteur::taxes::saisir_taux(conn, "TPS", Decimal(5), "sous_total", "2000-01-01", std::nullopt, "banc");
    moteur::taxes::saisir_taux(conn, "TVQ", Decimal::depuis_texte("9.975"), "sous_total", "2000-01-01", std::nullopt,
                               "banc");
    conn.commit();
}

void creer_clients(bd::Connexion& conn, Hasard& h) {
    static const std::array<const char*, 8> prenoms = {"Marie", "Jean", "Sophie", "Luc",
                                                        "Isabelle", "Marc", "Julie", "François"};
    static const std::array<const char*, 8> familles = {"Tremblay", "Gagnon", "Roy", "Côté",
                                                         "Bouchard", "Gauthier", "Morin", "Lavoie"};
    std::vector<bd::Parametres> lignes;
    for (int i = 1; i <= NB_CLIENTS; ++i) {
        const std::string prenom = h.parmi(prenoms);
        const std::string famille = h.parmi(familles);
        const bool compagnie = h.chance(0.4);
        const std::string nom = compagnie ? "Entreprises " + famille + " " + std::to_string(i)
                                          : prenom + " " + famille + " " + std::to_string(i);
        lignes.push_back({nom, prenom, famille, compagnie ? bd::Valeur(nom) : bd::Valeur(),
                          compagnie ? "entreprise" : "particulier",
                          std::to_string(h.entier(1, 9999)) + " rue Principale, Québec (Québec)",
                          "client" + std::to_string(i) + "@exemple.ca", h.chance(0.9) ? "fr" : "en"});
    }
    conn.executer_plusieurs(
        "INSERT INTO client (nom, prenom, nom_famille, compagnie, type_cli, adresse, courriel_affiche, langue) "
        "VALUES (?,?,?,?,?,?,?,?)",
        lignes);
    conn.commit();
}

void creer_articles(bd::Connexion& conn, Hasard& h) {
    static const std::array<const char*, 4> unites = {"unité", "heure", "mètre", "boîte"};
    std::vector<bd::Parametres> lignes;
    for (int i = 1; i <= NB_ARTICLES; ++i) {
        const double tirage = h.reel();
        const char* nature = tirage < 0.9 ? "taxable" : tirage < 0.95 ? "detaxee" : "exoneree";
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
    const std::int64_t jours = debut.daysTo(fin) + 1;
    for (int i = 0; i < nombre; ++i) {
        const QDate jour = debut.addDays(static_cast<std::int64_t>(i) * jours / nombre);
        const Decimal avant_taxes = cents(h.entier(500, 200000));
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
            const Decimal part = (total / Decimal(2)).quantize(-2);
            moteur::depenses::ventiler(conn, id, {{std::string("Première partie"), h.parmi(categories), part},
                                                  {std::string("Seconde partie"), h.parmi(categories), total - part}});
        }
        if ((i + 1) % 1000 == 0) conn.commit();
    }
    conn.commit();
}

std::int64_t un_client(Hasard& h) { return 1 + h.entier(1, NB_CLIENTS); }  // 1 is the occasional client

// A draft of five lines: four from the catalogue, one of labour.
std::int64_t brouillon(bd::Connexion& conn, Hasard& h, const std::string& type_doc) {
    const std::int64_t id = factures::creer_brouillon(conn, un_client(h), type_doc);
    for (int i = 0; i < LIGNES_ARTICLE; ++i) {
        factures::ajouter_ligne(conn, id, std::nullopt, Decimal(h.entier(1, 10)), Decimal(), "taxable",
                                h.entier(1, NB_ARTICLES));
    }
    factures::ajouter_ligne(conn, id, std::string("Main-d'œuvre"), cents(25 * h.entier(2, 32)), Decimal(75));
    return id;
}

// How an invoice gets paid: most within their terms (some in two parts),
// a fifth late, one in a hundred never. Nothing is paid after "today".
void payer(bd::Connexion& conn, Hasard& h, std::int64_t id, const QDate& emission, const QDate& aujourdhui) {
    const double tirage = h.reel();
    if (tirage < 0.01) return;
    const QDate date = emission.addDays(tirage < 0.81 ? h.entier(0, 40) : h.entier(45, 400));
    if (date > aujourdhui) return;
    const std::string methode = h.parmi(METHODES);
    if (h.chance(0.15)) {
        const Decimal moitie = (factures::solde(conn, id) / Decimal(2)).quantize(-2);
        factures::marquer_payee(conn, id, iso(date), methode, moitie);
        const QDate reste = date.addDays(h.entier(5, 20));
        if (reste > aujourdhui) return;
        factures::marquer_payee(conn, id, iso(reste), methode);
    } else {
        factures::marquer_payee(conn, id, iso(date), methode);
    }
}

std::string type_au_hasard(Hasard& h) {
    const double tirage = h.reel();
    return tirage < 0.01 ? "note_credit" : tirage < 0.04 ? "soumission" : "facture";
}

// Issues `nombre` documents spread evenly over the days of the history.
void emettre_documents(bd::Connexion& conn, Hasard& h, const QDate& debut, const QDate& fin, int nombre,
                       std::ostream& journal) {
    const std::int64_t jours = debut.daysTo(fin) + 1;
    for (int i = 0; i < nombre; ++i) {
        const QDate jour = debut.addDays(static_cast<std::int64_t>(i) * jours / nombre);
        const std::string type_doc = type_au_hasard(h);
        const std::int64_t id = brouillon(conn, h, type_doc);
        if (type_doc == "facture") {
            conn.executer("UPDATE facture SET condition_paiement='Net 30', date_echeance=? WHERE id=?",
                          {iso(jour.addDays(30)), id});
        }
        moteur::horloge::fixer(QDateTime(jour, QTime(9, 0).addSecs(i % 28800)));
        factures::finaliser(conn, id, iso(jour));
        if (type_doc == "facture") payer(conn, h, id, jour, fin);
        if ((i + 1) % 5000 == 0) journal << "  " << (i + 1) << " documents\n" << std::flush;
    }
    conn.commit();
}

// Monthly templates, a few of them due.
void creer_modeles_recurrents(bd::Connexion& conn, Hasard& h, const QDate& aujourdhui) {
    for (int i = 0; i < MODELES_RECURRENTS; ++i) {
        const std::int64_t id = brouillon(conn, h, "facture");
        conn.executer("UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance=? WHERE id=?",
                      {iso(aujourdhui.addDays(h.entier(-10, 25))), id});
    }
    conn.commit();
}

// Every calendar year over before the last one is closed, as an accountant would.
void fermer_annees(bd::Connexion& conn, const QDate& debut, const QDate& aujourdhui) {
    for (int annee = debut.year(); annee < aujourdhui.year(); ++annee) {
        const std::string a = std::to_string(annee);
        moteur::fermeture::fermer(conn, a + "-01-01", a + "-12-31", std::string("Fin d'année"));
        conn.commit();
    }
}

}  // namespace

Echelle echelle(const std::string& nom) {
    if (nom == "S") return {"S", 1, DOCUMENTS_PAR_AN, DEPENSES_PAR_AN};
    if (nom == "L") return {"L", 10, 10 * DOCUMENTS_PAR_AN, 10 * DEPENSES_PAR_AN};
    throw std::invalid_argument("échelle inconnue : " + nom + " (S ou L)");
}

std::string cle_cache() {
    return "g" + std::to_string(VERSION_GENERATEUR) + "-s" + std::to_string(moteur::migrations_moteur::version_max());
}

QDate date_qt(const std::string& texte) { return QDate::fromString(QString::fromStdString(texte), Qt::ISODate); }

void generer(const fs::path& chemin, const Echelle& e, std::ostream& journal) {
    if (fs::exists(chemin)) throw std::runtime_error("la base existe déjà : " + chemin.string());
    const QDate aujourdhui = date_qt(AUJOURDHUI);
    const QDate debut = aujourdhui.addYears(-e.annees).addDays(1);
    Hasard h(0x5A3E10 + static_cast<std::uint64_t>(e.annees));

    bd::Connexion conn = bd::connexion(chemin);
    moteur::migrations_moteur::appliquer_migrations(conn);
    // Generation only: a crash here just means generating again.
    conn.executer("PRAGMA synchronous = OFF");
    conn.executer("PRAGMA journal_mode = MEMORY");
    conn.executer("PRAGMA cache_size = -65536");

    preparer_entreprise(conn);
    creer_clients(conn, h);
    creer_articles(conn, h);
    journal << "Échelle " << e.nom << " : " << e.documents << " documents du " << iso(debut) << " au "
            << iso(aujourdhui) << "\n";
    emettre_documents(conn, h, debut, aujourdhui, e.documents, journal);
    creer_fournisseurs(conn);
    creer_depenses(conn, h, debut, aujourdhui, e.depenses);
    creer_modeles_recurrents(conn, h, aujourdhui);
    fermer_annees(conn, debut, aujourdhui);
    conn.executer("PRAGMA journal_mode = DELETE");
    moteur::horloge::liberer();
}

}  // namespace banc
