// The steps the oracle draws, and how each is judged.

#include "tests/sauvegardes/oracle.h"

#include "tests/pannes/coupures.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/echange/echange.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace moteur;
namespace sv = moteur::sauvegarde;

namespace oracle_sauvegardes {

namespace {

// Beyond the calls one step makes: a child armed past them runs to its end.
constexpr std::int64_t APPELS_MAX = 160;

QDate en_qdate(int jour) { return QDate::fromString(QString::fromStdString(ms::texte(jour)), Qt::ISODate); }

std::string noms(const std::set<std::string>& s) {
    std::string r;
    for (const std::string& n : s) r += " " + n;
    return r.empty() ? " (aucune)" : r;
}

}  // namespace

// ---------------------------------------------------------------- the clock

// The true day moves on, now and then by a long pause; the clock now and
// then jumps (years ahead, back in 2000, a day or two behind) or comes
// right again; some readings stand on the edges of belief, against the
// newest copy of the main place.
QDate AuHasard::lecture(int qui) {
    vrai_ += std::uniform_int_distribution<int>(0, pas_max_)(alea_);
    // Some months short of a year (the same month a year later), a year, or
    // beyond what is believed.
    if (std::bernoulli_distribution(0.06)(alea_)) {
        vrai_ += std::bernoulli_distribution(0.5)(alea_) ? 365 - std::uniform_int_distribution<int>(10, 25)(alea_)
                                                         : std::uniform_int_distribution<int>(300, 420)(alea_);
    }
    if (std::bernoulli_distribution(0.12)(alea_)) {
        switch (std::uniform_int_distribution<int>(0, 6)(alea_)) {
        case 0: case 6: decalage_ = 0; break;
        case 1: decalage_ = 365 * std::uniform_int_distribution<int>(1, 12)(alea_) + std::uniform_int_distribution<int>(0, 60)(alea_); break;
        case 2: decalage_ = -1; break;
        case 3: decalage_ = -2; break;
        case 4: decalage_ = ms::jour_civil(2000, 1, 1) - vrai_; break;
        default: decalage_ = -std::uniform_int_distribution<int>(300, 800)(alea_); break;
        }
    }
    int date = vrai_ + decalage_;
    if (std::bernoulli_distribution(0.08)(alea_)) {
        const fs::path place = endroit(societes_[static_cast<std::size_t>(qui)].premier);
        const Entree* recente = nullptr;
        for (const auto& [cle, chrono] : chronos_) {
            if (cle.second != qui || !sous(cle.first, place) || nom_de(cle.first) != DONNEES) continue;
            for (const Entree& e : chrono) {
                if (!recente || e.datation.jour >= recente->datation.jour) recente = &e;
            }
        }
        if (recente) {
            const int ecarts[] = {ms::ECART_CRU - 1, ms::ECART_CRU, ms::ECART_CRU + 1, -ms::RETARD_CRU, -ms::RETARD_CRU - 1};
            const int ecart = ecarts[std::uniform_int_distribution<int>(0, 4)(alea_)];
            date = (ecart < 0 ? recente->date_nom : recente->datation.jour) + ecart;
        }
    }
    return en_qdate(date);
}

// ---------------------------------------------------------------- steps

void AuHasard::regler(Societe& s) {
    sv::Reglages r = sv::lire_reglages(*s.conn);
    r.mode = sv::MODE_AUTO;
    r.dossier = endroit(s.premier).string();
    r.dossier2 = s.second ? endroit(*s.second).string() : std::string();
    sv::ecrire_reglages(*s.conn, r);
    s.conn->commit();
}

// A step of one company's, whole or stopped at a random call; true when stopped.
bool AuHasard::travailler(Societe& s, const std::function<void(bd::Connexion&)>& travail) {
    if (std::bernoulli_distribution(0.3)(alea_)) {
        const std::int64_t n = std::uniform_int_distribution<std::int64_t>(1, APPELS_MAX)(alea_);
        const fs::path base = chemin(s.base);
        const bool arretee = arrete_en(n, [&] {
            bd::Connexion c = bd::connexion(base);
            travail(c);
        });
        arretes_ += arretee ? 1 : 0;
        // Run to its end in the child: what it did is not known here.
        return true;
    }
    try {
        travail(*s.conn);
    } catch (const ErreurValidation&) {
    }
    if (s.conn->transaction_ouverte()) s.conn->rollback();
    return false;
}

std::set<fs::path> AuHasard::sauvegarder(int qui, int n, const std::string& etape, bool jamais_arretee) {
    Societe& s = societes_[static_cast<std::size_t>(qui)];
    const QDate date = lecture(qui);
    const QDateTime moment(date, QTime(9, 0, 0).addSecs(n));
    horloge::fixer(moment);
    if (std::bernoulli_distribution(0.3)(alea_)) {
        noms_de_la_sauvegarde(qui, moment.toString(QStringLiteral("yyyy-MM-dd_HHmmss")).toStdString());
    }
    historique_.back() += " le " + date.toString(Qt::ISODate).toStdString();
    const auto avant_chronos = chronos_;
    const Inventaire avant = inventaire();
    avant_sauvegarde_ = proprietaires();
    std::optional<sv::ResultatDestinations> r;
    const auto travail = [&](bd::Connexion& c) {
        r = sv::sauvegarder_destinations(c, endroit(s.premier), s.second ? endroit(*s.second) : fs::path());
    };
    bool arretee = false;
    remplacee_pendant_.reset();
    if (jamais_arretee) {
        s.conn->commit();
        travail(*s.conn);
    } else if (std::bernoulli_distribution(0.3)(alea_)) {
        // Whole, watched: the user replaces a copy while the thinning
        // removes another.
        const Guet guet(*this, qui);
        try {
            travail(*s.conn);
        } catch (const ErreurValidation&) {
        }
        if (s.conn->transaction_ouverte()) s.conn->rollback();
    } else {
        arretee = travailler(s, travail);
    }
    const Inventaire apres = inventaire();
    const int jour = *ms::jour_de(date.toString(Qt::ISODate).toStdString());
    std::set<Cle> faits;
    std::set<fs::path> ecrits;
    std::vector<std::pair<int, std::optional<sv::ResultatSauvegarde>>> places{{s.premier, r ? r->principale : std::nullopt}};
    if (s.second) places.emplace_back(*s.second, r ? r->secondaire : std::nullopt);
    for (const auto& [ou, resultat] : places) {
        if (const auto c = constater_sauvegarde(qui, ou, avant, apres, jour, resultat, arretee || !r, etape)) {
            faits.insert({*c / DONNEES, qui});
            faits.insert({*c / CONFIGURATION, qui});
            ecrits.insert(*c);
        }
    }
    // The copy replaced meanwhile is the user's now, wherever the run went.
    if (remplacee_pendant_) {
        for (auto& [cle, chrono] : chronos_) {
            if (cle.first == remplacee_pendant_->parent_path())
                std::erase_if(chrono, [&](const Entree& e) { return e.nom == nom_de(*remplacee_pendant_); });
        }
    }
    relister_si_repris(qui, avant_chronos, faits);
    retirer_disparues(qui, apres, etape);
    for (const auto& [entreprise, m] : dossiers_marques()) {
        if (m == marque(qui)) planter_dans(entreprise);
    }
    return ecrits;
}

AuHasard::Guet::Guet(AuHasard& oracle, int qui) {
    pannes::coupures::guetter([&oracle, qui](const std::string& quoi, const std::string& sur) {
        if (quoi != "unlink" || oracle.remplacee_pendant_) return;
        try {
            oracle.remplacer_pendant(qui, sur);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "copie remplacée pendant l'éclaircissement : " << e.what();
        }
    });
}

AuHasard::Guet::~Guet() { pannes::coupures::desarmer(); }

// Before the thinning removes `retiree`, one of the company's: another copy
// it counted in that folder, most often one it removes later, gets other
// bytes of its size.
void AuHasard::remplacer_pendant(int qui, const fs::path& retiree) {
    const auto it = chronos_.find({retiree.parent_path(), qui});
    if (it == chronos_.end()) return;
    Chrono& chrono = it->second;
    const auto ici = std::find_if(chrono.begin(), chrono.end(), [&](const Entree& e) { return e.nom == nom_de(retiree); });
    if (ici == chrono.end()) return;
    std::vector<std::size_t> apres, avant;
    for (std::size_t i = 0; i < chrono.size(); ++i) {
        const fs::path f = it->first.first / chrono[i].nom;
        if (chrono[i].nom == ici->nom || !chrono[i].listee || !fichier_simple(f) || test::lire_fichier(f) != chrono[i].contenu) continue;
        (i > static_cast<std::size_t>(ici - chrono.begin()) ? apres : avant).push_back(i);
    }
    // The next one, which the thinning removes next when it removes more
    // than one, or another.
    const std::vector<std::size_t>& parmi = !apres.empty() && (avant.empty() || std::bernoulli_distribution(0.9)(alea_)) ? apres : avant;
    if (parmi.empty()) return;
    const bool suivante = &parmi == &apres && std::bernoulli_distribution(0.6)(alea_);
    const Entree& e = chrono[suivante ? parmi.front() : parmi[std::uniform_int_distribution<std::size_t>(0, parmi.size() - 1)(alea_)]];
    const fs::path f = it->first.first / e.nom;
    std::string comment;
    std::set<int> lue;
    const std::string autre = remplacante(e, qui, comment, lue);
    test::ecrire_fichier(f, autre);
    a_moi_[f] = autre;
    if (!lue.empty()) adoptables_[f] = qui;
    remplacee_pendant_ = f;
    historique_.back() += " (" + f.string() + " remplacée pendant l'éclaircissement : " + comment + ")";
}

// What one backup did in one place: a copy and a snapshot in one company
// folder of the company's, dated on the calendar the model keeps, and the
// copies the rule removes gone (some of them when the run was stopped).
std::optional<fs::path> AuHasard::constater_sauvegarde(int qui, int ou, const Inventaire& avant, const Inventaire& apres,
                                                       int date, const std::optional<sv::ResultatSauvegarde>& resultat,
                                                       bool incomplete, const std::string& etape) {
    const fs::path place = endroit(ou);
    std::vector<fs::path> copies, instantanes;
    for (const auto& [f, contenu] : apres) {
        if (!sous(f, place)) continue;
        const auto a = avant.find(f);
        if (a == avant.end()) (nom_de(f.parent_path()) == DONNEES ? copies : instantanes).push_back(f);
        else EXPECT_EQ(a->second, contenu) << etape << " : copie réécrite : " << f;
    }
    if (copies.size() > 1 || instantanes.size() > 1) {
        ADD_FAILURE() << etape << " : plusieurs copies ou instantanés en une sauvegarde à " << place;
        return std::nullopt;
    }
    if (copies.empty()) {
        EXPECT_FALSE(resultat) << etape << " : sauvegarde réussie sans copie à " << place;
        return std::nullopt;
    }
    const fs::path entreprise = copies[0].parent_path().parent_path();
    // Its own folder, one its records name though its mark was lost, or a
    // folder that named no company: never one another company's records
    // name, unless the user gave it its mark.
    if (const auto avant_p = avant_sauvegarde_.find(entreprise); avant_p != avant_sauvegarde_.end()) {
        const auto& [m, nommee] = avant_p->second;
        const std::string moi = marque(qui);
        EXPECT_TRUE(m == moi || (m.empty() && (nommee.empty() || nommee == moi)))
            << etape << " : copie écrite dans le dossier d'une autre entreprise : " << entreprise << " (marque « " << m
            << " », registres de « " << nommee << " »)";
    }
    if (resultat) {
        EXPECT_EQ(resultat->donnees, copies[0]) << etape;
    }
    Chrono& donnees = chronos_[{entreprise / DONNEES, qui}];
    Chrono& configuration = chronos_[{entreprise / CONFIGURATION, qui}];
    relister(donnees);
    relister(configuration);
    const ms::Datation lue = ms::juger(points_de(donnees), date);
    const std::string nom = nom_de(copies[0]);
    EXPECT_EQ(ms::date_du_nom(nom), date) << etape << " : " << copies[0];
    donnees.push_back({nom, apres.at(copies[0]), date, lue, true, false});
    const ms::Regle& regle = societes_[static_cast<std::size_t>(qui)].regle;
    const auto attendues_d = lue.douteuse ? std::set<std::string>{} : ms::retirees(jours_de(donnees), regle, lue.jour);
    const auto attendues_c = lue.douteuse ? std::set<std::string>{} : ms::retirees(jours_de(configuration), regle, lue.jour);
    if (!instantanes.empty()) {
        EXPECT_EQ(instantanes[0].parent_path(), entreprise / CONFIGURATION) << etape;
        configuration.push_back({nom_de(instantanes[0]), apres.at(instantanes[0]), *ms::date_du_nom(nom_de(instantanes[0])), lue, true, false});
    } else {
        EXPECT_FALSE(resultat) << etape << " : sauvegarde réussie sans instantané à " << place;
    }
    for (auto [chrono, regle_dit, dossier] : {std::tuple{&donnees, &attendues_d, entreprise / DONNEES},
                                              std::tuple{&configuration, &attendues_c, entreprise / CONFIGURATION}}) {
        // A copy the user replaced while the thinning ran: counted, as it
        // was then, but never removed since.
        std::set<std::string> attendues = *regle_dit;
        const std::string pendant = remplacee_pendant_ && remplacee_pendant_->parent_path() == dossier ? nom_de(*remplacee_pendant_) : "";
        attendues.erase(pendant);
        std::set<std::string> retirees;
        for (const Entree& e : *chrono) {
            const auto f = apres.find(dossier / e.nom);
            if (e.nom != pendant && (f == apres.end() || f->second != e.contenu)) retirees.insert(e.nom);
        }
        const bool inclus = std::includes(attendues.begin(), attendues.end(), retirees.begin(), retirees.end());
        EXPECT_TRUE(incomplete ? inclus : retirees == attendues)
            << etape << " : " << dossier << " au jour " << ms::texte(lue.jour) << (lue.douteuse ? " (horloge douteuse)" : "")
            << "\n  retirées :" << noms(retirees) << "\n  selon la règle :" << noms(attendues);
        std::erase_if(*chrono, [&](const Entree& e) { return retirees.count(e.nom) != 0 || e.nom == pendant; });
    }
    if (resultat) {
        EXPECT_EQ(!resultat->horloge.empty(), lue.douteuse)
            << etape << " : horloge " << (lue.douteuse ? "douteuse non dite" : "crue mais dite fausse : " + resultat->horloge);
    }
    return entreprise;
}

// The folder of a place the company looks in: its marked one, else its own
// whose mark was lost (its records name it), else the first unmarked of the
// names; with `marquee`, its marked one only (what a move takes from).
fs::path AuHasard::dossier_choisi(int qui, const fs::path& place, bool marquee) {
    const std::string moi = marque(qui);
    std::optional<fs::path> sienne, retrouvee, libre;
    for (int n = 1; n <= 20; ++n) {
        const fs::path c = place / (n == 1 ? std::string("Acme") : "Acme (" + std::to_string(n) + ")");
        const fs::file_type t = type_de(c);
        if (t == fs::file_type::not_found) {
            if (!libre) libre = c;
            continue;
        }
        if (t != fs::file_type::directory) continue;
        if (type_de(c / sv::NOM_IDENTITE) == fs::file_type::regular) {
            std::string m = test::lire_fichier(c / sv::NOM_IDENTITE);
            while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
            if (m == moi && !sienne) sienne = c;
            continue;
        }
        const auto hors_copies = [](const fs::path& e) {
            const std::string nom = nom_de(e);
            return type_de(e) != fs::file_type::directory ||
                   (nom != DONNEES && nom != CONFIGURATION && nom != sv::NOM_FERMETURES);
        };
        const auto tout = entrees(c);
        if (std::any_of(tout.begin(), tout.end(), hors_copies)) continue;
        std::string nommee;
        for (const char* d : {DONNEES, CONFIGURATION}) {
            if (nommee.empty()) nommee = lire_registre(c / d).entreprise;
        }
        if (nommee == moi && !retrouvee) retrouvee = c;
        if (nommee.empty() && !libre) libre = c;
    }
    const fs::path aucun = place / "Acme (21)";
    if (marquee) return sienne.value_or(aucun);
    return sienne.value_or(retrouvee.value_or(libre.value_or(aucun)));
}

// The test restore tries the newest copy written in the folder the company's
// backups use, or says why not.
void AuHasard::tester(int qui, const std::string& etape) {
    Societe& s = societes_[static_cast<std::size_t>(qui)];
    const fs::path place = endroit(s.premier);
    const std::string moi = marque(qui);
    const fs::path donnees = dossier_choisi(qui, place, false) / DONNEES;

    // What it must find there.
    const Chrono& chrono = chronos_[{donnees, qui}];
    RegistreLu r = lire_registre(donnees);
    if (!r.lisible || (!r.entreprise.empty() && r.entreprise != moi)) r = RegistreLu{};
    std::optional<std::string> listee;
    for (auto it = r.copies.rbegin(); it != r.copies.rend() && !listee; ++it) {
        if (type_de(donnees / it->nom) != fs::file_type::not_found) listee = it->nom;
    }
    std::vector<std::string> trouvees;
    for (const Entree& e : chrono) {
        const bool interrompue = std::any_of(r.en_cours.begin(), r.en_cours.end(), [&](const std::string& n) {
            return n.starts_with(e.nom + ".") && n.ends_with(".en_cours");
        });
        if (!r.liste(e.nom) && (r.copies.empty() || interrompue)) trouvees.push_back(e.nom);
    }
    std::sort(trouvees.begin(), trouvees.end());
    std::string attendu = "aucune";
    if (!trouvees.empty() && (!listee || trouvees.back() > *listee)) {
        attendu = "testée : " + trouvees.back();
    } else if (listee) {
        const bool a_nous = std::any_of(chrono.begin(), chrono.end(), [&](const Entree& e) { return e.nom == *listee; });
        attendu = (a_nous ? "testée : " : "refusée : ") + *listee;
    }
    std::string obtenu;
    try {
        const auto essai = sv::tester_restauration(*s.conn, place);
        obtenu = essai.fichier.parent_path() == donnees ? "testée : " + nom_de(essai.fichier) : "testée ailleurs : " + essai.fichier.string();
    } catch (const sv::AucuneSauvegarde&) {
        obtenu = "aucune";
    } catch (const ErreurValidation& e) {
        const std::string texte = e.what();
        obtenu = "refusée : " + (listee && texte.find("« " + *listee + " »") != std::string::npos ? *listee : texte);
    } catch (const std::exception& e) {
        obtenu = std::string("échec : ") + e.what();
    }
    EXPECT_EQ(obtenu, attendu) << etape << " : essai de restauration dans " << donnees;
}

// The copies a move wrote or found already there join the new folder's
// record with their days, in the order of those days (when the move went
// that far).
void AuHasard::constater_arrivees(int qui, const fs::path& depuis, const fs::path& nouveau,
                                  const std::map<Cle, Chrono>& avant_chronos, const Inventaire& avant, const Inventaire& apres,
                                  bool complet, const std::string& etape) {
    // Each copy written in the new place is one of the company's from the
    // former one: its bytes, under its name or another of its run's.
    const auto est_la_piece = [](const Entree& e, const std::string& nom, const std::string& contenu) {
        return e.contenu == contenu && meme_tirage(e.nom, nom);
    };
    const auto origine_de = [&](const fs::path& f, const std::string& contenu) -> std::optional<fs::path> {
        for (const auto& [cle, chrono] : avant_chronos) {
            if (cle.second != qui || cle.first.parent_path() != depuis || nom_de(cle.first) != nom_de(f.parent_path())) continue;
            if (std::any_of(chrono.begin(), chrono.end(), [&](const Entree& e) { return est_la_piece(e, nom_de(f), contenu); })) {
                return cle.first;
            }
        }
        return std::nullopt;
    };
    std::map<fs::path, std::vector<fs::path>> arrivees;  // new folder → files written there
    std::map<fs::path, fs::path> origine;                // new folder → former folder
    for (const auto& [f, contenu] : apres) {
        if (!sous(f, nouveau) || avant.count(f) != 0) continue;
        const auto source = origine_de(f, contenu);
        if (!source) {
            ADD_FAILURE() << etape << " : le déménagement a écrit " << f << ", qui n'est aucune des copies de la société";
            continue;
        }
        arrivees[f.parent_path()].push_back(f);
        origine[f.parent_path()] = *source;
    }
    // A folder where the copies moved all stood already: the move lists
    // them there too (when it went that far), in the order of their days.
    for (const auto& [cle, chrono] : chronos_) {
        if (cle.second != qui || !sous(cle.first, nouveau) || origine.count(cle.first) != 0) continue;
        const RegistreLu r = lire_registre(cle.first);
        std::vector<std::string> lus, par_jour;
        for (const Entree& e : chrono) {
            if (e.listee) par_jour.push_back(e.nom);
        }
        std::stable_sort(par_jour.begin(), par_jour.end(), [&](const std::string& a, const std::string& b) {
            const auto jour = [&](const std::string& n) {
                return std::find_if(chrono.begin(), chrono.end(), [&](const Entree& e) { return e.nom == n; })->datation.jour;
            };
            return jour(a) < jour(b);
        });
        for (const auto& l : r.copies) {
            if (std::any_of(chrono.begin(), chrono.end(), [&](const Entree& e) { return e.nom == l.nom && e.listee; })) lus.push_back(l.nom);
        }
        for (const Entree& e : chrono) {
            const bool reprise = !e.listee && r.liste(e.nom);
            if (!reprise && !(complet || lus == par_jour)) continue;
            if (const auto source = origine_de(cle.first / e.nom, e.contenu)) origine[cle.first] = *source;
        }
    }
    for (const auto& [dossier, source] : origine) {
        // In the order the move takes them: listed, then found, by name;
        // dated by their place when they had no day.
        Chrono pieces = avant_chronos.at({source, qui});
        const auto trouvees = std::stable_partition(pieces.begin(), pieces.end(), [](const Entree& e) { return e.listee; });
        std::sort(trouvees, pieces.end(), [](const Entree& a, const Entree& b) { return a.nom < b.nom; });
        std::vector<std::pair<int, std::optional<ms::Datation>>> a_dater;
        for (const Entree& e : pieces) a_dater.emplace_back(e.date_nom, e.listee ? std::optional(e.datation) : std::nullopt);
        const auto jours = ms::dater(a_dater);
        Chrono& ici = chronos_[{dossier, qui}];
        const RegistreLu r = lire_registre(dossier);
        const auto& venues = arrivees[dossier];
        const bool notees = r.lisible && r.entreprise == marque(qui) &&
                            std::all_of(venues.begin(), venues.end(), [&](const fs::path& f) { return r.liste(nom_de(f)); });
        Chrono listees, autres;
        for (const Entree& e : ici) (e.listee ? listees : autres).push_back(e);
        std::set<fs::path> prises;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Entree& p = pieces[i];
            // A copy of the same bytes as one moved before it finds that one there.
            const auto venue = std::find_if(venues.begin(), venues.end(), [&](const fs::path& f) {
                return prises.count(f) == 0 && est_la_piece(p, nom_de(f), apres.at(f));
            });
            if (venue != venues.end()) prises.insert(*venue);
            const auto deja = std::find_if(autres.begin(), autres.end(), [&](const Entree& e) { return est_la_piece(p, e.nom, e.contenu); });
            // Already there from a move stopped before: listed now when it was not.
            if (venue == venues.end() && (deja == autres.end() || !notees)) continue;
            const std::string nom = venue != venues.end() ? nom_de(*venue) : deja->nom;
            if (deja != autres.end()) autres.erase(deja);
            (notees ? listees : autres).push_back({nom, p.contenu, *ms::date_du_nom(nom), jours[i], notees, false});
        }
        // Listed again in the order of their days when the move noted them;
        // else the record stands as it was, in the order its runs wrote it.
        if (notees) {
            std::stable_sort(listees.begin(), listees.end(), [](const Entree& a, const Entree& b) { return a.datation.jour < b.datation.jour; });
        }
        ici = listees;
        ici.insert(ici.end(), autres.begin(), autres.end());
    }
}

