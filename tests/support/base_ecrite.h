#pragma once
// A company base as an earlier program wrote it: made by the project's own
// scripts up to that program's last schema version, run as that program ran
// them (its upgrade steps, none of those added since), then filled with
// rows as that version wrote them: the columns it had, the rows its client
// card and its issue wrote (a row per tax a client was not charged, the
// exemption sentence a document printed, what each line froze). It can be
// upgraded to a later earlier program and filled further, as a company kept
// for years is; the program of today opens it last.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace test::ancienne {

// The program's versions that left bases: each last script's number.
std::vector<int> versions();

class Base {
public:
    // A new base at `version`, its scripts copied under `travail`.
    Base(const std::filesystem::path& chemin, const std::filesystem::path& travail, int version);

    int version() const { return version_; }
    moteur::bd::Connexion& conn() { return conn_; }
    // Upgraded by the program whose last script is `version`.
    void monter(int version);
    void fermer() { conn_.fermer(); }

    // ------------------------------------------------------------ the company

    // Registered for the taxes since `inscription`.
    void entreprise(const std::string& adresse, const std::string& inscription);
    std::int64_t taxe(const std::string& code, const std::string& nom, int ordre);
    // A rate; `province` is kept where the version has the column, and only
    // for the harmonised tax, as that version gave it one.
    void taux(const std::string& code, const std::string& taux, const std::string& debut,
              const std::optional<std::string>& fin = std::nullopt, const std::string& province = "");
    // A client as its card saved it: the province only where the version
    // kept one.
    std::int64_t client(const std::string& nom, const std::string& adresse, const std::string& province, bool exonere,
                        const std::string& motif);
    // The card saved again where the client now is (a version that keeps
    // provinces): its province, and a row saying so for each tax that does
    // not apply there, in place of those it had.
    void demenager(std::int64_t client, const std::string& province, const std::set<std::string>& non_applicables);
    // A per-tax row; before kinds were kept, every row is an exemption.
    void exemption(const std::string& portee, std::int64_t cible, const std::string& code, const std::string& motif,
                   bool non_applicable);
    std::int64_t article(const std::string& code, const std::string& libelle, const std::string& prix);
    void fermer_annee(const std::string& debut, const std::string& fin);
    void depense(const std::string& date, const std::string& total, const std::string& tps, const std::string& tvq);

    // ------------------------------------------------------------ documents

    struct Ligne {
        std::string description;
        std::string montant;  // quantity 1
        std::string nature = "taxable";
        std::optional<std::int64_t> article;
        std::set<std::string> exemptions;  // the article's at issue, frozen where the version froze them
    };
    struct TaxeFigee {
        std::string code;
        std::string taux;
        std::string base;
        std::string montant;
    };
    struct Document {
        std::string type_doc = "facture";
        std::string numero;
        std::int64_t sequence = 0;
        std::string date;
        std::int64_t client = 0;
        std::vector<Ligne> lignes;
        std::vector<TaxeFigee> taxes;
        std::string sous_total;
        std::string total_taxes;
        std::string total;
        std::optional<std::int64_t> facture;  // a credit note's invoice
        std::string statut = "emise";         // "emise", "payee" or "annulee"
        // What the version froze of the client: the exemption sentence
        // printed, where it was and what did not apply there.
        std::string exoneration;
        std::optional<std::string> province;
        std::set<std::string> non_applicables;
    };
    std::int64_t document(const Document& d);
    void paiement(std::int64_t facture, const std::string& date, const std::string& montant);

private:
    void appliquer(int jusqua);

    std::filesystem::path travail_;
    int version_ = 0;
    moteur::bd::Connexion conn_;
};

}  // namespace test::ancienne
