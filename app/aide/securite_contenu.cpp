/*
 * Holds the transparency page as one HTML constant and derives its plain-text form from that same
 * constant, so both versions say the same thing after a single edit. The conversion copies the
 * page, runs an ordered table of regex replacements over it, each pass working on the result of
 * the one before, and trims the blank edges. It knows just the simple markup written in the
 * constant and does not decode HTML entities. The constant itself is never changed, so the
 * conversion can be repeated and gives the same text each time.
 */
#include "securite_contenu.h"

#include <regex>

namespace app::securite_contenu {

// The declaration in the header, marked extern, gives this const object external linkage; without
// that include it would be local to this file. The raw literal ends at the first closing
// parenthesis followed directly by a double quote, so that pair cannot appear in the wording.
// Write tags bare, without attributes, and no loose "<" in the prose: en_texte() matches the tags
// literally and takes anything from "<" to the next ">" for markup. As a namespace-scope
// std::string it is built at start-up, so the initializer of a global in another source file must
// not read it.
const std::string TEXTE = R"(
<h2>Comment vos données sont protégées</h2>

<p><i>Cette page explique sans détour ce que Zelo fait de vos données et
comment il les protège. Elle est longue, parce que sur ce sujet, le
silence ne rassure personne.</i></p>

<h3>1. Vos données restent chez vous</h3>
<p>Tout — vos clients, vos factures, vos dépenses, vos réglages — est
rangé dans un seul fichier, sur votre ordinateur. Rien n'est envoyé sur
Internet : il n'y a aucun compte à créer et aucun serveur qui en garde
une copie. Zelo fonctionne sans connexion.</p>

<h3>2. Le coffre : chiffrement de bout en bout de votre base</h3>
<p>Vous pouvez protéger votre base de données par un mot de passe. Le
fichier lui-même devient alors illisible sans la clé : ce n'est pas un
écran de connexion décoratif.</p>
<ul>
<li>Chiffrement <b>AES-256</b> de la base de données au complet
(SQLCipher).</li>
<li>Votre mot de passe ne sert pas directement de clé : il passe par
<b>Scrypt</b>, une fonction de dérivation volontairement lente, qui rend
coûteuse toute attaque par force brute.</li>
<li>La clé maîtresse est emballée deux fois : une fois par votre mot de
passe, une fois par une clé de secours imprimable. Perdre l'un ne fait
pas perdre l'autre.</li>
<li>Les enveloppes sont scellées par <b>AES-GCM</b> : une modification
du fichier des clés est détectée.</li>
<li>Le fichier des clés vit à côté de la base de données, jamais
dedans.</li>
</ul>
<p><b>La contrepartie, dite franchement :</b> personne, pas même nous,
ne peut récupérer une base dont le mot de passe et la clé de secours
sont perdus tous les deux. C'est pourquoi Zelo vous fait confirmer que
la feuille de secours a été imprimée ou notée avant d'activer le
coffre.</p>

<h3>3. Un journal qu'on ne peut pas retoucher discrètement</h3>
<p>Chaque ouverture, fermeture, changement de mot de passe et
restauration est inscrit dans un journal enchaîné par des empreintes
SHA-256 : chaque ligne contient l'empreinte de la ligne précédente.
Modifier ou retirer une ligne brise la chaîne, et Zelo le détecte : ⚙ →
Sécurité → « Vérifier le journal ».</p>

<h3>4. Ce qui ne peut pas changer</h3>
<p>Une facture émise ne peut plus être modifiée : ni ses montants, ni
ses taxes, ni son numéro, ni le nom sous lequel elle a été faite. Une
correction passe par une note de crédit, qui laisse une trace. C'est la
loi, et c'est aussi votre protection en cas de vérification.</p>
<p>Les taux de taxe suivent la même logique : un nouveau taux ferme le
précédent la veille de son entrée en vigueur au lieu de l'écraser,
chaque saisie est inscrite au journal avec sa date et son auteur, et les
factures passées gardent les taux de leur époque.</p>

<h3>5. Vos sauvegardes</h3>
<ul>
<li>La sauvegarde est automatique, et un deuxième endroit (clé USB,
disque externe) est fortement recommandé.</li>
<li>Un bouton teste la restauration : Zelo rouvre la sauvegarde et
recompte ses factures. Une sauvegarde jamais testée n'existe pas.</li>
<li>Zelo vous avertit s'il n'y a jamais eu de sauvegarde réussie, et
vous le rappelle avant tout effacement.</li>
<li>Si votre dossier de travail est dans un service synchronisé (nuage),
Zelo vous avertit que ce service n'est pas fait pour ça et que le
fichier peut s'abîmer — les sauvegardes, elles, y sont les
bienvenues.</li>
</ul>

<h3>6. Deux ordinateurs ne peuvent pas s'abîmer mutuellement</h3>
<p>Quand vos données sont partagées entre deux ordinateurs, un verrou
d'ouverture empêche les deux d'écrire en même temps — la cause classique
d'un fichier corrompu. Le deuxième ordinateur est averti, avec le nom du
premier, et peut ouvrir en consultation. Le verrou expire de lui-même
quand un ordinateur s'éteint : la base n'est jamais laissée barrée.</p>

<h3>7. Le module à distance — <i>en préparation</i></h3>
<p><b>⚠ Cette fonction n'est pas encore livrée.</b> Le jour où elle
existera, vous la trouverez dans « ⚙ Paramètres », et cette page sera
mise à jour. D'ici là, il n'y a rien à activer ni à surveiller.</p>
<p>L'idée : votre téléphone comme deuxième écran sur votre réseau local,
pour consulter une facture, photographier un reçu ou faire signer un
client. La fonction sera fermée par défaut — et une fonction fermée
n'offre aucune surface d'attaque. Les protections prévues :</p>
<ul>
<li>Échanges chiffrés (HTTPS), photos de reçus comprises.</li>
<li>Jumelage par un code QR à usage unique, valide quelques secondes,
qui contient l'empreinte du certificat : le téléphone reconnaît votre
ordinateur à vous et refuse un imposteur.</li>
<li>Le service écoute seulement sur le réseau local, jamais sur
Internet.</li>
<li>Le téléphone ne garde aucune donnée : il ne fait qu'afficher.</li>
<li>Vous voyez la liste des appareils autorisés et vous en révoquez un
d'un clic.</li>
<li>Une bande rouge reste visible tant que le module est actif.</li>
<li>Avec le coffre activé, le module ne démarre qu'après le
déverrouillage, et le téléphone n'a jamais la clé.</li>
</ul>
<p><i>La sécurité pensée après coup ne rattrape jamais son retard. Si
vous avez besoin d'un accès à distance dès maintenant,
écrivez-nous.</i></p>

<h3>8. Ce que nous ne prétendons pas</h3>
<p>Aucun logiciel n'est invulnérable. Voici nos limites, dites
clairement :</p>
<ul>
<li>Le chiffrement de la base protège le fichier, pas un ordinateur
laissé ouvert et déverrouillé. Verrouiller votre ordinateur quand vous
le quittez et chiffrer le disque au complet (le chiffrement de disque de
votre système), c'est une autre couche, qui vous appartient.</li>
<li>Le certificat du futur module à distance sera fabriqué par votre
propre ordinateur : il chiffre entièrement, mais sur un réseau public
hostile, il ne donne pas les garanties d'identité d'un certificat
commercial. D'où la règle prévue : utiliser votre propre réseau.</li>
<li>Rien ne peut être fait contre un mot de passe écrit sur un papillon
collé à l'écran.</li>
</ul>

<h3>9. Vie privée et Loi 25</h3>
<p>Les données de vos clients vous appartiennent et ne quittent pas
votre ordinateur. Vous pouvez les exporter en tout temps (« Fichier →
Exporter ») : c'est votre droit à la portabilité, et partir avec vos
propres dossiers est tout à fait normal. La désinstallation offre un
nettoyage complet, tout en vous rappelant que les registres d'entreprise
doivent être conservés six ans.</p>

<h3>10. Comment c'est vérifié</h3>
<p>Zelo est couvert par une suite de vérifications automatiques qui
doivent toutes réussir avant qu'une version soit construite. Elles ne
vérifient pas seulement que ça fonctionne, mais aussi que le chiffrement
tient, que le journal détecte une falsification, qu'une facture émise
reste intacte et que le verrou expire correctement. Une version dont une
seule vérification échoue n'est jamais livrée.</p>

<p><i>Une question sur cette page? Le bouton « ✉ Un problème? », en haut
à droite de la fenêtre principale, vous mène directement à nous.</i></p>
)";

