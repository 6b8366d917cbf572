// The line grid: its frame and row buttons, adding, inserting and deleting
// rows, Enter moving down, and reading the rows back as document lines.

#include "editeur_facture.h"
#include "meta_ligne.h"
#include "modele_entrees.h"

#include "app/commun/clavier.h"
#include "app/commun/filet.h"
#include "app/commun/largeur_ligne.h"
#include "app/commun/montant_texte.h"
#include "app/commun/style.h"

#include "moteur/commun/saisies.h"
#include "moteur/documents/notes_credit.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace app::editeur {

namespace {

// The least height of a row at 10 points.
constexpr int HAUTEUR_RANGEE = 34;

// The height `index`'s text takes wrapped at its column's width, with the
// padding its cell draws around one line.
int hauteur_repliee(const QTableView& vue, const QModelIndex& index) {
    const QString texte = index.data(Qt::DisplayRole).toString();
    if (texte.isEmpty()) return 0;
    const QSize une_ligne = vue.sizeHintForIndex(index);
    const QFontMetrics mesure(vue.font());
    const int place = vue.columnWidth(index.column()) - (une_ligne.width() - mesure.horizontalAdvance(texte));
    const QRect replie = mesure.boundingRect(QRect(0, 0, std::max(1, place), 100000), Qt::TextWordWrap, texte);
    return replie.height() + une_ligne.height() - mesure.height();
}

// A long description wraps in its cell, its row as tall as the wrapped text
// needs at the column's width; the other rows keep the height of the code's box.
class HauteursSelonDescription : public QObject {
public:
    HauteursSelonDescription(QTableWidget* table, int colonne) : QObject(table), table_(table), colonne_(colonne) {
        connect(table->model(), &QAbstractItemModel::dataChanged, this, [this] { ajuster(); });
        connect(table->model(), &QAbstractItemModel::rowsInserted, this, [this] { ajuster(); });
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { ajuster(); });
        // Shown, or given its width: its columns take theirs.
        table->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* evenement) override {
        if (evenement->type() == QEvent::Resize || evenement->type() == QEvent::Show) ajuster();
        return false;
    }

private:
    void ajuster() {
        // A grid not yet on screen has no column width of its own yet.
        if (!table_->isVisible()) return;
        const int base = table_->verticalHeader()->defaultSectionSize();
        for (int r = 0; r < table_->rowCount(); ++r) {
            const int hauteur = std::max(base, hauteur_repliee(*table_, table_->model()->index(r, colonne_)));
            if (table_->rowHeight(r) != hauteur) table_->setRowHeight(r, hauteur);
        }
    }

    QTableWidget* table_;
    int colonne_;
};

}  // namespace

