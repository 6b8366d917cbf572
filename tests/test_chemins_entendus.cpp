// What a screen reader hears, and a braille line shows, of a path in a box:
// the path itself. On screen a path carries invisible marks that let it
// wrap only after a separator; none of them reaches the reader.

#include "support/fenetre_test.h"
#include "support/noms_entendus.h"

#include "app/commun/chemin_affiche.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/probleme/probleme.h"
#include "app/rapports/dialogue_rapport.h"
#include "app/rapports/paquet.h"

#include "moteur/rapports/paquet_comptable.h"
#include "moteur/securite/reglages_sauvegarde.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <memory>

namespace {

namespace fs = std::filesystem;
namespace sv = moteur::sauvegarde;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

bool porte_des_marques(const QString& t) { return t.contains(QChar(0x2060)) || t.contains(QChar(0x200B)); }

// What the reader's tree of `fenetre`, shown, gives: no mark anywhere, and
// `chemin` whole in one of its texts.
void entendu_tel_quel(QWidget& fenetre, const QString& chemin) {
    fenetre.show();
    QApplication::processEvents();
    const QStringList textes = test::noms::textes_entendus(fenetre);
    bool present = false;
    for (const QString& t : textes) {
        EXPECT_FALSE(porte_des_marques(t)) << t.toStdString();
        present = present || t.contains(chemin);
    }
    EXPECT_TRUE(present) << chemin.toStdString() << " absent de :\n" << textes.join(QLatin1Char('\n')).toStdString();
}

// The box the program asked for, as the toolkit shows it.
void boite_entendue(const app::Boite& b, const QString& chemin) {
    SCOPED_TRACE(b.titre.toStdString());
    EXPECT_TRUE(porte_des_marques(b.texte + b.texte_informatif)) << "le chemin ne se coupe plus à l'écran";
    QMessageBox mb;
    app::garnir_boite(mb, b);
    entendu_tel_quel(mb, chemin);
}

// A path of letters, accents (whole or combining), spaces, hyphens,
// pictographs and both separators.
QString chemin_au_hasard(QRandomGenerator& hasard) {
    static const QStringList morceaux{QStringLiteral("a"),      QStringLiteral("Z"), QStringLiteral("é"),
                                      QStringLiteral("e\u0301"), QStringLiteral(" "), QStringLiteral("-"),
                                      QStringLiteral("/"),      QStringLiteral("\\"), QStringLiteral("."),
                                      QStringLiteral("'"),      QStringLiteral("7"), QStringLiteral("👩‍👧"),
                                      QStringLiteral("«"),      QStringLiteral("&"), QStringLiteral("Œ")};
    QString chemin;
    const int n = static_cast<int>(hasard.bounded(1, 40));
    for (int i = 0; i < n; ++i) chemin += morceaux.at(static_cast<qsizetype>(hasard.bounded(morceaux.size())));
    return chemin;
}

int nombre_de_grains() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ZELO_GRAINS", &ok);
    return ok && n > 0 ? n : 300;
}

}  // namespace

// Any path shown with its marks reads back as the path; a label showing it
// is heard as the path, in plain text or in markup; a sentence's own
// non-breaking spaces stay.
TEST(CheminsEntendus, UnCheminAfficheSeLitCommeLeChemin) {
    for (const QString& chemin : {QStringLiteral("/home/léa/Zelo/Plomberie Exemple inc./Fermetures d'année"),
                                  QStringLiteral("C:\\Users\\Léa\\Zelo"), QStringLiteral("/"), QStringLiteral(" "),
                                  QString()}) {
        EXPECT_EQ(app::sans_marques_de_chemin(app::chemin_affiche(chemin)), chemin);
    }
    const QString phrase = QStringLiteral("Total\u00A0: «\u00A0%1\u00A0»");
    EXPECT_EQ(app::sans_marques_de_chemin(phrase.arg(app::chemin_affiche(QStringLiteral("/a b")))),
              phrase.arg(QStringLiteral("/a b")));

    const int grains = nombre_de_grains();
    for (int grain = 1; grain <= grains; ++grain) {
        QRandomGenerator hasard(static_cast<quint32>(grain));
        const QString chemin = chemin_au_hasard(hasard);
        SCOPED_TRACE(chemin.toStdString());
        const QString affiche = app::chemin_affiche(chemin);
        ASSERT_EQ(app::sans_marques_de_chemin(affiche), chemin);
        if (grain % 10 != 0) continue;
        // Heard as the same label showing the plain path.
        QLabel simple;
        simple.setTextFormat(Qt::PlainText);
        simple.setText(affiche);
        QLabel nu;
        nu.setTextFormat(Qt::PlainText);
        nu.setText(chemin);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&simple)->text(QAccessible::Name),
                  QAccessible::queryAccessibleInterface(&nu)->text(QAccessible::Name));
        QLabel riche;
        riche.setTextFormat(Qt::RichText);
        riche.setText(QStringLiteral("<b>Dossier</b> ") + affiche.toHtmlEscaped());
        const QString entendu = QAccessible::queryAccessibleInterface(&riche)->text(QAccessible::Name);
        EXPECT_FALSE(porte_des_marques(entendu));
    }
}

