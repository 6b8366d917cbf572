/*
 * Notes one payment on an invoice, from the form to the closing message. marquer_payee drives the
 * dialog: it reopens the form until _lire returns a complete entry, then hands that entry to the
 * engine inside agir, so the dialog itself never writes a payment. The dialog can write a new
 * payment method, though, and that write stands apart from the payment. The method list ends with
 * an entry that adds a method, recognised by its text alone, so the list, _choix_mode and methode
 * all rely on ajout().
 */
#include "paiement.h"

#include "app/aide/aide.h"
#include "app/commun/action.h"
#include "app/commun/date_ordinateur.h"
#include "app/commun/demandes.h"
#include "app/commun/montant_texte.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/saisies.h"
#include "moteur/documents/vraisemblance.h"
#include "moteur/fiches/listes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace app::apercu {

namespace {

namespace factures = moteur::factures;
using moteur::Decimal;

// The one key under which methods are read, searched and added here; the three must agree, or a
// method just added would not show up in the list.
const char* const LISTE = "methode_paiement";

QStringList methodes(moteur::bd::Connexion& conn) {
    QStringList noms;
    for (const std::string& n : moteur::listes::actives(conn, LISTE)) noms << QString::fromStdString(n);
    return noms;
}

// A payment dated before its invoice: a deposit paid ahead is real, a slip
// in the date likelier. True to take it at that date.
bool date_acceptee(QWidget* parent, moteur::bd::Connexion& conn, std::int64_t facture_id, const QDate& date) {
    // An answer comes back only when the payment precedes the issue; it carries the issue date and
    // the invoice number quoted in the question.
    const auto emission =
        moteur::vraisemblance::paiement_avant_emission(conn, facture_id, date.toString(Qt::ISODate).toStdString());
    if (!emission) return true;
    const QDate emise = QDate::fromString(QString::fromStdString(emission->date_emission), Qt::ISODate);
    const QString texte =
        DialoguePaiement::tr("Ce paiement est daté du %1, avant l'émission de la facture %2, le %3.\n\nUn dépôt "
                             "reçu d'avance s'inscrit ainsi; une faute de frappe dans la date, elle, se corrige.")
            .arg(widgets_dates::en_lettres(date), QString::fromStdString(emission->numero),
                 widgets_dates::en_lettres(emise));
    // Only an explicit Yes keeps the date; any other answer sends the user back to the date field
    // through _lire.
    return question(parent, DialoguePaiement::tr("Date du paiement"), texte,
                    {DialoguePaiement::tr("Inscrire à cette date"), DialoguePaiement::tr("Corriger la date")},
                    QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

// A function rather than a constant, so the text is translated at the time of the call. It is also
// the marker compared with the current choice, so every place must take it from here.
QString DialoguePaiement::ajout() { return tr("➕ Ajouter un mode de paiement…"); }

// Keeps a reference to the connection, which must outlive the dialog. The invoice id is not kept:
// it serves here to prefill the balance and is given again to _lire, so both calls must name the
// same invoice.
DialoguePaiement::DialoguePaiement(moteur::bd::Connexion& conn, std::int64_t facture_id, QWidget* parent)
    : QDialog(parent), conn_(conn) {
    setWindowTitle(tr("Marquer payée"));
    auto* form = new QFormLayout(this);
    dt = new widgets_dates::ChampDate(moteur::horloge::aujourdhui(), this);
    dt->setObjectName(QStringLiteral("dt"));
    dt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dt->setCalendarPopup(true);
    mode = new QComboBox(this);
    mode->setObjectName(QStringLiteral("mode"));
    ref = new QLineEdit(this);
    ref->setObjectName(QStringLiteral("ref"));
    ref->setPlaceholderText(tr("no de confirmation… (facultatif)"));
    lbl_ref = new QLabel(tr("Référence"), this);
    _remplir();
    // Connected once the list is filled; later refills silence the signal themselves.
    connect(mode, &QComboBox::currentTextChanged, this, garde([this](const QString& t) { _choix_mode(t); }));
    montant = new QLineEdit(montant_texte(factures::solde(conn_, facture_id)), this);
    montant->setObjectName(QStringLiteral("montant"));
    ecrire_a_la_sortie(montant, SorteNombre::montant);

    form->addRow(tr("Date du paiement"), dt);
    form->addRow(tr("Mode"), mode);
    form->addRow(lbl_ref, ref);
    form->addRow(tr("Montant reçu"), montant);
    // The help button sits beside the sentence it completes, not alone on a line.
    auto* explication = new QHBoxLayout;
    explication->addWidget(new QLabel(tr("Le montant est prérempli au solde — un paiement partiel laisse la facture\n"
                                         "« à recevoir » pour le reste."),
                                      this),
                           1);
    explication->addWidget(aide::bouton_info("paye", parent), 0, Qt::AlignBottom);
    form->addRow(explication);
    bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bb->button(QDialogButtonBox::Ok)->setText(tr("Enregistrer le paiement"));
    bb->button(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
    // Accepting does not check the fields: marquer_payee calls _lire through
    // executer_jusqu_a_retenu, which decides whether the entry holds.
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(bb);
}

// Rebuilds the list from the active methods, then the separator and the add entry. Qt makes the
// first item current when an empty list is filled, so a refill without a choice, or with one that
// is not found, goes back to the first method.
void DialoguePaiement::_remplir(const std::optional<QString>& choisir) {
    // Clearing and refilling change the current text; without the blocker each change would run
    // _choix_mode, which may open the name prompt in the middle of the refill. As the selection
    // below is silent too, a caller that wants the reference field to follow must call
    // _mode_change itself.
    const QSignalBlocker bloque(mode);
    mode->clear();
    mode->addItems(methodes(conn_));
    mode->insertSeparator(mode->count());
    mode->addItem(ajout());
    if (choisir && !choisir->isEmpty()) {
        const int i = mode->findText(*choisir, Qt::MatchExactly);
        if (i >= 0) mode->setCurrentIndex(i);
    }
}

// Matches a part of the name, whatever its case and with or without the accent: "Chèque certifié"
// and "CHEQUE" both count as cheques. Text already typed in the reference is left alone; only the
// label and the hint change.
void DialoguePaiement::_mode_change(const QString& texte) {
    const QString bas = texte.toLower();
    if (bas.contains(QStringLiteral("chèque")) || bas.contains(QStringLiteral("cheque"))) {
        lbl_ref->setText(tr("No du chèque"));
        ref->setPlaceholderText(tr("le numéro du chèque"));
        ref->setFocus();
    } else {
        lbl_ref->setText(tr("Référence"));
        ref->setPlaceholderText(tr("no de confirmation… (facultatif)"));
    }
}

void DialoguePaiement::_choix_mode(const QString& texte) {
    if (texte != ajout()) {
        _mode_change(texte);
        return;
    }
    // A cancelled prompt and a name made of spaces both end up empty here, and are handled alike.
    const QString nom = demandes()
                            .saisir_texte(this, tr("Nouveau mode de paiement"),
                                          tr("Nom du mode (il s'ajoutera aussi dans ⚙ Mes listes) :"))
                            .value_or(QString())
                            .trimmed();
    if (nom.isEmpty()) {
        // Each way out without a new method refills the list, so that the add entry does not stay
        // selected as if it were a method.
        _remplir();
        return;
    }
    // Only an archived look-alike raises a question. An active one goes straight on to ajouter,
    // and the name it returns is the one selected.
    const auto deja = moteur::listes::chercher_semblable(conn_, LISTE, nom.toStdString());
    if (deja && deja->archivee &&
        question(this, tr("Mode archivé"),
                 tr("« %1 » existe déjà mais est archivé. Le réactiver?").arg(QString::fromStdString(deja->nom)),
                 {tr("Réactiver"), tr("Annuler")}) !=
            QMessageBox::Yes) {
        _remplir();
        return;
    }
    // Declared outside the action because the name is needed after it; the list is then selected
    // by what the engine returned, not by what was typed.
    std::string retenu;
    // Committed at once: the method stays even when the payment is cancelled.
    if (!agir(this, conn_, tr("Nouveau mode de paiement"),
              [&] { retenu = moteur::listes::ajouter(conn_, LISTE, nom.toStdString()); })) {
        _remplir();
        return;
    }
    _remplir(QString::fromStdString(retenu));
    // Called by hand, since _remplir selected the method with signals blocked.
    _mode_change(QString::fromStdString(retenu));
}

std::optional<std::string> DialoguePaiement::methode() const {
    const QString texte = mode->currentText().trimmed();
    if (texte.isEmpty() || texte == ajout()) return std::nullopt;
    return texte.toStdString();
}

// The checks run from the form to the invoice: a readable date, a valid amount, then the two
// questions that need them. The first one that fails ends the reading with nothing, so the user
// mends one thing at a time.
std::optional<DialoguePaiement::Saisie> DialoguePaiement::_lire(std::int64_t facture_id) {
    const QString titre = tr("Montant");
    if (!widgets_dates::dates_lisibles(*this, tr("Date du paiement"))) return std::nullopt;
    Saisie s;
    s.date = dt->date();
    try {
        s.recu = moteur::saisies::montant_positif(montant->text().toStdString(), tr("Montant reçu").toStdString());
    } catch (const moteur::ErreurValidation& refus) {
        QString pourquoi = QString::fromUtf8(refus.what());
        // The engine's final period is dropped so that its sentence can run on: "X." becomes "X —
        // paiement non inscrit."
        if (pourquoi.endsWith(QLatin1Char('.'))) pourquoi.chop(1);
        avertissement(parentWidget(), titre, tr("%1 — paiement non inscrit.").arg(pourquoi));
        revenir_au_montant();
        return std::nullopt;
    }
    if (!date_acceptee(parentWidget(), conn_, facture_id, s.date)) {
        dt->setFocus();
        return std::nullopt;
    }
    if (!depassement_accepte(facture_id, s.recu)) {
        revenir_au_montant();
        return std::nullopt;
    }
    const QString reference = ref->text().trimmed();
    // A blank reference stays absent rather than being passed on as an empty text.
    if (!reference.isEmpty()) s.reference = reference.toStdString();
    s.methode = methode();
    return s;
}

void DialoguePaiement::revenir_au_montant() {
    montant->setFocus();
    montant->selectAll();
}

// More than the invoice still owes is the user's to confirm: a payment is
// never deleted, and a slip of a digit would leave money owed back.
bool DialoguePaiement::depassement_accepte(std::int64_t facture_id, const Decimal& recu) {
    // Nothing comes back when the amount does not exceed the balance, and no question is asked.
    // With 100.00 owed and 120.00 received, the question names 20.00 to refund.
    const std::optional<factures::Depassement> trop = factures::depassement_paiement(conn_, facture_id, recu);
    if (!trop) return true;
    const QString texte = tr("Le solde est de %1 : inscrire %2, dont %3 à rembourser?\n\nUn paiement inscrit ne "
                             "s'efface pas, et la facture sera marquée payée.")
                              .arg(argent(trop->solde), argent(recu), argent(trop->a_rembourser));
    return question(parentWidget(), tr("Paiement plus grand que le solde"), texte,
                    {tr("&Inscrire %1").arg(argent(recu)), tr("&Corriger le montant")}, QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<factures::ResultatPaiement> marquer_payee(QWidget* parent, moteur::bd::Connexion& conn,
                                                        std::int64_t facture_id, const ApresPaiement& apres) {
    // Asked before the dialog is built, because its date field opens on today's date; a refusal
    // here ends everything with nothing read or written.
    if (!date_ordinateur::accepter(parent, conn, date_ordinateur::Acte::paiement)) return std::nullopt;
    DialoguePaiement d(conn, facture_id, parent);
    // Each refusal and each "correct it" brings the same dialog back, as it
    // was left; nothing is written before.
    std::optional<DialoguePaiement::Saisie> s;
    // The lambda keeps the entry in s, so once this line is passed s holds a value and can be read
    // below without a test.
    if (!executer_jusqu_a_retenu(d, [&] { return (s = d._lire(facture_id)).has_value(); })) return std::nullopt;
    std::optional<factures::ResultatPaiement> r;
    const bool inscrit = agir(parent, conn, DialoguePaiement::tr("Montant"), [&] {
        r = factures::marquer_payee(conn, facture_id, s->date.toString(QStringLiteral("yyyy-MM-dd")).toStdString(),
                                    s->methode, s->recu, s->reference);
    });
    // Past this point r was filled by the action, which is what allows it to be dereferenced for
    // the callback and the messages.
    if (!inscrit) return std::nullopt;
    if (apres) apres(*r);
    // Both conditions count: a remainder below zero on a paid invoice is money owed back. The sign
    // is turned for the message, so a remainder of -20.00 reads as 20.00 to refund.
    if (r->statut == "payee" && r->reste < Decimal()) {
        // Paid beyond what was owed: the user hears it now, not at the client's call.
        information(parent, DialoguePaiement::tr("Payée"),
                    DialoguePaiement::tr("Facture marquée payée — le tampon est sur le document.\n\nLe paiement "
                                         "dépasse ce qui était dû : %1 à rembourser au client.")
                        .arg(argent(-r->reste)));
    } else if (r->statut == "payee") {
        information(parent, DialoguePaiement::tr("Payée"),
                    DialoguePaiement::tr("Facture marquée payée — le tampon est sur le document."));
    } else {
        information(parent, DialoguePaiement::tr("Paiement"),
                    DialoguePaiement::tr("Paiement inscrit — il reste %1 à recevoir.").arg(argent(r->reste)));
    }
    return r;
}

}  // namespace app::apercu
