#include "sequence.h"

#include "avis.h"
#include "cluf.h"
#include "lecture_seule.h"
#include "premier_lancement.h"
#include "verifications.h"
#include "verrou_ouverture.h"

#include "app/coffre/reprise.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/patience.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/demo.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace app::demarrage {

namespace {

namespace md = moteur::demarrage;

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

// The argument right after the first occurrence of `option`; none when the
// option is absent or last.
std::optional<QString> argument_apres(const QStringList& arguments, const QString& option) {
    const qsizetype i = arguments.indexOf(option);
    if (i < 0 || i + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(i + 1);
}

// A restore's mark set aside unfollowed: said first; the start then goes on
// with the files as they stand.
void dire_marque_ecartee(const std::optional<std::string>& phrase) {
    if (phrase) avertissement(nullptr, tr_("Zelo — restauration interrompue"), QString::fromStdString(*phrase));
}

// --donnees <folder>, then --demo [kind]: every later path lies in the
// folder they select. The demonstration asked for, if any; it is prepared
// once a restore left half done there is taken up.
std::optional<std::string> appliquer_ligne_de_commande(const QStringList& arguments) {
    if (const auto dossier = argument_apres(arguments, QStringLiteral("--donnees"))) {
        moteur::chemins::definir_dossier_donnees(dossier->toStdString());
    }
    if (!arguments.contains(QStringLiteral("--demo"))) return std::nullopt;
    std::string sorte = "complete";
    if (const auto mot = argument_apres(arguments, QStringLiteral("--demo"))) {
        const std::string m = mot->toStdString();
        if (std::find(moteur::chemins::DEMOS.begin(), moteur::chemins::DEMOS.end(), m) != moteur::chemins::DEMOS.end()) {
            sorte = m;
        }
    }
    moteur::chemins::activer_mode_demo(sorte);
    return sorte;
}

bool restauration_en_cours() { return md::restauration_laissee(moteur::chemins::chemin_bd()); }

// A restore a stopped program left half done is finished or undone before
// anything reads the vault or the base, whatever is asked afterwards — and
// only by the run that holds the company: another run may be making it at
// this very moment.
std::optional<Sortie> reprendre_la_restauration(VerrouOuverture& verrou) {
    if (!tenir_pour_la_reprise(verrou, moteur::chemins::chemin_bd())) return Sortie{0};
    dire_marque_ecartee(md::finir_restauration(moteur::chemins::chemin_bd()));
    return std::nullopt;
}

void marquer_consultation() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->setProperty("lecture_seule", true);
}

// An update cannot wait for whoever holds the company (`etat`), or for a
// folder that refuses writing (`sans_ecriture`): said, with what to do first.
void dire_consultation_impossible(bool sans_ecriture, const moteur::poste::EtatVerrou& etat) {
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = sans_ecriture ? tr_("Zelo — vos données en lecture seule")
              : etat.ici    ? tr_("Zelo — vos données sont déjà ouvertes")
                            : tr_("Zelo — quelqu'un d'autre est dedans");
    b.texte = tr_("Consultation impossible pour l'instant : vos données doivent d'abord être mises à jour pour "
                  "cette version de Zelo, et une mise à jour écrit dans le fichier.\n\n") +
              (sans_ecriture ? tr_("Pour continuer, au choix :\n") + facons_d_ecrire_a_nouveau()
                             : QString::fromStdString(moteur::poste::avant_de_relancer(etat)));
    b.boutons = {BoutonBoite::propre(tr_("Fermer"), QMessageBox::RejectRole)};
    demandes().boite(b);
}

// How this run holds the company: the lock taken, or a consultation and
// the sentence its writes are refused with.
struct Tenue {
    std::optional<Sortie> sortie;
    bool consultation = false;
    std::string motif = moteur::bd::MESSAGE_CONSULTATION;
};

// A consultation needs a file that is up to date: no upgrade may write.
// `sans_ecriture`: the folder refuses writing (else `etat`, another run or
// something unknown, holds the company).
Tenue consulter(const md::Analyse& a, std::string motif, const moteur::poste::EtatVerrou& etat = {},
                bool sans_ecriture = false) {
    if (a.schema < a.schema_max) {
        dire_consultation_impossible(sans_ecriture, etat);
        return {Sortie{0}, false};
    }
    marquer_consultation();
    return {std::nullopt, true, std::move(motif)};
}

// No company to open: no file, or one that holds nothing (a first start
// stopped before its first table, or a base emptied), which is examined as
// an empty base to bring up to date. The welcome comes either way, with its
// way to restore a copy; there is nothing to update.
bool sans_compagnie(const md::Analyse& a) {
    return a.situation == md::NOUVELLE || (a.situation == md::MISE_A_JOUR && a.schema == 0);
}

// How many times the lock may be found free and then taken by someone
// else before the user is told that it cannot be had: a file rewritten
// without end by something else never keeps the start turning.
constexpr int TOURS_SANS_QUESTION = 3;

// The lock, read before anything is written; the update dialog comes after
// the user knows who else is in, and the lock is taken right before the
// first write. Another run that took it meanwhile is asked about again; a
// lock that cannot be written is said, and never worked around.
Tenue tenir_la_compagnie(const md::Analyse& a, VerrouOuverture& verrou) {
    const std::filesystem::path bd = moteur::chemins::chemin_bd();
    // A folder that refuses writing can neither be upgraded nor locked.
    if (const ChoixVerrou droit = lire_droit_d_ecriture(bd); droit != ChoixVerrou::ouvrir) {
        return droit == ChoixVerrou::consulter ? consulter(a, moteur::bd::MESSAGE_LECTURE_SEULE, {}, true)
                                               : Tenue{Sortie{0}, false};
    }
    Decision d = lire_verrou_ouverture(bd);
    if (d.choix == ChoixVerrou::fermer) return {Sortie{0}, false};
    if (d.choix == ChoixVerrou::consulter) return consulter(a, d.motif, d.etat);
    if (a.situation == md::MISE_A_JOUR) {
        if (const auto sortie = proposer_mise_a_jour(a)) return {sortie, false};
    }
    for (int tours = 0;; ++tours) {
        const moteur::poste::Prise prise = verrou.prendre(d.choix == ChoixVerrou::forcer);
        if (prise == moteur::poste::Prise::prise) return {};
        d = prise == moteur::poste::Prise::occupe ? lire_verrou_ouverture(bd) : dire_prise_impossible(bd);
        if (d.choix == ChoixVerrou::ouvrir && tours >= TOURS_SANS_QUESTION) d = dire_prise_impossible(bd);
        if (d.choix == ChoixVerrou::fermer) return {Sortie{0}, false};
        if (d.choix == ChoixVerrou::consulter) return consulter(a, d.motif, d.etat);
    }
}

// The company opened; data of an older version brought up to date under
// the please-wait indicator, shown at once (the user has just accepted the
// update): a long history takes a few seconds.
moteur::bd::Connexion ouvrir_la_compagnie(const std::optional<std::string>& cle, bool mise_a_jour) {
    if (!mise_a_jour) return moteur::migrations_moteur::ouvrir_et_migrer(std::nullopt, cle);
    app::style::Patience patience(nullptr, message_mise_a_jour(), 0);
    patience.compter_en(app::style::Patience::Compte::pourcentage);
    return patience.executer([&] { return moteur::migrations_moteur::ouvrir_et_migrer(std::nullopt, cle, patience.suivi()); });
}

// Steps 13 to 18 of a normal opening: each may write.
std::optional<Sortie> verifier_ouverture(moteur::bd::ConnexionActive& source) {
    _avis_beta_une_fois(source.courante());
    moteur::demarrage::marquer_version(source.courante(), moteur::chemins::VERSION);
    if (!moteur::premier_demarrage::cluf_accepte(source.courante())) {
        DialogueCLUF cluf(source.courante());
        if (demandes().executer(cluf) != QDialog::Accepted) return Sortie{0};
    }
    if (const auto sortie = premier_lancement(source)) return sortie;
    _proposer_allegement(source.courante());
    _avertir_multi_poste(source.courante());
    return std::nullopt;
}

// The holder's first writes, before the main window: the version's marks,
// the licence, the first run's questions, and the vault's journal.
std::optional<Sortie> preparer_la_compagnie(moteur::bd::ConnexionActive& source) {
    if (const auto sortie = verifier_ouverture(source)) return sortie;
    // The holder of the company seals the journal, unlock included, and
    // hears, before the main window, of a base put back behind it.
    moteur::coffre::journaliser_demarrage(source.courante());
    app::coffre::signaler_donnees_en_arriere(source.courante());
    return std::nullopt;
}

}  // namespace

