/*
 * Builds a small company folder, runs one user path over it and checks what is left, so that a
 * fault test can disturb the run in between. The table in tous() pairs a path's name with the
 * function to run and the folder it writes in; preparer() makes the company and verifier() reads
 * it back. The data folder and bd::CLE_SESSION are shared by the whole process, so utiliser() must
 * point them at the right Societe before its base is opened with the session key. A failing path
 * throws, while verifier() turns exceptions into sentences.
 */
#include "tests/pannes/parcours.h"

#include "tests/pannes/entreprise.h"
#include "tests/pannes/traces.h"

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/commun/demandes.h"
#include "tests/support/demandes_muettes.h"
#include "app/demarrage/cluf.h"
#include "app/principale/fenetre_principale.h"
#include "app/principale/lancement.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/poste.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/pdf.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/securite/activation.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/coffre_journal.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <stdexcept>

namespace fs = std::filesystem;
namespace bd = moteur::bd;

namespace pannes::parcours {

namespace {

// Used both to fill the base and to check it: verifier() expects CLIENTS + 1, here 4 rows.
constexpr int CLIENTS = 3;

// The user at the start-up: the password at the unlock, "No" or "OK" to
// every box (their words kept), every other dialog closed.
class Utilisateur : public test::DemandesMuettes {
public:
    Utilisateur() { app::installer_demandes(this); }
    ~Utilisateur() override { app::reinitialiser_demandes(); }
    // A copy's destructor would reset the handler while the original is still meant to answer.
    Utilisateur(const Utilisateur&) = delete;
    Utilisateur& operator=(const Utilisateur&) = delete;

    std::vector<QString> textes;

