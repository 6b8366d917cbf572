// One run of the program on a company, started as the user starts it (the
// real start-up sequence, the real main window), which then issues an
// invoice every few milliseconds through the window's one way of writing,
// as fast as a user never could. Several of these, on one computer or
// passing for several, work on one company while the test stops, wakes and
// ends them.
//
//   postes_pannes <company folder> <application data> <control folder> <journal>
//                 [--autre <computer>] [--choix <button>] [--avance <seconds>]
//                 [--nom <name>] [--tuer-pendant-la-prise] [--sans-verrous-d-octets]
//
// --autre: this run passes for that other computer (its own name, machine
// and boot). --choix: the button clicked when the start asks who else is
// in (else the first one). --avance: this computer had seen the company's
// lock as it stands that many seconds ago (its own clock moved on since).
// --nom: the name its invoices bear (« run <name> »; its process number
// otherwise, which a sandbox makes 1). --tuer-pendant-la-prise: the run
// kills itself while it replaces the company's lock, its guard held and
// the new lock written beside it, not yet in place. --sans-verrous-d-octets:
// the run meets file systems that keep no byte locks.
//
// Every question asked is answered and logged in the journal ("boite" with
// its title and text), and so is every step: "fenetre", "titre", "bande",
// "ecriture_offerte" when they change, "ecrit <number>" after each invoice
// issued, "refus" after each refused one, "dort" before the run stops
// itself with SIGSTOP (when the control folder holds "dors"), "reveil",
// "pause" and "reprise" around a pause (while it holds "pause"), "fin
// <code>". "pret" is written on the standard output once the main
// window is up. The run closes its window when the control folder holds
// "fin".

#include "journal_de_run.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/principale/fenetre_principale.h"
#include "app/principale/lancement.h"

#include "moteur/commun/decimal.h"
#include "moteur/commun/horloge.h"
#include "moteur/demarrage/poste.h"
#include "moteur/documents/factures.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/plateforme/processus.h"
#include "moteur/stockage/chemins.h"

#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using Journal = pannes::JournalDeRun;

// Every question answered: the button named by --choix where the box has
// it, else the first one; every one of our dialogs closed unanswered.
class Reponses : public app::Demandes {
public:
    Reponses(Journal& journal, QString choix) : journal_(journal), choix_(std::move(choix)) {}
    int boite(const app::Boite& b) override {
        journal_.ecrire("boite", b.titre + QStringLiteral(" | ") + b.texte);
        const int choisi = choix_.isEmpty() ? -1 : b.position(choix_);
        return choisi >= 0 ? choisi : 0;
    }
    int executer(QDialog& dialogue) override {
        journal_.ecrire("dialogue", dialogue.objectName());
        return QDialog::Rejected;
    }

private:
    Journal& journal_;
    QString choix_;
};

struct Options {
    fs::path dossier;
    fs::path controle;
    fs::path journal;
    std::string autre;
    QString choix;
    int avance = 0;
    std::string nom = "run " + std::to_string(::getpid());
    bool tuer_pendant_la_prise = false;
    bool sans_verrous_d_octets = false;
};

std::optional<Options> lire_options(int argc, char** argv) {
    if (argc < 5) return std::nullopt;
    Options o;
    o.dossier = argv[1];
    o.controle = argv[3];
    o.journal = argv[4];
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--tuer-pendant-la-prise") {
            o.tuer_pendant_la_prise = true;
            continue;
        }
        if (option == "--sans-verrous-d-octets") {
            o.sans_verrous_d_octets = true;
            continue;
        }
        if (i + 1 >= argc) break;
        if (option == "--nom") o.nom = std::string("run ") + argv[i + 1];
        if (option == "--autre") o.autre = argv[i + 1];
        if (option == "--choix") o.choix = QString::fromUtf8(argv[i + 1]);
        if (option == "--avance") o.avance = std::atoi(argv[i + 1]);
        ++i;
    }
    return o;
}

// The window's state as the user sees it, logged when it changes.
class Observateur {
public:
    Observateur(Journal& journal, app::FenetrePrincipale& fenetre) : journal_(journal), fenetre_(fenetre) {}
    void noter() {
        noter_si_change("titre", fenetre_.windowTitle(), titre_);
        const auto* bande = fenetre_.findChild<QLabel*>(QStringLiteral("bande_consultation"));
        noter_si_change("bande", bande ? bande->text() : QStringLiteral("-"), bande_);
        noter_si_change("ecriture_offerte", action_nouvelle_facture() ? QStringLiteral("1") : QStringLiteral("0"),
                        offerte_);
    }

private:
    bool action_nouvelle_facture() const {
        for (const QAction* a : fenetre_.findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("Nouvelle &facture")) return a->isEnabled();
        }
        return false;
    }
    void noter_si_change(const char* quoi, const QString& valeur, QString& avant) {
        if (valeur == avant) return;
        avant = valeur;
        journal_.ecrire(quoi, valeur);
    }

    Journal& journal_;
    app::FenetrePrincipale& fenetre_;
    QString titre_;
    QString bande_;
    QString offerte_;
};

