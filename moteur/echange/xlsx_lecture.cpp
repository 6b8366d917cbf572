#include "moteur/echange/xlsx_lecture.h"

#include <minizip/unzip.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace moteur::xlsx_lecture {

namespace {

constexpr std::uint64_t LIGNES_MAX = 1048576;
constexpr std::uint64_t COLONNES_MAX = 16384;
constexpr double SERIE_MAX = 2958466.0;  // 10000-01-01: past Excel's last date

std::string mo(std::uint64_t octets) { return std::to_string((octets + 1024 * 1024 - 1) / (1024 * 1024)); }

// ---------------------------------------------------------------- text helpers

std::string utf8(QStringView s) { return s.toString().toStdString(); }

// Strings of the package escape characters XML cannot carry as _xHHHH_.
QString sans_echappements(const QString& s) {
    if (!s.contains(QLatin1String("_x"))) return s;
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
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
            const qsizetype fin = code.indexOf(u'"', i + 1);
            if (fin < 0) return false;
            i = fin;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype fin = code.indexOf(u']', i + 1);
            if (fin < 0) return false;
            const QString dedans = code.mid(i + 1, fin - i - 1).toLower();
            if (!dedans.isEmpty() && dedans.count(dedans[0]) == dedans.size() &&
                (dedans[0] == u'h' || dedans[0] == u'm' || dedans[0] == u's'))
                return true;  // elapsed time: [h], [mm], [ss]
            i = fin;
        } else {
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
    if (!(serie >= 0.0) || serie >= SERIE_MAX) return std::nullopt;
    const auto secondes = static_cast<std::int64_t>(std::llround(serie * 86400.0));
    std::int64_t jours = secondes / 86400;
    const QTime heure = QTime(0, 0).addSecs(static_cast<int>(secondes % 86400));
    if (dates_1904) return QDateTime(QDate(1904, 1, 1).addDays(jours), heure, Qt::UTC);
    if (jours == 0) return heure;  // a time of day alone
    // The 1900 system counts a 29 February 1900 that never was.
    if (jours < 60) ++jours;
    return QDateTime(QDate(1899, 12, 30).addDays(jours), heure, Qt::UTC);
}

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
    std::uint64_t colonne = 0, ligne = 0;
    qsizetype i = 0;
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
    if (i != ref.size() || debut_chiffres == 0 || i == debut_chiffres) return std::nullopt;
    if (colonne > COLONNES_MAX || ligne == 0 || ligne > LIGNES_MAX) return std::nullopt;
    return std::make_pair(ligne, colonne);
}

std::optional<std::uint64_t> entier(QStringView s) {
    bool ok = false;
    const qulonglong v = s.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// The attribute of that local name in any namespace (r:id and its strict form).
QStringView attribut_qualifie(const QXmlStreamReader& xml, QLatin1String nom) {
    for (const auto& a : xml.attributes()) {
        if (a.name() == nom && !a.namespaceUri().isEmpty()) return a.value();
    }
    return {};
}

// "xl/worksheets/sheet1.xml" from a relationship target seen from `dossier`.
std::string resoudre(const std::string& dossier, const QString& cible) {
    QString chemin = cible.startsWith(u'/') ? cible.mid(1) : QString::fromStdString(dossier) + cible;
    QStringList morceaux;
    for (const QString& m : chemin.split(u'/', Qt::SkipEmptyParts)) {
        if (m == QLatin1String(".")) continue;
        if (m == QLatin1String("..")) {
            if (!morceaux.isEmpty()) morceaux.removeLast();
            continue;
        }
        morceaux.append(m);
    }
    return morceaux.join(u'/').toStdString();
}

std::string dossier_de(const std::string& partie) {
    const auto fin = partie.rfind('/');
    return fin == std::string::npos ? std::string() : partie.substr(0, fin + 1);
}

bool vrai_xml(QStringView v) { return v == QLatin1String("1") || v == QLatin1String("true"); }

struct Relation {
    QString id;
    QString type;
    std::string cible;
};

}  // namespace

// ---------------------------------------------------------------- the workbook

struct Classeur::Interne {
    std::string fichier;  // the file's name, for messages
    Limites limites;
    Zip zip;
    std::vector<std::string> noms;
    std::vector<std::string> parties;  // the sheets' parts, parallel to `noms`
    std::size_t active = 0;
    bool dates_1904 = false;
    std::vector<std::string> chaines;
    std::vector<bool> styles_de_date;

