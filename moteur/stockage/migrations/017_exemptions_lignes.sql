-- What each line's article was exempt of when its document was issued (tax
-- codes joined by ","; "" for none), so that a credit note gives back the
-- taxes the line bore, whatever the article's exemptions became since.
-- Lines issued before keep NULL: their invoice's frozen tax bases tell
-- what they bore. The lock on issued documents' lines holds it too.
ALTER TABLE ligne_facture ADD COLUMN exemptions_figees TEXT;
