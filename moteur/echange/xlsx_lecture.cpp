/*
 * Reads the sheets of an Excel workbook straight from its zip archive, without inflating a part
 * whole. Opening a `Classeur` follows the package's relationships to the workbook part, lists the
 * sheets and notes which cell styles show dates. Reading a sheet then goes through `parcourir`,
 * which loads the shared strings the first time, types each cell with `valeur` and hands it to a
 * `Grille` that gives a rectangular table. The archive handle has a single open part at a time, so
 * each part is finished before the next is opened, and reads on one `Classeur` must not overlap.
 * Damage and exceeded limits come out as `ErreurClasseur`, while a stop asked through the progress
 * callback keeps its own exception.
 */
#include "moteur/echange/xlsx_lecture.h"

#include "moteur/plateforme/archives.h"

#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace moteur::xlsx_lecture {

namespace {

// With the column bound, the size of an Excel sheet. Their product is 2^34, so areas computed from
// accepted positions fit easily in 64 bits.
constexpr std::uint64_t LIGNES_MAX = 1048576;
constexpr std::uint64_t COLONNES_MAX = 16384;
constexpr double SERIE_MAX = 2958466.0;  // 10000-01-01: past Excel's last date

// Whole mebibytes rounded up, so that a small limit does not read as 0: 1 byte gives 1, 1048577
// bytes give 2.
std::string mo(std::uint64_t octets) { return std::to_string((octets + 1024 * 1024 - 1) / (1024 * 1024)); }

// ---------------------------------------------------------------- text helpers

std::string utf8(QStringView s) { return s.toString().toStdString(); }

// Strings of the package escape characters XML cannot carry as _xHHHH_.
QString sans_echappements(const QString& s) {
    if (!s.contains(QLatin1String("_x"))) return s;
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The bound on `i + 6` keeps the closing underscore inside the string: "_x000D_" is seven
        // characters, so its last index is 6.
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            // Text that looks like an escape but has no hexadecimal code is kept as it stands. The
            // scan goes once from left to right, so "_x005F_x000D_" gives the literal text
            // "_x000D_" and is not decoded a second time.
            if (ok) {
                r.append(QChar(static_cast<char16_t>(code)));
                i += 6;
                continue;
            }
        }
        r.append(s[i]);
    }
    return r;
}

// ---------------------------------------------------------------- number formats

