#include "dialogue_bienvenue.h"

#include "verrou_ouverture.h"

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/commun/decompte.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/pluriel.h"
#include "app/commun/style.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

constexpr int SAUVEGARDES_OFFERTES = 20;

QPushButton* bouton(QDialog* dlg, const QString& texte, const char* nom) {
    auto* b = new QPushButton(texte, dlg);
    b->setObjectName(QString::fromLatin1(nom));
    return b;
}

// Which secret opens the company from now on. The restore puts back the
// vault as the backups keep it: the state of its last backup, whatever the
// copy's own date, so a password changed before that backup is the one.
QString qui_ouvre(bool par_secret, bool par_secours) {
    if (par_secret && par_secours) {
        return tr_("Vous les avez ouvertes avec votre clé de secours. Elles s'ouvrent avec elle, ou avec le mot de "
                   "passe de votre coffre tel qu'il était à votre dernière sauvegarde — Zelo vous propose d'en "
                   "choisir un nouveau.");
    }
    if (par_secret) {
        return tr_("Elles s'ouvrent avec le mot de passe que vous venez de taper (celui de votre coffre à votre "
                   "dernière sauvegarde, pas forcément celui du jour de cette copie) ou avec votre clé de secours.");
    }
    if (moteur::bd::CLE_SESSION.presente() && moteur::coffre::actif()) {
        return tr_("Elles s'ouvrent avec votre mot de passe actuel ou votre clé de secours, comme avant.");
    }
    return tr_("Cette copie n'est pas chiffrée : aucun mot de passe ne la protège (le coffre se réactive dans ⚙ "
               "Paramètres → 🔐 Sécurité).");
}

// "Entreprise — sauvegarde du 2026-01-25 à 10 h 00", as the program writes
// a moment; two copies of one company made within the same minute are told
// apart by their seconds.
QString libelle_de(const moteur::demarrage::Sauvegarde& s, bool secondes) {
    const QString moment = QString::fromStdString(moteur::horloge::moment_lisible(s.horodatage, secondes));
    // A name the clock got wrong is shown as it stands, with the day the
    // copies before it say it was made on.
    if (s.douteuse) {
        return tr_("%1 — sauvegarde nommée du %2 par une horloge déréglée (faite le %3 ou après)")
            .arg(QString::fromStdString(s.entreprise), moment, QString::fromStdString(s.jour));
    }
    return tr_("%1 — sauvegarde du %2").arg(QString::fromStdString(s.entreprise), moment);
}

QStringList libelles_de(const std::vector<moteur::demarrage::Sauvegarde>& sauvegardes) {
    QStringList libelles;
    for (const auto& s : sauvegardes) libelles << libelle_de(s, false);
    for (qsizetype i = 0; i < libelles.size(); ++i) {
        if (libelles.count(libelles.at(i)) < 2) continue;
        const QString double_ = libelles.at(i);
        for (qsizetype j = i; j < libelles.size(); ++j) {
            if (libelles.at(j) == double_) libelles[j] = libelle_de(sauvegardes[static_cast<std::size_t>(j)], true);
        }
    }
    return libelles;
}

}  // namespace

DialogueBienvenue::~DialogueBienvenue() {
    if (cle) moteur::coffre::effacer_texte(*cle);
}

