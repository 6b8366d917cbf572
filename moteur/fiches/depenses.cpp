/*
 * Stores supplier invoices with their optional split by category, and derives the totals, taxes
 * and cost shares drawn from them. Writes of an expense's header pass through verifier before
 * their SQL, and enregistrer_depense puts the list changes and the row under one savepoint,
 * resolving the supplier first because the row stores its id. On the reading side,
 * depenses_ventilees turns rows into parts that add up to each total; totaux_par_categorie sums
 * those parts, while au_cout reworks a copy of them without touching the database. The last
 * section lists the living categories through one shared SELECT prefix.
 */
#include "moteur/fiches/depenses.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/saisies.h"
#include "moteur/fiches/listes.h"

#include <algorithm>
#include <map>

namespace moteur::depenses {

namespace {

// Adds to the entry of that label, or opens one at the end. The linear search over a vector,
// rather than a sorted map, is what keeps the categories in order of first appearance.
void cumuler(TotauxCategories& totaux, const std::optional<std::string>& categorie, const Decimal& montant) {
    const std::string cle = libelle_categorie(categorie, SANS_CATEGORIE_TOTAUX);
    auto it = std::find_if(totaux.begin(), totaux.end(), [&](const auto& p) { return p.first == cle; });
    // The insertion may move the vector's storage, so the iterator must be taken again from insert
    // before it is used below.
    if (it == totaux.end()) it = totaux.insert(totaux.end(), {cle, Decimal(0)});
    it->second += montant;
}

// Shared by creation and rewriting. Presence is tested first because the checks after it
// dereference both optionals; an empty date counts as missing, a zero amount does not.
void verifier(const std::optional<std::string>& date_depense, const std::optional<Decimal>& montant_total,
              const Details& d) {
    if (!date_depense || date_depense->empty() || !montant_total) throw ErreurValidation("date et montant requis");
    saisies::date_iso(*date_depense, "Date de la dépense");
    saisies::montant(*montant_total, "Montant de la dépense");
    saisies::montant(d.tps_payee, "TPS payée");
    saisies::montant(d.tvq_payee, "TVQ payée");
    saisies::texte(d.fournisseur_texte, "Le fournisseur", saisies::LONGUEUR_NOM);
    saisies::texte(d.no_facture, "Le numéro de facture", saisies::LONGUEUR_LIGNE);
    saisies::texte(d.categorie, "La catégorie", saisies::LONGUEUR_NOM);
    saisies::texte(d.methode, "La méthode de paiement", saisies::LONGUEUR_NOM);
    saisies::texte(d.reference, "La référence", saisies::LONGUEUR_LIGNE);
    saisies::texte(d.description, "La description", saisies::LONGUEUR_TEXTE);
}

// The supplier's list step, then its id by exact name, else its name as text.
void resoudre_fournisseur(bd::Connexion& conn, const NomSaisi& saisi, Details& d) {
    // The list step comes before the lookup, so that a supplier just added under this name already
    // has an id to find.
    if (saisi.geste == GesteListe::reactiver) listes::reactiver(conn, "fournisseur", saisi.nom);
    if (saisi.geste == GesteListe::ajouter) listes::ajouter(conn, "fournisseur", saisi.nom);
    d.fournisseur_id = conn.valeur("SELECT id FROM fournisseur WHERE nom=?", {saisi.nom}).entier_opt();
    // Id and text exclude each other: a known name leaves only the id, an unknown one only the
    // text. Whatever the caller had put in the two fields is overwritten.
    d.fournisseur_texte = d.fournisseur_id ? std::nullopt : std::optional<std::string>(saisi.nom);
}

// Returns a name only when one was added, and it is the name ajouter reports, which can differ
// from the typed one when a look-alike was already in the list.
std::optional<std::string> resoudre_methode(bd::Connexion& conn, const NomSaisi& saisi) {
    if (saisi.geste == GesteListe::reactiver) listes::reactiver(conn, "methode_paiement", saisi.nom);
    if (saisi.geste == GesteListe::ajouter) return listes::ajouter(conn, "methode_paiement", saisi.nom);
    return std::nullopt;
}

}  // namespace

std::int64_t creer_depense(bd::Connexion& conn, const std::optional<std::string>& date_depense,
                           const std::optional<Decimal>& montant_total, const Details& d) {
    verifier(date_depense, montant_total, d);
    bd::Valeur categorie(d.categorie);
    // The supplier's default applies only when the category is absent. An empty text counts as a
    // category given and is stored as it is. With no such supplier row, the category stays NULL.
    if (!d.categorie && d.fournisseur_id) {
        if (const auto f = conn.premiere("SELECT categorie_defaut FROM fournisseur WHERE id=?", {*d.fournisseur_id}))
            categorie = (*f)[0];
    }
    return conn
        .executer("INSERT INTO depense (date_depense, fournisseur_id, fournisseur_texte, no_facture, description, "
                  "categorie, montant_total, tps_payee, tvq_payee, methode, reference) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                  {*date_depense, d.fournisseur_id, d.fournisseur_texte, d.no_facture, d.description, categorie,
                   *montant_total, d.tps_payee, d.tvq_payee, d.methode, d.reference})
        .dernier_id;
}

