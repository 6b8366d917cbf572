/*
 * Answers the program's boxes by callback: while file names remain, a box is first shown, then
 * saved and closed by a timer queued before it opens.
 */
#include "boites.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <algorithm>

namespace captures {

BoitesCapturees::BoitesCapturees(std::vector<fs::path> fichiers, Reponse reponse)
    : fichiers_(std::move(fichiers)), reponse_(std::move(reponse)) {
    app::installer_demandes(this);
}

BoitesCapturees::~BoitesCapturees() { app::reinitialiser_demandes(); }

int BoitesCapturees::boite(const app::Boite& b) {
    if (suivant_ >= fichiers_.size()) return reponse_(b);
    const fs::path fichier = fichiers_[suivant_++];
    // Once the box runs: saved as it shows, then closed.
    QTimer::singleShot(0, qApp, [this, fichier] {
        auto* boite = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (boite == nullptr) {
            ok_ = false;
            return;
        }
        // The save stands before ok_ in the test, so an earlier failure sticks without keeping
        // later boxes from being saved.
        ok_ = (ecran_entier ? enregistrer_ecran(fichier) : enregistrer(*boite, fichier, boite->sizeHint())) && ok_;
        boite->done(QDialog::Rejected);
    });
    app::Demandes::boite(b);
    // The result of the closed box is dropped; the callback alone picks the button.
    return reponse_(b);
}

std::optional<QString> BoitesCapturees::choisir_element(QWidget*, const QString&, const QString&,
                                                        const QStringList& elements, int courant, bool) {
    // With three elements, 0 to 2 pick one, while -1 or 3 gives no choice.
    if (courant < 0 || courant >= elements.size()) return std::nullopt;
    return elements.at(courant);
}

int repondre_oui(const app::Boite& b) { return std::max(b.position(QMessageBox::Yes), 0); }

}  // namespace captures
