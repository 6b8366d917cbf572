#pragma once
// Saving the document open in the editor: the client and lines are checked
// first (a refusal writes nothing), the new codes are offered for the
// catalogue, then the engine writes the row, its lines, its header and what
// the typing taught under one savepoint, and the save commits once.

#include <QString>

#ifndef Q_MOC_RUN
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/stockage/bd.h"
#endif

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace app::editeur {

// A row's code box as the grid shows it.
struct CodeSaisi {
    QString code;              // the box's current text
    bool au_catalogue = false; // the text is one of the box's items
    QString description;       // the Description cell as shown (nature mark included)
    QString prix;              // the Prix cell's text, as the catalogue would keep it
    std::string type_ligne = "service";
    std::string nature = "taxable";
};

// The grid's lines in order and the header, as read once the client is known.
struct Saisie {
    std::vector<moteur::factures::LigneSaisie> lignes;
    // The grid row each line was read from, in the same order.
    std::vector<int> rangees;
    moteur::enregistrement::Entete entete;
};

// What the save reads from the editor.
struct Formulaire {
    // The client chosen; none when the typed text names no client.
    std::optional<std::int64_t> client_id;
    // Reads the lines and the header; refuses an unreadable line with a
    // sentence (a factures::RefusLigne whose place is its grid row).
    std::function<Saisie()> lire;
    std::string type_doc = "facture";
    std::string statut = "brouillon";  // as loaded; an issued invoice is never saved again
    std::vector<CodeSaisi> codes;
};

// What the editor does with what a save taught and with a save's success.
struct SuitesEnregistrement {
    std::function<void(const QString&)> mode_appris;  // a new delivery mode to offer
    std::function<void()> adresse_apprise;            // the address book to reload
    std::function<void()> marquer_sauve;              // status label and snapshot
    // The grid brought to a refused line, on the value refused.
    std::function<void(int rangee, moteur::factures::ChampLigne)> aller_a_la_ligne;
};

// The codes typed in the grid that the catalogue lacks, each asked once
// ("Nouveau code"); the articles the user agreed to.
std::vector<moteur::enregistrement::NouvelArticle> proposer_nouveaux_articles(QWidget* fenetre,
                                                                             const std::vector<CodeSaisi>& codes);

// True when the document is stored and committed (and for an issued invoice,
// which is frozen and has nothing to save); false when it refused before
// writing, after its warning. A refused line is named ("Ligne 9 : …") and
// the grid brought to it. A failure once writing began rolls everything
// back, forgets an id this save created, and goes on to the caller.
bool enregistrer(QWidget* fenetre, moteur::bd::Connexion& conn, std::optional<std::int64_t>& facture_id,
                 const Formulaire& formulaire, const SuitesEnregistrement& suites = {});

}  // namespace app::editeur
