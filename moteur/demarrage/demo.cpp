/*
 * Builds the "complete" demonstration company in its own folder and clears a demonstration away
 * again. The build writes a whole SQLite base under a temporary name, fills it through the
 * ordinary tax, client, invoice and expense modules with dates counted back from the build day,
 * then renames it into place, so a base under the final name is a finished one. The reset works by
 * recognition: a name or a place the program is known to write is removed, and whatever else lies
 * in the folder is left. After a reset that removed the base, the next preparation builds a fresh
 * one.
 */
#include "moteur/demarrage/demo.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/desinstallation.h"
#include "moteur/demarrage/poste.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"
#include "moteur/fiches/depenses.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/securite/coffre_fichier.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDate>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace moteur::demo {

namespace {

// True when `chemin` lies at or below `dossier`, both taken without links.
bool sous(const fs::path& chemin, const fs::path& dossier) {
    // Comparing whole path elements rather than text keeps a sibling out: "/demos/complete2" does
    // not lie below "/demos/complete", since the last elements differ. The weakly canonical form
    // also accepts a folder that does not exist yet, which is the case at a first build.
    const fs::path c = fs::weakly_canonical(chemin);
    const fs::path d = fs::weakly_canonical(dossier);
    const auto [fin_d, fin_c] = std::mismatch(d.begin(), d.end(), c.begin(), c.end());
    // A trailing empty element ("…/complete/") matches anything.
    return fin_d == d.end() || (std::next(fin_d) == d.end() && fin_d->empty());
}

// Guard for the build, which replaces the file it is given. The parent folder must lie at or below
// the folder of one of the kinds in DEMOS; a bare file name has an empty parent and is refused
// with the same sentence.
void exiger_dossier_demo(const fs::path& chemin) {
    const fs::path dossier = chemin.parent_path();
    for (const auto sorte : chemins::DEMOS) {
        if (!dossier.empty() && sous(dossier, chemins::dossier_demos() / std::string(sorte))) return;
    }
    throw ErreurValidation("Une démonstration se construit seulement dans son propre dossier : " + chemin.string());
}

}  // namespace

// Builds once: a base already in place is left as it is, with whatever the user did in it, and a
// kind other than "complete" has nothing to build here. The path comes from chemin_bd(), and
// creer_complete checks again that it lies in a demonstration folder.
void preparer(const std::string& sorte) {
    if (sorte != "complete") return;
    const fs::path chemin = chemins::chemin_bd();
    std::error_code ec;
    // An existence test that fails counts as "no file", so the build is then tried, and its own
    // errors reach the caller.
    if (fs::exists(chemin, ec)) return;
    creer_complete(chemin);
}

