// The FAQ list and its plain-text form.

#include "app/aide/faq_contenu.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace faq = app::faq_contenu;

// Counts overlapping matches, because the search resumes one character after the previous hit:
// three line feeds in a row hold two "\n\n".
std::size_t compter(const std::string& texte, const std::string& motif) {
    std::size_t n = 0;
    for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

TEST(Faq, NombreEtOrdre) {
    ASSERT_EQ(faq::FAQ.size(), 79u);
    // Positions count from 1, hence the "position - 1" below. Numbers 42 and 52 share the same
    // question on purpose.
    const std::vector<std::pair<std::size_t, std::string>> reperes = {
        {1, "C'est quoi, Zelo?"},
        {26, "(ancienne) Je change d'ordinateur"},
        {34, "Un message dit qu'un autre ordinateur utilise mes données — qu'est-ce que ça veut dire?"},
        {42, "Combien de factures Zelo peut-il gérer?"},
        {52, "Combien de factures Zelo peut-il gérer?"},
        {67, "On peut demander des fonctions sur mesure (des modules)?"},
        {69, "Qui est derrière Zelo?"},
        {79, "Comment sortir la liste de mes clients, de mon inventaire ou de mes fournisseurs?"},
    };
    for (const auto& [position, question] : reperes) EXPECT_EQ(faq::FAQ[position - 1].first, question) << position;
    // Entries 42 and 52 ask the same thing, so their answers have to differ; a copy of one over
    // the other would show here.
    EXPECT_NE(faq::FAQ[41].second, faq::FAQ[51].second);
    EXPECT_EQ(faq::FAQ[0].second,
              "Un logiciel de facturation pour travailleurs autonomes et petites entreprises du Québec. "
              "Factures et soumissions professionnelles, suivi des dépenses, TPS/TVQ calculées, et le dossier prêt "
              "pour votre comptable.");
}

TEST(Faq, TexteSansBaliseEtParagraphes) {
    // Positions, counted from 1, of the answers that hold a blank line. The check below works both
    // ways, so adding or removing a paragraph break means updating this set.
    const std::set<std::size_t> plusieurs_paragraphes = {19, 20, 21, 24, 54};
    for (std::size_t i = 0; i < faq::FAQ.size(); ++i) {
        const auto& [question, reponse] = faq::FAQ[i];
        EXPECT_EQ(reponse.find_first_of("<>&"), std::string::npos) << i + 1;
        EXPECT_EQ(question.find('\n'), std::string::npos) << i + 1;
        const bool paragraphes = reponse.find("\n\n") != std::string::npos;
        EXPECT_EQ(paragraphes, plusieurs_paragraphes.count(i + 1) == 1) << i + 1;
        // A blank line gives two line feeds and one "\n\n", so 2 = 2 * 1. A lone line feed gives 1
        // against 0, and three in a row give 3 against 4.
        EXPECT_EQ(compter(reponse, "\n"), 2 * compter(reponse, "\n\n")) << i + 1;  // only blank-line breaks
    }
}

TEST(Faq, LesAdressesQueLaFenetreTransformeEnLiens) {
    // Indexes 66 and 68 are entries 67 and 69 of the list.
    EXPECT_NE(faq::FAQ[66].second.find(faq::COURRIEL_SOUTIEN), std::string::npos);
    EXPECT_NE(faq::FAQ[68].second.find(std::string(faq::DOMAINE) + " —"), std::string::npos);
}

TEST(Faq, LesCopiesSontIndependantes) {
    std::vector<faq::Paire> copie = faq::pour_app();
    EXPECT_EQ(copie, faq::FAQ);
    EXPECT_EQ(faq::pour_site(), faq::FAQ);
    copie.clear();
    // Changes a temporary copy, which must leave the shared list as it was.
    faq::pour_site().front().first = "modifiée";
    EXPECT_EQ(faq::FAQ.size(), 79u);
    EXPECT_EQ(faq::pour_app().front().first, "C'est quoi, Zelo?");
}

TEST(Faq, EnTexte) {
    const std::string texte = faq::en_texte("Questions fréquentes");
    // rfind with position 0 can match at the start alone, so a result of 0 means "starts with".
    EXPECT_EQ(texte.rfind("Questions fréquentes\n====================\n\nQ. C'est quoi, Zelo?\n   Un logiciel", 0), 0u);
    // The first question counts too, since a blank line separates it from the underlined title.
    EXPECT_EQ(compter(texte, "\nQ. "), 79u);
    // The repeated question is written out twice: the text form does not merge duplicates.
    EXPECT_EQ(compter(texte, "Q. Combien de factures Zelo peut-il gérer?\n"), 2u);
    // Only the first line of a multi-paragraph answer is indented.
    EXPECT_NE(texte.find("Q. Mon nuage (Dropbox, Nextcloud…) me sert-il de sauvegarde?\n   En partie seulement."),
              std::string::npos);
    EXPECT_NE(texte.find("\n\nMais elle copie aussi"), std::string::npos);
    // One line feed after the last answer, no blank line at the end.
    const std::string fin = "\n   " + faq::FAQ.back().second + "\n";
    // Guards the subtraction below, which is unsigned and would wrap round if the text were
    // shorter than its expected ending.
    ASSERT_GE(texte.size(), fin.size());
    EXPECT_EQ(texte.substr(texte.size() - fin.size()), fin);
    EXPECT_EQ(texte.find('\r'), std::string::npos);
}

TEST(Faq, EnTexteLeSoulignementCompteLesCaracteres) {
    // An empty title keeps its line, its underline of zero signs and the blank line: three line
    // feeds before the first question.
    EXPECT_EQ(faq::en_texte("").rfind("\n\n\nQ. C'est quoi, Zelo?\n", 0), 0u);
    EXPECT_EQ(faq::en_texte("Été").rfind("Été\n===\n\n", 0), 0u);
    // The dash takes three bytes in UTF-8, so this title has 12 bytes but 10 characters, and gets
    // 10 signs.
    EXPECT_EQ(faq::en_texte("FAQ — Zelo").rfind("FAQ — Zelo\n==========\n\n", 0), 0u);
}

}  // namespace
