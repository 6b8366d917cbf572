// The door of the interface's questions: which button Escape gives, the
// usual boxes built on it, the scripted answers of the other requests, and
// the rule that no window goes around it.

#include "app/commun/demandes.h"

#include "support/demandes_scriptees.h"
#include "support/environnement.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using app::Boite;
using app::BoutonBoite;

// The labels carry accents and emoji as UTF-8 bytes in narrow literals, so they are decoded with
// fromUtf8.
BoutonBoite propre(const char* texte, QMessageBox::ButtonRole role) {
    return BoutonBoite::propre(QString::fromUtf8(texte), role);
}
BoutonBoite standard(QMessageBox::StandardButton b) { return BoutonBoite::standard_(b); }

// One row of the Escape table: a box's buttons, the index it names for Escape if it names one, and
// the index that must come out.
struct CasEchappement {
    const char* nom;
    std::vector<BoutonBoite> boutons;
    // An index into boutons that overrides the rule, or -1 to let the box work the answer out from
    // its buttons.
    int echappement_explicite;
    // Also an index into boutons; -1 means that no button stands for Escape.
    int attendu;
};

// The rows pin an order of preference. A named index wins; Cancel comes before No, so
// Yes/No/Cancel gives 2; a lone button serves even when it is OK; otherwise a single reject
// button, or a single No, is taken. Two reject buttons are ambiguous and give -1, and so does an
// OK standing beside action buttons, since it is neither alone nor a refusal.
TEST(Demandes, BoutonDEchappementChoisiCommeLeFaitLaBoiteDuToolkit) {
    const std::vector<CasEchappement> cas = {
        {"Oui/Non : Non", {standard(QMessageBox::Yes), standard(QMessageBox::No)}, -1, 1},
        {"OK seul", {standard(QMessageBox::Ok)}, -1, 0},
        {"Oui/Non/Annuler : Annuler",
         {standard(QMessageBox::Yes), standard(QMessageBox::No), standard(QMessageBox::Cancel)}, -1, 2},
        {"un seul bouton de rejet",
         {propre("Enregistrer", QMessageBox::AcceptRole), propre("Ne pas enregistrer", QMessageBox::DestructiveRole),
          propre("Annuler", QMessageBox::RejectRole)},
         -1, 2},
        {"deux boutons de rejet : aucun",
         {propre("A", QMessageBox::RejectRole), propre("B", QMessageBox::RejectRole), propre("C", QMessageBox::AcceptRole)},
         -1, -1},
        {"actions et OK : aucun",
         {propre("📂", QMessageBox::ActionRole), propre("📋", QMessageBox::ActionRole), standard(QMessageBox::Ok)}, -1, -1},
        {"explicite", {standard(QMessageBox::Yes), standard(QMessageBox::No)}, 0, 0},
    };
    for (const CasEchappement& c : cas) {
        Boite b;
        b.boutons = c.boutons;
        // The last row puts 0 here with the same Yes/No pair as the first row: the result moves
        // from 1 to 0, which shows that the named index beats the rule.
        b.echappement = c.echappement_explicite;
        EXPECT_EQ(b.bouton_echappement(), c.attendu) << c.nom;
    }
}

