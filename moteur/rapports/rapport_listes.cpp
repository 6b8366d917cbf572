/*
 * Produces a client, inventory or supplier list from the database and writes it as an Excel
 * workbook or a PDF table. generer validates the request, picks the columns, calls the row source
 * for that list, then passes the rows to one of the two writers. A row maps column keys to Champ
 * values, so the keys in COLONNES have to match those the sources fill: a key missing from a row
 * simply shows as a blank cell. Amounts stay in Decimal from the database to the totals, and an
 * unset Champ means the value is unknown, which is not the same as zero.
 */
#include "moteur/rapports/rapport_listes.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/nombres_qc.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/rapports/pdf.h"
#include "moteur/rapports/pdf_tableau.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <QPageLayout>
#include <QString>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace fs = std::filesystem;

namespace moteur::rapport_listes {

using rapport_xlsx::Classeur;
using rapport_xlsx::Feuille;

// Each entry gives the key, the heading, the width and the type of a column, in the order in which
// the documents show them. The type drives the writers: "argent" is formatted as money and
// totalled, "prix" is formatted but never totalled, "nombre" is a plain figure, and "telephone"
// sets a flag of its own in the PDF table.
const std::map<std::string, std::vector<Colonne>> COLONNES{
    {"clients",
     {{"nom", "Client", 26, "texte"},
      {"contact", "Personne-contact", 20, "texte"},
      {"telephone", "Téléphone", 16, "telephone"},
      {"cellulaire", "Cellulaire", 16, "telephone"},
      {"courriel", "Courriel", 22, "texte"},
      {"adresse", "Adresse", 26, "texte"},
      {"nb_factures", "Nb factures", 12, "nombre"},
      {"total_facture", "Total facturé", 15, "argent"},
      {"solde", "Solde à recevoir", 16, "argent"},
      {"a_rembourser", "À rembourser", 17, "argent"},
      {"etat", "État", 10, "texte"}}},
    {"inventaire",
     {{"code", "Code", 14, "texte"},
      {"description", "Description", 30, "texte"},
      {"unite", "Unité", 10, "texte"},
      {"quantite", "Qté en stock", 12, "nombre"},
      {"seuil", "Seuil réappro", 12, "nombre"},
      {"coutant", "Prix coûtant", 14, "prix"},
      {"vendant", "Prix vendant", 14, "prix"},
      {"valeur", "Valeur au coûtant", 16, "argent"},
      {"fournisseur", "Fournisseur", 22, "texte"},
      {"etat", "État", 12, "texte"}}},
    {"fournisseurs",
     {{"nom", "Fournisseur", 26, "texte"},
      {"telephone", "Téléphone", 16, "telephone"},
      {"courriel", "Courriel", 26, "texte"},
      {"adresse", "Adresse", 30, "texte"},
      {"ville", "Ville", 16, "texte"},
      {"categorie", "Catégorie", 18, "texte"},
      {"nb_depenses", "Nb dépenses", 12, "nombre"},
      {"total_depense", "Total dépensé", 15, "argent"},
      {"nb_articles", "Articles au catalogue", 14, "nombre"},
      {"etat", "État", 12, "texte"}}},
};

// Needs the same keys as COLONNES, because generer reads it with at(), which throws on a missing
// key. The title also names the worksheet and begins the default file name.
const std::map<std::string, std::string> TITRES{
    {"clients", "Liste des clients"},
    {"inventaire", "Liste d'inventaire"},
    {"fournisseurs", "Liste des fournisseurs"},
};

// ---------------------------------------------------------------------------
// Row sources

namespace {

// Keeps an unreadable or missing number as an unset Champ instead of zero, so that the writers
// leave the cell blank.
Champ decimal_ou_rien(const bd::Valeur& v) {
    if (const auto d = rapport_xlsx::montant_opt(v)) return *d;
    return {};
}

// "Archivé" when an archive date is set, else the active flag (missing counts as set).
std::string etat_archivable(const bd::Ligne& l) {
    if (!l["archive_le"].texte().empty()) return "Archivé";
    return l["actif"].est_nul() || l["actif"].vrai() ? "Actif" : "Inactif";
}

// Being out of stock wins over the active flag: an inactive article that is out of stock reads "En
// rupture". A null flag counts as active.
std::string etat_article(const bd::Ligne& l) {
    if (l["en_rupture"].vrai()) return "En rupture";
    return l["actif"].est_nul() || l["actif"].vrai() ? "Actif" : "Inactif";
}

// simplified() trims both ends and turns each inner run of whitespace, line breaks included, into
// one space, so an address typed on three lines fits on one.
std::string sur_une_ligne(const std::string& texte) {
    return QString::fromStdString(texte).simplified().toStdString();
}

// Ties go to the even digit: 8.325 becomes 8.32 and 8.335 becomes 8.34.
Decimal deux_decimales(const Decimal& d) { return d.quantize(-2, Arrondi::DemiPair); }

// The base text must already contain a WHERE clause, since the filters passed here start with AND.
// Asking for archives drops the whole filter, which brings back inactive rows as well as archived
// ones.
std::string requete(const std::string& base, const std::string& filtre, const std::string& ordre,
                    bool avec_archives) {
    return base + (avec_archives ? std::string() : " " + filtre) + " " + ordre;
}

}  // namespace

// Works in a fixed order: read the documents, subtract payments, subtract credit notes, and only
// then sort each invoice's remainder into owed or owed back. With one invoice of 100 paid 130 and
// another of 50 unpaid, the client shows a balance of 50 and a refund of 30, not a net 20.
std::vector<LigneListe> _lignes_clients(bd::Connexion& conn, bool avec_archives) {
    // The id must stay the first column, as it is read by position below. The first sort term is 0
    // or 1, which places archived clients after the others.
    const bd::Resultat clients = conn.executer(
        requete("SELECT c.id, c.nom, c.compagnie, c.prenom, c.nom_famille, c.telephone, c.cellulaire, "
                "c.courriel_affiche, c.adresse, c.archive_le, c.actif FROM client c WHERE COALESCE(c.systeme,0)=0",
                "AND c.archive_le IS NULL AND COALESCE(c.actif,1)=1",
                "ORDER BY c.archive_le IS NOT NULL, c.nom COLLATE FRANCAIS", avec_archives));

    // Invoiced and credited sums of every listed client, added exactly, by
    // the client's place in the list, and the balance of each of its issued
    // invoices: what is still owed on one is never netted against what
    // another was paid or credited beyond its total, which is owed back. The
    // documents are read once in the table's order (the invoices are nearly
    // all of them: reached through an index, each would be one more look-up),
    // and a payment or a credit note finds its invoice through that reading.
    struct Sommes {
        // Counts the invoices that are not drafts, cancelled ones included.
        std::int64_t nb = 0;
        Decimal facture;
        Decimal credite;
        // This and a_rembourser can both be above zero for the same client, as they come from
        // different invoices.
        Decimal solde;
        Decimal a_rembourser;
    };
    struct DocumentLu {
        std::int64_t id = 0;
        std::size_t client = 0;  // the client's place
        bool facture = false;    // an issued invoice: it has a balance
        // Starts at the invoice total and goes down with payments and credits; below zero, the
        // excess is owed back. It stays at zero for a cancelled invoice until a payment or credit
        // is applied.
        Decimal du;
    };
    // Credit notes are set aside during the reading because the invoice they point to may have a
    // higher id and not have been read yet.
    struct Credit {
        std::optional<std::int64_t> facture;
        std::size_t client = 0;
        Decimal montant;
    };
    // Maps a client id to its index in the query result, which is also its index in sommes.
    std::unordered_map<std::int64_t, std::size_t> rang_du_client;
    rang_du_client.reserve(clients.taille());
    for (std::size_t i = 0; i < clients.taille(); ++i) rang_du_client.emplace(clients.lignes[i][0].entier(), i);
    std::vector<Sommes> sommes(clients.taille());
    std::vector<DocumentLu> documents;  // in the order of their ids
    std::vector<Credit> credits;
    // ORDER BY id is required: document_lu does a binary search on documents, which is filled in
    // this order.
    conn.pour_chaque("SELECT id, client_id, type_doc, statut, total, facture_liee_id FROM facture ORDER BY id", {},
                     [&](const bd::Ligne& l) {
                         const auto client = rang_du_client.find(l[1].entier());
                         // A document of a client that is not listed is dropped here, so a later
                         // payment on it finds nothing and is ignored.
                         if (client == rang_du_client.end()) return;
                         // Recorded before its type and status are checked, with facture false;
                         // document_lu treats such an entry as not found unless the branch below
                         // marks it as an invoice.
                         DocumentLu& d = documents.emplace_back(DocumentLu{l[0].entier(), client->second, false, Decimal()});
                         // Without a status the document counts neither as an invoice nor as a
                         // credit.
                         if (l[3].est_nul()) return;
                         Sommes& s = sommes[client->second];
                         const std::string type = l[2].texte();
                         const std::string statut = l[3].texte();
                         if (type == "facture" && statut != "brouillon") {
                             ++s.nb;
                             d.facture = true;
                             // A cancelled invoice is owed nothing; a payment on it is owed back.
                             if (statut != "annulee") d.du = l[4].decimal();
                             // At this point du is still the full total, or zero if cancelled,
                             // because payments and credits are subtracted only after the whole
                             // table is read.
                             s.facture += d.du;
                         } else if (type == "note_credit" && (statut == "emise" || statut == "payee")) {
                             // The credit is used twice: here it lowers the invoiced total, and
                             // through credits it later lowers the balance of its own invoice.
                             s.credite += l[4].decimal();
                             credits.push_back({l[5].entier_opt(), client->second, l[4].decimal()});
                         }
                     });
    // Returns null for an unknown id and for a document that is not an issued invoice. The pointer
    // goes into documents, which no longer grows once this is in use.
    const auto document_lu = [&](std::int64_t id) -> DocumentLu* {
        const auto trouve = std::lower_bound(documents.begin(), documents.end(), id,
                                             [](const DocumentLu& d, std::int64_t x) { return d.id < x; });
        return trouve != documents.end() && trouve->id == id && trouve->facture ? &*trouve : nullptr;
    };
    // Several payments on one invoice add up, each lowering du in turn. A payment tied to a draft
    // or to a credit note has no effect.
    conn.pour_chaque("SELECT facture_id, montant FROM paiement", {}, [&](const bd::Ligne& l) {
        if (DocumentLu* d = document_lu(l[0].entier())) d->du -= l[1].decimal();
    });
    // The link is tested before it is dereferenced, so a credit note with no linked invoice takes
    // the else branch.
    for (const Credit& c : credits) {
        // A credit note that credits no invoice of the list is owed back whole.
        if (DocumentLu* d = c.facture ? document_lu(*c.facture) : nullptr) d->du -= c.montant;
        else sommes[c.client].a_rembourser += c.montant;
    }
    // Must follow all the subtractions, since the sign of du decides the side. An invoice of 100
    // with 70 paid and 50 credited ends at -20; subtracting that adds 20 to a_rembourser.
    for (const DocumentLu& d : documents) {
        if (!d.facture) continue;
        if (d.du > Decimal()) sommes[d.client].solde += d.du;
        else sommes[d.client].a_rembourser -= d.du;
    }

    std::vector<LigneListe> lignes;
    lignes.reserve(clients.taille());
    for (std::size_t i = 0; i < clients.taille(); ++i) {
        const bd::Ligne& c = clients.lignes[i];
        const Sommes& s = sommes[i];
        const std::string compagnie = c["compagnie"].texte();
        std::string contact;
        // The space is added only when something precedes it, so a client with just a family name
        // gets no leading blank.
        for (const char* partie : {"prenom", "nom_famille"}) {
            const std::string t = c[partie].texte();
            if (!t.empty()) contact += (contact.empty() ? "" : " ") + t;
        }
        // The company name takes the place of nom when there is one. Both balances are rounded to
        // cents only here, after the exact sums.
        lignes.push_back({
            {"nom", compagnie.empty() ? c["nom"].texte() : compagnie},
            {"contact", contact},
            {"telephone", c["telephone"].texte()},
            {"cellulaire", c["cellulaire"].texte()},
            {"courriel", c["courriel_affiche"].texte()},
            {"adresse", sur_une_ligne(c["adresse"].texte())},
            {"nb_factures", s.nb},
            // Net of the credit notes, as the dashboard counts sales.
            {"total_facture", s.facture - s.credite},
            {"solde", deux_decimales(s.solde)},
            {"a_rembourser", deux_decimales(s.a_rembourser)},
            {"etat", etat_archivable(c)},
        });
    }
    return lignes;
}

std::vector<LigneListe> _lignes_inventaire(bd::Connexion& conn, bool avec_archives) {
    // The LEFT JOIN keeps articles that have no supplier, with an empty name. An article whose
    // type_art is null is left out too, because in SQL a comparison with null is not true.
    const bd::Resultat articles = conn.executer(
        requete("SELECT a.code, a.libelle_court, a.description, a.unite, a.quantite_stock, a.seuil_reappro, "
                "a.prix_coutant, a.prix_unitaire, a.actif, a.en_rupture, COALESCE(f.nom,'') AS fournisseur "
                "FROM article a LEFT JOIN fournisseur f ON f.id=a.fournisseur_id WHERE a.type_art <> 'texte'",
                "AND COALESCE(a.actif,1)=1", "ORDER BY COALESCE(a.actif,1) DESC, a.code COLLATE FRANCAIS", avec_archives));

    std::vector<LigneListe> lignes;
    for (const bd::Ligne& a : articles) {
        // The short label is preferred, and the long description serves only when it is empty.
        std::string description = a["libelle_court"].texte();
        if (description.empty()) description = a["description"].texte();
        const Champ quantite = decimal_ou_rien(a["quantite_stock"]);
        const Champ coutant = decimal_ou_rien(a["prix_coutant"]);
        const Champ vendant = decimal_ou_rien(a["prix_unitaire"]);
        // Stays unset unless both quantity and cost are known, so an article without a cost shows
        // a blank value and adds nothing to the total. For 2.5 units at 3.33, the product 8.325 is
        // stored as 8.32; rounding per row makes the total match the rows shown.
        Champ valeur;
        if (std::holds_alternative<Decimal>(quantite) && std::holds_alternative<Decimal>(coutant))
            valeur = deux_decimales(std::get<Decimal>(quantite) * std::get<Decimal>(coutant));
        // A missing selling price is turned into zero, whereas a missing quantity, threshold or
        // cost stays blank.
        lignes.push_back({
            {"code", a["code"].texte()},
            {"description", description},
            {"unite", a["unite"].texte()},
            {"quantite", quantite},
            {"seuil", decimal_ou_rien(a["seuil_reappro"])},
            {"coutant", coutant},
            {"vendant", std::holds_alternative<Decimal>(vendant) ? vendant : Champ(Decimal())},
            {"valeur", valeur},
            {"fournisseur", a["fournisseur"].texte()},
            {"etat", etat_article(a)},
        });
    }
    return lignes;
}

// Expenses and articles are gathered by two separate queries and matched by supplier id. A single
// join of both would repeat each expense once per article and inflate the sums.
std::vector<LigneListe> _lignes_fournisseurs(bd::Connexion& conn, bool avec_archives) {
    const bd::Resultat fournisseurs = conn.executer(
        requete("SELECT fo.id, fo.nom, fo.telephone, fo.courriel, fo.adresse, fo.ville, fo.categorie, "
                "fo.archive_le, fo.actif FROM fournisseur fo WHERE COALESCE(fo.systeme,0)=0",
                "AND fo.archive_le IS NULL AND COALESCE(fo.actif,1)=1",
                "ORDER BY fo.archive_le IS NOT NULL, fo.nom COLLATE FRANCAIS", avec_archives));

    struct Sommes {
        std::int64_t nb_depenses = 0;
        Decimal depense;
        std::int64_t nb_articles = 0;
    };
    std::unordered_map<std::int64_t, Sommes> sommes;
    // Amounts are added here in Decimal rather than by SUM in the database. Suppliers that are not
    // listed may get an entry too; it is never read.
    conn.pour_chaque("SELECT fournisseur_id, montant_total FROM depense WHERE fournisseur_id IS NOT NULL", {},
                     [&](const bd::Ligne& l) {
                         Sommes& s = sommes[l[0].entier()];
                         ++s.nb_depenses;
                         s.depense += l[1].decimal();
                     });
    // Counts all articles tied to the supplier, with no filter on type or active flag, so the
    // figure can exceed what the inventory list shows.
    conn.pour_chaque("SELECT fournisseur_id, COUNT(*) FROM article WHERE fournisseur_id IS NOT NULL "
                     "GROUP BY fournisseur_id",
                     {}, [&](const bd::Ligne& l) { sommes[l[0].entier()].nb_articles = l[1].entier(); });

    std::vector<LigneListe> lignes;
    for (const bd::Ligne& f : fournisseurs) {
        // For a supplier with no expense and no article, operator[] creates an entry of zeros, so
        // its counts print as 0 rather than blank.
        const Sommes s = sommes[f["id"].entier()];
        lignes.push_back({
            {"nom", f["nom"].texte()},
            {"telephone", f["telephone"].texte()},
            {"courriel", f["courriel"].texte()},
            {"adresse", f["adresse"].texte()},
            {"ville", f["ville"].texte()},
            {"categorie", f["categorie"].texte()},
            {"nb_depenses", s.nb_depenses},
            {"total_depense", s.depense},
            {"nb_articles", s.nb_articles},
            {"etat", etat_archivable(f)},
        });
    }
    return lignes;
}

// ---------------------------------------------------------------------------
// Writers

namespace {

// Returns a reference, so the fallback for a missing key is static and outlives the call.
const Champ& champ(const LigneListe& ligne, const std::string& cle) {
    static const Champ rien;
    const auto it = ligne.find(cle);
    return it == ligne.end() ? rien : it->second;
}

// An empty string does count as a value; only the unset state does not.
bool a_valeur(const Champ& c) { return !std::holds_alternative<std::monostate>(c); }

// Text and unset fields give zero, which lets total_colonne add every cell without testing it
// first.
Decimal en_decimal(const Champ& c) {
    if (const auto* d = std::get_if<Decimal>(&c)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&c)) return Decimal(*i);
    return Decimal();
}

double en_double(const Champ& c) {
    if (const auto* i = std::get_if<std::int64_t>(&c)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<Decimal>(&c)) return d->est_zero() ? 0.0 : d->en_double();
    return 0.0;
}

std::string en_texte(const Champ& c) {
    if (const auto* t = std::get_if<std::string>(&c)) return *t;
    if (const auto* i = std::get_if<std::int64_t>(&c)) return std::to_string(*i);
    if (const auto* d = std::get_if<Decimal>(&c)) return d->texte_fixe();
    return {};
}

// The sum of a money column over the rows that have a value.
Decimal total_colonne(const std::vector<LigneListe>& lignes, const std::string& cle) {
    Decimal total;
    for (const LigneListe& l : lignes) total += en_decimal(champ(l, cle));
    return total;
}

}  // namespace

