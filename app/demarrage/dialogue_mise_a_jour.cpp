/*
 * Builds the question put to the user before older data are updated. A static function turns the
 * start-up analysis into rich text, and the constructor shows that text above two buttons. Nothing
 * is updated here: the dialog ends accepted or rejected, and its caller acts on that result.
 */
#include "dialogue_mise_a_jour.h"

#include "app/commun/decompte.h"
#include "app/commun/pluriel.h"
#include "app/commun/style.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

// The message's width at 10 points, grown with the text: its short lines
// whole, its sentences wrapped.
constexpr int LARGEUR_MESSAGE = 560;

}  // namespace

QString DialogueMiseAJour::message(const moteur::demarrage::Analyse& info, const std::string& version_courante) {
    // The type is tested before the value is read, since get<std::string>() throws on anything but
    // a string. A null or empty version falls back to the general wording.
    const bool connue = info.version_avant.is_string() && !info.version_avant.get<std::string>().empty();
    const QString avant = connue ? QString::fromStdString(info.version_avant.get<std::string>())
                                 : tr_("une version précédente");
    // The client count is added without condition, so the list handed to enumerer is never empty.
    QStringList reconnu = decompte_en_mots(info.documents);
    reconnu << nombre_de(info.nb_clients, tr_("client"), tr_("clients"));
    // A count never breaks between its number and its noun.
    for (QString& partie : reconnu) {
        // "3 clients" becomes "<b>3&nbsp;clients</b>": replace() changes the part in place, then
        // the bold wrapper takes its result.
        partie = QStringLiteral("<b>%1</b>").arg(partie.replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
    }
    // The three values go in through one arg() call, so a "%" sequence inside one of them is not
    // taken for a marker.
    return tr_("<b>Mise à jour : %1 → %2</b><br><br>Vos données sont reconnues :<br>%3.<br>Vos données et votre "
               "configuration du départ sont <b>conservées</b> — rien à reconfigurer.<br><br>Une copie de sécurité "
               "automatique est faite avant toute modification de la base (dossier interne des sauvegardes).")
        .arg(avant, QString::fromStdString(version_courante), enumerer(reconnu));
}

DialogueMiseAJour::DialogueMiseAJour(const moteur::demarrage::Analyse& info, const std::string& version_courante,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("mise_a_jour"));
    setWindowTitle(tr_("Mise à jour de Zelo"));
    auto* lay = new QVBoxLayout(this);
    // Exactly as tall as its content at its width: no band of empty
    // background above the message or under the buttons.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    auto* texte = new QLabel(message(info, version_courante), this);
    texte->setObjectName(QStringLiteral("message"));
    texte->setWordWrap(true);
    // A wrapping label has no firm width of its own; this minimum gives the fixed-size layout a
    // width from which to work out the height.
    texte->setMinimumWidth(style::a_l_echelle(LARGEUR_MESSAGE));
    lay->addWidget(texte);
    auto* b_maj = style::primaire(new QPushButton(tr_("Mettre à jour et ouvrir"), this));
    b_maj->setObjectName(QStringLiteral("b_maj"));
    auto* b_quitter = new QPushButton(tr_("Quitter sans rien toucher"), this);
    b_quitter->setObjectName(QStringLiteral("b_quitter"));
    connect(b_maj, &QPushButton::clicked, this, &QDialog::accept);
    // Escape and the window's close button also end in a rejection, so leaving without an answer
    // counts as quitting.
    connect(b_quitter, &QPushButton::clicked, this, &QDialog::reject);
    lay->addWidget(b_maj);
    lay->addWidget(b_quitter);
}

}  // namespace app::demarrage
