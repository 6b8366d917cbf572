/*
 * Turns an exception that reached a handler into a log entry, a box on the screen and a report on
 * the standard error stream. signaler_exception_courante rethrows the current exception to
 * classify it, then sends a disk failure or a busy base to filet_sans_faute and anything else to
 * _filet_erreurs. Both write the log before the box, since the critical box names the log's path,
 * and print the report last. The rest finds the disk failure behind an exception and words it, for
 * these boxes and for callers that show their own. Application::notify puts event delivery under
 * the same net.
 */
#include "filet.h"

#include "chemin_affiche.h"

#include "demandes.h"

#include "moteur/commun/horloge.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/fichiers_des_donnees.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include <cxxabi.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <system_error>
#include <typeinfo>

namespace app {

namespace {

// Looks the text up under the "app" translation context; Qt returns the text itself when no
// translation is loaded, so the literals here must stand on their own.
QString tr_(const char* texte) { return QCoreApplication::translate("app", texte); }

}  // namespace

namespace {

// Gives the readable form of a mangled C++ name: "St13runtime_error" becomes "std::runtime_error".
// A name that doesn't demangle, such as the C symbol "main", comes back unchanged. __cxa_demangle
// allocates its result with malloc, so the pointer must release it with free, not delete.
QString demangler(const char* nom) {
    int etat = 0;
    std::unique_ptr<char, decltype(&std::free)> clair(abi::__cxa_demangle(nom, nullptr, nullptr, &etat), &std::free);
    return QString::fromUtf8(etat == 0 && clair ? clair.get() : nom);
}

// The calls that lead to the caller of this function, outermost first.
QStringList pile_des_appels(int a_sauter) {
    // Room for 64 addresses: backtrace fills the array from the innermost call, so a deeper stack
    // loses its outermost calls, not the ones near the error.
    std::array<void*, 64> adresses{};
    const int n = backtrace(adresses.data(), static_cast<int>(adresses.size()));
    QStringList appels;
    // Walks backwards to put the outermost call first and stops before the a_sauter innermost
    // ones. With n = 10 and a_sauter = 2 it takes indices 9 down to 2, so eight calls.
    for (int i = n - 1; i >= a_sauter; --i) {
        Dl_info info{};
        QString appel;
        // dladdr knows only symbols exported to the dynamic linker. It can succeed with a null
        // dli_sname, when the address lies in a known module but matches no symbol; the raw
        // address is written then, and the module's name below still says where to look it up.
        if (dladdr(adresses[static_cast<std::size_t>(i)], &info) != 0 && info.dli_sname != nullptr) {
            appel = demangler(info.dli_sname);
        } else {
            appel = QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(adresses[static_cast<std::size_t>(i)]), 0, 16);
        }
        if (info.dli_fname != nullptr) appel += QStringLiteral("  [%1]").arg(QString::fromLocal8Bit(info.dli_fname));
        appels << appel;
    }
    return appels;
}

// Builds the text shared by the log and the standard error stream: the calls, then a last line
// with the type and the message. An empty message leaves the type alone, without a dangling colon.
QString rapport_technique(const QString& type_, const QString& valeur, const QStringList& tb) {
    QString rapport = QStringLiteral("Pile des appels (le plus externe d'abord) :\n");
    for (const QString& appel : tb) rapport += QStringLiteral("  ") + appel + QLatin1Char('\n');
    rapport += valeur.isEmpty() ? type_ : type_ + QStringLiteral(": ") + valeur;
    rapport += QLatin1Char('\n');
    return rapport;
}

// Local time with microseconds, the fraction left out when it is zero.
QString horodatage_journal() {
    const moteur::horloge::Precis maintenant = moteur::horloge::maintenant_precis();
    QString texte = maintenant.moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Padded to six digits because it is a decimal fraction: 42 microseconds must read ".000042",
    // while ".42" would mean 420000.
    if (maintenant.microsecondes != 0) texte += QStringLiteral(".%1").arg(maintenant.microsecondes, 6, 10, QLatin1Char('0'));
    return texte;
}

// Appends the entry; the log path is kept as far as it was determined, even
// when the write then fails, so the box can still name the file.
std::optional<std::filesystem::path> journaliser(const QString& rapport) {
    std::optional<std::filesystem::path> chemin;
    try {
        chemin = chemin_journal_erreurs();
        QString entree = QStringLiteral("\n=== ") + horodatage_journal() + QStringLiteral(" ===\n") + rapport;
        // Done on the whole entry, so that the lines of the report get the same ending as the
        // heading.
        entree.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        // The log tells what the user was doing: readable by its owner only.
        moteur::plateforme::preparer_fichier_prive(*chemin);
        const QByteArray octets = entree.toUtf8();
        // O_APPEND keeps the earlier entries, each write landing at the current end of the file;
        // O_CREAT covers a log that doesn't exist yet.
        moteur::plateforme::Fichier::ecrire(*chemin, O_WRONLY | O_APPEND | O_CREAT)
            .ecrire_tout(std::string_view(octets.constData(), static_cast<std::size_t>(octets.size())));
    } catch (...) {
    }
    return chemin;
}

// Shows the critical box and carries out the button chosen. The answer is the button's position in
// b.boutons, so the order of the push_back calls and the tests on choisi must change together:
// with a log, 0 opens the folder, 1 copies the path and 2 is OK.
void montrer_boite(const QString& valeur, const std::optional<std::filesystem::path>& chemin_log) {
    const auto [message, information] = _texte_erreur(valeur, chemin_log);
    Boite b;
    b.icone = QMessageBox::Critical;
    b.titre = tr_("Zelo — pépin imprévu");
    b.texte = message;
    if (chemin_log) {
        b.texte_informatif = information;
        b.boutons.push_back(BoutonBoite::propre(tr_("📂 Ouvrir le dossier"), QMessageBox::ActionRole));
        b.boutons.push_back(BoutonBoite::propre(tr_("📋 Copier le chemin"), QMessageBox::ActionRole));
    }
    b.boutons.push_back(BoutonBoite::standard_(QMessageBox::Ok));
    const int choisi = demandes().boite(b);
    // Without a log, OK is the only button and has position 0; going on would take it for the
    // button that opens the folder.
    if (!chemin_log) return;
    const QString chemin = QString::fromStdString(chemin_log->string());
    if (choisi == 0) {
        demandes().ouvrir_url(QUrl::fromLocalFile(QString::fromStdString(chemin_log->parent_path().string())));
    } else if (choisi == 1) {
        if (QClipboard* presse_papiers = QGuiApplication::clipboard()) presse_papiers->setText(QDir::toNativeSeparators(chemin));
    }
}

}  // namespace

