#include "moteur/documents/provinces.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/taxes.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace moteur::provinces {

const std::vector<Province>& toutes() {
    static const std::vector<Province> liste{
        {"QC", "Québec", "au Québec"},
        {"ON", "Ontario", "en Ontario"},
        {"NB", "Nouveau-Brunswick", "au Nouveau-Brunswick"},
        {"NS", "Nouvelle-Écosse", "en Nouvelle-Écosse"},
        {"PE", "Île-du-Prince-Édouard", "à l'Île-du-Prince-Édouard"},
        {"NL", "Terre-Neuve-et-Labrador", "à Terre-Neuve-et-Labrador"},
        {"MB", "Manitoba", "au Manitoba"},
        {"SK", "Saskatchewan", "en Saskatchewan"},
        {"AB", "Alberta", "en Alberta"},
        {"BC", "Colombie-Britannique", "en Colombie-Britannique"},
        {"YT", "Yukon", "au Yukon"},
        {"NT", "Territoires du Nord-Ouest", "dans les Territoires du Nord-Ouest"},
        {"NU", "Nunavut", "au Nunavut"},
        {"HC", "Hors du Canada", "hors du Canada"},
    };
    return liste;
}

const Province* trouver(const std::string& code) {
    const auto& liste = toutes();
    const auto it = std::find_if(liste.begin(), liste.end(), [&](const Province& p) { return p.code == code; });
    return it == liste.end() ? nullptr : &*it;
}

namespace {

// The province of a postal code's first letter (and, in the north, of its
// first three characters).
std::string de_code_postal(const QString& code) {
    const QChar lettre = code.at(0).toUpper();
    static const std::vector<std::pair<QString, std::string>> LETTRES{
        {QStringLiteral("A"), "NL"},     {QStringLiteral("B"), "NS"}, {QStringLiteral("C"), "PE"},
        {QStringLiteral("E"), "NB"},     {QStringLiteral("GHJ"), "QC"}, {QStringLiteral("KLMNP"), "ON"},
        {QStringLiteral("R"), "MB"},     {QStringLiteral("S"), "SK"}, {QStringLiteral("T"), "AB"},
        {QStringLiteral("V"), "BC"},     {QStringLiteral("Y"), "YT"},
    };
    if (lettre == u'X') {
        const QString debut = code.left(3).toUpper();
        return debut == u"X0A" || debut == u"X0B" || debut == u"X0C" ? "NU" : "NT";
    }
    for (const auto& [lettres, province] : LETTRES) {
        if (lettres.contains(lettre)) return province;
    }
    return {};
}

// The province that the last match of `motif` in `texte` names, its first
// group read by `province`; none without a match.
std::optional<std::string> dernier(const QString& texte, const QRegularExpression& motif,
                                   const std::function<std::string(const QString&)>& province) {
    std::optional<std::string> trouve;
    for (auto it = motif.globalMatch(texte); it.hasNext();) {
        const std::string p = province(it.next().captured(1));
        if (!p.empty()) trouve = p;
    }
    return trouve;
}

std::string d_abreviation(const QString& abreviation) {
    const QString a = abreviation.toUpper();
    if (a == u"PQ" || a == u"QC") return "QC";
    if (a == u"ONT") return "ON";
    if (a == u"PEI") return "PE";
    const Province* p = trouver(a.toStdString());
    return p && p->code != HORS_CANADA ? p->code : std::string();
}

// Province and country names as an address writes them, flattened
// (`plat`): no accents, lower case, hyphens as spaces.
const std::vector<std::pair<QString, std::string>>& noms() {
    static const std::vector<std::pair<QString, std::string>> liste{
        {QStringLiteral("quebec"), "QC"},
        {QStringLiteral("ontario"), "ON"},
        {QStringLiteral("nouveau brunswick"), "NB"},
        {QStringLiteral("new brunswick"), "NB"},
        {QStringLiteral("nouvelle ecosse"), "NS"},
        {QStringLiteral("nova scotia"), "NS"},
        {QStringLiteral("ile du prince edouard"), "PE"},
        {QStringLiteral("prince edward island"), "PE"},
        {QStringLiteral("terre neuve"), "NL"},
        {QStringLiteral("newfoundland"), "NL"},
        {QStringLiteral("manitoba"), "MB"},
        {QStringLiteral("saskatchewan"), "SK"},
        {QStringLiteral("alberta"), "AB"},
        {QStringLiteral("colombie britannique"), "BC"},
        {QStringLiteral("british columbia"), "BC"},
        {QStringLiteral("yukon"), "YT"},
        {QStringLiteral("nunavut"), "NU"},
        {QStringLiteral("territoires du nord ouest"), "NT"},
        {QStringLiteral("northwest territories"), "NT"},
        {QStringLiteral("usa"), "HC"},
        {QStringLiteral("etats unis"), "HC"},
        {QStringLiteral("united states"), "HC"},
    };
    return liste;
}

std::string du_nom(const QString& nom) {
    for (const auto& [texte, province] : noms()) {
        if (nom == texte) return province;
    }
    return {};
}

QString plat(const QString& texte) {
    QString p = texte::sans_accents(texte).toLower();
    return p.replace(u'-', u' ').replace(u'.', QString());
}

}  // namespace