bool format_integre_de_date(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// A custom format shows a date or a time when, once quoted text, escaped
// characters and bracketed sections (colours, locales) are set aside, it
// still holds a day, month, year, hour or second code.
bool code_de_date(const QString& code) {
    if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) return false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            // Quoted text can hold the letters looked for below: without this jump, the "s" of `0
            // "jours"` would make a count a date. A quote left open means the code is not taken
            // for a date.
            const qsizetype fin = code.indexOf(u'"', i + 1);
            if (fin < 0) return false;
            i = fin;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // These three signs each act on the character that follows, which is therefore not a
            // date code.
            ++i;
        } else if (c == u'[') {
            const qsizetype fin = code.indexOf(u']', i + 1);
            if (fin < 0) return false;
            // One letter repeated is elapsed time, anything else in brackets is skipped: "[hh]"
            // counts as a time, while "[Red]" is passed over despite its "d".
            const QString dedans = code.mid(i + 1, fin - i - 1).toLower();
            if (!dedans.isEmpty() && dedans.count(dedans[0]) == dedans.size() &&
                (dedans[0] == u'h' || dedans[0] == u'm' || dedans[0] == u's'))
                return true;  // elapsed time: [h], [mm], [ss]
            i = fin;
        } else {
            // Months and minutes share "m", which does not matter here: either one makes the
            // number a date or a time.
            switch (c.toLower().unicode()) {
            case u'd': case u'm': case u'y': case u'h': case u's':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- dates

std::optional<Cellule> date_excel(double serie, bool dates_1904) {
    // Written as a negation so that NaN is refused too. The caller keeps a refused value as a
    // plain number.
    if (!(serie >= 0.0) || serie >= SERIE_MAX) return std::nullopt;
    // The whole serial is rounded to the second before it is split, so a time just short of
    // midnight carries into the next day. For 45000.5 this gives day 45000 and 43200 seconds, noon
    // on 2023-03-15.
    const auto secondes = static_cast<std::int64_t>(std::llround(serie * 86400.0));
    std::int64_t jours = secondes / 86400;
    const QTime heure = QTime(0, 0).addSecs(static_cast<int>(secondes % 86400));
    // Comes before the test on day 0, which in this system is a real date, 1 January 1904, and not
    // a time alone.
    if (dates_1904) return QDateTime(QDate(1904, 1, 1).addDays(jours), heure, Qt::UTC);
    if (jours == 0) return heure;  // a time of day alone
    // The 1900 system counts a 29 February 1900 that never was.
    if (jours < 60) ++jours;
    // With the shift above for days under 60, serial 1 becomes 2 and lands on 1900-01-01, serial
    // 61 stays and lands on 1900-03-01. Serial 60, the day that never was, lands on 28 February as
    // 59 does.
    return QDateTime(QDate(1899, 12, 30).addDays(jours), heure, Qt::UTC);
}

// The text must be a number from end to end, with a point for decimals whatever the locale:
// "12abc" gives none. `from_chars` also reads "inf" and "nan", hence the test for a finite value.
std::optional<double> nombre(const QString& texte) {
    const std::string s = texte.trimmed().toStdString();
    double v = 0;
    const auto [fin, erreur] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (erreur != std::errc() || fin != s.data() + s.size() || s.empty() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// ---------------------------------------------------------------- zip

struct FermerZip {
    void operator()(void* zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, FermerZip>;

// Cell reference "B12" to 1-based (row, column); none when malformed or out of the sheet.
std::optional<std::pair<std::uint64_t, std::uint64_t>> reference(QStringView ref) {
    // "B12" gives column 2 and row 12, returned as (12, 2). Letters count in base 26 without a
    // zero: "AA" is 26 + 1 = 27, and "XFD" is 16384, the last column accepted.
    std::uint64_t colonne = 0, ligne = 0;
    qsizetype i = 0;
    // Four letters and eight digits are enough to go past the sheet's bounds, which are checked
    // below, and too few to overflow the counters.
    for (; i < ref.size() && i < 4; ++i) {
        const char16_t c = QChar(ref[i]).toUpper().unicode();
        if (c < u'A' || c > u'Z') break;
        colonne = colonne * 26 + (c - u'A' + 1);
    }
    const qsizetype debut_chiffres = i;
    for (; i < ref.size() && i - debut_chiffres < 8; ++i) {
        const char16_t c = ref[i].unicode();
        if (c < u'0' || c > u'9') break;
        ligne = ligne * 10 + (c - u'0');
    }
    // Refuses leftover characters, a reference without letters and one without digits, so "$B$2",
    // "12" and "B" all give none.
    if (i != ref.size() || debut_chiffres == 0 || i == debut_chiffres) return std::nullopt;
    if (colonne > COLONNES_MAX || ligne == 0 || ligne > LIGNES_MAX) return std::nullopt;
    return std::make_pair(ligne, colonne);
}

// An absent attribute arrives here as an empty view and gives none, like a sign or text that is
// not a number. Callers choose their own default.
std::optional<std::uint64_t> entier(QStringView s) {
    bool ok = false;
    const qulonglong v = s.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// The attribute of that local name in any namespace (r:id and its strict form).
QStringView attribut_qualifie(const QXmlStreamReader& xml, QLatin1String nom) {
    // An attribute without a namespace is passed over even under the same local name, since only
    // the qualified one points to a relationship.
    for (const auto& a : xml.attributes()) {
        if (a.name() == nom && !a.namespaceUri().isEmpty()) return a.value();
    }
    return {};
}

// "xl/worksheets/sheet1.xml" from a relationship target seen from `dossier`.
std::string resoudre(const std::string& dossier, const QString& cible) {
    // A target starting with "/" counts from the archive's root, any other from `dossier`, which
    // must end with a slash or be empty.
    QString chemin = cible.startsWith(u'/') ? cible.mid(1) : QString::fromStdString(dossier) + cible;
    QStringList morceaux;
    for (const QString& m : chemin.split(u'/', Qt::SkipEmptyParts)) {
        if (m == QLatin1String(".")) continue;
        if (m == QLatin1String("..")) {
            // A ".." at the root is dropped. From "xl/", the target "../docProps/app.xml" gives
            // "docProps/app.xml".
            if (!morceaux.isEmpty()) morceaux.removeLast();
            continue;
        }
        morceaux.append(m);
    }
    return morceaux.join(u'/').toStdString();
}

// Keeps the final slash, which the callers rely on when they append a name: "xl/workbook.xml"
// gives "xl/", and a part at the root gives an empty string.
std::string dossier_de(const std::string& partie) {
    const auto fin = partie.rfind('/');
    return fin == std::string::npos ? std::string() : partie.substr(0, fin + 1);
}

// XML writes a boolean either way. An absent attribute is empty and reads as false.
bool vrai_xml(QStringView v) { return v == QLatin1String("1") || v == QLatin1String("true"); }

// A link from one part to another. `cible` is already resolved to a path inside the archive, and
// `id` is what the workbook's sheets refer to.
struct Relation {
    QString id;
    QString type;
    std::string cible;
};

// ---------------------------------------------------------------- shared strings

// The workbook's shared strings in one block of text: a string per cell
// reference costs eight bytes, not a string object of its own.
class Chaines {
public:
    void ajouter(const std::string& t) {
        texte_ += t;
        fins_.push_back(texte_.size());
    }
    std::size_t size() const { return fins_.size(); }
    // Does not check `i`, so the caller must compare it with `size()` first. After "ab" and "c"
    // the ends are 2 and 3, and string 1 is the one character from offset 2. The view is valid
    // until the next `ajouter`.
    std::string_view operator[](std::size_t i) const {
        const std::uint64_t debut = i == 0 ? 0 : fins_[i - 1];
        return std::string_view(texte_).substr(debut, fins_[i] - debut);
    }

private:
    std::string texte_;
    // End offset of each string in `texte_`, which is also where the next one starts.
    std::vector<std::uint64_t> fins_;
};

// ---------------------------------------------------------------- a part as a stream

// One part of the archive read as the XML reader asks for it, never held
// whole: its size is bounded while it inflates, each piece read is told to
// `lu`, and a fault (a damaged archive, a part past the limit, the work
// stopped) is kept for the reader's caller, since nothing may be thrown
// through the XML reader.
class PartieLue : public QIODevice {
public:
    using Lu = std::function<void(std::uint64_t octets)>;

    // The part must already be open as the archive's current one, and the archive must outlive
    // this object. `abime` and `trop_gros` are expected to throw: `readData` has no other way to
    // stop after calling them.
    PartieLue(void* zip, std::function<void(const std::string&)> abime, std::function<void()> trop_gros,
              std::uint64_t limite, Lu lu)
        : zip_(zip), abime_(std::move(abime)), trop_gros_(std::move(trop_gros)), limite_(limite), lu_(std::move(lu)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~PartieLue() override {
        // A finished part was closed by `readData`. Closing again would hit whichever part is open
        // by then: the workbook's stream still exists while the styles are being read.
        if (!fin_) unzCloseCurrentFile(zip_);
    }

    bool isSequential() const override { return true; }
    bool atEnd() const override { return fin_; }
    // Reads what the XML reader left (past the document's end) so that the
    // part is checked to its last byte, checksum included.
    void finir() {
        // Calls `readData` directly, so the bytes thrown away here still count towards the limit
        // and the progress. The loop ends on the end of the part or on a fault, which is then
        // rethrown.
        std::array<char, 65536> tampon{};
        while (!fin_ && !faute_) readData(tampon.data(), static_cast<qint64>(tampon.size()));
        relancer_faute();
    }
    // Rethrows what stopped the reading, if anything did.
    void relancer_faute() const {
        if (faute_) std::rethrow_exception(faute_);
    }

protected:
    qint64 readData(char* donnees, qint64 taille) override {
        // A finished or failed part stays so: later calls touch neither the archive nor the
        // callbacks.
        if (fin_ || faute_) return -1;
        try {
            // One request is capped at 1 MiB, which keeps the size within `unsigned` and the
            // returned count within `int`.
            const int n = unzReadCurrentFile(zip_, donnees, static_cast<unsigned>(std::min<qint64>(taille, 1 << 20)));
            if (n < 0) abime_("données compressées invalides");
            if (n == 0) {
                // Set before the close, so that the destructor does not close the part again when
                // the checksum fails and `abime_` throws.
                fin_ = true;
                if (unzCloseCurrentFile(zip_) != UNZ_OK) abime_("somme de contrôle incorrecte");
                return 0;
            }
            lus_ += static_cast<std::uint64_t>(n);
            // Counts the bytes that really came out, whatever size the archive declared, and stops
            // at the first piece past the limit.
            if (lus_ > limite_) trop_gros_();
            if (lu_) lu_(static_cast<std::uint64_t>(n));
            return n;
        } catch (...) {
            // Also catches what the progress callback throws. The XML reader sees a failed read,
            // and `verifier` or `finir` later rethrows the exception kept here.
            faute_ = std::current_exception();
            return -1;
        }
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void* zip_;
    std::function<void(const std::string&)> abime_;
    std::function<void()> trop_gros_;
    std::uint64_t limite_;
    Lu lu_;
    std::uint64_t lus_ = 0;
    bool fin_ = false;
    std::exception_ptr faute_;
};

// The rows of a sheet built as its cells come, in any order; every row is
// given the sheet's width at the end.
template <class T>
class Grille {
public:
    // Positions are 1-based and must not be 0. Rows skipped by the file are created empty, so a
    // row's index stays its number less one.
    void poser(std::uint64_t ligne, std::uint64_t colonne, T&& valeur) {
        if (lignes_.size() < ligne) lignes_.resize(static_cast<std::size_t>(ligne));
        auto& rangee = lignes_[static_cast<std::size_t>(ligne - 1)];
        // Each row takes the width seen so far at once: grown cell by cell,
        // it would keep room for half as many cells again.
        if (rangee.capacity() < largeur_) rangee.reserve(static_cast<std::size_t>(largeur_));
        if (rangee.size() < colonne) rangee.resize(static_cast<std::size_t>(colonne));
        rangee[static_cast<std::size_t>(colonne - 1)] = std::move(valeur);
        largeur_ = std::max(largeur_, colonne);
    }
    std::vector<std::vector<T>> finir() {
        // Pads the rows with default values: with cells at (1, 3) and (2, 1), the second row also
        // comes out three wide. The grid is moved out, so this is to be called once.
        for (auto& rangee : lignes_) rangee.resize(static_cast<std::size_t>(largeur_));
        return std::move(lignes_);
    }

private:
    std::vector<std::vector<T>> lignes_;
    std::uint64_t largeur_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- the workbook

struct Classeur::Interne {
    std::string fichier;  // the file's name, for messages
    // `octets_par_partie` bounds each inflated part and also the text copied into one sheet.
    // `cellules` bounds the shared strings, the cells holding a value and the area of the grid.
    Limites limites;
    // The handle carries a current entry that both locating and opening change, so no part may be
    // looked up while another is still being read.
    Zip zip;
    std::vector<std::string> noms;
    std::vector<std::string> parties;  // the sheets' parts, parallel to `noms`
    // Zero-based and within `noms` once `lire_classeur` has returned.
    std::size_t active = 0;
    bool dates_1904 = false;
    // Path of the shared strings, set even when the archive holds no such part.
    std::string partie_chaines;
    // Read with the first sheet, under its progress.
    mutable std::optional<Chaines> chaines;
    // One entry per cell format, in file order, which is the index a cell's "s" attribute gives.
    // True means that its numbers are dates or times.
    std::vector<bool> styles_de_date;

    using Cellules = std::function<void(std::uint64_t ligne, std::uint64_t colonne, Cellule&& valeur)>;

    [[noreturn]] void abime(const std::string& partie, const std::string& detail) const {
        throw ErreurClasseur("Le classeur « " + fichier + " » est abîmé : la partie « " + partie +
                             " » est illisible (" + detail + ").");
    }

    [[noreturn]] void trop_gros(const std::string& partie) const {
        throw ErreurClasseur("Le classeur « " + fichier + " » est trop volumineux : la partie « " + partie +
                             " » dépasse " + mo(limites.octets_par_partie) + " Mo une fois décompressée.");
    }

    // The part's size as the archive declares it (not trusted: the reading
    // bounds what really comes); none when the part is absent.
    std::optional<std::uint64_t> taille_declaree(const std::string& partie) const {
        // The 2 asks for a match that ignores case. A successful search also makes this entry the
        // current one, which `ouvrir` then opens.
        if (unzLocateFile(zip.get(), partie.c_str(), 2) != UNZ_OK) return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            abime(partie, "entrée d'archive invalide");
        return info.uncompressed_size;
    }

    // The part opened for reading; none when it is absent.
    std::unique_ptr<PartieLue> ouvrir(const std::string& partie, PartieLue::Lu lu = {}) const {
        const auto taille = taille_declaree(partie);
        if (!taille) return nullptr;
        // Refuses from the declared size before inflating anything. `PartieLue` applies the same
        // limit again to the bytes that come.
        if (*taille > limites.octets_par_partie) trop_gros(partie);
        if (unzOpenCurrentFile(zip.get()) != UNZ_OK) abime(partie, "compression inconnue ou chiffrée");
        // The callbacks hold `this`, so the stream must not outlive this object, and they keep
        // their own copy of the part's name for the messages.
        return std::make_unique<PartieLue>(
            zip.get(), [this, partie](const std::string& detail) { abime(partie, detail); },
            [this, partie] { trop_gros(partie); }, limites.octets_par_partie, std::move(lu));
    }

    // For the parts a workbook cannot do without, itself and its sheets. Relationships, shared
    // strings and styles go through `ouvrir`, where absence has a fallback.
    std::unique_ptr<PartieLue> exiger(const std::string& partie, PartieLue::Lu lu = {}) const {
        auto flux = ouvrir(partie, std::move(lu));
        if (!flux) {
            throw ErreurClasseur("Le classeur « " + fichier + " » est incomplet : la partie « " + partie +
                                 " » est absente.");
        }
        return flux;
    }

    // What stopped the reader: the part's own fault, else the XML's.
    void verifier(const QXmlStreamReader& xml, const std::string& partie, const std::string& contexte) const {
        if (!xml.hasError()) return;
        // Looked at first, because an interrupted read appears to the XML reader as a truncated
        // document. Without this, a stop asked by the user would be reported as damaged XML.
        if (const auto* flux = dynamic_cast<const PartieLue*>(xml.device())) flux->relancer_faute();
        abime(partie, contexte + xml.errorString().toStdString());
    }

    // The next token; a DTD (never in a workbook, and a door to entity
    // expansion) or malformed XML is refused.
    bool suivant(QXmlStreamReader& xml, const std::string& partie) const {
        // The type of the token is tested before the error state, so a document type declaration
        // is refused as soon as it is met.
        const auto jeton = xml.readNext();
        if (jeton == QXmlStreamReader::DTD || jeton == QXmlStreamReader::EntityReference)
            abime(partie, "déclaration de type de document refusée");
        verifier(xml, partie, "XML invalide à la ligne " + std::to_string(xml.lineNumber()) + " : ");
        // False at the document's end, which is what ends the callers' loops. Errors have already
        // thrown by then.
        return !xml.atEnd();
    }

    QString texte_element(QXmlStreamReader& xml, const std::string& partie) const {
        // Leaves the reader on the closing tag. A child element inside the text is an error for
        // Qt, and so refuses the part.
        const QString t = xml.readElementText();
        verifier(xml, partie, "XML invalide : ");
        return t;
    }

    void sauter(QXmlStreamReader& xml, const std::string& partie) const {
        // Jumps to the matching closing tag, so that the caller's loop does not take the children
        // for elements of its own.
        xml.skipCurrentElement();
        verifier(xml, partie, "XML invalide : ");
    }

    // Text of a string item (<si> or <is>): its runs joined, phonetic guides left out.
    std::string texte_riche(QXmlStreamReader& xml, const std::string& partie) const {
        // Copied, because the reader's current name changes with each token and is compared again
        // at every closing tag.
        const QString element = xml.name().toString();
        QString resultat;
        while (suivant(xml, partie)) {
            if (xml.isEndElement() && xml.name() == element) break;
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("rPh")) {
                // A phonetic guide has its own <t>, which would otherwise be added to the visible
                // text.
                sauter(xml, partie);
            } else if (xml.name() == QLatin1String("t")) {
                resultat += texte_element(xml, partie);
            }
        }
        return sans_echappements(resultat).toStdString();
    }

    // The relationships of a part, their targets resolved from the part's folder.
    std::vector<Relation> relations(const std::string& partie_rels, const std::string& dossier_source) const {
        std::vector<Relation> r;
        const auto flux = ouvrir(partie_rels);
        // No relationships is not an error: the callers then keep the usual paths they started
        // from.
        if (!flux) return r;
        QXmlStreamReader xml(flux.get());
        while (suivant(xml, partie_rels)) {
            if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship")) continue;
            const auto a = xml.attributes();
            // An external target is not a part of the archive and must not be resolved as one.
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
            r.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                         resoudre(dossier_source, a.value(QLatin1String("Target")).toString())});
        }
        flux->finir();
        return r;
    }

    void lire_classeur() {
        // The usual place, kept unless the package's relationships name another.
        std::string partie_classeur = "xl/workbook.xml";
        for (const auto& rel : relations("_rels/.rels", "")) {
            // Only the end of the type is compared, since what precedes it differs between the
            // transitional and strict forms of the format.
            if (rel.type.endsWith(QLatin1String("/officeDocument"))) partie_classeur = rel.cible;
        }
        const std::string dossier = dossier_de(partie_classeur);
        std::map<QString, std::string> cibles;
        partie_chaines = dossier + "sharedStrings.xml";
        std::string partie_styles = dossier + "styles.xml";
        // The relationships of a part sit in a "_rels" folder beside it: for "xl/workbook.xml" the
        // path is "xl/_rels/workbook.xml.rels".
        for (const auto& rel : relations(dossier + "_rels/" + partie_classeur.substr(dossier.size()) + ".rels", dossier)) {
            cibles[rel.id] = rel.cible;
            if (rel.type.endsWith(QLatin1String("/sharedStrings"))) partie_chaines = rel.cible;
            if (rel.type.endsWith(QLatin1String("/styles"))) partie_styles = rel.cible;
        }

        const auto flux = exiger(partie_classeur);
        QXmlStreamReader xml(flux.get());
        bool vue_lue = false;
        std::optional<std::uint64_t> onglet;
        while (suivant(xml, partie_classeur)) {
            if (!xml.isStartElement()) continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                dates_1904 = vrai_xml(a.value(QLatin1String("date1904")));
            } else if (xml.name() == QLatin1String("workbookView") && !vue_lue) {
                vue_lue = true;
                onglet = entier(a.value(QLatin1String("activeTab")));
            } else if (xml.name() == QLatin1String("sheet")) {
                const auto id = attribut_qualifie(xml, QLatin1String("id")).toString();
                const auto cible = cibles.find(id);
                noms.push_back(utf8(a.value(QLatin1String("name"))));
                // A sheet whose relationship is unknown still gets an empty entry, which keeps the
                // two lists parallel. It is refused when someone reads it, so the other sheets
                // stay readable.
                parties.push_back(cible == cibles.end() ? std::string() : cible->second);
            }
        }
        // Closes the workbook's part, which must be done before `lire_styles` opens the next one.
        flux->finir();
        if (noms.empty()) throw ErreurClasseur("Le classeur « " + fichier + " » ne contient aucune feuille.");
        // Checked after the loop, once the number of sheets is known. A missing or too large index
        // falls back to the first sheet.
        active = onglet && *onglet < noms.size() ? static_cast<std::size_t>(*onglet) : 0;
        lire_styles(partie_styles);
    }

    void lire_chaines(const PartieLue::Lu& lu) const {
        // Filled apart and moved in at the end: if the reading is stopped or fails, `chaines`
        // stays unset and the next read starts over. An absent part gives an empty list, which is
        // not read again.
        Chaines lues;
        if (const auto flux = ouvrir(partie_chaines, lu)) {
            QXmlStreamReader xml(flux.get());
            while (suivant(xml, partie_chaines)) {
                if (!xml.isStartElement() || xml.name() != QLatin1String("si")) continue;
                if (lues.size() >= limites.cellules) {
                    throw ErreurClasseur("Le classeur « " + fichier + " » contient trop de textes pour être lu.");
                }
                lues.ajouter(texte_riche(xml, partie_chaines));
            }
            flux->finir();
        }
        chaines = std::move(lues);
    }

    void lire_styles(const std::string& partie) {
        const auto flux = ouvrir(partie);
        // Without styles no number is known to be a date, and they stay plain numbers.
        if (!flux) return;
        std::map<std::uint64_t, bool> formats_de_date;
        QXmlStreamReader xml(flux.get());
        // <xf> elements also appear in other lists, which would shift the indexes. Those of
        // <cellXfs> are the ones cells refer to.
        bool dans_cellules = false;
        while (suivant(xml, partie)) {
            if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) dans_cellules = false;
            if (!xml.isStartElement()) continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                if (const auto id = entier(a.value(QLatin1String("numFmtId"))))
                    formats_de_date[*id] = code_de_date(a.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                dans_cellules = true;
            } else if (dans_cellules && xml.name() == QLatin1String("xf")) {
                // A format that names no number format counts as 0, which is not a date.
                const std::uint64_t id = entier(a.value(QLatin1String("numFmtId"))).value_or(0);
                const auto perso = formats_de_date.find(id);
                // A code defined by the workbook wins over the built-in meaning of the same
                // number. The test on 1000 comes first so that a huge id is not cut down by the
                // conversion to `int`.
                styles_de_date.push_back(perso != formats_de_date.end() ? perso->second
                                                                        : id < 1000 && format_integre_de_date(static_cast<int>(id)));
            }
        }
        flux->finir();
    }

    Cellule valeur(QStringView type, const std::optional<QString>& v, const std::optional<std::string>& en_ligne,
                   std::optional<std::uint64_t> style, const std::string& partie) const {
        if (type == QLatin1String("inlineStr")) {
            if (en_ligne) return *en_ligne;
            return v ? Cellule(v->toStdString()) : Cellule();
        }
        // A cell without a saved value is empty whatever its type or style, and `parcourir` drops
        // it.
        if (!v) return {};
        if (type == QLatin1String("s")) {
            const auto index = entier(QStringView(*v).trimmed());
            // `Chaines` does not check its index, so this is where a reference past the end is
            // caught. `parcourir` has loaded the strings before any cell gets here.
            if (!index || *index >= chaines->size()) abime(partie, "texte partagé inexistant");
            return std::string((*chaines)[static_cast<std::size_t>(*index)]);
        }
        if (type == QLatin1String("str")) return sans_echappements(*v).toStdString();
        if (type == QLatin1String("b")) {
            const QString t = v->trimmed();
            if (t == QLatin1String("1") || t == QLatin1String("true")) return true;
            if (t == QLatin1String("0") || t == QLatin1String("false")) return false;
            // Neither of the two booleans: the text is kept as written, and a date or number that
            // cannot be read is treated the same way below.
            return t.toStdString();
        }
        if (type == QLatin1String("e")) return ErreurCellule{v->toStdString()};
        if (type == QLatin1String("d")) {
            QDateTime moment = QDateTime::fromString(v->trimmed(), Qt::ISODate);
            if (!moment.isValid()) return v->toStdString();
            // Changes the time zone label and leaves the clock reading as written in the cell.
            moment.setTimeSpec(Qt::UTC);
            return moment;
        }
        const auto n = nombre(*v);
        if (!n) return v->toStdString();
        // A style index past the table makes the cell an ordinary number, not an error.
        const bool de_date = style && *style < styles_de_date.size() && styles_de_date[static_cast<std::size_t>(*style)];
        if (de_date) {
            // A serial outside the range of dates falls through and is returned as the number it
            // is.
            if (auto date = date_excel(*n, dates_1904)) return *date;
        }
        return *n;
    }

    // Hands every cell that holds a value to `recevoir`, in the order of the
    // file, after the shared strings the first time; each bound is checked
    // as the cells come, before any of them is kept. `suivi` hears of the
    // bytes inflated out of what the archive declares.
    void parcourir(std::size_t index, const Suivi& suivi, const Cellules& recevoir) const {
        // A caller's mistake, not a fault of the file, hence a different exception type from the
        // rest.
        if (index >= noms.size()) throw std::out_of_range("feuille inexistante");
        const std::string& nom = noms[index];
        const std::string& partie = parties[index];
        if (partie.empty()) abime("xl/workbook.xml", "feuille sans partie");
        // The shared strings count towards the total just when this call is going to read them.
        const std::uint64_t total = (chaines ? 0 : taille_declaree(partie_chaines).value_or(0)) +
                                    taille_declaree(partie).value_or(0);
        std::uint64_t fait = 0;
        const PartieLue::Lu lu = [&](std::uint64_t n) {
            fait += n;
            avancer(suivi, fait, total);
        };
        // Done before the sheet is opened, since the archive reads one part at a time and the
        // cells need the strings.
        if (!chaines) lire_chaines(lu);

        std::uint64_t derniere_ligne = 0, derniere_colonne = 0, octets_de_texte = 0, nombre = 0;
        const auto flux = exiger(partie, lu);
        QXmlStreamReader xml(flux.get());
        std::uint64_t ligne = 0, colonne = 0;
        while (suivant(xml, partie)) {
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("row")) {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                // A row without a number follows the previous one, and the first is row 1.
                const auto n = r.isEmpty() ? std::optional<std::uint64_t>(ligne + 1) : entier(r);
                if (!n || *n == 0 || *n > LIGNES_MAX) abime(partie, "numéro de ligne invalide");
                ligne = *n;
                // Cells without a reference are counted from the start of their row.
                colonne = 0;
                continue;
            }
            if (xml.name() != QLatin1String("c")) continue;
            const auto a = xml.attributes();
            const QStringView ref = a.value(QLatin1String("r"));
            if (ref.isEmpty()) {
                // Places a cell by the one before it: after "B5", a cell without a reference goes
                // to row 5, column 3. The minimum of 1 covers a cell met before any row.
                ligne = std::max<std::uint64_t>(ligne, 1);
                ++colonne;
                if (colonne > COLONNES_MAX) abime(partie, "colonne hors de la feuille");
            } else {
                const auto place = reference(ref);
                if (!place) abime(partie, "référence de cellule invalide « " + ref.toString().toStdString() + " »");
                // The cell's own reference wins over the number of the row around it.
                std::tie(ligne, colonne) = *place;
            }
            // Copied before the inner loop moves the reader on, because the type is needed after
            // the cell's children have been read.
            const QString type = a.value(QLatin1String("t")).toString();
            const auto style = entier(a.value(QLatin1String("s")));
            std::optional<QString> v;
            std::optional<std::string> en_ligne;
            while (suivant(xml, partie)) {
                if (xml.isEndElement() && xml.name() == QLatin1String("c")) break;
                if (!xml.isStartElement()) continue;
                if (xml.name() == QLatin1String("v")) {
                    v = texte_element(xml, partie);
                } else if (xml.name() == QLatin1String("is")) {
                    en_ligne = texte_riche(xml, partie);
                } else {
                    // Skips what is not a value, such as a formula: the result saved beside it in
                    // <v> is what is read.
                    sauter(xml, partie);
                }
            }
            Cellule c = valeur(type, v, en_ligne, style, partie);
            // Comes before the counters, so that cells which merely carry a style neither use up
            // the limit nor widen the grid.
            if (std::holds_alternative<std::monostate>(c)) continue;
            if (++nombre > limites.cellules) trop_grande(nom, ligne, colonne);
            // A shared string is copied into every cell that names it: bound the copies too.
            if (const auto* t = std::get_if<std::string>(&c)) octets_de_texte += t->size();
            if (octets_de_texte > limites.octets_par_partie) {
                throw ErreurClasseur("La feuille « " + nom + " » du classeur « " + fichier +
                                     " » contient trop de texte pour être lue.");
            }
            // The extent is tracked apart from the count, because one cell far away is enough to
            // make a huge grid: a single value in XFD1048576 spans 2^34 cells.
            derniere_ligne = std::max(derniere_ligne, ligne);
            derniere_colonne = std::max(derniere_colonne, colonne);
            // The used area is the grid every row is widened to: bounded before it grows.
            if (derniere_ligne * derniere_colonne > limites.cellules)
                trop_grande(nom, derniere_ligne, derniere_colonne);
            recevoir(ligne, colonne, std::move(c));
        }
        // Reads to the end of the part, so a wrong checksum is reported even when the XML itself
        // was complete.
        flux->finir();
        // Brings the progress to its end even if the declared sizes did not match the bytes that
        // came.
        avancer(suivi, total, total);
    }

    [[noreturn]] void trop_grande(const std::string& nom, std::uint64_t lignes, std::uint64_t colonnes) const {
        throw ErreurClasseur("La feuille « " + nom + " » du classeur « " + fichier +
                             " » est trop grande pour être lue (" + std::to_string(lignes) + " lignes sur " +
                             std::to_string(colonnes) + " colonnes).");
    }
};

Classeur::Classeur(const fs::path& chemin, Limites limites) : d_(std::make_unique<Interne>()) {
    // The name and the limits are set first, because the error messages and `lire_classeur` use
    // them.
    d_->fichier = chemin.filename().string();
    d_->limites = limites;
    try {
        // Three outcomes need a message: a file that is not an ordinary one keeps the platform's
        // own, another failure becomes a plain reading error, and a null handle means the file is
        // not a workbook.
        d_->zip.reset(plateforme::ouvrir_archive_lue(chemin, plateforme::Liens::suivis));
    } catch (const plateforme::FichierNonOrdinaire& e) {
        throw ErreurClasseur(e.what());
    } catch (const std::exception&) {
        throw ErreurClasseur("Impossible de lire le fichier « " + d_->fichier + " ».");
    }
    if (!d_->zip) {
        throw ErreurClasseur("Le fichier « " + d_->fichier + " » n'est pas un classeur Excel (.xlsx) valide.");
    }
    d_->lire_classeur();
}

// Defined here, where `Interne` is complete, as its destruction requires. A `Classeur` that has
// been moved from has lost its state and can just be assigned to or destroyed.
Classeur::~Classeur() = default;
Classeur::Classeur(Classeur&&) noexcept = default;
Classeur& Classeur::operator=(Classeur&&) noexcept = default;

const std::vector<std::string>& Classeur::feuilles() const { return d_->noms; }
std::size_t Classeur::active() const { return d_->active; }
bool Classeur::dates_1904() const { return d_->dates_1904; }
Feuille Classeur::lire(std::size_t index, const Suivi& suivi) const {
    Grille<Cellule> grille;
    d_->parcourir(index, suivi, [&](std::uint64_t l, std::uint64_t c, Cellule&& v) { grille.poser(l, c, std::move(v)); });
    // `parcourir` has already thrown if the index was out of range, so the name can be taken
    // without another check.
    return {d_->noms[index], grille.finir()};
}

std::vector<std::vector<std::string>> Classeur::lire_textes(std::size_t index, const Suivi& suivi) const {
    Grille<std::string> grille;
    // Turns each cell into text as it arrives, so the typed values of the sheet are not held in
    // memory beside their text.
    d_->parcourir(index, suivi, [&](std::uint64_t l, std::uint64_t c, Cellule&& v) { grille.poser(l, c, texte(v)); });
    return grille.finir();
}

// ---------------------------------------------------------------- text form

namespace {

// A number as a spreadsheet shows it: a whole one with all its digits
// ("1000000000000000", never "1e+15"); any other rounded to 15 significant
// digits, as spreadsheets compute and show them, then in its shortest form:
// a price a formula made (=1.1*3, saved 3.3000000000000003) reads 3.3.
std::string texte_nombre(double v) {
    // Room for the longest whole number written out: the largest double has 309 digits.
    std::array<char, 400> tampon{};
    char* const debut = tampon.data();
    char* const fin_tampon = debut + tampon.size();
    const auto entier = [](double x) { return std::isfinite(x) && std::trunc(x) == x; };
    if (!entier(v) && std::isfinite(v)) {
        // One digit before the point and 14 after make the 15 significant digits. Reading them
        // back into `v` lets the shortest form be found below.
        char* const arrondi = std::to_chars(debut, fin_tampon, v, std::chars_format::scientific, 14).ptr;
        std::from_chars(debut, arrondi, v);
    }
    // Tested again because rounding can make the number whole: 2.9999999999999996 becomes 3 and is
    // written "3".
    char* const fin = entier(v) ? std::to_chars(debut, fin_tampon, v, std::chars_format::fixed, 0).ptr
                                : std::to_chars(debut, fin_tampon, v).ptr;
    std::string t(debut, fin);
    // Negative zero counts as whole and would be written with its sign.
    return t == "-0" ? "0" : t;
}

}  // namespace

std::string texte(const Cellule& cellule) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, double>) {
                return texte_nombre(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "VRAI" : "FAUX";
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                // A date without a time still gets one: 15 March 2023 reads "2023-03-15 00:00:00".
                return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
            } else if constexpr (std::is_same_v<T, QTime>) {
                return v.toString(QStringLiteral("HH:mm:ss")).toStdString();
            } else {
                // The remaining alternative is a cell error, given by its code. A type added to
                // `Cellule` would land here too, and needs a branch of its own.
                return v.code;
            }
        },
        cellule);
}

}  // namespace moteur::xlsx_lecture
