#include "verrou_ouverture.h"

#include "app/commun/demandes.h"
#include "app/commun/filet.h"

#include "moteur/demarrage/poste.h"

#include <QCoreApplication>
#include <QTimer>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

ChoixVerrou demander_choix(const moteur::poste::EtatVerrou& etat) {
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = tr_("Zelo — quelqu'un d'autre est dedans");
    b.texte = QString::fromStdString(moteur::poste::message_verrou(etat));
    b.boutons = {BoutonBoite::propre(tr_("👁 Ouvrir en consultation"), QMessageBox::AcceptRole),
                 BoutonBoite::propre(tr_("Quand même (je suis certain)"), QMessageBox::DestructiveRole),
                 BoutonBoite::propre(tr_("Fermer"), QMessageBox::RejectRole)};
    switch (demandes().boite(b)) {
    case 0: return ChoixVerrou::consulter;
    case 1: return ChoixVerrou::forcer;
    default: return ChoixVerrou::fermer;
    }
}

}  // namespace

ChoixVerrou lire_verrou_ouverture(const std::filesystem::path& chemin_bd) {
    moteur::poste::EtatVerrou etat;
    try {
        etat = moteur::poste::etat_verrou(chemin_bd);
    } catch (...) {
        return ChoixVerrou::ouvrir;
    }
    if (!etat.libre) return demander_choix(etat);
    if (etat.perime && !etat.moi) {
        information(nullptr, tr_("Zelo — vos données"), QString::fromStdString(moteur::poste::message_verrou(etat)));
    }
    return ChoixVerrou::ouvrir;
}

VerrouOuverture::VerrouOuverture(std::filesystem::path chemin_bd, QObject* parent)
    : QObject(parent), chemin_bd_(std::move(chemin_bd)) {}

VerrouOuverture::~VerrouOuverture() { retirer(); }

bool VerrouOuverture::prendre(bool forcer) {
    const moteur::poste::Prise prise = moteur::poste::prendre_verrou(chemin_bd_, forcer);
    if (prise == moteur::poste::Prise::occupe) return false;
    if (prise != moteur::poste::Prise::prise) return true;
    tenu_ = true;
    minuteur_ = new QTimer(this);
    connect(minuteur_, &QTimer::timeout, this, garde([this] { rafraichir(); }));
    minuteur_->start(RAFRAICHIR_MS);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->setProperty("_minuteur_verrou", QVariant::fromValue<QObject*>(minuteur_));
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { retirer(); });
    }
    return true;
}

void VerrouOuverture::rafraichir() {
    if (!tenu_) return;
    if (moteur::poste::rafraichir_verrou(chemin_bd_) != moteur::poste::Rafraichi::perdu) return;
    // Another computer works in the company now: this run stops writing.
    tenu_ = false;
    minuteur_->stop();
    if (sur_perte) sur_perte();
}

void VerrouOuverture::retirer() noexcept {
    if (!tenu_) return;
    tenu_ = false;
    moteur::poste::retirer_verrou(chemin_bd_);
}

}  // namespace app::demarrage
