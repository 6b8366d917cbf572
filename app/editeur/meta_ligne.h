#pragma once
// The record a grid line carries on its Description cell under ROLE_META:
// the catalogue article, the line kind and the tax nature.

#include "editeur_facture.h"

#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <cstdint>
#include <optional>
#include <string>

namespace app::editeur {

struct MetaLigne {
    std::optional<std::int64_t> article_id;
    std::string type_ligne = "service";
    std::string nature = "taxable";
};

// A record as the cell holds it; none reads as (no article, service, taxable).
inline MetaLigne meta_de_donnees(const QVariant& donnees) {
    MetaLigne m;
    const QStringList v = donnees.toStringList();
    if (v.size() != 3) return m;
    bool ok = false;
    const qlonglong id = v[0].toLongLong(&ok);
    if (ok) m.article_id = id;
    m.type_ligne = v[1].toStdString();
    m.nature = v[2].toStdString();
    return m;
}

// A cell without a record reads as (no article, service, taxable).
inline MetaLigne meta_de(const QTableWidgetItem* desc) {
    return desc == nullptr ? MetaLigne{} : meta_de_donnees(desc->data(ROLE_META));
}

// The Description column shows each line's nature mark after its text, as
// the printed document does; the mark is never part of the text.
void montrer_natures(QTableWidget* table);
// What a Description cell shows: its text and its nature's mark.
QString description_affichee(const QModelIndex& index);

inline void poser_meta(QTableWidgetItem* desc, const MetaLigne& m) {
    desc->setData(ROLE_META, QStringList{m.article_id ? QString::number(*m.article_id) : QString(),
                                         QString::fromStdString(m.type_ligne), QString::fromStdString(m.nature)});
}

}  // namespace app::editeur
