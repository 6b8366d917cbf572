/*
 * Lays out the recovery key as one HTML text used in two ways: in a dialog, at a fixed type size,
 * and in a document for the printer, where the size shrinks until the key holds on one line. The
 * dialog's print button hands over a function that builds the printed document from the button's
 * own copy of the key. The tick box governs the closing button, whose click is what accepts the
 * dialog, and feuille_secours turns that acceptance into its true.
 */
#include "feuille_secours.h"

#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/impression.h"
#include "app/commun/style.h"

#include "moteur/stockage/chemins.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace app::coffre {

namespace {

constexpr int TAILLE_CLE = 20;
// The search for a size that fits stops here, which bounds it to 15 layouts, from 20 down to 6.
constexpr int TAILLE_CLE_MIN = 6;
// The sheet's width at 10 points: the key on one line in its large type.
constexpr int LARGEUR_FEUILLE = 880;
// The toolkit's own printing leaves 2 cm around the text.
constexpr double MARGE_CM = 2.0;

// The key must stay alone in its paragraph, since lignes_de_la_cle finds it by comparing whole
// paragraphs with it. It is joined on after arg() has run, so nothing in it is taken for a place
// marker, and it is not escaped, so it has to come free of HTML markup.
QString html_feuille(const QString& secours, int taille_cle) {
    return QStringLiteral(
               "<h2>Zelo — clé de secours</h2><p>Si vous oubliez votre mot de passe, cette clé est le <b>seul</b> autre "
               "moyen d'ouvrir vos données :</p><p style='font-size:%1pt;letter-spacing:2px'><b>")
               .arg(taille_cle) +
           secours +
           QStringLiteral(
               "</b></p><p>• Imprimez cette feuille et rangez-la avec vos papiers importants (pas collée sur "
               "l'écran).<br>• Elle n'est conservée <b>nulle part</b> ailleurs — pas chez Varnel, pas dans le "
               "logiciel.<br>• Mot de passe oublié + feuille perdue = données perdues, pour tout le monde, pour "
               "toujours.</p><p style='color:#94A3B8'>") +
           QString::fromUtf8(moteur::chemins::NOM_APP) + QLatin1Char(' ') +
           QString::fromUtf8(moteur::chemins::VERSION) +
           QStringLiteral(" — imprimée le ________________________</p>");
}

// The number of lines the key's paragraph takes once laid out.
int lignes_de_la_cle(QTextDocument& document, const QString& secours) {
    // Called for its effect, not its value: it makes the layout finish, and the line counts read
    // below depend on that.
    document.documentLayout()->documentSize();
    for (QTextBlock bloc = document.begin(); bloc.isValid(); bloc = bloc.next()) {
        if (bloc.text() == secours && bloc.layout() != nullptr) return bloc.layout()->lineCount();
    }
    // No paragraph equal to the key gives 0, which passes the caller's test of at most one line.
    return 0;
}

}  // namespace

QString html_feuille_secours(const QString& secours) { return html_feuille(secours, TAILLE_CLE); }

// Starts at 20 points and goes down one at a time, with a fresh document for each size. A key that
// takes two lines at 20 and 19 points but one at 18 comes back at 18, in the third document. The
// layout keeps a pointer to `imprimante`, so the printer has to outlive the document while it is
// laid out or drawn.
std::unique_ptr<QTextDocument> feuille_imprimee(const QString& secours, QPrinter& imprimante) {
    // Laid out with the printer's own measures on its page, as it prints.
    // The layout scales its margins from the screen's resolution itself.
    const QSizeF page = imprimante.pageLayout().paintRectPixels(imprimante.resolution()).size();
    const QScreen* ecran = QGuiApplication::primaryScreen();
    const double points_ecran = ecran ? std::round(ecran->logicalDotsPerInchX()) : 96.0;
    for (int taille = TAILLE_CLE;; --taille) {
        auto document = std::make_unique<QTextDocument>();
        document->documentLayout()->setPaintDevice(&imprimante);
        // At 96 dots per inch, also the value taken when there is no screen, this is 2 / 2.54 x
        // 96, about 75.6.
        document->setDocumentMargin(MARGE_CM / 2.54 * points_ecran);
        document->setHtml(html_feuille(secours, taille));
        // The page's width decides where lines wrap, so it has to be set before the key's lines
        // are counted.
        document->setPageSize(page);
        // The smallest size is accepted even if the key still wraps, so the loop ends with a
        // document in every case.
        if (taille <= TAILLE_CLE_MIN || lignes_de_la_cle(*document, secours) <= 1) return document;
    }
}

