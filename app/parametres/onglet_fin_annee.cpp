// The "Fin d'année" page: the fiscal year end and the lead time of its
// reminder, the two settings the year-end closing rests on.

#include "dialogue_parametres.h"

#include "app/aide/aide.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/pluriel.h"
#include "app/commun/suffixe_accorde.h"

#include "moteur/commun/erreurs.h"
#include "moteur/documents/fermeture.h"
#include "moteur/stockage/config.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

#include <exception>
#include <optional>

namespace app::parametres {

namespace {

const char* const MOIS[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                            "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// Month and day of a stored "MM-DD"; 12 and 31 for anything else.
std::pair<int, int> mois_jour(const std::string& mmjj) {
    const QStringList parts = QString::fromStdString(mmjj).split(QLatin1Char('-'));
    if (parts.size() == 2) {
        bool ok_m = false, ok_j = false;
        const int m = parts[0].toInt(&ok_m);
        const int j = parts[1].toInt(&ok_j);
        if (ok_m && ok_j && m >= 1 && m <= 12) return {m, j};
    }
    return {12, 31};
}

QString iso(const QDate& date) { return date.toString(Qt::ISODate); }

// The stored year end; December 31 when the setting does not read, for this
// page to mend it (the dashboard says it does not read).
std::string fin_stockee(moteur::bd::Connexion& conn) {
    try {
        return moteur::fermeture::fin_annee_mmjj(conn);
    } catch (const moteur::ErreurBD&) {
        throw;
    } catch (const moteur::Erreur&) {
        return "12-31";
    }
}

// After a closing, a year end that makes the next year short (or a day
// longer than a year) is shown to the user before it is saved: a slip of the
// month would otherwise only show at the next closing. True when the year
// end may be saved.
bool annee_inegale_acceptee(QWidget* parent, moteur::bd::Connexion& conn, const std::string& mmjj) {
    namespace f = moteur::fermeture;
    const std::optional<f::Periode> suivante = f::annee_apres_la_derniere(conn, mmjj);
    if (!suivante) return true;
    const int manquants = f::jours_manquants(*suivante, mmjj);
    if (manquants == 0) return true;
    std::optional<f::Periode> jusquici;
    try {
        jusquici = f::annee_apres_la_derniere(conn, f::fin_annee_mmjj(conn));
    } catch (const std::exception&) {
        // A stored year end that cannot be read: every valid one is a change.
    }
    if (jusquici == suivante) return true;
    const QDate du = QDate::fromString(QString::fromStdString(suivante->debut), Qt::ISODate);
    const QDate au = QDate::fromString(QString::fromStdString(suivante->fin), Qt::ISODate);
    // The next year follows the last one recorded, which may be reopened now.
    const QString veille = iso(du.addDays(-1));
    const QString derniere = f::est_fermee(conn, veille.toStdString())
                                 ? DialogueParametres::tr("Votre dernière année fermée finit le %1.")
                                 : DialogueParametres::tr("Votre dernière année inscrite, rouverte en ce moment, finit "
                                                          "le %1.");
    const QString texte =
        QString(derniere.arg(veille) +
                DialogueParametres::tr(" Avec cette fin d'année, l'année suivante sera {sorte} : du {du} au {au} ({n}). "
                                       "Les années d'après seront complètes.\n\nEnregistrer cette fin d'année?"))
            .replace(QStringLiteral("{sorte}"), manquants > 0 ? DialogueParametres::tr("courte")
                                                              : DialogueParametres::tr("plus longue qu'une année"))
            .replace(QStringLiteral("{du}"), iso(du))
            .replace(QStringLiteral("{au}"), iso(au))
            .replace(QStringLiteral("{n}"), nombre_de(du.daysTo(au) + 1, DialogueParametres::tr("jour"),
                                                      DialogueParametres::tr("jours")));
    return question(parent, DialogueParametres::tr("Fin d'année"), texte,
                    Verbes{DialogueParametres::tr("Enregistrer"), DialogueParametres::tr("Annuler")}) ==
           QMessageBox::Yes;
}

}  // namespace

QWidget* DialogueParametres::_onglet_fin_annee() {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    const auto [mois, jour] = mois_jour(fin_stockee(conn()));
    fin_mois = new QComboBox;
    fin_mois->setObjectName(QStringLiteral("fin_mois"));
    for (int m = 1; m <= 12; ++m) fin_mois->addItem(QString::fromUtf8(MOIS[m - 1]), m);
    fin_mois->setCurrentIndex(mois - 1);
    fin_jour = new QSpinBox;
    fin_jour->setObjectName(QStringLiteral("fin_jour"));
    fin_jour->setAccessibleName(tr("Jour de la fin de votre année"));
    fin_mois->setAccessibleName(tr("Mois de la fin de votre année"));
    fin_jour->setRange(1, 31);
    fin_jour->setValue(jour);
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(fin_jour);
    rangee->addWidget(fin_mois);
    rangee->addWidget(aide::bouton_info("fin_annee_config", this));
    rangee->addStretch(1);

    rappel_jours = new QSpinBox;
    rappel_jours->setObjectName(QStringLiteral("rappel_jours"));
    rappel_jours->setRange(0, 62);
    int rappel = 30;
    try {
        rappel = moteur::fermeture::rappel_avant_jours(conn());
    } catch (const std::exception&) {
        // Never written by the program: shown as the default until saved.
    }
    rappel_jours->setValue(rappel);
    suffixe_accorde(rappel_jours, tr(" jour avant"), tr(" jours avant"));
    rappel_jours->setSpecialValueText(tr("Désactivé"));
    // As wide as its longest value, not as the page.
    rappel_jours->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    f->addRow(tr("Fin de votre année"), rangee);
    f->addRow(tr("Me le rappeler"), rappel_jours);
    auto* autonome = new QLabel(tr("Travailleur autonome (non incorporé) : c'est le <b>31 décembre</b>, "
                                   "obligatoirement.<br>Incorporé : votre compagnie a sa propre date de fin d'exercice — "
                                   "mettez-la ici."));
    autonome->setTextFormat(Qt::RichText);
    f->addRow(autonome);
    auto* menu = new QLabel(tr("La fermeture elle-même se fait dans le menu <b>Rapports → Fermer l'année…</b>"));
    menu->setTextFormat(Qt::RichText);
    f->addRow(menu);
    // At the left edge, as the page's other texts.
    f->addRow(aide::avis_fiscal());
    pied_page(QStringLiteral("fin_annee"), [this] { return _sauver_fin_annee(); }, _lbl_fin);
    surveiller(QStringLiteral("fin_annee"), {fin_mois, fin_jour, rappel_jours}, [this] { return _sauver_fin_annee(); });
    return page;
}

bool DialogueParametres::_sauver_fin_annee() {
    const QString mmjj = QString::asprintf("%02d-%02d", fin_mois->currentData().toInt(), fin_jour->value());
    if (!annee_inegale_acceptee(this, conn(), mmjj.toStdString())) return false;
    const bool ecrit = agir(this, conn(), tr("Fin d'année"), [&] {
        moteur::config::ecrire(conn(), moteur::fermeture::CLE_FIN_ANNEE, mmjj.toStdString());
        moteur::config::ecrire(conn(), moteur::fermeture::CLE_RAPPEL_AVANT, rappel_jours->value());
    });
    if (!ecrit) return false;
    marquer_page(_lbl_fin);
    noter_sauve(QStringLiteral("fin_annee"));
    return true;
}

}  // namespace app::parametres
