// On a real X server with no window manager, where nothing gives the
// activation back but the program itself: once the please-wait box goes,
// the window that was active before it is active again, its field focused,
// and the keys go on working there, a print from the preview included.

#include "support/clavier.h"
#include "support/fenetre_test.h"
#include "support/societe_exemple.h"

#include "app/apercu/apercu_facture.h"
#include "app/commun/patience.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/documents/factures.h"
#include "moteur/plateforme/impression.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace test::clavier;

// Whether `fenetre` gets the keys: the program's active window (not only
// the one the system focused, which it learns a moment later), a field of
// it focused. Waits for it as long as a window takes to come.
bool au_clavier(const QWidget& fenetre) {
    return QTest::qWaitFor([&] {
        const QWidget* champ = QApplication::focusWidget();
        return QApplication::activeWindow() == &fenetre && champ != nullptr && champ->window() == &fenetre;
    });
}

// Shown and made active by the system, as a window manager would.
bool rendre_active(QWidget& fenetre) {
    fenetre.show();
    if (!QTest::qWaitForWindowExposed(&fenetre)) return false;
    fenetre.activateWindow();
    return au_clavier(fenetre);
}

namespace impression = moteur::plateforme::impression;

// The please-wait box while one is shown, else nullptr.
QWidget* boite_d_attente() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("patience") && w->isVisible()) return w;
    }
    return nullptr;
}

// A print system whose queue takes a moment over the job: while the program
// waits on it, the please-wait box shows, and takes the activation as a
// window manager gives it to a new window.
class FileLente : public impression::SystemeImpression {
public:
    FileLente() { impression::installer_systeme(this); }
    ~FileLente() override { impression::installer_systeme(nullptr); }
    FileLente(const FileLente&) = delete;
    FileLente& operator=(const FileLente&) = delete;

    std::optional<std::string> file_de(const QPrinter&) override { return std::string("Bureau"); }
    std::optional<std::vector<impression::Travail>> travaux(const std::string&) override {
        using impression::EtatTravail;
        if (questions_++ == 0) return std::vector<impression::Travail>{};
        return std::vector<impression::Travail>{{1, boite_vue ? EtatTravail::termine : EtatTravail::en_cours, {}}};
    }
    std::optional<impression::EtatFile> etat_file(const std::string&) override { return impression::EtatFile{}; }
    void attendre(std::chrono::milliseconds) override {
        if (boite_vue) return;
        boite_vue = QTest::qWaitFor([] { return boite_d_attente() != nullptr; });
        if (!boite_vue) return;
        QWidget* boite = boite_d_attente();
        boite->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([boite] { return QApplication::activeWindow() == boite; }));
    }

    bool boite_vue = false;

private:
    int questions_ = 0;
};

class ActivationRendue : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "ce test veut un vrai serveur X";
        test::entreprise_inscrite_quebec(base());
    }
};

// The box, shown at once and given the activation as a window manager gives
// it to a new window, hands it back to the window and field it came from:
// the same for every use, each going through the one indicator.
TEST_F(ActivationRendue, LaBoiteDAttenteRendLActivationEtLeFocus) {
    for (const bool annulable : {false, true}) {
        SCOPED_TRACE(annulable ? "annulable" : "simple");
        QDialog fenetre;
        auto* premier = new QLineEdit(&fenetre);
        auto* second = new QLineEdit(&fenetre);
        auto* colonne = new QVBoxLayout(&fenetre);
        colonne->addWidget(premier);
        colonne->addWidget(second);
        ASSERT_TRUE(rendre_active(fenetre));
        second->setFocus(Qt::OtherFocusReason);
        app::style::Patience patience(&fenetre, QStringLiteral("Un instant…"), 0);
        if (annulable) patience.annulable();
        patience.executer([&] {
            ASSERT_NE(patience.boite(), nullptr);
            patience.boite()->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == patience.boite(); }));
        });
        EXPECT_TRUE(au_clavier(fenetre)) << "aucune fenêtre active après la boîte";
        EXPECT_EQ(QApplication::focusWidget(), second) << focus_decrit();
        // The keys reach the field again.
        touche(Qt::Key_A);
        EXPECT_EQ(second->text(), QStringLiteral("a"));
    }
}

// Alt+I in the preview prints (the printer's box answered, the job followed
// under the please-wait box), twice: the preview is active again after each
// print, its field focused, and its keys work.
TEST_F(ActivationRendue, ApresUneImpressionLApercuGardeLeClavier) {
    const std::int64_t id = moteur::factures::creer_brouillon(base(), client("Roy"), "facture");
    moteur::factures::ajouter_ligne(base(), id, "Pose de plancher", moteur::Decimal(2), moteur::Decimal(40));
    moteur::factures::finaliser(base(), id, std::string("2026-06-10"));
    base().commit();
    app::apercu::ApercuFacture apercu(base(), id);
    ASSERT_TRUE(rendre_active(apercu));
    QWidget* champ = QApplication::focusWidget();
    for (int fois = 1; fois <= 2; ++fois) {
        SCOPED_TRACE(fois);
        const std::filesystem::path pdf = chemin("impression-" + std::to_string(fois) + ".pdf");
        test::DemandesScriptees s;
        s.imprimer_vers(QString::fromStdString(pdf.string()));
        FileLente file;
        alt('i');
        EXPECT_FALSE(s.reste_des_reponses());
        EXPECT_TRUE(file.boite_vue) << "la boîte d'attente ne s'est pas montrée";
        EXPECT_TRUE(std::filesystem::exists(pdf));
        EXPECT_TRUE(au_clavier(apercu)) << "l'aperçu n'a plus le clavier";
        EXPECT_EQ(QApplication::focusWidget(), champ) << focus_decrit();
    }
}

// Reaching the Taxes page of a registered company with Ctrl+Tab leaves the
// settings active, a field focused.
TEST_F(ActivationRendue, LaPageDesTaxesGardeLesParametresActifs) {
    base().commit();
    app::parametres::DialogueParametres parametres(*source);
    ASSERT_TRUE(rendre_active(parametres));
    touche(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(parametres.onglets->currentIndex(), 1);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(au_clavier(parametres));
}

}  // namespace
