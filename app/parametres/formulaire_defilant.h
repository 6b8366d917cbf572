#pragma once
// The form of a small dialog inside a scrolling body that fills the dialog
// (margins 0), so a long form never runs off a small screen; the dialog
// opens at the size its form asks for, within the screen.

class QDialog;
class QFormLayout;

namespace app::parametres {

QFormLayout* formulaire_defilant(QDialog* dlg);

}  // namespace app::parametres
