#include "vie_aleatoire.h"

#include "configuration.h"
#include "releve_rapports.h"
#include "vie_aleatoire_etat.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/clients.h"
#include "moteur/fiches/depenses.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

using namespace moteur;
namespace fs = std::filesystem;
namespace m = test::modele;

namespace test {

namespace {

using namespace vie;

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }
std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }
QDate jour_de(const std::string& d) { return QDate::fromString(QString::fromStdString(d), Qt::ISODate); }

class Vie {
public:
    Vie(bd::Connexion& conn, std::uint64_t graine, const fs::path& dossier)
        : conn_(conn), hasard_(graine), graine_(graine), dossier_(dossier) {}

    // Lives `annees` fiscal years; returns what went wrong, with the
    // operations that led there.
    std::string vivre(int annees) {
        try {
            demarrer();
            while (true) {
                aujourdhui_ = aujourdhui_.addDays(hasard_.entier(1, 9));
                if (aujourdhui_ > jour_de(annees_.back().fin)) {
                    bilan_annee(annees_.size() - 1);
                    if (!releve_.ecarts.empty() || static_cast<int>(annees_.size()) == annees) break;
                    nouvelle_annee();
                }
                horloge::fixer(QDateTime(aujourdhui_, QTime(10, 0)));
                agir();
                if (!releve_.ecarts.empty()) break;
            }
        } catch (const std::exception& e) {
            releve_.ecarts.push_back(std::string("exception : ") + e.what());
        }
        if (releve_.ecarts.empty() && !std::getenv("ZELO_VIE_JOURNAL")) return {};
        std::ostringstream o;
        o << "graine " << graine_ << "\n";
        for (const std::string& e : releve_.ecarts) o << "  ÉCART " << e << "\n";
        o << "opérations :\n";
        for (const std::string& j : journal_) o << "  " << j << "\n";
        return o.str();
    }

private:
    std::string aujourd() const { return iso(aujourdhui_); }
    void noter(const std::string& texte) { journal_.push_back(aujourd() + " " + texte); }

    // ------------------------------------------------------------ set-up

    void demarrer() {
        const int mois_fin = hasard_.entier(1, 12);
        const QDate fin = QDate(2021, mois_fin, 1).addMonths(1).addDays(-1);
        aujourdhui_ = fin.addDays(1);
        annees_.push_back({aujourd(), iso(aujourdhui_.addYears(1).addDays(-1)), {}});
        horloge::fixer(QDateTime(aujourdhui_, QTime(10, 0)));
        const bool inscrit = chance(hasard_, 50);
        premier_demarrage::ReglagesDepart reglages;
        reglages.mois_fin = fin.month();
        reglages.jour_fin = fin.day();
        premier_demarrage::appliquer_configuration(
            conn_, test::configuration_assistant(inscrit ? "tps_tvq" : "sans", inscrit ? aujourd().c_str() : ""),
            reglages);
        conn_.commit();
        monde_.regime_depuis(aujourd(), inscrit);
        for (const taxes::TauxSaisi& t : taxes::taux_saisis(conn_)) {
            if (t.taux) monde_.taux_depuis(t.code, t.date_debut, *t.taux);
        }
        noter(std::string("démarrage, ") + (inscrit ? "inscrite" : "petit fournisseur") + ", fin d'année " +
              iso(fin).substr(5));
        for (const std::set<std::string>& exempt :
             std::vector<std::set<std::string>>{{}, {}, {"TVQ"}, {"TPS", "TVQ"}, {"TPS"}})
            nouveau_client(exempt);
        for (const std::set<std::string>& exempt : std::vector<std::set<std::string>>{{}, {"TVQ"}, {"TPS"}})
            nouvel_article(exempt);
    }

    void nouvelle_annee() {
        const QDate debut = jour_de(annees_.back().fin).addDays(1);
        annees_.push_back({iso(debut), iso(debut.addYears(1).addDays(-1)), {}});
    }

    void ecrire_client(Client& c) {
        c.fiche.exonere = !c.exempt.empty();
        c.fiche.motif_exoneration = c.exempt.empty() ? "" : "Organisme public";
        c.fiche.taxes_exonerees.assign(c.exempt.begin(), c.exempt.end());
        c.non_applicables.clear();
        for (const std::string& code : m::CODES)
            if ((code != "TVH" || tvh_) && !m::s_applique(code, c.province)) c.non_applicables.insert(code);
        c.fiche.taxes_non_applicables.assign(c.non_applicables.begin(), c.non_applicables.end());
        c.id = clients::enregistrer(conn_, c.fiche, c.id ? std::optional(c.id) : std::nullopt);
        conn_.commit();
    }

