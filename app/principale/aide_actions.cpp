// The help, information and folder actions: thin openers of windows that
// belong to the help content, run modally; none writes or rebuilds.

#include "fenetre_principale.h"

#include "app/aide/aide.h"
#include "app/aide/faq_contenu.h"
#include "app/aide/remerciements.h"
#include "app/commun/style.h"
#include "app/commun/consultation_fichiers.h"
#include "app/commun/demandes.h"
#include "app/commun/produit.h"

#include "moteur/stockage/chemins.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

// Each action builds its window or message box as a local and hands it to demandes(), so the
// object lives exactly as long as the call that runs it. The module text is prepared apart, turned
// from plain text into HTML before the box shows it. The folder action first asks the connection
// whether the company is only being consulted, since that decides between looking for the folder
// and preparing it.
void FenetrePrincipale::_faq() {
    aide::FenetreFAQ fenetre(this);
    demandes().executer(fenetre);
}

void FenetrePrincipale::_petit_guide() {
    aide::FenetrePetitGuide fenetre(this, &conn());
    demandes().executer(fenetre);
}

void FenetrePrincipale::_securite() {
    aide::FenetreSecurite fenetre(this);
    demandes().executer(fenetre);
}

QString FenetrePrincipale::_texte_module_demande() {
    const QString adresse = QString::fromUtf8(faq_contenu::COURRIEL_SOUTIEN);
    QString texte = aide::texte("module_demande");
    texte.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // One arg() call fills both %1 markers. The %20 in the subject survives because arg() replaces
    // only the lowest-numbered marker; a second chained arg() would overwrite it.
    const QString lien = QStringLiteral("<a href='mailto:%1?subject=Zelo%20—%20module'>%1</a>").arg(adresse);
    // Inserted text is not scanned again, so the address inside the link is not wrapped twice. A
    // text without the address comes back unchanged.
    return texte.replace(adresse, lien);
}

void FenetrePrincipale::_module_demande() {
    Boite b;
    b.parent = this;
    b.titre = tr("Module sur demande");
    b.texte = _texte_module_demande();
    b.boutons = {BoutonBoite::standard_(QMessageBox::Ok)};
    demandes().boite(b);
}

void FenetrePrincipale::_remerciements() {
    QDialog dialogue(this);
    dialogue.setObjectName(QStringLiteral("remerciements"));
    dialogue.setWindowTitle(tr("Remerciements"));
    style::ouvrir_a_l_echelle(&dialogue, QSize(560, 480));
    auto* lay = new QVBoxLayout(&dialogue);
    auto* page = new QTextBrowser(&dialogue);
    // Without this, the browser would try to load a clicked web link as its own page.
    page->setOpenExternalLinks(true);
    page->setHtml(QString::fromStdString(remerciements::texte_html()));
    lay->addWidget(page);
    // "Fermer", as every window that is only read (help, FAQ, About).
    auto* boutons = new QDialogButtonBox(&dialogue);
    boutons->addButton(tr("Fermer"), QDialogButtonBox::RejectRole);
    // The button box only emits rejected(); this connection is what closes the dialog.
    connect(boutons, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);
    lay->addWidget(boutons);
    demandes().executer(dialogue);
}

void FenetrePrincipale::_ouvrir_dossier_visible() {
    std::filesystem::path dossier;
    if (conn().consultation()) {
        dossier = moteur::chemins::dossier_visible(false);
        std::error_code ec;
        // The error_code overload does not throw: a missing or unreadable path counts as no folder
        // and leads to the message.
        if (!std::filesystem::is_directory(dossier, ec)) {
            information(this, tr("Mon dossier Zelo"),
                        tr("Votre dossier Zelo n'existe pas encore sur cet ordinateur, et une consultation n'y crée "
                           "rien : il sera fait au premier démarrage où vous aurez la compagnie."));
            return;
        }
    } else {
        dossier = moteur::chemins::preparer_dossier_visible();
    }
    // Best effort: a desktop that cannot open it says nothing.
    demandes().ouvrir_url(QUrl::fromLocalFile(QString::fromStdString(dossier.string())));
}

void FenetrePrincipale::_tutoriel() { demandes().ouvrir_url(QUrl(QString::fromUtf8(SITE_UTM))); }

}  // namespace app
