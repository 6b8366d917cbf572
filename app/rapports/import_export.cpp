/*
 * Imports clients or articles from a spreadsheet or CSV file and exports lists as CSV. An import
 * goes through three stages: the file is read and its columns matched to fields, the user confirms
 * a text describing that reading, and the rows are written in one transaction that is committed at
 * the end or undone. The text builders touch neither the database nor a widget; `importer` feeds
 * them and acts on the answer. The column mapping holds indexes into the headings, so both must
 * come from the same table. An export only asks for a path and lets the engine write there.
 */
#include "import_export.h"

#include "travail.h"

#include "app/commun/consultation_fichiers.h"
#include "app/commun/pluriel.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"

#include "moteur/commun/saisies.h"
#include "moteur/documents/provinces.h"
#include "moteur/stockage/chemins.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <set>

namespace app::rapports {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("ImportExport", texte); }
QString q(const std::string& texte) { return QString::fromStdString(texte); }
// A heading of the file as the confirmation quotes it: an invisible
// character of its own would turn the sentence around.
QString entete(const std::string& texte) { return q(moteur::saisies::sans_invisibles(texte)); }

// Joins at most `maximum` elements and adds an ellipsis only if some were left out: with a maximum
// of 8, ten names give eight and "…", while exactly eight give no ellipsis.
QString joindre_debut(const std::vector<std::string>& elements, std::size_t maximum, const QString& separateur) {
    QStringList premiers;
    for (std::size_t i = 0; i < std::min(maximum, elements.size()); ++i) premiers << q(elements[i]);
    return premiers.join(separateur) + (elements.size() > maximum ? QStringLiteral("…") : QString());
}

}  // namespace

QString texte_colonnes_import(const std::vector<std::string>& entetes, std::size_t nb_lignes,
                              const moteur::echange::Champs& champs, const moteur::echange::Mappage& mappage,
                              std::size_t ligne_entetes) {
    QStringList reconnues;
    // Columns are remembered by index, not by heading. If two columns are both titled "Nom" and
    // only the first is mapped, the second is still reported as ignored.
    std::set<std::size_t> prises;
    // Walking the fields outside and the mapping inside is what yields field order, whatever order
    // the mapping has. A mapping entry whose field is absent from `champs` marks nothing as taken.
    for (const auto& [cle, libelle] : champs) {
        for (const auto& [champ, colonne] : mappage) {
            if (champ != cle) continue;
            prises.insert(colonne);
            // `at` throws if the mapping points past the headings, so a mapping from another table
            // does not go unnoticed here.
            reconnues << QStringLiteral("   • « ") + entete(entetes.at(colonne)) + QStringLiteral(" » → ") + q(libelle);
        }
    }
    QStringList ignorees;
    for (std::size_t i = 0; i < entetes.size(); ++i) {
        if (!prises.count(i) && !q(entetes[i]).trimmed().isEmpty()) ignorees << entete(entetes[i]);
    }
    QString texte = nombre_de(static_cast<qint64>(nb_lignes), tr("ligne trouvée"), tr("lignes trouvées")) +
                    tr(" dans ce fichier.");
    // Rows count from 1, so 1 means nothing stands above the headings and the sentence is left
    // out. With headings on row 3, it names row 3 and says that what is above is not imported.
    if (ligne_entetes > 1) {
        texte += tr("\nTitres des colonnes lus sur sa ligne %1 : ce qui est au-dessus n'est pas importé.")
                     .arg(static_cast<qulonglong>(ligne_entetes));
    }
    texte += tr("\n\nColonnes reconnues :\n%1\n")
                        .arg(reconnues.isEmpty() ? QStringLiteral("   (aucune)") : reconnues.join(QLatin1Char('\n')));
    if (!ignorees.isEmpty()) texte += tr("\nColonnes ignorées : %1\n").arg(ignorees.join(QStringLiteral(", ")));
    return texte;
}

QString texte_confirmation_import(const std::vector<std::string>& entetes, std::size_t nb_lignes,
                                  const moteur::echange::Champs& champs, const moteur::echange::Mappage& mappage,
                                  const QString& provinces, std::size_t ligne_entetes) {
    QString texte = texte_colonnes_import(entetes, nb_lignes, champs, mappage, ligne_entetes);
    // The province text is empty for articles, and the block then disappears along with its blank
    // line.
    if (!provinces.isEmpty()) texte += QLatin1Char('\n') + provinces + QLatin1Char('\n');
    return texte + tr("\nImporter maintenant? Les doublons seront sautés et rien ne sera écrasé.");
}

