// The "Sauvegarde" page: when backups are made and the two places they go
// to, with the live two-copies status, the cloud question, the shortcut and
// folder buttons, and its three actions: store the settings (offering to move
// the older backups), back up now, and test a restore.

#include "dialogue_parametres.h"

#include "app/aide/aide.h"
#include "app/commun/libelles.h"
#include "app/commun/consultation.h"
#include "app/commun/consultation_fichiers.h"
#include "app/commun/action.h"
#include "app/commun/decompte.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/largeur_ligne.h"
#include "app/commun/pluriel.h"
#include "app/commun/style.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/demarrage/poste.h"
#include "moteur/demarrage/raccourcis.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <system_error>

namespace app::parametres {


namespace {

// All in small print (style::NOTE), added where they are set.
constexpr char STYLE_EXPLICATION[] = "color:#334155;border-left:3px solid #CBD5E1;padding-left:8px";
constexpr char STYLE_CONSEIL[] = "color:#334155;border-left:3px solid #2E8B6F;padding-left:8px;margin-top:6px";
// The colour _maj_deux_copies starts from; its last case alone switches to the green.
constexpr char STYLE_ROUGE[] = "color:#B42318;font-weight:600";
constexpr char STYLE_VERT[] = "color:#166534";

// Joins one of the sheets above to the small font. The constants end without a semicolon, so one
// is put between the two: "color:#166534" becomes "color:#166534;" followed by the font rule.
QString en_petit(const char* feuille) { return QString::fromLatin1(feuille) + ';' + style::police(style::NOTE); }

// The text is read as rich text, so a caller that inserts a path or a name has to escape it first.
// The callers here pass fixed sentences.
QLabel* bloc(const QString& texte, const char* style) {
    auto* l = new QLabel(texte);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    l->setStyleSheet(en_petit(style));
    // The text wraps to the page's width instead of widening the page.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

// A wrapped text on a row of its own across the page: in the field column the
// form gives it the height of its preferred width, leaving big empty bands.
void ligne_entiere(QFormLayout* f, QLabel* texte) { f->addRow(texte); }

// A folder as text, for comparing two places: slashes, no trailing one,
// lower case.
QString forme_comparable(QString dossier) {
    // Turns "D:\Zelo\" into "d:/zelo", so it equals "D:/Zelo". The backslashes go first, or a
    // trailing one would escape the loop below.
    dossier.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (dossier.endsWith(QLatin1Char('/'))) dossier.chop(1);
    // The comparison stays on the text and asks nothing of the disk: two different paths that lead
    // to one folder count as different.
    return dossier.toLower();
}

// The first place as shown; an empty field means the default destination,
// as at closing.
std::filesystem::path premier_endroit(const QLineEdit* champ) {
    // Spaces around the path are dropped, so a field holding nothing but spaces also means the
    // default destination.
    const QString texte = champ->text().trimmed();
    return texte.isEmpty() ? moteur::chemins::destination_sauvegarde_defaut() : std::filesystem::path(texte.toStdString());
}

// The sentence of a first place this computer does not have (a Windows
// path, a bare name, another computer's folder, a medium that is away),
// or nothing: such a place is never made, wherever the program runs.
std::optional<QString> premier_endroit_refuse(const std::filesystem::path& d) {
    // The engine answers by throwing, and this turns the answer into a value: nothing when the
    // place is accepted, the sentence to show when it is refused. Exceptions of another type pass
    // through to the caller.
    try {
        moteur::sauvegarde::exiger_premier_endroit(d);
        return std::nullopt;
    } catch (const moteur::ErreurValidation& e) {
        return QString::fromUtf8(e.what());
    }
}

// The stretch of 1 gives the spare width to the field, and the button keeps its own size.
QHBoxLayout* ligne_dossier(QLineEdit* champ, QPushButton* parcourir) {
    auto* l = new QHBoxLayout;
    l->addWidget(champ, 1);
    l->addWidget(parcourir);
    return l;
}

// A clock the last run found far from the copies' history, under the last
// backup's line.
QString avis_horloge(const std::string& avis) {
    // The line break and the sign are part of the result, so callers can append it directly; an
    // empty notice adds nothing, not even a blank line.
    return avis.empty() ? QString() : QStringLiteral("\n⚠ ") + QString::fromStdString(avis);
}

}  // namespace

// Builds the page from top to bottom. Stored values are put into the widgets before their signals
// are connected, so opening the page writes nothing; the status label is filled by one explicit
// call.
QWidget* DialogueParametres::_onglet_sauvegarde() {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    const moteur::sauvegarde::Reglages r = moteur::sauvegarde::lire_reglages(conn());

    mode = new QComboBox;
    mode->setObjectName(QStringLiteral("mode"));
    // The data of the items are the engine's own mode strings, the ones reglages_affiches hands
    // back for storage. The visible wording can change without touching what is stored.
    mode->addItem(tr("Automatique à la fermeture"), QString::fromLatin1(moteur::sauvegarde::MODE_AUTO));
    mode->addItem(tr("Demander à la fermeture"), QString::fromLatin1(moteur::sauvegarde::MODE_DEMANDER));
    mode->addItem(tr("Jamais (déconseillé)"), QString::fromLatin1(moteur::sauvegarde::MODE_JAMAIS));
    // A mode that matches no item gives -1, and the menu then shows the first one, automatic.
    mode->setCurrentIndex(std::max(0, mode->findData(QString::fromStdString(r.mode_effectif()))));

    // Filled from premier_endroit() and not from the raw setting, so the user sees the default
    // folder written out while no place has been stored.
    dossier = new QLineEdit(QString::fromStdString(r.premier_endroit().string()));
    dossier->setObjectName(QStringLiteral("dossier"));
    auto* parcourir1 = new QPushButton(tr("&Parcourir…"));
    parcourir1->setObjectName(QStringLiteral("b_parcourir"));
    parcourir1->setAccessibleName(tr("Parcourir — dossier de sauvegarde"));
    // Here the raw setting is shown: an empty second place leaves the field empty, and the
    // placeholder explains what is expected.
    dossier2 = new QLineEdit(QString::fromStdString(r.dossier2));
    dossier2->setObjectName(QStringLiteral("dossier2"));
    dossier2->setPlaceholderText(tr("Obligatoire en pratique — clé USB, disque externe, autre poste ou nuage"));
    largeur_ligne::indication_au_besoin(dossier2, tr("clé USB, disque externe ou nuage"));
    auto* parcourir2 = new QPushButton(tr("Parcour&ir…"));
    parcourir2->setObjectName(QStringLiteral("b_parcourir2"));
    parcourir2->setAccessibleName(tr("Parcourir — 2e endroit"));
    connect(parcourir1, &QPushButton::clicked, this, garde([this] { _choisir_dossier(); }));
    connect(parcourir2, &QPushButton::clicked, this, garde([this] { _choisir_dossier2(); }));

    f->addRow(tr("À la fermeture"), mode);
    f->addRow(tr("1er endroit (sur ce PC)"), ligne_dossier(dossier, parcourir1));
    f->addRow(tr("2e endroit (à l'extérieur)"), ligne_dossier(dossier2, parcourir2));
    ligne_entiere(f,
                  bloc(tr("<b>Pourquoi deux endroits, et pourquoi l'un dehors.</b><br>Le 1er est sur votre disque : parfait "
                          "pour revenir en arrière après une fausse manœuvre, inutile si le disque meurt ou si on vous vole "
                          "l'ordinateur — la copie part avec l'original.<br>Le 2e doit donc être <b>ailleurs</b> : une clé "
                          "USB, un disque externe, un autre ordinateur, ou votre nuage. N'importe quoi fait l'affaire, en "
                          "autant que ce ne soit pas dans la même boîte."),
                       STYLE_EXPLICATION));
    // Created before the two connections below, because _maj_deux_copies writes into it at each
    // call.
    lbl_deux = new QLabel;
    lbl_deux->setObjectName(QStringLiteral("lbl_deux"));
    lbl_deux->setWordWrap(true);
    lbl_deux->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ligne_entiere(f, lbl_deux);
    // textChanged is also emitted by setText, so a folder picked through a browse button refreshes
    // the status like a typed one, with no call of its own.
    connect(dossier2, &QLineEdit::textChanged, this, garde([this] { _maj_deux_copies(); }));
    connect(dossier, &QLineEdit::textChanged, this, garde([this] { _maj_deux_copies(); }));
    // The fields received their text before the connections existed, so the first status has to be
    // asked for here.
    _maj_deux_copies();

    f->addRow(libelles::paragraphe(tr("Si la clé est débranchée, on sauvegarde quand même au premier endroit — et "
                                      "aux deux dès qu'elle revient. Aucune erreur, aucun drame.")));
    f->addRow(libelles::paragraphe(tr("Chaque sauvegarde produit deux fichiers : vos données (donnees_*.db, "
                                      "vérifiée) et votre paramétrage (configuration_*.json) — indépendants.")));
    f->addRow(new QLabel);
    auto* question_nuage = new QLabel(tr("<b>Avez-vous une sauvegarde infonuagique indépendante?</b>"));
    question_nuage->setTextFormat(Qt::RichText);
    f->addRow(question_nuage);

    // Stored as it is chosen.
    cb_infonuagique = consultation::ecrit(new QComboBox);
    cb_infonuagique->setObjectName(QStringLiteral("cb_infonuagique"));
    cb_infonuagique->setAccessibleName(tr("Avez-vous une sauvegarde infonuagique indépendante?"));
    // First in the menu, so it is what shows when no answer has been stored. The strings given as
    // data are what is stored: changing one would make answers already given unrecognised.
    cb_infonuagique->addItem(tr("Je ne sais pas"), QStringLiteral("inconnu"));
    cb_infonuagique->addItem(tr("Oui — un service de sauvegarde gardé à part"), QStringLiteral("oui"));
    cb_infonuagique->addItem(tr("Non"), QStringLiteral("non"));
    cb_infonuagique->addItem(tr("J'ai seulement un nuage qui synchronise (Dropbox, Nextcloud…)"), QStringLiteral("synchro"));
    // This setting is a bare JSON string, written that way by _sauver_infonuagique, and not an
    // object like the printing settings.
    const moteur::Json nuage = moteur::config::lire(conn(), "infonuagique");
    if (nuage.is_string()) {
        const int i = cb_infonuagique->findData(QString::fromStdString(nuage.get<std::string>()));
        // An unknown answer leaves the menu on "Je ne sais pas" instead of clearing the choice
        // with -1.
        if (i >= 0) cb_infonuagique->setCurrentIndex(i);
    }
    // Connected after the stored answer is selected, or opening the page would write that answer
    // back.
    connect(cb_infonuagique, &QComboBox::currentIndexChanged, this, garde([this] { _sauver_infonuagique(); }));
    f->addRow(QString(), cb_infonuagique);
    ligne_entiere(f,
                  bloc(tr("<i>C'est quoi, « indépendante »?</i> Un service qui conserve <b>plusieurs versions datées</b> de "
                          "vos fichiers, hors de votre ordinateur, et que vous pouvez remonter dans le temps : la version "
                          "d'hier, de la semaine passée, du mois dernier.<br>Ce n'est <b>pas</b> la même chose qu'un nuage "
                          "ordinaire, qui <b>synchronise</b> : lui, il copie fidèlement ce qui change — y compris une "
                          "version abîmée par un rançongiciel, ou un dossier que vous venez d'effacer par erreur. Vos deux "
                          "copies deviennent mauvaises en même temps.<br><b>La question à se poser :</b> « si mes fichiers "
                          "étaient abîmés ce matin, pourrais-je récupérer ceux d'hier? » Si la réponse n'est pas un oui "
                          "franc, vous n'avez pas de sauvegarde indépendante."),
                       STYLE_EXPLICATION));
    ligne_entiere(f,
                  bloc(tr("<b>Vous voulez une vraie sauvegarde infonuagique?</b><br>Un service de sauvegarde garde des "
                          "versions <b>indépendantes</b> — celle d'hier, de la semaine passée — et vous laisse revenir avant "
                          "un dégât. Un nuage ordinaire, lui, synchronise : si un rançongiciel chiffre vos fichiers, la "
                          "version abîmée se copie par-dessus la bonne.<br>Parlez-en à votre technicien informatique, ou "
                          "<b>communiquez avec nous</b> : c'est notre métier."),
                       STYLE_CONSEIL));

    auto* actions = new QHBoxLayout;
    // The page's one primary action is its "Enregistrer".
    auto* maintenant = consultation::relier(new QPushButton(tr("&Sauvegarder maintenant")), &QPushButton::clicked, this,
                                            [this] { _sauver_maintenant(); });
    maintenant->setObjectName(QStringLiteral("b_sauver_maintenant"));
    // Both write in the program's own places, refused in a consultation.
    auto* tester = consultation::relier(new QPushButton(tr("🧪 &Tester ma sauvegarde")), &QPushButton::clicked, this,
                                        [this] { _tester_sauvegarde(); });
    tester->setObjectName(QStringLiteral("b_tester"));
    // Connected further down through garde alone, without consultation::relier: opening the folder
    // stays possible in a consultation, and the method itself then skips creating it.
    auto* ouvrir = new QPushButton(tr("📂 &Ouvrir le dossier"));
    ouvrir->setObjectName(QStringLiteral("b_ouvrir_dossier"));
    auto* raccourci = consultation::relier(new QPushButton(tr("📌 Raccourci sur le &Bureau")), &QPushButton::clicked,
                                           this, [this] { _raccourci_bureau(); });
    raccourci->setObjectName(QStringLiteral("b_raccourci"));
    raccourci->setToolTip(tr("Un raccourci vers votre dossier Zelo — vos sauvegardes restent au chaud, mais elles sont à "
                             "un clic"));
    connect(ouvrir, &QPushButton::clicked, this, garde([this] { _ouvrir_dossier_sauvegarde(); }));
    // Two rows of two: the page keeps within a modest window.
    auto* actions2 = new QHBoxLayout;
    for (QPushButton* b : {maintenant, tester}) actions->addWidget(b);
    actions->addWidget(aide::bouton_info("sauvegarde", this));
    for (QPushButton* b : {ouvrir, raccourci}) actions2->addWidget(b);
    actions->addStretch(1);
    actions2->addStretch(1);
    // The empty label puts the buttons in the field column, lined up under the fields above.
    f->addRow(QString(), actions);
    f->addRow(QString(), actions2);

    // An empty string means that no backup has succeeded yet, and it is shown as "jamais" rather
    // than given to moment_lisible.
    const std::string derniere = moteur::sauvegarde::derniere_reussie(conn());
    // _sauver_maintenant rewrites this label after a backup, with the same clock notice at its
    // end, so the two texts should be kept alike.
    _lbl_derniere = new QLabel(tr("Dernière sauvegarde : %1")
                                   .arg(derniere.empty() ? tr("jamais")
                                                         : QString::fromStdString(moteur::horloge::moment_lisible(derniere))) +
                               avis_horloge(moteur::sauvegarde::horloge_douteuse(conn())));
    _lbl_derniere->setObjectName(QStringLiteral("_lbl_derniere"));
    _lbl_derniere->setWordWrap(true);
    _lbl_derniere->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ligne_entiere(f, _lbl_derniere);
    // The footer and the watcher share _sauver_reglages. It returns false when the user's choices
    // were refused or could not be written, so neither may take its call for a success.
    pied_page(QStringLiteral("sauvegarde"), [this] { return _sauver_reglages(); }, _lbl_sauvegarde);
    surveiller(QStringLiteral("sauvegarde"), {mode, dossier, dossier2}, [this] { return _sauver_reglages(); });
    return page;
}

// Picks one message out of four cases, tested in order: a place that cannot be found, a place not
// filled in, twice the same folder, then two distinct places. The order matters: two fields naming
// the same absent folder are reported as not found, not as identical.
void DialogueParametres::_maj_deux_copies() {
    const QString d1 = dossier->text().trimmed();
    const QString d2 = dossier2->text().trimmed();
    // A place this computer does not have (a company restored from another
    // one) receives no copy: said in red, in place of any word on the pair.
    QStringList introuvables;
    // An empty field is not looked up here; it is left to the case of the missing place below.
    if (!d1.isEmpty() && moteur::sauvegarde::endroit_introuvable(d1.toStdString())) {
        introuvables << tr("⚠ Le 1er endroit n'existe pas sur cet ordinateur : aucune copie n'y sera écrite. "
                           "Choisissez-en un autre (Parcourir…).");
    }
    // Tested apart from the first place and not as an alternative, so both sentences can appear,
    // one per line.
    if (!d2.isEmpty() && moteur::sauvegarde::endroit_introuvable(d2.toStdString())) {
        introuvables << tr("⚠ Le 2e endroit est introuvable sur cet ordinateur (clé débranchée, ou dossier d'un autre "
                           "ordinateur) : aucune copie n'y sera écrite.");
    }
    QString texte;
    // Red unless the last case is reached, so a warning added later is red without further care.
    const char* style = STYLE_ROUGE;
    if (!introuvables.isEmpty()) {
        texte = introuvables.join(QLatin1Char('\n'));
    } else if (d1.isEmpty() || d2.isEmpty()) {
        texte = tr("⚠ Une seule copie. Un vol, un feu, un disque qui lâche — et tout part avec.\nAjoutez un 2e endroit : "
                   "une clé USB, un disque externe, un autre ordinateur ou votre nuage. Deux copies ne disparaissent "
                   "presque jamais le même jour.");
    } else if (forme_comparable(d1) == forme_comparable(d2)) {
        texte = tr("⚠ Les deux endroits sont le même dossier. Une seule copie ne protège ni du vol, ni du feu, ni d'un "
                   "disque qui lâche.");
    } else {
        style = STYLE_VERT;
        texte = tr("✅ Deux copies, à deux endroits. C'est ce qu'il faut.");
        // The test concerns the second place alone, and the advice is added to the green message:
        // a synchronised folder still counts as a second copy.
        if (moteur::poste::dossier_synchronise(std::optional<std::string>(d2.toStdString()))) {
            texte += tr("\n💡 Votre 2e endroit est dans le nuage — bon réflexe : vos fichiers sont ailleurs.\n   ⚠ Sachez "
                        "toutefois qu'un nuage synchronise : si un rançongiciel chiffre vos\n   fichiers, la version "
                        "abîmée se copie par-dessus la bonne. Un vrai logiciel\n   de sauvegarde garde des versions "
                        "indépendantes (hier, la semaine passée)\n   et permet de revenir avant le dégât. Parlez-nous-en "
                        "si ça vous intéresse.");
        }
    }
    lbl_deux->setText(texte);
    // The sheet is set again with each text, since the colour follows the case: a label that was
    // green must turn red when the second field is emptied.
    lbl_deux->setStyleSheet(en_petit(style));
}

void DialogueParametres::_sauver_infonuagique() {
    // Takes the item's data, for example "synchro", and not its visible sentence, so the stored
    // answer does not depend on the wording or the language.
    const std::string valeur = cb_infonuagique->currentData().toString().toStdString();
    agir(this, conn(), tr("Sauvegarde"), [&] { moteur::config::ecrire(conn(), "infonuagique", valeur); });
}

void DialogueParametres::_choisir_dossier() {
    // The dialogue opens on the folder now in the field. An empty answer means it was cancelled,
    // and the field keeps its text.
    const QString choisi = demandes().dossier(this, tr("Dossier de sauvegarde"), dossier->text());
    if (choisi.isEmpty()) return;
    // This changes the field, which refreshes the two-copies status through textChanged. The
    // method stores nothing itself; _sauver_reglages and _sauver_maintenant write what the fields
    // show.
    dossier->setText(choisi);
    _commenter_nuage(choisi);
}

void DialogueParametres::_choisir_dossier2() {
    // With no second place yet, the dialogue starts from the first one, so the user does not begin
    // from an empty path.
    const QString depart = dossier2->text().isEmpty() ? dossier->text() : dossier2->text();
    const QString choisi = demandes().dossier(this, tr("2e endroit (clé USB)"), depart);
    if (choisi.isEmpty()) return;
    dossier2->setText(choisi);
    _commenter_nuage(choisi);
}

// Called by both browse methods after the field is filled. A folder not recognised as synchronised
// gives no service and so no message; a path typed by hand does not pass through here.
void DialogueParametres::_commenter_nuage(const QString& choisi) {
    const auto service = moteur::poste::dossier_synchronise(std::optional<std::string>(choisi.toStdString()));
    if (!service) return;
    information(this, tr("Sauvegarde dans le nuage"), QString::fromStdString(moteur::poste::message_nuage(*service, true)));
}

void DialogueParametres::_raccourci_bureau() {
    // Comes before the call that creates the shortcut, so that a consultation puts nothing on the
    // Desktop.
    if (refuse_en_consultation(this, conn(), tr("Raccourci"))) return;
    const auto raccourci = moteur::raccourcis::creer_raccourci_bureau();
    if (raccourci) {
        // stem() drops the extension: a shortcut file named "Zelo.lnk" is announced as "Zelo".
        information(this, tr("Raccourci"),
                    tr("« %1 » est sur votre Bureau — il ouvre votre dossier Zelo (factures, rapports, sauvegardes).\n\nLe "
                       "supprimer ne supprime aucune donnée : c'est juste une porte.")
                        .arg(QString::fromStdString(raccourci->stem().string())));
    } else {
        information(this, tr("Raccourci"),
                    tr("Impossible de créer le raccourci ici.\n\nVous pouvez le faire à la main : dans le gestionnaire "
                       "de fichiers, glissez le dossier sur votre Bureau en tenant Ctrl + Maj (un lien, pas une copie)."));
    }
}

void DialogueParametres::_ouvrir_dossier_sauvegarde() {
    // Uses the field as it stands, saved or not, so the folder opened is the one the user sees on
    // the page.
    const std::filesystem::path d = premier_endroit(dossier);
    // Has to precede the creation below: otherwise the path of a disk that is away could be made
    // as an ordinary folder on this computer.
    if (const auto refus = premier_endroit_refuse(d)) {
        avertissement(this, tr("Ouvrir"), *refus);
        return;
    }
    // Receives the code of a system error thrown while creating the folder, so the refusal is
    // worded in one place, after the try. When nothing is thrown it stays at zero and the test
    // below lets the method go on.
    std::error_code ec;
    try {
        // A consultation opens the place as it stands, and makes nothing.
        if (!conn().consultation()) moteur::plateforme::creer_dossier_prive(d);
    } catch (const std::system_error& e) {
        ec = e.code();
    }
    if (ec) {
        avertissement(this, tr("Ouvrir"), QString::fromStdString(moteur::plateforme::raison_en_francais(ec)));
        return;
    }
    // fromLocalFile builds the file address from a plain path; passing the path as a URL would
    // misread characters such as "#".
    if (!demandes().ouvrir_url(QUrl::fromLocalFile(QString::fromStdString(d.string())))) {
        avertissement(this, tr("Ouvrir"), tr("Impossible d'ouvrir ce dossier."));
    }
}

// ------------------------------------------------------------ actions

namespace {

// Each notice of the engine on a paragraph of its own.
QString avis_en_texte(const std::vector<std::string>& avis) {
    // The separator comes before each notice, so the result can be added to the end of a report;
    // with no notice the report is unchanged.
    QString r;
    for (const std::string& a : avis) r += QStringLiteral("\n\n⚠ ") + QString::fromStdString(a);
    return r;
}

// The values are given by position: mode, first place, second place. An emptied first field is
// stored as empty and not as the default path, which premier_endroit works out when a place is
// needed.
moteur::sauvegarde::Reglages reglages_affiches(const QComboBox* mode, const QLineEdit* dossier, const QLineEdit* dossier2) {
    return {mode->currentData().toString().toStdString(), dossier->text().trimmed().toStdString(),
            dossier2->text().trimmed().toStdString()};
}

}  // namespace

// Checks the new place, creates it, offers to move the older backups, then writes the settings.
// Writing comes last on purpose for the order of failures: a refusal, a folder that cannot be made
// or a failed move returns false with the former place still stored.
bool DialogueParametres::_sauver_reglages() {
    // Refused before any folder is made or any copy moved: the places and
    // their copies are the holder's.
    if (refuse_en_consultation(this, conn(), tr("Sauvegarde"))) return false;
    // The place to create and to move to is the default destination when the field is empty,
    // although the setting itself will be stored empty.
    const std::filesystem::path nouveau = premier_endroit(dossier);
    // Where the backups went so far: the place stored, or the default one
    // while none is, which holds the copies of every closing until then.
    const std::string ancien = moteur::sauvegarde::lire_reglages(conn()).premier_endroit().string();
    // Tested before the folder is made, because making it would give this computer a place it does
    // not have.
    if (const auto refus = premier_endroit_refuse(nouveau)) {
        avertissement(this, tr("Dossier"), *refus);
        return false;
    }
    std::error_code ec;
    try {
        // Created before the question about the older backups: if it cannot be made, the user is
        // told so at once, and no move is offered to a folder that does not exist.
        moteur::plateforme::creer_dossier_prive(nouveau);
    } catch (const std::system_error& e) {
        ec = e.code();
    }
    if (ec) {
        avertissement(this, tr("Dossier"), tr("Impossible de créer ce dossier :\n%1").arg(QString::fromStdString(moteur::plateforme::raison_en_francais(ec))));
        return false;
    }
    // A former place this computer does not have holds nothing to move.
    const bool autre = !ancien.empty() && !moteur::sauvegarde::endroit_introuvable(ancien) &&
                       forme_comparable(QString::fromStdString(ancien)) !=
                           forme_comparable(QString::fromStdString(nouveau.string()));
    // Nothing is counted when the place has not really changed. From "D:\Copies" to "d:/copies/"
    // both forms are "d:/copies", so n is 0 and the question below is not asked.
    const std::int64_t n = autre ? moteur::sauvegarde::compter_notres(conn(), ancien) : 0;
    // The first label stands for Yes. With another answer the older backups stay where they are,
    // and the method goes on to store the new place all the same.
    if (n > 0 && question(this, tr("Déménager les sauvegardes"),
                          selon(n, tr("Déplacer la sauvegarde existante vers le nouvel emplacement?"),
                                tr("Déplacer les %1 sauvegardes existantes vers le nouvel emplacement?").arg(n)),
                          {tr("Déplacer"), tr("Laisser à l'ancien endroit")}) ==
                     QMessageBox::Yes) {
        moteur::sauvegarde::ResultatDemenagement fait;
        try {
            // Copies first and removes nothing from the user's point of view: erasing is a
            // separate question below. If it throws, the method leaves before the settings are
            // written, so closing keeps using the former place.
            fait = moteur::sauvegarde::demenager_sauvegardes(conn(), ancien, nouveau);
        } catch (const std::exception& e) {
            avertissement(this, tr("Déménagement"), texte_echec(e));
            return false;
        }
        // Filled in two steps, as arg() replaces the lowest number left: the inner call puts the
        // count of files in %1, the outer one the size in %2. Bytes are divided by 1048576, so 3
        // files of 7864320 bytes in all read "3 fichiers" and "7.5 Mo".
        const QString texte = (selon(fait.fichiers, tr("%1 fichier copié et vérifié (%2 Mo)."),
                                     tr("%1 fichiers copiés et vérifiés un à un (%2 Mo)."))
                                   .arg(fait.fichiers) +
                               tr("\n\nEffacer les sauvegardes de l'ancien emplacement pour éviter les doublons?\n(Seuls "
                                  "nos fichiers seront touchés — jamais le dossier ni son autre contenu.)"))
                                  .arg(static_cast<double>(fait.octets) / 1048576.0, 0, 'f', 1);
        // Asked after demenager_sauvegardes has returned, so a failed move never leads to this
        // offer. Keeping both leaves the older copies in the former place and changes nothing in
        // what is stored next.
        if (question(this, tr("Transfert vérifié"), texte, {tr("Effacer à l'ancien endroit"), tr("Garder les deux")}) ==
            QMessageBox::Yes) {
            // Receives the new place as well as the former one, and has to run before the settings
            // change hands below; the two paths were both fixed at the top of the method.
            moteur::sauvegarde::effacer_notres(conn(), ancien, nouveau);
        }
    }
    const auto r = reglages_affiches(mode, dossier, dossier2);
    // On a failure here the page stays marked as unsaved, even if the backups have already been
    // moved.
    if (!agir(this, conn(), tr("Sauvegarde"), [&] { moteur::sauvegarde::ecrire_reglages(conn(), r); })) return false;
    marquer_page(_lbl_sauvegarde);
    noter_sauve(QStringLiteral("sauvegarde"));
    return true;
}

// Stores what the page shows, then makes the backup in those places and reports on both. Unlike
// "Enregistrer", it does not offer to move the older backups when the first place has changed.
void DialogueParametres::_sauver_maintenant() {
    // Refused before the place shown is stored, as "Enregistrer" refuses it.
    if (const auto refus = premier_endroit_refuse(premier_endroit(dossier))) {
        avertissement(this, tr("Sauvegarde"), *refus);
        return;
    }
    // Written before the backup, so the places stored are the ones the copies go to. If the backup
    // then fails, the settings remain stored.
    const auto r = reglages_affiches(mode, dossier, dossier2);
    if (!agir(this, conn(), tr("Sauvegarde"), [&] { moteur::sauvegarde::ecrire_reglages(conn(), r); })) return;
    // Noted at once and not after the backup: the page's values are already written, whatever
    // happens to the copies.
    noter_sauve(QStringLiteral("sauvegarde"));
    // An empty path tells that there is no second place.
    const std::filesystem::path second = r.second_endroit() ? std::filesystem::path(*r.second_endroit()) : std::filesystem::path();
    moteur::sauvegarde::ResultatDestinations res;
    try {
        res = moteur::sauvegarde::sauvegarder_destinations(conn(), premier_endroit(dossier), second);
    } catch (const std::exception& e) {
        // The connection is shared with the rest of the dialogue. A transaction left open by the
        // failure is rolled back before the message, so that later writes do not end up inside it.
        if (conn().transaction_ouverte()) conn().rollback();
        avertissement(this, tr("Sauvegarde"), tr("La sauvegarde n'a pas été faite.\n\n") + texte_echec(e));
        return;
    }
    // The report below reads this result without a test: it relies on a first copy being present
    // whenever the call returns without throwing.
    const moteur::sauvegarde::ResultatSauvegarde& p = *res.principale;
    // One clock notice at most is shown: that of the first copy, or that of the second when the
    // first has none and a second copy was made.
    _lbl_derniere->setText(tr("Dernière sauvegarde : à l'instant (copie vérifiée : %1)").arg(decompte_en_phrase(p.documents)) +
                           avis_horloge(p.horloge.empty() && res.secondaire ? res.secondaire->horloge : p.horloge));
    // The data file lies one folder below the chosen place, so going up twice gives the place:
    // from "/copies/Donnees/x.db" to "/copies". The three texts go in through a single arg() call,
    // so a "%2" inside a folder's name is not taken for a marker.
    QString rapport = tr("Deux fichiers déposés et vérifiés dans :\n%1\n· Donnees/%2\n· Configuration/%3")
                          .arg(QString::fromStdString(p.donnees.parent_path().parent_path().string()),
                               QString::fromStdString(p.donnees.filename().string()),
                               QString::fromStdString(p.configuration.filename().string()));
    // Three outcomes for the second place: copy made, copy refused with its reason, medium absent.
    // When none applies, as with no second place, the report says nothing of it. The refusal is
    // tested before the absence, so a known reason is the one shown.
    if (res.secondaire) {
        rapport += tr("\n\n2e endroit : copie déposée aussi ✅");
    } else if (!res.secondaire_refus.empty()) {
        rapport += tr("\n\n2e endroit : la copie n'a pas pu y être faite — %1 (%2). Sauvegardé au premier endroit "
                      "seulement : réglez ce problème pour retrouver vos deux copies.")
                       .arg(QString::fromStdString(res.secondaire_refus), QString::fromStdString(second.string()));
    } else if (res.secondaire_absente) {
        rapport += tr("\n\n2e endroit introuvable (clé débranchée?) — sauvegardé au premier endroit seulement, sans souci.");
    }
    // Added after the word on the second place, so the engine's notices close the report.
    rapport += avis_en_texte(moteur::sauvegarde::avis(res));
    information(this, tr("Sauvegarde"), rapport);
}

// Tries the backups of the place shown in the field, even if it has not been saved yet, and stores
// no setting.
void DialogueParametres::_tester_sauvegarde() {
    // A medium that is away leaves an empty folder: "nothing to test" there
    // would be untrue.
    if (const auto refus = premier_endroit_refuse(premier_endroit(dossier))) {
        avertissement(this, tr("Tester ma sauvegarde"), *refus);
        return;
    }
    moteur::sauvegarde::ResultatEssai essai;
    // The absence of a backup has its own handler ahead of the general one: it is answered with
    // advice on what to click, while other failures show their own text. Reversing the two would
    // lose that advice if the type derives from std::exception.
    try {
        essai = moteur::sauvegarde::tester_restauration(conn(), premier_endroit(dossier));
    } catch (const moteur::sauvegarde::AucuneSauvegarde&) {
        avertissement(this, tr("Tester ma sauvegarde"),
                      tr("Aucune sauvegarde trouvée dans ce dossier — cliquez d'abord « Sauvegarder maintenant »."));
        return;
    } catch (const std::exception& e) {
        avertissement(this, tr("Tester ma sauvegarde"), texte_echec(e));
        return;
    }
    // Reached when the trial restore threw nothing, since both handlers return. The file named is
    // the one the engine picked in the folder, and its notices follow the message.
    information(this, tr("Tester ma sauvegarde"),
                tr("Restauration d'essai réussie ✅\n\nFichier : %1\nDocuments lisibles : %2.\n\nVotre sauvegarde est "
                   "restaurable — c'est ça, une vraie sauvegarde.")
                    .arg(QString::fromStdString(essai.fichier.filename().string()), decompte_en_phrase(essai.documents)) +
                    avis_en_texte(essai.avis));
}

}  // namespace app::parametres
