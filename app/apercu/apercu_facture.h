#pragma once
// The preview of one document exactly as it prints, with its internal note
// (never printed), and the roads out: PDF, print, e-mail and, for an issued
// invoice, the payment. Built whole by its constructor, so other flows (the
// year-end package, the overdue reminder) use it without showing it.

#include "moteur/stockage/bd.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QPushButton;
class QTextBrowser;
class QTextDocument;
class QTextEdit;

namespace app::apercu {

class ApercuFacture : public QDialog {
public:
    ApercuFacture(moteur::bd::Connexion& conn, std::int64_t facture_id, QWidget* parent = nullptr);
    ~ApercuFacture() override;

    moteur::bd::Connexion& conn;
    const std::int64_t fid;
    std::optional<std::string> numero;
    std::string type_doc;
    std::string statut;
    QString nom_type;
    // The current rendering: every print, PDF and e-mail lays out this text.
    QString html;
    QTextEdit* note_interne = nullptr;
    QTextBrowser* _vue = nullptr;
    // Only on an issued invoice not yet paid.
    QPushButton* b_payee = nullptr;

    // Stores the note, trimmed (null when blank), whatever the status.
    void _sauver_note();

    // A fresh text document of the current rendering.
    std::unique_ptr<QTextDocument> _doc() const;
    // Print dialog pre-filled from the printing settings; prints on confirm.
    void _imprimer();
    // Writes the current rendering to `chemin` on Letter pages with the
    // configured margin; the folder must exist. Raises ErreurFichier when the
    // PDF could not be written whole (no file is then left): callers stop.
    void _ecrire_pdf(const std::filesystem::path& chemin);
    // Asks where to save, writes, and says where it went or why it failed.
    void _pdf();
    // The proposed PDF name of this document.
    std::string nom_pdf() const;

    // Renders the document again (after a payment) and hides the payment
    // button once the invoice is settled.
    void _rendre_a_nouveau();
    void _courriel(const std::optional<QString>& sujet = std::nullopt, const std::optional<QString>& corps = std::nullopt);
    void _marquer_payee();

private:
    void _construire_boutons();
    void ouvrir_a_la_page();
};

}  // namespace app::apercu
