/*
 * Explains the application to its user. A table of texts keyed by subject feeds both the small
 * buttons that open one explanation and the guide window, which shows the texts in the order of a
 * second table, that of the titles. The form helper recognises those buttons by their sign and
 * gives the rows without one an empty slot of the same width, so it has to run after the buttons
 * are in place. The three windows each pass one HTML string to a shared routine that lays out the
 * text, a print button and a closing button. Only the guide takes a database connection, used
 * while its page is built and not kept.
 */
#include "aide.h"

#include "app/commun/impression.h"
#include "app/commun/pluriel.h"

#include "faq_contenu.h"
#include "securite_contenu.h"

#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/produit.h"
#include "app/commun/style.h"

#include "moteur/documents/document_lu.h"
#include "moteur/documents/fermeture.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace app::aide {

namespace {

// Must stay above TEXTES: objects of one source file are initialised from top to bottom, and the
// "module_demande" text is joined with this string while TEXTES is being built. Being a
// std::string, it also lets the literals on both sides be joined with +.
const std::string COURRIEL = faq_contenu::COURRIEL_SOUTIEN;

}  // namespace

const std::map<std::string, std::string> TEXTES = {
    {"echeance",
     "La date limite pour payer la facture.\n"
     "Elle se calcule toute seule selon vos conditions (Net 30 = émission + 30 jours) "
     "et reste modifiable. Passée cette date, la facture devient 🛑 en retard et vous "
     "pouvez la relancer d'un clic."},
    {"finaliser",
     "Finaliser, c'est écrire au stylo : la facture reçoit son numéro officiel et ne peut plus jamais changer — "
     "c'est la loi qui veut ça.\n\n"
     "Une erreur après coup? Pas de panique : on fait une note de crédit. Jamais de rature.\n\n"
     "« Enregistrer », lui, c'est le crayon à mine : le brouillon reste modifiable tant que vous voulez."},
    {"recurrente",
     "Un modèle, c'est un moule à factures : à chaque échéance, le logiciel vous en prépare une toute faite — vous "
     "la vérifiez, puis vous la finalisez.\n\n"
     "Le moule reste modifiable : changez le prix une fois, toutes les suivantes suivent."},
    {"bon_commande",
     "Le bon de commande, c'est le numéro d'autorisation que certains clients exigent pour payer une facture.\n\n"
     "Si la case est rouge, ce client-là le demande : sans son numéro, votre facture risque de dormir sur un bureau."},
    {"nature",
     "Taxable : taxes normales.\n"
     "Détaxée (0 %) : taxé… à zéro — ex. les produits alimentaires de base.\n"
     "Exonérée : pas de taxes du tout — ex. certains services de santé.\n\n"
     "En cas de doute, votre comptable tranche — le logiciel applique."},
    {"taxes_depense",
     "Recopiez les taxes telles qu'écrites sur votre reçu — c'est lui qui fait foi.\n\n"
     "Le logiciel vous suggère des montants calculés avec vos propres taux, seulement pour vous éviter de taper : "
     "vérifiez-les et corrigez-les au besoin. C'est le reçu qui fait foi, pas le calcul.\n\n"
     "Un exemple simple : un achat de 229.95\u00a0$ dans un magasin. Les taxes se remplissent toutes seules, vous n'avez "
     "qu'à jeter un œil.\n\n"
     "Recopiez plutôt le reçu quand une épicerie mélange des articles taxés et des aliments de base non taxés, pour "
     "un achat en Ontario (une seule taxe, la TVH : entrez-la comme TPS, avec une TVQ à zéro), pour un achat aux "
     "États-Unis (les deux taxes à zéro), ou pour un pourboire ou un article usagé acheté d'un particulier (aucune "
     "taxe). Dans tous les cas, recopier ce que dit le papier garde le rapport de votre comptable juste."},
    {"seuil",
     "Sous le seuil du gouvernement, pas de taxes à percevoir.\n\n"
     "Ce qui compte : vos ventes taxables et détaxées des 12 derniers mois, avant taxes, moins vos notes de "
     "crédit. Les ventes exonérées n'y entrent pas.\n\n"
     "Le chiffre orange, c'est votre alarme personnelle — réglez-la où vous voulez (⚙ Taxes).\n"
     "Le rouge, c'est le seuil légal : rendu là, on vérifie son obligation avec Revenu Québec."},
    {"regime",
     "« Petit fournisseur » : pas inscrit aux taxes, vos factures partent sans TPS/TVQ.\n"
     "« Inscrit » : vous percevez les taxes et vos numéros paraissent sur chaque facture.\n\n"
     "On change de régime ici même quand la vie change."},
    {"sauvegarde",
     "Le dossier de sauvegarde contient un LISEZMOI et deux sous-dossiers : Donnees (vos factures) et Configuration "
     "(vos réglages). Ce sont des copies — vos vraies données vivent dans le logiciel.\n\n"
     "Rien de modifié dans la session? Aucune sauvegarde créée — le dossier ne grossit pas pour rien. Et si vous "
     "changez d'emplacement, le logiciel offre de déménager l'existant, vérifie tout, puis demande avant d'effacer "
     "l'ancien.\n\n"
     "Gardez une copie sur clé USB : un ordinateur meurt toujours un jour."},
    {"numerotation",
     "Vos numéros de facture se suivent sans trou — le fisc y tient.\n\n"
     "C'est pourquoi le format se verrouille à votre première facture émise : la série continue, point."},
    {"notes",
     "Deux sortes de notes :\n"
     "• Imprimée — paraît sur la facture (un merci, des conditions) et se fige avec elle.\n"
     "• Interne — jamais visible au client, modifiable en tout temps : votre carnet à vous."},
    {"logo",
     "Votre logo, c'est votre marque sur papier. Fournissez n'importe quelle image : le logiciel l'optimise tout seul "
     "pour l'impression (l'originale n'est pas touchée).\n\n"
     "Les proportions sont toujours respectées — jamais de logo étiré en saucisse. Et chaque facture émise fige le "
     "logo du moment : un futur changement d'image ne réécrit pas vos vieilles factures."},
    {"impression",
     "Réglez une fois : votre imprimante et le nombre de copies (le truc du métier : 2 — une pour le client, une pour "
     "vos dossiers).\n\n"
     "La fenêtre d'impression s'ouvrira déjà remplie — vous confirmez d'un Entrée, zéro surprise. Marges étroites = "
     "un peu plus de largeur (un petit cadre reste toujours : l'imprimante ne peut physiquement pas aller bord à "
     "bord)."},
    {"signature_client",
     "Une ligne « Signature du client » s'imprime sous vos notes : à la livraison, le client signe au crayon — votre "
     "preuve de réception.\n\n"
     "Sur une soumission, ça devient son « bon pour accord ». Décochez si vous n'en voulez pas."},
    {"paye",
     "Marquer une facture payée n'y change rien d'autre : les montants restent gelés — on note juste que l'argent "
     "est rentré, avec la date.\n\n"
     "Un paiement partiel? Notez-le : la facture reste « émise » tant qu'il reste un solde, puis passe à « payée » "
     "toute seule."},
    {"module_demande",
     "Il vous manque un morceau? Un rapport spécial, une connexion avec un autre outil, un champ de plus, une "
     "fonction propre à votre métier?\n\n"
     "C'est ce qu'on appelle les modules sur demande : décrivez votre besoin en français de tous les jours, et vous "
     "recevez une proposition claire, avec son prix, avant que le moindre travail commence.\n\n"
     "Écrivez à " +
         COURRIEL +
         " avec « Zelo — module » dans l'objet. Et si votre idée sert tout le monde, elle pourrait bien finir dans le "
         "logiciel, pour tous."},
    {"multi_entreprises",
     "Vous avez deux ou trois petites entreprises? Chacune peut avoir son propre Zelo au complet, avec sa "
     "numérotation et ses taxes.\n\n"
     "La recette : un lanceur par entreprise. Copiez le raccourci de Zelo de votre Bureau, ouvrez la copie dans un "
     "éditeur de texte et, à la ligne « Exec= » (la commande), ajoutez à la fin :\n"
     "--donnees \"/home/votre-nom/Zelo-NomEntreprise\"\n\n"
     "Les données de chaque entreprise sont étanches les unes des autres, et les sauvegardes se classent toutes "
     "seules, chacune dans son dossier au nom de l'entreprise."},
    {"fermeture_annee",
     "Fermer l'année, c'est ce que votre comptable appelle la « clôture d'exercice » : la période se verrouille "
     "(plus rien ne s'y ajoute, s'y modifie ou s'y supprime) et le paquet à remettre se prépare — rapport Excel, PDF "
     "des factures, copie des données, tout sous un seul nom.\n\n"
     "Les soumissions et vos notes de clients restent libres : elles n'appartiennent pas à l'exercice.\n\n"
     "Un reçu arrive en retard? La soupape existe : « Années fermées… » permet de rouvrir — et chaque réouverture "
     "s'inscrit au journal, de façon permanente. Le sérieux, c'est la trace, pas le mur."},
    {"fin_annee_config",
     "La date de fin d'année, c'est l'ancre de vos rappels.\n\n"
     "Travailleur autonome (non incorporé) : c'est le 31 décembre, obligatoirement — l'année civile.\n"
     "Incorporé : votre compagnie a sa propre date (souvent différente) — elle est écrite dans vos documents de "
     "constitution, ou demandez à votre comptable.\n\n"
     "Le logiciel vous fait un clin d'œil avant (rassembler les reçus, noter l'odomètre) et un rappel doux après "
     "(penser à fermer) — jamais de fenêtre qui bloque."},
    {"notes_client",
     "Deux boîtes, comme un bon carnet :\n\n"
     "« Notes », c'est la partie permanente : les heures d'ouverture, le quai de livraison, la personne à demander. "
     "Jamais visible pour le client, jamais sur la facture.\n\n"
     "« Historique des notes », c'est la partie datée : vous écrivez, vous appuyez sur ➕ Ajouter, et la note est "
     "estampillée de la date et de l'heure (par exemple « Appelé — paye vendredi. »). Les plus récentes en premier. "
     "Chaque note se modifie (la mention « modifiée le » reste) et se supprime : c'est votre mémoire, pas un "
     "registre.\n\n"
     "Les notes survivent à la fermeture d'année : elles appartiennent au client, pas à l'exercice."},
    {"prix_coutant",
     "Le prix coûtant, c'est votre secret d'affaires : ce que l'article vous coûte chez le fournisseur.\n\n"
     "Il ne s'imprime jamais sur une facture ni une soumission — il vit seulement ici, dans votre catalogue, pour "
     "vous aider à décider vos prix."},
    {"rupture",
     "Le crochet « en rupture », c'est un pense-bête manuel : l'article reste au catalogue, mais vous vous souvenez "
     "qu'il n'y en a plus chez le fournisseur.\n\n"
     "(Un inventaire qui compte tout seul les quantités, ça existe — c'est le module Inventaire, sur demande.)"},
    {"categorie_depense",
     "La catégorie, c'est le tiroir où la dépense se range — et c'est ce qui permet de bâtir l'État des résultats "
     "que votre comptable attend.\n\n"
     "La liste est déjà classée comme les comptables classent (avec leurs numéros de comptes), et chaque catégorie a "
     "son petit ⓘ. Un doute? Prenez la plus proche — votre comptable pourra toujours reclasser."},
};