// Line breaks inside a paragraph are kept as they stand in the constant, so the text stays
// hard-wrapped. Paragraph tags simply vanish: the gap between two blocks comes from the blank
// lines of the source or from a line that held nothing but a tag such as "</ul>". Two paragraphs
// on successive lines are therefore parted by a single line break.
std::string en_texte() {
    // Compiled once, on the first call, then reused. The order matters: the list and heading tags
    // must go before the general tag pattern, which would otherwise delete them along with the
    // bullets and line breaks they stand for. Collapsing line breaks comes last because the
    // earlier passes create the long runs. For the first h3, the two breaks before the tag and the
    // two that replace it make four, brought back to two; after the title, the break from "</h3>"
    // and the one already there make two, which stay.
    static const std::pair<std::regex, const char*> remplacements[] = {
        {std::regex("<li>"), "  \xE2\x80\xA2 "},
        {std::regex("<h2>|</h2>"), "\n"},
        {std::regex("<h3>"), "\n\n"},
        {std::regex("</h3>"), "\n"},
        {std::regex("<[^>]+>"), ""},
        {std::regex("\n{3,}"), "\n\n"},
    };
    // A working copy, since the constant must keep its tags for display as HTML.
    std::string texte = TEXTE;
    // The patterns are plain ASCII and std::regex works here on single bytes, so accented letters
    // in UTF-8 pass through untouched. A "$" in a replacement would be read as a reference to the
    // match, so a new entry that needs a literal one must write "$$".
    for (const auto& [motif, remplacement] : remplacements) texte = std::regex_replace(texte, motif, remplacement);
    // The text starts with line breaks, one from the opening of the raw literal and one put in
    // place of "<h2>", so the edges are trimmed after the replacements and not before.
    const auto debut = texte.find_first_not_of(" \t\r\n");
    // With nothing but blanks there is no first character to start from, and substr() would throw
    // on npos; an empty string is returned instead.
    if (debut == std::string::npos) return {};
    // Cannot fail at this point: the search above has already found a character that is not blank.
    const auto fin = texte.find_last_not_of(" \t\r\n");
    // Both positions are inclusive, hence the + 1: with the first kept character at 2 and the last
    // at 5, four characters are taken.
    return texte.substr(debut, fin - debut + 1);
}

}  // namespace app::securite_contenu