// Keeps at most six significant digits and drops trailing zeros: 12.50 gives "12.5" and 3.00 gives
// "3".
std::string texte_nombre(double valeur) { return QString::number(valeur, 'g', 6).toStdString(); }

// Lays out the heading, the bold column titles, one line per row and the money totals, with r
// holding the current sheet row throughout. Saving comes last, once every cell is set.
void _ecrire_xlsx(const fs::path& chemin, const std::string& entreprise, const std::string& titre,
                  const std::vector<Colonne>& choisies, const std::vector<LigneListe>& lignes) {
    Classeur wb(chemin);
    Feuille ws = wb.ajouter_feuille(titre);
    const int n = static_cast<int>(choisies.size());
    // The returned row is the one that receives the column titles.
    int r = rapport_xlsx::_entete(ws, entreprise, titre + " au " + horloge::aujourdhui_iso(), "", "", n);
    std::vector<double> largeurs;
    for (const Colonne& c : choisies) largeurs.push_back(c.largeur);
    rapport_xlsx::_largeurs(ws, largeurs);
    for (int i = 0; i < n; ++i) ws.texte(r, i + 1, choisies[i].titre, rapport_xlsx::arial(true));

    // Only the number format depends on the type; text and telephone columns get the default
    // style.
    const auto style_de = [](const std::string& type) {
        if (type == "argent") return rapport_xlsx::avec_format({}, rapport_xlsx::ARGENT);
        if (type == "prix") return rapport_xlsx::avec_format({}, rapport_xlsx::PRIX);
        if (type == "nombre") return rapport_xlsx::avec_format({}, NOMBRE);
        return rapport_xlsx::Style{};
    };
    // Kept apart from r, which moves on, because the totals need the first data row as the start
    // of their range.
    const int premiere = r + 1;
    for (const LigneListe& ligne : lignes) {
        ++r;
        for (int i = 0; i < n; ++i) {
            const Colonne& c = choisies[i];
            // The kind of value held, not the column type, decides between a text cell and a
            // numeric one. Counts go through en_decimal and are written as numbers too.
            const Champ& v = champ(ligne, c.cle);
            if (!a_valeur(v)) ws.texte(r, i + 1, "");
            else if (const auto* t = std::get_if<std::string>(&v)) ws.texte(r, i + 1, *t);
            else ws.montant(r, i + 1, en_decimal(v), style_de(c.type));
        }
    }

    // With titles on row 5 and three rows, the data fills rows 6 to 8, the totals go on row 9 and
    // each formula covers 6 to r - 1 = 8. With no rows the range would end before it starts, hence
    // the test.
    if (!lignes.empty()) {
        ++r;
        const rapport_xlsx::Style total = rapport_xlsx::avec_format(rapport_xlsx::arial(true), rapport_xlsx::ARGENT);
        for (int i = 0; i < n; ++i) {
            if (choisies[i].type != "argent") continue;
            // The cell receives the formula and also the sum already worked out in Decimal from
            // the same rows.
            ws.formule(r, i + 1, rapport_xlsx::somme(i + 1, premiere, r - 1), total_colonne(lignes, choisies[i].cle),
                       total);
        }
    }
    wb.enregistrer();
}

