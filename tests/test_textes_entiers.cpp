// Every text whole, on the complete demonstration company, each window
// opened the user's way at the size the program gives it on a 1280 × 800
// screen: no label, button, field, header or cell elided or clipped. The
// closing question breaks its backup paths only after a separator, and the
// preview shows a page's whole width without a horizontal scroll bar.

#include "support/placer.h"
#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"
#include "support/textes_entiers.h"
#include "support/theme.h"

#include "app/commun/clavier.h"
#include "app/commun/largeur_ligne.h"
#include "app/commun/logo_outils.h"
#include "app/commun/langue.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/table_liste.h"

#include "moteur/demarrage/demo.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/rapports/pdf.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/config.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
namespace textes = test::textes;
using app::onglets::ROLE_STATUT;
using app::onglets::ROLE_TYPE;

const QSize ECRAN(1280, 800);

using test::laisser_placer;

void attendre_entier(const QWidget& fenetre) {
    const std::vector<textes::Coupure> coupees = textes::coupures(fenetre);
    EXPECT_TRUE(coupees.empty()) << textes::decrire(coupees);
}

// The box as the program shows it: filled by the seam's own filling, shown.
std::unique_ptr<QMessageBox> montrer_boite(const app::Boite& boite) {
    auto mb = std::make_unique<QMessageBox>(boite.parent);
    app::garnir_boite(*mb, boite);
    mb->show();
    laisser_placer();
    return mb;
}

// Called on a window once it is shown.
using Voir = std::function<void(const QWidget&)>;

// The dialog the seam runs, shown as its modal run shows it.
std::function<int(QDialog&)> montrer_puis(const Voir& voir, int resultat = QDialog::Rejected) {
    return [voir, resultat](QDialog& d) {
        d.show();
        laisser_placer();
        voir(d);
        return resultat;
    };
}

// A card opens showing all its rows: its legal note is in sight without scrolling.
Voir carte_entiere(const Voir& voir) {
    return [voir](const QWidget& fiche) {
        const auto* zone = fiche.findChild<QScrollArea*>();
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->verticalScrollBar()->maximum(), 0) << fiche.height();
        voir(fiche);
    };
}

class TextesEntiers : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        theme_.emplace();
        app::traduire_boite_a_outils(*qApp);
        demonstration_complete();
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), ECRAN)
            << "lancer par ctest : l'écran de l'essai est réglé dans tests/CMakeLists.txt";
    }
    void TearDown() override {
        FenetreTest::TearDown();
        theme_.reset();
    }

    // The main window as it opens, its list tab of `T` shown.
    template <class T>
    T* onglet() {
        if (!fen) ouvrir();
        laisser_placer();
        for (int i = 0; i < fen->onglets()->count(); ++i) {
            if (auto* o = qobject_cast<T*>(fen->onglets()->widget(i))) {
                fen->onglets()->setCurrentIndex(i);
                laisser_placer();
                return o;
            }
        }
        ADD_FAILURE() << "pas d'onglet " << T::staticMetaObject.className();
        return nullptr;
    }
    // The first row of the invoices list holding an issued document of `type`.
    static int rangee(const QTableWidget& t, const QString& type) {
        for (int r = 0; r < t.rowCount(); ++r) {
            if (t.item(r, 0)->data(ROLE_TYPE).toString() == type &&
                t.item(r, 0)->data(ROLE_STATUT).toString() != QStringLiteral("brouillon")) {
                return r;
            }
        }
        ADD_FAILURE() << "pas de " << type.toStdString() << " dans la liste";
        return 0;
    }
    static QPushButton* bouton(const QWidget& w, const QString& texte) {
        for (QPushButton* b : w.findChildren<QPushButton*>()) {
            if (QString(b->text()).remove(QLatin1Char('&')).contains(texte)) return b;
        }
        ADD_FAILURE() << "pas de bouton « " << texte.toStdString() << " »";
        return nullptr;
    }
    // Return on a row of a list: the way the keyboard opens it.
    static void ouvrir_rangee(QTableWidget* table, int r) {
        table->setFocus();
        table->setCurrentCell(r, 1);
        QTest::keyClick(table, Qt::Key_Return);
    }
    QAction* action(const QString& texte) const {
        for (QAction* a : fen->findChildren<QAction*>()) {
            if (sans_lettre(a->text()) == texte) return a;
        }
        ADD_FAILURE() << "pas d'action « " << texte.toStdString() << " »";
        return nullptr;
    }
    // Closing the window after a change, with two long backup places whose
    // names hold spaces and hyphens: the question, as shown, answered Cancel.
    std::unique_ptr<QMessageBox> question_de_fermeture() {
        moteur::sauvegarde::ecrire_reglages(
            base(), {"demander", chemin("Sauvegardes de l'entreprise/Copies-quotidiennes du bureau/Zelo-2026").string(),
                     chemin("Clé de secours/Dossier-des-copies de sécurité/Compagnie exemple").string()});
        ouvrir();
        changer_apres_ouverture();
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Cancel);
        EXPECT_FALSE(fen->close());
        return montrer_boite(d.boite_no(0));
    }

    std::optional<test::Theme> theme_;