// A vector and not a map, because its order is the order of the guide's sections. A new subject
// needs an entry in both tables: with a text only, its button works but has no accessible name and
// the guide leaves it out; with a title only, the guide shows a heading over an empty paragraph.
const std::vector<std::pair<std::string, std::string>> TITRES = {
    {"echeance", "Échéance (payer avant le)"},
    {"finaliser", "Finaliser vs Enregistrer"},
    {"recurrente", "Factures récurrentes"},
    {"bon_commande", "Bon de commande"},
    {"nature", "Nature fiscale"},
    {"taxes_depense", "Taxes d'une dépense"},
    {"seuil", "Le seuil des taxes"},
    {"regime", "Petit fournisseur ou inscrit"},
    {"sauvegarde", "Les sauvegardes"},
    {"numerotation", "La numérotation"},
    {"notes", "Les deux sortes de notes"},
    {"logo", "Votre logo"},
    {"impression", "L'impression"},
    {"signature_client", "Signature du client"},
    {"paye", "Marquer payée"},
    {"module_demande", "Un besoin particulier? Module sur demande"},
    {"multi_entreprises", "Plusieurs petites entreprises?"},
    {"fermeture_annee", "Fermer l'année (clôture d'exercice)"},
    {"fin_annee_config", "Votre date de fin d'année"},
    {"notes_client", "Notes du client — Notes et Historique"},
    {"prix_coutant", "Le prix coûtant (confidentiel)"},
    {"rupture", "Le crochet « en rupture »"},
    {"categorie_depense", "Les catégories de dépenses"},
};

