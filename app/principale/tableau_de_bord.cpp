// The dashboard (bands, the year's figures, the "À faire" list, the five
// list tabs) and the welcome screen of an empty company.

#include "fenetre_principale.h"

#include "onglets_fabrique.h"

#include "app/commun/clavier.h"
#include "app/commun/consultation.h"
#include "app/commun/pluriel.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/montant_texte.h"
#include "app/commun/onglets.h"
#include "app/commun/produit.h"
#include "app/commun/style.h"
#include "app/commun/roles.h"
#include "app/commun/zone_cedante.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/execution_recurrente.h"

#include "moteur/commun/erreurs.h"
#include "moteur/documents/a_faire.h"
#include "moteur/documents/factures.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace app {

namespace {

// What a line of the "À faire" list names, under ROLE_TYPE beside its
// document's id.
const QString A_PREPARER = QStringLiteral("recurrente");
const QString A_RELANCER = QStringLiteral("en_retard");

void ligne_a_faire(QListWidget* liste, const QString& texte, const QString& sorte, std::int64_t id) {
    auto* item = new QListWidgetItem(texte, liste);
    item->setData(ROLE_ID, QVariant::fromValue<qlonglong>(id));
    item->setData(ROLE_TYPE, sorte);
}

QListWidget* liste_a_faire(moteur::bd::Connexion& conn) {
    auto* liste = new QListWidget;
    liste->setObjectName(QStringLiteral("liste_a_faire"));
    liste->setAccessibleName(QObject::tr("À faire"));
    for (const moteur::bd::Ligne& r : moteur::a_faire::recurrentes_dues(conn)) {
        ligne_a_faire(liste,
                      QObject::tr("Récurrente due depuis le {d} — double-clic : préparer la facture")
                          .replace(QStringLiteral("{d}"), r["prochaine_echeance"].qtexte()),
                      A_PREPARER, r["id"].entier());
    }
    for (const moteur::bd::Ligne& r : moteur::a_faire::factures_en_retard(conn)) {
        ligne_a_faire(liste,
                      QObject::tr("Impayée 30+ jours — {n}").replace(QStringLiteral("{n}"), r["numero"].qtexte()),
                      A_RELANCER, r["id"].entier());
    }
    // Three lines in sight, whatever the text's size.
    liste->setMaximumHeight(style::a_l_echelle(84));
    return liste;
}

// What the folded "À faire" list holds, in one line.
QString resume_a_faire(const moteur::a_faire::Resume& resume) {
    QStringList parties;
    if (resume.recurrentes != 0) {
        parties << nombre_de(resume.recurrentes, QObject::tr("récurrente due"), QObject::tr("récurrentes dues"));
    }
    if (resume.en_retard != 0) {
        parties << nombre_de(resume.en_retard, QObject::tr("impayée 30+ jours"), QObject::tr("impayées 30+ jours"));
    }
    return QObject::tr("À faire : ") + parties.join(QStringLiteral(" · "));
}

// One band of the dashboard. A setting it reads that is damaged (its
// reader's sentence, "Le réglage « … » est illisible…") is said in its
// place, and the window opens all the same; a failure of the base stays the
// net's.
template <class F>
void partie(QVBoxLayout* lay, F&& construire) {
    try {
        std::forward<F>(construire)();
    } catch (const moteur::ErreurBD&) {
        throw;
    } catch (const moteur::Erreur& e) {
        auto* bande = new QLabel(QString::fromUtf8(e.what()));
        bande->setObjectName(QStringLiteral("bande_reglage_illisible"));
        bande->setTextFormat(Qt::PlainText);
        bande->setWordWrap(true);
        bande->setStyleSheet(QStringLiteral("background:#FEF2F2;color:#B42318;padding:3px 8px;border-radius:6px;"));
        lay->addWidget(bande);
    }
}

}  // namespace

