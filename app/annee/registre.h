#pragma once
// The closed-years register: every fiscal year with its state and its count
// of reopenings, its permanent journal, the reopening valve (confirmation and
// a reason, journaled) and the closing again of a reopened year.

#include <QDialog>
#include <QString>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace moteur::bd {
class Connexion;
}

namespace app::annee {

class RegistreAnnees : public QDialog {
public:
    RegistreAnnees(std::function<moteur::bd::Connexion&()> conn, std::function<void()> rafraichir,
                   QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }

    struct Annee {
        std::int64_t id = 0;
        bool fermee = false;
        QString du;
        QString au;
    };

    // Fills the list again, the year acted on still the current row.
    void recharger();
    std::optional<Annee> sel();
    void journal();
    void rouvrir();
    void refermer();

private:
    void remplir();

    std::function<moteur::bd::Connexion&()> conn_;
    std::function<void()> rafraichir_;
    QTableWidget* table_;
};

}  // namespace app::annee