// Wrapped at the width of the window that shows them: no line break of their own.
const char* const AVIS_FISCAL =
    "⚖ Sous toute réserve : Zelo applique les règles que vous configurez — "
    "les taux, les régimes et les exonérations. Il ne donne aucun conseil fiscal. "
    "Nous ne sommes pas des spécialistes des lois ni de leur interprétation : "
    "validez votre situation avec les autorités (Revenu Québec) ou un "
    "spécialiste — votre comptable. L'exactitude de vos déclarations "
    "demeure votre responsabilité.";

// Chosen by avis_fiscal when its first argument is true, for places with little room. Like the
// long one, it is UTF-8 and has to be converted with fromUtf8 to keep its sign and accents.
const char* const AVIS_FISCAL_COURT =
    "⚖ Sous toute réserve — nous ne sommes pas des spécialistes des lois : "
    "pour votre situation, validez avec les autorités ou votre comptable.";

// Looks the key up without adding anything and raises no error for an unknown one: a mistyped key
// shows up as an empty explanation, not as a failure.
QString texte(const std::string& cle) {
    const auto it = TEXTES.find(cle);
    return it == TEXTES.end() ? QString() : QString::fromStdString(it->second);
}

namespace {

// Serves as the button's face and also as its mark: signe_info writes it and info_de compares
// against it. Both must use this constant, or the form helper would no longer find the buttons.
constexpr char SIGNE_INFO[] = "ⓘ";

// The sign is drawn from a symbol font whose glyph stands lower on the line
// than text does, by some pixels that depend on the fonts at hand: it is
// drawn as the style draws it, moved so that its ink is centred on the
// button, and so on the field the row centres the button on.
class SigneInfo : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // The correction is the opposite of the measured offset: a sign found 3 pixels too low is
    // drawn with the painter moved 3 pixels up. Only the drawing moves; the button's geometry and
    // its clickable area stay where the layout put them.
    void paintEvent(QPaintEvent*) override {
        QStylePainter peintre(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        peintre.translate(0, -decalage(option));
        peintre.drawComplexControl(QStyle::CC_ToolButton, option);
    }
    // A new font or style can move the sign without changing the button's size, and the size is
    // the only thing decalage compares. Resetting mesure_ to an invalid size, which no widget has,
    // forces a new measurement at the next paint. The base class still receives the event, as it
    // has its own work to do on it.
    void changeEvent(QEvent* ev) override {
        if (ev->type() == QEvent::FontChange || ev->type() == QEvent::StyleChange) mesure_ = QSize();
        QToolButton::changeEvent(ev);
    }

private:
    // How far below the button's middle the style draws the middle of the
    // sign's ink; measured once per size, on the sign drawn without focus
    // (its underline would count as ink).
    int decalage(QStyleOptionToolButton option) {
        // Painting happens often, for instance on hover, while the trial drawing below costs a
        // whole image and a scan of its pixels. The stored result holds as long as the size is the
        // same and changeEvent has not cleared it.
        if (mesure_ == size()) return decalage_;
        // The option was passed by value, so removing the focus here does not remove it from the
        // real drawing in paintEvent. The hover state can stay: the style sheet changes only the
        // colour for it, not the shape of the ink.
        option.state &= ~QStyle::State_HasFocus;
        QImage essai(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; without this fill, leftovers in memory could be
        // counted as ink.
        essai.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read, so that the drawing is
            // finished by then.
            QPainter peintre(&essai);
            // The widget is passed along because the look comes from its style sheet, whose rules
            // are found through the widget. Without it the trial could be drawn with another font
            // or padding than the real button.
            style()->drawComplexControl(QStyle::CC_ToolButton, &option, &peintre, this);
        }
        // First and last rows that hold ink, counted from the top; -1 stands for "none found yet",
        // since 0 is a valid row.
        int haut = -1;
        int bas = -1;
        for (int y = 0; y < essai.height(); ++y) {
            // The cast fits the chosen image format: 32 bits per pixel with the alpha where qAlpha
            // reads it. Another format for the trial image would need another way of reading the
            // row.
            const auto* ligne = reinterpret_cast<const QRgb*>(essai.constScanLine(y));
            // One pixel more opaque than ENCRE is enough for the row to count; rows with nothing
            // but faint edges are passed over, so they cannot stretch the measured height.
            if (!std::any_of(ligne, ligne + essai.width(), [](QRgb p) { return qAlpha(p) > ENCRE; })) continue;
            if (haut < 0) haut = y;
            bas = y;
        }
        mesure_ = size();
        // Distance from the middle of the button to the middle of the ink. With a height of 20 and
        // ink on rows 8 to 17, (8 + 17 + 1 - 20) / 2 = 3, so the sign stands 3 pixels low. A
        // negative result means it stands too high. The + 1 is there because row 17 ends at 18.
        // When no ink was found the offset is 0 and the sign is drawn where the style puts it.
        decalage_ = haut < 0 ? 0 : (haut + bas + 1 - height()) / 2;
        return decalage_;
    }

    // The opacity from which a drawn pixel counts as ink, its soft edge not.
    static constexpr int ENCRE = 100;
    // Size for which decalage_ was measured. The default QSize is invalid and equals no real size,
    // so the first paint always measures.
    QSize mesure_;
    int decalage_ = 0;
};

// The grey sign itself, its look and size.
QToolButton* signe_info(QWidget* parent) {
    // Created as a SigneInfo but returned as a plain QToolButton: callers need nothing of the
    // centring, which happens inside its painting.
    auto* bouton = new SigneInfo(parent);
    bouton->setText(QString::fromUtf8(SIGNE_INFO));
    // Hover changes only the colour, while focus also underlines; that underline is why decalage
    // measures without focus. The font comes from the shared style, and a change of padding or
    // font here also changes the width that place_info reserves, since it builds its slot with
    // this same function.
    bouton->setStyleSheet("QToolButton{border:none;color:#94A3B8;" + style::police(style::FORT) +
                          ";padding:0 4px;background:transparent}"
                          "QToolButton:hover{color:#2563EB}"
                          "QToolButton:focus{color:#2563EB;text-decoration:underline}");
    return bouton;
}

// Keeps the room of a row's empty "ⓘ" only while the row's field shows: a
// hidden field leaves no blank row behind.
class PlaceSuitChamp : public QObject {
public:
    // Made a child of the slot, so it is deleted together with the slot and needs no owner
    // elsewhere. The first call to suivre covers a field that was already hidden before the filter
    // was installed, for which no event would come.
    PlaceSuitChamp(QWidget* champ, QWidget* place) : QObject(place), champ_(champ), place_(place) {
        champ->installEventFilter(this);
        suivre();
    }

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        // These two events tell of a show or hide asked for on the field itself, and come even
        // while the window around it is not on screen. The ordinary show and hide events would
        // also follow the window's own opening and closing.
        if (ev->type() == QEvent::ShowToParent || ev->type() == QEvent::HideToParent) suivre();
        // The filter only watches: returning true would keep the event from reaching the field.
        return false;
    }

private:
    void suivre() {
        QSizePolicy politique = place_->sizePolicy();
        // isHidden, not isVisible: before the window opens no field is visible, yet only those
        // hidden on purpose should give up their slot. The slot itself remains hidden either way;
        // what changes is whether the layout still counts its width.
        politique.setRetainSizeWhenHidden(!champ_->isHidden());
        // sizePolicy returns a copy, so the change takes effect only once it is set again.
        place_->setSizePolicy(politique);
    }
    QWidget* champ_;
    QWidget* place_;
};

