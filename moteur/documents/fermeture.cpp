#include "moteur/documents/fermeture.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/config.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace moteur::fermeture {

namespace {

std::string iso(const QDate& date) { return date.toString(Qt::ISODate).toStdString(); }

QDate lire_iso(const std::string& texte, const char* quoi) {
    const QDate date = QDate::fromString(QString::fromStdString(texte), Qt::ISODate);
    if (!date.isValid()) throw Erreur(std::string(quoi) + " : la date « " + texte + " » est illisible.");
    return date;
}

QDate jour_ou_aujourdhui(const std::optional<QDate>& aujourdhui) {
    return aujourdhui ? *aujourdhui : horloge::aujourdhui();
}

std::string sans_blancs(std::string_view texte) {
    const auto debut = texte.find_first_not_of(" \t\r\n");
    if (debut == std::string_view::npos) return {};
    const auto fin = texte.find_last_not_of(" \t\r\n");
    return std::string(texte.substr(debut, fin - debut + 1));
}

// A whole decimal integer, signed, white space around allowed; nothing else.
std::optional<int> entier_strict(std::string_view texte) {
    std::string t = sans_blancs(texte);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    int valeur = 0;
    const auto [fin, erreur] = std::from_chars(t.data(), t.data() + t.size(), valeur);
    if (t.empty() || erreur != std::errc() || fin != t.data() + t.size()) return std::nullopt;
    return valeur;
}

struct MoisJour {
    int mois;
    int jour;
};

MoisJour lire_mmjj(const std::string& mmjj) {
    const auto tiret = mmjj.find('-');
    const bool deux_parties = tiret != std::string::npos && mmjj.find('-', tiret + 1) == std::string::npos;
    const auto mois = deux_parties ? entier_strict(std::string_view(mmjj).substr(0, tiret)) : std::nullopt;
    const auto jour = deux_parties ? entier_strict(std::string_view(mmjj).substr(tiret + 1)) : std::nullopt;
    if (!mois || !jour || *mois < 1 || *mois > 12) {
        throw Erreur("La fin d'année « " + texte::citation(mmjj) + " » est illisible : donnez le mois et le jour (MM-JJ).");
    }
    return {*mois, *jour};
}

bool est_fermee_ligne(const bd::Ligne& exercice) { return !exercice["ferme_le"].texte().empty(); }

void journaliser(bd::Connexion& conn, std::int64_t exercice_id, const char* evenement,
                 const std::optional<std::string>& note) {
    conn.executer("INSERT INTO exercice_evenement (exercice_id, evenement, note, horodatage) VALUES (?,?,?,?)",
                  {exercice_id, evenement, note, horloge::horodatage_local()});
}

}  // namespace

// ---------------------------------------------------------------- periods

std::string fin_annee_mmjj(bd::Connexion& conn) {
    const Json v = config::lire(conn, CLE_FIN_ANNEE, "12-31");
    return v.is_string() ? v.get<std::string>() : v.dump();
}

QDate _date_fin(int annee, const std::string& mmjj) {
    const auto [mois, jour] = lire_mmjj(mmjj);
    const QDate date(annee, mois, jour);
    if (date.isValid()) return date;
    const QDate premier(annee, mois, 1);
    return premier.addDays(premier.daysInMonth() - 1);
}

namespace {
// The first year end on or after the day.
QDate fin_au_plus_tot(const QDate& jour, const std::string& mmjj) {
    const QDate fin = _date_fin(jour.year(), mmjj);
    return fin >= jour ? fin : _date_fin(jour.year() + 1, mmjj);
}

// The latest fiscal year recorded, closed or reopened.
struct Inscrite {
    Periode periode;
    bool rouverte = false;
};
std::optional<Inscrite> derniere_inscrite(bd::Connexion& conn) {
    const auto l = conn.premiere("SELECT date_debut, date_fin, ferme_le FROM exercice ORDER BY date_fin DESC LIMIT 1");
    if (!l) return std::nullopt;
    return Inscrite{{(*l)["date_debut"].texte(), (*l)["date_fin"].texte()}, !est_fermee_ligne(*l)};
}
}  // namespace

