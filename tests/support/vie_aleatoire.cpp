#include "vie_aleatoire.h"

#include "configuration.h"
#include "vie_aleatoire_etat.h"
#include "vie_aleatoire_questions.h"

#include "app/fiches/fiche_client.h"
#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/catalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>

#include <cstdlib>
#include <sstream>

using namespace moteur;
namespace fs = std::filesystem;
namespace m = test::modele;

namespace test {

namespace vie {

Decimal decimal(Cents cents) { return Decimal::depuis_texte(m::texte(cents)); }

std::optional<Cents> en_cents(const Decimal& d) { return m::lire_cents(d.texte()); }

std::string texte_codes(const std::set<std::string>& codes) {
    std::string t;
    for (const std::string& c : codes) t += (t.empty() ? "" : "+") + c;
    return t.empty() ? "aucune" : t;
}

std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }
QDate jour_de(const std::string& d) { return QDate::fromString(QString::fromStdString(d), Qt::ISODate); }

namespace {

// What every refused operation must leave as it found: the documents and
// their status, the payments, the taxes frozen, the expenses, the regime.
std::string empreinte(bd::Connexion& conn) {
    return conn
        .valeur("SELECT (SELECT COUNT(*) || ':' || IFNULL(GROUP_CONCAT(id || statut || IFNULL(numero, '') || "
                "IFNULL(total, ''), ','), '') FROM facture) || '|' || (SELECT COUNT(*) || ':' || "
                "IFNULL(TOTAL(montant), 0) FROM paiement) || '|' || (SELECT COUNT(*) FROM facture_taxe) || '|' || "
                "(SELECT COUNT(*) || ':' || IFNULL(GROUP_CONCAT(id || date_depense || montant_total, ','), '') "
                "FROM depense) || '|' || (SELECT COUNT(*) FROM regime_historique) || '|' || "
                "(SELECT COUNT(*) FROM exercice WHERE ferme_le IS NOT NULL)")
        .texte();
}

}  // namespace

Vie::Vie(bd::ConnexionActive& source, std::uint64_t graine, fs::path dossier)
    : source_(source), conn_(source.courante()), hasard_(graine), graine_(graine), dossier_(std::move(dossier)),
      lecture_(conn_, monde_, releve_, dossier_) {}

void Vie::noter(const std::string& texte) { journal_.push_back(aujourd() + " " + texte); }

std::string Vie::vivre(int annees) {
    try {
        demarrer();
        while (true) {
            aujourdhui_ = jour_suivant();
            if (aujourdhui_ > jour_de(annees_.back().fin)) {
                bilan_annee(annees_.size() - 1);
                if (en_ecart() || static_cast<int>(annees_.size()) == annees) break;
                nouvelle_annee();
            }
            horloge::fixer(QDateTime(aujourdhui_, QTime(10, 0)));
            agir();
            // The fiscal year's last day is worked: its closing must hold it.
            if (aujourd() == annees_.back().fin && !en_ecart()) {
                facturer();
                depenser();
            }
            // The year's last day: the dashboard's calendar year holds it whole.
            if (aujourd().substr(5) == "12-31") lecture_.tableau_de_bord(aujourd());
            if (en_ecart()) break;
        }
    } catch (const std::exception& e) {
        ecart(std::string("exception : ") + e.what());
    }
    if (!en_ecart() && !std::getenv("ZELO_VIE_JOURNAL")) return {};
    std::ostringstream o;
    o << "graine " << graine_ << "\n";
    for (const std::string& e : releve_.ecarts) o << "  ÉCART " << e << "\n";
    o << "opérations :\n";
    for (const std::string& j : journal_) o << "  " << j << "\n";
    return o.str();
}

void Vie::marquer(const std::string& jour) {
    marquants_.insert(jour);
    marquants_.insert(iso(jour_de(jour).addDays(-1)));
}

QDate Vie::jour_suivant() {
    const QDate saut = aujourdhui_.addDays(hasard_.entier(1, 9));
    const auto marque = marquants_.upper_bound(aujourd());
    return marque != marquants_.end() && jour_de(*marque) < saut ? jour_de(*marque) : saut;
}

void Vie::refus_attendu(const std::string& quoi, const std::string& mots, const std::function<void()>& action) {
    const std::string avant = empreinte(conn_);
    try {
        action();
        conn_.commit();
        ecart(quoi + " accepté, attendu le refus « " + mots + " »");
    } catch (const Erreur& e) {
        conn_.rollback();
        if (std::string(e.what()).find(mots) == std::string::npos)
            ecart(quoi + " refusé par « " + e.what() + " », attendu « " + mots + " »");
    }
    if (empreinte(conn_) != avant) ecart(quoi + " refusé, mais la base a changé");
    noter(quoi + " : refusé (« " + mots + " »)");
}

// ------------------------------------------------------------ set-up

void Vie::demarrer() {
    const int mois_fin = hasard_.entier(1, 12);
    const QDate fin = QDate(2021, mois_fin, 1).addMonths(1).addDays(-1);
    aujourdhui_ = fin.addDays(1);
    fin_annee_ = iso(fin).substr(5);
    annees_.push_back({aujourd(), iso(fin_exercice(aujourdhui_, fin_annee_)), {}});
    for (const char* jour : {"2024-02-29", "2028-02-29", "2021-12-31", "2022-12-31", "2023-12-31", "2024-12-31",
                             "2025-12-31", "2026-12-31"})
        marquer(jour);
    marquer(annees_.back().fin);
    horloge::fixer(QDateTime(aujourdhui_, QTime(10, 0)));
    // Any three seeds in a row hold each kind of company: registered with a
    // TVQ soon on the taxes before it, a small supplier, registered.
    const bool inscrit = graine_ % 3 != 2;
    premier_demarrage::ReglagesDepart reglages;
    reglages.mois_fin = fin.month();
    reglages.jour_fin = fin.day();
    premier_demarrage::appliquer_configuration(
        conn_, test::configuration_assistant(inscrit ? "tps_tvq" : "sans", inscrit ? aujourd().c_str() : ""),
        reglages);
    conn_.commit();
    monde_.regime_depuis(aujourd(), inscrit);
    // The rates the assistant entered, as the user typed them: 5 % and 9,975 %.
    if (inscrit) {
        monde_.taux_depuis("TPS", "2008-01-01", 5000);
        monde_.taux_depuis("TVQ", "2013-01-01", 9975);
    }
    noter(std::string("démarrage, ") + (inscrit ? "inscrite" : "petit fournisseur") + ", fin d'année " +
          iso(fin).substr(5));
    // Paramètres → Taxes, soon after: a TVQ on the subtotal and the TPS.
    if (graine_ % 3 == 1) {
        const std::string debut = iso(aujourdhui_.addDays(hasard_.entier(1, 30)));
        taxes::saisir_taux(conn_, "TVQ", Decimal::depuis_texte("9.5"), "sous_total_plus_taxes_avant", debut);
        conn_.commit();
        monde_.taux_depuis("TVQ", debut, 9500, true);
        marquer(debut);
        noter("TVQ à 9.5 % sur les taxes avant à compter du " + debut);
    }
    for (const std::set<std::string>& exempt :
         std::vector<std::set<std::string>>{{}, {}, {"TVQ"}, {"TPS", "TVQ"}, {"TPS"}})
        nouveau_client(exempt);
    for (const std::set<std::string>& exempt : std::vector<std::set<std::string>>{{}, {"TVQ"}, {"TPS"}})
        nouvel_article(exempt);
}

void Vie::agir() {
    struct Action {
        int poids;
        std::function<void()> faire;
    };
    const std::vector<Action> actions{
        {32, [&] { facturer(); }},
        {13, [&] { crediter(); }},
        {5, [&] { crediter_par_etapes(); }},
        {3, [&] { crediter_sans_facture(); }},
        {15, [&] { payer(); }},
        {14, [&] { depenser(); }},
        {3, [&] { corriger_depense(); }},
        {3, [&] { changer_regime(); }},
        {3, [&] { changer_taux(); }},
        {2, [&] { ajouter_tvh(); }},
        {4, [&] { dupliquer(); }},
        {3, [&] { soumettre(); }},
        {3, [&] { convertir(); }},
        {3, [&] { occurrence(); }},
        {4, [&] { brouillon(); }},
        {4, [&] { changer_exemptions_client(); }},
        {3, [&] { changer_exemptions_article(); }},
        {2, [&] { rouvrir_une_annee(); }},
        {3, [&] { ecrire_dans_une_annee_fermee(); }},
        {2, [&] { verifier_documents(aujourd()); }},
    };
    int total = 0;
    for (const Action& a : actions) total += a.poids;
    int tirage = static_cast<int>(hasard_.entier(1, total));
    for (const Action& a : actions) {
        if ((tirage -= a.poids) <= 0) return a.faire();
    }
}

// ------------------------------------------------------------ the cards

// The client card, typed and saved as the user does: the address says where
// the client is and the card ticks, by itself, the taxes that do not apply
// there; the exemption ticked tax by tax with its reason.
bool Vie::fiche_client(m::Client& c, const std::set<std::string>& voulues) {
    // Only the taxes the company has are on the card, and only those that
    // apply where the client is can be ticked.
    std::set<std::string> exempt;
    for (const std::string& code : voulues)
        if (monde_.a_taux(code) && m::s_applique(code, c.province)) exempt.insert(code);
    Questions questions;
    app::fiches::DialogueClient carte(conn_, c.id ? std::optional(c.id) : std::nullopt);
    if (!c.id) {
        carte.type_cli->setCurrentIndex(carte.type_cli->findData(QStringLiteral("entreprise")));
        carte.compagnie->setText(QString::fromStdString(c.nom));
        static const std::map<std::string, QString> ADRESSES{
            {"QC", QStringLiteral("12 rue Principale, Lévis QC")},
            {"ON", QStringLiteral("88 King Street, Cornwall ON")},
            {"NB", QStringLiteral("770 rue Main, Moncton NB")},
            {"NS", QStringLiteral("1800 Argyle Street, Halifax NS")},
            {"PE", QStringLiteral("165 Queen Street, Charlottetown PE")},
            {"NL", QStringLiteral("10 Water Street, St. John's NL")}};
        carte.adresse->setText(ADRESSES.at(c.province));
    }
    carte.exonere->setChecked(!exempt.empty());
    std::set<std::string> offertes;
    for (const auto& [code, boite] : carte.exo_taxes) {
        if (!boite->isEnabled() && !exempt.empty()) continue;
        boite->setChecked(exempt.count(code) > 0);
        offertes.insert(code);
    }
    for (const std::string& code : exempt)
        if (!offertes.count(code)) ecart("la fiche de " + c.nom + " n'offre pas d'exempter de la " + code);
    carte.motif_exo->setText(exempt.empty() ? QString() : QStringLiteral("Organisme public"));
    const bool sauve = carte._sauver();
    for (const std::string& q : questions.inattendues) ecart("la fiche de " + c.nom + " a demandé « " + q + " »");
    // Every document froze what it printed of its client's exemption: no
    // card moves a closed year's figures, none is refused.
    if (!sauve) {
        ecart("fiche de " + c.nom + " refusée : " +
              (questions.boites.empty() ? std::string("sans un mot") : questions.boites.back()));
        return false;
    }
    c.id = *carte.cid;
    c.exempt = exempt;
    // What the card saved, as the engine reads it for every document: the
    // place of supply decides what does not apply, the card the exemptions.
    const taxes::ExemptionsClient lu = taxes::exemptions_client(conn_, c.id);
    for (const std::string& code : m::CODES) {
        if (!monde_.a_taux(code)) continue;
        const taxes::SituationTaxe attendue = !m::s_applique(code, c.province) ? taxes::SituationTaxe::non_applicable
                                              : c.exempt.count(code)             ? taxes::SituationTaxe::exoneree
                                                                                 : taxes::SituationTaxe::due;
        if (lu.situation(code) != attendue)
            ecart("fiche de " + c.nom + " : la " + code + " n'est pas lue comme la province et la fiche le disent");
    }
    return true;
}

void Vie::nouveau_client(const std::set<std::string>& exempt, const std::string& province) {
    m::Client c;
    c.nom = "Client " + std::to_string(clients_.size() + 1);
    c.province = province;
    if (!fiche_client(c, exempt)) return;
    monde_.client(c);
    clients_.push_back(c.id);
    noter(c.nom + (province == "QC" ? "" : " (" + province + ")") + " exempt de " + texte_codes(c.exempt));
}

std::set<std::string> Vie::exemptions_au_hasard() {
    std::set<std::string> e;
    for (const std::string& code : m::CODES)
        if ((code != "TVH" || tvh_) && chance(hasard_, 35)) e.insert(code);
    return e;
}

void Vie::changer_exemptions_client() {
    m::Client c = monde_.client(hasard_.parmi(clients_));
    std::set<std::string> exempt;
    for (const std::string& code : exemptions_au_hasard())
        if (m::s_applique(code, c.province)) exempt.insert(code);
    if (!fiche_client(c, exempt)) return;
    monde_.client(c);
    noter(c.nom + " désormais exempt de " + texte_codes(c.exempt));
    relire_sans_taxes();
}

// What was issued says why its sales bore no tax, whatever a card says
// since: every year reads as it did.
void Vie::relire_sans_taxes() {
    for (const Annee& a : annees_) lecture_.sans_taxes(a.debut, a.fin, "après une fiche, année");
}

void Vie::nouvel_article(const std::set<std::string>& exempt) {
    Article a;
    a.code = "ART" + std::to_string(articles_.size() + 1);
    catalogue::Article fiche;
    fiche.code = a.code;
    fiche.libelle_court = "Article " + a.code;
    fiche.prix_unitaire = decimal(1000);
    a.id = catalogue::enregistrer_article(conn_, std::nullopt, fiche);
    taxes::poser_exemptions(conn_, "article", a.id, {exempt.begin(), exempt.end()}, std::string("Exempté"));
    conn_.commit();
    articles_.push_back(a);
    monde_.article(a.id, exempt);
    noter("article " + a.code + " exempt de " + texte_codes(exempt));
}

// Its invoices keep the exemptions their lines were issued with.
void Vie::changer_exemptions_article() {
    if (chance(hasard_, 20)) return nouvel_article(exemptions_au_hasard());
    const Article& a = hasard_.parmi(articles_);
    const std::set<std::string> exempt = exemptions_au_hasard();
    taxes::poser_exemptions(conn_, "article", a.id, {exempt.begin(), exempt.end()}, std::string("Exempté"));
    conn_.commit();
    monde_.article(a.id, exempt);
    noter("article " + a.code + " désormais exempt de " + texte_codes(exempt));
    relire_sans_taxes();
    // A taxed invoice that bore it, credited since of all that is left:
    // what its lines bore comes back, not what the article says today.
    std::vector<std::int64_t> portees;
    for (const m::Document& d : monde_.documents()) {
        if (d.note || d.taxes.empty() || monde_.reste_a_crediter(d.id) <= 0) continue;
        if (std::any_of(d.lignes.begin(), d.lignes.end(), [&](const m::Ligne& l) { return l.article == a.id; }))
            portees.push_back(d.id);
    }
    if (!portees.empty() && chance(hasard_, 60)) crediter(hasard_.parmi(portees), true);
}

}  // namespace vie

std::string vivre(bd::ConnexionActive& source, std::uint64_t graine, int annees, const fs::path& dossier) {
    return vie::Vie(source, graine, dossier).vivre(annees);
}

}  // namespace test
