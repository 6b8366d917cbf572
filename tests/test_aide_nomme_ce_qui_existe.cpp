// Every help text names what the user will see: each button, menu entry,
// tab or field a help text quotes (« … »), and each step of a path it
// follows with arrows (⚙ Paramètres → Sauvegarde → …), stands on screen in
// one of the program's windows as the captures open them, under that very
// name. The FAQ, the small guide's explanations (the ⓘ), the data
// protection page, the moving sheet and the guided tours' bubbles are read;
// what they quote that is no control (a status, a value, the user's own
// words) is listed below, each with the reason. The program's own sentences
// outside the help (its refusals, informations and cells, in the windows
// and the engine) are read the same way, from the sources.

#include "support/environnement.h"
#include "support/litteraux.h"
#include "support/textes_montres.h"

#include "commun.h"

#include "app/aide/aide.h"
#include "app/aide/faq_contenu.h"
#include "app/aide/securite_contenu.h"
#include "app/commun/accessibilite.h"
#include "app/commun/langue.h"
#include "app/editeur/editeur_facture.h"
#include "app/formation/scenarios.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>

#include <algorithm>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// Quoted words that name no control, and why.
const std::map<QString, const char*> PAS_DES_COMMANDES{
    {"à recevoir", "un statut de facture"},
    {"À payer avant le", "ce que la facture imprimée affiche"},
    {"Ramassage", "une valeur de la liste des modes de livraison"},
    {"Autre", "une valeur de la liste des modes de paiement"},
    {"Divers", "un fournisseur que Zelo propose"},
    {"supprimé", "les mots de l'utilisateur"},
    {"petit fournisseur", "un régime fiscal"},
    {"Petit fournisseur", "un régime fiscal"},
    {"Inscrit", "un régime fiscal"},
    {"pas fiable", "ce que dit le système"},
    {"Autoriser le lancement", "une commande du bureau, pas de Zelo"},
    {"non", "une réponse"},
    {"mode allégé", "le nom d'un réglage"},
    {"fermeture d'année", "un nom de l'opération"},
    {"clôture d'exercice", "le mot du comptable"},
    {"coffre", "le nom de la fonction"},
    {"Zelo — module", "l'objet d'un courriel"},
    {"Sous toute réserve — pour VOTRE situation, parlez-en à votre comptable", "une mention affichée"},
    {"⚖ Sous toute réserve", "une mention affichée"},
    {"Veuillez patienter un instant", "un message d'attente"},
    {"Plusieurs petites entreprises?", "une section du petit guide"},
    {"en rupture", "un état d'un article"},
    {"émise", "un statut de facture"},
    {"payée", "un statut de facture"},
    {"modifiée le", "une mention d'une note"},
    {"bon pour accord", "le mot d'une soumission signée"},
    {"Signature du client", "une ligne imprimée"},
    {"Exec=", "une ligne d'un lanceur"},
    {"Appelé — paye vendredi.", "un exemple de note"},
    {"Demenagement Zelo …", "le dossier préparé"},
    {"à recommander", "l'état d'un article dans le rapport du comptable"},
    {"Fermetures d'année", "le dossier que remplit la fin d'année"},
    {"Chiffrer le disque", "un choix de l'installation du système"},
    {"il n'en reste plus", "les mots de l'utilisateur"},
    {"Ça va ralentir avec les années?", "les mots de l'utilisateur"},
};

// What the program's own sentences quote that is no control of a window,
// and why.
const std::map<QString, const char*> MESSAGES_PAS_DES_COMMANDES{
    {"remis à ma comptable", "les mots de l'utilisateur"},
    {"correction faite", "les mots de l'utilisateur"},
    {"mailto", "le nom d'un lien"},
    {"Zelo — [votre compagnie]", "le nom d'un dossier"},
    {"JE COMPRENDS", "ce que l'utilisateur tape"},
    {"deux ans", "une durée"},
    {"📂 Ouvrir mes sauvegardes", "un bouton de la boîte qui le dit"},
    {"Créer et émettre maintenant", "un bouton de la boîte qui le dit"},
    {"Merci de votre confiance!", "un exemple de note"},
    {"modifiée le …", "une mention d'une note"},
    {"payer avant le", "ce que la facture imprimée affiche"},
    {"Ne s'applique pas à ce client", "une mention de la fiche du client"},
    {"Demenagement Zelo", "le dossier préparé"},
    {"LISEZ-MOI - Mon nouvel ordinateur.txt", "un fichier préparé"},
    {"indépendante", "ce qu'une copie doit être"},
    {"si mes fichiers étaient abîmés ce matin, pourrais-je récupérer ceux d'hier?", "une question à se poser"},
    {"Plomberie Exemple", "le nom de la compagnie de démonstration"},
    {"Payée", "un statut de facture"},
    {"Impr. écran", "une touche du clavier"},
    {"ça a planté quand j'ai cliqué sur imprimer", "un exemple de description"},
    {"dernier_poste", "le nom d'un réglage"},
    {"rappel_avant_jours", "le nom d'un réglage"},
    {"CSV UTF-8", "un format d'Excel"},
    {"Factures PDF", "un dossier du paquet"},
    {"@", "un signe d'une adresse de courriel"},
};

