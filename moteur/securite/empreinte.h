#pragma once
// SHA-256 sums of what the program must recognise later (a copy it wrote, a
// file a restore swapped), fed piece by piece as a file is read.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

struct evp_md_ctx_st;

namespace moteur::empreinte {

// Bytes in lower-case hexadecimal.
std::string hex(const unsigned char* octets, std::size_t n);

class Sha256 {
public:
    Sha256();
    // False once a step failed: the sum is then none.
    bool ajouter(const char* octets, std::size_t n);
    // The sum in lower-case hexadecimal, none when a step failed; ends it.
    std::optional<std::string> finir();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> ctx_;
    bool valide_;
};

}  // namespace moteur::empreinte