void AuHasard::demenager(int qui, const std::string& etape) {
    Societe& s = societes_[static_cast<std::size_t>(qui)];
    int vers = std::uniform_int_distribution<int>(0, ENDROITS - 1)(alea_);
    if (vers == s.premier) vers = (vers + 1) % ENDROITS;
    if (std::bernoulli_distribution(0.5)(alea_)) noms_du_demenagement(qui, vers);
    const fs::path ancien = endroit(s.premier), nouveau = endroit(vers);
    historique_.back() += " vers E" + std::to_string(vers);
    const auto avant_chronos = chronos_;
    const Inventaire avant = inventaire();
    // Only the folder carrying its mark moves.
    const fs::path depuis = dossier_choisi(qui, ancien, true);
    // The user erases the former copies at once, or keeps both for now.
    const bool effacer = std::bernoulli_distribution(0.5)(alea_);
    if (!effacer) historique_.back() += " (les deux gardées)";
    const bool dans_un_enfant = travailler(s, [&](bd::Connexion& c) {
        sv::demenager_sauvegardes(c, ancien, nouveau);
        if (effacer) sv::effacer_notres(c, ancien, nouveau);
    });
    const Inventaire apres = inventaire();
    constater_arrivees(qui, depuis, nouveau, avant_chronos, avant, apres, !dans_un_enfant, etape);
    constater_effacement(qui, ancien, nouveau, apres, etape);
    retirer_disparues(qui, apres, etape);
    if (!effacer) s.anciens.push_back(s.premier);
    s.premier = vers;
    if (s.second == vers) s.second = std::nullopt;
    regler(s);
}

