// The program's language on a machine that speaks none (the C locale of a
// fresh Debian): once the start-up has set it, the file chooser Qt draws
// itself speaks French, its columns, file types, sizes and dates included.

#include "app/commun/demandes.h"
#include "app/commun/langue.h"

#include "support/environnement.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QSignalSpy>
#include <QTreeView>

#include <memory>

namespace {

using app::Demandes;

class Langue : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        avant_ = QLocale();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override {
        QLocale::setDefault(avant_);
        EnvironnementTest::TearDown();
    }

    // A folder of one sub-folder and one file of 5000 bytes, both dated.
    QString dossier_exemple() {
        const QString dossier = QString::fromStdString(chemin("choix").string());
        QDir().mkpath(dossier + QStringLiteral("/Reçus"));
        QFile fichier(dossier + QStringLiteral("/facture.pdf"));
        EXPECT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write(QByteArray(5000, 'x'));
        fichier.flush();  // written before it is dated
        EXPECT_TRUE(fichier.setFileTime(DATE, QFileDevice::FileModificationTime));
        return dossier;
    }

    static inline const QDateTime DATE{QDate(2026, 3, 14), QTime(10, 5)};
    QLocale avant_;
};

// What each column shows for each entry of the chooser's view, once the
// folder is read.
std::map<QString, QStringList> rangees(QFileDialog& dialogue) {
    auto* vue = dialogue.findChild<QTreeView*>();
    auto* fichiers = dialogue.findChild<QFileSystemModel*>();
    if (!vue || !fichiers) return {};
    QSignalSpy lu(fichiers, &QFileSystemModel::directoryLoaded);
    if (vue->model()->rowCount(vue->rootIndex()) < 2) {
        EXPECT_TRUE(lu.wait());
    }
    std::map<QString, QStringList> vu;
    const QAbstractItemModel* modele = vue->model();
    for (int r = 0; r < modele->rowCount(vue->rootIndex()); ++r) {
        QStringList colonnes;
        for (int c = 1; c < modele->columnCount(vue->rootIndex()); ++c)
            colonnes << modele->index(r, c, vue->rootIndex()).data().toString();
        vu[modele->index(r, 0, vue->rootIndex()).data().toString()] = colonnes;
    }
    return vu;
}

TEST_F(Langue, LeSelecteurDeFichiersDeQtParleFrancais) {
    app::parler_francais_canadien(*qApp);
    const QString dossier = dossier_exemple();
    const std::unique_ptr<QFileDialog> dialogue =
        Demandes::selecteur(nullptr, QStringLiteral("Choisir"), dossier, QStringLiteral("Tous (*)"),
                            Demandes::Selection::fichier_a_ouvrir);
    dialogue->setOption(QFileDialog::DontUseNativeDialog);
    dialogue->setViewMode(QFileDialog::Detail);
    dialogue->show();

    const QAbstractItemModel* modele = dialogue->findChild<QTreeView*>()->model();
    QStringList entetes;
    for (int c = 0; c < modele->columnCount(); ++c) entetes << modele->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(entetes, (QStringList{"Nom", "Taille", "Type", "Dernière modification"}));
    const std::map<QString, QStringList> vu = rangees(*dialogue);
    ASSERT_EQ(vu.count(QStringLiteral("Reçus")), 1u);
    ASSERT_EQ(vu.count(QStringLiteral("facture.pdf")), 1u);
    EXPECT_EQ(vu.at(QStringLiteral("Reçus")).value(1), QStringLiteral("Dossier"));
    EXPECT_EQ(vu.at(QStringLiteral("facture.pdf")).value(0), QStringLiteral("4,88 Kio"));
    EXPECT_EQ(vu.at(QStringLiteral("facture.pdf")).value(2), QStringLiteral("2026-03-14 10 h 05"));

    QStringList textes;
    for (const QLabel* l : dialogue->findChildren<QLabel*>()) textes << l->text();
    for (const QAbstractButton* b : dialogue->findChildren<QAbstractButton*>()) textes << b->text() << b->toolTip();
    for (const char* attendu : {"Voir dans :", "Fichiers de type :", "Annuler", "Dossier parent", "Créer un nouveau dossier"}) {
        EXPECT_TRUE(textes.contains(QString::fromUtf8(attendu))) << attendu;
    }
    for (const char* anglais : {"Look in:", "Cancel", "Folder", "Parent Directory"}) {
        EXPECT_FALSE(textes.contains(QString::fromUtf8(anglais))) << anglais;
    }
}

}  // namespace