class CheminsDesBoites : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        base().executer(
            "INSERT INTO emetteur (nom_commercial, nom_legal) VALUES ('Plomberie Exemple inc.', 'Plomberie Exemple inc.')");
        base().commit();
    }
    // A place whose folders have spaces and accents in their names.
    fs::path endroit() const { return chemin("Mes sauvegardes/Clé de l'été"); }
};

TEST_F(CheminsDesBoites, RapportPret) {
    auto& f = ouvrir();
    const fs::path dossier = chemin("Mes rapports/Année 2026");
    fs::create_directories(dossier);
    test::DemandesScriptees d;
    d.executer_avec([](QDialog&) { return int(QDialog::Accepted); }).choisir(q(dossier)).cliquer(QMessageBox::Ok);
    f.rapport_comptable();
    ASSERT_EQ(d.boites().back().titre, QStringLiteral("Rapport prêt"));
    boite_entendue(d.boites().back(), q(dossier));
}

// The package's period dialog names the folder it fills, and "Paquet prêt"
// the package's own.
TEST_F(CheminsDesBoites, PaquetPretEtSonDialogue) {
    sv::ecrire_reglages(base(), {"auto", endroit().string(), ""});
    base().commit();
    auto& f = ouvrir();
    const fs::path fermetures = moteur::paquet_comptable::dossier_fermetures(base());
    test::DemandesScriptees d;
    d.executer_avec([&](QDialog& dlg) {
         for (QLabel* l : dlg.findChildren<QLabel*>()) {
             if (l->text().contains(QStringLiteral("rangés sous un seul nom"))) {
                 EXPECT_EQ(l->text().right(app::chemin_affiche(fermetures).size()), app::chemin_affiche(fermetures));
             }
         }
         entendu_tel_quel(dlg, q(fermetures));
         return int(QDialog::Accepted);
     }).cliquer(QMessageBox::Ok);
    f._paquet_comptable();
    ASSERT_EQ(d.boites().back().titre, QStringLiteral("Paquet prêt 📦"));
    boite_entendue(d.boites().back(), q(fermetures));
}

TEST_F(CheminsDesBoites, QuestionDeLaFermeture) {
    sv::ecrire_reglages(base(), {"demander", endroit().string(), ""});
    base().commit();
    ouvrir();
    changer_apres_ouverture();
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::No);
    EXPECT_TRUE(fen->close());
    boite_entendue(d.boite_no(0), q(endroit()));
}

TEST_F(CheminsDesBoites, ConseilDeCaptureDuSignalement) {
    const QString images = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    app::probleme::DialogueProbleme dialogue(nullptr, &base());
    entendu_tel_quel(dialogue, images);
}

// The net's box names the error log; its box for a full disk, the file.
TEST_F(CheminsDesBoites, BoitesDuFilet) {
    {
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        app::sous_filet([] { throw std::runtime_error("imprévu"); });
        boite_entendue(d.boite_no(0), q(app::chemin_journal_erreurs()));
    }
    {
        const fs::path fichier = chemin("Mes rapports/Année 2026/rapport.xlsx");
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        app::sous_filet([&] {
            throw fs::filesystem_error("écriture", fichier, std::make_error_code(std::errc::no_space_on_device));
        });
        ASSERT_EQ(d.boite_no(0).titre, QStringLiteral("Zelo — enregistrement impossible"));
        boite_entendue(d.boite_no(0), q(fichier));
    }
}