// With no parent, the caller owns the dialog and must delete it. The widgets and layouts made here
// belong to the dialog and go with it.
QDialog* construire_feuille_secours(QWidget* parent, const QString& secours) {
    auto* dlg = new QDialog(parent);
    style::agrandissable(dlg);
    dlg->setObjectName(QStringLiteral("feuille_secours"));
    dlg->setWindowTitle(QStringLiteral("Votre feuille de secours — à imprimer maintenant"));
    auto* lay = new QVBoxLayout(dlg);
    auto* vue = new QTextBrowser(dlg);
    vue->setObjectName(QStringLiteral("vue"));
    vue->setAccessibleName(QStringLiteral("Votre feuille de secours"));
    vue->setHtml(html_feuille_secours(secours));
    lay->addWidget(vue, 1);
    auto* rangee = new QHBoxLayout;
    auto* b_imprimer = new QPushButton(QStringLiteral("🖨 Imprimer"), dlg);
    b_imprimer->setObjectName(QStringLiteral("b_imprimer"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then start
    // a print.
    b_imprimer->setAutoDefault(false);
    auto* coche = new QCheckBox(QStringLiteral("Je l'ai imprimée ou notée en lieu sûr"), dlg);
    coche->setObjectName(QStringLiteral("case"));
    auto* b_termine = style::primaire(new QPushButton(QStringLiteral("Terminé"), dlg));
    b_termine->setObjectName(QStringLiteral("b_termine"));
    b_termine->setEnabled(false);
    rangee->addWidget(b_imprimer);
    rangee->addWidget(coche, 1);
    rangee->addWidget(b_termine);
    lay->addLayout(rangee);
    // The key is captured by value because clicks come after this function has returned, when the
    // caller's string may be gone.
    QObject::connect(b_imprimer, &QPushButton::clicked, dlg, garde([dlg, secours] {
        imprimer_document(
            dlg, [&secours](QPrinter& imprimante) { return feuille_imprimee(secours, imprimante); },
            QStringLiteral("Impression de votre feuille de secours — un instant…"));
    }));
    // The tick's state goes straight to the button, so unticking disables it again.
    QObject::connect(coche, &QCheckBox::toggled, b_termine, &QPushButton::setEnabled);
    QObject::connect(b_termine, &QPushButton::clicked, dlg, &QDialog::accept);
    // Wide enough for the key on one line in its large type, as tall as the
    // sheet's text and its row of buttons: no empty page under the text.
    // The view's own document is paged: a fresh one measures the text alone.
    const int largeur = style::a_l_echelle(LARGEUR_FEUILLE);
    QTextDocument mesure;
    mesure.setDefaultFont(vue->font());
    // The font is set first, so that the height is measured in the type the view shows. For a
    // width of 880 the text wraps at 820.
    mesure.setHtml(vue->toHtml());
    mesure.setTextWidth(largeur - 60);
    const int texte = static_cast<int>(mesure.size().height());
    dlg->resize(largeur, texte + b_termine->sizeHint().height() + 60);
    return dlg;
}

bool feuille_secours(QWidget* parent, const QString& secours) {
    // Deleting a dialog that has a parent also takes it off the parent's children, so it is not
    // deleted twice.
    std::unique_ptr<QDialog> feuille(construire_feuille_secours(parent, secours));
    return demandes().executer(*feuille) == QDialog::Accepted;
}

}  // namespace app::coffre
