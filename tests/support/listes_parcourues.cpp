/*
 * Plays a user's gestures on the lists of a window and returns each departure from the expected
 * behaviour as a line of text. Both walks take their lists from listes_de. The first presses
 * Return, then double-clicks, on one row of each sort; reagir turns each gesture into a Reaction
 * (requests logged by Notees, plus position), and the two are compared. As a gesture may rebuild
 * the page, tabs are put back and the list is looked up again through its Reperee before the next
 * one. The second clicks each title twice, re-reads the cells through lire and comparer, and
 * judges the arrow from two pictures of the title bar.
 */
#include "listes_parcourues.h"

#include "clavier.h"
#include "demandes_tolerantes.h"

#include "app/commun/roles.h"

#include "moteur/commun/decimal.h"
#include "moteur/commun/ordre_francais.h"
#include "moteur/stockage/bd.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <map>
#include <variant>

namespace test::listes {

namespace {

// ------------------------------------------------------------ what a list is and where it stands

QString identite(const QWidget* w) {
    // A window without a focus widget reaches this through position, so null needs a text of its
    // own.
    if (w == nullptr) return QStringLiteral("(aucun)");
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" « ") + w->objectName() +
           QStringLiteral(" / ") + w->accessibleName() + QStringLiteral(" »");
}

// A row's record as the list shows it: its first cell's identity and every text.
QString fiche(const QAbstractItemView& vue, int rangee) {
    // The id, the type, then each column's text, hidden columns included, joined by bars. Being
    // independent of the row number, it still matches after a sort has moved the record. Two rows
    // alike in all of these cannot be told apart.
    const QAbstractItemModel* m = vue.model();
    // An invalid current index has row -1, so a list without a current row ends here.
    if (rangee < 0) return QStringLiteral("(aucune rangée)");
    const QModelIndex tete = m->index(rangee, 0);
    QStringList textes{tete.data(app::ROLE_ID).toString(), tete.data(app::ROLE_TYPE).toString()};
    for (int c = 0; c < m->columnCount(); ++c) textes << m->index(rangee, c).data().toString();
    return textes.join(QLatin1Char('|'));
}

// The sort of a row: what decides what opening it does.
QString sorte_de_rangee(const QAbstractItemView& vue, int rangee) {
    // Both roles are read from the first cell. Rows that carry neither give a lone bar and so
    // count as one sort.
    const QModelIndex tete = vue.model()->index(rangee, 0);
    return tete.data(app::ROLE_TYPE).toString() + QLatin1Char('|') + tete.data(app::ROLE_STATUT).toString();
}

// The triggers are looked at first because items are often flagged editable by default in a view
// that never opens an editor. Past that, a single editable cell is enough to rule out the whole
// list.
bool saisissable(const QAbstractItemView& vue) {
    const QAbstractItemModel* m = vue.model();
    if (vue.editTriggers() == QAbstractItemView::NoEditTriggers) return false;
    for (int r = 0; r < m->rowCount(); ++r) {
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->flags(m->index(r, c)) & Qt::ItemIsEditable) return true;
        }
    }
    return false;
}

// Where the user stands in the window: the tab of each tab bar in sight,
// the field with the focus and, in a list, its current record.
QString position(const QWidget& fenetre) {
    // Hidden tab widgets are left out: a change of tab the user cannot see is no answer to a
    // gesture.
    QStringList p;
    for (const QTabWidget* t : fenetre.findChildren<QTabWidget*>()) {
        if (t->isVisible()) p << QStringLiteral("onglet %1").arg(t->currentIndex());
    }
    // The window's own focus: back from a dialog, the system makes it the
    // active one again.
    const QWidget* focus = fenetre.focusWidget();
    p << QStringLiteral("focus ") + identite(focus);
    // With a list in focus, its current record is part of the position, so merely moving to
    // another row makes two positions differ.
    if (const auto* vue = qobject_cast<const QAbstractItemView*>(focus)) p << fiche(*vue, vue->currentIndex().row());
    return p.join(QStringLiteral(" · "));
}

// Every request of the program, written down, and answered no.
class Notees : public DemandesTolerantes {
public:
    Notees() : DemandesTolerantes(QString()) {}