    void nouveau_client(const std::set<std::string>& exempt, bool ontario = false) {
        Client c;
        c.fiche.type_cli = "entreprise";
        c.fiche.compagnie = "Client " + std::to_string(clients_.size() + 1);
        c.fiche.adresse = ontario ? "88 King Street, Cornwall ON" : "12 rue Principale, Lévis QC";
        c.province = ontario ? "ON" : "QC";
        c.fiche.province = c.province;
        for (const std::string& code : exempt)
            if (m::s_applique(code, c.province)) c.exempt.insert(code);
        ecrire_client(c);
        clients_.push_back(c);
        noter(c.fiche.compagnie + (ontario ? " (Ontario)" : "") + " exempt de " + texte_codes(c.exempt));
    }

    // Paramètres → Taxes → « Ajouter une taxe… »: the Ontario TVH, which the
    // clients of Quebec are not charged, then a client in Ontario.
    void ajouter_tvh() {
        if (tvh_) return nouveau_client(exemptions_au_hasard(), true);
        // The dialog asks about the clients it would be charged to, and the
        // answer "Exempter les N clients…" declares it does not apply to them.
        const bool demande = !taxes::clients_assujettis(conn_, "TVH").empty();
        taxes::creer_taxe(conn_, "TVH", "TVH (Ontario)", 3);
        if (demande) taxes::declarer_non_applicable(conn_, "TVH", "Client au Québec");
        taxes::saisir_taux(conn_, "TVH", D("13"), "sous_total", aujourd());
        conn_.commit();
        tvh_ = true;
        monde_.taux_depuis("TVH", aujourd(), D("13"));
        for (Client& c : clients_)
            if (!m::s_applique("TVH", c.province)) c.non_applicables.insert("TVH");
        noter("TVH à 13 % à compter d'aujourd'hui, non applicable aux clients existants");
        nouveau_client({}, true);
    }

    void nouvel_article(const std::set<std::string>& exempt) {
        Article a;
        a.code = "ART" + std::to_string(articles_.size() + 1);
        catalogue::Article fiche;
        fiche.code = a.code;
        fiche.libelle_court = "Article " + a.code;
        fiche.prix_unitaire = D("10.00");
        a.id = catalogue::enregistrer_article(conn_, std::nullopt, fiche);
        a.exempt = exempt;
        taxes::poser_exemptions(conn_, "article", a.id, {exempt.begin(), exempt.end()}, std::string("Exempté"));
        conn_.commit();
        articles_.push_back(a);
        noter("article " + a.code + " exempt de " + texte_codes(exempt));
    }

    // ------------------------------------------------------------ operations

    void agir() {
        struct Action {
            int poids;
            std::function<void()> faire;
        };
        const std::vector<Action> actions{
            {34, [&] { facturer(); }},
            {12, [&] { crediter(); }},
            {3, [&] { crediter_sans_facture(); }},
            {14, [&] { payer(); }},
            {14, [&] { depenser(); }},
            {3, [&] { corriger_depense(); }},
            {3, [&] { changer_regime(); }},
            {2, [&] { changer_taux(); }},
            {2, [&] { ajouter_tvh(); }},
            {4, [&] { dupliquer(); }},
            {3, [&] { soumettre(); }},
            {3, [&] { convertir(); }},
            {3, [&] { occurrence(); }},
            {4, [&] { brouillon(); }},
            {4, [&] { changer_exemptions_client(); }},
            {3, [&] { changer_exemptions_article(); }},
            {2, [&] { rouvrir_une_annee(); }},
            {2, [&] { ecrire_dans_une_annee_fermee(); }},
        };
        int total = 0;
        for (const Action& a : actions) total += a.poids;
        int tirage = hasard_.entier(1, total);
        for (const Action& a : actions) {
            if ((tirage -= a.poids) <= 0) return a.faire();
        }
    }

    // A line of an invoice, as the editor saves it, and as the model sees it.
    std::pair<factures::LigneSaisie, m::Ligne> ligne_au_hasard(int n) {
        factures::LigneSaisie l;
        l.description = "Travaux " + std::to_string(n);
        const int sorte = hasard_.entier(1, 100);
        if (sorte <= 20) {
            // Sub-cent prices: the amount rounds to the cent.
            l.quantite = Decimal(hasard_.entier(2, 7));
            l.prix_unitaire = en_cents(hasard_, 1, 20000) + D("0.005");
        } else {
            l.prix_unitaire = en_cents(hasard_, 100, 300000);
        }
        m::Ligne ml;
        if (sorte > 20 && sorte <= 55) {
            Article& a = articles_.at(hasard_.suivant() % articles_.size());
            l.article_id = a.id;
            ml.article = a.id;
        } else if (sorte > 90) {
            l.nature = chance(hasard_, 50) ? "detaxee" : "exoneree";
        }
        ml.taxable = l.nature == "taxable";
        ml.detaxee = l.nature == "detaxee";
        ml.montant = m::au_cent(l.quantite * l.prix_unitaire);
        return {l, ml};
    }