// Erased from the former place only once its bytes stand in the new one.
void AuHasard::constater_effacement(int qui, const fs::path& ancien, const fs::path& nouveau, const Inventaire& apres,
                                    const std::string& etape) {
    for (auto& [cle, chrono] : chronos_) {
        if (cle.second != qui || !sous(cle.first, ancien)) continue;
        std::erase_if(chrono, [&](const Entree& e) {
            const auto f = apres.find(cle.first / e.nom);
            if (f != apres.end() && f->second == e.contenu) return false;
            const bool copiee = std::any_of(apres.begin(), apres.end(), [&](const auto& a) {
                return sous(a.first, nouveau) && a.second == e.contenu && meme_tirage(nom_de(a.first), e.nom);
            });
            EXPECT_TRUE(copiee) << etape << " : effacée sans copie au nouvel endroit : " << cle.first / e.nom;
            return true;
        });
    }
}

// Later, the copies kept in a former place erased, as the backup page's
// second question does: since then the new place may have thinned some.
void AuHasard::effacer_ancien(int qui, const std::string& etape) {
    Societe& s = societes_[static_cast<std::size_t>(qui)];
    std::erase(s.anciens, s.premier);
    if (s.anciens.empty()) return;
    const int ancien = s.anciens[std::uniform_int_distribution<std::size_t>(0, s.anciens.size() - 1)(alea_)];
    historique_.back() += " E" + std::to_string(ancien);
    travailler(s, [&](bd::Connexion& c) { sv::effacer_notres(c, endroit(ancien), endroit(s.premier)); });
    const Inventaire apres = inventaire();
    constater_effacement(qui, endroit(ancien), endroit(s.premier), apres, etape);
    retirer_disparues(qui, apres, etape);
}