// The id is bound last, after the ten header values, because the placeholders are filled in the
// order they appear in the SQL.
void modifier_depense(bd::Connexion& conn, std::int64_t depense_id, const std::optional<std::string>& date_depense,
                      const std::optional<Decimal>& montant_total, const Details& d) {
    verifier(date_depense, montant_total, d);
    conn.executer("UPDATE depense SET date_depense=?, montant_total=?, fournisseur_id=?, fournisseur_texte=?, "
                  "no_facture=?, description=?, categorie=?, tps_payee=?, tvq_payee=?, methode=? WHERE id=?",
                  {*date_depense, *montant_total, d.fournisseur_id, d.fournisseur_texte, d.no_facture, d.description,
                   d.categorie, d.tps_payee, d.tvq_payee, d.methode, depense_id});
}

// Missing taxes count as zero. A total of 10 with taxes of 12 leaves -2 and is reported; a refund
// of -10 with taxes of -12 leaves 2 and is reported too. Taxes equal to the total leave 0, which
// is not.
std::optional<TaxesAuDelaDuTotal> taxes_au_dela_du_total(const Decimal& total, const Details& d) {
    const Decimal taxes = d.tps_payee.value_or(Decimal()) + d.tvq_payee.value_or(Decimal());
    const Decimal avant = total - taxes;
    const Decimal zero;
    // A total of zero has no sign to compare with, so there anything but zero left before taxes is
    // contrary.
    const bool contraire = total.est_zero() ? !avant.est_zero() : (total > zero ? avant < zero : avant > zero);
    if (!contraire) return std::nullopt;
    return TaxesAuDelaDuTotal{taxes, avant};
}

DepenseEnregistree enregistrer_depense(bd::Connexion& conn, const std::optional<std::int64_t>& depense_id,
                                       const std::string& date_depense, const Decimal& montant_total,
                                       Details details, const SaisiesListes& listes) {
    // Checked before the savepoint opens, so a refused card never reaches the supplier or method
    // lists. The create and rewrite functions check again, on details that may carry a newly
    // resolved supplier.
    verifier(date_depense, montant_total, details);
    bd::PointSauvegarde point(conn, "enregistrer_depense");
    DepenseEnregistree fait;
    // Must precede the write below: it changes this function's own copy of the details, which is
    // then what gets stored.
    if (listes.fournisseur) resoudre_fournisseur(conn, *listes.fournisseur, details);
    if (listes.methode) fait.methode_ajoutee = resoudre_methode(conn, *listes.methode);
    if (depense_id) {
        modifier_depense(conn, *depense_id, date_depense, montant_total, details);
        fait.id = *depense_id;
    } else {
        fait.id = creer_depense(conn, date_depense, montant_total, details);
    }
    // Reached only when the list changes and the row were both written; an exception on the way
    // leaves the savepoint unvalidated.
    point.valider();
    return fait;
}

