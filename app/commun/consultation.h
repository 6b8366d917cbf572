#pragma once
// A company only looked at (another run holds it, or its folder refuses
// writing) looks like one from the first moment: the controls that would
// write are marked where they are made, and in a consultation they cannot be
// used and say why, so that nothing is typed for nothing.

#include <QString>

class QObject;
class QWidget;

namespace moteur::bd {
class Connexion;
}

namespace app::consultation {

// Marks a button or an action as one that writes the company; returns it.
QObject* marquer(QObject* controle);
template <class T>
T* ecrit(T* controle) {
    marquer(controle);
    return controle;
}

// Whether a control was marked as one that writes.
bool marque(const QObject& controle);

// In a consultation, every marked control under `racine` (the window's own
// actions included) is disabled, and its tooltip and status tip say why.
// Nothing changes otherwise.
void appliquer(QWidget& racine, const moteur::bd::Connexion& conn);

// What a disabled control says: the consultation's sentence, and that
// looking and printing stay possible.
QString pourquoi(const moteur::bd::Connexion& conn);

}  // namespace app::consultation