public:
    // Each window opened the user's way; `voir` is called on it once shown.
    void depense(const Voir& voir) {
        auto* o = onglet<app::onglets::OngletDepenses>();
        ASSERT_TRUE(o);
        ASSERT_GT(o->tbl_dep()->rowCount(), 0);
        test::DemandesScriptees d;
        d.executer_avec(montrer_puis(carte_entiere(voir)));
        ouvrir_rangee(o->tbl_dep(), 0);
    }
    void nouvelle_depense(const Voir& voir) {
        ouvrir();
        test::DemandesScriptees d;
        d.executer_avec(montrer_puis(carte_entiere(voir)));
        fen->nouvelle_depense();
    }
    void fermer_annee(const Voir& voir) {
        ouvrir();
        QAction* a = action(QStringLiteral("Fermer l'année…"));
        ASSERT_TRUE(a);
        test::DemandesScriptees d;
        d.executer_avec(montrer_puis(voir, QDialog::Accepted)).cliquer(QMessageBox::No);
        a->trigger();
        voir(*montrer_boite(d.boite_no(0)));
    }
    // Each payment condition of the list, chosen in turn.
    void editeur(const Voir& voir) {
        auto* o = onglet<app::onglets::OngletFactures>();
        ASSERT_TRUE(o);
        test::DemandesScriptees d;
        d.executer_avec(montrer_puis([&](const QWidget& e) {
            auto* condition = e.findChild<QComboBox*>(QStringLiteral("condition"));
            ASSERT_TRUE(condition);
            ASSERT_GT(condition->count(), 1);
            for (int i = 0; i < condition->count(); ++i) {
                SCOPED_TRACE(condition->itemText(i).toStdString());
                condition->setCurrentIndex(i);
                laisser_placer();
                voir(e);
            }
        }));
        QTest::mouseClick(o->findChild<QPushButton*>(QStringLiteral("b_nouvelle_facture")), Qt::LeftButton);
    }
    // Each status shows whole, a credit note naming the invoice it credits.
    void liste(const Voir& voir) {
        const std::int64_t facture =
            base().valeur("SELECT MIN(id) FROM facture WHERE type_doc='facture' AND statut='emise'").entier();
        moteur::factures::finaliser(base(), moteur::notes_credit::creer(base(), facture));
        base().commit();
        ASSERT_TRUE(onglet<app::onglets::OngletFactures>());
        voir(*fen);
    }
    void conversion(const Voir& voir) {
        auto* o = onglet<app::onglets::OngletFactures>();
        ASSERT_TRUE(o);
        o->tbl()->setCurrentCell(rangee(*o->tbl(), QStringLiteral("soumission")), 1);
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Cancel);
        QTest::mouseClick(o->findChild<QPushButton*>(QStringLiteral("b_convertir")), Qt::LeftButton);
        voir(*montrer_boite(d.boite_no(0)));
    }
    void fermeture(const Voir& voir) {
        voir(*question_de_fermeture());
    }
    void apercu(const Voir& voir) {
        auto* o = onglet<app::onglets::OngletFactures>();
        ASSERT_TRUE(o);
        test::DemandesScriptees d;
        d.executer_avec(montrer_puis(voir));
        ouvrir_rangee(o->tbl(), rangee(*o->tbl(), QStringLiteral("facture")));
    }
};

struct Fenetre {
    const char* nom;
    void (TextesEntiers::*ouvrir)(const Voir&);
};

