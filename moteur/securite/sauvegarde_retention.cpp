// The thinning of a company's backup folders and the test restore of its
// newest copy: both act only on what the backup run recorded as written.

#include "moteur/securite/sauvegarde.h"

#include "moteur/commun/horloge.h"
#include "moteur/plateforme/brouillon.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/chronologie_copies.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/sauvegarde_interne.h"
#include "moteur/stockage/chemins.h"


#include <algorithm>
#include <regex>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::sauvegarde {

using namespace interne;

const Json RETENTION = {{"jours_complets", 7}, {"semaines", 9}, {"mois", 12}, {"plancher", 5}};

namespace {

double nombre(const Json& regle, const char* cle) {
    const Json& v = regle.at(cle);
    if (!v.is_number()) throw Erreur(std::string("La règle de rétention « ") + cle + " » n'est pas un nombre.");
    return v.get<double>();
}

struct Regle {
    double jours_complets;
    double semaines;
    double plancher;
};

Regle regle_effective(const Json& regles) {
    Json r = RETENTION;
    if (!regles.is_null()) {
        if (!regles.is_object()) throw Erreur("Les règles de rétention sont illisibles : ce n'est pas un objet.");
        for (auto& [cle, valeur] : r.items()) {
            if (regles.contains(cle)) valeur = regles.at(cle);
        }
    }
    return {nombre(r, "jours_complets"), nombre(r, "semaines"), nombre(r, "plancher")};
}

struct CopieDatee {
    registre_copies::Copie copie;
    QDate date;  // its day on the copies' calendar
};

// The copies the record lists that are still there as written, oldest
// first on the copies' calendar. A file gone is forgotten. One put in its
// place by someone else (even of the same size) is no copy of ours any
// more: never counted, it never takes the place of one the rule keeps; it
// stays listed, so that it is never taken up again as one.
std::vector<CopieDatee> copies_datees(const fs::path& dossier, registre_copies::Registre& registre) {
    std::erase_if(registre.copies, [&](const registre_copies::Copie& c) { return registre_copies::disparue(dossier, c); });
    std::vector<registre_copies::Copie> ecrites;
    std::copy_if(registre.copies.begin(), registre.copies.end(), std::back_inserter(ecrites),
                 [&](const registre_copies::Copie& c) { return registre_copies::inchangee(dossier, c); });
    const auto jours = chronologie_copies::points(ecrites);
    std::vector<CopieDatee> r;
    for (std::size_t i = 0; i < ecrites.size(); ++i) {
        if (jours[i]) r.push_back({ecrites[i], jours[i]->jour});
    }
    std::stable_sort(r.begin(), r.end(), [](const CopieDatee& a, const CopieDatee& b) {
        if (a.date != b.date) return a.date < b.date;
        return a.copie.nom < b.copie.nom;
    });
    return r;
}

// Which copies the windows keep, newest first: all recent ones, then the
// newest of each ISO week, then the newest of each month up to a year.
std::vector<bool> gardees(const std::vector<CopieDatee>& copies, const Regle& r, const QDate& reference) {
    std::vector<bool> garde(copies.size(), false);
    garde.back() = true;
    std::set<std::pair<int, int>> semaines_vues;
    std::set<std::pair<int, int>> mois_vus;
    for (std::size_t i = copies.size(); i-- > 0;) {
        const QDate& d = copies[i].date;
        const auto age = static_cast<double>(d.daysTo(reference));
        if (age <= r.jours_complets) {
            garde[i] = true;
        } else if (age <= r.jours_complets + 7 * r.semaines) {
            int annee_iso = 0;
            const int semaine = d.weekNumber(&annee_iso);
            if (semaines_vues.insert({annee_iso, semaine}).second) garde[i] = true;
        } else if (age <= 365) {
            if (mois_vus.insert({d.year(), d.month()}).second) garde[i] = true;
        }
    }
    return garde;
}

// Deletes a copy only while it is still the one written (read again: it may
// have changed since it was counted); true when the record may forget it
// (deleted, or gone meanwhile). Found changed, it stays, listed.
bool retirer_copie(const fs::path& dossier, const registre_copies::Copie& c, std::vector<fs::path>& retires) {
    if (!registre_copies::intacte(dossier, c)) return registre_copies::disparue(dossier, c);
    std::error_code ec;
    // A copy held open elsewhere stays, and is tried again next time.
    if (!fs::remove(dossier / c.nom, ec) || ec) return false;
    retires.push_back(dossier / c.nom);
    return true;
}

}  // namespace

