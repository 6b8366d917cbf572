// Captures of the invoice editor: a new invoice as it opens, a draft filled
// with a client, catalogue lines, a comment, a delivery and notes, a draft
// for a client exempt of every tax, a draft for a client whose card names no
// province, and a draft dated before the set-up of a
// company registered without its registration date, with its preview.

#include "commun.h"

#include "app/apercu/apercu_facture.h"
#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using app::editeur::EditeurFacture;

bool capturer_neuve(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    EditeurFacture editeur(conn);
    bool ok = captures::enregistrer(editeur, dossier / "editeur_nouvelle_facture.png");
    // The delivery and the notes opened, still empty: each hint shows whole.
    editeur.cb_livraison->setChecked(true);
    editeur._basculer_notes();
    return captures::enregistrer(editeur, dossier / "editeur_livraison_et_notes_vides.png") && ok;
}

// A draft as a user fills it: the first client, four catalogue codes, a
// zero-rated line, a comment line, a delivery and both notes.
void remplir(EditeurFacture& e) {
    if (e.combo_client->count() > 1) e.combo_client->setCurrentIndex(1);
    const int quantites[] = {3, 1, 12, 2};
    for (int r = 0; r < 4; ++r) {
        auto* code = qobject_cast<QComboBox*>(e.table->cellWidget(r, 0));
        if (code == nullptr || code->count() <= 1 + r) continue;
        code->setCurrentIndex(1 + r);
        // A comment line keeps its empty quantity.
        if (!e.table->item(r, 2)->text().isEmpty()) e.table->item(r, 2)->setText(QString::number(quantites[r]));
    }
    e._changer_nature(2, "detaxee");
    e.table->item(4, 1)->setText(QStringLiteral("Déplacement en région"));
    e.table->item(4, 3)->setText(QStringLiteral("1 234,50"));
    e._ajouter_rangee(QStringLiteral("Travaux garantis un an, pièces et main-d'œuvre."), {}, {}, std::nullopt,
                      "taxable", "texte", 5);
    e.cb_livraison->setChecked(true);
    e.livre_note->setText(QStringLiteral("Purolator 1234 5678 9012"));
    e._basculer_notes(true);
    e.note_client->setPlainText(QStringLiteral("Merci de votre confiance!"));
    e.note_interne->setPlainText(QStringLiteral("Rappeler avant la livraison."));
    e.po->setText(QStringLiteral("PO-2025-117"));
}

bool capturer_brouillon(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    EditeurFacture editeur(conn);
    remplir(editeur);
    // Taller than the other captures, so the totals under the notes show.
    return captures::enregistrer(editeur, dossier / "editeur_brouillon_rempli.png", QSize(captures::LARGEUR, 980));
}

// A draft for the demonstration's client exempt of every tax: the totals
// show no tax, as its issue will charge none.
bool capturer_exonere(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    EditeurFacture editeur(conn);
    const int index = editeur.combo_client->findText(QStringLiteral("Conseil de bande Exemple"));
    if (index >= 0) editeur.combo_client->setCurrentIndex(index);
    editeur.table->item(0, 1)->setText(QStringLiteral("Remplacement du chauffe-eau"));
    editeur.table->item(0, 3)->setText(QStringLiteral("1 409,50"));
    editeur.table->item(1, 1)->setText(QStringLiteral("Vis inox (à l'unité)"));
    editeur.table->item(1, 2)->setText(QStringLiteral("40"));
    editeur.table->item(1, 3)->setText(QStringLiteral("0,335"));
    return captures::enregistrer(editeur, dossier / "editeur_client_exonere.png", QSize(captures::LARGEUR, 980));
}

// A draft for a client whose card names no province (imported from a file
// that did not say it): the line under the client says so; never committed.
bool capturer_sans_province(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    conn.executer("INSERT INTO client (nom, nom_famille, adresse) VALUES ('Roy', 'Roy', '5 rang Nord')");
    EditeurFacture editeur(conn);
    const int index = editeur.combo_client->findText(QStringLiteral("Roy"));
    if (index >= 0) editeur.combo_client->setCurrentIndex(index);
    editeur.table->item(0, 1)->setText(QStringLiteral("Entretien annuel"));
    editeur.table->item(0, 3)->setText(QStringLiteral("250"));
    const bool ok =
        captures::enregistrer(editeur, dossier / "editeur_client_sans_province.png", QSize(captures::LARGEUR, 980));
    conn.rollback();
    return ok;
}

