#pragma once
// The five list tabs of the dashboard, made in one place: the dashboard asks
// this factory for each page, so putting the real tabs in means changing
// fabriquer_onglet and nothing else.

#include <array>

class QTabWidget;
class QWidget;

namespace app {

class FenetrePrincipale;

enum class Onglet { factures, depenses, clients, catalogue, fournisseurs };

struct DefinitionOnglet {
    Onglet quel;
    const char* titre;  // the tab's title, translated when shown
    const char* nom;    // the page's object name
};

// In tab order.
inline constexpr std::array<DefinitionOnglet, 5> ONGLETS{{
    {Onglet::factures, "Factures et soumissions", "onglet_factures"},
    {Onglet::depenses, "Dépenses", "onglet_depenses"},
    {Onglet::clients, "Clients", "onglet_clients"},
    {Onglet::catalogue, "Catalogue", "onglet_catalogue"},
    {Onglet::fournisseurs, "Fournisseurs", "onglet_fournisseurs"},
}};

// A new page for the tab, owned by the caller; its rows are read when it is
// first shown (see montrer_onglet).
QWidget* fabriquer_onglet(const DefinitionOnglet& onglet, FenetrePrincipale& fenetre);

// Fills the page of tab `index` if its rows are not current.
void montrer_onglet(QTabWidget& onglets, int index);

// Every page's rows will be read again when it is next shown; the page shown
// now is read at once.
void perimer_onglets(QTabWidget& onglets);

}  // namespace app
