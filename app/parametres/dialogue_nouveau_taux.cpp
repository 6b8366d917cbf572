/*
 * Builds and drives the form that records a dated rate for one tax. The constructor fills the
 * lists from the engine, then connects tax, province and start date to _suggerer, which asks
 * suggestion() for a rate and shows it. _sauver reads the same widgets back, hands the rate to the
 * engine, commits and closes. The lists keep engine codes as item data, and the logic works on
 * those codes rather than on the labels shown.
 */
#include "dialogue_nouveau_taux.h"

#include "formulaire_defilant.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/gestion.h"
#include "app/commun/libelles.h"
#include "app/commun/montant_texte.h"
#include "app/commun/style.h"
#include "app/commun/taux_texte.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/saisies.h"
#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace app::parametres {

DialogueNouveauTaux::DialogueNouveauTaux(moteur::bd::Connexion& conn_, QWidget* parent, const QString& code)
    : QDialog(parent), conn(conn_) {
    setWindowTitle(tr("Saisir un nouveau taux"));
    QFormLayout* f = formulaire_defilant(this);
    taxe = new QComboBox;
    taxe->setObjectName(QStringLiteral("taxe"));
    // The label reads "code — name" but the item data is the bare code, so the wording can change
    // without touching the lookups made through currentData().
    for (const moteur::taxes::TaxeDefinie& t : moteur::taxes::definies(conn)) {
        const QString code_taxe = QString::fromStdString(t.code);
        taxe->addItem(code_taxe + QStringLiteral(" — ") + QString::fromStdString(t.nom), code_taxe);
    }
    province = new QComboBox;
    province->setObjectName(QStringLiteral("province"));
    // Relies on trouver() knowing each code that harmonisees() returns, since its result is
    // dereferenced at once.
    for (const std::string& code_province : moteur::provinces::harmonisees()) {
        province->addItem(QString::fromStdString(moteur::provinces::trouver(code_province)->nom),
                          QString::fromStdString(code_province));
    }
    // Where the company's clients are, not the list's first province.
    province->setCurrentIndex(
        std::max(0, province->findData(QString::fromStdString(moteur::provinces::harmonisee_des_clients(conn)))));
    taux = new QLineEdit;
    taux->setObjectName(QStringLiteral("taux"));
    taux->setPlaceholderText(tr("ex. 9.975"));
    ecrire_a_la_sortie(taux, SorteNombre::nombre);
    base = new QComboBox;
    base->setObjectName(QStringLiteral("base"));
    libelles::remplir(base, libelles::bases_taxe());
    debut = new widgets_dates::ChampDate(moteur::horloge::aujourdhui());
    debut->setObjectName(QStringLiteral("debut"));
    debut->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    lbl_sugg = new QLabel;
    lbl_sugg->setObjectName(QStringLiteral("lbl_sugg"));
    lbl_sugg->setStyleSheet("color:#166534;" + style::police(style::NOTE));

    f->addRow(tr("Taxe"), taxe);
    f->addRow(libelles::obligatoire(tr("Province"), province), province);
    // Can be fetched once the row exists. _suggerer hides this label together with the field,
    // otherwise it would stand alone beside an empty place.
    libelle_province_ = f->labelForField(province);
    f->addRow(libelles::obligatoire(tr("Taux (%)"), taux), taux);
    f->addRow(QString(), lbl_sugg);
    f->addRow(tr("Base de calcul"), base);
    f->addRow(tr("En vigueur à partir du"), debut);
    f->addRow(libelles::paragraphe(tr("Le taux actuel sera fermé la veille — l'historique et les factures déjà "
                                      "émises ne changent jamais. Saisie journalisée.\n⚖ Sous toute réserve : les "
                                      "taux et leur date d'entrée en vigueur viennent de Revenu Québec. En cas de "
                                      "doute pour votre situation, parlez-en à votre comptable.")));
    f->addRow(QString(), libelles::legende_obligatoire(this));
    f->addRow(QString(), gestion::boutons_sauver_sortir(this, [this] { return _sauver(); }));
    // Runs when the event loop next turns, after the constructor has picked the tax and written
    // the first suggestion, so watching starts on the form as it opens.
    QTimer::singleShot(0, this, [this] { gestion::surveiller_modifications(this); });
    f->addRow(QString(), gestion::lbl_statut(this));
    // findData gives -1 for an unknown code; the list then stays on its first tax.
    if (const int choisie = taxe->findData(code); !code.isEmpty() && choisie >= 0) taxe->setCurrentIndex(choisie);
    // Connected after the opening choices are made, so that filling the form does not compute a
    // suggestion at each step.
    connect(taxe, &QComboBox::currentIndexChanged, this, [this] { _suggerer(); });
    connect(province, &QComboBox::currentIndexChanged, this, [this] { _suggerer(); });
    connect(debut, &QDateEdit::dateChanged, this, [this] { _suggerer(); });
    // The signals have not fired yet: this call sets the first suggestion and the province row's
    // visibility.
    _suggerer();
}