    [[noreturn]] void abime(const std::string& partie, const std::string& detail) const {
        throw ErreurClasseur("Le classeur « " + fichier + " » est abîmé : la partie « " + partie +
                             " » est illisible (" + detail + ").");
    }

    std::optional<QByteArray> extraire(const std::string& partie) const {
        void* z = zip.get();
        if (unzLocateFile(z, partie.c_str(), 2) != UNZ_OK) return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            abime(partie, "entrée d'archive invalide");
        const std::uint64_t limite = limites.octets_par_partie;
        auto trop_gros = [&] {
            throw ErreurClasseur("Le classeur « " + fichier + " » est trop volumineux : la partie « " + partie +
                                 " » dépasse " + mo(limite) + " Mo une fois décompressée.");
        };
        if (info.uncompressed_size > limite) trop_gros();
        if (unzOpenCurrentFile(z) != UNZ_OK) abime(partie, "compression inconnue ou chiffrée");
        QByteArray donnees;
        std::array<char, 65536> tampon{};
        for (;;) {
            const int n = unzReadCurrentFile(z, tampon.data(), static_cast<unsigned>(tampon.size()));
            if (n < 0) {
                unzCloseCurrentFile(z);
                abime(partie, "données compressées invalides");
            }
            if (n == 0) break;
            if (static_cast<std::uint64_t>(donnees.size()) + static_cast<std::uint64_t>(n) > limite) {
                unzCloseCurrentFile(z);
                trop_gros();
            }
            donnees.append(tampon.data(), n);
        }
        if (unzCloseCurrentFile(z) != UNZ_OK) abime(partie, "somme de contrôle incorrecte");
        return donnees;
    }

    QByteArray exiger(const std::string& partie) const {
        auto d = extraire(partie);
        if (!d) {
            throw ErreurClasseur("Le classeur « " + fichier + " » est incomplet : la partie « " + partie +
                                 " » est absente.");
        }
        return *d;
    }

    // The next token; a DTD (never in a workbook, and a door to entity
    // expansion) or malformed XML is refused.
    bool suivant(QXmlStreamReader& xml, const std::string& partie) const {
        const auto jeton = xml.readNext();
        if (jeton == QXmlStreamReader::DTD || jeton == QXmlStreamReader::EntityReference)
            abime(partie, "déclaration de type de document refusée");
        if (xml.hasError()) {
            abime(partie, "XML invalide à la ligne " + std::to_string(xml.lineNumber()) + " : " +
                              xml.errorString().toStdString());
        }
        return !xml.atEnd();
    }

    QString texte_element(QXmlStreamReader& xml, const std::string& partie) const {
        const QString t = xml.readElementText();
        if (xml.hasError()) abime(partie, "XML invalide : " + xml.errorString().toStdString());
        return t;
    }

