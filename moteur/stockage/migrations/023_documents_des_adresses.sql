-- The documents of the clients whose place the previous script found. The
-- upgrade that froze where each issued document's client was (021) took it
-- from the card, which said nothing for a client made before provinces
-- were kept: such documents froze no province, and the reports could not
-- say that a sale to Paris or Boston was an export. Each issued document
-- that froze none takes, once, its client's province as now found, and
-- adds to the taxes it froze as not applying the ones its client's card
-- says do not apply there, in force on its date, that it did not bear.
-- Nothing else of an issued document changes.
DROP TRIGGER verrou_facture_modification;

UPDATE facture SET
    province_figee = (SELECT c.province FROM client c WHERE c.id = facture.client_id),
    non_applicables_figees = COALESCE(non_applicables_figees, '') || COALESCE((
        SELECT CASE WHEN COALESCE(facture.non_applicables_figees, '') = '' THEN '' ELSE ',' END
               || group_concat(code_taxe, ',') FROM (
            SELECT DISTINCT e.code_taxe FROM exemption_taxe e
              JOIN taxe t ON t.code = e.code_taxe
              JOIN taux_taxe r ON r.taxe_id = t.id
             WHERE e.portee = 'client' AND e.cible_id = facture.client_id AND e.genre = 'non_applicable'
               AND r.date_debut <= facture.date_emission
               AND (r.date_fin IS NULL OR r.date_fin >= facture.date_emission)
               AND instr(',' || COALESCE(facture.non_applicables_figees, '') || ',', ',' || e.code_taxe || ',') = 0
               AND NOT EXISTS (SELECT 1 FROM facture_taxe ft
                               WHERE ft.facture_id = facture.id AND ft.code_fige = e.code_taxe)
             ORDER BY e.code_taxe)), '')
WHERE statut <> 'brouillon' AND province_figee IS NULL
  AND EXISTS (SELECT 1 FROM client c WHERE c.id = facture.client_id AND COALESCE(c.province, '') <> '');

CREATE TRIGGER verrou_facture_modification
BEFORE UPDATE ON facture
WHEN OLD.type_doc <> 'soumission' AND OLD.statut <> 'brouillon'
 AND NOT (
        (NEW.statut IS OLD.statut OR (OLD.statut = 'emise' AND NEW.statut = 'payee'))
    AND NEW.id IS OLD.id
    AND NEW.client_id IS OLD.client_id
    AND NEW.type_doc IS OLD.type_doc
    AND NEW.numero IS OLD.numero
    AND NEW.sequence IS OLD.sequence
    AND NEW.serie IS OLD.serie
    AND NEW.date_emission IS OLD.date_emission
    AND NEW.emis_le IS OLD.emis_le
    AND NEW.cree_le IS OLD.cree_le
    AND NEW.condition_paiement IS OLD.condition_paiement
    AND NEW.bon_commande IS OLD.bon_commande
    AND NEW.nom_occasionnel IS OLD.nom_occasionnel
    AND NEW.livre_a_nom IS OLD.livre_a_nom
    AND NEW.livre_a_adresse IS OLD.livre_a_adresse
    AND NEW.mode_livraison IS OLD.mode_livraison
    AND NEW.livre_note IS OLD.livre_note
    AND NEW.note_client IS OLD.note_client
    AND NEW.est_recurrente IS OLD.est_recurrente
    AND NEW.frequence IS OLD.frequence
    AND NEW.prochaine_echeance IS OLD.prochaine_echeance
    AND NEW.facture_liee_id IS OLD.facture_liee_id
    AND NEW.regime_fige IS OLD.regime_fige
    AND NEW.no_tps_fige IS OLD.no_tps_fige
    AND NEW.no_tvq_fige IS OLD.no_tvq_fige
    AND NEW.langue_figee IS OLD.langue_figee
    AND NEW.texte_pied_fige IS OLD.texte_pied_fige
    AND NEW.exoneration_figee IS OLD.exoneration_figee
    AND NEW.province_figee IS OLD.province_figee
    AND NEW.non_applicables_figees IS OLD.non_applicables_figees
    AND NEW.sous_total IS OLD.sous_total
    AND NEW.total_taxes IS OLD.total_taxes
    AND NEW.total IS OLD.total
 )
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : modification refusée');
END;

-- One name for one tax: the harmonised tax, named after Ontario by the
-- program's demonstration when it had one rate, bears every province's.
-- Renamed only where it still has the name the program gave it; after the
-- upgrade that read the province from that name (021).
UPDATE taxe SET nom = 'Taxe de vente harmonisée'
WHERE upper(trim(code)) IN ('TVH', 'HST') AND nom = 'Taxe de vente harmonisée (Ontario)';
UPDATE exemption_taxe SET motif = 'Client au Québec — la TVH ne s''applique pas'
WHERE genre = 'non_applicable' AND motif = 'Client au Québec — la TVH (Ontario) ne s''applique pas';
