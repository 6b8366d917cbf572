#include "moteur/commun/lieux.h"

#include "moteur/commun/texte.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

namespace moteur::lieux {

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

// ------------------------------------------------------------ reading an address

namespace {

// What a name of a place stands for: a province's code, "HC" for another
// country or an American state, "CA" for Canada itself.
constexpr char CANADA[] = "CA";

// The text as names are compared: no accents, lower case, hyphens,
// apostrophes and dots gone, one space between words.
QString plat(const QString& texte) {
    QString p = texte::sans_accents(texte).toLower();
    p.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    p.remove(u'.');
    static const QRegularExpression separateurs(QStringLiteral("[-'’\\s]+"));
    return p.replace(separateurs, QStringLiteral(" ")).trimmed();
}

// Names of places as an address writes them, flattened (`plat`).
struct NomDeLieu {
    QString nom;
    std::string code;
};

const std::vector<NomDeLieu>& provinces_nommees() {
    static const std::vector<NomDeLieu> liste{
        {QStringLiteral("quebec"), "QC"},
        {QStringLiteral("ontario"), "ON"},
        {QStringLiteral("nouveau brunswick"), "NB"},
        {QStringLiteral("new brunswick"), "NB"},
        {QStringLiteral("nouvelle ecosse"), "NS"},
        {QStringLiteral("nova scotia"), "NS"},
        {QStringLiteral("ile du prince edouard"), "PE"},
        {QStringLiteral("prince edward island"), "PE"},
        {QStringLiteral("terre neuve"), "NL"},
        {QStringLiteral("terre neuve et labrador"), "NL"},
        {QStringLiteral("newfoundland"), "NL"},
        {QStringLiteral("newfoundland and labrador"), "NL"},
        {QStringLiteral("manitoba"), "MB"},
        {QStringLiteral("saskatchewan"), "SK"},
        {QStringLiteral("alberta"), "AB"},
        {QStringLiteral("colombie britannique"), "BC"},
        {QStringLiteral("british columbia"), "BC"},
        {QStringLiteral("yukon"), "YT"},
        {QStringLiteral("nunavut"), "NU"},
        {QStringLiteral("territoires du nord ouest"), "NT"},
        {QStringLiteral("northwest territories"), "NT"},
    };
    return liste;
}

// Countries and American states, in the languages a Quebec business writes
// them; only read where an address ends. A Quebec municipality of the same
// name ("Irlande") is left out.
const QStringList& ailleurs_nommes() {
    static const QStringList liste =
        QStringLiteral(
            // Europe
            "france|belgique|belgium|belgie|suisse|switzerland|schweiz|svizzera|allemagne|germany|deutschland|"
            "royaume uni|united kingdom|uk|grande bretagne|great britain|angleterre|england|ecosse|scotland|"
            "pays de galles|wales|ireland|irlande du nord|northern ireland|italie|italy|italia|espagne|spain|"
            "espana|portugal|pays bas|netherlands|nederland|luxembourg|autriche|austria|osterreich|danemark|"
            "denmark|suede|sweden|norvege|norway|finlande|finland|pologne|poland|grece|greece|roumanie|romania|"
            "hongrie|hungary|republique tcheque|czech republic|ukraine|russie|russia|turquie|turkey|monaco|"
            "islande|iceland|saint pierre et miquelon|"
            // The Americas
            "etats unis|etats unis d amerique|united states|united states of america|usa|us|mexique|mexico|haiti|"
            "cuba|republique dominicaine|dominican republic|jamaique|jamaica|guadeloupe|martinique|porto rico|"
            "puerto rico|bresil|brazil|argentine|argentina|chili|chile|perou|peru|colombie|colombia|venezuela|"
            "costa rica|guatemala|"
            // Africa, Asia, Oceania
            "maroc|morocco|algerie|algeria|tunisie|tunisia|senegal|cote d ivoire|cameroun|cameroon|egypte|egypt|"
            "afrique du sud|south africa|liban|lebanon|israel|chine|china|japon|japan|coree du sud|south korea|"
            "inde|india|vietnam|philippines|hong kong|singapour|singapore|australie|australia|nouvelle zelande|"
            "new zealand|"
            // The United States' states
            "alabama|alaska|arizona|arkansas|california|californie|colorado|connecticut|delaware|florida|floride|"
            "georgia|georgie|hawaii|idaho|illinois|indiana|iowa|kansas|kentucky|louisiana|louisiane|maine|"
            "maryland|massachusetts|michigan|minnesota|mississippi|missouri|montana|nebraska|nevada|new hampshire|"
            "new jersey|new mexico|nouveau mexique|new york|north carolina|caroline du nord|north dakota|"
            "dakota du nord|ohio|oklahoma|oregon|pennsylvania|pennsylvanie|rhode island|south carolina|"
            "caroline du sud|south dakota|dakota du sud|tennessee|texas|utah|vermont|virginia|virginie|washington|"
            "west virginia|virginie occidentale|wisconsin|wyoming|")
            .split(u'|', Qt::SkipEmptyParts);
    return liste;
}

// Every name an address may end with, the longest first: "nouvelle
// ecosse" is read before "ecosse", "new mexico" before "mexico".
const std::vector<NomDeLieu>& noms_de_fin() {
    static const std::vector<NomDeLieu> liste = [] {
        std::vector<NomDeLieu> l = provinces_nommees();
        l.push_back({QStringLiteral("canada"), CANADA});
        for (const QString& nom : ailleurs_nommes()) l.push_back({nom, HORS_CANADA});
        std::stable_sort(l.begin(), l.end(),
                         [](const NomDeLieu& a, const NomDeLieu& b) { return a.nom.size() > b.nom.size(); });
        return l;
    }();
    return liste;
}

// Words that say a number or a name is part of the street: "rue Ontario",
// "1500 Trans-Canada Hwy", "Notre-Dame Est".
const QStringList& mots_de_rue() {
    static const QStringList liste =
        QStringLiteral(
            "rue avenue av ave boulevard boul bd blvd chemin ch route rte rang montee cote allee impasse place "
            "promenade carre terrasse croissant cours quai sentier autoroute street st road rd drive dr lane way "
            "court crescent highway hwy parkway circle trail terrace strasse weg platz via calle est ouest nord "
            "sud east west north south")
            .split(u' ', Qt::SkipEmptyParts);
    return liste;
}

// Words before a number that is no postal code: a suite, a box.
const QStringList& mots_d_unite() {
    static const QStringList liste =
        QStringLiteral(
            "app appt apt appartement bureau suite local unite unit porte etage piece batiment bloc cp case "
            "postale box boite casier succ succursale rr no")
            .split(u' ', Qt::SkipEmptyParts);
    return liste;
}

bool est_mot_de_rue(const QString& mot) { return mots_de_rue().contains(mot); }
bool est_mot_d_unite(const QString& mot) { return mots_d_unite().contains(mot); }

// The address's parts, as commas, lines, semicolons and brackets cut it,
// each flattened and cut into words.
using Mots = QStringList;
std::vector<Mots> parties(const QString& texte) {
    static const QRegularExpression coupures(QStringLiteral("[,;\\n\\r()\\[\\]/]+"));
    std::vector<Mots> r;
    for (const QString& partie : texte.split(coupures, Qt::SkipEmptyParts)) {
        const QString p = plat(partie);
        if (!p.isEmpty()) r.push_back(p.split(u' ', Qt::SkipEmptyParts));
    }
    return r;
}

bool contient_chiffre(const QString& mot) {
    return std::any_of(mot.begin(), mot.end(), [](QChar c) { return c.isDigit(); });
}

// The place the address ends with, the codes after it aside ("Burlington,
// Vermont 05401", "Toronto, Ontario M5V 1A1").
std::optional<std::string> lieu_final(const std::vector<Mots>& morceaux) {
    QStringList mots;
    for (const Mots& m : morceaux) mots += m;
    while (!mots.isEmpty() && contient_chiffre(mots.back())) mots.removeLast();
    const QString fin = mots.join(u' ');
    for (const NomDeLieu& n : noms_de_fin()) {
        // The whole end, or its last words: "… nouvelle ecosse", never "… xecosse".
        const qsizetype avant = fin.size() - n.nom.size();
        if (fin.endsWith(n.nom) && (avant == 0 || (avant > 0 && fin.at(avant - 1) == u' '))) return n.code;
    }
    return std::nullopt;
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

// The province of a postal code's first letter (and, in the north, of its
// first three characters).
std::string de_code_postal(const QString& code) {
    const QChar lettre = code.at(0).toUpper();
    static const std::vector<std::pair<QString, std::string>> LETTRES{
        {QStringLiteral("A"), "NL"}, {QStringLiteral("B"), "NS"},   {QStringLiteral("C"), "PE"},
        {QStringLiteral("E"), "NB"}, {QStringLiteral("GHJ"), "QC"}, {QStringLiteral("KLMNP"), "ON"},
        {QStringLiteral("R"), "MB"}, {QStringLiteral("S"), "SK"},   {QStringLiteral("T"), "AB"},
        {QStringLiteral("V"), "BC"}, {QStringLiteral("Y"), "YT"},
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

std::optional<std::string> du_code_postal(const QString& texte) {
    static const QRegularExpression postal(
        QStringLiteral("(?<![A-Za-z0-9])([ABCEGHJ-NPRSTVXY][0-9][A-Z][ -]?[0-9][A-Z][0-9])(?![A-Za-z0-9])"),
        QRegularExpression::CaseInsensitiveOption);
    return dernier(texte, postal, de_code_postal);
}

std::string d_abreviation(const QString& abreviation) {
    static const std::vector<std::pair<QString, std::string>> FRANCAISES{
        {QStringLiteral("PQ"), "QC"},    {QStringLiteral("QC"), "QC"},    {QStringLiteral("ONT"), "ON"},
        {QStringLiteral("PEI"), "PE"},   {QStringLiteral("N-B"), "NB"},   {QStringLiteral("N-E"), "NS"},
        {QStringLiteral("I-P-E"), "PE"}, {QStringLiteral("T-N-L"), "NL"}, {QStringLiteral("C-B"), "BC"},
        {QStringLiteral("TN-O"), "NT"},  {QStringLiteral("MAN"), "MB"},   {QStringLiteral("SASK"), "SK"},
        {QStringLiteral("ALB"), "AB"},
    };
    QString a = texte::sans_accents(abreviation).toUpper();
    a.remove(u'.');
    for (const auto& [forme, province] : FRANCAISES) {
        if (a == forme) return province;
    }
    const Province* p = trouver(a.toStdString());
    return p && p->code != HORS_CANADA ? p->code : std::string();
}

// Capitals only: "on" and "ab" are French words, "Qc" and "Ont." are how
// Quebec writes two of them, "N.-B." and "C.-B." how French writes others.
std::optional<std::string> d_abreviation_ecrite(const QString& texte) {
    static const QRegularExpression abreviation(QStringLiteral(
        "(?<![\\p{L}\\p{N}])(QC|Qc|PQ|ON|Ont|ONT|NB|NS|PE|PEI|NL|MB|SK|AB|BC|YT|NT|NU|N\\.-B\\.|N\\.-[ÉE]\\.|"
        "[ÎI]\\.-P\\.-[ÉE]\\.|T\\.-N\\.-L\\.|C\\.-B\\.|T\\.N\\.-O\\.|Man\\.|Sask\\.|Alb\\.)(?![\\p{L}\\p{N}])"));
    return dernier(texte, abreviation, d_abreviation);
}

// A code no Canadian address holds: an American state's abbreviation
// before a ZIP code, a ZIP+4, a British postcode, a European code behind
// its country's letter ("F-75001", "CH-8001"), or a state or country
// abbreviation ending the address ("New York, NY", "Lyon, FR").
bool code_d_ailleurs_ecrit(const QString& texte) {
    static const QString ETATS = QStringLiteral(
        "AL|AK|AZ|AR|CA|CO|CT|DE|DC|FL|GA|HI|ID|IL|IN|IA|KS|KY|LA|ME|MD|MA|MI|MN|MS|MO|MT|NE|NV|NH|NJ|NM|NY|NC|ND|"
        "OH|OK|OR|PA|RI|SC|SD|TN|TX|UT|VT|VA|WA|WV|WI|WY");
    static const QRegularExpression motifs[] = {
        QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])(?:") + ETATS +
                           QStringLiteral(")\\.?\\s+\\d{5}(?:-\\d{4})?(?![\\p{L}\\p{N}])")),
        QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}-])\\d{5}-\\d{4}(?![\\p{L}\\p{N}])")),
        QRegularExpression(QStringLiteral(
            "(?<![\\p{L}\\p{N}])(?:[A-Z]{1,2}[0-9][A-Z0-9]?)\\s*[0-9][ABD-HJLNP-UW-Z]{2}(?![\\p{L}\\p{N}])")),
        QRegularExpression(
            QStringLiteral("(?<![\\p{L}\\p{N}])(?:F|B|CH|D|A|I|E|L|NL|P|DK)-\\d{4,5}(?![\\p{L}\\p{N}])")),
        // "CA" ends Canadian addresses too (the country's code), "NE" some of Nova Scotia's.
        QRegularExpression(QStringLiteral("(?:^|[\\s,(])(?:") +
                           QString(ETATS).remove(QStringLiteral("CA|")).remove(QStringLiteral("NE|")) +
                           QStringLiteral("|USA|US|FR|BE|CH|DE|UK|GB|IT|ES|MX)\\)?[\\s.]*$")),
    };
    QString sans_fin = texte;
    static const QRegularExpression chiffres_en_fin(QStringLiteral("[\\s,]+[0-9-]+\\s*$"));
    sans_fin.remove(chiffres_en_fin);
    return std::any_of(std::begin(motifs), std::end(motifs), [&](const QRegularExpression& m) {
        return m.match(texte).hasMatch() || m.match(sans_fin).hasMatch();
    });
}

