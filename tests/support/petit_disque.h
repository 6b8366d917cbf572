#pragma once
// A small disk that fills up. As the administrator (as in CI) it is a
// size-limited tmpfs mounted over the folder; otherwise a file-size limit
// set around each write stands in for it.
// ZELO_DISQUE_PLEIN_SANS_MONTAGE=1 forces the file-size limit.

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace test {

class PetitDisque {
public:
    PetitDisque(std::filesystem::path dossier, std::uintmax_t taille) : dossier_(std::move(dossier)), taille_(taille) {
        ::umount2(dossier_.c_str(), MNT_DETACH);  // left by an interrupted run
        std::filesystem::create_directories(dossier_);
        const bool force = std::getenv("ZELO_DISQUE_PLEIN_SANS_MONTAGE") != nullptr;
        const std::string options = "size=" + std::to_string(taille_) + ",mode=0700";
        monte_ = !force && ::getuid() == 0 &&
                 ::mount("tmpfs", dossier_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~PetitDisque() {
        if (monte_) ::umount2(dossier_.c_str(), MNT_DETACH);
    }
    PetitDisque(const PetitDisque&) = delete;
    PetitDisque& operator=(const PetitDisque&) = delete;

    bool monte() const { return monte_; }
    const std::filesystem::path& dossier() const { return dossier_; }

    // Runs a write as if on the small disk: with a file-size limit (the
    // disk's size unless given) when no tmpfs is mounted; SIGXFSZ is
    // ignored, so the write fails with EFBIG.
    void ecrire(const std::function<void()>& ecriture, std::optional<std::uintmax_t> limite = {}) const {
        if (monte_) return ecriture();
        rlimit avant{};
        getrlimit(RLIMIT_FSIZE, &avant);
        const auto signal_avant = std::signal(SIGXFSZ, SIG_IGN);
        rlimit borne = avant;
        borne.rlim_cur = std::min<rlim_t>(avant.rlim_cur, limite.value_or(taille_));
        setrlimit(RLIMIT_FSIZE, &borne);
        try {
            ecriture();
        } catch (...) {
            setrlimit(RLIMIT_FSIZE, &avant);
            std::signal(SIGXFSZ, signal_avant);
            throw;
        }
        setrlimit(RLIMIT_FSIZE, &avant);
        std::signal(SIGXFSZ, signal_avant);
    }

    // Takes all but `libre` bytes of the tmpfs with a filler file; nothing
    // to do under the file-size limit, where each file meets the limit alone.
    void remplir_sauf(std::uintmax_t libre) const {
        if (!monte_) return;
        struct statvfs etat {};
        ASSERT_EQ(::statvfs(dossier_.c_str(), &etat), 0);
        const std::uintmax_t disponible = etat.f_bavail * etat.f_frsize;
        ASSERT_GT(disponible, libre);
        std::ofstream f(dossier_ / "remplissage", std::ios::binary | std::ios::app);
        f << std::string(disponible - libre, 'r');
    }

private:
    std::filesystem::path dossier_;
    std::uintmax_t taille_;
    bool monte_ = false;
};

}  // namespace test
