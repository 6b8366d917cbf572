#include "widgets_dates.h"

#include "accessibilite.h"
#include "demandes.h"
#include "largeur_ligne.h"
#include "ligne_sous_champ.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>
#include <array>

namespace app::widgets_dates {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("ChampDate", texte); }

// The year, month and day of a date as the field writes it: where each
// begins and ends in the text.
struct Partie {
    int debut = 0;
    int fin = 0;
};
using Parties = std::array<Partie, 3>;
constexpr int LARGEURS[3] = {4, 2, 2};
constexpr int JOUR = 2;

std::optional<Parties> parties(const QString& texte) {
    const int a = texte.indexOf(QLatin1Char('-'));
    const int b = a < 0 ? -1 : texte.indexOf(QLatin1Char('-'), a + 1);
    if (b < 0 || texte.indexOf(QLatin1Char('-'), b + 1) >= 0) return std::nullopt;
    return Parties{Partie{0, a}, Partie{a + 1, b}, Partie{b + 1, static_cast<int>(texte.size())}};
}

QString morceau(const QString& texte, const Partie& p) { return texte.mid(p.debut, p.fin - p.debut); }

// The part a position of the text is in, its end counted with it.
int partie_a(const Parties& p, int position) {
    for (int i = 0; i < JOUR; ++i) {
        if (position <= p[i].fin) return i;
    }
    return JOUR;
}