namespace {

// A text cell as the page shows it: its runs of blanks and line breaks as
// one space, as a page of HTML showed them, and at most CELLULE_MAX
// characters, so a pasted novel never fills pages of one row.
constexpr qsizetype CELLULE_MAX = 1000;

QString texte_de_cellule(const std::string& texte) {
    const QString q = QString::fromStdString(texte);
    QString r;
    r.reserve(std::min(q.size(), CELLULE_MAX + 1));
    bool blanc = false;
    for (const QChar c : q) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
            // A blank is only remembered here and written before the next visible character, so
            // leading and trailing blanks never reach the cell.
            blanc = !r.isEmpty();
            continue;
        }
        // Lengths count UTF-16 units, so a character may take two. If the last one kept is the
        // first half of such a pair, its second half is still let in, to avoid cutting the
        // character in two. The ellipsis appears only when more visible text remains.
        if (r.size() >= CELLULE_MAX && !(c.isLowSurrogate() && r.back().isHighSurrogate())) {
            r += QStringLiteral("…");
            break;
        }
        if (blanc) r += u' ';
        blanc = false;
        r += c;
    }
    return r;
}

QString avec_dollar(const std::string& chiffre) { return QString::fromStdString(nombres_qc::dollars(chiffre)); }
QString en_argent(const Decimal& montant) { return avec_dollar(nombres_qc::texte_montant(montant)); }
QString en_prix(const Decimal& prix) { return avec_dollar(nombres_qc::texte_prix(prix)); }

