/*
 * Drives a QProgressDialog whose bar counts in thousandths. The constructor puts the box up, each
 * count told may move the bar and answers whether to go on, and fermer destroys the box. Counts
 * told after that answer true, so closing the box does not stop the work.
 */
#include "progression.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace app {

namespace {
constexpr int MILLE = 1000;
}  // namespace

Progression::Progression(QWidget* parent, const QString& nom, const QString& titre, const QString& message)
    : boite_(std::make_unique<QProgressDialog>(message, QCoreApplication::translate("Progression", "Annuler"), 0, MILLE,
                                               parent)) {
    boite_->setObjectName(nom);
    boite_->setWindowTitle(titre);
    boite_->setWindowModality(Qt::WindowModal);
    // On reaching its maximum the dialog would otherwise reset and hide itself; here it stays
    // until fermer.
    boite_->setAutoReset(false);
    boite_->setAutoClose(false);
    boite_->setMinimumDuration(0);
    boite_->setValue(0);
    // Up before the work starts, whatever waits in the event queue.
    boite_->show();
    QCoreApplication::processEvents();
}

Progression::~Progression() { fermer(); }

bool Progression::operator()(std::uint64_t fait, std::uint64_t total) {
    if (!boite_) return true;
    // 7 of 20 gives 350, a count past the total gives 1000, and a total of zero gives 0.
    const int millieme = total == 0 ? 0 : static_cast<int>(std::min(fait, total) * MILLE / total);
    // Setting the value of a modal box lets the events through.
    if (millieme != millieme_) {
        millieme_ = millieme;
        boite_->setValue(millieme);
    }
    return !boite_->wasCanceled();
}

moteur::Suivi Progression::suivi() {
    return [this](std::uint64_t fait, std::uint64_t total) { return (*this)(fait, total); };
}

void Progression::fermer() noexcept {
    if (!boite_) return;
    boite_->hide();
    boite_.reset();
}

}  // namespace app
