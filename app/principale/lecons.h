#pragma once
// The lessons the "Montrez-moi" menu offers: (lesson key, menu title), in
// menu order.

#include <array>
#include <utility>

namespace app {

inline constexpr std::array<std::pair<const char*, const char*>, 11> LECONS{{
    {"tout", "🌟 Tout de A à Z"},
    {"clients", "👤 Mes clients"},
    {"facture", "🧾 Ma première facture"},
    {"soumission", "📄 Les soumissions"},
    {"depenses", "🧰 Mes dépenses"},
    {"rapports", "📊 Les rapports et mon comptable"},
    {"fin_annee", "📆 La fin d'année"},
    {"sauvegardes", "💾 Mes sauvegardes"},
    {"parametres", "⚙ Le tour des Paramètres"},
    {"catalogue", "📦 Mon catalogue et mon stock"},
    {"aide", "🆘 Quand j'ai besoin d'aide"},
}};

}  // namespace app
