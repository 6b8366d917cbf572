#pragma once
// The words the user reads for the codes the base stores: an article's kind,
// a recurrence's frequency, a tax's base. One table per code family, read by
// the forms that choose a code and by the lists that show one, so a code
// never reaches the screen as it is stored.

#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QWidget;

namespace app::libelles {

// One stored code and its word.
struct Libelle {
    const char* code;
    QString texte;
};

// The document kinds: "Facture", "Soumission", "Note de crédit"; any other
// code reads "Facture".
QString type_document(const std::string& code);

// The article kinds: "Service", "Bien", "Texte".
std::vector<Libelle> types_article();
QString type_article(const std::string& code);

// The tax natures of an article or a line: "Taxable", "Détaxée", "Exonérée".
QString nature(const std::string& code);

// The frequencies of a recurring invoice, as the editor offers them:
// "Hebdomadaire", "Aux 2 semaines", "Mensuelle"…
std::vector<Libelle> frequences();
QString frequence(const std::string& code);
// The same in lower case agreeing with a masculine noun ("Modèle mensuel").
QString frequence_masculin(const std::string& code);

// The bases a tax is computed on: "Sur le sous-total", "Sous-total + taxes
// précédentes (cascade)".
std::vector<Libelle> bases_taxe();

// A drop-down list of those words, each carrying its code as item data.
void remplir(QComboBox* liste, const std::vector<Libelle>& libelles);

// A required field: one mark, "*" in one colour, after the field's name,
// and one legend wherever that mark appears. The mark means that the window
// will not save without the field.
QString marque_obligatoire();
// The label of `champ`, its buddy; the field is named "… (obligatoire)" for
// screen readers, since the red mark is no word a reader can say.
QLabel* obligatoire(const QString& nom, QWidget* champ);
// "* champ obligatoire", named `legende_obligatoire`.
QLabel* legende_obligatoire(QWidget* parent = nullptr);

// A text of a sentence or more: its lines are the width's, at every size
// of text, never broken by hand.
QLabel* paragraphe(const QString& texte, QWidget* parent = nullptr);

}  // namespace app::libelles
