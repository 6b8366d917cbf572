// The main window's vault actions, reached from the settings' security page
// once that dialog has closed: turning the vault on (the ceremony) or off,
// finishing an interrupted activation, a new password, a new recovery sheet,
// and the access journal's check. Secrets live only in local buffers that
// are wiped once used.

#include "fenetre_principale.h"

#include "app/coffre/ceremonie.h"
#include "app/coffre/feuille_secours.h"
#include "app/coffre/reprise.h"
#include "app/commun/pluriel.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"

#include "moteur/commun/erreurs.h"
#include "moteur/securite/activation.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace app {

namespace fs = std::filesystem;
namespace cf = moteur::coffre;

namespace {

// Restores the cursor on every way out of the conversion.
struct CurseurAttente {
    CurseurAttente() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CurseurAttente() { QApplication::restoreOverrideCursor(); }
    CurseurAttente(const CurseurAttente&) = delete;
    CurseurAttente& operator=(const CurseurAttente&) = delete;
};

// Wipes a secret however the scope ends.
struct Effaceur {
    std::string& texte;
    ~Effaceur() { cf::effacer_texte(texte); }
};

using coffre::secret_saisi;

// The one text typed where either secret is accepted, tried as what it looks
// like first: a recovery key typed there leaves no refused password in the
// journal, nor a password a refused recovery key.
template <typename Essai>
auto selon_la_forme(const std::string& saisi, const Essai& essai) {
    if (cf::forme_de_cle_secours(saisi)) {
        if (auto r = essai(std::nullopt, saisi)) return r;
        return essai(saisi, std::nullopt);
    }
    if (auto r = essai(saisi, std::nullopt)) return r;
    return essai(std::nullopt, saisi);
}

enum class NouvelleFeuille { refusee, confirmee, annulee };

// A new recovery key sealed with the password beside the current one, shown
// on its sheet: it replaces the current key only once the user confirmed the
// sheet, so a key is never lost between the two. Each write of the vault's
// file comes after a question: `exiger` checks right before it that the
// company is still this run's.
NouvelleFeuille nouvelle_feuille(QWidget* parent, const std::string& mdp, const std::function<void()>& exiger) {
    exiger();
    std::optional<std::string> secours = cf::nouvelle_cle_secours(mdp);
    if (!secours) return NouvelleFeuille::refusee;
    const Effaceur efface_secours{*secours};
    const bool montree = coffre::feuille_secours(parent, QString::fromStdString(*secours));
    exiger();
    if (montree && cf::confirmer_cle_secours(*secours)) return NouvelleFeuille::confirmee;
    cf::renoncer_cle_secours();
    return NouvelleFeuille::annulee;
}

}  // namespace

void FenetrePrincipale::rouvrir_selon_fichier() {
    const fs::path base = moteur::chemins::chemin_bd();
    std::error_code ec;
    // Never an empty database in the company's place.
    if (!fs::is_regular_file(base, ec)) {
        source_.fermer();
        throw moteur::ErreurFichier("Le fichier de données est introuvable.", base);
    }
    std::optional<std::string> cle;
    if (moteur::bd::est_chiffree(base)) {
        cle = moteur::bd::CLE_SESSION.valeur();
    } else {
        moteur::bd::CLE_SESSION.effacer();
    }
    _cle_coffre = cle;
    source_.remplacer(moteur::migrations_moteur::ouvrir_et_migrer(base, cle));
    if (cle) cf::effacer_texte(*cle);
}

void FenetrePrincipale::exiger_la_compagnie() {
    // The vault's file and the base it converts are the company's: only the
    // run that holds it changes them, and a consultation is told so before
    // anything is typed.
    conn().exiger_ecriture();
}

void FenetrePrincipale::convertir_puis_rouvrir(const std::function<void()>& conversion) {
    // A conversion puts a new file in the base's place: the company is still
    // this run's right before it, not only before the questions (another
    // computer may have taken it while the user typed, this one asleep).
    exiger_la_compagnie();
    try {
        conversion();
    } catch (...) {
        try {
            rouvrir_selon_fichier();
        } catch (...) {
            // The conversion's own failure is the one to report.
        }
        throw;
    }
    rouvrir_selon_fichier();
}

void FenetrePrincipale::annoncer_coffre_actif() {
    information(this, tr("Coffre actif ✅"),
                tr("Vos données et vos prochaines sauvegardes sont chiffrées.\nVos anciennes sauvegardes, elles, "
                   "restent lisibles — pensez à refaire « Sauvegarder maintenant » dans ⚙."));
}

