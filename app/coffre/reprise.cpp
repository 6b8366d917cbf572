/*
 * Asks the user for the vault's secrets and settles at start what an earlier session left open,
 * leaving the changes themselves to moteur::coffre. reprendre_coffre goes in a fixed order: the
 * stopped deactivation, then the unconfirmed sheet, then the new password after an unlock by the
 * recovery key. Typed secrets become std::string values that each holder wipes, by an Effaceur or
 * by hand, and a function that returns one leaves that duty to its caller. The warning about data
 * put back in time stands apart, since it needs an open connection.
 */
#include "reprise.h"

#include "feuille_secours.h"

#include "app/commun/demandes.h"
#include "app/commun/filet.h"

#include "moteur/commun/erreurs.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"

#include <QCoreApplication>

namespace app::coffre {

namespace cf = moteur::coffre;

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("coffre", texte); }

// Wipes a secret however the scope ends.
struct Effaceur {
    // A reference, so the Effaceur must be declared after the string it wipes: it is then
    // destroyed first, while the string still exists.
    std::string& texte;
    ~Effaceur() { cf::effacer_texte(texte); }
};

void dire_feuille_non_confirmee(QWidget* parent) {
    avertissement(parent, tr_("Coffre"),
                  tr_("Feuille de secours non confirmée : Zelo vous en montrera une nouvelle au prochain démarrage.\n"
                      "D'ici là, seul votre mot de passe ouvre vos données à coup sûr."));
}

// The first sheet closed without confirming it: said now, and at the next
// start, which shows a new one.
void feuille_non_confirmee(QWidget* parent) {
    // Noted before the message opens, so a stop while it is on screen comes after the note.
    // refaire_feuille chooses its wording from feuille_fermee.
    cf::noter_feuille_fermee();
    dire_feuille_non_confirmee(parent);
}

// A sheet shown again because the last one was never confirmed, saying how
// the last one ended.
void refaire_feuille(const std::string& cle, const std::function<void()>& exiger) {
    // Read before reprendre_feuille takes the matter up, so that the wording speaks of the last
    // sheet and not of the new one.
    const bool fermee = cf::feuille_fermee();
    std::optional<std::string> secours = cf::reprendre_feuille(cle);
    if (!secours) return;
    const Effaceur efface{*secours};
    const QString pourquoi =
        fermee ? tr_("Votre feuille de secours n'a pas été confirmée : vous l'avez fermée sans cocher « Je l'ai "
                     "imprimée ou notée en lieu sûr ».")
               : tr_("Votre feuille de secours n'a jamais été confirmée : Zelo s'est arrêté pendant qu'elle était "
                     "affichée.");
    information(nullptr, tr_("Coffre"),
                pourquoi + tr_("\n\nVoici une nouvelle feuille. Imprimez-la avant d'aller plus loin : dès que vous "
                               "l'aurez confirmée, c'est elle qui ouvrira vos données si vous oubliez votre mot de "
                               "passe."));
    const bool montree = feuille_secours(nullptr, QString::fromStdString(*secours));
    // The sheet may have stayed open a long time, so the check runs again before either write
    // below. If it raises, the key is neither confirmed nor given up here, the password offer in
    // reprendre_coffre is skipped too, and the Effaceur still wipes the key.
    if (exiger) exiger();
    if (montree && cf::confirmer_cle_secours(*secours)) return;
    // Reached when the sheet was closed without its final button, or when the vault did not
    // confirm the key: the new key is given up and the user is told another sheet will come.
    cf::renoncer_cle_secours();
    feuille_non_confirmee(nullptr);
}

// After an unlock by the recovery key: a new password at once, so the sheet
// is not needed at every start.
void proposer_nouveau_mot_de_passe(const std::string& cle, const std::function<void()>& exiger) {
    if (question(nullptr, tr_("Coffre"),
                 tr_("Vous avez ouvert vos données avec votre clé de secours. Votre mot de passe, lui, n'a pas "
                     "changé : il ouvre toujours vos données.\n\nChoisir un nouveau mot de passe maintenant? "
                     "Utile si vous avez oublié l'ancien : sans mot de passe connu, il vous faudrait la clé de "
                     "secours à chaque démarrage."),
                 {tr_("Choisir un nouveau mot de passe"), tr_("Garder l'ancien")}) != QMessageBox::Yes) {
        return;
    }
    // `exiger` is passed on to run after both entries and just before the write. A false result
    // needs no message here: the user gave up, or has already been told that the two entries
    // differ.
    if (nouveau_mot_de_passe_par_cle(nullptr, cle, tr_("Nouveau mot de passe"), exiger)) {
        information(nullptr, tr_("Coffre"), tr_("Mot de passe changé ✅ — la feuille de secours, elle, reste la même."));
    }
}

