#pragma once
// Help on demand: the grey ⓘ buttons and their explanations, the tax notice,
// and the three help windows (small guide, FAQ, data protection page).

#include <QDialog>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QFormLayout;
class QLabel;
class QPushButton;
class QTextBrowser;
class QToolButton;

namespace moteur::bd {
class Connexion;
}

namespace app::aide {

// Help key → explanation (plain text: "\n\n" between paragraphs, "\n" inside).
extern const std::map<std::string, std::string> TEXTES;
// Help key → title, in the order of the small guide's sections; the same
// keys as TEXTES.
extern const std::vector<std::pair<std::string, std::string>> TITRES;

extern const char* const AVIS_FISCAL;
extern const char* const AVIS_FISCAL_COURT;

// The explanation of a key; the empty text for a key without one.
QString texte(const std::string& cle);

// A grey "ⓘ" whose click explains the key in an information box.
QToolButton* bouton_info(const std::string& cle, QWidget* parent = nullptr);
// The room of an "ⓘ" without one: a hidden button that keeps its size, for
// a row without help to end where the rows with one end.
QWidget* place_info(QWidget* parent = nullptr);
// In a form where some fields are followed by an "ⓘ", the fields without
// one end where those fields end, not under the "ⓘ": each gets an empty
// slot of its width. Call once the form is complete.
void aligner_sur_les_infos(QFormLayout* formulaire);
// The long (or short) tax notice, in its discreet grey look.
QLabel* avis_fiscal(bool court = false, QWidget* parent = nullptr);

// "🖨 Imprimer…": prints the whole page of `navigateur` after the system
// print dialog; shared with the About box.
QPushButton* _bouton_imprimer(QDialog* dialogue, QTextBrowser* navigateur);

// The small guide: every explanation, after a portrait of the user's own
// situation read afresh from the database.
class FenetrePetitGuide : public QDialog {
    Q_OBJECT
public:
    explicit FenetrePetitGuide(QWidget* parent = nullptr, moteur::bd::Connexion* conn = nullptr);

    // « Votre situation »: empty without a connection or when anything in it
    // cannot be read.
    static QString _bloc_perso(moteur::bd::Connexion* conn);
    // The whole page.
    static QString _page(moteur::bd::Connexion* conn);
};

class FenetreFAQ : public QDialog {
    Q_OBJECT
public:
    explicit FenetreFAQ(QWidget* parent = nullptr);

    static QString _page();
};

class FenetreSecurite : public QDialog {
    Q_OBJECT
public:
    explicit FenetreSecurite(QWidget* parent = nullptr);
};

}  // namespace app::aide
