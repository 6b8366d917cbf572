-- What an issued document prints about its client's exemption, frozen at
-- issue like its taxes: the sentence naming the taxes taken off and the
-- reason ("" when none was). Documents issued before keep NULL. The lock on
-- issued documents holds it too.
ALTER TABLE facture ADD COLUMN exoneration_figee TEXT;

DROP TRIGGER verrou_facture_modification;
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
    AND NEW.sous_total IS OLD.sous_total
    AND NEW.total_taxes IS OLD.total_taxes
    AND NEW.total IS OLD.total
 )
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : modification refusée');
END;
