#include "moteur/rapports/paquet_comptable.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/commun/saisies.h"
#include "moteur/documents/fermeture.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/plateforme/verrou.h"
#include "moteur/rapports/pdf.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace moteur::paquet_comptable {

namespace {

std::string nom_type(const std::string& type_doc) {
    if (type_doc == "note_credit") return "Note de crédit";
    if (type_doc == "soumission") return "Soumission";
    return "Facture";
}

std::string joindre(const std::vector<std::string>& noms) {
    std::string t;
    for (const std::string& n : noms) t += "\n• " + n;
    return t;
}

void avancer(const Progression& progression, const Avancement& a) {
    if (progression) progression(a);
}

// Tries to draw one PDF; the file is kept only when it is whole.
bool ecrire_un_pdf(const EcrirePdf& ecrire_pdf, bd::Connexion& conn, const DocumentPaquet& d, const fs::path& chemin) {
    try {
        ecrire_pdf(conn, d.id, chemin);
    } catch (...) {
        // Reported with the other missing files.
    }
    if (pdf::pdf_complet(chemin)) return true;
    std::error_code ec;
    fs::remove(chemin, ec);
    return false;
}

// The documents by file: two documents whose names give the same file are
// drawn one after the other in their order, the later replacing the earlier,
// never both at once.
std::vector<std::vector<std::size_t>> par_fichier(const std::vector<DocumentPaquet>& docs) {
    std::vector<std::vector<std::size_t>> groupes;
    std::map<std::string, std::size_t> groupe_du_fichier;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const auto [place, nouveau] = groupe_du_fichier.try_emplace(docs[i].fichier, groupes.size());
        if (nouveau) groupes.emplace_back();
        groupes[place->second].push_back(i);
    }
    return groupes;
}

// A document drawn, by its index, and whether its PDF is whole.
struct PdfDessine {
    std::size_t index;
    bool entier;
};

// The threads that draw the PDFs. Each opens its own read-only connection to
// the base (with its key), takes the next file not taken yet and hands each
// document back once drawn; the preparing thread collects them one by one as
// they come and announces each. A document is begun only while fewer than
// one per thread are begun and not yet announced: a cancel raised by an
// announcement therefore finds at most one PDF under way per thread, and no
// thread begins another. Leaving the scope stops the taking and waits for
// the PDFs under way, so no thread outlives the package and no PDF is left
// half written.
class Atelier {
public:
    Atelier(bd::Connexion& conn, const std::vector<DocumentPaquet>& docs, const fs::path& dossier_pdf,
            const EcrirePdf& ecrire_pdf, unsigned fils)
        : chemin_base_(conn.chemin()), cle_(conn.cle_hex()), docs_(docs), groupes_(par_fichier(docs)),
          dossier_pdf_(dossier_pdf), ecrire_pdf_(ecrire_pdf), places_(fils) {
        // Counted before any starts: a thread that ends at once leaves the
        // count right. If one cannot start, the pool is never used.
        actifs_ = fils;
        try {
            for (unsigned i = 0; i < fils; ++i) fils_.emplace_back([this] { travailler(); });
        } catch (...) {
            arreter();
            throw;
        }
    }
    ~Atelier() { arreter(); }
    Atelier(const Atelier&) = delete;
    Atelier& operator=(const Atelier&) = delete;

    // The next document drawn (whole or not), waiting for it.
    // Raises what kept every thread from working when none is left to draw it.
    PdfDessine suivant() {
        std::unique_lock verrou(mutex_);
        pret_.wait(verrou, [this] { return !finis_.empty() || actifs_ == 0; });
        if (finis_.empty()) {
            if (echec_) std::rethrow_exception(echec_);
            throw Erreur("Les PDF du paquet n'ont pas pu être dessinés.");
        }
        const PdfDessine fini = finis_.front();
        finis_.pop_front();
        return fini;
    }

    // The document last given by `suivant` has been announced without a
    // cancel: one more may be begun.
    void annonce() {
        const std::lock_guard verrou(mutex_);
        ++annonces_;
        place_.notify_one();
    }

private:
    fs::path chemin_de(std::size_t i) const { return dossier_pdf_ / fs::path(docs_[i].fichier); }

