// Captures of texts that once showed cut, each window at the size it opens
// with: the invoices list with a credit note naming the invoice it credits,
// the conversion of a quote asked from that list, and the editor of a new
// invoice with the longest payment condition chosen.

#include "boites.h"
#include "commun.h"

#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/table_liste.h"
#include "app/principale/fenetre_principale.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QTabWidget>
#include <QTableWidget>

namespace {

namespace fs = std::filesystem;
using captures::enregistrer;

// Finds the tab by its type rather than by its position or title, and brings it to the front, so a
// capture of the window taken afterwards shows the list. The window keeps ownership of what is
// returned; null means it has no tab widget or no tab of that type.
app::onglets::OngletFactures* onglet_factures(app::FenetrePrincipale& fenetre) {
    QTabWidget* onglets = fenetre.onglets();
    for (int i = 0; onglets != nullptr && i < onglets->count(); ++i) {
        if (auto* o = qobject_cast<app::onglets::OngletFactures*>(onglets->widget(i))) {
            onglets->setCurrentIndex(i);
            return o;
        }
    }
    return nullptr;
}

bool capturer_liste(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    moteur::bd::Connexion& conn = source.courante();
    const std::int64_t facture =
        conn.valeur("SELECT MIN(id) FROM facture WHERE type_doc='facture' AND statut='emise'").entier();
    // The credit note is issued and committed before the window is built, so the list the window
    // loads already holds it.
    moteur::factures::finaliser(conn, moteur::notes_credit::creer(conn, facture));
    conn.commit();
    app::FenetrePrincipale fenetre(source);
    app::onglets::OngletFactures* onglet = onglet_factures(fenetre);
    if (onglet == nullptr) return false;
    bool ok = enregistrer(fenetre, dossier / "textes_liste_statuts.png");

    // The first row whose column 0 carries the type "soumission" becomes the current one, since
    // the conversion is asked of the list with no document passed to it. The loop stops there, so
    // later quotes don't move the selection.
    QTableWidget* table = onglet->tbl();
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->data(app::onglets::ROLE_TYPE).toString() == QStringLiteral("soumission")) {
            table->setCurrentCell(r, 1);
            break;
        }
    }
    // Must be in place before the conversion is asked: it saves the box and answers with the
    // position of Cancel.
    captures::BoitesCapturees boites({dossier / "textes_conversion.png"},
                                     [](const app::Boite& b) { return b.position(QMessageBox::Cancel); });
    onglet->choisir_conversion();
    return boites.ok() && ok;
}

bool capturer_condition(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    app::editeur::EditeurFacture editeur(conn);
    QComboBox* condition = editeur.findChild<QComboBox*>(QStringLiteral("condition"));
    if (condition == nullptr) return false;
    // Widths are compared in pixels in the box's own font, as a text with more letters can be
    // drawn narrower. Entry 0 is the first candidate and only a strictly wider one replaces it:
    // widths 80, 120, 120 choose index 1.
    const QFontMetrics mesure(condition->font());
    int plus_longue = 0;
    for (int i = 1; i < condition->count(); ++i) {
        if (mesure.horizontalAdvance(condition->itemText(i)) > mesure.horizontalAdvance(condition->itemText(plus_longue)))
            plus_longue = i;
    }
    condition->setCurrentIndex(plus_longue);
    return enregistrer(editeur, dossier / "textes_editeur_condition.png");
}

// The demonstration company is needed here because capturer_liste looks up an issued invoice and a
// quote without creating them.
const captures::Inscription liste{{"textes_liste", captures::Compagnie::demonstration, capturer_liste}};
const captures::Inscription condition{{"textes_condition", captures::Compagnie::demonstration, capturer_condition}};

}  // namespace
