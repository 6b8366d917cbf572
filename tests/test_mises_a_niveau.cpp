// Companies kept for years under earlier versions, then opened by today's
// program: every figure a user or an accountant reads of each year (the
// workbook's sheets, the CSV pack, the lists' footers, the closing's
// figures), the Taxes page's rates and what a new invoice of each client
// charges and prints are those a small model written apart from the engine
// gives from what the earlier program wrote; and nothing an issued document
// froze has moved. Each life starts at one earlier schema version, built by
// the project's own scripts, its rows written as that version wrote them
// (clients without a province before 16, the old card's row for every tax
// it did not charge, a second harmonised tax, clients abroad, a province
// the user chose over what the address says, clients moved after their
// documents froze where they were, partial payments, credit notes,
// cancellations, closed years), and is upgraded by a later earlier program
// on the way, or not: each client keeps the province it had, each document
// where its client was. Random lives at fixed seeds;
// ZELO_GRAINES_MISES_A_NIVEAU names more.

#include "support/base_ecrite.h"
#include "support/demandes_scriptees.h"
#include "support/facture_du_jour.h"
#include "support/graines.h"
#include "support/modele_fiscal.h"
#include "support/releve_rapports.h"
#include "support/sequence.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/poste.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <algorithm>
#include <random>

using namespace moteur;
namespace fs = std::filesystem;
namespace m = test::modele;
using test::ancienne::Base;

namespace {

constexpr char AUJOURDHUI[] = "2026-06-15";

// A kind of client: its address, where its earlier user knew it to be
// (Quebec for an address that says nothing), what the card of versions 16 to
// 21 read of that address (the company's province where it read none), what
// today's program reads of it, and its own exemption.
struct Sorte {
    const char* nom;
    const char* adresse;
    const char* lieu;
    const char* lu_en_16;
    const char* lu_aujourdhui;
    std::set<std::string> exempt;
    const char* motif;
};

const std::vector<Sorte>& sortes() {
    static const std::vector<Sorte> s{
        {"Dépanneur Longueuil", "45 rue des Érables, Longueuil QC J4H 2B2", "QC", "QC", "QC", {}, ""},
        {"Conseil de bande", "Kahnawake QC J0L 1B0", "QC", "QC", "QC", {"TPS", "TVQ"}, "Certificat 123"},
        {"Garderie du Parc", "12 rue du Parc, Longueuil (Québec)", "QC", "QC", "QC", {"TVQ"}, "Certificat TVQ 44"},
        {"Constructions Cornwall", "88 King Street, Cornwall ON K6H 1A1", "ON", "ON", "ON", {}, ""},
        {"Pêcheries Halifax", "1800 Argyle St, Halifax NS B3J 3N8", "NS", "NS", "NS", {}, ""},
        {"Moncton Ltée", "770 rue Main, Moncton NB E1C 1E7", "NB", "NB", "NB", {}, ""},
        {"Calgary Inc.", "100 8 Ave SW, Calgary AB T2P 1B3", "AB", "AB", "AB", {}, ""},
        {"Atelier Paris", "8 rue de Rivoli, 75001 Paris, France", "HC", "QC", "HC", {}, "Exportation"},
        {"Boston LLC", "1 Main St, Boston MA 02110, USA", "HC", "HC", "HC", {}, "Exportation"},
        {"Client sans adresse", "12 rue Principale", "QC", "QC", "", {}, ""},
    };
    return s;
}

class Hasard {
public:
    explicit Hasard(unsigned graine) : g_(graine) {}
    unsigned entier(unsigned n) { return static_cast<unsigned>(g_() % n); }
    bool sur(unsigned un_sur) { return entier(un_sur) == 0; }
    template <class T>
    const T& parmi(const std::vector<T>& v) {
        return v[entier(static_cast<unsigned>(v.size()))];
    }

private:
    std::mt19937 g_;
};

std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }
QDate jour(const std::string& d) { return QDate::fromString(QString::fromStdString(d), Qt::ISODate); }

// A rate of the life: its tax, in thousandths of a percent, from when to when.
struct Taux {
    std::string code;
    m::Taux milliemes = 0;
    std::string debut;
    std::string fin;  // "" while open
    std::string province;

    bool le(const std::string& date) const { return debut <= date && (fin.empty() || date <= fin); }
};

