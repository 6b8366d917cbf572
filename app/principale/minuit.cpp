// The day's change: a window left open past midnight shows the new day's
// figures, bands and periods without the user doing anything.

#include "fenetre_principale.h"

#include "app/commun/filet.h"

#include "moteur/commun/horloge.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace app {

namespace {

// Past midnight by this much, so the clock the rebuild reads is surely on
// the new day.
constexpr qint64 MARGE_MS = 1000;

// Calls `suite` once, from the event loop, after `cible` is hidden.
class ALaFermeture : public QObject {
public:
    ALaFermeture(QWidget* cible, QObject* contexte, std::function<void()> suite)
        : QObject(cible), contexte_(contexte), suite_(std::move(suite)) {
        cible->installEventFilter(this);
    }

    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj == parent() && ev->type() == QEvent::Hide) {
            // The caller that ran the modal window finishes first.
            QTimer::singleShot(0, contexte_, suite_);
            deleteLater();
        }
        return false;
    }

private:
    QObject* contexte_;
    std::function<void()> suite_;
};

}  // namespace

void FenetrePrincipale::armer_minuit() {
    if (minuteur_minuit_ == nullptr) {
        minuteur_minuit_ = new QTimer(this);
        minuteur_minuit_->setObjectName(QStringLiteral("minuteur_minuit"));
        minuteur_minuit_->setSingleShot(true);
        // A coarse timer may fire early by a twentieth of a day.
        minuteur_minuit_->setTimerType(Qt::PreciseTimer);
        connect(minuteur_minuit_, &QTimer::timeout, this, garde([this] { _passer_minuit(); }));
    }
    const QDateTime maintenant = moteur::horloge::maintenant();
    const QDateTime minuit(maintenant.date().addDays(1), QTime(0, 0));
    const qint64 attente = std::max<qint64>(maintenant.msecsTo(minuit), 0) + MARGE_MS;
    minuteur_minuit_->start(static_cast<int>(attente));
}

void FenetrePrincipale::_passer_minuit() {
    armer_minuit();
    if (moteur::horloge::aujourdhui() == jour_affiche_) return;
    // A window opened from the central area still runs over it: the area is
    // rebuilt once that window has closed and its caller has finished.
    if (QWidget* modale = QApplication::activeModalWidget()) {
        attendre_fermeture(modale);
        return;
    }
    rafraichir();
}

void FenetrePrincipale::attendre_fermeture(QWidget* modale) {
    if (modale_attendue_ == modale) return;
    modale_attendue_ = modale;
    new ALaFermeture(modale, this, garde([this] {
                         modale_attendue_ = nullptr;
                         _passer_minuit();
                     }));
}

void FenetrePrincipale::changeEvent(QEvent* ev) {
    QMainWindow::changeEvent(ev);
    if (ev->type() == QEvent::ActivationChange && isActiveWindow() &&
        moteur::horloge::aujourdhui() != jour_affiche_) {
        sous_filet([this] { _passer_minuit(); });
    }
}

}  // namespace app