DialogueBienvenue::DialogueBienvenue(const std::filesystem::path& chemin, QWidget* parent)
    : QDialog(parent), chemin_bd(chemin) {
    setObjectName(QStringLiteral("bienvenue"));
    setWindowTitle(tr_("Bienvenue dans Zelo"));
    setMinimumWidth(style::a_l_echelle(460));
    auto* lay = new QVBoxLayout(this);
    // Exactly as tall as its content at its width, whatever the fonts: no
    // band of empty background under the buttons.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    auto* message = new QLabel(
        tr_("<b>Première ouverture de Zelo sur ce poste.</b><br>Une seule question : <b>avez-vous déjà des données "
            "Zelo quelque part?</b><br><br>▸ <b>Non, première fois avec Zelo.</b> Que votre entreprise soit toute "
            "neuve ou établie depuis vingt ans, c'est pareil : on part d'une page blanche et on configure "
            "votre entreprise en quelques minutes.<br><br>▸ <b>Oui, j'ai déjà utilisé Zelo</b> (autre ordinateur, "
            "réinstallation).<br>Reprenez votre sauvegarde (clé USB, dossier de sauvegarde) : factures, clients "
            "et configuration reviennent d'un coup."),
        this);
    message->setWordWrap(true);
    lay->addWidget(message);
    b_nouvelle = style::primaire(
        bouton(this, tr_("✨ Première fois avec Zelo — partir d'une page blanche"), "b_nouvelle"));
    connect(b_nouvelle, &QPushButton::clicked, this, garde([this] { _nouvelle(); }));
    lay->addWidget(b_nouvelle);
    b_restaurer = bouton(this, tr_("📦 J'ai déjà des données Zelo — les reprendre d'une sauvegarde…"), "b_restaurer");
    connect(b_restaurer, &QPushButton::clicked, this, garde([this] { _restaurer(); }));
    lay->addWidget(b_restaurer);
    if (!moteur::chemins::est_demo()) {
        b_demo = bouton(this, tr_("🎭 M'exercer d'abord — visiter une compagnie de démonstration déjà remplie"),
                        "b_demo");
        connect(b_demo, &QPushButton::clicked, this, garde([this] { _demo(); }));
        lay->addWidget(b_demo);
    }
    b_quitter = bouton(this, tr_("Quitter"), "b_quitter");
    connect(b_quitter, &QPushButton::clicked, this, &QDialog::reject);
    lay->addWidget(b_quitter);
}

void DialogueBienvenue::_nouvelle() {
    mode = QStringLiteral("nouvelle");
    accept();
}

QStringList DialogueBienvenue::arguments_demo(const QStringList& arguments) {
    QStringList gardes;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--demo")) {
            ++i;
            continue;
        }
        gardes << arguments.at(i);
    }
    gardes << QStringLiteral("--demo") << QStringLiteral("complete");
    return gardes;
}

void DialogueBienvenue::_demo() {
    demandes().lancer_programme(QCoreApplication::applicationFilePath(),
                                arguments_demo(QCoreApplication::arguments().mid(1)));
    mode.reset();
    reject();
}

std::filesystem::path DialogueBienvenue::choisir_source() {
    const QString dossier = demandes().dossier(this, tr_("Votre dossier de sauvegarde (la clé USB, le dossier Zelo…)"), {});
    if (dossier.isEmpty()) return {};
    const std::vector<moteur::demarrage::Sauvegarde> liste =
        moteur::demarrage::lister_sauvegardes(std::filesystem::path(dossier.toStdString()));
    if (liste.empty()) {
        if (question(this, tr_("Rien trouvé ici"),
                     tr_("Aucune sauvegarde Zelo dans ce dossier (on cherche\n<Entreprise>\\Donnees\\donnees_*.db).\n\n"
                         "Choisir un fichier .db directement?"),
                     {tr_("Choisir un fichier .db"), tr_("Annuler")}) != QMessageBox::Yes) {
            return {};
        }
        const QString fichier =
            demandes().fichier_a_ouvrir(this, tr_("Fichier de données"), dossier, tr_("Données Zelo (donnees_*.db *.db)"));
        return fichier.isEmpty() ? std::filesystem::path() : std::filesystem::path(fichier.toStdString());
    }
    const std::vector<moteur::demarrage::Sauvegarde> offertes(
        liste.begin(), liste.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(liste.size(), SAUVEGARDES_OFFERTES)));
    const QStringList libelles = libelles_de(offertes);
    const std::optional<QString> choisi = demandes().choisir_element(
        this, tr_("Restaurer"), tr_("Quelle sauvegarde? (la plus récente est en haut)"), libelles, 0, false);
    if (!choisi) return {};
    return offertes[static_cast<std::size_t>(libelles.indexOf(*choisi))].fichier;
}

