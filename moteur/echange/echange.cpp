#include "moteur/echange/echange.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/provinces.h"
#include "moteur/echange/csv.h"
#include "moteur/echange/memes_clients.h"
#include "moteur/echange/natures.h"
#include "moteur/echange/xlsx_lecture.h"
#include "moteur/fiches/clients.h"
#include "moteur/plateforme/plateforme.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::echange {

const Champs CHAMPS_CLIENT = {
    {"nom_famille", "Nom"},
    {"prenom", "Prénom"},
    {"compagnie", "Compagnie"},
    {"adresse", "Adresse"},
    {"province", "Province"},
    {"telephone", "Téléphone"},
    {"cellulaire", "Cellulaire"},
    {"courriel_affiche", "Courriel"},
    {"langue", "Langue"},
    {"note_facture", "Note sur ses factures"},
};

const Champs CHAMPS_CLIENT_IMPORT = [] {
    Champs champs = CHAMPS_CLIENT;
    const auto province = [&] {
        return std::find_if(champs.begin(), champs.end(), [](const auto& c) { return c.first == "province"; });
    };
    champs.insert(province(), {"ville", "Ville"});
    champs.insert(province() + 1, {{"code_postal", "Code postal"}, {"pays", "Pays"}});
    return champs;
}();

const Champs CHAMPS_ARTICLE = {
    {"code", "Code"},
    {"libelle_court", "Libellé"},
    {"description", "Description"},
    {"type_art", "Type"},
    {"unite", "Unité"},
    {"prix_unitaire", "Prix vendant"},
    {"prix_coutant", "Prix coûtant"},
    {"quantite_stock", "Quantité en stock"},
    {"nature", "Nature fiscale"},
    {"categorie", "Catégorie"},
};

const std::vector<std::pair<std::string, std::vector<std::string>>> SYNONYMES = {
    {"nom_famille",
     {"nom", "nom de famille", "nom du client", "client", "last name", "nom_famille", "name", "full name", "surname",
      "family name", "last_name", "lastname", "client name", "customer", "customer name", "nom complet"}},
    {"prenom", {"prenom", "prénom", "first name", "first_name", "firstname", "given name"}},
    {"compagnie",
     {"compagnie", "entreprise", "societe", "société", "company", "raison sociale", "company name", "business",
      "business name", "organization", "organisation", "nom de l'entreprise", "nom de la compagnie"}},
    {"adresse", {"adresse", "address", "adresse complete"}},
    {"ville", {"ville", "city", "municipalite", "municipalité", "localite", "localité"}},
    {"province", {"province", "prov", "prov.", "province/etat", "state"}},
    {"code_postal", {"code postal", "code_postal", "postal code", "cp", "c.p.", "zip", "zip code"}},
    {"pays", {"pays", "country", "pays/country"}},
    {"telephone",
     {"telephone", "téléphone", "tel", "phone", "tel maison", "telephone 1", "phone number", "telephone number",
      "numéro de téléphone"}},
    {"cellulaire", {"cellulaire", "cell", "mobile", "portable", "mobile phone", "cell phone", "cellphone"}},
    {"courriel_affiche",
     {"courriel", "email", "e-mail", "courriel 1", "adresse courriel", "email address", "e-mail address",
      "adresse e-mail", "adresse email"}},
    {"langue", {"langue", "language"}},
    {"note_facture", {"note", "note sur ses factures", "remarque"}},
    {"code", {"code", "no", "numero", "numéro", "code article", "sku"}},
    {"libelle_court", {"libelle", "libellé", "libelle court", "nom", "titre", "article", "name", "item", "product",
                       "produit", "item name", "product name"}},
    {"description", {"description", "desc", "détail", "detail"}},
    {"type_art", {"type", "type d'article", "genre", "sorte", "kind"}},
    {"unite", {"unite", "unité", "unit"}},
    {"prix_unitaire", {"prix", "prix vendant", "prix unitaire", "prix de vente", "vendant"}},
    {"prix_coutant", {"prix coutant", "prix coûtant", "coutant", "coût", "cout", "prix d'achat"}},
    {"quantite_stock", {"quantite", "quantité", "qte", "qté", "stock", "quantite en stock", "quantité en stock"}},
    {"nature", {"nature", "nature fiscale", "taxes"}},
    {"categorie", {"categorie", "catégorie", "famille"}},
};