namespace {

constexpr char DOCUMENTS_DEMO[] = "Documents de la démo";

// What a demonstration's folder holds of its own, by name: whatever the
// program writes beside a company's data (the list of them all), and the
// demonstration's documents. Anything else there (the data folder may be set
// to a folder of the user's) is not the demonstration's.
bool entree_de_la_demo(const std::string& nom) {
    return nom == DOCUMENTS_DEMO || fichiers_des_donnees::sorte_de(nom).has_value();
}

// The files the program writes in a demonstration's documents folder, by
// where they lie (`parties`: the path below that folder) and their names:
// the folder's read-me, the documents saved as PDF (marked "DÉMO — "), the
// reports and lists under the names the program gives them, the problem
// reports, and the year-end packages below the backups. The backups
// themselves are recognised by the backup engine.
bool ecrit_par_le_programme(const std::vector<std::string>& parties) {
    // The patterns are matched against the whole name, so a file the user renamed is kept:
    // "probleme_2025-03-01_09h05m12_2.txt" matches, "probleme_2025-03-01_09h05m12 copie.txt" does
    // not. A change to a name the program writes must be repeated here, or the reset will leave
    // those files behind.
    static const std::regex PROBLEME(R"((probleme|journal)_\d{4}-\d{2}-\d{2}_\d{2}h\d{2}m\d{2}(_\d+)?\.txt|)"
                                     R"(capture_\d{4}-\d{2}-\d{2}_\d{2}h\d{2}m\d{2}(_\d+)?\.png)");
    static const std::regex CLASSEUR(R"(Rapport .+ — \d{4}-\d{2}-\d{2} au \d{4}-\d{2}-\d{2}\.xlsx)");
    static const std::regex LISTE(R"(Liste (des clients|d'inventaire|des fournisseurs) — .+ — )"
                                  R"(\d{4}-\d{2}-\d{2}\.(xlsx|pdf))");
    static const std::regex DOSSIER_CSV(R"(Rapport \d{4}-\d{2}-\d{2} au \d{4}-\d{2}-\d{2})");
    static const std::set<std::string> CSV_DU_RAPPORT = {"factures.csv", "depenses.csv", "depenses_ventilation.csv",
                                                         "depenses_totaux_categories.csv", "resume.csv"};
    static const std::set<std::string> CSV_EXPORTES = {"Mes clients.csv", "Mon catalogue.csv", "Mes factures.csv"};
    static const std::regex COPIE_PAQUET(R"(Donnees au \d{4}-\d{2}-\d{2}(_\d+)?\.db)");
    static const std::regex PDF_PAQUET(R"((Facture|Note de crédit) .+\.pdf)");
    // `parties` must hold at least the file name, since front() and back() are read without a
    // test. The number of parts n is the depth: 1 for a file directly in the documents folder, 2
    // for one in a drawer of it.
    const std::string& nom = parties.back();
    const std::size_t n = parties.size();
    if (n == 1) return nom == "LISEZMOI.txt";
    const std::string& tiroir = parties.front();
    // The drawers are known by their index in SOUS_DOSSIERS: 0 for the saved PDFs, 1 for the
    // reports and lists, 2 for the backups (in vider_documents). Reordering that array would
    // change what the reset deletes.
    if (n == 2 && tiroir == chemins::SOUS_DOSSIERS[0]) return nom.starts_with("DÉMO — ") && nom.ends_with(".pdf");
    if (n == 2 && tiroir == "Problemes") return std::regex_match(nom, PROBLEME);
    if (tiroir == chemins::SOUS_DOSSIERS[1]) {
        if (n == 2) return std::regex_match(nom, CLASSEUR) || std::regex_match(nom, LISTE) || CSV_EXPORTES.count(nom);
        // The report's CSV files are accepted only inside a dated report folder: "resume.csv"
        // directly in the drawer, at depth 2, is taken for the user's.
        return n == 3 && std::regex_match(parties[1], DOSSIER_CSV) && CSV_DU_RAPPORT.count(nom);
    }
    // A year-end package: …/Fermetures d'année/Fermeture année — …/<file>.
    for (std::size_t i = 0; i + 2 < n; ++i) {
        // The package may lie at any depth, so the pair of folder names is searched along the
        // path. With four parts and the pair at i = 1, i + 3 == n and the file lies directly in
        // the package; a fifth part would have to be in the PDF folder. The first pair found
        // settles the answer.
        if (parties[i] != paquet_comptable::FERMETURES || !parties[i + 1].starts_with("Fermeture année — ")) continue;
        if (i + 3 == n) {
            return nom == paquet_comptable::LISEZMOI || nom == parties[i + 1] + " — Rapport.xlsx" ||
                   std::regex_match(nom, COPIE_PAQUET);
        }
        return i + 4 == n && parties[i + 2] == paquet_comptable::SOUS_DOSSIER_PDF && std::regex_match(nom, PDF_PAQUET);
    }
    return false;
}

// Looks at the entry itself, not at what it points to. A path that is missing or cannot be read
// gives false.
bool lien(const fs::path& p) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
}

// Removes from `dossier` the files `retirer` names (given the path below
// it), never through a link, then the folders this leaves empty. What
// cannot be removed stays.
template <class F>
void retirer_ce_qui_vient_du_programme(const fs::path& dossier, F&& retirer) {
    // The walk does not enter linked folders below the start, but it would open the start itself
    // through a link, hence this test.
    if (lien(dossier)) return;
    std::vector<fs::path> dossiers{dossier};
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e;
        // The status is taken without following links, so a link is neither a folder nor a regular
        // file here and stays in place, whatever its name.
        const auto etat = it->symlink_status(e);
        if (fs::is_directory(etat)) {
            dossiers.push_back(it->path());
        } else if (fs::is_regular_file(etat) && retirer(it->path())) {
            fs::remove(it->path(), e);
        }
    }
    // Deepest first: a folder goes only once it is empty.
    std::sort(dossiers.begin(), dossiers.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    // Removing a folder that still holds something fails into `ec` and changes nothing; that
    // failure is what protects the user's files. `dossier` itself is in the list and goes too once
    // empty.
    for (const fs::path& d : dossiers) fs::remove(d, ec);
}

