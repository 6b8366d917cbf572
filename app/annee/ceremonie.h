#pragma once
// The year-end closing ceremony: a period dialog that says what closing
// means, an explanation with what the period holds, a last confirmation, then
// the closing, the dashboard rebuilt and the accountant's package offered.

#include "app/rapports/travail.h"

#include <QLineEdit>
#include <QString>

#include <functional>
#include <string>

#ifndef Q_MOC_RUN
#include "moteur/documents/fermeture.h"
#endif

namespace app::annee {

class DialogueFermerAnnee : public rapports::DialoguePeriode {
public:
    DialogueFermerAnnee(const moteur::fermeture::Periode& suggestion, QWidget* parent = nullptr);
    QLineEdit* note() const { return note_; }

private:
    QLineEdit* note_;
};

// The explanation of step 2 for the period's figures; `pas_finie` when the
// period's last day is not past yet.
QString texte_comprendre(const std::string& du, const std::string& au, const moteur::fermeture::ChiffresPeriode& c,
                         bool pas_finie = false);

// What the ceremony needs of the main window.
struct ContexteAnnee {
    QWidget* parent = nullptr;
    std::function<moteur::bd::Connexion&()> conn;
    std::function<void()> rafraichir;
    std::function<void(const QString& du, const QString& au)> paquet;
};

void fermer_annee(const ContexteAnnee& ctx);

}  // namespace app::annee
