-- A closed fiscal year locks its period: nothing dated inside it is issued,
-- paid, or added to, changed in or deleted from the expenses until the year
-- is reopened. The lock lives here so that every writer meets it.
--
-- What stays free: quotes, drafts (whatever their date), and the writes that
-- follow an issue made before the closing (the paid status, the internal
-- note), as long as the payment itself is dated in an open year.

-- Documents: an invoice or credit note that becomes issued (inserted issued,
-- or leaving the draft status) with an issue date inside a closed year.

CREATE TRIGGER annee_fermee_emission_insertion
BEFORE INSERT ON facture
WHEN NEW.type_doc IN ('facture', 'note_credit') AND NEW.statut <> 'brouillon'
 AND EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
             AND NEW.date_emission BETWEEN e.date_debut AND e.date_fin)
BEGIN
    SELECT RAISE(ABORT, 'validation: Ce document est daté dans une année fermée : il ne peut pas être émis. Au besoin, rouvrez l''année dans « Années fermées… ».');
END;

CREATE TRIGGER annee_fermee_emission
BEFORE UPDATE OF statut, type_doc, date_emission ON facture
WHEN NEW.type_doc IN ('facture', 'note_credit') AND NEW.statut <> 'brouillon'
 AND NOT (OLD.type_doc IN ('facture', 'note_credit') AND OLD.statut <> 'brouillon')
 AND EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
             AND NEW.date_emission BETWEEN e.date_debut AND e.date_fin)
BEGIN
    SELECT RAISE(ABORT, 'validation: Ce document est daté dans une année fermée : il ne peut pas être émis. Au besoin, rouvrez l''année dans « Années fermées… ».');
END;

-- Payments: recorded, changed (by their old or their new date) or deleted
-- inside a closed year.

CREATE TRIGGER annee_fermee_paiement_insertion
BEFORE INSERT ON paiement
WHEN EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
             AND NEW.date_paiement BETWEEN e.date_debut AND e.date_fin)
BEGIN
    SELECT RAISE(ABORT, 'validation: Ce paiement est daté dans une année fermée : il ne peut pas être enregistré. Au besoin, rouvrez l''année dans « Années fermées… ».');
END;

CREATE TRIGGER annee_fermee_paiement_modification
BEFORE UPDATE ON paiement
BEGIN
    SELECT RAISE(ABORT, 'validation: Ce paiement appartient à une année fermée : il ne peut pas être modifié. Au besoin, rouvrez l''année dans « Années fermées… ».')
    WHERE EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
                  AND OLD.date_paiement BETWEEN e.date_debut AND e.date_fin);
    SELECT RAISE(ABORT, 'validation: La nouvelle date de ce paiement tombe dans une année fermée : il ne peut pas y être déplacé. Au besoin, rouvrez l''année dans « Années fermées… ».')
    WHERE EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
                  AND NEW.date_paiement BETWEEN e.date_debut AND e.date_fin);
END;

CREATE TRIGGER annee_fermee_paiement_suppression
BEFORE DELETE ON paiement
WHEN EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
             AND OLD.date_paiement BETWEEN e.date_debut AND e.date_fin)
BEGIN
    SELECT RAISE(ABORT, 'validation: Ce paiement appartient à une année fermée : il ne peut pas être supprimé. Au besoin, rouvrez l''année dans « Années fermées… ».');
END;

-- Expenses: added, changed (by their old or their new date) or deleted
-- inside a closed year, breakdown lines included.

CREATE TRIGGER annee_fermee_depense_insertion
BEFORE INSERT ON depense
WHEN EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
             AND NEW.date_depense BETWEEN e.date_debut AND e.date_fin)
BEGIN
    SELECT RAISE(ABORT, 'validation: Cette dépense est datée dans une année fermée : elle ne peut pas être ajoutée. Au besoin, rouvrez l''année dans « Années fermées… ».');
END;

CREATE TRIGGER annee_fermee_depense_modification
BEFORE UPDATE ON depense
BEGIN
    SELECT RAISE(ABORT, 'validation: Cette dépense appartient à une année fermée : elle ne peut pas être modifiée. Au besoin, rouvrez l''année dans « Années fermées… ».')
    WHERE EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
                  AND OLD.date_depense BETWEEN e.date_debut AND e.date_fin);
    SELECT RAISE(ABORT, 'validation: La nouvelle date de cette dépense tombe dans une année fermée : elle ne peut pas y être déplacée. Au besoin, rouvrez l''année dans « Années fermées… ».')
    WHERE EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
                  AND NEW.date_depense BETWEEN e.date_debut AND e.date_fin);
END;

CREATE TRIGGER annee_fermee_depense_suppression
BEFORE DELETE ON depense
WHEN EXISTS (SELECT 1 FROM exercice e WHERE e.ferme_le IS NOT NULL
             AND OLD.date_depense BETWEEN e.date_debut AND e.date_fin)
BEGIN
    SELECT RAISE(ABORT, 'validation: Cette dépense appartient à une année fermée : elle ne peut pas être supprimée. Au besoin, rouvrez l''année dans « Années fermées… ».');
END;

CREATE TRIGGER annee_fermee_ventilation_insertion
BEFORE INSERT ON depense_ligne
WHEN EXISTS (SELECT 1 FROM depense d JOIN exercice e ON d.date_depense BETWEEN e.date_debut AND e.date_fin
             WHERE d.id = NEW.depense_id AND e.ferme_le IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'validation: Cette dépense appartient à une année fermée : sa ventilation ne peut pas être modifiée. Au besoin, rouvrez l''année dans « Années fermées… ».');
END;

CREATE TRIGGER annee_fermee_ventilation_modification
BEFORE UPDATE ON depense_ligne
WHEN EXISTS (SELECT 1 FROM depense d JOIN exercice e ON d.date_depense BETWEEN e.date_debut AND e.date_fin
             WHERE d.id IN (OLD.depense_id, NEW.depense_id) AND e.ferme_le IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'validation: Cette dépense appartient à une année fermée : sa ventilation ne peut pas être modifiée. Au besoin, rouvrez l''année dans « Années fermées… ».');
END;

CREATE TRIGGER annee_fermee_ventilation_suppression
BEFORE DELETE ON depense_ligne
WHEN EXISTS (SELECT 1 FROM depense d JOIN exercice e ON d.date_depense BETWEEN e.date_debut AND e.date_fin
             WHERE d.id = OLD.depense_id AND e.ferme_le IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'validation: Cette dépense appartient à une année fermée : sa ventilation ne peut pas être modifiée. Au besoin, rouvrez l''année dans « Années fermées… ».');
END;