bool est_code(const QString& mot, int chiffres) {
    return mot.size() == chiffres && std::all_of(mot.begin(), mot.end(), [](QChar c) { return c.isDigit(); });
}

bool a_mot_de_rue(const Mots& mots) { return std::any_of(mots.begin(), mots.end(), est_mot_de_rue); }

// A European or French postal code before its city, in a part of its own
// after the street ("8 rue de Rivoli, 75001 Paris"; "Rue de la Loi 16,
// 1000 Bruxelles"), or after the city ("Paris 75001"). Five digits where
// the street comes first; four only where the street's number follows its
// name, as Europe writes it: in Quebec, four digits are a civic number.
bool code_d_ailleurs_devant_la_ville(const std::vector<Mots>& morceaux) {
    for (std::size_t i = 1; i < morceaux.size(); ++i) {
        const Mots& partie = morceaux[i];
        const Mots& avant = morceaux[i - 1];
        const bool apres_une_unite = !avant.isEmpty() && est_mot_d_unite(avant.front());
        if (apres_une_unite || a_mot_de_rue(partie) || partie.size() < 2) continue;
        const bool numero_apres_la_rue = avant.size() >= 2 && est_code(avant.back(), avant.back().size()) &&
                                         !est_code(avant.front(), avant.front().size());
        if (est_code(partie.front(), 5) || (est_code(partie.front(), 4) && numero_apres_la_rue)) return true;
        const QString& dernier_mot = partie.back();
        if (est_code(dernier_mot, 5) && !est_mot_d_unite(partie.at(partie.size() - 2))) return true;
    }
    return false;
}