    // Text of a string item (<si> or <is>): its runs joined, phonetic guides left out.
    std::string texte_riche(QXmlStreamReader& xml, const std::string& partie) const {
        const QString element = xml.name().toString();
        QString resultat;
        while (suivant(xml, partie)) {
            if (xml.isEndElement() && xml.name() == element) break;
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("rPh")) {
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("t")) {
                resultat += texte_element(xml, partie);
            }
        }
        return sans_echappements(resultat).toStdString();
    }

    // The relationships of a part, their targets resolved from the part's folder.
    std::vector<Relation> relations(const std::string& partie_rels, const std::string& dossier_source) const {
        std::vector<Relation> r;
        const auto donnees = extraire(partie_rels);
        if (!donnees) return r;
        QXmlStreamReader xml(*donnees);
        while (suivant(xml, partie_rels)) {
            if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship")) continue;
            const auto a = xml.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
            r.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                         resoudre(dossier_source, a.value(QLatin1String("Target")).toString())});
        }
        return r;
    }

    void lire_classeur() {
        std::string partie_classeur = "xl/workbook.xml";
        for (const auto& rel : relations("_rels/.rels", "")) {
            if (rel.type.endsWith(QLatin1String("/officeDocument"))) partie_classeur = rel.cible;
        }
        const std::string dossier = dossier_de(partie_classeur);
        std::map<QString, std::string> cibles;
        std::string partie_chaines = dossier + "sharedStrings.xml", partie_styles = dossier + "styles.xml";
        for (const auto& rel : relations(dossier + "_rels/" + partie_classeur.substr(dossier.size()) + ".rels", dossier)) {
            cibles[rel.id] = rel.cible;
            if (rel.type.endsWith(QLatin1String("/sharedStrings"))) partie_chaines = rel.cible;
            if (rel.type.endsWith(QLatin1String("/styles"))) partie_styles = rel.cible;
        }

        QXmlStreamReader xml(exiger(partie_classeur));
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
                parties.push_back(cible == cibles.end() ? std::string() : cible->second);
            }
        }
        if (noms.empty()) throw ErreurClasseur("Le classeur « " + fichier + " » ne contient aucune feuille.");
        active = onglet && *onglet < noms.size() ? static_cast<std::size_t>(*onglet) : 0;
        lire_chaines(partie_chaines);
        lire_styles(partie_styles);
    }

    void lire_chaines(const std::string& partie) {
        const auto donnees = extraire(partie);
        if (!donnees) return;
        QXmlStreamReader xml(*donnees);
        while (suivant(xml, partie)) {
            if (!xml.isStartElement() || xml.name() != QLatin1String("si")) continue;
            if (chaines.size() >= limites.cellules) {
                throw ErreurClasseur("Le classeur « " + fichier + " » contient trop de textes pour être lu.");
            }
            chaines.push_back(texte_riche(xml, partie));
        }
    }

    void lire_styles(const std::string& partie) {
        const auto donnees = extraire(partie);
        if (!donnees) return;
        std::map<std::uint64_t, bool> formats_de_date;
        QXmlStreamReader xml(*donnees);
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
                const std::uint64_t id = entier(a.value(QLatin1String("numFmtId"))).value_or(0);
                const auto perso = formats_de_date.find(id);
                styles_de_date.push_back(perso != formats_de_date.end() ? perso->second
                                                                        : id < 1000 && format_integre_de_date(static_cast<int>(id)));
            }
        }
    }

    Cellule valeur(QStringView type, const std::optional<QString>& v, const std::optional<std::string>& en_ligne,
                   std::optional<std::uint64_t> style, const std::string& partie) const {
        if (type == QLatin1String("inlineStr")) {
            if (en_ligne) return *en_ligne;
            return v ? Cellule(v->toStdString()) : Cellule();
        }
        if (!v) return {};
        if (type == QLatin1String("s")) {
            const auto index = entier(QStringView(*v).trimmed());
            if (!index || *index >= chaines.size()) abime(partie, "texte partagé inexistant");
            return chaines[static_cast<std::size_t>(*index)];
        }
        if (type == QLatin1String("str")) return sans_echappements(*v).toStdString();
        if (type == QLatin1String("b")) {
            const QString t = v->trimmed();
            if (t == QLatin1String("1") || t == QLatin1String("true")) return true;
            if (t == QLatin1String("0") || t == QLatin1String("false")) return false;
            return t.toStdString();
        }
        if (type == QLatin1String("e")) return ErreurCellule{v->toStdString()};
        if (type == QLatin1String("d")) {
            QDateTime moment = QDateTime::fromString(v->trimmed(), Qt::ISODate);
            if (!moment.isValid()) return v->toStdString();
            moment.setTimeSpec(Qt::UTC);
            return moment;
        }
        const auto n = nombre(*v);
        if (!n) return v->toStdString();
        const bool de_date = style && *style < styles_de_date.size() && styles_de_date[static_cast<std::size_t>(*style)];
        if (de_date) {
            if (auto date = date_excel(*n, dates_1904)) return *date;
        }
        return *n;
    }

    Feuille lire(std::size_t index) const {
        if (index >= noms.size()) throw std::out_of_range("feuille inexistante");
        Feuille feuille{noms[index], {}};
        const std::string& partie = parties[index];
        if (partie.empty()) abime("xl/workbook.xml", "feuille sans partie");
        struct Place {
            std::uint64_t ligne, colonne;
            Cellule valeur;
        };
        std::vector<Place> cellules;
        std::uint64_t derniere_ligne = 0, derniere_colonne = 0, octets_de_texte = 0;

        QXmlStreamReader xml(exiger(partie));
        std::uint64_t ligne = 0, colonne = 0;
        while (suivant(xml, partie)) {
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("row")) {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                const auto n = r.isEmpty() ? std::optional<std::uint64_t>(ligne + 1) : entier(r);
                if (!n || *n == 0 || *n > LIGNES_MAX) abime(partie, "numéro de ligne invalide");
                ligne = *n;
                colonne = 0;
                continue;
            }
            if (xml.name() != QLatin1String("c")) continue;
            const auto a = xml.attributes();
            const QStringView ref = a.value(QLatin1String("r"));
            if (ref.isEmpty()) {
                ligne = std::max<std::uint64_t>(ligne, 1);
                ++colonne;
                if (colonne > COLONNES_MAX) abime(partie, "colonne hors de la feuille");
            } else {
                const auto place = reference(ref);
                if (!place) abime(partie, "référence de cellule invalide « " + ref.toString().toStdString() + " »");
                std::tie(ligne, colonne) = *place;
            }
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
                    xml.skipCurrentElement();
                }
            }
            Cellule c = valeur(type, v, en_ligne, style, partie);
            if (std::holds_alternative<std::monostate>(c)) continue;
            if (cellules.size() >= limites.cellules) trop_grande(feuille.nom, ligne, colonne);
            // A shared string is copied into every cell that names it: bound the copies too.
            if (const auto* t = std::get_if<std::string>(&c)) octets_de_texte += t->size();
            if (octets_de_texte > limites.octets_par_partie) {
                throw ErreurClasseur("La feuille « " + feuille.nom + " » du classeur « " + fichier +
                                     " » contient trop de texte pour être lue.");
            }
            derniere_ligne = std::max(derniere_ligne, ligne);
            derniere_colonne = std::max(derniere_colonne, colonne);
            cellules.push_back({ligne, colonne, std::move(c)});
        }
        if (derniere_ligne * derniere_colonne > limites.cellules)
            trop_grande(feuille.nom, derniere_ligne, derniere_colonne);
        feuille.lignes.assign(static_cast<std::size_t>(derniere_ligne),
                              std::vector<Cellule>(static_cast<std::size_t>(derniere_colonne)));
        for (auto& p : cellules) feuille.lignes[p.ligne - 1][p.colonne - 1] = std::move(p.valeur);
        return feuille;
    }

    [[noreturn]] void trop_grande(const std::string& nom, std::uint64_t lignes, std::uint64_t colonnes) const {
        throw ErreurClasseur("La feuille « " + nom + " » du classeur « " + fichier +
                             " » est trop grande pour être lue (" + std::to_string(lignes) + " lignes sur " +
                             std::to_string(colonnes) + " colonnes).");
    }
};

