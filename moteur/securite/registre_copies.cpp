/*
 * Keeps a JSON record in a folder of copies: the copies written there, with size, sum and day, and
 * the writes under way. An Ecriture enters its temporary file when built, terminer turns that
 * entry into a copy, and the destructor withdraws it otherwise. Changes go through the file, read
 * whole and written whole, so no record stays in memory between calls. After a run that died,
 * reprendre lists the copies left unrecorded and retirer_restes deletes the temporary files;
 * reprendre needs the entries retirer_restes forgets after an hour, so it has to come first to
 * give such a copy its day.
 */
#include "moteur/securite/registre_copies.h"

#include "moteur/commun/json.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/empreinte.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <fstream>
#include <regex>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::registre_copies {

namespace {

// A record lists a few dozen files.
constexpr std::uintmax_t TAILLE_MAX_REGISTRE = 1024 * 1024;
// What `empreinte` reads at each end of a file.
constexpr std::uintmax_t OCTETS_LUS = 1024 * 1024;
// A temporary file recorded this long ago belongs to a run that died.
constexpr std::chrono::hours AGE_RESTE_PERIME{1};
// Its sizeof counts the final NUL, hence the "- 1" where six letters are meant; nom_temporaire
// uses the full 7 for the dot and the six letters.
constexpr char MODELE_SYSTEME[] = "XXXXXX";

std::int64_t maintenant() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// yyyy-MM-dd, a day of the calendar.
bool jour_valide(const std::string& jour) {
    // Digits are certain past this match, so the std::stoi calls below cannot throw.
    static const std::regex FORME(R"([0-9]{4}-[0-9]{2}-[0-9]{2})");
    if (!std::regex_match(jour, FORME)) return false;
    const int annee = std::stoi(jour.substr(0, 4)), mois = std::stoi(jour.substr(5, 2)), j = std::stoi(jour.substr(8, 2));
    // February has 29 here and the leap year is settled last: 2023-02-29 passes this table and is
    // refused below, 2000-02-29 is kept by the rule of 400, 1900-02-29 is not.
    static constexpr int JOURS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mois < 1 || mois > 12 || j < 1 || j > JOURS[mois - 1]) return false;
    const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
    return mois != 2 || j <= 28 || bissextile;
}

// Does not follow a link, which is thus neither a regular file nor a folder for the callers. A
// missing file gives not_found, another error a different type, so a file that cannot be examined
// is not taken for a missing one.
fs::file_type type_de(const fs::path& chemin) {
    std::error_code ec;
    return fs::symlink_status(chemin, ec).type();
}

// A day of the program's own form, else none: a record edited by hand
// never gives a copy a day that is not one.
Datation datation_de(const Json& j) {
    Datation d;
    const Json jour = j.contains("jour") ? j.at("jour") : Json(nullptr);
    if (jour.is_string() && jour_valide(jour.get<std::string>())) d.jour = jour.get<std::string>();
    const Json douteuse = j.contains("horloge_douteuse") ? j.at("horloge_douteuse") : Json(nullptr);
    // The doubt is about a day: without a valid one it is dropped, as poser_datation writes
    // neither.
    d.douteuse = !d.jour.empty() && douteuse.is_boolean() && douteuse.get<bool>();
    return d;
}

void poser_datation(Json& j, const Datation& d) {
    if (d.jour.empty()) return;
    j["jour"] = d.jour;
    if (d.douteuse) j["horloge_douteuse"] = true;
}

// Empty members are left out, and depuis_json reads their absence as empty. The flags `altere` and
// `illisible` are not written: they tell of one reading, and a record written again starts without
// them.
Json en_json(const Registre& r) {
    Json copies = Json::array();
    for (const Copie& c : r.copies) {
        Json j{{"nom", c.nom}, {"octets", c.octets}, {"empreinte", c.empreinte}};
        poser_datation(j, c.datation);
        if (!c.etat.empty()) j["etat"] = c.etat;
        copies.push_back(std::move(j));
    }
    Json en_cours = Json::array();
    for (const EnCours& e : r.en_cours) {
        Json j{{"nom", e.nom}, {"depuis", e.depuis}};
        poser_datation(j, e.datation);
        en_cours.push_back(std::move(j));
    }
    Json j{{"copies", copies}, {"en_cours", en_cours}};
    if (!r.entreprise.empty()) j["entreprise"] = r.entreprise;
    return j;
}

