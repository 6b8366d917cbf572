-- Where a client is: the province (QC, ON, …; HC outside Canada) whose taxes
-- apply to it. A new client starts with the rows saying which of the
-- company's taxes do not apply there, and a tax added later is marked the
-- same way for it. Clients made before get, by the step that runs with this
-- script, the province their address names, before any later script reads
-- it; the others keep NULL. Their rows alone govern, as they did; an
-- exemption row of a tax that does not apply where the client is becomes a
-- row saying so (the old card wrote one for every tax it did not charge).
ALTER TABLE client ADD COLUMN province TEXT;
