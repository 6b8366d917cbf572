#include "moteur/documents/notes_credit.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/nombres_qc.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"

#include <algorithm>
#include <map>
#include <set>

namespace moteur::notes_credit {

namespace {

Reference reference_de(const bd::Ligne& l) {
    return {l["id"].entier(), l["numero"].texte(), l["date_emission"].texte(), l["total"].decimal()};
}

// The credited invoice's row, with what its credit note repeats of it and
// the credit note's client beside it.
std::optional<bd::Ligne> lien(bd::Connexion& conn, std::int64_t note_id) {
    return conn.premiere(
        "SELECT f.*, n.client_id AS client_note, n.statut AS statut_note, "
        "EXISTS (SELECT 1 FROM facture_taxe t WHERE t.facture_id = f.id) AS taxee "
        "FROM facture n JOIN facture f ON f.id = n.facture_liee_id "
        "WHERE n.id=? AND n.type_doc='note_credit' AND f.type_doc='facture' AND f.statut IN ('emise','payee')",
        {note_id});
}

std::string regime_de(const bd::Ligne& facture) {
    const std::string regime = facture["regime_fige"].texte();
    if (!regime.empty()) return regime;
    // Issued before its regime was frozen: its taxes tell.
    return facture["taxee"].vrai() ? "inscrit" : "petit_fournisseur";
}

std::string en_dollars(const Decimal& montant) { return nombres_qc::texte_argent(montant); }

// What an invoice's issued credit notes already take off its subtotal.
Decimal sous_total_credite(bd::Connexion& conn, std::int64_t facture_id) {
    static const std::string sql = "SELECT n.sous_total FROM facture n WHERE " + condition_credits("?");
    Decimal total;
    conn.pour_chaque(sql, {facture_id}, [&](const bd::Ligne& l) { total += l[0].decimal(); });
    return total;
}

// Nothing left to credit: because credit notes took it all, or because the
// invoice billed nothing before taxes (a no-charge repair) in the first place.
std::string phrase_entierement_creditee(const std::string& numero, const Decimal& facture) {
    if (facture <= Decimal())
        return "La facture " + numero + " est de " + en_dollars(facture) + " avant taxes : elle n'a rien à créditer";
    return "La facture " + numero + " est déjà entièrement créditée";
}

// What an invoice's issued credit notes left of its subtotal to credit;
// none when it froze no subtotal (an older invoice gives nothing to compare
// with: the credit is then taken on the user's word rather than refused for
// nothing).
std::optional<Decimal> reste_a_crediter(bd::Connexion& conn, const bd::Ligne& facture) {
    if (facture["sous_total"].est_nul()) return std::nullopt;
    return facture["sous_total"].decimal() - sous_total_credite(conn, facture["id"].entier());
}

// Why crediting `credit` before taxes goes beyond what the invoice billed,
// its issued credit notes counted; none when it does not. Without `credit`
// (before its draft exists) only an invoice with nothing left is refused.
std::optional<std::string> refus_avant_taxes(const bd::Ligne& facture, const std::optional<Decimal>& reste,
                                             const std::optional<Decimal>& credit) {
    if (!reste) return std::nullopt;
    const std::string numero = facture["numero"].texte();
    const Decimal billee = facture["sous_total"].decimal();
    if (!credit) {
        if (*reste <= Decimal()) return phrase_entierement_creditee(numero, billee) + ".";
        return std::nullopt;
    }
    if (*credit <= *reste) return std::nullopt;
    if (*reste <= Decimal())
        return phrase_entierement_creditee(numero, billee) +
               " : supprimez ce brouillon de note de crédit plutôt que de l'émettre.";
    return "La facture " + numero + " n'a plus que " + en_dollars(*reste) +
           " (avant taxes) à créditer : réduisez cette note de crédit avant de l'émettre.";
}

}  // namespace

std::optional<std::string> refus_sans_credit(const std::vector<taxes::LigneTaxable>& lignes) {
    const Decimal credit = taxes::sous_total(lignes);
    if (credit >= Decimal()) return std::nullopt;
    return "Cette note de crédit ne rend rien au client : telle quelle, elle lui ferait payer " + en_dollars(-credit) +
           " avant taxes. Tapez ses prix en négatif, comme la note les imprime.";
}

namespace {

// Why a credit-note draft dated `date` cannot be issued against its
// invoice: it would adjust, in an earlier return, a sale not yet made. An
// issued credit note is left as it was issued.
std::optional<std::string> refus_date(const bd::Ligne& facture, const std::string& date) {
    const std::string emise = facture["date_emission"].texte();
    if (facture["statut_note"].texte() != "brouillon" || date.empty() || date >= emise) return std::nullopt;
    return "Cette note de crédit est datée du " + date + ", avant la facture " + facture["numero"].texte() +
           " qu'elle crédite, émise le " + emise + " : une note de crédit ne précède jamais sa facture. Datez-la du " +
           emise + " ou d'après.";
}

// What a frozen tax row's lines gave it: its base less the taxes before it
// that it holds (none on a row frozen before bases held them).
std::optional<Decimal> base_des_lignes(const bd::Ligne& l) {
    const std::optional<Decimal> base = l["montant_base"].decimal_opt();
    if (!base) return std::nullopt;
    return *base - l["taxes_avant"].decimal_opt().value_or(Decimal());
}

std::vector<TaxeFacturee> taxes_facturees(bd::Connexion& conn, std::int64_t facture_id) {
    std::vector<TaxeFacturee> taxes;
    conn.pour_chaque(
        "SELECT code_fige, taux_fige, base_figee, montant_base, montant, taxes_avant FROM facture_taxe "
        "WHERE facture_id=? ORDER BY id",
        {facture_id}, [&](const bd::Ligne& l) {
            const std::string base = l["base_figee"].texte();
            taxes.push_back({{l["code_fige"].texte(), l["taux_fige"].decimal(), base, 0},
                             base_des_lignes(l),
                             l["montant"].decimal(),
                             base == taxes::BASE_COMPOSEE && l["taxes_avant"].est_nul(),
                             {},
                             {}});
        });
    static const std::string sql = "SELECT t.code_fige, t.montant_base, t.montant, t.taxes_avant FROM facture n "
                                   "JOIN facture_taxe t ON t.facture_id = n.id WHERE " + condition_credits("?");
    conn.pour_chaque(sql, {facture_id}, [&](const bd::Ligne& l) {
        const auto t = std::find_if(taxes.begin(), taxes.end(),
                                    [&](const TaxeFacturee& f) { return f.taux.code == l["code_fige"].texte(); });
        if (t == taxes.end()) return;
        t->base_rendue += base_des_lignes(l).value_or(Decimal());
        t->rendu += l["montant"].decimal();
    });
    return taxes;
}

std::string phrase_taxe_depassee(const std::string& numero, const TaxeFacturee& t, const Decimal& calcule) {
    return "La facture " + numero + " n'a plus que " + en_dollars(t.reste()) + " de " + t.taux.code +
           " à créditer (sur " + en_dollars(t.montant) + " facturés), et cette note de crédit en rendrait " +
           en_dollars(calcule) + " : réduisez-la avant de l'émettre.";
}

}  // namespace

std::map<std::int64_t, lignes_emises::Exemptions> exemptions_facturees(bd::Connexion& conn, std::int64_t facture_id,
                                                                     const std::map<std::int64_t, taxes::CodesExemptes>& connues) {
    return lignes_emises::exemptions_articles(conn, facture_id, connues);
}

namespace {

// What the user said a credit note's lines of an article bore, where its
// invoice could not tell: the codes its lines of that article carry.
std::map<std::int64_t, taxes::CodesExemptes> reponses(const std::vector<taxes::LigneTaxable>& lignes) {
    std::map<std::int64_t, taxes::CodesExemptes> r;
    for (const taxes::LigneTaxable& l : lignes) {
        if (l.article_id && l.exemptions_figees) r.emplace(*l.article_id, *l.exemptions_figees);
    }
    return r;
}

// What the invoice's issued credit notes froze of the articles they gave
// back: each one's taxable lines bore, at its issue, what that article bore
// on the invoice (the user's answer where the invoice could not tell). In a
// closed year the invoice keeps its lines as they were, so only its credit
// notes hold those answers; a later one offers only what agrees with them.
std::map<std::int64_t, taxes::CodesExemptes> dits_par_les_notes(bd::Connexion& conn, std::int64_t facture_id) {
    std::map<std::int64_t, taxes::CodesExemptes> r;
    static const std::string sql =
        "SELECT l.article_id, l.exemptions_figees FROM facture n JOIN ligne_facture l ON l.facture_id = n.id "
        "WHERE " + condition_credits("?") + " AND l.article_id IS NOT NULL AND l.article_id <> 0 "
        "AND l.exemptions_figees IS NOT NULL AND l.exemptions_a_verifier IS NULL "
        "AND COALESCE(l.nature, '') IN ('', 'taxable') AND l.montant <> 0 ORDER BY n.id, l.id";
    conn.pour_chaque(sql, {facture_id}, [&](const bd::Ligne& l) {
        r.emplace(l[0].entier(), taxes::lire_codes(l[1].texte()));
    });
    return r;
}

// What is known of the invoice's articles it cannot tell: what the credit
// note's own lines say (once the user answered), else its issued credit
// notes.
std::map<std::int64_t, taxes::CodesExemptes> connues(bd::Connexion& conn, std::int64_t facture_id,
                                                     const std::vector<taxes::LigneTaxable>& lignes) {
    std::map<std::int64_t, taxes::CodesExemptes> r = reponses(lignes);
    r.merge(dits_par_les_notes(conn, facture_id));
    return r;
}

// The credit note's lines, each of an article its invoice bore carrying what
// that article was exempt of on the invoice, or what is to be told of it.
std::vector<taxes::LigneTaxable> lignes_de_la_facture(bd::Connexion& conn, std::int64_t facture_id,
                                                      std::vector<taxes::LigneTaxable> lignes) {
    const std::map<std::int64_t, lignes_emises::Exemptions> facturees =
        exemptions_facturees(conn, facture_id, connues(conn, facture_id, lignes));
    for (taxes::LigneTaxable& l : lignes) {
        if (!l.article_id) continue;
        if (const auto it = facturees.find(*l.article_id); it != facturees.end()) {
            l.exemptions_figees = it->second.exemptes;
            l.a_verifier = it->second.a_verifier;
        }
    }
    return lignes;
}

// The credited lines the invoice cannot tell the taxes of, which matter:
// taxable, of an amount, and of a tax the invoice bore.
std::vector<const taxes::LigneTaxable*> a_verifier(const std::vector<taxes::LigneTaxable>& lignes) {
    std::vector<const taxes::LigneTaxable*> r;
    for (const taxes::LigneTaxable& l : lignes) {
        if (l.nature == "taxable" && !l.montant.est_zero() && !l.a_verifier.empty()) r.push_back(&l);
    }
    return r;
}

// Why the credit note's taxes wait for the user.
std::string phrase_a_verifier(const std::string& numero) {
    return "La facture " + numero + " ne dit pas quelles taxes s'appliquaient à une ligne créditée (ses totaux de "
           "taxes peuvent correspondre à plus d'une répartition entre ses lignes) : « Finaliser » vous le demandera; "
           "ayez sous la main la facture remise au client.";
}

// A credit note's lines as stored, and as its invoice says of each.
struct LignesCreditees {
    bd::Ligne facture;
    std::vector<taxes::LigneTaxable> stockees;
    std::vector<taxes::LigneTaxable> lues;
};

// Nothing when the credit note credits no issued invoice.
std::optional<LignesCreditees> lignes_creditees(bd::Connexion& conn, std::int64_t note_id) {
    std::optional<bd::Ligne> facture = lien(conn, note_id);
    if (!facture) return std::nullopt;
    std::vector<taxes::LigneTaxable> stockees = taxes::lignes_taxables(
        conn.executer("SELECT nature, montant, article_id, exemptions_figees FROM ligne_facture WHERE facture_id=? "
                      "ORDER BY position, id",
                      {note_id})
            .lignes);
    std::vector<taxes::LigneTaxable> lues = lignes_de_la_facture(conn, (*facture)["id"].entier(), stockees);
    return LignesCreditees{std::move(*facture), std::move(stockees), std::move(lues)};
}

// The invoice's exemption as its credit note repeats it, without the taxes
// that did not apply to its client: an earlier card named every tax it did
// not charge, and a document of today names none of them.
std::string exoneration_repetee(bd::Connexion& conn, const bd::Ligne& facture, const taxes::TaxesDocument& lieu) {
    const std::string phrase = facture["exoneration_figee"].texte_opt().value_or(std::string());
    const std::optional<taxes::Exoneration> lue = taxes::lire_phrase_exoneration(phrase);
    if (!lue) return phrase;
    taxes::LieuFige ou{lieu.province, {lieu.non_applicables.begin(), lieu.non_applicables.end()}, {}, {}};
    conn.pour_chaque("SELECT DISTINCT code_fige FROM facture_taxe WHERE facture_id=? AND code_fige IS NOT NULL",
                     {facture["id"]}, [&](const bd::Ligne& l) { ou.portees.insert(l[0].texte()); });
    std::set<std::string> codes(lue->codes.begin(), lue->codes.end());
    codes.insert(ou.portees.begin(), ou.portees.end());
    ou.harmonisees = taxes::Harmonisees(conn).parmi(codes);
    return taxes::phrase_ou_il_etait(phrase, ou);
}

}  // namespace

std::int64_t creer(bd::Connexion& conn, std::int64_t facture_id) {
    const auto source = conn.premiere("SELECT type_doc, statut FROM facture WHERE id=?", {facture_id});
    if (!source) throw ErreurValidation("Facture inconnue");
    const std::string statut = (*source)["statut"].texte();
    if ((*source)["type_doc"].texte() != "facture" || (statut != "emise" && statut != "payee"))
        throw ErreurValidation("Une note de crédit se fait contre une facture émise.");
    const bd::Ligne facture = *conn.premiere("SELECT id, numero, sous_total FROM facture WHERE id=?", {facture_id});
    if (const auto refus = refus_avant_taxes(facture, reste_a_crediter(conn, facture), std::nullopt))
        throw ErreurValidation(*refus);
    bd::PointSauvegarde sp(conn, "note_credit");
    const std::int64_t note = factures::dupliquer(conn, facture_id, std::string("note_credit"));
    conn.executer("UPDATE facture SET facture_liee_id=? WHERE id=?", {facture_id, note});
    sp.valider();
    return note;
}

std::optional<Reference> facture_creditee(bd::Connexion& conn, std::int64_t note_id) {
    const std::optional<bd::Ligne> l = lien(conn, note_id);
    if (!l) return std::nullopt;
    return reference_de(*l);
}

std::optional<FaitsCredit> faits_credit(bd::Connexion& conn, std::optional<std::int64_t> note_id,
                                       const std::vector<taxes::LigneTaxable>& lignes) {
    if (!note_id) return std::nullopt;
    std::optional<bd::Ligne> facture = lien(conn, *note_id);
    if (!facture) return std::nullopt;
    FaitsCredit f{std::move(*facture)};
    const std::int64_t id = f.facture["id"].entier();
    f.inscrite = regime_de(f.facture) == "inscrit";
    // Where its client was, and what did not apply there, as the invoice froze it.
    taxes::TaxesDocument lieu;
    if (f.facture.contient("province_figee")) {
        f.province = f.facture["province_figee"].texte_opt();
        for (const std::string& code : taxes::lire_codes(f.facture["non_applicables_figees"].texte()))
            f.non_applicables.push_back(code);
    }
    lieu.province = f.province;
    lieu.non_applicables = f.non_applicables;
    f.exoneration_repetee = exoneration_repetee(conn, f.facture, lieu);
    f.reste = reste_a_crediter(conn, f.facture);
    f.credites = lignes_de_la_facture(conn, id, lignes);
    f.articles = taxes::exemptions_articles(conn, f.credites);
    f.facturees = taxes_facturees(conn, id);
    return f;
}

std::optional<std::string> refus_credit(const FaitsCredit& credit, const std::string& date,
                                        std::optional<std::int64_t> client_id) {
    if (auto refus = refus_date(credit.facture, date)) return refus;
    if (client_id && credit.facture["client_id"].entier() != *client_id)
        return "Cette note de crédit crédite la facture " + credit.facture["numero"].texte() +
               ", d'un autre client : remettez-la au nom du client de la facture avant de l'émettre.";
    return std::nullopt;
}

taxes::TaxesDocument taxes_rendues(const FaitsCredit& credit) {
    taxes::TaxesDocument r;
    r.inscrit = credit.inscrite;
    r.province = credit.province;
    r.non_applicables = credit.non_applicables;
    r.exoneration_figee = credit.exoneration_repetee;
    const std::string numero = credit.facture["numero"].texte();
    r.refus = refus_avant_taxes(credit.facture, credit.reste, taxes::sous_total(credit.credites));
    if (r.refus) return r;
    if (!a_verifier(credit.credites).empty()) {
        r.refus = phrase_a_verifier(numero);
        return r;
    }
    // Computed as the invoice's issue computed them, in its order: a
    // compound rate on the credited lines and the taxes before it on them.
    std::vector<taxes::TauxApplicable> taux;
    for (const TaxeFacturee& t : credit.facturees) taux.push_back(t.taux_rendu());
    const std::vector<taxes::TaxeCalculee> calculees = taxes::calculer_sur_lignes(credit.credites, credit.articles, taux);
    auto calculee = calculees.begin();
    for (const TaxeFacturee& t : credit.facturees) {
        // A tax whose credited lines give it nothing has no entry.
        if (calculee == calculees.end() || calculee->code != t.taux.code) continue;
        taxes::TaxeCalculee rendue = *calculee++;
        rendue.base = t.taux.base;
        const std::optional<Decimal> montant = t.rendu_sur(rendue.base_des_lignes(), rendue.montant);
        if (!montant) {
            r.refus = phrase_taxe_depassee(numero, t, rendue.montant);
            r.taxes.clear();
            return r;
        }
        rendue.montant = *montant;
        r.taxes.push_back(std::move(rendue));
    }
    r.total = taxes::total_taxes(r.taxes);
    return r;
}

std::string phrase_sans_taxes(bd::Connexion& conn, std::optional<std::int64_t> document_id, const std::string& date) {
    if (document_id) {
        if (const std::optional<bd::Ligne> facture = lien(conn, *document_id))
            return "Aucune taxe : la facture " + (*facture)["numero"].texte() +
                   " a été émise sans taxes, sa note de crédit n'en rend aucune.";
    }
    return taxes::phrase_sans_taxes(conn, date);
}

std::vector<QuestionTaxes> questions_taxes(bd::Connexion& conn, std::int64_t note_id) {
    std::vector<QuestionTaxes> r;
    const std::optional<LignesCreditees> creditees = lignes_creditees(conn, note_id);
    if (!creditees) return r;
    const bd::Ligne& facture = creditees->facture;
    const std::vector<taxes::LigneTaxable>& lignes = creditees->lues;
    std::vector<std::string> descriptions;
    conn.pour_chaque("SELECT description FROM ligne_facture WHERE facture_id=? ORDER BY position, id", {note_id},
                     [&](const bd::Ligne& l) { descriptions.push_back(l[0].texte()); });
    std::set<std::string> codes;
    conn.pour_chaque("SELECT code_fige FROM facture_taxe WHERE facture_id=?", {facture["id"]},
                     [&](const bd::Ligne& l) { codes.insert(l[0].texte()); });
    // The invoice's taxes alone, in the order of every list.
    std::vector<std::string> en_ordre = taxes::codes_en_ordre(conn, codes);
    std::erase_if(en_ordre, [&](const std::string& code) { return codes.count(code) == 0; });
    for (const taxes::LigneTaxable* l : a_verifier(lignes)) {
        if (std::any_of(r.begin(), r.end(), [&](const QuestionTaxes& q) { return q.article_id == *l->article_id; }))
            continue;
        QuestionTaxes q{*l->article_id, descriptions[static_cast<std::size_t>(l - lignes.data())],
                        facture["numero"].texte(), {}, {}, en_ordre};
        for (const std::string& code : en_ordre) {
            if (l->a_verifier.count(code)) q.a_verifier.push_back(code);
            else if (!l->exemptions_figees || l->exemptions_figees->count(code) == 0) q.portees.push_back(code);
        }
        r.push_back(std::move(q));
    }
    return r;
}

void repondre_taxes(bd::Connexion& conn, std::int64_t note_id, std::int64_t article_id,
                    const std::vector<std::string>& portees) {
    const std::optional<LignesCreditees> creditees = lignes_creditees(conn, note_id);
    if (!creditees) return;
    const bd::Ligne& facture = creditees->facture;
    const std::vector<taxes::LigneTaxable>& lignes = creditees->lues;
    const auto ligne = std::find_if(lignes.begin(), lignes.end(), [&](const taxes::LigneTaxable& l) {
        return l.article_id == article_id && !l.a_verifier.empty();
    });
    if (ligne == lignes.end()) return;
    taxes::CodesExemptes exemptes = ligne->exemptions_figees.value_or(taxes::CodesExemptes{});
    for (const std::string& code : ligne->a_verifier) {
        if (std::find(portees.begin(), portees.end(), code) == portees.end()) exemptes.insert(code);
    }
    bd::PointSauvegarde sp(conn, "reponse_taxes");
    conn.executer("UPDATE ligne_facture SET exemptions_figees=? WHERE facture_id=? AND article_id=?",
                  {taxes::texte_codes(exemptes), note_id, article_id});
    const std::int64_t facture_id = facture["id"].entier();
    if (!fermeture::est_fermee(conn, facture["date_emission"].texte())) {
        std::map<std::int64_t, taxes::CodesExemptes> dites = connues(conn, facture_id, creditees->stockees);
        dites[article_id] = exemptes;
        lignes_emises::ecrire(conn, facture_id, exemptions_facturees(conn, facture_id, dites));
    }
    sp.valider();
}

RegimeCredite regime_credite(const FaitsCredit& credit) {
    if (!credit.inscrite) return RegimeCredite{"petit_fournisseur", {}, {}};
    return RegimeCredite{"inscrit", credit.facture["no_tps_fige"], credit.facture["no_tvq_fige"]};
}

std::string condition_credits(std::string_view facture) {
    // Issued credit notes never take a payment, so they stay `emise`; a paid
    // one would count all the same. The unary `+` keeps SQLite on the link's
    // index; without statistics it would walk every credit note through the
    // type's or the status's index instead.
    return "n.facture_liee_id = " + std::string(facture) + " AND +n.type_doc = 'note_credit' "
           "AND +n.statut IN ('emise','payee')";
}

std::string facture_de_la_fourniture(std::string_view document, std::string_view facture) {
    const std::string d(document);
    const std::string f(facture);
    return f + ".id = " + d + ".facture_liee_id AND " + d + ".type_doc = 'note_credit' AND " + f +
           ".type_doc = 'facture' AND " + f + ".statut <> 'brouillon'";
}

std::string date_de_fourniture(std::string_view document) {
    return "COALESCE((SELECT fi.date_emission FROM facture fi WHERE " + facture_de_la_fourniture(document, "fi") +
           "), " + std::string(document) + ".date_emission)";
}

Decimal montant_montre(std::string_view type_doc, const Decimal& montant) {
    return type_doc == "note_credit" && !montant.est_zero() ? -montant : montant;
}

Decimal montant_stocke(std::string_view type_doc, const Decimal& montre) { return montant_montre(type_doc, montre); }

std::string statut_montre() {
    return "CASE WHEN f.statut = 'payee' AND f.type_doc = 'facture' "
           "AND NOT EXISTS (SELECT 1 FROM paiement p WHERE p.facture_id = f.id) "
           "AND EXISTS (SELECT 1 FROM facture n WHERE " + condition_credits("f.id") + ") "
           "THEN 'creditee' ELSE f.statut END";
}

std::vector<Reference> credits(bd::Connexion& conn, std::int64_t facture_id) {
    static const std::string sql = "SELECT n.id, n.numero, n.date_emission, n.total FROM facture n WHERE " +
                                   condition_credits("?") + " ORDER BY n.date_emission, n.id";
    std::vector<Reference> r;
    conn.pour_chaque(sql, {facture_id}, [&](const bd::Ligne& l) { r.push_back(reference_de(l)); });
    return r;
}

void regler(bd::Connexion& conn, std::int64_t note_id) {
    const std::optional<bd::Ligne> l = lien(conn, note_id);
    if (!l || (*l)["statut"].texte() != "emise") return;
    const std::int64_t facture = (*l)["id"].entier();
    // Settled, not paid: no payment row, so no report counts the credit as
    // money received. An invoice already paid stays so; what the credit
    // takes off it is then owed back to the client (a negative balance).
    if (factures::solde(conn, facture) <= Decimal())
        conn.executer("UPDATE facture SET statut='payee' WHERE id=?", {facture});
}

}  // namespace moteur::notes_credit
