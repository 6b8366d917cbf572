// The settings dialog's frame: the tabs in their scrolling areas, each page
// built when first reached, the size memory and the guard that keeps typed
// changes from being dropped without a question.

#include "dialogue_parametres.h"

#include "app/commun/consultation.h"
#include "app/commun/clavier.h"
#include "app/commun/ecran.h"
#include "app/commun/filet.h"
#include "app/commun/gestion.h"
#include "app/commun/onglets.h"
#include "app/commun/page_differee.h"
#include "app/commun/style.h"

#include "moteur/demarrage/connexion_active.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace app::parametres {

const std::vector<const char*> TITRES_ONGLETS = {
    QT_TRANSLATE_NOOP("DialogueParametres", "Entreprise et textes"),
    QT_TRANSLATE_NOOP("DialogueParametres", "Taxes"),
    QT_TRANSLATE_NOOP("DialogueParametres", "Impression"),
    QT_TRANSLATE_NOOP("DialogueParametres", "Sauvegarde"),
    QT_TRANSLATE_NOOP("DialogueParametres", "🔐 Sécurité"),
    QT_TRANSLATE_NOOP("DialogueParametres", "Mes listes"),
    QT_TRANSLATE_NOOP("DialogueParametres", "Fin d'année"),
    QT_TRANSLATE_NOOP("DialogueParametres", "Déménagement et désinstallation"),
};

namespace {

QString titre_onglet(std::size_t i) { return QCoreApplication::translate("DialogueParametres", TITRES_ONGLETS[i]); }

// Eight titles, one of them long: narrower tabs keep them all in sight on a
// modest screen instead of behind scrolling arrows, and narrower still with
// bigger text.
// Each tab keeps the room of its bold title, so the widest margin that fits
// is taken among these, the last one being the floor of the dialog's width
// where the screen is wide enough; on a narrower one the tabs scroll.
constexpr std::array<int, 4> MARGES_ONGLETS = {12, 8, 5, 2};
constexpr int MARGE_ONGLET = MARGES_ONGLETS.front();
constexpr int MARGE_ONGLET_SERREE = MARGES_ONGLETS.back();

QString feuille_onglets(int marge) { return QStringLiteral("QTabBar::tab { padding: 10px %1px; }").arg(marge); }

}  // namespace

int index_onglet(const QString& onglet) {
    if (onglet.isEmpty()) return 0;
    const QString cherche = onglet.toLower();
    for (std::size_t i = 0; i < TITRES_ONGLETS.size(); ++i) {
        if (titre_onglet(i).toLower().contains(cherche)) return static_cast<int>(i);
    }
    return 0;
}

DialogueParametres::DialogueParametres(moteur::bd::ConnexionActive& source, QWidget* parent, const QString& onglet)
    : QDialog(parent), source_(source) {
    style::agrandissable(this);
    setWindowTitle(tr("Paramètres"));
    style::ouvrir_a_l_echelle(this, QSize(720, 640));
    auto* lay = new QVBoxLayout(this);
    onglets = new Onglets;
    onglets->setObjectName(QStringLiteral("onglets"));
    // Titles whole: on a screen too narrow for their row, arrows scroll it.
    onglets->setUsesScrollButtons(true);
    onglets->setElideMode(Qt::ElideNone);
    marge_onglets_ = MARGE_ONGLET;
    onglets->tabBar()->setStyleSheet(feuille_onglets(marge_onglets_));

    // Only the page asked for is built now: the others (a disk inventory, the
    // backups' history, the printers) wait until their tab is reached.
    for (std::size_t i = 0; i < TITRES_ONGLETS.size(); ++i) {
        auto* page = new PageDifferee([this, i] { return construire_onglet(i); });
        connect(page, &PageDifferee::construite, this, [this] { ordonner_tab(); });
        onglets->addTab(page, titre_onglet(i));
    }
    lay->addWidget(onglets, 1);

    // The bottom bar: the current page's foot (its status and its
    // "Enregistrer"), then the dialog's one way out.
    pieds_ = new QStackedWidget;
    pieds_->setObjectName(QStringLiteral("pieds"));
    for (std::size_t i = 0; i < TITRES_ONGLETS.size(); ++i) {
        auto* place = new QWidget;
        new QVBoxLayout(place);
        place->layout()->setContentsMargins(0, 0, 0, 0);
        pieds_->addWidget(place);
    }
    connect(onglets, &QTabWidget::currentChanged, pieds_, &QStackedWidget::setCurrentIndex);
    fermer_ = new QPushButton(tr("Fe&rmer"));
    fermer_->setObjectName(QStringLiteral("b_fermer"));
    connect(fermer_, &QPushButton::clicked, this, garde([this] {
                if (gestion::confirmer_fermeture(this, [this] { return _sauver_tout(); })) accept();
            }));
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(pieds_, 1);
    rangee->addWidget(fermer_);
    lay->addLayout(rangee);

    onglets->setCurrentIndex(index_onglet(onglet));
    pieds_->setCurrentIndex(onglets->currentIndex());
    construire_a_l_affichage(*onglets);

    gestion::garder_par_test(this, [this] { return _a_change(); }, [this] { return _sauver_tout(); });
    // Return in a field never presses a button ("+ Ajouter…", a page's save).
    gestion::sans_bouton_par_defaut(this);
    clavier::commencer_au_premier_champ(onglets->currentWidget());
    // Built whole: it opens at its remembered size, or maximised.
    style::preparer_grand(this, conn(), QStringLiteral("parametres"));
}