namespace {

// The province of each client the file names none for: a verb of our own
// for each choice, the company's province in the second.
std::vector<BoutonBoite> boutons_provinces(std::size_t sans, const moteur::provinces::Province& entreprise) {
    // The plural follows the number of clients without a province, and the remaining `%1` receives
    // the company's province below. `importer` tells the choices apart by button code: `Yes`
    // leaves the province open, `YesToAll` applies the company's.
    const QString mettre = selon(static_cast<qint64>(sans), tr("Importer et le mettre %1"), tr("Importer et les mettre %1"));
    return {BoutonBoite::nomme(QMessageBox::Yes, tr("Importer")),
            BoutonBoite::nomme(QMessageBox::YesToAll, mettre.arg(q(entreprise.dans))),
            BoutonBoite::nomme(QMessageBox::Cancel, tr("Annuler"))};
}

// An unknown code falls back to Quebec, so callers always get a province to name. The fallback is
// dereferenced directly, which requires the province table to keep its `QUEBEC` entry.
const moteur::provinces::Province& province_de(const std::string& code) {
    const moteur::provinces::Province* p = moteur::provinces::trouver(code);
    return p ? *p : *moteur::provinces::trouver(moteur::provinces::QUEBEC);
}

// Keeps file order and repeated names, so the size counts clients rather than distinct names. The
// confirmation text and the choice of buttons both rely on it and therefore agree.
std::vector<std::string> sans_province(const std::vector<moteur::echange::ProvinceLue>& lues) {
    std::vector<std::string> noms;
    for (const auto& l : lues) {
        if (!l.province) noms.push_back(l.nom);
    }
    return noms;
}

}  // namespace

// Builds up to two parts: a count for each province found, then the clients without one. When
// every client has a province only the first remains, and with no clients the result is empty,
// which makes the confirmation drop the block.
QString texte_provinces_import(const std::vector<moteur::echange::ProvinceLue>& lues, const std::string& entreprise) {
    QStringList lieux;
    for (const moteur::provinces::Province& p : moteur::provinces::toutes()) {
        // An empty optional never equals a code, so clients without a province are not counted
        // here and are left to the second part.
        const auto n = static_cast<qint64>(
            std::count_if(lues.begin(), lues.end(), [&](const auto& l) { return l.province == p.code; }));
        if (n == 0) continue;
        // Only the first place carries the word for clients; later ones are a bare number and the
        // place. Twelve clients in one province and three in another read as "12 clients …"
        // followed by "3 …".
        lieux << (lieux.isEmpty() ? nombre_de(n, tr("client"), tr("clients")) : QString::number(n)) +
                     QLatin1Char(' ') + q(p.dans);
    }
    QString texte;
    if (!lieux.isEmpty()) texte = tr("Province lue dans le fichier : %1.").arg(enumerer(lieux));
    const std::vector<std::string> sans = sans_province(lues);
    if (sans.empty()) return texte;
    const auto n = static_cast<qint64>(sans.size());
    const QString dans = q(province_de(entreprise).dans);
    if (!texte.isEmpty()) texte += QLatin1Char('\n');
    // The number fills `%1` and the names go in last, so a percent sign inside a name is not taken
    // for a placeholder. The number covers all the clients even when the names stop at eight.
    texte += selon(n, tr("%1 client dont le fichier ne dit pas la province : %2."),
                   tr("%1 clients dont le fichier ne dit pas la province : %2."))
                 .arg(n)
                 .arg(joindre_debut(sans, 8, QStringLiteral(", ")));
    texte += QLatin1Char('\n') +
             selon(n, tr("« Importer » laisse sa province à choisir sur sa fiche; « Importer et le mettre %1 » lui "
                         "donne celle de l'entreprise."),
                   tr("« Importer » laisse leur province à choisir sur leur fiche; « Importer et les mettre %1 » leur "
                      "donne celle de l'entreprise."))
                 .arg(dans);
    return texte;
}

// One text for each skipped row, in the order received, as the plain strings that
// `texte_rapport_import` takes for both clients and articles.
std::vector<std::string> lignes_sautees(const std::vector<moteur::echange::LigneSautee>& sautees) {
    std::vector<std::string> textes;
    textes.reserve(sautees.size());
    for (const auto& s : sautees) {
        textes.push_back((tr("%1 (ligne %2)").arg(q(s.nom)).arg(static_cast<qulonglong>(s.ligne))).toStdString());
    }
    return textes;
}

