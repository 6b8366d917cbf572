/*
 * Turns the doubt about a credited line's taxes into a list of possible answers, asks the user to
 * pick one and stores it through the engine. The list is built from every subset of the doubtful
 * taxes, joined to the certain ones. Questions are read again after each stored answer, and the
 * loop ends when none is left or when an answer or a save fails.
 */
#include "taxes_creditees.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"

#include "moteur/commun/texte.h"
#include "moteur/documents/notes_credit.h"

#include <QCoreApplication>

#include <algorithm>
#include <bit>

namespace app::editeur {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("EditeurFacture", texte); }

// The flag tells whether all the doubtful taxes were kept, which the list alone cannot show. If
// TPS is certain and TVQ doubtful, keeping TVQ gives both names, and leaving it out gives "TPS
// seulement".
QString libelle(const std::vector<std::string>& portees, bool toutes) {
    if (portees.empty()) return tr("Aucune taxe");
    const QString taxes = QString::fromStdString(moteur::texte::enumeration(portees));
    return toutes ? taxes : tr("%1 seulement").arg(taxes);
}

}  // namespace

std::vector<ChoixTaxes> choix_taxes(const std::vector<std::string>& ordre, const std::vector<std::string>& portees,
                                    const std::vector<std::string>& a_verifier) {
    std::vector<unsigned> masques;
    // Each bit stands for one code of a_verifier, which must hold fewer than 32. Two codes give
    // tous = 3 and the masks 0 to 3; none gives the single mask 0, hence one choice.
    const unsigned tous = (1u << a_verifier.size()) - 1;
    for (unsigned m = 0; m <= tous; ++m) masques.push_back(m);
    // Stability keeps ties in the order of a_verifier: for two codes, 0, 1, 2, 3 becomes 3, 1, 2,
    // 0.
    std::stable_sort(masques.begin(), masques.end(),
                     [](unsigned a, unsigned b) { return std::popcount(a) > std::popcount(b); });
    const auto parmi = [](const std::vector<std::string>& codes, const std::string& code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    std::vector<ChoixTaxes> r;
    for (const unsigned m : masques) {
        std::vector<std::string> choisies;
        for (std::size_t i = 0; i < a_verifier.size(); ++i) {
            if (m & (1u << i)) choisies.push_back(a_verifier[i]);
        }
        ChoixTaxes c;
        // Walking ordre sets the order of the result and keeps a code found in both lists from
        // appearing twice.
        for (const std::string& code : ordre) {
            if (parmi(portees, code) || parmi(choisies, code)) c.portees.push_back(code);
        }
        c.libelle = libelle(c.portees, m == tous);
        r.push_back(std::move(c));
    }
    return r;
}

bool dire_taxes_creditees(QWidget* parent, moteur::bd::Connexion& conn, std::int64_t note_id) {
    for (;;) {
        const std::vector<moteur::notes_credit::QuestionTaxes> questions =
            moteur::notes_credit::questions_taxes(conn, note_id);
        if (questions.empty()) return true;
        const moteur::notes_credit::QuestionTaxes& q = questions.front();
        const std::vector<ChoixTaxes> choix = choix_taxes(q.ordre, q.portees, q.a_verifier);
        QStringList libelles;
        for (const ChoixTaxes& c : choix) libelles << c.libelle;
        const QString texte =
            tr("La facture %1 ne dit pas quelles taxes s'appliquaient à sa ligne « %2 ».\n"
               "Émise par une version précédente de Zelo, elle n'a gardé que ses totaux de taxes, "
               "et ces totaux peuvent correspondre à plus d'une répartition entre ses lignes.\n\n"
               "Quelles taxes s'appliquaient à cette ligne? Vérifiez sur la facture remise au client.")
                .arg(QString::fromStdString(q.facture), QString::fromStdString(q.description));
        const std::optional<QString> reponse =
            demandes().choisir_element(parent, tr("Taxes de la ligne créditée"), texte, libelles, 0, false);
        if (!reponse) return false;
        // The answer comes back as text, so the label is the only key to its choice and labels
        // must differ within one question.
        const auto it = std::find_if(choix.begin(), choix.end(), [&](const ChoixTaxes& c) { return c.libelle == *reponse; });
        if (it == choix.end()) return false;
        if (!agir(parent, conn, tr("Finaliser"),
                  [&] { moteur::notes_credit::repondre_taxes(conn, note_id, q.article_id, it->portees); }))
            return false;
    }
}

}  // namespace app::editeur
