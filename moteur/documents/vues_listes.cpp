#include "moteur/documents/vues_listes.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/machine.h"

#include <QString>

#include <algorithm>
#include <set>

namespace moteur::vues_listes {

namespace {

// A living record: active (a missing flag counts as active) and not archived.
constexpr char VIVANT[] = "(COALESCE(actif,1)=1 AND archive_le IS NULL)";

// Issued or paid invoices and credit notes of a period. The unary + keeps the
// planner on the date index: nearly every document is issued or paid.
constexpr char EMISES_PERIODE[] =
    "f.date_emission BETWEEN ? AND ? AND +f.statut IN ('emise','payee') "
    "AND +f.type_doc IN ('facture','note_credit')";

// A document amount in whole cents, negative on a credit note. The engine
// stores every document amount to the cent, so adding them as whole numbers
// is exact where adding the stored reals would not be, and far quicker than
// reading each one as a decimal.
std::string centimes_signes(const std::string& colonne) {
    return "CASE WHEN f.type_doc = 'note_credit' THEN -1 ELSE 1 END * CAST(ROUND(" + colonne + " * 100) AS INTEGER)";
}

Decimal depuis_centimes(std::int64_t centimes) { return Decimal(centimes) * Decimal::depuis_texte("0.01"); }

std::string texte_ou_vide(const bd::Valeur& v) { return v.est_nul() ? std::string() : v.texte(); }

const std::string COLONNES_DOCUMENT =
    "SELECT f.id, f.numero, f.serie, f.sequence, f.type_doc, f.statut, f.total, f.date_emission, f.date_echeance, "
    "COALESCE(NULLIF(f.nom_occasionnel,''), c.nom) AS nom, "
    "(SELECT MAX(p.date_paiement) FROM paiement p WHERE p.facture_id = f.id) AS dp, "
    "(SELECT l.numero FROM facture l WHERE l.id = f.facture_liee_id AND f.type_doc = 'note_credit' "
    "AND l.type_doc = 'facture' AND l.statut IN ('emise','payee')) AS creditee, "
    "(SELECT GROUP_CONCAT(n.numero, ', ') FROM facture n WHERE " + notes_credit::condition_credits("f.id") +
    ") AS credits, " + notes_credit::statut_montre() + " AS statut_montre, "
    // The payments and the total in whole cents (payments are): beyond the
    // total, the rest is owed back.
    "(SELECT SUM(CAST(ROUND(p.montant * 100) AS INTEGER)) FROM paiement p WHERE p.facture_id = f.id) "
    "AS paye_centimes, CAST(ROUND(COALESCE(f.total, 0) * 100) AS INTEGER) AS total_centimes "
    "FROM facture f JOIN client c ON c.id = f.client_id WHERE ";

// The parameters of a list query, with the client's id in the middle when
// the list is filtered by client.
bd::Parametres parametres(const std::vector<std::string>& textes, const std::vector<std::int64_t>& client,
                          const std::vector<std::int64_t>& entiers) {
    bd::Parametres p(textes.begin(), textes.end());
    p.insert(p.end(), client.begin(), client.end());
    p.insert(p.end(), entiers.begin(), entiers.end());
    return p;
}

LigneDocument lire_document(bd::Connexion& conn, const bd::Ligne& l, const std::string& jour) {
    LigneDocument d;
    d.id = l["id"].entier();
    d.numero = l["numero"].texte_opt();
    if (d.numero && d.numero->empty()) d.numero.reset();
    d.serie = texte_ou_vide(l["serie"]);
    if (d.numero) d.sequence = l["sequence"].entier_opt();
    d.type_doc = texte_ou_vide(l["type_doc"]);
    d.statut = texte_ou_vide(l["statut"]);
    d.total = l["total"].decimal();
    d.date_emission = texte_ou_vide(l["date_emission"]);
    d.date_echeance = texte_ou_vide(l["date_echeance"]);
    d.nom = texte_ou_vide(l["nom"]);
    d.date_paiement = l["dp"].texte_opt();
    // Settled by its credit notes alone: no money came in, so it neither reads
    // nor filters as paid.
    d.etat = texte_ou_vide(l["statut_montre"]) == "creditee" ? factures::StatutDocument{"creditee", "↩️ Créditée"}
                                                            : factures::statut_document(l, jour);
    d.facture_creditee = l["creditee"].texte_opt();
    d.credits = texte_ou_vide(l["credits"]);
    const std::int64_t paye = l["paye_centimes"].entier_opt().value_or(0);
    const std::int64_t total = l["total_centimes"].entier();
    const bool facture = d.type_doc == "facture" && !d.est_brouillon();
    const bool ouverte = facture && d.statut == "emise";
    if (!d.credits.empty() || (facture && paye > total) || (ouverte && paye >= total)) {
        const Decimal solde = factures::solde(conn, d.id);
        if (solde < Decimal()) d.a_rembourser = -solde;
        // Owing nothing, it is neither to receive nor late, nor offered a
        // reminder, whatever status an older version left on it.
        if (ouverte && solde <= Decimal()) d.etat = {"payee", "✅ Payée"};
    }
    return d;
}

// A display-only column: its text when the table has it and the value is
// neither missing, nor empty, nor zero; else the empty text.
std::string optionnel(const bd::Ligne& l, const char* colonne) {
    if (!l.contient(colonne)) return {};
    const bd::Valeur& v = l[colonne];
    // Text counts as set when not empty, numbers when not zero.
    if (v.est_texte()) return v.texte();
    return v.vrai() ? v.texte() : std::string();
}

// Neither a space nor the start of a wider character: nothing to trim on that side.
bool net(char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; }

std::string sans_espaces_autour(const bd::Ligne& l, const char* colonne) {
    if (!l.contient(colonne)) return {};
    std::string texte = texte_ou_vide(l[colonne]);
    // Most names need no trimming: only the others go through the Unicode
    // spaces (no-break ones included) that the toolkit trims.
    if (texte.empty() || (net(texte.front()) && net(texte.back()))) return texte;
    return QString::fromStdString(texte).trimmed().toStdString();
}

}  // namespace

int limite(bd::Connexion& conn) { return machine::limite_liste(conn); }

// ------------------------------------------------------------ documents

ListeDocuments documents(bd::Connexion& conn, const FiltreDocuments& filtre) {
    const std::string jour = filtre.aujourdhui ? *filtre.aujourdhui : horloge::aujourdhui_iso();
    const bool par_client = filtre.client_id && *filtre.client_id != 0;
    const std::string client = par_client ? " AND f.client_id = ?" : "";

    // Drafts first, then the period's other documents, each by decreasing id.
    std::vector<bd::Ligne> lus;
    const auto garder = [&](const bd::Ligne& l) { lus.push_back(l); };
    const std::vector<std::int64_t> client_id =
        par_client ? std::vector<std::int64_t>{*filtre.client_id} : std::vector<std::int64_t>{};
    conn.pour_chaque(COLONNES_DOCUMENT + std::string("f.statut = 'brouillon'") + client +
                         " ORDER BY f.id DESC LIMIT ?",
                     parametres({}, client_id, {filtre.limite}), garder);
    const int brouillons = static_cast<int>(lus.size());
    const int reste = filtre.limite - brouillons;
    if (reste > 0) {
        // The ids come from the date index alone, so that only the rows kept
        // are read with their payment date; drafts dated in the period are
        // among them at most `brouillons` times.
        conn.pour_chaque(COLONNES_DOCUMENT +
                             std::string("f.id IN (SELECT id FROM facture WHERE date_emission BETWEEN ? AND ?") +
                             (par_client ? " AND client_id = ?" : "") +
                             " ORDER BY id DESC LIMIT ?) AND +f.statut IS NOT 'brouillon' ORDER BY f.id DESC LIMIT ?",
                         parametres({filtre.periode.du, filtre.periode.au}, client_id, {reste + brouillons, reste}),
                         garder);
    }

    ListeDocuments liste;
    for (const bd::Ligne& l : lus) {
        LigneDocument d = lire_document(conn, l, jour);
        if (!filtre.statut.empty() && d.etat.code != filtre.statut) {
            ++liste.masquees;
            continue;
        }
        liste.lignes.push_back(std::move(d));
    }
    return liste;
}

std::optional<std::string> date_emission(bd::Connexion& conn, std::int64_t id) {
    const std::optional<bd::Ligne> l = conn.premiere("SELECT date_emission FROM facture WHERE id=?", {id});
    if (!l) return std::nullopt;
    const std::optional<std::string> date = (*l)[0].texte_opt();
    if (date && date->empty()) return std::nullopt;
    return date;
}

PiedDocuments pied_documents(bd::Connexion& conn, const Periode& periode, const std::optional<std::string>& aujourdhui) {
    PiedDocuments pied;
    const bd::Parametres bornes{periode.du, periode.au};
    const std::optional<bd::Ligne> sommes = conn.premiere(
        std::string("SELECT COUNT(*), SUM(") + centimes_signes("f.sous_total") + "), SUM(" +
            centimes_signes("f.total") + ") FROM facture f WHERE " + EMISES_PERIODE,
        bornes);
    pied.emises = (*sommes)[0].entier();
    pied.sous_total = depuis_centimes((*sommes)[1].entier());
    pied.total = depuis_centimes((*sommes)[2].entier());
    conn.pour_chaque(std::string("SELECT ft.code_fige, SUM(") + centimes_signes("ft.montant") +
                         ") FROM facture f JOIN facture_taxe ft ON ft.facture_id = f.id WHERE " + EMISES_PERIODE +
                         " GROUP BY ft.code_fige ORDER BY ft.code_fige",
                     bornes, [&](const bd::Ligne& l) {
                         pied.taxes.push_back({texte_ou_vide(l[0]), depuis_centimes(l[1].entier())});
                     });
    // In the order the documents print them, not the alphabet's (TPS, TVQ, TVH).
    std::set<std::string> codes;
    for (const TaxePeriode& t : pied.taxes) codes.insert(t.code);
    const std::vector<std::string> ordre = taxes::codes_en_ordre(conn, codes);
    std::stable_sort(pied.taxes.begin(), pied.taxes.end(), [&](const TaxePeriode& a, const TaxePeriode& b) {
        return taxes::rang_code(ordre, a.code) < taxes::rang_code(ordre, b.code);
    });

    // A threshold setting that does not read is said by the dashboard's
    // band; the footer keeps its sums.
    taxes::EtatSeuil etat;
    try {
        etat = taxes::etat_seuil(conn, aujourdhui);
    } catch (const ErreurBD&) {
        throw;
    } catch (const Erreur&) {
    }
    if (etat.applicable) {
        SeuilPied s{etat.legal, etat.legal_date, etat.douze_mois, std::nullopt, etat.niveau == "rouge"};
        // A threshold of 0 (the settings accept it) has no percentage.
        if (!etat.legal.est_zero()) s.pourcentage = (etat.douze_mois * Decimal(100) / etat.legal).en_double();
        pied.seuil = s;
    }
    return pied;
}

factures::Relance relance(bd::Connexion& conn, std::int64_t facture_id) {
    const std::optional<bd::Ligne> doc =
        conn.premiere("SELECT numero, date_echeance FROM facture WHERE id=?", {facture_id});
    if (!doc) throw ErreurValidation("Document inconnu");
    const std::optional<bd::Ligne> emetteur = conn.premiere("SELECT nom_commercial, nom_legal FROM emetteur LIMIT 1");
    std::string entreprise;
    if (emetteur) {
        entreprise = texte_ou_vide((*emetteur)[0]);
        if (entreprise.empty()) entreprise = texte_ou_vide((*emetteur)[1]);
    }
    const std::string solde =
        factures::solde(conn, facture_id).quantize(-2, Arrondi::DemiEloigne).texte_fixe() + " $";
    return factures::corps_relance(texte_ou_vide((*doc)[0]), solde, (*doc)[1].texte_opt(), entreprise);
}

// ------------------------------------------------------------ expenses

std::vector<LigneDepense> depenses(bd::Connexion& conn, const Periode& periode, int limite) {
    std::vector<LigneDepense> lignes;
    conn.pour_chaque(
        "SELECT d.id, d.date_depense, COALESCE(fo.nom, d.fournisseur_texte, '') AS fournisseur, d.categorie, "
        "d.montant_total, d.tps_payee, d.tvq_payee FROM depense d "
        "LEFT JOIN fournisseur fo ON fo.id = d.fournisseur_id "
        "WHERE d.date_depense BETWEEN ? AND ? ORDER BY d.date_depense DESC LIMIT ?",
        {periode.du, periode.au, limite}, [&](const bd::Ligne& l) {
            lignes.push_back({l[0].entier(), texte_ou_vide(l[1]), texte_ou_vide(l[2]), texte_ou_vide(l[3]),
                              l[4].decimal(), l[5].decimal_opt(), l[6].decimal_opt()});
        });
    return lignes;
}

TotauxDepenses totaux_depenses(bd::Connexion& conn, const Periode& periode) {
    TotauxDepenses t;
    conn.pour_chaque("SELECT montant_total, tps_payee, tvq_payee FROM depense WHERE date_depense BETWEEN ? AND ?",
                     {periode.du, periode.au}, [&](const bd::Ligne& l) {
                         t.total += l[0].decimal();
                         t.tps += l[1].decimal();
                         t.tvq += l[2].decimal();
                     });
    t.avant_taxes = t.total - t.tps - t.tvq;
    return t;
}

// ------------------------------------------------------------ clients, articles, suppliers

std::string affichage_client(const bd::Ligne& c) {
    const std::string famille = sans_espaces_autour(c, "nom_famille");
    const std::string prenom = sans_espaces_autour(c, "prenom");
    const std::string compagnie = sans_espaces_autour(c, "compagnie");
    std::string personne = famille;
    if (!prenom.empty()) personne += (personne.empty() ? "" : ", ") + prenom;
    if (!personne.empty() && !compagnie.empty()) return personne + " \u2014 " + compagnie;
    if (!personne.empty()) return personne;
    if (!compagnie.empty()) return compagnie;
    return c.contient("nom") ? texte_ou_vide(c["nom"]) : std::string();
}

std::vector<LigneClient> clients(bd::Connexion& conn, const std::string& recherche, bool voir_archives, int limite) {
    const std::string terme = "%" + QString::fromStdString(recherche).trimmed().toStdString() + "%";
    std::string sql =
        "SELECT *, " + std::string(VIVANT) +
        " AS vivant FROM client WHERE (nom LIKE ? OR COALESCE(prenom,'') LIKE ? "
        "OR COALESCE(nom_famille,'') LIKE ? OR COALESCE(compagnie,'') LIKE ?)";
    if (!voir_archives) sql += std::string(" AND ") + VIVANT;
    sql += " ORDER BY COALESCE(systeme,0) DESC, vivant DESC, "
           "COALESCE(NULLIF(nom_famille,''), NULLIF(compagnie,''), nom) COLLATE FRANCAIS, "
           "prenom COLLATE FRANCAIS LIMIT ?";

    std::vector<LigneClient> lignes;
    conn.pour_chaque(sql, {terme, terme, terme, terme, limite}, [&](const bd::Ligne& l) {
        LigneClient c;
        c.id = l["id"].entier();
        c.systeme = l["systeme"].vrai();
        c.archive = !l["vivant"].vrai();
        c.affichage = affichage_client(l);
        c.prenom = optionnel(l, "prenom");
        c.telephone = optionnel(l, "telephone");
        c.cellulaire = optionnel(l, "cellulaire");
        c.courriel = optionnel(l, "courriel_affiche");
        c.po_obligatoire = !optionnel(l, "po_obligatoire").empty();
        lignes.push_back(std::move(c));
    });
    return lignes;
}

std::optional<EtatClient> etat_client(bd::Connexion& conn, std::int64_t client_id) {
    const std::optional<bd::Ligne> l = conn.premiere(
        std::string("SELECT COALESCE(systeme,0), NOT ") + VIVANT +
            ", (SELECT COUNT(*) FROM facture WHERE client_id = client.id) FROM client WHERE id=?",
        {client_id});
    if (!l) return std::nullopt;
    return EtatClient{(*l)[0].vrai(), (*l)[1].vrai(), (*l)[2].entier()};
}

std::vector<ClientFiltre> clients_filtre(bd::Connexion& conn) {
    std::vector<ClientFiltre> liste;
    conn.pour_chaque(std::string("SELECT id, nom, prenom, nom_famille, compagnie FROM client WHERE ") + VIVANT +
                         " ORDER BY COALESCE(systeme,0) DESC, "
                         "COALESCE(NULLIF(nom_famille,''), NULLIF(compagnie,''), nom) COLLATE FRANCAIS, "
                         "prenom COLLATE FRANCAIS",
                     {}, [&](const bd::Ligne& l) { liste.push_back({l["id"].entier(), affichage_client(l)}); });
    return liste;
}

std::vector<LigneArticle> articles(bd::Connexion& conn) {
    std::vector<LigneArticle> liste;
    // Sized once: growing row by row moved the whole catalogue again and again.
    liste.reserve(static_cast<std::size_t>(conn.valeur("SELECT COUNT(*) FROM article").entier()));
    conn.pour_chaque(std::string("SELECT id, code, libelle_court, type_art, prix_unitaire, nature, ") + VIVANT +
                         " AS vivant FROM article ORDER BY vivant DESC, code COLLATE FRANCAIS",
                     {}, [&](const bd::Ligne& l) {
                         const std::string type = texte_ou_vide(l["type_art"]);
                         std::optional<Decimal> prix;
                         if (type != "texte") prix = l["prix_unitaire"].decimal_opt();
                         liste.push_back({l["id"].entier(), texte_ou_vide(l["code"]), texte_ou_vide(l["libelle_court"]),
                                          type, prix, texte_ou_vide(l["nature"]), l["vivant"].vrai()});
                     });
    return liste;
}

std::vector<LigneFournisseur> fournisseurs(bd::Connexion& conn) {
    std::vector<LigneFournisseur> liste;
    conn.pour_chaque(std::string("SELECT id, nom, telephone, courriel, categorie_defaut, ") + VIVANT +
                         " AS vivant FROM fournisseur ORDER BY vivant DESC, nom COLLATE FRANCAIS",
                     {}, [&](const bd::Ligne& l) {
                         liste.push_back({l["id"].entier(), texte_ou_vide(l["nom"]), texte_ou_vide(l["telephone"]),
                                          texte_ou_vide(l["courriel"]), texte_ou_vide(l["categorie_defaut"]),
                                          l["vivant"].vrai()});
                     });
    return liste;
}

bool entreprise_vide(bd::Connexion& conn) {
    return !conn.valeur("SELECT EXISTS (SELECT 1 FROM client WHERE COALESCE(systeme,0)=0)").vrai() &&
           !conn.valeur("SELECT EXISTS (SELECT 1 FROM facture)").vrai();
}

}  // namespace moteur::vues_listes
