#pragma once
// The three kinds of failure the engine reports.

#include <stdexcept>
#include <string>

namespace moteur {

// An expected refusal: carries a complete French sentence shown unchanged.
class ErreurValidation : public std::runtime_error {
public:
    explicit ErreurValidation(const std::string& phrase) : std::runtime_error(phrase) {}
};

// A registered issuer without its tax numbers: the interface asks for them
// once and retries.
class NumerosTaxesManquants : public ErreurValidation {
public:
    using ErreurValidation::ErreurValidation;
};

// A refusal of the database library, with SQLite's own message.
class ErreurBD : public std::runtime_error {
public:
    ErreurBD(const std::string& message, int code = 1) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

}  // namespace moteur
