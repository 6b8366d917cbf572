// The unsaved-changes guard of the record editors: snapshot, the three
// answers, every way of closing, the saved mark.

#include "app/commun/gestion.h"

#include "app/commun/widgets_dates.h"

#include "support/demandes_scriptees.h"
#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/stockage/chemins.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <stdexcept>

namespace {

using app::gestion::Reponse;

// A small record editor following the protocol: fields, buttons, the
// opening snapshot, a save whose outcome the test decides.
class Editeur : public QDialog {
public:
    // The fields get their values before any snapshot exists, so "Tremblay" is the starting value
    // and not a change. The button row is given sauver as its save, through a lambda holding this,
    // which is why a click or an answer ends up in the counter below.
    Editeur() {
        auto* forme = new QFormLayout(this);
        nom = new QLineEdit(this);
        nom->setObjectName(QStringLiteral("nom"));
        notes = new QTextEdit(this);
        mode = new QComboBox(this);
        // Entries 0 and 2 share a text on purpose: moving between them changes the index but not
        // what the user reads.
        mode->addItems({QStringLiteral("Courrier"), QStringLiteral("Ramassage"), QStringLiteral("Courrier")});
        actif = new QCheckBox(this);
        jours = new QSpinBox(this);
        date = new app::widgets_dates::ChampDate(QDate(2026, 5, 10), this);
        for (QWidget* w : std::initializer_list<QWidget*>{nom, notes, mode, actif, jours, date}) forme->addRow(w);
        boutons = app::gestion::boutons_sauver_sortir(this, [this] { return sauver(); });
        forme->addRow(boutons);
        forme->addRow(app::gestion::lbl_statut(this));
        nom->setText(QStringLiteral("Tremblay"));  // loading
    }

    // Counts the call before anything else, so a refused or throwing save is counted too. A
    // comportement replaces the whole save, including the saved mark; without one the editor is
    // marked saved and the save succeeds.
    bool sauver() {
        ++sauvegardes;
        if (comportement) return comportement();
        app::gestion::marquer_sauve(this);
        return true;
    }
    // Compares the text without its & mnemonic marks, and gives nullptr when no button matches.
    QPushButton* bouton(const QString& texte) {
        for (QAbstractButton* b : boutons->buttons()) {
            if (QString(b->text()).remove(QLatin1Char('&')) == texte) return qobject_cast<QPushButton*>(b);
        }
        return nullptr;
    }
    // The snapshot comes after the constructor has loaded the fields; what a test changes later is
    // compared with it. Calling show() alone leaves the editor unwatched.
    void ouvrir() {
        show();
        app::gestion::surveiller_modifications(this);
    }

    // The widgets are public so that tests can edit them directly; the dialog is their Qt parent
    // and deletes them.
    QLineEdit* nom;
    QTextEdit* notes;
    QComboBox* mode;
    QCheckBox* actif;
    QSpinBox* jours;
    app::widgets_dates::ChampDate* date;
    QDialogButtonBox* boutons;
    int sauvegardes = 0;
    // Empty for a normal save. Otherwise its result is the save's result, and whatever it throws
    // leaves sauver.
    std::function<bool()> comportement;
};

class Garde : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        // The seconds are there to be dropped: 14:05:33 must appear as "14:05" in the status line.
        moteur::horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(14, 5, 33)));
    }
    // The editors live on the stack and are shown without exec(), so closing merely hides them and
    // visibility tells whether they closed.
    static bool ouvert(const Editeur& e) { return e.isVisible(); }
};

TEST_F(Garde, LeStatutEtLesBoutons) {
    Editeur e;
    QLabel* statut = app::gestion::lbl_statut(&e);
    ASSERT_NE(statut, nullptr);
    EXPECT_TRUE(statut->text().isEmpty());
    EXPECT_EQ(statut->styleSheet(), QStringLiteral("color:#067647;font-weight:600"));
    ASSERT_NE(e.bouton(QStringLiteral("Enregistrer")), nullptr);
    EXPECT_EQ(e.bouton(QStringLiteral("Enregistrer"))->property("classe").toString(), QStringLiteral("primaire"));
    // An action role makes the button box emit neither accepted() nor rejected(), so saving does
    // not close the window by itself.
    EXPECT_EQ(e.boutons->buttonRole(e.bouton(QStringLiteral("Enregistrer"))), QDialogButtonBox::ActionRole);
    EXPECT_EQ(e.boutons->buttonRole(e.bouton(QStringLiteral("Fermer"))), QDialogButtonBox::RejectRole);
}

