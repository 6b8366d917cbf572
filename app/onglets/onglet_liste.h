#pragma once
// The base of every list tab: a page on the company connection that asks its
// window, through its signals, to open records and documents. A request that
// no window answers yet tells the user that the feature is coming.

#include "table_liste.h"

#include <QWidget>

#include <functional>
#include <utility>

namespace moteur::bd {
class Connexion;
}

namespace app::onglets {

class OngletListe : public QWidget {
public:
    OngletListe(moteur::bd::Connexion& conn, QWidget* parent) : QWidget(parent), conn_(conn) {}

    // Fills the tab's list again from the database (its filters, its period
    // as they stand): the record chosen stays chosen while it is listed.
    void recharger();

    // As tall as its buttons, filters and list ask, not the least they can
    // take once the buttons and filters give way (commun/zone_cedante.h).
    QSize sizeHint() const override;

    // A window shows one tab at a time: the others are filled when they are
    // shown, not each time the window is built or refreshed.
    void perimer() { a_jour_ = false; }
    // The current row of the tab's lists, and the focus in one, are kept.
    void assurer_a_jour();

    // While one lives, tabs made are left empty until they are shown.
    class ChargementDiffere {
    public:
        ChargementDiffere() { ++differes_; }
        ~ChargementDiffere() { --differes_; }
        ChargementDiffere(const ChargementDiffere&) = delete;
        ChargementDiffere& operator=(const ChargementDiffere&) = delete;
    };

protected:
    moteur::bd::Connexion& conn() const { return conn_; }

    // Fills the tab's list from the database, anew.
    virtual void remplir() = 0;

    // The end of every tab's construction: Tab goes through the tab as its
    // screen reads, and the list is filled, unless tabs are being made for
    // later.
    void premier_chargement();

    // Runs an engine write inside a savepoint and commits it. On any failure
    // nothing of it stays pending for a later commit, and the error goes on
    // to the caller.
    void ecrire(const char* nom, const std::function<void()>& travail);

    // Emits the request `signal` of the tab: the window that holds the tab
    // opens what it asks for.
    template <class Onglet, class... Parametres, class... Arguments>
    void demander(void (Onglet::*signal)(Parametres...), Arguments&&... arguments) {
        (static_cast<Onglet*>(this)->*signal)(std::forward<Arguments>(arguments)...);
    }

    // Opens a row's record through the request `ouvrir` on a click of its
    // icon, a double-click, or `modifier` on the current row.
    template <class Onglet>
    void relier_fiches(QTableWidget* table, QPushButton* modifier, void (Onglet::*ouvrir)(qint64)) {
        relier_ouverture(table, modifier, [this, table, ouvrir](int rangee) {
            if (const std::optional<qint64> id = id_de_ligne(table, rangee)) demander(ouvrir, *id);
        });
    }

private:
    moteur::bd::Connexion& conn_;
    bool a_jour_ = true;
    static inline thread_local int differes_ = 0;
};

}  // namespace app::onglets
