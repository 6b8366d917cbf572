#pragma once
// Import of clients or articles from a spreadsheet or CSV file, after the
// user has seen which columns will be read and which ignored; CSV export of
// clients, articles or documents.

#include <QString>

#include <functional>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include "moteur/echange/echange.h"
#endif

class QWidget;

namespace moteur::bd {
class Connexion;
}

namespace app::rapports {

// What the file was read as: rows found, the row of its headings when it
// is not the first, recognised columns (in field order) and ignored ones
// (in file order, blank headings left out).
QString texte_colonnes_import(const std::vector<std::string>& entetes, std::size_t nb_lignes,
                              const moteur::echange::Champs& champs, const moteur::echange::Mappage& mappage,
                              std::size_t ligne_entetes = 1);
// The confirmation asked before an import: that reading, where the clients
// are (`texte_provinces_import`), then the question.
QString texte_confirmation_import(const std::vector<std::string>& entetes, std::size_t nb_lignes,
                                  const moteur::echange::Champs& champs, const moteur::echange::Mappage& mappage,
                                  const QString& provinces = {}, std::size_t ligne_entetes = 1);

// Where the file says its clients are (`provinces_lues`), by province, and
// the clients it says nothing of, with what each import button does with
// them: `entreprise` is the company's province. Empty for no client.
QString texte_provinces_import(const std::vector<moteur::echange::ProvinceLue>& lues, const std::string& entreprise);

// Each client row skipped as one already there, as the report names it:
// "Marc Tremblay (ligne 4)".
std::vector<std::string> lignes_sautees(const std::vector<moteur::echange::LigneSautee>& sautees);

// The report shown after an import; `sans_province`, the clients imported
// with their province to choose.
QString texte_rapport_import(std::int64_t importes, const std::vector<std::string>& sautes,
                             std::int64_t lignes_vides, const std::vector<std::string>& refusees = {},
                             const std::vector<std::string>& sans_province = {});

// The whole import; `rafraichir` runs after a successful one.
void importer(QWidget* parent, moteur::bd::Connexion& conn, const QString& quoi,
              const std::function<void()>& rafraichir);

// The whole CSV export.
void exporter(QWidget* parent, moteur::bd::Connexion& conn, const QString& quoi);

}  // namespace app::rapports