// What was found, in the user's words, with what each choice does.
Boite boite_donnees_en_arriere(const cf::VerdictJournal& constat) {
    Boite b;
    b.icone = QMessageBox::Warning;
    // Two kinds of finding are tested by name; any other value of `atteinte` falls to the wording
    // about an edited vault file.
    const bool remise = constat.atteinte == cf::AtteinteJournal::base_remise;
    const bool coffre_remis = constat.atteinte == cf::AtteinteJournal::coffre_remis;
    b.titre = remise         ? tr_("Zelo — données remises en arrière")
              : coffre_remis ? tr_("Zelo — fichier du coffre remis en arrière")
                             : tr_("Zelo — fichier du coffre modifié");
    const QString quoi =
        remise || coffre_remis ? QString::fromStdString(cf::constat(constat))
               : tr_("Le sceau du journal dans le fichier du coffre est absent ou altéré : le fichier coffre.json a été "
                     "modifié hors de Zelo. Vos données s'ouvrent normalement, mais Zelo ne peut plus vérifier qu'elles "
                     "n'ont pas été remplacées par une copie plus ancienne.");
    b.texte = quoi + QStringLiteral("\n\n") +
              tr_("Zelo vous le redira à chaque démarrage. Si ces données sont bien les vôtres (c'est vous qui avez "
                  "remis ce fichier en place), dites-le : Zelo le notera au journal et n'en parlera plus. Sinon, "
                  "gardez vos sauvegardes intactes et communiquez avec nous avant de continuer à travailler.");
    // The order counts: signaler_donnees_en_arriere takes index 0 as the user's claim that the
    // data are theirs.
    b.boutons = {BoutonBoite::propre(tr_("Ce sont bien mes données — ne plus le signaler"), QMessageBox::ActionRole),
                 BoutonBoite::propre(tr_("Continuer"), QMessageBox::RejectRole)};
    // Both the default and the escape choice are button 1, "Continuer", so a key pressed by reflex
    // does not silence the warning for good.
    b.defaut = 1;
    b.echappement = 1;
    return b;
}

}  // namespace

std::optional<std::string> secret_saisi(QWidget* parent, const QString& titre, const QString& libelle) {
    std::optional<QString> saisie = demandes().saisir_texte(parent, titre, libelle, {}, QLineEdit::Password);
    if (!saisie || saisie->isEmpty()) return std::nullopt;
    std::string secret = saisie->toStdString();
    // The typed characters are overwritten once the UTF-8 copy is made. From here the caller holds
    // the secret and has to wipe it.
    saisie->fill(QLatin1Char(' '));
    return secret;
}

std::optional<std::string> nouveau_mot_de_passe_saisi(QWidget* parent, const QString& titre) {
    std::optional<std::string> nouveau =
        secret_saisi(parent, titre,
                     tr_("Nouveau mot de passe :") + QLatin1Char('\n') + QString::fromUtf8(cf::CONSIGNE_MOT_DE_PASSE));
    if (!nouveau) return std::nullopt;
    // A typo in a password nobody can recover is found before anything changes.
    std::optional<std::string> confirmation = secret_saisi(parent, titre, tr_("Confirmez le nouveau mot de passe :"));
    if (!confirmation) {
        // Wiped by hand on each failing path, because on success this string is the one returned:
        // an Effaceur on it could blank the result when the return is made without a copy.
        cf::effacer_texte(*nouveau);
        return std::nullopt;
    }
    const Effaceur efface_confirmation{*confirmation};
    if (*confirmation != *nouveau) {
        cf::effacer_texte(*nouveau);
        avertissement(parent, tr_("Coffre"), tr_("Les deux mots de passe ne concordent pas — rien n'a changé."));
        return std::nullopt;
    }
    return nouveau;
}

// Only a password the vault rejects with ErreurValidation is asked for again; giving up or typing
// two different entries ends the loop with false. Each turn has its own Effaceur, so a rejected
// password is wiped before the next prompt.
bool nouveau_mot_de_passe_par_cle(QWidget* parent, const std::string& cle, const QString& titre,
                                  const std::function<void()>& avant_ecriture) {
    for (;;) {
        std::optional<std::string> nouveau = nouveau_mot_de_passe_saisi(parent, titre);
        if (!nouveau) return false;
        const Effaceur efface{*nouveau};
        // Kept outside the try: even an ErreurValidation raised here leaves the function instead
        // of being shown as a reproach about the password.
        if (avant_ecriture) avant_ecriture();
        try {
            return cf::changer_mot_de_passe_par_cle(cle, *nouveau);
        } catch (const moteur::ErreurValidation& reproche) {
            avertissement(parent, tr_("Coffre"), QString::fromUtf8(reproche.what()));
        }
    }
}

bool montrer_premiere_feuille(QWidget* parent, const std::string& secours) {
    // The key is confirmed only after the sheet was accepted. A refusal by the vault ends like a
    // closed sheet: noted, said to the user, and false.
    if (feuille_secours(parent, QString::fromStdString(secours)) && cf::confirmer_cle_secours(secours)) return true;
    feuille_non_confirmee(parent);
    return false;
}

void reprendre_coffre(const std::string& cle, bool par_secours, const std::function<void()>& exiger) {
    // Done only while the base is still encrypted, which shows that the deactivation stopped
    // before changing it. For a base no longer encrypted, the deactivation is not forgotten here.
    if (moteur::bd::est_chiffree(moteur::chemins::chemin_bd())) cf::oublier_desactivation();
    refaire_feuille(cle, exiger);
    if (par_secours) proposer_nouveau_mot_de_passe(cle, exiger);
}

void signaler_donnees_en_arriere(moteur::bd::Connexion& conn) {
    const std::optional<cf::VerdictJournal> constat = cf::donnees_en_arriere(conn);
    if (!constat) return;
    // Any answer but the first button writes nothing, so the same finding can be said again at the
    // next start.
    if (demandes().boite(boite_donnees_en_arriere(*constat)) != 0) return;
    // Passes on the very kind of finding the user was shown, so the acceptance covers that one.
    sous_filet([&] { cf::garder_donnees(conn, constat->atteinte); });
}

}  // namespace app::coffre
