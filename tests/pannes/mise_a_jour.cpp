// One start of the program on a company, as the user starts it (the real
// start-up sequence up to the main window), that accepts bringing older
// data up to date and ends once the main window is up. The crash test of
// the upgrade kills it at random moments of its work.
//
//   mise_a_jour_pannes <company folder> <application data> <journal>
//
// Each event is one line of the journal, flushed at once: "boite" with the
// title and text of every question asked (answered with its first button),
// "dialogue" with a dialog's name (the update accepted, any other closed),
// "patience" with the text of the please-wait box when it shows,
// "avance" with its bar's value (in thousandths) at each move, "fenetre" once the main window
// is up, "fin <code>".

#include "journal_de_run.h"

#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/principale/fenetre_principale.h"
#include "app/principale/lancement.h"

#include "moteur/stockage/chemins.h"

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

using Journal = pannes::JournalDeRun;

class Reponses : public app::Demandes {
public:
    explicit Reponses(Journal& journal) : journal_(journal) {}
    int boite(const app::Boite& b) override {
        journal_.ecrire("boite", b.titre + QStringLiteral(" | ") + b.texte);
        return 0;
    }
    int executer(QDialog& dialogue) override {
        journal_.ecrire("dialogue", dialogue.objectName());
        return dialogue.objectName() == QLatin1String("mise_a_jour") ? QDialog::Accepted : QDialog::Rejected;
    }

private:
    Journal& journal_;
};

// The please-wait box as the user sees it: its text when it shows, its
// bar at each move.
class Guet : public QObject {
public:
    explicit Guet(Journal& journal) : journal_(journal) { qApp->installEventFilter(this); }
    ~Guet() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* objet, QEvent* ev) override {
        auto* boite = qobject_cast<QDialog*>(objet);
        if (ev->type() != QEvent::Show || boite == nullptr || boite->objectName() != QLatin1String("patience")) {
            return false;
        }
        const auto* libelle = boite->findChild<QLabel*>();
        journal_.ecrire("patience", libelle ? libelle->text() : QString());
        auto* barre = boite->findChild<QProgressBar*>(QStringLiteral("barre"));
        if (barre) {
            connect(barre, &QProgressBar::valueChanged, this, [this, barre] { journal_.ecrire("avance", QString::number(barre->value())); });
        }
        return false;
    }

private:
    Journal& journal_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage : mise_a_jour_pannes <dossier> <donnees d'application> <journal>\n";
        return 2;
    }
    pannes::environnement_du_run(argv[2]);
    app::Application application(argc, argv);
    try {
        Journal journal{std::filesystem::path(argv[3])};
        Reponses reponses(journal);
        app::installer_demandes(&reponses);
        const Guet guet(journal);
        const int code = app::lancer({QStringLiteral("--donnees"), QString::fromUtf8(argv[1])},
                                     [&](app::FenetrePrincipale& f) {
                                         journal.ecrire("fenetre", f.windowTitle());
                                         return 0;
                                     });
        journal.ecrire("fin", QString::number(code));
        app::installer_demandes(nullptr);
        return code;
    } catch (const std::exception& e) {
        std::cerr << "mise_a_jour_pannes : " << e.what() << "\n";
        return 1;
    }
}
