// Captures of a credit note of an invoice issued by an older version whose
// tax totals fit two of its lines alike: the editor says the taxes are to be
// told, and "Finaliser" asks which the credited line bore.

#include "commun.h"

#include "app/commun/demandes.h"
#include "app/editeur/editeur_facture.h"
#include "app/editeur/taxes_creditees.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/stockage/lignes_emises.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QInputDialog>
#include <QTableWidget>

namespace {

namespace fs = std::filesystem;
namespace f = moteur::factures;

// The choice asked, drawn as the program draws it, then its first answer.
class ChoixCaptures : public app::Demandes {
public:
    explicit ChoixCaptures(fs::path fichier) : fichier_(std::move(fichier)) { app::installer_demandes(this); }
    ~ChoixCaptures() override { app::reinitialiser_demandes(); }
    ChoixCaptures(const ChoixCaptures&) = delete;
    ChoixCaptures& operator=(const ChoixCaptures&) = delete;

    std::optional<QString> choisir_element(QWidget* parent, const QString& titre, const QString& libelle,
                                           const QStringList& elements, int, bool) override {
        QInputDialog dialogue(parent);
        app::garnir_saisie(dialogue, titre, libelle);
        dialogue.setComboBoxItems(elements);
        ok = captures::enregistrer(dialogue, fichier_, dialogue.sizeHint()) && ok;
        return elements.value(0);
    }

    bool ok = true;

private:
    fs::path fichier_;
};

std::int64_t article(moteur::bd::Connexion& conn, const char* code, const char* libelle,
                     const std::vector<std::string>& exempt) {
    moteur::catalogue::Article a;
    a.code = code;
    a.libelle_court = libelle;
    a.prix_unitaire = moteur::Decimal(100);
    const std::int64_t id = moteur::catalogue::enregistrer_article(conn, std::nullopt, a);
    moteur::taxes::poser_exemptions(conn, "article", id, exempt, std::string("Livre imprimé"));
    return id;
}

// An invoice of a book exempt of the TVQ and a service of the same price,
// its lines as an older version left them, then decided by the upgrade.
std::int64_t facture_ancienne(moteur::bd::Connexion& conn) {
    const std::int64_t client = conn.valeur("SELECT MIN(id) FROM client WHERE COALESCE(systeme, 0)=0").entier();
    const std::int64_t id = f::creer_brouillon(conn, client, "facture");
    f::ajouter_ligne_saisie(conn, id, {"Manuel de l'entretien", moteur::Decimal(1), moteur::Decimal(100),
                                       article(conn, "MANUEL", "Manuel de l'entretien", {"TVQ"})});
    f::ajouter_ligne_saisie(conn, id, {"Inspection annuelle", moteur::Decimal(1), moteur::Decimal(100),
                                       article(conn, "INSPECT", "Inspection annuelle", {})});
    conn.commit();
    f::finaliser(conn, id);
    const std::string verrou =
        conn.valeur("SELECT sql FROM sqlite_master WHERE name='verrou_ligne_modification'").texte();
    conn.script("DROP TRIGGER verrou_ligne_modification");
    conn.executer("UPDATE ligne_facture SET exemptions_figees=NULL WHERE facture_id=?", {id});
    conn.script(verrou);
    moteur::lignes_emises::decider_lignes_anciennes(conn);
    conn.commit();
    return id;
}

bool capturer_taxes_creditees(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::int64_t note = moteur::notes_credit::creer(conn, facture_ancienne(conn));
    conn.executer("DELETE FROM ligne_facture WHERE facture_id=? AND description<>'Inspection annuelle'", {note});
    conn.commit();
    bool ok = false;
    {
        app::editeur::EditeurFacture editeur(conn, note);
        ok = captures::enregistrer(editeur, dossier / "note_credit_taxes_a_dire.png", QSize(captures::LARGEUR, 980));
        ChoixCaptures choix(dossier / "note_credit_question_taxes.png");
        ok = app::editeur::dire_taxes_creditees(&editeur, conn, note) && choix.ok && ok;
    }
    return ok;
}

const captures::Inscription taxes_creditees{
    {"note_credit_taxes", captures::Compagnie::demonstration, capturer_taxes_creditees}};

}  // namespace
