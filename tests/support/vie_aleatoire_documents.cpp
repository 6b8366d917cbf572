// The random life's documents: invoices typed, copied, converted from quotes,
// recurring, drafts issued later; payments (in part, in full, to the last
// cent, beyond what is owed), and what each of them must refuse. Credit
// notes are in vie_aleatoire_credits.cpp.

#include "vie_aleatoire_etat.h"

#include "moteur/commun/erreurs.h"
#include "moteur/documents/enregistrement.h"

#include <algorithm>
#include <array>

using namespace moteur;
namespace m = test::modele;

namespace test::vie {

namespace {

// The engine's amount for a quantity or a price typed in thousandths.
Decimal en_milliemes(std::int64_t milliemes) { return Decimal::depuis_texte(m::texte_milliemes(milliemes)); }

}  // namespace

// ------------------------------------------------------------ lines

LigneTiree Vie::ligne_au_hasard(int n) {
    factures::LigneSaisie l;
    l.description = "Travaux " + std::to_string(n);
    const int sorte = static_cast<int>(hasard_.entier(1, 100));
    std::int64_t quantite = 1000, prix = 10 * hasard_.entier(100, 300000);
    if (sorte <= 20) {
        // Sub-cent prices, whole or decimal quantities: the amount rounds to
        // the cent, often on a half cent.
        static const std::vector<std::int64_t> quantites{2000, 3000, 7000, 1500, 250, 3333, 125};
        quantite = hasard_.parmi(quantites);
        prix = 10 * hasard_.entier(1, 20000) + 5;
    }
    l.quantite = en_milliemes(quantite);
    l.prix_unitaire = en_milliemes(prix);
    m::Ligne ml;
    if (sorte > 20 && sorte <= 55) {
        const Article& a = hasard_.parmi(articles_);
        l.article_id = a.id;
        ml.article = a.id;
    } else if (sorte > 90) {
        l.nature = chance(hasard_, 50) ? "detaxee" : "exoneree";
    }
    ml.nature = l.nature;
    ml.quantite = quantite;
    ml.prix = prix;
    ml.montant = m::montant_ligne(quantite, prix);
    return {l, ml};
}

LignesTirees Vie::lignes_au_hasard() {
    LignesTirees t;
    Cents somme = 0;
    for (int i = 0, n = static_cast<int>(hasard_.entier(1, 4)); i < n; ++i) {
        auto [l, ml] = ligne_au_hasard(i + 1);
        somme += ml.montant;
        t.saisies.push_back(l);
        t.modele.push_back(ml);
    }
    // A discount line: the whole price with a 0 $ invoice, else some of it.
    const bool gratuite = chance(hasard_, 4);
    if (gratuite || chance(hasard_, 12)) {
        factures::LigneSaisie l;
        l.description = gratuite ? "Rabais 100 %" : "Rabais";
        m::Ligne ml;
        ml.montant = gratuite ? -somme : -hasard_.entier(1, std::max<Cents>(1, somme / 3));
        l.prix_unitaire = decimal(ml.montant);
        t.saisies.push_back(l);
        t.modele.push_back(ml);
    }
    return t;
}

std::int64_t Vie::rediger(std::optional<std::int64_t> id, std::int64_t client_id, const std::string& type_doc,
                          const std::vector<factures::LigneSaisie>& lignes, const std::string& frequence,
                          const std::optional<std::string>& date) {
    enregistrement::Document doc;
    doc.facture_id = id;
    doc.client_id = client_id;
    doc.type_doc = type_doc;
    doc.lignes = lignes;
    doc.entete.date_emission = date;
    if (type_doc != "note_credit") {
        doc.entete.condition_paiement = "Net 30";
        doc.entete.date_echeance = iso(aujourdhui_.addDays(30));
    }
    if (!frequence.empty()) {
        doc.entete.recurrente = true;
        doc.entete.frequence = frequence;
        doc.entete.prochaine_echeance = aujourd();
    }
    const std::int64_t r = enregistrement::enregistrer_brouillon(conn_, doc).facture_id;
    conn_.commit();
    return r;
}

// ------------------------------------------------------------ issue

// The issue date typed: most often today, else a few days back, never in a
// year already checked.
std::string Vie::date_emission() {
    QDate d = chance(hasard_, 60) ? aujourdhui_ : aujourdhui_.addDays(-hasard_.entier(1, 6));
    // Now and then a day of the week gone that a change made: its first day, or the day before.
    std::vector<std::string> marques;
    for (auto it = marquants_.lower_bound(iso(aujourdhui_.addDays(-6))); it != marquants_.end() && *it <= aujourd(); ++it)
        marques.push_back(*it);
    if (!marques.empty() && chance(hasard_, 30)) d = jour_de(hasard_.parmi(marques));
    return iso(std::max(d, jour_de(annees_.back().debut)));
}

bool Vie::emettre(std::int64_t id, const m::Issue& prevue, const std::string& quoi) {
    const std::string date = prevue.document.date;
    if (prevue.refus) {
        refus_attendu(quoi + " (id " + std::to_string(id) + ") daté du " + date, *prevue.refus,
                      [&] { factures::finaliser(conn_, id, date); });
        return false;
    }
    constater(id, factures::finaliser(conn_, id, date), prevue.document, quoi);
    return true;
}

void Vie::constater(std::int64_t id, const factures::Emission& e, m::Document attendu, const std::string& quoi) {
    attendu.id = id;
    attendu.numero = e.numero;
    attendu.echeance = conn_.valeur("SELECT date_echeance FROM facture WHERE id=?", {id}).texte_opt().value_or("");
    // Some due days are lived, and the day after.
    if (!attendu.echeance.empty() && chance(hasard_, 10)) marquer(iso(jour_de(attendu.echeance).addDays(1)));
    std::string taxes;
    for (const auto& [code, t] : attendu.taxes) taxes += " " + code + " " + m::texte(t.montant);
    noter(quoi + " " + e.numero + " (id " + std::to_string(id) + ") du " + attendu.date + " : " +
          m::texte(attendu.sous_total) + taxes + " = " + m::texte(attendu.total));
    const std::string date = conn_.valeur("SELECT date_emission FROM facture WHERE id=?", {id}).texte();
    if (date != attendu.date) ecart(e.numero + " daté du " + date + ", attendu " + attendu.date);
    if (attendu.note && !attendu.echeance.empty()) ecart(e.numero + " : une note de crédit échoit le " + attendu.echeance);
    releve_.comparer(e.numero + " sous-total", e.sous_total, attendu.sous_total);
    releve_.comparer(e.numero + " total", e.total, attendu.total);
    // Each tax as frozen, and the base it was charged on: a compound rate's
    // holds the taxes charged before it.
    std::map<std::string, std::pair<Decimal, Decimal>> figees;
    conn_.pour_chaque("SELECT code_fige, montant, montant_base FROM facture_taxe WHERE facture_id=?", {id},
                      [&](const bd::Ligne& l) {
                          figees[l[0].texte()].first += l[1].decimal();
                          figees[l[0].texte()].second += l[2].decimal();
                      });
    for (const std::string& code : m::CODES) {
        const auto it = attendu.taxes.find(code);
        const auto f = figees.find(code);
        releve_.comparer(e.numero + " " + code, f == figees.end() ? std::nullopt : std::optional(f->second.first),
                         it == attendu.taxes.end() ? 0 : it->second.montant, true);
        if (it != attendu.taxes.end())
            releve_.comparer(e.numero + " base de la " + code,
                             f == figees.end() ? std::nullopt : std::optional(f->second.second), it->second.base);
    }
    const std::optional<std::int64_t> facture = attendu.facture;
    monde_.ajouter(std::move(attendu));
    const m::Document& d = monde_.document(id);
    if (e.statut != (d.note ? "emise" : d.total == 0 ? "payee" : "emise"))
        ecart(e.numero + " émis au statut " + e.statut);
    // The invoice it credits is settled once nothing is owed on it.
    for (const std::int64_t touche : {id, facture.value_or(0)}) {
        if (touche == 0) continue;
        const m::Document& t = monde_.document(touche);
        const std::string stocke = conn_.valeur("SELECT statut FROM facture WHERE id=?", {touche}).texte();
        if (stocke != monde_.statut(t))
            ecart(t.numero + " au statut " + stocke + " après " + e.numero + ", attendu " + monde_.statut(t));
    }
}

bool Vie::emettre_facture(std::int64_t id, std::int64_t client, const std::vector<m::Ligne>& lignes,
                          const std::string& quoi) {
    const m::Client& c = monde_.client(client);
    const std::string qui = quoi + " à " + c.nom + " exempt de " + texte_codes(c.exempt);
    if (emettre(id, monde_.emettre(id, false, date_emission(), lignes, client, aujourd()), qui)) return true;
    if (en_ecart()) return false;
    // Refused for its date: the user corrects it.
    if (emettre(id, monde_.emettre(id, false, aujourd(), lignes, client, aujourd()), qui + ", daté d'aujourd'hui"))
        return true;
    // Refused today too (no rate of its client's province): it stays a
    // draft, to be issued another day.
    if (!en_ecart()) brouillons_.push_back({id, client, lignes, "", ""});
    return false;
}

std::int64_t Vie::client_du_document(std::int64_t id) {
    return *conn_.valeur("SELECT client_id FROM facture WHERE id=?", {id}).entier_opt();
}

void Vie::facturer() {
    const std::int64_t client = hasard_.parmi(clients_);
    const LignesTirees l = lignes_au_hasard();
    const std::int64_t id = rediger(std::nullopt, client, "facture", l.saisies, "", aujourd());
    const bool emise = emettre_facture(id, client, l.modele, "facture");
    // A mistake seen at once: credited the same day.
    if (emise && chance(hasard_, 10) && monde_.reste_a_crediter(id) > 0) crediter(id);
}

// The list's "Dupliquer" of an invoice, issued as it comes.
void Vie::dupliquer() {
    std::vector<const m::Document*> factures;
    for (const m::Document& d : monde_.documents())
        if (!d.note) factures.push_back(&d);
    if (factures.empty()) return facturer();
    const m::Document& source = *hasard_.parmi(factures);
    std::vector<m::Ligne> lignes = source.lignes;
    const std::int64_t client = source.client;
    const std::string quoi = "copie de " + source.numero;
    const std::int64_t id = factures::dupliquer(conn_, source.id);
    conn_.commit();
    if (client_du_document(id) != client) ecart(quoi + " faite pour un autre client");
    emettre_facture(id, client, lignes, quoi);
}

// A draft of some kind for a client, its lines drawn, saved as the editor
// saves it, dated in the header: a draft or a quote counts in no report,
// whatever its date (a day of a closed year included).
Soumission Vie::ecrire_au_hasard(const std::string& type_doc, const std::string& frequence) {
    Soumission s;
    s.frequence = frequence;
    s.prochaine = aujourd();
    s.client = hasard_.parmi(clients_);
    const LignesTirees l = lignes_au_hasard();
    s.lignes = l.modele;
    std::optional<std::string> date = aujourd();
    if (chance(hasard_, 30)) date = iso(jour_de(annees_.front().debut).addDays(hasard_.entier(0, 365)));
    const bool recurrente = !frequence.empty();
    s.id = rediger(std::nullopt, s.client, type_doc, l.saisies, frequence, recurrente ? std::nullopt : date);
    return s;
}

namespace {

// The date a series takes after `date`: a week or two later, or months
// later on the same day, the month's last where it has fewer days.
std::string apres(const std::string& date, const std::string& frequence) {
    const QDate d = jour_de(date);
    if (frequence == "hebdomadaire") return iso(d.addDays(7));
    if (frequence == "quinzaine") return iso(d.addDays(14));
    const int mois = frequence == "mensuelle" ? 1 : frequence == "trimestrielle" ? 3 : 12;
    const QDate premier = QDate(d.year(), d.month(), 1).addMonths(mois);
    return iso(QDate(premier.year(), premier.month(), std::min(d.day(), premier.daysInMonth())));
}

}  // namespace

// A recurring invoice: its template, then each occurrence issued from it.
// The template's next date moves on past today, a period at least, and
// only when an occurrence is issued.
void Vie::occurrence() {
    static const std::array<std::string, 5> frequences = {"hebdomadaire", "quinzaine", "mensuelle", "trimestrielle",
                                                          "annuelle"};
    if (modeles_.empty() || chance(hasard_, 15)) {
        const Soumission& s = modeles_.emplace_back(ecrire_au_hasard("facture", hasard_.parmi(frequences)));
        noter("modèle récurrent id " + std::to_string(s.id) + " (" + s.frequence + ") à " + monde_.client(s.client).nom);
        return;
    }
    Soumission& s = modeles_.at(static_cast<std::size_t>(hasard_.entier(0, static_cast<std::int64_t>(modeles_.size()) - 1)));
    const std::string quoi = "occurrence du modèle id " + std::to_string(s.id) + " à " + monde_.client(s.client).nom;
    m::Issue prevue = monde_.emettre(0, false, date_emission(), s.lignes, s.client, aujourd());
    if (prevue.refus) {
        refus_attendu(quoi + " datée du " + prevue.document.date, *prevue.refus,
                      [&] { factures::executer_recurrente_emettre(conn_, s.id, prevue.document.date); });
        if (en_ecart()) return;
        verifier_prochaine(s, quoi + " refusée");
        prevue = monde_.emettre(0, false, aujourd(), s.lignes, s.client, aujourd());
        // Refused today too: no rate its client's province can be charged.
        if (prevue.refus) {
            refus_attendu(quoi + " datée d'aujourd'hui", *prevue.refus,
                          [&] { factures::executer_recurrente_emettre(conn_, s.id, aujourd()); });
            if (!en_ecart()) verifier_prochaine(s, quoi + " refusée aujourd'hui");
            return;
        }
    }
    const factures::Emission e = factures::executer_recurrente_emettre(conn_, s.id, prevue.document.date);
    conn_.commit();
    do s.prochaine = apres(s.prochaine, s.frequence);
    while (s.prochaine <= aujourd());
    verifier_prochaine(s, quoi);
    const std::int64_t id =
        *conn_.valeur("SELECT id FROM facture WHERE numero=? AND type_doc='facture'", {e.numero}).entier_opt();
    if (client_du_document(id) != s.client) ecart(quoi + " faite pour un autre client");
    constater(id, e, prevue.document, quoi);
}

void Vie::verifier_prochaine(const Soumission& s, const std::string& quoi) {
    const std::string lue = conn_.valeur("SELECT prochaine_echeance FROM facture WHERE id=?", {s.id}).texte();
    if (lue != s.prochaine) ecart(quoi + " : prochaine date " + lue + ", attendu " + s.prochaine + " (" + s.frequence + ")");
}

// A quote, converted into an invoice some day later. Sent to the client
// (issued, dated some day, in a closed year too) or not: a quote counts in
// no report.
void Vie::soumettre() {
    const Soumission s = ecrire_au_hasard("soumission");
    const bool envoyee = chance(hasard_, 50);
    std::string date = aujourd();
    for (const Annee& a : annees_)
        if (a.fermee && chance(hasard_, 30)) date = a.fin;
    soumissions_.push_back(s);
    // Taxed as an invoice of its date would be: refused alike without a rate.
    const m::Issue prevue = monde_.emettre(0, false, date, s.lignes, s.client, aujourd());
    if (envoyee && prevue.refus)
        return refus_attendu("soumission id " + std::to_string(s.id) + " datée du " + date, *prevue.refus,
                             [&] { factures::finaliser(conn_, s.id, date); });
    if (envoyee) factures::finaliser(conn_, s.id, date);
    noter(std::string(envoyee ? "soumission émise le " + date : "soumission") + " id " + std::to_string(s.id) + " à " +
          monde_.client(s.client).nom);
}

// A draft written today, issued some days later as it then stands.
void Vie::brouillon() {
    if (brouillons_.empty() || chance(hasard_, 40)) {
        const Soumission& s = brouillons_.emplace_back(ecrire_au_hasard("facture"));
        noter("brouillon id " + std::to_string(s.id) + " à " + monde_.client(s.client).nom);
        return;
    }
    const std::size_t i = hasard_.suivant() % brouillons_.size();
    const Soumission s = brouillons_[i];
    brouillons_.erase(brouillons_.begin() + static_cast<std::ptrdiff_t>(i));
    emettre_facture(s.id, s.client, s.lignes, "brouillon id " + std::to_string(s.id) + " émis");
}

void Vie::convertir() {
    if (soumissions_.empty()) return soumettre();
    const std::size_t i = hasard_.suivant() % soumissions_.size();
    const Soumission s = soumissions_[i];
    soumissions_.erase(soumissions_.begin() + static_cast<std::ptrdiff_t>(i));
    const std::int64_t id = factures::convertir_soumission(conn_, s.id, chance(hasard_, 50));
    conn_.commit();
    emettre_facture(id, s.client, s.lignes, "soumission id " + std::to_string(s.id) + " convertie");
}

// ------------------------------------------------------------ payments

// The preview's "Marquer payée": the balance, some of it, all but a cent
// then that cent, or more than is owed (the rest is then owed back); and
// what it refuses: nothing left to pay, a credit note, nothing at all.
void Vie::payer() {
    std::vector<std::int64_t> dues, reglees, notes;
    for (const m::Document& d : monde_.documents())
        (d.note ? notes : monde_.solde(d.id) > 0 ? dues : reglees).push_back(d.id);
    const int sorte = static_cast<int>(hasard_.entier(1, 100));
    if (sorte > 96 && !reglees.empty()) {
        const std::int64_t r = hasard_.parmi(reglees);
        return refus_attendu("paiement du solde de " + monde_.document(r).numero, "Montant de paiement invalide.",
                             [&] { factures::marquer_payee(conn_, r, aujourd(), std::string("Interac")); });
    }
    if (sorte > 93 && !notes.empty()) {
        const std::int64_t n = hasard_.parmi(notes);
        return refus_attendu("paiement de la note de crédit " + monde_.document(n).numero,
                             "Seule une facture émise peut recevoir un paiement.", [&] {
                                 factures::marquer_payee(conn_, n, aujourd(), std::string("Interac"), decimal(100));
                             });
    }
    if (dues.empty()) return depenser();
    const std::int64_t id = hasard_.parmi(dues);
    const m::Document& f = monde_.document(id);
    if (sorte > 90)
        return refus_attendu("paiement de 0 $ de " + f.numero, "Montant de paiement invalide.", [&] {
            factures::marquer_payee(conn_, id, aujourd(), std::string("Interac"), decimal(0));
        });
    const Cents solde = monde_.solde(id);
    // Paid today, or a few days back, never before the invoice nor in a closed year.
    std::string date = std::max(iso(aujourdhui_.addDays(-hasard_.entier(0, 4))), f.date);
    if (!ouverte(date)) date = aujourd();
    std::vector<std::optional<Cents>> montants;
    if (sorte <= 40) montants = {std::nullopt};
    else if (sorte <= 70) montants = {hasard_.entier(1, solde)};
    else if (sorte <= 82 && solde > 1) montants = {solde - 1, 1};
    else montants = {solde + hasard_.entier(1, 5000)};
    for (const std::optional<Cents>& montant : montants) {
        const Cents paye = montant.value_or(monde_.solde(id));
        const std::string methode = hasard_.parmi(std::vector<std::string>{"Interac", "Chèque", "Comptant"});
        const factures::ResultatPaiement r = factures::marquer_payee(
            conn_, id, date, methode, montant ? std::optional(decimal(*montant)) : std::nullopt);
        conn_.commit();
        monde_.payer(id, date, paye, methode);
        noter("paiement de " + f.numero + " le " + date + " : " + m::texte(paye));
        releve_.comparer(f.numero + " reste après le paiement", r.reste, monde_.solde(id));
        if (r.statut != monde_.statut(f)) ecart(f.numero + " : " + r.statut + " après le paiement");
    }
}

// The documents as every list and the database hold them today; an invoice
// still owed on its due day (to receive) and the day after (late).
void Vie::verifier_documents(const std::string& jour) {
    lecture_.documents(jour);
    std::vector<const m::Document*> dues;
    for (const m::Document& d : monde_.documents())
        if (!d.note && !d.echeance.empty() && monde_.solde(d.id) > 0) dues.push_back(&d);
    if (dues.empty()) return;
    const std::string echeance = hasard_.parmi(dues)->echeance;
    for (const std::string& j : {echeance, iso(jour_de(echeance).addDays(1))}) {
        lecture_.documents(j);
        lecture_.tableau_de_bord(j);
    }
}

}  // namespace test::vie