moteur::bd::Connexion& DialogueParametres::conn() { return source_.courante(); }

QWidget* DialogueParametres::construire_onglet(std::size_t index) {
    const std::size_t avant = groupes_.size();
    // A page may reach for another while it is made: each foot goes to its own page.
    const std::size_t englobante = std::exchange(en_construction_, index);
    QWidget* page = _onglet(index);
    // Counted, not isEmpty(): a foot made while its page is hidden holds only hidden widgets.
    if (pieds_->widget(static_cast<int>(index))->layout()->count() == 0) pied_sans_enregistrer();
    en_construction_ = englobante;
    // The page is filled: what its fields hold now is what is stored.
    for (std::size_t i = avant; i < groupes_.size(); ++i) noter_groupe(i);
    // Made after the dialog was shown: its buttons, and its foot's, are taken out of Return's reach here.
    gestion::retirer_defauts(*page);
    gestion::retirer_defauts(*pieds_->widget(static_cast<int>(index)));
    return page;
}

// A switch, not a table of member pointers: the sanitizer build misreads
// calls through those.
QWidget* DialogueParametres::_onglet(std::size_t index) {
    switch (index) {
    case 0: return _onglet_entreprise();
    case 1: return _onglet_taxes();
    case 2: return _onglet_impression();
    case 3: return _onglet_sauvegarde();
    case 4: return _onglet_securite();
    case 5: return _onglet_mes_listes();
    case 6: return _onglet_fin_annee();
    default: return _onglet_desinstallation();
    }
}

void DialogueParametres::ordonner_tab() {
    // Made after "Fermer", a page's fields would come after it: Tab goes as
    // the screen reads, from the tab into its page, to its foot, then out.
    // Every page built so far is chained, each hidden but the current one:
    // a page built later never takes the place of one built before.
    std::vector<QWidget*> parties{onglets->tabBar()};
    for (int i = 0; i < onglets->count(); ++i) parties.push_back(static_cast<QScrollArea*>(onglets->widget(i))->widget());
    for (int i = 0; i < pieds_->count(); ++i) parties.push_back(pieds_->widget(i));
    parties.push_back(fermer_);
    clavier::enchainer(parties);
}

void DialogueParametres::construire_page(int index) { app::construire_page(*onglets, index); }

void DialogueParametres::construire_pages() { construire_pages_differees(*onglets); }

int DialogueParametres::largeur_onglets(int marge) const {
    const QTabBar* barre = onglets->tabBar();
    int titres = 0;
    for (int i = 0; i < barre->count(); ++i) titres += barre->tabRect(i).width();
    titres += barre->count() * 2 * (marge - marge_onglets_);
    const QMargins marges = layout()->contentsMargins();
    // Each tab already keeps the room of its bold title; a little to spare.
    return titres + marges.left() + marges.right() + 24;
}

void DialogueParametres::ajuster_onglets(int largeur) {
    int marge = MARGE_ONGLET_SERREE;
    for (const int essai : MARGES_ONGLETS) {
        if (largeur >= largeur_onglets(essai)) {
            marge = essai;
            break;
        }
    }
    if (marge == marge_onglets_) return;
    marge_onglets_ = marge;
    onglets->tabBar()->setStyleSheet(feuille_onglets(marge));
}

