#pragma once
// The settings dialog opened on a new company base, its pages built: its
// fields reached by name, a setting as another connection reads it, and an
// issuer of either regime.

#include "base_active.h"
#include "demandes_scriptees.h"

#include "app/parametres/dialogue_parametres.h"

#include "moteur/commun/json.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/config.h"

#include <memory>
#include <string>

namespace test {

class ParametresOuverts : public BaseActive {
protected:
    void TearDown() override {
        dlg_.reset();
        BaseActive::TearDown();
    }

    app::parametres::DialogueParametres& ouvrir(const QString& onglet = {}) {
        conn().commit();
        dlg_ = std::make_unique<app::parametres::DialogueParametres>(*source_, nullptr, onglet);
        // The tests reach every page's fields directly.
        dlg_->construire_pages();
        return *dlg_;
    }
    app::parametres::DialogueParametres& d() { return *dlg_; }
    moteur::Json reglage(const std::string& cle) {
        moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
        return moteur::config::lire(autre, cle);
    }
    void emetteur(const std::string& regime = "inscrit") {
        const bool inscrit = regime == "inscrit";
        conn().executer(
            "INSERT INTO emetteur (nom_legal, nom_commercial, regime, no_tps, no_tvq, adresse, conditions_paiement) "
            "VALUES ('9123 Québec inc.', 'Salon Lune', ?, ?, ?, '1 rue A', 'Net 30')",
            {regime, inscrit ? moteur::bd::Valeur("111") : moteur::bd::Valeur(),
             inscrit ? moteur::bd::Valeur("222") : moteur::bd::Valeur()});
        conn().commit();
    }
    template <class T = QWidget>
    T* w(const QString& nom) {
        return test::trouver<T>(*dlg_, nom);
    }

    std::unique_ptr<app::parametres::DialogueParametres> dlg_;
};

}  // namespace test
