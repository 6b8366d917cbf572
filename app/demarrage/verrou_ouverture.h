#pragma once
// The opening lock as the user meets it: another run working in the company
// (on another computer, or in another window of this one), or something
// unknown at the lock's name, is told before anything is written (consult,
// open anyway, or close); the lock is then taken before the first write,
// kept fresh every 5 minutes, checked again before every write, and given
// back when the program ends. Losing it to another run is noticed at the
// next write or the next refresh, whichever comes first: nothing more is
// written, and the run goes on as a consultation.

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "moteur/demarrage/poste.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#endif

class QTimer;

namespace app::demarrage {

enum class ChoixVerrou {
    ouvrir,     // free, or stale (said), or our own
    forcer,     // "Quand même (je suis certain)"
    consulter,  // "👁 Ouvrir en consultation"
    fermer,
};

// What the user chose, and, for a consultation, the sentence its writes meet
// and who holds the company.
struct Decision {
    ChoixVerrou choix = ChoixVerrou::ouvrir;
    std::string motif;
    moteur::poste::EtatVerrou etat;
};

// Reads the lock beside `chemin_bd` and asks the user when another run holds
// it live, or when something unknown stands at its name (consult or close
// only: no lock can be written there). Writes nothing.
Decision lire_verrou_ouverture(const std::filesystem::path& chemin_bd);

// A warning box whose only ways on are the consultation and closing; true
// for the consultation.
bool consulter_ou_fermer(const QString& titre, const QString& texte);

// The lock could not be written: said, with the consultation or closing.
Decision dire_prise_impossible(const std::filesystem::path& chemin_bd);

// The lock held by this run. Its refresh runs every 5 minutes; its check
// (`gardien`) runs before every write of the company's connection. When
// either learns that another run took the company over, the lock stops,
// the connection turns into a consultation, and `sur_perte` is called once:
// with `dite` false when the user has not been told yet (the refresh found
// it), true when the refused write's own refusal told them. Destroying it
// (or the application's quit) removes the lock file while it is still ours.
class VerrouOuverture : public QObject {
public:
    static constexpr int RAFRAICHIR_MS = 300000;

    VerrouOuverture(std::filesystem::path chemin_bd, QObject* parent = nullptr);
    ~VerrouOuverture() override;

    // Takes the lock: over another run's live one when `forcer`, else only a
    // free one. Taken again while held, it is only written again.
    moteur::poste::Prise prendre(bool forcer);
    // One refresh, as the timer runs it.
    void rafraichir();

    bool tenu() const { return tenu_; }
    QTimer* minuteur() const { return minuteur_; }
    // The check to give the company's connection (ConnexionActive::garder):
    // nothing while the lock is ours; else the connection becomes a
    // consultation and the write is refused in words.
    moteur::bd::Connexion::Gardien gardien();
    // Before a write of the company that no connection makes (the vault's
    // file, while the start asks its questions): nothing while the lock is
    // ours; else it is let go (`tenu` false) and the write refused in words.
    void exiger_encore_tenu();

    // The connection to turn into a consultation (its motif), the title and
    // words for the user, and whether the user was told already.
    using SurPerte = std::function<void(const std::string& motif, const QString& titre, const std::string& annonce,
                                        bool dite)>;
    SurPerte sur_perte;

private:
    void verifier_avant_ecriture(moteur::bd::Connexion& conn);
    // The company is no longer this run's: its hold let go, what the
    // consultation's writes meet, and what the user is told (first that the
    // write asked for was not made, when `pendant` a write).
    struct Perte {
        std::string motif;
        QString titre;
        std::function<std::string(bool pendant)> annonce;
    };
    Perte perdre(moteur::poste::Maintien m, moteur::poste::Ecrits ecrits);
    // Whether another connection wrote the base since the lock was last
    // found this run's own (the library's count of the base's changes by
    // others), noted anew when it is (`a_nous`).
    moteur::poste::Ecrits ecrits_depuis(moteur::bd::Connexion& conn, bool a_nous);
    void retirer() noexcept;

    std::filesystem::path chemin_bd_;
    QTimer* minuteur_ = nullptr;
    bool tenu_ = false;
    struct VueDeLaBase {
        std::uint64_t connexion = 0;
        std::int64_t version = 0;
    };
    std::optional<VueDeLaBase> vue_;
};

// Before a restore left half done is taken up: the lock is taken for it, or
// the user is told who may be making it and chooses to close or, unless
// something unknown stands at the lock's name, to go on anyway. True when
// the lock is held.
bool tenir_pour_la_reprise(VerrouOuverture& verrou, const std::filesystem::path& chemin_bd);

// The lock held for one act of the start-up (a copy put in place over the
// company): taken when free, given back at the end unless this run held it
// already.
class VerrouPassager {
public:
    explicit VerrouPassager(std::filesystem::path chemin_bd);
    ~VerrouPassager();
    VerrouPassager(const VerrouPassager&) = delete;
    VerrouPassager& operator=(const VerrouPassager&) = delete;

    bool tenu() const { return prise_ == moteur::poste::Prise::prise; }
    // Why the act cannot be done (another run holds the company, or the
    // lock cannot be written); empty when held.
    QString refus() const;
    // Before the act, after a question that took the user's time (this
    // computer may have slept meanwhile): still held, the lock naming this
    // run. Else why the act is not done.
    bool encore_tenu() const;
    QString refus_entre_temps() const;

private:
    std::filesystem::path bd_;
    bool deja_a_nous_ = false;
    moteur::poste::Prise prise_ = moteur::poste::Prise::echec;
    moteur::poste::EtatVerrou etat_;
};

}  // namespace app::demarrage
