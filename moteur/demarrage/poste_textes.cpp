// The opening lock's words: what the user is told of who holds the company,
// and of a company taken, or moved away, while this run worked in it.

#include "moteur/demarrage/poste.h"

#include "moteur/demarrage/poste_interne.h"

#include "moteur/commun/horloge.h"

#include <QString>

namespace moteur::poste {

using interne::AUTRE_ORDINATEUR;
using interne::LONGUEUR_HOTE;
using interne::LONGUEUR_MINUTE;
using interne::montrable;

namespace {

// Falls back on AUTRE_ORDINATEUR when montrable returns nothing for the lock's `poste`, so a
// caller can put the result between « » without testing it first.
std::string qui(const EtatVerrou& etat) { return montrable(etat.poste, LONGUEUR_HOTE).value_or(AUTRE_ORDINATEUR); }

// The text brings its own leading space and is empty when no start time can be shown. Callers
// therefore append it straight after a word, and the sentence reads well either way.
std::string quand(const EtatVerrou& etat) {
    // The lock may have been written by another computer, so its start time reaches moment_lisible
    // only once montrable has returned a value for it.
    const std::optional<std::string> depuis = montrable(etat.depuis, LONGUEUR_MINUTE);
    return depuis ? " depuis " + horloge::moment_lisible(*depuis) : "";
}

// Shared phrases are kept in lower case so that they can follow a colon or a "mais"; this raises
// the first letter when one opens a sentence, "ouvrez la compagnie" giving "Ouvrez la compagnie".
// Going through QString matters for an accented first letter, which takes several bytes in UTF-8
// and must change as one character.
std::string majuscule_initiale(const std::string& phrase) {
    QString q = QString::fromStdString(phrase);
    // An empty phrase has no first character to index, and comes back empty.
    if (!q.isEmpty()) q[0] = q[0].toUpper();
    return q.toStdString();
}

// Ends on the comma that closes its aside, so whatever is appended must begin with a space and the
// verb, as in " n'est pas" or " a été remplacé".
const std::string PLACE_ETRANGERE = std::string("« ") + NOM_VERROU + " », dans le dossier de vos données,";

const std::string CONSULTATION_OFFERTE =
    "Vous pouvez ouvrir en consultation : vous pourrez tout regarder et imprimer, mais rien modifier.";

// Names no computer and no time because the state has none: juger returns before reading a lock
// when something other than a plain file stands at its name, and etat_verrou gives the same state
// when judging throws.
std::string message_inconnu() {
    return "⚠ " + PLACE_ETRANGERE +
           " n'est pas le petit fichier que Zelo y écrit : c'est un dossier, un lien, ou un fichier qu'il ne peut "
           "pas lire. C'est là que Zelo note quel ordinateur travaille dans ces données; tant qu'il est là, Zelo ne "
           "peut pas savoir si quelqu'un d'autre écrit dedans, et il n'y écrit rien." +
           "\n\n" + CONSULTATION_OFFERTE + " Pour travailler normalement, retirez « " + NOM_VERROU +
           " » de ce dossier, puis relancez Zelo.";
}

// A clause in lower case without a final stop, so that it fits after a colon or ", mais " and the
// caller ends the sentence its own way.
const std::string AUTRE_NOM =
    "le fichier de données de cette compagnie est aussi accessible sous un autre nom, ailleurs sur ce disque";

// What to do about it, for the user, then for whoever looks after the
// computer.
const std::string FACONS_SANS_AUTRE_NOM =
    "ouvrez la compagnie depuis son dossier habituel. Si ce dossier-ci en est une copie faite avec des liens, "
    "remplacez-la par une vraie copie (copiez le dossier, tout simplement)";
// The technical cause stands apart as a last paragraph in the two long messages. The one-line
// reason and avant_de_relancer leave it out.
const std::string POUR_LA_PERSONNE_QUI_S_EN_OCCUPE =
    "Pour la personne qui s'occupe de cet ordinateur : le fichier a plus d'un lien physique, ou un autre fichier est "
    "monté à sa place.";

// Nobody is named here because a run working through the other path keeps its lock beside that
// path, where juger cannot see it.
std::string message_autre_nom() {
    return "⚠ Ces données ne peuvent pas être modifiées ici : " + AUTRE_NOM +
           ". Ce n'est pas une copie, mais le même fichier vu d'un autre dossier (un lien, comme en font certains "
           "programmes de copie ou de sauvegarde) : Zelo ne peut donc pas être certain qu'aucune autre fenêtre de "
           "Zelo n'écrit dedans par cet autre chemin." +
           "\n\n" +
           "Deux fenêtres qui écrivent en même temps peuvent abîmer le fichier — c'est pour ça qu'on vous arrête ici." +
           "\n\n" + CONSULTATION_OFFERTE + " Pour travailler normalement, " + FACONS_SANS_AUTRE_NOM +
           ", puis relancez Zelo." + "\n\n" + POUR_LA_PERSONNE_QUI_S_EN_OCCUPE;
}

// message_autre_nom spells out the same sentence itself, so a change of wording has to be made in
// both places.
const std::string DEUX_FENETRES =
    "Deux fenêtres qui écrivent en même temps peuvent abîmer le fichier — c'est pour ça qu'on vous arrête ici.";

// Why the window that holds the company is not named, when its lock file
// was removed, spoilt or replaced.
const std::string NOTE_EFFACEE =
    "Le petit fichier « " + std::string(NOM_VERROU) +
    " » qui la nomme a été effacé, abîmé ou remplacé, mais le système dit bien qu'elle est ouverte; elle le refait "
    "dès qu'elle enregistre.";

// Why a window of this computer is held open though nothing shows it runs.
const std::string SANS_OCTETS_ICI =
    "Le disque de vos données ne garde pas les petits verrous qui disent à Zelo si cette fenêtre est encore ouverte, "
    "et elle tourne dans un autre espace de cet ordinateur (un bac à sable, un conteneur) que Zelo ne voit pas d'ici : "
    "elle compte comme ouverte tant que son petit fichier « " + std::string(NOM_VERROU) +
    " » est rafraîchi, et jusqu'à 15 minutes après.";

// Serves two opposite outcomes for a run of this computer: one that has ended, where the user may
// go on, and one that counts as open, where writing is refused.
std::string message_ici(const EtatVerrou& etat) {
    // Tested first because an ended run has both `ici` and `perime` set. Without this branch, a
    // crash would be told as a window still open.
    if (etat.perime) {
        return "Zelo avait ouvert ces données sur cet ordinateur" + quand(etat) +
               ", mais il s'est arrêté sans se fermer normalement — une panne, ou l'ordinateur a été éteint ou "
               "redémarré." +
               "\n\n" +
               "Vous pouvez continuer. Vérifiez seulement votre dernière facture ou votre dernier paiement : ce qui "
               "était en cours au moment de l'arrêt n'a peut-être pas été enregistré.";
    }
    // An anonymous holder gets no start time. juger clears the flags but leaves `depuis` as read,
    // so the time may belong to an ended run: a lock noted at 08:00 by a crashed window says
    // nothing of when the live one opened.
    std::string texte = "⚠ Zelo a déjà ces données ouvertes sur cet ordinateur" +
                        (etat.anonyme ? std::string(", dans une autre fenêtre") : quand(etat)) + ".";
    if (etat.anonyme) texte += " " + NOTE_EFFACEE;
    // juger clears `sans_tenue` when it sets `anonyme`, so the states it returns call for at most
    // one of these two notes.
    if (etat.sans_tenue) texte += "\n\n" + SANS_OCTETS_ICI;
    return texte + "\n\n" + DEUX_FENETRES + "\n\n" +
           "Retournez à la fenêtre de Zelo déjà ouverte (elle est peut-être cachée sous les autres, ou ouverte par "
           "un autre compte de cet ordinateur), ou ouvrez en consultation : vous pourrez tout regarder et "
           "imprimer, mais rien modifier.";
}

// A run holds the company that this computer cannot place (another computer
// sharing the folder, or an earlier version of Zelo), its lock file gone.
std::string message_anonyme_ailleurs() {
    // Reached when a byte is held in the life file but none by another run on the folder. That
    // byte tells that someone is there, not who, so both possibilities are given.
    return "⚠ Zelo a ces données ouvertes en ce moment, dans une autre fenêtre — sur un autre ordinateur qui partage "
           "ce dossier, ou dans une version plus ancienne de Zelo sur celui-ci. " +
           NOTE_EFFACEE + "\n\n" +
           "Deux personnes qui écrivent en même temps peuvent abîmer le fichier — c'est pour ça qu'on vous arrête ici." +
           "\n\n" + "Attendez que l'autre fenêtre soit fermée, ou ouvrez en consultation : vous pourrez tout regarder "
                    "et imprimer, mais rien modifier.";
}

}  // namespace

// The order is a priority, since several flags can be set at once. What blocks any take comes
// first, then this computer's own runs, then holders without a name. The last return treats what
// remains as another computer's live lock.
std::string message_verrou(const EtatVerrou& etat) {
    if (etat.inconnu) return message_inconnu();
    // juger can add `autre_nom` to a state that is also `ici` or `perime`. It must win, because
    // "Vous pouvez continuer" would be untrue for a base that is never taken.
    if (etat.autre_nom) return message_autre_nom();
    if (etat.ici) return message_ici(etat);
    if (etat.anonyme) return message_anonyme_ailleurs();
    // Ended runs of this computer were answered above, so this is a lock without a readable time,
    // or one seen unchanged past the limit. juger counts it as free, hence the permission to
    // continue.
    if (etat.perime) {
        return "L'ordinateur « " + qui(etat) + " » avait ouvert ces données" + quand(etat) +
               ", mais il ne donne plus signe de vie depuis un bon moment — il a probablement été éteint ou a "
               "planté." +
               "\n\n" + "Vous pouvez continuer. Assurez-vous seulement que personne ne travaille dedans en ce moment.";
    }
    return "⚠ L'ordinateur « " + qui(etat) + " » utilise ces données en ce moment" + quand(etat) + "." + "\n\n" +
           "Deux personnes qui écrivent en même temps peuvent abîmer le fichier — c'est pour ça qu'on vous arrête "
           "ici." +
           "\n\n" +
           "Attendez que l'autre poste ait terminé, ou ouvrez en consultation : vous pourrez tout regarder et "
           "imprimer, mais rien modifier.";
}

namespace {

// Who holds the company, as a sentence's subject.
std::string preneur(const EtatVerrou& etat) {
    // The final comma closes the aside, so each form can be followed directly by " a pris" or " a
    // ces données".
    if (etat.ici) return "une autre fenêtre de Zelo, sur cet ordinateur,";
    // The `poste` read from the lock may still be that of an ended run, so it is not offered as
    // the holder's name.
    if (etat.anonyme) return "une autre fenêtre de Zelo";
    return "l'ordinateur « " + qui(etat) + " »";
}

// No lock of another live run stands where this run's was: another run
// worked in the company meanwhile, and left.
bool vacant(const EtatVerrou& etat) {
    // `autre_nom` is accepted beside `libre` because juger turns `libre` off for such a base even
    // when no lock stands. The null `poste` sets apart a stale lock, which is free too: a removed
    // lock gives `libre` and no `poste`, so it is vacant; a silent computer's lock gives `libre`
    // with its name, so it is not.
    return (etat.libre || etat.autre_nom) && !etat.inconnu && !etat.ici && !etat.anonyme && etat.poste.is_null();
}

// What to do once the window looks only: wait for the other one.
std::string attendre(const EtatVerrou& etat) {
    if (etat.ici) return "Fermez Zelo, et rouvrez-le quand l'autre fenêtre de Zelo de cet ordinateur sera fermée.";
    // There is nobody to wait for here, only a display that may be out of date, so reopening is
    // enough.
    if (vacant(etat)) return "Fermez Zelo, puis rouvrez-le : il vous montrera les données telles qu'elles sont.";
    return "Fermez Zelo et rouvrez-le quand l'autre poste aura terminé.";
}

// Begins with a space because annonce appends it directly to the sentence that tells what
// happened.
const std::string CONSERVE = " Ce que vous aviez enregistré jusque-là est conservé.";
const std::string PASSE_EN_CONSULTATION =
    "Pour ne pas abîmer le fichier, cette fenêtre passe en consultation : vous pouvez tout regarder et imprimer, mais "
    "plus rien modifier.";

// `quoi` must start in lower case and end with its own full stop. During a write it follows "Rien
// n'a été enregistré : "; otherwise it opens the message and takes a capital.
std::string annonce(const std::string& quoi, bool pendant_une_ecriture, const std::string& ensuite) {
    const std::string debut = pendant_une_ecriture ? "Rien n'a été enregistré : " + quoi : majuscule_initiale(quoi);
    return debut + CONSERVE + "\n\n" + PASSE_EN_CONSULTATION + " " + ensuite;
}

}  // namespace

// Follows the order of message_verrou, with the vacant case added: a window that lost its lock may
// find that no one holds the company any more.
std::string motif_consultation(const EtatVerrou& etat) {
    if (etat.inconnu) {
        return "Consultation seulement : " + PLACE_ETRANGERE +
               " n'est pas le fichier de Zelo; tant qu'il est là, rien n'est enregistré.";
    }
    if (etat.autre_nom) {
        return "Consultation seulement : " + AUTRE_NOM + " (un lien); tant que ce lien existe, rien n'est enregistré.";
    }
    if (etat.ici) return "Consultation seulement : Zelo a déjà cette compagnie ouverte sur cet ordinateur.";
    if (etat.anonyme) return "Consultation seulement : une autre fenêtre de Zelo a cette compagnie ouverte.";
    // Must come before the test on the name: a vacant state has no `poste`, and would otherwise be
    // told as another computer having the company open.
    if (vacant(etat)) {
        return "Consultation seulement : une autre fenêtre de Zelo a travaillé dans cette compagnie entre-temps.";
    }
    // Tested here rather than left to the fallback in `qui`, which would set the generic words
    // between « » as if they were a computer's name.
    if (!montrable(etat.poste, LONGUEUR_HOTE)) return "Consultation seulement : un autre poste a cette compagnie ouverte.";
    return "Consultation seulement : l'ordinateur « " + qui(etat) + " » a cette compagnie ouverte.";
}

// `pendant_une_ecriture` changes only the opening words. `ecrit_entre_temps` counts only when the
// state is vacant, where it decides whether another window's work is stated as a fact or left
// open.
std::string message_perte(const EtatVerrou& etat, bool pendant_une_ecriture, bool ecrit_entre_temps) {
    std::string quoi;
    if (etat.inconnu) {
        quoi = PLACE_ETRANGERE + " a été remplacé par autre chose que le fichier de Zelo, qui ne peut donc plus savoir "
                                 "si quelqu'un d'autre écrit dans ces données.";
    } else if (vacant(etat) && ecrit_entre_temps) {
        quoi = "une autre fenêtre de Zelo — sur cet ordinateur ou sur un autre — a travaillé dans cette compagnie "
               "pendant que celle-ci l'avait ouverte, puis l'a laissée : ce que cette fenêtre-ci montre n'est peut-être "
               "plus à jour.";
    } else if (vacant(etat)) {
        // Nothing shows whether anyone wrote, so the text tells what disappeared and what cannot
        // be known, without accusing another window.
        quoi = "le petit fichier « " + std::string(NOM_VERROU) +
               " », qui disait que cette fenêtre-ci a la compagnie ouverte, a disparu ou a été abîmé, et le disque de "
               "vos données ne permet pas à Zelo de savoir si une autre fenêtre y a travaillé entre-temps.";
    } else {
        // Both ways of losing the lock are given, since the state does not tell them apart: a take
        // made over a live lock, or one made after this run's lock stayed unchanged too long.
        quoi = preneur(etat) +
               " a pris cette compagnie pendant que cette fenêtre-ci l'avait ouverte (on a choisi de l'ouvrir quand "
               "même, ou cette fenêtre-ci ne donnait plus de nouvelles : l'ordinateur dormait, ou était très occupé).";
    }
    return annonce(quoi, pendant_une_ecriture, attendre(etat));
}

// Gives only the step to take before starting again, without offering consultation: every branch
// ends with closing or removing the obstacle and relaunching.
std::string avant_de_relancer(const EtatVerrou& etat) {
    if (etat.inconnu) return "Retirez « " + std::string(NOM_VERROU) + " » du dossier de vos données, puis relancez Zelo.";
    if (etat.autre_nom) return majuscule_initiale(FACONS_SANS_AUTRE_NOM) + ", puis relancez Zelo.";
    if (etat.ici) {
        return "Zelo est déjà ouvert sur cet ordinateur, dans une autre fenêtre (elle est peut-être cachée sous les "
               "autres, ou ouverte par un autre compte de cet ordinateur) : fermez-la, puis relancez Zelo.";
    }
    return "Attendez que l'autre poste ait terminé, puis relancez Zelo.";
}

// Takes no lock state because no other run is involved: maintenir_verrou answers `deplace` before
// it looks at the lock. Going through annonce keeps the same opening and the same switch to
// consultation as a lost lock.
std::string message_deplace(bool pendant_une_ecriture) {
    return annonce("le dossier de vos données a été déplacé ou renommé pendant que Zelo était ouvert. Zelo ne peut plus "
                   "y écrire sans risquer de mêler deux endroits.",
                   pendant_une_ecriture,
                   "Fermez Zelo, remettez le dossier à sa place et sous son nom d'avant (ou ouvrez Zelo sur le dossier "
                   "à sa nouvelle place), puis rouvrez-le. Aucun autre ordinateur n'est en cause.");
}

std::string motif_deplace() {
    return "Consultation seulement : le dossier de vos données a été déplacé ou renommé pendant que Zelo était ouvert.";
}

// A notice, not a refusal: the user may go on working. The 15 minutes are written out here and in
// SANS_OCTETS_ICI, so both texts must follow MINUTES_PERIME if that limit changes.
std::string message_sans_octets() {
    return "Le disque de vos données ne garde pas les petits verrous par lesquels Zelo sait si une autre fenêtre de "
           "Zelo y travaille encore (certains partages réseau sont ainsi). Zelo se fie donc au petit fichier « " +
           std::string(NOM_VERROU) +
           " », qu'il rafraîchit toutes les 5 minutes.\n\n" +
           "Si Zelo s'arrête sans se fermer normalement, une fenêtre de Zelo ouverte dans un autre espace de cet "
           "ordinateur (un bac à sable, un conteneur), ou sur un autre ordinateur, attendra jusqu'à 15 minutes avant "
           "d'écrire dans ces données. Vous pouvez travailler normalement.";
}

// Only the last case offers to finish the restoration anyway. A take can be forced over a live
// lock, but ecrire_sous_garde refuses it when something other than a file stands at the lock's
// name or the base has another name, so those two ask for the obstacle to be removed first.
std::string message_restauration_en_cours(const EtatVerrou& etat) {
    const std::string debut = "⚠ Une restauration de vos données a été commencée et n'est pas finie";
    if (etat.inconnu) {
        return debut + ", mais " + PLACE_ETRANGERE +
               " n'est pas le fichier de Zelo : Zelo ne peut pas savoir si quelqu'un d'autre est en train de la faire, "
               "et il n'y touche pas." +
               "\n\n" + "Retirez « " + NOM_VERROU + " » de ce dossier, puis relancez Zelo.";
    }
    if (etat.autre_nom) {
        return debut + ", mais " + AUTRE_NOM +
               " : une fenêtre de Zelo ouverte par cet autre chemin ne saurait pas qu'on la finit ici, et Zelo n'y "
               "touche pas." +
               "\n\n" + majuscule_initiale(FACONS_SANS_AUTRE_NOM) + ", puis relancez Zelo." + "\n\n" +
               POUR_LA_PERSONNE_QUI_S_EN_OCCUPE;
    }
    return debut + ", et " + preneur(etat) +
           " a ces données ouvertes en ce moment : c'est peut-être là qu'elle se fait. Zelo n'y touche pas pendant "
           "qu'on y travaille." +
           "\n\n" +
           "Attendez que ce soit fini, puis relancez Zelo. Si vous êtes certain que personne n'y travaille, vous "
           "pouvez la finir ici quand même.";
}

}  // namespace moteur::poste
