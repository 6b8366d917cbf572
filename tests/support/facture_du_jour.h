#pragma once
// What a document froze of its taxes and its client's exemption, as one
// line ("TPS 5 % 5.00, TVQ 9.975 % 9.98 · « Client exonéré de … »"), and a
// new invoice of 100 $ of work for a client, issued today as the editor
// issues it: that line, or the refusal's first words.

#include "moteur/commun/horloge.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"

#include <string>

namespace test {

inline std::string taxes_et_exoneration(moteur::bd::Connexion& c, std::int64_t id) {
    std::string r;
    c.pour_chaque("SELECT code_fige, taux_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY id", {id},
                  [&](const moteur::bd::Ligne& l) {
                      r += (r.empty() ? "" : ", ") + l[0].texte() + " " + l[1].decimal().texte() + " % " +
                           l[2].decimal().quantize(-2).texte_fixe();
                  });
    const std::string exoneration =
        c.valeur("SELECT COALESCE(exoneration_figee, '') FROM facture WHERE id=?", {id}).texte();
    return (r.empty() ? "aucune taxe" : r) + (exoneration.empty() ? "" : " · « " + exoneration + " »");
}

inline std::string facture_du_jour(moteur::bd::Connexion& c, std::int64_t client) {
    namespace enr = moteur::enregistrement;
    const std::string aujourdhui = moteur::horloge::aujourdhui_iso();
    enr::Document d;
    d.client_id = client;
    d.lignes = {{"Travaux", moteur::Decimal(1), moteur::Decimal(100), std::nullopt, "service", "taxable"}};
    d.entete.date_emission = aujourdhui;
    const std::int64_t id = enr::enregistrer_brouillon(c, d).facture_id;
    c.commit();
    try {
        moteur::factures::finaliser(c, id, aujourdhui);
    } catch (const moteur::ErreurValidation& e) {
        c.rollback();
        const std::string phrase = e.what();
        return "refusée : " + phrase.substr(0, phrase.find(" : "));
    }
    c.commit();
    return taxes_et_exoneration(c, id);
}

}  // namespace test
