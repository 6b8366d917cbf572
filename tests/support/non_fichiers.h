#pragma once
// What a careless user or an attacker leaves at a file's name: a named pipe,
// a folder, a link to a folder, a link that leads nowhere; put there, told
// whether it is still exactly as it was, and taken away again.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace test {

enum class NonFichier { tube, dossier, lien_dossier, lien_mort };

inline constexpr NonFichier NON_FICHIERS[] = {NonFichier::tube, NonFichier::dossier, NonFichier::lien_dossier,
                                              NonFichier::lien_mort};

inline const char* nom(NonFichier n) {
    switch (n) {
    case NonFichier::tube: return "tube nommé";
    case NonFichier::dossier: return "dossier";
    case NonFichier::lien_dossier: return "lien vers un dossier";
    case NonFichier::lien_mort: return "lien mort";
    }
    return "?";
}

// One non-file put at a name; the file that stood there, set aside in
// `cote`, comes back with `retirer`.
class NonFichierPose {
public:
    NonFichierPose(NonFichier genre, std::filesystem::path chemin, const std::filesystem::path& cote)
        : genre_(genre), chemin_(std::move(chemin)), cote_(cote / "mis_de_cote") {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directories(cote);
        fs::remove(cote_, ec);
        if (fs::is_regular_file(fs::symlink_status(chemin_, ec))) {
            fs::rename(chemin_, cote_);
            avait_fichier_ = true;
        }
        fs::create_directories(chemin_.parent_path());
        const fs::path cible_dossier = cote / "un dossier";
        switch (genre_) {
        case NonFichier::tube:
            EXPECT_EQ(::mkfifo(chemin_.c_str(), 0600), 0) << chemin_;
            break;
        case NonFichier::dossier:
            fs::create_directories(chemin_);
            std::ofstream(chemin_ / "garde.txt") << "à garder";
            break;
        case NonFichier::lien_dossier:
            fs::create_directories(cible_dossier);
            std::ofstream(cible_dossier / "garde.txt") << "à garder";
            fs::create_symlink(cible_dossier, chemin_);
            break;
        case NonFichier::lien_mort:
            fs::create_symlink(cote / "absent", chemin_);
            break;
        }
        ::lstat(chemin_.c_str(), &pose_);
    }
    NonFichierPose(const NonFichierPose&) = delete;
    NonFichierPose& operator=(const NonFichierPose&) = delete;

    // The same thing at the name, with what it held.
    bool intact() const {
        struct stat st {};
        if (::lstat(chemin_.c_str(), &st) != 0) return false;
        if ((st.st_mode & S_IFMT) != (pose_.st_mode & S_IFMT) || st.st_ino != pose_.st_ino) return false;
        if (genre_ == NonFichier::dossier || genre_ == NonFichier::lien_dossier) {
            std::ifstream garde(chemin_ / "garde.txt");
            std::string texte;
            std::getline(garde, texte);
            return texte == "à garder";
        }
        return true;
    }

    // Taken away, the file set aside put back.
    void retirer() {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (genre_ == NonFichier::dossier) fs::remove_all(chemin_, ec);
        else fs::remove(chemin_, ec);
        if (avait_fichier_) fs::rename(cote_, chemin_);
        avait_fichier_ = false;
    }

private:
    NonFichier genre_;
    std::filesystem::path chemin_;
    std::filesystem::path cote_;
    bool avait_fichier_ = false;
    struct stat pose_ {};
};

// A run that waits forever ends the test program, naming what it waited
// on, instead of holding the suite until its time runs out.
class GardeAttente {
public:
    GardeAttente(const std::string& quoi, unsigned secondes) {
        std::snprintf(message(), TAILLE, "\n*** bloqué plus de %u s : %s\n", secondes, quoi.c_str());
        std::signal(SIGALRM, &reveil);
        ::alarm(secondes);
    }
    ~GardeAttente() { ::alarm(0); }
    GardeAttente(const GardeAttente&) = delete;
    GardeAttente& operator=(const GardeAttente&) = delete;

private:
    static constexpr std::size_t TAILLE = 1024;
    static char* message() {
        static char texte[TAILLE] = {};
        return texte;
    }
    static void reveil(int) {
        const ssize_t ecrit = ::write(2, message(), std::strlen(message()));
        (void)ecrit;
        ::_exit(3);
    }
};

}  // namespace test