// A name as it is compared: heard (no pictograph, markup or "&"), without
// the dots that say a window follows, nor case.
QString nu(const QString& texte) {
    QString t = app::accessibilite::texte_entendu(texte).trimmed();
    while (t.endsWith(QChar(0x2026)) || t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char(':'))) {
        t.chop(1);
        t = t.trimmed();
    }
    return t.toCaseFolded();
}

// The help texts, each with where it is read.
std::vector<std::pair<QString, QString>> textes_d_aide(app::parametres::DialogueParametres& parametres) {
    std::vector<std::pair<QString, QString>> t;
    for (const auto& [question, reponse] : app::faq_contenu::FAQ) {
        t.emplace_back(QStringLiteral("FAQ « %1 »").arg(QString::fromStdString(question)),
                       QString::fromStdString(question + "\n" + reponse));
    }
    for (const auto& [cle, texte] : app::aide::TEXTES) {
        t.emplace_back(QStringLiteral("ⓘ ") + QString::fromStdString(cle), QString::fromStdString(texte));
    }
    t.emplace_back(QStringLiteral("protection des données"), QString::fromStdString(app::securite_contenu::TEXTE));
    t.emplace_back(QStringLiteral("chiffrement du disque"), QString::fromUtf8(app::securite_contenu::TEXTE_CHIFFREMENT_DISQUE));
    t.emplace_back(QStringLiteral("feuille de déménagement"), parametres._feuille_demenagement({}));
    for (const auto& [cle, etapes] : app::formation::ETAPES()) {
        for (const app::formation::Etape* e : etapes) {
            t.emplace_back(QStringLiteral("bulle « %1 »").arg(cle), e->texte);
        }
    }
    return t;
}

class AideNommeCeQuiExiste : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        app::traduire_boite_a_outils(*qApp);
    }

    // The names of every window the captures open, fresh company and
    // demonstration company; the editor's menu of a line with them.
    QStringList noms_montres() {
        QStringList noms;
        const bool ok = captures::regarder_tout(chemin("captures"), [&](QWidget& fenetre, const fs::path&) {
            test::montres::commandes(fenetre, noms);
            if (auto* editeur = dynamic_cast<app::editeur::EditeurFacture*>(&fenetre)) {
                editeur->_executer_menu = [&noms](QMenu& menu, const QPoint&) -> QAction* {
                    test::montres::commandes(menu, noms);
                    return nullptr;
                };
                editeur->_menu_lignes(QPoint(5, 5));
            }
            return true;
        });
        EXPECT_TRUE(ok) << "une fenêtre ne s'est pas ouverte";
        return noms;
    }
};

}  // namespace