    int boite(const app::Boite& b) override {
        // Title and text are both logged, so two boxes of the same title that say different things
        // count as different answers.
        journal << QStringLiteral("boîte « ") + b.titre + QStringLiteral(" » ") + b.texte;
        return DemandesTolerantes::boite(b);
    }
    int executer(QDialog& d) override {
        // The dialog is never run, so the test cannot block on it. Title and class are what
        // identify it in the journal, and the caller sees a cancelled dialog.
        journal << QStringLiteral("fenêtre « ") + d.windowTitle() + QStringLiteral(" » ") +
                       QString::fromLatin1(d.metaObject()->className());
        return QDialog::Rejected;
    }
    std::optional<QString> saisir_texte(QWidget* p, const QString& titre, const QString& l, const QString& t,
                                        QLineEdit::EchoMode e) override {
        // Only the title goes into the journal; the label and the proposed text play no part in
        // comparing two gestures.
        journal << QStringLiteral("saisie « ") + titre + QStringLiteral(" »");
        return DemandesTolerantes::saisir_texte(p, titre, l, t, e);
    }
    bool ouvrir_url(const QUrl& url) override {
        journal << QStringLiteral("adresse ") + url.toString();
        // True makes the caller carry on as if the address had been opened, though nothing is
        // launched. The same holds for lancer_programme.
        return true;
    }
    bool lancer_programme(const QString& programme, const QStringList& arguments) override {
        journal << QStringLiteral("programme ") + programme + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return true;
    }

    // Requests in the order they came; Reaction compares them in that order too.
    QStringList journal;
};

// A list found again after an action that may have made the window's page
// anew: the one in sight with the same names, at the same place among them.
struct Reperee {
    QString cle;
    // How many lists of the same identity stand before this one, counted from 0.
    int rang = 0;
};

// Counts the namesakes met before the view itself. With three lists of the same names, the second
// gets rank 1. The walk goes through listes_de as retrouver does, so both count the same lists in
// the same order.
Reperee reperer(const QWidget& fenetre, const QAbstractItemView* vue) {
    Reperee r{identite(vue), 0};
    for (const QAbstractItemView* v : listes_de(fenetre)) {
        if (v == vue) break;
        if (identite(v) == r.cle) ++r.rang;
    }
    return r;
}

QAbstractItemView* retrouver(const QWidget& fenetre, const Reperee& r) {
    int rang = 0;
    for (QAbstractItemView* v : listes_de(fenetre)) {
        // The rank advances only on a list whose identity matches, since the right side of the
        // test is skipped otherwise. For rank 1, the first namesake compares 0 and is passed over,
        // the second compares 1 and is returned.
        if (identite(v) == r.cle && rang++ == r.rang) return v;
    }
    return nullptr;
}

// Rows are found by sort and not by number, as a rebuilt list may order them otherwise. The first
// match is taken; -1 when there is none.
int rangee_de_sorte(const QAbstractItemView& vue, const QString& sorte) {
    for (int r = 0; r < vue.model()->rowCount(); ++r) {
        if (sorte_de_rangee(vue, r) == sorte) return r;
    }
    return -1;
}

