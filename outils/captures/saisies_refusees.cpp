// Captures of what was typed and refused, on the demonstration company: a
// day that does not exist kept in the payment dialog, the expense card, the
// accountant's report dialog and the invoices' period bar with the line
// under it that says why; the editor with a price too fine kept in its cell
// and its line named; the question a payment past the balance asks, over
// its dialog; the regime dialog's rate refused, then the dialog come back;
// the Taxes page's alarm refused.

#include "boites.h"
#include "commun.h"

#include "app/apercu/paiement.h"
#include "app/commun/widgets_dates.h"
#include "app/commun/page_differee.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_depense.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/principale/fenetre_principale.h"
#include "app/rapports/dialogue_rapport.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace {

namespace fs = std::filesystem;
using app::widgets_dates::ChampDate;

// `date` typed key by key into `champ` from its year, as the user types it.
void taper_date(ChampDate* champ, const QString& date) {
    if (champ == nullptr) return;
    champ->setSelectedSection(QDateTimeEdit::YearSection);
    for (const QChar c : date) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent touche(type, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(champ, &touche);
        }
    }
}

std::optional<std::int64_t> premier(moteur::bd::Connexion& conn, const char* sql) { return conn.valeur(sql).entier_opt(); }

std::optional<std::int64_t> facture_emise(moteur::bd::Connexion& conn) {
    return premier(conn, "SELECT id FROM facture WHERE statut='emise' AND type_doc='facture' ORDER BY id LIMIT 1");
}

bool capturer_dates(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::optional<std::int64_t> fid = facture_emise(conn);
    if (!fid) return false;
    bool ok = true;
    {
        QWidget apercu;
        app::apercu::DialoguePaiement d(conn, *fid, &apercu);
        taper_date(d.dt, QStringLiteral("2026-02-31"));
        d.adjustSize();
        ok = captures::enregistrer(d, dossier / "saisies_paiement_date.png", d.sizeHint()) && ok;
    }
    {
        app::fiches::DialogueDepense d(conn, premier(conn, "SELECT MIN(id) FROM depense"));
        taper_date(d.findChild<ChampDate*>(QStringLiteral("date")), QStringLiteral("2026-04-31"));
        ok = captures::enregistrer_ouverte(d, dossier / "saisies_depense_date.png") && ok;
    }
    {
        app::rapports::DialogueRapport d;
        taper_date(d.debut(), QStringLiteral("2026-13-05"));
        ok = captures::enregistrer(d, dossier / "saisies_rapport_date.png", d.sizeHint().expandedTo(QSize(420, 0))) && ok;
    }
    return ok;
}

// A draft whose price is typed past four decimals and whose due date names
// no day: both kept as typed, each said.
bool capturer_editeur(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    app::editeur::EditeurFacture e(conn, premier(conn, "SELECT MIN(id) FROM facture WHERE statut='brouillon'"));
    if (e.table->rowCount() > 0 && e.table->item(0, 3) != nullptr) e.table->item(0, 3)->setText(QStringLiteral("19,99555"));
    taper_date(e.date_ech, QStringLiteral("2026-13-05"));
    return captures::enregistrer(e, dossier / "saisies_editeur_ligne.png", QSize(captures::LARGEUR, 980));
}

// A dialog an action runs, filled by `remplir`, shown and accepted once: the
// box its refusal asks, over it, is saved; when it comes back, it is saved
// to `revenu` (when one is given) and cancelled.
class RefusPuisRetour : public captures::BoitesCapturees {
public:
    RefusPuisRetour(const fs::path& boite, std::function<void(QDialog&)> remplir, fs::path revenu = {},
                    Reponse reponse = captures::repondre_oui)
        : BoitesCapturees({boite}, std::move(reponse)), remplir_(std::move(remplir)), revenu_(std::move(revenu)) {
        ecran_entier = true;
    }
    int executer(QDialog& dialogue) override {
        if (passes_++ > 0) {
            revenu_ok_ = revenu_.empty() || captures::enregistrer(dialogue, revenu_, dialogue.sizeHint());
            return QDialog::Rejected;
        }
        remplir_(dialogue);
        dialogue.show();
        captures::laisser_peindre();
        return QDialog::Accepted;
    }
    bool ok() const { return BoitesCapturees::ok() && revenu_ok_ && passes_ > (revenu_.empty() ? 0 : 1); }

private:
    std::function<void(QDialog&)> remplir_;
    fs::path revenu_;
    int passes_ = 0;
    bool revenu_ok_ = true;
};