Classeur::Classeur(const fs::path& chemin, Limites limites) : d_(std::make_unique<Interne>()) {
    d_->fichier = chemin.filename().string();
    d_->limites = limites;
    if (!std::ifstream(chemin, std::ios::binary)) {
        throw ErreurClasseur("Impossible de lire le fichier « " + d_->fichier + " ».");
    }
    d_->zip.reset(unzOpen64(chemin.c_str()));
    if (!d_->zip) {
        throw ErreurClasseur("Le fichier « " + d_->fichier + " » n'est pas un classeur Excel (.xlsx) valide.");
    }
    d_->lire_classeur();
}

Classeur::~Classeur() = default;
Classeur::Classeur(Classeur&&) noexcept = default;
Classeur& Classeur::operator=(Classeur&&) noexcept = default;

const std::vector<std::string>& Classeur::feuilles() const { return d_->noms; }
std::size_t Classeur::active() const { return d_->active; }
bool Classeur::dates_1904() const { return d_->dates_1904; }
Feuille Classeur::lire(std::size_t index) const { return d_->lire(index); }

// ---------------------------------------------------------------- text form

std::string texte(const Cellule& cellule) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, double>) {
                // A whole number keeps all its digits ("1000000000000000",
                // never "1e+15"); other numbers take their shortest form.
                const bool entier = std::isfinite(v) && std::trunc(v) == v;
                std::array<char, 400> tampon{};
                const auto fin = entier ? std::to_chars(tampon.data(), tampon.data() + tampon.size(), v,
                                                        std::chars_format::fixed, 0)
                                              .ptr
                                        : std::to_chars(tampon.data(), tampon.data() + tampon.size(), v).ptr;
                std::string t(tampon.data(), fin);
                return t == "-0" ? "0" : t;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "VRAI" : "FAUX";
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
            } else if constexpr (std::is_same_v<T, QTime>) {
                return v.toString(QStringLiteral("HH:mm:ss")).toStdString();
            } else {
                return v.code;
            }
        },
        cellule);
}

}  // namespace moteur::xlsx_lecture