// One invoice issued through the window's one way of writing; its note
// names the run that wrote it.
bool emettre(app::FenetrePrincipale& fenetre, std::int64_t client, const std::string& nom) {
    moteur::bd::Connexion& conn = fenetre.conn();
    return app::agir(&fenetre, conn, QStringLiteral("Émettre"), [&] {
        const std::int64_t id = moteur::factures::creer_brouillon(conn, client, "facture");
        moteur::factures::ajouter_ligne(conn, id, std::string("Travaux"), moteur::Decimal(1),
                                        moteur::Decimal::depuis_texte("100.00"));
        conn.executer("UPDATE facture SET note_interne=? WHERE id=?", {nom, id});
        moteur::factures::finaliser(conn, id);
    });
}

std::string dernier_numero(app::FenetrePrincipale& fenetre, const std::string& nom) {
    return fenetre.conn().valeur("SELECT numero FROM facture WHERE note_interne=? ORDER BY id DESC LIMIT 1", {nom}).texte();
}

int travailler(app::FenetrePrincipale& fenetre, Journal& journal, const Options& o) {
    Observateur observateur(journal, fenetre);
    journal.ecrire("fenetre", fenetre.windowTitle());
    observateur.noter();
    const std::int64_t client =
        fenetre.conn().valeur("SELECT id FROM client WHERE systeme IS NULL ORDER BY id LIMIT 1").entier();
    std::cout << "pret" << std::endl;
    QTimer pas;
    QObject::connect(&pas, &QTimer::timeout, &fenetre, app::garde([&] {
                         if (fs::exists(o.controle / "fin")) {
                             pas.stop();
                             fenetre.close();
                             return;
                         }
                         if (fs::exists(o.controle / "dors")) {
                             fs::remove(o.controle / "dors");
                             journal.ecrire("dort");
                             ::raise(SIGSTOP);
                             journal.ecrire("reveil");
                         }
                         // A pause that a sandbox's process 1 can take too (it
                         // cannot stop itself): the window does nothing until
                         // the file goes.
                         if (fs::exists(o.controle / "pause")) {
                             journal.ecrire("pause");
                             while (fs::exists(o.controle / "pause")) ::usleep(2000);
                             journal.ecrire("reprise");
                         }
                         if (emettre(fenetre, client, o.nom)) {
                             journal.ecrire("ecrit", QString::fromStdString(dernier_numero(fenetre, o.nom)));
                         } else {
                             journal.ecrire("refus");
                         }
                         // The window takes on its new look once the refusal's
                         // events have run.
                         QTimer::singleShot(0, &fenetre, [&] { observateur.noter(); });
                     }));
    pas.start(10);
    fenetre.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> o = lire_options(argc, argv);
    if (!o) {
        std::cerr << "usage : postes_pannes <dossier> <donnees d'application> <controle> <journal> [options]\n";
        return 2;
    }
    pannes::environnement_du_run(argv[2]);
    app::Application application(argc, argv);
    try {
        Journal journal(o->journal);
        if (!o->autre.empty()) moteur::poste::detail::passer_pour(o->autre);
        moteur::plateforme::detail::sans_verrous_d_octets = o->sans_verrous_d_octets;
        moteur::chemins::definir_dossier_donnees(o->dossier);
        if (o->avance > 0) {
            // Seen as it stands `avance` seconds ago, and unchanged since.
            const QDateTime maintenant = QDateTime::currentDateTime();
            moteur::horloge::fixer(maintenant.addSecs(-o->avance));
            (void)moteur::poste::etat_verrou(moteur::chemins::chemin_bd());
            moteur::horloge::fixer(maintenant);
        }
        if (o->tuer_pendant_la_prise) {
            moteur::plateforme::detail::point_de_coupure = [](std::string_view etape, const fs::path& fichier) {
                if (etape == "écrit" && fichier.filename() == moteur::poste::NOM_VERROU) ::raise(SIGKILL);
            };
        }
        Reponses reponses(journal, o->choix);
        app::installer_demandes(&reponses);
        const int code = app::lancer({QStringLiteral("--donnees"), QString::fromStdString(o->dossier.string())},
                                     [&](app::FenetrePrincipale& f) { return travailler(f, journal, *o); });
        journal.ecrire("fin", QString::number(code));
        app::installer_demandes(nullptr);
        return code;
    } catch (const std::exception& e) {
        std::cerr << "postes_pannes : " << e.what() << "\n";
        return 1;
    }
}
