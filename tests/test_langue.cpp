// The program's language on a machine that speaks none (the C locale of a
// fresh Debian): once the start-up has set it, the file chooser Qt draws
// itself speaks French, its columns, file types, sizes and dates included,
// each column wide enough for its texts.

#include "app/commun/demandes.h"
#include "app/commun/langue.h"

#include "support/environnement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <memory>
#include <utility>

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

    // A folder of one sub-folder and two files of 5000 and 1000 bytes, all dated.
    QString dossier_exemple() {
        const QString dossier = QString::fromStdString(chemin("choix").string());
        QDir().mkpath(dossier + QStringLiteral("/Reçus"));
        for (const auto& [nom, octets] : {std::pair{"facture.pdf", 5000}, std::pair{"note.txt", 1000}}) {
            QFile fichier(dossier + u'/' + QString::fromUtf8(nom));
            EXPECT_TRUE(fichier.open(QIODevice::WriteOnly));
            fichier.write(QByteArray(octets, 'x'));
            fichier.flush();  // written before it is dated
            EXPECT_TRUE(fichier.setFileTime(DATE, QFileDevice::FileModificationTime));
        }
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
    if (vue->model()->rowCount(vue->rootIndex()) < 3) {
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

// The cells and headings that a column cuts short with "…": what each one
// needs beside the width its column gives it.
QStringList textes_coupes(QTreeView& vue) {
    QApplication::processEvents();  // the columns follow the rows just read
    QStringList coupes;
    const QHeaderView* entete = vue.header();
    const QAbstractItemModel* modele = vue.model();
    for (int c = 0; c < modele->columnCount(vue.rootIndex()); ++c) {
        if (entete->sectionSizeHint(c) > entete->sectionSize(c)) coupes << modele->headerData(c, Qt::Horizontal).toString();
    }
    QStyleOptionViewItem option;
    option.initFrom(&vue);
    option.font = vue.font();
    const int icone = vue.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &vue);
    option.decorationSize = vue.iconSize().isValid() ? vue.iconSize() : QSize(icone, icone);
    for (int r = 0; r < modele->rowCount(vue.rootIndex()); ++r) {
        for (int c = 0; c < modele->columnCount(vue.rootIndex()); ++c) {
            const QModelIndex index = modele->index(r, c, vue.rootIndex());
            const int place = vue.visualRect(index).width();
            if (vue.itemDelegateForIndex(index)->sizeHint(option, index).width() > place)
                coupes << index.data().toString() + QStringLiteral(" (%1 px)").arg(place);
        }
    }
    return coupes;
}

TEST_F(Langue, LeSelecteurDeFichiersDeQtParleFrancais) {
    app::parler_francais_canadien(*qApp);
    const QString dossier = dossier_exemple();
    const std::unique_ptr<QFileDialog> dialogue =
        Demandes::selecteur(nullptr, QStringLiteral("Choisir"), dossier, QStringLiteral("Tous (*)"),
                            Demandes::Selection::fichier_a_ouvrir);
    dialogue->setOption(QFileDialog::DontUseNativeDialog);
    dialogue->setViewMode(QFileDialog::Detail);
    dialogue->resize(980, 460);
    dialogue->show();

    const QAbstractItemModel* modele = dialogue->findChild<QTreeView*>()->model();
    QStringList entetes;
    for (int c = 0; c < modele->columnCount(); ++c) entetes << modele->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(entetes, (QStringList{"Nom", "Taille", "Type", "Dernière modification"}));
    const std::map<QString, QStringList> vu = rangees(*dialogue);
    ASSERT_EQ(vu.count(QStringLiteral("Reçus")), 1u);
    ASSERT_EQ(vu.count(QStringLiteral("facture.pdf")), 1u);
    EXPECT_EQ(vu.at(QStringLiteral("Reçus")).value(1), QStringLiteral("Dossier"));
    // Sizes written as every figure on screen: a point, no thousands separator.
    EXPECT_EQ(vu.at(QStringLiteral("facture.pdf")).value(0), QStringLiteral("4.88 Kio"));
    EXPECT_EQ(vu.at(QStringLiteral("note.txt")).value(0), QStringLiteral("1000 octets"));
    EXPECT_EQ(vu.at(QStringLiteral("facture.pdf")).value(2), QStringLiteral("2026-03-14 10 h 05"));

    // Every size, type, date and heading whole; the names take the room left.
    auto* vue = dialogue->findChild<QTreeView*>();
    EXPECT_EQ(textes_coupes(*vue).join(QStringLiteral(" · ")).toStdString(), "");
    int largeur = 0;
    for (int c = 0; c < vue->header()->count(); ++c) largeur += vue->columnWidth(c);
    EXPECT_EQ(largeur, vue->viewport()->width());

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
