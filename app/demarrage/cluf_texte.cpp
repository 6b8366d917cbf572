#include "cluf.h"

namespace app::demarrage {

// Provisional wording, to be replaced by the lawyer-approved text before
// any sale; lines of at most 71 characters, each ending with a line break.
extern const char CLUF_TEXTE[] = R"cluf(CONTRAT DE LICENCE D'UTILISATEUR FINAL — VERSION PROVISOIRE 0.4

*** TEXTE PROVISOIRE POUR ESSAIS INTERNES SEULEMENT ***
*** À REMPLACER PAR LA VERSION VALIDÉE PAR AVOCAT AVANT TOUTE VENTE ***

1. VOS DONNÉES. Toutes vos données (clients, factures, dépenses,
   articles, fournisseurs et paramètres) sont conservées localement,
   sur votre ordinateur, dans le dossier de votre compagnie. Elles vous
   appartiennent, en tout temps, en entier. Le logiciel ne les
   transmet à personne : ni à Varnel, ni à un tiers, ni à un service
   infonuagique. Elles ne quittent votre ordinateur que quand vous
   le décidez vous-même : une sauvegarde, un courriel, un rapport pour
   votre comptable ou un fichier que vous exportez. Si vous activez le
   coffre, personne, pas même Varnel, ne peut ouvrir vos données sans
   votre mot de passe ou votre clé de secours.

2. VOS RESPONSABILITÉS. Le logiciel est un outil : il applique les
   règles et les données que vous lui donnez, sans pouvoir juger si
   elles sont justes pour votre entreprise. Demeurent votre propre
   responsabilité :
   a) L'EXACTITUDE DE VOS DONNÉES : coordonnées de vos clients,
      descriptions, prix, quantités, dates et conditions de paiement.
   b) VOS PARAMÈTRES FISCAUX : taux des taxes, régime fiscal, numéros
      d'inscription, exemptions de vos clients et de vos articles. Le
      logiciel peut vous proposer des valeurs, comme les taux en
      vigueur au Québec; vous les voyez, les corrigez au besoin et les
      confirmez avant qu'elles servent.
   c) LA VÉRIFICATION DE VOS DOCUMENTS avant de les émettre ou de les
      envoyer : une facture émise ne peut plus être modifiée, seule une
      note de crédit peut la corriger.
   d) VOS SAUVEGARDES : leur configuration, leur conservation en lieu
      sûr et leur vérification régulière, y compris la conservation de
      vos registres pendant la durée qu'exigent les lois fiscales.
   e) LA SÉCURITÉ DE VOTRE ORDINATEUR : mots de passe, chiffrement du
      disque, accès physique à l'appareil, antivirus et mises à jour
      de Windows.
   f) LE RESPECT DES LOIS qui s'appliquent à votre entreprise et à
      votre secteur d'activité.
   Le logiciel ne donne nul conseil fiscal, comptable ou juridique.
   Seuls vous et votre comptable pouvez confirmer que vos paramètres
   conviennent à votre situation.

3. GARANTIE ET RESPONSABILITÉ. Le logiciel est fourni tel quel, sans
   garantie de fonctionnement ininterrompu ou exempt d'erreurs, ni
   garantie d'adaptation à un usage particulier. Dans la mesure permise
   par la loi, Varnel n'est pas responsable des dommages indirects :
   perte de revenus ou de clientèle, données perdues ou corrompues,
   interruption des affaires, pénalités, intérêts ou cotisations
   réclamés par une autorité fiscale, conséquences de données
   inexactes, de paramètres mal configurés ou d'une sauvegarde
   manquante. La responsabilité totale de Varnel est limitée aux
   sommes que vous avez payées pour le logiciel au cours des douze
   derniers mois.
   IMPORTANT — CE QUI DEMEURE : rien dans ce contrat n'écarte les
   garanties et les recours que la loi du Québec ne permet pas
   d'exclure, à commencer par la garantie légale de qualité. Un défaut
   du logiciel lui-même sera corrigé aux frais de Varnel. Cette clause
   vise les conséquences de vos données, de vos paramètres et de votre
   environnement informatique, non les défauts propres du logiciel.

4. DROIT APPLICABLE. Les lois du Québec s'appliquent à ce contrat. Les
   tribunaux des districts judiciaires du Québec sont seuls compétents
   pour entendre tout litige qui en découle. Les parties veulent que
   ce contrat et les documents qui s'y rattachent soient rédigés en
   français.

En cochant la case et en cliquant « Accepter », vous confirmez avoir lu
et accepté ces conditions.
)cluf";

}  // namespace app::demarrage
