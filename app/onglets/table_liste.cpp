#include "table_liste.h"

#include "moteur/documents/vues_listes.h"

#include "app/commun/consultation.h"
#include "app/commun/accessibilite.h"
#include "app/commun/clavier.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/style.h"
#include "app/commun/tri_colonnes.h"

#include <QDialog>
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

namespace app::onglets {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("app::onglets", texte); }

constexpr char FORMAT_DATE[] = "yyyy-MM-dd";
constexpr int PRECISION_COLONNES = 60;
// Above and below a row's line of text, in pixels.
constexpr int HAUTEUR_MARGE_LIGNE = 8;
// The rows a list keeps in sight; on a screen less than 600 pixels high (a
// small screen at double density), where the menus, the tabs and a row of
// buttons take the rest, four.
constexpr int RANGEES_EN_VUE = 8;
constexpr int RANGEES_PETIT_ECRAN = 4;
constexpr int HAUTEUR_PETIT_ECRAN = 600;

// The date the calendar last gave a period field; the field keeps it while
// the user leaves it alone.
constexpr char DATE_DU_CALENDRIER[] = "_date_du_calendrier";

void poser_date_du_calendrier(widgets_dates::ChampDate* champ, const QDate& date) {
    champ->setDate(date);
    champ->setProperty(DATE_DU_CALENDRIER, date);
}

// A field still on the calendar's date takes today's; a date the user set
// stays, and so does a date typed that does not exist.
void suivre_calendrier(widgets_dates::ChampDate* champ, const QDate& date) {
    if (champ->refus()) return;
    const QVariant donnee = champ->property(DATE_DU_CALENDRIER);
    if (!donnee.isValid() || champ->date() != donnee.toDate() || date == donnee.toDate()) return;
    poser_date_du_calendrier(champ, date);
}

// The date the list was last read with, in a period field: a period
// refused keeps the list on it.
constexpr char DATE_LISTEE[] = "_date_listee";

QDate date_listee(const widgets_dates::ChampDate* champ) {
    const QVariant donnee = champ->property(DATE_LISTEE);
    return donnee.isValid() ? donnee.toDate() : champ->date();
}

widgets_dates::ChampDate* champ_date(QWidget* parent, const QDate& date, const QString& infobulle) {
    auto* champ = new widgets_dates::ChampDate(parent);
    champ->setDisplayFormat(QString::fromLatin1(FORMAT_DATE));
    champ->setCalendarPopup(true);
    poser_date_du_calendrier(champ, date);
    champ->setToolTip(infobulle);
    return champ;
}

// The width `colonne`'s longest text needs, its cell's padding included.
int largeur_du_contenu(const QTableWidget& table, int colonne) {
    const QFontMetrics mesure(table.font());
    // A column repeats its texts (a status, a kind): each is shaped once.
    QHash<QString, int> largeurs;
    const auto largeur_de = [&](const QString& texte) {
        auto it = largeurs.constFind(texte);
        if (it == largeurs.constEnd()) it = largeurs.insert(texte, mesure.horizontalAdvance(texte));
        return it.value();
    };
    int plus_large = -1;
    int rangee = -1;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QTableWidgetItem* item = table.item(r, colonne);
        const int largeur = item != nullptr ? largeur_de(item->text()) : -1;
        if (largeur > plus_large) {
            plus_large = largeur;
            rangee = r;
        }
    }
    if (rangee < 0) return 0;
    const int grille = table.showGrid() ? 1 : 0;
    return table.sizeHintForIndex(table.model()->index(rangee, colonne)).width() + grille;
}