// A question's buttons say what they do; each still answers as its standard
// button, so a script answers by the verb or by Yes/No/Cancel alike, and
// Escape gives Cancel when offered, else No.
TEST(Demandes, QuestionNommeSesBoutonsEtRendLeStandardChoisi) {
    test::DemandesScriptees script;
    // One answer for each question below, used up in this order: Yes, then Escape on two buttons
    // (No), then a click by label on the second of three (No), then Escape on three (Cancel).
    script.cliquer(QMessageBox::Yes).echapper().cliquer(QStringLiteral("Quitter sans sauvegarder")).echapper();
    // Verbs map to standard buttons by position: two give Yes and No, three give Yes, No and
    // Cancel. The same word "Annuler" therefore answers No here and Cancel in the list of three.
    const app::Verbes deux{QStringLiteral("Fermer l'année"), QStringLiteral("Annuler")};
    const app::Verbes trois{QStringLiteral("Sauvegarder et quitter"), QStringLiteral("Quitter sans sauvegarder"),
                            QStringLiteral("Annuler")};
    EXPECT_EQ(app::question(nullptr, QStringLiteral("Zelo"), QStringLiteral("Continuer?"), deux), QMessageBox::Yes);
    EXPECT_EQ(app::question(nullptr, QStringLiteral("Zelo"), QStringLiteral("Continuer?"), deux), QMessageBox::No);
    EXPECT_EQ(app::question(nullptr, QStringLiteral("Zelo"), QStringLiteral("Quitter?"), trois), QMessageBox::No);
    EXPECT_EQ(app::question(nullptr, QStringLiteral("Zelo"), QStringLiteral("Quitter?"), trois), QMessageBox::Cancel);

    // Boxes are kept in the order they were asked, counted from 0, so box 2 is the first question
    // with three verbs.
    const app::Boite b = script.boite_no(0);
    EXPECT_EQ(b.icone, QMessageBox::Question);
    EXPECT_EQ(b.titre, QStringLiteral("Zelo"));
    // Fatal on a wrong size, because the lines below index into the list.
    ASSERT_EQ(b.boutons.size(), 2u);
    EXPECT_EQ(b.boutons[0].standard, QMessageBox::Yes);
    EXPECT_EQ(b.boutons[0].texte, QStringLiteral("Fermer l'année"));
    EXPECT_EQ(b.boutons[1].standard, QMessageBox::No);
    EXPECT_EQ(b.boutons[1].texte, QStringLiteral("Annuler"));
    // No button is marked as the default: -1 is the "none" index here too.
    EXPECT_EQ(b.defaut, -1);
    ASSERT_EQ(script.boite_no(2).boutons.size(), 3u);
    EXPECT_EQ(script.boite_no(2).boutons[2].standard, QMessageBox::Cancel);

    // The real box shows the verbs, not the toolkit's words, each with its access letter.
    QMessageBox mb;
    QStringList textes;
    // The buttons come back in the order of the box's own list, whatever order the toolkit lays
    // them out in, so the texts can be compared by position. The box is filled but not shown.
    for (QAbstractButton* bouton : app::garnir_boite(mb, script.boite_no(2))) textes << bouton->text();
    EXPECT_EQ(textes, (QStringList{"&Sauvegarder et quitter", "&Quitter sans sauvegarder", "&Annuler"}));
}

// A box's buttons without an access letter take the first free one of their
// words, then of their other letters, a plain letter or a digit; a letter
// the program chose stays, and none is given twice.
TEST(Demandes, ChaqueBoutonDUneBoiteRecoitUneLettreQuiLuiEstPropre) {
    const struct {
        std::vector<QString> boutons;
        QStringList vus;
    } cas[] = {
        {{"Supprimer", "Sauvegarder", "Annuler"}, {"&Supprimer", "S&auvegarder", "A&nnuler"}},
        {{"📂 Ouvrir le dossier", "📋 Copier le chemin", "Fermer"}, {"📂 &Ouvrir le dossier", "📋 &Copier le chemin", "&Fermer"}},
        {{"Continuer", "&Corriger"}, {"C&ontinuer", "&Corriger"}},
        {{"Éditer", "Effacer"}, {"É&diter", "&Effacer"}},
        {{"R&&D", "Rien"}, {"&R&&D", "R&ien"}},
        {{"Inscrire 100.00 $", "Inscrire 10.00 $"}, {"&Inscrire 100.00 $", "Inscrire &10.00 $"}},
    };
    for (const auto& k : cas) {
        Boite b;
        for (const QString& t : k.boutons) b.boutons.push_back(BoutonBoite::propre(t, QMessageBox::AcceptRole));
        QMessageBox mb;
        QStringList vus;
        for (QAbstractButton* bouton : app::garnir_boite(mb, b)) vus << bouton->text();
        EXPECT_EQ(vus, k.vus);
        // A second check, made on the filled box itself rather than on the expected texts;
        // whatever the helper returns is printed one entry per line.
        EXPECT_TRUE(test::lettres_fautives(mb).isEmpty()) << test::lettres_fautives(mb).join('\n').toStdString();
    }
}