Periode exercice_du(bd::Connexion& conn, const QDate& jour, const std::string& mmjj) {
    const std::string j = iso(jour);
    if (const auto l = conn.premiere("SELECT date_debut, date_fin FROM exercice WHERE ? BETWEEN date_debut AND date_fin "
                                     "ORDER BY date_debut LIMIT 1",
                                     {j})) {
        return {(*l)["date_debut"].texte(), (*l)["date_fin"].texte()};
    }
    QDate fin = fin_au_plus_tot(jour, mmjj);
    QDate debut = _date_fin(fin.year() - 1, mmjj).addDays(1);
    // The year after a recorded one starts the day after it, whatever the
    // year end was then. A year end on that very day does not make a
    // one-day year: it ends on the next one.
    if (const auto avant = conn.valeur("SELECT MAX(date_fin) FROM exercice WHERE date_fin < ?", {j}).texte_opt()) {
        const QDate lendemain = lire_iso(*avant, "fin d'exercice").addDays(1);
        const QDate premiere_fin = fin_au_plus_tot(lendemain.addDays(1), mmjj);
        if (jour <= premiere_fin) {
            debut = lendemain;
            fin = premiere_fin;
        }
    }
    // A year recorded later ends it short.
    if (const auto apres = conn.valeur("SELECT MIN(date_debut) FROM exercice WHERE date_debut > ?", {j}).texte_opt()) {
        fin = std::min(fin, lire_iso(*apres, "début d'exercice").addDays(-1));
    }
    return {iso(debut), iso(fin)};
}

Periode exercice_du(bd::Connexion& conn, const QDate& jour) { return exercice_du(conn, jour, fin_annee_mmjj(conn)); }

std::optional<Periode> annee_apres_la_derniere(bd::Connexion& conn, const std::string& mmjj) {
    const auto derniere = derniere_inscrite(conn);
    if (!derniere) return std::nullopt;
    return exercice_du(conn, lire_iso(derniere->periode.fin, "fin d'exercice").addDays(1), mmjj);
}

int jours_manquants(const Periode& p, const std::string& mmjj) {
    const QDate fin = lire_iso(p.fin, "fin de période");
    return static_cast<int>(_date_fin(fin.year() - 1, mmjj).addDays(1).daysTo(lire_iso(p.debut, "début de période")));
}

Periode periode_suggeree(bd::Connexion& conn, std::optional<QDate> aujourdhui) {
    const auto derniere = derniere_inscrite(conn);
    if (!derniere) {
        // Before any closing: the last year completed on that day.
        const Periode en_cours = exercice_du(conn, jour_ou_aujourdhui(aujourdhui));
        return exercice_du(conn, lire_iso(en_cours.debut, "début d'exercice").addDays(-1));
    }
    if (derniere->rouverte) return derniere->periode;
    return *annee_apres_la_derniere(conn, fin_annee_mmjj(conn));
}

namespace {
// One fiscal year sharing at least one day with the period, or none.
std::optional<bd::Ligne> _couverte(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    return conn.premiere("SELECT * FROM exercice WHERE NOT (date_fin < ? OR date_debut > ?)", {debut, fin});
}
}  // namespace

// ---------------------------------------------------------------- closing

void verifier_a_fermer(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    saisies::date_iso(debut, "Début de la période");
    saisies::date_iso(fin, "Fin de la période");
    if (debut > fin) throw ErreurValidation("Période inversée");
    const auto existant = _couverte(conn, debut, fin);
    if (existant && ((*existant)["date_debut"].texte() != debut || (*existant)["date_fin"].texte() != fin)) {
        throw ErreurValidation("La période chevauche un exercice existant");
    }
    if (existant && est_fermee_ligne(*existant)) throw ErreurValidation("Cette année est déjà fermée");
}