// The stretched column takes the room the others leave, but never less than
// its longest text: where the window is too narrow for it (a bigger text),
// the list scrolls sideways rather than cutting names.
class ColonneEtiree : public QObject {
public:
    ColonneEtiree(QTableWidget* table, int colonne) : QObject(table), table_(table), colonne_(colonne) {
        setObjectName(QStringLiteral("colonne_etiree"));
        table->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* evenement) override {
        if (evenement->type() == QEvent::Resize) ajuster();
        return false;
    }
    void ajuster() {
        // A list not yet on screen has no width of its own to compare with.
        if (!table_->isVisible()) return;
        QHeaderView* entete = table_->horizontalHeader();
        int autres = 0;
        for (int c = 0; c < table_->columnCount(); ++c) {
            if (c != colonne_ && !entete->isSectionHidden(c)) autres += entete->sectionSize(c);
        }
        const int besoin = largeur_du_contenu(*table_, colonne_);
        if (table_->viewport()->width() - autres >= besoin) {
            if (entete->sectionResizeMode(colonne_) != QHeaderView::Stretch) {
                entete->setSectionResizeMode(colonne_, QHeaderView::Stretch);
            }
            return;
        }
        entete->setSectionResizeMode(colonne_, QHeaderView::Interactive);
        table_->setColumnWidth(colonne_, besoin);
    }

    int colonne() const { return colonne_; }

private:
    QTableWidget* table_;
    int colonne_;
};

// A list of the main window keeps room for a useful number of rows: what
// stands above it gives way first (commun/zone_cedante.h).
class TableListe : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

    QSize minimumSizeHint() const override {
        const QSize autre = QTableWidget::minimumSizeHint();
        const QScreen* ecran = screen();
        const int rangees =
            ecran && ecran->availableGeometry().height() < HAUTEUR_PETIT_ECRAN ? RANGEES_PETIT_ECRAN : RANGEES_EN_VUE;
        const QScrollBar* barre = horizontalScrollBar();
        const int hauteur = 2 * frameWidth() + horizontalHeader()->sizeHint().height() +
                            rangees * verticalHeader()->defaultSectionSize() +
                            (barre->isVisible() ? barre->sizeHint().height() : 0);
        return {autre.width(), std::max(autre.height(), hauteur)};
    }
};

}  // namespace

int largeur_icone() { return style::a_l_echelle(LARGEUR_ICONE); }

QTableWidget* table_liste(const QStringList& colonnes, int etirer, QWidget* parent) {
    QStringList entetes{QString()};
    entetes << colonnes;
    auto* table = new TableListe(0, static_cast<int>(entetes.size()), parent);
    table->setHorizontalHeaderLabels(entetes);
    // The header's own minimum follows its font and would widen the icon column.
    table->horizontalHeader()->setMinimumSectionSize(std::min(table->horizontalHeader()->minimumSectionSize(), largeur_icone()));
    table->setColumnWidth(0, largeur_icone());
    if (etirer >= 0) {
        table->horizontalHeader()->setSectionResizeMode(etirer + 1, QHeaderView::Stretch);
        new ColonneEtiree(table, etirer + 1);
    }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    clavier::liste(table);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    // A line of text and the cell's padding: a dozen rows fit on a laptop's screen.
    table->verticalHeader()->setMinimumSectionSize(0);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + HAUTEUR_MARGE_LIGNE);
    // Column widths are measured on the first rows only: measuring the text
    // of hundreds of rows made each reload of a long list wait.
    table->horizontalHeader()->setResizeContentsPrecision(PRECISION_COLONNES);
    tri::rendre_triable(table);
    return table;
}

QTableWidgetItem* cellule(const QString& texte) { return tri::cellule(texte); }

void colonnes_de_chiffres(QTableWidget* table, const QList<int>& colonnes) {
    table->setProperty("colonnes_chiffres", QVariant::fromValue(colonnes));
}

