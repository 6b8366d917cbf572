#include "verrou_ouverture.h"

#include "app/commun/demandes.h"
#include "app/commun/filet.h"

#include "moteur/commun/erreurs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace app::demarrage {

namespace {

namespace mp = moteur::poste;

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

BoutonBoite bouton_consulter() {
    return BoutonBoite::propre(tr_("👁 Ouvrir en consultation"), QMessageBox::AcceptRole);
}
BoutonBoite bouton_fermer() { return BoutonBoite::propre(tr_("Fermer"), QMessageBox::RejectRole); }
BoutonBoite bouton_quand_meme() {
    return BoutonBoite::propre(tr_("Quand même (je suis certain)"), QMessageBox::DestructiveRole);
}

// Whether "Quand même" may take the company over: not when something
// unknown stands at the lock's name (no lock can be written there), nor
// when the base bears another name on the disk (a run through that name
// would never see this run's lock).
bool forcable(const mp::EtatVerrou& etat) { return !etat.inconnu && !etat.autre_nom; }

// Another run holds the company live: consult, open anyway, or close.
// Something unknown at the lock's name, or a base with another name on the
// disk: consult or close.
Decision demander_choix(const mp::EtatVerrou& etat) {
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = etat.autre_nom ? tr_("Zelo — vos données") : tr_("Zelo — quelqu'un d'autre est dedans");
    b.texte = QString::fromStdString(mp::message_verrou(etat));
    b.boutons = {bouton_consulter()};
    if (forcable(etat)) b.boutons.push_back(bouton_quand_meme());
    b.boutons.push_back(bouton_fermer());
    const int choisi = demandes().boite(b);
    if (choisi == 0) return {ChoixVerrou::consulter, mp::motif_consultation(etat), etat};
    if (forcable(etat) && choisi == 1) return {ChoixVerrou::forcer, {}, etat};
    return {ChoixVerrou::fermer, {}, etat};
}

}  // namespace

Decision lire_verrou_ouverture(const std::filesystem::path& chemin_bd) {
    const mp::EtatVerrou etat = mp::etat_verrou(chemin_bd);
    if (!etat.libre) return demander_choix(etat);
    if (etat.perime && !etat.moi) {
        information(nullptr, tr_("Zelo — vos données"), QString::fromStdString(mp::message_verrou(etat)));
    }
    return {ChoixVerrou::ouvrir, {}, etat};
}

bool consulter_ou_fermer(const QString& titre, const QString& texte) {
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = titre;
    b.texte = texte;
    b.boutons = {bouton_consulter(), bouton_fermer()};
    return demandes().boite(b) == 0;
}

Decision dire_prise_impossible(const std::filesystem::path& chemin_bd) {
    mp::EtatVerrou etat = mp::etat_verrou(chemin_bd);
    // Whatever stands there now, this run could not note itself in it.
    etat.inconnu = true;
    const QString texte =
        tr_("Zelo n'a pas pu noter, dans le dossier de vos données, que cet ordinateur y travaille (le fichier « %1 » "
            "ne peut pas y être écrit). Sans cette note, un autre ordinateur pourrait écrire dans vos données en même "
            "temps que celui-ci : Zelo n'y écrit donc rien.\n\n"
            "Vous pouvez ouvrir en consultation : vous pourrez tout regarder et imprimer, mais rien modifier. Vérifiez "
            "que le disque n'est pas plein et que vous avez le droit d'écrire dans ce dossier, puis relancez Zelo.")
            .arg(QString::fromUtf8(mp::NOM_VERROU));
    if (consulter_ou_fermer(tr_("Zelo — vos données"), texte)) {
        return {ChoixVerrou::consulter, mp::motif_consultation(etat), etat};
    }
    return {ChoixVerrou::fermer, {}, etat};
}

namespace {

// A restore is under way and someone holds the company (or something
// unknown stands at the lock's name): close, or go on anyway.
bool reprendre_quand_meme(const mp::EtatVerrou& etat) {
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = tr_("Zelo — restauration en cours");
    b.texte = QString::fromStdString(mp::message_restauration_en_cours(etat));
    if (forcable(etat)) b.boutons.push_back(bouton_quand_meme());
    b.boutons.push_back(bouton_fermer());
    const int choisi = demandes().boite(b);
    return forcable(etat) && choisi == 0;
}

}  // namespace

