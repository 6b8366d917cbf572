/*
 * Asks which list to export, with which columns and in which format, then writes it into a folder
 * the user picks. A change of list rebuilds the column boxes from the engine's catalogue, and
 * stable keys, not the visible titles, are what the dialog gives back. `rapport_listes` runs the
 * dialog, asks for the folder, generates under a wait indicator and announces the result; giving
 * up at one of these steps ends the action before that announcement. The dialog object must
 * outlive the generation, which still reads the list, the format and the archive box from it.
 */
#include "dialogue_listes.h"

#include "travail.h"

#include "app/commun/consultation_fichiers.h"
#include "app/commun/accessibilite.h"
#include "app/commun/clavier.h"
#include "app/commun/demandes.h"
#include "app/commun/ecran.h"
#include "app/commun/filet.h"

#include "moteur/rapports/rapport_listes.h"
#include "moteur/stockage/chemins.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>

namespace app::rapports {

namespace {
// For the free function below, which has no class `tr` to call.
QString tr(const char* texte) { return QCoreApplication::translate("DialogueListes", texte); }
}  // namespace

DialogueListes::DialogueListes(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Liste à exporter"));
    // The choices scroll on a small screen; the buttons stay in view.
    const ecran::CorpsEtPied disposition = ecran::corps_et_pied(this);
    QVBoxLayout* lay = disposition.corps;
    auto* intro = new QLabel(tr("Quelle liste, avec quelles colonnes? Les montants sortent en vrais chiffres — "
                                "votre comptable peut les additionner sans retaper."),
                             this);
    intro->setWordWrap(true);
    lay->addWidget(intro);
    choix_ = new QComboBox(this);
    choix_->setObjectName(QStringLiteral("choix"));
    choix_->setAccessibleName(tr("Quelle liste"));
    // The data beside each title must be a key of `COLONNES`, because `_remplir` looks it up with
    // `at`. Titles can be reworded or translated without touching the export.
    choix_->addItem(tr("Clients"), QStringLiteral("clients"));
    choix_->addItem(tr("Inventaire"), QStringLiteral("inventaire"));
    choix_->addItem(tr("Fournisseurs"), QStringLiteral("fournisseurs"));
    lay->addWidget(choix_);
    auto* zone_col = new QWidget(this);
    zone_col->setObjectName(QStringLiteral("zone_col"));
    // `_remplir` takes this layout's widget as the parent of the boxes it creates, so the layout
    // has to be installed on `zone_col` before the first fill.
    grille_ = new QVBoxLayout(zone_col);
    grille_->setContentsMargins(12, 4, 4, 4);
    lay->addWidget(zone_col);
    arch_ = new QCheckBox(tr("Inclure les archivés (la colonne « État » les nomme)"), this);
    arch_->setObjectName(QStringLiteral("arch"));
    lay->addWidget(arch_);
    auto* ligne_fmt = new QHBoxLayout;
    fmt_ = new QComboBox(this);
    ligne_fmt->addWidget(accessibilite::libelle(tr("Format"), fmt_));
    fmt_->setObjectName(QStringLiteral("fmt"));
    fmt_->addItem(tr("Excel (recommandé)"), QStringLiteral("xlsx"));
    fmt_->addItem(tr("PDF (pour imprimer)"), QStringLiteral("pdf"));
    ligne_fmt->addWidget(fmt_, 1);
    lay->addLayout(ligne_fmt);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    boutons->button(QDialogButtonBox::Ok)->setText(tr("Exporter"));
    boutons->button(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
    // OK goes through `_valider` rather than straight to `accept`, which is what lets an empty
    // choice be refused without closing.
    connect(boutons, &QDialogButtonBox::accepted, this, garde([this] { _valider(); }));
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    disposition.pied->addWidget(boutons);
    // Filled by hand once, and connected only afterwards: adding the first item already changes
    // the current index, so an earlier connection would have run `_remplir` before `grille_`
    // existed.
    _remplir();
    connect(choix_, &QComboBox::currentIndexChanged, this, [this] { _remplir(); });
}

void DialogueListes::_remplir() {
    // The former boxes leave at once, so nothing but the current list is found.
    while (grille_->count() > 0) {
        // `takeAt` hands over the layout item but not the widget it carries, so the two are
        // released separately. It also shortens the layout by one, which is what ends the loop.
        QLayoutItem* item = grille_->takeAt(0);
        if (QWidget* w = item->widget()) {
            // `deleteLater` destroys the box only once control is back in the event loop. Until
            // then it is still a child of the zone, so it is hidden and loses its name; otherwise
            // a column key shared by two lists could find the old box.
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
    // These pointers do not own the boxes, and would dangle once the deferred deletions run.
    cases_.clear();
    for (const moteur::rapport_listes::Colonne& c : moteur::rapport_listes::COLONNES.at(quoi())) {
        auto* boite = new QCheckBox(QString::fromStdString(c.titre), grille_->parentWidget());
        boite->setObjectName(QString::fromStdString(c.cle));
        boite->setChecked(true);
        // Insertion order is the catalogue's, and `colonnes` reads the ticks back from this
        // vector.
        cases_.emplace_back(c.cle, boite);
        grille_->addWidget(boite);
    }
    // Made after the boxes below them: Tab goes down the columns, then on.
    clavier::suivre_l_ecran(this);
}

void DialogueListes::_valider() {
    // Refused with the dialog still open: every choice stays as the user left it.
    if (colonnes().empty()) {
        information(this, tr("Liste"), tr("Choisissez au moins une colonne."));
        return;
    }
    accept();
}

std::string DialogueListes::quoi() const { return choix_->currentData().toString().toStdString(); }
std::string DialogueListes::format() const { return fmt_->currentData().toString().toStdString(); }

std::vector<std::string> DialogueListes::colonnes() const { return cles_cochees(cases_); }

void rapport_listes(QWidget* parent, moteur::bd::Connexion& conn) {
    // Held until the function returns, so it covers the dialog, the folder request and the
    // generation alike.
    TravailUnique unique(QStringLiteral("listes"));
    if (!unique) return;
    DialogueListes dlg(parent);
    if (demandes().executer(dlg) != QDialog::Accepted) return;
    const std::vector<std::string> colonnes = dlg.colonnes();
    const std::filesystem::path depart = tiroir_rapports(conn);
    const QString dossier = demandes().dossier(parent, tr("Dossier où déposer la liste"), texte_chemin(depart));
    if (dossier.isEmpty()) return;
    std::filesystem::path chemin;
    // Captures by reference and leaves the written path in `chemin`. It is called only within the
    // expression that sets `fait`, while the dialog and the locals it reads are still alive.
    const auto generer = [&](const moteur::Suivi& suivi) {
        chemin = moteur::rapport_listes::generer(conn, dlg.quoi(), chemin_de(dossier), colonnes, dlg.arch()->isChecked(),
                                                 dlg.format(), std::nullopt, suivi);
    };
    const QString message = tr("Préparation de votre liste — un instant…");
    // A PDF is drawn row by row: its box counts them and may stop it. A
    // workbook is written in one go at its end.
    const bool fait =
        dlg.format() == "pdf"
            ? sous_progression(parent, tr("Liste"), message, tr("Liste annulée : aucun fichier n'a été écrit."),
                               [&](style::Patience& patience) { generer(patience.suivi()); }) == Issue::Faite
            : sous_patience(parent, tr("Liste"), message, [&] { generer({}); });
    if (!fait) return;
    const QString ou = ouvrir_dossier_de(chemin);
    information(parent, tr("Liste prête"),
                tr("Votre liste est déposée :\n%1\n\n%2").arg(QString::fromStdString(chemin.filename().string()), ou));
}

}  // namespace app::rapports
