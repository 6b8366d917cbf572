// The actions of the button bar that write: saving, the preview and issuing,
// through the save and issue flows, with what they need of this window.

#include "editeur_facture.h"
#include "emission.h"
#include "enregistrement.h"
#include "meta_ligne.h"

#include "app/apercu/apercu_facture.h"
#include "app/commun/demandes.h"
#include "app/commun/montant_texte.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/nombres_qc.h"
#include "moteur/documents/notes_credit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace app::editeur {

namespace {

namespace enr = moteur::enregistrement;

enr::Entete entete_de(const ContenuEditeur& c) {
    enr::Entete e;
    e.note_client = c.note_client;
    e.note_interne = c.note_interne;
    e.bon_commande = c.bon_commande;
    e.recurrente = c.est_recurrente;
    e.frequence = c.frequence;
    e.prochaine_echeance = c.prochaine_echeance;
    e.nom_occasionnel = c.nom_occasionnel;
    e.date_echeance = c.date_echeance;
    e.livraison = c.livraison;
    e.livre_a_nom = c.livre_a_nom;
    e.livre_a_adresse = c.livre_a_adresse;
    e.mode_livraison = c.mode_livraison;
    e.livre_note = c.livre_note;
    e.condition_paiement = c.condition_paiement;
    e.date_emission = c.date_emission;
    return e;
}

Saisie saisie_de(const ContenuEditeur& c) {
    Saisie s;
    for (const LigneSaisie& l : c.lignes) {
        s.lignes.push_back({l.description, l.quantite, l.prix_unitaire, l.article_id, l.type_ligne, l.nature});
        s.rangees.push_back(l.rangee);
    }
    s.entete = entete_de(c);
    return s;
}

// A Prix cell's text as the catalogue would keep the price: a credit note's
// sign taken off; a text that does not read, as it is.
QString prix_catalogue(const EditeurFacture& e, const QTableWidgetItem* prix) {
    const QString texte = prix ? prix->text().trimmed() : QString();
    const std::optional<moteur::Decimal> lu = moteur::nombres_qc::lire_qc(texte.toStdString());
    if (!lu) return texte;
    return prix_texte(moteur::notes_credit::montant_stocke(e.type_doc, *lu));
}

// Every row's code box as the grid shows it, for the new-articles question.
std::vector<CodeSaisi> codes_de(const EditeurFacture& e) {
    std::vector<CodeSaisi> codes;
    for (int r = 0; r < e.table->rowCount(); ++r) {
        const auto* combo = qobject_cast<const QComboBox*>(e.table->cellWidget(r, 0));
        if (combo == nullptr) continue;
        const QTableWidgetItem* desc = e.table->item(r, 1);
        const MetaLigne meta = meta_de(desc);
        const QString code = combo->currentText().trimmed();
        codes.push_back({code, combo->findText(code, Qt::MatchExactly) >= 0, desc ? desc->text() : QString(),
                         prix_catalogue(e, e.table->item(r, 3)), meta.type_ligne, meta.nature});
    }
    return codes;
}

}  // namespace

bool EditeurFacture::_enregistrer() {
    // The dates saving reads: a day that does not exist is said, never saved.
    std::vector<widgets_dates::ChampDate*> dates{date_em};
    if (type_doc != "note_credit") dates.push_back(date_ech);
    if (type_doc == "facture" && rec->isChecked()) dates.push_back(rec_date);
    if (!widgets_dates::dates_lisibles(this, dates, tr("Enregistrer"))) return false;
    Formulaire f;
    f.client_id = _client_id();
    f.type_doc = type_doc;
    f.statut = statut;
    f.lire = [this] { return saisie_de(contenu()); };
    f.codes = codes_de(*this);
    SuitesEnregistrement suites;
    suites.mode_appris = [this](const QString& mode) { mode_liv->addItem(mode); };
    suites.adresse_apprise = [this] { _charger_carnet(); };
    suites.marquer_sauve = [this] { marquer_enregistre(*facture_id); };
    suites.aller_a_la_ligne = [this](int rangee, moteur::factures::ChampLigne champ) { _aller_a_la_ligne(rangee, champ); };
    return enregistrer(this, conn, facture_id, f, suites);
}

HoteEmission EditeurFacture::_hote_emission() {
    HoteEmission h;
    h.fenetre = this;
    h.conn = &conn;
    h.type_doc = type_doc;
    h.enregistrer = [this] { return _enregistrer(); };
    h.facture_id = [this] { return facture_id; };
    h.modele = [this] { return rec->isChecked(); };
    h.po_obligatoire = [this] { return _po_obligatoire; };
    h.po = [this] { return po->text(); };
    h.date_emission = [this] { return date_em->date().toString(QStringLiteral("yyyy-MM-dd")); };
    h.corriger_date = [this] {
        date_em->setFocus();
        date_em->setSelectedSection(QDateTimeEdit::YearSection);
    };
    h.marquer_emise = [this] {
        // Issued and frozen: nothing here may save it again.
        statut = "emise";
        b_finaliser->hide();
        marquer_enregistre(*facture_id);
    };
    h.montrer_apercu = [this](std::int64_t id, bool payee) { _montrer_apercu(id, payee); };
    h.accepter = [this] { accept(); };
    return h;
}

void EditeurFacture::_montrer_apercu(std::int64_t id, bool payee) {
    apercu::ApercuFacture apercu(conn, id, this);
    // Already paid: the payment dialog comes before the preview shows.
    if (payee) apercu._marquer_payee();
    demandes().executer(apercu);
}

void EditeurFacture::_visualiser() { visualiser(_hote_emission()); }

void EditeurFacture::_finaliser() { finaliser(_hote_emission()); }

}  // namespace app::editeur