struct ClientVecu {
    std::int64_t id = 0;
    const Sorte* sorte = nullptr;
    int carte = 0;                     // the version whose card saved it
    std::set<std::string> rangees;     // the taxes it was not charged
    std::set<std::string> exemptions;  // of those, the rows printed as its exemption
    std::string motif;
    // The province its card stored (versions 16 on): what the card read of
    // its address, or one its user chose over it; then where it moved.
    std::string stockee;
    bool demenage = false;

    // Where today's program has it: stored by a card that kept provinces, else read now.
    std::string province() const { return carte >= 16 ? stockee : sorte->lu_aujourdhui; }
};

// Whether `code` applied to a document's client in `province` ("" not
// known) that bore `portees`, by the model's own rules.
bool s_appliquait(const std::string& code, const std::string& province, const std::set<std::string>& portees) {
    const bool en_portait_une =
        std::any_of(portees.begin(), portees.end(), [](const std::string& c) { return m::harmonisee(c); });
    if (en_portait_une && !portees.count(code) && (m::harmonisee(code) || code == "TPS" || code == "TVQ")) return false;
    if (!province.empty()) return m::s_applique(code, province);
    return !m::harmonisee(code) || en_portait_une;
}

// One life: the base, the model of what it holds, and what is expected of it.
class Vie {
public:
    Vie(unsigned graine, int version, std::optional<int> puis, const fs::path& base, const fs::path& travail)
        : hasard_(graine * 7919u + static_cast<unsigned>(version) * 31u + (puis ? 1u : 0u)),
          puis_(puis),
          base_(base, travail, version) {
        compagnie();
        faire_les_clients();
        faire_les_documents();
        for (const char* annee : {"2019", "2020", "2021"})
            base_.fermer_annee(std::string(annee) + "-01-01", std::string(annee) + "-12-31");
        derniere_ = base_.version();
        base_.fermer();
    }

    const m::Monde& monde() const { return monde_; }
    int version() const { return premiere_; }
    // The version of the program that wrote it last.
    int version_finale() const { return derniere_; }
    const std::vector<ClientVecu>& clients() const { return clients_; }
    std::string trace() const { return trace_; }

    // The Taxes page's rates: "code nom taux début…fin province", sorted.
    std::vector<std::string> taux_attendus() const {
        std::vector<std::string> r;
        for (const Taux& t : taux_apres_) {
            const std::string nom = t.code == "TPS" ? "TPS" : t.code == "TVQ" ? "TVQ" : nom_tvh_apres_;
            r.push_back(t.code + " " + nom + " " + m::texte_milliemes(t.milliemes) + " " + t.debut + "…" + t.fin + " " +
                        t.province);
        }
        std::sort(r.begin(), r.end());
        return r;
    }

    // What a new invoice of 100 $ issued today charges the client and prints.
    std::string facture_attendue(const ClientVecu& c) const {
        const std::string p = c.province();
        std::vector<std::string> dues, exonerees;
        for (const std::string& code : {std::string("TPS"), std::string("TVQ"), std::string("TVH")}) {
            const bool applique = p.empty() ? !m::harmonisee(code) : m::s_applique(code, p);
            if (!applique) continue;
            (c.sorte->exempt.count(code) ? exonerees : dues).push_back(code);
        }
        std::string r;
        for (const std::string& code : dues) {
            const Taux* t = en_vigueur(code, AUJOURDHUI, code == "TVH" ? p : "");
            if (!t) return "refusée : Aucun taux de TVH n'est en vigueur " + m::dans(p) + " le " + AUJOURDHUI;
            r += (r.empty() ? "" : ", ") + code + " " + m::texte_milliemes(t->milliemes) + " % " +
                 m::texte(m::taxe(10000, t->milliemes));
        }
        if (r.empty()) r = "aucune taxe";
        if (exonerees.empty()) return r;
        std::string phrase = "Client exonéré de ";
        if (dues.empty()) {
            phrase += "taxes";
        } else {
            for (std::size_t i = 0; i < exonerees.size(); ++i)
                phrase += (i == 0 ? "la " : i + 1 == exonerees.size() ? " et de la " : ", de la ") + exonerees[i];
        }
        return r + " · « " + phrase + " — " + c.sorte->motif + " »";
    }

    // The invoices that can be credited today, whole: issued, not credited.
    const std::vector<std::int64_t>& a_crediter() const { return a_crediter_; }

private:
    // ------------------------------------------------------------ the company and its taxes