void EditeurFacture::_construire_grille(QVBoxLayout* lay) {
    table = new clavier::GrilleSaisie(0, 5, this);
    table->setObjectName(QStringLiteral("table"));
    table->setAccessibleName(tr("Lignes du document"));
    table->setHorizontalHeaderLabels({tr("Code"), tr("Description"), tr("Qté"), tr("Prix"), tr("Montant")});
    QHeaderView* entete = table->horizontalHeader();
    entete->setStretchLastSection(false);
    entete->setSectionResizeMode(1, QHeaderView::Stretch);
    _dimensionner_grille();
    new HauteursSelonDescription(table, 1);
    table->setMinimumHeight(style::a_l_echelle(260));
    montrer_natures(table);
    // The check comes first: a refused value never reaches the totals.
    connect(table, &QTableWidget::itemChanged, this, garde([this](QTableWidgetItem* item) { _verifier_saisie(item); }));
    connect(table, &QTableWidget::itemChanged, this, garde([this](QTableWidgetItem* item) { _quantite_par_defaut(item); }));
    connect(table, &QTableWidget::itemChanged, this, garde([this] { _recalculer(); }));
    table->installEventFilter(this);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, garde([this](const QPoint& p) { _menu_lignes(p); }));
    for (const Qt::Key touche : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* raccourci = new QShortcut(QKeySequence(touche), table);
        raccourci->setContext(Qt::WidgetWithChildrenShortcut);
        connect(raccourci, &QShortcut::activated, this, garde([this] { _entree_ligne(); }));
    }
    lay->addWidget(table);
    lbl_saisie = new QLabel(this);
    lbl_saisie->setObjectName(QStringLiteral("lbl_saisie"));
    lbl_saisie->setStyleSheet(QStringLiteral("color:#B42318"));
    lbl_saisie->setWordWrap(true);
    lbl_saisie->hide();
    lay->addWidget(lbl_saisie);
    // Tab goes from cell to cell through every row: the way out is said.
    auto* sortie = new QLabel(tr("Tab passe d'une case à l'autre; Ctrl+Tab sort de la grille."), this);
    sortie->setObjectName(QStringLiteral("lbl_sortie_grille"));
    sortie->setStyleSheet(QStringLiteral("color:#64748B;") + style::police(style::NOTE));
    sortie->setWordWrap(true);
    lay->addWidget(sortie);

    auto* ligne_b = new QHBoxLayout;
    auto* b_add = new QPushButton(tr("&Ajouter une ligne"), this);
    b_add->setObjectName(QStringLiteral("b_add"));
    connect(b_add, &QPushButton::clicked, this, garde([this] { _ajouter_rangee(); }));
    auto* b_del = new QPushButton(tr("S&upprimer la ligne"), this);
    b_del->setObjectName(QStringLiteral("b_del"));
    b_del->setToolTip(tr("Supprime la ligne choisie (Ctrl+Suppr dans la grille)"));
    connect(b_del, &QPushButton::clicked, this, garde([this] { _supprimer_rangee(); }));
    auto* supprimer = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Delete), table);
    supprimer->setContext(Qt::WidgetWithChildrenShortcut);
    connect(supprimer, &QShortcut::activated, this, garde([this] { _supprimer_rangee(); }));
    auto* b_ins = style::bouton_menu(new QToolButton(this));
    b_ins->setObjectName(QStringLiteral("b_ins"));
    b_ins->setText(tr("➕ &Insérer une ligne"));
    b_ins->setPopupMode(QToolButton::InstantPopup);
    auto* m_ins = new QMenu(b_ins);
    connect(m_ins->addAction(tr("Au-dessus de la ligne choisie")), &QAction::triggered, this,
            garde([this] { _inserer_visible(0); }));
    connect(m_ins->addAction(tr("En dessous de la ligne choisie")), &QAction::triggered, this,
            garde([this] { _inserer_visible(1); }));
    b_ins->setMenu(m_ins);
    ligne_b->addWidget(b_add);
    ligne_b->addWidget(b_del);
    ligne_b->addWidget(b_ins);
    ligne_b->addStretch(1);
    lay->addLayout(ligne_b);
}

