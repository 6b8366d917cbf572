#include "fenetre_principale.h"

#include "a_propos.h"

#include "app/commun/clavier.h"
#include "app/commun/consultation.h"
#include "app/commun/demandes.h"
#include "app/commun/style.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/entreprise.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>

namespace app {

namespace {

constexpr int LARGEUR_MAX = 1080;
constexpr int HAUTEUR_MAX = 700;
constexpr int MARGE_LARGEUR = 40;
constexpr int MARGE_HAUTEUR = 60;
const QString CLE_GEOMETRIE = QStringLiteral("principale");

}  // namespace

FenetrePrincipale::FenetrePrincipale(moteur::bd::ConnexionActive& source)
    : QMainWindow(nullptr),
      source_(source),
      suivi_consultation_(std::make_unique<consultation::Suivi>([this]() -> const moteur::bd::Connexion& { return conn(); })) {
    setObjectName(QStringLiteral("FenetrePrincipale"));
    _maj_titre();
    const QScreen* ecran = QGuiApplication::primaryScreen();
    resize(_taille_initiale(ecran ? std::optional<QSize>(ecran->availableGeometry().size()) : std::nullopt));
    style::ouvrir_grand(this, conn(), CLE_GEOMETRIE);
    _menus();
    rafraichir();
    armer_minuit();
    noter_base_changements();
}

FenetrePrincipale::~FenetrePrincipale() = default;

QSize FenetrePrincipale::_taille_initiale(const std::optional<QSize>& disponible) {
    if (!disponible) return {LARGEUR_MAX, HAUTEUR_MAX};
    return {std::min(LARGEUR_MAX, disponible->width() - MARGE_LARGEUR),
            std::min(HAUTEUR_MAX, disponible->height() - MARGE_HAUTEUR)};
}

void FenetrePrincipale::noter_base_changements() {
    base_changements_ = conn().compteur_changements();
    generation_base_ = source_.generation();
}

void FenetrePrincipale::_maj_titre() {
    QString titre = QString::fromUtf8(moteur::chemins::NOM_APP) + QLatin1Char(' ') +
                    QString::fromUtf8(moteur::chemins::VERSION);
    if (moteur::chemins::est_version_beta()) titre += tr(" · version d'essai (bêta)");
    // Which company this window holds, when two are open side by side.
    const QString entreprise = QString::fromStdString(moteur::entreprise::nom(conn()));
    if (!entreprise.isEmpty()) titre += QStringLiteral(" — ") + entreprise;
    // The unlock box of the next start names the company the title names.
    moteur::coffre::retenir_entreprise(conn());
    if (moteur::chemins::est_demo()) titre += tr(" — 🎭 Mode démonstration (données fictives)");
    if (conn().consultation()) titre += tr(" — 👁 Consultation seulement");
    setWindowTitle(titre);
}

void FenetrePrincipale::montrer_consultation() {
    _maj_titre();
    rafraichir();
    for (QWidget* fenetre : QApplication::topLevelWidgets()) consultation::appliquer(*fenetre, conn());
}

void FenetrePrincipale::rafraichir() {
    // The "À faire" list is made anew: the item acted on, or its neighbour
    // once it is done, stays current for the next Return.
    clavier::garder_rangee_refaite(this, QStringLiteral("liste_a_faire"), [this] { refaire_la_page(); });
}

void FenetrePrincipale::refaire_la_page() {
    // The field the user was in (a tab's button, its list) is kept when it
    // comes into the new area; else the area starts in its first field.
    const QPointer<QWidget> avant = focusWidget();
    jour_affiche_ = moteur::horloge::aujourdhui();
    // A company with only the seeded walk-in client still gets its welcome screen.
    const bool vide = moteur::vues_listes::entreprise_vide(conn());
    if (vide) onglets_ = nullptr;  // the welcome screen has no tabs; they go with the former area
    QWidget* contenu = vide ? _accueil_vide() : _tableau_de_bord();
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("zone_centrale"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    clavier::zone_de_champs(defilement);
    defilement->setWidget(contenu);
    // Often called from a handler of a widget inside the area being replaced:
    // the former area goes once that handler has returned.
    if (QWidget* ancienne = takeCentralWidget()) {
        ancienne->hide();
        ancienne->deleteLater();
    }
    setCentralWidget(defilement);
    consultation::appliquer(*this, conn());
    if (avant && defilement->isAncestorOf(avant) && clavier::se_montre(avant)) {
        avant->setFocus(Qt::OtherFocusReason);
    } else {
        clavier::commencer_au_premier_champ(onglets_ ? onglets_->currentWidget() : contenu);
    }
}

void FenetrePrincipale::_ouvrir_dialogue(const std::function<std::unique_ptr<QDialog>(QWidget*)>& fabrique) {
    {
        std::unique_ptr<QDialog> dialogue = fabrique(this);
        consultation::appliquer(*dialogue, conn());
        demandes().executer(*dialogue);
    }
    _maj_titre();
    rafraichir();
}

QLabel* FenetrePrincipale::_lbl_bande(const QString& cle) const {
    if (cle == QLatin1String("avant")) return lbl_bande_avant_;
    if (cle == QLatin1String("apres")) return lbl_bande_apres_;
    return nullptr;
}

bool FenetrePrincipale::_ecriture_permise() {
    return moteur::bd::ecriture_permise(conn());
}

}  // namespace app