QString message_mise_a_jour() { return tr_("Mise à jour de vos données pour cette version de Zelo — un instant…"); }

void basculer_en_consultation(moteur::bd::ConnexionActive& source, const std::string& motif) {
    moteur::bd::Connexion& conn = source.courante();
    if (!conn.consultation()) conn.passer_en_consultation(motif);
    marquer_consultation();
}

namespace {

// Another program kept the data busy past the library's patience while the
// start opened them or wrote its first marks: nothing is wrong with them.
// Said so, the company given back; begun again when the user asks.
int recommencer_apres_occupation(const QStringList& arguments, const Ouvrir& ouvrir,
                                 std::unique_ptr<VerrouOuverture>& verrou) {
    verrou.reset();
    if (!reessayer_donnees_occupees()) return 0;
    moteur::bd::CLE_SESSION.effacer();
    return executer_sequence(arguments, ouvrir);
}

}  // namespace

int executer_sequence(const QStringList& arguments, const Ouvrir& ouvrir) {
    const std::optional<std::string> demo = appliquer_ligne_de_commande(arguments);
    auto verrou = std::make_unique<VerrouOuverture>(moteur::chemins::chemin_bd());
    const bool marque_au_debut = restauration_en_cours();
    if (marque_au_debut) {
        if (const auto sortie = reprendre_la_restauration(*verrou)) return sortie->code;
    }
    if (demo) moteur::demo::preparer(*demo);
    ResultatCoffre coffre = verifier_coffre();
    if (coffre.sortie) return coffre.sortie->code;

    md::Analyse a = analyser_donnees(coffre.cle);
    if (const auto sortie = refuser_situation(a, coffre)) return sortie->code;
    if (sans_compagnie(a)) {
        if (const auto sortie = accueillir(a, coffre)) return sortie->code;
    }
    const std::optional<std::string> cle = std::move(coffre.cle);
    Tenue tenue = tenir_la_compagnie(a, *verrou);
    if (tenue.sortie) return tenue.sortie->code;
    if (!tenue.consultation) {
        // A restore a run that stopped since began after this start looked:
        // taken up, and the start made again on what it left.
        if (!marque_au_debut && restauration_en_cours()) {
            verrou.reset();
            moteur::bd::CLE_SESSION.effacer();
            return executer_sequence(arguments, ouvrir);
        }
        // What a restore's door left unfinished is the holder's to clear.
        dire_marque_ecartee(md::finir_restauration(moteur::chemins::chemin_bd()));
    }
    // The holder settles what a stop or the recovery key left to the vault
    // before anything else.
    if (cle && !tenue.consultation) {
        sous_filet([&] {
            app::coffre::reprendre_coffre(*cle, coffre.par_secours, [&] { verrou->exiger_encore_tenu(); });
        });
        // Another run took the company while the vault's questions were
        // open (said already): the start goes on as a consultation.
        if (!verrou->tenu()) {
            const moteur::poste::EtatVerrou etat = moteur::poste::etat_verrou(moteur::chemins::chemin_bd());
            tenue = consulter(a, moteur::poste::motif_consultation(etat), etat);
            if (tenue.sortie) return tenue.sortie->code;
        }
    }

    // A consultation makes nothing, here as anywhere.
    if (!tenue.consultation) moteur::chemins::preparer_dossier_visible();
    std::optional<moteur::bd::Connexion> ouverte;
    try {
        ouverte.emplace(tenue.consultation
                            ? moteur::bd::connexion_consultation(moteur::chemins::chemin_bd(), cle, tenue.motif)
                            : ouvrir_la_compagnie(cle, a.situation == md::MISE_A_JOUR));
    } catch (const std::exception& e) {
        if (base_occupee(e)) return recommencer_apres_occupation(arguments, ouvrir, verrou);
        // An upgrade the disk stopped for room leaves the base whole at the
        // version its last script reached: nothing to restore.
        if (const std::optional<EchecDisque> echec = echec_disque(e);
            echec && a.situation == md::MISE_A_JOUR && manque_de_place(echec->panne)) {
            dire_mise_a_jour_sans_place(a, echec->panne);
            return 1;
        }
        // Said and logged as any unexpected failure; then the way to
        // another copy, and the start begins again with it.
        signaler_exception_courante();
        verrou.reset();
        if (!reprendre_apres_echec()) return 1;
        moteur::bd::CLE_SESSION.effacer();
        return executer_sequence(arguments, ouvrir);
    }
    std::optional<moteur::bd::ConnexionActive> source(std::in_place, std::move(*ouverte));
    if (!tenue.consultation) {
        // Every write from now on first checks that the company is still ours.
        source->garder(verrou->gardien());
        try {
            if (const auto sortie = preparer_la_compagnie(*source)) return sortie->code;
        } catch (const moteur::ErreurBD& e) {
            if (!moteur::bd::est_occupee(e)) throw;
            // Closed first: its own read would keep the next start waiting.
            source.reset();
            return recommencer_apres_occupation(arguments, ouvrir, verrou);
        }
    }

    try {
        return ouvrir(*source, *verrou);
    } catch (const moteur::ErreurBD& e) {
        // The main window's first reads met another program's long write
        // (what happens in its loop never comes out of it).
        if (!moteur::bd::est_occupee(e)) throw;
        source.reset();
        return recommencer_apres_occupation(arguments, ouvrir, verrou);
    }
}

}  // namespace app::demarrage
