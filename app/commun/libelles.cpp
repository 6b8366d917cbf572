/*
 * Turns stored codes into translated words and builds the labels that mark required fields.
 * Article kinds, natures and frequencies share one linear search over a small table, while
 * document kinds are tested directly. Tables are rebuilt at each call and nothing is kept in
 * between, so the words follow the translator installed at that moment.
 */
#include "libelles.h"

#include "style.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

namespace app::libelles {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("app::libelles", texte); }

// The word of a code in a table; an unknown code (a newer base, a hand edit)
// shows as it is rather than as nothing.
QString mot(const std::vector<Libelle>& table, const std::string& code) {
    // Compares the characters, not the pointers, and respects case: "quinzaine" gives "Aux 2
    // semaines", "Quinzaine" comes back unchanged.
    for (const Libelle& l : table)
        if (code == l.code) return l.texte;
    return QString::fromStdString(code);
}

}  // namespace

std::vector<Libelle> types_article() {
    return {{"service", tr("Service")}, {"bien", tr("Bien")}, {"texte", tr("Texte")}};
}

QString type_article(const std::string& code) { return mot(types_article(), code); }

QString nature(const std::string& code) {
    return mot({{"taxable", tr("Taxable")}, {"detaxee", tr("Détaxée")}, {"exoneree", tr("Exonérée")}}, code);
}

std::vector<Libelle> frequences() {
    return {{"hebdomadaire", tr("Hebdomadaire")},
            {"quinzaine", tr("Aux 2 semaines")},
            {"mensuelle", tr("Mensuelle")},
            {"trimestrielle", tr("Trimestrielle")},
            {"annuelle", tr("Annuelle")}};
}

QString frequence(const std::string& code) { return mot(frequences(), code); }

QString type_document(const std::string& code) {
    if (code == "soumission") return tr("Soumission");
    if (code == "note_credit") return tr("Note de crédit");
    return tr("Facture");
}

// Repeats the codes of `frequences`: one added there but not here would show raw in this form.
QString frequence_masculin(const std::string& code) {
    return mot({{"hebdomadaire", tr("hebdomadaire")},
                {"quinzaine", tr("aux 2 semaines")},
                {"mensuelle", tr("mensuel")},
                {"trimestrielle", tr("trimestriel")},
                {"annuelle", tr("annuel")}},
               code);
}

std::vector<Libelle> bases_taxe() {
    return {{"sous_total", tr("Sur le sous-total")},
            {"sous_total_plus_taxes_avant", tr("Sous-total + taxes précédentes (cascade)")}};
}

// Appends without clearing, so a second call on the same list doubles its entries. The code is
// stored as a QString, the type to search or read the item data with.
void remplir(QComboBox* liste, const std::vector<Libelle>& libelles) {
    for (const Libelle& l : libelles) liste->addItem(l.texte, QString::fromLatin1(l.code));
}

QString marque_obligatoire() { return QStringLiteral("<span style='color:#B42318'>*</span>"); }

QLabel* obligatoire(const QString& nom, QWidget* champ) {
    // The name is escaped because the mark makes the label rich text: "Nom & adresse" must become
    // "Nom &amp; adresse". `champ` is dereferenced, so it can't be null.
    auto* l = new QLabel(nom.toHtmlEscaped() + QStringLiteral(" ") + marque_obligatoire(), champ->parentWidget());
    l->setTextFormat(Qt::RichText);
    l->setBuddy(champ);
    // Takes the name unescaped, since a screen reader would read out the entities.
    champ->setAccessibleName(tr("%1 (obligatoire)").arg(nom));
    return l;
}

QLabel* legende_obligatoire(QWidget* parent) {
    auto* l = new QLabel(marque_obligatoire() + QStringLiteral(" ") + tr("champ obligatoire"), parent);
    l->setObjectName(QStringLiteral("legende_obligatoire"));
    l->setTextFormat(Qt::RichText);
    // Greys the words only: the mark's own span keeps it red.
    l->setStyleSheet(QStringLiteral("color:#475569;") + style::police(style::NOTE));
    return l;
}

QLabel* paragraphe(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace app::libelles
