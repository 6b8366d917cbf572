// Capture of the client card, filled: a demonstration client with its
// exemption (and with it unticked), its notes journal, its delivery addresses and its recurring
// model; and of its new delivery address dialog; then a client in Ontario,
// the taxes that do not apply to it ticked; a Quebec client whose address is
// in Paris, the contradiction said; then new cards whose address is
// in Paris (outside Canada) and whose address names no province (asked),
// and a new card as it opens.

#include "commun.h"

#include "app/commun/demandes.h"
#include "app/fiches/fiche_client.h"

#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"
#include "moteur/fiches/notes_client.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QCheckBox>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const QSize TAILLE(780, 980);

// Tall enough for the whole card; as wide as it opens, which a bigger text widens.
QSize taille_carte(const QWidget& fiche) { return TAILLE.expandedTo(QSize(fiche.sizeHint().width(), 0)); }

// The client billed by a recurring model, else the first of the user's.
std::int64_t client_montre(moteur::bd::Connexion& conn) {
    const auto modele = conn.valeur("SELECT client_id FROM facture WHERE est_recurrente=1 AND statut='brouillon' LIMIT 1");
    if (!modele.est_nul()) return modele.entier();
    return conn.valeur("SELECT id FROM client WHERE COALESCE(systeme,0)=0 ORDER BY id LIMIT 1").entier();
}

// Captures the dialog the card opens through the seam, then closes it.
class DemandesCapture : public app::Demandes {
public:
    explicit DemandesCapture(fs::path fichier) : fichier_(std::move(fichier)) {}
    int executer(QDialog& dialogue) override {
        ok = captures::enregistrer(dialogue, fichier_, dialogue.sizeHint().expandedTo(QSize(460, 0)));
        return QDialog::Rejected;
    }
    bool ok = false;

private:
    fs::path fichier_;
};

bool capturer_fiche_client(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::int64_t id = client_montre(conn);
    // What the card shows beyond the demonstration's own rows; never committed.
    moteur::notes_client::ajouter(conn, id, "Préfère être appelé avant 10 h");
    moteur::notes_client::ajouter(conn, id, "Nouveau quai de livraison à l'arrière depuis mars");
    moteur::clients::ajouter_adresse(conn, id, "Entrepôt", "455, boulevard Industriel\nRimouski (Québec) G5L 7B3");
    moteur::clients::ajouter_adresse(conn, id, "Chantier Saint-Anaclet", "12, rue du Moulin");
    conn.executer("UPDATE client SET exonere=1, motif_exoneration='Bande XYZ — certificat 1234',"
                  " a_savoir='Fermé de midi à 13 h; toujours utiliser Purolator.', note_facture='Merci de votre confiance!'"
                  " WHERE id=?",
                  {id});
    moteur::taxes::poser_exemptions(conn, "client", id, {"TVQ"}, std::string("Bande XYZ — certificat 1234"));
    app::fiches::DialogueClient fiche(conn, id);
    bool ok = captures::enregistrer(fiche, dossier / "fiche_client.png", taille_carte(fiche));
    // Unticked, the exemption shows what would be saved; ticked again, it is back.
    fiche.exonere->setChecked(false);
    ok = captures::enregistrer(fiche, dossier / "fiche_client_exoneration_decochee.png", taille_carte(fiche)) && ok;
    fiche.exonere->setChecked(true);
    // The lower half: the documents, the save buttons and the recurring models.
    if (auto* defilement = fiche.findChild<QScrollArea*>()) {
        defilement->verticalScrollBar()->setValue(defilement->verticalScrollBar()->maximum());
    }
    ok = captures::enregistrer(fiche, dossier / "fiche_client_bas.png", taille_carte(fiche)) && ok;
    // The dialog of a new delivery address.
    DemandesCapture adresse(dossier / "fiche_client_adresse.png");
    app::installer_demandes(&adresse);
    fiche._ajouter_adresse();
    app::reinitialiser_demandes();
    ok = adresse.ok && ok;
    conn.rollback();
    // A client in Ontario: the TPS and TVQ do not apply to it, no exemption.
    const std::int64_t ontario =
        conn.valeur("SELECT id FROM client WHERE adresse LIKE '% ON %' ORDER BY id LIMIT 1").entier();
    app::fiches::DialogueClient fiche_ontario(conn, ontario);
    ok = captures::enregistrer(fiche_ontario, dossier / "fiche_client_ontario.png", taille_carte(fiche_ontario)) && ok;
    // A client kept in Quebec whose address is in Paris: the card says so
    // and offers the address's place; never committed.
    conn.executer("UPDATE client SET adresse='8 rue de Rivoli, 75001 Paris, France' WHERE id=?", {id});
    {
        app::fiches::DialogueClient contredite(conn, id);
        ok = captures::enregistrer(contredite, dossier / "fiche_client_province_contredite.png",
                                   taille_carte(contredite)) &&
             ok;
    }
    conn.rollback();
    // A client in Quebec whose TVH box is unticked: the card says no supply
    // bears it with the TPS and the TVQ, and which box to tick.
    {
        app::fiches::DialogueClient melange(conn, id);
        for (const auto& [code, boite] : melange.taxes_hors)
            if (code == "TVH") boite->setChecked(false);
        ok = captures::enregistrer(melange, dossier / "fiche_client_tvh_avec_tps.png", taille_carte(melange)) && ok;
    }
    // A new card as it opens, nothing typed: each field's hint whole.
    {
        app::fiches::DialogueClient nouvelle(conn);
        ok = captures::enregistrer(nouvelle, dossier / "fiche_client_nouvelle.png", taille_carte(nouvelle)) && ok;
        // Its lower half, the notes in it, wherever a bigger text puts them.
        if (auto* defilement = nouvelle.findChild<QScrollArea*>()) {
            defilement->verticalScrollBar()->setValue(defilement->verticalScrollBar()->maximum());
        }
        ok = captures::enregistrer(nouvelle, dossier / "fiche_client_nouvelle_bas.png", taille_carte(nouvelle)) && ok;
    }
    // New cards: an address in France, and one that names no province.
    for (const auto& [adresse, nom] : {std::pair{"8 rue de Rivoli, 75001 Paris, France", "fiche_client_paris.png"},
                                       std::pair{"12 rue Principale", "fiche_client_province_a_choisir.png"}}) {
        app::fiches::DialogueClient nouvelle(conn);
        nouvelle.nom_famille->setText(QStringLiteral("Durand"));
        nouvelle.adresse->setText(QString::fromUtf8(adresse));
        nouvelle.note->setPlainText(QStringLiteral("Rencontré au salon de mars"));
        ok = captures::enregistrer(nouvelle, dossier / nom, taille_carte(nouvelle)) && ok;
    }
    return ok;
}

const captures::Inscription fiche{{"fiche_client", captures::Compagnie::demonstration, capturer_fiche_client}};

}  // namespace
