-- What each line of a document issued before its lines froze their
-- articles' exemptions bore, decided once from what the document froze:
-- its tax bases (for a credit note, beside its invoice's taxes). The step
-- that decides runs with this script, in its transaction (it sums amounts
-- exactly, which SQL does not), and writes `exemptions_figees` on every such
-- line. Where those figures fit more than one choice of lines, the taxes
-- they cannot tell stay here, to be asked when a credit note gives them
-- back (codes joined by ","; NULL: nothing left to tell).
ALTER TABLE ligne_facture ADD COLUMN exemptions_a_verifier TEXT;

-- An issued line stays as issued, except that what it bore is written once
-- where it was not (by the decision above), and once more where it was to
-- be told (the user's answer).
DROP TRIGGER verrou_ligne_modification;
CREATE TRIGGER verrou_ligne_modification
BEFORE UPDATE ON ligne_facture
WHEN EXISTS (SELECT 1 FROM facture f WHERE f.id IN (OLD.facture_id, NEW.facture_id)
             AND f.type_doc <> 'soumission' AND f.statut <> 'brouillon')
 AND NOT (
        (OLD.exemptions_figees IS NULL OR OLD.exemptions_a_verifier IS NOT NULL)
    AND NEW.exemptions_figees IS NOT NULL
    AND NEW.id IS OLD.id
    AND NEW.facture_id IS OLD.facture_id
    AND NEW.position IS OLD.position
    AND NEW.article_id IS OLD.article_id
    AND NEW.code_fige IS OLD.code_fige
    AND NEW.type_fige IS OLD.type_fige
    AND NEW.description IS OLD.description
    AND NEW.quantite IS OLD.quantite
    AND NEW.unite_figee IS OLD.unite_figee
    AND NEW.prix_unitaire IS OLD.prix_unitaire
    AND NEW.nature IS OLD.nature
    AND NEW.montant IS OLD.montant
 )
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : ligne refusée');
END;