void EditeurFacture::_dimensionner_grille() {
    QHeaderView* entete = table->horizontalHeader();
    for (const auto& [colonne, largeur] : {std::pair{2, 70}, std::pair{3, 90}, std::pair{4, 100}}) {
        table->setColumnWidth(colonne, std::max(style::a_l_echelle(largeur), entete->sectionSizeHint(colonne)));
    }
    // A box like those of the rows, styled as they are, measured around the
    // longest code it offers: the box gives its edit field what its frame,
    // padding and arrow leave, and the field draws its text inside its own.
    const std::unique_ptr<QComboBox> sonde(_combo_code(-1));
    sonde->setParent(table->viewport());
    QLineEdit* champ = sonde->lineEdit();
    sonde->ensurePolished();
    champ->ensurePolished();
    QStringList codes{QStringLiteral("0000000")};
    for (int i = 0; i < sonde->count(); ++i) codes << sonde->itemText(i);
    constexpr int ESSAI = 1000;
    const int place = largeur_ligne::place_du_champ(*sonde, QSize(ESSAI, sonde->sizeHint().height()), true);
    const int boite = largeur_ligne::ajustee(ESSAI, place, *champ, largeur_ligne::la_plus_longue(*champ, codes));
    // The cell holds its box inside its own padding, the grid's line beside
    // it: where the grid's delegate places a cell's widget (once the grid
    // has its style sheet).
    table->ensurePolished();
    QStyleOptionViewItem cellule;
    cellule.initFrom(table);
    cellule.rect = QRect(0, 0, ESSAI, ESSAI);
    cellule.showDecorationSelected = true;
    const QRect dedans = table->style()->subElementRect(QStyle::SE_ItemViewItemText, &cellule, table);
    const QSize autour(ESSAI - dedans.width() + 1, ESSAI - dedans.height() + 1);
    table->setColumnWidth(0, std::max(boite + autour.width(), entete->sectionSizeHint(0)));
    table->verticalHeader()->setDefaultSectionSize(
        std::max(style::a_l_echelle(HAUTEUR_RANGEE), sonde->sizeHint().height() + autour.height()));
    // Where the grid's delegate puts a cell's widget in a row of that height
    // (the grid's line takes the row's last pixel).
    cellule.rect = QRect(0, 0, ESSAI, table->verticalHeader()->defaultSectionSize() - (table->showGrid() ? 1 : 0));
    hauteur_code_ = table->style()->subElementRect(QStyle::SE_ItemViewItemText, &cellule, table).height();
}

void EditeurFacture::_ajouter_rangee(const QString& desc, const QString& qte, const QString& prix,
                                     std::optional<std::int64_t> article_id, const std::string& nature,
                                     const std::string& type_ligne, std::optional<int> position) {
    _recalc_en_cours = true;
    const int r = position ? *position : table->rowCount();
    table->insertRow(r);
    QComboBox* code = _combo_code(r);
    code->setAccessibleName(tr("Code de l'article"));
    code->setMaximumHeight(hauteur_code_);
    clavier::dans_la_cellule(table, r, 0, code);
    auto* description = new QTableWidgetItem(desc);
    poser_meta(description, {article_id, type_ligne, nature});
    table->setItem(r, 1, description);
    const bool texte = type_ligne == "texte";
    for (const auto& [colonne, valeur] : {std::pair{2, qte}, std::pair{3, prix}}) {
        auto* item = new QTableWidgetItem(texte ? QString() : valeur);
        item->setData(ROLE_VALIDE, item->text());
        table->setItem(r, colonne, item);
    }
    // An empty row stays empty: its amount comes with its first value.
    auto* montant = new QTableWidgetItem(texte ? QStringLiteral("—") : QString());
    montant->setFlags(montant->flags() & ~Qt::ItemIsEditable);
    table->setItem(r, 4, montant);
    if (article_id) {
        const int index = index_de(code, *article_id);
        if (index >= 0) {
            const QSignalBlocker bloque(code);
            code->setCurrentIndex(index);
        }
    }
    _recalc_en_cours = false;
}

void EditeurFacture::_supprimer_rangee() {
    const int r = table->currentRow();
    if (r < 0) return;
    table->removeRow(r);
    _recalculer();
}

void EditeurFacture::_inserer_visible(int delta) {
    const int r = table->currentRow();
    if (r < 0) {
        _ajouter_rangee();
        return;
    }
    _ajouter_rangee({}, {}, {}, std::nullopt, "taxable", "service", r + delta);
}

void EditeurFacture::_entree_ligne() {
    QWidget* focus = QApplication::focusWidget();
    const bool dans_grille = table->hasFocus() || (focus != nullptr && table->isAncestorOf(focus));
    if (!dans_grille) return;
    const int r = table->currentRow();
    if (r < 0) return;
    const int c = std::max(table->currentColumn(), 1);
    if (r == table->rowCount() - 1) _ajouter_rangee();
    table->setCurrentCell(r + 1, c);
}