    // Waits for a place to begin one more document; false once stopped.
    bool prendre_place() {
        std::unique_lock verrou(mutex_);
        place_.wait(verrou, [this] { return arret_ || commences_ < annonces_ + places_; });
        if (arret_) return false;
        ++commences_;
        return true;
    }

    // A place taken when nothing was left to begin.
    void rendre_place() {
        const std::lock_guard verrou(mutex_);
        --commences_;
        place_.notify_one();
    }

    // Draws the documents of one file in their order, the first on the place
    // already taken; false when stopped before the last.
    bool dessiner_groupe(bd::Connexion& conn, std::size_t g) {
        for (std::size_t k = 0; k < groupes_[g].size(); ++k) {
            if (k > 0 && !prendre_place()) return false;
            const std::size_t i = groupes_[g][k];
            const bool ok = ecrire_un_pdf(ecrire_pdf_, conn, docs_[i], chemin_de(i));
            const std::lock_guard verrou(mutex_);
            finis_.push_back({i, ok});
            pret_.notify_one();
        }
        return true;
    }

    void travailler() {
        try {
            bd::Connexion conn = bd::connexion_consultation(chemin_base_, cle_);
            while (prendre_place()) {
                const std::size_t g = prochain_++;
                if (g >= groupes_.size()) {
                    rendre_place();
                    break;
                }
                if (!dessiner_groupe(conn, g)) break;
            }
        } catch (...) {
            const std::lock_guard verrou(mutex_);
            if (!echec_) echec_ = std::current_exception();
        }
        const std::lock_guard verrou(mutex_);
        --actifs_;
        pret_.notify_one();
    }

    void arreter() noexcept {
        {
            const std::lock_guard verrou(mutex_);
            arret_ = true;
        }
        place_.notify_all();
        for (std::thread& t : fils_) {
            if (t.joinable()) t.join();
        }
    }

    const fs::path chemin_base_;
    const std::optional<std::string> cle_;
    const std::vector<DocumentPaquet>& docs_;
    const std::vector<std::vector<std::size_t>> groupes_;
    const fs::path dossier_pdf_;
    const EcrirePdf& ecrire_pdf_;
    const std::size_t places_;

    std::atomic<std::size_t> prochain_{0};
    std::mutex mutex_;
    std::condition_variable pret_;
    std::condition_variable place_;
    std::deque<PdfDessine> finis_;
    std::size_t commences_ = 0;
    std::size_t annonces_ = 0;
    bool arret_ = false;
    unsigned actifs_ = 0;
    std::exception_ptr echec_;
    std::vector<std::thread> fils_;
};

unsigned nombre_de_fils(unsigned demande, std::size_t nb_docs) {
    const unsigned coeurs = std::max(1u, std::thread::hardware_concurrency());
    const auto voulus = static_cast<std::size_t>(demande == 0 ? coeurs : demande);
    return static_cast<unsigned>(std::min(voulus, nb_docs));
}

// What a run leaves under its own names when it stops half way: files being
// written ("<name>.<16 hexadecimal digits>.en_cours", with the rollback
// journal of a base copy and the workbook's rewritten numbers), and a
// read-me being written whole (".LISEZMOI.txt.XXXXXX").
bool fichier_en_cours(const std::string& nom) {
    static const std::regex en_cours(R"(.+\.[0-9a-f]{16}\.en_cours(-journal|\.nombres\.en_cours)?)");
    return std::regex_match(nom, en_cours) || plateforme::est_temporaire_de(nom, LISEZMOI);
}

}  // namespace

namespace detail {
std::function<void(std::string_view etape)> point_de_coupure;
}  // namespace detail

void retirer_restes(const fs::path& dossier_paquet) {
    for (const fs::path& d : {dossier_paquet, dossier_paquet / fs::path(SOUS_DOSSIER_PDF)}) {
        plateforme::retirer_restes(d / fs::path(LISEZMOI), fichier_en_cours);
    }
}

