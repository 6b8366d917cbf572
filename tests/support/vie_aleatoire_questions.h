#pragma once
// The questions of the windows the random life drives, answered as a user
// who reads them: every box kept and closed as Escape closes it (a
// refusal's OK, an information's), one dialog played as scripted, anything
// else kept as unexpected and cancelled.

#include "phrases_entieres.h"

#include "app/commun/demandes.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test::vie {

class Questions : public app::Demandes {
public:
    Questions() { app::installer_demandes(this); }
    ~Questions() override { app::reinitialiser_demandes(); }
    Questions(const Questions&) = delete;
    Questions& operator=(const Questions&) = delete;

    int boite(const app::Boite& b) override {
        boites.push_back(b.texte.toStdString());
        for (const QString& faute : phrases::fautes_de_boite(b.titre, b.texte, b.texte_informatif))
            ADD_FAILURE() << faute.toStdString();
        return b.bouton_echappement();
    }
    std::optional<QString> saisir_texte(QWidget*, const QString& titre, const QString&, const QString&,
                                        QLineEdit::EchoMode) override {
        return inattendue(titre);
    }
    std::optional<QString> saisir_texte_multiligne(QWidget*, const QString& titre, const QString&,
                                                   const QString&) override {
        return inattendue(titre);
    }
    std::optional<QString> choisir_element(QWidget*, const QString& titre, const QString&, const QStringList&, int,
                                           bool) override {
        return inattendue(titre);
    }
    QString fichier_a_ouvrir(QWidget*, const QString& titre, const QString&, const QString&) override {
        inattendue(titre);
        return {};
    }
    QString fichier_a_enregistrer(QWidget*, const QString& titre, const QString&, const QString&) override {
        inattendue(titre);
        return {};
    }
    QString dossier(QWidget*, const QString& titre, const QString&) override {
        inattendue(titre);
        return {};
    }
    bool imprimer(QWidget*, QPrinter&) override { return inattendue("impression"), false; }
    // A dialog of ours run modally: `dialogue` plays it, when given.
    int executer(QDialog& d) override { return dialogue ? dialogue(d) : (inattendue("dialogue"), 0); }
    bool ouvrir_url(const QUrl&) override { return false; }
    bool lancer_programme(const QString&, const QStringList&) override { return false; }

    std::function<int(QDialog&)> dialogue;
    std::vector<std::string> boites;
    std::vector<std::string> inattendues;

private:
    std::optional<QString> inattendue(const QString& titre) {
        inattendues.push_back(titre.toStdString());
        return std::nullopt;
    }
};

}  // namespace test::vie
