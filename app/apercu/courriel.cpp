#include "courriel.h"

#include "app/commun/demandes.h"
#include "app/commun/patience.h"

#include "moteur/documents/envoi.h"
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

void informer_fallback(QWidget* parent) {
    information(parent, tr("Courriel"),
                tr("Votre PDF est COPIÉ — faites Ctrl+V dans le message qui s'ouvre, ou glissez-le depuis le dossier "
                   "ouvert.\n\nPourquoi ce geste? Le lien « mailto » — la porte universelle vers votre courriel — ne "
                   "peut pas transporter de fichier : une règle de sécurité aussi vieille que le web. On ouvre donc la "
                   "meilleure porte que votre machine offre (Outlook classique et Thunderbird joignent tout seuls)."));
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

void ouvrir_mailto(const plateforme::Message& message) {
    if (message.piece_jointe) {
        auto* donnees = new QMimeData;
        donnees->setUrls({QUrl::fromLocalFile(chemin_texte(*message.piece_jointe))});
        QGuiApplication::clipboard()->setMimeData(donnees);
        demandes().ouvrir_url(QUrl::fromLocalFile(chemin_texte(message.piece_jointe->parent_path())));
    }
    // Every field is already encoded: the link is taken as it is.
    demandes().ouvrir_url(QUrl::fromEncoded(QByteArray::fromStdString(plateforme::lien_mailto(message)),
                                            QUrl::StrictMode));
}

Voie ouvrir_message(QWidget* parent, const plateforme::Message& message) {
    const bool ouvert = style::Patience(parent, tr("Ouverture de votre courriel — un instant…")).executer([&] {
        return plateforme::automation_courriel_disponible() || essayer_thunderbird(message);
    });
    if (ouvert) {
        information(parent, tr("Courriel"), tr("Votre courriel s'ouvre avec le PDF DÉJÀ JOINT — vérifiez et envoyez."));
        return Voie::thunderbird;
    }
    ouvrir_mailto(message);
    informer_fallback(parent);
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