bool EditeurFacture::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == table && ev->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(ev)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            sous_filet([this] { _entree_ligne(); });
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void EditeurFacture::_verifier_saisie(QTableWidgetItem* item) {
    if (item == nullptr || (item->column() != 2 && item->column() != 3)) return;
    const QString quoi = item->column() == 2 ? tr("Quantité") : tr("Prix");
    const std::optional<std::string> refus =
        moteur::saisies::refus_unitaire(item->text().trimmed().toStdString(), quoi.toStdString());
    // The totals are recomputed once, after this check, from what the cell holds.
    const QSignalBlocker sans_signal(table);
    item->setData(ROLE_REFUSEE, refus.has_value());
    item->setData(Qt::ForegroundRole, refus ? QVariant(QColor(0xB4, 0x23, 0x18)) : QVariant());
    if (refus) {
        lbl_saisie->setText(tr("Ligne %1 : %2").arg(item->row() + 1).arg(QString::fromStdString(*refus)));
        code_inconnu_dit = false;
        lbl_saisie->show();
        return;
    }
    // Kept, the figure reads like the ones the grid computes beside it.
    item->setText(nombre_ecrit(item->text().trimmed(), item->column() == 2 ? SorteNombre::nombre : SorteNombre::montant));
    item->setData(ROLE_VALIDE, item->text());
    if (code_inconnu_dit) return;
    lbl_saisie->clear();
    lbl_saisie->hide();
}

void EditeurFacture::_quantite_par_defaut(QTableWidgetItem* item) {
    // A description typed on an empty row shows the quantity it counts with.
    if (item == nullptr || item->column() != 1 || item->text().trimmed().isEmpty()) return;
    if (meta_de(item).type_ligne == "texte") return;
    QTableWidgetItem* qte = table->item(item->row(), 2);
    if (qte == nullptr || !qte->text().trimmed().isEmpty()) return;
    qte->setText(QStringLiteral("1"));
}

QString EditeurFacture::_prix_montre(const moteur::Decimal& prix) const {
    return prix_texte(moteur::notes_credit::montant_montre(type_doc, prix));
}

std::vector<LigneSaisie> EditeurFacture::_lignes_saisies() const {
    using moteur::factures::ChampLigne;
    std::vector<LigneSaisie> lignes;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* desc = table->item(r, 1);
        const QString description = desc ? desc->text().trimmed() : QString();
        if (description.isEmpty()) continue;
        const MetaLigne m = meta_de(desc);
        const auto* code = qobject_cast<const QComboBox*>(table->cellWidget(r, 0));
        LigneSaisie l{description.toStdString(), moteur::Decimal(0), moteur::Decimal(0), m.article_id,
                      m.type_ligne, m.nature, code ? code->currentText().trimmed().toStdString() : std::string(), r};
        if (m.type_ligne != "texte") {
            const auto lire = [&](int colonne, const char* defaut, ChampLigne champ) {
                const QTableWidgetItem* item = table->item(r, colonne);
                const QString t = item ? item->text().trimmed() : QString();
                try {
                    return moteur::saisies::nombre_saisi(t.isEmpty() ? std::string(defaut) : t.toStdString(),
                                                         table->horizontalHeaderItem(colonne)->text().toStdString());
                } catch (const moteur::ErreurValidation& refus) {
                    throw moteur::factures::RefusLigne(static_cast<std::size_t>(r), champ, refus.what());
                }
            };
            l.quantite = lire(2, "1", ChampLigne::quantite);
            l.prix_unitaire = moteur::notes_credit::montant_stocke(type_doc, lire(3, "0", ChampLigne::prix));
        }
        lignes.push_back(std::move(l));
    }
    return lignes;
}

void EditeurFacture::_aller_a_la_ligne(int rangee, moteur::factures::ChampLigne champ) {
    using moteur::factures::ChampLigne;
    if (rangee < 0 || rangee >= table->rowCount()) return;
    // The line's amount comes of its price: the price is where to mend it.
    const int colonne = champ == ChampLigne::description ? 1 : champ == ChampLigne::quantite ? 2 : 3;
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentCell(rangee, colonne);
    table->scrollToItem(table->item(rangee, colonne));
}

}  // namespace app::editeur