    std::int64_t rediger(std::optional<std::int64_t> id, std::int64_t client_id, const std::string& type_doc,
                         const std::vector<factures::LigneSaisie>& lignes, bool recurrente = false) {
        enregistrement::Document doc;
        doc.facture_id = id;
        doc.client_id = client_id;
        doc.type_doc = type_doc;
        doc.lignes = lignes;
        if (type_doc != "note_credit") {
            doc.entete.condition_paiement = "Net 30";
            doc.entete.date_echeance = iso(aujourdhui_.addDays(30));
        }
        if (recurrente) {
            doc.entete.recurrente = true;
            doc.entete.frequence = "mensuelle";
            doc.entete.prochaine_echeance = aujourd();
        }
        const std::int64_t r = enregistrement::enregistrer_brouillon(conn_, doc).facture_id;
        conn_.commit();
        return r;
    }

    // The issue, checked document by document against the model: where a
    // figure first goes wrong.
    void emettre(std::int64_t id, m::Document attendu, const std::string& quoi) {
        const factures::Emission e = factures::finaliser(conn_, id, attendu.date);
        constater(id, e, std::move(attendu), quoi);
    }
    void constater(std::int64_t id, const factures::Emission& e, m::Document attendu, const std::string& quoi) {
        attendu.echeance =
            conn_.valeur("SELECT date_echeance FROM facture WHERE id=?", {id}).texte_opt().value_or("");
        std::string taxes;
        for (const auto& [code, t] : attendu.taxes) taxes += " " + code + " " + t.montant.texte_fixe();
        noter(quoi + " " + e.numero + " (id " + std::to_string(id) + ") du " + attendu.date + " : " + attendu.sous_total.texte_fixe() +
              taxes + " = " + attendu.total.texte_fixe());
        const std::string date = conn_.valeur("SELECT date_emission FROM facture WHERE id=?", {id}).texte();
        if (date != attendu.date) releve_.ecarts.push_back(e.numero + " daté du " + date + ", attendu " + attendu.date);
        releve_.comparer(e.numero + " sous-total", e.sous_total, attendu.sous_total);
        releve_.comparer(e.numero + " total", e.total, attendu.total);
        std::map<std::string, Decimal> figees;
        conn_.pour_chaque("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=?", {id},
                          [&](const bd::Ligne& l) { figees[l[0].texte()] += l[1].decimal(); });
        for (const std::string& code : m::CODES) {
            const auto it = attendu.taxes.find(code);
            const auto f = figees.find(code);
            releve_.comparer(e.numero + " " + code, f == figees.end() ? std::nullopt : std::optional(f->second),
                             it == attendu.taxes.end() ? Decimal() : it->second.montant, true);
        }
        monde_.ajouter(std::move(attendu));
    }

    // The issue date typed: most often today, else a few days back, never
    // before `pas_avant` nor in a year already checked.
    std::string date_emission(const std::string& pas_avant = {}) {
        QDate d = chance(hasard_, 60) ? aujourdhui_ : aujourdhui_.addDays(-hasard_.entier(1, 6));
        d = std::max({d, jour_de(annees_.back().debut), pas_avant.empty() ? d : jour_de(pas_avant)});
        return iso(d);
    }

    Article& article(std::int64_t id) {
        for (Article& a : articles_)
            if (a.id == id) return a;
        throw std::out_of_range("article inconnu");
    }

    // An invoice's lines bear their articles' exemptions as they are at its issue.
    std::vector<m::Ligne> a_l_emission(std::vector<m::Ligne> lignes) {
        for (m::Ligne& l : lignes) {
            if (!l.article) continue;
            l.exemptions = article(*l.article).exempt;
        }
        return lignes;
    }

    void emettre_facture(std::int64_t id, const Client& c, const std::vector<m::Ligne>& lignes,
                         const std::string& comment) {
        emettre(id, monde_.emettre(id, false, date_emission(), a_l_emission(lignes), c.exempt, c.non_applicables),
                comment + " à " + c.fiche.compagnie + " exempt de " + texte_codes(c.exempt) + ", non applicables " +
                    texte_codes(c.non_applicables));
    }

