#pragma once
// A company's year lived the way the user lives it, on a new base: set up by
// the assistant, clients saved by their card, documents written and issued
// through the editor's engine path, credit notes through the invoices list's
// action (or the editor, for one that names no invoice), expenses through
// the expense card's, the regime changed in Paramètres → Taxes →
// « Changer de régime… ». Each step runs on its own day and commits.

#include "base_active.h"
#include "configuration.h"
#include "demandes_scriptees.h"

#include "app/commun/widgets_dates.h"
#include "app/parametres/dialogue_parametres.h"
#include "moteur/commun/decimal.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/fiches/clients.h"
#include "moteur/fiches/depenses.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

class AnneeVecue : public BaseActive {
protected:
    // The assistant's set-up, on its day: registered since a date, or a
    // small supplier; its fiscal year ends on `reglages`' day.
    void configurer(const char* jour, const char* regime, const char* inscrit_depuis = "",
                    const moteur::premier_demarrage::ReglagesDepart& reglages = {}) {
        le(jour);
        moteur::premier_demarrage::appliquer_configuration(conn(), configuration_assistant(regime, inscrit_depuis),
                                                           reglages);
        conn().commit();
    }
    void le(const char* jour) {
        moteur::horloge::fixer(QDateTime(QDate::fromString(jour, Qt::ISODate), QTime(10, 0)));
    }

    // The client card's save, with the taxes the client is exempt of.
    std::int64_t client(const char* compagnie, std::vector<std::string> exemptions = {},
                        const char* motif = "Organisme public") {
        moteur::clients::Fiche fiche;
        fiche.type_cli = "entreprise";
        fiche.compagnie = compagnie;
        if (!exemptions.empty()) {
            fiche.exonere = true;
            fiche.motif_exoneration = motif;
            fiche.taxes_exonerees = std::move(exemptions);
        }
        const std::int64_t id = moteur::clients::enregistrer(conn(), fiche);
        conn().commit();
        return id;
    }
    static moteur::factures::LigneSaisie ligne(const char* description, const char* prix,
                                               const char* nature = "taxable") {
        moteur::factures::LigneSaisie l;
        l.description = description;
        l.prix_unitaire = moteur::Decimal::depuis_texte(prix);
        l.nature = nature;
        return l;
    }
    // The editor's save of a draft, as typed.
    std::int64_t rediger(std::optional<std::int64_t> id, std::int64_t client_id, const char* type_doc,
                         const std::vector<moteur::factures::LigneSaisie>& lignes) {
        moteur::enregistrement::Document doc;
        doc.facture_id = id;
        doc.client_id = client_id;
        doc.type_doc = type_doc;
        doc.lignes = lignes;
        const std::int64_t r = moteur::enregistrement::enregistrer_brouillon(conn(), doc).facture_id;
        conn().commit();
        return r;
    }
    // Written in the editor and issued on its day.
    std::int64_t emettre(std::int64_t client_id, const char* date,
                         const std::vector<moteur::factures::LigneSaisie>& lignes, const char* type_doc = "facture") {
        le(date);
        const std::int64_t id = rediger(std::nullopt, client_id, type_doc, lignes);
        moteur::factures::finaliser(conn(), id, std::string(date));
        return id;
    }
    // The invoices list's "Note de crédit…", its lines adjusted in the
    // editor when given, then issued.
    std::int64_t crediter(std::int64_t facture, std::int64_t client_id, const char* date,
                          const std::optional<std::vector<moteur::factures::LigneSaisie>>& lignes = std::nullopt) {
        le(date);
        const std::int64_t note = moteur::notes_credit::creer(conn(), facture);
        conn().commit();
        if (lignes) rediger(note, client_id, "note_credit", *lignes);
        moteur::factures::finaliser(conn(), note, std::string(date));
        return note;
    }
    // A credit note written in the editor without any invoice, issued on
    // its day.
    std::int64_t crediter_sans_facture(std::int64_t client_id, const char* date,
                                       const std::vector<moteur::factures::LigneSaisie>& lignes) {
        return emettre(client_id, date, lignes, "note_credit");
    }
    // The expense card's save.
    void depense(const char* date, const char* total, const char* tps, const char* tvq, const char* categorie) {
        le(date);
        moteur::depenses::Details details;
        details.fournisseur_texte = "Fournisseur";
        details.categorie = categorie;
        details.tps_payee = moteur::Decimal::depuis_texte(tps);
        details.tvq_payee = moteur::Decimal::depuis_texte(tvq);
        moteur::depenses::enregistrer_depense(conn(), std::nullopt, date, moteur::Decimal::depuis_texte(total),
                                              details);
        conn().commit();
    }
    // Paramètres → Taxes → « Changer de régime… », answered on its day:
    // registered from `effet` with both numbers, or no longer.
    void changer_de_regime(const char* jour, bool inscrit, const char* effet) {
        le(jour);
        app::parametres::DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
        DemandesScriptees q;
        q.executer_avec([&](QDialog& dlg) {
            trouver<QRadioButton>(dlg, inscrit ? QStringLiteral("r_inscrit") : QStringLiteral("r_petit"))
                ->setChecked(true);
            trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))
                ->setDate(QDate::fromString(effet, Qt::ISODate));
            if (inscrit) {
                trouver<QLineEdit>(dlg, QStringLiteral("tps"))->setText(NO_TPS);
                trouver<QLineEdit>(dlg, QStringLiteral("tvq"))->setText(NO_TVQ);
            }
            return int(QDialog::Accepted);
        });
        q.cliquer(QMessageBox::Ok);
        parametres._changer_regime();
        EXPECT_EQ(parametres.result(), QDialog::Accepted);
    }
};

}  // namespace test
