/*
 * Opens an .xlsx file as a zip archive and turns its XML parts into sheets of cells that tests can
 * query by reference. The ClasseurLu constructor does the parsing: it loads the shared strings and
 * the cell styles first, because a cell stores only indexes into them, then follows the workbook's
 * sheet list to each sheet's part. The accessors afterwards work on the maps built then and never
 * go back to the file. An absent cell reads as an empty one, while an unknown sheet name or a file
 * that cannot be opened throws.
 */
#include "classeur_lu.h"

#include <minizip/unzip.h>

#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <regex>
#include <stdexcept>

namespace test {

namespace {

// Lets a unique_ptr own the archive handle, so it is closed even when parsing throws halfway.
struct FermeZip {
    void operator()(void* z) const { unzClose(z); }
};

// An entry that is not in the archive gives an empty string, which the parsers turn into an empty
// result; one that is there but cannot be read throws.
std::string lire_entree(unzFile zip, const std::string& nom) {
    if (unzLocateFile(zip, nom.c_str(), 0) != UNZ_OK) return {};
    if (unzOpenCurrentFile(zip) != UNZ_OK) throw std::runtime_error("entrée illisible : " + nom);
    std::string contenu;
    char tampon[16384];
    int lu = 0;
    while ((lu = unzReadCurrentFile(zip, tampon, sizeof tampon)) > 0) contenu.append(tampon, static_cast<std::size_t>(lu));
    unzCloseCurrentFile(zip);
    // The loop ends on 0 at the end of the entry and on a negative value for an error, so a
    // partial read is refused here, once the entry is closed.
    if (lu < 0) throw std::runtime_error("entrée illisible : " + nom);
    return contenu;
}

std::string attribut(const QXmlStreamReader& x, const char* nom) {
    return x.attributes().value(QString::fromLatin1(nom)).toString().toStdString();
}

// A number as the file stores it, whatever the process locale.
double nombre_xml(const std::string& texte) { return QString::fromStdString(texte).toDouble(); }

// "FFB45309" -> "B45309".
std::string rgb(const std::string& argb) { return argb.size() == 8 ? argb.substr(2) : argb; }

// The position in the result is the index cells refer to, so an empty "si" must still take a slot.
// Rich text splits one string over several "t" runs, which are joined.
std::vector<std::string> chaines_partagees(const std::string& xml) {
    std::vector<std::string> chaines;
    QXmlStreamReader x(QByteArray::fromStdString(xml));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si")) chaines.emplace_back();
        if (x.isStartElement() && x.name() == QLatin1String("t"))
            chaines.back() += x.readElementText().toStdString();
    }
    return chaines;
}

// Returns one resolved style per "xf" of cellXfs, in file order, since a cell's "s" attribute is
// an index into that list. Fonts, fills and borders come earlier in the part, so they are already
// collected when an xf refers to them.
std::vector<StyleLu> styles(const std::string& xml) {
    // Built-in formats have no numFmt element in the file, so those known here are seeded; another
    // undeclared id yields an empty format.
    std::map<int, std::string> formats{{0, "General"}, {2, "0.00"}, {4, "#,##0.00"}};
    std::vector<StyleLu> polices, remplissages, bordures, xfs;
    QXmlStreamReader x(QByteArray::fromStdString(xml));
    std::string section;
    bool dans_bas = false;
    while (!x.atEnd()) {
        x.readNext();
        // Each side of a border can hold a "color" element; the flag keeps only the one nested in
        // "bottom".
        if (x.isEndElement() && x.name() == QLatin1String("bottom")) dans_bas = false;
        if (!x.isStartElement()) continue;
        const std::string nom = x.name().toString().toStdString();
        // cellStyleXfs is recognised although no branch handles it: its "xf" elements would
        // otherwise be mistaken for cell styles and shift every index.
        if (nom == "fonts" || nom == "fills" || nom == "borders" || nom == "cellXfs" || nom == "cellStyleXfs") {
            section = nom;
        } else if (nom == "numFmt") {
            formats[std::stoi(attribut(x, "numFmtId"))] = attribut(x, "formatCode");
        } else if (section == "fonts") {
            if (nom == "font") polices.emplace_back();
            else if (nom == "b") polices.back().gras = true;
            else if (nom == "i") polices.back().italique = true;
            else if (nom == "sz") polices.back().taille = nombre_xml(attribut(x, "val"));
            else if (nom == "name") polices.back().police = attribut(x, "val");
            else if (nom == "color") polices.back().couleur = rgb(attribut(x, "rgb"));
        } else if (section == "fills") {
            if (nom == "fill") remplissages.emplace_back();
            else if (nom == "fgColor") remplissages.back().fond = rgb(attribut(x, "rgb"));
        } else if (section == "borders") {
            if (nom == "border") bordures.emplace_back();
            else if (nom == "bottom") {
                bordures.back().bordure_bas = attribut(x, "style");
                dans_bas = true;
            } else if (nom == "color" && dans_bas) {
                bordures.back().couleur_bordure = rgb(attribut(x, "rgb"));
            }
        } else if (section == "cellXfs") {
            if (nom == "xf") {
                // The font entry is the starting copy, carrying name, size, weight and colour;
                // fill, border and format are then laid over it.
                StyleLu s = polices.at(std::stoul(attribut(x, "fontId")));
                s.fond = remplissages.at(std::stoul(attribut(x, "fillId"))).fond;
                const StyleLu& b = bordures.at(std::stoul(attribut(x, "borderId")));
                s.bordure_bas = b.bordure_bas;
                s.couleur_bordure = b.couleur_bordure;
                s.format = formats[std::stoi(attribut(x, "numFmtId"))];
                xfs.push_back(s);
            } else if (nom == "alignment") {
                xfs.back().alignement = attribut(x, "horizontal");
            }
        }
    }
    return xfs;
}

FeuilleLue lire_feuille(const std::string& nom, const std::string& xml, const std::vector<std::string>& chaines,
                   const std::vector<StyleLu>& xfs) {
    FeuilleLue f;
    f.nom = nom;
    QXmlStreamReader x(QByteArray::fromStdString(xml));
    CelluleLue* c = nullptr;
    std::string type;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        const std::string element = x.name().toString().toStdString();
        if (element == "col") {
            const int de = std::stoi(attribut(x, "min")), a = std::stoi(attribut(x, "max"));
            // One "col" element covers a range: min 2 and max 4 set columns 2, 3 and 4.
            for (int i = de; i <= a; ++i) f.largeurs_brutes[i] = nombre_xml(attribut(x, "width"));
        } else if (element == "c") {
            // Points into a std::map, whose elements do not move on later insertions; the "f" and
            // "v" elements that follow belong to this cell.
            c = &f.cellules[attribut(x, "r")];
            c->presente = true;
            const std::string s = attribut(x, "s");
            // A cell without an "s" attribute uses style 0.
            c->style = xfs.at(s.empty() ? 0 : std::stoul(s));
            type = attribut(x, "t");
        } else if (element == "f" && c) {
            c->formule = "=" + x.readElementText().toStdString();
        } else if (element == "v" && c) {
            const std::string v = x.readElementText().toStdString();
            // "s" holds an index into the shared strings and "str" a formula's text result; other
            // values are taken as numbers, with the stored digits kept in texte for exact checks.
            if (type == "s") {
                c->texte = chaines.at(std::stoul(v));
            } else if (type == "str") {
                c->texte = v;
            } else {
                c->texte = v;
                c->numerique = true;
                c->nombre = nombre_xml(v);
            }
        }
    }
    return f;
}

}  // namespace

