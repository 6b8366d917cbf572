#include "import_export.h"

#include "travail.h"

#include "app/commun/consultation_fichiers.h"
#include "app/commun/pluriel.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"

#include "moteur/commun/saisies.h"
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

QString joindre_debut(const std::vector<std::string>& elements, std::size_t maximum, const QString& separateur) {
    QStringList premiers;
    for (std::size_t i = 0; i < std::min(maximum, elements.size()); ++i) premiers << q(elements[i]);
    return premiers.join(separateur) + (elements.size() > maximum ? QStringLiteral("…") : QString());
}

}  // namespace

QString texte_colonnes_import(const std::vector<std::string>& entetes, std::size_t nb_lignes,
                              const moteur::echange::Champs& champs, const moteur::echange::Mappage& mappage) {
    QStringList reconnues;
    std::set<std::size_t> prises;
    for (const auto& [cle, libelle] : champs) {
        for (const auto& [champ, colonne] : mappage) {
            if (champ != cle) continue;
            prises.insert(colonne);
            reconnues << QStringLiteral("   • « ") + entete(entetes.at(colonne)) + QStringLiteral(" » → ") + q(libelle);
        }
    }
    QStringList ignorees;
    for (std::size_t i = 0; i < entetes.size(); ++i) {
        if (!prises.count(i) && !q(entetes[i]).trimmed().isEmpty()) ignorees << entete(entetes[i]);
    }
    QString texte = nombre_de(static_cast<qint64>(nb_lignes), tr("ligne trouvée"), tr("lignes trouvées")) +
                    tr(" dans ce fichier.") +
                    tr("\n\nColonnes reconnues :\n%1\n")
                        .arg(reconnues.isEmpty() ? QStringLiteral("   (aucune)") : reconnues.join(QLatin1Char('\n')));
    if (!ignorees.isEmpty()) texte += tr("\nColonnes ignorées : %1\n").arg(ignorees.join(QStringLiteral(", ")));
    return texte;
}

QString texte_confirmation_import(const std::vector<std::string>& entetes, std::size_t nb_lignes,
                                  const moteur::echange::Champs& champs, const moteur::echange::Mappage& mappage) {
    return texte_colonnes_import(entetes, nb_lignes, champs, mappage) +
           tr("\nImporter maintenant? Les doublons seront sautés\net rien ne sera écrasé.");
}

QString texte_rapport_import(std::int64_t importes, const std::vector<std::string>& sautes,
                             std::int64_t lignes_vides, const std::vector<std::string>& refusees) {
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
        detail += QStringLiteral("\n") + nombre_de(n(refusees.size()), tr("ligne refusée"), tr("lignes refusées")) +
                  tr(" :\n%1").arg(joindre_debut(refusees, 8, QStringLiteral("\n")));
    }
    return detail;
}

void importer(QWidget* parent, moteur::bd::Connexion& conn, const QString& quoi,
              const std::function<void()>& rafraichir) {
    TravailUnique unique(QStringLiteral("importer"));
    if (!unique) return;
    const QString chemin = demandes().fichier_a_ouvrir(parent, tr("Choisissez votre fichier"), QString(),
                                                       tr("Excel ou CSV (*.xlsx *.xlsm *.csv);;Tous les fichiers (*)"));
    if (chemin.isEmpty()) return;
    moteur::echange::Tableau tableau;
    // A large workbook takes seconds to read: under its bar, and the user may stop it.
    if (sous_progression(
            parent, tr("Importer"), tr("Lecture du fichier — un instant…"),
            tr("Lecture annulée : aucune fiche n'a été importée."),
            [&](style::Patience& patience) { tableau = moteur::echange::lire_tableau(chemin_de(chemin), patience.suivi()); },
            style::Patience::Compte::pourcentage) != Issue::Faite) {
        return;
    }
    if (tableau.lignes.empty()) {
        information(parent, tr("Importer"), tr("Ce fichier ne contient aucune ligne à importer."));
        return;
    }
    const bool clients = quoi == QLatin1String("clients");
    const moteur::echange::Champs& champs =
        clients ? moteur::echange::CHAMPS_CLIENT_IMPORT : moteur::echange::CHAMPS_ARTICLE;
    const moteur::echange::Mappage mappage = moteur::echange::deviner_colonnes(tableau.entetes, champs);
    // A file the import would refuse is said so with what was read of it,
    // never offered to import.
    if (const auto refus = moteur::echange::colonne_requise_manquante(mappage, champs)) {
        avertissement(parent, tr("Importer"),
                      texte_colonnes_import(tableau.entetes, tableau.lignes.size(), champs, mappage) + QLatin1Char('\n') +
                          QString::fromStdString(*refus) + tr(" Rien n'a été importé."));
        return;
    }
    const QString confirmation = texte_confirmation_import(tableau.entetes, tableau.lignes.size(), champs, mappage);
    if (question(parent, tr("Importer"), confirmation, {tr("Importer"), tr("Annuler")}, QMessageBox::Yes) !=
        QMessageBox::Yes) {
        return;
    }
    QString bilan;
    const Issue issue = sous_progression(
        parent, tr("Importer"), tr("Importation en cours — un instant…"),
        tr("Importation annulée : aucune fiche n'a été importée."), [&](style::Patience& patience) {
            const moteur::Suivi suivi = patience.suivi();
            try {
                if (clients) {
                    const auto r = moteur::echange::importer_clients(conn, tableau.entetes, tableau.lignes, mappage,
                                                                     true, suivi);
                    bilan = texte_rapport_import(r.importes, r.doublons, r.lignes_vides, r.refusees);
                } else {
                    const auto r =
                        moteur::echange::importer_articles(conn, tableau.entetes, tableau.lignes, mappage, suivi);
                    bilan = texte_rapport_import(r.importes, r.existants, r.lignes_vides, r.refusees);
                }
                conn.commit();
            } catch (...) {
                // Nothing of a stopped or failed import may wait for a later commit.
                app::detail::annuler_action(conn);
                throw;
            }
        });
    if (issue != Issue::Faite) return;
    information(parent, tr("Importation terminée"), bilan);
    if (rafraichir) rafraichir();
}

void exporter(QWidget* parent, moteur::bd::Connexion& conn, const QString& quoi) {
    TravailUnique unique(QStringLiteral("exporter"));
    if (!unique) return;
    const QString defaut = quoi == QLatin1String("clients")    ? tr("Mes clients.csv")
                           : quoi == QLatin1String("articles") ? tr("Mon catalogue.csv")
                                                               : tr("Mes factures.csv");
    const QString chemin = demandes().fichier_a_enregistrer(
        parent, tr("Enregistrer sous"), depart_enregistrement([&] { return tiroir_rapports(conn); }, defaut),
        QStringLiteral("CSV (*.csv)"));
    if (chemin.isEmpty()) return;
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
