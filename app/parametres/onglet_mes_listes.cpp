// The "Mes listes" page: the four pick-lists the user fills while working,
// archived and reactivated here (nothing is ever erased), and the delivery
// mode a new invoice starts with. Each change is committed at once.

#include "dialogue_parametres.h"

#include "app/commun/style.h"
#include "app/commun/consultation.h"
#include "app/commun/action.h"
#include "app/commun/clavier.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/rangee_souple.h"

#include "moteur/fiches/listes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace app::parametres {

namespace {

// Each box carries the name of the member that holds it: the guided tours
// point at it under that name.
struct ListeGeree {
    // The key handed to moteur::listes in the calls for this list, and the one the slots use to
    // find the list's widgets in _listes_ui.
    const char* cle;
    // Kept as source text in a table built once; it goes through tr() when the page is built.
    const char* titre;
    // A pointer to member, so one loop can fill a different field of the dialogue for each row.
    // The fields named in the table have to be public, as their address is taken outside the
    // class.
    QGroupBox* DialogueParametres::*ancre;
    const char* nom_ancre;
};

// The boxes appear on the page in this order. A new list needs a row here, a QGroupBox field in
// the dialogue, and a key that moteur::listes knows.
const ListeGeree LISTES_GEREES[] = {
    {"mode_livraison", QT_TRANSLATE_NOOP("DialogueParametres", "Modes de livraison"), &DialogueParametres::listes_livraison,
     "listes_livraison"},
    {"methode_paiement", QT_TRANSLATE_NOOP("DialogueParametres", "Modes de paiement"), &DialogueParametres::listes_paiement,
     "listes_paiement"},
    {"condition_paiement", QT_TRANSLATE_NOOP("DialogueParametres", "Conditions de paiement"),
     &DialogueParametres::listes_conditions, "listes_conditions"},
    {"categorie_fournisseur", QT_TRANSLATE_NOOP("DialogueParametres", "Catégories de fournisseurs"),
     &DialogueParametres::listes_categories, "listes_categories"},
};

const QString ZELO = QStringLiteral("Zelo");

QString q(const std::string& texte) { return QString::fromStdString(texte); }

}  // namespace

