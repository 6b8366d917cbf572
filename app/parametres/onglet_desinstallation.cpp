// The "Déménagement et désinstallation" page: reinstalling (nothing to do),
// the moving kit for a new computer, and the danger zone: what the wipe
// touches, a last safety copy, and the wipe and uninstall through the relay
// script. The wipe removes only the program's own files; anything else in a
// target stays, and the summaries say so.

#include "dialogue_parametres.h"

#include "app/commun/consultation.h"
#include "app/commun/consultation_fichiers.h"
#include "app/commun/decompte.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/patience.h"
#include "app/commun/pluriel.h"
#include "app/commun/style.h"

#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/commun/horloge.h"
#include "moteur/demarrage/desinstallation.h"
#include "moteur/documents/document_lu.h"
#include "moteur/fiches/clients.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace app::parametres {

namespace fs = std::filesystem;

namespace {

// Plain ASCII, because the sheet converts it with fromLatin1.
constexpr char COURRIEL_SOUTIEN[] = "soutien@varnel.ca";
// The message shown once the kit is ready spells this name out again in its own text, so the two
// have to change together.
constexpr char NOM_FEUILLE[] = "LISEZ-MOI - Mon nouvel ordinateur.txt";

// Wrapped at the page's width: a narrow screen never cuts it.
QLabel* etiquette(const QString& texte, const QString& feuille = {}) {
    auto* l = new QLabel(texte);
    if (!feuille.isEmpty()) l->setStyleSheet(feuille);
    l->setWordWrap(true);
    return l;
}

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// When the last successful backup was made, as the program writes a
// moment; empty when none is recorded.
QString derniere_reussie(moteur::bd::Connexion& conn) {
    // The callers test the result for empty to choose between a warning that no backup exists and
    // the date.
    return QString::fromStdString(moteur::horloge::moment_lisible(moteur::sauvegarde::derniere_reussie(conn)));
}

// A target as the wipe sees it: our files and their size, and what stays.
struct EtatCible {
    moteur::desinstallation::Inventaire inventaire;
    // Counts our files even when their size cannot be read.
    std::int64_t notres = 0;
    std::string lisible_notres;
    // Files in the target that are not ours; they are counted for the summary and are not part of
    // the size.
    std::int64_t restants = 0;
};

// Reads the disk at each call, so a summary built from it shows the folder as it stands at that
// moment. The file count and the size come from one walk over our own files; the foreign files are
// counted separately.
EtatCible etat_cible(const fs::path& cible) {
    EtatCible e;
    e.inventaire = moteur::desinstallation::inventorier(cible);
    std::int64_t octets = 0;
    for (const fs::path& f : moteur::desinstallation::fichiers_a_nous(cible)) {
        // The error code form of file_size keeps one unreadable or vanished file from breaking the
        // whole summary. Such a file is still counted but adds no bytes: with files of 100 and 200
        // bytes and a third that fails, notres is 3 and octets is 300.
        std::error_code ec;
        const auto taille = fs::file_size(f, ec);
        if (!ec) octets += static_cast<std::int64_t>(taille);
        ++e.notres;
    }
    e.lisible_notres = moteur::desinstallation::taille_lisible(octets);
    e.restants = static_cast<std::int64_t>(moteur::desinstallation::fichiers_restants(cible).size());
    return e;
}

// A target under its path: how many of our files it holds and their weight,
// then the files that are not ours and stay.
QString resume_cible(const QString& puce, const EtatCible& e) {
    // This is a free function, without a tr inherited from a dialog; the lambda supplies one, so
    // the strings below read like those of the methods.
    const auto tr = [](const char* t) { return QCoreApplication::translate("DialogueParametres", t); };
    // The four values go in through a single arg call, which replaces the markers in one pass.
    // With chained calls, a folder whose name contains "%2" would have that part replaced by a
    // later value.
    QString ligne = tr("%1 %2\n     %3 · %4")
                        .arg(puce, QString::fromStdString(e.inventaire.chemin),
                             nombre_de(e.notres, tr("fichier"), tr("fichiers")),
                             QString::fromStdString(e.lisible_notres));
    if (e.restants > 0) {
        // The count is put into the added text before it is appended, so the path already in the
        // line is not searched for markers. With no foreign file the line ends at the size.
        ligne += selon(e.restants, tr("\n     %1 autre fichier qui ne vient pas de Zelo : il reste."),
                       tr("\n     %1 autres fichiers qui ne viennent pas de Zelo : ils restent."))
                     .arg(e.restants);
    }
    return ligne;
}

}  // namespace