// The line of imported cards is written even for zero; each other line appears only when it has
// something to say. Counts are complete while the lists stop at eight: 12 skipped rows give the
// number 12, eight names and an ellipsis.
QString texte_rapport_import(std::int64_t importes, const std::vector<std::string>& sautes,
                             std::int64_t lignes_vides, const std::vector<std::string>& refusees,
                             const std::vector<std::string>& sans_province) {
    const auto n = [](std::size_t taille) { return static_cast<qint64>(taille); };
    QString detail = nombre_de(importes, tr("fiche importée"), tr("fiches importées")) + QStringLiteral(".");
    if (!sautes.empty()) {
        detail += QStringLiteral("\n") + nombre_de(n(sautes.size()), tr("déjà présente, sautée"), tr("déjà présentes, sautées")) +
                  tr(" : %1").arg(joindre_debut(sautes, 8, QStringLiteral(", ")));
    }
    if (lignes_vides != 0)
        detail += QStringLiteral("\n") + nombre_de(lignes_vides, tr("ligne vide ignorée"), tr("lignes vides ignorées")) +
                  QStringLiteral(".");
    if (!refusees.empty()) {
        // Refusals are joined by line breaks under their heading, unlike the names elsewhere,
        // which follow one another with commas.
        detail += QStringLiteral("\n") + nombre_de(n(refusees.size()), tr("ligne refusée"), tr("lignes refusées")) +
                  tr(" :\n%1").arg(joindre_debut(refusees, 8, QStringLiteral("\n")));
    }
    if (!sans_province.empty()) {
        const auto nb = n(sans_province.size());
        detail += QStringLiteral("\n") +
                  selon(nb, tr("%1 fiche sans province (le fichier ne la disait pas) : %2. Choisissez-la sur sa "
                               "fiche avant de lui facturer."),
                        tr("%1 fiches sans province (le fichier ne la disait pas) : %2. Choisissez-la sur leur "
                           "fiche avant de leur facturer."))
                      .arg(nb)
                      .arg(joindre_debut(sans_province, 8, QStringLiteral(", ")));
    }
    return detail;
}