void DialogueBienvenue::preparer_secret_de_copie(coffre::DialogueDeverrouillage& dialogue,
                                                 moteur::demarrage::SecretSansCoffre refus) {
    dialogue.nommer({});
    dialogue.setWindowTitle(tr_("Restaurer — sauvegarde chiffrée"));
    // The backups keep the vault as it was at the last backup: a password
    // changed since the copy's day is the one that opens it.
    dialogue.lbl_message->setText(
        tr_("🔐 Cette sauvegarde est chiffrée par votre coffre.\nTapez le mot de passe de votre coffre tel qu'il était "
            "à votre dernière sauvegarde (même pour une copie plus ancienne), ou votre clé de secours."));
    // What a refusal means, as far as the vaults at hand tell; nothing is
    // written either way.
    using moteur::demarrage::SecretSansCoffre;
    switch (refus) {
    case SecretSansCoffre::mal_tape:
        dialogue.apres_refus = tr_("Ce secret n'ouvre pas le coffre rangé avec cette sauvegarde : vérifiez les "
                                   "majuscules et les accents, ou tapez votre clé de secours. Rien n'a été touché.");
        break;
    case SecretSansCoffre::seul_ce_poste:
        dialogue.apres_refus = tr_("Aucun fichier de coffre n'est rangé avec cette sauvegarde : seul le coffre de ce "
                                   "poste a été essayé, et ce secret ne l'ouvre pas. Si c'est bien le mot de passe de "
                                   "cette sauvegarde, le fichier de son coffre manque dans son dossier Configuration, "
                                   "et elle ne peut pas être restaurée sans lui. Rien n'a été touché.");
        break;
    case SecretSansCoffre::coffre_manquant:
        dialogue.apres_refus = tr_("Les fichiers de coffre à portée de cette sauvegarde datent tous d'après elle : "
                                   "celui qui l'a chiffrée manque dans son dossier Configuration. Si c'est bien son "
                                   "mot de passe, elle ne peut pas être restaurée sans ce fichier. Rien n'a été "
                                   "touché.");
        break;
    }
    // Giving up goes back to the welcome, not out of the program.
    if (auto* retour = dialogue.findChild<QPushButton*>(QStringLiteral("b_quitter"))) retour->setText(tr_("Retour"));
}

std::optional<moteur::demarrage::CoffreDeCopie> DialogueBienvenue::ouvrir_la_copie(const std::filesystem::path& source) {
    std::optional<moteur::demarrage::CoffreDeCopie> trouve;
    coffre::DialogueDeverrouillage dialogue(this);
    preparer_secret_de_copie(dialogue, moteur::demarrage::secret_sans_coffre(source));
    dialogue.essai = [&](std::optional<std::string_view> mdp, std::optional<std::string_view> secours) {
        try {
            trouve = moteur::demarrage::ouvrir_copie(source, mdp, secours);
        } catch (const moteur::ErreurValidation& refus) {
            dialogue.refus = QString::fromUtf8(refus.what());
        }
        return trouve ? std::optional<std::string>(trouve->maitre) : std::nullopt;
    };
    const int r = demandes().executer(dialogue);
    if (dialogue.refus) avertissement(this, tr_("Restaurer"), *dialogue.refus);
    if (r == QDialog::Accepted && trouve) return trouve;
    if (trouve) moteur::coffre::effacer_texte(trouve->maitre);
    return std::nullopt;
}

QString DialogueBienvenue::message_restauration() const {
    try {
        return tr_("Sauvegarde restaurée : %1 — vos données et votre configuration du départ sont revenues. On ouvre!")
            .arg(decompte_en_phrase(moteur::demarrage::decompter_fichier(chemin_bd, cle)));
    } catch (const std::exception&) {
        // The copy is in place and was checked: only its count is missing.
        return tr_("Vos données et votre configuration du départ sont revenues. On ouvre!");
    }
}

