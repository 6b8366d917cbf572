#pragma once
// The questions of a start whose course is not known beforehand (a file
// damaged at random) answered without a script: every box closed as its
// close button does, or by a button asked for; every input cancelled; the
// unlock dialog given the password; the update accepted; every other dialog
// of ours refused. What was said is kept.

#include "demandes_muettes.h"
#include "demandes_scriptees.h"
#include "lettres_boite.h"
#include "phrases_entieres.h"

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/commun/demandes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

namespace test {

// The update accepted, the unlock dialog given `mdp` once (what it then says
// of a refusal goes to `refus`): the dialog's result; nothing for another.
inline std::optional<int> mettre_a_jour_ou_deverrouiller(QDialog& d, const QString& mdp, std::vector<QString>& refus) {
    if (auto* u = dynamic_cast<app::coffre::DialogueDeverrouillage*>(&d)) {
        u->mdp->setText(mdp);
        u->b_ouvrir->click();
        if (!u->lbl_etat->text().isEmpty()) refus.push_back(u->lbl_etat->text());
        return u->result();
    }
    if (d.objectName() == QStringLiteral("mise_a_jour")) {
        trouver<QPushButton>(d, QStringLiteral("b_maj"))->click();
        return d.result();
    }
    return std::nullopt;
}

class DemandesTolerantes : public DemandesMuettes {
public:
    explicit DemandesTolerantes(QString mdp) : mdp_(std::move(mdp)) { app::installer_demandes(this); }
    ~DemandesTolerantes() override { app::reinitialiser_demandes(); }
    DemandesTolerantes(const DemandesTolerantes&) = delete;
    DemandesTolerantes& operator=(const DemandesTolerantes&) = delete;

    int boite(const app::Boite& b) override {
        boites.push_back(b);
        for (const QString& faute : lettres_fautives(b)) ADD_FAILURE() << faute.toStdString();
        for (const QString& faute : phrases::fautes_de_boite(b.titre, b.texte, b.texte_informatif))
            ADD_FAILURE() << faute.toStdString();
        for (const QString& texte : preferes) {
            if (const int i = b.position(texte); i >= 0) return i;
        }
        return b.bouton_echappement();
    }
    bool ouvrir_url(const QUrl&) override { return true; }
    bool lancer_programme(const QString&, const QStringList&) override { return true; }

    // The unlock dialog gets the password once; what it then says of a
    // refusal is kept. The update is accepted: it is the way on for a base
    // whose version mark does not read. Any other dialog is refused. Each is
    // named.
    int executer(QDialog& d) override {
        dialogues.push_back(d.objectName());
        return mettre_a_jour_ou_deverrouiller(d, mdp_, refus).value_or(QDialog::Rejected);
    }

    // Buttons clicked, the first found, where a box has one.
    std::vector<QString> preferes;

    std::vector<app::Boite> boites;
    // What the unlock dialog said after the password was tried.
    std::vector<QString> refus;
    // The object names of the dialogs met.
    std::vector<QString> dialogues;

private:
    QString mdp_;
};

}  // namespace test
