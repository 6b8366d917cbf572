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

// A refusal of the database library, with SQLite's own code and message.
class ErreurBD : public Erreur {
public:
    ErreurBD(const std::string& message, int code = 1) : Erreur(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A file that could not be read or written: the sentence for the user, the
// path concerned and the system's own reason (empty when it gave none).
class ErreurFichier : public Erreur {
public:
    ErreurFichier(const std::string& phrase, std::filesystem::path chemin, std::string raison = {})
        : Erreur(phrase), chemin_(std::move(chemin)), raison_(std::move(raison)) {}
    const std::filesystem::path& chemin() const { return chemin_; }
    const std::string& raison() const { return raison_; }

private:
    std::filesystem::path chemin_;
    std::string raison_;
};

}  // namespace moteur