void FenetrePrincipale::_coffre_activer() {
    sous_filet([this] {
        exiger_la_compagnie();
        if (cf::actif()) {
            information(this, tr("Coffre"), tr("Le coffre est déjà actif."));
            return;
        }
        std::string mdp;
        const Effaceur efface_mdp{mdp};
        {
            coffre::DialogueCeremonie ceremonie(this);
            const int r = demandes().executer(ceremonie);
            ceremonie.effacer_champs();
            if (ceremonie.mdp) {
                mdp = *ceremonie.mdp;
                cf::effacer_texte(*ceremonie.mdp);
            }
            if (r != QDialog::Accepted || mdp.empty()) return;
        }
        if (!fermer_visites()) return;
        std::string secours;
        const Effaceur efface_secours{secours};
        {
            const CurseurAttente curseur;
            convertir_puis_rouvrir([&] { secours = moteur::activation::activer(conn(), mdp); });
        }
        coffre::montrer_premiere_feuille(this, secours);
        annoncer_coffre_actif();
        rafraichir();
    });
}

void FenetrePrincipale::_coffre_terminer_activation() {
    sous_filet([this] {
        exiger_la_compagnie();
        std::optional<std::string> secret =
            secret_saisi(this, tr("Terminer l'activation"), tr("Votre mot de passe (ou collez la clé de secours) :"));
        if (!secret) return;
        const Effaceur efface_secret{*secret};
        bool par_mot_de_passe = false;
        std::optional<std::string> cle = selon_la_forme(
            *secret, [&](std::optional<std::string_view> mdp, std::optional<std::string_view> secours) {
                std::optional<std::string> r = cf::deverrouiller(mdp, secours);
                par_mot_de_passe = r && mdp;
                return r;
            });
        if (!cle) {
            avertissement(this, tr("Coffre"), tr("Mot de passe ou clé refusé — rien n'a changé."));
            return;
        }
        const Effaceur efface_cle{*cle};
        if (!fermer_visites()) return;
        {
            const CurseurAttente curseur;
            convertir_puis_rouvrir([&] {
                conn().commit();
                source_.fermer();
                const fs::path base = moteur::chemins::chemin_bd();
                if (!moteur::bd::est_chiffree(base)) cf::chiffrer_base(base, *cle);
                moteur::bd::CLE_SESSION.definir(*cle);
            });
        }
        // The interrupted activation never showed its recovery key: the user
        // gets a new one in hand before the vault is said to be on. A key
        // typed here is one the user holds already, and stays valid.
        if (par_mot_de_passe &&
            nouvelle_feuille(this, *secret, [this] { exiger_la_compagnie(); }) != NouvelleFeuille::confirmee) {
            avertissement(this, tr("Coffre"),
                          tr("La feuille de secours n'a pas pu être faite : demandez-en une nouvelle dans ⚙ "
                             "Paramètres → 🔐 Sécurité."));
        }
        annoncer_coffre_actif();
        rafraichir();
    });
}

void FenetrePrincipale::_coffre_desactiver() {
    sous_filet([this] {
        exiger_la_compagnie();
        std::optional<std::string> secret = secret_saisi(this, tr("Désactiver le coffre"),
                                                         tr("Votre mot de passe (ou collez la clé de secours) :"));
        if (!secret) return;
        const Effaceur efface_secret{*secret};
        if (!fermer_visites()) return;
        const fs::path base = moteur::chemins::chemin_bd();
        bool fait = false;
        convertir_puis_rouvrir([&] {
            conn().commit();
            source_.fermer();
            fait = selon_la_forme(*secret, [&](std::optional<std::string_view> mdp,
                                               std::optional<std::string_view> secours) {
                return cf::desactiver(mdp, secours, base);
            });
        });
        if (fait) {
            information(this, tr("Coffre"),
                        tr("Coffre désactivé — la base est de nouveau en clair (et vos prochaines sauvegardes aussi)."));
        } else {
            avertissement(this, tr("Coffre"), tr("Mot de passe ou clé refusé — rien n'a changé."));
        }
        rafraichir();
    });
}

void FenetrePrincipale::_coffre_changer_mdp() {
    sous_filet([this] {
        exiger_la_compagnie();
        const QString titre = tr("Changer le mot de passe");
        std::optional<std::string> actuel = secret_saisi(this, titre, tr("Mot de passe actuel (ou clé de secours) :"));
        if (!actuel) return;
        std::optional<std::string> cle;
        {
            // Checked before the new one is asked: a typo is said at once,
            // not after the new password has been typed twice.
            const Effaceur efface_actuel{*actuel};
            cle = selon_la_forme(*actuel, [](std::optional<std::string_view> mdp, std::optional<std::string_view> secours) {
                return cf::deverrouiller(mdp, secours);
            });
        }
        if (!cle) {
            avertissement(this, tr("Coffre"), tr("Mot de passe actuel refusé — rien n'a changé."));
            return;
        }
        const Effaceur efface_cle{*cle};
        // The questions took the user's time: the company is still this
        // run's right before its vault's file is rewritten.
        if (!coffre::nouveau_mot_de_passe_par_cle(this, *cle, titre, [this] { exiger_la_compagnie(); })) return;
        // Sealed at once: a vault file from before the change, put back,
        // counts fewer lines than the base's seal.
        cf::sceller_journal(conn());
        information(this, tr("Coffre"), tr("Mot de passe changé ✅ — la feuille de secours, elle, reste la même."));
    });
}

