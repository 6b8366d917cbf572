/*
 * Shows a wait cursor at once and a modal box after a delay, while work runs on the graphical
 * thread. entrer notes the active window, sets the cursor and starts the timer; the timer can fire
 * only when events are processed, which avancer does as the work tells its counts. A cancel from
 * the box only raises annulee_, and avancer passes it on to the work. sortir undoes what entrer
 * did, and running it twice does no harm.
 */
#include "patience.h"

#include "style.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace app::style {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("Patience", texte); }

constexpr std::uint64_t MILLE = 1000;
constexpr int MARGE_TEXTE = 26;

QString avec_sablier(const QString& message) { return QStringLiteral("⏳  ") + message; }

// Thousandths done, rounded down: 1 of 3 gives 333. A total of zero gives 0 rather than a division
// by zero. avancer brings fait down to total beforehand, which keeps the result within the bar's
// range.
int millieme(std::uint64_t fait, std::uint64_t total) { return total == 0 ? 0 : static_cast<int>(fait * MILLE / total); }

}  // namespace

// The box: the message, then the bar once a count is known, then "Annuler"
// where the work can stop. Escape and the window's own close cancel where
// it can, and do nothing elsewhere: the box goes when the work is over.
class Patience::Boite : public QDialog {
public:
    Boite(QWidget* parent, const QString& message, std::function<void()> si_annule)
        : QDialog(parent), si_annule_(std::move(si_annule)) {
        setObjectName(QStringLiteral("patience"));
        setWindowFlag(Qt::FramelessWindowHint, true);
        setModal(true);
        auto* colonne = new QVBoxLayout(this);
        libelle = new QLabel(avec_sablier(message), this);
        libelle->setStyleSheet(police(FORT) + QStringLiteral(";padding:18px 26px"));
        colonne->addWidget(libelle);
        barre = new QProgressBar(this);
        barre->setObjectName(QStringLiteral("barre"));
        barre->setRange(0, static_cast<int>(MILLE));
        // The count beside the bar, not over it: drawn on the bar, it
        // straddles the edge between its two colours.
        barre->setTextVisible(false);
        // Bar and count stay hidden until montrer_compte has a first count to show.
        barre->hide();
        compte = new QLabel(this);
        compte->setObjectName(QStringLiteral("compte"));
        compte->hide();
        auto* rangee_barre = new QHBoxLayout;
        rangee_barre->addWidget(barre, 1);
        rangee_barre->addWidget(compte);
        auto* sous_le_texte = new QVBoxLayout;
        sous_le_texte->setContentsMargins(MARGE_TEXTE, 0, MARGE_TEXTE, 0);
        sous_le_texte->addLayout(rangee_barre);
        if (si_annule_) {
            annuler = new QPushButton(tr("Annuler"), this);
            annuler->setObjectName(QStringLiteral("b_annuler"));
            // A dialog's push buttons answer Enter by default; a stray Enter must not cancel the
            // work.
            annuler->setAutoDefault(false);
            connect(annuler, &QPushButton::clicked, this, [this] { si_annule_(); });
            auto* rangee = new QHBoxLayout;
            rangee->addStretch(1);
            rangee->addWidget(annuler);
            sous_le_texte->addLayout(rangee);
        }
        colonne->addLayout(sous_le_texte);
        setStyleSheet(QStringLiteral("QDialog{background:white;border:2px solid ") + QLatin1String(ACCENT) +
                      QStringLiteral(";border-radius:8px}"));
    }

    QLabel* libelle;
    QProgressBar* barre;
    QLabel* compte;
    QPushButton* annuler = nullptr;

protected:
    // QDialog::reject is not called, so the box stays up after a cancel and only sortir takes it
    // down. closeEvent refuses the close for the same reason.
    void reject() override {
        if (si_annule_) si_annule_();
    }
    void closeEvent(QCloseEvent* ev) override {
        ev->ignore();
        reject();
    }

private:
    std::function<void()> si_annule_;
};

Patience::Patience(QWidget* parent, const QString& message, std::optional<int> delai_ms)
    : parent_(parent),
      message_(message.isEmpty() ? tr("Veuillez patienter un instant…") : message),
      delai_ms_(delai_ms.value_or(DELAI_MS)) {}

Patience::~Patience() { sortir(); }

Patience& Patience::annulable() {
    annulable_ = true;
    return *this;
}

Patience& Patience::compter_en(Compte compte) {
    compte_ = compte;
    return *this;
}

Patience& Patience::entrer() {
    // Cleared so that the same object can be entered again after an earlier run.
    annulee_ = false;
    compte_connu_.reset();
    // Without an application there is no cursor and no box: curseur_pose_ stays false, and avancer
    // lets the work go on.
    if (QApplication::instance() == nullptr) return *this;
    // Done before the box is shown, since the box would then be the active window itself.
    retenir_fenetre();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    curseur_pose_ = true;
    if (delai_ms_ > 0) {
        minuteur_ = std::make_unique<QTimer>();
        minuteur_->setSingleShot(true);
        // The timer is also the context of the connection, so destroying it in sortir ends the
        // connection with it.
        QObject::connect(minuteur_.get(), &QTimer::timeout, minuteur_.get(), [this] { _montrer(); });
        minuteur_->start(delai_ms_);
    } else {
        _montrer();
    }
    QCoreApplication::processEvents();
    return *this;
}