    void compagnie() {
        base_.entreprise("123 rue Principale, Longueuil QC J4H 1A1", "2019-01-01");
        monde_.regime_depuis("2019-01-01", true);
        // More often where rates have a province from the start: clients
        // moving between harmonised provinces then say nothing of theirs.
        nouvelle_ecosse_seule_ = hasard_.sur(base_.version() >= 21 ? 2 : 4);
        taxe("TPS", "TPS", 1, {{"TPS", 5000, "2008-01-01", "", ""}});
        taxe("TVQ", "TVQ", 2, {{"TVQ", 9975, "2013-01-01", "", ""}});
        if (nouvelle_ecosse_seule_) {
            // The reported base: a 15 % harmonised rate named after no province, for Halifax.
            taxe("TVH", "TVH", 3, {{"TVH", 15000, "2019-01-01", "", "NS"}});
            nom_tvh_apres_ = "TVH";
            return;
        }
        const std::string nom =
            hasard_.parmi(std::vector<std::string>{"Taxe de vente harmonisée (Ontario)", "TVH (Ontario)"});
        taxe("TVH", nom, 3, {{"TVH", 13000, "2010-07-01", "", "ON"}});
        nom_tvh_apres_ = nom == "Taxe de vente harmonisée (Ontario)" ? "Taxe de vente harmonisée" : nom;
        if (hasard_.sur(3)) return;
        seconde_ = hasard_.parmi(std::vector<std::string>{"TVHNE", "TVH-NS", "HSTNS"});
        taxe(seconde_,
             hasard_.parmi(
                 std::vector<std::string>{"TVH Nouvelle-Écosse", "HST Nova Scotia", "Taxe harmonisée (N.-É.)"}),
             4, {{seconde_, 15000, "2010-07-01", "2025-03-31", ""}, {seconde_, 14000, "2025-04-01", "", ""}});
        for (Taux& t : taux_apres_) {
            if (t.code != seconde_) continue;
            t.code = "TVH";
            t.province = "NS";
        }
    }

    void taxe(const std::string& code, const std::string& nom, int ordre, const std::vector<Taux>& taux) {
        base_.taxe(code, nom, ordre);
        codes_.push_back(code);
        for (const Taux& t : taux) {
            base_.taux(code, m::texte_milliemes(t.milliemes), t.debut,
                       t.fin.empty() ? std::nullopt : std::optional<std::string>(t.fin), t.province);
            taux_.push_back(t);
            taux_apres_.push_back(t);
        }
    }

    const Taux* en_vigueur(const std::string& code, const std::string& date, const std::string& province) const {
        for (const Taux& t : taux_apres_)
            if (t.code == code && t.le(date) && (code != "TVH" || t.province == province)) return &t;
        return nullptr;
    }
    const Taux* ancien_taux(const std::string& code, const std::string& date) const {
        for (const Taux& t : taux_)
            if (t.code == code && t.le(date)) return &t;
        return nullptr;
    }

    // ------------------------------------------------------------ clients

    void faire_les_clients() {
        std::vector<const Sorte*> choisies;
        for (const Sorte& s : sortes()) {
            const std::string lieu = s.lieu;
            const bool ontario = lieu == "ON";
            const bool atlantique = lieu == "NS" || lieu == "NB";
            bool pris = s.nom == sortes().front().nom || hasard_.sur(2) || (ontario && !nouvelle_ecosse_seule_);
            if (nouvelle_ecosse_seule_)
                pris = (pris && !ontario && lieu != "NB") || lieu == "NS";
            else if (atlantique && seconde_.empty())
                pris = false;
            if (pris) choisies.push_back(&s);
        }
        for (const Sorte* s : choisies) clients_.push_back(client(*s));
        const std::int64_t livre = base_.article("LIVRE", "Livre", "30.00");
        const std::int64_t alim = base_.article("ALIM", "Aliments de base", "12.00");
        base_.exemption("article", livre, "TVQ", "Livre", false);
        for (const std::string& code : codes_) base_.exemption("article", alim, code, "Détaxé", false);
        articles_ = {{livre, {"TVQ"}}, {alim, {codes_.begin(), codes_.end()}}};
        for (const ClientVecu& c : clients_)
            monde_.client({c.id, c.sorte->nom, c.province().empty() ? "QC" : c.province(), c.sorte->exempt});
    }

