// Captures of the keyboard's marks: the licence read to its end with
// Ctrl+End, its text showing the focus; the editor as it opens, the focus in
// its client field; the editor with the focus on its primary button.

#include "commun.h"

#include "app/demarrage/cluf.h"
#include "app/editeur/editeur_facture.h"

#include "moteur/stockage/migrations_moteur.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

namespace fs = std::filesystem;

// The window shown and made the active one, so its focus shows.
void activer(QWidget& fenetre, QSize taille) {
    fenetre.showNormal();
    fenetre.resize(taille);
    fenetre.activateWindow();
    QApplication::setActiveWindow(&fenetre);
    captures::laisser_peindre();
}

bool capturer_cluf_lu_au_clavier(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    app::demarrage::DialogueCLUF cluf(conn);
    activer(cluf, cluf.size());
    QKeyEvent fin(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(cluf.texte, &fin);
    return captures::enregistrer(cluf, dossier / "clavier_cluf_ctrl_fin.png", cluf.size());
}

bool capturer_editeur_au_clavier(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    app::editeur::EditeurFacture editeur(conn);
    activer(editeur, QSize(captures::LARGEUR, captures::HAUTEUR));
    bool ok = captures::enregistrer(editeur, dossier / "clavier_editeur_client.png");
    editeur.b_finaliser->setFocus(Qt::TabFocusReason);
    ok = captures::enregistrer(editeur, dossier / "clavier_editeur_finaliser.png") && ok;
    return ok;
}

const captures::Inscription cluf{{"clavier_cluf", captures::Compagnie::neuve, capturer_cluf_lu_au_clavier}};
const captures::Inscription editeur{{"clavier_editeur", captures::Compagnie::demonstration, capturer_editeur_au_clavier}};

}  // namespace
