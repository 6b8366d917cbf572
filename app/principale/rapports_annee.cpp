// The Rapports menu's year-end and report actions and the Fichier menu's
// import and export: each hands the main window's connection to its window
// family (app/annee, app/rapports).

#include "fenetre_principale.h"

#include "app/annee/ceremonie.h"
#include "app/annee/registre.h"
#include "app/commun/demandes.h"
#include "app/rapports/dialogue_listes.h"
#include "app/rapports/dialogue_rapport.h"
#include "app/rapports/document_pdf.h"
#include "app/rapports/import_export.h"
#include "app/rapports/paquet.h"

namespace app {

void FenetrePrincipale::_importer(const QString& quoi) {
    // The import gets a callback to rafraichir, so it can have the window rebuilt from the new
    // data; _exporter passes none.
    rapports::importer(this, conn(), quoi, [this] { rafraichir(); });
}

void FenetrePrincipale::_exporter(const QString& quoi) { rapports::exporter(this, conn(), quoi); }

void FenetrePrincipale::rapport_comptable() { rapports::rapport_comptable(this, conn()); }

void FenetrePrincipale::_rapport_listes() { rapports::rapport_listes(this, conn()); }

// Either bound may be nullopt, and both are handed on as they come; _fermer_annee calls this with
// two plain strings, so there both bounds are set.
void FenetrePrincipale::_paquet_comptable(const std::optional<QString>& du, const std::optional<QString>& au) {
    rapports::paquet_comptable(this, conn(), du, au, rapports::ecrire_pdf_document);
}

void FenetrePrincipale::_fermer_annee() {
    // The connection goes in as a function, not a reference: conn() is evaluated at each call
    // instead of once at the start.
    annee::fermer_annee({this, [this]() -> moteur::bd::Connexion& { return conn(); }, [this] { rafraichir(); },
                         [this](const QString& du, const QString& au) { _paquet_comptable(du, au); }});
}

void FenetrePrincipale::_annees_fermees() {
    // Built on the stack, the register is destroyed when this method returns; its callbacks
    // capture only the window.
    annee::RegistreAnnees registre([this]() -> moteur::bd::Connexion& { return conn(); }, [this] { rafraichir(); },
                                   this);
    demandes().executer(registre);
}

}  // namespace app