    // Saved by the card of the base's version: before kinds (14), a row for
    // every tax it was not charged, its flag ticked from them; since, rows
    // saying which do not apply, its exemption apart.
    ClientVecu client(const Sorte& s) {
        ClientVecu c;
        c.sorte = &s;
        c.carte = base_.version();
        const std::string ou = c.carte >= 16 ? province_choisie(s) : s.lieu;
        if (c.carte >= 16) c.stockee = ou;
        std::set<std::string> hors;
        for (const std::string& code : codes_)
            if (!m::s_applique(code, ou)) hors.insert(code);
        c.rangees = hors;
        c.rangees.insert(s.exempt.begin(), s.exempt.end());
        const bool ancienne = c.carte < 14;
        c.exemptions = ancienne ? c.rangees : s.exempt;
        c.motif = *s.motif ? s.motif : ancienne && !c.rangees.empty() ? "Client " + m::dans(ou) : "";
        const bool exonere = !c.exemptions.empty();
        c.id = base_.client(s.nom, s.adresse, c.carte >= 16 ? ou : std::string(), exonere, exonere ? c.motif : "");
        for (const std::string& code : c.rangees)
            base_.exemption("client", c.id, code, c.exemptions.count(code) ? c.motif : "Ne s'applique pas",
                            !c.exemptions.count(code));
        return c;
    }

    // What a card that kept provinces stored: what it read of the address,
    // or, for a client with no exemption of its own, now and then a province
    // its user chose over it (where the work is, not where the bills go).
    // Never a harmonised province: a rate of one province charged there
    // before rates had provinces is guessed from its clients, another story.
    std::string province_choisie(const Sorte& s) {
        if (!s.exempt.empty() || *s.motif || !hasard_.sur(3)) return s.lu_en_16;
        std::vector<std::string> autres;
        for (const char* p : {"QC", "AB", "HC"})
            if (s.lu_en_16 != std::string(p)) autres.push_back(p);
        return hasard_.parmi(autres);
    }

    // Whether the base's harmonised rates are known where they stand: given
    // by their province at entry, or guessed by their tax's name (Ontario).
    bool rates_situes() const {
        return base_.version() >= 21 && (premiere_ == 21 || !nouvelle_ecosse_seule_);
    }

    // The card saved again where the client has moved, by a version that
    // freezes where each document's client was: the documents issued before
    // keep their province.
    void demenager() {
        std::vector<ClientVecu*> mobiles, harmonises;
        for (ClientVecu& c : clients_) {
            if (c.carte < 16 || !c.sorte->exempt.empty() || *c.sorte->motif) continue;
            mobiles.push_back(&c);
            if (m::s_applique("TVH", c.stockee)) harmonises.push_back(&c);
        }
        if (mobiles.empty()) return;
        // Often a client that bore the harmonised tax, to another province
        // that charges it: where each sale was is then a document's alone.
        const bool voisin = !harmonises.empty() && hasard_.sur(2);
        ClientVecu& c = *hasard_.parmi(voisin ? harmonises : mobiles);
        std::vector<std::string> ailleurs;
        for (const char* p : {"QC", "ON", "NB", "NS", "AB", "HC"})
            if (c.stockee != p && (!voisin || m::s_applique("TVH", p))) ailleurs.push_back(p);
        c.stockee = hasard_.parmi(ailleurs);
        c.demenage = true;
        c.rangees.clear();
        for (const std::string& code : codes_)
            if (!m::s_applique(code, c.stockee)) c.rangees.insert(code);
        base_.demenager(c.id, c.stockee, c.rangees);
        monde_.client({c.id, c.sorte->nom, c.stockee, c.sorte->exempt});
        trace_ += " " + std::string(c.sorte->nom) + "→" + c.stockee;
    }

    // A client moved where the harmonised tax applies without a rate of its
    // province is billed no more: its program refused to.
    bool facturable(const ClientVecu& c) const {
        if (!c.demenage || !m::s_applique("TVH", c.stockee)) return true;
        return std::any_of(taux_.begin(), taux_.end(),
                           [&](const Taux& t) { return t.code == "TVH" && t.province == c.stockee; });
    }

    // ------------------------------------------------------------ documents

