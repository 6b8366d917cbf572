#pragma once
// The vault file and its folder: where the vault file and the access journal
// lie, whether the vault is on, and the buffers that hold key material.

#include <openssl/crypto.h>

#include "moteur/stockage/fichiers_des_donnees.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace moteur::coffre {

// ---------------------------------------------------------------- secrets in memory

// An allocator that wipes what it gives back, for buffers holding key material.
template <typename T>
struct AllocateurEffacant {
    using value_type = T;
    AllocateurEffacant() = default;
    template <typename U>
    AllocateurEffacant(const AllocateurEffacant<U>&) {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) {
        OPENSSL_cleanse(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const AllocateurEffacant<U>&) const { return true; }
};

using OctetsSecrets = std::vector<unsigned char, AllocateurEffacant<unsigned char>>;

// Wipes a text that held a secret, whole buffer included.
void effacer_texte(std::string& texte);

// ---------------------------------------------------------------- vault file and journal

inline constexpr auto& NOM_COFFRE = fichiers_des_donnees::COFFRE;
inline constexpr auto& NOM_JOURNAL = fichiers_des_donnees::JOURNAL_COFFRE;

std::filesystem::path chemin_coffre(const std::filesystem::path& dossier = {});
std::filesystem::path chemin_journal(const std::filesystem::path& dossier = {});
// The vault is on while its file exists; nothing else is looked at.
bool actif(const std::filesystem::path& dossier = {});

}  // namespace moteur::coffre
