#include "verifications.h"

#include "dialogue_bienvenue.h"
#include "dialogue_mise_a_jour.h"
#include "lecture_seule.h"
#include "verrou_ouverture.h"

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/commun/demandes.h"

#include "moteur/plateforme/pannes_disque.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/copie_avant_migration.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include <filesystem>

namespace app::demarrage {

namespace {

QString titre() { return QString::fromUtf8(moteur::chemins::NOM_APP); }

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

// A vault file beside a plain base: an activation that never reached the
// encryption (no sheet of this vault was ever shown), or a deactivation that
// decrypted the base but did not remove the vault file yet.
void avertir_coffre_incomplet() {
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = QStringLiteral("Zelo — coffre incomplet");
    if (moteur::coffre::desactivation_inachevee()) {
        b.texte = QStringLiteral(
            "La désactivation de votre coffre ne s'est pas terminée : vos données sont "
            "déjà en clair, mais le fichier du coffre est encore là.\n\n"
            "Vos données sont intactes — le logiciel s'ouvre normalement.\n\n"
            "Pour finir, ouvrez ⚙ Paramètres → 🔐 Sécurité → « Terminer la désactivation… »\n"
            "(votre mot de passe ou votre clé de secours vous sera demandé).");
    } else {
        b.texte = QStringLiteral(
            "L'activation de votre coffre ne s'est pas terminée : les clés existent, "
            "mais vos données sont restées en clair.\n\n"
            "Vos données sont intactes — le logiciel s'ouvre normalement.\n\n"
            "Pour protéger vos données, terminez l'activation dans ⚙ Paramètres → 🔐 Sécurité :\n"
            "une feuille de secours vous sera alors montrée, à imprimer.");
    }
    b.boutons = {BoutonBoite::standard_(QMessageBox::Ok)};
    demandes().boite(b);
}

// The unlock; the key becomes the session's.
ResultatCoffre deverrouiller() {
    bool par_secours = false;
    std::optional<std::string> cle = coffre::DialogueDeverrouillage::demander(nullptr, &par_secours);
    if (!cle || cle->empty()) return {std::nullopt, Sortie{0}};
    moteur::bd::CLE_SESSION.definir(cle);
    return {std::move(cle), std::nullopt, par_secours};
}

// The user's backups: the visible folder's when it exists, else the
// internal safety copies taken before upgrades.
void ouvrir_sauvegardes() noexcept {
    try {
        std::filesystem::path dossier = moteur::chemins::dossier_visible(false) / "Sauvegardes";
        std::error_code ec;
        if (!std::filesystem::is_directory(dossier, ec)) dossier = moteur::chemins::dossier_sauvegardes_local();
        demandes().ouvrir_url(QUrl::fromLocalFile(QString::fromStdString(dossier.string())));
    } catch (...) {
    }
}

// The way out of every start this version cannot open: another copy, the
// file in place kept whole.
QString phrase_reprise() {
    return tr_("Le bouton « 📦 Reprendre une sauvegarde… » remet une sauvegarde en place : le fichier actuel est "
               "gardé de côté dans le dossier interne des copies, jamais effacé.");
}

enum class Choix { reprendre, reessayer, fermer };

// A critical box about the data file in place, its restore button first.
Choix dire_critique(const QString& texte, bool avec_dossier) {
    Boite b;
    b.icone = QMessageBox::Critical;
    b.titre = titre();
    b.texte = texte;
    b.boutons = {BoutonBoite::propre(tr_("📦 Reprendre une sauvegarde…"), QMessageBox::ActionRole)};
    if (avec_dossier) b.boutons.push_back(BoutonBoite::propre(tr_("📂 Ouvrir mes sauvegardes"), QMessageBox::ActionRole));
    b.boutons.push_back(BoutonBoite::propre(tr_("Fermer"), QMessageBox::RejectRole));
    const int clique = demandes().boite(b);
    if (clique == 0) return Choix::reprendre;
    if (avec_dossier && clique == 1) ouvrir_sauvegardes();
    return Choix::fermer;
}

Choix dire_abimee() {
    return dire_critique(tr_("Le fichier de données de Zelo est abîmé et ne peut pas être ouvert.\n\n"
                             "C'est le fichier qui est en cause — pas vos factures : elles sont dans vos "
                             "sauvegardes.\n\n") +
                             phrase_reprise() +
                             tr_(" Choisissez la plus récente.\n\n"
                                 "Le bouton « 📂 Ouvrir mes sauvegardes » montre le dossier où elles sont rangées. "
                                 "Communiquez avec nous si vous voulez de l'aide pour la remettre en place.\n\n"
                                 "Rien n'a été touché, et surtout : ne supprimez rien."),
                         true);
}

// The company's folder shown, for the user to copy it whole elsewhere.
void ouvrir_dossier_des_donnees() noexcept {
    try {
        const std::filesystem::path dossier = moteur::chemins::chemin_bd().parent_path();
        demandes().ouvrir_url(QUrl::fromLocalFile(QString::fromStdString(dossier.string())));
    } catch (...) {
    }
}

// Why the medium keeps the data closed, as the system said it.
QString cause_du_refus(const moteur::demarrage::Analyse& a, const char* sinon) {
    const std::string cause = moteur::plateforme::cause_en_francais(a.panne);
    return cause.empty() ? tr_(sinon) : QString::fromStdString(cause);
}

// A file beside the data, by its name in guillemets, that no line breaks at
// its hyphen.
QString voisin_affiche(const char* suffixe) {
    QString nom = QString::fromStdString(moteur::chemins::chemin_bd().filename().string()) + QLatin1String(suffixe);
    return QStringLiteral("« ") + nom.replace(QLatin1Char('-'), QChar(0x2011)) + QStringLiteral(" »");
}

constexpr char NE_REMETTEZ_PAS[] =
    "Ne remettez pas une sauvegarde à sa place : vous perdriez ce qui a été fait depuis.";

// What lies beside the data and must be completed, or put back in the file,
// before anything is read, where the medium refuses writing.
QString constat_sans_ecriture(const moteur::demarrage::Analyse& a) {
    const QString cause = cause_du_refus(a, "le système a refusé l'écriture");
    QString constat;
    if (!a.journal_anticipe) {
        constat = tr_("Zelo ne peut pas ouvrir vos données ici : la dernière écriture dans le fichier a été interrompue "
                      "(un arrêt brusque, une clé USB retirée trop tôt) et doit être terminée, à l'aide du fichier "
                      "%1 posé à côté, avant toute lecture.")
                      .arg(voisin_affiche("-journal"));
    } else if (a.ecriture_inachevee) {
        constat = tr_("Zelo ne peut pas ouvrir vos données ici : un autre outil a réglé ce fichier pour qu'il garde ses "
                      "dernières écritures à part, dans %1 à côté de lui. Une partie de ce qui a été "
                      "enregistré s'y trouve encore, et doit être remise dans le fichier avant toute lecture.")
                      .arg(voisin_affiche("-wal"));
    } else {
        constat = tr_("Zelo ne peut pas ouvrir vos données ici : un autre outil a réglé ce fichier pour qu'il garde ses "
                      "dernières écritures à part, dans un fichier à côté de lui; un fichier réglé ainsi ne se lit que "
                      "là où l'on peut écrire.");
    }
    return constat + tr_(" Or ce dossier refuse l'écriture (%1).\n\n"
                         "Le fichier n'est pas abîmé : tout ce qui avait été enregistré s'ouvrira dès que l'écriture "
                         "sera possible.")
                         .arg(cause);
}

// The files beside the data that a copy must take along.
QString a_garder(const moteur::demarrage::Analyse& a) {
    if (!a.ecriture_inachevee) return {};
    if (a.journal_anticipe) return tr_(", y compris %1 et %2").arg(voisin_affiche("-wal"), voisin_affiche("-shm"));
    return tr_(", y compris %1").arg(voisin_affiche("-journal"));
}

// The medium refuses the write that reading the data needs first.
QString texte_sans_ecriture(const moteur::demarrage::Analyse& a) {
    return constat_sans_ecriture(a) + QLatin1Char(' ') + tr_(NE_REMETTEZ_PAS) + tr_("\n\nPour continuer, au choix :\n") +
           facons_d_ecrire_a_nouveau(a_garder(a)) + QStringLiteral("\n\n");
}

// The system refuses the reading itself: this user's rights, or a disk that
// does not answer.
QString texte_sans_lecture(const moteur::demarrage::Analyse& a) {
    const bool droits = a.panne == moteur::PanneDisque::acces_refuse;
    const QString constat =
        droits ? tr_("Zelo ne peut pas lire vos données ici : votre compte d'utilisateur n'a pas le droit de lire le "
                     "fichier de données, ou d'entrer dans son dossier (%1).")
               : tr_("Zelo ne peut pas lire vos données ici : %1.");
    const QString suite =
        droits ? tr_("Pour continuer : ouvrez une session avec le compte qui a créé ces données, ou demandez à la "
                     "personne qui s'occupe de cet ordinateur de vous redonner le droit de lire et d'écrire dans ce "
                     "dossier, puis relancez Zelo.")
               : tr_("Pour continuer : vérifiez que le disque ou la clé USB où se trouvent vos données est bien "
                     "branché, puis relancez Zelo. Si cela se reproduit, copiez le dossier de vos données en entier "
                     "sur un autre disque, et travaillez dans la copie. ") +
                     demarrer_sur_une_copie();
    return constat.arg(cause_du_refus(a, "le système a refusé de l'ouvrir")) +
           tr_("\n\nC'est l'accès au fichier qui est en cause, pas le fichier : rien ne dit qu'il soit abîmé. ") +
           tr_(NE_REMETTEZ_PAS) + QStringLiteral("\n\n") + suite + QStringLiteral("\n\n");
}

// The medium, not the file, keeps the data closed: what is true, and how to
// go on. Never a restore: the file is whole, and a copy would lose what was
// written since it was made.
QString texte_du_support(const moteur::demarrage::Analyse& a) {
    return a.ecriture_inachevee || a.journal_anticipe ? texte_sans_ecriture(a) : texte_sans_lecture(a);
}

// The journal of an unfinished write beside a file that bears another name:
// it is never played back there, and the data do not open until the file
// has one name again.
QString texte_autre_nom() {
    return tr_("Zelo ne peut pas ouvrir vos données ici : le fichier de données de cette compagnie est aussi "
               "accessible sous un autre nom, ailleurs sur ce disque. Ce n'est pas une copie, mais le même fichier vu "
               "d'un autre dossier (un lien, comme en font certains programmes de copie ou de sauvegarde).\n\n"
               "Or Zelo a été arrêté au milieu d'un enregistrement, et cette écriture laissée inachevée doit être "
               "terminée avant toute lecture. Zelo ne la termine que dans le dossier où il la faisait, et seulement "
               "quand le fichier n'a plus d'autre nom : terminée ici, elle pourrait défaire ce qui a été enregistré "
               "depuis par l'autre chemin. Zelo n'a donc rien écrit.\n\n"
               "Le fichier est intact : tout ce qui avait été enregistré y est. Ne remettez pas une sauvegarde à sa "
               "place : vous perdriez ce qui a été fait depuis.\n\n"
               "Pour continuer : supprimez la copie faite avec des liens (en gardant le dossier où vous travaillez "
               "d'habitude avec Zelo), puis ouvrez la compagnie depuis ce dossier habituel : Zelo terminera "
               "l'écriture. Pour garder une copie, faites-en ensuite une vraie (copiez le dossier, tout simplement)."
               "\n\n"
               "Pour la personne qui s'occupe de cet ordinateur : le fichier a plus d'un lien physique, ou un autre "
               "fichier est monté à sa place; la commande find / -samefile suivie du chemin du fichier retrouve ses "
               "autres noms.\n\n");
}

Choix dire_inaccessible(const moteur::demarrage::Analyse& a) {
    const QString dossier = QDir::toNativeSeparators(
        QString::fromStdString(moteur::chemins::chemin_bd().parent_path().string()));
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = tr_("Zelo — vos données ne s'ouvrent pas ici");
    b.texte = (a.autre_nom ? texte_autre_nom() : texte_du_support(a)) + tr_("Dossier de vos données :\n%1").arg(dossier);
    b.boutons = {BoutonBoite::propre(tr_("📂 Ouvrir le dossier de mes données"), QMessageBox::ActionRole),
                 BoutonBoite::propre(tr_("Fermer"), QMessageBox::RejectRole)};
    if (demandes().boite(b) == 0) ouvrir_dossier_des_donnees();
    return Choix::fermer;
}

Choix dire_retrograde(const moteur::demarrage::Analyse& a) {
    return dire_critique(tr_("Vous venez d'ouvrir une ancienne version de Zelo.\n\n"
                             "Vos données ont déjà servi avec une version plus récente\n"
                             "(données : v%1 — cette copie du logiciel : v%2).\n"
                             "Elles sont intactes : par prudence, cette ancienne copie "
                             "n'y a pas touché.\n\n"
                             "Cause habituelle : un vieux raccourci, ou une copie portable "
                             "oubliée sur une clé USB.\n\n"
                             "Quoi faire : réinstallez la version récente de Zelo\n"
                             "(par-dessus — vos données ne bougent pas), "
                             "puis relancez.\n\n"
                             "Ou reprenez une sauvegarde faite avec cette version-ci. ")
                                 .arg(a.schema)
                                 .arg(a.schema_max) +
                             phrase_reprise(),
                         false);
}

// A schema no script of this program made: what was found, and that nothing
// of it ran.
Choix dire_etrangere(const moteur::demarrage::Analyse& a) {
    QString constat;
    if (a.schema <= 0) {
        constat = tr_("Votre fichier de données ne porte aucun numéro de version de Zelo, alors qu'il contient déjà "
                      "des tables : Zelo ne sait pas d'où il vient.");
    } else {
        constat = tr_("Votre fichier de données n'a pas la structure que Zelo lui donne (v%1) :").arg(a.schema);
        for (const std::string& ligne : moteur::schema::constats(a.ecarts)) {
            constat += QStringLiteral("\n• ") + QString::fromStdString(ligne);
        }
        constat += QStringLiteral("\n\n") + QString::fromStdString(moteur::schema::consequence(a.ecarts));
    }
    return dire_critique(constat + tr_("\n\nPar prudence, Zelo ne l'ouvre pas, et rien n'y a été touché.\n\n") +
                             phrase_reprise(),
                         false);
}

// Another program writes the data longer than a read waits: nothing is
// wrong with them, and nothing was touched. Asked again at will.
Choix dire_occupee() {
    Boite b;
    b.icone = QMessageBox::Information;
    b.titre = tr_("Zelo — vos données sont occupées");
    b.texte = tr_("Un autre programme écrit dans vos données en ce moment — une autre fenêtre de Zelo, peut-être sur "
                  "un autre ordinateur — et son écriture dure plus longtemps que Zelo ne peut attendre."
                  "\n\n"
                  "Le fichier est intact, et rien n'y a été touché.\n\n"
                  "Réessayez dans un moment : une écriture dure d'habitude quelques secondes, une mise à jour des "
                  "données quelques minutes.");
    b.boutons = {BoutonBoite::propre(tr_("Réessayer"), QMessageBox::AcceptRole),
                 BoutonBoite::propre(tr_("Fermer"), QMessageBox::RejectRole)};
    return demandes().boite(b) == 0 ? Choix::reessayer : Choix::fermer;
}

// The unlocked vault's key does not open the data file.
Choix dire_cle_refusee() {
    return dire_critique(tr_("Votre fichier de données ne s'ouvre pas avec la clé de votre coffre : il est abîmé dès "
                             "son début, ou il a été chiffré par un autre coffre.\n\nRien n'y a été touché.\n\n") +
                             phrase_reprise(),
                         false);
}

// The key held does not open the file the analysis could not examine.
bool cle_refusee(const moteur::demarrage::Analyse& a, const ResultatCoffre& coffre) {
    return a.situation == moteur::demarrage::EXISTANTE && !a.chiffree && coffre.cle;
}

Choix dire_refus(const moteur::demarrage::Analyse& a, const ResultatCoffre& coffre) {
    if (cle_refusee(a, coffre)) return dire_cle_refusee();
    if (a.situation == moteur::demarrage::ABIMEE) return dire_abimee();
    if (a.situation == moteur::demarrage::INACCESSIBLE) return dire_inaccessible(a);
    if (a.situation == moteur::demarrage::OCCUPEE) return dire_occupee();
    if (a.situation == moteur::demarrage::RETROGRADE) return dire_retrograde(a);
    return dire_etrangere(a);
}

bool refusee(const moteur::demarrage::Analyse& a, const ResultatCoffre& coffre) {
    return a.situation == moteur::demarrage::ABIMEE || a.situation == moteur::demarrage::INACCESSIBLE ||
           a.situation == moteur::demarrage::OCCUPEE || a.situation == moteur::demarrage::RETROGRADE ||
           a.situation == moteur::demarrage::ETRANGERE || cle_refusee(a, coffre);
}

// The welcome's restore door over the company in place; true when a copy
// took its place. Never under another run that works in the company (a
// newer version of the program can), nor without the lock.
bool reprendre_une_sauvegarde(DialogueBienvenue& porte) {
    const VerrouPassager verrou(porte.chemin_bd);
    if (!verrou.tenu()) {
        avertissement(nullptr, tr_("Reprendre une sauvegarde"), verrou.refus());
        return false;
    }
    porte._restaurer();
    return porte.mode == QStringLiteral("restaure");
}

// A copy put in place by the restore door: the key it needs (the one its
// secret gave, none for a plain copy, else the unlock), then the analysis of
// what is now in place.
std::optional<Sortie> prendre_la_copie(DialogueBienvenue& porte, moteur::demarrage::Analyse& a, ResultatCoffre& coffre) {
    // An encrypted copy was opened by the secret typed for it: its key is
    // the session's, and it is not asked for again.
    if (porte.cle) {
        moteur::bd::CLE_SESSION.definir(porte.cle);
        coffre.cle = std::move(porte.cle);
        coffre.par_secours = porte.par_secours;
    } else if (!moteur::bd::est_chiffree(porte.chemin_bd)) {
        // A plain copy took the place of the vault: no key opens it.
        moteur::bd::CLE_SESSION.effacer();
        coffre = {};
    } else if (!coffre.cle) {
        ResultatCoffre unlock = verifier_coffre();
        if (unlock.sortie) return unlock.sortie;
        coffre = std::move(unlock);
    }
    a = analyser_donnees(coffre.cle);
    return std::nullopt;
}

}  // namespace

ResultatCoffre verifier_coffre() {
    const std::filesystem::path bd = moteur::chemins::chemin_bd();
    const bool chiffree = moteur::bd::est_chiffree(bd);
    if (moteur::coffre::actif() && !chiffree && std::filesystem::exists(bd)) {
        avertir_coffre_incomplet();
        return {};
    }
    if (!moteur::coffre::actif() && !chiffree) return {};
    return deverrouiller();
}

moteur::demarrage::Analyse analyser_donnees(const std::optional<std::string>& cle) {
    return moteur::demarrage::analyser(moteur::chemins::chemin_bd(), moteur::chemins::VERSION, std::nullopt, cle);
}

std::optional<Sortie> refuser_situation(moteur::demarrage::Analyse& a, ResultatCoffre& coffre) {
    while (refusee(a, coffre)) {
        const Choix choix = dire_refus(a, coffre);
        if (choix == Choix::reessayer) {
            a = analyser_donnees(coffre.cle);
            continue;
        }
        // Closed while another program writes: the user's choice, as at the
        // lock's question, not a failure.
        if (choix != Choix::reprendre) return Sortie{a.situation == moteur::demarrage::OCCUPEE ? 0 : 1};
        DialogueBienvenue porte(moteur::chemins::chemin_bd());
        porte.remplacement = true;
        // Cancelled, or the copy refused: the same box again.
        if (!reprendre_une_sauvegarde(porte)) continue;
        if (const auto sortie = prendre_la_copie(porte, a, coffre)) return sortie;
    }
    return std::nullopt;
}

bool reessayer_donnees_occupees() { return dire_occupee() == Choix::reessayer; }

bool reprendre_apres_echec() {
    for (;;) {
        if (dire_critique(tr_("Zelo n'a pas pu ouvrir votre fichier de données, ni le mettre à jour (le détail est "
                              "ci-dessus, et dans le journal des erreurs).\n\nLe fichier est gardé tel qu'il est.\n\n") +
                              phrase_reprise(),
                          false) != Choix::reprendre) {
            return false;
        }
        DialogueBienvenue porte(moteur::chemins::chemin_bd());
        porte.remplacement = true;
        if (reprendre_une_sauvegarde(porte)) return true;
    }
}

std::optional<Sortie> accueillir(moteur::demarrage::Analyse& a, ResultatCoffre& coffre) {
    DialogueBienvenue bienvenue(moteur::chemins::chemin_bd());
    // A file that holds nothing is kept aside by a restore, as any file a
    // restore replaces.
    std::error_code ec;
    bienvenue.remplacement = std::filesystem::exists(moteur::chemins::chemin_bd(), ec);
    if (demandes().executer(bienvenue) != QDialog::Accepted) return Sortie{0};
    if (bienvenue.mode != QStringLiteral("restaure")) {
        // Set up from nothing, as a first start.
        a.situation = moteur::demarrage::NOUVELLE;
        return std::nullopt;
    }
    if (const auto sortie = prendre_la_copie(bienvenue, a, coffre)) return sortie;
    return refuser_situation(a, coffre);
}

namespace {

// The copy an upgrade from `version` takes before its first script, when it
// was written whole.
bool copie_prise(int version) {
    std::error_code ec;
    const std::filesystem::path dossier = moteur::chemins::dossier_donnees() / moteur::chemins::NOM_SAUVEGARDES_INTERNES;
    for (std::filesystem::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (moteur::copie_avant_migration::version_du_nom(it->path().filename().string()) == version) return true;
    }
    return false;
}

}  // namespace

bool manque_de_place(moteur::PanneDisque panne) {
    return panne == moteur::PanneDisque::plein || panne == moteur::PanneDisque::trop_gros;
}

void dire_mise_a_jour_sans_place(const moteur::demarrage::Analyse& a, moteur::PanneDisque panne) {
    const QString gardees =
        copie_prise(a.schema)
            ? tr_("Vos données sont gardées telles quelles, et la copie prise juste avant la mise à jour aussi (dans le "
                  "dossier « %1 »). Rien n'est perdu.")
                  .arg(QString::fromUtf8(moteur::chemins::NOM_SAUVEGARDES_INTERNES))
            : tr_("Vos données sont gardées telles quelles; la copie que Zelo prend juste avant la mise à jour n'a pas "
                  "pu être écrite faute de place, et il n'en reste rien. Rien n'est perdu.");
    const QString faire =
        panne == moteur::PanneDisque::trop_gros
            ? tr_("Déplacez le dossier de vos données sur un disque qui accepte de plus gros fichiers, puis relancez "
                  "Zelo : la mise à jour reprendra où elle s'est arrêtée.")
            : tr_("Libérez de l'espace sur ce disque (videz la corbeille, déplacez de gros fichiers), puis relancez "
                  "Zelo : la mise à jour reprendra où elle s'est arrêtée.");
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = tr_("Zelo — mise à jour inachevée");
    b.texte = tr_("La mise à jour de vos données pour cette version de Zelo n'a pas pu se terminer : ") +
              QString::fromStdString(moteur::plateforme::cause_en_francais(panne)) + QStringLiteral(".\n\n") + gardees +
              QStringLiteral("\n\n") + faire;
    b.boutons = {BoutonBoite::propre(tr_("Fermer"), QMessageBox::RejectRole)};
    demandes().boite(b);
}

std::optional<Sortie> proposer_mise_a_jour(const moteur::demarrage::Analyse& a) {
    DialogueMiseAJour dialogue(a, moteur::chemins::VERSION);
    if (demandes().executer(dialogue) != QDialog::Accepted) return Sortie{0};
    return std::nullopt;
}

}  // namespace app::demarrage
