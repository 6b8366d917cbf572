/*
 * Carries a document from its written PDF to an open message in the user's mail program.
 * envoyer_document writes and checks the PDF, fills in a Message and hands it to ouvrir_message,
 * which tries Thunderbird first and falls back to a mailto: link. Both ways end in annoncer, a box
 * shown again after each action until the user closes it. Its text is worked out anew each time
 * from a Copie, the record of what the program last put on the clipboard, and, after a link, from
 * an Ouvertures, the record of what really opened.
 */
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

#include <functional>
#include <vector>

namespace app::courriel {

namespace plateforme = moteur::plateforme;
namespace fs = std::filesystem;

namespace {

// These are free functions with no class to supply a translation context, so it is named here; the
// translation files must use the same "Courriel".
QString tr(const char* texte) { return QCoreApplication::translate("Courriel", texte); }

QString chemin_texte(const fs::path& chemin) { return QString::fromStdString(chemin.string()); }

// The parent folder, not the file: opening the file's own URL would show the PDF instead of a
// window to drag it from.
QUrl dossier_de(const fs::path& fichier) { return QUrl::fromLocalFile(chemin_texte(fichier.parent_path())); }

// The box's buttons, in order: the message's text always, the file's path
// and folder when there is one, then « Fermer ».
enum class Geste { copier_message, copier_chemin, ouvrir_dossier, fermer };

// The order matters twice to annoncer: the index of the clicked button is looked up in this list,
// and the last entry must be the closing one. Without an attachment, the two actions that read
// piece_jointe are not offered, which is what lets annoncer use it without testing it.
std::vector<Geste> gestes(const plateforme::Message& message) {
    if (!message.piece_jointe) return {Geste::copier_message, Geste::fermer};
    return {Geste::copier_message, Geste::copier_chemin, Geste::ouvrir_dossier, Geste::fermer};
}

// Closing is handled after the switch, so every path returns a button. It is the standard Ok
// button under another label, while the others are custom ones with the action role.
BoutonBoite bouton(Geste geste) {
    switch (geste) {
    case Geste::copier_message: return BoutonBoite::propre(tr("Copier le &message"), QMessageBox::ActionRole);
    case Geste::copier_chemin: return BoutonBoite::propre(tr("&Copier le chemin du PDF"), QMessageBox::ActionRole);
    case Geste::ouvrir_dossier: return BoutonBoite::propre(tr("Ouvrir le &dossier"), QMessageBox::ActionRole);
    case Geste::fermer: break;
    }
    return BoutonBoite::nomme(QMessageBox::Ok, tr("&Fermer"));
}

// Shown again after each of its actions, so that it tells what they did,
// until the user closes it; `texte` says it by what the clipboard holds.
void annoncer(QWidget* parent, const plateforme::Message& message, Copie copie,
              const std::function<QString(const Copie&)>& texte, const std::function<bool()>& ouvrir_dossier) {
    const std::vector<Geste> offerts = gestes(message);
    Boite boite;
    boite.parent = parent;
    boite.icone = QMessageBox::Information;
    boite.titre = tr("Courriel");
    for (const Geste g : offerts) boite.boutons.push_back(bouton(g));
    // The closing button is both the default and the escape choice: index 3 of four buttons with
    // an attachment, index 1 of two without.
    boite.defaut = boite.echappement = static_cast<int>(offerts.size()) - 1;
    for (;;) {
        boite.texte = texte(copie);
        const int choix = demandes().boite(boite);
        // An answer outside the list, such as a negative one, counts as closing: the list is never
        // read out of bounds and the loop ends.
        const Geste geste = choix >= 0 && choix < static_cast<int>(offerts.size()) ? offerts[choix] : Geste::fermer;
        // Cleared before the action, so that after the folder is opened the box no longer says
        // something was just copied. The field tient is kept, since opening a folder leaves the
        // clipboard as it was.
        copie.a_l_instant = false;
        switch (geste) {
        case Geste::copier_message:
            copier_message(message);
            copie = {PressePapiers::message, true};
            break;
        case Geste::copier_chemin:
            copier_fichier(*message.piece_jointe);
            copie = {PressePapiers::fichier, true};
            break;
        // The result is not used here: a caller that needs it records it inside its callback, and
        // the next turn of the loop builds the text from that record.
        case Geste::ouvrir_dossier: ouvrir_dossier(); break;
        case Geste::fermer: return;
        }
    }
}

// Only a click in the box sets a_l_instant, so the copy ouvrir_message makes beforehand yields
// nothing here. Once it is set, the clipboard holds the message or the file, hence one test for
// two sentences.
QString copie_faite(const Copie& copie) {
    if (!copie.a_l_instant) return {};
    if (copie.tient == PressePapiers::message) {
        return tr("Message copié — l'adresse, l'objet et le texte : collez-le (Ctrl+V) dans votre courriel.");
    }
    return tr("Chemin du PDF copié : collez-le dans la fenêtre de choix du fichier de votre courriel.");
}

// A file written and checked: a complete PDF.
bool fichier_ecrit(const fs::path& chemin) { return moteur::pdf::pdf_complet(chemin); }

}  // namespace

// The argument list is built once and offered to each candidate in turn. The loop stops at the
// first that starts, so the message is not opened twice; an empty candidate list gives false and
// leads to the mailto: link.
bool essayer_thunderbird(const plateforme::Message& message) {
    QStringList arguments;
    for (const std::string& a : plateforme::arguments_thunderbird(message)) arguments << QString::fromStdString(a);
    for (const fs::path& candidat : plateforme::candidats_thunderbird()) {
        if (demandes().lancer_programme(chemin_texte(candidat), arguments)) return true;
    }
    return false;
}

void copier_fichier(const fs::path& fichier) {
    // The clipboard takes ownership of this object, so it must not be deleted here. Both forms go
    // into the same object because a second call to the clipboard would replace the first.
    auto* donnees = new QMimeData;
    donnees->setUrls({QUrl::fromLocalFile(chemin_texte(fichier))});
    donnees->setText(chemin_texte(fichier));
    QGuiApplication::clipboard()->setMimeData(donnees);
}

// With an address the result starts with the "À : " line; without one it starts with "Objet : ".
// The empty QString in the list becomes the blank line before the body.
QString texte_a_coller(const plateforme::Message& message) {
    QStringList lignes;
    if (!message.destinataire.empty()) lignes << tr("À : %1").arg(QString::fromStdString(message.destinataire));
    lignes << tr("Objet : %1").arg(QString::fromStdString(message.sujet)) << QString()
           << QString::fromStdString(message.corps);
    return lignes.join(QLatin1Char('\n'));
}

void copier_message(const plateforme::Message& message) {
    QGuiApplication::clipboard()->setText(texte_a_coller(message));
}

// Without an attachment, dossier stays false; that is not reported as a failure, because
// texte_sans_thunderbird only speaks of the folder when there is a file.
Ouvertures ouvrir_mailto(const plateforme::Message& message) {
    Ouvertures ouvertures;
    if (message.piece_jointe) ouvertures.dossier = demandes().ouvrir_url(dossier_de(*message.piece_jointe));
    // Every field is already encoded: the link is taken as it is.
    ouvertures.courriel = demandes().ouvrir_url(
        QUrl::fromEncoded(QByteArray::fromStdString(plateforme::lien_mailto(message)), QUrl::StrictMode));
    return ouvertures;
}

namespace {

// Where the message's text is, and how the user gets it.
QString ou_est_le_message(const Ouvertures& o, const plateforme::Message& message, const Copie& copie) {
    const bool copie_la = copie.tient == PressePapiers::message;
    if (o.courriel) {
        QString texte = message.piece_jointe
                            ? tr("Votre message s'ouvre dans votre programme de courriel, sans le PDF : joignez-le vous-même.")
                            : tr("Votre message s'ouvre dans votre programme de courriel.");
        // This remark belongs only to a link that was taken: otherwise the user writes the message
        // elsewhere and no shortened text has arrived anywhere.
        if (!plateforme::corps_entier_dans_le_lien(message)) {
            texte += QLatin1Char(' ') + tr("Son texte, trop long pour le lien, y arrive coupé : « Copier le message » "
                                           "le donne en entier.");
        }
        return texte;
    }
    const QString a = message.destinataire.empty() ? QString()
                                                   : tr(" à %1").arg(QString::fromStdString(message.destinataire));
    // Both values go into a single arg call, which fills %1 and %2 in one pass. With two chained
    // calls, a "%2" typed in the address would itself be replaced by the subject.
    QString texte = tr("Aucun programme de courriel ne s'est ouvert : cet ordinateur n'en a pas pour les liens "
                       "« mailto ». Écrivez le message%1 depuis votre courriel habituel (sur le Web, par exemple), "
                       "objet « %2 »")
                        .arg(a, QString::fromStdString(message.sujet));
    texte += message.piece_jointe ? tr(", et joignez-y le PDF.") : QStringLiteral(".");
    // On the first showing the message is already on the clipboard, so the first sentence applies;
    // once the user copies the PDF's path instead, the text switches to telling how to get the
    // message back.
    return texte + QLatin1Char(' ') +
           (copie_la ? tr("Son texte est copié, avec l'adresse et l'objet : collez-le (Ctrl+V).")
                     : tr("« Copier le message » en copie le texte, avec l'adresse et l'objet."));
}

// Where the file is, and how it goes into the message.
QString ou_est_le_fichier(const Ouvertures& o, const Copie& copie) {
    const bool copie_la = copie.tient == PressePapiers::fichier;
    if (o.dossier) {
        return tr("Le dossier du PDF est ouvert : glissez le fichier dans le message.") + QLatin1Char(' ') +
               (copie_la ? tr("Ou, dans la fenêtre de choix du fichier de votre courriel, collez son chemin (Ctrl+V) : "
                              "il est copié.")
                         : tr("Ou collez son chemin dans la fenêtre de choix du fichier de votre courriel : « Copier "
                              "le chemin du PDF » le copie."));
    }
    return tr("Le dossier du PDF n'a pas pu s'ouvrir sur cet ordinateur.") + QLatin1Char(' ') +
           (copie_la ? tr("Son chemin est copié : dans la fenêtre de choix du fichier de votre courriel, collez-le "
                          "(Ctrl+V).")
                     : tr("« Copier le chemin du PDF » copie son chemin : collez-le dans la fenêtre de choix du "
                          "fichier de votre courriel."));
}

}  // namespace

// With an attachment the box has four paragraphs, or five just after a copy; without one it has
// one or two, since everything about the file is left out.
QString texte_sans_thunderbird(const Ouvertures& o, const plateforme::Message& message, const Copie& copie) {
    QStringList paragraphes;
    if (const QString faite = copie_faite(copie); !faite.isEmpty()) paragraphes << faite;
    paragraphes << ou_est_le_message(o, message, copie);
    if (!message.piece_jointe) return paragraphes.join(QStringLiteral("\n\n"));
    paragraphes << ou_est_le_fichier(o, copie);
    paragraphes << tr("Le PDF : %1").arg(chemin_texte(*message.piece_jointe));
    paragraphes << (o.courriel ? tr("Pourquoi ce geste? Le lien « mailto » — la porte universelle vers votre courriel — "
                                    "ne peut pas transporter de fichier : une règle de sécurité aussi vieille que le "
                                    "web. On ouvre donc la meilleure porte que votre machine offre (Thunderbird joint "
                                    "tout seul).")
                               : tr("Avec Thunderbird installé, le PDF se joint tout seul au message."));
    return paragraphes.join(QStringLiteral("\n\n"));
}

// Three states: comparing an empty optional with false gives false, so the first test catches only
// a known absence of account. The second catches only the unknown case, and a known account is
// what remains.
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
    // The waiting notice covers only the launch: this temporary object is gone before annoncer
    // shows its box. The second operand runs only when the first is false, so Thunderbird is not
    // started if automation is available.
    const bool ouvert = style::Patience(parent, tr("Ouverture de votre courriel — un instant…")).executer([&] {
        return plateforme::automation_courriel_disponible() || essayer_thunderbird(message);
    });
    if (ouvert) {
        // Without an account, Thunderbird opens its set-up rather than the message: the text stays at hand.
        const QString ouverture =
            texte_thunderbird_ouvert(plateforme::thunderbird_a_un_compte(plateforme::dossier_personnel()));
        // The box receives a copy of the message without its attachment, because the PDF is
        // already joined: it then offers only copying the text and closing. The folder callback at
        // the end is therefore never called.
        annoncer(
            parent, plateforme::Message{message.destinataire, message.sujet, message.corps, std::nullopt}, {},
            [&](const Copie& c) {
                const QString faite = copie_faite(c);
                return faite.isEmpty() ? ouverture : faite + QStringLiteral("\n\n") + ouverture;
            },
            [] { return false; });
        return Voie::thunderbird;
    }
    Ouvertures ouvertures = ouvrir_mailto(message);
    // The mail program that took the link needs the file; with none, the user writes the message elsewhere.
    Copie copie;
    // The clipboard holds one thing, so the more useful one is chosen. Link taken with a PDF: the
    // file. Link not taken: the message, even with a PDF. Link taken without a PDF: the user's
    // clipboard is left alone.
    if (ouvertures.courriel && message.piece_jointe) {
        copier_fichier(*message.piece_jointe);
        copie.tient = PressePapiers::fichier;
    } else if (!ouvertures.courriel) {
        copier_message(message);
        copie.tient = PressePapiers::message;
    }
    // The callbacks hold references to local variables, which is valid because annoncer returns
    // only once the box is closed. The second updates ouvertures.dossier, so a folder that opens
    // on a later click changes what the first one says.
    annoncer(
        parent, message, copie, [&](const Copie& c) { return texte_sans_thunderbird(ouvertures, message, c); },
        [&] { return ouvertures.dossier = demandes().ouvrir_url(dossier_de(*message.piece_jointe)); });
    return Voie::mailto;
}

