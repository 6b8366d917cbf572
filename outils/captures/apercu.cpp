// Captures of the preview of each kind of document (draft, a draft for a
// client exempt of every tax, a draft dated before the registration, issued invoice
// with its logo and delivery, paid invoice, quote, credit note, banner logo)
// and the pages of the draft's PDF and of one three-page invoice's PDF as
// pdftoppm draws them; apart, a credit note made from an invoice, in the
// editor then issued, with its PDF, and the invoice it settles.

#include "commun.h"

#include "app/apercu/apercu_facture.h"
#include "app/commun/logo_outils.h"
#include "app/editeur/editeur_facture.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTableWidget>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using captures::enregistrer;
namespace f = moteur::factures;

// The logo drawn here, imported through the logo store.
void importer_logo(moteur::bd::Connexion& conn, const fs::path& dossier, const std::string& position) {
    app::logo_outils::enregistrer(conn, captures::dessiner_logo(dossier));
    moteur::Json logo = moteur::config::lire(conn, "logo", moteur::Json::object());
    logo["position"] = position;
    logo["hauteur_mm"] = 18;
    moteur::config::ecrire(conn, "logo", logo);
    conn.commit();
}

std::int64_t client_demo(moteur::bd::Connexion& conn) {
    return conn.valeur("SELECT MIN(id) FROM client WHERE COALESCE(systeme, 0)=0").entier();
}

std::int64_t nouveau_document(moteur::bd::Connexion& conn, const std::string& type_doc, int lignes) {
    const std::int64_t id = f::creer_brouillon(conn, client_demo(conn), type_doc);
    for (int i = 1; i <= lignes; ++i)
        f::ajouter_ligne(conn, id, "Main-d'œuvre — intervention " + std::to_string(i), moteur::Decimal(2),
                         moteur::Decimal::depuis_texte("85.50"));
    f::ajouter_ligne(conn, id, "Pièces garanties un an", 1, 0, "taxable", std::nullopt, "texte");
    conn.commit();
    return id;
}

std::int64_t emis(moteur::bd::Connexion& conn, std::int64_t id) {
    f::finaliser(conn, id);
    f::figer_logo(conn, id);
    conn.commit();
    return id;
}

bool capturer(moteur::bd::Connexion& conn, std::int64_t id, const fs::path& fichier) {
    app::apercu::ApercuFacture apercu(conn, id);
    return enregistrer(apercu, fichier, apercu.size());
}

// The document's PDF, each page drawn as an image `<nom>-<page>.png`.
bool capturer_pdf(moteur::bd::Connexion& conn, std::int64_t id, const fs::path& dossier, const std::string& nom) {
    app::apercu::ApercuFacture apercu(conn, id);
    const fs::path pdf = dossier / (nom + ".pdf");
    apercu._ecrire_pdf(pdf);
    return captures::pages_en_png(pdf, dossier / nom);
}

bool capturer_apercus(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    bool ok = true;
    const auto premier = [&](const char* sql) { return conn.valeur(sql).entier(); };
    const std::int64_t brouillon = premier("SELECT MIN(id) FROM facture WHERE statut='brouillon' AND type_doc='facture'");
    ok = capturer(conn, brouillon, dossier / "apercu_brouillon.png") && ok;
    ok = capturer_pdf(conn, brouillon, dossier, "apercu_brouillon_pdf") && ok;
    ok = capturer(conn, premier("SELECT MIN(id) FROM facture WHERE statut='payee'"), dossier / "apercu_payee.png") &&
         ok;
    // A draft for the client exempt of every tax: no estimated tax at all.
    const std::int64_t exonere = f::creer_brouillon(
        conn, premier("SELECT MIN(id) FROM client WHERE nom='Conseil de bande Exemple'"), "facture");
    f::ajouter_ligne(conn, exonere, "Remplacement du chauffe-eau", moteur::Decimal(1),
                     moteur::Decimal::depuis_texte("1409.50"));
    conn.commit();
    ok = capturer(conn, exonere, dossier / "apercu_brouillon_exonere.png") && ok;
    // A draft dated before the company registered (2020): no tax.
    const std::int64_t avant = nouveau_document(conn, "facture", 1);
    conn.executer("UPDATE facture SET date_emission='2019-06-01' WHERE id=?", {avant});
    conn.commit();
    ok = capturer(conn, avant, dossier / "apercu_brouillon_avant_inscription.png") && ok;
    ok = capturer(conn, premier("SELECT MIN(id) FROM facture WHERE type_doc='soumission' AND statut<>'brouillon'"),
                  dossier / "apercu_soumission.png") && ok;

    importer_logo(conn, dossier, "gauche");
    const std::int64_t livree = nouveau_document(conn, "facture", 3);
    conn.executer(
        "UPDATE facture SET livre_a_nom=?, livre_a_adresse=?, mode_livraison=?, livre_note=?, bon_commande=? "
        "WHERE id=?",
        {"Chantier <Rive-Sud> & fils", "12, rue du Quai\nLévis (Québec)", "Camion", "Sonner à l'arrière", "PO-4471",
         livree});
    conn.commit();
    ok = capturer(conn, emis(conn, livree), dossier / "apercu_facture_logo.png") && ok;
    ok = capturer(conn, emis(conn, nouveau_document(conn, "note_credit", 1)), dossier / "apercu_note_credit.png") &&
         ok;

    importer_logo(conn, dossier, "banniere");
    const std::int64_t longue = emis(conn, nouveau_document(conn, "facture", 60));
    ok = capturer(conn, longue, dossier / "apercu_banniere.png") && ok;

    // The PDF of that three-page invoice, each page drawn as an image.
    return capturer_pdf(conn, longue, dossier, "apercu_pdf_page") && ok;
}

const captures::Inscription apercus{{"apercu", captures::Compagnie::demonstration, capturer_apercus}};

bool capturer_note_credit(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::int64_t facture = emis(conn, nouveau_document(conn, "facture", 2));
    const std::int64_t note = moteur::notes_credit::creer(conn, facture);
    conn.commit();
    bool ok = false;
    {
        app::editeur::EditeurFacture editeur(conn, note);
        ok = enregistrer(editeur, dossier / "note_credit_editeur.png", QSize(captures::LARGEUR, 980));
        // Prices typed positive, as on an invoice: the refusal in place of the totals.
        for (int r = 0; r < 2; ++r) editeur.table->item(r, 3)->setText(QStringLiteral("85.50"));
        ok = enregistrer(editeur, dossier / "note_credit_editeur_refus.png", QSize(captures::LARGEUR, 980)) && ok;
    }
    emis(conn, note);
    ok = capturer(conn, note, dossier / "note_credit_apercu.png") && ok;
    ok = capturer_pdf(conn, note, dossier, "note_credit_pdf") && ok;
    return capturer(conn, facture, dossier / "note_credit_facture_creditee.png") && ok;
}

const captures::Inscription note_credit{{"note_credit", captures::Compagnie::demonstration, capturer_note_credit}};

}  // namespace
