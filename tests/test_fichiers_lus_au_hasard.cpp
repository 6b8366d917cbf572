// Every file the start-up and the restore read but did not write this run,
// mutated at random with fixed seeds, one to three at once: the vault file
// and its access journal, the lock another computer writes in the shared
// folder, a stopped restore's mark, the settings stored in the base, this
// computer's memory of the locks it saw, the base and its rollback journal
// or write-ahead log, and, on the USB key, the newest backup, the vault file
// and the settings snapshot kept with it. Mutations: JSON nested around the
// reader's limit and far past it, members of another type, huge strings
// within the file's bound, the text cut at any length, bytes changed, the
// file emptied, foreign SQL objects planted (trigger, view, index), the
// schema version or the program's version mark set newer, to 0 or older.
// Through the real start-up, the base in place, or through the welcome's
// restore door when there is none, answered as a careful user would (the
// password typed, the update accepted, another copy taken when one is
// offered: the newest first, then the oldest, which is sound). Each time: no
// crash and no unforeseen error, every word shown a French sentence of ours,
// nothing of the user's lost (the model below says which files the program
// may rewrite), and a way left to start.
//
// The suite runs a few seeds; ZELO_FICHIERS_GRAINES runs others ("N": seeds
// 1 to N, "A-B": seeds A to B), ZELO_FICHIERS_RECIT=1 prints each case.

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/demarrage/dialogue_bienvenue.h"

#include "support/compagnie_et_copie.h"
#include "support/demandes_tolerantes.h"
#include "support/graines.h"
#include "support/mutateur_json.h"
#include "support/phrases.h"

#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre_fichier.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/restauration.h"
#include "moteur/securite/sauvegarde.h"

#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

const QString CONSULTER = QStringLiteral("👁 Ouvrir en consultation");

// ---------------------------------------------------------------- the files

enum class Cible {
    coffre,
    journal_acces,
    verrou,
    marque,
    reglage,
    memoire_verrous,
    base,
    journal_base,
    wal_base,
    copie,
    coffre_de_copie,
    instantane
};

const char* nom_de(Cible c) {
    switch (c) {
    case Cible::coffre: return "coffre";
    case Cible::journal_acces: return "journal d'accès";
    case Cible::verrou: return "verrou d'autrui";
    case Cible::marque: return "marque de restauration";
    case Cible::reglage: return "réglage";
    case Cible::memoire_verrous: return "mémoire des verrous";
    case Cible::base: return "base";
    case Cible::journal_base: return "journal de la base";
    case Cible::wal_base: return "wal de la base";
    case Cible::copie: return "copie";
    case Cible::coffre_de_copie: return "coffre de la copie";
    case Cible::instantane: return "instantané de la copie";
    }
    return "?";
}

// The model of what a start may change, written here from what the user
// relies on and sharing nothing with the program: the user's files stay
// byte for byte; the program's own records (the lock, a restore's mark, the
// memory of locks, the records of copies, this computer's settings) may be
// rewritten; the access journal only grows; the base, its journals and the
// vault file change only when the start opened the company in place, and a
// base replaced by a restore is kept, byte for byte, among the kept files.
enum class Droit { intact, croissant, libre, base_gardee };

struct Issue {
    bool fenetre = false;
    bool restauree = false;  // a copy was put in place
    bool reprise_offerte = false;
    std::vector<QString> dits;
};

Droit droit(const std::string& rel, const Issue& issue) {
    const auto dans = [&](const std::string& debut) { return rel.rfind(debut, 0) == 0; };
    const std::string nom = fs::path(rel).filename().string();
    if (dans("appdata/") || nom == registre_copies::NOM_REGISTRE) return Droit::libre;
    if (!dans("societe/") || dans("societe/" + std::string(chemins::NOM_SAUVEGARDES_INTERNES) + "/")) {
        return Droit::intact;
    }
    // SQLite's own record of a write under way: played back or set aside by
    // whatever opens the base.
    if (nom == poste::NOM_VERROU || nom == "donnees.db.restauration_en_cours" || nom == "donnees.db-journal" ||
        nom == "donnees.db-wal" || nom == "donnees.db-shm") {
        return Droit::libre;
    }
    const bool base = nom == "donnees.db";
    if (issue.restauree) return base ? Droit::base_gardee : Droit::libre;
    if (base || nom == coffre::NOM_COFFRE) return issue.fenetre ? Droit::libre : Droit::intact;
    if (nom == coffre::NOM_JOURNAL) return Droit::croissant;
    return Droit::intact;
}