void Patience::_montrer() {
    if (boite_ || QApplication::instance() == nullptr) return;
    auto* boite = new Boite(parent_.data(), message_, annulable_ ? std::function<void()>([this] { annuler(); })
                                                                 : std::function<void()>());
    boite->show();
    QCoreApplication::processEvents();
    boite_ = boite;
    // avancer may have stored a count before the delay ran out; it is drawn now.
    montrer_compte();
}

// The timer goes first: the events processed at the end could otherwise bring the box up after the
// work. Exceptions stop here because destructors call this.
void Patience::sortir() noexcept {
    try {
        if (minuteur_) {
            minuteur_->stop();
            minuteur_.reset();
        }
        if (boite_) {
            boite_->hide();
            boite_->deleteLater();
            rendre_fenetre();
        }
        // deleteLater leaves the box alive for a while, so the pointer is cleared by hand and
        // boite() answers nullptr at once.
        boite_ = nullptr;
        if (curseur_pose_ && QApplication::instance() != nullptr) {
            // Override cursors stack, and executer's scope and the destructor both come here:
            // lowering the flag first makes the restore happen once.
            curseur_pose_ = false;
            QApplication::restoreOverrideCursor();
            QCoreApplication::processEvents();
        }
    } catch (...) {
    }
}

bool Patience::avancer(std::uint64_t fait, std::uint64_t total) {
    if (annulee_) return false;
    if (!curseur_pose_) return true;
    fait = std::min(fait, total);
    // Worth showing when it is the first count, the total has changed, the thousandth has moved or
    // the end is reached. With a total of 5000, the counts 5 to 9 all give 1, so only the first of
    // them redraws and lets events through.
    const bool nouveau = !compte_connu_ || compte_connu_->second != total ||
                         millieme(fait, total) != millieme(compte_connu_->first, total) ||
                         (fait == total && compte_connu_->first != fait);
    if (!nouveau) return true;
    compte_connu_ = {fait, total};
    montrer_compte();
    // Until the box is up, and in a box that cannot be stopped, the user's
    // clicks wait: they would reach the window the work is changing.
    const bool saisie = annulable_ && boite_;
    QCoreApplication::processEvents(saisie ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Read again after the events: a click they have just delivered stops the work on this very
    // call.
    return !annulee_;
}

moteur::Suivi Patience::suivi() {
    return [this](std::uint64_t fait, std::uint64_t total) { return avancer(fait, total); };
}

void Patience::changer_message(const QString& message) {
    message_ = message;
    // Before the box is up only message_ changes, and _montrer reads it when it makes the box.
    if (boite_) boite_->libelle->setText(avec_sablier(message));
}

QDialog* Patience::boite() const { return boite_.data(); }
QProgressBar* Patience::barre() const { return boite_ ? boite_->barre : nullptr; }
QPushButton* Patience::bouton_annuler() const { return boite_ ? boite_->annuler : nullptr; }

void Patience::montrer_compte() {
    if (!boite_ || !compte_connu_) return;
    const auto [fait, total] = *compte_connu_;
    // As a percentage, 437 thousandths read 43: the tenth is dropped, so 100 shows only when the
    // count reaches its total.
    const int mille = millieme(fait, total);
    // Written as the program writes every count, whatever the system's locale.
    const QString texte = compte_ == Compte::pourcentage
                              ? QString::number(mille / 10) + QStringLiteral("\u00A0%")
                              : tr("%1 sur %2").arg(QString::number(fait), QString::number(total));
    boite_->barre->setFormat(texte);
    boite_->barre->setValue(mille);
    boite_->barre->show();
    boite_->compte->setText(texte);
    boite_->compte->show();
}

void Patience::retenir_fenetre() {
    // Just after a system box (the printer's) closed, the system may not
    // have made the window under it active yet: the work's window stands in.
    QWidget* fenetre = QApplication::activeWindow();
    if (fenetre == nullptr && parent_) fenetre = parent_->window();
    fenetre_avant_ = fenetre;
    champ_avant_ = fenetre != nullptr ? fenetre->focusWidget() : nullptr;
}

void Patience::rendre_fenetre() {
    QWidget* fenetre = fenetre_avant_.data();
    // The work may have closed, hidden or destroyed the window; the QPointer is null in the last
    // case.
    if (fenetre == nullptr || !fenetre->isVisible()) return;
    fenetre->activateWindow();
    QWidget* champ = champ_avant_.data();
    // The field gets the focus back only if it still exists, is visible and is still in that
    // window.
    if (champ != nullptr && champ->window() == fenetre && champ->isVisible()) champ->setFocus(Qt::OtherFocusReason);
}

// Stops nothing by itself: the button goes grey and changes its text to show that the click was
// taken, while the work runs on to its next count.
void Patience::annuler() {
    annulee_ = true;
    if (boite_ && boite_->annuler) {
        boite_->annuler->setEnabled(false);
        boite_->annuler->setText(tr("Annulation…"));
    }
}

}  // namespace app::style
