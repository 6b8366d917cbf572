#include "verifications.h"

#include "app/commun/demandes.h"

#include "moteur/chemins.h"
#include "moteur/coffre.h"
#include "moteur/demarrage.h"
#include "moteur/poste.h"

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>

namespace app::demarrage {

namespace {

constexpr int RAFRAICHIR_VERROU_MS = 300000;

QString titre() { return QString::fromUtf8(moteur::chemins::NOM_APP); }

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

}  // namespace

ResultatCoffre verifier_coffre() {
    const std::filesystem::path bd = moteur::chemins::chemin_bd();
    const bool chiffree = moteur::bd::est_chiffree(bd);
    if (moteur::coffre::actif() && !chiffree && std::filesystem::exists(bd)) {
        Boite b;
        b.icone = QMessageBox::Warning;
        b.titre = QStringLiteral("Zelo — coffre incomplet");
        b.texte = QStringLiteral(
            "L'activation de votre coffre ne s'est pas terminée : les clés existent,\n"
            "mais vos données sont restées en clair.\n\n"
            "VOS DONNÉES SONT INTACTES — le logiciel s'ouvre normalement.\n\n"
            "Pour protéger vos données, réactivez le coffre dans ⚙ Paramètres → 🔐 Sécurité.\n"
            "Gardez votre ancienne feuille de secours de côté d'ici là : elle ne sert plus,\n"
            "mais on ne jette jamais une clé avant d'être certain.");
        b.boutons = {BoutonBoite::standard_(QMessageBox::Ok)};
        demandes().boite(b);
        return {};
    }
    if (!moteur::coffre::actif() && !chiffree) return {};
    for (;;) {
        std::optional<QString> mdp = demandes().saisir_texte(nullptr, tr_("Zelo — coffre"),
                                                             tr_("Mot de passe de votre coffre :"), {}, QLineEdit::Password);
        if (!mdp || mdp->isEmpty()) return {std::nullopt, Sortie{0}};
        std::string secret = mdp->toStdString();
        std::optional<std::string> cle = moteur::coffre::deverrouiller(secret);
        moteur::coffre::effacer_texte(secret);
        if (cle) {
            moteur::bd::CLE_SESSION.definir(cle);
            return {std::move(cle), std::nullopt};
        }
        avertissement(nullptr, tr_("Zelo — coffre"), tr_("Ce mot de passe n'ouvre pas le coffre."));
    }
}

std::optional<Sortie> verifier_situation(const std::optional<std::string>& cle) {
    const moteur::demarrage::Analyse a =
        moteur::demarrage::analyser(moteur::chemins::chemin_bd(), moteur::chemins::VERSION, std::nullopt, cle);
    if (a.situation == moteur::demarrage::ABIMEE) {
        critique(nullptr, titre(),
                 tr_("Le FICHIER de données de Zelo est abîmé et ne peut pas être ouvert.\n\n"
                     "C'est le fichier qui est en cause — pas vos factures : elles sont dans vos SAUVEGARDES.\n\n"
                     "Rien n'a été touché, et surtout : ne supprimez rien."));
        return Sortie{1};
    }
    if (a.situation == moteur::demarrage::RETROGRADE) {
        critique(nullptr, titre(),
                 tr_("Vous venez d'ouvrir une ANCIENNE version de Zelo.\n\n"
                     "Vos données ont déjà servi avec une version plus récente\n"
                     "(données : v%1 — cette copie du logiciel : v%2).\n"
                     "Elles sont INTACTES : par prudence, cette ancienne copie\nn'y a pas touché.")
                     .arg(a.schema)
                     .arg(a.schema_max));
        return Sortie{1};
    }
    return std::nullopt;
}

void avertir_multi_poste(moteur::bd::Connexion& conn) {
    const std::string changement = moteur::poste::message_changement(moteur::poste::verifier_et_marquer(conn));
    if (!changement.empty()) information(nullptr, titre(), QString::fromStdString(changement));
    if (const auto service = moteur::poste::dossier_synchronise(moteur::chemins::dossier_donnees())) {
        avertissement(nullptr, titre(), QString::fromStdString(moteur::poste::message_nuage(*service)));
    }
}

GardeVerrou::~GardeVerrou() {
    if (tenu) moteur::poste::retirer_verrou(moteur::chemins::chemin_bd());
}

std::optional<Sortie> prendre_verrou(QObject* parent, std::unique_ptr<GardeVerrou>& garde) {
    const std::filesystem::path bd = moteur::chemins::chemin_bd();
    garde = std::make_unique<GardeVerrou>();
    moteur::poste::Prise prise = moteur::poste::prendre_verrou(bd);
    if (prise == moteur::poste::Prise::occupe) {
        Boite b;
        b.icone = QMessageBox::Warning;
        b.titre = titre();
        b.texte = QString::fromStdString(moteur::poste::message_verrou(moteur::poste::etat_verrou(bd)));
        b.boutons = {BoutonBoite::propre(tr_("Ouvrir quand même"), QMessageBox::AcceptRole),
                     BoutonBoite::propre(tr_("Fermer"), QMessageBox::RejectRole)};
        if (demandes().boite(b) != 0) return Sortie{0};
        prise = moteur::poste::poser_verrou(bd) ? moteur::poste::Prise::prise : moteur::poste::Prise::echec;
    }
    // A lock that cannot be written never keeps the user from working.
    if (prise != moteur::poste::Prise::prise) return std::nullopt;
    garde->tenu = true;
    auto* minuteur = new QTimer(parent);
    QObject::connect(minuteur, &QTimer::timeout, parent, [bd] { moteur::poste::rafraichir_verrou(bd); });
    minuteur->start(RAFRAICHIR_VERROU_MS);
    return std::nullopt;
}

}  // namespace app::demarrage
