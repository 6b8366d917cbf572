// A company only looked at (another computer holds it): in the main window,
// each of its tabs, every window it opens and every page of them, however
// late it is built, every control that would write is off, says why in its
// tooltip, and looks off. What writes is found by what it does: every
// control left on is used as the user would (buttons clicked, lists of
// choices changed, menu entries chosen; every question answered yes, every
// file and folder asked given, every dialog it opens walked in turn), and
// none of them may meet the consultation's refusal after the click.

#include "support/demandes_muettes.h"
#include "support/fenetre_test.h"
#include "support/placer.h"

#include "app/annee/registre.h"
#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/commun/consultation.h"
#include "app/commun/style.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_client.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"
#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/parametres/fenetre_recurrences.h"

#include "moteur/demarrage/poste.h"
#include "moteur/securite/reglages_sauvegarde.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using test::laisser_placer;

// A control's words, for a fault: its window, its text.
QString nom_de(const QObject& o) {
    QString texte = o.property("text").toString();
    if (texte.isEmpty()) texte = o.objectName();
    if (const auto* w = qobject_cast<const QWidget*>(&o)) {
        return w->window()->metaObject()->className() + QStringLiteral(" « ") + texte + QStringLiteral(" »");
    }
    return QStringLiteral("« ") + texte + QStringLiteral(" »");
}

// What leaves a window or the program: never used by the walk.
bool s_en_va(const QString& texte) {
    QString t = texte;
    t.remove(QLatin1Char('&'));
    for (const char* mot : {"Fermer", "Annuler", "Quitter", "Terminer"}) {
        if (t.startsWith(QString::fromUtf8(mot))) return true;
    }
    return false;
}

