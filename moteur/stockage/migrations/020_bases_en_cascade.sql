-- What a tax row's base holds of the taxes applied before it. A compound
-- rate ("sous_total_plus_taxes_avant") is charged on its lines and on what
-- the taxes before it come to on them, and its `montant_base` holds both:
-- less this, it is what its lines gave it (0 for a rate on the subtotal).
-- NULL on the rows frozen before: a compound rate was then charged on its
-- lines alone, its base holds nothing else, and its credit notes give it
-- back the same way.
ALTER TABLE facture_taxe ADD COLUMN taxes_avant DECIMAL;