void ventiler(bd::Connexion& conn, std::int64_t depense_id, const std::vector<LigneVentilee>& lignes) {
    // The amounts are checked in a loop of their own, so a bad one is refused before the old lines
    // are deleted.
    for (const auto& l : lignes) saisies::montant(l.montant, "Montant de la ligne");
    bd::PointSauvegarde point(conn, "ventiler");
    conn.executer("DELETE FROM depense_ligne WHERE depense_id=?", {depense_id});
    std::int64_t position = 0;
    for (const auto& l : lignes) {
        // Positions start at 1 and follow the vector's order, which depenses_ventilees uses to
        // read the lines back in the same order.
        conn.executer("INSERT INTO depense_ligne (depense_id, position, description, categorie, montant) "
                      "VALUES (?,?,?,?,?)",
                      {depense_id, ++position, l.description, l.categorie, l.montant});
    }
    point.valider();
}

// A total of 115 with lines of 60 and 40 gives 15; lines that go past a positive total give a
// negative result. Zero means a split that balances, which is why an expense without lines returns
// none instead.
std::optional<Decimal> ecart_ventilation(bd::Connexion& conn, std::int64_t depense_id) {
    const auto lignes = conn.executer("SELECT montant FROM depense_ligne WHERE depense_id=?", {depense_id});
    if (lignes.vide()) return std::nullopt;
    Decimal somme(0);
    for (const auto& l : lignes) somme += l[0].decimal();
    return conn.valeur("SELECT montant_total FROM depense WHERE id=?", {depense_id}).decimal() - somme;
}

// Works in two passes: each expense first gets one part holding its whole total, then every split
// line is moved out of that part. A total of 115 with one line of 100 becomes a remainder of 15
// and a line of 100, so the sum never changes.
std::vector<DepenseVentilee> depenses_ventilees(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    std::vector<DepenseVentilee> depenses;
    // From expense id to its index in the result. Indexes stay valid while the vector grows, where
    // pointers to its elements would not.
    std::map<std::int64_t, std::size_t> rang;
    conn.pour_chaque("SELECT id, date_depense, categorie, montant_total, tps_payee, tvq_payee FROM depense "
                     "WHERE date_depense BETWEEN ? AND ? ORDER BY id",
                     {debut, fin}, [&](const bd::Ligne& r) {
                         rang[r[0].entier()] = depenses.size();
                         depenses.push_back({r[0].entier(), r[1].texte(), r[2].texte_opt(), r[3].decimal(),
                                             r[4].decimal(), r[5].decimal(),
                                             {{r[2].texte_opt(), r[3].decimal(), SortePart::entiere}}});
                     });
    conn.pour_chaque("SELECT l.depense_id, l.categorie, l.montant FROM depense_ligne l "
                     "JOIN depense d ON d.id = l.depense_id WHERE d.date_depense BETWEEN ? AND ? "
                     "ORDER BY l.depense_id, l.position",
                     {debut, fin}, [&](const bd::Ligne& r) {
                         // Both queries use the same period, so the id is expected in the map;
                         // at() throws rather than creating an entry for one that is not. The
                         // front part is still the expense's own here, since removals wait until
                         // the lines are all read.
                         std::vector<PartCategorie>& parts = depenses[rang.at(r[0].entier())].parts;
                         // The whole becomes what the lines leave unplaced.
                         parts.front().sorte = SortePart::reste;
                         // May go below zero when the lines exceed the total. The negative
                         // remainder is kept, so the parts still add up.
                         parts.front().montant -= r[2].decimal();
                         parts.push_back({r[1].texte_opt(), r[2].decimal(), SortePart::ligne});
                     });
    // Unplaced, nothing stays: a split that balances is its lines alone.
    for (DepenseVentilee& d : depenses) {
        // Tests the kind as well as the amount: an unsplit expense of zero keeps its single part,
        // and no expense ends up without parts here.
        if (d.parts.front().sorte == SortePart::reste && d.parts.front().montant.est_zero())
            d.parts.erase(d.parts.begin());
    }
    return depenses;
}

