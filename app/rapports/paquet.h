#pragma once
// The year-end package for the accountant, from the Rapports menu (a period
// dialog first) or right after a closing (for exactly the period closed),
// written under a window-modal progress display without a cancel button.

#include "travail.h"

#include <QString>

#include <optional>

#ifndef Q_MOC_RUN
#include "moteur/documents/fermeture.h"
#include "moteur/rapports/paquet_comptable.h"
#endif

namespace app::rapports {

// The period to package, under one line saying what the package holds and
// the folder `ou` where it goes.
class DialoguePeriodePaquet : public DialoguePeriode {
public:
    DialoguePeriodePaquet(const moteur::fermeture::Periode& suggestion, const std::filesystem::path& ou,
                          QWidget* parent = nullptr);
};

// The closed year with the latest end, else the last completed fiscal year.
moteur::fermeture::Periode periode_paquet_suggeree(moteur::bd::Connexion& conn);

// The whole action. `ecrire_pdf` draws one stored document as a PDF.
void paquet_comptable(QWidget* parent, moteur::bd::Connexion& conn, const std::optional<QString>& du,
                      const std::optional<QString>& au, const moteur::paquet_comptable::EcrirePdf& ecrire_pdf);

}  // namespace app::rapports
