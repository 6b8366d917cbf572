-- An issued credit note settles the invoice it credits (`facture_liee_id`):
-- the invoice owes that much less, and once nothing is owed on it, it is
-- settled. Credit notes issued before that rule left their invoice issued,
-- owing nothing yet still "to receive", later overdue and offered for a
-- reminder; they are settled here as issuing one now does. No payment row
-- is written: a credit is no money received.
--
-- The balance is added in whole cents, which is exact: every document
-- total is a sum of amounts rounded to the cent, and a payment is refused
-- beyond two decimals.

UPDATE facture SET statut = 'payee'
WHERE type_doc = 'facture' AND statut = 'emise'
  AND EXISTS (SELECT 1 FROM facture n WHERE n.facture_liee_id = facture.id
              AND n.type_doc = 'note_credit' AND n.statut IN ('emise', 'payee'))
  AND CAST(ROUND(COALESCE(total, 0) * 100) AS INTEGER)
      - COALESCE((SELECT SUM(CAST(ROUND(p.montant * 100) AS INTEGER)) FROM paiement p
                  WHERE p.facture_id = facture.id), 0)
      - COALESCE((SELECT SUM(CAST(ROUND(n.total * 100) AS INTEGER)) FROM facture n
                  WHERE n.facture_liee_id = facture.id
                  AND n.type_doc = 'note_credit' AND n.statut IN ('emise', 'payee')), 0)
      <= 0;

-- A credit note is owed by no date: the due date its draft took from the
-- editor was never printed and means nothing; it is no longer kept. (The
-- issued-document lock leaves the due date free.)
UPDATE facture SET date_echeance = NULL WHERE type_doc = 'note_credit' AND date_echeance IS NOT NULL;