// The demonstration's documents: what the program wrote there goes, what
// the user put there stays.
void vider_documents(const fs::path& documents) {
    // The backup engine's list of copies and companion files is gathered in full before the first
    // deletion. Files are then looked up by path, so both sides must be built from the same
    // `documents` prefix to compare equal.
    const fs::path sauvegardes = documents / std::string(chemins::SOUS_DOSSIERS[2]);
    std::set<fs::path> copies{sauvegardes / sauvegarde::NOM_LISEZMOI};
    for (const auto& t : sauvegarde::_fichiers_a_nous(sauvegardes)) copies.insert(t.fichier);
    for (const auto& t : sauvegarde::_compagnons(sauvegardes)) copies.insert(t.fichier);
    retirer_ce_qui_vient_du_programme(documents, [&](const fs::path& f) {
        const fs::path relatif = f.lexically_relative(documents);
        std::vector<std::string> parties;
        for (const fs::path& p : relatif) parties.push_back(p.string());
        return copies.count(f) != 0 || ecrit_par_le_programme(parties);
    });
}

// The safety copies taken before a migration, by their name.
void vider_copies_internes(const fs::path& dossier) {
    static const std::regex AVANT_MIGRATION(R"(avant_migration_v\d+_\d{8}_\d{6}(_\d+)?\.db)");
    retirer_ce_qui_vient_du_programme(dossier, [&](const fs::path& f) {
        return f.parent_path() == dossier && std::regex_match(f.filename().string(), AVANT_MIGRATION);
    });
}

}  // namespace

// Clears a demonstration without rebuilding it. The kind is checked before it becomes part of a
// path, and a missing folder is not an error. The checks on the target come before the first
// deletion, so a refusal leaves the folder untouched.
void reinitialiser(const std::string& sorte) {
    chemins::exiger_demo(sorte);
    const fs::path demos = fs::absolute(chemins::dossier_demos());
    const fs::path dossier = demos / sorte;
    std::error_code ec;
    if (!plateforme::existe(dossier)) return;
    // Only the demonstration's own folder, never through a link to another
    // one (the deletion guard refuses the folder itself as a link), and never
    // a folder the deletion guard refuses.
    if (fs::is_symlink(fs::symlink_status(demos, ec))) {
        throw ErreurValidation("Ce dossier ne peut pas être supprimé : " + dossier.string());
    }
    desinstallation::verifier_cible(dossier);
    // Only the demonstration's own files go; what cannot be deleted stays.
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (!entree_de_la_demo(nom)) continue;
        std::error_code ignore;
        // These two folders can also hold files the user wants, so they are sorted through file by
        // file. Other recognised entries are removed whole; if one is a link, remove_all takes the
        // link and not its target.
        if (nom == DOCUMENTS_DEMO) {
            vider_documents(it->path());
        } else if (nom == chemins::NOM_SAUVEGARDES_INTERNES) {
            vider_copies_internes(it->path());
        } else {
            fs::remove_all(it->path(), ignore);
        }
    }
    // The folder itself only once nothing is left in it.
    fs::remove(dossier, ec);
}

// ------------------------------------------------------------ the complete company