TEST_F(Garde, EnregistrerSauveResteOuvertEtMarqueLHeure) {
    test::DemandesScriptees script;
    Editeur e;
    e.ouvrir();
    e.nom->setText(QStringLiteral("Gagnon"));
    // The click runs sauver, which marks the editor saved with "Gagnon" in it. That value becomes
    // the new reference, which is why Fermer then closes without a question.
    e.bouton(QStringLiteral("Enregistrer"))->click();
    EXPECT_EQ(e.sauvegardes, 1);
    EXPECT_TRUE(ouvert(e));
    EXPECT_EQ(app::gestion::lbl_statut(&e)->text(), QStringLiteral("Sauvegardé ✓ 14:05"));
    // Saved: closing asks nothing.
    e.bouton(QStringLiteral("Fermer"))->click();
    EXPECT_FALSE(ouvert(e));
    // Fermer carries the reject role, yet the dialog must end as Accepted.
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_TRUE(script.posees().empty());
}

TEST_F(Garde, ChangerPuisRemettreNeDemandeRien) {
    test::DemandesScriptees script;
    Editeur e;
    e.ouvrir();
    // Two fields leave their starting values and come back: nom from "Tremblay" to "Gagnon" and
    // back, jours from 0 to 30 and back. Only the comparison with the snapshot counts, not the
    // fact that something was edited.
    e.nom->setText(QStringLiteral("Gagnon"));
    e.jours->setValue(30);
    e.nom->setText(QStringLiteral("Tremblay"));
    e.jours->setValue(0);
    EXPECT_TRUE(app::gestion::confirmer_fermeture(&e, [] { return true; }));
    EXPECT_TRUE(script.posees().empty());
}

TEST_F(Garde, UnComboSurUneAutreEntreeDeMemeTexteNeCompteSPas) {
    test::DemandesScriptees script;
    Editeur e;
    e.ouvrir();
    // From index 0 to index 2, both "Courrier": the text decides, not the index.
    e.mode->setCurrentIndex(2);
    EXPECT_TRUE(app::gestion::confirmer_fermeture(&e, [] { return true; }));
    EXPECT_TRUE(script.posees().empty());
}

TEST_F(Garde, ChaqueSorteDeChampCompte) {
    // One change per case, each to a different kind of field. The last adds a line edit to the
    // dialog, which owns it: a field that was not there at the snapshot counts as a change even
    // though it is empty.
    const std::vector<std::pair<const char*, std::function<void(Editeur&)>>> changements = {
        {"ligne", [](Editeur& e) { e.nom->setText(QStringLiteral("Gagnon")); }},
        {"texte", [](Editeur& e) { e.notes->setPlainText(QStringLiteral("Quai 3")); }},
        {"combo", [](Editeur& e) { e.mode->setCurrentIndex(1); }},
        {"case", [](Editeur& e) { e.actif->setChecked(true); }},
        {"nombre", [](Editeur& e) { e.jours->setValue(15); }},
        {"date", [](Editeur& e) { e.date->setDate(QDate(2026, 6, 1)); }},
        {"champ ajouté", [](Editeur& e) { new QLineEdit(&e); }},
    };
    // A fresh script and editor for each case, so a box left by one cannot satisfy the next.
    for (const auto& [nom, changer] : changements) {
        test::DemandesScriptees script;
        script.cliquer(QStringLiteral("Annuler"));
        Editeur e;
        e.ouvrir();
        changer(e);
        // The save given here would succeed, so the refusal to close comes from the Annuler
        // answer.
        EXPECT_FALSE(app::gestion::confirmer_fermeture(&e, [] { return true; })) << nom;
        EXPECT_EQ(script.boites().size(), 1u) << nom;
    }
}

TEST_F(Garde, LaQuestion) {
    test::DemandesScriptees script;
    script.cliquer(QStringLiteral("Annuler"));
    Editeur e;
    EXPECT_EQ(app::gestion::_demander_sauver(&e), Reponse::annuler);
    const app::Boite b = script.boite_no(0);
    EXPECT_EQ(b.parent, &e);
    EXPECT_EQ(b.icone, QMessageBox::Question);
    EXPECT_EQ(b.titre, QStringLiteral("Modifications non enregistrées"));
    EXPECT_EQ(b.texte, QStringLiteral("Vous avez changé quelque chose sans l'enregistrer.\n\n"
                                      "Voulez-vous enregistrer avant de fermer?"));
    ASSERT_EQ(b.boutons.size(), 3u);
    EXPECT_EQ(b.boutons[0].texte, QStringLiteral("Enregistrer"));
    EXPECT_EQ(b.boutons[0].role, QMessageBox::AcceptRole);
    EXPECT_EQ(b.boutons[1].texte, QStringLiteral("Ne pas enregistrer"));
    EXPECT_EQ(b.boutons[1].role, QMessageBox::DestructiveRole);
    EXPECT_EQ(b.boutons[2].texte, QStringLiteral("Annuler"));
    EXPECT_EQ(b.boutons[2].role, QMessageBox::RejectRole);
    // Enter chooses Enregistrer, button 0, and Escape chooses Annuler, button 2; a box dismissed
    // by reflex thus loses nothing.
    EXPECT_EQ(b.defaut, 0);
    EXPECT_EQ(b.bouton_echappement(), 2);
}

