#pragma once
// The random life's own side: what it keeps of the company beside the model
// (the cards as typed, the drafts waiting, the fiscal years), its draws, and
// the life itself, whose steps are spread over the files
// vie_aleatoire*.cpp: the set-up and the cards, the documents, the years.

#include "hasard.h"
#include "modele_fiscal.h"
#include "releve_rapports.h"

#include "moteur/documents/factures.h"
#include "moteur/demarrage/connexion_active.h"

#include <QDate>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test::vie {

using banc::Hasard;
using modele::Cents;

// One chance in a hundred times `pourcent`.
inline bool chance(Hasard& h, int pourcent) { return h.entier(1, 100) <= pourcent; }

// The text the engine is given for an amount, and the amount as it takes it.
moteur::Decimal decimal(Cents cents);
// A figure the engine gave, in whole cents; none when it is not a whole number of cents.
std::optional<Cents> en_cents(const moteur::Decimal& d);

std::string texte_codes(const std::set<std::string>& codes);
std::string iso(const QDate& d);
QDate jour_de(const std::string& d);
// The last day of the fiscal year that starts on `debut`, for the year end
// "MM-DD" (a day the month lacks is its last day).
QDate fin_exercice(const QDate& debut, const std::string& mmjj);

// A draft waiting to become an invoice (a quote, a recurring template, a
// draft): its lines as saved.
struct Soumission {
    std::int64_t id = 0;
    std::int64_t client = 0;
    std::vector<modele::Ligne> lignes;
    // A recurring template's frequency and the next date the model expects.
    std::string frequence;
    std::string prochaine;
};

struct Article {
    std::int64_t id = 0;
    std::string code;
};

struct Annee {
    std::string debut;
    std::string fin;
    std::optional<std::int64_t> fermee;  // the closed year's id
};

// How a credit note in part is drawn to round its taxes.
enum class Arrondi { vers_le_bas, vers_le_haut, a_la_moitie };

// A line as the editor saves it, and as the model sees it.
using LigneTiree = std::pair<moteur::factures::LigneSaisie, modele::Ligne>;
struct LignesTirees {
    std::vector<moteur::factures::LigneSaisie> saisies;
    std::vector<modele::Ligne> modele;
};

class Vie {
public:
    Vie(moteur::bd::ConnexionActive& source, std::uint64_t graine, std::filesystem::path dossier);

    // Lives `annees` fiscal years; returns what went wrong, with the
    // operations that led there.
    std::string vivre(int annees);

private:
    // ------------------------------------------------ the days (vie_aleatoire.cpp)
    std::string aujourd() const { return iso(aujourdhui_); }
    void noter(const std::string& texte);
    void ecart(const std::string& texte) { releve_.ecarts.push_back(texte); }
    bool en_ecart() const { return !releve_.ecarts.empty(); }
    void demarrer();
    void agir();
    // A day the life must live (a change's day, and the day before): the
    // clock stops there rather than jump over it.
    void marquer(const std::string& jour);
    QDate jour_suivant();
    // The sentence of a refusal expected in words: the operation must throw
    // a validation whose sentence holds `mots`, and change nothing.
    void refus_attendu(const std::string& quoi, const std::string& mots, const std::function<void()>& action);

    // ------------------------------------------------ the cards (vie_aleatoire.cpp)
    void nouveau_client(const std::set<std::string>& exempt, const std::string& province = "QC");
    // The client card saved with these exemptions; false when it refused.
    bool fiche_client(modele::Client& c, const std::set<std::string>& exempt);
    void changer_exemptions_client();
    void nouvel_article(const std::set<std::string>& exempt);
    void changer_exemptions_article();
    std::set<std::string> exemptions_au_hasard();
    void relire_sans_taxes();

