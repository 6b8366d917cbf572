#pragma once
// The start-up checks that settle whether and how the company may be
// opened, before anything is written: the vault's key, the situation of the
// data file with its two doors (welcome, update), and the damaged or newer
// data that stop the start.

#include "moteur/demarrage/demarrage.h"

#include <optional>
#include <string>

namespace app::demarrage {

// The end of start-up a check asked for: the process's exit code.
struct Sortie {
    int code = 0;
};

// Vault: the master key (absent without a vault), or the end of start-up
// when the user gives up or the vault file is missing (code 0).
struct ResultatCoffre {
    std::optional<std::string> cle;
    std::optional<Sortie> sortie;
    bool par_secours = false;  // the recovery key, not the password, opened
};
ResultatCoffre verifier_coffre();

// Data this version cannot open (damaged, written by a newer program, whose
// schema no script of ours made, or that the unlocked vault's key does not
// open): said, with the way to put another
// copy in place (the data file kept whole); then code 1, unless a copy took
// its place: `a` and `coffre` are then those of the copy. Data the medium
// keeps closed (a write to complete where writing is refused, rights, a
// disk that does not answer) are said with the way on, never a restore.
// Data another program writes longer than a read waits are said to be busy,
// and examined again when the user asks (code 0 when the user closes).
std::optional<Sortie> refuser_situation(moteur::demarrage::Analyse& a, ResultatCoffre& coffre);

// Data that could not be opened or brought up to date (the failure already
// reported): the same way to another copy. True when one took their place;
// the start then begins again.
bool reprendre_apres_echec();

// An upgrade that the disk stopped for lack of room (full, or a file the
// disk refuses to let grow): said, with the data and the copy taken before
// it kept, and that the next start takes it up once there is room; never a
// restore, since nothing needs one.
bool manque_de_place(moteur::PanneDisque panne);
void dire_mise_a_jour_sans_place(const moteur::demarrage::Analyse& a, moteur::PanneDisque panne);

// Data another program kept busy past the library's patience once the start
// had found them whole (while it opened them or wrote its first marks):
// said as busy, as above. True when the user asks to try again.
bool reessayer_donnees_occupees();

// A new installation: the welcome dialog (refused: code 0). A restored copy
// that needs the vault brings the key its secret gave, or is unlocked
// (`coffre` then holds the key) and `a` is the analysis of what was put in
// place, itself checked again.
std::optional<Sortie> accueillir(moteur::demarrage::Analyse& a, ResultatCoffre& coffre);

// Data of another version: the update dialog (refused: code 0).
std::optional<Sortie> proposer_mise_a_jour(const moteur::demarrage::Analyse& a);

// The analysis of the active data file with the running version.
moteur::demarrage::Analyse analyser_donnees(const std::optional<std::string>& cle);

}  // namespace app::demarrage
