#pragma once
// The form of a small dialog inside a frameless scrolling area that fills
// the dialog (margins 0), so a long form never runs off a small screen.

class QDialog;
class QFormLayout;

namespace app::parametres {

QFormLayout* formulaire_defilant(QDialog* dlg);
// Opens the dialog at the size its form asks for, so nothing is hidden
// behind the scrolling area's own small proposal.
void ajuster_au_formulaire(QDialog* dlg);

}  // namespace app::parametres
