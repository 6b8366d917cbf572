#pragma once
// The card of one catalogue article: its selling side (code, labels, kind,
// unit, price, tax nature) and its purchase side (confidential cost, stock
// and alert threshold, supplier, barcodes, out-of-stock reminder). It writes
// through the engine and stays open after a save.

#include "moteur/stockage/bd.h"

#include <QCoreApplication>
#include <QDialog>

#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QTextEdit;

namespace app::fiches {

class DialogueArticle : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(DialogueArticle)
public:
    // No id (or 0): a new article.
    DialogueArticle(moteur::bd::Connexion& conn, std::optional<std::int64_t> article_id = std::nullopt,
                    QWidget* parent = nullptr);

    // Writes the card and commits; true when it did. A refusal is shown and
    // writes nothing.
    bool _sauver();

    // The article shown; none until a new one is first saved.
    const std::optional<std::int64_t>& article_id() const { return article_id_; }

private:
    void construire(QFormLayout* form);
    void remplir_fournisseurs();
    void charger(std::int64_t id);

    moteur::bd::Connexion& conn_;
    std::optional<std::int64_t> article_id_;
    QLineEdit* code_ = nullptr;
    QLineEdit* libelle_ = nullptr;
    QTextEdit* description_ = nullptr;
    QComboBox* type_art_ = nullptr;
    QLineEdit* unite_ = nullptr;
    QLineEdit* prix_ = nullptr;
    QComboBox* nature_ = nullptr;
    QCheckBox* actif_ = nullptr;
    QLineEdit* coutant_ = nullptr;
    QLineEdit* qte_stock_ = nullptr;
    QLineEdit* seuil_stock_ = nullptr;
    QComboBox* fournisseur_art_ = nullptr;
    QLineEdit* cb_fourn_ = nullptr;
    QLineEdit* cb_interne_ = nullptr;
    QCheckBox* rupture_ = nullptr;
};

}  // namespace app::fiches
