-- Brings an account set of an earlier version up to this program's. Batches end at lines
-- holding the end flag; each runs in a transaction of its own and is recorded in
-- kv_upgradelog, so it runs once per account set. Append new batches at the end; never change
-- one that has shipped (its record is the digest of its text).
UPDATE accinfo SET version = '1.9' WHERE guid = '0001' AND coalesce(nullif(trim(version), ''), '1.8') < '1.9';
----------ENDFLAG
-- column settings of any number of columns: positions past 9999
ALTER TABLE setcol ALTER COLUMN id TYPE varchar(10);
----------ENDFLAG