namespace {

// A cell of `colonne`: a figure column's lines up on its last digit, as on
// the printed document.
QList<int> colonnes_chiffres(const QTableWidget* table) {
    return table->property("colonnes_chiffres").value<QList<int>>();
}

QTableWidgetItem* cellule_de(const QList<int>& chiffres, int colonne, const QString& texte) {
    QTableWidgetItem* item = cellule(texte);
    if (chiffres.contains(colonne)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

QTableWidgetItem* cellule_modifier(qint64 id) {
    QTableWidgetItem* item = cellule(QStringLiteral("✏"));
    item->setData(ROLE_ID, id);
    item->setToolTip(tr("Modifier"));
    return item;
}

void remplir_rangee(QTableWidget* table, int rangee, QTableWidgetItem* tete, const QStringList& textes) {
    tete->setData(ROLE_TRI, rangee);
    table->setItem(rangee, 0, tete);
    // Read once a row, not once a cell: a property is looked up by its name.
    const QList<int> chiffres = colonnes_chiffres(table);
    for (int k = 0; k < textes.size(); ++k) table->setItem(rangee, k + 1, cellule_de(chiffres, k + 1, textes[k]));
}

std::optional<qint64> id_de_ligne(const QTableWidget* table, int rangee) {
    const QTableWidgetItem* item = rangee >= 0 ? table->item(rangee, 0) : nullptr;
    if (item == nullptr) return std::nullopt;
    return item->data(ROLE_ID).toLongLong();
}

void ajuster_colonnes(QTableWidget* table) {
    // Bounds of the usual text size, grown with a bigger text.
    const int largeur_min = style::a_l_echelle(70);
    const int largeur_max = style::a_l_echelle(260);
    const QHeaderView* entete = table->horizontalHeader();
    auto* etiree = static_cast<ColonneEtiree*>(
        table->findChild<QObject*>(QStringLiteral("colonne_etiree"), Qt::FindDirectChildrenOnly));
    for (int c = 1; c < table->columnCount(); ++c) {
        if (entete->sectionResizeMode(c) == QHeaderView::Stretch || (etiree && etiree->colonne() == c)) continue;
        table->resizeColumnToContents(c);
        table->setColumnWidth(c, std::clamp(table->columnWidth(c), largeur_min, largeur_max));
    }
    if (etiree) etiree->ajuster();
}

void colonne_entiere(QTableWidget* table, int colonne) {
    table->setColumnWidth(colonne, std::max(table->columnWidth(colonne), largeur_du_contenu(*table, colonne)));
}

void vider_et_dimensionner(QTableWidget* table, int lignes) {
    table->setRowCount(0);
    table->setRowCount(lignes);
}

void redimensionner_fiches(QTableWidget* table, int lignes) {
    // Sorted by one of its columns, the list goes back to the order it was
    // filled in (its icon cells hold their place), the order chosen kept in
    // its titles: each record is rewritten where it was, its texts unchanged.
    if (table->horizontalHeader()->sortIndicatorSection() > 0) table->model()->sort(0, Qt::AscendingOrder);
    table->setRowCount(lignes);
    table->selectionModel()->clear();
    table->scrollToTop();
}

void ecrire_fiche(QTableWidget* table, int rangee, qint64 id, std::initializer_list<QAnyStringView> textes) {
    if (QTableWidgetItem* tete = table->item(rangee, 0)) {
        tete->setData(ROLE_ID, id);
    } else {
        table->setItem(rangee, 0, cellule_modifier(id));
    }
    table->item(rangee, 0)->setData(ROLE_TRI, rangee);
    int colonne = 1;
    // Read at the row's first new cell, once, as `remplir_rangee` does.
    std::optional<QList<int>> chiffres;
    for (const QAnyStringView texte : textes) {
        // Compared before converting: an unchanged cell costs no new string.
        if (QTableWidgetItem* item = table->item(rangee, colonne)) {
            if (!QAnyStringView::equal(item->text(), texte)) item->setText(texte.toString());
        } else {
            if (!chiffres) chiffres = colonnes_chiffres(table);
            table->setItem(rangee, colonne, cellule_de(*chiffres, colonne, texte.toString()));
        }
        ++colonne;
    }
}

BarreFiches barre_fiches(QWidget* parent, const QString& nouveau) {
    BarreFiches barre;
    barre.disposition = new QHBoxLayout;
    barre.nouveau = style::primaire(new QPushButton(nouveau, parent));
    barre.modifier = new QPushButton(tr("Mo&difier ✏"), parent);
    barre.disposition->addWidget(barre.nouveau);
    barre.disposition->addStretch(1);
    barre.disposition->addWidget(barre.modifier);
    return barre;
}

QString oui_non(bool vrai) { return vrai ? tr("oui") : tr("non"); }

namespace {

constexpr char PHRASE_SANS_CHOIX[] = "phrase_sans_choix";

}  // namespace

void phrase_sans_choix(QTableWidget* table, const QString& phrase) { table->setProperty(PHRASE_SANS_CHOIX, phrase); }

std::optional<int> rangee_choisie(QTableWidget* table) {
    const int rangee = table->currentRow();
    if (rangee >= 0 && table->item(rangee, 0) != nullptr) return rangee;
    const QString phrase = table->property(PHRASE_SANS_CHOIX).toString();
    information(table, tr("Choisir"), phrase.isEmpty() ? tr("Choisissez d'abord une ligne dans la liste.") : phrase);
    return std::nullopt;
}

void relier_ouverture(QTableWidget* table, QPushButton* modifier, const std::function<void(int)>& ouvrir) {
    QObject::connect(table, &QTableWidget::cellClicked, table, garde([ouvrir](int rangee, int colonne) {
                         if (colonne == 0) ouvrir(rangee);
                     }));
    QObject::connect(table, &QTableWidget::doubleClicked, table,
                     garde([ouvrir](const QModelIndex& index) { ouvrir(index.row()); }));
    clavier::liste(table, garde(ouvrir));
    QObject::connect(modifier, &QPushButton::clicked, table, garde([table, ouvrir] {
                         if (const std::optional<int> rangee = rangee_choisie(table)) ouvrir(*rangee);
                     }));
}

BarrePeriode barre_periode(QWidget* parent, const std::function<void()>& recharger, const QString& libelle) {
    const QString infobulle = tr("Plage de dates de recherche d'un document — la liste montre cette période");
    const QDate aujourdhui = moteur::horloge::aujourdhui();
    BarrePeriode barre;
    barre.disposition = new RangeeSouple;
    QLabel* tete = nullptr;
    if (!libelle.isEmpty()) {
        tete = new QLabel(libelle, parent);
        tete->setStyleSheet(QStringLiteral("color:#64748B"));
    }
    barre.du = champ_date(parent, QDate(aujourdhui.year(), 1, 1), infobulle);
    barre.au = champ_date(parent, aujourdhui, infobulle);
    barre.appliquer = new QPushButton(tr("Appl&iquer"), parent);
    barre.appliquer->setToolTip(infobulle);
    QObject::connect(barre.appliquer, &QPushButton::clicked, barre.appliquer,
                     garde([parent, du = barre.du, au = barre.au, recharger] {
                         if (periode_acceptee(parent, du, au)) recharger();
                     }));
    barre.du->setAccessibleName(tr("Début de la période"));
    barre.au->setAccessibleName(tr("Fin de la période"));
    QLabel* du = accessibilite::libelle(tr("Du"), barre.du);
    if (tete) {
        barre.disposition->addGroupe({tete, du, barre.du});
    } else {
        barre.disposition->addGroupe({du, barre.du});
    }
    barre.disposition->addGroupe({accessibilite::libelle(tr("au"), barre.au), barre.au, barre.appliquer});
    barre.disposition->addStretch();
    return barre;
}

BarrePeriode barre_periode_factures(QWidget* parent, const std::function<void()>& recharger) {
    return barre_periode(parent, recharger, tr("🔎 Retrouver"));
}

moteur::vues_listes::Periode periode(widgets_dates::ChampDate* du, widgets_dates::ChampDate* au) {
    const QDate aujourdhui = moteur::horloge::aujourdhui();
    suivre_calendrier(du, QDate(aujourdhui.year(), 1, 1));
    suivre_calendrier(au, aujourdhui);
    if (!widgets_dates::refus_periode(*du, *au)) {
        du->setProperty(DATE_LISTEE, du->date());
        au->setProperty(DATE_LISTEE, au->date());
    }
    const QString format = QString::fromLatin1(FORMAT_DATE);
    return {date_listee(du).toString(format).toStdString(), date_listee(au).toString(format).toStdString()};
}

bool periode_acceptee(QWidget* parent, widgets_dates::ChampDate* du, widgets_dates::ChampDate* au) {
    const std::optional<widgets_dates::RefusPeriode> refus = widgets_dates::refus_periode(*du, *au);
    if (!refus) return true;
    avertissement(parent, tr("Période"),
                  refus->phrase + QStringLiteral("\n\n") +
                      tr("La liste garde la période du %1 au %2 : corrigez la date, puis cliquez « Appliquer ».")
                          .arg(widgets_dates::en_lettres(date_listee(du)), widgets_dates::en_lettres(date_listee(au))));
    refus->champ->setFocus(Qt::OtherFocusReason);
    return false;
}

}  // namespace app::onglets
