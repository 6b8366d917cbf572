#pragma once
// What the crash test checks in a company folder after each kill: the base
// and what the next start-up makes of it, the vault file, its journal and
// the opening lock, and every copy, backup and restore left under a final
// name, and the year-end packages, where the copy of a complete package must
// stay as it was whatever later package was cut short. Temporary files of
// work in flight may remain, but none may be taken for data. Files already checked (same name, size and time) are not checked
// again, and the oldest are removed once checked so the folder stays small.

#include "entreprise.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pannes {

class Inspection {
public:
    Inspection(Entreprise entreprise, SecretsCoffre secrets);

    // One sentence per fault found. `coffre_touche`: the kill may have cut a
    // change of password, so the vault is opened with each secret.
    std::vector<std::string> apres_arret(bool coffre_touche);

    // How many copies, backups and restores were checked, by kind.
    const std::map<std::string, int>& verifies() const { return verifies_; }

    // The year-end packages seen complete, each kept complete since.
    std::size_t paquets_complets() const { return paquets_complets_.size(); }

private:
    std::optional<std::string> cle_pour(const std::filesystem::path& base) const;
    void verifier_dossier(std::vector<std::string>& fautes);
    void verifier_demarrage(std::vector<std::string>& fautes);
    void verifier_coffre(const std::filesystem::path& dossier, bool ouvrir, std::vector<std::string>& fautes);
    void verifier_verrou(std::vector<std::string>& fautes);
    void verifier_copies_neuves(std::vector<std::filesystem::path> fichiers, const char* sorte,
                                std::vector<std::string>& fautes);
    void verifier_copies(std::vector<std::string>& fautes);
    void verifier_sauvegardes(const std::filesystem::path& dossier, std::vector<std::string>& fautes);
    void verifier_restaurations(std::vector<std::string>& fautes);
    void verifier_paquets(std::vector<std::string>& fautes);
    void verifier_paquet(const std::filesystem::path& dossier, std::vector<std::string>& fautes);
    bool deja_vu(const std::filesystem::path& fichier);

    Entreprise e_;
    SecretsCoffre secrets_;
    std::set<std::string> vus_;
    std::map<std::string, int> verifies_;
    // Each package folder seen complete.
    std::set<std::filesystem::path> paquets_complets_;
};

}  // namespace pannes