TEST_F(TextesEntiers, ChaqueFenetreMontreSesTextesEntiers) {
    using T = TextesEntiers;
    const Fenetre fenetres[] = {
        {"fiche d'une dépense de la liste", &T::depense},
        {"nouvelle dépense", &T::nouvelle_depense},
        {"fermer l'année et comprendre", &T::fermer_annee},
        {"éditeur d'une nouvelle facture", &T::editeur},
        {"liste des factures et leurs statuts", &T::liste},
        {"conversion d'une soumission", &T::conversion},
        {"question de fermeture", &T::fermeture},
        {"aperçu d'une facture", &T::apercu},
    };
    for (const Fenetre& f : fenetres) {
        SCOPED_TRACE(f.nom);
        fen.reset();
        int vues = 0;
        (this->*f.ouvrir)([&](const QWidget& w) {
            ++vues;
            EXPECT_LE(w.width(), ECRAN.width());
            EXPECT_LE(w.height(), ECRAN.height());
            attendre_entier(w);
        });
        EXPECT_GT(vues, 0) << "la fenêtre ne s'est pas ouverte";
    }
}

// ------------------------------------------------------------ the check itself

// One widget of each sort, placed by hand in a shown window, cut or whole.
struct Sorte {
    const char* nom;
    // Makes the widget in `fenetre`; sizes it to hold its text, or too small.
    std::function<QWidget*(QWidget& fenetre, bool entier)> faire;
};

const QString LONG = QStringLiteral("Payable à la réception — ↩️ sur la facture 2026-004");

// A line holding the long text, as its text or as its placeholder.
QWidget* ligne(QWidget& f, bool entier, bool indication) {
    auto* l = new QLineEdit(&f);
    if (indication) {
        l->setPlaceholderText(LONG);
    } else {
        l->setText(LONG);
    }
    l->show();
    l->resize(app::largeur_ligne::pour_texte(*l, LONG) - (entier ? 0 : 3), l->sizeHint().height());
    return l;
}

// An empty multi-line field, its placeholder the long text: two lines of it
// at that width, under a room of one line when cut.
template <class Champ>
QWidget* indication_longue(QWidget& f, bool entier) {
    auto* e = new Champ(&f);
    e->setPlaceholderText(LONG + QStringLiteral(" ") + LONG);
    e->show();
    e->resize(260, entier ? 200 : 40);
    return e;
}

const Sorte SORTES[] = {
    {"libellé", [](QWidget& f, bool entier) -> QWidget* {
         auto* l = new QLabel(LONG, &f);
         l->show();
         l->resize(entier ? l->sizeHint() : QSize(l->sizeHint().width() - 8, l->sizeHint().height()));
         return l;
     }},
    {"libellé replié", [](QWidget& f, bool entier) -> QWidget* {
         auto* l = new QLabel(LONG + QStringLiteral(" ") + LONG, &f);
         l->setWordWrap(true);
         l->show();
         l->resize(160, l->heightForWidth(160) - (entier ? 0 : 4));
         return l;
     }},
    {"libellé abrégé", [](QWidget& f, bool entier) -> QWidget* {
         auto* l = new QLabel(entier ? LONG : QStringLiteral("Payable à la réc… 2026-004"), &f);
         l->setToolTip(LONG);
         l->show();
         l->resize(l->sizeHint());
         return l;
     }},
    {"bouton", [](QWidget& f, bool entier) -> QWidget* {
         auto* b = new QPushButton(QStringLiteral("Convertir et &garder la soumission"), &f);
         b->show();
         b->resize(b->sizeHint().width() - (entier ? 0 : 30), b->sizeHint().height());
         return b;
     }},
    {"case", [](QWidget& f, bool entier) -> QWidget* {
         auto* b = new QCheckBox(LONG, &f);
         b->show();
         b->resize(b->sizeHint().width() - (entier ? 0 : 8), b->sizeHint().height());
         return b;
     }},
    {"ligne", [](QWidget& f, bool entier) { return ligne(f, entier, false); }},
    {"indication", [](QWidget& f, bool entier) { return ligne(f, entier, true); }},
    {"indication d'un texte", indication_longue<QTextEdit>},
    {"indication d'un texte brut", indication_longue<QPlainTextEdit>},
    {"liste", [](QWidget& f, bool entier) -> QWidget* {
         auto* c = new QComboBox(&f);
         c->addItem(LONG);
         c->show();
         c->resize(c->sizeHint().width() - (entier ? 0 : 12), c->sizeHint().height());
         return c;
     }},
    {"liste modifiable", [](QWidget& f, bool entier) -> QWidget* {
         auto* c = new QComboBox(&f);
         c->setEditable(true);
         c->addItems({QStringLiteral("Net 30"), LONG});
         c->setCurrentIndex(1);
         app::largeur_ligne::tenir_entrees(c);
         const int largeur = std::max(c->minimumWidth(), c->sizeHint().width());
         c->setMinimumWidth(0);
         c->show();
         c->resize(largeur - (entier ? 0 : 3), c->sizeHint().height());
         return c;
     }},
    // Its own size right, in a frame too narrow for it: a box's text made
    // wider than the box may be.
    {"libellé plus large que son cadre", [](QWidget& f, bool entier) -> QWidget* {
         auto* cadre = new QFrame(&f);
         auto* l = new QLabel(LONG + QStringLiteral(" ") + LONG, cadre);
         l->setWordWrap(true);
         l->setMinimumWidth(2 * l->fontMetrics().horizontalAdvance(LONG) / 3);
         l->resize(l->minimumWidth(), l->heightForWidth(l->minimumWidth()));
         cadre->show();
         cadre->resize(l->width() - (entier ? 0 : 40), l->height());
         return l;
     }},
    {"cellule et titre", [](QWidget& f, bool entier) -> QWidget* {
         auto* t = new QTableWidget(1, 2, &f);
         t->setHorizontalHeaderLabels({QStringLiteral("Numéro"), QStringLiteral("Statut du document")});
         t->setItem(0, 0, new QTableWidgetItem(QStringLiteral("2026-004")));
         t->setItem(0, 1, new QTableWidgetItem(LONG));
         t->show();
         t->resize(900, 200);
         t->resizeColumnsToContents();
         // A text the column cuts cannot wrap onto a second line.
         t->setWordWrap(false);
         if (!entier) t->setColumnWidth(1, t->columnWidth(1) - 6);
         return t;
     }},
};