// A hand edit of a record: a name that is no copy of the program's in
// the folder, a file being written that is the user's or the newest
// copy, or a record cut, emptied or replaced.
void AuHasard::retoucher_registre() {
    const auto marques = dossiers_marques();
    if (marques.empty()) return;
    auto it = marques.begin();
    std::advance(it, std::uniform_int_distribution<std::size_t>(0, marques.size() - 1)(alea_));
    const fs::path dossier = it->first / (std::bernoulli_distribution(0.7)(alea_) ? DONNEES : CONFIGURATION);
    const fs::path registre = dossier / registre_copies::NOM_REGISTRE;
    if (type_de(registre) != fs::file_type::regular) return;
    Json j;
    try {
        j = json_lire(test::lire_fichier(registre));
    } catch (...) {
        return;
    }
    const auto entree = [](const std::string& nom, const fs::path& f) {
        return Json{{"nom", nom}, {"octets", fs::file_size(f)}, {"empreinte", registre_copies::empreinte(f)}};
    };
    const std::int64_t il_y_a_longtemps = 0;
    const fs::path notes = it->first / DONNEES / "Mes notes.txt";
    std::string nouveau;
    switch (std::uniform_int_distribution<int>(0, 7)(alea_)) {
    case 0:
        j["copies"].push_back(entree("../../../../Documents/rapport.docx", documents() / "rapport.docx"));
        break;
    case 1:
        j["copies"].push_back(entree((documents() / "photos" / "photo.jpg").string(), documents() / "photos" / "photo.jpg"));
        break;
    case 2:
        j["copies"].push_back(entree("photos/photo.jpg", documents() / "photos" / "photo.jpg"));
        j["copies"].push_back(entree("donnees_2018-01-01_000000.db", documents() / "photos" / "photo.jpg"));
        break;
    case 3:
        // The user's notes stand there only once a backup was made there.
        if (type_de(notes) == fs::file_type::regular) j["copies"].push_back(entree("Mes notes.txt", notes));
        j["en_cours"].push_back(Json{{"nom", "Mes notes.txt"}, {"depuis", il_y_a_longtemps}});
        break;
    case 4:
        if (!j["copies"].empty()) {
            j["en_cours"].push_back(Json{{"nom", j["copies"].back()["nom"]}, {"depuis", il_y_a_longtemps}});
        }
        break;
    case 5:
        nouveau = j.dump();
        nouveau.resize(nouveau.size() / 2);
        break;
    case 6:
        nouveau = " ";
        break;
    default:
        nouveau = "pas du JSON";
        break;
    }
    test::ecrire_fichier(registre, nouveau.empty() ? j.dump() : nouveau);
    adopter(it->first);
}

