#pragma once
// The year-end package for the accountant: one folder under the backup place
// holding the workbook of the period, a PDF of every issued invoice and credit
// note of it, a copy of the database and a read-me.
//
// The PDFs are drawn by the interface's document renderer, handed in as a
// function, by several threads at once, each with its own read-only
// connection; each one is checked once written (`pdf::pdf_complet`), and a
// package that lacks a file is reported with the files missing, never
// announced complete.

#include "moteur/commun/erreurs.h"
#include "moteur/rapports/rapport.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/bd.h"

#include <QDate>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::paquet_comptable {

inline constexpr char SOUS_DOSSIER_PDF[] = "Factures PDF";
inline constexpr char LISEZMOI[] = "LISEZMOI.txt";
inline constexpr const char* FERMETURES = sauvegarde::NOM_FERMETURES;

// One document of the package: its id and the name of its PDF.
struct DocumentPaquet {
    std::int64_t id = 0;
    std::string type_doc;
    std::string numero;
    std::string fichier;  // "<Facture|Note de crédit> <numero>.pdf", cleaned
};

// The invoices and credit notes issued, paid or cancelled in the period,
// by sequence.
std::vector<DocumentPaquet> documents(bd::Connexion& conn, const std::string& du, const std::string& au);

// "Facture 2025-001.pdf": the singular type name and the number, made safe
// as one file name.
std::string nom_fichier_pdf(const std::string& type_doc, const std::string& numero);

// Backup place / company / "Fermetures d'année": where every package goes.
std::filesystem::path dossier_fermetures(bd::Connexion& conn);
// That folder / package name.
std::filesystem::path dossier(bd::Connexion& conn, const std::string& du, const std::string& au);

// Whether a package of this period is in place, or one that a stopped
// replacement left to finish: preparing it again replaces it whole.
bool existe(bd::Connexion& conn, const std::string& du, const std::string& au);

// Removes what an interrupted run left in a package folder under the run's
// own temporary names, private as the run wrote them and held by no run now:
// files being written ("<name>.<16 hexadecimal digits>.en_cours", the copy
// of the base among them) and the read-me's temporary file. A file of the
// user's that only looks alike stays. A base copy under its final name is whole (it takes that name only
// once written) and is never removed, whether or not the read-me is still
// there, nor is any other file or a link. A run starts with it.
void retirer_restes(const std::filesystem::path& dossier_paquet);

// The read-me text (lines ended by "\n"). It says the year is closed only
// when `annee_fermee`, names the base copy `nom_copie` ("Donnees au
// <jour>.db" when empty), and, when part of the period lies outside the
// GST-QST return (`regimes`), which part the return covers; a period with no
// day registered still has one when credit notes of invoices dated while
// registered adjust it (`notes_declarees`).
std::string texte_lisezmoi(const std::string& nom_paquet, const std::string& jour, bool annee_fermee,
                           const std::string& nom_copie = {}, const rapport::RegimesPeriode& regimes = {},
                           bool notes_declarees = false);

// Where the work stands, for a progress display: `valeur` out of `maximum`
// (the workbook counts one, each PDF one, then two for the copy and the
// read-me); `numero` is the document whose PDF was just drawn, the n-th done.
struct Avancement {
    enum class Etape { Classeur, Pdf, Copie, Lisezmoi, Fini };
    Etape etape = Etape::Classeur;
    int valeur = 0;
    int maximum = 0;
    int n = 0;      // PDF n of `nb_pdf`, from 1
    int nb_pdf = 0;
    std::string numero;
};
// Called on the thread that prepares the package. A handler that raises
// cancels: the PDFs being drawn are finished, no other is begun, nothing more
// is written and the exception reaches the caller.
using Progression = std::function<void(const Avancement&)>;
// Writes the PDF of one stored document at `chemin`, reading it through
// `conn`. Runs on several threads at once, each with its own connection: it
// must share nothing else that changes.
using EcrirePdf =
    std::function<void(bd::Connexion& conn, std::int64_t facture_id, const std::filesystem::path& chemin)>;

struct Paquet {
    std::filesystem::path dossier;
    std::filesystem::path classeur;
    std::vector<std::filesystem::path> pdfs;
    std::filesystem::path copie;
    std::filesystem::path lisezmoi;
};

// A package that could not be completed: the names of the files missing.
class PaquetIncomplet : public Erreur {
public:
    // `panne`: what the package's folder said of its disk when the files
    // were found missing; named in the message when it is one.
    explicit PaquetIncomplet(std::vector<std::string> manquants, PanneDisque panne = PanneDisque::aucune);
    const std::vector<std::string>& manquants() const { return manquants_; }

private:
    std::vector<std::string> manquants_;
};

// A second package of the same company while one is being prepared (the
// program open twice): refused before anything is written.
class PaquetEnCours : public ErreurValidation {
public:
    PaquetEnCours()
        : ErreurValidation("Un paquet pour le comptable de cette entreprise est déjà en préparation (Zelo est "
                           "peut-être ouvert dans une autre fenêtre) : celui-ci n'a pas été commencé, et rien de "
                           "l'autre n'a été touché. Attendez qu'il soit prêt, puis recommencez.") {}
};

// Writes the whole package and returns what it holds. Every PDF is tried
// and checked; when one is missing, the copy and the read-me are not written
// and `PaquetIncomplet` names what is missing. Commits what is pending on the
// connection first: the threads drawing the PDFs read what is committed, and
// the copy is taken outside any transaction. `fils` threads draw the PDFs
// (0: one per core); the package is the same whatever their number.
// The package is made whole in a folder of its own beside the others, then
// takes the package's name: a package of the same period in place is
// replaced whole (its report, its PDFs, its copy of the data), the files the
// user added to it carried into the new one. A run stopped at any moment
// leaves the package in place as it was, or the new one whole; the next run
// finishes what it began.
Paquet preparer(bd::Connexion& conn, const std::string& du, const std::string& au, const EcrirePdf& ecrire_pdf,
                const Progression& progression = {}, std::optional<QDate> aujourdhui = std::nullopt,
                unsigned fils = 0);

namespace detail {
// Called at the named steps of a replacement; tests make it throw to
// simulate an interruption.
extern std::function<void(std::string_view etape)> point_de_coupure;
}  // namespace detail

}  // namespace moteur::paquet_comptable