// The province named last, outside a street's name: "Paris, Ontario" is
// in Ontario, "1200 rue Ontario Est" and "Ontario Street" name streets.
std::optional<std::string> du_nom(const std::vector<Mots>& morceaux) {
    static const QStringList liaisons{QStringLiteral("de"), QStringLiteral("du"), QStringLiteral("des"),
                                      QStringLiteral("d"),  QStringLiteral("l"),  QStringLiteral("la"),
                                      QStringLiteral("of")};
    static const QStringList directions{QStringLiteral("est"),   QStringLiteral("ouest"), QStringLiteral("nord"),
                                        QStringLiteral("sud"),   QStringLiteral("east"),  QStringLiteral("west"),
                                        QStringLiteral("north"), QStringLiteral("south")};
    // Each province's name cut into words once.
    static const std::vector<std::pair<Mots, std::string>> noms = [] {
        std::vector<std::pair<Mots, std::string>> r;
        for (const NomDeLieu& n : provinces_nommees()) r.emplace_back(n.nom.split(u' '), n.code);
        return r;
    }();
    const auto type_de_rue = [&](const QString& mot) { return est_mot_de_rue(mot) && !directions.contains(mot); };
    std::optional<std::string> trouve;
    for (const Mots& mots : morceaux) {
        for (qsizetype i = 0; i < mots.size(); ++i) {
            for (const auto& [nom, code] : noms) {
                const qsizetype apres = i + nom.size();
                if (apres > mots.size() || !std::equal(nom.begin(), nom.end(), mots.begin() + i)) continue;
                qsizetype j = i - 1;
                while (j >= 0 && liaisons.contains(mots.at(j))) --j;
                const bool rue_avant = j >= 0 && type_de_rue(mots.at(j));
                const bool rue_apres = apres < mots.size() && est_mot_de_rue(mots.at(apres));
                if (!rue_avant && !rue_apres) trouve = code;
            }
        }
    }
    return trouve;
}

}  // namespace

