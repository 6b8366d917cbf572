// Repeats one kind of engine work on a company folder until it is killed:
// the crash test kills it at random moments and checks what it left behind.
//
//   pilote_pannes <company folder> <work> <seed>
//
// The master key (64 hex digits, or an empty line when the base is plain) is
// read on the standard input, so it never sits in a file or on a command
// line. "pret" is written on the standard output once the base is open; from
// then on each step is logged, begun and done, in the folder's pilote.log.

#include "entreprise.h"
#include "traces.h"

#include "moteur/commun/decimal.h"
#include "moteur/commun/horloge.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/poste.h"
#include "moteur/documents/factures.h"
#include "moteur/fiches/depenses.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/pdf.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"

#include <unistd.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
using moteur::Decimal;

namespace {

// One line per step, flushed at once so that it survives the kill.
class Journal {
public:
    explicit Journal(const fs::path& chemin) : f_(std::fopen(chemin.c_str(), "a"), &std::fclose) {
        if (!f_) throw std::runtime_error("journal du pilote impossible à ouvrir");
    }
    void ecrire(const std::string& ligne) {
        std::fprintf(f_.get(), "%d %s\n", static_cast<int>(::getpid()), ligne.c_str());
        std::fflush(f_.get());
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f_;
};

class Pilote {
public:
    Pilote(pannes::Entreprise entreprise, std::optional<std::string> cle, std::uint64_t graine)
        : e_(std::move(entreprise)), cle_(std::move(cle)), alea_(graine), journal_(e_.journal_pilote()) {}

    // Opens the company as the program starts: the session key held, the
    // opening lock taken, the opening journaled.
    void ouvrir() {
        moteur::bd::CLE_SESSION.definir(cle_);
        moteur::poste::poser_verrou(e_.base());
        moteur::coffre::journal("ouverture", "pilote");
        rouvrir();
        client_ = conn_->valeur("SELECT id FROM client WHERE systeme IS NULL ORDER BY id LIMIT 1").entier();
    }

    void faire(pannes::Travail travail) {
        const std::string quoi = pannes::nom(travail) + " " + std::to_string(++etape_);
        journal_.ecrire("debut " + quoi);
        switch (travail) {
        case pannes::Travail::Brouillons: brouillon(); break;
        case pannes::Travail::Emission: emission(); break;
        case pannes::Travail::Paiements: paiement(); break;
        case pannes::Travail::Depenses: depense(); break;
        case pannes::Travail::Copie: copie(); break;
        case pannes::Travail::Sauvegarde: sauvegarde(); break;
        case pannes::Travail::Chiffrement: chiffrement(); break;
        case pannes::Travail::Restauration: restauration(); break;
        case pannes::Travail::Coffre: coffre(); break;
        case pannes::Travail::Paquet: paquet(); break;
        }
        journal_.ecrire("fin " + quoi);
    }

private:
    bd::Connexion& conn() { return *conn_; }
    void rouvrir() { conn_.emplace(pannes::ouvrir(e_.base(), cle_)); }

    std::int64_t entre(std::int64_t min, std::int64_t max) {
        return std::uniform_int_distribution<std::int64_t>(min, max)(alea_);
    }

    // A random amount in cents, at least one cent.
    Decimal montant(std::int64_t max_cents) {
        return Decimal(entre(1, max_cents)) * Decimal::depuis_texte("0.01");
    }

    // Draft, lines and header in one step, as the editor saves them.
    std::int64_t brouillon() {
        static const char* const TYPES[] = {"facture", "facture", "facture", "soumission", "note_credit"};
        const std::int64_t n = entre(1, 6);
        const std::int64_t id = moteur::factures::creer_brouillon(conn(), client_, TYPES[entre(0, 4)]);
        for (std::int64_t i = 0; i < n; ++i) {
            moteur::factures::ajouter_ligne(conn(), id, "Travaux " + std::to_string(i + 1), Decimal(entre(1, 5)),
                                            montant(50000));
        }
        conn().executer("UPDATE facture SET note_interne=? WHERE id=?", {pannes::marque_lignes(n), id});
        conn().commit();
        return id;
    }

    void emission() { moteur::factures::finaliser(conn(), brouillon()); }

    // Part or all of the balance of an issued invoice; one is issued first
    // when none is owing.
    void paiement() {
        auto due = conn().premiere(
            "SELECT id FROM facture WHERE type_doc='facture' AND statut='emise' ORDER BY id DESC LIMIT 1");
        std::int64_t id = 0;
        if (due) {
            id = (*due)[0].entier();
        } else {
            id = moteur::factures::creer_brouillon(conn(), client_, "facture");
            moteur::factures::ajouter_ligne(conn(), id, "Travaux", Decimal(1), montant(50000));
            conn().executer("UPDATE facture SET note_interne=? WHERE id=?", {pannes::marque_lignes(1), id});
            conn().commit();
            moteur::factures::finaliser(conn(), id);
        }
        const Decimal solde = moteur::factures::solde(conn(), id);
        const Decimal partiel = (solde * Decimal::depuis_texte("0.5")).quantize(-2, moteur::Arrondi::VersZero);
        const bool tout = entre(0, 1) == 1 || partiel.est_zero();
        moteur::factures::marquer_payee(conn(), id, std::nullopt, "Interac", tout ? solde : partiel);
        conn().commit();
    }

