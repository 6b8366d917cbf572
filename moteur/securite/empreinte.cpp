/*
 * Computes a SHA-256 sum piece by piece through OpenSSL and gives it in hexadecimal; the first
 * step that fails, creating the context included, leaves valide_ false for the calls that follow.
 */
#include "moteur/securite/empreinte.h"

#include <openssl/evp.h>

#include <array>

namespace moteur::empreinte {

std::string hex(const unsigned char* octets, std::size_t n) {
    static constexpr char CHIFFRES[] = "0123456789abcdef";
    std::string r;
    r.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        r += CHIFFRES[octets[i] >> 4];
        r += CHIFFRES[octets[i] & 0x0F];
    }
    return r;
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    valide_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1;
}

bool Sha256::ajouter(const char* octets, std::size_t n) {
    valide_ = valide_ && EVP_DigestUpdate(ctx_.get(), octets, n) == 1;
    return valide_;
}

std::optional<std::string> Sha256::finir() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> somme{};
    unsigned int n = 0;
    valide_ = valide_ && EVP_DigestFinal_ex(ctx_.get(), somme.data(), &n) == 1;
    if (!valide_) return std::nullopt;
    // The context is spent: a later ajouter gives false and a second finir none, without reaching
    // OpenSSL again.
    valide_ = false;
    return hex(somme.data(), n);
}

}  // namespace moteur::empreinte
