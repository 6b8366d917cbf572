// The access journal: one hash-chained line per event beside the vault file,
// anchored in the vault file under a key derived from the master key so that
// cutting, emptying or rewriting it is seen.

#include "moteur/securite/coffre_interne.h"
#include "moteur/securite/coffre_journal.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace moteur::coffre {

const std::string DEBUT_CHAINE(64, '0');

namespace {

using namespace interne;

// The program writes lines of a few hundred bytes and nowhere near this many
// of them: past these sizes a line, or the rest of the file, is broken.
constexpr std::size_t TAILLE_MAX_LIGNE = 64 * 1024;
constexpr std::uintmax_t TAILLE_MAX_JOURNAL = 64 * 1024 * 1024;
// What an append reads from the end of the file to find the last line.
constexpr std::size_t TAILLE_QUEUE = 256 * 1024;

constexpr char MEMBRE_ANCRE[] = "ancre_journal";
constexpr char LIBELLE_ANCRE[] = "ancre du journal d'accès\t";

// The journal open (a plain file only, never through a link) and held under
// an exclusive lock, closed and so unlocked on every way out: two processes
// appending at once never chain to the same last line.
using Descripteur = plateforme::Fichier;

Descripteur ouvrir_verrouille(const fs::path& chemin, int drapeaux) {
    Descripteur f = (drapeaux & O_ACCMODE) == O_RDONLY ? Descripteur::lire(chemin) : Descripteur::ecrire(chemin, drapeaux);
    while (::flock(f.fd(), LOCK_EX) != 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "journal");
    }
    return f;
}

// ---------------------------------------------------------------- reading lines

// A line as the journal's reader sees it, and whether its bytes were
// already wrong (not UTF-8, or too long to be one of ours).
struct Ligne {
    std::u32string texte;
    bool abimee = false;
};

bool toute_blanche(std::u32string_view s) {
    return std::all_of(s.begin(), s.end(), [](char32_t c) { return blanc(c); });
}

// Gives the journal's lines in order, as if the whole text had been trimmed
// of white space at both ends and split at every line end (CR LF as one),
// without ever holding more than one line: a file of any size and any bytes
// is walked without failing.
class LecteurLignes {
public:
    explicit LecteurLignes(std::function<void(const Ligne&)> chaque) : chaque_(std::move(chaque)) {}

    void lire(const fs::path& chemin) {
        plateforme::FluxLu f(chemin);
        if (!f) {
            if (!plateforme::existe(chemin)) return;
            plateforme::exiger_ordinaire_ou_absent(chemin);
            throw std::system_error(f.erreur(), "journal illisible");
        }
        std::string bloc(64 * 1024, '\0');
        std::uintmax_t lus = 0;
        while (f.read(bloc.data(), static_cast<std::streamsize>(bloc.size())) || f.gcount() > 0) {
            const auto n = static_cast<std::size_t>(f.gcount());
            if (lus + n > TAILLE_MAX_JOURNAL) {
                // Past any size we write: the rest counts as one broken line.
                octets_.append(bloc, 0, static_cast<std::size_t>(TAILLE_MAX_JOURNAL - lus));
                trop_long_ = true;
                break;
            }
            lus += n;
            for (std::size_t i = 0; i < n; ++i) prendre(bloc[i]);
        }
        finir();
    }

private:
    void prendre(char c) {
        if (c == '\n' && cr_) {
            cr_ = false;
            return;
        }
        cr_ = c == '\r';
        if (c == '\n' || c == '\r') {
            couper_octets(true);
            return;
        }
        if (octets_.size() < TAILLE_MAX_LIGNE) octets_ += c;
        else trop_long_ = true;
    }

    void finir() {
        if (!octets_.empty() || trop_long_) couper_octets(false);
        if (tenue_) emettre(rogner_fin(std::move(*tenue_)));
    }

    // A run of bytes up to a LF or CR, split again at the other line ends.
    void couper_octets(bool termine) {
        const bool abimee = trop_long_ || !utf8_strict(octets_);
        const std::u32string texte = utf8_tolerant(octets_);
        octets_.clear();
        trop_long_ = false;
        std::size_t debut = 0;
        for (std::size_t i = 0; i < texte.size(); ++i) {
            if (!fin_de_ligne(texte[i])) continue;
            pousser({texte.substr(debut, i - debut), abimee});
            debut = i + 1;
        }
        if (termine || debut < texte.size()) pousser({texte.substr(debut), abimee});
    }

    static Ligne rogner_fin(Ligne l) {
        while (!l.texte.empty() && blanc(l.texte.back())) l.texte.pop_back();
        return l;
    }