bool tenir_pour_la_reprise(VerrouOuverture& verrou, const std::filesystem::path& chemin_bd) {
    for (int tours = 0;; ++tours) {
        mp::EtatVerrou etat = mp::etat_verrou(chemin_bd);
        // Found free, then taken by someone else, again and again: said as a
        // lock that cannot be had.
        if (etat.libre && tours >= 3) etat.inconnu = true;
        bool forcer = false;
        if (!etat.libre || etat.inconnu) {
            if (!reprendre_quand_meme(etat)) return false;
            forcer = true;
        } else if (etat.perime && !etat.moi) {
            information(nullptr, tr_("Zelo — vos données"), QString::fromStdString(mp::message_verrou(etat)));
        }
        switch (verrou.prendre(forcer)) {
        case mp::Prise::prise: return true;
        case mp::Prise::occupe: break;
        case mp::Prise::echec:
            etat.inconnu = true;
            reprendre_quand_meme(etat);
            return false;
        }
    }
}

VerrouOuverture::VerrouOuverture(std::filesystem::path chemin_bd, QObject* parent)
    : QObject(parent), chemin_bd_(std::move(chemin_bd)) {}

VerrouOuverture::~VerrouOuverture() { retirer(); }

mp::Prise VerrouOuverture::prendre(bool forcer) {
    const mp::Prise prise = mp::prendre_verrou(chemin_bd_, forcer);
    if (prise != mp::Prise::prise || tenu_) return prise;
    tenu_ = true;
    // Where the disk keeps no byte locks, the run is known by its lock file
    // alone: said once, as the user starts working.
    if (!mp::octet_tenu(chemin_bd_)) {
        information(nullptr, tr_("Zelo — vos données"), QString::fromStdString(mp::message_sans_octets()));
    }
    minuteur_ = new QTimer(this);
    connect(minuteur_, &QTimer::timeout, this, garde([this] { rafraichir(); }));
    minuteur_->start(RAFRAICHIR_MS);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->setProperty("_minuteur_verrou", QVariant::fromValue<QObject*>(minuteur_));
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { retirer(); });
    }
    return prise;
}

void VerrouOuverture::rafraichir() {
    if (!tenu_) return;
    // Refreshed only while it still names this run: one that another run
    // took, even one given back since, is never taken again in the middle
    // of a run. A refresh that could not write keeps the lock while its
    // file still names this run. One removed by hand, while no other run
    // can hold the company, waits for the next write, which knows whether
    // anyone wrote meanwhile.
    const mp::Maintien m = mp::maintenir_verrou(chemin_bd_, mp::Ecrits::inconnus);
    if (m == mp::Maintien::garde) {
        if (!mp::verrou_encore_a_nous(chemin_bd_)) return;
        const mp::Rafraichi r = mp::rafraichir_verrou(chemin_bd_);
        if (r == mp::Rafraichi::garde || (r == mp::Rafraichi::echec && mp::verrou_encore_a_nous(chemin_bd_))) return;
    }
    const Perte p = perdre(m, mp::Ecrits::inconnus);
    if (sur_perte) sur_perte(p.motif, p.titre, p.annonce(false), false);
}

VerrouOuverture::Perte VerrouOuverture::perdre(mp::Maintien m, mp::Ecrits ecrits) {
    tenu_ = false;
    if (minuteur_) minuteur_->stop();
    // Nothing of this run's stays held: another start judges freely.
    mp::lacher_verrou(chemin_bd_);
    if (m == mp::Maintien::deplace) {
        return {mp::motif_deplace(), tr_("Zelo — dossier déplacé"), [](bool pendant) { return mp::message_deplace(pendant); }};
    }
    const mp::EtatVerrou etat = mp::etat_verrou(chemin_bd_);
    const bool ecrit = ecrits == mp::Ecrits::certains;
    return {mp::motif_consultation(etat), tr_("Zelo — quelqu'un d'autre est dedans"),
            [etat, ecrit](bool pendant) { return mp::message_perte(etat, pendant, ecrit); }};
}

mp::Ecrits VerrouOuverture::ecrits_depuis(moteur::bd::Connexion& conn, bool a_nous) {
    // Noted inside this run's own transaction only, where the library has the
    // base at hand (a base another program keeps busy never makes a write
    // wait for it); asked otherwise only when the lock is not this run's.
    if (a_nous && !conn.transaction_ouverte()) return mp::Ecrits::inconnus;
    const std::optional<std::int64_t> version = moteur::bd::ecrits_des_autres(conn);
    if (!version) return mp::Ecrits::inconnus;
    if (a_nous) {
        vue_ = VueDeLaBase{conn.numero(), *version};
        return mp::Ecrits::aucun;
    }
    if (!vue_ || vue_->connexion != conn.numero()) return mp::Ecrits::inconnus;
    return vue_->version == *version ? mp::Ecrits::aucun : mp::Ecrits::certains;
}