void DialogueParametres::showEvent(QShowEvent* ev) {
    // Never narrower than its row of tabs: every title whole, no scrolling
    // arrows, however the dialog was sized before or by a guided tour; but
    // never wider than its screen, where the tabs scroll behind their arrows.
    const int place = ecran::place(*this).width();
    setMinimumWidth(place > 0 ? std::min(largeur_onglets(MARGE_ONGLET_SERREE), place) : largeur_onglets(MARGE_ONGLET_SERREE));
    ajuster_onglets(width());
    QDialog::showEvent(ev);
}

void DialogueParametres::resizeEvent(QResizeEvent* ev) {
    if (isVisible()) ajuster_onglets(ev->size().width());
    QDialog::resizeEvent(ev);
}

void DialogueParametres::closeEvent(QCloseEvent* ev) {
    // The guard has already let the close through when this runs.
    style::retenir_taille(this, conn(), QStringLiteral("parametres"));
    QDialog::closeEvent(ev);
}

// ------------------------------------------------------------ a page's save row

void DialogueParametres::pied_page(const QString& nom, std::function<bool()> sauver, QLabel*& statut) {
    // Leaving is the dialog's own button, beside it: a page only saves.
    auto* enregistrer = consultation::relier(style::primaire(new QPushButton(tr("&Enregistrer"))), &QPushButton::clicked,
                                             this, [sauver = std::move(sauver)] { sauver(); });
    enregistrer->setObjectName(QStringLiteral("b_sauver_") + nom);
    statut = statut_page(nom);
    auto* pied = new QWidget;
    auto* rangee = new QHBoxLayout(pied);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->addWidget(statut, 1);
    rangee->addWidget(enregistrer);
    poser_pied(pied);
}

void DialogueParametres::pied_sans_enregistrer() {
    auto* note = new QLabel(tr("Rien à enregistrer sur cette page : chaque changement s'applique dès qu'il est fait."));
    note->setObjectName(QStringLiteral("lbl_sans_enregistrer"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#475569"));
    poser_pied(note);
}

void DialogueParametres::poser_pied(QWidget* pied) {
    pieds_->widget(static_cast<int>(en_construction_))->layout()->addWidget(pied);
}

QLabel* DialogueParametres::statut_page(const QString& nom) {
    auto* statut = new QLabel;
    statut->setObjectName(QStringLiteral("lbl_statut_") + nom);
    statut->setStyleSheet(QStringLiteral("color:#067647;font-weight:600"));
    gestion::definir_lbl_statut(this, statut);
    return statut;
}

void DialogueParametres::marquer_page(QLabel* statut) {
    gestion::definir_lbl_statut(this, statut);
    gestion::marquer_sauve(this);
}

// ------------------------------------------------------------ groups of fields

QStringList DialogueParametres::etat_de(const std::vector<QWidget*>& champs) {
    QStringList etat;
    for (QWidget* w : champs) {
        if (auto* l = qobject_cast<QLineEdit*>(w)) etat << l->text();
        else if (auto* t = qobject_cast<QTextEdit*>(w)) etat << t->toPlainText();
        else if (auto* c = qobject_cast<QComboBox*>(w)) etat << c->currentText();
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) etat << QString::number(b->isChecked());
        else if (auto* s = qobject_cast<QSpinBox*>(w)) etat << QString::number(s->value());
        else if (auto* g = qobject_cast<QSlider*>(w)) etat << QString::number(g->value());
        // Its text: a date typed that does not exist is a change too.
        else if (auto* d = qobject_cast<QDateEdit*>(w)) etat << d->text();
    }
    return etat;
}

void DialogueParametres::surveiller(const QString& cle, std::vector<QWidget*> champs, std::function<bool()> sauver) {
    groupes_.push_back({cle, std::move(champs), std::move(sauver), {}});
}

void DialogueParametres::noter_groupe(std::size_t i) { groupes_[i].etat = etat_de(groupes_[i].champs); }

bool DialogueParametres::sauver_si_change(const QString& cle) {
    for (Groupe& g : groupes_) {
        if (g.cle == cle && etat_de(g.champs) != g.etat && !g.sauver()) return false;
    }
    return true;
}

void DialogueParametres::noter_sauve(const QString& cle) {
    for (std::size_t i = 0; i < groupes_.size(); ++i) {
        if (groupes_[i].cle == cle) noter_groupe(i);
    }
}

bool DialogueParametres::_a_change() const {
    for (const Groupe& g : groupes_) {
        if (etat_de(g.champs) != g.etat) return true;
    }
    return false;
}

bool DialogueParametres::_sauver_tout() {
    for (Groupe& g : groupes_) {
        if (etat_de(g.champs) != g.etat && !g.sauver()) return false;
    }
    return true;
}

}  // namespace app::parametres