using Fichiers = std::map<std::string, std::string>;

Fichiers releve(const fs::path& racine) {
    Fichiers r;
    for (const auto& e : fs::recursive_directory_iterator(racine)) {
        const std::string rel = fs::relative(e.path(), racine).generic_string();
        if (rel.rfind("modele", 0) == 0 || !e.is_regular_file()) continue;
        r[rel] = test::lire_fichier(e.path());
    }
    return r;
}

// ---------------------------------------------------------------- mutations

struct Hasard {
    std::mt19937_64 g;
    explicit Hasard(std::uint64_t graine) : g(graine) {}
    std::size_t sous(std::size_t n) { return static_cast<std::size_t>(g() % n); }
};

// Bytes as a damaged disk or a careless tool leaves them.
std::string abimer_octets(Hasard& h, std::string texte, std::string& recit) {
    switch (h.sous(4)) {
    case 0: recit += " vidé"; return {};
    case 1: {
        const std::size_t n = h.sous(texte.size() + 1);
        recit += " coupé à " + std::to_string(n);
        return texte.substr(0, n);
    }
    case 2: {
        const std::size_t n = 1 + h.sous(8);
        recit += " " + std::to_string(n) + " octet(s) changé(s)";
        for (std::size_t k = 0; k < n && !texte.empty(); ++k) texte[h.sous(texte.size())] = static_cast<char>(h.g() % 256);
        return texte;
    }
    default: {
        const std::size_t n = 1 + h.sous(256 * 1024);
        recit += " " + std::to_string(n) + " octets ajoutés";
        for (std::size_t k = 0; k < n; ++k) texte += static_cast<char>(h.g() % 256);
        return texte;
    }
    }
}

// A JSON text mutated in its tree, or in its bytes.
std::string muter_json(Hasard& h, const std::string& texte, std::size_t borne, std::string& recit) {
    if (h.sous(3) == 0) return abimer_octets(h, texte, recit);
    recit += " JSON muté";
    test::Mutateur m(h.g, FormeJson{}, borne);
    return m.muter(texte);
}

// SQL another tool would run on a base: foreign objects, another version.
std::vector<std::string> sql_etranger(Hasard& h, std::string& recit) {
    std::vector<std::string> sql;
    switch (h.sous(7)) {
    case 0:
        recit += " déclencheur planté";
        sql.push_back("CREATE TRIGGER pirate AFTER INSERT ON client BEGIN DELETE FROM facture; END");
        break;
    case 1:
        recit += " vue plantée";
        sql.push_back("CREATE VIEW pirate AS SELECT * FROM facture");
        break;
    case 2:
        recit += " index planté";
        sql.push_back("CREATE INDEX pirate ON client (nom || 'x')");
        break;
    case 3:
        recit += " version 0";
        sql.push_back("PRAGMA user_version = 0");
        break;
    case 4: {
        const int v = static_cast<int>(migrations_moteur::version_max()) + 1 + static_cast<int>(h.sous(20));
        recit += " version " + std::to_string(v);
        sql.push_back("PRAGMA user_version = " + std::to_string(v));
        break;
    }
    case 5: {
        const int v = 1 + static_cast<int>(h.sous(static_cast<std::size_t>(migrations_moteur::version_max() - 1)));
        recit += " version " + std::to_string(v);
        sql.push_back("PRAGMA user_version = " + std::to_string(v));
        break;
    }
    default: {
        const char* const MARQUES[] = {"\"99.0.0\"", "\"0.0.1\"", "0", "\"\"", "null"};
        const std::string m = MARQUES[h.sous(std::size(MARQUES))];
        recit += " marque de version " + m;
        sql.push_back("UPDATE config SET valeur = '" + m + "' WHERE cle = '" + demarrage::CLE_VERSION_APP + "'");
        break;
    }
    }
    return sql;
}

// ---------------------------------------------------------------- the user

// Questions answered as a careful user would: another copy taken where it is
// offered (twice at most: the newest, then the oldest), else a consultation
// or "Fermer"; the update accepted; the password typed; the welcome's restore
// door taken. Every word shown is kept.
class Utilisateur : public app::Demandes {
public:
    Utilisateur(fs::path usb, QString mdp) : usb_(std::move(usb)), mdp_(std::move(mdp)) { app::installer_demandes(this); }
    ~Utilisateur() override { app::reinitialiser_demandes(); }
    Utilisateur(const Utilisateur&) = delete;
    Utilisateur& operator=(const Utilisateur&) = delete;