    void faire_les_documents() {
        std::vector<std::string> dates;
        const int nombre = 14 + static_cast<int>(hasard_.entier(10));
        for (int i = 0; i < nombre; ++i)
            dates.push_back(iso(QDate(2019, 1, 10).addDays(static_cast<int>(hasard_.entier(2500)))));
        std::sort(dates.begin(), dates.end());
        premiere_ = base_.version();
        bool tvh_facturee = false;
        for (const std::string& date : dates) {
            if (puis_ && date >= "2023-01-01" && base_.version() < *puis_) base_.monter(*puis_);
            if (rates_situes() && hasard_.sur(4)) demenager();
            tvh_facturee = facture(date) || tvh_facturee;
        }
        // Nothing charged at the Nova Scotia rate tells its province to an
        // upgrade that had no province to read: 15 % is New Brunswick's then.
        if (nouvelle_ecosse_seule_ && premiere_ < 21 && !tvh_facturee)
            for (Taux& t : taux_apres_)
                if (t.code == "TVH") t.province = "NB";
        for (int annee = 2019; annee <= 2025; ++annee) {
            for (int i = 0; i < 2; ++i) {
                const std::string date = iso(QDate(annee, 2 + 5 * i, 3 + static_cast<int>(hasard_.entier(20))));
                const m::Cents avant = 1000 + static_cast<m::Cents>(hasard_.entier(50000));
                const m::Cents tps = m::taxe(avant, 5000), tvq = m::taxe(avant, 9975);
                base_.depense(date, m::texte(avant + tps + tvq), m::texte(tps), m::texte(tvq));
                monde_.depense({++depenses_, "Fournitures", date, avant + tps + tvq, tps, tvq, {}});
            }
        }
    }

    // The exemption sentence the version printed: the taxes in force its
    // client's exemption rows took off, "de taxes" when they were all those
    // that applied.
    std::string phrase(const ClientVecu& c, const std::string& date) const {
        std::vector<std::string> nommees;
        bool toutes = true;
        for (const std::string& code : codes_) {
            if (!ancien_taux(code, date)) continue;
            const bool exempte = c.exemptions.count(code) > 0;
            if (exempte)
                nommees.push_back(code);
            else if (!c.rangees.count(code) || c.carte < 14)
                toutes = false;
        }
        if (nommees.empty()) return {};
        std::string p = "Client exonéré de ";
        if (toutes) {
            p += "taxes";
        } else {
            for (std::size_t i = 0; i < nommees.size(); ++i)
                p += (i == 0 ? "la " : i + 1 == nommees.size() ? " et de la " : ", de la ") + nommees[i];
        }
        return c.motif.empty() ? p : p + " — " + c.motif;
    }

    // Whether it bore the TVH.
    bool facture(const std::string& date) {
        std::vector<const ClientVecu*> facturables;
        for (const ClientVecu& c : clients_)
            if (facturable(c)) facturables.push_back(&c);
        if (facturables.empty()) return false;
        const ClientVecu& c = *hasard_.parmi(facturables);
        const int version = base_.version();
        const bool taxe_quelque_chose = !std::all_of(
            codes_.begin(), codes_.end(), [&](const std::string& code) { return c.rangees.count(code) > 0; });
        Base::Document d;
        m::Document md;
        d.numero = md.numero = "F-" + std::to_string(++numero_);
        d.sequence = numero_;
        d.date = md.date = date;
        d.client = c.id;
        md.client = c.id;
        md.inscrit = true;
        // Cents 1, 2 and 4: no two sets of lines add up to the same amount.
        const int nombre = 1 + static_cast<int>(hasard_.entier(3));
        for (int i = 0; i < nombre; ++i) {
            const m::Cents montant = (10 + static_cast<m::Cents>(hasard_.entier(1900))) * 100 + (1 << i);
            std::optional<std::int64_t> article;
            // The first line is work: every document of a client charged some tax bears it.
            if (i > 0 && taxe_quelque_chose && hasard_.sur(2))
                article = hasard_.parmi(std::vector<std::int64_t>{articles_.begin()->first, articles_.rbegin()->first});
            const std::set<std::string> exemptions = article ? articles_.at(*article) : std::set<std::string>();
            d.lignes.push_back({article ? "Article" : "Travaux", m::texte(montant), "taxable", article, exemptions});
            m::Ligne l;
            l.montant = montant;
            l.article = article;
            l.exemptions = exemptions;
            md.lignes.push_back(l);
        }
        for (const std::string& code : codes_) {
            const Taux* t = ancien_taux(code, date);
            if (!t || c.rangees.count(code)) continue;
            m::Cents base = 0;
            for (const m::Ligne& l : md.lignes)
                if (!l.exemptions.count(code)) base += l.montant;
            if (base <= 0) continue;
            const m::Cents montant = m::taxe(base, t->milliemes);
            d.taxes.push_back({code, m::texte_milliemes(t->milliemes), m::texte(base), m::texte(montant)});
            md.taxes[code] = {t->milliemes, base, montant, 0, false};
        }
        // Lines issued before they froze their articles' exemptions are
        // decided from the taxes the document bore.
        if (version < 17) {
            for (m::Ligne& l : md.lignes)
                std::erase_if(l.exemptions, [&](const std::string& code) { return !md.taxes.count(code); });
        }
        for (const m::Ligne& l : md.lignes) md.sous_total += l.montant;
        m::Cents taxes = 0;
        for (const auto& [code, t] : md.taxes) taxes += t.montant;
        md.total = md.sous_total + taxes;
        d.sous_total = m::texte(md.sous_total);
        d.total_taxes = m::texte(taxes);
        d.total = m::texte(md.total);
        d.exoneration = phrase(c, date);
        if (version >= 21 && c.carte >= 16) d.province = c.province();
        if (version >= 21)
            for (const std::string& code : codes_)
                if (ancien_taux(code, date) && c.rangees.count(code) && !c.exemptions.count(code))
                    d.non_applicables.insert(code);
        lieu_du_modele(md, c, version >= 13 ? std::optional<std::string>(d.exoneration) : std::nullopt);

        const unsigned sort = hasard_.entier(10);
        d.statut = sort == 0 ? "annulee" : sort <= 5 ? "payee" : "emise";
        const std::int64_t id = base_.document(d);
        md.id = id;
        trace_ += " " + d.numero + "@" + std::to_string(version);
        const bool tvh = md.taxes.count("TVH") > 0;
        if (sort == 0) {
            monde_.annulee(d.numero);
            return tvh;
        }
        if (sort >= 3 && sort <= 5) {
            const std::string le = iso(jour(date).addDays(10));
            base_.paiement(id, le, d.total);
            md.paiements.push_back({le, md.total, "Virement"});
        } else if (sort >= 6 && sort <= 7) {
            const std::string le = iso(jour(date).addDays(20));
            const m::Cents partie = md.total / 2;
            base_.paiement(id, le, m::texte(partie));
            md.paiements.push_back({le, partie, "Virement"});
        } else if (sort <= 2) {
            crediter(d, md, iso(std::min(jour(date).addDays(15), QDate(2025, 12, 31))));
        }
        if (sort >= 6) a_crediter_.push_back(id);
        monde_.ajouter(md);
        return tvh;
    }