std::optional<QDate> _date_du_nom(const fs::path& f) {
    static const std::regex DATE(R"(([0-9]{4})-([0-9]{2})-([0-9]{2}))");
    const std::string nom = nom_de(f);
    std::smatch m;
    if (!std::regex_search(nom, m, DATE)) return std::nullopt;
    const QDate d(std::stoi(m[1].str()), std::stoi(m[2].str()), std::stoi(m[3].str()));
    if (!d.isValid()) return std::nullopt;
    return d;
}

namespace interne {

std::vector<registre_copies::Copie> copies_presentes(const fs::path& dossier) {
    std::vector<registre_copies::Copie> r = registre_copies::lire(dossier).copies;
    std::erase_if(r, [&](const registre_copies::Copie& c) { return !registre_copies::inchangee(dossier, c); });
    return r;
}

std::vector<fs::path> eclaircir(const fs::path& dossier, const Json& regles, const QDate& jour) {
    const Regle r = regle_effective(regles);
    if (!registre_copies::dossier_simple(dossier)) return {};

    registre_copies::Registre registre = registre_copies::lire(dossier);
    const std::size_t listees = registre.copies.size();
    const std::vector<CopieDatee> copies = copies_datees(dossier, registre);
    std::vector<const registre_copies::Copie*> a_retirer;
    if (static_cast<double>(copies.size()) > r.plancher) {
        const std::vector<bool> garde = gardees(copies, r, jour);
        for (std::size_t i = 0; i < copies.size(); ++i) {
            if (!garde[i]) a_retirer.push_back(&copies[i].copie);
        }
        while (!a_retirer.empty() && static_cast<double>(copies.size() - a_retirer.size()) < r.plancher) {
            a_retirer.pop_back();
        }
    }

    std::vector<fs::path> retires;
    std::set<std::string> oubliees;
    for (const registre_copies::Copie* c : a_retirer) {
        if (retirer_copie(dossier, *c, retires)) oubliees.insert(c->nom);
    }
    std::erase_if(registre.copies, [&](const registre_copies::Copie& c) { return oubliees.count(c.nom) != 0; });
    if (!oubliees.empty() || registre.copies.size() != listees) registre_copies::ecrire(dossier, registre);
    return retires;
}

}  // namespace interne

std::vector<fs::path> appliquer_retention(const fs::path& dossier, const Json& regles, std::optional<QDate> aujourd_hui) {
    regle_effective(regles);
    if (!registre_copies::dossier_simple(dossier)) return {};
    registre_copies::retirer_restes(dossier);
    const auto lecture = chronologie_copies::juger(copies_presentes(dossier), aujourd_hui.value_or(horloge::aujourdhui()));
    // A clock far from the copies' own history thins nothing.
    if (lecture.douteuse) return {};
    return eclaircir(dossier, regles, lecture.jour);
}

// ---------------------------------------------------------------- test restore

