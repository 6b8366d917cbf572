// Captures of the figures a client sees: an invoice to a client exempt of
// some taxes only, whose reason is printed, with a unit price finer than a
// cent printed whole; and the editor's grid as that line is typed.

#include "commun.h"

#include "app/apercu/apercu_facture.h"
#include "app/editeur/editeur_facture.h"

#include "moteur/documents/factures.h"
#include "moteur/fiches/clients.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QComboBox>
#include <QTableWidget>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace f = moteur::factures;
using moteur::Decimal;

// A Quebec client exempt of the TVQ (the TVH not applying to it,
// like to the demonstration's other Quebec clients), saved as its card saves
// it.
std::int64_t client_exonere_tvq(moteur::bd::Connexion& conn) {
    moteur::clients::Fiche fiche;
    fiche.compagnie = "Résidence Exemple";
    fiche.adresse = "8 rue des Pins, Longueuil QC J4H 3C3";
    fiche.exonere = true;
    fiche.motif_exoneration = "Certificat d'exemption no Q-4471";
    fiche.taxes_exonerees = {"TVQ"};
    fiche.taxes_non_applicables = {"TVH"};
    const std::int64_t id = moteur::clients::enregistrer(conn, fiche);
    conn.commit();
    return id;
}

bool capturer_facture(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::int64_t id = f::creer_brouillon(conn, client_exonere_tvq(conn), "facture");
    f::ajouter_ligne(conn, id, "Vis inox (à l'unité)", Decimal(1000), Decimal::depuis_texte("0.0125"));
    f::ajouter_ligne(conn, id, "Main-d'œuvre — pose", Decimal(2), Decimal::depuis_texte("85.50"));
    conn.commit();
    f::finaliser(conn, id);
    f::figer_logo(conn, id);
    conn.commit();
    app::apercu::ApercuFacture apercu(conn, id);
    return captures::enregistrer(apercu, dossier / "apercu_exoneration_partielle.png", apercu.size());
}

bool capturer_editeur(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::int64_t client = client_exonere_tvq(conn);
    app::editeur::EditeurFacture editeur(conn);
    const int index = editeur.combo_client->findData(QVariant::fromValue<qlonglong>(client));
    if (index >= 0) editeur.combo_client->setCurrentIndex(index);
    // Typed the Quebec way; the grid writes them back like its own figures.
    editeur.table->item(0, 1)->setText(QStringLiteral("Vis inox (à l'unité)"));
    editeur.table->item(0, 2)->setText(QStringLiteral("1 000"));
    editeur.table->item(0, 3)->setText(QStringLiteral("0,0125"));
    editeur.table->item(1, 1)->setText(QStringLiteral("Main-d'œuvre — pose"));
    editeur.table->item(1, 2)->setText(QStringLiteral("2"));
    editeur.table->item(1, 3)->setText(QStringLiteral("85,5"));
    return captures::enregistrer(editeur, dossier / "editeur_prix_fin.png", QSize(captures::LARGEUR, 980));
}

const captures::Inscription facture{
    {"apercu_exoneration_partielle", captures::Compagnie::demonstration, capturer_facture}};
const captures::Inscription editeur{{"editeur_prix_fin", captures::Compagnie::demonstration, capturer_editeur}};

}  // namespace