// The columns that no row fills leave the page: they would only take width
// from the others. With no row, or none filled, the page shows them all.
void sans_colonnes_vides(pdf_tableau::Tableau& t) {
    // Looks at the data rows alone: a money column with no value in any row is removed even though
    // its total has text. Each row must have as many cells as there are columns.
    std::vector<bool> remplie(t.colonnes.size(), false);
    for (const std::vector<QString>& cellules : t.lignes)
        for (std::size_t c = 0; c < cellules.size(); ++c) remplie[c] = remplie[c] || !cellules[c].isEmpty();
    if (std::find(remplie.begin(), remplie.end(), true) == remplie.end()) return;
    // Shifts the kept cells left in place, then cuts the tail: with columns 0, 2 and 3 filled out
    // of four, 2 moves to 1, 3 moves to 2 and the size becomes 3. The index test avoids moving a
    // cell onto itself. Headings, rows and totals all go through it so that they stay aligned.
    const auto garder = [&](auto& rangee) {
        std::size_t gardees = 0;
        for (std::size_t c = 0; c < rangee.size(); ++c) {
            if (!remplie[c]) continue;
            if (gardees != c) rangee[gardees] = std::move(rangee[c]);
            ++gardees;
        }
        rangee.resize(gardees);
    };
    garder(t.colonnes);
    for (std::vector<QString>& cellules : t.lignes) garder(cellules);
    garder(t.totaux);
}

}  // namespace