TEST_F(AideNommeCeQuiExiste, ChaqueCommandeCiteeEstAlEcran) {
    const QStringList montres = noms_montres();
    std::set<QString> noms;
    for (const QString& n : montres) noms.insert(nu(n));
    ASSERT_GT(noms.size(), 500U);
    // The name on screen, or one it begins with as a whole word ("Tout de A
    // à Z" for "Tout de A à Z (45 min)").
    const auto present = [&](const QString& cite) {
        const QString c = nu(cite);
        return c.isEmpty() || std::any_of(noms.begin(), noms.end(), [&](const QString& n) {
                   return n.startsWith(c) && (n.size() == c.size() || !n.at(c.size()).isLetterOrNumber());
               });
    };

    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::parametres::DialogueParametres parametres(source);
    // The first step into the settings is one of their tabs.
    QStringList onglets;
    const auto* barre = parametres.findChild<QTabWidget*>(QStringLiteral("onglets"));
    ASSERT_TRUE(barre);
    for (int i = 0; i < barre->count(); ++i) onglets << nu(barre->tabText(i));
    const auto un_onglet = [&](const QString& etape) {
        const QString e = nu(etape);
        return std::any_of(onglets.begin(), onglets.end(), [&](const QString& o) {
            return o.startsWith(e) && (o.size() == e.size() || !o.at(e.size()).isLetterOrNumber());
        });
    };
    const QRegularExpression dans_parametres(
        QStringLiteral("(?:⚙|Paramètres)\\s*→\\s*(?:«\\s*([^»]+?)\\s*»|([^«»→,:;.()\\n]+?)\\s*(?=[»→,:;.()\\n]|$| (?:pour|vers|avec|section|puis|et|ou)\\b))"));
    const QRegularExpression guillemets(QStringLiteral("«\\s*([^»]+?)\\s*»"));
    // A step after an arrow, up to what ends it.
    const QRegularExpression apres_fleche(
        QStringLiteral("→\\s*([^«»→,:;.()\\n]+?)\\s*(?=[»→,:;.()\\n]|$| (?:pour|vers|avec|section|puis|et|ou)\\b)"));
    std::set<QString> exemptions_citees;
    int citees = 0;
    for (const auto& [ou, brut] : textes_d_aide(parametres)) {
        const QString texte = test::montres::lu(brut);
        for (auto m = guillemets.globalMatch(texte); m.hasNext();) {
            const QString cite = m.next().captured(1);
            if (PAS_DES_COMMANDES.count(cite) != 0) {
                exemptions_citees.insert(cite);
                continue;
            }
            // A path quoted whole ("« Fichier → Exporter »"): each of its steps.
            for (const QString& partie : cite.split(QChar(0x2192))) {
                ++citees;
                EXPECT_TRUE(present(partie)) << ou.toStdString() << " : « " << partie.trimmed().toStdString()
                                             << " » n'est le nom d'aucune commande à l'écran";
            }
        }
        for (auto m = dans_parametres.globalMatch(texte); m.hasNext();) {
            const QRegularExpressionMatch trouve = m.next();
            const QString onglet = trouve.captured(1).isEmpty() ? trouve.captured(2) : trouve.captured(1);
            EXPECT_TRUE(un_onglet(onglet)) << ou.toStdString() << " : « ⚙ Paramètres → " << onglet.toStdString()
                                           << " » n'est aucun onglet des paramètres";
        }
        for (auto m = apres_fleche.globalMatch(texte); m.hasNext();) {
            const QString etape = m.next().captured(1);
            ++citees;
            EXPECT_TRUE(present(etape)) << ou.toStdString() << " : « … → " << etape.toStdString()
                                        << " » n'est le nom d'aucune commande à l'écran";
        }
    }
    EXPECT_GT(citees, 100);
    // The list of what is no control holds nothing that no text quotes.
    for (const auto& [cite, pourquoi] : PAS_DES_COMMANDES) {
        EXPECT_EQ(exemptions_citees.count(cite), 1U) << "« " << cite.toStdString() << " » n'est plus cité";
    }

    // The program's own sentences (a refusal, an information, a cell) too:
    // every « … » of a text of the windows and of the engine outside the help.
    const QRegularExpression a_completer(QStringLiteral("[%{}\"+\\\\]"));
    std::set<QString> messages_cites;
    int dans_les_messages = 0;
    test::pour_chaque_litteral([&](const std::string& relatif, QString texte) {
        // The help texts are read above; the licence is a contract.
        if (relatif.rfind("app/aide/", 0) == 0 || relatif == "app/formation/scenarios.cpp" ||
            relatif == "app/demarrage/cluf_texte.cpp")
            return;
        texte.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
        for (auto m = guillemets.globalMatch(texte); m.hasNext();) {
            const QString cite = test::montres::lu(m.next().captured(1));
            // A name the program fills in at run time.
            if (cite.contains(a_completer)) continue;
            if (MESSAGES_PAS_DES_COMMANDES.count(cite) != 0) {
                messages_cites.insert(cite);
                continue;
            }
            if (PAS_DES_COMMANDES.count(cite) != 0) continue;
            for (const QString& partie : cite.split(QChar(0x2192))) {
                ++dans_les_messages;
                EXPECT_TRUE(present(partie)) << relatif << " : « " << partie.trimmed().toStdString()
                                             << " » n'est le nom d'aucune commande à l'écran";
            }
        }
    });
    EXPECT_GT(dans_les_messages, 30);
    for (const auto& [cite, pourquoi] : MESSAGES_PAS_DES_COMMANDES) {
        EXPECT_EQ(messages_cites.count(cite), 1U) << "« " << cite.toStdString() << " » n'est plus cité";
    }
}