    std::pair<std::vector<factures::LigneSaisie>, std::vector<m::Ligne>> lignes_au_hasard() {
        std::vector<factures::LigneSaisie> lignes;
        std::vector<m::Ligne> modele;
        Decimal somme;
        for (int i = 0, n = hasard_.entier(1, 4); i < n; ++i) {
            auto [l, ml] = ligne_au_hasard(i + 1);
            lignes.push_back(l);
            modele.push_back(ml);
            somme += ml.montant;
        }
        // A discount line: the whole price with a 0 $ invoice, else some of it.
        const bool gratuite = chance(hasard_, 4);
        if (gratuite || chance(hasard_, 12)) {
            const std::int64_t cents = (somme * Decimal(100)).quantize(0).en_entier();
            factures::LigneSaisie l;
            l.description = gratuite ? "Rabais 100 %" : "Rabais";
            l.prix_unitaire = gratuite ? -somme : -en_cents(hasard_, 1, std::max<std::int64_t>(1, cents / 3));
            m::Ligne ml;
            ml.montant = l.prix_unitaire;
            lignes.push_back(l);
            modele.push_back(ml);
        }
        return {lignes, modele};
    }

    void facturer() {
        const Client& c = clients_.at(hasard_.suivant() % clients_.size());
        const auto [lignes, modele] = lignes_au_hasard();
        emettre_facture(rediger(std::nullopt, c.id, "facture", lignes), c, modele, "facture");
    }

    // The list's "Dupliquer" of an invoice, issued as it comes.
    void dupliquer() {
        std::vector<const m::Document*> factures;
        for (const m::Document& d : monde_.documents())
            if (!d.note) factures.push_back(&d);
        if (factures.empty()) return facturer();
        const m::Document& source = *hasard_.parmi(factures);
        const std::int64_t client_id =
            *conn_.valeur("SELECT client_id FROM facture WHERE id=?", {source.id}).entier_opt();
        std::vector<m::Ligne> lignes = source.lignes;
        const std::int64_t id = factures::dupliquer(conn_, source.id);
        conn_.commit();
        for (const Client& c : clients_)
            if (c.id == client_id) return emettre_facture(id, c, lignes, "copie de l'id " + std::to_string(source.id));
    }

    // A draft of some kind for a client, its lines drawn, saved as the editor saves it.
    Soumission ecrire_au_hasard(const std::string& type_doc, bool recurrente = false) {
        Soumission s;
        s.client = hasard_.suivant() % clients_.size();
        auto [lignes, modele] = lignes_au_hasard();
        s.lignes = modele;
        s.id = rediger(std::nullopt, clients_.at(s.client).id, type_doc, lignes, recurrente);
        return s;
    }

    // A recurring invoice: its template, then each occurrence issued from it.
    void occurrence() {
        if (modeles_.empty() || chance(hasard_, 15)) {
            const Soumission& s = modeles_.emplace_back(ecrire_au_hasard("facture", true));
            noter("modèle récurrent id " + std::to_string(s.id) + " à " + clients_.at(s.client).fiche.compagnie);
            return;
        }
        const Soumission& s = hasard_.parmi(modeles_);
        const Client& c = clients_.at(s.client);
        m::Document attendu = monde_.emettre(0, false, date_emission(), a_l_emission(s.lignes), c.exempt, c.non_applicables);
        const factures::Emission e = factures::executer_recurrente_emettre(conn_, s.id, attendu.date);
        conn_.commit();
        attendu.id = *conn_.valeur("SELECT id FROM facture WHERE numero=? AND type_doc='facture'", {e.numero}).entier_opt();
        const std::int64_t id = attendu.id;
        constater(id, e, std::move(attendu), "occurrence du modèle id " + std::to_string(s.id) + " à " +
                                                         c.fiche.compagnie + " exempt de " + texte_codes(c.exempt));
    }

    // A quote, converted into an invoice some day later.
    // Sent to the client (issued) or not: a quote counts in no report.
    void soumettre() {
        const Soumission s = ecrire_au_hasard("soumission");
        const bool envoyee = chance(hasard_, 50);
        if (envoyee) factures::finaliser(conn_, s.id, aujourd());
        soumissions_.push_back(s);
        noter(std::string(envoyee ? "soumission émise" : "soumission") + " id " + std::to_string(s.id) + " à " +
              clients_.at(s.client).fiche.compagnie);
    }

    // A draft written today, issued some days later as it then stands.
    void brouillon() {
        if (brouillons_.empty() || chance(hasard_, 40)) {
            const Soumission& s = brouillons_.emplace_back(ecrire_au_hasard("facture"));
            noter("brouillon id " + std::to_string(s.id) + " à " + clients_.at(s.client).fiche.compagnie);
            return;
        }
        const std::size_t i = hasard_.suivant() % brouillons_.size();
        const Soumission s = brouillons_[i];
        brouillons_.erase(brouillons_.begin() + static_cast<std::ptrdiff_t>(i));
        emettre_facture(s.id, clients_.at(s.client), s.lignes, "brouillon id " + std::to_string(s.id) + " émis");
    }

