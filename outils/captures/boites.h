#pragma once
// The seam of the captures for the program's questions and messages: each
// box a window asks for is built and shown as the program shows it, saved as
// a PNG, then closed with the answer the capture chose.

#include "commun.h"

#include "app/commun/demandes.h"

#include <functional>
#include <vector>

namespace captures {

class BoitesCapturees : public app::Demandes {
public:
    // The box's answer: a position in its buttons.
    using Reponse = std::function<int(const app::Boite&)>;

    // The boxes go to `fichiers`, in the order they are asked; a box beyond
    // them is answered without being saved.
    BoitesCapturees(std::vector<fs::path> fichiers, Reponse reponse);
    ~BoitesCapturees() override;
    BoitesCapturees(const BoitesCapturees&) = delete;
    BoitesCapturees& operator=(const BoitesCapturees&) = delete;

    int boite(const app::Boite& b) override;
    // Folder and list choices, for a window that asks one before its box.
    QString dossier(QWidget*, const QString&, const QString&) override { return dossier_choisi; }
    QString fichier_a_ouvrir(QWidget*, const QString&, const QString&, const QString&) override { return fichier_choisi; }
    std::optional<QString> choisir_element(QWidget*, const QString&, const QString&, const QStringList& elements,
                                           int courant, bool) override;

    QString dossier_choisi;
    // The whole screen is saved, the window the box stands over with it.
    bool ecran_entier = false;
    QString fichier_choisi;
    // Every box that was to be saved was saved.
    bool ok() const { return ok_ && suivant_ == fichiers_.size(); }

private:
    std::vector<fs::path> fichiers_;
    Reponse reponse_;
    std::size_t suivant_ = 0;
    bool ok_ = true;
};

// The answer "Oui", or the first button when there is none.
int repondre_oui(const app::Boite& b);

}  // namespace captures
