/*
 * Builds the names of desktop shortcuts and has the platform layer write them. Both creators first
 * give up in a demonstration, then work out a name and a target, and return nothing when no
 * desktop folder is found. The program shortcut takes its name from the filtered company name; the
 * folder shortcut uses the given name or a default. Separately, commande_powershell only composes
 * the text of an equivalent command and runs nothing.
 */
#include "moteur/demarrage/raccourcis.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/chemins.h"

#include <QString>

#include <vector>

namespace fs = std::filesystem;

namespace moteur::raccourcis {

namespace {

// The characters PowerShell reads as the delimiter of a verbatim string.
bool est_apostrophe(QChar c) {
    return c == u'\'' || c == u'\u2018' || c == u'\u2019' || c == u'\u201A' || c == u'\u201B';
}

bool interdit_dans_nom_fichier(QChar c) {
    return QStringView(u"<>:\"/\\|?*").contains(c) || c.category() == QChar::Other_Control;
}

std::string entre_apostrophes(const std::string& valeur) { return "'" + _echapper(valeur) + "'"; }

}  // namespace

// Each quote is followed by a copy of itself, which PowerShell reads back as one literal quote:
// L'Atelier becomes L''Atelier. The surrounding quotes are added by entre_apostrophes, after the
// doubling, so they stay single.
std::string _echapper(const std::string& valeur) {
    QString r;
    for (const QChar c : QString::fromStdString(valeur)) {
        r += c;
        if (est_apostrophe(c)) r += c;
    }
    return r.toStdString();
}

std::string nom_raccourci_logiciel(const std::optional<std::string>& entreprise) {
    QString nom;
    for (const QChar c : QString::fromStdString(entreprise.value_or(""))) {
        if (!interdit_dans_nom_fichier(c)) nom += c;
    }
    // Trimming comes after the filter, since removing characters can expose spaces at the ends:
    // "Toit /" leaves "Toit", and " / " leaves nothing, so the bare application name is used.
    nom = nom.trimmed();
    if (nom.isEmpty()) return chemins::NOM_APP;
    return std::string(chemins::NOM_APP) + " — " + nom.toStdString();
}

std::string commande_powershell(const std::string& nom, const std::string& cible,
                                const std::optional<std::string>& arguments,
                                const std::optional<std::string>& dossier_travail,
                                const std::optional<std::string>& icone) {
    std::vector<std::string> instructions = {
        "$W = New-Object -ComObject WScript.Shell",
        "$b = [Environment]::GetFolderPath('Desktop')",
        "$s = $W.CreateShortcut((Join-Path $b " + entre_apostrophes(nom + ".lnk") + "))",
        "$s.TargetPath = " + entre_apostrophes(cible),
    };
    // An absent or empty value adds no statement, so that property keeps the default of the new
    // shortcut object.
    const auto facultative = [&](const char* propriete, const std::optional<std::string>& valeur) {
        if (valeur && !valeur->empty()) instructions.push_back(std::string("$s.") + propriete + " = " + entre_apostrophes(*valeur));
    };
    facultative("Arguments", arguments);
    facultative("WorkingDirectory", dossier_travail);
    facultative("IconLocation", icone);
    // Must stay last: the shortcut object writes its file only on Save, with the properties set by
    // then.
    instructions.push_back("$s.Save()");

    std::string commande;
    // The separator goes between statements only, giving a single-line command.
    for (const auto& instruction : instructions) commande += (commande.empty() ? "" : "; ") + instruction;
    return commande;
}

std::optional<fs::path> bureau() { return plateforme::dossier_bureau(); }

std::optional<fs::path> creer_raccourci_logiciel(const std::optional<std::string>& entreprise) {
    if (chemins::est_demo()) return std::nullopt;
    const fs::path programme = plateforme::executable_courant();
    const std::string nom = nom_raccourci_logiciel(entreprise);
    // The data folder travels as one argument of its own, never as text
    // spliced into a command line.
    const std::vector<std::string> arguments = {"--donnees", chemins::dossier_donnees().string()};
    const auto dossier_bureau = bureau();
    if (!dossier_bureau) return std::nullopt;
    return plateforme::creer_raccourci_programme(*dossier_bureau, nom, programme, arguments, programme.parent_path());
}

std::optional<fs::path> creer_raccourci_dossier(const std::optional<std::string>& nom) {
    if (chemins::est_demo()) return std::nullopt;
    const std::string n = nom && !nom->empty() ? *nom : std::string(NOM_DOSSIER);
    // Runs before the desktop lookup, so the folder is prepared even when no shortcut can be made.
    const fs::path cible = chemins::preparer_dossier_visible();
    const auto dossier_bureau = bureau();
    if (!dossier_bureau) return std::nullopt;
    return plateforme::creer_raccourci_dossier(*dossier_bureau, n, cible);
}

std::optional<fs::path> creer_raccourci_bureau(const std::optional<fs::path>& /*cible*/,
                                               const std::optional<std::string>& nom) {
    return creer_raccourci_dossier(nom);
}

}  // namespace moteur::raccourcis