std::optional<std::string> de_adresse(const std::string& adresse) {
    const QString texte = texte::depuis_utf8(std::string_view(adresse));
    static const QRegularExpression postal(
        QStringLiteral("(?<![A-Za-z0-9])([ABCEGHJ-NPRSTVXY][0-9][A-Z][ -]?[0-9][A-Z][0-9])(?![A-Za-z0-9])"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto p = dernier(texte, postal, de_code_postal)) return p;
    // Capitals only: "on" and "ab" are French words, "Qc" and "Ont." are
    // how Quebec writes two of them.
    static const QRegularExpression abreviation(QStringLiteral(
        "(?<![\\p{L}\\p{N}])(QC|Qc|PQ|ON|Ont|ONT|NB|NS|PE|PEI|NL|MB|SK|AB|BC|YT|NT|NU)(?![\\p{L}\\p{N}])"));
    if (const auto p = dernier(texte, abreviation, d_abreviation)) return p;
    // Names, accents, case and hyphens aside.
    static const QRegularExpression nom([] {
        QStringList choix;
        for (const auto& n : noms()) choix << n.first;
        return QStringLiteral("(?<![a-z0-9])(") + choix.join(u'|') + QStringLiteral(")(?![a-z0-9])");
    }());
    return dernier(plat(texte), nom, du_nom);
}

std::string de_l_entreprise(bd::Connexion& conn) {
    const auto emetteur = conn.premiere("SELECT adresse FROM emetteur LIMIT 1");
    const std::optional<std::string> province = emetteur ? de_adresse((*emetteur)["adresse"].texte()) : std::nullopt;
    return province && *province != HORS_CANADA ? *province : std::string(QUEBEC);
}

namespace {
QString code_lu(const std::string& code) { return QString::fromStdString(code).trimmed().toUpper(); }
}  // namespace

bool harmonisee(const std::string& code) {
    const QString c = code_lu(code);
    return c == u"TVH" || c == u"HST";
}

const std::vector<std::string>& harmonisees() {
    static const std::vector<std::string> liste{"ON", "NB", "NS", "PE", "NL"};
    return liste;
}

bool province_harmonisee(const std::string& province) {
    const auto& liste = harmonisees();
    return std::find(liste.begin(), liste.end(), province) != liste.end();
}

std::optional<Decimal> taux_harmonise_legal(const std::string& province, const std::string& date_iso) {
    // Each province's rates since the harmonised tax went to 13 % (2008),
    // from the day each took effect.
    struct Periode {
        const char* province;
        const char* debut;
        int taux;
    };
    static constexpr Periode PERIODES[] = {
        {"ON", "2010-07-01", 13}, {"NB", "2008-01-01", 13}, {"NB", "2016-07-01", 15},
        {"NS", "2008-01-01", 13}, {"NS", "2010-07-01", 15}, {"NS", "2025-04-01", 14},
        {"PE", "2013-04-01", 14}, {"PE", "2016-10-01", 15}, {"NL", "2008-01-01", 13},
        {"NL", "2016-07-01", 15},
    };
    std::optional<Decimal> taux;
    for (const Periode& p : PERIODES) {
        if (province == p.province && date_iso >= p.debut) taux = Decimal(p.taux);
    }
    return taux;
}

std::string province_harmonisee_probable(const std::string& province_entreprise, const std::string& nom_taxe,
                                         const Decimal& taux, const std::string& date_iso) {
    if (province_harmonisee(province_entreprise)) return province_entreprise;
    if (const std::optional<std::string> nommee = de_adresse(nom_taxe); nommee && province_harmonisee(*nommee))
        return *nommee;
    std::vector<std::string> au_taux;
    for (const std::string& p : harmonisees()) {
        if (taux_harmonise_legal(p, date_iso) == taux) au_taux.push_back(p);
    }
    return au_taux.size() == 1 ? au_taux.front() : harmonisees().front();
}

std::optional<bool> s_applique(const std::string& code, const std::string& province) {
    if (!trouver(province)) return std::nullopt;
    const bool canada = province != HORS_CANADA;
    const bool tvh_ici = province_harmonisee(province);
    const QString c = code_lu(code);
    // The harmonised tax holds the federal part: it replaces the TPS.
    if (c == u"TPS" || c == u"GST") return canada && !tvh_ici;
    if (c == u"TVQ" || c == u"QST") return province == QUEBEC;
    if (harmonisee(code)) return tvh_ici;
    return std::nullopt;
}

std::string motif(const std::string& province) {
    const Province* p = trouver(province);
    return p ? "Client " + p->dans : std::string();
}

std::optional<std::string> du_client(bd::Connexion& conn, std::int64_t client_id) {
    try {
        const std::string p = conn.valeur("SELECT province FROM client WHERE id=?", {client_id}).texte();
        if (trouver(p)) return p;
    } catch (const ErreurBD&) {
        // An older base keeps no province.
    }
    return std::nullopt;
}

namespace {

constexpr char INSERER_RANGEE[] =
    "INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif, genre) VALUES (?,?,?,?,?)";

// The company's taxes known not to apply in `province`, in order of
// application.
std::vector<std::string> hors_parmi(const std::vector<taxes::TaxeDefinie>& definies, const std::string& province) {
    std::vector<std::string> codes;
    for (const taxes::TaxeDefinie& t : definies) {
        if (s_applique(t.code, province) == false) codes.push_back(t.code);
    }
    return codes;
}

// The row saying that `code` does not apply to the client, with its reason.
bd::Parametres rangee_hors(std::int64_t client_id, const std::string& code, const std::string& motif) {
    return {std::string("client"), client_id, code, motif, std::string(taxes::GENRE_NON_APPLICABLE)};
}

// The clients with a province and no row of `code` yet: id and province.
std::vector<std::pair<std::int64_t, std::string>> situes_sans_rangee(bd::Connexion& conn, const std::string& code,
                                                                     bool actifs_seulement) {
    std::vector<std::pair<std::int64_t, std::string>> clients;
    try {
        conn.pour_chaque(std::string("SELECT id, province FROM client c WHERE COALESCE(province, '')<>''") +
                             (actifs_seulement ? " AND actif=1" : "") +
                             " AND NOT EXISTS (SELECT 1 FROM exemption_taxe e WHERE e.portee='client'"
                             " AND e.cible_id=c.id AND e.code_taxe=?) ORDER BY id",
                         {code}, [&](const bd::Ligne& l) { clients.emplace_back(l[0].entier(), l[1].texte()); });
    } catch (const ErreurBD&) {
        return {};
    }
    return clients;
}

}  // namespace

Repartition selon_province(bd::Connexion& conn, const std::string& code) {
    Repartition r;
    for (const auto& [id, province] : situes_sans_rangee(conn, code, true)) {
        const std::optional<bool> applique = s_applique(code, province);
        if (applique) (*applique ? r.assujettis : r.hors).push_back(id);
    }
    return r;
}

void poser_pour_nouvelle_taxe(bd::Connexion& conn, const std::string& code) {
    std::vector<bd::Parametres> lignes;
    for (const auto& [id, province] : situes_sans_rangee(conn, code, false)) {
        if (s_applique(code, province) == false) lignes.push_back(rangee_hors(id, code, motif(province)));
    }
    conn.executer_plusieurs(INSERER_RANGEE, lignes);
}

NouveauxClients::NouveauxClients(bd::Connexion& conn) : inserer_(conn, INSERER_RANGEE) {
    const std::vector<taxes::TaxeDefinie> definies = taxes::definies(conn);
    for (const Province& p : toutes()) hors_[p.code] = {hors_parmi(definies, p.code), motif(p.code)};
}

void NouveauxClients::poser(std::int64_t client_id, const std::string& province) {
    const auto it = hors_.find(province);
    if (it == hors_.end()) return;
    // A client just made has no rows yet: clients are never deleted, so no
    // row of another can carry its id.
    for (const std::string& code : it->second.codes) inserer_.executer(rangee_hors(client_id, code, it->second.motif));
}

}  // namespace moteur::provinces
