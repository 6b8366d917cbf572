// The bands that speak only while something needs the user's attention,
// and the problem-report link in the menu bar's corner. Every band is built
// afresh at each rebuild from the settings and the data; none keeps state.

#include "fenetre_principale.h"

#include "app/aide/aide.h"
#include "app/commun/consultation.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/montant_texte.h"
#include "app/commun/style.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/taxes.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr char CLE_FERME[] = "rappel_2e_endroit_ferme";
constexpr char CLE_REPORT[] = "rappel_2e_endroit_report";
constexpr int JOURS_REPORT = 7;

// The second-place band is silenced for good, or postponed past today. A
// postponement further off than one gives was written by a clock ahead (or
// the clock is behind now): it never silences the band for longer.
bool rappel_copies_ecarte(moteur::bd::Connexion& conn) {
    if (moteur::json_vrai(moteur::config::lire(conn, CLE_FERME))) return true;
    const moteur::Json report = moteur::config::lire(conn, CLE_REPORT);
    if (!report.is_string()) return false;
    const QDate jusqua = QDate::fromString(QString::fromStdString(report.get<std::string>()), Qt::ISODate);
    const QDate aujourdhui = moteur::horloge::aujourdhui();
    return jusqua.isValid() && aujourdhui < jusqua && jusqua <= aujourdhui.addDays(JOURS_REPORT);
}

}  // namespace

void FenetrePrincipale::_bandeau(QVBoxLayout*) {
    if (coin_barre_) return;
    auto* coin = new QWidget(this);
    coin->setObjectName(QStringLiteral("_coin_barre"));
    auto* lay = new QHBoxLayout(coin);
    // The menu bar places its corner at the top: the margin brings the link
    // down to the line of the menu titles.
    lay->setContentsMargins(0, 8, 6, 0);
    lay->setSpacing(2);
    auto* bug = new QPushButton(tr("✉ Un problème?"), coin);
    bug->setObjectName(QStringLiteral("_coin_bug"));
    bug->setFlat(true);
    bug->setCursor(Qt::PointingHandCursor);
    bug->setToolTip(tr("Signaler un problème à Varnel — avec une capture d'écran prise pour vous"));
    bug->setStyleSheet("QPushButton{color:#1D4ED8;" + style::police(style::PETIT) +
                       ";padding:2px 10px;border:none;background:transparent}"
                       "QPushButton:hover,QPushButton:focus{text-decoration:underline}");
    connect(bug, &QPushButton::clicked, this, garde([this] { _signaler_probleme(); }));
    lay->addWidget(bug);
    menuBar()->setCornerWidget(coin, Qt::TopRightCorner);
    // A screen reader sees only the menus of a menu bar, never its corner:
    // the corner is the window's own child, still placed by the menu bar,
    // whose top left is the window's.
    coin->setParent(this);
    coin->show();
    coin_barre_ = coin;
    coin_bug_ = bug;
}

void FenetrePrincipale::_bandeau_consultation(QVBoxLayout* lay) {
    if (!conn().consultation()) return;
    // Who holds the company, in the run's own words, above everything else.
    auto* texte = new QLabel(QStringLiteral("👁 ") + consultation::pourquoi(conn()));
    texte->setObjectName(QStringLiteral("bande_consultation"));
    texte->setTextFormat(Qt::PlainText);
    texte->setWordWrap(true);
    texte->setStyleSheet(QStringLiteral("background:#EFF6FF;border:1px solid #60A5FA;color:#1E3A8A;font-weight:600;"
                                        "padding:3px 8px;border-radius:4px"));
    lay->addWidget(texte);
}

void FenetrePrincipale::_bandeau_demo(QVBoxLayout* lay) {
    if (!moteur::chemins::est_demo()) return;
    auto* rangee = new QHBoxLayout;
    auto* texte = new QLabel(tr("🎭 <b>Mode démonstration</b> — compagnie fictive pour vous exercer. Cliquez partout, "
                                "testez tout : vos <b>vraies</b> données ne sont pas ici, il n'y a <b>aucun</b> risque."));
    texte->setObjectName(QStringLiteral("bandeau_demo"));
    texte->setWordWrap(true);
    texte->setStyleSheet(QStringLiteral("background:#FEF3C7;border:1px solid #F59E0B;color:#92400E;padding:3px 8px;border-radius:4px"));
    rangee->addWidget(texte, 1);
    auto* retour = new QPushButton(tr("🔴 Revenir à ma compagnie"));
    retour->setObjectName(QStringLiteral("b_revenir"));
    retour->setCursor(Qt::PointingHandCursor);
    retour->setStyleSheet(QStringLiteral("QPushButton{background:#B42318;color:white;border:none;font-weight:bold;"
                                         "padding:3px 14px;border-radius:6px}"
                                         "QPushButton:hover{background:#912018}"
                                         "QPushButton:focus{border:2px solid #450A0A;padding:1px 12px}"));
    retour->setToolTip(tr("Fermer la démonstration et rouvrir vos vraies données, telles que vous les avez laissées."));
    connect(retour, &QPushButton::clicked, this, garde([this] { _basculer_demo(std::nullopt); }));
    rangee->addWidget(retour);
    lay->addLayout(rangee);
}

