// Behind the Taxes page: the one save of the threshold and the alarm, and the regime
// change with its own small dialog, written by the engine all or nothing.

#include "dialogue_parametres.h"

#include "app/aide/aide.h"
#include "app/commun/libelles.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/ecran.h"
#include "app/commun/montant_texte.h"
#include "app/commun/nombre_du_champ.h"
#include "app/commun/taux_texte.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/config.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QRadioButton>

#include <optional>
#include <utility>

namespace app::parametres {

namespace {

// Free functions have no class to take a translation context from, so this one names it: the
// helpers below look their texts up under the same context as the dialogue's own. A text without a
// translation comes back as written.
QString tr(const char* texte) { return QCoreApplication::translate("DialogueParametres", texte); }

// Runs `lire`; false after its refusal, said in a warning titled `titre`.
template <class F>
bool lu_sans_refus(QWidget* parent, const QString& titre, F&& lire) {
    // Only ErreurValidation is turned into a warning; another exception goes on to the caller.
    // What `lire` assigned before throwing stays assigned, so a caller that gets false must drop
    // the values, as the callers here do by returning at once.
    try {
        std::forward<F>(lire)();
        return true;
    } catch (const moteur::ErreurValidation& e) {
        avertissement(parent, titre, QString::fromUtf8(e.what()));
        return false;
    }
}

// The regime dialog's fields.
struct ChampsRegime {
    // Plain pointers to widgets that the dialog's layouts take over. The struct owns nothing, can
    // be copied freely, and must not be used once the dialog is gone.
    QRadioButton* r_petit = nullptr;
    QRadioButton* r_inscrit = nullptr;
    widgets_dates::ChampDate* d_effet = nullptr;
    QLineEdit* tps = nullptr;
    QLineEdit* tvq = nullptr;
    QLineEdit* t_tps = nullptr;
    QLineEdit* t_tvq = nullptr;
};

// The line is made without a parent: it belongs to nobody until addRow places it in the dialog's
// layout, so a line built here has to be added to a form.
QLineEdit* ligne(const QString& texte, const char* nom) {
    auto* l = new QLineEdit(texte);
    l->setObjectName(QString::fromLatin1(nom));
    return l;
}

// Builds the widgets into `dlg` and hands back pointers to them, without running the dialog or
// saving anything. `petit` is the regime in force and decides which choice starts checked.
ChampsRegime construire_dialogue_regime(QDialog& dlg, bool petit,
                                        const std::optional<moteur::document_lu::Emetteur>& emetteur) {
    dlg.setWindowTitle(tr("Changer de régime de taxes"));
    // The choices scroll on a small screen; the buttons stay in view.
    const ecran::CorpsEtPied disposition = ecran::corps_et_pied(&dlg);
    auto* f = new QFormLayout;
    disposition.corps->addLayout(f);
    ChampsRegime c;
    c.r_petit = new QRadioButton(tr("Non inscrit aux taxes (petit fournisseur, sous le seuil)"), &dlg);
    c.r_petit->setObjectName(QStringLiteral("r_petit"));
    c.r_inscrit = new QRadioButton(tr("Inscrit aux taxes (TPS/TVQ)"), &dlg);
    c.r_inscrit->setObjectName(QStringLiteral("r_inscrit"));
    (petit ? c.r_petit : c.r_inscrit)->setChecked(true);
    c.d_effet = new widgets_dates::ChampDate(moteur::horloge::aujourdhui());
    c.d_effet->setObjectName(QStringLiteral("d_effet"));
    c.d_effet->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    c.d_effet->setToolTip(tr("La date d'effet selon Revenu Québec — c'est elle qui découpe vos rapports en deux périodes"));
    // With no issuer on record, or an issuer without that number, the field starts empty.
    // lire_changement later asks about an empty number instead of refusing it.
    c.tps = ligne(emetteur ? QString::fromStdString(emetteur->no_tps.value_or(std::string())) : QString(), "tps");
    c.tvq = ligne(emetteur ? QString::fromStdString(emetteur->no_tvq.value_or(std::string())) : QString(), "tvq");
    c.t_tps = ligne(taux_suggere("TPS"), "t_tps");
    c.t_tvq = ligne(taux_suggere("TVQ"), "t_tvq");
    for (QLineEdit* taux : {c.t_tps, c.t_tvq}) ecrire_a_la_sortie(taux, SorteNombre::nombre);

    f->addRow(c.r_petit);
    f->addRow(c.r_inscrit);
    f->addRow(tr("Date d'effet"), c.d_effet);
    f->addRow(tr("No TPS"), c.tps);
    f->addRow(tr("No TVQ"), c.tvq);
    f->addRow(tr("Taux TPS (%)"), c.t_tps);
    f->addRow(tr("Taux TVQ (%)"), c.t_tvq);
    f->addRow(libelles::paragraphe(tr("Vers « inscrit » : les numéros sont obligatoires sur vos factures — pas "
                                      "sous la main? Continuez : Zelo les exigera à la prochaine facture émise, "
                                      "aucune ne sortira sans eux.\nLes taux du Québec sont proposés — "
                                      "vérifiez-les.\nLes factures déjà émises ne changent jamais.")));
    f->addRow(aide::avis_fiscal());
    auto* boutons = new QDialogButtonBox;
    boutons->addButton(tr("Enregistrer"), QDialogButtonBox::AcceptRole);
    boutons->addButton(tr("Annuler"), QDialogButtonBox::RejectRole);
    // Accepting checks nothing by itself: the fields are read by the `retenir` function that
    // _changer_regime hands over with the dialog.
    QObject::connect(boutons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    disposition.pied->addWidget(boutons);

    // `c` is captured by value because the connection outlives this function: a reference to the
    // local struct would dangle as soon as it returned. The copied pointers stay good as long as
    // the dialog does.
    const auto activer = [c](bool on) {
        for (QLineEdit* l : {c.tps, c.tvq, c.t_tps, c.t_tvq}) l->setEnabled(on);
    };
    // toggled fires only when the state changes, and the first choice was checked before the
    // connection existed, so the starting state is applied by hand. A small supplier thus opens on
    // four greyed fields, which keep their text if the choice goes back and forth.
    activer(c.r_inscrit->isChecked());
    QObject::connect(c.r_inscrit, &QRadioButton::toggled, &dlg, activer);
    return c;
}

// A change that changed nothing: said as such, never as a change, with the
// date of effect that was not kept.
QString rien_a_changer(moteur::bd::Connexion& conn, bool inscrit, const QString& date_effet) {
    // Read after the engine has run, so the date shown is the one really in force. With no current
    // period the "depuis le" part is simply dropped.
    const std::optional<moteur::taxes::PeriodeRegime> en_cours = moteur::taxes::regime_en_cours(conn);
    const QString regime = inscrit ? tr("inscrit aux taxes") : tr("petit fournisseur (sans taxes)");
    const QString quand = en_cours ? tr(" depuis le %1").arg(QString::fromStdString(en_cours->debut)) : QString();
    const QString numeros = inscrit ? tr(", avec ces numéros") : QString();
    return tr("Rien à changer : vous êtes déjà %1%2%3.\nLa date d'effet choisie (%4) n'est pas enregistrée : elle ne "
              "sert qu'à un changement de régime ou de numéros.")
        .arg(regime, quand, numeros, date_effet);
}

// The change the dialog asks for, read and checked before anything is
// written; none after its refusal is said (over `parent`) or the numbers
// left to be typed, the focus on the field to mend.
std::optional<moteur::taxes::ChangementRegime> lire_changement(QWidget* parent, const ChampsRegime& c) {
    // The date comes first because both regimes need it; the rates and numbers matter only to a
    // registration.
    if (!widgets_dates::dates_lisibles(parent, {c.d_effet}, tr("Régime"))) return std::nullopt;
    moteur::taxes::ChangementRegime changement;
    changement.date_effet = c.d_effet->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    changement.note = tr("Changement via ⚙ Paramètres").toStdString();
    // Going to small supplier ends here: rates and numbers left in the greyed fields are not read,
    // so a bad rate there cannot block the change.
    if (!c.r_inscrit->isChecked()) {
        changement.regime = "petit_fournisseur";
        return changement;
    }
    // If the TVQ rate is refused, the TPS rate is already in `changement`, but the whole object is
    // dropped with the return, so no half-read change reaches the engine.
    if (!lu_sans_refus(parent, tr("Taux"), [&] {
            // An emptied rate is 0.
            changement.taux_tps = taux_du_champ(*c.t_tps, tr("Taux de TPS"), "TPS", "0");
            changement.taux_tvq = taux_du_champ(*c.t_tvq, tr("Taux de TVQ"), "TVQ", "0");
        })) {
        return std::nullopt;
    }
    // Trimmed before the test, so a number made only of spaces counts as missing.
    const QString tps = c.tps->text().trimmed();
    const QString tvq = c.tvq->text().trimmed();
    if ((tps.isEmpty() || tvq.isEmpty()) &&
        question(parent, tr("Régime"),
                 tr("Vous devenez inscrit sans vos numéros TPS/TVQ.\n\nVous pouvez continuer — mais aucune facture "
                    "ne pourra être émise tant qu'ils ne seront pas entrés (Zelo vous les demandera à ce "
                    "moment-là).\n\nContinuer sans les numéros?"),
                 {tr("Continuer sans les numéros"), tr("Entrer les numéros")}) != QMessageBox::Yes) {
        (tps.isEmpty() ? c.tps : c.tvq)->setFocus(Qt::OtherFocusReason);
        // The focus went to the first empty number, TPS before TVQ. Returning none makes `retenir`
        // answer false, as a refusal does.
        return std::nullopt;
    }
    changement.regime = "inscrit";
    // When the user goes on without a number, it leaves here as an empty text; the change itself
    // is still sent to the engine.
    changement.no_tps = tps.toStdString();
    changement.no_tvq = tvq.toStdString();
    changement.utilisateur = "⚙ Changement de régime";
    return changement;
}

// What a change written says: the rates it set from its date, or the
// regime it made.
QString annonce(const moteur::taxes::ChangementRegime& changement, const std::vector<std::string>& poses) {
    // The rates in `poses` are not announced on this side, since the new invoices carry no taxes.
    if (changement.regime != "inscrit") {
        return tr("Régime « petit fournisseur ».\nLes nouvelles factures partent sans taxes; les factures émises "
                  "gardent leurs taxes et numéros gelés.");
    }
    // One piece per code the engine reports, joined by a middle dot: TPS and TVQ give two pieces,
    // TPS alone gives one and no dot. A code other than TPS takes the TVQ rate, so a third tax
    // would need its own case here.
    QStringList textes;
    for (const std::string& code : poses) {
        textes << QString::fromStdString(code) + QLatin1Char(' ') +
                      texte_taux(code == "TPS" ? changement.taux_tps : changement.taux_tvq) + QStringLiteral(" %");
    }
    // An empty list with a registration means the engine set no rate this time, though something
    // else in the regime changed; the message then points to the rates already entered instead of
    // quoting those typed.
    return textes.isEmpty()
               ? tr("Vous êtes maintenant inscrit.\nVos taux déjà saisis s'appliquent (Paramètres → Taxes pour les voir).")
               : tr("Vous êtes maintenant inscrit.\nTaux en vigueur au %1 : %2\n(modifiables dans Paramètres → Taxes).")
                     .arg(QString::fromStdString(changement.date_effet), textes.join(QStringLiteral(" · ")));
}

}  // namespace

// Gives true only once the write went through. On false the user stays with the typed values and
// the page is not marked as saved.
bool DialogueParametres::_sauver_taxes() {
    // Both amounts are read before anything is written: a refusal of either
    // leaves the base as it was, and the page as it was typed.
    std::optional<moteur::Decimal> seuil;
    // With the threshold inactive, `seuil` stays empty, its date is not checked and the stored
    // threshold is not rewritten; the alarm is saved either way.
    if (_seuil_actif) {
        if (!widgets_dates::dates_lisibles(this, {seuil_date}, tr("Seuil"))) return false;
        if (!lu_sans_refus(this, tr("Seuil"), [&] { seuil = nombre_du_champ(*seuil_montant, tr("Seuil petit fournisseur")); })) {
            return false;
        }
    }
    moteur::Decimal alerte;
    if (!lu_sans_refus(this, tr("Alarme"), [&] { alerte = nombre_du_champ(*alerte_montant, tr("Alarme personnelle")); })) {
        return false;
    }
    const bool ecrit = agir(this, conn(), tr("Taxes"), [&] {
        if (seuil) {
            // The amount goes in as fixed decimal text, not as a JSON number, so it does not pass
            // through a binary fraction. The date goes with it as year-month-day text.
            moteur::config::ecrire(
                conn(), "seuil_petit_fournisseur",
                moteur::Json{{"montant", seuil->texte_fixe()},
                             {"en_date_du", seuil_date->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString()}});
        }
        moteur::config::ecrire(conn(), "seuil_alerte_perso", moteur::Json{{"montant", alerte.texte_fixe()}});
    });
    if (!ecrit) return false;
    // The level follows the amounts just saved.
    if (lbl_seuil_douze_mois) _montrer_etat_seuil();
    // Noted only after a successful write; marking earlier would show the page as saved when the
    // engine had refused.
    noter_sauve(QStringLiteral("taxes"));
    marquer_page(_lbl_t);
    return true;
}

// Shows the regime dialog, lets `retenir` read and write the change, then says the outcome. The
// dialog lives on this function's stack, so the pointers in `c` hold until the return.
void DialogueParametres::_changer_regime() {
    const std::optional<moteur::document_lu::Emetteur> emetteur = moteur::document_lu::lire_emetteur(conn());
    const bool petit = !moteur::taxes::inscrit_declare(conn());
    QDialog dlg(this);
    const ChampsRegime c = construire_dialogue_regime(dlg, petit, emetteur);
    // Every refusal, of the fields or of the engine, brings the dialog back
    // as it was typed; nothing is written until all of it is.
    QString message;
    bool change = false;
    // Answers whether the dialog may close. It captures by reference, which holds because it is
    // used only while this function runs.
    const auto retenir = [&] {
        const std::optional<moteur::taxes::ChangementRegime> changement = lire_changement(this, c);
        if (!changement) return false;
        // Taken after the questions and just before the write, so the comparison below measures
        // this change alone.
        const std::string avant = moteur::taxes::empreinte_regime(conn());
        std::vector<std::string> poses;
        if (!agir(this, conn(), tr("Régime"), [&] { poses = moteur::taxes::changer_regime(conn(), *changement); })) {
            return false;
        }
        // The engine can accept a request that alters nothing. Any rate set counts as a change;
        // otherwise the fingerprints decide. For instance, the same regime and numbers with only
        // another date, no rate set and equal fingerprints give false, hence the "Rien à changer"
        // message.
        change = !poses.empty() || moteur::taxes::empreinte_regime(conn()) != avant;
        message = change ? annonce(*changement, poses)
                         : rien_a_changer(conn(), changement->regime == "inscrit",
                                          QString::fromStdString(changement->date_effet));
        // True even when nothing changed: the request was dealt with, and the message says so once
        // the dialog is closed.
        return true;
    };
    if (!executer_jusqu_a_retenu(dlg, retenir)) return;
    information(this, tr("Régime"), message);
    // The settings dialog closes only after a real change; when nothing changed it stays open as
    // it was.
    if (change) accept();
}

}  // namespace app::parametres