    // Credited whole: the credit note bears what the invoice bore.
    void crediter(const Base::Document& facture, const m::Document& mf, const std::string& date) {
        Base::Document d = facture;
        m::Document md = mf;
        d.type_doc = "note_credit";
        d.numero = md.numero = "NC-" + std::to_string(++numero_);
        d.sequence = numero_;
        d.date = md.date = date;
        d.facture = md.facture = mf.id;
        d.statut = "emise";
        md.note = true;
        md.paiements.clear();
        for (std::size_t i = 0; i < md.lignes.size(); ++i) md.lignes[i].origine = static_cast<int>(i);
        md.id = base_.document(d);
        monde_.ajouter(md);
    }

    // What the reports know of where the document's client was, once upgraded.
    void lieu_du_modele(m::Document& md, const ClientVecu& c, const std::optional<std::string>& phrase) const {
        md.province = c.province();
        std::set<std::string> portees;
        for (const auto& [code, t] : md.taxes) portees.insert(code);
        std::set<std::string> codes(codes_.begin(), codes_.end());
        for (const std::string& code : codes)
            if (!s_appliquait(code, md.province, portees)) md.non_applicables.insert(code);
        std::set<std::string> nommees;
        if (phrase) {
            if (phrase->rfind("Client exonéré de taxes", 0) == 0) {
                for (const std::string& code : codes)
                    if (ancien_taux(code, md.date)) nommees.insert(code);
            } else if (!phrase->empty()) {
                nommees = c.exemptions;
            }
        } else if (md.taxes.empty()) {
            nommees = c.sorte->exempt;
        }
        for (const std::string& code : nommees)
            if (!md.non_applicables.count(code)) md.exonere.insert(code);
    }

    Hasard hasard_;
    std::optional<int> puis_;
    Base base_;
    m::Monde monde_;
    std::vector<std::string> codes_;
    std::vector<Taux> taux_, taux_apres_;
    std::string seconde_;
    std::string nom_tvh_apres_;
    bool nouvelle_ecosse_seule_ = false;
    std::vector<ClientVecu> clients_;
    std::map<std::int64_t, std::set<std::string>> articles_;
    std::vector<std::int64_t> a_crediter_;
    int numero_ = 0;
    int premiere_ = 0;
    int derniere_ = 0;
    std::int64_t depenses_ = 0;
    std::string trace_;
};