void FenetrePrincipale::_bandeau_deux_copies(QVBoxLayout* lay) {
    if (moteur::sauvegarde::lire_reglages(conn()).second_endroit()) return;
    if (rappel_copies_ecarte(conn())) return;

    // Two lines beside its buttons: the list tabs below keep their room.
    auto* bande = new QWidget;
    bande->setObjectName(QStringLiteral("bande_deux_copies"));
    bande->setStyleSheet(QStringLiteral("#bande_deux_copies{background:#FEF2F2;border:1px solid #FCA5A5;border-radius:6px}"));
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(8, 2, 4, 2);
    auto* texte = new QLabel(tr("⚠ <b>Vous n'avez qu'une copie de vos données, et elle est sur cet ordinateur.</b> "
                                "Un vol, un feu, un disque qui lâche — et tout part avec, la copie comprise. "
                                "<b>Il vous faut un 2e endroit en dehors de l'ordinateur</b> : clé USB, disque externe, "
                                "autre poste ou votre nuage."));
    texte->setObjectName(QStringLiteral("bandeau_deux_copies"));
    texte->setTextFormat(Qt::RichText);
    texte->setStyleSheet(QStringLiteral("QLabel{color:#B42318}"));
    texte->setWordWrap(true);
    rangee->addWidget(texte, 1);
    // The window's one primary action is the list tab's own.
    // Each way on writes the company's settings.
    auto* ajouter = consultation::relier(style::compact(new QPushButton(tr("Ajouter un 2e endroit…"))),
                                         &QPushButton::clicked, this,
                                         [this] { _parametres(QStringLiteral("Sauvegarde")); });
    // The two ways to put it aside share one button.
    auto* plus_tard = consultation::ecrit(style::compact(style::bouton_menu(new QToolButton)));
    plus_tard->setObjectName(QStringLiteral("b_plus_tard_copies"));
    plus_tard->setText(tr("Plus tard"));
    plus_tard->setAccessibleName(tr("Plus tard : 2e endroit de sauvegarde"));
    plus_tard->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(plus_tard);
    connect(menu->addAction(tr("Me le rappeler plus tard")), &QAction::triggered, this,
            garde([this] { _reporter_rappel_copies(); }));
    connect(menu->addAction(tr("Ne plus me le rappeler")), &QAction::triggered, this,
            garde([this] { _taire_rappel_copies(); }));
    plus_tard->setMenu(menu);
    rangee->addWidget(ajouter);
    rangee->addWidget(plus_tard);
    lay->addWidget(bande);
}

void FenetrePrincipale::_reporter_rappel_copies() {
    const std::string date = moteur::horloge::aujourdhui().addDays(JOURS_REPORT).toString(Qt::ISODate).toStdString();
    moteur::config::ecrire(conn(), CLE_REPORT, date);
    conn().commit();
    information(this, tr("Plus tard"),
                tr("D'accord — on vous le redemandera dans une semaine.\n\nD'ici là : une clé USB de 32 Go coûte moins "
                   "cher qu'une heure de votre temps, et c'est tout ce qu'il faut."));
    rafraichir();
}

void FenetrePrincipale::_taire_rappel_copies() {
    const QMessageBox::StandardButton r = question(
        this, tr("Ne plus rappeler"),
        tr("Vous ne serez plus averti que vos données n'ont qu'une seule copie.\n\nSi votre disque lâche ou qu'on vous "
           "vole votre ordinateur, vos factures des six dernières années partent avec — et nous n'y pourrons rien : "
           "elles ne sont nulle part ailleurs, c'est le prix de la confidentialité.\n\nVous pourrez toujours ajouter "
           "un 2e endroit dans ⚙ Paramètres → Sauvegarde.\n\nMasquer l'avertissement quand même?"),
        {tr("Masquer l'avertissement"), tr("Garder l'avertissement")}, QMessageBox::No);
    if (r != QMessageBox::Yes) return;
    moteur::config::ecrire(conn(), CLE_FERME, true);
    conn().commit();
    rafraichir();
}

void FenetrePrincipale::_bandeau_seuil(QVBoxLayout* lay) {
    const moteur::taxes::EtatSeuil etat = moteur::taxes::etat_seuil(conn());
    if (!etat.applicable || etat.niveau == "ok") return;
    QString texte;
    QString feuille;
    if (etat.niveau == "rouge") {
        texte = tr("❗ Seuil légal de %1 atteint (%2 sur 12 mois, info au %3) — vérifiez votre obligation "
                   "d'inscription (Revenu Québec)")
                    .arg(argent(etat.legal), argent(etat.douze_mois),
                         QString::fromStdString(moteur::texte::citation(etat.legal_date, 10)));
        feuille = QStringLiteral("background:#FDECEA;color:#8A1F11;padding:3px 8px;border-radius:6px;font-weight:600;");
    } else {
        texte = tr("Vous approchez : %1 sur 12 mois — votre alarme personnelle est à %2 (modifiable ⚙)")
                    .arg(argent(etat.douze_mois), argent(etat.alerte));
        feuille = QStringLiteral("background:#FFF6DB;color:#7A5A00;padding:3px 8px;border-radius:6px;font-weight:600;");
    }
    auto* rangee = new QHBoxLayout;
    auto* label = new QLabel(texte);
    label->setObjectName(QStringLiteral("bandeau_seuil"));
    label->setStyleSheet(feuille);
    rangee->addWidget(label, 1);
    rangee->addWidget(aide::bouton_info("seuil", this));
    lay->addLayout(rangee);
}

}  // namespace app
