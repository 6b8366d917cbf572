#include "courriel.h"

#include "app/commun/demandes.h"
#include "app/commun/patience.h"

#include "moteur/documents/envoi.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/rapports/pdf.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QUrl>

namespace app::courriel {

namespace plateforme = moteur::plateforme;
namespace fs = std::filesystem;

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("Courriel", texte); }

QString chemin_texte(const fs::path& chemin) { return QString::fromStdString(chemin.string()); }

QUrl dossier_de(const fs::path& fichier) { return QUrl::fromLocalFile(chemin_texte(fichier.parent_path())); }

Boite boite_sans_thunderbird(QWidget* parent, const plateforme::Message& message, const Ouvertures& ouvertures,
                             bool copie) {
    Boite boite;
    boite.parent = parent;
    boite.icone = QMessageBox::Information;
    boite.titre = tr("Courriel");
    boite.texte = texte_sans_thunderbird(ouvertures, QString::fromStdString(message.destinataire),
                                         chemin_texte(*message.piece_jointe), copie);
    boite.boutons = {BoutonBoite::propre(tr("Ouvrir le &dossier"), QMessageBox::ActionRole),
                     BoutonBoite::propre(tr("&Copier le chemin du PDF"), QMessageBox::ActionRole),
                     BoutonBoite::nomme(QMessageBox::Ok, tr("Fermer"))};
    boite.defaut = 2;
    boite.echappement = 2;
    return boite;
}

// Shown again after each of its actions, so that it tells what they did,
// until the user closes it.
void annoncer_sans_thunderbird(QWidget* parent, const plateforme::Message& message, Ouvertures ouvertures) {
    for (bool copie = false;;) {
        const int choix = demandes().boite(boite_sans_thunderbird(parent, message, ouvertures, copie));
        copie = choix == 1;
        if (choix == 0) {
            ouvertures.dossier = demandes().ouvrir_url(dossier_de(*message.piece_jointe));
        } else if (copie) {
            copier_fichier(*message.piece_jointe);
        } else {
            return;
        }
    }
}

// A file written and checked: a complete PDF.
bool fichier_ecrit(const fs::path& chemin) { return moteur::pdf::pdf_complet(chemin); }

}  // namespace

bool essayer_thunderbird(const plateforme::Message& message) {
    QStringList arguments;
    for (const std::string& a : plateforme::arguments_thunderbird(message)) arguments << QString::fromStdString(a);
    for (const fs::path& candidat : plateforme::candidats_thunderbird()) {
        if (demandes().lancer_programme(chemin_texte(candidat), arguments)) return true;
    }
    return false;
}

void copier_fichier(const fs::path& fichier) {
    auto* donnees = new QMimeData;
    donnees->setUrls({QUrl::fromLocalFile(chemin_texte(fichier))});
    donnees->setText(chemin_texte(fichier));
    QGuiApplication::clipboard()->setMimeData(donnees);
}

Ouvertures ouvrir_mailto(const plateforme::Message& message) {
    Ouvertures ouvertures;
    if (message.piece_jointe) {
        copier_fichier(*message.piece_jointe);
        ouvertures.dossier = demandes().ouvrir_url(dossier_de(*message.piece_jointe));
    }
    // Every field is already encoded: the link is taken as it is.
    ouvertures.courriel = demandes().ouvrir_url(
        QUrl::fromEncoded(QByteArray::fromStdString(plateforme::lien_mailto(message)), QUrl::StrictMode));
    return ouvertures;
}