namespace {

// The part of `a_enlever` that what the lines leave unplaced takes: all of
// it it can, when both go the same way.
Decimal absorbe_par_le_reste(const Decimal& reste, const Decimal& a_enlever) {
    if (reste.est_zero() || reste.est_negatif() != a_enlever.est_negatif()) return Decimal();
    return reste.abs() < a_enlever.abs() ? reste : a_enlever;
}

// Takes `a_enlever` off the lines in proportion to their amounts, to the
// cent, the last cent off the largest line; false when they add up to 0.
bool enlever_des_lignes(std::vector<PartCategorie>& parts, const Decimal& a_enlever) {
    // The sum is taken before any line changes, because it is the divisor for every share. A zero
    // sum, as with lines of 50 and -50, returns before touching the parts.
    Decimal lignes;
    for (const PartCategorie& p : parts) {
        if (p.sorte == SortePart::ligne) lignes += p.montant;
    }
    if (lignes.est_zero()) return false;
    Decimal enleve;
    auto plus_grande = parts.end();
    Decimal la_plus_grande;
    for (auto p = parts.begin(); p != parts.end(); ++p) {
        if (p->sorte != SortePart::ligne) continue;
        // Size is judged without the sign and before the line's own share comes off. The
        // comparison is strict, so the first of equal lines is kept.
        if (plus_grande == parts.end() || p->montant.abs() > la_plus_grande) {
            plus_grande = p;
            la_plus_grande = p->montant.abs();
        }
        const Decimal part = (a_enlever * p->montant / lignes).quantize(-2, Arrondi::DemiEloigne);
        p->montant -= part;
        enleve += part;
    }
    // Rounded shares may miss the amount by a few cents. Taking 10 off 33.33, 33.33 and 33.34
    // removes 3.33 three times, or 9.99; the missing 0.01 comes off the third line, and each ends
    // at 30.00. The iterator is valid because a nonzero sum implies at least one line.
    plus_grande->montant -= a_enlever - enleve;
    return true;
}

}  // namespace

// The amount to take off goes first to the part that is not a line, then to the lines, then back
// to the expense's own category. For a total of 115, a line of 100 and a cost of 100, the
// remainder of 15 absorbs everything and disappears, leaving the line at 100.
std::vector<PartCategorie> au_cout(const DepenseVentilee& depense, const Decimal& cout) {
    std::vector<PartCategorie> parts = depense.parts;
    // Finds the remainder or the whole, of which there is at most one in parts built by
    // depenses_ventilees. It yields end() for a split that balances.
    const auto propre = [&] {
        return std::find_if(parts.begin(), parts.end(), [](const PartCategorie& p) { return p.sorte != SortePart::ligne; });
    };
    Decimal a_enlever = depense.montant_total - cout;
    if (const auto reste = propre(); reste != parts.end()) {
        const Decimal absorbe = absorbe_par_le_reste(reste->montant, a_enlever);
        reste->montant -= absorbe;
        a_enlever -= absorbe;
    }
    if (!a_enlever.est_zero() && !enlever_des_lignes(parts, a_enlever)) {
        // No line to spread it over: it comes off the expense's own category.
        auto reste = propre();
        // Happens when a balanced split has lines that cancel out: lines of 50 and -50 with a cost
        // of -5 need a new remainder of -5.
        if (reste == parts.end()) reste = parts.insert(parts.begin(), {depense.categorie, Decimal(), SortePart::reste});
        reste->montant -= a_enlever;
    }
    // Only an emptied remainder goes. An unsplit expense brought to zero keeps its part.
    std::erase_if(parts, [](const PartCategorie& p) { return p.sorte == SortePart::reste && p.montant.est_zero(); });
    return parts;
}

