#pragma once
// Before data of another program version are touched: which version is
// left, which comes, what was recognised, and that a safety copy comes first.

#include <QDialog>

#ifndef Q_MOC_RUN
#include "moteur/demarrage/demarrage.h"

#include <string>
#endif

namespace app::demarrage {

class DialogueMiseAJour : public QDialog {
public:
    DialogueMiseAJour(const moteur::demarrage::Analyse& info, const std::string& version_courante,
                      QWidget* parent = nullptr);

    // The message as shown.
    static QString message(const moteur::demarrage::Analyse& info, const std::string& version_courante);
};

}  // namespace app::demarrage
