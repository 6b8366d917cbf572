-- Where a client is: the province (QC, ON, …; HC outside Canada) whose taxes
-- apply to it. A new client starts with the rows saying which of the
-- company's taxes do not apply there, and a tax added later is marked the
-- same way for it. Clients made before keep NULL: their rows alone govern,
-- as they did.
ALTER TABLE client ADD COLUMN province TEXT;
