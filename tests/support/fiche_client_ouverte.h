#pragma once
// A client card on a new company base, built without being shown and watched
// by the unsaved-changes guard as the program watches it.

#include "base_societe.h"

#include "app/commun/gestion.h"
#include "app/fiches/fiche_client.h"

#include <QListWidget>
#include <QStringList>

#include <memory>
#include <optional>

namespace test {

class FicheClientOuverte : public BaseSociete {
protected:
    void TearDown() override {
        fiche_.reset();
        BaseSociete::TearDown();
    }
    // The card of client `id`, or a new one; the base is committed first.
    app::fiches::DialogueClient& ouvrir(std::optional<std::int64_t> id = std::nullopt) {
        c().commit();
        fiche_ = std::make_unique<app::fiches::DialogueClient>(c(), id);
        app::gestion::surveiller_modifications(fiche_.get());
        return *fiche_;
    }
    std::int64_t clients() { return compter("SELECT COUNT(*) FROM client"); }
    static QStringList lignes(const QListWidget* liste) {
        QStringList t;
        for (int i = 0; i < liste->count(); ++i) t << liste->item(i)->text();
        return t;
    }

    std::unique_ptr<app::fiches::DialogueClient> fiche_;
};

}  // namespace test