QString texte_sans_thunderbird(const Ouvertures& o, const QString& destinataire, const QString& fichier, bool copie) {
    QStringList paragraphes;
    if (copie) paragraphes << tr("Chemin du PDF copié : collez-le dans la fenêtre de choix du fichier de votre courriel.");
    if (o.courriel) {
        paragraphes << tr("Votre message s'ouvre dans votre programme de courriel, sans le PDF : joignez-le vous-même.");
    } else {
        const QString a = destinataire.isEmpty() ? QString() : tr(" à %1").arg(destinataire);
        paragraphes << tr("Aucun programme de courriel ne s'est ouvert : cet ordinateur n'en a pas pour les liens "
                          "« mailto ». Écrivez le message%1 depuis votre courriel habituel (sur le Web, par exemple) et "
                          "joignez-y le PDF.")
                           .arg(a);
    }
    paragraphes << (o.dossier ? tr("Le dossier du PDF est ouvert : glissez le fichier dans le message. Ou, dans la "
                                   "fenêtre de choix du fichier de votre courriel, collez son chemin (Ctrl+V) : il est "
                                   "copié.")
                              : tr("Le dossier du PDF n'a pas pu s'ouvrir sur cet ordinateur. Son chemin est copié : "
                                   "dans la fenêtre de choix du fichier de votre courriel, collez-le (Ctrl+V)."));
    paragraphes << tr("Le PDF : %1").arg(fichier);
    paragraphes << (o.courriel ? tr("Pourquoi ce geste? Le lien « mailto » — la porte universelle vers votre courriel — "
                                    "ne peut pas transporter de fichier : une règle de sécurité aussi vieille que le "
                                    "web. On ouvre donc la meilleure porte que votre machine offre (Thunderbird joint "
                                    "tout seul).")
                               : tr("Avec Thunderbird installé, le PDF se joint tout seul au message."));
    return paragraphes.join(QStringLiteral("\n\n"));
}

QString texte_thunderbird_ouvert(std::optional<bool> a_un_compte) {
    if (a_un_compte == false) {
        return tr("Thunderbird s'ouvre, mais aucune adresse courriel n'y est encore configurée : il vous demande "
                  "d'abord la vôtre. Configurez-la, puis cliquez de nouveau « Envoyer par courriel… » : le message "
                  "s'ouvrira avec le PDF déjà joint.");
    }
    if (!a_un_compte) {
        return tr("Votre courriel s'ouvre avec le PDF déjà joint — vérifiez et envoyez. Si Thunderbird vous demande "
                  "d'abord de configurer votre adresse, faites-le, puis cliquez de nouveau « Envoyer par courriel… ».");
    }
    return tr("Votre courriel s'ouvre avec le PDF déjà joint — vérifiez et envoyez.");
}

Voie ouvrir_message(QWidget* parent, const plateforme::Message& message) {
    const bool ouvert = style::Patience(parent, tr("Ouverture de votre courriel — un instant…")).executer([&] {
        return plateforme::automation_courriel_disponible() || essayer_thunderbird(message);
    });
    if (ouvert) {
        information(parent, tr("Courriel"), texte_thunderbird_ouvert(plateforme::thunderbird_a_un_compte(
                                                plateforme::dossier_personnel())));
        return Voie::thunderbird;
    }
    Ouvertures ouvertures = ouvrir_mailto(message);
    if (!message.piece_jointe) {
        information(parent, tr("Courriel"),
                    ouvertures.courriel ? tr("Votre message s'ouvre dans votre programme de courriel.")
                                        : tr("Aucun programme de courriel ne s'est ouvert : cet ordinateur n'en a pas "
                                             "pour les liens « mailto »."));
        return Voie::mailto;
    }
    annoncer_sans_thunderbird(parent, message, ouvertures);
    return Voie::mailto;
}

std::optional<Voie> envoyer_document(QWidget* parent, moteur::bd::Connexion& conn, std::int64_t facture_id,
                                     const std::string& nom_type, const std::optional<std::string>& numero,
                                     const std::optional<QString>& sujet, const std::optional<QString>& corps,
                                     const EcrirePdf& ecrire_pdf) {
    const fs::path pdf = moteur::envoi::chemin_pdf(nom_type, numero);
    bool annonce = false;
    const bool ecrit = style::Patience(parent, tr("Préparation du courriel — un instant…")).executer([&] {
        annonce = ecrire_pdf(pdf);
        return annonce && fichier_ecrit(pdf);
    });
    if (!ecrit) {
        // A writer that failed has said so; one that claimed success is not believed.
        if (annonce) avertissement(parent, tr("Courriel"), tr("Le PDF n'a pas pu être écrit : le courriel n'est pas préparé."));
        return std::nullopt;
    }
    plateforme::Message message;
    message.destinataire = moteur::envoi::destinataire(conn, facture_id);
    const std::string sujet_defaut = moteur::envoi::sujet_defaut(conn, nom_type, numero);
    message.sujet = sujet ? sujet->toStdString() : sujet_defaut;
    message.corps = corps ? corps->toStdString() : moteur::envoi::corps_defaut(nom_type, numero);
    message.piece_jointe = pdf;
    return ouvrir_message(parent, message);
}

}  // namespace app::courriel
