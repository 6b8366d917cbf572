/*
 * Leads the user through closing a fiscal year: choose a period, read what closing it entails,
 * confirm, then close. Control runs straight down one function, and a refusal or a cancelled
 * question before the closing returns with no closing done. The period and note are read from the
 * dialog once, after it is accepted, and the same strings then serve the figures, the questions
 * and the closing itself. The caller's callbacks supply the connection, refresh its display and
 * prepare the accountant's package.
 */
#include "ceremonie.h"

#include "app/aide/aide.h"
#include "app/commun/pluriel.h"
#include "app/commun/action.h"
#include "app/commun/date_ordinateur.h"
#include "app/commun/demandes.h"
#include "app/commun/montant_texte.h"
#include "app/commun/largeur_ligne.h"
#include "app/rapports/travail.h"

#include "moteur/commun/horloge.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QToolButton>

namespace app::annee {


namespace {

// Free functions have no QObject::tr() of their own, so this looks strings up under the context
// "FenetrePrincipale". Translations must be filed under that name; a string without one comes back
// as written.
QString tr(const char* texte) { return QCoreApplication::translate("FenetrePrincipale", texte); }
QString q(const std::string& texte) { return QString::fromStdString(texte); }

// Turns a blank entry into no note at all: "   " gives nullopt, while " remis " gives "remis".
std::optional<std::string> note_propre(const QString& saisie) {
    const QString t = saisie.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

}  // namespace

// The suggested dates are only a starting point; fermer_annee() reads back whatever the fields
// hold on acceptance. The note field belongs to the dialog through its Qt parent, so the pointer
// given by note() dies with the dialog.
DialogueFermerAnnee::DialogueFermerAnnee(const moteur::fermeture::Periode& suggestion, QWidget* parent)
    : DialoguePeriode(tr("Fermer l'année"), suggestion.debut, suggestion.fin, parent,
                      tr("Fermer l'année, c'est ce que votre comptable appelle la « clôture d'exercice » : on "
                         "verrouille la période et on prépare le paquet à remettre. Rien ne se perd — tout se "
                         "range.")) {
    note_ = new QLineEdit(this);
    note_->setObjectName(QStringLiteral("note"));
    note_->setPlaceholderText(tr("Note (facultative) — ex. « remis à ma comptable »"));
    largeur_ligne::tenir_indication(note_);
    // The help button beside the note, not on a row of its own.
    auto* rangee = new QHBoxLayout;
    // The stretch of 1 gives the note the spare width, and the help button keeps its own size.
    rangee->addWidget(note_, 1);
    rangee->addWidget(aide::bouton_info("fermeture_annee", this));
    form_->addRow(tr("Note"), rangee);
    ajouter_boutons(tr("Continuer"));
    aide::aligner_sur_les_infos(form_);
}

QString texte_comprendre(const std::string& du, const std::string& au, const moteur::fermeture::ChiffresPeriode& c,
                         bool pas_finie) {
    // Closing a year before its end refuses what the user will still date in it.
    const QString avertissement =
        pas_finie ? tr("⏳ Cette période n'est pas terminée : une fois fermée, tout ce que vous voudrez y dater d'ici "
                       "le {au} sera refusé.\n\n")
                  : QString();
    // Named markers let a translation reorder the sentence freely. {pas_finie} must be replaced
    // first: the warning it brings in contains {au}, which the later replacement fills both there
    // and in the first line. The warning carries its own blank line, so an empty one leaves no
    // gap.
    return tr("Période du {du} au {au} :\n"
              "• {nf} — {tf}\n"
              "• {nd} — {td}\n\n"
              "{pas_finie}"
              "En fermant :\n"
              "🔒 Plus rien ne s'ajoute, ne se modifie ni ne se supprime dans cette période (dépenses, paiements, "
              "émissions).\n"
              "📄 Les soumissions et vos notes de clients restent libres.\n"
              "🔑 Une soupape existe : « Années fermées… » permet de rouvrir — chaque réouverture laisse une trace "
              "permanente.\n\n"
              "Continuer?")
        .replace(QStringLiteral("{pas_finie}"), avertissement)
        .replace(QStringLiteral("{du}"), q(du))
        .replace(QStringLiteral("{au}"), q(au))
        .replace(QStringLiteral("{nf}"), nombre_de(c.nb_documents, tr("document émis"), tr("documents émis")))
        .replace(QStringLiteral("{tf}"), argent(c.total_documents))
        .replace(QStringLiteral("{nd}"), nombre_de(c.nb_depenses, tr("dépense"), tr("dépenses")))
        .replace(QStringLiteral("{td}"), argent(c.total_depenses));
}

// The three callbacks in ctx must be set, since they are called without a test and an empty
// std::function throws.
void fermer_annee(const ContexteAnnee& ctx) {
    // Lives until the function returns, so it spans the dialogs and their event loops as well as
    // the closing.
    rapports::TravailUnique unique(QStringLiteral("fermer_annee"));
    if (!unique) return;
    moteur::bd::Connexion& conn = ctx.conn();
    // Asked before the period dialog, so a refusal costs the user no typing.
    if (!date_ordinateur::accepter(ctx.parent, conn, date_ordinateur::Acte::fermeture)) return;
    DialogueFermerAnnee dlg(moteur::fermeture::periode_suggeree(conn), ctx.parent);
    // A period that cannot be closed is said before any question, and the
    // dialog comes back as it was typed.
    const auto a_fermer = [&] {
        if (!dlg.periode_lisible()) return false;
        // Just a validation error brings the user back to the dates; other exceptions leave this
        // check and the whole function.
        try {
            moteur::fermeture::verifier_a_fermer(conn, rapports::iso(dlg.du()), rapports::iso(dlg.au()));
            return true;
        } catch (const moteur::ErreurValidation& e) {
            const QString pourquoi = QString::fromUtf8(e.what());
            // The reason follows "Du, Au : " in mid-sentence, so its first letter is lowered;
            // left() and mid() also cope with an empty message.
            avertissement(ctx.parent, tr("Fermer l'année"),
                          tr("Du, Au : %1.\n\nCorrigez la période : rien n'a été fait.")
                              .arg(pourquoi.left(1).toLower() + pourquoi.mid(1)));
            dlg.du()->setFocus(Qt::OtherFocusReason);
            return false;
        }
    };
    if (!executer_jusqu_a_retenu(dlg, a_fermer)) return;
    const std::string du = rapports::iso(dlg.du());
    const std::string au = rapports::iso(dlg.au());
    const std::optional<std::string> note = note_propre(dlg.note()->text());

    const auto chiffres = moteur::fermeture::chiffres_periode(conn, du, au);
    // ISO dates compare as text in calendar order. The last day itself still counts as unfinished:
    // for a period ending 2025-12-31 this is true on that day and false on 2026-01-01.
    const bool pas_finie = au >= moteur::horloge::aujourdhui_iso();
    // Anything but Yes, including a dismissed box, stops here.
    if (question(ctx.parent, tr("Fermer l'année — comprendre"), texte_comprendre(du, au, chiffres, pas_finie),
                 {tr("Continuer"), tr("Annuler")}) != QMessageBox::Yes) {
        return;
    }
    if (question(ctx.parent, tr("Fermer l'année"), tr("Fermer l'année du %1 au %2 maintenant?").arg(q(du), q(au)),
                 {tr("Fermer l'année"), tr("Annuler")}) != QMessageBox::Yes) {
        return;
    }
    // On failure the function ends before the refresh and the offer, which would announce a
    // closing that did not happen.
    if (!agir(ctx.parent, conn, tr("Fermer l'année"), [&] { moteur::fermeture::fermer(conn, du, au, note); })) return;
    ctx.rafraichir();
    const QString offre = tr("L'année du %1 au %2 est fermée.").arg(q(du), q(au)) + QStringLiteral("\n\n") +
                          tr("Préparer tout de suite le paquet pour le comptable (rapport Excel, PDF des factures, "
                             "copie des données)?");
    // The year is already closed at this point: "Plus tard" skips the package and undoes nothing.
    if (question(ctx.parent, tr("Année fermée ✅"), offre, {tr("Préparer le paquet"), tr("Plus tard")}) ==
        QMessageBox::Yes) {
        ctx.paquet(q(du), q(au));
    }
}

}  // namespace app::annee