    void convertir() {
        if (soumissions_.empty()) return soumettre();
        const std::size_t i = hasard_.suivant() % soumissions_.size();
        const Soumission s = soumissions_[i];
        soumissions_.erase(soumissions_.begin() + static_cast<std::ptrdiff_t>(i));
        const std::int64_t id = factures::convertir_soumission(conn_, s.id, chance(hasard_, 50));
        conn_.commit();
        emettre_facture(id, clients_.at(s.client), s.lignes, "soumission id " + std::to_string(s.id) + " convertie");
    }

    static bool rabais(const m::Document& f) {
        for (const m::Ligne& l : f.lignes)
            if (l.montant < Decimal()) return true;
        return false;
    }
    bool entiere(const m::Document& f) const {
        for (std::size_t i = 0; i < f.lignes.size(); ++i)
            if (monde_.reste_ligne(f.id, static_cast<int>(i)) != f.lignes[i].montant) return false;
        return true;
    }

    // The invoices list's "Note de crédit…": the whole invoice, or some of
    // its lines, each in part, as adjusted in the editor.
    void crediter() {
        const std::string date = date_emission();
        std::vector<const m::Document*> candidates;
        for (const m::Document& d : monde_.documents()) {
            if (d.note || d.date > date) continue;
            if (d.sous_total <= Decimal() || (rabais(d) && !entiere(d))) continue;
            for (std::size_t i = 0; i < d.lignes.size(); ++i) {
                if (monde_.reste_ligne(d.id, static_cast<int>(i)) > Decimal()) {
                    candidates.push_back(&d);
                    break;
                }
            }
        }
        if (candidates.empty()) return facturer();
        const m::Document& f = *hasard_.parmi(candidates);
        const std::int64_t facture = f.id;
        const std::int64_t client_id = *conn_.valeur("SELECT client_id FROM facture WHERE id=?", {facture}).entier_opt();
        const std::int64_t note = notes_credit::creer(conn_, facture);
        conn_.commit();
        std::vector<m::Ligne> modele;
        // A discount spreads over the lines: such an invoice is credited whole.
        if (entiere(f) && (rabais(f) || chance(hasard_, 40))) {
            for (std::size_t i = 0; i < f.lignes.size(); ++i) {
                m::Ligne l;
                l.montant = f.lignes[i].montant;
                l.origine = static_cast<int>(i);
                modele.push_back(l);
            }
        } else {
            const auto lues = conn_.executer("SELECT description, article_id, nature FROM ligne_facture "
                                             "WHERE facture_id=? ORDER BY position, id",
                                             {facture})
                                  .lignes;
            std::vector<factures::LigneSaisie> lignes;
            for (std::size_t i = 0; i < f.lignes.size(); ++i) {
                const Decimal reste = monde_.reste_ligne(facture, static_cast<int>(i));
                if (reste <= Decimal() || (chance(hasard_, 40) && !(lignes.empty() && i + 1 == f.lignes.size())))
                    continue;
                const std::int64_t cents = (reste * Decimal(100)).quantize(0).en_entier();
                factures::LigneSaisie l;
                l.description = lues.at(i)["description"].texte() + " (crédit)";
                l.prix_unitaire = chance(hasard_, 50) ? reste : en_cents(hasard_, 1, cents);
                l.article_id = lues.at(i)["article_id"].entier_opt();
                l.nature = lues.at(i)["nature"].texte();
                lignes.push_back(l);
                m::Ligne ml;
                ml.montant = l.prix_unitaire;
                ml.origine = static_cast<int>(i);
                modele.push_back(ml);
            }
            if (lignes.empty()) {
                factures::supprimer_document(conn_, note);
                conn_.commit();
                return;
            }
            rediger(note, client_id, "note_credit", lignes);
        }
        emettre(note, monde_.crediter(note, facture, date, modele),
                "note de crédit de la facture id " + std::to_string(facture));
    }

    // A credit note that names no invoice: taxes of its own date.
    void crediter_sans_facture() {
        Client& c = clients_.at(hasard_.suivant() % clients_.size());
        auto [l, ml] = ligne_au_hasard(1);
        l.quantite = Decimal(1);
        l.prix_unitaire = en_cents(hasard_, 100, 20000);
        ml.montant = l.prix_unitaire;
        const std::int64_t id = rediger(std::nullopt, c.id, "note_credit", {l});
        emettre(id, monde_.emettre(id, true, date_emission(), a_l_emission({ml}), c.exempt, c.non_applicables),
                "note de crédit sans facture à " + c.fiche.compagnie);
    }

