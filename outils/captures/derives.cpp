// Captures of documents made from another on the demonstration company: a
// quote paid by "Virement Interac" converted into an invoice and a paid
// invoice copied, each in the editor with the condition and due date it
// carries; the recurring template's occurrence issued at once, previewed
// with its due date; and an invoice paid beyond its total, previewed with
// what is owed back to the client.

#include "commun.h"

#include "app/apercu/apercu_facture.h"
#include "app/editeur/editeur_facture.h"

#include "moteur/documents/factures.h"
#include "moteur/stockage/migrations_moteur.h"

namespace {

namespace fs = std::filesystem;
namespace f = moteur::factures;
using captures::enregistrer;

bool editeur(moteur::bd::Connexion& conn, std::int64_t id, const fs::path& fichier) {
    app::editeur::EditeurFacture e(conn, id);
    return enregistrer(e, fichier);
}

bool apercu(moteur::bd::Connexion& conn, std::int64_t id, const fs::path& fichier) {
    app::apercu::ApercuFacture a(conn, id);
    return enregistrer(a, fichier, a.size());
}

bool capturer_derives(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const auto premier = [&](const char* sql) { return conn.valeur(sql).entier(); };
    bool ok = true;

    const std::int64_t soumission = premier("SELECT MIN(id) FROM facture WHERE type_doc='soumission'");
    conn.executer("UPDATE facture SET condition_paiement='Virement Interac' WHERE id=?", {soumission});
    const std::int64_t convertie = f::convertir_soumission(conn, soumission);
    conn.commit();
    ok = editeur(conn, convertie, dossier / "derives_soumission_convertie.png") && ok;

    const std::int64_t copie = f::dupliquer(conn, premier("SELECT MIN(id) FROM facture WHERE statut='payee'"));
    conn.commit();
    ok = editeur(conn, copie, dossier / "derives_copie.png") && ok;

    // The template stays due for the captures that follow (the to-do list).
    const std::int64_t modele = premier("SELECT MIN(id) FROM facture WHERE est_recurrente=1");
    const moteur::bd::Valeur prochaine = conn.valeur("SELECT prochaine_echeance FROM facture WHERE id=?", {modele});
    f::executer_recurrente_emettre(conn, modele);
    f::figer_logo(conn, premier("SELECT MAX(id) FROM facture"));
    conn.executer("UPDATE facture SET prochaine_echeance=? WHERE id=?", {prochaine, modele});
    conn.commit();
    ok = apercu(conn, premier("SELECT MAX(id) FROM facture WHERE facture_liee_id IS NOT NULL AND type_doc='facture'"),
                dossier / "derives_occurrence_emise.png") &&
         ok;

    // A new invoice for the same client and lines, paid 10 $ beyond its total;
    // the demonstration's late invoice stays late.
    const std::int64_t ouverte = f::dupliquer(conn, premier("SELECT MIN(id) FROM facture WHERE statut='payee'"));
    f::finaliser(conn, ouverte);
    f::marquer_payee(conn, ouverte, std::nullopt, std::string("Interac"),
                     f::solde(conn, ouverte) + moteur::Decimal(10));
    conn.commit();
    return apercu(conn, ouverte, dossier / "derives_trop_percu.png") && ok;
}

const captures::Inscription derives{{"derives", captures::Compagnie::demonstration, capturer_derives}};

}  // namespace