// The "ⓘ" an item of a form holds, itself or in its row; nullptr when none.
QWidget* info_de(QLayoutItem* item) {
    // A form returns a null item for a cell that is empty; accepting it here spares the callers a
    // test.
    if (item == nullptr) return nullptr;
    if (auto* bouton = qobject_cast<QToolButton*>(item->widget())) {
        // A tool button with another face, such as one that opens a menu, is not taken for an
        // explanation. The hidden slots made by place_info do carry the sign and are therefore
        // found too.
        return bouton->text() == QString::fromUtf8(SIGNE_INFO) ? bouton : nullptr;
    }
    if (QLayout* rangee = item->layout()) {
        // Searches nested rows depth first and stops at the first sign. It goes through layouts
        // only: a button laid out inside a container widget is not seen.
        for (int i = 0; i < rangee->count(); ++i) {
            if (QWidget* info = info_de(rangee->itemAt(i))) return info;
        }
    }
    return nullptr;
}

}  // namespace

// Ties a button to one subject of the tables. The text is looked up at the click and not here, so
// an unknown key still gives a working button, with an empty explanation and no accessible name.
QToolButton* bouton_info(const std::string& cle, QWidget* parent) {
    QToolButton* bouton = signe_info(parent);
    // Heard as what it explains, not as its sign.
    for (const auto& [sujet, titre] : TITRES) {
        if (sujet == cle) bouton->setAccessibleName(QStringLiteral("Explication : ") + QString::fromStdString(titre));
    }
    bouton->setToolTip(QStringLiteral("Cliquez : je vous explique"));
    bouton->setCursor(Qt::PointingHandCursor);
    // The key is captured by copy because the reference received here may be gone long before the
    // click. The button is also the context of the connection, so the handler disappears with it.
    QObject::connect(bouton, &QToolButton::clicked, bouton,
                     garde([bouton, cle] { information(bouton, QStringLiteral("Explication"), texte(cle)); }));
    return bouton;
}

