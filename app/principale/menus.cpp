// The menu bar, built once per window: every entry calls one operation of
// the window, through the guard of unexpected errors.

#include "fenetre_principale.h"

#include "app/commun/consultation.h"
#include "app/commun/filet.h"
#include "lecons.h"

#include "moteur/stockage/chemins.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <string_view>
#include <utility>

namespace app {

namespace {

// An entry whose handler ignores the triggered notification's state.
template <class F>
QAction* entree(QMenu* menu, const QString& texte, QObject* contexte, F&& faire) {
    // Passing `contexte` as the receiver ties the connection to that object's life: once it is
    // destroyed, Qt drops the link and the captured `this` is no longer called. The action is
    // returned so that the caller can still embolden it.
    QAction* action = menu->addAction(texte);
    QObject::connect(action, &QAction::triggered, contexte, garde(std::forward<F>(faire)));
    return action;
}

// The same for an entry that writes the company: off, and refused, in a
// consultation.
template <class F>
QAction* entree_qui_ecrit(QMenu* menu, const QString& texte, QObject* contexte, F faire) {
    // The link goes through consultation::relier instead of a plain connect, so an entry that
    // changes the company's data must be added with this helper to follow the consultation state.
    return consultation::relier(menu->addAction(texte), &QAction::triggered, contexte, std::move(faire));
}

// The letter each lesson answers to in its menu, unique there.
QChar lettre_lecon(std::string_view cle) {
    // Built on the first call and kept. The keys are those of LECONS, so a lesson added there
    // needs a letter here too. V and X are also taken in that menu, by the entries that leave or
    // open a demonstration.
    static const std::map<std::string_view, char> lettres = {
        {"tout", 'T'},     {"clients", 'C'},     {"facture", 'F'},     {"soumission", 'S'},
        {"depenses", 'D'}, {"rapports", 'R'},    {"fin_annee", 'A'},   {"sauvegardes", 'U'},
        {"parametres", 'P'}, {"catalogue", 'L'}, {"aide", 'Q'},
    };
    const auto trouvee = lettres.find(cle);
    // An unknown key gives a null QChar, which avec_lettre takes as "no access letter" and leaves
    // the title as it is.
    return trouvee == lettres.end() ? QChar() : QChar::fromLatin1(trouvee->second);
}

// `texte` with `lettre` as its access letter: at the start of the first word
// that begins with it, else at its first place.
QString avec_lettre(QString texte, QChar lettre) {
    if (lettre.isNull()) return texte;
    qsizetype place = -1;
    // Any non-letter before a character makes it a word start, an apostrophe or an emoji included.
    // With 'A', "La fin d'année" skips the "a" of "La" and becomes "La fin d'&année".
    for (qsizetype i = 0; i < texte.size() && place < 0; ++i) {
        const bool debut_de_mot = i == 0 || !texte.at(i - 1).isLetter();
        if (debut_de_mot && texte.at(i).toUpper() == lettre.toUpper()) place = i;
    }
    // No word begins with the letter: "Mes sauvegardes" with 'U' becomes "Mes sa&uvegardes". If
    // the letter is nowhere in the text, place stays -1 and nothing is inserted.
    if (place < 0) place = texte.indexOf(lettre, 0, Qt::CaseInsensitive);
    if (place >= 0) texte.insert(place, QLatin1Char('&'));
    return texte;
}

void en_gras(QAction* action) {
    // font() returns a copy, so the bold version has to be set back on the action.
    QFont police = action->font();
    police.setBold(true);
    action->setFont(police);
}

}  // namespace

// Nothing here clears the bar, so a second call would add every menu twice. est_demo() is read
// while building, and the entries do not follow a later change.
void FenetrePrincipale::_menus() {
    QMenuBar* barre = menuBar();

    QMenu* fichier = barre->addMenu(tr("&Fichier"));
    entree_qui_ecrit(fichier, tr("Nouvelle &facture"), this, [this] { nouvelle_facture(); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    entree_qui_ecrit(fichier, tr("Nouvelle &soumission"), this, [this] { nouvelle_soumission(); });
    entree_qui_ecrit(fichier, tr("Nouveau &client"), this, [this] { nouveau_client(); });
    entree_qui_ecrit(fichier, tr("Nouvelle &dépense"), this, [this] { nouvelle_depense(); });
    entree_qui_ecrit(fichier, tr("Factures récurren&tes…"), this, [this] { _recurrences(); });
    fichier->addSeparator();
    QMenu* importer = fichier->addMenu(tr("📥 &Importer"));
    // The words "clients" and "articles" are the same keys the export entries pass. Imports write
    // to the company and are off in a consultation, while exports stay available.
    entree_qui_ecrit(importer, tr("Mes &clients (Excel ou CSV)…"), this, [this] { _importer(QStringLiteral("clients")); });
    entree_qui_ecrit(importer, tr("Mon c&atalogue d'articles…"), this, [this] { _importer(QStringLiteral("articles")); });
    QMenu* exporter = fichier->addMenu(tr("📤 &Exporter"));
    entree(exporter, tr("Mes &clients…"), this, [this] { _exporter(QStringLiteral("clients")); });
    entree(exporter, tr("Mon c&atalogue…"), this, [this] { _exporter(QStringLiteral("articles")); });
    entree(exporter, tr("Mes &factures…"), this, [this] { _exporter(QStringLiteral("factures")); });
    fichier->addSeparator();
    entree(fichier, tr("📂 &Ouvrir mon dossier Zelo"), this, [this] { _ouvrir_dossier_visible(); });
    fichier->addSeparator();
    entree(fichier, tr("&Paramètres…"), this, [this] { _parametres(); });
    fichier->addSeparator();
    if (moteur::chemins::est_demo()) {
        // std::nullopt asks for the real data, where the entries below name the kind of
        // demonstration to open.
        en_gras(entree(fichier, tr("🔴 Re&venir à ma compagnie"), this, [this] { _basculer_demo(std::nullopt); }));
        entree_qui_ecrit(fichier, tr("♻ Recommencer cette démo à &neuf…"), this, [this] { _reinitialiser_demo(); });
    } else {
        QMenu* demos = fichier->addMenu(tr("🎭 M'e&xercer sans risque (compagnies de démonstration)"));
        // A submenu's own line in its parent is its menuAction(), so that is the action made bold.
        en_gras(demos->menuAction());
        entree(demos, tr("Compagnie déjà &remplie — « Plomberie Exemple » (choix recommandé)"), this,
               [this] { _basculer_demo(QStringLiteral("complete")); });
        entree(demos, tr("Compagnie &vide — pratiquer le départ à zéro"), this,
               [this] { _basculer_demo(QStringLiteral("vierge")); });
    }
    fichier->addSeparator();
    // close() passes through closeEvent, so quitting from here still offers the closing backup and
    // can be cancelled there.
    entree(fichier, tr("&Quitter"), this, [this] { close(); });

    QMenu* rapports = barre->addMenu(tr("&Rapports"));
    entree(rapports, tr("&Rapport pour mon comptable (Excel)…"), this, [this] { rapport_comptable(); });
    entree(rapports, tr("📋 &Listes (clients, inventaire, fournisseurs)…"), this, [this] { _rapport_listes(); });
    // Its folder goes with the company's backups.
    entree_qui_ecrit(rapports, tr("📦 &Préparer le paquet pour le comptable…"), this, [this] { _paquet_comptable(); });
    rapports->addSeparator();
    entree_qui_ecrit(rapports, tr("&Fermer l'année…"), this, [this] { _fermer_annee(); });
    entree(rapports, tr("&Années fermées…"), this, [this] { _annees_fermees(); });

    QMenu* montrez = barre->addMenu(tr("🎓 &Montrez-moi"));
    if (moteur::chemins::est_demo()) {
        en_gras(entree(montrez, tr("🔴 Re&venir à ma compagnie"), this, [this] { _basculer_demo(std::nullopt); }));
    } else {
        en_gras(entree(montrez, tr("🎭 M'e&xercer dans une compagnie de démonstration (sans aucun risque)"), this,
                       [this] { _basculer_demo(QStringLiteral("complete")); }));
    }
    montrez->addSeparator();
    for (const auto& [cle, titre] : LECONS) {
        // The handler runs long after this loop has ended, so it captures its own copy of the key.
        const QString lecon = QString::fromUtf8(cle);
        entree(montrez, avec_lettre(QString::fromUtf8(titre), lettre_lecon(cle)), this,
               [this, lecon] { _formation(lecon); });
    }

    QMenu* aide = barre->addMenu(tr("&Aide"));
    entree(aide, tr("&Questions fréquentes (FAQ)…"), this, [this] { _faq(); });
    entree(aide, tr("&Petit guide…"), this, [this] { _petit_guide(); });
    entree(aide, tr("🔐 Comment mes données sont pro&tégées…"), this, [this] { _securite(); });
    entree(aide, tr("✉ &Signaler un problème…"), this, [this] { _signaler_probleme(); });
    entree(aide, tr("Un besoin particulier? &Module sur demande…"), this, [this] { _module_demande(); });
    entree(aide, tr("🙏 &Remerciements…"), this, [this] { _remerciements(); });
    entree(aide, tr("À pr&opos"), this, [this] { _a_propos(); });

    // This sits on the bar as a plain action with no menu under it, so one click opens the
    // settings. The entree helper only takes a QMenu, hence the direct connect with the same
    // guard.
    QAction* parametres = barre->addAction(tr("⚙ &Paramètres"));
    connect(parametres, &QAction::triggered, this, garde([this] { _parametres(); }));
}

}  // namespace app