    void payer() {
        std::vector<std::int64_t> dues;
        for (const m::Document& d : monde_.documents())
            if (!d.note && monde_.solde(d.id) > Decimal()) dues.push_back(d.id);
        if (dues.empty()) return depenser();
        const std::int64_t id = hasard_.parmi(dues);
        const Decimal solde = monde_.solde(id);
        const std::int64_t cents = (solde * Decimal(100)).quantize(0).en_entier();
        // Sometimes more than is owed: the rest is owed back to the client.
        const std::optional<Decimal> montant = chance(hasard_, 45)   ? std::nullopt
                                               : chance(hasard_, 10) ? std::optional(solde + en_cents(hasard_, 1, 5000))
                                                                    : std::optional(en_cents(hasard_, 1, cents));
        factures::marquer_payee(conn_, id, aujourd(), std::string("Interac"), montant);
        conn_.commit();
        monde_.document(id).paye += montant.value_or(solde);
        noter("paiement de l'id " + std::to_string(id) + " : " + montant.value_or(solde).texte_fixe());
    }

    // A receipt as the expense card takes it: taxes as printed, or none.
    m::Depense recu(const std::string& jour) {
        const Decimal base = en_cents(hasard_, 500, 200000);
        m::Depense d;
        d.date = jour;
        d.total = base;
        d.categorie = hasard_.parmi(std::vector<std::string>{"Frais de bureau", "Loyer", "Publicité et promotion"});
        if (chance(hasard_, 70)) {
            d.tps = m::au_cent(base * D("0.05"));
            d.tvq = m::au_cent(base * D("0.09975"));
            d.total = base + d.tps + d.tvq;
        }
        return d;
    }

    std::int64_t enregistrer_depense(std::optional<std::int64_t> id, const m::Depense& d) {
        depenses::Details details;
        details.fournisseur_texte = "Fournisseur";
        details.categorie = d.categorie;
        details.tps_payee = d.tps;
        details.tvq_payee = d.tvq;
        return depenses::enregistrer_depense(conn_, id, d.date, d.total, details).id;
    }

    void depenser(std::optional<std::string> date = std::nullopt) {
        m::Depense d = recu(date.value_or(aujourd()));
        d.id = enregistrer_depense(std::nullopt, d);
        conn_.commit();
        noter("dépense id " + std::to_string(d.id) + " du " + d.date + " : " + d.total.texte_fixe() + " dont TPS " +
              d.tps.texte_fixe() + " TVQ " + d.tvq.texte_fixe() + " (" + d.categorie + ")");
        monde_.depense(d);
    }

    // The expense card reopened: another date inside the running year,
    // other amounts; or the expense deleted.
    void corriger_depense() {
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
        for (m::Depense& e : monde_.depenses())
            if (e.id == id) e = d;
        noter("dépense id " + std::to_string(id) + " corrigée : du " + d.date + ", " + d.total.texte_fixe() +
              " dont TPS " + d.tps.texte_fixe() + " TVQ " + d.tvq.texte_fixe());
    }

    // The latest day a change may take effect from without changing what a
    // document already issued was issued under.
    QDate premier_effet_possible() const {
        QDate d = aujourdhui_.addDays(-10);
        for (const m::Document& doc : monde_.documents()) d = std::max(d, jour_de(doc.date).addDays(1));
        for (const Annee& a : annees_)
            if (a.fermee) d = std::max(d, jour_de(a.fin).addDays(1));
        if (!monde_.dernier_effet().empty()) d = std::max(d, jour_de(monde_.dernier_effet()).addDays(30));
        return d;
    }

    taxes::ChangementRegime changement(bool inscrire, const std::string& effet) const {
        taxes::ChangementRegime c;
        c.regime = inscrire ? "inscrit" : "petit_fournisseur";
        c.date_effet = effet;
        if (inscrire) {
            c.no_tps = test::NO_TPS;
            c.no_tvq = test::NO_TVQ;
        }
        return c;
    }

    // Paramètres → Taxes → « Changer de régime… », as the dialog calls it.
    void changer_regime() {
        const QDate premier = premier_effet_possible();
        const QDate dernier = aujourdhui_.addDays(20);
        if (premier > dernier) return depenser();
        const QDate effet = premier.addDays(hasard_.entier(0, static_cast<int>(premier.daysTo(dernier))));
        const bool inscrire = !monde_.inscrit_le(iso(effet));
        taxes::changer_regime(conn_, changement(inscrire, iso(effet)));
        conn_.commit();
        monde_.regime_depuis(iso(effet), inscrire);
        if (inscrire) {
            for (const auto& [code, taux] : {std::pair{"TPS", D("5")}, std::pair{"TVQ", D("9.975")}})
                if (!monde_.taux_le(code, iso(effet))) monde_.taux_depuis(code, iso(effet), taux);
        }
        noter(std::string(inscrire ? "inscription" : "fin de l'inscription") + " à compter du " + iso(effet));
    }