    int boite(const app::Boite& b) override {
        textes.push_back(b.texte + QLatin1Char('\n') + b.texte_informatif);
        // The answer that goes no further: a refusal, a close, else the last
        // button (the program's own boxes end with their way out).
        for (const QMessageBox::StandardButton b_ : {QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Close}) {
            if (const int i = b.position(b_); i >= 0) return i;
        }
        // Three buttons give index 2. A box with none gives 0: the cast to int comes before the
        // subtraction, so an empty list makes -1 and not a huge unsigned number.
        return std::max(0, static_cast<int>(b.boutons.size()) - 1);
    }
    int executer(QDialog& d) override {
        if (auto* dlg = dynamic_cast<app::coffre::DialogueDeverrouillage*>(&d)) {
            dlg->mdp->setText(QString::fromUtf8(MOT_DE_PASSE.data(), static_cast<int>(MOT_DE_PASSE.size())));
            dlg->b_ouvrir->click();
            // The dialog never runs an event loop of its own; the click alone has to settle the
            // result read here.
            return dlg->result();
        }
        return QDialog::Rejected;
    }
    bool ouvrir_url(const QUrl&) override { return true; }
    bool lancer_programme(const QString&, const QStringList&) override { return true; }
};

// utiliser() has to come first, since it sets the session key read on the next line.
bd::Connexion ouvrir(const Societe& s) {
    utiliser(s);
    return pannes::ouvrir(s.base(), bd::CLE_SESSION.valeur());
}

std::vector<QString> demarrer(const Societe& s) {
    utiliser(s);
    std::vector<QString> vus;
    {
        // Lives only in this block, so the answers are uninstalled before the state is put back
        // below; vus is declared outside to outlast it.
        Utilisateur u;
        const QStringList arguments{QStringLiteral("--donnees"), QString::fromStdString(s.dossier.string())};
        // The callback stands where the window's event loop would run and returns 42 at once.
        // Getting 42 back is the sign that the window was reached; any other code becomes an
        // exception carrying the words of the boxes.
        const int code = app::lancer(arguments, [](app::FenetrePrincipale&) { return 42; });
        vus = u.textes;
        if (code != 42) {
            std::string dit;
            for (const QString& t : vus) dit += "\n" + t.toStdString();
            throw std::runtime_error("La fenêtre ne s'est pas ouverte (code " + std::to_string(code) + ")." + dit);
        }
    }
    // The application object outlives this start, and an invalid QVariant removes the dynamic
    // property, so its value does not carry over to the next start.
    qApp->setProperty("lecture_seule", QVariant());
    utiliser(s);
    return vus;
}

std::vector<QString> sauvegarder(const Societe& s) {
    bd::Connexion c = ouvrir(s);
    moteur::sauvegarde::sauvegarder_tout(c, s.sauvegardes());
    return {};
}

void pdf_du_document(bd::Connexion& c, std::int64_t id, const fs::path& chemin) {
    const std::string numero = c.valeur("SELECT numero FROM facture WHERE id=?", {id}).texte();
    moteur::pdf::ecrire_texte(chemin, QString::fromStdString("Facture " + numero));
}

std::vector<QString> refaire_paquet(const Societe& s) {
    bd::Connexion c = ouvrir(s);
    // The range covers the invoice preparer() dates 2026-03-02. The last argument is the number of
    // drawing threads.
    moteur::paquet_comptable::preparer(c, "2026-01-01", "2026-12-31", &pdf_du_document, {}, std::nullopt, 1);
    return {};
}

std::vector<QString> exporter_classeurs(const Societe& s) {
    bd::Connexion c = ouvrir(s);
    // Both workbooks get fixed names, so a repeated run asks for the same two files.
    moteur::rapport_listes::generer(c, "clients", s.exports(), std::nullopt, false, "xlsx", "clients.xlsx");
    moteur::rapport_xlsx::generer(c, "2026-01-01", "2026-12-31", s.exports(), {"sommaire", "factures", "taxes"},
                                  "rapport.xlsx");
    return {};
}

std::vector<QString> journaliser(const Societe& s) {
    utiliser(s);
    moteur::coffre::journal("verification", "essai", s.dossier);
    bd::Connexion c = ouvrir(s);
    // Sealed after the entry above is written, so the journal already holds it.
    moteur::coffre::sceller_journal(c, s.dossier);
    return {};
}

std::vector<QString> activer(const Societe& s) {
    bd::Connexion c = ouvrir(s);
    std::string mdp(MOT_DE_PASSE);
    // The recovery key returned here is dropped, whereas preparer() confirms the one it gets.
    moteur::activation::activer(c, mdp, s.dossier);
    return {};
}

}  // namespace

void utiliser(const Societe& s) {
    moteur::chemins::detail::reinitialiser();
    moteur::chemins::definir_dossier_donnees(s.dossier);
    // The base file decides, not s.coffre: activer() takes a const Societe and leaves that flag
    // false.
    if (!bd::est_chiffree(s.base())) {
        bd::CLE_SESSION.effacer();
        return;
    }
    // A key already held is used as it is, without unlocking the vault again; otherwise the
    // password has to open it.
    bd::CLE_SESSION.definir(s.maitre ? s.maitre : moteur::coffre::deverrouiller(MOT_DE_PASSE, std::nullopt, s.dossier));
}

// Names match exactly, accents included: "demarrage" is refused. The reference stays valid because
// the table is static and const.
const Parcours& nomme(const std::string& nom) {
    for (const Parcours& p : tous()) {
        if (p.nom == nom) return p;
    }
    throw std::logic_error("parcours inconnu : " + nom);
}

const std::vector<Parcours>& tous() {
    const auto donnees = [](const Societe& s) { return s.dossier; };
    static const std::vector<Parcours> p{
        {"démarrage", true, demarrer, donnees},
        {"sauvegarde", true, sauvegarder, [](const Societe& s) { return s.sauvegardes(); }},
        {"paquet", true, refaire_paquet, [](const Societe& s) { return s.paquets(); }},
        {"classeurs", true, exporter_classeurs, [](const Societe& s) { return s.exports(); }},
        {"journal", true, journaliser, donnees},
        {"activation", false, activer, donnees},
    };
    return p;
}

Societe preparer(const fs::path& dossier, const Parcours& parcours) {
    Societe s{dossier, false, std::nullopt};
    fs::create_directories(dossier);
    utiliser(s);
    pannes::preparer(pannes::Entreprise{dossier});
    {
        bd::Connexion c = bd::connexion(s.base());
        namespace pd = moteur::premier_demarrage;
        pd::enregistrer_acceptation(c, pd::VERSION_CLUF, app::demarrage::CLUF_TEXTE, "Marie");
        moteur::config::ecrire(c, "allegement_propose", true);
        for (int i = 0; i < CLIENTS; ++i) {
            c.executer("INSERT INTO client (nom, nom_famille, actif) VALUES (?, ?, 1)",
                       {"Client " + std::to_string(i + 1), "Client " + std::to_string(i + 1)});
        }
        // Read straight after the loop, so this is the last client inserted, "Client 3".
        const std::int64_t client = c.dernier_id();
        c.commit();
        const std::int64_t facture = moteur::factures::creer_brouillon(c, client);
        moteur::factures::ajouter_ligne(c, facture, std::string("Réparation"), moteur::Decimal(1), moteur::Decimal(85));
        // The mark is given 1 for the single line added above; the two must change together.
        c.executer("UPDATE facture SET note_interne=? WHERE id=?", {marque_lignes(1), facture});
        moteur::factures::finaliser(c, facture, std::string("2026-03-02"));
        c.commit();
        moteur::poste::verifier_et_marquer(c);
        if (parcours.coffre) {
            std::string mdp(MOT_DE_PASSE);
            const std::string secours = moteur::activation::activer(c, mdp, dossier);
            moteur::coffre::confirmer_cle_secours(secours, dossier);
            s.coffre = true;
            // Kept in the Societe so that later calls to utiliser() need no password.
            s.maitre = moteur::coffre::deverrouiller(MOT_DE_PASSE, std::nullopt, dossier);
        }
    }
    // The connection above is closed by now, and the session key is set afresh because the vault
    // may have been turned on since the first call.
    utiliser(s);
    // Activation is not run in advance: the test's own run needs a company whose vault is still
    // off.
    if (parcours.nom != "activation") parcours.agir(s);
    // The clock moves on: the next run writes names of its own.
    moteur::horloge::fixer(moteur::horloge::maintenant().addSecs(60));
    return s;
}

std::vector<std::string> verifier(const Societe& s, const std::vector<fs::path>& sans) {
    // Paths are compared as written, without normalising, so `sans` must spell them as
    // chemin_coffre() and chemin_journal() do.
    const auto hors = [&](const fs::path& p) { return std::find(sans.begin(), sans.end(), p) != sans.end(); };
    std::vector<std::string> fautes;
    try {
        utiliser(s);
        bd::Connexion c = pannes::ouvrir(s.base(), bd::CLE_SESSION.valeur());
        for (const std::string& f : verifier_base(c)) fautes.push_back(f);
        // The harness's own client besides these.
        if (c.valeur("SELECT COUNT(*) FROM client WHERE systeme IS NULL").entier() != CLIENTS + 1) {
            fautes.push_back("des clients manquent");
        }
        const bool coffre = moteur::coffre::actif(s.dossier);
        if (s.coffre && !coffre && !hors(moteur::coffre::chemin_coffre(s.dossier))) fautes.push_back("le coffre a disparu");
        // Relies on the vault's actual state, so the journal is also checked after an activation
        // that s.coffre does not reflect.
        if (coffre && !hors(moteur::coffre::chemin_journal(s.dossier)) && !hors(moteur::coffre::chemin_coffre(s.dossier))) {
            const auto v = moteur::coffre::verifier_journal(c, s.dossier);
            if (!v.intact) fautes.push_back("journal : " + moteur::coffre::constat(v));
        }
    } catch (const std::exception& e) {
        // An exception ends the remaining checks, but the faults already gathered are still
        // returned.
        fautes.push_back(std::string("les données ne s'ouvrent plus : ") + e.what());
    }
    return fautes;
}

}  // namespace pannes::parcours
