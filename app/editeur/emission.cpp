/*
 * Takes a draft from the editor to an issued document, or to its preview, through the callbacks
 * and connection of a HoteEmission. The draft is saved first, because the later checks read it
 * back from the database by its id. Refusals come next, then the questions, and the engine issues
 * only once each has been accepted; stopping at any of them leaves the draft unissued. After the
 * issue come the host's mark, the logo, the preview and the closing, in that order. A recurring
 * template leaves this path early: it is saved and never issued.
 */
#include "emission.h"

#include "editeur_facture.h"
#include "numeros_taxes.h"
#include "taxes_creditees.h"

#include "app/commun/pluriel.h"
#include "app/commun/action.h"
#include "app/commun/date_ordinateur.h"
#include "app/commun/demandes.h"
#include "app/commun/lettres_acces.h"
#include "app/commun/libelles.h"
#include "app/commun/montant_texte.h"
#include "app/commun/style.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/decision.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/vraisemblance.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace app::editeur {

namespace {

namespace factures = moteur::factures;

// These are free functions with no tr of their own, so their texts are looked up in the
// translation context of the EditeurFacture class.
QString tr(const char* texte) { return QCoreApplication::translate("EditeurFacture", texte); }

// What becomes of the template: false to stop here.
bool question_modele(const HoteEmission& h) {
    // A draft with no id or no source template passes without a question. Otherwise the user keeps
    // the recurrence, stops it after a second confirmation, or cancels the issue.
    const std::optional<std::int64_t> fid = h.facture_id();
    if (!fid) return true;
    std::optional<moteur::enregistrement::ModeleSource> modele;
    try {
        modele = moteur::enregistrement::modele_source(*h.conn, *fid);
    } catch (const std::exception&) {
        // An unreadable template is no template: the draft is issued as such.
    }
    if (!modele) return true;
    Boite b;
    b.parent = h.fenetre;
    b.icone = QMessageBox::Question;
    b.titre = tr("Facture récurrente");
    b.texte = tr("Ce brouillon vient d'une facture récurrente (%1).\n\nQue fait-on du modèle après la finalisation?")
                  .arg(libelles::frequence(modele->frequence.value_or("")).toLower());
    b.boutons = {BoutonBoite::propre(tr("Finaliser et garder la récurrence"), QMessageBox::AcceptRole),
                 BoutonBoite::propre(tr("Finaliser et supprimer la récurrence"), QMessageBox::DestructiveRole),
                 BoutonBoite::propre(tr("Annuler"), QMessageBox::RejectRole)};
    // The answer is used as a position in the button list above: 0 keeps the recurrence, 1 goes on
    // to the second question, and any other value stops the issue.
    const int choix = demandes().boite(b);
    if (choix == 0) return true;
    if (choix != 1) return false;
    if (question(h.fenetre, tr("Êtes-vous sûr?"),
                 tr("Êtes-vous sûr de supprimer cette récurrence?\n\nLes prochaines factures ne se prépareront plus "
                    "toutes seules. Les factures déjà émises, elles, ne bougent pas.\n\n(Le modèle est désactivé, pas "
                    "effacé : on peut le remettre depuis la fiche du client.)"),
                 {tr("Supprimer la récurrence"), tr("Annuler")}) != QMessageBox::Yes) {
        // Declining here stops the whole issue; it does not fall back to keeping the recurrence.
        return false;
    }
    // Committed at once; a failure leaves the template recurring and the issue goes on.
    try {
        moteur::enregistrement::arreter_recurrence(*h.conn, modele->id);
        h.conn->commit();
    } catch (const std::exception&) {
        detail::annuler_action(*h.conn);
    }
    return true;
}

// Lines at 0 $ or a total of 0: one question; false to stop.
bool accepter_zeros(const HoteEmission& h, const moteur::document_lu::MontantsNuls& nuls) {
    // Zero lines take precedence in the wording: with 2 lines at zero and a zero total, the one
    // question speaks of the 2 lines and leaves the total out.
    if (nuls.lignes == 0 && !nuls.total_nul) return true;
    const QString texte = nuls.lignes != 0
                              ? tr("%1 à %2 — êtes-vous certain? Finaliser quand même?")
                                    .arg(nombre_de(nuls.lignes, tr("ligne"), tr("lignes")), dollars(QStringLiteral("0")))
                              : tr("Le total est à %1 — êtes-vous certain? Finaliser quand même?")
                                    .arg(dollars(QStringLiteral("0")));
    return question(h.fenetre, tr("Montants à zéro"), texte, {tr("Finaliser quand même"), tr("Annuler")}) ==
           QMessageBox::Yes;
}

// An issue date more than a year from today is asked again: once issued,
// the document keeps it, and the number it gives, for good. False to stop.
bool accepter_date(const HoteEmission& h, const QDate& date) {
    if (!moteur::vraisemblance::date_lointaine(date.toString(Qt::ISODate).toStdString())) return true;
    const QString texte =
        tr("La date d'émission est le %1, à plus d'un an d'aujourd'hui (%2).\n\nUne fois émis, le document garde "
           "cette date pour de bon, et le numéro qu'elle lui donne. Est-ce bien la date voulue?")
            .arg(widgets_dates::en_lettres(date), widgets_dates::en_lettres(moteur::horloge::aujourdhui()));
    // Unlike the other questions here, this one also passes No. Any answer but Yes stops the issue
    // and, where the host supplies corriger_date, calls it.
    if (question(h.fenetre, tr("Date d'émission"), texte, {tr("Finaliser à cette date"), tr("Corriger la date")},
                 QMessageBox::No) == QMessageBox::Yes) {
        return true;
    }
    if (h.corriger_date) h.corriger_date();
    return false;
}

// The date is read from the host at each call, so a second attempt uses what the host gives at
// that moment.
factures::Emission emettre(const HoteEmission& h, std::int64_t fid) {
    return factures::finaliser(*h.conn, fid, h.date_emission().toStdString());
}

// The engine's issue, with the tax numbers asked once; none when it did not issue.
std::optional<factures::Emission> emettre_avec_numeros(const HoteEmission& h, std::int64_t fid) {
    // At most two attempts are made. Missing tax numbers lead to the request for them, then to one
    // more try; a validation refusal is shown and ends the matter. Exceptions of other types pass
    // through to the caller.
    try {
        return emettre(h, fid);
    } catch (const moteur::NumerosTaxesManquants&) {
        if (!demander_numeros_taxes(h.fenetre, *h.conn)) return std::nullopt;
    } catch (const moteur::ErreurValidation& e) {
        avertissement(h.fenetre, tr("Finaliser"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    try {
        return emettre(h, fid);
    } catch (const moteur::ErreurValidation& e) {
        avertissement(h.fenetre, tr("Finaliser"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

}  // namespace

// A quote returns early with its own wording, since it stays editable. The other kinds share the
// text on a final number, and only an invoice without an amount gains the sentence on being
// settled at issue.
QString texte_confirmation(const std::string& type_doc, const QDate& date, bool sans_montant) {
    // Every kind is feminine: facture, soumission, note de crédit.
    const QString datee = tr("Elle sera datée du %1 (%2).")
                              .arg(widgets_dates::en_lettres(date), date.toString(QStringLiteral("yyyy-MM-dd")));
    if (type_doc == "soumission") {
        return tr("Finaliser cette soumission?\n\n%1 Elle recevra son numéro, et vous pourrez encore la modifier ou "
                  "la supprimer ensuite — une soumission n'est pas une facture.")
            .arg(datee);
    }
    QString texte = tr("Finaliser cette %1?\n\n%2 Le numéro attribué sera définitif et le document deviendra non "
                       "modifiable (exigence fiscale). Pour corriger ensuite : note de crédit.")
                        .arg(titre_type(type_doc).toLower(), datee);
    if (sans_montant && type_doc == "facture")
        texte += tr("\n\nÀ %1, elle ne demande aucun paiement : elle sera réglée dès son émission.")
                     .arg(dollars(QStringLiteral("0")));
    return texte;
}

// Returns true only when the issue button was clicked. payee is written only in that case, so on a
// cancel the caller's value is untouched.
bool confirmer_emission(QWidget* parent, const std::string& type_doc, const QDate& date, bool sans_montant,
                        bool& payee) {
    QMessageBox boite(parent);
    boite.setIcon(QMessageBox::NoIcon);
    boite.setWindowTitle(tr("Finaliser"));
    boite.setTextFormat(Qt::PlainText);
    boite.setText(texte_confirmation(type_doc, date, sans_montant));
    // The button names the act it confirms; Escape and the close box cancel.
    QPushButton* emettre = style::primaire(boite.addButton(tr("Finaliser"), QMessageBox::AcceptRole));
    emettre->setObjectName(QStringLiteral("b_emettre"));
    boite.addButton(tr("Annuler"), QMessageBox::RejectRole);
    boite.setDefaultButton(emettre);
    QCheckBox* deja_payee = nullptr;
    // An invoice of 0 $ is settled by its issue: no money to note.
    if (type_doc == "facture" && !sans_montant) {
        deja_payee = new QCheckBox(tr("Déjà payée (argent reçu) — aujourd'hui"));
        deja_payee->setObjectName(QStringLiteral("deja_payee"));
        boite.setCheckBox(deja_payee);
    }
    // Called once the buttons and the optional check box are in place, just before the box is
    // shown.
    donner_des_lettres(boite);
    demandes().executer(boite);
    if (boite.clickedButton() != emettre) return false;
    // Without the check box, as for a quote, a credit note or an invoice of zero, payee becomes
    // false.
    payee = deja_payee != nullptr && deja_payee->isChecked();
    return true;
}

// A template skips the check of the computer's date, because it is saved without being issued; for
// the rest, a refusal stops before anything is saved.
void finaliser(const HoteEmission& h) {
    const bool modele = h.modele && h.modele();
    if (!modele && !date_ordinateur::accepter(h.fenetre, *h.conn, date_ordinateur::Acte::emission)) return;
    finaliser_suite(h);
}

void finaliser_suite(const HoteEmission& h) {
    if (h.modele && h.modele()) {
        // For a template the save is the whole action: no number, no question, and the window is
        // accepted only if the save succeeded.
        if (h.enregistrer()) h.accepter();
        return;
    }
    if (!h.enregistrer()) return;
    // Dereferenced without a test: a successful enregistrer must leave an id in the host.
    const std::int64_t fid = *h.facture_id();
    // The hook is optional, and a purchase order made only of spaces counts as empty. The draft is
    // already saved when this refusal shows.
    if (h.po_obligatoire && h.po_obligatoire() && h.po().trimmed().isEmpty()) {
        avertissement(h.fenetre, tr("Bon de commande obligatoire"),
                      tr("Ce client exige un bon de commande — le champ rouge doit être rempli avant d'émettre."));
        return;
    }
    if (h.type_doc == "note_credit" && !dire_taxes_creditees(h.fenetre, *h.conn, fid)) return;
    // What the issue would refuse is said before anything is asked.
    const moteur::taxes::TaxesDocument decision =
        moteur::decision::decider(*h.conn, moteur::decision::du_document(*h.conn, fid, h.date_emission().toStdString()));
    if (decision.refus) {
        avertissement(h.fenetre, tr("Finaliser"), QString::fromStdString(*decision.refus));
        return;
    }
    // Its answer is committed at once: asked only of a draft that can be issued.
    if (!question_modele(h)) return;
    const moteur::document_lu::MontantsNuls nuls = moteur::document_lu::montants_nuls(*h.conn, fid);
    if (!accepter_zeros(h, nuls)) return;
    // The pattern must match the text the host gives: another layout would yield an invalid QDate
    // for the confirmation and the distance check.
    const QDate date = QDate::fromString(h.date_emission(), QStringLiteral("yyyy-MM-dd"));
    bool payee = false;
    if (!confirmer_emission(h.fenetre, h.type_doc, date, nuls.total_nul, payee)) return;
    if (!accepter_date(h, date)) return;
    // No result means nothing was issued and the reason was already dealt with, so the flow ends
    // without another message.
    const std::optional<factures::Emission> emission = emettre_avec_numeros(h, fid);
    if (!emission) return;
    // From here on the document is issued, whatever fails next.
    if (h.marquer_emise) h.marquer_emise();
    // If this step fails, neither the preview nor the host's accepter is reached, though the issue
    // itself stands.
    if (!agir(h.fenetre, *h.conn, tr("Finaliser"), [&] { factures::figer_logo(*h.conn, fid); })) return;
    // A payment is asked for only if the issue did not already settle the document: payee true
    // with the status "payee" passes false, so no second payment is started.
    h.montrer_apercu(fid, payee && emission->statut != "payee");
    h.accepter();
}

// The preview reads a stored document by id, hence the save first; a failed save shows nothing,
// and false means no payment step.
void visualiser(const HoteEmission& h) {
    if (!h.enregistrer()) return;
    h.montrer_apercu(*h.facture_id(), false);
}

}  // namespace app::editeur