std::filesystem::path chemin_journal_erreurs() { return moteur::chemins::dossier_donnees() / moteur::fichiers_des_donnees::JOURNAL_ERREURS; }

// ------------------------------------------------------------ failures of the disk

namespace {

using moteur::PanneDisque;


// What became of the company's data file, as the first words of the box.
QString panne_des_donnees(PanneDisque panne) {
    switch (panne) {
    case PanneDisque::plein:
        return tr_("Le disque de vos données est plein");
    case PanneDisque::trop_gros:
        return tr_("Le fichier de vos données a atteint la taille que son disque accepte");
    case PanneDisque::lecture_seule:
        return tr_("Le fichier de vos données est en lecture seule");
    case PanneDisque::acces_refuse:
        return tr_("Zelo ne peut pas écrire dans le dossier de vos données");
    case PanneDisque::introuvable:
        return tr_("Le dossier de vos données est introuvable");
    case PanneDisque::remplace:
        return tr_("Le fichier de vos données a été remplacé (ou déplacé) pendant que Zelo l'avait ouvert");
    case PanneDisque::verrous:
        return tr_("Le disque de vos données refuse les verrous que Zelo pose sur le fichier");
    // These values leave the switch for the general sentence below. With no default label, a
    // compiler that checks switches can point out a newly added kind that has no sentence.
    case PanneDisque::defaillant:
    case PanneDisque::aucune:
        break;
    }
    return tr_("Le disque de vos données ne répond pas correctement");
}

// What to do about it.
QString conseil(PanneDisque panne, bool donnees) {
    // The flag donnees matters only for a refused write and a replaced file: the data folder can't
    // simply be swapped for another, so the advice is to repair access or reopen Zelo, whereas any
    // other file can be written elsewhere or again.
    switch (panne) {
    case PanneDisque::plein:
        return tr_("Libérez de l'espace sur ce disque (videz la corbeille, déplacez de gros fichiers), puis "
                   "recommencez.");
    case PanneDisque::trop_gros:
        return tr_("Choisissez un autre disque, puis recommencez.");
    case PanneDisque::lecture_seule:
    case PanneDisque::acces_refuse:
        return donnees ? tr_("Redonnez-vous le droit d'écrire dans le dossier de vos données (ou copiez-le sur un disque "
                             "qui le permet), puis relancez Zelo.")
                       : tr_("Choisissez un dossier où vous avez le droit d'écrire, puis recommencez.");
    case PanneDisque::introuvable:
        return tr_("Vérifiez que le disque est branché et que le dossier existe, puis recommencez.");
    case PanneDisque::remplace:
        return donnees ? tr_("Fermez Zelo, puis rouvrez-le : il ouvrira le fichier qui se trouve maintenant à sa place.")
                       : tr_("Recommencez : le fichier sera écrit de nouveau.");
    case PanneDisque::verrous:
        return tr_("Vérifiez que le disque (ou le partage réseau) est bien branché, puis recommencez. Si cela se "
                   "répète, gardez vos données sur le disque de cet ordinateur.");
    case PanneDisque::defaillant:
    case PanneDisque::aucune:
        break;
    }
    return tr_("Vérifiez que le disque est bien branché, puis recommencez. Si cela se répète, faites sans tarder une "
               "sauvegarde sur un autre disque.");
}

QString cause(PanneDisque panne) { return QString::fromStdString(moteur::plateforme::cause_en_francais(panne)); }

}  // namespace