// Asks the tax, not the widget: the province list keeps its selection while hidden, and that
// selection must not be saved with a tax that has no province.
QString DialogueNouveauTaux::province_choisie() const {
    return moteur::provinces::harmonisee(taxe->currentData().toString().toStdString())
               ? province->currentData().toString()
               : QString();
}

// Two sources: without a province the rate depends on the tax code alone; with one, it is the
// legal rate of that province on the start date. An empty pair means no suggestion.
std::pair<QString, QString> DialogueNouveauTaux::suggestion() const {
    const QString code = taxe->currentData().toString();
    if (code.isEmpty()) return {};
    const QString de_province = province_choisie();
    if (de_province.isEmpty()) {
        const QString taux_qc = taux_suggere(code.toStdString());
        if (taux_qc.isEmpty()) return {};
        // Both values go into one arg() call, replaced in a single pass, so a percent sign
        // followed by a digit inside the code is not taken for a placeholder.
        return {taux_qc, tr("💡 Taux du Québec pour %1 : %2 % — modifiable si votre situation diffère.").arg(code, taux_qc)};
    }
    const std::string jour = debut->date().toString(Qt::ISODate).toStdString();
    const auto legal = moteur::provinces::taux_harmonise_legal(de_province.toStdString(), jour);
    if (!legal) return {};
    const QString valeur = texte_taux(*legal);
    const moteur::provinces::Province* p = moteur::provinces::trouver(de_province.toStdString());
    return {valeur, tr("💡 Taux de la %1 %2 le %3 : %4 % — modifiable si votre situation diffère.")
                        .arg(code, QString::fromStdString(p->dans), QString::fromStdString(jour), valeur)};
}

// Runs at opening and after each change of tax, province or date. The province row is settled
// first, then the suggestion is refreshed.
void DialogueNouveauTaux::_suggerer() {
    const bool par_province = moteur::provinces::harmonisee(taxe->currentData().toString().toStdString());
    province->setVisible(par_province);
    if (libelle_province_) libelle_province_->setVisible(par_province);
    const auto [valeur, phrase] = suggestion();
    if (valeur.isEmpty()) {
        lbl_sugg->clear();
        return;
    }
    const QString tape = taux->text().trimmed();
    // Replaces the text if it is blank or still the last suggestion. If 13 was suggested and the
    // new province gives 15, the field moves to 15; had the user typed 14, the field keeps 14 and
    // the line below still mentions 15.
    if (tape.isEmpty() || tape == _dernier_suggere) {
        taux->setText(valeur);
        _dernier_suggere = valeur;
    }
    lbl_sugg->setText(phrase);
}

// Checks go from the form to the engine: readable dates, a tax to attach the rate to, a number
// that parses, then the engine's own rules. Each refusal shows a message and leaves the typed
// values in place.
bool DialogueNouveauTaux::_sauver() {
    if (!widgets_dates::dates_lisibles(*this, tr("Taux"))) return false;
    const QVariant code = taxe->currentData();
    // An empty list has no current item, so its data is an invalid QVariant: no tax is defined
    // yet.
    if (!code.isValid()) {
        avertissement(this, tr("Taux"), tr("Créez d'abord une taxe."));
        return false;
    }
    moteur::Decimal valeur;
    try {
        valeur = moteur::saisies::nombre_saisi(taux->text().toStdString(), tr("Taux (%)").toStdString());
    } catch (const moteur::ErreurValidation& e) {
        avertissement(this, tr("Taux"), QString::fromUtf8(e.what()));
        return false;
    }
    try {
        moteur::taxes::saisir_taux(conn, {code.toString().toStdString(), valeur,
                                          base->currentData().toString().toStdString(),
                                          debut->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString(),
                                          std::nullopt, std::nullopt, province_choisie().toStdString()});
        conn.commit();
    } catch (const moteur::ErreurValidation& e) {
        // The engine's refusal leaves nothing written. Its sentence says
        // what is wrong: the start date, the rate itself, or the closed year
        // it would change.
        if (conn.transaction_ouverte()) conn.rollback();
        avertissement(this, tr("Taux"), QString::fromUtf8(e.what()));
        return false;
    }
    // Reached after the commit, so an accepted dialog means that the rate is stored.
    accept();
    return true;
}

}  // namespace app::parametres