QWidget* FenetrePrincipale::_tableau_de_bord() {
    auto* bandes = new QWidget;
    bandes->setObjectName(QStringLiteral("bandes"));
    auto* colonne = new QVBoxLayout(bandes);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    for (void (FenetrePrincipale::*bande)(QVBoxLayout*) :
         {&FenetrePrincipale::_coach, &FenetrePrincipale::_bandeau_consultation, &FenetrePrincipale::_bandeau_demo,
          &FenetrePrincipale::_bandeau_stats, &FenetrePrincipale::_bandeau, &FenetrePrincipale::_bandeau_deux_copies,
          &FenetrePrincipale::_bandes_fin_annee, &FenetrePrincipale::_bandeau_seuil}) {
        partie(colonne, [&] { (this->*bande)(colonne); });
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tableau_de_bord"));
    // The lists come first: the bands give them the room they keep.
    auto* zone = new ZoneCedante(bandes);
    zone->setObjectName(QStringLiteral("zone_bandes"));
    auto* lay = new DispositionCedante(page, zone, new QWidgetItem(_onglets_a_jour()));
    // Tight margins: at 1280 × 800 the list tabs keep a dozen rows in sight.
    lay->setContentsMargins(8, 4, 8, 2);
    lay->setSpacing(4);
    return page;
}

void FenetrePrincipale::_a_faire(QHBoxLayout* rangee, QVBoxLayout* lay) {
    const moteur::a_faire::Resume resume = moteur::a_faire::resume(conn());
    if (resume.recurrentes == 0 && resume.en_retard == 0) return;
    // Folded to one line beside the figures unless the user opens it: the
    // list tabs keep the room.
    auto* bascule = new QToolButton;
    bascule->setObjectName(QStringLiteral("b_a_faire"));
    bascule->setText(resume_a_faire(resume));
    bascule->setCheckable(true);
    bascule->setChecked(a_faire_deplie_);
    bascule->setArrowType(a_faire_deplie_ ? Qt::DownArrow : Qt::RightArrow);
    bascule->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bascule->setCursor(Qt::PointingHandCursor);
    bascule->setToolTip(tr("Montrer ou cacher la liste « À faire »"));
    bascule->setStyleSheet(QStringLiteral("QToolButton{background:#FFF7ED;border:1px solid #FDBA74;border-radius:6px;"
                                          "padding:2px 10px;color:#9A3412;font-weight:600}"));
    rangee->addWidget(bascule);

    QListWidget* liste = liste_a_faire(conn());
    // Placed before it is shown: a list shown without a parent would open as
    // a window of its own.
    lay->addWidget(liste);
    liste->setVisible(a_faire_deplie_);
    connect(liste, &QListWidget::itemDoubleClicked, this,
            garde([this](QListWidgetItem* item) { _executer_due(item); }));
    clavier::liste(liste, garde([this, liste](int) { _executer_due(liste->currentItem()); }));
    connect(bascule, &QToolButton::toggled, this, [this, bascule, liste](bool deplie) {
        a_faire_deplie_ = deplie;
        bascule->setArrowType(deplie ? Qt::DownArrow : Qt::RightArrow);
        liste->setVisible(deplie);
    });
}

QTabWidget* FenetrePrincipale::_onglets_a_jour() {
    // A refresh keeps the tabs made on the same connection: moved into the
    // new dashboard, only the one shown reads its rows again.
    if (onglets_ && generation_onglets_ == source_.generation()) {
        perimer_onglets(*onglets_);
        return onglets_;
    }
    if (onglets_) onglets_->deleteLater();
    auto* tabs = new Onglets;
    tabs->setObjectName(QStringLiteral("onglets"));
    onglets_ = tabs;
    generation_onglets_ = source_.generation();
    for (const DefinitionOnglet& o : ONGLETS) tabs->addTab(fabriquer_onglet(o, *this), tr(o.titre));
    tabs->setCurrentIndex(onglet_courant_);
    montrer_onglet(*tabs, tabs->currentIndex());
    // Connected after the selection, so building the tabs never rewrites it.
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
        onglet_courant_ = index;
        montrer_onglet(*tabs, index);
    });
    return tabs;
}

QString FenetrePrincipale::_texte_stats() {
    const moteur::factures::TableauBord tb = moteur::factures::tableau_bord(conn());
    const QString a = QString::fromStdString(tb.annee);
    return tr("💰 Facturé {a} : <b>{f}</b> &nbsp;·&nbsp; <span style='color:#EA580C'>🟠 À recevoir : <b>{r}</b></span>"
              " &nbsp;·&nbsp; <span style='color:#B42318'>🛑 En retard : <b>{e}</b> ({n})</span>"
              " &nbsp;·&nbsp; 💸 Dépenses {a} : <b>{d}</b>")
        .replace(QStringLiteral("{a}"), a)
        .replace(QStringLiteral("{f}"), argent(tb.facture_annee))
        .replace(QStringLiteral("{r}"), argent(tb.a_recevoir))
        .replace(QStringLiteral("{e}"), argent(tb.en_retard))
        .replace(QStringLiteral("{n}"), QString::number(tb.nb_retard))
        .replace(QStringLiteral("{d}"), argent(tb.depenses_annee));
}