    // Blank lines before the first line and after the last are no lines;
    // between two lines they are (broken) ones. The last line is held back
    // until the next one shows it was not the last.
    void pousser(Ligne l) {
        const bool vide = !l.abimee && toute_blanche(l.texte);
        if (!tenue_) {
            if (vide) return;
            std::size_t k = 0;
            while (k < l.texte.size() && blanc(l.texte[k])) ++k;
            l.texte.erase(0, k);
            tenue_ = std::move(l);
            return;
        }
        if (vide) {
            ++blanches_;
            return;
        }
        emettre(*tenue_);
        for (; blanches_ > 0; --blanches_) emettre({});
        tenue_ = std::move(l);
    }

    void emettre(const Ligne& l) { chaque_(l); }

    std::function<void(const Ligne&)> chaque_;
    std::string octets_;
    bool trop_long_ = false;
    bool cr_ = false;
    std::optional<Ligne> tenue_;
    std::size_t blanches_ = 0;
};

// The line's text after its last TAB (its hash), or the whole line.
std::string empreinte_de(std::u32string_view ligne) {
    const auto tab = ligne.rfind(U'\t');
    return en_utf8(tab == std::u32string_view::npos ? ligne : ligne.substr(tab + 1));
}

// One line of the chain: its text up to the last TAB, the hash after it.
bool ligne_intacte(std::u32string_view ligne, std::string& attendu) {
    const auto tab = ligne.rfind(U'\t');
    if (tab == std::u32string_view::npos) return false;
    const std::string hachee = en_utf8(ligne.substr(0, tab));
    const std::string hache = en_utf8(ligne.substr(tab + 1));
    std::size_t debut = 0;
    for (int champ = 0; champ < 5; ++champ) {
        debut = hachee.find('\t', debut);
        if (debut == std::string::npos) return false;
        ++debut;
    }
    const auto fin = hachee.find('\t', debut);
    if (hachee.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut) != attendu) return false;
    if (sha256_hex(hachee) != hache) return false;
    attendu = hache;
    return true;
}

// What the lines after the vault file's seal say of the seals made since,
// counted from the last restore or activation there (each puts a vault
// file in place on purpose).
struct Suite {
    std::int64_t sceau = 0;  // the longest seal a closing or a start wrote down
    std::string sceau_le;    // when that closing was
    std::string mot_de_passe_le;  // the last password change
};

// What one walk of the journal found.
struct Parcours {
    std::int64_t lignes = 0;
    std::int64_t premiere_abimee = 0;
    std::string derniere_empreinte;
    std::map<std::int64_t, std::string> empreintes;  // of the lines at the ranks asked for
    std::map<std::int64_t, std::string> horodatages;  // their first field: when they were written
    Suite suite;  // of the lines past the rank asked for
};

// A closing, and the holder's start, write down the count they sealed just
// before their own line: "journal scellé à 12 lignes".
constexpr char SCELLE_A[] = "journal scellé à ";

// A line's first field, its time stamp.
std::string horodatage_de(std::u32string_view ligne) {
    const auto tab = ligne.find(U'\t');
    return en_utf8(tab == std::u32string_view::npos ? std::u32string_view() : ligne.substr(0, tab));
}

// The first three fields of a line: its time, its event, its detail.
std::array<std::string, 3> champs_de(std::u32string_view ligne) {
    std::array<std::string, 3> r;
    std::size_t debut = 0;
    for (std::string& champ : r) {
        const auto tab = ligne.find(U'\t', debut);
        if (tab == std::u32string_view::npos) break;
        champ = en_utf8(ligne.substr(debut, tab - debut));
        debut = tab + 1;
    }
    return r;
}

// The count a closing's detail says was sealed, 0 when it says none.
std::int64_t compte_scelle(const std::string& detail) {
    if (!detail.starts_with(SCELLE_A)) return 0;
    std::int64_t n = 0;
    for (std::size_t i = std::string_view(SCELLE_A).size(); i < detail.size() && n < (std::int64_t{1} << 40); ++i) {
        if (detail[i] < '0' || detail[i] > '9') break;
        n = n * 10 + (detail[i] - '0');
    }
    return n;
}

void suivre(Suite& s, std::u32string_view ligne) {
    const auto [quand, evenement, detail] = champs_de(ligne);
    if (evenement == "restauration" || evenement == "coffre_active") {
        s = {};
    } else if (evenement == "fermeture" || evenement == "demarrage") {
        if (const std::int64_t n = compte_scelle(detail); n > s.sceau) {
            s.sceau = n;
            s.sceau_le = quand;
        }
    } else if (evenement == "changement_mot_de_passe") {
        s.mot_de_passe_le = quand;
    }
}

