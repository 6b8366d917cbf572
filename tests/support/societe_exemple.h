#pragma once
// A company's records written row by row, for the report tests: issued
// documents with their frozen totals, lines and tax rows, payments,
// suppliers, expenses and their split lines.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct LigneDoc {
    std::optional<std::string> nature;  // taxable, detaxee, exoneree, or none
    std::string montant;
};

// An issued document, described by chained setters:
//   Document("facture", "2025-001", 1, "2025-02-10").montants("500", "500").ligne("taxable", "500")
struct Document {
    Document(std::string type_doc, std::string numero, std::int64_t sequence, std::string date)
        : type_doc(std::move(type_doc)), numero(std::move(numero)), sequence(sequence), date(std::move(date)) {}

    Document& de(std::int64_t id) { client_id = id; return *this; }
    Document& en(std::string s) { statut = std::move(s); return *this; }
    Document& sous(std::optional<std::string> r) { regime = std::move(r); return *this; }
    Document& occasionnel(std::string nom) { nom_occasionnel = std::move(nom); return *this; }
    Document& montants(std::string sous_total_, std::string total_) {
        sous_total = std::move(sous_total_);
        total = std::move(total_);
        return *this;
    }
    Document& ligne(std::optional<std::string> nature, std::string montant) {
        lignes.push_back({std::move(nature), std::move(montant)});
        return *this;
    }
    Document& taxe(std::string code, std::string montant) {
        taxes.emplace_back(std::move(code), std::move(montant));
        return *this;
    }

    std::string type_doc;
    std::string numero;
    std::int64_t sequence;
    std::string date;
    std::string statut = "emise";
    std::optional<std::string> regime = "inscrit";
    std::int64_t client_id = 1;
    std::optional<std::string> nom_occasionnel;
    std::string sous_total = "0";
    std::string total = "0";
    std::vector<LigneDoc> lignes;
    std::vector<std::pair<std::string, std::string>> taxes;  // frozen code, amount
};

// An expense, described the same way.
struct Depense {
    Depense(std::string date, std::string montant_total) : date(std::move(date)), montant_total(std::move(montant_total)) {}

    Depense& chez(std::int64_t id) { fournisseur_id = id; return *this; }
    Depense& chez(std::string texte) { fournisseur_texte = std::move(texte); return *this; }
    Depense& dans(std::optional<std::string> c) { categorie = std::move(c); return *this; }
    Depense& taxes(std::optional<std::string> tps_, std::optional<std::string> tvq_) {
        tps = std::move(tps_);
        tvq = std::move(tvq_);
        return *this;
    }
    Depense& piece(std::string no) { no_facture = std::move(no); return *this; }
    Depense& pour(std::string d) { description = std::move(d); return *this; }
    Depense& par(std::string m) { methode = std::move(m); return *this; }

    std::string date;
    std::string montant_total;
    std::optional<std::int64_t> fournisseur_id;
    std::optional<std::string> fournisseur_texte;
    std::optional<std::string> categorie;
    std::optional<std::string> tps;
    std::optional<std::string> tvq;
    std::optional<std::string> no_facture;
    std::optional<std::string> description;
    std::optional<std::string> methode;
};

class Societe {
public:
    explicit Societe(moteur::bd::Connexion& conn) : conn_(conn) {}

    void emetteur(const std::string& commercial, const std::string& legal, const std::string& regime = "inscrit");
    void taxe(const std::string& code, int ordre);
    void regime(const std::string& date_effet, const std::string& regime);
    std::int64_t client(const std::string& nom, const std::optional<std::string>& motif_exoneration = std::nullopt);
    // Written as a draft with its lines, then given its final state.
    std::int64_t document(const Document& d);
    void paiement(std::int64_t facture_id, const std::string& date, const std::string& montant,
                  const std::string& methode);
    std::int64_t fournisseur(const std::string& nom);
    std::int64_t depense(const Depense& d);

    moteur::bd::Connexion& conn() { return conn_; }

private:
    moteur::bd::Connexion& conn_;
};

// A registered issuer with both tax numbers and the Quebec taxes (TPS 5 %,
// TVQ 9.975 %) in force since 2020, committed.
void entreprise_inscrite_quebec(moteur::bd::Connexion& conn);

// The same company set up by the first-run assistant's own function:
// "Atelier", registered since `date_inscription` with both numbers, committed.
void atelier_par_l_assistant(moteur::bd::Connexion& conn, const std::string& date_inscription = "2020-01-01");

// A monthly recurring template of one line (`Entretien`, 100 $) for the
// client, of kind `type_doc`, next due on `prochaine`, committed; its id.
std::int64_t modele_recurrent(moteur::bd::Connexion& conn, std::int64_t client_id,
                              const std::optional<std::string>& prochaine, const std::string& type_doc = "facture");

// The example company "Atelier Lune" and its year 2025 (figures in the .cpp).
// Returns the ids of its documents in issue order.
std::vector<std::int64_t> remplir_atelier_lune(moteur::bd::Connexion& conn);

}  // namespace test