namespace {

void couper(std::string_view etape) {
    if (detail::point_de_coupure) detail::point_de_coupure(etape);
}

// One package's folders beside the others: the one in place, the one being
// made, the one made whole that waits to take the name, the one it replaces
// while the user's files are carried out of it, and what is left of that
// one once they are, on its way out. Hidden, they are never taken for
// packages.
struct Emplacements {
    fs::path paquet, chantier, pret, ancien, a_jeter;
};

Emplacements emplacements(const fs::path& paquet) {
    const fs::path d = paquet.parent_path();
    const std::string nom = paquet.filename().string();
    const auto cache = [&](const char* fin) { return d / fs::path("." + nom + fin); };
    return {paquet, cache(".en_cours"), cache(".pret"), cache(".ancien"), cache(".a_jeter")};
}

void supprimer_arbre(const fs::path& dossier) {
    std::error_code ec;
    fs::remove_all(dossier, ec);
    if (ec) throw ErreurFichier("Un ancien dossier du paquet n'a pas pu être retiré.", dossier);
}

void renommer(const fs::path& de, const fs::path& vers) {
    if (!plateforme::renommer_sans_ecraser(de, vers)) {
        throw ErreurFichier("Le dossier du paquet n'a pas pu prendre sa place.", vers);
    }
}

// The copy of the data a package's read-me names as its own.
std::optional<std::string> copie_nommee(const fs::path& lisezmoi) {
    std::string texte;
    try {
        texte = plateforme::lire_fichier_borne(lisezmoi, 1U << 20U);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    static const std::regex NOMMEE("• « (Donnees au [0-9_ -]+\\.db) » : une copie des données");
    std::smatch m;
    if (!std::regex_search(texte, m, NOMMEE)) return std::nullopt;
    return m[1].str();
}

// `source` copied as `cible`: a file with its bytes, rights and time, a
// link as a link, a folder with all it holds.
void copier_entree(const fs::path& source, const fs::path& cible) {
    const fs::file_status etat = fs::symlink_status(source);
    if (fs::is_symlink(etat)) {
        fs::copy_symlink(source, cible);
    } else if (fs::is_directory(etat)) {
        plateforme::copier_arbre(source, cible);
    } else if (fs::is_regular_file(etat)) {
        plateforme::copier_contenu(source, cible);
        fs::last_write_time(cible, fs::last_write_time(source));
    }
}

// Each entry of `de` but those named in `sauf` copied into `vers`, under a
// name free there.
void copier_sauf(const fs::path& de, const fs::path& vers, const std::set<std::string>& sauf) {
    std::error_code ec;
    for (fs::directory_iterator it(de, ec), fin; !ec && it != fin; it.increment(ec)) {
        const fs::path e = it->path();
        if (sauf.contains(e.filename().string())) continue;
        fs::path cible = vers / e.filename();
        for (int n = 2; plateforme::existe(cible); ++n) {
            cible = vers / fs::path(e.stem().string() + " (" + std::to_string(n) + ")" + e.extension().string());
        }
        copier_entree(e, cible);
    }
}

// Copies into the new package what the user keeps in the one it replaces:
// everything but what that package wrote itself (its read-me, its report,
// the copy its read-me names, the PDFs drawn again) and the program's own
// leftovers, which are removed. Until the new package is in place, the
// user's files stay in the old one too: a stop at any moment never leaves
// them out of the package under its name.
void copier_ce_qui_est_a_l_utilisateur(const fs::path& ancien, const fs::path& nouveau, const std::string& nom) {
    retirer_restes(ancien);
    std::set<std::string> a_nous{LISEZMOI, nom + " — Rapport.xlsx", SOUS_DOSSIER_PDF};
    if (const auto copie = copie_nommee(ancien / fs::path(LISEZMOI))) a_nous.insert(*copie);
    copier_sauf(ancien, nouveau, a_nous);
    std::set<std::string> redessines;
    std::error_code ec;
    for (fs::directory_iterator it(nouveau / fs::path(SOUS_DOSSIER_PDF), ec), fin; !ec && it != fin; it.increment(ec)) {
        redessines.insert(it->path().filename().string());
    }
    std::error_code ec_type;
    if (fs::is_directory(fs::symlink_status(ancien / fs::path(SOUS_DOSSIER_PDF), ec_type))) {
        copier_sauf(ancien / fs::path(SOUS_DOSSIER_PDF), nouveau / fs::path(SOUS_DOSSIER_PDF), redessines);
    }
}

// What stands at the package's own names is the program's: its folders are
// folders, its read-me, report, copy of the data and mark plain files.
// Anything else stops the package before anything is moved, and stays.
void exiger_les_notres(const Emplacements& e, const std::string& nom, const char* marque) {
    for (const fs::path& d : {e.paquet, e.chantier, e.pret, e.ancien, e.a_jeter}) {
        plateforme::exiger_dossier_ou_absent(d);
        plateforme::exiger_dossier_ou_absent(d / fs::path(SOUS_DOSSIER_PDF));
        const fs::path lisezmoi = d / fs::path(LISEZMOI);
        plateforme::exiger_ordinaire_ou_absent(lisezmoi);
        plateforme::exiger_ordinaire_ou_absent(d / fs::path(nom + " — Rapport.xlsx"));
        plateforme::exiger_ordinaire_ou_absent(d / fs::path(marque));
        if (const auto copie = copie_nommee(lisezmoi)) plateforme::exiger_ordinaire_ou_absent(d / fs::path(*copie));
    }
}

// Inside a package made whole until it is in place and the user's files
// of the one it replaced are carried into it: the new one is told from the
// old whatever names the two hold at a stop.
constexpr char MARQUE_NOUVEAU[] = ".paquet_en_attente";

bool nouveau(const fs::path& dossier) { return plateforme::existe(dossier / fs::path(MARQUE_NOUVEAU)); }

// Puts the package waiting in `pret` in place, the one there aside as
// `ancien`: in one step where the file system allows, so that the package's
// name is never missing.
void mettre_en_place(const Emplacements& e) {
    if (!plateforme::existe(e.paquet)) {
        renommer(e.pret, e.paquet);
    } else if (plateforme::echanger(e.pret, e.paquet)) {
        couper("remplacement:échangés");
        renommer(e.pret, e.ancien);
    } else {
        renommer(e.paquet, e.ancien);
        couper("remplacement:ancien de côté");
        renommer(e.pret, e.paquet);
    }
    couper("remplacement:nouveau en place");
}

// Brings the package's folders to one state: the package made whole last
// in place, with the files the user kept in the one it replaced. Each step
// can be stopped and taken again, so a run stopped anywhere is finished by
// the next one, and the package in place is always whole, old or new.
void achever_remplacement(const Emplacements& e) {
    supprimer_arbre(e.chantier);
    supprimer_arbre(e.a_jeter);
    if (plateforme::existe(e.pret)) {
        if (nouveau(e.pret)) {
            mettre_en_place(e);
        } else {
            // Stopped right after the exchange: the old one, under the
            // waiting name.
            renommer(e.pret, e.ancien);
        }
    }
    if (plateforme::existe(e.ancien) && !plateforme::existe(e.paquet)) renommer(e.ancien, e.paquet);
    if (plateforme::existe(e.ancien)) {
        // The user's files are in the new one already; under another name
        // first, a stop half way through its removal never leaves a copy of
        // the data looking like one of the user's, without the read-me that
        // names it.
        renommer(e.ancien, e.a_jeter);
        couper("remplacement:ancien à jeter");
        supprimer_arbre(e.a_jeter);
    }
    if (nouveau(e.paquet)) {
        std::error_code ec;
        fs::remove(e.paquet / fs::path(MARQUE_NOUVEAU), ec);
        if (ec) throw ErreurFichier("Le paquet n'a pas pu être achevé.", e.paquet);
    }
    if (plateforme::existe(e.paquet.parent_path())) plateforme::synchroniser(e.paquet.parent_path());
}

// The folder being made goes with a run that stops short (a cancel, a
// failure), once its drawing threads are done: it never stands for a package.
class Chantier {
public:
    explicit Chantier(fs::path dossier) : dossier_(std::move(dossier)) {}
    ~Chantier() {
        if (dossier_.empty()) return;
        std::error_code ec;
        fs::remove_all(dossier_, ec);
    }
    Chantier(const Chantier&) = delete;
    Chantier& operator=(const Chantier&) = delete;
    void livre() { dossier_.clear(); }

private:
    fs::path dossier_;
};

// `chemin` under the package's own name once it is in place.
fs::path en_place(const fs::path& chemin, const Emplacements& e) {
    return e.paquet / chemin.lexically_relative(e.chantier);
}

}  // namespace

bool existe(bd::Connexion& conn, const std::string& du, const std::string& au) {
    const Emplacements e = emplacements(dossier(conn, du, au));
    return plateforme::existe(e.paquet) || plateforme::existe(e.pret) || plateforme::existe(e.ancien);
}

PaquetIncomplet::PaquetIncomplet(std::vector<std::string> manquants, PanneDisque panne)
    : Erreur(panne == PanneDisque::aucune
                 ? "Le paquet est incomplet : ces fichiers manquent." + joindre(manquants)
                 : "Le paquet est incomplet : " + plateforme::cause_en_francais(panne) + ". Ces fichiers manquent :" +
                       joindre(manquants)),
      manquants_(std::move(manquants)) {}

std::string nom_fichier_pdf(const std::string& type_doc, const std::string& numero) {
    return noms_fichiers::nom_pdf_document(nom_type(type_doc), numero, false, false);
}

std::vector<DocumentPaquet> documents(bd::Connexion& conn, const std::string& du, const std::string& au) {
    std::vector<DocumentPaquet> docs;
    conn.pour_chaque("SELECT id, type_doc, numero FROM facture WHERE statut IN ('emise','payee','annulee') "
                     "AND type_doc IN ('facture','note_credit') AND date_emission BETWEEN ? AND ? "
                     "ORDER BY sequence",
                     {du, au}, [&](const bd::Ligne& l) {
                         DocumentPaquet d{l[0].entier(), l[1].texte(), l[2].texte(), {}};
                         d.fichier = nom_fichier_pdf(d.type_doc, d.numero);
                         docs.push_back(std::move(d));
                     });
    return docs;
}

namespace {

// In the company's own folder of the place, told by its mark: never in
// another company's of the same name, nor through a link.
fs::path fermetures_de(bd::Connexion& conn) {
    return sauvegarde::dossier_entreprise(conn, sauvegarde::lire_reglages(conn).premier_endroit()) / fs::path(FERMETURES);
}

}  // namespace

fs::path dossier_fermetures(bd::Connexion& conn) { return fermetures_de(conn); }

fs::path dossier(bd::Connexion& conn, const std::string& du, const std::string& au) {
    const std::string entreprise = sauvegarde::_nom_dossier_entreprise(conn);
    return fermetures_de(conn) / fs::path(fermeture::nom_paquet(entreprise, du, au));
}

namespace {

// Which part of the period the return covers, when not all of it.
std::string paragraphe_regimes(const rapport::RegimesPeriode& regimes, bool notes_declarees) {
    if (!regimes.partielle()) return {};
    if (regimes.aucune_declaree() && notes_declarees) {
        return "Taxes : l'entreprise n'était pas inscrite aux taxes durant cette période (petit fournisseur) — sa "
               "déclaration TPS-TVQ ne porte que sur les notes de crédit de factures datées d'une partie inscrite "
               "(voir l'onglet Taxes). Les taxes payées sur les dépenses ne se récupèrent pas : elles font partie de "
               "leur coût.\n\n";
    }
    if (regimes.aucune_declaree()) {
        return "Taxes : l'entreprise n'était pas inscrite aux taxes durant cette période (petit fournisseur) — "
               "aucune déclaration TPS-TVQ. Les taxes payées sur les dépenses ne se récupèrent pas : elles font "
               "partie de leur coût.\n\n";
    }
    return "Taxes : l'entreprise était inscrite aux taxes " + regimes.dates(true) + " seulement. L'onglet Taxes "
           "donne la déclaration TPS-TVQ de cette partie; les ventes et les dépenses de la partie non inscrite (" +
           regimes.dates(false) + ") y sont montrées à part, hors déclaration, et les taxes payées sur ces dépenses "
           "font partie de leur coût.\n\n";
}

}  // namespace

std::string texte_lisezmoi(const std::string& nom_paquet, const std::string& jour, bool annee_fermee,
                           const std::string& nom_copie, const rapport::RegimesPeriode& regimes,
                           bool notes_declarees) {
    const auto nb_caracteres = QString::fromStdString(nom_paquet).size();
    const std::string tirets(static_cast<std::size_t>(std::min<qsizetype>(nb_caracteres, 70)), '=');
    const std::string etat =
        annee_fermee
            ? "L'année correspondante est FERMÉE dans Zelo : plus rien ne s'y ajoute ni ne s'y modifie. Si une "
              "correction devient nécessaire (un reçu arrivé en retard), l'année peut être ROUVERTE dans le "
              "logiciel (Rapports → Années fermées…) — chaque réouverture est consignée au journal, de façon "
              "permanente. Si cela arrive après la remise de ce paquet, prévenez votre comptable."
            : "Cette période n'est pas une année fermée dans Zelo : ce paquet montre les données telles qu'elles "
              "étaient le " + jour + ", et elles peuvent encore changer.";
    return nom_paquet + "\n" + tirets + "\n\nContenu du paquet :\n• « " + nom_paquet +
           " — Rapport.xlsx » : Sommaire, Factures, Dépenses, Taxes (chiffres case par case TPS-TVQ), État des "
           "résultats et Inventaire (photo du moment) — TPS et TVQ toujours détaillées.\n"
           "• « Factures PDF » : chaque document émis de la période, tel que remis au client.\n"
           "• « " + (nom_copie.empty() ? "Donnees au " + jour + ".db" : nom_copie) +
           " » : une copie des données au moment du paquet.\n\n" + paragraphe_regimes(regimes, notes_declarees) + etat +
           "\n\nPréparé par Zelo le " + jour +
           " — à titre informatif; vos reçus et votre comptable demeurent la référence.\n";
}

Paquet preparer(bd::Connexion& conn, const std::string& du, const std::string& au, const EcrirePdf& ecrire_pdf,
                const Progression& progression, std::optional<QDate> aujourdhui, unsigned fils) {
    // Only the run that holds the company writes its package: refused
    // before any folder of it is made.
    conn.exiger_ecriture();
    saisies::periode(du, au);
    const std::string jour = (aujourdhui ? *aujourdhui : horloge::aujourdhui()).toString(Qt::ISODate).toStdString();
    const Emplacements lieux = emplacements(dossier(conn, du, au));
    const std::string nom = lieux.paquet.filename().string();
    // Everything is written here first; the package takes its name whole.
    const fs::path chantier = lieux.chantier;
    const fs::path dossier_pdf = chantier / fs::path(SOUS_DOSSIER_PDF);
    // Never in another computer's folders (a company restored here).
    sauvegarde::exiger_premier_endroit(sauvegarde::lire_reglages(conn).premier_endroit());
    // One package of the company at a time: another run would take this
    // one's folders for leftovers.
    const fs::path fermetures = lieux.paquet.parent_path();
    plateforme::creer_dossier_prive(fermetures);
    const std::optional<plateforme::VerrouDossier> verrou = plateforme::VerrouDossier::prendre(fermetures);
    if (!verrou) throw PaquetEnCours();
    exiger_les_notres(lieux, nom, MARQUE_NOUVEAU);
    // A run after one that stopped half way starts from a package in place,
    // whole, and no folder of its making.
    achever_remplacement(lieux);
    Chantier en_cours(chantier);
    plateforme::creer_dossier_prive(dossier_pdf);
    plateforme::ecrire_fichier_atomique(chantier / fs::path(MARQUE_NOUVEAU), {});
    // The drawing threads read through their own connections: what this one
    // holds is committed first.
    conn.commit();

    const std::vector<DocumentPaquet> docs = documents(conn, du, au);
    const int n_docs = static_cast<int>(docs.size());
    Avancement a{Avancement::Etape::Classeur, 0, n_docs + 2, 0, n_docs, {}};
    std::vector<bool> reussis(docs.size(), false);
    Paquet p;
    {
        // The PDFs are begun first: the workbook is written meanwhile.
        Atelier atelier(conn, docs, dossier_pdf, ecrire_pdf, nombre_de_fils(fils, docs.size()));
        avancer(progression, a);
        p.classeur = rapport_xlsx::generer(conn, du, au, chantier, {rapport_xlsx::TOUS.begin(), rapport_xlsx::TOUS.end()},
                                           nom + " — Rapport.xlsx");
        a.etape = Avancement::Etape::Pdf;
        for (a.n = 1; a.n <= n_docs; ++a.n) {
            const auto [i, entier] = atelier.suivant();
            reussis[i] = entier;
            a.valeur = 1 + a.n;
            a.numero = docs[i].numero;
            avancer(progression, a);
            atelier.annonce();
        }
    }
    std::vector<std::string> manquants;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        if (reussis[i]) {
            p.pdfs.push_back(dossier_pdf / fs::path(docs[i].fichier));
        } else {
            manquants.push_back(std::string(SOUS_DOSSIER_PDF) + "/" + docs[i].fichier);
        }
    }
    const std::string nom_copie = "Donnees au " + jour + ".db";
    if (!manquants.empty()) {
        manquants.push_back(nom_copie);
        manquants.push_back(LISEZMOI);
        // An incomplete package never takes the place of one in place.
        throw PaquetIncomplet(std::move(manquants), plateforme::constater_panne(chantier));
    }

