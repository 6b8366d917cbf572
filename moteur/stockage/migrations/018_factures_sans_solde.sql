-- An invoice that owes nothing is settled. Older versions issued an invoice
-- of 0 $ (a repair under warranty, a 100 % discount) or below 0 $ (a return
-- larger than the sale) as owed: it stayed "to receive", turned overdue for
-- ever, was counted late on the dashboard and offered for a reminder, and no
-- payment nor credit note could settle it. Every issued invoice whose total,
-- less its payments and its issued credit notes, comes to 0 or less is
-- settled here, as issuing one of 0 $ now does (below 0 $ is now refused).
-- No payment row is written: no money came in. Stored rather than decided
-- at each reading: the status is what every list, filter, report, preview
-- and export reads.
--
-- The balance is added in whole cents, which is exact: every document
-- total is a sum of amounts rounded to the cent, and a payment is refused
-- beyond two decimals.

UPDATE facture SET statut = 'payee'
WHERE type_doc = 'facture' AND statut = 'emise' AND total IS NOT NULL
  AND CAST(ROUND(total * 100) AS INTEGER)
      - COALESCE((SELECT SUM(CAST(ROUND(p.montant * 100) AS INTEGER)) FROM paiement p
                  WHERE p.facture_id = facture.id), 0)
      - COALESCE((SELECT SUM(CAST(ROUND(n.total * 100) AS INTEGER)) FROM facture n
                  WHERE n.facture_liee_id = facture.id
                  AND n.type_doc = 'note_credit' AND n.statut IN ('emise', 'payee')), 0)
      <= 0;
