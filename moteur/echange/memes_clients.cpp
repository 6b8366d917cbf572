#include "moteur/echange/memes_clients.h"

#include "moteur/fiches/archivage.h"

#include <algorithm>

namespace moteur::memes_clients {

namespace {

// Between the parts of a key: no flattened text holds it.
constexpr char SEPARATEUR = '\x1F';

bool compatibles(const std::string& a, const std::string& b) { return a.empty() || b.empty() || a == b; }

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
    Plat p{archivage::_plat(c.nom_famille), {archivage::_plat(c.prenom), archivage::_plat(c.compagnie)}, {}};
    const auto identifiant = [&](char genre, const std::string& valeur) {
        if (!valeur.empty()) p.identifiants.push_back(std::string(1, genre) + SEPARATEUR + valeur);
    };
    // A person is named by family and first name, a company alone by itself
    // and the first name of whom the row names there.
    if (!p.famille.empty()) {
        identifiant('n', p.nom.prenom + SEPARATEUR);
    } else {
        identifiant('s', p.nom.compagnie.empty() ? std::string() : p.nom.compagnie + SEPARATEUR + p.nom.prenom);
    }
    identifiant('c', archivage::_plat(c.courriel));
    identifiant('t', archivage::_chiffres(c.telephone));
    identifiant('t', archivage::_chiffres(c.cellulaire));
    // A person and a company alone are never the same: the family name
    // (empty for a company) is part of every key.
    for (std::string& id : p.identifiants) id += SEPARATEUR + p.famille;
    std::sort(p.identifiants.begin(), p.identifiants.end());
    p.identifiants.erase(std::unique(p.identifiants.begin(), p.identifiants.end()), p.identifiants.end());
    return p;
}

bool Index::contient(const Client& c) const {
    const Plat p = aplatir(c);
    for (const std::string& cle : p.identifiants) {
        const auto trouve = par_cle_.find(cle);
        if (trouve == par_cle_.end()) continue;
        for (const std::uint32_t i : trouve->second) {
            if (compatibles(noms_[i].prenom, p.nom.prenom) && compatibles(noms_[i].compagnie, p.nom.compagnie))
                return true;
        }
    }
    return false;
}

void Index::ajouter(const Client& c) {
    Plat p = aplatir(c);
    if (p.identifiants.empty()) return;
    const auto i = static_cast<std::uint32_t>(noms_.size());
    noms_.push_back(std::move(p.nom));
    for (std::string& cle : p.identifiants) par_cle_[std::move(cle)].push_back(i);
}

}  // namespace moteur::memes_clients
