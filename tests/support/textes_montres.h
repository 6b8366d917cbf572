#pragma once
// The texts a window shows, as the user reads them: what a help text may
// name and must find on screen.

#include <QString>
#include <QStringList>

class QWidget;

namespace test::montres {

// A text as the user reads it: tags and accelerator marks gone, spaces collapsed.
QString lu(const QString& texte);

// Every text a window shows: its title, buttons, labels, boxes, tabs, list
// entries, menus and their entries, wizard pages.
void recueillir(const QWidget& racine, QStringList& textes);

// The names of what a user acts on or looks for in a window, as the user
// reads them without their pictographs: buttons and boxes to tick, menus
// and their entries, tabs, group titles, the entries of drop-down lists, the
// labels of a form's rows and of a line's value, column headings, the
// window's title.
void commandes(const QWidget& racine, QStringList& noms);

}  // namespace test::montres
