#pragma once
// Running a recurring template now, as the dashboard and the recurring
// invoices window offer it: the question "Préparer cette facture
// récurrente?", then either a new draft (committed) or a new draft issued at
// once. A refused issue takes back the draft and the template's next date
// before its warning.

#include <cstdint>
#include <functional>

class QWidget;

namespace moteur::bd {
class Connexion;
}

namespace app::parametres {

struct ExecutionRecurrente {
    enum class Issue { annulee, brouillon, emise, refusee };
    Issue issue = Issue::annulee;
    // The new draft's id, for "brouillon".
    std::int64_t brouillon = 0;
};

// Asks, runs and commits; after an issue it shows "Facture … émise." once
// `avant_annonce` (the caller's refresh) has run.
ExecutionRecurrente executer_recurrente(QWidget* parent, moteur::bd::Connexion& conn, std::int64_t modele,
                                        const std::function<void()>& avant_annonce = {});

}  // namespace app::parametres