std::int64_t fermer(bd::Connexion& conn, const std::string& debut, const std::string& fin,
                    const std::optional<std::string>& note) {
    verifier_a_fermer(conn, debut, fin);
    const auto existant = _couverte(conn, debut, fin);

    bd::PointSauvegarde sp(conn, "fermeture_fermer");
    std::int64_t id = 0;
    if (existant) {
        id = (*existant)["id"].entier();
        conn.executer("UPDATE exercice SET ferme_le=? WHERE id=?", {horloge::horodatage_local(), id});
    } else {
        id = conn.executer("INSERT INTO exercice (date_debut, date_fin, ferme_le) VALUES (?,?,?)",
                           {debut, fin, horloge::horodatage_local()})
                 .dernier_id;
    }
    journaliser(conn, id, "fermeture", note);
    sp.valider();
    return id;
}

void rouvrir(bd::Connexion& conn, std::int64_t exercice_id, const std::optional<std::string>& note) {
    const auto exercice = conn.premiere("SELECT ferme_le FROM exercice WHERE id=?", {exercice_id});
    if (!exercice) throw ErreurValidation("Exercice inconnu");
    if ((*exercice)["ferme_le"].est_nul()) throw ErreurValidation("Cette année est déjà ouverte");

    bd::PointSauvegarde sp(conn, "fermeture_rouvrir");
    conn.executer("UPDATE exercice SET ferme_le=NULL WHERE id=?", {exercice_id});
    journaliser(conn, exercice_id, "reouverture", note);
    sp.valider();
}

std::vector<bd::Ligne> liste(bd::Connexion& conn) {
    return conn
        .executer("SELECT e.*, (SELECT COUNT(*) FROM exercice_evenement v "
                  "WHERE v.exercice_id = e.id AND v.evenement = 'reouverture') AS reouvertures "
                  "FROM exercice e ORDER BY e.date_fin DESC")
        .lignes;
}

std::vector<bd::Ligne> journal(bd::Connexion& conn, std::int64_t exercice_id) {
    // Time stamps have one-second steps: the insertion order settles events
    // of the same second.
    return conn.executer("SELECT * FROM exercice_evenement WHERE exercice_id=? ORDER BY horodatage, id", {exercice_id})
        .lignes;
}

bool est_fermee(bd::Connexion& conn, const std::string& date_iso) {
    return conn
               .valeur("SELECT EXISTS (SELECT 1 FROM exercice WHERE ferme_le IS NOT NULL "
                       "AND ? BETWEEN date_debut AND date_fin)",
                       {date_iso})
               .entier() == 1;
}

bool est_exercice_ferme(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    return conn
               .valeur("SELECT EXISTS (SELECT 1 FROM exercice WHERE ferme_le IS NOT NULL "
                       "AND date_debut=? AND date_fin=?)",
                       {debut, fin})
               .entier() == 1;
}

