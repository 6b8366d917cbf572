/*
 * Builds a small company on disk for the harness to work on, then judges whether its base is still
 * whole. `preparer` makes the base, `activer_coffre` adds a vault, and `ouvrir` opens the base
 * whether it is encrypted or not. `verifier_base` reads it back and returns one French sentence
 * per fault, an empty list meaning that none was found. Documents and expenses carry a marker
 * giving the number of lines they should have, so that one written halfway can be told from a
 * short one.
 */
#include "entreprise.h"

#include "traces.h"

#include "moteur/commun/decimal.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/documents/taxes.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <map>
#include <set>

namespace fs = std::filesystem;
using moteur::Decimal;
namespace bd = moteur::bd;

namespace pannes {

namespace {

// Followed by a number, as in "lignes:3". `marque_lignes` and `lignes_marquees` both rely on it.
constexpr std::string_view MARQUE = "lignes:";

struct NomTravail {
    Travail travail;
    std::string_view nom;
};

// One table serves both directions. A new `Travail` needs its row here, or `nom` answers "?" and
// `travail_nomme` cannot find it.
constexpr NomTravail NOMS[] = {
    {Travail::Brouillons, "brouillons"}, {Travail::Emission, "emission"}, {Travail::Paiements, "paiements"},
    {Travail::Depenses, "depenses"},     {Travail::Copie, "copie"},         {Travail::Sauvegarde, "sauvegarde"},
    {Travail::Chiffrement, "chiffrement"}, {Travail::Restauration, "restauration"}, {Travail::Coffre, "coffre"},
    {Travail::Paquet, "paquet"},
};

// Lines or tax rows of every document: how many, and their amounts added.
struct Cumul {
    std::int64_t nombre = 0;
    Decimal somme;
};

// The query must give the owner's id first and the amount second. Rows (4, 10.00) and (4, 5.50)
// become one entry for 4, with 2 rows and a sum of 15.50. An id without rows has no entry, so
// callers have to allow for its absence.
std::map<std::int64_t, Cumul> cumuls(bd::Connexion& conn, const char* sql) {
    std::map<std::int64_t, Cumul> par_id;
    conn.pour_chaque(sql, {}, [&](const bd::Ligne& l) {
        Cumul& c = par_id[l[0].entier()];
        ++c.nombre;
        c.somme += l[1].decimal();
    });
    return par_id;
}

std::string doc(const bd::Ligne& l) { return "document " + l["id"].texte() + " (" + l["statut"].texte() + ")"; }

void verifier_integrite(bd::Connexion& conn, std::vector<std::string>& fautes) {
    // SQLite answers with the single row "ok" when it finds nothing; otherwise the first problem
    // is reported.
    const std::string verdict = conn.valeur("PRAGMA quick_check").texte();
    if (verdict != "ok") fautes.push_back("quick_check : " + verdict);
    if (conn.premiere("PRAGMA foreign_key_check")) fautes.push_back("une référence pointe vers une ligne absente");
}

// Columns that an issued document must have filled; each empty one is reported by name.
void verifier_gelees(const bd::Ligne& f, std::vector<std::string>& fautes) {
    for (const char* colonne : {"numero", "sequence", "serie", "date_emission", "emis_le", "regime_fige",
                                "no_tps_fige", "no_tvq_fige", "langue_figee", "texte_pied_fige", "sous_total",
                                "total_taxes", "total"}) {
        if (f[colonne].texte().empty()) fautes.push_back(doc(f) + " émis sans " + colonne);
    }
    // The series is the year of issue: "2026-08-06" requires "2026".
    if (f["serie"].texte() != f["date_emission"].texte().substr(0, 4))
        fautes.push_back(doc(f) + " : série hors de l'année d'émission");
}

void verifier_documents(bd::Connexion& conn, std::vector<std::string>& fautes) {
    // Lines, taxes and payments are each read once and grouped, rather than queried again for each
    // document.
    const auto lignes = cumuls(conn, "SELECT facture_id, montant FROM ligne_facture");
    const auto taxes = cumuls(conn, "SELECT facture_id, montant FROM facture_taxe");
    const auto paiements = cumuls(conn, "SELECT facture_id, montant FROM paiement");
    // Each issued document must hold one frozen row per tax in the table, which is two after
    // `preparer`.
    const std::int64_t taxes_en_vigueur = conn.valeur("SELECT COUNT(*) FROM taxe").entier();
    std::set<std::int64_t> documents;
    conn.pour_chaque("SELECT * FROM facture", {}, [&](const bd::Ligne& f) {
        const std::int64_t id = f["id"].entier();
        documents.insert(id);
        // A document without rows counts as zero rows and a zero sum, so a missing set of lines is
        // compared like any other number.
        const Cumul l = lignes.contains(id) ? lignes.at(id) : Cumul{};
        const Cumul t = taxes.contains(id) ? taxes.at(id) : Cumul{};
        const Cumul p = paiements.contains(id) ? paiements.at(id) : Cumul{};
        const auto attendues = lignes_marquees(f["note_interne"]);
        if (!attendues) {
            fautes.push_back(doc(f) + " sans son en-tête : écrit à moitié");
        } else if (l.nombre != *attendues) {
            fautes.push_back(doc(f) + " : " + std::to_string(l.nombre) + " lignes sur " + std::to_string(*attendues));
        }
        const std::string statut = f["statut"].texte();
        // A draft has nothing frozen yet: it must have no tax rows and no payments, and the checks
        // on totals do not apply to it.
        if (statut == "brouillon") {
            if (t.nombre != 0) fautes.push_back(doc(f) + " : taxes figées sur un brouillon");
            if (p.nombre != 0) fautes.push_back(doc(f) + " : paiement sur un brouillon");
            return;
        }
        verifier_gelees(f, fautes);
        if (t.nombre != taxes_en_vigueur) {
            fautes.push_back(doc(f) + " : " + std::to_string(t.nombre) + " lignes de taxes sur " +
                             std::to_string(taxes_en_vigueur));
        }
        // Amounts are compared exactly. Lines of 60 and 40 with tax rows of 5.00 and 9.98 require
        // a subtotal of 100, taxes of 14.98 and a total of 114.98.
        const Decimal sous_total = f["sous_total"].decimal();
        if (sous_total != l.somme) fautes.push_back(doc(f) + " : sous-total différent de ses lignes");
        if (f["total_taxes"].decimal() != t.somme) fautes.push_back(doc(f) + " : taxes différentes de leurs lignes");
        if (f["total"].decimal() != sous_total + t.somme) fautes.push_back(doc(f) + " : total incohérent");
        if (f["type_doc"].texte() != "facture") {
            if (p.nombre != 0) fautes.push_back(doc(f) + " : paiement sur un document qui n'est pas une facture");
            return;
        }
        // An overpayment also settles the invoice. For a total of 100, payments of 60 make "payee"
        // a fault; payments of 60 and 40 make "emise" one.
        const bool acquittee = p.somme >= f["total"].decimal();
        if (statut == "payee" && !acquittee) fautes.push_back(doc(f) + " payée sans paiement complet");
        // Without the test on the number of payments, an invoice totalling zero would be reported:
        // its sum of 0 already reaches the total though nobody paid.
        if (statut == "emise" && acquittee && p.nombre > 0) fautes.push_back(doc(f) + " réglée mais encore due");
    });
    // The loop above starts from documents, so a payment whose document is gone would not be seen
    // there.
    for (const auto& [id, p] : paiements) {
        if (!documents.contains(id)) fautes.push_back("paiement d'un document absent " + std::to_string(id));
    }
    if (conn.valeur("SELECT COUNT(*) FROM paiement WHERE montant <= 0 OR date_paiement IS NULL").entier() != 0)
        fautes.push_back("paiement sans montant ou sans date");
}

// For each type and year, the n issued documents must be numbered 1 to n. Numbers 1, 2, 4 give n =
// 3 and a maximum of 4: a gap. Numbers 1, 2, 2 give two distinct values for three documents: a
// duplicate, and also a gap since the maximum is 2.
void verifier_numeros(bd::Connexion& conn, std::vector<std::string>& fautes) {
    conn.pour_chaque(
        "SELECT type_doc, serie, COUNT(*), COUNT(DISTINCT sequence), COUNT(DISTINCT numero), MIN(sequence), "
        "MAX(sequence) FROM facture WHERE statut <> 'brouillon' GROUP BY type_doc, serie",
        {}, [&](const bd::Ligne& s) {
            const std::string serie = s[0].texte() + " " + s[1].texte();
            const std::int64_t n = s[2].entier();
            if (s[3].entier() != n || s[4].entier() != n) fautes.push_back("série " + serie + " : numéro en double");
            if (s[5].entier() != 1 || s[6].entier() != n) {
                fautes.push_back("série " + serie + " : trou dans la numérotation (" + s[5].texte() + " à " +
                                 s[6].texte() + " pour " + std::to_string(n) + ")");
            }
        });
}

void verifier_depenses(bd::Connexion& conn, std::vector<std::string>& fautes) {
    const auto lignes = cumuls(conn, "SELECT depense_id, montant FROM depense_ligne");
    conn.pour_chaque("SELECT id, description, montant_total FROM depense", {}, [&](const bd::Ligne& d) {
        const std::string quoi = "dépense " + d[0].texte();
        const auto attendues = lignes_marquees(d[1]);
        const auto it = lignes.find(d[0].entier());
        const Cumul l = it == lignes.end() ? Cumul{} : it->second;
        if (!attendues) {
            fautes.push_back(quoi + " sans sa description : écrite à moitié");
        } else if (l.nombre != *attendues) {
            // The amounts are compared only when the number of lines is right, so an expense cut
            // short gives one fault and not two.
            fautes.push_back(quoi + " : " + std::to_string(l.nombre) + " lignes sur " + std::to_string(*attendues));
        } else if (l.somme != d[2].decimal()) {
            fautes.push_back(quoi + " : ventilation différente du total");
        }
    });
}

}  // namespace

std::string nom(Travail travail) {
    for (const auto& n : NOMS) {
        if (n.travail == travail) return std::string(n.nom);
    }
    return "?";
}

// The inverse of `nom`, by exact text; an unknown name gives no value, and the caller decides what
// to do.
std::optional<Travail> travail_nomme(std::string_view nom) {
    for (const auto& n : NOMS) {
        if (n.nom == nom) return n.travail;
    }
    return std::nullopt;
}

std::string marque_lignes(std::int64_t n) { return std::string(MARQUE) + std::to_string(n); }

// Reads back what `marque_lignes` wrote: "lignes:3" gives 3. A text without the prefix, or with
// something other than a number after it, gives no value, which the checks report as a row written
// halfway.
std::optional<std::int64_t> lignes_marquees(const bd::Valeur& marque) {
    const std::string texte = marque.texte();
    if (!texte.starts_with(MARQUE)) return std::nullopt;
    const auto n = Decimal::lire(texte.substr(MARQUE.size()));
    if (!n) return std::nullopt;
    return n->en_entier();
}

// The migrations come before the inserts, which need their tables. The version is marked only
// after the commit.
void preparer(const Entreprise& entreprise) {
    fs::create_directories(entreprise.dossier);
    bd::Connexion conn = bd::connexion(entreprise.base());
    moteur::migrations_moteur::appliquer_migrations(conn);
    conn.executer(
        "INSERT INTO emetteur (nom_legal, nom_commercial, regime, no_tps, no_tvq, texte_pied, langue_defaut) "
        "VALUES ('Atelier Pannes inc.', 'Atelier Pannes', 'inscrit', '123456789 RT0001', '1234567890 TQ0001', "
        "'Merci!', 'fr')");
    namespace taxes = moteur::taxes;
    taxes::creer_taxe(conn, "TPS", "TPS", 1, "pannes");
    taxes::creer_taxe(conn, "TVQ", "TVQ", 2, "pannes");
    taxes::saisir_taux(conn, "TPS", Decimal(5), "sous_total", "2020-01-01", std::nullopt, "pannes");
    // The rate is read from text because 9.975 has no exact binary form.
    taxes::saisir_taux(conn, "TVQ", Decimal::depuis_texte("9.975"), "sous_total", "2020-01-01", std::nullopt,
                       "pannes");
    conn.executer("INSERT INTO client (nom, langue) VALUES ('Client Pannes', 'fr')");
    moteur::config::ecrire(conn, "sauvegarde", moteur::Json{{"dossier", entreprise.paquets().string()}});
    conn.commit();
    moteur::demarrage::marquer_version(conn, moteur::chemins::VERSION);
}

// The vault must exist before it can be unlocked, and both steps use the same password. The two
// results are returned together, for callers that later need either secret.
SecretsCoffre activer_coffre(const Entreprise& entreprise) {
    SecretsCoffre s;
    s.secours = moteur::coffre::creer(std::string(MOT_DE_PASSE), entreprise.dossier);
    s.maitre = moteur::coffre::deverrouiller(MOT_DE_PASSE, std::nullopt, entreprise.dossier).value();
    return s;
}

// The file itself decides, not the caller: a key given for a base that is still plain is left
// unused. The same call thus works on either side of an encryption.
bd::Connexion ouvrir(const fs::path& base, const std::optional<std::string>& cle) {
    if (moteur::bd::est_chiffree(base)) return bd::connexion(base, false, cle);
    return bd::connexion(base);
}

std::vector<std::string> verifier_base(bd::Connexion& conn) {
    std::vector<std::string> fautes;
    verifier_integrite(conn, fautes);
    // A damaged base stops here, since the checks that follow read its tables and their findings
    // would mean little.
    if (!fautes.empty()) return fautes;
    verifier_documents(conn, fautes);
    verifier_numeros(conn, fautes);
    verifier_depenses(conn, fautes);
    return fautes;
}

}  // namespace pannes
