// The random life's credit notes: of an invoice (whole, in part, to its
// last cent, beyond what is left, on its invoice's day, the day before) or
// of none; and an invoice credited in steps down to its last cent, each
// credit in part rounding its taxes the same way, the last one giving back
// exactly what they left.

#include "vie_aleatoire_etat.h"

#include "moteur/documents/enregistrement.h"
#include "moteur/documents/notes_credit.h"

#include <algorithm>
#include <array>

using namespace moteur;
namespace m = test::modele;

namespace test::vie {

namespace {

Decimal en_milliemes(std::int64_t milliemes) { return Decimal::depuis_texte(m::texte_milliemes(milliemes)); }

// The invoice's lines as the credit note's lines start from them.
std::vector<bd::Ligne> lignes_de(bd::Connexion& conn, std::int64_t facture) {
    return conn
        .executer("SELECT description, article_id, nature FROM ligne_facture WHERE facture_id=? ORDER BY position, id",
                  {facture})
        .lignes;
}

// A credit note's line of the invoice line `lue`, as adjusted in the editor:
// the model's quantity and price when it has one, else one at its amount.
factures::LigneSaisie ligne_creditee(const bd::Ligne& lue, const m::Ligne& ml) {
    factures::LigneSaisie l;
    l.description = lue["description"].texte() + " (crédit)";
    l.quantite = en_milliemes(ml.prix ? ml.quantite : 1000);
    l.prix_unitaire = ml.prix ? en_milliemes(ml.prix) : decimal(ml.montant);
    l.article_id = lue["article_id"].entier_opt();
    l.nature = lue["nature"].texte();
    return l;
}

// How a tax rounds on its base, in hundred-thousandths of a cent: the
// amount rounded less the exact one, from -49999 to 50000 (half a cent,
// rounded up).
std::int64_t ecart_d_arrondi(const m::Taxe& t) {
    const __int128 exact = static_cast<__int128>(t.base) * t.taux;
    return static_cast<std::int64_t>(static_cast<__int128>(m::taxe(t.base, t.taux)) * 100000 - exact);
}

// Each of the credit's taxes rounds as wanted: some tenths of a cent down,
// or up, or one of them on half a cent. Three such credits down (or up)
// leave the rest's taxes, computed on their own, at least a cent from what
// is left of them.
bool arrondit(const m::Document& credit, Arrondi voulu) {
    if (credit.taxes.empty()) return false;
    const auto ecart = [](const auto& t) { return ecart_d_arrondi(t.second); };
    switch (voulu) {
    case Arrondi::vers_le_bas:
        return std::all_of(credit.taxes.begin(), credit.taxes.end(), [&](const auto& t) { return ecart(t) <= -35000; });
    case Arrondi::vers_le_haut:
        return std::all_of(credit.taxes.begin(), credit.taxes.end(), [&](const auto& t) { return ecart(t) >= 35000; });
    case Arrondi::a_la_moitie:
        break;
    }
    return std::any_of(credit.taxes.begin(), credit.taxes.end(), [&](const auto& t) { return ecart(t) == 50000; });
}

}  // namespace

// ------------------------------------------------------------ one credit note

bool Vie::emettre_note(std::int64_t note, std::int64_t facture, const std::string& date,
                       const std::vector<m::Ligne>& credit, const std::string& comment) {
    const m::Document& f = monde_.document(facture);
    const std::string quoi = comment + " de " + f.numero + " (du " + f.date + ")";
    if (emettre(note, monde_.crediter(note, facture, date, credit), quoi)) return true;
    // Refused: the user deletes the draft.
    factures::supprimer_document(conn_, note);
    conn_.commit();
    return false;
}

// The invoices list's "Note de crédit…": the whole invoice as the list
// makes it, the rest of each line to its last cent, some lines in part as
// adjusted in the editor, or one cent beyond what is left; dated some day
// after the invoice, on its own day, or, refused, the day before.
void Vie::crediter(std::optional<std::int64_t> choisie, bool tout) {
    // Its own day or the day before, for an invoice of the last days.
    const std::string debut = std::max(annees_.back().debut, iso(aujourdhui_.addDays(-6)));
    std::vector<const m::Document*> candidates, entamees, recentes;
    for (const m::Document& d : monde_.documents()) {
        if (d.note || monde_.reste_a_crediter(d.id) <= 0) continue;
        candidates.push_back(&d);
        if (monde_.reste_a_crediter(d.id) != d.sous_total) entamees.push_back(&d);
        if (d.date >= debut) recentes.push_back(&d);
    }
    if (candidates.empty()) return facturer();
    const int quand = static_cast<int>(hasard_.entier(1, 100));
    // Most often one credited already, or one of the last days.
    const std::vector<const m::Document*>& parmi = quand <= 35 && !recentes.empty()   ? recentes
                                                   : quand > 60 && !entamees.empty() ? entamees
                                                                                      : candidates;
    const m::Document& f = choisie ? monde_.document(*choisie) : *hasard_.parmi(parmi);
    const std::int64_t facture = f.id;
    std::string date = std::max(date_emission(), f.date);
    if ((choisie || quand <= 30) && f.date >= debut) date = f.date;
    const std::string veille = iso(jour_de(f.date).addDays(-1));
    if (quand > 33 && quand <= 35 && veille >= debut) date = veille;

    const std::int64_t note = notes_credit::creer(conn_, facture);
    conn_.commit();
    std::vector<m::Ligne> credit;
    // One credited already is most often credited of its rest: what its
    // notes rounded then comes back to the cent.
    const bool entamee = monde_.reste_a_crediter(facture) != f.sous_total;
    const int sorte = tout ? (entamee ? 40 : 1)
                      : entamee && chance(hasard_, 60) ? 40
                                                        : static_cast<int>(hasard_.entier(1, 100));
    std::string comment = "note de crédit";
    if (sorte <= 30) {
        // As the list makes it: every line of the invoice, whole.
        comment += " entière";
        for (std::size_t i = 0; i < f.lignes.size(); ++i) {
            m::Ligne l;
            l.montant = f.lignes[i].montant;
            l.origine = static_cast<int>(i);
            credit.push_back(l);
        }
    } else {
        const std::vector<bd::Ligne> lues = lignes_de(conn_, facture);
        std::vector<factures::LigneSaisie> lignes;
        const bool reste = sorte <= 55;
        const bool trop = sorte > 92;
        comment += reste ? " du reste" : trop ? " au-delà du reste" : " en partie";
        for (std::size_t i = 0; i < f.lignes.size(); ++i) {
            const Cents r = monde_.reste_ligne(facture, static_cast<int>(i));
            const bool derniere = lignes.empty() && i + 1 == f.lignes.size();
            if (reste ? r == 0 : (r <= 0 || (chance(hasard_, 40) && !derniere))) continue;
            m::Ligne ml;
            ml.origine = static_cast<int>(i);
            ml.montant = reste || chance(hasard_, 50) ? r : hasard_.entier(1, r);
            if (trop && lignes.empty()) ml.montant = r + 1;
            lignes.push_back(ligne_creditee(lues.at(i), ml));
            credit.push_back(ml);
        }
        if (lignes.empty()) {
            factures::supprimer_document(conn_, note);
            conn_.commit();
            return;
        }
        rediger(note, client_du_document(facture), "note_credit", lignes);
    }
    emettre_note(note, facture, date, credit, comment);
}

// A credit note that names no invoice: taxes of its own date.
void Vie::crediter_sans_facture() {
    const std::int64_t client = hasard_.parmi(clients_);
    auto [l, ml] = ligne_au_hasard(1);
    ml.montant = hasard_.entier(100, 20000);
    l.quantite = Decimal(1);
    l.prix_unitaire = decimal(ml.montant);
    const std::int64_t id = rediger(std::nullopt, client, "note_credit", {l});
    const std::string quoi = "note de crédit sans facture à " + monde_.client(client).nom;
    if (emettre(id, monde_.emettre(id, true, date_emission(), {ml}, client, aujourd()), quoi) || en_ecart()) return;
    emettre(id, monde_.emettre(id, true, aujourd(), {ml}, client, aujourd()), quoi + ", datée d'aujourd'hui");
}

// ------------------------------------------------------------ in steps to the last cent

// An invoice credited in steps, as a user corrects it line after line: two
// to four credit notes in part, whose taxes all round the same way (some
// tenths of a cent down, or up) or land on half a cent, each of a part of
// a line's quantity at its price, of a price of its own (a sub-cent one
// with an odd quantity too), now and then with a line's last cent; then
// the credit note of all that is left, which gives back, tax by tax, what
// they left: the invoice's taxes to the cent, whatever they rounded.
void Vie::crediter_par_etapes() {
    std::vector<std::int64_t> intactes;
    for (const m::Document& d : monde_.documents()) {
        if (d.note || d.taxes.empty() || d.sous_total < 1000 || d.date < annees_.back().debut) continue;
        if (monde_.reste_a_crediter(d.id) == d.sous_total) intactes.push_back(d.id);
    }
    if (intactes.empty()) return facturer();
    const std::int64_t facture = hasard_.parmi(intactes);
    static const std::array<Arrondi, 3> sens{Arrondi::vers_le_bas, Arrondi::vers_le_haut, Arrondi::a_la_moitie};
    // One way for all, or each its own.
    const bool meles = chance(hasard_, 25);
    const Arrondi tous = hasard_.parmi(sens);
    const int etapes = static_cast<int>(hasard_.entier(tous == Arrondi::a_la_moitie || meles ? 2 : 3, 4));
    for (int i = 0; i < etapes && !en_ecart(); ++i) {
        if (!crediter_en_partie(facture, meles ? hasard_.parmi(sens) : tous)) break;
    }
    if (en_ecart() || monde_.reste_a_crediter(facture) <= 0) return;
    crediter(facture, true);
    if (!en_ecart() && monde_.reste_a_crediter(facture) == 0) verifier_tout_rendu(facture);
}

bool Vie::crediter_en_partie(std::int64_t facture, Arrondi voulu) {
    const m::Document& f = monde_.document(facture);
    const std::string date = std::max(date_emission(), f.date);
    // What each line has left, and the invoice's taxes it bears.
    std::vector<m::Ligne> restes;
    std::vector<std::set<std::string>> portees;
    std::vector<int> taxees;
    for (int i = 0; i < static_cast<int>(f.lignes.size()); ++i) {
        m::Ligne& reste = restes.emplace_back();
        reste.origine = i;
        reste.montant = monde_.reste_ligne(facture, i);
        std::set<std::string>& codes = portees.emplace_back();
        if (reste.montant > 0)
            for (const auto& t : monde_.crediter(0, facture, date, {reste}).document.taxes) codes.insert(t.first);
        if (reste.montant >= 2 && !codes.empty()) taxees.push_back(i);
    }
    if (taxees.empty()) return false;
    const int i = hasard_.parmi(taxees);
    const m::Ligne& source = f.lignes[static_cast<std::size_t>(i)];
    const Cents r = restes[static_cast<std::size_t>(i)].montant;
    std::vector<m::Ligne> credit(1);
    // Now and then another line's last cent with it, most often one that
    // bears fewer of the taxes: the credit then holds more than one tax's
    // base has left, though not its last cent.
    std::vector<int> moins, autres;
    for (int j = 0; j < static_cast<int>(restes.size()); ++j) {
        if (j == i || restes[static_cast<std::size_t>(j)].montant <= 0) continue;
        const auto& pj = portees[static_cast<std::size_t>(j)];
        const auto& pi = portees[static_cast<std::size_t>(i)];
        (pj.size() < pi.size() && std::includes(pi.begin(), pi.end(), pj.begin(), pj.end()) ? moins : autres).push_back(j);
    }
    if (!moins.empty() && chance(hasard_, 50)) credit.push_back(restes[static_cast<std::size_t>(hasard_.parmi(moins))]);
    else if (!autres.empty() && chance(hasard_, 15)) credit.push_back(restes[static_cast<std::size_t>(hasard_.parmi(autres))]);
    static const std::vector<std::int64_t> quantites{1500, 2000, 3000, 7000, 250, 3333, 125};
    std::optional<std::vector<m::Ligne>> retenu;
    for (int essai = 0; essai < 400; ++essai) {
        m::Ligne& l = credit.front();
        l = m::Ligne{};
        l.origine = i;
        const int sorte = static_cast<int>(hasard_.entier(1, 3));
        if (sorte == 1 && source.prix > 0) {
            // Part of its quantity, at its price.
            l.quantite = hasard_.entier(1, std::max<std::int64_t>(1, source.quantite - 1));
            l.prix = source.prix;
        } else if (sorte == 2) {
            // An odd quantity at a sub-cent price.
            l.quantite = hasard_.parmi(quantites);
            l.prix = 10 * hasard_.entier(0, std::max<std::int64_t>(0, r * 1000 / l.quantite - 1)) + 5;
        } else {
            l.montant = hasard_.entier(1, r - 1);
        }
        if (l.prix) l.montant = m::montant_ligne(l.quantite, l.prix);
        if (l.montant < 1 || l.montant >= r) continue;
        const m::Issue prevue = monde_.crediter(0, facture, date, credit);
        if (prevue.refus) continue;
        retenu = credit;
        if (arrondit(prevue.document, voulu)) break;
    }
    if (!retenu) return false;
    const std::vector<bd::Ligne> lues = lignes_de(conn_, facture);
    std::vector<factures::LigneSaisie> saisies;
    for (const m::Ligne& l : *retenu) saisies.push_back(ligne_creditee(lues.at(static_cast<std::size_t>(l.origine)), l));
    const std::int64_t note = notes_credit::creer(conn_, facture);
    conn_.commit();
    rediger(note, f.client, "note_credit", saisies);
    static const std::array<const char*, 3> noms{"vers le bas", "vers le haut", "à la demie"};
    return emettre_note(note, facture, date, *retenu,
                        std::string("note de crédit en partie (arrondie ") + noms[static_cast<std::size_t>(voulu)] + ")");
}

// Once nothing is left to credit: the credit notes gave back, before taxes
// and tax by tax, what the invoice charged, to the cent, as the base holds
// them and as the model does.
void Vie::verifier_tout_rendu(std::int64_t facture) {
    const auto sommes = [&](const std::string& ou) {
        std::map<std::string, Cents> r;
        conn_.pour_chaque("SELECT t.code_fige, t.montant FROM facture_taxe t JOIN facture n ON n.id = t.facture_id WHERE " + ou,
                          {facture}, [&](const bd::Ligne& l) { r[l[0].texte()] += en_cents(l[1].decimal()).value_or(-1); });
        return r;
    };
    const m::Document& f = monde_.document(facture);
    const std::map<std::string, Cents> facturees = sommes("n.id = ?");
    const std::map<std::string, Cents> rendues = sommes("n.facture_liee_id = ? AND n.type_doc = 'note_credit' AND n.statut <> 'brouillon'");
    std::map<std::string, Cents> modele;
    for (const m::Document& n : monde_.documents()) {
        if (!n.note || n.facture != facture) continue;
        for (const auto& [code, t] : n.taxes) modele[code] += t.montant;
    }
    for (const auto& [code, t] : f.taxes) {
        const auto lue = [&](const std::map<std::string, Cents>& s) { return s.count(code) ? s.at(code) : 0; };
        if (lue(facturees) != t.montant || lue(rendues) != t.montant || lue(modele) != t.montant)
            ecart(f.numero + " créditée en entier : " + code + " rendue " + m::texte(lue(rendues)) + " (modèle " +
                  m::texte(lue(modele)) + ") sur " + m::texte(lue(facturees)) + " facturée, attendu " + m::texte(t.montant));
    }
    for (const auto& [code, montant] : rendues)
        if (!f.taxes.count(code)) ecart(f.numero + " créditée en entier : " + code + " " + m::texte(montant) + " rendue, jamais facturée");
}

}  // namespace test::vie