namespace {

using Texte = std::optional<std::string>;

// A line as it will be typed into a document. Quantity and price stay text until dec() turns them
// into Decimal, so no amount passes through binary floating point.
struct LigneDemo {
    std::string description;
    const char* quantite;
    const char* prix;
    const char* nature;
};

const LigneDemo MAIN_OEUVRE_3{"Main-d'œuvre — plomberie", "3", "95", "taxable"};
const LigneDemo MAIN_OEUVRE_2{"Main-d'œuvre — plomberie", "2", "95", "taxable"};
const LigneDemo DEPLACEMENT{"Frais de déplacement — zone 1", "1", "45", "taxable"};
// Copies the two constants above, so it has to stay below them: namespace-scope objects of one
// file are initialised in order of definition. It comes to 3 × 95 + 45 = 330 $ before taxes.
const std::vector<LigneDemo> LIGNES_STANDARD{MAIN_OEUVRE_3, DEPLACEMENT};

constexpr char TEXTE_CLUF[] = "(texte du CLUF — accepté d'office dans la démonstration)";
constexpr char UTILISATEUR[] = "démo";
// Effective date of both the issuer's tax registration and the rates. It has to fall before the
// oldest document, issued 220 days before the build day.
constexpr char DEBUT_TAXES[] = "2020-01-01";
constexpr char NO_TPS[] = "123456789RT0001";
constexpr char NO_TVQ[] = "1234567890TQ0001";

Decimal dec(const char* texte) { return Decimal::depuis_texte(texte); }

// The build: one connection, one build day.
class Construction {
public:
    Construction(bd::Connexion& conn, QDate jour) : conn_(conn), jour_(jour) {}

    // The order matters: exemptions name tax codes, so taxes come before clients, and documents
    // read the ids that clients() stores in c_. The catalogue is independent of the documents,
    // whose lines carry their own text and price.
    void tout() {
        premier_demarrage::enregistrer_acceptation(conn_, premier_demarrage::VERSION_CLUF, TEXTE_CLUF,
                                                   "Compagnie de démonstration");
        emetteur();
        taxes();
        clients();
        articles();
        documents();
        depenses();
        conn_.commit();
    }

private:
    std::string date(int jours_avant) const { return jour_.addDays(-jours_avant).toString(Qt::ISODate).toStdString(); }

    // Shifts an ISO date, months and years carried over by the calendar: "2025-01-31" plus 30 days
    // gives "2025-03-02".
    static std::string plus_jours(const std::string& iso, int jours) {
        return QDate::fromString(QString::fromStdString(iso), Qt::ISODate).addDays(jours).toString(Qt::ISODate).toStdString();
    }

    void emetteur() {
        conn_.executer(
            "INSERT INTO emetteur (nom_legal, nom_commercial, neq, rbq, adresse, telephone, courriel, regime, "
            "no_tps, no_tvq, conditions_paiement, instructions_paiement, texte_pied) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {"Plomberie Exemple inc.", NOM_DEMO_COMPLETE, "1234567890", "5678-1234-01",
             "123 rue Principale, Longueuil QC J4H 1A1", "450 555-0147", "bonjour@plomberie-exemple.example",
             "inscrit", NO_TPS, NO_TVQ, "Net 30", "Virement Interac : paiements@plomberie-exemple.example",
             "Merci de votre confiance!"});
        // The registration is written a second time as history, with the same regime and numbers
        // as the issuer's row; a change to one should be made to the other.
        conn_.executer(
            "INSERT INTO regime_historique (date_effet, regime, no_tps, no_tvq, note) VALUES (?,?,?,?,?)",
            {DEBUT_TAXES, "inscrit", NO_TPS, NO_TVQ, "Démo"});
    }

    void taxes() {
        struct Taxe {
            const char* code;
            const char* nom;
            const char* taux;
            const char* province;
        };
        const std::vector<Taxe> liste{{"TPS", "Taxe sur les produits et services", "5", ""},
                                      {"TVQ", "Taxe de vente du Québec", "9.975", ""},
                                      {"TVH", "Taxe de vente harmonisée", "13", "ON"}};
        std::int64_t ordre = 0;
        for (const Taxe& t : liste) taxes::creer_taxe(conn_, t.code, t.nom, ++ordre, std::string(UTILISATEUR));
        // A second pass, so that the three tax codes exist before a rate refers to one of them.
        for (const Taxe& t : liste) {
            taxes::saisir_taux(conn_, {t.code, dec(t.taux), taxes::BASE_SOUS_TOTAL, DEBUT_TAXES, std::nullopt,
                                       std::string(UTILISATEUR), t.province});
        }
    }