// A wrapped line of a real box never begins with ":" or "?" nor ends with "«",
// and a key combination is never split.
TEST(Demandes, LaPonctuationDoubleNeCommenceJamaisUneLigne) {
    Boite b;
    b.texte = QStringLiteral("Votre message s'ouvre, sans le PDF : joignez-le vous-même. Prêt ? Le fichier « a.pdf » !");
    b.texte_informatif = QStringLiteral("Chemin : /tmp/a b");
    QMessageBox mb;
    app::garnir_boite(mb, b);
    // The no-break space gets a name because it looks like an ordinary space inside a literal.
    const QChar insecable(0x00A0);
    // Five spaces change: before ":" and "?", on the inner side of both guillemets, and between
    // "»" and "!". The space after ":" stays ordinary, so the line can still wrap there.
    EXPECT_EQ(mb.text(), QStringLiteral("Votre message s'ouvre, sans le PDF") + insecable + QStringLiteral(": joignez-le vous-même. Prêt") +
                             insecable + QStringLiteral("? Le fichier «") + insecable + QStringLiteral("a.pdf") + insecable +
                             QStringLiteral("»") + insecable + QStringLiteral("!"));
    // The informative text gets the same treatment, and the space inside the path is left as it
    // is.
    EXPECT_EQ(mb.informativeText(), QStringLiteral("Chemin") + insecable + QStringLiteral(": /tmp/a b"));

    // A key combination stays on one line; a sum keeps its spaces.
    b.texte = QStringLiteral("Collez-le (Ctrl + V), puis Ctrl + Maj + S. 2 + 2");
    b.texte_informatif.clear();
    // The same box is filled a second time, so the new text must replace the earlier one.
    app::garnir_boite(mb, b);
    // Both spaces around each "+" between keys are joined, six in all, while "2 + 2" has no key
    // name and keeps its own.
    EXPECT_EQ(mb.text(), QStringLiteral("Collez-le (Ctrl") + insecable + QStringLiteral("+") + insecable +
                             QStringLiteral("V), puis Ctrl") + insecable + QStringLiteral("+") + insecable +
                             QStringLiteral("Maj") + insecable + QStringLiteral("+") + insecable +
                             QStringLiteral("S. 2 + 2"));
}

TEST(Demandes, LesMessagesPortentLeurIcone) {
    test::DemandesScriptees script;
    // Each message box uses up one answer, so three are queued.
    script.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
    app::information(nullptr, QStringLiteral("T"), QStringLiteral("i"));
    app::avertissement(nullptr, QStringLiteral("T"), QStringLiteral("a"));
    app::critique(nullptr, QStringLiteral("T"), QStringLiteral("c"));
    const std::vector<app::Boite> boites = script.boites();
    ASSERT_EQ(boites.size(), 3u);
    EXPECT_EQ(boites[0].icone, QMessageBox::Information);
    EXPECT_EQ(boites[1].icone, QMessageBox::Warning);
    EXPECT_EQ(boites[2].icone, QMessageBox::Critical);
}

TEST(Demandes, ChoixSaisieMultiligneEtProgrammePassentParLaPorte) {
    test::DemandesScriptees script;
    // The nullopt stands for a choice given up, which must reach the caller as nullopt and not as
    // an empty string.
    script.selectionner(QStringLiteral("B")).selectionner(std::nullopt).saisir(QStringLiteral("ligne 1\nligne 2"));
    // Makes each launch report failure, so the false returned below comes from the script.
    script.programmes_lances(false);
    const QStringList elements = {QStringLiteral("A"), QStringLiteral("B")};

    EXPECT_EQ(app::demandes().choisir_element(nullptr, QStringLiteral("Restaurer"), QStringLiteral("Laquelle?"), elements),
              QStringLiteral("B"));
    EXPECT_EQ(app::demandes().choisir_element(nullptr, QStringLiteral("Restaurer"), QStringLiteral("Laquelle?"), elements),
              std::nullopt);
    EXPECT_EQ(app::demandes().saisir_texte_multiligne(nullptr, QStringLiteral("Note"), QStringLiteral("Texte")),
              QStringLiteral("ligne 1\nligne 2"));
    EXPECT_FALSE(app::demandes().lancer_programme(QStringLiteral("/usr/bin/thunderbird"),
                                                  {QStringLiteral("-compose"), QStringLiteral("to='a@b.c'")}));

    // Two choices, one text and one program: the launch is recorded with the other requests even
    // though it reported failure.
    ASSERT_EQ(script.posees().size(), 4u);
    EXPECT_EQ(script.posees()[0].genre, test::Demande::Genre::Choix);
    EXPECT_EQ(script.posees()[0].elements, elements);
    EXPECT_EQ(script.posees()[2].genre, test::Demande::Genre::TexteMultiligne);
    const auto programmes = script.programmes();
    // The arguments are compared as a list, which shows that they were neither joined nor split
    // again on the way.
    ASSERT_EQ(programmes.size(), 1u);
    EXPECT_EQ(programmes[0].first, QStringLiteral("/usr/bin/thunderbird"));
    EXPECT_EQ(programmes[0].second, (QStringList{QStringLiteral("-compose"), QStringLiteral("to='a@b.c'")}));
}