TEST_F(Garde, LaQuestionGardeSonTexteContreSonIcone) {
    // The box as the door builds it, laid out: its text stands beside the
    // icon, at least 340 pixels wide so the three buttons stay whole.
    test::DemandesScriptees script;
    script.cliquer(QStringLiteral("Annuler"));
    Editeur e;
    // This call serves to record the box in the script; the real QMessageBox is then filled from
    // that record.
    app::gestion::_demander_sauver(&e);
    QMessageBox boite;
    app::garnir_boite(boite, script.boite_no(0));
    boite.show();
    // The geometries below mean something only once the pending layout events have run.
    QApplication::processEvents();
    // These object names are Qt's own, not the application's. Should Qt rename them, the
    // assertions stop the test before a null pointer is used.
    const auto* icone = boite.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    const auto* texte = boite.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(icone, nullptr);
    ASSERT_NE(texte, nullptr);
    EXPECT_LT(texte->geometry().left() - icone->geometry().right(), 40);
    EXPECT_GE(texte->width(), 340);
    for (const QAbstractButton* b : boite.buttons()) {
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
}

// Every way of closing a changed editor, with every answer.
struct CasFermeture {
    // Labels the case in every failure message, as all cases run in one loop.
    const char* nom;
    std::function<void(Editeur&)> fermer;
    std::function<void(test::DemandesScriptees&)> repondre;
    // Whether the window must be closed after the answer. If not, resultat is not looked at and
    // the typed text must still be there.
    bool ferme;
    int sauvegardes;
    QDialog::DialogCode resultat;  // when it closed
};

TEST_F(Garde, LesTroisReponsesSurChaqueFaconDeFermer) {
    const auto sortir = [](Editeur& e) { e.bouton(QStringLiteral("Fermer"))->click(); };
    const auto croix = [](Editeur& e) { e.close(); };
    const auto echap = [](Editeur& e) { QTest::keyClick(&e, Qt::Key_Escape); };
    // The key goes to the line edit rather than the dialog, and must climb to the dialog and meet
    // the same guard.
    const auto echap_dans_un_champ = [](Editeur& e) { QTest::keyClick(e.nom, Qt::Key_Escape); };
    const auto annuler = [](test::DemandesScriptees& s) { s.cliquer(QStringLiteral("Annuler")); };
    const auto fermer_la_boite = [](test::DemandesScriptees& s) { s.echapper(); };
    const auto ignorer = [](test::DemandesScriptees& s) { s.cliquer(QStringLiteral("Ne pas enregistrer")); };
    const auto enregistrer = [](test::DemandesScriptees& s) { s.cliquer(QStringLiteral("Enregistrer")); };

    // The result tells how the window was closed, not whether it was saved: Fermer gives Accepted
    // even after "Ne pas enregistrer", while the cross gives Rejected even after a successful
    // save. A save is expected only for the answer "Enregistrer".
    const std::vector<CasFermeture> cas = {
        {"Sortir, Annuler", sortir, annuler, false, 0, QDialog::Rejected},
        {"Sortir, boîte fermée", sortir, fermer_la_boite, false, 0, QDialog::Rejected},
        {"Sortir, Ne pas enregistrer", sortir, ignorer, true, 0, QDialog::Accepted},
        {"Sortir, Enregistrer", sortir, enregistrer, true, 1, QDialog::Accepted},
        {"croix, Annuler", croix, annuler, false, 0, QDialog::Rejected},
        {"croix, Ne pas enregistrer", croix, ignorer, true, 0, QDialog::Rejected},
        {"croix, Enregistrer", croix, enregistrer, true, 1, QDialog::Rejected},
        {"Échap, Annuler", echap, annuler, false, 0, QDialog::Rejected},
        {"Échap, Ne pas enregistrer", echap, ignorer, true, 0, QDialog::Rejected},
        {"Échap dans un champ, Annuler", echap_dans_un_champ, annuler, false, 0, QDialog::Rejected},
        {"Échap dans un champ, Enregistrer", echap_dans_un_champ, enregistrer, true, 1, QDialog::Rejected},
    };
    for (const CasFermeture& c : cas) {
        test::DemandesScriptees script;
        // The answer is queued first, because the question is put and answered inside the call to
        // fermer.
        c.repondre(script);
        Editeur e;
        e.ouvrir();
        // Without this change there would be no question, and the queued answer would go unused.
        e.nom->setText(QStringLiteral("Gagnon"));
        c.fermer(e);
        EXPECT_EQ(script.boites().size(), 1u) << c.nom;
        EXPECT_EQ(ouvert(e), !c.ferme) << c.nom;
        EXPECT_EQ(e.sauvegardes, c.sauvegardes) << c.nom;
        if (c.ferme) {
            EXPECT_EQ(e.result(), c.resultat) << c.nom;
        } else {
            EXPECT_EQ(e.nom->text(), QStringLiteral("Gagnon")) << c.nom;
        }
    }
}

TEST_F(Garde, SansChangementSortirAccepteEtLaCroixOuEchapRejettent) {
    // One script serves all three closings, so the single check after the loop covers each of
    // them.
    test::DemandesScriptees script;
    const std::vector<std::pair<std::function<void(Editeur&)>, QDialog::DialogCode>> cas = {
        {[](Editeur& e) { e.bouton(QStringLiteral("Fermer"))->click(); }, QDialog::Accepted},
        {[](Editeur& e) { e.close(); }, QDialog::Rejected},
        {[](Editeur& e) { QTest::keyClick(&e, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const auto& [fermer, resultat] : cas) {
        Editeur e;
        e.ouvrir();
        fermer(e);
        EXPECT_FALSE(ouvert(e));
        EXPECT_EQ(e.result(), resultat);
    }
    EXPECT_TRUE(script.posees().empty());
}

TEST_F(Garde, UneSauvegardeRefuseeGardeLaFenetreEtRedemandeEnsuite) {
    test::DemandesScriptees script;
    // Answers are used in order: the first close tries to save and is refused, the second gives up
    // the changes.
    script.cliquer(QStringLiteral("Enregistrer")).cliquer(QStringLiteral("Ne pas enregistrer"));
    Editeur e;
    e.ouvrir();
    e.comportement = [] { return false; };  // a required field is empty: refused
    e.nom->setText(QString());
    e.close();
    EXPECT_TRUE(ouvert(e));
    EXPECT_EQ(e.sauvegardes, 1);
    EXPECT_EQ(e.nom->text(), QString());
    // A refused save must leave the reference untouched, so the emptied name still differs from
    // "Tremblay" and the question returns. The count stays at one because this answer does not
    // save.
    e.close();
    EXPECT_FALSE(ouvert(e));
    EXPECT_EQ(script.boites().size(), 2u);
}

TEST_F(Garde, UneSauvegardeQuiPlanteGardeLaFenetreEtVaAuFiletDErreurs) {
    test::DemandesScriptees script;
    // The Ok is for the error box that follows the question.
    script.cliquer(QStringLiteral("Enregistrer")).cliquer(QMessageBox::Ok);
    Editeur e;
    e.ouvrir();
    // The exception starts in sauver, beneath a button click. It must be caught on the way,
    // reported and logged, with the window left open.
    e.comportement = []() -> bool { throw moteur::ErreurBD("database is locked"); };
    e.nom->setText(QStringLiteral("Gagnon"));
    e.bouton(QStringLiteral("Fermer"))->click();

    EXPECT_TRUE(ouvert(e));
    // An assertion rather than an expectation, since the next lines read box 1.
    ASSERT_EQ(script.boites().size(), 2u);
    EXPECT_EQ(script.boite_no(1).titre, QStringLiteral("Zelo — pépin imprévu"));
    EXPECT_TRUE(script.boite_no(1).texte.endsWith(QStringLiteral("database is locked")));
    // The log must name the exception's type as well as its message.
    const std::string journal = test::lire_fichier(moteur::chemins::dossier_donnees() / "erreurs.log");
    EXPECT_NE(journal.find("moteur::ErreurBD: database is locked"), std::string::npos);
}

TEST_F(Garde, UneFenetreNonSurveilleeFermeSansQuestion) {
    test::DemandesScriptees script;
    Editeur e;
    // Shown without ouvrir, so no snapshot is taken and there is nothing to compare the change
    // with.
    e.show();
    e.nom->setText(QStringLiteral("Gagnon"));
    e.close();
    EXPECT_FALSE(ouvert(e));
    EXPECT_TRUE(script.posees().empty());
    EXPECT_FALSE(app::gestion::_instantane(&e).has_value());
    // Marked saved, it stays unwatched.
    app::gestion::marquer_sauve(&e);
    // Marking as saved renews the snapshot of a watched window; it must not start watching one
    // that was not.
    EXPECT_FALSE(app::gestion::_instantane(&e).has_value());
}

TEST_F(Garde, UnTestDeModificationEnPlusProtegeCeQuiNEstPasUnChamp) {
    test::DemandesScriptees script;
    script.cliquer(QStringLiteral("Annuler")).cliquer(QStringLiteral("Ne pas enregistrer"));
    bool grille_modifiee = false;
    Editeur e;
    e.show();
    // The extra test is consulted at each closing, and it reads the variable by reference, so
    // flipping grille_modifiee later is enough to make the window count as changed although its
    // fields are the same.
    app::gestion::surveiller_modifications(&e, [&grille_modifiee] { return grille_modifiee; });
    e.close();
    EXPECT_FALSE(ouvert(e));  // nothing changed
    // Showing the window again does not take a new snapshot or drop the extra test; the watch set
    // up earlier still holds.
    e.show();
    grille_modifiee = true;
    e.close();
    EXPECT_TRUE(ouvert(e));  // Annuler
    e.close();
    EXPECT_FALSE(ouvert(e));  // Ne pas enregistrer
    EXPECT_EQ(script.boites().size(), 2u);
}

TEST_F(Garde, PlusieursRangeesDeBoutons) {
    test::DemandesScriptees script;
    script.cliquer(QStringLiteral("Enregistrer")).cliquer(QStringLiteral("Enregistrer"));
    QDialog dlg;
    auto* champ = new QLineEdit(&dlg);
    int page1 = 0;
    int page2 = 0;
    // Each save counts its call and always succeeds, but does not call marquer_sauve. The window
    // therefore still counts as changed afterwards, which the second closing relies on.
    QDialogButtonBox* rangee1 = app::gestion::boutons_sauver_sortir(&dlg, [&] { return ++page1 > 0; });
    QLabel* statut1 = app::gestion::lbl_statut(&dlg);
    app::gestion::boutons_sauver_sortir(&dlg, [&] { return ++page2 > 0; });
    // Each button row comes with its own status label, so adding a row changes which label the
    // window gives.
    EXPECT_NE(app::gestion::lbl_statut(&dlg), statut1);

    dlg.show();
    app::gestion::surveiller_modifications(&dlg);
    champ->setText(QStringLiteral("x"));
    for (QAbstractButton* b : rangee1->buttons()) {
        // Fermer in the first row must run that row's own save, page1, although another row was
        // added later.
        if (QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("Fermer")) b->click();
    }
    EXPECT_EQ(page1, 1);
    EXPECT_EQ(page2, 0);
    // The field still holds "x" and nothing was marked saved, so closing asks again and uses the
    // second queued answer.
    dlg.show();
    dlg.close();  // the close button uses the last row's save
    EXPECT_EQ(page2, 1);

    // Points the window back to the first row's label; otherwise the saved mark would go to the
    // label of the last row.
    app::gestion::definir_lbl_statut(&dlg, statut1);
    app::gestion::marquer_sauve(&dlg);
    EXPECT_EQ(statut1->text(), QStringLiteral("Sauvegardé ✓ 14:05"));
}

TEST_F(Garde, MarquerSauveSansBoutonsEstUneErreurDeLAppelant) {
    QDialog dlg;
    // Without a button row there is no status label to write to, and this is reported as a
    // programming error instead of being ignored.
    EXPECT_THROW(app::gestion::marquer_sauve(&dlg), std::logic_error);
}

TEST_F(Garde, Instantane) {
    Editeur e;
    // Reads the fields directly, without watching the window.
    const app::gestion::Instantane etat = app::gestion::_etat_champs(&e);
    // The editing lines inside the spin box, the date field and nothing else
    // come as extra line entries; kinds come in table order.
    std::string genres;
    for (const auto& c : etat) genres += c.genre;
    // The three l are nom and the inner editors of jours and date; then come t for notes, c for
    // mode, x for actif, s for jours and d for date. The order is by kind, not by place in the
    // form, where the spin box comes after the check box but its inner line is listed near the
    // front.
    EXPECT_EQ(genres, "llltcxsd");
    // Among the line entries, nom comes before the inner editors, which is what makes index 0
    // dependable here.
    EXPECT_EQ(etat[0].nom, QStringLiteral("nom"));
    EXPECT_EQ(etat[0].valeur, QStringLiteral("Tremblay"));
}

}  // namespace