// Letters are read as base 26 with A as 1, so AB gives 1 * 26 + 2 = 28. Capitals are expected, and
// a reference without a row number makes stoi throw.
std::pair<int, int> position_cellule(const std::string& ref) {
    int col = 0;
    std::size_t i = 0;
    for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i) col = col * 26 + (ref[i] - 'A' + 1);
    return {std::stoi(ref.substr(i)), col};
}

// The shared empty cell lets callers chain on any reference without adding it to the map; its
// `presente` stays false.
const CelluleLue& FeuilleLue::cellule(const std::string& ref) const {
    static const CelluleLue absente;
    const auto it = cellules.find(ref);
    return it == cellules.end() ? absente : it->second;
}

// A cell that only carries a style is empty; a numeric 0 is not.
bool FeuilleLue::vide(const std::string& ref) const {
    const CelluleLue& c = cellule(ref);
    return !c.numerique && c.texte.empty() && c.formule.empty();
}

// A width of 20 is stored as 145 / 7, about 20.714; the inverse gives back 20, and rounding to
// hundredths absorbs the decimals lost in storage.
double FeuilleLue::largeur(int colonne) const {
    const auto it = largeurs_brutes.find(colonne);
    if (it == largeurs_brutes.end()) return 0;
    // The writer stores (pixels + 5) / 7 for a width given in characters.
    return std::round((it->second * 7 - 5) / 7 * 100) / 100;
}

