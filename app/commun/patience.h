#pragma once
// The please-wait indicator around work that keeps the graphical thread
// busy: entering shows the wait cursor at once and, once the delay has run
// out and events are processed, a small box with the message; leaving
// removes box, timer and cursor on every way out, and lets the work's error
// pass.
//
//   Patience(this, tr("Impression en cours — un instant…")).executer([&] { … });
//
// Work that knows how far it has gone tells the box (`avancer`, or the
// engine's Suivi from `suivi`): a bar then shows "n sur N". Work that undoes
// what it began when it stops may be made `annulable`: the box offers
// "Annuler" (Escape does the same), and the next count after it answers
// false, so the work stops there.

#include "moteur/commun/avancement.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace app::style {

class Patience {
public:
    static constexpr int DELAI_MS = 250;

    // How the counts read under the bar: "n sur N" (rows, documents,
    // sheets) or, for a unit the user never counts (bytes), "42 %".
    enum class Compte { nombre, pourcentage };

    explicit Patience(QWidget* parent = nullptr, const QString& message = {}, std::optional<int> delai_ms = std::nullopt);
    ~Patience();
    Patience(const Patience&) = delete;
    Patience& operator=(const Patience&) = delete;

    // Offers "Annuler"; before entering, and only for work that leaves
    // nothing half done when it stops.
    Patience& annulable();
    Patience& compter_en(Compte compte);

    Patience& entrer();
    void sortir() noexcept;
    void _montrer();

    // Runs `travail` inside the scope and gives back its result.
    template <class F>
    decltype(auto) executer(F&& travail) {
        struct Portee {
            Patience& p;
            ~Portee() { p.sortir(); }
        } portee{entrer()};
        return std::forward<F>(travail)();
    }

    // `fait` out of `total` is done: the bar shows it and pending events
    // pass (the user's input only to a box that can be cancelled). False
    // once the user has cancelled.
    bool avancer(std::uint64_t fait, std::uint64_t total);
    // `avancer` as the engine's Suivi; this indicator must outlive the work.
    moteur::Suivi suivi();
    // A new stage of the same work.
    void changer_message(const QString& message);
    bool annulee() const { return annulee_; }

    QWidget* parent() const { return parent_; }
    const QString& message() const { return message_; }
    int delai_ms() const { return delai_ms_; }
    // The box while it is shown, else nullptr; its bar and its "Annuler"
    // (nullptr when the work cannot be stopped).
    QDialog* boite() const;
    QProgressBar* barre() const;
    QPushButton* bouton_annuler() const;
    bool attend() const { return minuteur_ != nullptr; }

private:
    class Boite;
    void montrer_compte();
    void annuler();
    void retenir_fenetre();
    void rendre_fenetre();

    QPointer<QWidget> parent_;
    QString message_;
    int delai_ms_;
    bool annulable_ = false;
    Compte compte_ = Compte::nombre;
    bool annulee_ = false;
    // The last count told: the bar moves, and events pass, once per
    // thousandth of the total.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> compte_connu_;
    QPointer<Boite> boite_;
    // The window the user was in, and its field: the box takes the
    // activation while it shows, and they get it back when it goes.
    QPointer<QWidget> fenetre_avant_;
    QPointer<QWidget> champ_avant_;
    std::unique_ptr<QTimer> minuteur_;
    bool curseur_pose_ = false;
};

}  // namespace app::style
