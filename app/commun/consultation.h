#pragma once
// A company only looked at (another run holds it, or its folder refuses
// writing) looks like one from the first moment: the controls that would
// write are marked where they are made, and in a consultation they cannot be
// used and say why, so that nothing is typed for nothing. The rule follows a
// control wherever and whenever it is made (a page built when its tab is
// first reached, a dialog opened late), and a control turned on again by its
// window's own logic is turned off again.

#include "filet.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace moteur::bd {
class Connexion;
}

namespace app::consultation {

// Marks a button or an action as one that writes the company; returns it.
// In a consultation it is off at once, and stays off.
QObject* marquer(QObject* controle);
template <class T>
T* ecrit(T* controle) {
    marquer(controle);
    return controle;
}

// Whether a control was marked as one that writes.
bool marque(const QObject& controle);

// In a consultation, says why the act of the marked `controle` is not done
// (a warning titled with the control's own words, with the consultation's
// sentence) and is true; false otherwise.
bool refuser(const QObject& controle);

// Marks `controle` as one that writes, and runs `faire` when `signal` comes,
// under the net (as `garde`). In a consultation the act is refused first —
// the control set off all the same, a slip of its window — and nothing of
// it follows: no step, no question, no second message. Returns the control.
template <class Controle, class Signal, class F>
Controle* relier(Controle* controle, Signal signal, QObject* contexte, F faire) {
    marquer(controle);
    QObject::connect(controle, signal, contexte, garde([controle, faire = std::move(faire)] {
                         if (!refuser(*controle)) faire();
                     }));
    return controle;
}

// While one lives, the company whose connection `conn` gives is the one the
// marked controls follow (the main window holds it). The last made holds.
class Suivi {
public:
    using Source = std::function<const moteur::bd::Connexion&()>;
    explicit Suivi(Source conn);
    ~Suivi();
    Suivi(const Suivi&) = delete;
    Suivi& operator=(const Suivi&) = delete;

    const moteur::bd::Connexion& connexion() const { return conn_(); }

private:
    Source conn_;
};

// Why nothing can be written now, when the company followed is only looked
// at: the sentence a control that is off says.
std::optional<QString> raison();

// In a consultation, every marked control under `racine` (the window's own
// actions included) is disabled, and its tooltip and status tip say why.
// Nothing changes otherwise. For a company that falls into a consultation
// while its windows are open.
void appliquer(QWidget& racine, const moteur::bd::Connexion& conn);

// What a disabled control says: the consultation's sentence, and that
// looking and printing stay possible.
QString pourquoi(const moteur::bd::Connexion& conn);

}  // namespace app::consultation