    // A client where its address says, as a card would read it: every
    // address of the demonstration names its province.
    std::int64_t client(const std::string& nom, const std::string& langue, const std::string& type_cli,
                        const Texte& adresse, const Texte& note, int exonere = 0, const Texte& motif = std::nullopt) {
        const std::optional<std::string> province = provinces::de_adresse(adresse.value_or(""));
        return conn_
            .executer("INSERT INTO client (nom, langue, type_cli, adresse, note_interne, exonere, motif_exoneration, "
                      "province) VALUES (?,?,?,?,?,?,?,?)",
                      {nom, langue, type_cli, adresse, note, exonere, motif, bd::Valeur(province)})
            .dernier_id;
    }

    // Clients 3 and 4 are marked exempt twice: by the flag and reason on their row, and tax by tax
    // through poser_exemptions further down. Both have to tell the same story as the note shown to
    // the user.
    void clients() {
        const std::string quebec = "Client au Québec — la TVH ne s'applique pas";
        c_[1] = client("Luc Exemple", "fr", "particulier", "45 rue des Érables, Longueuil QC J4H 2B2",
                       "Cas de démo — client ordinaire : il paie la TPS et la TVQ. (La TVH, taxe des provinces "
                       "harmonisées, ne s'applique pas à lui, comme à tout client du Québec de cette démo : sa fiche "
                       "la coche sous « Ne s'applique pas à ce client », et ses factures n'en disent rien.)");
        c_[2] = client("Dépanneur Exemple", "fr", "entreprise", "200 ch. de Chambly, Longueuil QC",
                       "Cas de démo — client d'affaires régulier (taxable) avec une facture récurrente mensuelle. "
                       "Regardez l'écran À faire : elle est due.");
        c_[3] = client("Conseil de bande Exemple", "fr", "entreprise", "Communauté Exemple (territoire autochtone), Québec",
                       "Cas de démo — client exonéré de toutes les taxes (statut autochtone, certificat au dossier). "
                       "Le motif de l'exonération s'imprime sur la facture : sans lui, personne ne peut justifier "
                       "l'absence de taxes. ⚖ Validez chaque situation réelle avec les autorités ou votre comptable.",
                       1, "Exonéré — statut autochtone, certificat R-458-2024 au dossier");
        c_[4] = client("Garderie Exemple (OBNL)", "fr", "entreprise", "12 rue du Parc, Longueuil QC",
                       "Cas de démo — organisme à but non lucratif exonéré au dossier. ⚖ Attention, ce n'est qu'un "
                       "exemple : dans la vraie vie, beaucoup d'OBNL paient bel et bien les taxes — validez avec "
                       "les autorités ou votre comptable avant d'exonérer qui que ce soit.",
                       1, "Exonéré — organisme à but non lucratif (entente au dossier)");
        c_[5] = client("Constructions Exemple Ltd", "en", "entreprise", "88 King Street, Cornwall ON K6H 1A1",
                       "Cas de démo — client hors province (Ontario) : pas de TPS/TVQ, mais la TVH (13 %) s'applique. "
                       "Ouvrez sa fiche : la TPS et la TVQ y sont cochées sous « Ne s'applique pas à ce client » — "
                       "c'est là que tout se joue. Ce n'est pas une exonération : rien ne s'imprime à ce sujet. ⚖ "
                       "Les règles interprovinciales sont un cas à valider avec votre comptable.");
        c_[6] = client("Épicerie Exemple", "fr", "entreprise", "310 rue Saint-Jean, Longueuil QC",
                       "Cas de démo — sa facture mélange une ligne taxable et une ligne détaxée (aliments de base, "
                       "taux 0 %). Regardez la facture : les taxes ne portent que sur la partie taxable.");
        c_[7] = client("Example Consulting", "en", "entreprise", "1500 Trans-Canada Hwy, Pointe-Claire QC",
                       "Cas de démo — client servi en anglais (sa langue suit sur les documents), taxes normales.");

        // Shown in the clients list and used to send him his documents.
        const std::string courriel = "luc@courriel-exemple.example";
        conn_.executer("UPDATE client SET courriel_affiche=? WHERE id=?", {courriel, c_[1]});
        // The address goes to two places, the column the list displays and the main address kept
        // by the clients module, from the same variable so that they cannot differ.
        clients::ecrire_courriel_principal(conn_, c_[1], courriel);

        // Another province's tax does not apply: no exemption, nothing printed.
        const auto non_applicable = [&](int n, const std::vector<std::string>& codes, const std::string& motif) {
            // Looks ids up in c_, so it may be called only after the inserts above. The kind
            // passed last is what separates "does not apply" from an exemption with a reason to
            // print.
            taxes::poser_exemptions(conn_, "client", c_[n], codes, motif, taxes::GENRE_NON_APPLICABLE);
        };
        for (int n : {1, 2, 6, 7}) non_applicable(n, {"TVH"}, quebec);
        non_applicable(5, {"TPS", "TVQ"}, "Client en Ontario — la TVH remplace TPS/TVQ");
        // The exempt bodies, in Quebec too: exempt of the two taxes that apply.
        taxes::poser_exemptions(conn_, "client", c_[3], {"TPS", "TVQ"},
                                std::string("Exonéré — statut autochtone, certificat R-458-2024"));
        taxes::poser_exemptions(conn_, "client", c_[4], {"TPS", "TVQ"},
                                std::string("Exonéré — OBNL (entente au dossier)"));
        // A separate call from the exemptions above because the kind differs: for these two
        // clients TPS and TVQ are exempted, while TVH simply does not apply.
        for (int n : {3, 4}) non_applicable(n, {"TVH"}, quebec);
        // The counter is in Quebec: its sales do not bear the TVH either.
        if (const auto comptoir = enregistrement::client_occasionnel(conn_)) {
            conn_.executer("UPDATE client SET province=? WHERE id=?", {std::string(provinces::QUEBEC), *comptoir});
            taxes::poser_exemptions(conn_, "client", *comptoir, {"TVH"}, quebec, taxes::GENRE_NON_APPLICABLE);
        }
    }