// Lays the page out from the harmless to the irreversible: reinstalling, moving, then the danger
// zone. The three boxes and their inventory labels are stored in members that _inventaire_menage
// and _desinstaller use; the wipe reads the boxes without a null check, so this page has to be
// built before it runs.
QWidget* DialogueParametres::_onglet_desinstallation() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(etiquette(tr("Je réinstalle Zelo"), "color:#1D4ED8;font-weight:700;" + style::police(style::TITRE)));
    auto* reinstaller = etiquette(
        tr("<b>Vos données ne bougent pas.</b> Installer une nouvelle version par-dessus l'ancienne, ou désinstaller "
           "puis réinstaller, ne touche à rien : le logiciel retrouve vos clients et vos factures là où ils "
           "étaient.<br><br>Vous ne perdez quelque chose que si vous répondez « Continuer » au grand ménage plus bas — et trois "
           "avertissements vous le rappellent avant.<br><br>⚠ <b>Vous allez formater ou réinstaller votre système?</b> Là, "
           "c'est différent : le formatage efface <b>aussi</b> vos données. Préparez votre kit ci-dessous <b>avant</b> — "
           "jamais sur le disque qui va être formaté.<br><br><b>Faites-en deux copies, à deux endroits "
           "différents.</b> Une clé USB peut se briser, se perdre, ou être oubliée dans un manteau. Deux copies ne se "
           "perdent presque jamais le même jour :<br>&nbsp;&nbsp;▸ deux clés USB, rangées séparément (une chez vous, "
           "une au bureau ou chez un proche);<br>&nbsp;&nbsp;▸ ou une clé USB <b>et</b> une copie sur un autre "
           "ordinateur;<br>&nbsp;&nbsp;▸ ou une clé USB <b>et</b> une copie dans votre nuage (une sauvegarde dans le "
           "nuage, c'est une bonne idée — c'est le dossier de <b>travail</b> qui n'y a pas sa place).<br><br>🔐 <b>Vous avez "
           "un coffre (mot de passe)?</b> Ne copiez <b>jamais</b> le fichier de base à la main.<br><i>Pourquoi :</i> votre "
           "mot de passe n'ouvre pas la base directement. Il sert à déverrouiller une <b>clé</b>, et cette clé est "
           "gardée dans un petit fichier à part (<code>coffre.json</code>). C'est comme un coffret de banque : votre "
           "NIP ne vaut rien si le coffret lui-même a disparu. Sans ce fichier, il n'y a plus rien à déverrouiller — "
           "le bon mot de passe ne suffit pas, et personne au monde ne peut rouvrir la base, nous compris.<br>Le kit "
           "ci-dessous emporte les deux : la base et le fichier de clés."),
        {});
    // The text is full of tags and entities, so the format is stated rather than left for the
    // label to detect.
    reinstaller->setTextFormat(Qt::RichText);
    lay->addWidget(reinstaller);
    // An empty label serves as the gap between two sections.
    lay->addWidget(new QLabel);

    lay->addWidget(etiquette(tr("Je change d'ordinateur"), "color:#166534;font-weight:700;" + style::police(style::TITRE)));
    lay->addWidget(etiquette(tr("Nouveau poste, ordinateur remplacé, portable qui lâche? Préparez tout d'un clic :\nvos "
                                "données, vos réglages, et la feuille d'instructions pas-à-pas.\n\nLe logiciel crée un "
                                "dossier « Demenagement Zelo » suivi de la date, que vous copiez sur une clé USB.\nSur le nouvel "
                                "ordinateur, vous ouvrez la feuille et vous suivez les étapes — rien à deviner.")));
    // Its kit holds a backup, and its move is written in the company.
    auto* demenager = consultation::relier(style::primaire(new QPushButton(tr("🚚 &Préparer mon déménagement…"))),
                                           &QPushButton::clicked, this, [this] { _preparer_demenagement(); });
    demenager->setObjectName(QStringLiteral("b_demenagement"));
    lay->addWidget(demenager);
    lay->addWidget(etiquette(tr("💡 Faites-le avant de vous débarrasser du vieux poste. Et gardez l'ancien ordinateur "
                                "intact jusqu'à ce que vous ayez vérifié vos factures sur le neuf."),
                             "color:#475569;" + style::police(style::NOTE)));
    // An empty label whose only visible part is its top border: the line that sets the danger zone
    // apart.
    lay->addWidget(etiquette(QString(), "border-top:1px solid #E3E7EE;margin:12px 0"));

    lay->addWidget(etiquette(tr("Zone dangereuse — irréversible"), "color:#B42318;font-weight:700;" + style::police(style::TITRE)));
    lay->addWidget(etiquette(tr("Rappel fiscal : au Québec, vos registres et pièces (vos factures émises!) doivent être "
                                "conservés 6 ans (info en date du 2026-07-31 — vérifiez Revenu Québec). Effacer sans "
                                "copie peut détruire des documents exigés.")));
    // One row per target of the wipe. The keys have to equal those given by cibles_menage, because
    // the inventory finds its label by key. The backups are the only row left unticked at the
    // start, so erasing them takes a deliberate click.
    const struct {
        const char* cle;
        // The dialog's member that receives the box made for this row, which lets a single loop
        // fill three different fields.
        QCheckBox* DialogueParametres::*case_;
        const char* texte;
        bool cochee;
        // Null leaves the box in its ordinary look.
        const char* style;
        const char* explication;
    } cibles[] = {
        {"donnees", &DialogueParametres::d_donnees, QT_TR_NOOP("Données actives (base, configuration locale)"), true,
         nullptr,
         QT_TR_NOOP("Vos clients, vos factures, vos dépenses, vos réglages — tout votre travail.\n❗ Irremplaçable : sans "
                    "sauvegarde, c'est perdu pour de bon.")},
        {"pdf", &DialogueParametres::d_pdf, QT_TR_NOOP("PDF générés (Zelo/Factures)"), true, nullptr,
         QT_TR_NOOP("Les PDF déjà imprimés ou envoyés. Ils se régénèrent depuis vos factures — tant que les données "
                    "existent encore.")},
        {"sauv", &DialogueParametres::d_sauv, QT_TR_NOOP("Sauvegardes — déconseillé (conservation 6 ans)"), false,
         "color:#B42318;font-weight:600",
         QT_TR_NOOP("Vos copies de secours, y compris celles d'années passées.\n❗ C'est votre filet : Revenu Québec peut "
                    "réclamer vos pièces jusqu'à 6 ans.")},
    };
    // Emptied first, so the list holds only the labels made by the loop below.
    _explications.clear();
    for (const auto& c : cibles) {
        // The table holds untranslated text that QT_TR_NOOP merely marks for the translators; the
        // translation itself happens here, when the page is built.
        auto* boite = new QCheckBox(tr(c.texte));
        boite->setObjectName(QStringLiteral("d_") + QString::fromLatin1(c.cle));
        boite->setChecked(c.cochee);
        if (c.style) boite->setStyleSheet(QString::fromLatin1(c.style));
        // Stored through the member pointer: for the key "pdf" this sets d_pdf, which
        // _desinstaller reads.
        this->*(c.case_) = boite;
        lay->addWidget(boite);
        lay->addWidget(etiquette(tr(c.explication), "color:#475569;margin-left:22px;" + style::police(style::NOTE)));
        QLabel* inventaire = etiquette(QString(), "color:#334155;margin-left:22px;margin-bottom:6px;" + style::police(style::NOTE));
        inventaire->setObjectName(QStringLiteral("inventaire_") + QString::fromLatin1(c.cle));
        inventaire->setTextFormat(Qt::PlainText);  // folders the user named
        // Pairs the key with its label, still empty here; _inventaire_menage writes the text.
        _explications.emplace_back(c.cle, inventaire);
        lay->addWidget(inventaire);
    }
    auto* voir = new QPushButton(tr("🔍 &Voir exactement ce qui sera effacé"));
    voir->setObjectName(QStringLiteral("b_inventaire"));
    // The lambda passes no argument, so silencieux keeps its default of false and the click ends
    // in a message box.
    connect(voir, &QPushButton::clicked, this, garde([this] { _inventaire_menage(); }));
    lay->addWidget(voir);
    // Runs after the loop because it writes into the labels just registered. Silent, it fills them
    // without opening a box while the page is still being built.
    _inventaire_menage(true);
    auto* copie = consultation::relier(new QPushButton(tr("Faire une dernière &copie de secours…")),
                                       &QPushButton::clicked, this, [this] { _derniere_copie(); });
    copie->setObjectName(QStringLiteral("b_derniere_copie"));
    lay->addWidget(copie);
    auto* tout = consultation::relier(style::danger(new QPushButton(tr("Tout &supprimer et désinstaller…"))),
                                      &QPushButton::clicked, this, [this] { _desinstaller(); });
    tout->setObjectName(QStringLiteral("b_desinstaller"));
    lay->addWidget(tout);
    lay->addWidget(etiquette(tr("Limites (dites d'avance) : le système garde ses propres traces (journaux) hors de "
                                "portée;\nune corbeille infonuagique conserve selon ses règles.")));
    // Takes the spare height, so the content stays at the top of a tall page.
    lay->addStretch(1);
    return page;
}

