-- A client's per-tax row is of one of two kinds: an exemption (the client's
-- own status, printed with its reason on its documents) or a tax that does
-- not apply to it (another province's tax: not charged, nothing printed).
-- Rows written before were all read as exemptions; the ones that can only
-- mean "does not apply" are told so here. The taxes charged stay the same
-- either way: only what the documents print about them changes.
ALTER TABLE exemption_taxe ADD COLUMN genre TEXT NOT NULL DEFAULT 'exoneration';

-- Recognised as "does not apply":
-- * the reasons the demonstration company wrote for its clients in Quebec
--   (TVH) and in Ontario (TPS and TVQ), and the reason that adding a tax
--   proposed for the clients it would not apply to;
-- * a row of a client whose general flag is not set: the client card writes
--   rows only with its "exonéré" box ticked, so such rows were written by
--   adding a tax ("Exempter les N clients…") or by the demonstration.
UPDATE exemption_taxe SET genre = 'non_applicable'
WHERE portee = 'client'
  AND (motif IN ('Client au Québec — la TVH (Ontario) ne s''applique pas',
                 'Client en Ontario — la TVH remplace TPS/TVQ')
       OR motif = 'Client non assujetti à la taxe ' || code_taxe
       OR NOT EXISTS (SELECT 1 FROM client c
                      WHERE c.id = exemption_taxe.cible_id AND COALESCE(c.exonere, 0) <> 0));

-- A client left with no exemption row had its flag ticked by the card from
-- those rows alone (it ticks the flag whenever a client has rows): it is no
-- exempt client. Its rows governed its taxes before, whatever the flag; they
-- still do once the flag is down.
UPDATE client SET exonere = 0, motif_exoneration = NULL
WHERE COALESCE(exonere, 0) <> 0
  AND EXISTS (SELECT 1 FROM exemption_taxe e WHERE e.portee = 'client' AND e.cible_id = client.id)
  AND NOT EXISTS (SELECT 1 FROM exemption_taxe e
                  WHERE e.portee = 'client' AND e.cible_id = client.id AND e.genre = 'exoneration');