// Leaves the list ready for a key press: window active, focus on the list, then the row current
// and selected alone. The row must exist in the model.
void rendre_courante(QAbstractItemView& vue, int rangee) {
    // Back from a dialog, the system gives the window the activation again.
    if (QApplication::activeWindow() != vue.window()) QApplication::setActiveWindow(vue.window());
    vue.setFocus(Qt::OtherFocusReason);
    vue.selectionModel()->setCurrentIndex(vue.model()->index(rangee, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Lets the handlers of the focus and selection changes run before the caller reads the
    // position or sends a gesture.
    QCoreApplication::processEvents();
}

// The column a double-click lands on: past the icon column of a table.
int colonne_du_double_clic(const QAbstractItemView& vue) {
    // A table of several columns starts at 1 and moves past hidden ones: with column 1 hidden, 2
    // is returned. Other views, and tables of one column, start at 0. When no column qualifies the
    // answer is 0.
    const auto* table = qobject_cast<const QTableView*>(&vue);
    for (int c = table && vue.model()->columnCount() > 1 ? 1 : 0; c < vue.model()->columnCount(); ++c) {
        if (!table || !table->isColumnHidden(c)) return c;
    }
    return 0;
}

// What a gesture led to. Two are equal when the requests match one for one, in order, and the user
// ends up in the same place.
struct Reaction {
    QStringList demandes;
    QString position;
    bool operator==(const Reaction&) const = default;
    QString texte() const { return (demandes.isEmpty() ? QStringLiteral("(rien demandé)") : demandes.join(QStringLiteral(" ; "))) + QStringLiteral(" → ") + position; }
};

// The Notees object lives just for the gesture and the events that follow it, so each reaction
// starts with an empty journal.
template <class Geste>
Reaction reagir(QWidget& fenetre, Geste&& geste) {
    Notees notees;
    geste();
    // The page an action made anew takes the place of the former one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Processing events does not by itself carry out deferred deletions when no event loop is
    // running, hence the explicit call before this one. Without it, the former page's tabs and
    // lists would still be found among the window's children when position is read.
    QCoreApplication::processEvents();
    return {notees.journal, position(fenetre)};
}

// Hidden tab widgets are included, unlike in position, so that the list lines up by rank with what
// remettre_onglets walks.
std::vector<int> onglets_de(const QWidget& fenetre) {
    std::vector<int> o;
    for (const QTabWidget* t : fenetre.findChildren<QTabWidget*>()) o.push_back(t->currentIndex());
    return o;
}

void remettre_onglets(QWidget& fenetre, const std::vector<int>& o) {
    const QList<QTabWidget*> tabs = fenetre.findChildren<QTabWidget*>();
    // Tabs are matched by rank. The double bound covers a rebuilt window that has more or fewer
    // tab widgets than when the indexes were taken.
    for (qsizetype i = 0; i < tabs.size() && i < qsizetype(o.size()); ++i) tabs[i]->setCurrentIndex(o[std::size_t(i)]);
    QCoreApplication::processEvents();
}

// ------------------------------------------------------------ the values of a column, as the test reads them

enum class Sorte { texte, nombre, date, fin, entier, frequence, numero };

// The title must match exactly. One that is not in the table is compared as text, which would put
// 10 before 9, so a new column of amounts or dates needs its entry here.
Sorte sorte_de_colonne(const QString& titre) {
    static const std::map<QString, Sorte> sortes{
        {QStringLiteral("Numéro"), Sorte::numero},       {QStringLiteral("Date"), Sorte::date},
        {QStringLiteral("Du"), Sorte::date},             {QStringLiteral("Prochaine"), Sorte::date},
        {QStringLiteral("Au"), Sorte::fin},              {QStringLiteral("Total"), Sorte::nombre},
        {QStringLiteral("Montant"), Sorte::nombre},      {QStringLiteral("TPS"), Sorte::nombre},
        {QStringLiteral("TVQ"), Sorte::nombre},          {QStringLiteral("Prix"), Sorte::nombre},
        {QStringLiteral("Taux (%)"), Sorte::nombre},     {QStringLiteral("Réouvertures"), Sorte::entier},
        {QStringLiteral("Fréquence"), Sorte::frequence},
    };
    const auto it = sortes.find(titre);
    return it == sortes.end() ? Sorte::texte : it->second;
}

using Contenu = std::variant<moteur::Decimal, QDate, std::int64_t, QString, Numero>;
// No value (an empty amount, a draft's number) comes before every value.
using Valeur = std::optional<Contenu>;

// Takes the first ISO-shaped date anywhere in the text, so words around it do no harm. A shape
// that is no real date, such as 2024-13-40, gives an invalid QDate, as does a text without one.
QDate date_dans(const QString& texte) {
    static const QRegularExpression motif(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    const QRegularExpressionMatch m = motif.match(texte);
    return m.hasMatch() ? QDate::fromString(m.captured(), Qt::ISODate) : QDate();
}

int colonne_titree(const QAbstractItemModel& m, const QString& titre) {
    for (int c = 0; c < m.columnCount(); ++c) {
        if (m.headerData(c, Qt::Horizontal).toString() == titre) return c;
    }
    return -1;
}

// Tells a cell holding a figure from an empty one or one holding just a dash.
bool a_un_chiffre(const QString& texte) {
    return std::any_of(texte.begin(), texte.end(), [](QChar c) { return c.isDigit(); });
}

// Turns a cell into a value that compares as its column should. A given sort of column yields one
// type of content only, on which comparer_contenus relies. Faults are added only for figures that
// cannot be parsed.
Valeur lire(Sorte sorte, const QAbstractItemModel& m, int rangee, int colonne, const Numeros& numeros,
            QStringList& fautes) {
    const QString texte = m.index(rangee, colonne).data().toString().trimmed();
    switch (sorte) {
        case Sorte::texte: return Contenu(texte);
        // An empty or unreadable text converts to 0, so it ranks with the zeros and not among the
        // cells without value.
        case Sorte::entier: return Contenu(std::int64_t(texte.toLongLong()));
        case Sorte::frequence: {
            const QStringList ordre{"Hebdomadaire", "Aux 2 semaines", "Mensuelle", "Trimestrielle", "Annuelle"};
            // The rank in the list is the value: Hebdomadaire 0, Mensuelle 2, Annuelle 4. A text
            // not listed gives -1 and comes before them all.
            return Contenu(std::int64_t(ordre.indexOf(texte)));
        }
        case Sorte::date: {
            const QDate d = date_dans(texte);
            return d.isValid() ? Valeur(d) : std::nullopt;
        }
        case Sorte::fin: {
            // A rate still open ends after every dated one.
            if (const QDate d = QDate::fromString(texte, Qt::ISODate); d.isValid()) return Contenu(d);
            // Without a readable end date, the same row's rate decides. If it shows a digit, the
            // row is taken as open and gets 9999-12-31, which ranks after an end of 2025-12-31;
            // otherwise the cell has no value and comes first.
            const int taux = colonne_titree(m, QStringLiteral("Taux (%)"));
            if (taux >= 0 && a_un_chiffre(m.index(rangee, taux).data().toString())) return Contenu(QDate(9999, 12, 31));
            return std::nullopt;
        }
        case Sorte::nombre: {
            if (!a_un_chiffre(texte)) return std::nullopt;
            QString chiffres = texte;
            // Signs are dropped before parsing: "12,5 %" becomes "12,5" once trimmed.
            chiffres.remove(QLatin1Char('$')).remove(QLatin1Char('%'));
            try {
                return Contenu(moteur::Decimal::depuis_texte(chiffres.trimmed().toStdString()));
            } catch (const std::exception&) {
                // The unreadable amount is reported here and then ranks as a cell without value,
                // so the check of the other rows goes on.
                fautes << QStringLiteral("« %1 » ne se lit pas comme un nombre").arg(texte);
                return std::nullopt;
            }
        }
        case Sorte::numero: {
            // The number is looked up by the id in the first cell, not parsed from the text shown,
            // so the way it is displayed has no bearing on the expected order.
            const std::optional<Numero> n = numeros(m.index(rangee, 0).data(app::ROLE_ID).toLongLong());
            return n ? Valeur(*n) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Asks only for operator<, which lets one function serve decimals, dates and integers.
template <class T>
int signe(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Negative, zero or positive, as a comes before, with or after b. Unequal alternatives are settled
// by their index first, because each std::get below needs both sides to hold the same type.
int comparer_contenus(const Contenu& a, const Contenu& b) {
    if (a.index() != b.index()) return signe(a.index(), b.index());
    if (const auto* t = std::get_if<QString>(&a)) return moteur::ordre_francais::comparer_q(*t, std::get<QString>(b));
    // Type first, then series, both in French order, then the sequence as an integer: within one
    // series, 9 comes before 10, which a comparison of the texts would reverse.
    if (const auto* n = std::get_if<Numero>(&a)) {
        const Numero& m = std::get<Numero>(b);
        if (const int c = moteur::ordre_francais::comparer(std::get<0>(*n), std::get<0>(m)); c != 0) return c;
        if (const int c = moteur::ordre_francais::comparer(std::get<1>(*n), std::get<1>(m)); c != 0) return c;
        return signe(std::get<2>(*n), std::get<2>(m));
    }
    // Reached by decimals, dates and integers, as texts and numbers have returned above. The
    // lambda is still compiled for those two types, so they too must support operator<.
    return std::visit(
        [&b](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            return signe(x, std::get<T>(b));
        },
        a);
}

int comparer(const Valeur& a, const Valeur& b) {
    // With one side missing, the flags are subtracted: none against a value gives 0 - 1 = -1, the
    // reverse gives 1. Two missing values give 0 and are equal.
    if (!a || !b) return int(a.has_value()) - int(b.has_value());
    return comparer_contenus(*a, *b);
}

QString montrer(const Valeur& v, const QString& texte) { return v ? texte : QStringLiteral("(sans valeur) ") + texte; }

// The column is scrolled into view first, since a click must land inside the header's viewport.
// The current row, or row 0 when there is none, is used as the target to keep the vertical
// position close to where the user is.
void cliquer_titre(QTableView& table, int colonne) {
    QHeaderView* entete = table.horizontalHeader();
    const int rangee = std::max(table.currentIndex().row(), 0);
    table.scrollTo(table.model()->index(rangee, colonne));
    // The viewport position already accounts for scrolling. A section at 100 that is 80 wide is
    // clicked at 140, its middle, away from the edges that resize columns.
    const QPoint ici(entete->sectionViewportPosition(colonne) + entete->sectionSize(colonne) / 2, entete->height() / 2);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, ici);
}

// The title bar, the title of `colonne` scrolled whole into sight where the
// list is wider than its view.
QImage image_du_titre(QTableView& table, int colonne) {
    QHeaderView* entete = table.horizontalHeader();
    const bool au_pixel = table.horizontalScrollMode() == QAbstractItemView::ScrollPerPixel;
    // The scroll bar counts pixels in one mode and columns in the other, so the same title needs a
    // different value in each.
    table.horizontalScrollBar()->setValue(au_pixel ? entete->sectionPosition(colonne) : entete->visualIndex(colonne));
    return entete->grab().toImage();
}

// Which way the arrow of a sorted title points in `vue`, one of the two
// pictures of a title bar sorted one way then the other by the same column:
// only the arrow differs between them. +1 up, -1 down, 0 none seen.
int sens_de_la_fleche(const QImage& vue, const QImage& autre) {
    if (vue.size() != autre.size()) return 0;
    // Grows to the smallest rectangle holding all differing pixels. It covers both arrows, while
    // the ink measured below is that of the first picture alone.
    QRect ecart;
    for (int y = 0; y < vue.height(); ++y) {
        for (int x = 0; x < vue.width(); ++x) {
            if (vue.pixel(x, y) != autre.pixel(x, y)) ecart |= QRect(x, y, 1, 1);
        }
    }
    if (ecart.isEmpty()) return 0;
    // The stroke's ink: darker than the title's ground, the ground being the
    // lightest pixel around the arrow.
    int fond = 0;
    for (int y = ecart.top(); y <= ecart.bottom(); ++y) {
        for (int x = ecart.left(); x <= ecart.right(); ++x) fond = std::max(fond, qGray(vue.pixel(x, y)));
    }
    std::vector<std::pair<int, int>> etendues;   // per row: first and last ink
    for (int y = ecart.top(); y <= ecart.bottom(); ++y) {
        int premier = -1, dernier = -1;
        for (int x = ecart.left(); x <= ecart.right(); ++x) {
            // Ink must be at least 60 grey levels under the ground: with a ground of 240, a pixel
            // of 180 counts and one of 181 does not. This leaves out the faint edges of a smoothed
            // stroke.
            if (qGray(vue.pixel(x, y)) > fond - 60) continue;
            if (premier < 0) premier = x;
            dernier = x;
        }
        if (premier >= 0) etendues.emplace_back(premier, dernier);
    }
    // One inked row gives no top and bottom to compare.
    if (etendues.size() < 2) return 0;
    const int haut = etendues.front().second - etendues.front().first;
    const int bas = etendues.back().second - etendues.back().first;
    // An upward arrow is narrow at the top: a span of 0 above and 8 below gives 1, the reverse
    // gives -1. Equal spans tell nothing and give 0.
    return haut < bas ? 1 : (haut > bas ? -1 : 0);
}

// The rows out of the order asked, the first one only.
QString hors_d_ordre(const QAbstractItemModel& m, int colonne, Sorte sorte, bool croissant, const Numeros& numeros,
                     QStringList& fautes) {
    // All rows are read before any is compared, so every unreadable amount is reported even when
    // the order already fails near the top.
    std::vector<Valeur> valeurs;
    for (int r = 0; r < m.rowCount(); ++r) valeurs.push_back(lire(sorte, m, r, colonne, numeros, fautes));
    for (std::size_t r = 1; r < valeurs.size(); ++r) {
        const int c = comparer(valeurs[r - 1], valeurs[r]);
        // Neighbours are enough to prove the whole order. Equal values pass both ways: 5, 5, 7 is
        // accepted as ascending and 7, 5, 5 as descending.
        if (croissant ? c <= 0 : c >= 0) continue;
        const auto texte = [&](std::size_t i) { return m.index(int(i), colonne).data().toString(); };
        return QStringLiteral("rangées %1 et %2 : %3 puis %4")
            .arg(r - 1)
            .arg(r)
            .arg(montrer(valeurs[r - 1], texte(r - 1)), montrer(valeurs[r], texte(r)));
    }
    return {};
}

}  // namespace

// The function returned keeps `base` and calls it at each lookup, so it queries whatever
// connection is given at that moment. A row without a sequence is not selected and gives no
// number; a null series becomes an empty text.
Numeros numeros_de(std::function<moteur::bd::Connexion&()> base) {
    return [base = std::move(base)](std::int64_t id) -> std::optional<Numero> {
        const std::optional<moteur::bd::Ligne> l =
            base().premiere("SELECT type_doc, serie, sequence FROM facture WHERE id=? AND sequence IS NOT NULL", {id});
        if (!l) return std::nullopt;
        return Numero{(*l)[0].texte(), (*l)[1].texte_opt().value_or(""), (*l)[2].entier()};
    };
}

std::vector<QAbstractItemView*> listes_de(const QWidget& fenetre) {
    std::vector<QAbstractItemView*> l;
    for (QAbstractItemView* v : fenetre.findChildren<QAbstractItemView*>()) {
        // findChildren also returns views that belong to child windows, such as pop-ups, and the
        // headers, which are item views themselves. As the test is on window(), `fenetre` must be
        // a top-level window, or nothing matches.
        if (v->window() != &fenetre || !v->isVisible() || !v->isEnabled() || qobject_cast<QHeaderView*>(v)) continue;
        // The null test has to come first: the row count and saisissable both use the model.
        if (v->model() == nullptr || v->model()->rowCount() == 0 || saisissable(*v)) continue;
        l.push_back(v);
    }
    return l;
}

QStringList rangees_sans_reponse(QWidget& fenetre, const QString& ou) {
    QStringList fautes;
    for (QAbstractItemView* vue : listes_de(fenetre)) {
        const Reperee reperee = reperer(fenetre, vue);
        // One trial per distinct type and status, in order of appearance: forty rows of three
        // sorts give three trials.
        std::vector<QString> sortes;
        for (int r = 0; r < vue->model()->rowCount(); ++r) {
            const QString s = sorte_de_rangee(*vue, r);
            if (std::find(sortes.begin(), sortes.end(), s) == sortes.end()) sortes.push_back(s);
        }
        for (const QString& sorte : sortes) {
            const QString lieu = ou + QStringLiteral(" · ") + reperee.cle + QStringLiteral(" · rangée ") + sorte;
            // Taken before Return and applied after each gesture, so that the double-click, and
            // the next sort, start from the same tabs.
            const std::vector<int> onglets = onglets_de(fenetre);
            QAbstractItemView* ici = retrouver(fenetre, reperee);
            const int rangee = ici ? rangee_de_sorte(*ici, sorte) : -1;
            if (rangee < 0) {
                fautes << lieu + QStringLiteral(" : la liste ou la rangée a disparu");
                // Leaves this list's remaining sorts untried and goes on to the next list.
                break;
            }
            rendre_courante(*ici, rangee);
            // Read once the row is current, so it includes that record. Return then counts as
            // having moved something only if the tab, the focus or the record changes.
            const QString avant = position(fenetre);
            const Reaction entree = reagir(fenetre, [] { clavier::touche(Qt::Key_Return); });
            remettre_onglets(fenetre, onglets);
            ici = retrouver(fenetre, reperee);
            // Return may have replaced the list or moved its rows, so neither the pointer nor the
            // row number from before is reused.
            const int encore = ici ? rangee_de_sorte(*ici, sorte) : -1;
            if (encore < 0) {
                fautes << lieu + QStringLiteral(" : la rangée a disparu après Entrée");
                break;
            }
            rendre_courante(*ici, encore);
            const Reaction double_clic = reagir(fenetre, [ici, encore] {
                clavier::double_clic(*ici, ici->model()->index(encore, colonne_du_double_clic(*ici)));
            });
            remettre_onglets(fenetre, onglets);
            // Silence is a fault in itself, even when the double-click is just as silent. A
            // request, or a change of position alone, counts as an answer and leads to the
            // comparison below.
            if (entree.demandes.isEmpty() && entree.position == avant) {
                fautes << lieu + QStringLiteral(" : Entrée ne fait rien et ne dit pas pourquoi (le double-clic : ") +
                              double_clic.texte() + QLatin1Char(')');
            } else if (!(entree == double_clic)) {
                fautes << lieu + QStringLiteral(" : Entrée → ") + entree.texte() + QStringLiteral(", double-clic → ") +
                              double_clic.texte();
            }
        }
    }
    return fautes;
}

QStringList tris_fautifs(QTableView& table, const QString& ou, const Numeros& numeros, QRandomGenerator& hasard) {
    QStringList fautes;
    const QAbstractItemModel& m = *table.model();
    // A hidden title bar cannot be clicked, and fewer than two rows have no order to check.
    if (!table.horizontalHeader()->isVisible() || m.rowCount() < 2) return fautes;
    for (int c = 0; c < m.columnCount(); ++c) {
        const QString titre = m.headerData(c, Qt::Horizontal).toString();
        if (titre.isEmpty() || table.isColumnHidden(c)) continue;
        const QString lieu = ou + QStringLiteral(" · ") + table.objectName() + QStringLiteral(" · « ") + titre +
                             QStringLiteral(" »");
        const Sorte sorte = sorte_de_colonne(titre);
        rendre_courante(table, int(hasard.bounded(m.rowCount())));
        // The record is remembered, not its row number, which the sort is expected to change.
        const QString courante = fiche(table, table.currentIndex().row());
        QImage titres[2];
        // The order of the two passes matters: the first click on a title must give ascending
        // order, the second descending. The pictures are stored accordingly, ascending at 0 and
        // descending at 1.
        for (const bool croissant : {true, false}) {
            cliquer_titre(table, c);
            titres[croissant ? 0 : 1] = image_du_titre(table, c);
            const QString sens = croissant ? QStringLiteral(" (premier clic)") : QStringLiteral(" (second clic)");
            QStringList lues;
            if (const QString faute = hors_d_ordre(m, c, sorte, croissant, numeros, lues); !faute.isEmpty())
                fautes << lieu + sens + QStringLiteral(" : hors d'ordre, ") + faute;
            // The list is new at each click, so an unreadable amount is reported once for each of
            // the two.
            for (const QString& l : lues) fautes << lieu + QStringLiteral(" : ") + l;
            if (fiche(table, table.currentIndex().row()) != courante)
                fautes << lieu + sens + QStringLiteral(" : la rangée courante n'est plus ") + courante;
        }
        // The arrow shows the way the list goes: up from the smallest first.
        if (sens_de_la_fleche(titres[0], titres[1]) != 1 || sens_de_la_fleche(titres[1], titres[0]) != -1)
            fautes << lieu + QStringLiteral(" : la flèche du tri ne monte pas pour l'ordre croissant et ne descend pas "
                                            "pour le décroissant");
    }
    return fautes;
}

QStringList tris_fautifs(QWidget& fenetre, const QString& ou, const Numeros& numeros, QRandomGenerator& hasard) {
    QStringList fautes;
    for (QAbstractItemView* vue : listes_de(fenetre)) {
        // Views that are not tables have no column titles and are passed over. The generator is
        // shared by reference, so its sequence continues from one table to the next.
        if (auto* table = qobject_cast<QTableView*>(vue)) fautes << tris_fautifs(*table, ou, numeros, hasard);
    }
    return fautes;
}

}  // namespace test::listes