// Builds the slot from the real sign, so its width follows the same font and padding as the
// buttons it stands in for. The size policy has to retain the size, because a layout otherwise
// gives a hidden widget no room at all.
QWidget* place_info(QWidget* parent) {
    QToolButton* place = signe_info(parent);
    place->setObjectName(QStringLiteral("place_info"));
    // Its width only: a row of one line of text stays one line high.
    place->setMaximumHeight(0);
    QSizePolicy politique = place->sizePolicy();
    politique.setRetainSizeWhenHidden(true);
    place->setSizePolicy(politique);
    place->hide();
    return place;
}

// Works in two passes: the first only looks for at least one explanation, the second rebuilds the
// rows that have none. A row that received a slot is recognised by its sign, so a second call
// leaves it alone; a row added later stays without a slot until the function is called again.
void aligner_sur_les_infos(QFormLayout* formulaire) {
    bool avec_info = false;
    for (int r = 0; r < formulaire->rowCount(); ++r) {
        avec_info = avec_info || info_de(formulaire->itemAt(r, QFormLayout::FieldRole)) != nullptr;
    }
    // Without a single sign in the form there is nothing to line up with, and slots would only
    // narrow the fields.
    if (!avec_info) return;
    for (int r = 0; r < formulaire->rowCount(); ++r) {
        QLayoutItem* champ = formulaire->itemAt(r, QFormLayout::FieldRole);
        // Rows with an empty field cell are left alone, as are those that already end with a sign
        // or a slot.
        if (champ == nullptr || info_de(champ) != nullptr) continue;
        // takeRow detaches the row without deleting its widgets or layouts, where removeRow would
        // destroy them. The layout items it returns then belong to this function, which has to
        // delete or hand over each one.
        const QFormLayout::TakeRowResult pris = formulaire->takeRow(r);
        auto* rangee = new QHBoxLayout;
        // No margins, so that the field keeps the same left edge and height as the fields that
        // were not wrapped.
        rangee->setContentsMargins(0, 0, 0, 0);
        QWidget* place = place_info(formulaire->parentWidget());
        if (QWidget* w = pris.fieldItem->widget()) {
            rangee->addWidget(w);
            // Only the wrapper item is deleted; the widget lives on and was just given a new item
            // by addWidget.
            delete pris.fieldItem;
            // Not a leak: the object is a child of the slot. It is needed because a hidden field
            // would otherwise leave behind a row as wide as the slot.
            new PlaceSuitChamp(w, place);
        } else {
            // A field that is itself a layout is moved in with its item, which the row now owns,
            // so it must not be deleted here. No PlaceSuitChamp is attached, and the slot keeps
            // its room.
            rangee->addItem(pris.fieldItem);
        }
        // Aligned, the slot leaves the row as tall as its field needs: a
        // wrapped text's lines are not cut to the height of one button.
        rangee->addWidget(place, 0, Qt::AlignTop);
        QWidget* libelle = pris.labelItem ? pris.labelItem->widget() : nullptr;
        // The label widget was read just before, as it can no longer be reached once its item is
        // gone. Deleting a null item, for a row without label, does nothing.
        delete pris.labelItem;
        // Put back at the index it was taken from: the order of the rows and their number stay the
        // same, so the loop visits each row once.
        formulaire->insertRow(r, libelle, rangee);
    }
}