namespace {

// The documents of a period its reports count.
constexpr char DOCUMENTS_COMPTES[] = "f.type_doc IN ('facture','note_credit') AND f.statut IN ('emise','payee') "
                                     "AND f.date_emission BETWEEN ? AND ?";

// What the reports of a closed year read that its lock does not hold, as
// one text: the same text before and after a change that moved none of it.
std::string lu_hors_verrou(bd::Connexion& conn, const Periode& annee) {
    std::string lu;
    for (const taxes::PartieRegime& p : taxes::parties_regime(conn, annee.debut, annee.fin))
        lu += p.debut + ' ' + p.fin + ' ' + std::to_string(static_cast<int>(p.regime)) + ';';
    // The workbook's warning names the changes the journal holds in it.
    for (const bd::Ligne& c : taxes::changements_regime(conn, annee.debut, annee.fin))
        lu += c["date_effet"].texte() + ' ' + c["regime"].texte() + ';';
    // A document without taxes that did not freeze what it printed of its
    // client's exemption (issued before issues froze it) is told apart by
    // its client's exemption of the taxes of its date. One that froze it,
    // even as nothing, reads as it froze it, whatever the card says since.
    conn.pour_chaque(
        std::string("SELECT f.id, f.client_id, f.date_emission FROM facture f WHERE ") + DOCUMENTS_COMPTES +
            " AND COALESCE(f.regime_fige, '') <> 'petit_fournisseur' AND f.exoneration_figee IS NULL "
            "AND NOT EXISTS (SELECT 1 FROM facture_taxe t WHERE t.facture_id = f.id) ORDER BY f.id",
        {annee.debut, annee.fin}, [&](const bd::Ligne& l) {
            lu += std::to_string(l[0].entier()) +
                  (taxes::client_exonere_au(conn, l[1].entier_opt(), l[2].texte()) ? "E;" : "D;");
        });
    return lu;
}

}  // namespace

GardeAnneesFermees::GardeAnneesFermees(bd::Connexion& conn, std::string quoi) : conn_(conn), quoi_(std::move(quoi)) {
    std::vector<Periode> fermees;
    conn.pour_chaque("SELECT date_debut, date_fin FROM exercice WHERE ferme_le IS NOT NULL ORDER BY date_debut", {},
                     [&](const bd::Ligne& l) { fermees.push_back({l[0].texte(), l[1].texte()}); });
    for (Periode& p : fermees) {
        std::string lu = lu_hors_verrou(conn, p);
        avant_.emplace_back(std::move(p), std::move(lu));
    }
}

void GardeAnneesFermees::verifier() const {
    for (const auto& [annee, lu] : avant_) {
        if (lu_hors_verrou(conn_, annee) != lu) throw ErreurValidation(phrase_annee_fermee(quoi_, annee));
    }
}

std::string phrase_annee_fermee(const std::string& quoi, const Periode& annee) {
    return quoi + " changerait les chiffres de l'année fermée " + annee.debut + " – " + annee.fin +
           " : rouvrez d'abord cette année dans Rapports → « Années fermées… », puis recommencez.";
}

ChiffresPeriode chiffres_periode(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    ChiffresPeriode c;
    // Added here, exactly: SQL's SUM would go through floating point.
    conn.pour_chaque("SELECT type_doc, total FROM facture WHERE statut IN ('emise','payee') "
                     "AND type_doc IN ('facture','note_credit') AND date_emission BETWEEN ? AND ?",
                     {debut, fin}, [&](const bd::Ligne& l) {
                         ++c.nb_documents;
                         const Decimal total = l[1].decimal();
                         c.total_documents = l[0].texte() == "note_credit" ? c.total_documents - total
                                                                           : c.total_documents + total;
                     });
    conn.pour_chaque("SELECT montant_total FROM depense WHERE date_depense BETWEEN ? AND ?", {debut, fin},
                     [&](const bd::Ligne& l) {
                         ++c.nb_depenses;
                         c.total_depenses = c.total_depenses + l[0].decimal();
                     });
    return c;
}

std::string nom_paquet(const std::string& entreprise, const std::string& debut, const std::string& fin) {
    return "Fermeture année — " + noms_fichiers::nettoyer_nom_fichier(entreprise) + " — " + debut + " au " + fin;
}

// ---------------------------------------------------------------- reminders

int rappel_avant_jours(bd::Connexion& conn) {
    const Json v = config::lire(conn, CLE_RAPPEL_AVANT, 30);
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_number_float()) return static_cast<int>(v.get<double>());
    if (v.is_string()) {
        if (const auto n = entier_strict(v.get<std::string>())) return *n;
    }
    throw Erreur("Le réglage « rappel_avant_jours » est illisible (" + texte::citation(v.dump()) +
                 ") : donnez un nombre de jours.");
}