// What an issued document froze: every column the upgrade must leave as it
// was, read the same before and after.
std::string fige(bd::Connexion& c, bool avec_exoneration) {
    std::string r;
    const auto lire = [&](const std::string& sql) {
        c.pour_chaque(sql, {}, [&](const bd::Ligne& l) {
            for (const bd::Valeur& v : l.valeurs()) r += (v.est_nul() ? std::string("∅") : v.texte()) + "|";
            r += "\n";
        });
    };
    lire(std::string("SELECT id, client_id, type_doc, statut, numero, date_emission, sous_total, total_taxes, total, "
                     "facture_liee_id") +
         (avec_exoneration ? ", exoneration_figee" : "") + " FROM facture ORDER BY id");
    lire(
        "SELECT id, facture_id, position, article_id, description, quantite, prix_unitaire, nature, montant "
        "FROM ligne_facture ORDER BY id");
    lire(
        "SELECT id, facture_id, code_fige, taux_fige, base_figee, montant_base, montant FROM facture_taxe ORDER BY id");
    lire("SELECT facture_id, montant, date_paiement FROM paiement ORDER BY id");
    return r;
}

// Where each document that froze it had its client, and what did not apply
// there; none before a version froze them.
std::map<std::int64_t, std::string> lieux_figes(bd::Connexion& c) {
    std::map<std::int64_t, std::string> r;
    if (!bd::colonnes_de(c, "facture").count("province_figee")) return r;
    c.pour_chaque("SELECT id, province_figee, non_applicables_figees FROM facture WHERE province_figee IS NOT NULL",
                  {}, [&](const bd::Ligne& l) { r[l[0].entier()] = l[1].texte() + "|" + l[2].texte(); });
    return r;
}

std::vector<std::string> taux_lus(bd::Connexion& c) {
    std::vector<std::string> r;
    for (const taxes::TauxSaisi& t : taxes::taux_saisis(c)) {
        if (!t.taux) continue;
        r.push_back(t.code + " " + t.nom + " " + t.taux->texte() + " " + t.date_debut + "…" + t.date_fin + " " +
                    t.province);
    }
    std::sort(r.begin(), r.end());
    return r;
}

std::string taxes_de(bd::Connexion& c, std::int64_t document) {
    std::string r;
    c.pour_chaque("SELECT code_fige, taux_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY code_fige",
                  {document}, [&](const bd::Ligne& l) {
                      r += l[0].texte() + " " + l[1].decimal().texte() + " " +
                           l[2].decimal().quantize(-2).texte_fixe() + ";";
                  });
    return r;
}

class MisesANiveau : public test::SequenceDemarrage {
protected:
    void SetUp() override {
        SequenceDemarrage::SetUp();
        horloge::fixer(QDateTime(jour(AUJOURDHUI), QTime(10, 0)));
    }

    // Every figure of the upgraded base against the model; what differs, in words.
    std::vector<std::string> comparer(bd::Connexion& c, const Vie& vie, const std::string& avant,
                                      const std::map<std::int64_t, std::string>& lieux, const std::string& ou) {
        test::Releve releve;
        test::LectureRapports lecture(c, vie.monde(), releve, chemin("rapports_" + std::to_string(++vies_)));
        for (int annee = 2019; annee <= 2025; ++annee)
            lecture.annee(std::to_string(annee) + "-01-01", std::to_string(annee) + "-12-31", AUJOURDHUI);
        const QStringList lus = QString::fromStdString(fige(c, vie.version() >= 13)).split(u'\n'),
                          figes = QString::fromStdString(avant).split(u'\n');
        for (qsizetype i = 0; i < std::max(lus.size(), figes.size()); ++i) {
            const QString lu = i < lus.size() ? lus[i] : QString(), voulu = i < figes.size() ? figes[i] : QString();
            if (lu == voulu) continue;
            releve.comparer(ou + " documents figés", lu.toStdString(), voulu.toStdString());
            break;
        }
        // Where each document's client was: what it froze, else its client's
        // province as the upgrade found it.
        const std::map<std::int64_t, std::string> lus_apres = lieux_figes(c);
        for (const auto& [id, lieu] : lieux) {
            const auto it = lus_apres.find(id);
            releve.comparer(ou + " lieu figé du document " + std::to_string(id), it == lus_apres.end() ? "" : it->second,
                            lieu);
        }
        for (const m::Document& d : vie.monde().documents())
            releve.comparer(ou + " province de " + d.numero,
                            c.valeur("SELECT COALESCE(province_figee, '') FROM facture WHERE id=?", {d.id}).texte(),
                            d.province);
        const std::vector<std::string> taux = taux_lus(c), attendus = vie.taux_attendus();
        if (taux != attendus) {
            std::string lu, voulu;
            for (const std::string& t : taux) lu += t + " ; ";
            for (const std::string& t : attendus) voulu += t + " ; ";
            releve.comparer(ou + " page Taxes", lu, voulu);
        }
        // A full credit note of an old invoice gives back what it bore.
        if (!vie.a_crediter().empty()) {
            const std::int64_t facture = vie.a_crediter().front();
            if (c.valeur("SELECT statut FROM facture WHERE id=?", {facture}).texte() != "annulee") {
                const std::int64_t note = notes_credit::creer(c, facture);
                c.commit();
                factures::finaliser(c, note, std::string(AUJOURDHUI));
                c.commit();
                releve.comparer(ou + " note de crédit", taxes_de(c, note), taxes_de(c, facture));
            }
        }
        for (const ClientVecu& client : vie.clients()) {
            releve.comparer(ou + " province de " + client.sorte->nom,
                            c.valeur("SELECT COALESCE(province, '') FROM client WHERE id=?", {client.id}).texte(),
                            client.province());
            releve.comparer(ou + " nouvelle facture de " + client.sorte->nom, test::facture_du_jour(c, client.id),
                            vie.facture_attendue(client));
        }
        return releve.ecarts;
    }

