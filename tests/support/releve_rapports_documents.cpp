// What the lists, the dashboard, the threshold and the database say of each
// document, against the model: its status on a day, its payments, its
// balance, what is owed back; each client's totals.

#include "releve_rapports.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/rapports/rapport_listes.h"

#include <algorithm>

using namespace moteur;

namespace test {

namespace m = modele;

// Puts each dashboard figure beside the model's own for the same day; differences go to `releve_`.
// The year is cut from the first four characters of the date, 2026 for 2026-03-14, so the date
// must be written year first.
void LectureRapports::tableau_de_bord(const std::string& aujourdhui) {
    const factures::TableauBord tb = factures::tableau_bord(conn_, aujourdhui);
    const std::string ou = "tableau de bord du " + aujourdhui;
    releve_.comparer(ou + " facturé de l'année", tb.facture_annee, monde_.facture_annee(aujourdhui.substr(0, 4)));
    releve_.comparer(ou + " dépenses de l'année", tb.depenses_annee, monde_.depenses_annee(aujourdhui.substr(0, 4)));
    releve_.comparer(ou + " à recevoir", tb.a_recevoir, monde_.a_recevoir());
    std::int64_t nombre = 0;
    // The model hands back the overdue amount and the number of invoices through `nombre`, which
    // is therefore read only in the next statement.
    releve_.comparer(ou + " en retard", tb.en_retard, monde_.en_retard(aujourdhui, nombre));
    if (tb.nb_retard != nombre)
        releve_.ecarts.push_back(ou + " factures en retard : " + std::to_string(tb.nb_retard) + ", attendu " +
                                 std::to_string(nombre));
}

namespace {

// Dates are compared as text, which follows the calendar because the year comes first, then month
// and day. The maximum is taken because payments may be entered out of date order. Without
// payments the result is empty, like the `value_or("")` it is compared with.
std::string dernier_paiement(const m::Document& d) {
    std::string date;
    for (const m::Paiement& p : d.paiements) date = std::max(date, p.date);
    return date;
}

}  // namespace

// Walks the model against the database, then the list against the model. Each half ends with a
// count, which catches the documents its own loop cannot meet.
void LectureRapports::documents(const std::string& jour) {
    // The database: each issued document's status and number, each
    // invoice's payments as stored, its balance and its day paid.
    std::map<std::int64_t, std::vector<std::pair<std::string, Decimal>>> paiements;
    // Sorting by id within an invoice gives the payments in the order they were stored, the order
    // in which they are matched with the model's below.
    conn_.pour_chaque("SELECT facture_id, date_paiement, montant FROM paiement ORDER BY facture_id, id", {},
                      [&](const bd::Ligne& l) { paiements[l[0].entier()].emplace_back(l[1].texte(), l[2].decimal()); });
    // Holds pointers to the model's documents, so the model must not change before the list has
    // been checked.
    std::map<std::int64_t, const m::Document*> connus;
    for (const m::Document& d : monde_.documents()) {
        connus[d.id] = &d;
        const std::string ou = d.numero + " (id " + std::to_string(d.id) + ")";
        const auto l = conn_.premiere("SELECT statut, numero FROM facture WHERE id=?", {d.id});
        if (!l) {
            releve_.ecarts.push_back(ou + " : disparu de la base");
            continue;
        }
        releve_.comparer(ou + " statut enregistré", (*l)["statut"].texte(), monde_.statut(d));
        releve_.comparer(ou + " numéro", (*l)["numero"].texte(), d.numero);
        // A document without payments gets an empty vector here, so the size test below sees 0
        // instead of a missing key.
        const auto& lus = paiements[d.id];
        if (lus.size() != d.paiements.size()) {
            releve_.ecarts.push_back(ou + " : " + std::to_string(lus.size()) + " paiements enregistrés, attendu " +
                                     std::to_string(d.paiements.size()));
        } else {
            for (std::size_t i = 0; i < lus.size(); ++i) {
                releve_.comparer(ou + " paiement " + std::to_string(i + 1) + " date", lus[i].first, d.paiements[i].date);
                releve_.comparer(ou + " paiement " + std::to_string(i + 1), lus[i].second, d.paiements[i].montant);
            }
        }
        // A credit note has its status, number and payments checked, but no balance or day paid.
        if (d.note) continue;
        releve_.comparer(ou + " solde", factures::solde(conn_, d.id), monde_.solde(d.id));
        releve_.comparer(ou + " payée le", factures::date_payee(conn_, d.id).value_or(""), dernier_paiement(d));
    }
    // The loop above starts from the model and cannot see an issued document that exists only in
    // the database; this count can.
    const std::int64_t emis =
        conn_.valeur("SELECT COUNT(*) FROM facture WHERE type_doc IN ('facture','note_credit') AND statut<>'brouillon'")
            .entier();
    if (emis != static_cast<std::int64_t>(monde_.documents().size()))
        releve_.ecarts.push_back("la base tient " + std::to_string(emis) + " documents émis, attendu " +
                                 std::to_string(monde_.documents().size()));

    // The invoices list of every date, read on `jour`.
    vues_listes::FiltreDocuments filtre;
    // The period and the limit are wide enough to keep rows from being cut off, which the row
    // count at the end depends on.
    filtre.periode = {"2000-01-01", "2099-12-31"};
    filtre.aujourdhui = jour;
    filtre.limite = 1000000;
    std::size_t lignes = 0;
    for (const vues_listes::LigneDocument& l : vues_listes::documents(conn_, filtre).lignes) {
        const std::string ou = "liste du " + jour + " " + l.numero.value_or("brouillon") + " (id " + std::to_string(l.id) + ")";
        const auto it = connus.find(l.id);
        if (it == connus.end()) {
            // Drafts and quotes: in no figure, of no status of money.
            if (l.etat.code != "brouillon" && l.etat.code != "soumission")
                releve_.ecarts.push_back(ou + " : inconnu du modèle, « " + l.etat.code + " »");
            continue;
        }
        ++lignes;
        const m::Document& d = *it->second;
        releve_.comparer(ou + " état", l.etat.code, monde_.etat(d, jour));
        releve_.comparer(ou + " total", l.total_affiche(), d.signe() * d.total);
        releve_.comparer(ou + " payée le", l.date_paiement.value_or(""), dernier_paiement(d));
        // What is owed back is the balance with its sign turned: a balance of -2500 cents gives
        // 2500, one of 4000 gives -4000, which the comparison raises to 0. A credit note counts as
        // 0.
        const m::Cents du = d.note ? 0 : -monde_.solde(d.id);
        releve_.comparer(ou + " à rembourser", l.a_rembourser, std::max<m::Cents>(0, du), true);
        if (l.a_rembourser && du <= 0) releve_.ecarts.push_back(ou + " : un remboursement de rien");
        std::vector<std::string> credits, attendus;
        // Splits the list's text on ", ". For "A, B" the first piece ends at 1 and the next starts
        // at 3; no separator is found after it, so `min` stops it at the end of the text. An empty
        // text gives no piece.
        for (std::size_t debut = 0; debut < l.credits.size();) {
            const std::size_t fin = std::min(l.credits.find(", ", debut), l.credits.size());
            credits.push_back(l.credits.substr(debut, fin - debut));
            debut = fin + 2;
        }
        for (const m::Document& n : monde_.documents())
            if (n.note && n.facture == d.id) attendus.push_back(n.numero);
        // Both sides are sorted, so only the set of credit note numbers matters, not the order the
        // list shows them in.
        std::sort(credits.begin(), credits.end());
        std::sort(attendus.begin(), attendus.end());
        if (credits != attendus) releve_.ecarts.push_back(ou + " : notes de crédit « " + l.credits + " »");
    }
    if (lignes != monde_.documents().size())
        releve_.ecarts.push_back("la liste du " + jour + " montre " + std::to_string(lignes) + " documents émis, attendu " +
                                 std::to_string(monde_.documents().size()));
}

// Reads the generated workbook back and checks it row by row. Expected totals are summed from the
// model's figures, not the sheet's, so a wrong client cell does not also shift the expected TOTAL.
void LectureRapports::clients() {
    const ClasseurLu classeur(rapport_listes::generer(conn_, "clients", dossier_neuf()));
    const FeuilleLue& f = classeur.feuille(classeur.onglets().front());
    int titres = 0;
    std::map<std::string, int> colonne;
    // The first cell reading "Client" fixes the title row, and titles are recorded from that cell
    // on. `titres` stays 0 until then, which also serves as "not found".
    for (const std::string& ref : f.references()) {
        const auto [ligne, col] = position_cellule(ref);
        if (f.texte(ref) == "Client" && titres == 0) titres = ligne;
        if (titres == ligne) colonne[f.texte(ref)] = col;
    }
    if (titres == 0) return releve_.ecarts.push_back("liste des clients sans titres");
    const std::map<std::int64_t, m::LigneClient> attendu = monde_.liste_clients();
    m::LigneClient total;
    std::size_t lus = 0;
    for (int r = titres + 1; r <= f.derniere_ligne(); ++r) {
        const std::string nom = f.texte(reference(r, colonne["Client"]));
        // Finds a cell by its column title in the current row. The title must match the sheet
        // exactly, accents included, as the map would answer an unknown one with column 0.
        const auto argent = [&](const std::string& titre) { return cellule_argent(f, reference(r, colonne[titre])); };
        // A row without a name is taken for the TOTAL row. It has to come after the client rows,
        // because `total` holds only the rows read so far.
        if (nom.empty()) {
            const std::string ou = "liste des clients TOTAL";
            releve_.comparer(ou + " total facturé", argent("Total facturé"), total.total_facture);
            releve_.comparer(ou + " solde", argent("Solde à recevoir"), total.solde);
            releve_.comparer(ou + " à rembourser", argent("À rembourser"), total.a_rembourser);
            continue;
        }
        // Rows are matched to the model by name, so two clients of the same name would both be
        // checked against the first.
        const auto c = std::find_if(monde_.clients().begin(), monde_.clients().end(),
                                    [&](const m::Client& x) { return x.nom == nom; });
        if (c == monde_.clients().end()) {
            releve_.ecarts.push_back("liste des clients : " + nom + " inconnu du modèle");
            continue;
        }
        ++lus;
        const m::LigneClient& a = attendu.at(c->id);
        const std::string ou = "liste des clients " + nom;
        releve_.comparer(ou + " nb factures", f.texte(reference(r, colonne["Nb factures"])),
                         std::to_string(a.nb_factures));
        releve_.comparer(ou + " total facturé", argent("Total facturé"), a.total_facture);
        releve_.comparer(ou + " solde", argent("Solde à recevoir"), a.solde);
        releve_.comparer(ou + " à rembourser", argent("À rembourser"), a.a_rembourser);
        total.total_facture += a.total_facture;
        total.solde += a.solde;
        total.a_rembourser += a.a_rembourser;
    }
    // A client left out of the sheet has no row to fail on; only this count shows it.
    if (lus != monde_.clients().size())
        releve_.ecarts.push_back("liste des clients : " + std::to_string(lus) + " clients, attendu " +
                                 std::to_string(monde_.clients().size()));
}

// Checks the threshold in both places that show it, the banner and the list's footer, against one
// model figure.
void LectureRapports::seuil(const std::string& jour, m::Cents legal, m::Cents alerte) {
    const taxes::EtatSeuil e = taxes::etat_seuil(conn_, jour);
    // The footer is asked for a list of a single day, yet its twelve-month sum must equal the
    // banner's: it may not depend on the list's period.
    const std::optional<vues_listes::SeuilPied> pied = vues_listes::pied_documents(conn_, {jour, jour}, jour).seuil;
    const std::string ou = "seuil du petit fournisseur au " + jour;
    const bool applicable = !monde_.inscrit_declare();
    if (e.applicable != applicable || pied.has_value() != applicable)
        releve_.ecarts.push_back(ou + (applicable ? " : non montré à un petit fournisseur" : " : montré à un inscrit"));
    // A disagreement on whether the threshold applies was recorded just above; stopping here also
    // keeps an empty `pied` from being read.
    if (!applicable || !e.applicable || !pied) return;
    const m::Seuil attendu = monde_.seuil(jour, legal, alerte);
    releve_.comparer(ou + " (bandeau)", e.douze_mois, attendu.douze_mois);
    releve_.comparer(ou + " (pied de liste)", pied->douze_mois, attendu.douze_mois);
    releve_.comparer(ou + " niveau", e.niveau, attendu.niveau);
}

}  // namespace test