// A hand edit of a mark: removed, or made the other company's.
void AuHasard::retoucher_marque() {
    const auto marques = dossiers_marques();
    if (marques.empty()) return;
    auto it = marques.begin();
    std::advance(it, std::uniform_int_distribution<std::size_t>(0, marques.size() - 1)(alea_));
    const fs::path m = it->first / sv::NOM_IDENTITE;
    if (std::bernoulli_distribution(0.5)(alea_)) {
        fs::remove(m);
    } else {
        test::ecrire_fichier(m, marque(it->second == marque(0) ? 1 : 0) + "\n");
    }
    adopter(it->first);
}

void AuHasard::une_etape(int n) {
    const std::string etape = "graine " + std::to_string(GetParam()) + ", étape " + std::to_string(n);
    const int qui = std::uniform_int_distribution<int>(0, 1)(alea_);
    Societe& s = societes_[static_cast<std::size_t>(qui)];
    const std::string marque_autre = marque(1 - qui);
    const auto a_l_autre = ecrits_de(marque_autre);
    const int tirage = std::uniform_int_distribution<int>(0, 99)(alea_);
    const char* quoi = tirage < 36   ? "sauvegarde"
                       : tirage < 48 ? "essai"
                       : tirage < 57 ? "déménagement"
                       : tirage < 61 ? "paquet"
                       : tirage < 65 ? "export"
                       : tirage < 69 ? "ancien endroit effacé"
                       : tirage < 79 ? "registre retouché"
                       : tirage < 84 ? "marque retouchée"
                       : tirage < 92 ? "copie remplacée par un fichier à moi"
                                     : "fichier à moi au nom d'une copie";
    historique_.push_back(std::to_string(n) + " " + quoi + " (société " + std::to_string(qui) + ", E" +
                          std::to_string(s.premier) + ")");
    const int arretes_avant = arretes_;
    bool du_programme = true;
    if (tirage < 36) {
        sauvegarder(qui, n, etape);
    } else if (tirage < 48) {
        tester(qui, etape);
        retirer_disparues(qui, inventaire(), etape);
    } else if (tirage < 57) {
        demenager(qui, etape);
    } else if (tirage >= 65 && tirage < 69) {
        effacer_ancien(qui, etape);
    } else {
        if (tirage < 61) {
            travailler(s, [&](bd::Connexion& c) {
                paquet_comptable::preparer(
                    c, "2026-01-01", "2026-12-31",
                    [](bd::Connexion&, std::int64_t, const fs::path& f) { test::ecrire_fichier(f, "%PDF-1.4\n%%EOF\n"); }, {},
                    std::nullopt, 1);
            });
        } else if (tirage < 65) {
            travailler(s, [&](bd::Connexion& c) {
                echange::exporter(c, "clients", chemins::dossier_visible() / "Rapports" / ("clients " + std::to_string(n) + ".csv"));
            });
        } else {
            du_programme = false;
            if (tirage < 79) retoucher_registre();
            else if (tirage < 84) retoucher_marque();
            else if (tirage < 92) imposteur_en_place();
            else imposteur_ailleurs();
        }
        retirer_disparues(qui, inventaire(), etape);
    }
    if (arretes_ != arretes_avant) historique_.back() += " arrêtée";
    classer();
    if (std::getenv("ZELO_SAUVEGARDES_TRACE")) tracer(n);
    verifier_a_moi(etape);
    if (du_programme) {
        verifier_registres(etape);
        verifier_copies_listees(etape);
    }
    // Another company's run never changes what this one wrote; the
    // user's hand edits aside.
    if (du_programme && a_l_autre != ecrits_de(marque_autre)) {
        const auto apres = ecrits_de(marque_autre);
        for (const auto& [f, contenu] : a_l_autre) {
            const auto trouve = apres.find(f);
            EXPECT_TRUE(trouve != apres.end() && trouve->second == contenu)
                << etape << " : fichier de l'autre entreprise " << (trouve == apres.end() ? "retiré" : "changé") << " : " << f;
        }
    }
}