    void changer_taux() {
        const std::string code = hasard_.parmi(m::CODES);
        if (!monde_.a_taux(code)) return depenser();
        const std::string debut = iso(aujourdhui_.addDays(hasard_.entier(1, 40)));
        for (const taxes::TauxSaisi& t : taxes::taux_saisis(conn_))
            if (t.code == code && t.date_debut >= debut) return depenser();
        const std::vector<Decimal> possibles =
            code == "TPS"   ? std::vector<Decimal>{D("5"), D("6"), D("7")}
            : code == "TVQ" ? std::vector<Decimal>{D("9.975"), D("10.5"), D("9.5")}
                            : std::vector<Decimal>{D("13"), D("15")};
        Decimal taux = hasard_.parmi(possibles);
        if (monde_.taux_le(code, debut) == taux) taux = possibles.at(0) == taux ? possibles.at(1) : possibles.at(0);
        taxes::saisir_taux(conn_, code, taux, "sous_total", debut);
        conn_.commit();
        monde_.taux_depuis(code, debut, taux);
        noter(code + " à " + taux.texte() + " % à compter du " + debut);
    }

    std::set<std::string> exemptions_au_hasard() {
        std::set<std::string> e;
        for (const std::string& code : m::CODES)
            if ((code != "TVH" || tvh_) && chance(hasard_, 35)) e.insert(code);
        return e;
    }

    // A closed year's untaxed sales are told by their client's exemption:
    // a change that would move them is refused until the year is reopened.
    void changer_exemptions_client() {
        Client& c = clients_.at(hasard_.suivant() % clients_.size());
        const std::set<std::string> avant = c.exempt;
        c.exempt.clear();
        for (const std::string& code : exemptions_au_hasard())
            if (m::s_applique(code, c.province)) c.exempt.insert(code);
        try {
            ecrire_client(c);
        } catch (const ErreurValidation& e) {
            conn_.rollback();
            c.exempt = avant;
            const bool fermee = std::any_of(annees_.begin(), annees_.end(), [](const Annee& a) { return a.fermee; });
            if (!fermee || std::string(e.what()).find("année fermée") == std::string::npos) throw;
            noter(c.fiche.compagnie + " : exemptions inchangées, refusé (" + e.what() + ")");
            return;
        }
        noter(c.fiche.compagnie + " désormais exempt de " + texte_codes(c.exempt));
        relire_sans_taxes();
    }

    // What was issued says why its sales bore no tax, whatever a card says
    // since: every year reads as it did.
    void relire_sans_taxes() {
        for (const Annee& a : annees_) lecture_.sans_taxes(a.debut, a.fin, "après une fiche, année");
    }

    // Its invoices keep the exemptions their lines were issued with.
    void changer_exemptions_article() {
        if (chance(hasard_, 20)) return nouvel_article(exemptions_au_hasard());
        Article& a = articles_.at(hasard_.suivant() % articles_.size());
        a.exempt = exemptions_au_hasard();
        taxes::poser_exemptions(conn_, "article", a.id, {a.exempt.begin(), a.exempt.end()}, std::string("Exempté"));
        conn_.commit();
        noter("article " + a.code + " désormais exempt de " + texte_codes(a.exempt));
        relire_sans_taxes();
    }