void FenetrePrincipale::_bandeau_stats(QVBoxLayout* lay) {
    auto* label = new QLabel(_texte_stats());
    label->setObjectName(QStringLiteral("lbl_stats"));
    label->setTextFormat(Qt::RichText);
    // With bigger text the figures go on to a second line beside "À faire"
    // rather than widening the window past its screen.
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:6px;padding:3px 8px}"));
    lbl_stats_ = label;
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(label, 1);
    lay->addLayout(rangee);
    _a_faire(rangee, lay);
}

void FenetrePrincipale::_executer_due(QListWidgetItem* item) {
    const QVariant id = item ? item->data(ROLE_ID) : QVariant();
    if (!id.isValid()) return;
    if (item->data(ROLE_TYPE).toString() == A_RELANCER) {
        _montrer_facture(id.toLongLong());
        return;
    }
    const std::int64_t modele = id.toLongLong();
    const auto r = parametres::executer_recurrente(this, conn(), modele, [this] { rafraichir(); });
    if (r.issue == parametres::ExecutionRecurrente::Issue::brouillon) _ouvrir_editeur(r.brouillon);
}

void FenetrePrincipale::_montrer_facture(std::int64_t facture_id) {
    auto* factures = onglets_ ? onglets_->findChild<onglets::OngletFactures*>() : nullptr;
    if (factures == nullptr) return;
    onglets_->setCurrentWidget(factures);
    // Chosen in its list, "Relancer" is one key away; a list that cannot
    // show it opens the invoice itself.
    if (!factures->montrer_document(facture_id)) _ouvrir_apercu(facture_id);
}

QWidget* FenetrePrincipale::_accueil_vide() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("accueil_vide"));
    auto* lay = new QVBoxLayout(page);
    _coach(lay);
    _bandeau_consultation(lay);
    _bandeau_demo(lay);
    _bandeau(lay);
    lay->addStretch(1);

    // A column of a readable width in the middle of the page; the buttons
    // keep their own width.
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(10);
    auto* accueil = new QLabel(tr("<h2>Bienvenue dans Zelo!</h2>") + QStringLiteral("<i>") + tr(SLOGAN) +
                               QStringLiteral("</i> — <span style='color:#94A3B8'>") + tr("par Varnel Technologie") +
                               QStringLiteral("</span><br><br>") + tr("Votre configuration est terminée.") +
                               QStringLiteral("<br>") + tr("Prochaine étape :"));
    accueil->setTextFormat(Qt::RichText);
    colonne->addWidget(accueil);

    auto* premiere = consultation::relier(style::primaire(new QPushButton(tr("Créer votre première facture"))),
                                          &QPushButton::clicked, this, [this] { nouvelle_facture(); });
    premiere->setObjectName(QStringLiteral("b_premiere_facture"));
    auto* client = consultation::relier(new QPushButton(tr("Ajouter un client")), &QPushButton::clicked, this,
                                        [this] { nouveau_client(); });
    client->setObjectName(QStringLiteral("b_ajouter_client"));
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(premiere);
    boutons->addWidget(client);
    boutons->addStretch(1);
    colonne->addLayout(boutons);

    // The tours are in the program itself: the menu that holds them, and the
    // maker's site.
    auto* lien = new QLabel(tr("Pour voir le fonctionnement : le menu <b>🎓 Montrez-moi</b> vous guide pas à pas, "
                               "ou exercez-vous sans risque dans la compagnie de démonstration.") +
                            QStringLiteral("<br><a href='%1'>").arg(QString::fromUtf8(SITE_UTM)) +
                            QString::fromUtf8(SITE).remove(QStringLiteral("https://")) + QStringLiteral("</a>"));
    lien->setObjectName(QStringLiteral("lbl_fonctionnement"));
    lien->setTextFormat(Qt::RichText);
    lien->setWordWrap(true);
    connect(lien, &QLabel::linkActivated, this, garde([](const QString& url) { demandes().ouvrir_url(QUrl(url)); }));
    colonne->addWidget(lien);

    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addLayout(colonne, 3);
    centre->addStretch(1);
    lay->addLayout(centre);
    lay->addStretch(2);
    return page;
}

}  // namespace app
