#pragma once
// The date entry of the whole interface: a date edit whose calendar opens on
// a left click anywhere in the field, not only on its small arrow. A date
// typed while the calendar is open goes into the field, and a separator typed
// where the field has already moved past it is not counted twice, so the
// date typed as the program writes it (2025-03-04) is the date kept. The
// date is one Tab stop, not one per part.
//
// A date that does not exist (2026-02-31, 2026-13-05) is never changed into
// one that does: the field keeps it as typed, says why on a line under it,
// and `refus` tells the window, which acts on no date still refused.

#include <QDate>
#include <QDateEdit>
#include <QString>

#include <optional>
#include <vector>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace app::widgets_dates {

// A date as a sentence says it, whatever the system's language: "1er janvier
// 2027", "15 janvier 2207"; the year always in four digits, so that a date
// typed in the wrong century shows it.
QString en_lettres(const QDate& date);

// Why `texte`, a date written AAAA-MM-JJ, names no day of the calendar, as
// the end of a sentence: "le 31 février 2026 n'existe pas (février 2026
// compte 28 jours)", "le mois 13 n'existe pas (les mois vont de 01 à 12)".
// None for a real date and for a date still being typed.
std::optional<QString> date_inexistante(const QString& texte);

class ChampDate;

// The first date field of `fenetre` still holding a date that does not
// exist, fields hidden in it left out; nullptr when there is none.
ChampDate* date_refusee(const QWidget& fenetre);
// When there is one: a warning titled `titre` naming the field and saying
// why ("Date du paiement : le 31 février 2026 n'existe pas (…)."), the focus
// on the field, and false; nothing is to be done with the dates then. True
// when every date of `fenetre` names a day.
bool dates_lisibles(QWidget& fenetre, const QString& titre);
// The same for the fields `champs` only (those an act reads), the warning
// over `fenetre`.
bool dates_lisibles(QWidget* fenetre, const std::vector<ChampDate*>& champs, const QString& titre);

class ChampDate : public QDateEdit {
    Q_OBJECT
public:
    explicit ChampDate(QWidget* parent = nullptr);
    explicit ChampDate(QDate date, QWidget* parent = nullptr);

    // Why the date typed is refused, as the end of a sentence; none while
    // it names a day (or is still being typed). date() then keeps the last
    // date the field held, which nothing may take for the one typed.
    std::optional<QString> refus() const;
    // A date set by the program replaces whatever was typed, refused or not.
    void setDate(QDate date);

    bool eventFilter(QObject* obj, QEvent* ev) override;
    // Wide enough for its widest date in its line, margins and cursor included.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A date that does not exist is taken as typed, the value kept as it was;
    // the toolkit would have moved it to a day that exists.
    QValidator::State validate(QString& texte, int& position) const override;
    QDateTime dateTimeFromText(const QString& texte) const override;
    QString textFromDateTime(const QDateTime& moment) const override;
    bool focusNextPrevChild(bool suivant) override;
    void focusInEvent(QFocusEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;
    void mousePressEvent(QMouseEvent* ev) override;

private:
    void installer();
    QSize pour_dates(QSize taille) const;
    // The calendar is made when it first opens (a list of date fields opens
    // sooner), and takes the field's handling of typed keys then.
    void armer_calendrier();
    // A digit typed in the open calendar: the calendar closes and the field
    // takes the key, from its first section.
    bool taper_dans_le_champ(const QKeyEvent& touche);
    // True for a separator typed where the field has just passed one by
    // itself, at the end of a full part.
    bool separateur_deja_franchi() const;
    // A separator key: the next part, unless the field passed it already.
    void franchir_separateur();
    // A digit typed: into the part chosen (over a selection, the first part
    // it covers) or after the digits just typed in it; a full part goes on
    // to the next. The digits are written as typed, even into a day the
    // month does not have.
    void taper_chiffre(QChar chiffre);
    // Part `partie` becomes `texte`; false when the field would not take it.
    bool ecrire_partie(int partie, const QString& texte);
    // The whole part `partie` (0 the year, 1 the month, 2 the day) chosen,
    // the next digit typed over it.
    void choisir_partie(int partie);
    int partie_courante() const;
    // The refusal's line follows the text.
    void maj_refus();

    bool calendrier_arme_ = false;
    // The part being typed and its digits so far; -1 when none.
    int partie_tapee_ = -1;
    QString chiffres_tapes_;
    // The value the field held when a date that does not exist was typed:
    // shown, it is shown as typed.
    mutable QDateTime valeur_sous_refus_;
};

}  // namespace app::widgets_dates