// A client in Quebec whose card left its TVH box unticked, as an earlier
// card let it: the totals say why its draft cannot be issued instead of a
// total of three taxes, and its page the same; never committed.
bool capturer_tvh_avec_tps(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    const std::int64_t client =
        conn.executer("INSERT INTO client (nom, nom_famille, adresse, province) VALUES ('Tremblay', 'Tremblay', "
                      "'1200, rue Racine, Chicoutimi (Québec) G7H 1T1', 'QC')")
            .dernier_id;
    bool ok = false;
    {
        EditeurFacture editeur(conn);
        const int index = editeur.combo_client->findData(QVariant::fromValue<qlonglong>(client));
        if (index >= 0) editeur.combo_client->setCurrentIndex(index);
        editeur.table->item(0, 1)->setText(QStringLiteral("Réfection de la toiture"));
        editeur.table->item(0, 3)->setText(QStringLiteral("1 000"));
        ok = captures::enregistrer(editeur, dossier / "editeur_tvh_avec_tps.png", QSize(captures::LARGEUR, 980));
    }
    const std::int64_t id = moteur::factures::creer_brouillon(conn, client);
    moteur::factures::ajouter_ligne(conn, id, "Réfection de la toiture", 1, 1000);
    {
        app::apercu::ApercuFacture apercu(conn, id);
        ok = captures::enregistrer(apercu, dossier / "apercu_tvh_avec_tps.png", apercu.size()) && ok;
    }
    conn.rollback();
    return ok;
}

// A company set up today as registered, without saying since when: a draft
// dated last month shows why it cannot be issued instead of a total.
bool capturer_regime_inconnu(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    moteur::Json d = moteur::Json::object();
    d["entreprise"] = moteur::Json{{"nom_legal", "Atelier Bouleau inc."}, {"nom_commercial", "Atelier Bouleau"}};
    d["regime"] = "tps_tvq";
    d["taux_tps"] = "5";
    d["taux_tvq"] = "9,975";
    d["no_tps"] = "123456789 RT0001";
    d["no_tvq"] = "1234567890 TQ0001";
    moteur::premier_demarrage::appliquer_configuration(conn, d);
    conn.executer("INSERT INTO client (nom) VALUES ('Boulangerie Soleil')");
    conn.commit();
    EditeurFacture editeur(conn);
    const int index = editeur.combo_client->findText(QStringLiteral("Boulangerie Soleil"));
    if (index >= 0) editeur.combo_client->setCurrentIndex(index);
    editeur.table->item(0, 1)->setText(QStringLiteral("Pains et viennoiseries du mois"));
    editeur.table->item(0, 3)->setText(QStringLiteral("420"));
    editeur.date_em->setDate(moteur::horloge::aujourdhui().addMonths(-1));
    bool ok = captures::enregistrer(editeur, dossier / "editeur_regime_inconnu.png", QSize(captures::LARGEUR, 980));
    // The same draft, saved, previews with that sentence in place of its total.
    const std::int64_t id = moteur::factures::creer_brouillon(conn, editeur.combo_client->currentData().toLongLong());
    moteur::factures::ajouter_ligne(conn, id, "Pains et viennoiseries du mois", 1, 420);
    conn.executer("UPDATE facture SET date_emission=? WHERE id=?",
                  {editeur.date_em->date().toString(Qt::ISODate).toStdString(), id});
    conn.commit();
    app::apercu::ApercuFacture apercu(conn, id);
    return captures::enregistrer(apercu, dossier / "apercu_regime_inconnu.png", apercu.size()) && ok;
}

const captures::Inscription neuve{{"editeur_nouvelle_facture", captures::Compagnie::demonstration, capturer_neuve}};
const captures::Inscription brouillon{{"editeur_brouillon_rempli", captures::Compagnie::demonstration, capturer_brouillon}};
const captures::Inscription exonere{{"editeur_client_exonere", captures::Compagnie::demonstration, capturer_exonere}};
const captures::Inscription sans_province{
    {"editeur_client_sans_province", captures::Compagnie::demonstration, capturer_sans_province}};
const captures::Inscription tvh_avec_tps{{"editeur_tvh_avec_tps", captures::Compagnie::demonstration, capturer_tvh_avec_tps}};
const captures::Inscription regime_inconnu{{"editeur_regime_inconnu", captures::Compagnie::neuve, capturer_regime_inconnu}};

}  // namespace
