// The lessons themselves. Every text names only what the program really
// shows: menu entries, tab titles and button captions as they stand.

#include "scenarios.h"

namespace app::formation {

namespace {

// Pairs the key a tour is started by with the steps it plays, and is the only owner of those
// steps. Everything handed out later is a pointer into these records: `lecons()` builds them,
// `pointeurs()` takes their addresses, `construire()` files the addresses by key and strings them
// together for the full tour, and `ETAPES()` serves the result. A Lecon must therefore be in its
// final place, and stay unchanged, before a pointer to one of its steps is taken.
struct Lecon {
    // A string literal, so the bare pointer stays valid for the whole run and nobody frees it.
    // Keep it plain ASCII: `construire()` reads it as Latin-1, where an accented letter saved as
    // UTF-8 would turn into two characters and no longer match the same key in `BLOCS_TOUT()`. It
    // must also be unique, and must not be `tout`, which is the key of the composed tour.
    const char* cle;
    // Held by value, in the order the steps are played. The addresses in the published lists point
    // straight into this vector's buffer, so adding, removing or sorting steps after `ETAPES()`
    // has been built would leave those lists pointing at moved or destroyed records.
    std::vector<Etape> etapes;
};

// Built once, on first use; the vectors never change afterwards, so the
// records keep their addresses for the program's whole run.
const std::vector<Lecon>& lecons() {
    // The braces first fill temporary records, which are then copied into the vector; only the
    // addresses of the copies last, which is why pointers are taken after this statement and not
    // within it. In each step the fields must follow the order of their declaration in Etape, and
    // those left out take their defaults: no tab, no target, no enlarging. Leaving out `.onglet`
    // is not the same as `.onglet = 0`, which names the first tab. The pieces of a text are joined
    // as they stand, so the space that ends a piece is what separates the words across the break.
    static const std::vector<Lecon> toutes{
        {"accueil",
         {
             {.ecran = "main",
              .agrandir = true,
              .texte = "Bienvenue! Avant de commencer, une chose qui sert tout le temps : <b>toutes les fenêtres de Zelo "
                       "s'agrandissent</b>. Attrapez un coin et étirez, ou double-cliquez la barre du haut.<br><br>👀 "
                       "<b>Regardez bien</b> — je viens d'agrandir la fenêtre pour vous montrer. Le bouton ⛶ en haut à "
                       "droite fait la même chose."},
             {.ecran = "main",
              .texte = "Même chose dans les listes : une colonne trop étroite s'élargit en tirant la petite ligne entre "
                       "deux titres. Sur un petit écran, ça change tout.<br><br>Et un <b>clic sur un titre</b> trie la "
                       "liste par cette colonne — les montants comme des nombres, les dates dans l'ordre du calendrier; "
                       "un second clic inverse l'ordre."},
             {.ecran = "main",
              .texte = "Quand Zelo imprime, fait un PDF ou sauvegarde, un petit message d'attente s'affiche, puis s'en va "
                       "tout seul. Rien n'est gelé : <b>ne recliquez pas</b>.<br><br>On commence par les "
                       "<b>clients</b> : une facture part toujours de quelqu'un."},
         }},
        {"clients",
         {
             {.ecran = "main",
              .onglet = 2,
              .widget = "cli_filtre",
              .texte = "Vos clients vivent dans l'onglet <b>Clients</b>. Cette boîte cherche dans le nom, le prénom et "
                       "la compagnie en même temps — quelques lettres suffisent, même au milieu d'un mot."},
             {.ecran = "main",
              .onglet = 2,
              .texte = "Un client ne <b>s'efface jamais</b> — il s'<b>archive</b> (bouton 📦). Il sort de vos listes, "
                       "mais ses factures restent intactes : la loi vous demande de garder vos pièces six ans. Cochez "
                       "« Voir les archivés » pour les retrouver."},
             {.ecran = "main",
              .onglet = 2,
              .texte = "Un ancien client revient? Créez-le, tout simplement. Zelo le reconnaît, même écrit un peu "
                       "autrement, et vous offre de le <b>réactiver</b> avec tout son historique au lieu d'en faire un "
                       "deuxième."},
             {.ecran = "main",
              .onglet = 2,
              .widget = "tbl_cli",
              .texte = "Double-cliquez une ligne pour ouvrir la fiche du client. Le <b>client occasionnel</b>, en haut "
                       "de la liste, sert aux ventes sans fiche."},
             {.ecran = "fiche_client",
              .widget = "nom_famille",
              .texte = "La fiche. Un nom de famille ou une compagnie suffit pour commencer. Ce que vous tapez ici est "
                       "<b>vraiment enregistré</b> : c'est votre vrai carnet de clients."},
             {.ecran = "fiche_client",
              .widget = "note",
              .texte = "La boîte <b>Notes</b>, c'est votre aide-mémoire à vous : elle ne s'imprime <b>jamais</b>. Plus "
                       "bas, l'<b>historique des notes</b> date chacune de vos notes."},
             {.ecran = "fiche_client",
              .widget = "exonere",
              .texte = "Si ce client ne paie pas de taxes (une bande, certains organismes), cochez ici et écrivez le "
                       "motif — le numéro de son certificat, par exemple. Le motif s'imprimera sur ses factures : c'est "
                       "ce qui justifie l'absence de taxes si quelqu'un pose la question un jour."},
             {.ecran = "fiche_client",
              .widget = "note_facture",
              .texte = "La <b>note sur ses factures</b>, elle, s'imprime : elle se remplit d'avance sur chaque nouveau "
                       "document de ce client (un merci, par exemple), et se change document par document."},
             {.ecran = "fiche_client",
              .widget = "b_fac",
              .texte = "Le raccourci : <b>🧾 Nouvelle facture</b> enregistre la fiche, puis ouvre la facture avec ce "
                       "client déjà choisi."},
         }},
        {"facture",
         {
             {.ecran = "editeur",
              .widget = "combo_client",
              .texte = "Choisissez le client : tapez n'importe quel bout du nom, du prénom ou de la compagnie, et la "
                       "liste se filtre. Le <b>client occasionnel</b> (sans fiche) est toujours en premier."},
             {.ecran = "editeur",
              .widget = "table",
              .texte = "Les lignes. La colonne <b>Code</b> puise dans votre catalogue : la description et le prix se "
                       "remplissent tout seuls. Un code pas encore au catalogue? À l'enregistrement, Zelo vous offre "
                       "de créer l'article, sans quitter la facture."},
             {.ecran = "editeur",
              .widget = "condition",
              .texte = "La <b>condition de paiement</b> (Virement Interac, Net 30…) calcule l'échéance toute seule : "
                       "Net 30, c'est la date de la facture plus 30 jours."},
             {.ecran = "editeur",
              .widget = "po",
              .texte = "Le bon de commande du client, s'il en exige un — 20 caractères au plus. La fiche client peut "
                       "le rendre obligatoire."},
             {.ecran = "editeur",
              .widget = "cb_livraison",
              .texte = "Une livraison? Cochez cette case. L'adresse (gardée dans le carnet de livraison du client), le "
                       "mode de livraison et le numéro de suivi s'impriment sous « Livré à »."},
             {.ecran = "editeur",
              .texte = "Enregistrer = brouillon modifiable (totaux et taxes estimés à l'aperçu). <b>Finaliser</b> = le "
                       "numéro tombe, le document gèle — c'est la règle fiscale. Ensuite : PDF, imprimer ou courriel. "
                       "Essayez!"},
             {.ecran = "editeur",
              .widget = "table",
              .texte = "Une ligne qui ne doit pas être taxée? Clic droit dessus → « Taxes sur cette ligne » → Détaxée "
                       "ou Exonérée. La mention s'affiche à côté de la description; le reste de la facture reste "
                       "taxé."},
             // The numbering is chosen only in the first-run assistant and
             // never changes afterwards: these two steps say so.
             {.ecran = "main",
              .texte = "Vous arrivez d'Excel ou d'un autre logiciel? Continuez votre ancienne série : dernière facture "
                       "244, on part à 245 — les numéros se suivent sans trou, d'un logiciel à l'autre. Une nouvelle "
                       "entreprise peut partir où elle veut (100, 250…).<br><br>Ça se choisit <b>une seule fois</b>, "
                       "au premier démarrage : assistant de configuration, page « Numérotation des factures », champ "
                       "« Premier numéro »."},
             {.ecran = "main",
              .texte = "Vos numéros ressemblent à 2026-001, 2026-002… : avec « Inclure l'année », le compteur repart à "
                       "001 chaque 1er janvier — des numéros courts qui disent l'année. Sans l'année, la "
                       "série continue sans jamais repartir.<br><br>⚠ Ce choix se fait dans la même page de "
                       "l'assistant, au premier démarrage; ensuite, il ne change plus. Pour revoir le vôtre : menu "
                       "<b>Aide</b> → « À propos »."},
         }},
        {"soumission",
         {
             {.ecran = "editeur_soumission",
              .widget = "combo_client",
              .texte = "Une soumission se remplit comme une facture — même client, mêmes lignes — mais sans numéro de "
                       "facture ni taxes dues : c'est une proposition."},
             {.ecran = "editeur_soumission",
              .texte = "Le client accepte? Dans l'onglet <b>Factures et soumissions</b>, choisissez la soumission, "
                       "puis « Convertir en facture… » : tout se recopie dans un brouillon de facture, qui prend son "
                       "vrai numéro quand vous le finalisez. Zelo vous demande alors si vous gardez la soumission dans "
                       "vos archives ou si vous la supprimez."},
         }},
        {"depenses",
         {
             {.ecran = "main",
              .texte = "L'onglet <b>Dépenses</b> : chaque achat de l'entreprise s'y inscrit. Une date et un montant "
                       "suffisent; le reste est facultatif."},
             {.ecran = "main",
              .texte = "Inscrivez TPS et TVQ payées quand la facture du fournisseur les montre : si vous êtes inscrit, "
                       "ce sont vos crédits de taxes (CTI/RTI) — de l'argent qui revient."},
             {.ecran = "main",
              .texte = "La <b>catégorie</b> (Fournitures, Électricité…) range la dépense au bon endroit dans l'état des "
                       "résultats."},
         }},
        {"rapports",
         {
             {.ecran = "main",
              .texte = "Menu <b>Rapports</b> → « 📋 Listes » : vos clients, votre inventaire ou vos fournisseurs, avec "
                       "les colonnes de votre choix — en Excel (les montants s'additionnent tout seuls) ou en PDF à "
                       "imprimer."},
             {.ecran = "main",
              .texte = "Menu <b>Rapports</b> → « Rapport pour mon comptable (Excel) » : un seul classeur, six onglets — "
                       "Sommaire, Factures, Dépenses, Taxes, État des résultats, Inventaire."},
             {.ecran = "main",
              .texte = "Dans le même menu, « 📦 Préparer le paquet pour le comptable » : le rapport et les PDF de la "
                       "période, rangés dans un dossier prêt à envoyer."},
             {.ecran = "main",
              .widget = "filtre_client",
              .texte = "💡 Astuce : cette boîte filtre vos factures par client, en deux frappes."},
             {.ecran = "main",
              .texte = "L'onglet <b>Inventaire</b> du classeur : quantités, prix coûtant, prix vendant, marge et valeur "
                       "du stock (décochez-le dans la fenêtre du rapport si vous n'en voulez pas). Et l'onglet "
                       "<b>Taxes</b> explique les ventes qui n'ont pas porté de taxes."},
         }},
        {"fin_annee",
         {
             {.ecran = "main",
              .texte = "Menu Rapports → « Fermer l'année » : Zelo assemble le rapport final, range les PDF dans "
                       "« Fermetures d'année » et repart la nouvelle année. Un rappel vous prévient d'avance (réglable "
                       "dans ⚙ → Fin d'année)."},
             {.ecran = "main",
              .texte = "Les années fermées restent consultables : menu Rapports → « Années fermées ». Rien ne se perd, "
                       "jamais."},
         }},
        {"catalogue",
         {
             {.ecran = "main",
              .onglet = 3,
              .texte = "L'onglet <b>Catalogue</b>, c'est votre liste de prix. Tapez le code d'un article au début d'une "
                       "ligne de facture : la description et le prix se remplissent tout seuls."},
             {.ecran = "main",
              .onglet = 3,
              .texte = "Dans la fiche d'un article : le <b>prix unitaire</b> (de vente) et le <b>prix coûtant</b>. Le "
                       "prix coûtant ne s'imprime jamais sur une facture : il sert à vous et au rapport du comptable."},
             {.ecran = "main",
              .onglet = 3,
              .texte = "La <b>quantité en stock</b> et son « Alerte sous » : à ce nombre ou moins, le rapport de "
                       "votre comptable marque l'article « à recommander ». Astuce : laissez la quantité "
                       "<b>Vide</b> pour ce que vous ne suivez pas (un service, par exemple). Vide et zéro ne veulent "
                       "pas dire la même chose : zéro, c'est « il n'en reste plus »."},
             {.ecran = "main",
              .onglet = 3,
              .texte = "Chaque article a sa <b>nature fiscale</b> : Taxable, Détaxée (0 %, comme les aliments de base) "
                       "ou Exonérée. Dans le doute, demandez à votre comptable."},
         }},
        {"sauvegardes",
         {
             {.ecran = "main",
              .texte = "Zelo enregistre tout au fur et à mesure. La <b>sauvegarde</b>, c'est la copie de sécurité : "
                       "elle se fait à la fermeture de Zelo (selon votre réglage), ou en tout temps avec « Sauvegarder "
                       "maintenant », dans ⚙ Paramètres → Sauvegarde."},
             {.ecran = "parametres",
              .onglet = 3,
              .widget = "dossier",
              .texte = "L'onglet <b>Sauvegarde</b> : choisissez quand sauvegarder, et surtout un <b>2e endroit</b> "
                       "(une clé USB). C'est lui qui sauve vos données d'un vol ou d'un disque mort."},
             {.ecran = "parametres",
              .onglet = 4,
              .texte = "L'onglet <b>🔐 Sécurité</b> : le coffre chiffre vos données avec un mot de passe que personne "
                       "ne peut récupérer — imprimez la feuille de secours. Pour tout l'ordinateur, pensez aussi "
                       "au chiffrement du disque de votre système."},
             {.ecran = "main",
              .texte = "Vous changez d'ordinateur? Sauvegardez ici, puis, au premier démarrage sur le nouveau poste, "
                       "choisissez « J'ai déjà des données Zelo — les reprendre d'une sauvegarde… ». ⚠ Travaillez à "
                       "<b>Un seul endroit à la fois</b> : si vos données ont servi ailleurs, Zelo vous avertit, et "
                       "un verrou empêche deux ordinateurs d'écrire en même temps."},
             {.ecran = "main",
              .texte = "Menu <b>Fichier</b> → « 📥 Importer » : vos clients et votre catalogue, depuis Excel ou un "
                       "fichier CSV. Zelo reconnaît les colonnes et vous les montre avant d'écrire quoi que ce soit. "
                       "« 📤 Exporter » fait l'inverse : vos données vous appartiennent."},
             {.ecran = "main",
              .texte = "La règle d'or : <b>toujours deux copies, à deux endroits différents</b>. Une seule copie, ce "
                       "n'est pas une sauvegarde."},
             {.ecran = "main",
              .texte = "⚠ Un dossier infonuagique qui synchronise (Dropbox, Nextcloud…) recopie aussi un fichier abîmé "
                       "par un rançongiciel par-dessus le bon. Un vrai logiciel de sauvegarde garde des versions "
                       "indépendantes où revenir."},
         }},
        {"parametres",
         {
             {.ecran = "main",
              .texte = "Les <b>Paramètres</b> (⚙, en haut) se règlent une fois au départ. Faisons le tour de leurs huit "
                       "onglets."},
             {.ecran = "parametres",
              .onglet = 0,
              .texte = "<b>Entreprise et textes</b> : ce qui est écrit ici s'imprime sur chaque facture. Les textes gris "
                       "pâle dans les champs sont des exemples : ils disparaissent dès que vous tapez."},
             {.ecran = "parametres",
              .onglet = 0,
              .widget = "cond",
              .texte = "La <b>condition de paiement</b> par défaut. La note juste en dessous dit ce que vos nouvelles "
                       "factures afficheront, et si l'échéance se calculera toute seule. Le bouton « + Ajouter… » crée "
                       "de nouvelles conditions (Net 45, par exemple)."},
             {.ecran = "parametres",
              .onglet = 0,
              .widget = "logo_apercu",
              .texte = "Le <b>logo</b> : « Choisir mon logo… », puis la glissière « Taille », juste en dessous, règle "
                       "sa hauteur sur la facture. N'oubliez pas « Enregistrer » au pied de la page."},
             {.ecran = "parametres",
              .onglet = 1,
              .texte = "<b>Taxes</b> : la ligne « Régime actuel » dit où vous en êtes — petit fournisseur (aucune taxe "
                       "facturée) ou inscrit aux taxes (TPS et TVQ sur vos factures)."},
             {.ecran = "parametres",
              .onglet = 1,
              .widget = "seuil_montant",
              .texte = "Le <b>seuil du petit fournisseur</b> : au-delà, vous devez vous inscrire aux taxes. Quand vos "
                       "ventes taxables des 12 derniers mois, avant taxes, s'en approchent, un bandeau vous avertit. "
                       "C'est votre comptable qui tranche."},
             {.ecran = "parametres",
              .onglet = 1,
              .texte = "Le bouton <b>Changer de régime</b> vous demande la date d'effet de Revenu Québec, pis propose "
                       "les taux du Québec (TPS 5 %, TVQ 9.975 %) — déjà remplis, à vous de confirmer. Vos factures "
                       "déjà émises ne changent jamais."},
             {.ecran = "parametres",
              .onglet = 2,
              .widget = "imp_nom",
              .texte = "<b>Impression</b> : l'imprimante habituelle, le nombre de copies, les marges. Réglés une fois, "
                       "ils remplissent d'avance la fenêtre d'impression à chaque facture."},
             {.ecran = "parametres",
              .onglet = 3,
              .widget = "dossier",
              .texte = "<b>Sauvegarde</b>, l'onglet le plus important. Ce 1er endroit est sur votre ordinateur; mettez "
                       "le <b>2e endroit</b>, juste en dessous, sur une clé USB ou un disque externe : une copie sur le "
                       "même ordinateur ne survit pas à un vol ni à un disque mort."},
             {.ecran = "parametres",
              .onglet = 4,
              .texte = "<b>🔐 Sécurité</b> : le coffre chiffre vos données avec un mot de passe que personne ne peut "
                       "récupérer. Imprimez la feuille de secours et rangez-la avec vos papiers importants."},
             {.ecran = "parametres",
              .onglet = 5,
              .texte = "<b>Mes listes</b> : tous vos menus déroulants au même endroit — modes de livraison, modes de "
                       "paiement, conditions de paiement, catégories de fournisseurs. Rien ne s'efface jamais."},
             {.ecran = "parametres",
              .onglet = 5,
              .widget = "listes_livraison",
              .texte = "Prenons la <b>livraison</b>. « Archiver » sort une entrée des menus sans l'effacer : vos "
                       "vieilles factures qui s'en servent ne bougent pas. Et le menu <b>Archivés</b> juste à côté la "
                       "ramène quand vous voulez — bouton ↩ Réactiver."},
             {.ecran = "parametres",
              .onglet = 5,
              .widget = "defaut_livraison",
              .texte = "Le mode de livraison <b>présélectionné</b> sur une nouvelle facture : « Ramassage » d'office. "
                       "Mettez celui que vous utilisez le plus souvent."},
             {.ecran = "parametres",
              .onglet = 5,
              .texte = "💡 Pas besoin de venir ici pour ajouter une entrée : un nouveau mode de paiement tapé dans une "
                       "dépense, ou une nouvelle catégorie tapée dans la fiche d'un fournisseur, vous est offert pour "
                       "la prochaine fois. Cet onglet sert surtout à faire le ménage."},
             {.ecran = "parametres",
              .onglet = 6,
              .widget = "fin_mois",
              .texte = "<b>Fin d'année</b> : la fin de votre exercice (le 31 décembre pour la plupart des travailleurs "
                       "autonomes). Juste en dessous, « Me le rappeler » règle combien de jours d'avance vous êtes "
                       "prévenu."},
             {.ecran = "parametres",
              .onglet = 7,
              .texte = "<b>Déménagement et désinstallation</b> : le grand ménage, offert en tout temps. Chaque case dit "
                       "ce qu'elle contient, où c'est sur le disque et combien ça pèse. Le bouton « 🔍 Voir exactement "
                       "ce qui sera effacé » vous le montre avant que rien ne soit touché."},
             {.ecran = "parametres",
              .onglet = 7,
              .texte = "La première case (vos clients, factures, dépenses) est <b>irremplaçable</b>. Les PDF, eux, se "
                       "refont tant que les données existent. Gardez vos sauvegardes : le fisc peut demander six ans "
                       "de pièces. Et faites une dernière copie avant d'effacer."},
             {.ecran = "parametres",
              .onglet = 0,
              .texte = "Et voilà le tour complet. Tout se change n'importe quand — rien n'est coulé dans le béton, sauf "
                       "les factures déjà émises (ça, c'est la loi)."},
         }},
        {"aide",
         {
             {.ecran = "main",
              .widget = "_coin_bug",
              .texte = "Voyez cette petite enveloppe <b>✉ Un problème?</b> en haut à droite? C'est votre bouton de "
                       "secours. Si quelque chose plante, fige, ou fait quelque chose de bizarre — cliquez ici. Notez "
                       "bien où elle est : le jour où vous en aurez besoin, vous serez déjà de mauvaise humeur."},
             {.ecran = "main",
              .widget = "_coin_bug",
              .texte = "Un clic, et vous racontez ce qui s'est passé dans vos mots. Zelo s'occupe du reste : la photo "
                       "d'écran, les détails techniques et le courriel tout prêt."},
             {.ecran = "main",
              .widget = "_coin_bug",
              .texte = "Ce qui nous aide le plus : <b>ce que vous faisiez juste avant</b>, et si ça arrive à chaque "
                       "fois ou une seule fois. Aucune donnée de vos clients n'est envoyée — seulement la version du "
                       "logiciel, votre système et le journal des erreurs."},
             {.ecran = "main",
              .texte = "L'enveloppe, c'est pour les problèmes. Pour une question, voyez d'abord le menu <b>Aide</b> : "
                       "« Questions fréquentes (FAQ) » et « Petit guide ». Et les petits boutons ⓘ, un peu partout, "
                       "expliquent ce qui est juste à côté."},
             {.ecran = "main",
              .texte = "Un besoin particulier — une fonction qui manque, un rapport spécial, un champ propre à votre "
                       "métier? Menu <b>Aide</b> → « Un besoin particulier? Module sur demande… »."},
             {.ecran = "main",
              .texte = "Une inquiétude fréquente : « Ça va ralentir avec les années? » Non. Mesuré sur dix ans "
                       "d'historique, à 5 000 documents par année, la liste d'une année s'ouvre en un clin d'œil. Un "
                       "travailleur autonome en fait de 100 à 500 par année."},
         }},
    };
    // Handed back by reference, and the return type has to stay one. Returned by value,
    // `construire()` would take its addresses from a temporary copy that dies at the end of its
    // loop, and every list would point at freed steps.
    return toutes;
}

// Turns the owned steps of one lesson into the list of addresses that is published, one pointer
// per step and in the same order; a lesson without steps gives an empty list. The result borrows
// from the argument, so the vector passed in must outlive it. A temporary would also bind to this
// const reference and compile, but its steps would be gone by the time the list is read. The
// records held by `lecons()` meet that condition.
ListeEtapes pointeurs(const std::vector<Etape>& etapes) {
    ListeEtapes liste;
    // The final size is known, so the pointers need a single allocation. Even if this list did
    // grow and move, only the pointers would be relocated, not the steps they point at.
    liste.reserve(etapes.size());
    // The loop variable has to be a reference. With a plain `Etape e`, `&e` would be the address
    // of a local copy, and all the pointers would dangle once the loop ends.
    for (const Etape& e : etapes) liste.push_back(&e);
    return liste;
}

// Builds the whole table in two passes: first one entry per lesson, then `tout`, put together from
// the entries already there. The order matters, since the second pass looks up the lists made by
// the first. With the eleven lessons above, the result has twelve entries. No step is copied along
// the way: both passes handle addresses only, so a step reached through its own lesson and through
// the full tour is the same object.
std::map<QString, ListeEtapes> construire() {
    // A std::map sorts by key, so walking through it gives `accueil`, `aide`, `catalogue` and so
    // on, not the order in which the lessons are meant to follow one another. That order comes
    // from `BLOCS_TOUT()`.
    std::map<QString, ListeEtapes> etapes;
    // `l` is a reference to the record held by `lecons()`, so the addresses that `pointeurs()`
    // collects are the lasting ones; a copy of the Lecon here would leave them dangling after each
    // turn. `emplace` does not overwrite: if two lessons had the same key, the first would stay
    // and the second would be dropped without any error.
    for (const Lecon& l : lecons()) etapes.emplace(QString::fromLatin1(l.cle), pointeurs(l.etapes));
    // The full tour plays the welcome, then each block, sharing their records.
    ListeEtapes tout = etapes.at(QStringLiteral("accueil"));
    // The welcome is not among the blocks because `tout` already starts with it; adding `accueil`
    // to that list would play it twice. A lesson missing from the list can still be played by its
    // own key but is left out of the full tour. `BLOCS_TOUT()` must not depend on `ETAPES()`, as
    // this loop runs while the table behind `ETAPES()` is still being initialised, and entering
    // that initialisation again is undefined behaviour.
    for (const QString& bloc : BLOCS_TOUT()) {
        // `at` throws std::out_of_range when a block names no lesson, so a misspelt key fails on
        // the first call to `ETAPES()`. With `operator[]` the same mistake would quietly add an
        // empty lesson under the wrong key, and the tour would skip a block. Listing `tout` as a
        // block would throw as well, because that entry does not exist yet.
        const ListeEtapes& suite = etapes.at(bloc);
        // Appends the block's pointers after what is already there. The welcome has 3 steps and
        // `clients` 9, so the list holds 12 after the first turn, and 21 once the 9 steps of
        // `facture` follow. A step's position thus depends on the list it is read from: the first
        // step of `clients` is at index 0 in its own lesson and at index 3 here. `suite` is a
        // separate list, so the growth of `tout` does not disturb the range being copied.
        tout.insert(tout.end(), suite.begin(), suite.end());
    }
    // Added last, once every block has been appended, since the move empties the local list. As
    // above, `emplace` keeps an existing entry: a lesson whose key was `tout` would win over the
    // composed tour, which would then be lost.
    etapes.emplace(QStringLiteral("tout"), std::move(tout));
    // Moving the map out is harmless to the pointers, because they lead to the records kept by
    // `lecons()` and not to anything stored in the map itself.
    return etapes;
}

}  // namespace

// The one place that decides what the full tour contains and in what order, apart from the welcome
// that opens it. The table in `lecons()` happens to follow the same order, but moving a lesson
// there changes nothing in the tour; it has to be moved here. Being a function with a local
// static, and not a global variable, it is ready whenever it is first called, even from the
// initialisation of another source file.
const std::vector<QString>& BLOCS_TOUT() {
    // Each string must match the `cle` of a lesson letter for letter, since `construire()` looks
    // every one of them up. To add a block, write its lesson in `lecons()` and its key here; with
    // the key alone, building the table throws. A key given twice would be accepted, and its steps
    // would be played twice.
    static const std::vector<QString> blocs{
        QStringLiteral("clients"),  QStringLiteral("facture"),   QStringLiteral("soumission"),
        QStringLiteral("depenses"), QStringLiteral("rapports"),  QStringLiteral("fin_annee"),
        QStringLiteral("catalogue"), QStringLiteral("sauvegardes"), QStringLiteral("parametres"),
        QStringLiteral("aide"),
    };
    // Callers get the shared list itself, read-only, so they can go through it as often as they
    // like without copying the strings.
    return blocs;
}

// The way in for whoever plays a tour: look up a key, then follow the pointers of its list in
// order. The map is const, so `operator[]` is not available on it; use `at`, which throws on an
// unknown key, or `find`, which lets the caller deal with one. The steps are const too and belong
// to this file, so a caller must neither delete nor change them.
const std::map<QString, ListeEtapes>& ETAPES() {
    // The first call does all the work and later ones only return the result; if two threads
    // arrive together, the language makes one wait for the other. Should `construire()` throw, the
    // table counts as not built and the next call tries again. Because `construire()` calls
    // `lecons()`, the records are complete before this map is, and statics are destroyed in the
    // reverse order: the map goes first at exit, so its pointers never outlive the steps.
    static const std::map<QString, ListeEtapes> etapes = construire();
    // The reference stays good until the program exits, so a caller may keep it, or a reference to
    // one of its lists, between two steps of a tour.
    return etapes;
}

}  // namespace app::formation
