// The report text and its three ways out: the mail program, a folder for a
// USB key, the clipboard. Every way also writes the report into the report
// folder, beside its photo and its log excerpt.

#include "probleme.h"

#include "app/commun/demandes.h"
#include "app/commun/filet.h"

#include "moteur/plateforme/courriel.h"
#include "moteur/stockage/chemins.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTextEdit>
#include <QUrl>

#include <vector>

namespace app::probleme {

namespace fs = std::filesystem;

namespace {

const QString TITRE_PAR_DEFAUT = QStringLiteral("Problème Zelo");
const QString SEPARATEUR = QString(60, QLatin1Char('-'));

QString destinataire() { return QString::fromUtf8(DESTINATAIRE); }

QString chemin_texte(const fs::path& p) { return QString::fromStdString(p.string()); }

// A new text file of the report folder holding `texte`; nothing when it
// could not be written whole.
std::optional<fs::path> ecrire_nouveau(const QString& prefixe, const QString& texte) {
    try {
        const std::unique_ptr<QFile> fichier = nouveau_fichier(dossier_rapports(), prefixe, QStringLiteral(".txt"));
        if (!fichier) return std::nullopt;
        const QByteArray octets = texte.toUtf8();
        // The length is compared in bytes, after the conversion: "é" is one character but two
        // bytes. The flush matters because QFile buffers its writes, and a full disk may show only
        // then.
        if (fichier->write(octets) != octets.size() || !fichier->flush()) {
            // A cut-off report is deleted so that it cannot be taken for a whole one; the caller
            // sees nothing and tells the user.
            fichier->remove();
            return std::nullopt;
        }
        return fs::path(fichier->fileName().toStdString());
    } catch (...) {
        return std::nullopt;
    }
}

// The recipient and the subject are written into the file itself, so that someone holding just the
// USB key, on another computer, knows where to send it.
std::optional<fs::path> ecrire_rapport(const QString& sujet, const QString& corps) {
    return ecrire_nouveau(QStringLiteral("probleme_"),
                          QStringLiteral("À : ") + destinataire() + QStringLiteral("\nObjet : Zelo — ") + sujet +
                              QLatin1Char('\n') + SEPARATEUR + QStringLiteral("\n\n") + corps + QStringLiteral("\n\n") +
                              SEPARATEUR + QStringLiteral("\nEnvoyez ce fichier (et la capture d'écran à côté) à ") +
                              destinataire() +
                              QStringLiteral(".\nPas d'Internet sur ce poste? Copiez le dossier sur une clé USB "
                                             "et envoyez-le depuis un autre ordinateur — ça fonctionne aussi bien.\n"));
}

// The 40-line log excerpt as a file of its own, listed instead of the whole log.
std::optional<fs::path> ecrire_extrait(const QString& extrait) {
    // The excerpt comes joined without a final line break, so one is added to end the file's last
    // line.
    return ecrire_nouveau(QStringLiteral("journal_"), extrait + QLatin1Char('\n'));
}

// Where the files to drag are: the folder that just opened, or the one named.
QString liste_a_glisser(const std::vector<fs::path>& joints, bool dossier_ouvert) {
    // Also guards front() below. The attachments are made in the same report folder, so the first
    // one's parent stands for the others.
    if (joints.empty()) return {};
    QString texte = dossier_ouvert
                        ? DialogueProbleme::tr("Glissez les fichiers du dossier qui vient de s'ouvrir dans votre courriel :")
                        : DialogueProbleme::tr("Glissez dans votre courriel les fichiers de ce dossier :\n%1")
                              .arg(chemin_texte(joints.front().parent_path()));
    for (const fs::path& p : joints) texte += QStringLiteral("\n   • ") + QString::fromStdString(p.filename().string());
    return texte + QStringLiteral("\n\n");
}

// The report folder as a sentence ends with it; empty when even its place is unknown.
QString lieu_des_rapports() {
    // Works out the path without dossier_rapports, which would create the folder. The result
    // carries its own colon and line break, so the sentence it is placed in still reads well when
    // it is empty.
    try {
        return QStringLiteral(" :\n") + chemin_texte(moteur::chemins::dossier_visible(false) / "Problemes");
    } catch (...) {
        return {};
    }
}

// What the user is told when the report could not be written: the clipboard
// holds the only copy.
QString non_enregistre() {
    // {dest} is left in the text: whoever shows this message must replace it.
    return DialogueProbleme::tr("⚠ Le rapport n'a pas pu être enregistré dans le dossier des rapports%1.\n\nLe "
                                "message est copié dans votre presse-papiers : collez-le (Ctrl + V) dans un "
                                "courriel, un message texte ou un document, et envoyez-le à {dest}.")
        .arg(lieu_des_rapports());
}

}  // namespace

// Reads the fields, the log and the probe at each call, so the preview and the delivery each get
// the state and time of their own moment. The empty strings in the list become blank lines once
// joined.
QString DialogueProbleme::texte_courriel() {
    QString description = details->toPlainText().trimmed();
    if (description.isEmpty()) description = QStringLiteral("(aucune description fournie)");
    QStringList parties{description, QString(), QStringLiteral("--- Renseignements techniques ---"),
                        _fiche_technique(conn)};
    if (cb_log->isChecked()) {
        parties << QString() << QStringLiteral("--- Dernières lignes du journal ---") << _lignes_du_log();
    }
    return parties.join(QLatin1Char('\n'));
}

void DialogueProbleme::annoncer_copie(const std::optional<fs::path>& fichier) {
    const QString copie = tr("Tout est dans votre presse-papiers : collez-le (Ctrl + V) où vous voulez — dans un "
                             "courriel web, un message texte, un document.\n\nEnvoyez-le à {dest}.");
    // Without a file, the message must warn that the next thing copied would wipe out the report's
    // last copy.
    const QString suite =
        fichier ? tr("Le rapport est aussi enregistré ici, au cas où :\n{f}").replace(QStringLiteral("{f}"), chemin_texte(*fichier))
                : tr("⚠ Le rapport n'a pas pu être enregistré dans le dossier des rapports%1 : le presse-papiers "
                     "en est la seule copie.")
                      .arg(lieu_des_rapports());
    information(this, tr("Copié!"),
                QString(copie + QStringLiteral("\n\n") + suite).replace(QStringLiteral("{dest}"), destinataire()));
}

void DialogueProbleme::annoncer_fichier(const std::optional<fs::path>& fichier, bool dossier_ouvert) {
    // Goes by the report alone: a photo may have been saved and its folder opened, but without the
    // report there is nothing complete to carry on a key.
    if (!fichier) {
        information(this, tr("Rapport non enregistré"), non_enregistre().replace(QStringLiteral("{dest}"), destinataire()));
        return;
    }
    const QString ou = dossier_ouvert ? tr("Tout est dans le dossier qui vient de s'ouvrir :\n{f}")
                                      : tr("Tout est enregistré dans ce dossier :\n{f}");
    // The folder is named, not the file, since the user copies the folder with the photo and the
    // log excerpt. The path goes in last, so nothing in a folder's name is taken for a
    // placeholder.
    information(this, tr("Enregistré!"),
                QString(ou + tr("\n\nCopiez ce dossier sur une clé USB et envoyez-le-nous à {dest} depuis n'importe "
                                "quel autre ordinateur. Ça fonctionne aussi bien — c'est fait exprès pour les postes "
                                "sans Internet."))
                    .replace(QStringLiteral("{dest}"), destinataire())
                    .replace(QStringLiteral("{f}"), chemin_texte(fichier->parent_path())));
}

// The parts vary separately. If the mail program opened and the photo was saved but the report was
// not, the title is "Presque envoyé!", the list names the photo, and the ending says that the
// clipboard holds the message.
void DialogueProbleme::annoncer_courriel(const std::optional<fs::path>& fichier, const std::vector<fs::path>& joints,
                                         const QString& objet, bool courriel_ouvert, bool dossier_ouvert) {
    const QString premiere =
        courriel_ouvert ? tr("Votre courriel s'ouvre, déjà rempli, adressé à {dest}.")
                        : tr("Votre logiciel de courriel n'a pas pu s'ouvrir. Envoyez le rapport à {dest}, objet « %1 ».")
                              .arg(objet);
    QString suite;
    if (!fichier) {
        suite = non_enregistre();
    } else if (dossier_ouvert) {
        suite = tr("Votre courriel ne s'est pas ouvert, ou ce poste n'a pas Internet? Tout est enregistré dans le "
                   "dossier qui vient de s'ouvrir : copiez-le sur une clé USB et envoyez-le-nous depuis un autre "
                   "ordinateur. Le message est aussi copié dans le presse-papiers (Ctrl + V).");
    } else {
        suite = tr("Votre courriel ne s'est pas ouvert, ou ce poste n'a pas Internet? Tout est enregistré dans ce "
                   "dossier : copiez-le sur une clé USB et envoyez-le-nous depuis un autre ordinateur. Le message est "
                   "aussi copié dans le presse-papiers (Ctrl + V).");
    }
    // {dest} is replaced once the pieces are joined, because both the first sentence and the
    // ending may hold it.
    information(this, courriel_ouvert ? tr("Presque envoyé!") : tr("Courriel non ouvert"),
                QString(premiere + QStringLiteral("\n\n") + liste_a_glisser(joints, dossier_ouvert) + suite)
                    .replace(QStringLiteral("{dest}"), destinataire()));
}

void DialogueProbleme::_preparer(const QString& mode) {
    // Either the description or the subject is enough; a reply address alone is not. Returning
    // here leaves the box open with what was typed.
    if (details->toPlainText().trimmed().isEmpty() && sujet->text().trimmed().isEmpty()) {
        information(this, tr("Signaler un problème"),
                    tr("Écrivez au moins une ligne sur ce qui s'est passé — même « ça a planté quand j'ai cliqué sur "
                       "imprimer » nous aide beaucoup."));
        return;
    }
    std::vector<fs::path> joints;
    if (cb_capture->isChecked()) {
        // The photo is of the window behind, never of this box.
        hide();
        // hide() only asks for the window to go; the pending events must run for the screen to be
        // redrawn before the photo. photographier turns its exceptions into an empty result, so a
        // failed capture still reaches show().
        QApplication::processEvents();
        _capture = photographier();
        show();
        if (_capture) joints.push_back(*_capture);
    }
    // A subject of spaces counts as blank, and the message is then titled "Zelo — Problème Zelo".
    const QString titre = sujet->text().trimmed().isEmpty() ? TITRE_PAR_DEFAUT : sujet->text().trimmed();
    // Built once, then used for the file, the clipboard and the e-mail, so the three carry the
    // same text, with the reply line first when an address was given.
    QString corps = texte_courriel();
    const QString reponse = courriel->text().trimmed();
    if (!reponse.isEmpty()) corps = QStringLiteral("Répondre à : ") + reponse + QStringLiteral("\n\n") + corps;
    // Without a log, _lignes_du_log would return a notice, and a file holding just that would be
    // of no use as an attachment.
    if (cb_log->isChecked() && fs::exists(chemin_journal_erreurs())) {
        if (const auto extrait = ecrire_extrait(_lignes_du_log())) joints.push_back(*extrait);
    }
    const std::optional<fs::path> fichier = ecrire_rapport(titre, corps);
    // Put first so that it heads the list shown to the user. When nothing at all was saved the
    // vector stays empty, and no folder is opened.
    if (fichier) joints.insert(joints.begin(), *fichier);

    // Done in each mode and before any program is opened: the closing messages count on this copy
    // when the mail program or the report file fails.
    QApplication::clipboard()->setText(corps);
    bool courriel_ouvert = false;
    const QString objet = QStringLiteral("Zelo — ") + titre;
    if (mode == QLatin1String("courriel")) {
        moteur::plateforme::Message message;
        message.destinataire = DESTINATAIRE;
        message.sujet = objet.toStdString();
        message.corps = corps.toStdString();
        // A mailto link carries the recipient, the subject and the body but no attachment, which
        // is why the user is asked to drag the files in.
        courriel_ouvert = demandes().ouvrir_url(QUrl(QString::fromStdString(moteur::plateforme::lien_mailto(message))));
    }
    bool dossier_ouvert = false;
    // Copying needs no files, so that mode leaves the folder closed even though the report was
    // written there.
    if (!joints.empty() && mode != QLatin1String("copier")) {
        dossier_ouvert = demandes().ouvrir_url(QUrl::fromLocalFile(chemin_texte(joints.front().parent_path())));
    }
    // Each message says what really happened: the fixed texts hold when the
    // report was written and its folder opened.
    if (mode == QLatin1String("copier")) {
        annoncer_copie(fichier);
    } else if (mode == QLatin1String("fichier")) {
        annoncer_fichier(fichier, dossier_ouvert);
    } else {
        annoncer_courriel(fichier, joints, objet, courriel_ouvert, dossier_ouvert);
    }
    // Reached whatever the outcome, after the user has dismissed the message: a failed delivery
    // closes the box too, with the text left in the clipboard.
    accept();
}

}  // namespace app::probleme