// ------------------------------------------------------------ moving kit

void DialogueParametres::_preparer_demenagement() {
    // Asks for a folder, builds the kit there under a waiting notice, then opens the finished
    // folder and explains the next steps. The consultation check comes before the folder question,
    // so the user does not choose a place for a kit that would then be refused.
    if (refuse_en_consultation(this, conn(), tr("Déménagement"))) return;
    const QString depart = q(moteur::chemins::dossier_visible(true));
    const QString choisi =
        demandes().dossier(this, tr("Où déposer le dossier de déménagement? (idéalement votre clé USB)"), depart);
    // An empty answer is a cancelled choice, and nothing has been created yet.
    if (choisi.isEmpty()) return;
    QString kit;
    // Everything that fabriquer_kit_demenagement throws ends here, whether the backup or the sheet
    // failed. The success message and the opening of the folder lie after the block, so they are
    // reached only with a finished kit.
    try {
        style::Patience(this, tr("Préparation de votre déménagement — un instant…")).executer([&] {
            kit = fabriquer_kit_demenagement(choisi);
        });
    } catch (const std::exception& e) {
        // A failure partway may leave a transaction open. It is closed before the warning, so that
        // it does not stay open for as long as the box is on screen.
        if (conn().transaction_ouverte()) conn().rollback();
        avertissement(this, tr("Déménagement"), texte_echec(e));
        return;
    }
    // Opened before the message, so the folder is already there when the box tells the user to
    // copy it.
    demandes().ouvrir_url(QUrl::fromLocalFile(kit));
    information(this, tr("Votre déménagement est prêt"),
                tr("Tout est dans :\n%1\n\n1. Copiez ce dossier au complet sur une clé USB.\n2. Sur le nouvel ordinateur, "
                   "ouvrez le fichier\n   « LISEZ-MOI - Mon nouvel ordinateur.txt ».\n3. Suivez les étapes, dans "
                   "l'ordre.\n\nGardez ce vieil ordinateur intact jusqu'à ce que vous ayez vérifié vos factures sur le "
                   "nouveau.")
                    .arg(kit));
}

