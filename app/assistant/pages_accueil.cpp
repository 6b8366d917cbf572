// Pages 1 and 2: the welcome, and the company with the trade name that
// defaults to the legal name.

#include "assistant.h"

#include "app/commun/libelles.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/style.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace app::assistant {

namespace {

// The caller states the text format, so Qt does not have to guess whether a text is markup. An
// empty style leaves the label with the look it inherits.
QLabel* etiquette(const QString& texte, Qt::TextFormat format, const QString& style = {}) {
    auto* label = new QLabel(texte);
    label->setTextFormat(format);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

// A paragraph of the page: its lines are the page's width, at every size of text.
QLabel* paragraphe(const QString& texte, Qt::TextFormat format, const QString& style = {}) {
    QLabel* label = etiquette(texte, format, style);
    // Without wrapping, a long sentence would set the label's minimum width and push the page
    // wider.
    label->setWordWrap(true);
    return label;
}

}  // namespace

void AssistantConfiguration::_p_bienvenue() {
    QWizardPage* page = _page(tr("Bienvenue dans Zelo!"), tr("Merci de nous faire confiance. 🌲"));
    page->setObjectName("page_bienvenue");
    auto* boite = new QVBoxLayout(page);
    // This text and the next use b and br tags, so they need rich text. The two after them break
    // their lines with newline characters, which rich text would fold into spaces, so they are
    // plain text.
    boite->addWidget(paragraphe(tr("<b>Ce qui serait pratique d'avoir sous la main :</b><br>"
                                   "▸ Le nom légal de votre entreprise et votre adresse<br>"
                                   "▸ Votre logo, si vous en avez un<br>"
                                   "▸ Une clé USB ou un disque externe pour vos sauvegardes"),
                                Qt::RichText));
    boite->addWidget(paragraphe(tr("<b>Il vous en manque? Pas grave.</b> Passez par-dessus et continuez : tout se "
                                   "remplit plus tard dans ⚙ Paramètres, et vous pouvez déjà faire des factures en "
                                   "attendant."),
                                Qt::RichText, "color:#166534"));
    boite->addWidget(paragraphe(tr("Un rappel : la numérotation de vos factures ne change pas toute seule par la "
                                   "suite.\nElle est figée dès votre première facture émise; au besoin, on peut "
                                   "encore la corriger pour vous si vous nous contactez.\n\nVos données restent "
                                   "sur cet ordinateur. Rien n'est envoyé nulle part.\nFacturez à partir d'un seul "
                                   "poste principal : chaque installation garde ses propres données."),
                                Qt::PlainText));
    boite->addWidget(paragraphe(tr("Facturer, ça restera jamais aussi le fun qu'une job bien faite.\n"
                                   "Mais on a mis pas mal d'efforts pour que ça arrête d'être plate."),
                                Qt::PlainText, "color:#8B5A2B;font-style:italic;margin-top:10px"));
    addPage(page);
}

void AssistantConfiguration::_p_entreprise() {
    // The page is given _valide_entreprise as its check: a false result means the legal name is
    // missing or the user wants to correct a name.
    auto* page = new PageValidee([this] { return _valide_entreprise(); });
    page->setTitle(tr("Votre entreprise"));
    page->setSubTitle(tr("Seul le nom légal est requis."));
    page->setObjectName("page_entreprise");
    auto* formulaire = new QFormLayout(page);
    // The member pointer is passed by reference, so the lambda creates the field and stores it in
    // the assistant, where _miroir_commercial and _valide_entreprise read it later. The widgets
    // get their parent when the form takes them in addRow.
    const auto champ = [&](QLineEdit*& membre, const char* nom) {
        membre = new QLineEdit;
        membre->setObjectName(nom);
    };
    champ(nom_legal, "nom_legal");
    champ(nom_commercial, "nom_commercial");
    champ(adresse, "adresse");
    champ(telephone, "telephone");
    champ(courriel, "courriel");
    champ(neq, "neq");
    // The legal name shows in the empty commercial name as what will print,
    // and the user's own typing there starts from a blank field.
    connect(nom_legal, &QLineEdit::textChanged, this, garde([this](const QString& t) { _miroir_commercial(t); }));
    // No textChanged has fired yet, so this first call puts the prompt in place for an empty legal
    // name. It has to follow the creation of nom_commercial, which _miroir_commercial
    // dereferences.
    _miroir_commercial(QString());
    formulaire->addRow(libelles::obligatoire(tr("Nom légal"), nom_legal), nom_legal);
    formulaire->addRow(tr("Nom commercial"), nom_commercial);
    // The empty label places the hint in the field column, right under the commercial name it
    // explains.
    formulaire->addRow(QString(),
                       etiquette(tr("🖨️ C'est lui qui s'imprime sur vos factures — laissé vide, c'est votre nom légal."),
                                 Qt::AutoText, "color:#64748B;" + style::police(style::PETIT)));
    formulaire->addRow(tr("Adresse"), adresse);
    formulaire->addRow(tr("Téléphone"), telephone);
    formulaire->addRow(tr("Courriel"), courriel);
    formulaire->addRow(tr("NEQ"), neq);
    formulaire->addRow(QString(), libelles::legende_obligatoire(page));
    addPage(page);
}

// Only the placeholder changes, never the text: the commercial name's text() stays empty until the
// user types there, so an untouched field can still be told from a typed name. With "  Toitures
// ABC inc. " as the legal name, the placeholder reads "Toitures ABC inc."; with spaces alone, the
// prompt comes back.
void AssistantConfiguration::_miroir_commercial(const QString& texte) {
    const QString legal = texte.trimmed();
    nom_commercial->setPlaceholderText(legal.isEmpty() ? tr("Votre nom légal, si vous n'en tapez pas d'autre")
                                                       : legal);
}

bool AssistantConfiguration::_valide_entreprise() {
    // Trimmed before the test, so a name made of spaces is refused like an empty one.
    const QString legal = nom_legal->text().trimmed();
    if (legal.isEmpty()) {
        avertissement(this, tr("Requis"), tr("Le nom légal est requis."));
        return false;
    }
    // The name to print comes from nom_entreprise, and comparing it with the trimmed legal name
    // chooses the question. If both are "Toitures ABC inc.", one name is shown; if the printed one
    // is "Toitures ABC", both are shown, the printed one first. The two-argument arg fills %1 and
    // %2 in a single pass, so a name that itself contains "%2" is displayed as typed instead of
    // being replaced.
    const QString imprime = nom_entreprise();
    const QString texte =
        imprime == legal
            ? tr("Votre nom d'entreprise :\n\n    « %1 »\n\n"
                 "Ce nom paraîtra sur toutes vos factures.\n\n"
                 "Est-il exact, lettre pour lettre?")
                  .arg(legal)
            : tr("Le nom qui paraîtra sur toutes vos factures :\n\n    « %1 »\n\n"
                 "Votre nom légal :\n\n    « %2 »\n\n"
                 "Sont-ils exacts, lettre pour lettre?")
                  .arg(imprime, legal);
    // Only a Yes lets the page pass. Any other answer returns false, with the fields untouched so
    // the user can correct them. The question is asked again each time this check runs with a
    // legal name present.
    return question(this, tr("Vérifiez votre nom"), texte, {tr("C'est exact"), tr("Corriger")}) == QMessageBox::Yes;
}

}  // namespace app::assistant