// The map sorts references as text, A10 before A2 and AA1 before B1, hence the sort on row and
// column numbers.
std::vector<std::string> FeuilleLue::references() const {
    std::vector<std::pair<std::pair<int, int>, std::string>> tri;
    for (const auto& [ref, c] : cellules)
        if (!vide(ref)) tri.push_back({position_cellule(ref), ref});
    std::sort(tri.begin(), tri.end());
    std::vector<std::string> refs;
    for (const auto& [pos, ref] : tri) refs.push_back(ref);
    return refs;
}

// A formula takes precedence over its cached result and keeps its own "=", so C4 holding =A4*2
// gives "C4==A4*2".
std::vector<std::string> FeuilleLue::rangee(int ligne) const {
    std::vector<std::string> r;
    for (const std::string& ref : references()) {
        if (position_cellule(ref).first != ligne) continue;
        const CelluleLue& c = cellule(ref);
        r.push_back(ref + "=" + (c.formule.empty() ? c.texte : c.formule));
    }
    return r;
}

// Styled but empty cells do not count; a sheet with no content gives 0.
int FeuilleLue::derniere_ligne() const {
    int derniere = 0;
    for (const std::string& ref : references()) derniere = std::max(derniere, position_cellule(ref).first);
    return derniere;
}

ClasseurLu::ClasseurLu(const std::filesystem::path& chemin) {
    std::unique_ptr<void, FermeZip> zip(unzOpen64(chemin.c_str()));
    if (!zip) throw std::runtime_error("classeur illisible : " + chemin.string());
    const std::vector<std::string> chaines = chaines_partagees(lire_entree(zip.get(), "xl/sharedStrings.xml"));
    const std::vector<StyleLu> xfs = styles(lire_entree(zip.get(), "xl/styles.xml"));

    // The workbook names each sheet with a relationship id, and this map leads from that id to the
    // sheet's part.
    std::map<std::string, std::string> cibles;
    QXmlStreamReader rels(QByteArray::fromStdString(lire_entree(zip.get(), "xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
            cibles[attribut(rels, "Id")] = attribut(rels, "Target");
    }
    QXmlStreamReader wb(QByteArray::fromStdString(lire_entree(zip.get(), "xl/workbook.xml")));
    while (!wb.atEnd()) {
        wb.readNext();
        if (!wb.isStartElement() || wb.name() != QLatin1String("sheet")) continue;
        const std::string nom = attribut(wb, "name");
        // The id attribute is looked up by namespace, so the prefix the file chose for it does not
        // matter.
        const std::string cible = cibles.at(wb.attributes().value(QStringLiteral(
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships"), QStringLiteral("id")).toString().toStdString());
        // Targets are taken relative to xl/, so worksheets/sheet1.xml is read from
        // xl/worksheets/sheet1.xml.
        feuilles_.push_back(lire_feuille(nom, lire_entree(zip.get(), "xl/" + cible), chaines, xfs));
    }
}

std::vector<std::string> ClasseurLu::onglets() const {
    std::vector<std::string> noms;
    for (const FeuilleLue& f : feuilles_) noms.push_back(f.nom);
    return noms;
}

// The reference points into this workbook and is valid only as long as it lives.
const FeuilleLue& ClasseurLu::feuille(const std::string& nom) const {
    for (const FeuilleLue& f : feuilles_)
        if (f.nom == nom) return f;
    throw std::runtime_error("onglet absent : " + nom);
}

// `vus` is added to, not reset, so the caller sets its starting value; a test can use it to make
// sure that an empty result did not come from finding no figures.
std::vector<std::string> argent_hors_du_cent(const ClasseurLu& classeur, const std::string& format, int& vus) {
    // Matches the stored text rather than the double: 12, -3.5 and 12.34 pass, while 12.345 or an
    // exponent form such as 1E-3 is reported.
    const std::regex au_cent("^-?[0-9]+([.][0-9]{1,2})?$");
    std::vector<std::string> fautes;
    for (const std::string& onglet : classeur.onglets()) {
        const FeuilleLue& f = classeur.feuille(onglet);
        for (const std::string& ref : f.references()) {
            const CelluleLue& cellule = f.cellule(ref);
            if (!cellule.numerique || cellule.style.format != format) continue;
            ++vus;
            if (!std::regex_match(cellule.texte, au_cent)) fautes.push_back(onglet + " " + ref + " = " + cellule.texte);
        }
    }
    return fautes;
}

}  // namespace test