bool en_chiffres(const QString& texte, int largeur) {
    return !texte.isEmpty() && texte.size() <= largeur &&
           std::all_of(texte.begin(), texte.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString nom_du_mois(int mois) { return QLocale(QLocale::French, QLocale::Canada).monthName(mois, QLocale::LongFormat); }

// `texte` with its month and day made the first ones, each as wide as typed:
// a real date laid out as `texte` is.
QString doublure(const QString& texte, const Parties& p) {
    QString d = texte;
    for (int i = JOUR; i >= 1; --i) d.replace(p[i].debut, p[i].fin - p[i].debut, QStringLiteral("01").right(p[i].fin - p[i].debut));
    return d;
}

}  // namespace

std::optional<QString> date_inexistante(const QString& texte) {
    const std::optional<Parties> p = parties(texte);
    if (!p) return std::nullopt;
    const QString annee = morceau(texte, (*p)[0]);
    const QString mois = morceau(texte, (*p)[1]);
    const QString jour = morceau(texte, (*p)[2]);
    if (!en_chiffres(annee, 4) || !en_chiffres(mois, 2) || !en_chiffres(jour, 2)) return std::nullopt;
    const int m = mois.toInt();
    const int j = jour.toInt();
    if (mois.size() == 2 && (m < 1 || m > 12)) return tr("le mois %1 n'existe pas (les mois vont de 01 à 12)").arg(mois);
    if (jour.size() == 2 && (j < 1 || j > 31)) return tr("le jour %1 n'existe pas (les jours vont de 01 à 31)").arg(jour);
    // A part still being typed, or a year the field does not offer: not yet a date.
    const QDate premier(annee.toInt(), m, 1);
    if (annee.size() < 4 || m < 1 || j < 1 || !premier.isValid() || j <= premier.daysInMonth()) return std::nullopt;
    const QString mois_annee = nom_du_mois(m) + QLatin1Char(' ') + annee;
    return tr("le %1 %2 n'existe pas (%2 compte %3 jours)").arg(QString::number(j), mois_annee).arg(premier.daysInMonth());
}

ChampDate::ChampDate(QWidget* parent) : QDateEdit(parent) { installer(); }

ChampDate::ChampDate(QDate date, QWidget* parent) : QDateEdit(date, parent) { installer(); }

void ChampDate::installer() {
    setCalendarPopup(true);
    if (QLineEdit* ligne = lineEdit()) {
        ligne->installEventFilter(this);
        connect(ligne, &QLineEdit::textChanged, this, [this] { maj_refus(); });
    }
}

std::optional<QString> ChampDate::refus() const {
    const QLineEdit* ligne = lineEdit();
    return ligne != nullptr ? date_inexistante(ligne->displayText()) : std::nullopt;
}

void ChampDate::setDate(QDate date) {
    valeur_sous_refus_ = QDateTime();
    partie_tapee_ = -1;
    QDateEdit::setDate(date);
}

void ChampDate::maj_refus() {
    const std::optional<QString> pourquoi = refus();
    QString phrase;
    if (pourquoi) phrase = pourquoi->left(1).toUpper() + pourquoi->mid(1) + QLatin1Char('.');
    if (phrase.isEmpty() && ligne_sous_champ::ligne_de(*this) == nullptr) return;
    ligne_sous_champ::montrer(*this, phrase);
}

QValidator::State ChampDate::validate(QString& texte, int& position) const {
    const std::optional<Parties> p = parties(texte);
    if (!p || !date_inexistante(texte)) return QDateEdit::validate(texte, position);
    // The toolkit finds the parts where a real date laid out the same has them.
    QString pareille = doublure(texte, *p);
    int ou = position;
    QDateEdit::validate(pareille, ou);
    return QValidator::Acceptable;
}

QDateTime ChampDate::dateTimeFromText(const QString& texte) const {
    if (!date_inexistante(texte)) return QDateEdit::dateTimeFromText(texte);
    valeur_sous_refus_ = dateTime();
    return valeur_sous_refus_;
}

QString ChampDate::textFromDateTime(const QDateTime& moment) const {
    const QLineEdit* ligne = lineEdit();
    if (ligne != nullptr && valeur_sous_refus_.isValid() && moment == valeur_sous_refus_ &&
        date_inexistante(ligne->displayText())) {
        return ligne->displayText();
    }
    return QDateEdit::textFromDateTime(moment);
}

QSize ChampDate::sizeHint() const { return pour_dates(QDateEdit::sizeHint()); }

QSize ChampDate::minimumSizeHint() const { return pour_dates(QDateEdit::minimumSizeHint()); }

// The style sheet leaves the line inside the field the width of the text
// alone: the date scrolled a pixel or two out of sight.
QSize ChampDate::pour_dates(QSize taille) const {
    const QLineEdit* ligne = lineEdit();
    if (ligne == nullptr) return taille;
    const int place = largeur_ligne::place_du_champ(*this, taille, calendarPopup());
    const QString plus_longue =
        largeur_ligne::la_plus_longue(*ligne, {textFromDateTime(minimumDateTime()), textFromDateTime(maximumDateTime())});
    return largeur_ligne::elargie(taille, place, *ligne, plus_longue);
}

bool ChampDate::focusNextPrevChild(bool suivant) {
    // Tab leaves the date, a stop like any field; the arrows and the typed
    // separators go from year to month to day (keyPressEvent).
    return QWidget::focusNextPrevChild(suivant);
}

void ChampDate::focusInEvent(QFocusEvent* ev) {
    partie_tapee_ = -1;
    QDateEdit::focusInEvent(ev);
    // Reached by Shift+Tab as by Tab, the date is typed from its year.
    if (ev->reason() == Qt::BacktabFocusReason) setSelectedSection(sectionAt(0));
}

void ChampDate::armer_calendrier() {
    if (calendrier_arme_) return;
    QCalendarWidget* calendrier = calendarWidget();
    if (calendrier == nullptr) return;
    calendrier_arme_ = true;
    // The calendar's own typing reads the date in another form and gave
    // dates of 1752: what is typed goes to the field instead.
    calendrier->setDateEditEnabled(false);
    calendrier->installEventFilter(this);
    for (QTableView* grille : calendrier->findChildren<QTableView*>()) grille->installEventFilter(this);
}

void ChampDate::mousePressEvent(QMouseEvent* ev) {
    partie_tapee_ = -1;
    armer_calendrier();
    QDateEdit::mousePressEvent(ev);
}

bool ChampDate::eventFilter(QObject* obj, QEvent* ev) {
    if (obj != lineEdit()) {
        if (ev->type() == QEvent::KeyPress && taper_dans_le_champ(*static_cast<QKeyEvent*>(ev))) return true;
        return QDateEdit::eventFilter(obj, ev);
    }
    if (ev->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(ev)->button() != Qt::LeftButton) {
        return QDateEdit::eventFilter(obj, ev);
    }
    // A press and a release on the drop-down arrow, 8 pixels inside the right
    // edge at mid-height: the date edit opens its calendar as for the arrow.
    const QPointF p(std::max(0, width() - 8), height() / 2);
    const QPointF g = mapToGlobal(p);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent clic(type, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(this, &clic);
    }
    return true;
}

bool ChampDate::taper_dans_le_champ(const QKeyEvent& touche) {
    QCalendarWidget* calendrier = calendarWidget();
    if (calendrier == nullptr || touche.text().isEmpty() || !touche.text().at(0).isDigit()) return false;
    calendrier->window()->hide();
    setFocus(Qt::OtherFocusReason);
    setSelectedSection(sectionAt(0));
    QKeyEvent copie(touche.type(), touche.key(), touche.modifiers(), touche.text());
    QApplication::sendEvent(this, &copie);
    return true;
}

namespace {

// A key that ends a part of the date as typed: the program writes "-",
// people also type "/", ".", "," (the keypad's) or a space.
bool separateur(const QKeyEvent& touche) {
    const QString texte = touche.text();
    const Qt::KeyboardModifiers autres = touche.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return autres == Qt::NoModifier && texte.size() == 1 && QStringLiteral("-/., ").contains(texte.at(0));
}

bool chiffre(const QKeyEvent& touche) { return touche.text().size() == 1 && touche.text().at(0).isDigit(); }

}  // namespace

bool ChampDate::separateur_deja_franchi() const {
    const QLineEdit* ligne = lineEdit();
    const QString texte = ligne->text();
    const int position = ligne->hasSelectedText() ? ligne->selectionStart() : ligne->cursorPosition();
    return position > 0 && position <= texte.size() && !texte.at(position - 1).isLetterOrNumber();
}

// The part the cursor or the selection begins in; -1 when the text is no date.
int ChampDate::partie_courante() const {
    const QLineEdit* ligne = lineEdit();
    const std::optional<Parties> p = parties(ligne->text());
    if (!p) return -1;
    return partie_a(*p, ligne->hasSelectedText() ? ligne->selectionStart() : ligne->cursorPosition());
}

void ChampDate::choisir_partie(int partie) {
    // The date edit's own idea of its part first: leaving a part it writes
    // it whole ("1" becomes "01").
    setCurrentSectionIndex(partie);
    QLineEdit* ligne = lineEdit();
    if (const std::optional<Parties> p = parties(ligne->text())) {
        ligne->setSelection((*p)[partie].debut, (*p)[partie].fin - (*p)[partie].debut);
    }
}

void ChampDate::franchir_separateur() {
    partie_tapee_ = -1;
    const int partie = partie_courante();
    if (separateur_deja_franchi() || partie < 0 || partie >= JOUR) return;
    choisir_partie(partie + 1);
}

bool ChampDate::ecrire_partie(int partie, const QString& texte) {
    QLineEdit* ligne = lineEdit();
    const QString avant = ligne->text();
    const std::optional<Parties> p = parties(avant);
    if (!p) return false;
    const Partie& ou = (*p)[partie];
    // Asked first: the field may write the part its own way ("3" as "03"),
    // which leaves the text as it was.
    QString voulu = avant.left(ou.debut) + texte + avant.mid(ou.fin);
    int position = ou.debut + static_cast<int>(texte.size());
    if (validate(voulu, position) == QValidator::Invalid) return false;
    ligne->setSelection(ou.debut, ou.fin - ou.debut);
    ligne->insert(texte);
    return true;
}

void ChampDate::taper_chiffre(QChar chiffre) {
    const QLineEdit* ligne = lineEdit();
    const std::optional<Parties> p = parties(ligne->text());
    if (!p) return;
    int partie = partie_courante();
    // After the digits just typed in the part, the digit adds to them;
    // over a selection, or anywhere else, it begins the part.
    const bool suite = !ligne->hasSelectedText() && partie == partie_tapee_ && !chiffres_tapes_.isEmpty();
    QString chiffres = (suite ? chiffres_tapes_ : QString()) + chiffre;
    if (chiffres.size() > LARGEURS[partie]) {
        // The part is full: the digit begins the next, or has no place.
        if (partie >= JOUR) return;
        choisir_partie(++partie);
        chiffres = QString(chiffre);
    }
    // A month from 2 and a day from 4 have no second digit.
    const bool seul = chiffres.size() == 1 && ((partie == 1 && chiffre > QLatin1Char('1')) ||
                                               (partie == JOUR && chiffre > QLatin1Char('3')));
    const bool entiere = seul || chiffres.size() == LARGEURS[partie];
    if (!ecrire_partie(partie, entiere ? chiffres.rightJustified(LARGEURS[partie], QLatin1Char('0')) : chiffres)) return;
    partie_tapee_ = partie;
    chiffres_tapes_ = chiffres;
    if (entiere && partie < JOUR) choisir_partie(partie + 1);
}

void ChampDate::keyPressEvent(QKeyEvent* ev) {
    const bool ouvre = ev->key() == Qt::Key_F4 || ((ev->modifiers() & Qt::AltModifier) &&
                                                   (ev->key() == Qt::Key_Down || ev->key() == Qt::Key_Up));
    if (ouvre) armer_calendrier();
    if (separateur(*ev)) {
        franchir_separateur();
        ev->accept();
        return;
    }
    if (chiffre(*ev) && partie_courante() >= 0) {
        taper_chiffre(ev->text().at(0));
        ev->accept();
        return;
    }
    partie_tapee_ = -1;
    QDateEdit::keyPressEvent(ev);
}

ChampDate* date_refusee(const QWidget& fenetre) {
    for (ChampDate* champ : fenetre.findChildren<ChampDate*>()) {
        if (champ->isVisibleTo(&fenetre) && champ->refus()) return champ;
    }
    return nullptr;
}

bool dates_lisibles(QWidget* fenetre, const std::vector<ChampDate*>& champs, const QString& titre) {
    const auto refusee = std::find_if(champs.begin(), champs.end(), [](const ChampDate* c) { return c && c->refus(); });
    if (refusee == champs.end()) return true;
    ChampDate* champ = *refusee;
    QString nom = accessibilite::nom_dans_une_phrase(champ);
    if (nom.isEmpty()) nom = tr("La date");
    avertissement(fenetre, titre, tr("%1 : %2.\n\nCorrigez la date : rien n'a été fait.").arg(nom, *champ->refus()));
    champ->setFocus(Qt::OtherFocusReason);
    return false;
}

bool dates_lisibles(QWidget& fenetre, const QString& titre) {
    ChampDate* champ = date_refusee(fenetre);
    return champ == nullptr || dates_lisibles(&fenetre, {champ}, titre);
}

QString en_lettres(const QDate& date) {
    const QString jour = date.day() == 1 ? QStringLiteral("1er") : QString::number(date.day());
    return jour + QLatin1Char(' ') +
           QLocale(QLocale::French, QLocale::Canada).monthName(date.month(), QLocale::LongFormat) +
           QLatin1Char(' ') + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

}  // namespace app::widgets_dates