    // An expense and its split, in one step.
    void depense() {
        const std::int64_t n = entre(1, 4);
        std::vector<moteur::depenses::LigneVentilee> lignes;
        Decimal total;
        for (std::int64_t i = 0; i < n; ++i) {
            const Decimal m = montant(20000);
            total += m;
            lignes.push_back({"Achat " + std::to_string(i + 1), "Fournitures", m});
        }
        moteur::depenses::Details details;
        details.description = pannes::marque_lignes(n);
        details.tps_payee = Decimal::depuis_texte("1.00");
        const std::int64_t id =
            moteur::depenses::creer_depense(conn(), moteur::horloge::aujourdhui_iso(), total, details);
        moteur::depenses::ventiler(conn(), id, lignes);
        conn().commit();
    }

    // A copy of each new state.
    void copie() {
        brouillon();
        bd::sauvegarder(conn(), e_.copies() / "copie.db");
    }

    void sauvegarde() { moteur::sauvegarde::sauvegarder_destinations(conn(), e_.sauvegardes(1), e_.sauvegardes(2)); }

    // Every connection closed, the base converted in place, then reopened
    // and written to under its new form.
    void chiffrement() {
        conn_.reset();
        if (moteur::bd::est_chiffree(e_.base())) {
            moteur::coffre::dechiffrer_base(e_.base(), *cle_);
        } else {
            moteur::coffre::chiffrer_base(e_.base(), *cle_);
        }
        rouvrir();
        brouillon();
    }

    // The newest backup of the first folder (one is made when there is
    // none), restored into a folder of its own.
    void restauration() {
        auto liste = moteur::demarrage::lister_sauvegardes(e_.sauvegardes(1));
        if (liste.empty()) {
            sauvegarde();
            liste = moteur::demarrage::lister_sauvegardes(e_.sauvegardes(1));
        }
        const fs::path dossier =
            e_.restaurations() / (std::to_string(::getpid()) + "_" + std::to_string(etape_));
        moteur::demarrage::restaurer(liste.front().fichier, dossier / "donnees.db");
    }

    // The opening lock refreshed, an event journaled, and now and then the
    // password changed, from whichever of the two is current to the other.
    void coffre() {
        moteur::poste::rafraichir_verrou(e_.base());
        moteur::coffre::journal("verification", "pilote");
        if (etape_ % 4 != 0) return;
        journal_.ecrire("mdp coffre " + std::to_string(etape_));
        const std::string un(pannes::MOT_DE_PASSE), deux(pannes::MOT_DE_PASSE_2);
        if (!moteur::coffre::changer_mot_de_passe(un, std::nullopt, deux) &&
            !moteur::coffre::changer_mot_de_passe(deux, std::nullopt, un)) {
            throw std::runtime_error("aucun des deux mots de passe n'ouvre le coffre");
        }
    }

    // A year-end package of this year, as the menu makes it, drawn by two
    // threads; a document is issued first while the year holds fewer than
    // six, so that every package has PDFs to draw. Every run after the
    // first complete one is a second package over it.
    void paquet() {
        if (conn().valeur("SELECT COUNT(*) FROM facture WHERE statut='emise'").entier() < 6) emission();
        const std::string annee = std::to_string(moteur::horloge::aujourdhui().year());
        moteur::paquet_comptable::preparer(conn(), annee + "-01-01", annee + "-12-31", &pdf_du_document, {},
                                           std::nullopt, 2);
    }

    // A short PDF of the document, through the program's one PDF writer.
    static void pdf_du_document(bd::Connexion& c, std::int64_t id, const fs::path& chemin) {
        const std::string numero = c.valeur("SELECT numero FROM facture WHERE id=?", {id}).texte();
        moteur::pdf::ecrire_texte(chemin, QString::fromStdString("Facture " + numero));
    }

    pannes::Entreprise e_;
    std::optional<std::string> cle_;
    std::mt19937_64 alea_;
    Journal journal_;
    std::optional<bd::Connexion> conn_;
    std::int64_t client_ = 0;
    std::int64_t etape_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage : pilote_pannes <dossier> <travail> <graine>\n";
        return 2;
    }
    const auto travail = pannes::travail_nomme(argv[2]);
    if (!travail) {
        std::cerr << "travail inconnu : " << argv[2] << "\n";
        return 2;
    }
    std::string cle;
    std::getline(std::cin, cle);
    // The PDFs of a package are laid out with fonts: a graphical application
    // without a screen.
    std::optional<QGuiApplication> application;
    if (*travail == pannes::Travail::Paquet) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        application.emplace(argc, argv);
    }
    try {
        const pannes::Entreprise entreprise{fs::path(argv[1])};
        moteur::chemins::definir_dossier_donnees(entreprise.dossier);
        Pilote pilote(entreprise, cle.empty() ? std::nullopt : std::optional<std::string>(cle),
                      std::stoull(argv[3]));
        pilote.ouvrir();
        std::cout << "pret" << std::endl;
        for (;;) pilote.faire(*travail);
    } catch (const std::exception& e) {
        std::cerr << "pilote_pannes : " << e.what() << "\n";
        return 1;
    }
}
