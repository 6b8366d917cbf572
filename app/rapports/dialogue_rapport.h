#pragma once
// The accountant's report dialog: a period and the workbook's tabs, then a
// folder; the workbook is written there under the please-wait indicator.

#include "app/commun/widgets_dates.h"

#include <QCheckBox>
#include <QDialog>

#include <string>
#include <utility>
#include <vector>

namespace moteur::bd {
class Connexion;
}

namespace app::rapports {

class DialogueRapport : public QDialog {
public:
    explicit DialogueRapport(QWidget* parent = nullptr);

    widgets_dates::ChampDate* debut() const { return debut_; }
    widgets_dates::ChampDate* fin() const { return fin_; }
    // Sheet key → its box, in workbook order.
    const std::vector<std::pair<std::string, QCheckBox*>>& cases() const { return cases_; }
    // The ticked keys, in workbook order whatever the order of the clicks.
    std::vector<std::string> inclure() const;

private:
    widgets_dates::ChampDate* debut_;
    widgets_dates::ChampDate* fin_;
    std::vector<std::pair<std::string, QCheckBox*>> cases_;
};

// The whole action of the Rapports menu entry.
void rapport_comptable(QWidget* parent, moteur::bd::Connexion& conn);

}  // namespace app::rapports