TEST_F(TextesEntiers, LaVerificationVoitChaqueSorteDeCoupureAvecOuSansLeTheme) {
    theme_.reset();
    for (const bool theme : {false, true}) {
        std::optional<test::Theme> avec;
        if (theme) avec.emplace();
        for (const Sorte& sorte : SORTES) {
            for (const bool entier : {true, false}) {
                SCOPED_TRACE(std::string(sorte.nom) + (entier ? " entier" : " coupé") + (theme ? ", thème" : ""));
                QWidget fenetre;
                fenetre.resize(1000, 300);
                fenetre.show();
                const QWidget* w = sorte.faire(fenetre, entier);
                laisser_placer();
                const std::vector<textes::Coupure> coupees = textes::coupures(fenetre);
                if (entier) {
                    EXPECT_TRUE(coupees.empty()) << textes::decrire(coupees);
                } else {
                    ASSERT_FALSE(coupees.empty());
                    EXPECT_TRUE(coupees.front().widget == w || w->isAncestorOf(coupees.front().widget))
                        << textes::decrire(coupees);
                }
            }
        }
    }
}

// The walk's look at empty fields alone: each placeholder cut is seen, and
// nothing else, so a cut it reports is always a hint.
TEST_F(TextesEntiers, LesIndicationsSeulesVoientChaqueIndicationCoupee) {
    for (const Sorte& sorte : SORTES) {
        const bool indication = QByteArray(sorte.nom).startsWith("indication");
        for (const bool entier : {true, false}) {
            SCOPED_TRACE(std::string(sorte.nom) + (entier ? " entier" : " coupé"));
            QWidget fenetre;
            fenetre.resize(1000, 300);
            fenetre.show();
            sorte.faire(fenetre, entier);
            laisser_placer();
            const std::vector<textes::Coupure> coupees = textes::indications_coupees(fenetre);
            EXPECT_EQ(coupees.empty(), entier || !indication) << textes::decrire(coupees);
        }
    }
}