namespace {

// The newest copy the record lists that is still there, under its name:
// one the user deleted is passed over, one replaced by anything else (a
// link, a folder) is not. When the record lists none (lost, cut, or from
// before there was one), the newest of the company's copies in the folder;
// else a later one only when a run was stopped before it recorded it.
std::optional<registre_copies::Copie> derniere_copie_ecrite(const fs::path& donnees,
                                                            const registre_copies::Registre& registre,
                                                            const std::function<bool(const fs::path&)>& est_a_nous) {
    std::optional<registre_copies::Copie> listee;
    for (auto it = registre.copies.rbegin(); it != registre.copies.rend() && !listee; ++it) {
        std::error_code ec;
        if (fs::symlink_status(donnees / it->nom, ec).type() != fs::file_type::not_found) listee = *it;
    }
    // A name alone never outranks what the record lists: only a copy whose
    // writing the record shows begun and never finished does.
    auto trouvees = registre_copies::non_listees(donnees, registre, est_a_nous);
    if (!registre.copies.empty()) {
        std::erase_if(trouvees, [&](const registre_copies::Copie& c) {
            return !registre_copies::ecriture_interrompue(registre, c.nom);
        });
    }
    if (!trouvees.empty() && (!listee || trouvees.back().nom > listee->nom)) return trouvees.back();
    return listee;
}

std::vector<std::string> avis_d_essai(const fs::path& donnees, const registre_copies::Registre& registre) {
    if (registre.illisible) {
        return {"Le registre des copies de « " + donnees.string() +
                " » est illisible (coupé, vidé ou abîmé) : la copie testée est la plus récente de cette entreprise "
                "trouvée dans ce dossier. Il sera refait à la prochaine sauvegarde."};
    }
    if (registre.altere) {
        return {"Le registre des copies de « " + donnees.string() +
                " » a été modifié à la main : les noms qui n'y désignaient pas une copie de Zelo dans ce dossier ont "
                "été ignorés, et aucun des fichiers qu'ils nomment n'a été ouvert. Il sera remis en ordre à la "
                "prochaine sauvegarde."};
    }
    return {};
}

ErreurValidation copie_alteree(const std::string& nom) {
    return ErreurValidation("La sauvegarde la plus récente, « " + nom +
                            " », n'est plus celle que Zelo a écrite : elle a été modifiée, coupée ou remplacée "
                            "depuis, et ne peut pas servir à restaurer vos données. Faites une nouvelle sauvegarde "
                            "(« Sauvegarder maintenant »), puis testez-la.");
}

}  // namespace

ResultatEssai tester_restauration(bd::Connexion& conn, const fs::path& dossier_sauvegarde) {
    // Its scratch copy lies in the company's folder: the holder's only.
    conn.exiger_ecriture();
    const fs::path donnees = dossier_de_l_entreprise(conn, dossier_sauvegarde, false) / DONNEES;
    if (!registre_copies::dossier_simple(donnees)) throw AucuneSauvegarde();
    const auto est_a_nous = copie_de_l_entreprise(conn);
    const registre_copies::Registre registre =
        registre_copies::lire_pour(donnees, marque_connue(conn).value_or(std::string()), est_a_nous);
    const auto copie = derniere_copie_ecrite(donnees, registre, est_a_nous);
    if (!copie) throw AucuneSauvegarde();
    const fs::path fichier = donnees / copie->nom;
    // Never read through a link: what it leads to was not written here.
    if (!registre_copies::fichier_du_dossier(donnees, copie->nom)) throw copie_alteree(copie->nom);

    ResultatEssai r{fichier, {}, avis_d_essai(donnees, registre)};
    {
        // A copy of the company's data: in a folder of the program's own,
        // never left in the system's temporary folder.
        const plateforme::DossierBrouillon brouillon(chemins::dossier_brouillons());
        const fs::path essai = brouillon.chemin() / "essai.db";
        plateforme::copier_fichier_atomique(fichier, essai);
        // The bytes restored are those written, or the test says so.
        if (fs::file_size(essai) != copie->octets || registre_copies::empreinte(essai) != copie->empreinte) {
            throw copie_alteree(copie->nom);
        }
        r.documents = bd::decompter_sauvegarde(essai);
    }
    return r;
}

}  // namespace moteur::sauvegarde