std::optional<std::string> de_adresse(const std::string& adresse) {
    const QString texte = texte::depuis_utf8(std::string_view(adresse));
    const std::vector<Mots> morceaux = parties(texte);
    const std::optional<std::string> fin = lieu_final(morceaux);
    if (fin == HORS_CANADA) return fin;
    if (const auto p = du_code_postal(texte)) return p;
    if (const auto p = d_abreviation_ecrite(texte)) return p;
    if (fin != CANADA && (code_d_ailleurs_ecrit(texte) || code_d_ailleurs_devant_la_ville(morceaux)))
        return std::string(HORS_CANADA);
    return du_nom(morceaux);
}

std::optional<std::string> de_province_ecrite(const std::string& texte) {
    const QString cellule = texte::depuis_utf8(std::string_view(texte)).trimmed();
    if (cellule.isEmpty()) return std::nullopt;
    // Lower case is a code here: a cell of its own holds no French word.
    if (const std::string p = d_abreviation(cellule); !p.empty()) return p;
    const QString forme = plat(cellule);
    for (const Province& p : toutes()) {
        if (forme == plat(QString::fromStdString(p.code)) || forme == plat(QString::fromStdString(p.nom))) return p.code;
    }
    if (forme == u"hors canada" || forme == u"etranger") return std::string(HORS_CANADA);
    return de_adresse(texte);
}

