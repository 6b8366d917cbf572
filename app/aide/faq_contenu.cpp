/*
 * Keeps the help questions with their answers and gives them out in two forms: as a list of pairs,
 * which the FAQ window turns into HTML, and as one plain text under an underlined title. Both
 * forms draw on the same constant list through two small access functions, one for the application
 * and one that the plain text uses. The text is first gathered as separate lines and then joined,
 * so that the line breaks are decided in one place. Nothing here changes the list once it is
 * built, and the order of its entries is the order in which both forms show them.
 */
#include "faq_contenu.h"

namespace app::faq_contenu {

// Order matters, as the entries are shown one after the other and are not looked up by their
// question. The answers must read well as plain text and as HTML alike: the FAQ window inserts
// them without escaping, so a "<" or "&" would be taken for markup there, and a tag would appear
// as such in the plain text. Two answers start with std::string(...) because two character
// literals cannot be joined with a constant by + alone. The list is built at program start, so
// initialisers of global objects in other files should not rely on it.
const std::vector<Paire> FAQ = {
    {"C'est quoi, Zelo?",
     "Un logiciel de facturation pour travailleurs autonomes et petites entreprises du Québec. Factures et soumissions professionnelles, suivi des dépenses, TPS/TVQ calculées, et le dossier prêt pour votre comptable."},
    {"Il existe déjà plein de logiciels — pourquoi Zelo?",
     "Parce que la combinaison est rare : vos données restent chez vous (pas de nuage, pas de compte en ligne), et les explications sont en français d'ici, écrites pour les gens que la facturation n'intéresse pas — tout en employant les termes que votre comptable attend. Et par-dessus tout : la simplicité."},
    {"Est-ce que je peux avoir deux (ou trois) compagnies?",
     "Oui. Sur le même ordinateur, chaque compagnie a son propre univers, complet et séparé (ses clients, sa numérotation, ses taxes). Sur des ordinateurs différents, aussi. Les sauvegardes se rangent toutes seules dans un dossier au nom de chaque compagnie. La recette est dans le petit guide, à « Plusieurs petites entreprises? »."},
    {"Ça marche en réseau, à plusieurs en même temps?",
     "Chaque poste travaille sur sa propre copie, et les postes se passent les données par les sauvegardes. Une équipe qui facture à plusieurs endroits en même temps a besoin d'un vrai système de gestion complet — Varnel peut vous aider à le mettre en place."},
    {"Mes données sont où? (Loi 25)",
     "Sur votre ordinateur, et nulle part ailleurs : pas de nuage, pas de compte, aucune télémétrie. Vous restez maître de vos données, dans l'esprit de la Loi 25 du Québec."},
    {"Sur quelle plateforme Zelo fonctionne-t-il?",
     "Sur l'ordinateur de bureau ou le portable où vous l'avez installé : il n'y a pas de version Mac. D'autres versions sont à l'étude (un compagnon Android pour consulter vos factures et photographier vos dépenses sur la route), sans date promise. Le poste de bureau reste le quartier général."},
    {"On fait quoi en cas de vol d'ordinateur?",
     "Trois couches, de la plus forte à la plus simple : le chiffrement complet du disque que votre système offre (LUKS sous Linux, à choisir à l'installation), le coffre (⚙ → Sécurité) qui chiffre la base de données et les nouvelles sauvegardes avec un mot de passe, et une sauvegarde sur clé USB rangée ailleurs. Faites les trois."},
    {"C'est quoi le « coffre » (mot de passe)?",
     "C'est le chiffrement complet de votre base de données (SQLCipher). Une fois le coffre activé, ni le logiciel ni le fichier ne s'ouvrent sans le mot de passe, et les nouvelles sauvegardes sont chiffrées elles aussi. Personne, pas même Varnel, ne peut retrouver votre mot de passe : c'est pourquoi une feuille de secours s'imprime au moment d'activer le coffre."},
    {"J'ai oublié le mot de passe du coffre…",
     "Le code de votre feuille de secours déverrouille le coffre et vous laisse choisir un nouveau mot de passe. Sans mot de passe et sans clé de secours, les données sont perdues : personne ne peut les ouvrir. Le journal d'accès garde la trace des ouvertures et des échecs."},
    {"Puis-je encaisser une facture avec deux méthodes de paiement?",
     "Oui : inscrivez deux paiements, chacun avec sa méthode, sa date et sa référence. La facture reste « à recevoir » pour le solde, et le rapport Excel liste chacune des méthodes utilisées."},
    {"Si je désinstalle, est-ce que je perds tout?",
     "Pas par défaut : la désinstallation retire le logiciel et laisse vos données en place. Un grand ménage optionnel est offert, avec trois avertissements — et même là, il épargne le tiroir des sauvegardes, sauf si vous cochez la dernière case, parce que le fisc peut vous demander vos registres pendant six ans."},
    {"À quoi servent la condition de paiement et l'échéance?",
     "La condition (Virement Interac, Net 30, Net 15, Comptant…) dit comment et quand vous voulez être payé. L'échéance (« À payer avant le » sur la facture) se calcule toute seule (Net 30 = date d'émission + 30 jours) et reste modifiable. Une fois passée, la facture affiche 🛑 en retard et le bouton « Relancer » prépare le rappel."},
    {"Comment j'apprends à me servir du logiciel?",
     "Par le menu « 🎓 Montrez-moi » : neuf leçons guidées, jouées par-dessus le vrai logiciel, où des bulles bleues vous montrent quoi cliquer, une étape à la fois. « Tout de A à Z » fait le tour complet, et « ⚙ Le tour des Paramètres » ouvre les sept onglets des paramètres un par un. Vous pouvez quitter une leçon ou sauter un module en tout temps, et reprendre plus tard."},
    {"Où je mets ma condition de paiement par défaut?",
     "Dans ⚙ Paramètres → Entreprise et textes → « Conditions de paiement » : une liste déroulante, avec un bouton ＋ Ajouter… pour vos propres conditions (par exemple Net 45). Juste en dessous, un aperçu montre ce que vos prochaines factures afficheront et si l'échéance se calculera toute seule. Vous pouvez quand même la changer facture par facture."},
    {"Mes numéros de TPS et TVQ doivent-ils paraître sur mes factures?",
     "Oui, tant que vous êtes inscrit aux taxes : c'est ce qui permet à votre client de réclamer ses crédits de taxe. Vous pouvez commencer sans eux, mais aucune facture ne peut être émise tant qu'ils ne sont pas entrés. Zelo vous les demande à la première émission, ou entrez-les dans ⚙ Paramètres → Entreprise : ils s'impriment ensuite sur chaque facture. Un petit fournisseur n'en a pas et ne facture aucune taxe. ⚖ Dans le doute, demandez à votre comptable."},
    {"Est-ce que je dois entrer les taux de TPS et TVQ moi-même?",
     "Non : les taux du Québec (TPS 5 %, TVQ 9.975 %) sont proposés, déjà remplis, partout où vous entrez une taxe. Ils restent modifiables, un taux que vous tapez n'est jamais écrasé, et aucune taxe n'est ajoutée dans votre dos."},
    {"Zelo donne-t-il des conseils sur les lois et les taxes?",
     "Non. Nous ne sommes pas des spécialistes des lois ni de leur interprétation. Zelo calcule fidèlement ce que vous configurez (taux, régime, exonérations). Les questions légales vont aux autorités (Revenu Québec, Agence du revenu du Canada) ou à votre comptable. C'est pourquoi la mention « ⚖ Sous toute réserve » paraît partout où le logiciel touche à une règle fiscale."},
    {"Est-ce que Zelo peut me dire quoi faire avec mes taxes?",
     "Non : il calcule, il ne conseille pas. Partout où il touche à une règle fiscale (régime, seuil du petit fournisseur, taux, fin d'année, catégories de dépenses), la mention « Sous toute réserve — pour VOTRE situation, parlez-en à votre comptable » est affichée."},
    {"Mon nuage (Dropbox, Nextcloud…) me sert-il de sauvegarde?",
     "En partie seulement. La synchronisation vous protège d'un disque mort ou d'un ordinateur volé : vos fichiers sont aussi ailleurs.\n\nMais elle copie aussi, en quelques minutes, une version chiffrée par un rançongiciel ou un fichier effacé par erreur — par-dessus la bonne copie. Un vrai logiciel de sauvegarde garde des copies indépendantes et datées, pour pouvoir reculer dans le temps.\n\nLe nuage est donc une bonne deuxième copie, pas une assurance complète.\n\nMettre en place une vraie sauvegarde, c'est le métier de Varnel : parlez-nous-en."},
    {"Quels modes de paiement je peux inscrire?",
     "Douze sont fournis : Interac (proposé en premier), comptant, chèque, Visa, MasterCard, débit, American Express, virement bancaire, carte de crédit, prélèvement automatique, PayPal et « Autre ». La liste se modifie : tapez un autre nom au lieu de choisir « Autre », et faites vos ajouts permanents dans ⚙ Paramètres.\n\n⚠ À ne pas confondre : la condition de paiement dit QUAND vous voulez être payé (Net 30…), alors que le mode de paiement dit COMMENT vous l'avez été — vous l'inscrivez en marquant la facture payée."},
    {"Combien de copies de sauvegarde ça me prend?",
     "Deux, toujours, à deux endroits différents. Une seule copie, ce n'est pas une sauvegarde.\n\nLes choix : deux clés USB rangées à des endroits différents, une clé et un autre ordinateur, ou une clé et le nuage. Le réglage est dans ⚙ Paramètres → Sauvegarde → « 2e endroit ».\n\nZelo vous dit toujours si vous êtes protégé, et vous le rappelle à l'écran d'accueil tant que ce n'est pas fait. Clé débranchée? Il sauvegarde quand même au premier endroit, puis aux deux dès que la clé revient."},
    {"Je vais réinstaller mon système / formater — qu'est-ce que je perds?",
     "Tout, si rien n'est fait avant. Avant de formater : (1) faites une sauvegarde complète sur un support externe, en deux copies à deux endroits, (2) testez-la avec ⚙ Paramètres → Sauvegarde → « Tester ma sauvegarde », (3) si vous avez un coffre, gardez votre feuille de secours à portée de main. Après le formatage, réinstallez Zelo et choisissez « J'ai déjà des données Zelo — les reprendre d'une sauvegarde… » au premier démarrage."},
    {"Je réinstalle Zelo par-dessus — est-ce que je perds mes données?",
     "Non. Installer une nouvelle version par-dessus l'ancienne ne touche pas à vos données, et une version qui change la structure de la base commence par en faire une copie de sécurité. La désinstallation demande avant d'effacer les données, avec « non » comme réponse par défaut, et le grand ménage vient avec trois avertissements."},
    {"⚠ J'ai un coffre (mot de passe) et je réinstalle — attention?",
     "Oui. Une base chiffrée ne s'ouvre qu'avec le mot de passe (ou la clé de secours) et le fichier coffre.json, qui contient les clés protégées. La sauvegarde de Zelo le transporte dans son sous-dossier Configuration.\n\nPourquoi le mot de passe ne suffit pas? La clé qui ouvre la base est dans coffre.json : c'est comme un coffret de banque dont le NIP ouvre la boîte où la clé est rangée. Sans la boîte, le NIP ne sert à rien.\n\nLe piège : copier donnees.db à la main et oublier coffre.json. Faites toujours une sauvegarde complète par le logiciel."},
    {"Je change d'ordinateur — comment je transporte mes données?",
     "⚙ Paramètres → « Déménagement et désinstallation » → « 🚚 Préparer mon déménagement » prépare un dossier avec vos données et une feuille d'instructions étape par étape, à suivre devant le nouvel ordinateur. Copiez-le sur une clé USB, suivez les six étapes, et gardez l'ancien ordinateur intact tant que vous n'avez pas vérifié vos factures sur le nouveau."},
    {"(ancienne) Je change d'ordinateur",
     "L'ancienne façon, en trois étapes : sur l'ancien ordinateur, Fichier → « Sauvegarder maintenant » vers une clé USB; installez le logiciel sur le nouvel ordinateur; au premier démarrage, choisissez de restaurer et pointez le fichier sur la clé. Vérifiez une facture ou deux, puis travaillez seulement sur le nouvel ordinateur."},
    {"Je peux l'installer sur deux ordinateurs (bureau et portable)?",
     "Oui, mais travaillez à un seul endroit à la fois. Vos données vivent dans un fichier, sur un ordinateur, et rien ne synchronise deux postes. La routine du bâton de relais : vous terminez, vous sauvegardez sur la clé, vous restaurez sur l'autre ordinateur, qui devient celui qui facture. Facturer aux deux endroits en même temps donne deux factures portant le même numéro. Zelo vous avertit quand les données ont servi sur un autre ordinateur. Le travail à distance et le réseau, ce sont des installations que Varnel réalise."},
    {"Est-ce qu'il y aura une façon d'utiliser mon téléphone?",
     "C'est en préparation, pas encore livré : le téléphone comme deuxième écran sur votre réseau local, pour consulter vos factures, photographier un reçu ou faire signer un client. L'ordinateur servirait une page au navigateur du téléphone — aucune application à télécharger, pas d'Internet, pas de nuage — et la fonction serait fermée par défaut."},
    {"Est-ce que je peux mettre mes données dans Dropbox ou Nextcloud?",
     "Les sauvegardes, oui. Le dossier de travail, jamais : le service de synchronisation copie le fichier en arrière-plan et peut l'abîmer. Laissez vos données là où Zelo les a mises, et envoyez vos sauvegardes dans le nuage. Zelo vous avertit s'il détecte un dossier synchronisé."},
    {"Qu'est-ce que vous recevez au juste quand je signale un problème?",
     "Rien que vous n'ayez vu. La fenêtre énumère ce qui part avant l'envoi, et « 🔍 Voir exactement ce qui sera envoyé » montre le texte au complet. Ce qui part : votre description, les versions de Zelo et de votre système, le nom du poste, les modules de formation terminés, si le poste a Internet et, seulement si leurs cases sont cochées, les dernières lignes du journal d'erreurs et une image de la fenêtre. Ce qui ne part jamais : vos clients, vos montants, vos factures, vos coordonnées bancaires."},
    {"Je n'ai pas de logiciel de courriel — comment je vous écris?",
     "Trois boutons : « 📧 Par courriel » ouvre votre logiciel de courriel avec le message déjà rempli, « 💾 Sur une clé USB » enregistre tout dans un dossier à envoyer d'un autre ordinateur, et « 📋 Copier le texte » met tout dans le presse-papiers. Dans les trois cas, le rapport est aussi enregistré sur le disque."},
    {"J'ai trouvé un bug — comment je vous le dis?",
     "Cliquez « ✉ Un problème? », en haut à droite de la fenêtre (aussi dans le menu Aide), et décrivez ce qui s'est passé dans vos mots de tous les jours. Zelo prend lui-même la photo de l'écran, rassemble les détails techniques et prépare le courriel pour notre soutien. Votre propre capture d'écran, ou même une photo de l'écran prise avec votre cellulaire, fait aussi l'affaire. Aucune donnée de vos clients n'est envoyée."},
    {"Je veux effacer mes données sans désinstaller — c'est possible?",
     "Oui : dans ⚙ Paramètres, l'onglet de désinstallation offre le même grand ménage, en tout temps. Chaque case dit ce qu'elle contient, où c'est et combien ça pèse, et « 🔍 Voir exactement ce qui sera effacé » fait le compte avant de toucher à quoi que ce soit. La date de votre dernière sauvegarde réussie vous est rappelée (avec un avertissement s'il n'y en a jamais eu). Le Québec exige de conserver les factures émises pendant six ans."},
    {"Un message dit qu'un autre ordinateur utilise mes données — qu'est-ce que ça veut dire?",
     "C'est une protection. Si deux ordinateurs écrivent dans vos données en même temps, le fichier peut s'abîmer — et ça ne paraît souvent que des semaines plus tard. Zelo vous arrête donc avant. Vous avez trois choix : attendre que l'autre poste ait fini, ouvrir en consultation (tout regarder et imprimer, sans rien modifier), ou continuer quand même si vous êtes certain que personne n'y touche. Si l'autre ordinateur a planté ou a été éteint, le message disparaît tout seul après un quart d'heure."},
    {"Un client exonéré d'une seule taxe (TVQ mais pas TPS)?",
     "Dans la fiche du client, cochez « Ce client est exonéré de taxes », puis décochez la taxe que le client paie quand même. La même chose fonctionne pour un article. Chaque taxe est alors calculée sur sa propre base."},
    {"Le logiciel a l'air figé quand j'imprime — c'est normal?",
     "Oui. Imprimer, faire un PDF ou préparer un courriel prend quelques secondes. Pendant ce temps, « Veuillez patienter un instant » s'affiche, puis disparaît tout seul. Ne recliquez pas et ne fermez pas la fenêtre — surtout pendant une sauvegarde."},
    {"Comment je gère mon carnet d'adresses de livraison?",
     "Il se remplit tout seul : une adresse tapée dans « Livré à » sur une facture est retenue pour ce client et vous est offerte la fois suivante, dans le menu « Carnet ». Vous pouvez la voir ou faire le ménage dans la fiche du client, section « Carnet de livraison ». Retirer une adresse ne change rien aux factures déjà imprimées."},
    {"Mon ordinateur n'a pas Internet — est-ce que ça marche pareil?",
     "Complètement. Toutes les données et toute l'aide (la formation, cette FAQ, le petit guide) sont dans le logiciel, sur votre disque : rien à télécharger. Un rapport de problème peut être enregistré dans un dossier avec « ✉ Un problème? », puis envoyé d'un autre ordinateur."},
    {"Ça prend quel genre d'ordinateur?",
     "Un ordinateur ordinaire, même vieux : au moins 2 Go de mémoire, 500 Mo d'espace disque et un écran de 1280x720. Un portable de 2015 fait l'affaire. Zelo prend environ 130 Mo de mémoire avec toutes ses fenêtres ouvertes, et n'a besoin d'aucune connexion Internet pour travailler."},
    {"Zelo m'a proposé un « mode allégé » — c'est quoi?",
     "Une proposition, jamais imposée. Au premier démarrage, Zelo regarde la mémoire, le processeur et l'écran de l'ordinateur et, s'ils sont modestes, vous demande une seule fois s'il peut s'ajuster : fenêtres plus petites, listes plus courtes, pas de photo d'écran automatique. Aucune fonction n'est retirée. Vous l'activez ou le désactivez dans ⚙ Paramètres → Impression, section Affichage, qui montre aussi ce qui a été mesuré."},
    {"J'ai un petit écran de portable — est-ce que ça rentre?",
     "Oui : chaque fenêtre a été faite pour entrer dans un écran de 1366x768. Les écrans les plus chargés (les paramètres, la fiche client) défilent au lieu de déborder, et chaque fenêtre s'agrandit en tirant un coin."},
    {"Combien de factures Zelo peut-il gérer?",
     "Bien plus qu'il vous en faut. À 5 000 factures par année, le fichier pèse 3 Mo et tout reste instantané. À 20 000 factures (110 000 enregistrements avec les lignes, les paiements et les dépenses), il pèse 11 Mo et la liste s'ouvre encore d'un coup; seul le rapport annuel prend quelques secondes. Pour comparer : un travailleur autonome fait de 100 à 500 factures par année. Et la fermeture d'année archive l'année passée."},
    {"Mes données sont-elles vraiment en sécurité?",
     "Voyez Aide → « 🔐 Comment mes données sont protégées » : la page détaille le chiffrement, le journal qu'on ne peut pas retoucher discrètement, les sauvegardes et le verrou entre deux postes — et aussi ce que le logiciel ne prétend pas faire."},
    {"Qui est responsable de quoi, au juste?",
     "Le logiciel est un outil. Vous êtes responsable de vos données, de vos réglages, de la vérification de vos documents avant de les émettre, de vos sauvegardes et de la sécurité de votre ordinateur. Aucune responsabilité n'est assumée pour un revenu perdu, une pénalité fiscale ou des données perdues faute de sauvegarde. Un défaut du logiciel lui-même, par contre, Varnel le corrige à ses frais, comme la loi québécoise l'exige : signalez-le avec « ✉ Un problème? »."},
    {"Qui est responsable si une taxe est mal calculée?",
     "Zelo applique les règles que vous configurez (taux, régime, exonérations des clients et des articles) et ne donne aucun conseil fiscal. L'exactitude de vos déclarations reste votre responsabilité et celle de votre comptable. Vérifiez vos réglages une fois avec votre comptable, et vous serez tranquille."},
    {"J'ai un client qui ne paie pas de taxes (bande, organisme) — comment je fais?",
     "Dans la fiche du client, cochez « Ce client est exonéré de taxes » et écrivez la raison (par exemple le numéro du certificat d'exemption). Toutes ses factures sortent alors sans TPS ni TVQ et impriment la raison. Cochez seulement avec la preuve en main."},
    {"Un seul article ne devrait pas être taxé — c'est possible?",
     "Oui, ligne par ligne. Chaque article du catalogue a une nature : taxable, détaxée (0 %) ou exonérée (aucune taxe). Pour une ligne tapée à la main, cliquez-la avec le bouton droit → « Taxes sur cette ligne ». Une marque paraît à côté de la description, et le reste de la facture reste taxé."},
    {"J'ai déjà mes clients dans un Excel — je peux les importer?",
     "Oui : Fichier → 📥 Importer → « Mes clients », à partir d'un fichier Excel ou CSV. Les colonnes habituelles sont reconnues, même sous d'autres titres. Zelo vous montre ce qu'il a reconnu avant d'écrire quoi que ce soit, saute les doublons et n'écrase jamais une fiche existante. La même chose fonctionne pour le catalogue, avec les prix et les quantités."},
    {"Est-ce que je peux ressortir mes données du logiciel?",
     "Oui, en tout temps : Fichier → 📤 Exporter → « Mes clients… », « Mon catalogue… » ou « Mes factures… », dans un fichier CSV qui s'ouvre dans Excel avec ses accents. Vos données vous appartiennent."},
    {"J'ai effacé un client par erreur — il est perdu?",
     "Les clients sont archivés, pas effacés : un client archivé quitte les listes et garde tout son historique. Pour le retrouver : onglet Clients → « Voir les archivés », sélectionnez-le et cliquez 📦. Et si vous recréez une fiche qui lui ressemble, Zelo vous offre de réactiver le client archivé."},
    {"Est-ce que je peux suivre mes quantités en stock?",
     "Oui, article par article : « Quantité en stock », avec une alerte sous un seuil. Laissez le champ vide pour un article que vous ne suivez pas (vide et zéro, ce n'est pas pareil). La feuille Inventaire du rapport Excel donne les quantités, le coût, le prix, la marge et la valeur totale. Le prix coûtant ne s'imprime jamais sur une facture."},
    {"Combien de factures Zelo peut-il gérer?",
     "À 20 000 factures dans une seule année, la liste s'ouvre encore instantanément, et une nouvelle facture se crée en moins d'un vingtième de seconde. Seul le rapport annuel prend quelques secondes, une fois par année. Pour comparer : un travailleur autonome fait de 100 à 500 factures par année."},
    {"Est-ce que le logiciel va ralentir avec les années?",
     "Non. La base de données est indexée pour que la recherche reste rapide, peu importe le nombre de factures, et chaque fermeture d'année archive les enregistrements de l'année passée. 20 000 factures prennent environ 10 Mo."},
    {"Est-ce que mes numéros de facture repartent à 1 chaque année?",
     "Par défaut, oui : les factures sont numérotées 2026-001, 2026-002…, et le compteur repart à 001 le 1er janvier. Pour une série continue, décochez « Inclure l'année » à la page « Numérotation des factures » de l'assistant du premier démarrage : ce choix se fige à la première facture émise.\n\n💡 La numérotation peut aussi commencer où vous voulez (100, 250…)."},
    {"Vous arrivez d'un autre logiciel ou d'un chiffrier?",
     "Au premier démarrage, à la page « Numérotation des factures » de l'assistant, indiquez où vous êtes rendu (dernière facture 244 : commencez à 245) : votre série reste ainsi continue. Importez ensuite vos clients et votre catalogue (Fichier → 📥 Importer)."},
    {"C'est une version bêta — ça veut dire quoi pour moi?",
     "Le logiciel fonctionne et a été testé, mais il est encore en rodage : des erreurs peuvent rester. Il est fourni tel quel, sans garantie, et Varnel n'est pas responsable des erreurs, des pertes de données ni des dommages. Vérifiez les montants et les taxes avant d'envoyer une facture, et gardez une copie de vos sauvegardes ailleurs. Vos documents fiscaux restent votre responsabilité."},
    {"Où sont mes fichiers?",
     "À deux endroits. Vos affaires sont dans le dossier Zelo de votre dossier personnel : les PDF de vos factures, vos rapports Excel, vos sauvegardes et vos paquets de fin d'année — c'est LE dossier à sauvegarder, et il n'est pas dans Documents, qu'un service de nuage synchronise souvent. La base de données active vit dans le dossier de données de votre compte, jamais dans le dossier des programmes. Fichier → « Ouvrir mon dossier Zelo » l'ouvre pour vous."},
    {"Et si mon ordinateur meurt, se fait voler ou attrape un virus?",
     "C'est la raison d'être des sauvegardes. Zelo sauvegarde à la fermeture, à deux endroits à la fois (l'ordinateur et une clé USB; une clé débranchée est rattrapée à son retour), et « Tester ma sauvegarde » vérifie qu'elle se restaure pour vrai. La règle d'or : 3 copies, 2 supports, 1 hors du bureau. Varnel peut mettre en place la copie hors site."},
    {"Je ne connais rien aux taxes...",
     "Pas de souci. À l'installation, Zelo vous demande si vous êtes inscrit aux taxes ou non (le « petit fournisseur ») et se configure en conséquence. Il surveille le seuil et vous avertit d'avance. Et chaque bouton important a son petit cercle d'information ⓘ."},
    {"Est-ce que je peux faire ma comptabilité avec Zelo?",
     "Non : Zelo fait la facturation seulement (factures, soumissions, dépenses, taxes) — pas de comptabilité, de paie ni de conciliation bancaire. Il aide votre comptable avec des rapports clairs, fournis à titre d'information et à vérifier avant vos déclarations. Aucune responsabilité n'est assumée pour les erreurs dans les rapports ou leur utilisation."},
    {"Mon comptable va s'y retrouver?",
     "Oui : un seul fichier Excel, avec ses feuilles (sommaire, factures, dépenses, taxes ligne par ligne avec la TPS et la TVQ toujours détaillées, état des résultats avec les numéros de comptes), dans les termes que votre comptable attend. C'est à titre d'information : votre comptable reste la référence."},
    {"C'est quoi, la « fermeture d'année »?",
     "Une fois l'année terminée, vous la fermez en trois clics : la période se verrouille et le paquet pour votre comptable se prépare (rapport Excel, factures en PDF, copie des données, note d'explication). Un reçu oublié? On rouvre, on corrige et on referme — chaque étape est notée."},
    {"Les catégories de dépenses, ça sert à quoi?",
     "C'est le tiroir où chaque dépense se range. Les tiroirs deviennent l'état des résultats de fin d'année (avec les numéros de comptes). Chaque catégorie a son explication dans le logiciel, et votre comptable peut toujours reclasser."},
    {"Un client tarde à payer…",
     "Le tableau de bord montre les retards en rouge (montant et nombre), et le bouton « Relancer » prépare un courriel de rappel poli, déjà écrit — vous le relisez, vous l'ajustez si le cœur vous en dit, vous l'envoyez. Ferme sur les chiffres, doux sur la manière."},
    {"Mon système me dit que le lanceur n'est « pas fiable »...",
     "Normal pour un jeune logiciel : faites un clic droit sur le raccourci du Bureau, puis « Autoriser le lancement ». Ce n'est pas un virus — votre système ne le connaît juste pas encore."},
    {"Mac? Cellulaire? En anglais?",
     "L'ordinateur de bureau seulement, en français d'abord — c'est sa raison d'être. Le reste est à l'étude, dites-nous vos besoins."},
    {"On peut demander des fonctions sur mesure (des modules)?",
     std::string("Oui. Écrivez à ") + COURRIEL_SOUTIEN + " avec « Zelo — module » comme objet, en décrivant votre besoin en français de tous les jours. Vous recevez une proposition claire, avec un prix, avant que quoi que ce soit commence."},
    {"Y a-t-il du soutien (service à la clientèle)?",
     "Le logiciel s'explique lui-même : la formation « 🎓 Montrez-moi », le petit guide, cette FAQ et chaque ⓘ. L'aide sur demande (installation, formation, dépannage, transfert de vieilles données) est facturée au tarif régulier de Varnel, avec une estimation donnée d'avance. Un vrai défaut du logiciel, lui, est corrigé aux frais du fabricant."},
    {"Qui est derrière Zelo?",
     std::string("Zelo est fabriqué par Varnel Technologie, une entreprise en technologies de l'information : ") + DOMAINE + " — faites appel à nous pour le reste de votre informatique aussi."},
    {"J'ai « supprimé » un mode de livraison — il est perdu?",
     "Non. « Supprimer » une entrée de liste l'archive : elle quitte les menus, rien n'est effacé, et les anciens documents l'affichent encore. Vous la réactivez en tout temps dans ⚙ Paramètres → Mes listes. C'est pareil pour les fournisseurs, les modes de paiement et les catégories."},
    {"Je retape un fournisseur et Zelo me parle d'une archive?",
     "C'est la même personne qui revient! Plutôt que de créer un doublon, Zelo reconnaît le nom (même écrit un peu autrement) et vous propose de réactiver la fiche archivée — avec tout son historique de dépenses. Répondez Oui et tout se recolle."},
    {"Pourquoi le fournisseur est-il obligatoire sur une dépense?",
     "Une dépense sans provenance ne dit rien à votre comptable. Pour les petites dépenses sans vrai fournisseur (stationnement, café d'affaires), choisissez « Divers » — Zelo vous le propose de lui-même si vous laissez le champ vide."},
    {"Le mode de livraison affiche toujours « Ramassage » — je peux changer ça?",
     "Oui. « Ramassage » est simplement le choix présélectionné sur une nouvelle facture. Dans ⚙ Paramètres → Mes listes, choisissez celui que vous utilisez le plus souvent — il apparaîtra d'office à la place."},
    {"Zelo dit que mon fichier de données est abîmé — j'ai tout perdu?",
     "Non. C'est le fichier qui a un problème (un disque fatigué, une panne de courant au mauvais moment), pas vos factures : elles sont dans vos sauvegardes. Le message ouvre directement le dossier des sauvegardes : prenez la plus récente et contactez-nous pour la remettre en place. Surtout, n'effacez rien."},
    {"Zelo garde combien de sauvegardes?",
     "Toutes celles des 7 derniers jours, puis une par semaine pendant deux mois, puis une par mois pendant un an — environ 25 copies étagées au lieu de centaines. Comme ça, la clé USB ne se remplit jamais, ET vous pouvez reculer loin : un problème découvert au retour des vacances se répare avec la copie d'avant le départ. Zelo garde toujours au moins 5 copies, quoi qu'il arrive."},
    {"Après une mise à jour, mon icône de la barre des tâches ne répond plus?",
     "Ça arrive quand l'icône avait été épinglée à la barre des tâches avec une très vieille version. Détachez-la, ouvrez Zelo à partir du menu Démarrer, puis épinglez-le de nouveau. Vos données ne sont pas touchées."},
    {"Comment fonctionnent les factures récurrentes?",
     "Créez le modèle une seule fois dans la fiche du client (montant, fréquence). Quand il arrive à échéance, Zelo prépare un brouillon et n'envoie rien de lui-même. À la finalisation, il vous demande s'il faut garder le modèle (la récurrence continue : le cas normal) ou le supprimer (avec confirmation). Les factures déjà émises ne changent jamais."},
    {"Mes vieilles sauvegardes disparaissent — c'est normal?",
     "Oui. Sans ménage, des centaines de copies finiraient par remplir la clé USB, et les sauvegardes se mettraient à échouer. Zelo garde des jalons : tout ce qui date des 7 derniers jours, puis une copie par semaine pendant 2 mois, puis une par mois pendant 1 an — et jamais moins de 5 copies en tout. Le ménage se fait seulement après qu'une nouvelle copie a été écrite et vérifiée, et il ne touche jamais aux autres fichiers."},
    {"Comment sortir la liste de mes clients, de mon inventaire ou de mes fournisseurs?",
     "Rapports → Listes : choisissez la liste et cochez les colonnes voulues (téléphone, solde, valeur du stock…). Zelo écrit un fichier Excel dont les montants sont de vrais nombres, ou un PDF prêt à imprimer. Les entrées archivées restent de côté, sauf si vous les incluez."},
};

// Returns a copy of the whole list, so the caller may change its own without touching FAQ.
// FenetreFAQ::_page loops directly over the returned value, which stays alive until the loop ends;
// a reference to one of its entries kept beyond that would be left dangling. This is the place to
// filter or reorder the questions for the window alone, without any effect on en_texte.
std::vector<Paire> pour_app() { return FAQ; }

// Gives the same entries as pour_app, but is the one en_texte reads: leaving out a question here
// changes the plain text and not the window. It returns a copy too, so the cost grows with the
// length of the list; call it once and loop over the result instead of calling it for each entry.
std::vector<Paire> pour_site() { return FAQ; }

namespace {

// Characters, not bytes: each UTF-8 sequence counts once.
std::size_t nombre_de_caracteres(const std::string& texte) {
    // Starts at 0 and grows by one per character, never per byte, so it can at most equal the size
    // of the string. An empty text skips the loop and gives 0, which en_texte turns into an empty
    // underline.
    std::size_t n = 0;
    // Goes through the bytes, since that is what a std::string holds: "é" passes here as two
    // values, 0xC3 then 0xA9. The test below decides which of them counts.
    for (const char c : texte) {
        // In UTF-8, every byte after the first of a sequence has 10 as its two highest bits. The
        // mask 0xC0 keeps those two bits, and a result of 0x80 marks such a byte, which is
        // skipped. For "Été", the bytes are C3 89 74 C3 A9: C3, 74 and C3 count, 89 and A9 do not,
        // so the result is 3 and not 5. The cast gives the byte its value from 0 to 255 whether or
        // not char is signed on the platform, which keeps the comparison easy to follow.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    // The number is that of code points, which is close to the width on screen but not the same
    // thing: a letter followed by a separate combining accent counts as two, and a wide symbol as
    // one. That is enough for an underline. The text is expected to be valid UTF-8; nothing here
    // checks it, and a broken sequence gives a different count without any error.
    return n;
}

}  // namespace

// Builds the whole FAQ as one UTF-8 string: the title, its underline, a blank line, then for each
// entry the question, the answer and a blank line. With the title "Aide" and a single entry, the
// result is "Aide", "====", an empty line, "Q. " with the question, three spaces with the answer,
// and a final line break. The title is used as given, so one that holds a line break would get a
// single underline as long as all its characters together, the break included.
std::string en_texte(const std::string& titre) {
    // The underline is sized in characters so that it ends where the title ends: "Été" gets "===",
    // where its size in bytes would give "=====". The parentheses around the count and the '='
    // matter, as braces would make the compiler read the two values as a list of characters. The
    // empty third element becomes the blank line between the heading and the first question. With
    // an empty list of questions these three elements are all there is, and the function returns
    // just the title and its underline.
    std::vector<std::string> lignes{titre, std::string(nombre_de_caracteres(titre), '='), ""};
    // The two names refer to strings inside the list returned by pour_site, which exists only
    // until this loop ends. The lines pushed below are new strings built from them, so nothing in
    // lignes depends on that list afterwards.
    for (const auto& [question, reponse] : pour_site()) {
        // The mark is three characters long, "Q", "." and a space, which sets the indent of the
        // line that follows. Each entry adds exactly three elements to lignes: one for the
        // question, one for the answer and one that is empty.
        lignes.push_back("Q. " + question);
        // The three spaces match the length of "Q. ", so the answer starts right under the first
        // letter of its question. If the mark changes, this indent has to change with it. Line
        // breaks inside an answer are passed on unchanged, so one element of lignes may cover
        // several lines of the final text; the number of elements is therefore not the number of
        // lines.
        lignes.push_back("   " + reponse);
        // Adds an empty string, which the joining below turns into a blank line before the next
        // question. It is added after the last entry as well, and there it leaves the text ending
        // with one line break and no blank line after it.
        lignes.emplace_back();
    }
    // Filled only in the loop below. The function's other strings end without a line break of
    // their own, so that all the breaks between elements come from that loop and none is doubled.
    std::string texte;
    // Counts with an index instead of looping over the strings directly, because the first element
    // has to be told apart from the others.
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        // The break goes before each element except the first, so it separates the elements and
        // does not close them. For "Aide", "====" and "", this gives "Aide\n====\n": two breaks
        // for three elements, the last one coming from the empty string. With one entry there are
        // six elements and five breaks. Putting the break after each element instead would add one
        // more at the end of the text.
        if (i > 0) texte += '\n';
        // An empty element adds no characters here; its only trace is the break written just
        // before it, and that is how the blank lines come about.
        texte += lignes[i];
    }
    // Plain UTF-8 without any markup, with "\n" alone as the line ending. A caller that writes it
    // to a file or shows it must treat it as UTF-8, or the accents and symbols of the answers will
    // be garbled.
    return texte;
}

}  // namespace app::faq_contenu