// An empty text of several lines, as every window makes them, at a width
// where its placeholder takes several lines, in a window shorter than that:
// the field holds its placeholder whole; a least height of the window's own
// stays, a most height too low grows to the placeholder.
template <class Champ>
void indication_tenue_a(int largeur, int moindre, int plafond) {
    SCOPED_TRACE(std::string(Champ::staticMetaObject.className()) + " à " + std::to_string(largeur) + " px, moindre " +
                 std::to_string(moindre) + ", plafond " + std::to_string(plafond));
    QWidget fenetre;
    auto* colonne = new QVBoxLayout(&fenetre);
    auto* champ = app::clavier::multiligne(new Champ(&fenetre));
    champ->setPlaceholderText(LONG + QStringLiteral(" ") + LONG);
    champ->setMinimumHeight(moindre);
    champ->setMaximumHeight(plafond);
    colonne->addWidget(champ);
    colonne->addStretch(1);
    fenetre.resize(largeur, 30);
    fenetre.show();
    laisser_placer();
    const std::vector<textes::Coupure> coupees = textes::indications_coupees(fenetre);
    EXPECT_TRUE(coupees.empty()) << textes::decrire(coupees);
    EXPECT_GE(champ->height(), moindre);
    // Typed into, then emptied: the same.
    champ->setPlainText(QStringLiteral("Livré à l'arrière"));
    laisser_placer();
    champ->clear();
    laisser_placer();
    EXPECT_TRUE(textes::indications_coupees(fenetre).empty());
}

TEST_F(TextesEntiers, UnTexteVideMontreSonIndicationEntiereAChaqueLargeur) {
    for (const int largeur : {140, 260, 520}) {
        for (const auto& [moindre, plafond] : {std::pair{0, QWIDGETSIZE_MAX}, std::pair{90, QWIDGETSIZE_MAX}, std::pair{0, 40}}) {
            indication_tenue_a<QTextEdit>(largeur, moindre, plafond);
            indication_tenue_a<QPlainTextEdit>(largeur, moindre, plafond);
        }
    }
}

// A line too narrow for its placeholder shows its short form whole, the
// whole one in its tooltip; wide again, the whole one and no tooltip.
TEST_F(TextesEntiers, UneLigneTropEtroitePrendLIndicationCourte) {
    QWidget fenetre;
    auto* ligne = new QLineEdit(&fenetre);
    ligne->setPlaceholderText(LONG);
    const QString courte = QStringLiteral("ex. 2026-004");
    app::largeur_ligne::indication_au_besoin(ligne, courte);
    const int entiere = app::largeur_ligne::pour_texte(*ligne, LONG);
    // Room for the widest line tried: the line alone decides what shows.
    fenetre.resize(entiere + 80, 4 * ligne->sizeHint().height());
    fenetre.show();
    for (const int largeur : {entiere, entiere - 4, app::largeur_ligne::pour_texte(*ligne, courte), entiere + 40}) {
        SCOPED_TRACE(largeur);
        ligne->resize(largeur, ligne->sizeHint().height());
        laisser_placer();
        const bool tient = largeur >= entiere - 1;
        EXPECT_EQ(ligne->placeholderText(), tient ? LONG : courte);
        EXPECT_EQ(ligne->toolTip(), tient ? QString() : LONG);
        EXPECT_TRUE(textes::coupures(fenetre).empty()) << textes::decrire(textes::coupures(fenetre));
    }
}

// ------------------------------------------------------------ closing question

