/*
 * Judges whether a document's date or amount, and the clock itself, can be believed, and hands the
 * verdict back as a value instead of acting on it. The first functions each check one document or
 * payment. The clock check gathers the latest issue, closing and set-up into one trace, lets a
 * stored acceptance replace it while that still holds, then compares today with the result. The
 * acceptance links the two public clock functions: one writes the setting that the other reads
 * back at its next call.
 */
#include "moteur/documents/vraisemblance.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/nombres_qc.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/fermeture.h"
#include "moteur/stockage/config.h"

#include <QDate>
#include <QString>

namespace moteur::vraisemblance {

// Both bounds are exclusive: if today is 2025-03-10, 2026-03-10 passes and 2026-03-11 is far. Text
// that is not a date gives false, so false does not prove the date valid.
bool date_lointaine(const std::string& date_iso) {
    const QDate date = QDate::fromString(QString::fromStdString(date_iso), Qt::ISODate);
    if (!date.isValid()) return false;
    const QDate aujourdhui = horloge::aujourdhui();
    return date > aujourdhui.addYears(1) || date < aujourdhui.addYears(-1);
}

std::optional<EmissionPosterieure> paiement_avant_emission(bd::Connexion& conn, std::int64_t facture_id,
                                                           const std::string& date_paiement) {
    // Only issued or paid invoices match: a draft, a credit note or an unknown id gives none, as a
    // payment on the issue day does.
    const std::optional<bd::Ligne> f =
        conn.premiere("SELECT numero, date_emission FROM facture WHERE id=? AND type_doc='facture' "
                      "AND statut IN ('emise','payee')",
                      {facture_id});
    if (!f) return std::nullopt;
    const std::string emission = (*f)["date_emission"].texte();
    // ISO dates compare as text.
    if (emission.empty() || date_paiement >= emission) return std::nullopt;
    return EmissionPosterieure{(*f)["numero"].texte(), emission};
}

std::optional<std::string> refus_total(std::string_view type_doc, const Decimal& total) {
    // Zero passes here and is left to `reglee_a_l_emission`; only an invoice below it, even at
    // -0.01, gets the message.
    if (type_doc != "facture" || total >= Decimal()) return std::nullopt;
    return "Le total de cette facture est négatif (" + nombres_qc::texte_argent(total) +
           ") : une facture ne rend pas d'argent, et ses taxes ne seraient pas rendues. Pour un retour ou un "
           "rabais sur une vente déjà facturée, faites une note de crédit sur la facture d'origine (liste des "
           "factures, « Note de crédit… ») : elle rend le prix et ses taxes.";
}

bool reglee_a_l_emission(std::string_view type_doc, const Decimal& total) {
    return type_doc == "facture" && total.est_zero();
}

// ---------------------------------------------------------------- the clock against the base

namespace {

// Holds an object of two ISO days: "le", the day accepted, and "traces", the latest trace at that
// moment.
constexpr char CLE_ACCEPTEE[] = "horloge_acceptee";
// A stamp that starts with a day; anything else in the column is no trace.
constexpr char MOTIF_JOUR[] = "[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]*";

// Keeps the day of a longer stamp: "2025-03-10T14:22:05" gives 2025-03-10. The glob lets through
// impossible days such as 2025-19-39, which come out invalid here.
QDate jour_de(const std::string& texte) {
    return QDate::fromString(QString::fromStdString(texte.substr(0, 10)), Qt::ISODate);
}

std::string iso(const QDate& jour) { return jour.toString(Qt::ISODate).toStdString(); }

// Turns an invalid day into no trace, so the comparisons further down never meet an invalid date.
std::optional<Trace> trace(Trace::Sorte sorte, const QDate& jour, std::string numero = {}, std::string type_doc = {}) {
    if (!jour.isValid()) return std::nullopt;
    return Trace{sorte, jour, std::move(numero), std::move(type_doc)};
}

// Callers must select `emis_le`, `numero` and `type_doc` under those names.
std::optional<Trace> emission(const std::optional<bd::Ligne>& l) {
    if (!l) return std::nullopt;
    return trace(Trace::Sorte::emission, jour_de((*l)["emis_le"].texte()), (*l)["numero"].texte(),
                 (*l)["type_doc"].texte());
}

std::optional<Trace> derniere_emission(bd::Connexion& conn) {
    return emission(conn.premiere(
        "SELECT emis_le, numero, type_doc FROM facture WHERE emis_le GLOB ? ORDER BY emis_le DESC LIMIT 1",
        {MOTIF_JOUR}));
}

// The last document issued on `jour`, if one was.
std::optional<Trace> emission_du(bd::Connexion& conn, const QDate& jour) {
    return emission(conn.premiere("SELECT emis_le, numero, type_doc FROM facture WHERE substr(emis_le, 1, 10)=? "
                                  "ORDER BY emis_le DESC LIMIT 1",
                                  {iso(jour)}));
}

std::optional<Trace> derniere_fermeture(bd::Connexion& conn) {
    // MAX yields a row even when no closing matches, with a null in it, hence the test below.
    const bd::Valeur v = conn.valeur("SELECT MAX(ferme_le) FROM exercice WHERE ferme_le GLOB ?", {MOTIF_JOUR});
    if (v.est_nul()) return std::nullopt;
    return trace(Trace::Sorte::fermeture, jour_de(v.texte()));
}

// A setting stored by hand or damaged is no trace, never a failure.
Json reglage(bd::Connexion& conn, const char* cle) {
    try {
        return config::lire(conn, cle);
    } catch (const ErreurBD&) {
        // Caught ahead of `Erreur` so that a failing database is reported, not mistaken for a
        // missing setting.
        throw;
    } catch (const Erreur&) {
        return nullptr;
    }
}

QDate jour_du_texte(const Json& valeur) { return valeur.is_string() ? jour_de(valeur.get<std::string>()) : QDate(); }

std::optional<Trace> configuration(bd::Connexion& conn) {
    return trace(Trace::Sorte::configuration, jour_du_texte(reglage(conn, fermeture::CLE_CONFIGUREE_LE)));
}

void retenir_la_plus_recente(std::optional<Trace>& retenue, std::optional<Trace> autre) {
    // Strictly later wins, so on a shared day the trace already held stays: the order of calls in
    // `derniere_trace` puts an issue before a closing, and a closing before the set-up.
    if (autre && (!retenue || autre->jour > retenue->jour)) retenue = std::move(autre);
}

// The latest of the acts the clock dated.
std::optional<Trace> derniere_trace(bd::Connexion& conn) {
    std::optional<Trace> derniere = derniere_emission(conn);
    retenir_la_plus_recente(derniere, derniere_fermeture(conn));
    retenir_la_plus_recente(derniere, configuration(conn));
    return derniere;
}

// The clock's day at the last act that went on, while no act has been
// dated past the traces of that moment: it stands for them, since a clock the
// user said was right goes on from there.
std::optional<Trace> acceptation(bd::Connexion& conn, const std::optional<Trace>& derniere) {
    const Json note = reglage(conn, CLE_ACCEPTEE);
    const QDate traces = jour_du_texte(json_membre(note, "traces"));
    // An acceptance noted against traces up to 2027-01-05 holds while the latest trace is that day
    // or earlier; an act dated 2027-01-06 voids it.
    if (!traces.isValid() || (derniere && traces < derniere->jour)) return std::nullopt;
    const std::optional<Trace> acceptee = trace(Trace::Sorte::acceptation, jour_du_texte(json_membre(note, "le")));
    // A document issued that day says more.
    if (std::optional<Trace> emise = acceptee ? emission_du(conn, acceptee->jour) : std::nullopt) return emise;
    return acceptee;
}

}  // namespace

std::optional<HorlogeDouteuse> horloge_douteuse(bd::Connexion& conn) {
    const std::optional<Trace> derniere = derniere_trace(conn);
    const std::optional<Trace> acceptee = acceptation(conn, derniere);
    // The floor: the day last accepted stands for the traces it overrode.
    const std::optional<Trace>& plancher = acceptee ? acceptee : derniere;
    if (!plancher) return std::nullopt;
    const QDate aujourdhui = horloge::aujourdhui();
    // With traces at 2027-01-05 and 2025-03-10 accepted, the floor is 2025-03-10: 2025-03-11
    // passes, 2025-03-09 is doubted.
    if (aujourdhui < plancher->jour) return HorlogeDouteuse{HorlogeDouteuse::Sens::avant, aujourdhui, *plancher};
    // The forward limit starts from the later of the two days, even a trace the acceptance
    // overrode: in that example, 2029-01-05 still passes and 2029-01-06 is doubted.
    const Trace& recente = derniere && derniere->jour > plancher->jour ? *derniere : *plancher;
    if (aujourdhui > recente.jour.addYears(ANNEES_SANS_TRACE))
        return HorlogeDouteuse{HorlogeDouteuse::Sens::loin_apres, aujourdhui, recente};
    return std::nullopt;
}

bool noter_horloge_acceptee(bd::Connexion& conn) {
    const QDate aujourdhui = horloge::aujourdhui();
    const std::optional<Trace> derniere = derniere_trace(conn);
    const Json note = reglage(conn, CLE_ACCEPTEE);
    // The raw latest trace is noted, not the floor, because `acceptation` compares it with the
    // same value. With no trace yet, today stands in, so the note has a valid day.
    const QDate traces = derniere ? derniere->jour : aujourdhui;
    // Both days must match to skip the write: a second act on the same day writes nothing unless
    // the latest trace has moved.
    if (jour_du_texte(json_membre(note, "le")) == aujourdhui && jour_du_texte(json_membre(note, "traces")) == traces)
        return false;
    config::ecrire(conn, CLE_ACCEPTEE, Json{{"le", iso(aujourdhui)}, {"traces", iso(traces)}});
    return true;
}

}  // namespace moteur::vraisemblance
