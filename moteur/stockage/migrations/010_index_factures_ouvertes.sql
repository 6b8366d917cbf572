-- The open invoices (issued, not paid) are read on every display of the
-- dashboard and of the to-do list. Quotes and credit notes keep the issued
-- status for ever, so finding open invoices by status alone reads the whole
-- history of those; by kind then status, the search reads only the open
-- invoices, and the due date and total come from the index itself.
CREATE INDEX idx_facture_ouvertes ON facture (type_doc, statut, date_echeance, total);
