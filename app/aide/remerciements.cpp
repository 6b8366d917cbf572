/*
 * Builds the thank-you page as a single HTML string, from the inside out: one list item per
 * tester, the list around them, then the fixed French text before and after. The overload without
 * arguments fills the page from TESTEURS and TESTEURS_DISCRETS.
 */
#include "remerciements.h"

namespace app::remerciements {

namespace {

std::string element(const Testeur& t) {
    std::string item = "<li><b>" + t.nom + "</b>";
    // Each detail brings its own dash, so an empty one leaves no stray separator: nom "A", no
    // entreprise, ville "Laval" gives "<li><b>A</b> — Laval</li>".
    for (const std::string* partie : {&t.entreprise, &t.ville}) {
        if (!partie->empty()) item += " — " + *partie;
    }
    return item + "</li>";
}

std::string liste(const std::vector<Testeur>& testeurs) {
    // Without this return, an empty vector would give a heading over an empty <ul>.
    if (testeurs.empty()) {
        return "<p><i>Les noms des premiers testeurs s'inscriront ici dès qu'ils auront embarqué. "
               "Cette page leur est réservée.</i></p>";
    }
    std::string html = "<h3>Les premiers testeurs</h3><ul>";
    for (const Testeur& t : testeurs) html += element(t);
    return html + "</ul>";
}

}  // namespace

std::string texte_html(const std::vector<Testeur>& testeurs, int discrets) {
    std::string html =
        "<h2>Merci</h2>"
        "<p>Zelo a été bâti pour des travailleurs autonomes du Québec, et il a été mis à l'épreuve par des "
        "travailleurs autonomes du Québec. Ceux qui suivent ont accepté de l'utiliser pour leurs <b>vraies</b> "
        "factures avant tout le monde, quand il restait des coins croches — puis ils ont pris le temps de nous "
        "dire ce qui accrochait. Chaque remarque qu'ils ont faite est devenue une correction.</p>";
    html += liste(testeurs);
    // Independent of the named list: no testers and discrets 3 gives the placeholder followed by
    // "Et 3 autres personnes"; zero drops the paragraph.
    if (discrets != 0) {
        html += "<p>Et " + std::to_string(discrets) +
                " autres personnes qui ont préféré ne pas être nommées — merci pareil, votre aide a compté "
                "autant.</p>";
    }
    html +=
        "<h3>Ce qu'ils ont reçu</h3><p>La version finale au complet, gratuite, pour toujours. C'était l'entente, "
        "et elle est tenue.</p>"
        "<p style='color:#475569'><i>Si vous vous servez de Zelo aujourd'hui et que quelque chose vous accroche, "
        "dites-le nous : Aide → « ✉ Signaler un problème ». C'est exactement comme ça que cette page-là s'est "
        "remplie.</i></p>";
    return html;
}

std::string texte_html() { return texte_html(TESTEURS, TESTEURS_DISCRETS); }

}  // namespace app::remerciements
