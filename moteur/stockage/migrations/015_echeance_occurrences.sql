-- An invoice issued at once from a recurring template was given no due date:
-- it printed no "À payer avant le" and never turned overdue. The ones still
-- owed get the due date that the condition they print gives from their
-- issue date: their own condition, else the company's usual one, when the
-- list gives it a number of days. Paid or cancelled ones stay as they were
-- printed. (The issued-document lock leaves the due date free.)

UPDATE facture SET date_echeance = (
    SELECT date(facture.date_emission, '+' || cp.jours || ' days') FROM condition_paiement cp
    WHERE cp.jours >= 0
      AND cp.nom = COALESCE(NULLIF(TRIM(facture.condition_paiement), ''),
                            (SELECT TRIM(e.conditions_paiement) FROM emetteur e LIMIT 1)))
WHERE type_doc = 'facture' AND statut = 'emise' AND facture_liee_id IS NOT NULL
  AND COALESCE(date_echeance, '') = '' AND date_emission IS NOT NULL
  AND EXISTS (
    SELECT 1 FROM condition_paiement cp
    WHERE cp.jours >= 0
      AND cp.nom = COALESCE(NULLIF(TRIM(facture.condition_paiement), ''),
                            (SELECT TRIM(e.conditions_paiement) FROM emetteur e LIMIT 1)));