// Word wrap is what makes the notices fit, since their texts hold no line breaks. The label
// belongs to the given parent; with none, it belongs to the caller or to the layout's widget it is
// later added to.
QLabel* avis_fiscal(bool court, QWidget* parent) {
    auto* libelle = new QLabel(QString::fromUtf8(court ? AVIS_FISCAL_COURT : AVIS_FISCAL), parent);
    libelle->setWordWrap(true);
    libelle->setStyleSheet("color:#64748B;" + style::police(style::NOTE) +
                           ";border-left:3px solid #CBD5E1;padding-left:8px");
    return libelle;
}

// The click reads the browser's document at that moment, so content set after this call is printed
// too. The handler keeps plain pointers to both widgets and is tied to the dialogue only, so the
// browser has to live as long as the dialogue does.
QPushButton* _bouton_imprimer(QDialog* dialogue, QTextBrowser* navigateur) {
    auto* bouton = new QPushButton(dialogue->tr("🖨 Imprimer…"), dialogue);
    QObject::connect(bouton, &QPushButton::clicked, dialogue, garde([dialogue, navigateur] {
                         imprimer_document(dialogue, *navigateur->document(),
                                           dialogue->tr("Impression en cours — un instant…"));
                     }));
    // Push buttons in a QDialog answer to Enter by default; this one must not, or pressing Enter
    // in a help window could start a print.
    bouton->setAutoDefault(false);
    return bouton;
}

