-- The period reports (the accountant's workbook, the CSV pack, the year's
-- figures) read the invoices and credit notes issued between two dates. By
-- kind then issue date, a year of ten is read without touching the others.
CREATE INDEX idx_facture_type_date ON facture (type_doc, date_emission);