// Turns everything into display text before any page layout, applying the format of each column's
// type.
pdf_tableau::Tableau _tableau_pdf(const std::string& entreprise, const std::string& titre,
                                  const std::vector<Colonne>& choisies, const std::vector<LigneListe>& lignes) {
    const QString date = QString::fromStdString(horloge::aujourdhui_iso());
    pdf_tableau::Tableau t;
    t.titre = QString::fromStdString(entreprise);
    t.sous_titre = QString::fromStdString(titre) + QStringLiteral(" au ") + date;
    for (const Colonne& c : choisies) {
        const bool chiffres = c.type == "argent" || c.type == "prix" || c.type == "nombre";
        t.colonnes.push_back({QString::fromStdString(c.titre), c.largeur, chiffres, c.type == "telephone"});
    }
    t.lignes.reserve(lignes.size());
    for (const LigneListe& ligne : lignes) {
        std::vector<QString>& cellules = t.lignes.emplace_back();
        cellules.reserve(choisies.size());
        for (const Colonne& c : choisies) {
            const Champ& v = champ(ligne, c.cle);
            // A missing value gives an empty string, which is what sans_colonnes_vides looks for.
            // A quantity of zero prints "0" and so keeps its column.
            if (!a_valeur(v)) cellules.emplace_back();
            else if (c.type == "argent") cellules.push_back(en_argent(en_decimal(v)));
            else if (c.type == "prix") cellules.push_back(en_prix(en_decimal(v)));
            else if (c.type == "nombre") cellules.push_back(QString::fromStdString(texte_nombre(en_double(v))));
            else cellules.push_back(texte_de_cellule(en_texte(v)));
        }
    }
    // One entry per column, empty outside money columns, so that positions match the headings when
    // columns are removed.
    for (const Colonne& c : choisies)
        t.totaux.push_back(c.type == "argent" ? en_argent(total_colonne(lignes, c.cle)) : QString());
    t.note = QStringLiteral("Généré par Zelo le ") + date + QStringLiteral(" — chiffres calculés à partir de vos données.");
    sans_colonnes_vides(t);
    // Once the empty columns are gone, a totals row may have nothing left in it.
    if (std::all_of(t.totaux.begin(), t.totaux.end(), [](const QString& total) { return total.isEmpty(); }))
        t.totaux.clear();
    return t;
}