namespace {

// The text browser and the bottom row (print, stretch, "Fermer") of a help window.
void garnir(QDialog* fenetre, const QString& html) {
    // Giving the window to the layout installs it, and a widget accepts only one layout: call this
    // once per window. The widgets created below are children of the window and are deleted with
    // it.
    auto* colonne = new QVBoxLayout(fenetre);
    auto* page = new QTextBrowser(fenetre);
    // Links open outside, in the system's browser or mail program; the page
    // itself never navigates.
    page->setOpenLinks(false);
    QObject::connect(page, &QTextBrowser::anchorClicked, fenetre, garde([](const QUrl& lien) { demandes().ouvrir_url(lien); }));
    page->setHtml(html);
    colonne->addWidget(page);
    auto* rangee = new QHBoxLayout();
    rangee->addWidget(_bouton_imprimer(fenetre, page));
    // The stretch takes up the free width, which keeps the print button at the left and the
    // closing one at the right.
    rangee->addStretch(1);
    auto* sortir = new QPushButton(QStringLiteral("Fermer"), fenetre);
    QObject::connect(sortir, &QPushButton::clicked, fenetre, &QDialog::accept);
    rangee->addWidget(sortir);
    colonne->addLayout(rangee);
}

QString depuis_utf8(const std::string& texte) { return QString::fromStdString(texte); }

// HTML treats a line break as a space, so the breaks of the plain texts have to become tags. A
// paragraph break "\n\n" gives "<br><br>", that is one blank line.
QString avec_sauts(const QString& texte) {
    QString html = texte;
    return html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QString lien_site() {
    return QStringLiteral("<a href='") + QLatin1String(SITE_UTM) + QStringLiteral("'>") +
           QLatin1String(faq_contenu::DOMAINE) + QStringLiteral("</a>");
}

// Indexed from 0 while months count from 1: month m is at m - 1. UTF-8, to be read with fromUtf8.
const std::array<const char*, 12> MOIS = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                          "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// "MM-DD" → "31 décembre"; anything else is refused.
QString jour_et_mois(const std::string& mmjj) {
    // "12-31" splits into "12" and "31", and the entry at index 11 gives "31 décembre". Reading
    // the parts as numbers also drops a leading zero: "02-05" becomes "5 février".
    const QStringList parties = QString::fromStdString(mmjj).split(QLatin1Char('-'));
    bool mois_ok = false;
    bool jour_ok = false;
    const int mois = parties.size() == 2 ? parties[0].toInt(&mois_ok) : 0;
    const int jour = parties.size() == 2 ? parties[1].toInt(&jour_ok) : 0;
    // The month has to be checked before it is used as an index. The exception ends in the catch
    // of _bloc_perso, so an unreadable date removes the whole personal block and not the guide.
    if (!mois_ok || !jour_ok || mois < 1 || mois > 12 || jour < 0) throw std::invalid_argument("fin d'année");
    return QString::number(jour) + QLatin1Char(' ') + QString::fromUtf8(MOIS[static_cast<std::size_t>(mois - 1)]);
}

// The trade name when the table has one, else the legal name.
QString nom_entreprise(const std::optional<moteur::document_lu::Emetteur>& emetteur) {
    // A missing sender and a sender with an empty name end the same way, with the neutral wording,
    // so the sentence in the guide reads well in both cases. The result is plain text; _bloc_perso
    // escapes it.
    const std::string nom = emetteur ? emetteur->nom_affiche() : std::string();
    return nom.empty() ? QStringLiteral("votre entreprise") : QString::fromStdString(nom);
}

// The locations table, with the folder paths escaped: a folder may be named
// with characters that mean something in HTML.
QString emplacements_echappes() {
    QString html = QStringLiteral("<b>Où sont mes affaires</b><table cellspacing='0'>");
    for (const moteur::chemins::Emplacement& e : moteur::chemins::emplacements()) {
        html += QStringLiteral("<tr><td style='padding:2px 10px 2px 0'><b>") + depuis_utf8(e.quoi) +
                QStringLiteral("</b></td><td style='padding:2px 10px 2px 0'><i>") + depuis_utf8(e.ou).toHtmlEscaped() +
                QStringLiteral("</i></td><td style='color:#64748B'>") + depuis_utf8(e.pourquoi) +
                QStringLiteral("</td></tr>");
    }
    return html + QStringLiteral("</table>");
}

// Returns HTML, to be inserted as it is. A database without a sender record is described as not
// registered.
QString texte_regime(const std::optional<moteur::document_lu::Emetteur>& emetteur) {
    if (emetteur && emetteur->est_inscrit()) {
        return QStringLiteral("<b>inscrit TPS/TVQ</b> : vos factures portent la TPS et la TVQ, et vos numéros "
                              "d'inscription y sont imprimés.");
    }
    return QStringLiteral("<b>petit fournisseur</b> : vous ne facturez aucune taxe, et Zelo vous prévient quand vous "
                          "approchez du seuil.");
}

}  // namespace

// The connection serves only while the page is being built here and is not stored, so it may be
// closed while the window is open. In return, the page does not follow changes made afterwards: it
// takes a new window to show them.
FenetrePetitGuide::FenetrePetitGuide(QWidget* parent, moteur::bd::Connexion* conn) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Petit guide"));
    style::ouvrir_a_l_echelle(this, QSize(560, 620));
    garnir(this, _page(conn));
}