// Gives the path of the finished kit, or throws; it shows nothing itself, and the caller reports
// the failure. The sheet comes last because it quotes the document count that the backup returns.
// If the sheet fails, the folder and the backup already written stay in place.
QString DialogueParametres::fabriquer_kit_demenagement(const QString& dossier) {
    try {
        // Writes still pending are committed first, so that they belong to the base by the time it
        // is copied.
        conn().commit();
    } catch (const std::exception&) {
        // The copy takes what it can; the commit failure has its own report.
    }
    // The day's date is part of the name, so a second kit made on the same day in the same place
    // goes to the same folder.
    const fs::path kit = fs::path(dossier.toStdString()) /
                         ("Demenagement Zelo " + moteur::horloge::aujourdhui_iso());
    moteur::plateforme::creer_dossier_prive(kit);
    const moteur::sauvegarde::ResultatSauvegarde r = moteur::sauvegarde::sauvegarder_tout(conn(), kit);
    // Held in a variable of its own: the string_view passed to the writer only points at these
    // bytes, so they have to outlive the call.
    const QByteArray feuille = _feuille_demenagement(r.documents).toUtf8();
    try {
        moteur::plateforme::ecrire_fichier_atomique(kit / NOM_FEUILLE, std::string_view(feuille.constData(), feuille.size()));
    } catch (const moteur::ErreurFichier&) {
        // An engine error goes up unchanged. Only a bare filesystem error is turned into one
        // below, so the user reads a sentence that names the sheet.
        throw;
    } catch (const std::filesystem::filesystem_error& e) {
        const std::string raison = moteur::plateforme::raison_en_francais(e.code());
        // The file and the reason travel with the error, together with the disk fault derived from
        // the same code, so whoever catches it need not parse the message.
        throw moteur::ErreurFichier("La feuille d'instructions n'a pas pu être écrite : " + raison + ".", kit / NOM_FEUILLE,
                                    raison, moteur::plateforme::panne_disque(e.code()));
    }
    return q(kit);
}

