/*
 * Asks for a period and the parts of the accountant's report, then has the engine write one Excel
 * workbook into a chosen folder. The dialog itself accepts any entry; the checks sit in
 * `rapport_comptable`, which shows it again until the period and the parts are acceptable or the
 * user gives up. Only then are the folder requested and the workbook generated, with progress and
 * a way to stop. The dates are read from the dialog during generation, so it has to stay alive
 * until then.
 */
#include "dialogue_rapport.h"

#include "travail.h"

#include "app/commun/consultation_fichiers.h"
#include "app/commun/demandes.h"

#include "moteur/commun/horloge.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/chemins.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QFormLayout>

namespace app::rapports {

namespace {

// `cle` names the part for the engine and serves as the box's object name; `libelle` is the
// untranslated text shown beside it.
struct Onglet {
    const char* cle;
    const char* libelle;
};

// The order here sets both the order of the boxes and that of the keys `inclure` returns.
// `QT_TRANSLATE_NOOP` only marks a label for extraction, which keeps the table constant; the
// translation is looked up when the box is built.
constexpr Onglet ONGLETS[] = {
    {"sommaire", QT_TRANSLATE_NOOP("DialogueRapport", "Sommaire")},
    {"factures", QT_TRANSLATE_NOOP("DialogueRapport", "Factures")},
    {"depenses", QT_TRANSLATE_NOOP("DialogueRapport", "Dépenses")},
    {"taxes", QT_TRANSLATE_NOOP("DialogueRapport", "Taxes (chiffres case par case TPS-TVQ)")},
    {"etat_resultats", QT_TRANSLATE_NOOP("DialogueRapport", "État des résultats")},
    {"inventaire", QT_TRANSLATE_NOOP("DialogueRapport", "Inventaire (photo du moment, quantités et valeur)")},
};

QString tr(const char* texte) { return QCoreApplication::translate("DialogueRapport", texte); }

}  // namespace

DialogueRapport::DialogueRapport(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Rapport pour mon comptable"));
    auto* form = new QFormLayout(this);
    // Read once so both bounds come from the same day, even if midnight passes meanwhile. Opened
    // on 14 March 2025, the dialog proposes 1 January 2025 to 14 March 2025.
    const QDate aujourdhui = moteur::horloge::aujourdhui();
    debut_ = champ_date(QDate(aujourdhui.year(), 1, 1), this);
    debut_->setObjectName(QStringLiteral("debut"));
    fin_ = champ_date(aujourdhui, this);
    fin_->setObjectName(QStringLiteral("fin"));
    form->addRow(tr("Du"), debut_);
    form->addRow(tr("Au"), fin_);
    for (const Onglet& o : ONGLETS) {
        auto* boite = new QCheckBox(tr(o.libelle), this);
        boite->setObjectName(QString::fromLatin1(o.cle));
        boite->setChecked(true);
        cases_.emplace_back(o.cle, boite);
        form->addRow(QString(), boite);
    }
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    boutons->button(QDialogButtonBox::Ok)->setText(tr("Créer le rapport"));
    boutons->button(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
    // Accepts without checking anything: `retenu`, below, judges the entries after the dialog
    // closes.
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(boutons);
}

std::vector<std::string> DialogueRapport::inclure() const { return cles_cochees(cases_); }

void rapport_comptable(QWidget* parent, moteur::bd::Connexion& conn) {
    TravailUnique unique(QStringLiteral("rapport"));
    if (!unique) return;
    DialogueRapport dlg(parent);
    // A period refused, or no part chosen, brings the dialog back as it was:
    // nothing is written.
    const auto retenu = [&] {
        // The period is judged first and a refusal returns at once, so the missing-parts warning
        // appears only when the period is fine.
        if (!periode_lisible(dlg, *dlg.debut(), *dlg.fin(), dlg.windowTitle())) return false;
        if (!dlg.inclure().empty()) return true;
        avertissement(&dlg, dlg.windowTitle(), tr("Cochez au moins une partie du rapport : rien n'a été fait."));
        return false;
    };
    if (!executer_jusqu_a_retenu(dlg, retenu)) return;
    const std::vector<std::string> inclure = dlg.inclure();
    const std::filesystem::path depart = tiroir_rapports(conn);
    const QString dossier = demandes().dossier(parent, tr("Dossier où déposer le rapport"), texte_chemin(depart));
    if (dossier.isEmpty()) return;
    // Filled by the callback below. On an outcome other than `Issue::Faite` the function returns
    // before this path is used.
    std::filesystem::path chemin;
    if (sous_progression(parent, tr("Rapport"), tr("Préparation de votre rapport Excel — un instant…"),
                         tr("Rapport annulé : aucun fichier n'a été écrit."), [&](style::Patience& patience) {
                             chemin = moteur::rapport_xlsx::generer(conn, iso(dlg.debut()), iso(dlg.fin()),
                                                                    chemin_de(dossier), inclure, std::nullopt,
                                                                    patience.suivi());
                         }) != Issue::Faite) {
        return;
    }
    const QString ou = ouvrir_dossier_de(chemin);
    // Both values go in through a single `arg` call, so a percent sign in the file name cannot be
    // taken for the second placeholder.
    information(parent, tr("Rapport prêt"),
                tr("Un seul classeur Excel, tous vos onglets dedans :\n%1\n\n%2\n\nTPS et TVQ y sont toujours "
                   "détaillées — et l'onglet Taxes donne les chiffres case par case pour la déclaration.")
                    .arg(QString::fromStdString(chemin.filename().string()), ou));
}

}  // namespace app::rapports
