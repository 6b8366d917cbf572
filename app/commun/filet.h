#pragma once
// The net for unexpected errors: every handler runs under it, so that no
// exception crosses the event loop; the application object is its backstop.

#include "moteur/commun/erreurs.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <exception>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>

namespace app {

// The two texts of the error box: the message, and the line naming the log
// (empty without a log path).
std::pair<QString, QString> _texte_erreur(const QString& valeur, const std::optional<std::filesystem::path>& chemin_log);

// The error log: erreurs.log in the data folder (the folder is made when missing).
std::filesystem::path chemin_journal_erreurs();

// A failure of the disk under a write: its kind, and the file or folder it
// concerns (empty: the company's own data file).
struct EchecDisque {
    moteur::PanneDisque panne = moteur::PanneDisque::aucune;
    std::filesystem::path chemin;
};

// The disk's failure behind `e`, whatever library met it (SQLite, the file
// system, a writer of the program); none for any other failure.
std::optional<EchecDisque> echec_disque(const std::exception& e);
// The words of a box for a failure of the disk, in French whatever language
// the library spoke: what happened and where, that the change was not saved
// and what was kept, and what to do.
QString texte_echec_disque(const EchecDisque& echec);
// The words for a failure shown in a box of its own: a failure of the disk as
// above (after the file's own sentence, when the writer gave one), any other
// failure's own message.
QString texte_echec(const std::exception& e);
// The failure in a few words, to stand inside a sentence: a failure of the
// disk named with its place ("le disque est plein : « … »"), any other
// failure's own message.
QString cause_echec(const std::exception& e);

// True for a refusal of the library because another program keeps the base
// busy: no fault of the program, said in its own words (moteur::bd::MESSAGE_OCCUPEE).
bool base_occupee(const std::exception& e);

// Handles one unexpected error: appends an entry to erreurs.log in the data
// folder, shows the critical box, then writes the report on the standard
// error stream. `type_` is the error's kind, `valeur` its message and `tb` the
// chain of calls, outermost first. Never raises, never ends the process.
void _filet_erreurs(const QString& type_, const QString& valeur, const QStringList& tb);

// Gives the exception being handled (call it inside a catch block) to the
// net, with the chain of calls of the place that caught it.
void signaler_exception_courante() noexcept;

// Shows a refusal of the engine as a warning box with its sentence as it
// stands: a refusal is expected, never an unexpected error. Never raises.
void montrer_refus(QWidget* parent, const QString& titre, const moteur::ErreurValidation& refus) noexcept;

// Runs `travail`; a refusal that escapes it is shown as a warning titled
// "Zelo" over the active window, any other exception goes to the net. True
// when the work ended normally.
template <class F>
bool sous_filet(F&& travail) noexcept {
    try {
        std::forward<F>(travail)();
        return true;
    } catch (const moteur::ErreurValidation& refus) {
        montrer_refus(QApplication::activeWindow(), QStringLiteral("Zelo"), refus);
        return false;
    } catch (...) {
        signaler_exception_courante();
        return false;
    }
}

// Wraps a handler so that no exception leaves it towards the event loop:
// connect(bouton, &QPushButton::clicked, this, app::garde([this] { … })).
// The handler receives the signal's arguments when it takes them.
template <class F>
auto garde(F travail) {
    return [travail = std::move(travail)](auto&&... arguments) {
        sous_filet([&] {
            if constexpr (std::is_invocable_v<const F&, decltype(arguments)...>) {
                travail(std::forward<decltype(arguments)>(arguments)...);
            } else {
                travail();
            }
        });
    };
}

// The application object: an event whose handling raises is given to the
// net and the loop goes on (the backstop behind `garde`).
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* destinataire, QEvent* evenement) override;
};

}  // namespace app