// Entries of another form are left out and said (`altere`): a name with a
// separator, an absolute path, a user's file, or a copy's name recorded as
// a file being written, would otherwise be opened or deleted.
Registre depuis_json(const Json& j) {
    // A refused name costs its own entry; an exception raised here costs the whole record, since
    // lire then gives it as unreadable.
    Registre r;
    for (const Json& c : j.at("copies")) {
        Copie copie{c.at("nom").get<std::string>(), c.at("octets").get<std::uintmax_t>(), c.at("empreinte").get<std::string>(),
                    datation_de(c), json_membre_texte(c, "etat").value_or(std::string())};
        if (nom_de_copie(copie.nom)) r.copies.push_back(std::move(copie));
        else r.altere = true;
    }
    for (const Json& e : j.at("en_cours")) {
        EnCours en_cours{e.at("nom").get<std::string>(), e.at("depuis").get<std::int64_t>(), datation_de(e)};
        if (nom_temporaire(en_cours.nom)) r.en_cours.push_back(std::move(en_cours));
        else r.altere = true;
    }
    if (j.contains("entreprise")) r.entreprise = j.at("entreprise").get<std::string>();
    return r;
}

bool chiffres(std::string_view s, std::size_t debut, std::size_t n) {
    if (s.size() < debut + n) return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(debut), s.begin() + static_cast<std::ptrdiff_t>(debut + n),
                       [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// yyyy-MM-dd_HHmmss, then nothing or _<n>.
constexpr std::size_t LONGUEUR_HORODATAGE = 17;

// Checks the form, not the calendar: "2026-05-10_174000" and "2026-05-10_174000_2" pass, a lone
// "_" at the end does not, and a month 99 would pass.
bool horodatage_et_rang(std::string_view s) {
    constexpr std::size_t LONGUEUR = LONGUEUR_HORODATAGE;
    if (s.size() < LONGUEUR || s[4] != '-' || s[7] != '-' || s[10] != '_') return false;
    if (!chiffres(s, 0, 4) || !chiffres(s, 5, 2) || !chiffres(s, 8, 2) || !chiffres(s, 11, 6)) return false;
    const std::string_view rang = s.substr(LONGUEUR);
    return rang.empty() || (rang.size() >= 2 && rang[0] == '_' && chiffres(rang, 1, rang.size() - 1));
}

// The strict size test keeps the prefix and the ending from overlapping and leaves at least one
// character between them, so the substr length cannot wrap below zero.
bool forme(std::string_view nom, std::string_view debut, std::string_view fin) {
    return nom.size() > debut.size() + fin.size() && nom.starts_with(debut) && nom.ends_with(fin) &&
           horodatage_et_rang(nom.substr(debut.size(), nom.size() - debut.size() - fin.size()));
}

// "." + six letters or digits: what the system adds to a model's name.
bool suffixe_systeme(std::string_view s) {
    const std::size_t n = sizeof(MODELE_SYSTEME) - 1;
    return s.size() == n + 1 && s[0] == '.' &&
           std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A name recorded for a temporary file, or the system's model of it; the
// file itself of the program's own temporary form.
bool designe(const std::string& modele, const std::string& nom) {
    // Checked whatever the record says: retirer_restes deletes what is designated here, and a
    // finished copy's name must never be.
    if (!nom_temporaire(nom)) return false;
    const std::size_t n = sizeof(MODELE_SYSTEME) - 1;
    if (modele.size() <= n || !modele.ends_with(MODELE_SYSTEME)) return nom == modele;
    // Same length and same text up to the last six characters: the model
    // ".donnees_2026-05-10_174000.db.XXXXXX" designates ".donnees_2026-05-10_174000.db.a1B2c3".
    return nom.size() == modele.size() && nom.compare(0, modele.size() - n, modele, 0, modele.size() - n) == 0;
}

// An unreadable record comes back from lire empty, so what is then written holds the change alone;
// reprendre finds the other copies again by their names.
void modifier(const fs::path& dossier, const auto& changement) {
    Registre r = lire(dossier);
    changement(r);
    ecrire(dossier, r);
}

}  // namespace

bool nom_de_copie(const std::string& nom) {
    return forme(nom, "donnees_", ".db") || forme(nom, "configuration_", ".json");
}

// The name to try at attempt `essai` (0: the name itself) when the earlier ones are taken. Without
// a rank, attempts 1 and 2 give _2 and _3; for a name already ending in _3, attempts 1, 2 and 3
// give _2, _4 and _5. None for a name that is not a copy's.
std::optional<std::string> nom_de_repli(const std::string& nom, unsigned essai) {
    for (const auto& [debut, fin] : {std::pair{"donnees_", ".db"}, std::pair{"configuration_", ".json"}}) {
        if (!forme(nom, debut, fin)) continue;
        if (essai == 0) return nom;
        const std::size_t apres = std::string_view(debut).size() + LONGUEUR_HORODATAGE;
        const std::string_view rang_texte = std::string_view(nom).substr(apres, nom.size() - apres - std::string_view(fin).size());
        // Its own rank; a rank too long to read is no rank of ours to pass over.
        unsigned long sien = 1;
        // The text starts with "_", skipped here, and forme has made sure digits follow: the one
        // failure left is a number too large.
        if (!rang_texte.empty() &&
            std::from_chars(rang_texte.data() + 1, rang_texte.data() + rang_texte.size(), sien).ec != std::errc()) {
            sien = 0;
        }
        // Ranks 2, 3, … without its own.
        const unsigned long rang = sien >= 2 && essai + 1 >= sien ? essai + 2 : essai + 1;
        return nom.substr(0, apres) + "_" + std::to_string(rang) + std::string(fin);
    }
    return std::nullopt;
}

bool meme_tirage(const std::string& a, const std::string& b) {
    if (!nom_de_copie(a) || !nom_de_copie(b)) return false;
    // Keeps the prefix, the 17 characters of date and time and the extension, dropping the rank:
    // "donnees_2026-05-10_174000_2.db" and "donnees_2026-05-10_174000.db" are one draw, while a
    // configuration of the same second is another.
    const auto tige = [](const std::string& n) { return n.substr(0, n.find('_') + 1 + LONGUEUR_HORODATAGE) + n.substr(n.rfind('.')); };
    return tige(a) == tige(b);
}

// Two forms: a copy's name followed by "." and 16 lower-case hexadecimal digits and ".en_cours",
// or a copy's name between a leading dot and the system's suffix. The copy's name inside is
// checked in both, so a user's file with a like ending does not pass.
bool nom_temporaire(const std::string& nom) {
    constexpr std::string_view EN_COURS = ".en_cours";
    constexpr std::size_t JETON = 16;
    const std::string_view n = nom;
    // Leaves more than 17 characters before the ending, so that the token and the dot ahead of it
    // can be indexed below.
    if (n.ends_with(EN_COURS) && n.size() > EN_COURS.size() + JETON + 1) {
        const std::string_view avant = n.substr(0, n.size() - EN_COURS.size());
        const std::string_view jeton = avant.substr(avant.size() - JETON);
        const bool hexa = std::all_of(jeton.begin(), jeton.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        if (hexa && avant[avant.size() - JETON - 1] == '.' &&
            nom_de_copie(std::string(avant.substr(0, avant.size() - JETON - 1)))) {
            return true;
        }
    }
    const std::size_t suffixe = sizeof(MODELE_SYSTEME);
    return n.size() > suffixe + 1 && n[0] == '.' && suffixe_systeme(n.substr(n.size() - suffixe)) &&
           nom_de_copie(std::string(n.substr(1, n.size() - suffixe - 1)));
}

bool temporaire_du_registre(const std::string& nom) {
    const std::string debut = std::string(".") + NOM_REGISTRE;
    return nom.starts_with(debut) && suffixe_systeme(std::string_view(nom).substr(debut.size()));
}

bool fichier_simple(const fs::path& chemin) { return type_de(chemin) == fs::file_type::regular; }

bool dossier_simple(const fs::path& chemin) { return type_de(chemin) == fs::file_type::directory; }

bool fichier_du_dossier(const fs::path& dossier, const std::string& nom) {
    // A NUL is refused because the system would end the name there and open another file than the
    // one checked.
    if (nom.empty() || nom == "." || nom == ".." || nom.find('/') != std::string::npos || nom.find('\0') != std::string::npos) {
        return false;
    }
    // One component, not a link: the system resolves it in the folder
    // itself, wherever the folder lies.
    return fichier_simple(dossier / nom);
}

Registre lire(const fs::path& dossier) {
    const fs::path chemin = dossier / NOM_REGISTRE;
    // No record is the ordinary state of a new folder: empty, without a flag. A link or a folder
    // under the record's name is given as unreadable instead.
    if (type_de(chemin) == fs::file_type::not_found) return {};
    Registre illisible;
    illisible.illisible = true;
    if (!fichier_simple(chemin)) return illisible;
    try {
        return depuis_json(json_lire(plateforme::lire_fichier_borne(chemin, TAILLE_MAX_REGISTRE)));
    } catch (const std::exception&) {
        // An unreadable record lists nothing: nothing is then taken for ours.
        return illisible;
    }
}

void ecrire(const fs::path& dossier, const Registre& r) {
    const fs::path chemin = dossier / NOM_REGISTRE;
    // With nothing to list the file goes, even when `entreprise` is set: the company's name is not
    // kept for an empty record.
    if (r.copies.empty() && r.en_cours.empty()) {
        std::error_code ec;
        if (fichier_simple(chemin)) fs::remove(chemin, ec);
        return;
    }
    // Lost at a power cut, a record only leaves copies unlisted: kept, never
    // deleted.
    plateforme::ecrire_fichier_remplacable(chemin, json_texte(en_json(r), FormeJson{1, false}));
}

// The sum covers the size and at most 1 MiB at each end, so a large copy is checked quickly; it is
// not the plain SHA-256 of the file. Of a 3 MiB file, the middle MiB takes no part. Raises when
// the file cannot be read.
std::string empreinte(const fs::path& fichier) {
    const auto echec = [&] {
        return fs::filesystem_error("lecture impossible", fichier, std::make_error_code(std::errc::io_error));
    };
    plateforme::FluxLu f(fichier);
    // Before "::" the language looks for namespaces and types and passes over functions, so this
    // names the namespace although the function itself is called `empreinte`.
    empreinte::Sha256 somme;
    std::error_code ec;
    const std::uintmax_t taille = fs::file_size(fichier, ec);
    if (!f || ec) throw echec();
    const std::string entete = std::to_string(taille) + "\n";
    if (!somme.ajouter(entete.data(), entete.size())) throw echec();
    std::vector<char> tampon(static_cast<std::size_t>(std::min(taille, 2 * OCTETS_LUS)));
    // The head, then the tail where they do not overlap.
    const auto lire = [&](std::uintmax_t debut, std::size_t n, char* ou) {
        f.seekg(static_cast<std::streamoff>(debut));
        if (!f.read(ou, static_cast<std::streamsize>(n))) throw echec();
    };
    const std::size_t tete = static_cast<std::size_t>(std::min(taille, OCTETS_LUS));
    lire(0, tete, tampon.data());
    // For 1.5 MiB, the head takes 1 MiB and this reads the last 0.5 MiB from offset 1 MiB: up to 2
    // MiB the whole file is read once, without a byte counted twice.
    if (tampon.size() > tete) lire(taille - (tampon.size() - tete), tampon.size() - tete, tampon.data() + tete);
    // The result can be left aside: a failure is kept in the sum, and finir then gives none.
    somme.ajouter(tampon.data(), tampon.size());
    std::optional<std::string> r = somme.finir();
    if (!r) throw echec();
    return *r;
}

bool de_la_bonne_taille(const fs::path& dossier, const Copie& c) {
    const fs::path f = dossier / c.nom;
    std::error_code ec;
    // The name is checked before the file is touched. `!ec` matters too: a failed file_size
    // returns the largest value, which a record could hold as its size.
    return nom_de_copie(c.nom) && fichier_du_dossier(dossier, c.nom) && fs::file_size(f, ec) == c.octets && !ec;
}

bool intacte(const fs::path& dossier, const Copie& c) {
    try {
        // The size goes first, so a truncated copy is refused without being read.
        return de_la_bonne_taille(dossier, c) && empreinte(dossier / c.nom) == c.empreinte;
    } catch (const std::exception&) {
        return false;
    }
}

bool disparue(const fs::path& dossier, const Copie& c) {
    // Not the contrary of `intacte`: a copy present but changed, or that cannot be examined, is
    // neither. A name that is not a copy's counts as gone, without a look at the disk.
    return !nom_de_copie(c.nom) || type_de(dossier / c.nom) == fs::file_type::not_found;
}

bool inchangee(const fs::path& dossier, const Copie& c) {
    // The same recorded state spares reading the file. A different or missing one proves nothing,
    // so the sum then decides.
    if (!c.etat.empty() && de_la_bonne_taille(dossier, c) && plateforme::etat_du_fichier(dossier / c.nom) == c.etat) return true;
    return intacte(dossier, c);
}

namespace {

Copie decrire(const fs::path& fichier) {
    return {fichier.filename().string(), fs::file_size(fichier), empreinte(fichier), {},
            plateforme::etat_du_fichier(fichier).value_or(std::string())};
}

void ajouter(Registre& r, const Copie& c) {
    // One entry a name: a copy written again replaces its old entry and moves to the end, the
    // place of the newest.
    std::erase_if(r.copies, [&](const Copie& k) { return k.nom == c.nom; });
    r.copies.push_back(c);
}

}  // namespace

void noter_copie(const fs::path& fichier, const Datation& datation) {
    // Described before the record is read: a file that cannot be read raises with the record
    // untouched.
    Copie c = decrire(fichier);
    c.datation = datation;
    modifier(fichier.parent_path(), [&](Registre& r) { ajouter(r, c); });
}

Ecriture::Ecriture(const fs::path& temporaire, const std::string& entreprise, const Datation& datation)
    : temporaire_(temporaire), datation_(datation) {
    // If this raises, the object was never built and its destructor does not run: there is no
    // entry to withdraw.
    modifier(temporaire_.parent_path(), [&](Registre& r) {
        r.en_cours.push_back({temporaire_.filename().string(), maintenant(), datation_});
        if (!entreprise.empty()) r.entreprise = entreprise;
    });
}

// Call it once `fichier` is in place, since its size and state are read there. `empreinte_lue`
// spares reading it again for a sum the caller already has.
void Ecriture::terminer(const fs::path& fichier, const std::optional<std::string>& empreinte_lue) {
    Copie c = empreinte_lue ? Copie{fichier.filename().string(), fs::file_size(fichier), *empreinte_lue, {},
                                    plateforme::etat_du_fichier(fichier).value_or(std::string())}
                            : decrire(fichier);
    c.datation = datation_;
    // Both changes go in one write, so the record never shows the copy as neither listed nor under
    // way. If it raises, termine_ stays false and the destructor withdraws the entry.
    modifier(temporaire_.parent_path(), [&](Registre& r) {
        ajouter(r, c);
        std::erase_if(r.en_cours, [&](const EnCours& e) { return e.nom == temporaire_.filename().string(); });
    });
    termine_ = true;
}

// Withdraws the entry of an unfinished write; the temporary file itself is not deleted here.
// Nothing may leave a destructor, hence the catch of everything.
Ecriture::~Ecriture() {
    if (termine_) return;
    try {
        modifier(temporaire_.parent_path(), [&](Registre& r) {
            std::erase_if(r.en_cours, [&](const EnCours& e) { return e.nom == temporaire_.filename().string(); });
        });
    } catch (...) {
        // Left recorded: the clean-up of a later run forgets it.
    }
}

void retirer_restes(const fs::path& dossier) {
    Registre r = lire(dossier);
    const std::int64_t limite = maintenant() - std::chrono::duration_cast<std::chrono::seconds>(AGE_RESTE_PERIME).count();
    // Strictly older than an hour: with the clock at 10000 s the limit is 6400, so an entry of
    // 6399 is stale and one of 6400 may still be in use.
    const auto perime = [&](const EnCours& e) { return e.depuis < limite; };
    std::vector<std::string> restes;
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        const bool d_une_copie =
            std::any_of(r.en_cours.begin(), r.en_cours.end(), [&](const EnCours& e) { return perime(e) && designe(e.nom, nom); });
        // The record's own temporary file is never recorded: its name says it.
        if (d_une_copie || temporaire_du_registre(nom)) restes.push_back(nom);
    }
    // Deleted after the walk, so that the folder does not change under the iterator. A link or
    // folder bearing such a name is left alone.
    for (const std::string& reste : restes) {
        std::error_code ignore;
        if (fichier_du_dossier(dossier, reste)) fs::remove(dossier / reste, ignore);
    }
    if (std::none_of(r.en_cours.begin(), r.en_cours.end(), perime)) return;
    // Stale entries are forgotten even when their file was not found or could not be deleted.
    std::erase_if(r.en_cours, perime);
    ecrire(dossier, r);
}

std::vector<Copie> non_listees(const fs::path& dossier, const Registre& registre,
                               const std::function<bool(const fs::path&)>& est_a_nous) {
    std::vector<std::string> noms;
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (!nom_de_copie(nom)) continue;
        if (std::any_of(registre.copies.begin(), registre.copies.end(), [&](const Copie& c) { return c.nom == nom; })) continue;
        noms.push_back(nom);
    }
    // The folder's order is not defined; for one prefix, sorting the names puts the dates and
    // times in order, oldest first.
    std::sort(noms.begin(), noms.end());
    std::vector<Copie> r;
    for (const std::string& nom : noms) {
        try {
            // The caller's test gets regular files of this folder only, never a link; if it
            // raises, that file alone is left out.
            if (fichier_du_dossier(dossier, nom) && est_a_nous(dossier / nom)) r.push_back(decrire(dossier / nom));
        } catch (const std::exception&) {
            // A file that cannot be read is no copy to list.
        }
    }
    return r;
}

// The pointer is into registre.en_cours and holds as long as that list is not changed. Null when
// no write of this name is recorded.
const EnCours* ecriture_interrompue(const Registre& registre, const std::string& nom) {
    const std::string modele = "." + nom + "." + MODELE_SYSTEME;
    const auto it = std::find_if(registre.en_cours.begin(), registre.en_cours.end(), [&](const EnCours& e) {
        return e.nom == modele || (e.nom.starts_with(nom + ".") && e.nom.ends_with(".en_cours"));
    });
    return it == registre.en_cours.end() ? nullptr : &*it;
}

// The record as it may be used for the company `marque`; nothing is written. Another company's
// entries are all dropped, and `altere` says so if there were some.
Registre lire_pour(const fs::path& dossier, const std::string& marque,
                   const std::function<bool(const fs::path&)>& est_a_nous) {
    Registre r = lire(dossier);
    if (!r.entreprise.empty() && r.entreprise != marque) {
        r.altere = r.altere || !r.copies.empty() || !r.en_cours.empty();
        r.copies.clear();
        r.en_cours.clear();
    } else if (r.entreprise.empty()) {
        // Written before records named their company.
        std::erase_if(r.copies, [&](const Copie& c) {
            // Drops a copy that is there and not ours; one missing from the folder stays listed,
            // so that `disparue` can still tell of it.
            return fichier_du_dossier(dossier, c.nom) && !est_a_nous(dossier / c.nom);
        });
    }
    return r;
}

Reprise reprendre(const fs::path& dossier, const std::string& marque,
                  const std::function<bool(const fs::path&)>& est_a_nous) {
    Registre r = lire_pour(dossier, marque, est_a_nous);
    // A record of copies written before records named their company.
    const bool a_nommer = r.entreprise != marque && !r.copies.empty();
    // Only after a_nommer was worked out, which compares the name the record had.
    r.entreprise = marque;
    const std::vector<Copie> retrouvees = non_listees(dossier, r, est_a_nous);
    const Reprise reprise{r.altere, r.illisible, retrouvees.size()};
    // Nothing to mend, nothing written. In the other cases the write below also clears the flags,
    // so the next reading does not report the same damage again.
    if (!r.altere && !r.illisible && retrouvees.empty() && !a_nommer) return reprise;
    // A copy its run put in place and never recorded is the newest one, of
    // the day that run gave it; the others were there before the record.
    std::vector<Copie> avant, apres;
    for (Copie c : retrouvees) {
        if (const EnCours* e = ecriture_interrompue(r, c.nom)) {
            c.datation = e->datation;
            apres.push_back(std::move(c));
        } else {
            avant.push_back(std::move(c));
        }
    }
    // The list runs from oldest to newest: with A recorded, B found and C left by an interrupted
    // write, it becomes B, A, C.
    r.copies.insert(r.copies.begin(), avant.begin(), avant.end());
    r.copies.insert(r.copies.end(), apres.begin(), apres.end());
    ecrire(dossier, r);
    return reprise;
}

}  // namespace moteur::registre_copies