bool sans_categorie(const std::optional<std::string>& categorie) {
    return !categorie || categorie->empty();
}

std::string libelle_categorie(const std::optional<std::string>& categorie, std::string_view sans) {
    return sans_categorie(categorie) ? std::string(sans) : *categorie;
}

TotauxCategories totaux_par_categorie(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    TotauxCategories totaux;
    const std::vector<DepenseVentilee> depenses = depenses_ventilees(conn, debut, fin);
    // The order of these three passes fixes the order of the result, since cumuler places a
    // category where it is first met: split lines, then unsplit expenses, then remainders.
    for (const SortePart sorte : {SortePart::ligne, SortePart::entiere, SortePart::reste}) {
        for (const DepenseVentilee& d : depenses) {
            for (const PartCategorie& p : d.parts) {
                if (p.sorte == sorte) cumuler(totaux, p.categorie, p.montant);
            }
        }
    }
    return totaux;
}

TaxesPayees taxes_payees(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    TaxesPayees taxes{Decimal(0), Decimal(0)};
    // Added row by row in Decimal rather than by an SQL sum, which keeps the cents exact.
    conn.pour_chaque("SELECT tps_payee, tvq_payee FROM depense WHERE date_depense BETWEEN ? AND ?", {debut, fin},
                     [&](const bd::Ligne& r) {
                         taxes.tps += r[0].decimal();
                         taxes.tvq += r[1].decimal();
                     });
    return taxes;
}

void supprimer_depense(bd::Connexion& conn, std::int64_t depense_id) {
    conn.executer("DELETE FROM depense WHERE id=?", {depense_id});
}

// ------------------------------------------------------------ the chart of accounts

namespace {

// The trailing space matters: the ORDER BY clause is appended directly to this text.
constexpr char CATEGORIES_VIVANTES[] =
    "SELECT nom, groupe, no_compte, info FROM categorie_depense WHERE actif=1 AND archive_le IS NULL ";

// Reads columns by name, so any query feeding it must select these four.
Categorie categorie_de(const bd::Ligne& l) {
    return {l["nom"].texte(), l["groupe"].texte(), l["no_compte"].texte(), l["info"].texte()};
}

std::vector<Categorie> categories_vivantes(bd::Connexion& conn, const std::string& ordre) {
    std::vector<Categorie> categories;
    conn.pour_chaque(CATEGORIES_VIVANTES + ordre, {},
                     [&](const bd::Ligne& l) { categories.push_back(categorie_de(l)); });
    return categories;
}

}  // namespace

std::vector<Categorie> plan_comptable(bd::Connexion& conn) {
    // The comparison yields 1 for the "cmv" group and 0 for the others, so descending order puts
    // that group first.
    return categories_vivantes(conn, "ORDER BY (groupe='cmv') DESC, no_compte, nom COLLATE FRANCAIS");
}

std::vector<std::string> noms_categories(bd::Connexion& conn) {
    std::vector<std::string> noms;
    for (const Categorie& c : categories_vivantes(conn, "ORDER BY nom COLLATE FRANCAIS")) noms.push_back(c.nom);
    return noms;
}

std::optional<Categorie> categorie(bd::Connexion& conn, const std::string& nom) {
    const std::optional<bd::Ligne> l =
        conn.premiere("SELECT nom, groupe, no_compte, info FROM categorie_depense WHERE nom=?", {nom});
    if (!l) return std::nullopt;
    return categorie_de(*l);
}

std::optional<bd::Ligne> lire(bd::Connexion& conn, std::int64_t depense_id) {
    return conn.premiere("SELECT * FROM depense WHERE id=?", {depense_id});
}

}  // namespace moteur::depenses
