#pragma once
// The opening lock as the user meets it: another computer working in the
// company is told before anything is written (consult, open anyway, or
// close); the lock is then taken before the first write, kept fresh every 5
// minutes, and given back when the program ends. Losing it to another
// computer is noticed at the next refresh.

#include <QObject>

#ifndef Q_MOC_RUN
#include <filesystem>
#include <functional>
#endif

class QTimer;

namespace app::demarrage {

enum class ChoixVerrou {
    ouvrir,     // free, or stale (said), or our own
    forcer,     // "Quand même (je suis certain)"
    consulter,  // "👁 Ouvrir en consultation"
    fermer,
};

// Reads the lock beside `chemin_bd` and asks the user when another computer
// (or account) holds it live. Writes nothing. A failure counts as free.
ChoixVerrou lire_verrou_ouverture(const std::filesystem::path& chemin_bd);

// The lock held by this run. Its refresh runs every 5 minutes; when it
// learns that another computer took the company over, it stops and calls
// `sur_perte` once. Destroying it (or the application's quit) removes the
// lock file while it is still ours.
class VerrouOuverture : public QObject {
public:
    static constexpr int RAFRAICHIR_MS = 300000;

    VerrouOuverture(std::filesystem::path chemin_bd, QObject* parent = nullptr);
    ~VerrouOuverture() override;

    // Takes the lock: over whatever is there when `forcer`, else only a free
    // one. False when another computer holds it live (taken meanwhile).
    // Failing to write never keeps the user out: true then, nothing held.
    bool prendre(bool forcer);
    // One refresh, as the timer runs it.
    void rafraichir();

    bool tenu() const { return tenu_; }
    QTimer* minuteur() const { return minuteur_; }
    std::function<void()> sur_perte;

private:
    void retirer() noexcept;

    std::filesystem::path chemin_bd_;
    QTimer* minuteur_ = nullptr;
    bool tenu_ = false;
};

}  // namespace app::demarrage
