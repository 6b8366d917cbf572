// Captures of what was typed and refused, on the demonstration company: a
// day that does not exist kept in the payment dialog, the expense card and
// the accountant's report dialog with the line under it that says why; the
// editor with a price too fine kept in its cell and its line named; and the
// question a payment past the balance asks, over its dialog.

#include "boites.h"
#include "commun.h"

#include "app/apercu/paiement.h"
#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_depense.h"
#include "app/rapports/dialogue_rapport.h"

#include "moteur/stockage/migrations_moteur.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include <filesystem>
#include <optional>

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

// The payment dialog accepted with more than the balance: the question it
// asks, over it, is saved; then "Corriger le montant" and the dialog closed.
class PaiementTropGrand : public captures::BoitesCapturees {
public:
    explicit PaiementTropGrand(const fs::path& fichier)
        : BoitesCapturees({fichier}, [](const app::Boite& b) { return b.position(QMessageBox::No); }) {
        ecran_entier = true;
    }
    int executer(QDialog& dialogue) override {
        if (passes_++ > 0) return QDialog::Rejected;
        auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(dialogue);
        p.montant->setText(QStringLiteral("20000,00"));
        p.show();
        captures::laisser_peindre();
        return QDialog::Accepted;
    }

private:
    int passes_ = 0;
};

bool capturer_depassement(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::optional<std::int64_t> fid = facture_emise(conn);
    if (!fid) return false;
    PaiementTropGrand boites(dossier / "saisies_paiement_depassement.png");
    const bool rien = !app::apercu::marquer_payee(nullptr, conn, *fid);
    return rien && boites.ok();
}

const captures::Inscription dates{{"saisies_dates", captures::Compagnie::demonstration, capturer_dates}};
const captures::Inscription editeur{{"saisies_editeur", captures::Compagnie::demonstration, capturer_editeur}};
const captures::Inscription depassement{{"saisies_depassement", captures::Compagnie::demonstration, capturer_depassement}};

}  // namespace