std::optional<Voie> envoyer_document(QWidget* parent, moteur::bd::Connexion& conn, std::int64_t facture_id,
                                     const std::string& nom_type, const std::optional<std::string>& numero,
                                     const std::optional<QString>& sujet, const std::optional<QString>& corps,
                                     const EcrirePdf& ecrire_pdf) {
    const fs::path pdf = moteur::envoi::chemin_pdf(nom_type, numero);
    // Keeps the writer's own answer apart from the check of the file, so that the user gets
    // exactly one explanation: the writer's when it returns false, the warning below when it
    // returns true but the PDF is not complete.
    bool annonce = false;
    const bool ecrit = style::Patience(parent, tr("Préparation du courriel — un instant…")).executer([&] {
        annonce = ecrire_pdf(pdf);
        // The file is checked only after a write reported as successful: a complete PDF left at
        // the same path by an earlier send would otherwise pass for the new one.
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
    // Only an absent subject or body takes the default; an empty string given by the caller is
    // kept as an empty field.
    message.sujet = sujet ? sujet->toStdString() : sujet_defaut;
    message.corps = corps ? corps->toStdString() : moteur::envoi::corps_defaut(nom_type, numero);
    message.piece_jointe = pdf;
    return ouvrir_message(parent, message);
}

}  // namespace app::courriel