// ------------------------------------------------------------ taxes and places

namespace {
QString code_lu(const std::string& code) { return QString::fromStdString(code).trimmed().toUpper(); }

// The code's letters and digits alone, accents aside: "TVH-NÉ" → "TVHNE".
QString code_plat(const std::string& code) {
    // Built once: a code is read for every document a report or an issue weighs.
    static const QRegularExpression autres(QStringLiteral("[^A-Z0-9]"));
    QString c = texte::sans_accents(code_lu(code));
    c.remove(autres);
    return c;
}

// What follows "TVH" or "HST" in a code; none for a code that starts
// otherwise.
std::optional<QString> apres_tvh(const std::string& code) {
    const QString c = code_plat(code);
    if (c.startsWith(u"TVH") || c.startsWith(u"HST")) return c.mid(3);
    return std::nullopt;
}

// The name says it is a harmonised tax: "harmonisée", "harmonized", TVH, HST.
bool nom_harmonise(const std::string& nom) {
    static const QRegularExpression motif(QStringLiteral("(?<![a-z])(harmonis|harmoniz|tvh(?![a-z])|hst(?![a-z]))"));
    return motif.match(plat(texte::depuis_utf8(std::string_view(nom)))).hasMatch();
}
}  // namespace

bool harmonisee(const std::string& code) {
    const QString c = code_lu(code);
    return c == u"TVH" || c == u"HST";
}

