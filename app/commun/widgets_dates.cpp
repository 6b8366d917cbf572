#include "widgets_dates.h"

#include "largeur_ligne.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>

namespace app::widgets_dates {

ChampDate::ChampDate(QWidget* parent) : QDateEdit(parent) { installer(); }

ChampDate::ChampDate(QDate date, QWidget* parent) : QDateEdit(date, parent) { installer(); }

void ChampDate::installer() {
    setCalendarPopup(true);
    if (QLineEdit* ligne = lineEdit()) ligne->installEventFilter(this);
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

void ChampDate::franchir_separateur() {
    if (separateur_deja_franchi() || currentSectionIndex() + 1 >= sectionCount()) return;
    // The date edit's own step to its next part (Tab no longer takes it).
    QDateEdit::focusNextPrevChild(true);
}

void ChampDate::ramener_selection_a_une_partie() {
    const QLineEdit* ligne = lineEdit();
    const QString choisi = ligne->selectedText();
    if (std::all_of(choisi.begin(), choisi.end(), [](QChar c) { return c.isLetterOrNumber(); })) return;
    const QString texte = ligne->text();
    const int debut = ligne->selectionStart();
    int partie = 0;
    for (int i = 1; i <= debut && i < texte.size(); ++i) {
        if (!texte.at(i - 1).isLetterOrNumber() && texte.at(i).isLetterOrNumber()) ++partie;
    }
    setSelectedSection(sectionAt(std::min(partie, sectionCount() - 1)));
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
    if (chiffre(*ev)) ramener_selection_a_une_partie();
    QDateEdit::keyPressEvent(ev);
}

QString en_lettres(const QDate& date) {
    const QString jour = date.day() == 1 ? QStringLiteral("1er") : QString::number(date.day());
    return jour + QLatin1Char(' ') +
           QLocale(QLocale::French, QLocale::Canada).monthName(date.month(), QLocale::LongFormat) +
           QLatin1Char(' ') + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

}  // namespace app::widgets_dates
