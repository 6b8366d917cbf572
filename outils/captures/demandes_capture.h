#pragma once
// The seam of the captures: a dialog that a window runs modally is saved as
// a PNG, at the size it would open with, instead of waiting for a click.

#include "commun.h"

#include "app/commun/demandes.h"

#include <QDialog>

#include <utility>

namespace captures {

class DemandesCapture : public app::Demandes {
public:
    DemandesCapture(fs::path fichier, int reponse) : fichier_(std::move(fichier)), reponse_(reponse) {}
    int executer(QDialog& dialogue) override {
        // A dialog nobody sized opens at its preferred size.
        const QSize taille = dialogue.testAttribute(Qt::WA_Resized) ? dialogue.size() : dialogue.sizeHint();
        ok = enregistrer(dialogue, fichier_, taille);
        return reponse_;
    }
    bool ok = false;

private:
    fs::path fichier_;
    int reponse_;
};

}  // namespace captures
