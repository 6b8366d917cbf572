#include "enregistrement.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/montant_texte.h"

#include "moteur/commun/nombres_qc.h"

#include <QCoreApplication>

#include <set>

namespace app::editeur {

namespace {

namespace enr = moteur::enregistrement;
using moteur::Decimal;

QString tr(const char* texte) { return QCoreApplication::translate("EditeurFacture", texte); }

// The price as the catalogue will keep it: an empty or unreadable one is 0.
Decimal prix_lu(const QString& texte) {
    return moteur::nombres_qc::lire_qc(texte.isEmpty() ? std::string("0") : texte.toStdString()).value_or(Decimal());
}

bool fige(const Formulaire& f) { return f.statut != "brouillon" && f.type_doc != "soumission"; }

// A refused line said by its number in the grid, the grid brought to it first.
void refuser_ligne(QWidget* fenetre, const SuitesEnregistrement& suites, int rangee,
                   const moteur::factures::RefusLigne& refus) {
    if (suites.aller_a_la_ligne) suites.aller_a_la_ligne(rangee, refus.champ());
    avertissement(fenetre, tr("Lignes"), tr("Ligne %1 : %2").arg(rangee + 1).arg(QString::fromUtf8(refus.what())));
}

}  // namespace

std::vector<enr::NouvelArticle> proposer_nouveaux_articles(QWidget* fenetre, const std::vector<CodeSaisi>& codes) {
    std::vector<enr::NouvelArticle> retenus;
    std::set<QString> vus;
    for (const CodeSaisi& c : codes) {
        const QString code = c.code.trimmed();
        if (code.isEmpty() || c.au_catalogue || !vus.insert(code).second) continue;
        const QString desc = c.description.trimmed();
        const Decimal prix = prix_lu(c.prix.trimmed());
        const QString texte = tr("« %1 » n'est pas au catalogue.\nCréer cet article (%2, %3)?")
                                  .arg(code, desc.left(40), dollars(prix_texte(prix)));
        if (question(fenetre, tr("Nouveau code"), texte, {tr("Créer l'article"), tr("Ne pas le créer")}) !=
            QMessageBox::Yes) {
            continue;
        }
        retenus.push_back({code.toStdString(), desc.toStdString(), c.type_ligne, prix, c.nature});
    }
    return retenus;
}

bool enregistrer(QWidget* fenetre, moteur::bd::Connexion& conn, std::optional<std::int64_t>& facture_id,
                 const Formulaire& f, const SuitesEnregistrement& suites) {
    if (fige(f)) return true;
    if (!f.client_id) {
        avertissement(fenetre, tr("Client"), tr("Choisissez un client (tapez pour chercher) ou créez-le."));
        return false;
    }
    enr::Document doc;
    std::vector<int> rangees;
    try {
        Saisie saisie = f.lire ? f.lire() : Saisie{};
        doc.lignes = std::move(saisie.lignes);
        rangees = std::move(saisie.rangees);
        doc.entete = std::move(saisie.entete);
    } catch (const moteur::factures::RefusLigne& e) {
        refuser_ligne(fenetre, suites, static_cast<int>(e.ligne()), e);
        return false;
    } catch (const moteur::ErreurValidation& e) {
        avertissement(fenetre, tr("Lignes"), QString::fromUtf8(e.what()));
        return false;
    }
    // The notes and delivery texts, judged as the engine judges them, before
    // any question is asked.
    try {
        enr::verifier_entete(doc.entete);
    } catch (const moteur::ErreurValidation& e) {
        avertissement(fenetre, tr("Enregistrer"), QString::fromUtf8(e.what()));
        return false;
    }
    doc.facture_id = facture_id;
    doc.client_id = *f.client_id;
    doc.type_doc = f.type_doc;
    doc.statut = f.statut;
    // Asked before anything is written: no box waits on an open transaction.
    doc.nouveaux_articles = proposer_nouveaux_articles(fenetre, f.codes);

    enr::Resultat r;
    try {
        r = enr::enregistrer_brouillon(conn, doc);
        facture_id = r.facture_id;
        conn.commit();
    } catch (const moteur::factures::RefusLigne& e) {
        // A line beyond the limits is the user's to mend, named and shown;
        // nothing of the save stays.
        detail::annuler_action(conn);
        const std::size_t i = e.ligne();
        refuser_ligne(fenetre, suites, i < rangees.size() ? rangees[i] : static_cast<int>(i), e);
        return false;
    } catch (const moteur::ErreurValidation& e) {
        // Any other value the engine refuses, told in a sentence; nothing of the save stays.
        detail::annuler_action(conn);
        if (r.cree) facture_id.reset();
        avertissement(fenetre, tr("Lignes"), QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        detail::annuler_action(conn);
        if (r.cree) facture_id.reset();
        throw;
    }
    if (r.mode_appris && suites.mode_appris) suites.mode_appris(QString::fromStdString(*r.mode_appris));
    if (r.adresse_apprise && suites.adresse_apprise) suites.adresse_apprise();
    for (const std::string& code : r.articles_refuses) {
        avertissement(fenetre, tr("Catalogue"),
                      tr("« %1 » n'a pas pu être créé (code en double?).").arg(QString::fromStdString(code)));
    }
    if (suites.marquer_sauve) suites.marquer_sauve();
    return true;
}

}  // namespace app::editeur
