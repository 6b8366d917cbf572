// Captures of the dialogs around issuing and payment: the tax numbers
// request, the issue confirmation with "Déjà payée", the question of a
// computer's date far from the base's, the refusal of an issue to a client
// whose card names no province, and the payment dialog.

#include "boites.h"
#include "commun.h"
#include "demandes_capture.h"

#include "app/apercu/paiement.h"
#include "app/commun/action.h"
#include "app/commun/date_ordinateur.h"
#include "app/editeur/emission.h"
#include "app/editeur/numeros_taxes.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/factures.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>

namespace {

using captures::enregistrer;
namespace fs = std::filesystem;

bool capturer_numeros_taxes(const fs::path& dossier) {
    QWidget parent;
    app::editeur::DialogueNumerosTaxes d(&parent);
    d.adjustSize();
    return enregistrer(d, dossier / "finalisation_numeros_taxes.png", d.sizeHint());
}

// The issue's own confirmation box, saved instead of run, left unanswered.
bool capturer_confirmation(const fs::path& dossier) {
    QWidget parent;
    captures::DemandesCapture capture(dossier / "finalisation_confirmation.png", QDialog::Rejected);
    app::installer_demandes(&capture);
    bool payee = false;
    app::editeur::confirmer_emission(&parent, "facture", moteur::horloge::aujourdhui(), false, payee);
    app::reinitialiser_demandes();
    return capture.ok;
}

// The clock set ten years back, on a base of its own whose last invoice was
// issued in 2026; cancelled.
bool capturer_date_ordinateur(const fs::path& dossier) {
    const QTemporaryDir base;
    moteur::bd::Connexion conn = moteur::bd::connexion(fs::path(base.path().toStdString()) / "donnees.db");
    moteur::migrations_moteur::appliquer_migrations(conn);
    conn.executer("INSERT INTO client (nom) VALUES ('Roy')");
    conn.executer("INSERT INTO facture (client_id, type_doc, statut, numero, emis_le) "
                  "VALUES (last_insert_rowid(), 'facture', 'emise', '2026-014', '2026-03-12 10:00:00')");
    conn.commit();
    moteur::horloge::fixer(QDateTime(QDate(2016, 6, 15), QTime(9, 0)));
    captures::BoitesCapturees boites({dossier / "finalisation_date_ordinateur.png"},
                                     [](const app::Boite& b) { return b.bouton_echappement(); });
    QWidget parent;
    const bool annulee = !app::date_ordinateur::accepter(&parent, conn, app::date_ordinateur::Acte::emission);
    moteur::horloge::liberer();
    return annulee && boites.ok();
}

// A client of the demonstration with no province on its card and no answer
// for the TVH, as an old card left it: the issue of its 250 $ invoice is
// refused in the editor's words; never committed.
bool capturer_sans_province(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::int64_t client =
        conn.executer("INSERT INTO client (nom, nom_famille, adresse) VALUES ('Paquet', 'Paquet', '5 rang Nord')")
            .dernier_id;
    const std::int64_t facture = moteur::factures::creer_brouillon(conn, client);
    moteur::factures::ajouter_ligne(conn, facture, "Entretien annuel", moteur::Decimal(1), moteur::Decimal(250));
    captures::BoitesCapturees boites({dossier / "finalisation_sans_province.png"}, captures::repondre_oui);
    QWidget parent;
    const bool refusee =
        !app::agir(&parent, conn, QStringLiteral("Finaliser"), [&] { moteur::factures::finaliser(conn, facture); });
    conn.rollback();
    return refusee && boites.ok();
}

bool capturer_paiement(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const auto fid =
        conn.valeur("SELECT id FROM facture WHERE statut='emise' AND type_doc='facture' ORDER BY id LIMIT 1").entier_opt();
    if (!fid) return false;
    QWidget apercu;
    app::apercu::DialoguePaiement d(conn, *fid, &apercu);
    d.adjustSize();
    return enregistrer(d, dossier / "finalisation_paiement.png", d.sizeHint());
}

const captures::Inscription numeros{{"finalisation_numeros_taxes", captures::Compagnie::neuve, capturer_numeros_taxes}};
const captures::Inscription confirmation{{"finalisation_confirmation", captures::Compagnie::neuve, capturer_confirmation}};
const captures::Inscription date_ordinateur{
    {"finalisation_date_ordinateur", captures::Compagnie::neuve, capturer_date_ordinateur}};
const captures::Inscription sans_province{
    {"finalisation_sans_province", captures::Compagnie::demonstration, capturer_sans_province}};
const captures::Inscription paiement{{"finalisation_paiement", captures::Compagnie::demonstration, capturer_paiement}};

}  // namespace
