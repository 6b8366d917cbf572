#include "moteur/echange/memes_clients.h"

#include "moteur/fiches/archivage.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace moteur::memes_clients {

namespace {

// Between the parts of a key: no flattened text holds it.
constexpr char SEPARATEUR = '\x1F';

std::uint64_t empreinte(std::string_view texte) {
    if (texte.empty()) return 0;
    const std::uint64_t e = std::hash<std::string_view>{}(texte);
    return e == 0 ? 1 : e;
}

bool compatibles(std::uint64_t a, std::uint64_t b) { return a == 0 || b == 0 || a == b; }

}  // namespace

Index::Index(bd::Connexion& conn) {
    conn.pour_chaque("SELECT nom_famille, prenom, compagnie, courriel_affiche, telephone, cellulaire FROM client "
                     "WHERE (systeme IS NULL OR systeme=0)",
                     {}, [&](const bd::Ligne& r) {
                         ajouter({r[0].texte_opt(), r[1].texte_opt(), r[2].texte_opt(), r[3].texte_opt(),
                                  r[4].texte_opt(), r[5].texte_opt()});
                     });
}

Index::Plat Index::aplatir(const Client& c) {
    const std::string famille = archivage::_plat(c.nom_famille);
    const std::string prenom = archivage::_plat(c.prenom);
    const std::string compagnie = archivage::_plat(c.compagnie);
    Plat p{{empreinte(prenom), empreinte(compagnie)}, {}};
    // A person and a company alone are never the same: the family name
    // (empty for a company) is part of every key.
    const auto identifiant = [&](char genre, const std::string& valeur) {
        if (valeur.empty()) return;
        p.identifiants.push_back(empreinte(std::string(1, genre) + SEPARATEUR + valeur + SEPARATEUR + famille));
    };
    // A person is named by family and first name, a company alone by itself
    // and the first name of whom the row names there.
    if (!famille.empty()) {
        identifiant('n', prenom + SEPARATEUR);
    } else if (!compagnie.empty()) {
        identifiant('s', compagnie + SEPARATEUR + prenom);
    }
    identifiant('c', archivage::_plat(c.courriel));
    identifiant('t', archivage::_chiffres(c.telephone));
    identifiant('t', archivage::_chiffres(c.cellulaire));
    std::sort(p.identifiants.begin(), p.identifiants.end());
    p.identifiants.erase(std::unique(p.identifiants.begin(), p.identifiants.end()), p.identifiants.end());
    return p;
}

bool Index::contient(const Client& c) const {
    const Plat p = aplatir(c);
    for (const std::uint64_t cle : p.identifiants) {
        const auto [debut, fin] = par_cle_.equal_range(cle);
        for (auto it = debut; it != fin; ++it) {
            const Nom& n = noms_[it->second];
            if (compatibles(n.prenom, p.nom.prenom) && compatibles(n.compagnie, p.nom.compagnie)) return true;
        }
    }
    return false;
}

void Index::ajouter(const Client& c) {
    const Plat p = aplatir(c);
    if (p.identifiants.empty()) return;
    const auto i = static_cast<std::uint32_t>(noms_.size());
    noms_.push_back(p.nom);
    for (const std::uint64_t cle : p.identifiants) par_cle_.emplace(cle, i);
}

}  // namespace moteur::memes_clients
