#pragma once
// What every report, list, import and export action shares: one run at a
// time per action, the guarded long work under the please-wait indicator
// whose failure becomes a warning titled with the action, and the opening of
// the folder that holds a written file.

#include "app/commun/patience.h"
#include "app/commun/widgets_dates.h"

#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QFormLayout>
#include <QString>

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace app::rapports {

// Holds the action's name while it runs; a second start of the same action
// gets an empty guard and does nothing.
class TravailUnique {
public:
    explicit TravailUnique(QString nom);
    ~TravailUnique();
    TravailUnique(const TravailUnique&) = delete;
    TravailUnique& operator=(const TravailUnique&) = delete;
    explicit operator bool() const { return pris_; }
    static bool en_cours(const QString& nom);

private:
    QString nom_;
    bool pris_ = false;
};

// Runs `travail` inside the please-wait indicator on `parent`; true when it
// went through. A failure is shown after the indicator has gone, in a warning
// titled `titre` with the failure's own message; nothing escapes. Work that
// lets no event through and may last seconds gives a `delai_ms` of 0, so the
// box is up before it starts.
bool sous_patience(QWidget* parent, const QString& titre, const QString& message,
                   const std::function<void()>& travail, std::optional<int> delai_ms = std::nullopt) noexcept;

// How work run under a counting please-wait box ended.
enum class Issue { Faite, Annulee, Echouee };

// Runs `travail` under the please-wait box, up at once, with its bar and
// "Annuler": the work tells the box how far it has gone (`avancer`, or the
// engine's Suivi from `suivi`) and stops at its next count once the user
// has cancelled. A failure is shown after the box has gone, in a warning
// titled `titre` with the failure's own message; a cancel, in a box titled
// `titre` saying `si_annule`; nothing escapes.
Issue sous_progression(QWidget* parent, const QString& titre, const QString& message, const QString& si_annule,
                       const std::function<void(style::Patience&)>& travail,
                       style::Patience::Compte compte = style::Patience::Compte::nombre) noexcept;

// The warning titled `titre` for the exception being handled.
void avertir_echec(QWidget* parent, const QString& titre, std::exception_ptr echec) noexcept;

// Opens the folder that holds `fichier` (or the folder itself) and says where
// it lies, as the end of a box's text: that it opens, or, where the desktop
// opened none, the folder to look in.
QString ouvrir_dossier_de(const std::filesystem::path& fichier, bool est_dossier = false);

// A date field in ISO form with its calendar, set on `date`.
widgets_dates::ChampDate* champ_date(QDate date, QWidget* parent);
// Its date as an ISO text.
std::string iso(const widgets_dates::ChampDate* champ);

// True when the period of `du` and `au` can be acted on: both name a day and
// "Au" is not before "Du". Else a warning titled `titre` says which field is
// wrong and why, the focus goes to it, and nothing is to be done.
bool periode_lisible(QWidget& dialogue, widgets_dates::ChampDate& du, widgets_dates::ChampDate& au,
                     const QString& titre);

// The keys whose box is ticked, in the order of `cases`.
std::vector<std::string> cles_cochees(const std::vector<std::pair<std::string, QCheckBox*>>& cases);

// A dialog asking for a period: an optional explanation across the form,
// then "Du" and "Au" set on `suggestion` (ISO texts); the caller adds its own
// rows, then `ajouter_boutons` with the verb of its act and "Annuler".
class DialoguePeriode : public QDialog {
public:
    DialoguePeriode(const QString& titre, const std::string& du, const std::string& au, QWidget* parent,
                    const QString& explication = {});
    widgets_dates::ChampDate* du() const { return du_; }
    widgets_dates::ChampDate* au() const { return au_; }
    // The period checked as `periode_lisible` checks it, titled with the window.
    bool periode_lisible();

protected:
    void ajouter_boutons(const QString& verbe);
    QFormLayout* form_;

private:
    widgets_dates::ChampDate* du_;
    widgets_dates::ChampDate* au_;
};

QString texte_chemin(const std::filesystem::path& chemin);
std::filesystem::path chemin_de(const QString& texte);

}  // namespace app::rapports
