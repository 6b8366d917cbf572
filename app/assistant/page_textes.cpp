// Page 5: the texts printed on every document.

#include "assistant.h"

#include "app/commun/clavier.h"
#include "app/commun/filet.h"
#include "app/commun/largeur_ligne.h"
#include "app/commun/style.h"
#include "moteur/fiches/listes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace app::assistant {

namespace {

// Fallback choices for the payment conditions, in the order the menu shows them. The first entry
// is also the one _p_textes looks up by exact text to preselect, so the two spellings have to stay
// identical.
const QStringList CONDITIONS_FIXES = {"Virement Interac", "Net 30", "Net 15", "Comptant",
                                      "Chèque",           "Débit",  "Visa",   "MasterCard"};

// The living payment conditions of the company; the fixed list when there is
// none or the base cannot give them (an older schema still shows the page).
QStringList conditions_offertes(moteur::bd::Connexion& conn) {
    QStringList noms;
    try {
        for (const std::string& nom : moteur::listes::actives(conn, "condition_paiement")) {
            noms << QString::fromStdString(nom);
        }
    } catch (const std::exception&) {
        // The query can throw after some names were already added. Dropping them makes the result
        // all or nothing: either the whole list from the base or the fixed one, never a partial
        // menu.
        noms.clear();
    }
    // The returned list is never empty, so the menu has at least one entry to select.
    return noms.isEmpty() ? CONDITIONS_FIXES : noms;
}

}  // namespace

void AssistantConfiguration::_p_textes() {
    QWizardPage* page = _page(tr("Textes de vos factures"),
                              tr("Ces textes s'impriment sur chaque facture. Modifiables en tout temps; figés sur "
                                 "les factures déjà émises."));
    page->setObjectName("page_textes");
    // The rows stay together at the top instead of spreading over the page.
    auto* colonne = new QVBoxLayout(page);
    auto* formulaire = new QFormLayout;
    colonne->addLayout(formulaire);
    colonne->addStretch(1);

    langue = new QComboBox;
    langue->setObjectName("langue");
    // The second argument is the item's data, a language code that stays the same whatever the
    // translated label says.
    langue->addItem(tr("Français"), "fr");
    langue->addItem(tr("Anglais"), "en");

    conditions = new QComboBox;
    conditions->setObjectName("conditions");
    // Editable, so the user can type a condition that the list does not offer.
    conditions->setEditable(true);
    conditions->addItems(conditions_offertes(conn));
    // findText gives -1 when the company's list lacks this condition, and index -1 would leave
    // nothing selected; max turns it into 0, the first entry. With "Net 30", "Virement Interac"
    // the result is 1; with "Net 30", "Comptant" it is -1, hence 0.
    conditions->setCurrentIndex(std::max(0, conditions->findText("Virement Interac", Qt::MatchExactly | Qt::MatchCaseSensitive)));

    instructions = new QLineEdit;
    instructions->setObjectName("instructions");
    instructions->setPlaceholderText(
        tr("ex. Virement Interac : paiements@exemple.ca (question : le nom de votre chien)"));
    largeur_ligne::indication_au_besoin(instructions, tr("ex. Virement Interac : paiements@exemple.ca"));

    pied = clavier::multiligne(new QTextEdit);
    pied->setObjectName("pied");
    // Pasted text loses its formatting, so the footer holds plain characters only.
    pied->setAcceptRichText(false);
    pied->setPlainText("Merci de votre confiance!");
    pied->setMaximumHeight(style::a_l_echelle(70));

    formulaire->addRow(tr("Langue par défaut"), langue);
    formulaire->addRow(tr("Conditions de paiement"), conditions);
    formulaire->addRow(tr("Instructions de paiement"), instructions);
    formulaire->addRow(tr("Bas de facture"), pied);
    addPage(page);
}

}  // namespace app::assistant