void FenetrePrincipale::_coffre_nouvelle_feuille() {
    sous_filet([this] {
        exiger_la_compagnie();
        std::optional<std::string> mdp =
            secret_saisi(this, tr("Nouvelle feuille de secours"),
                         tr("Votre mot de passe (l'ancienne feuille mourra dès que la nouvelle sera confirmée) :"));
        if (!mdp) return;
        const Effaceur efface_mdp{*mdp};
        switch (nouvelle_feuille(this, *mdp, [this] { exiger_la_compagnie(); })) {
        case NouvelleFeuille::refusee:
            avertissement(this, tr("Coffre"), tr("Mot de passe refusé — l'ancienne feuille reste valide."));
            break;
        case NouvelleFeuille::confirmee:
            cf::sceller_journal(conn());
            information(this, tr("Coffre"), tr("Nouvelle feuille en place ✅ — l'ancienne feuille ne sert plus : "
                                               "détruisez-la."));
            break;
        case NouvelleFeuille::annulee:
            avertissement(this, tr("Coffre"), tr("Nouvelle feuille non confirmée — elle est annulée, et l'ancienne "
                                                 "feuille reste valide."));
            break;
        }
    });
}

void FenetrePrincipale::_coffre_verifier_journal() {
    sous_filet([this] {
        const cf::VerdictJournal verdict = cf::verifier_journal(conn());
        const fs::path chemin = cf::chemin_journal();
        const QString chemin_texte = QString::fromStdString(chemin.string());
        Boite b;
        b.titre = tr("Journal d'accès");
        b.icone = verdict.intact ? QMessageBox::Information : QMessageBox::Warning;
        const bool base_remise = verdict.atteinte == cf::AtteinteJournal::base_remise;
        const bool coffre_remis = verdict.atteinte == cf::AtteinteJournal::coffre_remis;
        const QString entrees = nombre_de(verdict.lignes, tr("entrée"), tr("entrées"));
        b.texte = verdict.intact  ? tr("Chaîne intacte ✅ — %1.").arg(entrees)
                  : base_remise   ? tr("⚠ Données remises en arrière — %1 au journal.").arg(entrees)
                  : coffre_remis  ? tr("⚠ Fichier du coffre remis en arrière — %1 au journal.").arg(entrees)
                                  : tr("⚠ Chaîne brisée — %1.").arg(entrees);
        QString explication;
        if (verdict.intact) {
            explication = tr("Personne n'a retouché ce journal : chaque ligne porte l'empreinte de la précédente, "
                             "et la chaîne se tient.");
        } else if (base_remise || coffre_remis) {
            explication = tr("Vos sauvegardes plus récentes contiennent peut-être ce qui manque. Si ce n'est pas vous "
                             "qui avez remis cette copie, prévenez-nous.");
        } else {
            explication = tr("Le fichier a été modifié à la main. Ça n'efface rien de vos données, mais ce journal "
                             "ne peut plus servir de preuve. Si ce n'est pas vous, prévenez-nous.");
        }
        // What broke it, in words: a line retouched, lines cut, the base put back…
        const QString constat =
            verdict.intact ? QString() : QString::fromStdString(cf::constat(verdict)) + QStringLiteral("\n\n");
        b.texte_informatif = constat + explication + QStringLiteral("\n\n") + chemin_texte;
        const QString ouvrir = tr("📂 Ouvrir le dossier");
        const QString copier = tr("📋 Copier le chemin");
        b.boutons = {BoutonBoite::propre(ouvrir, QMessageBox::ActionRole),
                     BoutonBoite::propre(copier, QMessageBox::ActionRole), BoutonBoite::standard_(QMessageBox::Ok)};
        const int choix = demandes().boite(b);
        if (choix == 0) {
            demandes().ouvrir_url(QUrl::fromLocalFile(QString::fromStdString(chemin.parent_path().string())));
        } else if (choix == 1) {
            QGuiApplication::clipboard()->setText(chemin_texte);
        }
    });
}

}  // namespace app
