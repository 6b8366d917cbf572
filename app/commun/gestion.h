#pragma once
// The save-and-close protocol of every record editor: "Enregistrer" saves
// and stays, "Fermer" leaves, and no way of closing discards typed changes
// without asking. Changes are found by comparing a snapshot of every input
// field taken at opening with one taken when the window is about to close.
//
// Protocol of an editor:
//   1. build the widgets;
//   2. place boutons_sauver_sortir(this, save) and lbl_statut(this);
//   3. QTimer::singleShot(0, this, [this] { surveiller_modifications(this); });
//   4. load the record (still in the constructor: loading never counts);
//   5. the save returns true when it wrote (and calls marquer_sauve), false
//      when it refused after showing its reason.
// The window's own closing work (remembering its size…) belongs in its
// done() override: it runs on every way out that the guard allowed.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QDialogButtonBox;
class QLabel;

namespace app::gestion {

// One input field in a snapshot: its kind (l, t, c, x, s, d), its object
// name and its value as text.
struct EtatChamp {
    char genre;
    QString nom;
    QString valeur;
    bool operator==(const EtatChamp&) const = default;
};
using Instantane = std::vector<EtatChamp>;

enum class Reponse { enregistrer, ignorer, annuler };

// The save operation of a window: true when the record was written.
using SurSauver = std::function<bool()>;

// Takes the opening snapshot. `autre_modification`, when given, tells about
// changes that are not made of plain fields (a line grid, a settings page):
// closing asks when the fields differ from the snapshot or when it answers
// true. The window resets what it compares once it has saved.
void surveiller_modifications(QDialog* dlg, std::function<bool()> autre_modification = {});
// For a window whose fields are saved by several buttons, group by group:
// its changes are told by `a_change` alone, and the guard's "Enregistrer"
// runs `sur_sauver` (which saves every changed group). Closing by the close
// button or Escape goes through the guard from then on.
void garder_par_test(QDialog* dlg, std::function<bool()> a_change, SurSauver sur_sauver);
Instantane _etat_champs(QDialog* dlg);
// The snapshot in force; nothing while the window is not watched.
std::optional<Instantane> _instantane(QDialog* dlg);

// The three-way question "save before closing?".
Reponse _demander_sauver(QDialog* dlg);
// True when the window may close: unchanged, or the user chose to discard,
// or the chosen save wrote. A save that fails with an unexpected error keeps
// the window open and goes to the error net.
bool confirmer_fermeture(QDialog* dlg, const SurSauver& sur_sauver);

// "Enregistrer" and "Fermer" (Alt+E, Alt+R; objects `b_enregistrer` and
// `b_sortir`) for the caller to place, the status label
// (lbl_statut) and the guard on the close button and Escape. A second call
// on the same dialog makes a new label and replaces the close handling.
// Return in the dialog's fields never presses a button (sans_bouton_par_defaut).
QDialogButtonBox* boutons_sauver_sortir(QDialog* dlg, SurSauver sur_sauver);
// A form's Return belongs to its fields: no push button of `dlg` is its
// default or becomes one by itself, those it holds now and those it holds
// when it is shown. A button reached with Tab still answers Space, and
// Return (clavier::installer).
void sans_bouton_par_defaut(QDialog* dlg);
// The same for the buttons under `racine` now: for a part of a dialog made
// after it was shown.
void retirer_defauts(const QWidget& racine);

// "Sauvegardé ✓ HH:MM" in the status label, and a new snapshot when watched.
void marquer_sauve(QDialog* dlg);

// The status label made by the last boutons_sauver_sortir; a window with
// several rows makes a page's label current before marking that page saved.
QLabel* lbl_statut(QDialog* dlg);
void definir_lbl_statut(QDialog* dlg, QLabel* label);

}  // namespace app::gestion