namespace {

// The documents' export list: (column read, heading).
const Champs CHAMPS_FACTURE = {
    {"numero", "Numéro"},     {"date_emission", "Date"},   {"client", "Client"}, {"statut_montre", "Statut"},
    {"sous_total", "Sous-total"}, {"total_taxes", "Taxes"}, {"total", "Total"},
};

// Columns an import never writes, whatever map it is given: keys, flags and
// notes that belong to the program or to the client card.
const std::set<std::string> CLIENT_JAMAIS_ECRIT = {"id",   "type_cli",    "po_obligatoire", "exonere", "motif_exoneration",
                                                   "a_savoir", "note_interne", "systeme",        "actif",   "archive_le"};

// ---------------------------------------------------------------- reading files

// Delimited text is bounded like a workbook's parts and cells, so an
// oversized file is refused before it fills the memory.
constexpr std::uint64_t OCTETS_TEXTE_MAX = xlsx_lecture::Limites{}.octets_par_partie;
constexpr std::uint64_t CHAMPS_MAX = xlsx_lecture::Limites{}.cellules;

std::string nom_de(const fs::path& chemin) { return chemin.filename().string(); }

std::string lire_octets(const fs::path& chemin) {
    try {
        return plateforme::lire_fichier_borne(chemin, OCTETS_TEXTE_MAX, plateforme::Liens::suivis);
    } catch (const plateforme::FichierTropVolumineux&) {
        throw ErreurValidation("Le fichier « " + nom_de(chemin) + " » est trop volumineux pour être lu (plus de " +
                               std::to_string(OCTETS_TEXTE_MAX / (1024 * 1024)) + " Mo).");
    }
}

// The text of a delimited file, or a refusal naming the first line at fault:
// a guessed encoding would import mangled names.
std::string texte_du_fichier(const fs::path& chemin) {
    try {
        return csv::decoder_texte(lire_octets(chemin));
    } catch (const csv::EncodageIllisible& e) {
        const std::string ligne = std::to_string(e.ligne());
        if (e.melange()) {
            throw ErreurValidation("Le fichier « " + nom_de(chemin) + " » mélange deux encodages : sa ligne " + ligne +
                                   " n'est pas en UTF-8 comme le reste du fichier. Ouvrez-le dans votre tableur, "
                                   "enregistrez-le de nouveau en « CSV UTF-8 », puis importez-le.");
        }
        throw ErreurValidation("Le fichier « " + nom_de(chemin) + " » n'est pas un texte lisible : sa ligne " + ligne +
                               " contient des octets qui ne sont ni de l'UTF-8 ni du Windows-1252. Enregistrez-le "
                               "depuis votre tableur en classeur (.xlsx) ou en « CSV UTF-8 », puis importez-le.");
    }
}

// Every row of a sheet, blank ones included, and their numbers.
csv::Numerotes lire_classeur(const fs::path& chemin, const Suivi& suivi) {
    const xlsx_lecture::Classeur classeur(chemin);
    csv::Numerotes lus{classeur.lire_textes(classeur.active(), suivi), {}};
    lus.rangs.resize(lus.enregistrements.size());
    for (std::size_t i = 0; i < lus.rangs.size(); ++i) lus.rangs[i] = i + 1;
    return lus;
}

bool ligne_blanche(const std::vector<std::string>& ligne) {
    return std::all_of(ligne.begin(), ligne.end(), [](const std::string& c) { return texte::rogner(c).empty(); });
}

// The records that hold something, with their numbers.
csv::Numerotes lire_texte_delimite(const fs::path& chemin, const Suivi& suivi) {
    const std::string texte = texte_du_fichier(chemin);
    csv::Numerotes lus;
    try {
        lus = csv::lire_numerotes(texte, csv::deviner_separateur(texte), CHAMPS_MAX, suivi);
    } catch (const csv::TropDeChamps&) {
        throw ErreurValidation("Le fichier « " + nom_de(chemin) + " » contient trop de cellules pour être lu (plus de " +
                               std::to_string(CHAMPS_MAX) + ").");
    }
    csv::Numerotes gardes;
    for (std::size_t i = 0; i < lus.enregistrements.size(); ++i) {
        auto& ligne = lus.enregistrements[i];
        if (ligne_blanche(ligne)) continue;
        // Our exports guard formula-like texts with an apostrophe: it goes again.
        for (auto& champ : ligne) champ = csv::retirer_protection(champ);
        gardes.enregistrements.push_back(std::move(ligne));
        gardes.rangs.push_back(lus.rangs[i]);
    }
    return gardes;
}

bool est_classeur(const fs::path& chemin) {
    const QString ext = QString::fromStdString(chemin.extension().string()).toLower();
    return ext == QLatin1String(".xlsx") || ext == QLatin1String(".xlsm");
}

// ---------------------------------------------------------------- import helpers

const std::vector<std::string>* synonymes_de(const std::string& champ) {
    for (const auto& [cle, liste] : SYNONYMES) {
        if (cle == champ) return &liste;
    }
    return nullptr;
}

std::optional<std::size_t> colonne_de(const Mappage& mappage, std::string_view champ) {
    for (const auto& [cle, index] : mappage) {
        if (cle == champ) return index;
    }
    return std::nullopt;
}

// Values of one row: an ordered map where a later write to a key keeps its place.
class ValeursLigne {
public:
    ValeursLigne(const std::vector<std::string>& ligne, const Mappage& mappage) {
        for (const auto& [cle, index] : mappage) {
            mettre(cle, index < ligne.size() ? texte::rogner(ligne[index]) : std::string());
        }
    }
    void mettre(const std::string& cle, std::string valeur) {
        for (auto& [k, v] : valeurs_) {
            if (k == cle) {
                v = std::move(valeur);
                return;
            }
        }
        valeurs_.emplace_back(cle, std::move(valeur));
    }
    // The value, or the empty text when the field is not mapped.
    std::string operator[](std::string_view cle) const {
        for (const auto& [k, v] : valeurs_) {
            if (k == cle) return v;
        }
        return {};
    }
    const std::vector<std::pair<std::string, std::string>>& toutes() const { return valeurs_; }
    // Whether the field is mapped, its cell empty or not.
    bool a(std::string_view cle) const {
        return std::any_of(valeurs_.begin(), valeurs_.end(), [&](const auto& kv) { return kv.first == cle; });
    }

private:
    std::vector<std::pair<std::string, std::string>> valeurs_;
};

Mappage mappage_effectif(const Mappage& mappage, const std::vector<std::string>& entetes, const Champs& champs) {
    return mappage.empty() ? deviner_colonnes(entetes, champs) : mappage;
}

std::string guillemets(const std::string& identifiant) {
    std::string r = "\"";
    for (const char c : identifiant) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

bd::Valeur nul_si_vide(const std::string& v) { return v.empty() ? bd::Valeur() : bd::Valeur(v); }

std::string langue(const std::string& valeur) {
    const std::string plat = _plat(valeur);
    return plat == "en" || plat == "anglais" || plat == "english" ? "en" : "fr";
}

// A nature the cell does not name refuses the row: taxable by default
// would charge the taxes the file said it bore none of.
std::string nature(const std::string& valeur) {
    if (auto lue = natures::de_cellule(valeur)) return *lue;
    throw ErreurValidation("Nature fiscale illisible : « " + texte::citation(valeur) +
                           " ». Écrivez « Taxable », « Détaxée » (taux zéro) ou « Exonérée » (aucune taxe).");
}

// The kind of article a row names; where it names none, its stock column
// tells: a quantity is a good. A word it does not know refuses the row.
std::string type_article(const ValeursLigne& v) {
    const std::string plat = _plat(v["type_art"]);
    if (plat.empty()) return v["quantite_stock"].empty() ? "service" : "bien";
    static const std::vector<std::pair<std::string, std::set<std::string>>> TYPES = {
        {"service", {"service", "services"}},
        {"bien", {"bien", "biens", "produit", "produits", "marchandise", "marchandises", "good", "goods", "product"}},
        {"texte", {"texte", "text", "paragraphe"}},
    };
    for (const auto& [type, mots] : TYPES) {
        if (mots.contains(plat)) return type;
    }
    throw ErreurValidation("Type illisible : « " + texte::citation(v["type_art"]) +
                           " ». Écrivez « Service », « Bien » ou « Texte ».");
}

// Every Unicode space separator (U+0020, U+00A0, U+202F, U+2009…) taken out:
// spreadsheets write one of them between digit groups.
QString sans_espaces(QString t) {
    t.removeIf([](QChar c) { return c.category() == QChar::Separator_Space; });
    return t;
}

// What an imported cell may hold: a name, a one-line field or a text of
// several lines, held to the rule of the card it fills.
std::size_t longueur_max(const std::string& cle) {
    static const std::set<std::string> NOMS = {"nom_famille", "prenom", "compagnie", "nom",
                                               "code",        "libelle_court", "unite", "categorie"};
    static const std::set<std::string> TEXTES = {"adresse", "note_facture", "description"};
    if (NOMS.contains(cle)) return saisies::LONGUEUR_NOM;
    if (TEXTES.contains(cle)) return saisies::LONGUEUR_TEXTE;
    return saisies::LONGUEUR_LIGNE;
}

void verifier_cellules(const ValeursLigne& v, const Champs& champs) {
    for (const auto& [cle, valeur] : v.toutes()) {
        const auto champ = std::find_if(champs.begin(), champs.end(), [&](const auto& c) { return c.first == cle; });
        saisies::texte(valeur, champ == champs.end() ? cle : champ->second, longueur_max(cle));
    }
}

// A row's name as a refusal shows it: never the whole of a huge cell, nor an
// invisible character that would turn the sentence around.
std::string nom_montre(const std::string& nom) {
    const QString q = texte::depuis_utf8(std::string_view(saisies::sans_invisibles(nom)));
    return q.size() > 60 ? (q.left(60) + QStringLiteral("…")).toStdString() : q.toStdString();
}

// A Canadian postal code in its written form (A1A 1A1); any other as typed.
std::string code_postal_ecrit(const std::string& code) {
    const QString c = sans_espaces(texte::depuis_utf8(std::string_view(code)).toUpper());
    static const QRegularExpression canadien(QStringLiteral("^[A-Z][0-9][A-Z][0-9][A-Z][0-9]$"));
    if (!canadien.match(c).hasMatch()) return code;
    return (c.left(3) + u' ' + c.mid(3)).toStdString();
}

// The address a row gives its client, its parts in columns of their own
// joined. The province goes in only where the file splits its addresses
// into a city or a postal code: beside a whole address (as our export
// writes it) it says where the client is, and the address stays as typed.
std::string adresse_de_ligne(const ValeursLigne& v) {
    const bool decoupee = v.a("ville") || v.a("code_postal");
    return adresse_importee(v["adresse"], v["ville"], decoupee ? v["province"] : std::string(), v["code_postal"],
                            v["pays"]);
}

// Where a row's client is: what its province cell names, else what its
// address says; none when neither tells.
std::optional<std::string> province_de_ligne(const ValeursLigne& v, const std::string& adresse) {
    if (auto ecrite = lieux::de_province_ecrite(v["province"])) return ecrite;
    return lieux::de_adresse(adresse);
}

// The name a row's client goes by, as its card names it.
std::string nom_de_ligne(const ValeursLigne& v) {
    return clients::nom_affiche(v["prenom"], v["nom_famille"], v["compagnie"]);
}

// A row with neither family name nor company names no client.
bool sans_nom(const ValeursLigne& v) { return v["nom_famille"].empty() && v["compagnie"].empty(); }

// What the same-person check compares of a row.
memes_clients::Client personne_de(const ValeursLigne& v) {
    return {v["nom_famille"], v["prenom"], v["compagnie"], v["courriel_affiche"], v["telephone"], v["cellulaire"]};
}

// The columns an import writes: the mapped fields and those it fills itself,
// each once, that the client table has and that belong to no card.
std::vector<std::string> colonnes_ecrites(bd::Connexion& conn, const Mappage& carte) {
    const std::set<std::string> table = bd::colonnes_de(conn, "client");
    std::vector<std::string> cles;
    for (const auto& [cle, index] : carte) cles.push_back(cle);
    cles.insert(cles.end(), {"adresse", "langue", "nom", "province"});
    std::vector<std::string> colonnes;
    for (const std::string& cle : cles) {
        const bool nouvelle = std::find(colonnes.begin(), colonnes.end(), cle) == colonnes.end();
        if (nouvelle && table.contains(cle) && !CLIENT_JAMAIS_ECRIT.contains(cle)) colonnes.push_back(cle);
    }
    return colonnes;
}

std::string insertion_client(const std::vector<std::string>& colonnes) {
    std::string noms, marques;
    for (const std::string& c : colonnes) {
        noms += (noms.empty() ? "" : ", ") + guillemets(c);
        marques += marques.empty() ? "?" : ", ?";
    }
    return "INSERT INTO client (" + noms + ") VALUES (" + marques + ")";
}

// Writes the imported clients, each its row, then its address as the
// principal e-mail (the one a document is sent to, as the card records it)
// and the rows of the taxes that do not apply where it is. The statements
// are prepared once for the whole file: a row costs its writes only.
class EcritureClients {
public:
    EcritureClients(bd::Connexion& conn, const Mappage& carte)
        : colonnes_(colonnes_ecrites(conn, carte)),
          client_(conn, insertion_client(colonnes_)),
          courriel_(conn, "INSERT INTO client_courriel (client_id, courriel, principal) VALUES (?,?,1)") {
        if (std::find(colonnes_.begin(), colonnes_.end(), "province") != colonnes_.end()) provinces_.emplace(conn);
    }

    void ecrire(const ValeursLigne& v) {
        bd::Parametres parametres;
        parametres.reserve(colonnes_.size());
        for (const std::string& c : colonnes_) parametres.push_back(nul_si_vide(v[c]));
        const std::int64_t id = client_.executer(parametres).dernier_id;
        // A client just made has no e-mail yet: its first is the principal.
        if (const std::string courriel = v["courriel_affiche"]; !courriel.empty()) courriel_.executer({id, courriel});
        if (provinces_) provinces_->poser(id, v["province"]);
    }

private:
    const std::vector<std::string> colonnes_;
    bd::Instruction client_, courriel_;
    std::optional<provinces::NouveauxClients> provinces_;
};

// A price cell: none when empty, else a valid unit price (up to four
// decimals); anything else refuses the row with a sentence, never a price of 0.
std::optional<Decimal> prix_importe(const ValeursLigne& v, const char* champ, const char* titre) {
    const std::string cellule = v[champ];
    if (cellule.empty()) return std::nullopt;
    const auto prix = _decimal(cellule);
    if (!prix) throw ErreurValidation(std::string(titre) + " illisible : « " + cellule + " ».");
    return saisies::unitaire(*prix, titre);
}

void inserer_article(bd::Connexion& conn, const std::string& code, const ValeursLigne& v) {
    const std::string libelle = v["libelle_court"].empty() ? code : v["libelle_court"];
    const std::string description = v["description"].empty() ? libelle : v["description"];
    const auto prix = prix_importe(v, "prix_unitaire", "Prix vendant");
    const auto coutant = prix_importe(v, "prix_coutant", "Prix coûtant");
    const auto quantite = _decimal(v["quantite_stock"]);
    if (quantite) saisies::nombre(*quantite, "Quantité en stock");
    conn.executer("INSERT INTO article (code, libelle_court, description, unite, prix_unitaire, prix_coutant, "
                  "quantite_stock, nature, categorie, type_art) VALUES (?,?,?,?,?,?,?,?,?,?)",
                  {code, libelle, description, v["unite"].empty() ? std::string("unité") : v["unite"],
                   prix && !prix->est_zero() ? prix->texte() : std::string("0"), bd::Valeur(coutant),
                   bd::Valeur(quantite), nature(v["nature"]), nul_si_vide(v["categorie"]), type_article(v)});
}

// ---------------------------------------------------------------- export helpers

// A real as the shortest text that reads back the same, "12.0" for a whole one.
std::string texte_reel(double v) {
    char tampon[32];
    std::string t(tampon, std::to_chars(tampon, tampon + sizeof tampon, v).ptr);
    if (t.find_first_of(".ein") == std::string::npos) t += ".0";
    return t;
}

std::string champ_exporte(const bd::Ligne& r, const std::string& colonne) {
    if (!r.contient(colonne)) return {};
    const bd::Valeur& v = r[colonne];
    // A province by its name, which a reader of the file understands and
    // the import reads back.
    if (colonne == "province") {
        const provinces::Province* p = provinces::trouver(v.texte());
        return p ? p->nom : std::string();
    }
    if (v.est_decimal()) return std::get<Decimal>(v.variante()).texte_fixe();
    if (v.est_reel()) return texte_reel(v.reel());
    return v.texte();
}

// A credit note's amounts read negative, as in the lists, on paper and in
// the accountant's files: a year's column then adds up to its sales.
std::string montant_exporte(const bd::Ligne& r, const std::string& colonne) {
    std::string v = champ_exporte(r, colonne);
    const bool montant = colonne == "sous_total" || colonne == "total_taxes" || colonne == "total";
    if (!montant || v.empty() || !r.contient("type_doc") || r["type_doc"].texte() != "note_credit") return v;
    return notes_credit::montant_montre("note_credit", Decimal::depuis_texte(v)).texte_fixe();
}

}  // namespace

// ---------------------------------------------------------------- reading

Tableau lire_tableau(const fs::path& chemin, const Suivi& suivi) {
    auto lus = est_classeur(chemin) ? lire_classeur(chemin, suivi) : lire_texte_delimite(chemin, suivi);
    auto& lignes = lus.enregistrements;
    if (lignes.empty()) return {};
    Tableau t;
    t.entetes = std::move(lignes.front());
    t.ligne_entetes = lus.rangs.front();
    t.lignes.assign(std::make_move_iterator(lignes.begin() + 1), std::make_move_iterator(lignes.end()));
    t.numeros.assign(lus.rangs.begin() + 1, lus.rangs.end());
    return t;
}

Tableau situer_entetes(Tableau t, const Champs& champs) {
    // How many of the fields a row would give, or none when it lacks what
    // an import needs.
    const auto reconnues = [&](const std::vector<std::string>& ligne) -> std::optional<std::size_t> {
        const Mappage m = deviner_colonnes(ligne, champs);
        if (colonne_requise_manquante(m, champs)) return std::nullopt;
        return m.size();
    };
    std::optional<std::size_t> meilleure = reconnues(t.entetes);
    std::optional<std::size_t> choisie;
    for (std::size_t i = 0; i < t.lignes.size() && i < t.numeros.size(); ++i) {
        if (t.numeros[i] > LIGNES_AVANT_ENTETES) break;
        const auto n = reconnues(t.lignes[i]);
        if (n && (!meilleure || *n > *meilleure)) {
            meilleure = n;
            choisie = i;
        }
    }
    if (!choisie) return t;
    const auto premier = t.lignes.begin() + static_cast<std::ptrdiff_t>(*choisie);
    t.entetes = std::move(*premier);
    t.ligne_entetes = t.numeros[*choisie];
    t.lignes.erase(t.lignes.begin(), premier + 1);
    t.numeros.erase(t.numeros.begin(), t.numeros.begin() + static_cast<std::ptrdiff_t>(*choisie) + 1);
    return t;
}

std::string _plat(const std::optional<std::string>& v) {
    return texte::sans_accents(texte::depuis_utf8(v).trimmed().toLower()).simplified().toStdString();
}

std::optional<std::string> colonne_requise_manquante(const Mappage& mappage, const Champs& champs) {
    const auto est = [&](const char* champ) {
        return std::any_of(champs.begin(), champs.end(), [&](const auto& c) { return c.first == champ; });
    };
    if (est("nom_famille") && !colonne_de(mappage, "nom_famille") && !colonne_de(mappage, "compagnie")) {
        return "Impossible de trouver la colonne des noms. Votre fichier doit avoir au moins une colonne « Nom » ou "
               "« Compagnie », dont le titre est sur l'une de ses " + std::to_string(LIGNES_AVANT_ENTETES) +
               " premières lignes.";
    }
    if (est("code") && !colonne_de(mappage, "code")) {
        return "Impossible de trouver la colonne des codes. Votre fichier doit avoir une colonne « Code », dont le "
               "titre est sur l'une de ses " + std::to_string(LIGNES_AVANT_ENTETES) + " premières lignes.";
    }
    return std::nullopt;
}

Mappage deviner_colonnes(const std::vector<std::string>& entetes, const Champs& champs) {
    std::vector<std::string> plats;
    plats.reserve(entetes.size());
    for (const auto& e : entetes) plats.push_back(_plat(e));
    Mappage mappage;
    for (const auto& [champ, titre] : champs) {
        std::set<std::string> acceptes = {_plat(champ)};
        if (const auto* liste = synonymes_de(champ)) {
            for (const auto& s : *liste) acceptes.insert(_plat(s));
        }
        for (std::size_t i = 0; i < plats.size(); ++i) {
            if (!plats[i].empty() && acceptes.contains(plats[i])) {
                mappage.emplace_back(champ, i);
                break;
            }
        }
    }
    return mappage;
}

std::optional<Decimal> _decimal(const std::optional<std::string>& v) {
    if (!v || v->empty()) return std::nullopt;
    QString s = sans_espaces(texte::depuis_utf8(v).trimmed());
    s.remove(u'$').replace(u',', u'.');
    if (s.isEmpty()) return std::nullopt;
    // The plain numeric syntax only: no NaN, infinity or digit groups, so
    // nothing but a finite number is ever stored as a price or quantity.
    return Decimal::lire(s.toStdString());
}

// ---------------------------------------------------------------- import

std::string adresse_importee(const std::string& adresse, const std::string& ville, const std::string& province,
                             const std::string& code_postal, const std::string& pays) {
    std::string localite;
    for (const std::string& partie : {ville, province, code_postal_ecrit(code_postal)}) {
        if (partie.empty()) continue;
        localite += (localite.empty() ? "" : " ") + partie;
    }
    std::string r = adresse;
    for (const std::string& partie : {localite, pays}) {
        if (!partie.empty()) r += (r.empty() ? "" : ", ") + partie;
    }
    return r;
}

std::vector<ProvinceLue> provinces_lues(const std::vector<std::string>& entetes,
                                        const std::vector<std::vector<std::string>>& lignes, const Mappage& mappage) {
    const Mappage carte = mappage_effectif(mappage, entetes, CHAMPS_CLIENT_IMPORT);
    std::vector<ProvinceLue> lues;
    for (const auto& ligne : lignes) {
        const ValeursLigne v(ligne, carte);
        if (!sans_nom(v)) lues.push_back({nom_de_ligne(v), province_de_ligne(v, adresse_de_ligne(v))});
    }
    return lues;
}

namespace {

// A row's number: the table's, else counted from the row below its headings.
class Numeros {
public:
    Numeros() = default;
    explicit Numeros(const Tableau& t) : numeros_(&t.numeros), premier_(t.ligne_entetes + 1) {}
    std::size_t operator()(std::size_t i) const {
        return numeros_ && i < numeros_->size() ? (*numeros_)[i] : premier_ + i;
    }

private:
    const std::vector<std::size_t>* numeros_ = nullptr;
    std::size_t premier_ = 2;
};

// The sentence that refuses a row, naming it by what it is and its number.
std::string phrase_de_refus(const char* genre, const std::string& nom, std::size_t ligne, const ErreurValidation& e) {
    return std::string(genre) + " « " + nom_montre(nom) + " » (ligne " + std::to_string(ligne) + ") non importé — " +
           e.what();
}

RapportClients importer_clients_numerotes(bd::Connexion& conn, const std::vector<std::string>& entetes,
                                          const std::vector<std::vector<std::string>>& lignes, const Numeros& numero,
                                          const Mappage& mappage, bool sauter_doublons, const Suivi& suivi,
                                          const std::optional<std::string>& province_sans_indice) {
    const Mappage carte = mappage_effectif(mappage, entetes, CHAMPS_CLIENT_IMPORT);
    if (const auto refus = colonne_requise_manquante(carte, CHAMPS_CLIENT_IMPORT)) throw ErreurValidation(*refus);
    bd::PointSauvegarde point(conn, "importer_clients");
    EcritureClients ecriture(conn, carte);
    // Nothing assumed where nothing tells: only the user's choice, else none.
    const std::string province_defaut =
        province_sans_indice && provinces::trouver(*province_sans_indice) ? *province_sans_indice : std::string();
    std::optional<memes_clients::Index> deja_la;
    if (sauter_doublons) deja_la.emplace(conn);
    RapportClients rapport;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        avancer(suivi, i, lignes.size());
        ValeursLigne v(lignes[i], carte);
        if (sans_nom(v)) {
            ++rapport.lignes_vides;
            continue;
        }
        const std::string nom = nom_de_ligne(v);
        try {
            verifier_cellules(v, CHAMPS_CLIENT_IMPORT);
            const std::string adresse = adresse_de_ligne(v);
            if (!adresse.empty()) v.mettre("adresse", saisies::texte(adresse, "Adresse", saisies::LONGUEUR_TEXTE));
        } catch (const ErreurValidation& e) {
            rapport.refusees.push_back(phrase_de_refus("Client", nom, numero(i), e));
            continue;
        }
        const memes_clients::Client personne = personne_de(v);
        if (deja_la && deja_la->contient(personne)) {
            rapport.doublons.push_back({numero(i), nom});
            continue;
        }
        v.mettre("langue", langue(v["langue"]));
        v.mettre("nom", nom);
        const std::optional<std::string> lue = province_de_ligne(v, v["adresse"]);
        v.mettre("province", lue.value_or(province_defaut));
        if (v["province"].empty()) rapport.sans_province.push_back(v["nom"]);
        ecriture.ecrire(v);
        if (deja_la) deja_la->ajouter(personne);
        ++rapport.importes;
    }
    avancer(suivi, lignes.size(), lignes.size());
    point.valider();
    return rapport;
}

RapportArticles importer_articles_numerotes(bd::Connexion& conn, const std::vector<std::string>& entetes,
                                            const std::vector<std::vector<std::string>>& lignes,
                                            const Numeros& numero, const Mappage& mappage, const Suivi& suivi) {
    const Mappage carte = mappage_effectif(mappage, entetes, CHAMPS_ARTICLE);
    if (const auto refus = colonne_requise_manquante(carte, CHAMPS_ARTICLE)) throw ErreurValidation(*refus);
    bd::PointSauvegarde point(conn, "importer_articles");
    RapportArticles rapport;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        avancer(suivi, i, lignes.size());
        const ValeursLigne v(lignes[i], carte);
        const std::string code = texte::depuis_utf8(std::string_view(v["code"])).trimmed().toUpper().toStdString();
        if (code.empty()) {
            ++rapport.lignes_vides;
            continue;
        }
        try {
            verifier_cellules(v, CHAMPS_ARTICLE);
            if (conn.premiere("SELECT 1 FROM article WHERE code=?", {code})) {
                rapport.existants.push_back(code);
                continue;
            }
            inserer_article(conn, code, v);
        } catch (const ErreurValidation& e) {
            rapport.refusees.push_back(phrase_de_refus("Article", code, numero(i), e));
            continue;
        }
        ++rapport.importes;
    }
    avancer(suivi, lignes.size(), lignes.size());
    point.valider();
    return rapport;
}

}  // namespace