// Tries the known exception types in turn and keeps the kind of failure with the path the
// exception carries. The result is empty both for an unknown type and for a known one whose cause
// isn't the disk, and callers then fall back on the exception's own message.
std::optional<EchecDisque> echec_disque(const std::exception& e) {
    std::optional<EchecDisque> echec;
    const auto retenir = [&](PanneDisque panne, const std::filesystem::path& chemin) {
        // A recognised exception may still have nothing to do with the disk; leaving echec empty
        // here keeps it from being shown as a disk failure.
        if (panne != PanneDisque::aucune) echec = EchecDisque{panne, chemin};
    };
    if (const auto* bd = dynamic_cast<const moteur::ErreurBD*>(&e)) {
        retenir(moteur::bd::panne_disque(*bd), bd->chemin());
    } else if (const auto* fichier = dynamic_cast<const moteur::ErreurFichier*>(&e)) {
        retenir(fichier->panne(), fichier->chemin());
    } else if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        // filesystem_error derives from system_error, so it must be tested first: the next branch
        // would accept it too, but lose the path.
        retenir(moteur::plateforme::panne_disque(fs->code()), fs->path1());
    } else if (const auto* systeme = dynamic_cast<const std::system_error*>(&e)) {
        retenir(moteur::plateforme::panne_disque(systeme->code()), {});
    }
    return echec;
}

QString texte_echec_disque(const EchecDisque& echec) {
    // An empty path stands for the company's data file: the text opens with panne_des_donnees and
    // the advice is the one for the data folder. With a path, the text names the file and conseil
    // receives false.
    if (echec.chemin.empty()) {
        return panne_des_donnees(echec.panne) +
               tr_(" : votre dernière modification n'a pas été enregistrée. Ce qui était déjà enregistré reste "
                   "intact.\n\n") +
               conseil(echec.panne, true);
    }
    // Both values go into a single call of arg, which replaces %1 and %2 in one pass. With two
    // chained calls, a folder whose name contains "%2" would have that part replaced by the cause.
    return tr_("L'écriture dans « %1 » a échoué : %2. Rien n'y a été enregistré ; vos données, elles, restent "
               "intactes.\n\n")
               .arg(chemin_affiche(echec.chemin), cause(echec.panne)) +
           conseil(echec.panne, false);
}

// Chooses between three wordings: the exception's message when the disk isn't at fault, a writer's
// sentence followed by the advice, or the full text built from the failure.
QString texte_echec(const std::exception& e) {
    const std::optional<EchecDisque> echec = echec_disque(e);
    if (!echec) return QString::fromUtf8(e.what());
    // A writer's own sentence names the file and the cause already.
    if (dynamic_cast<const moteur::ErreurFichier*>(&e) != nullptr) {
        return QString::fromUtf8(e.what()) + QStringLiteral("\n\n") + conseil(echec->panne, false);
    }
    return texte_echec_disque(*echec);
}

QString cause_echec(const std::exception& e) {
    const std::optional<EchecDisque> echec = echec_disque(e);
    // An ErreurFichier keeps its own sentence even when the disk caused it, as in texte_echec;
    // adding the cause and the path would say them twice.
    if (!echec || dynamic_cast<const moteur::ErreurFichier*>(&e) != nullptr) return QString::fromUtf8(e.what());
    if (echec->chemin.empty()) return panne_des_donnees(echec->panne).toLower();
    return cause(echec->panne) + QStringLiteral(" : « ") + chemin_affiche(echec->chemin) + QStringLiteral(" »");
}

// Both strings are built here without touching the screen. The second is empty exactly when there
// is no log path, and montrer_boite then adds neither that text nor the two buttons about the log.
std::pair<QString, QString> _texte_erreur(const QString& valeur, const std::optional<std::filesystem::path>& chemin_log) {
    const QString message = tr_("Une erreur imprévue est survenue — vos données sont sauves\n"
                                "(tout est enregistré au fur et à mesure).\n\n") +
                            valeur;
    if (!chemin_log) return {message, QString()};
    const QString information = tr_("Le détail est noté ici — envoyez-nous le fichier, on règle ça :") + QLatin1Char('\n') +
                                chemin_affiche(*chemin_log);
    return {message, information};
}