    a.etape = Avancement::Etape::Copie;
    a.valeur = n_docs + 1;
    avancer(progression, a);
    conn.commit();
    p.copie = bd::sauvegarder(conn, chantier / fs::path(nom_copie));

    a.etape = Avancement::Etape::Lisezmoi;
    avancer(progression, a);
    p.lisezmoi = chantier / fs::path(LISEZMOI);
    const rapport::Totaux t = rapport::_totaux(conn, du, au);
    plateforme::ecrire_fichier_atomique(
        p.lisezmoi, "\xEF\xBB\xBF" + texte_lisezmoi(nom, jour, fermeture::est_exercice_ferme(conn, du, au),
                                             p.copie.filename().string(), t.regimes, !t.rien_a_declarer()),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    if (plateforme::existe(lieux.paquet)) copier_ce_qui_est_a_l_utilisateur(lieux.paquet, chantier, nom);
    plateforme::synchroniser(chantier);
    // Whole: it waits under a name of its own, then takes the package's.
    renommer(chantier, lieux.pret);
    en_cours.livre();
    couper("remplacement:nouveau prêt");
    // The disk refusing what is left to tidy once the new package stands
    // under its name (its mark says so until the very end), the former one
    // on its way out: that waits for the next run. The package is made, and
    // said so.
    const auto si_pas_en_place = [&] {
        if (!nouveau(lieux.paquet)) throw;
    };
    try {
        achever_remplacement(lieux);
    } catch (const ErreurFichier&) {
        si_pas_en_place();
    } catch (const fs::filesystem_error&) {
        si_pas_en_place();
    }

    p.dossier = lieux.paquet;
    p.classeur = en_place(p.classeur, lieux);
    for (fs::path& pdf : p.pdfs) pdf = en_place(pdf, lieux);
    p.copie = en_place(p.copie, lieux);
    p.lisezmoi = en_place(p.lisezmoi, lieux);

    a.etape = Avancement::Etape::Fini;
    a.valeur = n_docs + 2;
    avancer(progression, a);
    return p;
}

}  // namespace moteur::paquet_comptable