// `apres`: the rank past which the lines' events are followed.
Parcours parcourir(const fs::path& chemin, const std::set<std::int64_t>& rangs = {}, std::int64_t apres = -1) {
    Parcours p;
    std::string attendu = DEBUT_CHAINE;
    LecteurLignes lecteur([&](const Ligne& l) {
        ++p.lignes;
        p.derniere_empreinte = empreinte_de(l.texte);
        if (apres >= 0 && p.lignes > apres) suivre(p.suite, l.texte);
        if (rangs.count(p.lignes) != 0) {
            p.empreintes[p.lignes] = p.derniere_empreinte;
            p.horodatages[p.lignes] = horodatage_de(l.texte);
        }
        if (p.premiere_abimee != 0) return;
        bool intacte = false;
        try {
            intacte = !l.abimee && ligne_intacte(l.texte, attendu);
        } catch (...) {
        }
        if (!intacte) p.premiere_abimee = p.lignes;
    });
    lecteur.lire(chemin);
    return p;
}

// The same walk, a journal that cannot be read counting as none.
Parcours parcourir_sans_echec(const fs::path& chemin, const std::set<std::int64_t>& rangs, std::int64_t apres) {
    try {
        return parcourir(chemin, rangs, apres);
    } catch (const std::exception&) {
        return {};
    }
}

// ---------------------------------------------------------------- appending

// A detail goes on one line of seven TAB-separated fields: TABs and line
// ends become blanks, and bytes that are not UTF-8 become U+FFFD so the
// journal stays readable.
std::string detail_propre(const std::string& detail) {
    std::u32string d = utf8_tolerant(detail);
    for (char32_t& c : d) {
        if (c == U'\t' || fin_de_ligne(c)) c = U' ';
    }
    return en_utf8(d);
}

struct EtatJournal {
    std::string precedent = DEBUT_CHAINE;
    bool fin_manquante = false;
};

// The last line's hash, read from the end of the open file only, leniently:
// a stray byte or a huge file never stops the next line.
EtatJournal etat_fin(int fd) {
    EtatJournal e;
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw std::system_error(errno, std::generic_category(), "journal");
    const auto taille = static_cast<std::uintmax_t>(st.st_size);
    const std::size_t a_lire = static_cast<std::size_t>(std::min<std::uintmax_t>(taille, TAILLE_QUEUE));
    std::string queue(a_lire, '\0');
    std::size_t lus = 0;
    while (lus < a_lire) {
        const ssize_t n = ::pread(fd, queue.data() + lus, a_lire - lus, static_cast<off_t>(taille - a_lire + lus));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::system_error(errno, std::generic_category(), "journal");
        lus += static_cast<std::size_t>(n);
    }
    const std::u32string texte = utf8_tolerant(queue);
    e.fin_manquante = !texte.empty() && !fin_de_ligne(texte.back());
    const std::u32string_view garde = rogner(texte);
    if (garde.empty()) return e;
    std::size_t debut = garde.size();
    while (debut > 0 && !fin_de_ligne(garde[debut - 1])) --debut;
    e.precedent = empreinte_de(garde.substr(debut));
    // A last line that is not ours (a broken chain anyway) is stood for by
    // its hash, so the new line keeps the width of every other.
    if (e.precedent.size() > DEBUT_CHAINE.size()) e.precedent = sha256_hex(e.precedent);
    return e;
}

// The line whole on disk, or the journal as it was: a line cut short by a
// full disk would read as damaged, as tampering does, for good.
void ajouter_ou_rien(Descripteur& f, const std::string& texte) {
    const std::uintmax_t avant = f.taille();
    try {
        f.ecrire_tout(texte);
        f.synchroniser();
    } catch (...) {
        if (::ftruncate(f.fd(), static_cast<off_t>(avant)) == 0) ::fsync(f.fd());
        throw;
    }
}

// ---------------------------------------------------------------- anchor

// A seal of the journal: its line count and last line's hash, under a key
// only the master key gives. The base keeps its own copy of the last one.
struct Ancre {
    std::int64_t lignes = 0;
    std::string empreinte;
    std::string sceau;
};

// The seal the vault file keeps: the journal's, and the record of the seal
// last written into the base with its time, so that a base put back in
// place of a later one is seen. A vault of an earlier version has no record.
struct AncreCoffre {
    Ancre journal;
    std::optional<Ancre> base;  // its `sceau` is unused: the vault's seal covers it
    std::string base_le;
};