    int boite(const app::Boite& b) override {
        boites.push_back(b);
        if (b.titre == QStringLiteral("Restauré ✅")) restauree = true;
        if (const int i = b.position(test::REPRENDRE); i >= 0) {
            reprise_offerte = true;
            if (reprises_ < 2) {
                ++reprises_;
                return i;
            }
        }
        for (const QString& t : {CONSULTER, QStringLiteral("Fermer")}) {
            if (const int i = b.position(t); i >= 0) return i;
        }
        return b.bouton_echappement();
    }
    QString dossier(QWidget*, const QString&, const QString&) override { return QString::fromStdString(usb_.string()); }
    QString fichier_a_ouvrir(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString fichier_a_enregistrer(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saisir_texte(QWidget*, const QString&, const QString&, const QString&,
                                        QLineEdit::EchoMode) override {
        return std::nullopt;
    }
    std::optional<QString> saisir_texte_multiligne(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> choisir_element(QWidget*, const QString&, const QString&, const QStringList& elements, int,
                                           bool) override {
        if (elements.isEmpty()) return std::nullopt;
        return choix_++ == 0 ? elements.front() : elements.back();
    }
    bool imprimer(QWidget*, QPrinter&) override { return false; }
    bool ouvrir_url(const QUrl&) override { return true; }
    bool lancer_programme(const QString&, const QStringList&) override { return true; }
    int executer(QDialog& d) override {
        if (const auto r = test::mettre_a_jour_ou_deverrouiller(d, mdp_, refus)) return *r;
        if (auto* w = dynamic_cast<app::demarrage::DialogueBienvenue*>(&d)) {
            reprise_offerte = true;
            for (int essai = 0; essai < 2 && w->result() != QDialog::Accepted; ++essai) w->b_restaurer->click();
            if (w->result() == QDialog::Accepted) restauree = true;
            return w->result();
        }
        autres.push_back(d.objectName());
        return QDialog::Rejected;
    }

    std::vector<app::Boite> boites;
    std::vector<QString> refus;
    std::vector<QString> autres;  // the other dialogs met, refused
    bool restauree = false;
    bool reprise_offerte = false;

private:
    fs::path usb_;
    QString mdp_;
    int reprises_ = 0;
    int choix_ = 0;
};

// ---------------------------------------------------------------- the oracle

class FichiersLusAuHasard : public test::CompagnieEtCopie {
protected:
    static constexpr const char* DOSSIERS[] = {"societe", "usb", "appdata", "home"};

    fs::path modele(bool chiffree) const { return chemin(chiffree ? "modele_chiffre" : "modele_clair"); }
    fs::path donnees_usb() const { return usb() / "Bouleau/Donnees"; }
    fs::path configuration_usb() const { return usb() / "Bouleau/Configuration"; }
    fs::path copie_recente() const { return donnees_usb() / "donnees_2026-03-14_100000.db"; }

    // The company with its invoice, plain or under its vault, a backup of it
    // on 1 March and another on 14 March on the USB key, this computer's
    // memory of another's lock: kept aside, each case starts from it.
    void preparer_modele(bool chiffree) {
        for (const char* d : DOSSIERS) fs::remove_all(chemin(d));
        moteur::horloge::fixer(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        cle_ = compagnie_facturee(chiffree);
        for (const QDate jour : {QDate(2026, 3, 1), QDate(2026, 3, 14)}) {
            moteur::horloge::fixer(QDateTime(jour, QTime(10, 0)));
            if (cle_) bd::CLE_SESSION.definir(*cle_);
            bd::Connexion c = bd::connexion(bd(), false, cle_);
            (void)sauvegarde::sauvegarder_tout(c, usb());
            bd::CLE_SESSION.effacer();
        }
        ASSERT_TRUE(fs::exists(copie_recente()));
        verrou_d_autrui(0);
        {
            Utilisateur u(usb(), QString::fromUtf8(MDP));
            (void)lancer();
        }
        bd::CLE_SESSION.effacer();
        fs::remove(verrou());
        vu = {};
        fs::create_directories(modele(chiffree));
        // A consultation makes no folder: what the start left is kept as it is.
        for (const char* d : DOSSIERS) {
            if (fs::exists(chemin(d))) fs::copy(chemin(d), modele(chiffree) / d, fs::copy_options::recursive);
        }
        if (chiffree) maitre_ = cle_;
    }

    void remettre(bool chiffree) {
        bd::CLE_SESSION.effacer();
        for (const char* d : DOSSIERS) {
            fs::remove_all(chemin(d));
            if (fs::exists(modele(chiffree) / d)) fs::copy(modele(chiffree) / d, chemin(d), fs::copy_options::recursive);
        }
        test::reinitialiser_etat_processus();
        moteur::horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        chemins::definir_dossier_donnees(dossier());
        vu = {};
    }

    fs::path fichier(Cible c) const {
        switch (c) {
        case Cible::coffre: return dossier() / coffre::NOM_COFFRE;
        case Cible::journal_acces: return dossier() / coffre::NOM_JOURNAL;
        case Cible::verrou: return verrou();
        case Cible::marque: return restauration::chemin_marque(bd());
        case Cible::memoire_verrous: return plateforme::dossier_appdata_local() / chemins::NOM_APP / "verrous_observes.json";
        case Cible::base:
        case Cible::reglage: return bd();
        case Cible::journal_base: return dossier() / "donnees.db-journal";
        case Cible::wal_base: return dossier() / "donnees.db-wal";
        case Cible::copie: return copie_recente();
        case Cible::coffre_de_copie: return configuration_usb() / coffre::NOM_COFFRE;
        case Cible::instantane: return configuration_usb() / "configuration_2026-03-14_100000.json";
        }
        return {};
    }

    // A lock of another computer, seen `minutes` ago.
    static std::string verrou_ecrit(int minutes) {
        const QDateTime vu = moteur::horloge::maintenant().addSecs(-60 * minutes);
        return json_texte(Json{{"poste", "AUTRE-PC"},
                               {"session", "quelquun"},
                               {"systeme", "Windows 11"},
                               {"depuis", vu.toString("yyyy-MM-dd HH:mm").toStdString()},
                               {"vu", vu.toString("yyyy-MM-ddTHH:mm:ss").toStdString()}});
    }
    static std::string marque_ecrite(Hasard& h) {
        const char* const ETAPES[] = {"annuler", "poser", "terminer", "x"};
        return json_texte(Json{{"etape", ETAPES[h.sous(std::size(ETAPES))]},
                               {"fichiers", Json::array({Json{{"nom", "donnees.db-journal"}, {"remplace", false}, {"ancien", false}},
                                                         Json{{"nom", "donnees.db"}, {"remplace", h.sous(2) == 0}, {"ancien", true}}})}});
    }
    // A rollback journal SQLite left beside the company's base, as a write
    // stopped midway leaves it.
    std::string journal_chaud(bool chiffree) {
        const fs::path travail = chemin("travail/chaud.db");
        fs::create_directories(travail.parent_path());
        fs::copy_file(modele(chiffree) / "societe/donnees.db", travail, fs::copy_options::overwrite_existing);
        std::string journal;
        {
            bd::Connexion c = cle_ ? bd::connexion_chiffree(travail, *cle_) : bd::Connexion::ouvrir(travail, false);
            // Left without its commit: the connection rolls back as it closes.
            c.executer("UPDATE client SET nom = nom || 'x'");
            c.executer("UPDATE facture SET client_id = client_id");
            const fs::path j = fs::path(travail.string() + "-journal");
            if (fs::exists(j)) journal = test::lire_fichier(j);
        }
        fs::remove(travail);
        return journal;
    }

    // Runs SQL on a base, plain or under the vault, as another tool would.
    void retoucher_base(const fs::path& base, const std::vector<std::string>& sql, const std::optional<std::string>& cle) {
        try {
            bd::Connexion c = cle ? bd::connexion_chiffree(base, *cle) : bd::Connexion::ouvrir(base, false);
            for (const std::string& s : sql) c.script(s);
        } catch (const std::exception&) {
            // A base another mutation already damaged takes no SQL.
        }
    }

    // Mutates `c` in place; what was done goes to `recit`.
    void muter(Hasard& h, Cible c, std::string& recit) {
        recit += std::string("[") + nom_de(c) + ":";
        const fs::path f = fichier(c);
        switch (c) {
        case Cible::verrou:
            test::ecrire_fichier(f, muter_json(h, verrou_ecrit(h.sous(2) ? 0 : 600), 64 * 1024, recit));
            break;
        case Cible::marque: {
            const std::string bien = marque_ecrite(h);
            const bool intacte = h.sous(4) == 0;
            if (intacte) recit += " bien formée";
            test::ecrire_fichier(f, intacte ? bien : muter_json(h, bien, 64 * 1024, recit));
            break;
        }
        case Cible::reglage: {
            std::vector<std::pair<std::string, std::string>> reglages;
            try {
                bd::Connexion b = bd::connexion(f, true, cle_);
                b.pour_chaque("SELECT cle, valeur FROM config", {},
                              [&](const bd::Ligne& l) { reglages.emplace_back(l[0].texte(), l[1].texte()); });
            } catch (const std::exception&) {
                // A base another mutation already damaged holds no setting to read.
            }
            if (reglages.empty()) {
                recit += " base illisible]";
                return;
            }
            const auto& [cle, valeur] = reglages[h.sous(reglages.size())];
            recit += " " + cle;
            std::string origine = valeur;
            try {
                if (!json_lire(valeur).is_structured()) origine = json_texte(Json{{"valeur", json_lire(valeur)}});
            } catch (const Json::exception&) {
                origine = "{}";
            }
            const std::string mute = muter_json(h, origine, 1024 * 1024, recit);
            bd::Connexion b = bd::connexion(f, false, cle_);
            b.executer("UPDATE config SET valeur = ? WHERE cle = ?", {mute, cle});
            b.commit();
            break;
        }
        case Cible::base:
        case Cible::copie:
            if (h.sous(2) == 0) retoucher_base(f, sql_etranger(h, recit), cle_);
            else test::ecrire_fichier(f, abimer_octets(h, test::lire_fichier(f), recit));
            break;
        case Cible::journal_base:
        case Cible::wal_base: {
            const std::string chaud = journal_chaud(cle_.has_value());
            recit += chaud.empty() ? " sans journal" : "";
            test::ecrire_fichier(f, h.sous(3) == 0 ? chaud : abimer_octets(h, chaud, recit));
            break;
        }
        case Cible::journal_acces: {
            std::string texte = plateforme::existe(f) ? test::lire_fichier(f) : std::string();
            test::ecrire_fichier(f, abimer_octets(h, texte, recit));
            break;
        }
        case Cible::coffre:
        case Cible::memoire_verrous:
        case Cible::coffre_de_copie:
        case Cible::instantane:
            if (!plateforme::existe(f)) {
                recit += " absent";
                break;
            }
            test::ecrire_fichier(f, muter_json(h, test::lire_fichier(f), c == Cible::instantane ? 4u << 20 : 1024 * 1024, recit));
            break;
        }
        recit += "]";
    }

    Issue demarrer() {
        Issue r;
        Utilisateur u(usb(), QString::fromUtf8(MDP));
        try {
            (void)lancer([&r](app::FenetrePrincipale& f) {
                r.fenetre = true;
                f.show();
                QCoreApplication::processEvents();
                f.rafraichir();
                f.close();
                return 42;
            });
        } catch (const std::exception& e) {
            ADD_FAILURE() << "le démarrage s'arrête : " << QString::fromUtf8(e.what()).left(300).toStdString();
        }
        bd::CLE_SESSION.effacer();
        qApp->setProperty("lecture_seule", QVariant());
        r.restauree = u.restauree;
        r.reprise_offerte = u.reprise_offerte;
        for (const app::Boite& b : u.boites) {
            EXPECT_NE(b.titre, QStringLiteral("Zelo — pépin imprévu")) << b.texte.left(300).toStdString();
            r.dits.push_back(b.texte);
        }
        r.dits.insert(r.dits.end(), u.refus.begin(), u.refus.end());
        for (const QString& t : r.dits) EXPECT_TRUE(test::phrase_francaise(t)) << t.left(300).toStdString();
        // An emptied base holds no company: the welcome comes, and a user
        // who sets one up from nothing meets its agreement first.
        for (const QString& d : u.autres) {
            if (d == QStringLiteral("cluf")) r.dits.push_back(d);
            else ADD_FAILURE() << "dialogue imprévu : " << d.toStdString();
        }
        if (!r.fenetre) {
            EXPECT_FALSE(r.dits.empty()) << "arrêt sans un mot";
        }
        return r;
    }

    // Nothing of the user's lost, by the model.
    void comparer(const Fichiers& avant, const Fichiers& apres, const Issue& issue) {
        for (const auto& [rel, octets] : avant) {
            // An empty file held nothing of the user's.
            if (octets.empty()) continue;
            const auto a = apres.find(rel);
            switch (droit(rel, issue)) {
            case Droit::libre: break;
            case Droit::intact:
                EXPECT_TRUE(a != apres.end() && a->second == octets) << rel << (a == apres.end() ? " disparu" : " changé");
                break;
            case Droit::croissant:
                EXPECT_TRUE(a != apres.end() && a->second.rfind(octets, 0) == 0) << rel << " réécrit";
                break;
            case Droit::base_gardee: {
                const bool gardee = std::any_of(apres.begin(), apres.end(), [&](const auto& f) {
                    return f.first.find(demarrage::PREFIXE_REMPLACEE) != std::string::npos && f.second == octets;
                });
                EXPECT_TRUE(gardee) << rel << " remplacé sans être gardé";
                break;
            }
            }
        }
    }

    void un_cas(unsigned graine) {
        Hasard h(graine);
        const bool chiffree = h.sous(3) == 0;
        const bool bienvenue = h.sous(4) == 0;
        remettre(chiffree);
        std::vector<Cible> possibles{Cible::verrou, Cible::marque, Cible::copie, Cible::instantane};
        if (chiffree) possibles.push_back(Cible::coffre_de_copie);
        if (!bienvenue) {
            for (Cible c : {Cible::reglage, Cible::memoire_verrous, Cible::base, Cible::journal_base, Cible::wal_base}) {
                possibles.push_back(c);
            }
            if (chiffree) {
                possibles.push_back(Cible::coffre);
                possibles.push_back(Cible::journal_acces);
            }
        }
        std::shuffle(possibles.begin(), possibles.end(), h.g);
        possibles.resize(1 + h.sous(3));
        std::string recit = std::to_string(graine) + (chiffree ? " chiffrée" : " en clair") + (bienvenue ? " bienvenue " : " ");
        if (bienvenue) {
            for (const char* nom : {"donnees.db", coffre::NOM_COFFRE, coffre::NOM_JOURNAL}) fs::remove(dossier() / nom);
        }
        for (Cible c : possibles) muter(h, c, recit);
        if (std::getenv("ZELO_FICHIERS_RECIT")) std::cerr << recit << std::endl;
        SCOPED_TRACE(recit);

        const Fichiers avant = releve(racine());
        const Issue issue = demarrer();
        if (std::getenv("ZELO_FICHIERS_RECIT")) {
            std::cerr << "  " << (issue.fenetre ? "fenêtre" : "arrêt") << (issue.restauree ? ", restaurée" : "")
                      << (issue.reprise_offerte ? ", reprise offerte" : "") << " : "
                      << (issue.dits.empty() ? std::string() : issue.dits.front().left(120).toStdString()) << std::endl;
        }
        comparer(avant, releve(racine()), issue);
        if (issue.fenetre) {
            EXPECT_EQ(SequenceDemarrage::documents(maitre_), 1);
            return;
        }
        // A way left to start: a copy offered was taken above; else the user
        // puts back, from a backup, the files the start said damaged.
        EXPECT_FALSE(issue.restauree) << "restauré sans ouvrir";
        for (Cible c : possibles) {
            const fs::path f = fichier(c);
            const fs::path rel = fs::relative(f, racine());
            std::error_code ec;
            if (fs::exists(modele(chiffree) / rel)) fs::copy_file(modele(chiffree) / rel, f, fs::copy_options::overwrite_existing, ec);
            else fs::remove(f, ec);
        }
        const Issue ensuite = demarrer();
        EXPECT_TRUE(ensuite.fenetre) << "aucun chemin pour démarrer";
    }

    std::optional<std::string> cle_;
    std::optional<std::string> maitre_;
};

TEST_F(FichiersLusAuHasard, RienDePerduToujoursUnChemin) {
    preparer_modele(true);
    const std::optional<std::string> maitre = maitre_;
    preparer_modele(false);
    for (const unsigned graine : test::graines_demandees("ZELO_FICHIERS_GRAINES", {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})) {
        Hasard h(graine);
        const bool chiffree = h.sous(3) == 0;
        cle_ = chiffree ? maitre : std::nullopt;
        maitre_ = cle_;
        un_cas(graine);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
