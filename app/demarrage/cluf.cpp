#include "cluf.h"

#include "app/commun/style.h"
#include "app/commun/clavier.h"
#include "app/commun/filet.h"
#include "app/commun/impression.h"

#include "moteur/demarrage/premier_demarrage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

QPushButton* ajouter(QDialogButtonBox* boite, const QString& texte, QDialogButtonBox::ButtonRole role,
                     const char* nom) {
    QPushButton* b = boite->addButton(texte, role);
    b->setObjectName(QString::fromLatin1(nom));
    return b;
}

}  // namespace

QString texte_a_lire(const QString& archive) {
    // A numbered clause, a lettered item, a banner or a word in capitals opens its own paragraph.
    static const QRegularExpression marque(QStringLiteral("^(\\d+\\.|[a-z]\\)|\\*{3}|\\p{Lu}{2,}(?!\\p{Ll}))"));
    static const QRegularExpression numero(QStringLiteral("^(\\d+\\.|[a-z]\\))\\s"));
    QStringList lignes;
    // The indent of the lines that carry the paragraph on; none after a blank line.
    qsizetype suite = -1;
    for (const QString& ligne : archive.split(QLatin1Char('\n'))) {
        qsizetype retrait = 0;
        while (retrait < ligne.size() && ligne[retrait] == QLatin1Char(' ')) ++retrait;
        const QString corps = ligne.mid(retrait);
        if (corps.isEmpty()) {
            lignes.append(QString());
            suite = -1;
        } else if (retrait == suite && !marque.match(corps).hasMatch()) {
            lignes.last() += QLatin1Char(' ') + corps;
        } else {
            lignes.append(ligne);
            const QRegularExpressionMatch n = numero.match(corps);
            suite = retrait + (n.hasMatch() ? n.capturedLength() : 0);
        }
    }
    // A banner's closing stars stay with its last word.
    return lignes.join(QLatin1Char('\n')).replace(QStringLiteral(" ***"), QStringLiteral("\u00A0***"));
}

DialogueCLUF::DialogueCLUF(moteur::bd::Connexion& connexion, QWidget* parent) : QDialog(parent), conn(connexion) {
    setObjectName(QStringLiteral("cluf"));
    setWindowTitle(tr_("Contrat de licence"));
    style::ouvrir_a_l_echelle(this, QSize(640, 560));
    auto* lay = new QVBoxLayout(this);
    texte = new QPlainTextEdit(this);
    texte->setObjectName(QStringLiteral("texte"));
    texte->setReadOnly(true);
    // Read with the keys as with the wheel: the arrows, Page Down and
    // Ctrl+End move a caret through the text and take the view with it.
    texte->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texte->setPlainText(texte_a_lire(QString::fromUtf8(CLUF_TEXTE)));
    texte->setAccessibleName(tr_("Texte du contrat de licence"));
    lay->addWidget(texte, 1);
    auto* libelle_nom = new QLabel(tr_("Nom de la personne qui accepte :"), this);
    lay->addWidget(libelle_nom);
    nom = new QLineEdit(this);
    libelle_nom->setBuddy(nom);
    nom->setObjectName(QStringLiteral("nom"));
    nom->setPlaceholderText(tr_("Votre nom complet"));
    lay->addWidget(nom);
    case_ = new QCheckBox(tr_("J'ai lu et j'accepte le contrat (faites défiler jusqu'au bas)"), this);
    case_->setObjectName(QStringLiteral("case"));
    case_->setEnabled(false);
    lay->addWidget(case_);
    boutons = new QDialogButtonBox(this);
    b_imprimer = ajouter(boutons, tr_("Imprimer"), QDialogButtonBox::ActionRole, "b_imprimer");
    b_accepter = ajouter(boutons, tr_("Accepter"), QDialogButtonBox::AcceptRole, "b_accepter");
    b_refuser = ajouter(boutons, tr_("Refuser et quitter"), QDialogButtonBox::RejectRole, "b_refuser");
    b_accepter->setEnabled(false);
    lay->addWidget(boutons);

    QScrollBar* barre = texte->verticalScrollBar();
    connect(barre, &QScrollBar::valueChanged, this, [this](int v) { _defile(v); });
    // The range is known only once the text is laid out: a text that turns
    // out to fit is then read to its end.
    connect(barre, &QScrollBar::rangeChanged, this, [this, barre](int, int) { _defile(barre->value()); });
    // The keys move the view without a word from the bar: every redraw of
    // the text after it moved is checked too, whatever moved it.
    connect(texte, &QPlainTextEdit::updateRequest, this, [this, barre] { _defile(barre->value()); });
    _defile(barre->value());
    connect(case_, &QCheckBox::toggled, this, [this] { _maj_accepter(); });
    connect(nom, &QLineEdit::textChanged, this, [this] { _maj_accepter(); });
    connect(b_imprimer, &QPushButton::clicked, this, garde([this] { _imprimer(); }));
    connect(boutons, &QDialogButtonBox::accepted, this, garde([this] { _accepter(); }));
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The text comes first: it is read before anything is signed.
    clavier::commencer_par(texte);
}

void DialogueCLUF::_defile(int valeur) {
    if (valeur >= texte->verticalScrollBar()->maximum() - 2) case_->setEnabled(true);
}

void DialogueCLUF::_maj_accepter() {
    b_accepter->setEnabled(case_->isChecked() && !nom->text().trimmed().isEmpty());
}

void DialogueCLUF::_imprimer() {
    imprimer_document(this, *texte->document(), tr_("Impression en cours — un instant…"));
}

void DialogueCLUF::_accepter() {
    if (!b_accepter->isEnabled()) return;
    moteur::premier_demarrage::enregistrer_acceptation(conn, moteur::premier_demarrage::VERSION_CLUF, CLUF_TEXTE,
                                                       nom->text().toStdString());
    accept();
}

}  // namespace app::demarrage