    // A receipt found late: the year is reopened, the expense entered, the
    // year checked and closed again.
    void rouvrir_une_annee() {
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

    // What a closed year refuses: an expense dated inside it, a change of
    // regime taking effect inside it.
    void ecrire_dans_une_annee_fermee() {
        std::vector<std::size_t> fermees;
        for (std::size_t i = 0; i < annees_.size(); ++i)
            if (annees_[i].fermee) fermees.push_back(i);
        if (fermees.empty()) return payer();
        const Annee& a = annees_[hasard_.parmi(fermees)];
        const std::string dedans = iso(jour_de(a.fin).addDays(-hasard_.entier(0, 200)));
        const auto refusee = [&](const std::string& quoi, const std::function<void()>& action) {
            const std::string avant = taxes::empreinte_regime(conn_);
            try {
                action();
                conn_.commit();
                releve_.ecarts.push_back(quoi + " daté du " + dedans + " accepté dans l'année fermée " + a.debut +
                                         " – " + a.fin);
            } catch (const Erreur&) {
                conn_.rollback();
            }
            if (taxes::empreinte_regime(conn_) != avant) releve_.ecarts.push_back(quoi + " : le régime a changé");
            noter(quoi + " daté du " + dedans + " dans l'année fermée " + a.debut + " – " + a.fin);
        };
        refusee("dépense", [&] { enregistrer_depense(std::nullopt, recu(dedans)); });
        std::vector<std::int64_t> fermees_ids, ouvertes_ids;
        for (const m::Depense& d : monde_.depenses())
            (d.date >= a.debut && d.date <= a.fin ? fermees_ids : ouvertes_ids).push_back(d.id);
        if (!fermees_ids.empty()) {
            const std::int64_t id = hasard_.parmi(fermees_ids);
            refusee("correction de la dépense id " + std::to_string(id),
                    [&] { enregistrer_depense(id, recu(dedans)); });
            refusee("suppression de la dépense id " + std::to_string(id),
                    [&] { depenses::supprimer_depense(conn_, id); });
        }
        if (!ouvertes_ids.empty()) {
            const std::int64_t id = hasard_.parmi(ouvertes_ids);
            refusee("déplacement de la dépense id " + std::to_string(id),
                    [&] { enregistrer_depense(id, recu(dedans)); });
        }
        for (const m::Document& d : monde_.documents()) {
            if (d.note || d.date < a.debut || d.date > a.fin || monde_.solde(d.id) <= Decimal()) continue;
            refusee("paiement de l'id " + std::to_string(d.id),
                    [&] { factures::marquer_payee(conn_, d.id, std::max(dedans, d.date), std::string("Chèque")); });
            break;
        }
        refusee("facture", [&] {
            const std::int64_t id = rediger(std::nullopt, clients_.front().id, "facture", {ligne_au_hasard(1).first});
            try {
                factures::finaliser(conn_, id, dedans);
            } catch (...) {
                factures::supprimer_document(conn_, id);
                conn_.commit();
                throw;
            }
        });
        // A real change only (another regime than the latest, or other
        // numbers): a small supplier's "no longer registered" changes nothing.
        const bool inscrire = !monde_.inscrit_le(dedans);
        const bool inscrite = monde_.inscrit_le(monde_.dernier_effet());
        if (inscrire || inscrite) {
            taxes::ChangementRegime c = changement(inscrire, dedans);
            if (inscrire && inscrite) c.no_tvq = "1234567890 TQ0002";
            refusee("changement de régime", [&] { taxes::changer_regime(conn_, c); });
        }
    }

    // The year and its quarters, then, most often, its closing.
    void bilan_annee(std::size_t i) {
        Annee& a = annees_.at(i);
        horloge::fixer(QDateTime(aujourdhui_, QTime(10, 0)));
        noter("bilan de l'année " + a.debut + " – " + a.fin);
        for (int t = 0; t < 4; ++t) {
            const QDate debut = jour_de(a.debut).addMonths(3 * t);
            lecture_.periode(iso(debut), iso(debut.addMonths(3).addDays(-1)), "trimestre");
        }
        // Periods that start or end at a change of regime, or hold one near an end.
        for (const std::string& effet : monde_.effets()) {
            const QDate e = jour_de(effet);
            if (effet <= a.debut || effet > a.fin) continue;
            lecture_.periode(effet, iso(e.addDays(hasard_.entier(0, 60))), "période");
            lecture_.periode(iso(e.addDays(-hasard_.entier(1, 60))), iso(e.addDays(-1)), "période");
            lecture_.periode(iso(e.addDays(-1)), effet, "période");
        }
        lecture_.annee(a.debut, a.fin, aujourd());
        lecture_.tableau_de_bord(aujourd());
        if (!releve_.ecarts.empty()) return;
        if (!a.fermee && !chance(hasard_, 75)) return;
        a.fermee = fermeture::fermer(conn_, a.debut, a.fin);
        conn_.commit();
        noter("fermeture de l'année " + a.debut + " – " + a.fin);
        if (!fermeture::est_exercice_ferme(conn_, a.debut, a.fin))
            releve_.ecarts.push_back("l'année " + a.debut + " – " + a.fin + " ne se lit pas fermée");
    }

    bd::Connexion& conn_;
    Hasard hasard_;
    std::uint64_t graine_;
    fs::path dossier_;
    m::Monde monde_;
    QDate aujourdhui_;
    std::vector<Annee> annees_;
    std::vector<Client> clients_;
    std::vector<Article> articles_;
    std::vector<Soumission> soumissions_;
    std::vector<Soumission> modeles_;
    std::vector<Soumission> brouillons_;
    bool tvh_ = false;
    std::vector<std::string> journal_;
    test::Releve releve_;
    test::LectureRapports lecture_{conn_, monde_, releve_, dossier_};
};

}  // namespace

std::string vivre(bd::Connexion& conn, std::uint64_t graine, int annees, const fs::path& dossier) {
    return Vie(conn, graine, dossier).vivre(annees);
}

}  // namespace test
