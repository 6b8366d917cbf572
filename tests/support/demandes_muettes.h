#pragma once
// A seam that answers every input and chooser with nothing, as a user who
// cancels each: the base of the seams that script only boxes and dialogs.

#include "app/commun/demandes.h"

#include <QLineEdit>
#include <QPrinter>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace test {

class DemandesMuettes : public app::Demandes {
public:
    std::optional<QString> saisir_texte(QWidget*, const QString&, const QString&, const QString&,
                                        QLineEdit::EchoMode) override {
        return std::nullopt;
    }
    std::optional<QString> saisir_texte_multiligne(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> choisir_element(QWidget*, const QString&, const QString&, const QStringList&, int,
                                           bool) override {
        return std::nullopt;
    }
    QString fichier_a_ouvrir(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString fichier_a_enregistrer(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString dossier(QWidget*, const QString&, const QString&) override { return {}; }
    bool imprimer(QWidget*, QPrinter&) override { return false; }
};

}  // namespace test
