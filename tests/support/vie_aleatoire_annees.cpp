// The random life's years: expenses entered, corrected and deleted, the
// taxes-included suggestion of the expense card; registrations that start
// and end, rates that change on a date, the Ontario TVH; fiscal years
// checked, closed, reopened for a late receipt, what a closed year refuses
// on its first, last and any other day (and what the days around it take),
// a year end moved after a closing.

#include "vie_aleatoire_etat.h"

#include "configuration.h"
#include "vie_aleatoire_questions.h"

#include "app/commun/widgets_dates.h"
#include "app/parametres/dialogue_parametres.h"
#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/depenses.h"
#include "moteur/stockage/config.h"

#include <QDateTime>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

using namespace moteur;
namespace m = test::modele;

namespace test::vie {

// ------------------------------------------------------------ fiscal years

QDate fin_exercice(const QDate& debut, const std::string& mmjj) {
    const int mois = std::stoi(mmjj.substr(0, 2));
    const int jour = std::stoi(mmjj.substr(3, 2));
    for (int annee = debut.year();; ++annee) {
        // A day the month lacks is its last day; a year end on the very
        // first day is the next one's.
        const QDate premier(annee, mois, 1);
        const QDate fin(annee, mois, std::min(jour, premier.daysInMonth()));
        if (fin > debut) return fin;
    }
}

bool Vie::ouverte(const std::string& date) const {
    return std::none_of(annees_.begin(), annees_.end(),
                        [&](const Annee& a) { return a.fermee && date >= a.debut && date <= a.fin; });
}

void Vie::nouvelle_annee() {
    const QDate debut = jour_de(annees_.back().fin).addDays(1);
    annees_.push_back({iso(debut), iso(fin_exercice(debut, fin_annee_)), {}});
    marquer(iso(debut.addDays(1)));
    marquer(annees_.back().fin);
}

void Vie::verifier_seuil() {
    lecture_.seuil(aujourd());
    if (monde_.documents().empty()) return;
    // A document's day, the last day of its twelve months and the day after.
    const m::Document& d = hasard_.parmi(monde_.documents());
    for (const int jours : {0, 364, 365}) lecture_.seuil(iso(jour_de(d.date).addDays(jours)));
    if (monde_.inscrit_declare()) return;
    // Paramètres → Taxes: the threshold and the alarm set on today's figure,
    // each level reached on its very cent.
    const Cents f = monde_.seuil(aujourd()).douze_mois;
    const Json legal = config::lire(conn_, "seuil_petit_fournisseur");
    const Json alarme = config::lire(conn_, "seuil_alerte_perso");
    for (const auto& [seuil, alerte] : {std::pair{f, f - 1}, {f + 1, f}, {f + 2, f + 1}}) {
        config::ecrire(conn_, "seuil_petit_fournisseur", Json{{"montant", m::texte(seuil)}, {"en_date_du", "2026-07-31"}});
        config::ecrire(conn_, "seuil_alerte_perso", Json{{"montant", m::texte(alerte)}});
        lecture_.seuil(aujourd(), seuil, alerte);
    }
    config::ecrire(conn_, "seuil_petit_fournisseur", legal);
    config::ecrire(conn_, "seuil_alerte_perso", alarme);
    conn_.commit();
}

// ------------------------------------------------------------ expenses

// A receipt as the expense card takes it: taxes as printed, as the card
// suggests them from a total taxes included, or none.
m::Depense Vie::recu(const std::string& jour) {
    m::Depense d;
    d.date = jour;
    d.categorie = hasard_.parmi(std::vector<std::string>{"Frais de bureau", "Loyer", "Publicité et promotion"});
    const Cents base = hasard_.entier(500, 200000);
    d.total = base;
    const int sorte = static_cast<int>(hasard_.entier(1, 100));
    if (sorte <= 50) {
        d.tps = m::taxe(base, 5000);
        d.tvq = m::taxe(base, 9975);
        d.total = base + d.tps + d.tvq;
    } else if (sorte <= 80) {
        // "Taxes incluses": the card splits the total at the rates of the day.
        const m::Taxes taxes = monde_.taxes_incluses(jour, d.total);
        taxes::MontantsParCode suggerees = taxes::suggerer_taxes_incluses(conn_, jour, decimal(d.total));
        for (const auto& [code, montant] : suggerees) {
            const auto it = taxes.find(code);
            releve_.comparer("taxes incluses dans " + m::texte(d.total) + " le " + jour + " " + code, montant,
                             it == taxes.end() ? 0 : it->second);
        }
        for (const auto& [code, montant] : taxes)
            if (std::none_of(suggerees.begin(), suggerees.end(), [&](const auto& s) { return s.first == code; }))
                ecart("taxes incluses dans " + m::texte(d.total) + " le " + jour + " : pas de " + code);
        d.tps = taxes.count("TPS") ? taxes.at("TPS") : 0;
        d.tvq = taxes.count("TVQ") ? taxes.at("TVQ") : 0;
    }
    return d;
}

std::int64_t Vie::enregistrer_depense(std::optional<std::int64_t> id, const m::Depense& d) {
    depenses::Details details;
    details.fournisseur_texte = "Fournisseur";
    details.categorie = d.categorie;
    details.tps_payee = decimal(d.tps);
    details.tvq_payee = decimal(d.tvq);
    return depenses::enregistrer_depense(conn_, id, d.date, decimal(d.total), details).id;
}

// The expense card's split: lines by category that add up to the total paid,
// to the total before taxes (the taxes then left unplaced), or to neither.
void Vie::ventiler(m::Depense& d) {
    static const std::vector<std::string> categories{"Frais de bureau", "Loyer", "Publicité et promotion",
                                                     "Sous-traitance"};
    const int sorte = chance(hasard_, 50) ? 1 : static_cast<int>(hasard_.entier(2, 4));
    const Cents a_placer = sorte <= 2 ? d.total : sorte == 3 ? d.total - d.tps - d.tvq : hasard_.entier(1, d.total);
    std::vector<depenses::LigneVentilee> lignes;
    Cents place = 0;
    // Shared evenly between two categories, taxes included, what does not
    // share left unplaced (its taxes then spread over the lines alike, on
    // half cents), or as it comes.
    const bool egales = sorte == 1;
    const std::size_t premiere = static_cast<std::size_t>(hasard_.entier(0, 3));
    for (int i = 0, n = egales ? 2 : static_cast<int>(hasard_.entier(2, 3)); i < n; ++i) {
        const Cents montant = egales     ? a_placer / n
                              : i + 1 == n ? a_placer - place
                                           : hasard_.entier(0, (a_placer - place) / 2);
        place += montant;
        d.ventilation.emplace_back(egales ? categories[(premiere + static_cast<std::size_t>(i)) % categories.size()]
                                          : hasard_.parmi(categories),
                                   montant);
        lignes.push_back({"Ligne " + std::to_string(i + 1), d.ventilation.back().first, decimal(montant)});
    }
    depenses::ventiler(conn_, d.id, lignes);
}

void Vie::depenser(std::optional<std::string> date) {
    m::Depense d = recu(date.value_or(aujourd()));
    d.id = enregistrer_depense(std::nullopt, d);
    if (chance(hasard_, 35)) ventiler(d);
    conn_.commit();
    noter("dépense id " + std::to_string(d.id) + " du " + d.date + " : " + m::texte(d.total) + " dont TPS " +
          m::texte(d.tps) + " TVQ " + m::texte(d.tvq) + " (" + d.categorie + ")");
    monde_.depense(d);
}

// The expense card reopened: another date inside the running year, other
// amounts; or the expense deleted.
void Vie::corriger_depense() {
    std::vector<std::int64_t> ouvertes;
    for (const m::Depense& d : monde_.depenses())
        if (d.date >= annees_.back().debut) ouvertes.push_back(d.id);
    if (ouvertes.empty()) return depenser();
    const std::int64_t id = hasard_.parmi(ouvertes);
    if (chance(hasard_, 25)) {
        depenses::supprimer_depense(conn_, id);
        conn_.commit();
        monde_.retirer_depense(id);
        noter("dépense id " + std::to_string(id) + " supprimée");
        return;
    }
    const QDate debut = jour_de(annees_.back().debut);
    m::Depense d = recu(iso(debut.addDays(hasard_.entier(0, static_cast<int>(debut.daysTo(aujourdhui_))))));
    d.id = id;
    enregistrer_depense(id, d);
    conn_.commit();
    // Its split stays as it was.
    for (m::Depense& e : monde_.depenses())
        if (e.id == id) e = m::Depense{d.id, d.categorie, d.date, d.total, d.tps, d.tvq, e.ventilation};
    noter("dépense id " + std::to_string(id) + " corrigée : du " + d.date + ", " + m::texte(d.total) + " dont TPS " +
          m::texte(d.tps) + " TVQ " + m::texte(d.tvq));
}

// ------------------------------------------------------------ regime and rates

// The earliest day a change may take effect from: after every closed
// year, a month after the last change, and, unless `avant_emis`, after every
// document issued (dated back over some of them, those keep what they were
// issued under, and the reports say where they now stand).
QDate Vie::premier_effet_possible(bool avant_emis) const {
    QDate d = std::max(aujourdhui_.addDays(-10), jour_de(annees_.back().debut));
    if (!avant_emis)
        for (const m::Document& doc : monde_.documents()) d = std::max(d, jour_de(doc.date).addDays(1));
    for (const Annee& a : annees_)
        if (a.fermee) d = std::max(d, jour_de(a.fin).addDays(1));
    if (!monde_.dernier_effet().empty()) d = std::max(d, jour_de(monde_.dernier_effet()).addDays(30));
    return d;
}

namespace {

taxes::ChangementRegime changement(bool inscrire, const std::string& effet) {
    taxes::ChangementRegime c;
    c.regime = inscrire ? "inscrit" : "petit_fournisseur";
    c.date_effet = effet;
    if (inscrire) {
        c.no_tps = test::NO_TPS;
        c.no_tvq = test::NO_TVQ;
    }
    return c;
}

}  // namespace

// Paramètres → Taxes → « Changer de régime… », its dialog answered.
void Vie::changer_regime() {
    const QDate premier = premier_effet_possible(chance(hasard_, 25));
    const QDate dernier = aujourdhui_.addDays(20);
    if (premier > dernier) return depenser();
    const QDate effet = premier.addDays(hasard_.entier(0, static_cast<int>(premier.daysTo(dernier))));
    const bool inscrire = !monde_.inscrit_le(iso(effet));
    Questions questions;
    questions.dialogue = [&](QDialog& dlg) {
        dlg.findChild<QRadioButton*>(inscrire ? "r_inscrit" : "r_petit")->setChecked(true);
        dlg.findChild<app::widgets_dates::ChampDate*>("d_effet")->setDate(effet);
        if (inscrire) {
            dlg.findChild<QLineEdit*>("tps")->setText(QString::fromUtf8(test::NO_TPS));
            dlg.findChild<QLineEdit*>("tvq")->setText(QString::fromUtf8(test::NO_TVQ));
        }
        return int(QDialog::Accepted);
    };
    {
        app::parametres::DialogueParametres parametres(source_, nullptr, QStringLiteral("taxes"));
        parametres._changer_regime();
    }
    for (const std::string& q : questions.inattendues) ecart("le changement de régime a demandé « " + q + " »");
    // What it said it did: registered, with the rates of that day, or a small supplier.
    const std::string dit = questions.boites.empty() ? std::string() : questions.boites.back();
    if (dit.find(inscrire ? "Vous êtes maintenant inscrit" : "Régime « petit fournisseur »") == std::string::npos)
        ecart("le changement de régime au " + iso(effet) + " a dit « " + dit + " »");
    monde_.regime_depuis(iso(effet), inscrire);
    marquer(iso(effet));
    // A registration gives the taxes without a rate on that day the Quebec
    // rates, from the day they really took effect when they had none.
    if (inscrire) {
        for (const auto& [code, taux, depuis] : {std::tuple{"TPS", 5000, "2008-01-01"}, {"TVQ", 9975, "2013-01-01"}}) {
            if (monde_.taux_le(code, iso(effet))) continue;
            monde_.taux_depuis(code, monde_.a_taux(code) ? iso(effet) : depuis, taux);
        }
    }
    noter(std::string(inscrire ? "inscription" : "fin de l'inscription") + " à compter du " + iso(effet));
}

// Paramètres → Taxes → « Nouveau taux… »: a rate from a day to come, on the
// subtotal or, for the TVQ, on the subtotal and the taxes before it; the
// TVH's for one of the provinces it has a rate in.
void Vie::changer_taux() {
    const std::string code = hasard_.parmi(m::CODES);
    if (!monde_.a_taux(code)) return depenser();
    std::string province;
    if (code == "TVH") {
        std::vector<std::string> avec_taux;
        for (const std::string& p : m::PROVINCES_TVH)
            if (!monde_.dernier_debut(code, p).empty()) avec_taux.push_back(p);
        province = hasard_.parmi(avec_taux);
    }
    const std::string debut = iso(aujourdhui_.addDays(hasard_.entier(1, 40)));
    if (monde_.dernier_debut(code, province) >= debut) return depenser();
    const std::vector<m::Taux> possibles = code == "TPS"   ? std::vector<m::Taux>{5000, 6000, 7000}
                                           : code == "TVQ" ? std::vector<m::Taux>{9975, 10500, 9500}
                                                           : std::vector<m::Taux>{13000, 15000, 14000};
    m::Taux taux = hasard_.parmi(possibles);
    if (monde_.taux_le(code, debut, province) == taux) taux = possibles.at(0) == taux ? possibles.at(1) : possibles.at(0);
    const bool compose = code == "TVQ" && chance(hasard_, 50);
    taxes::saisir_taux(conn_, {code, Decimal::depuis_texte(m::texte_milliemes(taux)),
                               compose ? "sous_total_plus_taxes_avant" : "sous_total", debut, std::nullopt,
                               std::nullopt, province});
    conn_.commit();
    monde_.taux_depuis(code, debut, taux, compose, province);
    marquer(debut);
    noter(code + (province.empty() ? "" : " (" + province + ")") + " à " + m::texte_milliemes(taux) + " %" +
          (compose ? " (sur les taxes avant)" : "") + " à compter du " + debut);
}

// A harmonised province's rate of the TVH from today: Ontario's when the
// TVH is added, another's later, each at its own rate.
void Vie::taux_tvh(const std::string& province) {
    static const std::map<std::string, m::Taux> TAUX{
        {"ON", 13000}, {"NB", 15000}, {"NS", 14000}, {"PE", 15000}, {"NL", 15000}};
    const m::Taux taux = TAUX.at(province);
    taxes::saisir_taux(conn_, {"TVH", Decimal::depuis_texte(m::texte_milliemes(taux)), "sous_total", aujourd(),
                               std::nullopt, std::nullopt, province});
    conn_.commit();
    monde_.taux_depuis("TVH", aujourd(), taux, false, province);
    noter("TVH (" + province + ") à " + m::texte_milliemes(taux) + " % à compter d'aujourd'hui");
}

// Paramètres → Taxes → « Ajouter une taxe… »: the TVH at Ontario's rate,
// which the clients of Quebec are not charged, then a client in one of the
// harmonised provinces, whose rate the company may not have entered yet;
// later, another province's rate, or another client.
void Vie::ajouter_tvh() {
    if (tvh_) {
        std::vector<std::string> sans_taux;
        for (const std::string& p : m::PROVINCES_TVH)
            if (monde_.dernier_debut("TVH", p).empty()) sans_taux.push_back(p);
        if (!sans_taux.empty() && chance(hasard_, 40)) return taux_tvh(hasard_.parmi(sans_taux));
        return nouveau_client(exemptions_au_hasard(), hasard_.parmi(m::PROVINCES_TVH));
    }
    // The dialog asks about the clients it would be charged to, whose
    // province does not decide it; "Exempter les N clients…" declares it
    // does not apply to them.
    const bool demande = !taxes::clients_assujettis(conn_, "TVH").empty();
    taxes::creer_taxe(conn_, "TVH", "TVH (Ontario)", 3);
    if (demande) taxes::declarer_non_applicable(conn_, "TVH", "Client au Québec");
    conn_.commit();
    tvh_ = true;
    noter(std::string("TVH ajoutée") + (demande ? ", déclarée non applicable" : ""));
    taux_tvh("ON");
    nouveau_client({}, hasard_.parmi(m::PROVINCES_TVH));
}

// ------------------------------------------------------------ closed years

// A receipt found late: the year is reopened, the expense entered, the
// year checked and closed again.
void Vie::rouvrir_une_annee() {
    std::vector<std::size_t> fermees;
    for (std::size_t i = 0; i < annees_.size(); ++i)
        if (annees_[i].fermee) fermees.push_back(i);
    if (fermees.empty()) return depenser();
    const std::size_t i = hasard_.parmi(fermees);
    Annee& a = annees_[i];
    fermeture::rouvrir(conn_, *a.fermee, std::string("Reçu retrouvé"));
    conn_.commit();
    noter("réouverture de l'année " + a.debut + " – " + a.fin);
    const QDate debut = jour_de(a.debut);
    depenser(iso(debut.addDays(hasard_.entier(0, static_cast<int>(debut.daysTo(jour_de(a.fin)))))));
    bilan_annee(i);
}

// What a closed year refuses, on its first day, its last day or another:
// an expense dated inside it, one moved into it, one of it changed or
// deleted, a payment, an invoice, a credit note, a change of regime taking
// effect inside it. The days around it, in open years, take an expense.
void Vie::ecrire_dans_une_annee_fermee() {
    std::vector<std::size_t> fermees;
    for (std::size_t i = 0; i < annees_.size(); ++i)
        if (annees_[i].fermee) fermees.push_back(i);
    if (fermees.empty()) return payer();
    const Annee a = annees_[hasard_.parmi(fermees)];
    const int ou = static_cast<int>(hasard_.entier(1, 3));
    const std::string dedans = ou == 1 ? a.debut : ou == 2 ? a.fin : iso(jour_de(a.fin).addDays(-hasard_.entier(1, 200)));
    const std::string annee = " dans l'année fermée " + a.debut + " – " + a.fin;
    const std::string mots = "année fermée";
    for (const std::string& jour : {a.debut, a.fin, dedans})
        refus_attendu("dépense datée du " + jour + annee, mots, [&] { enregistrer_depense(std::nullopt, recu(jour)); });
    std::vector<std::int64_t> fermees_ids, ouvertes_ids;
    for (const m::Depense& d : monde_.depenses()) (ouverte(d.date) ? ouvertes_ids : fermees_ids).push_back(d.id);
    if (!fermees_ids.empty()) {
        const std::int64_t id = hasard_.parmi(fermees_ids);
        refus_attendu("correction de la dépense id " + std::to_string(id), mots,
                      [&] { enregistrer_depense(id, recu(dedans)); });
        refus_attendu("suppression de la dépense id " + std::to_string(id), mots,
                      [&] { depenses::supprimer_depense(conn_, id); });
    }
    if (!ouvertes_ids.empty()) {
        const std::int64_t id = hasard_.parmi(ouvertes_ids);
        refus_attendu("déplacement au " + dedans + " de la dépense id " + std::to_string(id), mots,
                      [&] { enregistrer_depense(id, recu(dedans)); });
    }
    for (const m::Document& d : monde_.documents()) {
        if (d.note || d.date > dedans || monde_.solde(d.id) <= 0) continue;
        refus_attendu("paiement de " + d.numero + " daté du " + dedans, mots,
                      [&] { factures::marquer_payee(conn_, d.id, dedans, std::string("Chèque")); });
        break;
    }
    const auto essai = [&](const std::string& quoi, std::int64_t id) {
        refus_attendu(quoi + " datée du " + dedans + annee, mots, [&] { factures::finaliser(conn_, id, dedans); });
        factures::supprimer_document(conn_, id);
        conn_.commit();
    };
    essai("facture", rediger(std::nullopt, clients_.front(), "facture", {ligne_au_hasard(1).first}));
    for (const m::Document& d : monde_.documents()) {
        // One never credited: the list's draft credits it whole.
        if (d.note || d.date > dedans || d.sous_total <= 0 || monde_.reste_a_crediter(d.id) != d.sous_total) continue;
        const std::int64_t note = notes_credit::creer(conn_, d.id);
        conn_.commit();
        essai("note de crédit de " + d.numero, note);
        break;
    }
    // A real change only (another regime than the latest, or other
    // numbers): a small supplier's "no longer registered" changes nothing.
    const bool inscrire = !monde_.inscrit_le(dedans);
    const bool inscrite = monde_.inscrit_le(monde_.dernier_effet());
    if (inscrire || inscrite) {
        taxes::ChangementRegime c = changement(inscrire, dedans);
        if (inscrire && inscrite) c.no_tvq = "1234567890 TQ0002";
        refus_attendu("changement de régime au " + dedans + annee, mots, [&] { taxes::changer_regime(conn_, c); });
    }
    // The day before its first and the day after its last, in an open year.
    for (const std::string& autour : {iso(jour_de(a.debut).addDays(-1)), iso(jour_de(a.fin).addDays(1))})
        if (ouverte(autour) && autour >= annees_.front().debut && autour <= aujourd() && chance(hasard_, 50))
            depenser(autour);
}

// ------------------------------------------------------------ the year's reports

// The year and its quarters, the periods around each change of regime, the
// lists, then, most often, its closing, as the ceremony proposes it.
void Vie::bilan_annee(std::size_t i) {
    const Annee a = annees_.at(i);
    horloge::fixer(QDateTime(aujourdhui_, QTime(10, 0)));
    noter("bilan de l'année " + a.debut + " – " + a.fin);
    for (QDate debut = jour_de(a.debut); debut <= jour_de(a.fin); debut = debut.addMonths(3)) {
        const QDate fin = std::min(debut.addMonths(3).addDays(-1), jour_de(a.fin));
        lecture_.periode(iso(debut), iso(fin), "trimestre");
    }
    for (const std::string& effet : monde_.effets()) {
        const QDate e = jour_de(effet);
        if (effet <= a.debut || effet > a.fin) continue;
        lecture_.periode(effet, iso(e.addDays(hasard_.entier(0, 60))), "période");
        lecture_.periode(iso(e.addDays(-hasard_.entier(1, 60))), iso(e.addDays(-1)), "période");
        lecture_.periode(iso(e.addDays(-1)), effet, "période");
    }
    lecture_.annee(a.debut, a.fin, aujourd());
    lecture_.tableau_de_bord(aujourd());
    lecture_.clients();
    verifier_documents(aujourd());
    verifier_seuil();
    if (en_ecart()) return;
    if (!a.fermee && !chance(hasard_, 75)) return;
    // The ceremony proposes the year that ended, not before its last day is
    // over; after a closing, the year that follows the last one closed, so
    // that none is left behind; the life closes them in that order. A
    // reopened year is closed again alone. Each day of a year is of it.
    std::size_t premiere = i;
    if (i + 1 == annees_.size()) {
        bool aucune = true;
        for (std::size_t j = 0; j < i; ++j)
            if (annees_[j].fermee) {
                premiere = j + 1;
                aucune = false;
            }
        const Annee& attendue = annees_[premiere];
        const fermeture::Periode proposee = fermeture::periode_suggeree(conn_, aujourdhui_);
        if (proposee.debut != attendue.debut || proposee.fin != attendue.fin)
            ecart("la fermeture propose " + proposee.debut + " – " + proposee.fin + ", attendu " + attendue.debut +
                  " – " + attendue.fin);
        for (const std::string& jour : {a.debut, a.fin}) {
            const fermeture::Periode p = fermeture::exercice_du(conn_, jour_de(jour));
            if (p.debut != a.debut || p.fin != a.fin)
                ecart("le " + jour + " est de l'année " + p.debut + " – " + p.fin + ", attendu " + a.debut + " – " + a.fin);
        }
        // Before any closing, on its last day the year is not over: the one before it is proposed.
        if (aucune && i > 0) {
            const fermeture::Periode veille = fermeture::periode_suggeree(conn_, jour_de(a.fin));
            if (veille.debut != annees_[i - 1].debut || veille.fin != annees_[i - 1].fin)
                ecart("le " + a.fin + ", la fermeture propose " + veille.debut + " – " + veille.fin + ", attendu " +
                      annees_[i - 1].debut + " – " + annees_[i - 1].fin);
        }
    }
    for (std::size_t j = premiere; j <= i && !en_ecart(); ++j) {
        Annee& b = annees_[j];
        b.fermee = fermeture::fermer(conn_, b.debut, b.fin);
        conn_.commit();
        noter("fermeture de l'année " + b.debut + " – " + b.fin);
        if (!fermeture::est_exercice_ferme(conn_, b.debut, b.fin))
            ecart("l'année " + b.debut + " – " + b.fin + " ne se lit pas fermée");
    }
    const fermeture::ChiffresPeriode dernier = fermeture::chiffres_periode(conn_, a.fin, a.fin);
    const m::Chiffres c = monde_.chiffres(a.fin, a.fin);
    releve_.comparer("fermeture, dernier jour " + a.fin + " documents", dernier.total_documents, c.total_facture);
    releve_.comparer("fermeture, dernier jour " + a.fin + " dépenses", dernier.total_depenses, c.depenses);
    if (i + 1 == annees_.size() && chance(hasard_, 25)) deplacer_fin();
}

// Paramètres → « Fin d'année », after a closing: the year that follows is
// short, from the day after the year closed to the new year end.
void Vie::deplacer_fin() {
    const QDate fin = jour_de(annees_.back().fin);
    const QDate nouvelle = QDate(fin.year(), fin.month(), 1).addMonths(static_cast<int>(hasard_.entier(2, 10)));
    fin_annee_ = iso(nouvelle.addDays(nouvelle.daysInMonth() - 1)).substr(5);
    config::ecrire(conn_, fermeture::CLE_FIN_ANNEE, fin_annee_);
    conn_.commit();
    noter("fin d'année déplacée au " + fin_annee_);
}

}  // namespace test::vie