void DialogueBienvenue::poser(const std::filesystem::path& source,
                              const std::optional<moteur::demarrage::CoffreDeCopie>& coffre) {
    if (remplacement) {
        gardee = moteur::demarrage::remplacer(source, chemin_bd, coffre).gardee;
    } else {
        moteur::demarrage::restaurer(source, chemin_bd, false, coffre);
    }
}

namespace {

// Why the copy being handled (call it inside a catch block) could not be
// put in place, when it gave no sentence of its own. A copy another program
// holds open says nothing of itself.
QString refus_de_la_copie() {
    try {
        throw;
    } catch (const moteur::ErreurBD& e) {
        if (moteur::bd::est_occupee(e)) {
            return tr_("Cette copie est occupée : un autre programme s'en sert en ce moment, et Zelo a attendu en vain "
                       "son tour pour la lire. Rien n'a été touché.\n\nAttendez que cet autre programme ait terminé "
                       "(une copie vers une clé USB ou un nuage, peut-être), puis recommencez.");
        }
    } catch (...) {
    }
    return tr_("Ce fichier n'est pas une sauvegarde Zelo lisible — rien n'a été touché.");
}

}  // namespace

void DialogueBienvenue::_restaurer() {
    const std::filesystem::path source = choisir_source();
    if (source.empty()) return;
    // A copy is put in place only by the run that holds the company: in
    // the folder it goes to, made first when it is new.
    try {
        moteur::plateforme::creer_dossier_prive(chemin_bd.parent_path());
    } catch (...) {
        // The lock, then the restore, say what stands in the way.
    }
    const VerrouPassager verrou(chemin_bd);
    if (!verrou.tenu()) {
        avertissement(this, tr_("Restaurer"), verrou.refus());
        return;
    }
    std::optional<moteur::demarrage::CoffreDeCopie> coffre;
    try {
        try {
            poser(source, std::nullopt);
        } catch (const moteur::demarrage::SecretRequis&) {
            // Which vault the copy was made under, only its secret tells.
            coffre = ouvrir_la_copie(source);
            if (!coffre) return;
            // The secret took the user's time: the company is still this
            // run's right before the copy goes in its place.
            if (!verrou.encore_tenu()) {
                avertissement(this, tr_("Restaurer"), verrou.refus_entre_temps());
                moteur::coffre::effacer_texte(coffre->maitre);
                return;
            }
            poser(source, coffre);
        }
    } catch (const moteur::demarrage::DestinationExistante&) {
        avertissement(this, tr_("Restaurer"),
                      tr_("Des données existent déjà sur ce poste — restauration annulée par prudence."));
        if (coffre) moteur::coffre::effacer_texte(coffre->maitre);
        return;
    } catch (const moteur::ErreurValidation& refus) {
        // The restore's own sentence: why this copy does not come back.
        avertissement(this, tr_("Restaurer"), QString::fromUtf8(refus.what()));
        if (coffre) moteur::coffre::effacer_texte(coffre->maitre);
        return;
    } catch (...) {
        avertissement(this, tr_("Restaurer"), refus_de_la_copie());
        if (coffre) moteur::coffre::effacer_texte(coffre->maitre);
        return;
    }
    if (coffre) {
        cle = std::move(coffre->maitre);
        par_secours = coffre->par_secours;
    }
    QString message = message_restauration() + QStringLiteral("\n\n") + qui_ouvre(bool(coffre), par_secours);
    if (gardee) {
        message += QStringLiteral("\n\n") +
                   tr_("Les données qui étaient en place sont gardées telles quelles, rien n'a été effacé : « %1 ».")
                       .arg(QString::fromStdString(gardee->string()));
    }
    information(this, tr_("Restauré ✅"), message);
    mode = QStringLiteral("restaure");
    accept();
}

}  // namespace app::demarrage
