#pragma once
// Issuing the draft open in the editor, and previewing it: the computer's
// date weighed against the base's history, save, purchase order, for a
// credit note the taxes of each credited line its invoice cannot tell
// (`taxes_creditees`), zero amounts, one confirmation that shows the issue
// date (with "Déjà payée" on an invoice that bills something), that date
// asked again when more than a year from today, the engine's issue (retried
// once after the tax numbers were entered), the logo frozen, then the
// preview, preceded by the payment when it was already paid. A draft made
// from a recurring template first asks what becomes of the template. The
// editor is reached through `HoteEmission`.

#include <QDate>
#include <QString>

#ifndef Q_MOC_RUN
#include "moteur/stockage/bd.h"
#endif

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace app::editeur {

struct HoteEmission {
    QWidget* fenetre = nullptr;
    moteur::bd::Connexion* conn = nullptr;
    std::string type_doc = "facture";
    // The editor's save: true when stored and committed.
    std::function<bool()> enregistrer;
    // The document's id, absent until the first save.
    std::function<std::optional<std::int64_t>()> facture_id;
    // The recurrence box is checked: the document is a template.
    std::function<bool()> modele;
    std::function<bool()> po_obligatoire;
    std::function<QString()> po;
    // The issue date field, "yyyy-MM-dd".
    std::function<QString()> date_emission;
    // The user chose to correct a far issue date: the field takes the focus.
    std::function<void()> corriger_date;
    // Told at once after a successful issue: the editor now holds an issued
    // document and must never save it again.
    std::function<void()> marquer_emise;
    // Shows the document in the preview, modally; with `payee`, the payment
    // dialog runs first.
    std::function<void(std::int64_t facture_id, bool payee)> montrer_apercu;
    // Closes the editor with acceptance.
    std::function<void()> accepter;
};

// "Finaliser…" (or "Enregistrer le modèle" for a template).
void finaliser(const HoteEmission& hote);
// The issuing sequence once the clock is accepted: the draft saved, what
// refuses it said before anything is asked, then the template's question,
// the confirmation and the issue.
void finaliser_suite(const HoteEmission& hote);
// "👁 Visualiser": save, then the preview; the editor stays open.
void visualiser(const HoteEmission& hote);

// The confirmation text of a kind ("facture", "soumission", "note_credit")
// issued on `date`, which it shows; `sans_montant` for lines that total 0 $.
QString texte_confirmation(const std::string& type_doc, const QDate& date, bool sans_montant = false);
// The confirmation box of an issue, confirmed by its button "Finaliser"; on an
// invoice that bills something, `payee` tells whether "Déjà payée" was ticked.
bool confirmer_emission(QWidget* parent, const std::string& type_doc, const QDate& date, bool sans_montant,
                        bool& payee);

}  // namespace app::editeur