QString FenetrePetitGuide::_bloc_perso(moteur::bd::Connexion* conn) {
    // No connection is an ordinary case, as the parameter defaults to null in the constructor: the
    // guide then opens with its general part only.
    if (conn == nullptr) return QString();
    try {
        const std::optional<moteur::document_lu::Emetteur> emetteur = moteur::document_lu::lire_emetteur(*conn);
        const QString nom = nom_entreprise(emetteur);
        const QString regime = texte_regime(emetteur);
        const QString fin = jour_et_mois(moteur::fermeture::fin_annee_mmjj(*conn));
        const int jours = moteur::fermeture::rappel_avant_jours(*conn);
        // A number of days of 0 or below means that reminders are off, and is worded that way
        // instead of being printed as a count.
        const QString rappel = jours > 0 ? QStringLiteral("je vous préviens %1 d'avance")
                                                   .arg(nombre_de(jours, QStringLiteral("jour"), QStringLiteral("jours")))
                                         : QStringLiteral("les rappels sont désactivés");
        const QString numerotation = QString::fromStdString(moteur::config::format_numerotation(*conn));
        const QString visible = QString::fromStdString(moteur::chemins::dossier_visible(false).string());
        // Everything has been read by this point, so a failed read cannot leave half a block. The
        // name, the numbering format and the folder are data and are escaped; the regime sentence
        // holds tags of its own and must not be.
        return QStringLiteral("<h3>Votre situation</h3><p>Vous facturez sous <b>") + nom.toHtmlEscaped() +
               QStringLiteral("</b>.<br>Régime : ") + regime + QStringLiteral("<br>Fin d'année : le ") + fin +
               QStringLiteral(" — ") + rappel + QStringLiteral(".<br>Numérotation : ") + numerotation.toHtmlEscaped() +
               QStringLiteral(" (fixée au départ).<br>Vos fichiers : <i>") + visible.toHtmlEscaped() +
               QStringLiteral("</i> (Factures, Rapports, Sauvegardes, Fermetures d'année).</p>");
    } catch (...) {
        // Any failure gives up the block as a whole: help should still open when the database
        // cannot be read.
        return QString();
    }
}

// Puts the page together from top to bottom: trial notice if there is one, the user's own
// situation, the folders, then the explanations. An empty string from _bloc_perso simply adds
// nothing.
QString FenetrePetitGuide::_page(moteur::bd::Connexion* conn) {
    QString html = QStringLiteral("<h2>Petit guide Zelo</h2>"
                                  "<p>Les mêmes explications que les petits ⓘ, toutes au même endroit.</p>");
    if (moteur::chemins::est_version_beta()) {
        html += QStringLiteral("<div style='background:#FFF7ED;border:1px solid #FDBA74;padding:8px'>"
                               "<b>⚠ Version d'essai (bêta)</b><br>") +
                avec_sauts(depuis_utf8(moteur::chemins::avis_beta())) + QStringLiteral("</div>");
    }
    html += _bloc_perso(conn);
    html += QStringLiteral("<h3>Où sont mes affaires</h3>") + emplacements_echappes();
    // Driven by the titles, so it is TITRES that decides which subjects appear and in what order;
    // the text of each is fetched by its key.
    for (const auto& [cle, titre] : TITRES) {
        html += QStringLiteral("<h3>") + depuis_utf8(titre) + QStringLiteral("</h3><p>") + avec_sauts(texte(cle)) +
                QStringLiteral("</p>");
    }
    html += QStringLiteral("<hr><p style='color:#94A3B8'>") + QString::fromUtf8(moteur::chemins::NOM_APP) +
            QStringLiteral(" — ") + QString::fromUtf8(SLOGAN) + QStringLiteral(" · Propulsé par ") + lien_site() +
            QStringLiteral("</p>");
    return html;
}

FenetreFAQ::FenetreFAQ(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Questions fréquentes (FAQ)"));
    style::ouvrir_a_l_echelle(this, QSize(600, 640));
    garnir(this, _page());
}

// Turns the shared questions into headings and paragraphs. The answers hold no links of their own;
// the two replacements below make them from the plain address and domain, which keeps the list
// usable as plain text as well.
QString FenetreFAQ::_page() {
    const QString courriel = QString::fromUtf8(faq_contenu::COURRIEL_SOUTIEN);
    const QString lien_courriel = QStringLiteral("<a href='mailto:") + courriel +
                                  QStringLiteral("?subject=Zelo%20—%20module'>") + courriel + QStringLiteral("</a>");
    // The domain is matched together with the dash that follows it in the answer presenting the
    // maker, so the same characters elsewhere, for example inside a longer address, are not turned
    // into a link. That wording and this pattern have to change together.
    const QString domaine_tiret = QString::fromUtf8(faq_contenu::DOMAINE) + QStringLiteral(" —");
    QString html = QStringLiteral("<h2>Zelo — Questions fréquentes</h2>");
    for (const auto& [question, reponse] : faq_contenu::pour_app()) {
        QString texte_reponse = depuis_utf8(reponse);
        // The link contains the address twice, but replace does not search the text it has just
        // inserted, so the result is not wrapped again.
        texte_reponse.replace(courriel, lien_courriel);
        texte_reponse.replace(domaine_tiret, lien_site() + QStringLiteral(" —"));
        html += QStringLiteral("<h3>") + depuis_utf8(question) + QStringLiteral("</h3><p>") + texte_reponse +
                QStringLiteral("</p>");
    }
    return html;
}

// The content is handed over as HTML without any replacement, so links and line breaks have to be
// written as tags in the text itself.
FenetreSecurite::FenetreSecurite(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(securite_contenu::TITRE));
    style::agrandissable(this);
    style::ouvrir_a_l_echelle(this, QSize(760, 700));
    garnir(this, QString::fromStdString(securite_contenu::TEXTE));
}

}  // namespace app::aide