    int vies_ = 0;
};

// The lives of a seed: one from each of three earlier versions in turn, the
// second upgraded on the way by a later earlier program, the third by the
// program of version 21; the first opened by the program's real start.
std::vector<std::pair<int, std::optional<int>>> vies_de(unsigned graine) {
    const std::vector<int> versions = test::ancienne::versions();
    const auto n = static_cast<unsigned>(versions.size());
    std::vector<std::pair<int, std::optional<int>>> r;
    for (unsigned k = 0; k < 3; ++k) {
        const int v = versions[(graine * 3 + k) % n];
        std::optional<int> puis;
        if (k == 1 && v < versions.back()) puis = versions[std::min(n - 1, (graine * 3 + k) % n + 1 + graine % 4)];
        if (k == 2 && v < 21) puis = 21;
        r.emplace_back(v, puis);
    }
    return r;
}

}  // namespace

// Seed 9 lives a company of version 21 whose only client of Nova Scotia
// moved to New Brunswick after it bore the rate entered for Nova Scotia.
TEST_F(MisesANiveau, ChaqueChiffreDUneBaseAnterieureApresSaMiseANiveau) {
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_MISES_A_NIVEAU", {1, 2, 3, 4, 5, 9})) {
        int k = 0;
        for (const auto& [version, puis] : vies_de(graine)) {
            const std::string ou = "graine " + std::to_string(graine) + " v" + std::to_string(version) +
                                   (puis ? "→v" + std::to_string(*puis) : std::string());
            SCOPED_TRACE(ou);
            const bool par_le_demarrage = k++ == 0;
            const fs::path base =
                par_le_demarrage ? bd() : chemin("vie_" + std::to_string(graine) + "_" + std::to_string(k) + ".db");
            if (par_le_demarrage) {
                fs::remove_all(dossier());
                fs::create_directories(dossier());
            }
            const Vie vie(graine, version, puis, base,
                          chemin("travail_" + std::to_string(graine) + "_" + std::to_string(k)));
            std::string avant;
            std::map<std::int64_t, std::string> lieux;
            {
                bd::Connexion c = bd::connexion(base);
                avant = fige(c, version >= 13);
                lieux = lieux_figes(c);
                if (par_le_demarrage) moteur::poste::verifier_et_marquer(c);
            }
            std::vector<std::string> ecarts;
            if (par_le_demarrage) {
                moteur::chemins::definir_dossier_donnees(dossier());
                test::DemandesScriptees d;
                d.executer_avec(cliquer("b_maj"));
                const int code = lancer([&](app::FenetrePrincipale& f) {
                    EXPECT_EQ(migrations_moteur::version_schema(f.conn()), migrations_moteur::version_max());
                    ecarts = comparer(f.conn(), vie, avant, lieux, ou);
                    return 7;
                });
                EXPECT_EQ(code, 7);
            } else {
                bd::Connexion c = migrations_moteur::ouvrir_et_migrer(base);
                ecarts = comparer(c, vie, avant, lieux, ou);
            }
            std::string texte;
            for (std::size_t i = 0; i < ecarts.size() && i < 12; ++i) texte += "\n  " + ecarts[i];
            EXPECT_TRUE(ecarts.empty()) << ecarts.size() << " écarts, documents" << vie.trace() << texte;
        }
    }
}