TEST(Demandes, UnWidgetSeTrouveParSonNom) {
    QWidget fenetre;
    auto* champ = new QLineEdit(&fenetre);
    champ->setObjectName(QStringLiteral("nom"));
    // The label sits one level deeper than the field, so finding it requires a search through all
    // descendants and not just direct children. The window owns both and deletes them with itself.
    auto* cadre = new QWidget(&fenetre);
    (new QLabel(cadre))->setObjectName(QStringLiteral("titre"));
    EXPECT_EQ(test::trouver<QLineEdit>(fenetre, QStringLiteral("nom")), champ);
    EXPECT_NE(test::trouver<QLabel>(fenetre, QStringLiteral("titre")), nullptr);
}

// ------------------------------------------------------ nothing goes around

// Calls that open a modal box, a chooser or a program without the door.
const QRegularExpression CONTOURNEMENT(QStringLiteral(
    R"(\bQMessageBox\s*::\s*(question|information|warning|critical|about|aboutQt)\s*\()"
    R"(|\bQ(FileDialog|InputDialog)\s*::\s*get\w*\s*\()"
    R"(|(?<!Application::)\bexec\s*\(\s*\))"
    R"(|\bQ(PrintDialog|Process|DesktopServices)\b)"));

// The lines of `source` that go around the door; comments are left out.
std::vector<int> contournements(const QString& source) {
    std::vector<int> lignes;
    const QStringList texte = source.split(QLatin1Char('\n'));
    // Lines are tested one at a time, and a line is listed once however many calls it holds.
    for (int i = 0; i < texte.size(); ++i) {
        QString ligne = texte[i];
        const qsizetype commentaire = ligne.indexOf(QStringLiteral("//"));
        if (commentaire >= 0) ligne.truncate(commentaire);
        // The index starts at 0 but the result is numbered from 1, as editors count, so that a
        // failure points at the right line.
        if (CONTOURNEMENT.match(ligne).hasMatch()) lignes.push_back(i + 1);
    }
    return lignes;
}

TEST(Demandes, LaRechercheDesContournementsReconnaitLesAppelsDirects) {
    // The false rows mark the edges of the pattern. "executer(" is not "exec" followed by empty
    // parentheses, the application's own event loop is let through by the look-behind on
    // "Application::", and "QMessageBox::Yes" is a constant with no call after it. QProcess,
    // QPrintDialog and QDesktopServices are caught by name alone, whatever is done with them.
    const std::vector<std::pair<const char*, bool>> cas = {
        {"QMessageBox::warning(this, titre, texte);", true},
        {"if (QMessageBox::question (this, t, q) == QMessageBox::Yes) {", true},
        {"const QString f = QFileDialog::getOpenFileName(this);", true},
        {"QInputDialog::getItem(this, t, l, elements, 0, false, &ok);", true},
        {"dialogue.exec();", true},
        {"if (boite->exec() == QDialog::Accepted)", true},
        {"QProcess::startDetached(programme, arguments);", true},
        {"QDesktopServices::openUrl(url);", true},
        {"QPrintDialog d(&imprimante, this);", true},
        {"app::avertissement(this, titre, texte);", false},
        {"demandes().executer(dialogue);", false},
        {"QMessageBox::Yes", false},
        {"// ne jamais appeler dialogue.exec() ici", false},
        {"patience.executer([&] { travail(); });", false},
        {"return QApplication::exec();", false},
    };
    for (const auto& [ligne, attendu] : cas) {
        EXPECT_EQ(!contournements(QString::fromUtf8(ligne)).empty(), attendu) << ligne;
    }
}

TEST(Demandes, AucuneFenetreNeContourneLaPorte) {
    const fs::path app = fs::path(ZELO_SOURCES) / "app";
    // Stops here if the source root is wrong, before the directory walk throws on a missing
    // folder.
    ASSERT_TRUE(fs::is_directory(app)) << app;
    const fs::path porte = app / "commun" / "demandes.cpp";
    int fichiers = 0;
    for (const auto& entree : fs::recursive_directory_iterator(app)) {
        const fs::path& p = entree.path();
        if (!entree.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
        ++fichiers;
        // Only the door's .cpp is exempt; its header is searched like the rest. Plain path
        // equality is enough because the walk builds its paths from the same root.
        if (p == porte) continue;
        const std::vector<int> lignes = contournements(QString::fromStdString(test::lire_fichier(p)));
        // A non-fatal failure for each line found, so one run lists them all.
        for (const int ligne : lignes) ADD_FAILURE() << p.string() << ":" << ligne << " passe à côté de app::Demandes";
    }
    // The door itself is counted before it is skipped, so a count of 1 could mean that nothing was
    // searched; more than 1 shows that at least one other file was read.
    EXPECT_GT(fichiers, 1);
}

}  // namespace