namespace {

// A failure of the disk, or a base another program keeps busy, is no fault
// of the program: said as what it is, with nothing to send; the log keeps
// its trace all the same, when it can.
void filet_sans_faute(const QString& type_, const QString& valeur, const QStringList& tb, const QString& titre,
                      const QString& texte) {
    const QString rapport = rapport_technique(type_, valeur, tb);
    // The returned path is dropped on purpose: this box doesn't name the log. journaliser swallows
    // its own failures, so a full disk doesn't stop the box from being shown.
    journaliser(rapport);
    try {
        Boite b;
        b.icone = QMessageBox::Warning;
        b.titre = titre;
        b.texte = texte;
        b.boutons.push_back(BoutonBoite::standard_(QMessageBox::Ok));
        // A box that can't be shown must not end the handling: the exception stops here and the
        // report still reaches the standard error stream.
        demandes().boite(b);
    } catch (...) {
    }
    std::cerr << rapport.toStdString() << std::flush;
}

}  // namespace

bool base_occupee(const std::exception& e) {
    // The pointer form of dynamic_cast gives null for another type, where the reference form would
    // throw std::bad_cast.
    const auto* bd = dynamic_cast<const moteur::ErreurBD*>(&e);
    return bd != nullptr && moteur::bd::est_occupee(*bd);
}

void _filet_erreurs(const QString& type_, const QString& valeur, const QStringList& tb) {
    const QString rapport = rapport_technique(type_, valeur, tb);
    // Must come before the box, which names this path. Without a path the box still appears,
    // reduced to the message and OK.
    const std::optional<std::filesystem::path> chemin_log = journaliser(rapport);
    try {
        montrer_boite(valeur, chemin_log);
    } catch (...) {
    }
    std::cerr << rapport.toStdString() << std::flush;
}

void montrer_refus(QWidget* parent, const QString& titre, const moteur::ErreurValidation& refus) noexcept {
    try {
        avertissement(parent, titre, QString::fromUtf8(refus.what()));
    } catch (...) {
        // Called while the exception from the box is still being handled, which
        // signaler_exception_courante needs in order to rethrow it.
        signaler_exception_courante();
    }
}

void signaler_exception_courante() noexcept {
    try {
        // This function and the one that walks the stack are not part of the chain.
        const QStringList tb = pile_des_appels(2);
        // Asks the C++ runtime for the type, since a catch-all gives no object to inspect: a
        // thrown int is reported as "int". The pointer is null for an exception that didn't come
        // from C++.
        const std::type_info* type = abi::__cxa_current_exception_type();
        const QString nom_type = type ? demangler(type->name()) : QStringLiteral("exception inconnue");
        // These three keep their initial values when the exception doesn't derive from
        // std::exception; it then goes to _filet_erreurs with an empty message, and the report
        // shows the type alone.
        QString message;
        std::optional<EchecDisque> disque;
        bool occupee = false;
        try {
            // Rethrows the exception being handled so that it can be caught by type. If none were
            // being handled, this would end the process through std::terminate, hence the need to
            // be inside a catch block.
            throw;
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
            disque = echec_disque(e);
            occupee = base_occupee(e);
        } catch (...) {
        }
        // The disk is tested first, so it decides the wording if both tests hold.
        if (disque) {
            filet_sans_faute(nom_type, message, tb, tr_("Zelo — enregistrement impossible"), texte_echec_disque(*disque));
        } else if (occupee) {
            filet_sans_faute(nom_type, message, tb, tr_("Zelo — vos données sont occupées"),
                             QString::fromUtf8(moteur::bd::MESSAGE_OCCUPEE));
        } else {
            _filet_erreurs(nom_type, message, tb);
        }
    } catch (...) {
    }
}

// The base constructor sets the locale, so the correction belongs in the body, after it. Under a
// French locale the C functions would write 1.5 as "1,5".
Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt takes the user's locale for the C library too; numbers written into
    // files (workbooks, settings, SQL text) must keep their decimal point.
    std::setlocale(LC_NUMERIC, "C");
}

// Qt also sends nested events through here, so an exception stops at the innermost delivery and
// the outer handler carries on. The result travels through the captured variable, because
// sous_filet returns only whether the work ended normally; an event whose handling raised is
// reported as not handled.
bool Application::notify(QObject* destinataire, QEvent* evenement) {
    bool traite = false;
    sous_filet([&] { traite = QApplication::notify(destinataire, evenement); });
    return traite;
}

}  // namespace app