class Consultation : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        demonstration_complete();
        // One copy only: the main window's band asks for a second place.
        moteur::sauvegarde::Reglages r = moteur::sauvegarde::lire_reglages(base());
        r.dossier2.clear();
        moteur::sauvegarde::ecrire_reglages(base(), r);
        base().commit();
        base().passer_en_consultation(moteur::poste::motif_consultation(autre()));
        motif = QString::fromStdString(base().motif_consultation());
        raison = app::consultation::pourquoi(base());
        logo = chemin("logo.png");
        QImage(40, 20, QImage::Format_RGB32).save(QString::fromStdString(logo.string()));
        std::filesystem::create_directories(chemin("ailleurs"));
    }

    static moteur::poste::EtatVerrou autre() {
        moteur::poste::EtatVerrou e;
        e.libre = false;
        e.poste = "AUTRE-PC";
        return e;
    }

    std::int64_t premier(const char* requete) { return base().valeur(requete).entier(); }

    // Every question answered the way that goes on to the act; every file
    // and folder asked given; every dialog opened walked, then closed.
    class Seam : public test::DemandesMuettes {
    public:
        explicit Seam(Consultation& t) : t_(t) { app::installer_demandes(this); }
        ~Seam() override { app::reinitialiser_demandes(); }
        Seam(const Seam&) = delete;
        Seam& operator=(const Seam&) = delete;

        // A box that says the consultation and offers nothing else to do is
        // a refusal; the closing question that says it is not.
        int boite(const app::Boite& b) override {
            if ((b.texte.contains(t_.motif) || b.texte_informatif.contains(t_.motif)) && b.boutons.size() <= 1) {
                t_.fautes << QStringLiteral("%1 : refusé seulement après le clic (« %2 »)").arg(t_.en_cours, b.texte.left(80));
            }
            for (const auto role : {QMessageBox::YesRole, QMessageBox::AcceptRole}) {
                for (std::size_t i = 0; i < b.boutons.size(); ++i) {
                    if (b.boutons[i].role_effectif() == role) return static_cast<int>(i);
                }
            }
            return b.bouton_echappement();
        }
        std::optional<QString> saisir_texte(QWidget*, const QString&, const QString&, const QString&,
                                            QLineEdit::EchoMode) override {
            return QStringLiteral("Essai");
        }
        std::optional<QString> choisir_element(QWidget*, const QString&, const QString&, const QStringList& elements,
                                               int courant, bool) override {
            if (elements.isEmpty()) return std::nullopt;
            return elements.value(courant, elements.front());
        }
        QString fichier_a_ouvrir(QWidget*, const QString&, const QString&, const QString&) override {
            return QString::fromStdString(t_.logo.string());
        }
        QString fichier_a_enregistrer(QWidget*, const QString&, const QString&, const QString&) override {
            return QString::fromStdString((t_.chemin("ailleurs") / "sortie.pdf").string());
        }
        QString dossier(QWidget*, const QString&, const QString&) override {
            return QString::fromStdString(t_.chemin("ailleurs").string());
        }
        // The dialog walked, then its answer as its buttons left it: an act
        // it accepts goes on as the user's would.
        int executer(QDialog& d) override {
            // A dialog that comes back after its own refusal is cancelled the second time.
            if (profondeur_ >= 2 || vus_.contains(&d)) return QDialog::Rejected;
            vus_ << &d;
            const QString avant = t_.en_cours;
            ++profondeur_;
            d.setResult(QDialog::Rejected);
            t_.parcourir(d, avant + QStringLiteral(" › ") + d.metaObject()->className());
            --profondeur_;
            t_.en_cours = avant;
            return d.result();
        }
        bool ouvrir_url(const QUrl&) override { return true; }
        bool lancer_programme(const QString&, const QStringList&) override { return true; }

    private:
        Consultation& t_;
        int profondeur_ = 0;
        QSet<const QDialog*> vus_;
    };

    // A marked control: off, its reason in its tooltip; a primary button
    // off shows no blue. The controls known to lead to a write, whatever
    // they open first, are marked.
    void regarder(const QWidget& fenetre, const QString& ou) {
        static const QStringList connus{
            QStringLiteral("&Nouvelle facture"),        QStringLiteral("Nouvelle &soumission"),
            QStringLiteral("Ajouter un 2e endroit…"),   QStringLiteral("&Enregistrer"),
            QStringLiteral("Saisir un &nouveau taux"),  QStringLiteral("&Ajouter une taxe"),
            QStringLiteral("C&hanger de régime…"),      QStringLiteral("+ &Ajouter…"),
            QStringLiteral("&Finaliser…"),              QStringLiteral("&Marquer payée…"),
            QStringLiteral("Enregistrer la &note"),     QStringLiteral("&Nouveau client"),
        };
        for (QAbstractButton* b : fenetre.findChildren<QAbstractButton*>()) {
            if (connus.contains(b->text()) && !app::consultation::marque(*b)) {
                fautes << ou + QStringLiteral(" · ") + nom_de(*b) + QStringLiteral(" mène à une écriture sans être marqué");
            }
        }
        for (QWidget* w : fenetre.findChildren<QWidget*>()) {
            if (!app::consultation::marque(*w)) continue;
            if (w->isEnabled()) fautes << ou + QStringLiteral(" · ") + nom_de(*w) + QStringLiteral(" allumé");
            if (w->toolTip() != raison) fautes << ou + QStringLiteral(" · ") + nom_de(*w) + QStringLiteral(" sans sa raison");
            if (w->property("classe").toString() == QStringLiteral("primaire") && w->isVisible()) {
                const QImage image = w->grab().toImage();
                const QColor fond = image.pixelColor(image.width() / 2, 2);
                if (fond.blue() > fond.red() + 40) fautes << ou + QStringLiteral(" · ") + nom_de(*w) + QStringLiteral(" éteint mais bleu");
            }
        }
        for (QAction* a : fenetre.findChildren<QAction*>()) {
            if (!app::consultation::marque(*a)) continue;
            if (a->isEnabled()) fautes << ou + QStringLiteral(" · ") + nom_de(*a) + QStringLiteral(" allumé");
            if (a->toolTip() != raison) fautes << ou + QStringLiteral(" · ") + nom_de(*a) + QStringLiteral(" sans sa raison");
        }
    }

    // A menu a button pops up runs its own loop: closed as soon as it shows.
    static void fermer_les_menus() {
        QTimer::singleShot(0, qApp, [] {
            if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        });
    }

    // Each control left on, used: a button clicked, a list of choices moved
    // on by a key. A control gone meanwhile (its page rebuilt) is passed.
    void essayer(QWidget& fenetre, const QString& ou) {
        QList<QPointer<QWidget>> controles;
        for (QWidget* w : fenetre.findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) controles << w;
        }
        for (const QPointer<QWidget>& c : controles) {
            if (!c || !c->isEnabled() || !c->isVisible() || c->window() != &fenetre) continue;
            if (auto* b = qobject_cast<QAbstractButton*>(c.data())) {
                if (s_en_va(b->text()) || b->text().isEmpty()) continue;
                en_cours = ou + QStringLiteral(" · ") + nom_de(*b);
                fermer_les_menus();
                b->click();
            } else if (auto* liste = qobject_cast<QComboBox*>(c.data()); liste->count() > 1 && !liste->isEditable()) {
                en_cours = ou + QStringLiteral(" · liste ") + liste->objectName();
                liste->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(liste, liste->currentIndex() + 1 < liste->count() ? Qt::Key_Down : Qt::Key_Up);
            }
            laisser_placer();
        }
    }

    // The window shown; each page of its tabs reached, built as it comes.
    void parcourir(QWidget& fenetre, const QString& ou) {
        fenetre.show();
        laisser_placer();
        auto* onglets = qobject_cast<QMainWindow*>(&fenetre) ? nullptr : fenetre.findChild<QTabWidget*>();
        const int pages = onglets ? onglets->count() : 1;
        for (int i = 0; i < pages; ++i) {
            QString page = ou;
            if (onglets) {
                onglets->setCurrentIndex(i);
                laisser_placer();
                page += QStringLiteral(" › ") + onglets->tabText(i);
            }
            regarder(fenetre, page);
            essayer(fenetre, page);
            regarder(fenetre, page + QStringLiteral(" (après usage)"));
        }
    }

    // Each window the program opens on the company, made anew.
    struct Fenetre {
        const char* nom;
        std::function<std::unique_ptr<QWidget>()> faire;
    };
    std::vector<Fenetre> fenetres() {
        const std::int64_t emise = premier("SELECT MIN(id) FROM facture WHERE type_doc='facture' AND statut='emise'");
        const std::int64_t brouillon = premier("SELECT MIN(id) FROM facture WHERE statut='brouillon'");
        const std::int64_t soumission =
            premier("SELECT MIN(id) FROM facture WHERE type_doc='soumission' AND numero IS NOT NULL");
        const std::int64_t client = premier("SELECT MIN(id) FROM client WHERE id > 1");
        const std::int64_t article = premier("SELECT MIN(id) FROM article");
        const std::int64_t fournisseur = premier("SELECT MIN(id) FROM fournisseur");
        const std::int64_t depense = premier("SELECT MIN(id) FROM depense");
        using namespace app;
        return {
            {"paramètres", [this] { return std::make_unique<parametres::DialogueParametres>(*source); }},
            {"brouillon", [this, brouillon] { return std::make_unique<editeur::EditeurFacture>(base(), brouillon); }},
            {"aperçu", [this, emise] { return std::make_unique<apercu::ApercuFacture>(base(), emise); }},
            {"aperçu d'un brouillon", [this, brouillon] { return std::make_unique<apercu::ApercuFacture>(base(), brouillon); }},
            {"aperçu d'une soumission",
             [this, soumission] { return std::make_unique<apercu::ApercuFacture>(base(), soumission); }},
            {"paiement", [this, emise] { return std::make_unique<apercu::DialoguePaiement>(base(), emise, nullptr); }},
            {"fiche client", [this, client] { return std::make_unique<fiches::DialogueClient>(base(), client); }},
            {"fiche article", [this, article] { return std::make_unique<fiches::DialogueArticle>(base(), article); }},
            {"fiche fournisseur",
             [this, fournisseur] { return std::make_unique<fiches::DialogueFournisseur>(base(), fournisseur); }},
            {"fiche dépense", [this, depense] { return std::make_unique<fiches::DialogueDepense>(base(), depense); }},
            {"récurrences",
             [this] { return std::make_unique<parametres::FenetreRecurrences>(*source, [](QWidget*, std::int64_t) {}); }},
            {"années fermées",
             [this] {
                 return std::make_unique<annee::RegistreAnnees>([this]() -> moteur::bd::Connexion& { return base(); },
                                                                [] {});
             }},
            {"nouvelle taxe", [this] { return std::make_unique<parametres::DialogueNouvelleTaxe>(base()); }},
            {"nouveau taux", [this] { return std::make_unique<parametres::DialogueNouveauTaux>(base()); }},
        };
    }

    QString motif;
    QString raison;
    std::filesystem::path logo;
    QStringList fautes;
    QString en_cours;
};