// What the model follows and what the records say, step by step.
void AuHasard::tracer(int n) {
    std::printf("=== étape %d : %s\n", n, historique_.back().c_str());
    for (const auto& [cle, chrono] : chronos_) {
        if (chrono.empty()) continue;
        std::printf("  %s (société %d)\n", cle.first.string().c_str(), cle.second);
        for (const Entree& e : chrono) {
            std::printf("    suivie %s %s%s%s%s\n", e.nom.c_str(), ms::texte(e.datation.jour).c_str(), e.datation.douteuse ? " douteuse" : "",
                        e.listee ? " listée" : "", e.interrompue ? " interrompue" : "");
        }
        const RegistreLu r = lire_registre(cle.first);
        std::printf("    registre %s %s\n", r.lisible ? "lisible" : "illisible", r.entreprise.c_str());
        for (const auto& l : r.copies) std::printf("    listée %s %s%s\n", l.nom.c_str(), l.jour.value_or("-").c_str(), l.douteuse ? " douteuse" : "");
    }
}

void AuHasard::fin(int qui) {
    const std::string etape = "graine " + std::to_string(GetParam()) + ", fin " + std::to_string(qui);
    historique_.push_back("fin : sauvegarde entière (société " + std::to_string(qui) + ")");
    const std::set<fs::path> ecrits = sauvegarder(qui, ETAPES + qui, etape, true);
    classer();
    verifier_a_moi(etape);
    verifier_registres(etape);
    verifier_copies_listees(etape);
    // The folders it used are free of the record's own leftovers.
    for (const fs::path& entreprise : ecrits) {
        for (const auto& e : fs::recursive_directory_iterator(entreprise)) {
            EXPECT_FALSE(registre_copies::temporaire_du_registre(nom_de(e.path()))) << e.path();
        }
    }
}

}  // namespace oracle_sauvegardes
