#pragma once
// The list export dialog: clients, inventory or suppliers with the columns
// the user ticks, as a workbook or a PDF, into a folder the user picks.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QVBoxLayout>

#include <string>
#include <utility>
#include <vector>

namespace moteur::bd {
class Connexion;
}

namespace app::rapports {

class DialogueListes : public QDialog {
public:
    explicit DialogueListes(QWidget* parent = nullptr);

    QComboBox* choix() const { return choix_; }
    QComboBox* fmt() const { return fmt_; }
    QCheckBox* arch() const { return arch_; }
    // Column key → its box, for the list shown now, in catalogue order.
    const std::vector<std::pair<std::string, QCheckBox*>>& cases() const { return cases_; }

    // Rebuilds the boxes for the list chosen now, all ticked.
    void _remplir();
    std::string quoi() const;
    std::string format() const;
    // The ticked keys, in catalogue order.
    std::vector<std::string> colonnes() const;
    // OK: accepts once at least one column is ticked, else says so and stays open.
    void _valider();

private:
    QComboBox* choix_;
    QVBoxLayout* grille_;
    QCheckBox* arch_;
    QComboBox* fmt_;
    std::vector<std::pair<std::string, QCheckBox*>> cases_;
};

// The whole action of the Rapports menu entry.
void rapport_listes(QWidget* parent, moteur::bd::Connexion& conn);

}  // namespace app::rapports