TEST_F(Consultation, ChaqueControleQuiEcritEstEteintPartoutEtDitPourquoi) {
    app::FenetrePrincipale& principale = ouvrir();
    ASSERT_TRUE(principale.conn().consultation());
    Seam seam(*this);
    principale.show();
    laisser_placer();
    ASSERT_NE(principale.findChild<QWidget*>(QStringLiteral("bande_deux_copies")), nullptr);
    // The main window, each of its tabs, its menus' entries.
    for (int i = 0; i < principale.onglets()->count(); ++i) {
        principale.onglets()->setCurrentIndex(i);
        laisser_placer();
        const QString ou = QStringLiteral("principale › ") + principale.onglets()->tabText(i);
        regarder(principale, ou);
        essayer(principale, ou);
    }
    // The entries that go to another company, and the tours, which drive
    // the windows themselves, are left.
    for (QAction* menu : principale.menuBar()->actions()) {
        if (menu->menu() == nullptr || menu->text().contains(QStringLiteral("Montrez-moi"))) continue;
        for (QAction* a : menu->menu()->actions()) {
            if (a->isSeparator() || a->menu() != nullptr || !a->isEnabled() || s_en_va(a->text())) continue;
            if (a->text().contains(QStringLiteral("compagnie"))) continue;
            en_cours = QStringLiteral("menu ") + nom_de(*a);
            fermer_les_menus();
            a->trigger();
            laisser_placer();
        }
    }
    regarder(principale, QStringLiteral("principale (après usage)"));

    for (const Fenetre& f : fenetres()) {
        SCOPED_TRACE(f.nom);
        const std::unique_ptr<QWidget> fenetre = f.faire();
        parcourir(*fenetre, QString::fromUtf8(f.nom));
        en_cours = QString::fromUtf8(f.nom) + QStringLiteral(" · fermeture");
        fenetre->close();
    }
    fautes.removeDuplicates();
    EXPECT_TRUE(fautes.isEmpty()) << fautes.size() << " fautes\n" << fautes.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

namespace {

// Every question and dialog an act meets, noted in order, each answered as
// a user who cancels it.
class Journal : public test::DemandesMuettes {
public:
    Journal() { app::installer_demandes(this); }
    ~Journal() override { app::reinitialiser_demandes(); }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    int boite(const app::Boite& b) override {
        appels << QStringLiteral("boîte « ") + b.titre + QStringLiteral(" » : ") + b.texte + b.texte_informatif;
        return b.bouton_echappement();
    }
    int executer(QDialog& d) override {
        appels << QStringLiteral("dialogue ") + d.metaObject()->className();
        return QDialog::Rejected;
    }
    std::optional<QString> saisir_texte(QWidget*, const QString& titre, const QString&, const QString&,
                                        QLineEdit::EchoMode) override {
        appels << QStringLiteral("saisie ") + titre;
        return std::nullopt;
    }
    QString fichier_a_ouvrir(QWidget*, const QString& titre, const QString&, const QString&) override {
        appels << QStringLiteral("fichier ") + titre;
        return {};
    }
    QString fichier_a_enregistrer(QWidget*, const QString& titre, const QString&, const QString&) override {
        appels << QStringLiteral("fichier ") + titre;
        return {};
    }
    QString dossier(QWidget*, const QString& titre, const QString&) override {
        appels << QStringLiteral("dossier ") + titre;
        return {};
    }
    bool ouvrir_url(const QUrl& url) override {
        appels << QStringLiteral("ouvrir ") + url.toString();
        return true;
    }

    QStringList appels;
};

// A marked control's act, set off as if its window's guard had let it on.
void declencher(QObject& controle) {
    if (auto* a = qobject_cast<QAction*>(&controle)) {
        emit a->triggered(a->isChecked());
    } else if (auto* b = qobject_cast<QAbstractButton*>(&controle)) {
        emit b->clicked(b->isChecked());
    }
}

}  // namespace

// Every control a consultation switches off, its act set off all the same
// (as a slip in its window's guard would let the user): the act says the
// consultation first, and nothing more — no question, no dialog, no second
// message — and never lets the write reach the engine's refusal.
TEST_F(Consultation, ChaqueActeRefuseSArreteAuPremierAvertissement) {
    app::FenetrePrincipale& principale = ouvrir();
    ASSERT_TRUE(principale.conn().consultation());
    principale.show();
    laisser_placer();
    QStringList vus;
    int refuses = 0;
    const auto essayer_les_marques = [&](QWidget& fenetre, const QString& ou) {
        QList<QPointer<QObject>> marques;
        for (QObject* o : fenetre.findChildren<QObject*>()) {
            if (app::consultation::marque(*o) && (qobject_cast<QAction*>(o) || qobject_cast<QAbstractButton*>(o))) {
                marques << o;
            }
        }
        for (const QPointer<QObject>& o : marques) {
            if (!o) continue;
            const QString nom = ou + QStringLiteral(" · ") + nom_de(*o);
            if (vus.contains(nom)) continue;
            vus << nom;
            Journal journal;
            const std::uint64_t avant = base().ecritures_refusees();
            fermer_les_menus();
            declencher(*o);
            laisser_placer();
            // A signal its act does not listen to sets nothing off.
            if (journal.appels.isEmpty() && base().ecritures_refusees() == avant) continue;
            ++refuses;
            if (base().ecritures_refusees() != avant) {
                fautes << nom + QStringLiteral(" : laissé jusqu'au refus du moteur");
            } else if (!journal.appels.front().contains(motif)) {
                fautes << nom + QStringLiteral(" : pas refusé d'abord, mais ") + journal.appels.front().left(160);
            } else if (journal.appels.size() > 1) {
                fautes << nom + QStringLiteral(" : refusé, puis ") + journal.appels.at(1).left(160);
            }
        }
    };
    for (int i = 0; i < principale.onglets()->count(); ++i) {
        principale.onglets()->setCurrentIndex(i);
        laisser_placer();
        essayer_les_marques(principale, QStringLiteral("principale › ") + principale.onglets()->tabText(i));
    }
    for (const Fenetre& f : fenetres()) {
        const std::unique_ptr<QWidget> fenetre = f.faire();
        fenetre->show();
        laisser_placer();
        auto* onglets = fenetre->findChild<QTabWidget*>();
        for (int i = 0; i < (onglets ? onglets->count() : 1); ++i) {
            if (onglets) onglets->setCurrentIndex(i);
            laisser_placer();
            essayer_les_marques(*fenetre, QString::fromUtf8(f.nom) + (onglets ? QStringLiteral(" › ") + onglets->tabText(i)
                                                                                : QString()));
        }
        fenetre->close();
    }
    EXPECT_GE(refuses, 60);
    fautes.removeDuplicates();
    EXPECT_TRUE(fautes.isEmpty()) << fautes.size() << " fautes\n" << fautes.join(QLatin1Char('\n')).toStdString();
}