// Nothing is imported before the user confirms: a cancelled choice, a stopped reading, an empty
// file or a missing required column all return earlier. `rafraichir` may be empty, and runs only
// once the commit has succeeded and the report has been shown.
void importer(QWidget* parent, moteur::bd::Connexion& conn, const QString& quoi,
              const std::function<void()>& rafraichir) {
    TravailUnique unique(QStringLiteral("importer"));
    if (!unique) return;
    const QString chemin = demandes().fichier_a_ouvrir(parent, tr("Choisissez votre fichier"), QString(),
                                                       tr("Excel ou CSV (*.xlsx *.xlsm *.csv);;Tous les fichiers (*)"));
    if (chemin.isEmpty()) return;
    // Only "clients" is recognised by name; whatever else is passed is imported as articles.
    const bool clients = quoi == QLatin1String("clients");
    // The same field list must serve to find the headings, guess the columns and describe them, or
    // the confirmation would not match what is read.
    const moteur::echange::Champs& champs =
        clients ? moteur::echange::CHAMPS_CLIENT_IMPORT : moteur::echange::CHAMPS_ARTICLE;
    // Declared outside the callback because the confirmation and the import reuse this reading;
    // the file is not read a second time.
    moteur::echange::Tableau tableau;
    moteur::echange::Mappage mappage;
    std::vector<moteur::echange::ProvinceLue> provinces;
    // A large workbook takes seconds to read: under its bar, and the user may stop it.
    if (sous_progression(
            parent, tr("Importer"), tr("Lecture du fichier — un instant…"),
            tr("Lecture annulée : aucune fiche n'a été importée."),
            [&](style::Patience& patience) {
                // A title above the headings is left aside.
                tableau = moteur::echange::situer_entetes(
                    moteur::echange::lire_tableau(chemin_de(chemin), patience.suivi()), champs);
                // Runs after the headings are located, since its indexes refer to
                // `tableau.entetes` as it stands from then on. The provinces come next because
                // they need this mapping. For articles they stay empty, so no province question
                // follows.
                mappage = moteur::echange::deviner_colonnes(tableau.entetes, champs);
                if (clients) provinces = moteur::echange::provinces_lues(tableau.entetes, tableau.lignes, mappage);
            },
            style::Patience::Compte::pourcentage) != Issue::Faite) {
        return;
    }
    // Checked before the required columns, so a file without rows gets this message rather than
    // one about a missing column.
    if (tableau.lignes.empty()) {
        information(parent, tr("Importer"), tr("Ce fichier ne contient aucune ligne à importer."));
        return;
    }
    // A file the import would refuse is said so with what was read of it,
    // never offered to import.
    if (const auto refus = moteur::echange::colonne_requise_manquante(mappage, champs)) {
        avertissement(parent, tr("Importer"),
                      texte_colonnes_import(tableau.entetes, tableau.lignes.size(), champs, mappage) + QLatin1Char('\n') +
                          QString::fromStdString(*refus) + tr(" Rien n'a été importé."));
        return;
    }
    // Read once, so the explanation, the button label and the value given to the import all speak
    // of the same province.
    const std::string entreprise = moteur::provinces::de_l_entreprise(conn);
    const QString confirmation =
        texte_confirmation_import(tableau.entetes, tableau.lignes.size(), champs, mappage,
                                  texte_provinces_import(provinces, entreprise), tableau.ligne_entetes);
    // Clients the file says nothing of: the user says where they are, or leaves it to their cards.
    const std::size_t sans = sans_province(provinces).size();
    // With no client lacking a province, the box offers just import and cancel; otherwise a third
    // button fills the gap with the company's province.
    const QMessageBox::StandardButton reponse =
        sans == 0 ? question(parent, tr("Importer"), confirmation, {tr("Importer"), tr("Annuler")}, QMessageBox::Yes)
                  : question(parent, tr("Importer"), confirmation, boutons_provinces(sans, province_de(entreprise)),
                             QMessageBox::Yes);
    // Any other answer stops here, before the first write.
    if (reponse != QMessageBox::Yes && reponse != QMessageBox::YesToAll) return;
    // No value means the import is given no province to fill in. If three clients lack one,
    // `YesToAll` passes the company's code for them, while `Yes` passes nothing and the report can
    // then list those left without.
    const std::optional<std::string> province_sans_indice =
        reponse == QMessageBox::YesToAll ? std::optional<std::string>(entreprise) : std::nullopt;
    QString bilan;
    const Issue issue = sous_progression(
        parent, tr("Importer"), tr("Importation en cours — un instant…"),
        tr("Importation annulée : aucune fiche n'a été importée."), [&](style::Patience& patience) {
            const moteur::Suivi suivi = patience.suivi();
            // The report text is built before the commit, and the commit is the last step inside
            // the `try`. A failure in any of the three, rows, text or commit, therefore undoes the
            // whole import.
            try {
                if (clients) {
                    const auto r =
                        moteur::echange::importer_clients(conn, tableau, mappage, true, suivi, province_sans_indice);
                    bilan = texte_rapport_import(r.importes, lignes_sautees(r.doublons), r.lignes_vides, r.refusees,
                                                 r.sans_province);
                } else {
                    const auto r = moteur::echange::importer_articles(conn, tableau, mappage, suivi);
                    bilan = texte_rapport_import(r.importes, r.existants, r.lignes_vides, r.refusees);
                }
                conn.commit();
            } catch (...) {
                // Nothing of a stopped or failed import may wait for a later commit.
                app::detail::annuler_action(conn);
                // Rethrown so that `sous_progression` learns the work did not finish; swallowing
                // it here would let a cancelled import be announced as done.
                throw;
            }
        });
    // `bilan` may already be filled when the commit fails, so the outcome, not the text, decides
    // whether to announce it.
    if (issue != Issue::Faite) return;
    information(parent, tr("Importation terminée"), bilan);
    if (rafraichir) rafraichir();
}

void exporter(QWidget* parent, moteur::bd::Connexion& conn, const QString& quoi) {
    TravailUnique unique(QStringLiteral("exporter"));
    if (!unique) return;
    // This choice affects only the suggested file name, with the invoices' name as the fallback;
    // `quoi` itself reaches the engine unchanged.
    const QString defaut = quoi == QLatin1String("clients")    ? tr("Mes clients.csv")
                           : quoi == QLatin1String("articles") ? tr("Mon catalogue.csv")
                                                               : tr("Mes factures.csv");
    const QString chemin = demandes().fichier_a_enregistrer(
        parent, tr("Enregistrer sous"), depart_enregistrement([&] { return tiroir_rapports(conn); }, defaut),
        QStringLiteral("CSV (*.csv)"));
    if (chemin.isEmpty()) return;
    // Receives the path the engine returns, and the final message shows that one rather than the
    // path the user typed.
    std::filesystem::path ecrit;
    // Years of invoices take a second or more without a pause: the box is up first.
    const bool fait = sous_patience(parent, tr("Exporter"), tr("Préparation du fichier — un instant…"), [&] {
        ecrit = moteur::echange::exporter(conn, quoi.toStdString(), chemin_de(chemin));
    }, 0);
    if (!fait) return;
    information(parent, tr("Exporté"),
                tr("Fichier créé :\n%1\n\nIl s'ouvre directement dans Excel (double-clic).")
                    .arg(QDir::toNativeSeparators(texte_chemin(ecrit))));
}

}  // namespace app::rapports