    void articles() {
        conn_.executer_plusieurs(
            "INSERT INTO article (code, libelle_court, description, type_art, unite, prix_unitaire, nature) "
            "VALUES (?,?,?,?,?,?,?)",
            {
                {"SRV-HR", "Main-d'œuvre", "Main-d'œuvre — plomberie", "service", "heure", dec("95.00"), "taxable"},
                {"DEPL-Z1", "Déplacement zone 1", "Frais de déplacement — zone 1", "service", "forfait", dec("45.00"),
                 "taxable"},
                {"PIECE-STD", "Pièce standard", "Pièce de remplacement standard", "bien", "unité", dec("35.00"),
                 "taxable"},
                {"ALIM-BASE", "Aliments de base (détaxé)", "Produits alimentaires de base", "bien",
                 "unité", dec("20.00"), "detaxee"},
                {"SANTE-EXO", "Service exonéré (exemple)", "Service de santé (exemple pédagogique)", "service",
                 "forfait", dec("60.00"), "exoneree"},
            });
        // A text article has no unit, price or tax nature, so it is inserted apart with fewer
        // columns and the schema settles the rest.
        conn_.executer("INSERT INTO article (code, libelle_court, description, type_art) VALUES (?,?,?,?)",
                       {"GAR", "Garantie standard",
                        "Garantie du manufacturier limitée 1 an; main-d'œuvre en atelier et déplacements non couverts.",
                        "texte"});
    }

    // Creates the document and its lines in the order given, and leaves it a draft: giving it a
    // date and issuing it is up to the caller.
    std::int64_t brouillon(std::int64_t client_id, const std::vector<LigneDemo>& lignes,
                           const std::string& type_doc = "facture") {
        const std::int64_t id = factures::creer_brouillon(conn_, client_id, type_doc);
        for (const LigneDemo& l : lignes) {
            factures::ajouter_ligne(conn_, id, l.description, dec(l.quantite), dec(l.prix), l.nature);
        }
        return id;
    }