constexpr char LIBELLE_ANCRE_BASE[] = "ancre du journal d'accès et de la base\t";

std::string hmac_hex(const OctetsSecrets& maitre, const std::string& texte) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int n = 0;
    if (!HMAC(EVP_sha256(), maitre.data(), static_cast<int>(maitre.size()),
              reinterpret_cast<const unsigned char*>(texte.data()), texte.size(), mac.data(), &n)) {
        throw std::runtime_error("sceau du journal impossible");
    }
    return en_hex(mac.data(), n);
}

std::string sceller(const OctetsSecrets& maitre, std::int64_t lignes, const std::string& empreinte) {
    return hmac_hex(maitre, LIBELLE_ANCRE + std::to_string(lignes) + '\t' + empreinte);
}

std::string sceller(const OctetsSecrets& maitre, const AncreCoffre& a) {
    if (!a.base) return sceller(maitre, a.journal.lignes, a.journal.empreinte);
    return hmac_hex(maitre, LIBELLE_ANCRE_BASE + std::to_string(a.journal.lignes) + '\t' + a.journal.empreinte +
                                '\t' + std::to_string(a.base->lignes) + '\t' + a.base->empreinte + '\t' + a.base_le);
}

bool memes(const std::string& attendu, const std::string& sceau) {
    return attendu.size() == sceau.size() && CRYPTO_memcmp(attendu.data(), sceau.data(), attendu.size()) == 0;
}

bool sceau_valide(const Ancre& a, const OctetsSecrets& maitre) {
    return memes(sceller(maitre, a.lignes, a.empreinte), a.sceau);
}

bool sceau_valide(const AncreCoffre& a, const OctetsSecrets& maitre) { return memes(sceller(maitre, a), a.journal.sceau); }

bool entier(const Json& j, const char* cle) { return j.contains(cle) && j.at(cle).is_number_integer(); }
bool texte(const Json& j, const char* cle) { return j.contains(cle) && j.at(cle).is_string(); }

// An anchor as stored (in the vault file or in the base): nothing when
// there is none; a malformed one has an empty seal, which never verifies.
std::optional<Ancre> ancre_lue(const Json& a) {
    if (a.is_null()) return std::nullopt;
    Ancre r;
    if (a.is_object() && entier(a, "lignes") && texte(a, "empreinte") && texte(a, "sceau")) {
        r.lignes = a.at("lignes").get<std::int64_t>();
        r.empreinte = a.at("empreinte").get<std::string>();
        r.sceau = a.at("sceau").get<std::string>();
    }
    return r;
}

std::optional<AncreCoffre> ancre_de(const Json& coffre) {
    if (!coffre.is_object() || !coffre.contains(MEMBRE_ANCRE)) return std::nullopt;
    const Json& a = coffre.at(MEMBRE_ANCRE);
    const std::optional<Ancre> journal = ancre_lue(a);
    if (!journal) return std::nullopt;
    AncreCoffre r{*journal, std::nullopt, {}};
    if (a.is_object() && a.contains("base")) {
        const Json& b = a.at("base");
        if (b.is_object() && entier(b, "lignes") && texte(b, "empreinte") && texte(b, "le")) {
            r.base = Ancre{b.at("lignes").get<std::int64_t>(), b.at("empreinte").get<std::string>(), {}};
            r.base_le = b.at("le").get<std::string>();
        } else {
            r.journal.sceau.clear();
        }
    }
    return r;
}

Json en_json(const Ancre& a) { return Json{{"lignes", a.lignes}, {"empreinte", a.empreinte}, {"sceau", a.sceau}}; }

Json en_json(const AncreCoffre& a) {
    if (!a.base) return en_json(a.journal);
    return Json{{"lignes", a.journal.lignes},
                {"empreinte", a.journal.empreinte},
                {"base", Json{{"lignes", a.base->lignes}, {"empreinte", a.base->empreinte}, {"le", a.base_le}}},
                {"sceau", a.journal.sceau}};
}

// The journal still holds every line the anchor sealed, unchanged.
bool prolonge(const Parcours& p, const Ancre& a) {
    if (a.lignes == 0) return true;
    const auto e = p.empreintes.find(a.lignes);
    return p.lignes >= a.lignes && e != p.empreintes.end() && e->second == a.empreinte;
}

// The base is not the one the vault last sealed, but an earlier copy: its
// own seal is older than the vault's record of it, or it has none left.
bool base_en_arriere(const AncreCoffre& c, const std::optional<Ancre>& de_la_base) {
    if (!c.base || c.base->lignes == 0) return false;
    if (!de_la_base) return true;
    return de_la_base->lignes < c.base->lignes ||
           (de_la_base->lignes == c.base->lignes && de_la_base->empreinte != c.base->empreinte);
}