// Where a wrapped label's lines start, as positions in its text: each
// paragraph laid out at the label's width, as the label draws it.
std::vector<qsizetype> debuts_de_lignes(const QLabel& l) {
    QRect place = l.contentsRect().adjusted(l.margin(), l.margin(), -l.margin(), -l.margin());
    int retrait = l.indent();
    if (retrait < 0 && l.frameWidth() > 0) retrait = l.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - l.margin();
    if (retrait > 0) place.setWidth(place.width() - retrait);
    std::vector<qsizetype> debuts;
    qsizetype paragraphe = 0;
    for (const QString& texte : l.text().split(QLatin1Char('\n'))) {
        QTextLayout mise(texte, l.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        mise.setTextOption(option);
        mise.beginLayout();
        for (QTextLine ligne = mise.createLine(); ligne.isValid(); ligne = mise.createLine()) {
            ligne.setLineWidth(place.width());
            if (ligne.textStart() > 0) debuts.push_back(paragraphe + ligne.textStart());
        }
        mise.endLayout();
        paragraphe += texte.size() + 1;
    }
    return debuts;
}

bool marque_invisible(QChar c) { return c == QChar(0x200B) || c == QChar(0x2060); }

TEST_F(TextesEntiers, LaQuestionDeFermetureNeCoupeLesCheminsQuApresUnSeparateur) {
    const std::unique_ptr<QMessageBox> boite = question_de_fermeture();
    const auto* libelle = boite->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(libelle);
    attendre_entier(*boite);

    // The text as read: the invisible marks that place the breaks taken out.
    const QString montre = libelle->text();
    QString lu;
    std::vector<qsizetype> position_lue;  // in `lu`, of each character of `montre`
    for (const QChar c : montre) {
        position_lue.push_back(lu.size());
        if (!marque_invisible(c)) lu += c == QChar(0x00A0) ? QChar(QLatin1Char(' ')) : c;
    }
    const moteur::sauvegarde::Reglages r = moteur::sauvegarde::lire_reglages(base());
    int dans_un_chemin = 0;
    for (const std::string& brut : {r.dossier, r.dossier2}) {
        const QString chemin = QString::fromStdString(brut);
        const qsizetype debut = lu.indexOf(chemin);
        ASSERT_GE(debut, 0) << chemin.toStdString() << "\n" << lu.toStdString();
        for (const qsizetype ligne : debuts_de_lignes(*libelle)) {
            const qsizetype p = position_lue[static_cast<std::size_t>(ligne)];
            if (p <= debut || p >= debut + chemin.size()) continue;
            ++dans_un_chemin;
            EXPECT_TRUE(lu[p - 1] == QLatin1Char('/'))
                << "coupé au milieu d'un nom : « " << lu.mid(p - 12, 12).toStdString() << " | "
                << lu.mid(p, 12).toStdString() << " »";
        }
    }
    // Both paths are longer than the box is wide: they do break.
    EXPECT_GE(dans_un_chemin, 2);
}

// ------------------------------------------------------------ preview

// Every document of the list, previewed from the list: the page's text at
// least as wide as on paper, and all of it across the window without scrolling.
TEST_F(TextesEntiers, LApercuMontreLaLargeurDUnePageSansDefiler) {
    // A banner logo as wide as the text, and a draft longer than the window.
    QImage image(900, 240, QImage::Format_RGB32);
    image.fill(QColor(0x1E, 0x3A, 0x8A));
    const fs::path logo = chemin("logo.png");
    ASSERT_TRUE(image.save(QString::fromStdString(logo.string())));
    ASSERT_TRUE(app::logo_outils::enregistrer(base(), logo));
    moteur::Json reglage = moteur::config::lire(base(), "logo", moteur::Json::object());
    reglage["position"] = "banniere";
    moteur::config::ecrire(base(), "logo", reglage);
    const std::int64_t longue = moteur::factures::creer_brouillon(
        base(), base().valeur("SELECT MIN(id) FROM client WHERE COALESCE(systeme, 0)=0").entier());
    for (int i = 1; i <= 30; ++i) {
        moteur::factures::ajouter_ligne(base(), longue, "Main-d'œuvre — intervention " + std::to_string(i),
                                        moteur::Decimal(2), moteur::Decimal::depuis_texte("85.50"));
    }
    base().commit();

    const auto* o = onglet<app::onglets::OngletFactures>();
    ASSERT_TRUE(o);
    QPushButton* visualiser = bouton(*o, QStringLiteral("Visualiser"));
    ASSERT_TRUE(visualiser);
    const double page = moteur::pdf::largeur_texte({});
    const QRect ecran = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(o->tbl()->rowCount(), 5);
    for (int r = 0; r < o->tbl()->rowCount(); ++r) {
        SCOPED_TRACE(o->tbl()->item(r, 1)->text().toStdString());
        test::DemandesScriptees d;
        bool vu = false;
        d.executer_avec(montrer_puis([&](const QWidget& apercu) {
            vu = true;
            const auto* vue = apercu.findChild<QTextBrowser*>(QStringLiteral("_vue"));
            ASSERT_TRUE(vue);
            EXPECT_GE(vue->document()->textWidth(), std::floor(page));
            EXPECT_EQ(vue->horizontalScrollBar()->maximum(), 0) << "page " << vue->document()->size().width()
                                                                << " dans " << vue->viewport()->width() << " tw " << vue->document()->textWidth() << " vbar " << vue->verticalScrollBar()->isVisible() << " ideal " << vue->document()->idealWidth();
            EXPECT_TRUE(ecran.contains(QRect(ecran.topLeft(), apercu.size())));
        }));
        o->tbl()->setCurrentCell(r, 1);
        QTest::mouseClick(visualiser, Qt::LeftButton);
        EXPECT_TRUE(vu);
    }
}

}  // namespace
