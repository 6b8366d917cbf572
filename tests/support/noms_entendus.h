#pragma once
// What a screen reader would get wrong in a shown window: every control the
// keyboard reaches must have a name in plain words, heard once in its window,
// that is not only a symbol nor read with one, and be in the tree the reader
// walks; and no text of that tree holds the marks that let a path wrap.

#include <QString>
#include <QStringList>

#include <set>

class QObject;

class QWidget;

namespace test::noms {

// The faults of `fenetre` as it shows now, one line each, prefixed by `ou`.
QStringList fautes(QWidget& fenetre, const QString& ou);

// The same on every page of every tab of `fenetre`, nested ones too, each
// brought forward in turn as the user would.
QStringList fautes_page_par_page(QWidget& fenetre, const QString& ou);

// The objects of the reader's tree under `racine`, the cells of tables aside.
std::set<const QObject*> arbre_entendu(QWidget& racine);

// Every text of the reader's tree under `racine` (names, descriptions,
// values, help), the cells of tables aside.
QStringList textes_entendus(QWidget& racine);

// Whether `nom` holds a pictograph or another symbol a reader says aloud.
bool porte_un_symbole(const QString& nom);

}  // namespace test::noms
