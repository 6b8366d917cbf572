#include "langue.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace app {

namespace {

// Texts whose context Qt renamed after its French catalogue was made: the
// file type "Folder" is asked under QAbstractFileIconProvider and found
// under QFileDialog.
class ContextesRenommes : public QTranslator {
public:
    ContextesRenommes(const QTranslator& qt, QObject* parent) : QTranslator(parent), qt_(qt) {}

    QString translate(const char* contexte, const char* texte, const char* precision, int n) const override {
        if (qstrcmp(contexte, "QAbstractFileIconProvider") != 0) return {};
        return qt_.translate("QFileDialog", texte, precision, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator& qt_;
};

// Qt's file model writes sizes and dates in the system's language; these
// two columns are written again in the program's.
class ColonnesEnFrancais : public QIdentityProxyModel {
public:
    explicit ColonnesEnFrancais(QObject* parent) : QIdentityProxyModel(parent), langue_(langue_des_tailles()) {}

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* fichiers = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (fichiers && role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == COLONNE_TAILLE && !fichiers->isDir(source)) return taille(fichiers->size(source));
            if (index.column() == COLONNE_DATE) return langue_.toString(fichiers->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // The program's language, the figures written as every other on screen:
    // no thousands separator. Made once for every cell.
    static QLocale langue_des_tailles() {
        QLocale langue;
        langue.setNumberOptions(langue.numberOptions() | QLocale::OmitGroupSeparator);
        return langue;
    }

    // The units in the program's language, with a point ("3.05 Kio").
    QString taille(qint64 octets) const {
        return langue_.formattedDataSize(octets).replace(langue_.decimalPoint(), QStringLiteral("."));
    }

    static constexpr int COLONNE_TAILLE = 1;
    static constexpr int COLONNE_DATE = 3;
    const QLocale langue_;
};

}  // namespace

void traduire_boite_a_outils(QApplication& application) {
    const QString nom = QStringLiteral("traduction_qt");
    if (application.findChild<QTranslator*>(nom, Qt::FindDirectChildrenOnly)) return;  // installed already
    auto* qt = new QTranslator(&application);
    qt->setObjectName(nom);
    if (!qt->load(QLocale(QStringLiteral("fr_CA")), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return;
    }
    QApplication::installTranslator(qt);
    QApplication::installTranslator(new ContextesRenommes(*qt, qt));
}

void parler_francais_canadien(QApplication& application) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
    traduire_boite_a_outils(application);
}

void franciser(QFileDialog& dialogue) { dialogue.setProxyModel(new ColonnesEnFrancais(&dialogue)); }

}  // namespace app