void _ecrire_pdf(const fs::path& chemin, const std::string& entreprise, const std::string& titre,
                 const std::vector<Colonne>& choisies, const std::vector<LigneListe>& lignes,
                 const Suivi& suivi) {
    // The orientation follows the number of columns chosen, before empty ones are removed: seven
    // chosen with two empty still give a landscape page.
    const pdf::MiseEnPage page{12, choisies.size() > 6 ? QPageLayout::Landscape : QPageLayout::Portrait};
    pdf_tableau::ecrire(chemin, _tableau_pdf(entreprise, titre, choisies, lignes), page, suivi);
}

// ---------------------------------------------------------------------------
// Entry

fs::path generer(bd::Connexion& conn, const std::string& quoi, const fs::path& dossier,
                 const std::optional<std::vector<std::string>>& colonnes, bool avec_archives,
                 const std::string& format_, const std::optional<std::string>& nom_fichier,
                 const Suivi& suivi) {
    // An unknown list name is rejected before any query runs or any folder is created.
    const auto defs = COLONNES.find(quoi);
    if (defs == COLONNES.end()) throw ErreurValidation(quoi);
    std::vector<Colonne> choisies;
    // Columns come out in the order of COLONNES, not of the request: asking for solde then nom
    // gives nom then solde. Unknown keys are ignored. No list at all means every column, while an
    // empty list selects none and is refused below.
    for (const Colonne& c : defs->second)
        if (!colonnes || std::find(colonnes->begin(), colonnes->end(), c.cle) != colonnes->end())
            choisies.push_back(c);
    if (choisies.empty()) throw ErreurValidation("aucune colonne choisie");

    using Source = std::vector<LigneListe> (*)(bd::Connexion&, bool);
    // A list added to COLONNES needs its row source here and its title in TITRES, or the at()
    // calls throw.
    static const std::map<std::string, Source> sources{
        {"clients", &_lignes_clients}, {"inventaire", &_lignes_inventaire}, {"fournisseurs", &_lignes_fournisseurs}};
    // The rows are read before the folder is created, so a query that throws leaves no new folder
    // behind.
    const std::vector<LigneListe> lignes = sources.at(quoi)(conn, avec_archives);

    plateforme::creer_dossier_prive(dossier);
    const std::string entreprise = rapport_xlsx::_entreprise(conn);
    const std::string& titre = TITRES.at(quoi);
    // A non-empty name from the caller is used as given, with no extension added. Otherwise the
    // name joins the title, the company name and the current day, with format_ as its extension.
    const std::string nom = nom_fichier && !nom_fichier->empty()
                                ? *nom_fichier
                                : titre + " — " + noms_fichiers::nettoyer_nom_fichier(entreprise) + " — " +
                                      horloge::aujourdhui_iso() + "." + format_;
    const fs::path chemin = dossier / nom;
    // Only "pdf" leads to the PDF writer, which alone receives suivi; any other value of format_
    // produces a workbook.
    if (format_ == "pdf") _ecrire_pdf(chemin, entreprise, titre, choisies, lignes, suivi);
    else _ecrire_xlsx(chemin, entreprise, titre, choisies, lignes);
    return chemin;
}

}  // namespace moteur::rapport_listes
