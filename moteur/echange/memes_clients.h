#pragma once
// Whether a row of a client file is a client the company already has, or a
// row imported before it: the same person, never one who only shares a
// family name with another (Élise and Marc Tremblay are two clients). The
// client card's look-alike search asks more widely, since there the user
// answers; an import skips without asking, so it skips only the same person.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace moteur::memes_clients {

// What tells one client from another, as typed.
struct Client {
    std::optional<std::string> nom_famille, prenom, compagnie, courriel, telephone, cellulaire;
};

// The company's clients (the walk-in client aside, archived ones included),
// read once, then each row imported added, so that checking a row costs the
// same with 20 clients or 200,000.
class Index {
public:
    explicit Index(bd::Connexion& conn);

    // Whether `c` is the same person as a client of the index: they share
    // the family and first name (the company and first name, for clients
    // without a family name), the e-mail, or a telephone number (home or
    // mobile, either way), and no part of their names differs — a family
    // name, first name or company written on both and not the same, or a
    // person on one side and a company alone on the other. Names, e-mails
    // and companies are compared as the card's search flattens them, accents,
    // case and punctuation aside; telephones by their digits.
    bool contient(const Client& c) const;
    void ajouter(const Client& c);

private:
    // Each flattened text by a 64-bit fingerprint (0 for none): a file of
    // 200,000 rows is checked in a few megabytes; two texts that differ
    // share one once in billions of billions.
    struct Nom {
        std::uint64_t prenom = 0, compagnie = 0;
    };
    struct Plat {
        Nom nom;
        std::vector<std::uint64_t> identifiants;
    };
    static Plat aplatir(const Client& c);

    std::vector<Nom> noms_;
    // Each identifier with its family name → the clients that bear them.
    std::unordered_multimap<std::uint64_t, std::uint32_t> par_cle_;
};

}  // namespace moteur::memes_clients
