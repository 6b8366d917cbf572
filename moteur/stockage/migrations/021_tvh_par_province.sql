-- A rate of the harmonised tax belongs to a province: each of the five
-- provinces charges its own (13 % in Ontario, 15 % in New Brunswick…), and
-- a client is charged its own province's. NULL for every other tax's rate.
ALTER TABLE taux_taxe ADD COLUMN province TEXT;

-- The rates entered before belonged to no province and were charged in all
-- five. Each is given, once, the province its tax's name names, else the
-- one whose rate it was on its first day when only one had that rate, else
-- the harmonised province of the clients it was charged to most, else
-- Ontario (the one the program's own texts named).
UPDATE taux_taxe SET province = (
    SELECT CASE
        WHEN t.nom LIKE '%ontario%' THEN 'ON'
        WHEN t.nom LIKE '%brunswick%' THEN 'NB'
        WHEN t.nom LIKE '%cosse%' OR t.nom LIKE '%scotia%' THEN 'NS'
        WHEN t.nom LIKE '%prince%' THEN 'PE'
        WHEN t.nom LIKE '%terre-neuve%' OR t.nom LIKE '%terre neuve%' OR t.nom LIKE '%newfoundland%'
             OR t.nom LIKE '%labrador%' THEN 'NL'
        WHEN taux_taxe.taux = 14 AND taux_taxe.date_debut >= '2025-04-01' THEN 'NS'
        WHEN taux_taxe.taux = 14 AND taux_taxe.date_debut >= '2013-04-01' AND taux_taxe.date_debut < '2016-10-01'
             THEN 'PE'
        WHEN taux_taxe.taux = 15 AND taux_taxe.date_debut >= '2010-07-01' AND taux_taxe.date_debut < '2016-07-01'
             THEN 'NS'
        ELSE COALESCE(
            (SELECT c.province FROM facture_taxe ft
               JOIN facture f ON f.id = ft.facture_id
               JOIN client c ON c.id = f.client_id
              WHERE ft.code_fige = t.code AND ft.taux_fige = taux_taxe.taux
                AND c.province IN ('ON', 'NB', 'NS', 'PE', 'NL')
              GROUP BY c.province ORDER BY COUNT(*) DESC, c.province LIMIT 1),
            CASE WHEN taux_taxe.taux = 15 THEN 'NB' ELSE 'ON' END)
    END
    FROM taxe t WHERE t.id = taux_taxe.taxe_id)
WHERE taxe_id IN (SELECT id FROM taxe WHERE upper(trim(code)) IN ('TVH', 'HST'));

-- Where an issued document's client was, and which of the taxes in force
-- on its date did not apply there (codes joined by ","; "" for none),
-- frozen at issue like its taxes: the reports say why such a sale bore no
-- tax (a client outside Canada, another province's taxes) rather than
-- leaving it to be verified. The documents issued before are given, once,
-- what their client's card says now; the lock on issued documents holds
-- both from then on.
ALTER TABLE facture ADD COLUMN province_figee TEXT;
ALTER TABLE facture ADD COLUMN non_applicables_figees TEXT;

DROP TRIGGER verrou_facture_modification;

UPDATE facture SET
    province_figee = (SELECT c.province FROM client c WHERE c.id = facture.client_id),
    non_applicables_figees = COALESCE((
        SELECT group_concat(code_taxe, ',') FROM (
            SELECT DISTINCT e.code_taxe FROM exemption_taxe e
              JOIN taxe t ON t.code = e.code_taxe
              JOIN taux_taxe r ON r.taxe_id = t.id
             WHERE e.portee = 'client' AND e.cible_id = facture.client_id AND e.genre = 'non_applicable'
               AND r.date_debut <= facture.date_emission
               AND (r.date_fin IS NULL OR r.date_fin >= facture.date_emission)
             ORDER BY e.code_taxe)), '')
WHERE statut <> 'brouillon';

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