moteur::bd::Connexion::Gardien VerrouOuverture::gardien() {
    QPointer<VerrouOuverture> moi(this);
    return [moi](moteur::bd::Connexion& conn) {
        if (moi) moi->verifier_avant_ecriture(conn);
    };
}

void VerrouOuverture::verifier_avant_ecriture(moteur::bd::Connexion& conn) {
    if (!tenu_) return;
    const bool a_nous = mp::verrou_encore_a_nous(chemin_bd_);
    const mp::Ecrits ecrits = ecrits_depuis(conn, a_nous);
    const mp::Maintien m = mp::maintenir_verrou(chemin_bd_, ecrits);
    if (m == mp::Maintien::garde) return;
    const Perte p = perdre(m, ecrits);
    const std::string motif = p.motif;
    const std::string annonce = p.annonce(true);
    conn.passer_en_consultation(motif);
    // The window takes on the consultation's look once the refused act has
    // said why.
    if (sur_perte) {
        QTimer::singleShot(0, this, [this, motif, titre = p.titre, annonce] {
            if (sur_perte) sur_perte(motif, titre, annonce, true);
        });
    }
    throw moteur::ErreurValidation(annonce);
}

void VerrouOuverture::exiger_encore_tenu() {
    if (!tenu_) return;
    const mp::Maintien m = mp::maintenir_verrou(chemin_bd_, mp::Ecrits::inconnus);
    if (m == mp::Maintien::garde) return;
    throw moteur::ErreurValidation(perdre(m, mp::Ecrits::inconnus).annonce(true));
}

void VerrouOuverture::retirer() noexcept {
    if (!tenu_) return;
    tenu_ = false;
    mp::retirer_verrou(chemin_bd_);
}

VerrouPassager::VerrouPassager(std::filesystem::path chemin_bd) : bd_(std::move(chemin_bd)) {
    etat_ = mp::etat_verrou(bd_);
    deja_a_nous_ = etat_.moi && mp::verrou_encore_a_nous(bd_);
    prise_ = mp::prendre_verrou(bd_);
    if (prise_ != mp::Prise::prise) etat_ = mp::etat_verrou(bd_);
}

VerrouPassager::~VerrouPassager() {
    if (tenu() && !deja_a_nous_) mp::retirer_verrou(bd_);
}

QString VerrouPassager::refus() const {
    if (tenu()) return {};
    if (etat_.autre_nom) {
        return tr_("Le fichier de données de cette compagnie est aussi accessible sous un autre nom, ailleurs sur ce "
                   "disque (un lien vers le même fichier, pas une vraie copie) : une fenêtre de Zelo ouverte par cet "
                   "autre chemin ne saurait pas que celle-ci remplace les données. Zelo ne les remplace donc pas. Rien "
                   "n'a été touché.\n\nOuvrez la compagnie depuis son dossier habituel, ou remplacez la copie faite "
                   "avec des liens par une vraie copie (copiez le dossier, tout simplement), puis recommencez.");
    }
    if (prise_ == mp::Prise::occupe && etat_.ici) {
        return tr_("Zelo a déjà ces données ouvertes dans une autre fenêtre de cet ordinateur : il ne les remplace pas "
                   "pendant qu'elle y travaille. Fermez l'autre fenêtre de Zelo, puis relancez-le ici.");
    }
    if (prise_ == mp::Prise::occupe) {
        return tr_("Un autre ordinateur utilise ces données en ce moment : Zelo ne les remplace pas pendant qu'il y "
                   "travaille. Fermez Zelo sur l'autre ordinateur, puis relancez-le ici.");
    }
    return tr_("Zelo ne peut pas noter, dans le dossier de vos données, que cet ordinateur y travaille (« %1 » n'y "
               "est pas un fichier qu'il peut écrire) : il ne remplace donc pas vos données. Rien n'a été touché.")
        .arg(QString::fromUtf8(mp::NOM_VERROU));
}

bool VerrouPassager::encore_tenu() const {
    return tenu() && mp::maintenir_verrou(bd_, mp::Ecrits::inconnus) == mp::Maintien::garde;
}

QString VerrouPassager::refus_entre_temps() const {
    const QString qui = mp::etat_verrou(bd_).ici ? tr_("Une autre fenêtre de Zelo, sur cet ordinateur,")
                                                 : tr_("Un autre poste");
    return qui + tr_(" a pris ces données pendant que vous répondiez : Zelo ne les remplace pas pendant qu'on y "
                     "travaille. Rien n'a été touché.");
}

}  // namespace app::demarrage
