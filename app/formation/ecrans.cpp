// The windows of the steps: the main window, or an invoice editor, a client
// card or the settings opened by the tour itself, never modal, so the user
// works in the real window while the lesson runs.

#include "formation.h"

#include "app/commun/page_differee.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/principale/fenetre_principale.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <memory>

namespace app::formation {

namespace {

const QString MAIN = QStringLiteral("main");
constexpr int MARGE_VUE = 40;
// An enlargement that would barely show is not made.
constexpr int PAS_VISIBLE = 20;

// A product cut towards zero, as a size is.
int produit(int cote, double facteur) { return static_cast<int>(static_cast<double>(cote) * facteur); }

void montrer_page(QTabWidget* onglets, int page) {
    if (page >= 0) onglets->setCurrentIndex(page);
}

// A window the step opens shows in front without asking for the keyboard,
// which the step gives to the bubble: asked for it, a window not on screen
// yet would get it once it appears, whenever that is, and take it from the
// bubble, or from the field F6 has since gone to. Asked not to be given it,
// a window manager leaves it where it is.
void montrer_sans_le_clavier(QWidget& fenetre) {
    fenetre.setAttribute(Qt::WA_ShowWithoutActivating);
    fenetre.show();
    fenetre.raise();
}

}  // namespace

QPointer<QWidget>* Formation::fenetre_stockee(const QString& ecran) {
    const auto trouve = std::find_if(fenetres.begin(), fenetres.end(), [&](const auto& e) { return e.first == ecran; });
    return trouve == fenetres.end() ? nullptr : &trouve->second;
}

QWidget* Formation::_fenetre(const QString& ecran) {
    _fermer_ecrans_precedents(ecran);
    if (ecran == MAIN) return &p;
    QPointer<QWidget>* stockee = fenetre_stockee(ecran);
    // A window the user closed is gone: the step gets a fresh one. One still
    // open comes back in front of the main window just raised.
    if (stockee && *stockee && (*stockee)->isVisible()) {
        (*stockee)->raise();
        return *stockee;
    }
    QWidget* nouvelle = _creer(ecran);
    if (!nouvelle) return &p;
    nouvelle->setAttribute(Qt::WA_DeleteOnClose);
    std::erase_if(ouvertes_, [](const QPointer<QWidget>& w) { return !w; });
    ouvertes_.emplace_back(nouvelle);
    montrer_sans_le_clavier(*nouvelle);
    if (stockee) {
        *stockee = nouvelle;
    } else {
        fenetres.emplace_back(ecran, nouvelle);
    }
    return nouvelle;
}

QWidget* Formation::_creer(const QString& ecran) {
    moteur::bd::Connexion& conn = p.conn();
    if (ecran == QLatin1String("editeur")) return new editeur::EditeurFacture(conn, std::nullopt, "facture", &p);
    if (ecran == QLatin1String("editeur_soumission")) {
        return new editeur::EditeurFacture(conn, std::nullopt, "soumission", &p);
    }
    if (ecran == QLatin1String("fiche_client")) {
        auto* fiche = new fiches::DialogueClient(conn, std::nullopt, &p);
        // The card's document buttons open where the main window opens them.
        fiche->definir_documents(
            {[this](const QString& type_doc, std::int64_t id) { p._document_client(type_doc, id); },
             [this](std::int64_t facture_id) { p._ouvrir_editeur(facture_id); }});
        return fiche;
    }
    if (ecran == QLatin1String("parametres")) return new parametres::DialogueParametres(p.source(), &p);
    return nullptr;
}

void Formation::_fermer_ecrans_precedents(const QString& ecran_voulu) {
    const auto copie = fenetres;
    for (const auto& [ecran, fenetre] : copie) {
        if (ecran == ecran_voulu) continue;
        std::erase_if(fenetres, [&](const auto& e) { return e.first == ecran; });
        // A window that refuses (unsaved work) stays open, no longer the tour's.
        if (fenetre) fenetre->close();
    }
    // In front, but the keyboard goes straight to the bubble.
    p.raise();
}

QWidget* Formation::_widget_propre(QWidget* fenetre, const QString& nom) {
    if (!fenetre) return nullptr;
    for (QWidget* w : fenetre->findChildren<QWidget*>(nom)) {
        if (w->window() == fenetre) return w;
    }
    return nullptr;
}

QWidget* Formation::_cible(QWidget* fenetre, const QString& nom) {
    if (!fenetre || nom.isEmpty()) return nullptr;
    if (QWidget* cible = _widget_propre(fenetre, nom)) return cible;
    construire_pages_differees(*fenetre);
    return _widget_propre(fenetre, nom);
}

void Formation::_ouvrir_onglet(QWidget* fenetre, int index) {
    // The main window's tabs are the ones it shows now, whatever a rebuild left behind.
    auto* principale = qobject_cast<FenetrePrincipale*>(fenetre);
    QTabWidget* onglets = principale ? principale->onglets()
                                     : qobject_cast<QTabWidget*>(_widget_propre(fenetre, QStringLiteral("onglets")));
    if (onglets && index >= 0 && index < onglets->count()) onglets->setCurrentIndex(index);
}

QSize Formation::_taille_agrandie(QSize actuelle, QSize disponible) {
    const int l = std::min(produit(actuelle.width(), 1.25), produit(disponible.width(), 0.7));
    const int h = std::min(produit(actuelle.height(), 1.15), produit(disponible.height(), 0.85));
    if (l <= actuelle.width() + PAS_VISIBLE && h <= actuelle.height() + PAS_VISIBLE) return actuelle;
    // Shown to say "windows grow": a side already past its target keeps its size.
    return {std::max(l, actuelle.width()), std::max(h, actuelle.height())};
}

void Formation::_demontrer_agrandir(QWidget* fenetre) {
    if (_demo_faite) return;
    _demo_faite = true;
    const QScreen* ecran = fenetre ? fenetre->screen() : nullptr;
    if (!ecran) return;
    const QSize avant = fenetre->geometry().size();
    const QSize apres = _taille_agrandie(avant, ecran->availableGeometry().size());
    if (apres == avant) return;
    fenetre->resize(apres);
    QApplication::processEvents();
}

void Formation::_amener_en_vue(QWidget* cible) {
    // Inner tabs and scroll areas before outer ones: every tab widget on the
    // way ends on the page leading to the target.
    for (QWidget* w = cible; w; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        auto* pile = qobject_cast<QStackedWidget*>(parent);
        auto* onglets_pile = pile ? qobject_cast<QTabWidget*>(pile->parentWidget()) : nullptr;
        if (onglets_pile) {
            montrer_page(onglets_pile, pile->indexOf(w));
        } else if (auto* onglets = qobject_cast<QTabWidget*>(parent)) {
            montrer_page(onglets, onglets->indexOf(w));
        }
        // A scroll area's content has the viewport as parent and the area as
        // grandparent: each area is asked from both levels.
        if (auto* zone = qobject_cast<QScrollArea*>(parent)) zone->ensureWidgetVisible(cible, MARGE_VUE, MARGE_VUE);
        if (auto* zone = qobject_cast<QScrollArea*>(parent ? parent->parentWidget() : nullptr)) {
            zone->ensureWidgetVisible(cible, MARGE_VUE, MARGE_VUE);
        }
    }
    QApplication::processEvents();
}

}  // namespace app::formation