    // An issued invoice, `jours` days before the build day, due 30 days later.
    std::int64_t facture(int n_client, const std::vector<LigneDemo>& lignes, int jours, bool payer = false,
                         const Texte& note = std::nullopt) {
        const std::int64_t id = brouillon(c_[n_client], lignes);
        const std::string emission = date(jours);
        const factures::Emission e = factures::finaliser(conn_, id, emission);
        // Written after issuing, so this due date is the one that stands. An invoice of 75 days
        // ago was due 45 days ago and shows as late; one of 30 days ago is due on the build day
        // itself.
        conn_.executer("UPDATE facture SET date_echeance=? WHERE id=?", {plus_jours(emission, 30), id});
        if (note && !note->empty()) conn_.executer("UPDATE facture SET note_interne=? WHERE id=?", {*note, id});
        if (payer) {
            // The payment takes the total that issuing returned, so it settles the invoice to the
            // cent; the status is then set by hand, since the payment is inserted directly.
            conn_.executer("INSERT INTO paiement (facture_id, date_paiement, montant, methode) VALUES (?,?,?,?)",
                           {id, plus_jours(emission, 12), e.total.texte(), "Interac"});
            conn_.executer("UPDATE facture SET statut='payee' WHERE id=?", {id});
        }
        return id;
    }

    // Invoices are issued from the oldest to the newest, 220 days back down to 15, so that the
    // order of issue follows the dates. Keep that order when adding one.
    void documents() {
        facture(1, LIGNES_STANDARD, 220, true);
        facture(2, LIGNES_STANDARD, 190, true);
        facture(2, LIGNES_STANDARD, 100, true);
        facture(1, LIGNES_STANDARD, 75, false,
                "Cas de démo — cette facture est en retard (échéance dépassée) : voyez la couleur dans la liste et "
                "l'écran À faire.");
        facture(3, LIGNES_STANDARD, 60, false,
                "Cas de démo — facture sans taxes : le motif d'exonération s'imprime au bas.");
        facture(4, {MAIN_OEUVRE_2}, 45, true);
        facture(5, LIGNES_STANDARD, 30, false,
                "Cas de démo — regardez les taxes : TVH 13 %, pas de TPS/TVQ (elles ne s'appliquent pas à ce "
                "client : voyez sa fiche).");
        // The lines add up to 190 + 200 + 60 = 450 $, of which only the 190 $ of labour is
        // taxable, the figure quoted in the note.
        facture(6,
                {MAIN_OEUVRE_2,
                 {"Produits alimentaires de base — détaxés", "10", "20", "detaxee"},
                 {"Service de santé (exemple pédagogique)", "1", "60", "exoneree"}},
                20, false,
                "Cas de démo — une ligne détaxée et une ligne exonérée : les taxes ne portent que sur la "
                "main-d'œuvre (190\u00a0$).");
        facture(7, LIGNES_STANDARD, 15, true);

        const std::int64_t soumission =
            brouillon(c_[2], {{"Remplacement chauffe-eau 40 gal", "1", "1450", "taxable"}}, "soumission");
        // Issued directly rather than through facture(), so no 30-day due date and no payment are
        // written for the quote.
        factures::finaliser(conn_, soumission, date(6));

        const std::int64_t exercice = brouillon(c_[1], {MAIN_OEUVRE_2});
        conn_.executer("UPDATE facture SET note_interne=? WHERE id=?",
                       {"Cas de démo — un brouillon : ouvrez-le, ajoutez une ligne, émettez-le. C'est ici qu'on "
                        "s'exerce sans risque!",
                        exercice});

        const std::int64_t modele = brouillon(c_[2], {{"Entretien mensuel — plomberie", "1", "150", "taxable"}});
        // The template stays a draft, and its next date is set 5 days before the build day, so the
        // recurring invoice is already due when the demonstration opens.
        conn_.executer(
            "UPDATE facture SET est_recurrente=1, frequence='mensuelle', prochaine_echeance=? WHERE id=?",
            {date(5), modele});
    }