namespace {
// True when the after band of the period ending `fin_p` is due on `auj`.
bool _apres_du(bd::Connexion& conn, const std::string& fin_p, const QDate& auj);

// True when the company lived the period: it ends on or after the day the
// company was set up. Never a year before it, whatever was dated in it
// since; every year when that day is not known.
bool _annee_vecue(bd::Connexion& conn, const Periode& p) {
    const std::optional<std::string> creation = jour_de_configuration(conn);
    return !creation || *creation <= p.fin;
}
}  // namespace

std::optional<std::string> jour_de_configuration(bd::Connexion& conn) {
    const Json note = config::lire(conn, CLE_CONFIGUREE_LE);
    if (note.is_string() && !note.get<std::string>().empty()) return note.get<std::string>();
    // An older base: the first start's acceptance of the licence and the
    // first issue are stamped by the clock; the first regime entry is the
    // set-up day only for a small supplier (a registered company's entry
    // may be dated back: its registration date, or the rates' start that an
    // older set-up wrote).
    return conn
        .valeur("SELECT MIN(jour) FROM ("
                "SELECT MIN(substr(accepte_le, 1, 10)) AS jour FROM acceptation_cluf "
                "UNION ALL SELECT MIN(substr(emis_le, 1, 10)) FROM facture "
                "UNION ALL SELECT date_effet FROM (SELECT date_effet, regime FROM regime_historique "
                "ORDER BY id LIMIT 1) WHERE regime = 'petit_fournisseur')")
        .texte_opt();
}

Rappels rappels(bd::Connexion& conn, std::optional<QDate> aujourdhui) {
    const QDate jour = jour_ou_aujourdhui(aujourdhui);
    const int n = rappel_avant_jours(conn);
    Rappels dus;

    if (n > 0) {
        const QDate fin = lire_iso(exercice_du(conn, jour).fin, "fin d'exercice");
        const auto d = jour.daysTo(fin);
        if (d >= 0 && d <= n) dus.avant = RappelAvant{iso(fin), static_cast<int>(d)};
    }

    const Periode derniere = periode_suggeree(conn, jour);
    if (lire_iso(derniere.fin, "fin de période").daysTo(jour) >= DELAI_APRES) {
        const auto exercice = _couverte(conn, derniere.debut, derniere.fin);
        const bool fermee = exercice && est_fermee_ligne(*exercice);
        if (!fermee && _annee_vecue(conn, derniere) && _apres_du(conn, derniere.fin, jour)) dus.apres = derniere;
    }
    return dus;
}

namespace {
bool _apres_du(bd::Connexion& conn, const std::string& fin_p, const QDate& auj) {
    const Json vu = config::lire(conn, CLE_VU_APRES);
    if (!vu.is_object()) return true;
    const auto periode = vu.find("periode");
    if (periode == vu.end() || *periode != Json(fin_p)) return true;
    const auto date = vu.find("date");
    if (date == vu.end() || date->is_null() || *date == Json("")) return true;

    const int intervalle = rappel_avant_jours(conn);
    if (intervalle <= 0) return false;
    if (!date->is_string()) throw Erreur("Le rappel vu porte une date illisible : " + date->dump() + ".");
    const auto jours = lire_iso(date->get<std::string>(), "rappel vu").daysTo(auj);
    // Seen further ahead than one interval: the clock was ahead then, or is
    // behind now; such a record never puts the reminder off for longer.
    return jours < -intervalle || jours >= intervalle;
}
}  // namespace

void marquer_rappel_vu(bd::Connexion& conn, const std::string& fin_p, std::optional<QDate> aujourdhui) {
    config::ecrire(conn, CLE_VU_APRES, Json{{"periode", fin_p}, {"date", iso(jour_ou_aujourdhui(aujourdhui))}});
}

}  // namespace moteur::fermeture