RapportClients importer_clients(bd::Connexion& conn, const std::vector<std::string>& entetes,
                                const std::vector<std::vector<std::string>>& lignes, const Mappage& mappage,
                                bool sauter_doublons, const Suivi& suivi,
                                const std::optional<std::string>& province_sans_indice) {
    return importer_clients_numerotes(conn, entetes, lignes, Numeros(), mappage, sauter_doublons, suivi,
                                      province_sans_indice);
}

RapportClients importer_clients(bd::Connexion& conn, const Tableau& tableau, const Mappage& mappage,
                                bool sauter_doublons, const Suivi& suivi,
                                const std::optional<std::string>& province_sans_indice) {
    return importer_clients_numerotes(conn, tableau.entetes, tableau.lignes, Numeros(tableau), mappage,
                                      sauter_doublons, suivi, province_sans_indice);
}

RapportArticles importer_articles(bd::Connexion& conn, const std::vector<std::string>& entetes,
                                  const std::vector<std::vector<std::string>>& lignes, const Mappage& mappage,
                                  const Suivi& suivi) {
    return importer_articles_numerotes(conn, entetes, lignes, Numeros(), mappage, suivi);
}

RapportArticles importer_articles(bd::Connexion& conn, const Tableau& tableau, const Mappage& mappage,
                                  const Suivi& suivi) {
    return importer_articles_numerotes(conn, tableau.entetes, tableau.lignes, Numeros(tableau), mappage,
                                       suivi);
}