    void depenses() {
        // The category may already be in the base, in which case the existing row is kept. It
        // comes before the supplier, whose default category refers to it by name.
        conn_.executer(
            "INSERT OR IGNORE INTO categorie_depense (nom, groupe, no_compte, info) VALUES (?,?,?,?)",
            {"Électricité", "frais_generaux", "5680", "Électricité du local ou de l'atelier."});
        const std::int64_t electricite =
            conn_.executer("INSERT INTO fournisseur (nom, categorie_defaut, telephone) VALUES (?,?,?)",
                           {"Électricité Exemple", "Électricité", "1 888 555-0163"})
                .dernier_id;
        const std::int64_t grossiste =
            conn_.executer("INSERT INTO fournisseur (nom, categorie_defaut, adresse, ville) VALUES (?,?,?,?)",
                           {"Grossiste Plomberie Exemple", "Matériel", "500 boul. Industriel", "Longueuil"})
                .dernier_id;

        // Amounts include the taxes: 142.50 is 123.94 plus 5 % (6.20) plus 9.975 % (12.36). The
        // three figures must be changed together to stay consistent.
        depenses::creer_depense(conn_, date(10), dec("142.50"),
                                {.fournisseur_id = electricite,
                                 .description = "Électricité de l'atelier",
                                 .tps_payee = dec("6.20"),
                                 .tvq_payee = dec("12.36"),
                                 .methode = "Virement"});
        depenses::creer_depense(conn_, date(18), dec("287.44"),
                                {.fournisseur_id = grossiste,
                                 .no_facture = "GPM-88231",
                                 .description = "Tuyaux et raccords",
                                 .tps_payee = dec("12.50"),
                                 .tvq_payee = dec("24.94"),
                                 .methode = "Carte de crédit"});
        const std::int64_t magasin = depenses::creer_depense(
            conn_, date(3), dec("45.00"),
            {.fournisseur_texte = "Magasin Exemple", .tps_payee = dec("1.96"), .tvq_payee = dec("3.90"), .methode = "Carte de crédit"});
        // The split covers the whole expense, taxes included: 15.00 + 30.00 = 45.00.
        depenses::ventiler(conn_, magasin,
                           {{"Lave-vitre", "Véhicule", dec("15.00")}, {"Règle et crayons", "Bureau", dec("30.00")}});
    }

    bd::Connexion& conn_;
    const QDate jour_;
    // Client ids by the demonstration's own numbers, 1 to 7; slot 0 only lets the numbers serve as
    // indexes. Filled by clients().
    std::int64_t c_[8] = {};
};

// Removes what SQLite may have left beside a database file.
void effacer_compagnons(const fs::path& chemin) {
    std::error_code ec;
    for (const char* suffixe : {"-journal", "-wal", "-shm"}) {
        fs::path p = chemin;
        // Appends to the full name, extension included, as SQLite does: "x.db" gives "x.db-wal". A
        // companion that does not exist is no error.
        p += suffixe;
        fs::remove(p, ec);
    }
}

void effacer_base(const fs::path& chemin) {
    std::error_code ec;
    fs::remove(chemin, ec);
    effacer_compagnons(chemin);
}

}  // namespace

// Checks the place before touching the disk. On failure the exception goes on to the caller after
// the temporary base is removed, and the base under the final name, if there was one, has not been
// replaced.
void creer_complete(const fs::path& chemin) {
    exiger_dossier_demo(chemin);
    const fs::path dossier = chemin.parent_path();
    plateforme::creer_dossier_prive(dossier);
    // Built under another name, so that a build cut short never leaves a
    // file that the next start would open as a whole company.
    fs::path en_cours = chemin;
    en_cours += ".construction";
    // Clears what an interrupted build may have left under the temporary name, so that the
    // migrations start from an empty base.
    effacer_base(en_cours);
    try {
        bd::Connexion conn = bd::connexion(en_cours);
        migrations_moteur::appliquer_migrations(conn, migrations_moteur::DOSSIER_MIGRATIONS,
                                                dossier / "sauvegardes_internes");
        Construction(conn, horloge::aujourdhui()).tout();
        // Made by this very program: its first start is no update.
        demarrage::marquer_version(conn, chemins::VERSION);
        // Closed before the rename, so that SQLite has finished with the file and its journals and
        // nothing holds it under the old name. If an exception comes earlier, the connection is
        // destroyed on leaving the block, before the cleanup in the handler.
        conn.fermer();
        // Replaces an earlier file in one step; no stale journal may meet it.
        effacer_compagnons(chemin);
        // Both names are in the same folder, so this is a plain rename on one volume and not a
        // copy that could be cut short.
        fs::rename(en_cours, chemin);
    } catch (...) {
        effacer_base(en_cours);
        throw;
    }
}

}  // namespace moteur::demo