// The vault file is an earlier copy than the one last sealed: the base holds
// a longer seal than it does (the vault file is always sealed first), or a
// closing or a start since wrote down a longer one.
bool coffre_en_arriere(const Parcours& p, const AncreCoffre& c, const std::optional<Ancre>& de_la_base) {
    return (de_la_base && de_la_base->lignes > c.journal.lignes) || p.suite.sceau > c.journal.lignes;
}

// The rank past which a walk follows the events: the vault file's seal.
std::int64_t suite_de(const std::optional<AncreCoffre>& du_coffre) { return du_coffre ? du_coffre->journal.lignes : -1; }

std::set<std::int64_t> rangs_de(const std::optional<AncreCoffre>& du_coffre, const std::optional<Ancre>& de_la_base) {
    std::set<std::int64_t> r;
    if (du_coffre) r.insert(du_coffre->journal.lignes);
    if (de_la_base) r.insert(de_la_base->lignes);
    return r;
}

std::optional<Json> coffre_lisible(const fs::path& dossier) {
    try {
        return lire_coffre(chemin_coffre(dossier));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<OctetsSecrets> cle_de(const std::optional<std::string>& maitre_hex) {
    if (!maitre_hex || !bd::cle_hex_valide(*maitre_hex)) return std::nullopt;
    return depuis_hex(*maitre_hex);
}

// The copy of the seal kept inside the company's encrypted base, where an
// older vault file put back cannot bring an older one. A copy sealed under
// another master key (an earlier vault, turned off since) says nothing.
constexpr char CLE_ANCRE_BASE[] = "ancre_journal";

std::optional<Ancre> ancre_de_la_base(bd::Connexion& conn, const OctetsSecrets& maitre) {
    try {
        const std::optional<Ancre> a = ancre_lue(config::lire(conn, CLE_ANCRE_BASE));
        if (a && sceau_valide(*a, maitre)) return a;
    } catch (...) {
    }
    return std::nullopt;
}

// The master key a connection was opened with, else the session's.
std::optional<std::string> cle_de_la_connexion(const bd::Connexion& conn) {
    if (auto cle = conn.cle_hex()) return cle;
    return bd::CLE_SESSION.valeur();
}

}  // namespace

// ---------------------------------------------------------------- operations

std::string _hote() { return plateforme::nom_hote().value_or("?"); }

namespace {

// Writes the vault file's seal: the journal as `p` found it, and the record
// of the base's last seal.
void ecrire_ancre_coffre(Json& coffre, const Parcours& p, const std::optional<Ancre>& base, const std::string& base_le,
                         const OctetsSecrets& maitre, const fs::path& dossier) {
    AncreCoffre a{Ancre{p.lignes, p.derniere_empreinte, {}}, base, base_le};
    if (a.base) a.base->sceau.clear();
    a.journal.sceau = sceller(maitre, a);
    coffre[MEMBRE_ANCRE] = en_json(a);
    reecrire_coffre(chemin_coffre(dossier), coffre);
}

// Seals the journal as `p` found it into the vault file and the base: the
// vault file first, with `record` as its record of the base; then the base;
// then the record of it. A stop between two steps leaves the base at most
// ahead of the record, never behind it. Never commits what the caller left
// pending: the base then keeps its seal.
void sceller_sur(bd::Connexion& conn, Json& coffre, const Parcours& p, const Ancre& record,
                 const std::string& record_le, const OctetsSecrets& maitre, const fs::path& dossier) {
    ecrire_ancre_coffre(coffre, p, record, record_le, maitre, dossier);
    couper("sceau:coffre");
    if (conn.transaction_ouverte()) return;
    const Ancre a{p.lignes, p.derniere_empreinte, sceller(maitre, p.lignes, p.derniere_empreinte)};
    config::ecrire(conn, CLE_ANCRE_BASE, en_json(a));
    conn.commit();
    couper("sceau:base");
    ecrire_ancre_coffre(coffre, p, a, horodatage_iso(), maitre, dossier);
}

}  // namespace

void interne::ancrer_journal(const OctetsSecrets& maitre, const fs::path& dossier) noexcept {
    try {
        const fs::path chemin = chemin_journal(dossier);
        const Descripteur verrou = ouvrir_verrouille(chemin, O_RDONLY);
        std::optional<Json> coffre = coffre_lisible(dossier);
        if (!coffre || !coffre->is_object()) return;
        // No base sealed under this vault yet.
        ecrire_ancre_coffre(*coffre, parcourir(chemin), Ancre{}, horodatage_iso(), maitre, dossier);
    } catch (...) {
        // The anchor never stops the operation it follows.
    }
}

bool interne::cle_du_coffre(const Json& coffre, const OctetsSecrets& maitre) {
    const std::optional<AncreCoffre> a = ancre_de(coffre);
    return !a || sceau_valide(*a, maitre);
}

void journal(const std::string& evenement, const std::string& detail, const fs::path& dossier) {
    if (evenement != "coffre_active" && !actif(dossier)) return;
    try {
        const fs::path chemin = chemin_journal(dossier);
        Descripteur f = ouvrir_verrouille(chemin, O_RDWR | O_APPEND | O_CREAT);
        ::fchmod(f.fd(), 0600);
        const EtatJournal etat = etat_fin(f.fd());
        const std::string hachee = horodatage_iso() + '\t' + evenement + '\t' + detail_propre(detail) + '\t' +
                                   chemins::VERSION + '\t' + _hote() + '\t' + etat.precedent;
        // A last line cut short gets its line end first, so the new line
        // never runs on into it.
        const std::string ligne = (etat.fin_manquante ? "\n" : "") + hachee + '\t' + sha256_hex(hachee) + '\n';
        couper("journal:avant_ajout");
        ajouter_ou_rien(f, ligne);
        couper("journal:ajoute");
    } catch (...) {
        // The journal never stops the operation it records.
    }
}

namespace {

// The seal of `sceller_journal`: the count of lines sealed, nothing when
// nothing was.
std::optional<std::int64_t> sceller_si_permis(bd::Connexion& conn, const fs::path& dossier) noexcept {
    try {
        // A consultation never rewrites the vault file: the computer that
        // holds the company may be changing it at this very moment.
        if (conn.consultation() || !actif(dossier)) return std::nullopt;
        const std::optional<OctetsSecrets> maitre = cle_de(conn.cle_hex());
        if (!maitre) return std::nullopt;
        const fs::path chemin = chemin_journal(dossier);
        const Descripteur verrou = ouvrir_verrouille(chemin, O_RDONLY);
        std::optional<Json> coffre = coffre_lisible(dossier);
        if (!coffre || !coffre->is_object()) return std::nullopt;
        const std::optional<AncreCoffre> du_coffre = ancre_de(*coffre);
        const std::optional<Ancre> de_la_base = ancre_de_la_base(conn, *maitre);
        // Only the vault's creation seals a journal without a seal; a seal
        // gone from the vault file while the base keeps one is evidence, and
        // so is a journal that no longer holds the lines sealed before, or a
        // base older than the one last sealed, or a vault file older than
        // the one last sealed. A vault of an earlier version, sealed
        // nowhere, is sealed once.
        if (!du_coffre && de_la_base) return std::nullopt;
        if (du_coffre && !sceau_valide(*du_coffre, *maitre)) return std::nullopt;
        const Parcours p = parcourir(chemin, rangs_de(du_coffre, de_la_base), suite_de(du_coffre));
        if ((du_coffre && !prolonge(p, du_coffre->journal)) || (de_la_base && !prolonge(p, *de_la_base))) {
            return std::nullopt;
        }
        if (du_coffre && (base_en_arriere(*du_coffre, de_la_base) || coffre_en_arriere(p, *du_coffre, de_la_base))) {
            return std::nullopt;
        }
        std::optional<Ancre> record = du_coffre ? du_coffre->base : std::nullopt;
        std::string record_le = du_coffre ? du_coffre->base_le : std::string();
        if (!record) {
            // A vault of an earlier version: the base as it stands is its start.
            record = de_la_base.value_or(Ancre{});
            record_le = horodatage_iso();
        }
        sceller_sur(conn, *coffre, p, *record, record_le, *maitre, dossier);
        return p.lignes;
    } catch (...) {
        // The seal never stops the opening or the closing it follows.
    }
    return std::nullopt;
}

}  // namespace

void sceller_journal(bd::Connexion& conn, const fs::path& dossier) noexcept { sceller_si_permis(conn, dossier); }

void journaliser_fermeture(bd::Connexion& conn, const fs::path& dossier) noexcept {
    // Sealed before its line, which says how far: a vault file put back later
    // counts fewer lines than the journal says were sealed.
    const std::optional<std::int64_t> scelle = sceller_si_permis(conn, dossier);
    journal("fermeture", scelle ? SCELLE_A + std::to_string(*scelle) + " lignes" : std::string(), dossier);
    sceller_journal(conn, dossier);
}

void journaliser_demarrage(bd::Connexion& conn, const fs::path& dossier) noexcept {
    // A start that ends without a closing leaves its seal written down all
    // the same: the vault file and the base put back together then count
    // fewer lines than the journal says were sealed.
    if (const std::optional<std::int64_t> scelle = sceller_si_permis(conn, dossier)) {
        journal("demarrage", SCELLE_A + std::to_string(*scelle) + " lignes", dossier);
    }
}

std::string coffre_accorde(const fs::path& fichier, bd::Connexion& base, const std::string& maitre_hex) {
    const std::string texte = lire_texte_coffre(fichier);
    Json coffre = json_lire(texte);
    const std::optional<OctetsSecrets> maitre = cle_de(maitre_hex);
    if (!maitre) return texte;
    const std::optional<AncreCoffre> a = ancre_de(coffre);
    if (!a || !sceau_valide(*a, *maitre)) return texte;
    AncreCoffre accorde = *a;
    accorde.base = ancre_de_la_base(base, *maitre).value_or(Ancre{});
    accorde.base->sceau.clear();
    accorde.base_le = horodatage_iso();
    accorde.journal.sceau = sceller(*maitre, accorde);
    coffre[MEMBRE_ANCRE] = en_json(accorde);
    return texte_coffre(coffre);
}

namespace {

// The verdict on a base put back: when the copy was sealed, by the journal's
// line of that seal, and when the base the vault knows was.
VerdictJournal base_remise(const Parcours& p, const AncreCoffre& ancre, const std::optional<Ancre>& de_la_base) {
    VerdictJournal v{false, p.lignes, AtteinteJournal::base_remise};
    // The copy's date is that of the line it sealed, when the journal still
    // holds that very line.
    if (de_la_base && prolonge(p, *de_la_base)) {
        const auto h = p.horodatages.find(de_la_base->lignes);
        if (h != p.horodatages.end()) v.base_depuis = h->second;
    }
    v.base_scellee_le = ancre.base_le;
    return v;
}

// The verdict on a vault file put back: when its seal's last line was
// written, when the latest seal known was, a password change it does not
// know, and whether the base went back with it.
VerdictJournal coffre_remis(const Parcours& p, const AncreCoffre& ancre, const std::optional<Ancre>& de_la_base) {
    VerdictJournal v{false, p.lignes, AtteinteJournal::coffre_remis};
    if (const auto h = p.horodatages.find(ancre.journal.lignes); h != p.horodatages.end()) v.coffre_depuis = h->second;
    v.coffre_scelle_le = p.suite.sceau_le;
    if (de_la_base && de_la_base->lignes > ancre.journal.lignes) {
        const auto h = p.horodatages.find(de_la_base->lignes);
        if (h != p.horodatages.end() && h->second > v.coffre_scelle_le) v.coffre_scelle_le = h->second;
    } else {
        v.base_avec_coffre = true;
    }
    v.mot_de_passe_change_le = p.suite.mot_de_passe_le;
    return v;
}

// `conn`, when given, is the base whose own seal is compared too.
VerdictJournal verdict(const fs::path& dossier, const std::optional<std::string>& maitre_hex, bd::Connexion* conn) {
    const fs::path chemin = chemin_journal(dossier);
    const bool vault = actif(dossier);
    const std::optional<Json> coffre = vault ? coffre_lisible(dossier) : std::nullopt;
    const std::optional<AncreCoffre> ancre = coffre ? ancre_de(*coffre) : std::nullopt;
    const std::optional<OctetsSecrets> cle = vault ? cle_de(maitre_hex) : std::nullopt;
    const std::optional<Ancre> de_la_base = cle && conn ? ancre_de_la_base(*conn, *cle) : std::nullopt;
    const Parcours p = parcourir(chemin, rangs_de(ancre, de_la_base), suite_de(ancre));
    VerdictJournal v{true, p.lignes};
    const auto rompu = [&v](AtteinteJournal a, std::int64_t ligne = 0) {
        v.intact = false;
        v.atteinte = a;
        v.ligne = ligne;
        return v;
    };
    if (vault && p.lignes == 0) return rompu(AtteinteJournal::manquant);
    if (p.premiere_abimee != 0) return rompu(AtteinteJournal::ligne_abimee, p.premiere_abimee);
    if (cle && !ancre) return rompu(AtteinteJournal::ancre_invalide);
    if (!ancre) return v;
    if (cle && !sceau_valide(*ancre, *cle)) return rompu(AtteinteJournal::ancre_invalide);
    // The longer of the two seals first: an older vault file put back
    // counts fewer lines than the base remembers.
    std::vector<Ancre> sceaux{ancre->journal};
    if (de_la_base) sceaux.push_back(*de_la_base);
    std::sort(sceaux.begin(), sceaux.end(), [](const Ancre& a, const Ancre& b) { return a.lignes > b.lignes; });
    for (const Ancre& a : sceaux) {
        if (p.lignes < a.lignes) return rompu(AtteinteJournal::raccourci, p.lignes);
        if (!prolonge(p, a)) return rompu(AtteinteJournal::reecrit, a.lignes);
    }
    // The base itself: the one the vault last sealed, or an earlier copy.
    if (cle && conn && base_en_arriere(*ancre, de_la_base)) return base_remise(p, *ancre, de_la_base);
    if (cle && coffre_en_arriere(p, *ancre, de_la_base)) return coffre_remis(p, *ancre, de_la_base);
    return v;
}

}  // namespace

std::optional<VerdictJournal> donnees_en_arriere(bd::Connexion& conn, const fs::path& dossier) noexcept {
    try {
        if (conn.consultation() || !actif(dossier)) return std::nullopt;
        const std::optional<OctetsSecrets> cle = cle_de(conn.cle_hex());
        const std::optional<Json> coffre = coffre_lisible(dossier);
        if (!cle || !coffre) return std::nullopt;
        const std::optional<AncreCoffre> ancre = ancre_de(*coffre);
        const std::optional<Ancre> de_la_base = ancre_de_la_base(conn, *cle);
        // Whatever became of the journal: only the two seals say it.
        const Parcours p = parcourir_sans_echec(chemin_journal(dossier), rangs_de(ancre, de_la_base), suite_de(ancre));
        if (!ancre || !sceau_valide(*ancre, *cle)) return VerdictJournal{false, p.lignes, AtteinteJournal::ancre_invalide};
        if (base_en_arriere(*ancre, de_la_base)) return base_remise(p, *ancre, de_la_base);
        if (coffre_en_arriere(p, *ancre, de_la_base)) return coffre_remis(p, *ancre, de_la_base);
    } catch (...) {
        // Nothing to say that can be relied on.
    }
    return std::nullopt;
}

void garder_donnees(bd::Connexion& conn, AtteinteJournal constatee, const fs::path& dossier) {
    if (conn.consultation() || !actif(dossier)) return;
    const std::optional<OctetsSecrets> maitre = cle_de(conn.cle_hex());
    if (!maitre) return;
    journal("sceau_refait",
            constatee == AtteinteJournal::base_remise    ? "données remises en arrière"
            : constatee == AtteinteJournal::coffre_remis ? "fichier du coffre remis en arrière"
                                                         : "sceau du coffre absent ou altéré",
            dossier);
    const fs::path chemin = chemin_journal(dossier);
    const Descripteur verrou = ouvrir_verrouille(chemin, O_RDONLY);
    Json coffre = lire_coffre(chemin_coffre(dossier));
    if (!coffre.is_object()) return;
    // The journal and the base as they stand become the sealed state, from
    // the base's own seal as it is.
    sceller_sur(conn, coffre, parcourir(chemin), ancre_de_la_base(conn, *maitre).value_or(Ancre{}), horodatage_iso(),
                *maitre, dossier);
}

VerdictJournal verifier_journal(const fs::path& dossier) { return verifier_journal(dossier, bd::CLE_SESSION.valeur()); }

VerdictJournal verifier_journal(const fs::path& dossier, const std::optional<std::string>& maitre_hex) {
    return verdict(dossier, maitre_hex, nullptr);
}

VerdictJournal verifier_journal(bd::Connexion& conn, const fs::path& dossier) {
    return verdict(dossier, cle_de_la_connexion(conn), &conn);
}

std::optional<std::string> changement_inconnu_du_coffre(const fs::path& dossier) noexcept {
    try {
        if (!actif(dossier)) return std::nullopt;
        const std::optional<Json> coffre = coffre_lisible(dossier);
        const std::optional<AncreCoffre> ancre = coffre ? ancre_de(*coffre) : std::nullopt;
        if (!ancre) return std::nullopt;
        const Parcours p = parcourir_sans_echec(chemin_journal(dossier), {}, ancre->journal.lignes);
        if (!p.suite.mot_de_passe_le.empty()) return date_lisible(p.suite.mot_de_passe_le);
    } catch (...) {
        // No hint then.
    }
    return std::nullopt;
}

}  // namespace moteur::coffre
