#pragma once
// The failures the engine reports to its callers. Every one derives from
// `Erreur`; std::logic_error (and its children) is kept for programming
// faults, which no user can mend.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace moteur {

// Root of the engine's own failures.
class Erreur : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An expected refusal: carries a complete French sentence shown unchanged.
class ErreurValidation : public Erreur {
public:
    explicit ErreurValidation(const std::string& phrase) : Erreur(phrase) {}
};

// A registered issuer without its tax numbers: the interface asks for them
// once and retries.
class NumerosTaxesManquants : public ErreurValidation {
public:
    using ErreurValidation::ErreurValidation;
};

// What a failed write says of the disk under it, in the few kinds a person
// can act on; `aucune` when the failure is not the disk's. `remplace`: the
// file was replaced, moved or removed under the program that had it open;
// `verrous`: the disk refuses the locks the program puts on its file.
enum class PanneDisque { aucune, plein, trop_gros, lecture_seule, acces_refuse, introuvable, defaillant, remplace, verrous };

// A refusal of the database library, with SQLite's own code and message, and
// the file it concerns when that is not the connection's own database (a
// copy being written).
class ErreurBD : public Erreur {
public:
    ErreurBD(const std::string& message, int code = 1, std::filesystem::path chemin = {})
        : Erreur(message), code_(code), chemin_(std::move(chemin)) {}
    int code() const { return code_; }
    const std::filesystem::path& chemin() const { return chemin_; }

private:
    int code_;
    std::filesystem::path chemin_;
};

// A file that could not be read or written: the sentence for the user, the
// path concerned, the system's own reason (empty when it gave none) and what
// it says of the disk.
class ErreurFichier : public Erreur {
public:
    ErreurFichier(const std::string& phrase, std::filesystem::path chemin, std::string raison = {},
                  PanneDisque panne = PanneDisque::aucune)
        : Erreur(phrase), chemin_(std::move(chemin)), raison_(std::move(raison)), panne_(panne) {}
    const std::filesystem::path& chemin() const { return chemin_; }
    const std::string& raison() const { return raison_; }
    PanneDisque panne() const { return panne_; }

private:
    std::filesystem::path chemin_;
    std::string raison_;
    PanneDisque panne_;
};

}  // namespace moteur
