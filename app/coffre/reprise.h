#pragma once
// What the vault asks of its user outside the vault's own actions: the
// secrets typed in prompts, the first sheet of a new vault confirmed, and,
// at the start of the company's holder, what a stop or an unlock by the
// recovery key left to settle, before anything else.

#include <QString>

#ifndef Q_MOC_RUN
#include <functional>
#include <optional>
#include <string>
#endif

class QWidget;

namespace moteur::bd {
class Connexion;
}

namespace app::coffre {

// A secret typed in a prompt, taken out of the text that held it; none when
// the user cancelled or left it empty.
std::optional<std::string> secret_saisi(QWidget* parent, const QString& titre, const QString& libelle);

// A new password typed twice; none when the user cancelled, or after saying
// that the two differ.
std::optional<std::string> nouveau_mot_de_passe_saisi(QWidget* parent, const QString& titre);

// A new password typed twice, then sealed with the master key `cle` in
// hand (the current secret already checked): a password that breaks the rule
// is reproached and asked again. True once changed; false when the user
// gave up, or after saying that the two differ. `avant_ecriture`, when
// given, runs once the questions are answered, right before the vault's
// file is rewritten: what it raises stops the change.
bool nouveau_mot_de_passe_par_cle(QWidget* parent, const std::string& cle, const QString& titre,
                                  const std::function<void()>& avant_ecriture = {});

// The first sheet of a new vault, shown and confirmed: true once the user
// closed it with "Terminé". Otherwise the user is told that a new sheet will
// come at the next start, and the vault keeps that to do.
bool montrer_premiere_feuille(QWidget* parent, const std::string& secours);

// At the start of the company's holder, once unlocked with `cle` (by the
// recovery key when `par_secours`): a sheet shown but never confirmed is
// dropped, a first sheet never confirmed is shown again to confirm, a
// deactivation stopped before the base changed is forgotten, and after an
// unlock by the recovery key a new password is offered at once. `exiger`
// runs right before each write of the vault's file that follows a question:
// what it raises (the company taken meanwhile) stops the rest.
void reprendre_coffre(const std::string& cle, bool par_secours, const std::function<void()>& exiger = {});

// At the start of the company's holder, once the journal is sealed and
// before the main window: a base put back in place of a later one, or a
// vault file whose seal was edited, is said at every start until the user
// says these data are theirs.
void signaler_donnees_en_arriere(moteur::bd::Connexion& conn);

}  // namespace app::coffre