// The payment dialog accepted with more than the balance: the question it
// asks, over it, is saved; then "Corriger le montant" and the dialog closed.
bool capturer_depassement(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::optional<std::int64_t> fid = facture_emise(conn);
    if (!fid) return false;
    RefusPuisRetour boites(
        dossier / "saisies_paiement_depassement.png",
        [](QDialog& d) { dynamic_cast<app::apercu::DialoguePaiement&>(d).montant->setText(QStringLiteral("20000,00")); },
        {}, [](const app::Boite& b) { return b.position(QMessageBox::No); });
    const bool rien = !app::apercu::marquer_payee(nullptr, conn, *fid);
    return rien && boites.ok();
}

// The regime dialog's TPS rate typed as a word: the refusal over the
// settings, then the dialog as it comes back, the word still in its field.
bool capturer_regime(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::parametres::DialogueParametres parametres(source, nullptr, QStringLiteral("taxes"));
    parametres.resize(captures::TAILLE_PARAMETRES);
    parametres.show();
    captures::laisser_peindre();
    RefusPuisRetour boites(
        dossier / "saisies_regime_taux.png",
        [](QDialog& d) {
            if (auto* taux = d.findChild<QLineEdit*>(QStringLiteral("t_tps"))) taux->setText(QStringLiteral("cinq"));
        },
        dossier / "saisies_regime_revenu.png");
    parametres._changer_regime();
    return boites.ok();
}

// The Taxes page's alarm typed as a word, saved: the refusal over the page.
bool capturer_alarme(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::parametres::DialogueParametres parametres(source, nullptr, QStringLiteral("taxes"));
    app::construire_pages_differees(parametres);
    parametres.alerte_montant->setText(QStringLiteral("vingt mille"));
    bool ok = captures::enregistrer(parametres, dossier / "saisies_taxes_alarme.png", captures::TAILLE_PARAMETRES);
    captures::BoitesCapturees boites({dossier / "saisies_taxes_alarme_refus.png"}, captures::repondre_oui);
    boites.ecran_entier = true;
    parametres._sauver_taxes();
    return boites.ok() && ok;
}

// The invoices' period with an end that does not exist, then « Appliquer »:
// the list as it stays, the line under the field, and the refusal over it.
bool capturer_periode(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    auto* factures = fenetre.findChild<app::onglets::OngletFactures*>();
    if (factures == nullptr) return false;
    taper_date(factures->f_au(), QStringLiteral("2026-02-31"));
    bool ok = captures::enregistrer(fenetre, dossier / "saisies_liste_periode.png");
    captures::BoitesCapturees boites({dossier / "saisies_liste_periode_refus.png"}, captures::repondre_oui);
    boites.ecran_entier = true;
    for (QPushButton* b : factures->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Appl&iquer")) b->click();
    }
    return boites.ok() && ok;
}

const captures::Inscription dates{{"saisies_dates", captures::Compagnie::demonstration, capturer_dates}};
const captures::Inscription editeur{{"saisies_editeur", captures::Compagnie::demonstration, capturer_editeur}};
const captures::Inscription depassement{{"saisies_depassement", captures::Compagnie::demonstration, capturer_depassement}};
const captures::Inscription regime{{"saisies_regime", captures::Compagnie::demonstration, capturer_regime}};
const captures::Inscription alarme{{"saisies_alarme", captures::Compagnie::demonstration, capturer_alarme}};
const captures::Inscription periode{{"saisies_periode", captures::Compagnie::demonstration, capturer_periode}};

}  // namespace