    // ------------------------------------------------ documents (vie_aleatoire_documents.cpp)
    LigneTiree ligne_au_hasard(int n);
    LignesTirees lignes_au_hasard();
    std::int64_t rediger(std::optional<std::int64_t> id, std::int64_t client_id, const std::string& type_doc,
                         const std::vector<moteur::factures::LigneSaisie>& lignes,
                         const std::string& frequence = "", const std::optional<std::string>& date = std::nullopt);
    std::string date_emission();
    // The issue of a draft as the model foresees it: issued and checked, or
    // refused in words; true once issued.
    bool emettre(std::int64_t id, const modele::Issue& prevue, const std::string& quoi);
    void constater(std::int64_t id, const moteur::factures::Emission& e, modele::Document attendu,
                   const std::string& quoi);
    // An invoice of the model's client, dated as drawn; refused for a date
    // without a rate, it is issued today, as the user corrects the date;
    // refused today too, it stays a draft. True once issued.
    bool emettre_facture(std::int64_t id, std::int64_t client, const std::vector<modele::Ligne>& lignes,
                         const std::string& quoi);
    std::int64_t client_du_document(std::int64_t id);
    void facturer();
    void dupliquer();
    // A recurring template when `frequence` names one.
    Soumission ecrire_au_hasard(const std::string& type_doc, const std::string& frequence = "");
    void occurrence();
    void verifier_prochaine(const Soumission& s, const std::string& quoi);
    void soumettre();
    void brouillon();
    void convertir();

    // ------------------------------------------------ credit notes (vie_aleatoire_credits.cpp)
    // The draft `note` of `facture` issued as the model foresees it, or
    // refused and deleted; true once issued.
    bool emettre_note(std::int64_t note, std::int64_t facture, const std::string& date,
                      const std::vector<modele::Ligne>& credit, const std::string& comment);
    // A credit note of some invoice, or of `choisie` (on its own day when
    // it is of the last days); `tout`: of all that is left of it.
    void crediter(std::optional<std::int64_t> choisie = std::nullopt, bool tout = false);
    void crediter_sans_facture();
    void crediter_par_etapes();
    // A credit note of part of one line whose taxes round as `voulu`; false
    // when nothing was issued.
    bool crediter_en_partie(std::int64_t facture, Arrondi voulu);
    void verifier_tout_rendu(std::int64_t facture);

    // ------------------------------------------------ payments (vie_aleatoire_documents.cpp)
    void payer();
    // Each issued invoice as every list and the database hold it: status,
    // payments, balance, what is owed back; on `jour`.
    void verifier_documents(const std::string& jour);

    // ------------------------------------------------ years (vie_aleatoire_annees.cpp)
    modele::Depense recu(const std::string& jour);
    std::int64_t enregistrer_depense(std::optional<std::int64_t> id, const modele::Depense& d);
    void depenser(std::optional<std::string> date = std::nullopt);
    void ventiler(modele::Depense& d);
    void corriger_depense();
    QDate premier_effet_possible(bool avant_emis) const;
    void changer_regime();
    void taux_tvh(const std::string& province);
    void changer_taux();
    void ajouter_tvh();
    void rouvrir_une_annee();
    void ecrire_dans_une_annee_fermee();
    void nouvelle_annee();
    void bilan_annee(std::size_t i);
    void deplacer_fin();
    // The threshold today and on the edges of a document's twelve months.
    void verifier_seuil();
    bool ouverte(const std::string& date) const;

    moteur::bd::ConnexionActive& source_;
    moteur::bd::Connexion& conn_;
    Hasard hasard_;
    std::uint64_t graine_;
    std::filesystem::path dossier_;
    modele::Monde monde_;
    QDate aujourdhui_;
    std::vector<Annee> annees_;
    std::string fin_annee_;  // "MM-DD", as Paramètres holds it
    std::set<std::string> marquants_;
    std::vector<std::int64_t> clients_;  // the model's clients, in their order of creation
    std::vector<Article> articles_;
    std::vector<Soumission> soumissions_;
    std::vector<Soumission> modeles_;
    std::vector<Soumission> brouillons_;
    bool tvh_ = false;
    std::vector<std::string> journal_;
    Releve releve_;
    LectureRapports lecture_;
};

}  // namespace test::vie
