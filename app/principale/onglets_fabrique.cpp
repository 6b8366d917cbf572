#include "onglets_fabrique.h"

#include "fenetre_principale.h"

#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"
#include "app/onglets/onglet_catalogue.h"
#include "app/onglets/onglet_clients.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/onglet_fournisseurs.h"

#include <QTabWidget>

namespace app {

namespace {

// The tab on the window's connection. The owner keeps one connection object
// and swaps only its content, and every swap is followed by a rebuild of the
// central area: a tab never outlives the connection it was made on.
// Its rows are read when the window first shows it.
template <class T>
T* nouvel_onglet(const DefinitionOnglet& onglet, FenetrePrincipale& fenetre) {
    const onglets::OngletListe::ChargementDiffere plus_tard;
    auto* page = new T(fenetre.conn());
    page->setObjectName(QString::fromUtf8(onglet.nom));
    return page;
}

// A tab request answered by the window's own handler, so the tab's button
// and the menu entry act alike. Requests left unconnected make the tab say
// that the window is coming.
template <class T, class Signal, class Action>
void relier(T* page, Signal signal, FenetrePrincipale& fenetre, Action action) {
    QObject::connect(page, signal, &fenetre, action);
}

// A row's record opened in its card through the window's common opener.
template <class Fiche>
auto ouvrir_fiche(FenetrePrincipale& fenetre) {
    return [&fenetre](qint64 id) { fenetre._ouvrir<Fiche>(std::optional<std::int64_t>(id)); };
}

QWidget* onglet_factures(const DefinitionOnglet& o, FenetrePrincipale& f) {
    auto* page = nouvel_onglet<onglets::OngletFactures>(o, f);
    relier(page, &onglets::OngletFactures::nouvelle_facture, f, &FenetrePrincipale::nouvelle_facture);
    relier(page, &onglets::OngletFactures::nouvelle_soumission, f, &FenetrePrincipale::nouvelle_soumission);
    relier(page, &onglets::OngletFactures::ouvrir_editeur, f, [&f](qint64 id) { f._ouvrir_editeur(id); });
    relier(page, &onglets::OngletFactures::ouvrir_apercu, f, [&f](qint64 id) { f._ouvrir_apercu(id); });
    relier(page, &onglets::OngletFactures::courriel_relance, f,
           [&f](qint64 id, const QString& sujet, const QString& corps) { f._courriel_relance(id, sujet, corps); });
    return page;
}

QWidget* onglet_depenses(const DefinitionOnglet& o, FenetrePrincipale& f) {
    auto* page = nouvel_onglet<onglets::OngletDepenses>(o, f);
    relier(page, &onglets::OngletDepenses::nouvelle_depense, f, &FenetrePrincipale::nouvelle_depense);
    relier(page, &onglets::OngletDepenses::ouvrir_depense, f, ouvrir_fiche<fiches::DialogueDepense>(f));
    return page;
}

QWidget* onglet_clients(const DefinitionOnglet& o, FenetrePrincipale& f) {
    auto* page = nouvel_onglet<onglets::OngletClients>(o, f);
    relier(page, &onglets::OngletClients::nouveau_client, f, &FenetrePrincipale::nouveau_client);
    relier(page, &onglets::OngletClients::ouvrir_client, f, [&f](qint64 id) { f._ouvrir_client(id); });
    return page;
}

QWidget* onglet_catalogue(const DefinitionOnglet& o, FenetrePrincipale& f) {
    auto* page = nouvel_onglet<onglets::OngletCatalogue>(o, f);
    relier(page, &onglets::OngletCatalogue::nouvel_article, f, &FenetrePrincipale::nouvel_article);
    relier(page, &onglets::OngletCatalogue::ouvrir_article, f, ouvrir_fiche<fiches::DialogueArticle>(f));
    return page;
}

QWidget* onglet_fournisseurs(const DefinitionOnglet& o, FenetrePrincipale& f) {
    auto* page = nouvel_onglet<onglets::OngletFournisseurs>(o, f);
    relier(page, &onglets::OngletFournisseurs::nouveau_fournisseur, f, &FenetrePrincipale::nouveau_fournisseur);
    relier(page, &onglets::OngletFournisseurs::ouvrir_fournisseur, f, ouvrir_fiche<fiches::DialogueFournisseur>(f));
    return page;
}

}  // namespace

QWidget* fabriquer_onglet(const DefinitionOnglet& onglet, FenetrePrincipale& fenetre) {
    switch (onglet.quel) {
        case Onglet::factures: return onglet_factures(onglet, fenetre);
        case Onglet::depenses: return onglet_depenses(onglet, fenetre);
        case Onglet::clients: return onglet_clients(onglet, fenetre);
        case Onglet::catalogue: return onglet_catalogue(onglet, fenetre);
        case Onglet::fournisseurs: return onglet_fournisseurs(onglet, fenetre);
    }
    return nullptr;
}

void montrer_onglet(QTabWidget& onglets, int index) {
    if (auto* page = dynamic_cast<onglets::OngletListe*>(onglets.widget(index))) page->assurer_a_jour();
}

void perimer_onglets(QTabWidget& onglets) {
    for (int i = 0; i < onglets.count(); ++i) {
        if (auto* page = dynamic_cast<onglets::OngletListe*>(onglets.widget(i))) page->perimer();
    }
    montrer_onglet(onglets, onglets.currentIndex());
}

}  // namespace app