QWidget* DialogueParametres::_onglet_mes_listes() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* entete = new QLabel(tr("Vos menus déroulants, tous au même endroit. Ici on archive (rien ne s'efface jamais — "
                                 "une vieille dépense pointe encore vers son fournisseur), et on réactive quand quelqu'un "
                                 "revient. L'ajout rapide, lui, se fait directement dans les menus, pendant que vous "
                                 "travaillez."));
    entete->setWordWrap(true);
    lay->addWidget(entete);

    // The vector holds plain pointers to widgets. Emptying it first keeps a second build of the
    // page from leaving the former widgets beside the new ones, where the reload would reach them.
    _listes_ui.clear();
    for (const ListeGeree& l : LISTES_GEREES) {
        // A copy of the key, captured by value in the three lambdas below, which run long after
        // this loop has ended.
        const std::string cle = l.cle;
        auto* boite = new QGroupBox(tr(l.titre));
        boite->setObjectName(QString::fromLatin1(l.nom_ancre));
        auto* v = new QVBoxLayout(boite);
        auto* vivants = new QListWidget;
        // The object names of the list, the menu and the three buttons are the same in all four
        // boxes. A lookup by name must therefore start from one box, not from the page; the
        // accessible names carry the list's title to tell them apart.
        vivants->setObjectName(QStringLiteral("vivants"));
        vivants->setAccessibleName(tr(l.titre));
        vivants->setMaximumHeight(style::a_l_echelle(110));
        clavier::liste_qui_explique(vivants, ZELO,
                                    tr("Une entrée ne se renomme pas : « ➕ Ajouter » crée le nouveau nom, et "
                                       "« 📦 Archiver » retire l'ancien des menus."));
        v->addWidget(vivants);
        // On a narrow screen the archived entries go on to a line of their own.
        auto* rangee = new RangeeSouple;
        // Each entry's change is written as it is made.
        auto* ajouter = consultation::relier(new QPushButton(tr("➕ Ajouter")), &QPushButton::clicked, this,
                                             [this, cle] { _liste_ajouter(cle); });
        ajouter->setObjectName(QStringLiteral("b_ajouter"));
        ajouter->setAccessibleName(tr("Ajouter : %1").arg(tr(l.titre)));
        auto* archiver = consultation::relier(new QPushButton(tr("📦 Archiver")), &QPushButton::clicked, this,
                                              [this, cle] { _liste_archiver(cle); });
        archiver->setObjectName(QStringLiteral("b_archiver"));
        archiver->setAccessibleName(tr("Archiver l'entrée choisie : %1").arg(tr(l.titre)));
        auto* archives = new QComboBox;
        archives->setObjectName(QStringLiteral("archives"));
        archives->setAccessibleName(tr("Archivés : %1").arg(tr(l.titre)));
        // Shown while the menu has no current entry, which is its state when nothing is archived.
        archives->setPlaceholderText(tr("(aucune entrée archivée)"));
        auto* reactiver = consultation::relier(new QPushButton(tr("↩ Réactiver")), &QPushButton::clicked, this,
                                               [this, cle] { _liste_reactiver(cle); });
        // _listes_recharger looks the button up under this very name to enable or disable it.
        // Renaming it here alone would raise no error: the button would just stop following the
        // state of the menu.
        reactiver->setObjectName(QStringLiteral("b_reactiver"));
        reactiver->setAccessibleName(tr("Réactiver l'archivée choisie : %1").arg(tr(l.titre)));
        rangee->addGroupe({ajouter, archiver});
        rangee->addStretch();
        rangee->addGroupe({new QLabel(tr("Archivés")), archives, reactiver});
        v->addLayout(rangee);
        // Writes the box into the field the table row points to, for example listes_paiement for
        // "methode_paiement".
        this->*(l.ancre) = boite;
        // The order inside the pair matters: first is the list of active entries, second the menu
        // of archived ones. The reload and the slots read them by position.
        _listes_ui.emplace_back(cle, std::make_pair(vivants, archives));
        lay->addWidget(boite);
    }

    auto* rangee = new QHBoxLayout;
    rangee->addWidget(new QLabel(tr("Mode de livraison présélectionné sur une nouvelle facture")));
    defaut_livraison = consultation::ecrit(new QComboBox);
    defaut_livraison->setObjectName(QStringLiteral("defaut_livraison"));
    defaut_livraison->setAccessibleName(tr("Mode de livraison choisi d'office sur une nouvelle facture"));
    rangee->addWidget(defaut_livraison, 1);
    lay->addLayout(rangee);
    auto* note = new QLabel(tr("« Ramassage » d'office — changez-le pour celui que vous utilisez le plus souvent."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#64748B; font-style:italic"));
    lay->addWidget(note);
    // Connected before the first fill below. That is harmless to the stored default because
    // _listes_recharger blocks this menu's signals while it works.
    connect(defaut_livraison, &QComboBox::currentTextChanged, this,
            garde([this](const QString& nom) { _liste_defaut_change(nom); }));
    lay->addStretch(1);
    // Comes after the boxes and the default menu are created, since the reload writes into all of
    // them.
    _listes_recharger();
    return page;
}

// Rebuilds every list and menu from storage instead of patching them, so the page shows what was
// really committed. Clearing loses the current row, which is why the slots come here through
// listes_apres_action.
void DialogueParametres::_listes_recharger() {
    for (const auto& [cle, widgets] : _listes_ui) {
        widgets.first->clear();
        for (const std::string& nom : moteur::listes::actives(conn(), cle)) widgets.first->addItem(q(nom));
        widgets.second->clear();
        for (const std::string& nom : moteur::listes::archivees(conn(), cle)) widgets.second->addItem(q(nom));
        // Nothing archived: nothing to choose nor to bring back.
        const bool aucun = widgets.second->count() == 0;
        // A menu with a placeholder selects nothing by itself.
        if (!aucun) widgets.second->setCurrentIndex(0);
        // The menu and its button go together: with no archived entry both are disabled, and both
        // come back once there is at least one.
        widgets.second->setEnabled(!aucun);
        // The search starts from the menu's parent, so it finds the button of the same list
        // although the other boxes use the same name.
        if (auto* reactiver = widgets.second->parentWidget()->findChild<QPushButton*>(QStringLiteral("b_reactiver")))
            reactiver->setEnabled(!aucun);
    }
    // Without the blocker, refilling would change the stored default. The first addItem into an
    // empty menu makes that item current and emits its name, which _liste_defaut_change would
    // record as the user's choice. It stays in force to the end of the method, so it covers
    // setCurrentIndex too.
    const QSignalBlocker bloqueur(defaut_livraison);
    defaut_livraison->clear();
    for (const std::string& nom : moteur::listes::actives(conn(), "mode_livraison")) defaut_livraison->addItem(q(nom));
    // If the default is not among the active modes, findText gives -1 and the menu shows no
    // choice, rather than presenting another mode as the default.
    defaut_livraison->setCurrentIndex(defaut_livraison->findText(q(moteur::listes::defaut_livraison(conn()))));
}

void DialogueParametres::listes_apres_action() {
    // The entry added or brought back is the current one; an archived
    // entry's neighbour takes its place, for the next action by keyboard.
    std::vector<QAbstractItemView*> vivants;
    // Collected before the reload, which is passed as a function so that the helper can act around
    // it: the rows have to be noted while the lists are still full.
    for (const auto& ui : _listes_ui) vivants.push_back(ui.second.first);
    clavier::garder_rangees_de(vivants, [this] { _listes_recharger(); }, clavier::Rangee::apres_action);
}

// Asks for a name, checks for a similar entry that is archived, then adds within agir. The lists
// are reloaded when the write succeeded.
void DialogueParametres::_liste_ajouter(const std::string& cle) {
    const QString etiquette = q(moteur::listes::liste(cle).etiquette);
    const auto texte = demandes().saisir_texte(this, tr("Ajouter"), tr("Nouvelle entrée pour vos %1 :").arg(etiquette));
    // A cancelled dialogue gives no value, and a text of spaces trims to nothing; both end here
    // without a message.
    if (!texte || texte->trimmed().isEmpty()) return;
    const auto deja = moteur::listes::chercher_semblable(conn(), cle, texte->toStdString());
    // The question is asked when the similar entry is archived. "Réactiver" goes on to the same
    // ajouter call as a new name; another answer leaves without writing. A similar entry still
    // active raises no question here and goes straight to ajouter.
    if (deja && deja->archivee &&
        question(this, ZELO, tr("« %1 » existe déjà, archivé. Le réactiver?").arg(q(deja->nom)),
                 {tr("Réactiver"), tr("Annuler")}) != QMessageBox::Yes) {
        return;
    }
    if (agir(this, conn(), ZELO, [&] { moteur::listes::ajouter(conn(), cle, texte->trimmed().toStdString()); })) {
        listes_apres_action();
    }
}

void DialogueParametres::_liste_archiver(const std::string& cle) {
    // Stays null if no list has this key, and the test below then treats it like a list without a
    // chosen entry.
    QListWidget* vivants = nullptr;
    for (const auto& [k, widgets] : _listes_ui) {
        if (k == cle) vivants = widgets.first;
    }
    QListWidgetItem* courant = vivants ? vivants->currentItem() : nullptr;
    if (courant == nullptr) {
        information(this, ZELO, tr("Choisissez d'abord une entrée dans la liste."));
        return;
    }
    // The name is copied out of the item because the reload at the end clears the list and deletes
    // its items; courant must not be used after that.
    const QString nom = courant->text();
    // On a failure the method stops before the confirmation, and the list keeps its rows.
    if (!agir(this, conn(), ZELO, [&] { moteur::listes::archiver(conn(), cle, nom.toStdString()); })) return;
    information(this, ZELO,
                tr("« %1 » est archivé — pas effacé. Vos anciens documents qui s'en servent ne bougent pas, et vous "
                   "pouvez le réactiver ici n'importe quand.")
                    .arg(nom));
    listes_apres_action();
}

void DialogueParametres::_liste_reactiver(const std::string& cle) {
    QComboBox* archives = nullptr;
    for (const auto& [k, widgets] : _listes_ui) {
        if (k == cle) archives = widgets.second;
    }
    // With no current entry the text is empty, so a list without archives ends on the next line
    // and nothing is written.
    const QString nom = archives ? archives->currentText() : QString();
    if (nom.isEmpty()) return;
    if (agir(this, conn(), ZELO, [&] { moteur::listes::reactiver(conn(), cle, nom.toStdString()); })) {
        listes_apres_action();
    }
}

void DialogueParametres::_liste_defaut_change(const QString& nom) {
    // A menu left without a current entry reports an empty name, which must not be stored as the
    // default.
    if (nom.isEmpty()) return;
    agir(this, conn(), ZELO, [&] { moteur::listes::choisir_defaut_livraison(conn(), nom.toStdString()); });
}

}  // namespace app::parametres