// ---------------------------------------------------------------- export

fs::path exporter(bd::Connexion& conn, std::string_view quoi, const fs::path& chemin) {
    const Champs* champs = nullptr;
    const char* selection = nullptr;
    if (quoi == "clients") {
        champs = &CHAMPS_CLIENT;
        selection = "SELECT * FROM client WHERE (systeme IS NULL OR systeme=0) "
                    "ORDER BY COALESCE(NULLIF(nom_famille, ''), compagnie) COLLATE FRANCAIS";
    } else if (quoi == "articles") {
        champs = &CHAMPS_ARTICLE;
        selection = "SELECT * FROM article ORDER BY code COLLATE FRANCAIS";
    } else if (quoi == "factures") {
        champs = &CHAMPS_FACTURE;
        static const std::string documents = "SELECT f.*, COALESCE(f.nom_occasionnel, c.nom) AS client, " +
                                             notes_credit::statut_montre() +
                                             " AS statut_montre FROM facture f LEFT JOIN client c ON "
                                             "c.id = f.client_id WHERE f.statut <> 'brouillon' ORDER BY f.id";
        selection = documents.c_str();
    } else {
        throw ErreurValidation("Rien à exporter pour « " + std::string(quoi) + " »");
    }
    const auto lignes = conn.executer(selection).lignes;

    csv::Enregistrement titres;
    for (const auto& [colonne, titre] : *champs) titres.push_back(titre);
    std::string contenu = "\xEF\xBB\xBF" + csv::enregistrement(titres);
    for (const auto& r : lignes) {
        csv::Enregistrement champs_ligne;
        for (const auto& [colonne, titre] : *champs) champs_ligne.push_back(montant_exporte(r, colonne));
        contenu += csv::enregistrement(champs_ligne);
    }
    // Written aside then renamed: a full disk or a crash leaves the former
    // file whole and never a truncated one under the chosen name.
    // What a stopped export of this file left beside it goes first.
    plateforme::retirer_restes(chemin, [final = chemin.filename().string()](const std::string& nom) {
        return plateforme::est_temporaire_de(nom, final);
    });
    plateforme::ecrire_fichier_atomique(chemin, contenu);
    return chemin;
}

}  // namespace moteur::echange