std::optional<std::string> province_de_la_taxe(const std::string& code, const std::string& nom) {
    if (harmonisee(code)) return std::nullopt;
    static const std::vector<std::pair<QStringList, std::string>> SUFFIXES{
        {{QStringLiteral("ON"), QStringLiteral("ONT")}, "ON"},
        {{QStringLiteral("NB")}, "NB"},
        {{QStringLiteral("NS"), QStringLiteral("NE")}, "NS"},
        {{QStringLiteral("PE"), QStringLiteral("PEI"), QStringLiteral("IPE")}, "PE"},
        {{QStringLiteral("NL"), QStringLiteral("TN"), QStringLiteral("TNL")}, "NL"},
    };
    if (const std::optional<QString> suffixe = apres_tvh(code)) {
        for (const auto& [formes, province] : SUFFIXES) {
            if (formes.contains(*suffixe)) return province;
        }
    }
    if (!apres_tvh(code) && !nom_harmonise(nom)) return std::nullopt;
    const std::optional<std::string> nommee = de_adresse(nom);
    if (nommee && province_harmonisee(*nommee)) return nommee;
    return std::nullopt;
}

bool remise_avec_la_tps(const std::string& code, const std::string& nom) {
    return harmonisee(code) || apres_tvh(code) || province_de_la_taxe(code, nom);
}

bool exclue_par_ce_qu_il_paie(const std::string& code, const std::vector<std::string>& payees) {
    const bool tps_tvq =
        std::any_of(payees.begin(), payees.end(), [](const std::string& c) { return remplacee_par_la_tvh(c); });
    return tps_tvq && remise_avec_la_tps(code);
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
        {"ON", "2010-07-01", 13}, {"NB", "2008-01-01", 13}, {"NB", "2016-07-01", 15}, {"NS", "2008-01-01", 13},
        {"NS", "2010-07-01", 15}, {"NS", "2025-04-01", 14}, {"PE", "2013-04-01", 14}, {"PE", "2016-10-01", 15},
        {"NL", "2008-01-01", 13}, {"NL", "2016-07-01", 15},
    };
    std::optional<Decimal> taux;
    for (const Periode& p : PERIODES) {
        if (province == p.province && date_iso >= p.debut) taux = Decimal(p.taux);
    }
    return taux;
}

std::optional<std::string> seule_province_au_taux(const Decimal& taux, const std::string& date_iso) {
    std::vector<std::string> au_taux;
    for (const std::string& p : harmonisees()) {
        if (taux_harmonise_legal(p, date_iso) == taux) au_taux.push_back(p);
    }
    return au_taux.size() == 1 ? std::optional<std::string>(au_taux.front()) : std::nullopt;
}

std::string province_harmonisee_probable(const std::string& province_entreprise, const std::string& nom_taxe,
                                         const Decimal& taux, const std::string& date_iso) {
    if (province_harmonisee(province_entreprise)) return province_entreprise;
    if (const std::optional<std::string> nommee = de_adresse(nom_taxe); nommee && province_harmonisee(*nommee))
        return *nommee;
    return seule_province_au_taux(taux, date_iso).value_or(harmonisees().front());
}

namespace {
bool tps(const QString& c) { return c == u"TPS" || c == u"GST"; }
bool tvq(const QString& c) { return c == u"TVQ" || c == u"QST"; }
}  // namespace

bool remplacee_par_la_tvh(const std::string& code) {
    const QString c = code_lu(code);
    return tps(c) || tvq(c);
}

std::optional<bool> s_applique(const std::string& code, const std::string& province) {
    if (!trouver(province)) return std::nullopt;
    const bool canada = province != HORS_CANADA;
    const bool tvh_ici = province_harmonisee(province);
    const QString c = code_lu(code);
    // The harmonised tax holds the federal part: it replaces the TPS.
    if (tps(c)) return canada && !tvh_ici;
    if (tvq(c)) return province == QUEBEC;
    if (harmonisee(code)) return tvh_ici;
    if (const std::optional<std::string> de_province = province_de_la_taxe(code)) return province == *de_province;
    return std::nullopt;
}

std::string motif(const std::string& province) {
    const Province* p = trouver(province);
    return p ? "Client " + p->dans : std::string();
}

}  // namespace moteur::lieux