// Composes the instruction sheet as one plain text, to be read on the new computer. The count
// comes in as a parameter, taken from the backup's result rather than from a fresh query, so the
// sheet describes the copy it lies beside.
QString DialogueParametres::_feuille_demenagement(const moteur::decompte::DecompteDocuments& documents) {
    QString nom;
    // Without a recorded issuer the name stays empty and its line in the heading is blank.
    if (const auto e = moteur::document_lu::lire_emetteur(conn())) nom = QString::fromStdString(e->nom_affiche());
    // The documents as the copy holds them and as the restore will announce
    // them: the user compares the two.
    const QString n_doc = decompte_en_phrase(documents);
    // The value that stays if the count below fails.
    QString n_cli = QStringLiteral("? clients");
    try {
        const auto c = moteur::clients::nombre_fiches(conn());
        n_cli = nombre_de(c, QStringLiteral("client"), QStringLiteral("clients"));
    } catch (const std::exception&) {
        // The count reads "?"; the kit itself stands.
    }
    const QString date = QString::fromStdString(moteur::horloge::aujourdhui_iso());
    // The rules that frame the headings, 64 characters wide.
    const QString egal(64, QLatin1Char('=')), tiret(64, QLatin1Char('-'));
    QStringList l;
    // Each << adds one line to the list, and an empty QString makes a blank line. Since + binds
    // tighter than <<, a text and its value are joined before they are added as a single line.
    // Line breaks are placed by hand, because the file has no layout of its own. The document
    // count appears twice, in the contents and at step 4, where the reader compares it with what
    // the program announces. The sheet also quotes buttons and page titles, which must follow any
    // change to those labels.
    l << egal << QStringLiteral("   DÉMÉNAGER ZELO VERS UN NOUVEL ORDINATEUR") << QStringLiteral("   ") + nom
      << QStringLiteral("   Dossier préparé le ") + date << egal << QString()
      << QStringLiteral("CE QUE CONTIENT CE DOSSIER") << QStringLiteral("   Toutes vos données au ") + date + QStringLiteral(" :")
      << QStringLiteral("     · ") + n_cli
      << QStringLiteral("     · ") + n_doc
      << QStringLiteral("     · vos réglages, vos taxes, votre logo, votre catalogue") << QString()
      << QStringLiteral("   Gardez ce dossier au complet. Ne renommez rien, ne déplacez")
      << QStringLiteral("   aucun fichier à l'intérieur.") << QString() << tiret << QStringLiteral("AVANT DE COMMENCER")
      << tiret << QStringLiteral("   [ ] Copiez ce dossier sur une clé USB ou un disque externe.")
      << QStringLiteral("   [ ] Ne vous débarrassez pas du vieil ordinateur tout de suite.")
      << QStringLiteral("       Gardez-le intact jusqu'à ce que tout soit vérifié sur le")
      << QStringLiteral("       nouveau. C'est votre filet.") << QString() << QString() << tiret
      << QStringLiteral("SUR LE NOUVEL ORDINATEUR — 6 ÉTAPES") << tiret << QString()
      << QStringLiteral("ÉTAPE 1 — Installer Zelo") << QStringLiteral("   Lancez le fichier d'installation de Zelo.")
      << QStringLiteral("   Vous ne l'avez plus? Écrivez-nous, on vous le renvoie.")
      << QStringLiteral("   ➜ À la fin, l'icône Zelo apparaît sur le Bureau.") << QString()
      << QStringLiteral("ÉTAPE 2 — Brancher votre clé USB")
      << QStringLiteral("   Copiez le dossier « Demenagement Zelo … » sur le Bureau du")
      << QStringLiteral("   nouvel ordinateur. Travailler depuis le disque plutôt que")
      << QStringLiteral("   depuis la clé évite les mauvaises surprises.") << QStringLiteral("   ➜ Le dossier est sur le Bureau.")
      << QString() << QStringLiteral("ÉTAPE 3 — Démarrer Zelo")
      << QStringLiteral("   Double-cliquez l'icône. Comme c'est un ordinateur neuf, le")
      << QStringLiteral("   logiciel vous demande si vous avez déjà des données Zelo.")
      << QStringLiteral("   ➜ Choisissez « J'ai déjà des données Zelo — les reprendre")
      << QStringLiteral("     d'une sauvegarde… ».") << QString()
      << QStringLiteral("   Attention : ne choisissez pas « Première fois avec Zelo ».")
      << QStringLiteral("   Vous repartiriez à zéro, et il faudrait recommencer.") << QString()
      << QStringLiteral("ÉTAPE 4 — Pointer vos données") << QStringLiteral("   Le logiciel vous demande où est la sauvegarde.")
      << QStringLiteral("   Pointez le dossier « Demenagement Zelo … » du Bureau.")
      << QStringLiteral("   ➜ Il vous annonce combien de documents il a trouvés.")
      << QStringLiteral("      Le décompte doit correspondre : ") + n_doc + QStringLiteral(".")
      << QString() << QStringLiteral("ÉTAPE 5 — Vérifier (ne sautez pas cette étape)")
      << QStringLiteral("   [ ] Vos clients sont là (onglet Clients)")
      << QStringLiteral("   [ ] Vos factures sont là, avec les bons montants")
      << QStringLiteral("   [ ] Ouvrez une facture au hasard et imprimez-la :")
      << QStringLiteral("       votre nom, votre adresse et votre logo doivent paraître")
      << QStringLiteral("   [ ] ⚙ Paramètres → Taxes : vos taux sont les bons")
      << QStringLiteral("   [ ] ⚙ Paramètres → Sauvegarde : repointez votre dossier de")
      << QStringLiteral("       sauvegarde (le chemin de l'ancien ordinateur n'existe")
      << QStringLiteral("       plus sur celui-ci)") << QString() << QStringLiteral("ÉTAPE 6 — Fermer l'ancien poste")
      << QStringLiteral("   Une fois que tout est vérifié :")
      << QStringLiteral("   [ ] Ne facturez plus jamais depuis l'ancien ordinateur.")
      << QStringLiteral("       Deux ordinateurs qui facturent en parallèle, c'est deux")
      << QStringLiteral("       factures qui portent le même numéro — un problème avec")
      << QStringLiteral("       Revenu Québec.") << QStringLiteral("   [ ] Si vous donnez ou jetez le vieux poste : utilisez l'outil")
      << QStringLiteral("       de nettoyage (⚙ Paramètres → Déménagement et")
      << QStringLiteral("       désinstallation) pour effacer vos données. Vos")
      << QStringLiteral("       SAUVEGARDES, elles, se conservent 6 ans.") << QString() << tiret
      << QStringLiteral("SI QUELQUE CHOSE ACCROCHE") << tiret
      << QStringLiteral("   Arrêtez-vous là. Votre ancien ordinateur a encore tout.")
      << QStringLiteral("   Écrivez-nous : ") + QString::fromLatin1(COURRIEL_SOUTIEN)
      << QStringLiteral("   Ou depuis le logiciel : bouton « ✉ Un problème? » en haut à") << QStringLiteral("   droite.")
      << QString() << QStringLiteral("   Pas d'Internet sur le nouveau poste? Ce n'est pas un problème :")
      << QStringLiteral("   Zelo fonctionne entièrement hors ligne.") << QString() << egal
      << QStringLiteral("   Zelo Zodudovaziv · Varnel Technologie") << egal;
    // The join puts line ends between the lines only; the one added after it closes the last line.
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// ------------------------------------------------------------ wipe

void DialogueParametres::_inventaire_menage(bool silencieux) {
    // Builds one summary per target and uses it twice: in the label under the matching box and,
    // unless silencieux is set, in a message box. It only reads the disk, so it can be repeated
    // freely, and each run brings the labels up to date.
    QStringList lignes;
    for (const auto& [cle, dossier] : moteur::desinstallation::cibles_menage(conn())) {
        const EtatCible e = etat_cible(dossier);
        QString ligne;
        // A missing folder gets a sentence of its own instead of a count of zero files, so the
        // user sees that there is nothing at that path.
        if (!e.inventaire.existe) {
            ligne = tr("📁 %1\n     (ce dossier n'existe pas — rien à effacer)").arg(QString::fromStdString(e.inventaire.chemin));
        } else {
            ligne = resume_cible(QStringLiteral("📁"), e);
        }
        // The label is found by key and not by position; a target without a label still appears in
        // the message box.
        for (const auto& [k, label] : _explications) {
            if (k == cle) label->setText(ligne);
        }
        lignes << ligne;
    }
    // The labels are filled by now, which is all that the building of the page needs.
    if (silencieux) return;
    const QString date = derniere_reussie(conn());
    // The inventory is where the user weighs the wipe, so the state of the backups is given with
    // it: either the date of the last good one or the advice to make one first.
    const QString note = date.isEmpty() ? tr("\n\n❗ Aucune sauvegarde réussie n'est enregistrée. Faites-en une avant "
                                             "d'effacer quoi que ce soit.")
                                         : tr("\n\nDernière sauvegarde réussie : %1").arg(date);
    information(this, tr("Ce qui sera effacé"),
                tr("Voici exactement ce que le ménage touche, selon vos cases :\n\n") + lignes.join(QStringLiteral("\n\n")) +
                    note);
}

void DialogueParametres::_derniere_copie() {
    // Makes a full backup in a folder the user picks, and remembers that folder so that
    // _desinstaller can check it against what it is about to erase.
    if (refuse_en_consultation(this, conn(), tr("Copie"))) return;
    const QString choisi =
        demandes().dossier(this, tr("Dossier de la copie (choisissez hors des éléments à effacer — ex. clé USB)"), QString());
    // Cancelled: an earlier copy made from this dialog stays the one remembered.
    if (choisi.isEmpty()) return;
    std::vector<fs::path> cibles;
    // All the targets are taken, whatever the boxes say now, because a box can still be ticked
    // after the copy is made. The wipe's own check later looks only at the targets really chosen.
    for (const auto& c : moteur::desinstallation::cibles_menage(conn())) cibles.push_back(c.second);
    if (moteur::desinstallation::dans_une_cible(choisi.toStdString(), cibles)) {
        avertissement(this, tr("Copie"),
                      tr("Ce dossier fait partie de ce que le ménage peut effacer : la copie partirait avec le reste.\n\n"
                         "Choisissez un autre endroit — une clé USB, par exemple."));
        return;
    }
    // Declared outside the lambda, which fills it by reference, because the closing message needs
    // its counts and file names.
    moteur::sauvegarde::ResultatSauvegarde r;
    try {
        style::Patience(this, tr("Copie de vos données en cours — un instant…")).executer([&] {
            r = moteur::sauvegarde::sauvegarder_tout(conn(), choisi.toStdString());
        });
    } catch (const std::exception& e) {
        // Ends a transaction that the failed copy may have left open, before the warning waits for
        // the user.
        if (conn().transaction_ouverte()) conn().rollback();
        avertissement(this, tr("Copie"), texte_echec(e));
        return;
    }
    // Set only after the copy has succeeded, so a failed attempt does not replace the folder of an
    // earlier good one. Only the latest folder is kept.
    _dossier_derniere_copie = choisi;
    // Only the file names are shown, as the user has just chosen the folder.
    information(this, tr("Copie faite"),
                tr("Copie vérifiée : %1.\n%2\n%3")
                    .arg(decompte_en_phrase(r.documents), QString::fromStdString(r.donnees.filename().string()),
                         QString::fromStdString(r.configuration.filename().string())));
}

// Passes a series of gates, each of which can end the run with nothing erased: consultation, the
// choice of targets, the place of the last copy, a summary to confirm and a typed word. Nothing is
// deleted from the targets here: the function writes a script, starts it and closes the program,
// and the script does the erasing afterwards. A new check therefore has to come before
// lancer_script.
void DialogueParametres::_desinstaller() {
    // Another run holds the company: its files are not this run's to erase.
    if (conn().consultation()) {
        avertissement(this, tr("Désinstallation"),
                      QString::fromStdString(conn().motif_consultation()) +
                          tr("\n\nRien n'a été effacé : les données s'effacent depuis le poste qui a la compagnie "
                             "ouverte, une fois Zelo fermé partout ailleurs."));
        return;
    }
    // Used by position below: 0 for the data, 1 for the PDFs, 2 for the backups. A change of order
    // in cibles_menage would make a box erase another target.
    const auto cibles = moteur::desinstallation::cibles_menage(conn());
    std::vector<fs::path> liste;
    if (d_donnees->isChecked()) liste.push_back(cibles[0].second);
    if (d_pdf->isChecked()) liste.push_back(cibles[1].second);
    // The backups need a confirmation of their own before they join the list, on top of the one
    // that covers the whole wipe.
    if (d_sauv->isChecked()) {
        Boite b;
        b.parent = this;
        b.icone = QMessageBox::Warning;
        b.titre = tr("Sauvegardes");
        b.texte = tr("Vous vous apprêtez à détruire aussi vos sauvegardes.\nRevenu Québec exige 6 ans de conservation. "
                     "Continuer quand même?");
        b.boutons = {BoutonBoite::nomme(QMessageBox::Yes, tr("Effacer aussi les sauvegardes")),
                     BoutonBoite::nomme(QMessageBox::No, tr("Garder les sauvegardes"))};
        // Any answer but the first button ends the whole run here, with nothing erased.
        if (demandes().boite(b) != 0) return;
        liste.push_back(cibles[2].second);
    }
    // With no box ticked there is nothing to confirm, so it stops without a message.
    if (liste.empty()) return;
    // A safety copy made from this page must not go with what it protects.
    if (!_dossier_derniere_copie.isEmpty() &&
        moteur::desinstallation::dans_une_cible(_dossier_derniere_copie.toStdString(), liste)) {
        avertissement(this, tr("Dernière vérification"),
                      tr("Votre dernière copie de secours est dans un dossier que le ménage efface :\n%1\n\nDéplacez-la "
                         "ailleurs (une clé USB, par exemple), puis recommencez.")
                          .arg(_dossier_derniere_copie));
        return;
    }
    QStringList lignes;
    for (const fs::path& d : liste) {
        // Measured again now, for the chosen targets only, since files may have come or gone after
        // the page was built.
        lignes << resume_cible(QStringLiteral("•"), etat_cible(d));
    }
    const QString date = derniere_reussie(conn());
    const QString note = date.isEmpty() ? tr("❗ Aucune sauvegarde réussie enregistrée.")
                                        : tr("Dernière sauvegarde réussie : %1").arg(date);
    Boite b;
    b.parent = this;
    b.icone = QMessageBox::Warning;
    b.titre = tr("Dernière vérification");
    b.texte = tr("Ceci va effacer, pour de bon :\n\n") + lignes.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + note +
              tr("\n\nContinuer?");
    b.boutons = {BoutonBoite::nomme(QMessageBox::Yes, tr("Continuer")), BoutonBoite::nomme(QMessageBox::No, tr("Annuler"))};
    // An index into boutons: 1 is "Annuler", so the default button of this box is the one that
    // erases nothing.
    b.defaut = 1;
    if (demandes().boite(b) != 0) return;
    const auto mot = demandes().saisir_texte(this, tr("Confirmation finale"), tr("Irréversible. Tapez SUPPRIMER pour confirmer :"));
    // A cancelled entry has no value and stops the run like a wrong word. Spaces around the word
    // and its case do not count: " supprimer " is accepted, "SUPPRIME" is not.
    if (!mot || mot->trimmed().toUpper() != QStringLiteral("SUPPRIMER")) return;

    fs::path script;
    try {
        // The script receives exactly the confirmed list, along with the path of the running
        // program for the uninstall part. A failure at this point has erased nothing, so the
        // message can say so and the program stays open.
        script = moteur::desinstallation::generer_script(liste,
                                                         fs::path(QCoreApplication::applicationFilePath().toStdString()));
    } catch (const moteur::Erreur& e) {
        avertissement(this, tr("Désinstallation"),
                      QString::fromUtf8(e.what()) + tr("\n\nRien n'a été effacé : le logiciel reste ouvert."));
        return;
    }
    // Shown before the launch, because once the script has started the program quits without
    // another message.
    information(this, tr("Désinstallation"),
                tr("Le logiciel va se fermer; l'effacement se termine tout seul dans quelques secondes."));
    if (!moteur::desinstallation::lancer_script(script)) {
        // Nothing started: the program stays exactly as it was, and its next
        // closing makes its usual backup.
        std::error_code ignore;
        // Clears away the script that did not start, then its folder, which remove deletes only if
        // it is empty; hence the order. Errors are ignored, as a leftover file does not change
        // what the user is told.
        fs::remove(script, ignore);
        fs::remove(script.parent_path(), ignore);
        avertissement(this, tr("Désinstallation"),
                      tr("L'effacement n'a pas pu démarrer : rien n'a été effacé. Le logiciel reste ouvert."));
        return;
    }
    // The script waits for the program to end: no backup of what it wipes.
    qApp->setProperty("desinstallation", true);
    // The property is set before this call, so the code that runs while the program closes already
    // finds it.
    QCoreApplication::quit();
}

}  // namespace app::parametres
